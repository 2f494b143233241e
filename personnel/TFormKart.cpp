#include "personnel/TFormKart.h"

#include "forms/TFormHard.h"
#include "personnel/CardDateEdit.h"
#include "personnel/CardStorage.h"
#include "personnel/RecordHandoff.h"
#include "personnel/TFormNewDan.h"
#include "personnel/TFormPoDol.h"
#include "personnel/TFormVew.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/TableWindow.h"
#include "shell/CardDictionary.h"
#include "shell/DataGrid.h"
#include "shell/DateProcedures.h"
#include "shell/DocumentRunner.h"
#include "shell/NumberProcedures.h"
#include "shell/OfficeProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/TMaskEditN.h"
#include "shell/TableCopy.h"
#include "shell/TextProcedures.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "shell/WindowScroll.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

const QString SalaryMask = QStringLiteral("###########9\\.99;1; ");
const QString PhoneMask = QStringLiteral("(+99999)000-00-00;_");
const QString EmptyPicture = QStringLiteral("EMPTY.BMP");
const QString Dismissed = QStringLiteral("Уволен");
const QString PictureFilter = QStringLiteral("Все (*.*);;*.jpg (*.jpg *.JPG);;*.bmp (*.bmp *.BMP)");

const QString CardClass = QStringLiteral("TFormKart");
TFormKart::FileChooser g_fileChooser;
TFormKart::PositionChooser g_positionChooser;

QString numberText(double x) { return Dataset::valueText(FieldDef(QStringLiteral("X"), 'F', 20, 6), x); }

bool fileInData(const QString &relative) { return QFileInfo(PathResolver::resolve(DataPath + relative)).isFile(); }

// A history grid's column: field, title (blank: none) and design width.
struct HistoryColumn
{
    const char *field;
    const char *title;
    int width;
};

// The history tab a page index stands for, from "Назначения" on. The
// appointments' columns start with the dictionary's appointment fields.
struct HistoryKind
{
    const char *table;
    const char *stem;
    const char *grid;
    DataGrid *TFormKart::*view;
    std::initializer_list<HistoryColumn> columns;
};
// clang-format off
const HistoryKind Histories[] = {
    {"NAZN.DBF", "Nazn", "DBGridNazn", &TFormKart::DBGridNazn, {{"Osn", "ПР", 30}, {"data1", "ОТ ...", 70}}},
    {"BOLL.DBF", "boll", "DBGridBoll", &TFormKart::DBGridBoll,
     {{"DATA1", "Начало", 75}, {"DATA2", "Конец", 75}, {"KOL_D", "Дни", 40}, {"NBOL", "Номер", 90},
      {"MET", "Пр", 30}, {"DIAG", "Диагноз", 366}, {"DAT", "", 35}, {"MET_T", "", 15}}},
    {"OTP.DBF", "otp", "DBGridOtp", &TFormKart::DBGridOtp,
     {{"DATA1", "Начало", 95}, {"KOL_D", "Дни", 50}, {"DATA2", "Конец", 95}, {"OTPER", "Тип", 140},
      {"S_DATA1", "За период c", 110}, {"S_DATA2", ".. по", 95}, {"Otp", "Пр", 35}, {"DATA3", "от .. ", 95},
      {"MET_T", "", 15}}},
    {"KOM.DBF", "kom", "DBGridKom", &TFormKart::DBGridKom,
     {{"DATA1", "Начало", 75}, {"DATA2", "Конец", 75}, {"NOMKOM", "Приказ", 80}, {"DATA3", "от", 75},
      {"Kom", "Куда направлен", 417}, {"MET_T", "", 15}}},
};
// clang-format on

bool readEmployeeRows(DbfTable &t, const QString &table, int kod)
{
    QString error;
    if (!CardStorage::OpenEmployeeRows(t, table, kod, &error)) {
        Seams::showMessage(error);
        return false;
    }
    return true;
}

void setByText(Dataset &t, const QString &name, const QString &text)
{
    const int i = t.fieldIndex(name);
    if (i >= 0)
        t.setValue(i, CardStorage::valueFromText(t.field(i), text));
}

void setDate(Dataset &t, const QString &name, const QDate &d)
{
    const int i = t.fieldIndex(name);
    if (i < 0)
        return;
    if (t.field(i).kind() == FieldKind::Date)
        t.setValue(i, d.isValid() ? QVariant(d) : QVariant());
    else
        t.setValue(i, d.isValid() ? DateToText(d) : QString());
}

bool formAnswered()
{
    const QString path = PathResolver::resolve(QStringLiteral("doc_frm"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return !f.readAll().trimmed().isEmpty();
}

} // namespace

struct TFormKart::UserSet
{
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
    QComboBox *combo = nullptr;
    CardDateEdit *date = nullptr;
    TMaskEditN *number = nullptr;
    QWidget *shown = nullptr;
    int field = -1;
};

void TFormKart::setFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }
void TFormKart::setPositionChooser(PositionChooser chooser) { g_positionChooser = std::move(chooser); }
TFormKart *TFormKart::current() { return qobject_cast<TFormKart *>(WindowRegistry::openWindow(CardClass)); }

bool TFormKart::bringForward() { return WindowRegistry::bringForward(CardClass); }

void TFormKart::Register()
{
    WindowRegistry::registerWindow(CardClass, [](QWidget *main) -> QWidget * {
        if (bringForward())
            return current();
        auto *w = new TFormKart;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QMdiArea *area = MainArea(main);
        if (!area)
            return w;
        PlaceTableWindow(w, area, QRect(1, 1, qMax(400, MainClientWidth - 10), qMax(300, MainClientHeight - 10)));
        w->layoutSheet1();
        WindowScroll::fit(w);
        return w;
    });
}

// ---- construction ----

