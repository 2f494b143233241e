/*
 * Tests the relay that passes commands to windows through global integer flags. A caller sets a
 * flag to 1; Relay::answer walks a list of steps in order and runs the handler of each step whose
 * flag is 1 and whose condition, if given, holds. The handler itself resets the flag with
 * Relay::take. Most tests call Relay::answer directly with handlers that log their names; the last
 * one goes through a window that declares its list once and answers it in FormActivate.
 */
#include "shell/CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/SystemWindow.h"
#include "support/RequestFlags.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct CommandRelaySteps : ::testing::Test {
    // The flags are program-wide, so they are zeroed before and after each test; one left at 1
    // would be answered by whatever runs next.
    void SetUp() override
    {
        clearRequestFlags();
        ArchiveMoveFlag = 0;
    }
    void TearDown() override
    {
        clearRequestFlags();
        ArchiveMoveFlag = 0;
    }
    // A handler that notes its name and takes its own flag, as the windows'
    // handlers do.
    std::function<void()> noting(const char *name, Relay::Flag flag)
    {
        // The handler captures the fixture and the bare name pointer, so it must not outlive the
        // test, and the name should be a string literal.
        return [this, name, flag] {
            calls << QString::fromLatin1(name);
            Relay::take(flag);
        };
    }
    QStringList calls;
};

// A list window: its commands declared once, answered on every activation.
class RelayListWindow : public SystemChild
{
public:
    RelayListWindow()
    {
        // The handlers are stored for the window's lifetime and capture this, so they work on the
        // window's own counters. Copy has no action here: its step just drops the request.
        setRelayCommands({
            {Relay::Edit, [this] { edit(); }},
            {Relay::Confirm,
             [this] {
                 Relay::take(Relay::Confirm);
                 ++deletes;
             }},
            Relay::clear(Relay::Copy),
            {Relay::Print,
             [this] {
                 // Read before take(), which resets the Excel flag along with Print; in the other
                 // order this would record false every time.
                 toExcel << Relay::toExcel();
                 Relay::take(Relay::Print | Relay::Excel);
             }},
        });
    }
    int activations = 0, edits = 0, deletes = 0;
    QList<bool> toExcel;

protected:
    void FormActivate() override
    {
        ++activations;
        answerRelayCommands();
    }

private:
    void edit()
    {
        Relay::take(Relay::Edit);
        ++edits;
    }
};

} // namespace

TEST_F(CommandRelaySteps, RunInTheOrderOfTheListNotOfTheFlags)
{
    for (int *flag : {&ConfirmFlag, &FilterRequest, &AddRequest})
        *flag = 1;
    // ConfirmFlag is raised first but its step stands third, so "delete" comes last. Index is
    // listed with its flag at 0, so "order" is not logged.
    Relay::answer({
        {Relay::Filter, noting("filter", Relay::Filter)},
        {Relay::Add, noting("add", Relay::Add)},
        {Relay::Confirm, noting("delete", Relay::Confirm)},
        {Relay::Index, noting("order", Relay::Index)},
    });
    EXPECT_EQ(calls, (QStringList{"filter", "add", "delete"}));
    EXPECT_EQ(ConfirmFlag + FilterRequest + AddRequest, 0);
}

TEST_F(CommandRelaySteps, AFlagAnEarlierHandlerTookIsNotAnsweredAgain)
{
    CancelFilterRequest = 1;
    ExactFilterRequest = 1;
    // Both flags are 1 at the start, but each is looked at when its step is reached: "cancel"
    // takes both, so the second step finds 0.
    Relay::answer({
        {Relay::CancelFilter,
         [this] {
             calls << "cancel";
             Relay::take(Relay::CancelFilter | Relay::ExactFilter);
         }},
        {Relay::ExactFilter, noting("exact", Relay::ExactFilter)},
    });
    EXPECT_EQ(calls, QStringList{"cancel"});
}

TEST_F(CommandRelaySteps, OnlyTheValueOneIsACommand)
{
    // ConfirmFlag also carries the delete confirmation's caption, 2 or 3.
    for (int value : {0, 2, 3, -1}) {
        ConfirmFlag = value;
        Relay::answer({{Relay::Confirm, noting("delete", Relay::Confirm)}});
        EXPECT_TRUE(calls.isEmpty()) << value;
        // The value must survive: answer() does not reset a flag whose handler it did not run.
        EXPECT_EQ(ConfirmFlag, value);
    }
}

