/*
 * Reads and writes Office packages, which are zip archives, through libzip. readAll and readEntry
 * unpack parts into memory by way of openRead and readIndex, while write builds a whole new
 * archive from a list of parts. replaceEntry exchanges one part of an existing archive and streams
 * its content from pieces, each either bytes or a file, so that large files need not be held in
 * memory. libzip fetches those pieces through the callback joinedSource, and it does so only when
 * the archive is closed.
 */
#include "OfficeZip.h"

#include "platform/os/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <zip.h>

#include <cstring>
#include <ctime>

namespace OfficeZip {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// True only when the whole entry was read; after a failed read content may hold a partly filled
// buffer.
bool readIndex(zip_t *za, zip_uint64_t i, QByteArray *content)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    // Refused before any memory is taken; exactly 512 MiB still passes.
    if (st.size > zip_uint64_t(512) * 1024 * 1024)
        return false;
    zip_file_t *f = zip_fopen_index(za, i, 0);
    if (!f)
        return false;
    content->resize(qsizetype(st.size));
    zip_int64_t done = 0;
    // One zip_fread may return fewer bytes than asked for, so it is repeated. An early end or an
    // error leaves done short and the result false.
    while (done < zip_int64_t(st.size)) {
        const zip_int64_t n = zip_fread(f, content->data() + done, st.size - zip_uint64_t(done));
        if (n <= 0)
            break;
        done += n;
    }
    zip_fclose(f);
    return done == zip_int64_t(st.size);
}

zip_t *openRead(const QString &path, QString *error)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        setError(error, QStringLiteral("Файл ") + path + QStringLiteral(" не является документом Office"));
    return za;
}

} // namespace

// One unreadable entry fails the whole call, and entries then holds just those read before it. The
// archive was only read, so zip_discard is enough to close it.
bool readAll(const QString &path, Entries *entries, QString *error)
{
    zip_t *za = openRead(path, error);
    if (!za)
        return false;
    entries->clear();
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        QByteArray content;
        if (!name || !readIndex(za, zip_uint64_t(i), &content)) {
            zip_discard(za);
            setError(error, QStringLiteral("Файл ") + path + QStringLiteral(" поврежден"));
            return false;
        }
        entries->append({QString::fromUtf8(name), content});
    }
    zip_discard(za);
    return true;
}

bool readEntry(const QString &path, const QString &name, QByteArray *content, QString *error)
{
    zip_t *za = openRead(path, error);
    if (!za)
        return false;
    // Gives -1 for a name that is not there, and readIndex is then not called.
    const zip_int64_t i = zip_name_locate(za, name.toUtf8().constData(), ZIP_FL_NOCASE);
    const bool ok = i >= 0 && readIndex(za, zip_uint64_t(i), content);
    zip_discard(za);
    if (!ok)
        setError(error, QStringLiteral("Файл ") + path + QStringLiteral(": нет части ") + name);
    return ok;
}

