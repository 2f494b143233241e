// The description reader without a window: counting, splitting, the
// statements and the properties they give, the messages of bad statements.
#include "FormsTestSupport.h"
#include "platform/db/DbfTable.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using K = ElementKind;

// Checks the description reader on bare models: splitting and conversions first, then counting,
// then the effect of single statements, and last the exchange files and tables. Built runs a
// description through both passes, build() to create the elements and applyText() to change them,
// and keeps the outcome for the test to inspect. Actions that need a window, such as focus or
// running a section, go to RecordedActions, which lists them as text. Some statements also write
// to files or to global print settings, so those tests make a FormFolder before they build.
struct Built {
    FormModel model;
    RecordedActions actions;
    // False has two causes: a StatementError, which also fills error, or applyText() returning
    // false, as at the exit statement, which leaves error empty.
    bool ok = true;
    QString error;
    explicit Built(const QString &description, bool ready = false)
    {
        try {
            model.build(description);
            // Set between the two passes because statements act differently on a ready form: some
            // are deferred to "CheckF" while it is false.
            model.FormReady = ready;
            ok = FormStatements::applyText(model, actions, description);
        } catch (const StatementError &e) {
            ok = false;
            error = e.message();
        }
    }
    // Dereferences without a check, so the description must name this kind with number n or a
    // higher one.
    FormElement &el(K kind, int n) { return *model.element(kind, n); }
};

TEST(FormTextTest, SplittingDropsTheLeadAndTrimsEachStatement)
{
    // The blank stretch between two "#" stays in the list as an empty statement, so positions in
    // the result match the "#" signs in the text.
    EXPECT_EQ(FormText::splitStatements(q("комментарий #ТЕКСТ1.ВКЛЮЧИТЬ.\r\n  #  #ТЕКСТ2.X.:=5 \n")),
              (QStringList{q("ТЕКСТ1.ВКЛЮЧИТЬ."), QString(), q("ТЕКСТ2.X.:=5")}));
    // Without "#" the whole text is one statement.
    EXPECT_EQ(FormText::splitStatements(q(" ТЕКСТ1.ВКЛЮЧИТЬ. ")), QStringList{q("ТЕКСТ1.ВКЛЮЧИТЬ.")});
}

TEST(FormTextTest, ConversionsGiveThePlatformsMessages)
{
    EXPECT_EQ(FormText::toInteger(q("  -12")), -12);
    EXPECT_EQ(FormText::toInteger(q("+7")), 7);
    // Blanks are accepted in front of a number but not after it: "  -12" converts above, while "12
    // " is an error.
    for (const char *bad : {"", "12 ", "1.5", "ЗАЯВЛЕНИЯ", "|120|"}) {
        try {
            FormText::toInteger(q(bad));
            ADD_FAILURE() << bad;
        } catch (const StatementError &e) {
            // The message quotes the text exactly as it was passed in, trailing blank included.
            EXPECT_EQ(e.message(), q("\"%1\" - неверное число").arg(q(bad)));
        }
    }
    EXPECT_EQ(FormText::toDate(q("05.03.2024")), QDate(2024, 3, 5));
    EXPECT_THROW(FormText::toDate(q("31.02.2024")), StatementError);
    EXPECT_DOUBLE_EQ(FormText::toDecimal(q("1.25")), 1.25);
    // Only the point separates decimals here, although the value of a number input, further down,
    // may be written with a comma.
    EXPECT_THROW(FormText::toDecimal(q("1,25")), StatementError);
}

TEST(FormModelTest, CountsTheHighestNumberOfEachKind)
{
    // The numbers come out of order and with gaps on purpose: the count is the highest number
    // seen, so texts 3 and 1 make three texts.
    Built b(q("#ТЕКСТ3.ЗНАЧЕНИЕ.:=Фамилия#ТЕКСТ1.ВКЛЮЧИТЬ.#БЛОКНОТ-СТРАНИЦА3.ЗНАЧЕНИЕ.:=В"
              "#БЛОКНОТ-СТРАНИЦА1.ВКЛЮЧИТЬ.#БЛОКНОТ-СТРАНИЦА2.ВКЛЮЧИТЬ.#ВВОД-ЧИСЛО2.X.:=1"));
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(b.model.counts[int(K::Text)], 3);
    EXPECT_EQ(b.model.counts[int(K::NumberInput)], 2);
    EXPECT_EQ(b.model.pageCount, 3);
    EXPECT_TRUE(b.model.hasNotebook);
    // One list per page, including pages that hold no elements.
    EXPECT_EQ(b.model.PageElementLists.size(), 3);
    // Text 2 exists, hidden and empty.
    ASSERT_NE(b.model.element(K::Text, 2), nullptr);
    EXPECT_FALSE(b.el(K::Text, 2).visible);
    EXPECT_TRUE(b.el(K::Text, 2).value.isEmpty());
    EXPECT_EQ(b.el(K::Text, 3).value, q("Фамилия"));
    // Page 1 is given no value in the description and therefore shows the default title with its
    // number.
    EXPECT_EQ(b.el(K::Page, 1).value, q("Страница 1"));
}

