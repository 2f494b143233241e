// The personnel card's page "Дополнительно": the seven sections handed to
// their run-time forms, the photograph and the attached documents.
#include "personnel/TFormKartShared.h"
#include "shell/CommandRelay.h"
#include "shell/FileChoice.h"

using namespace KartShared;

namespace {

// Name looked up in the data folder's FOTO subfolder. It is both the picture drawn when the
// employee's own cannot be used and the text put into the photograph field in that case.
const QString EmptyPicture = QStringLiteral("EMPTY.BMP");
const QString PictureFilter = QStringLiteral("Все (*.*);;*.jpg (*.jpg *.JPG);;*.bmp (*.bmp *.BMP)");
// Empty until setFileChooser is called. It belongs to the file, not to a card, so a chooser once
// set also serves cards opened later; setting an empty function brings the real dialog back.
TFormKart::FileChooser g_fileChooser;

} // namespace

void TFormKart::setFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }

// Creates the controls and their connections only. Sizes, the grid's model and the rows come in
// showExtraPage, because they depend on the window's size and on the employee.
void TFormKart::buildExtraPage()
{
    QWidget *p = TabSheet2;
    const struct
    {
        QPushButton **button;
        const char *name, *caption, *stem;
    } sections[] = {{&BitBtn2, "BitBtn2", "Военный учет", "kr_voe"},      {&BitBtn3, "BitBtn3", "Семейное положение", "kr_sem"},
                    {&BitBtn4, "BitBtn4", "Образование", "kr_obr"},       {&BitBtn5, "BitBtn5", "Аттестация", "kr_ates"},
                    {&BitBtn6, "BitBtn6", "Поощрения", "kr_nag"},         {&BitBtn8, "BitBtn8", "Лицензии", "kr_lich"},
                    {&BitBtn14, "BitBtn14", "Трудовая книжка", "kr_trud"}};
    // Each row holds the address of a member pointer, so the loop fills BitBtn2 to BitBtn8 and
    // BitBtn14 themselves. A further section needs a row here and a place in the button list of
    // showExtraPage.
    for (const auto &s : sections) {
        *s.button = new QPushButton(QString::fromUtf8(s.caption), p);
        (*s.button)->setObjectName(QString::fromLatin1(s.name));
        // The lambda keeps its own copy of the stem: s refers to a row of a local table that is
        // gone by the time the button is clicked.
        const QString stem = QString::fromLatin1(s.stem);
        connect(*s.button, &QPushButton::clicked, this, [this, stem] { sectionClick(stem); });
    }
    PanelPod = new QFrame(p);
    PanelPod->setObjectName(QStringLiteral("PanelPod"));
    DBGridPod = new QTableView(PanelPod);
    DBGridPod->setObjectName(QStringLiteral("DBGridPod"));
    DBGridPod->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridPod->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataSourcePod = new DatasetModel(nullptr, this);
    Image2 = new QLabel(PanelPod);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setScaledContents(true);
    Image2->setFrameShape(QFrame::Box);
    BitBtn9 = new QPushButton(QStringLiteral("Открыть"), PanelPod);
    BitBtn10 = new QPushButton(QStringLiteral("Добавить"), PanelPod);
    BitBtn11 = new QPushButton(QStringLiteral("Удалить"), PanelPod);
    BitBtn9->setObjectName(QStringLiteral("BitBtn9"));
    BitBtn10->setObjectName(QStringLiteral("BitBtn10"));
    BitBtn11->setObjectName(QStringLiteral("BitBtn11"));
    connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
    connect(BitBtn10, &QPushButton::clicked, this, [this] { BitBtn10Click(); });
    connect(BitBtn11, &QPushButton::clicked, this, [this] { BitBtn11Click(); });
    connect(DBGridPod, &QAbstractItemView::doubleClicked, this, [this] { BitBtn9Click(); });
}

void TFormKart::sectionClick(const QString &stem) { handOff(stem); }

// ---- photograph ----

