/*
 * Lets the user pick the accounting month and year and makes them the program's current period. On
 * activation the stored setting is parsed and used to fill and preselect the two lists. Confirming
 * turns the list positions back into a date, writes the setting, and only then updates the period
 * globals and the status text. The positions themselves carry the values: the year is an offset
 * from FirstPeriodYear and the month is the row plus one, so the order of the entries matters.
 */
#include "Tperi.h"
#include "shell/HelpPage.h"

#include "DateProcedures.h"
#include "MonthNames.h"
#include "ProgramState.h"
#include "Seams.h"
#include "SetupFile.h"
#include "WindowRegistry.h"
#include "platform/os/PathResolver.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace {
// This is both the earliest year accepted from the settings and the base of the combo box index;
// the filling, the selection and the reading back rely on the same value.
constexpr int FirstPeriodYear = 1995;

QIcon helpIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 100, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 22, 22);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(17);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pm);
}
} // namespace

Tperi::Tperi(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("peri"));
    setWindowTitle(QStringLiteral("   Расчетный месяц"));
    setClientSize(257, 215);

    Label1 = new QLabel(QStringLiteral("  Месяц  "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 4, 120, 18);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(10, 22, 124, 187);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setStyleSheet(QStringLiteral("QListWidget::item { padding: 0px; margin: 0px; }"));
    Label2 = new QLabel(QStringLiteral(" ГОД"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(144, 4, 100, 18);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(144, 22, 104, 24);
    BitBtn3 = new QPushButton(this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setIcon(helpIcon());
    BitBtn3->setIconSize(QSize(24, 24));
    BitBtn3->setToolTip(QStringLiteral("Помощь"));
    BitBtn3->setGeometry(144, 62, 104, 40);
    BitBtn1 = new QPushButton(QStringLiteral("Установить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(144, 147, 104, 28);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отказаться"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(144, 181, 104, 28);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(BitBtn1, &QPushButton::clicked, this, &Tperi::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tperi::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tperi::BitBtn3Click);
    // A double click on a month confirms at once, with the year the combo box shows.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &Tperi::BitBtn1Click);

    // Runs after the widgets exist, so the font is applied to a complete dialog. A virtual call
    // from a constructor reaches Tperi's own version, not that of a derived class.
    FormCreate();
}

void Tperi::FormCreate()
{
    SystemWindow::applyInterfaceFont(this);
}

void Tperi::FormActivate()
{
    const QString stored = ReadSetupValue(QStringLiteral("!l!"));
    bool okYear = false, okMonth = false;
    // "032024" gives month 3 and year 2024.
    int year = stored.mid(2, 4).toInt(&okYear);
    int month = stored.mid(0, 2).toInt(&okMonth);
    // A damaged "!l!" shows today's month rather than nothing.
    if (!okYear || year < FirstPeriodYear || year > 9999 || !okMonth || month < 1 || month > 12) {
        year = Seams::today().year();
        month = Seams::today().month();
    }
    ComboBox1->clear();
    // The list runs to 30 years past the current choice: for 2024 it is 1995 to 2054, and index 29
    // is selected.
    for (int y = FirstPeriodYear; y <= year + 30; ++y)
        ComboBox1->addItem(QString::number(y));
    ComboBox1->setCurrentIndex(year - FirstPeriodYear);

    ListBox1->clear();
    ListBox1->addItems(ReadMonthNames(DataPath));
    // The year 2000 is a filler, as just the month's name is wanted.
    const QString wanted = MonthNameUpper(QDate(2000, month, 1));
    // If no entry equals the wanted name, nothing stays selected and BitBtn1Click asks the user to
    // choose.
    ListBox1->setCurrentRow(-1);
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (ListBox1->item(i)->text() == wanted) {
            ListBox1->setCurrentRow(i);
            break;
        }
    }
    ListBox1->setFocus();
}

QString Tperi::periodStatusText(const QDate &start)
{
    // English and Uzbek as the language commands write the panel.
    QString prefix = QStringLiteral("  Расчетный месяц:  ");
    // A language code other than "E" or "U" leaves the Russian text.
    if (InterfaceLanguage == u"E")
        prefix = QStringLiteral("Period    ");
    else if (InterfaceLanguage == u"U")
        prefix = QStringLiteral("Хисобот ойи    ");
    // The month name stays Russian in every language.
    return prefix + MonthNameUpper(start) + QStringLiteral("  ") + QString::number(start.year());
}

void Tperi::BitBtn1Click()
{
    const int yearIndex = ComboBox1->currentIndex();
    const int row = ListBox1->currentRow();
    // The caller has to set this mode before opening the dialog, otherwise the button does nothing
    // and the dialog stays open.
    if (WorkMode != u"per")
        return;
    // The names come from ReadMonthNames, so rows past the twelfth are refused rather than turned
    // into a month 13.
    if (row < 0 || row > 11 || yearIndex < 0) {
        Seams::showMessage(QStringLiteral("Выберите месяц и год"));
        return;
    }
    // Index 29 and row 2 become 2024 and month 3, stored as "032024". The leading zero matters
    // because FormActivate cuts the text by position.
    const int year = FirstPeriodYear + yearIndex;
    const int month = row + 1;
    const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    const QString yyyy = QString::number(year);
    // A period not stored (the message shown) is not taken either.
    if (!WriteSetupValue(QStringLiteral("!l!"), mm + yyyy))
        return;
    // The three values change together: table names are built from the two texts, day columns from
    // the date.
    PeriodMonth = mm;
    PeriodYear = yyyy;
    PeriodStart = QDate(year, month, 1);
    WindowRegistry::setStatusText(1, periodStatusText(PeriodStart));
    done(QDialog::Accepted);
}

void Tperi::BitBtn3Click()
{
    // The installation's help page at its accounting-month section, handed
    // to the desktop; nothing is run.
    HelpPage::open(QStringLiteral("period"));
}

void Tperi::FormClose(CloseAction &action)
{
    // The mode does not outlive the dialog, so it must be set again for each opening.
    WorkMode.clear();
    action = CloseAction::Free;
}
