/*
 * Runs a window for editing one plain text file, from loading to writing back. OpenTextEditor
 * fills the shared Editor... variables, and the constructor, once the widgets stand, calls
 * FormCreate, which copies them and loads the file; they must therefore be set before the object
 * is made. Text comes in through readFile with bare line feeds and leaves through ToolButton2Click
 * with CR LF. m_loaded guards the file on closing, m_closing tells the launcher and FormActivate
 * that nothing stays open, and m_colouring marks format changes that are no edits. The font boxes
 * change m_font, which applyFont and print use.
 */
#include "TFormReda.h"
#include "shell/WindowPlaces.h"

#include "EditorWindows.h"
#include "PrintJob.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"
#include "script/ScriptEntry.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/TextProcedures.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// FormCreate clears it, so opening another editor also drops the text last searched for in the
// windows already open.
QString EditorFindText;

namespace {
// Serves both as the object name and as the start of the row key in okna.dbf; changing it would
// lose the stored window places.
const QString FormName = QStringLiteral("FormReda");
const QString LayoutTable = QStringLiteral("okna.dbf");

// The order is a rule: the index is 1 for bold plus 2 for italic. styleNameOf and StyleBoxExit
// both count on it, and the first entry must stay the plain style.
const QStringList StyleNames{QStringLiteral("Нормальный"), QStringLiteral("Полужирный"),
                             QStringLiteral("Наклонный"), QStringLiteral("Полужир.Наклон.")};

QString styleNameOf(const QFont &f)
{
    // Bold alone gives 1, italic alone 2, both together 3, which is "Полужир.Наклон.".
    return StyleNames.at((f.bold() ? 1 : 0) + (f.italic() ? 2 : 0));
}

// Leaves *value untouched when the text is no whole number, so the caller's starting value
// survives a failure. " 12 " gives 12; "12,5" and an empty text fail.
bool toInteger(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

bool fileExists(const QString &name)
{
    // A blank name is turned down before it is resolved, and a folder of that name does not count
    // as a file.
    return !IsBlank(name) && QFileInfo(PathResolver::resolve(name)).isFile();
}

// The file's text exactly as it stands (Windows Cyrillic or UTF-8), its
// line ends as the text control keeps them; empty when it cannot be read.
QString readFile(const QString &name, bool *ok)
{
    QByteArray bytes;
    QString error;
    *ok = SafeFile::readAll(PathResolver::resolve(name), &bytes, &error);
    // An empty file and a failed read both return an empty text; *ok is what tells them apart, and
    // the user has already seen the message here.
    if (!*ok) {
        Seams::showMessage(error);
        return QString();
    }
    // QTextEdit hands its text back with single line feeds. Without this step FormCloseQuery would
    // find a difference in an unedited file that has CR LF ends.
    return decodeFileText(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

QString OutFileKeyValue(const QString &text, const QString &key)
{
    return ScriptEntry::DirectiveValue(text, key);
}

TFormReda::TFormReda(QWidget *parent) : SystemChild(parent)
{
    setObjectName(FormName);
    setToolTip(QString());
    setWindowTitle(QStringLiteral("Редактор форм"));
    // Closing the window destroys the object, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    auto tool = [&](const QString &name, const QString &caption) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(caption);
        bar->addWidget(b);
        return b;
    };
    LabelCaret = new QLabel(bar);
    LabelCaret->setObjectName(QStringLiteral("LabelCaret"));
    bar->addWidget(LabelCaret);
    ToolButton1 = tool(QStringLiteral("ToolButton1"), QStringLiteral("Открыть"));
    // It loads no file: the hint says what a press does to the text.
    ToolButton1->setToolTip(QStringLiteral("Открыть разметку: выделить цветом <...> и {...}"));
    ToolButton2 = tool(QStringLiteral("ToolButton2"), QStringLiteral("Сохранить"));
    ToolButton3 = tool(QStringLiteral("ToolButton3"), QStringLiteral("Поиск F7"));
    ToolButton10 = tool(QStringLiteral("ToolButton10"), QStringLiteral("Печать F5"));
    ToolButtonCut = tool(QStringLiteral("ToolButtonCut"), QStringLiteral("Забрать"));
    ToolButtonCopy = tool(QStringLiteral("ToolButtonCopy"), QStringLiteral("Копировать"));
    ToolButtonPaste = tool(QStringLiteral("ToolButtonPaste"), QStringLiteral("Вставить"));
    FontBox = new QFontComboBox(bar);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    FontBox->setFontFilters(QFontComboBox::ScalableFonts);
    FontBox->setMaximumWidth(160);
    bar->addWidget(FontBox);
    StyleBox = new QComboBox(bar);
    StyleBox->setObjectName(QStringLiteral("StyleBox"));
    StyleBox->setEditable(true);
    StyleBox->addItems(StyleNames);
    bar->addWidget(StyleBox);
    SizeBox = new QComboBox(bar);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    SizeBox->setEditable(true);
    for (int s : {8, 9, 10, 12, 14, 16, 18, 24, 28, 32})
        SizeBox->addItem(QString::number(s));
    bar->addWidget(SizeBox);
    ToolButton10->setVisible(false);
    // A QToolBar keeps its own actions for the widgets it holds.
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == ToolButton10)
            a->setVisible(false);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Pasted text arrives without its formatting, as the file holds plain text alone and the look
    // comes from m_font.
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(RichEdit1, 1);

    PopupMenu1 = new QMenu(this);
    ItemUndo = PopupMenu1->addAction(QStringLiteral("Отменить"));
    ItemUndo->setEnabled(false);
    ItemOpen = PopupMenu1->addAction(QStringLiteral("Открыть"), this, &TFormReda::ColorizeMarkup);
    ItemSave = PopupMenu1->addAction(QStringLiteral("Сохранить"), this, &TFormReda::ToolButton2Click);
    ItemFind = PopupMenu1->addAction(QStringLiteral("Поиск"), this, &TFormReda::ToolButton3Click);
    ItemFind->setShortcut(QKeySequence(Qt::Key_F7));
    ItemPrint = PopupMenu1->addAction(QStringLiteral("Печать"), this, &TFormReda::ToolButton10Click);
    ItemPrint->setShortcut(QKeySequence(Qt::Key_F5));
    ItemPrint->setVisible(false);
    ItemSelectAll = PopupMenu1->addAction(QStringLiteral("Выделить все"), RichEdit1, &QTextEdit::selectAll);
    ItemCut = PopupMenu1->addAction(QStringLiteral("Вырезать"), RichEdit1, &QTextEdit::cut);
    ItemCopy = PopupMenu1->addAction(QStringLiteral("Копировать"), RichEdit1, &QTextEdit::copy);
    ItemPaste = PopupMenu1->addAction(QStringLiteral("Вставить"), RichEdit1, &QTextEdit::paste);
    // "Удалить" removes the selection (it once pasted, a slip of the menu).
    ItemDelete = PopupMenu1->addAction(QStringLiteral("Удалить"), this,
                                       [this] { RichEdit1->textCursor().removeSelectedText(); });

    connect(RichEdit1, &QTextEdit::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(RichEdit1->mapToGlobal(p)); });
    connect(ToolButton1, &QToolButton::clicked, this, &TFormReda::ColorizeMarkup);
    connect(ToolButton2, &QToolButton::clicked, this, &TFormReda::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TFormReda::ToolButton3Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TFormReda::ToolButton10Click);
    connect(ToolButtonCut, &QToolButton::clicked, RichEdit1, &QTextEdit::cut);
    connect(ToolButtonCopy, &QToolButton::clicked, RichEdit1, &QTextEdit::copy);
    connect(ToolButtonPaste, &QToolButton::clicked, RichEdit1, &QTextEdit::paste);
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, &TFormReda::RefreshCaret);
    // textChanged is also sent when formatting is applied. The m_colouring check keeps a font
    // change or a colouring from enabling the save commands as if the text had been edited.
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] {
        if (!m_colouring) {
            ToolButton2->setEnabled(true);
            ItemSave->setEnabled(true);
        }
    });
    // watchBox works on the box's lineEdit(), which is null for a box that cannot be edited.
    // StyleBox and SizeBox must be made editable before this point; a QFontComboBox is so from the
    // start.
    watchBox(FontBox, &TFormReda::FontBoxExit);
    watchBox(StyleBox, &TFormReda::StyleBoxExit);
    watchBox(SizeBox, &TFormReda::SizeBoxExit);

    // Must stay last: it fills, hides and enables the widgets made above.
    FormCreate();
}

