/*
 * Builds the print settings window, fills it from the stored defaults and the waiting print job,
 * and hands the job to an output. The job lives in shared variables rather than in the window:
 * opening reads them into the controls, and takeSettings() writes the controls back. The output
 * buttons and the close button note their number in OutputChoice and then call the one dispatcher,
 * which takes the settings before it acts. Chosen table columns travel as work lists, copied from
 * the master lists by fillWorkLists(). Saving the defaults is a separate path that reads the
 * controls directly and leaves the job alone.
 */
#include "TFormPrnast.h"

#include "PrintDefaults.h"
#include "PrintEngine.h"
#include "PrintJob.h"
#include "TFormFilV.h"
#include "TFormTabEx.h"
#include "TFormWord.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/TextProcedures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

// Static, so the number of the last button outlives the window and can still be read after Run()
// has deleted it.
int TFormPrnast::OutputChoice = 0;

namespace {

// Holds the one hook in a function-local static, which is constructed on first use. Setting it
// from another file's static initialisation therefore works whatever the initialisation order. An
// empty hook means that printOnPrinter() falls back to the real dialog.
TFormPrnast::PrintDialogHook &dialogHook()
{
    static TFormPrnast::PrintDialogHook hook;
    return hook;
}

// Stands in the column list for a blank title. The row has to exist, because fillWorkLists() uses
// the row number as the column index.
const QString BlankTitle = QStringLiteral("--------------------");

// The range is set before the value, since a spin box clamps a value to the range it has at that
// moment. With the Qt default range of 0 to 99, a larger start value would be cut.
QSpinBox *spin(int minimum, int maximum, int value, const QString &name, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

} // namespace

void TFormPrnast::setPrintDialogHook(PrintDialogHook hook) { dialogHook() = std::move(hook); }

// Blocks until the window is closed. Results are left in the shared job variables and in
// OutputChoice, so nothing is read from the window before it is deleted.
void TFormPrnast::Run(QWidget *parent)
{
    auto *w = new TFormPrnast(parent);
    w->exec();
    delete w;
}

// The printer at its own resolution: the pages are scaled to it.
TFormPrnast::TFormPrnast(QWidget *parent) : SystemDialog(parent), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("FormPrnast"));
    // Read once per window, so a change of language shows at the next opening. It selects texts
    // and has no effect on the job.
    const bool english = InterfaceLanguage == u"E";
    setWindowTitle(english ? QStringLiteral("Print") : QStringLiteral("Настройки печати"));

    // The parent matters here: radio buttons with the same parent exclude one another. Each set of
    // alternatives therefore needs its own group box, or choosing a font option would switch off a
    // size option.
    auto radio = [](const QString &text, const QString &name, QWidget *parent) {
        auto *r = new QRadioButton(text, parent);
        r->setObjectName(name);
        return r;
    };
    auto group = [](const QString &title, const QString &name, QWidget *parent) {
        auto *g = new QGroupBox(title, parent);
        g->setObjectName(name);
        return g;
    };
    auto button = [this](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // In a dialog, push buttons are auto-default unless told otherwise, and Enter pressed in
        // an edit would then click one of them, for instance starting a print.
        b->setAutoDefault(false);
        return b;
    };

    // Fonts.
    GroupBox1 = group(english ? QStringLiteral("  Font for print  ") : QStringLiteral(" Шрифт для печати "),
                      QStringLiteral("GroupBox1"), this);
    GroupBox2 = group(english ? QStringLiteral("  Font  ") : QStringLiteral("  Шрифт  "), QStringLiteral("GroupBox2"), GroupBox1);
    RadioButton1 = radio(QStringLiteral("По умолчанию  "), QStringLiteral("RadioButton1"), GroupBox2);
    RadioButton2 = radio(QStringLiteral("Заданный"), QStringLiteral("RadioButton2"), GroupBox2);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, so that a stored font name which is not among the installed families can still be
    // shown and taken.
    ComboBox1->setEditable(true);
    ComboBox1->setMinimumWidth(180);
    auto *g2 = new QVBoxLayout(GroupBox2);
    g2->addWidget(RadioButton1);
    g2->addWidget(RadioButton2);
    g2->addWidget(ComboBox1);

    GroupBox3 = group(english ? QStringLiteral("  Style  ") : QStringLiteral("  Стиль  "), QStringLiteral("GroupBox3"), GroupBox1);
    RadioButton3 = radio(QStringLiteral("По умолчанию"), QStringLiteral("RadioButton3"), GroupBox3);
    RadioButton4 = radio(QStringLiteral("Заданный"), QStringLiteral("RadioButton4"), GroupBox3);
    ComboBox2 = new QComboBox(GroupBox3);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("Нормальный"), QStringLiteral("Полужирный"), QStringLiteral("Наклонный"),
                         QStringLiteral("Полужир.Наклон.")});
    auto *g3 = new QVBoxLayout(GroupBox3);
    g3->addWidget(RadioButton3);
    g3->addWidget(RadioButton4);
    g3->addWidget(ComboBox2);

    GroupBox4 = group(english ? QStringLiteral("  Size  ") : QStringLiteral("  Размер  "), QStringLiteral("GroupBox4"), GroupBox1);
    RadioButton5 = radio(QStringLiteral("По умолчанию"), QStringLiteral("RadioButton5"), GroupBox4);
    RadioButton6 = radio(QStringLiteral("Заданный"), QStringLiteral("RadioButton6"), GroupBox4);
    RadioButton7 = radio(QStringLiteral("Увеличить все на "), QStringLiteral("RadioButton7"), GroupBox4);
    ComboBox3 = new QComboBox(GroupBox4);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    // Editable, so the text can be anything. It is checked in takeSettings(), when the button of
    // this box is chosen.
    ComboBox3->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 24})
        ComboBox3->addItem(QString::number(s));
    ComboBox4 = new QComboBox(GroupBox4);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->setEditable(true);
    for (int s = 0; s <= 10; ++s)
        ComboBox4->addItem(QString::number(s));
    Label1 = new QLabel(QStringLiteral("пунктов"), GroupBox4);
    auto *g4 = new QGridLayout(GroupBox4);
    g4->addWidget(RadioButton5, 0, 0, 1, 3);
    g4->addWidget(RadioButton6, 1, 0);
    g4->addWidget(ComboBox3, 1, 1);
    g4->addWidget(RadioButton7, 2, 0);
    g4->addWidget(ComboBox4, 2, 1);
    g4->addWidget(Label1, 2, 2);
    auto *g1 = new QHBoxLayout(GroupBox1);
    g1->addWidget(GroupBox2);
    g1->addWidget(GroupBox3);
    g1->addWidget(GroupBox4);

    // Tables.
    GroupBox5 = group(english ? QStringLiteral("  Installation for tables ") : QStringLiteral(" Установки для таблиц "),
                      QStringLiteral("GroupBox5"), this);
    RadioButton8 = radio(QStringLiteral("Все столбцы"), QStringLiteral("RadioButton8"), GroupBox5);
    RadioButton9 = radio(QStringLiteral("Столбцы  с                   по"), QStringLiteral("RadioButton9"), GroupBox5);
    RadioButton10 = radio(QStringLiteral("Выбор"), QStringLiteral("RadioButton10"), GroupBox5);
    // Both boxes are held at 1 until FormCreate() knows the number of titles and raises the
    // maximum.
    SpinEdit1 = spin(1, 1, 1, QStringLiteral("SpinEdit1"), GroupBox5);
    SpinEdit2 = spin(1, 1, 1, QStringLiteral("SpinEdit2"), GroupBox5);
    Button1 = new QPushButton(QStringLiteral("Все "), GroupBox5);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Отмена"), GroupBox5);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    ListBox1 = new QListWidget(GroupBox5);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // In this mode each click toggles one row and leaves the others as they are, so several
    // columns can be picked without modifier keys.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    auto *g5 = new QGridLayout(GroupBox5);
    g5->addWidget(RadioButton8, 0, 0, 1, 3);
    g5->addWidget(RadioButton9, 1, 0);
    g5->addWidget(SpinEdit1, 1, 1);
    g5->addWidget(SpinEdit2, 1, 2);
    g5->addWidget(RadioButton10, 2, 0);
    g5->addWidget(Button1, 2, 1);
    g5->addWidget(Button2, 2, 2);
    g5->addWidget(ListBox1, 3, 0, 1, 3);

    // Pages.
    GroupBox6 = group(QStringLiteral(" Установки для страниц "), QStringLiteral("GroupBox6"), this);
    GroupBox7 = group(QStringLiteral(" Ориентация страницы "), QStringLiteral("GroupBox7"), GroupBox6);
    RadioButton11 = radio(QStringLiteral("Книжная"), QStringLiteral("RadioButton11"), GroupBox7);
    RadioButton12 = radio(QStringLiteral("Альбомная"), QStringLiteral("RadioButton12"), GroupBox7);
    auto *g7 = new QVBoxLayout(GroupBox7);
    g7->addWidget(RadioButton11);
    g7->addWidget(RadioButton12);
    SpinCopies = spin(1, 999, 1, QStringLiteral("SpinCopies"), GroupBox6);
    SpinLeft = spin(0, 99, 0, QStringLiteral("SpinLeft"), GroupBox6);
    SpinTop = spin(0, 99, 0, QStringLiteral("SpinTop"), GroupBox6);
    // The first page starts at 1 and the last page at 0. In takeSettings() these two start values
    // mean no lower and no upper limit.
    SpinFrom = spin(1, 99999, 1, QStringLiteral("SpinFrom"), GroupBox6);
    SpinTo = spin(0, 99999, 0, QStringLiteral("SpinTo"), GroupBox6);
    CheckBox1 = new QCheckBox(QStringLiteral("Нумерация страниц"), GroupBox6);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Печатать логотип"), GroupBox6);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("Выравнивать столбцы"), GroupBox6);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    // A table wider than the page: smaller, to fit the page width, instead
    // of its columns going on over the following pages.
    CheckBox4 = new QCheckBox(QStringLiteral("Уменьшать по ширине страницы"), GroupBox6);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    auto *g6 = new QGridLayout(GroupBox6);
    g6->addWidget(GroupBox7, 0, 0, 5, 1);
    // Label and box pairs in display order. The loop below puts each pair on its own grid row, so
    // a new edit needs one more entry here, and the orientation group, which spans five rows, may
    // need a larger span.
    const std::pair<const char *, QSpinBox *> edits[] = {{"Количество копий", SpinCopies},
                                                          {"Отступ слева (см.)", SpinLeft},
                                                          {"Отступ сверху (см.)", SpinTop},
                                                          {"Со страницы No", SpinFrom},
                                                          {"До страницы No", SpinTo}};
    int row = 0;
    for (const auto &[text, box] : edits) {
        g6->addWidget(new QLabel(QString::fromUtf8(text), GroupBox6), row, 1);
        g6->addWidget(box, row++, 2);
    }
    g6->addWidget(CheckBox1, 0, 3);
    g6->addWidget(CheckBox2, 1, 3);
    g6->addWidget(CheckBox3, 2, 3);
    g6->addWidget(CheckBox4, 3, 3);

    // Buttons.
    BitBtn1 = button(english ? QStringLiteral("Print") : QStringLiteral("На принтер"), QStringLiteral("BitBtn1"));
    BitBtn2 = button(english ? QStringLiteral("Preview") : QStringLiteral("Просмотр"), QStringLiteral("BitBtn2"));
    BitBtn3 = button(english ? QStringLiteral("To file") : QStringLiteral("В Word"), QStringLiteral("BitBtn3"));
    BitBtn4 = button(QStringLiteral("В Excel"), QStringLiteral("BitBtn4"));
    BitBtn8 = button(english ? QStringLiteral("Save") : QStringLiteral("Сохранить"), QStringLiteral("BitBtn8"));
    BitBtn6 = button(english ? QStringLiteral("Close") : QStringLiteral("  Закрыть  "), QStringLiteral("BitBtn6"));
    BitBtn5 = button(QString(), QStringLiteral("BitBtn5"));
    // Has no text and stays hidden. The visible buttons call its handler directly as the common
    // dispatcher.
    BitBtn5->hide();
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn8, BitBtn6})
        buttons->addWidget(b);

    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(GroupBox5, 1);
    middle->addWidget(GroupBox6, 2);
    main->addLayout(middle);
    main->addLayout(buttons);

    // Initial state of the design.
    RadioButton1->setChecked(true);
    RadioButton3->setChecked(true);
    RadioButton5->setChecked(true);
    RadioButton8->setChecked(true);
    RadioButton11->setChecked(true);
    ComboBox2->setCurrentIndex(0);
    ComboBox3->setCurrentText(QStringLiteral("8"));
    ComboBox4->setCurrentText(QStringLiteral("0"));

    // Connected after the start values are set, so the toggles above do not reach the slots. The
    // two explicit calls below bring the enabled states into line once, and later changes go
    // through the signals.
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton6, RadioButton7})
        connect(r, &QRadioButton::toggled, this, &TFormPrnast::enableFontBoxes);
    for (QRadioButton *r : {RadioButton8, RadioButton9, RadioButton10})
        connect(r, &QRadioButton::toggled, this, &TFormPrnast::enableTableControls);
    connect(Button1, &QPushButton::clicked, ListBox1, &QListWidget::selectAll);
    connect(Button2, &QPushButton::clicked, ListBox1, &QListWidget::clearSelection);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormPrnast::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormPrnast::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormPrnast::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormPrnast::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFormPrnast::BitBtn5Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormPrnast::BitBtn6Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TFormPrnast::BitBtn8Click);
    enableFontBoxes();
    enableTableControls();

    // Must stay last: it uses the controls built above and relies on the connections to enable the
    // right boxes when it checks radio buttons. Called from the constructor, the virtual call runs
    // this class's version, not one of a derived class.
    FormCreate();
}