TFormKart::TFormKart(QWidget *parent)
    : SystemChild(parent)
{
    setObjectName(QStringLiteral("FormKart"));
    WindowRegistry::setOpenWindow(CardClass, this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto page = [this](QWidget **w, const char *name, const QString &caption) {
        *w = new QWidget;
        (*w)->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(*w, caption);
    };
    page(&TabSheet1, "TabSheet1", QStringLiteral("Лист 1"));
    page(&TabSheet3, "TabSheet3", QStringLiteral("Лист 2"));
    page(&TabSheet4, "TabSheet4", QStringLiteral("Назначения"));
    page(&TabSheet5, "TabSheet5", QStringLiteral("Больничные"));
    page(&TabSheet6, "TabSheet6", QStringLiteral("Отпуска"));
    page(&TabSheet7, "TabSheet7", QStringLiteral("Командировки"));
    page(&TabSheet2, "TabSheet2", QStringLiteral("Дополнительно"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    PopupMenu1 = new QMenu(this);
    N11 = PopupMenu1->addAction(QStringLiteral("Редактировать"), this, [this] { N11Click(); });
    N12 = PopupMenu1->addAction(QStringLiteral("Добавить"), this, [this] { N12Click(); });
    N13 = PopupMenu1->addAction(QStringLiteral("Удалить"), this, [this] { N13Click(); });
    N11->setObjectName(QStringLiteral("N11"));
    N12->setObjectName(QStringLiteral("N12"));
    N13->setObjectName(QStringLiteral("N13"));

    m_historyModel = new DatasetModel(nullptr, this);
    buildSheet1();
    buildHistoryPages();
    buildExtraPage();
    Button2 = new QPushButton(QStringLiteral("Save"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { showHistoryTab(i); });
    FormCreate();
}

TFormKart::~TFormKart()
{
    m_historyModel->setDataset(nullptr);
    DataSourcePod->setDataset(nullptr);
    qDeleteAll(m_userSets);
    WindowRegistry::clearOpenWindow(CardClass, this);
}

void TFormKart::buildSheet1()
{
    QWidget *p = TabSheet1;
    auto label = [p](const char *name, const QString &text) {
        auto *l = new QLabel(text, p);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [this, p](QLineEdit **e, const char *name, const char *field, int design) {
        *e = new QLineEdit(p);
        (*e)->setObjectName(QString::fromLatin1(name));
        (*e)->setProperty("designWidth", design);
        if (field)
            m_bound << qMakePair(QString::fromLatin1(field), static_cast<QWidget *>(*e));
    };
    auto combo = [this, p](QComboBox **c, const char *name, const char *field, int design) {
        *c = new QComboBox(p);
        (*c)->setObjectName(QString::fromLatin1(name));
        (*c)->setEditable(true);
        (*c)->setInsertPolicy(QComboBox::NoInsert);
        (*c)->setProperty("designWidth", design);
        (*c)->installEventFilter(this);
        m_bound << qMakePair(QString::fromLatin1(field), static_cast<QWidget *>(*c));
    };
    auto picker = [p](CardDateEdit **d, const char *name) {
        *d = new CardDateEdit(p);
        (*d)->setObjectName(QString::fromLatin1(name));
        (*d)->setProperty("designWidth", 110);
    };

    Image1 = new QLabel(p);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    edit(&DBEditFoto, "DBEditFoto", "FOTO", 150);
    BitBtn13 = new QPushButton(QStringLiteral("..."), p);
    BitBtn13->setObjectName(QStringLiteral("BitBtn13"));

    edit(&DBEditFam, "DBEditFam", "FAM", 170);
    edit(&DBEditIm, "DBEditIm", "IM", 130);
    edit(&DBEditOt, "DBEditOt", "OT", 160);
    LabelKod = label("LabelKod", QString());
    edit(&DBEditLk, "DBEditLk", "LK", 70);
    BitBtn12 = new QPushButton(QStringLiteral("..."), p);
    BitBtn12->setObjectName(QStringLiteral("BitBtn12"));
    combo(&DBComboBoxPod, "DBComboBoxPod", "POD", 300);
    combo(&DBComboBoxKat, "DBComboBoxKat", "KAT", 110);
    LabelNPod = label("LabelNPod", QStringLiteral("/"));
    edit(&DBEditDol, "DBEditDol", "DOL", 300);
    DBEditDol->setReadOnly(true);
    DBEditDol->installEventFilter(this);
    edit(&DBEditStav, "DBEditStav", "STAV", 50);
    MaskEditN1 = new TMaskEditN(p);
    MaskEditN1->setObjectName(QStringLiteral("MaskEditN1"));
    MaskEditN1->setEditMask(SalaryMask);
    DBTextKdol = label("DBTextKdol", QString());
    picker(&DateTimePickerDDol, "DateTimePickerDDol");
    edit(&DBEditDwee, "DBEditDwee", "DWEE", 30);
    edit(&DBEditDlit, "DBEditDlit", "DLIT", 30);
    edit(&DBEditKal, "DBEditKal", "KAL", 30);
    edit(&DBEditRazr, "DBEditRazr", "RAZR", 30);
    edit(&DBEditKl, "DBEditKl", "KLAS", 30);
    picker(&DateTimePickerGr, "DateTimePickerGr");
    edit(&DBEditMr, "DBEditMr", "MR", 400);
    edit(&DBEditSer, "DBEditSer", "SER", 70);
    edit(&DBEditNp, "DBEditNp", "NP", 100);
    edit(&DBEditKv, "DBEditKv", "KV", 300);
    picker(&DateTimePickerKkv, "DateTimePickerKkv");
    edit(&DBEditInd, "DBEditInd", "INDE", 70);
    edit(&DBEditDa1, "DBEditDa1", "DA1", 520);
    combo(&DBComboBoxPol, "DBComboBoxPol", "POL", 60);
    edit(&DBEditTruk, "DBEditTruk", "TRUK", 110);
    edit(&DBEditInn, "DBEditInn", "INN", 110);
    edit(&DBEditInps, "DBEditInps", "PINN", 170);
    combo(&DBComboBoxNach, "DBComboBoxNach", "NACH", 150);
    picker(&DateTimePickerNtd, "DateTimePickerNtd");
    picker(&DateTimePickerNsd, "DateTimePickerNsd");
    picker(&DateTimePickerNpd, "DateTimePickerNpd");
    edit(&DBEditNtd, "DBEditNtd", "MNTD", 50);
    edit(&DBEditNsd, "DBEditNsd", "MNSD", 50);
    edit(&DBEditNpd, "DBEditNpd", "MNPD", 50);
    LabelStag = label("LabelStag", QStringLiteral("Стаж "));
    LabelTstag = label("LabelTstag", QStringLiteral("Стаж "));
    LabelPstag = label("LabelPstag", QStringLiteral("Стаж "));
    for (QLineEdit **e : {&MaskEditTel, &MaskEditT1}) {
        *e = new QLineEdit(p);
        (*e)->setInputMask(PhoneMask);
        (*e)->setProperty("designWidth", 150);
    }
    MaskEditTel->setObjectName(QStringLiteral("MaskEditTel"));
    MaskEditT1->setObjectName(QStringLiteral("MaskEditT1"));
    CheckBoxSov = new QCheckBox(p);
    CheckBoxSov->setObjectName(QStringLiteral("CheckBoxSov"));
    LabelIsp = label("LabelIsp", QString());
    LabelDog = label("LabelDog", QString());
    for (QLabel *l : {LabelIsp, LabelDog}) {
        l->setFrameShape(QFrame::Box);
        l->setMargin(5);
    }
    CheckBox6 = new QCheckBox(QStringLiteral("М"), p);
    CheckBox6->setObjectName(QStringLiteral("CheckBox6"));
    CheckBox6->setToolTip(QStringLiteral("Ввод данных в табель"));
    CheckBox7 = new QCheckBox(QStringLiteral("У"), p);
    CheckBox7->setObjectName(QStringLiteral("CheckBox7"));
    CheckBox7->setToolTip(QStringLiteral("Установить отметку об увольнении"));
    CheckBox7->setEnabled(false);
    BitBtn1 = new QPushButton(QStringLiteral("Уволить"), p);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn7 = new QPushButton(QStringLiteral("Печатать"), p);
    BitBtn7->setObjectName(QStringLiteral("BitBtn7"));
    BitBtnList1 = new QPushButton(QStringLiteral("Сохранить"), p);
    BitBtnList1->setObjectName(QStringLiteral("BitBtnList1"));

    // Labels of the fields; the dictionary's captions replace these texts.
    const struct
    {
        const char *name, *text;
    } labels[] = {{"LabelFam", "Фамилия"},     {"LabelIm", "Имя"},          {"LabelOt", "Отчество"},
                  {"LabelLk", "Таб №"},        {"LabelPod", "Отдел"},       {"LabelKat", "Категория"},
                  {"LabelDol", "Должность"},   {"LabelStav", "Ставка"},     {"LabelDol1", "Оклад"},
                  {"LabelD_dol", "Дата назначения"}, {"LabelDwee", "Дней"}, {"LabelDlit", "Часов"},
                  {"LabelKal", "Календарь"},   {"LabelRazr", "Разряд"},     {"LabelKlas", "Класс"},
                  {"LabelGr", "Дата рождения"}, {"LabelMr", "Место рождения"}, {"LabelSer", "Паспорт"},
                  {"LabelNp", "Номер"},        {"LabelKv", "Кем выдан"},    {"LabelKkv", "когда"},
                  {"LabelInde", "Индекс"},     {"LabelDa1", "Домашний адрес"}, {"LabelPol", "Пол"},
                  {"LabelTruk", "№ трудовой"}, {"LabelInn", "ИНН"},         {"LabelPinn", "ИНПС"},
                  {"LabelNach", "Национальность"}, {"LabelNtd", "НТД"},     {"LabelNsd", "НСД"},
                  {"LabelNpd", "НПД"},         {"LabelTel", "Телефоны"},    {"LabelSov", "Совместитель "}};
    for (const auto &l : labels)
        label(l.name, QString::fromUtf8(l.text));
    LabelD_dol = p->findChild<QLabel *>(QStringLiteral("LabelD_dol"));

    connect(BitBtnList1, &QPushButton::clicked, this, [this] { BitBtnList1Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn12, &QPushButton::clicked, this, [this] { BitBtn12Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    for (QLineEdit *e : {DBEditFam, DBEditIm, DBEditOt})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int at = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(at);
        });
    for (QLineEdit *e : {DBEditLk, DBEditRazr, DBEditKl, DBEditDwee, DBEditDlit, DBEditKal, DBEditStav, DBEditFoto})
        e->installEventFilter(this);
    const QPair<QLineEdit *, const char *> defaults[] = {
        {DBEditRazr, "1"}, {DBEditKl, "0"}, {DBEditDwee, "5"}, {DBEditDlit, "8"}, {DBEditKal, "0"}};
    for (const auto &d : defaults) {
        QLineEdit *e = d.first;
        const QString value = QString::fromLatin1(d.second);
        connect(e, &QLineEdit::editingFinished, e, [e, value] {
            if (e->text().trimmed().isEmpty())
                e->setText(value);
        });
        m_fieldDefaults << qMakePair(e, value);
    }
    connect(DateTimePickerDDol, &QDateEdit::dateChanged, this, [this] {
        const QDate d = DateTimePickerDDol->cardDate();
        if (!d.isValid())
            return;
        for (CardDateEdit *start : {DateTimePickerNtd, DateTimePickerNpd})
            if (start->cardDate().isValid() && start->cardDate() > d)
                start->setCardDate(d);
    });
    const QPair<CardDateEdit *, QPair<QLabel *, QLineEdit *>> seniority[] = {
        {DateTimePickerNtd, {LabelStag, DBEditNtd}}, {DateTimePickerNsd, {LabelTstag, DBEditNsd}},
        {DateTimePickerNpd, {LabelPstag, DBEditNpd}}};
    for (const auto &s : seniority) {
        CardDateEdit *picker = s.first;
        QLabel *l = s.second.first;
        QLineEdit *days = s.second.second;
        connect(picker, &QDateEdit::dateChanged, this, [this, picker, l, days] {
            updateSeniority(l, picker->cardDate(), days);
        });
    }
    connect(DBComboBoxPod, &QComboBox::activated, this, [this] {
        DbfTable pod;
        if (!pod.open(DataPath, QStringLiteral("POD.DBF"))) {
            Seams::showMessage(pod.errorText());
            return;
        }
        const QString name = DBComboBoxPod->currentText().trimmed();
        for (pod.first(); !pod.eof(); pod.next())
            if (pod.text(QStringLiteral("Pod")).trimmed() == name) {
                LabelNPod->setText(pod.text(QStringLiteral("B_kod")) + QLatin1Char('/') + pod.text(QStringLiteral("BB_k")));
                return;
            }
    });
    DBComboBoxPod->setEditable(false);
}

void TFormKart::buildHistoryPages()
{
    QWidget *const pages[] = {TabSheet4, TabSheet5, TabSheet6, TabSheet7};
    for (int k = 0; k < 4; ++k) {
        QWidget *page = pages[k];
        auto *view = new DataGrid(page);
        view->setObjectName(QString::fromLatin1(Histories[k].grid));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { PopupMenu1->popup(view->viewport()->mapToGlobal(at)); });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { N11Click(); });
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(view);
        this->*Histories[k].view = view;
    }
}

void TFormKart::buildExtraPage()
{
    QWidget *p = TabSheet2;
    const struct
    {
        QPushButton **button;
        const char *name, *caption, *stem;
    } sections[] = {{&BitBtn2, "BitBtn2", "Военный учет", "kr_voe"},      {&BitBtn3, "BitBtn3", "Семейное положение", "kr_sem"},
                    {&BitBtn4, "BitBtn4", "Образование", "kr_obr"},       {&BitBtn5, "BitBtn5", "Аттестация", "kr_ates"},
                    {&BitBtn6, "BitBtn6", "Поощрения", "kr_nag"},         {&BitBtn8, "BitBtn8", "Лицензии", "kr_lich"},
                    {&BitBtn14, "BitBtn14", "Трудовая книжка", "kr_trud"}};
    for (const auto &s : sections) {
        *s.button = new QPushButton(QString::fromUtf8(s.caption), p);
        (*s.button)->setObjectName(QString::fromLatin1(s.name));
        const QString stem = QString::fromLatin1(s.stem);
        connect(*s.button, &QPushButton::clicked, this, [this, stem] { sectionClick(stem); });
    }
    PanelPod = new QFrame(p);
    PanelPod->setObjectName(QStringLiteral("PanelPod"));
    DBGridPod = new QTableView(PanelPod);
    DBGridPod->setObjectName(QStringLiteral("DBGridPod"));
    DBGridPod->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridPod->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataSourcePod = new DatasetModel(nullptr, this);
    Image2 = new QLabel(PanelPod);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setScaledContents(true);
    Image2->setFrameShape(QFrame::Box);
    BitBtn9 = new QPushButton(QStringLiteral("Открыть"), PanelPod);
    BitBtn10 = new QPushButton(QStringLiteral("Добавить"), PanelPod);
    BitBtn11 = new QPushButton(QStringLiteral("Удалить"), PanelPod);
    BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
    BitBtn10->setObjectName(QStringLiteral("BitBtn10"));
    BitBtn11->setObjectName(QStringLiteral("BitBtn11"));
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    connect(DBGridPod, &QAbstractItemView::doubleClicked, this, [this] { BitBtn9Click(); });
}

// ---- opening ----

void TFormKart::FormCreate()
{
    m_mode = WorkMode;
    m_viewOnly = m_mode == u"sa" || StationNumber.trimmed().isEmpty();
    resize(qMax(400, MainClientWidth - 10), qMax(300, MainClientHeight - 10));
    SystemWindow::applyInterfaceFont(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(SystemWindow::interfaceFont());

    applyCaptions();
    readKeptValues();
    holdEmployeeRecord();
    // The list's add leaves AddRequest set; here it is only the relayed add.
    m_newEmployee = CardNewEmployee != 0 && CardNewEmployee == m_kod;
    m_newForDialog = m_newEmployee;
    AddRequest = 0;
    if (zelt_o && zelt_o->ToolButtonPri && !zelt_o->ToolButtonPri->toolTip().isEmpty())
        BitBtn7->setText(zelt_o->ToolButtonPri->toolTip());
    PrintRequest = 0;

    // User fields: the rows of DANN.DBF after "FOTO" in the dictionary.
    m_userNames.clear();
    m_userValues.clear();
    if (const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr)) {
        bool after = false;
        for (const CardFieldRow &r : *rows) {
            if (!r.inPersonnelTable())
                continue;
            if (after)
                m_userNames << r.file_n.trimmed();
            else if (r.file_n.trimmed().compare(u"FOTO", Qt::CaseInsensitive) == 0)
                after = true;
        }
    }
    m_userCount = int(m_userNames.size());
    {
        DbfTable copy;
        if (copy.open(QString(), PersonnelTable) && copy.first() && !copy.eof())
            for (const QString &name : m_userNames)
                m_userValues << copy.text(name);
    }
    while (m_userValues.size() < m_userNames.size())
        m_userValues << QString();
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), UserFieldsPresent == 1 && m_userCount > 0);

    {
        DbfTable nazn;
        if (nazn.open(DataPath, AppointmentTable)) {
            const int osn = nazn.fieldIndex(QStringLiteral("OSN"));
            if (osn >= 0)
                m_orderWidth = nazn.field(osn).length;
        }
    }
    updateCaption();
    if (m_status != u"R") {
        BitBtn1->setText(QStringLiteral("Снять увольнение"));
        if (LabelD_dol)
            LabelD_dol->setText(Dismissed);
    }
    fillSheet1();
    loadPhotograph();
    lockForStatus();
    DBEditKal->setEnabled(ComplexCalendarsMode == u"1");
    CardPositionCode = DBTextKdol->text();
    AppointmentAction = 0;
    CardAppointmentDate = DateTimePickerDDol->cardDate();
    writeCardContext();
    layoutSheet1();
}

void TFormKart::applyCaptions()
{
    const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr);
    if (!rows)
        return;
    const QList<QLabel *> labels = TabSheet1->findChildren<QLabel *>();
    for (const CardFieldRow &r : *rows) {
        if (!r.inPersonnelTable())
            continue;
        const QString name = QStringLiteral("Label") + r.file_n.trimmed();
        for (QLabel *l : labels)
            if (l->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                const QString caption = InterfaceLanguage == u"U" ? r.file_cu
                                        : InterfaceLanguage == u"E" ? r.file_ce
                                                                    : r.file_c;
                if (!caption.trimmed().isEmpty())
                    l->setText(caption);
            }
        if (r.file_n.trimmed().compare(u"FOTO", Qt::CaseInsensitive) == 0)
            break;
    }
}

// The employee's DANN.DBF record stays locked while his card is open here:
// a card another workstation has open comes up for viewing only, and says
// whose it is. The lock dies with the program.
void TFormKart::holdEmployeeRecord()
{
    if (m_viewOnly || m_kod == 0)
        return;
    auto t = std::make_unique<DbfTable>();
    if (!t->open(DataPath, PersonnelTable, OpenMode::Shared))
        return;
    const int key = t->fieldIndex(QStringLiteral("KOD"));
    int recNo = 0;
    for (int r = 1; key >= 0 && r <= t->fileRecordCount() && recNo == 0; ++r)
        if (const char *rec = t->rawRecord(r); rec && !DbfTable::isDeletedRecord(rec) && t->fieldInteger(rec, key) == m_kod)
            recNo = r;
    if (recNo == 0)
        return;
    bool station = false;
    const int number = StationNumber.trimmed().toInt(&station);
    int other = -1;
    if (t->holdRecord(recNo, station ? number : 0, &other)) {
        m_recordHold = std::move(t);
        return;
    }
    m_viewOnly = true;
    ShowNotice(QStringLiteral(" Карточка открыта на рабочем месте № ") + (other >= 0 ? QString::number(other) : QStringLiteral("?")),
               QStringLiteral(" Открыта только для просмотра "), QString(), QString());
}

void TFormKart::readKeptValues()
{
    DbfTable copy;
    if (!copy.open(QString(), PersonnelTable) || !copy.first() || copy.eof()) {
        Seams::showMessage(copy.errorText());
        return;
    }
    m_hasStav = copy.fieldIndex(QStringLiteral("STAV")) >= 0;
    m_kod = int(copy.integer(QStringLiteral("KOD")));
    m_lk = copy.text(QStringLiteral("LK"));
    m_bKod = copy.text(QStringLiteral("B_KOD"));
    m_bbK = copy.text(QStringLiteral("BB_K"));
    m_dol = copy.text(QStringLiteral("DOL"));
    m_dol1 = copy.number(QStringLiteral("DOL1"));
    m_razr = copy.text(QStringLiteral("RAZR"));
    m_klas = copy.text(QStringLiteral("KLAS"));
    m_sov = copy.text(QStringLiteral("SOV"));
    m_gr = copy.date(QStringLiteral("GR"));
    m_kkv = copy.date(QStringLiteral("KKV"));
    m_ntd = copy.date(QStringLiteral("NTD"));
    m_nsd = copy.date(QStringLiteral("NSD"));
    m_npd = copy.date(QStringLiteral("NPD"));
    m_dataIsp = copy.date(QStringLiteral("DATA_ISP"));
    m_dataDog = copy.date(QStringLiteral("DATA_DOG"));
    m_tel = copy.text(QStringLiteral("TEL"));
    m_tel1 = copy.text(QStringLiteral("TEL1"));
    m_metT = copy.text(QStringLiteral("MET_T"));
    m_status = copy.text(QStringLiteral("METKA")).trimmed();
    CardAppointmentDate = copy.date(QStringLiteral("D_DOL"));
    // Inputs are never wider than their columns, so nothing typed is cut.
    for (const auto &b : m_bound) {
        const int i = copy.fieldIndex(b.first);
        auto *e = qobject_cast<QLineEdit *>(b.second);
        if (e && i >= 0 && copy.field(i).kind() == FieldKind::Text)
            e->setMaxLength(copy.field(i).length);
        if (auto *c = qobject_cast<QComboBox *>(b.second); c && c->lineEdit() && i >= 0
                                                           && copy.field(i).kind() == FieldKind::Text)
            c->lineEdit()->setMaxLength(copy.field(i).length);
    }
    const int tel = copy.fieldIndex(QStringLiteral("TEL"));
    if (tel >= 0 && copy.field(tel).length < 17)
        MaskEditTel->setMaxLength(copy.field(tel).length);
}

void TFormKart::fillSheet1()
{
    DbfTable copy;
    if (!copy.open(QString(), PersonnelTable) || !copy.first() || copy.eof())
        return;
    for (const auto &b : m_bound) {
        const QString text = copy.fieldIndex(b.first) >= 0 ? copy.text(b.first) : QString();
        if (auto *e = qobject_cast<QLineEdit *>(b.second))
            e->setText(text);
        else if (auto *c = qobject_cast<QComboBox *>(b.second)) {
            if (c->isEditable())
                c->setEditText(text);
            else {
                if (c->findText(text) < 0)
                    c->addItem(text);
                c->setCurrentIndex(c->findText(text));
            }
        }
    }
    if (!m_hasStav)
        DBEditStav->setEnabled(false);
    DBTextKdol->setText(copy.text(QStringLiteral("KDOL")));
    LabelKod->setText(copy.text(QStringLiteral("KOD")));
    LabelNPod->setText(m_bKod + QLatin1Char('/') + m_bbK);
    MaskEditN1->setText(FormatByMask(SalaryMask, m_dol1));
    DateTimePickerGr->setCardDate(m_gr);
    DateTimePickerDDol->setCardDate(CardAppointmentDate);
    DateTimePickerKkv->setCardDate(m_kkv);
    DateTimePickerNtd->setCardDate(m_ntd);
    DateTimePickerNsd->setCardDate(m_nsd);
    DateTimePickerNpd->setCardDate(m_npd);
    MaskEditTel->setText(m_tel);
    MaskEditT1->setText(m_tel1);
    CheckBoxSov->setChecked(m_sov.trimmed() == u"Да");
    CheckBox6->setChecked(!m_metT.trimmed().isEmpty());
    CheckBox7->setChecked(m_status == u"Y");
    for (QLineEdit *days : {DBEditNtd, DBEditNsd, DBEditNpd})
        if (days->text().trimmed().isEmpty())
            days->setText(QStringLiteral("0"));
    updateSeniority(LabelStag, m_ntd, DBEditNtd);
    updateSeniority(LabelTstag, m_nsd, DBEditNsd);
    updateSeniority(LabelPstag, m_npd, DBEditNpd);
    updateProbation();
    fillLookup(DBComboBoxNach, QStringLiteral("NACH.DBF"), QStringLiteral("Nach"));
    fillLookup(DBComboBoxPol, QStringLiteral("POL.DBF"), QStringLiteral("Pol"));
    fillLookup(DBComboBoxKat, QStringLiteral("KAT.DBF"), QStringLiteral("kat"));
    fillLookup(DBComboBoxPod, QStringLiteral("POD.DBF"), QStringLiteral("Pod"));
}

void TFormKart::fillLookup(QComboBox *box, const QString &table, const QString &field)
{
    if (!fileInData(table))
        return;
    DbfTable t;
    if (!t.open(DataPath, table)) {
        Seams::showMessage(t.errorText());
        return;
    }
    const QString keep = box->currentText();
    QStringList items;
    QString podName;
    for (t.first(); !t.eof(); t.next()) {
        items << t.text(field);
        if (box == DBComboBoxPod && t.text(QStringLiteral("b_kod")).trimmed() == m_bKod.trimmed() && podName.isEmpty())
            podName = t.text(field);
    }
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    const QString shown = box == DBComboBoxPod && !podName.isEmpty() ? podName : keep;
    if (box->isEditable())
        box->setEditText(shown);
    else {
        if (box->findText(shown) < 0)
            box->addItem(shown);
        box->setCurrentIndex(box->findText(shown));
    }
}

void TFormKart::updateSeniority(QLabel *label, const QDate &start, QLineEdit *days)
{
    if (!start.isValid()) {
        label->setText(QStringLiteral("Стаж "));
        return;
    }
    const int add = int(TextToNumber(days->text()));
    label->setText(QStringLiteral("Стаж ") + ServiceLengthText(start.addDays(add), Seams::today()));
}

void TFormKart::updateProbation()
{
    LabelIsp->setText(QStringLiteral("Испытательный срок") + QLatin1Char('\n') + QStringLiteral("до - ")
                      + (m_dataIsp.isValid() && m_dataIsp >= PeriodStart ? DateToText(m_dataIsp) : QStringLiteral("НЕТ")));
    LabelDog->setText(QStringLiteral("Договор") + QLatin1Char('\n') + QStringLiteral("до - ")
                      + (m_dataDog.isValid() && m_dataDog >= PeriodStart ? DateToText(m_dataDog)
                                                                         : QStringLiteral("бессрочный")));
}

void TFormKart::updateCaption(bool dismissedHere)
{
    QString caption = QStringLiteral(" Личная карточка - ") + DBEditFam->text().trimmed() + QLatin1Char(' ')
                      + DBEditIm->text().trimmed() + QLatin1Char(' ') + DBEditOt->text().trimmed();
    if (DBEditFam->text().isEmpty()) {
        DbfTable copy;
        if (copy.open(QString(), PersonnelTable) && copy.first() && !copy.eof())
            caption = QStringLiteral(" Личная карточка - ") + copy.text(QStringLiteral("FAM")).trimmed() + QLatin1Char(' ')
                      + copy.text(QStringLiteral("IM")).trimmed() + QLatin1Char(' ')
                      + copy.text(QStringLiteral("OT")).trimmed();
    }
    if (m_status == u"Y" || m_status == u"A")
        caption += dismissedHere ? QStringLiteral(" Уволен ") : QStringLiteral("    Уволен");
    setWindowTitle(caption);
    if (subWindow())
        subWindow()->setWindowTitle(caption);
}

bool TFormKart::editable() const { return m_status == u"R" && !m_viewOnly; }

void TFormKart::lockForStatus()
{
    const bool on = editable();
    for (QAction *a : {N11, N12, N13}) {
        a->setEnabled(on);
        if (on)
            a->setVisible(true);
    }
    BitBtnList1->setEnabled(on);
    if (BitBtnList3)
        BitBtnList3->setEnabled(on);
    BitBtn13->setEnabled(on);
    BitBtn1->setEnabled(!m_viewOnly);
    for (QPushButton *b : {BitBtn9, BitBtn10, BitBtn11})
        b->setEnabled(!m_viewOnly);
}

void TFormKart::writeCardContext()
{
    if (!QFileInfo(PathResolver::resolve(QStringLiteral("ERROR.DBF"))).isFile())
        return;
    DbfTable t;
    if (!t.open(QString(), QStringLiteral("ERROR.DBF"))) {
        Seams::showMessage(t.errorText());
        return;
    }
    t.first();
    if (t.eof() ? !t.append() : !t.edit())
        return;
    setByText(t, QStringLiteral("kod"), QString::number(m_kod));
    setByText(t, QStringLiteral("lk"), m_lk);
    if (!t.post()) {
        Seams::showMessage(t.errorText());
        t.cancel();
    }
}

void TFormKart::layoutSheet1()
{
    const int W = qMax(600, TabSheet1->width() > 100 ? TabSheet1->width() : width() - 8);
    const int H = qMax(400, TabSheet1->height() > 100 ? TabSheet1->height() : height() - 40);
    const int fs = SystemWindow::interfaceFontSize();
    const QFontMetrics fm(SystemWindow::interfaceFont());
    const int lineH = fm.height() + 8;
    const int step = qMax(lineH + 6, H / 11 - 3);
    auto cw = [fs](QWidget *w) { return qMax(20, w->property("designWidth").toInt() / 10 * fs); };
    auto lbl = [this](const char *name) { return TabSheet1->findChild<QLabel *>(QString::fromLatin1(name)); };

    const int pw = qMax(80, height() / 4);
    const int ph = pw + 2 * fs;
    Image1->setGeometry(10, 5, pw, ph);
    DBEditFoto->setGeometry(10, 5 + ph + 2, pw - lineH - 2, lineH);
    BitBtn13->setGeometry(10 + pw - lineH, 5 + ph + 2, lineH, lineH);
    const int photoBottom = DBEditFoto->geometry().bottom();
    const int rightOfPhoto = 10 + pw + 15;

    using Item = QPair<QLabel *, QWidget *>;
    const QList<QList<Item>> rows = {
        {{lbl("LabelFam"), DBEditFam}, {lbl("LabelIm"), DBEditIm}, {lbl("LabelOt"), DBEditOt}, {nullptr, LabelKod}},
        {{lbl("LabelLk"), DBEditLk}, {nullptr, BitBtn12}, {lbl("LabelPod"), DBComboBoxPod}, {lbl("LabelKat"), DBComboBoxKat},
         {nullptr, LabelNPod}},
        {{lbl("LabelDol"), DBEditDol}, {lbl("LabelStav"), DBEditStav}, {lbl("LabelDol1"), MaskEditN1}, {nullptr, DBTextKdol}},
        {{LabelD_dol, DateTimePickerDDol}, {lbl("LabelDwee"), DBEditDwee}, {lbl("LabelDlit"), DBEditDlit},
         {lbl("LabelKal"), DBEditKal}, {lbl("LabelRazr"), DBEditRazr}, {lbl("LabelKlas"), DBEditKl}},
        {{lbl("LabelGr"), DateTimePickerGr}, {lbl("LabelMr"), DBEditMr}},
        {{lbl("LabelSer"), DBEditSer}, {lbl("LabelNp"), DBEditNp}, {lbl("LabelKv"), DBEditKv}, {lbl("LabelKkv"), DateTimePickerKkv}},
        {{lbl("LabelInde"), DBEditInd}, {lbl("LabelDa1"), DBEditDa1}},
        {{lbl("LabelPol"), DBComboBoxPol}, {lbl("LabelTruk"), DBEditTruk}, {lbl("LabelInn"), DBEditInn},
         {lbl("LabelPinn"), DBEditInps}, {lbl("LabelNach"), DBComboBoxNach}},
        {{lbl("LabelNtd"), DateTimePickerNtd}, {nullptr, DBEditNtd}, {nullptr, LabelStag}},
        {{lbl("LabelNsd"), DateTimePickerNsd}, {nullptr, DBEditNsd}, {nullptr, LabelTstag}},
        {{lbl("LabelNpd"), DateTimePickerNpd}, {nullptr, DBEditNpd}, {nullptr, LabelPstag}},
    };
    int y = 5;
    int widest = 0;
    int labelStart = 10;
    int seniorityRight = 0;
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            y += r >= 9 ? step - 10 : step;
        int x = r < 3 || photoBottom > y ? rightOfPhoto : 10;
        if (r >= 3 && photoBottom > y)
            x = labelStart;
        for (const Item &item : rows[r]) {
            if (item.first) {
                const int lw = fm.horizontalAdvance(item.first->text()) + 4;
                item.first->setGeometry(x, y, lw, lineH);
                x += lw + 5;
            }
            QWidget *w = item.second;
            int width = 0;
            if (auto *l = qobject_cast<QLabel *>(w))
                width = qMax(fm.horizontalAdvance(l->text()) + 8, 6 * fs);
            else if (w == BitBtn12)
                width = lineH;
            else if (w == MaskEditN1)
                width = 13 * fs;
            else
                width = cw(w);
            if (w == BitBtn12)
                x -= 4;
            w->setGeometry(x, y, width, lineH);
            x += width + 5;
            if (r >= 8 && qobject_cast<QLabel *>(w))
                seniorityRight = qMax(seniorityRight, x);
        }
        if (r == 0)
            labelStart = rightOfPhoto;
        widest = qMax(widest, x);
    }
    // Seniority is followed by the phones and the part-time mark on row 9,
    // the probation and contract frames below the phones.
    const int y9 = rows.size() > 8 ? DateTimePickerNtd->y() : y;
    int x = qMax(seniorityRight, LabelStag->geometry().right() + 5) + 15;
    QLabel *tel = lbl("LabelTel");
    tel->setGeometry(x, y9, fm.horizontalAdvance(tel->text()) + 4, lineH);
    const int telLeft = x;
    x += tel->width() + 5;
    MaskEditTel->setGeometry(x, y9, cw(MaskEditTel), lineH);
    x += MaskEditTel->width() + 5;
    MaskEditT1->setGeometry(x, y9, cw(MaskEditT1), lineH);
    x += MaskEditT1->width() + 5;
    QLabel *sov = lbl("LabelSov");
    sov->setGeometry(x, y9, fm.horizontalAdvance(sov->text()) + 4, lineH);
    CheckBoxSov->setGeometry(sov->geometry().right() + 1, y9, lineH, lineH);
    widest = qMax(widest, CheckBoxSov->geometry().right() + 5);
    const int frameH = 2 * fm.height() + 14;
    const int y10 = DateTimePickerNsd->y();
    LabelIsp->setGeometry(telLeft, y10, fm.horizontalAdvance(QStringLiteral("Испытательный срок")) + 20, frameH);
    LabelDog->setGeometry(LabelIsp->geometry().right() + 6, y10,
                          fm.horizontalAdvance(QStringLiteral("до - бессрочный")) + 20, frameH);

    // Buttons bottom right.
    const int by = H - lineH - 12;
    int bx = W - 2 * fs;
    for (QWidget *b : {static_cast<QWidget *>(BitBtnList1), static_cast<QWidget *>(BitBtn7),
                       static_cast<QWidget *>(CheckBox7), static_cast<QWidget *>(CheckBox6),
                       static_cast<QWidget *>(BitBtn1)}) {
        int bw = 0;
        if (auto *pb = qobject_cast<QPushButton *>(b))
            bw = fm.horizontalAdvance(pb->text()) + 3 * fs;
        else
            bw = fm.horizontalAdvance(static_cast<QCheckBox *>(b)->text()) + lineH + 6;
        bx -= bw;
        b->setGeometry(bx, by, bw, lineH + 4);
        bx -= 8;
    }
    // The sheet's room: in a smaller client area the card scrolls.
    TabSheet1->setMinimumSize(qMax(600, widest), 400);
}

