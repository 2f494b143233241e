#include "Tcalc_f.h"

#include "TextProcedures.h"
#include "NumberProcedures.h"
#include "ProgramState.h"
#include "platform/os/NumberText.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <optional>

namespace {

QString numberText(double v) { return NumberText::format(v); }

// The strict conversion; "5." reads as 5.
std::optional<double> strictNumber(const QString &t)
{
    return NumberText::parse(t);
}

// The expression line: the number grouped, "=" and the operator around it.
QString groupedExpression(const QString &raw)
{
    QString prefix, suffix, core = raw;
    if (core.startsWith(u'=')) {
        prefix = QStringLiteral("=");
        core.remove(0, 1);
    }
    if (!core.isEmpty() && QStringLiteral("+-*/").contains(core.back()) && core.size() > 1) {
        suffix = core.back();
        core.chop(1);
    }
    if (core.isEmpty())
        return raw;
    return prefix + GroupThousands(core, 0) + suffix;
}

QIcon clipboardIcon(int kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(90, 70, 40));
    p.setBrush(QColor(225, 195, 140));
    p.drawRect(2, 2, 10, 12);
    p.setBrush(Qt::white);
    p.drawRect(4, 4, 6, 8);
    p.setPen(QPen(kind == 0 ? QColor(30, 120, 30) : QColor(30, 60, 170), 2));
    if (kind == 0) { // into the calculator
        p.drawLine(15, 4, 11, 8);
        p.drawLine(11, 8, 15, 12);
    } else { // onto the clipboard
        p.drawLine(10, 8, 15, 8);
        if (kind == 2)
            p.drawLine(12, 11, 15, 11);
    }
    return QIcon(pm);
}

} // namespace

