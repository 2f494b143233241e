#include "TFormUstpro.h"

#include "CardDictionary.h"
#include "DocumentRunner.h"
#include "OrgName.h"
#include "Tzelt_o.h"
#include "PasswordDigest.h"
#include "ProgramState.h"
#include "Seams.h"
#include "SetupFile.h"
#include "TFormParol.h"
#include "TFormSoob.h"
#include "TextProcedures.h"
#include "TimesheetDictionary.h"
#include "WindowRegistry.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SystemFacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>

namespace {

TFormUstpro::FileChooser g_fileChooser;

// The program's own title in the main window's caption, before the
// organisation name.
const QString ProgramTitleText = QStringLiteral(" QZV-ОТДЕЛ КАДРОВ 6.3");

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Only the main workstation works with open settings, as at start-up.
QString lockedFor(const QString &station, bool lockBox) { return flag(lockBox || station != u"1"); }

// A whole number as the settings keep it: digits with an optional sign.
std::optional<int> wholeNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

void conversionError(const QString &text)
{
    Seams::showMessage(QStringLiteral("'%1' не является целым числом").arg(text));
}

// A folder of this machine in the system's form, ending with "\": below
// the home folder (the program's drive) as "C:\...", elsewhere from the
// root.
QString systemFolderOf(const QString &realFolder)
{
    const QString folder = QDir::cleanPath(QDir(realFolder).absolutePath());
    const QString root = QDir::cleanPath(QDir(PathResolver::driveRoot(u'C')).absolutePath());
    QString out;
    if (folder == root)
        out = QStringLiteral("C:");
    else if (folder.startsWith(root + u'/'))
        out = QStringLiteral("C:\\") + folder.mid(root.size() + 1);
    else
        out = folder;
    out.replace(u'/', u'\\');
    if (!out.endsWith(u'\\'))
        out += u'\\';
    return out;
}

bool scriptExists(const QString &systemPath) { return QFileInfo(PathResolver::resolve(systemPath)).isFile(); }

void runServiceScript(const QString &name)
{
    const QString file = QStringLiteral("DOCUM\\FRMK\\") + name;
    if (scriptExists(file))
        RunFormFile(PathResolver::resolve(file), 0);
}

// Rows the dictionary shows in the lists are drawn in bold red.
class VisibleRowsModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    int visColumn = -1;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if ((role == Qt::ForegroundRole || role == Qt::FontRole) && visColumn >= 0) {
            const QString vis = QIdentityProxyModel::data(index.siblingAtColumn(visColumn), Qt::DisplayRole).toString();
            if (!vis.trimmed().isEmpty()) {
                if (role == Qt::ForegroundRole)
                    return QColor(Qt::red);
                QFont f = QIdentityProxyModel::data(index, Qt::FontRole).value<QFont>();
                f.setBold(true);
                return f;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Cells with a pick list get a combo box whose text may also be typed.
class PickListDelegate : public QStyledItemDelegate
{
public:
    std::function<QStringList(const QModelIndex &)> pickList;
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList items = pickList ? pickList(index) : QStringList();
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("PickList"));
        box->setEditable(true);
        box->addItems(items);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            box->setCurrentText(index.data(Qt::EditRole).toString().trimmed());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

QLabel *label(const QString &text, QWidget *parent, const char *name, int x, int y, int w = -1, int h = 20)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (w < 0)
        w = l->sizeHint().width();
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton *button(const QString &text, QWidget *parent, const char *name, int x, int y, int w, int h)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

QCheckBox *checkBox(const QString &text, QWidget *parent, const char *name, int x, int y, int w = -1)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    if (w < 0)
        w = c->sizeHint().width();
    c->setGeometry(x, y, w, 22);
    return c;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int x, int y, int w, int h = 22)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, w, h);
    return e;
}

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

