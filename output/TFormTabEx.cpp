/*
 * Exports the current print job to an Excel workbook in one go: creating the object runs
 * everything. FormCreate wraps run and turns a ProcedureError into a message. run reads the job
 * from the shared Print... lists, opens the job's table, and writes the text before, the titles,
 * the records and the text after, strictly downwards with one row counter. Column widths are
 * gathered on the way and set once the records are done. The file name is kept only after a
 * successful save, for lastOutputFile and the hand-over.
 */
#include "TFormTabEx.h"

#include "PrintJob.h"
#include "platform/db/DbfTable.h"
#include "platform/office/XlsxWorkbook.h"
#include "shell/NumberProcedures.h"
#include "shell/OfficeProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QThread>

#include <cmath>
#include <vector>

using namespace PrintDirectives;

namespace {

QString &lastFile()
{
    static QString file;
    return file;
}

constexpr int TextCellLimit = 500;
// Widest column of an export, in characters: long texts wrap beyond it.
constexpr int MaxColumnChars = 60;

// Writes a text into column B from row on, a row per line; each line is
// kept to its first 500 characters. Returns the text's last line.
QString writeText(XlsxWorkbook &book, int &row, QString text)
{
    const QString br = QStringLiteral("\r\n");
    while (text.contains(br)) {
        const qsizetype at = text.indexOf(br);
        book.writeText(row - 1, 1, text.left(at));
        ++row;
        text = AllTrim(text.mid(at + 2));
        // A second line break straight after the first stands for an empty line and gets an empty
        // row of its own.
        if (text.startsWith(br)) {
            book.writeText(row - 1, 1, QString());
            ++row;
            text = AllTrim(text.mid(2));
        }
        const qsizetype next = text.indexOf(br);
        if ((next < 0 ? text.size() : next) > TextCellLimit)
            text = text.left(TextCellLimit) + (next < 0 ? QString() : text.mid(next));
    }
    book.writeText(row - 1, 1, text);
    ++row;
    return text;
}

} // namespace

