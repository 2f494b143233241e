#include "personnel/CardWorkCopy.h"
#include "personnel/CardStorage.h"
#include "personnel/TFormKart.h"

#include "platform/db/DbfTable.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/WindowRegistry.h"

namespace CardWorkCopy {

bool build(const QList<CardFieldRow> &dictionary, const Dataset &row, QString *error)
{
    QList<CardFieldRow> mine;
    for (const CardFieldRow &r : dictionary)
        if (r.inPersonnelTable())
            mine << r;
    QString err;
    const auto defs = CardFieldDefs(mine, &err);
    // The table is replaced as a whole, and only when nobody holds it.
    if (!defs || !DbfTable::create(QString(), PersonnelTable, *defs, TableFormat::FoxPro, &err)) {
        if (error)
            *error = err;
        return false;
    }
    DbfTable copy;
    if (!copy.open(QString(), PersonnelTable, OpenMode::Exclusive) || !copy.append()) {
        if (error)
            *error = copy.errorText();
        return false;
    }
    const bool hasRow = !(row.eof() && row.bof());
    bool whole = true;
    for (int to = 0; whole && hasRow && to < copy.fieldCount(); ++to) {
        const int from = row.fieldIndex(copy.field(to).name);
        if (from < 0 || row.isNull(from))
            continue;
        if (copy.field(to).kind() == row.field(from).kind())
            whole = copy.setValue(to, row.value(from));
        else if (copy.field(to).kind() == FieldKind::Text)
            whole = copy.setValue(to, row.text(from));
        else // a query's number or date of another kind, by its text
            whole = copy.setValue(to, CardStorage::valueFromText(copy.field(to), row.text(from)));
    }
    // The work copy is the card as it will be saved: one short of a value
    // or not flushed is no copy.
    if (!whole || !copy.post() || !copy.close()) {
        if (error)
            *error = copy.errorText();
        copy.cancel();
        return false;
    }
    return true;
}

QWidget *openCard(const QList<CardFieldRow> &dictionary, const Dataset &row)
{
    // The work copy is one file: an open card comes forward instead.
    if (TFormKart::bringForward())
        return TFormKart::current();
    const int kod = row.fieldIndex(QStringLiteral("KOD"));
    CurrentKod = kod >= 0 && !(row.eof() && row.bof()) ? int(row.integer(kod)) : 0;
    QString error;
    if (!build(dictionary, row, &error)) {
        Seams::showMessage(error);
        return nullptr;
    }
    const QString card = QStringLiteral("TFormKart");
    if (!WindowRegistry::isRegistered(card))
        return nullptr;
    return WindowRegistry::openChild(card);
}

} // namespace CardWorkCopy