QString TFormKart::chooseFile(const QString &title, const QString &folder)
{
    // A file dialog can change the working directory of the whole process. It is put back
    // afterwards so that relative paths mean the same as before.
    const QString current = QDir::currentPath();
    QString chosen;
    const QString real = PathResolver::resolve(folder);
    // A chooser that was set wins even in a headless run. Headless without one leaves the result
    // empty, which callers treat like a cancelled dialog.
    if (g_fileChooser)
        chosen = g_fileChooser(title, real, PictureFilter);
    else if (!Seams::headless())
        chosen = ChooseFileToOpen(this, title, real, PictureFilter);
    QDir::setCurrent(current);
    return chosen;
}

// Starts from the placeholder and replaces it only when the field holds a usable name: "a.jpg"
// becomes FOTO\a.jpg if that file exists. When neither file can be loaded, the label is cleared,
// so an earlier photograph does not stay on screen.
void TFormKart::loadPhotograph()
{
    const QString name = DBEditFoto->text().trimmed();
    QString file = QStringLiteral("FOTO\\") + EmptyPicture;
    // The name is checked before it is joined to the folder, so a name that is not a safe relative
    // one is never looked up on the disk.
    if (!name.isEmpty() && CardStorage::IsSafeRelativeName(name) && fileInData(QStringLiteral("FOTO\\") + name))
        file = QStringLiteral("FOTO\\") + name;
    QPixmap picture;
    if (fileInData(file))
        picture.load(PathResolver::resolve(DataPath + file));
    if (picture.isNull())
        Image1->clear();
    else
        Image1->setPixmap(picture);
}

void TFormKart::BitBtn13Click()
{
    if (!editable())
        return;
    const QString chosen = chooseFile(QStringLiteral(" Поиск фотографии "), DataPath + QStringLiteral("FOTO"));
    if (chosen.isEmpty())
        return;
    const QString name = CardStorage::PhotographName(chosen);
    // Kept so that the field can return to its former name if the work copy refuses the new one.
    const QString before = DBEditFoto->text();
    DBEditFoto->setText(name);
    // A photograph the card refused (told) is not shown as his.
    if (!postWorkCopy({{QStringLiteral("FOTO"), name}})) {
        DBEditFoto->setText(before);
        return;
    }
    const bool picture = name.contains(QStringLiteral(".BMP")) || name.contains(QStringLiteral(".JPG"))
                         || name.contains(QStringLiteral(".bmp")) || name.contains(QStringLiteral(".jpg"));
    if (name.isEmpty() || !CardStorage::IsSafeRelativeName(name) || !fileInData(QStringLiteral("FOTO\\") + name) || !picture)
        DBEditFoto->setText(EmptyPicture);
    else
        loadPhotograph();
}

// An unusable name is replaced in the field by the placeholder before the picture is loaded, so
// text and picture agree. Nothing is posted to the work copy here.
void TFormKart::DBEditFotoEnter()
{
    const QString name = DBEditFoto->text().trimmed();
    if (name.isEmpty() || !CardStorage::IsSafeRelativeName(name) || !fileInData(QStringLiteral("FOTO\\") + name))
        DBEditFoto->setText(EmptyPicture);
    loadPhotograph();
}

// ---- attached documents ----

