// The user documents of a new installation, run as their windows run them:
// a fresh data folder is laid out, a row goes out through the record
// hand-off, the shipped form is answered by typing and pressing its
// buttons, and what it leaves in "doc_frm" is checked and stored back.
#include "StarterDocumentsSupport.h"
#include "platform/os/DiskIo.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// What the user does in the form before pressing "Записать".
using Actions = std::function<void(ShippedForm &)>;

// One scenario of a row form, shared by several tests. The fields, values and stored lists run in
// parallel by column index: makeRow gets the first two together, and the final comparison reads
// stored[i] for each field i, so a column added to one list has to be added to all three or the
// index runs past the end.
struct RowCase
{
    const char *base;       // the form files base + 1..4 + ".frm"
    FieldDefs fields;       // the row's table
    QVariantList values;    // its one row
    Actions actions;        // typing in the form
    const char *answer;     // the exact "doc_frm", value lines joined by "\n"
    QVariantList stored;    // the row after the hand-off applied the answer
};

// The date the rows start with. The dates typed into the forms are chosen to differ from it, so a
// date column still holding 01.03.2024 afterwards is one the form left alone.
const QDate Mar1(2024, 3, 1);

// The vacations table of the card.
const FieldDefs VacationFields{{"KOD", 'N', 10}, {"DATA1", 'D', 8},   {"KOL_D", 'N', 3}, {"DATA2", 'D', 8},
                               {"OTPER", 'C', 20}, {"S_DATA1", 'D', 8}, {"S_DATA2", 'D', 8}, {"OTP", 'C', 10},
                               {"DATA3", 'D', 8}, {"OTP_P", 'C', 2},   {"MET_T", 'C', 1}};

