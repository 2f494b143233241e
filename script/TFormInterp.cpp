/*
 * Runs the script text statement by statement in a modal window with a listing, breakpoints and
 * panes of variables and array elements. BitBtn20Click splits the text and executes it inside the
 * click handler; the execution calls back through DebugHost into BitBtn5Click, which updates the
 * window and can hold the run by pumping events until the user goes on. Buttons therefore work
 * beneath a running handler, so Busy counts the nesting and done() puts a close off until the
 * count is back at zero. The nested handlers end the waiting loops through InterpStopRequested,
 * m_closePending, m_paused and m_stepWait.
 */
#include "TFormInterp.h"

#include "ScriptHost.h"
#include "ScriptRun.h"
#include "ScriptSource.h"
#include "ScriptValue.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

using namespace ScriptCodes;

namespace {

// Tooltip time in milliseconds: 4000 until a run has finished, 20000 after it, and 4000 again when
// the window closes. It stands outside the form because hintHidePause() is static and has to
// answer without an instance.
int g_hintHidePause = 4000;

constexpr int BottomHeight = 41;
constexpr int ButtonHeight = 25;

QString shownQuotes(QString text)
{
    text.replace(Quote, u'\'');
    return text;
}

QString shownKey(QString key)
{
    key.replace(IndexOpen, u'[');
    key.replace(IndexClose, u']');
    return key;
}

// A line of a watch pane: type, name and the value cut to 100 characters;
// the whole value is the line's hint.
void addWatchLine(QListWidget *pane, const QString &name, const QString &value)
{
    auto *item = new QListWidgetItem(QString(QChar::fromLatin1(scriptTypeOf(value))) + QStringLiteral(" : ") + name
                                     + QStringLiteral(" = ") + shownQuotes(value.left(100)));
    QString hint = name + QStringLiteral(" = ") + shownQuotes(value);
    hint.replace(u'|', u'!');
    item->setData(Qt::UserRole, hint);
    pane->addItem(item);
}

// The last line current and shown before the run goes on.
void showLastLine(QListWidget *pane)
{
    if (pane->count() > 0)
        pane->setCurrentRow(pane->count() - 1);
    // Lets the new row be painted while a run keeps the outer event loop waiting. Clicks are
    // delivered here too, so a button handler can run before this returns.
    QCoreApplication::processEvents();
}

// Breakpoint lines: highlight text on red, on blue when selected.
class ListingDelegate : public QStyledItemDelegate
{
public:
    // The callback is asked at each painting, so no breakpoint state is kept here. A changed
    // breakpoint alters nothing in the list's model, and whoever changes one has to repaint the
    // viewport.
    ListingDelegate(std::function<bool(int)> isBreakpoint, QObject *parent)
        : QStyledItemDelegate(parent), m_isBreakpoint(std::move(isBreakpoint))
    {
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_isBreakpoint(index.row())) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? QColor(Qt::blue) : QColor(Qt::red));
        p->setPen(option.palette.color(QPalette::HighlightedText));
        p->setFont(option.font);
        p->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
    }

private:
    std::function<bool(int)> m_isBreakpoint;
};

} // namespace

// Passes the run's windows to the caller's host; the step hook comes here.
class TFormInterp::DebugHost : public ScriptHost
{
public:
    DebugHost(TFormInterp &form, ScriptHost &host) : m_form(form), m_host(host) {}

