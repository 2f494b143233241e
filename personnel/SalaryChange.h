#pragma once
// One order applied to the salaries of many working employees at once:
// either their position data are brought in line with the staff schedule
// (DOL.DBF), or their salaries are raised or lowered by a percentage with
// rounding. Each changed employee gets a new appointment row in NAZN.DBF
// naming the order. All or nothing, also across a kill or a power cut: the
// before-images of the records it writes and the rows it appends are kept
// in its journal (TableUndo) until the change is complete, and a change that
// never completed has its own records put back, leaving what other
// workstations posted meanwhile.
//
// The percentage computation is exact decimal arithmetic, so a result that
// lands on a multiple of the step keeps it (1001.00 + 20 % to 0.10 gives
// 1201.20, where binary floating point loses a tenth).
#include <QDate>
#include <QString>
#include <optional>

namespace SalaryChange {

enum class Mode { None, Schedule, Percentage };

struct Order
{
    Mode mode = Mode::None;
    QString percent;   // "+20", "-30"
    QString step;      // blank: hundredths; "100"; "0.10"
    double rangeFrom = 0, rangeTo = 100000000;
    QString number;    // order number
    QDate date;        // order date
    QString department; // B_KOD; blank: all
};

// The new salary of the percentage change; nullopt with the reason when the
// percentage or the step cannot be read, or the step is 0. The salary is
// taken as written (decimal text or a number).
std::optional<double> newSalary(const QString &salary, const QString &percent, const QString &step,
                                QString *error = nullptr);

// Applies the order to the tables of the folder. changed gets the number of
// employees changed. false with error when nothing was changed because of a
// failure (the tables are as they were).
[[nodiscard]] bool apply(const QString &folder, const Order &order, int *changed, QString *error);

// A change that never completed (its workstation was killed or lost power)
// puts DANN.DBF and NAZN.DBF back as they were before it; returns the
// message that says so, empty when there was none.
QString recoverUnfinished(const QString &folder);

} // namespace SalaryChange
