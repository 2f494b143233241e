// The personnel card: registration, construction, opening on the work
// copy of one employee, activation through the relay, closing and keys.
// The sheets, the history tabs, saving, dismissal and the extra page live
// in the TFormKart*.cpp units beside it.
#include "personnel/TFormKartShared.h"
#include "shell/CommandRelay.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QFocusEvent>
#include <algorithm>

using namespace KartShared;

namespace {
// The editing shortcuts of a field (select all, copy, cut, undo, redo) are
// no characters: the digit-only fields let them through. A paste is let
// through only with digits alone to paste.
bool editingShortcut(const QKeyEvent *k)
{
    // Matching goes through QKeySequence's standard keys, so the platform's own bindings count,
    // including second ones such as Ctrl+Insert for copy where the platform has them.
    for (QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                          QKeySequence::Undo, QKeySequence::Redo})
        if (k->matches(key))
            return true;
    // The clipboard is judged before the field sees the key: "1234" lets the paste through, "12a4"
    // does not. An empty clipboard passes too, because all_of over no characters is true, and such
    // a paste inserts nothing.
    if (k->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text().trimmed();
        return std::all_of(pasted.begin(), pasted.end(), [](QChar c) { return c.isDigit(); });
    }
    return false;
}
} // namespace

// The cast yields null when no card is registered as open, so callers have to test the result
// before using it.
TFormKart *TFormKart::current() { return qobject_cast<TFormKart *>(WindowRegistry::openWindow(CardClass)); }

bool TFormKart::bringForward() { return WindowRegistry::bringForward(CardClass); }

// The registered factory keeps to one card at a time: an open card is brought forward and
// returned, and only otherwise is a new one built. The constructor already runs FormCreate, so the
// work copy must hold the wanted employee before this factory is called.
void TFormKart::Register()
{
    WindowRegistry::registerWindow(CardClass, [](QWidget *main) -> QWidget * {
        if (bringForward())
            return current();
        auto *w = new TFormKart;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QMdiArea *area = MainArea(main);
        // Without an MDI area the card is still returned, built and filled but neither placed nor
        // fitted; the caller gets a plain widget.
        if (!area)
            return w;
        // The window takes the main client area less 10 pixels, but at least 400 by 300: a client
        // width of 1024 gives 1014, and one of 380 gives 400.
        PlaceTableWindow(w, area, QRect(1, 1, qMax(400, MainClientWidth - 10), qMax(300, MainClientHeight - 10)));
        // FormCreate laid the sheet out before the window stood in its MDI area. The layout is
        // repeated here, after placement and before the scroll fit, so that both work from the
        // final size.
        w->layoutSheet1();
        WindowScroll::fit(w);
        return w;
    });
}

// ---- construction ----

