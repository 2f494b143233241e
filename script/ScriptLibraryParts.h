#pragma once
// What the units of the function library share: the numbers of the
// built-ins, the bounds of texts and arrays, and the makers of values.
#include "ScriptRunParts.h"
#include "ScriptValue.h"
#include "shell/DateProcedures.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <utility>

namespace ScriptLibraryParts {

using namespace ScriptCodes;

// Texts and arrays a script can build are bounded, so a wrong count
// cannot eat the machine's memory.
using ScriptRunParts::MaxTextLength;
constexpr qint64 MaxArrayElements = 1000000;

enum Fn {
    FnNone,
    // text
    FnAllTrim, FnSubs, FnStrTran, FnReplicate, FnSpace, FnEmpty, FnLen, FnAt, FnRat, FnChr, FnOrd, FnUpperAll,
    FnAnsiUpper, FnNumFormat, FnNumOnly, FnPadRight, FnPadLeft, FnNtoc, FnCton, FnCtod, FnIif, FnSumPropis,
    FnMacros,
    // numbers
    FnRound, FnRound5, FnInt, FnAbs, FnSqrt, FnSqr, FnLn, FnExp, FnPower, FnPi, FnSin, FnCos, FnTan, FnCotan,
    FnArcSin, FnArcCos, FnArcTan, FnMax, FnMin, FnRandomise,
    // dates
    FnDate, FnDate1, FnTime, FnDay, FnMonth, FnYear, FnMonthName, FnDow, FnBom, FnEom, FnBoy, FnKolDay,
    // arrays
    FnArray, FnArrayDelete, FnAadd, FnAfill, FnAscan, FnLenm, FnAsort,
    // files and folders
    FnFileStr, FnStrFile, FnCreateFile, FnCopyFile, FnRenameFile, FnDeleteFile, FnFileExists, FnDirName,
    FnCreateDir, FnRemoveDir, FnSetCurrentDir, FnRandomFileName, FnAllFilesDir,
    // settings and program-wide values
    FnVzaSetup, FnPolSetup, FnNazvanie, FnNetPath, FnNetUst, FnNetStation, FnClientWidth, FnClientHeight,
    FnFullWidth, FnFullHeight, FnParProg,
    // parameters
    FnFilParam, FnStrParam, FnBufParam, FnFilBuf, FnStrBuf, FnParIzFile,
    // windows and programs
    FnQuestion, FnMessage, FnChoice, FnZapros, FnCalculator, FnCalendar, FnTablica, FnRedactor, FnWordText,
    FnWinExec, FnZapuskFrm,
    // run control
    FnSleep, FnProcessMessages, FnBezPokaza, FnCursorHourglass, FnCursorDefault, FnFreeForm,
    // progress window
    FnProgressBegin, FnProgressEnd, FnProgressMax, FnProgressPos, FnProgressStep, FnProgressNext,
    FnProgressCount, FnProgressTek, FnProgressSoob, FnIndikator, FnIndikatorIndex,
};

// The built-ins by name.
const QHash<QString, int> &builtins();

using ScriptRunParts::startsValue;

inline ScriptValue str(const QString &s) { return ScriptValue::string(s); }
inline ScriptValue str(QString &&s) { return ScriptValue::string(std::move(s)); }
inline ScriptValue num(double x) { return ScriptValue::number(x); }
inline ScriptValue logical(bool b) { return ScriptValue::logical(b); }
inline ScriptValue date(const QDate &d) { return ScriptValue(DateToText(d)); }

} // namespace ScriptLibraryParts
