// Sheet 1 of the personnel card: its controls, their layout for the
// window's size and filling them from the work copy.
#include "personnel/TFormKartShared.h"

using namespace KartShared;

namespace {

// In a Qt input mask 9 stands for a required digit and 0 for an optional one; the character after
// the semicolon is shown in places not filled yet.
const QString PhoneMask = QStringLiteral("(+99999)000-00-00;_");

} // namespace

void TFormKart::buildSheet1()
{
    // Creates the controls without placing them: layoutSheet1 does that later from each control's
    // designWidth property and the labels' object names. Controls bound to a field here are filled
    // by fillSheet1 and written by storeControls; the others need their own lines in both the
    // filling and the save.
    QWidget *p = TabSheet1;
    // The object name is more than a tag: layoutSheet1 finds the captions by it.
    auto label = [p](const char *name, const QString &text) {
        auto *l = new QLabel(text, p);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [this, p](QLineEdit **e, const char *name, const char *field, int design) {
        *e = new QLineEdit(p);
        (*e)->setObjectName(QString::fromLatin1(name));
        (*e)->setProperty("designWidth", design);
        // An edit created without a field name would stay out of both the filling and the saving
        // loops.
        if (field)
            m_bound << qMakePair(QString::fromLatin1(field), static_cast<QWidget *>(*e));
    };
    auto combo = [this, p](QComboBox **c, const char *name, const char *field, int design) {
        *c = new QComboBox(p);
        (*c)->setObjectName(QString::fromLatin1(name));
        (*c)->setEditable(true);
        (*c)->setInsertPolicy(QComboBox::NoInsert);
        (*c)->setProperty("designWidth", design);
        (*c)->installEventFilter(this);
        m_bound << qMakePair(QString::fromLatin1(field), static_cast<QWidget *>(*c));
    };
    // Date controls are not put in m_bound, since storeControls handles only line edits and combo
    // boxes. Their values come from members in fillSheet1 and go to the save as extra values.
    auto picker = [p](CardDateEdit **d, const char *name) {
        *d = new CardDateEdit(p);
        (*d)->setObjectName(QString::fromLatin1(name));
        (*d)->setProperty("designWidth", 110);
    };

    Image1 = new QLabel(p);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    edit(&DBEditFoto, "DBEditFoto", "FOTO", 150);
    BitBtn13 = new QPushButton(QStringLiteral("..."), p);
    BitBtn13->setObjectName(QStringLiteral("BitBtn13"));

    edit(&DBEditFam, "DBEditFam", "FAM", 170);
    edit(&DBEditIm, "DBEditIm", "IM", 130);
    edit(&DBEditOt, "DBEditOt", "OT", 160);
    LabelKod = label("LabelKod", QString());
    edit(&DBEditLk, "DBEditLk", "LK", 70);
    BitBtn12 = new QPushButton(QStringLiteral("..."), p);
    BitBtn12->setObjectName(QStringLiteral("BitBtn12"));
    combo(&DBComboBoxPod, "DBComboBoxPod", "POD", 300);
    combo(&DBComboBoxKat, "DBComboBoxKat", "KAT", 110);
    // The lone slash is the empty form of the two codes, which departmentCodesText reads as an
    // empty department code.
    LabelNPod = label("LabelNPod", QStringLiteral("/"));
    edit(&DBEditDol, "DBEditDol", "DOL", 300);
    // The position is set by PoDolClick together with its code, salary and grade, so typing is
    // barred. The text is still bound and saved as DOL.
    DBEditDol->setReadOnly(true);
    DBEditDol->installEventFilter(this);
    edit(&DBEditStav, "DBEditStav", "STAV", 50);
    // Not bound to a field: the masked text has to pass through TextToNumber before it can be
    // stored as DOL1.
    MaskEditN1 = new TMaskEditN(p);
    MaskEditN1->setObjectName(QStringLiteral("MaskEditN1"));
    MaskEditN1->setEditMask(SalaryMask);
    DBTextKdol = label("DBTextKdol", QString());
    picker(&DateTimePickerDDol, "DateTimePickerDDol");
    edit(&DBEditDwee, "DBEditDwee", "DWEE", 30);
    edit(&DBEditDlit, "DBEditDlit", "DLIT", 30);
    edit(&DBEditKal, "DBEditKal", "KAL", 30);
    edit(&DBEditRazr, "DBEditRazr", "RAZR", 30);
    edit(&DBEditKl, "DBEditKl", "KLAS", 30);
    picker(&DateTimePickerGr, "DateTimePickerGr");
    edit(&DBEditMr, "DBEditMr", "MR", 400);
    edit(&DBEditSer, "DBEditSer", "SER", 70);
    edit(&DBEditNp, "DBEditNp", "NP", 100);
    edit(&DBEditKv, "DBEditKv", "KV", 300);
    picker(&DateTimePickerKkv, "DateTimePickerKkv");
    edit(&DBEditInd, "DBEditInd", "INDE", 70);
    edit(&DBEditDa1, "DBEditDa1", "DA1", 520);
    combo(&DBComboBoxPol, "DBComboBoxPol", "POL", 60);
    edit(&DBEditTruk, "DBEditTruk", "TRUK", 110);
    edit(&DBEditInn, "DBEditInn", "INN", 110);
    edit(&DBEditInps, "DBEditInps", "PINN", 170);
    combo(&DBComboBoxNach, "DBComboBoxNach", "NACH", 150);
    picker(&DateTimePickerNtd, "DateTimePickerNtd");
    picker(&DateTimePickerNsd, "DateTimePickerNsd");
    picker(&DateTimePickerNpd, "DateTimePickerNpd");
    edit(&DBEditNtd, "DBEditNtd", "MNTD", 50);
    edit(&DBEditNsd, "DBEditNsd", "MNSD", 50);
    edit(&DBEditNpd, "DBEditNpd", "MNPD", 50);
    LabelStag = label("LabelStag", QStringLiteral("Стаж "));
    LabelTstag = label("LabelTstag", QStringLiteral("Стаж "));
    LabelPstag = label("LabelPstag", QStringLiteral("Стаж "));
    // Unbound as well; the save takes them under TEL and TEL1.
    for (QLineEdit **e : {&MaskEditTel, &MaskEditT1}) {
        *e = new QLineEdit(p);
        (*e)->setInputMask(PhoneMask);
        (*e)->setProperty("designWidth", 150);
    }
    MaskEditTel->setObjectName(QStringLiteral("MaskEditTel"));
    MaskEditT1->setObjectName(QStringLiteral("MaskEditT1"));
    CheckBoxSov = new QCheckBox(p);
    CheckBoxSov->setObjectName(QStringLiteral("CheckBoxSov"));
    LabelIsp = label("LabelIsp", QString());
    LabelDog = label("LabelDog", QString());
    for (QLabel *l : {LabelIsp, LabelDog}) {
        l->setFrameShape(QFrame::Box);
        l->setMargin(5);
    }
    CheckBox6 = new QCheckBox(QStringLiteral("М"), p);
    CheckBox6->setObjectName(QStringLiteral("CheckBox6"));
    CheckBox6->setToolTip(QStringLiteral("Ввод данных в табель"));
    CheckBox7 = new QCheckBox(QStringLiteral("У"), p);
    CheckBox7->setObjectName(QStringLiteral("CheckBox7"));
    CheckBox7->setToolTip(QStringLiteral("Установить отметку об увольнении"));
    // Disabled, so it just shows the dismissal state that fillSheet1 reads from m_status.
    CheckBox7->setEnabled(false);
    BitBtn1 = new QPushButton(QStringLiteral("Уволить"), p);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn7 = new QPushButton(QStringLiteral("Печатать"), p);
    BitBtn7->setObjectName(QStringLiteral("BitBtn7"));
    BitBtnList1 = new QPushButton(QStringLiteral("Сохранить"), p);
    BitBtnList1->setObjectName(QStringLiteral("BitBtnList1"));

    // Labels of the fields; the dictionary's captions replace these texts.
    const struct
    {
        const char *name, *text;
    } labels[] = {{"LabelFam", "Фамилия"},     {"LabelIm", "Имя"},          {"LabelOt", "Отчество"},
                  {"LabelLk", "Таб №"},        {"LabelPod", "Отдел"},       {"LabelKat", "Категория"},
                  {"LabelDol", "Должность"},   {"LabelStav", "Ставка"},     {"LabelDol1", "Оклад"},
                  {"LabelD_dol", "Дата назначения"}, {"LabelDwee", "Дней"}, {"LabelDlit", "Часов"},
                  {"LabelKal", "Календарь"},   {"LabelRazr", "Разряд"},     {"LabelKlas", "Класс"},
                  {"LabelGr", "Дата рождения"}, {"LabelMr", "Место рождения"}, {"LabelSer", "Паспорт"},
                  {"LabelNp", "Номер"},        {"LabelKv", "Кем выдан"},    {"LabelKkv", "когда"},
                  {"LabelInde", "Индекс"},     {"LabelDa1", "Домашний адрес"}, {"LabelPol", "Пол"},
                  {"LabelTruk", "№ трудовой"}, {"LabelInn", "ИНН"},         {"LabelPinn", "ИНПС"},
                  {"LabelNach", "Национальность"}, {"LabelNtd", "НТД"},     {"LabelNsd", "НСД"},
                  {"LabelNpd", "НПД"},         {"LabelTel", "Телефоны"},    {"LabelSov", "Совместитель "}};
    // The names must agree with those layoutSheet1 looks up. A missing caption in its rows is
    // passed over, but LabelTel and LabelSov are used there without a test and have to exist.
    for (const auto &l : labels)
        label(l.name, QString::fromUtf8(l.text));
    // Can be looked up only after the loop has created it.
    LabelD_dol = p->findChild<QLabel *>(QStringLiteral("LabelD_dol"));

    connect(BitBtnList1, &QPushButton::clicked, this, [this] { BitBtnList1Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn12, &QPushButton::clicked, this, [this] { BitBtn12Click(); });
    connect(BitBtn13, &QPushButton::clicked, this, [this] { BitBtn13Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    for (QLineEdit *e : {DBEditFam, DBEditIm, DBEditOt})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            // setText puts the cursor at the end, so the position is saved and restored; otherwise
            // typing in the middle of a name would jump. setText does not emit textEdited, so the
            // handler does not call itself.
            const int at = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(at);
        });
    for (QLineEdit *e : {DBEditLk, DBEditRazr, DBEditKl, DBEditDwee, DBEditDlit, DBEditKal, DBEditStav, DBEditFoto})
        e->installEventFilter(this);
    // Used twice: on leaving an empty edit, and through m_fieldDefaults by the first save of a new
    // employee, which takes the entries of DBEditDwee and DBEditDlit.
    const QPair<QLineEdit *, const char *> defaults[] = {
        {DBEditRazr, "1"}, {DBEditKl, "0"}, {DBEditDwee, "5"}, {DBEditDlit, "8"}, {DBEditKal, "0"}};
    for (const auto &d : defaults) {
        QLineEdit *e = d.first;
        const QString value = QString::fromLatin1(d.second);
        connect(e, &QLineEdit::editingFinished, e, [e, value] {
            // A value made of blanks counts as empty too; anything else typed is kept.
            if (e->text().trimmed().isEmpty())
                e->setText(value);
        });
        m_fieldDefaults << qMakePair(e, value);
    }
    // A start of service later than the appointment is pulled back to it. With the appointment on
    // 10 May, a start of 15 May becomes 10 May and one of 3 May stays. DateTimePickerNsd is left
    // out of the rule.
    connect(DateTimePickerDDol, &QDateEdit::dateChanged, this, [this] {
        const QDate d = DateTimePickerDDol->cardDate();
        // A cleared appointment date gives no limit, so the starts stay as they are.
        if (!d.isValid())
            return;
        for (CardDateEdit *start : {DateTimePickerNtd, DateTimePickerNpd})
            if (start->cardDate().isValid() && start->cardDate() > d)
                start->setCardDate(d);
    });
    // Ties each start date to the label showing the length of service and to the edit with its
    // correction in days.
    const QPair<CardDateEdit *, QPair<QLabel *, QLineEdit *>> seniority[] = {
        {DateTimePickerNtd, {LabelStag, DBEditNtd}}, {DateTimePickerNsd, {LabelTstag, DBEditNsd}},
        {DateTimePickerNpd, {LabelPstag, DBEditNpd}}};
    for (const auto &s : seniority) {
        CardDateEdit *picker = s.first;
        QLabel *l = s.second.first;
        QLineEdit *days = s.second.second;
        connect(picker, &QDateEdit::dateChanged, this, [this, picker, l, days] {
            // The pointers are copied into the lambda, since the loop's own variables are gone by
            // the time the date changes. The last argument marks a recalculation after a change.
            updateSeniority(l, picker->cardDate(), days, true);
        });
    }
    // Qt emits activated for a choice by the user and not for changes made in code, so filling the
    // list does not overwrite the codes.
    connect(DBComboBoxPod, &QComboBox::activated, this, [this] {
        DbfTable pod;
        if (!pod.open(DataPath, QStringLiteral("POD.DBF"))) {
            Seams::showMessage(pod.errorText());
            return;
        }
        const QString name = DBComboBoxPod->currentText().trimmed();
        for (pod.first(); !pod.eof(); pod.next())
            if (pod.text(QStringLiteral("Pod")).trimmed() == name) {
                // The codes shown here are what the save stores as B_KOD and BB_K. The first
                // department with the chosen name decides; with no match the old codes remain.
                LabelNPod->setText(pod.text(QStringLiteral("B_kod")) + QLatin1Char('/') + pod.text(QStringLiteral("BB_k")));
                return;
            }
    });
    // The box was created editable like the others. A freely typed department could not be found
    // in POD.DBF by the handler above, so the choice is limited to the list.
    DBComboBoxPod->setEditable(false);
}

void TFormKart::layoutSheet1()
{
    // A page not laid out yet reports a tiny size. Up to 100 pixels it is disbelieved and the
    // card's own size, less its borders, is used, with 600 by 400 as the least.
    const int W = qMax(600, TabSheet1->width() > 100 ? TabSheet1->width() : width() - 8);
    const int H = qMax(400, TabSheet1->height() > 100 ? TabSheet1->height() : height() - 40);
    const int fs = SystemWindow::interfaceFontSize();
    const QFontMetrics fm(SystemWindow::interfaceFont());
    const int lineH = fm.height() + 8;
    // Rows spread over the height but keep at least 6 pixels between them. With H 660 and lineH 24
    // the step is 57; at the least height of 400 it is 33.
    const int step = qMax(lineH + 6, H / 11 - 3);
    // The design width is divided by 10 before the multiplication, so its last digit is dropped:
    // 170 at font size 9 gives 153.
    auto cw = [fs](QWidget *w) { return qMax(20, w->property("designWidth").toInt() / 10 * fs); };
    auto lbl = [this](const char *name) { return TabSheet1->findChild<QLabel *>(QString::fromLatin1(name)); };

    // The picture takes a quarter of the card's height and at least 80 pixels; a card 800 high
    // with font size 9 gets 200 by 218.
    const int pw = qMax(80, height() / 4);
    const int ph = pw + 2 * fs;
    Image1->setGeometry(10, 5, pw, ph);
    // The edit and its button share the picture's width, with 2 pixels between them.
    DBEditFoto->setGeometry(10, 5 + ph + 2, pw - lineH - 2, lineH);
    BitBtn13->setGeometry(10 + pw - lineH, 5 + ph + 2, lineH, lineH);
    const int photoBottom = DBEditFoto->geometry().bottom();
    const int rightOfPhoto = 10 + pw + 15;

    using Item = QPair<QLabel *, QWidget *>;
    // Pairs of caption and control, from left to right; a null caption lets the control follow the
    // one before it directly. The row numbers matter: the loop treats rows 0 to 2 and rows from 8
    // on differently, so a row inserted here shifts those limits.
    const QList<QList<Item>> rows = {
        {{lbl("LabelFam"), DBEditFam}, {lbl("LabelIm"), DBEditIm}, {lbl("LabelOt"), DBEditOt}, {nullptr, LabelKod}},
        {{lbl("LabelLk"), DBEditLk}, {nullptr, BitBtn12}, {lbl("LabelPod"), DBComboBoxPod}, {lbl("LabelKat"), DBComboBoxKat},
         {nullptr, LabelNPod}},
        {{lbl("LabelDol"), DBEditDol}, {lbl("LabelStav"), DBEditStav}, {lbl("LabelDol1"), MaskEditN1}, {nullptr, DBTextKdol}},
        {{LabelD_dol, DateTimePickerDDol}, {lbl("LabelDwee"), DBEditDwee}, {lbl("LabelDlit"), DBEditDlit},
         {lbl("LabelKal"), DBEditKal}, {lbl("LabelRazr"), DBEditRazr}, {lbl("LabelKlas"), DBEditKl}},
        {{lbl("LabelGr"), DateTimePickerGr}, {lbl("LabelMr"), DBEditMr}},
        {{lbl("LabelSer"), DBEditSer}, {lbl("LabelNp"), DBEditNp}, {lbl("LabelKv"), DBEditKv}, {lbl("LabelKkv"), DateTimePickerKkv}},
        {{lbl("LabelInde"), DBEditInd}, {lbl("LabelDa1"), DBEditDa1}},
        {{lbl("LabelPol"), DBComboBoxPol}, {lbl("LabelTruk"), DBEditTruk}, {lbl("LabelInn"), DBEditInn},
         {lbl("LabelPinn"), DBEditInps}, {lbl("LabelNach"), DBComboBoxNach}},
        {{lbl("LabelNtd"), DateTimePickerNtd}, {nullptr, DBEditNtd}, {nullptr, LabelStag}},
        {{lbl("LabelNsd"), DateTimePickerNsd}, {nullptr, DBEditNsd}, {nullptr, LabelTstag}},
        {{lbl("LabelNpd"), DateTimePickerNpd}, {nullptr, DBEditNpd}, {nullptr, LabelPstag}},
    };
    int y = 5;
    int widest = 0;
    int labelStart = 10;
    int seniorityRight = 0;
    for (int r = 0; r < rows.size(); ++r) {
        // The last two rows, 9 and 10, stand 10 pixels closer than the rest.
        if (r > 0)
            y += r >= 9 ? step - 10 : step;
        // Rows 0 to 2 start right of the picture. A later row does so while the picture still
        // reaches below its top, and after that starts at the left margin. With photoBottom 260
        // and a step of 50, row 5 at 255 is still beside the picture and row 6 at 305 starts at
        // 10.
        int x = r < 3 || photoBottom > y ? rightOfPhoto : 10;
        if (r >= 3 && photoBottom > y)
            x = labelStart;
        for (const Item &item : rows[r]) {
            if (item.first) {
                // Measured at each layout, because the captions can be replaced by longer or
                // shorter ones from the dictionary.
                const int lw = fm.horizontalAdvance(item.first->text()) + 4;
                item.first->setGeometry(x, y, lw, lineH);
                x += lw + 5;
            }
            QWidget *w = item.second;
            int width = 0;
            // Labels that show values are as wide as their text, but an empty or short one still
            // gets six font sizes of room.
            if (auto *l = qobject_cast<QLabel *>(w))
                width = qMax(fm.horizontalAdvance(l->text()) + 8, 6 * fs);
            else if (w == BitBtn12)
                width = lineH;
            else if (w == MaskEditN1)
                width = 13 * fs;
            else
                width = cw(w);
            // Takes back most of the usual gap of 5, so the button stands 1 pixel from the
            // number's edit.
            if (w == BitBtn12)
                x -= 4;
            w->setGeometry(x, y, width, lineH);
            x += width + 5;
            // Finds the right edge of the longest service text over the three seniority rows,
            // where the phones can begin without covering it.
            if (r >= 8 && qobject_cast<QLabel *>(w))
                seniorityRight = qMax(seniorityRight, x);
        }
        if (r == 0)
            labelStart = rightOfPhoto;
        widest = qMax(widest, x);
    }
    // Seniority is followed by the phones and the part-time mark on row 9,
    // the probation and contract frames below the phones.
    const int y9 = rows.size() > 8 ? DateTimePickerNtd->y() : y;
    int x = qMax(seniorityRight, LabelStag->geometry().right() + 5) + 15;
    QLabel *tel = lbl("LabelTel");
    tel->setGeometry(x, y9, fm.horizontalAdvance(tel->text()) + 4, lineH);
    const int telLeft = x;
    x += tel->width() + 5;
    MaskEditTel->setGeometry(x, y9, cw(MaskEditTel), lineH);
    x += MaskEditTel->width() + 5;
    MaskEditT1->setGeometry(x, y9, cw(MaskEditT1), lineH);
    x += MaskEditT1->width() + 5;
    QLabel *sov = lbl("LabelSov");
    sov->setGeometry(x, y9, fm.horizontalAdvance(sov->text()) + 4, lineH);
    CheckBoxSov->setGeometry(sov->geometry().right() + 1, y9, lineH, lineH);
    widest = qMax(widest, CheckBoxSov->geometry().right() + 5);
    // High enough for two lines of text, because updateProbation writes both labels with a line
    // break.
    const int frameH = 2 * fm.height() + 14;
    const int y10 = DateTimePickerNsd->y();
    // The width is measured from fixed texts and not from the present contents, so the frames keep
    // their size when a date appears or goes.
    LabelIsp->setGeometry(telLeft, y10, fm.horizontalAdvance(QStringLiteral("Испытательный срок")) + 20, frameH);
    LabelDog->setGeometry(LabelIsp->geometry().right() + 6, y10,
                          fm.horizontalAdvance(QStringLiteral("до - бессрочный")) + 20, frameH);

    // Buttons bottom right.
    const int by = H - lineH - 12;
    int bx = W - 2 * fs;
    // Placed from right to left, so the first in the list is the rightmost. With W 1000, font size
    // 9 and a first button 100 wide, it starts at 882 and the next one ends at 874.
    for (QWidget *b : {static_cast<QWidget *>(BitBtnList1), static_cast<QWidget *>(BitBtn7),
                       static_cast<QWidget *>(CheckBox7), static_cast<QWidget *>(CheckBox6),
                       static_cast<QWidget *>(BitBtn1)}) {
        int bw = 0;
        // Whatever is not a push button is cast to a check box without a test, so no other kind of
        // control may be added to the list. A check box needs extra room for its square.
        if (auto *pb = qobject_cast<QPushButton *>(b))
            bw = fm.horizontalAdvance(pb->text()) + 3 * fs;
        else
            bw = fm.horizontalAdvance(static_cast<QCheckBox *>(b)->text()) + lineH + 6;
        bx -= bw;
        b->setGeometry(bx, by, bw, lineH + 4);
        bx -= 8;
    }
    // The sheet's room: in a smaller client area the card scrolls.
    TabSheet1->setMinimumSize(qMax(600, widest), 400);
}

void TFormKart::fillSheet1()
{
    // The bound controls are filled from the work copy and the rest from the card's members. If
    // the copy cannot be read or is empty, the controls stay as they were.
    DbfTable copy;
    if (!copy.open(QString(), PersonnelTable) || !copy.first() || copy.eof())
        return;
    for (const auto &b : m_bound) {
        // A field the table lacks shows as empty text.
        const QString text = copy.fieldIndex(b.first) >= 0 ? copy.text(b.first) : QString();
        if (auto *e = qobject_cast<QLineEdit *>(b.second))
            e->setText(text);
        else if (auto *c = qobject_cast<QComboBox *>(b.second)) {
            if (c->isEditable())
                c->setEditText(text);
            else {
                // A box that cannot be typed in shows nothing but its items, so a stored value
                // missing from the list is added to it first.
                if (c->findText(text) < 0)
                    c->addItem(text);
                c->setCurrentIndex(c->findText(text));
            }
        }
    }
    if (!m_hasStav)
        DBEditStav->setEnabled(false);
    DBTextKdol->setText(copy.text(QStringLiteral("KDOL")));
    LabelKod->setText(copy.text(QStringLiteral("KOD")));
    // Joined in the same form that the department handler writes and departmentCodesText takes
    // apart.
    LabelNPod->setText(m_bKod + QLatin1Char('/') + m_bbK);
    // The same member that appointmentProtocol compares with, so an untouched salary is no change
    // there.
    MaskEditN1->setText(FormatByMask(SalaryMask, m_dol1));
    DateTimePickerGr->setCardDate(m_gr);
    // Set before the start dates: its change handler may pull those back, and the stored values
    // assigned afterwards have the last word.
    DateTimePickerDDol->setCardDate(CardAppointmentDate);
    DateTimePickerKkv->setCardDate(m_kkv);
    DateTimePickerNtd->setCardDate(m_ntd);
    DateTimePickerNsd->setCardDate(m_nsd);
    DateTimePickerNpd->setCardDate(m_npd);
    MaskEditTel->setText(m_tel);
    MaskEditT1->setText(m_tel1);
    CheckBoxSov->setChecked(m_sov.trimmed() == u"Да");
    // Whatever non-blank mark is stored counts as set; the save writes it back as "*".
    CheckBox6->setChecked(!m_metT.trimmed().isEmpty());
    CheckBox7->setChecked(m_status == u"Y");
    // Has to come before the service lengths, which read these edits as numbers of days.
    for (QLineEdit *days : {DBEditNtd, DBEditNsd, DBEditNpd})
        if (days->text().trimmed().isEmpty())
            days->setText(QStringLiteral("0"));
    updateSeniority(LabelStag, m_ntd, DBEditNtd);
    updateSeniority(LabelTstag, m_nsd, DBEditNsd);
    updateSeniority(LabelPstag, m_npd, DBEditNpd);
    updateProbation();
    // The lists come after the values, because fillLookup keeps the text it finds in the box.
    fillLookup(DBComboBoxNach, QStringLiteral("NACH.DBF"), QStringLiteral("Nach"));
    fillLookup(DBComboBoxPol, QStringLiteral("POL.DBF"), QStringLiteral("Pol"));
    fillLookup(DBComboBoxKat, QStringLiteral("KAT.DBF"), QStringLiteral("kat"));
    fillLookup(DBComboBoxPod, QStringLiteral("POD.DBF"), QStringLiteral("Pod"));
}

void TFormKart::fillLookup(QComboBox *box, const QString &table, const QString &field)
{
    // A lookup table that is not there is passed over without a message, and the box keeps its
    // text.
    if (!fileInData(table))
        return;
    DbfTable t;
    if (!t.open(DataPath, table)) {
        Seams::showMessage(t.errorText());
        return;
    }
    // Taken before clear(), which would empty it.
    const QString keep = box->currentText();
    QStringList items;
    QString podName;
    for (t.first(); !t.eof(); t.next()) {
        items << t.text(field);
        // The department is shown by its code and not by the stored name, so one renamed in
        // POD.DBF appears under its present name. The first row with the code counts.
        if (box == DBComboBoxPod && t.text(QStringLiteral("b_kod")).trimmed() == m_bKod.trimmed() && podName.isEmpty())
            podName = t.text(field);
    }
    // Clearing and refilling changes the current item several times; listeners are kept from
    // seeing these passing states.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    const QString shown = box == DBComboBoxPod && !podName.isEmpty() ? podName : keep;
    // The box stands on the item it shows, so that the keys move on from it;
    // a value that is no item stays as typed text.
    const int at = box->findText(shown);
    if (box->isEditable()) {
        box->setCurrentIndex(at);
        // Must follow setCurrentIndex: index -1 empties the edit, which would wipe the typed text.
        if (at < 0)
            box->setEditText(shown);
    } else {
        // Without free text the kept value has to become an item itself, or the box would show
        // nothing.
        if (at < 0)
            box->addItem(shown);
        box->setCurrentIndex(box->findText(shown));
    }
}

void TFormKart::updateSeniority(QLabel *label, const QDate &start, QLineEdit *days, bool recomputed)
{
    const QString word = QStringLiteral("Стаж ");
    // Without a start date there is nothing to count, and the label goes back to the bare word.
    if (!start.isValid()) {
        label->setText(word);
        return;
    }
    // A length recomputed after a changed start date stands two blanks
    // further on than the one shown at opening.
    QString head = word;
    if (recomputed) {
        // The old text is cut right after the word, so the two blanks are added afresh each time
        // and do not pile up over repeated changes.
        const qsizetype at = label->text().indexOf(word);
        head = (at < 0 ? word : label->text().left(at + word.size())) + QStringLiteral("  ");
    }
    // The correction moves the start forward, so a positive number shortens the service: a start
    // on 1 March with 10 days counts from 11 March. An edit's fraction is dropped.
    const int add = int(TextToNumber(days->text()));
    label->setText(head + ServiceLengthText(start.addDays(add), Seams::today()));
}

void TFormKart::updateProbation()
{
    // A date counts while it is not before the start of the period; one falling exactly on it is
    // still shown. An earlier or missing date gives the word for none here, and the one for an
    // open-ended contract in the second frame.
    LabelIsp->setText(QStringLiteral("Испытательный срок") + QLatin1Char('\n') + QStringLiteral("до - ")
                      + (m_dataIsp.isValid() && m_dataIsp >= PeriodStart ? DateToText(m_dataIsp) : QStringLiteral("НЕТ")));
    LabelDog->setText(QStringLiteral("Договор") + QLatin1Char('\n') + QStringLiteral("до - ")
                      + (m_dataDog.isValid() && m_dataDog >= PeriodStart ? DateToText(m_dataDog)
                                                                         : QStringLiteral("бессрочный")));
}
