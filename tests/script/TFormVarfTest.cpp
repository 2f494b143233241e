/*
 * Builds a choice window from a text description and checks what came of it. A description is a
 * row of items joined by "@", each a dotted key that may be followed by ":=" and a value. Some
 * tests construct the window through build() and read its controls. Others call ChooseVariant,
 * which returns the number of the pressed button, with an answerer installed beforehand to play
 * the user. Both ways share the globals DialogLine1 and DialogAnswer.
 */
#include "WindowTestSupport.h"
#include "script/TFormVarf.h"
#include "support/Utf8.h"

#include <QFrame>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The window built from a description, as ChooseVariant builds it.
std::unique_ptr<TFormVarf> build(const QString &description)
{
    // The constructor takes no arguments and reads the description from this global, so it must be
    // set before the window is made.
    DialogLine1 = description;
    // Zeroed so that an answer left by an earlier window is not taken for this one's.
    DialogAnswer = 0;
    return std::make_unique<TFormVarf>();
}

// Adjacent literals join into one description of four items: a caption, one text line and two
// buttons.
const char *const YesNo = "ФОРМА.ЗАГОЛОВОК.:=Выбор@ТЕКСТ1.ЗНАЧЕНИЕ.:=Продолжить?"
                          "@КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Да@КНОПКА-ЦВЕТНАЯ2.ЗНАЧЕНИЕ.:=Нет";

class TFormVarfTest : public ::testing::Test
{
protected:
    // gtest makes a new fixture for each test, so messages start empty, and the destructor removes
    // the answerer a test has set.
    WorkFolder work;
};

TEST_F(TFormVarfTest, CaptionLineAndTwoButtonsAtTheirDesignPlaces)
{
    auto f = build(q(YesNo));
    EXPECT_TRUE(f->builtWhole());
    EXPECT_EQ(f->windowTitle(), q("Выбор"));
    EXPECT_FALSE(f->Label1->isHidden());
    EXPECT_EQ(f->Label1->text(), q("Продолжить?"));
    EXPECT_EQ(f->Label1->pos(), QPoint(143, 7));
    EXPECT_TRUE(f->Label2->isHidden());
    EXPECT_EQ(f->BitBtn1->text(), q("Да"));
    // The design gap is 11 pixels here (7 + 60 = 67, the next button at 78); automatic placement
    // uses 10.
    EXPECT_EQ(f->BitBtn1->geometry(), QRect(7, 130, 60, 27));
    EXPECT_EQ(f->BitBtn2->geometry(), QRect(78, 130, 61, 27));
    EXPECT_TRUE(f->BitBtn3->isHidden());
    EXPECT_TRUE(f->Panel1->isHidden()); // no picture
    EXPECT_EQ(f->size(), QSize(540, 166));
    f->show();
    grabToPng(f.get(), QStringLiteral("TFormVarf"));
}

TEST_F(TFormVarfTest, ChooseVariantAnswersThePressedButtonOrZero)
{
    // Set before the call, because ChooseVariant returns only when the window has been answered.
    answerWith(clickButton("BitBtn2"));
    EXPECT_EQ(ChooseVariant(q(YesNo)), 2);
    EXPECT_EQ(DialogAnswer, 2);
    EXPECT_EQ(DialogLine1, q(YesNo));
    // DialogAnswer is still 2 from the window before, so the 0 below also shows that each call
    // starts afresh.
    answerWith([](QDialog *d) { d->close(); });
    EXPECT_EQ(ChooseVariant(q(YesNo)), 0);
    // A description without buttons leaves only the close box.
    answerWith([](QDialog *) {});
    EXPECT_EQ(ChooseVariant(q("ФОРМА.ЗАГОЛОВОК.:=Пусто")), 0);
}

