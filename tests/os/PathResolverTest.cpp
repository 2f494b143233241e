/*
 * Checks how paths written with backslashes, drive letters and any letter case are turned into
 * paths of this machine. A small tree in a temporary folder stands for the data, and the drive
 * roots are set by the tests that need them. The later tests cover the confining calls, which give
 * no value when a path would leave the allowed folders. Drive roots and the working folder are
 * shared by the whole process, so they are put back after use.
 */
#include "platform/os/PathResolver.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Gives a test its own tree with upper-case names, the spelling that the lower-case requests must
// find. Drive roots are reset before and after, so no mapping passes from one test to the next.
struct PathResolverTest : ::testing::Test {
    TempDir tmp;
    void SetUp() override
    {
        QDir(tmp.path()).mkpath(QStringLiteral("DOCUM/FRMK"));
        tmp.write(QStringLiteral("DOCUM/FRMK/KARTA.FRM"), "x");
        tmp.write(QStringLiteral("SOOBFRM"), "x");
        PathResolver::resetDriveRoots();
    }
    void TearDown() override { PathResolver::resetDriveRoots(); }
};
} // namespace

TEST_F(PathResolverTest, MatchesEachComponentWithoutRegardToCase)
{
    EXPECT_EQ(PathResolver::resolveIn(tmp.path(), QStringLiteral("docum\\frmk\\karta.frm")),
              tmp.path() + QStringLiteral("/DOCUM/FRMK/KARTA.FRM"));
    // A write to "soobfrm" lands on the existing "SOOBFRM".
    EXPECT_EQ(PathResolver::resolveIn(tmp.path(), QStringLiteral("soobfrm")), tmp.file(QStringLiteral("SOOBFRM")));
    // Missing components keep their spelling.
    EXPECT_EQ(PathResolver::resolveIn(tmp.path(), QStringLiteral("DOCUM\\new\\Out.txt")),
              tmp.path() + QStringLiteral("/DOCUM/new/Out.txt"));
    // A closing backslash survives as a slash.
    EXPECT_EQ(PathResolver::resolveIn(tmp.path(), QStringLiteral("docum\\frmk\\")),
              tmp.path() + QStringLiteral("/DOCUM/FRMK/"));
}

TEST_F(PathResolverTest, ExactMatchWinsOverCaseTwin)
{
    // Needs a file system that tells letter case apart: now two files differ in nothing else, and
    // a request must get the one spelled exactly like it.
    tmp.write(QStringLiteral("soobfrm"), "y");
    EXPECT_EQ(PathResolver::resolveIn(tmp.path(), QStringLiteral("soobfrm")), tmp.file(QStringLiteral("soobfrm")));
    EXPECT_EQ(PathResolver::resolveIn(tmp.path(), QStringLiteral("SOOBFRM")), tmp.file(QStringLiteral("SOOBFRM")));
}

TEST_F(PathResolverTest, DrivesMapAsConfigured)
{
    // C has no root of its own here, so the default root answers for it.
    PathResolver::setDefaultDriveRoot(tmp.path());
    EXPECT_EQ(PathResolver::resolve(QStringLiteral("C:\\docum\\FRMK\\karta.frm")),
              tmp.path() + QStringLiteral("/DOCUM/FRMK/KARTA.FRM"));
    // A folder given the system's way resolves as well.
    EXPECT_EQ(PathResolver::resolveIn(QStringLiteral("C:\\docum\\"), QStringLiteral("frmk\\KARTA.frm")),
              tmp.path() + QStringLiteral("/DOCUM/FRMK/KARTA.FRM"));
    // A root set for one drive goes before the default, and the letter's case does not matter:
    // d:\frmk becomes DOCUM/FRMK under the folder.
    PathResolver::setDriveRoot(u'D', tmp.path() + QStringLiteral("/DOCUM"));
    EXPECT_EQ(PathResolver::resolve(QStringLiteral("d:\\frmk")), tmp.path() + QStringLiteral("/DOCUM/FRMK"));
}

