/*
 * Drives a real main window through its menu items, tool buttons and check boxes, and checks what
 * reaches its MDI children. Relay commands travel as global request flags: an item or button sets
 * them, the current child takes those it offers, and the rest wait for a later activation.
 * RelayChild plays the list window and counts what it performs. The flags, the window registry,
 * DataPath, StationNumber and the message handler outlive a single test, so a test that changes
 * one of them clears or restores it before it ends.
 */
#include "shell/Tzelt_o.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/WindowRegistry.h"
#include "shell/SystemWindow.h"
#include "support/RequestFlags.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A child window that performs some relay commands, as list windows do.
class RelayChild : public SystemChild
{
public:
    // Without offersDelete the child has no Confirm command, so a pending ConfirmFlag passes it by
    // and stays set. The relay test needs both kinds of child.
    explicit RelayChild(bool offersDelete)
    {
        Relay::Commands commands;
        if (offersDelete)
            commands.push_back({Relay::Confirm, [this] {
                                             // The command clears its own flag. Left set, it would
                                             // be performed again at the next activation.
                                             Relay::take(Relay::Confirm);
                                             ++deletes;
                                         }});
        commands.push_back({Relay::Print, [this] {
                                         // Asked before take() clears the Excel flag together with
                                         // the print flag, so the kind of request is noted while
                                         // both still stand.
                                         excel = Relay::toExcel();
                                         Relay::take(Relay::Print | Relay::Excel);
                                         ++prints;
                                     }});
        setRelayCommands(std::move(commands));
    }
    // Answers whatever flags are pending, which is how a request made before this child existed
    // still gets performed.
    void FormActivate() override
    {
        ++activations;
        answerRelayCommands();
    }
    // activations rises on every call of FormActivate, with or without a pending flag; deletes and
    // prints rise only when a command is performed.
    int activations = 0, deletes = 0, prints = 0;
    // Tells the kind of the last print request, not whether there ever was an export: a plain
    // print sets it back to false.
    bool excel = false;
    bool refuseClose = false;
    // Belongs to the test, which shares one list among several children. Null means the closing
    // order is not recorded.
    QList<QString> *closeOrder = nullptr;

protected:
    // Only a child that agrees to close is recorded. A refusal leaves no entry, so the list ends
    // just before the child that refused.
    void FormCloseQuery(bool &canClose) override
    {
        canClose = !refuseClose;
        if (canClose && closeOrder)
            closeOrder->append(objectName());
    }
};

// One expected menu item: its object name, its exact caption with leading and trailing blanks, and
// its shortcut. An empty shortcut compares equal to that of an action that has none.
struct ItemCase {
    const char *name;
    const char *caption;
    const char *shortcut;
};