TFormReda::~TFormReda() = default;

// A box acts when the focus leaves it, on Return and on a choice from its
// list; one entry may bring several of these, and it acts once for it. What
// is typed never joins the list.
void TFormReda::watchBox(QComboBox *box, void (TFormReda::*act)())
{
    box->setInsertPolicy(QComboBox::NoInsert);
    // The focus stays on the box or moves to its line edit as it is clicked.
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
    const auto run = [this, box, act] {
        if (box->currentText() == m_actedText.value(box))
            return;
        // Noted before the action runs. An action may show a message that takes the focus away,
        // and the exit that follows then finds the same text and does nothing, so a wrong size is
        // reported once.
        m_actedText.insert(box, box->currentText());
        (this->*act)();
    };
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, run);
    connect(box, &QComboBox::activated, this, run);
    // Both the box and its line edit lead to the same action, as eventFilter looks it up by
    // whichever of them lost the focus.
    m_boxExit.insert(box, run);
    m_boxExit.insert(box->lineEdit(), run);
}

// The boxes as shown now count as acted on.
void TFormReda::boxesShown()
{
    // Called after the boxes are filled from code. Otherwise merely passing the focus through a
    // box would count as a new entry and apply the font again.
    for (QComboBox *box : {static_cast<QComboBox *>(FontBox), StyleBox, SizeBox})
        m_actedText.insert(box, box->currentText());
}

