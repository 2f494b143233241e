/*
 * Drives the text editor window on files in a test folder and checks what it shows, what it writes
 * back and what it leaves in shared variables. The fixture opens an editor through OpenTextEditor
 * and finds the new window among the application's top-level widgets. Tests then type, click or
 * call the window's handlers, and read the outcome from the widgets, the file, and the messages
 * and dialogs lists. A handler put in answer replies to a dialog, so it has to be set before the
 * step that raises one. Requests such as PrintRequest and SaveWindowRequest are flags which
 * activateWindowHandler() carries out and sets back to 0.
 */
#include "EditorTestSupport.h"

#include "output/EditorWindows.h"
#include "output/TFormReda.h"
#include "script/WindowScriptHost.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QFileInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace {

struct TextEditor : EditorFolder {
    // Looks the windows up afresh on each call. An editor that was closed but still waits for its
    // deferred deletion is listed too, so tests that expect an empty list deliver those deletions
    // first.
    static QList<TFormReda *> editors()
    {
        QList<TFormReda *> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *e = qobject_cast<TFormReda *>(w))
                r << e;
        return r;
    }
    // Returns the editor that this call brought up, or nullptr when no new one is left once
    // OpenTextEditor returns. The parameters stand in another order than those of OpenTextEditor,
    // which takes the mode last.
    TFormReda *open(const QString &file, int mode = 1, const QString &font = {}, const QString &size = {})
    {
        // Taken before the call because editors from earlier in the same test may still exist;
        // without it the search could return one of those.
        const auto before = editors();
        OpenTextEditor(file, font, size, mode);
        for (TFormReda *e : editors())
            if (!before.contains(e))
                return e;
        return nullptr;
    }
    // The editor on "a.txt" holding text.
    TFormReda *openText(const QString &text)
    {
        writeText(QStringLiteral("a.txt"), text);
        return open(QStringLiteral("a.txt"));
    }
    void TearDown() override
    {
        // Done here rather than in the tests because the registered handlers capture local
        // counters by reference. A failed ASSERT leaves a test early, and a handler left behind
        // would then refer to variables that are gone.
        WindowRegistry::unregisterWindow(QStringLiteral("TFormPrnast"));
        EditorFolder::TearDown();
    }
};

// With no file name and mode 0, both come from out_file: the name is the text between its key and
// "#", here "rep.txt", and the modal mark turns mode 0 into 1.
TEST_F(TextEditor, OutFileDecidesFileAndModalMode)
{
    writeText(QStringLiteral("rep.txt"), QStringLiteral("Отчет\r\n"));
    writeText(QStringLiteral("out_file"), QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. rep.txt #@МОДАЛЬНЫЙ РЕЖИМ#"));
    TFormReda *e = open(QString(), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mode(), 1);
    EXPECT_TRUE(e->isWindow());
    // The shared mode is back at 0 once the window is open, so the mode of one editor does not
    // carry over to the next.
    EXPECT_EQ(EditorMode, 0);
    EXPECT_EQ(e->fileName(), QStringLiteral("rep.txt"));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("  rep.txt"));
    // Interface font and size when out_file names none.
    EXPECT_EQ(e->RichEdit1->font().pointSize(), 10);
    // Qt holds a line break as a single "\n", so the "\r\n" of the file shows up here as one
    // character.
    EXPECT_EQ(e->RichEdit1->toPlainText(), QStringLiteral("Отчет\n"));
    // Filling the editor from the file does not count as a change, so there is nothing to save
    // yet.
    EXPECT_FALSE(e->ToolButton2->isEnabled());
    delete e;

    // A file given: the mode passed stays.
    TFormReda *f = open(QStringLiteral("rep.txt"), 2, QString(), QStringLiteral(" 14 "));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mode(), 2);
    // isVisibleTo asks whether the button would show if its window did, so the check does not
    // depend on the window being on the screen.
    EXPECT_TRUE(f->ToolButton10->isVisibleTo(f));
    // The size was passed as " 14 ": blanks around the number are accepted.
    EXPECT_EQ(f->RichEdit1->font().pointSize(), 14);
    EXPECT_EQ(EditorMode, 0);
}

