#pragma once
// Every file access of the system goes through here. The system writes
// paths the Windows way ("DOCUM\FRMK\", "C:\QZV_ZELT\NET_ZELT\") and
// compares file names without regard to letter case; this turns such a
// text into a real path of this machine.
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace PathResolver {

// Where a drive letter of a stored path lands. By default every drive is
// the home folder (the program folder's "drive").
void setDriveRoot(QChar drive, const QString &root);
void setDefaultDriveRoot(const QString &root);
QString driveRoot(QChar drive);
void resetDriveRoots();

// Turns a system path into a real one: "\" becomes "/", a leading drive is
// mapped, a relative path is taken in the current folder, and each component
// is matched against what exists: the exact name first, then a name that
// differs only in letter case. Components that do not exist yet keep their
// spelling, so a write creates them as written.
QString resolve(const QString &systemPath);

// The same, relative to a given folder instead of the current one.
QString resolveIn(const QString &folder, const QString &systemPath);

// Resolves a path that must stay inside root (a name from data or a
// script): absolute paths, drives and ".." that climb out of root give
// nothing.
std::optional<QString> resolveWithin(const QString &root, const QString &systemPath);

// A path as messages show it: the system's text ("C:\\QZV_ZELT\\...",
// a path relative to the working folder) turned into this machine's
// absolute path. A bare file name and an empty text stay as they are.
QString displayPath(const QString &systemPath);

// Resolves a path as resolve() does (drives mapped, relative to the current
// folder) and gives it only when it lies inside one of the roots (system
// paths too), links followed: for names from data that may name a folder
// but must not leave the program's own folders.
std::optional<QString> resolveInside(const QStringList &roots, const QString &systemPath);

// A folder path with the system's trailing separator turned into "/".
QString withTrailingSlash(const QString &folder);

} // namespace PathResolver