// Each box is usable while its own "given" or "increment" button is checked. The text of a
// disabled box is kept, so switching back and forth loses nothing.
void TFormPrnast::enableFontBoxes()
{
    ComboBox1->setEnabled(RadioButton2->isChecked());
    ComboBox2->setEnabled(RadioButton4->isChecked());
    ComboBox3->setEnabled(RadioButton6->isChecked());
    ComboBox4->setEnabled(RadioButton7->isChecked());
}

// The two spin boxes belong to the range button; the list and its two helper buttons belong to the
// choice button. With all columns chosen, everything here is disabled.
void TFormPrnast::enableTableControls()
{
    const bool range = RadioButton9->isChecked();
    const bool choice = RadioButton10->isChecked();
    SpinEdit1->setEnabled(range);
    SpinEdit2->setEnabled(range);
    ListBox1->setEnabled(choice);
    Button1->setEnabled(choice);
    Button2->setEnabled(choice);
}

void TFormPrnast::FormCreate()
{
    // 1. Logo.
    PrintFixedFontName.clear();
    LogoFile = ReadSetupValue(QStringLiteral("l!o"));
    // The side setting is read when a logo file is named. A value that is not a number is reported
    // and becomes 0, and the opening goes on.
    if (!LogoFile.isEmpty()) {
        try {
            LogoOnLeft = TextToInteger(ReadSetupValue(QStringLiteral("!S2")));
        } catch (const ProcedureError &e) {
            Seams::showMessage(e.message());
            LogoOnLeft = 0;
        }
    }

    // 2. The stored defaults replace whatever the job held. Without the
    // table the opening stops at its message: the window shows its start
    // values and nothing of the job.
    if (!ReadPrintDefaults())
        return;

    // 3-4. Directive lines of a job given as texts and a table.
    if (PrintLinesReady == 0) {
        // A blank part becomes an empty line instead of being dropped, so the list has three
        // entries in the order text, table, text.
        auto line = [](const QString &key, const QString &value) { return IsBlank(value) ? QString() : key + value; };
        PrintLines = {line(PrintDirectives::TextKey, PrintTextBefore), line(PrintDirectives::TableKey, PrintTableFile),
                      line(PrintDirectives::TextKey, PrintTextAfter)};
    }
    // Worked out anew at every opening from the lines themselves: one line containing the table
    // key is enough. The mode decides whether the table group is usable and whether takeSettings()
    // fills the work lists.
    PrintTableMode = 0;
    for (const QString &l : std::as_const(PrintLines))
        if (l.contains(PrintDirectives::TableKey))
            PrintTableMode = 1;

    // 5. Orientation.
    m_printer.setPageOrientation(PageOrientation == u"P" ? QPageLayout::Portrait : QPageLayout::Landscape);
    // Read back from the printer instead of from PageOrientation, because a printer may refuse an
    // orientation. The buttons then show what is really in force. Any stored value other than "P",
    // an empty one included, asks for landscape.
    const bool portrait = m_printer.pageLayout().orientation() == QPageLayout::Portrait;
    RadioButton11->setChecked(portrait);
    RadioButton12->setChecked(!portrait);

    // 6. Check boxes.
    CheckBox3->setChecked(CompressColumns == 1);
    CheckBox4->setChecked(PrintFitWidth == 1);
    CheckBox1->setChecked(PageNumbering == 1);
    CheckBox2->setChecked(false);
    // The logo starts switched off at every opening and can be switched on when a logo file is
    // set.
    CheckBox2->setEnabled(!LogoFile.isEmpty());

    // 7. Fonts and edits. A stored number that is none is reported and the
    // edit keeps its start value.
    RadioButton2->setChecked(PrintFontNameOn == 1);
    RadioButton1->setChecked(PrintFontNameOn != 1);
    RadioButton4->setChecked(PrintFontStyleOn == 1);
    RadioButton3->setChecked(PrintFontStyleOn != 1);
    // The two stored flags could both be 1, but the radio buttons allow one choice. The given size
    // wins over the increment, and with neither flag the default is checked.
    if (PrintFontSizeOn == 1)
        RadioButton6->setChecked(true);
    else if (PrintSizeIncrementOn == 1)
        RadioButton7->setChecked(true);
    else
        RadioButton5->setChecked(true);
    ComboBox1->setCurrentText(PrintFontName);
    // The style box is not editable, so a stored style must match one of its four entries. An
    // unknown one gives -1 and leaves the first entry selected.
    const int style = ComboBox2->findText(PrintFontStyle);
    if (style >= 0)
        ComboBox2->setCurrentIndex(style);
    ComboBox3->setCurrentText(PrintFontSize);
    ComboBox4->setCurrentText(PrintSizeIncrement);
    const std::pair<const QString *, QSpinBox *> stored[] = {
        {&PrintCopies, SpinCopies}, {&PrintLeftMargin, SpinLeft}, {&PrintTopMargin, SpinTop}};
    // Each number has its own try, so a wrong one does not keep the others from loading. The boxes
    // clamp what they get: stored copies of 0 show as 1, and 1500 as 999.
    for (const auto &[text, box] : stored) {
        try {
            box->setValue(TextToInteger(*text));
        } catch (const ProcedureError &e) {
            Seams::showMessage(e.message());
        }
    }

    // 8. Table group.
    if (PrintTableMode == 0) {
        // The disabled state is also read later: takeSettings() takes the fit-to-width box into
        // account only while it is enabled, so a stored default does not reach a job without a
        // table.
        CheckBox3->setEnabled(false);
        CheckBox4->setEnabled(false);
        GroupBox5->setEnabled(false);
    } else {
        const int n = int(PrintTitles.size());
        // The maximum has to rise before the value is set below, or the value would be clamped to
        // 1. With 7 titles the range becomes 1 to 7 and the second box shows 7; with no titles
        // both stay at 1.
        SpinEdit1->setMaximum(qMax(1, n));
        SpinEdit2->setMaximum(qMax(1, n));
        SpinEdit2->setValue(n);
        ListBox1->clear();
        for (const QString &t : std::as_const(PrintTitles))
            ListBox1->addItem(IsBlank(t) ? BlankTitle : t);
    }

    // 9. Fonts of the desktop; header font working copy.
    const QString font = ComboBox1->currentText();
    // Clearing and refilling the list changes the edit text, which is why the stored font was
    // saved first and is put back afterwards.
    ComboBox1->clear();
    ComboBox1->addItems(QFontDatabase::families());
    ComboBox1->setCurrentText(font);
    PrintHeaderFontName = PrintTitleFontName;
    PrintHeaderFontStyle = PrintTitleFontStyle;
    PrintHeaderFontSize = PrintTitleFontSize;
}

