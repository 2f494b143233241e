/*
 * Turns the raw text of a script into separate statements and brings each one into token form,
 * while keeping track of the file line it was written on. Modules have to be appended before the
 * cut, since only splitStatements makes statements of them. The heading put before each module is
 * what statementFileLines later recognises to restart its line count. Where a text stands in its
 * file travels apart from the text, in one static FileLines that setFileLines replaces and
 * fileLinesOf reads. formatStatement relies on the quote codes that the cut puts in place of "'".
 */
#include "ScriptSource.h"

#include "ScriptProcs.h"
#include "ScriptValue.h"
#include "platform/os/PathResolver.h"
#include "shell/TextProcedures.h"

#include <QFileInfo>

using namespace ScriptCodes;

namespace ScriptSource {

namespace {
// The comment line that stands before each module appended to a text.
const QString ModuleHeading = QStringLiteral("// Модуль ");

// Blanks and control characters, but never the quote code that ends a
// string at the end of a statement.
QString trimKeepingQuotes(const QString &text)
{
    return ScriptProcs::trimWhere(text, [](QChar c) { return c.unicode() <= 32 && c != Quote; });
}

// Quotes and what stands between them go to out unchanged; false for a
// character outside quotes.
bool passQuoted(QChar ch, bool *inQuotes, QString *out)
{
    // Both quote codes of a string are copied here too: in A'b'C only A and C come back as false.
    // The flag lives with the caller, who must start it as false and pass the characters in order.
    if (ch == Quote)
        *inQuotes = !*inQuotes;
    else if (!*inQuotes)
        return false;
    *out += ch;
    return true;
}
} // namespace

void includeModules(QString &text, const QString &dataPath)
{
    static const QString marker = QStringLiteral("@МОДУЛИ");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return;
    // The list of names may run over several lines, so line ends go first. The added "#" gives the
    // list an end even when the marker stands in the last statement. Names are cut from this copy
    // before anything is appended, so a marker inside a module is not followed by this call.
    QString flat = text;
    flat.remove(u'\r');
    flat.remove(u'\n');
    flat += u'#';
    const qsizetype from = flat.indexOf(marker) + marker.size();
    QString list = flat.mid(from, flat.indexOf(u'#', from) - from);
    list.remove(u' ');
    const QStringList names = list.split(u',');
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        const QString file = dataPath + QStringLiteral("DOCUM\\FRMZ\\") + name;
        // A module name from the document may not climb out of the module
        // folder ("..\\..\\x"); such a name counts as a missing module.
        if (!QFileInfo(PathResolver::resolve(file)).isFile()
            || !PathResolver::resolveInside({dataPath + QStringLiteral("DOCUM\\FRMZ\\")}, file))
            continue;
        // The first "#" closes the last statement of the text, and the one after the line end
        // makes the heading a statement of its own.
        text += QStringLiteral("#\r\n#") + ModuleHeading + name + QStringLiteral(" ==========\r\n") + ReadTextFile(file);
    }
}

