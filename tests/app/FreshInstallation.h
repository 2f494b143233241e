#pragma once
// A new installation as a clerk gets it on a new machine: an empty home
// folder standing for drive "C:", the program folder under it, every window
// of the program registered, a fixed clock, and every dialog answered and
// recorded. The main window is the real one.
#include "app/VelnorWindows.h"
#include "shell/PasswordDigest.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/Startup.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "platform/os/PathResolver.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class FreshInstallation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldCurrent = QDir::currentPath();
        home = tmp.file("home");
        prog = home + "/.local/share/velnor";
        QDir().mkpath(prog);
        QDir::setCurrent(prog);
        PathResolver::setDefaultDriveRoot(home);
        PasswordDigest::setConfigPath(tmp.file("velnor.conf"));
        RegisterVelnorWindows();
        Seams::setClock([this] { return QDateTime(today, QTime(9, 0)); });
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        Seams::setPauseHandler([](int) {});
        Seams::setDocumentOpener([this](const QString &p) {
            opened << p;
            return true;
        });
        SystemWindow::setDialogAnswerer([this](QDialog *d) { answer(d); });
        DataPath.clear();
        ListSortField.clear();
        ChooserMode = 0;
        WorkMode.clear();
    }
    void TearDown() override
    {
        if (main) {
            main->S_MenuCloAlClick();
            main->FormClose();
            main.reset();
        }
        SystemWindow::setDialogAnswerer({});
        Seams::setMessageHandler({});
        Seams::setPauseHandler({});
        Seams::setClock({});
        Seams::setDocumentOpener({});
        PasswordDigest::setConfigPath({});
        PathResolver::resetDriveRoots();
        QDir::setCurrent(oldCurrent);
        DataPath.clear();
        ChooserMode = 0;
        WorkMode.clear();
    }

    // The first start, as the program runs it, up to the shown main window.
    bool start()
    {
        main = std::make_unique<Tzelt_o>();
        zelt_o = main.get();
        if (!main->FormCreate())
            return false;
        main->resize(1280, 1000);
        main->show();
        QApplication::processEvents();
        return true;
    }

    // A dialog's visible words, one text; the test's own answer, if any,
    // is given, otherwise the dialog is closed.
    void answer(QDialog *d)
    {
        QStringList words;
        for (QLabel *l : d->findChildren<QLabel *>())
            if (!l->text().trimmed().isEmpty())
                words << l->text().trimmed();
        const QString cls = QString::fromLatin1(d->metaObject()->className());
        dialogs << cls + u':' + words.join(u'|');
        if (onDialog && onDialog(d))
            return;
        if (cls == u"TFormVopr") {
            if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1")))
                b->click();
            return;
        }
        d->close();
    }

    // Every message and dialog text so far that says a file is missing.
    QStringList missingFileTexts() const
    {
        QStringList out;
        for (const QString &t : messages + dialogs)
            if (t.contains(QStringLiteral("не найден"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("нет таблицы"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("Отсутствует"), Qt::CaseInsensitive)
                || t.contains(QStringLiteral("C:\\")))
                out << t;
        return out;
    }

    QString data() const { return home + "/QZV_ZELT/NET_ZELT"; }

    TempDir tmp;
    QString oldCurrent, home, prog;
    QDate today{2026, 3, 2}; // a Monday
    std::unique_ptr<Tzelt_o> main;
    QStringList messages, dialogs, opened;
    std::function<bool(QDialog *)> onDialog;
};
