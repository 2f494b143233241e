/*
 * Moves an employee's data between the card's work copy and the tables of the data folder, and
 * judges the file paths a card refers to. WriteBack reads the one-row copy, finds the row with the
 * same KOD and overwrites it inside a journal operation, using valueFromText where the field kinds
 * differ. RemoveUnsavedEmployee deletes through OpenEmployeeRows, whose KOD filter limits what it
 * can reach. The path functions work on names and the file system and open no table.
 */
#include "personnel/CardStorage.h"

#include "platform/db/DbfTable.h"
#include "platform/db/TableUndo.h"
#include "platform/os/PathResolver.h"
#include "shell/CardDictionary.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace CardStorage {

QVariant valueFromText(const FieldDef &field, const QString &text)
{
    const QString t = text.trimmed();
    switch (field.kind()) {
    case FieldKind::Text:
        // Text keeps its outer blanks; the other kinds work on the trimmed form.
        return text;
    case FieldKind::SmallInt:
    case FieldKind::Integer: {
        if (t.isEmpty())
            return {};
        const int dot = t.indexOf(QLatin1Char('.'));
        bool ok = false;
        // The fraction is cut, not rounded: "12.70" gives 12. Text that is no whole number, such
        // as "abc" or ".5", gives null.
        const qint64 n = (dot < 0 ? t : t.left(dot)).trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case FieldKind::Float:
        // Blanks inside the number are dropped first, so "1 250" is read as "1250".
        return t.isEmpty() ? QVariant() : QVariant(TextToNumber(ReplaceAll(t, QStringLiteral(" "), QString())));
    case FieldKind::Date:
        if (t.isEmpty())
            return {};
        try {
            return TextToDate(t);
        } catch (const ProcedureError &) {
            return {};
        }
    case FieldKind::Logical:
        // Anything not starting with T or Y, blank text included, is false and not null.
        return t.startsWith(u'T', Qt::CaseInsensitive) || t.startsWith(u'Y', Qt::CaseInsensitive);
    default:
        return {};
    }
}

bool WriteBack(int kod, QString *error)
{
    DbfTable copy;
    if (!copy.open(QString(), PersonnelTable, OpenMode::Shared) || !copy.first() || copy.eof()) {
        if (error)
            *error = copy.errorText();
        return false;
    }
    DbfTable data;
    if (!data.open(DataPath, PersonnelTable, OpenMode::Shared)) {
        if (error)
            *error = data.errorText();
        return false;
    }
    // A table without KOD gives a negative index, which skips the search and ends as "not found".
    const int key = data.fieldIndex(QStringLiteral("KOD"));
    bool found = false;
    for (data.first(); key >= 0 && !data.eof(); data.next())
        if (data.integer(key) == kod) {
            found = true;
            break;
        }
    if (!found) {
        // An empty error with a false result means that no row has the key; the other failures
        // pass on a table's message.
        if (error)
            error->clear();
        return false;
    }
    // One operation of the record journal: a post that reports failure
    // after reaching the disk is put back, so the row is written or is as
    // it was, as the card is told.
    return TableUndo::inOne(
        DataPath, QStringLiteral("KART-XXXXXX.UND"), {PersonnelTable},
        QStringLiteral("Запись карточки не была закончена: прежние данные сотрудника возвращены"),
        [&](QString *why) {
            if (!data.edit()) {
                *why = data.errorText();
                return false;
            }
            // A value the card file refuses fails the save: the card is not
            // stored short of it.
            bool whole = true;
            // Fields are matched by name, so column order may differ, and a column the data table
            // lacks is skipped. The loop ends at the first refused value.
            for (int i = 0; whole && i < copy.fieldCount(); ++i) {
                const int to = data.fieldIndex(copy.field(i).name);
                if (to < 0)
                    continue;
                const FieldDef def = data.field(to);
                whole = def.kind() == copy.field(i).kind()
                            ? data.setValue(to, copy.value(i))
                            : data.setValue(to, valueFromText(def, copy.text(i)));
            }
            // The message is read before cancel, while it still describes the refusal.
            if (!whole || !data.post()) {
                *why = data.errorText();
                data.cancel();
                return false;
            }
            return true;
        },
        error);
}

bool OpenEmployeeRows(DbfTable &table, const QString &tableName, int kod, QString *error)
{
    if (!table.open(DataPath, tableName, OpenMode::Shared)
        || !table.setFilter(QStringLiteral("KOD = ") + QString::number(kod))) {
        if (error)
            *error = table.errorText();
        return false;
    }
    table.last();
    return true;
}

bool RemoveUnsavedEmployee(int kod, QString *error)
{
    // A failing table does not stop the others. The result is then false, and error holds the
    // message of the last failure.
    bool ok = true;
    for (const char *name : {"DANN.DBF", "NAZN.DBF", "BOLL.DBF", "OTP.DBF", "KOM.DBF", "OBRS.DBF", "SPOLS.DBF",
                             "VOEN.DBF", "FOTOPAS.DBF"}) {
        const QString table = QString::fromLatin1(name);
        if (!QFileInfo(PathResolver::resolve(DataPath + table)).isFile())
            continue;
        DbfTable t;
        QString err;
        if (!OpenEmployeeRows(t, table, kod, &err)) {
            ok = false;
            if (error)
                *error = err;
            continue;
        }
        // The loop has no next(): it relies on deleteRecord leaving the table on the following row
        // or at the end.
        for (t.first(); !t.eof();)
            if (!t.deleteRecord()) {
                ok = false;
                if (error)
                    *error = t.errorText();
                break;
            }
    }
    return ok;
}

QString PhotographName(const QString &chosenPath)
{
    QString path = chosenPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Slashes are unified first, so one search covers both forms. The 5 is the length of "FOTO\":
    // "D:/Base/foto/a/12.jpg" gives "a\12.jpg".
    const int at = path.indexOf(QStringLiteral("FOTO\\"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    return path.mid(at + 5).left(50).trimmed();
}

bool IsSafeRelativeName(const QString &name)
{
    QString n = name.trimmed();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || (n.size() > 1 && n.at(1) == QLatin1Char(':')))
        return false;
    // Only a whole part equal to ".." is refused: "a/../b" fails, while "a..b" passes.
    for (const QString &part : n.split(QLatin1Char('/')))
        if (part == u"..")
            return false;
    return true;
}

bool IsInsideDataFolder(const QString &path)
{
    const QString folder = QFileInfo(PathResolver::resolve(DataPath)).canonicalFilePath();
    QFileInfo file(PathResolver::resolve(path));
    // canonicalFilePath follows links but is empty for a file that does not exist, so a missing
    // file is judged by its cleaned absolute path.
    const QString real = file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
    if (folder.isEmpty() || real.isEmpty())
        return false;
    // The added slash stops a sibling folder from matching: with "/base/data", "/base/data2/x" is
    // outside.
    return real.startsWith(folder + QLatin1Char('/'));
}

AttachmentKind KindOfAttachment(const QString &path)
{
    // A substring match, so ".docx" and ".xlsx" are covered too; whatever matches neither is taken
    // for a picture.
    if (path.contains(QStringLiteral(".doc")))
        return AttachmentKind::Word;
    if (path.contains(QStringLiteral(".xls")))
        return AttachmentKind::Excel;
    return AttachmentKind::Picture;
}

} // namespace CardStorage
