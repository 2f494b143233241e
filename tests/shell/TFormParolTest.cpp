/*
 * Checks the password digests and the password window that relies on them. PasswordDialogState
 * picks the mode before the window is built: 0 asks for a password, 2 sets the administrator's
 * one, and leaving by exit or Escape stores 1. PasswordBuffer holds the current digest,
 * EnteredPassword receives the typed text, and setup.sdc keeps the digest between "#4#" marks. A
 * change runs in a fixed order: the old password is checked when its field loses focus, the new
 * field opens, and focus there enables the button.
 */
#include "DialogTestSupport.h"
#include "shell/PasswordDigest.h"
#include "shell/SetupFile.h"
#include "shell/TFormParol.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct ParolFixture : ::testing::Test {
    ProgramFolder pf;
    void SetUp() override
    {
        // The file starts with one unrelated value, so a test can see that writing a password
        // leaves the rest alone.
        pf.dir.write(QStringLiteral("setup.sdc"), QByteArray("!!!1!!!"));
        PasswordDigest::setConfigPath(pf.dir.file(QStringLiteral("velnor.conf"))); // absent
        PasswordDialogState = 0;
        PasswordBuffer.clear();
        // The marker text separates "nothing was written" from "an empty password was confirmed",
        // which stores an empty string.
        EnteredPassword = QStringLiteral("unchanged");
    }
    // The path points into this test's own folder, so it must not stay set for later tests.
    void TearDown() override { PasswordDigest::setConfigPath(QString()); }
    static void leave(QLineEdit *edit)
    {
        // Focus events do not reach a window that is not shown.
        QFocusEvent out(QEvent::FocusOut);
        // sendEvent() delivers the event at once, so the window has finished reacting when the
        // helper returns.
        QApplication::sendEvent(edit, &out);
    }
    static void enter(QLineEdit *edit)
    {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(edit, &in);
    }
};

} // namespace

TEST(PasswordDigestTest, Pbkdf2KnownVectorAndDigests)
{
    // RFC 7914 section 11 test vector for PBKDF2-HMAC-SHA256.
    EXPECT_EQ(PasswordDigest::pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // The number of rounds is part of the digest text, right after the scheme name.
    const QString d = PasswordDigest::make(QStringLiteral("секрет"), 1000);
    EXPECT_TRUE(d.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("секрет"), d));
    EXPECT_FALSE(PasswordDigest::matches(QStringLiteral("Секрет"), d));
    EXPECT_NE(PasswordDigest::make(QStringLiteral("секрет"), 1000), d); // salted
    // An empty password has an empty digest, and the window reads an empty digest as "no password
    // set".
    EXPECT_TRUE(PasswordDigest::make(QString()).isEmpty());
    // Anything that is not a well-formed digest matches nothing: an empty string, the password
    // itself in plain text, a round count that is no number or is zero, and another scheme.
    for (const char *bad : {"", "секрет", "pbkdf2-sha256$x$y$z", "pbkdf2-sha256$0$AAAA$AAAA", "md5$1$a$b"})
        EXPECT_FALSE(PasswordDigest::matches(QStringLiteral("секрет"), QString::fromUtf8(bad))) << bad;
}

TEST_F(ParolFixture, ServicePasswordFromConfiguration)
{
    // While the configuration file is absent, no service password matches.
    EXPECT_FALSE(PasswordDigest::matchesService(QStringLiteral("service")));
    // The file appears after the first query and the path is not set again, so the value has to be
    // read afresh. Comment lines and blanks around the equals sign are accepted.
    pf.dir.write(QStringLiteral("velnor.conf"),
                 "# installation\nservice_password = " + PasswordDigest::make(QStringLiteral("service"), 1000).toUtf8() + "\n");
    EXPECT_TRUE(PasswordDigest::matchesService(QStringLiteral("service")));
    EXPECT_FALSE(PasswordDigest::matchesService(QStringLiteral("")));
}

TEST_F(ParolFixture, LoginMode)
{
    {
        TFormParol f;
        EXPECT_EQ(f.outerHeight(), 171);
        EXPECT_EQ(f.Edit1->echoMode(), QLineEdit::Password);
        // "#" for every character typed.
        QTest::keyClicks(f.Edit1, QStringLiteral("par1"));
        EXPECT_EQ(f.Edit1->displayText(), QStringLiteral("####"));
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("par1"));
    }
    struct Case {
        const char *what;
        std::function<void(QDialog *)> action;
        int state;
        const char *entered;
    } cases[] = {
        {"confirm", [](QDialog *d) {
             QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("Edit1")), QStringLiteral("parol1"));
             d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
         }, 0, "parol1"},
        {"confirm empty", clickButton("BitBtn1"), 0, ""},
        {"exit", clickButton("BitBtn2"), 1, "unchanged"},
        {"esc", pressEscape(), 1, "unchanged"},
        {"enter on exit", enterOn("BitBtn2"), 1, "unchanged"},
        {"close box", [](QDialog *d) {
             QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("Edit1")), QStringLiteral("x"));
             d->close();
         }, 0, "unchanged"},
    };
    // Both globals are reset on each pass because leaving by exit stores 1. The close box leaves
    // 0, the same as confirming, so only the untouched EnteredPassword tells the two apart.
    for (const Case &c : cases) {
        PasswordDialogState = 0;
        EnteredPassword = QStringLiteral("unchanged");
        answerWith(c.action);
        TFormParol f;
        f.exec();
        EXPECT_EQ(PasswordDialogState, c.state) << c.what;
        EXPECT_EQ(EnteredPassword, QString::fromUtf8(c.entered)) << c.what;
    }
}