// Queues the box's action so that it runs after the focus change is complete, and passes the event
// on, so that the box still handles it itself. Objects without an entry in m_boxExit are left
// alone.
bool TFormReda::eventFilter(QObject *watched, QEvent *e)
{
    // The list's own popup takes the focus without the box being left.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason)
        if (const auto it = m_boxExit.constFind(watched); it != m_boxExit.cend())
            QMetaObject::invokeMethod(this, it.value(), Qt::QueuedConnection);
    return SystemChild::eventFilter(watched, e);
}

QWidget *TFormReda::frame()
{
    // Inside the main window the place on screen belongs to the MDI subwindow around the editor,
    // so geometry and closing go to that one. A top-level editor is its own frame.
    return subWindow() ? static_cast<QWidget *>(subWindow()) : static_cast<QWidget *>(this);
}

QString TFormReda::layoutKey() const
{
    // The case of the name does not matter, but m_file must be the bare name: "zapisi.txt" gives
    // the key "FormRedazapisi", while the same name with a folder before it gives "FormReda".
    return m_file.toUpper() == u"ZAPISI.TXT" ? FormName + QStringLiteral("zapisi") : FormName;
}

// Takes over the job from the shared variables, settles the window's kind and size, then loads the
// file. The ways out differ: a bad size or a failed read leaves m_loaded and m_closing false, a
// missing file sets m_closing, and mode 3 prints and then sets it.
void TFormReda::FormCreate()
{
    setRelayCommands({
        {Relay::SaveWindow,
         [this] {
             saveLayout();
             Relay::take(Relay::SaveWindow);
         }},
        {Relay::Print, [this] { print(false); }},
    });
    // A copy is needed because OpenTextEditor puts EditorMode back to 0 after creation, while the
    // window goes on asking for its mode.
    m_mode = EditorMode;
    RefreshCaret();
    // These modes make the editor a window of its own, and mode 2 also keeps it above the others.
    // Mode 0 leaves the flags alone, as it lives inside the main window.
    if (m_mode == 1 || m_mode == 2 || m_mode == 3)
        setWindowFlags(Qt::Window | (m_mode == 2 ? Qt::WindowStaysOnTopHint : Qt::Widget));
    if (m_mode == 2) {
        ToolButton10->setVisible(true);
        for (QAction *a : ToolButton10->parentWidget()->actions())
            if (static_cast<QToolBar *>(ToolButton10->parentWidget())->widgetForAction(a) == ToolButton10)
                a->setVisible(true);
        ItemPrint->setVisible(true);
        addAction(ItemPrint);
    }
    // A shortcut set on an item of a context menu does not work while the menu is closed; adding
    // the action to the window itself makes F7 answer there.
    addAction(ItemFind);

    // Without a known full size the window takes the main window's client
    // area, or a reasonable size of its own.
    const int fullW = FullWidth > 0 ? FullWidth : (MainClientWidth > 0 ? MainClientWidth : 800);
    const int fullH = FullHeight > 0 ? FullHeight : (MainClientHeight > 0 ? MainClientHeight : 560);
    // This is the place used when okna.dbf has no usable row. With no sizes known it is 790 by
    // 550; the lower limits of 200 and 150 keep a tiny client area from giving an unusable window.
    setGeometry(2, 10, qMax(200, fullW - 10), qMax(150, fullH - 10));
    if (m_mode == 2) {
        if (QScreen *s = QApplication::primaryScreen())
            setGeometry(s->availableGeometry());
    }
    EditorFindText.clear();
    RichEdit1->setFont(SystemWindow::interfaceFont());

    if (IsBlank(EditorFontName))
        EditorFontName = InterfaceFontName;
    if (IsBlank(EditorFontSize))
        EditorFontSize = QString::number(SystemWindow::interfaceFontSize());
    // With no file named, "out_file" supplies file, font and size together. Its values replace the
    // font and size passed in, and a directive it lacks falls back to the interface font, not to
    // what the caller gave.
    if (IsBlank(EditorFile)) {
        bool ok = true;
        const QString outFile = fileExists(QStringLiteral("out_file"))
                                    ? readFile(QStringLiteral("out_file"), &ok)
                                    : QString();
        Q_UNUSED(ok)
        if (!IsBlank(outFile)) {
            EditorFile = OutFileKeyValue(outFile, QStringLiteral("@ВЫХОДНОЙ ФАЙЛ."));
            EditorFontName = ScriptEntry::DirectiveValueOr(outFile, QStringLiteral("@ШРИФТ."), InterfaceFontName);
            EditorFontSize = ScriptEntry::DirectiveValueOr(outFile, QStringLiteral("@РАЗМЕР."),
                                                           QString::number(SystemWindow::interfaceFontSize()));
        }
    }
    // Another editor may overwrite EditorFile while this one is open, so saving and closing go by
    // this copy.
    m_file = EditorFile;
    setWindowTitle(QStringLiteral("  ") + m_file);

    if (fileExists(m_file)) {
        int size = 0;
        if (!toInteger(EditorFontSize, &size) || size <= 0) {
            Seams::showMessage(NotANumberMessage(EditorFontSize));
            return; // the file stays unloaded and is never written back
        }
        m_font = QFont(IsBlank(EditorFontName) ? SystemWindow::interfaceFont().family() : EditorFontName);
        m_font.setPointSize(size);
        bool ok = true;
        const QString text = readFile(m_file, &ok);
        if (!ok)
            return;
        // Filling the control counts as a text change. applyFont restores the flag to the value it
        // found, so the flag stays set until it is cleared below.
        m_colouring = true;
        RichEdit1->setPlainText(text);
        applyFont();
        m_colouring = false;
        m_loaded = true;
        FontBox->setCurrentFont(m_font);
        // m_font was made just above without bold or italic, so the plain style is the one that
        // matches it.
        StyleBox->setCurrentText(StyleNames.first());
        SizeBox->setCurrentText(EditorFontSize.trimmed());
        boxesShown();
        loadLayout();
        ToolButton2->setEnabled(false);
        ItemSave->setEnabled(false);
        // Printing reads the text from RichEdit1 and the font from m_font, so it has to come after
        // the load. m_closing then makes the launcher delete the window instead of showing it.
        if (m_mode == 3) {
            hide();
            print(true);
            m_closing = true;
        }
        return;
    }
    Seams::showMessage(QStringLiteral("Файл \"") + PathResolver::displayPath(m_file) + QStringLiteral("\" не найден"));
    m_closing = true;
}