// The order matters to callers: front() is taken as the vacation case, and the refusal test picks
// index 0 for "otp" and index 3 for "kom". New cases belong at the end, or those indexes must move
// with them.
std::vector<RowCase> rowCases()
{
    // An answer has one line per field, "#NAME.ЗНАЧЕНИЕ.|value|". A column without a line keeps
    // what the row had, which is why the stored list can hold values the answer never mentions,
    // such as DAT "0324" in the "boll" case.
    return {
        // A vacation: days counted from the span when left at 0, the
        // timesheet code from the kind, empty dates stay empty.
        {"otp",
         VacationFields,
         {7, Mar1, 1, Mar1, QString(), QVariant(), QVariant(), QString(), Mar1, QString(), QString()},
         [](ShippedForm &f) {
             // Both ends count as days: 4 to 17 March is 17 - 4 + 1 = 14, the KOL_D expected in
             // the answer since Edit1 is typed as 0.
             f.setDate("DateTimePicker1", QDate(2024, 3, 4));
             f.setDate("DateTimePicker2", QDate(2024, 3, 17));
             f.type("Edit1", "0");
             f.choose("ComboBox1", "трудовой");
             f.type("Edit2", "01.03.2023");
             f.type("Edit3", "29.02.2024");
             f.type("Edit4", "12-к");
             // Emptying the field leaves DATA3 out of the answer altogether, so the stored row
             // still shows the 01.03.2024 it began with. The study leave below does not touch this
             // field and gets a DATA3 line.
             f.type("Edit5", "");
         },
         "#DATA1.ЗНАЧЕНИЕ.|04.03.2024|\n#DATA2.ЗНАЧЕНИЕ.|17.03.2024|\n#KOL_D.ЗНАЧЕНИЕ.|14|\n"
         "#OTPER.ЗНАЧЕНИЕ.|трудовой|\n#S_DATA1.ЗНАЧЕНИЕ.|01.03.2023|\n#S_DATA2.ЗНАЧЕНИЕ.|29.02.2024|\n"
         "#OTP.ЗНАЧЕНИЕ.|12-к|\n#OTP_P.ЗНАЧЕНИЕ.|ОТ|\n",
         {7, QDate(2024, 3, 4), 14, QDate(2024, 3, 17), q("трудовой"), QDate(2023, 3, 1), QDate(2024, 2, 29),
          q("12-к"), Mar1, q("ОТ"), QString()}},
        // A study leave keeps the typed days and gets its own code.
        {"otp",
         VacationFields,
         {7, Mar1, 1, Mar1, q("учебный"), QVariant(), QVariant(), q("3"), Mar1, q("ОТ"), QString()},
         [](ShippedForm &f) {
             // The start is not touched, so it comes back from the row as 01.03.2024. The span to
             // 10 March would be 10 days, which makes the typed 6 below distinguishable from a
             // computed count.
             f.setDate("DateTimePicker2", QDate(2024, 3, 10));
             f.type("Edit1", "6");
         },
         "#DATA1.ЗНАЧЕНИЕ.|01.03.2024|\n#DATA2.ЗНАЧЕНИЕ.|10.03.2024|\n#KOL_D.ЗНАЧЕНИЕ.|6|\n"
         "#OTPER.ЗНАЧЕНИЕ.|учебный|\n"
         "#OTP.ЗНАЧЕНИЕ.|3|\n#DATA3.ЗНАЧЕНИЕ.|01.03.2024|\n#OTP_P.ЗНАЧЕНИЕ.|УЧ|\n",
         {7, Mar1, 6, QDate(2024, 3, 10), q("учебный"), QVariant(), QVariant(), q("3"), Mar1, q("УЧ"), QString()}},
        {"boll",
         {{"KOD", 'N', 10}, {"DATA1", 'D', 8}, {"DATA2", 'D', 8}, {"KOL_D", 'N', 3}, {"NBOL", 'C', 15},
          {"MET", 'C', 1}, {"DIAG", 'C', 50}, {"DAT", 'C', 4}, {"MET_T", 'C', 1}},
         {7, Mar1, Mar1, 1, QString(), q("1"), QString(), q("0324"), QString()},
         [](ShippedForm &f) {
             f.setDate("DateTimePicker1", QDate(2024, 3, 11));
             f.setDate("DateTimePicker2", QDate(2024, 3, 15));
             // Zero asks for the computed count again: 11 to 15 March is 5 days with both ends
             // included.
             f.type("Edit1", "0");
             f.type("Edit2", "АБ 123456");
             f.type("Edit4", "ОРВИ");
         },
         "#DATA1.ЗНАЧЕНИЕ.|11.03.2024|\n#DATA2.ЗНАЧЕНИЕ.|15.03.2024|\n#KOL_D.ЗНАЧЕНИЕ.|5|\n"
         "#NBOL.ЗНАЧЕНИЕ.|АБ 123456|\n#MET.ЗНАЧЕНИЕ.|1|\n#DIAG.ЗНАЧЕНИЕ.|ОРВИ|\n",
         {7, QDate(2024, 3, 11), QDate(2024, 3, 15), 5, q("АБ 123456"), q("1"), q("ОРВИ"), q("0324"), QString()}},
        {"kom",
         {{"KOD", 'N', 10}, {"DATA1", 'D', 8}, {"DATA2", 'D', 8}, {"NOMKOM", 'C', 10}, {"DATA3", 'D', 8},
          {"KOM", 'C', 50}, {"MET_T", 'C', 1}},
         {7, Mar1, Mar1, QString(), Mar1, QString(), QString()},
         [](ShippedForm &f) {
             // Just the end is set, so the DATA1 line in the answer shows that the form returns
             // the start it read from the row.
             f.setDate("DateTimePicker2", QDate(2024, 3, 3));
             f.type("Edit1", "15");
             f.type("Edit2", "28.02.2024");
             f.type("Edit3", "Самарканд, филиал");
         },
         "#DATA1.ЗНАЧЕНИЕ.|01.03.2024|\n#DATA2.ЗНАЧЕНИЕ.|03.03.2024|\n#NOMKOM.ЗНАЧЕНИЕ.|15|\n"
         "#DATA3.ЗНАЧЕНИЕ.|28.02.2024|\n#KOM.ЗНАЧЕНИЕ.|Самарканд, филиал|\n",
         {7, Mar1, QDate(2024, 3, 3), q("15"), QDate(2024, 2, 28), q("Самарканд, филиал"), QString()}},
        // An earlier appointment row; the salary keeps its decimals.
        {"Nazn",
         {{"KOD", 'N', 10}, {"POD", 'C', 50}, {"DOL", 'C', 40}, {"KDOL", 'C', 3}, {"DOL1", 'F', 12, 2},
          {"D_DOL", 'D', 8}, {"RAZR", 'N', 2}, {"KLAS", 'N', 2}, {"B_KOD", 'C', 2}, {"BB_K", 'C', 2},
          {"MET_T", 'C', 1}, {"METKA", 'C', 1}, {"KNET", 'C', 2}, {"FOTO", 'C', 20}, {"OSN", 'C', 20},
          {"DATA1", 'D', 8}},
         {7, q("Бухгалтерия"), q("Бухгалтер"), q("002"), 3000.0, QDate(2020, 1, 15), 8, 2, q("01"), q("01"),
          QString(), QString(), QString(), QString(), q("5"), QDate(2020, 1, 14)},
         [](ShippedForm &f) {
             // The post is renamed but KDOL is answered as "002", unchanged: the code does not
             // follow the typed name.
             f.type("Edit1", "Главный бухгалтер");
             // The column has two decimals, yet the answer carries the number as "4500.5" without
             // a padding zero, and the row must read back as 4500.5.
             f.type("MaskEditN1", "4500.5");
             // As with the vacation's last field, an emptied date gives no DATA1 line, and the row
             // keeps 14.01.2020.
             f.type("Edit9", "");
         },
         "#D_DOL.ЗНАЧЕНИЕ.|15.01.2020|\n#DOL.ЗНАЧЕНИЕ.|Главный бухгалтер|\n#KDOL.ЗНАЧЕНИЕ.|002|\n"
         "#POD.ЗНАЧЕНИЕ.|Бухгалтерия|\n#B_KOD.ЗНАЧЕНИЕ.|01|\n#BB_K.ЗНАЧЕНИЕ.|01|\n#DOL1.ЗНАЧЕНИЕ.|4500.5|\n"
         "#RAZR.ЗНАЧЕНИЕ.|8|\n#KLAS.ЗНАЧЕНИЕ.|2|\n#OSN.ЗНАЧЕНИЕ.|5|\n",
         {7, q("Бухгалтерия"), q("Главный бухгалтер"), q("002"), 4500.5, QDate(2020, 1, 15), 8, 2, q("01"),
          q("01"), QString(), QString(), QString(), QString(), q("5"), QDate(2020, 1, 14)}},
        // The dismissal row as the card inserts it.
        {"uvol",
         {{"KOD", 'N', 10}, {"POD", 'C', 50}, {"DOL", 'C', 40}, {"D_DOL", 'D', 8}, {"OSN", 'C', 20},
          {"DATA1", 'D', 8}},
         {7, QString(), q("Уволен"), Mar1, QString(), Mar1},
         [](ShippedForm &f) {
             // The two dates differ from each other and from the row's own, so swapped or ignored
             // pickers would show in the answer. POD and DOL have no line, which keeps "Уволен" in
             // the row.
             f.setDate("DateTimePicker1", QDate(2024, 3, 20));
             f.type("Edit2", "44-у");
             f.setDate("DateTimePicker2", QDate(2024, 3, 19));
         },
         "#D_DOL.ЗНАЧЕНИЕ.|20.03.2024|\n#OSN.ЗНАЧЕНИЕ.|44-у|\n#DATA1.ЗНАЧЕНИЕ.|19.03.2024|\n",
         {7, QString(), q("Уволен"), QDate(2024, 3, 20), q("44-у"), QDate(2024, 3, 19)}},
        // A staff-schedule row: the code is shown, never written.
        {"kr_dol",
         {{"DOL", 'C', 40}, {"DOL1", 'N', 10, 2}, {"RAZR", 'N', 2}, {"KLAS", 'N', 2}, {"KAT", 'C', 10},
          {"STAT", 'N', 5, 2}, {"S_STAT", 'N', 5, 2}, {"KDOL", 'C', 3}, {"COLOR", 'C', 15}, {"COLOR1", 'C', 15}},
         {q("Новая должность"), 0.0, 0, 0, QString(), 1.0, 0.0, q("004"), QString(), QString()},
         [](ShippedForm &f) {
             // Untouched fields are answered too: KLAS and S_STAT as 0 and the empty KAT as "||".
             // KDOL and COLOR1 get no line, so the row keeps their values.
             f.type("Edit2", "Инженер");
             f.type("MaskEditN1", "2750");
             f.type("Edit3", "9");
             f.type("MaskEditN2", "1.5");
             f.choose("ComboBox1", "СИНИЙ");
         },
         "#DOL.ЗНАЧЕНИЕ.|Инженер|\n#DOL1.ЗНАЧЕНИЕ.|2750|\n#RAZR.ЗНАЧЕНИЕ.|9|\n#KLAS.ЗНАЧЕНИЕ.|0|\n"
         "#KAT.ЗНАЧЕНИЕ.||\n#STAT.ЗНАЧЕНИЕ.|1.5|\n#S_STAT.ЗНАЧЕНИЕ.|0|\n#COLOR.ЗНАЧЕНИЕ.|СИНИЙ|\n",
         {q("Инженер"), 2750.0, 9, 0, QString(), 1.5, 0.0, q("004"), q("СИНИЙ"), QString()}},
    };
}

} // namespace

