// Tables of other programs in other code pages: the page a ".cpg" beside
// the table names, the one the language byte names, or, with neither, the
// one the texts are in; what each shows, whether it opens writable, and
// edits that python3-dbfread reads back in the same page.
#include "DbTestUtil.h"
#include "platform/db/DbfCodePage.h"
#include "platform/db/DbfTable.h"
#include "platform/os/DiskIo.h"
#include "platform/os/TextCodec.h"
#include "support/DiskFaults.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iostream>

using namespace dbtest;

namespace {

// How a fixture's text is written into the file.
enum class In { Cp1251, Cp866, Utf8, Latin1 };

QByteArray bytesOf(const QString &s, In in)
{
    switch (in) {
    case In::Cp1251: return encodeText(s, CodePage::Windows1251);
    case In::Cp866: return encodeText(s, CodePage::Dos866);
    case In::Utf8: return s.toUtf8();
    case In::Latin1: return s.toLatin1();
    }
    return {};
}

CodePage pageOf(In in)
{
    switch (in) {
    case In::Cp1251: return CodePage::Windows1251;
    case In::Cp866: return CodePage::Dos866;
    case In::Utf8: return CodePage::Utf8;
    case In::Latin1: return CodePage::Latin1;
    }
    return CodePage::Unknown;
}

// Python's name of a page.
QString pythonName(CodePage page)
{
    return page == CodePage::Utf8 ? QStringLiteral("utf-8") : QStringLiteral("cp%1").arg(int(page));
}

struct Row
{
    QString text;
    In in;
};

constexpr int kWidth = 41;

// A table of a text field and a number field holding the rows' bytes as
// they are, its language byte set, and a ".cpg" (or cpgExt) beside it when
// cpg is set.
void writeTable(const QString &folder, const QString &name, quint8 language, const char *cpg, const QList<Row> &rows,
                const char *cpgExt = ".cpg")
{
    ASSERT_TRUE(DbfTable::create(folder, name, {FieldDef("FIO", 'C', kWidth), FieldDef("NOM", 'N', 4)}));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(folder, name, OpenMode::Exclusive)) << t.errorText().toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            QByteArray rec = t.blankRecord();
            const QByteArray b = bytesOf(rows[i].text, rows[i].in);
            ASSERT_LE(b.size(), kWidth);
            rec.replace(1, b.size(), b);
            rec.replace(1 + kWidth, 4, QByteArray::number(i + 1).rightJustified(4, ' '));
            ASSERT_GT(t.appendRecord(rec), 0) << t.errorText().toStdString();
        }
    }
    QFile f(DbfTable::tablePath(folder, name));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(29) && f.putChar(char(language)));
    f.close();
    if (cpg) {
        QFile c(folder + u'/' + name + QString::fromLatin1(cpgExt));
        ASSERT_TRUE(c.open(QIODevice::WriteOnly) && c.write(cpg) == qint64(qstrlen(cpg)));
    }
}

struct Read
{
    QString path;
    CodePage page;
};

// dbfread's texts of the FIO field of each table, read in its page; by
// path.
QHash<QString, QStringList> dbfreadTexts(const QString &python, const QList<Read> &tables, QString *error)
{
    QStringList args{QStringLiteral(VELNOR_TEST_DIR "/dbfread_dump.py")};
    for (const Read &r : tables)
        args << QStringLiteral("--encoding") << pythonName(r.page) << r.path;
    QProcess p;
    p.start(python, args);
    QHash<QString, QStringList> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return out;
    }
    for (const QJsonValue &v : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        const QJsonObject t = v.toObject();
        QStringList &texts = out[t.value("path").toString()];
        if (t.contains("error"))
            texts << t.value("error").toString();
        for (const QJsonValue &r : t.value("records").toArray())
            texts << r.toArray().first().toString().mid(2);
    }
    return out;
}

const QString kIvanov = QStringLiteral("Иванов Пётр");
const QString kSidorova = QStringLiteral("СИДОРОВА АННА");
const QString kYolkin = QStringLiteral("Щукин-Ёлкин");
const QString kMedvedeva = QStringLiteral("медведева юлия №2");

