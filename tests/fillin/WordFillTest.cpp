/*
 * Checks how WordFill reads the lines of main.txt and what they do to a Word document. The first
 * two tests call readInstruction alone, on one line at a time. Most others go through FillRun,
 * which writes a template and an instruction file, runs fillFromFolder and keeps the result; they
 * then compare tables, paragraphs or raw XML of the written document. Lines take effect in order
 * and share one current table: a marker line selects it, and the row and deletion lines after it
 * work on it.
 */
#include "FillinSupport.h"
#include "fillin/WordFill.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

using namespace fillin_test;
using WordFill::LineKind;

TEST(WordFillLines, EachLineFormByTheFirstRuleThatFits)
{
    struct Case
    {
        const char *line;
        LineKind kind;
    };
    // Order matters where a line fits several forms: "***" is tried before "**" and "*", "**a=b"
    // is ignored in spite of its "=", and "@x=y@" is a row although it holds "=". "Row_delt=5"
    // lacks the colon and so is an ordinary replacement.
    const Case cases[] = {
        {"***pic.bmp,t,1,2,3,4", LineKind::Picture},
        {"Row_delt:3", LineKind::DeleteRows},
        {"Row_delt:", LineKind::Ignored},        // fewer than 10 characters
        {"row_delt:3", LineKind::Ignored},       // letter case as written
        {"Col_delt:2,1", LineKind::DeleteColumns},
        {"*TAB1*", LineKind::Marker},
        {"*", LineKind::Marker},
        {"**second.dotx", LineKind::Ignored},
        {"**a=b", LineKind::Ignored},
        {"@a@b@", LineKind::NewRow},
        {"@x=y@", LineKind::NewRow},
        {"FIO=Ivanov", LineKind::Replacement},
        {"Row_delt=5", LineKind::Replacement},
        {"", LineKind::Ignored},
        {"just text", LineKind::Ignored},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WordFill::readInstruction(S(c.line)).kind, c.kind) << c.line;
}

