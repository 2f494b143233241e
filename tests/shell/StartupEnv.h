/*
 * Builds a throwaway installation under one temporary folder and answers the program's windows by
 * script, so that a whole start-up runs unattended and repeatably. SetUp lays the folders out and
 * installs handlers that record what the program says. A test sets the scripted answers, runs a
 * Tzelt_o through started(), then reads messages, dialogs and the files on disk. The handlers, the
 * current folder and the globals touched belong to the whole process, so TearDown has to put them
 * back for the next test.
 */
#pragma once
// The start-up tests' workstation, shared by the tests of the start and of
// the main window's first activation and languages.
#include "shell/Startup.h"
#include "shell/DictionarySteps.h"
#include "shell/TFormVopr.h"
#include "shell/InterfaceLanguage.h"
#include "shell/PasswordDigest.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Starter.h"
#include "shell/OrgName.h"
#include "platform/db/FileLock.h"
#include "platform/db/TableUndo.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "shell/TFormUstpro.h"
#include "shell/WindowRegistry.h"
#include "shell/DocumentRunner.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/TextCodec.h"
#include "support/TempDir.h"
#include "support/WindowGrab.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QThread>
#include <QRandomGenerator>
#include <iostream>
#include <QMdiSubWindow>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <utime.h>


// One workstation: a program folder laid out as a new installation, the
// home folder as drive "C:", a fixed clock, and every window answered.
class StartupEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current folder is process-wide; TearDown needs the old one to leave the temporary
        // tree before tmp is destroyed.
        oldCurrent = QDir::currentPath();
        prog = tmp.file("prog");
        home = tmp.file("home");
        QDir().mkpath(home);
        Starter::layOut("program", prog);
        QDir::setCurrent(prog);
        RegisterDictionaries();
        PathResolver::setDefaultDriveRoot(home);
        setToday(QDate(2026, 3, 2)); // a Monday
        // The handler captures this fixture and must not outlive it, which is why TearDown
        // replaces it with an empty one.
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setPauseHandler([](int) {});
        SystemWindow::setDialogAnswerer([this](QDialog *d) { answer(d); });
        PasswordDigest::setConfigPath(tmp.file("velnor.conf"));
        // These globals outlive a test, so values left by an earlier start are cleared here.
        ListSortField.clear();
        FirstActivation = 0;
        DataPath.clear();
    }
    void TearDown() override
    {
        for (const QString &step : {StartupSteps::CardDictionary, StartupSteps::AppointmentHistory,
                                    StartupSteps::TimesheetDictionary})
            StartupSteps::remove(step);
        SystemWindow::setDialogAnswerer({});
        Seams::setMessageHandler({});
        Seams::setPauseHandler({});
        Seams::setClock({});
        PasswordDigest::setConfigPath({});
        PathResolver::resetDriveRoots();
        SetFormFileRunner({});
        WindowRegistry::unregisterWindow("TFormUstpro");
        QDir::setCurrent(oldCurrent);
        DataPath.clear();
        ListSortField.clear();
        InterfaceLanguage.clear();
    }
    void setToday(const QDate &d)
    {
        // The date is captured by value, so the clock stays valid after this call. It stands still
        // at 10:00 however long a test runs.
        Seams::setClock([d] { return QDateTime(d, QTime(10, 0)); });
    }

    // Notices and questions as one text each: the class and the lines.
    void answer(QDialog *d)
    {
        QStringList lines;
        // A label the dialog lacks is skipped, so a window with none of the three is recorded as
        // its class and a colon, such as "SystemDialog:".
        for (const char *n : {"Label1", "Label2", "Label3"})
            if (auto *l = d->findChild<QLabel *>(QLatin1String(n)))
                lines << l->text();
        const QString cls = QString::fromLatin1(d->metaObject()->className());
        dialogs << cls + u':' + lines.join(u'|');
        if (cls == u"TFormVopr") {
            if (auto *b = d->findChild<QPushButton *>(questionAnswer == 1 ? "BitBtn1" : "BitBtn2"))
                b->click();
        } else if (cls == u"TFormParol") {
            if (passwordExit) {
                d->findChild<QPushButton *>("BitBtn2")->click();
            } else {
                d->findChild<QLineEdit *>("Edit1")->setText(typedPassword);
                d->findChild<QPushButton *>("BitBtn1")->click();
            }
        } else {
            d->close();
        }
    }
    QString data() const { return home + "/QZV_ZELT/NET_ZELT"; }
    // A settings file as a new installation writes it, with more keys.
    void writeSetup(const QByteArray &extra)
    {
        // Replaces prog/setup.sdc entirely. The extra bytes follow the default text directly, so
        // they must bring their own key marks.
        tmp.write("prog/setup.sdc", encodeText(DefaultSetupText(QDate(2026, 3, 2))) + extra);
    }
    QStringList fieldsOf(const QString &path) const
    {
        DbfTable t;
        QStringList out;
        // A table that fails to open yields one text with its path, so a comparison fails with the
        // reason instead of an empty list.
        if (!t.open(QFileInfo(path).path(), QFileInfo(path).fileName()))
            return {"cannot open " + path};
        for (const FieldDef &f : t.fields())
            out << QStringLiteral("%1 %2 %3").arg(f.name).arg(QChar(f.type)).arg(f.length);
        return out;
    }
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            // Keys are paths relative to the temporary root: two snapshots are equal only if the
            // same files hold the same bytes. Empty folders leave no trace.
            files.insert(p.mid(tmp.path().size()), f.readAll());
        }
        return files;
    }
    bool started(Tzelt_o &w)
    {
        // A refused start is closed here, so a caller closes the window itself only after true.
        if (!w.FormCreate()) {
            w.FormClose();
            return false;
        }
        return true;
    }

    TempDir tmp;
    QString oldCurrent, prog, home;
    QStringList messages, dialogs;
    int questionAnswer = 2;
    bool passwordExit = false;
    QString typedPassword;
};