// Takes each scenario through the full circle: row to hand-off files, form, "doc_frm", and back
// into the same row. The answer is compared before it is applied, because applying it removes the
// file.
TEST(StarterDocuments, RowFormsAnswerTheirWindows)
{
    for (const RowCase &c : rowCases()) {
        SCOPED_TRACE(c.base);
        // A folder of its own per case keeps the files and messages of one form from being counted
        // against the next.
        FreshData fresh;
        DbfTable row;
        fresh.makeRow(row, c.fields, c.values);
        // Must come before the form is built, since the form takes its starting values from what
        // is handed off here. A failed ASSERT ends the whole test, not just this case.
        ASSERT_TRUE(WriteRecordBuffer(row));
        {
            // The inner block destroys the form before its answer is read and applied, so what is
            // checked below is what a closed window left on disk.
            ShippedForm f(QString::fromUtf8(c.base));
            ASSERT_TRUE(f.window && f.window->formReady()) << fresh.messages.join(u'\n').toStdString();
            f.show();
            // The first field has the focus once the window is shown.
            EXPECT_FALSE(fresh.exists("CheckF"));
            // Asked of the application rather than the form, so a focus that landed in no widget,
            // on a button or in another window fails one of the checks that follow.
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_FALSE(focused->inherits("QPushButton"));
            EXPECT_TRUE(f.window->isAncestorOf(focused));
            c.actions(f);
            // The picture has to be taken here, with the fields filled in, because the next press
            // closes the window.
            f.shot(c.base);
            f.press("BitBtn1");
            EXPECT_TRUE(f.closed());
        }
        EXPECT_TRUE(fresh.messages.isEmpty()) << fresh.messages.join(u'\n').toStdString();
        // Line ends are brought to "\n" so the expected text can be written that way. The rest is
        // compared exactly: a missing, extra or reordered line fails.
        EXPECT_EQ(fresh.read("doc_frm").replace(q("\r\n"), q("\n")), q(c.answer));
        // Applies to the table that is still open from the hand-off. The answer file must be gone
        // afterwards, so it cannot be taken for the answer of a later form.
        ASSERT_TRUE(ApplyRecordForm(row));
        EXPECT_FALSE(fresh.exists("doc_frm"));
        for (int i = 0; i < c.fields.size(); ++i) {
            const QVariant want = c.stored[i];
            const QVariant got = row.value(i);
            // Picks the comparison by expected value and column type. Dates go first because an
            // empty date is an invalid QVariant, which the text branch would otherwise take; two
            // invalid dates compare equal. Text is trimmed so that padding to the column width
            // does not count. What remains is numeric and compared as double, so an expected 14
            // matches 14.0.
            if (want.typeId() == QMetaType::QDate || c.fields[i].type == 'D')
                EXPECT_EQ(got.toDate(), want.toDate()) << c.fields[i].name.toStdString();
            else if (want.typeId() == QMetaType::QString || !want.isValid())
                EXPECT_EQ(row.text(i).trimmed(), want.toString()) << c.fields[i].name.toStdString();
            else
                EXPECT_DOUBLE_EQ(got.toDouble(), want.toDouble()) << c.fields[i].name.toStdString();
        }
    }
}

TEST(StarterDocuments, CancelAndEscLeaveNoAnswer)
{
    // Kept in a local because the loop below recognises the first case by its address, which works
    // only while both sides refer to the same vector.
    const std::vector<RowCase> cases = rowCases();
    for (const RowCase &c : cases) {
        // Esc is the window's own; once is enough.
        std::vector<bool> ways{false};
        // The first case is run twice, once by the button and once by Esc; the others go through
        // the button alone. With seven scenarios that makes eight runs.
        if (&c == &cases.front())
            ways.push_back(true);
        for (bool esc : ways) {
            SCOPED_TRACE(std::string(c.base) + (esc ? " Esc" : " Отказ"));
            FreshData fresh;
            DbfTable row;
            fresh.makeRow(row, c.fields, c.values);
            ASSERT_TRUE(WriteRecordBuffer(row));
            ShippedForm f(QString::fromUtf8(c.base));
            f.show();
            // Before the cancel button the fields are filled in as for a real answer, so there is
            // input to throw away. Esc is pressed on an untouched form.
            if (!esc)
                c.actions(f);
            if (esc)
                f.escape();
            else
                f.press("BitBtn2");
            EXPECT_TRUE(f.closed());
            // No file at all is expected, not an empty one, and closing without an answer must not
            // bring up a message either.
            EXPECT_FALSE(fresh.exists("doc_frm"));
            EXPECT_TRUE(fresh.messages.isEmpty()) << fresh.messages.join(u'\n').toStdString();
        }
    }
}

// An older form's answer that the disk will not let go stops the hand-off:
// the next form could otherwise be taken to have given it.
TEST(StarterDocuments, AnOlderAnswerThatCannotBeRemovedStopsTheHandOff)
{
    // The vector needs a name: the reference below points into it and would dangle if taken from
    // the temporary that rowCases() returns.
    const std::vector<RowCase> cases = rowCases();
    const RowCase &c = cases.front();
    FreshData fresh;
    DbfTable row;
    fresh.makeRow(row, c.fields, c.values);
    // Written before the fault plan is set, so the preparation itself runs on a disk that works
    // normally. The field named in it belongs to no column of the vacation row.
    fresh.write(QStringLiteral("doc_frm"), QStringLiteral("#FIO.ЗНАЧЕНИЕ.|старый ответ|"));
    // The plan is handed over by address, so it has to outlive the time it is installed; it is
    // taken out again before this function ends.
    DiskIo::FaultPlan plan;
    plan.calls = DiskIo::FaultPlan::Remove;
    // The error code decides the wording: EACCES is what makes the message speak of a missing
    // right to write, which is looked for below.
    plan.error = EACCES;
    plan.sticky = true;
    DiskIo::setFaultPlan(&plan);
    // The result is kept and judged later, so the plan is withdrawn straight after the one call
    // under test and the checks and the folder's cleanup meet a working disk.
    const bool written = WriteRecordBuffer(row);
    DiskIo::setFaultPlan(nullptr);
    EXPECT_FALSE(written);
    EXPECT_TRUE(fresh.exists("doc_frm"));
    // Exactly one message with this text: the user is told why the hand-off stopped, and told
    // once.
    EXPECT_EQ(fresh.messages.filter(QStringLiteral("нет права на запись")).size(), 1)
        << fresh.messages.join(u'\n').toStdString();
}

