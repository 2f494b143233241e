#pragma once
// The test's temporary folder is the current folder while it lives.
#include "support/TempDir.h"

#include <QDir>
#include <QString>

struct CurrentFolder {
    TempDir dir;
    QString oldCurrent = QDir::currentPath();
    CurrentFolder() { QDir::setCurrent(dir.path()); }
    ~CurrentFolder() { QDir::setCurrent(oldCurrent); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;
};
