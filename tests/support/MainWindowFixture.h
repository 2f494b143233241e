#pragma once
// A temporary folder as the current folder, its "data" subfolder as the data
// folder and a main window over it: the ground of the tests of the windows
// that open inside the main window. A fixture calls enterDataFolder() (or
// enterWorkingFolder() alone) and openMainWindow() where its set-up needs
// them, and leaveFolders() last in its tear-down.
#include "support/RequestFlags.h"
#include "support/TempDir.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class MainWindowTest : public ::testing::Test
{
protected:
    // Every message shown is collected in messages.
    void enterWorkingFolder()
    {
        m_oldCurrent = QDir::currentPath();
        m_oldData = DataPath;
        QDir::setCurrent(tmp.path());
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        clearRequestFlags();
    }

    void enterDataFolder()
    {
        enterWorkingFolder();
        QDir(tmp.path()).mkdir("data");
        DataPath = tmp.path() + "/data\\";
    }

    void openMainWindow(int width = 1000, int height = 700)
    {
        main = std::make_unique<Tzelt_o>();
        zelt_o = main.get();
        main->resize(width, height);
        main->show();
    }

    // The main window goes without closing its children; a fixture that
    // wants them closed first calls main->closeAllChildren() before this.
    void leaveFolders()
    {
        SystemWindow::setDialogAnswerer({});
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Seams::setMessageHandler({});
        Seams::setClock({});
        DataPath = m_oldData;
        QDir::setCurrent(m_oldCurrent);
        clearRequestFlags();
    }

    QString data() const { return tmp.path() + "/data"; }

    // Between the cases of one test: the fixture torn down, the data folder
    // emptied and the fixture set up again, as for a test of its own.
    void startOver()
    {
        TearDown();
        QDir(data()).removeRecursively();
        SetUp();
    }

    TempDir tmp;
    std::unique_ptr<Tzelt_o> main;
    QStringList messages;
    QString m_oldCurrent, m_oldData;
};
