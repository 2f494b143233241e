#pragma once
// The real office suite and PDF reader as checkers of what we write:
// LibreOffice's headless Writer and Calc convert our .docx and .xlsx to text
// and CSV, pdftotext reads our PDFs. LibreOffice starts slowly, so files go
// to it in one call per target format. Each call uses a profile of its own
// in a temporary folder, never the user's.
#include <QString>
#include <QStringList>

namespace OfficeSuite {

QString soffice();   // empty when LibreOffice is not installed
QString pdftotext(); // empty when poppler-utils is not installed

// Converts the files into outDir with the filter ("txt:Text (encoded):UTF8",
// "csv:Text - txt - csv (StarCalc):44,34,76"); true when every converted
// file is there. log gets LibreOffice's output.
bool convert(const QStringList &files, const QString &filter, const QString &outDir, QString *log = nullptr);

// The converted file's UTF-8 text (same base name, the new extension).
QString convertedText(const QString &file, const QString &outDir, const QString &extension);

// The text of a PDF, page layout kept; empty on failure.
QString pdfText(const QString &pdf);

} // namespace OfficeSuite