// Presses the first button with bad input, expects a message and an open window, then corrects the
// same form and presses again. The second half shows that a refusal leaves the form usable.
TEST(StarterDocuments, RowFormsRefuseAnEndBeforeTheStartAndAWrongDate)
{
    struct Case
    {
        const char *base;
        Actions actions;
        // A fragment to look for in the messages, not the whole text. For the impossible date it
        // is the typed value itself, so the user can see which entry was refused.
        const char *message;
    } cases[] = {
        {"otp",
         [](ShippedForm &f) {
             // The end is a single day before the start, the nearest wrong span; the rows of
             // rowCases() show that equal or later ends are accepted.
             f.setDate("DateTimePicker1", QDate(2024, 3, 10));
             f.setDate("DateTimePicker2", QDate(2024, 3, 9));
         },
         "Дата окончания раньше даты начала"},
        {"kom",
         [](ShippedForm &f) {
             f.setDate("DateTimePicker1", QDate(2024, 3, 10));
             f.setDate("DateTimePicker2", QDate(2024, 3, 1));
         },
         "Дата окончания раньше даты начала"},
        {"otp", [](ShippedForm &f) { f.type("Edit2", "31.02.2023"); }, "31.02.2023"},
    };
    // These are copies on purpose, since the vector they come from is gone at the end of the
    // statement. The indexes rely on the order in rowCases(): 0 is the first "otp", 3 is "kom".
    const RowCase vacation = rowCases()[0];
    const RowCase trip = rowCases()[3];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        // Wrapping the name in a QByteArray compares the characters; comparing two const char
        // pointers directly would compare addresses.
        const RowCase &rc = QByteArray(c.base) == "kom" ? trip : vacation;
        FreshData fresh;
        DbfTable row;
        fresh.makeRow(row, rc.fields, rc.values);
        ASSERT_TRUE(WriteRecordBuffer(row));
        ShippedForm f(QString::fromUtf8(c.base));
        f.show();
        c.actions(f);
        f.press("BitBtn1");
        EXPECT_FALSE(f.closed()) << "the form stays open to be corrected";
        EXPECT_FALSE(fresh.exists("doc_frm"));
        ASSERT_FALSE(fresh.messages.isEmpty());
        EXPECT_TRUE(fresh.messages.join(u'\n').contains(q(c.message))) << fresh.messages.join(u'\n').toStdString();
        // Corrected, it answers.
        fresh.messages.clear();
        // Set in all three cases, also where the dates were not at fault, so that one expected
        // DATA2 line fits both forms.
        f.setDate("DateTimePicker1", QDate(2024, 3, 1));
        f.setDate("DateTimePicker2", QDate(2024, 3, 12));
        // In the vacation form this field may hold the impossible date, so it is emptied. In "kom"
        // the same name is the order date, already valid from the row, and is left as it is.
        if (QByteArray(c.base) == "otp")
            f.type("Edit2", "");
        f.press("BitBtn1");
        EXPECT_TRUE(f.closed());
        // The new end date in the answer proves that the corrected values were used and not those
        // of the refused attempt.
        EXPECT_TRUE(fresh.read("doc_frm").contains(q("#DATA2.ЗНАЧЕНИЕ.|12.03.2024|")));
    }
}

namespace {

// A section form works on the employee's rows in a table of its own. Its inputs are matched to
// columns by position: with the key at index 0, Edit1 is field 1, Edit2 is field 2 and so on,
// which is how typeRow() fills them.
struct SectionCase
{
    const char *base;
    const char *table;
    FieldDefs fields; // KOD first
    // Expected text of Label1, and also the mark by which the test recognises the "SUMMA" case and
    // ends it early.
    const char *firstCaption;
};

// The first entry is the one run through all buttons. "kr_nag" appears twice with different
// columns, which shows that the form builds its captions from the table it finds.
std::vector<SectionCase> sectionCases()
{
    return {
        {"kr_voe", "VOEN.DBF",
         {{"KOD", 'N', 11}, {"GRUP", 'C', 20}, {"KATEG", 'C', 10}, {"SOSTAV", 'C', 20}, {"ZVAN", 'C', 30},
          {"VUS", 'C', 10}, {"GODN", 'C', 10}, {"VOENK", 'C', 60}, {"SPUCH", 'C', 20}},
         "Группа учета"},
        {"kr_sem", "SPOLS.DBF",
         {{"KOD", 'N', 11}, {"SPOL", 'C', 20}, {"ROD", 'C', 20}, {"FIO", 'C', 40}, {"GR", 'D', 8}, {"RAB", 'C', 60}},
         "Семейное положение"},
        {"kr_obr", "OBRS.DBF",
         {{"KOD", 'N', 11}, {"VID", 'C', 30}, {"UCHZ", 'C', 60}, {"SPEC", 'C', 50}, {"KVAL", 'C', 40},
          {"DIPLOM", 'C', 20}, {"GOD", 'C', 4}},
         "Образование"},
        {"kr_ates", "ATEST.DBF",
         {{"KOD", 'N', 11}, {"DATA", 'D', 8}, {"REZ", 'C', 60}, {"OSN", 'C', 30}, {"DATA_SL", 'D', 8}},
         "Дата аттестации"},
        {"kr_nag", "NAGR.DBF", {{"KOD", 'N', 11}, {"NAGR", 'C', 60}, {"OSN", 'C', 30}, {"DATA", 'D', 8}},
         "Поощрение, награда"},
        {"kr_lich", "LICEN.DBF",
         {{"KOD", 'N', 11}, {"NAME", 'C', 60}, {"NOM", 'C', 20}, {"DATA1", 'D', 8}, {"DATA2", 'D', 8},
          {"KEM", 'C', 60}},
         "Лицензия, сертификат"},
        // A table with a column no caption is known for shows its name.
        {"kr_nag", "NAGR.DBF", {{"KOD", 'N', 11}, {"SUMMA", 'N', 10, 2}, {"NAGR", 'C', 60}}, "SUMMA"},
    };
}

// The card context of an open card: its key in ERROR.DBF and the work copy.
void openCardContext(FreshData &fresh, int kod)
{
    // Both tables go into the folder's root, not into fresh.data() where the base tables are. The
    // name and work book number printed by the forms come from here, so "Петрова А.В." in a window
    // title shows that this copy was read. Call it before opening a form or running a print.
    DbfTable ctx;
    FreshData::makeTable(ctx, fresh.dir.path(), q("ERROR.DBF"),
                         {{"Kod", 'I', 4}, {"LK", 'C', 5}, {"fio", 'C', 20}, {"error", 'I', 4}, {"Dbf", 'C', 16}},
                         {{kod, q("12"), QVariant(), QVariant(), QVariant()}});
    DbfTable copy;
    FreshData::makeTable(copy, fresh.dir.path(), q("DANN.DBF"),
                         {{"KOD", 'N', 10}, {"FIO", 'C', 25}, {"TRUK", 'C', 12}},
                         {{kod, q("Петрова А.В."), q("ТК-123")}});
}

// A value a user would type into the field's input, told apart by a mark.
QString typed(const FieldDef &f, int mark)
{
    // The mark becomes the day: 2 gives "02.06.2020". It therefore has to stay within 1 to 30, the
    // days of June.
    if (f.type == 'D')
        return QDate(2020, 6, mark).toString(q("dd.MM.yyyy"));
    if (f.type == 'N')
        return QString::number(mark * 10);
    // Three letters and the mark, so GRUP with mark 1 gives "GRU1". With a one-digit mark the text
    // is at most four characters and just fits the narrowest column, GOD; a mark of 10 would not.
    return f.name.left(3) + QString::number(mark);
}

// The employee's rows of a section table as text, field by field.
QStringList freshRowsOf(const FreshData &fresh, const char *table, int kod)
{
    // Opens the table anew, so the result is what reached the disk and not what the form holds.
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a list.
    DbfTable t;
    EXPECT_TRUE(t.open(fresh.data(), q(table)));
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        // The key in column 0 tells whose row it is; rows of others are skipped and the table's
        // order is kept. An employee without rows gives an empty list.
        if (t.integer(0) != kod)
            continue;
        QStringList cells;
        // Starts after the key. Dates and numbers are written the way typed() writes them, so a
        // row read back can be compared as a string with expectedRow(). An empty date becomes an
        // empty cell.
        for (int i = 1; i < t.fieldCount(); ++i) {
            if (t.field(i).type == 'D')
                cells << t.date(i).toString(q("dd.MM.yyyy"));
            else if (t.field(i).type == 'N')
                cells << QString::number(t.number(i));
            else
                cells << t.text(i).trimmed();
        }
        rows << cells.join(u'|');
    }
    return rows;
}

