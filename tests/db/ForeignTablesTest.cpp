// Tables other programs wrote (the shared collection beside the checkout):
// each opens writable, read-only with its reason, or not at all with its
// message; what opens shows every value as python3-dbfread reads it,
// through the table and through local SQL; and nothing changes the files.
#include "DbTestUtil.h"
#include "platform/db/DbfTable.h"
#include "platform/db/sql/DbfModule.h"
#include "platform/db/sql/SqlDatabase.h"
#include "platform/os/TextCodec.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

using namespace dbtest;

namespace {

struct Foreign
{
    QString id;    // folder under files/
    QString table; // file name inside it
};

QList<Foreign> manifest()
{
    QList<Foreign> out;
    QFile f(foreignCollection() + QStringLiteral("/manifest.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    f.readLine(); // the column names
    while (!f.atEnd()) {
        const QList<QByteArray> cols = f.readLine().split('\t');
        if (cols.size() < 2)
            continue;
        const QString rel = QString::fromUtf8(cols[1]); // files/NNN/name
        const QStringList parts = rel.split(u'/');
        if (parts.size() == 3)
            out.append({parts[1], parts[2]});
    }
    return out;
}

// Copies of every folder of the collection.
bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (!QFile::copy(src, dst))
            return false;
        QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

QByteArray digestOf(const QString &folder)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        h.addData(name.toUtf8());
        h.addData(f.readAll());
    }
    return h.result();
}

// dbfread's reading of the tables (see dbfread_dump.py), by path. The
// arguments are paths, each after "--encoding" and a page where one is
// given (see readAs()).
QHash<QString, QJsonObject> dbfreadReading(const QString &python, const QStringList &paths, QString *error)
{
    QProcess p;
    p.start(python, QStringList{QStringLiteral(VELNOR_TEST_DIR "/dbfread_dump.py")} + paths);
    QHash<QString, QJsonObject> out;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return out;
    }
    for (const QJsonValue &v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out.insert(v.toObject().value("path").toString(), v.toObject());
    return out;
}

// dbfread's arguments for a table read here in page: a table whose header
// names no page is read by dbfread as ASCII, so it is given the page the
// texts told here (which the expectations below check).
// The header names no page (its language byte is 0).
bool noPageNamed(const QString &path)
{
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(32) : QByteArray();
    return head.size() == 32 && head[29] == 0;
}

QStringList readAs(const QString &path, CodePage page)
{
    if (!noPageNamed(path) || page == CodePage::Windows1251)
        return {path};
    return {QStringLiteral("--encoding"),
            page == CodePage::Utf8 ? QStringLiteral("utf-8") : QStringLiteral("cp%1").arg(int(page)), path};
}

// Our value against dbfread's tagged one; *skip when dbfread refuses it.
bool sameValue(const QVariant &ours, const QJsonValue &theirs, bool *skip)
{
    *skip = false;
    const auto number = [&](double x) {
        bool ok = false;
        const double y = ours.toDouble(&ok);
        return !ours.isNull() && ok && (x == y || std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), 1.0));
    };
    if (theirs.isNull()) {
        // An empty text or memo is "" here, None there.
        return ours.isNull() || (ours.typeId() == QMetaType::QString && ours.toString().isEmpty())
               || (ours.typeId() == QMetaType::QByteArray && ours.toByteArray().isEmpty());
    }
    if (theirs.isBool())
        return !ours.isNull() && ours.typeId() == QMetaType::Bool && ours.toBool() == theirs.toBool();
    if (theirs.isDouble())
        return number(theirs.toDouble());
    const QString s = theirs.toString();
    const QString body = s.mid(2);
    switch (s.at(0).unicode()) {
    case 'S': {
        if (ours.typeId() != QMetaType::QString)
            return false;
        // A byte its page leaves undefined: U+FFFD in Python's codecs, the
        // C1 control of its number here (as Windows reads it, and so that
        // it is written back as it was).
        const QString o = ours.toString();
        if (o.size() != body.size())
            return false;
        for (qsizetype i = 0; i < o.size(); ++i)
            if (o[i] != body[i] && !(body[i] == QChar(0xFFFD) && o[i].unicode() >= 0x80 && o[i].unicode() <= 0x9F))
                return false;
        return true;
    }
    case 'D':
        return ours.typeId() == QMetaType::QDate && ours.toDate().toString(Qt::ISODate) == body;
    case 'T':
        return ours.typeId() == QMetaType::QDateTime
               && ours.toDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) == body;
    case 'Y':
        return number(body.toDouble());
    case 'X':
        return ours.typeId() == QMetaType::QByteArray && ours.toByteArray().toHex() == body.toLatin1();
    case 'E':
        // dbfread refuses the bytes (a date "NotAYear", a number of zero
        // bytes, "1.200.00", a logical "1"): blank here, or the number a
        // padded field holds.
        *skip = true;
        return ours.isNull() || ours.typeId() == QMetaType::Double || ours.typeId() == QMetaType::LongLong;
    }
    return false;
}