Tcalc_f::Tcalc_f(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("calc_f"));
    setWindowTitle(QStringLiteral(" Калькулятор"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    setClientSize(236, 274);

    Label1 = new QLabel(this); // raw entry text
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();
    Label2 = new QLabel(this); // raw expression text
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();

    Display = new QFrame(this);
    Display->setObjectName(QStringLiteral("Display"));
    Display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Display->setGeometry(6, 6, 224, 54);
    Display->setAutoFillBackground(true);
    QPalette pal = Display->palette();
    pal.setColor(QPalette::Window, QColor(246, 250, 238));
    Display->setPalette(pal);
    Label5 = new QLabel(Display);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(6, 3, 212, 18);
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label6 = new QLabel(Display);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(6, 21, 212, 30);
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = Label6->font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    Label6->setFont(big);

    auto speed = [this](int kind, const QString &hint, const char *name, int left) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(clipboardIcon(kind));
        b->setGeometry(left, 64, 24, 22);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        return b;
    };
    SpeedButton1 = speed(0, QStringLiteral("Вставка из буфера обмена"), "SpeedButton1", 6);
    SpeedButton3 = speed(1, QStringLiteral("Текущее значение в буфер"), "SpeedButton3", 32);
    SpeedButton2 = speed(2, QStringLiteral("Результат в буфер"), "SpeedButton2", 58);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tcalc_f::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &Tcalc_f::SpeedButton3Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &Tcalc_f::SpeedButton2Click);

    // Grid of 42 x 32 keys with 4 between them.
    auto key = [this](const QString &text, const char *name, int col, int row, int cols = 1, int rows = 1) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(5 + col * 46, 90 + row * 36, cols * 46 - 4, rows * 36 - 4);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        return b;
    };
    Button_MC = key(QStringLiteral("MC"), "Button_MC", 0, 0);
    Button_Mplus = key(QStringLiteral("M+"), "Button_Mplus", 1, 0);
    Button_Mminus = key(QStringLiteral("M-"), "Button_Mminus", 2, 0);
    Button_back = key(QStringLiteral("Back"), "Button_back", 3, 0);
    Button_C = key(QStringLiteral("C"), "Button_C", 4, 0);
    Button7 = key(QStringLiteral("7"), "Button7", 0, 1);
    Button8 = key(QStringLiteral("8"), "Button8", 1, 1);
    Button9 = key(QStringLiteral("9"), "Button9", 2, 1);
    Button_div = key(QStringLiteral("/"), "Button_div", 3, 1);
    Button_zn = key(QStringLiteral("+/-"), "Button_zn", 4, 1);
    Button4 = key(QStringLiteral("4"), "Button4", 0, 2);
    Button5 = key(QStringLiteral("5"), "Button5", 1, 2);
    Button6 = key(QStringLiteral("6"), "Button6", 2, 2);
    Button_mul = key(QStringLiteral("*"), "Button_mul", 3, 2);
    Button_eq = key(QStringLiteral("="), "Button_eq", 4, 2, 1, 3);
    Button1 = key(QStringLiteral("1"), "Button1", 0, 3);
    Button2 = key(QStringLiteral("2"), "Button2", 1, 3);
    Button3 = key(QStringLiteral("3"), "Button3", 2, 3);
    Button_minus = key(QStringLiteral("-"), "Button_minus", 3, 3);
    Button0 = key(QStringLiteral("0"), "Button0", 0, 4, 2);
    Button_t = key(QStringLiteral("."), "Button_t", 2, 4);
    Button_plus = key(QStringLiteral("+"), "Button_plus", 3, 4);

    QPushButton *digits[] = {Button0, Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9};
    for (int d = 0; d < 10; ++d)
        connect(digits[d], &QPushButton::clicked, this, [this, d] { ButtonClick(QChar(u'0' + d)); });
    connect(Button_t, &QPushButton::clicked, this, &Tcalc_f::Button_tClick);
    connect(Button_plus, &QPushButton::clicked, this, [this] { Button_opClick(1); });
    connect(Button_minus, &QPushButton::clicked, this, [this] { Button_opClick(2); });
    connect(Button_mul, &QPushButton::clicked, this, [this] { Button_opClick(3); });
    connect(Button_div, &QPushButton::clicked, this, [this] { Button_opClick(4); });
    connect(Button_eq, &QPushButton::clicked, this, &Tcalc_f::Button_eqClick);
    connect(Button_zn, &QPushButton::clicked, this, &Tcalc_f::Button_znClick);
    connect(Button_C, &QPushButton::clicked, this, &Tcalc_f::Button_CClick);
    connect(Button_back, &QPushButton::clicked, this, &Tcalc_f::Button_backClick);
    connect(Button_Mplus, &QPushButton::clicked, this, [this] { Button_MClick(1); });
    connect(Button_Mminus, &QPushButton::clicked, this, [this] { Button_MClick(-1); });
    connect(Button_MC, &QPushButton::clicked, this, &Tcalc_f::Button_MCClick);

    Label4 = new QLabel(QStringLiteral("M"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(8, 282, 20, 24);
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label3->setGeometry(28, 282, 202, 24);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    setFocusPolicy(Qt::StrongFocus);
    FormActivate();
}

QString Tcalc_f::entryText() const { return Label1->text(); }
QString Tcalc_f::expressionText() const { return Label2->text(); }

void Tcalc_f::showValue(const QString &text)
{
    Label1->setText(text);
    Label6->setText(GroupThousands(text, 0).trimmed());
}

void Tcalc_f::setExpression(const QString &text)
{
    Label2->setText(text);
    Label5->setText(groupedExpression(text));
}

void Tcalc_f::followMemory()
{
    Label3->setText(numberText(CalcMemory));
    setOuterHeight(CalcMemory != 0 ? 342 : 300);
}

void Tcalc_f::FormActivate()
{
    // A pending operation is dropped on every return to the calculator.
    CalcDisplayText = numberText(CalcValue);
    showValue(CalcDisplayText);
    setExpression(QString());
    m_state = -1;
    followMemory();
}

void Tcalc_f::ButtonClick(QChar digit)
{
    auto typeInto = [&](QString &text, double &value) {
        const bool keep = value != 0 || text.contains(u'.');
        if (digit == u'0') {
            if (keep)
                text += digit;
            else if (text.isEmpty())
                text = QStringLiteral("0");
        } else {
            if (keep)
                text += digit;
            else
                text = digit;
        }
        showValue(text);
        if (const auto v = strictNumber(text))
            value = *v;
    };
    if (m_state == 0) {
        typeInto(CalcDisplayText, CalcValue);
    } else if (m_state > 0) {
        typeInto(CalcEntryText, CalcOperand);
    } else {
        m_state = 0;
        CalcDisplayText = digit;
        CalcValue = digit.unicode() - u'0';
        CalcOperand = 0;
        CalcEntryText = QStringLiteral("0");
        showValue(digit);
        setExpression(QString());
    }
}

void Tcalc_f::Button_tClick()
{
    auto point = [&](QString &text, double value) {
        if (text.contains(u'.'))
            return;
        if (value == 0)
            text = QStringLiteral("0");
        text += u'.';
        showValue(text);
    };
    if (m_state == 0)
        point(CalcDisplayText, CalcValue);
    else if (m_state > 0)
        point(CalcEntryText, CalcOperand);
}

void Tcalc_f::applyPending()
{
    switch (m_state) {
    case 1: CalcValue += CalcOperand; break;
    case 2: CalcValue -= CalcOperand; break;
    case 3: CalcValue *= CalcOperand; break;
    case 4:
        // Division by zero leaves the accumulator as it is.
        if (CalcOperand != 0)
            CalcValue /= CalcOperand;
        break;
    default: break;
    }
}

void Tcalc_f::Button_opClick(int op)
{
    static const QString signs = QStringLiteral(" +-*/");
    if (op < 1 || op > 4)
        return;
    if (m_state > 0) {
        applyPending();
        CalcDisplayText = numberText(CalcValue);
        showValue(QString());
        setExpression(u'=' + CalcDisplayText + signs[op]);
        CalcEntryText = QStringLiteral("0");
    } else {
        setExpression(CalcDisplayText + signs[op]);
        CalcDisplayText = QStringLiteral("0");
        showValue(QString());
    }
    m_state = op;
    CalcOperand = 0;
    // The second number starts afresh: an operand dropped by a return to
    // the window would otherwise keep its point and digits.
    CalcEntryText = QStringLiteral("0");
}

void Tcalc_f::Button_eqClick()
{
    if (m_state <= 0)
        return;
    applyPending();
    showResult();
}

// The value stands as a result: the next digit starts a new number.
void Tcalc_f::showResult()
{
    CalcOperand = 0;
    CalcEntryText = QStringLiteral("0");
    CalcDisplayText = numberText(CalcValue);
    m_state = -1;
    showValue(QString());
    setExpression(u'=' + CalcDisplayText);
}

void Tcalc_f::Button_znClick()
{
    CalcValue = -CalcValue;
    CalcOperand = 0;
    CalcEntryText = QStringLiteral("0");
    CalcDisplayText = numberText(CalcValue);
    showValue(CalcDisplayText);
    setExpression(QString());
    m_state = -1;
}

void Tcalc_f::Button_CClick()
{
    CalcValue = 0;
    CalcDisplayText = QStringLiteral("0");
    CalcOperand = 0;
    CalcEntryText = QStringLiteral("0");
    showValue(QStringLiteral("0"));
    setExpression(QString());
    m_state = 0;
}

void Tcalc_f::Button_backClick()
{
    // A lone "-" or nothing left is 0.
    auto chop = [](QString &text) {
        text.chop(1);
        if (text.isEmpty() || text == u"-")
            text = QStringLiteral("0");
    };
    const QString shown = entryText();
    if (m_state == 0 || (m_state == -1 && !shown.isEmpty() && shown != u"0")) {
        if (CalcValue != 0) {
            chop(CalcDisplayText);
            if (const auto v = strictNumber(CalcDisplayText))
                CalcValue = *v;
            showValue(CalcDisplayText);
        }
    } else if (!CalcEntryText.isEmpty()) {
        // An operand being typed, or the "0" left after a result.
        chop(CalcEntryText);
        if (const auto v = strictNumber(CalcEntryText))
            CalcOperand = *v;
        showValue(CalcEntryText);
    }
}

void Tcalc_f::Button_MClick(int sign)
{
    CalcMemory += sign * CalcValue;
    followMemory();
    showResult();
}

void Tcalc_f::Button_MCClick()
{
    CalcValue = CalcMemory;
    CalcOperand = 0;
    showValue(numberText(CalcValue));
    setExpression(QString());
    CalcMemory = 0;
    Label3->clear();
    CalcDisplayText = entryText();
    setOuterHeight(300);
}

void Tcalc_f::SpeedButton1Click()
{
    QString t = QApplication::clipboard()->text();
    t.remove(u' ');
    if (IsBlank(t))
        return;
    for (QChar c : t)
        if (!QStringLiteral("0123456789.").contains(c))
            return;
    const auto v = strictNumber(t);
    if (!v)
        return; // "1.2.3" is no number
    if (m_state > 0) {
        CalcEntryText = t;
        CalcOperand = *v;
        showValue(t);
        return;
    }
    if (m_state == -1) {
        m_state = 0;
        CalcOperand = 0;
        CalcEntryText = QStringLiteral("0");
        setExpression(QString());
    }
    CalcDisplayText = t;
    CalcValue = *v;
    showValue(t);
}

void Tcalc_f::SpeedButton3Click()
{
    QApplication::clipboard()->setText(entryText().trimmed());
}

void Tcalc_f::SpeedButton2Click()
{
    QString t = expressionText();
    t.remove(u'=');
    t = t.trimmed();
    if (!t.isEmpty() && !t.back().isDigit())
        t.chop(1);
    QApplication::clipboard()->setText(t.trimmed());
}

void Tcalc_f::FormKeyPress(QChar key)
{
    if (key.isDigit() && key.unicode() < 128) {
        ButtonClick(key);
        return;
    }
    switch (key.unicode()) {
    case u'.':
    case u',': // Russian keyboards send "," on the keypad
        Button_tClick();
        break;
    case u'+': Button_opClick(1); break;
    case u'-': Button_opClick(2); break;
    case u'*': Button_opClick(3); break;
    case u'/': Button_opClick(4); break;
    case u'=':
    case u'\r':
        Button_eqClick();
        break;
    case u'C': case u'c': case u'С': case u'с':
        Button_CClick();
        break;
    case u'\b':
        if (m_state >= 0)
            Button_backClick();
        break;
    default:
        break;
    }
}

void Tcalc_f::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        EscapePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FormKeyPress(u'\r');
        return;
    case Qt::Key_Backspace:
        FormKeyPress(u'\b');
        return;
    default:
        break;
    }
    const QString t = e->text();
    if (t.size() == 1 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        FormKeyPress(t[0]);
        return;
    }
    SystemDialog::keyPressEvent(e);
}

QString ShowCalculator()
{
    auto *w = new Tcalc_f;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return {};
}