void TFormUstpro::buildGeneralTab()
{
    QWidget *t = TabSheet1;

    // The organisation name: typed here and kept by Save, or taken from the
    // organisation data table by its button.
    // Right of the password and salary-change buttons.
    LabelOrg = label(QStringLiteral("Организация"), t, "LabelOrg", 250, 412);
    EditOrg = new QLineEdit(t);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    EditOrg->setMaxLength(60);
    EditOrg->setGeometry(LabelOrg->x() + LabelOrg->width() + 8, 410, 170, 24);
    SpeedButton1 = new QPushButton(QStringLiteral("Из INFORG.DBF"), t);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Название организации из таблицы INFORG.DBF"));
    SpeedButton1->setAutoDefault(false);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    Label1 = label(QStringLiteral("Шрифт"), t, "Label1", 14, 8);
    Label2 = label(QStringLiteral("для ввода"), t, "Label2", 14, 24);
    ComboBox1 = new QComboBox(t);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(90, 14, 210, 24);
    Label3 = label(QStringLiteral("Размер шрифта"), t, "Label3", 312, 18);
    ComboBox2 = new QComboBox(t);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    ComboBox2->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("12"),
                         QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("24"),
                         QStringLiteral("28"), QStringLiteral("32")});
    ComboBox2->setGeometry(428, 14, 64, 24);
    CheckBox4 = checkBox(QStringLiteral("Запрет настроек"), t, "CheckBox4", 504, 15);

    GroupBox1 = new QGroupBox(QStringLiteral("  Установка пароля  "), t);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 48, 310, 112);
    Label4 = label(QStringLiteral("Старый пароль"), GroupBox1, "Label4", 10, 26);
    Edit1 = lineEdit(GroupBox1, "Edit1", 130, 24, 166);
    Label5 = label(QStringLiteral("Новый пароль"), GroupBox1, "Label5", 10, 54);
    Edit2 = lineEdit(GroupBox1, "Edit2", 130, 52, 166);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit2->setEchoMode(QLineEdit::Password);
    BitBtn2 = button(QStringLiteral("  Подтвердить"), GroupBox1, "BitBtn2", 130, 80, 166, 26);
    BitBtn2->setEnabled(false);

    GroupBox2 = new QGroupBox(QStringLiteral(" Логотип "), t);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(328, 48, 318, 112);
    Edit3 = lineEdit(GroupBox2, "Edit3", 10, 24, 190);
    Button1 = button(QStringLiteral("..."), GroupBox2, "Button1", 202, 24, 26, 22);
    RadioButton1 = new QRadioButton(QStringLiteral("Слева"), GroupBox2);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(10, 54, 90, 22);
    RadioButton2 = new QRadioButton(QStringLiteral("Справа"), GroupBox2);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(10, 80, 90, 22);
    Image1 = new QLabel(GroupBox2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Image1->setScaledContents(true);
    Image1->setGeometry(236, 20, 72, 84);

    GroupBox3 = new QGroupBox(QStringLiteral("  Режимы работы  "), t);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(8, 166, 310, 100);
    CheckBox1 = checkBox(QStringLiteral("Подключить сложные календари"), GroupBox3, "CheckBox1", 10, 22, 290);
    CheckBox2 = checkBox(QStringLiteral("Производить учет вакансий"), GroupBox3, "CheckBox2", 10, 46, 290);
    CheckBox3 = checkBox(QStringLiteral("Подключить расчет зарплаты  "), GroupBox3, "CheckBox3", 10, 70, 290);

    Label10 = label(QStringLiteral("Имя компьютера:"), t, "Label10", 330, 170, 158);
    Label11 = label(QString(), t, "Label11", 490, 170, 160);
    Label12 = label(QStringLiteral("Имя пользователя:"), t, "Label12", 330, 190, 158);
    Label13 = label(QString(), t, "Label13", 490, 190, 160);
    Label14 = label(QStringLiteral("Свободно памяти:"), t, "Label14", 330, 210, 158);
    Label15 = label(QString(), t, "Label15", 490, 210, 160);
    Label16 = label(QStringLiteral("Каталог программы:"), t, "Label16", 330, 230, 158);
    Label17 = label(QString(), t, "Label17", 490, 230, 160);
    Label17->setWordWrap(false);
    Label18 = label(QStringLiteral("Последние изменения:"), t, "Label18", 330, 250, 158);
    Label19 = label(QStringLiteral("29.04.2017"), t, "Label19", 490, 250, 160);

    GroupBox4 = new QGroupBox(QStringLiteral("  Специальные возможности  "), t);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setGeometry(8, 274, 638, 116);
    Label6 = label(QStringLiteral("Архив"), GroupBox4, "Label6", 10, 26);
    Edit4 = lineEdit(GroupBox4, "Edit4", 60, 24, 300);
    Button2 = button(QStringLiteral("Обзор"), GroupBox4, "Button2", 364, 24, 60, 22);
    CheckBox5 = checkBox(QStringLiteral("1"), GroupBox4, "CheckBox5", 430, 24, 36);
    CheckBox6 = checkBox(QStringLiteral("2"), GroupBox4, "CheckBox6", 470, 24, 36);
    CheckBox7 = checkBox(QStringLiteral("3"), GroupBox4, "CheckBox7", 510, 24, 36);
    CheckBox8 = checkBox(QStringLiteral("4"), GroupBox4, "CheckBox8", 550, 24, 36);
    CheckBox9 = checkBox(QStringLiteral("5"), GroupBox4, "CheckBox9", 590, 24, 36);
    Label7 = label(QStringLiteral("Сетевой путь"), GroupBox4, "Label7", 10, 56, 104);
    Edit5 = lineEdit(GroupBox4, "Edit5", 116, 54, 308);
    Button3 = button(QStringLiteral("Обзор"), GroupBox4, "Button3", 428, 54, 60, 22);
    Label8 = label(QStringLiteral("РС"), GroupBox4, "Label8", 508, 56, 24);
    Edit6 = lineEdit(GroupBox4, "Edit6", 536, 54, 50);
    Edit6->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit6));
    Label9 = label(QStringLiteral("Группы"), GroupBox4, "Label9", 10, 86, 104);
    Edit7 = lineEdit(GroupBox4, "Edit7", 116, 84, 308);
    Button4 = button(QStringLiteral("..."), GroupBox4, "Button4", 426, 84, 26, 22);

    BitBtn3 = button(QStringLiteral("Пароль"), t, "BitBtn3", 8, 400, 110, 44);
    BitBtn7 = button(QStringLiteral("Изменения\nокладов"), t, "BitBtn7", 128, 400, 110, 44);
    {
        QFont f = BitBtn7->font();
        f.setBold(true);
        BitBtn7->setFont(f);
        QPalette p = BitBtn7->palette();
        p.setColor(QPalette::Active, QPalette::ButtonText, Qt::red);
        p.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::red);
        BitBtn7->setPalette(p);
    }

    // The hidden group list opens over the fields below the groups field.
    ListBox1 = new QListWidget(t);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(GroupBox4->x() + 116, GroupBox4->y() + 106, 320, 120);
    ListBox1->hide();

    connect(SpeedButton1, &QPushButton::clicked, this, &TFormUstpro::SpeedButton1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormUstpro::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormUstpro::BitBtn3Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFormUstpro::BitBtn7Click);
    connect(Button1, &QPushButton::clicked, this, &TFormUstpro::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormUstpro::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFormUstpro::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFormUstpro::Button4Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TFormUstpro::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TFormUstpro::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::clicked, this, &TFormUstpro::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::clicked, this, &TFormUstpro::CheckBox4Click);
    connect(ListBox1, &QListWidget::itemClicked, this, &TFormUstpro::ListBox1Click);
    connect(ListBox1, &QListWidget::itemActivated, this, &TFormUstpro::ListBox1Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFormUstpro::Edit1Exit);

    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    Edit6->installEventFilter(this);
    ComboBox1->installEventFilter(this);
    ComboBox2->installEventFilter(this);
    ListBox1->installEventFilter(this);
}

