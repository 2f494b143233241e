/*
 * Holds the program-wide print job and turns its directive text into values a layout can use. The
 * column lists come in two sets: a master set describing the grid and a working set the layout
 * reads. For a table given as a specification, parseTableSpec() reads the sections and
 * applyTableSpec() copies them into the working set, after which openJobTable() can look those
 * field names up in PrintTableFile. Text blocks go through readSetting(), which takes settings out
 * of the string it is given, replaceTextFunctions() and splitLines(). Missing sections, tables and
 * fields are reported by throwing ProcedureError.
 */
#include "PrintJob.h"
#include "PrintEngine.h"

#include "platform/db/DbfTable.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/SumInWords.h"
#include "shell/TextProcedures.h"

#include <functional>

QStringList PrintLines;
int PrintLinesReady = 0;
int PrintTableMode = 0;
QString PrintTableFile;
QString PrintTextBefore;
QString PrintTextAfter;

// The lists are matched by index: entry k of each describes column k, so adding, removing or
// moving a column has to be done in all of them together.
QStringList PrintFieldNames;
QStringList PrintTitles;
QList<int> PrintWidths;
QStringList PrintStyleCodes;
QStringList PrintFontNames;
QList<int> PrintFontSizes;
int PrintColumnCount = 0;
QString PrintTitleFontName;
int PrintTitleFontStyle = 0;
int PrintTitleFontSize = 10;

QStringList PrintWorkFieldNames;
QStringList PrintWorkTitles;
QList<int> PrintWorkWidths;
QStringList PrintWorkStyleCodes;
QStringList PrintWorkFontNames;
QList<int> PrintWorkFontSizes;
QString PrintHeaderFontName;
int PrintHeaderFontStyle = 0;
int PrintHeaderFontSize = 10;

QString PrintTotals;
QString PrintNumericFields;

int PrintLogoOn = 0;

int PrintFromPage = 0;
int PrintToPage = 0;
int PrintLeftIndentCm = 0;
int PrintTopIndentCm = 0;
int PrintSizeAdd = 0;
QString PrintFixedFontName;
QString PrintFixedFontStyle;
int PrintFixedFontSize = 0;
int PreviewPageWidth = 1120;
int PreviewPageHeight = 1628;
int PreviewPrintRequest = 0;

int PrintOriginX = 0;
int PrintOriginY = 0;
int SecondCopyOffset = 0;

// Leaves PrintColumnCount and the title font alone; ResetPrintJob() sets those separately.
void ClearPrintColumns()
{
    PrintFieldNames.clear();
    PrintTitles.clear();
    PrintWidths.clear();
    PrintStyleCodes.clear();
    PrintFontNames.clear();
    PrintFontSizes.clear();
}

void ClearPrintWorkColumns()
{
    PrintWorkFieldNames.clear();
    PrintWorkTitles.clear();
    PrintWorkWidths.clear();
    PrintWorkStyleCodes.clear();
    PrintWorkFontNames.clear();
    PrintWorkFontSizes.clear();
}

// The values here repeat the initialisers at the top, such as size 10 for the title and header
// fonts and 1120 x 1628 for the preview page. A new job variable needs its start value in both
// places, or a setting of one document carries over into the next.
void ResetPrintJob()
{
    PrintLines.clear();
    PrintLinesReady = 0;
    PrintTableMode = 0;
    PrintTableFile.clear();
    PrintTextBefore.clear();
    PrintTextAfter.clear();
    ClearPrintColumns();
    PrintColumnCount = 0;
    PrintTitleFontName.clear();
    PrintTitleFontStyle = 0;
    PrintTitleFontSize = 10;
    ClearPrintWorkColumns();
    PrintHeaderFontName.clear();
    PrintHeaderFontStyle = 0;
    PrintHeaderFontSize = 10;
    PrintTotals.clear();
    PrintNumericFields.clear();
    // From here to LogoOnLeft, the shell's own stored print settings are overwritten too, mixed
    // with a few job variables. A caller that wants to keep the user's settings must load them
    // again after the reset.
    PageOrientation = QStringLiteral("P");
    PrintCopies = QStringLiteral("1");
    PrintLeftMargin = QStringLiteral("0");
    PrintTopMargin = QStringLiteral("0");
    PrintFontName.clear();
    PrintFontStyle.clear();
    PrintFontSize.clear();
    PrintSizeIncrement.clear();
    PrintFontNameOn = PrintFontStyleOn = PrintFontSizeOn = PrintSizeIncrementOn = 0;
    CompressColumns = 0;
    PrintFitWidth = 0;
    PageNumbering = 0;
    LogoFile.clear();
    LogoOnLeft = 0;
    PrintLogoOn = 0;
    PrintFromPage = PrintToPage = 0;
    PrintLeftIndentCm = PrintTopIndentCm = 0;
    PrintSizeAdd = 0;
    PrintFixedFontName.clear();
    PrintFixedFontStyle.clear();
    PrintFixedFontSize = 0;
    PreviewPageWidth = 1120;
    PreviewPageHeight = 1628;
    PreviewPrintRequest = 0;
    PrintOriginX = PrintOriginY = SecondCopyOffset = 0;
}

