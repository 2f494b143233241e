/*
 * Checks the dialog that builds a table filter from a field, an operator and a value, and the
 * named filters kept in TAB_FIL.DBF. The dialog and its callers share global variables: the field
 * lists must be filled before a form is built, and the form leaves FilterExpression for the table,
 * FilterText for the reader and FilterAccepted for the outcome. A test chooses a field, enters a
 * value and then shows, joins or accepts the condition. Several tests apply the resulting
 * expression to a real table, so its syntax is tried as well as its wording.
 */
#include "EditorTestSupport.h"

#include "output/TFormFilter.h"
#include "shell/TMaskEditN.h"
#include "support/DateClicks.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The field lists are set here because the form fills ListBox1 from them when it is built. A test
// that needs the table DANN.DBF calls people itself.
struct FilterDialog : EditorFolder {
    void SetUp() override
    {
        EditorFolder::SetUp();
        // The four lists run in parallel: one index describes one field in all of them, and
        // FilterFieldCount must agree with their length. Index 3 has type S, whose values come
        // from the lookup table POD.DBF.
        FilterFieldNames = {QStringLiteral("FAM"), QStringLiteral("OKLAD"), QStringLiteral("DR"), QStringLiteral("POD")};
        FilterFieldTitles = {QStringLiteral("Фамилия"), QStringLiteral("Оклад"), QStringLiteral("Дата рождения"),
                             QStringLiteral("Отдел")};
        FilterFieldTypes = {QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("D"), QStringLiteral("S")};
        FilterLookupTables = {QString(), QString(), QString(), QStringLiteral("POD.DBF")};
        FilterFieldCount = 4;
    }
    static void choose(TFormFilter &f, int row)
    {
        f.ListBox1->setCurrentRow(row);
        // Selecting the row alone does not start the entry. ChooseField brings up the control for
        // the field's type: Edit1 for C, MaskEdit1 for N, DateTimePicker1 for D and ComboBox1 for
        // S.
        f.ChooseField();
    }
    // People's table the expressions are tried on.
    QStringList matching(const QString &expression)
    {
        DbfTable t;
        EXPECT_TRUE(t.open(dir.path(), QStringLiteral("DANN.DBF")));
        // The table itself parses the expression here, so a wrongly quoted constant fails with the
        // table's own error text. The names come back in record order.
        EXPECT_TRUE(t.setFilter(expression)) << t.errorText().toStdString();
        QStringList names;
        for (t.first(); !t.eof(); t.next())
            names << t.text(QStringLiteral("FAM"));
        return names;
    }
    void people()
    {
        // The records sit on both sides of the conditions used: two names begin with ИВ, with pay
        // below and above 500, two birth dates lie before the end of 1979, and one name contains
        // an apostrophe.
        table(QStringLiteral("DANN.DBF"),
              {FieldDef(QStringLiteral("FAM"), 'C', 20), FieldDef(QStringLiteral("OKLAD"), 'N', 12, 2),
               FieldDef(QStringLiteral("DR"), 'D')},
              {{QStringLiteral("ИВАНОВ"), 400.0, QDate(1980, 1, 2)},
               {QStringLiteral("ИВАШОВ"), 600.0, QDate(1975, 5, 6)},
               {QStringLiteral("ПЕТРОВ"), 900.0, QDate(1990, 3, 4)},
               {QStringLiteral("O'NEIL"), 100.0, QDate(1970, 1, 1)}});
    }
};

TEST_F(FilterDialog, TextAndNumberConditionsJoinedByAnd)
{
    people();
    TFormFilter f;
    EXPECT_EQ(f.ListBox1->count(), 4);
    // With no condition yet there is nothing to join, so And starts disabled.
    EXPECT_FALSE(f.BitBtnAnd->isEnabled());
    choose(f, 0);
    EXPECT_TRUE(f.Edit1->isVisibleTo(&f));
    // The field list is locked while a value is being entered and opens again with AndClick, so
    // the field cannot change under a half-finished condition.
    EXPECT_FALSE(f.ListBox1->isEnabled());
    typeText(f.Edit1, QStringLiteral("ИВ"));
    f.ShowConditionClick();
    // A typed text becomes a condition on the beginning of the value, which is why the asterisk is
    // added.
    EXPECT_EQ(f.Memo1->toPlainText(), QStringLiteral("Фамилия = 'ИВ*'"));
    f.AndClick();
    EXPECT_TRUE(f.ListBox1->isEnabled());
    choose(f, 1);
    EXPECT_TRUE(f.MaskEdit1->isVisibleTo(&f));
    f.OperatorClick(QStringLiteral(">="));
    EXPECT_EQ(f.LabelOperator->text(), QStringLiteral(">="));
    typeText(f.MaskEdit1, QStringLiteral("500"));
    f.grab().save(pngPath(QStringLiteral("filter_dialog.png")));
    // The second condition was not shown first; accepting has to add it. Joining puts the earlier
    // condition in brackets.
    f.AcceptClick();
    EXPECT_EQ(FilterAccepted, 1);
    // Just the start is compared, which leaves open how the number edit ends its digits. Whether
    // the number is right is decided by the matching below.
    EXPECT_TRUE(FilterExpression.startsWith(QStringLiteral("(FAM = 'ИВ*') and OKLAD >= 500"))) << FilterExpression.toStdString();
    EXPECT_TRUE(FilterText.startsWith(QStringLiteral("(Фамилия = 'ИВ*') И Оклад >= 500")));
    // ИВАНОВ has 400 and fails the second condition, ПЕТРОВ fails the first, and ИВАШОВ with 600
    // meets both.
    EXPECT_EQ(matching(FilterExpression), QStringList{QStringLiteral("ИВАШОВ")});
}