Split splitStatements(const QString &source)
{
    Split out;
    QString text = source;
    text.remove(QChar(26));
    text.replace(QStringLiteral("'#'"), QStringLiteral("&&!77"));

    // Line pass: a line that does not begin with "#" continues the statement
    // before it, glued to it without a blank.
    text += QStringLiteral("\r\n");
    QString joined;
    joined.reserve(text.size());
    // Where each line begins in the joined text, for the statements' lines.
    QList<qsizetype> lineStarts;
    qsizetype start = 0;
    while (true) {
        const qsizetype br = text.indexOf(QStringLiteral("\r\n"), start);
        if (br < 0)
            break;
        const QString line = ScriptProcs::trimControls(text.mid(start, br - start));
        start = br + 2;
        lineStarts << joined.size();
        if (line.isEmpty())
            joined += u'#';
        else {
            // Comment lines get a "#" of their own; otherwise they would be glued to the statement
            // before them.
            if (line.startsWith(QStringLiteral("//")) || line == u"/*" || line == u"*/")
                joined += u'#';
            joined += line;
        }
    }
    // The first "#" opens the text and separates nothing; left in place it would yield an empty
    // statement ahead of the first one.
    if (joined.startsWith(u'#'))
        joined[0] = u' ';
    // With a "#" at the very end, the search for the next one in the loop below cannot fail.
    if (!joined.endsWith(u'#'))
        joined += u'#';

    int depth = 0;
    qsizetype pos = 0;
    int line = 0;
    while (pos < joined.size()) {
        // A statement begins on the last line that began at or before it.
        while (line + 1 < lineStarts.size() && lineStarts[line + 1] <= pos)
            ++line;
        out.lines << line + 1;
        const qsizetype hash = joined.indexOf(u'#', pos);
        QString seg = ScriptProcs::trimControls(joined.mid(pos, hash - pos));
        pos = hash + 1;
        seg.replace(QStringLiteral("&&!77"), QStringLiteral("'#'"));
        // The listing is taken before quotes become codes and comments are cut. Each turn adds one
        // entry to lines, listing and statements, so the three share their indices.
        out.listing << seg;
        seg.replace(u'\'', Quote);
        const qsizetype open = seg.indexOf(QStringLiteral("/*"));
        const qsizetype close = seg.indexOf(QStringLiteral("*/"));
        bool opening = false;
        if (open >= 0 && close >= 0) {
            seg = trimKeepingQuotes(seg.left(open)) + trimKeepingQuotes(seg.mid(close + 2));
        } else if (open >= 0) {
            seg = trimKeepingQuotes(seg.left(open));
            opening = depth == 0;
            ++depth;
        } else if (close >= 0) {
            seg = trimKeepingQuotes(seg.mid(close + 2));
            --depth;
        }
        if (depth > 0 && !opening)
            seg.clear();
        const qsizetype note = seg.indexOf(QStringLiteral("//"));
        if (note >= 0)
            seg = trimKeepingQuotes(seg.left(note));
        out.statements << seg;
    }
    if (depth != 0) {
        out.ok = false;
        if (depth > 0)
            out.line1 = QStringLiteral("Не хватает ") + QString::number(depth) +
                        QStringLiteral(" закрытия коментария \"*/\"");
        else
            out.line1 = QStringLiteral("Не хватает ") + QString::number(-depth) +
                        QStringLiteral(" открытия коментария \"/*\"");
        out.line2 = QStringLiteral("Обработка прервана");
    }
    return out;
}

QString formatStatement(const QString &statement)
{
    const QString s = ScriptProcs::trimBlanks(statement);
    const qsizetype n = s.size();
    // First the characters: codes for operators, upper case, no blanks.
    QString c;
    c.reserve(n);
    bool inQuotes = false;
    for (qsizetype i = 0; i < n; ++i) {
        // Blanks outside strings are dropped altogether, so "sum 1" and "SUM1" come out as the
        // same name, while strings keep their blanks and case.
        const QChar ch = s.at(i);
        if (passQuoted(ch, &inQuotes, &c))
            continue;
        switch (ch.unicode()) {
        case u' ': break;
        case u'+': c += Plus; break;
        case u'-': c += Minus; break;
        case u'*': c += Times; break;
        case u'/': c += Divide; break;
        case u'^': c += Power; break;
        case u'(': c += Open; break;
        case u')': c += Close; break;
        case u'[': c += IndexOpen; break;
        case u']': c += IndexClose; break;
        case u',': c += Comma; break;
        case u':': c += Colon; break;
        case u'=': c += Equal; break;
        case u'>': c += Greater; break;
        case u'<': c += Less; break;
        default: c += ch.unicode() >= 32 ? ch.toUpper() : ch; break;
        }
    }
    // Then the spacing between the tokens.
    QString out;
    out.reserve(c.size() * 2);
    inQuotes = false;
    const qsizetype m = c.size();
    for (qsizetype i = 0; i < m; ++i) {
        const QChar ch = c.at(i);
        if (passQuoted(ch, &inQuotes, &out))
            continue;
        const char16_t u = ch.unicode();
        const char16_t next = i + 1 < m ? c.at(i + 1).unicode() : 0;
        // From here on the codes are compared by number, not by the names used above: a change to
        // the values of the codes has to be carried over to these branches.
        if (u >= 1 && u <= 5) {
            out += u' ';
            out += ch;
            out += u' ';
        } else if (u == 6) {
            out += ch;
            out += u' ';
        } else if (u == 7) {
            out += u' ';
            out += ch;
        } else if (((u == 17 || u == 18 || u == 15) && next == 16) || (u == 18 && next == 17)) {
            // Pairs are tested before the single codes below, which would otherwise split them
            // with blanks; the extra step of i skips the second half.
            out += u' ';
            out += ch;
            out += QChar(next);
            out += u' ';
            ++i;
        } else if (u == 16 || u == 17 || u == 18 || u == 11) {
            out += u' ';
            out += ch;
            out += u' ';
        } else if (u == u'.') {
            // Only the three logical operators get blanks. Other points, as in 1.5, stay glued to
            // their neighbours. Upper case from the first pass lets the plain comparison find
            // them.
            const QStringView rest = QStringView(c).mid(i);
            qsizetype len = 0;
            if (rest.startsWith(u".AND."))
                len = 5;
            else if (rest.startsWith(u".NOT."))
                len = 5;
            else if (rest.startsWith(u".OR."))
                len = 4;
            if (len) {
                out += u' ';
                out += rest.left(len);
                out += u' ';
                i += len - 1;
            } else
                out += ch;
        } else
            out += ch;
    }
    return ScriptProcs::trimBlanks(out);
}