// Sets the font in three places: the control, the characters already there, and the document's
// default. The merged format carries font properties alone, so the colours set by ColorizeMarkup
// stay. The flag is saved and restored because FormCreate calls this with it already set.
void TFormReda::applyFont()
{
    const bool wasColouring = m_colouring;
    m_colouring = true;
    RichEdit1->setFont(m_font);
    QTextCursor c(RichEdit1->document());
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFont(m_font);
    c.mergeCharFormat(f);
    RichEdit1->document()->setDefaultFont(m_font);
    m_colouring = wasColouring;
}

// Moves the window to its stored place. A missing table, a missing row or a size of zero is no
// error: the place set by FormCreate simply stays. The first row with the key decides.
void TFormReda::loadLayout()
{
    if (!QFileInfo(DbfTable::tablePath(QString(), LayoutTable)).isFile())
        return;
    DbfTable t;
    if (!t.open(QString(), LayoutTable))
        return;
    const int n = t.fieldIndex(QStringLiteral("NAME"));
    if (n < 0)
        return;
    const QString key = layoutKey();
    for (t.first(); !t.eof(); t.next()) {
        if (t.text(n).trimmed() != key)
            continue;
        const int top = int(t.integer(QStringLiteral("TOP")));
        const int left = int(t.integer(QStringLiteral("LEFT")));
        const int h = int(t.integer(QStringLiteral("HEIGHT")));
        const int w = int(t.integer(QStringLiteral("WIDTH")));
        if (w > 0 && h > 0) {
            // A place stored on a larger screen still opens in view.
            QWidget *f = frame();
            const QSize room = f->parentWidget() ? f->parentWidget()->size()
                               : QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize()
                                                               : QSize();
            f->setGeometry(FitIntoClientArea(QRect(left, top, w, h), room));
        }
        return;
    }
}