TEST_F(FilterDialog, AcceptRightAfterTypingAddsTheCondition)
{
    TFormFilter f;
    choose(f, 0);
    typeText(f.Edit1, QStringLiteral("ПЕТ"));
    // There was no ShowConditionClick, so the typed value is still pending, and accepting has to
    // turn it into a condition by itself.
    f.AcceptClick();
    EXPECT_EQ(FilterAccepted, 1);
    EXPECT_EQ(FilterExpression, QStringLiteral("FAM = 'ПЕТ*'"));
}

TEST_F(FilterDialog, ReopenedDialogKeepsThePreviousFilter)
{
    // The globals are filled before the form is built, as they are when a caller opens the dialog
    // a second time.
    FilterExpression = QStringLiteral("FAM = 'ИВ*'");
    FilterText = QStringLiteral("Фамилия = 'ИВ*'");
    TFormFilter f;
    EXPECT_EQ(f.Memo1->toPlainText(), FilterText);
    EXPECT_TRUE(f.pendingInput());
    // A field is chosen but no value is typed. Neither this nor the accepting may add an empty
    // condition to the old filter.
    choose(f, 0);
    EXPECT_EQ(FilterExpression, QStringLiteral("FAM = 'ИВ*'"));
    f.AcceptClick();
    EXPECT_EQ(FilterAccepted, 1);
    EXPECT_EQ(FilterExpression, QStringLiteral("FAM = 'ИВ*'"));
}

TEST_F(FilterDialog, NewFilterAndCancel)
{
    FilterExpression = QStringLiteral("FAM = 'ИВ*'");
    FilterText = QStringLiteral("Фамилия = 'ИВ*'");
    TFormFilter f;
    // The shared strings are emptied at once, without waiting for the accept button.
    f.NewFilterClick();
    EXPECT_TRUE(FilterExpression.isEmpty());
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
    f.CancelClick();
    // Cancelling is told to the caller by 0 here; an accepted dialog leaves 1.
    EXPECT_EQ(FilterAccepted, 0);
}

TEST_F(FilterDialog, DateConditionQuotedOnlyInTheExpression)
{
    people();
    TFormFilter f;
    choose(f, 2);
    f.OperatorClick(QStringLiteral("<="));
    f.DateTimePicker1->setDate(QDate(1979, 12, 31));
    f.ShowConditionClick();
    // The table needs the date as a quoted constant, while the readable text shows it plain.
    EXPECT_EQ(FilterExpression, QStringLiteral("DR <= '31.12.1979'"));
    EXPECT_EQ(FilterText, QStringLiteral("Дата рождения <= 31.12.1979"));
    // The birth dates of 1975 and 1970 are before the limit, those of 1980 and 1990 after it.
    EXPECT_EQ(matching(FilterExpression), (QStringList{QStringLiteral("ИВАШОВ"), QStringLiteral("O'NEIL")}));
}

