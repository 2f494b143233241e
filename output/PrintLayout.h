/*
 * Turns a print job into a model of pages made of text, line, rectangle and picture items instead
 * of painting them directly. Layout measures text on a tiny image that carries the target's
 * resolution, and its drawing helpers append items to the last page of the model. The cursor, the
 * current font and the colours are members, so each block starts from what the previous one left.
 * The print origin and the work lists live outside the class, so a block that changes them for its
 * own use has to put them back.
 */
#pragma once
// The layout of a print job into pages, shared by the engine's units: the
// cursor, text blocks and boxes (PrintLayout.cpp) and tables
// (PrintLayoutTable.cpp).
#include "PrintEngine.h"
#include "PrintJob.h"

#include "shell/SystemWindow.h"
#include "shell/TextProcedures.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace PrintLayout {

// Ends the layout early (page range or page limit reached).
struct LayoutEnd
{
    bool atLimit = false;
};
// The width question was refused.
struct LayoutRefused
{
};

// Style numbers: 1 is bold, 2 italic, 3 both; every other number gives plain text, because both
// flags are set on each call.
inline void setStyle(QFont &f, int style)
{
    f.setBold(style == 1 || style == 3);
    f.setItalic(style == 2 || style == 3);
}

// Qt accepts only point sizes above zero, so zero and negative settings become 1.
inline void setSize(QFont &f, int size) { f.setPointSize(std::max(1, size)); }

class Layout
{
public:
    Layout(const LayoutTarget &target, LayoutMode mode, int pageLimit)
        : t(target), preview(mode == LayoutMode::Preview), limit(pageLimit), device(1, 1, QImage::Format_RGB32)
    {
        // Dots per inch become dots per metre, rounded to the nearest: 96 / 0.0254 is 3779.5, and
        // adding 0.5 before the cut gives 3780. Font metrics taken on the device follow this
        // resolution, so it must be set before anything is measured.
        const int dpm = int(target.dpi / 0.0254 + 0.5);
        device.setDotsPerMeterX(dpm);
        device.setDotsPerMeterY(dpm);
        model.pageWidth = t.pageWidth;
        model.pageHeight = t.pageHeight;
        model.dpi = t.dpi;
    }

    LayoutResult run();
    // The right edge of the widest table of the job, in device units, as
    // the first pass measures it (no question is asked).
    int widestTable();

private:
    // --- geometry ---
    int x0() const { return PrintOriginX; }
    int y0() const { return int(PrintOriginY * 1.5) + s + SecondCopyOffset; }
    // Scaled lengths are cut towards zero, not rounded.
    int tx_(double v) const { return int(v * sx); }
    int ty_(double v) const { return int(v * sy); }
    int pen() const { return 4; }

    // --- measuring ---
    // A line's height is the font's, whatever its text.
    int height(const QFont &f) const { return QFontMetrics(f, const_cast<QImage *>(&device)).height(); }
    int h1() const { return height(font); }
    int hBold() const
    {
        QFont b = font;
        b.setBold(true);
        return height(b);
    }
    // The advance width, by which the next character would be placed, not the bounds of the ink.
    // Right alignment and column fitting both rely on it.
    int width(const QString &text, const QFont &f) const
    {
        return QFontMetrics(f, const_cast<QImage *>(&device)).horizontalAdvance(text);
    }

    // --- drawing into the model ---
    PrintPage &page() { return model.pages.last(); }
    // y is the top of the line, not the baseline; the ascent is stored so that the baseline can be
    // found from it. The item keeps its own copy of the current font and colour, so later changes
    // to them do not touch it.
    void text(int x, int y, const QString &s)
    {
        // Empty text leaves no item, so blank cells and titles cost nothing.
        if (s.isEmpty())
            return;
        PageItem i;
        i.kind = PageItem::Kind::Text;
        const QFontMetrics fm(font, &device);
        i.rect = QRect(x, y, fm.horizontalAdvance(s), fm.height());
        i.ascent = fm.ascent();
        i.text = s;
        i.font = font;
        i.colour = fontColour;
        page().items << i;
    }
    void line(int x1, int y1, int x2, int y2)
    {
        PageItem i;
        i.kind = PageItem::Kind::Line;
        i.line = QLine(x1, y1, x2, y2);
        i.penWidth = pen();
        page().items << i;
    }
    void rect(int x1, int y1, int x2, int y2, const QColor &outline, const QColor &fill)
    {
        PageItem i;
        i.kind = PageItem::Kind::Rect;
        // Built from two corner points, both inclusive: from 10 to 20 the width is 11.
        i.rect = QRect(QPoint(x1, y1), QPoint(x2, y2));
        i.colour = outline;
        i.fill = fill;
        i.penWidth = pen();
        page().items << i;
    }
    void picture(const QRect &r, const QImage &image, const QString &file)
    {
        PageItem i;
        i.kind = PageItem::Kind::Picture;
        i.rect = r;
        i.image = image;
        i.file = file;
        page().items << i;
    }

    void resetTextFont()
    {
        font = QFont(SystemWindow::interfaceFont().family());
        setSize(font, 10);
        setStyle(font, 0);
    }
    void applyFixedFont()
    {
        TFormPrnTabl::Button1Click();
        if (!IsBlank(PrintFixedFontName))
            font.setFamily(PrintFixedFontName);
        if (PrintFixedFontSize > 0)
            setSize(font, PrintFixedFontSize);
        if (!IsBlank(PrintFixedFontStyle))
            setStyle(font, PrintHeaderFontStyle);
    }
    // Without a header font name the family of the current font is used, so the result can depend
    // on what was set just before the call.
    QFont headerFont() const
    {
        QFont f(PrintHeaderFontName.isEmpty() ? font.family() : PrintHeaderFontName);
        setSize(f, PrintHeaderFontSize);
        setStyle(f, PrintHeaderFontStyle);
        return f;
    }

    void setUp();
    void readTableFontSettings(QString &text);
    void readTotals();
    void firstPass();
    void newPage();
    void pageNumber();
    void logo();
    void textBlock(const QString &element);
    void drawMarkedLine(QString line, int x, int y);
    void tableBlock(const QString &element, bool drawing);
    void box(const QString &element, bool isPicture);

    // --- table ---
    struct Column
    {
        // A column's place in its list matches its place in the work lists; index is its field
        // number in the table, which may differ.
        QString field;
        int index = -1;
        bool isFloat = false;
        bool isInteger = false; // printed in general number format
    };
    void normaliseWorkLists();
    void setColumnFont(int i, bool bold);
    void header(int D);
    void verticalLines(int top, int D);
    void totalsRow(const QList<Column> &cols, const QString &label,
                   QList<double> &sums, bool reset, int D);

    LayoutTarget t;
    bool preview;
    int limit;
    QImage device;
    PageModel model;
    double sx = 1, sy = 1;
    PrintCalibration cal;
    int s = 0;
    int bottom = 0;
    int x = 0, y = 0;
    int pageNo = 1;
    QFont font;
    QColor fontColour = Qt::black;
    QColor brush = Qt::white;
    int tx = 0, ty = 0;
    bool totalsOn = false, grandOn = false;
    // The number of the label column, then those of the summed columns, counted from 1: "1,3,4"
    // puts the label in column 1 and sums columns 3 and 4.
    QString totalsValue;
    // While set, tableBlock only records the table's right edge in widest and returns before the
    // width question.
    bool measuring = false;
    int widest = 0;
};

} // namespace PrintLayout