// ---- the work copy ----

void TFormKart::storeControls(DbfTable &copy)
{
    for (const auto &b : m_bound) {
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(b.second))
            text = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(b.second))
            text = c->currentText();
        setByText(copy, b.first, text);
    }
}

bool TFormKart::postWorkCopy(const QList<QPair<QString, QVariant>> &extra, bool withControls)
{
    DbfTable copy;
    if (!copy.open(QString(), PersonnelTable) || !copy.first() || copy.eof() || !copy.edit()) {
        Seams::showMessage(copy.errorText());
        return false;
    }
    if (withControls)
        storeControls(copy);
    for (const auto &v : extra) {
        const int i = copy.fieldIndex(v.first);
        if (i < 0)
            continue;
        if (v.second.typeId() == QMetaType::QDate || v.second.isNull())
            setDate(copy, v.first, v.second.toDate());
        if (v.second.typeId() != QMetaType::QDate && !v.second.isNull())
            setByText(copy, v.first, v.second.toString());
        if (v.second.isNull() && copy.field(i).kind() == FieldKind::Text)
            copy.setValue(i, QString());
    }
    if (!copy.post()) {
        Seams::showMessage(copy.errorText());
        copy.cancel();
        return false;
    }
    return true;
}

QString TFormKart::departmentCodesText() const
{
    const QString t = LabelNPod->text();
    const int slash = t.indexOf(QLatin1Char('/'));
    return slash < 0 ? t.trimmed() : t.left(slash).trimmed();
}

