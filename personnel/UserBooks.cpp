/*
 * Turns a user book's description, comma lists of field names, types and widths, into field
 * definitions and has the book's table rebuilt from them. RebuildBook checks the table name first,
 * then lets BookFieldDefs parse and check the lists, and hands folder, file name and definitions
 * to RebuildSharedTable only when both agree. A failed check ends the work before that call, with
 * a message for the user in the error string.
 */
#include "personnel/UserBooks.h"

#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

#include <QSet>

BookDescription CurrentBook;

namespace UserBooks {

namespace {

const QString ScratchTable = QStringLiteral("SPPOL_N.DBF");

bool bareWord(const QString &s, int maxLength)
{
    if (s.isEmpty() || s.size() > maxLength)
        return false;
    // isLetter() takes letters of every script, Cyrillic included, while digits are limited to
    // 0..9; a dot, slash, quote or blank ends in false.
    for (QChar c : s)
        if (!(c.isLetter() || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

} // namespace

const QStringList &DescriptionFields()
{
    static const QStringList list = {QStringLiteral("Nam"), QStringLiteral("Dbase"), QStringLiteral("Fields"),
                                     QStringLiteral("Name"), QStringLiteral("Tip"), QStringLiteral("len"),
                                     QStringLiteral("Lan"), QStringLiteral("Filte"), QStringLiteral("rw"),
                                     QStringLiteral("Net")};
    return list;
}

const QStringList &MovedFields()
{
    static const QStringList list = DescriptionFields() + QStringList{QStringLiteral("met")};
    return list;
}

QString WithExtension(const QString &dbase)
{
    return dbase.contains(u'.') ? dbase : dbase + QStringLiteral(".DBF");
}

bool IsBareTableName(const QString &dbase)
{
    // One ".DBF" at most is cut: "A.DBF" is judged as "A", "A.DBF.DBF" fails on the dot that is
    // left, and ".DBF" alone fails as empty.
    QString name = dbase.trimmed();
    if (name.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive))
        name.chop(4);
    return bareWord(name, 60);
}

QString BadNameMessage(const QString &dbase)
{
    return QStringLiteral(" Недопустимое имя файла справочника \"") + dbase.trimmed()
           + QStringLiteral("\": только буквы, цифры и _ ");
}

QStringList ListItems(const QString &list)
{
    // "A, B ,C" gives "A", "B " and "C". An empty list becomes "," and gives one empty item, not
    // none; "A," gives just "A".
    QString rest = list;
    if (!rest.endsWith(u','))
        rest += u',';
    QStringList items;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(u',');
        if (comma < 0) {
            items << rest;
            break;
        }
        items << rest.left(comma);
        rest = AllTrim(rest.mid(comma + 1));
    }
    return items;
}

QString BookFolder(const BookDescription &book)
{
    return IsBlank(book.Net) ? QString() : DataPath;
}

std::optional<FieldDefs> BookFieldDefs(const BookDescription &book, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (IsBlank(book.Fields))
        return fail(QStringLiteral(" Не заданы поля справочника "));
    const QStringList names = ListItems(book.Fields);
    const QStringList types = ListItems(book.Tip);
    const QStringList widths = ListItems(book.len);
    FieldDefs defs;
    QSet<QString> seen;
    // The names set the number of fields; types and widths are matched by position. value(i) past
    // the end of a shorter list is empty, so a missing type or text width is refused below rather
    // than guessed.
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names[i].trimmed().toUpper();
        // bareWord() has refused an empty name before name[0] is read. Ten characters is the DBF
        // limit for a field name.
        if (!bareWord(name, 10) || name[0].isDigit())
            return fail(QStringLiteral(" Недопустимое имя поля \"") + names[i] + QStringLiteral("\" "));
        if (seen.contains(name))
            return fail(QStringLiteral(" Поле ") + name + QStringLiteral(" указано дважды "));
        seen.insert(name);
        const QString type = types.value(i).trimmed().toUpper();
        // Text alone uses the width list, but every field keeps its place in it: types "C,N,C" go
        // with widths "10,,20". N, F and D get fixed sizes.
        if (type == u"C" || type == u"S") {
            bool ok = false;
            const int width = widths.value(i).trimmed().toInt(&ok);
            if (!ok || width < 1 || width > 254)
                return fail(QStringLiteral(" Ширина \"") + widths.value(i).trimmed() + QStringLiteral("\" поля ") + name
                            + QStringLiteral(" недопустима "));
            defs << FieldDef(name, 'C', width);
        } else if (type == u"N") {
            defs << FieldDef(name, 'N', 11, 0);
        } else if (type == u"F") {
            defs << FieldDef(name, 'F', 12, 2);
        } else if (type == u"D") {
            defs << FieldDef(name, 'D', 8);
        } else {
            return fail(QStringLiteral(" Установите для поля ") + name + QStringLiteral(" значения типа C N F D S "));
        }
    }
    return defs;
}

RebuildOutcome RebuildBook(const BookDescription &book, QString *error)
{
    if (!IsBareTableName(book.Dbase)) {
        if (error)
            *error = BadNameMessage(book.Dbase);
        return RebuildOutcome::Failed;
    }
    const auto defs = BookFieldDefs(book, error);
    if (!defs)
        return RebuildOutcome::Failed;
    RebuildOptions options;
    options.createMissing = true;
    options.removeScratch = true;
    // The name is trimmed again because the check above trimmed only its own copy: "BOOK " must
    // become "BOOK.DBF", not "BOOK .DBF".
    return RebuildSharedTable(BookFolder(book), WithExtension(book.Dbase.trimmed()), *defs, QString(), ScratchTable,
                              options, error);
}

} // namespace UserBooks