QString shownInFull(const QVariant &v);
QString shown(const QVariant &v)
{
    return shownInFull(v).left(120);
}

QString shownInFull(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("X:") + QString::fromLatin1(v.toByteArray().toHex());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    return QStringLiteral("%1(%2)").arg(v.toString(), QString::fromLatin1(v.typeName()));
}

// Compares a dataset's rows with dbfread's records; the first difference
// goes to *diff. Counts values dbfread refuses into *refused.
bool sameRows(const Dataset &ds, const QJsonArray &records, QString *diff, int *refused)
{
    if (ds.recordCount() != records.size()) {
        *diff = QStringLiteral("%1 records, dbfread %2").arg(ds.recordCount()).arg(records.size());
        return false;
    }
    for (int r = 0; r < records.size(); ++r) {
        QVariantList values;
        ds.rowValues(r, &values);
        const QJsonArray want = records[r].toArray();
        if (values.size() != want.size()) {
            *diff = QStringLiteral("%1 columns, dbfread %2").arg(values.size()).arg(want.size());
            return false;
        }
        for (int c = 0; c < want.size(); ++c) {
            bool skip = false;
            if (!sameValue(values[c], want[c], &skip)) {
                *diff = QStringLiteral("record %1 field %2: %3, dbfread %4")
                            .arg(r + 1)
                            .arg(ds.field(c).name, shown(values[c]),
                                 QString::fromUtf8(QJsonDocument(QJsonArray{want[c]}).toJson(QJsonDocument::Compact)).left(120));
                return false;
            }
            *refused += skip;
        }
    }
    return true;
}