void TFormUstpro::buildCardTab()
{
    auto *lay = new QVBoxLayout(TabSheet2);
    lay->setContentsMargins(2, 2, 2, 2);
    DBGrid1 = new DataGrid(TabSheet2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(DBGrid1);

    auto *delegate = new PickListDelegate(DBGrid1);
    delegate->pickList = [this](const QModelIndex &index) -> QStringList {
        const QString column = cardColumnName(index.column());
        if (column.compare(QStringLiteral("file_t"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("D"),
                    QStringLiteral("S")};
        if (column.compare(QStringLiteral("file_p"), Qt::CaseInsensitive) == 0 && m_card && m_card->isActive()) {
            const int s = m_card->fieldIndex(QStringLiteral("file_s"));
            const QString lookup = index.siblingAtColumn(m_cardModel->columnOfField(QStringLiteral("file_s")))
                                       .data(Qt::DisplayRole)
                                       .toString();
            if (s >= 0 && !IsBlank(lookup))
                return CardLookupValues(lookup);
        }
        return {};
    };
    DBGrid1->setItemDelegate(delegate);
    connect(DBGrid1, &QTableView::clicked, this, &TFormUstpro::DBGrid1CellClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFormUstpro::DBGrid1DblClick);
}

void TFormUstpro::buildTimesheetTab()
{
    auto *lay = new QVBoxLayout(TabSheet3);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QHBoxLayout;
    ToolButton1 = new QToolButton(TabSheet3);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    ToolButton1->setToolTip(QStringLiteral("Копировать"));
    ToolButton1->setAutoRaise(true);
    Label20 = new QLabel(QStringLiteral("  Подписи  "), TabSheet3);
    Label20->setObjectName(QStringLiteral("Label20"));
    Edit8 = new QLineEdit(TabSheet3);
    Edit8->setObjectName(QStringLiteral("Edit8"));
    bar->addWidget(ToolButton1);
    bar->addWidget(Label20);
    bar->addWidget(Edit8, 1);
    lay->addLayout(bar);
    DBGrid2 = new DataGrid(TabSheet3);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(DBGrid2);
    connect(ToolButton1, &QToolButton::clicked, this, &TFormUstpro::ToolButton1Click);
    connect(DBGrid2, &QTableView::doubleClicked, this, &TFormUstpro::DBGrid2DblClick);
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
    ConfirmFlag = 0;
    AddRequest = 0;
    CopyRequest = 0;
    EditRequest = 0;
    FindNextRequest = 0;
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
        AddRequest = 0;
    }
    action = CloseAction::Free;
}

void TFormUstpro::closeDictionaries()
{
    if (m_card && m_card->isActive()) {
        if (m_card->state() != Dataset::State::Browse && !m_card->post())
            m_card->cancel();
        DeleteFirstBlankCardRow(*m_card);
    }
    if (m_tab && m_tab->isActive() && m_tab->state() != Dataset::State::Browse && !m_tab->post())
        m_tab->cancel();
    if (m_cardModel)
        m_cardModel->setDataset(nullptr);
    if (m_tabModel)
        m_tabModel->setDataset(nullptr);
    if (m_card)
        m_card->close();
    if (m_tab)
        m_tab->close();
    // Packed only once nobody here holds them, in the folder they came from
    // even when Save has just pointed DataPath elsewhere.
    const QString current = DataPath;
    DataPath = m_dictionaryFolder;
    PackDictionaries();
    DataPath = current;
}

void TFormUstpro::setAdminControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             Edit7, Label9, Button4, Edit5, Label7, Button3, Edit4, Label6, Button2, Edit6, CheckBox5, CheckBox6,
             CheckBox7, CheckBox8, CheckBox9, CheckBox1, CheckBox2, CheckBox3, CheckBox4, BitBtn7})
        w->setEnabled(on);
}

