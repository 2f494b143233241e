#include "TextProcedures.h"

#include "ProcedureError.h"
#include "ProgramState.h"
#include "Seams.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QFileInfo>
#include <vector>

namespace {

const QString &lowerTable()
{
    static const QString t = QStringLiteral("абвгдежзийклмнопрстуфхцчшщьыъэюяabcdefghijklmnopqrstuvwxyz");
    return t;
}
const QString &upperTable()
{
    static const QString t = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЬЫЪЭЮЯABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return t;
}

inline bool isControlBlank(QChar c) { return c.unicode() <= 32; }

QChar mapChar(QChar c, const QString &from, const QString &to)
{
    const qsizetype i = from.indexOf(c);
    return i < 0 ? c : to.at(i);
}

} // namespace

bool IsBlank(const QString &text)
{
    for (QChar c : text)
        if (!isControlBlank(c))
            return false;
    return true;
}

QString SpaceStr(int count)
{
    return count > 0 ? QString(count, u' ') : QString();
}

QString CopyRange(const QString &text, int from, int to)
{
    if (to <= 0)
        return QString();
    const qsizetype end = std::min<qsizetype>(to, text.size());
    const qsizetype start = from < 1 ? 1 : from;
    if (start > end)
        return QString();
    return text.mid(start - 1, end - start + 1);
}

int LastPos(const QString &pattern, const QString &text)
{
    if (pattern.isEmpty() || text.isEmpty())
        return 0;
    if (pattern.size() == 1) {
        const qsizetype i = text.lastIndexOf(pattern.at(0));
        return int(i + 1);
    }
    // Every found occurrence and all before it is blotted out with code 5
    // before the next search, so an occurrence overlapping the previous one
    // is not seen.
    // A pattern made only of the blot character would match the blotted
    // text forever: it is searched like any pattern without it.
    const QChar blot(5);
    if (!pattern.contains(blot) || pattern.count(blot) == pattern.size()) {
        int last = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype i = text.indexOf(pattern, from);
            if (i < 0)
                break;
            last = int(i + 1);
            from = i + pattern.size();
        }
        return last;
    }
    QString work = text;
    int last = 0;
    qsizetype blotted = 0;
    for (;;) {
        const qsizetype i = work.indexOf(pattern);
        if (i < 0)
            break;
        last = int(i + 1);
        const qsizetype end = i + pattern.size();
        for (qsizetype k = blotted; k < end; ++k)
            work[k] = blot;
        blotted = std::max(blotted, end);
    }
    return last;
}

int TailFromLast(const QString &pattern, const QString &text)
{
    if (pattern.isEmpty())
        return 0;
    const qsizetype i = text.lastIndexOf(pattern);
    if (i < 0)
        return 0;
    return int(text.size() - i);
}

int CountOccurrences(const QString &pattern, const QString &text)
{
    if (pattern.isEmpty())
        return 0;
    int n = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype i = text.indexOf(pattern, from);
        if (i < 0)
            return n;
        ++n;
        from = i + 1;
    }
}

QString TrimText(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isControlBlank(text.at(b)))
        ++b;
    while (e > b && isControlBlank(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

QString AllTrim(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (e - b > 1 && text.at(b) == u' ')
        ++b;
    while (e - b > 1 && text.at(e - 1) == u' ')
        --e;
    if (e - b == 1 && text.at(b) == u' ')
        return QString();
    return text.mid(b, e - b);
}

QString TrimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return n == text.size() ? text : text.left(n);
}

QString ReplaceAll(const QString &text, const QString &pattern, const QString &replacement)
{
    QString out;
    ReplaceAllWithin(text, pattern, replacement, std::numeric_limits<qsizetype>::max(), &out);
    return out;
}

bool ReplaceAllWithin(const QString &text, const QString &pattern, const QString &replacement, qsizetype limit,
                      QString *result)
{
    result->clear();
    if (pattern.isEmpty() || pattern == replacement || !text.contains(pattern)) {
        if (text.size() > limit)
            return false;
        *result = text;
        return true;
    }
    const qsizetype m = pattern.size();
    const qsizetype growth = replacement.size() - m;
    if (replacement.contains(pattern)) {
        // The repeated search would never end: one left-to-right pass. Its
        // length is known before anything is built, so a text that would
        // outgrow the limit is never made.
        qsizetype size = text.size();
        for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + m)) {
            if (size > limit - growth)
                return false;
            size += growth;
        }
        if (size > limit)
            return false;
        *result = text;
        result->replace(pattern, replacement);
        return true;
    }
    // Same result as "replace the first occurrence, search again from the
    // start": the finished part never holds the pattern, so the first
    // occurrence of the whole text always ends at the character just
    // taken. The replacement goes back in front of the unread rest. The
    // matcher's state is kept per finished character, so taking characters
    // back costs nothing.
    std::vector<qsizetype> fail(size_t(m), 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pattern.at(i) != pattern.at(k))
            k = fail[size_t(k - 1)];
        if (pattern.at(i) == pattern.at(k))
            ++k;
        fail[size_t(i)] = k;
    }
    std::vector<QChar> pending(text.crbegin(), text.crend());
    QString out;
    out.reserve(text.size());
    std::vector<qsizetype> states;
    states.reserve(size_t(text.size()));
    // A guard against rewriting that only grows; never reached by the texts
    // the system replaces in.
    qsizetype budget = 64 * (text.size() + 1024) + 1000000;
    while (!pending.empty()) {
        if (--budget < 0) {
            for (auto it = pending.rbegin(); it != pending.rend(); ++it)
                out.append(*it);
            break;
        }
        const QChar c = pending.back();
        pending.pop_back();
        qsizetype k = states.empty() ? 0 : states.back();
        while (k > 0 && pattern.at(k) != c)
            k = fail[size_t(k - 1)];
        if (pattern.at(k) == c)
            ++k;
        if (k == m) {
            out.chop(m - 1);
            states.resize(states.size() - size_t(m - 1));
            for (qsizetype i = replacement.size() - 1; i >= 0; --i)
                pending.push_back(replacement.at(i));
            // Done and unread only grow when the replacement is the longer:
            // their sum past the limit means the result is too.
            if (growth > 0 && out.size() + qsizetype(pending.size()) > limit)
                return false;
            continue;
        }
        out.append(c);
        states.push_back(k);
    }
    if (out.size() > limit)
        return false;
    *result = std::move(out);
    return true;
}

