/*
 * Turns the XML parts of an .xlsx archive into a hash of typed cell values. open() reads the
 * workbook part and its relationships for the sheet names and part paths, then the shared strings,
 * and ends by loading the active sheet through selectSheet(). selectSheet() relies on the path,
 * part list and strings that open() left behind, and replaces the cells of the sheet loaded
 * before. Both cell() overloads look in that hash, so they answer for the sheet loaded last. Rows
 * and columns count from 1, sheet indexes from 0.
 */
#include "XlsxReader.h"

#include "OfficeZip.h"
#include "platform/os/NumberText.h"

#include <QXmlStreamReader>

#include <cctype>

namespace {

// The row fills the upper 32 bits and the column the lower: row 2, column 3 gives 0x200000003. The
// cast of the column to quint32 keeps a negative one from spreading its sign bits over the row.
quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

void fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// "xl/worksheets/sheet1.xml" from a relationship target of the workbook.
QString partPath(const QString &target)
{
    QString t = target;
    if (t.startsWith(u'/'))
        return t.mid(1);
    QString base = QStringLiteral("xl/");
    // A target is relative to the folder xl/, so a "../" climbs out of it and the base is dropped:
    // "../other/s.xml" gives "other/s.xml".
    while (t.startsWith(QStringLiteral("../"))) {
        t.remove(0, 3);
        base.clear();
    }
    return base + t;
}

// Excel writes characters XML cannot carry (a carriage return, control
// characters, an underscore that would read as such) as "_x000D_".
QString unescapeCharacters(QString text)
{
    // isxdigit() is defined only for values of an unsigned char, so the range is checked before
    // the call.
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 && std::isxdigit(int(u));
    };
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1String("_x"), at)) >= 0) {
        if (at + 7 <= text.size() && text.at(at + 6) == u'_' && hex(text.at(at + 2)) && hex(text.at(at + 3)) &&
            hex(text.at(at + 4)) && hex(text.at(at + 5)))
            text.replace(at, 7, QChar(char16_t(text.mid(at + 2, 4).toUShort(nullptr, 16))));
        // Steps past the character just decoded, so that it cannot start another escape:
        // "_x005F_x000D_" becomes "_x000D_" and stays that way.
        ++at;
    }
    return text;
}

// The text of an <si> or <is> element: its <t> parts, phonetic runs left out.
QString readRichText(QXmlStreamReader &x)
{
    QString text;
    const QString end = x.name().toString();
    // Counts the elements open below the starting one, so that only its own end tag stops the
    // loop. readElementText() also consumes the end tag of <t>, which is why that branch takes its
    // step back at once; without it the depth would never return to 0 and the loop would run on
    // through the rest of the part.
    int depth = 0;
    bool phonetic = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            if (x.name() == u"rPh")
                phonetic = true;
            else if (x.name() == u"t" && !phonetic)
                text += unescapeCharacters(x.readElementText()), --depth;
        } else if (x.isEndElement()) {
            if (depth == 0 && x.name() == end)
                break;
            if (x.name() == u"rPh")
                phonetic = false;
            --depth;
        }
    }
    return text;
}

} // namespace

// Letters are read in base 26 with digits from 1 to 26: "AB7" gives column 1 * 26 + 2 = 28 and row
// 7. The outputs are set only on success, and selectSheet() relies on that to keep its own count
// when a reference cannot be read.
bool XlsxReader::parseAddress(const QString &address, int *row, int *column)
{
    const QString a = address.trimmed().toUpper();
    qsizetype i = 0;
    qint64 col = 0;
    while (i < a.size() && a.at(i) >= u'A' && a.at(i) <= u'Z') {
        col = col * 26 + (a.at(i).unicode() - 'A' + 1);
        // Excel's last column, XFD. Checking at each letter also keeps a long run of letters from
        // overflowing; the row limit below works the same way.
        if (col > 16384)
            return false;
        ++i;
    }
    // Letters alone or digits alone do not make an address.
    if (i == 0 || i == a.size())
        return false;
    qint64 r = 0;
    for (; i < a.size(); ++i) {
        if (a.at(i) < u'0' || a.at(i) > u'9')
            return false;
        r = r * 10 + (a.at(i).unicode() - '0');
        if (r > 1048576)
            return false;
    }
    if (r < 1)
        return false;
    *row = int(r);
    *column = int(col);
    return true;
}

QString XlsxReader::columnLetters(int column)
{
    QString s;
    while (column > 0) {
        // There is no digit for zero, hence the minus one: 28 gives 27 % 26 = 1, "B", then 27 / 26
        // = 1, "A", so "AB". A column below 1 gives an empty string.
        const int d = (column - 1) % 26;
        s.prepend(QChar(u'A' + d));
        column = (column - 1) / 26;
    }
    return s;
}

