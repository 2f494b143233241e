#include "OfficeZip.h"

#include "platform/os/SafeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <zip.h>

namespace OfficeZip {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool readIndex(zip_t *za, zip_uint64_t i, QByteArray *content)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return false;
    if (st.size > zip_uint64_t(512) * 1024 * 1024)
        return false;
    zip_file_t *f = zip_fopen_index(za, i, 0);
    if (!f)
        return false;
    content->resize(qsizetype(st.size));
    zip_int64_t done = 0;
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
    const zip_int64_t i = zip_name_locate(za, name.toUtf8().constData(), ZIP_FL_NOCASE);
    const bool ok = i >= 0 && readIndex(za, zip_uint64_t(i), content);
    zip_discard(za);
    if (!ok)
        setError(error, QStringLiteral("Файл ") + path + QStringLiteral(": нет части ") + name);
    return ok;
}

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
        if (!src || zip_file_add(za, e.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            setError(error, QStringLiteral("Не удалось записать файл ") + path);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        setError(error, QStringLiteral("Не удалось записать файл ") + path);
        return false;
    }
    QByteArray bytes;
    if (!SafeFile::readAll(temp, &bytes, error))
        return false;
    return SafeFile::writeAtomic(path, bytes, error);
}

} // namespace OfficeZip
