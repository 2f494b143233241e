#pragma once
// The print engine: lays the print job (PrintJob.h) out into a page model
// and paints that model on a printer or an image. The preview lays out the
// same lines by the same rules with a pixel page (one pixel per logical
// unit), so both show the same pages.
//
// Layout in short: one cursor moving down the page; text blocks at the
// cursor or at block coordinates, with layout marks ("&&0800", "&&ЦЕНТР",
// "&&ПРАВО") inside a line; tables row by row with ruled lines, the header
// repeated after every break, page subtotals and grand totals; frames and
// pictures at absolute positions; "@ВТОРОЙ ЭКЗЕМПЛЯР" moves everything after
// it into the lower half of the sheet (printer only).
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

struct PageModel
{
    int pageWidth = 0;  // device units
    int pageHeight = 0;
    int dpi = 96;
    double sx = 1.0;    // device units per logical unit
    double sy = 1.0;
    QList<PrintPage> pages;
};

// The page the layout works on.
struct LayoutTarget
{
    int pageWidth = 1200; // device units of the printable area
    int pageHeight = 1628;
    int dpi = 96;         // resolution the font sizes are measured at
    bool landscape = false;
    // Fitted to the width: the page is laid out 1 / scale times as large
    // (the scales of the logical units stay those of the real page) and
    // painted at this scale.
    double scale = 1.0;

    // The printable area of a printer at its resolution.
    static LayoutTarget forPrinter(const QPrinter &printer);
    // A page of exactly one device unit per logical unit (1200 x 1628, or
    // 1628 x 1200 in landscape); positions in its model are logical units.
    static LayoutTarget logicalPage(bool landscape, int dpi = 144);
    // The preview bitmap: PreviewPageWidth x PreviewPageHeight pixels at
    // the screen resolution.
    static LayoutTarget previewPage();
};

enum class LayoutMode {
    Printer, // first pass, width question, width conversion, calibration, page range
    Preview, // pixel page, no second copy, no width conversion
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

// Paints one page with the painter in device units of its model.
void PaintPrintPage(QPainter &painter, const PrintPage &page);
// The page as an image of the model's page size (white background).
QImage RenderPrintPage(const PageModel &model, int index);

// Lays the job out for the printer and prints it. A refused width question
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