// A date typed by a clerk, with or without points, from wherever the click
// lands, is the condition's date.
TEST_F(FilterDialog, TypedDateIsTheConditionsDate)
{
    people();
    TFormFilter f;
    f.show();
    // Clicks, typing and Tab depend on the keyboard focus, which needs an active window.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    choose(f, 2);
    f.OperatorClick(QStringLiteral("<="));
    // The two cases differ in the part of the date that is clicked first and in whether the points
    // are typed. Both must give the same day.
    const struct {
        DateClicks::Part click;
        const char *typed;
    } cases[] = {{DateClicks::Part::Year, "31.12.1979"}, {DateClicks::Part::Month, "31121979"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Set back to another date, so that the second case cannot pass with what the first one
        // left.
        f.DateTimePicker1->setDate(QDate(2000, 1, 1));
        DateClicks::clickOn(f.DateTimePicker1, c.click);
        QTest::keyClicks(f.DateTimePicker1, c.typed);
        // Tab leaves the date edit as a user would, and the entry has to be complete by then.
        QTest::keyClick(f.DateTimePicker1, Qt::Key_Tab);
        EXPECT_FALSE(f.DateTimePicker1->hasFocus());
        f.ShowConditionClick();
        // The expression is one condition in the second round too, so showing again replaces the
        // pending condition instead of joining another.
        EXPECT_EQ(FilterExpression, QStringLiteral("DR <= '31.12.1979'"));
    }
}

TEST_F(FilterDialog, ApostropheInATypedValueStaysOneTextConstant)
{
    people();
    TFormFilter f;
    choose(f, 0);
    typeText(f.Edit1, QStringLiteral("O'N"));
    f.AcceptClick();
    // A single apostrophe would end the constant after the O. Doubled, it stands for itself, and
    // the table finds O'NEIL.
    EXPECT_EQ(FilterExpression, QStringLiteral("FAM = 'O''N*'"));
    EXPECT_EQ(matching(FilterExpression), QStringList{QStringLiteral("O'NEIL")});
}

TEST_F(FilterDialog, LookupFieldListsTheReferenceTableAndAMissingOneIsReported)
{
    TFormFilter f;
    choose(f, 3);
    // POD.DBF does not exist yet. The missing table gives one message and an empty list, and the
    // dialog stays usable.
    EXPECT_EQ(f.ComboBox1->count(), 0);
    ASSERT_EQ(messages.size(), 1);

    table(QStringLiteral("POD.DBF"), {FieldDef(QStringLiteral("POD"), 'C', 10)},
          {{QStringLiteral("Бухгалтерия")}, {QStringLiteral("Склад")}});
    messages.clear();
    // The table is there now, and a new form starts again with an open field list.
    TFormFilter g;
    choose(g, 3);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(g.ComboBox1->count(), 2);
    g.ComboBox1->setCurrentIndex(1);
    g.AcceptClick();
    // A value picked from the list is complete, so it is quoted without the asterisk that a typed
    // text gets.
    EXPECT_EQ(FilterExpression, QStringLiteral("POD = 'Склад'"));
    EXPECT_EQ(FilterText, QStringLiteral("Отдел = 'Склад'"));
}

TEST_F(FilterDialog, SavedFiltersSaveLoadDelete)
{
    {
        TFormFilter f;
        f.LoadClick(); // no table yet
        EXPECT_EQ(DialogLine1, QStringLiteral(" Нет введенных таблиц "));
        EXPECT_FALSE(f.ListBox2->isEnabled());
    }
    {
        TFormFilter f;
        choose(f, 0);
        typeText(f.Edit1, QStringLiteral("ИВ"));
        f.CreateClick();
        EXPECT_TRUE(f.EditName->isEnabled());
        f.SaveClick(); // empty name: nothing stored
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("TAB_FIL.DBF"))));
        f.EditName->setText(QStringLiteral("Ивановы"));
        // The blanks around the heading must be gone in the stored TZAG.
        f.Memo2->setPlainText(QStringLiteral("  Список Ивановых  "));
        f.SaveClick();
        // A saved filter closes the name edit again. After the refusal further down it stays
        // enabled, so the name and filter are still there to work on.
        EXPECT_FALSE(f.EditName->isEnabled());
        // A filter whose expression does not fit its column is refused with
        // a message, not stored cut (it would load as another condition).
        f.NewFilterClick();
        choose(f, 0);
        // The expression adds 9 characters to the value, FAM = ' before it and *' after it, which
        // makes 309 for a column of 250.
        f.Edit1->setText(QString(300, u'Я'));
        f.CreateClick();
        f.EditName->setText(QStringLiteral("Длинный"));
        messages.clear();
        f.SaveClick();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("не сохранён"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("TFIL2 длиннее 250"))) << messages[0].toStdString();
        EXPECT_TRUE(f.EditName->isEnabled());
        // One that just fits is stored whole.
        f.NewFilterClick();
        choose(f, 0);
        // The expression has 236 + 9 = 245 characters and the readable text 236 + 13 = 249, so
        // both fit into 250.
        f.Edit1->setText(QString(236, u'Я'));
        f.CreateClick();
        f.EditName->setText(QStringLiteral("Длинный"));
        messages.clear();
        f.SaveClick();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    }
    DbfTable t;
    ASSERT_TRUE(t.open(dir.path(), QStringLiteral("TAB_FIL.DBF")));
    // Three saves with a name were tried, and the refused one must not have left a record.
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.text(QStringLiteral("TNAME")), QStringLiteral("Ивановы"));
    EXPECT_EQ(t.text(QStringLiteral("TZAG")), QStringLiteral("Список Ивановых"));
    EXPECT_EQ(t.text(QStringLiteral("TFIL2")), QStringLiteral("FAM = 'ИВ*'"));
    t.next();
    const QString whole = t.text(QStringLiteral("TFIL2"));
    EXPECT_LE(whole.size(), 250);
    EXPECT_TRUE(whole.endsWith(QString(236, u'Я') + QStringLiteral("*'"))) << whole.toStdString();
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();

    // Emptied so that the values checked after loading can come from the table alone.
    FilterExpression.clear();
    FilterText.clear();
    {
        TFormFilter f;
        f.LoadClick();
        ASSERT_EQ(f.ListBox2->count(), 2);
        f.ListBox2->setCurrentRow(0);
        f.SavedListChoose();
        EXPECT_EQ(FilterExpression, QStringLiteral("FAM = 'ИВ*'"));
        EXPECT_EQ(FilterText, QStringLiteral("Фамилия = 'ИВ*'"));
        EXPECT_EQ(FilterHeading, QStringLiteral("Список Ивановых"));
        // A loaded filter counts as finished, so accepting it does not add the value of an edit.
        EXPECT_FALSE(f.pendingInput());
        f.AcceptClick();
        EXPECT_EQ(FilterAccepted, 1);
        EXPECT_EQ(FilterHeading, QStringLiteral("Список Ивановых"));

        TFormFilter g;
        // After DeleteClick the choice of a row deletes that filter instead of loading it.
        g.DeleteClick();
        g.ListBox2->setCurrentRow(0);
        g.SavedListChoose();
        // The list is emptied after the deletion although one filter is still stored, as the
        // record count below shows.
        EXPECT_EQ(g.ListBox2->count(), 0);
    }
    ASSERT_TRUE(t.open(dir.path(), QStringLiteral("TAB_FIL.DBF")));
    EXPECT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t.text(QStringLiteral("TNAME")), QStringLiteral("Длинный"));
}