void ShowExcelExport()
{
    {
        // The inner block ends the worker's life before the memory is handed back below.
        TFormTabEx worker;
    }
    // A large workbook leaves its memory with the allocator: give it back.
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QString TFormTabEx::lastOutputFile() { return lastFile(); }

// A to Z and then AA to EZ, 26 + 5 * 26 = 156 names. run exports no more columns than there are
// names here.
QStringList TFormTabEx::columnLetters()
{
    QStringList names;
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QString(QChar(c));
    for (char first = 'A'; first <= 'E'; ++first)
        for (char c = 'A'; c <= 'Z'; ++c)
            names << QString(QChar(first)) + QChar(c);
    return names;
}

// Strips the print directives that mean nothing in a sheet. Of each key the first occurrence goes,
// with its value up to "]"; without a closing bracket it stays. "КООРДИНАТА.[10]Итог" becomes
// "Итог".
QString TFormTabEx::prepareText(const QString &input)
{
    QString text = replaceTextFunctions(input);
    for (const QString &key : {LineFontNameKey, LineFontStyleKey, LineFontSizeKey, QStringLiteral("КООРДИНАТА.")}) {
        const qsizetype at = text.indexOf(key);
        if (at < 0)
            continue;
        const qsizetype end = text.indexOf(u']', at + key.size());
        if (end >= 0)
            text.remove(at, end - at + 1);
    }
    const QString tab = QStringLiteral("&&");
    // Each pass takes out at least one "&&", so the loop ends. The marks for centre and right are
    // dropped, seven characters each; any other is read as a four-character position and becomes a
    // space per 8 units: "&&0040" turns into five spaces.
    while (text.contains(tab)) {
        qsizetype at = text.indexOf(tab);
        if (text.mid(at + 2, 5).trimmed() == u"ЦЕНТР")
            text.remove(at, 7);
        at = text.indexOf(tab);
        if (at >= 0 && text.mid(at + 2, 5).trimmed() == u"ПРАВО")
            text.remove(at, 7);
        at = text.indexOf(tab);
        if (at >= 0) {
            const int n = TextToInteger(text.mid(at + 2, 4));
            text.replace(at, qMin<qsizetype>(6, text.size() - at), QString(qMax(0, n / 8), u' '));
        }
    }
    return text;
}

void TFormTabEx::NumberWidth::add(double value)
{
    // Keeps just the two extremes, since with fixed decimals the longest text belongs to one of
    // them. signbit also puts -0.0 among the negatives, where its minus sign is counted.
    if (std::signbit(value))
        m_negative = qMax(m_negative, -value);
    else
        m_largest = qMax(m_largest, value);
}

// With 1234.5 and -99 added the texts are "1234.50" and "-99.00", so the result is 7. With nothing
// added it is 0, which run takes as no demand on the width.
int TFormTabEx::NumberWidth::length() const
{
    int n = 0;
    if (m_largest >= 0)
        n = int(QString::number(m_largest, 'f', 2).size());
    if (m_negative >= 0)
        n = qMax(n, int(QString::number(-m_negative, 'f', 2).size()));
    return n;
}

TFormTabEx::TFormTabEx(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormTabEx"));
    setWindowTitle(QStringLiteral("Перенос в Excel"));
    FormCreate();
}

void TFormTabEx::FormCreate()
{
    try {
        run();
    } catch (const ProcedureError &e) {
        // A failed run leaves this object without a file, while lastFile still names the last
        // export that succeeded.
        m_file.clear();
        Seams::showMessage(e.message());
    }
}

void TFormTabEx::run()
{
    // 1. Working copies of the master lists.
    PrintWorkFieldNames = PrintFieldNames;
    PrintWorkTitles = PrintTitles;
    PrintWorkWidths = PrintWidths;
    const QStringList letters = columnLetters();
    const int columns = int(qMin<qsizetype>(PrintWorkTitles.size(), letters.size()));

    // The table first: a run that cannot read it writes no workbook.
    DbfTable table;
    const QList<int> fields = openJobTable(table, columns);
    const QString before = prepareText(PrintTextBefore);
    const QString after = prepareText(PrintTextAfter);

    // 2-4. One sheet, its page set-up; texts and titles large and bold.
    // Rows go out from the top down, one at a time in memory.
    XlsxWorkbook book(XlsxWorkbook::Rows::InOrder);
    if (!book.isValid())
        throw ProcedureError(QStringLiteral("Не удается создать книгу Excel"));
    book.addSheet();
    book.setMargins(30, 30, 40, 30);
    book.setPrintGridLines(true);
    XlsxStyle style;
    style.fontSize = 15;
    style.bold = true;
    style.align = XlsxAlign::General;
    book.setDefaultStyle(style);

    // 5. Text before.
    int row = 1;
    PrintTextBefore = writeText(book, row, before);
    // 6. Title row. A column is as wide as the grid had it, and wider where
    // its title or a value needs more (a date never shows as "###").
    QList<int> chars(columns, 0);
    for (int k = 0; k < columns; ++k) {
        const int w = k < PrintWorkWidths.size() ? PrintWorkWidths.at(k) : 0;
        // A grid width of 120 gives 15; a title of 12 characters asks for 12 * 3 / 2 + 1 = 19, so
        // 19 wins. A column without a stored width counts as 0 and goes by its title.
        chars[k] = qMax(w / 8, int(PrintWorkTitles.at(k).trimmed().size()) * 3 / 2 + 1);
        book.writeText(row - 1, k, PrintWorkTitles.at(k));
    }
    ++row;

    // 7. Progress.
    WindowRegistry::Progress progress;
    progress.setMaximum(table.recordCount());
    // 8-9. Records, each value as its own type.
    style.fontSize = 10;
    style.bold = false;
    book.setDefaultStyle(style);
    // Each column's way chosen once; values read from the records' bytes.
    enum class Way { Number, Date, PlainText, Other };
    QList<Way> ways;
    QList<FieldDef> defs;
    for (int k = 0; k < columns; ++k) {
        const FieldDef def = table.field(fields.at(k));
        defs << def;
        switch (def.kind()) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Float: ways << Way::Number; break;
        // Type 'D' can be read straight from the record as a date. Other date kinds take the
        // slower way through a QVariant.
        case FieldKind::Date: ways << (def.type == 'D' ? Way::Date : Way::Other); break;
        default: ways << (def.type == 'C' ? Way::PlainText : Way::Other); break;
        }
    }
    std::vector<NumberWidth> numberWidths(static_cast<size_t>(columns));
    const int records = table.recordCount();
    for (int r = 0; r < records; ++r, ++row) {
        const char *raw = table.rowRecord(r);
        if (!raw)
            break;
        for (int k = 0; k < columns; ++k) {
            const int f = fields.at(k);
            int length = 0;
            switch (ways.at(k)) {
            case Way::Number: {
                const QVariant v = table.fieldValue(raw, f);
                // An empty field leaves its cell unwritten and has no say in the width.
                if (v.isNull())
                    continue;
                book.writeNumber(row - 1, k, v.toDouble());
                numberWidths[size_t(k)].add(v.toDouble());
                continue;
            }
            case Way::Date: {
                const QDate date = table.fieldDate(raw, f);
                if (!date.isValid())
                    continue;
                book.writeDate(row - 1, k, date);
                length = 10;
                break;
            }
            case Way::PlainText: {
                const QString text = table.fieldText(raw, f);
                book.writeText(row - 1, k, text);
                length = int(QStringView(text).trimmed().size());
                break;
            }
            case Way::Other: {
                const QVariant v = table.fieldValue(raw, f);
                if (v.isNull())
                    continue;
                if (defs.at(k).kind() == FieldKind::Date) {
                    book.writeDate(row - 1, k, v.toDate());
                    length = 10;
                } else {
                    const QString text = Dataset::valueText(defs.at(k), v);
                    book.writeText(row - 1, k, text);
                    length = int(QStringView(text).trimmed().size());
                }
                break;
            }
            }
            // Two characters of room are added, up to the limit: a date of 10 asks for 12. Numbers
            // never get here; their widths are settled after the loop from the extremes, which
            // saves formatting each value.
            chars[k] = qMax(chars[k], qMin(length + 2, MaxColumnChars));
        }
        progress.step();
    }
    (void)table.close(); // only read
    for (int k = 0; k < columns; ++k) {
        if (ways.at(k) == Way::Number && numberWidths[size_t(k)].length() > 0)
            chars[k] = qMax(chars[k], qMin(numberWidths[size_t(k)].length() + 2, MaxColumnChars));
        // The limit holds for the final width too, so a very wide grid column or a long title is
        // also cut to 60.
        book.setColumnWidth(k, qMin(chars[k], MaxColumnChars));
    }
    // 10. Text after.
    PrintTextAfter = writeText(book, row, after);

    // 11. The workbook for the user.
    if (!Seams::headless())
        QThread::msleep(100);
    QString error;
    const QString file = NewOfficeOutputFile(QStringLiteral("Таблица"), QStringLiteral(".xlsx"), &error);
    // Throwing here skips the lines below, so a file that was not saved is neither remembered nor
    // handed over.
    if (file.isEmpty() || !book.save(file, &error))
        throw ProcedureError(error);
    m_file = file;
    lastFile() = file;
    HandOverDocument(file);
}
