/*
 * Reads both rows whole before anything is written, then puts each row's values into the other
 * with two writes that DatasetInOne receives as one step.
 */
#include "shell/RowExchange.h"

#include "shell/Seams.h"
#include "platform/db/DatasetUndo.h"
#include "platform/db/Dataset.h"

bool ExchangeRows(Dataset &data, int row, int other, const QList<int> &fields)
{
    QVariantList mine, theirs;
    if (!data.rowValues(row, &mine) || !data.rowValues(other, &theirs))
        return false;
    QList<int> moved = fields;
    if (moved.isEmpty())
        for (int f = 0; f < data.fieldCount(); ++f)
            moved << f;
    // Both numbers are taken before the first post, which can shift rows; a number of 0 or less
    // makes write use the row position.
    const int recMine = data.recNoOfRow(row);
    const int recTheirs = data.recNoOfRow(other);
    auto write = [&](int at, int rec, const QVariantList &values) {
        const bool found = rec > 0 ? data.goToRecord(rec) : data.moveToRow(at);
        if (!found || !data.edit())
            return false;
        // A field index outside the row's values is skipped, not failed: with 5 values, field 7 is
        // passed over.
        for (const int f : moved)
            if (f >= 0 && f < values.size() && !data.setValue(f, values.at(f)))
                return false;
        return data.post();
    };
    auto both = [&](QString *why) {
        if (write(other, recTheirs, mine) && write(row, recMine, theirs))
            return true;
        *why = data.errorText();
        // The message is copied before the unfinished edit is dropped.
        data.cancel();
        return false;
    };
    // Neither row is lost nor stands twice, whatever write fails.
    QString error;
    const bool done = DatasetInOne(data, QStringLiteral("OBMEN-XXXXXX.UND"),
                                   QStringLiteral("Перестановка строк не была закончена: строки возвращены на свои места"),
                                   both, &error);
    if (!done)
        Seams::showMessage(error);
    return done;
}
