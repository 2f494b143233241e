// The statements the start-up runs: tables created by CREATE TABLE with
// their default rows inserted by INSERT with double-quoted literals, and the
// personnel tables built from the card-structure dictionary.
#include "platform/db/DbfTable.h"
#include "platform/db/sql/SqlDatabase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class SqlStartup : public ::testing::Test
{
protected:
    TempDir dir;
    SqlDatabase db{dir.path()};

    void run(const QString &statement)
    {
        ASSERT_TRUE(db.execute(statement)) << db.errorText().toStdString();
    }
    FieldDefs fieldsOf(const QString &table)
    {
        DbfTable t;
        EXPECT_TRUE(t.open(dir.path(), table)) << t.errorText().toStdString();
        return t.fields();
    }
};

QString q(const QString &s) { return u'"' + s + u'"'; }

} // namespace

TEST_F(SqlStartup, TablesOfTheStartUpWithTheirRows)
{
    const struct { const char *table, *columns; } tables[] = {
        {"SIM.DBF", "FILE_N CHARACTER(12), BEG CHARACTER(12), D_BEG DATE, ENDD CHARACTER(12)"},
        {"PRAZ.DBF", "data DATE, name_p CHARACTER(25)"},
        {"KOD_IND.DBF", "kod INTEGER, b_kod CHARACTER(2), bb_k CHARACTER(2), kdol CHARACTER(3)"},
        {"OTCHETK.DBF", "name CHARACTER(26), fiel CHARACTER(20), znat CHARACTER(2)"},
        {"TEL_KN.DBF", "Fio CHARACTER(25), tel CHARACTER(9), tel1 CHARACTER(9), da1 CHARACTER(60), note CHARACTER(50)"},
        {"TAB_FIL.DBF", "Tname CHARACTER(25), Tzag CHARACTER(250), tfil1 CHARACTER(250), tfil2 CHARACTER(250)"},
        {"ERROR.DBF", "Kod INTEGER, LK CHARACTER(5), fio CHARACTER(20), error INTEGER, Dbf CHARACTER(16)"},
    };
    for (const auto &t : tables)
        run(u"CREATE TABLE \""_qs + QString::fromLatin1(t.table) + u"\" ("_qs
            + QString::fromLatin1(t.columns) + u')');

    const FieldDefs sim = fieldsOf(u"SIM.DBF"_qs);
    ASSERT_EQ(sim.size(), 4);
    EXPECT_EQ(sim[2], FieldDef(u"D_BEG"_qs, 'D', 8));
    EXPECT_EQ(fieldsOf(u"ERROR.DBF"_qs)[4], FieldDef(u"DBF"_qs, 'C', 16));
    EXPECT_EQ(fieldsOf(u"KOD_IND.DBF"_qs)[0].name, u"KOD"_qs);

    run(u"INSERT INTO KOD_IND.DBF (kod, b_kod, bb_k, kdol) VALUES (0, \"00\", \"00\", \"000\")"_qs);
    run(u"INSERT INTO SIM.DBF (FILE_N, D_BEG) VALUES (\"ZASTAVK.JPG\", \"15.12.2026\")"_qs);

    auto kod = db.query(u"SELECT * FROM KOD_IND.DBF"_qs);
    ASSERT_TRUE(kod) << db.errorText().toStdString();
    ASSERT_EQ(kod->recordCount(), 1);
    EXPECT_EQ(kod->integer(u"kod"_qs), 0);
    EXPECT_FALSE(kod->isNull(u"KOD"_qs));
    EXPECT_EQ(kod->text(u"KDOL"_qs), u"000"_qs);
    auto sim1 = db.query(u"SELECT * FROM SIM.DBF"_qs);
    ASSERT_TRUE(sim1);
    EXPECT_EQ(sim1->date(u"D_BEG"_qs), QDate(2026, 12, 15));
    EXPECT_EQ(sim1->text(u"BEG"_qs), QString());

    // An existing table is never overwritten by CREATE TABLE.
    EXPECT_FALSE(db.execute(u"CREATE TABLE \"KOD_IND.DBF\" (kod INTEGER)"_qs));
    EXPECT_TRUE(db.errorText().contains(u"уже существует"_qs)) << db.errorText().toStdString();
    EXPECT_EQ(db.query(u"SELECT * FROM KOD_IND.DBF"_qs)->recordCount(), 1);
}

