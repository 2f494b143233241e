#include "PrintEngine.h"

#include "PrintJob.h"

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

int PrintFitWidth = 0;

QList<PageItem> PrintPage::texts() const
{
    QList<PageItem> r;
    for (const PageItem &i : items)
        if (i.kind == PageItem::Kind::Text)
            r << i;
    return r;
}

const PageItem *PrintPage::findText(const QString &text) const
{
    for (const PageItem &i : items)
        if (i.kind == PageItem::Kind::Text && i.text == text)
            return &i;
    return nullptr;
}

LayoutTarget LayoutTarget::forPrinter(const QPrinter &printer)
{
    LayoutTarget t;
    const QRect r = printer.pageLayout().paintRectPixels(printer.resolution());
    t.pageWidth = r.width();
    t.pageHeight = r.height();
    t.dpi = printer.resolution();
    t.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    return t;
}

LayoutTarget LayoutTarget::logicalPage(bool landscape, int dpi)
{
    LayoutTarget t;
    t.pageWidth = landscape ? 1628 : 1200;
    t.pageHeight = landscape ? 1200 : 1628;
    t.dpi = dpi;
    t.landscape = landscape;
    return t;
}

LayoutTarget LayoutTarget::previewPage()
{
    LayoutTarget t;
    t.pageWidth = PreviewPageWidth;
    t.pageHeight = PreviewPageHeight;
    t.dpi = 96;
    t.landscape = PageOrientation == u"L";
    return t;
}

PrintCalibration ReadPrintCalibration()
{
    PrintCalibration c;
    DbfTable t;
    if (!QFileInfo::exists(DbfTable::tablePath(QString(), QStringLiteral("PrintGkf.DBF"))))
        return c;
    if (!t.open(QString(), QStringLiteral("PrintGkf.DBF")) || !t.first())
        return c;
    auto factor = [&t](const char *name) {
        if (t.fieldIndex(QLatin1String(name)) < 0)
            return 1.0;
        const double v = t.number(QLatin1String(name));
        return v > 0 ? v : 1.0;
    };
    c.kfsl = factor("kfsl");
    c.kfst = factor("kfst");
    c.tkfh = factor("tkfh");
    c.tkfw = factor("tkfw");
    return c;
}

void TFormPrnTabl::Button1Click()
{
    if (!IsBlank(PrintFixedFontName)) {
        for (QString &n : PrintWorkFontNames)
            n = PrintFixedFontName;
        PrintHeaderFontName = PrintFixedFontName;
    }
    if (PrintFixedFontSize > 0) {
        for (int &z : PrintWorkFontSizes)
            z = PrintFixedFontSize;
        PrintHeaderFontSize = PrintFixedFontSize;
    }
    if (!IsBlank(PrintFixedFontStyle)) {
        const int n = styleNumberOfName(PrintFixedFontStyle);
        if (n >= 0) {
            for (QString &c : PrintWorkStyleCodes)
                c = styleCodeOfNumber(n);
            PrintHeaderFontStyle = n;
        }
    }
}