void TFormUstpro::setOldPasswordEnabled(bool on)
{
    Label4->setEnabled(on);
    Edit1->setEnabled(on);
}

void TFormUstpro::setNewPasswordEnabled(bool on)
{
    Label5->setEnabled(on);
    Edit2->setEnabled(on);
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
        chosen = QFileDialog::getOpenFileName(this, title, folder, filter);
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

// ---- general tab ----

void TFormUstpro::ComboBox1Exit() { InterfaceFontName = ComboBox1->currentText(); }

bool TFormUstpro::ComboBox2Exit()
{
    const QString text = ComboBox2->currentText();
    // Nothing to convert while the box is being retyped.
    if (IsBlank(text))
        return true;
    const auto size = wholeNumber(text);
    if (!size) {
        conversionError(text);
        return false;
    }
    InterfaceFontSize = *size;
    return true;
}

void TFormUstpro::CheckBox1Click()
{
    ComplexCalendarsMode = flag(CheckBox1->isChecked());
    WriteSetupValue(QStringLiteral("PV2"), ComplexCalendarsMode);
}

void TFormUstpro::CheckBox2Click()
{
    VacancyAccountingMode = flag(CheckBox2->isChecked());
    WriteSetupValue(QStringLiteral("PV1"), VacancyAccountingMode);
}

void TFormUstpro::CheckBox3Click()
{
    SalaryMode = flag(CheckBox3->isChecked());
    WriteSetupValue(QStringLiteral("PV4"), SalaryMode);
}

void TFormUstpro::CheckBox4Click()
{
    WriteSetupValue(QStringLiteral("PV7"), flag(CheckBox4->isChecked()));
    SettingsLocked = lockedFor(StationNumber, CheckBox4->isChecked());
}

void TFormUstpro::Edit1Exit()
{
    if (!Edit1->isEnabled())
        return;
    const QString typed = Edit1->text();
    const bool match = !typed.isEmpty()
        && (PasswordDigest::matches(typed, ReadSetupValue(QStringLiteral("#~#")))
            || PasswordDigest::matches(typed, ReadSetupValue(QStringLiteral("#4#")))
            || PasswordDigest::matchesService(typed));
    if (match) {
        m_passwordVerified = true;
        setOldPasswordEnabled(false);
        setNewPasswordEnabled(true);
        Edit2->setFocus();
    } else {
        m_passwordVerified = false;
        setNewPasswordEnabled(false);
        BitBtn2->setEnabled(false);
    }
}

void TFormUstpro::Edit2Enter()
{
    if (Edit2->isEnabled() && m_passwordVerified)
        BitBtn2->setEnabled(true);
}

void TFormUstpro::BitBtn2Click()
{
    // Only after the old password was accepted (or when there is none).
    if (!m_passwordVerified && !IsBlank(ReadSetupValue(QStringLiteral("#~#")))) {
        BitBtn2->setEnabled(false);
        return;
    }
    const QString typed = Edit2->text();
    if (PasswordDigest::isBlankOnly(typed)) {
        Seams::showMessage(PasswordDigest::BlankPasswordMessage);
        Edit2->clear();
        return;
    }
    if (!WriteSetupValue(QStringLiteral("#~#"), PasswordDigest::make(typed)))
        return;
    BitBtn2->setEnabled(false);
    Edit1->clear();
    Edit2->clear();
    if (!typed.isEmpty()) {
        m_passwordVerified = false;
        setOldPasswordEnabled(true);
        setNewPasswordEnabled(false);
    } else {
        m_passwordVerified = true;
        setOldPasswordEnabled(false);
        setNewPasswordEnabled(true);
    }
}

void TFormUstpro::BitBtn3Click()
{
    PasswordDialogState = 2;
    PasswordBuffer = ReadSetupValue(QStringLiteral("#4#"));
    // A password typed at an earlier opening must not count for this one.
    EnteredPassword.clear();
    {
        TFormParol dialog(this);
        dialog.exec();
    }
    afterDialog();
    const QString typed = EnteredPassword.trimmed();
    if (IsBlank(typed))
        return;
    const bool service = PasswordDigest::matchesService(typed);
    const bool admin = PasswordDigest::matches(typed, ReadSetupValue(QStringLiteral("#4#")));
    if (!service && !admin)
        return;
    m_admin = true;
    setAdminControlsEnabled(true);
    setOldPasswordEnabled(true);
    BitBtn5->show();
    if (service)
        BitBtn6->show();
}

void TFormUstpro::Button1Click()
{
    const QString program = QDir::currentPath();
    const QString chosen = chooseFile(QStringLiteral(" Поиск логотипа "), program,
                                      QStringLiteral("*.BMP (*.BMP *.bmp);;*.JPG (*.JPG *.jpg)"));
    if (chosen.isEmpty())
        return;
    QString relative = QDir(program).relativeFilePath(QFileInfo(chosen).absoluteFilePath());
    relative.replace(u'/', u'\\');
    Edit3->setText(relative.left(200).trimmed());
    const QString field = Edit3->text();
    if (IsBlank(field) || !QFileInfo(PathResolver::resolve(field)).isFile())
        return;
    static const QString extensions[] = {QStringLiteral(".BMP"), QStringLiteral(".JPG"), QStringLiteral(".bmp"),
                                         QStringLiteral(".jpg")};
    if (std::none_of(std::begin(extensions), std::end(extensions), [&](const QString &e) { return field.contains(e); }))
        return;
    showLogo(field);
    LogoFile = field;
    WriteSetupValue(QStringLiteral("l!o"), field);
}

void TFormUstpro::Button2Click()
{
    const QString chosen = chooseFile(QStringLiteral(" Архив "), PathResolver::driveRoot(u'C'), QString());
    if (!chosen.isEmpty())
        Edit4->setText(systemFolderOf(QFileInfo(chosen).absolutePath()));
}

void TFormUstpro::Button3Click()
{
    const QString chosen = chooseFile(QStringLiteral(" Поиск сервера "), PathResolver::driveRoot(u'C'), QString());
    if (!chosen.isEmpty())
        Edit5->setText(ChangeCase(systemFolderOf(QFileInfo(chosen).absolutePath()), 1));
}

void TFormUstpro::Button4Click()
{
    ListBox1->clear();
    DbfTable groups;
    if (!groups.open(DataPath, QStringLiteral("BPOD.DBF"), OpenMode::Shared)) {
        Seams::showMessage(groups.errorText());
        return;
    }
    const int code = groups.fieldIndex(QStringLiteral("bb_k"));
    const int name = groups.fieldIndex(QStringLiteral("bpod"));
    if (code < 0 || name < 0) {
        Seams::showMessage(QStringLiteral("В таблице BPOD.DBF нет полей bb_k и bpod"));
        return;
    }
    const int width = qMax(2, groups.field(code).length);
    for (groups.first(); !groups.eof(); groups.next())
        ListBox1->addItem(PadRight(groups.text(code), width, QStringLiteral(" ")) + QStringLiteral(" - ")
                          + groups.text(name).trimmed());
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    ListBox1->show();
    ListBox1->raise();
    ListBox1->setFocus();
}

void TFormUstpro::ListBox1Click(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString code = item->text().left(2);
    // Compared code by code, so "11/" is not taken for "1/" of another.
    const QStringList present = Edit7->text().split(u'/');
    if (present.contains(code))
        return;
    Edit7->setText(Edit7->text() + code + u'/');
}

void TFormUstpro::BitBtn5Click()
{
    Label17->setText(QDir::toNativeSeparators(QDir::currentPath()));
    Label17->setToolTip(Label17->text());
    Label11->setText(SystemFacts::computerName());
    Label13->setText(SystemFacts::userName());
    const auto free = SystemFacts::availablePhysicalMemory();
    Label15->setText(free ? NumberText::formatFixed(double(*free) / (1024.0 * 1024.0), 3) + QStringLiteral(" Мбайт")
                          : QString());
}

void TFormUstpro::BitBtn6Click() { runServiceScript(QStringLiteral("CLEAR.FRM")); }

void TFormUstpro::BitBtn7Click()
{
    if (StationNumber != u"1") {
        ShowNotice(QStringLiteral(" Данный режим "), QStringLiteral(" только для РС № 1 "), QString(), QString());
        afterDialog();
        return;
    }
    QWidget *w = WindowRegistry::create(QStringLiteral("TFormIzokl"), this);
    if (w)
        w->setWindowFlag(Qt::Window);
    if (WindowRegistry::runModal(w) == WindowRegistry::Presented::Ended)
        afterDialog();
}

void TFormUstpro::SpeedButton1Click()
{
    DbfTable inforg;
    if (!inforg.open(QString(), QStringLiteral("inforg.dbf"), OpenMode::Shared)) {
        Seams::showMessage(inforg.errorText());
        return;
    }
    inforg.first();
    const QString name = inforg.eof() ? QString() : inforg.text(QStringLiteral("znach")).trimmed();
    inforg.close();
    // A blank name would wipe the one already kept.
    if (IsBlank(name))
        return;
    EditOrg->setText(name);
    storeOrganisationName(name);
}

void TFormUstpro::storeOrganisationName(const QString &name)
{
    const QString stored = ScrambleOrgName(name);
    WriteSetupValue(QStringLiteral("*^*"), stored);
    // The shared copy is the one the name is read from wherever it exists.
    if (QFileInfo(PathResolver::resolve(SharedSetupFileName())).isFile())
        WriteSharedSetupValue(QStringLiteral("*^*"), stored);

    QMainWindow *main = nullptr;
    for (QWidget *p = parentWidget(); p && !main; p = p->parentWidget())
        main = qobject_cast<QMainWindow *>(p);
    if (!main)
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((main = qobject_cast<QMainWindow *>(w)))
                break;
    if (main) {
        QString title = main->windowTitle();
        const QString old = QStringLiteral("     ") + OrganisationTitle;
        if (!OrganisationTitle.isEmpty() && title.endsWith(old))
            title.chop(old.size());
        else if (title.trimmed().isEmpty())
            title = ProgramTitleText;
        main->setWindowTitle(title + QStringLiteral("     ") + name);
    }
    OrganisationTitle = name;
    if (auto *z = qobject_cast<Tzelt_o *>(main))
        ShowOrganisation(z);
}

void TFormUstpro::BitBtn1Click()
{
    // The organisation name typed on the general tab; a blank field keeps
    // the one already kept.
    const QString org = EditOrg->text().trimmed();
    if (!IsBlank(org) && org != OrganisationTitle)
        storeOrganisationName(org);
    // 1.
    DepartmentGroupFilter = Edit7->text().trimmed();
    WriteSetupValue(QStringLiteral("F%&"), DepartmentGroupFilter);

    // 2. Backup: the date of the last backup stays unless the plan changed.
    QString flags;
    for (QCheckBox *d : {CheckBox5, CheckBox6, CheckBox7, CheckBox8, CheckBox9})
        flags += flag(d->isChecked());
    const QString archive = Edit4->text().trimmed();
    const QString stored = ReadSetupValue(QStringLiteral("5%&"));
    if (!archive.isEmpty()) {
        if (stored.left(5) != flags || stored.mid(15).trimmed() != archive) {
            BackupSetting = flags + Seams::today().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) + archive;
            WriteSetupValue(QStringLiteral("5%&"), BackupSetting.trimmed());
        }
    } else if (!IsBlank(stored)) {
        // An emptied archive field turns the backup off.
        BackupSetting.clear();
        WriteSetupValue(QStringLiteral("5%&"), QString());
    }

    // 3-4.
    SalaryMode = flag(CheckBox3->isChecked());
    WriteSetupValue(QStringLiteral("PV4"), SalaryMode);
    WriteSetupValue(QStringLiteral("PV7"), flag(CheckBox4->isChecked()));

    // 5. A blank field keeps the data folder; file names are appended to it
    // directly, so it ends with "\".
    QString path = Edit5->text().trimmed();
    if (!path.isEmpty()) {
        if (!path.endsWith(u'\\') && !path.endsWith(u'/'))
            path += u'\\';
        DataPath = path;
        WriteSetupValue(QStringLiteral("S%&"), DataPath);
    }

    // 6.
    StationNumber = Edit6->text().trimmed();
    WriteSetupValue(QStringLiteral("!!!"), StationNumber);
    SettingsLocked = lockedFor(StationNumber, CheckBox4->isChecked());

    // 7.
    const QString font = ComboBox1->currentText();
    if (!IsBlank(font))
        WriteSetupValue(QStringLiteral("!S8"), font);
    InterfaceFontName = font.trimmed();

    // 8.
    const QString sizeText = ComboBox2->currentText();
    int size = 10;
    if (!IsBlank(sizeText)) {
        const auto n = wholeNumber(sizeText);
        if (!n) {
            conversionError(sizeText);
            return;
        }
        size = *n;
    }
    InterfaceFontSize = size;
    WriteSetupValue(QStringLiteral("!S9"), QString::number(size));

    // 9.
    WriteSetupValue(QStringLiteral("l!o"), Edit3->text());
    LogoFile = Edit3->text();
    if (RadioButton2->isChecked())
        LogoOnLeft = 0;
    else if (RadioButton1->isChecked())
        LogoOnLeft = 1;
    WriteSetupValue(QStringLiteral("!S2"), QString::number(LogoOnLeft));

    // 10-12.
    WriteSetupValue(QStringLiteral("!T2"), Edit8->text());
    runServiceScript(QStringLiteral("SET_NASTR.FRM"));
    done(QDialog::Accepted);
}

