// A data folder the clerk has no right to write to (a share given for
// reading, another user's folder): every window that writes is opened and
// its write commands clicked, as a clerk would; nothing in the folder
// changes, and what the program tells names the missing right. Root writes
// whatever the mode says, so the windows are driven by this test binary run
// again as the user "nobody" (setpriv), the folder owned by root, mode 0555.
#include "FreshInstallation.h"

#include "personnel/DocumentJournal.h"
#include "platform/db/DatasetModel.h"
#include "shell/CardDictionary.h"
#include "personnel/TFormDelYv.h"
#include "shell/TFormDelete.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

#include <algorithm>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kHomeVariable = "VELNOR_READONLY_HOME";
const uid_t kNobody = 65534;
const QString kNoRight = QStringLiteral("нет права на запись");

// Every file under folder with its bytes and mode, and every folder.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        struct stat sb;
        const QByteArray mode = ::lstat(QFile::encodeName(p).constData(), &sb) == 0
                                    ? QByteArray::number(sb.st_mode, 8) + ' '
                                    : QByteArray("? ");
        QFile f(p);
        out.insert(p.mid(folder.size()), mode + (it.fileInfo().isDir() ? QByteArray("folder")
                                                 : f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                               : QByteArray("unreadable")));
    }
    return out;
}

// Owner and mode of a tree: folders dirMode, files fileMode.
void handOver(const QString &top, uid_t owner, mode_t dirMode, mode_t fileMode)
{
    QStringList paths{top};
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    for (const QString &p : paths) {
        const QByteArray n = QFile::encodeName(p);
        ASSERT_EQ(::lchown(n.constData(), owner, owner), 0) << n.constData();
        ASSERT_EQ(::chmod(n.constData(), QFileInfo(p).isDir() ? dirMode : fileMode), 0) << n.constData();
    }
}

// One command as the clerk gives it: the grids of the window clicked first
// (the journal acts on the list that has the focus), then the button, a
// button of the main window's tool bar or of the window itself. refusal:
// the window's own reason to stop before it writes, told in its place.
// With field, button names a grid instead: the first row's cell of field
// is clicked and typed is typed into it key by key, then Enter and a move
// to the next row, as a clerk types into a book; without typed the cell is
// double-clicked. Told exactly once.
struct Command
{
    const char *button;
    const char *refusal = nullptr;
    QList<const char *> focus = {};
    const char *field = nullptr;
    const char *typed = nullptr;
};

// The windows that write, by the main window's item that opens them.
struct WindowCommands
{
    const char *item;
    const char *what;
    QList<Command> commands;
};

const QList<WindowCommands> &writingWindows()
{
    static const QList<WindowCommands> all = {
        {"N7", "card file",
         {{"ToolButtonNew"}, {"ToolButtonCop"}, {"ToolButtonEdi"},
          {"ToolButtonDel", "До удаления сотрудника надо уволить"}}},
        {"N8", "dept. choice", {{"ToolButton4"}, {"ToolButton2"}}}, // marks
        {"S_MenuPod", "departments", {{"ToolButtonAdd"}, {"ToolButtonEdit"}, {"ToolButtonDelete"}}},
        {"N40", "groups", {{"ToolButtonAdd"}, {"ToolButtonEdit"}, {"ToolButtonDelete"}}},
        {"S_MenuStat", "staff schedule",
         {{"ToolButtonNew"}, {"ToolButtonEdi", "TFormHard:"},
          {"ToolButtonDel", "используется в картотеке сотрудников"}}},
        {"S_MenuPraz", "holidays", {{"ToolButtonNew"}, {"ToolButtonEdi"}, {"ToolButtonCop"}, {"ToolButtonDel"}}},
        {"S_MenuProd", "calendars",
         {{"DBGridSpr", nullptr, {}, "D01", "12"},
          {"DBGridSpr", nullptr, {}, "D02"}, // the day code by double click
          {"ToolButtonNew"},
          {"ToolButtonCop"},
          {"ToolButtonDel"}}},
        {"N18", "working hours",
         {{"DBGridSpr", nullptr, {}, "DWEE", "6"},
          {"DBGridSpr", nullptr, {}, "DLIT"},
          {"ToolButtonNew"},
          {"ToolButtonCop"},
          {"ToolButtonDel"}}},
        {"S_MenuTel", "phone book", {{"ToolButtonNew"}, {"ToolButtonDel"}, {"ToolButton3"}}},
        {"S_MenuUvol", "archive", {{"ToolButtonDel"}}},
        {"S_MenuRTab", "new month", {}}, // the menu item is the command
        {"S_MenuO", "dept. timesheet", {{"ToolButton3"}}}, // the choice writes the totals row
        {"S_MenuTabA", "timesheet", {{"ToolButtonEdi"}, {"ToolButtonDel", "не уволен"}}},
        {"N28", "journal",
         {{"ToolButtonNew", nullptr, {"DBGridL"}},
          {"ToolButtonDel", nullptr, {"DBGridL"}},
          {"ToolButtonNew", nullptr, {"DBGridD"}},
          {"ToolButtonCop", nullptr, {"DBGridD"}},
          {"ToolButtonEdi", nullptr, {"DBGridD"}},
          {"ToolButtonDel", nullptr, {"DBGridD"}}}},
    };
    return all;
}