TEST(WordFillLines, FieldsOfEachForm)
{
    auto pic = WordFill::readInstruction(S("***C:\\FOTO\\a b.bmp,Подпись,10, 20,30,40"));
    EXPECT_EQ(pic.file, S("C:\\FOTO\\a b.bmp"));
    EXPECT_EQ(pic.text, S("Подпись"));
    EXPECT_EQ(pic.fields, (QStringList{u"10"_qs, u" 20"_qs, u"30"_qs, u"40"_qs}));
    // The height runs to the end of the line, commas included.
    EXPECT_EQ(WordFill::readInstruction(S("***a,b,1,2,3,4,5")).fields.last(), u"4,5"_qs);

    EXPECT_EQ(WordFill::readInstruction(S("Row_delt:3,5")).numbers, (QStringList{u"3"_qs, u"5"_qs}));
    EXPECT_EQ(WordFill::readInstruction(S("*ТАБ1*")).marker, S("ТАБ1"));
    // The first and the last character are cut off without a look at what the last one is, so a
    // missing closing "*" costs the "1".
    EXPECT_EQ(WordFill::readInstruction(S("*ТАБ1")).marker, S("ТАБ"));

    EXPECT_EQ(WordFill::readInstruction(S("@a@b@c@")).cells, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(WordFill::readInstruction(S("@a@b@c")).cells, (QStringList{u"a"_qs, u"b"_qs}));
    // In a cell "\" becomes a vertical tab, the line break inside a paragraph, and "@@" gives an
    // empty cell.
    EXPECT_EQ(WordFill::readInstruction(S("@one\\two@@")).cells, (QStringList{S("one\vtwo"), QString()}));

    // The name keeps the blank before "=", while the value loses blanks and tabs at both ends and,
    // unlike a cell, keeps its "\".
    auto rep = WordFill::readInstruction(S("ФИО =  Иванов\\И.И. \t"));
    EXPECT_EQ(rep.name, S("ФИО "));
    EXPECT_EQ(rep.value, S("Иванов\\И.И."));
    EXPECT_EQ(WordFill::readInstruction(S("a=b=c")).value, u"b=c"_qs);
}

namespace {

// Holds the temporary folder together with the result, so the written document can be read as long
// as the object lives.
struct FillRun
{
    TempDir dir;
    QString templatePath;
    WordFill::Result result;

    void fill(const QString &body, const QStringList &instructions, bool utf8 = false)
    {
        templatePath = makeTemplate(dir, u"Shabl.dotx"_qs, body);
        QStringList lines{u"**"_qs + templatePath};
        lines += instructions;
        writeMain(dir, lines, utf8);
        result = WordFill::fillFromFolder(dir.path(), dir.file(u"out"_qs));
        ASSERT_EQ(result.status, WordFill::Result::Done) << result.message.toStdString();
    }
    QList<Table> tables() const { return fillin_test::tables(result.documentPath); }
};

// A header, the marker row, and a totals row under it.
QString orderTable()
{
    return table({{S("Номер"), S("Фамилия"), S("Сумма")}, {S("*ТАБ*"), u""_qs, u""_qs}, {S("Итого"), u""_qs, u"100"_qs}});
}

} // namespace

TEST(WordFill, RowsGoUnderTheMarkerRowAndAboveTheTotals)
{
    FillRun run;
    // Three rows for three columns: the second line closes just two cells, so its third stays
    // empty, and "@3@@@" gives "3" and two empty cells.
    run.fill(para(S("Приказ")) + orderTable(),
             {S("*ТАБ*"), S("@1@Иванов@10@"), S("@2@Петров\\Пётр@20"), S("@3@@@")});
    const QList<Table> t = run.tables();
    ASSERT_EQ(t.size(), 1);
    const Table expected{{S("Номер"), S("Фамилия"), S("Сумма")},
                         {S("*ТАБ*"), u""_qs, u""_qs}, // the marker stays
                         {u"1"_qs, S("Иванов"), u"10"_qs},
                         {u"2"_qs, S("Петров\nПётр"), u""_qs}, // the text after the last "@" is dropped
                         {u"3"_qs, u""_qs, u""_qs},
                         {S("Итого"), u""_qs, u"100"_qs}};
    EXPECT_EQ(t.first(), expected);
    EXPECT_TRUE(run.result.problems.isEmpty()) << run.result.problems.join(u"\n").toStdString();

    // New rows are shaped like the row they stand before, and the written
    // document is a document, not a template.
    const QByteArray xml = entry(run.result.documentPath, u"word/document.xml"_qs);
    // Three template rows plus three added ones, each with the height of its model row.
    EXPECT_EQ(xml.count("<w:trHeight w:val=\"300\"/>"), 6);
    EXPECT_EQ(xml.count("w14:paraId=\"0000AAAA\""), 3); // copies do not repeat Word's ids
    EXPECT_TRUE(xml.contains("<w:i/></w:rPr><w:t xml:space=\"preserve\">Иванов"));
    EXPECT_TRUE(entry(run.result.documentPath, u"[Content_Types].xml"_qs).contains("document.main+xml"));
}

TEST(WordFill, MoreCellsThanColumnsAddColumnsWithTheirHeadsAndTotals)
{
    FillRun run;
    // Five cells for three columns add columns 4 and 5. The first row gets "Column" and the
    // number, the last row "Itogo" and the number.
    run.fill(orderTable(), {S("*ТАБ*"), S("@a@b@c@d@e@")});
    const Table t = run.tables().value(0);
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t[0], (QStringList{S("Номер"), S("Фамилия"), S("Сумма"), u"Column4"_qs, u"Column5"_qs}));
    EXPECT_EQ(t[2], (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
    EXPECT_EQ(t[3], (QStringList{S("Итого"), u""_qs, u"100"_qs, u"Itogo4"_qs, u"Itogo5"_qs}));
    const QByteArray xml = entry(run.result.documentPath, u"word/document.xml"_qs);
    EXPECT_EQ(xml.count("<w:gridCol "), 5);
}

TEST(WordFill, DeletionNumbersReferToTheTableAsItStands)
{
    FillRun run;
    QList<QStringList> rows;
    for (int i = 1; i <= 7; ++i)
        rows << QStringList{i == 1 ? S("*T*") : QString::number(i), u"x"_qs, u"y"_qs};
    // Col_delt:2 takes out the "x" column, so "y" moves up to second place. The bare "Row_delt:"
    // is too short to count as a deletion; it is ignored and reported nowhere.
    run.fill(table(rows), {S("*T*"), u"Row_delt:3,5"_qs, u"Col_delt:2"_qs, u"Row_delt:"_qs});
    const Table t = run.tables().value(0);
    // Row 3, then the fifth of what is left (formerly row 6).
    ASSERT_EQ(t.size(), 5);
    QStringList first;
    for (const QStringList &r : t)
        first << r.first();
    EXPECT_EQ(first, (QStringList{u"*T*"_qs, u"2"_qs, u"4"_qs, u"5"_qs, u"7"_qs}));
    EXPECT_EQ(t[1], (QStringList{u"2"_qs, u"y"_qs}));
    EXPECT_TRUE(run.result.problems.isEmpty());
}

TEST(WordFill, ReplacementsEverywhereAcrossRunsAndAsWritten)
{
    FillRun run;
    // In the second paragraph "ОТД " is replaced first and leaves "Отдел Бух,ОТД"; " ОТД" then
    // finds no blank before the rest and changes nothing. The empty line, the second "**" line and
    // the line without "=" are passed over.
    run.fill(para(S("Сотрудник: |ФИ|О, ФИО.")) + para(S("Отдел ОТД ,ОТД")) + para(S("фио"))
                 + table({{S("*M*"), S("ФИО")}, {u"t"_qs, u""_qs}}),
             {S("ФИО=  Иванов\\И. "), S("ОТД =Бух"), S(" ОТД=X"), u""_qs, S("**other.dotx"), S("no equal sign")});
    const QStringList p = bodyParagraphs(run.result.documentPath);
    ASSERT_GE(p.size(), 3);
    EXPECT_EQ(p[0], S("Сотрудник: Иванов\\И., Иванов\\И.."));
    // The name keeps its blank: only " ОТД" matches the third line.
    EXPECT_EQ(p[1], S("Отдел ОТД ,ОТД").replace(S("ОТД "), S("Бух")).replace(S(" ОТД"), u"X"_qs));
    EXPECT_EQ(p[2], S("Иванов\\И.")); // Word finds without regard to case
    EXPECT_EQ(run.tables().value(0).value(0).value(1), S("Иванов\\И."));
    // Text split into runs keeps the first run's formatting.
    EXPECT_TRUE(entry(run.result.documentPath, u"word/document.xml"_qs).contains("<w:i/>"));
}

TEST(WordFill, MarkerNotFoundOrOutsideATableKeepsTheCurrentTable)
{
    FillRun run;
    // "@1@2@" still goes to the first table, because neither "*OUT*", which stands in a plain
    // paragraph, nor "*none*" moves the current table. The marker is looked up without its
    // asterisks: "*B*" finds a cell that holds just "B".
    run.fill(para(S("OUT")) + table({{S("*A*"), u"x"_qs}, {u"tot"_qs, u""_qs}}) + table({{S("B"), u"y"_qs}, {u"z"_qs, u""_qs}}),
             {S("*A*"), S("*OUT*"), S("*none*"), S("@1@2@"), S("*B*"), S("@3@4@")});
    const QList<Table> t = run.tables();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0], (Table{{u"*A*"_qs, u"x"_qs}, {u"1"_qs, u"2"_qs}, {u"tot"_qs, u""_qs}}));
    EXPECT_EQ(t[1], (Table{{u"B"_qs, u"y"_qs}, {u"3"_qs, u"4"_qs}, {u"z"_qs, u""_qs}}));
}

