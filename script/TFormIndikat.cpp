/*
 * Draws a small always-on-top progress window with an animation of a sheet flying between folders,
 * a bar, a status label, six further text lines and a stop button. The constructor builds the
 * child widgets first and then runs FormCreate, which needs them to exist. The bar's limits and
 * position are kept in the form's own fields, and changes to them reach the widget through
 * showBar. The button only raises the shared flag InterpStopRequested.
 */
#include "TFormIndikat.h"

#include "shell/ProgramState.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

// --- TAnimate --------------------------------------------------------------

TAnimate::TAnimate(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Sixteen frames of 80 ms make one flight last 1.28 s before it starts over.
        m_frame = (m_frame + 1) % 16;
        update();
    });
}

void TAnimate::setActive(bool on)
{
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

bool TAnimate::active() const
{
    return m_timer->isActive();
}

void TAnimate::paintEvent(QPaintEvent *)
{
    // A sheet flies from the left folder to the right one.
    QPainter p(this);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon sheet = style()->standardIcon(QStyle::SP_FileIcon);
    const int s = std::min(32, height() - 8);
    const int top = (height() - s) / 2;
    folder.paint(&p, 4, top, s, s);
    folder.paint(&p, width() - s - 4, top, s, s);
    const int span = width() - 3 * s - 8;
    // Multiplied before dividing, since m_frame / 15 alone would be 0 until the last frame. At 221
    // by 48 pixels s is 32 and span 117, so x runs from 36 to 153.
    const int x = 4 + s + span * m_frame / 15;
    // The arc is symmetric: 0 at frames 0 and 15, its peak of 14 pixels at frames 7 and 8.
    const int lift = (m_frame < 8 ? m_frame : 15 - m_frame) * 2;
    sheet.paint(&p, x, top - lift + 6, s * 3 / 4, s * 3 / 4);
}

// --- TFormIndikat ----------------------------------------------------------

namespace {
QLabel *scriptLabel(QWidget *parent, const char *name, int left, int top)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->move(left, top);
    l->resize(110, 16);
    return l;
}
} // namespace

TFormIndikat::TFormIndikat(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormIndikat"));
    setWindowTitle(QStringLiteral("  Индикатор выполнения "));
    // Fixed border, no border icons, above all other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setClientSize(380, 141);
    setCursor(Qt::WaitCursor);

    Animate1 = new TAnimate(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setGeometry(13, 7, 221, 48);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(13, 72, 261, 16);
    ProgressBar1->setTextVisible(false);

    BitBtn1 = new QPushButton(QStringLiteral("Прервать"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(286, 64, 85, 25);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    // Over the button the pointer says it can be pressed.
    BitBtn1->setCursor(Qt::ArrowCursor);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormIndikat::BitBtn1Click);

    Label1 = scriptLabel(this, "Label1", 13, 104);
    Label1->setText(QStringLiteral("Выполнение"));
    Label2 = scriptLabel(this, "Label2", 137, 104);
    Label3 = scriptLabel(this, "Label3", 260, 104);
    Label4 = scriptLabel(this, "Label4", 13, 124);
    Label5 = scriptLabel(this, "Label5", 137, 124);
    Label6 = scriptLabel(this, "Label6", 260, 124);
    Label7 = scriptLabel(this, "Label7", 260, 26);
    // The line beside the animation waits for "ВКЛЮЧИТЬ.".
    Label7->hide();

    FormCreate();
}

TFormIndikat::~TFormIndikat()
{
    Animate1->setActive(false);
}

void TFormIndikat::FormCreate()
{
    Animate1->setActive(true);
    // Starts at 2 so that Label1 keeps the text the constructor gave it.
    for (int n = 2; n <= 7; ++n)
        line(n)->clear();
    showBar();
}

void TFormIndikat::BitBtn1Click()
{
    // The click neither closes the window nor stops the animation.
    InterpStopRequested = 1;
}

void TFormIndikat::showBar()
{
    // The range goes first, because QProgressBar ignores a value outside its current range.
    ProgressBar1->setRange(m_min, std::max(m_min, m_max));
    ProgressBar1->setValue(m_pos);
}

void TFormIndikat::setMaximum(int n)
{
    m_max = n;
    // A maximum below the minimum pulls the minimum down with it, as std::clamp needs ordered
    // limits.
    if (m_min > m_max)
        m_min = m_max;
    m_pos = std::clamp(m_pos, m_min, m_max);
    showBar();
}

void TFormIndikat::setPosition(int n)
{
    m_pos = std::clamp(n, m_min, m_max);
    showBar();
}

void TFormIndikat::stepIt()
{
    // Summed in long long so that a position near the int limit cannot overflow. A step past
    // either end restarts at the minimum, where setPosition would stop at the limit: with limits 0
    // and 100, 95 plus 10 gives 0.
    const long long next = (long long)m_pos + m_step;
    m_pos = next > m_max || next < m_min ? m_min : int(next);
    showBar();
}

void TFormIndikat::setStatus(const QString &text)
{
    Label1->setText(text);
    Label1->adjustSize();
}

QLabel *TFormIndikat::line(int n) const
{
    switch (n) {
    case 2: return Label2;
    case 3: return Label3;
    case 4: return Label4;
    case 5: return Label5;
    case 6: return Label6;
    case 7: return Label7;
    default: return nullptr;
    }
}

void TFormIndikat::setLine(int n, const QString &text, bool makeVisible)
{
    QLabel *l = line(n);
    if (!l)
        return;
    // False leaves the visibility as it is, so a hidden line can be given its text beforehand.
    if (makeVisible)
        l->show();
    l->setText(text);
    l->adjustSize();
}

void TFormIndikat::closeWindow()
{
    // Set before close(), which delivers its close event at once.
    m_closing = true;
    Animate1->setActive(false);
    close();
}