// The words of a button that stores what a panel or a card holds.
bool storesPanel(const QAbstractButton *b)
{
    const QString t = b->text();
    return t.contains(QStringLiteral("Сохранить")) || t.contains(QStringLiteral("Записать"))
           || b->objectName() == u"BitBtnList1";
}

// The words that blame what did not happen: a lock, another workstation,
// an unknown error.
const char *const kMisleading[] = {"блокирован", "другим пользователем", "на рабочем месте", "Unknown"};

// One line of the walk the run as nobody prints: window, command, what was
// told.
const char *const kWalk = "[ read-only ] | ";

class ReadOnlyDataFolder : public FreshInstallation
{
protected:
    void SetUp() override
    {
        FreshInstallation::SetUp();
        const QString given = qEnvironmentVariable(kHomeVariable);
        if (given.isEmpty())
            return;
        home = given;
        prog = home + "/.local/share/velnor";
        QDir::setCurrent(prog);
        PathResolver::setDefaultDriveRoot(home);
    }

    // Everything told since the last call, judged for the command: it names
    // the missing right with the path of what could not be written, or it
    // is the window's own refusal; it never blames a lock or another
    // workstation, and it is never nothing. How many things were told.
    qsizetype told(const QString &window, const QString &command, const char *refusal = nullptr)
    {
        const QStringList all = messages + dialogs;
        messages.clear();
        dialogs.clear();
        QString said = all.join(u" / "_qs).replace(u'\n', u" / "_qs);
        if (said.isEmpty())
            said = u"(nothing)"_qs;
        std::cout << kWalk << window.leftJustified(15).toStdString() << " | " << command.leftJustified(24).toStdString()
                  << " | " << said.toStdString() << std::endl;
        SCOPED_TRACE((window + u' ' + command).toStdString());
        for (const QString &t : all)
            for (const char *wrong : kMisleading)
                EXPECT_FALSE(t.contains(QString::fromUtf8(wrong))) << t.toStdString();
        const bool named = std::any_of(all.begin(), all.end(),
                                       [this](const QString &t) { return t.contains(kNoRight) && t.contains(data()); });
        if (refusal)
            EXPECT_TRUE(said.contains(QString::fromUtf8(refusal)) || named) << said.toStdString();
        else
            EXPECT_TRUE(named) << said.toStdString();
        ++commands;
        return all.size();
    }

