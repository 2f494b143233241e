// What the form window hands on: the state read back from its controls
// into the snapshot the scripts read, and the directive lines and the copy
// of the input table that the print engine prints.
#include "TFormHard.h"

#include "FormDataViews.h"
#include "FormHardHelpers.h"
#include "FormPrintExport.h"
#include "platform/db/DbfTable.h"
#include "shell/DataGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>

using namespace FormHardHelpers;

namespace {

using K = ElementKind;

} // namespace

void TFormHard::readBack()
{
    // Values come back through the controls' signals; what the controls
    // decide themselves (sizes of texts, the active page) is taken here.
    for (int i = 0; i < m_controls.size(); ++i) {
        FormElement &e = m_model.elements[i];
        if (e.kind == K::Page)
            continue;
        if (e.kind == K::NumberInput)
            e.value = static_cast<QLineEdit *>(m_controls[i])->text();
        e.width = m_controls[i]->width();
        e.height = m_controls[i]->height();
    }
    if (m_notebook)
        m_model.notebook.currentPage = m_notebook->currentIndex() + 1;
    // What the user did to the grid and where alignment put the components.
    InputTable &t = m_model.inputTable;
    for (int i = 0; i < t.columns.size() && i < m_tabModel->columnCount(); ++i)
        t.columns[i].width = DBGridTab->columnWidth(i);
    if (t.align != 0) {
        t.x = DBGridTab->x();
        t.y = DBGridTab->y();
        t.width = DBGridTab->width();
        t.height = DBGridTab->height();
    }
    if (!m_model.centred || isVisible()) {
        const QWidget *frame = areaFrame() ? static_cast<QWidget *>(areaFrame()) : this;
        m_model.left = frame->x();
        m_model.top = frame->y();
    }
}

FormSnapshot::Extra TFormHard::snapshotExtra() const
{
    FormSnapshot::Extra x;
    x.currentControl = Edit_Tek;
    x.previousControl = Edit_Pred;
    x.textReferenceHeight = Label_aktive->height();
    x.editReferenceHeight = Edit_etalon->sizeHint().height();
    x.inputTableShown = m_model.inputTable.visible;
    x.inputTableRecNo = m_model.InputTableRecNo;
    return x;
}

void TFormHard::ButtonSodClick()
{
    guarded([&] {
        readBack();
        FormSnapshot::write(m_model, snapshotExtra());
    });
}

QString TFormHard::writeInputTableCopy()
{
    // The print engine prints a table file: the rows the grid shows (its
    // filter applied) go into a copy in the working folder.
    const InputTable &t = m_model.inputTable;
    if (!t.visible || !t.bound || !t.sourceActive || !t.isOpen())
        return QString();
    DBGridTab->commitPending();
    const QString name = QStringLiteral("TAB_FRM.DBF");
    DbfTable &source = *t.table;
    QString error;
    if (!DbfTable::create(QString(), name, source.fields(), TableFormat::FoxPro, &error)) {
        Seams::showMessage(error);
        return QString();
    }
    DbfTable copy;
    if (!copy.open(QString(), name, OpenMode::Exclusive)) {
        Seams::showMessage(copy.errorText());
        return QString();
    }
    QVariantList values;
    for (int row = 0; row < source.recordCount(); ++row) {
        if (!source.rowValues(row, &values) || !copy.append()) {
            Seams::showMessage(copy.errorText().isEmpty() ? source.errorText() : copy.errorText());
            return QString();
        }
        bool whole = true;
        for (int f = 0; whole && f < values.size(); ++f)
            whole = copy.setValue(f, values[f]);
        if (!whole || !copy.post()) {
            Seams::showMessage(copy.errorText());
            copy.cancel();
            return QString();
        }
    }
    // A copy short of rows would be printed as the whole table.
    if (!copy.close()) {
        Seams::showMessage(copy.errorText());
        return QString();
    }
    return name;
}

QStringList TFormHard::printExportLines()
{
    readBack();
    FormPrintExport::Input in;
    in.kfsl = kfsl;
    in.kfst = kfst;
    in.tkfh = tkfh;
    in.tkfw = tkfw;
    in.interfaceFontName = SystemWindow::interfaceFont().family();
    in.interfaceFontSize = SystemWindow::interfaceFontSize();
    // A chart whose picture could not be written is told and left out of
    // the printout, which would otherwise show an older form's picture.
    FormModel printed = m_model;
    const auto picture = [](QChartView *view, auto &chart, const QString &file) {
        if (chart.visible && !FormCharts::savePicture(view, chart.background.transparent, file)) {
            Seams::showMessage(QStringLiteral("Ошибка записи в файл ") + file);
            chart.visible = false;
        }
    };
    picture(DBChart1, printed.pie, FormPrintExport::PiePicture);
    picture(DBChart2, printed.line, FormPrintExport::LinePicture);
    in.inputTableFile = writeInputTableCopy();
    return FormPrintExport::lines(printed, in);
}
