#pragma once
// Moving a row of a list up or down: two rows exchange their values.
#include <QList>

class Dataset;

// Exchanges the values of the given fields (every field when none is
// given) between two rows of the dataset. The rows are found again by their
// record numbers where they have them, so an order that the values decide
// does not send the second write to the wrong record. When the second write
// fails the first row gets its values back, so no row is lost; false then,
// and whenever a write fails, after the dataset's message.
[[nodiscard]] bool ExchangeRows(Dataset &data, int row, int other, const QList<int> &fields = {});