namespace {

// Ends the layout early (page range or page limit reached).
struct LayoutEnd
{
    bool atLimit = false;
};
// The width question was refused.
struct LayoutRefused
{
};

void setStyle(QFont &f, int style)
{
    f.setBold(style == 1 || style == 3);
    f.setItalic(style == 2 || style == 3);
}

void setSize(QFont &f, int size) { f.setPointSize(std::max(1, size)); }

class Layout
{
public:
    Layout(const LayoutTarget &target, LayoutMode mode, int pageLimit)
        : t(target), preview(mode == LayoutMode::Preview), limit(pageLimit), device(1, 1, QImage::Format_RGB32)
    {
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
    int tx_(double v) const { return int(v * sx); }
    int ty_(double v) const { return int(v * sy); }
    int pen() const { return preview ? 4 : 8; }

    // --- measuring ---
    int height(const QString &text, const QFont &f) const
    {
        Q_UNUSED(text)
        return QFontMetrics(f, const_cast<QImage *>(&device)).height();
    }
    int h1() const { return height(QStringLiteral("1"), font); }
    int hBold(const QString &text) const
    {
        QFont b = font;
        b.setBold(true);
        return height(text, b);
    }
    int width(const QString &text, const QFont &f) const
    {
        return QFontMetrics(f, const_cast<QImage *>(&device)).horizontalAdvance(text);
    }

    // --- drawing into the model ---
    PrintPage &page() { return model.pages.last(); }
    void text(int x, int y, const QString &s)
    {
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
        QString field;
        int index = -1;
        bool isFloat = false;
        bool isInteger = false; // printed in general number format
    };
    void normaliseWorkLists();
    void setColumnFont(int i, bool bold);
    void header(int D);
    void verticalLines(int top, int D);
    void totalsRow(const QList<Column> &cols, const QStringList &rowTexts, const QString &label,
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
    QString totalsValue;
    bool workConverted = false;
    bool measuring = false;
    int widest = 0;
};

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
    if (preview) {
        sx = sy = 1.0;
    } else {
        // The real page gives the scales, also when it is laid out larger.
        const double w = t.pageWidth * t.scale, h = t.pageHeight * t.scale;
        sx = t.landscape ? w / 1628.0 : w / 1200.0;
        sy = t.landscape ? h / 1200.0 : h / 1628.0;
        cal = ReadPrintCalibration();
        sx *= cal.kfsl;
        sy *= cal.kfst;
    }
    model.sx = sx;
    model.sy = sy;
    PrintOriginX = 10 + tx_(PrintLeftIndentCm * 45.0);
    PrintOriginY = 10 + ty_(PrintTopIndentCm * 45.0);
    s = PageNumbering == 1 ? ty_(25) : 0;
    SecondCopyOffset = 0;
    pageNo = 1;
    PrintHeaderFontName = PrintTitleFontName;
    PrintHeaderFontStyle = PrintTitleFontStyle;
    PrintHeaderFontSize = PrintTitleFontSize + (preview ? PrintSizeAdd : 0);
    PrintNumericFields = ChangeCase(PrintNumericFields, 1);
    readTotals();
    resetTextFont();
    applyFixedFont();
    if (preview) {
        if (PageOrientation == u"P")
            bottom = t.pageHeight - 90;
        else if (PageOrientation == u"L")
            bottom = t.pageHeight - 30;
        else
            bottom = t.pageHeight;
    } else {
        bottom = t.pageHeight - (t.landscape ? 30 : 0);
    }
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
                    if (preview)
                        break; // the preview shows one copy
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
        totalsValue = QString(PrintTotals).remove(GrandTotalsWord);
    }
}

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
        const int z = toInteger(v.value) + PrintSizeAdd;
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
        PrintHeaderFontSize = toInteger(v.value) + PrintSizeAdd;
}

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
    const QFont saved = font;
    setSize(font, 8);
    setStyle(font, 1);
    text(int(t.pageWidth / 2), int(PrintOriginY * 1.5) + SecondCopyOffset,
         QStringLiteral("- %1 -").arg(pageNo));
    font = saved;
}

void Layout::newPage()
{
    const int next = pageNo + 1;
    if (limit > 0 && next > limit)
        throw LayoutEnd{true};
    if (!preview && PrintToPage > 0 && PrintToPage < next)
        throw LayoutEnd{};
    pageNo = next;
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
    const int w = preview ? img.width() : tx_(img.width());
    const int h = preview ? img.height() : ty_(img.height());
    const int margin = preview ? 30 : tx_(30);
    const int left = LogoOnLeft == 1 ? margin : t.pageWidth - margin - w;
    picture(QRect(left, PrintOriginY + SecondCopyOffset, w, h), img, LogoFile);
}

