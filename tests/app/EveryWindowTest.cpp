/*
 * Drives the real main window of a fresh installation through its menu and checks what comes up.
 * One test triggers the commands of a table, compares the windows open before and after each, and
 * looks for the expected class among new windows, answered dialogs and messages. The other
 * switches the interface language and reads the page that the help command hands to the document
 * opener. Both rely on the fixture's recording lists, so a list is cleared before the action it
 * has to judge.
 */
#include "FreshInstallation.h"

#include "shell/WindowRegistry.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QFile>
#include <QTextBrowser>
#include <QUrl>

namespace {

// A window shows something: visible controls, and any grid has columns.
QString contentProblem(QWidget *w)
{
    if (!w->isVisible() || w->width() < 50 || w->height() < 30)
        return QStringLiteral("not shown");
    int controls = 0;
    // The search is recursive, so a lone grid already passes through its viewport and headers.
    // isVisibleTo leaves out controls hidden inside the window.
    for (QWidget *c : w->findChildren<QWidget *>())
        if (c->isVisibleTo(w))
            ++controls;
    if (controls < 2)
        return QStringLiteral("empty");
    // Only columns are required: on a new installation a table may rightly have no rows.
    for (QAbstractItemView *v : w->findChildren<QAbstractItemView *>())
        if (v->isVisibleTo(w) && v->model() && v->model()->columnCount() == 0)
            return QStringLiteral("grid without columns");
    return QString();
}

// Visible top-level widgets apart from the main window. MDI children have a parent and are not
// among them; menus and tool tips are dropped because they come and go by themselves.
QList<QWidget *> freeWindows(QWidget *main)
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && !w->inherits("QMenu")
            && !w->inherits("QToolTip") && !w->inherits("TZastForm") && !w->inherits("QTipLabel"))
            out << w;
    return out;
}

struct MenuCommand {
    const char *item;   // the main window's item
    // Alternatives may be joined with '|'. The word "message" is met by a recorded message instead
    // of a window.
    const char *window; // the class that opens (child, free window or dialog)
};

} // namespace

