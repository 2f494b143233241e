/*
 * Lays out a database table as a ruled grid with headers, rows, page subtotals and a grand total.
 * tableBlock runs in two ways: without drawing it only works out widths and may ask whether to go
 * on, and with drawing it places the rows. Columns too wide for one page are split into bands, and
 * each band is printed as a table of its own by narrowing the shared work lists, which the helpers
 * read directly. The helpers also share the cursor: after a header or a row, y stands 5 units
 * below the last rule, and code that closes a grid steps back those 5 first.
 */
#include "PrintLayout.h"

#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "shell/Colours.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TFormVopr.h"
#include "shell/TextProcedures.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <memory>

using namespace PrintDirectives;

namespace PrintLayout {

// --- tables ---

void Layout::normaliseWorkLists()
{
    // The field names decide the number of columns. Shorter lists are filled up with defaults
    // because the code below reads them by position without checking; longer lists are left as
    // they are.
    const qsizetype n = PrintWorkFieldNames.size();
    while (PrintWorkTitles.size() < n)
        PrintWorkTitles << QString();
    while (PrintWorkWidths.size() < n)
        PrintWorkWidths << 0;
    while (PrintWorkFontNames.size() < n)
        PrintWorkFontNames << SystemWindow::interfaceFont().family();
    while (PrintWorkStyleCodes.size() < n)
        PrintWorkStyleCodes << QString();
    while (PrintWorkFontSizes.size() < n)
        PrintWorkFontSizes << 10;
}

void Layout::setColumnFont(int i, bool bold)
{
    // A negative number means the code names no style, and the style already in the font stays.
    const int st = styleNumberOfCode(PrintWorkStyleCodes.at(i));
    if (st >= 0)
        setStyle(font, st);
    font.setFamily(PrintWorkFontNames.at(i));
    setSize(font, PrintWorkFontSizes.at(i));
    // Applied last because it replaces the column's own style: an italic column turns plain bold
    // in a bold row.
    if (bold)
        setStyle(font, 1);
}

void Layout::header(int D)
{
    x = x0();
    line(x0(), y, x0() + D, y);
    x = x0() + 5;
    y += 5;
    // Set before h1() is read below, so the height of the header follows the header font and not
    // the font of the last row.
    font = headerFont();
    for (int i = 0; i < PrintWorkFieldNames.size(); ++i) {
        text(x, y, PrintWorkTitles.at(i));
        // Each column takes its width plus 10, which is 5 units of space on either side of its
        // text.
        x += PrintWorkWidths.at(i) + 10;
    }
    // With a font height of 16 the header takes 5 + 24 + 5 = 34 units, and y ends where the text
    // of the first row goes.
    y += int(h1() * 1.5);
    line(x0(), y, x0() + D, y);
    x = x0() + 5;
    y += 5;
}

// Draws from top down to the current y, so callers must first set y on the last rule of the grid.
void Layout::verticalLines(int top, int D)
{
    Q_UNUSED(D)
    line(x0(), top, x0(), y);
    int boundary = x0();
    for (int i = 0; i < PrintWorkFieldNames.size(); ++i) {
        const int w = PrintWorkWidths.at(i);
        const int previous = boundary;
        boundary += w + 10;
        // A column of width 5 or less is filled with close vertical lines instead of getting a
        // boundary line. With w = 3 and the column starting at 100, seven lines run from 101 to
        // 107, and the next column starts at 113.
        if (w <= 5) {
            for (int k = 0; k < w + 4; ++k) {
                PageItem it;
                it.kind = PageItem::Kind::Line;
                it.line = QLine(previous + 1 + k, top, previous + 1 + k, y);
                it.penWidth = 1;
                page().items << it;
            }
        } else {
            line(boundary, top, boundary, y);
        }
    }
}

void Layout::totalsRow(const QList<Column> &cols, const QString &label,
                       QList<double> &sums, bool reset, int D)
{
    // The added comma lets every number be searched for with a comma on both sides. "1, 3,4"
    // becomes "1,3,4,": the label column is 1 and the summed part is ",3,4,", in which ",3,"
    // matches column 3 but could not match 13.
    const QString value = QString(totalsValue).remove(u' ') + u',';
    const qsizetype comma = value.indexOf(u',');
    const int labelColumn = TextToInteger(value.left(comma));
    const QString summed = value.mid(comma);
    for (int i = 0; i < cols.size(); ++i) {
        setColumnFont(i, false);
        const int number = i + 1;
        // The label wins: a column that is both label and summed shows only the label. Summed
        // columns print only if their field is a float.
        if (number == labelColumn)
            text(x, y, label);
        else if (summed.contains(u',' + QString::number(number) + u',') && cols.at(i).isFloat) {
            double v = sums.at(i);
            const double eps = 0.0001;
            // A positive remainder of at most 0.0001 counts as zero, and a zero sum is left blank.
            if (v > 0 && v <= eps)
                v = 0;
            if (v != 0) {
                const QString s = cols.at(i).isInteger ? NumberText::format(v)
                                                       : GroupThousands(NumberText::format(v), 1).trimmed();
                text(x + PrintWorkWidths.at(i) - width(s, font), y, s);
            }
        }
        // Page subtotals start again from zero after printing; the grand total is printed without
        // clearing.
        if (reset)
            sums[i] = 0;
        x += PrintWorkWidths.at(i) + 10;
    }
    x = x0();
    y += int(hBold() * 1.5);
    line(x0(), y, x0() + D, y);
    x = x0() + 5;
    y += 5;
}

// The totals setting of a band of columns: the label column and the summed
// columns renumbered within the band; a band without the label column
// labels its first column when that one is not summed.
static QString bandTotals(const QString &totals, const QList<int> &band)
{
    // For "1,3,5" and a band holding columns 1 and 5 (indexes 0 and 4), the label stays 1, column
    // 3 drops out and column 5 becomes 2, giving "1,2". For "1,3" and a band of columns 3 and 4
    // the label is absent and the first column is summed, so the result is "0,1" and no label is
    // printed.
    const QString value = QString(totals).remove(u' ') + u',';
    const qsizetype comma = value.indexOf(u',');
    bool ok = false;
    const int label = value.left(comma).toInt(&ok);
    QStringList summed;
    for (const QString &item : value.mid(comma + 1).split(u',', Qt::SkipEmptyParts)) {
        // The band holds indexes from 0 while the setting counts from 1. An item that is no number
        // reads as 0, is looked up as -1 and is never found.
        const int at = int(band.indexOf(item.toInt() - 1));
        if (at >= 0)
            summed << QString::number(at + 1);
    }
    int local = ok ? int(band.indexOf(label - 1)) + 1 : 0;
    if (local == 0 && !summed.contains(QStringLiteral("1")))
        local = 1;
    return QString::number(local) + u',' + summed.join(u',');
}

// Both ways of calling share the preparation down to the bands, so the question is asked about the
// same widths that are later drawn. A call without drawing returns before it touches the cursor or
// the origin. A refusal leaves through LayoutRefused.
void Layout::tableBlock(const QString &element, bool drawing)
{
    // 5.1
    PrintTableFile = QString(element).remove(TableKey).trimmed();
    const QString tableText = PrintTableFile;
    // The block's own offset shifts the global origin only while drawing; the end of the method
    // takes the shift back, and the early returns come only when it was never made.
    if (drawing) {
        if (tx != 0)
            PrintOriginX += tx;
        if (ty != 0)
            y = int(PrintOriginY * 1.5) + ty + s + SecondCopyOffset;
    }
    // 5.2 the specification
    const bool spec = isTableSpec(tableText);
    if (spec) {
        applyTableSpec(parseTableSpec(tableText));
        readTotals();
    }
    normaliseWorkLists();
    // Column widths are page units as they stand: the grid's pixels on a
    // page measured at the screen's resolution.

    DbfTable table;
    const QList<int> fields = openJobTable(table, int(PrintWorkFieldNames.size()));
    QList<Column> cols;
    for (int k = 0; k < fields.size(); ++k) {
        Column c;
        c.field = PrintWorkFieldNames.at(k);
        c.index = fields.at(k);
        c.isFloat = table.field(c.index).kind() == FieldKind::Float;
        c.isInteger = PrintNumericFields.contains(ChangeCase(c.field, 1) + u',');
        cols << c;
    }
    // Optional fields steer the look of a row: a filled JIR makes it bold, a dash in LRAZDEL turns
    // it into a separator, FON gives the background and COLOR the text colour. A negative index
    // means the table lacks the field.
    const int jir = table.fieldIndex(QStringLiteral("JIR"));
    const int razdel = table.fieldIndex(QStringLiteral("LRAZDEL"));
    const int fon = table.fieldIndex(QStringLiteral("FON"));
    const int colour = table.fieldIndex(QStringLiteral("COLOR"));

    auto numberText = [&](int i, double v) {
        const double eps = 0.0001;
        if (v > 0 && v <= eps)
            v = 0;
        if (v == 0)
            return QString();
        return cols.at(i).isInteger ? NumberText::format(v) : GroupThousands(NumberText::format(v), 1).trimmed();
    };

    // 5.4 totals
    const int n = int(cols.size());
    // Grand sums are gathered before any row is drawn, because the column fit below must leave
    // room for them.
    QList<double> pageSums(n, 0.0), grandSums(n, 0.0);
    if (totalsOn) {
        for (bool ok = table.first(); ok && !table.eof(); ok = table.next())
            for (int i = 0; i < n; ++i)
                if (cols.at(i).isFloat)
                    grandSums[i] += table.number(cols.at(i).index);
    }
    // 5.5 column fit
    if (CompressColumns == 1) {
        // The given widths are replaced: each column starts at the width of its title and grows to
        // its widest cell. A title of 40 with cells of 55 and 30 gives 55.
        const QFont hf = headerFont();
        for (int i = 0; i < n; ++i)
            PrintWorkWidths[i] = width(PrintWorkTitles.at(i), hf);
        for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
            for (int i = 0; i < n; ++i) {
                setColumnFont(i, false);
                const QString s = cols.at(i).isFloat
                                      ? GroupThousands(NumberText::format(table.number(cols.at(i).index)), 1).trimmed()
                                      : table.text(cols.at(i).index);
                PrintWorkWidths[i] = std::max(PrintWorkWidths.at(i), width(s, font));
            }
        }
        if (totalsOn) {
            const QString value = QString(totalsValue).remove(u' ') + u',';
            const int labelColumn = TextToInteger(value.left(value.indexOf(u',')));
            for (int i = 0; i < n; ++i) {
                setColumnFont(i, false);
                if (i + 1 == labelColumn)
                    PrintWorkWidths[i] = std::max(PrintWorkWidths.at(i), width(QStringLiteral("  Итого по листу"), font));
                // Columns without sums hold 0 here, which formats as empty text and so widens
                // nothing.
                PrintWorkWidths[i] = std::max(PrintWorkWidths.at(i), width(numberText(i, grandSums.at(i)), font));
            }
        }
    }
    // 5.6 Columns that do not fit the page continue on the following pages:
    // bands of whole columns, each as wide as the page allows, one after
    // the other, every band with its header, all the rows and, first, the
    // columns that name the rows (while they take at most half the page).
    const int room = t.pageWidth - PrintOriginX;
    QList<QList<int>> bands;
    {
        // Repeated columns are taken while twice their total fits the room. With a room of 700 and
        // widths of 190 and 200, the first passes (2 × 200 = 400) and the second stops the loop (2
        // × 410 = 820).
        QList<int> names;
        int namesWidth = 0;
        for (int i = 0; i < rowNameColumns(PrintWorkFieldNames); ++i) {
            if (2 * (namesWidth + PrintWorkWidths.at(i) + 10) > room)
                break;
            names << i;
            namesWidth += PrintWorkWidths.at(i) + 10;
        }
        QList<int> band;
        int used = 0;
        for (int i = 0; i < n; ++i) {
            const int w = PrintWorkWidths.at(i) + 10;
            // A band closes only once it holds a column beyond the repeated ones, so a column
            // wider than the page still gets a band. With a room of 700, one name column of 200
            // and three of 250, gaps included, the first band takes the name and two columns
            // (exactly 700), and the second the name and the last.
            if (band.size() > (bands.isEmpty() ? 0 : names.size()) && used + w > room) {
                bands.append(band);
                band = names;
                used = namesWidth;
            }
            if (!bands.isEmpty() && names.contains(i))
                continue;
            band << i;
            used += w;
        }
        bands.append(band);
    }
    int D = 0;
    for (int i = 0; i < n; ++i)
        D += PrintWorkWidths.at(i) + 10;
    // Must come before the question below, as measuring asks nothing.
    if (!drawing && measuring) {
        widest = std::max(widest, PrintOriginX + D);
        return;
    }
    if (!drawing) {
        // Asked as ever; a confirmed print carries the columns that do not
        // fit over onto the following pages.
        if (t.pageWidth < PrintOriginX + D) {
            const int answer = AskQuestion(QStringLiteral("Ширина выводимого документа больше"),
                                           QStringLiteral("ширины страницы при заданных условиях"),
                                           QStringLiteral("Подтвердите печать или откажитесь"), QString());
            if (answer == 2)
                throw LayoutRefused{};
        }
        return;
    }

