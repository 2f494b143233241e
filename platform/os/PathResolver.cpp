/*
 * Turns stored Windows-style paths into paths of this machine. A path gets a base (drive root,
 * file system root, given folder or current folder) and is then walked component by component
 * against what the disk holds, ignoring letter case where no exact name exists. The two guarded
 * variants build on that result and compare real locations, links followed, before they give a
 * path back. Drive roots sit in one process-wide map without a lock, so set them before other
 * threads resolve paths.
 */
#include "PathResolver.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace {

// Keys are upper-case letters; an empty defaultRoot means the home folder.
struct DriveMap {
    QHash<QChar, QString> roots;
    QString defaultRoot;
};

DriveMap &drives()
{
    static DriveMap map;
    return map;
}

bool hasDrive(const QString &p)
{
    return p.size() >= 2 && p[1] == u':' && p[0].isLetter();
}

// The existing entry of folder whose name matches name, exact first.
QString matchComponent(const QString &folder, const QString &name)
{
    if (name == u"." || name == u"..")
        return name;
    const QString exact = folder + u'/' + name;
    if (QFileInfo::exists(exact))
        return name;
    // An empty folder stands for the file system root. If several entries differ only in letter
    // case, the first one listed wins.
    QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return name;
}

// Walks components below an existing base folder, matching each one.
QString walk(QString base, const QStringList &parts)
{
    // Once a component is missing nothing below it can exist, so the rest is appended as written
    // without listing folders.
    bool existing = true;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        const QString matched = existing ? matchComponent(base, part) : part;
        base += u'/' + matched;
        if (existing && !QFileInfo::exists(base))
            existing = false;
    }
    return base;
}

QString stripTrailing(QString s)
{
    while (s.size() > 1 && s.endsWith(u'/'))
        s.chop(1);
    return s;
}

} // namespace

namespace PathResolver {

void setDriveRoot(QChar drive, const QString &root) { drives().roots.insert(drive.toUpper(), root); }
void setDefaultDriveRoot(const QString &root) { drives().defaultRoot = root; }
void resetDriveRoots() { drives() = DriveMap{}; }

QString driveRoot(QChar drive)
{
    const DriveMap &m = drives();
    const auto it = m.roots.constFind(drive.toUpper());
    if (it != m.roots.constEnd())
        return *it;
    return m.defaultRoot.isEmpty() ? QDir::homePath() : m.defaultRoot;
}

QString resolveIn(const QString &folder, const QString &systemPath)
{
    QString p = systemPath;
    p.replace(u'\\', u'/');
    QString base;
    if (hasDrive(p)) {
        // What follows the colon is split the same way with or without a slash, so "C:X" and
        // "C:\X" both land below the drive root.
        base = stripTrailing(driveRoot(p[0]));
        p = p.mid(2);
    } else if (p.startsWith(u'/')) {
        base.clear(); // absolute Linux path
    } else if (folder.isEmpty()) {
        base = stripTrailing(QDir::currentPath());
    } else {
        // The folder is a system path too ("C:\QZV_ZELT\NET_ZELT\").
        base = stripTrailing(resolve(folder));
    }
    // walk() puts a slash before each component, so a base of "/" would give "//etc".
    if (base == u"/")
        base.clear();
    const bool trailing = p.endsWith(u'/');
    QString out = walk(base, p.split(u'/', Qt::SkipEmptyParts));
    if (out.isEmpty())
        out = QStringLiteral("/");
    if (trailing && !out.endsWith(u'/'))
        out += u'/';
    return out;
}

QString resolve(const QString &systemPath) { return resolveIn(QString(), systemPath); }

QString displayPath(const QString &systemPath)
{
    // A bare name says enough as it is; only folders and drives are turned
    // into this machine's.
    if (systemPath.trimmed().isEmpty() || !(systemPath.contains(u'\\') || systemPath.contains(u'/') || hasDrive(systemPath)))
        return systemPath;
    const QString keepSlash = systemPath.endsWith(u'\\') || systemPath.endsWith(u'/') ? QStringLiteral("/") : QString();
    const QString p = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(resolve(systemPath)));
    return p == u"/" ? p : p + keepSlash;
}

std::optional<QString> resolveWithin(const QString &root, const QString &systemPath)
{
    QString p = systemPath;
    p.replace(u'\\', u'/');
    if (hasDrive(p) || p.startsWith(u'/'))
        return std::nullopt;
    // Lexical check first: no ".." may climb above root.
    int depth = 0;
    // Depth counts components below root: "a/../b" goes 1, 0, 1 and passes, "a/../../b" reaches -1
    // and is refused, even if a later part would lead back.
    for (const QString &part : p.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (--depth < 0)
                return std::nullopt;
        } else if (part != u".") {
            ++depth;
        }
    }
    const QString rootClean = stripTrailing(QDir::cleanPath(QDir(root).absolutePath()));
    const QString resolved = QDir::cleanPath(resolveIn(rootClean, p));
    // Then through links: what exists of the path must lie under root.
    QFileInfo fi(resolved);
    QString probe = resolved;
    // canonicalFilePath() is empty for what does not exist, so the check climbs to the nearest
    // existing folder, no further than root.
    while (!QFileInfo::exists(probe) && probe.size() > rootClean.size())
        probe = QFileInfo(probe).absolutePath();
    const QString canonRoot = QFileInfo(rootClean).canonicalFilePath();
    const QString canonProbe = QFileInfo(probe).canonicalFilePath();
    // The added slash keeps a sibling out: root "/a/b" must not admit "/a/bc".
    if (!canonRoot.isEmpty() && !canonProbe.isEmpty() && canonProbe != canonRoot
        && !canonProbe.startsWith(canonRoot + u'/'))
        return std::nullopt;
    return p.endsWith(u'/') ? withTrailingSlash(resolved) : resolved;
}

std::optional<QString> resolveInside(const QStringList &roots, const QString &systemPath)
{
    if (systemPath.trimmed().isEmpty())
        return std::nullopt;
    const QString resolved = QDir::cleanPath(resolve(systemPath));
    // The real place: the deepest existing folder through its links, then
    // the part that does not exist yet (free of "..", cleanPath removed it).
    QString probe = resolved, rest;
    // With only "/home/u" on disk, "/home/u/new/a.txt" leaves rest as "a.txt", then "new/a.txt",
    // and probe at "/home/u". At the file system root absolutePath() returns the same path, which
    // ends the loop.
    while (!QFileInfo::exists(probe)) {
        const QFileInfo fi(probe);
        const QString up = fi.absolutePath();
        if (up == probe)
            break;
        rest = rest.isEmpty() ? fi.fileName() : fi.fileName() + u'/' + rest;
        probe = up;
    }
    const QString canon = QFileInfo(probe).canonicalFilePath();
    if (canon.isEmpty())
        return std::nullopt;
    const QString real = rest.isEmpty() ? canon : stripTrailing(canon) + u'/' + rest;
    for (const QString &root : roots) {
        // An empty root would resolve to the current folder and admit everything in it.
        if (root.trimmed().isEmpty())
            continue;
        // A root that does not exist has an empty canonical path and admits nothing. The
        // comparison uses the real place, but the caller gets the path with its links as they are.
        const QString r = QFileInfo(QDir::cleanPath(resolve(root))).canonicalFilePath();
        if (!r.isEmpty() && (real == r || real.startsWith(stripTrailing(r) + u'/')))
            return resolved;
    }
    return std::nullopt;
}

QString withTrailingSlash(const QString &folder)
{
    QString f = folder;
    f.replace(u'\\', u'/');
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

} // namespace PathResolver