void Layout::textBlock(const QString &element)
{
    resetTextFont();
    QString textPart = QString(element).remove(TextKey);
    readTableFontSettings(textPart);
    textPart = replaceTextFunctions(textPart);
    applyFixedFont();

    x = x0();
    Setting v;
    if ((v = readSetting(textPart, TableXKey)).found)
        tx = tx_(toInteger(v.value));
    if ((v = readSetting(textPart, TableYKey)).found)
        ty = ty_(toInteger(v.value));
    if ((v = readSetting(textPart, BlockXKey)).found)
        x = tx_(toInteger(v.value)) + x0();
    if ((v = readSetting(textPart, BlockYKey)).found)
        y = ty_(toInteger(v.value)) + y0();

    for (QString line : splitLines(textPart)) {
        const bool pageBreak = line.contains(PageBreakMark);
        if (pageBreak)
            y = bottom;
        if (y + int(h1() * 1.5) + 5 >= bottom) {
            newPage();
            y = y0();
            x = x0() + 5;
            y += 5;
        }
        if (pageBreak)
            line.clear();
        if ((v = readSetting(line, LineFontNameKey)).found)
            font.setFamily(v.value);
        if ((v = readSetting(line, LineFontStyleKey)).found) {
            const int st = styleNumberOfName(v.value);
            if (st >= 0)
                setStyle(font, st);
        }
        if ((v = readSetting(line, LineFontSizeKey)).found)
            setSize(font, toInteger(v.value) + PrintSizeAdd);
        applyFixedFont();
        if (line.contains(QStringLiteral("&&")))
            drawMarkedLine(line, x, y);
        else
            text(x, y, line);
        y += h1();
    }
    y += ty_(25);
}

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
            line = mark + QString::number(n) + QStringLiteral("   ") + rest;
            absolute = true;
        }
        const qsizetype q = line.indexOf(mark);
        const int n = toInteger(line.mid(q + 2, 4));
        const int px = absolute ? tx_(n) : tx_(n) + bx;
        const QString rest = line.mid(q + 6);
        const qsizetype next = rest.indexOf(mark);
        text(px, by, (next < 0 ? rest : rest.left(next)).trimmed());
        if (next < 0)
            break;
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
    if (img.isNull())
        throw ProcedureError(QStringLiteral("Не удается загрузить рисунок %1").arg(b.file));
    const int left = tx_(b.left) + x0();
    const int top = ty_(b.top) + y0();
    picture(QRect(left, top, tx_(b.width), ty_(b.height)), img, b.file);
}

// --- tables ---

void Layout::normaliseWorkLists()
{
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
    const int st = styleNumberOfCode(PrintWorkStyleCodes.at(i));
    if (st >= 0)
        setStyle(font, st);
    font.setFamily(PrintWorkFontNames.at(i));
    setSize(font, PrintWorkFontSizes.at(i));
    if (bold)
        setStyle(font, 1);
}

void Layout::header(int D)
{
    x = x0();
    line(x0(), y, x0() + D, y);
    x = x0() + 5;
    y += 5;
    font = headerFont();
    for (int i = 0; i < PrintWorkFieldNames.size(); ++i) {
        text(x, y, PrintWorkTitles.at(i));
        x += PrintWorkWidths.at(i) + 10;
    }
    y += int(h1() * 1.5);
    line(x0(), y, x0() + D, y);
    x = x0() + 5;
    y += 5;
}