    // The flag only marks the end: the notice is still shown, and BitBtn20Click closes the window
    // once execute() has returned. The test looks at the start of the second line, so it depends
    // on the exact spelling of that text.
    void showNotice(const QString &l1, const QString &l2, const QString &l3, const QString &p) override
    {
        // An unknown function ends the debugging too.
        if (l2.startsWith(QStringLiteral("Неизвесная функция")))
            m_form.m_closeAfterRun = true;
        m_host.showNotice(l1, l2, l3, p);
    }
    void showError(const QString &text) override { m_host.showError(text); }
    void showPlainMessage(const QString &text) override { m_host.showPlainMessage(text); }
    int askQuestion(const QString &l1, const QString &l2, const QString &l3, const QString &p) override
    {
        return m_host.askQuestion(l1, l2, l3, p);
    }
    int chooseVariant(const QString &d) override { return m_host.chooseVariant(d); }
    void showQueryForm() override { m_host.showQueryForm(); }
    void openTextEditor(const QString &f, const QString &n, const QString &s, int m) override
    {
        m_host.openTextEditor(f, n, s, m);
    }
    void showTableView(const QString &f) override { m_host.showTableView(f); }
    void showCalculator() override { m_host.showCalculator(); }
    void showCalendar() override { m_host.showCalendar(); }
    void wordTypeTextFile(const QString &f, const QString &n, const QString &s) override
    {
        m_host.wordTypeTextFile(f, n, s);
    }
    void launchProgram(const QString &c) override { m_host.launchProgram(c); }
    void runFormFile(const QString &f) override { m_host.runFormFile(f); }
    // No progress window in the debugger.
    void processMessages() override { QCoreApplication::processEvents(); }
    void sleep(int ms) override { m_host.sleep(ms); }
    void setBusyCursor(bool busy) override { m_host.setBusyCursor(busy); }
    void requestProgramEnd() override { m_host.requestProgramEnd(); }
    void debuggerStep(ScriptRun &run) override { m_form.BitBtn5Click(run); }

private:
    TFormInterp &m_form;
    ScriptHost &m_host;
};

// A pane line on one line of its own: each line break of a value (CR LF,
// CR or LF) is drawn as a pilcrow; the value itself is kept.
class OneLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.typeId() != QMetaType::QString)
            return QStyledItemDelegate::displayText(value, locale);
        QString text = value.toString();
        // The pair goes first: "a\r\nb" gets one pilcrow between a and b, where replacing the
        // single characters first would give two.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\u00B6"));
        text.replace(u'\r', u'\u00B6');
        text.replace(u'\n', u'\u00B6');
        return text;
    }
};

// Marks a handler whose loops let messages through: the window may not go
// away beneath it, so a close waits until the last one has returned.
struct TFormInterp::Busy
{
    TFormInterp &f;
    explicit Busy(TFormInterp &form) : f(form) { ++f.m_depth; }
    ~Busy()
    {
        // Only the outermost handler carries out a postponed close. A run, its step hook and a
        // pause in the hook make a depth of 3: the first two returns merely count down, the third
        // finds 0 and calls done(), which then passes straight to the base class.
        if (--f.m_depth == 0 && f.m_closePending) {
            f.m_closePending = false;
            f.done(f.m_pendingResult);
        }
    }
};

int TFormInterp::hintHidePause()
{
    return g_hintHidePause;
}