// What a table of the collection does when opened, when it is not simply
// writable: read-only (R) or refused (X), with a part of its message.
struct Expected
{
    const char *id;
    char outcome;
    const char *message;
};
const Expected kNotWritable[] = {
    {"002", 'X', "таблицы dBase II не поддерживаются"}, // dbase_02.dbf
    {"003", 'R', "поле POINT_ID повторяется"}, // dbase_03.dbf
    {"004", 'R', "неизвестная кодовая страница (байт языка 0xf0)"}, // dbase_03_cyrillic.dbf
    {"006", 'R', "поле PRODUCTID с автоприращением не записывается"}, // dbase_31.dbf
    {"007", 'R', "поле NAME типа V (Varchar) не записывается"}, // dbase_32.dbf
    {"009", 'R', "нет файла примечаний dbase_83_missing_memo.DBT"}, // dbase_83_missing_memo.dbf
    {"011", 'X', "таблицы dBase 7 не поддерживаются"}, // dbase_8c.dbf
    {"013", 'R', "кодовая страница 620 (байт языка 0x69) не поддерживается"}, // mazovia.dbf
    {"014", 'X', "в таблице нет полей"}, // polygon.dbf
    {"022", 'R', "нет файла примечаний no_memofile.FPT"}, // no_memofile.dbf
    {"027", 'X', "таблицы dBase 7 не поддерживаются"}, // dBaseVII.dbf
    {"028", 'X', "таблицы dBase 7 не поддерживаются"}, // dBaseVII_double.dbf
    {"029", 'X', "таблицы dBase 7 не поддерживаются"}, // dBaseVII_int.dbf
    {"030", 'X', "таблицы dBase 7 не поддерживаются"}, // dBaseVII_ts.dbf
    {"032", 'R', "файл примечаний 1.fpt пуст"}, // 1.dbf
    {"034", 'R', "поле GENERAL типа G (General, объект OLE) не записывается"}, // Foxpro2.dbf
    {"037", 'R', "поле GENERAL типа G (General, объект OLE) не записывается"}, // vfp.dbf
    {"040", 'R', "нет файла примечаний books.FPT"}, // books.dbf
    {"044", 'X', "таблицы dBase 7 не поддерживаются"}, // inventory.dbf
    {"046", 'R', "поле DOUBLE2 типа O (Double dBase 7) не записывается"}, // numbers2.dbf
    {"048", 'X', "таблицы dBase 7 не поддерживаются"}, // test_delete.dbf
    {"049", 'X', "таблицы dBase 7 не поддерживаются"}, // bug102.dbf
    {"051", 'R', "в заголовке 1 записей, а в файле их 2: записи после 1-й не учтены"}, // myfileafter-corrupted.dbf
    {"055", 'R', "нет файла примечаний student.DBT"}, // student.dbf
    {"056", 'R', "поле KMH типа V (Varchar) не записывается"}, // 56-testdata.dbf
    {"064", 'X', "таблицы dBase 7 не поддерживаются"}, // dbase_7.dbf
    {"071", 'R', "нет файла примечаний dbase_8b_missing_memo.DBT"}, // dbase_8b_missing_memo.dbf
    {"081", 'R', "поле PRODUCTID с автоприращением не записывается"}, // TEST.DBF
    {"090", 'X', "длина записи 1016 меньше суммы длин полей 1017"}, // stations_with_deleted.dbf
    {"093", 'X', "в таблице нет полей"}, // empty.dbf
    {"106", 'R', "неизвестная кодовая страница (байт языка 0x7f)"}, // FolderRoot.dbf
    {"110", 'R', "поле POINT_ID повторяется"}, // dbase_03.dbf
    {"113", 'R', "поле PRODUCTID с автоприращением не записывается"}, // dbase_31.dbf
    {"123", 'X', "файл короче заголовка таблицы"}, // mybase.dbf
    {"128", 'X', "неверная длина заголовка (0)"}, // 111.dbf
    {"130", 'R', "поле POINT_ID повторяется"}, // another_dbase3.dbf
    {"134", 'X', "поле N_DECIMAL нулевой длины"}, // dbase3_invalid_fields.dbf
    {"135", 'X', "поле N_DECIMAL нулевой длины"}, // dbase3_invalid_fields_type.dbf
    {"136", 'R', "в заголовке 0 записей, а в файле их 2: записи после 0-й не учтены"}, // dbase3_invalid_last_update.dbf
    // No page named, and the texts are of none the program tells apart.
    {"012", 'R', "тексты не похожи ни на 1251, ни на 866, ни на UTF-8"}, // dbase_f5.dbf, Catalan in 850
    {"069", 'R', "не определяется наверняка: вероятнее всего 1251"}, // WSPMST.DBF, Thai
    {"073", 'R', "не определяется наверняка: вероятнее всего 866"}, // dbase_not_latin1.dbf, Chinese
    {"108", 'R', "не определяется наверняка: вероятнее всего 866"}, // MS__KHDM.DBF
    {"119", 'R', "не определяется наверняка: вероятнее всего 866"}, // latin1.dbf
};

// Tables whose header names no page and whose texts tell one other than
// Windows Cyrillic; every other such table is read as Windows Cyrillic.
const struct
{
    const char *id;
    CodePage page;
} kToldByTexts[] = {
    {"025", CodePage::Dos866}, // dBaseIII_nomemo.dbf: "1А106051", one letter among digits
    {"031", CodePage::Dos866}, // cbrf_122019N1.dbf
    {"054", CodePage::Dos866}, // a3.dbf
    {"057", CodePage::Dos866}, // 060.dbf
    {"073", CodePage::Dos866}, // dbase_not_latin1.dbf (read-only)
    {"103", CodePage::Utf8},   // utf8-property.dbf, Greek
    {"104", CodePage::Dos866}, // SPXXXX0159.dbf
    {"108", CodePage::Dos866}, // MS__KHDM.DBF (read-only)
    {"119", CodePage::Dos866}, // latin1.dbf (read-only)
    {"121", CodePage::Utf8},   // 111.dbf
    {"124", CodePage::Dos866}, // gds_im.dbf
    {"125", CodePage::Dos866}, // tir_im.dbf
    {"126", CodePage::Dos866}, // gds_im.dbf
    {"127", CodePage::Dos866}, // tir_im.dbf
};