bool TFormKart::isNumberUsed(const QString &number) const
{
    DbfTable t;
    if (!t.open(DataPath, PersonnelTable)) {
        Seams::showMessage(t.errorText());
        return true;
    }
    const int lk = t.fieldIndex(QStringLiteral("LK"));
    const int kod = t.fieldIndex(QStringLiteral("KOD"));
    for (t.first(); lk >= 0 && !t.eof(); t.next())
        if (t.text(lk).trimmed() == number && t.integer(kod) != m_kod)
            return true;
    return false;
}

// ---- activation and closing ----

void TFormKart::FormActivate()
{
    if (m_closed)
        return;
    if (m_firstActivation) {
        m_firstActivation = false;
        EditRequest = 0;
        ConfirmFlag = 0;
        if (DBEditFam->isEnabled())
            DBEditFam->setFocus();
    }
    if (m_status != u"R") {
        for (QAction *a : {N11, N12, N13})
            a->setVisible(false);
        if (zelt_o)
            for (QToolButton *b : {zelt_o->ToolButtonNew, zelt_o->ToolButtonEdi, zelt_o->ToolButtonCop, zelt_o->ToolButtonDel})
                if (b)
                    b->setEnabled(false);
    } else {
        QWidget *page = PageControl1->currentWidget();
        if (page == TabSheet4 || page == TabSheet5 || page == TabSheet6 || page == TabSheet7) {
            if (EditRequest == 1)
                N11Click();
            if (AddRequest == 1)
                N12Click();
            if (ConfirmFlag == 1)
                N13Click();
        }
    }
    if (PrintRequest == 1)
        BitBtn7Click();
}