TEST_F(SqlStartup, CardDictionaryAndThePersonnelTablesBuiltFromIt)
{
    // The 52 default rows: name, caption, type, width, appointment mark.
    const struct { const char *n, *c, *t, *w, *z; } rows[] = {
        {"KOD", "КОД", "N", "0", "*"}, {"NOM", "NN", "C", "5", ""}, {"LK", "Таб №", "N", "0", ""},
        {"FAM", "Фамилия", "C", "20", ""}, {"IM", "Имя", "C", "12", ""},
        {"OT", "Отчество", "C", "15", ""}, {"FIO", "ФИО", "C", "25", ""}, {"POL", "Пол", "C", "3", ""},
        {"NACH", "Национальность", "C", "16", ""}, {"GR", "Год рождения", "D", "0", ""},
        {"MR", "Место рождения", "C", "55", ""}, {"POD", "Отдел", "C", "50", "*"},
        {"DOL", "Должность", "C", "40", "*"}, {"KDOL", "КД", "C", "3", "*"},
        {"DOL1", "Оклад", "F", "0", "*"}, {"D_DOL", "Дата назначения", "D", "0", "*"},
        {"RAZR", "Разряд", "N", "0", "*"}, {"KLAS", "Кдасс", "N", "0", "*"},
        {"B_KOD", "КОТ", "C", "2", "*"}, {"BB_K", "КГР", "C", "2", "*"},
        {"KAT", "Категория", "C", "10", ""}, {"SOV", "Совместитель", "C", "3", ""},
        {"PM", "Последнее место работы", "C", "50", ""}, {"SER", "Серия", "C", "8", ""},
        {"NP", "Номер", "C", "10", ""}, {"KV", "Кем выдан", "C", "30", ""}, {"KKV", "когда", "D", "0", ""},
        {"INDE", "Индекс", "C", "6", ""}, {"DA1", "Домашний адрес", "C", "60", ""},
        {"TEL", "Телефон", "C", "9", ""}, {"TEL1", "Телефон", "C", "9", ""}, {"DWEE", "H", "C", "1", ""},
        {"DLIT", "Dh", "C", "2", ""}, {"KAL", "Kal", "C", "2", ""}, {"TRUK", "№ трудовой", "C", "12", ""},
        {"INN", "ИНН", "C", "10", ""}, {"PINN", "ИНПС", "C", "20", ""}, {"NTD", "НТД", "D", "0", ""},
        {"MNTD", " ", "N", "0", ""}, {"STAG", "Стаж обший", "N", "0", ""}, {"NSD", "НТД", "D", "0", ""},
        {"MNSD", " ", "N", "0", ""}, {"PSTAG", "Стаж обший", "N", "0", ""}, {"NPD", "НCД", "D", "0", ""},
        {"MNPD", " ", "N", "0", ""}, {"TSTAG", "Стаж специальный", "N", "0", ""},
        {"DATA_ISP", "", "D", "0", ""}, {"DATA_DOG", "", "D", "0", ""}, {"MET_T", "M", "C", "1", "*"},
        {"METKA", "M", "C", "1", "*"}, {"KNET", "N", "C", "2", "*"}, {"FOTO", "Foto", "C", "20", "*"},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == 52);

    run(u"CREATE TABLE \"DANN_SK.DBF\" (file_n CHARACTER(10), file_c CHARACTER(50), file_t CHARACTER(1), "
        "file_w CHARACTER(3), file_v CHARACTER(3), file_s CHARACTER(11), file_p CHARACTER(20), "
        "nazn CHARACTER(1), base CHARACTER(15), vis CHARACTER(1), file_cu CHARACTER(50), "
        "file_ce CHARACTER(50))"_qs);
    for (const auto &r : rows) {
        const QStringList values = {q(QString::fromUtf8(r.n)), q(QString::fromUtf8(r.c)),
                                    q(QString::fromUtf8(r.t)), q(QString::fromUtf8(r.w)),
                                    q(u"10"_qs), q(QString::fromUtf8(r.z)), q(u"DANN.DBF"_qs), q(u"*"_qs)};
        run(u"INSERT INTO DANN_SK.DBF (file_n, file_c, file_t, file_w, file_v, nazn, base, vis) VALUES ("_qs
            + values.join(u", "_qs) + u')');
    }

    // The column lists, built as the start-up builds them from the rows in order.
    auto sk = db.query(u"SELECT * FROM DANN_SK.DBF"_qs);
    ASSERT_TRUE(sk) << db.errorText().toStdString();
    ASSERT_EQ(sk->recordCount(), 52);
    EXPECT_EQ(sk->text(u"file_c"_qs), u"КОД"_qs);
    QString dann, nazn;
    for (sk->first(); !sk->eof(); sk->next()) {
        const QString t = sk->text(u"FILE_T"_qs).trimmed();
        const QString type = t == u"C" || t == u"S" ? u"CHARACTER("_qs + sk->text(u"FILE_W"_qs).trimmed() + u')'
                             : t == u"N"            ? u"INTEGER"_qs
                             : t == u"F"            ? u"FLOAT(12,2)"_qs
                             : t == u"D"            ? u"DATE"_qs
                                                    : QString();
        if (type.isEmpty())
            continue;
        const QString col = u", "_qs + sk->text(u"FILE_N"_qs).trimmed() + u' ' + type;
        dann += col;
        if (sk->text(u"NAZN"_qs) == u"*")
            nazn += col;
    }
    run(u"CREATE TABLE \"DANN.DBF\" ("_qs + dann.mid(2) + u')');
    run(u"CREATE TABLE \"NAZN.DBF\" ("_qs + nazn.mid(2) + u", osn CHARACTER(2), Data1 DATE)"_qs);

    const FieldDefs d = fieldsOf(u"DANN.DBF"_qs);
    ASSERT_EQ(d.size(), 52);
    EXPECT_EQ(d[0].name, u"KOD"_qs);
    EXPECT_EQ(d[14], FieldDef(u"DOL1"_qs, 'F', 12, 2));
    EXPECT_EQ(d[51].name, u"FOTO"_qs);
    QStringList naznNames;
    for (const FieldDef &f : fieldsOf(u"NAZN.DBF"_qs))
        naznNames << f.name;
    EXPECT_EQ(naznNames.join(u','), u"KOD,POD,DOL,KDOL,DOL1,D_DOL,RAZR,KLAS,B_KOD,BB_K,MET_T,METKA,KNET,FOTO,OSN,DATA1"_qs);
}