void TFormReda::saveLayout()
{
    DbfTable t;
    if (!t.open(QString(), LayoutTable)) {
        Seams::showMessage(t.errorText());
        return;
    }
    const int n = t.fieldIndex(QStringLiteral("NAME"));
    const QString key = layoutKey();
    bool found = false;
    for (t.first(); !t.eof() && n >= 0; t.next())
        if (t.text(n).trimmed() == key) {
            found = true;
            break;
        }
    // A known key has its row rewritten and a new one gets a row added, so each key keeps a single
    // place however often it is saved.
    if (!(found ? t.edit() : t.append())) {
        Seams::showMessage(t.errorText());
        return;
    }
    const QRect g = frame()->geometry();
    // The conditions run from left to right and stop at the first failure. The row is posted only
    // if all five values were accepted; otherwise the change is cancelled as a whole.
    if (!t.setValue(QStringLiteral("NAME"), key) || !t.setValue(QStringLiteral("TOP"), g.top())
        || !t.setValue(QStringLiteral("LEFT"), g.left()) || !t.setValue(QStringLiteral("HEIGHT"), g.height())
        || !t.setValue(QStringLiteral("WIDTH"), g.width()) || !t.post()) {
        Seams::showMessage(t.errorText());
        t.cancel();
    } else if (!t.close()) {
        Seams::showMessage(t.errorText());
    }
}

void TFormReda::FormActivate()
{
    if (m_closing) {
        // Queued, because the window is still in the middle of being activated; it closes once
        // control is back in the event loop.
        QMetaObject::invokeMethod(this, [this] { frame()->close(); }, Qt::QueuedConnection);
        return;
    }
    answerRelayCommands();
}

// Hands the whole text to the print settings window as a single line with the font named in front,
// such as "ШРИФТ.НАЗВАНИЕ.[Arial] ШРИФТ.СТИЛЬ.[Полужирный] ШРИФТ.РАЗМЕР.[12]". The lines must be
// in place before that window opens.
void TFormReda::print(bool fromCommand)
{
    if (fromCommand && m_mode == 2) {
        // An editor that stays on top would cover the print settings. Changing the flags hides the
        // window in Qt, so it has to be shown again.
        setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
        if (m_mode != 3)
            show();
    }
    PrintLinesReady = 1;
    const QFont &f = m_font;
    PrintLines = QStringList{(fromCommand ? QStringLiteral("@ТЕКСТ  ШРИФТ.НАЗВАНИЕ.[") : QStringLiteral("@ТЕКСТ ШРИФТ.НАЗВАНИЕ.["))
                             + f.family() + QStringLiteral("] ШРИФТ.СТИЛЬ.[") + styleNameOf(f)
                             + QStringLiteral("] ШРИФТ.РАЗМЕР.[") + QString::number(f.pointSize())
                             + QStringLiteral("]") + RichEdit1->toPlainText()};
    EditorWindows::OpenPrintSettings(this);
    Relay::take(Relay::Print | Relay::Excel);
}

