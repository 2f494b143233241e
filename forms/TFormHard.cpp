#include "TFormHard.h"

#include "FormDataStatements.h"
#include "FormDataViews.h"
#include "FormMediaPlayer.h"
#include "FormPrintExport.h"
#include "VirtualKeys.h"
#include "output/PrintJob.h"
#include "output/TFormPrnast.h"
#include "output/TFormReda.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "script/ScriptEntry.h"
#include "script/WindowScriptHost.h"
#include "shell/Colours.h"
#include "shell/DataGrid.h"
#include "shell/DatePicker.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TMaskEditN.h"
#include "shell/WindowScroll.h"
#include "shell/TextProcedures.h"

#include <QApplication>
#include <QChartView>
#include <QHeaderView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using K = ElementKind;

TFormHard::PrintSettingsOpener &printSettingsOpener()
{
    static TFormHard::PrintSettingsOpener opener;
    return opener;
}

bool fileExists(const QString &path)
{
    return QFileInfo(PathResolver::resolve(path)).isFile();
}

// The arrows of "КНОПКА-СТРЕЛКИ": a spin box that shows no text of its own.
class UpDown : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;
    QLineEdit *edit() const { return lineEdit(); }
};

// The input table's grid: moving down from the last row offers a new row,
// as the data-aware grid appended one.
class InputGrid : public DataGrid
{
public:
    using DataGrid::DataGrid;
    std::function<void()> movingPastLast;
    std::function<void()> doubleClicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        DataGrid::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton && doubleClicked)
            doubleClicked();
    }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action == MoveDown && model() && currentIndex().row() == model()->rowCount() - 1 && movingPastLast)
            movingPastLast();
        return DataGrid::moveCursor(action, modifiers);
    }
};

// A panel: a framed area with its caption in the centre.
class Panel : public QFrame
{
public:
    explicit Panel(QWidget *parent) : QFrame(parent)
    {
        caption = new QLabel(this);
        caption->setAlignment(Qt::AlignCenter);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QLabel *caption;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QFrame::resizeEvent(e);
        caption->setGeometry(rect());
        caption->lower();
    }
};

QSize defaultSize(K kind)
{
    const int size = SystemWindow::interfaceFontSize();
    switch (kind) {
    case K::StringInput:
    case K::TemplateInput: return {121, 21};
    case K::NumberInput: return {13 * size, 21};
    case K::DateInput: return {10 * size, 21};
    case K::List: return {145, 21};
    case K::Editor: return {185, 89};
    case K::Picture: return {105, 105};
    case K::Frame: return {50, 50};
    case K::ColourButton: return {75, 25};
    case K::ArrowButton: return {17, 25};
    case K::CheckMark: return {97, 17};
    case K::Panel: return {185, 41};
    case K::DbIndicator: return {65, 17};
    default: return {0, 0};
    }
}

// The template input's mask is written for the platform's masked edit
// ("!99/99/0000;1;_"): the same places in Qt's input mask language.
QString qtInputMask(const QString &mask)
{
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString body = parts.value(0);
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        case '>': case '<': out += c; break;
        case '!': break; // leading blanks are kept anyway
        case '/': out += QLatin1Char('.'); break; // the date separator
        case '\\':
            if (i + 1 < body.size())
                out += QLatin1Char('\\') + body.at(++i);
            break;
        default:
            // Qt gives more letters a meaning; a literal one is escaped.
            if (QStringLiteral("AaNnXx90DdHhBb#><![]{}\\").contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    const QString blank = parts.size() >= 3 ? parts.value(2).left(1) : QString();
    if (!out.isEmpty() && !blank.isEmpty())
        out += QLatin1Char(';') + blank;
    return out;
}

// No failure leaves a handler of the window: a file that cannot be
// written or read shows its message and ends that operation.
template <class F> void guarded(F &&body)
{
    try {
        body();
    } catch (const StatementError &e) {
        Seams::showMessage(e.message());
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
    }
}

} // namespace

// What the statements ask of the shown window.
class TFormHard::Actions : public FormActions
{
public:
    explicit Actions(TFormHard &w) : w(w) {}
    TFormHard &w;

    void sync() override { w.syncAll(); }
    void focus(FormElement *e) override
    {
        QWidget *c = e ? w.control(e->name) : static_cast<QWidget *>(w.m_notebook);
        if (!c || !w.isVisible() || !c->isVisibleTo(&w) || !c->isEnabled())
            throw StatementError(QStringLiteral("Cannot focus a disabled or invisible window"));
        c->setFocus(Qt::OtherFocusReason);
    }
    void cursorForward() override
    {
        if (QWidget *f = QApplication::focusWidget(); f && w.isAncestorOf(f))
            w.focusNextChild();
    }
    void runProcessing(const QString &current) override
    {
        w.CurrentElement = current;
        w.ButtonTekClick();
    }
    void dropDown(FormElement &e, bool open) override
    {
        if (auto *c = qobject_cast<QComboBox *>(w.control(e.name))) {
            if (open && c->isVisible())
                c->showPopup();
            else if (!open)
                c->hidePopup();
        }
    }
    void stopTimers() override
    {
        w.Timer1->stop();
        w.Timer2->stop();
    }
    void focusInputTable() override
    {
        QWidget *c = w.DBGridTab;
        if (!w.isVisible() || !c->isVisibleTo(&w) || !c->isEnabled())
            throw StatementError(QStringLiteral("Cannot focus a disabled or invisible window"));
        c->setFocus(Qt::OtherFocusReason);
    }
    void tableReplaced() override { w.m_tabModel->reload(); }
    void media(const QString &word, const QString &file) override
    {
        if (word == QStringLiteral("ФАЙЛ."))
            w.MediaPlayer1->open(PathResolver::resolve(file));
        else if (word == QStringLiteral("ВКЛЮЧИТЬ."))
            w.MediaPlayer1->play();
        else if (word == QStringLiteral("ВЫКЛЮЧИТЬ."))
            w.MediaPlayer1->stop();
    }
};

void TFormHard::setPrintSettingsOpener(PrintSettingsOpener opener)
{
    printSettingsOpener() = std::move(opener);
}

