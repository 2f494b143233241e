// The dictionaries of the settings window edited in place: what is typed
// goes into the row it was typed into, whatever the click between.
#include "DialogTestSupport.h"
#include "platform/os/PathResolver.h"
#include "shell/CardDictionary.h"
#include "shell/Seams.h"
#include "shell/TFormUstpro.h"
#include "shell/TimesheetDictionary.h"
#include "support/GridTyping.h"
#include "support/TableRows.h"

#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// The main workstation's settings window over fresh dictionaries; its
// messages caught and its questions answered yes.
class SettingsDictionaries : public ::testing::Test
{
protected:
    ProgramFolder pf;
    QString data = pf.dir.file(QStringLiteral("data"));
    QStringList messages;

    void SetUp() override
    {
        QDir().mkpath(data);
        DataPath = data + u'/';
        StationNumber = QStringLiteral("1");
        PathResolver::setDriveRoot(u'C', pf.dir.path());
        pf.dir.write(QStringLiteral("setup.sdc"), "!!!1!!!S%&C:\\data\\S%&!S9 10!S9");
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
        answerWith([](QDialog *d) {
            if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1")))
                b->click();
        });
        ASSERT_TRUE(CreateCardDictionary());
        ASSERT_TRUE(CreateTimesheetDictionary());
        for (const QFileInfo &f : QDir(data).entryInfoList(QDir::Files)) {
            QFile in(f.filePath());
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            fresh[f.fileName()] = in.readAll();
        }
    }
    // The data folder as SetUp made it.
    void restore()
    {
        for (const QFileInfo &f : QDir(data).entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::remove(f.filePath()));
        for (auto it = fresh.begin(); it != fresh.end(); ++it) {
            QFile out(data + u'/' + it.key());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(it.value()) == it.value().size());
        }
    }
    QMap<QString, QByteArray> fresh;
    void TearDown() override
    {
        Seams::setMessageHandler({});
        PathResolver::resetDriveRoots();
        DataPath.clear();
        StationNumber.clear();
    }
};

} // namespace

TEST_F(SettingsDictionaries, WhatIsTypedIntoTheGridStaysInTheRowItWasTypedInto)
{
    using GridTyping::Typed;
    struct Dictionary
    {
        const char *what;
        int page;
        QString table;
        QStringList fields; // of the shown columns typed into
        QList<int> columns;
        QStringList tails; // of the typed values, within the fields' widths
    } dictionaries[] = {
        {"card", 1, CardDictionaryTable, {"file_c", "file_cu"}, {1, 10}, {"ервое", "торое"}},
        {"timesheet", 2, TimesheetDictionaryTable, {"nameL", "nameS"}, {1, 2}, {"ервое", "т"}},
    };
    // The second value into the cell just typed into (a click on the
    // selected cell opens it), another cell of its row, a cell of another row.
    enum class Target { SameCell, SameRow, AnotherRow };
    for (const Dictionary &d : dictionaries)
        for (const Target target : {Target::SameCell, Target::SameRow, Target::AnotherRow})
            for (const int wait : GridTyping::Waits()) {
                SCOPED_TRACE(QStringLiteral("%1, target %2, %3 ms")
                                 .arg(QString::fromUtf8(d.what))
                                 .arg(int(target))
                                 .arg(wait)
                                 .toStdString());
                const QStringList stored
                    = TableRows::texts(data, d.table, d.fields, TableRows::Values::Trimmed);
                {
                    TFormUstpro w;
                    w.show();
                    QApplication::setActiveWindow(&w);
                    w.PageControl1->setCurrentIndex(d.page);
                    DataGrid *grid = d.page == 1 ? w.DBGrid1 : w.DBGrid2;
                    grid->setFocus();
                    const QStringList before = GridTyping::shown(grid, d.columns);
                    ASSERT_EQ(before, stored);
                    const int last = int(before.size()) - 1;
                    // Each value begins as the first row's value of its column.
                    const auto like = [&](int column, const QString &tail) {
                        return grid->model()->index(0, column).data().toString().left(1) + tail;
                    };
                    const Typed first{last, d.columns[0], like(d.columns[0], d.tails[0])};
                    const Typed second{target == Target::AnotherRow ? 1 : last,
                                       d.columns[target == Target::SameCell ? 0 : 1],
                                       like(d.columns[target == Target::SameCell ? 0 : 1], d.tails[1])};
                    GridTyping::typeTwo(grid, first, second, wait);
                    const QStringList expected = GridTyping::withTyped(before, d.columns, {first, second});
                    EXPECT_EQ(GridTyping::shown(grid, d.columns), expected);
                    EXPECT_EQ(TableRows::texts(data, d.table, d.fields, TableRows::Values::Trimmed), expected);
                }
                restore(); // for the next case
                EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
                messages.clear();
            }
}
