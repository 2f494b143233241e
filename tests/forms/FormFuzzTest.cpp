// Damaged form descriptions: the ones that once made the counting take all
// memory, as fixtures, and a bounded random run over the reader.
#include "FormsTestSupport.h"
#include "FuzzForms.h"
#include "forms/TFormHard.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <random>
#include <gtest/gtest.h>

namespace {

// Feeds damaged and random form descriptions to the reader and checks that they end in a message
// or in a bounded number of elements instead of taking all memory. fixture() turns a stored
// description into text; the tests hand such text to a bare FormModel, to a real TFormHard window,
// or to fuzzFormOnce, whose result they read as a number of elements. Each test first makes a
// FormFolder, through which the window test also writes the layout file and reads the messages
// back.
QString fixture(const char *name)
{
    QFile f(QStringLiteral(VELNOR_TEST_DIR "/fixtures/damaged/") + q(name));
    // A file that cannot be opened gives an empty text here, not a failure, so a test that depends
    // on the content has to check for it.
    return f.open(QIODevice::ReadOnly) ? decodeFileText(f.readAll()) : QString();
}

TEST(DamagedFormTest, ElementNumbersPastTheMaximumAreTheCountingError)
{
    FormFolder folder;
    struct Case { const char *file; const char *error; };
    const Case cases[] = {
        {"panel_number.frm", "\"100000000\" - неверное число"},
        {"text_number.frm", "\"99999999\" - неверное число"},
        {"frame_overflow.frm", "\"99999999999\" - неверное число"},
        {"number_in_value.frm", "\"500000000\" - неверное число"},
        {"page_number.frm", "\"3000000\" - неверное число"},
        {"just_over.frm", "\"2001\" - неверное число"},
    };
    for (const Case &c : cases) {
        const QString text = fixture(c.file);
        // Without this stop a missing fixture would be built as an empty description and show up
        // as a missing error.
        ASSERT_FALSE(text.isEmpty()) << c.file;
        FormModel m;
        try {
            m.build(text);
            ADD_FAILURE() << c.file;
        } catch (const StatementError &e) {
            EXPECT_EQ(e.message(), q(c.error)) << c.file;
        }
        // The number is refused before the first element is made, so a failed build leaves no
        // partly filled model.
        EXPECT_TRUE(m.elements.isEmpty()) << c.file;
    }
    // The highest number a description may use still makes its elements.
    FormModel atMax;
    atMax.build(q("#ТЕКСТ%1.ВКЛЮЧИТЬ.").arg(MaxElementNumber));
    // Naming one number creates the lower ones too, so a single statement gives as many elements
    // as its number.
    EXPECT_EQ(atMax.elements.size(), MaxElementNumber);
    EXPECT_EQ(atMax.elementByName(ElementKind::Text, q("label%1").arg(MaxElementNumber))->number, MaxElementNumber);
}

TEST(DamagedFormTest, TheWindowOpensDamagedDescriptionsWithAMessage)
{
    for (const char *file : {"panel_number.frm", "panel_cycle.frm", "fragments.frm"}) {
        FormFolder folder;
        folder.writeForm(q("x1.frm"), fixture(file));
        FormLayoutFile = q("x1.frm");
        // These names are globals, and the window is already built when its constructor returns,
        // so they have to be set before it.
        FormFillFile = FormProcessingFile = FormTransitionFile = QString();
        // QPointer turns null if the window is destroyed while events run, and the delete below
        // then does nothing.
        QPointer<TFormHard> w = new TFormHard;
        EXPECT_LE(w->model().elements.size(), 3) << file;
        if (QString(q(file)) == q("panel_number.frm")) {
            EXPECT_FALSE(w->formReady());
            EXPECT_EQ(folder.messages, QStringList{q("\"100000000\" - неверное число")});
        }
        w->show();
        QCoreApplication::processEvents();
        delete w;
    }
}

TEST(DamagedFormTest, FragmentsAndCyclesEndWithoutACrash)
{
    FormFolder folder;
    for (const char *file : {"panel_cycle.frm", "fragments.frm"})
        EXPECT_GE(fuzzFormOnce(fixture(file)), 0) << file;
}

// Random descriptions from the language's own words: no crash, no hang,
// never more elements than the maximum allows.
TEST(DamagedFormTest, RandomDescriptions)
{
    FormFolder folder;
    const QStringList kinds{q("ТЕКСТ"),       q("ВВОД-СТРОКА"), q("ВВОД-ЧИСЛО"),     q("ВВОД-ШАБЛОН"),
                            q("ВВОД-ДАТА"),   q("ВВОД-СПИСОК"), q("РИСУНОК"),        q("РЕДАКТОР"),
                            q("РАМКА"),       q("КНОПКА-ЦВЕТНАЯ"), q("КНОПКА-СТРЕЛКИ"), q("КНОПКА-ОТМЕТКА"),
                            q("БЛОКНОТ-СТРАНИЦА"), q("ПАНЕЛЬ"), q("ИНДИКАТОР-БД"),   q("ВВОД-ТАБЛИЦА"),
                            q("ДИАГРАММА"),   q("ГРАФИК"),      q("БЛОКНОТ"),        q("ФОРМА"), q("ПЕЧАТЬ")};
    const QStringList words{q("ВКЛЮЧИТЬ."), q("ВЫКЛЮЧИТЬ."), q("X."), q("Y."), q("ШИРИНА."), q("ЗНАЧЕНИЕ."),
                            q("РАСПОЛОЖЕН НА СТРАНИЦЕ."), q("РАСПОЛОЖЕН НА ПАНЕЛИ."), q("ПОСЛЕДОВАТЕЛЬНОСТЬ."),
                            q("ПОЛЯ."), q("НАЗВАНИЯ."), q("КОЛОНКА."), q("НОМЕР."), q("ТАБЛИЦА."), q("ЦВЕТ."),
                            q("ДОБАВИТЬ."), q("УДАЛИТЬ."), q("СДВИГ."), q("ФОРМАТ ВВОДА."), q("ОТМЕТИТЬ."),
                            q("ГОРЯЧАЯ КЛАВИША."), q("ВЫРАВНИВАНИЕ."), q("ВНИЗ."), q("ТЕКУЩАЯ СТРАНИЦА."),
                            q("ВЫХОД ИЗ КАРТОЧКИ."), q("МЕТКА."), q("ИМЯ."), q("."), q("")};
    const QStringList values{q(""), q("1"), q("-5"), q("2000"), q("99999999"), q("1,2,3"), q("КРАСНЫЙ"),
                             q("ТЕКСТ3."), q("01.02.2024"), q("~~0.00"), q("a;b;"), q("2147483648")};
    // The fixed seed gives the same 300 descriptions on every run, so a failure can be repeated.
    std::mt19937 g(20261216);
    const auto pick = [&g](const QStringList &l) { return l[int(g() % l.size())]; };
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int statements = 1 + int(g() % 12);
        for (int i = 0; i < statements; ++i) {
            text += q("#") + pick(kinds);
            if (g() % 3)
                text += QString::number(int(g() % 40));
            // These digits join those of the step before: 12 followed by 34567 reads as number
            // 1234567.
            if (g() % 5 == 0)
                text += QString::number(g() % 100000000u);
            text += q(".") + pick(words);
            // A second word makes compound statements, such as "X." and "Y." giving "X.Y.".
            if (g() % 2)
                text += pick(words);
            if (g() % 2)
                text += q(":=") + pick(values);
        }
        const qsizetype elements = fuzzFormOnce(text);
        // Each kind may reach the maximum by itself, hence the product as the limit.
        ASSERT_LE(elements, qsizetype(ElementKindCount) * MaxElementNumber) << text.toStdString();
    }
}

} // namespace