void Layout::verticalLines(int top, int D)
{
    Q_UNUSED(D)
    line(x0(), top, x0(), y);
    int boundary = x0();
    for (int i = 0; i < PrintWorkFieldNames.size(); ++i) {
        const int w = PrintWorkWidths.at(i);
        const int previous = boundary;
        boundary += w + 10;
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

void Layout::totalsRow(const QList<Column> &cols, const QStringList &rowTexts, const QString &label,
                       QList<double> &sums, bool reset, int D)
{
    QString Q = QStringLiteral("1");
    const QString value = QString(totalsValue).remove(u' ') + u',';
    const qsizetype comma = value.indexOf(u',');
    const int labelColumn = toInteger(value.left(comma));
    const QString summed = value.mid(comma);
    for (int i = 0; i < cols.size(); ++i) {
        setColumnFont(i, false);
        const int number = i + 1;
        if (number == labelColumn)
            text(x, y, label);
        else if (summed.contains(u',' + QString::number(number) + u',') && cols.at(i).isFloat) {
            double v = sums.at(i);
            const double eps = preview ? 0.00001 : 0.0001;
            if (v > 0 && v <= eps)
                v = 0;
            if (v != 0) {
                const QString s = cols.at(i).isInteger ? NumberText::format(v)
                                                       : GroupThousands(NumberText::format(v), 1).trimmed();
                text(x + PrintWorkWidths.at(i) - width(s, font), y, s);
            }
        }
        if (reset)
            sums[i] = 0;
        x += PrintWorkWidths.at(i) + 10;
        if (!IsBlank(rowTexts.value(i)))
            Q = rowTexts.value(i);
    }
    x = x0();
    y += int(hBold(Q) * 1.5);
    line(x0(), y, x0() + D, y);
    x = x0() + 5;
    y += 5;
}

// The totals setting of a band of columns: the label column and the summed
// columns renumbered within the band; a band without the label column
// labels its first column when that one is not summed.
QString bandTotals(const QString &totals, int from, int count)
{
    const QString value = QString(totals).remove(u' ') + u',';
    const qsizetype comma = value.indexOf(u',');
    bool ok = false;
    const int label = value.left(comma).toInt(&ok);
    QStringList summed;
    for (const QString &item : value.mid(comma + 1).split(u',', Qt::SkipEmptyParts)) {
        const int k = item.toInt();
        if (k > from && k <= from + count)
            summed << QString::number(k - from);
    }
    int local = ok && label > from && label <= from + count ? label - from : 0;
    if (local == 0 && !summed.contains(QStringLiteral("1")))
        local = 1;
    return QString::number(local) + u',' + summed.join(u',');
}

void Layout::tableBlock(const QString &element, bool drawing)
{
    // 5.1
    PrintTableFile = QString(element).remove(TableKey).trimmed();
    const QString tableText = PrintTableFile;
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
        workConverted = false;
        readTotals();
    }
    normaliseWorkLists();
    // 5.3 grid units to device units, once for the lists in hand
    if (!preview && CompressColumns != 1 && !workConverted && (!drawing || spec)) {
        for (int &w : PrintWorkWidths)
            w = int((w + 30) * sx);
        workConverted = true;
    }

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
    const int jir = table.fieldIndex(QStringLiteral("JIR"));
    const int razdel = table.fieldIndex(QStringLiteral("LRAZDEL"));
    const int fon = table.fieldIndex(QStringLiteral("FON"));
    const int colour = table.fieldIndex(QStringLiteral("COLOR"));

    auto numberText = [&](int i, double v) {
        const double eps = preview ? 0.00001 : 0.0001;
        if (v > 0 && v <= eps)
            v = 0;
        if (v == 0)
            return QString();
        return cols.at(i).isInteger ? NumberText::format(v) : GroupThousands(NumberText::format(v), 1).trimmed();
    };

    // 5.4 totals
    const int n = int(cols.size());
    QList<double> pageSums(n, 0.0), grandSums(n, 0.0);
    if (totalsOn) {
        for (bool ok = table.first(); ok && !table.eof(); ok = table.next())
            for (int i = 0; i < n; ++i)
                if (cols.at(i).isFloat)
                    grandSums[i] += table.number(cols.at(i).index);
    }
    // 5.5 column fit
    if (CompressColumns == 1) {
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
            const int labelColumn = toInteger(value.left(value.indexOf(u',')));
            for (int i = 0; i < n; ++i) {
                setColumnFont(i, false);
                if (i + 1 == labelColumn)
                    PrintWorkWidths[i] = std::max(PrintWorkWidths.at(i), width(QStringLiteral("  Итого по листу"), font));
                PrintWorkWidths[i] = std::max(PrintWorkWidths.at(i), width(numberText(i, grandSums.at(i)), font));
            }
        }
    }
    // 5.6 Columns that do not fit the page continue on the following pages:
    // bands of whole columns, each as wide as the page allows, one after
    // the other, every band with its header and all the rows.
    const int room = t.pageWidth - PrintOriginX;
    QList<std::pair<int, int>> bands; // first column, column count
    {
        int from = 0, used = 0;
        for (int i = 0; i < n; ++i) {
            const int w = PrintWorkWidths.at(i) + 10;
            if (i > from && used + w > room) {
                bands.append({from, i - from});
                from = i;
                used = 0;
            }
            used += w;
        }
        bands.append({from, n - from});
    }
    int D = 0;
    for (int i = 0; i < n; ++i)
        D += PrintWorkWidths.at(i) + 10;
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
            const int h = h1();
            if (y + int(h * 1.5 * 4) + 10 < bottom) {
                tableTop = y - y0();
                header(D);
            } else {
                y = bottom;
                tableTop = bottom - y0() - 5;
            }
        }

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
            const int r = int(hBold(Q) * 1.5);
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
                    const int k = sep.trimmed() == u"2-" ? 2 : sep.trimmed() == u"3-" ? 3 : 1;
                    const int count = preview ? k : 4 * k;
                    const int step = preview ? 4 : 8;
                    for (int j = 0; j < count; ++j) {
                        y += step;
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
                        rect(x - 5, y, x0() + D, y + int(h1() * 1.5), brush, brush);
                        if (cols.at(i).isFloat) {
                            const double v = table.number(cols.at(i).index);
                            const QString s = numberText(i, v);
                            if (!s.isEmpty())
                                text(x + PrintWorkWidths.at(i) - width(s, font), y, s);
                            pageSums[i] += v;
                        } else {
                            text(x, y, rowTexts.at(i));
                        }
                        x += PrintWorkWidths.at(i) + 10;
                        if (!IsBlank(rowTexts.at(i)))
                            Q = rowTexts.at(i);
                    }
                    x = x0();
                    y += int(hBold(Q) * 1.5);
                    fontColour = Qt::black;
                    brush = Qt::white;
                    line(x0(), y, x0() + D, y);
                    x = x0() + 5;
                    y += 5;
                }
            }
            // 5.10.5
            if (totalsOn) {
                const int r2 = int(hBold(Q) * 1.5);
                const bool full = y + 2 * r2 + 20 >= bottom;
                if (full || mark == 2)
                    totalsRow(cols, rowTexts, QStringLiteral("  Итого по листу"), pageSums, true, D);
                pageTotalled = full;
            }
        }
        // 5.12 end of the table; a last page closed by its subtotal gets no second one
        if (totalsOn) {
            if (!pageTotalled)
                totalsRow(cols, rowTexts, QStringLiteral("  Итого по листу"), pageSums, true, D);
            if (grandOn)
                totalsRow(cols, rowTexts, QStringLiteral("  Всего"), grandSums, false, D);
        }
        x = x0();
        y -= 5;
        verticalLines(y0() + tableTop, D);
    };

    const QStringList allNames = PrintWorkFieldNames, allTitles = PrintWorkTitles, allStyles = PrintWorkStyleCodes,
                      allFonts = PrintWorkFontNames;
    const QList<int> allWidths = PrintWorkWidths, allSizes = PrintWorkFontSizes;
    const QList<Column> allCols = cols;
    const QList<double> allGrand = grandSums;
    const QString allTotals = totalsValue;
    const int firstRow = y;
    for (int b = 0; b < bands.size(); ++b) {
        const auto [from, count] = bands.at(b);
        if (bands.size() > 1) {
            PrintWorkFieldNames = allNames.mid(from, count);
            PrintWorkTitles = allTitles.mid(from, count);
            PrintWorkStyleCodes = allStyles.mid(from, count);
            PrintWorkFontNames = allFonts.mid(from, count);
            PrintWorkWidths = allWidths.mid(from, count);
            PrintWorkFontSizes = allSizes.mid(from, count);
            cols = allCols.mid(from, count);
            grandSums = allGrand.mid(from, count);
            pageSums = QList<double>(count, 0.0);
            totalsValue = bandTotals(allTotals, from, count);
            D = 0;
            for (int i = 0; i < count; ++i)
                D += PrintWorkWidths.at(i) + 10;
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
    PrintOriginX -= tx;
    tx = ty = 0;
}


} // namespace