TEST(FormModelTest, ACountThatIsNoNumberStopsTheBuild)
{
    // The counting looks inside values too. It finds the kind word "ТЕКСТ" there and takes what
    // follows, up to the full stop, as its number, so an innocent value can stop the whole build.
    Built b(q("#ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:=ТЕКСТ ЗАЯВЛЕНИЯ."));
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.error, q("\"ЗАЯВЛЕНИЯ\" - неверное число"));
    EXPECT_TRUE(b.model.elements.isEmpty());
}

TEST(FormModelTest, NumberMaskOfTheWindow)
{
    FormModel m;
    m.build(q("#ФОРМА.ФОРМАТ ВВОД-ЧИСЛО.:='~~~~~~9.99;1; '#ВВОД-ЧИСЛО1.ВКЛЮЧИТЬ."));
    // Each "~" becomes "#" and the enclosing quotes go, but the blank after the last semicolon is
    // part of the mask and stays.
    EXPECT_EQ(m.numberMask, q("######9.99;1; "));
    EXPECT_EQ(m.element(K::NumberInput, 1)->editMask, q("######9.99;1; "));
    FormModel plain;
    plain.build(q("#ВВОД-ЧИСЛО1.ВКЛЮЧИТЬ."));
    // Without a mask of the form's own, number inputs get this default; the backslash makes the
    // point a literal character.
    EXPECT_EQ(plain.element(K::NumberInput, 1)->editMask, q("###########9\\.99;1; "));
}

// Statement -> what it gives, one row per case.
struct Case {
    const char *statements;
    // Gets the finished Built, so a row can look at the model, at the recorded actions and at
    // whether the text ran to its end.
    std::function<void(Built &)> check;
};

