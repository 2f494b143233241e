// A field of the installation's own on the personnel card: added on the
// settings window's card-structure tab with the keys, the tables
// restructured, the field on the card's second sheet, a value chosen from
// its list and stored, every value the card had kept; then removed the same
// way and restructured without it.
#include "FreshInstallation.h"

#include "personnel/TDannForm.h"
#include "shell/CardDictionary.h"
#include "shell/TFormUstpro.h"

#include <QTabBar>
#include <QTabWidget>

namespace {

const QString Size = QStringLiteral("RAZM");

// Every column of the personnel table but the user field, "NAME=value".
QStringList cardValues(const QString &folder)
{
    DbfTable t;
    if (!t.open(folder, PersonnelTable))
        return {t.errorText()};
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        for (int f = 0; f < t.fieldCount(); ++f)
            if (t.field(f).name != Size)
                out << t.field(f).name + u'=' + t.text(f).trimmed();
    return out;
}

} // namespace

class UserField : public FreshInstallation
{
protected:
    void clickCell(DataGrid *grid, int row, int column)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    // What the keyboard types into the grid's current cell, then Return.
    void typeIntoCell(DataGrid *grid, const QString &text)
    {
        TypeKeys::send(grid, text.left(1), TypeKeys::latinCode);
        QWidget *editor = grid->focusWidget();
        ASSERT_NE(editor, grid) << "the cell opened for typing";
        TypeKeys::send(editor, text.mid(1), TypeKeys::latinCode);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void clickTab(QTabWidget *tabs, QWidget *page)
    {
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
        settle();
    }
    TFormKart *openFirstCard()
    {
        main->menuItem(QStringLiteral("N7"))->trigger();
        settle();
        auto *list = qobject_cast<TDannForm *>(main->currentChild());
        EXPECT_NE(list, nullptr);
        if (!list)
            return nullptr;
        QTest::mouseClick(list->BitBtnDanKar, Qt::LeftButton);
        settle();
        return TFormKart::current();
    }
    void closeEverything()
    {
        main->S_MenuCloAlClick();
        settle();
    }
};

TEST_F(UserField, AddedOnTheTabShownOnTheSecondSheetThenRemoved)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    ASSERT_EQ(StationNumber, QStringLiteral("1"));
    departmentAndPosition();
    answerAsClerk();
    TFormKart *card = addEmployee({QStringLiteral("Алиев"), QStringLiteral("Арслан"), QStringLiteral("Булатович"), 7,
                                   QDate(2020, 2, 1)});
    ASSERT_NE(card, nullptr);
    closeCard(card);
    closeEverything();
    const QStringList before = cardValues(data());
    ASSERT_TRUE(before.contains(QStringLiteral("FAM=АЛИЕВ")) || before.contains(QStringLiteral("FAM=Алиев")))
        << before.join(u' ').toStdString();
    // The sizes the field's list offers, a user book of the data folder.
    ASSERT_TRUE(DbfTable::create(data(), QStringLiteral("RAZM.DBF"), {FieldDef(QStringLiteral("ZNACH"), 'C', 3)}));
    {
        DbfTable sizes;
        ASSERT_TRUE(sizes.open(data(), QStringLiteral("RAZM.DBF")));
        for (const char *v : {"46", "48", "50"})
            ASSERT_TRUE(sizes.append() && sizes.setValue(0, QLatin1String(v)) && sizes.post());
    }
    // The delete question is answered "Удалить"; the rest as a clerk does.
    auto clerk = onDialog;
    onDialog = [clerk](QDialog *d) {
        if (d->inherits("TFormDelete")) {
            d->findChild<QAbstractButton *>(QStringLiteral("BitBtnDel"))->click();
            return true;
        }
        return clerk(d);
    };
    // The settings window's restructuring, told done, and the window closed.
    const auto restructure = [this](TFormUstpro &settings) {
        messages.clear();
        QTest::mouseClick(settings.BitBtn4, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Конец преобразования")});
        settings.close();
    };

    {
        TFormUstpro settings(main.get());
        settings.show();
        clickTab(settings.PageControl1, settings.TabSheet2);
        DataGrid *grid = settings.DBGrid1;
        ASSERT_EQ(grid->model()->rowCount(), 52);
        // Down on the last row, FOTO: a new row, named, captioned, typed, sized.
        clickCell(grid, 51, 0);
        QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_EQ(grid->model()->rowCount(), 53);
        TypeKeys::send(grid->focusWidget(), QStringLiteral("razm"), TypeKeys::latinCode);
        QTest::keyClick(grid->focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        for (const QString &text : {QStringLiteral("Размер одежды"), QStringLiteral("S"), QStringLiteral("3")}) {
            QTest::keyClick(grid, Qt::Key_Right);
            typeIntoCell(grid, text);
        }
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Right);
        typeIntoCell(grid, QStringLiteral("RAZM.DBF"));
        const auto rows = ReadCardDictionary(data(), CardDictionaryTable, nullptr);
        ASSERT_TRUE(rows && rows->size() == 53);
        const CardFieldRow &added = rows->last();
        EXPECT_EQ(added.file_n, Size);
        EXPECT_EQ(added.file_c, QStringLiteral("Размер одежды"));
        EXPECT_EQ(added.file_t, QStringLiteral("S"));
        EXPECT_EQ(added.file_w, QStringLiteral("3"));
        EXPECT_EQ(added.file_s, QStringLiteral("RAZM.DBF"));
        EXPECT_EQ(added.base, PersonnelTable);
        settings.grab().save(QDir::tempPath() + QStringLiteral("/card_structure_new_field.png"));

        restructure(settings);
    }
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), PersonnelTable));
        ASSERT_GE(t.fieldIndex(Size), 0);
        EXPECT_EQ(t.field(t.fieldIndex(Size)).length, 3);
    }
    EXPECT_EQ(cardValues(data()), before);

    // The card's second sheet: the field's caption and its list; a size
    // chosen with the keys and saved.
    card = openFirstCard();
    ASSERT_NE(card, nullptr) << messages.join("\n").toStdString();
    clickTab(card->PageControl1, card->TabSheet3);
    ASSERT_NE(card->userInput(4), nullptr);
    EXPECT_EQ(card->userLabel(4)->text(), QStringLiteral("Размер одежды"));
    auto *sizes = qobject_cast<QComboBox *>(card->userInput(4));
    ASSERT_NE(sizes, nullptr) << card->userInput(4)->metaObject()->className();
    ASSERT_EQ(sizes->count(), 3);
    EXPECT_GE(sizes->width(), 100) << "as wide as the dictionary says";
    sizes->setFocus();
    QTest::keyClick(sizes, Qt::Key_Down);
    QTest::keyClick(sizes, Qt::Key_Down);
    EXPECT_EQ(sizes->currentText(), QStringLiteral("48"));
    card->window()->grab().save(QDir::tempPath() + QStringLiteral("/card_sheet2_user_field.png"));
    QTest::mouseClick(card->BitBtnList3, Qt::LeftButton);
    closeCard(card);
    closeEverything();
    EXPECT_EQ(TableRows::texts(data(), PersonnelTable, {Size}, TableRows::Values::Trimmed), QStringList{"48"});
    EXPECT_EQ(cardValues(data()), before);

    // Removed on the tab (a fixed field is refused) and restructured away.
    {
        TFormUstpro settings(main.get());
        settings.show();
        clickTab(settings.PageControl1, settings.TabSheet2);
        DataGrid *grid = settings.DBGrid1;
        messages.clear();
        clickCell(grid, 51, 1);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(grid->model()->rowCount(), 53);
        clickCell(grid, 52, 1);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(grid->model()->rowCount(), 52);
        restructure(settings);
    }
    {
        DbfTable t;
        ASSERT_TRUE(t.open(data(), PersonnelTable));
        EXPECT_LT(t.fieldIndex(Size), 0);
        EXPECT_EQ(t.fieldCount(), 52);
    }
    EXPECT_EQ(cardValues(data()), before);
    card = openFirstCard();
    ASSERT_NE(card, nullptr);
    clickTab(card->PageControl1, card->TabSheet3);
    EXPECT_EQ(card->userInput(4), nullptr) << "no user field left on the sheet";
    closeCard(card);
}
