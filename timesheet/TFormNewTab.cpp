#include "timesheet/TFormNewTab.h"

#include "platform/os/PathResolver.h"
#include "shell/DateProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "timesheet/TimesheetComputation.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The accounting month the main window read from the settings; the
// program-wide start date when the texts say nothing.
QDate accountingMonth()
{
    bool okM = false, okY = false;
    const int m = PeriodMonth.toInt(&okM), y = PeriodYear.toInt(&okY);
    const QDate d(y, m, 1);
    return okM && okY && d.isValid() ? d : FirstDayOfMonth(PeriodStart);
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(parent->style()->standardIcon(icon));
    // Enter in the department code presses "По отделам", not a default.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

TFormNewTab::TFormNewTab(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormNewTab"));
    setWindowTitle(QStringLiteral("РАСЧЕТ ТАБЕЛЯ за "));
    setClientSize(460, 120);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 10, 436, 20);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 34, 444, 36);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(16, 42, 428, 20);
    ProgressBar1->setTextVisible(false);
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("Отказаться"), QStyle::SP_DialogCancelButton);
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("Все сотрудники"), QStyle::SP_DialogApplyButton);
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("По отделам"), QStyle::SP_FileDialogListView);
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3})
        b->setGeometry(0, 82, 134, 28);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(2);
    Edit1->setGeometry(0, 84, 32, 24);
    Edit1->hide();

    connect(BitBtn1, &QPushButton::clicked, this, &TFormNewTab::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormNewTab::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormNewTab::BitBtn3Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFormNewTab::Edit1KeyPress);

    FormCreate();
}

void TFormNewTab::FormCreate()
{
    Bevel1->setFixedWidth(width() - 16);
    ProgressBar1->setFixedWidth(width() - 32);
    m_department = QStringLiteral("all");
    const QDate month = accountingMonth();
    setWindowTitle(QStringLiteral("РАСЧЕТ ТАБЕЛЯ за ") + QStringLiteral("   ") + MonthNameUpper(month)
                   + QStringLiteral("   ") + QString::number(month.year()) + QStringLiteral("  г."));
    BitBtn1->move(width() - 5 - BitBtn1->width(), BitBtn1->y());
    BitBtn2->move(BitBtn1->x() - 8 - BitBtn2->width(), BitBtn2->y());
    BitBtn3->move(BitBtn2->x() - 8 - BitBtn3->width(), BitBtn3->y());
    QFont f = Label1->font();
    f.setFamily(SystemWindow::interfaceFont().family());
    Label1->setFont(f);
    // In the middle of the desktop.
    if (QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFormNewTab::BitBtn1Click()
{
    if (m_running) {
        m_stop = true;
        return;
    }
    if (isModal())
        reject();
}

void TFormNewTab::BitBtn2Click()
{
    if (m_running)
        return; // one computation at a time
    m_running = true;
    m_stop = false;
    ProgressBar1->setMinimum(0);
    ProgressBar1->setValue(0);

    TimesheetRunOptions options;
    options.dataFolder = PathResolver::resolve(DataPath);
    options.periodStart = accountingMonth();
    options.department = m_department;
    // The bar, the label and the events (the stop button among them) every
    // 40 ms, at the first and at the last employee: drawing them for each of
    // a hundred thousand employees cost more than computing them.
    QElapsedTimer shown;
    options.progress = [this, &shown](int index, int count, const QString &label) {
        if (index == 0)
            ProgressBar1->setMaximum(qMax(count, 1));
        if (index > 0 && index + 1 < count && shown.isValid() && shown.elapsed() < 40)
            return !m_stop;
        shown.start();
        ProgressBar1->setValue(index + 1);
        QApplication::processEvents();
        if (m_stop)
            return false;
        Label1->setText(label);
        Label1->repaint();
        return true;
    };
    TimesheetComputation computation(options);
    const TimesheetRunResult r = computation.run();
    m_running = false;
    m_computed = m_computed || r.started;
    m_failed = !r.ok;
    if (r.disableAllEmployees)
        BitBtn2->setEnabled(false);
    if (!r.ok) {
        // The computation has ended: the bar no longer stands half-way and
        // the window says why. The dialog stays; closing it still hands
        // over what was written.
        ProgressBar1->reset();
        showInLabel(r.error.simplified());
        Seams::showMessage(r.error);
        return;
    }
    close();
}

void TFormNewTab::showInLabel(const QString &text)
{
    Label1->setWordWrap(true);
    Label1->setText(text);
    const int grow = Label1->heightForWidth(Label1->width()) - Label1->height();
    if (grow <= 0)
        return;
    Label1->resize(Label1->width(), Label1->height() + grow);
    for (QWidget *w : {static_cast<QWidget *>(Bevel1), static_cast<QWidget *>(ProgressBar1),
                       static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(BitBtn2),
                       static_cast<QWidget *>(BitBtn3), static_cast<QWidget *>(Edit1)})
        w->move(w->x(), w->y() + grow);
    setClientSize(width(), height() + grow);
}

void TFormNewTab::BitBtn3Click()
{
    if (m_running)
        return;
    if (Edit1->text().isEmpty()) {
        Edit1->move(BitBtn3->x() - 5 - Edit1->width(), Edit1->y());
        Edit1->show();
        Edit1->setFocus();
        return;
    }
    const QString code = Edit1->text().left(2);
    if (DepartmentExists(PathResolver::resolve(DataPath), code))
        m_department = code;
    BitBtn2Click();
}

void TFormNewTab::Edit1KeyPress() { BitBtn3Click(); }

void TFormNewTab::FormCloseQuery(bool &canClose)
{
    // A running computation ends at the next employee and closes the
    // dialog itself.
    if (m_running) {
        m_stop = true;
        canClose = false;
    }
}

void TFormNewTab::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
    // Without a computation of its own the dialog must not put an older
    // working copy over the shared table, nor claim a computation.
    if (!m_computed)
        return;
    TimesheetRunOptions options;
    options.dataFolder = PathResolver::resolve(DataPath);
    options.periodStart = accountingMonth();
    QString error;
    const bool handed = TimesheetComputation(options).handOver(&error);
    // A table held open (a timesheet window here or on another workstation)
    // keeps its old rows: the clerk must not take them for the new ones. A
    // folder that cannot be written says so.
    if (!handed) {
        Seams::showMessage(error.isEmpty()
                               ? QStringLiteral(" Табель не записан: он открыт в окне табеля или на другом рабочем месте ")
                               : QStringLiteral(" Табель не записан: ") + error + u' ');
        return;
    }
    // After an error the shared table holds only the rows written before
    // it: the clerk must not take it for a finished timesheet.
    Seams::showMessage(m_failed ? QStringLiteral(" Расчет не закончен: табель неполный ")
                                : QStringLiteral(" Расчет закончен "));
}
