// The settings window's general tab: the interface font, the work modes,
// the settings lock, the logo, the backup plan and archive folder, the data
// folder, the workstation number and department groups, what this machine
// reports of itself, and the organisation name's import.
#include "TFormUstpro.h"

#include "OrgName.h"
#include "ProgramState.h"
#include "SettingsWindowHelpers.h"
#include "SetupFile.h"
#include "TFormSoob.h"
#include "TextProcedures.h"
#include "WindowRegistry.h"
#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/SystemFacts.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpressionValidator>

using namespace SettingsWindowHelpers;

namespace {

// A folder of this machine in the system's form, ending with "\": below
// the home folder (the program's drive) as "C:\...", elsewhere from the
// root.
QString systemFolderOf(const QString &realFolder)
{
    // Both paths are made absolute and cleaned in the same way, so that they can be compared as
    // text.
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
    // Added only when missing: the folder "/" has already become "\" and must not get a second
    // one.
    if (!out.endsWith(u'\\'))
        out += u'\\';
    return out;
}

} // namespace

// Creates the controls at fixed positions first and connects them last, when all of them exist.
// The stored settings are not loaded here.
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
    // Placed by the label's own width, so a wider caption moves the field to the right and is not
    // covered by it.
    EditOrg->setGeometry(LabelOrg->x() + LabelOrg->width() + 8, 410, 170, 24);
    SpeedButton1 = new QPushButton(QStringLiteral("Из INFORG.DBF"), t);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Название организации из таблицы INFORG.DBF"));
    // With autoDefault off, Enter in a field does not press this button; with no focus policy, a
    // click on it leaves the cursor in the field being edited.
    SpeedButton1->setAutoDefault(false);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    Label1 = label(QStringLiteral("Шрифт"), t, "Label1", 14, 8);
    Label2 = label(QStringLiteral("для ввода"), t, "Label2", 14, 24);
    ComboBox1 = new QComboBox(t);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // A font name typed by hand stays in the edit line and is not added to the list.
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
    // The picture is stretched to the label's 72 by 84 pixels, whatever its own size.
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
    // A long folder stays on one line and may not fit, so BitBtn5Click puts the same text in the
    // tooltip.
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
    // Lets in digits only. The pattern also accepts an empty field.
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
        // Red is set for the active and inactive states; a disabled button keeps its usual colour.
        p.setColor(QPalette::Active, QPalette::ButtonText, Qt::red);
        p.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::red);
        BitBtn7->setPalette(p);
    }

    // The hidden group list opens over the fields below the groups field.
    ListBox1 = new QListWidget(t);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The list is a child of the tab, not of the group, so that the group does not clip it. The
    // group's position is therefore added: 8 + 116 = 124 and 274 + 106 = 380, with the left edge
    // in line with Edit7.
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
    // The boxes use clicked and not toggled: clicked comes from the user alone, so a setChecked in
    // code, such as the one in storeBox, does not write the setting again.
    connect(CheckBox1, &QCheckBox::clicked, this, &TFormUstpro::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TFormUstpro::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::clicked, this, &TFormUstpro::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::clicked, this, &TFormUstpro::CheckBox4Click);
    // One action can send both signals. ListBox1Click ignores a code that is already in the field,
    // so the code is added once.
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

void TFormUstpro::ComboBox1Exit() { InterfaceFontName = ComboBox1->currentText(); }

// Returns false only for text that wholeNumber does not accept, after conversionError has been
// called. InterfaceFontSize then keeps its value, as it does for a blank text, which counts as
// success.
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

namespace {

// A mode box is stored at once; a write that fails (its message shown)
// puts the box back and keeps the mode as it was.
bool storeBox(QCheckBox *box, const QString &key, QString *mode = nullptr)
{
    // The click has already changed the box, so its present state is the value to store.
    const QString value = flag(box->isChecked());
    if (!WriteSetupValue(key, value)) {
        box->setChecked(!box->isChecked());
        return false;
    }
    // Set after the write has succeeded, so the mode in memory does not get ahead of the stored
    // one. A null pointer means that the caller keeps the result in its own way.
    if (mode)
        *mode = value;
    return true;
}

} // namespace

// The key numbers do not follow the box numbers: CheckBox1 has PV2, CheckBox2 has PV1, CheckBox3
// has PV4 and CheckBox4 has PV7. Renumbering them would mix up settings already stored.
void TFormUstpro::CheckBox1Click() { storeBox(CheckBox1, QStringLiteral("PV2"), &ComplexCalendarsMode); }

void TFormUstpro::CheckBox2Click() { storeBox(CheckBox2, QStringLiteral("PV1"), &VacancyAccountingMode); }

void TFormUstpro::CheckBox3Click() { storeBox(CheckBox3, QStringLiteral("PV4"), &SalaryMode); }