// The controls are created before FormCreate() is called, because its layoutWindow() places them.
// The constructor cannot return the outcome of the split, so the caller has to ask splitFailed()
// before exec().
TFormInterp::TFormInterp(ScriptHost &host, QWidget *parent)
    : SystemDialog(parent), m_host(std::make_unique<DebugHost>(*this, host))
{
    setObjectName(QStringLiteral("FormInterp"));
    setWindowTitle(QStringLiteral("Интерпретатор ( пошаговый отладчик )"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setItemDelegate(new ListingDelegate([this](int row) { return hasBreakpoint(row); }, ListBox1));
    Label1 = new QLabel(QStringLiteral("Строка"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    CheckBox3 = new QCheckBox(QStringLiteral("Переменные"), Panel2);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    ListBox2 = new QListWidget(Panel2);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setItemDelegate(new OneLineDelegate(ListBox2));
    CheckBox4 = new QCheckBox(QStringLiteral("Массивы"), Panel2);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    ListBox3 = new QListWidget(Panel2);
    ListBox3->setObjectName(QStringLiteral("ListBox3"));
    ListBox3->setItemDelegate(new OneLineDelegate(ListBox3));
    CheckBox1 = new QCheckBox(QStringLiteral("Автопрогон"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Ручной прогон"), Panel2);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    BitBtn15 = new QPushButton(QStringLiteral("Стоп"), Panel2);
    BitBtn15->setObjectName(QStringLiteral("BitBtn15"));
    BitBtn17 = new QPushButton(QStringLiteral("Следующий шаг"), Panel2);
    BitBtn17->setObjectName(QStringLiteral("BitBtn17"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    BitBtn20 = new QPushButton(QStringLiteral("Запуск формы"), Panel1);
    BitBtn20->setObjectName(QStringLiteral("BitBtn20"));
    BitBtn20->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    BitBtn21 = new QPushButton(QStringLiteral("Завершить"), Panel1);
    BitBtn21->setObjectName(QStringLiteral("BitBtn21"));
    BitBtn21->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn22 = new QPushButton(QStringLiteral("Установ./снять останов"), Panel1);
    BitBtn22->setObjectName(QStringLiteral("BitBtn22"));
    BitBtn23 = new QPushButton(QStringLiteral("Показать переменные"), Panel1);
    BitBtn23->setObjectName(QStringLiteral("BitBtn23"));
    Label3 = new QLabel(QStringLiteral("Результат"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);

    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then start
    // or end a run by accident.
    for (QPushButton *b : {BitBtn15, BitBtn17, BitBtn20, BitBtn21, BitBtn22, BitBtn23})
        b->setAutoDefault(false);
    // Pause and step act on a run: without one they are shown disabled (a
    // pause pressed before the run would hold the run button).
    BitBtn15->setEnabled(false);
    BitBtn17->setEnabled(false);
    connect(BitBtn20, &QPushButton::clicked, this, &TFormInterp::BitBtn20Click);
    connect(BitBtn21, &QPushButton::clicked, this, &TFormInterp::BitBtn21Click);
    connect(BitBtn15, &QPushButton::clicked, this, &TFormInterp::BitBtn15Click);
    connect(BitBtn17, &QPushButton::clicked, this, &TFormInterp::BitBtn17Click);
    connect(BitBtn22, &QPushButton::clicked, this, &TFormInterp::BitBtn22Click);
    connect(BitBtn23, &QPushButton::clicked, this, &TFormInterp::BitBtn23Click);
    // The two run modes exclude each other, but both may be off. Unticking sends toggled(false),
    // which neither handler acts on, so the two cannot call each other endlessly.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CheckBox2->setChecked(false);
    });
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        CheckBox1->setChecked(false);
        CheckBox3->setChecked(true);
        CheckBox4->setChecked(true);
        BitBtn23->setText(QStringLiteral("Скрыть переменные"));
    });
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            refreshVariables();
    });
    connect(CheckBox4, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            refreshArrays();
    });
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        ListBox1->viewport()->update();
        Label2->setText(QString::number(ListBox1->row(item) + 1));
    });
    CheckBox3->installEventFilter(this);
    CheckBox4->installEventFilter(this);

    // The whole screen, its frame included: the window manager fits title
    // bar and bottom bar into the work area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry().adjusted(0, 0, 0, -40));
    else
        resize(800, 600);
    setWindowState(windowState() | Qt::WindowMaximized);
    FormCreate();
}

TFormInterp::~TFormInterp()
{
    // Repeats the reset of FormClose for a window destroyed without having been closed, as after a
    // failed split.
    g_hintHidePause = 4000;
}

void TFormInterp::FormCreate()
{
    // The stop flag is a global that BitBtn21Click and done() leave at 1. It has to be cleared for
    // a new window, or stopping() would be true from the start and no pause or step would wait.
    InterpStopRequested = 0;
    ShowScriptOutput = false;
    m_breakpoints.clear();
    m_firstActivation = true;
    layoutWindow(10);
    ScriptSource::includeModules(::ScriptText, DataPath);
    m_run = std::make_unique<ScriptRun>(*m_host);
    if (!m_run->split()) {
        // The message has been shown; nothing runs and the window goes.
        m_splitFailed = true;
        return;
    }
    listStatements();
}