TEST(Tzelt_o, MenuItemsCarryTheirCaptionsAndShortcuts)
{
    Tzelt_o w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("    QZV-ОТДЕЛ КАДРОВ 6.3"));
    // Needs a row for each menu item, submenu titles included, because the count is compared after
    // the loop.
    const ItemCase cases[] = {
        {"S_MenuPom", "    Помощь    ", ""},
        {"S_MenuHelp", "Помощь", "F1"},
        {"S_MenuPro", "О программе ...", ""},
        {"N70", "Язык интерфеса", ""},
        {"N71", "Русский", ""},
        {"N72", "Английский", ""},
        {"N73", "Узбекский", ""},
        {"S_MenuExit", "Выход", "Alt+F4"},
        {"S_MenuKadr", "    Кадры    ", ""},
        {"N7", "Общая картотека", ""},
        {"N8", " ...  по отделам", ""},
        {"N5", " ... по группам", ""},
        {"Albase", "Общие базы", ""},
        {"S_MenuTab", "    Табеля    ", ""},
        {"S_MenuSpr", "     Справочники     ", ""},
        {"S_MenuPrav", "    Правка    ", ""},
        {"S_MenuServ", "    Сервис    ", ""},
        {"S_MenuOkn", "    Окна    ", ""},
        {"S_MenuTabA", "Табель общий", ""},
        {"S_MenuO", " ... по отделам", ""},
        {"N45", " ... по группам", ""},
        {"S_MenuRTab", "Создать", ""},
        {"N28", "     Документы     ", ""},
        {"S_MenuOtc", "    Отчеты    ", ""},
        {"S_MenuStat", "Штатное расписание", ""},
        {"S_MenuPod", "Отделы", ""},
        {"N40", "Группы отделов", ""},
        {"S_MenuPraz", "Праздники", ""},
        {"S_MenuProd", "Календари", ""},
        {"N18", "Продолжительность ", ""},
        {"N61", "Справочники пользователя", ""},
        {"korsp", "Корректировка списков", ""},
        {"S_MenuUvol", "Архив уволенных", ""},
        {"N19", "Продолжить поиск", "Shift+F7"},
        {"N29", "Фильтр", "F6"},
        {"N49", "Точный фильтр по значению", ""},
        {"N30", "Отменить фильтр", "Shift+F6"},
        {"N24", "Вырезать", "Ctrl+X"},
        {"N25", "Копировать", "Ctrl+C"},
        {"N26", "Редактировать", "Ctrl+R"},
        {"N27", "Вставить", "Ctrl+V"},
        {"S_MenuCalc", "Калькулятор ", "Alt+C"},
        {"S_MenuTel", "Телефонная книжка", ""},
        {"S_MenuKal", "Календарь", "Alt+Q"},
        {"S_MenuPeri", "Расчетный месяц", ""},
        {"N21", "Печать", "F5"},
        {"N22", "Экспорт в Excel", ""},
        {"Excel1", "Импорт из Excel", ""},
        {"S_MenuDbu", "Прочие базы", ""},
        {"N10", "Установки программы", ""},
        {"S_MenuKas", "Каскад", ""},
        {"S_MenuMoz", "Мозаика", ""},
        {"N11", "Следующее", ""},
        {"N12", "Предыдущее", ""},
        {"S_MenuClo", "Закрыть", "Ctrl+F4"},
        {"S_MenuCloAl", "Закрыть все окна", ""},
    };
    for (const auto &c : cases) {
        QAction *a = w.menuItem(QString::fromLatin1(c.name));
        // Stops the test at a missing item, since the next lines dereference the pointer.
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut))) << c.name;
    }
    // The loop finds items that are missing or changed; only this count notices an item added
    // without a row above.
    EXPECT_EQ(w.menuItems().size(), int(std::size(cases)));
    // Top level order as the menu bar shows it.
    QStringList tops;
    // actions() of the menu bar gives the top level alone, so nested items don't get into the
    // list.
    for (QAction *a : w.menuBar()->actions())
        tops << a->objectName();
    EXPECT_EQ(tops, (QStringList{"S_MenuPom", "S_MenuKadr", "S_MenuTab", "N28", "S_MenuOtc", "S_MenuSpr",
                                 "S_MenuPrav", "S_MenuServ", "S_MenuOkn"}));
}