void typeRow(ShippedForm &f, const FieldDefs &fields, int mark)
{
    // The control's number is the field's index. The strings built here live until the call is
    // over, so the pointers passed to type() stay valid for its duration.
    for (int i = 1; i < fields.size(); ++i)
        f.type(("Edit" + std::to_string(i)).c_str(), typed(fields[i], mark).toUtf8().constData());
}

// Builds the string freshRowsOf() should return for a row typed with this mark. For "kr_ates" and
// mark 1 it is "01.06.2020|REZ1|OSN1|01.06.2020".
QString expectedRow(const FieldDefs &fields, int mark)
{
    QStringList cells;
    for (int i = 1; i < fields.size(); ++i)
        cells << typed(fields[i], mark);
    return cells.join(u'|');
}

} // namespace

// Follows a section form from the empty state through adding, moving, changing and deleting,
// reading the table from disk after each write. A row of employee 8 stands in the same table all
// along and must come out unchanged.
TEST(StarterDocuments, SectionFormsKeepTheEmployeesRows)
{
    const std::vector<SectionCase> cases = sectionCases();
    for (const SectionCase &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.table);
        FreshData fresh;
        openCardContext(fresh, 7);
        DbfTable other;
        QVariantList otherRow{8};
        // Everything but the key stays empty. Employee 7 has no row yet, so the form has to skip
        // this one and start with a new record.
        for (int i = 1; i < c.fields.size(); ++i)
            otherRow << QVariant();
        FreshData::makeTable(other, fresh.data(), q(c.table), c.fields, {otherRow});
        // Closed before the form opens the same table, and checked, so a failure to write the
        // preparation is not mistaken for a fault of the form.
        EXPECT_TRUE(other.close()) << other.errorText().toStdString();
        const QString others = freshRowsOf(fresh, c.table, 8).join(u'\n');

        ShippedForm f(QString::fromUtf8(c.base));
        ASSERT_TRUE(f.window && f.window->formReady());
        f.show();
        EXPECT_TRUE(f.window->windowTitle().endsWith(q("Петрова А.В."))) << f.window->windowTitle().toStdString();
        EXPECT_EQ(f.get<QLabel>("Label1")->text(), q(c.firstCaption));
        EXPECT_TRUE(f.get<QLabel>("Label1")->isVisible());
        // fields.size() counts the key, so this number is the first input without a column: four
        // fields in "kr_nag" use Edit1 to Edit3, and Edit4 must be hidden.
        EXPECT_FALSE(f.get<QLineEdit>(("Edit" + std::to_string(c.fields.size())).c_str())->isVisible())
            << "no input beyond the table's fields";
        EXPECT_EQ(f.get<QLabel>("Label13")->text(), q("Новая запись (еще не записана)"));
        EXPECT_TRUE(f.get<QLineEdit>("Edit1")->hasFocus()) << "the first field takes the focus";
        if (QByteArray(c.firstCaption) == "SUMMA")
            continue; // the rows work as above; only the caption differs

        // The first row is added, then a second one.
        typeRow(f, c.fields, 1);
        f.press("BitBtn1");
        EXPECT_EQ(freshRowsOf(fresh, c.table, 7), QStringList{expectedRow(c.fields, 1)});
        EXPECT_EQ(f.get<QLabel>("Label13")->text(), q("Запись 1 из 1 записана"));
        // The buttons' scripts are the same in every section: the whole way once.
        if (&c != &cases.front()) {
            // The shorter way: one row is added, the form closed, and the other employee's rows
            // compared. No question is asked on this path, so the message list must be empty.
            f.press("BitBtn6");
            EXPECT_TRUE(f.closed());
            EXPECT_EQ(freshRowsOf(fresh, c.table, 8).join(u'\n'), others);
            EXPECT_TRUE(fresh.messages.isEmpty()) << fresh.messages.join(u'\n').toStdString();
            continue;
        }
        // Clears the inputs for a new record. The save that follows has to append a second row and
        // leave the first alone.
        f.press("BitBtn2");
        EXPECT_EQ(f.get<QLineEdit>("Edit1")->text(), QString());
        typeRow(f, c.fields, 2);
        f.press("BitBtn1");
        f.shot(c.base);
        EXPECT_EQ(freshRowsOf(fresh, c.table, 7), (QStringList{expectedRow(c.fields, 1), expectedRow(c.fields, 2)}));

        // Back to the first, changed in place.
        f.press("BitBtn4");
        EXPECT_EQ(f.get<QLabel>("Label13")->text(), q("Запись 1 из 2"));
        EXPECT_EQ(f.get<QLineEdit>("Edit1")->text(), typed(c.fields[1], 1));
        // Mark 3 replaces mark 1 in the first row. The expected list then reads 3, 2: a save that
        // added a row or wrote to the wrong one would give three rows or another order.
        typeRow(f, c.fields, 3);
        f.press("BitBtn1");
        EXPECT_EQ(freshRowsOf(fresh, c.table, 7), (QStringList{expectedRow(c.fields, 3), expectedRow(c.fields, 2)}));
        f.press("BitBtn5");
        EXPECT_EQ(f.get<QLineEdit>("Edit1")->text(), typed(c.fields[1], 2));
        // The focus goes back to the first field, so a button can be pressed again.
        EXPECT_TRUE(f.get<QLineEdit>("Edit1")->hasFocus());
        // One step back and one forward must end on record 2 again; the further press forward has
        // nowhere to go and leaves the position as it is.
        f.press("BitBtn4");
        f.press("BitBtn5");
        EXPECT_EQ(f.get<QLabel>("Label13")->text(), q("Запись 2 из 2"));
        f.press("BitBtn5");
        EXPECT_EQ(f.get<QLabel>("Label13")->text(), q("Запись 2 из 2")) << "the last row stays";

        // Deleting asks first; refused, nothing goes.
        fresh.confirm = false;
        f.press("BitBtn3");
        EXPECT_EQ(freshRowsOf(fresh, c.table, 7).size(), 2);
        fresh.confirm = true;
        // Goes back to the first record so that the confirmed deletion hits a different row from
        // the refused one. The row with mark 2 remains and is renumbered as 1 of 1.
        f.press("BitBtn4");
        f.press("BitBtn3");
        EXPECT_EQ(freshRowsOf(fresh, c.table, 7), QStringList{expectedRow(c.fields, 2)});
        EXPECT_EQ(f.get<QLabel>("Label13")->text(), q("Запись 1 из 1"));

        f.press("BitBtn6");
        EXPECT_TRUE(f.closed());
        EXPECT_EQ(freshRowsOf(fresh, c.table, 8).join(u'\n'), others) << "another employee's rows stay";
        // These forms save straight into their table, so unlike the row forms they leave no answer
        // for a hand-off.
        EXPECT_FALSE(fresh.exists("doc_frm"));
        // Questions are recorded in the same list as messages. The two expected ones are taken out
        // by their text, which also pins the record numbers they name; whatever is left is a real
        // complaint.
        QStringList unexpected = fresh.messages;
        unexpected.removeAll(q("Удалить запись 2 из 2?")); // refused
        unexpected.removeAll(q("Удалить запись 1 из 2?")); // confirmed
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
    }
}