// Drops what belongs to the finished job. With PrintLinesReady back at 0, the next opening
// composes its lines from the texts and the table file, unless the flag has been set again by
// then.
void TFormPrnast::FormClose(CloseAction &action)
{
    PrintTotals.clear();
    PrintNumericFields.clear();
    PrintLinesReady = 0;
    action = CloseAction::Free;
}

void TFormPrnast::BitBtn1Click()
{
    OutputChoice = 1;
    BitBtn5Click();
}

void TFormPrnast::BitBtn2Click()
{
    OutputChoice = 3;
    BitBtn5Click();
}

void TFormPrnast::BitBtn3Click()
{
    OutputChoice = 2;
    BitBtn5Click();
}

void TFormPrnast::BitBtn4Click()
{
    OutputChoice = 4;
    BitBtn5Click();
}

// Closing goes through the dispatcher as well, so the settings are taken into the job here too.
// Escape ends up in this handler.
void TFormPrnast::BitBtn6Click()
{
    OutputChoice = 0;
    BitBtn5Click();
}

// Copies the controls into the shared job variables and the printer. Returns false when a chosen
// size is not a number; the message has then been shown and the caller must stop.
bool TFormPrnast::takeSettings()
{
    // Numbers first, so that a wrong one changes nothing of the job.
    int sizeAdd = 0, fixedSize = 0;
    // Only the box of the checked button is parsed, so leftover text in a disabled box is no
    // error. The two buttons exclude one another, so at least one of the two numbers stays 0.
    try {
        if (RadioButton7->isChecked())
            sizeAdd = TextToInteger(ComboBox4->currentText());
        if (RadioButton6->isChecked())
            fixedSize = TextToInteger(ComboBox3->currentText());
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
        return false;
    }

    // 1. Page range.
    PrintFromPage = 0;
    PrintToPage = 0;
    // 0 stands for an open end of the range. Pages 1 to 5 give 0 and 5; 3 to 0 gives 3 and 0. A
    // last page below the first, such as 3 to 2, is ignored and also gives 3 and 0.
    if (SpinFrom->value() > 1)
        PrintFromPage = SpinFrom->value();
    if (SpinTo->value() > 0 && SpinTo->value() >= SpinFrom->value())
        PrintToPage = SpinTo->value();
    // 2. Orientation.
    m_printer.setPageOrientation(RadioButton11->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape);
    // 3. Fixed font.
    PrintSizeAdd = sizeAdd;
    // Size 0 and an empty style or name are written when the "given" button is off, which also
    // removes a fixed value left by an earlier click in the same window.
    PrintFixedFontSize = fixedSize;
    PrintFixedFontStyle = RadioButton4->isChecked() ? ComboBox2->currentText() : QString();
    PrintFixedFontName = RadioButton2->isChecked() ? ComboBox1->currentText() : QString();
    // 4. Check boxes.
    CompressColumns = CheckBox3->isChecked() ? 1 : 0;
    PrintFitWidth = CheckBox4->isChecked() && CheckBox4->isEnabled() ? 1 : 0;
    PageNumbering = CheckBox1->isChecked() ? 1 : 0;
    PrintLogoOn = CheckBox2->isChecked() ? 1 : 0;
    // 5. Copies; also back to one after a larger count in the same window.
    m_printer.setCopyCount(SpinCopies->value());
    // 6. Indents.
    PrintLeftIndentCm = SpinLeft->value();
    PrintTopIndentCm = SpinTop->value();
    // 7. Page of the preview.
    if (m_printer.pageLayout().orientation() == QPageLayout::Portrait) {
        // Orientation and preview page size are set together from what the printer reports, so the
        // preview matches the page that will be printed.
        PageOrientation = QStringLiteral("P");
        PreviewPageHeight = 1628;
        PreviewPageWidth = 1120;
    } else {
        PageOrientation = QStringLiteral("L");
        PreviewPageHeight = 1120;
        PreviewPageWidth = 1528;
    }
    // 8. The settings as stored.
    PrintFontNameOn = RadioButton2->isChecked() ? 1 : 0;
    PrintFontStyleOn = RadioButton4->isChecked() ? 1 : 0;
    PrintFontSizeOn = RadioButton6->isChecked() ? 1 : 0;
    PrintSizeIncrementOn = RadioButton7->isChecked() ? 1 : 0;
    PrintFontName = ComboBox1->currentText();
    PrintFontStyle = ComboBox2->currentText();
    PrintFontSize = ComboBox3->currentText();
    PrintSizeIncrement = ComboBox4->currentText();
    // Kept as text because the stored defaults are texts: FormCreate() converts these three back
    // to numbers when it fills the boxes.
    PrintCopies = QString::number(SpinCopies->value());
    PrintLeftMargin = QString::number(SpinLeft->value());
    PrintTopMargin = QString::number(SpinTop->value());
    // 9. Columns.
    if (PrintTableMode == 1)
        fillWorkLists();
    return true;
}

