#pragma once
// Data of the month timesheet benchmarks: a seed folder with the timesheet
// dictionary, holidays, calendars, departments, the card file and a year of
// absences for a number of employees, each table written in one piece; the
// data folder gets the unmarked tables once and the marked ones (cards and
// absences, whose MET_T the computation clears) afresh before each pass.
#include "BenchScan.h"
#include "platform/db/DbfFormat.h"
#include "platform/db/DbfTable.h"
#include "shell/TimesheetDictionary.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>

namespace BenchTimesheet {

inline const QDate kMonth(2005, 3, 1);
inline const QStringList kMarked = {"DANN.DBF", "OTP.DBF", "BOLL.DBF", "KOM.DBF"};

struct Folders
{
    QString seed, data, work;
};

// The three folders under one temporary folder of the process.
inline Folders temporaryFolders()
{
    static QTemporaryDir dir;
    const QString root = dir.path();
    return {root + QStringLiteral("/seed"), root + QStringLiteral("/data"), root + QStringLiteral("/work")};
}

// A table written in one piece.
inline void fill(const QString &folder, const QString &name, const FieldDefs &defs, int count,
                 const std::function<QVariantList(int)> &row)
{
    if (!DbfTable::create(folder, name, defs, TableFormat::FoxPro))
        qFatal("the benchmark's table %s cannot be made", qPrintable(name));
    DbfTable t;
    t.open(folder, name);
    BenchScan::writeInOnePiece(DbfTable::tablePath(folder, name), defs, true, count, t, [&](QByteArray *rec, int i) {
        const QVariantList v = row(i - 1);
        for (int f = 0; f < v.size(); ++f)
            t.setFieldValue(rec, f, v[f]);
    });
}

// Employees of twenty departments, every fiftieth dismissed around the
// month, every tenth on a calendar; about a year of absences each, most of
// them outside the month.
inline void prepare(const Folders &f, int employees)
{
    QDir().mkpath(f.seed);
    QDir().mkpath(f.data);
    QDir().mkpath(f.work);
    const QList<TimesheetColumnRow> dict = DefaultTimesheetRows();
    fill(f.seed, TimesheetDictionaryTable,
         {FieldDef("TAB", 'C', 3), FieldDef("NAMEL", 'C', 25), FieldDef("NAMES", 'C', 4), FieldDef("WID", 'C', 2),
          FieldDef("TIP", 'C', 1), FieldDef("FORMUL", 'C', 50), FieldDef("METKA", 'C', 1)},
         int(dict.size()), [&](int i) {
             const TimesheetColumnRow &r = dict[i];
             return QVariantList{r.tab, r.nameL, r.nameS, r.wid, r.tip, r.formul, r.metka};
         });
    const QList<QDate> holidays = {QDate(2005, 3, 8), QDate(2005, 4, 1), QDate(2005, 1, 1)};
    fill(f.seed, "PRAZ.DBF", {FieldDef("DATA", 'D'), FieldDef("NAME_P", 'C', 25)}, int(holidays.size()),
         [&](int i) { return QVariantList{holidays[i], QStringLiteral("праздник")}; });
    FieldDefs kal = {FieldDef("NOM", 'N', 3), FieldDef("MET", 'N', 2), FieldDef("DATA", 'D'), FieldDef("PRAZ", 'C', 1)};
    for (int d = 1; d <= 31; ++d)
        kal << FieldDef(QStringLiteral("D%1").arg(d, 2, 10, QChar(u'0')), 'C', 4);
    fill(f.seed, "KAL.DBF", kal, 2, [](int i) {
        QVariantList v{i + 1, i == 0 ? QVariant(4) : QVariant(), QDate(2005, 2, 27), QStringLiteral("*")};
        for (int d = 1; d <= 31; ++d)
            v << (i == 0 ? QStringList{"12", "12", "В#", "В#"}.at((d - 1) % 4) : QStringLiteral("8"));
        return v;
    });
    fill(f.seed, "POD.DBF", {FieldDef("B_KOD", 'C', 2), FieldDef("POD", 'C', 30)}, 20, [](int i) {
        return QVariantList{QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("Цех %1").arg(i)};
    });
    fill(f.seed, "DANN.DBF",
         {FieldDef("KOD", 'N', 6), FieldDef("B_KOD", 'C', 2), FieldDef("BB_K", 'C', 2), FieldDef("NOM", 'C', 3),
          FieldDef("LK", 'N', 6), FieldDef("FIO", 'C', 25), FieldDef("METKA", 'C', 1), FieldDef("MET_T", 'C', 1),
          FieldDef("NPD", 'D'), FieldDef("D_DOL", 'D'), FieldDef("DWEE", 'C', 1), FieldDef("DLIT", 'C', 3),
          FieldDef("KAL", 'C', 2)},
         employees, [](int i) {
             const bool dismissed = i % 50 == 0;
             return QVariantList{i + 1, QStringLiteral("%1").arg(i % 20, 2, 10, QChar(u'0')), "01", "1", i + 1,
                                 QStringLiteral("Сотрудник %1").arg(i + 1), dismissed ? "Y" : "R", "*",
                                 QDate(2000, 1, 1).addDays(i % 2000 + (i % 97 == 0 ? 1900 : 0)),
                                 dismissed ? QVariant(QDate(2005, 3, 1).addDays(i % 40 - 10)) : QVariant(),
                                 i % 3 == 0 ? "6" : "5", i % 4 == 0 ? "7.5" : "8",
                                 i % 10 == 0 ? QString::number(i % 20 == 0 ? 1 : 2) : QStringLiteral("0")};
         });
    const FieldDefs absence = {FieldDef("KOD", 'N', 6), FieldDef("DATA1", 'D'), FieldDef("DATA2", 'D'),
                               FieldDef("MET_T", 'C', 1), FieldDef("OTPER", 'C', 20), FieldDef("OTP_P", 'C', 4)};
    auto absences = [&](const char *name, int every, int length) {
        fill(f.seed, name, absence, employees * 12 / every, [=](int i) {
            const QDate from = QDate(2004, 9, 1).addDays((i * 37) % 365);
            return QVariantList{(i * every / 12) % employees + 1, from, from.addDays(length), "*",
                                i % 5 == 0 ? "учебный" : "трудовой", i % 5 == 0 ? "УЧ" : "ОТ"};
        });
    };
    absences("OTP.DBF", 2, 14);
    absences("BOLL.DBF", 4, 6);
    absences("KOM.DBF", 6, 3);
    for (const QString &name : {TimesheetDictionaryTable, QStringLiteral("PRAZ.DBF"), QStringLiteral("KAL.DBF"),
                                QStringLiteral("POD.DBF")})
        QFile::copy(DbfTable::tablePath(f.seed, name), DbfTable::tablePath(f.data, name));
}

// Prepares the folders for employees the first time it is called in the
// process; true then, false on later calls.
inline bool prepareOnce(const Folders &f, int employees)
{
    static bool done = false;
    if (done)
        return false;
    done = true;
    prepare(f, employees);
    return true;
}

// Fresh marks for every pass, so each one writes them all again.
inline void resetMarkedTables(const Folders &f)
{
    for (const QString &name : kMarked) {
        QFile::remove(DbfTable::tablePath(f.data, name));
        QFile::copy(DbfTable::tablePath(f.seed, name), DbfTable::tablePath(f.data, name));
    }
}

} // namespace BenchTimesheet