QString ChangeCase(const QString &text, int mode)
{
    if (IsBlank(text))
        return QString();
    if (mode != 1 && mode != 2 && mode != 6)
        return text;
    QString r = text;
    const QString &from = mode == 1 ? lowerTable() : upperTable();
    const QString &to = mode == 1 ? upperTable() : lowerTable();
    for (qsizetype i = 0; i < r.size(); ++i)
        r[i] = mapChar(r.at(i), from, to);
    if (mode == 6) {
        for (qsizetype i = 0; i < r.size(); ++i) {
            if (r.at(i) == u' ')
                continue;
            r[i] = mapChar(r.at(i), lowerTable(), upperTable());
            break;
        }
    }
    return r;
}

bool HasNonNumeric(const QString &text)
{
    for (QChar c : text)
        if (c != u'-' && c != u'.' && !(c >= u'0' && c <= u'9'))
            return true;
    return false;
}

QString PadRight(const QString &text, int length, const QString &fill)
{
    const QString f = fill.isEmpty() ? QStringLiteral(" ") : fill;
    QString r = text;
    while (r.size() < length)
        r += f;
    return r;
}

QString PadLeft(const QString &text, int length, const QString &fill)
{
    const QString f = IsBlank(fill) ? QStringLiteral(" ") : fill;
    QString r = text;
    while (r.size() < length)
        r.prepend(f);
    return r;
}

QString TextOfFileBytes(const QByteArray &bytes, TextFileForm *form)
{
    const qsizetype eof = bytes.indexOf(char(26));
    const QByteArray body = eof >= 0 ? bytes.left(eof) : bytes;
    const bool utf8 = looksLikeUtf8(body);
    const bool mark = utf8 && body.startsWith("\xEF\xBB\xBF"); // the mark Windows editors put before UTF-8
    QString text = utf8 ? QString::fromUtf8(body.mid(mark ? 3 : 0)) : decodeText(body, CodePage::Windows1251);
    if (form) {
        form->page = utf8 ? CodePage::Utf8 : CodePage::Windows1251;
        form->mark = mark;
        form->afterEnd = eof >= 0 ? bytes.mid(eof) : QByteArray();
    }
    QString result;
    result.reserve(text.size() + text.size() / 16 + 2);
    const QString &br = LineBreak.isEmpty() ? QStringLiteral("\r\n") : LineBreak;
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    QString line;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            result += line;
            result += br;
            line.clear();
            lineStart = i + 1;
        } else if (c != u'\r') { // a carriage return alone is dropped
            line += c;
        }
    }
    if (lineStart < n) { // the last line without a line end
        result += line;
        result += br;
    }
    return result;
}

QString ReadTextFile(const QString &fileName)
{
    const QString path = PathResolver::resolve(fileName);
    QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        Seams::showMessage(QStringLiteral("Файл ") + PathResolver::displayPath(fileName) + QStringLiteral(" отсутствует"));
        return QString();
    }
    QByteArray bytes;
    QString error;
    if (!SafeFile::readAll(path, &bytes, &error))
        throw ProcedureError(QStringLiteral("Ошибка чтения файла ") + fileName);
    return TextOfFileBytes(bytes);
}

bool FileBytesOfText(const QString &text, const TextFileForm &form, QByteArray *bytes, QChar *bad)
{
    QByteArray out;
    const bool mark = form.mark && form.page == CodePage::Utf8;
    if (!encodeTextExact(mark ? QString(QChar(0xFEFF)) + text : text, form.page, &out, bad))
        return false;
    *bytes = out + form.afterEnd;
    return true;
}

bool WriteTextFile(const QString &fileName, const QString &text)
{
    const QString path = PathResolver::resolve(fileName);
    QString error;
    if (!SafeFile::writeAtomic(path, encodeText(text), &error))
        throw ProcedureError(QStringLiteral("Ошибка записи в файл ") + fileName);
    return true;
}
