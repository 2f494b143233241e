/*
 * Lays the print job out into a page model and paints that model on an image or a printer.
 * LayoutPrintJob() reads the program-wide job fields and also changes them, so its measuring pass
 * saves and restores them. PaintPrintPage() draws one page in model units, and its callers set the
 * painter's scale beforehand. PrintJobOnPrinter() ties the steps together: layout, title, painter,
 * scale, pages. TFormPrnTabl runs it from its constructor.
 */
#include "PrintEngine.h"

#include "PrintJob.h"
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
#include <QRegularExpression>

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

// The pointer leads into items and is valid only until that list changes.
const PageItem *PrintPage::findText(const QString &text) const
{
    for (const PageItem &i : items)
        if (i.kind == PageItem::Kind::Text && i.text == text)
            return &i;
    return nullptr;
}

// Landscape is not portrait with its sides swapped: the width is 1528, not 1628, so one size
// cannot be derived from the other.
LayoutTarget LayoutTarget::page(bool landscape)
{
    LayoutTarget t;
    t.pageWidth = landscape ? 1528 : 1120;
    t.pageHeight = landscape ? 1120 : 1628;
    t.dpi = PageUnitsDpi;
    t.landscape = landscape;
    return t;
}

LayoutTarget LayoutTarget::forPrinter(const QPrinter &printer)
{
    return page(printer.pageLayout().orientation() == QPageLayout::Landscape);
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

// Unlike page(), this takes the orientation from the PageOrientation setting, so that must be set
// before the call.
LayoutTarget LayoutTarget::previewPage()
{
    LayoutTarget t;
    t.pageWidth = PreviewPageWidth;
    t.pageHeight = PreviewPageHeight;
    t.dpi = PageUnitsDpi;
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
    // A factor of 0 would shrink the printed page to nothing once it reaches painter.scale(),
    // hence the fallback to 1.0.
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

// Name, size and style work independently: a blank name or style, or a size of 0, leaves the fonts
// of the job as they are in that respect.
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
        // A negative number means the style name is unknown; the styles then stay unchanged.
        if (n >= 0) {
            for (QString &c : PrintWorkStyleCodes)
                c = styleCodeOfNumber(n);
            PrintHeaderFontStyle = n;
        }
    }
}

using PrintLayout::Layout;

