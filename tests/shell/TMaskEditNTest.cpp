/*
 * Types into the masked number field and checks its text, both while typing and after leaving.
 * Entering the field arms a pending replacement: the first accepted digit discards the old value,
 * while some keys end the pending state and keep it. Digits collect from the left until a point or
 * comma pushes them against the mask's fixed point, and leaving lays the number out with grouping
 * spaces and two decimals. The fixture supplies the window, a second field to move the focus to,
 * and helpers that send key events.
 */
#include "DialogTestSupport.h"
#include "shell/NumberProcedures.h"
#include "shell/TMaskEditN.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Eleven optional places and one 9 give 12 integer places, then a literal point and two decimals.
// A full text is therefore 15 characters long with the point at index 12, which the expectations
// below rely on.
const QString Mask = QStringLiteral("###########9\\.99;1; ");

struct MaskFixture : ::testing::Test {
    // Declared first because both fields take it as parent during member initialization; it also
    // deletes them.
    QWidget window;
    TMaskEditN *edit = new TMaskEditN(&window);
    QLineEdit *other = new QLineEdit(&window);
    void SetUp() override
    {
        auto *l = new QVBoxLayout(&window);
        l->addWidget(edit);
        l->addWidget(other);
        edit->setEditMask(Mask);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    void enter()
    {
        // Focus goes to the other field first, because setFocus on a field that already has it
        // causes no new entry and would not arm the replacement again.
        other->setFocus(Qt::TabFocusReason);
        edit->setFocus(Qt::TabFocusReason);
    }
    void leave() { other->setFocus(Qt::TabFocusReason); }
    void type(const QString &s)
    {
        for (QChar c : s) {
            // Only digits, minus, point and comma get their own key code. Everything else is sent
            // as Key_A with the real character in the event text.
            const int key = c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                            : c == u'-'  ? Qt::Key_Minus
                            : c == u'.'  ? Qt::Key_Period
                            : c == u','  ? Qt::Key_Comma
                                         : Qt::Key_A;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
    void key(Qt::Key k)
    {
        // Sent without text, as for cursor and editing keys.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
};

} // namespace

TEST_F(MaskFixture, MaskPlaces)
{
    EXPECT_EQ(edit->integerPlaces(), 12);
    EXPECT_EQ(edit->decimalPlaces(), 2);
    // The point and zero decimals are present even when no digit has been typed.
    EXPECT_EQ(edit->emptyLayout(), QString(12, u' ') + QStringLiteral(".00"));
    TMaskEditN wide;
    wide.setEditMask(QStringLiteral("###############9\\.99;1; "));
    EXPECT_EQ(wide.integerPlaces(), 16);
}

TEST_F(MaskFixture, FirstKeyReplacesThenPointRealigns)
{
    edit->setText(QStringLiteral("         777.77"));
    enter();
    EXPECT_TRUE(edit->firstKeyPending());
    type(QStringLiteral("5"));
    // The digit stands at the far left, not beside the point: 1 character and 11 spaces fill the
    // 12 integer places.
    EXPECT_EQ(edit->text(), QStringLiteral("5") + QString(11, u' ') + QStringLiteral(".00"));

    enter();
    type(QStringLiteral("123.45"));
    // The typed point moves "123" against the mask's point, so 9 spaces come before it and "45"
    // overwrites the zeros.
    EXPECT_EQ(edit->text(), QString(9, u' ') + QStringLiteral("123.45"));
    leave();
    EXPECT_EQ(edit->text(), QString(9, u' ') + QStringLiteral("123.45"));
}

TEST_F(MaskFixture, CommaActsAsPoint)
{
    enter();
    type(QStringLiteral("123,45"));
    EXPECT_EQ(edit->text(), QString(9, u' ') + QStringLiteral("123.45"));
}

TEST_F(MaskFixture, LetterChangesNothing)
{
    edit->setText(QString(9, u' ') + QStringLiteral("123.45"));
    enter();
    const QString before = edit->text();
    type(QStringLiteral("x"));
    EXPECT_EQ(edit->text(), before);
    // A character from another keyboard layout may arrive with key code 0, so it has to be
    // rejected by its text.
    QKeyEvent cyr(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ж"));
    QApplication::sendEvent(edit, &cyr);
    EXPECT_EQ(edit->text(), before);

    // A discarded character ("/", a letter) keeps the replacement pending,
    // as do cursor Left, Insert and Help; any other key ends it.
    struct Case {
        Qt::Key key;
        const char *text;
        bool pending;
    } cases[] = {{Qt::Key_Slash, "/", true}, {Qt::Key_A, "x", true}, {Qt::Key_Help, "", true},
                 {Qt::Key_Insert, "", true}, {Qt::Key_Left, "", true}, {Qt::Key_Right, "", false},
                 {Qt::Key_End, "", false}, {Qt::Key_Control, "", false}};
    for (const Case &c : cases) {
        // Every case enters again, because the one before may have ended the pending state.
        enter();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.text));
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->firstKeyPending(), c.pending) << c.text << c.key;
        EXPECT_EQ(edit->text(), before);
    }
}

// Sequences typed through real key clicks from entering the control to
// leaving it: what stays shown while typing and after leaving.
TEST_F(MaskFixture, TypedSequencesGiveTheNumberTyped)
{
    struct Case {
        // The columns are the value before entry, the keys, the text before leaving and the
        // trimmed text afterwards. Typing "1000000" shows it ungrouped at the left, and leaving
        // turns it into "1 000 000.00". In "abc5000.50" the letters are dropped without using up
        // the replacement, so the 5 still clears the old value.
        const char *before, *typed, *whileTyping, *left;
    } cases[] = {
        {"5000.00", "x7", "7           .00", "7.00"},
        {"5000.00", "abc5000.50", "        5000.50", "5 000.50"},
        {"5000.00", "1000000", "1000000     .00", "1 000 000.00"},
        {"", "z-3,5q", "          -3.50", "-3.50"},
        {"5000.00", "  12", "12          .00", "12.00"},
        // A first "." keeps the integer part and starts the decimals.
        {"5000.00", ".5", "       5 000.50", "5 000.50"},
        {"5000.00", ",25", "       5 000.25", "5 000.25"},
        {"", ".5", "           0.50", "0.50"},
    };
    for (const Case &c : cases) {
        // The old value is laid out by the mask first, so the field starts with its grouping
        // spaces, as in "5 000.00".
        edit->setText(FormatByMask(Mask, TextToNumber(QString::fromUtf8(c.before))));
        enter();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.whileTyping)) << c.typed;
        leave();
        EXPECT_EQ(edit->text().trimmed(), QString::fromUtf8(c.left)) << c.typed;
        EXPECT_EQ(edit->text().indexOf(u'.'), 12) << c.typed;
    }
    // Ctrl and the cursor keys still keep the old value for editing.
    for (Qt::Key k : {Qt::Key_Control, Qt::Key_End, Qt::Key_Right}) {
        edit->setText(FormatByMask(Mask, 5000));
        enter();
        QTest::keyClick(edit, k);
        // The "x" is discarded, but the key before it has already ended the replacement, so the
        // old number survives leaving.
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_FALSE(edit->firstKeyPending()) << k;
        leave();
        EXPECT_EQ(edit->text().trimmed(), QStringLiteral("5 000.00")) << k;
    }
}

