#pragma once
// Values of the items that describe the query and the choice windows.
#include <QString>

namespace WindowItems {

// The value as a whole number; false, after the message "'value' - неверное
// целое число", when it is none.
bool wholeNumber(const QString &value, int *out);

} // namespace WindowItems