// A row of ListBox1 doubles as the statement number in breakpoints, steps and selection, so one
// entry of the listing has to stay one row.
void TFormInterp::listStatements()
{
    ListBox1->clear();
    ListBox2->clear();
    ListBox3->clear();
    ListBox1->addItems(m_run->listing());
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

// Places the controls by arithmetic from the window's size: the right panel takes three tenths of
// the width, the listing the rest, the bottom bar 41 pixels. At 1000 by 600 the panel is 300 wide
// and 559 high. The margin is remembered so that resizeEvent can repeat the layout with it.
void TFormInterp::layoutWindow(int runButtonMargin)
{
    m_runMargin = runButtonMargin;
    const int w = width(), h = height();
    const int panelW = w * 3 / 10;
    const int panelH = h - BottomHeight;
    Panel1->setGeometry(0, h - BottomHeight, w, BottomHeight);
    Panel2->setGeometry(w - panelW, 0, panelW, panelH);
    ListBox1->setGeometry(0, 0, w - panelW, panelH - 24);
    Label1->adjustSize();
    Label1->move(8, panelH - 20);
    Label2->setGeometry(Label1->x() + Label1->width() + 10, Label1->y(), 80, Label1->height());

    const int varsH = h / 2;
    CheckBox3->setGeometry(3, 3, panelW - 6, 17);
    ListBox2->setGeometry(3, CheckBox3->y() + 15 + 3, panelW - 6, varsH);
    CheckBox4->setGeometry(3, CheckBox3->y() + varsH + 15 + 5, panelW - 6, 17);
    const int arraysTop = CheckBox4->y() + 15 + 3;

    // Two pairs spread with three equal gaps.
    auto spread = [panelW](QWidget *a, QWidget *b, int top) {
        // With a panel of 300 and widths of 100 and 80 the gap is 40: the controls start at 40 and
        // 180, and 40 stays free on the right. max() keeps the gap from going negative when they
        // do not fit.
        const int gap = std::max(0, (panelW - a->width() - b->width()) / 3);
        a->move(gap, top);
        b->move(gap + a->width() + gap, top);
    };
    // Each control as wide as its caption needs, within half the panel.
    auto fit = [panelW](QWidget *c, int height) {
        c->resize(std::min(c->sizeHint().width() + 8, panelW / 2 - 6), height);
    };
    fit(BitBtn15, ButtonHeight);
    fit(BitBtn17, ButtonHeight);
    const int buttonsTop = panelH - 20 - ButtonHeight;
    spread(BitBtn15, BitBtn17, buttonsTop);
    fit(CheckBox1, 17);
    fit(CheckBox2, 17);
    const int boxesTop = buttonsTop - 25;
    spread(CheckBox1, CheckBox2, boxesTop);
    ListBox3->setGeometry(3, arraysTop, panelW - 6, std::max(20, boxesTop - 10 - arraysTop));

    // Bottom bar, right to left.
    int right = w - runButtonMargin;
    const int top = (BottomHeight - ButtonHeight) / 2;
    // The widths are minimums; a caption that needs more gets more, and the buttons after it move
    // left. At a width of 1000 and a margin of 25 the run button spans 845 to 975 and the next one
    // ends at 835.
    for (auto [b, bw] : {std::pair{BitBtn20, 130}, {BitBtn21, 110}, {BitBtn22, 170}, {BitBtn23, 160}}) {
        const int width = std::max(bw, b->sizeHint().width());
        b->setGeometry(right - width, top, width, ButtonHeight);
        right -= width + 10;
    }
    const int editW = std::max(40, std::min(200, right - 80));
    Edit1->setGeometry(right - editW, top + 2, editW, ButtonHeight - 4);
    Label3->adjustSize();
    Label3->move(Edit1->x() - 5 - Label3->width(), top + 5);
}

void TFormInterp::resizeEvent(QResizeEvent *e)
{
    SystemDialog::resizeEvent(e);
    layoutWindow(m_runMargin);
}

void TFormInterp::FormActivate()
{
    // Later activations must not tick the automatic mode again, or returning to the window would
    // undo the user's choice.
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    layoutWindow(25);
    CheckBox1->setChecked(true);
}

// Breakpoints are kept as one string of entries such as ";1;;12;". The semicolons on both sides
// make the match exact: looking for ";1;" does not hit ";12;".
bool TFormInterp::hasBreakpoint(int statement) const
{
    return !m_breakpoints.isEmpty()
           && m_breakpoints.contains(u';' + QString::number(statement) + u';');
}

// A postponed close counts as a stop, so a waiting loop ends for either reason.
bool TFormInterp::stopping() const
{
    return InterpStopRequested == 1 || m_closePending;
}

// Sleeps first, then delivers events; with 0 it only delivers them. The sleep blocks the thread,
// so a long wait has to be made of short slices to keep the window answering.
void TFormInterp::wait(int ms)
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
    QCoreApplication::processEvents();
}