TEST_F(SqlStartup, TimesheetDictionaryRows)
{
    run(u"CREATE TABLE \"TAB.DBF\" (tab CHARACTER(3), nameL CHARACTER(25), nameS CHARACTER(4), "
        "wid CHARACTER(2), tip CHARACTER(1), formul CHARACTER(50), metka CHARACTER(1))"_qs);
    const struct { const char *tab, *l, *s, *tip, *wid, *f; } rows[] = {
        {"", "КОД", "КОД", "D", "0", "KOD;N"}, {"", "Код отдела", "КО", "D", "2", "B_KOD;C"},
        {"", "Код группы", "КГ", "D", "2", "BB_K;C"}, {"", "Номер", "№№", "D", "3", "NOM;C"},
        {"", "Таб номер", "Т№", "D", "0", "LK;N"}, {"", "Фамилия И.О.", "КО", "D", "25", "FIO;C"},
        {"001", "Рабочие дни", "ФР", "R", "6", "1/2/3/4/5/6/7/8/9/10/11/12/  (-#)"},
        {"002", "Отпускные", "ОТ", "R", "4", "ОТ/"}, {"003", "Больничные", "БЛ", "R", "4", "БЛ/"},
        {"004", "Командировки", "КО", "R", "3", "КО/"}, {"006", "Без содержания", "БС", "R", "3", "БС/"},
        {"007", "Ученический", "УЧ", "R", "3", "УЧ/"},
        {"019", "Выходные,праздники", "B#", "R", "3", "B#/П#/В#/"},
        {"020", "Баланс", "БАЛ", "R", "3", "1/2/3/4/5/6/7/8/9/10/11/12/B#/П#/В#/ОТ/БЛ/УЧ/КО/БС/"},
        {"021", "Рабочие часы", "ЧС", "H", "8", "1/2/3/4/5/6/7/8/9/10/11/12/  (-#)"},
    };
    for (const auto &r : rows) {
        const QString tail = q(QString::fromUtf8(r.l)) + u", "_qs + q(QString::fromUtf8(r.s)) + u", "_qs
                             + q(QString::fromUtf8(r.tip)) + u", "_qs + q(QString::fromUtf8(r.wid))
                             + u", "_qs + q(QString::fromUtf8(r.f)) + u", \"+\")"_qs;
        if (*r.tab)
            run(u"INSERT INTO TAB.DBF (tab, namel, names, tip, wid, formul, metka) VALUES ("_qs
                + q(QString::fromLatin1(r.tab)) + u", "_qs + tail);
        else
            run(u"INSERT INTO TAB.DBF (namel, names, tip, wid, formul, metka) VALUES ("_qs + tail);
    }
    auto used = db.query(u"Select * From TAB.DBF WHERE METKA = \"+\""_qs);
    ASSERT_TRUE(used) << db.errorText().toStdString();
    ASSERT_EQ(used->recordCount(), 15);
    EXPECT_EQ(used->text(u"tab"_qs), QString());
    used->last();
    EXPECT_EQ(used->text(u"TAB"_qs), u"021"_qs);
    EXPECT_EQ(used->text(u"FORMUL"_qs), u"1/2/3/4/5/6/7/8/9/10/11/12/  (-#)"_qs);
    EXPECT_EQ(used->text(u"names"_qs), u"ЧС"_qs);
    // The table's own order is the column order.
    used->moveToRow(12);
    EXPECT_EQ(used->text(u"NAMES"_qs), u"B#"_qs);
}
