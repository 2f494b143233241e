// Settings texts of every shape, written key by key: a write changes its
// own key's value and nothing else, and keeps the file's code page.
#include "shell/SetupFile.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"
#include "platform/os/TextCodec.h"
#include "support/TempDir.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace {

const QStringList Keys = {"S%&", "!!!", "!l!", "!S8", "!S9", "iND", "F%&", "5%&", "PV1",
                          "PV2", "PV4", "PV5", "PV7", "#~#", "#4#", "*^*", "6T&", "!T2"};

class SettingsTexts
{
public:
    explicit SettingsTexts(unsigned seed) : m_rng(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }
    QString key() { return Keys.at(pick(int(Keys.size()))); }

    // A value of the kinds the program and hand edits put there: numbers,
    // paths, digests and scrambled names holding other keys' letters,
    // Cyrillic, letters no Windows Cyrillic has, line breaks.
    QString value()
    {
        static const QStringList parts = {"1", "0", "072026", "C:\\QZV_ZELT\\NET_ZELT\\", "pbkdf2-sha256$1000$",
                                          "~bcdfgh", QStringLiteral("Отдел кадров"), QStringLiteral("Oʻzbek"),
                                          QStringLiteral("Müller 中"), "\r\n", "\n", "!!", "%&", " ", "01/02"};
        QString v;
        for (int n = pick(5); n > 0; --n)
            v += chance(25) ? key() : parts.at(pick(int(parts.size())));
        return v;
    }
    QString valueWithout(const QString &k)
    {
        QString v = value();
        return v.contains(k) ? QString() : v;
    }

    QString gap()
    {
        static const QStringList gaps = {"\r\n", "\n", "\r", "", " ", "\t", "\r\r\n"};
        return gaps.at(pick(int(gaps.size())));
    }

    // Keys with their values, keys with one copy, stray text, any line
    // breaks; now and then code 26 with text behind it.
    QString text()
    {
        QString t;
        for (int n = 1 + pick(9); n > 0; --n) {
            const QString k = key();
            switch (pick(6)) {
            case 0: t += k + valueWithout(k); break;
            case 1: t += chance(50) ? QStringLiteral("abc") : QStringLiteral("x 12 yz"); break;
            default: t += k + valueWithout(k) + k; break;
            }
            t += gap();
        }
        if (chance(8))
            t.insert(pick(int(t.size()) + 1), QChar(26) + key() + "9" + key());
        return t;
    }

    // The text stored as UTF-8 or Windows Cyrillic, now and then with bytes
    // the page leaves undefined or that break UTF-8.
    QByteArray bytes(const QString &t)
    {
        QByteArray b = chance(50) ? t.toUtf8() : encodeText(t);
        if (chance(20))
            for (int n = 1 + pick(3); n > 0; --n)
                b.insert(pick(int(b.size()) + 1), char(chance(50) ? 0x98 : 0x80 + pick(128)));
        return b;
    }

private:
    std::mt19937 m_rng;
};

QByteArray beforeEnd(const QByteArray &b)
{
    const qsizetype eof = b.indexOf(char(26));
    return eof < 0 ? b : b.left(eof);
}

QByteArray fromEnd(const QByteArray &b)
{
    const qsizetype eof = b.indexOf(char(26));
    return eof < 0 ? QByteArray() : b.mid(eof);
}

QString asRead(QString v) { return v.remove(u'\r').replace(u'\n', QStringLiteral("\r\n")); }

// The keys of the stored bytes with their values, as a read finds them.
QMap<QString, QString> storedValues(const QByteArray &bytes)
{
    const QString text = TextOfFileBytes(bytes);
    const QMap<QString, QString> values = SetupValuesInText(text);
    for (const QString &k : Keys)
        EXPECT_EQ(SetupValueInText(text, k), values.value(k)) << k.toStdString();
    return values;
}