bool XlsxReader::open(const QString &path, QString *error)
{
    m_path = path;
    m_sheetNames.clear();
    m_sheetParts.clear();
    m_shared.clear();
    m_cells.clear();
    m_active = 0;

    QByteArray workbook, rels;
    if (!OfficeZip::readEntry(path, QStringLiteral("xl/workbook.xml"), &workbook, error)
        || !OfficeZip::readEntry(path, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels, error)) {
        // Replaces whatever message readEntry() gave with one that names the file as no workbook.
        fail(error, QStringLiteral("Файл ") + path + QStringLiteral(" не является книгой Excel"));
        return false;
    }
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(rels);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"Relationship")
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(), x.attributes().value(QLatin1String("Target")).toString());
        }
    }
    {
        QXmlStreamReader x(workbook);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == u"workbookView") {
                bool ok = false;
                const int a = x.attributes().value(QLatin1String("activeTab")).toInt(&ok);
                if (ok)
                    m_active = a;
            } else if (x.name() == u"sheet") {
                // Names and parts are appended together, so one index serves both lists.
                m_sheetNames << x.attributes().value(QLatin1String("name")).toString();
                QString id;
                // The relationship id has a namespace prefix, usually "r:id". name() leaves the
                // prefix out, and "sheetId" does not match.
                for (const auto &attr : x.attributes())
                    if (attr.name() == u"id")
                        id = attr.value().toString();
                m_sheetParts << partPath(targets.value(id));
            }
        }
        if (x.hasError()) {
            fail(error, QStringLiteral("Файл ") + path + QStringLiteral(" поврежден"));
            return false;
        }
    }
    if (m_sheetNames.isEmpty()) {
        fail(error, QStringLiteral("В книге ") + path + QStringLiteral(" нет листов"));
        return false;
    }
    if (m_active < 0 || m_active >= m_sheetNames.size())
        m_active = 0;

    QByteArray shared;
    // A workbook without shared strings is valid, so a missing part is no error and the table
    // stays empty.
    if (OfficeZip::readEntry(path, QStringLiteral("xl/sharedStrings.xml"), &shared)) {
        QXmlStreamReader x(shared);
        while (!x.atEnd()) {
            x.readNext();
            // Cells refer to these strings by position, so an empty <si> must take its place in
            // the list too.
            if (x.isStartElement() && x.name() == u"si")
                m_shared << readRichText(x);
        }
    }
    return selectSheet(m_active, error);
}

bool XlsxReader::selectSheet(int index, QString *error)
{
    // Cleared before any check, so a call that fails leaves no cells of the previous sheet behind.
    m_cells.clear();
    m_maxRow = m_maxColumn = 0;
    if (index < 0 || index >= m_sheetParts.size()) {
        fail(error, QStringLiteral("Нет листа ") + QString::number(index + 1));
        return false;
    }
    QByteArray xml;
    if (!OfficeZip::readEntry(m_path, m_sheetParts.at(index), &xml, error))
        return false;
    m_active = index;
    QXmlStreamReader x(xml);
    int nextRow = 0, nextColumn = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"row") {
            bool ok = false;
            // The "r" attribute is optional: a row without it follows the previous one, and a cell
            // without it takes the next column. After a cell "C5", an unnumbered cell is D5.
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            nextRow = ok ? r : nextRow + 1;
            nextColumn = 0;
            continue;
        }
        if (x.name() != u"c")
            continue;
        int row = nextRow, column = nextColumn + 1;
        const QString ref = x.attributes().value(QLatin1String("r")).toString();
        if (!ref.isEmpty())
            parseAddress(ref, &row, &column);
        nextColumn = column;
        const QString type = x.attributes().value(QLatin1String("t")).toString();
        QString raw;
        QString inlineText;
        bool hasInline = false;
        // Each child is consumed up to its own end tag, formulas by skipCurrentElement(), so the
        // loop ends on the end tag of this cell.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"c")
                break;
            if (x.isStartElement()) {
                if (x.name() == u"v")
                    raw = x.readElementText();
                else if (x.name() == u"is") {
                    inlineText = readRichText(x);
                    hasInline = true;
                } else
                    x.skipCurrentElement();
            }
        }
        XlsxValue v;
        if (type == u"s") {
            bool ok = false;
            const int i = raw.toInt(&ok);
            v.kind = XlsxValue::Text;
            // The value of a shared string cell is an index into m_shared; one that is not a
            // number or is out of range gives empty text.
            v.text = ok && i >= 0 && i < m_shared.size() ? m_shared.at(i) : QString();
        } else if (type == u"inlineStr" || hasInline) {
            v.kind = XlsxValue::Text;
            v.text = inlineText;
        } else if (type == u"str") {
            v.kind = XlsxValue::Text;
            v.text = raw;
        } else if (type == u"b") {
            v.kind = XlsxValue::Boolean;
            v.number = raw.trimmed() == u"1" ? 1 : 0;
            v.text = v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == u"e") {
            v.kind = XlsxValue::Error;
            v.text = raw;
        } else if (!raw.isEmpty()) {
            // No type, or one not handled above, means a number. A value that does not parse is
            // kept as text rather than lost.
            const auto n = NumberText::parse(raw.trimmed());
            if (n) {
                v.kind = XlsxValue::Number;
                v.number = *n;
                v.text = NumberText::format(*n);
            } else {
                v.kind = XlsxValue::Text;
                v.text = raw;
            }
        }
        // A cell with a style but neither type nor value stays out of the hash and does not widen
        // the row and column counts.
        if (v.kind != XlsxValue::Empty) {
            m_cells.insert(cellKey(row, column), v);
            m_maxRow = std::max(m_maxRow, row);
            m_maxColumn = std::max(m_maxColumn, column);
        }
    }
    if (x.hasError()) {
        fail(error, QStringLiteral("Файл ") + m_path + QStringLiteral(" поврежден"));
        m_cells.clear();
        return false;
    }
    return true;
}

// value() gives a default XlsxValue, of kind Empty, for a cell that is not in the hash.
XlsxValue XlsxReader::cell(int row, int column) const { return m_cells.value(cellKey(row, column)); }

bool XlsxReader::cell(const QString &address, XlsxValue *value) const
{
    int r = 0, c = 0;
    // An invalid address leaves *value untouched; a valid one without a cell returns true with
    // kind Empty.
    if (!parseAddress(address, &r, &c))
        return false;
    *value = cell(r, c);
    return true;
}