void TFormKart::requeryLists()
{
    // Every list showing the employee reads him again, so a card opened
    // from it next never starts from a stale row.
    WindowRegistry::announce(CardClass);
}

void TFormKart::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (m_closed)
        return;
    m_closed = true;
    ChooserMode = 0;
    AddRequest = 0;
    if (zelt_o)
        for (QToolButton *b : {zelt_o->ToolButtonDel, zelt_o->ToolButtonCop, zelt_o->ToolButtonEdi, zelt_o->ToolButtonNew})
            if (b)
                b->setEnabled(true);
    if (m_sheet2Saved && UserFieldsPresent > 0) {
        collectUserValues();
        if (m_mode.startsWith(u'k') || m_mode.startsWith(u't')) {
            QList<QPair<QString, QVariant>> values;
            for (int i = 0; i < m_userNames.size(); ++i) {
                QString v = m_userValues.value(i);
                const QString lead = v.trimmed();
                if (!lead.isEmpty() && lead.at(0) >= u'1' && lead.at(0) <= u'9')
                    v = ReplaceAll(v, QStringLiteral(" "), QString());
                values << qMakePair(m_userNames[i], QVariant(v));
            }
            DbfTable copy;
            if (copy.open(QString(), PersonnelTable) && copy.first() && !copy.eof() && copy.edit()) {
                for (const auto &v : values)
                    setByText(copy, v.first, v.second.toString());
                if (!copy.post()) {
                    Seams::showMessage(copy.errorText());
                    copy.cancel();
                }
            }
        }
    }
    m_historyModel->setDataset(nullptr);
    DataSourcePod->setDataset(nullptr);
    m_history.reset();
    bool changed = false;
    if ((m_sheet1Saved || m_sheet2Saved) && !StationNumber.trimmed().isEmpty()) {
        QString error;
        if (!CardStorage::WriteBack(m_kod, &error) && !error.isEmpty())
            Seams::showMessage(error);
        changed = true;
    } else if (m_newEmployee && !m_everSaved && !StationNumber.trimmed().isEmpty()) {
        QString error;
        if (!CardStorage::RemoveUnsavedEmployee(m_kod, &error))
            Seams::showMessage(error);
        changed = true;
    }
    if (m_newEmployee)
        CardNewEmployee = 0;
    if (changed) {
        CardSheet1Saved = 1;
        requeryLists();
    }
    FindNextRequest = 0;
    ConfirmFlag = 0;
    EditRequest = 0;
    PrintRequest = 0;
    WindowRegistry::clearOpenWindow(CardClass, this);
    m_recordHold.reset(); // written back: another workstation may edit him now
}

void TFormKart::FormClose(CloseAction &action) { action = CloseAction::Free; }

// ---- sheet 1 ----