TEST_F(TFormVarfTest, AutomaticSizeAndPlacementCentreTheButtons)
{
    auto f = build(q("ТЕКСТ1.ЗНАЧЕНИЕ.:=Короткий текст@КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Один"
                     "@КНОПКА-ЦВЕТНАЯ2.ЗНАЧЕНИЕ.:=Два@КНОПКА-ЦВЕТНАЯ3.ЗНАЧЕНИЕ.:=Три"
                     "@ФОРМА.АВТОРАЗМЕР.@ФОРМА.АВТОРАСПОЛОЖЕНИЕ КНОПОК."));
    ASSERT_TRUE(f->builtWhole());
    // The sum is 10 plus each button's width and a gap of 10: 10 + 70 + 71 + 70, the third button
    // being 60 wide.
    EXPECT_EQ(f->buttonsWidth(), 221);
    // The width of a text depends on the font, so the expected value is measured from the label
    // instead of being written as a number.
    EXPECT_EQ(f->linesWidth(), f->Label1->width() + 122 + 40);
    const int w = std::max(f->linesWidth(), 221);
    EXPECT_EQ(f->outerWidth(), w);
    // The 221 counts 10 at each end, so adding 20 leaves the bare row of 201. For w = 400 this is
    // 199 / 2 = 99.5, rounded to 100; on the right 400 - 301 = 99 remain, hence the tolerance of 1
    // below.
    const int start = int(std::nearbyint((w - 221 + 20) / 2.0));
    EXPECT_EQ(f->BitBtn1->x(), start);
    EXPECT_EQ(f->BitBtn2->x(), f->BitBtn1->x() + 60 + 10);
    EXPECT_EQ(f->BitBtn3->x(), f->BitBtn2->x() + 61 + 10);
    // Centred: as much room on the left as on the right.
    EXPECT_LE(std::abs(f->BitBtn1->x() - (w - f->BitBtn3->x() - f->BitBtn3->width())), 1);
}

TEST_F(TFormVarfTest, LinesWidthTakesTheWidestShownLine)
{
    // The longest text is put in the middle line, so taking the first or the last shown line would
    // give a different width.
    auto f = build(q("ТЕКСТ1.ЗНАЧЕНИЕ.:=a@ТЕКСТ2.ЗНАЧЕНИЕ.:=Гораздо более длинная строка текста"
                     "@ТЕКСТ3.ЗНАЧЕНИЕ.:=b@ФОРМА.АВТОРАЗМЕР."));
    const int widest = std::max({f->Label1->width(), f->Label2->width(), f->Label3->width()});
    EXPECT_EQ(widest, f->Label2->width());
    EXPECT_EQ(f->linesWidth(), widest + 122 + 40);
    EXPECT_EQ(f->outerWidth(), f->linesWidth());
    // With no button shown only the base of 10 is left.
    EXPECT_EQ(f->buttonsWidth(), 10);
}

TEST_F(TFormVarfTest, ABadWholeNumberStopsTheBuilding)
{
    // "Выход X." also carries the key "X.", whose value is no number.
    auto f = build(q("КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Выход X.@КНОПКА-ЦВЕТНАЯ2.ЗНАЧЕНИЕ.:=Нет@ФОРМА.АВТОРАЗМЕР."));
    EXPECT_FALSE(f->builtWhole());
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(work.messages.size(), 1);
    EXPECT_TRUE(work.messages[0].contains(q("Выход X."))) << work.messages[0].toStdString();
    EXPECT_FALSE(f->BitBtn1->isHidden()); // shown before the failing key
    EXPECT_TRUE(f->BitBtn2->isHidden());
    // Still the design size: the АВТОРАЗМЕР item at the end of the description took no effect.
    EXPECT_EQ(f->size(), QSize(540, 166));
    EXPECT_FALSE(f->Panel1->isHidden()); // not hidden: the building stopped
    // The user can still answer with the shown button.
    answerWith(clickButton("BitBtn1"));
    work.messages.clear();
    EXPECT_EQ(ChooseVariant(q("КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Выход X.")), 1);
}

TEST_F(TFormVarfTest, ItemsNamingNoControlHaveNoEffect)
{
    // There are six lines and seven buttons, so 7 and 8 are the first numbers past the end; the
    // last item has no number at all.
    auto f = build(q("ТЕКСТ7.ЗНАЧЕНИЕ.:=семь@КНОПКА-ЦВЕТНАЯ8.ЗНАЧЕНИЕ.:=восемь@ТЕКСТ.ЗНАЧЕНИЕ.:=без номера"));
    EXPECT_TRUE(f->builtWhole());
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(f->line(n)->isHidden()) << n;
    for (int n = 1; n <= 7; ++n)
        EXPECT_TRUE(f->button(n)->isHidden()) << n;
}

