// The print export from the element model.
#include "FormsTestSupport.h"
#include "forms/FormPrintExport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using K = ElementKind;

// Checks how FormPrintExport turns the visible elements of a form model into lines of print
// commands. modelOf() takes the same two passes over one text that the order of calls requires:
// build() creates the elements, then applyText() sets their properties, which needs the elements
// to exist. input() supplies the coefficient and the interface font, and the tests compare single
// lines by their position in the result.
FormModel modelOf(const QString &description)
{
    FormModel m;
    m.build(description);
    RecordedActions a;
    FormStatements::applyText(m, a, description);
    return m;
}

FormPrintExport::Input input(double kfsl = 1)
{
    FormPrintExport::Input in;
    in.kfsl = kfsl;
    in.interfaceFontName = q("Arial");
    in.interfaceFontSize = 10;
    return in;
}

TEST(FormPrintExportTest, VisibleElementsOnlyAndTheCoefficients)
{
    FormFolder folder;
    const FormModel m = modelOf(q("#ФОРМА.ПЛОТНОСТЬ СТРОК.:=1#ФОРМА.ПЛОТНОСТЬ СЛОВ.:=1"
                                  "#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ1.X.:=101#ТЕКСТ1.ЗНАЧЕНИЕ.:=А#ТЕКСТ1.ПОЛУЖИРНЫЙ."
                                  "#ТЕКСТ2.ВКЛЮЧИТЬ.#ТЕКСТ3.ВКЛЮЧИТЬ.#ТЕКСТ3.ПОДЧЕРКНУТЫЙ.#ВВОД-СТРОКА1.ВЫКЛЮЧИТЬ."
                                  "#РАМКА1.ВКЛЮЧИТЬ.#ВВОД-ЧИСЛО1.ВКЛЮЧИТЬ.#ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.:=0"));
    const QStringList lines = FormPrintExport::lines(m, input());
    // A short export is filled up with empty lines to 1000; this is no upper limit, since the
    // two-copy test gets 1202.
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines[0], q("@ТЕКСТШРИФТ.НАЗВАНИЕ.[Arial]ШРИФТ.СТИЛЬ.[Полужирный]ШРИФТ.РАЗМЕР.[10]"
                          "КООРДИНАТА.X.[121]КООРДИНАТА.Y.[0]А"));
    EXPECT_TRUE(lines[2].contains(q("ШРИФТ.СТИЛЬ.[Нормальный]")));
    // The number input holding zero is exported; the sunken frame is not.
    EXPECT_TRUE(lines[3].contains(q("ШРИФТ.НАЗВАНИЕ.[Courier]")));
    EXPECT_TRUE(lines[4].isEmpty());
    // Half of 121 is 60.5 and the export gives 60, not 61. The closing bracket is compared too, so
    // that 600 or 60.5 would not pass.
    EXPECT_EQ(FormPrintExport::lines(m, input(0.5))[0].section(q("X.["), 1).left(3), q("60]"));

    FormModel skip = m;
    skip.SkipZeroNumbers = true;
    EXPECT_TRUE(FormPrintExport::lines(skip, input())[3].isEmpty());
}

TEST(FormPrintExportTest, NotebookPagesAndPageBreaks)
{
    FormFolder folder;
    const FormModel m = modelOf(q("#БЛОКНОТ-СТРАНИЦА2.ВКЛЮЧИТЬ.#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ1.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=1"
                                  "#ТЕКСТ2.ВКЛЮЧИТЬ.#ТЕКСТ2.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=2#ТЕКСТ3.ВКЛЮЧИТЬ."
                                  "#ТЕКСТ1.РАСПОЛОЖЕН НА СТРАНИЦЕ.:=7"));
    const QStringList lines = FormPrintExport::lines(m, input());
    EXPECT_TRUE(lines[0].startsWith(q("@ТЕКСТ")));
    EXPECT_EQ(lines[1], q("@ТЕКСТ@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ."));
    EXPECT_TRUE(lines[2].startsWith(q("@ТЕКСТ")));
    EXPECT_EQ(lines[3], q("@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ."));
    EXPECT_TRUE(lines[4].isEmpty()) << "text 3 lies on no page";
}

TEST(FormPrintExportTest, ALongExportWithTwoCopiesLosesNothing)
{
    FormFolder folder;
    QString d = q("#ФОРМА.ДВА ЭКЗЕМПЛЯРА.");
    for (int i = 1; i <= 600; ++i)
        d += q("#ТЕКСТ%1.ВКЛЮЧИТЬ.").arg(i);
    const QStringList lines = FormPrintExport::lines(modelOf(d), input());
    ASSERT_EQ(lines.size(), 1202);
    EXPECT_TRUE(lines[600].isEmpty());
    EXPECT_EQ(lines[601], q("@ВТОРОЙ ЭКЗЕМПЛЯР"));
    EXPECT_EQ(lines[1201], lines[599]);
}

} // namespace

namespace {

TEST(FormPrintExportTest, APictureIsNamedByItsHint)
{
    FormFolder folder;
    QImage(4, 4, QImage::Format_RGB32).save(folder.dir.file(q("photo.png")));
    const QString picture = q("#ФОРМА.ПЛОТНОСТЬ СТРОК.:=1#ФОРМА.ПЛОТНОСТЬ СЛОВ.:=1"
                              "#РИСУНОК1.ВКЛЮЧИТЬ.#РИСУНОК1.НАЗВАНИЕ ФАЙЛА.:= photo.png ");
    EXPECT_TRUE(FormPrintExport::lines(modelOf(picture), input())[0].endsWith(q(",photo.png]")));
    // After "МЕТКА.ИМЯ." the hint no longer holds the file name.
    const QStringList named = FormPrintExport::lines(modelOf(picture + q("#РИСУНОК1.МЕТКА.ИМЯ.:=Подпись")), input());
    EXPECT_EQ(named[0], q("@РИСУНОК[0,0,0,0,Подпись]"));
}

} // namespace