// Messages name files as this machine has them: no "C:\\" texts.
TEST_F(PathResolverTest, DisplayPathIsThisMachinesPath)
{
    PathResolver::setDefaultDriveRoot(tmp.path());
    const QString old = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    // Expected paths are built on the absolute folder, since relative names are completed from the
    // working folder set just above.
    const QString root = QFileInfo(tmp.path()).absoluteFilePath();
    struct Case {
        const char *system, *shown;
    };
    // The first file does not exist: its folders take the spelling found on disk, docum becoming
    // DOCUM, while kr_dol1.frm stays as written. A null second text means the name comes back
    // unchanged.
    const Case cases[] = {
        {"C:\\docum\\FRMK\\kr_dol1.frm", "/DOCUM/FRMK/kr_dol1.frm"},
        {"c:\\QZV_ZELT\\NET_ZELT\\", "/QZV_ZELT/NET_ZELT/"},
        {"DOCUM\\frmk\\karta.frm", "/DOCUM/FRMK/KARTA.FRM"},
        {"soobfrm", nullptr}, // a bare name stays
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const QString system = QString::fromUtf8(c.system);
        const QString want = c.shown ? root + QString::fromUtf8(c.shown) : system;
        EXPECT_EQ(PathResolver::displayPath(system), want) << c.system;
    }
    QDir::setCurrent(old);
}

TEST_F(PathResolverTest, ConfinedPathsCannotEscape)
{
    EXPECT_TRUE(PathResolver::resolveWithin(tmp.path(), QStringLiteral("DOCUM\\frmk\\karta.frm")).has_value());
    // Going up is allowed as long as the path ends inside: this one enters DOCUM, leaves it again
    // and lands on SOOBFRM.
    EXPECT_TRUE(PathResolver::resolveWithin(tmp.path(), QStringLiteral("DOCUM\\..\\SOOBFRM")).has_value());
    for (const char *bad : {"..\\x", "DOCUM\\..\\..\\x", "C:\\x", "/etc/passwd"})
        EXPECT_FALSE(PathResolver::resolveWithin(tmp.path(), QString::fromLatin1(bad)).has_value()) << bad;
    // A link that leads out of the folder does not count as inside.
    QFile::link(QStringLiteral("/tmp"), tmp.file(QStringLiteral("out")));
    // By its text out/x lies inside; the refusal shows that the link is followed before the
    // decision.
    EXPECT_FALSE(PathResolver::resolveWithin(tmp.path(), QStringLiteral("out\\x")).has_value());
}

TEST_F(PathResolverTest, PathsInsideTheProgramsFoldersOnly)
{
    QDir(tmp.path()).mkpath(QStringLiteral("work"));
    QDir(tmp.path()).mkpath(QStringLiteral("data/DOCUM"));
    const QString work = tmp.file(QStringLiteral("work"));
    // One folder is passed with a closing slash and the other without, so both spellings have to
    // work.
    const QString data = tmp.file(QStringLiteral("data")) + QStringLiteral("/");
    // With C set to the data folder, C:\..\T.DBF lands one level above it, outside both allowed
    // folders.
    PathResolver::setDriveRoot(u'C', tmp.file(QStringLiteral("data")));
    QFile::link(QStringLiteral("/tmp"), tmp.file(QStringLiteral("data/out")));
    const QString old = QDir::currentPath();
    // Names without a drive start from here, which makes KADR.DBF a file of the work folder.
    QDir::setCurrent(work);
    const struct
    {
        const char *name;
        bool inside;
    } cases[] = {
        {"KADR.DBF", true},                   // the working folder
        {"new\\T.DBF", true},                 // not there yet, still inside
        {"C:\\DOCUM\\T.DBF", true},           // the data folder through its drive
        {"..\\data\\docum\\t.dbf", true},     // climbs, but lands inside
        {"..\\T.DBF", false},
        {"..\\..\\..\\..\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"D:\\other\\T.DBF", false},          // another drive is the home folder
        {"C:\\out\\T.DBF", false},            // a link that leads out
        {"C:\\..\\T.DBF", false},
        {"", false},
    };
    // Lying inside either of the two folders is enough.
    for (const auto &c : cases)
        EXPECT_EQ(PathResolver::resolveInside({work, data}, QString::fromLatin1(c.name)).has_value(), c.inside) << c.name;
    QDir::setCurrent(old);
}
