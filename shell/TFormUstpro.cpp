// The settings window itself: its construction with the three tabs and the
// button panel, the layout that follows the interface font, what it shows
// at opening and at each activation, its dialogs and its key and focus
// handling. The tabs and the save live in the Settings* units beside it.
#include "TFormUstpro.h"

#include "CommandRelay.h"
#include "FileChoice.h"
#include "ProgramState.h"
#include "SettingsWindowHelpers.h"
#include "SetupFile.h"
#include "TextProcedures.h"
#include "WindowRegistry.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

using namespace SettingsWindowHelpers;

namespace {

TFormUstpro::FileChooser g_fileChooser;

void placeRightOf(QWidget *w, const QWidget *anchor, int gap)
{
    w->move(anchor->x() + anchor->width() + gap, w->y());
}

} // namespace

void TFormUstpro::setFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }

TFormUstpro::TFormUstpro(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormUstpro"));
    setWindowTitle(QStringLiteral("  Установки программы "));
    setClientSize(660, 540);
    setHeadlessAutoClose(true);
    SystemWindow::applyInterfaceFont(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 660, 492);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet1, QStringLiteral("  Общие настройки  "));
    PageControl1->addTab(TabSheet2, QStringLiteral("  Структура - карточки  "));
    PageControl1->addTab(TabSheet3, QStringLiteral("  Структура - табель  "));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 492, 660, 48);
    BitBtn6 = button(QStringLiteral("CLEAR"), Panel1, "BitBtn6", 8, 10, 70, 28);
    BitBtn5 = button(QStringLiteral("Обновить"), Panel1, "BitBtn5", 88, 10, 90, 28);
    BitBtn4 = button(QString(), Panel1, "BitBtn4", 250, 10, 240, 28);
    BitBtn1 = button(QStringLiteral("  Сохранить  "), Panel1, "BitBtn1", 540, 10, 110, 28);
    BitBtn6->hide();
    BitBtn5->hide();
    BitBtn4->hide();

    buildGeneralTab();
    buildCardTab();
    buildTimesheetTab();

    connect(BitBtn1, &QPushButton::clicked, this, &TFormUstpro::BitBtn1Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormUstpro::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormUstpro::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormUstpro::BitBtn6Click);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            TabSheet1Show();
        else if (index == 1)
            TabSheet2Show();
        else if (index == 2)
            TabSheet3Show();
    });

    FormCreate();
}

TFormUstpro::~TFormUstpro()
{
    if (m_cardModel)
        m_cardModel->setDataset(nullptr);
    if (m_tabModel)
        m_tabModel->setDataset(nullptr);
}

void TFormUstpro::adjustLayout()
{
    const int gap = SystemWindow::interfaceFontSize();
    placeRightOf(Edit4, Label6, 5);
    placeRightOf(Button2, Edit4, 0);
    QCheckBox *days[] = {CheckBox5, CheckBox6, CheckBox7, CheckBox8, CheckBox9};
    const QWidget *previous = Button2;
    for (QCheckBox *d : days) {
        placeRightOf(d, previous, 3);
        previous = d;
    }
    BitBtn1->move(Panel1->width() - BitBtn1->width() - gap, BitBtn1->y());
    BitBtn4->move(BitBtn1->x() - BitBtn4->width() - gap, BitBtn4->y());
    placeRightOf(BitBtn5, BitBtn6, gap);
    placeRightOf(Button4, Edit7, 0);
    // The organisation row: its caption and its button whole in the font in use.
    LabelOrg->resize(LabelOrg->sizeHint().width(), std::max(20, LabelOrg->sizeHint().height()));
    placeRightOf(EditOrg, LabelOrg, 8);
    EditOrg->resize(EditOrg->width(), std::max(24, EditOrg->sizeHint().height()));
    SpeedButton1->resize(SpeedButton1->sizeHint().expandedTo(QSize(0, EditOrg->height())));
    SpeedButton1->move(EditOrg->x() + EditOrg->width() + 8, EditOrg->y());

    QFont gridFont = SystemWindow::interfaceFont();
    DBGrid1->setFont(gridFont);
    DBGrid2->setFont(gridFont);
    const int rowHeight = QFontMetrics(gridFont).height() + 6;
    DBGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
    DBGrid2->verticalHeader()->setDefaultSectionSize(rowHeight);
    QFont captions = Edit8->font();
    captions.setFamily(gridFont.family());
    Edit8->setFont(captions);
}