void TFormReda::ToolButton10Click()
{
    print(true);
}

void TFormReda::ToolButton2Click()
{
    try {
        // Lines end with CR LF in the file, as every text file of the system.
        WriteTextFile(m_file, RichEdit1->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
    } catch (const ProcedureError &e) {
        Seams::showMessage(e.message());
        // Leaving here keeps the save commands enabled, so the user can try again after a failed
        // write.
        return;
    }
    ToolButton2->setEnabled(false);
    ItemSave->setEnabled(false);
}

// Asks by comparing the text with the file on disk and not by a "changed" flag: an edit that was
// undone raises no question, while a change made to the file by another program does. A file that
// has vanished since loading is written again without asking. The answer settles the saving alone;
// the window closes either way.
void TFormReda::FormCloseQuery(bool &canClose)
{
    canClose = true;
    // A file that was never shown (missing, unreadable, a bad size) is
    // neither created nor overwritten by closing.
    if (!m_loaded)
        return;
    if (fileExists(m_file)) {
        bool ok = true;
        const QString onDisk = readFile(m_file, &ok);
        if (ok && onDisk != RichEdit1->toPlainText()
            && AskQuestion(QStringLiteral("Сохранить внесенные изменения?"), QString(), QString(), QString()) == 1)
            ToolButton2Click();
    } else if (!IsBlank(m_file)) {
        ToolButton2Click();
    }
}

void TFormReda::RefreshCaret()
{
    const QTextCursor c = RichEdit1->textCursor();
    LabelCaret->setText(QStringLiteral("  Строка: ") + QString::number(c.blockNumber() + 1)
                        + QStringLiteral("  Столбец: ") + QString::number(c.positionInBlock() + 1)
                        + QStringLiteral("    "));
}

void TFormReda::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F7) {
        ToolButton3Click();
        return;
    }
    if (e->key() == Qt::Key_F5 && m_mode == 2) {
        ToolButton10Click();
        return;
    }
    SystemChild::keyPressEvent(e);
}

void TFormReda::ToolButton3Click()
{
    // The dialog is built at the first search and then kept, as a child of the editor. Each
    // opening puts the last search text back into its field, whichever editor it came from.
    if (!m_findDialog) {
        m_findDialog = new QDialog(this);
        m_findDialog->setWindowTitle(QStringLiteral("Поиск"));
        auto *l = new QHBoxLayout(m_findDialog);
        m_findEdit = new QLineEdit(m_findDialog);
        auto *next = new QPushButton(QStringLiteral("Найти далее"), m_findDialog);
        l->addWidget(m_findEdit);
        l->addWidget(next);
        connect(next, &QPushButton::clicked, this, [this] { FindDialog1Find(m_findEdit->text()); });
        connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { FindDialog1Find(m_findEdit->text()); });
    }
    m_findEdit->setText(EditorFindText);
    m_findDialog->show();
}

