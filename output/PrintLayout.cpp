/*
 * Turns the directive lines in PrintLines into pages of a print model. run() prepares fonts,
 * origins and the page bottom in setUp(), measures the tables in firstPass() unless it works for
 * the preview, and then goes over the lines again to place each block. Blocks share the position x
 * and y and the current font, and newPage() moves the work to the next page. Reaching the last
 * page wanted is signalled by throwing LayoutEnd, which run() treats as a normal end. The layout
 * also writes to the program-wide job, such as the header font and the working column lists.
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

// Runs only the set-up and the measuring pass and returns what widest holds afterwards. If
// something throws halfway, the result is the value reached by then, or 0. The measuring flag is
// not cleared here.
int Layout::widestTable()
{
    measuring = true;
    widest = 0;
    try {
        setUp();
        firstPass();
    } catch (...) {
        // a failure shows in the layout proper
    }
    return widest;
}

void Layout::setUp()
{
    // Every output lays the job out on the same page, the preview's, one
    // unit a logical unit; a printer paints that page scaled to its paper
    // (PaintPrintPage), so the paper shows what the preview showed.
    sx = sy = 1.0;
    if (!preview)
        cal = ReadPrintCalibration();
    model.sx = sx;
    model.sy = sy;
    // Indents are given in centimetres at 45 units each, so 2 cm hands 90 units to the scaling and
    // 10 units of fixed border are added.
    PrintOriginX = 10 + tx_(PrintLeftIndentCm * 45.0);
    PrintOriginY = 10 + ty_(PrintTopIndentCm * 45.0);
    s = PageNumbering == 1 ? ty_(25) : 0;
    SecondCopyOffset = 0;
    pageNo = 1;
    // The header font is taken afresh from the title font each time. Adding PrintSizeAdd to the
    // header's own size instead would enlarge it again whenever set-up runs a second time.
    PrintHeaderFontName = PrintTitleFontName;
    PrintHeaderFontStyle = PrintTitleFontStyle;
    PrintHeaderFontSize = PrintTitleFontSize + PrintSizeAdd;
    PrintNumericFields = ChangeCase(PrintNumericFields, 1);
    readTotals();
    resetTextFont();
    applyFixedFont();
    // The lower limit text lines are tested against. With the page heights of the preview it is
    // 1628 - 90 = 1538 in portrait and 1120 - 30 = 1090 in landscape.
    if (!t.landscape)
        bottom = t.pageHeight - 90;
    else
        bottom = t.pageHeight - 30;
}

LayoutResult Layout::run()
{
    LayoutResult result;
    try {
        // 1. Set-up.
        setUp();

        // 2. First pass: widths and the width question.
        if (!preview) {
            firstPass();
        }

        // 3. The document begins.
        model.pages.clear();
        model.pages << PrintPage{};
        page().number = 1;
        page().scale = t.scale;
        logo();
        x = x0();
        y = y0();
        tx = ty = 0;

        // 4. Second pass.
        for (const QString &element : std::as_const(PrintLines)) {
            for (Block b : blocksOf(element)) {
                switch (b) {
                case Block::SecondCopy:
                    // Half the page plus 40: 814 + 40 = 854 on a portrait page at scale 1. logo()
                    // and pageNumber() add this offset to their vertical position.
                    SecondCopyOffset = int(t.pageHeight / 2) + ty_(40);
                    x = x0();
                    y = y0();
                    break;
                case Block::Text: textBlock(element); break;
                case Block::Table: tableBlock(element, true); break;
                case Block::Frame: box(element, false); break;
                case Block::Picture: box(element, true); break;
                }
            }
        }
    } catch (const LayoutEnd &end) {
        // page range or page limit reached: the pages so far stand
        result.stoppedAtLimit = end.atLimit;
    } catch (const ProcedureError &e) {
        // Pages laid out before the error stay in the model, since it is copied into the result on
        // this path too. Only a refusal empties them.
        result.status = LayoutResult::Status::Failed;
        result.error = e.message();
    } catch (const std::exception &e) {
        result.status = LayoutResult::Status::Failed;
        result.error = QString::fromLocal8Bit(e.what());
    } catch (const LayoutRefused &) {
        result.status = LayoutResult::Status::Refused;
        model.pages.clear();
    }
    result.model = model;
    return result;
}

// The totals asked for by PrintTotals: the columns, and whether a grand
// total follows.
void Layout::readTotals()
{
    totalsOn = grandOn = false;
    totalsValue.clear();
    if (!IsBlank(PrintTotals)) {
        totalsOn = true;
        grandOn = PrintTotals.contains(GrandTotalsWord);
        // From "FIO,SUMMA,ОБЩИЕ" this keeps "FIO,SUMMA," and grandOn is true.
        totalsValue = QString(PrintTotals).remove(GrandTotalsWord);
    }
}

// Takes the table settings out of the text and writes them to the job, so they reach tables
// handled after this text block. The name, style and size overwrite the existing entries of all
// columns; an empty list stays empty. An unknown style name changes nothing.
void Layout::readTableFontSettings(QString &text)
{
    Setting v;
    if ((v = readSetting(text, TableFontNameKey)).found)
        for (QString &n : PrintWorkFontNames)
            n = v.value;
    if ((v = readSetting(text, TableFontStyleKey)).found) {
        const int st = styleNumberOfName(v.value);
        if (st >= 0)
            for (QString &c : PrintWorkStyleCodes)
                c = styleCodeOfNumber(st);
    }
    if ((v = readSetting(text, TableFontSizeKey)).found) {
        // The size is assigned, not added to the old one, so reading the same block in both passes
        // gives the same result: 12 with an addition of 2 is 14 each time.
        const int z = TextToInteger(v.value) + PrintSizeAdd;
        for (int &n : PrintWorkFontSizes)
            n = z;
    }
    if ((v = readSetting(text, HeaderFontNameKey)).found)
        PrintHeaderFontName = v.value;
    if ((v = readSetting(text, HeaderFontStyleKey)).found) {
        const int st = styleNumberOfName(v.value);
        if (st >= 0)
            PrintHeaderFontStyle = st;
    }
    if ((v = readSetting(text, HeaderFontSizeKey)).found)
        PrintHeaderFontSize = TextToInteger(v.value) + PrintSizeAdd;
}

// Text blocks are read only for their table fonts, because a table has to be measured with the
// fonts set before it. The remaining text is discarded.
void Layout::firstPass()
{
    for (const QString &element : std::as_const(PrintLines)) {
        if (element.contains(TextKey)) {
            resetTextFont();
            QString text = QString(element).remove(TextKey);
            readTableFontSettings(text);
        }
        if (element.contains(TableKey)) {
            model.pages = {PrintPage{}}; // measuring only
            tableBlock(element, false);
        }
    }
}

void Layout::pageNumber()
{
    // A page can change in the middle of a text block, so the block's font is saved and put back;
    // the next line would otherwise come out in the size 8 bold of the page number.
    const QFont saved = font;
    setSize(font, 8);
    setStyle(font, 1);
    text(int(t.pageWidth / 2), int(PrintOriginY * 1.5) + SecondCopyOffset,
         QStringLiteral("- %1 -").arg(pageNo));
    font = saved;
}

void Layout::newPage()
{
    // Both end tests come before anything is changed, so on a throw the model still ends with the
    // last finished page. With PrintToPage 3, asking for page 4 ends the layout. A limit or
    // PrintToPage of 0 means no end.
    const int next = pageNo + 1;
    if (limit > 0 && next > limit)
        throw LayoutEnd{true};
    if (!preview && PrintToPage > 0 && PrintToPage < next)
        throw LayoutEnd{};
    pageNo = next;
    // With PrintFromPage 3, pages 1 and 2 are laid out normally and dropped when page 3 begins,
    // because only laying them out shows where page 3 starts. Page 3 keeps its number.
    if (!preview && PrintFromPage > 1 && PrintFromPage == pageNo)
        model.pages.clear(); // the document starts again with this page
    model.pages << PrintPage{};
    page().number = pageNo;
    page().scale = t.scale;
    if (PageNumbering == 1)
        pageNumber();
}

void Layout::logo()
{
    if (LogoFile.isEmpty() || PrintLogoOn != 1)
        return;
    const QString path = PathResolver::resolve(LogoFile);
    if (!QFileInfo::exists(path))
        return;
    const QImage img(path);
    if (img.isNull())
        return; // a decoration: an unreadable logo is left out
    const int w = tx_(img.width());
    const int h = ty_(img.height());
    const int margin = tx_(30);
    // On the right, a logo 200 units wide on a page of 1120 starts at 1120 - 30 - 200 = 890.
    const int left = LogoOnLeft == 1 ? margin : t.pageWidth - margin - w;
    picture(QRect(left, PrintOriginY + SecondCopyOffset, w, h), img, LogoFile);
}

void Layout::textBlock(const QString &element)
{
    resetTextFont();
    QString textPart = QString(element).remove(TextKey);
    readTableFontSettings(textPart);
    // Functions are replaced before the text is split, so a line break inside a result makes a new
    // line like any other.
    textPart = replaceTextFunctions(textPart);
    applyFixedFont();

    // Only x returns to the start here; y stays below the previous block unless the text sets its
    // own Y coordinate.
    x = x0();
    Setting v;
    if ((v = readSetting(textPart, TableXKey)).found)
        tx = tx_(TextToInteger(v.value));
    if ((v = readSetting(textPart, TableYKey)).found)
        ty = ty_(TextToInteger(v.value));
    if ((v = readSetting(textPart, BlockXKey)).found)
        x = tx_(TextToInteger(v.value)) + x0();
    if ((v = readSetting(textPart, BlockYKey)).found)
        y = ty_(TextToInteger(v.value)) + y0();

    for (QString line : splitLines(textPart)) {
        const bool pageBreak = line.contains(PageBreakMark);
        // Moving y to the bottom makes the test below succeed for certain. The line itself is then
        // emptied, so text beside the mark is not printed and the new page begins with a blank
        // line.
        if (pageBreak)
            y = bottom;
        // With a line height of 20 and a bottom of 1538, a line at y 1502 still fits, and one at
        // 1503 goes to the next page.
        if (y + int(h1() * 1.5) + 5 >= bottom) {
            newPage();
            y = y0();
            x = x0() + 5;
            y += 5;
        }
        if (pageBreak)
            line.clear();
        // A font set by one line stays in force for the following lines of the block.
        // applyFixedFont() comes after these settings, so whatever it fixes wins over them.
        if ((v = readSetting(line, LineFontNameKey)).found)
            font.setFamily(v.value);
        if ((v = readSetting(line, LineFontStyleKey)).found) {
            const int st = styleNumberOfName(v.value);
            if (st >= 0)
                setStyle(font, st);
        }
        if ((v = readSetting(line, LineFontSizeKey)).found)
            setSize(font, TextToInteger(v.value) + PrintSizeAdd);
        applyFixedFont();
        if (line.contains(QStringLiteral("&&")))
            drawMarkedLine(line, x, y);
        else
            text(x, y, line);
        y += h1();
    }
    y += ty_(25);
}

// Draws the segments of a line at their own positions. Each mark is "&&", a field of four
// characters with the offset, and the text up to the next mark: "&&0   Имя&&300 Сумма" puts "Имя"
// at bx and "Сумма" 300 units further right. Text before a first mark is given offset 0.
void Layout::drawMarkedLine(QString line, int bx, int by)
{
    static const QString mark = QStringLiteral("&&");
    if (line.indexOf(mark) != 0)
        line.prepend(QStringLiteral("&&0   "));
    while (line.contains(mark)) {
        const qsizetype p = line.indexOf(mark);
        const QString word = line.mid(p + 2, 5).trimmed();
        bool absolute = false;
        if (word == u"ЦЕНТР" || word == u"ПРАВО") {
            const QString rest = line.mid(p + 7);
            const qsizetype next = rest.indexOf(mark);
            const QString segment = (next < 0 ? rest : rest.left(next)).trimmed();
            int n;
            if (word == u"ЦЕНТР")
                n = int((t.pageWidth - width(segment + QString(6, u' '), font)) / 2.0 / sx);
            else
                n = int((t.pageWidth - (width(segment, font) + 10)) / sx);
            // Rewrites the word as a numeric mark, so the code below handles both kinds. The three
            // blanks fill the four-character field even for a one-digit number. For a text 200
            // wide on a page of 1120, right alignment gives 1120 - 210 = 910, counted from the
            // page edge and not from bx.
            line = mark + QString::number(n) + QStringLiteral("   ") + rest;
            absolute = true;
        }
        const qsizetype q = line.indexOf(mark);
        const int n = TextToInteger(line.mid(q + 2, 4));
        const int px = absolute ? tx_(n) : tx_(n) + bx;
        const QString rest = line.mid(q + 6);
        const qsizetype next = rest.indexOf(mark);
        text(px, by, (next < 0 ? rest : rest.left(next)).trimmed());
        if (next < 0)
            break;
        // Keeps one character in front of the next mark; it is not drawn again, as drawing starts
        // after the mark.
        line = rest.mid(std::max<qsizetype>(0, next - 1));
    }
}

void Layout::box(const QString &element, bool isPicture)
{
    const BoxSpec b = parseBox(element, isPicture ? PictureKey : FrameKey);
    if (!isPicture) {
        const int fx = tx_(b.left) + x0();
        const int fy = ty_(b.top) + y0();
        int X2, Y2;
        if (preview) {
            X2 = b.left + b.width + x0();
            Y2 = b.top + b.height + y0();
        } else {
            // The two products are cut to whole units one by one: with a factor of 1.1, left 5 and
            // width 15 give 5 + 16 = 21, not 22.
            X2 = int(b.left * sx * cal.tkfw) + int(b.width * sx * cal.tkfw) + x0();
            Y2 = int(b.top * sy * cal.tkfh) + int(b.height * sy * cal.tkfh) + y0();
        }
        line(fx, fy, X2, fy);
        line(X2, fy, X2, Y2);
        line(X2, Y2, fx, Y2);
        line(fx, Y2, fx, fy);
        return;
    }
    const QString path = PathResolver::resolve(b.file);
    const QImage img(path);
    // Unlike a logo, a picture of the document is required: the error reaches run(), which reports
    // the layout as failed.
    if (img.isNull())
        throw ProcedureError(QStringLiteral("Не удается загрузить рисунок %1").arg(b.file));
    const int left = tx_(b.left) + x0();
    const int top = ty_(b.top) + y0();
    picture(QRect(left, top, tx_(b.width), ty_(b.height)), img, b.file);
}

} // namespace PrintLayout