// ---- dictionary tabs ----

void TFormUstpro::TabSheet1Show()
{
    m_mode = RestructureMode::None;
    BitBtn4->hide();
}

void TFormUstpro::TabSheet2Show()
{
    if (!m_card)
        m_card = std::make_unique<DbfTable>();
    if (!m_card->isActive()) {
        if (!m_card->open(DataPath, CardDictionaryTable, OpenMode::Shared)) {
            Seams::showMessage(m_card->errorText());
            return;
        }
        m_cardModel = new DatasetModel(m_card.get(), DBGrid1);
        auto *proxy = new VisibleRowsModel(DBGrid1);
        proxy->setSourceModel(m_cardModel);
        proxy->visColumn = m_cardModel->columnOfField(QStringLiteral("vis"));
        DBGrid1->setModel(proxy);
        DBGrid1->fitColumns();
        connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current, const QModelIndex &previous) {
                    if (previous.isValid() && previous.column() != current.column()) {
                        m_cardModel->setCurrentRow(previous.row());
                        DBGrid1ColExit(previous.column());
                    }
                    if (current.isValid()) {
                        m_cardModel->setCurrentRow(current.row());
                        if (current.column() != previous.column())
                            DBGrid1ColEnter(current.column());
                    }
                });
    }
    BitBtn4->setText(QStringLiteral(" Изменить структуру карточки "));
    m_mode = RestructureMode::Card;
    const bool main = StationNumber == u"1";
    DBGrid1->setEditTriggers(main ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                        | QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
    BitBtn4->setVisible(main);
}