TEST(FormStatementsTest, StatementsAndThePropertiesTheyGive)
{
    // Put in front of every row so that the elements it uses exist. Naming Text 2, input 2 and
    // panel 2 also creates number 1 of each, and the statements set nothing but X.
    const QString all = q("#ТЕКСТ2.X.:=0#ВВОД-СТРОКА2.X.:=0#РЕДАКТОР1.X.:=0#ВВОД-ДАТА1.X.:=0#ВВОД-ЧИСЛО1.X.:=0"
                          "#ВВОД-ШАБЛОН1.X.:=0#ВВОД-СПИСОК1.X.:=0#РАМКА1.X.:=0#КНОПКА-ЦВЕТНАЯ1.X.:=0"
                          "#КНОПКА-СТРЕЛКИ1.X.:=0#КНОПКА-ОТМЕТКА1.X.:=0#ПАНЕЛЬ2.X.:=0#ИНДИКАТОР-БД1.X.:=0");
    // Small differences between rows matter. A value keeps its leading blank while a font name is
    // trimmed; kind words must be in capitals while colour names need not be; an unknown colour
    // gives 0. The rows that use the current date expect 15.03.2024, so the test surroundings must
    // hold that day fixed.
    const QList<Case> cases{
        {"#ТЕКСТ1.X.Y.:=100", [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).x, 100); EXPECT_EQ(b.el(K::Text, 1).y, 100); }},
        {"#ВВОД-СТРОКА1.НЕДОСТУПНО.", [](Built &b) { EXPECT_FALSE(b.el(K::StringInput, 1).enabled); }},
        {"#ВВОД-СТРОКА1.ДОСТУПНО.", [](Built &b) { EXPECT_TRUE(b.el(K::StringInput, 1).enabled); }},
        {"#ТЕКСТ1.ЗНАЧЕНИЕ.:= Фамилия", [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).value, q(" Фамилия")); }},
        {"#ТЕКСТ1.ЗНАЧЕНИЕ.:=а\r\nб := в", [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).value, q("а\r\nб := в")); }},
        {"#ТЕКСТ1. ВКЛЮЧИТЬ.", [](Built &b) { EXPECT_TRUE(b.el(K::Text, 1).visible); }},
        {"#ТЕКСТ1.ВКЛЮЧИТЬ.:=", [](Built &b) { EXPECT_TRUE(b.el(K::Text, 1).visible); }},
        {"#ТЕКСТ1.МЕТКА.ВКЛЮЧИТЬ.", [](Built &b) { EXPECT_FALSE(b.el(K::Text, 1).visible); EXPECT_TRUE(b.el(K::Text, 1).hintShown); }},
        {"#текст1.ВКЛЮЧИТЬ.", [](Built &b) { EXPECT_FALSE(b.el(K::Text, 1).visible); }},
        {"#ТЕКСТ1.МЕТКА.ИМЯ.:=Подсказка", [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).hint, q("Подсказка")); }},
        {"#ТЕКСТ1.ЦВЕТ.:=красный", [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).colour, 0x0000FF); }},
        {"#ТЕКСТ1.ЦВЕТ.:=что-то", [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).colour, 0); }},
        {"#ТЕКСТ1.ПОЛУЖИРНЫЙ-НАКЛОННЫЙ.", [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).fontStyle, FontStyle::Bold | FontStyle::Italic); }},
        {"#ТЕКСТ1.ПОЛУЖИРНЫЙ-НАКЛОННЫЙ-ПОДЧЕРКНУТЫЙ.",
         [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).fontStyle, FontStyle::Bold | FontStyle::Italic | FontStyle::Underline); }},
        {"#ТЕКСТ1.ШРИФТ.РАЗМЕР.:=12", [](Built &) {}}, // "12" as font name, then size 12
        {"#ВВОД-СТРОКА1.ШРИФТ.:= Arial ", [](Built &b) { EXPECT_EQ(b.el(K::StringInput, 1).fontName, q("Arial")); }},
        {"#ВВОД-СТРОКА1.НЕ РЕДАКТИРОВАТЬ.", [](Built &b) { EXPECT_TRUE(b.el(K::StringInput, 1).readOnly); }},
        {"#ВВОД-СТРОКА1.ДЛИНА СТРОКИ.:=10", [](Built &b) { EXPECT_EQ(b.el(K::StringInput, 1).maxLength, 10); }},
        {"#ВВОД-СТРОКА1.СКРЫТЫЙ ВВОД.:=*", [](Built &b) { EXPECT_EQ(b.el(K::StringInput, 1).passwordChar, QChar(u'*')); }},
        {"#ВВОД-СТРОКА1.АВТОВЫБОР.ВКЛЮЧИТЬ.", [](Built &b) { EXPECT_TRUE(b.el(K::StringInput, 1).autoSelect); }},
        {"#ВВОД-СТРОКА1.ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ.", [](Built &b) { EXPECT_FALSE(b.el(K::StringInput, 1).tabStop); }},
        {"#ВВОД-СТРОКА2.ПОСЛЕДОВАТЕЛЬНОСТЬ.:=0",
         [](Built &b) {
             // The sequence holds indexes into elements, not names. Place 0 moves the second input
             // ahead of the first, which is pushed back to place 1.
             const auto &seq = b.model.tabSequence;
             EXPECT_EQ(b.model.elements[seq[0]].name, q("Edit2"));
             EXPECT_EQ(b.model.elements[seq[1]].name, q("Edit1"));
         }},
        {"#РЕДАКТОР1.НЕ РЕДАКТИРОВАТЬ.", [](Built &b) { EXPECT_TRUE(b.el(K::Editor, 1).readOnly); EXPECT_FALSE(b.el(K::Editor, 1).tabStop); }},
        {"#РЕДАКТОР1.НЕ РЕДАКТИРОВАТЬ.#РЕДАКТОР1.РЕДАКТИРОВАТЬ.", [](Built &b) { EXPECT_TRUE(b.el(K::Editor, 1).tabStop); }},
        {"#РЕДАКТОР1.ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ.", [](Built &b) { EXPECT_TRUE(b.el(K::Editor, 1).tabStop); }},
        {"#ВВОД-ДАТА1.ЗНАЧЕНИЕ.", [](Built &b) { EXPECT_EQ(b.el(K::DateInput, 1).date, QDate(2024, 3, 15)); }},
        {"#ВВОД-ДАТА1.ЗНАЧЕНИЕ.#ВВОД-ДАТА1.СДВИГ.:=-1", [](Built &b) { EXPECT_EQ(b.el(K::DateInput, 1).date, QDate(2024, 3, 14)); }},
        {"#ВВОД-ДАТА1.ЗНАЧЕНИЕ.:=01.02.2023", [](Built &b) { EXPECT_EQ(b.el(K::DateInput, 1).date, QDate(2023, 2, 1)); }},
        {"#ВВОД-ДАТА1.ЗНАЧЕНИЕ.:=ТЕКУЩАЯ ДАТА.", [](Built &b) { EXPECT_EQ(b.el(K::DateInput, 1).date, QDate(2024, 3, 15)); }},
        {"#ВВОД-ДАТА1.ФОРМАТ-ДЛИННЫЙ.", [](Built &b) { EXPECT_TRUE(b.el(K::DateInput, 1).longDateFormat); }},
        {"#ВВОД-ЧИСЛО1.ЗНАЧЕНИЕ.:=1 234,5", [](Built &b) { EXPECT_EQ(b.el(K::NumberInput, 1).value.trimmed(), q("1 234.00")); }},
        {"#ВВОД-ЧИСЛО1.ФОРМАТ ВВОДА.:='~~9.9;1;'",
         [](Built &b) { EXPECT_EQ(b.el(K::NumberInput, 1).editMask, q("##9.9;1; ")); }},
        {"#ВВОД-ЧИСЛО1.ФОРМАТ ВВОДА.:=", [](Built &b) { EXPECT_EQ(b.el(K::NumberInput, 1).editMask, q("###########9\\.99;1; ")); }},
        {"#ВВОД-ШАБЛОН1.ШАБЛОН.:=99~99;1;_", [](Built &b) { EXPECT_EQ(b.el(K::TemplateInput, 1).editMask, q("99~99;1;_")); }},
        {"#ВВОД-ШАБЛОН1.ШАБЛОН.:=99", [](Built &b) { EXPECT_EQ(b.el(K::TemplateInput, 1).editMask, q("99 ")); }},
        {"#ВВОД-СПИСОК1.СТРОКИ СПИСКА.\r\nМужской\r\nЖенский",
         [](Built &b) { EXPECT_EQ(b.el(K::List, 1).lines, (QStringList{q("Мужской"), q("Женский")})); }},
        {"#ВВОД-СПИСОК1.СТРОКИ СПИСКА.\r\nМужской;Женский;",
         [](Built &b) { EXPECT_EQ(b.el(K::List, 1).lines, (QStringList{q("Мужской"), q("Женский"), QString()})); }},
        {"#ВВОД-СПИСОК1.ЗНАЧЕНИЕ.:=Б#ВВОД-СПИСОК1.ДОБАВИТЬ.:=в#ВВОД-СПИСОК1.ДОБАВИТЬ.:=а#ВВОД-СПИСОК1.УДАЛИТЬ.:=5"
         "#ВВОД-СПИСОК1.СОРТИРОВАТЬ.",
         [](Built &b) {
             EXPECT_EQ(b.el(K::List, 1).lines, (QStringList{q("а"), q("в")}));
             // The value is independent of the lines: it stays "Б" although the list holds no such
             // line.
             EXPECT_EQ(b.el(K::List, 1).value, q("Б"));
         }},
        {"#ВВОД-СПИСОК1.ТОЛЬКО ВЫБОР.", [](Built &b) { EXPECT_TRUE(b.el(K::List, 1).choiceOnly); }},
        {"#ВВОД-СПИСОК1.ОТКРЫТЬ.", [](Built &b) { EXPECT_EQ(b.actions.done, QStringList{q("open ComboBox1")}); }},
        {"#РАМКА1.РАМКА.", [](Built &b) { EXPECT_TRUE(b.el(K::Frame, 1).frameLine); }},
        {"#РАМКА1.УГЛУБЛЕНИЕ.", [](Built &b) { EXPECT_FALSE(b.el(K::Frame, 1).frameLine); }},
        {"#КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Записать", [](Built &b) { EXPECT_EQ(b.el(K::ColourButton, 1).value, q("Записать")); }},
        {"#КНОПКА-ЦВЕТНАЯ1.ГОРЯЧАЯ КЛАВИША.:=3113",
         [](Built &b) {
             // Codes and element names are two parallel lists, so an entry has to stand at the
             // same position in both.
             EXPECT_EQ(b.model.HotKeyCodes, QList<int>{3113});
             EXPECT_EQ(b.model.HotKeyElements, QStringList{q("BitBtn1")});
         }},
        {"#КНОПКА-ЦВЕТНАЯ1.ПИКТОГРАММА СНИЗУ.", [](Built &b) { EXPECT_EQ(b.el(K::ColourButton, 1).glyphLayout, 2); }},
        {"#КНОПКА-ЦВЕТНАЯ1.НАЖАТЬ.", [](Built &b) { EXPECT_EQ(b.actions.done, QStringList{q("run BitBtn1")}); }},
        {"#КНОПКА-СТРЕЛКИ1.АССОЦИАЦИЯ.:= ВВОД-СТРОКА2 #КНОПКА-СТРЕЛКИ1.МАКСИМУМ.:=9#КНОПКА-СТРЕЛКИ1.ЗНАЧЕНИЕ.:=12",
         [](Built &b) {
             // The element is named in the words of the description, with blanks around it, and is
             // stored under its control name. The next row shows that naming an input that does
             // not exist leaves the association empty.
             EXPECT_EQ(b.el(K::ArrowButton, 1).association, q("Edit2"));
             // The maximum of 9 is set before the value, so 12 is cut to 9.
             EXPECT_EQ(b.el(K::ArrowButton, 1).position, 9);
             // The associated input receives the limited position, not the 12 that was written.
             EXPECT_EQ(b.el(K::StringInput, 2).value, q("9"));
         }},
        {"#КНОПКА-СТРЕЛКИ1.АССОЦИАЦИЯ.:=ВВОД-СТРОКА7", [](Built &b) { EXPECT_TRUE(b.el(K::ArrowButton, 1).association.isEmpty()); }},
        {"#КНОПКА-ОТМЕТКА1.ОТМЕТКА СПРАВА.", [](Built &b) { EXPECT_TRUE(b.el(K::CheckMark, 1).boxRight); }},
        {"#ПАНЕЛЬ1.ВНУТРЕННИЙ.УГЛУБЛЕНИЕ.#ПАНЕЛЬ1.ВЫРАВНИВАНИЕ.ВНИЗ.",
         [](Built &b) { EXPECT_EQ(b.el(K::Panel, 1).innerBevel, 1); EXPECT_EQ(b.el(K::Panel, 1).align, 4); }},
        {"#ТЕКСТ1.РАСПОЛОЖЕН НА ПАНЕЛИ.:=2",
         [](Built &b) { EXPECT_TRUE((b.el(K::Text, 1).parent == ElementParent{ElementParent::Panel, 2})); }},
        {"#ТЕКСТ1.РАСПОЛОЖЕН НА ПАНЕЛИ.:=9",
         [](Built &b) { EXPECT_EQ(b.el(K::Text, 1).parent.kind, ElementParent::None); }},
        {"#ПАНЕЛЬ1.РАСПОЛОЖЕН НА ПАНЕЛИ.:=2#ПАНЕЛЬ2.РАСПОЛОЖЕН НА ПАНЕЛИ.:=1#ПАНЕЛЬ1.РАСПОЛОЖЕН НА ПАНЕЛИ.:=1",
         [](Built &b) {
             // A panel never ends up inside itself.
             EXPECT_EQ(b.el(K::Panel, 1).parent.number, 2);
             // Panel 1 goes into panel 2 first. Putting panel 2 into panel 1 would then close a
             // circle, so it is refused and panel 2 stays on the window; the last statement, panel
             // 1 into itself, is refused as well and leaves its parent at 2.
             EXPECT_EQ(b.el(K::Panel, 2).parent.kind, ElementParent::Window);
         }},
        {"#ИНДИКАТОР-БД1.ИСТОЧНИК ДАННЫХ.:=ВВОД-ТАБЛИЦАTab#ИНДИКАТОР-БД1.ПОЛЕ ДАННЫХ.:=FIO",
         [](Built &b) {
             // The kind word is replaced by the prefix of the data source's name, and the rest,
             // "Tab", is kept as written.
             EXPECT_EQ(b.el(K::DbIndicator, 1).dataSource, q("DataSourceTab"));
             EXPECT_EQ(b.el(K::DbIndicator, 1).dataField, q("FIO"));
         }},
        {"#ВВОД-СТРОКА1.ОБРАБОТКА.ВХОД.", [](Built &b) { EXPECT_EQ(b.actions.done, QStringList{q("run Edit1-ВХОД")}); }},
        {"#ВВОД-СТРОКА1.ФОКУС.", [](Built &b) { EXPECT_EQ(b.actions.done, QStringList{q("focus Edit1")}); }},
        {"#ТЕКСТ9.ВКЛЮЧИТЬ.#НЕЧТО.ЗНАЧЕНИЕ.:=1", [](Built &b) { EXPECT_TRUE(b.ok); }},
        {"#ФОРМА.ЗАГОЛОВОК.:=Приказ#ФОРМА.ШИРИНА.:=500#ФОРМА.ПОЗИЦИЯ.ПРОИЗВОЛЬНО.#ФОРМА.РАЗМЕРЫ.ИЗМЕНЯЕМЫЙ.",
         [](Built &b) {
             EXPECT_EQ(b.model.caption, q("Приказ"));
             EXPECT_EQ(b.model.width, 500);
             EXPECT_FALSE(b.model.centred);
             EXPECT_TRUE(b.model.sizeable);
         }},
        {"#ФОРМА.ПЛОТНОСТЬ СТРОК.:=1.5#ФОРМА.ПЛОТНОСТЬ СЛОВ.:=2#ФОРМА.ДВА ЭКЗЕМПЛЯРА.#ФОРМА.НЕ ПЕЧАТАТЬ НУЛЕВЫЕ ЧИСЛА.",
         [](Built &b) {
             EXPECT_DOUBLE_EQ(b.model.LineDensity, 1.5);
             EXPECT_DOUBLE_EQ(b.model.WordDensity, 2);
             EXPECT_EQ(b.model.copies, q("2"));
             EXPECT_TRUE(b.model.SkipZeroNumbers);
         }},
        {"#ФОРМА.КУРСОР ВПЕРЕД.", [](Built &b) { EXPECT_EQ(b.actions.done, QStringList{q("forward")}); }},
        {"#ОБРАБОТКА АКТИВИЗАЦИИ.ВКЛЮЧИТЬ.", [](Built &b) { EXPECT_EQ(b.model.activationSwitch, 1); }},
        {"#ТЕКСТ1.ВКЛЮЧИТЬ.#ВЫХОД ИЗ КАРТОЧКИ.#ТЕКСТ2.ВКЛЮЧИТЬ.",
         [](Built &b) {
             // The exit statement ends the text without an error, so ok is false and the statement
             // for text 2 is never reached.
             EXPECT_FALSE(b.ok);
             // The request to close is kept in the model as well as recorded as an action.
             EXPECT_EQ(b.model.CloseAfterProcessing, 1);
             EXPECT_TRUE(b.el(K::Text, 1).visible);
             EXPECT_FALSE(b.el(K::Text, 2).visible);
             EXPECT_EQ(b.actions.done, QStringList{q("stop")});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statements);
        // A new folder for each row keeps files such as "CheckF" of one row away from the next.
        FormFolder folder;
        Built b(all + q(c.statements));
        // The exit row is the one that must not succeed; its own check expects ok to be false.
        if (!QString::fromUtf8(c.statements).contains(q("ВЫХОД ИЗ")))
            EXPECT_TRUE(b.ok) << b.error.toStdString();
        c.check(b);
    }
}

