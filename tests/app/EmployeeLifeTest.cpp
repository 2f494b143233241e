#include "FreshInstallation.h"

#include <QAction>
#include <QMdiArea>
#include <QTabWidget>

namespace {

QString dd(int d) { return QStringLiteral("%1").arg(d, 2, 10, QChar(u'0')); }

} // namespace

// One employee's month on a new installation, all through the windows:
// added in the card file, sheet 1 saved, a vacation, a sick leave and a
// business trip entered on the card's pages through the forms that ship,
// and the month's timesheet counting those days.
TEST_F(FreshInstallation, EmployeesAbsencesReachTheMonthTimesheet)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    departmentAndPosition();
    answerAsClerk();
    TFormKart *card = addEmployee({QStringLiteral("Орлов"), QStringLiteral("Олег"), QStringLiteral("Игоревич"), 7, QDate(2020, 2, 1)});
    ASSERT_NE(card, nullptr);
    const int kod = card->cardKod();

    // March 2026 begins on a Sunday: the vacation is Monday 9th to Friday
    // 13th, the sick leave Monday 16th to Wednesday 18th, the trip Monday
    // 23rd to Thursday 26th.
    card->PageControl1->setCurrentWidget(card->TabSheet6);
    formWork = [](TFormHard *f) {
        formDate(f, "DateTimePicker1", QDate(2026, 3, 9));
        formDate(f, "DateTimePicker2", QDate(2026, 3, 13));
        formText(f, "Edit1", QStringLiteral("5"));
        if (auto *c = f->findChild<QComboBox *>(QStringLiteral("ComboBox1")))
            c->setCurrentIndex(c->findText(QStringLiteral("трудовой")));
        formText(f, "Edit4", QStringLiteral("12-к"));
    };
    card->N12->trigger();
    settle();
    card->PageControl1->setCurrentWidget(card->TabSheet5);
    formWork = [](TFormHard *f) {
        formDate(f, "DateTimePicker1", QDate(2026, 3, 16));
        formDate(f, "DateTimePicker2", QDate(2026, 3, 18));
        formText(f, "Edit1", QStringLiteral("3"));
        formText(f, "Edit2", QStringLiteral("АБ 1234567"));
    };
    card->N12->trigger();
    settle();
    card->PageControl1->setCurrentWidget(card->TabSheet7);
    formWork = [](TFormHard *f) {
        formDate(f, "DateTimePicker1", QDate(2026, 3, 23));
        formDate(f, "DateTimePicker2", QDate(2026, 3, 26));
        formText(f, "Edit1", QStringLiteral("15-к"));
        formText(f, "Edit2", QStringLiteral("20.03.2026"));
        formText(f, "Edit3", QStringLiteral("Самарканд"));
    };
    card->N12->trigger();
    settle();
    formWork = {};
    EXPECT_EQ(formsRun, (QStringList{QStringLiteral("otp1.frm"), QStringLiteral("boll1.frm"), QStringLiteral("kom1.frm")}));
    EXPECT_EQ(rowsOf(QStringLiteral("OTP.DBF"), {"DATA1", "DATA2", "KOL_D", "OTPER", "OTP_P"}, kod),
              "09.03.2026|13.03.2026|5|трудовой|ОТ");
    EXPECT_EQ(rowsOf(QStringLiteral("BOLL.DBF"), {"DATA1", "DATA2", "KOL_D", "NBOL"}, kod), "16.03.2026|18.03.2026|3|АБ 1234567");
    EXPECT_EQ(rowsOf(QStringLiteral("KOM.DBF"), {"DATA1", "DATA2", "NOMKOM", "KOM"}, kod), "23.03.2026|26.03.2026|15-к|Самарканд");
    closeCard(card);
    main->S_MenuCloAlClick();
    settle();

    messages.clear();
    main->menuItem(QStringLiteral("S_MenuTabA"))->trigger();
    settle();
    EXPECT_EQ(messages.join(u';').toStdString(), " Расчет закончен ");

    DbfTable tab;
    ASSERT_TRUE(tab.open(data(), QStringLiteral("T0326.DBF")));
    ASSERT_EQ(tab.recordCount(), 2); // and the totals row
    QString days;
    for (tab.first(); !tab.eof(); tab.next()) {
        // Worked 10 of the 22 working days; 5 vacation, 3 sick, 4 on the
        // trip; 9 weekend days; the balance counts every day of the month.
        const QStringList totals = {tab.text(QStringLiteral("R001")), tab.text(QStringLiteral("H021")),
                                    tab.text(QStringLiteral("R002")), tab.text(QStringLiteral("R003")),
                                    tab.text(QStringLiteral("R004")), tab.text(QStringLiteral("R019")),
                                    tab.text(QStringLiteral("R020"))};
        if (tab.integer(QStringLiteral("LK")) == 99999) {
            EXPECT_EQ(totals.join(u' ').toStdString(), "10 80 5 3 4 9 31") << "totals";
            continue;
        }
        EXPECT_EQ(tab.integer(QStringLiteral("LK")), 7);
        EXPECT_EQ(totals.join(u' ').toStdString(), "10 80 5 3 4 9 31");
        QStringList codes;
        for (int d = 1; d <= 31; ++d)
            codes << tab.text(QStringLiteral("D") + dd(d)).trimmed();
        days = codes.join(u' ');
    }
    EXPECT_EQ(days.toStdString(), "B# 8 8 8 8 8 B# B# ОТ ОТ ОТ ОТ ОТ B# B# БЛ БЛ БЛ 8 8 B# B# КО КО КО КО 8 B# B# 8 8");
}