// The readers of a scan (a number, a date, a text's bytes and its text)
// give what fieldValue() gives, for every field of every record; the first
// difference into *diff.
bool typedReadersAgree(const DbfTable &t, QString *diff)
{
    QString text;
    for (int rec = 1; rec <= t.fileRecordCount(); ++rec) {
        const char *r = t.rawRecord(rec);
        if (!r)
            break;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const QVariant v = t.fieldValue(r, i);
            const FieldDef f = t.field(i);
            const auto differ = [&](const QString &what, const QString &got) {
                *diff = QStringLiteral("record %1 field %2: %3 %4, fieldValue %5")
                            .arg(rec).arg(f.name, what, got, v.toString());
                return false;
            };
            double n = 0;
            const bool hasNumber = t.fieldNumberOf(r, i, &n);
            const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                                 || v.typeId() == QMetaType::Int;
            if (f.kind() == FieldKind::Integer || f.kind() == FieldKind::SmallInt || f.kind() == FieldKind::Float) {
                if (hasNumber != numeric || (numeric && n != v.toDouble()))
                    return differ(QStringLiteral("number"), hasNumber ? QString::number(n, 'g', 17) : QStringLiteral("none"));
            }
            QDate d;
            const bool hasDate = t.fieldDateOf(r, i, &d);
            if (f.kind() == FieldKind::Date
                && (hasDate != (v.typeId() == QMetaType::QDate && v.toDate().isValid()) || (hasDate && d != v.toDate())))
                return differ(QStringLiteral("date"), d.toString(Qt::ISODate));
            if (f.kind() == FieldKind::Text || f.kind() == FieldKind::Memo) {
                t.fieldTextInto(r, i, &text);
                if (text != t.fieldText(r, i))
                    return differ(QStringLiteral("text"), text);
                QByteArrayView bytes;
                if (t.fieldBytes(r, i, &bytes) && decodeText(bytes.data(), bytes.size(), t.codePage()) != text)
                    return differ(QStringLiteral("bytes"), QString::fromLatin1(bytes.toByteArray().toHex()));
            }
        }
    }
    return true;
}

// Each test has a folder of its own; those on the collection copy it there
// first, and skip where it or python3 with dbfread is missing.
class ForeignTables : public ::testing::Test
{
protected:
    void copyCollection()
    {
        tables = manifest();
        if (tables.isEmpty())
            GTEST_SKIP() << "the collection of foreign tables is not beside the checkout: " << foreignCollection().toStdString();
        python = pythonWithDbf();
        if (python.isEmpty())
            GTEST_SKIP() << "python3 with dbfread is not installed";
        ASSERT_TRUE(copyTree(foreignCollection() + QStringLiteral("/files"), tmp.path()));
    }

    TempDir tmp;
    QList<Foreign> tables;
    QString python;
};

} // namespace