void TFormKart::BitBtnList1Click()
{
    if (!editable())
        return;
    // A new employee's first save gives him the working week his first
    // timesheet needs; every other default comes only from leaving its edit.
    if (m_newEmployee && !m_everSaved)
        for (const auto &d : std::as_const(m_fieldDefaults))
            if ((d.first == DBEditDwee || d.first == DBEditDlit) && d.first->text().trimmed().isEmpty())
                d.first->setText(d.second);
    const QString number = DBEditLk->text().trimmed();
    if (number.isEmpty() || number == u"0") {
        Seams::showMessage(QStringLiteral(" Табельный номер не определен "));
        DBEditLk->setFocus();
        return;
    }
    if (number != m_lk.trimmed()) {
        if (isNumberUsed(number)) {
            Seams::showMessage(QStringLiteral(" Табельный номер ") + number + QStringLiteral(" использован "));
            DBEditLk->setText(m_lk);
            DBEditLk->setFocus();
            return;
        }
        m_lk = number;
    }
    if (!appointmentProtocol())
        return;
    const QString codes = LabelNPod->text();
    const int slash = codes.indexOf(QLatin1Char('/'));
    const QString fam = DBEditFam->text().trimmed(), im = DBEditIm->text().trimmed(), ot = DBEditOt->text().trimmed();
    const QString fio = fam + QLatin1Char(' ') + im.left(1) + QLatin1Char('.') + ot.left(1) + QLatin1Char('.');
    QList<QPair<QString, QVariant>> values = {
        {QStringLiteral("B_KOD"), departmentCodesText()},
        {QStringLiteral("BB_K"), slash < 0 ? QString() : codes.mid(slash + 1, 2)},
        {QStringLiteral("KDOL"), DBTextKdol->text()},
        {QStringLiteral("LK"), m_lk},
        {QStringLiteral("GR"), DateTimePickerGr->cardDate()},
        {QStringLiteral("D_DOL"), DateTimePickerDDol->cardDate()},
        {QStringLiteral("KKV"), DateTimePickerKkv->cardDate()},
        {QStringLiteral("NTD"), DateTimePickerNtd->cardDate()},
        {QStringLiteral("NSD"), DateTimePickerNsd->cardDate()},
        {QStringLiteral("NPD"), DateTimePickerNpd->cardDate()},
        {QStringLiteral("DOL1"), numberText(TextToNumber(MaskEditN1->text()))},
        {QStringLiteral("TEL"), MaskEditTel->text().isEmpty() ? QString() : MaskEditTel->displayText()},
        {QStringLiteral("TEL1"), MaskEditT1->text().isEmpty() ? QString() : MaskEditT1->displayText()},
        {QStringLiteral("FIO"), fio},
        {QStringLiteral("SOV"), CheckBoxSov->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет")},
        {QStringLiteral("MET_T"), CheckBox6->isChecked() ? QStringLiteral("*") : QString()},
    };
    if (!postWorkCopy(values))
        return;
    m_sheet1Saved = true;
    m_everSaved = true;
    m_newForDialog = false;
    CardSheet1Saved = 1;
    AddRequest = 0;
    updateCaption();
}

bool TFormKart::appointmentProtocol()
{
    const QDate picked = DateTimePickerDDol->cardDate();
    const QString dateText = picked.isValid() ? DateToText(picked) : QString();
    const QString keptText = CardAppointmentDate.isValid() ? DateToText(CardAppointmentDate) : QString();
    const bool changed = dateText != keptText || DBEditDol->text().trimmed() != m_dol.trimmed()
                         || TextToNumber(MaskEditN1->text()) != m_dol1 || DBEditRazr->text().trimmed() != m_razr.trimmed()
                         || DBEditKl->text().trimmed() != m_klas.trimmed() || departmentCodesText() != m_bKod.trimmed();
    if (!changed)
        return true;
    if (!m_dialogShown || dateText != keptText) {
        const QDate previous = CardAppointmentDate;
        CardAppointmentDate = picked;
        // The close box counts as abandoning, whatever the last answer was.
        AppointmentAction = 0;
        {
            TFormNewDan dialog(m_newForDialog, m_orderWidth, this);
            dialog.exec();
        }
        m_dialogShown = true;
        if (AppointmentAction == 0 || AppointmentAction == 3) {
            // The new date goes back, so the next save asks again and no
            // date reaches the table without its appointment row.
            CardAppointmentDate = previous;
            DateTimePickerDDol->setCardDate(previous);
            m_dialogShown = false;
            AddRequest = 0;
            return false;
        }
    }
    if (AppointmentAction == 0 || AppointmentAction == 3) {
        AddRequest = 0;
        return false;
    }
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    auto line = [&text, &crlf](const char *name, const QString &value) {
        text += QLatin1Char('#') + QString::fromLatin1(name) + QStringLiteral(".ЗНАЧЕНИЕ.|") + value + QLatin1Char('|') + crlf;
    };
    DbfTable nazn;
    if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
        return false;
    if (AppointmentAction == 1 || nazn.recordCount() == 0) {
        if (!nazn.append() || !nazn.setValue(QStringLiteral("KOD"), qint64(m_kod)) || !nazn.post()) {
            Seams::showMessage(nazn.errorText());
            nazn.cancel();
            return false;
        }
        if (AppointmentAction == 1) {
            line("OSN", AppointmentOrderNumber);
            line("DATA1", AppointmentOrderDate.isValid() ? DateToText(AppointmentOrderDate) : QString());
        }
        AppointmentAction = 2;
        nazn.close();
        if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
            return false;
    }
    nazn.last();
    const QString codes = LabelNPod->text();
    line("KOD", QString::number(m_kod));
    line("DOL", DBEditDol->text());
    line("KDOL", DBTextKdol->text());
    line("POD", DBComboBoxPod->currentText());
    line("DOL1", numberText(TextToNumber(MaskEditN1->text())));
    line("D_DOL", dateText);
    line("RAZR", DBEditRazr->text());
    line("KLAS", DBEditKl->text());
    line("MET_T", QString());
    line("METKA", QString());
    line("B_KOD", codes.mid(0, 2));
    line("BB_K", codes.mid(3, 2));
    try {
        WriteTextFile(QStringLiteral("Doc_frm"), text);
    } catch (const std::exception &e) {
        Seams::showMessage(QString::fromUtf8(e.what()));
        return false;
    }
    ApplyRecordForm(nazn);
    // The card's values are now those of its current appointment.
    m_dol = DBEditDol->text();
    m_dol1 = TextToNumber(MaskEditN1->text());
    m_razr = DBEditRazr->text();
    m_klas = DBEditKl->text();
    m_bKod = departmentCodesText();
    return true;
}

void TFormKart::BitBtn12Click()
{
    const QString now = DBEditLk->text().trimmed();
    if (!now.isEmpty() && now != u"0")
        return;
    DbfTable t;
    if (!t.open(DataPath, PersonnelTable)) {
        Seams::showMessage(t.errorText());
        return;
    }
    QSet<qint64> used;
    const int lk = t.fieldIndex(QStringLiteral("LK"));
    for (t.first(); lk >= 0 && !t.eof(); t.next())
        used.insert(qint64(TextToNumber(t.text(lk))));
    for (qint64 n = 1; n <= 99999; ++n)
        if (!used.contains(n)) {
            Seams::showMessage(QStringLiteral(" Табельный номер ") + QString::number(n) + QStringLiteral(" свободен "));
            DBEditLk->setText(QString::number(n));
            if (editable())
                postWorkCopy({{QStringLiteral("LK"), QString::number(n)}}, false);
            return;
        }
}

void TFormKart::DBEditLkEnter()
{
    const QString number = DBEditLk->text().trimmed();
    if (number.isEmpty())
        DBEditLk->setText(m_lk);
    else if (number != m_lk.trimmed() && isNumberUsed(number)) {
        Seams::showMessage(QStringLiteral(" Табельный номер ") + number + QStringLiteral(" использован "));
        DBEditLk->setText(m_lk);
    }
    PoDolClick();
}

void TFormKart::PoDolClick()
{
    AddRequest = 0;
    ChooserMode = 5;
    CardPositionCode = DBTextKdol->text();
    const bool chosen = g_positionChooser ? g_positionChooser(this) : TFormPoDol::RunChooser(this);
    ChooserMode = 0;
    if (!chosen || AddRequest != 2) {
        AddRequest = 0;
        return;
    }
    AddRequest = 0;
    DbfTable dol;
    if (!dol.open(DataPath, QStringLiteral("DOL.DBF"))) {
        Seams::showMessage(dol.errorText());
        return;
    }
    const QString code = CardPositionCode.trimmed();
    bool found = false;
    for (dol.first(); !dol.eof(); dol.next())
        if (dol.text(QStringLiteral("KDol")).trimmed() == code) {
            found = true;
            break;
        }
    if (!found)
        return;
    double taken = 0;
    if (VacancyAccountingMode.trimmed() == u"1") {
        DbfTable dann;
        if (dann.open(DataPath, PersonnelTable) && dann.fieldIndex(QStringLiteral("Stav")) >= 0)
            for (dann.first(); !dann.eof(); dann.next())
                if (dann.text(QStringLiteral("kDOL")).trimmed() == code && dann.text(QStringLiteral("Metka")).trimmed() == u"R"
                    && !dann.text(QStringLiteral("Stav")).trimmed().isEmpty()
                    && dann.text(QStringLiteral("Lk")).trimmed() != m_lk.trimmed())
                    taken += TextToNumber(dann.text(QStringLiteral("Stav")));
    }
    const double free = dol.number(QStringLiteral("Stat")) + dol.number(QStringLiteral("S_Stat")) - taken;
    if (free > 1e-9) {
        MaskEditN1->setText(FormatByMask(SalaryMask, dol.number(QStringLiteral("dol1"))));
        DBTextKdol->setText(dol.text(QStringLiteral("Kdol")));
        DBEditRazr->setText(dol.text(QStringLiteral("Razr")));
        DBEditKl->setText(dol.text(QStringLiteral("Klas")));
        DBComboBoxKat->setEditText(dol.text(QStringLiteral("Kat")));
        DBEditDol->setText(dol.text(QStringLiteral("DOL")));
        DBEditStav->setText(free < 1 ? numberText(RoundDigits(4, free)) : QStringLiteral("1"));
        postWorkCopy({{QStringLiteral("KDOL"), DBTextKdol->text()}});
    } else {
        ShowNotice(QStringLiteral(" Нет свободных вакансий"), dol.text(QStringLiteral("DOL")), QString(), QString());
    }
}

void TFormKart::BitBtn7Click()
{
    RunFormFile(DataPath + QStringLiteral("DOCUM\\FRMK\\KARTA.FRM"), 1);
    PrintRequest = 0;
    ExcelRequest = 0;
}

// ---- history tabs ----

int TFormKart::historyIndex() const
{
    const int k = PageControl1->currentIndex() - PageControl1->indexOf(TabSheet4);
    return k >= 0 && k < 4 ? k : -1;
}

QString TFormKart::historyTable() const
{
    const int k = historyIndex();
    return k >= 0 ? QString::fromLatin1(Histories[k].table) : QString();
}

DataGrid *TFormKart::historyGrid() const
{
    const int k = historyIndex();
    return k >= 0 ? this->*Histories[k].view : nullptr;
}

bool TFormKart::openHistory(const QString &table)
{
    m_historyModel->setDataset(nullptr);
    DataSourcePod->setDataset(nullptr);
    m_history = std::make_unique<DbfTable>();
    if (!readEmployeeRows(*m_history, table, m_kod)) {
        m_history.reset();
        return false;
    }
    return true;
}

void TFormKart::reopenHistoryAtLast()
{
    const QString table = historyTable();
    if (table.isEmpty() || !openHistory(table))
        return;
    m_historyModel->setDataset(m_history.get());
    fitHistoryColumns();
    selectHistoryRow(m_history->recordCount() - 1);
}

void TFormKart::fitHistoryColumns()
{
    if (DataGrid *grid = historyGrid())
        grid->fitColumns(m_historyWidths);
}

bool TFormKart::selectHistoryRow(int row)
{
    DataGrid *grid = historyGrid();
    if (!m_history || !grid || row < 0 || row >= m_history->recordCount())
        return false;
    m_history->moveToRow(row);
    grid->setCurrentIndex(m_historyModel->index(row, 0));
    return true;
}

void TFormKart::showHistoryTab(int index)
{
    QWidget *page = PageControl1->widget(index);
    if (page == TabSheet3) {
        TabSheet3Show();
        return;
    }
    if (page == TabSheet2) {
        m_historyModel->setDataset(nullptr);
        m_history.reset();
        if (!fileInData(QStringLiteral("FOTOPAS.DBF"))) {
            QString error;
            DbfTable::create(DataPath, QStringLiteral("FOTOPAS.DBF"),
                             {FieldDef(QStringLiteral("KOD"), 'N', 10), FieldDef(QStringLiteral("FOTOPAS"), 'C', 254)},
                             TableFormat::FoxPro, &error);
        }
        DataSourcePod->setDataset(nullptr);
        m_history = std::make_unique<DbfTable>();
        if (!readEmployeeRows(*m_history, QStringLiteral("FOTOPAS.DBF"), m_kod)) {
            m_history.reset();
            return;
        }
        DataSourcePod->setDataset(m_history.get());
        DataSourcePod->setColumns({QStringLiteral("fotopas")}, {QStringLiteral("Расположение документа")});
        DBGridPod->setModel(DataSourcePod);
        if (!m_podConnected) {
            m_podConnected = true;
            connect(DBGridPod->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this] { showAttachmentPicture(); });
        }
        const int W = TabSheet2->width(), H = TabSheet2->height();
        const int panel = qMax(300, width() / 100 * 85);
        const int fs = SystemWindow::interfaceFontSize();
        const int lineH = QFontMetrics(SystemWindow::interfaceFont()).height() + 10;
        const int buttonW = qMax(200, W - panel - 20);
        const QList<QPushButton *> sections = {BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn8, BitBtn14};
        for (int i = 0; i < sections.size(); ++i)
            sections[i]->setGeometry(10, 10 + i * (lineH + fs), buttonW, lineH);
        PanelPod->setGeometry(buttonW + 20, 0, qMax(200, W - buttonW - 20), H);
        const int pictureW = PanelPod->width() / 4;
        DBGridPod->setGeometry(0, 0, PanelPod->width() - pictureW - 5, H - 5);
        DBGridPod->setColumnWidth(0, qMax(100, DBGridPod->width() - 40));
        const int picW = pictureW - 20;
        Image2->setGeometry(DBGridPod->width() + 15, 10, picW, picW + 2 * fs);
        int y = Image2->geometry().bottom() + 10;
        for (QPushButton *b : {BitBtn9, BitBtn10, BitBtn11}) {
            b->setGeometry(DBGridPod->width() + 15, y, picW, lineH);
            y += lineH + 6;
        }
        if (m_history->recordCount() > 0)
            DBGridPod->setCurrentIndex(DataSourcePod->index(m_history->recordCount() - 1, 0));
        showAttachmentPicture();
        return;
    }
    const QString table = historyTable();
    if (table.isEmpty())
        return;
    if (!openHistory(table))
        return;
    DataGrid *grid = historyGrid();
    QStringList fields, titles;
    QList<int> widths;
    if (page == TabSheet4) {
        if (const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr)) {
            bool first = true;
            for (const CardFieldRow &r : *rows) {
                if (r.nazn.trimmed() != u"*")
                    continue;
                if (first) {
                    first = false;
                    continue;
                }
                fields << r.file_n.trimmed();
                titles << r.file_c;
                const int v = r.file_v.trimmed().toInt();
                widths << (v > 0 ? v : 70);
            }
        }
    }
    for (const HistoryColumn &c : Histories[historyIndex()].columns) {
        fields << QString::fromLatin1(c.field);
        titles << (*c.title ? QString::fromUtf8(c.title) : QStringLiteral(" "));
        widths << c.width;
    }
    m_historyModel->setDataset(m_history.get());
    m_historyModel->setColumns(fields, titles);
    grid->setModel(m_historyModel);
    grid->setFont(SystemWindow::interfaceFont());
    // The design width, widened to the title and the values shown.
    m_historyWidths = QList<int>(m_historyModel->columnCount(), 0);
    for (int i = 0; i < fields.size(); ++i)
        if (const int c = m_historyModel->columnOfField(fields[i]); c >= 0)
            m_historyWidths[c] = SystemWindow::scaled(widths[i]);
    grid->fitColumns(m_historyWidths);
    if (!grid->property("connected").toBool()) {
        grid->setProperty("connected", true);
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
            if (m_history && i.isValid())
                m_history->moveToRow(i.row());
        });
    }
    const bool rows = m_history->recordCount() > 0;
    if (page == TabSheet4) {
        N12->setEnabled(false);
        N11->setEnabled(editable());
        N13->setEnabled(editable());
    } else {
        N12->setEnabled(editable());
        N11->setEnabled(rows && editable());
        N13->setEnabled(rows && editable());
    }
    selectHistoryRow(m_history->recordCount() - 1);
}

bool TFormKart::handOff(const QString &stem)
{
    FormLayoutFile = stem + QStringLiteral("1.frm");
    FormFillFile = stem + QStringLiteral("2.frm");
    FormProcessingFile = stem + QStringLiteral("3.frm");
    FormTransitionFile = stem + QStringLiteral("4.frm");
    QPointer<TFormHard> form = new TFormHard(this);
    form->exec();
    delete form.data();
    return formAnswered();
}

void TFormKart::N11Click()
{
    AddRequest = 0;
    EditRequest = 0;
    if (!editable() || !m_history)
        return;
    QWidget *page = PageControl1->currentWidget();
    const QString table = historyTable();
    if (table.isEmpty() || m_history->recordCount() == 0)
        return;
    DataGrid *grid = historyGrid();
    const int row = grid && grid->currentIndex().isValid() ? grid->currentIndex().row() : m_history->recordCount() - 1;
    m_history->moveToRow(row);
    if (page == TabSheet4 && row == m_history->recordCount() - 1) {
        Seams::showMessage(QStringLiteral("Последнюю запись редактировать из карточки"));
        return;
    }
    if (!WriteRecordBuffer(*m_history))
        return;
    m_historyAnswered = handOff(QString::fromLatin1(Histories[historyIndex()].stem));
    if (m_historyAnswered && m_history->moveToRow(row))
        ApplyRecordForm(*m_history, FormAnswerRule::Card);
    m_historyModel->reload();
    fitHistoryColumns();
    selectHistoryRow(row);
}

