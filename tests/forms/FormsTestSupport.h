#pragma once
// Helpers of the run-time form tests: a working folder that is the current
// folder and holds the data folder with "DOCUM\FRMK\", captured messages,
// and a recorder of the window actions.
#include "forms/FormStatements.h"
#include "platform/os/PathResolver.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "support/CurrentFolder.h"
#include "support/FormFiles.h"
#include "support/TempDir.h"
#include "support/TypeKeys.h"
#include "support/WindowGrab.h"
#include "support/Utf8.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

struct FormFolder : CurrentFolder {
    QString oldDataPath = DataPath;
    QStringList messages;
    FormFolder()
    {
        QDir().mkpath(dir.file(QStringLiteral("data/DOCUM/FRMK")));
        DataPath = dir.path() + QStringLiteral("/data/");
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setClock([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); });
        // A program folder always has the result file of the scripts.
        write(QStringLiteral("soobfrm"), QString());
    }
    ~FormFolder()
    {
        DataPath = oldDataPath;
        Seams::setMessageHandler({});
        Seams::setClock({});
        SystemWindow::setDialogAnswerer({});
    }
    // A file of the working folder in Windows Cyrillic.
    void write(const QString &name, const QString &text) const
    {
        QFile f(dir.file(name));
        f.open(QIODevice::WriteOnly);
        f.write(encodeText(text));
    }
    void writeForm(const QString &name, const QString &text) const { write(QStringLiteral("data/DOCUM/FRMK/") + name, text); }
    // A form's files written and named as the form to open: the layout
    // always, the others when given.
    void writeFormFiles(const QString &base, const QString &layout, const QString &fill = {},
                        const QString &processing = {}, const QString &transition = {}) const
    {
        const QString texts[] = {layout, fill, processing, transition};
        for (int i = 0; i < 4; ++i)
            if (i == 0 || !texts[i].isEmpty())
                writeForm(base + QString::number(i + 1) + QStringLiteral(".frm"), texts[i]);
        nameFormFiles(base);
    }
    // By the resolver, as the program finds them ("Coun_frm" is "coun_frm").
    QString read(const QString &name) const
    {
        QFile f(PathResolver::resolve(dir.file(name)));
        return f.open(QIODevice::ReadOnly) ? decodeFileText(f.readAll()) : QString();
    }
    bool exists(const QString &name) const { return QFile::exists(PathResolver::resolve(dir.file(name))); }
};

struct RecordedActions : FormActions {
    QStringList done;
    bool focusFails = false;
    void focus(FormElement *e) override
    {
        if (focusFails)
            throw StatementError::cannotFocus(e ? FormKinds::word(e->kind) + QString::number(e->number) : QStringLiteral("БЛОКНОТ"), true);
        done << QStringLiteral("focus ") + (e ? e->name : QStringLiteral("PageControl1"));
    }
    void cursorForward() override { done << QStringLiteral("forward"); }
    void runProcessing(const QString &current) override { done << QStringLiteral("run ") + current; }
    void dropDown(FormElement &e, bool open) override { done << (open ? QStringLiteral("open ") : QStringLiteral("close ")) + e.name; }
    void media(const QString &word, const QString &file) override { done << word + file; }
    void stopTimers() override { done << QStringLiteral("stop"); }
};

// Types text character by character (QTest's key clicks know only ASCII).
inline void typeText(QWidget *w, const QString &text) { TypeKeys::send(w, text, TypeKeys::unknownCode); }