TEST(FormStatementsTest, PrintStatementsSetThePrintSettings)
{
    FormFolder folder;
    // Given a value beforehand, so that a logo that stays can be told from one that was switched
    // off.
    LogoFile = q("logo.bmp");
    Built b(q("#ПЕЧАТЬ.КОЛИЧЕСТВО КОПИЙ.:= 3 #ПЕЧАТЬ.ОРИЕНТАЦИЯ СТРАНИЦЫ.АЛЬБОМНАЯ.#ПЕЧАТЬ.ОТСТУП.СЛЕВА.:=2"
              "#ПЕЧАТЬ.ШРИФТ.:=Arial#ПЕЧАТЬ.ДОБАВИТЬ К РАЗМЕРУ.:=1#ПЕЧАТЬ.НУМЕРАЦИЯ.ВКЛЮЧИТЬ."
              "#ПЕЧАТЬ.ЛОГОТИП.ВЫКЛЮЧИТЬ."));
    ASSERT_TRUE(b.ok);
    // The setting is kept as text, with the blanks around the number removed.
    EXPECT_EQ(PrintCopies, q("3"));
    EXPECT_EQ(PageOrientation, q("L"));
    EXPECT_EQ(PrintLeftMargin, q("2"));
    EXPECT_EQ(PrintFontName, q("Arial"));
    // Naming a font also raises the switch that goes with it; the name alone would not show that.
    EXPECT_EQ(PrintFontNameOn, 1);
    EXPECT_EQ(PrintSizeIncrement, q("1"));
    EXPECT_EQ(PrintFontSizeOn, 0) << "РАЗМЕРУ. is not РАЗМЕР.";
    EXPECT_EQ(PageNumbering, 1);
    EXPECT_EQ(LogoFile, q("logo.bmp")) << "only ВЫЛЮЧИТЬ. switches the logo off";
    Built off(q("#ПЕЧАТЬ.ЛОГОТИП.ВЫЛЮЧИТЬ."));
    EXPECT_TRUE(LogoFile.isEmpty());
    // The print settings are globals and outlive the test, so these switches go back to 0 for the
    // tests that follow.
    PrintFontNameOn = 0;
    PrintSizeIncrementOn = 0;
    PageNumbering = 0;
}