TFormHard::TFormHard(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormHard"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_actions = std::make_unique<Actions>(*this);
    m_host = std::make_unique<WindowScriptHost>(parent);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    // The shell's name for a window's own scroll area: a form larger than
    // the screen scrolls in it.
    m_scroll->setObjectName(QStringLiteral("WindowScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Only the elements take the focus: Tab on the last one goes to the first.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_client = new QWidget;
    m_client->setObjectName(QStringLiteral("FormHardClient"));
    m_scroll->setWidget(m_client);
    layout->addWidget(m_scroll);

    Label_aktive = new QLabel(m_client);
    Label_aktive->setObjectName(QStringLiteral("Label_aktive"));
    Label_aktive->setFont(SystemWindow::interfaceFont());
    Label_aktive->setText(QStringLiteral("Ag"));
    Label_aktive->adjustSize();
    Label_aktive->setText(QString());
    Label_aktive->hide();
    Edit_etalon = new QLineEdit(m_client);
    Edit_etalon->setObjectName(QStringLiteral("Edit_etalon"));
    Edit_etalon->setFont(SystemWindow::interfaceFont());
    Edit_etalon->hide();

    // The input table and the charts, hidden until statements show them.
    auto *grid = new InputGrid(m_client);
    DBGridTab = grid;
    DBGridTab->setObjectName(QStringLiteral("DBGridTab"));
    DBGridTab->hide();
    DBGridTab->verticalHeader()->setDefaultSectionSize(QFontMetrics(SystemWindow::interfaceFont()).height() + 6);
    DBGridTab->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridTab->horizontalHeader()->setMinimumSectionSize(1);
    DBGridTab->installEventFilter(this);
    m_tabModel = new InputTableModel(m_model.inputTable, this);
    DBGridTab->setModel(m_tabModel);
    DBGridTab->setItemDelegate(new InputCellDelegate(DBGridTab));
    grid->movingPastLast = [this] {
        const InputTable &t = m_model.inputTable;
        // While new rows are refused the move past the last row adds none.
        if (t.autoAppend && !t.readOnly && t.editing && !m_tabModel->hasNewRow())
            m_tabModel->offerNewRow();
    };
    connect(DBGridTab->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!m_syncing && current.isValid())
                    gridRowEntered(current.row(), current.column());
            });
    connect(m_tabModel, &QAbstractItemModel::modelReset, this, [this] {
        for (int i = 0; i < m_model.inputTable.columns.size(); ++i)
            DBGridTab->setColumnWidth(i, m_model.inputTable.columns[i].width);
    });
    grid->doubleClicked = [this] { DBGridTabDblClick(); };
    DBChart1 = FormCharts::createPie(m_client);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart2 = FormCharts::createLine(m_client);
    DBChart2->setObjectName(QStringLiteral("DBChart2"));

    createDesignerTools();
    MediaPlayer1 = new FormMediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFormHard::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &TFormHard::Timer2Timer);

    setClientSize(698, 367);
    FormCreate();
    // Without its description the window is never shown; a non-modal
    // opener's show still gets the close request with its before-exit
    // processing.
    if (m_closeAtOnce)
        QTimer::singleShot(0, this, [this] {
            if (!m_closing)
                closeWithoutShowing();
        });
}

void TFormHard::createDesignerTools()
{
    struct Tool { int n; int left; const char *hint; QStyle::StandardPixmap picture; void (TFormHard::*click)(); };
    const Tool tools[] = {
        {6, 0, "По шагам", QStyle::SP_MediaSeekForward, &TFormHard::Speed6Click},
        {1, 20, "Расположение элементов", QStyle::SP_FileDialogDetailedView, &TFormHard::Speed1Click},
        {2, 40, "Заполнение элементов", QStyle::SP_FileDialogContentsView, &TFormHard::Speed2Click},
        {3, 60, "Обработка элементов", QStyle::SP_FileDialogInfoView, &TFormHard::Speed3Click},
        {4, 80, "Переход по элементам", QStyle::SP_FileDialogListView, &TFormHard::Speed4Click},
        {5, 108, "", QStyle::SP_CustomBase, &TFormHard::Speed5Click},
    };
    for (const Tool &t : tools) {
        auto *b = new QToolButton(m_client);
        b->setObjectName(QStringLiteral("Speed%1").arg(t.n));
        b->setFocusPolicy(Qt::NoFocus);
        if (t.n == 5) {
            b->setGeometry(t.left, 0, 10, 20);
            b->setAutoRaise(true); // flat, no picture, no hint
        } else {
            b->setGeometry(t.left, 0, 20, 22);
            b->setIcon(style()->standardIcon(t.picture));
            b->setIconSize(QSize(16, 16));
            b->setToolTip(QString::fromUtf8(t.hint));
            b->hide();
        }
        connect(b, &QToolButton::clicked, this, t.click);
        m_speed[t.n - 1] = b;
    }
}

void TFormHard::Speed5Click()
{
    for (int n : {1, 2, 3, 4, 6}) {
        m_speed[n - 1]->show();
        m_speed[n - 1]->raise();
    }
    // Each shown element names itself as the statements address it.
    for (FormElement &e : m_model.elements) {
        if (!e.visible && !(e.kind == K::Page && e.tabVisible))
            continue;
        e.hint = FormKinds::word(e.kind) + QString::number(e.number) + QStringLiteral(".");
        e.hintShown = true;
    }
    syncAll();
}

void TFormHard::openFormFile(const QString &name)
{
    const QString path = formFile(name);
    if (!fileExists(path)) {
        Seams::showMessage(QStringLiteral("Файл не найден ") + path);
        return;
    }
    QList<QWidget *> before = QApplication::topLevelWidgets();
    OpenTextEditor(path, QString(), QString(), 1);
    // The editor opens beside the form; a modal form would block a window
    // of its own, so the editor becomes the form's.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *editor = qobject_cast<TFormReda *>(w);
        if (!editor || before.contains(w) || !editor->isVisible())
            continue;
        // Its place with the frame, so the title bar stays where it was.
        const QPoint at = editor->pos();
        const QSize size = editor->size();
        editor->setParent(this, Qt::Window);
        editor->resize(size);
        editor->move(at);
        editor->show();
    }
}

void TFormHard::Speed1Click() { openFormFile(FormLayoutFile); }
void TFormHard::Speed2Click() { openFormFile(FormFillFile); }
void TFormHard::Speed3Click() { openFormFile(FormProcessingFile); }
void TFormHard::Speed4Click() { openFormFile(FormTransitionFile); }
void TFormHard::Speed6Click() { StepByStepRequested = true; }

void TFormHard::closeWithoutShowing()
{
    done(QDialog::Rejected);
    deleteLater();
}

void TFormHard::setVisible(bool visible)
{
    if (visible && m_closeAtOnce)
        return;
    SystemDialog::setVisible(visible);
}

TFormHard::~TFormHard() = default;

QString TFormHard::formFile(const QString &name) const
{
    return DataPath + QStringLiteral("DOCUM\\FRMK\\") + AllTrim(name);
}