TFormKart::TFormKart(QWidget *parent)
    : SystemChild(parent)
{
    setObjectName(QStringLiteral("FormKart"));
    WindowRegistry::setOpenWindow(CardClass, this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The lambda takes the address of the member pointer, so one call creates the page, stores it
    // in its member and adds the tab. addTab hands ownership of the page to the tab widget.
    auto page = [this](QWidget **w, const char *name, const QString &caption) {
        *w = new QWidget;
        (*w)->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(*w, caption);
    };
    // The order of these calls sets the tab indexes, and it does not follow the numbers in the
    // names: TabSheet3 has index 1 and TabSheet2 index 6. Find a page by its pointer or by
    // indexOf, not by its number.
    page(&TabSheet1, "TabSheet1", QStringLiteral("Лист 1"));
    page(&TabSheet3, "TabSheet3", QStringLiteral("Лист 2"));
    page(&TabSheet4, "TabSheet4", QStringLiteral("Назначения"));
    page(&TabSheet5, "TabSheet5", QStringLiteral("Больничные"));
    page(&TabSheet6, "TabSheet6", QStringLiteral("Отпуска"));
    page(&TabSheet7, "TabSheet7", QStringLiteral("Командировки"));
    page(&TabSheet2, "TabSheet2", QStringLiteral("Дополнительно"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    PopupMenu1 = new QMenu(this);
    N11 = PopupMenu1->addAction(QStringLiteral("Редактировать"), this, [this] { N11Click(); });
    N12 = PopupMenu1->addAction(QStringLiteral("Добавить"), this, [this] { N12Click(); });
    N13 = PopupMenu1->addAction(QStringLiteral("Удалить"), this, [this] { N13Click(); });
    N11->setObjectName(QStringLiteral("N11"));
    N12->setObjectName(QStringLiteral("N12"));
    N13->setObjectName(QStringLiteral("N13"));

    m_historyModel = new DatasetModel(nullptr, this);
    buildSheet1();
    buildHistoryPages();
    buildExtraPage();
    Button2 = new QPushButton(QStringLiteral("Save"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    // Connected only after the pages are built: QTabWidget emits currentChanged when its first tab
    // is added, and showHistoryTab would then run before the history controls exist.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { showHistoryTab(i); });
    // Comes last because it fills and locks the controls created above. Called from a constructor,
    // it runs this class's version even if a derived class overrides it.
    FormCreate();
}

TFormKart::~TFormKart()
{
    // The model is a child of the window, so Qt deletes it only after this class's own members are
    // gone. Detaching it first keeps it from reaching a dataset that no longer exists.
    m_historyModel->setDataset(nullptr);
    DataSourcePod->setDataset(nullptr);
    qDeleteAll(m_userSets);
    WindowRegistry::clearOpenWindow(CardClass, this);
}

// ---- opening ----

void TFormKart::FormCreate()
{
    m_mode = WorkMode;
    // Both conditions make the whole card read-only from the start. holdEmployeeRecord may set the
    // flag later, but nothing in this unit clears it again.
    m_viewOnly = m_mode == u"sa" || StationNumber.trimmed().isEmpty();
    resize(qMax(400, MainClientWidth - 10), qMax(300, MainClientHeight - 10));
    SystemWindow::applyInterfaceFont(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(SystemWindow::interfaceFont());

    applyCaptions();
    // Must precede the steps below: it loads m_kod, which the record lock and the new-employee
    // test need, and m_status, which decides the caption and what may be edited.
    readKeptValues();
    // Has to run before lockForStatus and showViewOnly, since a failed lock turns the card into a
    // read-only one.
    holdEmployeeRecord();
    // The list's add leaves AddRequest set; here it is only the relayed add.
    m_newEmployee = CardNewEmployee != 0 && CardNewEmployee == m_kod;
    m_newForDialog = m_newEmployee;
    Relay::take(Relay::Add);
    BitBtn7->setText(WindowRegistry::toolHint(QStringLiteral("ToolButtonPri"), BitBtn7->text()));
    Relay::take(Relay::Print);
    // The history commands: a working employee's card, on a history page.
    const auto onHistoryPage = [this] {
        // Page and status are read when the condition is called, not when it is registered, so
        // switching tabs or dismissing the employee takes effect without registering the commands
        // again.
        QWidget *page = PageControl1->currentWidget();
        return m_status == u"R"
               && (page == TabSheet4 || page == TabSheet5 || page == TabSheet6 || page == TabSheet7);
    };
    setRelayCommands({
        {Relay::Edit, [this] { N11Click(); }, onHistoryPage},
        {Relay::Add, [this] { N12Click(); }, onHistoryPage},
        {Relay::Confirm, [this] { N13Click(); }, onHistoryPage},
        {Relay::Print, [this] { BitBtn7Click(); }},
    });

    // User fields: the rows of DANN.DBF after "FOTO" in the dictionary.
    m_userNames.clear();
    m_userValues.clear();
    // The dictionary's order decides which fields are the user's. With FAM, FOTO, X1, X2 the list
    // becomes X1, X2: FOTO itself only raises the flag, and rows that do not belong to the
    // personnel table are passed over.
    if (const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr)) {
        bool after = false;
        for (const CardFieldRow &r : *rows) {
            if (!r.inPersonnelTable())
                continue;
            if (after)
                m_userNames << r.file_n.trimmed();
            else if (r.file_n.trimmed().compare(u"FOTO", Qt::CaseInsensitive) == 0)
                after = true;
        }
    }
    m_userCount = int(m_userNames.size());
    {
        DbfTable copy;
        if (copy.open(QString(), PersonnelTable) && copy.first() && !copy.eof())
            for (const QString &name : m_userNames)
                m_userValues << copy.text(name);
    }
    // Names and values are parallel lists matched by index. If the work copy could not be opened
    // or holds no record, empty strings fill the gap so that the index stays valid in both.
    while (m_userValues.size() < m_userNames.size())
        m_userValues << QString();
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), UserFieldsPresent == 1 && m_userCount > 0);

    {
        // The order number's width comes from the appointment table's OSN column; if the table or
        // the column is absent, m_orderWidth keeps the value it had.
        DbfTable nazn;
        if (nazn.open(DataPath, AppointmentTable)) {
            const int osn = nazn.fieldIndex(QStringLiteral("OSN"));
            if (osn >= 0)
                m_orderWidth = nazn.field(osn).length;
        }
    }
    // The name inputs are not filled yet at this point, so updateCaption takes the name from the
    // work copy.
    updateCaption();
    if (m_status != u"R") {
        BitBtn1->setText(QStringLiteral("Снять увольнение"));
        if (LabelD_dol)
            LabelD_dol->setText(Dismissed);
    }
    fillSheet1();
    loadPhotograph();
    lockForStatus();
    DBEditKal->setEnabled(ComplexCalendarsMode == u"1");
    showViewOnly(TabSheet1);
    // These shared values are published only after fillSheet1, because the position code and the
    // appointment date are read back from the controls it fills.
    CardPositionCode = DBTextKdol->text();
    AppointmentAction = 0;
    CardAppointmentDate = DateTimePickerDDol->cardDate();
    writeCardContext();
    layoutSheet1();
}

// A label is matched to its dictionary row by name, "Label" plus the field name in any letter
// case: the row FAM sets the text of LabelFam. If the dictionary cannot be read, the built-in
// captions stay.
void TFormKart::applyCaptions()
{
    const auto rows = ReadCardDictionary(QString(), CardDictionaryTable, nullptr);
    if (!rows)
        return;
    const QList<QLabel *> labels = TabSheet1->findChildren<QLabel *>();
    for (const CardFieldRow &r : *rows) {
        if (!r.inPersonnelTable())
            continue;
        const QString name = QStringLiteral("Label") + r.file_n.trimmed();
        for (QLabel *l : labels)
            if (l->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                const QString caption = InterfaceLanguage == u"U" ? r.file_cu
                                        : InterfaceLanguage == u"E" ? r.file_ce
                                                                    : r.file_c;
                // A blank translation leaves the label's existing text instead of wiping it.
                if (!caption.trimmed().isEmpty())
                    l->setText(caption);
            }
        // FOTO is the last standard field; the user fields after it get no caption here. The test
        // follows the labelling, so FOTO's own label is still set.
        if (r.file_n.trimmed().compare(u"FOTO", Qt::CaseInsensitive) == 0)
            break;
    }
}

// The employee's DANN.DBF record stays locked while his card is open here:
// a card another workstation has open comes up for viewing only, and says
// whose it is. The lock dies with the program.
void TFormKart::holdEmployeeRecord()
{
    if (m_viewOnly || m_kod == 0)
        return;
    // The table lives on the heap because the lock has to outlast this method: on success it moves
    // into m_recordHold, on any other path it is closed on return.
    auto t = std::make_unique<DbfTable>();
    if (!t->open(DataPath, PersonnelTable, OpenMode::Shared))
        return;
    const int key = t->fieldIndex(QStringLiteral("KOD"));
    int recNo = 0;
    // Record numbers start at 1. The search ends at the first undeleted record with this KOD, and
    // a missing KOD column (key below 0) keeps the loop from running at all.
    for (int r = 1; key >= 0 && r <= t->fileRecordCount() && recNo == 0; ++r)
        if (const char *rec = t->rawRecord(r); rec && !DbfTable::isDeletedRecord(rec) && t->fieldInteger(rec, key) == m_kod)
            recNo = r;
    if (recNo == 0)
        return;
    bool station = false;
    const int number = StationNumber.trimmed().toInt(&station);
    // Stays -1 unless holdRecord names the holder. That separates the notices below: station 3 is
    // shown as "3", an unknown holder as "?", and an error text without a holder is shown by
    // itself.
    int other = -1;
    if (t->holdRecord(recNo, station ? number : 0, &other)) {
        m_recordHold = std::move(t);
        return;
    }
    m_viewOnly = true;
    // Not held by another workstation: the table cannot be written here
    // (a folder without the right to write), and the notice says why.
    if (other < 0 && !t->errorText().isEmpty()) {
        ShowNotice(QStringLiteral(" Открыта только для просмотра "), t->errorText(), QString(), QString());
        return;
    }
    ShowNotice(QStringLiteral(" Карточка открыта на рабочем месте № ") + (other >= 0 ? QString::number(other) : QStringLiteral("?")),
               QStringLiteral(" Открыта только для просмотра "), QString(), QString());
}

// Reads the first record of the local work copy into the members. On failure it shows the error
// and returns, leaving the members and input widths as they were.
void TFormKart::readKeptValues()
{
    DbfTable copy;
    if (!copy.open(QString(), PersonnelTable) || !copy.first() || copy.eof()) {
        Seams::showMessage(copy.errorText());
        return;
    }
    m_hasStav = copy.fieldIndex(QStringLiteral("STAV")) >= 0;
    m_kod = int(copy.integer(QStringLiteral("KOD")));
    m_lk = copy.text(QStringLiteral("LK"));
    m_bKod = copy.text(QStringLiteral("B_KOD"));
    m_bbK = copy.text(QStringLiteral("BB_K"));
    m_dol = copy.text(QStringLiteral("DOL"));
    m_dol1 = copy.number(QStringLiteral("DOL1"));
    m_razr = copy.text(QStringLiteral("RAZR"));
    m_klas = copy.text(QStringLiteral("KLAS"));
    m_sov = copy.text(QStringLiteral("SOV"));
    m_gr = copy.date(QStringLiteral("GR"));
    m_kkv = copy.date(QStringLiteral("KKV"));
    m_ntd = copy.date(QStringLiteral("NTD"));
    m_nsd = copy.date(QStringLiteral("NSD"));
    m_npd = copy.date(QStringLiteral("NPD"));
    m_dataIsp = copy.date(QStringLiteral("DATA_ISP"));
    m_dataDog = copy.date(QStringLiteral("DATA_DOG"));
    m_tel = copy.text(QStringLiteral("TEL"));
    m_tel1 = copy.text(QStringLiteral("TEL1"));
    m_metT = copy.text(QStringLiteral("MET_T"));
    // Trimmed because the status is compared exactly with one-letter codes: "R" padded with a
    // blank would otherwise count as not working.
    m_status = copy.text(QStringLiteral("METKA")).trimmed();
    CardAppointmentDate = copy.date(QStringLiteral("D_DOL"));
    // Inputs are never wider than their columns, so nothing typed is cut.
    for (const auto &b : m_bound) {
        const int i = copy.fieldIndex(b.first);
        auto *e = qobject_cast<QLineEdit *>(b.second);
        if (e && i >= 0 && copy.field(i).kind() == FieldKind::Text)
            e->setMaxLength(copy.field(i).length);
        if (auto *c = qobject_cast<QComboBox *>(b.second); c && c->lineEdit() && i >= 0
                                                           && copy.field(i).kind() == FieldKind::Text)
            c->lineEdit()->setMaxLength(copy.field(i).length);
    }
    const int tel = copy.fieldIndex(QStringLiteral("TEL"));
    // The phone input is only ever narrowed: a 12-character column sets the limit to 12, while one
    // of 17 or more leaves the input's own limit.
    if (tel >= 0 && copy.field(tel).length < 17)
        MaskEditTel->setMaxLength(copy.field(tel).length);
}

void TFormKart::updateCaption(bool dismissedHere)
{
    QString caption = QStringLiteral(" Личная карточка - ") + DBEditFam->text().trimmed() + QLatin1Char(' ')
                      + DBEditIm->text().trimmed() + QLatin1Char(' ') + DBEditOt->text().trimmed();
    if (DBEditFam->text().isEmpty()) {
        DbfTable copy;
        if (copy.open(QString(), PersonnelTable) && copy.first() && !copy.eof())
            caption = QStringLiteral(" Личная карточка - ") + copy.text(QStringLiteral("FAM")).trimmed() + QLatin1Char(' ')
                      + copy.text(QStringLiteral("IM")).trimmed() + QLatin1Char(' ')
                      + copy.text(QStringLiteral("OT")).trimmed();
    }
    if (m_status == u"Y" || m_status == u"A")
        caption += dismissedHere ? QStringLiteral(" Уволен ") : QStringLiteral("    Уволен");
    setWindowTitle(caption);
    // During construction the card has no MDI frame yet; later the frame's title has to change
    // along with the card's.
    if (subWindow())
        subWindow()->setWindowTitle(caption);
}

bool TFormKart::editable() const { return m_status == u"R" && !m_viewOnly; }

void TFormKart::lockForStatus()
{
    const bool on = editable();
    // FormActivate hides these actions for an employee who is not working. Showing them again here
    // brings them back once his status is "R" again.
    for (QAction *a : {N11, N12, N13}) {
        a->setEnabled(on);
        if (on)
            a->setVisible(true);
    }
    BitBtnList1->setEnabled(on);
    if (BitBtnList3)
        BitBtnList3->setEnabled(on);
    BitBtn13->setEnabled(on);
    // Depends on the view-only flag alone, not on the status: for a dismissed employee this same
    // button lifts the dismissal, so it must stay enabled.
    BitBtn1->setEnabled(!m_viewOnly);
    for (QPushButton *b : {BitBtn9, BitBtn10, BitBtn11})
        b->setEnabled(!m_viewOnly);
}

void TFormKart::showViewOnly(QWidget *page)
{
    if (!m_viewOnly || !page)
        return;
    // Texts stand on the window's colour, as every read-only input does, so
    // they stay as readable as before; dates, lists and marks are greyed.
    const QColor window = QApplication::palette().color(QPalette::Window);
    auto readOnlyLook = [window](QWidget *w) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, window);
        w->setPalette(pal);
    };
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
            // The style paints a date's box white whatever its palette:
            // greyed like the lists, it still shows its date.
            spin->setReadOnly(true);
            spin->setEnabled(false);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // findChildren also returns the line edits inside spin boxes and combo boxes. They are
            // skipped because the control that owns them is disabled as a whole.
            if (qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) || qobject_cast<QComboBox *>(edit->parentWidget()))
                continue;
            edit->setReadOnly(true);
            readOnlyLook(edit);
        } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w)) {
            w->setEnabled(false);
        } else if (auto *button = qobject_cast<QPushButton *>(w); button && button != BitBtn7) {
            button->setEnabled(false);
        }
    }
}