bool nonAscii(const QByteArray &b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

struct Figures {
    int texts = 0, writes = 0, done = 0, refused = 0, otherChanged = 0, keysLost = 0, ownWrong = 0, pageChanged = 0,
        tailChanged = 0, unexplained = 0;
};

// One write checked: every other key reads as before, this one as written,
// the file keeps its code page and what stands behind code 26.
void checkWrite(SettingsTexts &gen, QByteArray *bytes, QMap<QString, QString> *before, Figures *f)
{
    const QString key =
        gen.chance(70) || before->isEmpty() ? gen.key() : before->keys().at(gen.pick(int(before->size())));
    QString value = gen.value();
    if (gen.chance(3))
        value += QChar(26);
    ++f->writes;
    QByteArray out;
    QString refusal;
    if (!SetupBytesWithValue(*bytes, key, value, &out, &refusal)) {
        ++f->refused;
        f->unexplained += refusal.isEmpty();
        return;
    }
    ++f->done;
    const QMap<QString, QString> after = storedValues(out);
    for (auto it = before->cbegin(); it != before->cend(); ++it) {
        if (it.key() == key)
            continue;
        if (!after.contains(it.key()))
            ++f->keysLost;
        else if (after.value(it.key()) != it.value())
            ++f->otherChanged;
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        f->otherChanged += it.key() != key && !before->contains(it.key());
    f->ownWrong += !after.contains(key) || after.value(key) != asRead(value);
    f->pageChanged += looksLikeUtf8(beforeEnd(*bytes)) && nonAscii(beforeEnd(out)) && !looksLikeUtf8(beforeEnd(out));
    f->tailChanged += fromEnd(*bytes) != fromEnd(out);
    *bytes = out;
    *before = after;
}

TEST(SetupFileProperty, AWriteChangesItsOwnKeyOnly)
{
    SettingsTexts gen(20261218);
    Figures f;
    for (; f.texts < 3000; ++f.texts) {
        QByteArray bytes = gen.bytes(gen.text());
        QMap<QString, QString> before = storedValues(bytes);
        for (int w = 0; w < 4; ++w)
            checkWrite(gen, &bytes, &before, &f);
    }
    std::cout << "settings texts " << f.texts << ", writes " << f.writes << ", done " << f.done << ", refused "
              << f.refused << ", other values changed " << f.otherChanged << ", keys lost " << f.keysLost
              << std::endl;
    EXPECT_EQ(f.texts, 3000);
    EXPECT_EQ(f.otherChanged, 0);
    EXPECT_EQ(f.keysLost, 0);
    EXPECT_EQ(f.ownWrong, 0);
    EXPECT_EQ(f.pageChanged, 0);
    EXPECT_EQ(f.tailChanged, 0);
    EXPECT_EQ(f.unexplained, 0);
    // Refused are the values that hold their own key or code 26, or
    // letters a Windows Cyrillic file cannot hold, and the few that would
    // pair with stray text; the rest is written.
    EXPECT_GT(f.done, f.writes * 3 / 5);
}

class SetupFileOnDiskProperty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old = QDir::currentPath();
        QDir::setCurrent(tmp.path());
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
    }
    void TearDown() override
    {
        Seams::setMessageHandler({});
        QDir::setCurrent(old);
    }
    TempDir tmp;
    QString old;
    QStringList messages;
};

// The file's write and read store and find what the bytes' write gives; a
// refused write is told and leaves the file as it was.
TEST_F(SetupFileOnDiskProperty, WriteAndReadGoThroughTheBytes)
{
    SettingsTexts gen(7);
    for (int t = 0; t < 150; ++t) {
        tmp.write("setup.sdc", gen.bytes(gen.text()));
        for (int w = 0; w < 3; ++w) {
            const QString key = gen.key();
            const QString value = gen.value();
            const QByteArray before = tmp.read("setup.sdc");
            QByteArray expected;
            const bool stores = SetupBytesWithValue(before, key, value, &expected);
            messages.clear();
            ASSERT_EQ(WriteSetupValue(key, value), stores);
            EXPECT_EQ(tmp.read("setup.sdc"), stores ? expected : before);
            EXPECT_EQ(messages.size(), stores ? 0 : 1);
            for (const QString &k : Keys)
                EXPECT_EQ(ReadSetupValue(k), SetupValueInText(TextOfFileBytes(tmp.read("setup.sdc")), k));
        }
    }
}

} // namespace