    // The clerk types c.typed into the first row's c.field of the grid
    // c.button, ends it with Enter and moves on a row (or double-clicks the
    // cell); what the cell shows before and after.
    void typeIntoCell(const Command &c, QString *shownBefore, QString *shownAfter)
    {
        QMdiSubWindow *sub = main->mdiArea()->currentSubWindow();
        ASSERT_NE(sub, nullptr);
        auto *grid = sub->widget()->findChild<QTableView *>(QString::fromLatin1(c.button));
        ASSERT_NE(grid, nullptr) << c.button;
        auto *model = qobject_cast<DatasetModel *>(grid->model());
        ASSERT_NE(model, nullptr);
        ASSERT_GT(model->rowCount(), 0);
        const int column = model->columnOfField(QString::fromLatin1(c.field));
        ASSERT_GE(column, 0) << c.field;
        const QModelIndex cell = model->index(0, column);
        *shownBefore = cell.data().toString();
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        settle();
        if (!c.typed) {
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            settle();
            *shownAfter = model->index(0, column).data().toString();
            return;
        }
        // Each key goes where the focus is, an opened cell editor included.
        auto focused = [grid] { return QApplication::focusWidget() ? QApplication::focusWidget() : grid; };
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            QTest::keyClicks(focused(), QString(ch));
            settle();
        }
        QTest::keyClick(focused(), Qt::Key_Return);
        settle();
        QTest::keyClick(focused(), Qt::Key_Down);
        settle();
        *shownAfter = model->index(0, column).data().toString();
    }

    // Whatever closing or opening a window told by itself: only the missing
    // right, if anything.
    void toldOnTheWay(const QString &window, const QString &when)
    {
        if (!(messages + dialogs).isEmpty())
            told(window, when);
    }

    // The window's button of that name, else the main window's.
    QAbstractButton *button(const char *name) const
    {
        const QString n = QString::fromLatin1(name);
        if (QMdiSubWindow *sub = main->mdiArea()->currentSubWindow())
            if (auto *own = sub->widget()->findChild<QAbstractButton *>(n); own && own->isVisible())
                return own;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != main.get() && top->isVisible())
                if (auto *own = top->findChild<QAbstractButton *>(n); own && own->isVisible())
                    return own;
        return main->toolButton(n);
    }

    // A panel or a card the command opened is stored as it stands, its
    // empty text fields typed in first, as the clerk fills a new row.
    void storeWhatOpened()
    {
        QList<QWidget *> places{main.get()};
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != main.get() && top->isVisible())
                places << top;
        for (QWidget *place : places)
            for (QAbstractButton *b : place->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->isEnabled() && storesPanel(b)) {
                    for (QLineEdit *e : b->parentWidget()->findChildren<QLineEdit *>())
                        if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->text().trimmed().isEmpty())
                            typeInto(e, QStringLiteral("Проба"));
                    QTest::mouseClick(b, Qt::LeftButton);
                    settle();
                    return;
                }
    }

    void closeEverything()
    {
        main->S_MenuCloAlClick();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible() && !w->inherits("QMenu") && !w->inherits("TZastForm"))
                w->close();
        settle();
    }

    int commands = 0;
};

} // namespace