void TFormHard::FormCreate()
{
    guarded([&] {
        // 1. State.
        m_model = FormModel();
        m_model.height = 367 + SystemWindow::FrameHeight;
        // Designer tools only where the settings are not locked.
        m_speed[4]->setVisible(SettingsLocked != QStringLiteral("1"));
        // 2. Print coefficients.
        if (fileExists(QStringLiteral("PrintKf.DBF"))) {
            DbfTable t;
            if (t.open(QString(), QStringLiteral("PrintKf.DBF")) && t.first() && !t.eof()) {
                kfsl = t.number(QStringLiteral("kfsl"));
                kfst = t.number(QStringLiteral("kfst"));
                tkfh = t.number(QStringLiteral("tkfh"));
                tkfw = t.number(QStringLiteral("tkfw"));
            }
        }
        // 3. The description.
        const QString layoutPath = formFile(FormLayoutFile);
        if (!fileExists(layoutPath)) {
            Seams::showMessage(QStringLiteral("Отсутствует файл формы ") + PathResolver::displayPath(layoutPath));
            m_closeAtOnce = true;
            return;
        }
        const QString description = ReadTextFile(layoutPath);
        WriteTextFile(QStringLiteral("Coun_frm"), description);
        // 4-6. Elements and their controls.
        try {
            m_model.build(description);
        } catch (const StatementError &e) {
            Seams::showMessage(e.message());
            return;
        }
        createControls();
        // 8. The description's own statements.
        if (!FormStatements::applyPass(m_model, *m_actions))
            return;
        // 9. Fill script.
        if (fileExists(formFile(FormFillFile))) {
            runScriptFile(FormFillFile);
            if (!FormStatements::applyPass(m_model, *m_actions))
                return;
        }
        // 10. Transition script, unless deferred statements wait for the first
        // activation.
        if (!fileExists(FormStatements::DeferredFile) && fileExists(formFile(FormTransitionFile))) {
            runScriptFile(FormTransitionFile);
            if (!FormStatements::applyPass(m_model, *m_actions))
                return;
        }
        // 11.
        m_model.FormReady = true;
        // "ВЫХОД ИЗ КАРТОЧКИ." has stopped them for good.
        if (m_model.CloseAfterProcessing == 0) {
            Timer1->start();
            Timer2->start();
        }
    });
}

void TFormHard::runScriptFile(const QString &name)
{
    ScriptEntry::RunFormFile(*m_host, formFile(name), 1);
}

int TFormHard::exec()
{
    QPointer<TFormHard> self = this;
    int r = 0;
    if (m_closeAtOnce)
        done(QDialog::Rejected); // the close request, without a show
    else
        r = SystemDialog::exec();
    // The window frees itself; the opener keeps no reference.
    if (self)
        self->deleteLater();
    return r;
}

void TFormHard::createControls()
{
    m_controls.clear();
    bool notebookMade = false;
    for (int i = 0; i < m_model.elements.size(); ++i) {
        FormElement &e = m_model.elements[i];
        // The notebook comes after the check marks, before the indicators.
        if (!notebookMade && m_model.hasNotebook && (e.kind == K::Page || e.kind == K::DbIndicator)) {
            m_notebook = new QTabWidget(m_client);
            m_notebook->setObjectName(QStringLiteral("PageControl1"));
            m_notebook->setFont(SystemWindow::interfaceFont());
            m_notebook->hide();
            m_model.notebook.width = 289;
            m_model.notebook.height = 193;
            connect(m_notebook, &QTabWidget::currentChanged, this, [this](int index) {
                // Adding the pages at construction makes one current: that
                // is no entry.
                if (m_syncing || !m_model.FormReady)
                    return;
                m_model.notebook.currentPage = index + 1;
                if (QWidget *page = m_notebook->widget(index))
                    focusEntered(page->objectName());
            });
            notebookMade = true;
        }
        QWidget *c = createControl(e, i);
        c->setObjectName(e.name);
        c->hide();
        m_controls << c;
        const QSize size = defaultSize(e.kind);
        if (e.kind != K::Text && e.kind != K::Page) {
            e.width = size.width();
            e.height = size.height();
        }
    }
    m_speed[4]->raise();
    // Texts, frames, pictures and indicators lie below the other controls.
    for (int i = 0; i < m_model.elements.size(); ++i) {
        const K kind = m_model.elements[i].kind;
        if (kind == K::Text || kind == K::Frame || kind == K::Picture || kind == K::DbIndicator)
            m_controls[i]->lower();
    }
    syncAll();
}

QWidget *TFormHard::createControl(FormElement &e, int index)
{
    const QFont font = SystemWindow::interfaceFont();
    const auto watch = [this](QWidget *w) { w->installEventFilter(this); };
    // What is typed becomes the element's value, except while the model is
    // being shown.
    const auto keepText = [this, index](const QString &t) {
        if (!m_syncing)
            m_model.elements[index].value = t;
    };
    switch (e.kind) {
    case K::Text:
    case K::DbIndicator: {
        auto *l = new QLabel(m_client);
        l->setFont(font);
        return l;
    }
    case K::StringInput:
    case K::TemplateInput: {
        auto *l = new QLineEdit(m_client);
        l->setFont(font);
        watch(l);
        connect(l, &QLineEdit::textChanged, this, keepText);
        return l;
    }
    case K::NumberInput: {
        auto *l = new TMaskEditN(m_client);
        QFont f(QStringLiteral("Courier"));
        f.setStyleHint(QFont::Monospace);
        f.setPointSize(SystemWindow::interfaceFontSize());
        l->setFont(f);
        l->setEditMask(e.editMask);
        e.value = l->text();
        watch(l);
        connect(l, &QLineEdit::textChanged, this, keepText);
        return l;
    }
    case K::DateInput: {
        auto *d = new DatePicker(m_client);
        QFont f = font;
        f.setPointSize(SystemWindow::interfaceFontSize());
        d->setFont(f);
        d->setCalendarPopup(true);
        d->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        d->setMinimumDate(QDate(1753, 1, 1));
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        watch(d);
        connect(d, &QDateEdit::dateChanged, this, [this, index](const QDate &date) {
            if (!m_syncing)
                m_model.elements[index].date = date;
        });
        return d;
    }
    case K::List: {
        auto *c = new QComboBox(m_client);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setFont(font);
        watch(c);
        connect(c, &QComboBox::editTextChanged, this, keepText);
        return c;
    }
    case K::Picture: {
        auto *l = new QLabel(m_client);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    }
    case K::Editor: {
        auto *m = new QPlainTextEdit(m_client);
        m->setFont(font);
        m->setTabChangesFocus(true);
        watch(m);
        connect(m, &QPlainTextEdit::textChanged, this, [this, m, index] {
            if (!m_syncing)
                m_model.elements[index].value = m->toPlainText();
        });
        return m;
    }
    case K::Frame: {
        auto *f = new QFrame(m_client);
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        return f;
    }
    case K::ColourButton: {
        auto *b = new QPushButton(m_client);
        b->setFont(font);
        watch(b);
        return b;
    }
    case K::ArrowButton: {
        auto *u = new UpDown(m_client);
        u->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        u->edit()->setVisible(false);
        watch(u);
        connect(u, &QSpinBox::valueChanged, this, [this, index](int v) {
            if (m_syncing)
                return;
            FormElement &e = m_model.elements[index];
            e.position = v;
            if (FormElement *edit = m_model.elementByName(K::StringInput, e.association)) {
                edit->value = QString::number(v);
                syncElement(m_model.indexOf(edit));
            }
        });
        return u;
    }
    case K::CheckMark: {
        auto *c = new QCheckBox(m_client);
        c->setFont(font);
        watch(c);
        connect(c, &QCheckBox::toggled, this, [this, index](bool on) {
            if (!m_syncing)
                m_model.elements[index].checked = on;
        });
        // A click on a box that had no focus: its entry, just recorded by
        // the entry handler, runs first and once, then the click itself.
        connect(c, &QCheckBox::clicked, this, [this, c] {
            const QString name = c->objectName();
            if (EntryPending && EntryElement == name + QStringLiteral("-ВХОД")) {
                EntryPending = false;
                CurrentElement = EntryElement;
                ButtonTekClick();
                if (m_closing || m_model.CloseAfterProcessing != 0)
                    return;
            }
            CurrentElement = name;
            ButtonTekClick();
        });
        return c;
    }
    case K::Panel: {
        auto *p = new Panel(m_client);
        p->caption->setFont(font);
        return p;
    }
    case K::Page: {
        auto *page = new QWidget;
        m_notebook->addTab(page, e.value);
        m_notebook->setTabVisible(m_notebook->count() - 1, false);
        return page;
    }
    }
    return new QWidget(m_client);
}

