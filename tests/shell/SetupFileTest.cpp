/*
 * Checks the settings text, in which a value stands between two copies of its key, first as plain
 * strings and then as the file setup.sdc. The string tests run tables of cases through
 * SetupValueInText and SetupTextWithValue and compare whole results. The disk tests work in a
 * temporary folder that is made the current directory, because the calls give no path for
 * setup.sdc, while the shared copy is found through DataPath. Messages are caught in a list, so a
 * test can tell a silent success from a refusal that was told.
 */
#include "shell/SetupFile.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "platform/os/TextCodec.h"
#include "support/DiskFaults.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A QString, so that a literal followed by + CRLF in the tables joins text; two plain literals
// could not be added.
const QString CRLF = QStringLiteral("\r\n");

// An expected "" stands both for a key that is not found and for an empty value: the comparison
// does not tell them apart.
struct TextCase {
    const char *name;
    QString text;
    QString key;
    QString expected;
};

TEST(SetupFileText, ReadsValueBetweenFirstAndNextCopy)
{
    // Copies pair from left to right. In "!!!1!!!xx!!!9!!!" the first two copies enclose 1, and
    // the later pair is not looked at. In "#~#abPV4cd#~#" the PV4 lies within the value of #~# and
    // is passed over, so the pair on the next line gives 0. Blanks belong to the value: "PV5E PV5"
    // reads as "E " with its space.
    const TextCase cases[] = {
        {"plain", "abc!!!1!!!def", "!!!", "1"},
        {"missing key", "abc!!!1!!!def", "PV5", ""},
        {"key once", "abc!!!1def", "!!!", ""},
        {"empty value", "iNDiND", "iND", ""},
        {"spans lines", "S%&C:\\a\r\nb\\S%&", "S%&", "C:\\a\r\nb\\"},
        // A value holding another key's text must not spoil that key.
        {"value holds other key", "PV5E PV5!!!2!!!*^*x PV5 y*^*", "PV5", "E "},
        {"key repeated later", "!!!1!!!xx!!!9!!!", "!!!", "1"},
        {"case counts", "pv5E pv5", "PV5", ""},
        // A key's text inside an earlier value (a password digest) is not
        // the key.
        {"key inside an earlier value", "#~#abPV4cd#~#" + CRLF + "PV40PV4", "PV4", "0"},
        {"key only inside a value", "#~#abPV4cd#~#", "PV4", ""},
        {"value holds the key's text, then the key", "*^*xPV5y*^*PV5EPV5", "PV5", "E"},
        {"cyrillic", QStringLiteral("*^*Отдел кадров*^*"), "*^*", QStringLiteral("Отдел кадров")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SetupValueInText(c.text, c.key), c.expected) << c.name;
}

// In the writing table expected is the whole text after the write, not just the value. The refusal
// table leaves it empty and compares with text instead.
struct WriteCase {
    const char *name;
    QString text;
    QString key;
    QString value;
    QString expected;
};

TEST(SetupFileText, WritesInPlaceOrAppends)
{
    // With a single copy, what follows it is not taken for the old value: writing 03 to "F%&01/02"
    // puts "03F%&" right behind the copy and leaves 01/02 as plain text. An appended pair gets no
    // line break of its own, before or behind it. In the last case the line feed becomes a full
    // line break and the lone carriage return is dropped, which is also how a read would give the
    // value.
    const WriteCase cases[] = {
        {"replace", "abc!!!1!!!def" + CRLF, "!!!", "7", "abc!!!7!!!def" + CRLF},
        {"append", "abc!!!7!!!def" + CRLF, "PV5", "E", "abc!!!7!!!def" + CRLF + "PV5EPV5"},
        {"empty in place", "iNDiND!!!1!!!", "iND", "FIO", "iNDFIOiND!!!1!!!"},
        {"write empty", "iNDFIOiND", "iND", "", "iNDiND"},
        {"trailing blanks dropped", "!!!1!!!  ", "!!!", "2", "!!!2!!!"},
        // A key that occurs once gets both copies; the text after it stays.
        {"key once", "abc!!!def", "!!!", "5", "abc!!!5!!!def"},
        {"value holds other key", "PV5E PV5!!!2!!!", "PV5", "U", "PV5UPV5!!!2!!!"},
        {"new file", "", "S%&", "C:\\X\\", "S%&C:\\X\\S%&"},
        // Another value holding the key's text is left whole.
        {"key only inside a value", "#~#abPV4cd#~#", "PV4", "0", "#~#abPV4cd#~#PV40PV4"},
        {"key inside an earlier value", "#~#abPV4cd#~#" + CRLF + "PV40PV4", "PV4", "1",
         "#~#abPV4cd#~#" + CRLF + "PV41PV4"},
        // A key with one copy earlier does not make the rest plain text: the
        // start-up password's digest holds the workstation key's letters.
        {"one-copy key before a digest", "F%&01/02" + CRLF + "#~#pw!!!x#~#" + CRLF + "!!!1!!!" + CRLF, "!!!", "2",
         "F%&01/02" + CRLF + "#~#pw!!!x#~#" + CRLF + "!!!2!!!" + CRLF},
        {"the one-copy key itself", "F%&01/02" + CRLF + "#~#pw!!!x#~#" + CRLF, "F%&", "03",
         "F%&03F%&01/02" + CRLF + "#~#pw!!!x#~#" + CRLF},
        {"a key new to the file", "F%&01/02" + CRLF + "#~#pw!!!x#~#" + CRLF, "!!!", "1",
         "F%&01/02" + CRLF + "#~#pw!!!x#~#" + CRLF + "!!!1!!!"},
        // Text that is no value would pair with the letters of a value behind
        // it: the key and value go to the start instead.
        {"stray text pairs with the value", "#~#abc" + CRLF, "PV5", "xabcx", "PV5xabcxPV5#~#abc" + CRLF},
        {"stray text pairs with the value in place", "#~#abc" + CRLF + "PV5EPV5", "PV5", "xabcx",
         "PV5xabcxPV5#~#abc" + CRLF},
        {"a value read back with line breaks", "!T2!T2", "!T2", "a\nb\r", "!T2a" + CRLF + "b!T2"},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves the flag alone fails
        // the check; the refusal test starts from true for the same reason.
        bool ok = false;
        EXPECT_EQ(SetupTextWithValue(c.text, c.key, c.value, &ok), c.expected) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

// A value that would not read back as written, or would change another
// key, is not written.
TEST(SetupFileText, AValueThatWouldSpoilTheFileIsRefused)
{
    // Each key must read back exactly as written. The value "2!!" would give "!!!2!!!!!", where
    // the first three marks after the 2 already close the value, so it would read as "2". The last
    // case is refused for its key, which has two characters instead of three.
    const WriteCase cases[] = {
        {"holds its own key", "!!!1!!!PV5EPV5", "!!!", "2!!!3", ""},
        {"ends in the key's first letters", "!!!1!!!PV5EPV5", "!!!", "2!!", ""},
        {"no key", "!!!1!!!", "!!", "2", ""},
    };
    for (const auto &c : cases) {
        bool ok = true;
        EXPECT_EQ(SetupTextWithValue(c.text, c.key, c.value, &ok), c.text) << c.name;
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST(SetupFileText, WriteNearStartKeepsLongTail)
{
    // The alphabet repeats every 26 letters, so the tail is full of equal three-letter groups that
    // are not keys. The new value is one character longer and shifts everything behind it; the
    // comparison of the whole text shows that neither tail nor the PV2 pair between them is cut or
    // altered.
    QString tail;
    for (int i = 0; i < 4000; ++i)
        tail += QChar(u'a' + i % 26);
    const QString text = "!!!1!!!" + tail + "PV2" + "0" + "PV2" + tail;
    const QString out = SetupTextWithValue(text, "!!!", "22");
    EXPECT_EQ(out, "!!!22!!!" + tail + "PV20PV2" + tail);
}

class SetupFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old = QDir::currentPath();
        QDir().mkpath(tmp.file("data"));
        QDir::setCurrent(tmp.path());
        oldData = DataPath;
        // The file name is put straight behind DataPath, so the closing separator is needed. The
        // failed write test expects this same spelling in the message.
        DataPath = tmp.path() + "/data\\";
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
    }
    // The handler holds a pointer to this fixture and must go before it does. The current
    // directory is moved back while tmp still exists, since members are destroyed only after
    // TearDown.
    void TearDown() override
    {
        Seams::setMessageHandler({});
        DataPath = oldData;
        QDir::setCurrent(old);
    }
    TempDir tmp;
    QString old, oldData;
    QStringList messages;
};

TEST_F(SetupFileOnDisk, FileIsWindowsCyrillicAndReadBack)
{
    tmp.write("setup.sdc", QByteArray("abc!!!1!!!def"));
    EXPECT_EQ(ReadSetupValue("!!!"), "1");
    EXPECT_EQ(ReadSetupValue("PV5"), "");
    ASSERT_TRUE(WriteSetupValue("!!!", "7"));
    // Unlike the string function, the file write ends the existing text with a line break, even
    // when the value is replaced in place. The pair appended next stands last and has no break
    // behind it.
    EXPECT_EQ(tmp.read("setup.sdc"), QByteArray("abc!!!7!!!def\r\n"));
    ASSERT_TRUE(WriteSetupValue("PV5", "E"));
    EXPECT_EQ(tmp.read("setup.sdc"), QByteArray("abc!!!7!!!def\r\nPV5EPV5"));
    ASSERT_TRUE(WriteSetupValue("*^*", QStringLiteral("Ж")));
    EXPECT_TRUE(tmp.read("setup.sdc").endsWith(QByteArray("*^*\xC6*^*")));
    EXPECT_EQ(ReadSetupValue("*^*"), QStringLiteral("Ж"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SetupFileOnDisk, ReadsUtf8EditedFile)
{
    // There is no byte order mark here, so the code page has to be recognised from the bytes of
    // the text itself.
    tmp.write("setup.sdc", QStringLiteral("*^*Завод*^*").toUtf8());
    EXPECT_EQ(ReadSetupValue("*^*"), QStringLiteral("Завод"));
}

// A file keeps its code page and what stands behind code 26; a value the
// page cannot hold is refused with the file left as it was.
TEST_F(SetupFileOnDisk, AWriteKeepsTheFilesCodePage)
{
    const QString name = QStringLiteral("*^*Müller 中*^*");
    tmp.write("setup.sdc", name.toUtf8());
    ASSERT_TRUE(WriteSetupValue("!T2", QStringLiteral("Подпись ʻ")));
    EXPECT_EQ(tmp.read("setup.sdc"), (name + CRLF + QStringLiteral("!T2Подпись ʻ!T2")).toUtf8());
    EXPECT_EQ(ReadSetupValue("*^*"), QStringLiteral("Müller 中"));

    // Apart from the mark at the start the file is plain ASCII, so the mark alone decides that the
    // new letter is stored as two UTF-8 bytes. The mark itself stays in place.
    tmp.write("setup.sdc", QByteArray("\xEF\xBB\xBF!!!1!!!"));
    ASSERT_TRUE(WriteSetupValue("!!!", QStringLiteral("Ж")));
    EXPECT_EQ(tmp.read("setup.sdc"), QByteArray("\xEF\xBB\xBF!!!\xD0\x96!!!\r\n"));

    // Byte 0x98 has no letter in Windows Cyrillic and must still come back unchanged. The new pair
    // goes in front of code 26, because a read stops there and would not find it behind.
    const QByteArray cyrillic("*^*\x98\xC6*^*\x1a" "PV5EPV5");
    tmp.write("setup.sdc", cyrillic);
    ASSERT_TRUE(WriteSetupValue("!!!", "2"));
    EXPECT_EQ(tmp.read("setup.sdc"), QByteArray("*^*\x98\xC6*^*\r\n!!!2!!!\x1a" "PV5EPV5"));
    EXPECT_TRUE(messages.isEmpty());

    tmp.write("setup.sdc", cyrillic);
    EXPECT_FALSE(WriteSetupValue("*^*", QStringLiteral("Müller")));
    EXPECT_FALSE(WriteSetupValue("!!!", QStringLiteral("2!!!")));
    EXPECT_EQ(tmp.read("setup.sdc"), cyrillic);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Ключ *^* не записан в файл setup.sdc: знака «ü» нет в кодировке 1251"),
                                     QStringLiteral("Ключ !!! не записан в файл setup.sdc: значение содержит сам ключ или знак конца файла")}));
}

TEST_F(SetupFileOnDisk, LinefeedFileComesBackWithLineBreaks)
{
    // Code 26 ends the text for a read, so the PV5 pair behind it counts as missing.
    tmp.write("setup.sdc", QByteArray("S%&a\nb\rS%&\x1a" "PV5EPV5"));
    EXPECT_EQ(ReadSetupValue("S%&"), "a\r\nb");
    EXPECT_EQ(ReadSetupValue("PV5"), "");
}

TEST_F(SetupFileOnDisk, MissingFileGivesEmptyAndWriteCreatesIt)
{
    EXPECT_EQ(ReadSetupValue("!!!"), "");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Файл setup.sdc отсутствует"));
    ASSERT_TRUE(WriteSetupValue("!!!", "3"));
    EXPECT_EQ(tmp.read("setup.sdc"), QByteArray("!!!3!!!"));
}

TEST_F(SetupFileOnDisk, SharedCopyWhenPresentOtherwiseLocal)
{
    tmp.write("setup.sdc", QByteArray("*^*local*^*"));
    EXPECT_EQ(ReadSharedSetupValue("*^*"), "local");
    tmp.write("data/setup.sdc", QByteArray("*^*shared*^*"));
    EXPECT_EQ(ReadSharedSetupValue("*^*"), "shared");
    // The presence of the shared file decides, not that of the key: a shared copy without the key
    // gives an empty value and does not fall back to "local".
    tmp.write("data/setup.sdc", QByteArray("nothing"));
    EXPECT_EQ(ReadSharedSetupValue("*^*"), "");
    ASSERT_TRUE(WriteSharedSetupValue("!T2", "x"));
    EXPECT_EQ(tmp.read("data/setup.sdc"), QByteArray("nothing\r\n!T2x!T2"));
    EXPECT_EQ(tmp.read("setup.sdc"), QByteArray("*^*local*^*"));
}

// A write the disk refuses says so and leaves the file whole: as it was,
// or as written when only the flush after the replacement failed; one
// that says it is done has written the whole new text.
TEST_F(SetupFileOnDisk, AFailedWriteKeepsTheFileAndIsTold)
{
    // The path holds the letters PV1 and the digest those of PV4, so a write that searched for
    // bare letters would damage another key's value.
    const QByteArray before("*^* *^*S%&C:\\KADRY_PV1\\S%&\r\n#~#pbkdf2-sha256$1000$PV4A$x#~#");
    struct Write {
        const char *file;
        bool shared;
        const char *key, *value;
    };
    for (const Write &w : {Write{"setup.sdc", false, "PV1", "0"}, Write{"setup.sdc", false, "#~#", "y"},
                           Write{"data/setup.sdc", true, "*^*", "~bc"}}) {
        SCOPED_TRACE(w.key);
        tmp.write(w.file, before);
        // A run without faults comes first and gives the text that every later run reporting
        // success must match.
        ASSERT_TRUE(w.shared ? WriteSharedSetupValue(w.key, w.value) : WriteSetupValue(w.key, w.value));
        const QByteArray after = tmp.read(w.file);
        ASSERT_TRUE(after.contains("S%&C:\\KADRY_PV1\\S%&"));
        bool done = false;
        runWithEachFault(
            [&] {
                // Both copies are put back before each run, since the run before may have replaced
                // one of them.
                tmp.write("setup.sdc", before);
                tmp.write("data/setup.sdc", before);
                messages.clear();
            },
            [&] { done = w.shared ? WriteSharedSetupValue(w.key, w.value) : WriteSetupValue(w.key, w.value); },
            [&](const DiskFault &, int) {
                const QByteArray now = tmp.read(w.file);
                if (done) {
                    EXPECT_EQ(now, after);
                } else {
                    EXPECT_TRUE(now == before || now == after) << now.toStdString();
                    // For the shared copy the message names the file by DataPath, so "data/" in
                    // the row's name is exchanged for it.
                    EXPECT_EQ(messages, QStringList{"Ошибка записи в файл " + QString::fromLatin1(w.file).replace("data/", DataPath)});
                }
                // No temporary file may stay beside setup.sdc, whether the write succeeded or not;
                // hidden names are listed too. The data folder is not listed, being no file.
                EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"setup.sdc"});
            });
    }
}

TEST_F(SetupFileOnDisk, SharedNameMatchedWithoutCase)
{
    tmp.write("setup.sdc", QByteArray("*^*local*^*"));
    // The data folder holds the name in capitals only, so on a file system that tells case apart
    // an exact lookup would miss it and give "local".
    tmp.write("data/SETUP.SDC", QByteArray("*^*shared*^*"));
    EXPECT_EQ(ReadSharedSetupValue("*^*"), "shared");
}

} // namespace
