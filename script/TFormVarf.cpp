/*
 * Builds a choice window from a textual description and turns the pressed button into a number.
 * ChooseVariant puts the description into DialogLine1, and the constructor creates the widgets
 * hidden and then calls FormCreate. FormCreate feeds the "@" items one by one to applyItem, then
 * measures, places and aligns what the items made visible. The answer travels back through
 * DialogAnswer, set by buttonClick or by an item while the window is still being built. Both
 * variables belong to the program's shared state, so they must be set before the form is
 * constructed.
 */
#include "TFormVarf.h"
#include "WindowItems.h"
#include "platform/os/PathResolver.h"

#include "shell/Colours.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

// --- TBitBtn ---------------------------------------------------------------

void TBitBtn::setGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    update();
}

// This name hides QWidget::setLayout, so on a TBitBtn it places the picture and has nothing to do
// with layout managers.
void TBitBtn::setLayout(Layout l)
{
    m_layout = l;
    update();
}

void TBitBtn::paintEvent(QPaintEvent *e)
{
    // Without a picture the stock painting does the whole job, and m_layout has no effect.
    if (m_glyph.isNull()) {
        QPushButton::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Only the bevel is drawn by the style, because the caption is drawn below at its own place;
    // drawing the full control would put the text there twice.
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // The logical size keeps a high-density picture in the same units as the button's rectangle
    // and the font metrics.
    const QSize g = m_glyph.deviceIndependentSize().toSize();
    const QSize t = text().isEmpty() ? QSize(0, 0) : fontMetrics().size(Qt::TextShowMnemonic, text());
    const int gap = text().isEmpty() ? 0 : 4;
    QRect gr(QPoint(0, 0), g), tr(QPoint(0, 0), t);
    const QPoint c = r.center();
    if (m_layout == GlyphLeft || m_layout == GlyphRight) {
        // Picture, gap and caption are centred as one block. With the centre at 30, a picture 16
        // wide and a caption 30 wide, the total is 50, so the picture starts at 5 and the caption
        // at 25.
        const int total = g.width() + gap + t.width();
        const int x = c.x() - total / 2;
        if (m_layout == GlyphLeft) {
            gr.moveTo(x, c.y() - g.height() / 2);
            tr.moveTo(x + g.width() + gap, c.y() - t.height() / 2);
        } else {
            tr.moveTo(x, c.y() - t.height() / 2);
            gr.moveTo(x + t.width() + gap, c.y() - g.height() / 2);
        }
    } else {
        const int total = g.height() + gap + t.height();
        const int y = c.y() - total / 2;
        if (m_layout == GlyphTop) {
            gr.moveTo(c.x() - g.width() / 2, y);
            tr.moveTo(c.x() - t.width() / 2, y + g.height() + gap);
        } else {
            tr.moveTo(c.x() - t.width() / 2, y);
            gr.moveTo(c.x() - g.width() / 2, y + t.height() + gap);
        }
    }
    p.drawPixmap(gr.topLeft(), m_glyph);
    p.drawItemText(tr, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text(),
                   QPalette::ButtonText);
}

// --- TFormVarf -------------------------------------------------------------

namespace {

// Case-sensitive search through the whole item, its value included. The final dot in the keys
// separates words that begin alike.
bool has(const QString &item, const char *key)
{
    return item.contains(QString::fromUtf8(key));
}

// The number of the line or button an item names: the item's text from the
// key up to the next "." is the control's name, the key and a number.
int numberNamed(const QString &item, const QString &key)
{
    // Counting starts at the first occurrence of the key. "ТЕКСТ3.ЗНАЧЕНИЕ.:=..." gives 3; a
    // missing key, no digits, more than two digits or any other character gives 0, which line()
    // and button() answer with null.
    const qsizetype p = item.indexOf(key);
    if (p < 0)
        return 0;
    qsizetype dot = item.indexOf(u'.', p);
    if (dot < 0)
        dot = item.size();
    const QString digits = item.mid(p + key.size(), dot - p - key.size());
    if (digits.isEmpty() || digits.size() > 2)
        return 0;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return 0;
    return digits.toInt();
}

// Style words: each match replaces the whole style, the last one wins.
void applyStyle(const QString &item, QFont &font)
{
    struct Word { const char *text; bool b, i, u, s; };
    static const Word words[] = {
        {"НАКЛОННЫЙ.", false, true, false, false},
        {"ПОДЧЕРКНУТЫЙ.", false, false, true, false},
        {"ПЕРЕЧЕРКНУТЫЙ.", false, false, false, true},
        {"НАКЛОННЫЙ-ПОДЧЕРКНУТЫЙ.", false, true, true, false},
        {"ПОЛУЖИРНЫЙ.", true, false, false, false},
        {"ПОЛУЖИРНЫЙ-НАКЛОННЫЙ.", true, true, false, false},
        {"ПОЛУЖИРНЫЙ-ПОДЧЕРКНУТЫЙ.", true, false, true, false},
        {"ПОЛУЖИРНЫЙ-ПЕРЕЧЕРКНУТЫЙ.", true, false, false, true},
        {"ПОЛУЖИРНЫЙ-НАКЛОННЫЙ-ПОДЧЕРКНУТЫЙ.", true, true, true, false},
    };
    // A compound word also contains the shorter words it ends with: "ПОЛУЖИРНЫЙ-НАКЛОННЫЙ." first
    // matches "НАКЛОННЫЙ." and then its own row. The table must therefore keep each compound after
    // its endings. An item without a style word leaves the font unchanged.
    for (const Word &w : words) {
        if (!has(item, w.text))
            continue;
        font.setBold(w.b);
        font.setItalic(w.i);
        font.setUnderline(w.u);
        font.setStrikeOut(w.s);
    }
}

// Halves to the even neighbour, as the platform's Round.
int roundEven(double x)
{
    // Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(x));
}

} // namespace

TFormVarf::TFormVarf(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormVarf"));
    setWindowTitle(QStringLiteral("Варианты для выбора"));
    setClientSize(540, 166);
    setHeadlessAutoClose(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(7, 7, 122, 109);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 122, 109);
    Image1->setScaledContents(true);

    static const int tops[] = {7, 26, 46, 65, 85, 104};
    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->move(143, tops[i]);
        // The explicit hidden state marks a line as not asked for; FormCreate later measures only
        // those that an item has shown.
        l->hide();
        *labels[i] = l;
    }
    static const int lefts[] = {7, 78, 150, 221, 293, 364, 436};
    static const int widths[] = {60, 61, 60, 61, 60, 61, 60};
    TBitBtn **buttons[] = {&BitBtn1, &BitBtn2, &BitBtn3, &BitBtn4, &BitBtn5, &BitBtn6, &BitBtn7};
    for (int i = 0; i < 7; ++i) {
        auto *b = new TBitBtn(this);
        b->setObjectName(QStringLiteral("BitBtn%1").arg(i + 1));
        b->setGeometry(lefts[i], 130, widths[i], 27);
        // In a dialog an auto-default button would react to Enter when it has the focus.
        b->setAutoDefault(false);
        b->hide();
        // The lambda needs its own copy of the number, since i changes with each turn of the loop.
        const int n = i + 1;
        connect(b, &QPushButton::clicked, this, [this, n] { buttonClick(n); });
        *buttons[i] = b;
    }
    // Must stay last, because the items are applied to widgets that have to exist by then.
    FormCreate();
}