TEST_F(ForeignTables, EveryTableOpensAsItIsAndReadsAsDbfreadReadsIt)
{
    copyCollection();
    if (IsSkipped() || HasFatalFailure())
        return;
    QStringList paths;
    for (const Foreign &f : tables) {
        const QString path = tmp.path() + u'/' + f.id + u'/' + f.table;
        DbfTable t;
        paths << (t.open(tmp.path() + u'/' + f.id, f.table) ? readAs(path, t.codePage()) : QStringList{path});
    }
    QString pyError;
    const QHash<QString, QJsonObject> theirs = dbfreadReading(python, paths, &pyError);
    ASSERT_FALSE(theirs.isEmpty()) << "dbfread: " << pyError.toStdString();

    QHash<QString, Expected> expected;
    for (const Expected &e : kNotWritable)
        expected.insert(QString::fromLatin1(e.id), e);
    QHash<QString, CodePage> told;
    for (const auto &e : kToldByTexts)
        told.insert(QString::fromLatin1(e.id), e.page);

    int writable = 0, readOnly = 0, refused = 0, compared = 0, refusedValues = 0;
    QStringList report, differences;
    for (const Foreign &f : tables) {
        const QString folder = tmp.path() + u'/' + f.id;
        const QString path = folder + u'/' + f.table;
        const QByteArray before = digestOf(folder);
        const Expected want = expected.value(f.id, Expected{"", 'W', ""});
        SCOPED_TRACE((f.id + u' ' + f.table).toStdString());

        DbfTable t;
        char outcome = 'X';
        QString message;
        if (t.open(folder, f.table)) {
            outcome = t.isReadOnly() ? 'R' : 'W';
            message = t.readOnlyReason();
        } else {
            message = t.errorText();
        }
        (outcome == 'W' ? writable : outcome == 'R' ? readOnly : refused)++;
        report << QStringLiteral("%1 %2 %3 %4").arg(f.id, QChar::fromLatin1(outcome), f.table, message);
        EXPECT_EQ(outcome, want.outcome) << message.toStdString();
        if (outcome != 'W')
            EXPECT_TRUE(message.contains(QString::fromUtf8(want.message))) << message.toStdString();

        if (outcome != 'X') {
            QString diff;
            EXPECT_TRUE(typedReadersAgree(t, &diff)) << diff.toStdString();
            if (noPageNamed(path))
                EXPECT_EQ(int(t.codePage()), int(told.value(f.id, CodePage::Windows1251)));
        }

        const QJsonObject dbf = theirs.value(path);
        if (outcome != 'X' && !dbf.contains("error")) {
            ++compared;
            QString diff;
            const bool same = sameRows(t, dbf.value("records").toArray(), &diff, &refusedValues);
            if (!same)
                differences << f.id + QStringLiteral(" table: ") + diff;
            EXPECT_TRUE(same) << diff.toStdString();

            // The same through local SQL, every column named.
            SqlDatabase db(folder);
            auto q = db.query(QStringLiteral("SELECT * FROM ") + SqlDatabase::quotedTable(f.table));
            ASSERT_TRUE(q) << db.errorText().toStdString();
            const QStringList names = LocalSql::columnNames(t);
            if (message.contains(QStringLiteral("повторяется")))
                EXPECT_TRUE(names.contains(QStringLiteral("POINT_ID_2"))) << names.join(u',').toStdString();
            for (int i = 0; i < q->fieldCount(); ++i)
                EXPECT_EQ(q->field(i).name, names.value(i).toUpper());
            int ignored = 0;
            const bool sqlSame = sameRows(*q, dbf.value("records").toArray(), &diff, &ignored);
            if (!sqlSame)
                differences << f.id + QStringLiteral(" SQL: ") + diff;
            EXPECT_TRUE(sqlSame) << diff.toStdString();
        } else if (outcome != 'X') {
            report.last() += QStringLiteral(" [dbfread: %1]").arg(dbf.value("error").toString());
        }
        if (outcome == 'R') {
            // Read-only means it: no append, no edit, and an exclusive open
            // cuts nothing.
            EXPECT_EQ(t.appendRecord(t.blankRecord()), 0);
            EXPECT_FALSE(t.append());
            if (t.fileRecordCount() > 0)
                EXPECT_FALSE(t.writeRecord(1, QByteArray(t.rawRecord(1), t.recordLength())));
            EXPECT_TRUE(t.close()) << t.errorText().toStdString();
            DbfTable alone;
            EXPECT_TRUE(alone.open(folder, f.table, OpenMode::Exclusive)) << alone.errorText().toStdString();
        }
        EXPECT_TRUE(t.close()) << t.errorText().toStdString();
        EXPECT_EQ(digestOf(folder), before) << "opening, reading or a refused write changed the files";
    }
    std::cout << report.join(u'\n').toStdString() << "\n"
              << "writable " << writable << ", read-only " << readOnly << ", refused " << refused
              << "; compared with dbfread " << compared << ", values dbfread refuses " << refusedValues << "\n"
              << differences.join(u'\n').toStdString() << std::endl;
}