TEST(WordFill, FaultsInsideTheDocumentAreListedAndTheRestIsDone)
{
    FillRun run;
    run.fill(para(S("FIO")) + table({{S("*K*"), u"x"_qs}}),
             {S("@lost@"), u"Row_delt:1"_qs, S("*K*"), u"Row_delt:9,x"_qs, S("@end@row@"), u"***nofile.png,t,1,2,3,4"_qs,
              u"***p.png,t,1,2"_qs, u"FIO=done"_qs, u"Row_delt:1,1"_qs, S("@gone@"), u"=all"_qs});
    EXPECT_EQ(run.result.problems,
              (QStringList{S("Строка 2: нет текущей таблицы"), S("Строка 3: нет текущей таблицы"),
                           S("Строка 5: в таблице нет строки 9"), S("Строка 5: неверный номер x"),
                           S("Строка 7: Невозможно считать файл nofile.png"), S("Строка 8: неверное описание рисунка"),
                           S("Строка 11: нет текущей таблицы")}));
    EXPECT_TRUE(run.result.message.startsWith(S("Не выполнены строки файла main.txt:\n")));
    // A row line with no row under the current one appends the row rather
    // than losing it; deleting every row deletes the table; an empty name
    // replaces nothing.
    EXPECT_TRUE(run.tables().isEmpty());
    EXPECT_EQ(bodyParagraphs(run.result.documentPath).value(0), u"done"_qs);
}