TEST_F(TFormVarfTest, ButtonKeys)
{
    const QString glyph = work.picture(QStringLiteral("ok.png"));
    auto f = build(q("КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Да@КНОПКА-ЦВЕТНАЯ1.X.:=20@КНОПКА-ЦВЕТНАЯ1.Y.:=100"
                     "@КНОПКА-ЦВЕТНАЯ1.ШИРИНА.:=90@КНОПКА-ЦВЕТНАЯ1.ВЫСОТА.:=40"
                     "@КНОПКА-ЦВЕТНАЯ1.ПИКТОГРАММА.:= ok.png @КНОПКА-ЦВЕТНАЯ1.ПИКТОГРАММА СНИЗУ."
                     "@КНОПКА-ЦВЕТНАЯ2.ВКЛЮЧИТЬ.@КНОПКА-ЦВЕТНАЯ2.ПИКТОГРАММА.:=ok.png"
                     "@КНОПКА-ЦВЕТНАЯ2.ПИКТОГРАММА СВЕРХУ.@КНОПКА-ЦВЕТНАЯ2.ПОДСКАЗКА.:=Подсказка"
                     "@КНОПКА-ЦВЕТНАЯ3.ЗНАЧЕНИЕ.:=Ж@КНОПКА-ЦВЕТНАЯ3.ПОЛУЖИРНЫЙ-НАКЛОННЫЙ."
                     "@КНОПКА-ЦВЕТНАЯ3.ПИКТОГРАММА СПРАВА.@КНОПКА-ЦВЕТНАЯ3.ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ."));
    ASSERT_TRUE(f->builtWhole()) << work.messages.join(u'\n').toStdString();
    EXPECT_EQ(f->BitBtn1->geometry(), QRect(20, 100, 90, 40));
    EXPECT_FALSE(f->BitBtn1->glyph().isNull());
    EXPECT_EQ(f->BitBtn1->layout(), TBitBtn::GlyphTop);
    EXPECT_EQ(f->BitBtn2->layout(), TBitBtn::GlyphBottom);
    EXPECT_EQ(f->BitBtn2->toolTip(), q("Подсказка"));
    EXPECT_EQ(f->BitBtn3->layout(), TBitBtn::GlyphRight);
    EXPECT_TRUE(f->BitBtn3->font().bold());
    EXPECT_TRUE(f->BitBtn3->font().italic());
    // ClickFocus takes the button out of the Tab order while a mouse click can still focus it.
    EXPECT_EQ(f->BitBtn3->focusPolicy(), Qt::ClickFocus);
    f->show();
    grabToPng(f.get(), QStringLiteral("TFormVarf_buttons"));

    // A button picture that cannot be loaded stops the building.
    work.messages.clear();
    // The second item is there to show where the building stopped: its button must stay hidden.
    auto g = build(q("КНОПКА-ЦВЕТНАЯ1.ПИКТОГРАММА.:=нет.bmp@КНОПКА-ЦВЕТНАЯ2.ВКЛЮЧИТЬ."));
    EXPECT_FALSE(g->builtWhole());
    EXPECT_EQ(work.messages.size(), 1);
    EXPECT_TRUE(g->BitBtn2->isHidden());
}

