// Saving the personnel card: the work copy written from the controls, the
// save of sheet 1 and the appointment protocol it runs, the position
// chooser and the card's printout.
#include "personnel/TFormKartShared.h"
#include "platform/db/TableUndo.h"
#include "shell/CommandRelay.h"

using namespace KartShared;

namespace {

// One chooser shared by all cards. While it is empty, PoDolClick runs TFormPoDol::RunChooser.
TFormKart::PositionChooser g_positionChooser;

} // namespace

void TFormKart::setPositionChooser(PositionChooser chooser) { g_positionChooser = std::move(chooser); }

// ---- the work copy ----

bool TFormKart::storeControls(DbfTable &copy)
{
    // Runs over the pairs of field and control that buildSheet1 collected. The first refusal ends
    // it with the record still being edited, so the caller has to cancel.
    for (const auto &b : m_bound) {
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(b.second))
            text = e->text();
        else if (auto *c = qobject_cast<QComboBox *>(b.second))
            text = c->currentText();
        if (!setByText(copy, b.first, text))
            return false;
    }
    return true;
}

// Writes the bound controls, when asked, and then the extra values to the single record of the
// work copy. The extras come second, so they win where both name a field: LK is bound to DBEditLk,
// but the save passes m_lk for it. The result is false, with the user told, if anything was not
// stored.
bool TFormKart::postWorkCopy(const QList<QPair<QString, QVariant>> &extra, bool withControls)
{
    DbfTable copy;
    // A table without records passes first() and is caught by eof(), since there would be no
    // record to edit.
    if (!copy.open(QString(), PersonnelTable) || !copy.first() || copy.eof() || !copy.edit()) {
        Seams::showMessage(copy.errorText());
        return false;
    }
    // A value the work copy refuses fails the save, as a failed post does.
    bool whole = !withControls || storeControls(copy);
    for (const auto &v : extra) {
        // A field the table lacks is passed over without failing the save. After a refusal the
        // remaining values are skipped too, which keeps the error text.
        const int i = copy.fieldIndex(v.first);
        if (!whole || i < 0)
            continue;
        // Dates and nulls go to setDate, where an invalid date empties the field; other values are
        // converted from text. A null for a text field is then written as an empty string.
        if (v.second.typeId() == QMetaType::QDate || v.second.isNull())
            whole = setDate(copy, v.first, v.second.toDate());
        if (whole && v.second.typeId() != QMetaType::QDate && !v.second.isNull())
            whole = setByText(copy, v.first, v.second.toString());
        if (whole && v.second.isNull() && copy.field(i).kind() == FieldKind::Text)
            whole = copy.setValue(i, QString());
    }
    if (!whole || !copy.post()) {
        Seams::showMessage(copy.errorText());
        copy.cancel();
        return false;
    }
    // A record that was posted can still fail to be written out at the close, so that counts as a
    // failed save too.
    if (!copy.close()) {
        Seams::showMessage(copy.errorText());
        return false;
    }
    return true;
}

// The part of the label before the slash: "12/34" gives "12". Without a slash it is the whole
// label.
QString TFormKart::departmentCodesText() const
{
    const QString t = LabelNPod->text();
    const int slash = t.indexOf(QLatin1Char('/'));
    return slash < 0 ? t.trimmed() : t.left(slash).trimmed();
}

// Looks for the number in the shared personnel table under another KOD, so the employee's own
// record does not count against him.
bool TFormKart::isNumberUsed(const QString &number) const
{
    DbfTable t;
    if (!t.open(DataPath, PersonnelTable)) {
        Seams::showMessage(t.errorText());
        // A table that cannot be read counts as using the number, so an unchecked number is not
        // accepted.
        return true;
    }
    const int lk = t.fieldIndex(QStringLiteral("LK"));
    const int kod = t.fieldIndex(QStringLiteral("KOD"));
    for (t.first(); lk >= 0 && !t.eof(); t.next())
        if (t.text(lk).trimmed() == number && t.integer(kod) != m_kod)
            return true;
    return false;
}

