#pragma once
// The card work copy: the one-record FoxPro table "DANN.DBF" of the working
// folder that holds the employee whose personnel card is open, and the
// procedure every opener of a card follows.
#include "shell/CardDictionary.h"

#include <QList>
#include <QString>

class Dataset;
class QWidget;

namespace CardWorkCopy {

// Rebuilds the working folder's "DANN.DBF" from the DANN.DBF rows of the
// dictionary (in their order, named and typed by them) and fills its one
// row with the employee's values of the same-named columns of row. false
// with the engine's message when the table cannot be made (for example
// while an open card still holds it).
[[nodiscard]] bool build(const QList<CardFieldRow> &dictionary, const Dataset &row, QString *error = nullptr);

// Opening a card: CurrentKod, the work copy, then the personnel card
// "TFormKart" as an MDI child of the main window. A failure is shown as a
// message and opens nothing. Returns the card (nullptr while the card is
// not registered).
QWidget *openCard(const QList<CardFieldRow> &dictionary, const Dataset &row);

} // namespace CardWorkCopy