// Around the column width: every saved filter loads back exactly as it was
// saved, or was refused with a message when saved.
TEST_F(FilterDialog, SavedFiltersLoadBackAsSavedOrAreRefused)
{
    int saved = 0;
    // The lengths lie close together around the limit, where a count that is off by one would
    // show.
    for (const int length : {1, 120, 236, 237, 238, 240, 241, 248, 260, 400}) {
        TFormFilter f;
        f.NewFilterClick();
        choose(f, 0);
        f.Edit1->setText(QString(length, u'7'));
        f.CreateClick();
        // Kept before saving, because the global is cleared and filled again from the table
        // further down.
        const QString expression = FilterExpression;
        f.EditName->setText(QStringLiteral("F%1").arg(length));
        messages.clear();
        f.SaveClick();
        EXPECT_TRUE(expression.contains(QString(length, u'7'))) << length;
        // Both strings have to fit. For 238, 240 and 241 sevens the expression alone would, with
        // 247, 249 and 250 characters, but the readable text has 251 or more.
        const bool fits = expression.size() <= 250 && FilterText.size() <= 250;
        EXPECT_EQ(messages.isEmpty(), fits) << length;
        if (!fits)
            continue;
        ++saved;
        FilterExpression.clear();
        TFormFilter g;
        g.LoadClick();
        ASSERT_EQ(g.ListBox2->count(), saved);
        // Saved filters are listed in the order they were stored, so the newest is the last row.
        g.ListBox2->setCurrentRow(saved - 1);
        g.SavedListChoose();
        EXPECT_EQ(FilterExpression, expression) << length;
    }
    EXPECT_EQ(saved, 4); // up to 237 sevens: the readable text "Фамилия = '…*'" is 13 more
}

TEST_F(FilterDialog, RunsModallyThroughTheAnswerer)
{
    // Plays the user while the dialog runs modally; the click on the accept button ends it and
    // lets RunFilterDialog return.
    answer = [](QDialog *d) {
        auto *f = qobject_cast<TFormFilter *>(d);
        f->ListBox1->setCurrentRow(0);
        f->ChooseField();
        typeText(f->Edit1, QStringLiteral("А"));
        QTest::mouseClick(f->BitBtnAccept, Qt::LeftButton);
    };
    EXPECT_EQ(RunFilterDialog(), 1);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TFormFilter")});
    EXPECT_EQ(FilterExpression, QStringLiteral("FAM = 'А*'"));
}

} // namespace