void TFormKart::N12Click()
{
    QWidget *page = PageControl1->currentWidget();
    if (editable() && m_history && (page == TabSheet5 || page == TabSheet6 || page == TabSheet7)) {
        const QDate d = FirstDayOfMonth(PeriodStart.isValid() ? PeriodStart : Seams::today());
        DbfTable &t = *m_history;
        if (!t.append()) {
            Seams::showMessage(t.errorText());
        } else {
            setByText(t, QStringLiteral("KOD"), QString::number(m_kod));
            setDate(t, QStringLiteral("DATA1"), d);
            setDate(t, QStringLiteral("DATA2"), d);
            if (page == TabSheet5) {
                setByText(t, QStringLiteral("DAT"), PeriodMonth + PeriodYear.right(2));
                setByText(t, QStringLiteral("MET"), QStringLiteral("1"));
                setByText(t, QStringLiteral("KOL_D"), QStringLiteral("1"));
            } else {
                setDate(t, QStringLiteral("DATA3"), d);
                if (page == TabSheet6)
                    setByText(t, QStringLiteral("KOL_D"), QStringLiteral("1"));
            }
            int added = 0;
            if (!t.post()) {
                Seams::showMessage(t.errorText());
                t.cancel();
            } else {
                added = t.recNo();
            }
            reopenHistoryAtLast();
            N11->setEnabled(true);
            N13->setEnabled(true);
            m_historyAnswered = false;
            N11Click();
            // A row the form gave no answer for is no absence: a made-up day
            // would count in the timesheet.
            if (added > 0 && !m_historyAnswered && m_history && m_history->goToRecord(added)) {
                if (!m_history->deleteRecord())
                    Seams::showMessage(m_history->errorText());
                showHistoryTab(PageControl1->currentIndex());
            }
        }
    }
    AddRequest = 0;
    EditRequest = 0;
}

void TFormKart::N13Click()
{
    ConfirmFlag = 0;
    if (!editable() || !m_history || m_history->recordCount() == 0)
        return;
    DataGrid *grid = historyGrid();
    const int row = grid && grid->currentIndex().isValid() ? grid->currentIndex().row() : m_history->recordCount() - 1;
    if (PageControl1->currentWidget() == TabSheet4 && row == m_history->recordCount() - 1) {
        Seams::showMessage(QStringLiteral("Нельзя удалить последнюю запись"));
        return;
    }
    TFormDelete::Ask();
    if (ConfirmFlag == 1 && m_history->moveToRow(row)) {
        if (!m_history->deleteRecord())
            Seams::showMessage(m_history->errorText());
        reopenHistoryAtLast();
    }
    ConfirmFlag = 0;
}

// ---- dismissal ----

void TFormKart::BitBtn1Click()
{
    if (m_viewOnly)
        return;
    const QDate d = FirstDayOfMonth(PeriodStart.isValid() ? PeriodStart : Seams::today());
    if (m_status == u"R") {
        DbfTable nazn;
        if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
            return;
        if (!nazn.append()) {
            Seams::showMessage(nazn.errorText());
            return;
        }
        setByText(nazn, QStringLiteral("KOD"), QString::number(m_kod));
        setDate(nazn, QStringLiteral("D_DOL"), d);
        setDate(nazn, QStringLiteral("DATA1"), d);
        setByText(nazn, QStringLiteral("DOL"), Dismissed);
        if (!nazn.post()) {
            Seams::showMessage(nazn.errorText());
            nazn.cancel();
            return;
        }
        nazn.last();
        const int rec = nazn.recNo();
        if (!WriteRecordBuffer(nazn))
            return;
        m_status = QStringLiteral("Y");
        const bool answered = handOff(QStringLiteral("uvol"));
        nazn.refresh();
        const bool applied = answered && nazn.goToRecord(rec) && ApplyRecordForm(nazn, FormAnswerRule::Card);
        if (!answered) {
            // Without an answer the dismissal did not happen: its row goes
            // and the card is as before.
            DiscardRecordForm();
            if (nazn.goToRecord(rec))
                nazn.deleteRecord();
            m_status = QStringLiteral("R");
        } else if (!applied) {
            // An answer that could not be stored whole: the dismissal did not
            // happen, so its row goes as well (a working employee never ends
            // with a "Уволен" row); "doc_frm" stays for a look.
            if (nazn.goToRecord(rec))
                nazn.deleteRecord();
            m_status = QStringLiteral("R");
        } else {
            const QDate when = nazn.date(QStringLiteral("D_DOL"));
            DateTimePickerDDol->setCardDate(when);
            postWorkCopy({{QStringLiteral("D_DOL"), when}, {QStringLiteral("METKA"), QStringLiteral("Y")}});
            m_sheet1Saved = true;
            m_everSaved = true;
            CardSheet1Saved = 1;
            updateCaption(true);
            BitBtnList1->setEnabled(false);
            if (BitBtnList3)
                BitBtnList3->setEnabled(false);
            BitBtn1->setEnabled(false);
            CheckBox7->setChecked(true);
            lockForStatus();
            BitBtn1->setEnabled(false);
        }
        if (PageControl1->currentWidget() == TabSheet4)
            showHistoryTab(PageControl1->currentIndex());
        return;
    }
    if (AskQuestion(QStringLiteral(" Снять увольнение ?"), QString(), QString(), QString()) != 1)
        return;
    DbfTable nazn;
    if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
        return;
    nazn.last();
    // Only the dismissal row itself is taken away.
    if (nazn.recordCount() > 0 && nazn.text(QStringLiteral("DOL")).trimmed() == Dismissed) {
        if (!nazn.deleteRecord()) {
            Seams::showMessage(nazn.errorText());
            return;
        }
        nazn.close();
        if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
            return;
    }
    if (nazn.recordCount() > 0) {
        DateTimePickerDDol->setCardDate(nazn.date(QStringLiteral("D_DOL")));
        DBEditDol->setText(nazn.text(QStringLiteral("DOL")));
        DBComboBoxPod->setEditText(nazn.text(QStringLiteral("POD")));
        if (!DBComboBoxPod->isEditable()) {
            const QString pod = nazn.text(QStringLiteral("POD"));
            if (DBComboBoxPod->findText(pod) < 0)
                DBComboBoxPod->addItem(pod);
            DBComboBoxPod->setCurrentIndex(DBComboBoxPod->findText(pod));
        }
        LabelNPod->setText(nazn.text(QStringLiteral("B_KOD")) + QLatin1Char('/') + nazn.text(QStringLiteral("BB_K")));
        DBTextKdol->setText(nazn.text(QStringLiteral("KDOL")));
        MaskEditN1->setText(FormatByMask(SalaryMask, nazn.number(QStringLiteral("dol1"))));
        DBEditRazr->setText(nazn.text(QStringLiteral("RAZR")));
        DBEditKl->setText(nazn.text(QStringLiteral("KLAS")));
    }
    const QString codes = LabelNPod->text();
    const int slash = codes.indexOf(QLatin1Char('/'));
    postWorkCopy({{QStringLiteral("D_DOL"), DateTimePickerDDol->cardDate()},
                  {QStringLiteral("METKA"), QStringLiteral("R")},
                  {QStringLiteral("B_KOD"), departmentCodesText()},
                  {QStringLiteral("BB_K"), slash < 0 ? QString() : codes.mid(slash + 1, 2)},
                  {QStringLiteral("KDOL"), DBTextKdol->text()},
                  {QStringLiteral("DOL1"), numberText(TextToNumber(MaskEditN1->text()))}});
    m_status = QStringLiteral("R");
    m_sheet1Saved = true;
    m_everSaved = true;
    CardSheet1Saved = 1;
    CheckBox7->setChecked(false);
    updateCaption();
    BitBtn1->setText(QStringLiteral("Уволить"));
    if (LabelD_dol)
        LabelD_dol->setText(QStringLiteral("Дата назначения"));
    // The employee works again: his card is editable at once, and the
    // longer captions get their room.
    lockForStatus();
    layoutSheet1();
    Seams::showMessage(QStringLiteral(" Увольнение отменено "));
    if (PageControl1->currentWidget() == TabSheet4)
        showHistoryTab(PageControl1->currentIndex());
}

void TFormKart::sectionClick(const QString &stem) { handOff(stem); }

// ---- photograph ----

QString TFormKart::chooseFile(const QString &title, const QString &folder)
{
    const QString current = QDir::currentPath();
    QString chosen;
    const QString real = PathResolver::resolve(folder);
    if (g_fileChooser)
        chosen = g_fileChooser(title, real, PictureFilter);
    else if (!Seams::headless())
        chosen = QFileDialog::getOpenFileName(this, title, real, PictureFilter);
    QDir::setCurrent(current);
    return chosen;
}

void TFormKart::loadPhotograph()
{
    const QString name = DBEditFoto->text().trimmed();
    QString file = QStringLiteral("FOTO\\") + EmptyPicture;
    if (!name.isEmpty() && CardStorage::IsSafeRelativeName(name) && fileInData(QStringLiteral("FOTO\\") + name))
        file = QStringLiteral("FOTO\\") + name;
    QPixmap picture;
    if (fileInData(file))
        picture.load(PathResolver::resolve(DataPath + file));
    if (picture.isNull())
        Image1->clear();
    else
        Image1->setPixmap(picture);
}

void TFormKart::BitBtn13Click()
{
    if (!editable())
        return;
    const QString chosen = chooseFile(QStringLiteral(" Поиск фотографии "), DataPath + QStringLiteral("FOTO"));
    if (chosen.isEmpty())
        return;
    const QString name = CardStorage::PhotographName(chosen);
    DBEditFoto->setText(name);
    postWorkCopy({{QStringLiteral("FOTO"), name}});
    const bool picture = name.contains(QStringLiteral(".BMP")) || name.contains(QStringLiteral(".JPG"))
                         || name.contains(QStringLiteral(".bmp")) || name.contains(QStringLiteral(".jpg"));
    if (name.isEmpty() || !CardStorage::IsSafeRelativeName(name) || !fileInData(QStringLiteral("FOTO\\") + name) || !picture)
        DBEditFoto->setText(EmptyPicture);
    else
        loadPhotograph();
}

void TFormKart::DBEditFotoEnter()
{
    const QString name = DBEditFoto->text().trimmed();
    if (name.isEmpty() || !CardStorage::IsSafeRelativeName(name) || !fileInData(QStringLiteral("FOTO\\") + name))
        DBEditFoto->setText(EmptyPicture);
    loadPhotograph();
}

// ---- attached documents ----

void TFormKart::showAttachmentPicture()
{
    Image2->clear();
    if (!m_history || PageControl1->currentWidget() != TabSheet2 || m_history->recordCount() == 0)
        return;
    if (DBGridPod->currentIndex().isValid())
        m_history->moveToRow(DBGridPod->currentIndex().row());
    const QString path = m_history->text(QStringLiteral("fotopas")).trimmed();
    if (path.isEmpty() || CardStorage::KindOfAttachment(path) != CardStorage::AttachmentKind::Picture
        || !CardStorage::IsInsideDataFolder(path))
        return;
    QPixmap picture(PathResolver::resolve(path));
    if (!picture.isNull())
        Image2->setPixmap(picture);
}

void TFormKart::BitBtn9Click()
{
    if (m_viewOnly || !m_history || PageControl1->currentWidget() != TabSheet2 || m_history->recordCount() == 0)
        return;
    const int row = DBGridPod->currentIndex().isValid() ? DBGridPod->currentIndex().row() : m_history->recordCount() - 1;
    m_history->moveToRow(row);
    CardAttachmentPath = m_history->text(QStringLiteral("fotopas")).trimmed();
    if (!CardStorage::IsInsideDataFolder(CardAttachmentPath)) {
        Seams::showMessage(QStringLiteral(" Документ вне папки данных: ") + CardAttachmentPath);
        return;
    }
    switch (CardStorage::KindOfAttachment(CardAttachmentPath)) {
    case CardStorage::AttachmentKind::Word:
        WordDocumentFrom(CardAttachmentPath);
        break;
    case CardStorage::AttachmentKind::Excel:
        ExcelWorkbookFrom(CardAttachmentPath);
        break;
    case CardStorage::AttachmentKind::Picture: {
        QPointer<TFormVew> viewer = new TFormVew(this);
        viewer->exec();
        delete viewer.data();
        break;
    }
    }
}