QLabel *TFormVarf::line(int n) const
{
    QLabel *const all[] = {Label1, Label2, Label3, Label4, Label5, Label6};
    return n >= 1 && n <= 6 ? all[n - 1] : nullptr;
}

TBitBtn *TFormVarf::button(int n) const
{
    TBitBtn *const all[] = {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7};
    return n >= 1 && n <= 7 ? all[n - 1] : nullptr;
}

void TFormVarf::buttonClick(int n)
{
    // The answer is stored before done() ends the modal loop, so ChooseVariant reads it as soon as
    // exec() returns.
    DialogAnswer = n;
    done(QDialog::Accepted);
}

// Applies one item to the widgets. The tests are independent, so one item may set several things
// at once. False means a number or a button picture could not be read; what was set before that
// point remains, and FormCreate stops.
bool TFormVarf::applyItem(const QString &item)
{
    const qsizetype assign = item.indexOf(QStringLiteral(":="));
    // The value is everything after the first ":=", with its blanks kept, so "ТЕКСТ1.ЗНАЧЕНИЕ.:=
    // Да" shows " Да". Without ":=" it is the item less its first character.
    const QString value = assign >= 0 ? item.mid(assign + 2) : item.mid(1);
    auto whole = [&](int *out) { return WindowItems::wholeNumber(value, out); };
    int v = 0;
    // A line or a button: ВКЛЮЧИТЬ. shows it, ЗНАЧЕНИЕ. shows it with the value.
    auto showText = [&](auto *w) {
        if (has(item, "ВКЛЮЧИТЬ."))
            w->show();
        if (has(item, "ЗНАЧЕНИЕ.")) {
            w->show();
            w->setText(value);
        }
    };
    // ШРИФТ. and РАЗМЕР.: the family and the size in points of f.
    auto readFont = [&](QFont &f) {
        if (has(item, "ШРИФТ."))
            f.setFamily(AllTrim(value));
        if (has(item, "РАЗМЕР.")) {
            if (!whole(&v))
                return false;
            // Qt accepts only positive point sizes; zero or less keeps the old size without
            // failing the item.
            if (v > 0)
                f.setPointSize(v);
        }
        return true;
    };

    if (has(item, "ФОРМА.")) {
        if (has(item, "ЗАГОЛОВОК."))
            setWindowTitle(value);
        if (has(item, "ШИРИНА.")) {
            if (!whole(&v))
                return false;
            setOuterWidth(v);
        }
        if (has(item, "ВЫСОТА.")) {
            if (!whole(&v))
                return false;
            setOuterHeight(v);
        }
        // The window is centred when shown; the place only counts until then.
        if (has(item, "X.")) {
            if (!whole(&v))
                return false;
            move(v, y());
        }
        if (has(item, "Y.")) {
            if (!whole(&v))
                return false;
            move(x(), v);
        }
    }

    if (has(item, "ТЕКСТ")) {
        // A number outside 1 to 6 skips the block silently, and the building continues.
        if (QLabel *l = line(numberNamed(item, QStringLiteral("ТЕКСТ")))) {
            showText(l);
            QFont f = l->font();
            if (!readFont(f))
                return false;
            if (has(item, "ЦВЕТ.")) {
                QPalette pal = l->palette();
                pal.setColor(QPalette::WindowText, ColorFromValue(ColorByName(AllTrim(ChangeCase(value, 1)))));
                l->setPalette(pal);
            }
            applyStyle(item, f);
            l->setFont(f);
            // Has to follow the text and the font, since FormCreate and alignLine calculate with
            // the resulting width.
            l->adjustSize();
        }
    }

    if (has(item, "РИСУНОК.") && has(item, "НАЗВАНИЕ ФАЙЛА.")) {
        QString name = value;
        name.replace(QStringLiteral("ТЕКУЩИЙ КАТАЛОГ"), QDir::currentPath());
        const QPixmap pic = SystemWindow::loadPicture(AllTrim(name));
        // A picture that cannot be loaded is passed over here, unlike a button's picture, which
        // stops the building. FormCreate hides the panel when none was loaded.
        if (!pic.isNull()) {
            Image1->setPixmap(pic);
            m_pictureLoaded = true;
        }
    }

    if (has(item, "КНОПКА-ЦВЕТНАЯ")) {
        const int n = numberNamed(item, QStringLiteral("КНОПКА-ЦВЕТНАЯ"));
        if (TBitBtn *b = button(n)) {
            showText(b);
            // Changes are gathered in a copy and applied together, so a bad number leaves the
            // button shown but at its old place and size.
            QRect g = b->geometry();
            if (has(item, "X.")) {
                if (!whole(&v))
                    return false;
                g.moveLeft(v);
            }
            if (has(item, "Y.")) {
                if (!whole(&v))
                    return false;
                g.moveTop(v);
            }
            if (has(item, "ШИРИНА.")) {
                if (!whole(&v))
                    return false;
                g.setWidth(std::max(0, v));
            }
            if (has(item, "ВЫСОТА.")) {
                if (!whole(&v))
                    return false;
                g.setHeight(std::max(0, v));
            }
            b->setGeometry(g);
            QFont f = b->font();
            if (!readFont(f))
                return false;
            applyStyle(item, f);
            b->setFont(f);
            if (has(item, "ПОСЛЕДОВАТЕЛЬНОСТЬ.")) {
                if (!whole(&v))
                    return false;
                // Only noted here; FormCreate sorts the buttons by it once all items are read.
                b->setProperty("tabPosition", v);
            }
            // Tab passes over a button with click focus, while the mouse can still focus it.
            if (has(item, "ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ."))
                b->setFocusPolicy(Qt::ClickFocus);
            // The focus is given when the window opens: asked for now, before
            // the window is shown, the platform would refuse it.
            if (has(item, "ФОКУС."))
                m_focusButton = n;
            // The dot directly after the word keeps this test apart from the placement words
            // below, where a blank follows.
            if (has(item, "ПИКТОГРАММА.")) {
                const QString file = AllTrim(value);
                const QPixmap glyph = SystemWindow::loadPicture(file);
                if (glyph.isNull()) {
                    Seams::showMessage(QStringLiteral("Не удается загрузить рисунок ") + PathResolver::displayPath(file));
                    return false;
                }
                b->setGlyph(glyph);
            }
            if (has(item, "ПИКТОГРАММА СЛЕВА."))
                b->setLayout(TBitBtn::GlyphLeft);
            if (has(item, "ПИКТОГРАММА СПРАВА."))
                b->setLayout(TBitBtn::GlyphRight);
            if (has(item, "ПИКТОГРАММА СНИЗУ."))
                b->setLayout(TBitBtn::GlyphTop);
            if (has(item, "ПИКТОГРАММА СВЕРХУ."))
                b->setLayout(TBitBtn::GlyphBottom);
            if (has(item, "ПОДСКАЗКА."))
                b->setToolTip(value);
            // The remaining items are still applied, so a later "НАЖАТЬ." replaces this answer.
            if (has(item, "НАЖАТЬ.")) {
                DialogAnswer = n;
                m_pressed = true;
            }
        }
    }

    if (has(item, "ЗАГОЛОВОК."))
        setWindowTitle(value);
    // Both automatic modes are only remembered here, because they need the widths of all visible
    // lines and buttons.
    if (has(item, "АВТОРАЗМЕР."))
        setProperty("autoSize", true);
    if (has(item, "АВТОРАСПОЛОЖЕНИЕ КНОПОК."))
        setProperty("autoPlace", true);
    return true;
}

