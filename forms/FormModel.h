#pragma once
// The element model of a run-time form: what the description and the
// scripts say about the window and each of its elements. The statements
// (FormStatements.h) change only this model; the window (TFormHard) builds
// its controls from it and shows what it holds, and writes back what the
// user types. So the description language works and is tested without a
// screen.
#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class DbfTable;

// The numbered element kinds, in the order the window creates them.
enum class ElementKind {
    Panel,
    Frame,
    Text,
    StringInput,
    NumberInput,
    TemplateInput,
    DateInput,
    List,
    Picture,
    Editor,
    ColourButton,
    ArrowButton,
    CheckMark,
    Page,
    DbIndicator,
};
constexpr int ElementKindCount = 15;
// The highest element number a description may use for a kind.
constexpr int MaxElementNumber = 2000;

namespace FormKinds {
// "ТЕКСТ", "ВВОД-СТРОКА"...
QString word(ElementKind kind);
// "Label", "Edit", "MaskEditN"... (the control class without its "T").
QString controlWord(ElementKind kind);
// The kinds in creation order.
QList<ElementKind> creationOrder();
// The kinds in the order the statements are counted.
QList<ElementKind> countingOrder();
} // namespace FormKinds

// Raised by a statement its target cannot take; the message is shown as it
// is. Ends the pass.
class StatementError : public std::runtime_error
{
public:
    explicit StatementError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

    // The refusals of the window and its tables, in the clerk's words.
    // element: the statement's address ("ВВОД-СТРОКА2"); shown: whether the
    // window is on the screen yet.
    static StatementError cannotFocus(const QString &element, bool shown);
    static StatementError fieldNotFound(const QString &table, const QString &field);
    // what: "столбца таблицы ввода", "графика"; number as the statement wrote it.
    static StatementError noSuchPosition(const QString &what, int number);
    static StatementError tooManyValues(int columns); // a list longer than the columns
    static StatementError noTableName();             // the input table names no table
    static StatementError tableNotOpen();            // the input table is not open

private:
    QString m_message;
};

namespace FontStyle {
enum : int { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
}

// Where an element lies: on the window, a notebook page, a panel, or
// nowhere (placed on a panel that does not exist).
struct ElementParent
{
    enum Kind { Window, Page, Panel, None } kind = Window;
    int number = 0;
    bool operator==(const ElementParent &o) const { return kind == o.kind && number == o.number; }
};

struct FormElement
{
    ElementKind kind = ElementKind::Text;
    int number = 0;
    QString name; // control name: "Label1"

    bool visible = false;
    bool enabled = true;
    int x = 0, y = 0, width = 0, height = 0;
    bool sizeSet = false; // a width or height was given

    QString value;        // caption or text
    QString fontName;     // empty: the interface font
    int fontSize = 0;     // 0: the interface size
    int fontStyle = 0;    // FontStyle bits
    int colour = 0;       // font colour (Windows value) of texts and indicators
    bool colourSet = false;

    bool readOnly = false;
    int maxLength = 0;
    QChar passwordChar;
    bool tabStop = true;
    bool autoSelect = false;
    QString editMask;     // number and template inputs

    QDate date;           // date input
    bool longDateFormat = false;

    QStringList lines;    // list lines
    bool sorted = false;
    bool choiceOnly = false;

    int position = 0, minimum = 0, maximum = 100; // arrow buttons
    QString association;                           // "Edit2"

    bool checked = false;  // check mark
    bool boxRight = false;

    QString pictureFile;   // picture: the loaded file, kept as hint
    bool stretch = false;
    bool autoSize = false;
    bool frameLine = false; // frame: drawn as a line around (else sunken box)

    QString glyphFile;      // colour button
    int glyphLayout = 0;    // 0 left, 1 right, 2 above caption, 3 below caption

    int innerBevel = 0, outerBevel = 2; // panel: 0 none, 1 lowered, 2 raised
    int align = 0;          // panel: 0 none, 1 left, 2 right, 3 top, 4 bottom, 5 client

    QString dataSource, dataField; // database indicator

    QString hint;
    bool hintShown = false;

