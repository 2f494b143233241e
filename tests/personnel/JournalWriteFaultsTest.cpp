// The document journal's commands that write, under a disk that fails at
// each of their writes in turn (WindowFaultSweep.h): a failure is told,
// nothing is shown done that the disk does not hold, and the journal and
// its archive of deleted documents agree.
#include "JournalFixture.h"

#include "personnel/DocumentJournal.h"
#include "personnel/TFormJDoc.h"
#include "platform/db/TableUndo.h"
#include "shell/SystemWindow.h"
#include "shell/TFormVopr.h"
#include "shell/Tzelt_o.h"
#include "shell/WindowRegistry.h"
#include "support/WindowFaultSweep.h"

#include <QApplication>
#include <QTableView>
#include <memory>

using namespace journaltest;

namespace {

class JournalWriteFaults : public DataFolder
{
protected:
    void SetUp() override
    {
        DataFolder::SetUp();
        MainClientWidth = 1000;
        MainClientHeight = 650;
        SystemWindow::setDialogAnswerer([](QDialog *d) {
            if (auto *v = qobject_cast<TFormVopr *>(d))
                v->BitBtn1->click();
        });
        main = std::make_unique<Tzelt_o>();
        zelt_o = main.get();
        main->resize(1100, 750);
        main->show();
        TFormJDoc::Register();
    }
    void TearDown() override
    {
        WindowRegistry::unregisterWindow("TFormJDoc");
        SystemWindow::setDialogAnswerer({});
        main.reset();
        zelt_o = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFolder::TearDown();
    }
    // The folder emptied and laid out again, as for a test of its own.
    void startOver()
    {
        TearDown();
        for (const QFileInfo &e : QDir(tmp.path()).entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden))
            e.isDir() ? (void)QDir(e.absoluteFilePath()).removeRecursively() : (void)QFile::remove(e.absoluteFilePath());
        messages.clear();
        SetUp();
    }
    static QStringList shown(QTableView *g)
    {
        QStringList out;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            out << g->model()->index(r, 0).data().toString().trimmed();
        return out;
    }

    std::unique_ptr<Tzelt_o> main;
};

} // namespace

TEST_F(JournalWriteFaults, EveryWriteTheDiskRefusesIsToldAndTheJournalAndItsArchiveAgree)
{
    static TFormJDoc *journal = nullptr;
    const std::vector<WindowCommand> commands = {
        {"Журнал документов", "Удалить",
         [this] {
             QString error;
             ASSERT_TRUE(DocumentJournal::ensureYearTable(data(), "2025", &error)) << error.toStdString();
             addDocument(1, 1, QDate(2025, 5, 2), "1");
             addDocument(2, 1, QDate(2025, 5, 3), "2");
             ASSERT_TRUE(DbfTable::create(data(), "DELET_L.DBF",
                                          {{"LICH_N", 'N', 10}, {"N_PRIK", 'C', 10}, {"DATEP", 'D', 8}, {"NM", 'N', 3}}));
             StationNumber = "3";
             main->N28Click();
             journal = qobject_cast<TFormJDoc *>(main->currentChild());
             ASSERT_NE(journal, nullptr);
             journal->DBGridL->setFocus();
             QApplication::processEvents();
         },
         [this] { main->N24Click(); },
         [this] {
             WindowOutcome o;
             // The last document goes.
             o.shownDone = shown(journal->DBGridL) == QStringList{"1"};
             o.storedNow = rowsOf(data(), Journal, {"lich_n"}) == QStringList{"1"};
             (void)TableUndo::recoverAll(data());
             const QStringList stored = rowsOf(data(), Journal, {"lich_n"});
             const QStringList archived = rowsOf(data(), "DELET_L.DBF", {"lich_n"});
             o.storedDone = stored == QStringList{"1"};
             o.storedBefore = stored == QStringList{"1", "2"};
             // A deleted document is in the archive, and only a deleted one.
             o.agree = (o.storedDone && archived == QStringList{"2"}) || (o.storedBefore && archived.isEmpty());
             return o;
         }},
    };
    sweepWindowCommands(commands, [this] { startOver(); }, messages);
}