TEST(Tzelt_o, ToolButtonsInOrderWithHints)
{
    Tzelt_o w;
    const std::pair<const char *, const char *> buttons[] = {
        {"ToolButtonDel", "Удалить"},
        {"ToolButtonCop", "Копировать"},
        {"ToolButtonEdi", "Редактировать"},
        {"ToolButtonNew", "Добавить"},
        {"ToolButtonInd", "Индексы"},
        {"ToolButtonFin", "Продолжить поиск Shift+F7"},
        {"ToolButtonFil", "Фильтр  F6"},
        {"ToolButtonFilZ", "Точный фильтр по значению"},
        {"ToolButtonFilN", "Отменить фильтр  Shift+F6"},
        {"ToolButtonPri", "Печать F5"},
        {"ToolButtonExc", "Экспорт в Exel"},
        {"ToolButtonPer", "Расчетный месяц"},
        {"ToolButtonCal", "Калькулятор Alt+C"},
        {"ToolButtonTel", "Телефонная книжка"},
        {"ToolButtonKal", " Календарь Alt+Q"},
        {"ToolButtonDoc", "Документы"},
        {"ToolButtonOtc", "Отчеты"},
        {"ToolButtonSpr", "Справочники пользователя"},
        {"ToolButtonKall", "Общая картотека"},
        {"ToolButtonTall", "Табель общий"},
        {"ToolButtonTool", "Установки программы"},
        {"ToolButtonDbu", "Прочие базы"},
        {"ToolButtonWin", "Запомнить размер и местоположение окна"},
    };
    // Compared by position, so a button that moved fails just as a renamed one does. The size must
    // be asserted first: the loop runs over the window's list but indexes the table with the same
    // number.
    const auto list = w.toolButtons();
    ASSERT_EQ(list.size(), int(std::size(buttons)));
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->objectName(), QString::fromLatin1(buttons[i].first));
        EXPECT_EQ(list[i]->toolTip(), QString::fromUtf8(buttons[i].second)) << buttons[i].first;
    }
    EXPECT_EQ(w.CheckBox1->text(), QStringLiteral("  Поиск от начала "));
    // One search option is on and the other off from the start; SearchOptionsExcludeEachOther
    // begins from this state.
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(w.CheckBox2->text(), QStringLiteral("  в тексте"));
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_EQ(w.Label2->text(), QStringLiteral(".      ."));
    EXPECT_EQ(w.statusText(0), QStringLiteral("Trelmos"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("Расчетный месяц: "));
    EXPECT_EQ(w.statusText(2), QString());
    // The window is never shown here, so isVisible() would be false for any control. isVisibleTo()
    // asks whether the panel would appear once the window does.
    EXPECT_FALSE(w.Panel1->isVisibleTo(&w));
    EXPECT_EQ(w.Button1->text(), QStringLiteral("CopBas"));
    EXPECT_EQ(w.Button4->text(), QStringLiteral("TabViz"));
    EXPECT_FALSE(w.Button1->isVisibleTo(&w));
}

TEST(Tzelt_o, ItemsFollowTheWindowRegistry)
{
    Tzelt_o w;
    // An item that opens a window is disabled while no factory is registered for it. Relay items
    // such as N21 and window arrangement items such as S_MenuKas need none.
    EXPECT_FALSE(w.menuItem("N7")->isEnabled());
    EXPECT_FALSE(w.toolButton("ToolButtonKall")->isEnabled());
    EXPECT_TRUE(w.menuItem("N21")->isEnabled());
    EXPECT_TRUE(w.menuItem("S_MenuKas")->isEnabled());
    int created = 0;
    // Registered after the window was built: the item and its tool button must follow at once,
    // without a new Tzelt_o.
    WindowRegistry::registerWindow("TDannForm", [&](QWidget *) {
        ++created;
        return new RelayChild(true);
    });
    EXPECT_TRUE(w.menuItem("N7")->isEnabled());
    EXPECT_TRUE(w.toolButton("ToolButtonKall")->isEnabled());
    EXPECT_FALSE(w.menuItem("N8")->isEnabled()); // needs the department window too
    w.menuItem("N7")->trigger();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(WorkMode, "ka");
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    // Besides checking that the item goes back to disabled, this removes a factory that refers to
    // the local counter.
    WindowRegistry::unregisterWindow("TDannForm");
    EXPECT_FALSE(w.menuItem("N7")->isEnabled());
}

