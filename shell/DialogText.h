#pragma once
// The few text, number and month procedures the common dialogs need, kept
// to this unit until the shared procedures land; same rules as those.
#include <QString>
#include <QStringList>

namespace DialogText {

// Blank: every character of code 32 and below.
bool isBlank(const QString &s);
QString trimText(const QString &s);
// Integer part grouped by threes with blanks; mode 1 pads money decimals.
QString groupThousands(const QString &text, int mode);
// Lenient number of a text; never fails.
double textToNumber(const QString &text);
// A number laid out for a numeric edit mask such as "###########9\.99;1; ".
QString formatByMask(const QString &mask, double x);
// "ЯНВАРЬ" .. "ДЕКАБРЬ"; empty outside 1..12.
QString monthNameUpper(int month);
QStringList monthNamesUpper();

} // namespace DialogText