// As nobody: each window opened, each of its write commands clicked, a
// panel or card that opens stored with its own button; every question
// answered yes. The walk is printed as it goes.
TEST_F(ReadOnlyDataFolder, DISABLED_EveryWindowAsAUserWithoutTheRight)
{
    ASSERT_FALSE(qEnvironmentVariable(kHomeVariable).isEmpty()) << "started by the case below";
    ASSERT_NE(::geteuid(), 0u);
    onDialog = [](QDialog *d) {
        if (auto *del = qobject_cast<TFormDelete *>(d)) {
            del->BitBtnDel->click();
            return true;
        }
        if (auto *delYv = qobject_cast<TFormDelYv *>(d)) {
            delYv->BitBtn1->click();
            return true;
        }
        return false;
    };
    ASSERT_TRUE(start()) << (messages + dialogs).join("\n").toStdString();
    std::cout << "[ read-only ] the start told: " << (messages + dialogs).join(" / ").toStdString() << std::endl;
    messages.clear();
    dialogs.clear();
    // «Кп» with no window open: the relay keeps the request for the next
    // window, as every relayed command does; nothing is told or written,
    // and the next window clears it when created, without copying.
    QTest::mouseClick(main->toolButton(QStringLiteral("ToolButtonCop")), Qt::LeftButton);
    settle();
    EXPECT_EQ(CopyRequest, 1);
    EXPECT_TRUE((messages + dialogs).isEmpty()) << (messages + dialogs).join(u'\n').toStdString();
    std::cout << kWalk << QStringLiteral("main window").leftJustified(15).toStdString() << " | "
              << QStringLiteral("Кп, no window open").leftJustified(24).toStdString()
              << " | nothing told: the request waits for the next window" << std::endl;
    int windows = 0;
    for (const WindowCommands &w : writingWindows()) {
        const QString window = QString::fromLatin1(w.what);
        SCOPED_TRACE(w.item);
        QAction *item = main->menuItem(QString::fromLatin1(w.item));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settle();
        if (windows++ == 0) {
            EXPECT_EQ(CopyRequest, 0);
            EXPECT_TRUE((messages + dialogs).isEmpty()) << (messages + dialogs).join(u'\n').toStdString();
        }
        if (w.commands.isEmpty())
            told(window, main->menuItem(QString::fromLatin1(w.item))->text().trimmed());
        else
            toldOnTheWay(window, u"(opening)"_qs);
        for (const Command &c : w.commands) {
            QString command = QString::fromLatin1(c.button);
            if (c.field) {
                QString before, after;
                typeIntoCell(c, &before, &after);
                command += u' ' + QString::fromLatin1(c.field)
                           + (c.typed ? u" < "_qs + QString::fromUtf8(c.typed) + u", Enter, Down"_qs
                                      : u" double click"_qs);
                EXPECT_EQ(after, before) << command.toStdString();
                EXPECT_EQ(told(window, command), 1) << command.toStdString();
                continue;
            }
            for (const char *grid : c.focus) {
                QMdiSubWindow *sub = main->mdiArea()->currentSubWindow();
                ASSERT_NE(sub, nullptr);
                auto *view = sub->widget()->findChild<QTableView *>(QString::fromLatin1(grid));
                ASSERT_NE(view, nullptr) << grid;
                view->setFocus();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(0, 0)).center());
                settle();
                command = QString::fromLatin1(grid) + u" > "_qs + command;
            }
            QAbstractButton *b = button(c.button);
            ASSERT_NE(b, nullptr) << c.button;
            ASSERT_TRUE(b->isEnabled() && b->isVisible()) << c.button;
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
            storeWhatOpened();
            told(window, command, c.refusal);
            if (auto *card = TFormKart::current(); card && card->subWindow())
                card->subWindow()->close();
            settle();
            toldOnTheWay(window, command + u" (card closed)"_qs);
        }
        closeEverything();
        toldOnTheWay(window, u"(closing)"_qs);
    }
    std::cout << "[ read-only ] " << windows << " windows, " << commands << " commands and closings told" << std::endl;
}

// A row appended to a data-folder table, its fields by name.
void appendRow(const QString &folder, const QString &table, const QVariantMap &values)
{
    DbfTable t;
    ASSERT_TRUE(t.open(folder, table)) << t.errorText().toStdString();
    bool ok = t.append();
    for (auto it = values.begin(); ok && it != values.end(); ++it)
        ok = t.setValue(it.key(), it.value());
    ASSERT_TRUE(ok && t.post()) << t.errorText().toStdString();
}