void TFormInterp::selectLine(int statement)
{
    if (statement >= 0 && statement < ListBox1->count())
        ListBox1->setCurrentRow(statement);
}

// Does not return until the script has ended; steps, pauses and a close all happen beneath it.
// Each run gets a fresh ScriptRun, while the breakpoints stay from run to run.
void TFormInterp::BitBtn20Click()
{
    // A run command during a run would split the statements beneath it.
    if (m_running || m_depth > 0)
        return;
    if (IsBlank(::ScriptText))
        return;
    Busy busy(*this);
    BitBtn15->setEnabled(true);
    BitBtn17->setEnabled(true);
    // Armed before the start, so the manual mode already waits at the first statement the hook
    // reports.
    if (CheckBox2->isChecked()) {
        m_stepWait = true;
        BitBtn17->setFocus();
    }
    m_running = true;
    m_paused = false;
    m_stepped.clear();
    ShowScriptOutput = false;
    m_run = std::make_unique<ScriptRun>(*m_host);
    if (!m_run->split()) {
        m_running = false;
        BitBtn15->setEnabled(false);
        BitBtn17->setEnabled(false);
        m_splitFailed = true;
        m_closePending = true;
        m_pendingResult = QDialog::Rejected;
        return;
    }
    listStatements();
    try {
        m_run->execute();
    } catch (...) {
        // Nothing may leave the handler; the run is over.
        m_host->showError(QStringLiteral("Ошибка при выполнении"));
    }
    // m_running falls here, but Busy still holds m_depth up, so a click on the run button
    // delivered by the event pumping below is turned away.
    m_running = false;
    m_paused = false;
    m_stepWait = false;
    BitBtn15->setText(QStringLiteral("Пауза"));
    BitBtn15->setEnabled(false);
    BitBtn17->setEnabled(false);

    g_hintHidePause = 20000;
    CheckBox3->setToolTipDuration(g_hintHidePause);
    CheckBox4->setToolTipDuration(g_hintHidePause);
    {
        // Without the blockers each box would refresh its pane through toggled, and refreshPanes()
        // would then do it a second time.
        const QSignalBlocker b3(CheckBox3), b4(CheckBox4);
        CheckBox3->setChecked(true);
        CheckBox4->setChecked(true);
    }
    refreshPanes();
    Edit1->setText(LastScriptResult);
    BitBtn21->setFocus();
    showLastLine(ListBox1);
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        m_closePending = true;
        m_pendingResult = QDialog::Rejected;
    }
}

void TFormInterp::BitBtn21Click()
{
    InterpStopRequested = 1;
    close();
}

// Called by the button and, at a breakpoint, by BitBtn5Click. It holds the run by not returning:
// the click is delivered while the run is pumping events, so everything beneath it stands still.
// Pressing again enters this method a second time within the loop, clears m_paused and returns,
// after which the outer loop sees the change and ends too.
void TFormInterp::BitBtn15Click()
{
    Busy busy(*this);
    ListBox1->viewport()->update();
    m_paused = !m_paused;
    BitBtn15->setText(m_paused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    // The pause ends when the button is pressed again, and also when the run
    // is stopped or the window closed, so that neither can hang here.
    while (m_paused && !stopping())
        wait(50);
    if (stopping())
        m_paused = false;
}

void TFormInterp::BitBtn17Click()
{
    m_stepWait = false;
}

void TFormInterp::BitBtn22Click()
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    const QString entry = u';' + QString::number(row) + u';';
    if (m_breakpoints.contains(entry))
        m_breakpoints.remove(entry);
    else
        m_breakpoints += entry;
    ListBox1->viewport()->update();
}