void TFormUstpro::TabSheet3Show()
{
    if (!m_tab)
        m_tab = std::make_unique<DbfTable>();
    if (!m_tab->isActive()) {
        if (!m_tab->open(DataPath, TimesheetDictionaryTable, OpenMode::Shared)) {
            Seams::showMessage(m_tab->errorText());
            return;
        }
        m_tabModel = new DatasetModel(m_tab.get(), DBGrid2);
        m_tabModel->setColumns({QStringLiteral("tab"), QStringLiteral("nameL"), QStringLiteral("nameS"),
                                QStringLiteral("tip"), QStringLiteral("wid"), QStringLiteral("formul"),
                                QStringLiteral("metka")},
                               {QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("Кр."),
                                QStringLiteral("Т"), QStringLiteral("Ш"), QStringLiteral("Формула"),
                                QStringLiteral("М")});
        DBGrid2->setModel(m_tabModel);
        // At least the widths the tab always had; wider where a title or
        // value needs it.
        QList<int> widths;
        for (const int w : {35, 230, 40, 20, 20, 400, 20})
            widths << SystemWindow::scaled(w);
        DBGrid2->fitColumns(widths);
        connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) {
                    if (current.isValid())
                        m_tabModel->setCurrentRow(current.row());
                });
    }
    BitBtn4->setText(QStringLiteral(" Изменить структуру табеля "));
    m_mode = RestructureMode::Timesheet;
    BitBtn4->setVisible(true);
    DBGrid2->setEditTriggers(StationNumber == u"1" ? QAbstractItemView::SelectedClicked
                                     | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                                   : QAbstractItemView::NoEditTriggers);
}

