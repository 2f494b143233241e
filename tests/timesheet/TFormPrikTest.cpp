// The window of the timesheet menu's " ... по группам".
#include "TimesheetFixture.h"

#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "timesheet/TFormPrik.h"

#include <QAction>
#include <QDirIterator>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PrikTest : public TimesheetFolders
{
};

// QDirIterator promises no order, so the paths are sorted to make two listings comparable. The
// list holds paths, so it shows files that appeared or went.
QStringList folderFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

TEST_F(PrikTest, GroupsItemShowsTheFixedTreeModallyAndChangesNothing)
{
    Tzelt_o main;
    QAction *item = main.menuItem(S("N45"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), S(" ... по группам"));
    EXPECT_FALSE(item->isEnabled());
    TFormPrik::Register();
    // The main window exists already when the form is registered, so the menu item has to react to
    // the registration itself.
    EXPECT_TRUE(item->isEnabled());

    const QStringList before = folderFiles(tmp.path());
    // These are filled inside the answerer and checked after it. Their starting values fail the
    // checks, so a dialog that never came up is noticed.
    QString caption;
    QStringList tops;
    int leaves = 0;
    bool modal = false;
    SystemWindow::setDialogAnswerer([&](QDialog *d) {
        auto *w = qobject_cast<TFormPrik *>(d);
        ASSERT_NE(w, nullptr);
        caption = w->windowTitle();
        modal = w->isModal();
        QTreeWidgetItem *root = w->TreeView1->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->text(0), S("Приказы"));
        for (int i = 0; i < root->childCount(); ++i) {
            tops << root->child(i)->text(0);
            leaves += root->child(i)->childCount();
        }
        // Choosing an entry does nothing of its own.
        QTreeWidgetItem *leaf = root->child(0)->child(0);
        // visualItemRect is in viewport coordinates, hence the clicks on the viewport. They hit
        // the leaf only if its group is shown expanded.
        const QPoint at = w->TreeView1->visualItemRect(leaf).center();
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->TreeView1->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(w->TreeView1->currentItem(), leaf);
        EXPECT_TRUE(w->isVisible());
        // The click has to close the dialog, or trigger() below would not return.
        w->BitBtn1->click();
        EXPECT_FALSE(w->isVisible());
    });
    item->trigger();
    SystemWindow::setDialogAnswerer({});
    WindowRegistry::unregisterWindow(S("TFormPrik"));
    EXPECT_EQ(caption, S("Приказы"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(tops, QStringList({S("Приказы по личному составу"), S("Приказы по основной деятельности")}));
    EXPECT_EQ(leaves, 9);
    EXPECT_EQ(folderFiles(tmp.path()), before);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PrikTest, EscapeClosesIt)
{
    TFormPrik w;
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.TreeView1->topLevelItemCount(), 1);
}

} // namespace