void TFormKart::showExtraPage()
{
    // m_history serves the history tabs and this page in turn. The history grid's model must let
    // go of the table before the table is destroyed.
    m_historyModel->setDataset(nullptr);
    m_history.reset();
    // The table is created on first use. Its 254-character path column is the limit that
    // BitBtn10Click checks before adding a document.
    if (!fileInData(QStringLiteral("FOTOPAS.DBF"))) {
        QString error;
        if (!DbfTable::create(DataPath, QStringLiteral("FOTOPAS.DBF"),
                              {FieldDef(QStringLiteral("KOD"), 'N', 10), FieldDef(QStringLiteral("FOTOPAS"), 'C', 254)},
                              TableFormat::FoxPro, &error))
            Seams::showMessage(error);
    }
    DataSourcePod->setDataset(nullptr);
    m_history = std::make_unique<DbfTable>();
    // With m_history left null, the picture and the three document buttons do nothing, since their
    // handlers test it first.
    if (!readEmployeeRows(*m_history, QStringLiteral("FOTOPAS.DBF"), m_kod)) {
        m_history.reset();
        return;
    }
    DataSourcePod->setDataset(m_history.get());
    DataSourcePod->setColumns({QStringLiteral("fotopas")}, {QStringLiteral("Расположение документа")});
    DBGridPod->setModel(DataSourcePod);
    // The selection model exists only after setModel, and setting the same model again keeps it.
    // Connecting on every visit would therefore run showAttachmentPicture several times for one
    // row change.
    if (!m_podConnected) {
        m_podConnected = true;
        connect(DBGridPod->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { showAttachmentPicture(); });
    }
    const int W = TabSheet2->width(), H = TabSheet2->height();
    // The division comes first and is whole: a window 1450 wide gives 14 * 85 = 1190. With a page
    // 1440 wide the section buttons get 1440 - 1190 - 20 = 230, and the panel starts at 250.
    const int panel = qMax(300, width() / 100 * 85);
    const int fs = SystemWindow::interfaceFontSize();
    const int lineH = QFontMetrics(SystemWindow::interfaceFont()).height() + 10;
    const int buttonW = qMax(200, W - panel - 20);
    const QList<QPushButton *> sections = {BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn8, BitBtn14};
    for (int i = 0; i < sections.size(); ++i)
        sections[i]->setGeometry(10, 10 + i * (lineH + fs), buttonW, lineH);
    PanelPod->setGeometry(buttonW + 20, 0, qMax(200, W - buttonW - 20), H);
    // A quarter of the panel goes to the picture and buttons. For a panel of 1190 that is 297: the
    // grid takes 888, and the picture starts at 903 and is 277 wide.
    const int pictureW = PanelPod->width() / 4;
    DBGridPod->setGeometry(0, 0, PanelPod->width() - pictureW - 5, H - 5);
    DBGridPod->setColumnWidth(0, qMax(100, DBGridPod->width() - 40));
    const int picW = pictureW - 20;
    Image2->setGeometry(DBGridPod->width() + 15, 10, picW, picW + 2 * fs);
    int y = Image2->geometry().bottom() + 10;
    for (QPushButton *b : {BitBtn9, BitBtn10, BitBtn11}) {
        b->setGeometry(DBGridPod->width() + 15, y, picW, lineH);
        y += lineH + 6;
    }
    // The last row becomes current, the same row that opening and deleting fall back on when the
    // grid has none.
    if (m_history->recordCount() > 0)
        DBGridPod->setCurrentIndex(DataSourcePod->index(m_history->recordCount() - 1, 0));
    // Called directly as well, because an employee without documents causes no row change and the
    // old picture must still go.
    showAttachmentPicture();
}

// Clears first, so each early return leaves an empty frame. The page is tested because m_history
// may hold another tab's table, which has other fields.
void TFormKart::showAttachmentPicture()
{
    Image2->clear();
    if (!m_history || PageControl1->currentWidget() != TabSheet2 || m_history->recordCount() == 0)
        return;
    // The grid's current row and the table's position are separate, so the table is moved before
    // its field is read.
    if (DBGridPod->currentIndex().isValid())
        m_history->moveToRow(DBGridPod->currentIndex().row());
    const QString path = m_history->text(QStringLiteral("fotopas")).trimmed();
    if (path.isEmpty() || CardStorage::KindOfAttachment(path) != CardStorage::AttachmentKind::Picture
        || !CardStorage::IsInsideDataFolder(path))
        return;
    QPixmap picture(PathResolver::resolve(path));
    if (!picture.isNull())
        Image2->setPixmap(picture);
}