namespace {

// A letter of the table's page beyond ASCII (each page has one of these).
QString letterOf(CodePage page)
{
    for (const char16_t *c : {u"Ж", u"é", u"ł", u"Ω", u"ğ", u"ש", u"ع", u"ก", u"中", u"あ", u"한", u"ø", u"ä"}) {
        const QString s = QString::fromUtf16(c);
        QByteArray b;
        if (encodeTextExact(s, page, &b) && decodeText(b, page) == s)
            return s;
    }
    return QStringLiteral("A");
}

// A value of a field's type that the field holds exactly.
QVariant valueFor(const FieldDef &f, const QString &letter)
{
    switch (f.type) {
    case 'C': return (letter + QStringLiteral("x-") + QString::number(f.length)).left(f.length);
    case 'N':
    case 'F': {
        const int whole = f.length - (f.decimals > 0 ? f.decimals + 1 : 0);
        const double v = whole >= 2 ? 12 : 7;
        return f.decimals > 0 ? QVariant(v + 0.5) : QVariant(qint64(v));
    }
    case 'D': return QDate(2024, 2, 29);
    case 'L': return true;
    case 'I': return qint64(123456);
    case 'M': return (letter + QStringLiteral(" memo text ")).repeated(60);
    case 'T': return QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10, 250), Qt::UTC);
    case 'Y': return 1234.5678;
    case 'B': return 3.25;
    }
    return QVariant();
}

// Features of ogrinfo's listing: field name -> text as GDAL shows it.
QList<QHash<QString, QString>> ogrFeatures(const QByteArray &listing)
{
    QList<QHash<QString, QString>> out;
    for (const QString &line : QString::fromUtf8(listing).split(u'\n')) {
        if (line.startsWith(QStringLiteral("OGRFeature("))) {
            out.append(QHash<QString, QString>());
            continue;
        }
        const qsizetype eq = line.indexOf(QStringLiteral(" = "));
        const qsizetype paren = line.indexOf(QStringLiteral(" ("));
        if (out.isEmpty() || !line.startsWith(QStringLiteral("  ")) || eq < 0 || paren < 0 || paren > eq)
            continue;
        out.last().insert(line.mid(2, paren - 2).toUpper(), line.mid(eq + 3));
    }
    return out;
}

// What GDAL shows for a value written to a field it reads (C N F D L).
bool gdalShows(const FieldDef &f, const QVariant &v, const QString &shown)
{
    switch (f.type) {
    case 'C': return shown == v.toString();
    case 'N':
    case 'F': return std::fabs(shown.toDouble() - v.toDouble()) < 1e-9;
    case 'D': return shown == v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case 'L': return shown == (v.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
    }
    return true; // binary fields and memos GDAL does not read
}

} // namespace