TEST_F(MaskFixture, EndKeepsOldValueDeleteDoesNot)
{
    edit->setText(QString(9, u' ') + QStringLiteral("123.45"));
    enter();
    key(Qt::Key_End);
    type(QStringLiteral("6"));
    EXPECT_TRUE(edit->text().startsWith(QString(9, u' ') + QStringLiteral("123.45")));
    // The old text has no 6 in it, so this proves that the typed digit was added after the kept
    // value.
    EXPECT_TRUE(edit->text().contains(u'6'));

    edit->setText(QString(9, u' ') + QStringLiteral("123.45"));
    enter();
    key(Qt::Key_Delete);
    // Unlike End, Delete leaves the replacement pending, so the 7 below starts a new number.
    EXPECT_TRUE(edit->firstKeyPending());
    type(QStringLiteral("7"));
    EXPECT_EQ(edit->text(), QStringLiteral("7") + QString(11, u' ') + QStringLiteral(".00"));

    // Home lets the old value be typed over from the left.
    edit->setText(QString(9, u' ') + QStringLiteral("123.45"));
    enter();
    key(Qt::Key_Home);
    EXPECT_FALSE(edit->firstKeyPending());
}

TEST_F(MaskFixture, ExitLaysOut)
{
    struct Case {
        const char *typed, *shown;
    } cases[] = {
        {"1234567", "    1 234 567.00"},
        {"-5", "             -5.00"},
        {"-12.5", "            -12.50"},
        {"0", "           0.00"},
        {".5", "           0.50"},
        {"1234567890.5", "1 234 567 890.50"}, // wider than the mask: whole
    };
    for (const Case &c : cases) {
        edit->setText(QString());
        enter();
        type(QString::fromUtf8(c.typed));
        leave();
        const QString shown = edit->text();
        // Both sides are trimmed, so the leading spaces in the table do not count; the position of
        // the point is checked separately below.
        EXPECT_EQ(shown.trimmed(), QString::fromUtf8(c.shown).trimmed()) << c.typed;
        // The point stands under the mask's point unless the value is wider.
        if (shown.trimmed().size() <= 15) {
            EXPECT_EQ(shown.indexOf(u'.'), 12) << c.typed;
        }
    }
    // Not a number at all: laid out from what the lenient reading gives.
    edit->setText(QStringLiteral("abc"));
    enter();
    leave();
    EXPECT_EQ(edit->text(), QString(11, u' ') + QStringLiteral("0.00"));
}

