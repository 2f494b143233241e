/*
 * Builds the dialog that takes one salary change order, checks it and hands it over in one piece
 * to SalaryChange::apply. The order lives in the input widgets until BitBtn1Click copies them into
 * a SalaryChange::Order. Changing and printing both normalise the percentage with Edit1Exit and
 * then pass the same inputsComplete test, while the example button works out a single figure
 * through SalaryChange::newSalary after a shorter test of its own. The constructor creates and
 * connects the widgets before it calls FormCreate, which fills them and has an interrupted earlier
 * change undone.
 */
#include "TFormIzokl.h"

#include "personnel/SalaryChange.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "shell/DatePicker.h"
#include "shell/DocumentRunner.h"
#include "shell/NumberProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"
#include "shell/TMaskEditN.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString Incomplete = QStringLiteral("Не введены все параметры");
// Shared by the three amount fields, so that TextToNumber meets the same text layout in each of
// them.
const QString SalaryMask = QStringLiteral("###########9\\.99;1; ");

TMaskEditN *numberEdit(QWidget *parent, const char *name)
{
    auto *e = new TMaskEditN(parent);
    e->setObjectName(QLatin1String(name));
    e->setEditMask(SalaryMask);
    e->setMinimumWidth(150);
    return e;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int width)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setFixedWidth(width);
    return e;
}

// Goes from the masked text to a number and back to text with two decimals, so newSalary is handed
// a plain figure and not the field's masked text.
QString numberOf(const QLineEdit *e) { return NumberText::formatFixed(TextToNumber(e->text()), 2); }

} // namespace