TEST_F(ForeignTables, WritableTablesOfEveryVersionAndPageTakeAnAppendAndAnEditOthersRead)
{
    copyCollection();
    if (IsSkipped() || HasFatalFailure())
        return;

    struct Trip
    {
        QString path;
        FieldDefs fields;
        QVariantList appended;
        int edited = 0;          // record number of the edit
        int editedRow = 0;       // ... its row among the records not deleted
        int textField = -1;
        QString editedText;
        QString encoding;        // for GDAL, when the header names none
        CodePage page = CodePage::Windows1251;
    };
    QList<Trip> trips;
    QSet<QString> kinds;
    for (const Foreign &f : tables) {
        const QString folder = tmp.path() + u'/' + f.id;
        DbfTable t;
        if (!t.open(folder, f.table, OpenMode::Exclusive) || t.isReadOnly())
            continue;
        QFile file(t.path());
        file.open(QIODevice::ReadOnly);
        const QByteArray head = file.read(32);
        QSet<QChar> types;
        bool nullable = false;
        for (int i = 0; i < t.fieldCount(); ++i) {
            types.insert(QChar::fromLatin1(t.field(i).type));
            nullable = nullable || t.fieldCanBeNull(i);
        }
        QList<QChar> typeList(types.begin(), types.end());
        std::sort(typeList.begin(), typeList.end());
        // One table of each version, page and set of field types.
        const QString kind = QStringLiteral("%1/%2/%3%4")
                                 .arg(quint8(head[0]), 2, 16, QLatin1Char('0'))
                                 .arg(quint8(head[29]), 2, 16, QLatin1Char('0'))
                                 .arg(QString(typeList.constData(), typeList.size()), nullable ? QStringLiteral("/null") : QString());
        if (kinds.contains(kind))
            continue;
        kinds.insert(kind);
        SCOPED_TRACE((f.id + u' ' + f.table).toStdString());

        Trip trip;
        trip.path = t.path();
        trip.encoding = quint8(head[29]) == 0 ? (t.codePage() == CodePage::Utf8 ? QStringLiteral("UTF-8")
                                                                                : QStringLiteral("CP%1").arg(int(t.codePage())))
                                              : QString();
        trip.page = t.codePage();
        const QString letter = letterOf(t.codePage());
        ASSERT_TRUE(t.append()) << t.errorText().toStdString();
        for (int i = 0; i < t.fieldCount(); ++i) {
            trip.fields.append(t.field(i));
            trip.appended.append(valueFor(t.field(i), letter));
            ASSERT_TRUE(t.setValue(i, trip.appended.last())) << t.errorText().toStdString();
            if (trip.textField < 0 && t.field(i).type == 'C' && t.field(i).length >= 3)
                trip.textField = i;
        }
        ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        // The first record that is not deleted gets a new text.
        ASSERT_TRUE(t.first());
        trip.edited = t.recNo();
        trip.editedRow = 0;
        if (trip.textField >= 0) {
            trip.editedText = (QStringLiteral("e") + letter + QStringLiteral("dit")).left(t.field(trip.textField).length);
            ASSERT_TRUE(t.edit()) << t.errorText().toStdString();
            ASSERT_TRUE(t.setValue(trip.textField, trip.editedText)) << t.errorText().toStdString();
            ASSERT_TRUE(t.post()) << t.errorText().toStdString();
        }
        trips.append(trip);
    }
    ASSERT_GE(trips.size(), 10);

    QStringList paths;
    for (const Trip &t : trips)
        paths << readAs(t.path, t.page);
    QString pyError;
    const QHash<QString, QJsonObject> theirs = dbfreadReading(python, paths, &pyError);
    ASSERT_EQ(theirs.size(), trips.size()) << pyError.toStdString();
    // GDAL's listings, a few readers at a time.
    const bool gdal = haveProgram(QStringLiteral("ogrinfo"));
    QList<QByteArray> listings;
    for (qsizetype from = 0; gdal && from < trips.size(); from += 8) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (qsizetype k = from; k < qMin(from + 8, trips.size()); ++k) {
            QStringList args{QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q")};
            if (!trips[k].encoding.isEmpty())
                args << QStringLiteral("-oo") << QStringLiteral("ENCODING=") + trips[k].encoding;
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(QStringLiteral("ogrinfo"), args << trips[k].path);
        }
        for (auto &p : running) {
            EXPECT_TRUE(p->waitForFinished(60000));
            listings.append(p->readAllStandardOutput());
        }
    }
    for (const Trip &trip : trips) {
        SCOPED_TRACE(trip.path.toStdString());
        const QJsonObject dbf = theirs.value(trip.path);
        ASSERT_FALSE(dbf.contains("error")) << dbf.value("error").toString().toStdString();
        const QJsonArray records = dbf.value("records").toArray();
        ASSERT_FALSE(records.isEmpty());
        const QJsonArray last = records.last().toArray();
        ASSERT_EQ(last.size(), trip.fields.size());
        for (int i = 0; i < trip.fields.size(); ++i) {
            bool skip = false;
            QVariant mine = trip.appended[i];
            if (records.size() == 1 && i == trip.textField)
                mine = trip.editedText;
            EXPECT_TRUE(sameValue(mine, last[i], &skip) && !skip)
                << trip.fields[i].name.toStdString() << ": " << shown(mine).toStdString() << " / "
                << QJsonDocument(QJsonArray{last[i]}).toJson(QJsonDocument::Compact).left(200).toStdString();
        }
        if (trip.textField >= 0) {
            bool skip = false;
            EXPECT_TRUE(sameValue(trip.editedText, records[trip.editedRow].toArray()[trip.textField], &skip));
        }
        if (!gdal)
            continue;
        const QList<QHash<QString, QString>> features = ogrFeatures(listings.value(&trip - trips.constData()));
        ASSERT_EQ(features.size(), records.size()) << "GDAL's count of records";
        for (int i = 0; i < trip.fields.size(); ++i) {
            const FieldDef &f = trip.fields[i];
            // GDAL takes a text field's width from one byte: past a longer
            // one it reads every field at the wrong place.
            if (f.type == 'C' && f.length > 255)
                break;
            const QVariant mine = records.size() == 1 && i == trip.textField ? QVariant(trip.editedText) : trip.appended[i];
            EXPECT_TRUE(gdalShows(f, mine, features.last().value(f.name)))
                << "GDAL " << f.name.toStdString() << ": " << features.last().value(f.name).toStdString();
        }
        if (trip.textField >= 0)
            EXPECT_EQ(features[trip.editedRow].value(trip.fields[trip.textField].name), trip.editedText);
    }
    std::cout << "round trips: " << trips.size() << " tables (" << QStringList(kinds.begin(), kinds.end()).join(u", ").toStdString()
              << ")" << std::endl;
}

