#pragma once
// The document that the fill-in program fills: a template's main text
// opened for the few edits the instruction file asks for (find a text and
// its table cell, replace every occurrence, delete and add rows and columns,
// set cell texts, place pictures), then written as a new .docx.
#include "XmlTree.h"
#include "platform/office/DocxDocument.h"

#include <QString>

// A table cell found by its text; rows and columns count from 1.
struct FoundCell
{
    XmlNode *table = nullptr;
    int row = 0;
    int column = 0;
};

class FillDocument
{
public:
    // False (with a message) when the template is missing or not a Word
    // document.
    bool open(const QString &templatePath, QString *error = nullptr);
    [[nodiscard]] bool save(const QString &path, QString *error = nullptr);

    // The first occurrence of the text in the document (letter case
    // ignored, as Word finds by default); found only when it stands in a
    // table cell.
    bool FindTableCell(const QString &text, FoundCell *cell) const;
    // Replaces every occurrence; the number replaced.
    int ReplaceAllText(const QString &name, const QString &value);

    static int rowCount(const XmlNode *table);
    // Cells of the longest row, as Word counts the columns.
    static int columnCount(const XmlNode *table);

    // Each false (with a message) when the row or column does not exist.
    // Deleting the last row or column deletes the table; table is then null.
    [[nodiscard]] bool deleteRow(XmlNode *&table, int row, QString *error);
    [[nodiscard]] bool deleteColumn(XmlNode *&table, int column, QString *error);
    // A new empty row before the given one, shaped like it; one past the
    // last row appends a row shaped like the last.
    [[nodiscard]] bool insertRowBefore(XmlNode *table, int row, QString *error);
    // A new empty column on the right, shaped like the last one.
    [[nodiscard]] bool addColumn(XmlNode *table, QString *error);
    // The cell's whole content becomes the text; "\v" breaks the line.
    [[nodiscard]] bool setCellText(XmlNode *table, int row, int column, const QString &text, QString *error);

    // A picture in front of the text at a position on the first page
    // (points); width or height 0 takes the picture's own size.
    [[nodiscard]] bool addPicture(const QString &file, int left, int top, int width, int height, QString *error);

private:
    DocxDocument m_docx;
    XmlTree m_body;
    int m_pictures = 0;
};