// Builds the list of columns to output from the master lists, for the column choice made in the
// window. The masters stay unchanged here.
void TFormPrnast::fillWorkLists()
{
    // Needed because take() appends: a second click, say a preview and then a print, would
    // otherwise output the columns twice.
    ClearPrintWorkColumns();
    // Master lists shorter than the titles are taken as far as they go.
    auto take = [](int i, int sizeAdd) {
        // Every list is checked against its own length, as the lists need not be equally long.
        // With all columns chosen, 5 titles and 3 widths give 5 work titles and 3 work widths.
        if (i < PrintFieldNames.size())
            PrintWorkFieldNames << PrintFieldNames.at(i);
        if (i < PrintTitles.size())
            PrintWorkTitles << PrintTitles.at(i);
        if (i < PrintWidths.size())
            PrintWorkWidths << PrintWidths.at(i);
        if (i < PrintStyleCodes.size())
            PrintWorkStyleCodes << PrintStyleCodes.at(i);
        if (i < PrintFontNames.size())
            PrintWorkFontNames << PrintFontNames.at(i);
        // The increment is added to the copy, so repeated clicks do not add up: a master size of
        // 10 with an increment of 2 gives 12 each time.
        if (i < PrintFontSizes.size())
            PrintWorkFontSizes << PrintFontSizes.at(i) + sizeAdd;
    };
    // The longer of the two lists counts, so a column that has a field name but no title, or the
    // reverse, is still taken.
    const int n = int(qMax(PrintFieldNames.size(), PrintTitles.size()));
    if (RadioButton8->isChecked()) {
        for (int i = 0; i < n; ++i)
            take(i, PrintSizeAdd);
    } else if (RadioButton10->isChecked()) {
        // Row i of the list is column i of the masters. The columns come out in table order,
        // whatever the order of the clicks.
        for (int i = 0; i < ListBox1->count(); ++i)
            if (ListBox1->item(i)->isSelected())
                take(i, 0);
    } else {
        // The boxes count from 1 and the lists from 0: columns 2 to 4 take the indexes 1, 2 and 3.
        // If the first number is larger than the second, the loop does not run and the work lists
        // stay empty.
        for (int i = SpinEdit1->value(); i <= SpinEdit2->value(); ++i)
            take(i - 1, 0);
    }
}