namespace {
// The print-job fields a layout changes, kept over a measuring pass.
struct JobFields
{
    QStringList names = PrintWorkFieldNames, titles = PrintWorkTitles, styles = PrintWorkStyleCodes,
                fonts = PrintWorkFontNames;
    QList<int> widths = PrintWorkWidths, sizes = PrintWorkFontSizes;
    QString headerName = PrintHeaderFontName;
    int headerStyle = PrintHeaderFontStyle, headerSize = PrintHeaderFontSize;
    QString totals = PrintTotals, numeric = PrintNumericFields, table = PrintTableFile;
    int originX = PrintOriginX, originY = PrintOriginY, secondCopy = SecondCopyOffset;
    void restore() const
    {
        PrintWorkFieldNames = names;
        PrintWorkTitles = titles;
        PrintWorkStyleCodes = styles;
        PrintWorkFontNames = fonts;
        PrintWorkWidths = widths;
        PrintWorkFontSizes = sizes;
        PrintHeaderFontName = headerName;
        PrintHeaderFontStyle = headerStyle;
        PrintHeaderFontSize = headerSize;
        PrintTotals = totals;
        PrintNumericFields = numeric;
        PrintTableFile = table;
        PrintOriginX = originX;
        PrintOriginY = originY;
        SecondCopyOffset = secondCopy;
    }
};
} // namespace

