#pragma once
// Word and Excel hand-off: documents are written as files and given to the
// desktop's default program through the document opener (off under
// tests). A template is never touched: a copy is opened.
#include <QString>

// The folder of the working folder where the documents go ("OUTPUT").
QString OfficeOutputFolder();
// A new file name in the output folder for a base name and extension
// (".docx"); an existing file is never reused. The folder is made when
// missing: the empty text with error when it cannot be.
QString NewOfficeOutputFile(const QString &baseName, const QString &extension, QString *error);

// The file's text as a .docx, one paragraph per line, in the font and size
// given (texts, as the scripts pass them); opens it. Gives the empty text.
QString WordTypeTextFile(const QString &file, const QString &fontName, const QString &fontSize);
// A new document from a template that exists (a copy in the output folder,
// a .dotx becoming a .docx) opened; nothing at all when it does not exist.
QString WordDocumentFrom(const QString &templateFile);
// The same for workbooks (a .xltx becoming a .xlsx).
QString ExcelWorkbookFrom(const QString &templateFile);

// Gives a written document to the desktop; where no program opens it, a
// message says where the file is.
void HandOverDocument(const QString &file);

// True for the office documents that may be opened for a user by their
// final extension (.doc .docx .dot .dotx .rtf .odt .xls .xlsx .xlt .xltx
// .ods .csv).
bool IsOfficeDocumentName(const QString &file);
// Opens a document a user named (an attachment); anything that is not an
// office document is refused with a message, as is a missing file.
bool OpenOfficeDocument(const QString &file);