// Second pass over the items, run when the window's final width is known. Only the horizontal
// position changes.
void TFormVarf::alignLine(const QString &item)
{
    if (!has(item, "ТЕКСТ") || !has(item, "ВЫРАВНИВАНИЕ."))
        return;
    QLabel *l = line(numberNamed(item, QStringLiteral("ТЕКСТ")));
    if (!l)
        return;
    if (has(item, "ВПРАВО."))
        l->move(outerWidth() - l->width() - 20, l->y());
    else if (has(item, "ЦЕНТР."))
        l->move(Panel1->x() + Panel1->width()
                    + roundEven((outerWidth() - Panel1->x() - Panel1->width() - l->width()) / 2.0),
                l->y());
}

// The order matters: items first, then the sums, the automatic width, the button places that
// depend on that width, the alignment and the tab order. A failed item ends the method before all
// of these later steps, and the sums stay 0.
void TFormVarf::FormCreate()
{
    const QStringList items = (DialogLine1 + u'@').split(u'@');
    for (const QString &item : items) {
        if (item.isEmpty())
            continue;
        if (!applyItem(item)) {
            // The window stays as built so far.
            m_builtWhole = false;
            return;
        }
    }

    // One margin of 10 at the start and one after each button: visible buttons of 60 and 61 give
    // 10 + 70 + 71 = 151.
    int buttons = 10;
    for (int n = 1; n <= 7; ++n)
        if (!button(n)->isHidden())
            buttons += button(n)->width() + 10;
    // The starting -1 tells "no visible line" from a visible line of width 0. A widest line of 200
    // gives 200 + 122 + 40 = 362 for the lines.
    int widest = -1;
    for (int n = 1; n <= 6; ++n)
        if (!line(n)->isHidden())
            widest = std::max(widest, line(n)->width());
    const int lines = widest < 0 ? 0 : widest + Panel1->width() + 40;
    m_buttonsWidth = buttons;
    m_linesWidth = lines;

    if (property("autoSize").toBool())
        setOuterWidth(lines > buttons ? lines : buttons);
    if (property("autoPlace").toBool()) {
        // The sum holds two outer margins, which the 20 gives back. For a width of 362 and buttons
        // of 151 the row starts at 115.5, rounded to 116.
        int left = roundEven((outerWidth() - buttons + 20) / 2.0);
        for (int n = 1; n <= 7; ++n) {
            TBitBtn *b = button(n);
            if (b->isHidden())
                continue;
            b->move(left, b->y());
            left += b->width() + 10;
        }
    }
    for (const QString &item : items)
        if (!item.isEmpty())
            alignLine(item);
    if (!m_pictureLoaded)
        Panel1->hide();

    // Tab order by the positions the description gave.
    QList<TBitBtn *> order;
    for (int n = 1; n <= 7; ++n)
        order << button(n);
    // A button without a position counts as 0 and comes before positive ones; the stable sort
    // keeps equal positions in number order.
    std::stable_sort(order.begin(), order.end(), [](TBitBtn *a, TBitBtn *b) {
        return a->property("tabPosition").toInt() < b->property("tabPosition").toInt();
    });
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFormVarf::FormActivate()
{
    // The property limits centring to the first activation, so a window the user has moved stays
    // where it is.
    if (!property("centred").toBool()) {
        setProperty("centred", true);
        if (const QScreen *screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            move(area.x() + (area.width() - outerWidth()) / 2, area.y() + (area.height() - outerHeight()) / 2);
        }
    }
    if (TBitBtn *b = button(m_focusButton)) {
        if (!b->isHidden())
            b->setFocus();
        // Zero names no button, so the focus request is used up once and later activations leave
        // the focus alone.
        m_focusButton = 0;
    }
}

void TFormVarf::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
}

int ChooseVariant(const QString &description)
{
    // Both assignments precede the form, whose constructor reads the description and may already
    // write an answer.
    DialogAnswer = 0;
    DialogLine1 = description;
    TFormVarf form;
    if (form.pressedWhileBuilding())
        return DialogAnswer;
    // With no display and nobody to answer, the description goes to the error stream so that the
    // unanswered question can be seen.
    if (Seams::headless() && !SystemWindow::hasDialogAnswerer())
        std::fprintf(stderr, "%s\n(no answer)\n\n", qPrintable(description));
    // Centred on the screen whatever the description said.
    form.exec();
    return DialogAnswer;
}
