// Whole table files written anew through a temporary file that replaces
// the original only when complete: a new table, a pack, an empty.
#include "DbfTableInternal.h"
#include "DbfCodePage.h"

#include "platform/os/FileGroup.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

bool DbfTable::create(const QString &folder, const QString &fileName, const FieldDefs &fieldsIn,
                      TableFormat format, QString *error)
{
    const QString p = tablePath(folder, fileName);
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    FieldDefs fields = fieldsIn;
    QString problem;
    if (!DbfFormat::checkNewFields(&fields, &problem))
        return fail(QStringLiteral("Не удаётся создать таблицу %1: %2").arg(p, problem));
    // A table with an integer field is a Visual FoxPro one, whatever was asked.
    const bool fox = format == TableFormat::FoxPro || DbfFormat::hasIntegerField(fields);

    // An existing table is replaced only while nobody holds it; our lock on
    // it is kept until the new file stands in its place.
    int guard = -1;
    const QByteArray native = QFile::encodeName(p);
    struct stat sb;
    if (::stat(native.constData(), &sb) == 0) {
        if (registry().busy(sb.st_dev, sb.st_ino))
            return fail(QStringLiteral("Таблица %1 занята другим пользователем").arg(p));
        guard = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (guard < 0)
            return fail(QStringLiteral("Не удаётся заменить таблицу %1: %2").arg(p, DiskIo::errorText(errno)));
        if (!lockRange(guard, F_WRLCK, kAccessLock, 1, false) && !noLocksHere(errno)) {
            const int e = errno;
            ::close(guard);
            if (lockHeldElsewhere(e))
                return fail(QStringLiteral("Таблица %1 занята другим пользователем").arg(p));
            return fail(QStringLiteral("Не удаётся заблокировать таблицу %1: %2").arg(p, DiskIo::errorText(e)));
        }
    }
    QByteArray bytes = DbfFormat::buildHeader(fields, fox, 0);
    bytes.append('\x1A');
    QString err;
    // A table with memo fields and its memo file are written as one: a new
    // table never stands beside a former table's memo file.
    FileGroup files;
    bool ok = true;
    {
        const QFileInfo fi(p);
        const bool memo = std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return f.type == 'M'; });
        if (memo) {
            QByteArray mh(512, '\0');
            if (fox) {
                putBe32(mh.data(), 512 / 64);
                mh[6] = 0;
                mh[7] = 64;
            } else {
                putLe32(mh.data(), 1);
                mh[16] = 0x03;
            }
            const QString mp = PathResolver::resolveIn(fi.absolutePath(),
                                                       fi.completeBaseName() + (fox ? QStringLiteral(".FPT") : QStringLiteral(".DBT")));
            ok = files.addBytes(mp, mh);
        }
        ok = ok && files.addBytes(p, bytes) && files.commit();
        if (!ok)
            err = files.errorText();
        // Index tags of a former table of that name do not fit the new one.
        for (const char *ext : {".MDX", ".CDX"}) {
            if (!ok)
                break;
            const QString ip = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + QLatin1String(ext));
            QFile f(ip);
            if (f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == kIndexMagic) {
                f.close();
                // One left behind only names tags, which the open builds
                // from the new table or drops where they do not fit it: a
                // removal that fails loses nothing.
                (void)SafeFile::removeFile(ip);
            }
        }
    }
    if (guard >= 0)
        ::close(guard);
    if (!ok)
        return fail(QStringLiteral("Не удаётся создать таблицу %1: %2").arg(p, err));
    return true;
}

// pack() / emptyTable(): the table written anew, its first record current.
bool DbfTable::Impl::rewriteFromFirst(bool keepRecords)
{
    if (!rewrite(keepRecords))
        return false;
    q->first();
    emit q->dataReset();
    return true;
}

// Pack and empty: the records kept, read before anything is written.
bool DbfTable::Impl::rewrite(bool keepRecords)
{
    if (!checkRewritable())
        return false;
    QByteArray body;
    if (keepRecords) {
        body.reserve(qsizetype(L.recordCount) * L.recordLength);
        for (int rec = 1; rec <= L.recordCount; ++rec) {
            const char *r = raw(rec);
            if (!r)
                return fail(QStringLiteral("Ошибка чтения таблицы %1").arg(name()));
            if (r[0] != '*')
                body.append(r, L.recordLength);
        }
    }
    bool given = false;
    return rewriteWith([&](QByteArray *block) {
        if (given)
            return false;
        given = true;
        block->append(body);
        return true;
    });
}

// This table's header, then the records of source, then the end mark, in a
// new temporary file beside target; the header counts the records and
// carries today's date. The descriptor of the complete file, or -1 with
// the message (and no file left).
int DbfTable::Impl::writeTemporary(const QString &target, const RecordSource &source, QByteArray *tempPath)
{
    QByteArray head(L.headerLength, '\0');
    if (!preadAll(fd, head.data(), size_t(L.headerLength), 0)) {
        fail(QStringLiteral("Ошибка чтения таблицы %1").arg(name()));
        return -1;
    }
    QString tmpError;
    const int nfd = SafeFile::createTemporary(target, tempPath, &tmpError);
    if (nfd < 0) {
        fail(QStringLiteral("Не удаётся создать временный файл для таблицы %1: %2").arg(target, tmpError));
        return -1;
    }
    // Records go in blocks, so a large table never stands in memory twice.
    QByteArray block;
    off_t at = off_t(head.size());
    qint64 count = 0;
    bool ok = true;
    for (bool more = true; ok && more;) {
        block.resize(0);
        more = source(&block);
        if (more && block.size() % L.recordLength != 0) {
            ::close(nfd);
            ::unlink(tempPath->constData());
            fail(QStringLiteral("Ошибка записи таблицы %1: неполная запись").arg(target));
            return -1;
        }
        if (more) {
            count += block.size() / L.recordLength;
        } else {
            block.resize(0);
            block.append('\x1A');
        }
        ok = pwriteAll(nfd, block.constData(), size_t(block.size()), at);
        at += off_t(block.size());
    }
    DbfFormat::stampHeader(head.data(), quint32(count));
    head[29] = char(DbfFormat::languageByteToWrite(quint8(head[29]), L.codePage));
    ok = ok && pwriteAll(nfd, head.constData(), size_t(head.size()), 0);
    if (!ok) {
        const int e = errno;
        ::close(nfd);
        ::unlink(tempPath->constData());
        fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(target, DiskIo::errorText(e)));
        return -1;
    }
    return nfd;
}

