// Sheet 2 of the personnel card: the user fields the card dictionary
// describes, built on showing the sheet, and their saving.
#include "personnel/TFormKartShared.h"
#include "platform/os/SafeFile.h"

#include <cerrno>
#include "shell/CommandRelay.h"

using namespace KartShared;

// ---- sheet 2 ----

QWidget *TFormKart::userInput(int n) const
{
    // Slot numbers start at 4, so n = 4 is index 0 and n = 28 is index 24. Before the sheet is
    // first shown the list is empty and every n gives nullptr, as does a slot that got no field.
    const int i = n - 4;
    return i >= 0 && i < m_userSets.size() ? m_userSets[i]->shown : nullptr;
}

QLabel *TFormKart::userLabel(int n) const
{
    const int i = n - 4;
    return i >= 0 && i < m_userSets.size() ? m_userSets[i]->label : nullptr;
}

// The controls are built once, on the first showing, and reused. Each later showing reads the
// dictionary again and deals its fields out to the same 25 slots.
void TFormKart::TabSheet3Show()
{
    QWidget *p = TabSheet3;
    if (m_userSets.isEmpty()) {
        // Each slot gets one editor of every kind, all hidden. The field's type decides below
        // which one appears, so a dictionary change needs no new controls.
        for (int n = 4; n <= 28; ++n) {
            auto *s = new UserSet;
            const QString num = QString::number(n);
            s->label = new QLabel(p);
            s->label->setObjectName(QStringLiteral("Label") + num);
            s->edit = new QLineEdit(p);
            s->edit->setObjectName(QStringLiteral("Edit") + num);
            s->combo = new QComboBox(p);
            s->combo->setObjectName(QStringLiteral("ComboBox") + num);
            s->combo->setEditable(true);
            s->date = new CardDateEdit(p);
            s->date->setObjectName(QStringLiteral("DateTimePicker") + num);
            s->number = new TMaskEditN(p);
            s->number->setObjectName(QStringLiteral("MaskEditN") + num);
            s->number->setEditMask(SalaryMask);
            for (QWidget *w : {static_cast<QWidget *>(s->label), static_cast<QWidget *>(s->edit),
                               static_cast<QWidget *>(s->combo), static_cast<QWidget *>(s->date),
                               static_cast<QWidget *>(s->number)}) {
                w->hide();
                w->setFont(SystemWindow::interfaceFont());
                if (w != s->label)
                    w->installEventFilter(this);
                // An editable combo box passes typing to its inner line edit, which has its own
                // events, so the filter must be installed there as well.
                if (w == s->combo && s->combo->lineEdit())
                    s->combo->lineEdit()->installEventFilter(this);
            }
            m_userSets << s;
        }
        BitBtnList3 = new QPushButton(QStringLiteral("Сохранить"), p);
        BitBtnList3->setObjectName(QStringLiteral("BitBtnList3"));
        BitBtnList3->setFont(SystemWindow::interfaceFont());
        // Decided only here, when the button is created. isHidden() tells whether the button
        // itself was hidden, while isVisible() would also be false when its tab page is not
        // showing.
        BitBtnList3->setEnabled(editable() && !BitBtnList1->isHidden() && BitBtnList1->isEnabled());
        connect(BitBtnList3, &QPushButton::clicked, this, [this] { BitBtnList3Click(); });
        BitBtnList3->show();
    }
    for (UserSet *s : m_userSets) {
        for (QWidget *w : {static_cast<QWidget *>(s->label), static_cast<QWidget *>(s->edit),
                           static_cast<QWidget *>(s->combo), static_cast<QWidget *>(s->date),
                           static_cast<QWidget *>(s->number)})
            w->hide();
        // Clearing the slot keeps collectUserValues from reading an editor left over from an
        // earlier showing when the dictionary now has fewer fields.
        s->shown = nullptr;
        s->field = -1;
    }
    const int W = qMax(600, p->width());
    const int H = qMax(400, height());
    // The page height is shared among the rows but never drops below the font height plus 12. With
    // H = 700 and a font height of 16, the step is max(28, 47) = 47.
    const int step = qMax(QFontMetrics(SystemWindow::interfaceFont()).height() + 12, H / 14 - 3);
    const int fs = SystemWindow::interfaceFontSize();
    const int lineH = QFontMetrics(SystemWindow::interfaceFont()).height() + 8;
    const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr);
    int n = 4;
    bool after = false;
    int index = 0;
    int lastY = 0;
    // A dictionary that could not be read counts as an empty one: no fields appear, only the
    // button.
    for (const CardFieldRow &r : rows.value_or(QList<CardFieldRow>{})) {
        if (!r.inPersonnelTable())
            continue;
        // User fields begin after the FOTO row, which is itself skipped. Without such a row among
        // those of the personnel table, no field is shown.
        if (!after) {
            after = r.file_n.trimmed().compare(u"FOTO", Qt::CaseInsensitive) == 0;
            continue;
        }
        // Slots end at 28. Further fields get no editor, and their entries in m_userValues stay as
        // they are.
        if (n >= 29)
            break;
        UserSet *s = m_userSets[n - 4];
        // The position counted from the first row after FOTO is the index into m_userValues, by
        // which collectUserValues puts the text back.
        s->field = index;
        const QString value = m_userValues.value(index);
        ++index;
        const bool left = n <= 16;
        // Slots 4 to 16 fill the left column and 17 to 28 the right. With a step of 47, slot 18 is
        // row 1 on the right, at 47 + 12 = 59.
        const int top = (left ? n - 4 : n - 17) * step + 12;
        s->label->setText(InterfaceLanguage == u"U" ? r.file_cu : InterfaceLanguage == u"E" ? r.file_ce : r.file_c);
        s->label->setGeometry(left ? 15 : W / 2 + 10, top, W / 2 - 40, lineH);
        s->label->show();
        // Text that is not a number converts to 0 and so gives the minimum of 40 pixels. Types F
        // and D replace this width with one based on the font size.
        const int v = qMax(40, r.file_v.trimmed().toInt());
        QWidget *input = nullptr;
        int width = v;
        const QString type = r.file_t.trimmed().toUpper();
        if (type == u"F") {
            width = 13 * fs;
            s->number->setText(FormatByMask(SalaryMask, TextToNumber(value)));
            input = s->number;
        } else if (type == u"D") {
            width = 11 * fs;
            QDate d;
            // A blank value leaves the date invalid, which collectUserValues turns back into empty
            // text.
            if (!value.trimmed().isEmpty())
                d = CardStorage::valueFromText(FieldDef(QStringLiteral("D"), 'D', 8), value).toDate();
            s->date->setCardDate(d);
            input = s->date;
        } else if (r.file_s.contains(QStringLiteral(".DBF"), Qt::CaseInsensitive)) {
            const QString table = r.file_s.trimmed();
            if (!fileInData(table)) {
                QString error;
                // If the lookup table has no local file either, an empty one with the single
                // column ZNACH is created first; then the local file is copied to DataPath. errno
                // is tested right after copyNew, since a call placed between them could overwrite
                // it.
                if (!QFileInfo(PathResolver::resolve(table)).isFile()
                    && !DbfTable::create(QString(), table,
                                         {FieldDef(QStringLiteral("ZNACH"), 'C', qMax(1, int(TextToNumber(r.file_w))))},
                                         TableFormat::FoxPro, &error))
                    Seams::showMessage(error);
                // Another workstation may have placed its own meanwhile: it stays.
                else if (!SafeFile::copyNew(PathResolver::resolve(table), PathResolver::resolve(DataPath + table), &error)
                         && errno != EEXIST)
                    Seams::showMessage(error);
            }
            CopyTableName = table;
            // A copy not made is told there; the older local copy stays as it was.
            (void)CopyTableToWorkFolder(CopyTableName);
            // The combo box is reused between showings, so without this the items would pile up.
            s->combo->clear();
            s->combo->addItems(CardLookupValues(table));
            // The stored value's item is the current one; none when it is not
            // in the list, so the first Down shows the first value.
            s->combo->setCurrentIndex(s->combo->findText(value.trimmed()));
            // This must follow setCurrentIndex, which replaces the edit text. A stored value
            // missing from the list thus still shows, and is kept on saving.
            s->combo->setEditText(value);
            input = s->combo;
        } else {
            s->edit->setText(type == u"N" ? IntegerEditText(value) : value);
            // Types C and S are limited to file_w characters, at least one; the rest get Qt's
            // default limit. setMaxLength also cuts text already in the editor.
            s->edit->setMaxLength(type == u"C" || type == u"S" ? qMax(1, int(TextToNumber(r.file_w))) : 32767);
            input = s->edit;
        }
        // Inputs are aligned by their right edge. With W = 800 and a width of 200, x is 190 on the
        // left and 585 on the right.
        input->setGeometry(left ? W / 2 - width - 10 : W - width - 15, top, width, lineH);
        input->show();
        input->setEnabled(true);
        s->shown = input;
        // The label takes the room left before the input, so the input must be placed first. In
        // the left column, an input at 190 leaves 190 - 15 - 5 = 170.
        s->label->resize(qMax(20, input->x() - s->label->x() - 5), lineH);
        lastY = qMax(lastY, top + lineH);
        ++n;
    }
    // The button sits near the bottom of the form, or 20 pixels below the last field if the rows
    // reach further down.
    BitBtnList3->setGeometry(W - 2 * fs - 140, qMax(lastY + 20, H - 3 * lineH - 40), 140, lineH + 4);
    showViewOnly(p);
}