TEST(Tzelt_o, RelayActsOnCurrentChildAndLeavesOtherFlags)
{
    // Flags left by another test would be performed by the first child activated here and spoil
    // the counts.
    clearRequestFlags();
    Tzelt_o w;
    // Shown first, since the checks below rely on a child being activated as it is added.
    w.show();
    // No child: the flag stays for the next window.
    w.menuItem("N24")->trigger();
    EXPECT_EQ(ConfirmFlag, 1);

    auto *plain = new RelayChild(false);
    w.addChild(plain);
    // The real activation of the new child leaves delete alone: it does not
    // offer it.
    EXPECT_GE(plain->activations, 1);
    EXPECT_EQ(ConfirmFlag, 1);
    // The same request from the tool button. The current child does not offer it, and the flag
    // stays 1 rather than counting up to 2.
    w.toolButton("ToolButtonDel")->click();
    EXPECT_EQ(ConfirmFlag, 1);

    auto *list = new RelayChild(true);
    w.addChild(list);
    // The flag was set twice, by the menu and by the button, yet it leads to one delete: a flag
    // holds a request, not a number of them.
    EXPECT_EQ(list->deletes, 1); // the left-over flag acts on activation
    EXPECT_EQ(ConfirmFlag, 0);
    // With a child that offers the command already current, the flag is set, performed and cleared
    // within the trigger.
    w.menuItem("N24")->trigger();
    EXPECT_EQ(list->deletes, 2);
    EXPECT_EQ(ConfirmFlag, 0);

    // Excel sets both flags; the receiver clears both.
    w.menuItem("N22")->trigger();
    EXPECT_EQ(list->prints, 1);
    EXPECT_TRUE(list->excel);
    EXPECT_EQ(PrintRequest, 0);
    EXPECT_EQ(ExcelRequest, 0);
    w.toolButton("ToolButtonPri")->click();
    EXPECT_EQ(list->prints, 2);
    // The button asks for printing alone, so the value left by the export before it must not
    // linger.
    EXPECT_FALSE(list->excel);

    // Flags nobody offers stay set.
    w.toolButton("ToolButtonInd")->click();
    w.toolButton("ToolButtonWin")->click();
    w.menuItem("N29")->trigger();
    EXPECT_EQ(IndexRequest, 1);
    EXPECT_EQ(SaveWindowRequest, 1);
    EXPECT_EQ(FilterRequest, 1);
    // Index, SaveWindow and Filter are still set at this point and would reach the children of
    // later tests.
    clearRequestFlags();
}

TEST(Tzelt_o, SearchOptionsExcludeEachOther)
{
    Tzelt_o w;
    auto *child = new RelayChild(false);
    w.show();
    w.addChild(child);
    // Taken after addChild(), so the activation that comes with adding the child doesn't count as
    // a reaction to the click.
    const int before = child->activations;
    // Clicks near the left edge at half height, where the check mark is; the middle of a wide
    // check box can lie outside the part that reacts.
    QTest::mouseClick(w.CheckBox2, Qt::LeftButton, {}, QPoint(5, w.CheckBox2->height() / 2));
    EXPECT_TRUE(w.CheckBox2->isChecked());
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_GT(child->activations, before); // the list reads the options again
    // Clearing one option turns the other on, so both can't be off: from CheckBox2 alone back to
    // CheckBox1 alone.
    QTest::mouseClick(w.CheckBox2, Qt::LeftButton, {}, QPoint(5, w.CheckBox2->height() / 2));
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_TRUE(w.CheckBox1->isChecked());
}