// A value runs from its key to the next "#" and is trimmed, so the "\r\n" before "#" is dropped
// from "a.txt". A key without a closing "#" and a key that is absent both give an empty string and
// cannot be told apart.
TEST_F(TextEditor, OutFileKeyValues)
{
    const QString t = QStringLiteral("@ВЫХОДНОЙ ФАЙЛ. a.txt\r\n#@ШРИФТ. Arial");
    EXPECT_EQ(OutFileKeyValue(t, QStringLiteral("@ВЫХОДНОЙ ФАЙЛ.")), QStringLiteral("a.txt"));
    EXPECT_EQ(OutFileKeyValue(t, QStringLiteral("@ШРИФТ.")), QString()); // no "#" after it
    EXPECT_EQ(OutFileKeyValue(t, QStringLiteral("@РАЗМЕР.")), QString());
}

TEST_F(TextEditor, MissingFileIsReportedAndNeverCreated)
{
    TFormReda *e = open(QStringLiteral("nofile.txt"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("Файл \"nofile.txt\" не найден"));
    // Either outcome of opening is accepted, no window or an empty one; what counts is that
    // closing it leaves no file behind.
    if (e)
        e->close();
    QApplication::processEvents();
    // processEvents() does not deliver deferred deletions, so they are sent explicitly before the
    // editors are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("nofile.txt"))));
}

// The size "big" stops the opening before the text is read. The editor is then empty while the
// file is not, so closing must neither ask about changes nor write the empty text over "keep me".
TEST_F(TextEditor, BadSizeLeavesTheFileUntouched)
{
    writeText(QStringLiteral("a.txt"), QStringLiteral("keep me\r\n"));
    TFormReda *e = open(QStringLiteral("a.txt"), 1, QString(), QStringLiteral("big"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("\"big\" - неверное число")});
    EXPECT_FALSE(e->fileLoaded());
    e->close();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(readText(QStringLiteral("a.txt")), QStringLiteral("keep me\r\n"));
}

TEST_F(TextEditor, SaveAndTheQuestionOnClose)
{
    TFormReda *e = openText(QStringLiteral("один\r\nдва\r\n"));
    ASSERT_NE(e, nullptr);
    // An edit undone leaves the text as the file holds it: nothing is asked.
    QTextCursor c = e->RichEdit1->textCursor();
    c.movePosition(QTextCursor::End);
    e->RichEdit1->setTextCursor(c);
    typeText(e->RichEdit1, QStringLiteral("x"));
    EXPECT_TRUE(e->ToolButton2->isEnabled());
    // Backspace is a second edit and not an undo, so Qt's own modified flag would still be set
    // here. The silent close shows that the text itself decides.
    QTest::keyClick(e->RichEdit1, Qt::Key_Backspace);
    e->close();
    EXPECT_TRUE(dialogs.isEmpty());

    TFormReda *f = open(QStringLiteral("a.txt"));
    ASSERT_NE(f, nullptr);
    // A newly opened editor has its caret at the start, which is why the typed word ends up before
    // "один" in the file.
    typeText(f->RichEdit1, QStringLiteral("три "));
    // Set before close() because the question is put and answered inside that call.
    answer = confirm;
    f->close();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TFormVopr")});
    EXPECT_EQ(DialogLine1, QStringLiteral("Сохранить внесенные изменения?"));
    // The text has "\n" inside the editor, yet the file gets its "\r\n" line ends back.
    EXPECT_EQ(readText(QStringLiteral("a.txt")), QStringLiteral("три один\r\nдва\r\n"));

    TFormReda *g = open(QStringLiteral("a.txt"));
    typeText(g->RichEdit1, QStringLiteral("Я"));
    g->ToolButton2Click();
    EXPECT_FALSE(g->ToolButton2->isEnabled());
    // Reads the raw bytes, since decoded text would hide the encoding: "Я" is the single byte DF
    // in Windows-1251 but two bytes in UTF-8.
    EXPECT_EQ(dir.read(QStringLiteral("a.txt")).left(1), QByteArray("\xDF")); // Windows Cyrillic
}

TEST_F(TextEditor, FindSearchesForwardIgnoringCase)
{
    TFormReda *e = openText(QStringLiteral("Абв где\r\nабв ГДЕ\r\n"));
    ASSERT_NE(e, nullptr);
    QTextCursor c = e->RichEdit1->textCursor();
    // Position 2 lies inside the first "Абв", so that match is already behind the caret. The first
    // line takes positions 0 to 6 and its line break 7, which puts the next match at 8.
    c.setPosition(2);
    e->RichEdit1->setTextCursor(c);
    ASSERT_TRUE(e->FindDialog1Find(QStringLiteral("абв")));
    EXPECT_EQ(e->RichEdit1->textCursor().selectionStart(), 8);
    EXPECT_EQ(EditorFindText, QStringLiteral("АБВ"));
    // The caret stands at the end of the match, position 11, so the column counted from 1 is 11 -
    // 8 + 1 = 4.
    EXPECT_EQ(e->LabelCaret->text(), QStringLiteral("  Строка: 2  Столбец: 4    "));
    // There is no further match below, and the search does not wrap round to the one at the start.
    EXPECT_FALSE(e->FindDialog1Find(QStringLiteral("абв")));
    EXPECT_EQ(DialogLine1, QStringLiteral("Требуемое значение не найдено"));
    EXPECT_FALSE(e->FindDialog1Find(QString()));
}

TEST_F(TextEditor, MarkupColours)
{
    writeText(QStringLiteral("f.txt"), QStringLiteral("<a x=\"v\"> t"));
    TFormReda *e = open(QStringLiteral("f.txt"));
    ASSERT_NE(e, nullptr);
    e->ColorizeMarkup();
    EXPECT_FALSE(e->ToolButton2->isEnabled()); // colours are not a change of the text
    QTextCursor c(e->RichEdit1->document());
    auto colourAt = [&](int pos) {
        // A cursor's charFormat() describes the character before it, so the colour of the
        // character at pos is read from pos + 1.
        c.setPosition(pos + 1);
        return c.charFormat().foreground().color();
    };
    const QColor blue(0, 0, 255), green(0, 128, 0), black(Qt::black);
    const QString text = e->RichEdit1->toPlainText();
    // In <a x="v"> t the v is character 6 and the closing bracket character 8. The quotes at 5 and
    // 7 keep the blue of the tag, and the text from 9 on is black.
    for (int i = 0; i < text.size(); ++i) {
        QColor want = blue;
        if (i == 6)
            want = green;           // the quoted value
        if (i >= 9)
            want = black;           // plain text after the tag
        EXPECT_EQ(colourAt(i), want) << i << " " << QString(text.at(i)).toStdString();
    }
    e->grab().save(pngPath(QStringLiteral("editor.png")));
}

TEST_F(TextEditor, PrintPutsTheShownTextIntoOneLineAndOpensPrintSettings)
{
    int opened = 0;
    WindowRegistry::registerWindow(QStringLiteral("TFormPrnast"), [&](QWidget *) -> QWidget * {
        ++opened;
        // Checked inside the handler because the print lines have to be complete by the time the
        // settings window is asked for.
        EXPECT_EQ(PrintLinesReady, 1);
        return new SystemDialog;
    });
    writeText(QStringLiteral("a.txt"), QStringLiteral("строка"));
    TFormReda *e = open(QStringLiteral("a.txt"), 2, QStringLiteral("DejaVu Sans"), QStringLiteral("12"));
    ASSERT_NE(e, nullptr);
    // Typed but not saved: the printed line holds "новая строка" while the file still has
    // "строка", so printing takes the text from the editor.
    typeText(e->RichEdit1, QStringLiteral("новая "));
    e->StyleBox->setCurrentText(QStringLiteral("Полужирный"));
    // Setting the text from code moves no focus, so the handler for leaving the box is called
    // directly.
    e->StyleBoxExit();
    e->ToolButton10Click();
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(PrintLines.size(), 1);
    EXPECT_EQ(PrintLines.first(), QStringLiteral("@ТЕКСТ  ШРИФТ.НАЗВАНИЕ.[DejaVu Sans] ШРИФТ.СТИЛЬ.[Полужирный] "
                                                 "ШРИФТ.РАЗМЕР.[12]новая строка"));
    // The relayed print: one blank after "@ТЕКСТ".
    PrintRequest = 1;
    // Both requests are set, yet the text editor opens the print settings as for a plain print and
    // clears the two flags.
    ExcelRequest = 1;
    e->activateWindowHandler();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(PrintLines.first().startsWith(QStringLiteral("@ТЕКСТ ШРИФТ.НАЗВАНИЕ.[")));
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(ExcelRequest, 0);
    e->close();
}

// The window's place comes from the row of okna.dbf whose NAME is the layout key. zapisi.txt has a
// key of its own, while the upper-case name in the subfolder falls back to the common "FormReda".
TEST_F(TextEditor, LayoutRowsByKey)
{
    table(QStringLiteral("okna.dbf"),
          {FieldDef(QStringLiteral("NAME"), 'C', 30), FieldDef(QStringLiteral("TOP"), 'N', 6),
           FieldDef(QStringLiteral("LEFT"), 'N', 6), FieldDef(QStringLiteral("HEIGHT"), 'N', 6),
           FieldDef(QStringLiteral("WIDTH"), 'N', 6)},
          {{QStringLiteral("FormRedazapisi"), 30, 40, 300, 500}});
    writeText(QStringLiteral("zapisi.txt"), QStringLiteral("z"));
    QDir().mkpath(dir.file(QStringLiteral("sub")));
    writeText(QStringLiteral("sub/ZAPISI.TXT"), QStringLiteral("z"));
    TFormReda *e = open(QStringLiteral("zapisi.txt"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->layoutKey(), QStringLiteral("FormRedazapisi"));
    // The row lists TOP before LEFT, whereas QRect takes x first: 40 is LEFT and 30 is TOP.
    EXPECT_EQ(e->geometry(), QRect(40, 30, 500, 300));
    TFormReda *f = open(QStringLiteral("sub/ZAPISI.TXT"));
    EXPECT_EQ(f->layoutKey(), QStringLiteral("FormReda"));

    // Remember the window: a row for "FormReda" is appended.
    f->setGeometry(5, 6, 410, 320);
    SaveWindowRequest = 1;
    f->activateWindowHandler();
    EXPECT_EQ(SaveWindowRequest, 0);
    DbfTable t;
    ASSERT_TRUE(t.open(dir.path(), QStringLiteral("okna.dbf")));
    // The row for "FormRedazapisi" stays and the new one is added behind it, which is why last()
    // finds it.
    ASSERT_EQ(t.recordCount(), 2);
    t.last();
    EXPECT_EQ(t.text(QStringLiteral("NAME")), QStringLiteral("FormReda"));
    EXPECT_EQ(t.integer(QStringLiteral("WIDTH")), 410);
    EXPECT_EQ(t.integer(QStringLiteral("TOP")), 6);
}

TEST_F(TextEditor, ScriptHostOpensTheEditorThroughTheInstalledLaunchers)
{
    RegisterEditorWindows();
    writeText(QStringLiteral("a.txt"), QStringLiteral("текст"));
    WindowScriptHost host;
    host.openTextEditor(QStringLiteral("a.txt"), QString(), QString(), 1);
    ASSERT_EQ(editors().size(), 1);
    EXPECT_EQ(editors().first()->RichEdit1->toPlainText(), QStringLiteral("текст"));
    EXPECT_TRUE(WindowRegistry::isRegistered(QStringLiteral("TFormReda")));
    EXPECT_TRUE(WindowRegistry::isRegistered(QStringLiteral("TFormTabl")));
    // The launchers belong to the class and not to host, so they would outlive this test if they
    // were not reset.
    WindowScriptHost::setDefaultLaunchers({});
}

TEST_F(TextEditor, PopupDeleteRemovesTheSelection)
{
    TFormReda *e = openText(QStringLiteral("abcdef"));
    ASSERT_NE(e, nullptr);
    QTextCursor c = e->RichEdit1->textCursor();
    // The second setPosition keeps the anchor at 1, so characters 1 and 2, "bc", are selected.
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    e->RichEdit1->setTextCursor(c);
    e->ItemDelete->trigger();
    EXPECT_EQ(e->RichEdit1->toPlainText(), QStringLiteral("adef"));
    // Saved first, so that closing finds no change to ask about.
    e->ToolButton2Click();
    e->close();
}

} // namespace

namespace {

TEST_F(TextEditor, ModeThreePrintsAtOnceAndStaysClosed)
{
    int opened = 0;
    WindowRegistry::registerWindow(QStringLiteral("TFormPrnast"), [&](QWidget *) -> QWidget * {
        ++opened;
        return new SystemDialog;
    });
    writeText(QStringLiteral("a.txt"), QStringLiteral("печать"));
    // The result is ignored: in mode 3 the printing happens inside this call, and the editor is at
    // most waiting for its deletion afterwards.
    open(QStringLiteral("a.txt"), 3);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(PrintLines.size(), 1);
    EXPECT_TRUE(PrintLines.first().endsWith(QStringLiteral("]печать")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editors().isEmpty());
}

} // namespace

namespace {

// The style and size boxes act when the focus leaves them and on Return,
// once for one entry: a wrong size is told once and never joins the list.
TEST_F(TextEditor, StyleAndSizeBoxesActOnceOnLeavingAndOnReturn)
{
    writeText(QStringLiteral("a.txt"), QStringLiteral("текст"));
    TFormReda *e = open(QStringLiteral("a.txt"), 1, QStringLiteral("DejaVu Sans"), QStringLiteral("10"));
    ASSERT_NE(e, nullptr);
    messages.clear();
    e->resize(1100, 500); // the whole tool bar in view
    QApplication::setActiveWindow(e);
    // Widgets get the keyboard focus only in an active window, and the steps below depend on focus
    // moving.
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    // An editable combo box can add typed text to its list on Return, so the counts are taken now
    // and compared after each case.
    const int sizes = e->SizeBox->count();
    const int styles = e->StyleBox->count();
    enum Leave { Return, Tab, Click };
    // One entry typed into a box and the state expected after it. The cases build on one another:
    // "1x" leaves the 12 set by the case before it, and the unknown style leaves bold italic in
    // place, so their order matters.
    struct Case {
        const char *name;
        QComboBox *box;
        QString text;
        Leave leave;
        int pointSize;
        bool bold, italic;
        int messageCount;
    } cases[] = {
        {"size by leaving", e->SizeBox, QStringLiteral("14"), Tab, 14, false, false, 0},
        {"size by a click in the text", e->SizeBox, QStringLiteral("16"), Click, 16, false, false, 0},
        {"size by Return", e->SizeBox, QStringLiteral("12"), Return, 12, false, false, 0},
        {"wrong size by Return", e->SizeBox, QStringLiteral("1x"), Return, 12, false, false, 1},
        {"style by leaving", e->StyleBox, QStringLiteral("Наклонный"), Tab, 12, false, true, 0},
        {"style by Return", e->StyleBox, QStringLiteral("Полужир.Наклон."), Return, 12, true, true, 0},
        {"unknown style", e->StyleBox, QStringLiteral("Жирный"), Tab, 12, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        QLineEdit *edit = c.box->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        // The box passes as focused although the click went to its line edit, because the line
        // edit hands its focus to the box.
        ASSERT_TRUE(c.box->hasFocus());
        edit->selectAll();
        typeText(edit, c.text);
        if (c.leave == Return)
            QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        // Whatever came first, the focus leaves the box afterwards.
        if (c.leave == Click || c.leave == Return)
            QTest::mouseClick(e->RichEdit1->viewport(), Qt::LeftButton);
        else
            QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_FALSE(c.box->hasFocus());
        // For "1x" the entry is seen twice, on Return and again when the focus leaves, and still
        // there is one message.
        EXPECT_EQ(messages.size(), c.messageCount) << messages.join(u'\n').toStdString();
        if (c.messageCount)
            EXPECT_EQ(messages.value(0), QStringLiteral("\"1x\" - неверное число"));
        EXPECT_EQ(e->RichEdit1->font().pointSize(), c.pointSize);
        EXPECT_EQ(e->RichEdit1->font().bold(), c.bold);
        EXPECT_EQ(e->RichEdit1->font().italic(), c.italic);
        // The text in the document has to take the new size as well, not just the font of the
        // widget.
        EXPECT_EQ(e->RichEdit1->document()->begin().charFormat().font().pointSize(), c.pointSize);
        EXPECT_EQ(e->SizeBox->count(), sizes);
        EXPECT_EQ(e->StyleBox->count(), styles);
        // The typed text stays in the box even when it was refused.
        EXPECT_EQ(c.box->currentText(), c.text);
    }
    if (qEnvironmentVariableIsSet("VELNOR_GRAB_DIR"))
        e->grab().save(qEnvironmentVariable("VELNOR_GRAB_DIR") + QStringLiteral("/editor-boxes.png"));
    e->close();
}

} // namespace
