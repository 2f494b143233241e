#pragma once
// A new installation as a clerk gets it on a new machine: an empty home
// folder standing for drive "C:", the program folder under it, every window
// of the program registered, a fixed clock, and every dialog answered and
// recorded. The main window is the real one.
#include "app/VelnorWindows.h"
#include "forms/TFormHard.h"
#include "personnel/CardDateEdit.h"
#include "personnel/TFormKart.h"
#include "personnel/TFormNewDan.h"
#include "personnel/TFormPoDol.h"
#include "platform/db/DbfTable.h"
#include "shell/PasswordDigest.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/Startup.h"
#include "shell/SystemWindow.h"
#include "shell/Tzelt_o.h"
#include "platform/os/PathResolver.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "support/TypeKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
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


    // ---- a clerk at the card file ----

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Types any text, Cyrillic included, key by key into the focused field.
    static void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus();
        TypeKeys::send(w, text, TypeKeys::digitCode);
    }
    static void retype(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        typeInto(e, text);
    }

    // What the clerk entered in "Отделы" and the staff schedule before the
    // first employee: one department and one position with free posts.
    void departmentAndPosition() const
    {
        DbfTable pod;
        ASSERT_TRUE(pod.open(data(), QStringLiteral("POD.DBF")));
        ASSERT_TRUE(pod.append() && pod.setValue(QStringLiteral("POD"), QStringLiteral("Бухгалтерия"))
                    && pod.setValue(QStringLiteral("B_KOD"), QStringLiteral("01"))
                    && pod.setValue(QStringLiteral("BB_K"), QStringLiteral("00")) && pod.post())
            << pod.errorText().toStdString();
        DbfTable dol;
        ASSERT_TRUE(dol.open(data(), QStringLiteral("DOL.DBF")));
        ASSERT_TRUE(dol.append() && dol.setValue(QStringLiteral("DOL"), QStringLiteral("Бухгалтер"))
                    && dol.setValue(QStringLiteral("DOL1"), 3000.0) && dol.setValue(QStringLiteral("RAZR"), 5)
                    && dol.setValue(QStringLiteral("KLAS"), 1) && dol.setValue(QStringLiteral("STAT"), 5)
                    && dol.setValue(QStringLiteral("S_STAT"), 0) && dol.setValue(QStringLiteral("KDOL"), QStringLiteral("001"))
                    && dol.post())
            << dol.errorText().toStdString();
    }

    // Every dialog a clerk answers on the way: the appointment protocol
    // with the order, a run-time form through formWork, the new month's
    // timesheet confirmed.
    void answerAsClerk()
    {
        onDialog = [this](QDialog *d) {
            if (auto *nd = qobject_cast<TFormNewDan *>(d)) {
                typeInto(nd->Edit1, orderNumber);
                nd->DateTimePicker1->setDate(orderDate);
                nd->BitBtn1->click();
                return true;
            }
            if (auto *form = qobject_cast<TFormHard *>(d)) {
                formsRun << FormLayoutFile;
                if (formWork)
                    workForm(form);
                return true;
            }
            return confirmNewMonth(d);
        };
    }

    // The new month's timesheet confirmed; false for any other dialog.
    static bool confirmNewMonth(QDialog *d)
    {
        if (!d->inherits("TFormNewTab"))
            return false;
        d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        if (d->isVisible())
            d->close();
        return true;
    }

    // The run-time form as the card shows it: its timers run, the clerk
    // types, focus leaves the last field.
    void workForm(TFormHard *form)
    {
        auto tick = [form] {
            QApplication::setActiveWindow(form);
            form->Timer2Timer();
            form->Timer1Timer();
            QCoreApplication::processEvents();
        };
        tick();
        formWork(form);
        if (auto *b = form->findChild<QPushButton *>(QStringLiteral("BitBtn1")))
            b->setFocus();
        tick();
    }
    static void formDate(TFormHard *f, const char *name, const QDate &d)
    {
        auto *e = f->findChild<QDateEdit *>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        e->setFocus();
        e->setDate(d);
        QCoreApplication::processEvents();
    }
    static void formText(TFormHard *f, const char *name, const QString &text)
    {
        auto *e = f->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        TypeKeys::retype(e, text, TypeKeys::digitCode);
    }

    struct NewEmployee {
        QString fam, im, ot;
        int lk;
        QDate start;
    };

    // "Добавить" in the card-file list, sheet 1 typed and saved; the card
    // is left open.
    TFormKart *addEmployee(const NewEmployee &e)
    {
        main->menuItem(QStringLiteral("N7"))->trigger();
        settle();
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1) << "the card-file list";
        main->menuItem(QStringLiteral("N27"))->trigger();
        settle();
        TFormKart *card = TFormKart::current();
        EXPECT_NE(card, nullptr) << messages.join("\n").toStdString();
        if (!card)
            return nullptr;
        typeInto(card->DBEditFam, e.fam);
        typeInto(card->DBEditIm, e.im);
        typeInto(card->DBEditOt, e.ot);
        retype(card->DBEditLk, QString::number(e.lk));
        // The department from its list, by the arrow keys.
        card->DBComboBoxPod->setFocus();
        settle();
        QTest::keyClick(card->DBComboBoxPod, Qt::Key_Home);
        for (int i = 0; i < card->DBComboBoxPod->count() && card->DBComboBoxPod->currentText().trimmed() != u"Бухгалтерия"; ++i)
            QTest::keyClick(card->DBComboBoxPod, Qt::Key_Down);
        EXPECT_EQ(card->DBComboBoxPod->currentText().trimmed(), "Бухгалтерия");
        // The position from the staff schedule: a click in the field opens
        // the chooser, the row is double-clicked as the desktop delivers it
        // (press, release, double click, release) and taken.
        bool chooserShown = false;
        QTimer::singleShot(0, [&chooserShown] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *chooser = qobject_cast<TFormPoDol *>(w); chooser && chooser->isVisible()) {
                    chooserShown = true;
                    QPointer<TFormPoDol> alive = chooser;
                    QTableView *grid = chooser->DBGrid1;
                    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    if (alive)
                        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
                    if (alive && alive->isVisible())
                        alive->close(); // the test fails below rather than waiting
                    return;
                }
        });
        QTest::mouseClick(card->DBEditDol, Qt::LeftButton);
        settle();
        EXPECT_TRUE(chooserShown);
        EXPECT_EQ(card->DBEditDol->text().trimmed(), "Бухгалтер");
        card->DateTimePickerDDol->setCardDate(e.start);
        card->DateTimePickerNpd->setCardDate(e.start);
        orderNumber = QStringLiteral("%1-к").arg(e.lk);
        orderDate = e.start;
        QTest::mouseClick(card->BitBtnList1, Qt::LeftButton);
        settle();
        EXPECT_EQ(CardSheet1Saved, 1) << messages.join("\n").toStdString();
        return card;
    }

    void closeCard(TFormKart *card)
    {
        ASSERT_NE(card, nullptr);
        ASSERT_NE(card->subWindow(), nullptr);
        card->subWindow()->close();
        settle();
        EXPECT_EQ(TFormKart::current(), nullptr);
    }

    // Each employee added, the card closed and every window with it.
    void addEmployees(const QList<NewEmployee> &people)
    {
        for (const NewEmployee &e : people) {
            SCOPED_TRACE(e.lk);
            TFormKart *card = addEmployee(e);
            ASSERT_NE(card, nullptr);
            closeCard(card);
            main->S_MenuCloAlClick();
            settle();
        }
    }

    // The rows of a data-folder table for one key, "F1|F2|..." each.
    std::string rowsOf(const QString &table, const QStringList &fields, int kod) const
    {
        return rowList(table, fields, kod).join(u';').toStdString();
    }
    QStringList rowList(const QString &table, const QStringList &fields, int kod) const
    {
        return TableRows::texts(data(), table, fields, TableRows::Values::Trimmed, kod);
    }

    QString data() const { return home + "/QZV_ZELT/NET_ZELT"; }

    TempDir tmp;
    QString oldCurrent, home, prog;
    QDate today{2026, 3, 2}; // a Monday
    std::unique_ptr<Tzelt_o> main;
    QStringList messages, dialogs, opened;
    std::function<bool(QDialog *)> onDialog;
    std::function<void(TFormHard *)> formWork;
    QStringList formsRun;
    QString orderNumber;
    QDate orderDate;
};