TEST(WordFill, RowAppendedWhenNoRowLiesBelow)
{
    FillRun run;
    // The marker row is the last row, so the new row goes under it. The third cell adds a column,
    // and as the table has no totals row nothing gets an "Itogo" text.
    run.fill(table({{u"h"_qs, u"h2"_qs}, {S("*K*"), u""_qs}}), {S("*K*"), S("@1@2@3@")});
    EXPECT_EQ(run.tables().value(0),
              (Table{{u"h"_qs, u"h2"_qs, u"Column3"_qs}, {u"*K*"_qs, u""_qs, u""_qs}, {u"1"_qs, u"2"_qs, u"3"_qs}}));
    EXPECT_TRUE(run.result.problems.isEmpty());
}

TEST(WordFill, PictureOnThePage)
{
    FillRun run;
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    // Saved in capitals and asked for as foto.png below, so the lookup has to ignore letter case.
    ASSERT_TRUE(img.save(run.dir.file(u"FOTO.PNG"_qs)));
    img.save(run.dir.file(u"b.bmp"_qs));
    run.fill(para(S("Карточка")),
             {u"***"_qs + run.dir.path() + u"/foto.png,Подпись,10,20,30,40"_qs,
              u"***"_qs + run.dir.path() + u"/b.bmp,,0,0,0,0"_qs});
    ASSERT_TRUE(run.result.problems.isEmpty()) << run.result.problems.join(u"\n").toStdString();
    const QString doc = run.result.documentPath;
    const QByteArray xml = entry(doc, u"word/document.xml"_qs);
    // Positions and sizes are given in points and stored in EMU, 12700 to the point: 10 becomes
    // 127000 and 30 becomes 381000.
    EXPECT_TRUE(xml.contains("<wp:positionH relativeFrom=\"page\"><wp:posOffset>127000</wp:posOffset>"));
    EXPECT_TRUE(xml.contains("<wp:positionV relativeFrom=\"page\"><wp:posOffset>254000</wp:posOffset>"));
    EXPECT_TRUE(xml.contains("<wp:extent cx=\"381000\" cy=\"508000\"/>"));
    // Width and height 0: the picture's own size (96 dpi: 8 px = 6 pt).
    EXPECT_TRUE(xml.contains("<wp:extent cx=\"76200\" cy=\"38100\"/>")) << xml.constData();
    const QByteArray rels = entry(doc, u"word/_rels/document.xml.rels"_qs);
    EXPECT_TRUE(rels.contains("Target=\"media/dokvel1.png\""));
    EXPECT_TRUE(rels.contains("Target=\"media/dokvel2.bmp\""));
    QImage back;
    EXPECT_TRUE(back.loadFromData(entry(doc, u"word/media/dokvel1.png"_qs)));
    EXPECT_EQ(back.size(), QSize(8, 4));
    const QByteArray types = entry(doc, u"[Content_Types].xml"_qs);
    EXPECT_TRUE(types.contains("Extension=\"png\" ContentType=\"image/png\""));
    EXPECT_TRUE(types.contains("Extension=\"bmp\""));
    EXPECT_EQ(bodyParagraphs(doc).value(0), S("Карточка"));
}