// Every command of the main menu that opens a window opens it on the first
// day: through the real main window, its relay and the window registry,
// without a message about a missing file, and the window shows its content.
TEST_F(FreshInstallation, EveryMenuCommandOpensItsWindow)
{
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    // The month's timesheet is computed when a timesheet command meets none.
    onDialog = confirmNewMonth;
    const MenuCommand commands[] = {
        {"N7", "TDannForm"},         {"N8", "TFormPoOtd"},        {"N5", "TFormPoOtd"},
        {"Albase", "TFormProba"},    {"S_MenuTabA", "TFormTab"},  {"S_MenuO", "TFormPoOtd"},
        {"N45", "TFormPrik"},        {"S_MenuRTab", "TFormNewTab"}, {"N28", "TFormJDoc"},
        {"S_MenuOtc", "TFormOtc"},   {"S_MenuStat", "TFormPoDol"}, {"S_MenuPod", "TFormPoOtd"},
        {"N40", "TFormPoOtd"},       {"S_MenuPraz", "TFormSpr"},  {"S_MenuProd", "TFormSpr"},
        {"N18", "TFormSpr"},         {"N61", "TSpPolForm"},       {"korsp", "message"},
        {"S_MenuUvol", "TDannForm"}, {"S_MenuCalc", "Tcalc_f"},   {"S_MenuTel", "TFormTel"},
        {"S_MenuKal", "TKalendar"},  {"S_MenuPeri", "Tperi"},     {"Excel1", "TFormExTab"},
        {"S_MenuDbu", "TFormFilesDB"}, {"N10", "TFormUstpro"},    {"S_MenuPro", "TFormOpro"},
    };
    QStringList notYetBuilt;
    for (const MenuCommand &c : commands) {
        SCOPED_TRACE(c.item);
        QAction *item = main->menuItem(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        if (!item->isEnabled()) {
            // Items wait for their window to register.
            EXPECT_FALSE(WindowRegistry::isRegistered(QString::fromLatin1(c.window)));
            notYetBuilt << QString::fromLatin1(c.item);
            continue;
        }
        messages.clear();
        dialogs.clear();
        // Both snapshots must precede the trigger, since only windows absent from them count as
        // opened by this command.
        const QList<QMdiSubWindow *> before = main->mdiArea()->subWindowList();
        const QList<QWidget *> freeBefore = freeWindows(main.get());
        item->trigger();
        settle();
        EXPECT_TRUE(missingFileTexts().isEmpty()) << missingFileTexts().join("\n").toStdString();

        QStringList seen;
        // The fixture records a dialog as "class:words", so "TFormNewTab:text" yields
        // "TFormNewTab". A dialog already answered and closed can be found only this way.
        for (const QString &d : std::as_const(dialogs))
            seen << d.section(u':', 0, 0);
        QList<QWidget *> shown;
        // The form is the widget inside the subwindow; the subwindow's own class would never match
        // the table.
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (!before.contains(sub) && sub->widget())
                shown << sub->widget();
        for (QWidget *w : freeWindows(main.get()))
            if (!freeBefore.contains(w))
                shown << w;
        for (QWidget *w : shown) {
            seen << QString::fromLatin1(w->metaObject()->className());
            EXPECT_EQ(contentProblem(w), QString()) << w->metaObject()->className();
        }
        if (!messages.isEmpty())
            seen << QStringLiteral("message");
        bool found = false;
        for (const QString &want : QString::fromLatin1(c.window).split(u'|'))
            found = found || seen.contains(want);
        EXPECT_TRUE(found) << "seen: " << seen.join(", ").toStdString() << " messages: "
                           << messages.join(" / ").toStdString();
        // Everything opened here must go before the next round. N8 and N5 both expect TFormPoOtd,
        // and one left open would be in the next snapshot and not count as new.
        main->S_MenuCloAlClick();
        for (QWidget *w : freeWindows(main.get()))
            if (!freeBefore.contains(w))
                w->close();
        settle();
    }
    // Windows still to come from their own folders.
    for (const QString &i : std::as_const(notYetBuilt))
        EXPECT_TRUE(QStringList({"Albase", "N45", "N28", "N61"}).contains(i)) << i.toStdString();
}

// F1 and the accounting month's help button open the installed help page,
// in the interface language where there is one, Russian otherwise.
TEST_F(FreshInstallation, HelpOpensTheInstalledPageInTheInterfaceLanguage)
{
    ASSERT_TRUE(start());
    struct Case {
        const char *item, *language, *page;
    };
    // The English case stands between the two Russian ones, so the last must really switch the
    // page back.
    for (const Case &c : {Case{"N71", "", "help_ru.htm"}, Case{"N72", "E", "help_en.htm"}, Case{"N73", "U", "help_ru.htm"}}) {
        SCOPED_TRACE(c.item);
        main->menuItem(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ(InterfaceLanguage, QString::fromLatin1(c.language));
        opened.clear();
        main->menuItem(QStringLiteral("S_MenuHelp"))->trigger();
        ASSERT_EQ(opened.size(), 1);
        const QUrl url(opened[0]);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(url.toLocalFile().endsWith(QString::fromLatin1(c.page))) << opened[0].toStdString();
        // Reading the page proves that the address leads to an installed file, not just to a
        // well-formed name.
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        for (const char *anchor : {"id=\"menus\"", "id=\"password\"", "id=\"data\"", "id=\"period\"", "QZV_ZELT"})
            EXPECT_TRUE(html.contains(QString::fromLatin1(anchor))) << anchor;
    }
    // InterfaceLanguage is a global that the fixture does not reset, so the first case's language
    // is put back for later tests.
    main->menuItem(QStringLiteral("N71"))->trigger();
    EXPECT_TRUE(missingFileTexts().isEmpty());
    // The picture is made only on request, when the variable names a folder; grab() renders the
    // browser without showing it.
    const QString shots = qEnvironmentVariable("VELNOR_SHOT_DIR");
    if (!shots.isEmpty()) {
        QFile f(prog + QStringLiteral("/ZHELP/help_ru.htm"));
        f.open(QIODevice::ReadOnly);
        QTextBrowser b;
        b.resize(900, 1000);
        b.setHtml(QString::fromUtf8(f.readAll()));
        b.grab().save(shots + QStringLiteral("/help_ru.png"));
    }
}
