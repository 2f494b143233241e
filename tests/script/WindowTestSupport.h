#pragma once
// Helpers of the script window tests: a working folder of one test as the
// current folder, captured one-line messages, answers and grabs.
#include "ScriptTestSupport.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "support/CurrentFolder.h"
#include "support/TempDir.h"
#include "support/WindowGrab.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTest>
#include <functional>

// The test's temp folder is the working folder while it lives; one-line
// messages are collected instead of shown.
struct WorkFolder : CurrentFolder {
    QStringList messages;
    WorkFolder() { Seams::setMessageHandler([this](const QString &m) { messages << m; }); }
    ~WorkFolder()
    {
        Seams::setMessageHandler({});
        SystemWindow::setDialogAnswerer({});
    }
    QString picture(const QString &name, QColor colour = QColor(70, 130, 180)) const
    {
        QImage img(32, 32, QImage::Format_RGB32);
        img.fill(colour);
        img.save(dir.file(name), "PNG");
        return dir.file(name);
    }
};

inline void answerWith(std::function<void(QDialog *)> action)
{
    SystemWindow::setDialogAnswerer(std::move(action));
}

inline std::function<void(QDialog *)> clickButton(const char *name)
{
    return [name](QDialog *d) {
        if (auto *b = d->findChild<QAbstractButton *>(QLatin1String(name)))
            b->click();
    };
}
