#pragma once
// Calendar arithmetic shared by the cards, the timesheets, the scripts and
// the calendar windows. Date text is "dd.MM.yyyy"; weekdays are 1 (Monday)
// to 7 (Sunday); leap years follow the Gregorian rule.
#include <QDate>
#include <QString>

int DayOfDate(const QDate &date);
int MonthOfDate(const QDate &date);
int YearOfDate(const QDate &date);
// Day, month and year with "." or "/" (or the system separator) between
// them; day and month of one or two digits, a year of two or four. A two-
// digit year is taken within 50 years of the current one. A text that is no
// real date raises ProcedureError.
QDate TextToDate(const QString &text);
// What every window says of a text that is no date: "x" - неверная дата.
QString NotADateMessage(const QString &text);
// The date's text "dd.MM.yyyy".
QString DateToText(const QDate &date);
QDate FirstDayOfMonth(const QDate &date);
QDate LastDayOfMonth(const QDate &date);
QDate FirstDayOfYear(const QDate &date);
QDate LastDayOfYear(const QDate &date);
// 1 to 12 give "Январь" to "Декабрь"; any other number the empty text.
QString MonthName(int month);
QString MonthNameUpper(const QDate &date);
int DayOfWeekNumber(const QDate &date);
int DaysInclusive(const QDate &date1, const QDate &date2);
int SixDayWeekDays(const QDate &date1, const QDate &date2);
int FiveDayWeekDays(const QDate &date1, const QDate &date2);
// "5" five-day week, "6" six-day week, anything else every day.
int WorkDaysBetween(const QString &weekMode, const QDate &date1, const QDate &date2);
// "years - months - days", every month counting 30 days; "Нет стажа" when
// from lies after to.
QString ServiceLengthText(const QDate &from, const QDate &to);
// Full years, the anniversary day counted; "0" when from lies after to.
QString FullYearsText(const QDate &from, const QDate &to);
