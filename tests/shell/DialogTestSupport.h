#pragma once
// Helpers of the dialog tests: a program folder of one test as the current
// folder, pictures, answers and grabs.
#include "shell/ProgramState.h"
#include "shell/Starter.h"
#include "platform/os/TextCodec.h"
#include "shell/SystemWindow.h"
#include "support/CurrentFolder.h"
#include "support/TempDir.h"
#include "support/WindowGrab.h"
#include "support/QStringPrinter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>
#include <ostream>

// A starter table made from its text description in starter/<set>/, under
// the name given, as a new installation gets it.
inline bool starterTable(const QString &set, const QString &table, const QString &folder, const QString &name)
{
    QFile f(QStringLiteral(VELNOR_SOURCE_DIR "/starter/") + set + u'/' + table + QStringLiteral(".txt"));
    return f.open(QIODevice::ReadOnly) && Starter::createTableFromText(decodeFileText(f.readAll()), folder, name);
}

// The test's temp folder is the program folder while it lives.
struct ProgramFolder : CurrentFolder {
    QString language = InterfaceLanguage, fontName = InterfaceFontName;
    int fontSize = InterfaceFontSize;
    ~ProgramFolder()
    {
        InterfaceLanguage = language;
        InterfaceFontName = fontName;
        InterfaceFontSize = fontSize;
        SystemWindow::setDialogAnswerer({});
    }
    void picture(const QString &name, QColor colour = QColor(70, 130, 180)) const
    {
        QImage img(64, 64, QImage::Format_RGB32);
        img.fill(colour);
        img.save(dir.file(name), name.endsWith(QLatin1String("png"), Qt::CaseInsensitive) ? "PNG" : "JPG");
    }
};

// Answers the next modal windows with the given action on the window.
inline void answerWith(std::function<void(QDialog *)> action) { SystemWindow::setDialogAnswerer(std::move(action)); }

inline std::function<void(QDialog *)> clickButton(const char *name)
{
    return [name](QDialog *d) {
        if (auto *b = d->findChild<QAbstractButton *>(QLatin1String(name)))
            b->click();
    };
}
inline std::function<void(QDialog *)> pressEscape()
{
    return [](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); };
}
// Enter on a button that has the focus presses that button.
inline std::function<void(QDialog *)> enterOn(const char *name)
{
    return [name](QDialog *d) {
        if (auto *b = d->findChild<QAbstractButton *>(QLatin1String(name))) {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
        }
    };
}
inline std::function<void(QDialog *)> closeBox()
{
    return [](QDialog *d) { d->close(); };
}