QString TFormUstpro::cardColumnName(int column) const
{
    if (!m_cardModel || !m_card || !m_card->isActive())
        return QString();
    const int field = m_cardModel->fieldOfColumn(column);
    return field < 0 ? QString() : m_card->field(field).name;
}

void TFormUstpro::DBGrid1CellClick(const QModelIndex &index)
{
    if (!index.isValid() || !m_cardModel)
        return;
    m_cardModel->setCurrentRow(index.row());
    CheckCardCell(*m_card, cardColumnName(index.column()));
}

void TFormUstpro::DBGrid1ColExit(int column)
{
    if (m_card && m_card->isActive())
        CheckCardCell(*m_card, cardColumnName(column));
}

void TFormUstpro::DBGrid1ColEnter(int column)
{
    // The pick list of "file_p" is made by the delegate from the row's
    // lookup table when the cell is edited.
    Q_UNUSED(column)
}

void TFormUstpro::DBGrid1DblClick(const QModelIndex &index)
{
    if (!index.isValid() || !m_cardModel)
        return;
    m_cardModel->setCurrentRow(index.row());
    const QString column = cardColumnName(index.column());
    if (column.compare(QStringLiteral("vis"), Qt::CaseInsensitive) == 0
        || column.compare(QStringLiteral("nazn"), Qt::CaseInsensitive) == 0) {
        ToggleCardMark(*m_card, column);
        return;
    }
    if (StationNumber == u"1")
        DBGrid1->edit(index);
}

