// The first department of a new installation: with no group yet, the
// department editor's group picker says where groups are made instead of
// opening an empty list; once a group is made there, the picker offers it.
#include "FreshInstallation.h"

#include "personnel/TFormPoOtd.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

namespace {

// "Справочники → Группы отделов" as the main menu shows the command.
QString menuPath(Tzelt_o *main, const char *item)
{
    QAction *action = main->menuItem(QLatin1String(item));
    if (!action)
        return QString();
    for (QAction *top : main->menuItems())
        if (QMenu *menu = top->menu(); menu && menu->actions().contains(action))
            return top->text().trimmed() + QStringLiteral(" → ") + action->text().trimmed();
    return QString();
}

} // namespace

TEST_F(FreshInstallation, GroupPickerWithoutGroupsSaysWhereGroupsAreMade)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    ASSERT_TRUE(TableRows::texts(data(), QStringLiteral("BPOD.DBF"), {QStringLiteral("BPOD")}, TableRows::Values::Trimmed).isEmpty())
        << "a new installation has no group";
    const QString groupsCommand = menuPath(main.get(), "N40");
    ASSERT_EQ(groupsCommand, QStringLiteral("Справочники → Группы отделов"));

    auto openEditor = [this](const char *item) {
        main->menuItem(QLatin1String(item))->trigger();
        settle();
        auto *f = qobject_cast<TFormPoOtd *>(main->currentChild());
        EXPECT_NE(f, nullptr) << item;
        if (f)
            f->DBGrid1->setFocus();
        return f;
    };
    auto addTyped = [](TFormPoOtd *f, const QString &name) {
        QTest::keyClick(f->DBGrid1, Qt::Key_Insert);
        EXPECT_EQ(f->panelMode(), TFormPoOtd::PanelMode::Adding);
        typeInto(f->Edit1, name);
    };

    TFormPoOtd *departments = openEditor("S_MenuPod");
    ASSERT_NE(departments, nullptr);
    addTyped(departments, QStringLiteral("Бухгалтерия"));
    // "....": the notice names the command that makes groups; no empty list.
    dialogs.clear();
    QTest::mouseClick(departments->BitBtn3, Qt::LeftButton);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral("TFormSoob:"))) << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[0].contains(QStringLiteral("Групп отделов еще нет"))) << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[0].contains(groupsCommand)) << dialogs[0].toStdString();
    EXPECT_FALSE(departments->ComboBox1->view()->isVisible());
    EXPECT_EQ(departments->ComboBox1->count(), 0);
    // Save without a group says the same, rather than pointing at "....".
    dialogs.clear();
    QTest::mouseClick(departments->BitBtn2, Qt::LeftButton);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].contains(groupsCommand)) << dialogs[0].toStdString();
    EXPECT_EQ(departments->panelMode(), TFormPoOtd::PanelMode::Adding);
    EXPECT_TRUE(TableRows::texts(data(), QStringLiteral("POD.DBF"), {QStringLiteral("POD")}, TableRows::Values::Trimmed).isEmpty());
    departments->grab().save(QDir::tempPath() + QStringLiteral("/first_department_no_groups.png"));
    QTest::mouseClick(departments->BitBtn1, Qt::LeftButton);
    departments->subWindow()->close();
    settle();

    // The group made where the notice said; the picker then offers it and
    // the department is saved in it.
    TFormPoOtd *groups = openEditor("N40");
    ASSERT_NE(groups, nullptr);
    ASSERT_TRUE(groups->showsGroups());
    addTyped(groups, QStringLiteral("Управление"));
    QTest::mouseClick(groups->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(TableRows::texts(data(), QStringLiteral("BPOD.DBF"), {QStringLiteral("BPOD"), QStringLiteral("BB_K")},
                                 TableRows::Values::Trimmed),
              QStringList{QStringLiteral("Управление|01")});
    groups->subWindow()->close();
    settle();

    departments = openEditor("S_MenuPod");
    ASSERT_NE(departments, nullptr);
    addTyped(departments, QStringLiteral("Бухгалтерия"));
    dialogs.clear();
    QTest::mouseClick(departments->BitBtn3, Qt::LeftButton);
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("\n").toStdString();
    ASSERT_TRUE(departments->ComboBox1->view()->isVisible());
    QTest::keyClick(departments->ComboBox1->view(), Qt::Key_Down);
    QTest::keyClick(departments->ComboBox1->view(), Qt::Key_Return);
    EXPECT_EQ(departments->Edit3->text(), QStringLiteral("01"));
    QTest::mouseClick(departments->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(departments->panelMode(), TFormPoOtd::PanelMode::Closed);
    EXPECT_EQ(TableRows::texts(data(), QStringLiteral("POD.DBF"),
                               {QStringLiteral("POD"), QStringLiteral("B_KOD"), QStringLiteral("BB_K")}, TableRows::Values::Trimmed),
              QStringList{QStringLiteral("Бухгалтерия|01|01")});
}
