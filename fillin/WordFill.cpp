#include "WordFill.h"

#include "FillDocument.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace WordFill {

namespace {

// Blanks and control characters off both ends, as the system trims.
QString trimmed(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a).unicode() <= ' ')
        ++a;
    while (b > a && s.at(b - 1).unicode() <= ' ')
        --b;
    return s.mid(a, b - a);
}

// Refuses fractions and anything beyond 1e9 either way, so the conversion to int cannot overflow:
// a parsed 3.0 becomes 3, while 3.5 gives no number.
std::optional<int> wholeNumber(const QString &text)
{
    const std::optional<double> v = NumberText::parse(trimmed(text));
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e9)
        return std::nullopt;
    return int(*v);
}

QString lineProblem(int line, const QString &what)
{
    return QStringLiteral("Строка ") + QString::number(line) + QStringLiteral(": ") + what;
}

// A name for the new document beside the others, never an existing file:
// the document is the person's to keep, as Word's unsaved "Документ1" is.
QString newDocumentPath(const QString &folder, const QString &templatePath)
{
    // Only the last suffix is cut: "act.v2.dotx" keeps "act.v2" and leads to "act.v2_1.docx".
    QString base = QFileInfo(templatePath).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Документ");
    // Takes the first free number: with "_1" and "_2" present the result is "_3", and a number
    // freed by deletion is used again.
    for (int n = 1;; ++n) {
        const QString path = PathResolver::resolveIn(folder, base + u'_' + QString::number(n) + QStringLiteral(".docx"));
        if (!QFileInfo::exists(path))
            return path;
    }
}

// Keeps the position between instructions. It holds only a reference to the document, which has to
// outlive it; the caller reads the problems after the last line.
class Filler
{
public:
    explicit Filler(FillDocument &doc) : m_doc(doc) {}
    void run(int lineNo, const QString &line);
    QStringList problems;

private:
    void problem(const QString &what) { problems << lineProblem(m_line, what); }
    // Notes the problem itself, so callers only have to return on false.
    bool needTable()
    {
        if (m_table)
            return true;
        problem(QStringLiteral("нет текущей таблицы"));
        return false;
    }
    void deleteAll(const QStringList &numbers, bool rows);
    void newRow(const QStringList &cells);

    FillDocument &m_doc;
    // Null until a marker has been found; points to a table inside the document and does not own
    // it.
    XmlNode *m_table = nullptr;
    // The row that the next new row goes under; a marker sets it and newRow() advances it.
    int m_row = 0;
    // How many cells of a new row fit before newRow() has to widen the table.
    int m_columns = 0;
    int m_line = 0;
};

void Filler::run(int lineNo, const QString &line)
{
    m_line = lineNo;
    const Instruction in = readInstruction(line);
    switch (in.kind) {
    case LineKind::Picture: {
        QList<int> n;
        // Fields that are not whole numbers are left out here and show up as a short count:
        // "10,x,30,40" yields three numbers from four fields, and the picture is refused.
        for (const QString &f : in.fields)
            if (const auto v = wholeNumber(f))
                n << *v;
        if (n.size() != 4 || in.fields.size() != 4) {
            problem(QStringLiteral("неверное описание рисунка"));
            return;
        }
        QString error;
        if (!m_doc.addPicture(trimmed(in.file), n[0], n[1], n[2], n[3], &error))
            problem(error);
        return;
    }
    case LineKind::DeleteRows:
    case LineKind::DeleteColumns:
        deleteAll(in.numbers, in.kind == LineKind::DeleteRows);
        return;
    case LineKind::Marker: {
        // A marker that is not found leaves the earlier table and row selected and notes no
        // problem; the column count is read again in either case.
        FoundCell cell;
        if (m_doc.FindTableCell(in.marker, &cell)) {
            m_table = cell.table;
            m_row = cell.row;
        }
        m_columns = m_table ? FillDocument::columnCount(m_table) : 0;
        return;
    }
    case LineKind::NewRow:
        newRow(in.cells);
        return;
    case LineKind::Replacement:
        m_doc.ReplaceAllText(in.name, in.value);
        return;
    case LineKind::Ignored:
        return;
    }
}