QList<Row> names(In in)
{
    return {{kIvanov, in}, {kSidorova, in}, {kYolkin, in}, {kMedvedeva, in}};
}

struct Case
{
    const char *what;
    quint8 language;
    const char *cpg;
    QList<Row> rows;
    CodePage shown;      // the page the texts are read in
    const char *reason;  // nullptr: writable; else part of why it is read-only
    const char *cpgExt = ".cpg";
};

const QList<Case> &cases()
{
    static const QList<Case> all = {
        {"byte 0, Windows Cyrillic", 0x00, nullptr, names(In::Cp1251), CodePage::Windows1251, nullptr},
        {"byte 0, DOS Cyrillic", 0x00, nullptr, names(In::Cp866), CodePage::Dos866, nullptr},
        {"byte 0, UTF-8", 0x00, nullptr, names(In::Utf8), CodePage::Utf8, nullptr},
        {"byte 0, 1251 with an 866 text", 0x00, nullptr,
         {{kIvanov, In::Cp1251}, {kSidorova, In::Cp1251}, {kYolkin, In::Cp1251}, {kMedvedeva, In::Cp866}},
         CodePage::Windows1251, "вероятнее всего 1251"},
        {"byte 0, UTF-8 with a 1251 text", 0x00, nullptr,
         {{kIvanov, In::Utf8}, {kSidorova, In::Utf8}, {kYolkin, In::Utf8}, {kMedvedeva, In::Cp1251}},
         CodePage::Utf8, "вероятнее всего UTF-8"},
        {"byte 0, 866 with a UTF-8 text", 0x00, nullptr,
         {{kIvanov, In::Cp866}, {kSidorova, In::Cp866}, {kYolkin, In::Cp866}, {kMedvedeva, In::Utf8}},
         CodePage::Dos866, "вероятнее всего 866"},
        {"byte 0, Latin letters", 0x00, nullptr,
         {{QStringLiteral("Crème brûlée"), In::Latin1}, {QStringLiteral("Ñandú"), In::Latin1}, {QStringLiteral("Zoë"), In::Latin1}},
         CodePage::Windows1251, "не похожи ни на 1251, ни на 866, ни на UTF-8"},
        {"byte 0, only ASCII", 0x00, nullptr, {{QStringLiteral("Ivanov"), In::Cp1251}}, CodePage::Windows1251, nullptr},
        {"byte 0, no records", 0x00, nullptr, {}, CodePage::Windows1251, nullptr},
        {".cpg UTF-8", 0x00, "UTF-8", names(In::Utf8), CodePage::Utf8, nullptr},
        {".cpg CP866", 0x00, "CP866\r\n", names(In::Cp866), CodePage::Dos866, nullptr},
        {".cpg 1251", 0x00, "1251", names(In::Cp1251), CodePage::Windows1251, nullptr},
        {".cpg utf8, only ASCII", 0x00, "utf8", {{QStringLiteral("Ivanov"), In::Utf8}}, CodePage::Utf8, nullptr},
        {".cpg ANSI 1251 and byte 0xC9 agree", 0xC9, "ANSI 1251", names(In::Cp1251), CodePage::Windows1251, nullptr},
        {".cpg 1251 and byte 0x26 (866) disagree", 0x26, "1251", names(In::Cp1251), CodePage::Windows1251,
         "байт языка 0x26 (кодовая страница 866) расходится с файлом .cpg (1251)"},
        {".cpg UTF-8 and byte 0xC9 (1251) disagree", 0xC9, "UTF-8", names(In::Utf8), CodePage::Utf8,
         "расходится с файлом .cpg (UTF-8): тексты показаны в кодовой странице UTF-8"},
        {".cpg naming no page", 0x00, "Cyrillic", names(In::Cp1251), CodePage::Windows1251,
         "файл .cpg называет неизвестную кодовую страницу «Cyrillic»"},
        {".cpg naming a page without a converter", 0x00, "88592", {{QStringLiteral("Ivanov"), In::Cp1251}}, CodePage(28592),
         "кодовая страница 28592 из файла .cpg не поддерживается"},
        {".cpg CP866, 866 with a 1251 text", 0x00, "CP866",
         {{kIvanov, In::Cp866}, {kSidorova, In::Cp866}, {kYolkin, In::Cp866}, {kMedvedeva, In::Cp1251}},
         CodePage::Dos866, nullptr},
        {".cpg UTF-8, UTF-8 with a 1251 text", 0x00, "UTF-8",
         {{kIvanov, In::Utf8}, {kSidorova, In::Utf8}, {kYolkin, In::Utf8}, {kMedvedeva, In::Cp1251}},
         CodePage::Utf8, nullptr},
        {".cpg 866 and byte 0xC9 (1251) disagree", 0xC9, "866", names(In::Cp866), CodePage::Dos866,
         "байт языка 0xc9 (кодовая страница 1251) расходится с файлом .cpg (866)"},
        {"byte 0x26 (866), no .cpg", 0x26, nullptr, names(In::Cp866), CodePage::Dos866, nullptr},
        {"byte 0x65 (866 of FoxPro), no .cpg", 0x65, nullptr, names(In::Cp866), CodePage::Dos866, nullptr},
        {"byte 0xC9 (1251), no .cpg", 0xC9, nullptr, names(In::Cp1251), CodePage::Windows1251, nullptr},
        {".CPG in capitals, disagreeing with byte 0x26", 0x26, "1251", names(In::Cp1251), CodePage::Windows1251,
         "расходится с файлом .cpg (1251)", ".CPG"},
    };
    return all;
}