#include "script/ScriptEntry.h"
#include "script/ScriptTestSupport.h"

namespace {

// One employee of a small base with a row in every table the card print
// reads, and a second employee whose rows must stay out.
void smallBase(FreshData &fresh)
{
    // Sets the open card to employee 7. The DANN.DBF written further down goes into fresh.data()
    // and is a different file from the work copy made here.
    openCardContext(fresh, 7);
    DbfTable t;
    // Gives captions to columns. The expected card prints just "ФИО" and "№ трудовой": the key,
    // the entry with an empty caption and the one belonging to VOEN.DBF do not appear.
    FreshData::makeTable(t, fresh.data(), q("DANN_SK.DBF"),
                         {{"FILE_N", 'C', 10}, {"FILE_C", 'C', 50}, {"BASE", 'C', 15}},
                         {{q("KOD"), q("КОД"), q("DANN.DBF")},
                          {q("FIO"), q("ФИО"), q("DANN.DBF")},
                          {q("TRUK"), q("№ трудовой"), q("DANN.DBF")},
                          {q("MNTD"), QString(), q("DANN.DBF")},
                          {q("VUS"), q("ВУС"), q("VOEN.DBF")}});
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    const FieldDefs people = {{"KOD", 'N', 10}, {"LK", 'N', 6},  {"FAM", 'C', 20}, {"IM", 'C', 12},
                              {"OT", 'C', 15},  {"GR", 'D', 8},  {"POD", 'C', 50}, {"DOL", 'C', 40},
                              {"METKA", 'C', 1}};
    // The rows are deliberately picked for the reports. Зайцев is born in March but has METKA "Y"
    // and is in neither list; Белова is born in July, so she counts in the department list and not
    // among the birthdays. Петрова stands before Алиев here, while the list puts them by name.
    FreshData::makeTable(t, fresh.data(), q("DANN.DBF"), people,
                         {{7, 12, q("Петрова"), q("Анна"), q("Викторовна"), QDate(1985, 3, 9), q("Бухгалтерия"),
                           q("Бухгалтер"), q("R")},
                          {8, 13, q("Алиев"), q("Бахтиёр"), q("Рустамович"), QDate(1990, 3, 2), q("Бухгалтерия"),
                           q("Кассир"), q("R")},
                          {9, 14, q("Волков"), q("Иван"), q("Петрович"), QDate(1970, 3, 20), q("Склад"),
                           q("Кладовщик"), q("R")},
                          {10, 15, q("Зайцев"), q("Олег"), QString(), QDate(1980, 3, 1), q("Склад"),
                           q("Грузчик"), q("Y")},
                          {11, 16, q("Белова"), q("Нина"), QString(), QDate(1992, 7, 5), q("Склад"),
                           q("Кладовщик"), q("R")}});
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    // A row of employee 8 lies between the two of employee 7, so reading on without checking the
    // key would show. The first row has an order number and date, the last has neither, which
    // covers both forms of the printed line.
    FreshData::makeTable(t, fresh.data(), q("NAZN.DBF"),
                         {{"KOD", 'N', 10}, {"POD", 'C', 50}, {"DOL", 'C', 40}, {"DOL1", 'F', 12, 2},
                          {"D_DOL", 'D', 8}, {"OSN", 'C', 20}, {"DATA1", 'D', 8}},
                         {{7, q("Бухгалтерия"), q("Кассир"), 2000.0, QDate(2019, 2, 1), q("3-к"), QDate(2019, 1, 30)},
                          {8, q("Бухгалтерия"), q("Кассир"), 2000.0, QDate(2020, 1, 1), QString(), QVariant()},
                          {7, q("Бухгалтерия"), q("Бухгалтер"), 3000.5, QDate(2021, 5, 4), QString(), QVariant()}});
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    FreshData::makeTable(t, fresh.data(), q("OTP.DBF"),
                         {{"KOD", 'N', 10}, {"DATA1", 'D', 8}, {"KOL_D", 'N', 4}, {"DATA2", 'D', 8},
                          {"OTPER", 'C', 20}},
                         {{7, QDate(2024, 3, 4), 14, QDate(2024, 3, 17), q("трудовой")},
                          {8, QDate(2024, 4, 1), 5, QDate(2024, 4, 5), q("учебный")}});
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    FreshData::makeTable(t, fresh.data(), q("KOM.DBF"),
                         {{"KOD", 'N', 10}, {"DATA1", 'D', 8}, {"DATA2", 'D', 8}, {"KOM", 'C', 60}},
                         {{7, QDate(2024, 2, 1), QDate(2024, 2, 3), q("Самарканд")}});
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    FreshData::makeTable(t, fresh.data(), q("OBRS.DBF"),
                         {{"KOD", 'N', 11}, {"VID", 'C', 30}, {"UCHZ", 'C', 60}, {"GOD", 'C', 4}},
                         {{7, q("высшее"), q("Финансовый институт"), q("2007")}, {8, q("среднее"), QString(), q("")}});
    EXPECT_TRUE(t.close()) << t.errorText().toStdString();
    // No BOLL.DBF and no SPOLS.DBF: those parts say so and the print goes on.
}

struct RunnerCase
{
    const char *file;
    const char *output;   // the report file the editor opens
    const char *expected; // its text, lines joined by "\n"
};

// The texts are laid out for 15.03.2024. The age in the birthday list is the difference of the
// years: 2024 - 1970 gives 54 for Волков although his day, the 20th, is still ahead. Salaries
// appear without padding, 2000.0 as "2000" and 3000.5 as "3000.5".
const RunnerCase runnerCases[] = {
    {"KARTA.FRM", "karta.txt",
     "\n\n"
     "                      ЛИЧНАЯ КАРТОЧКА РАБОТНИКА\n"
     "                      (на 15.03.2024)\n\n"
     "ФИО                       : Петрова А.В.\n"
     "№ трудовой                : ТК-123\n\n"
     "НАЗНАЧЕНИЯ И ПЕРЕМЕЩЕНИЯ\n"
     "Дата        Должность, отдел, оклад, приказ\n"
     "01.02.2019  Кассир, Бухгалтерия, оклад 2000, приказ № 3-к от 30.01.2019\n"
     "04.05.2021  Бухгалтер, Бухгалтерия, оклад 3000.5\n\n"
     "ОТПУСКА\n"
     "04.03.2024 - 17.03.2024, дней 14, трудовой\n\n"
     "БОЛЬНИЧНЫЕ ЛИСТЫ\n"
     "нет записей\n\n" // the new base has the table, without rows
     "КОМАНДИРОВКИ\n"
     "01.02.2024 - 03.02.2024, Самарканд\n\n"
     "ОБРАЗОВАНИЕ\n"
     "высшее, Финансовый институт, 2007\n\n"
     "СЕМЬЯ\n"
     "нет записей\n\n\n"
     "Подпись работника ______________    Работник кадровой службы ______________\n"},
    {"SP_POD.FRM", "sp_pod.txt",
     "\n\n"
     "          СПИСОК СОТРУДНИКОВ ПО ОТДЕЛАМ на 15.03.2024\n\n"
     "Бухгалтерия\n"
     "1.   13     Алиев Бахтиёр Рустамович                Кассир\n"
     "2.   12     Петрова Анна Викторовна                 Бухгалтер\n"
     "      Всего в отделе: 2\n\n"
     "Склад\n"
     "1.   16     Белова Нина                             Кладовщик\n"
     "2.   14     Волков Иван Петрович                    Кладовщик\n"
     "      Всего в отделе: 2\n\n"
     "Всего сотрудников: 4\n"},
    {"DR_MES.FRM", "dr_mes.txt",
     "\n\n"
     "          ДНИ РОЖДЕНИЯ СОТРУДНИКОВ: Март 2024\n\n"
     "Дата    Сотрудник                           Отдел                         Лет\n"
     "02.03   Алиев Бахтиёр Рустамович            Бухгалтерия                   34\n"
     "09.03   Петрова Анна Викторовна             Бухгалтерия                   39\n"
     "20.03   Волков Иван Петрович                Склад                         54\n"},
};

} // namespace

