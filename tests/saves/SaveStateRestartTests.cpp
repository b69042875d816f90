// Putting a loaded state back into a console context: everything the state carries replaces the
// context's, the chapter card counts the state's chapter as seen, and a state of a disc the game was not
// given changes nothing.

#include "core/state/GameState.h"
#include "core/saves/SaveStateRestart.h"
#include "core/saves/SaveStateSlots.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/kernel/FakeConsoleServices.h"
#include "tests/support/kernel/FakeGamePrograms.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A context that has disc 1 (a fixture disc) and a table of two chapters, chapter 2 from progress 10.
struct FRestartFixture
{
    FRestartFixture() : Context(Support::MakeOverlayFont())
    {
        TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(Support::MakeConsoleDisc());
        // A constructor has no return value, so googletest's ASSERT macros can't be used in it; a
        // disc that doesn't open ends the test through this exception instead.
        if (!opened)
            throw std::runtime_error(std::string(opened.ErrorText()));
        // The opened disc is moved to the heap before its addresses are taken: SetDisc gets
        // pointers to its Disc and Index, so the object must stay where it is as long as the
        // context uses them.
        Disc = std::make_unique<Support::FOpenedGameDisc>(std::move(*opened));
        Context.SetDisc(0, &Disc->Disc, &Disc->Index);
        Context.Chapters.Entries = {{1, 0, "Anfang"}, {2, 10, "Mitte"}};
        Context.Chapters.LineCount = 20;
        // These three marks differ from what StateOnDisc brings: six ones against {2, 0, 0, 0, 0,
        // 0}, 99 against 0x600DF00D, "before" against "after". That is how a test tells an
        // untouched context from a replaced one.
        Context.ChapterCard = {1, 1, 1, 1, 1, 1};
        Context.RandomState = 99;
        Context.Record.TextName = "before";
    }

    // Declared before the context and so destroyed after it; the pointers given to SetDisc stay
    // valid while the context is torn down.
    std::unique_ptr<Support::FOpenedGameDisc> Disc;
    FConsoleContext Context;
};

// The index counts from 0: with 0 the state belongs to the fixture's disc, with 1 to the one the
// messages call disc 2.
FSaveState StateOnDisc(std::uint32_t discIndex)
{
    FSaveState state;
    // Progress 12 lies past the 10 where chapter 2 begins; 9 would still be chapter 1.
    SetStateWord(state.Record.State, 0, 12); // chapter 2
    SetHeaderWord(state.Record.State, 0x0102);
    state.Record.TickCounter = 1234;
    state.Record.TextName = "after";
    state.Request.ProgramCode = 1;
    state.Request.DiscIndex = discIndex;
    state.Request.FirstFieldReturn = 1;
    state.Request.Resume.Snapshot.Reset(std::make_unique<Support::FFakeFieldSnapshot>(8));
    state.RandomState = 0x600DF00D;
    state.PlayTime = {1, 2, 3, 4, 0};
    return state;
}

TEST(SaveStateRestart, TheStateReplacesWhatTheContextHeld)
{
    FRestartFixture fixture;
    FConsoleContext& context = fixture.Context;
    const FSaveState state = StateOnDisc(0);
    // An empty result is success; a refusal comes back as an error.
    ASSERT_FALSE(RestoreSaveState(context, state));
    EXPECT_EQ(context.Record, state.Record);
    // The expected request is the state's own with one field changed, so comparing the whole also
    // shows that no other compared field was altered on the way.
    FProgramRequest marked = state.Request;
    marked.FromSaveState = 1; // the field that comes back to it keeps the saved camera
    EXPECT_EQ(context.Request, marked);
    // Equal requests with different pointers: the context owns its own snapshot, and the state,
    // which is const here, keeps the one it had.
    EXPECT_NE(context.Request.Resume.Snapshot.Get(), state.Request.Resume.Snapshot.Get()) << "a copy";
    EXPECT_EQ(context.RandomState, 0x600DF00Du);
    EXPECT_EQ(context.PlayTime, state.PlayTime);
    // The 2 follows from progress 12 and the context's chapter table; the fixture's other five
    // ones must be cleared to 0.
    EXPECT_EQ(context.ChapterCard, (FChapterCard{2, 0, 0, 0, 0, 0}));
}

