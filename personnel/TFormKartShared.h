#pragma once
// The personnel card's own header for its units: the includes they share,
// the masks and names they use, and the small table helpers of the card.
// Only the card's .cpp files include it.
#include "personnel/TFormKart.h"

#include "forms/TFormHard.h"
#include "personnel/CardDateEdit.h"
#include "personnel/CardStorage.h"
#include "personnel/RecordHandoff.h"
#include "personnel/TFormNewDan.h"
#include "personnel/TFormPoDol.h"
#include "personnel/TFormVew.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "shell/TableWindow.h"
#include "shell/CardDictionary.h"
#include "shell/DataGrid.h"
#include "shell/DateProcedures.h"
#include "shell/DocumentRunner.h"
#include "shell/NumberProcedures.h"
#include "shell/OfficeProcedures.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormDelete.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/TMaskEditN.h"
#include "shell/TableCopy.h"
#include "shell/TextProcedures.h"
#include "shell/WindowRegistry.h"
#include "shell/WindowScroll.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace KartShared {

inline const QString SalaryMask = QStringLiteral("###########9\\.99;1; ");
inline const QString Dismissed = QStringLiteral("Уволен");
// Other windows find the open card under its class name.
inline const QString CardClass = QStringLiteral("TFormKart");

inline QString numberText(double x) { return Dataset::valueText(FieldDef(QStringLiteral("X"), 'F', 20, 6), x); }

inline bool fileInData(const QString &relative) { return QFileInfo(PathResolver::resolve(DataPath + relative)).isFile(); }

inline bool readEmployeeRows(DbfTable &t, const QString &table, int kod)
{
    QString error;
    if (!CardStorage::OpenEmployeeRows(t, table, kod, &error)) {
        Seams::showMessage(error);
        return false;
    }
    return true;
}

// A field the table lacks is passed over; false (errorText() says why)
// when the field refuses the value.
[[nodiscard]] inline bool setByText(Dataset &t, const QString &name, const QString &text)
{
    const int i = t.fieldIndex(name);
    return i < 0 || t.setValue(i, CardStorage::valueFromText(t.field(i), text));
}

[[nodiscard]] inline bool setDate(Dataset &t, const QString &name, const QDate &d)
{
    const int i = t.fieldIndex(name);
    if (i < 0)
        return true;
    if (t.field(i).kind() == FieldKind::Date)
        return t.setValue(i, d.isValid() ? QVariant(d) : QVariant());
    return t.setValue(i, d.isValid() ? DateToText(d) : QString());
}

} // namespace KartShared

struct TFormKart::UserSet
{
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
    QComboBox *combo = nullptr;
    CardDateEdit *date = nullptr;
    TMaskEditN *number = nullptr;
    QWidget *shown = nullptr;
    int field = -1;
};
