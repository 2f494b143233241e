#pragma once
// Code pages of the system's files and tables. The program's own pages
// (Windows and DOS Cyrillic) are tables of our own; every other page a
// table written elsewhere may name goes through ICU, so nothing depends on
// Qt's optional code-page support.
#include <QByteArray>
#include <QString>
#include <QStringView>

// A page by its Windows number (437, 1252, 932, 10007 ...); any number may
// be held, knownCodePage() says whether it can be read.
enum class CodePage : quint16 {
    Unknown = 0,
    Windows1251 = 1251, // Windows Cyrillic: settings, work files, new tables
    Dos866 = 866,       // DOS Cyrillic: old tables
    Latin1 = 28591,     // ISO 8859-1
    Utf8 = 65001,       // tables of GIS tools and office suites, named by a .cpg
};

// Characters the page cannot hold become "?".
QByteArray encodeText(QStringView text, CodePage page = CodePage::Windows1251);
// false, with out untouched, when a character of text is not in the page;
// *bad gets the first such character.
bool encodeTextExact(QStringView text, CodePage page, QByteArray *out, QChar *bad = nullptr);
// Bytes the page leaves undefined keep their number as a C1 control where
// the page's converter does so (as Windows reads them, and so they are
// written back as they were); others, and every byte past 0x7F of a page
// that cannot be read, become U+FFFD.
QString decodeText(const QByteArray &bytes, CodePage page = CodePage::Windows1251);
QString decodeText(const char *data, qsizetype size, CodePage page = CodePage::Windows1251);

// A converter for the page is at hand.
bool knownCodePage(CodePage page);
// One byte is one character (everything but the Far East pages and UTF-8).
bool singleByteCodePage(CodePage page);
// The page as messages name it: "1251", "866", "UTF-8".
QString codePageName(CodePage page);

// Files edited with Linux tools are UTF-8: a text that is valid UTF-8 and
// holds at least one multi-byte sequence is read as UTF-8, anything else as
// Windows Cyrillic.
bool looksLikeUtf8(const QByteArray &bytes);
QString decodeFileText(const QByteArray &bytes);