QWidget *TFormHard::control(const QString &name) const
{
    for (int i = 0; i < m_model.elements.size() && i < m_controls.size(); ++i)
        if (m_model.elements[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return m_controls[i];
    if (m_notebook && name.compare(QStringLiteral("PageControl1"), Qt::CaseInsensitive) == 0)
        return m_notebook;
    return nullptr;
}

QWidget *TFormHard::parentWidget(const ElementParent &p) const
{
    switch (p.kind) {
    case ElementParent::Window: return m_client;
    case ElementParent::Page: {
        const FormElement *page = m_model.element(K::Page, p.number);
        return page ? m_controls[m_model.indexOf(page)] : m_client;
    }
    case ElementParent::Panel: {
        const FormElement *panel = m_model.element(K::Panel, p.number);
        return panel ? m_controls[m_model.indexOf(panel)] : nullptr;
    }
    case ElementParent::None: return nullptr;
    }
    return m_client;
}

// A database indicator shows its field of the input table's current row.
static QString indicatorText(const FormModel &m, const FormElement &e)
{
    const InputTable &t = m.inputTable;
    if (AllTrim(e.dataSource).compare(QStringLiteral("DataSourceTab"), Qt::CaseInsensitive) != 0 ||
        !t.sourceActive || !t.isOpen() || t.table->eof() || t.table->fieldIndex(AllTrim(e.dataField)) < 0)
        return QString();
    return t.table->text(AllTrim(e.dataField));
}

static QFont styledFont(QFont font, const QString &name, int size, int style)
{
    if (!name.isEmpty())
        font.setFamily(name);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(style & FontStyle::Bold);
    font.setItalic(style & FontStyle::Italic);
    font.setUnderline(style & FontStyle::Underline);
    font.setStrikeOut(style & FontStyle::StrikeOut);
    return font;
}

static QFont elementFont(const FormElement &e, QFont font)
{
    if (!e.fontName.isEmpty())
        font.setFamily(e.fontName);
    if (e.fontSize > 0)
        font.setPointSize(e.fontSize);
    font.setBold(e.fontStyle & FontStyle::Bold);
    font.setItalic(e.fontStyle & FontStyle::Italic);
    font.setUnderline(e.fontStyle & FontStyle::Underline);
    font.setStrikeOut(e.fontStyle & FontStyle::StrikeOut);
    return font;
}

void TFormHard::syncElement(int index)
{
    if (index < 0 || index >= m_controls.size())
        return;
    FormElement &e = m_model.elements[index];
    QWidget *c = m_controls[index];
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    if (e.kind == K::Page) {
        const int tab = m_notebook->indexOf(c);
        if (tab >= 0) {
            m_notebook->setTabText(tab, e.value);
            m_notebook->setTabVisible(tab, e.tabVisible);
            m_notebook->setTabEnabled(tab, e.enabled);
            m_notebook->setTabToolTip(tab, e.hintShown ? e.hint : QString());
        }
        m_syncing = wasSyncing;
        return;
    }
    QWidget *parent = parentWidget(e.parent);
    if (c->parentWidget() != parent) {
        c->setParent(parent);
        if (parent)
            c->installEventFilter(this);
    }
    c->setEnabled(e.enabled);
    c->setToolTip(e.hintShown ? e.hint : QString());
    if (e.kind != K::Picture && e.kind != K::Frame && e.kind != K::ArrowButton && e.kind != K::Panel)
        c->setFont(elementFont(e, e.kind == K::NumberInput ? c->font() : SystemWindow::interfaceFont()));
    switch (e.kind) {
    case K::Text:
    case K::DbIndicator: {
        auto *l = static_cast<QLabel *>(c);
        if (e.kind == K::Text)
            l->setText(e.value);
        else
            l->setText(indicatorText(m_model, e));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, ColorFromValue(e.colour));
        l->setPalette(pal);
        l->adjustSize();
        e.width = l->width();
        e.height = l->height();
        break;
    }
    case K::StringInput:
    case K::TemplateInput: {
        auto *l = static_cast<QLineEdit *>(c);
        l->setReadOnly(e.readOnly);
        l->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
        l->setEchoMode(e.passwordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
        if (e.kind == K::TemplateInput && !e.editMask.isEmpty()) {
            const QString mask = qtInputMask(e.editMask);
            if (l->property("mask").toString() != mask) {
                l->setInputMask(mask);
                l->setProperty("mask", mask);
            }
        }
        if (l->text() != e.value)
            l->setText(e.value);
        e.value = l->text();
        break;
    }
    case K::NumberInput: {
        auto *l = static_cast<TMaskEditN *>(c);
        l->setReadOnly(e.readOnly);
        if (l->editMask() != e.editMask)
            l->setEditMask(e.editMask);
        l->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
        if (l->text() != e.value)
            l->setText(e.value);
        break;
    }
    case K::DateInput: {
        auto *d = static_cast<QDateEdit *>(c);
        d->setDisplayFormat(e.longDateFormat ? QStringLiteral("d MMMM yyyy 'г.'") : QStringLiteral("dd.MM.yyyy"));
        if (d->date() != e.date && e.date.isValid())
            d->setDate(e.date);
        e.date = d->date();
        break;
    }
    case K::List: {
        auto *cb = static_cast<QComboBox *>(c);
        QStringList current;
        for (int i = 0; i < cb->count(); ++i)
            current << cb->itemText(i);
        if (current != e.lines) {
            cb->clear();
            cb->addItems(e.lines);
        }
        if (cb->lineEdit()) {
            cb->lineEdit()->setMaxLength(e.maxLength > 0 ? e.maxLength : 32767);
            cb->lineEdit()->setReadOnly(e.choiceOnly);
        }
        if (cb->currentText() != e.value)
            cb->setEditText(e.value);
        break;
    }
    case K::Editor: {
        auto *m = static_cast<QPlainTextEdit *>(c);
        m->setReadOnly(e.readOnly);
        QString text = e.value;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (e.maxLength > 0)
            text = text.left(e.maxLength);
        if (m->toPlainText() != text)
            m->setPlainText(text);
        break;
    }
    case K::Picture: {
        auto *l = static_cast<QLabel *>(c);
        if (!e.pictureFile.isEmpty() && l->property("file").toString() != e.pictureFile) {
            l->setPixmap(QPixmap(PathResolver::resolve(e.pictureFile)));
            l->setProperty("file", e.pictureFile);
        }
        l->setScaledContents(e.stretch);
        if (e.autoSize && !l->pixmap().isNull()) {
            e.width = l->pixmap().width();
            e.height = l->pixmap().height();
        }
        l->setToolTip(e.hintShown ? e.hint : QString());
        break;
    }
    case K::Frame:
        static_cast<QFrame *>(c)->setFrameStyle(e.frameLine ? (QFrame::Box | QFrame::Plain)
                                                            : (QFrame::Box | QFrame::Sunken));
        break;
    case K::ColourButton: {
        auto *b = static_cast<QPushButton *>(c);
        b->setText(e.value);
        if (!e.glyphFile.isEmpty())
            b->setIcon(QIcon(PathResolver::resolve(e.glyphFile)));
        b->setLayoutDirection(e.glyphLayout == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        break;
    }
    case K::ArrowButton: {
        auto *u = static_cast<QSpinBox *>(c);
        u->setRange(e.minimum, std::max(e.minimum, e.maximum));
        u->setValue(e.position);
        break;
    }
    case K::CheckMark: {
        auto *b = static_cast<QCheckBox *>(c);
        b->setText(e.value);
        b->setChecked(e.checked);
        b->setLayoutDirection(e.boxRight ? Qt::RightToLeft : Qt::LeftToRight);
        break;
    }
    case K::Panel: {
        auto *p = static_cast<Panel *>(c);
        p->caption->setText(e.value);
        p->setFrameShape(e.outerBevel || e.innerBevel ? QFrame::Panel : QFrame::NoFrame);
        p->setFrameShadow(e.outerBevel == 1 ? QFrame::Sunken : QFrame::Raised);
        p->setLineWidth(e.innerBevel && e.outerBevel ? 2 : 1);
        // An aligned panel's place comes from alignComponents().
        break;
    }
    case K::Page:
        break;
    }
    if (e.kind == K::Editor || e.kind == K::StringInput || e.kind == K::NumberInput ||
        e.kind == K::TemplateInput || e.kind == K::DateInput || e.kind == K::List ||
        e.kind == K::ColourButton || e.kind == K::ArrowButton || e.kind == K::CheckMark)
        c->setFocusPolicy(e.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    c->setGeometry(e.x, e.y, e.width, e.height);
    c->setVisible(e.visible && parent);
    m_syncing = wasSyncing;
}

void TFormHard::syncNotebook()
{
    if (!m_notebook)
        return;
    const auto &nb = m_model.notebook;
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    QWidget *parent = parentWidget(nb.parent);
    if (m_notebook->parentWidget() != parent)
        m_notebook->setParent(parent);
    QFont f = SystemWindow::interfaceFont();
    if (!nb.fontName.isEmpty())
        f.setFamily(nb.fontName);
    if (nb.fontSize > 0)
        f.setPointSize(nb.fontSize);
    m_notebook->setFont(f);
    m_notebook->setToolTip(nb.hintShown ? nb.hint : QString());
    m_notebook->setGeometry(nb.x, nb.y, nb.width, nb.height);
    if (nb.currentPage >= 1 && nb.currentPage <= m_notebook->count())
        m_notebook->setCurrentIndex(nb.currentPage - 1);
    m_notebook->setVisible(nb.visible && parent);
    m_syncing = wasSyncing;
}

void TFormHard::syncData()
{
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    InputTable &t = m_model.inputTable;
    const auto place = [&](QWidget *w, const ElementParent &p, QRect r, int align, bool visible) {
        QWidget *parent = parentWidget(p);
        if (w->parentWidget() != parent)
            w->setParent(parent);
        Q_UNUSED(align) // an aligned component's place comes from alignComponents()
        w->setGeometry(r);
        w->setVisible(visible && parent);
    };

    const QFont cell = styledFont(SystemWindow::interfaceFont(), t.fontName, t.fontSize, t.fontStyle);
    m_tabModel->sync(cell);
    DBGridTab->setFont(cell);
    DBGridTab->horizontalHeader()->setFont(
        styledFont(SystemWindow::interfaceFont(), t.titleFontName, t.titleFontSize, t.titleFontStyle));
    for (int i = 0; i < t.columns.size(); ++i)
        if (DBGridTab->columnWidth(i) != t.columns[i].width)
            DBGridTab->setColumnWidth(i, t.columns[i].width);
    DBGridTab->setEditTriggers(t.readOnly || !t.editing ? QAbstractItemView::NoEditTriggers
                                                        : QAbstractItemView::AnyKeyPressed |
                                                              QAbstractItemView::EditKeyPressed |
                                                              QAbstractItemView::SelectedClicked);
    DBGridTab->setFocusPolicy(t.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (t.isOpen() && m_tabModel->rowCount() > 0 && !t.columns.isEmpty()) {
        const int row = t.table->eof() ? m_tabModel->tableRows() - 1 : t.table->currentRow();
        const QModelIndex at = m_tabModel->index(std::max(0, row), std::clamp(t.currentColumn, 0, int(t.columns.size()) - 1));
        if (DBGridTab->currentIndex() != at && !DBGridTab->editing())
            DBGridTab->setCurrentIndex(at);
    }
    place(DBGridTab, t.parent, QRect(t.x, t.y, t.width, t.height), t.align, t.visible);
    if (!DBGridTab->isHidden() && DBGridTab->parentWidget() == m_client)
        DBGridTab->raise();

    FormCharts::syncPie(DBChart1, m_model.pie);
    place(DBChart1, m_model.pie.parent, QRect(m_model.pie.x, m_model.pie.y, m_model.pie.width, m_model.pie.height), 0,
          m_model.pie.visible);
    FormCharts::syncLine(DBChart2, m_model.line);
    place(DBChart2, m_model.line.parent,
          QRect(m_model.line.x, m_model.line.y, m_model.line.width, m_model.line.height), 0, m_model.line.visible);
    DBChart1->lower();
    DBChart2->lower();
    m_syncing = wasSyncing;
}

void TFormHard::syncIndicators()
{
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_model.elements[i].kind == K::DbIndicator)
            syncElement(i);
}

void TFormHard::gridRowEntered(int row, int column)
{
    InputTable &t = m_model.inputTable;
    t.currentColumn = column;
    if (m_tabModel->hasNewRow() && row < m_tabModel->tableRows())
        m_tabModel->dropNewRow();
    if (t.isOpen() && row < m_tabModel->tableRows() && t.table->moveToRow(row))
        m_model.InputTableRecNo = t.table->recNo();
    syncIndicators();
}

void TFormHard::DBGridTabDblClick()
{
    if (m_model.inputTable.isOpen())
        m_model.InputTableRecNo = m_model.inputTable.table->recNo();
    CurrentElement = QStringLiteral("DBGridTab-ДВОЙНОЙ ЩЕЛЧЕК");
    ButtonTekClick();
}

void TFormHard::syncWindow()
{
    // A pass keeps the place the reader scrolled to.
    const int across = m_scroll->horizontalScrollBar()->value();
    const int down = m_scroll->verticalScrollBar()->value();
    setWindowTitle(m_model.caption);
    const int clientHeight = std::max(0, m_model.height - SystemWindow::FrameHeight);
    if (m_model.sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(m_model.width, clientHeight);
    } else {
        setFixedSize(m_model.width, clientHeight);
    }
    m_scroll->setVerticalScrollBarPolicy(m_model.vScrollVisible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(m_model.hScrollVisible ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    m_client->setMinimumSize(m_model.hScrollVisible ? m_model.hScrollRange : 0,
                             m_model.vScrollVisible ? m_model.vScrollRange : 0);
    if (m_model.centred) {
        if (QScreen *s = screen()) {
            const QRect r = s->availableGeometry();
            m_model.left = r.x() + (r.width() - m_model.width) / 2;
            m_model.top = r.y() + (r.height() - m_model.height) / 2;
        }
    }
    move(m_model.left, m_model.top);
    WindowScroll::fit(this);
    m_scroll->horizontalScrollBar()->setValue(across);
    m_scroll->verticalScrollBar()->setValue(down);
}

// Components aligned to the edges of one parent take their places as the
// platform aligns them: first those aligned to the top, then the bottom, the
// left and the right, those of one edge in the order of their numbers (the
// input table before the panels), every one from what the ones before it
// left free, so that two of one edge stack; "ВСЕ СВОБОДНОЕ." takes what is
// left after them all. A hidden component takes no room.
void TFormHard::alignComponents()
{
    struct Item
    {
        int *x, *y, *w, *h;
        int align;
        ElementParent parent;
    };
    QList<Item> items;
    InputTable &t = m_model.inputTable;
    if (t.align != 0 && t.visible)
        items << Item{&t.x, &t.y, &t.width, &t.height, t.align, t.parent};
    for (FormElement &e : m_model.elements)
        if (e.kind == K::Panel && e.align != 0 && e.visible)
            items << Item{&e.x, &e.y, &e.width, &e.height, e.align, e.parent};
    if (items.isEmpty())
        return;

    // The parents in an order where a panel comes after the parent it
    // stands on, so that its own size is settled when its children align.
    QList<ElementParent> parents{ElementParent{ElementParent::Window, 0}};
    for (const FormElement &e : m_model.elements)
        if (e.kind == K::Page)
            parents << ElementParent{ElementParent::Page, e.number};
    QList<const FormElement *> panels;
    for (const FormElement &e : m_model.elements)
        if (e.kind == K::Panel)
            panels << &e;
    auto depth = [&](const FormElement *p) {
        int d = 0;
        for (const FormElement *q = p; q && q->parent.kind == ElementParent::Panel && d < 64; ++d)
            q = m_model.element(K::Panel, q->parent.number);
        return d;
    };
    std::stable_sort(panels.begin(), panels.end(), [&](auto *a, auto *b) { return depth(a) < depth(b); });
    for (const FormElement *p : panels)
        parents << ElementParent{ElementParent::Panel, p->number};

    static const int order[] = {3, 4, 1, 2, 5}; // top, bottom, left, right, the rest
    for (const ElementParent &parent : parents) {
        QSize size;
        if (parent.kind == ElementParent::Window) {
            size = QSize(m_model.width, std::max(0, m_model.height - SystemWindow::FrameHeight));
        } else if (parent.kind == ElementParent::Page) {
            const FormElement *page = m_model.element(K::Page, parent.number);
            if (!page)
                continue;
            size = m_controls[m_model.indexOf(page)]->size();
        } else {
            const FormElement *panel = m_model.element(K::Panel, parent.number);
            if (!panel)
                continue;
            size = QSize(panel->width, panel->height);
        }
        QRect free(QPoint(0, 0), size);
        for (int align : order) {
            QList<Item> here;
            for (const Item &i : items)
                if (i.align == align && i.parent == parent)
                    here << i;
            for (const Item &i : here) {
                // What is left never goes below nothing; a component keeps
                // its own height or width even where it runs past the edge.
                const int fw = std::max(0, free.width()), fh = std::max(0, free.height());
                switch (align) {
                case 3:
                    *i.x = free.x(); *i.y = free.y(); *i.w = fw;
                    free.setTop(free.top() + *i.h);
                    break;
                case 4:
                    *i.x = free.x(); *i.y = free.y() + fh - *i.h; *i.w = fw;
                    free.setHeight(fh - *i.h);
                    break;
                case 1:
                    *i.x = free.x(); *i.y = free.y(); *i.h = fh;
                    free.setLeft(free.left() + *i.w);
                    break;
                case 2:
                    *i.x = free.x() + fw - *i.w; *i.y = free.y(); *i.h = fh;
                    free.setWidth(fw - *i.w);
                    break;
                default:
                    *i.x = free.x(); *i.y = free.y(); *i.w = fw; *i.h = fh;
                    break;
                }
            }
        }
    }
}

void TFormHard::syncAll()
{
    syncWindow();
    alignComponents();
    // Panels first, so elements placed on them find their parent.
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_model.elements[i].kind == K::Panel)
            syncElement(i);
    syncNotebook();
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_model.elements[i].kind != K::Panel)
            syncElement(i);
    // Again, now that the pages show their tabs.
    syncNotebook();
    syncData();
    setTabChain();
}

// The focus chain: the window's children in their tab order, and inside a
// panel, the notebook and each of its pages their own children in theirs,
// as the platform visited them. Only these take the focus, so the chain
// closes on itself.
void TFormHard::setTabChain()
{
    enum { Element, PanelNode, NotebookNode, GridNode };
    // The children of every parent, gathered in one sweep.
    const auto key = [](const ElementParent &p) { return qint64(p.kind) * 1000000 + p.number; };
    QHash<qint64, QList<QPair<int, int>>> children;
    for (int i = 0; i < m_model.elements.size(); ++i)
        if (m_model.elements[i].kind == K::Panel)
            children[key(m_model.elements[i].parent)].append({PanelNode, m_model.elements[i].number});
    for (int i : m_model.tabSequence)
        children[key(m_model.elements[i].parent)].append({Element, i});
    const auto insert = [&](const ElementParent &p, int order, QPair<int, int> node) {
        QList<QPair<int, int>> &nodes = children[key(p)];
        nodes.insert(order < 0 ? nodes.size() : std::min<qsizetype>(order, nodes.size()), node);
    };
    if (m_notebook)
        insert(m_model.notebook.parent, m_model.notebook.tabOrder, {NotebookNode, 0});
    insert(m_model.inputTable.parent, m_model.inputTable.tabOrder, {GridNode, 0});

    QList<QWidget *> chain;
    std::function<void(const ElementParent &, int)> visit = [&](const ElementParent &p, int depth) {
        const QList<QPair<int, int>> nodes = children.value(key(p));
        for (const auto &[type, index] : nodes) {
            switch (type) {
            case Element: chain << m_controls.value(index); break;
            case PanelNode:
                if (depth < MaxElementNumber)
                    visit({ElementParent::Panel, index}, depth + 1);
                break;
            case NotebookNode:
                chain << m_notebook;
                for (int n = 1; n <= m_model.pageCount; ++n)
                    visit({ElementParent::Page, n}, depth + 1);
                break;
            case GridNode: chain << DBGridTab; break;
            }
        }
    };
    visit({ElementParent::Window, 0}, 0);
    QWidget *previous = nullptr;
    for (QWidget *c : chain) {
        if (!c || c->window() != this)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, c);
        previous = c;
    }
}

void TFormHard::readBack()
{
    // Values come back through the controls' signals; what the controls
    // decide themselves (sizes of texts, the active page) is taken here.
    for (int i = 0; i < m_controls.size(); ++i) {
        FormElement &e = m_model.elements[i];
        if (e.kind == K::Page)
            continue;
        if (e.kind == K::NumberInput)
            e.value = static_cast<QLineEdit *>(m_controls[i])->text();
        e.width = m_controls[i]->width();
        e.height = m_controls[i]->height();
    }
    if (m_notebook)
        m_model.notebook.currentPage = m_notebook->currentIndex() + 1;
    // What the user did to the grid and where alignment put the components.
    InputTable &t = m_model.inputTable;
    for (int i = 0; i < t.columns.size() && i < m_tabModel->columnCount(); ++i)
        t.columns[i].width = DBGridTab->columnWidth(i);
    if (t.align != 0) {
        t.x = DBGridTab->x();
        t.y = DBGridTab->y();
        t.width = DBGridTab->width();
        t.height = DBGridTab->height();
    }
    if (!m_model.centred || isVisible()) {
        m_model.left = x();
        m_model.top = y();
    }
}

FormSnapshot::Extra TFormHard::snapshotExtra() const
{
    FormSnapshot::Extra x;
    x.currentControl = Edit_Tek;
    x.previousControl = Edit_Pred;
    x.textReferenceHeight = Label_aktive->height();
    x.editReferenceHeight = Edit_etalon->sizeHint().height();
    x.inputTableShown = m_model.inputTable.visible;
    x.inputTableRecNo = m_model.InputTableRecNo;
    return x;
}

void TFormHard::ButtonVidClick()
{
    FormStatements::applyPass(m_model, *m_actions);
}

void TFormHard::ButtonSodClick()
{
    guarded([&] {
        readBack();
        FormSnapshot::write(m_model, snapshotExtra());
    });
}

static QString sectionKeyOf(QString key)
{
    const QList<QPair<const char *, const char *>> replacements{
        {"BitBtn", "КНОПКА-ЦВЕТНАЯ"}, {"UpDown", "КНОПКА-СТРЕЛКИ"},     {"CheckBox", "КНОПКА-ОТМЕТКА"},
        {"MaskEditN", "ВВОД-ЧИСЛО"},  {"MaskEdit", "ВВОД-ШАБЛОН"},      {"Edit", "ВВОД-СТРОКА"},
        {"DateTimePicker", "ВВОД-ДАТА"}, {"ComboBox", "ВВОД-СПИСОК"},   {"Memo", "РЕДАКТОР"},
        {"DBGridTab", "ВВОД-ТАБЛИЦА"}, {"TabSheet", "БЛОКНОТ-СТРАНИЦА"}, {"PageControl", "БЛОКНОТ"},
        {"Panel", "ПАНЕЛЬ"},
    };
    for (const auto &r : replacements)
        key.replace(QString::fromUtf8(r.first), QString::fromUtf8(r.second));
    return key;
}

void TFormHard::ButtonTekClick()
{
    guarded([&] {
        Timer1->stop();
        Timer2->stop();
        QWidget *focused = QApplication::focusWidget();
        if (focused && !isAncestorOf(focused))
            focused = nullptr;
        SectionKey = !IsBlank(CurrentElement) ? CurrentElement : (focused ? focused->objectName() : QString());
        CurrentElement.clear();
        SectionKey = sectionKeyOf(SectionKey);
        ButtonKnopClick();
        if (m_closing)
            return;
        Timer1->start();
        Timer2->start();
        if (focused && isVisible())
            focused->setFocus(Qt::OtherFocusReason);
        if (m_model.CloseAfterProcessing == 0) {
            TransitionPending = true;
        } else if (m_model.CloseAfterProcessing == 1) {
            m_model.CloseAfterProcessing = 2;
            QTimer::singleShot(0, this, [this] { reject(); });
        }
    });
}

void TFormHard::ButtonKnopClick()
{
    if (IsBlank(FormProcessingFile))
        return;
    if (IsBlank(ProcessingText)) {
        // A form without a processing file has no sections to run; a form
        // whose description is missing has already said its one message.
        if (!fileExists(formFile(FormProcessingFile)))
            return;
        ProcessingText = ReadTextFile(formFile(FormProcessingFile));
    }
    const QString header = QStringLiteral("@") + SectionKey.toUpper() + QStringLiteral(" ");
    const int at = ProcessingText.indexOf(header);
    if (at < 0)
        return;
    QString text = ProcessingText.mid(at);
    const int hash = text.indexOf(QLatin1Char('#'));
    text = hash < 0 ? QString() : text.mid(hash);
    const int close = text.indexOf(header);
    text = close < 0 ? QString() : text.left(close);
    const int last = text.lastIndexOf(QLatin1Char('#'));
    text = last < 0 ? QString() : text.left(last);
    if (IsBlank(text))
        return;
    ButtonSodClick();
    ScriptEntry::RunFormula(*m_host, text);
    ButtonVidClick();
}

void TFormHard::Timer1Timer()
{
    guarded([&] {
        if (!TransitionPending)
            return;
        TransitionPending = false;
        Timer1->stop();
        ButtonSodClick();
        if (fileExists(formFile(FormTransitionFile))) {
            runScriptFile(FormTransitionFile);
            ButtonVidClick();
        }
        if (!m_closing && m_model.CloseAfterProcessing == 0)
            Timer1->start();
    });
}

void TFormHard::Timer2Timer()
{
    guarded([&] {
        if (EntryPending) {
            EntryPending = false;
            CurrentElement = EntryElement;
            ButtonTekClick();
            if (!m_closing && m_model.CloseAfterProcessing == 0)
                Timer2->start();
        }
        if (ExitPending) {
            ExitPending = false;
            Timer2->stop();
            CurrentElement = ExitElement;
            ButtonTekClick();
            if (!m_closing && m_model.CloseAfterProcessing == 0)
                Timer2->start();
        }
    });
}

void TFormHard::focusEntered(const QString &name)
{
    CurrentElement = name;
    Edit_Pred = Edit_Tek;
    Edit_Tek = name;
    if (name.contains(QStringLiteral("Memo")))
        Label_aktive->setText(QStringLiteral("memo"));
    if (!name.contains(QStringLiteral("BitBtn")))
        CurrentElement += QStringLiteral("-ВХОД");
    EntryElement = CurrentElement;
    EntryPending = true;
}

void TFormHard::focusLeft(const QString &name)
{
    if (name.contains(QStringLiteral("TabSheet")) || name.contains(QStringLiteral("BitBtn")))
        return;
    CurrentElement = name;
    if (name.contains(QStringLiteral("Memo")))
        Label_aktive->setText(QString());
    CurrentElement += QStringLiteral("-ВЫХОД");
    ExitElement = CurrentElement;
    ExitPending = true;
}

bool TFormHard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_model.FormReady) {
        auto *ke = static_cast<QKeyEvent *>(event);
        m_previewed = ke;
        if (ke->key() != Qt::Key_Escape && previewKey(ke))
            return true;
    }
    // The input table has no entry and exit handlers.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched != DBGridTab) {
        auto *fe = static_cast<QFocusEvent *>(event);
        // A popup of a list or a date input takes the focus for a moment.
        bool moved = fe->reason() != Qt::PopupFocusReason && m_model.FormReady;
        // A message window shown by a section takes the focus from the
        // window, not from its element; were its return an entry, a button
        // whose section shows a message would press itself again and again.
        if (moved && fe->reason() == Qt::ActiveWindowFocusReason) {
            if (event->type() == QEvent::FocusOut) {
                m_focusAtDeactivation = watched;
                moved = false;
            } else if (watched == m_focusAtDeactivation) {
                m_focusAtDeactivation = nullptr;
                moved = false;
            }
        }
        if (moved) {
            const QString name = watched->objectName();
            if (event->type() == QEvent::FocusIn)
                focusEntered(name);
            else
                focusLeft(name);
        }
    }
    return SystemDialog::eventFilter(watched, event);
}