// Deletes one item at a time in the order written, each call working on the table as the one
// before left it. A bad number costs only itself, but a missing table ends the line, as the other
// items would fail the same way.
void Filler::deleteAll(const QStringList &numbers, bool rows)
{
    for (const QString &text : numbers) {
        // Empty items, such as one after a trailing comma, are passed over before the table is
        // asked for, so they cause no problem text.
        if (trimmed(text).isEmpty())
            continue;
        if (!needTable())
            return;
        const std::optional<int> n = wholeNumber(text);
        if (!n) {
            problem(QStringLiteral("неверный номер ") + trimmed(text));
            continue;
        }
        QString error;
        if (!(rows ? m_doc.deleteRow(m_table, *n, &error) : m_doc.deleteColumn(m_table, *n, &error)))
            problem(error);
    }
    // Brings the count down to what is left, so that a later long row adds columns again instead
    // of writing to deleted ones.
    if (m_table)
        m_columns = std::min(m_columns, FillDocument::columnCount(m_table));
}

// The new row goes right under the current one and becomes current, which keeps successive rows in
// file order: from row 3 the first lands at 4 and the next at 5.
void Filler::newRow(const QStringList &cells)
{
    if (!needTable())
        return;
    QString error;
    if (!m_doc.insertRowBefore(m_table, m_row + 1, &error)) {
        problem(error);
        return;
    }
    ++m_row;
    for (int c = 1; c <= cells.size(); ++c) {
        // A cell past the last known column widens the table first. For a fifth cell in a
        // four-column table row 1 gets "Column5" and the row below the new one "Itogo5". Failure
        // here ends the row, whereas a cell that cannot be written is noted and the next one
        // tried.
        if (c > m_columns) {
            if (!m_doc.addColumn(m_table, &error)) {
                problem(error);
                return;
            }
            // A row appended at the end has no totals row under it.
            if (!m_doc.setCellText(m_table, 1, c, QStringLiteral("Column") + QString::number(c), &error) ||
                (m_row + 1 <= FillDocument::rowCount(m_table) &&
                 !m_doc.setCellText(m_table, m_row + 1, c, QStringLiteral("Itogo") + QString::number(c), &error))) {
                problem(error);
                return;
            }
            ++m_columns;
        }
        if (!m_doc.setCellText(m_table, m_row, c, cells.at(c - 1), &error))
            problem(error);
    }
}

QStringList splitLines(const QString &text)
{
    // "\r\n" stands first in the pattern so that a Windows line end counts as one break, not two.
    static const QRegularExpression ends(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(ends);
    // Text that ends in a line break yields one extra empty item. Only that one is dropped; blank
    // lines inside stay, so that line numbers in problem texts match the file. Empty text gives an
    // empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The order of the tests decides: "@a=b@" is a new row, not a replacement. A line such as "**x"
// fits no rule and stays Ignored.
Instruction readInstruction(const QString &line)
{
    Instruction in;
    if (line.startsWith(u"***")) {
        in.kind = LineKind::Picture;
        const QString rest = line.mid(3);
        // "***a.png,note,1,2,3,4" gives the file "a.png", the text "note" and four fields. With a
        // comma missing the kind is still Picture but fields come out short, which Filler::run
        // reports.
        const qsizetype c1 = rest.indexOf(u',');
        in.file = c1 < 0 ? rest : rest.left(c1);
        if (c1 < 0)
            return in;
        const QString after = rest.mid(c1 + 1);
        const qsizetype c2 = after.indexOf(u',');
        in.text = c2 < 0 ? after : after.left(c2);
        if (c2 < 0)
            return in;
        // Left, top and width end at a comma, the height at the line's end.
        QString numbers = after.mid(c2 + 1);
        for (int i = 0; i < 3; ++i) {
            const qsizetype c = numbers.indexOf(u',');
            if (c < 0)
                break;
            in.fields << numbers.left(c);
            numbers = numbers.mid(c + 1);
        }
        in.fields << numbers;
        return in;
    }
    // The prefix has nine characters, so ten means at least one character of numbers; a bare
    // "Row_delt:" falls through and is ignored.
    if (line.size() >= 10 && (line.startsWith(u"Row_delt:") || line.startsWith(u"Col_delt:"))) {
        in.kind = line.startsWith(u"Row_delt:") ? LineKind::DeleteRows : LineKind::DeleteColumns;
        in.numbers = line.mid(9).split(u',');
        return in;
    }
    if (line.startsWith(u'*') && (line.size() < 2 || line.at(1) != u'*')) {
        in.kind = LineKind::Marker;
        // Drops the leading star and the last character, whatever that is: "*T1*" gives "T1". A
        // lone "*" gives an empty marker.
        in.marker = line.size() >= 2 ? line.mid(1, line.size() - 2) : QString();
        return in;
    }
    if (line.startsWith(u'@')) {
        in.kind = LineKind::NewRow;
        QString cell;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar ch = line.at(i);
            if (ch == u'@') {
                // The first "@" only opens a cell; each further one closes the cell before it.
                // "@@x@" gives an empty cell and then "x".
                if (i > 0) {
                    in.cells << cell;
                    cell.clear();
                }
            } else {
                cell += ch == u'\\' ? QChar(11) : ch;
            }
        }
        return in;
    }
    // Splits at the first "=", so the value may hold more of them: "a=b=c" replaces "a" by "b=c".
    // The name keeps its blanks, only the value is trimmed.
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0 && !line.startsWith(u'*')) {
        in.kind = LineKind::Replacement;
        in.name = line.left(eq);
        in.value = trimmed(line.mid(eq + 1));
    }
    return in;
}