// Writes the whole table anew through a temporary file that replaces the
// original only when complete.
bool DbfTable::Impl::checkRewritable()
{
    if (!checkWritable())
        return false;
    if (mode != OpenMode::Exclusive)
        return fail(QStringLiteral("Для этой операции таблица %1 должна быть открыта монопольно").arg(name()));
    if (st == State::Edit || st == State::Insert)
        q->cancel();
    return true;
}

// A table whose texts told its page (byte 0, no .cpg), and a page no
// language byte names (UTF-8): written anew, perhaps without a text left to
// tell it, it would read as 1251. A ".cpg" beside it names the page, as GIS
// tools name it (and read it); it goes before the new file takes the name,
// being as true of the table as it stands.
bool DbfTable::Impl::namePageBeforeRewrite()
{
    if (L.languageByte != 0 || L.codePage != CodePage::Utf8 || readCpg())
        return true;
    const QFileInfo fi(path);
    const bool upper = fi.suffix() == fi.suffix().toUpper();
    const QString cpg = fi.absolutePath() + u'/' + fi.completeBaseName() + (upper ? QStringLiteral(".CPG") : QStringLiteral(".cpg"));
    QString err;
    if (!SafeFile::writeNew(cpg, QByteArrayLiteral("UTF-8"), &err))
        return fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(name(), err));
    return true;
}

bool DbfTable::Impl::rewriteWith(const RecordSource &source)
{
    if (!checkRewritable())
        return false;
    QByteArray tmpl;
    const int nfd = writeTemporary(path, source, &tmpl);
    if (nfd < 0)
        return false;
    // The new file is ours alone before anyone can reach it by name.
    if (!(noLocks || lockRange(nfd, F_WRLCK, kAccessLock, 1, false))) {
        const int e = errno;
        ::close(nfd);
        ::unlink(tmpl.constData());
        return fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(name(), DiskIo::errorText(e)));
    }
    if (!namePageBeforeRewrite() || !voidJournalsForRewrite(nfd)) {
        ::close(nfd);
        ::unlink(tmpl.constData());
        return false;
    }
    QString tmpError;
    if (!SafeFile::commitTemporary(nfd, tmpl, path, &tmpError)) {
        ::close(nfd);
        return fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(name(), tmpError));
    }
    // Swap descriptors and the registry entry to the new file.
    if (registered)
        registry().release(dev, ino, mode);
    ::close(fd);
    fd = nfd;
    dataDirty = headerPending = false;
    syncBroken = false; // the new file is on the disk whole
    batchFirst = 0;
    struct stat nb;
    fstat(fd, &nb);
    OperationJournal::replaced({dev, ino}, {nb.st_dev, nb.st_ino});
    dev = nb.st_dev;
    ino = nb.st_ino;
    registered = registry().take(dev, ino, mode);
    QString problem;
    if (!loadLayout(&problem))
        return fail(QStringLiteral("Таблица %1 повреждена: %2").arg(name(), problem));
    dropOrder();
    return true;
}

bool DbfTable::rewriteRecords(const RecordSource &source)
{
    if (!d->rewriteWith(source))
        return false;
    first();
    emit dataReset();
    return true;
}

bool DbfTable::writeCopyAs(const QString &targetPath, const RecordSource &source)
{
    QByteArray tmpl;
    const int nfd = d->writeTemporary(targetPath, source, &tmpl);
    if (nfd < 0)
        return false;
    ::close(nfd);
    // The records point into the memo file: the copy takes it along, the
    // two placed as one (memo first), so a new table never meets an old memo.
    FileGroup group;
    bool ok = true;
    if (d->L.memo != DbfFormat::MemoKind::None) {
        const QFileInfo from(d->path), to(targetPath);
        const QString ext = d->L.memo == DbfFormat::MemoKind::Fpt ? QStringLiteral(".FPT") : QStringLiteral(".DBT");
        const QString memo = PathResolver::resolveIn(from.absolutePath(), from.completeBaseName() + ext);
        if (QFileInfo(memo).isFile())
            ok = group.addCopy(memo, PathResolver::resolveIn(to.absolutePath(), to.completeBaseName() + ext));
    }
    ok = ok && group.addCopy(QFile::decodeName(tmpl), targetPath) && group.commit();
    DiskIo::discard(tmpl);
    if (!ok)
        return d->fail(QStringLiteral("Ошибка записи таблицы %1: %2").arg(targetPath, group.errorText()));
    return true;
}

bool DbfTable::pack() { return d->rewriteFromFirst(true); }

bool DbfTable::emptyTable() { return d->rewriteFromFirst(false); }
