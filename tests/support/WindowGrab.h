#pragma once
// Pictures of windows for a look, in folders beside the test program.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

// The folder of that name beside the test program, made when missing.
inline QString testOutputFolder(const QString &folder)
{
    const QString dir = QStringLiteral(VELNOR_TEST_BINARY).section(u'/', 0, -2) + u'/' + folder;
    QDir().mkpath(dir);
    return dir;
}

// Grabs a window, its pending events done, into "grabs" as name.png.
inline QString grabToPng(QWidget *w, const QString &name)
{
    const QString path = testOutputFolder(QStringLiteral("grabs")) + u'/' + name + QStringLiteral(".png");
    QCoreApplication::processEvents();
    w->grab().save(path);
    return path;
}