// Copies the visible editors into m_userValues only; no table is touched. It runs on the save
// button and again from writeBackOnClose. Slots without an editor, or whose index lies past the
// end of the list, are passed over.
void TFormKart::collectUserValues()
{
    for (UserSet *s : m_userSets) {
        if (!s->shown || s->field < 0 || s->field >= m_userValues.size())
            continue;
        QString v;
        if (s->shown == s->edit)
            v = s->edit->text();
        else if (s->shown == s->combo)
            v = s->combo->currentText();
        else if (s->shown == s->number)
            v = ReplaceAll(s->number->text(), QStringLiteral(" "), QString());
        else if (s->shown == s->date)
            v = s->date->cardDate().isValid() ? DateToText(s->date->cardDate()) : QString();
        m_userValues[s->field] = v;
    }
}

// Saving here only keeps the values in memory and sets flags; the tables are written when the card
// closes. m_sheet2Saved makes writeBackOnClose do that, and m_everSaved keeps FormCloseQuery from
// removing a new employee as unsaved.
void TFormKart::BitBtnList3Click()
{
    if (!editable())
        return;
    if (UserFieldsPresent == 1)
        collectUserValues();
    m_sheet2Saved = true;
    m_everSaved = true;
    CardSheet2Saved = 1;
    Relay::take(Relay::Add);
}