void TFormKart::BitBtn9Click()
{
    if (m_viewOnly || !m_history || PageControl1->currentWidget() != TabSheet2 || m_history->recordCount() == 0)
        return;
    const int row = DBGridPod->currentIndex().isValid() ? DBGridPod->currentIndex().row() : m_history->recordCount() - 1;
    m_history->moveToRow(row);
    // The viewer form below is given no path of its own, so the shared variable is set before any
    // document is opened.
    CardAttachmentPath = m_history->text(QStringLiteral("fotopas")).trimmed();
    if (!CardStorage::IsInsideDataFolder(CardAttachmentPath)) {
        Seams::showMessage(QStringLiteral(" Документ вне папки данных: ") + CardAttachmentPath);
        return;
    }
    switch (CardStorage::KindOfAttachment(CardAttachmentPath)) {
    case CardStorage::AttachmentKind::Word:
        WordDocumentFrom(CardAttachmentPath);
        break;
    case CardStorage::AttachmentKind::Excel:
        ExcelWorkbookFrom(CardAttachmentPath);
        break;
    case CardStorage::AttachmentKind::Picture: {
        // The viewer is a child of the card and exec runs its own event loop. If the card is
        // destroyed meanwhile, the viewer goes with it, the QPointer turns null and the delete
        // does nothing.
        QPointer<TFormVew> viewer = new TFormVew(this);
        viewer->exec();
        delete viewer.data();
        break;
    }
    }
}

void TFormKart::BitBtn10Click()
{
    if (m_viewOnly || !m_history || PageControl1->currentWidget() != TabSheet2)
        return;
    const QString chosen = chooseFile(QStringLiteral(" Визуальные компоненты "), DataPath + QStringLiteral("PASSPORT"));
    if (chosen.isEmpty())
        return;
    // The absolute path is stored, not one relative to the data folder, and the folder check is
    // made on exactly this text.
    const QString path = QFileInfo(chosen).absoluteFilePath().trimmed();
    if (!CardStorage::IsInsideDataFolder(path)) {
        Seams::showMessage(QStringLiteral(" Документ вне папки данных: ") + path);
        return;
    }
    const int column = m_history->fieldIndex(QStringLiteral("FOTOPAS"));
    // A path cut to the column's width would no longer name the file, so it is refused whole: 254
    // characters fit, 255 do not.
    if (column < 0 || path.size() > m_history->field(column).length) {
        Seams::showMessage(QStringLiteral(" Слишком длинный путь к документу: ") + path);
        return;
    }
    // The chain stops at the first step that fails. The error text is read before cancel drops the
    // unfinished row.
    if (!m_history->append() || !m_history->setValue(QStringLiteral("KOD"), qint64(m_kod))
        || !m_history->setValue(column, path) || !m_history->post()) {
        Seams::showMessage(m_history->errorText());
        m_history->cancel();
    }
    // Reached after success and failure alike, so the page is shown again from the table and not
    // from the abandoned edit.
    showHistoryTab(PageControl1->indexOf(TabSheet2));
}

void TFormKart::BitBtn11Click()
{
    // An answer left from an earlier question must not count as consent to this deletion, so it is
    // taken before asking and again at the end.
    Relay::take(Relay::Confirm);
    if (m_viewOnly || !m_history || PageControl1->currentWidget() != TabSheet2 || m_history->recordCount() == 0)
        return;
    // The row is fixed before the question is shown, so the answer applies to the document that
    // was current when the button was pressed.
    const int row = DBGridPod->currentIndex().isValid() ? DBGridPod->currentIndex().row() : m_history->recordCount() - 1;
    TFormDelete::Ask();
    // Only a failed deletion is reported; a refusal or a row that cannot be reached ends quietly.
    if (Relay::confirmed() && m_history->moveToRow(row) && !m_history->deleteRecord())
        Seams::showMessage(m_history->errorText());
    Relay::take(Relay::Confirm);
    showHistoryTab(PageControl1->indexOf(TabSheet2));
}