// The lock in force is not the box alone: lockedFor works it out from the box and the workstation
// number. That is why no mode is passed to storeBox.
void TFormUstpro::CheckBox4Click()
{
    if (storeBox(CheckBox4, QStringLiteral("PV7")))
        SettingsLocked = lockedFor(StationNumber, CheckBox4->isChecked());
}

void TFormUstpro::Button1Click()
{
    const QString program = QDir::currentPath();
    const QString chosen = chooseFile(QStringLiteral(" Поиск логотипа "), program,
                                      QStringLiteral("*.BMP (*.BMP *.bmp);;*.JPG (*.JPG *.jpg)"));
    if (chosen.isEmpty())
        return;
    // With the program in /prog, the file /prog/pic/a.bmp becomes pic\a.bmp and /other/a.bmp
    // becomes ..\other\a.bmp.
    QString relative = QDir(program).relativeFilePath(QFileInfo(chosen).absoluteFilePath());
    relative.replace(u'/', u'\\');
    Edit3->setText(relative.left(200).trimmed());
    const QString field = Edit3->text();
    // The text may have been cut at 200 characters, so the file is looked for again by what the
    // field now holds. If it is not found, the field keeps the text, but no logo is shown or
    // stored.
    if (IsBlank(field) || !QFileInfo(PathResolver::resolve(field)).isFile())
        return;
    static const QString extensions[] = {QStringLiteral(".BMP"), QStringLiteral(".JPG"), QStringLiteral(".bmp"),
                                         QStringLiteral(".jpg")};
    if (std::none_of(std::begin(extensions), std::end(extensions), [&](const QString &e) { return field.contains(e); }))
        return;
    showLogo(field);
    // LogoFile changes only together with the stored value; the picture is already on show by
    // then.
    if (WriteSetupValue(QStringLiteral("l!o"), field))
        LogoFile = field;
}

// The user picks a file, and the folder it lies in goes into the field. Nothing is stored here,
// and a cancelled choice leaves the field alone.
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

// Reads the groups anew at each press, so the list follows the table. If the table cannot be
// opened or lacks either field, a message is shown and the list is not brought up.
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
    // Codes take at least two places, because ListBox1Click reads the code back as the first two
    // characters of the line. In a field of length 1 the code 7 is padded to "7 " before the dash.
    const int width = qMax(2, groups.field(code).length);
    for (groups.first(); !groups.eof(); groups.next())
        ListBox1->addItem(PadRight(groups.text(code), width, QStringLiteral(" ")) + QStringLiteral(" - ")
                          + groups.text(name).trimmed());
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    ListBox1->show();
    // The list reaches from 380 down to 500, over the lower edge of the group at 390 and the
    // buttons that start at 400, so it has to lie on top of them.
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
    // With "01/02/" in the field the parts are "01", "02" and an empty one. Picking 02 changes
    // nothing; picking 03 gives "01/02/03/". The closing slash is part of the format, since the
    // next code is simply appended.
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
    // The amount may be unknown, and then the label is left empty. Otherwise bytes are turned into
    // megabytes with three decimals: 536870912 / (1024 * 1024) is 512.
    const auto free = SystemFacts::availablePhysicalMemory();
    Label15->setText(free ? NumberText::formatFixed(double(*free) / (1024.0 * 1024.0), 3) + QStringLiteral(" Мбайт")
                          : QString());
}

void TFormUstpro::BitBtn6Click() { runServiceScript(QStringLiteral("CLEAR.FRM")); }

void TFormUstpro::BitBtn7Click()
{
    // Other workstations get the notice and go no further; the window is not even created for
    // them.
    if (StationNumber != u"1") {
        ShowNotice(QStringLiteral(" Данный режим "), QStringLiteral(" только для РС № 1 "), QString(), QString());
        afterDialog();
        return;
    }
    QWidget *w = WindowRegistry::create(QStringLiteral("TFormIzokl"), this);
    // A widget with a parent would be drawn inside it. The flag makes it a window of its own that
    // still belongs to this one.
    if (w)
        w->setWindowFlag(Qt::Window);
    // Follow-up work is done only when runModal reports that the window was shown and has ended.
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
    // The name is the znach field of the first record. An empty table gives an empty name, which
    // the test below treats as nothing to import.
    const QString name = inforg.eof() ? QString() : inforg.text(QStringLiteral("znach")).trimmed();
    (void)inforg.close(); // only read
    // A blank name would wipe the one already kept.
    if (IsBlank(name))
        return;
    // The setup value holds the name as ScrambleOrgName returns it, while storeOrganisationName
    // gets the plain name, and only once that value has been written.
    EditOrg->setText(name);
    // Each failure has shown its message; the field shows the name to save.
    if (WriteSetupValue(QStringLiteral("*^*"), ScrambleOrgName(name)))
        storeOrganisationName(name);
}