TEST_F(MaskFixture, BackspaceAndPasteKeepTheLayout)
{
    enter();
    type(QStringLiteral("123.45"));
    key(Qt::Key_Backspace);
    // The deleted decimal becomes a space, so the text keeps its 15 characters; leaving fills it
    // with 0.
    EXPECT_EQ(edit->text(), QString(9, u' ') + QStringLiteral("123.4 "));
    QApplication::clipboard()->setText(QStringLiteral("hello"));
    // Ctrl+V carries the control character 0x16 as its text. The clipboard holds no digit, so the
    // layout must come through unchanged.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(edit, &paste);
    EXPECT_EQ(edit->text(), QString(9, u' ') + QStringLiteral("123.4 "));
    leave();
    EXPECT_EQ(edit->text(), QString(9, u' ') + QStringLiteral("123.40"));
    grabToPng(&window, QStringLiteral("TMaskEditN"));
}

TEST_F(MaskFixture, TypedChangesAreAnnouncedAndCursorKeysAreNot)
{
    // Dialogs learn from textEdited that the user typed a value.
    QStringList edited;
    // Removing the spaces leaves the number alone, so "3", 11 spaces and ".00" is recorded as
    // "3.00". The copy is needed because remove changes the string in place.
    QObject::connect(edit, &QLineEdit::textEdited, [&](const QString &t) { edited << QString(t).remove(u' '); });
    enter();
    type(QStringLiteral("30"));
    EXPECT_EQ(edited, QStringList({QStringLiteral("3.00"), QStringLiteral("30.00")}));
    key(Qt::Key_Left);
    key(Qt::Key_Home);
    type(QStringLiteral("x"));
    // The cursor keys and the rejected letter add nothing to the two typed digits.
    EXPECT_EQ(edited.size(), 2);
    key(Qt::Key_Delete);
    EXPECT_EQ(edited.size(), 3);
    edit->setText(QStringLiteral("5"));
    // QLineEdit does not emit textEdited for setText, so a value set by the program is not taken
    // for typing.
    EXPECT_EQ(edited.size(), 3);
}