// The window sees every key before its controls. True when the key is
// consumed.
bool TFormHard::previewKey(QKeyEvent *e)
{
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Label_aktive->text() != QStringLiteral("memo")) {
        focusNextChild();
        return false;
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return true;
    if (m_model.HotKeyCodes.isEmpty())
        return false;
    const int code = VirtualKeys::hotKeyCode(e);
    const QList<int> codes = m_model.HotKeyCodes;
    const QStringList elements = m_model.HotKeyElements;
    bool pressed = false;
    for (int i = 0; i < codes.size(); ++i) {
        if (codes[i] != code)
            continue;
        CurrentElement = elements.value(i);
        if (CurrentElement.contains(QStringLiteral("BitBtn")))
            ButtonTekClick();
        pressed = true;
    }
    return pressed;
}

void TFormHard::keyPressEvent(QKeyEvent *e)
{
    if (e != m_previewed && e->key() != Qt::Key_Escape && previewKey(e)) {
        e->accept();
        return;
    }
    m_previewed = nullptr;
    SystemDialog::keyPressEvent(e);
}

void TFormHard::EscapePressed()
{
    reject();
}

void TFormHard::FormCloseQuery(bool &canClose)
{
    guarded([&] {
        canClose = true;
        if (m_closing)
            return;
        m_closing = true;
        // A cell being typed into is stored before the window goes.
        DBGridTab->commitPending();
        Timer1->stop();
        Timer2->stop();
        m_model.HotKeyCodes.clear();
        m_model.HotKeyElements.clear();
        SectionKey = QStringLiteral("ОБРАБОТКА ПЕРЕД ВЫХОДОМ");
        ButtonKnopClick();
        Timer1->stop();
        Timer2->stop();
        // The chart tables are read when their statements run and held by
        // nobody; the player lets go of its file.
        MediaPlayer1->close();
    });
}