// All the case's texts are in the page it is read in.
bool inOnePage(const Case &c)
{
    return std::all_of(c.rows.begin(), c.rows.end(), [&](const Row &r) { return pageOf(r.in) == c.shown; });
}

} // namespace

// Each case: the page it is read in, the texts shown, writable or read-only
// with its reason; a read-only one refuses an edit and an append.
TEST(CodePages, EachTableIsReadInItsPageAndOpensWritableOnlyWhenThePageIsPlain)
{
    TempDir tmp;
    int k = 0;
    QStringList report;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("T%1").arg(k++);
        writeTable(tmp.path(), name, c.language, c.cpg, c.rows, c.cpgExt);
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), name)) << t.errorText().toStdString();
        EXPECT_EQ(int(t.codePage()), int(c.shown));
        EXPECT_EQ(t.recordCount(), c.rows.size());
        int row = 0;
        QStringList shown;
        for (t.first(); !t.eof(); t.next(), ++row) {
            shown << t.text("FIO").trimmed();
            if (pageOf(c.rows[row].in) == c.shown)
                EXPECT_EQ(t.text("FIO"), c.rows[row].text);
        }
        report << QStringLiteral("[ pages ] %1: read as %2, shows «%3»; %4 %5")
                      .arg(QString::fromUtf8(c.what), codePageName(t.codePage()), shown.join(QStringLiteral(" | ")),
                           t.isReadOnly() ? QStringLiteral("read-only:") : QStringLiteral("writable"), t.readOnlyReason());
        if (!c.reason) {
            EXPECT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
            continue;
        }
        EXPECT_TRUE(t.isReadOnly());
        EXPECT_TRUE(t.readOnlyReason().contains(QString::fromUtf8(c.reason))) << t.readOnlyReason().toStdString();
        EXPECT_FALSE(t.append());
        EXPECT_TRUE(t.errorText().contains(QString::fromUtf8(c.reason))) << t.errorText().toStdString();
        if (t.first()) {
            EXPECT_FALSE(t.edit());
        }
    }
    std::cout << report.join(u'\n').toStdString() << std::endl;
}