// The folder laid out by a first start with a working employee, one in the
// archive, a holiday, a phone-book entry, a journal document and a month's
// timesheet, then given to root alone (folders 0555, files 0444) and the
// rest of the home to nobody, who opens every window that writes.
TEST_F(ReadOnlyDataFolder, NothingIsWrittenAndEachWindowNamesTheMissingRight)
{
    if (!qEnvironmentVariable(kHomeVariable).isEmpty())
        GTEST_SKIP() << "the run as nobody";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    if (setpriv.isEmpty())
        GTEST_SKIP() << "setpriv (util-linux) is not installed: no way to run as a user without the right";
    ASSERT_TRUE(start()) << dialogs.join("\n").toStdString();
    departmentAndPosition();
    answerAsClerk();
    addEmployees({{QStringLiteral("Алиев"), QStringLiteral("Арслан"), QStringLiteral("Булатович"), 1, QDate(2020, 2, 1)},
                  {QStringLiteral("Бобоев"), QStringLiteral("Бахтиёр"), QStringLiteral("Вахобович"), 2, QDate(2020, 3, 1)}});
    {
        // The second one dismissed long ago and moved to the archive.
        DbfTable dann;
        ASSERT_TRUE(dann.open(data(), PersonnelTable));
        for (dann.first(); !dann.eof(); dann.next())
            if (dann.integer(QStringLiteral("LK")) == 2)
                ASSERT_TRUE(dann.edit() && dann.setValue(QStringLiteral("METKA"), QStringLiteral("A"))
                            && dann.setValue(QStringLiteral("D_DOL"), QDate(2021, 1, 1)) && dann.post())
                    << dann.errorText().toStdString();
    }
    appendRow(data(), QStringLiteral("BPOD.DBF"),
              {{QStringLiteral("BPOD"), QStringLiteral("Управление")}, {QStringLiteral("BB_K"), QStringLiteral("01")}});
    appendRow(data(), QStringLiteral("PRAZ.DBF"),
              {{QStringLiteral("DATA"), QDate(today.year(), 3, 8)}, {QStringLiteral("NAME_P"), QStringLiteral("8 марта")}});
    appendRow(data(), QStringLiteral("TEL_KN.DBF"),
              {{QStringLiteral("FIO"), QStringLiteral("Абдуллаев Карим")}, {QStringLiteral("TEL"), QStringLiteral("1234567")}});
    main->menuItem(QStringLiteral("N28"))->trigger();
    settle();
    main->S_MenuCloAlClick();
    settle();
    {
        DocumentJournal::Kind kind;
        QString error;
        ASSERT_TRUE(DocumentJournal::readKind(data(), 1, &kind, &error)) << error.toStdString();
        DocumentJournal::NewDocument doc;
        ASSERT_EQ(DocumentJournal::createDocument(DataPath, DocumentJournal::yearTableName(PeriodYear), kind,
                                                  PeriodStart, StationNumber, &doc, &error),
                  DocumentJournal::CreateResult::Created)
            << error.toStdString();
    }
    main->menuItem(QStringLiteral("S_MenuTabA"))->trigger();
    settle();
    main->S_MenuCloAlClick();
    main->FormClose();
    main.reset();
    settle();

    const QString drive = home + "/QZV_ZELT";
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    handOver(home, kNobody, 0755, 0644);
    handOver(drive, 0, 0555, 0444);
    const auto before = folderState(drive);
    ASSERT_GT(before.size(), 20);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHomeVariable), home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(prog);
    child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=ReadOnlyDataFolder.DISABLED_EveryWindowAsAUserWithoutTheRight")});
    // A window waiting for an answer nobody gives would hold the run: it
    // is ended, and its output shown.
    const bool finished = child.waitForFinished(300000);
    if (!finished)
        child.kill();
    child.waitForFinished();
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(finished) << output.right(4000).toStdString();
    // The walk as a table: window, command, what it said.
    QStringList walk;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QString::fromLatin1(kWalk)))
            walk << line;
        else if (line.startsWith(u"[ read-only ]") || line.contains(u"Failure") || line.contains(u"Expected")
                 || line.contains(u"Which is") || line.contains(u"Value of"))
            std::cout << line.toStdString() << std::endl;
    }
    for (const QString &line : walk)
        std::cout << line.toStdString() << std::endl;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test")) << output.right(4000).toStdString();
    EXPECT_TRUE(walk.filter(u"(nothing)"_qs).isEmpty()) << walk.filter(u"(nothing)"_qs).join(u'\n').toStdString();

    const auto after = folderState(drive);
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            changed << it.key() + u" (gone)"_qs;
    EXPECT_TRUE(changed.isEmpty()) << changed.join(u' ').toStdString();
    handOver(home, 0, 0755, 0644);
}