// Runs each report script from the laid-out folder without a window, against a host that records
// its calls. The report counts as written when the editor was called, the directives in "out_file"
// name the right file and font, and the file's text matches in full.
TEST(StarterDocuments, CardPrintAndReportsWriteTheirReports)
{
    for (const RunnerCase &c : runnerCases) {
        SCOPED_TRACE(c.file);
        FreshData fresh;
        smallBase(fresh);
        RecordingHost host;
        EXPECT_TRUE(ScriptEntry::RunFormFile(host, fresh.data(q("DOCUM/FRMK/") + q(c.file)), 1));
        // All three lists must be empty: a section without rows is told in the report's text, not
        // by a message to the user.
        EXPECT_TRUE(host.errors.isEmpty() && host.notices.isEmpty() && host.plain.isEmpty())
            << (host.errors + host.notices + host.plain).join(u'\n').toStdString();
        EXPECT_TRUE(host.calls.contains(q("editor:|||0"))) << host.calls.join(u' ').toStdString();
        // Read for its directives: it tells the editor which file to show and in which font. The
        // columns of the reports are lined up with blanks, so a fixed-width font is needed.
        const QString out = fresh.read("out_file");
        EXPECT_EQ(ScriptEntry::DirectiveValue(out, q("@ВЫХОДНОЙ ФАЙЛ.")), q(c.output));
        EXPECT_EQ(ScriptEntry::DirectiveValue(out, q("@ШРИФТ.")), q("Courier New"));
        EXPECT_EQ(fresh.read(c.output).replace(q("\r\n"), q("\n")), q(c.expected));
    }
}

TEST(StarterDocuments, TheReportListOfANewInstallation)
{
    FreshData fresh;
    DbfTable t;
    ASSERT_TRUE(t.open(fresh.data(), q("OTCHETK.DBF")));
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        rows << t.text(q("name")).trimmed() + u'|' + t.text(q("fiel")).trimmed();
        // An entry pointing to a script that was not laid out would fail only when the user
        // chooses it, so the file is looked for here.
        EXPECT_TRUE(QFile::exists(fresh.data(q("DOCUM/FRMK/") + t.text(q("fiel")).trimmed())));
    }
    EXPECT_EQ(rows, (QStringList{q("Сотрудники по отделам|SP_POD.FRM"), q("Дни рождения месяца|DR_MES.FRM")}));
    EXPECT_EQ(t.fieldIndex(q("peri")) >= 0 && t.fieldIndex(q("NET")) >= 0, true) << "the list moves and shows them";
}