void TFormUstpro::DBGrid2DblClick(const QModelIndex &index)
{
    if (!index.isValid() || !m_tabModel)
        return;
    m_tabModel->setCurrentRow(index.row());
    const int field = m_tabModel->fieldOfColumn(index.column());
    if (field >= 0 && m_tab->field(field).name.compare(QStringLiteral("metka"), Qt::CaseInsensitive) == 0) {
        ToggleTimesheetMark(*m_tab);
        return;
    }
    if (StationNumber == u"1")
        DBGrid2->edit(index);
}

void TFormUstpro::ToolButton1Click()
{
    if (m_tab && m_tab->isActive())
        CopyTimesheetRow(*m_tab);
}

void TFormUstpro::BitBtn4Click()
{
    if (m_mode == RestructureMode::Card) {
        if (m_card && m_card->isActive() && m_card->state() != Dataset::State::Browse && !m_card->post()) {
            Seams::showMessage(m_card->errorText());
            return;
        }
        RestructureCardTables();
        afterDialog();
        if (m_card && m_card->isActive()) {
            m_card->refresh();
            m_cardModel->reload();
        }
    } else if (m_mode == RestructureMode::Timesheet) {
        if (m_tab && m_tab->isActive() && m_tab->state() != Dataset::State::Browse && !m_tab->post()) {
            Seams::showMessage(m_tab->errorText());
            return;
        }
        const bool rebuilt = RebuildMonthTable();
        afterDialog();
        // The grid shows the rows that went into the table.
        if (rebuilt && m_tab && m_tab->isActive()) {
            m_tab->refresh();
            m_tab->setFilter(QStringLiteral("metka='+'"));
            m_tabModel->reload();
        }
    }
}

void RegisterSettingsWindow()
{
    WindowRegistry::registerWindow(QStringLiteral("TFormUstpro"),
                                   [](QWidget *mainWindow) -> QWidget * { return new TFormUstpro(mainWindow); });
}