// The writable ones take an edit and an append in their own page: the
// bytes are that page's, a UTF-8 text longer than the field is cut before
// the letter that does not fit, and dbfread reads the same texts in the
// same page.
TEST(CodePages, EditsOfWritableTablesAreWrittenInTheirPageAndDbfreadReadsThem)
{
    const QString python = pythonWithDbf();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with dbfread is not installed";
    TempDir tmp;
    const QString edited = QStringLiteral("Ёжикова-Щербакова Юлия");
    const QString added = QStringLiteral("Чайковский Пётр");
    int k = 0;
    QList<Read> tables;
    QHash<QString, QStringList> wanted;
    for (const Case &c : cases()) {
        const QString name = QStringLiteral("W%1").arg(k++);
        // A text in another page than the one named stays garbled for
        // every program: only tables of one page are compared.
        if (c.reason || !inOnePage(c))
            continue;
        SCOPED_TRACE(c.what);
        writeTable(tmp.path(), name, c.language, c.cpg, c.rows);
        QStringList want;
        for (const Row &r : c.rows)
            want << r.text;
        // 44 bytes of UTF-8 into 41: 21 letters (40 bytes), not half of the 22nd.
        const QString stored = c.shown == CodePage::Utf8 ? edited.left(21) : edited;
        {
            DbfTable t;
            ASSERT_TRUE(t.open(tmp.path(), name)) << t.errorText().toStdString();
            if (t.recordCount() > 0 && t.first()) {
                ASSERT_TRUE(t.edit()) << t.errorText().toStdString();
                ASSERT_TRUE(t.setValue("FIO", edited)) << t.errorText().toStdString();
                ASSERT_TRUE(t.post()) << t.errorText().toStdString();
                want[0] = stored;
                EXPECT_EQ(QByteArray(t.rawRecord(1) + 1, kWidth),
                          encodeText(stored, c.shown).leftJustified(kWidth, ' '));
            }
            ASSERT_TRUE(t.append());
            ASSERT_TRUE(t.setValue("FIO", added));
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
            want << added;
        }
        DbfTable again;
        ASSERT_TRUE(again.open(tmp.path(), name));
        EXPECT_EQ(dump(again, "FIO"), want);
        tables.append({again.path(), c.shown});
        wanted.insert(again.path(), want);
    }
    EXPECT_EQ(tables.size(), 13);
    QString error;
    const QHash<QString, QStringList> theirs = dbfreadTexts(python, tables, &error);
    ASSERT_EQ(theirs.size(), tables.size()) << error.toStdString();
    for (const Read &r : tables)
        EXPECT_EQ(theirs.value(r.path), wanted.value(r.path)) << r.path.toStdString();
}

// A DOS Cyrillic or UTF-8 table emptied or packed to no records keeps its
// page for what is written next, though no text is left to tell it: the
// header names the page from then on (866), or, for a page no byte names,
// a ".cpg" beside the table does (UTF-8), so the table reads in its page
// when opened again too.
TEST(CodePages, AnEmptiedTableKeepsThePageItsTextsTold)
{
    TempDir tmp;
    const std::function<bool(DbfTable &)> ways[] = {
        [](DbfTable &t) { return t.emptyTable(); },
        [](DbfTable &t) {
            for (int r = 1, n = t.fileRecordCount(); r <= n; ++r)
                if (!t.setRecordDeleted(r))
                    return false;
            return t.pack();
        },
    };
    const struct
    {
        In in;
        quint8 byte;     // the header's from then on
        const char *cpg; // beside the table from then on
    } pages[] = {{In::Cp866, 0x26, nullptr}, {In::Utf8, 0x00, "UTF-8"}};
    const QString cpg = tmp.file("D.CPG");
    for (const auto &p : pages)
        for (const auto &empty : ways) {
            const CodePage page = pageOf(p.in);
            writeTable(tmp.path(), "D", 0x00, nullptr, names(p.in));
            {
                DbfTable t;
                ASSERT_TRUE(t.open(tmp.path(), "D", OpenMode::Exclusive));
                ASSERT_EQ(t.codePage(), page);
                ASSERT_TRUE(empty(t)) << t.errorText().toStdString();
                EXPECT_EQ(t.recordCount(), 0);
                EXPECT_EQ(t.codePage(), page);
                ASSERT_TRUE(t.append());
                ASSERT_TRUE(t.setValue("FIO", kIvanov));
                ASSERT_TRUE(t.post()) << t.errorText().toStdString();
                EXPECT_EQ(QByteArray(t.rawRecord(1) + 1, kWidth), bytesOf(kIvanov, p.in).leftJustified(kWidth, ' '));
                ASSERT_TRUE(empty(t)) << t.errorText().toStdString();
            }
            QFile f(DbfTable::tablePath(tmp.path(), "D"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(quint8(f.read(30).at(29)), p.byte);
            f.close();
            EXPECT_EQ(QFileInfo::exists(cpg), p.cpg != nullptr);
            if (p.cpg)
                EXPECT_EQ(tmp.read("D.CPG"), p.cpg);
            DbfTable again;
            ASSERT_TRUE(again.open(tmp.path(), "D"));
            EXPECT_EQ(again.recordCount(), 0);
            EXPECT_EQ(again.codePage(), page);
            EXPECT_FALSE(again.isReadOnly()) << again.readOnlyReason().toStdString();
            ASSERT_TRUE(again.append());
            ASSERT_TRUE(again.setValue("FIO", kSidorova));
            ASSERT_TRUE(again.post()) << again.errorText().toStdString();
            EXPECT_EQ(QByteArray(again.rawRecord(1) + 1, kWidth), bytesOf(kSidorova, p.in).leftJustified(kWidth, ' '));
            EXPECT_TRUE(again.close()) << again.errorText().toStdString();
            ASSERT_TRUE(QFile::remove(DbfTable::tablePath(tmp.path(), "D")));
            QFile::remove(cpg);
        }
    // The program's own tables keep their byte 0.
    writeTable(tmp.path(), "W", 0x00, nullptr, names(In::Cp1251));
    {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "W", OpenMode::Exclusive));
        ASSERT_TRUE(t.emptyTable());
    }
    QFile w(DbfTable::tablePath(tmp.path(), "W"));
    ASSERT_TRUE(w.open(QIODevice::ReadOnly));
    EXPECT_EQ(quint8(w.read(30).at(29)), 0x00);
}

