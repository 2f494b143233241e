/*
 * Checks the about window, the registration of four dialogs by name and the texts that stay
 * Russian in every interface language. The about window takes its closing year from a replaceable
 * clock and its links and phones from the configuration file, and it passes link clicks to a
 * replaceable opener. These sources have to be set before the window is built. The clock, opener,
 * configuration path, registry and language are shared by the whole process, so each test resets
 * what it changed.
 */
#include "DialogTestSupport.h"
#include "shell/PasswordDigest.h"
#include "shell/Seams.h"
#include "shell/TFormOpro.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(TFormOproTest, TextsLinksAndYear)
{
    ProgramFolder pf;
    Seams::setClock([] { return QDateTime(QDate(2031, 6, 1), QTime(12, 0)); });
    QStringList opened;
    // The opener only records the address and reports success, so no browser or mail program
    // starts during the test.
    Seams::setDocumentOpener([&](const QString &u) {
        opened << u;
        return true;
    });
    // The path is set before the file exists, which gives the first window an installation without
    // data.
    PasswordDigest::setConfigPath(pf.dir.file(QStringLiteral("velnor.conf")));
    {
        TFormOpro plain; // no installation data: no links
        EXPECT_TRUE(plain.Copyright->text().endsWith(QStringLiteral("2001-2031")));
        // A child of a window that was never shown is not visible in any case, so the link's own
        // hidden flag is the one to read.
        EXPECT_TRUE(plain.SiteLink->isHidden());
        EXPECT_TRUE(plain.MailLink->isHidden());
    }
    pf.dir.write(QStringLiteral("velnor.conf"), QStringLiteral("support_site=https://support.example.org\n"
                                                              "support_mail=help@example.org\n"
                                                              "about_phones=+998 71 000-00-00\n").toUtf8());
    // A new window is needed here: the one above was built before the file was written.
    TFormOpro f;
    EXPECT_TRUE(f.Comments->text().contains(QStringLiteral("+998 71 000-00-00")));
    // Emitting the signal stands in for a mouse click on the link. The opener must receive both
    // addresses unchanged and in this order.
    emit f.SiteLink->linkActivated(QStringLiteral("https://support.example.org"));
    emit f.MailLink->linkActivated(QStringLiteral("mailto:help@example.org"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://support.example.org"), QStringLiteral("mailto:help@example.org")}));
    f.show();
    grabToPng(&f, QStringLiteral("TFormOpro"));
    answerWith(clickButton("OKButton"));
    TFormOpro modal;
    EXPECT_EQ(modal.exec(), QDialog::Accepted);
    // The opener refers to the local list, so leaving it installed would let a later window write
    // to a destroyed object.
    Seams::setClock({});
    Seams::setDocumentOpener({});
    PasswordDigest::setConfigPath(QString());
}

#include "shell/CommonDialogs.h"
#include "shell/TKalendar.h"
#include "shell/Tcalc_f.h"
#include "shell/Tperi.h"
#include "shell/WindowRegistry.h"

TEST(CommonDialogsTest, RegisteredUnderTheirClassNames)
{
    ProgramFolder pf;
    // Fills a registry that outlives this test, which is why the names are taken out again at the
    // end.
    RegisterCommonDialogs();
    for (const char *name : {"TFormOpro", "Tperi", "Tcalc_f", "TKalendar"}) {
        ASSERT_TRUE(WindowRegistry::isRegistered(QLatin1String(name))) << name;
        // The window is created without a parent, so the smart pointer is its only owner and frees
        // it at the end of each pass.
        std::unique_ptr<QWidget> w(WindowRegistry::create(QLatin1String(name), nullptr));
        ASSERT_NE(w, nullptr);
        // The registered name must equal the class name in Qt's meta-object. EXPECT_STREQ compares
        // the characters, not the pointers.
        EXPECT_STREQ(w->metaObject()->className(), name);
        EXPECT_TRUE(w->isWindow());
    }
    // A second loop keeps the removal apart from the checks. A failed ASSERT above returns at once
    // and skips it.
    for (const char *name : {"TFormOpro", "Tperi", "Tcalc_f", "TKalendar"})
        WindowRegistry::unregisterWindow(QLatin1String(name));
}

#include "shell/TFormDelete.h"
#include "shell/TFormParol.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>

// Only the question and message windows switch their words by the
// interface language; these keep their Russian texts in every language.
TEST(CommonDialogsTest, RussianInEveryInterfaceLanguage)
{
    ProgramFolder pf;
    ConfirmFlag = 0;
    for (const char *lang : {"", "E", "U"}) {
        // The language is set before any window of this pass is built, because the texts are read
        // straight after construction.
        InterfaceLanguage = QString::fromUtf8(lang);
        TFormDelete del;
        EXPECT_EQ(del.windowTitle(), QStringLiteral("            Удалить ?")) << lang;
        EXPECT_EQ(del.BitBtnNoDel->text(), QStringLiteral("Отказаться")) << lang;
        EXPECT_EQ(del.BitBtnDel->text(), QStringLiteral("Удалить")) << lang;
        // The flag and the name go in before the next window is built, since its caption depends
        // on both.
        ConfirmFlag = 3;
        WorkMode = QStringLiteral("A.FRM");
        EXPECT_EQ(TFormDelete().windowTitle(), QStringLiteral("Удалить файл - A.FRM")) << lang;
        // Back to the neutral values, or the first window of the next pass would get the file
        // caption instead of the plain question.
        ConfirmFlag = 0;
        WorkMode.clear();
        TFormParol parol;
        EXPECT_EQ(parol.windowTitle(), QStringLiteral("  Запрос пароля")) << lang;
        EXPECT_EQ(parol.Label1->text(), QStringLiteral("ВВЕДИТЕ ПАРОЛЬ")) << lang;
        EXPECT_EQ(parol.BitBtn1->text(), QStringLiteral("  Подтвердить  ")) << lang;
        EXPECT_EQ(parol.BitBtn2->text(), QStringLiteral("  Выход  ")) << lang;
        EXPECT_EQ(parol.Button1->text(), QStringLiteral("Подтвердить")) << lang;
        EXPECT_EQ(parol.Label2->text(), QStringLiteral("Старый пароль")) << lang;
        EXPECT_EQ(parol.Label3->text(), QStringLiteral("Новый пароль")) << lang;
        EXPECT_EQ(parol.Label4->text(), QStringLiteral("Установить пароль")) << lang;
        TKalendar k;
        EXPECT_EQ(k.windowTitle(), QStringLiteral("Календарь")) << lang;
        EXPECT_EQ(k.GroupBox1->title(), QStringLiteral(" В начало ")) << lang;
        EXPECT_EQ(k.GroupBox2->title(), QStringLiteral(" В конец ")) << lang;
        EXPECT_EQ(k.BitBtn4->text(), QStringLiteral("Месяца")) << lang;
        EXPECT_EQ(k.BitBtn5->text(), QStringLiteral("Квартала")) << lang;
        EXPECT_EQ(k.BitBtn6->text(), QStringLiteral("Года")) << lang;
        Tcalc_f calc;
        EXPECT_EQ(calc.windowTitle(), QStringLiteral(" Калькулятор")) << lang;
        EXPECT_EQ(calc.SpeedButton1->toolTip(), QStringLiteral("Вставка из буфера обмена")) << lang;
        EXPECT_EQ(calc.SpeedButton3->toolTip(), QStringLiteral("Текущее значение в буфер")) << lang;
        EXPECT_EQ(calc.SpeedButton2->toolTip(), QStringLiteral("Результат в буфер")) << lang;
        Tperi peri;
        EXPECT_EQ(peri.windowTitle(), QStringLiteral("   Расчетный месяц")) << lang;
        EXPECT_EQ(peri.Label1->text(), QStringLiteral("  Месяц  ")) << lang;
        EXPECT_EQ(peri.Label2->text(), QStringLiteral(" ГОД")) << lang;
        EXPECT_EQ(peri.BitBtn1->text(), QStringLiteral("Установить")) << lang;
        EXPECT_EQ(peri.BitBtn2->text(), QStringLiteral("Отказаться")) << lang;
        TFormOpro about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("  О программе ...")) << lang;
        EXPECT_EQ(about.OKButton->text(), QStringLiteral("Закрыть")) << lang;
        // The label holds link markup. The angle brackets around the words make the check cover
        // the whole visible link text and not just a part of it.
        EXPECT_TRUE(about.SiteLink->text().contains(QStringLiteral(">Сайт поддержки<"))) << lang;
        EXPECT_TRUE(about.MailLink->text().contains(QStringLiteral(">Написать разработчикам<"))) << lang;
    }
    // An empty language is the default that other tests expect.
    InterfaceLanguage.clear();
}
