// A data folder the clerk has no right to write to (a share given for
// reading, another user's folder): every window that writes is opened and
// its write commands clicked, as a clerk would; nothing in the folder
// changes, and what the program tells names the missing right. Root writes
// whatever the mode says, so the windows are driven by this test binary run
// again as the user "nobody" (setpriv), the folder owned by root, mode 0555.
#include "FreshInstallation.h"

#include "shell/TFormDelete.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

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

// The windows that write, by the main window's item that opens them, and
// the commands of the main window's tool bar driven in each.
struct WindowCommands
{
    const char *item;
    QList<const char *> buttons; // ToolButtonNew ("+"), ToolButtonEdi, ToolButtonDel
};

const QList<WindowCommands> &writingWindows()
{
    static const QList<WindowCommands> all = {
        {"N7", {"ToolButtonNew", "ToolButtonEdi", "ToolButtonDel"}},         // the card file
        {"S_MenuPod", {"ToolButtonNew", "ToolButtonEdi", "ToolButtonDel"}},  // departments
        {"N40", {"ToolButtonNew", "ToolButtonDel"}},                         // groups of departments
        {"S_MenuStat", {"ToolButtonNew", "ToolButtonEdi", "ToolButtonDel"}}, // the staff schedule
        {"S_MenuPraz", {"ToolButtonNew", "ToolButtonDel"}},                  // holidays
        {"S_MenuProd", {"ToolButtonNew", "ToolButtonDel"}},                  // calendars
        {"N18", {"ToolButtonNew", "ToolButtonDel"}},                         // working hours
        {"S_MenuTel", {"ToolButtonNew", "ToolButtonDel"}},                   // the phone book
        {"S_MenuUvol", {"ToolButtonDel"}},                                   // the archive
        {"S_MenuRTab", {}},                                                  // a new month's timesheet
        {"S_MenuTabA", {"ToolButtonEdi"}},                                   // the timesheet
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

    // Everything told since the last call: whether it names the missing
    // right, or blames what did not happen (a lock, another workstation,
    // an unknown error). A command that got no further than a refusal of
    // its own or a form, or told nothing, is listed with what it showed.
    void told(const QString &what)
    {
        const QStringList all = messages + dialogs;
        messages.clear();
        dialogs.clear();
        ++commands;
        bool named = false;
        for (const QString &t : all) {
            named = named || t.contains(kNoRight);
            for (const char *wrong : {"блокирован", "другим пользователем", "на рабочем месте", "Unknown"})
                if (t.contains(QString::fromUtf8(wrong)))
                    misleading << what + u": "_qs + t;
        }
        if (named)
            namedTheRight << what + u": "_qs + all.filter(kNoRight).first().replace(u'\n', u" / "_qs);
        else
            other << what + u": "_qs + (all.isEmpty() ? u"nothing told"_qs : all.join(u" / "_qs));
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
    QStringList namedTheRight, other, misleading;
};

} // namespace

// As nobody: each window opened, each of its write commands clicked on the
// main window's tool bar, a panel or card that opens stored with its own
// button; every question answered yes.
TEST_F(ReadOnlyDataFolder, DISABLED_EveryWindowAsAUserWithoutTheRight)
{
    ASSERT_FALSE(qEnvironmentVariable(kHomeVariable).isEmpty()) << "started by the case below";
    ASSERT_NE(::geteuid(), 0u);
    onDialog = [](QDialog *d) {
        if (auto *del = qobject_cast<TFormDelete *>(d)) {
            del->BitBtnDel->click();
            return true;
        }
        return confirmNewMonth(d);
    };
    ASSERT_TRUE(start()) << (messages + dialogs).join("\n").toStdString();
    std::cout << "[ read-only ] the start told: " << (messages + dialogs).join(" / ").toStdString() << std::endl;
    messages.clear();
    dialogs.clear();
    int windows = 0;
    for (const WindowCommands &w : writingWindows()) {
        SCOPED_TRACE(w.item);
        QAction *item = main->menuItem(QString::fromLatin1(w.item));
        ASSERT_NE(item, nullptr);
        if (!item->isEnabled())
            continue;
        item->trigger();
        settle();
        ++windows;
        // Opening alone writes for some windows (a new month's timesheet).
        const bool openingWrote = w.buttons.isEmpty() || !(messages + dialogs).filter(kNoRight).isEmpty();
        if (openingWrote)
            told(QString::fromLatin1(w.item) + u" opened"_qs);
        for (const char *name : w.buttons) {
            QToolButton *button = main->toolButton(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            if (!button->isEnabled() || !button->isVisible())
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            // A panel or a card the command opened is stored as it stands.
            QList<QWidget *> places{main.get()};
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != main.get() && top->isVisible())
                    places << top;
            for (QWidget *place : places)
                for (QAbstractButton *b : place->findChildren<QAbstractButton *>())
                    if (b->isVisible() && b->isEnabled() && storesPanel(b)) {
                        // Its empty text fields typed in first, as the clerk
                        // fills a new row before storing it.
                        for (QLineEdit *e : b->parentWidget()->findChildren<QLineEdit *>())
                            if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->text().trimmed().isEmpty())
                                typeInto(e, QStringLiteral("Проба"));
                        QTest::mouseClick(b, Qt::LeftButton);
                        settle();
                        break;
                    }
            told(QString::fromLatin1(w.item) + u' ' + QString::fromLatin1(name));
            if (auto *card = TFormKart::current(); card && card->subWindow())
                card->subWindow()->close();
            settle();
        }
        closeEverything();
    }
    std::cout << "[ read-only ] " << windows << " windows, " << commands << " write commands driven, "
              << namedTheRight.size() << " told \"" << kNoRight.toStdString() << "\", " << misleading.size()
              << " blamed something else, " << other.size() << " stopped before a write" << std::endl;
    for (const QString &s : namedTheRight + other)
        std::cout << "[ read-only ]   " << s.toStdString() << std::endl;
    EXPECT_TRUE(misleading.isEmpty()) << misleading.join(u'\n').toStdString();
    EXPECT_FALSE(namedTheRight.isEmpty());
}

// The folder laid out by a first start with an employee and a month's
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
    TFormKart *card = addEmployee({QStringLiteral("Алиев"), QStringLiteral("Арслан"), QStringLiteral("Булатович"), 1,
                                   QDate(2020, 2, 1)});
    ASSERT_NE(card, nullptr);
    closeCard(card);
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
    for (const QString &line : output.split(u'\n'))
        if (line.startsWith(u"[ read-only ]") || line.contains(u"Failure") || line.contains(u"Expected")
            || line.contains(u"Which is") || line.contains(u"Value of"))
            std::cout << line.toStdString() << std::endl;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test")) << output.right(4000).toStdString();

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