TEST(WordFill, InstructionFileInUtf8AndNamesNeverOverwritten)
{
    FillRun run;
    run.fill(para(S("ФИО")), {S("ФИО=Сидоров")}, true);
    EXPECT_EQ(bodyParagraphs(run.result.documentPath).value(0), S("Сидоров"));
    EXPECT_EQ(QFileInfo(run.result.documentPath).fileName(), u"Shabl_1.docx"_qs);
    // The template written the Windows way, in other letter case.
    writeMain(run.dir, {u"**"_qs + run.templatePath.toUpper().replace(u'/', u'\\'), S("ФИО=Х")});
    const auto second = WordFill::fillFromFolder(run.dir.path(), run.dir.file(u"out"_qs));
    ASSERT_EQ(second.status, WordFill::Result::Done) << second.message.toStdString();
    // The name comes from the file found on disk, not from the capitals in main.txt, and the
    // number is the next one free in the folder.
    EXPECT_EQ(QFileInfo(second.documentPath).fileName(), u"Shabl_2.docx"_qs);
    EXPECT_EQ(bodyParagraphs(run.result.documentPath).value(0), S("Сидоров"));
}

TEST(WordFill, RefusedInstructionFiles)
{
    TempDir dir;
    // No file: nothing at all happens.
    auto r = WordFill::fillFromFolder(dir.path(), dir.path());
    EXPECT_EQ(r.status, WordFill::Result::NoFile);
    EXPECT_TRUE(r.message.isEmpty());

    // The first line starts with one "*", not two, so the file is taken for something else and no
    // message appears.
    writeMain(dir, {u"*not a template line"_qs, u"a=b"_qs});
    r = WordFill::fillFromFolder(dir.path(), dir.path());
    EXPECT_EQ(r.status, WordFill::Result::NotInstructions);
    EXPECT_TRUE(r.message.isEmpty());

    writeMain(dir, {u"**"_qs + dir.file(u"missing.dot"_qs)});
    r = WordFill::fillFromFolder(dir.path(), dir.path());
    EXPECT_EQ(r.status, WordFill::Result::NoTemplate);
    EXPECT_TRUE(r.message.startsWith(S("Невозможно считать файл ") + dir.file(u"missing.dot"_qs)));

    // A template in the old binary form is taken in its new form beside it.
    dir.write(u"old.dot"_qs, "\xD0\xCF\x11\xE0 binary");
    makeTemplate(dir, u"OLD.DOTX"_qs, para(u"x"_qs));
    writeMain(dir, {u"**"_qs + dir.file(u"old.dot"_qs)});
    r = WordFill::fillFromFolder(dir.path(), dir.path());
    EXPECT_EQ(r.status, WordFill::Result::Done) << r.message.toStdString();

    // The file name is matched without regard to letter case.
    TempDir other;
    // A folder of that name is found by the search but cannot be read as a file, which gives
    // Unreadable without touching permissions.
    QDir(other.path()).mkdir(u"MAIN.TXT"_qs);
    r = WordFill::fillFromFolder(other.path(), other.path());
    EXPECT_EQ(r.status, WordFill::Result::Unreadable);
    EXPECT_EQ(r.message, S("Невозможно считать файл ") + other.file(u"MAIN.TXT"_qs));
}
