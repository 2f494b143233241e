#pragma once
// Number text of the whole system. It never passes through the C or Qt
// locale: a Russian desktop would otherwise write "," where every stored
// file and every script expects ".".
#include <QString>
#include <QStringView>
#include <optional>

namespace NumberText {

// General decimal text: up to 15 significant digits, no trailing zeros,
// fixed notation from 0.0001 up to below 1E15, exponent form outside
// ("1E15", "1E-5").
QString format(double value);

// Fixed text with the given number of decimals, rounded half to even in
// long double (as the stored amounts were rounded).
QString formatFixed(double value, int decimals);

// The same text as bytes written to out, which holds kFixedCapacity
// characters; returns the length. Up to 15 digits are written straight from
// the rounded integer, the rest as formatFixedReference does.
constexpr int kFixedCapacity = 400;
int formatFixedTo(char *out, double value, int decimals);

// The long way to the same text: the rounded double through charconv. What
// the short way must match to the byte.
QString formatFixedReference(double value, int decimals);

// Rounds to the given number of decimals, half to even, the product formed
// in long double.
double roundDigits(double value, int decimals);

// Strict reader: optional sign, digits with an optional "." fraction and an
// optional exponent, nothing else (no blanks, no ",", no inf or nan).
std::optional<double> parse(QStringView text);

} // namespace NumberText
