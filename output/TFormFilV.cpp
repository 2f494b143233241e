#include "TFormFilV.h"

#include "PrintJob.h"

#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Pages counted at most: a longer job shows its first 101 pages.
constexpr int MaxPreviewPages = 101;

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}
// The client area of the program's main window; nullptr when there is none.
const QWidget *mainClientArea()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMainWindow *>(w); m && m->centralWidget())
            return m->centralWidget();
    return nullptr;
}

// The fixed zoom divisors; the page fitted to the width comes between them.
constexpr double FixedDivisors[] = {3.7, 2.5, 1.0};
} // namespace

TFormFilV::TFormFilV(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormFilV"));
    setWindowTitle(QStringLiteral("  Предварительный просмотр"));
    // Over the main window's client area, where a page can be read; on its
    // own (no main window) at the place and size of old.
    const QWidget *client = mainClientArea();
    if (client && MainClientWidth > 100 && MainClientHeight > 100) {
        move(client->mapToGlobal(QPoint(0, 0)));
        resize(MainClientWidth, std::max(100, MainClientHeight - SystemWindow::FrameHeight));
    } else {
        // Not fixed: a tool bar wider than that widens the window, and the
        // fitted page follows the width the user gives it.
        move(1, 25);
        resize(795 - SystemWindow::FrameWidth, 535 - SystemWindow::FrameHeight);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Eight captions and two counters share the window's width.
    ToolBar1->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 2px; } QLabel { padding: 0px 4px; }"));

    const bool english = InterfaceLanguage == u"E";
    ToolButton1 = toolButton(ToolBar1, "ToolButton1", english ? QStringLiteral("To begin") : QStringLiteral("В начало"));
    ToolButton4 = toolButton(ToolBar1, "ToolButton4", english ? QStringLiteral("Prior") : QStringLiteral("Предыдущ."));
    ToolButton3 = toolButton(ToolBar1, "ToolButton3", english ? QStringLiteral("Next") : QStringLiteral("Следущая"));
    ToolButton2 = toolButton(ToolBar1, "ToolButton2", english ? QStringLiteral("To end") : QStringLiteral("В конец"));
    ToolButton7 = toolButton(ToolBar1, "ToolButton7", english ? QStringLiteral("Increase") : QStringLiteral("Увеличить"));
    ToolButton8 = toolButton(ToolBar1, "ToolButton8", english ? QStringLiteral("Decrease") : QStringLiteral("Уменьшить"));
    ToolButton6 = toolButton(ToolBar1, "ToolButton6", english ? QStringLiteral("Print") : QStringLiteral("На принтер"));
    ToolButton5 = toolButton(ToolBar1, "ToolButton5", english ? QStringLiteral("Close") : QStringLiteral("Закрыть"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 6, 0);
    top->setSpacing(10);
    ToolBar1->setMinimumWidth(ToolBar1->sizeHint().width());
    top->addWidget(ToolBar1);
    top->addStretch(1);
    Label1->setContentsMargins(8, 0, 0, 0);
    top->addWidget(Label1);
    top->addWidget(Label2);
    layout->addLayout(top);
    if (english)
        setWindowTitle(QStringLiteral("Preview"));

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("ScrollCanvas"));
    Image1 = new QLabel(canvas);
    Image1->setObjectName(QStringLiteral("Image1"));
    Button1 = new QPushButton(canvas);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFlat(true);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->resize(1, 1);
    ScrollBox1->setWidget(canvas);
    layout->addWidget(ScrollBox1, 1);

    connect(ToolButton1, &QToolButton::clicked, this, &TFormFilV::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TFormFilV::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TFormFilV::ToolButton3Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TFormFilV::ToolButton4Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TFormFilV::ToolButton5Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TFormFilV::ToolButton6Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TFormFilV::ToolButton7Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TFormFilV::ToolButton8Click);

    setHeadlessAutoClose(true);
    FormCreate();
}

void TFormFilV::FormCreate()
{
    setFont(SystemWindow::interfaceFont());
    // The tool bar keeps room for all its buttons in the font they now have,
    // so the counters stand beside them, not over them.
    ToolBar1->setMinimumWidth(ToolBar1->sizeHint().width());
    PrintNumericFields = ChangeCase(PrintNumericFields, 1);
    m_layout = LayoutPrintJob(LayoutTarget::previewPage(), LayoutMode::Preview, MaxPreviewPages);
    if (m_layout.status == LayoutResult::Status::Failed)
        Seams::showMessage(m_layout.error); // the window stays open with what was laid out
    m_pageCount = std::max(1, m_layout.pageCount());
    QWidget::layout()->activate(); // the scrolling area's width, for the fitted page
    computeZoomSteps();
    m_zoom = m_fitZoom;
    showPage(PrintFromPage >= 2 ? PrintFromPage : 1);
    // No minimum of our own: the layout's keeps the window as wide as the
    // tool bar and the counters need, also once the style has polished
    // them at showing.
    QWidget::layout()->invalidate();
    if (m_layout.stoppedAtLimit)
        Seams::showMessage(QStringLiteral("Просмотр показывает первые %1 страниц; на принтер документ выйдет целиком")
                               .arg(MaxPreviewPages));
}

void TFormFilV::FormActivate() { showPage(PrintFromPage >= 2 ? PrintFromPage : 1); }