// ---- sheet 1 ----

void TFormKart::BitBtnList1Click()
{
    if (!editable())
        return;
    // A new employee's first save gives him the working week his first
    // timesheet needs; every other default comes only from leaving its edit.
    if (m_newEmployee && !m_everSaved)
        for (const auto &d : std::as_const(m_fieldDefaults))
            if ((d.first == DBEditDwee || d.first == DBEditDlit) && d.first->text().trimmed().isEmpty())
                d.first->setText(d.second);
    // Both an empty edit and "0" mean that no number has been given yet.
    const QString number = DBEditLk->text().trimmed();
    if (number.isEmpty() || number == u"0") {
        Seams::showMessage(QStringLiteral(" Табельный номер не определен "));
        DBEditLk->setFocus();
        return;
    }
    // The search through the table is made only for a number that differs from the last accepted
    // one. A used number is replaced by the accepted one before returning.
    if (number != m_lk.trimmed()) {
        if (isNumberUsed(number)) {
            Seams::showMessage(QStringLiteral(" Табельный номер ") + number + QStringLiteral(" использован "));
            DBEditLk->setText(m_lk);
            DBEditLk->setFocus();
            return;
        }
        m_lk = number;
    }
    // Wrapped as a function because appointmentProtocol decides when it runs: at once if the
    // appointment is unchanged, otherwise inside the same journalled operation as the appointment
    // row.
    const auto save = [this] {
        const QString codes = LabelNPod->text();
        const int slash = codes.indexOf(QLatin1Char('/'));
        const QString fam = DBEditFam->text().trimmed(), im = DBEditIm->text().trimmed(), ot = DBEditOt->text().trimmed();
        // Surname, blank, then the two initials with their dots. An empty patronymic gives an
        // empty initial and still its dot.
        const QString fio = fam + QLatin1Char(' ') + im.left(1) + QLatin1Char('.') + ot.left(1) + QLatin1Char('.');
        QList<QPair<QString, QVariant>> values = {
            {QStringLiteral("B_KOD"), departmentCodesText()},
            {QStringLiteral("BB_K"), slash < 0 ? QString() : codes.mid(slash + 1, 2)},
            {QStringLiteral("KDOL"), DBTextKdol->text()},
            {QStringLiteral("LK"), m_lk},
            {QStringLiteral("GR"), DateTimePickerGr->cardDate()},
            {QStringLiteral("D_DOL"), DateTimePickerDDol->cardDate()},
            {QStringLiteral("KKV"), DateTimePickerKkv->cardDate()},
            {QStringLiteral("NTD"), DateTimePickerNtd->cardDate()},
            {QStringLiteral("NSD"), DateTimePickerNsd->cardDate()},
            {QStringLiteral("NPD"), DateTimePickerNpd->cardDate()},
            {QStringLiteral("DOL1"), numberText(TextToNumber(MaskEditN1->text()))},
            {QStringLiteral("TEL"), MaskEditTel->text().isEmpty() ? QString() : MaskEditTel->displayText()},
            {QStringLiteral("TEL1"), MaskEditT1->text().isEmpty() ? QString() : MaskEditT1->displayText()},
            {QStringLiteral("FIO"), fio},
            {QStringLiteral("SOV"), CheckBoxSov->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет")},
            {QStringLiteral("MET_T"), CheckBox6->isChecked() ? QStringLiteral("*") : QString()},
        };
        return postWorkCopy(values);
    };
    // The sheet saved with the appointment row it makes, or neither.
    if (!appointmentProtocol(save))
        return;
    // The flags change only after everything was stored, so a failed first save still counts as
    // the first one next time.
    m_sheet1Saved = true;
    m_everSaved = true;
    m_newForDialog = false;
    CardSheet1Saved = 1;
    Relay::take(Relay::Add);
    updateCaption();
}

// Compares the position fields with those last kept. Unchanged, it just saves. Otherwise it asks
// what to do with the change, writes the answer file, and stores the appointment row and the sheet
// together. A false result means the sheet was not saved.
bool TFormKart::appointmentProtocol(const std::function<bool()> &save)
{
    const QDate picked = DateTimePickerDDol->cardDate();
    const QString dateText = picked.isValid() ? DateToText(picked) : QString();
    const QString keptText = CardAppointmentDate.isValid() ? DateToText(CardAppointmentDate) : QString();
    // The kept values come from keepShownPosition after an earlier save. The salary is compared as
    // a number, so a different way of writing the same amount is no change.
    const bool changed = dateText != keptText || DBEditDol->text().trimmed() != m_dol.trimmed()
                         || TextToNumber(MaskEditN1->text()) != m_dol1 || DBEditRazr->text().trimmed() != m_razr.trimmed()
                         || DBEditKl->text().trimmed() != m_klas.trimmed() || departmentCodesText() != m_bKod.trimmed();
    if (!changed)
        return save();
    // Asked once for an appointment date. Changing the grade later with the same date reuses the
    // last answer, while another date asks again.
    if (!m_dialogShown || dateText != keptText) {
        const QDate previous = CardAppointmentDate;
        CardAppointmentDate = picked;
        // The close box counts as abandoning, whatever the last answer was.
        AppointmentAction = 0;
        {
            // The inner block destroys the dialog before its answer is acted on.
            TFormNewDan dialog(m_newForDialog, m_orderWidth, this);
            dialog.exec();
        }
        m_dialogShown = true;
        if (AppointmentAction == 0 || AppointmentAction == 3) {
            // The new date goes back, so the next save asks again and no
            // date reaches the table without its appointment row.
            CardAppointmentDate = previous;
            DateTimePickerDDol->setCardDate(previous);
            m_dialogShown = false;
            Relay::take(Relay::Add);
            return false;
        }
    }
    // Also guards the path that skipped the dialog and relies on an earlier answer.
    if (AppointmentAction == 0 || AppointmentAction == 3) {
        Relay::take(Relay::Add);
        return false;
    }
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    // Builds one line of the answer: KOD with the value 57 becomes #KOD.ЗНАЧЕНИЕ.|57| and a line
    // end.
    auto line = [&text, &crlf](const char *name, const QString &value) {
        text += QLatin1Char('#') + QString::fromLatin1(name) + QStringLiteral(".ЗНАЧЕНИЕ.|") + value + QLatin1Char('|') + crlf;
    };
    DbfTable nazn;
    if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
        return false;
    // A row is added on request, or when the employee has none to rewrite. The order's number and
    // date go into the answer only in the first case.
    const bool newRow = AppointmentAction == 1 || nazn.recordCount() == 0;
    if (AppointmentAction == 1) {
        line("OSN", AppointmentOrderNumber);
        line("DATA1", AppointmentOrderDate.isValid() ? DateToText(AppointmentOrderDate) : QString());
    }
    const QString codes = LabelNPod->text();
    line("KOD", QString::number(m_kod));
    line("DOL", DBEditDol->text());
    line("KDOL", DBTextKdol->text());
    line("POD", DBComboBoxPod->currentText());
    line("DOL1", numberText(TextToNumber(MaskEditN1->text())));
    line("D_DOL", dateText);
    line("RAZR", DBEditRazr->text());
    line("KLAS", DBEditKl->text());
    line("MET_T", QString());
    line("METKA", QString());
    // Two characters from either side of the slash: "12/34" gives "12" and "34".
    line("B_KOD", codes.mid(0, 2));
    line("BB_K", codes.mid(3, 2));
    // The answer is written before any row, and the new row, the answer in
    // it and the card's sheet go as one operation of the record journal:
    // the appointment row not stored whole (told there) goes again, and so
    // does one whose sheet the card could not save, so the two never
    // disagree.
    try {
        WriteTextFile(QStringLiteral("Doc_frm"), text);
    } catch (const std::exception &e) {
        Seams::showMessage(QString::fromUtf8(e.what()));
        return false;
    }
    QString error;
    const bool stored = TableUndo::inOne(
        DataPath, QStringLiteral("NAZN-XXXXXX.UND"), {AppointmentTable},
        QStringLiteral("Назначение не было закончено: его строка убрана"),
        [&](QString *why) {
            if (newRow) {
                // The row is made with nothing but its KOD, which is what lets the next read find
                // it among the employee's rows; the other fields follow from the answer file.
                if (!nazn.append() || !nazn.setValue(QStringLiteral("KOD"), qint64(m_kod)) || !nazn.post()) {
                    *why = nazn.errorText();
                    nazn.cancel();
                    return false;
                }
                // A row the close could not flush is no row made.
                if (!nazn.close()) {
                    *why = nazn.errorText();
                    return false;
                }
                // The table was closed to write the row out, so the rows are read again before
                // last() can stand on the new one.
                if (!readEmployeeRows(nazn, AppointmentTable, m_kod))
                    return false;
            }
            // The last row is the one to fill: the new one if it was just added, else the current
            // appointment.
            nazn.last();
            // The sheet is saved last, and its failure makes the whole operation fail, which takes
            // the appointment changes back.
            return ApplyRecordForm(nazn) && save();
        },
        &error);
    if (!stored) {
        // The error is empty when the step that failed has already told the user, as save does.
        if (!error.isEmpty())
            Seams::showMessage(error);
        return false;
    }
    // The requested row now exists. A further save with the same date rewrites it and does not add
    // a second one.
    if (newRow)
        AppointmentAction = 2;
    // The date is left out because CardAppointmentDate already equals the picked one at this
    // point.
    keepShownPosition(false);
    return true;
}

void TFormKart::keepShownPosition(bool withDate)
{
    // The card's values are now those of its current appointment: the
    // protocol asks again only about what the clerk changes from here.
    m_dol = DBEditDol->text();
    m_dol1 = TextToNumber(MaskEditN1->text());
    m_razr = DBEditRazr->text();
    m_klas = DBEditKl->text();
    m_bKod = departmentCodesText();
    if (withDate)
        CardAppointmentDate = DateTimePickerDDol->cardDate();
}

void TFormKart::BitBtn12Click()
{
    // Offers a number only to an employee who has none; an existing number is left alone.
    const QString now = DBEditLk->text().trimmed();
    if (!now.isEmpty() && now != u"0")
        return;
    DbfTable t;
    if (!t.open(DataPath, PersonnelTable)) {
        Seams::showMessage(t.errorText());
        return;
    }
    // Collected in one pass, so the search below needs no further reading. Numbers are compared as
    // values, so "007" takes 7.
    QSet<qint64> used;
    const int lk = t.fieldIndex(QStringLiteral("LK"));
    for (t.first(); lk >= 0 && !t.eof(); t.next())
        used.insert(qint64(TextToNumber(t.text(lk))));
    // The lowest free number wins: with 1, 2 and 4 in use it is 3. If all up to 99999 are taken,
    // nothing happens.
    for (qint64 n = 1; n <= 99999; ++n)
        if (!used.contains(n)) {
            Seams::showMessage(QStringLiteral(" Табельный номер ") + QString::number(n) + QStringLiteral(" свободен "));
            DBEditLk->setText(QString::number(n));
            // Refused, it is told and stays shown: the save of sheet 1
            // stores it with the rest.
            if (editable())
                (void)postWorkCopy({{QStringLiteral("LK"), QString::number(n)}}, false);
            return;
        }
}

void TFormKart::DBEditLkEnter()
{
    // An empty edit gets the accepted number back, and so does one holding another employee's
    // number. A free new number stays shown, but m_lk takes it over only at the save.
    const QString number = DBEditLk->text().trimmed();
    if (number.isEmpty())
        DBEditLk->setText(m_lk);
    else if (number != m_lk.trimmed() && isNumberUsed(number)) {
        Seams::showMessage(QStringLiteral(" Табельный номер ") + number + QStringLiteral(" использован "));
        DBEditLk->setText(m_lk);
    }
    PoDolClick();
}

void TFormKart::PoDolClick()
{
    // A card open for viewing only changes no position.
    if (m_viewOnly)
        return;
    Relay::take(Relay::Add);
    ChooserMode = 5;
    // Carries the code both ways: the present position goes in, and the chosen one is read from it
    // after the chooser closes.
    CardPositionCode = DBTextKdol->text();
    const bool chosen = g_positionChooser ? g_positionChooser(this) : TFormPoDol::RunChooser(this);
    ChooserMode = 0;
    // Two signs are needed: the chooser's own result and AddRequest standing at 2. Otherwise the
    // card keeps its position.
    if (!chosen || AddRequest != 2) {
        Relay::take(Relay::Add);
        return;
    }
    Relay::take(Relay::Add);
    DbfTable dol;
    if (!dol.open(DataPath, QStringLiteral("DOL.DBF"))) {
        Seams::showMessage(dol.errorText());
        return;
    }
    const QString code = CardPositionCode.trimmed();
    bool found = false;
    for (dol.first(); !dol.eof(); dol.next())
        if (dol.text(QStringLiteral("KDol")).trimmed() == code) {
            found = true;
            break;
        }
    if (!found)
        return;
    // Rates already held count only in accounting mode "1". They are summed over records of this
    // position marked "R", leaving out the employee himself by his number, so that his own rate
    // does not block him.
    double taken = 0;
    if (VacancyAccountingMode.trimmed() == u"1") {
        DbfTable dann;
        if (dann.open(DataPath, PersonnelTable) && dann.fieldIndex(QStringLiteral("Stav")) >= 0)
            for (dann.first(); !dann.eof(); dann.next())
                if (dann.text(QStringLiteral("kDOL")).trimmed() == code && dann.text(QStringLiteral("Metka")).trimmed() == u"R"
                    && !dann.text(QStringLiteral("Stav")).trimmed().isEmpty()
                    && dann.text(QStringLiteral("Lk")).trimmed() != m_lk.trimmed())
                    taken += TextToNumber(dann.text(QStringLiteral("Stav")));
    }
    // With Stat 2, S_Stat 0.5 and 1.75 taken, 0.75 of a rate is free.
    const double free = dol.number(QStringLiteral("Stat")) + dol.number(QStringLiteral("S_Stat")) - taken;
    // Sums of fractions can leave a tiny remainder; the tolerance keeps it from passing as a
    // vacancy.
    if (free > 1e-9) {
        MaskEditN1->setText(FormatByMask(SalaryMask, dol.number(QStringLiteral("dol1"))));
        DBTextKdol->setText(dol.text(QStringLiteral("Kdol")));
        DBEditRazr->setText(dol.text(QStringLiteral("Razr")));
        DBEditKl->setText(dol.text(QStringLiteral("Klas")));
        DBComboBoxKat->setEditText(dol.text(QStringLiteral("Kat")));
        DBEditDol->setText(dol.text(QStringLiteral("DOL")));
        // One person gets one full rate at most: 2.5 free gives 1, while 0.75 free gives 0.75.
        DBEditStav->setText(free < 1 ? numberText(RoundDigits(4, free)) : QStringLiteral("1"));
        // Refused, it is told and stays shown: the save of sheet 1 stores
        // it with the rest.
        (void)postWorkCopy({{QStringLiteral("KDOL"), DBTextKdol->text()}});
    } else {
        ShowNotice(QStringLiteral(" Нет свободных вакансий"), dol.text(QStringLiteral("DOL")), QString(), QString());
    }
}

void TFormKart::BitBtn7Click()
{
    RunFormFile(DataPath + QStringLiteral("DOCUM\\FRMK\\KARTA.FRM"), 1);
    Relay::take(Relay::Print | Relay::Excel);
}