TEST_F(CommandRelaySteps, ACommandWaitingForItsConditionKeepsItsFlag)
{
    FindNextRequest = 1;
    bool searchText = false;
    // The third member is the condition. It reads searchText by reference at each answer, so the
    // same list, used again after the change, now runs the handler.
    const Relay::Commands commands{
        {Relay::FindNext, noting("find next", Relay::FindNext), [&] { return searchText; }},
    };
    Relay::answer(commands);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(FindNextRequest, 1);

    searchText = true;
    Relay::answer(commands);
    EXPECT_EQ(calls, QStringList{"find next"});
    EXPECT_EQ(FindNextRequest, 0);
}

TEST_F(CommandRelaySteps, AClearingStepClearsItsFlagsWhereItStands)
{
    EditRequest = 1;
    CopyRequest = 1;
    AddRequest = 1;
    PrintRequest = 1;
    bool addCleared = false;
    // Starts at -1 so that a Print handler that did not run can be told from one that saw
    // EditRequest already cleared to 0.
    int editSeenByPrint = -1;
    Relay::answer({
        Relay::clear(Relay::Edit | Relay::Copy),
        Relay::clear(Relay::Add, [&] { return addCleared; }),
        {Relay::Print,
         [&] {
             editSeenByPrint = EditRequest;
             Relay::take(Relay::Print);
         }},
    });
    EXPECT_EQ(editSeenByPrint, 0);
    EXPECT_EQ(EditRequest + CopyRequest + PrintRequest, 0);
    EXPECT_EQ(AddRequest, 1) << "its condition did not hold";
    // A flag no step names is left for the next window.
    ConfirmFlag = 1;
    addCleared = true;
    Relay::answer({Relay::clear(Relay::Add, [&] { return addCleared; })});
    EXPECT_EQ(AddRequest, 0);
    EXPECT_EQ(ConfirmFlag, 1);
}

TEST_F(CommandRelaySteps, TheAnswersAreReadByName)
{
    struct Case {
        int *variable;
        bool (*read)();
    };
    // Each reader is paired with its variable and must be true at exactly 1; a plain nonzero test
    // would wrongly accept 2 and 3.
    for (const Case &c : {Case{&ConfirmFlag, Relay::confirmed}, Case{&ArchiveMoveFlag, Relay::archiveMoveChosen},
                          Case{&ExcelRequest, Relay::toExcel}}) {
        for (int value : {0, 1, 2, 3}) {
            *c.variable = value;
            EXPECT_EQ(c.read(), value == 1) << value;
        }
        *c.variable = 0;
    }
    SaveWindowRequest = 1;
    EXPECT_TRUE(Relay::raised(Relay::SaveWindow));
    EXPECT_FALSE(Relay::raised(Relay::Print));
}

TEST_F(CommandRelaySteps, AWindowAnswersItsDeclaredCommandsAtEveryActivation)
{
    QMdiArea area;
    area.resize(600, 400);
    auto *window = new RelayListWindow;
    QMdiSubWindow *sub = area.addSubWindow(window);
    sub->show();
    area.show();
    // The window is shown and made active while the flags are still 0, so an activation caused by
    // showing it runs no handler and the counts below start from 0.
    area.setActiveSubWindow(sub);

    // The relay's way: flag raised, then the activation handler run.
    EditRequest = 1;
    CopyRequest = 1;
    FilterRequest = 1;
    window->activateWindowHandler();
    EXPECT_EQ(window->edits, 1);
    // The two reach 0 by different ways: the edit handler takes EditRequest, the clearing step
    // drops CopyRequest.
    EXPECT_EQ(EditRequest + CopyRequest, 0);
    EXPECT_EQ(FilterRequest, 1) << "a command it neither answers nor clears waits for the next window";

    ConfirmFlag = 1;
    window->activateWindowHandler();
    EXPECT_EQ(window->deletes, 1);
    EXPECT_EQ(window->edits, 1) << "each request is answered once";

    // The Excel export rides on the print command.
    ExcelRequest = 1;
    PrintRequest = 1;
    window->activateWindowHandler();
    PrintRequest = 1;
    window->activateWindowHandler();
    // The first print finds ExcelRequest at 1 and takes both flags; the second is raised without
    // it and so gives false, which proves the export choice does not stick.
    EXPECT_EQ(window->toExcel, (QList<bool>{true, false}));
    EXPECT_EQ(PrintRequest + ExcelRequest, 0);
}