    // 5.7-5.12 the table of the columns in hand (cols and the work lists)
    auto tableRows = [&] {
        const int n = int(cols.size());
        // 5.7 header here or with the first row
        int tableTop;
        {
            // The header goes here only if about four lines fit: with a height of 16 that takes 96
            // + 10 units above bottom. Otherwise y is set to bottom, so the first row finds no
            // room and breaks the page, which draws the header there.
            const int h = h1();
            if (y + int(h * 1.5 * 4) + 10 < bottom) {
                tableTop = y - y0();
                header(D);
            } else {
                y = bottom;
                // The 5 matches the step back in breakPage, so the vertical lines left on the old
                // page have no length.
                tableTop = bottom - y0() - 5;
            }
        }

        // The vertical lines must be drawn before newPage(), since items go to the last page and
        // the lines end at the y of the old one. On the new page the grid begins at y0(), so
        // tableTop becomes 0.
        auto breakPage = [&] {
            x = x0();
            y -= 5;
            verticalLines(y0() + tableTop, D);
            newPage();
            x = x0();
            y = y0();
            tableTop = 0;
            header(D);
        };

        // 5.8 rows
        QStringList rowTexts(n);
        bool pageTotalled = false;
        for (bool ok = table.first(); ok && !table.eof(); ok = table.next()) {
            // 5.10.1
            QString Q = QStringLiteral("1");
            int mark = 0;
            for (int i = 0; i < n; ++i) {
                rowTexts[i] = table.text(cols.at(i).index);
                if (!IsBlank(rowTexts.at(i)))
                    Q = rowTexts.at(i);
                if (Q.contains(PageBreakMark))
                    mark = totalsOn ? 2 : 1;
            }
            const bool bold = jir >= 0 && !IsBlank(table.text(jir));
            // 5.10.2-3
            const int r = int(hBold() * 1.5);
            // A page whose subtotal has been printed for want of room takes no
            // more rows, or it would carry a second subtotal.
            if (y + r + 10 >= bottom || mark == 1 || pageTotalled)
                breakPage();
            pageTotalled = false;
            // 5.10.4
            if (mark != 2) {
                const QString sep = razdel >= 0 ? table.text(razdel) : QString();
                if (sep.contains(u'-')) {
                    fontColour = Qt::black;
                    brush = Qt::white;
                    x = x0();
                    y -= 5;
                    // "2-" gives two rules, "3-" three, and other text with a dash one. With y at
                    // 105, "2-" steps back to 100, draws at 104 and 108, and leaves y at 113.
                    const int k = sep.trimmed() == u"2-" ? 2 : sep.trimmed() == u"3-" ? 3 : 1;
                    for (int j = 0; j < k; ++j) {
                        y += pen();
                        line(x0(), y, x0() + D, y);
                    }
                    x = x0() + 5;
                    y += 5;
                } else {
                    if (fon >= 0 && !IsBlank(table.text(fon))) {
                        brush = ColorFromValue(ColorByName(ChangeCase(table.text(fon), 1)));
                        rect(x0(), y - 4, x0() + D, y + int(h1() * 1.5), Qt::black, brush);
                    }
                    if (colour >= 0 && !IsBlank(table.text(colour)))
                        fontColour = ColorFromValue(ColorByName(ChangeCase(table.text(colour), 1)));
                    for (int i = 0; i < n; ++i) {
                        setColumnFont(i, bold);
                        // Painted from this column to the right edge, after the text of the
                        // previous column and before its own, so that a long text is covered where
                        // it runs over its boundary.
                        rect(x - 5, y, x0() + D, y + int(h1() * 1.5), brush, brush);
                        if (cols.at(i).isFloat) {
                            const double v = table.number(cols.at(i).index);
                            const QString s = numberText(i, v);
                            if (!s.isEmpty())
                                text(x + PrintWorkWidths.at(i) - width(s, font), y, s);
                            // The value itself is added, not its printed form, so amounts too
                            // small to show still count.
                            pageSums[i] += v;
                        } else {
                            text(x, y, rowTexts.at(i));
                        }
                        x += PrintWorkWidths.at(i) + 10;
                    }
                    x = x0();
                    y += int(hBold() * 1.5);
                    // Colours are put back after each row, or the next row without its own would
                    // inherit them.
                    fontColour = Qt::black;
                    brush = Qt::white;
                    line(x0(), y, x0() + D, y);
                    x = x0() + 5;
                    y += 5;
                }
            }
            // 5.10.5
            if (totalsOn) {
                const int r2 = int(hBold() * 1.5);
                // Asks whether another row and its subtotal would still fit: with r2 = 24 that is
                // 68 units. If not, the subtotal is printed now and pageTotalled sends the next
                // row to a new page.
                const bool full = y + 2 * r2 + 20 >= bottom;
                if (full || mark == 2)
                    totalsRow(cols, QStringLiteral("  Итого по листу"), pageSums, true, D);
                pageTotalled = full;
            }
        }
        // 5.12 end of the table; a last page closed by its subtotal gets no second one
        if (totalsOn) {
            if (!pageTotalled)
                totalsRow(cols, QStringLiteral("  Итого по листу"), pageSums, true, D);
            if (grandOn)
                totalsRow(cols, QStringLiteral("  Всего"), grandSums, false, D);
        }
        x = x0();
        y -= 5;
        verticalLines(y0() + tableTop, D);
    };