namespace PrintDirectives {

QList<Block> blocksOf(const QString &element)
{
    QList<Block> blocks;
    // Keywords are looked for anywhere in the element, and the order of these tests alone fixes
    // the order of the result. An element with "@ТАБЛИЦА" written before "@ТЕКСТ" still gives Text
    // first, then Table.
    if (element.contains(SecondCopyKey))
        blocks << Block::SecondCopy;
    if (element.contains(TextKey))
        blocks << Block::Text;
    if (element.contains(TableKey))
        blocks << Block::Table;
    if (element.contains(FrameKey))
        blocks << Block::Frame;
    if (element.contains(PictureKey))
        blocks << Block::Picture;
    return blocks;
}

// Changes the caller's text as well as reading it. From "ШРИФТ.РАЗМЕР.[12]Итого" the value is "12"
// and "Итого" remains, so what is left can be printed without the setting showing up in it.
Setting readSetting(QString &text, const QString &key)
{
    Setting s;
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return s;
    s.found = true;
    const QString tail = text.mid(at).trimmed();
    const qsizetype close = tail.indexOf(u']');
    if (close < 0)
        return s; // stays in the text, reads as empty
    const QString token = tail.left(close + 1).trimmed();
    QString value = token.left(token.size() - 1);
    // Without a "[" indexOf gives -1, the cut starts at 0, and the value is then the whole token,
    // key included.
    value = value.mid(value.indexOf(u'[') + 1).trimmed();
    s.value = value;
    // Removes each identical copy of the token, but the same key with another value stays and is
    // found by the next call.
    text.replace(token, QString());
    return s;
}

// Counting stops at the first field outside the list. KOD, FIO, SUMMA, NOM gives 2, because the
// NOM after SUMMA no longer belongs to the leading run. Case and surrounding blanks do not matter.
int rowNameColumns(const QStringList &fieldNames)
{
    static const QStringList names{QStringLiteral("KOD"), QStringLiteral("NOM"), QStringLiteral("LK"),
                                   QStringLiteral("FAM"), QStringLiteral("IM"),  QStringLiteral("OT"),
                                   QStringLiteral("FIO")};
    int n = 0;
    while (n < fieldNames.size() && names.contains(fieldNames.at(n).trimmed(), Qt::CaseInsensitive))
        ++n;
    return n;
}

// Walks the elements once and uses found as the switch between the two sides: text goes to before
// until the first table is met, then to after. An element holding both keywords counts as a table
// only.
LinesTable firstTableOfLines(const QStringList &lines)
{
    LinesTable t;
    bool found = false;
    for (const QString &line : lines) {
        const QList<Block> blocks = blocksOf(line);
        if (blocks.contains(Block::Table)) {
            // A second table ends the walk, so text behind it is left out.
            if (found)
                break;
            found = true;
            t.table = QString(line).remove(TableKey).trimmed();
            continue;
        }
        if (!blocks.contains(Block::Text))
            continue;
        QString text = QString(line).remove(TextKey);
        // Settings of a table are no text of the sheet.
        for (const QString &key : {TableFontNameKey, TableFontStyleKey, TableFontSizeKey, HeaderFontNameKey,
                                   HeaderFontStyleKey, HeaderFontSizeKey, TableXKey, TableYKey})
            readSetting(text, key);
        // A page break is no line of a sheet either.
        if (text.contains(PageBreakMark)) {
            QStringList kept;
            // The whole line holding the mark is dropped, together with any other text on it. Only
            // CR LF separates lines here, unlike splitLines(), which also accepts a lone LF and
            // "^".
            for (const QString &l : text.split(QStringLiteral("\r\n")))
                if (!l.contains(PageBreakMark))
                    kept << l;
            text = kept.join(QStringLiteral("\r\n"));
        }
        if (IsBlank(text))
            continue;
        // A reference, so the appends below go straight into the result. A CR LF is put between
        // two blocks only when the first does not already end with one, which avoids an extra
        // empty line.
        QString &side = found ? t.after : t.before;
        if (!side.isEmpty() && !side.endsWith(QStringLiteral("\r\n")))
            side += QStringLiteral("\r\n");
        side += text;
    }
    // Without a table the text collected so far is thrown away as well, so a caller can test the
    // table field alone.
    if (!found)
        return {};
    return t;
}

int styleNumberOfName(const QString &name)
{
    const QString n = name.trimmed();
    if (n == u"Нормальный")
        return 0;
    if (n == u"Полужирный")
        return 1;
    if (n == u"Наклонный")
        return 2;
    if (n == u"Полужир.Наклон.")
        return 3;
    return -1;
}

// The code is compared as it stands, without trimming, so " J" gives -1. Codes from a
// specification have already been trimmed by commaList().
int styleNumberOfCode(const QString &code)
{
    if (code.isEmpty())
        return 0;
    if (code == u"J")
        return 1;
    if (code == u"N")
        return 2;
    if (code == u"P")
        return 3;
    return -1;
}

QString styleCodeOfNumber(int style)
{
    switch (style) {
    case 1: return QStringLiteral("J");
    case 2: return QStringLiteral("N");
    case 3: return QStringLiteral("P");
    // Style 0 and numbers outside 1 to 3 give the empty code, which styleNumberOfCode() reads back
    // as 0, normal.
    default: return QString();
    }
}

// The result is in column order: entry k is the table's index for working column k. PrintTableFile
// and PrintWorkFieldNames must be set before the call. The table is the caller's object and is
// left open for reading.
QList<int> openJobTable(DbfTable &table, int columns)
{
    if (!table.open(QString(), PrintTableFile))
        throw ProcedureError(QStringLiteral("Таблица %1 не открывается: %2").arg(PrintTableFile, table.errorText()));
    QList<int> fields;
    for (int k = 0; k < columns; ++k) {
        const QString name = k < PrintWorkFieldNames.size() ? PrintWorkFieldNames.at(k) : QString();
        const int index = table.fieldIndex(name);
        if (index < 0)
            throw ProcedureError(QStringLiteral("Поле %1 не найдено в таблице %2").arg(name, PrintTableFile));
        fields << index;
    }
    return fields;
}

// Line ends are first brought to a single LF and then split, so "a\r\nb^c" gives the three lines
// a, b and c.
QStringList splitLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'^', u'\n');
    QStringList lines = t.split(u'\n');
    // Only a real line break at the end is swallowed: "a\r\n" gives one line, while "a^" gives
    // two, the second empty. The size test keeps one line for an empty text.
    if (lines.size() > 1 && lines.last().isEmpty() && (text.endsWith(u'\n')))
        lines.removeLast();
    return lines;
}

