/*
 * Checks that UnscrambleOrgName undoes ScrambleOrgName and that ReadOrgName finds the scrambled
 * name between *^* marks in setup.sdc. The fixture points the global DataPath at a DATA folder
 * inside a WorkingFolder and restores it after each test. The copy in the data folder decides; the
 * one in the working folder counts only when the first does not exist.
 */
#include "ShellTestSupport.h"
#include "shell/OrgName.h"
#include "shell/ProgramState.h"
#include "platform/os/TextCodec.h"
#include "support/Utf8.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class OrgNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(wf.path()).mkpath(u"DATA"_qs);
        m_savedDataPath = DataPath;
        // The path ends in a backslash although writeShared uses a slash, so ReadOrgName has to
        // cope with the DOS separator.
        DataPath = wf.path() + u"/DATA\\"_qs;
    }
    void TearDown() override { DataPath = m_savedDataPath; }
    void writeShared(const QString &text) { wf.dir().write(u"DATA/setup.sdc"_qs, encodeText(text)); }

    WorkingFolder wf;
    QString m_savedDataPath;
};
} // namespace

TEST_F(OrgNameTest, ScrambledFormIsSafe)
{
    QString everyLetter;
    for (int b = 32; b < 256; ++b)
        everyLetter += decodeText(QByteArray(1, char(b)));
    const QString names[] = {S("ООО «Ромашка»"), S("АО \"Велнор\" № 1"), u"x"_qs, everyLetter, u"*^**^*"_qs};
    for (const QString &name : names) {
        const QString stored = ScrambleOrgName(name);
        EXPECT_EQ(UnscrambleOrgName(stored), name);
        EXPECT_FALSE(stored.contains(u'\r') || stored.contains(u'\n'));
        // The mark inside the stored form would end the value early when it is read back.
        EXPECT_FALSE(stored.contains(u"*^*"_qs));
        // Names of one or two characters are left out, since such a short piece can turn up by
        // chance.
        EXPECT_FALSE(stored.contains(name.left(3)) && name.size() > 2) << stored.toStdString();
        EXPECT_EQ(decodeText(encodeText(stored)), stored);
        // These strings mark other settings of the same file, so none may appear within a name.
        for (const char *key : {"S%&", "!!!", "!l!", "iND", "PV5", "#~#"})
            EXPECT_FALSE(stored.contains(QLatin1String(key)));
    }
    EXPECT_EQ(UnscrambleOrgName(S("Ромашка")), QString());
    // A leading tilde alone does not make text a stored form; what follows it must fit too.
    EXPECT_EQ(UnscrambleOrgName(u"~bcd"_qs), QString());
    EXPECT_EQ(UnscrambleOrgName(u"~zz"_qs), QString());
}

TEST_F(OrgNameTest, ReadOrgNameFromTheSharedSettings)
{
    EXPECT_EQ(ReadOrgName(), QString()); // no shared file

    writeShared(u"S%&C:\\QZV\\S%&\r\n!!!1!!!"_qs);
    EXPECT_EQ(ReadOrgName(), QString()); // no key

    writeShared(u"*^* *^*!l!012026!l!"_qs); // the start-up default
    EXPECT_EQ(ReadOrgName(), QString());

    writeShared(S("*^*Ромашка*^*")); // not our form
    EXPECT_EQ(ReadOrgName(), QString());

    const QString name = S("ООО «Ромашка»");
    // The name stands between other settings, which must not leak into it.
    writeShared(u"!!!1!!!\r\n*^*"_qs + ScrambleOrgName(name) + u"*^*\r\n!l!012026!l!"_qs);
    EXPECT_EQ(ReadOrgName(), name);
    EXPECT_TRUE(wf.messages.isEmpty());
}

TEST_F(OrgNameTest, ReadOrgNameFallsBackToTheLocalSettings)
{
    const QString local = S("Местная организация");
    const QString shared = S("ООО «Ромашка»");
    // Without a copy in the data folder the working folder's copy counts.
    wf.dir().write(u"setup.sdc"_qs, encodeText(u"!!!1!!!*^*"_qs + ScrambleOrgName(local) + u"*^*"_qs));
    EXPECT_EQ(ReadOrgName(), local);

    // With one, the local copy is never looked at, even when its key is blank.
    writeShared(u"*^* *^*"_qs);
    EXPECT_EQ(ReadOrgName(), QString());
    writeShared(u"*^*"_qs + ScrambleOrgName(shared) + u"*^*^*"_qs); // the last copy as the settings search finds it
    EXPECT_EQ(ReadOrgName(), shared);
    EXPECT_TRUE(wf.messages.isEmpty());
}
