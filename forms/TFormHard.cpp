// The run-time form window itself: its construction from the form files
// (description, fill and transition scripts), the statements' hold on the
// shown window, the designer tools and the way the window opens and frees
// itself. The controls, their layout, the input table, the events and what
// the window hands on live in the FormHard* units beside it.
#include "TFormHard.h"

#include "FormDataViews.h"
#include "FormHardHelpers.h"
#include "FormMediaPlayer.h"
#include "output/TFormReda.h"
#include "platform/db/DbfTable.h"
#include "script/ScriptEntry.h"
#include "script/WindowScriptHost.h"
#include "shell/DataGrid.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace FormHardHelpers;

namespace {

using K = ElementKind;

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
            throw StatementError::cannotFocus(
                e ? FormKinds::word(e->kind) + QString::number(e->number) : QStringLiteral("БЛОКНОТ"), w.isVisible());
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
            throw StatementError::cannotFocus(QStringLiteral("ВВОД-ТАБЛИЦА"), w.isVisible());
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
    createDataViews();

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

namespace {

// The picture of designer tool n (1..6); tool 5 has none.
QStyle::StandardPixmap toolPicture(int n)
{
    switch (n) {
    case 1: return QStyle::SP_FileDialogDetailedView;
    case 2: return QStyle::SP_FileDialogContentsView;
    case 3: return QStyle::SP_FileDialogInfoView;
    case 4: return QStyle::SP_FileDialogListView;
    case 6: return QStyle::SP_MediaSeekForward;
    default: return QStyle::SP_CustomBase;
    }
}

} // namespace

void TFormHard::createDesignerTools()
{
    struct Tool { int n; int left; const char *hint; void (TFormHard::*click)(); };
    const Tool tools[] = {
        {6, 0, "По шагам", &TFormHard::Speed6Click},
        {1, 20, "Расположение элементов", &TFormHard::Speed1Click},
        {2, 40, "Заполнение элементов", &TFormHard::Speed2Click},
        {3, 60, "Обработка элементов", &TFormHard::Speed3Click},
        {4, 80, "Переход по элементам", &TFormHard::Speed4Click},
        {5, 108, "", &TFormHard::Speed5Click},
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
            // The picture is read from the style when the tool is first
            // shown: most windows never show their tools.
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
        if (m_speed[n - 1]->icon().isNull())
            m_speed[n - 1]->setIcon(style()->standardIcon(toolPicture(n)));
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
    setRelayCommands({
        {Relay::Print, [this] { PrintContents(); }},
    });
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
    InterpStopRequested = 0; // a run that never starts leaves no stop behind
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

bool TFormHard::ButtonVidClick()
{
    return FormStatements::applyPass(m_model, *m_actions);
}

bool TFormHard::applyAfterScript()
{
    if (InterpStopRequested == 1) {
        // The script engine has said why; what the script had left half
        // written (or the snapshot it never replaced) is not applied.
        WriteTextFile(FormStatements::StatementsFile, QString());
        return false;
    }
    return ButtonVidClick();
}