namespace {

// Finds the call of name at or after from: start of the name, the "(" and
// the first ")" after it. false when there is no complete call.
bool findCall(const QString &text, const QString &name, qsizetype from, qsizetype *start, qsizetype *open,
              qsizetype *close)
{
    *start = text.indexOf(name, from);
    if (*start < 0)
        return false;
    *open = text.indexOf(u'(', *start + name.size());
    if (*open < 0)
        return false;
    *close = text.indexOf(u')', *open + 1);
    // The first ")" closes the call, so an argument cannot itself contain parentheses. On false
    // some of the positions may be unset or negative, and the caller must not use them.
    return *close >= 0;
}

// Runs eval on the text between the parentheses of each call and puts its result in place of the
// whole call, name included. The search position moves forward in both branches, which is what
// makes the loop end.
QString replaceCalls(const QString &input, const QString &name, const std::function<bool(const QString &, QString *)> &eval)
{
    QString text = input;
    qsizetype from = 0;
    for (;;) {
        qsizetype start, open, close;
        if (!findCall(text, name, from, &start, &open, &close))
            break;
        QString replacement;
        if (!eval(text.mid(open + 1, close - open - 1), &replacement)) {
            // Skips only the name, so calls further on in the text are still tried.
            from = start + name.size(); // left as it stands
            continue;
        }
        text.replace(start, close - start + 1, replacement);
        // Resume after the replacement, so that a result holding the name
        // cannot keep the loop going.
        from = start + replacement.size();
    }
    return text;
}

} // namespace

// Amounts in words are replaced first, and the second pass then works on the text that already
// contains them.
QString replaceTextFunctions(const QString &text, int widthFactor)
{
    QString t = replaceCalls(text, QStringLiteral("СУММА_ПРОПИСЬЮ"), [widthFactor](const QString &args, QString *out) {
        const QStringList a = args.split(u',');
        // Arguments are split at every comma, so the amount must not contain one itself. Items
        // after the fifth are ignored.
        if (a.size() < 5)
            return false;
        const double amount = TextToNumber(a.at(0));
        const int kopecks = TextToInteger(a.at(1));
        const int caseMode = TextToInteger(a.at(2));
        const QString language = a.at(3).trimmed();
        // With a width argument of 60, a factor of 1 passes 60 on and a factor of 10 passes 600.
        const int width = TextToInteger(a.at(4)) * widthFactor;
        *out = ChangeCase(SumInWords(kopecks, caseMode, language, amount, width), 6);
        return true;
    });
    return replaceCalls(t, QStringLiteral("СУММА_ФОРМАТ"), [](const QString &arg, QString *out) {
        *out = GroupThousands(arg.trimmed(), 1);
        return true;
    });
}

