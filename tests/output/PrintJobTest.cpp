/*
 * Checks the functions that take the text of a print job apart: settings inside a line, integers
 * and styles, block keywords, line splitting, functions embedded in text, table specifications and
 * boxes. They work on plain strings, so the tests use no print fixture and lay out no page.
 * applyTableSpec is the exception that writes to the job globals, and its test first gives the
 * ones it cares about a known value. Text that must be a number and is not ends in a
 * ProcedureError.
 */
#include "OutputTestSupport.h"

#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"

#include <QFile>

using namespace PrintDirectives;

// value is what the setting reads as, and rest is what remains of the text once the setting has
// been cut out of it.
struct SettingCase {
    const char *text;
    const char *key;
    bool found;
    const char *value;
    const char *rest;
};

TEST(PrintDirectives, ReadSetting)
{
    const SettingCase cases[] = {
        {"ШРИФТ.РАЗМЕР.[12]Текст", "ШРИФТ.РАЗМЕР.", true, "12", "Текст"},
        // the token goes wherever it occurs; characters before "[" belong to it
        {"а ШРИФТ.РАЗМЕР. x[ 14 ] б ШРИФТ.РАЗМЕР. x[ 14 ]", "ШРИФТ.РАЗМЕР.", true, "14", "а  б "},
        // only the first occurrence is read
        {"ШРИФТ.СТИЛЬ.[Наклонный]ШРИФТ.СТИЛЬ.[Полужирный]", "ШРИФТ.СТИЛЬ.", true, "Наклонный",
         "ШРИФТ.СТИЛЬ.[Полужирный]"},
        // without "]" the setting stays in the text and reads as empty
        {"ШРИФТ.НАЗВАНИЕ.[Arial текст", "ШРИФТ.НАЗВАНИЕ.", true, "", "ШРИФТ.НАЗВАНИЕ.[Arial текст"},
        // without "[" the value is the whole token
        {"ШРИФТ.РАЗМЕР.12]", "ШРИФТ.РАЗМЕР.", true, "ШРИФТ.РАЗМЕР.12", ""},
        {"просто текст", "ШРИФТ.РАЗМЕР.", false, "", "просто текст"},
        // a table key is not a line key and the other way round
        {"ШРИФТ ТАБЛИЦЫ.РАЗМЕР.[9]", "ШРИФТ.РАЗМЕР.", false, "", "ШРИФТ ТАБЛИЦЫ.РАЗМЕР.[9]"},
        {"КООРДИНАТА ТАБЛИЦЫ.X.[40]", "КООРДИНАТА.X.", false, "", "КООРДИНАТА ТАБЛИЦЫ.X.[40]"},
    };
    for (const SettingCase &c : cases) {
        QString text = QString::fromUtf8(c.text);
        // The call changes its first argument, so the text is a fresh copy for each case and is
        // compared with rest only afterwards.
        const Setting s = readSetting(text, QString::fromUtf8(c.key));
        EXPECT_EQ(s.found, c.found) << c.text;
        EXPECT_EQ(s.value, QString::fromUtf8(c.value)) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.rest)) << c.text;
    }
}

TEST(PrintDirectives, IntegersAndStyles)
{
    EXPECT_EQ(TextToInteger("12"), 12);
    EXPECT_EQ(TextToInteger(" -3 "), -3);
    // Leading zeros are plain decimal digits, not an octal prefix, which position marks such as
    // &&0800 need.
    EXPECT_EQ(TextToInteger("0800"), 800);
    for (const char *bad : {"", "1.5", "abc", "12px", "1e3"})
        EXPECT_THROW(TextToInteger(QString::fromUtf8(bad)), ProcedureError) << bad;

    EXPECT_EQ(styleNumberOfName("Нормальный"), 0);
    EXPECT_EQ(styleNumberOfName("Полужирный"), 1);
    EXPECT_EQ(styleNumberOfName("Наклонный"), 2);
    EXPECT_EQ(styleNumberOfName("Полужир.Наклон."), 3);
    // -1 stands for an unknown name. It has to differ from 0, which is the normal style, so that a
    // caller can leave the current style as it is.
    EXPECT_EQ(styleNumberOfName("Жирный"), -1);
    EXPECT_EQ(styleNumberOfCode(""), 0);
    EXPECT_EQ(styleNumberOfCode("J"), 1);
    EXPECT_EQ(styleNumberOfCode("N"), 2);
    EXPECT_EQ(styleNumberOfCode("P"), 3);
    EXPECT_EQ(styleNumberOfCode("j"), -1);
}

