// Dismissal from the personnel card and its cancelling: the "Уволен" row
// of the appointments, the run-time form that answers for it and the
// employee's status.
#include "personnel/TFormKartShared.h"
#include "platform/db/TableUndo.h"

using namespace KartShared;

// ---- dismissal ----

void TFormKart::BitBtn1Click()
{
    if (m_viewOnly)
        return;
    const QDate d = FirstDayOfMonth(PeriodStart.isValid() ? PeriodStart : Seams::today());
    if (m_status == u"R") {
        DbfTable nazn;
        if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
            return;
        // The "Уволен" row, the form's answer in it and the card's new
        // status as one operation of the record journal: whichever step
        // fails or goes unanswered, the row goes again (a working employee
        // never ends with a "Уволен" row), whatever write the disk refuses.
        QDate when;
        QString error;
        const bool done = TableUndo::inOne(
            DataPath, QStringLiteral("UVOL-XXXXXX.UND"), {AppointmentTable},
            QStringLiteral("Увольнение не было закончено: его строка назначений убрана"),
            [&](QString *why) {
                if (!nazn.append()) {
                    *why = nazn.errorText();
                    return false;
                }
                if (!setByText(nazn, QStringLiteral("KOD"), QString::number(m_kod))
                    || !setDate(nazn, QStringLiteral("D_DOL"), d) || !setDate(nazn, QStringLiteral("DATA1"), d)
                    || !setByText(nazn, QStringLiteral("DOL"), Dismissed) || !nazn.post()) {
                    *why = nazn.errorText();
                    nazn.cancel();
                    return false;
                }
                nazn.last();
                const int rec = nazn.recNo();
                if (!WriteRecordBuffer(nazn))
                    return false;
                m_status = QStringLiteral("Y");
                const bool answered = handOff(QStringLiteral("uvol"));
                nazn.refresh();
                if (!answered) {
                    // Without an answer the dismissal did not happen. A form
                    // answer left behind is told; the next hand-off deletes
                    // it before its form runs, so it is never applied.
                    (void)DiscardRecordForm();
                    return false;
                }
                // An answer that could not be stored whole ("doc_frm" stays
                // for a look), or the card refusing his new status (its
                // message shown): the dismissal did not happen either.
                if (!nazn.goToRecord(rec) || !ApplyRecordForm(nazn, FormAnswerRule::Card))
                    return false;
                when = nazn.date(QStringLiteral("D_DOL"));
                return postWorkCopy({{QStringLiteral("D_DOL"), when}, {QStringLiteral("METKA"), QStringLiteral("Y")}});
            },
            &error);
        if (!done) {
            if (!error.isEmpty())
                Seams::showMessage(error);
            m_status = QStringLiteral("R");
        } else {
            DateTimePickerDDol->setCardDate(when);
            m_sheet1Saved = true;
            m_everSaved = true;
            CardSheet1Saved = 1;
            updateCaption(true);
            BitBtnList1->setEnabled(false);
            if (BitBtnList3)
                BitBtnList3->setEnabled(false);
            BitBtn1->setEnabled(false);
            CheckBox7->setChecked(true);
            lockForStatus();
            BitBtn1->setEnabled(false);
        }
        if (PageControl1->currentWidget() == TabSheet4)
            showHistoryTab(PageControl1->currentIndex());
        return;
    }
    if (AskQuestion(QStringLiteral(" Снять увольнение ?"), QString(), QString(), QString()) != 1)
        return;
    DbfTable nazn;
    if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
        return;
    // The dismissal row taken away and the card's status as one operation
    // of the record journal: when the card refuses (its message shown) or
    // the disk does, he stays dismissed and so does the row that says so.
    QString error;
    const bool done = TableUndo::inOne(
        DataPath, QStringLiteral("UVOL-XXXXXX.UND"), {AppointmentTable},
        QStringLiteral("Снятие увольнения не было закончено: его строка назначений возвращена"),
        [&](QString *why) {
            nazn.last();
            // Only the dismissal row itself is taken away.
            if (nazn.recordCount() > 0 && nazn.text(QStringLiteral("DOL")).trimmed() == Dismissed) {
                if (!nazn.deleteRecord()) {
                    *why = nazn.errorText();
                    return false;
                }
                if (!nazn.close()) {
                    *why = nazn.errorText();
                    return false;
                }
                if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
                    return false;
            }
            if (nazn.recordCount() > 0) {
                DateTimePickerDDol->setCardDate(nazn.date(QStringLiteral("D_DOL")));
                DBEditDol->setText(nazn.text(QStringLiteral("DOL")));
                DBComboBoxPod->setEditText(nazn.text(QStringLiteral("POD")));
                if (!DBComboBoxPod->isEditable()) {
                    const QString pod = nazn.text(QStringLiteral("POD"));
                    if (DBComboBoxPod->findText(pod) < 0)
                        DBComboBoxPod->addItem(pod);
                    DBComboBoxPod->setCurrentIndex(DBComboBoxPod->findText(pod));
                }
                LabelNPod->setText(nazn.text(QStringLiteral("B_KOD")) + QLatin1Char('/') + nazn.text(QStringLiteral("BB_K")));
                DBTextKdol->setText(nazn.text(QStringLiteral("KDOL")));
                MaskEditN1->setText(FormatByMask(SalaryMask, nazn.number(QStringLiteral("dol1"))));
                DBEditRazr->setText(nazn.text(QStringLiteral("RAZR")));
                DBEditKl->setText(nazn.text(QStringLiteral("KLAS")));
            }
            const QString codes = LabelNPod->text();
            const int slash = codes.indexOf(QLatin1Char('/'));
            return postWorkCopy({{QStringLiteral("D_DOL"), DateTimePickerDDol->cardDate()},
                                 {QStringLiteral("METKA"), QStringLiteral("R")},
                                 {QStringLiteral("B_KOD"), departmentCodesText()},
                                 {QStringLiteral("BB_K"), slash < 0 ? QString() : codes.mid(slash + 1, 2)},
                                 {QStringLiteral("KDOL"), DBTextKdol->text()},
                                 {QStringLiteral("DOL1"), numberText(TextToNumber(MaskEditN1->text()))}});
        },
        &error);
    if (!done) {
        if (!error.isEmpty())
            Seams::showMessage(error);
        return;
    }
    // The appointment shown again is the current one, not a change of the
    // clerk's: the next save asks only when he changes it.
    keepShownPosition(true);
    m_status = QStringLiteral("R");
    m_sheet1Saved = true;
    m_everSaved = true;
    CardSheet1Saved = 1;
    CheckBox7->setChecked(false);
    updateCaption();
    BitBtn1->setText(QStringLiteral("Уволить"));
    if (LabelD_dol)
        LabelD_dol->setText(QStringLiteral("Дата назначения"));
    // The employee works again: his card is editable at once, and the
    // longer captions get their room.
    lockForStatus();
    layoutSheet1();
    Seams::showMessage(QStringLiteral(" Увольнение отменено "));
    if (PageControl1->currentWidget() == TabSheet4)
        showHistoryTab(PageControl1->currentIndex());
}