bool isTableSpec(const QString &tableText) { return tableText.contains(SpecKey); }

// In "@ПОЛЯ.KOD,FIO@НАЗВАНИЯ." the key "@ПОЛЯ." gives "KOD,FIO". The last section also needs an
// "@" after it, otherwise it reads as empty.
QString sectionText(const QString &text, const QString &key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype from = at + key.size();
    const qsizetype end = text.indexOf(u'@', from);
    if (end < 0)
        return QString();
    return text.mid(from, end - from);
}

QString sectionValue(const QString &text, const QString &key) { return sectionText(text, key).trimmed(); }

QStringList commaList(const QString &value)
{
    QStringList items = value.split(u',');
    for (QString &item : items)
        item = item.trimmed();
    return items;
}

TableSpec parseTableSpec(const QString &tableText)
{
    static const QString required[] = {
        SpecKey,
        QStringLiteral("@ПОЛЯ."),
        QStringLiteral("@НАЗВАНИЯ."),
        QStringLiteral("@РАЗМЕР."),
        QStringLiteral("@ШРИФТ НАЗВАНИЕ."),
        QStringLiteral("@ШРИФТ СТИЛЬ."),
        QStringLiteral("@ШРИФТ РАЗМЕР."),
    };
    // Only the presence of the seven keys is checked, before anything is read. Whether the lists
    // have equal length is not compared here.
    for (const QString &key : required) {
        if (!tableText.contains(key))
            throw ProcedureError(QStringLiteral("В описании таблицы нет раздела %1").arg(key));
    }
    TableSpec s;
    s.tableFile = sectionValue(tableText, SpecKey);
    s.fields = commaList(sectionValue(tableText, QStringLiteral("@ПОЛЯ.")));
    s.titles = commaList(sectionValue(tableText, QStringLiteral("@НАЗВАНИЯ.")));
    for (const QString &w : commaList(sectionValue(tableText, QStringLiteral("@РАЗМЕР."))))
        s.widths << TextToInteger(w);
    s.fontNames = commaList(sectionValue(tableText, QStringLiteral("@ШРИФТ НАЗВАНИЕ.")));
    s.styleCodes = commaList(sectionValue(tableText, QStringLiteral("@ШРИФТ СТИЛЬ.")));
    for (const QString &z : commaList(sectionValue(tableText, QStringLiteral("@ШРИФТ РАЗМЕР."))))
        s.fontSizes << TextToInteger(z);
    s.totals = sectionValue(tableText, QStringLiteral("@ИТОГИ."));
    s.integerColumns = sectionValue(tableText, QStringLiteral("@ЦЕЛЫЕ КОЛОНКИ."));
    return s;
}

void applyTableSpec(const TableSpec &spec)
{
    PrintWorkFieldNames = spec.fields;
    PrintWorkTitles = spec.titles;
    PrintWorkWidths = spec.widths;
    PrintWorkFontNames = spec.fontNames;
    PrintWorkStyleCodes = spec.styleCodes;
    PrintWorkFontSizes = spec.fontSizes;
    PrintTotals = spec.totals;
    // Appended, while the other fields are replaced: the integer columns of several specifications
    // add up over one job. "kod,lk" adds "KOD,LK,", and the closing comma keeps the next list
    // apart from this one.
    PrintNumericFields += ChangeCase(spec.integerColumns, 1) + u',';
    PrintTableFile = spec.tableFile;
}

BoxSpec parseBox(const QString &element, const QString &keyword)
{
    QString t = element;
    t.replace(keyword, QString());
    t.remove(u'[');
    t.remove(u']');
    const QStringList items = t.trimmed().split(u',');
    BoxSpec b;
    b.left = TextToInteger(items.value(0));
    b.top = TextToInteger(items.value(1));
    b.width = TextToInteger(items.value(2));
    b.height = TextToInteger(items.value(3));
    // A file name may contain commas: the split tore it apart, and everything from the fifth item
    // on is joined again.
    if (items.size() > 4)
        b.file = items.mid(4).join(u',').trimmed();
    return b;
}

} // namespace PrintDirectives