// Each early return sets the status and leaves the paths found so far. Nothing is written before
// the template has opened, and NoFile and NotInstructions come back without a message.
Result fillFromFolder(const QString &folder, const QString &outputFolder)
{
    Result r;
    r.mainPath = PathResolver::resolveIn(folder, QStringLiteral("main.txt"));
    const QFileInfo info(r.mainPath);
    if (!info.exists()) {
        r.status = Result::NoFile;
        return r;
    }
    QByteArray bytes;
    if (!info.isFile() || !SafeFile::readAll(r.mainPath, &bytes)) {
        r.status = Result::Unreadable;
        r.message = QStringLiteral("Невозможно считать файл ") + r.mainPath;
        return r;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QStringList lines = splitLines(decodeFileText(bytes));
    if (lines.isEmpty() || !lines.first().startsWith(u"**")) {
        r.status = Result::NotInstructions;
        return r;
    }
    r.templatePath = lines.first().mid(2);

    // A template kept in the old binary form is looked for in the new one
    // beside it (".dot" -> ".dotx").
    FillDocument doc;
    QString error;
    QString opened;
    // The second name is tried when the first is missing and also when it exists but will not
    // open. The message keeps the first error met.
    for (const QString &candidate : {r.templatePath, r.templatePath + u'x'}) {
        const QString path = PathResolver::resolve(candidate);
        if (!QFileInfo(path).isFile())
            continue;
        QString why;
        if (doc.open(path, &why)) {
            opened = path;
            break;
        }
        if (error.isEmpty())
            error = why;
    }
    if (opened.isEmpty()) {
        r.status = Result::NoTemplate;
        r.message = QStringLiteral("Невозможно считать файл ") + r.templatePath;
        if (!error.isEmpty())
            r.message += u'\n' + error;
        return r;
    }

    Filler filler(doc);
    // Index 0 is the template line, so index i is line i + 1 in the problem texts.
    for (int i = 1; i < lines.size(); ++i)
        filler.run(i + 1, lines.at(i));
    r.problems = filler.problems;

    QDir().mkpath(outputFolder);
    // Named by the template's real file, not by the Windows text of line 1.
    r.documentPath = newDocumentPath(outputFolder, opened);
    if (!doc.save(r.documentPath, &error)) {
        r.status = Result::NotSaved;
        r.message = QStringLiteral("Невозможно записать файл ") + r.documentPath;
        if (!error.isEmpty())
            r.message += u'\n' + error;
        return r;
    }
    // Failed instructions do not change the status: the document is written, and the message lists
    // what was not carried out.
    r.status = Result::Done;
    if (!r.problems.isEmpty())
        r.message = QStringLiteral("Не выполнены строки файла main.txt:\n") + r.problems.join(u'\n');
    return r;
}

} // namespace WordFill