TEST(FormStatementsTest, DeferredStatementsWhileTheWindowIsBuilt)
{
    FormFolder folder;
    // Built leaves the form not ready by default, which is what makes the first two statements
    // wait.
    Built b(q("#ФОРМА.НАЧАЛЬНЫЙ ЭЛЕМЕНТ.:=ВВОД-СТРОКА2#КНОПКА-ОТМЕТКА1.ОТМЕТИТЬ.#ВВОД-СТРОКА2.X.:=1"));
    ASSERT_TRUE(b.ok);
    // The start element is turned into a focus statement, while the check is written down as it
    // stood, so the file can later be applied like any other description.
    EXPECT_EQ(folder.read(q("CheckF")), q("#ВВОД-СТРОКА2.ФОКУС.#КНОПКА-ОТМЕТКА1.ОТМЕТИТЬ."));
    EXPECT_FALSE(b.el(K::CheckMark, 1).checked);

    // Ready: the start element is ignored, a check runs the box's processing
    // only when its state changes.
    QFile::remove(folder.dir.file(q("CheckF")));
    RecordedActions actions;
    // The same model is used again, now ready; the file was removed before, so its absence
    // afterwards proves that nothing was deferred.
    b.model.FormReady = true;
    FormStatements::applyText(b.model, actions,
                              q("#ФОРМА.НАЧАЛЬНЫЙ ЭЛЕМЕНТ.:=ВВОД-СТРОКА2#КНОПКА-ОТМЕТКА1.ОТМЕТИТЬ."
                                "#КНОПКА-ОТМЕТКА1.ОТМЕТИТЬ.#КНОПКА-ОТМЕТКА1.ПУСТОЕ."));
    EXPECT_FALSE(folder.exists(q("CheckF")));
    // Three statements give two runs: the first checks the box, the second finds it checked
    // already and does nothing, and the third clears it.
    EXPECT_EQ(actions.done, (QStringList{q("run CheckBox1"), q("run CheckBox1")}));
    EXPECT_FALSE(b.el(K::CheckMark, 1).checked);
}