int FileLines::fileLine(int textLine) const
{
    int n = firstLine - 1 + textLine;
    for (const auto &[after, count] : removed)
        if (textLine > after)
            n += count;
    return n;
}

namespace {
FileLines &saidFileLines()
{
    static FileLines lines;
    return lines;
}
} // namespace

void setFileLines(FileLines lines)
{
    saidFileLines() = std::move(lines);
}

std::optional<FileLines> fileLinesOf(const QString &text)
{
    const FileLines &said = saidFileLines();
    // Every text begins with an empty one, so an empty text counts as nothing said. The caller
    // gets a copy, which a later setFileLines leaves alone.
    if (said.text.isEmpty() || !text.startsWith(said.text))
        return std::nullopt;
    return said;
}

std::vector<int> statementFileLines(const Split &split, const std::optional<FileLines> &file)
{
    std::vector<int> out(size_t(split.statements.size()));
    const int ownLines = file ? int(file->text.count(u'\n')) + 1 : 0;
    int heading = 0; // the text line of the heading of the module being read
    for (size_t i = 0; i < out.size(); ++i) {
        if (!file) {
            out[i] = int(i) + 1;
            continue;
        }
        const int line = split.lines.value(qsizetype(i), 1);
        if (line > ownLines && split.listing.value(qsizetype(i)).startsWith(ModuleHeading))
            heading = line;
        out[i] = heading ? line - heading : file->fileLine(line);
    }
    return out;
}

bool removeBlockComments(QString &text, QString *line1, QString *line2, FileLines *lines)
{
    while (true) {
        const qsizetype p = text.indexOf(QStringLiteral("/*"));
        if (p < 0)
            return true;
        const qsizetype q = text.indexOf(QStringLiteral("*/"));
        // A "*/" before the first "/*" would bring the "/*" back at every
        // turn: it counts as unbalanced markers, as a missing one does.
        if (q < 0 || q < p) {
            if (line1)
                *line1 = QStringLiteral("Не верно закрыты комментарии \"/*\" или \"*/\"");
            if (line2)
                *line2 = QStringLiteral("Обработка прервана");
            return false;
        }
        if (lines) {
            const int at = int(text.left(p).count(u'\n')) + 1;
            if (const int gone = int(QStringView(text).mid(p, q + 2 - p).count(u'\n')))
                lines->removed.append({at, gone});
        }
        text = text.left(p) + text.mid(q + 2);
    }
}

} // namespace ScriptSource