    ElementParent parent;
    bool tabVisible = false; // page: its tab shown
};

// A column of the input table.
struct InputColumn
{
    QString field;
    QString title;
    int width = 100;
    QString fontName; // empty: the cells' font
    int fontSize = 0;
    int fontStyle = 0;
    bool styleSet = false;
    bool separator = false; // "RAZDEL": a black one-pixel column
    QString format;         // display format of a float column
};

// The input table "DBGridTab" over "TableTab".
struct InputTable
{
    bool visible = false;
    bool bound = false;        // the grid shows DataSourceTab
    bool sourceActive = true;  // DataSourceTab enabled
    bool readOnly = false;
    bool editing = true;       // a cell can be opened for typing
    bool autoAppend = true;    // new rows accepted
    int x = 0, y = 0, width = 320, height = 120;
    int align = 4;             // as a panel's; aligned to the bottom after construction
    int tabOrder = -1;         // position among its siblings; -1: after them
    bool tabStop = true;
    ElementParent parent;
    QString fileName, filter;
    QString fontName; int fontSize = 0; int fontStyle = 0;
    QString titleFontName; int titleFontSize = 0; int titleFontStyle = 0;
    QList<InputColumn> columns;
    int currentColumn = 0;
    // TableTab; shared by copies of the model.
    std::shared_ptr<DbfTable> table;
    bool isOpen() const;
};

// Background of a chart.
struct ChartBackground
{
    bool transparent = false; // printed on white
    bool gradient = false;
    int startColour = 0xFFFFFF, endColour = 0xFFFFFF;
};

// The pie chart "DBChart1" over "Table_diag".
struct PieChart
{
    bool visible = false;
    int x = 0, y = 0, width = 400, height = 250;
    ElementParent parent;
    QString fileName, labelField, valueField;
    bool otherOn = false;
    QString otherLabel;
    double otherPercent = 0;
    int explode = 0;
    bool percentInLabel = false;
    bool flat = false;
    int markColour = 0; bool markColourSet = false;
    ChartBackground background;
    int depth = 15, zoom = 100, rotation = 0, elevation = 0;
    struct Slice { QString label; double value = 0; };
    QList<Slice> slices; // one per record of the table
};

// A line series of "DBChart2".
struct LineSeries
{
    QString title;
    bool marks = false;
    int markColour = 0; bool markColourSet = false;
    int colour = 0; bool colourSet = false;
    QList<QPointF> points; // every point is drawn green
};

// The line chart "DBChart2" over "Table_gr".
struct LineChart
{
    bool visible = false;
    bool flat = false;
    int x = 0, y = 0, width = 400, height = 250;
    ElementParent parent;
    ChartBackground background;
    int legend = 0; // 0 right, 1 left, 2 top, 3 bottom
    QString verticalTitle, horizontalTitle;
    QString fileName;
    QList<LineSeries> series; // at most 10
};

struct FormModel
{
    // Element counts, indexed by kind.
    int counts[ElementKindCount] = {};
    bool hasNotebook = false;
    int pageCount = 0;
    // All elements, kind after kind in creation order, each by number.
    QList<FormElement> elements;

    // The notebook "PageControl1".
    struct Notebook
    {
        bool visible = false;
        int x = 0, y = 0, width = 0, height = 0;
        bool sizeSet = false;
        QString fontName;
        int fontSize = 0;
        QString hint;
        bool hintShown = false;
        bool tabStop = true;
        int tabOrder = -1; // position among its siblings; -1: after them
        ElementParent parent;
        int currentPage = 0; // 0: none
    } notebook;

    // The window.
    QString caption;
    int width = 698, height = 367; // client area
    int left = 0, top = 0;
    bool positionSet = false;     // left / top given
    bool centred = true;
    bool sizeable = false;
    bool vScrollVisible = false, hScrollVisible = false;
    int vScrollRange = 0, hScrollRange = 0;

    QString numberMask; // "ФОРМАТ ВВОД-ЧИСЛО."

    InputTable inputTable;
    int InputTableRecNo = 0;
    PieChart pie;
    LineChart line;

    // Window state that the statements set.
    bool FormReady = false;
    int CloseAfterProcessing = 0;
    double LineDensity = 0;
    double WordDensity = 0;
    bool SkipZeroNumbers = false;
    QString copies = QStringLiteral("1"); // StaticText1
    int activationSwitch = 0;            // tag of Label_aktive
    QList<int> HotKeyCodes;
    QStringList HotKeyElements;
    QStringList PageElementLists;
    // Tab sequence: indexes into elements, in tab order.
    QList<int> tabSequence;

    // Element by kind and number; nullptr when it does not exist.
    FormElement *element(ElementKind kind, int number);
    const FormElement *element(ElementKind kind, int number) const;
    // Element by control name, letter case ignored, among one kind.
    FormElement *elementByName(ElementKind kind, const QString &name);
    FormElement *elementByName(const QString &name);
    int indexOf(const FormElement *e) const;

    // Counts the elements of a description and creates them (steps 4 to 6
    // of the construction). Throws StatementError for a count that is no
    // integer; the model then holds no elements.
    void build(const QString &description);
};

namespace FormText {
// The statements of a text: everything up to the first "#" dropped, cut
// at every "#", each part trimmed of blanks and control characters.
QStringList splitStatements(const QString &text);
// The platform's conversions: text as integer (optional blanks and sign,
// then digits), decimal with ".", date "dd.MM.yyyy". Throw StatementError
// with the platform's message.
int toInteger(const QString &text);
double toDecimal(const QString &text);
QDate toDate(const QString &text);
} // namespace FormText