// Reached from the print button and from a print request made in the preview. Both expect
// takeSettings() to have run, as the page range comes from the job variables.
void TFormPrnast::printOnPrinter()
{
    m_printer.setCollateCopies(true);
    m_printer.setFromTo(PrintFromPage, PrintToPage);
    m_printer.setDocName(PrintJobTitle()); // the print dialog shows it too
    bool confirmed = false;
    // A hook replaces the dialog completely and gets the printer, so it can change the settings as
    // the user would. Without a hook and without a screen, confirmed stays false and nothing is
    // printed.
    if (dialogHook()) {
        confirmed = dialogHook()(m_printer);
    } else if (!Seams::headless()) {
        QPrintDialog dialog(&m_printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        dialog.setMinMax(1, 99999);
        // Preselects the page range option in the dialog when the window limits the pages in
        // either direction.
        if (PrintFromPage > 0 || PrintToPage > 0)
            dialog.setPrintRange(QAbstractPrintDialog::PageRange);
        confirmed = dialog.exec() == QDialog::Accepted;
    }
    if (confirmed) {
        // Pages chosen in the dialog count.
        if (m_printer.printRange() == QPrinter::PageRange) {
            PrintFromPage = m_printer.fromPage();
            PrintToPage = m_printer.toPage();
        }
        // No method is called on the engine: the work is done by constructing it, and the object
        // is gone before the window closes.
        TFormPrnTabl engine(&m_printer);
    }
    // The window closes after a cancelled dialog as well as after a print.
    close();
}

void TFormPrnast::BitBtn5Click()
{
    // Comes before the choice is looked at, so every output works on what the window shows now. On
    // a wrong number the window stays open for correction.
    if (!takeSettings())
        return;
    switch (OutputChoice) {
    case 0:
        // Undoes the page range that takeSettings() has just stored, so closing leaves no limit
        // behind in the job.
        PrintFromPage = 0;
        PrintToPage = 0;
        close();
        break;
    case 1:
        printOnPrinter();
        break;
    case 2: {
        // As with the printer engine, constructing the object is the whole call. The window stays
        // open afterwards, so another output can follow.
        TFormWord word;
        break;
    }
    case 3: {
        // Cleared before the preview opens, so that a request left from earlier cannot start a
        // print.
        PreviewPrintRequest = 0;
        auto *preview = new TFormFilV(this);
        preview->exec();
        delete preview;
        // Reads and clears the request in one step, so it is served once. The preview is already
        // deleted here, and the print dialog opens over this window.
        if (std::exchange(PreviewPrintRequest, 0) == 1)
            printOnPrinter();
        break;
    }
    case 4: {
        // The export reads a table file, its columns and the texts around
        // it: a job of directive lines has them in its lines (a table view,
        // a run-time form), also before any print, preview or Word.
        const PrintDirectives::LinesTable first = PrintDirectives::firstTableOfLines(PrintLines);
        if (!first.table.isEmpty()) {
            // The directive holds either a table description, which has to be parsed and applied,
            // or a plain table name. A description that cannot be read is reported and ends the
            // export, with the window still open.
            if (PrintDirectives::isTableSpec(first.table)) {
                try {
                    PrintDirectives::applyTableSpec(PrintDirectives::parseTableSpec(first.table));
                } catch (const ProcedureError &e) {
                    Seams::showMessage(e.message());
                    return;
                }
            } else {
                PrintTableFile = first.table;
            }
            PrintTextBefore = first.before;
            PrintTextAfter = first.after;
        }
        // Comes after the description has been applied, so the master lists hold the columns
        // chosen in the window when the export starts.
        PrintFieldNames = PrintWorkFieldNames;
        PrintTitles = PrintWorkTitles;
        PrintWidths = PrintWorkWidths;
        ShowExcelExport();
        break;
    }
    default:
        break;
    }
}

// Stores the controls as defaults for later openings. It bypasses takeSettings(), so neither the
// job nor the printer changes and the size texts are saved unchecked.
void TFormPrnast::BitBtn8Click()
{
    QList<PrintSetRow> rows(12);
    // Row numbers count from 1, so row 1 goes to rows[0] and row 12 to rows[11]. The list is
    // created with all 12 entries, because indexing does not make it grow. Values are saved even
    // where the switch is off, and rows 9 to 12 carry a value alone.
    auto set = [&](int row, bool on, const QString &value = QString()) {
        rows[row - 1].on = on;
        rows[row - 1].value = value;
    };
    set(1, RadioButton2->isChecked(), ComboBox1->currentText());
    set(2, RadioButton4->isChecked(), ComboBox2->currentText());
    set(3, RadioButton6->isChecked(), ComboBox3->currentText());
    set(4, RadioButton7->isChecked(), ComboBox4->currentText());
    set(5, CheckBox3->isChecked());
    set(6, CheckBox4->isChecked());
    set(7, CheckBox1->isChecked());
    set(8, CheckBox2->isChecked());
    set(9, false, QString::number(SpinCopies->value()));
    set(10, false, QString::number(SpinTop->value()));
    set(11, false, QString::number(SpinLeft->value()));
    set(12, false, RadioButton11->isChecked() ? QStringLiteral("P") : QStringLiteral("L"));
    // A failed write is reported with the text it returns, and the window stays open in either
    // case.
    QString error;
    if (!WritePrintSetRows(rows, &error))
        Seams::showMessage(error);
}
