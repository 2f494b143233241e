#pragma once
// The code page of a table, decided in one place. dBase and FoxPro name it
// in the header's language byte; GIS tools name it in a ".cpg" file beside
// the table and leave the byte 0, as office suites and DBF libraries do for
// every page. A byte of 0 with no ".cpg" is told by the texts themselves.
#include "platform/os/TextCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>

namespace DbfFormat {

// A page as a ".cpg" file names it: "UTF-8", "utf8", "65001", "1251",
// "CP1251", "ANSI 1251", "windows-1251", "866", "cp866", "OEM 866",
// "IBM866", "88595", "ISO-8859-5", "KOI8-R". CodePage::Unknown for a text
// naming none.
CodePage codePageNamed(QByteArrayView text);

// What the texts of a table say of their page.
struct TextGuess
{
    enum Kind {
        NoText, // no letter past ASCII: nothing to tell
        Plain,  // plainly this page
        Likely, // this page fits best, but not plainly
        None,   // none of 1251, 866 and UTF-8 fits
    } kind = NoText;
    CodePage page = CodePage::Windows1251;
};
// Tells Windows Cyrillic, DOS Cyrillic and UTF-8 apart by the character
// values of a table (blanks trimmed).
TextGuess guessTextPage(const QList<QByteArrayView> &values);

struct PageChoice
{
    CodePage page = CodePage::Windows1251;
    QString problem; // not empty: the table is read-only, for this reason
    bool untold = false; // nothing names the page and no text tells it
};
// The page of a table from its language byte, the text of the ".cpg" file
// beside it (nullptr when there is none) and, only when neither names a
// page, the character values sample() gives.
PageChoice choosePage(quint8 languageByte, const QByteArray *cpg,
                      const std::function<QList<QByteArrayView>()> &sample);

// The language byte of a table written anew (packed, emptied) that was
// read in page: a byte of 0 whose page the texts told names the page from
// then on, for an emptied table has no text left to tell it. The
// program's own 1251 tables, and pages no byte names (UTF-8), keep theirs.
quint8 languageByteToWrite(quint8 languageByte, CodePage page);

} // namespace DbfFormat
