/*
 * Converts an item's value to an int, reports text that is none in a message, and writes out only
 * on success.
 */
#include "WindowItems.h"

#include "shell/Seams.h"
#include "shell/TextProcedures.h"

namespace WindowItems {

bool wholeNumber(const QString &value, int *out)
{
    bool ok = false;
    const int v = AllTrim(value).toInt(&ok);
    if (!ok) {
        Seams::showMessage(QStringLiteral("'") + value + QStringLiteral("' - неверное целое число"));
        return false;
    }
    *out = v;
    return true;
}

} // namespace WindowItems