void TFormHard::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
}

void TFormHard::FormActivate()
{
    guarded([&] {
        if (!m_model.FormReady && m_closeAtOnce)
            return;
        if (!EntryProcessingDone) {
            repaint();
            SectionKey = QStringLiteral("ОБРАБОТКА ПРИ ВХОДЕ");
            ButtonKnopClick();
            EntryProcessingDone = true;
        }
        if (m_model.activationSwitch == 1) {
            CurrentElement = QStringLiteral("ОБРАБОТКА ПРИ АКТИВИЗАЦИИ");
            ButtonTekClick();
        }
        if (fileExists(FormStatements::DeferredFile)) {
            repaint();
            QFile deferred(PathResolver::resolve(FormStatements::DeferredFile));
            QByteArray bytes;
            if (deferred.open(QIODevice::ReadOnly))
                bytes = deferred.readAll();
            deferred.close();
            WriteTextFile(FormStatements::StatementsFile, decodeFileText(bytes));
            deferred.remove();
            ButtonVidClick();
            ButtonSodClick();
            if (fileExists(formFile(FormTransitionFile))) {
                runScriptFile(FormTransitionFile);
                ButtonVidClick();
            }
        }
        if (PrintRequest == 1) {
            PrintTableMode = 1;
            PrintLinesReady = 1;
            m_scroll->horizontalScrollBar()->setValue(0);
            m_scroll->verticalScrollBar()->setValue(0);
            PrintLines = printExportLines();
            if (printSettingsOpener())
                printSettingsOpener()();
            else
                TFormPrnast::Run(this);
            PrintRequest = 0;
            ExcelRequest = 0;
            PrintNumericFields.clear();
        }
    });
}