TEST_F(ParolFixture, FirstAdministratorPassword)
{
    // Mode 2 with an empty PasswordBuffer means there is no old password to check, so the old
    // field is closed and the new one is open from the start.
    PasswordDialogState = 2;
    TFormParol f;
    EXPECT_EQ(f.outerHeight(), 255);
    EXPECT_FALSE(f.Edit2->isEnabled());
    EXPECT_TRUE(f.Edit3->isEnabled());
    EXPECT_FALSE(f.Button1->isEnabled());
    // The button stays disabled until the new password field receives the focus.
    enter(f.Edit3);
    EXPECT_TRUE(f.Button1->isEnabled());
    f.Edit3->setText(QStringLiteral("админ"));
    f.Button1->click();
    EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("админ"), PasswordBuffer));
    EXPECT_EQ(ReadSetupValue(QStringLiteral("#4#")), PasswordBuffer);
    EXPECT_FALSE(ReadSetupValue(QStringLiteral("#4#")).contains(QStringLiteral("админ")));
    // Saving turns the roles round: a password now exists, so the next change has to start from
    // the old field.
    EXPECT_TRUE(f.Edit2->isEnabled());
    EXPECT_FALSE(f.Edit3->isEnabled());
    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_EQ(ReadSetupValue(QStringLiteral("!!!")), QStringLiteral("1")); // the rest of the file stays
}

TEST_F(ParolFixture, ChangeNeedsVerifiedOldPassword)
{
    pf.dir.write(QStringLiteral("velnor.conf"),
                 "service_password=" + PasswordDigest::make(QStringLiteral("service"), 1000).toUtf8() + "\n");
    // Two passwords open the change: the administrator's current one and the service one from the
    // configuration.
    for (const char *old : {"старый", "service"}) {
        PasswordDialogState = 2;
        // Each pass starts again from the same digest, because the previous pass replaced it with
        // the new password's.
        PasswordBuffer = PasswordDigest::make(QStringLiteral("старый"), 1000);
        TFormParol f;
        EXPECT_TRUE(f.Edit2->isEnabled());
        EXPECT_FALSE(f.Edit3->isEnabled());
        // Entering the old field opens nothing before the check.
        enter(f.Edit2);
        EXPECT_FALSE(f.Edit3->isEnabled());
        f.Edit2->setText(QStringLiteral("неверный"));
        leave(f.Edit2);
        EXPECT_FALSE(f.Edit3->isEnabled()) << old;
        EXPECT_FALSE(f.Button1->isEnabled());
        // Pressing the disabled-by-state button writes nothing.
        f.Button1Click();
        EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("старый"), PasswordBuffer));

        f.Edit2->setText(QString::fromUtf8(old));
        // Leaving the field runs the check. Success locks the old field and opens the new one,
        // while the wrong text above changed neither.
        leave(f.Edit2);
        EXPECT_TRUE(f.Edit3->isEnabled()) << old;
        EXPECT_FALSE(f.Edit2->isEnabled());
        enter(f.Edit3);
        EXPECT_TRUE(f.Button1->isEnabled());
        f.Edit3->setText(QStringLiteral("новый"));
        f.Button1->click();
        EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("новый"), PasswordBuffer)) << old;
        // The digest in memory and the one in the file must both accept the new password.
        EXPECT_TRUE(PasswordDigest::matches(QStringLiteral("новый"), ReadSetupValue(QStringLiteral("#4#"))));
    }
}

TEST_F(ParolFixture, EmptyNewPasswordRemovesIt)
{
    PasswordDialogState = 2;
    PasswordBuffer = PasswordDigest::make(QStringLiteral("старый"), 1000);
    // The digest is put into the file as well, so the checks below can see it being removed there.
    EXPECT_TRUE(WriteSetupValue(QStringLiteral("#4#"), PasswordBuffer));
    TFormParol f;
    f.Edit2->setText(QStringLiteral("старый"));
    leave(f.Edit2);
    enter(f.Edit3);
    // The new field was never filled in, so this click saves an empty password.
    f.Button1->click();
    EXPECT_TRUE(PasswordBuffer.isEmpty());
    EXPECT_TRUE(ReadSetupValue(QStringLiteral("#4#")).isEmpty());
    // The marks stay in the file with nothing between them.
    EXPECT_TRUE(pf.dir.read(QStringLiteral("setup.sdc")).contains("#4##4#"));
    // With no password left the next one is typed straight in.
    EXPECT_FALSE(f.Edit2->isEnabled());
    EXPECT_TRUE(f.Edit3->isEnabled());
    QTest::keyClicks(f.Edit1, QStringLiteral("abc"));
    f.show();
    grabToPng(&f, QStringLiteral("TFormParol"));
}