LayoutResult LayoutPrintJob(const LayoutTarget &target, LayoutMode mode, int pageLimit)
{
    LayoutTarget used = target;
    if (PrintFitWidth == 1 && target.scale == 1.0) {
        const JobFields kept;
        const int widest = Layout(target, mode, pageLimit).widestTable();
        kept.restore();
        if (widest > target.pageWidth) {
            used.scale = std::max(LeastFitScale, double(target.pageWidth) / widest);
            used.pageWidth = int(target.pageWidth / used.scale);
            used.pageHeight = int(target.pageHeight / used.scale);
        }
    }
    Layout layout(used, mode, pageLimit);
    LayoutResult r = layout.run();
    r.scale = used.scale;
    // The model is of the real page, painted at the scale.
    r.model.pageWidth = target.pageWidth;
    r.model.pageHeight = target.pageHeight;
    return r;
}

void PaintPrintPage(QPainter &painter, const PrintPage &page)
{
    painter.save();
    if (page.scale != 1.0)
        painter.scale(page.scale, page.scale);
    for (const PageItem &i : page.items) {
        switch (i.kind) {
        case PageItem::Kind::Text:
            painter.setFont(i.font);
            painter.setPen(i.colour);
            painter.drawText(QPoint(i.rect.left(), i.rect.top() + i.ascent), i.text);
            break;
        case PageItem::Kind::Line:
            painter.setPen(QPen(i.colour, i.penWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(i.line);
            break;
        case PageItem::Kind::Rect:
            painter.setPen(QPen(i.colour, i.penWidth));
            painter.setBrush(i.fill);
            painter.drawRect(i.rect);
            painter.setBrush(Qt::NoBrush);
            break;
        case PageItem::Kind::Picture:
            painter.drawImage(i.rect, i.image);
            break;
        }
    }
    painter.restore();
}

QImage RenderPrintPage(const PageModel &model, int index)
{
    QImage img(model.pageWidth, model.pageHeight, QImage::Format_RGB32);
    const int dpm = int(model.dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    if (index >= 0 && index < model.pages.size()) {
        QPainter p(&img);
        PaintPrintPage(p, model.pages.at(index));
    }
    return img;
}

bool PrintJobOnPrinter(QPrinter &printer, QString *error)
{
    const LayoutResult r = LayoutPrintJob(LayoutTarget::forPrinter(printer), LayoutMode::Printer);
    if (r.status == LayoutResult::Status::Refused)
        return false;
    if (r.status == LayoutResult::Status::Failed) {
        if (error)
            *error = r.error;
        Seams::showMessage(r.error);
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString msg = QStringLiteral("Принтер недоступен");
        if (error)
            *error = msg;
        Seams::showMessage(msg);
        return false;
    }
    for (int i = 0; i < r.model.pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        PaintPrintPage(painter, r.model.pages.at(i));
    }
    painter.end();
    return true;
}

TFormPrnTabl::TFormPrnTabl(QPrinter *printer, QWidget *parent) : QWidget(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("FormPrnTabl"));
    setWindowTitle(QStringLiteral("Печать таблицы"));
    FormCreate();
}

void TFormPrnTabl::FormCreate()
{
    if (m_printer)
        m_printed = PrintJobOnPrinter(*m_printer);
}
