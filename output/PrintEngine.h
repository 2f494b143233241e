#pragma once
// The print engine: lays the print job (PrintJob.h) out into a page model
// and paints that model on a printer or an image. Every output lays the job
// out on the preview's page (PreviewPageWidth x PreviewPageHeight units, one
// unit a logical unit, fonts measured at the screen's resolution); the
// preview paints that page as it stands, a printer scales it to its paper
// at the printer's own resolution. So the paper shows the preview's pages:
// the same breaks, columns, rows and rules.
//
// Layout in short: one cursor moving down the page; text blocks at the
// cursor or at block coordinates, with layout marks ("&&0800", "&&ЦЕНТР",
// "&&ПРАВО") inside a line; tables row by row with ruled lines, the header
// repeated after every break, page subtotals and grand totals; frames and
// pictures at absolute positions; "@ВТОРОЙ ЭКЗЕМПЛЯР" moves everything after
// it into the lower half of the sheet.
//
// Short lists of a table specification (fewer titles, widths or fonts than
// fields) are filled up: an empty title, width 0, the interface font, normal
// style, size 10.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;
class QPrinter;

// Print default (PRINTSET.DBF row 6): 1 = a table wider than the page is
// printed smaller, to fit the page width.
extern int PrintFitWidth;

// One thing drawn on a page, in device units of the layout target.
struct PageItem
{
    enum class Kind { Text, Line, Rect, Picture };
    Kind kind = Kind::Text;
    QRect rect;     // Text: top-left and measured size; Rect, Picture: the rectangle
    QLine line;     // Line
    QString text;   // Text
    QFont font;     // Text
    int ascent = 0; // Text: baseline below the top
    QColor colour = Qt::black; // text, line or outline colour
    QColor fill = Qt::white;   // Rect
    int penWidth = 0;
    QImage image;   // Picture
    QString file;   // Picture
};

struct PrintPage
{
    int number = 1;
    double scale = 1.0; // a page laid out larger and painted smaller to fit
    QList<PageItem> items;
    // Text items, in drawing order (tests and checks).
    QList<PageItem> texts() const;
    // The first text item whose text equals text; nullptr when none.
    const PageItem *findText(const QString &text) const;
};

// The resolution a page of the layout is measured at: its units are the
// pixels of the screen the grids' column widths come from.
constexpr int PageUnitsDpi = 96;

struct PageModel
{
    int pageWidth = 0;  // device units
    int pageHeight = 0;
    int dpi = PageUnitsDpi; // the resolution the fonts were measured at
    double sx = 1.0;    // device units per logical unit
    double sy = 1.0;
    QList<PrintPage> pages;
};

// The page the layout works on.
struct LayoutTarget
{
    int pageWidth = 1120; // device units of the printable area
    int pageHeight = 1628;
    int dpi = PageUnitsDpi; // resolution the font sizes are measured at
    bool landscape = false;
    // Fitted to the width: the page is laid out 1 / scale times as large
    // (the scales of the logical units stay those of the real page) and
    // painted at this scale.
    double scale = 1.0;

    // The page a printer prints: the preview's page of the printer's
    // orientation (1120 x 1628, or 1528 x 1120 in landscape).
    static LayoutTarget forPrinter(const QPrinter &printer);
    // The preview's page of an orientation.
    static LayoutTarget page(bool landscape);
    // A page of exactly one device unit per logical unit (1200 x 1628, or
    // 1628 x 1200 in landscape); positions in its model are logical units.
    static LayoutTarget logicalPage(bool landscape, int dpi = 144);
    // The preview bitmap: PreviewPageWidth x PreviewPageHeight pixels at
    // the screen resolution.
    static LayoutTarget previewPage();
};

// The two modes lay out the same pages; the printer's adds what only a
// print has.
enum class LayoutMode {
    Printer, // first pass with the width question, page range, calibration
    Preview,
};

struct LayoutResult
{
    enum class Status { Done, Refused, Failed };
    Status status = Status::Done;
    QString error;  // Failed: the message in the system's words
    PageModel model;
    bool stoppedAtLimit = false; // the job goes on beyond the page limit
    double scale = 1.0;          // below 1: printed smaller to fit the page width (PrintFitWidth)
    int pageCount() const { return int(model.pages.size()); }
};

// Lays the print job out. pageLimit > 0 ends the layout when a page beyond
// it would begin. With PrintFitWidth 1, a job whose widest table does not
// fit the page width is laid out on a larger page and painted smaller, down
// to LeastFitScale; beyond that the columns go on in bands as ever. Changes the job's working lists, header font, totals,
// integer columns, table file and origins as the engine always has.
LayoutResult LayoutPrintJob(const LayoutTarget &target, LayoutMode mode, int pageLimit = 0);
constexpr double LeastFitScale = 0.4;

// Paints one page with the painter in units of its model, whatever the
// painter's scale: fonts are drawn at the size they were measured at
// (dpi), in units of the page.
void PaintPrintPage(QPainter &painter, const PrintPage &page, int dpi = PageUnitsDpi);
// The page as an image of the model's page size (white background).
QImage RenderPrintPage(const PageModel &model, int index);
// The scale of a page of the model painted into an area of device pixels:
// as large as the area holds, the page's proportions kept.
double PageScale(const PageModel &model, const QSizeF &area);
// The title a print job goes by (the printer's job name, the document's
// title): the first line of its texts that says something, without its
// settings and marks; the table's name for a job without text.
QString PrintJobTitle();

// Lays the job out for the printer and prints it, named by its title, the
// pages scaled to the printer's paper at its resolution. A refused width question
// prints nothing; a failure prints nothing and shows its message. Returns
// whether a document was printed.
bool PrintJobOnPrinter(QPrinter &printer, QString *error = nullptr);

// Calibration factors from "PrintGkf.DBF" of the working folder (first
// record); 1.0 for a missing table or field, or a factor that is not above 0.
struct PrintCalibration
{
    double kfsl = 1.0, kfst = 1.0, tkfh = 1.0, tkfw = 1.0;
};
PrintCalibration ReadPrintCalibration();

// The invisible worker window "Печать таблицы": created by the print
// settings window after its print dialog, it prints the job while it is
// created.
class TFormPrnTabl : public QWidget
{
    Q_OBJECT
public:
    explicit TFormPrnTabl(QPrinter *printer, QWidget *parent = nullptr);
    bool printed() const { return m_printed; }

    // Applies the fixed print font to the working lists and the header
    // font (the printer font follows in the layout).
    static void Button1Click();

private:
    void FormCreate();
    QPrinter *m_printer;
    bool m_printed = false;
};