TEST(StarterDocuments, WithoutAnOpenCardThePrintSaysSo)
{
    // No openCardContext() call: the folder is as the installation leaves it, with no employee
    // chosen.
    FreshData fresh;
    RecordingHost host;
    ScriptEntry::RunFormFile(host, fresh.data(q("DOCUM/FRMK/KARTA.FRM")), 1);
    // One notice and nothing else in the list. The check below adds that the script stopped there
    // and did not go on to open the editor on a report.
    EXPECT_EQ(host.notices, QStringList{q("Не открыта личная карточка||")});
    EXPECT_FALSE(host.calls.contains(q("editor:|||0")));
}

TEST(StarterDocuments, WorkBookListsTheAppointments)
{
    FreshData fresh;
    smallBase(fresh);
    ShippedForm f(q("kr_trud"));
    ASSERT_TRUE(f.window && f.window->formReady());
    f.show();
    EXPECT_EQ(f.window->windowTitle(), q(" Трудовая книжка - Петрова А.В."));
    EXPECT_EQ(f.get<QLabel>("Label1")->text(), q("Трудовая книжка № ТК-123"));
    // The two appointments of employee 7 in table order, with the row of employee 8 between them
    // left out. The second has no order number or date, so the bracket is dropped as a whole.
    EXPECT_EQ(f.get<QPlainTextEdit>("Memo1")->toPlainText(),
              q("01.02.2019  Кассир, Бухгалтерия  (приказ № 3-к от 30.01.2019)\n04.05.2021  Бухгалтер, Бухгалтерия"));
    EXPECT_TRUE(f.get<QPlainTextEdit>("Memo1")->isReadOnly());
    f.shot("kr_trud");
    f.press("BitBtn1");
    EXPECT_TRUE(f.closed());
    EXPECT_TRUE(fresh.messages.isEmpty()) << fresh.messages.join(u'\n').toStdString();
}

TEST(StarterDocuments, ANewDataFolderHoldsEveryDocumentItsWindowsOpen)
{
    FreshData fresh;
    // Three report scripts and four files for each of the 13 forms below, 55 names in all.
    QStringList names{q("KARTA.FRM"), q("SP_POD.FRM"), q("DR_MES.FRM")};
    // The journal's documents (kr_doc, CHOICE_O.FRM) come with the journal.
    for (const char *base : {"Nazn", "otp", "boll", "kom", "uvol", "kr_voe", "kr_sem", "kr_obr", "kr_ates", "kr_nag",
                             "kr_lich", "kr_trud", "kr_dol"})
        for (int n = 1; n <= 4; ++n)
            names << q(base) + QString::number(n) + q(".frm");
    for (const QString &name : names) {
        const QString rel = q("DOCUM/FRMK/") + name;
        // laidOut holds paths relative to the data folder. Checking it beside the file itself
        // tells a file written by this layout from one that merely happens to be there.
        EXPECT_TRUE(fresh.laidOut.contains(rel)) << name.toStdString();
        QFile f(fresh.data(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        // Texts of the system are single-byte Windows Cyrillic.
        EXPECT_EQ(encodeText(decodeText(bytes)), bytes) << name.toStdString();
        // Bytes of UTF-8 can survive the round trip above when read as single-byte text, so they
        // are looked for directly: D0 9E is the Cyrillic capital О in UTF-8.
        EXPECT_FALSE(bytes.contains("\xD0\x9E")) << name.toStdString() << ": no UTF-8";
    }
    // A second layout over the folder writes nothing again: a user's edit stays.
    fresh.write(q("data/DOCUM/FRMK/otp1.frm"), q("#ФОРМА.ЗАГОЛОВОК.:=Свой отпуск"));
    // The returned list names what was written; empty means that existing files were left alone,
    // the changed one included.
    EXPECT_EQ(Starter::layOut(q("data"), fresh.data()), QStringList{});
    EXPECT_EQ(fresh.read("data/DOCUM/FRMK/otp1.frm"), q("#ФОРМА.ЗАГОЛОВОК.:=Свой отпуск"));
}

// Feeds hand-written answers to the apply step, without a form. An explicit "||" empties the date,
// whereas a field with no line, as the forms leave it, keeps the old value.
TEST(StarterDocuments, TheSharedApplyKeepsEmptyDatesAndRefusesWrongOnes)
{
    struct Case
    {
        const char *answer;
        bool applied;
        const char *data1; // the row's DATA1 afterwards
        const char *kom;
        const char *message;
    } cases[] = {
        {"#DATA1.ЗНАЧЕНИЕ.||\r\n#KOM.ЗНАЧЕНИЕ.|Бухара|\r\n", true, "", "Бухара", nullptr},
        {"#DATA1.ЗНАЧЕНИЕ.|05.03.2024|\r\n#KOM.ЗНАЧЕНИЕ.|Бухара|\r\n", true, "05.03.2024", "Бухара", nullptr},
        // A date that is no date stops the apply and stores nothing.
        {"#KOM.ЗНАЧЕНИЕ.|Бухара|\r\n#DATA1.ЗНАЧЕНИЕ.|31.02.2024|\r\n", false, "01.03.2024", "Самарканд", "31.02.2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        FreshData fresh;
        DbfTable row;
        fresh.makeRow(row, {{"KOD", 'N', 10}, {"DATA1", 'D', 8}, {"KOM", 'C', 60}}, {7, Mar1, q("Самарканд")});
        ASSERT_TRUE(WriteRecordBuffer(row));
        // Has to follow the hand-off above, which clears away an older answer: written earlier,
        // this text would be removed before it could be applied.
        fresh.write(q("doc_frm"), q(c.answer));
        EXPECT_EQ(ApplyRecordForm(row), c.applied);
        // An invalid QDate turns into an empty string, which is what the first case expects for
        // the emptied DATA1.
        EXPECT_EQ(row.date(q("DATA1")).toString(q("dd.MM.yyyy")), q(c.data1));
        // In the refused case the KOM line comes before the bad date, and still the row must show
        // "Самарканд": nothing may be stored until the whole answer has proved valid.
        EXPECT_EQ(row.text(q("KOM")).trimmed(), q(c.kom));
        if (c.message) {
            // ASSERT rather than EXPECT, because the next line takes element 0 and must not run on
            // an empty list.
            ASSERT_EQ(fresh.messages.size(), 1);
            EXPECT_TRUE(fresh.messages[0].contains(q(c.message))) << fresh.messages[0].toStdString();
        } else {
            EXPECT_TRUE(fresh.messages.isEmpty()) << fresh.messages.join(u'\n').toStdString();
        }
    }
}