TEST(PrintDirectives, BlocksAndLines)
{
    using B = QList<Block>;
    EXPECT_EQ(blocksOf("@ТЕКСТ Привет"), B{Block::Text});
    EXPECT_EQ(blocksOf("x@ТАБЛИЦАT.DBF"), B{Block::Table});
    // The result has a fixed order, not that of the text: the second copy comes first although it
    // is written third, and the picture last although it is written first.
    EXPECT_EQ(blocksOf("@РИСУНОК[1,2,3,4,a.bmp]@ТЕКСТ@ВТОРОЙ ЭКЗЕМПЛЯР@РАМКА[1,2,3,4]"),
              (B{Block::SecondCopy, Block::Text, Block::Frame, Block::Picture}));
    // The break mark alone is no block; it takes effect only as text within one.
    EXPECT_TRUE(blocksOf("@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ.").isEmpty());
    EXPECT_TRUE(blocksOf("").isEmpty());
    EXPECT_TRUE(blocksOf("@текст").isEmpty()); // case counts

    // Even an empty text is one line, which is why an empty text block still takes up a line's
    // height.
    EXPECT_EQ(splitLines(""), QStringList{""});
    EXPECT_EQ(splitLines("а\r\nб"), (QStringList{"а", "б"}));
    EXPECT_EQ(splitLines("а^б^"), (QStringList{"а", "б", ""}));
    // A line end at the very end closes the last line, while "^" separates two, so a closing "^"
    // in the case above adds an empty line.
    EXPECT_EQ(splitLines("а\r\n"), QStringList{"а"});
    EXPECT_EQ(splitLines("а\r\n\r\nб"), (QStringList{"а", "", "б"}));
}