// Builds the archive in a temporary directory, reads it back and hands the bytes to writeAtomic,
// so a failure while zipping does not touch the file at path. The directory goes away when the
// function returns.
bool write(const QString &path, const Entries &entries, QString *error)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        setError(error, QStringLiteral("Нет места для временного файла"));
        return false;
    }
    const QString temp = dir.filePath(QStringLiteral("out.zip"));
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        setError(error, QStringLiteral("Не удалось создать файл ") + path);
        return false;
    }
    for (const auto &e : entries) {
        // libzip reads the buffer at close: the entries outlive it here.
        zip_source_t *src = zip_source_buffer(za, e.second.constData(), zip_uint64_t(e.second.size()), 0);
        // Once added, the source belongs to the archive; if adding fails it is still ours to free.
        // A name that occurs twice in entries keeps its last content.
        if (!src || zip_file_add(za, e.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            setError(error, QStringLiteral("Не удалось записать файл ") + path);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        // A failed zip_close leaves the archive open, so it has to be discarded here.
        zip_discard(za);
        setError(error, QStringLiteral("Не удалось записать файл ") + path);
        return false;
    }
    QByteArray bytes;
    if (!SafeFile::readAll(temp, &bytes, error))
        return false;
    return SafeFile::writeAtomic(path, bytes, error);
}

namespace {

// A zip source reading the pieces one after the other.
struct Joined {
    QList<Piece> pieces;
    zip_uint64_t size = 0;
    qsizetype piece = 0;
    qsizetype at = 0; // in the bytes of the current piece
    QFile file;
    zip_error_t error;
};

// Fills out across piece borders and keeps its place in j for the next call. With the bytes "ab"
// and a file of five bytes, calls for four return 4 (two and two), then 3, then 0, which ends the
// data.
zip_int64_t readPieces(Joined &j, char *out, zip_uint64_t length)
{
    zip_uint64_t done = 0;
    while (done < length && j.piece < j.pieces.size()) {
        const Piece &p = j.pieces.at(j.piece);
        if (p.file.isEmpty()) {
            const qsizetype n = qMin(qsizetype(length - done), p.bytes.size() - j.at);
            memcpy(out + done, p.bytes.constData() + j.at, size_t(n));
            done += zip_uint64_t(n);
            j.at += n;
            if (j.at < p.bytes.size())
                continue;
        } else {
            // Opened on first need and kept open between calls, its own position standing in for
            // at; a read of 0 bytes marks its end and moves on.
            if (!j.file.isOpen()) {
                j.file.setFileName(p.file);
                if (!j.file.open(QIODevice::ReadOnly)) {
                    zip_error_set(&j.error, ZIP_ER_OPEN, 0);
                    return -1;
                }
            }
            const qint64 n = j.file.read(out + done, qint64(length - done));
            if (n < 0) {
                zip_error_set(&j.error, ZIP_ER_READ, 0);
                return -1;
            }
            done += zip_uint64_t(n);
            if (n > 0)
                continue;
            j.file.close();
        }
        ++j.piece;
        j.at = 0;
    }
    return zip_int64_t(done);
}

zip_int64_t joinedSource(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    Joined &j = *static_cast<Joined *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Back to the first piece, as libzip may open a source more than once; the file was closed
        // by the CLOSE command.
        j.piece = 0;
        j.at = 0;
        return 0;
    case ZIP_SOURCE_READ: return readPieces(j, static_cast<char *>(data), length);
    case ZIP_SOURCE_CLOSE: j.file.close(); return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &j.error);
        if (!st)
            return -1;
        zip_stat_init(st);
        // The size of all pieces together, uncompressed. STORE says the data arrives plain; the
        // compression set in replaceEntry is libzip's work.
        st->size = j.size;
        st->mtime = time(nullptr);
        st->comp_method = ZIP_CM_STORE;
        st->encryption_method = ZIP_EM_NONE;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&j.error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&j.error);
        // The state lives as long as the source, so whoever frees the source frees Joined with it.
        delete &j;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not listed, so libzip reads from front to back. The list ends with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&j.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

} // namespace

bool replaceEntry(const QString &archive, const QString &name, const QList<Piece> &content, QString *error)
{
    const QString failed = QStringLiteral("Не удалось записать файл ") + archive;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), 0, &err);
    if (!za) {
        setError(error, failed);
        return false;
    }
    auto *joined = new Joined;
    zip_error_init(&joined->error);
    joined->pieces = content;
    for (const Piece &p : content)
        joined->size += zip_uint64_t(p.file.isEmpty() ? p.bytes.size() : QFileInfo(p.file).size());
    zip_source_t *src = zip_source_function(za, joinedSource, joined);
    if (!src) {
        // Without a source no FREE command will come, so the state is released by hand; after this
        // point it must not be.
        zip_error_fini(&joined->error);
        delete joined;
        zip_discard(za);
        setError(error, failed);
        return false;
    }
    // Taken out and added anew: a replaced entry keeps its old method's
    // level whatever is set.
    const QByteArray n = name.toUtf8();
    const zip_int64_t old = zip_name_locate(za, n.constData(), 0);
    // A name not found is simply added. If the old entry cannot be deleted, nothing is added and
    // src remains ours to free.
    const zip_int64_t index =
        old < 0 || zip_delete(za, zip_uint64_t(old)) == 0 ? zip_file_add(za, n.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
    const bool placed = index >= 0;
    if (!placed)
        zip_source_free(src);
    // zip_close runs the callback, so the files of the pieces must exist until it returns. On
    // failure zip_discard drops the pending changes.
    if (!placed || zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0 || zip_close(za) != 0) {
        zip_discard(za);
        setError(error, failed);
        return false;
    }
    return true;
}

} // namespace OfficeZip