void TFormFilV::showPage(int n)
{
    m_page = std::clamp(n, 1, m_pageCount);
    Label1->setText((m_layout.stoppedAtLimit ? QStringLiteral("Всего  : %1+") : QStringLiteral("Всего  : %1")).arg(m_pageCount));
    Label2->setText(QStringLiteral("Текущ.: %1").arg(m_page));
    ToolButton1->setEnabled(m_page > 1);
    ToolButton4->setEnabled(m_page > 1);
    ToolButton2->setEnabled(m_page < m_pageCount);
    ToolButton3->setEnabled(m_page < m_pageCount);
    ToolButton8->setEnabled(m_zoom > 1);
    ToolButton7->setEnabled(m_zoom < zoomSteps());

    // A white page with its border, then what the layout put on it.
    const PageModel &model = m_layout.model;
    m_bitmap = QImage(std::max(1, PreviewPageWidth), std::max(1, PreviewPageHeight), QImage::Format_RGB32);
    const int dpm = int(model.dpi / 0.0254 + 0.5); // the fonts at the size the layout measured
    m_bitmap.setDotsPerMeterX(dpm);
    m_bitmap.setDotsPerMeterY(dpm);
    m_bitmap.fill(Qt::white);
    {
        QPainter p(&m_bitmap);
        p.setPen(QPen(Qt::black, 4));
        p.drawRect(QRect(0, 0, m_bitmap.width() - 1, m_bitmap.height() - 1));
        if (m_page - 1 < model.pages.size())
            PaintPrintPage(p, model.pages.at(m_page - 1), model.dpi);
    }
    placeImage();
}

// The width the page has when fitted to the scrolling area: its width less
// 10 pixels on either side and a vertical scroll bar.
static int fittedWidth(const QScrollArea *area)
{
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(100, area->width() - 2 * area->frameWidth() - bar - 20);
}

void TFormFilV::computeZoomSteps()
{
    const double fit = double(std::max(1, PreviewPageWidth)) / fittedWidth(ScrollBox1);
    m_divisors.clear();
    for (double d : FixedDivisors)
        if (std::abs(d - fit) > 0.05 * d)
            m_divisors << d;
    m_divisors << fit;
    std::sort(m_divisors.begin(), m_divisors.end(), std::greater<double>());
    m_fitZoom = int(m_divisors.indexOf(fit)) + 1;
}

void TFormFilV::resizeEvent(QResizeEvent *e)
{
    SystemDialog::resizeEvent(e);
    if (m_divisors.isEmpty())
        return;
    // The fitted page follows the window's width; a fixed step stays.
    const bool fitted = m_zoom == m_fitZoom;
    const double shown = zoomDivisor();
    computeZoomSteps();
    m_zoom = fitted ? m_fitZoom : int(m_divisors.indexOf(shown)) + 1;
    if (m_zoom < 1)
        m_zoom = m_fitZoom;
    showPage(m_page);
}

void TFormFilV::placeImage()
{
    const double d = zoomDivisor();
    const bool fitted = m_zoom == m_fitZoom;
    // The fixed steps keep their places: 1 is 3.7, 2 is 2.5, 3 the page's own size.
    const int step = d >= 3.6 ? 1 : d >= 2.4 ? 2 : 3;
    const bool landscape = PageOrientation == u"L";
    const int clientWidth = ScrollBox1->viewport()->width();
    int h = int(PreviewPageHeight / d);
    int w = int(PreviewPageWidth / d);
    if (fitted) {
        w = fittedWidth(ScrollBox1);
        h = int(double(PreviewPageHeight) * w / std::max(1, PreviewPageWidth));
    } else if (landscape) {
        w = int(w * 1.3);
    }
    int left;
    if (fitted)
        left = 10;
    else if (!landscape)
        left = step == 1 ? clientWidth / 4 : step == 2 ? clientWidth / 6 : 10;
    else
        left = step == 1 ? clientWidth / 10 : step == 2 ? clientWidth / 20 : 10;
    const int top = landscape && step == 1 && !fitted ? 100 : 10;
    QPixmap pm = QPixmap::fromImage(m_bitmap);
    if (d != 1.0) // stretched; at 1.0 the page keeps its own size
        pm = pm.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Image1->setPixmap(pm);
    Image1->setGeometry(left, top, pm.width(), pm.height());
    const int bx = left + Image1->width() + 10;
    const int by = step == 1 && !fitted ? top + Image1->height() : top + Image1->height() + 10;
    Button1->move(bx, by);
    ScrollBox1->widget()->resize(bx + 1, by + 1);
}

void TFormFilV::ToolButton1Click() { showPage(1); }
void TFormFilV::ToolButton2Click() { showPage(m_pageCount); }
void TFormFilV::ToolButton3Click() { showPage(std::min(m_page + 1, m_pageCount)); }
void TFormFilV::ToolButton4Click() { showPage(std::max(m_page - 1, 1)); }
void TFormFilV::ToolButton5Click() { close(); }

void TFormFilV::ToolButton6Click()
{
    PreviewPrintRequest = 1;
    close();
}

void TFormFilV::ToolButton7Click()
{
    if (m_zoom < zoomSteps())
        ++m_zoom;
    showPage(m_page);
}

void TFormFilV::ToolButton8Click()
{
    if (m_zoom > 1)
        --m_zoom;
    showPage(m_page);
}
