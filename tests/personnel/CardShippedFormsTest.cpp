// The card hands its rows to the forms a new installation ships: a vacation
// entered on the card through the shipped vacation form, typed as a clerk
// types it, lands in OTP.DBF.
#include "StarterDocumentsSupport.h"
#include "support/DateClicks.h"

#include "personnel/CardWorkCopy.h"
#include "personnel/TFormKart.h"
#include "shell/CardDictionary.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"

#include <QMdiSubWindow>
#include <QTabWidget>
#include <memory>

namespace {

// Works the run-time form while the card shows it modally.
void workForm(TFormHard *form, const std::function<void(TFormHard *)> &actions)
{
    auto settle = [form] {
        QApplication::setActiveWindow(form);
        form->Timer2Timer();
        form->Timer1Timer();
        QCoreApplication::processEvents();
    };
    settle();
    actions(form);
    if (auto *b = form->findChild<QPushButton *>(QStringLiteral("BitBtn1")))
        b->setFocus();
    settle();
}

// Every run-time form the card shows from now on is worked with actions;
// the layout file of each is noted in forms where given.
void workEveryForm(QStringList *forms, const std::function<void(TFormHard *)> &actions)
{
    SystemWindow::setDialogAnswerer([forms, actions](QDialog *d) {
        auto *form = qobject_cast<TFormHard *>(d);
        if (!form)
            return;
        if (forms)
            *forms << FormLayoutFile;
        workForm(form, actions);
    });
}

void setDate(TFormHard *f, const char *name, const QDate &d)
{
    auto *e = f->findChild<QDateEdit *>(q(name));
    ASSERT_NE(e, nullptr) << name;
    e->setFocus();
    e->setDate(d);
    QCoreApplication::processEvents();
}

// Clicks on a part of the date input, types, leaves it by Tab.
void typeDate(TFormHard *f, const char *name, DateClicks::Part part, const char *typed)
{
    auto *e = f->findChild<QDateEdit *>(q(name));
    ASSERT_NE(e, nullptr) << name;
    DateClicks::clickOn(e, part);
    ASSERT_TRUE(e->hasFocus()) << name;
    QTest::keyClicks(e, q(typed));
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_FALSE(e->hasFocus()) << name;
    EXPECT_EQ(DateClicks::shown(e), QDate::fromString(QString::fromLatin1(typed).remove('.'), "ddMMyyyy").toString("dd.MM.yyyy"));
    QCoreApplication::processEvents();
}

void typeIntoForm(TFormHard *f, const char *name, const char *text)
{
    auto *e = f->findChild<QLineEdit *>(q(name));
    ASSERT_NE(e, nullptr) << name;
    retypeField(e, q(text));
}

// A fresh installation with one working employee, his card open on
// workstation 1.
struct OpenCard {
    FreshData fresh;
    std::unique_ptr<Tzelt_o> main;
    TFormKart *card = nullptr;
    void open()
    {
        StationNumber = QStringLiteral("1");
        WorkMode = QStringLiteral("ka");
        PeriodStart = QDate(2024, 3, 1);
        PeriodMonth = QStringLiteral("03");
        PeriodYear = QStringLiteral("2024");
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreatePersonnelTable());
        ASSERT_TRUE(CreateAppointmentHistory());
        if (!QFileInfo::exists(PathResolver::resolve(DataPath + QStringLiteral("OTP.DBF")))) {
            DbfTable otp;
            FreshData::makeTable(otp, fresh.data(), QStringLiteral("OTP.DBF"),
                                 {{"KOD", 'N', 10}, {"DATA1", 'D', 8}, {"KOL_D", 'N', 3}, {"DATA2", 'D', 8},
                                  {"OTPER", 'C', 20}, {"S_DATA1", 'D', 8}, {"S_DATA2", 'D', 8}, {"OTP", 'C', 10},
                                  {"DATA3", 'D', 8}, {"OTP_P", 'C', 2}, {"MET_T", 'C', 1}},
                                 {});
        }
        {
            DbfTable dann;
            ASSERT_TRUE(dann.open(DataPath, PersonnelTable));
            ASSERT_TRUE(dann.append() && dann.setValue("KOD", 7) && dann.setValue("LK", 70)
                        && dann.setValue("FAM", q("ОРЛОВ")) && dann.setValue("METKA", "R") && dann.post());
        }
        main = std::make_unique<Tzelt_o>();
        zelt_o = main.get();
        main->show();
        TFormKart::Register();
        const auto dictionary = ReadCardDictionary(QString(), CardDictionaryTable, nullptr);
        ASSERT_TRUE(dictionary.has_value());
        DbfTable row;
        ASSERT_TRUE(row.open(DataPath, PersonnelTable));
        row.first();
        card = qobject_cast<TFormKart *>(CardWorkCopy::openCard(*dictionary, row));
        ASSERT_NE(card, nullptr);
    }
    ~OpenCard()
    {
        SystemWindow::setDialogAnswerer({});
        if (card && card->subWindow())
            card->subWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowRegistry::unregisterWindow(QStringLiteral("TFormKart"));
        main.reset();
        zelt_o = nullptr;
    }
};