    // Every band is picked from these full copies, because the band before it has overwritten the
    // work lists, the columns and the totals setting.
    const QStringList allNames = PrintWorkFieldNames, allTitles = PrintWorkTitles, allStyles = PrintWorkStyleCodes,
                      allFonts = PrintWorkFontNames;
    const QList<int> allWidths = PrintWorkWidths, allSizes = PrintWorkFontSizes;
    const QList<Column> allCols = cols;
    const QList<double> allGrand = grandSums;
    const QString allTotals = totalsValue;
    const int firstRow = y;
    for (int b = 0; b < bands.size(); ++b) {
        const QList<int> &band = bands.at(b);
        if (bands.size() > 1) {
            const auto pick = [&band](const auto &all) {
                std::remove_cvref_t<decltype(all)> part;
                for (int i : band)
                    part << all.at(i);
                return part;
            };
            PrintWorkFieldNames = pick(allNames);
            PrintWorkTitles = pick(allTitles);
            PrintWorkStyleCodes = pick(allStyles);
            PrintWorkFontNames = pick(allFonts);
            PrintWorkWidths = pick(allWidths);
            PrintWorkFontSizes = pick(allSizes);
            cols = pick(allCols);
            grandSums = pick(allGrand);
            // Sums are indexed by place within the band, so the list must have the band's length
            // and start at zero.
            pageSums = QList<double>(band.size(), 0.0);
            totalsValue = bandTotals(allTotals, band);
            D = 0;
            for (int w : std::as_const(PrintWorkWidths))
                D += w + 10;
            // Each further band starts on a new page, where tableRows reads the table again from
            // its first record.
            if (b > 0) {
                newPage();
                x = x0();
                y = y0();
            } else {
                y = firstRow;
            }
        }
        tableRows();
    }
    // The work lists and the totals setting outlive this method, so they must describe the whole
    // table again and not just its last band.
    if (bands.size() > 1) {
        PrintWorkFieldNames = allNames;
        PrintWorkTitles = allTitles;
        PrintWorkStyleCodes = allStyles;
        PrintWorkFontNames = allFonts;
        PrintWorkWidths = allWidths;
        PrintWorkFontSizes = allSizes;
        totalsValue = allTotals;
    }
    y += ty_(25);
    // Takes back the shift made at the start and clears the offset, so that it applies to one
    // block only.
    PrintOriginX -= tx;
    tx = ty = 0;
}

} // namespace PrintLayout