void TFormInterp::BitBtn23Click()
{
    if (CheckBox3->isChecked()) {
        CheckBox3->setChecked(false);
        CheckBox4->setChecked(false);
        BitBtn23->setText(QStringLiteral("Показать переменные"));
    } else {
        CheckBox3->setChecked(true);
        CheckBox4->setChecked(true);
        BitBtn23->setText(QStringLiteral("Скрыть переменные"));
    }
}

// The run stands still until this returns. The automatic mode shows the line and waits
// m_stepDelay, the manual mode waits for the step button, and with neither box ticked only a
// breakpoint makes the hook wait.
void TFormInterp::BitBtn5Click(ScriptRun &run)
{
    Busy busy(*this);
    const int current = run.currentStatement();
    m_stepped.append(current);
    if (CheckBox1->isChecked()) {
        selectLine(current);
        refreshPanes();
        wait(m_stepDelay);
    } else if (CheckBox2->isChecked()) {
        selectLine(current);
        refreshPanes();
        // Three ways out: the step button, leaving the manual mode, or a stop.
        while (m_stepWait && CheckBox2->isChecked() && !stopping())
            wait(10);
        // Arms the wait for the next statement. If a run started without the manual mode and the
        // box is ticked midway, m_stepWait is still false at the first call here, so that
        // statement passes and the next one waits.
        m_stepWait = CheckBox2->isChecked();
        QCoreApplication::processEvents();
    }
    if (hasBreakpoint(current) && !stopping()) {
        selectLine(current);
        // BitBtn15Click toggles the flag, so it has to be false here for the call below to pause
        // and not to continue.
        m_paused = false;
        m_forceRefresh = true;
        refreshVariables();
        refreshArrays();
        BitBtn15Click();
    }
}

void TFormInterp::refreshPanes()
{
    refreshVariables();
    refreshArrays();
}

void TFormInterp::refreshVariables()
{
    if (!m_run || (!CheckBox3->isChecked() && !m_forceRefresh))
        return;
    ListBox2->clear();
    for (const QString &name : m_run->variableNames())
        addWatchLine(ListBox2, ChangeCase(name, 2), m_run->variable(name));
    showLastLine(ListBox2);
    m_forceRefresh = false;
}

void TFormInterp::refreshArrays()
{
    if (!m_run || (!CheckBox4->isChecked() && !m_forceRefresh))
        return;
    ListBox3->clear();
    for (const auto &[key, value] : m_run->arrayElements())
        addWatchLine(ListBox3, shownKey(ChangeCase(key, 2)), value);
    showLastLine(ListBox3);
    m_forceRefresh = false;
}

// Offers the whole value of the pane's current line, which the pane itself cuts short. Without a
// current line the text is empty, and Qt shows no tooltip for an empty one.
void TFormInterp::updateHint(QCheckBox *box, QListWidget *pane)
{
    const QListWidgetItem *item = pane->currentItem();
    box->setToolTip(item ? item->data(Qt::UserRole).toString() : QString());
    box->setToolTipDuration(g_hintHidePause);
}

bool TFormInterp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove || event->type() == QEvent::ToolTip) {
        if (watched == CheckBox3)
            updateHint(CheckBox3, ListBox2);
        else if (watched == CheckBox4)
            updateHint(CheckBox4, ListBox3);
    }
    return SystemDialog::eventFilter(watched, event);
}

void TFormInterp::done(int result)
{
    if (m_depth > 0) {
        // Closing during a run stops it; the window goes when the run has
        // returned.
        InterpStopRequested = 1;
        m_closePending = true;
        m_pendingResult = result;
        return;
    }
    SystemDialog::done(result);
}

void TFormInterp::FormClose(CloseAction &action)
{
    g_hintHidePause = 4000;
    // The run's tables close with the run.
    m_run.reset();
    action = CloseAction::Free;
}

// The form keeps using host by reference, so host must outlast this call. After a failed split the
// message has already been shown from the constructor.
void RunStepDebugger(ScriptHost &host)
{
    TFormInterp form(host);
    if (form.splitFailed())
        return;
    form.exec();
}