TEST_F(ForeignTables, WritesGoInTheTablesOwnPageAndWhatItCannotHoldIsRefusedNamingTheField)
{
    const FieldDefs fields = {FieldDef("FIO", 'C', 5), FieldDef("PRIM", 'M')};
    const auto withLanguage = [&](const char *name, quint8 language) {
        EXPECT_TRUE(makeTable(tmp.path(), QString::fromLatin1(name), fields, {}));
        QFile f(tmp.file(QString::fromLatin1(name) + QStringLiteral(".DBF")));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(29);
        f.write(QByteArray(1, char(language)));
    };
    withLanguage("WEST", 0x03); // Windows-1252
    withLanguage("GBK", 0x4D);  // Chinese GBK
    {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "WEST")) << t.errorText().toStdString();
        EXPECT_EQ(t.codePage(), CodePage(1252));
        ASSERT_TRUE(t.append());
        EXPECT_FALSE(t.setValue("FIO", QStringLiteral("Жук")));
        EXPECT_TRUE(t.errorText().contains(QStringLiteral("FIO"))) << t.errorText().toStdString();
        EXPECT_TRUE(t.errorText().contains(QStringLiteral("1252"))) << t.errorText().toStdString();
        EXPECT_FALSE(t.setValue("PRIM", QStringLiteral("Примечание")));
        EXPECT_TRUE(t.errorText().contains(QStringLiteral("PRIM"))) << t.errorText().toStdString();
        ASSERT_TRUE(t.setValue("FIO", QStringLiteral("Zoë€")));
        ASSERT_TRUE(t.setValue("PRIM", QStringLiteral("Crème brûlée")));
        ASSERT_TRUE(t.post());
        EXPECT_EQ(QByteArray(t.rawRecord(1) + 1, 5), QByteArray("Zo\xEB\x80 "));
        EXPECT_EQ(t.text("PRIM"), QStringLiteral("Crème brûlée"));
    }
    {
        DbfTable t;
        ASSERT_TRUE(t.open(tmp.path(), "GBK")) << t.errorText().toStdString();
        ASSERT_TRUE(t.append());
        // Five bytes hold two letters of two bytes: the third is not cut.
        ASSERT_TRUE(t.setValue("FIO", QStringLiteral("中文中")));
        ASSERT_TRUE(t.setValue("PRIM", QStringLiteral("备注")));
        ASSERT_TRUE(t.post());
        EXPECT_EQ(QByteArray(t.rawRecord(1) + 1, 5), QByteArray("\xD6\xD0\xCE\xC4 "));
        EXPECT_EQ(t.text("FIO"), QStringLiteral("中文"));
        EXPECT_EQ(t.text("PRIM"), QStringLiteral("备注"));
    }
}