void TFormKart::writeCardContext()
{
    // A missing ERROR.DBF is no error: the context is simply not written. Only a file that exists
    // but fails to open or to take the values brings up a message.
    if (!QFileInfo(PathResolver::resolve(QStringLiteral("ERROR.DBF"))).isFile())
        return;
    DbfTable t;
    if (!t.open(QString(), QStringLiteral("ERROR.DBF"))) {
        Seams::showMessage(t.errorText());
        return;
    }
    t.first();
    // The table's first record is reused for each card: an empty table gets a new record,
    // otherwise the existing one is overwritten.
    if (t.eof() ? !t.append() : !t.edit())
        return;
    if (!setByText(t, QStringLiteral("kod"), QString::number(m_kod)) || !setByText(t, QStringLiteral("lk"), m_lk)
        || !t.post()) {
        // The message is shown before cancel, while the error text still belongs to the failed
        // step; cancel then drops the half-filled record.
        Seams::showMessage(t.errorText());
        t.cancel();
    }
}

// ---- activation and closing ----

void TFormKart::FormActivate()
{
    if (m_closed)
        return;
    // Focus goes to the surname only the first time; on later activations the clerk stays in the
    // field he left.
    if (m_firstActivation) {
        m_firstActivation = false;
        Relay::take(Relay::Edit | Relay::Confirm);
        if (DBEditFam->isEnabled())
            DBEditFam->setFocus();
    }
    if (m_status != u"R") {
        for (QAction *a : {N11, N12, N13})
            a->setVisible(false);
        for (const char *name : {"ToolButtonNew", "ToolButtonEdi", "ToolButtonCop", "ToolButtonDel"})
            WindowRegistry::setToolButtonEnabled(QLatin1String(name), false);
    }
    answerRelayCommands();
}

