#pragma once
// Money amounts in words, every word taken from the vocabulary file
// "Sum_Prop.sdc" of the working folder by language section, so another
// language or currency needs only a new section.
#include <QString>

// kopecksFlag 1 writes the kopecks in digits; caseMode 1 takes the currency
// words "БЕЗ ПАДЕЖЕЙ"; a blank language means "РУССКИЙ"; lineWidth above 0
// breaks the text into lines of at most that many characters. Rubles beyond
// the 32-bit range and negative amounts raise ProcedureError.
QString SumInWords(int kopecksFlag, int caseMode, const QString &language, double amount, int lineWidth);
// 1, 2 or 3 for a group of three characters (digits, perhaps after blanks).
int PluralForm(const QString &group);
// The vocabulary file read by SumInWords (a bare name: the working folder).
QString sumVocabularyFile();
