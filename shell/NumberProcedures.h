#pragma once
// Conversions between numbers and their texts shared by the whole system.
// "." is always the decimal separator; nothing here uses a locale.
#include <QString>

// x rounded to that many decimals (0 or fewer: a whole number), half to
// even, the product formed in long double: 2.675 to two places gives 2.67.
double RoundDigits(int digits, double x);
// Never fails: blanks are removed, then the longest prefix that is a number
// (sign, digits, fraction, exponent) is read; 0 when there is none.
double TextToNumber(const QString &text);
// A blank text gives 0; any other text must be a number, else
// ProcedureError.
double TextToFloatOrZero(const QString &text);
// What every window says of a typed or written text that does not convert
// to the number it should be: "x" - неверное число.
QString NotANumberMessage(const QString &text);
// A whole number: digits with an optional sign, blanks round them allowed;
// any other text (the empty one too) raises ProcedureError with
// NotANumberMessage.
int TextToInteger(const QString &text);
// The integer part grouped by threes with blanks; mode 1 adds two decimals
// for money where the text has fewer than one.
QString GroupThousands(const QString &text, int mode);
// The text of x laid out for a numeric edit mask such as
// "###########9\.99;1; ".
QString FormatByMask(const QString &mask, double x);
// Text of an integer edit field: twelve blanks and the trimmed number,
// "0" for a text that is not a (signed) integer.
QString IntegerEditText(const QString &text);
// "+", "-", "*", "/" and "0" (gives 0); any other operator gives 0. A zero
// divisor raises ProcedureError.
double ApplyOperator(const QString &op, double a, double b);