TEST(Tzelt_o, CloseAllGoesLastToFirstAndStopsAtARefusal)
{
    Tzelt_o w;
    w.show();
    QList<QString> order;
    RelayChild *kids[3];
    for (int i = 0; i < 3; ++i) {
        kids[i] = new RelayChild(false);
        kids[i]->setObjectName(QStringLiteral("c%1").arg(i));
        kids[i]->closeOrder = &order;
        w.addChild(kids[i]);
    }
    // c0 was added first and is therefore asked last, when c2 and c1 have already agreed.
    kids[0]->refuseClose = true;
    // Closing through the window manager: the refusing child keeps all open.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(order, (QList<QString>{"c2", "c1"}));
    EXPECT_TRUE(w.isVisible());
    kids[0]->refuseClose = false;
    w.menuItem("S_MenuCloAl")->trigger();
    // No event loop runs in the test, so deletions queued by deleteLater() have to be delivered by
    // hand before the list of sub-windows is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list was not emptied after the first attempt. One new entry, c0, shows that c2 and c1
    // were already gone and were not asked again.
    EXPECT_EQ(order, (QList<QString>{"c2", "c1", "c0"}));
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

TEST(Tzelt_o, WindowCommands)
{
    Tzelt_o w;
    w.resize(800, 558);
    w.show();
    auto *a = new RelayChild(false);
    auto *b = new RelayChild(false);
    w.addChild(a);
    w.addChild(b);
    EXPECT_EQ(w.currentChild(), b);
    // b was added last and is current, so next wraps round to a, and previous leads from a back to
    // b.
    w.menuItem("N11")->trigger();
    EXPECT_EQ(w.currentChild(), a);
    w.menuItem("N12")->trigger();
    EXPECT_EQ(w.currentChild(), b);
    // Tiling and cascading are only run, their geometry is not checked. Closing afterwards must
    // take away one window of the two.
    w.menuItem("S_MenuMoz")->trigger();
    w.menuItem("S_MenuKas")->trigger();
    w.menuItem("S_MenuClo")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
}

TEST(Tzelt_o, ReferenceBookItemsUseTag)
{
    TempDir tmp;
    // DataPath is global; the old value is put back at the end so that later tests don't look into
    // the deleted folder.
    const QString oldData = DataPath;
    DataPath = tmp.path() + "\\";
    Tzelt_o w;
    int opened = 0;
    WindowRegistry::registerWindow("TFormSpr", [&](QWidget *) {
        ++opened;
        return new RelayChild(false);
    });
    w.menuItem("S_MenuPraz")->trigger(); // no PRAZ.DBF: nothing
    EXPECT_EQ(opened, 0);
    // An attempt that opens nothing must leave Tag at 0. Were it 11 already, the next trigger
    // would be ignored as a repeat.
    EXPECT_EQ(w.Tag, 0);
    // The file appears after the window was built, so its presence has to be looked up at each
    // trigger.
    tmp.write("praz.dbf", "x");
    w.menuItem("S_MenuPraz")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.Tag, 11);
    w.menuItem("S_MenuPraz")->trigger(); // Tag is 11: nothing opens
    EXPECT_EQ(opened, 1);
    WindowRegistry::unregisterWindow("TFormSpr");
    DataPath = oldData;
}

TEST(Tzelt_o, TimesheetCommandOnViewOnlyStation)
{
    QStringList messages;
    // Collects messages in a local list; the handler must be taken off before that list goes out
    // of scope.
    Seams::setMessageHandler([&](const QString &m) { messages << m; });
    const QString oldStation = StationNumber;
    StationNumber.clear();
    Tzelt_o w;
    w.Button4Click();
    EXPECT_EQ(messages, QStringList{" Режим для только просмотра "});
    StationNumber = oldStation;
    Seams::setMessageHandler({});
}

TEST(Tzelt_o, Screenshot)
{
    Tzelt_o w;
    w.resize(1000, 600);
    w.show();
    // A plain QWidget rather than a SystemChild: addChild() takes it as well and returns an object
    // that can be resized.
    auto *c = new QWidget;
    c->setWindowTitle(QStringLiteral("Окно"));
    w.addChild(c)->resize(400, 250);
    QCoreApplication::processEvents();
    const QImage img = w.grab().toImage();
    EXPECT_FALSE(img.isNull());
    // save() does not create folders. The path is joined from adjacent literals, so the macro must
    // expand to a string literal.
    QDir().mkpath(QStringLiteral(VELNOR_TEST_BINARY "-artifacts"));
    const QString out = QStringLiteral(VELNOR_TEST_BINARY "-artifacts/Tzelt_o.png");
    EXPECT_TRUE(img.save(out));
}

} // namespace