TEST(CardShippedForms, VacationThroughTheShippedForm)
{
    OpenCard open;
    open.open();
    TFormKart *card = open.card;
    ASSERT_NE(card, nullptr);
    card->PageControl1->setCurrentWidget(card->TabSheet6);

    QStringList forms;
    workEveryForm(&forms, [](TFormHard *f) {
        setDate(f, "DateTimePicker1", QDate(2024, 3, 4));
        setDate(f, "DateTimePicker2", QDate(2024, 3, 17));
        typeIntoForm(f, "Edit1", "0");
        if (auto *c = f->findChild<QComboBox *>(q("ComboBox1")))
            c->setCurrentIndex(c->findText(q("трудовой")));
        typeIntoForm(f, "Edit4", "12-к");
    });
    card->N12Click();
    EXPECT_EQ(forms, QStringList{q("otp1.frm")});
    DbfTable otp;
    ASSERT_TRUE(otp.open(DataPath, QStringLiteral("OTP.DBF")));
    ASSERT_TRUE(otp.first() && !otp.eof());
    EXPECT_EQ(otp.integer("KOD"), 7);
    EXPECT_EQ(otp.date("DATA1"), QDate(2024, 3, 4));
    EXPECT_EQ(otp.date("DATA2"), QDate(2024, 3, 17));
    EXPECT_EQ(otp.integer("KOL_D"), 14);
    EXPECT_EQ(otp.text("OTPER").trimmed(), q("трудовой"));
    EXPECT_EQ(otp.text("OTP_P").trimmed(), q("ОТ"));
    EXPECT_EQ(otp.date("DATA3"), QDate(2024, 3, 1)) << "the card's starting value stays";
    EXPECT_TRUE(otp.close()) << otp.errorText().toStdString();

    // The row reopened: dates typed as a clerk types them, from wherever
    // the click lands, are the dates stored.
    forms.clear();
    workEveryForm(&forms, [](TFormHard *f) {
        typeDate(f, "DateTimePicker1", DateClicks::Part::Year, "07.12.2026");
        typeDate(f, "DateTimePicker2", DateClicks::Part::Month, "20122026");
    });
    card->N11Click();
    EXPECT_EQ(forms, QStringList{q("otp1.frm")});
    ASSERT_TRUE(otp.open(DataPath, QStringLiteral("OTP.DBF")));
    ASSERT_TRUE(otp.first() && !otp.eof());
    EXPECT_EQ(otp.date("DATA1"), QDate(2026, 12, 7));
    EXPECT_EQ(otp.date("DATA2"), QDate(2026, 12, 20));
    EXPECT_EQ(otp.integer("KOL_D"), 14);
    EXPECT_TRUE(otp.close()) << otp.errorText().toStdString();
}

// The form's processing steps run on timers while the clerk types: a step
// that comes between two digits of a date entered by Tab leaves the date
// he goes on typing, and the dismissal row gets the dates typed.
TEST(CardShippedForms, DismissalDatesTypedWhileTheFormProcesses)
{
    OpenCard open;
    open.open();
    TFormKart *card = open.card;
    ASSERT_NE(card, nullptr);
    QString shownMidway, shownTyped;
    workEveryForm(nullptr, [&](TFormHard *f) {
        auto *order = f->findChild<QLineEdit *>(q("Edit2"));
        auto *date = f->findChild<QDateEdit *>(q("DateTimePicker2"));
        auto *write = f->findChild<QPushButton *>(q("BitBtn1"));
        ASSERT_TRUE(order && date && write);
        typeDate(f, "DateTimePicker1", DateClicks::Part::Day, "15.12.2026");
        order->setFocus();
        retypeField(order, q("12-к"));
        QTest::keyClick(order, Qt::Key_Tab);
        ASSERT_TRUE(date->hasFocus());
        QTest::keyClicks(date, q("1512"));
        f->Timer2Timer(); // the entry step of the date, due meanwhile
        f->Timer1Timer();
        QCoreApplication::processEvents();
        shownMidway = DateClicks::shown(date);
        QTest::keyClicks(date, q("2026"));
        shownTyped = DateClicks::shown(date);
        QTest::mouseClick(write, Qt::LeftButton);
    });
    card->BitBtn1Click();
    EXPECT_EQ(shownMidway, q("15.12.____"));
    EXPECT_EQ(shownTyped, q("15.12.2026"));
    DbfTable nazn;
    ASSERT_TRUE(nazn.open(DataPath, AppointmentTable));
    ASSERT_TRUE(nazn.last());
    EXPECT_EQ(nazn.text("DOL").trimmed(), q("Уволен"));
    EXPECT_EQ(nazn.date("D_DOL"), QDate(2026, 12, 15));
    EXPECT_EQ(nazn.text("OSN").trimmed(), q("12-к"));
    EXPECT_EQ(nazn.date("DATA1"), QDate(2026, 12, 15));
    EXPECT_EQ(card->keptStatus(), "Y");
}

} // namespace