namespace {
// The print-job fields a layout changes, kept over a measuring pass.
struct JobFields
{
    // The initialisers copy the globals, so merely creating a JobFields takes the snapshot. A
    // field added here must be added to restore() too, or the measuring pass leaks its change into
    // the real layout.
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
    // A target that already has a scale is not fitted again.
    if (PrintFitWidth == 1 && target.scale == 1.0) {
        // The snapshot has to come before the measuring layout and the restore before the real
        // one, so that both start from the same job.
        const JobFields kept;
        const int widest = Layout(target, mode, pageLimit).widestTable();
        kept.restore();
        if (widest > target.pageWidth) {
            // A table 2240 wide on a page of 1120 x 1628 gives scale 0.5 and a layout page of 2240
            // x 3256, which painted at 0.5 covers the real page again. The lower limit keeps the
            // print from getting too small; a table beyond it remains wider than the page.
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

void PaintPrintPage(QPainter &painter, const PrintPage &page, int dpi)
{
    painter.save();
    // Multiplies the scale the caller has set; save() and restore() keep it from reaching the next
    // page.
    if (page.scale != 1.0)
        painter.scale(page.scale, page.scale);
    // A device of another resolution would size the points by its own; the
    // painter's scale then takes the page's units to the device.
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : dpi;
    // On a 600 dpi device with a model of 96 dpi the factor is 0.16: a 10 point font is set to 1.6
    // points, which is 13.3 device pixels, the same 13.3 units that 10 points measure at 96 dpi.
    const double fontFactor = deviceDpi > 0 ? double(dpi) / deviceDpi : 1.0;
    for (const PageItem &i : page.items) {
        switch (i.kind) {
        case PageItem::Kind::Text: {
            QFont f = i.font;
            // Qt gives -1 as the point size of a font sized in pixels; such a font needs no
            // correction.
            if (fontFactor != 1.0 && f.pointSizeF() > 0)
                f.setPointSizeF(f.pointSizeF() * fontFactor);
            painter.setFont(f);
            painter.setPen(i.colour);
            // drawText() takes the baseline, while the item stores the top of the text, so the
            // ascent is added.
            painter.drawText(QPoint(i.rect.left(), i.rect.top() + i.ascent), i.text);
            break;
        }
        case PageItem::Kind::Line:
            // A flat cap ends the line at its end points; Qt's default square cap would lengthen
            // thick lines by half the pen width.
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
    // Dots per metre, rounded: 96 / 0.0254 + 0.5 gives 3780. The image then reports the model's
    // resolution, and PaintPrintPage() leaves the font sizes alone.
    const int dpm = int(model.dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    // An index outside the model leaves the page white.
    if (index >= 0 && index < model.pages.size()) {
        QPainter p(&img);
        PaintPrintPage(p, model.pages.at(index), model.dpi);
    }
    return img;
}

double PageScale(const PageModel &model, const QSizeF &area)
{
    if (model.pageWidth <= 0 || model.pageHeight <= 0)
        return 1.0;
    // The smaller ratio wins, so both sides fit: a page of 1120 x 1628 in an area of 2240 x 4884
    // has ratios 2 and 3 and is scaled by 2.
    return std::min(area.width() / model.pageWidth, area.height() / model.pageHeight);
}

QString PrintJobTitle()
{
    for (const QString &element : std::as_const(PrintLines)) {
        if (!element.contains(TextKey))
            continue;
        // Works on a copy, so the job's own lines stay intact. The readSetting() calls below serve
        // only to take the settings out of the text; their results are dropped.
        QString text = QString(element).remove(TextKey);
        for (const QString &key : {TableFontNameKey, TableFontStyleKey, TableFontSizeKey, HeaderFontNameKey,
                                   HeaderFontStyleKey, HeaderFontSizeKey, TableXKey, TableYKey, BlockXKey, BlockYKey})
            readSetting(text, key);
        for (QString line : splitLines(text)) {
            if (line.contains(PageBreakMark))
                continue;
            for (const QString &key : {LineFontNameKey, LineFontStyleKey, LineFontSizeKey})
                readSetting(line, key);
            // A layout mark: "&&" and four characters of position or a word.
            static const QRegularExpression mark(QStringLiteral("&&(ЦЕНТР|ПРАВО|.{0,4})"));
            // The words stand before the four-character form in the pattern, otherwise "&&ЦЕНТР"
            // would leave its last letter behind. The space keeps neighbouring words apart, and
            // simplified() then removes any surplus.
            line.replace(mark, QStringLiteral(" "));
            line = line.simplified();
            if (!line.isEmpty())
                return line;
        }
    }
    const QString table = firstTableOfLines(PrintLines).table;
    // A table specification is not a file name, so it falls through to the general title.
    if (!table.isEmpty() && !isTableSpec(table))
        return QFileInfo(table).completeBaseName();
    return QStringLiteral("Печать");
}

bool PrintJobOnPrinter(QPrinter &printer, QString *error)
{
    // The layout comes before the painter is started, so a refused or failed job never opens a
    // document on the printer. A refusal is silent and leaves error untouched.
    const LayoutResult r = LayoutPrintJob(LayoutTarget::forPrinter(printer), LayoutMode::Printer);
    if (r.status == LayoutResult::Status::Refused)
        return false;
    if (r.status == LayoutResult::Status::Failed) {
        if (error)
            *error = r.error;
        Seams::showMessage(r.error);
        return false;
    }
    // The name has to be set before begin(), which starts the document.
    printer.setDocName(PrintJobTitle());
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString msg = QStringLiteral("Принтер недоступен");
        if (error)
            *error = msg;
        Seams::showMessage(msg);
        return false;
    }
    // The preview's page as large as the printable area holds it, in the
    // printer's device pixels; the calibration corrects the printer's scale.
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    const double k = PageScale(r.model, area.size());
    const PrintCalibration cal = ReadPrintCalibration();
    // k is the same for both directions and keeps the proportions; the calibration then stretches
    // width and height separately.
    painter.scale(k * cal.kfsl, k * cal.kfst);
    for (int i = 0; i < r.model.pages.size(); ++i) {
        // begin() already provides the first page, so three pages need two calls.
        if (i > 0)
            printer.newPage();
        PaintPrintPage(painter, r.model.pages.at(i), r.model.dpi);
    }
    // Ending the painter can fail even after all pages were drawn, and only success here counts as
    // printed.
    if (!painter.end()) {
        const QString msg = QStringLiteral("Принтер недоступен");
        if (error)
            *error = msg;
        Seams::showMessage(msg);
        return false;
    }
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
    // Runs during construction, so printed() is final once the object exists. Without a printer it
    // stays false.
    if (m_printer)
        m_printed = PrintJobOnPrinter(*m_printer);
}
