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
    Seams::setDocumentOpener([&](const QString &u) {
        opened << u;
        return true;
    });
    PasswordDigest::setConfigPath(pf.dir.file(QStringLiteral("velnor.conf")));
    {
        TFormOpro plain; // no installation data: no links
        EXPECT_TRUE(plain.Copyright->text().endsWith(QStringLiteral("2001-2031")));
        EXPECT_TRUE(plain.SiteLink->isHidden());
        EXPECT_TRUE(plain.MailLink->isHidden());
    }
    pf.dir.write(QStringLiteral("velnor.conf"), QStringLiteral("support_site=https://support.example.org\n"
                                                              "support_mail=help@example.org\n"
                                                              "about_phones=+998 71 000-00-00\n").toUtf8());
    TFormOpro f;
    EXPECT_TRUE(f.Comments->text().contains(QStringLiteral("+998 71 000-00-00")));
    emit f.SiteLink->linkActivated(QStringLiteral("https://support.example.org"));
    emit f.MailLink->linkActivated(QStringLiteral("mailto:help@example.org"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://support.example.org"), QStringLiteral("mailto:help@example.org")}));
    f.show();
    grabToPng(&f, QStringLiteral("TFormOpro"));
    answerWith(clickButton("OKButton"));
    TFormOpro modal;
    EXPECT_EQ(modal.exec(), QDialog::Accepted);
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
    RegisterCommonDialogs();
    for (const char *name : {"TFormOpro", "Tperi", "Tcalc_f", "TKalendar"}) {
        ASSERT_TRUE(WindowRegistry::isRegistered(QLatin1String(name))) << name;
        std::unique_ptr<QWidget> w(WindowRegistry::create(QLatin1String(name), nullptr));
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), name);
        EXPECT_TRUE(w->isWindow());
    }
    for (const char *name : {"TFormOpro", "Tperi", "Tcalc_f", "TKalendar"})
        WindowRegistry::unregisterWindow(QLatin1String(name));
}

#include "shell/TFormDelete.h"
#include "shell/TFormParol.h"

#include <QGroupBox>
#include <QPushButton>

TEST(CommonDialogsTest, WordsOfTheThreeLanguages)
{
    ProgramFolder pf;
    struct Case {
        const char *lang;
        const char *del, *parol, *calendar, *calc, *peri, *about;
    } cases[] = {
        {"", "            Удалить ?", "  Запрос пароля", "Календарь", " Калькулятор", "   Расчетный месяц", "  О программе ..."},
        {"E", "            Delete?", "  Password", "Calendar", " Calculator", "   Period", "  About ..."},
        {"U", "            Ўчирилсинми?", "  Парол сўрови", "Тақвим", " Калькулятор", "   Хисобот ойи", "  Дастур ҳақида ..."},
    };
    ConfirmFlag = 0;
    for (const Case &c : cases) {
        InterfaceLanguage = QString::fromUtf8(c.lang);
        EXPECT_EQ(TFormDelete().windowTitle(), QString::fromUtf8(c.del)) << c.lang;
        EXPECT_EQ(TFormParol().windowTitle(), QString::fromUtf8(c.parol)) << c.lang;
        EXPECT_EQ(TKalendar().windowTitle(), QString::fromUtf8(c.calendar)) << c.lang;
        EXPECT_EQ(Tcalc_f().windowTitle(), QString::fromUtf8(c.calc)) << c.lang;
        EXPECT_EQ(Tperi().windowTitle(), QString::fromUtf8(c.peri)) << c.lang;
        EXPECT_EQ(TFormOpro().windowTitle(), QString::fromUtf8(c.about)) << c.lang;
    }
    InterfaceLanguage = QStringLiteral("U");
    TKalendar k;
    EXPECT_EQ(k.BitBtn5->text(), QStringLiteral("Чорак"));
    EXPECT_EQ(k.GroupBox2->title(), QStringLiteral(" Охирига "));
    grabToPng(&k, QStringLiteral("TKalendar_U"));
    TFormParol p;
    p.show();
    grabToPng(&p, QStringLiteral("TFormParol_U"));
    InterfaceLanguage.clear();
}