TEST_F(TFormVarfTest, TextLineFontColourAndStyle)
{
    struct Case { const char *style; bool b, i, u, s; };
    // Each compound key must set exactly its own flags, so the flags expected false matter as much
    // as the true ones.
    const Case cases[] = {
        {"НАКЛОННЫЙ.", false, true, false, false},
        {"ПОЛУЖИРНЫЙ-НАКЛОННЫЙ.", true, true, false, false},
        {"НАКЛОННЫЙ-ПОДЧЕРКНУТЫЙ.", false, true, true, false},
        {"ПОЛУЖИРНЫЙ-ПЕРЕЧЕРКНУТЫЙ.", true, false, false, true},
        {"ПОЛУЖИРНЫЙ-НАКЛОННЫЙ-ПОДЧЕРКНУТЫЙ.", true, true, true, false},
    };
    for (const Case &c : cases) {
        // The style completes the open key, for example "ТЕКСТ2." + "НАКЛОННЫЙ.".
        auto f = build(q("ТЕКСТ2.ЗНАЧЕНИЕ.:=x@ТЕКСТ2.") + q(c.style));
        const QFont font = f->Label2->font();
        EXPECT_EQ(font.bold(), c.b) << c.style;
        EXPECT_EQ(font.italic(), c.i) << c.style;
        EXPECT_EQ(font.underline(), c.u) << c.style;
        EXPECT_EQ(font.strikeOut(), c.s) << c.style;
    }
    auto f = build(q("ТЕКСТ1.ЗНАЧЕНИЕ.:=x@ТЕКСТ1.РАЗМЕР.:=14@ТЕКСТ1.ЦВЕТ.:= красный "));
    EXPECT_EQ(f->Label1->font().pointSize(), 14);
    EXPECT_EQ(f->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(TFormVarfTest, AlignmentRightAndCentre)
{
    auto f = build(q("ФОРМА.ШИРИНА.:=500@ТЕКСТ1.ЗНАЧЕНИЕ.:=справа@ТЕКСТ1.ВЫРАВНИВАНИЕ.ВПРАВО."
                     "@ТЕКСТ2.ЗНАЧЕНИЕ.:=в центре@ТЕКСТ2.ВЫРАВНИВАНИЕ.ЦЕНТР."));
    EXPECT_EQ(f->outerWidth(), 500);
    // Right alignment leaves 20 pixels at the edge: a label 60 wide starts at 500 - 60 - 20 = 420.
    EXPECT_EQ(f->Label1->x(), 500 - f->Label1->width() - 20);
    // The line is centred in the room right of 7 + 122 = 129. A label 71 wide gets (500 - 129 -
    // 71) / 2 = 150 and starts at 279.
    EXPECT_EQ(f->Label2->x(), 7 + 122 + int(std::nearbyint((500 - 7 - 122 - f->Label2->width()) / 2.0)));
}

TEST_F(TFormVarfTest, PictureShownWhenItsFileExists)
{
    work.picture(QStringLiteral("face.png"));
    auto f = build(q("РИСУНОК.НАЗВАНИЕ ФАЙЛА.:=ТЕКУЩИЙ КАТАЛОГ\\face.png@КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Да"));
    EXPECT_FALSE(f->Panel1->isHidden());
    EXPECT_FALSE(f->Image1->pixmap().isNull());
    // Unlike a button picture, a missing window picture is no error: nothing is told, the building
    // goes on and only the panel is hidden.
    auto g = build(q("РИСУНОК.НАЗВАНИЕ ФАЙЛА.:=ТЕКУЩИЙ КАТАЛОГ\\нет.png"));
    EXPECT_TRUE(g->builtWhole());
    EXPECT_TRUE(g->Panel1->isHidden());
    EXPECT_TRUE(work.messages.isEmpty());
}

TEST_F(TFormVarfTest, PressAndFocusFromTheDescription)
{
    // Pressed while building: the answer without a window to wait for.
    EXPECT_EQ(ChooseVariant(q("КНОПКА-ЦВЕТНАЯ3.ЗНАЧЕНИЕ.:=Три@КНОПКА-ЦВЕТНАЯ3.НАЖАТЬ.")), 3);

    // The window is gone when ChooseVariant returns: keep the name, not the widget.
    QString focused;
    answerWith([&](QDialog *d) {
        if (QWidget *w = d->focusWidget())
            focused = w->objectName();
    });
    // The text item after ФОКУС shows that later items do not take the focus away from the chosen
    // button.
    ChooseVariant(q("КНОПКА-ЦВЕТНАЯ1.ЗНАЧЕНИЕ.:=Да@КНОПКА-ЦВЕТНАЯ2.ЗНАЧЕНИЕ.:=Нет@КНОПКА-ЦВЕТНАЯ2.ФОКУС."
                    "@ТЕКСТ1.ЗНАЧЕНИЕ.:=после фокуса"));
    EXPECT_EQ(focused, QStringLiteral("BitBtn2"));
    EXPECT_TRUE(work.messages.isEmpty());
}

} // namespace