void TFormUstpro::FormCreate()
{
    // 1. The relay's requests belong to the window that was active before.
    Relay::take(Relay::Confirm | Relay::Add | Relay::Copy | Relay::Edit | Relay::FindNext);
    EnteredPassword.clear();
    m_dictionaryFolder = DataPath;
    adjustLayout();
    setAdminControlsEnabled(false);

    // 2.
    CheckBox3->setChecked(ReadSetupValue(QStringLiteral("PV4")) == u"1");
    CheckBox4->setChecked(ReadSetupValue(QStringLiteral("PV7")) == u"1");
    Edit8->setText(ReadSetupValue(QStringLiteral("!T2")));
    Edit5->setText(ReadSetupValue(QStringLiteral("S%&")));
    Edit6->setText(ReadSetupValue(QStringLiteral("!!!")));
    EditOrg->setText(OrganisationTitle);

    // 3. The dictionary grids open when their tabs are shown.
    CheckBox1->setChecked(ComplexCalendarsMode == u"1");
    CheckBox2->setChecked(VacancyAccountingMode == u"1");

    // 4. Logo.
    LogoFile = ReadSetupValue(QStringLiteral("l!o"));
    Edit3->setText(LogoFile);
    if (!LogoFile.isEmpty()) {
        const QString side = ReadSetupValue(QStringLiteral("!S2"));
        LogoOnLeft = IsBlank(side) ? 0 : wholeNumber(side).value_or(0);
        if (LogoOnLeft != 0)
            RadioButton1->setChecked(true);
        else
            RadioButton2->setChecked(true);
        showLogo(LogoFile);
    }

    // 5. Fonts.
    ComboBox1->addItems(QFontDatabase::families());
    ComboBox1->setCurrentText(InterfaceFontName);
    ComboBox2->setCurrentText(ReadSetupValue(QStringLiteral("!S9")));

    // 6.
    BitBtn5Click();
    PageControl1->setCurrentIndex(0);
    TabSheet1Show();
}

void TFormUstpro::FormActivate()
{
    // 1. What another window may have changed since; unsaved edits go.
    Edit7->setText(DepartmentGroupFilter);
    Edit4->setText(BackupSetting.mid(15, 70).trimmed());
    Edit5->setText(DataPath);
    QCheckBox *days[] = {CheckBox5, CheckBox6, CheckBox7, CheckBox8, CheckBox9};
    for (int i = 0; i < 5; ++i)
        days[i]->setChecked(BackupSetting.mid(i, 1) == u"1");

    // 2. Password group.
    m_passwordVerified = IsBlank(ReadSetupValue(QStringLiteral("#~#")));
    BitBtn2->setEnabled(false);
    if (m_passwordVerified) {
        setOldPasswordEnabled(false);
        setNewPasswordEnabled(true);
    } else {
        setOldPasswordEnabled(true);
        setNewPasswordEnabled(false);
    }
}

void TFormUstpro::FormClose(CloseAction &action)
{
    if (!m_closed) {
        m_closed = true;
        closeDictionaries();
        Relay::take(Relay::Add);
    }
    action = CloseAction::Free;
}

void TFormUstpro::showLogo(const QString &file)
{
    const QPixmap pix = SystemWindow::loadPicture(file);
    Image1->setPixmap(pix);
}

QString TFormUstpro::chooseFile(const QString &title, const QString &folder, const QString &filter)
{
    const QString current = QDir::currentPath();
    QString chosen;
    if (g_fileChooser)
        chosen = g_fileChooser(title, folder, filter);
    else if (!Seams::headless())
        chosen = ChooseFileToOpen(this, title, folder, filter);
    QDir::setCurrent(current);
    afterDialog();
    return chosen;
}

void TFormUstpro::afterDialog()
{
    FormActivate();
    m_activatedAfterDialog = true;
}

bool TFormUstpro::event(QEvent *e)
{
    // A late activation must not overwrite what the handler put into the
    // fields after the dialog (a chosen folder, the administrator mode).
    if (e->type() == QEvent::WindowActivate && m_activatedAfterDialog) {
        m_activatedAfterDialog = false;
        return QDialog::event(e);
    }
    return SystemDialog::event(e);
}

bool TFormUstpro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const bool override = event->type() == QEvent::ShortcutOverride;
        if (cardGridKey(static_cast<QKeyEvent *>(event), override)) {
            // Keys the grid handles itself win over any shortcut.
            event->accept();
            return true;
        }
    }
    if (watched == Edit6 && event->type() == QEvent::KeyPress) {
        // Digits and Enter only; Backspace is no digit either.
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Backspace)
            return true;
        const QString text = k->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !(text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9'))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == Edit1)
            Edit1Exit();
        else if (watched == ComboBox1)
            ComboBox1Exit();
        else if (watched == ComboBox2)
            ComboBox2Exit();
        else if (watched == ListBox1)
            ListBox1->hide();
    } else if (event->type() == QEvent::FocusIn && watched == Edit2) {
        Edit2Enter();
    }
    return SystemDialog::eventFilter(watched, event);
}

void RegisterSettingsWindow()
{
    WindowRegistry::registerWindow(QStringLiteral("TFormUstpro"),
                                   [](QWidget *mainWindow) -> QWidget * { return new TFormUstpro(mainWindow); });
}