TEST(FormStatementsTest, ACaptionOnlyStatementLeavesAnEmptyCheckF)
{
    FormFolder folder;
    Built b(q("#КНОПКА-ОТМЕТКА1.ЗНАЧЕНИЕ.:=Да"));
    ASSERT_TRUE(b.ok);
    // The file exists though there is nothing in it, so its presence alone does not mean that
    // statements are waiting.
    ASSERT_TRUE(folder.exists(q("CheckF")));
    EXPECT_TRUE(folder.read(q("CheckF")).isEmpty());
}

TEST(FormStatementsTest, ThePassEmptiesTheFileAndEndsAtABadStatement)
{
    FormFolder folder;
    FormModel m;
    // This text only creates texts 1 and 2. build() does not carry out the statement, so both are
    // still hidden when the pass begins.
    m.build(q("#ТЕКСТ2.ВКЛЮЧИТЬ."));
    RecordedActions a;
    // A value is what follows ":=". The second statement has none, so an empty text is converted
    // and the message quotes "" instead of 120.
    folder.write(q("coun_frm"), q("#ТЕКСТ1.ВКЛЮЧИТЬ.#ТЕКСТ1.X.|120|#ТЕКСТ2.ВКЛЮЧИТЬ."));
    EXPECT_FALSE(FormStatements::applyPass(m, a));
    EXPECT_EQ(folder.messages, QStringList{q("\"\" - неверное число")});
    // What was applied before the bad statement stays; the pass takes nothing back.
    EXPECT_TRUE(m.element(K::Text, 1)->visible);
    EXPECT_FALSE(m.element(K::Text, 2)->visible);
    // The file is emptied even when the pass fails, so the same bad statement is not met again by
    // the next pass.
    EXPECT_TRUE(folder.read(q("coun_frm")).isEmpty());
    // An empty file changes nothing; a missing one neither, silently.
    EXPECT_TRUE(FormStatements::applyPass(m, a));
    QFile::remove(folder.dir.file(q("coun_frm")));
    EXPECT_TRUE(FormStatements::applyPass(m, a));
    // Still the one message of the first pass.
    EXPECT_EQ(folder.messages.size(), 1);
}