// Emptying a UTF-8 table that only its texts name, each disk call failing
// in turn: refused with a message and the table as it was, or done with
// its ".cpg"; either way it reads as UTF-8.
TEST(CodePages, EmptyingAUtf8TableWithEachWriteFailingKeepsItsPage)
{
    TempDir tmp;
    FaultFigures figures;
    bool done = false;
    QString message;
    runWithEachFault(
        [&] {
            QFile::remove(tmp.file("U.CPG"));
            QFile::remove(DbfTable::tablePath(tmp.path(), "U"));
            writeTable(tmp.path(), "U", 0x00, nullptr, names(In::Utf8));
        },
        [&] {
            DbfTable t;
            done = t.open(tmp.path(), "U", OpenMode::Exclusive) && t.emptyTable();
            message = t.errorText();
        },
        [&](const DiskFault &fault, int) {
            ++figures.runs;
            DbfTable t;
            if (!t.open(tmp.path(), "U")) {
                ++figures.unopened;
                return;
            }
            EXPECT_EQ(t.codePage(), CodePage::Utf8) << fault.name;
            EXPECT_FALSE(t.isReadOnly()) << fault.name << ": " << t.readOnlyReason().toStdString();
            if (done) {
                ++figures.reportedDone;
                EXPECT_EQ(t.recordCount(), 0) << fault.name;
                EXPECT_EQ(tmp.read("U.CPG"), "UTF-8") << fault.name;
            } else {
                figures.failed(message);
                // As it was, or emptied with the new file's name not flushed.
                EXPECT_TRUE(t.recordCount() == 4 || t.recordCount() == 0) << fault.name;
                if (t.recordCount() == 4 && t.first())
                    EXPECT_EQ(t.text("FIO"), kIvanov) << fault.name;
            }
        });
    figures.print("emptying a UTF-8 table");
}

// A write into a UTF-8 table that the disk refuses is refused with its
// message, and the record stays as it was.
TEST(CodePages, AFailedEditOfAUtf8TableLeavesTheRecordAsItWas)
{
    TempDir tmp;
    writeTable(tmp.path(), "U", 0x00, "UTF-8", names(In::Utf8));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), "U"));
    ASSERT_TRUE(t.first());
    ASSERT_TRUE(t.edit());
    ASSERT_TRUE(t.setValue("FIO", QStringLiteral("Ёжикова")));
    DiskIo::FaultPlan plan;
    plan.calls = DiskIo::FaultPlan::Write;
    plan.error = ENOSPC;
    DiskIo::setFaultPlan(&plan);
    const bool posted = t.post();
    DiskIo::setFaultPlan(nullptr);
    EXPECT_FALSE(posted);
    EXPECT_FALSE(t.errorText().isEmpty());
    t.cancel();
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    DbfTable again;
    ASSERT_TRUE(again.open(tmp.path(), "U"));
    EXPECT_EQ(again.text("FIO"), kIvanov);
}

