#pragma once
// A Word document built in memory and written as .docx: paragraphs of
// runs with font name, size, bold and italic, page orientation, tables with
// borders and column widths, and the body of a template to start from.
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

struct DocxFont
{
    QString name;        // empty: the document's default
    double size = 0;     // points; 0: the default
    bool bold = false;
    bool italic = false;
};

struct DocxRun
{
    QString text; // "\n" breaks the line, "\t" is a tab
    DocxFont font;
};

enum class DocxAlign { Left, Center, Right, Justify };

struct DocxParagraph
{
    QList<DocxRun> runs;
    DocxAlign align = DocxAlign::Left;
};

struct DocxTable
{
    int rows = 0;
    int columns = 0;
    QList<double> columnWidths; // points; missing or 0: even share
    bool borders = true;
    DocxFont font;
    QList<QStringList> cells; // [row][column]

    DocxTable() = default;
    DocxTable(int rowCount, int columnCount);
    void setCell(int row, int column, const QString &text); // from 0
    QString cell(int row, int column) const;
};

class DocxDocument
{
public:
    DocxDocument();

    void setLandscape(bool landscape);
    bool landscape() const { return m_landscape; }

    void addParagraph(const QString &text, const DocxFont &font = {}, DocxAlign align = DocxAlign::Left);
    void addParagraph(const DocxParagraph &paragraph);
    void addTable(const DocxTable &table);
    // The table added last, to fill its cells.
    DocxTable *lastTable();
    int blockCount() const { return int(m_blocks.size()); }

    // Starts from a .docx or .dotx: its body, styles and page set-up are
    // kept and what is added follows its content. False (with a message) for
    // a file that is not a Word document.
    bool loadTemplate(const QString &path, QString *error = nullptr);

    // The parts of the loaded template, for callers that edit the template's
    // own content (the fill-in program); setting a missing part adds it.
    QByteArray templateEntry(const QString &name) const;
    bool hasTemplateEntry(const QString &name) const;
    void setTemplateEntry(const QString &name, const QByteArray &content);

    // Writes the document (as a document, also when it came from a
    // template); the file is replaced only when complete.
    [[nodiscard]] bool save(const QString &path, QString *error = nullptr) const;

    // The body's XML of what was added (for tests and the template merge).
    QByteArray bodyXml() const;

    // Text for XML: the characters XML forbids are dropped.
    static QString xmlSafe(const QString &text);

private:
    using Block = std::variant<DocxParagraph, DocxTable>;
    QList<Block> m_blocks;
    bool m_landscape = false;
    bool m_orientationSet = false;
    bool m_fromTemplate = false;
    QList<QPair<QString, QByteArray>> m_templateEntries;
};