TEST(SaveStateRestart, AStateOfAMissingDiscChangesNothing)
{
    struct FCase
    {
        std::uint32_t DiscIndex;
        const char* Error;
    };
    // The message counts discs from 1 and must add in more than 32 bits: 0xFFFFFFFF is 4294967295,
    // and one more is 4294967296, not 0.
    for (const FCase c :
         {FCase{1, "the state was saved on disc 2, which the game was not given"},
          FCase{0xFFFFFFFF, "the state was saved on disc 4294967296, which the game was not given"}})
    {
        FRestartFixture fixture;
        Support::FFakeDiscProvider provider; // can open no disc
        fixture.Context.DiscProvider = &provider;
        const FOptionalError error = RestoreSaveState(fixture.Context, StateOnDisc(c.DiscIndex));
        ASSERT_TRUE(error) << c.DiscIndex;
        EXPECT_EQ(error->What(), c.Error);
        // Index 1 could be a disc the provider has, so it is asked once. 0xFFFFFFFF doesn't fit
        // the std::int32_t of a request and is refused without asking.
        EXPECT_EQ(provider.Requests,
                  (c.DiscIndex == 1 ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{}));
        // The disc has to be settled before the first write to the context; a refusal after the
        // record was copied would leave a mix of two games.
        EXPECT_EQ(fixture.Context.Record.TextName, "before");
        EXPECT_EQ(fixture.Context.RandomState, 99u);
        EXPECT_EQ(fixture.Context.ChapterCard, (FChapterCard{1, 1, 1, 1, 1, 1}));
        EXPECT_FALSE(fixture.Context.Request.Resume.Snapshot);
    }
}

TEST(SaveStateRestart, CheckStateDiscStartsTheProgramTheStateNames)
{
    const std::unique_ptr<Support::FConsoleRun> run = Support::StartConsoleRun();
    FConsoleContext& context = *run->Context;
    Support::FFakeProgramFactory factory;
    factory.Scripts[FieldProgramCode] = {};
    const FSaveState state = StateOnDisc(0);

    TResult<std::unique_ptr<FGameRunner>> runner = CheckStateDisc(context, state, factory.Make());
    ASSERT_TRUE(runner) << runner.ErrorText();
    EXPECT_EQ((*runner)->Mode(), RunnerProgramRunning);
    EXPECT_EQ((*runner)->ProgramCode(), FieldProgramCode);
    // Exactly one program is created, with the code 1 from the state's request.
    EXPECT_EQ(factory.Log.Events, (std::vector<std::string>{"create 1"}));
    EXPECT_EQ(context.Record, state.Record);
    EXPECT_EQ(context.RandomState, state.RandomState);
    EXPECT_EQ(context.PlayTime, state.PlayTime);
    EXPECT_EQ(context.Request.Resume.Snapshot, state.Request.Resume.Snapshot);
    EXPECT_EQ(context.Request.FirstFieldReturn, 1u);

    // A state of the missing second disc starts nothing.
    Support::FFakeProgramFactory other;
    other.Scripts[FieldProgramCode] = {};
    // The context still holds the first state here. A second factory starts with an empty log, so
    // a log that stays empty shows the refusal came before a program was created.
    TResult<std::unique_ptr<FGameRunner>> refused = CheckStateDisc(context, StateOnDisc(1), other.Make());
    EXPECT_EQ(refused.ErrorText(), "the state was saved on disc 2, which the game was not given");
    EXPECT_TRUE(other.Log.Events.empty());
}

TEST(SaveStateRestart, NoRunningProgramCanBeTakenYet)
{
    const std::unique_ptr<Support::FConsoleRun> run = Support::StartConsoleRun();
    Support::FFakeProgramFactory factory;
    factory.Scripts[FieldProgramCode] = {};
    // StartGameFromState is given no state: the program to start is taken from the context's
    // request, so the code must be set first.
    run->Context->Request.ProgramCode = FieldProgramCode;
    TResult<std::unique_ptr<FGameRunner>> runner = StartGameFromState(*run->Context, factory.Make());
    ASSERT_TRUE(runner) << runner.ErrorText();

    // A capture has three outcomes: an error, a state, or success without a state. This is the
    // third, which Save below turns into a notice without a detail, creating no file.
    const TResult<std::optional<FSaveState>> captured = CaptureSaveState(**runner, *run->Context);
    ASSERT_TRUE(captured);
    EXPECT_FALSE(captured.Value());

    const Support::FTempFolder folder;
    const FSaveStateSlots slots(folder.Path(), &Support::MakeFakeFieldSnapshot);
    EXPECT_EQ(slots.Save(**runner, *run->Context), (FStateNotice{"Can't save here.", ""}));
    EXPECT_FALSE(std::filesystem::exists(slots.SlotPath()));
}

} // namespace
} // namespace Varnoth