// The spellings of a page that GIS tools, office suites and people write
// into a ".cpg".
TEST(CodePages, TheSpellingsOfACpgFile)
{
    const struct {
        const char *text;
        int page;
    } spellings[] = {
        {"UTF-8", 65001}, {"utf8", 65001}, {"65001\r\n", 65001}, {"\xEF\xBB\xBFUTF-8", 65001},
        {"1251", 1251}, {"CP1251", 1251}, {"cp1251", 1251}, {"ANSI 1251", 1251}, {"windows-1251", 1251},
        {"866", 866}, {"cp866", 866}, {"CP866", 866}, {"OEM 866", 866}, {"IBM866", 866},
        {"ANSI", 1251}, {"OEM", 866}, {"88595", 28595}, {"ISO-8859-5", 28595}, {"8859-1", 28591},
        {"KOI8-R", 20866}, {" 1252 \n", 1252}, {"", 0}, {"Cyrillic", 0}, {"ISO-8859-99", 0},
    };
    for (const auto &s : spellings)
        EXPECT_EQ(int(DbfFormat::codePageNamed(s.text)), s.page) << s.text;
}

// What the texts alone tell: words of either case, single letters among
// digits, texts of other scripts in UTF-8, and texts of none of the pages.
TEST(CodePages, TheTextsTellThePage)
{
    using K = DbfFormat::TextGuess;
    const struct {
        const char *what;
        QList<Row> values;
        K::Kind kind;
        CodePage page;
    } guesses[] = {
        {"capitals, 1251", {{QStringLiteral("ИВАНОВ"), In::Cp1251}, {QStringLiteral("ПЕТРОВ"), In::Cp1251}}, K::Plain, CodePage::Windows1251},
        {"capitals, 866", {{QStringLiteral("ИВАНОВ"), In::Cp866}, {QStringLiteral("ПЕТРОВ"), In::Cp866}}, K::Plain, CodePage::Dos866},
        {"small letters, 1251", {{QStringLiteral("иванов"), In::Cp1251}}, K::Plain, CodePage::Windows1251},
        {"small letters, 866", {{QStringLiteral("иванов"), In::Cp866}}, K::Plain, CodePage::Dos866},
        {"a letter among digits, 866", {{QStringLiteral("12А34"), In::Cp866}}, K::Plain, CodePage::Dos866},
        {"a Latin C slipped into a word, 866", {{QStringLiteral("Cтавропольская"), In::Cp866}}, K::Plain, CodePage::Dos866},
        {"Latin-1 read as Cyrillic", {{QStringLiteral("penedès"), In::Latin1}}, K::None, CodePage::Windows1251},
        {"Greek in UTF-8", {{QStringLiteral("ηελλο ςορλδ"), In::Utf8}}, K::Plain, CodePage::Utf8},
        {"Latin in UTF-8", {{QStringLiteral("Crème brûlée"), In::Utf8}}, K::Plain, CodePage::Utf8},
        {"Latin-1", {{QStringLiteral("Crème brûlée"), In::Latin1}}, K::None, CodePage::Windows1251},
        {"only ASCII", {{QStringLiteral("Ivanov"), In::Cp1251}}, K::NoText, CodePage::Windows1251},
        {"nothing", {}, K::NoText, CodePage::Windows1251},
    };
    for (const auto &g : guesses) {
        SCOPED_TRACE(g.what);
        QList<QByteArray> bytes;
        for (const Row &r : g.values)
            bytes << bytesOf(r.text, r.in);
        QList<QByteArrayView> views(bytes.begin(), bytes.end());
        const K got = DbfFormat::guessTextPage(views);
        EXPECT_EQ(got.kind, g.kind);
        if (got.kind != K::None && got.kind != K::NoText)
            EXPECT_EQ(int(got.page), int(g.page));
    }
}