TFormIzokl::TFormIzokl(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormIzokl"));
    setWindowTitle(QStringLiteral("Изменение окладов"));

    RadioButton1 = new QRadioButton(
        QStringLiteral("По штатному расписанию - ШР (должность, оклад, разряд, класс, категория)"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("Увеличить (+)/ Уменьшить (-) на"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    Edit1 = lineEdit(this, "Edit1", 70);
    Edit2 = lineEdit(this, "Edit2", 80);
    MaskEditN1 = numberEdit(this, "MaskEditN1");
    MaskEditN2 = numberEdit(this, "MaskEditN2");
    Edit3 = lineEdit(this, "Edit3", 110);
    DateTimePicker1 = new DatePicker(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    Edit4 = lineEdit(this, "Edit4", 60);
    MaskEditN3 = numberEdit(this, "MaskEditN3");
    Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setMinimumWidth(200);
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::Panel);
    StatusBar1->setFrameShadow(QFrame::Sunken);
    StatusBar1->setMinimumHeight(24);
    // Qt makes push buttons in a dialog auto-default, so Enter in an input field could press one
    // of them. With that switched off, Enter cannot start a salary change by accident.
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    BitBtn1 = button(QStringLiteral("Изменить"), "BitBtn1");
    BitBtn3 = button(QStringLiteral("Печатать приказ"), "BitBtn3");
    BitBtn2 = button(QStringLiteral("Выход"), "BitBtn2");
    BitBtn4 = button(QStringLiteral("...."), "BitBtn4");

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int row = 0;
    grid->addWidget(RadioButton1, row++, 0, 1, 6);
    auto *percentRow = new QHBoxLayout;
    percentRow->setSpacing(8);
    percentRow->addWidget(RadioButton2);
    percentRow->addWidget(Edit1);
    percentRow->addWidget(new QLabel(QStringLiteral("%   Округлить до"), this));
    percentRow->addWidget(Edit2);
    percentRow->addStretch();
    grid->addLayout(percentRow, row++, 0, 1, 6);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(8);
    rangeRow->addSpacing(22);
    rangeRow->addWidget(new QLabel(QStringLiteral("Оклад / тариф от"), this));
    rangeRow->addWidget(MaskEditN1);
    rangeRow->addWidget(new QLabel(QStringLiteral("до"), this));
    rangeRow->addWidget(MaskEditN2);
    rangeRow->addStretch();
    grid->addLayout(rangeRow, row++, 0, 1, 6);
    auto *orderRow = new QHBoxLayout;
    orderRow->setSpacing(8);
    orderRow->addWidget(new QLabel(QStringLiteral("ПРИКАЗ №"), this));
    orderRow->addWidget(Edit3);
    orderRow->addWidget(new QLabel(QStringLiteral("от"), this));
    orderRow->addWidget(DateTimePicker1);
    orderRow->addSpacing(20);
    orderRow->addWidget(new QLabel(QStringLiteral("Отдел"), this));
    orderRow->addWidget(Edit4);
    orderRow->addStretch();
    grid->addLayout(orderRow, row++, 0, 1, 6);
    auto *exampleRow = new QHBoxLayout;
    exampleRow->setSpacing(8);
    exampleRow->addWidget(new QLabel(QStringLiteral("ПРИМЕР - старый оклад  "), this));
    exampleRow->addWidget(MaskEditN3);
    exampleRow->addWidget(BitBtn4);
    exampleRow->addWidget(Label9, 1);
    grid->addLayout(exampleRow, row++, 0, 1, 6);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(StatusBar1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormIzokl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormIzokl::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormIzokl::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormIzokl::BitBtn4Click);
    // editingFinished comes on Enter and on loss of focus, but not from setText, so the handler
    // can rewrite the field without calling itself again.
    connect(Edit1, &QLineEdit::editingFinished, this, &TFormIzokl::Edit1Exit);
    // A typed "," is the decimal point.
    for (QLineEdit *e : {Edit1, Edit2})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            // textEdited reports the user's typing only, so the setText below does not re-enter
            // this handler. setText moves the cursor to the end, hence the saved position: "2,5"
            // with the cursor after the comma becomes "2.5" with the cursor still at 2.
            if (t.contains(u',')) {
                const int pos = e->cursorPosition();
                e->setText(QString(t).replace(u',', u'.'));
                e->setCursorPosition(pos);
            }
        });
    // Has to stay last, because it writes into the widgets created above. Called from a
    // constructor, it runs this class's version even if a derived class overrides it.
    FormCreate();
}

void TFormIzokl::Register()
{
    // The window deletes itself on closing, so whoever creates it through the registry must not
    // delete it as well or use the pointer after the close.
    WindowRegistry::registerWindow(QStringLiteral("TFormIzokl"), [](QWidget *parent) -> QWidget * {
        auto *w = new TFormIzokl(parent);
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

void TFormIzokl::FormCreate()
{
    SystemWindow::applyInterfaceFont(this);
    // inputsComplete compares this date with PeriodStart. If the working period lies after today,
    // the order is refused until the user picks a later date.
    DateTimePicker1->setDate(Seams::today());
    MaskEditN1->setText(QStringLiteral("0.00"));
    // Both bounds go into the order as they stand, so a user who leaves them alone orders a change
    // for salaries from 0 to 100 million.
    MaskEditN2->setText(QStringLiteral("100 000 000.00"));
    MaskEditN3->setText(QStringLiteral("0.00"));
    StatusBar1->clear();
    adjustSize();
    // A change killed part-way (here or on a dead workstation) is undone
    // before anything else can be changed.
    if (!DataPath.isEmpty()) {
        // Needs the data folder, so it is passed over while DataPath is empty. An empty notice
        // means there is nothing to tell the user.
        const QString notice = SalaryChange::recoverUnfinished(DataPath);
        if (!notice.isEmpty())
            Seams::showMessage(notice);
    }
}

void TFormIzokl::FormClose(CloseAction &action) { action = CloseAction::Free; }

void TFormIzokl::status(const QString &text, const QColor &color)
{
    StatusBar1->setText(text);
    QPalette p = StatusBar1->palette();
    p.setColor(QPalette::WindowText, color);
    StatusBar1->setPalette(p);
    // Drawn at once, because BitBtn1Click goes straight on to the change without returning to the
    // event loop, and the waiting text would otherwise appear only when the work is over.
    StatusBar1->repaint();
}

// Gives an unsigned percentage its plus sign: "10" becomes "+10", while "-5" and an empty field
// stay as they are. The button handlers for changing and printing call it too, in case the field
// has not lost the focus yet.
void TFormIzokl::Edit1Exit()
{
    const QString t = Edit1->text().trimmed();
    if (!t.isEmpty() && !t.startsWith(u'+') && !t.startsWith(u'-'))
        Edit1->setText(QLatin1Char('+') + t);
}

// Both modes need an order number and a date not earlier than PeriodStart; the first day of the
// period itself is accepted. The schedule mode needs nothing more. The percentage mode also wants
// a leading sign, which Edit1Exit supplies, and with neither mode chosen the order is incomplete.
bool TFormIzokl::inputsComplete() const
{
    if (Edit3->text().trimmed().isEmpty() || DateTimePicker1->date() < PeriodStart)
        return false;
    if (RadioButton1->isChecked())
        return true;
    if (!RadioButton2->isChecked())
        return false;
    const QString p = Edit1->text().trimmed();
    return p.startsWith(u'+') || p.startsWith(u'-');
}

void TFormIzokl::BitBtn1Click()
{
    Edit1Exit();
    if (!inputsComplete()) {
        status(Incomplete, Qt::black);
        return;
    }
    // Salaries change on the main workstation only.
    if (StationNumber.trimmed() != u"1") {
        ShowNotice(QStringLiteral(" Данный режим "), QStringLiteral(" только для РС № 1 "), QString(), QString());
        return;
    }
    status(QStringLiteral("ЖДИТЕ! Идет смена окладов"), Qt::red);
    SalaryChange::Order order;
    // inputsComplete has made sure that one of the two modes is chosen, so "not the schedule" can
    // only mean the percentage here.
    order.mode = RadioButton1->isChecked() ? SalaryChange::Mode::Schedule : SalaryChange::Mode::Percentage;
    order.percent = Edit1->text().trimmed();
    order.step = Edit2->text().trimmed();
    order.rangeFrom = TextToNumber(MaskEditN1->text());
    order.rangeTo = TextToNumber(MaskEditN2->text());
    order.number = Edit3->text().trimmed();
    order.date = DateTimePicker1->date();
    order.department = Edit4->text().trimmed();
    int changed = 0;
    QString error;
    // Override cursors are stacked, so this one is taken off again right after the call, before
    // the success test, and an error message does not appear under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = SalaryChange::apply(DataPath, order, &changed, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // Removes the red waiting text before the message, which would otherwise stand over a line
        // saying that the work is still going on.
        status(QString(), Qt::black);
        Seams::showMessage(error);
        return;
    }
    status(QStringLiteral("Смена окладов закончена"), Qt::blue);
}

// Printing asks for the same complete inputs as the change, but does not depend on the change
// having been made, and has no workstation test.
void TFormIzokl::BitBtn3Click()
{
    Edit1Exit();
    if (!inputsComplete()) {
        status(Incomplete, Qt::black);
        return;
    }
    status(QStringLiteral("CHOICE_O.FRM"), Qt::blue);
    // The folder is joined on without a separator, so DataPath has to end with one.
    RunFormFile(PathResolver::resolve(DataPath + QStringLiteral("DOCUM\\FRMK\\CHOICE_O.FRM")), 1);
}

// Tries the percentage and rounding on one old salary. It passes no data folder and needs neither
// order number nor date. The schedule mode has no example, since no percentage is applied there.
void TFormIzokl::BitBtn4Click()
{
    if (RadioButton1->isChecked()) {
        status(QStringLiteral("Пример для п.п. 2,3"), Qt::black);
        return;
    }
    const QString p = Edit1->text().trimmed();
    if (!RadioButton2->isChecked() || p.isEmpty() || !(p.startsWith(u'+') || p.startsWith(u'-'))) {
        status(Incomplete, Qt::black);
        return;
    }
    QString error;
    // An empty result means the figures were refused, and the reason is then in error; the value
    // may be read only after this test.
    const auto n = SalaryChange::newSalary(numberOf(MaskEditN3), p, Edit2->text(), &error);
    if (!n) {
        status(error, Qt::red);
        return;
    }
    status(QString(), Qt::black);
    Label9->setText(QStringLiteral("Новый оклад   ") + NumberText::formatFixed(*n, 2));
}

void TFormIzokl::BitBtn2Click() { close(); }