void TFormKart::BitBtn10Click()
{
    if (m_viewOnly || !m_history || PageControl1->currentWidget() != TabSheet2)
        return;
    const QString chosen = chooseFile(QStringLiteral(" Визуальные компоненты "), DataPath + QStringLiteral("PASSPORT"));
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath().trimmed();
    if (!CardStorage::IsInsideDataFolder(path)) {
        Seams::showMessage(QStringLiteral(" Документ вне папки данных: ") + path);
        return;
    }
    const int column = m_history->fieldIndex(QStringLiteral("FOTOPAS"));
    if (column < 0 || path.size() > m_history->field(column).length) {
        Seams::showMessage(QStringLiteral(" Слишком длинный путь к документу: ") + path);
        return;
    }
    if (!m_history->append() || !m_history->setValue(QStringLiteral("KOD"), qint64(m_kod))
        || !m_history->setValue(column, path) || !m_history->post()) {
        Seams::showMessage(m_history->errorText());
        m_history->cancel();
    }
    showHistoryTab(PageControl1->indexOf(TabSheet2));
}

void TFormKart::BitBtn11Click()
{
    ConfirmFlag = 0;
    if (m_viewOnly || !m_history || PageControl1->currentWidget() != TabSheet2 || m_history->recordCount() == 0)
        return;
    const int row = DBGridPod->currentIndex().isValid() ? DBGridPod->currentIndex().row() : m_history->recordCount() - 1;
    TFormDelete::Ask();
    if (ConfirmFlag == 1 && m_history->moveToRow(row) && !m_history->deleteRecord())
        Seams::showMessage(m_history->errorText());
    ConfirmFlag = 0;
    showHistoryTab(PageControl1->indexOf(TabSheet2));
}

// ---- sheet 2 ----

QWidget *TFormKart::userInput(int n) const
{
    const int i = n - 4;
    return i >= 0 && i < m_userSets.size() ? m_userSets[i]->shown : nullptr;
}

QLabel *TFormKart::userLabel(int n) const
{
    const int i = n - 4;
    return i >= 0 && i < m_userSets.size() ? m_userSets[i]->label : nullptr;
}

void TFormKart::TabSheet3Show()
{
    QWidget *p = TabSheet3;
    if (m_userSets.isEmpty()) {
        for (int n = 4; n <= 28; ++n) {
            auto *s = new UserSet;
            const QString num = QString::number(n);
            s->label = new QLabel(p);
            s->label->setObjectName(QStringLiteral("Label") + num);
            s->edit = new QLineEdit(p);
            s->edit->setObjectName(QStringLiteral("Edit") + num);
            s->combo = new QComboBox(p);
            s->combo->setObjectName(QStringLiteral("ComboBox") + num);
            s->combo->setEditable(true);
            s->date = new CardDateEdit(p);
            s->date->setObjectName(QStringLiteral("DateTimePicker") + num);
            s->number = new TMaskEditN(p);
            s->number->setObjectName(QStringLiteral("MaskEditN") + num);
            s->number->setEditMask(SalaryMask);
            for (QWidget *w : {static_cast<QWidget *>(s->label), static_cast<QWidget *>(s->edit),
                               static_cast<QWidget *>(s->combo), static_cast<QWidget *>(s->date),
                               static_cast<QWidget *>(s->number)}) {
                w->hide();
                w->setFont(SystemWindow::interfaceFont());
                if (w != s->label)
                    w->installEventFilter(this);
                if (w == s->combo && s->combo->lineEdit())
                    s->combo->lineEdit()->installEventFilter(this);
            }
            m_userSets << s;
        }
        BitBtnList3 = new QPushButton(QStringLiteral("Сохранить"), p);
        BitBtnList3->setObjectName(QStringLiteral("BitBtnList3"));
        BitBtnList3->setFont(SystemWindow::interfaceFont());
        BitBtnList3->setEnabled(editable() && !BitBtnList1->isHidden() && BitBtnList1->isEnabled());
        connect(BitBtnList3, &QPushButton::clicked, this, [this] { BitBtnList3Click(); });
        BitBtnList3->show();
    }
    for (UserSet *s : m_userSets) {
        for (QWidget *w : {static_cast<QWidget *>(s->label), static_cast<QWidget *>(s->edit),
                           static_cast<QWidget *>(s->combo), static_cast<QWidget *>(s->date),
                           static_cast<QWidget *>(s->number)})
            w->hide();
        s->shown = nullptr;
        s->field = -1;
    }
    const int W = qMax(600, p->width());
    const int H = qMax(400, height());
    const int step = qMax(QFontMetrics(SystemWindow::interfaceFont()).height() + 12, H / 14 - 3);
    const int fs = SystemWindow::interfaceFontSize();
    const int lineH = QFontMetrics(SystemWindow::interfaceFont()).height() + 8;
    const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr);
    int n = 4;
    bool after = false;
    int index = 0;
    int lastY = 0;
    for (const CardFieldRow &r : rows.value_or(QList<CardFieldRow>{})) {
        if (!r.inPersonnelTable())
            continue;
        if (!after) {
            after = r.file_n.trimmed().compare(u"FOTO", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (n >= 29)
            break;
        UserSet *s = m_userSets[n - 4];
        s->field = index;
        const QString value = m_userValues.value(index);
        ++index;
        const bool left = n <= 16;
        const int top = (left ? n - 4 : n - 17) * step + 12;
        s->label->setText(InterfaceLanguage == u"U" ? r.file_cu : InterfaceLanguage == u"E" ? r.file_ce : r.file_c);
        s->label->setGeometry(left ? 15 : W / 2 + 10, top, W / 2 - 40, lineH);
        s->label->show();
        const int v = qMax(40, r.file_v.trimmed().toInt());
        QWidget *input = nullptr;
        int width = v;
        const QString type = r.file_t.trimmed().toUpper();
        if (type == u"F") {
            width = 13 * fs;
            s->number->setText(FormatByMask(SalaryMask, TextToNumber(value)));
            input = s->number;
        } else if (type == u"D") {
            width = 11 * fs;
            QDate d;
            if (!value.trimmed().isEmpty())
                d = CardStorage::valueFromText(FieldDef(QStringLiteral("D"), 'D', 8), value).toDate();
            s->date->setCardDate(d);
            input = s->date;
        } else if (r.file_s.contains(QStringLiteral(".DBF"), Qt::CaseInsensitive)) {
            const QString table = r.file_s.trimmed();
            if (!fileInData(table)) {
                if (!QFileInfo(PathResolver::resolve(table)).isFile()) {
                    QString error;
                    DbfTable::create(QString(), table,
                                     {FieldDef(QStringLiteral("ZNACH"), 'C', qMax(1, int(TextToNumber(r.file_w))))},
                                     TableFormat::FoxPro, &error);
                }
                QFile::copy(PathResolver::resolve(table), PathResolver::resolve(DataPath + table));
            }
            CopyTableName = table;
            CopyTableToWorkFolder(CopyTableName);
            s->combo->clear();
            s->combo->addItems(CardLookupValues(table));
            s->combo->setEditText(value);
            input = s->combo;
        } else {
            s->edit->setText(type == u"N" ? IntegerEditText(value) : value);
            s->edit->setMaxLength(type == u"C" || type == u"S" ? qMax(1, int(TextToNumber(r.file_w))) : 32767);
            input = s->edit;
        }
        input->setGeometry(left ? W / 2 - width - 10 : W - width - 15, top, width, lineH);
        input->show();
        input->setEnabled(true);
        s->shown = input;
        s->label->resize(qMax(20, input->x() - s->label->x() - 5), lineH);
        lastY = qMax(lastY, top + lineH);
        ++n;
    }
    BitBtnList3->setGeometry(W - 2 * fs - 140, qMax(lastY + 20, H - 3 * lineH - 40), 140, lineH + 4);
}

void TFormKart::collectUserValues()
{
    for (UserSet *s : m_userSets) {
        if (!s->shown || s->field < 0 || s->field >= m_userValues.size())
            continue;
        QString v;
        if (s->shown == s->edit)
            v = s->edit->text();
        else if (s->shown == s->combo)
            v = s->combo->currentText();
        else if (s->shown == s->number)
            v = ReplaceAll(s->number->text(), QStringLiteral(" "), QString());
        else if (s->shown == s->date)
            v = s->date->cardDate().isValid() ? DateToText(s->date->cardDate()) : QString();
        m_userValues[s->field] = v;
    }
}

void TFormKart::BitBtnList3Click()
{
    if (!editable())
        return;
    if (UserFieldsPresent == 1)
        collectUserValues();
    m_sheet2Saved = true;
    m_everSaved = true;
    CardSheet2Saved = 1;
    AddRequest = 0;
}

// ---- keys ----

bool TFormKart::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && watched == DBEditDol) {
        PoDolClick();
        return true;
    }
    if (e->type() == QEvent::FocusIn) {
        if (watched == DBComboBoxNach)
            fillLookup(DBComboBoxNach, QStringLiteral("NACH.DBF"), QStringLiteral("Nach"));
        else if (watched == DBComboBoxPol)
            fillLookup(DBComboBoxPol, QStringLiteral("POL.DBF"), QStringLiteral("Pol"));
        else if (watched == DBComboBoxKat)
            fillLookup(DBComboBoxKat, QStringLiteral("KAT.DBF"), QStringLiteral("kat"));
    }
    if (e->type() != QEvent::KeyPress)
        return SystemChild::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool control = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left
                         || k->key() == Qt::Key_Right || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab
                         || k->key() == Qt::Key_Home || k->key() == Qt::Key_End || k->text().isEmpty();
    if (watched == DBEditLk) {
        if (enter) {
            DBEditLkEnter();
            return true;
        }
        return !control && !k->text().at(0).isDigit();
    }
    if (watched == DBEditRazr || watched == DBEditKl || watched == DBEditDwee || watched == DBEditDlit
        || watched == DBEditKal || watched == DBEditStav) {
        if (enter || control)
            return false;
        const QChar c = k->text().at(0);
        return !(c.isDigit() || c == u'.');
    }
    if (watched == DBEditFoto) {
        if (enter) {
            DBEditFotoEnter();
            return true;
        }
        return !control && k->text().at(0).unicode() > u'~';
    }
    if (watched == DBEditDol && enter) {
        PoDolClick();
        return true;
    }
    if (enter) {
        for (int i = 0; i < m_userSets.size(); ++i) {
            UserSet *s = m_userSets[i];
            if (!s->shown || (s->shown != watched && !(s->shown == s->combo && watched == s->combo->lineEdit())))
                continue;
            for (int j = i + 1; j < m_userSets.size(); ++j)
                if (m_userSets[j]->shown) {
                    m_userSets[j]->shown->setFocus();
                    return true;
                }
            if (BitBtnList3)
                BitBtnList3->setFocus();
            return true;
        }
    }
    return SystemChild::eventFilter(watched, e);
}

void TFormKart::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        (subWindow() ? static_cast<QWidget *>(subWindow()) : static_cast<QWidget *>(this))->close();
        return;
    }
    SystemChild::keyPressEvent(e);
}