TEST(PrintDirectives, TextFunctions)
{
    TempDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile f(QStringLiteral(VELNOR_SOURCE_DIR "/starter/program/Sum_Prop.sdc"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is copied from the source tree into the temporary current folder before the first
    // call, so the result does not depend on where the tests were started.
    dir.write("Sum_Prop.sdc", f.readAll());

    // Thousands are parted by blanks and two decimals are always written, so 1234567.5 gains a
    // zero.
    EXPECT_EQ(replaceTextFunctions("Итого: СУММА_ФОРМАТ(1234567.5) руб."), "Итого: 1 234 567.50 руб.");
    EXPECT_EQ(replaceTextFunctions("СУММА_ФОРМАТ( 12 ) и СУММА_ФОРМАТ(1000)"), "12.00 и 1 000.00");
    // incomplete calls stay as written and the loop ends
    EXPECT_EQ(replaceTextFunctions("СУММА_ФОРМАТ(12"), "СУММА_ФОРМАТ(12");
    // Two arguments are too few here, and the call counts as incomplete just like one without its
    // bracket.
    EXPECT_EQ(replaceTextFunctions("СУММА_ПРОПИСЬЮ(12,0)"), "СУММА_ПРОПИСЬЮ(12,0)");
    EXPECT_EQ(replaceTextFunctions("СУММА_ФОРМАТ"), "СУММА_ФОРМАТ");

    const QString words = replaceTextFunctions("Сумма: СУММА_ПРОПИСЬЮ(21,1,0,РУССКИЙ,0)!");
    // Only the beginning and the end are compared, which leaves the wording after the number open.
    EXPECT_TRUE(words.startsWith("Сумма: Двадцать один")) << words.toStdString();
    EXPECT_TRUE(words.endsWith("!"));
    EXPECT_FALSE(words.contains("СУММА_"));
    // a kopecks flag that is no number stops the output
    EXPECT_THROW(replaceTextFunctions("СУММА_ПРОПИСЬЮ(21,x,0,,0)"), ProcedureError);
    QDir::setCurrent(old);
}

TEST(PrintDirectives, TableSpecification)
{
    // Each section runs from its key to the next "@", so the last one needs a closing "@" as well.
    const QString text = "@ВЫХОДНОЙ ФАЙЛ. work.dbf @ПОЛЯ. FAM, SUMMA ,KOD@НАЗВАНИЯ.Фамилия,Сумма,@РАЗМЕР.100,60,30"
                         "@ШРИФТ НАЗВАНИЕ.Arial,Arial,Arial@ШРИФТ СТИЛЬ.J,,P@ШРИФТ РАЗМЕР.10,9,8"
                         "@ИТОГИ. 2, 5 , 6 ОБЩИЕ@ЦЕЛЫЕ КОЛОНКИ.kod@";
    ASSERT_TRUE(isTableSpec(text));
    const TableSpec s = parseTableSpec(text);
    EXPECT_EQ(s.tableFile, "work.dbf");
    EXPECT_EQ(s.fields, (QStringList{"FAM", "SUMMA", "KOD"}));
    EXPECT_EQ(s.titles, (QStringList{"Фамилия", "Сумма", ""})); // the trailing comma adds an empty item
    EXPECT_EQ(s.widths, (QList<int>{100, 60, 30}));
    // An empty item keeps its place, so the entries of all the lists still line up by column.
    EXPECT_EQ(s.styleCodes, (QStringList{"J", "", "P"}));
    EXPECT_EQ(s.fontSizes, (QList<int>{10, 9, 8}));
    // The totals are trimmed at the ends but not split; the blanks inside stay.
    EXPECT_EQ(s.totals, "2, 5 , 6 ОБЩИЕ");
    EXPECT_EQ(s.integerColumns, "kod");

    PrintNumericFields = "LK,";
    PrintTotals = "1,2";
    applyTableSpec(s);
    EXPECT_EQ(PrintWorkFieldNames, s.fields);
    EXPECT_EQ(PrintWorkWidths, s.widths);
    // Integer columns are added to the list already there, in capitals and with a comma after
    // them, while the totals are replaced.
    EXPECT_EQ(PrintNumericFields, "LK,KOD,");
    EXPECT_EQ(PrintTableFile, "work.dbf");
    EXPECT_EQ(PrintTotals, "2, 5 , 6 ОБЩИЕ");

    // without the optional sections: no totals, an empty integer list
    const TableSpec plain = parseTableSpec("@ВЫХОДНОЙ ФАЙЛ.t@ПОЛЯ.A@НАЗВАНИЯ.a@РАЗМЕР.5@ШРИФТ НАЗВАНИЕ.x"
                                           "@ШРИФТ СТИЛЬ.@ШРИФТ РАЗМЕР.10@");
    applyTableSpec(plain);
    EXPECT_EQ(PrintTotals, "");
    // An empty section gives a list with one empty item and not an empty list, so the single
    // column still has its style code.
    EXPECT_EQ(PrintWorkStyleCodes, QStringList{""});
    EXPECT_EQ(PrintNumericFields, "LK,KOD,,");

    // a value no "@" follows reads as empty: the last size is no integer
    EXPECT_THROW(parseTableSpec("@ВЫХОДНОЙ ФАЙЛ.t@ПОЛЯ.A@НАЗВАНИЯ.a@РАЗМЕР.5@ШРИФТ НАЗВАНИЕ.x"
                                "@ШРИФТ СТИЛЬ.@ШРИФТ РАЗМЕР.10"),
                 ProcedureError);
    EXPECT_THROW(parseTableSpec("@ВЫХОДНОЙ ФАЙЛ.t@ПОЛЯ.A@НАЗВАНИЯ.a@РАЗМЕР.5,x@ШРИФТ НАЗВАНИЕ.x"
                                "@ШРИФТ СТИЛЬ.@ШРИФТ РАЗМЕР.10@"),
                 ProcedureError);
    // a missing required section is named
    try {
        parseTableSpec("@ВЫХОДНОЙ ФАЙЛ.t@ПОЛЯ.A@");
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const ProcedureError &e) {
        EXPECT_TRUE(e.message().contains("@НАЗВАНИЯ.")) << e.message().toStdString();
    }
}

TEST(PrintDirectives, FramesAndPictures)
{
    const BoxSpec f = parseBox("@РАМКА[ 10, 20 ,300,40 ]", FrameKey);
    EXPECT_EQ(f.left, 10);
    EXPECT_EQ(f.top, 20);
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.height, 40);
    const BoxSpec p = parseBox("@РИСУНОК[0,0,100,50, DOCUM\\chart 1.bmp ]", PictureKey);
    // Blanks around the name go, but the one inside it and the backslash stay as written.
    EXPECT_EQ(p.file, "DOCUM\\chart 1.bmp");
    // All four numbers are required; there is no default for the height.
    EXPECT_THROW(parseBox("@РАМКА[10,20,300]", FrameKey), ProcedureError);
}
