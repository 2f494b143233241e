/*
 * Asks whether a card change is a new appointment, only a correction of current data, or to be
 * dropped. The constructor creates the controls and FormCreate then lays them out from the font's
 * measurements. The answer goes back through shared program state: AppointmentAction becomes 1, 2
 * or 3, and the order number and date are stored only with 1. Every button ends in accept(), so
 * the caller must read AppointmentAction, as the dialog result does not tell a refusal from a
 * choice.
 */
#include "personnel/TFormNewDan.h"

#include "personnel/CardDateEdit.h"
#include "shell/DateProcedures.h"
#include "shell/ProgramState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TFormNewDan::TFormNewDan(bool newEmployee, int orderWidth, QWidget *parent)
    : SystemDialog(parent)
    , m_newEmployee(newEmployee)
{
    setObjectName(QStringLiteral("FormNewDan"));
    Label1 = new QLabel(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Order text is held to the width the caller passes; a width of zero or less still allows one
    // character.
    Edit1->setMaxLength(qMax(1, orderWidth));
    DateTimePicker1 = new CardDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    BitBtn1 = new QPushButton(QStringLiteral("Создать новое назначение"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Только внести изменения"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("Отказ от всех действий"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // Comes last because the layout measures and places the controls created above.
    FormCreate();
}

void TFormNewDan::FormCreate()
{
    setWindowTitle(QStringLiteral("           Новое назначение"));
    SystemWindow::applyInterfaceFont(this);
    const int fs = SystemWindow::interfaceFontSize();
    const QFontMetrics fm(SystemWindow::interfaceFont());
    const int line = fm.height() + 8;
    const int margin = 2 * fs;
    // y is the top of the current row and moves down as each row is placed; its final value
    // becomes the window height.
    int y = margin;
    Label1->setText(QStringLiteral("Новое назначение от ") + QLatin1Char(' ') + DateToText(CardAppointmentDate));
    Label1->setGeometry(margin, y, fm.horizontalAdvance(Label1->text()) + 10, line);
    y += line + fs;
    auto *orderLabel = new QLabel(QStringLiteral("Приказ №"), this);
    orderLabel->setGeometry(margin, y, fm.horizontalAdvance(orderLabel->text()) + 6, line);
    Edit1->setGeometry(orderLabel->geometry().right() + 6, y, 12 * fs, line);
    auto *fromLabel = new QLabel(QStringLiteral("от"), this);
    fromLabel->setGeometry(Edit1->geometry().right() + 8, y, fm.horizontalAdvance(fromLabel->text()) + 6, line);
    DateTimePicker1->setGeometry(fromLabel->geometry().right() + 6, y, 11 * fs, line);
    // The order date starts as the appointment date, so leaving it untouched stores that same
    // date.
    DateTimePicker1->setCardDate(CardAppointmentDate);
    y += line + fs;
    // All three buttons share this width, measured from the first and third captions only; a
    // longer second caption would have to be counted too.
    const int buttonWidth = qMax(fm.horizontalAdvance(BitBtn1->text()), fm.horizontalAdvance(BitBtn3->text())) + 3 * fs;
    BitBtn1->setGeometry(margin, y, buttonWidth, line + 4);
    y += line + 4 + fs;
    auto *note = new QLabel(QStringLiteral("нажимается в том случае, когда назначение ") + QLatin1Char('\n')
                                + QStringLiteral("не новое, а происходит корректировка ") + QLatin1Char('\n')
                                + QStringLiteral("текущих данных в карточке"),
                            this);
    // Measured from a copy of the note's first line, so a change to that line must be made in both
    // places.
    const int noteWidth = fm.horizontalAdvance(QStringLiteral("нажимается в том случае, когда назначение ")) + 10;
    BitBtn2->setGeometry(margin, y, buttonWidth, line + 4);
    note->setGeometry(BitBtn2->geometry().right() + fs, y - 4, noteWidth, 3 * fm.height() + 8);
    // The note is three text lines high and outgrows its button: with a font height of 16 it takes
    // 56 pixels against 28, so the row advances by 56 plus fs.
    y += qMax(line + 4, note->height()) + fs;
    BitBtn3->setGeometry(margin, y, buttonWidth, line + 4);
    y += line + 4 + margin;
    int right = 0;
    // The width follows the rightmost control, so this must run after every control has its
    // geometry.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        right = qMax(right, w->geometry().right());
    setFixedSize(right + 2 * fs, y);
    // For a new employee only creating the appointment or refusing remains.
    BitBtn2->setEnabled(!m_newEmployee);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormNewDan::BitBtn1Click()
{
    // The number is stored as typed, even when empty.
    AppointmentOrderNumber = Edit1->text();
    AppointmentOrderDate = DateTimePicker1->cardDate();
    AppointmentAction = 1;
    accept();
}

// The order number and date typed in the dialog are not stored here; the shared values stay as
// they were.
void TFormNewDan::BitBtn2Click()
{
    AppointmentAction = 2;
    accept();
}

void TFormNewDan::BitBtn3Click()
{
    AppointmentAction = 3;
    accept();
}