void TFormKart::FormClose(CloseAction &action) { action = CloseAction::Free; }

// ---- keys ----

bool TFormKart::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && watched == DBEditDol) {
        PoDolClick();
        return true;
    }
    // The lookup lists are read afresh when the clerk enters them from
    // another control; not while their own list drops down or closes, where
    // a refill would take away the item being chosen.
    const bool entered = e->type() == QEvent::FocusIn
                         && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason
                         && static_cast<QFocusEvent *>(e)->reason() != Qt::ActiveWindowFocusReason;
    // Refilling on entry picks up entries added to the lookup tables while the card was open.
    if (auto *box = qobject_cast<QComboBox *>(watched); entered && box && !box->view()->isVisible()) {
        if (watched == DBComboBoxNach)
            fillLookup(DBComboBoxNach, QStringLiteral("NACH.DBF"), QStringLiteral("Nach"));
        else if (watched == DBComboBoxPol)
            fillLookup(DBComboBoxPol, QStringLiteral("POL.DBF"), QStringLiteral("Pol"));
        else if (watched == DBComboBoxKat)
            fillLookup(DBComboBoxKat, QStringLiteral("KAT.DBF"), QStringLiteral("kat"));
    }
    if (e->type() != QEvent::KeyPress)
        return SystemChild::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Keys that edit or move, and those that produce no text, pass the character filters below.
    // The test also guarantees that k->text().at(0) is read only from a non-empty text.
    const bool control = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Left
                         || k->key() == Qt::Key_Right || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab
                         || k->key() == Qt::Key_Home || k->key() == Qt::Key_End || k->text().isEmpty()
                         || editingShortcut(k);
    if (watched == DBEditLk) {
        if (enter) {
            DBEditLkEnter();
            return true;
        }
        // Returning true swallows the key: "7" reaches the field, "a" is dropped, Backspace goes
        // through.
        return !control && !k->text().at(0).isDigit();
    }
    if (watched == DBEditRazr || watched == DBEditKl || watched == DBEditDwee || watched == DBEditDlit
        || watched == DBEditKal || watched == DBEditStav) {
        if (enter || control)
            return false;
        const QChar c = k->text().at(0);
        return !(c.isDigit() || c == u'.');
    }
    if (watched == DBEditFoto) {
        if (enter) {
            DBEditFotoEnter();
            return true;
        }
        // Characters with a code above "~" (126) are dropped, so Cyrillic letters cannot be typed
        // into this field while Latin letters, digits and path signs can.
        return !control && k->text().at(0).unicode() > u'~';
    }
    if (watched == DBEditDol && enter) {
        PoDolClick();
        return true;
    }
    if (enter) {
        for (int i = 0; i < m_userSets.size(); ++i) {
            UserSet *s = m_userSets[i];
            // The key may come from the shown control itself or, for an editable combo box, from
            // the line edit inside it; both count as the same user field.
            if (!s->shown || (s->shown != watched && !(s->shown == s->combo && watched == s->combo->lineEdit())))
                continue;
            // Enter moves to the next user field that is shown, skipping hidden ones: with fields
            // 1 and 3 shown, it goes from 1 to 3. After the last one the focus goes to
            // BitBtnList3, if it exists.
            for (int j = i + 1; j < m_userSets.size(); ++j)
                if (m_userSets[j]->shown) {
                    m_userSets[j]->shown->setFocus();
                    return true;
                }
            if (BitBtnList3)
                BitBtnList3->setFocus();
            return true;
        }
    }
    return SystemChild::eventFilter(watched, e);
}

void TFormKart::keyPressEvent(QKeyEvent *e)
{
    // Escape closes the MDI frame when there is one, so that no empty frame is left behind; a card
    // without a frame closes itself.
    if (e->key() == Qt::Key_Escape) {
        (subWindow() ? static_cast<QWidget *>(subWindow()) : static_cast<QWidget *>(this))->close();
        return;
    }
    SystemChild::keyPressEvent(e);
}