TEST(FormStatementsTest, FocusOnAnElementThatCannotTakeItEndsThePass)
{
    FormFolder folder;
    FormModel m;
    m.build(q("#ВВОД-СТРОКА1.ВКЛЮЧИТЬ."));
    RecordedActions a;
    // Makes the recorder refuse the focus, as a hidden or disabled control would.
    a.focusFails = true;
    folder.write(q("coun_frm"), q("#ВВОД-СТРОКА1.ФОКУС.#ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:=x"));
    EXPECT_FALSE(FormStatements::applyPass(m, a));
    // The message names the input as the description does, not by its control name "Edit1".
    EXPECT_EQ(folder.messages, QStringList{q("Фокус не передан элементу ВВОД-СТРОКА1: элемент скрыт или недоступен")});
    // The value statement stands after the failed focus and is not reached.
    EXPECT_TRUE(m.element(K::StringInput, 1)->value.isEmpty());
}

TEST(FormStatementsTest, ListLinesFromATable)
{
    FormFolder folder;
    {
        // Declared in a block of its own, so that the table is destroyed before the statements
        // below open the same file.
        DbfTable t;
        ASSERT_TRUE(DbfTable::create(QString(), q("SPR.DBF"), {FieldDef(q("NAME"), 'C', 20)}));
        ASSERT_TRUE(t.open(QString(), q("SPR.DBF")));
        for (const char *name : {"Инженер", "Бухгалтер", "Инспектор"}) {
            ASSERT_TRUE(t.append());
            EXPECT_TRUE(t.setValue(q("NAME"), q(name))) << t.errorText().toStdString();
            // Each record is posted before the next one is appended.
            ASSERT_TRUE(t.post());
        }
    }
    // The table is found although its name is written in small letters with blanks around it.
    // Nothing after "ФИЛЬТР." means that all records are taken.
    Built b(q("#ВВОД-СПИСОК1.ЗНАЧЕНИЕ.:=x#ВВОД-СПИСОК1.СТРОКИ СПИСКА.БАЗА. spr.dbf ПОЛЕ. NAME ФИЛЬТР."));
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    // The lines follow the order of the records; filling the list does not sort them.
    EXPECT_EQ(b.el(K::List, 1).lines, (QStringList{q("Инженер"), q("Бухгалтер"), q("Инспектор")}));
    // Loading lines leaves a value set earlier as it was, even though it is not among them.
    EXPECT_EQ(b.el(K::List, 1).value, q("x"));

    // The extension may be left out, and "*" stands for any ending: "Ин*" keeps "Инженер" and
    // "Инспектор" and drops "Бухгалтер".
    Built filtered(q("#ВВОД-СПИСОК1.СТРОКИ СПИСКА.БАЗА.spr ПОЛЕ.NAME ФИЛЬТР.NAME='Ин*'"));
    ASSERT_TRUE(filtered.ok) << filtered.error.toStdString();
    EXPECT_EQ(filtered.el(K::List, 1).lines, (QStringList{q("Инженер"), q("Инспектор")}));

    // The word "ФИЛЬТР." is required even when there is nothing to filter by; without it the
    // statement is an error, not a full list.
    Built noFilterWord(q("#ВВОД-СПИСОК1.СТРОКИ СПИСКА.БАЗА.spr ПОЛЕ.NAME"));
    EXPECT_FALSE(noFilterWord.ok);
    EXPECT_FALSE(noFilterWord.error.isEmpty());
    Built noTable(q("#ВВОД-СПИСОК1.СТРОКИ СПИСКА.БАЗА.nothing ПОЛЕ.NAME ФИЛЬТР."));
    EXPECT_FALSE(noTable.ok);
}

} // namespace