QString TFormHard::writeInputTableCopy()
{
    // The print engine prints a table file: the rows the grid shows (its
    // filter applied) go into a copy in the working folder.
    const InputTable &t = m_model.inputTable;
    if (!t.visible || !t.bound || !t.sourceActive || !t.isOpen())
        return QString();
    DBGridTab->commitPending();
    const QString name = QStringLiteral("TAB_FRM.DBF");
    DbfTable &source = *t.table;
    QString error;
    if (!DbfTable::create(QString(), name, source.fields(), TableFormat::FoxPro, &error)) {
        Seams::showMessage(error);
        return QString();
    }
    DbfTable copy;
    if (!copy.open(QString(), name, OpenMode::Exclusive)) {
        Seams::showMessage(copy.errorText());
        return QString();
    }
    QVariantList values;
    for (int row = 0; row < source.recordCount(); ++row) {
        if (!source.rowValues(row, &values) || !copy.append())
            break;
        for (int f = 0; f < values.size(); ++f)
            copy.setValue(f, values[f]);
        if (!copy.post()) {
            Seams::showMessage(copy.errorText());
            copy.cancel();
            break;
        }
    }
    copy.close();
    return name;
}

QStringList TFormHard::printExportLines()
{
    readBack();
    FormPrintExport::Input in;
    in.kfsl = kfsl;
    in.kfst = kfst;
    in.tkfh = tkfh;
    in.tkfw = tkfw;
    in.interfaceFontName = SystemWindow::interfaceFont().family();
    in.interfaceFontSize = SystemWindow::interfaceFontSize();
    if (m_model.pie.visible)
        FormCharts::savePicture(DBChart1, m_model.pie.background.transparent, FormPrintExport::PiePicture);
    if (m_model.line.visible)
        FormCharts::savePicture(DBChart2, m_model.line.background.transparent, FormPrintExport::LinePicture);
    in.inputTableFile = writeInputTableCopy();
    return FormPrintExport::lines(m_model, in);
}
