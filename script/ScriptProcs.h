#pragma once
// Text, number and date helpers of the interpreter that sit below the
// shared procedures: exact trims, whole-number reading, file text.
#include <QString>
#include <optional>

namespace ScriptProcs {

// Blanks (code 32) only.
QString trimBlanks(const QString &text);
// Everything of code 32 and below.
QString trimControls(const QString &text);

// A whole number as the platform reads one: optional blanks before, an
// optional sign, digits. Nothing when the text is no whole number.
std::optional<qint64> parseWhole(const QString &text);

} // namespace ScriptProcs