bool TFormReda::FindDialog1Find(const QString &text)
{
    QTextCursor c = RichEdit1->textCursor();
    // Starting at the end of the selection makes a repeated search move on. In "abXab" the first
    // search for "ab" selects 0 to 2, the next starts at 2 and finds 3. There is no return to the
    // top.
    const int p = c.selectionEnd();
    QString all = RichEdit1->toPlainText();
    // Positions of the control: the paragraph separators count as one.
    const QString upper = text.toUpper();
    // Stored before the search, so a text that was not found is offered again too. Both sides are
    // compared in upper case, so case plays no part.
    EditorFindText = upper;
    const qsizetype at = upper.isEmpty() ? -1 : all.toUpper().indexOf(upper, p);
    if (at < 0) {
        ShowNotice(QStringLiteral("Требуемое значение не найдено"), QStringLiteral("ниже текущего положеия курсора"),
                   QString(), QString());
        return false;
    }
    c.setPosition(int(at));
    c.setPosition(int(at + upper.size()), QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(c);
    RichEdit1->ensureCursorVisible();
    RefreshCaret();
    return true;
}

// Colours in one pass: black outside markup, blue between < or { and > or }, green inside quotes
// there. In <a b="c"> the letter c alone turns green, as the opening quote keeps the blue before
// it and the closing one is already blue again. Plain text is set to black too, so a second press
// clears colours that no longer fit.
void TFormReda::ColorizeMarkup()
{
    RichEdit1->setFocus();
    const QString text = RichEdit1->toPlainText();
    m_colouring = true;
    QTextCursor c(RichEdit1->document());
    // Groups the many format changes into one edit, so they form a single undo step.
    c.beginEditBlock();
    bool inMarkup = false, inQuote = false;
    QColor previous = Qt::black;
    // Runs of one colour are coloured at once.
    int runStart = 0;
    QColor runColour = Qt::black;
    // Colours the text from runStart up to, but not including, end. An empty run, as when the text
    // begins with "<", is skipped.
    auto flush = [&](int end) {
        if (end <= runStart)
            return;
        c.setPosition(runStart);
        c.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(runColour);
        c.mergeCharFormat(f);
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'<' || ch == u'{')
            inMarkup = true;
        bool opening = false;
        if (inMarkup && ch == u'"') {
            inQuote = !inQuote;
            opening = inQuote;
        }
        QColor colour = !inMarkup ? QColor(Qt::black) : inQuote ? QColor(0, 128, 0) : QColor(0, 0, 255);
        if (opening)
            colour = previous;
        if (colour != runColour) {
            flush(i);
            runStart = i;
            runColour = colour;
        }
        previous = colour;
        // Cleared after the colour is chosen, so the closing bracket itself still gets the colour
        // of the markup.
        if (ch == u'>' || ch == u'}')
            inMarkup = false;
    }
    flush(int(text.size()));
    c.endEditBlock();
    QTextCursor end = RichEdit1->textCursor();
    end.clearSelection();
    RichEdit1->setTextCursor(end);
    m_colouring = false;
}

void TFormReda::FontBoxExit()
{
    m_font.setFamily(FontBox->currentFont().family());
    applyFont();
}

void TFormReda::StyleBoxExit()
{
    // A typed name that is not in the list changes nothing. Index 3 sets both bold and italic;
    // index 0 clears both.
    const int i = StyleNames.indexOf(StyleBox->currentText().trimmed());
    if (i < 0)
        return;
    m_font.setBold(i == 1 || i == 3);
    m_font.setItalic(i == 2 || i == 3);
    applyFont();
}

void TFormReda::SizeBoxExit()
{
    int size = 0;
    // Zero and negative sizes are turned down along with text, since a point size must be above
    // zero; m_font keeps its former size.
    if (!toInteger(SizeBox->currentText(), &size) || size <= 0) {
        Seams::showMessage(NotANumberMessage(SizeBox->currentText()));
        return;
    }
    m_font.setPointSize(size);
    applyFont();
}

int OpenTextEditor(const QString &file, const QString &fontName, const QString &fontSize, int mode)
{
    EditorFile = file;
    EditorFontName = fontName;
    EditorFontSize = AllTrim(fontSize);
    EditorMode = mode;
    // The marker in "out_file" overrides the mode passed in. If the file cannot be read, the text
    // stays empty and so does the marker, leaving the mode as given.
    if (IsBlank(file)) {
        QString outFile;
        try {
            outFile = ReadTextFile(QStringLiteral("out_file"));
        } catch (const ProcedureError &e) {
            Seams::showMessage(e.message());
        }
        if (outFile.contains(QStringLiteral("@МОДАЛЬНЫЙ РЕЖИМ")))
            EditorMode = 1;
    }
    // Chosen after the marker was read, since the mode decides between a child of the main window
    // and a window of its own.
    QWidget *parent = EditorMode == 0 ? EditorWindows::mainWindow() : nullptr;
    auto *w = new TFormReda(parent);
    // A bad size or a failed read does not set this flag, so in those cases an empty editor is
    // still shown.
    if (w->closesAtOnce()) {
        // Printed at creation, or the file was not found: nothing stays open.
        w->deleteLater();
    } else if (parent) {
        EditorWindows::showAsChild(w);
    } else {
        w->show();
    }
    EditorMode = 0;
    return 0;
}
