#include "FileGroup.h"

#include "DiskIo.h"
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 Chunk = 1 << 20;

// The bytes of an open file from its start into fd; false with errno.
bool copyInto(QFile &in, int fd)
{
    off_t at = 0;
    for (;;) {
        const QByteArray chunk = in.read(Chunk);
        if (chunk.isEmpty())
            break;
        if (!DiskIo::writeAll(fd, chunk.constData(), size_t(chunk.size()), at))
            return false;
        at += chunk.size();
    }
    if (in.error() != QFileDevice::NoError) {
        errno = EIO;
        return false;
    }
    return true;
}

} // namespace

FileGroup::~FileGroup() { discardAll(); }

bool FileGroup::addCopy(const QString &source, const QString &target) { return add(target, nullptr, source); }

bool FileGroup::addBytes(const QString &target, const QByteArray &bytes) { return add(target, &bytes, QString()); }

bool FileGroup::add(const QString &target, const QByteArray *bytes, const QString &source)
{
    if (m_failed)
        return false;
    QFile in(source);
    errno = 0;
    if (!bytes && !in.open(QIODevice::ReadOnly)) {
        m_failed = true;
        m_error = SafeFile::readFailed(source, errno);
        return false;
    }
    Item item;
    item.target = target;
    const int fd = SafeFile::createTemporary(target, &item.temp, &m_error);
    if (fd < 0) {
        m_failed = true;
        return false;
    }
    bool ok = bytes ? DiskIo::writeAll(fd, bytes->constData(), size_t(bytes->size()), 0) : copyInto(in, fd);
    // On the disk before any name points to it.
    ok = ok && DiskIo::sync(fd);
    const int e = errno;
    ::close(fd);
    if (!ok) {
        DiskIo::discard(item.temp);
        m_failed = true;
        m_error = QStringLiteral("Ошибка записи файла %1: %2").arg(target, DiskIo::errorText(e));
        return false;
    }
    m_items.push_back(std::move(item));
    return true;
}

bool FileGroup::commit()
{
    if (m_failed)
        return false;
    for (Item &it : m_items) {
        const QByteArray native = QFile::encodeName(it.target);
        it.existed = QFileInfo::exists(it.target);
        // The former file keeps a second name until every new one stands.
        if (it.existed) {
            QByteArray tmpl = QFile::encodeName(QFileInfo(it.target).absolutePath() + u'/'
                                                + SafeFile::temporaryPattern(QFileInfo(it.target).fileName()));
            const int fd = DiskIo::createTemporary(tmpl.data());
            bool kept = fd >= 0;
            if (kept) {
                ::close(fd);
                ::unlink(tmpl.constData());
                kept = ::link(native.constData(), tmpl.constData()) == 0;
                if (!kept) {
                    // A share without hard links: a copy serves.
                    QFile former(it.target);
                    const int cfd = ::open(tmpl.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    kept = cfd >= 0 && former.open(QIODevice::ReadOnly) && copyInto(former, cfd) && DiskIo::sync(cfd);
                    const int e = errno;
                    if (cfd >= 0)
                        ::close(cfd);
                    if (!kept)
                        DiskIo::discard(tmpl);
                    errno = e;
                }
            }
            if (!kept) {
                m_error = QStringLiteral("Не удаётся заменить файл %1: %2").arg(it.target, DiskIo::errorText(errno));
                putBack();
                return false;
            }
            it.backup = tmpl;
        }
        if (!DiskIo::rename(it.temp, native)) {
            m_error = QStringLiteral("Не удаётся заменить файл %1: %2").arg(it.target, DiskIo::errorText(errno));
            putBack();
            return false;
        }
        it.temp.clear();
        it.placed = true;
    }
    std::set<QString> folders;
    for (Item &it : m_items) {
        if (!it.backup.isEmpty())
            DiskIo::discard(it.backup);
        it.backup.clear();
        folders.insert(QFileInfo(it.target).absolutePath());
    }
    m_items.clear();
    // The new names on the disk (at the end of the batch when one is open).
    for (const QString &folder : folders)
        if (!DiskIo::syncFolder(folder)) {
            m_failed = true;
            m_error = QStringLiteral("Не удаётся записать папку %1: %2").arg(folder, DiskIo::errorText(errno));
            return false;
        }
    return true;
}

// After a failed step of the commit: the targets replaced so far get their
// former files back, new ones go; the message of the failure stays.
void FileGroup::putBack()
{
    m_failed = true;
    const int e = errno;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (!it->placed)
            continue;
        const QByteArray native = QFile::encodeName(it->target);
        const bool back = it->existed ? DiskIo::rename(it->backup, native) : DiskIo::remove(native);
        // The former file stays under its second name when it cannot go
        // back: better a left-over than lost.
        it->backup.clear();
        it->placed = !back;
    }
    discardAll();
    errno = e;
}

void FileGroup::discardAll()
{
    for (Item &it : m_items) {
        if (!it.temp.isEmpty())
            DiskIo::discard(it.temp);
        if (!it.backup.isEmpty())
            DiskIo::discard(it.backup);
    }
    m_items.clear();
}
