/*
 * Checks the game's console context from creation to use: what it reads from a disc, how it starts
 * a new game, which disc, voice, text and subtitle source it picks, and how it paces pad input and
 * ticks. StartRun builds a fixture disc in memory, opens it and calls CreateConsole with fake
 * loaders that record their calls; ContextOf then hands out the context or throws the creation's
 * fault. Tests change the context's public fields or call its setters, then compare the results
 * with pointers, counters and records they hold themselves. The context keeps pointers to discs,
 * indexes, story packs and fan sets, so these locals have to stay alive while the context uses
 * them.
 */
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/kernel/ConsoleContext.h"
#include "core/state/GameState.h"
#include "core/state/NewGameFile.h"
#include "tests/support/disc/SubtitleFileWriter.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/kernel/FakeConsoleServices.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A context over a fixture disc, with the fakes it was created with; kept in place, as the context points
// into the disc.
struct FRun
{
    // Members are destroyed in reverse order, so the context goes before the disc and index it
    // points into. Moving this member below Context would turn that round.
    Support::FOpenedGameDisc Opened;
    Support::FFakeConsoleLoaders Loaders;
    // Null when creation failed; Fault then holds the reason. After StartRun exactly one of the
    // two is set.
    std::unique_ptr<FConsoleContext> Context;
    std::optional<FError> Fault;
};

// A disc that cannot be opened throws, since that is a broken fixture and not a result to test. A
// failed creation is kept in the run instead, so that a test can look at the fault and at the
// loader calls made before it. An empty failAt lets the loaders succeed.
std::unique_ptr<FRun> StartRun(EDiscIdentity identity, const Support::FConsoleDiscSpec& spec = {},
                               std::string failAt = {}, bool japaneseCommands = false,
                               FGameSoundSession* sound = nullptr)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(Support::MakeConsoleDisc(spec));
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    // The disc moves into its final place on the heap before CreateConsole sees it. Creating the
    // context from the local result and moving the disc afterwards would leave the context
    // pointing at the moved-from object.
    auto run = std::unique_ptr<FRun>(new FRun{std::move(*opened), {}, nullptr, std::nullopt});
    run->Loaders.FailAt = std::move(failAt);
    FConsoleInputs inputs;
    inputs.Loaders = run->Loaders.Make();
    TResult<std::unique_ptr<FConsoleContext>> context =
        CreateConsole(run->Opened.Disc, run->Opened.Index, run->Opened.Executable,
                      Support::MakeRelease(identity, japaneseCommands), sound, inputs);
    if (context)
        run->Context = std::move(*context);
    else
        run->Fault = context.Error();
    return run;
}

// Throws the creation's fault text when there is no context, so a test that needs one fails with
// the reason and not on a null pointer. The reference is good only as long as the run lives.
FConsoleContext& ContextOf(const std::unique_ptr<FRun>& run)
{
    if (!run->Context)
        throw std::runtime_error(run->Fault ? run->Fault->What() : "no context");
    return *run->Context;
}

TEST(ConsoleContextTest, ADisc1ContextHoldsWhatItReadAndTheNewGame)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1, {}, {}, true);
    FConsoleContext& context = ContextOf(run);
    // Sources compare by the pointers they hold, so equality with this pair means the context
    // refers to the run's own disc and index, not to copies.
    const FDiscSources boot{&run->Opened.Disc, &run->Opened.Index};

    EXPECT_EQ(context.Boot, boot);
    EXPECT_EQ(context.Identity, EDiscIdentity::UsaDisc1);
    EXPECT_EQ(context.Discs[0], boot);
    // Only the booted disc is known at the start. The other slot stays empty until SetDisc or a
    // disc provider fills it.
    EXPECT_FALSE(context.Discs[1].Given());
    EXPECT_EQ(context.ReleaseDiscs[0][0], boot);
    EXPECT_FALSE(context.ReleaseDiscs[1][0].Given());
    // ASSERT stops at the first wrong entry, and the streamed k names it, so a shifted table does
    // not print a failure for its whole length.
    for (std::size_t k = 0; k < context.ArctangentTable.size(); ++k)
        ASSERT_EQ(context.ArctangentTable[k], Support::FixtureArctangent(k)) << k;
    // The order is part of the check: the loaders run one after the other in this sequence, which
    // the fault cases below rely on to tell how far a creation came.
    EXPECT_EQ(run->Loaders.Calls, (std::vector<std::string>{"field drawing tables", "field movie cues",
                                                            "battle files", "arena files"}));
    ASSERT_NE(context.FieldDrawingTables, nullptr);
    ASSERT_NE(context.FieldMovieCues, nullptr);
    ASSERT_NE(context.BattleFiles, nullptr);
    ASSERT_NE(context.ArenaFiles, nullptr);
    // Chapters are counted from 1 in the game and from 0 here, so entry 1 is the title of chapter
    // 2.
    ASSERT_EQ(context.Chapters.Entries.size(), 3u);
    EXPECT_EQ(context.Chapters.Entries[1].Title, "Ruins");

    // The request opens with the disc's first movie, then the field.
    const FProgramRequest& request = context.Request;
    EXPECT_EQ(request.ProgramCode, 0);
    EXPECT_EQ(request.Movie.Request, 1);
    EXPECT_EQ(request.Movie.Movie, 16);
    EXPECT_EQ(request.Movie.FollowingProgram, 1);
    EXPECT_EQ(request.Movie.NotSkippable, 0);
    EXPECT_EQ(request.DiscIndex, 0u);
    EXPECT_EQ(request.Resume.Byte23, 255);
    EXPECT_FALSE(request.Resume.Snapshot);
    EXPECT_EQ(request.WorldMapData, nullptr);
    // ... and the new game's battle values.
    EXPECT_EQ(request.PendingBattleSet, 0);
    EXPECT_EQ(request.BattleStart, (std::array<std::uint8_t, 4>{0x88, 0x76, 84, 2}));
    EXPECT_EQ(request.OneShotBattle, 1);
    EXPECT_EQ(request.SceneSelect, 0);

    // Set because this run asked for Japanese commands, the last argument of StartRun above.
    EXPECT_EQ(context.PadQueue.FaceButtonsSwapped, 1);
    // The delay and the period are scaled by the frame divider, which is 1 here. With a divider of
    // 4 they become 32 * 4 = 128 and 4 * 4 = 16, as the divider's test checks.
    EXPECT_EQ(context.PadQueue.InitialDelay, 32);
    EXPECT_EQ(context.PadQueue.RepeatPeriod, 4);
    EXPECT_EQ(context.RecordedCount, 0u);
    // 0x80 is the stick's centre, the value a neutral second port reports too. A zero-filled
    // sample would read as a stick pushed to one end.
    EXPECT_EQ(context.RecordedSamples[7].StickX, 0x80);
    EXPECT_EQ(context.FrameDivider, 1);
    EXPECT_EQ(context.Settings, FGameSettings());
    EXPECT_EQ(context.ChapterCard, FChapterCard());
    EXPECT_EQ(context.RandomState, 0u);

    // The file is read a second time with the context's own name tables, so the whole record is
    // compared with an independent parse and not with a list of single values.
    const TResult<FGameRecord> game =
        ReadNewGameFile(run->Opened.Disc, run->Opened.Index, context.Font.NameTables());
    ASSERT_TRUE(game) << game.ErrorText();
    EXPECT_EQ(context.Record, *game);
    EXPECT_EQ(GetHeaderByte(context.Record.State), 6);
}

TEST(ConsoleContextTest, TheIdentityPicksTheDiscTheReleaseAndTheTables)
{
    // Disc and Release are indexes from 0: release 0 is the USA one and 1 the undub. Tables is the
    // identity handed on to the loaders, which for an undub disc is the USA disc of the same
    // number.
    struct FCase
    {
        EDiscIdentity Identity;
        std::size_t Disc;
        std::size_t Release;
        std::uint8_t Movie;
        EDiscIdentity Tables;
    };
    for (const FCase c : {FCase{EDiscIdentity::UsaDisc1, 0, 0, 16, EDiscIdentity::UsaDisc1},
                          FCase{EDiscIdentity::UsaDisc2, 1, 0, 7, EDiscIdentity::UsaDisc2},
                          FCase{EDiscIdentity::UsaUndubDisc1, 0, 1, 16, EDiscIdentity::UsaDisc1},
                          FCase{EDiscIdentity::UsaUndubDisc2, 1, 1, 7, EDiscIdentity::UsaDisc2}})
    {
        const auto run = StartRun(c.Identity);
        FConsoleContext& context = ContextOf(run);
        const FDiscSources boot{&run->Opened.Disc, &run->Opened.Index};
        EXPECT_EQ(context.Discs[c.Disc], boot);
        // There are two discs and two releases, so 1 - x names the other one: for disc 1 (index 0)
        // it checks slot 1, for disc 2 slot 0.
        EXPECT_FALSE(context.Discs[1 - c.Disc].Given());
        EXPECT_EQ(context.ReleaseDiscs[c.Release][c.Disc], boot);
        EXPECT_FALSE(context.ReleaseDiscs[1 - c.Release][c.Disc].Given());
        EXPECT_EQ(context.Request.Movie.Movie, c.Movie);
        EXPECT_EQ(context.Request.DiscIndex, c.Disc);
        // The cast holds because StartRun passes the fake loaders, which make these objects. The
        // fake keeps the identity it was asked for, and this is how the test sees it.
        EXPECT_EQ(
            static_cast<const Support::FFakeFieldDrawingTables&>(*context.FieldDrawingTables).TableIdentity,
            c.Tables);
        EXPECT_EQ(static_cast<const Support::FFakeArenaFiles&>(*context.ArenaFiles).TableIdentity, c.Tables);
    }
}

TEST(ConsoleContextTest, EachFaultEndsTheCreationWithItsText)
{
    Support::FConsoleDiscSpec noArctangents;
    noArctangents.ArctangentTable = false;
    Support::FConsoleDiscSpec noFont;
    noFont.NoFont = true;
    Support::FConsoleDiscSpec noChapters;
    noChapters.NoChapters = true;
    // 100 bytes are enough for the file to be found but too few for a new game, so the fault comes
    // from its length and not from a missing file.
    Support::FConsoleDiscSpec shortNewGame;
    shortNewGame.NewGameFile = FBytes(100, 1);

    // FailAt names the loader that has to fail, or is empty. Calls lists the loaders reached,
    // including the failing one, and so fixes the order of the creation's steps: identity,
    // arctangents and font are checked before the first loader, chapter titles and the new game
    // after the last.
    struct FCase
    {
        const char* Name;
        EDiscIdentity Identity;
        Support::FConsoleDiscSpec Spec;
        std::string FailAt;
        std::string Fault;
        std::vector<std::string> Calls;
    };
    const std::vector<std::string> all = {"field drawing tables", "field movie cues", "battle files",
                                          "arena files"};
    const FCase cases[] = {
        {"a Japanese disc",
         EDiscIdentity::JpnDisc1,
         {},
         {},
         "playing requires a USA or supported undub disc",
         {}},
        {"no arctangents",
         EDiscIdentity::UsaDisc1,
         noArctangents,
         {},
         "the executable holds no arctangent table",
         {}},
        {"no font", EDiscIdentity::UsaDisc1, noFont, {}, "", {}},
        {"drawing tables",
         EDiscIdentity::UsaDisc1,
         {},
         all[0],
         "field drawing tables cannot be read",
         {all[0]}},
        {"movie cues",
         EDiscIdentity::UsaDisc1,
         {},
         all[1],
         "field movie cues cannot be read",
         {all[0], all[1]}},
        {"battle files",
         EDiscIdentity::UsaDisc1,
         {},
         all[2],
         "battle files cannot be read",
         {all[0], all[1], all[2]}},
        {"arena files", EDiscIdentity::UsaDisc1, {}, all[3], "arena files cannot be read", all},
        {"no chapters", EDiscIdentity::UsaDisc1, noChapters, {}, "the disc lacks the chapters' titles", all},
        {"a short new game",
         EDiscIdentity::UsaDisc1,
         shortNewGame,
         {},
         "the new-game file is too short",
         all},
    };
    for (const FCase& c : cases)
    {
        const auto run = StartRun(c.Identity, c.Spec, c.FailAt);
        // ASSERT comes first because the next lines read Fault, which is empty if a context was
        // made after all.
        ASSERT_EQ(run->Context, nullptr) << c.Name;
        ASSERT_TRUE(run->Fault) << c.Name;
        // An empty text in the table means that the wording is left open; the case still has to
        // fail, and before any loader runs.
        if (!c.Fault.empty())
        {
            EXPECT_EQ(run->Fault->What(), c.Fault) << c.Name;
        }
        EXPECT_EQ(run->Loaders.Calls, c.Calls) << c.Name;
    }
}

TEST(ConsoleContextTest, WithoutLoadersTheirPiecesStayEmpty)
{
    // Declared before the context, so it is destroyed after it. StartRun is not used here because
    // it always passes the fake loaders.
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(Support::MakeConsoleDisc());
    ASSERT_TRUE(opened) << opened.ErrorText();
    TResult<std::unique_ptr<FConsoleContext>> context =
        CreateConsole(opened->Disc, opened->Index, opened->Executable,
                      Support::MakeRelease(EDiscIdentity::UsaDisc1), nullptr);
    ASSERT_TRUE(context) << context.ErrorText();
    EXPECT_EQ((*context)->FieldDrawingTables, nullptr);
    EXPECT_EQ((*context)->BattleFiles, nullptr);
    // Settings reach no sound session and no battle files, and nothing fails.
    (*context)->ApplySettings(FGameSettings());
    // The change is counted even though there was nobody to hand the settings to.
    EXPECT_EQ((*context)->SettingsChanges, 1u);
}

// LoadNewGame replaces the record but carries three values over: the tick counter, the resume kind
// and the header word. The test puts marks in kept and replaced fields alike and compares the
// whole record, so a field wrongly kept or wrongly cleared shows.
TEST(ConsoleContextTest, ANewGameKeepsTheTickCounterAndTheHeaderAndClearsTheCard)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    // A copy, taken before the edits below; it is the base of the expected record.
    const FGameRecord fresh = context.Record;
    context.Record.TickCounter = -7;
    SetResumeKind(context.Record.State, 2);
    SetHeaderWord(context.Record.State, 0xBEEF);
    SetHeaderByte(context.Record.State, 9);
    SetGold(context.Record.State, 1234);
    context.Record.TextMode = TextModeExpansion;
    context.Request.PendingBattleSet = 5;
    context.Request.OneShotBattle = 0;
    context.Request.BattleStart = {};
    // Each member gets a different value that is not the default, so one left out of the reset
    // breaks the comparison at the end.
    context.ChapterCard = {3, 4, 5, 6, 7, 8};

    // A false result means that no fault was returned.
    ASSERT_FALSE(context.LoadNewGame());
    // Only the kept values are put on top of the fresh record. The header byte 9, the gold and the
    // text mode are left out on purpose: equality then demands that they went back, the header
    // byte to 6.
    FGameRecord expected = fresh;
    expected.TickCounter = -7;
    SetResumeKind(expected.State, 2);
    SetHeaderWord(expected.State, 0xBEEF);
    EXPECT_EQ(context.Record, expected);
    EXPECT_EQ(GetHeaderByte(context.Record.State), 6);
    EXPECT_EQ(context.Request.PendingBattleSet, 0);
    EXPECT_EQ(context.Request.OneShotBattle, 1);
    EXPECT_EQ(context.Request.BattleStart, (std::array<std::uint8_t, 4>{0x88, 0x76, 84, 2}));
    EXPECT_EQ(context.ChapterCard, FChapterCard());
}

// The file has to be read and checked in full before the record or the chapter card is touched.
// Writing into them while reading would lose the running game when the file turns out bad.
TEST(ConsoleContextTest, ANewGameThatCannotBeReadChangesNothing)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    Support::FConsoleDiscSpec spec;
    spec.NewGameFile = FBytes(10, 0);
    TResult<Support::FOpenedGameDisc> shortDisc = Support::OpenGameDisc(Support::MakeConsoleDisc(spec));
    ASSERT_TRUE(shortDisc);
    // Puts the short disc in the place of the boot disc. That the load below fails shows that it
    // reads through the current sources and not through something kept from the creation.
    context.SetDisc(0, &shortDisc->Disc, &shortDisc->Index);
    SetGold(context.Record.State, 77);
    context.ChapterCard.CardChapter = 2;
    const FGameRecord before = context.Record;
    EXPECT_EQ(context.LoadNewGame().ErrorText(), "the new-game file is too short");
    EXPECT_EQ(context.Record, before);
    EXPECT_EQ(context.ChapterCard.CardChapter, 2);
}

TEST(ConsoleContextTest, VoiceSourcesFollowTheSettingAndFallBack)
{
    const auto run = StartRun(EDiscIdentity::UsaUndubDisc1);
    FConsoleContext& context = ContextOf(run);
    // The indexes stay empty because only their addresses matter: the three sources below share
    // one disc and are told apart by the index they point to.
    FDiscFileIndex usaDisc2Index;
    FDiscFileIndex otherDisc2Index;
    const FDiscSources undub1{&run->Opened.Disc, &run->Opened.Index};
    const FDiscSources usa2{&run->Opened.Disc, &usaDisc2Index};
    const FDiscSources plain2{&run->Opened.Disc, &otherDisc2Index};
    // The fake appends a source for each time it is handed one, so size() counts the calls and
    // back() is the one in force.
    Support::FFakeBattleFiles& battle = *run->Loaders.LastBattleFiles;

    FGameSettings settings;
    // Automatic on an undub disc: the undub release's disc 1, the boot disc.
    context.ApplySettings(settings);
    ASSERT_EQ(battle.VoiceSources.size(), 1u);
    EXPECT_EQ(battle.VoiceSources.back(), undub1);
    EXPECT_EQ(context.VoiceReleaseKind(), UndubReleaseKind);

    // English without a USA disc: the plain discs' pairs, disc 1 first.
    settings.Voices = VoicesEnglish;
    // Disc 2 is given now, yet disc 1 is still chosen below, which shows that the plain discs are
    // searched in order.
    context.SetDisc(1, plain2.Disc, plain2.Index);
    context.ApplySettings(settings);
    EXPECT_EQ(battle.VoiceSources.back(), undub1);
    // A USA disc 2 is then the English voices' source, before any plain disc.
    context.SetReleaseDisc(UsaReleaseKind, 1, usa2.Disc, usa2.Index);
    EXPECT_EQ(battle.VoiceSources.back(), usa2);
    EXPECT_EQ(context.GetRequestDiscSources()->Index,
              &run->Opened.Index); // USA has no disc 1: the disc's own
    // With disc 2 requested, both a plain disc and a USA release disc are there for it, and the
    // USA one wins because the voices are set to English.
    context.Request.DiscIndex = 1;
    EXPECT_EQ(context.GetRequestDiscSources()->Index, usa2.Index);

    // Release kinds: 0 and other indexes are ignored, any other kind but 2 is the USA release.
    const std::size_t calls = battle.VoiceSources.size();
    context.SetReleaseDisc(0, 0, plain2.Disc, plain2.Index);
    // There are two discs for a release, so the valid indexes are 0 and 1; 2 and -1 lie just
    // outside on either side.
    context.SetReleaseDisc(2, 2, plain2.Disc, plain2.Index);
    context.SetReleaseDisc(1, -1, plain2.Disc, plain2.Index);
    EXPECT_EQ(battle.VoiceSources.size(), calls);
    context.SetReleaseDisc(7, 0, plain2.Disc, plain2.Index);
    EXPECT_EQ(context.ReleaseDiscs[0][0], plain2);
}

TEST(ConsoleContextTest, TheRequestsDiscMustBeGiven)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    // 1 is a real slot that is empty, 2 is the first index past the slots, and the last is the
    // largest value the field can hold. The three give the same kind of fault, and none may be
    // used to index the array.
    for (const std::uint32_t index : {1u, 2u, 0xFFFFFFFFu})
    {
        context.Request.DiscIndex = index;
        // The text counts discs from 1. The sum is made in 64 bits: 0xFFFFFFFF + 1 gives
        // 4294967296 there, but would wrap to 0 in 32 bits.
        EXPECT_EQ(context.GetRequestDiscSources().ErrorText(),
                  JoinText("the game is on disc ", std::uint64_t{index} + 1, ", which was not given"));
    }
    context.Request.DiscIndex = 0;
    EXPECT_EQ(*context.GetRequestDiscSources(), (FDiscSources{&run->Opened.Disc, &run->Opened.Index}));
}

// HasDisc does more than look: if the slot is empty and there is a provider, it asks for the disc
// and stores what it gets. Later calls are answered from the slot.
TEST(ConsoleContextTest, AMissingDiscIsAskedOfTheProvider)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    FDiscFileIndex secondIndex;
    EXPECT_TRUE(context.HasDisc(0));
    EXPECT_FALSE(context.HasDisc(1)); // no provider
    Support::FFakeDiscProvider provider;
    context.DiscProvider = &provider;
    EXPECT_FALSE(context.HasDisc(1));
    provider.Provides = 1;
    provider.Sources = {&run->Opened.Disc, &secondIndex};
    EXPECT_TRUE(context.HasDisc(1));
    EXPECT_TRUE(context.HasDisc(1)); // given now: not asked again
    EXPECT_FALSE(context.HasDisc(2));
    EXPECT_FALSE(context.HasDisc(-1));
    // One request from the call before the provider had the disc and one from the call that got
    // it. The repeated call, index 2 and index -1 add none, so an index out of range never reaches
    // the provider.
    EXPECT_EQ(provider.Requests, (std::vector<std::int32_t>{1, 1}));
    context.SetDisc(5, nullptr, nullptr); // ignored
    // The call for slot 5 left the disc that the provider gave in its place.
    EXPECT_EQ(context.Discs[1].Index, &secondIndex);
}

TEST(ConsoleContextTest, SettingsAreCopiedCountedAndHandedToTheSoundSession)
{
    const std::unique_ptr<Support::FSoundDisc> soundDisc = Support::MakeSoundDisc();
    // Declared before the run, so the session outlives the context, which holds only a plain
    // pointer to it.
    TResult<std::unique_ptr<FGameSoundSession>> sound =
        FGameSoundSession::Start(soundDisc->Disc, soundDisc->Options());
    ASSERT_TRUE(sound) << sound.ErrorText();
    const auto run = StartRun(EDiscIdentity::UsaDisc1, {}, {}, false, sound->get());
    FConsoleContext& context = ContextOf(run);
    EXPECT_EQ(context.SoundSession, sound->get());

    FGameSettings settings;
    settings.SoundOutput = 1;
    // The five volumes all differ, so two of them exchanged on their way to the sound session
    // would be noticed below.
    settings.MasterVolume = 90;
    settings.MusicVolume = 80;
    settings.EffectsVolume = 70;
    settings.VoicesVolume = 60;
    settings.MoviesVolume = 50;
    settings.Fix.Flags[20] = 0;
    settings.Fix.Flags[21] = 1;
    settings.Fix.Flags[22] = 0;
    settings.Disc2Expansion = "Tides";
    const std::string keys[] = {"Gamepad_FaceButton_Top"};
    settings.Controls.SetKeys(3, keys);
    context.ApplySettings(settings);
    // The same settings a second time still raise the counter: it counts the calls, not the
    // differences.
    context.ApplySettings(settings);
    EXPECT_EQ(context.Settings, settings);
    EXPECT_EQ(context.SettingsChanges, 2u);

    // The conversion is checked by itself first, so that a failure below points to the handing
    // over and not to the mapping.
    const FSoundSessionSettings handed = MakeSoundSessionSettings(settings);
    EXPECT_EQ(handed.OutputKind, 1);
    EXPECT_EQ(handed.MasterVolume, 90);
    EXPECT_EQ(handed.MusicVolume, 80);
    EXPECT_EQ(handed.EffectsVolume, 70);
    EXPECT_EQ(handed.VoicesVolume, 60);
    EXPECT_EQ(handed.MoviesVolume, 50);
    EXPECT_EQ(handed.Fix.PanSlidesEndOnTarget, 1);
    EXPECT_EQ(handed.Fix.HighNotesStayHigh, 0);
    EXPECT_EQ(handed.SilentStartOnlyForItsSong, 0);
    // The running driver took them (its switches start at 1, 1 and stereo).
    FSoundDriverLock lock = (*sound)->Host()->Lock();
    EXPECT_EQ(lock.Driver().GetOutputMode(), FGameSoundSession::OutputModeOf(1));
    EXPECT_EQ(lock.Driver().Fix.PanSlidesEndOnTarget, 1);
    EXPECT_EQ(lock.Driver().Fix.HighNotesStayHigh, 0);
}

TEST(ConsoleContextTest, ThePadFeedPairsRecordedSecondPortSamples)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    // Ten samples are two more than the context keeps. Each has a single button bit of its own, 1
    // << i, so the buttons tell which sample an event came from.
    std::vector<FPadSample> samples(10);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i].Buttons = static_cast<std::uint16_t>(1u << i);
    context.QueuePadSamples(samples);
    // The first eight are kept, samples 0 to 7, and the rest is dropped without a fault.
    EXPECT_EQ(context.RecordedCount, 8u);
    EXPECT_EQ(context.RecordedSamples[7], samples[7]);

    // Two recorded samples serve three steps as 0, 1, 1.
    context.QueuePadSamples(std::span(samples).first(2));
    for (int i = 0; i < 3; ++i)
        context.StepPadFrame({});
    const std::uint16_t expected[] = {samples[0].Buttons, samples[1].Buttons, samples[1].Buttons};
    for (int i = 0; i < 3; ++i)
    {
        // Events come out oldest first, so event i belongs to step i.
        const std::optional<FPadEvent> event = context.PadQueue.PopRaw();
        ASSERT_TRUE(event);
        FPadQueue reference;
        FPadPortState state;
        // The queue translates sample buttons into its own held bits, so the expected value is
        // made by the same translation. The queue and port state are fresh for each event, so that
        // nothing held earlier mixes in.
        EXPECT_EQ(event->Port2.Held, reference.MakePortEvent(state, FPadSample{expected[i]}, false, 0).Held)
            << i;
    }

    // Without recorded samples the second port is neutral.
    context.QueuePadSamples({});
    context.StepPadFrame({});
    const std::optional<FPadEvent> neutral = context.PadQueue.PopRaw();
    ASSERT_TRUE(neutral);
    EXPECT_EQ(neutral->Port2.Held, 0);
    EXPECT_EQ(neutral->Port2.StickX, 0x80);
}

// The tick counter and the play time move once per divider's worth of frames, while FrameCount
// holds the frames since the last tick. A new divider sets FrameCount to 0; the same one leaves it
// alone.
TEST(ConsoleContextTest, TheDividerSpacesTicksAndRestartsTheCountWhenItChanges)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    context.SetFrameDivider(4);
    EXPECT_EQ(context.PadQueue.InitialDelay, 128);
    EXPECT_EQ(context.PadQueue.RepeatPeriod, 16);
    std::vector<std::int32_t> ticks;
    for (int i = 0; i < 8; ++i)
    {
        context.StepPadFrame({});
        ticks.push_back(context.Record.TickCounter);
    }
    // With a divider of 4 the tick comes at the end of the fourth and eighth frame, not at the
    // start of the first.
    EXPECT_EQ(ticks, (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 1, 2}));
    EXPECT_EQ(context.PlayTime.Frames, 2);

    // Leaves the count in the middle of a tick, at 2 of 4, so that a restart can be seen.
    context.StepPadFrame({});
    context.StepPadFrame({});
    EXPECT_EQ(context.FrameCount, 2);
    context.SetFrameDivider(4); // the same: nothing restarts
    EXPECT_EQ(context.FrameCount, 2);
    context.SetFrameDivider(2);
    EXPECT_EQ(context.FrameCount, 0);
    context.StepPadFrame({});
    // The count started again, so this is frame 1 of 2 and no tick is due. Had it gone on from 2,
    // this frame would have ended a tick.
    EXPECT_EQ(context.Record.TickCounter, 2);
    context.StepPadFrame({});
    EXPECT_EQ(context.Record.TickCounter, 3);
    EXPECT_EQ(context.PlayTime.Frames, 3);
    context.SetFrameDivider(0); // counts as 1
    EXPECT_EQ(context.FrameDivider, 1);
    EXPECT_EQ(context.PadQueue.RepeatPeriod, 4);
}

// The stamp of a pad event is tick * divider + frame count, in 32-bit unsigned arithmetic. A
// second queue is fed with stamps computed that way, and its events have to match the context's
// all the way across the wrap.
TEST(ConsoleContextTest, TheTimeStampWrapsWithTheTickCounter)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    context.SetFrameDivider(4);
    // Forty ticks below the maximum, so the 41st tick wraps, at step 41 * 4 = 164. The 200 steps
    // make 50 ticks and end at -2147483639.
    context.Record.TickCounter = std::numeric_limits<std::int32_t>::max() - 40;
    // Hold a button past the repeat delay: held buttons repeat on the time stamps that the period divides.
    FPadSample held;
    held.Buttons = SampleButtons::Up;
    // Copied after the divider is set, so that it has the same delay of 128 and period of 16. The
    // delay ends before step 164, so the button is already repeating when the wrap comes.
    FPadQueue reference = context.PadQueue;
    std::int32_t tick = context.Record.TickCounter;
    std::int32_t count = 0;
    for (int i = 0; i < 200; ++i)
    {
        context.StepPadFrame(held);
        if (++count == 4)
        {
            count = 0;
            // Adding in unsigned and casting back wraps from the maximum to the minimum; adding 1
            // to the signed value there would be undefined behaviour.
            tick = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) + 1u);
        }
        // The stamp goes up by 1 each step and wraps as well: the first tick times 4 is 4294967132
        // in 32 bits, and 164 steps later the stamp is 0.
        const std::uint32_t stamp = static_cast<std::uint32_t>(tick) * 4u + static_cast<std::uint32_t>(count);
        reference.Push(held, stamp, {});
        // Both queues are emptied on each step, so the 200 events do not pile up in them.
        const std::optional<FPadEvent> got = context.PadQueue.PopRaw();
        const std::optional<FPadEvent> want = reference.PopRaw();
        ASSERT_TRUE(got && want);
        ASSERT_EQ(got->Port1, want->Port1) << i;
    }
    EXPECT_LT(context.Record.TickCounter, 0); // wrapped
}

TEST(ConsoleContextTest, FeedingTwoSamplesSkipsTheVibrationTick)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    // StepPadFrame counts the vibration down by 1 on each call, here from 5 to 4. FeedPadSample
    // with samples for both ports queues an event and advances the tick, but leaves the countdown
    // alone.
    context.Vibration.Set(0, 5);
    context.StepPadFrame({});
    EXPECT_EQ(context.Vibration.Counters[0], 4);
    FPadSample second;
    second.Buttons = SampleButtons::Cross;
    context.FeedPadSample({}, second);
    EXPECT_EQ(context.Vibration.Counters[0], 4);
    // One tick from each of the two calls, as the divider is 1.
    EXPECT_EQ(context.Record.TickCounter, 2);
    // Drops the event of StepPadFrame, so the next one is the fed pair with the second port's
    // button.
    context.PadQueue.PopRaw();
    EXPECT_NE(context.PadQueue.PopRaw()->Port2.Held, 0);
}

// The result of AddUniqueString says whether gathering is open, not whether the text was new: the
// second "a" returns true and is still listed once. Taking the texts empties the list but not the
// memory of what was seen.
TEST(ConsoleContextTest, FrameTextsAreGatheredOnceAfterTheyOpen)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc1);
    FConsoleContext& context = ContextOf(run);
    // Refused before the opening and not remembered either, which is why the same text can still
    // be gathered at the end.
    EXPECT_FALSE(context.AddUniqueString("early"));
    context.OpenFrameTexts();
    EXPECT_TRUE(context.AddUniqueString("a"));
    EXPECT_TRUE(context.AddUniqueString("b"));
    EXPECT_TRUE(context.AddUniqueString("a"));
    EXPECT_EQ(context.TakeFrameTexts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(context.TakeFrameTexts().empty());
    EXPECT_TRUE(context.AddUniqueString("a"));
    EXPECT_TRUE(context.AddUniqueString("early"));
    // "a" was handed out by an earlier take and does not come again; "early" is new.
    EXPECT_EQ(context.TakeFrameTexts(), (std::vector<std::string>{"early"}));
}

// Two choices work side by side. The settings pick an expansion by name, and the game's record can
// name one of its own; the record decides the text, while FindSettingsExpansion goes by the
// settings alone. Without story packs the default disc text is used and no expansion is found.
TEST(ConsoleContextTest, TheDiscTextFollowsTheStoryPacks)
{
    const auto run = StartRun(EDiscIdentity::UsaDisc2);
    FConsoleContext& context = ContextOf(run);
    Support::FFakeStoryContent defaultText("default");
    context.DefaultDiscText = &defaultText;
    EXPECT_EQ(context.GetDiscText(), &defaultText);
    EXPECT_EQ(context.FindSettingsExpansion(), nullptr);
    EXPECT_FALSE(context.HasStoryChanges("Tides"));

    Support::FFakeStoryPacks packs;
    Support::FFakeStoryContent& tides = packs.AddExpansion("Tides");
    Support::FFakeStoryContent& ember = packs.AddExpansion("Ember");
    tides.Changes = true;
    context.StoryPacks = &packs;

    // Text and Expansion are compared as pointers, so a case demands that very content object and
    // not an equal one.
    struct FCase
    {
        const char* Name;
        std::uint8_t Expansions;
        std::string Chosen;
        std::uint8_t TextMode;
        std::string TextName;
        const IStoryContent* Text;
        const IStoryContent* Expansion;
    };
    const FCase cases[] = {
        {"expansions off", 0, "Ember", TextModeNone, "", &packs.Disc, nullptr},
        {"the chosen expansion", 1, "Ember", TextModeNone, "", &ember, &ember},
        {"an unknown name: the first", 1, "None", TextModeNone, "", &tides, &tides},
        {"the game follows its own", 1, "Ember", TextModeExpansion, "Tides", &tides, &ember},
        {"it follows one not there", 0, "", TextModeExpansion, "Gone", &packs.Disc, nullptr},
    };
    for (const FCase& c : cases)
    {
        context.Settings.Disc2Expansions = c.Expansions;
        context.Settings.Disc2Expansion = c.Chosen;
        context.Record.TextMode = c.TextMode;
        context.Record.TextName = c.TextName;
        EXPECT_EQ(context.GetDiscText(), c.Text) << c.Name;
        EXPECT_EQ(context.FindSettingsExpansion(), c.Expansion) << c.Name;
    }
    // The last case left the expansions off, and the next checks need them on.
    context.Settings.Disc2Expansions = 1;
    EXPECT_TRUE(context.HasStoryChanges("Tides"));
    EXPECT_FALSE(context.HasStoryChanges("Ember"));
    packs.Disc.Changes = true;
    // Still false after the disc's content gained changes, so an expansion that exists answers for
    // itself. "Gone" does not exist and gets the disc's answer.
    EXPECT_FALSE(context.HasStoryChanges("Ember"));
    EXPECT_TRUE(context.HasStoryChanges("Gone"));
    context.Settings.Disc2Expansions = 0;
    EXPECT_TRUE(context.HasStoryChanges("Ember")); // the disc's content, for no name
}

TEST(ConsoleContextTest, ChaptersAndWayBackValuesOfTheProgress)
{
    Support::FConsoleDiscSpec spec;
    // One title for each progress value; a new chapter begins where the title changes.
    spec.ChapterTitles = Support::ChapterFile({"A", "A", "B", "B", "B", "C"}); // 1 from 0, 2 from 2, 3 from 5
    const auto run = StartRun(EDiscIdentity::UsaDisc1, spec);
    FConsoleContext& context = ContextOf(run);
    Support::FFakeStoryPacks packs;
    // Each row is a progress value and a part title. The way-back value is the last row at or
    // below the progress, provided that it lies in the current chapter; otherwise it is 0.
    packs.Disc.WayBack = {{1, "Early"}, {3, "Back"}, {4, "Again"}};
    context.StoryPacks = &packs;

    struct FCase
    {
        std::uint16_t Progress;
        std::uint8_t TextMode;
        std::int32_t Chapter;
        std::uint16_t WayBack;
    };
    // For progress 3, chapter 2 began at 2 and row 3 lies inside it, giving 3. For progress 5, the
    // nearest row is 4, but chapter 3 begins at 5, so the value is 0. The last case has a row at 4
    // and still gives 0, because the record does not follow an expansion's text.
    for (const FCase c : {FCase{0, TextModeExpansion, 1, 0}, FCase{1, TextModeExpansion, 1, 1},
                          FCase{2, TextModeExpansion, 2, 0}, // row 1 lies before chapter 2
                          FCase{3, TextModeExpansion, 2, 3}, FCase{4, TextModeExpansion, 2, 4},
                          FCase{5, TextModeExpansion, 3, 0}, FCase{4, TextModeNone, 2, 0}})
    {
        // The progress is word 0 of the game's state.
        SetStateWord(context.Record.State, 0, c.Progress);
        context.Record.TextMode = c.TextMode;
        // The expansion the game follows is not there: the disc's content.
        context.Record.TextName = "none";
        EXPECT_EQ(context.GetCurrentChapter(), c.Chapter) << c.Progress;
        EXPECT_EQ(context.GetWayBackValue(), c.WayBack) << c.Progress;
        EXPECT_EQ(context.GetWayBackValueAt(c.Progress), c.WayBack) << c.Progress;
    }
    context.StoryPacks = nullptr;
    EXPECT_EQ(context.GetWayBackValueAt(4), 0);
}

// The card shows "Chapter", the number and a title. With a way-back value the part's title
// replaces the chapter's, and a letter counts the rows within that chapter: chapter 2 covers
// progress 2 to 4, so row 3 is "2a" and row 4 is "2b", though they are second and third in the
// list.
TEST(ConsoleContextTest, TheCardsTitleNamesTheChapterOrItsPart)
{
    Support::FConsoleDiscSpec spec;
    spec.ChapterTitles = Support::ChapterFile({"A", "A", "Ruins", "Ruins", "Ruins", "C"});
    const auto run = StartRun(EDiscIdentity::UsaDisc1, spec);
    FConsoleContext& context = ContextOf(run);
    Support::FFakeStoryPacks packs;
    packs.Disc.WayBack = {{1, "Early"}, {3, "Back"}, {4, "Again"}};

    struct FCase
    {
        std::int32_t Chapter;
        std::int32_t WayBack;
        bool Packs;
        std::string Title;
    };
    const FCase cases[] = {
        {0, 0, true, ""},
        {4, 0, true, ""}, // above the chapters
        {-1, 0, true, ""},
        {2, 0, true, "Chapter 2: Ruins"},
        {2, 3, true, "Chapter 2a: Back"},
        {2, 4, true, "Chapter 2b: Again"},
        {2, 4, false, "Chapter 2: Ruins"},
        {1, 1, true, "Chapter 1a: Early"},
    };
    for (const FCase& c : cases)
    {
        context.StoryPacks = c.Packs ? &packs : nullptr;
        context.ChapterCard.CardChapter = c.Chapter;
        context.ChapterCard.CardWayBack = c.WayBack;
        EXPECT_EQ(context.GetChapterCardTitle(), c.Title) << c.Chapter << " " << c.WayBack;
    }
}

TEST(ConsoleContextTest, TheSourcesAreDescribedForTheOptions)
{
    const auto run = StartRun(EDiscIdentity::UsaUndubDisc1);
    FConsoleContext& context = ContextOf(run);
    EXPECT_EQ(context.DescribeSources(), (FSourceDescription{false, true, false, false, false}));
    FDiscFileIndex usaIndex;
    usaIndex.Subtitles.push_back({});
    // The USA release is given only as disc 2 while the game runs from disc 1, and it still counts
    // as a source.
    context.SetReleaseDisc(UsaReleaseKind, 1, &run->Opened.Disc, &usaIndex);
    Support::FFakeFanSubtitleSet fan;
    // Only the second of the two fan sets is given; that is enough for the description.
    context.SetFanSubtitles(nullptr, &fan, 1);
    EXPECT_EQ(context.DescribeSources(), (FSourceDescription{true, true, true, true, true}));

    const auto usa = StartRun(EDiscIdentity::UsaDisc2);
    EXPECT_EQ(ContextOf(usa).DescribeSources(), (FSourceDescription{true, false, false, false, false}));
}

// Each source has an entry for the same movie that points to the same file and differs only in the
// x of its cue. The x of the loaded track therefore names the source that was used: 1 for the USA
// index, 2 for the undub and 3 for the fan set.
TEST(ConsoleContextTest, MovieSubtitlesComeFromTheChosenSource)
{
    // One subtitle file of one 16 x 2 line on the disc; each source's entry of movie 3 places the line
    // at an x of its own, by which the track tells where it came from.
    Support::FSubtitleLine line;
    line.Width = 16;
    line.Height = 2;
    // One index for each pixel: 16 * 2 = 32.
    line.Indices.assign(32, 1);
    const Support::FSubtitleFile file = Support::WriteSubtitleFile({}, std::vector{line});
    Support::FConsoleDiscSpec spec;
    spec.MovieSubtitleFile = file.Bytes;
    const auto run = StartRun(EDiscIdentity::UsaDisc1, spec);
    FConsoleContext& context = ContextOf(run);
    const FIso9660* disc = &run->Opened.Disc;
    const FDiscFileRecord* record = run->Opened.Index.Find(Support::ConsoleSubtitleDirectory, 1);
    ASSERT_NE(record, nullptr);
    // An entry names its file by the position in the index's record list, here taken as a pointer
    // difference. The indexes below are copies with the same records, so the number is right in
    // each of them.
    const auto recordNumber = static_cast<std::uint64_t>(record - run->Opened.Index.Records.data());
    const auto entryAt = [&](std::int32_t x)
    {
        FMovieSubtitleEntry entry;
        entry.MovieNumber = 3;
        entry.FileIndexNumber = recordNumber;
        entry.Cues = {{0, 10, x, 180, 16, 2, file.Offsets[0]}};
        return entry;
    };
    constexpr std::int32_t UsaX = 1;
    constexpr std::int32_t UndubX = 2;
    constexpr std::int32_t FanX = 3;
    FDiscFileIndex usaIndex = run->Opened.Index;   // the USA disc 1 with subtitles of movie 3
    FDiscFileIndex undubIndex = run->Opened.Index; // the undub disc 1 with subtitles of movie 3
    FDiscFileIndex bareIndex = run->Opened.Index;  // a disc 1 without subtitles
    // Only the entries are replaced; the copied records stay, as the loader needs them to find the
    // file.
    usaIndex.Subtitles = {entryAt(UsaX)};
    undubIndex.Subtitles = {entryAt(UndubX)};
    bareIndex.Subtitles.clear();
    Support::FFakeFanSubtitleSet fan;
    fan.Entries = {entryAt(FanX)};

    struct FCase
    {
        const char* Name;
        std::uint8_t Subtitles;
        std::uint8_t From;
        bool UsaHasSubtitles;
        bool Fan;
        std::uint8_t FanChosen;
        std::int32_t Movie;
        std::int32_t SourceX; // 0 none, else the x of the source's line
    };
    // Automatic shows nothing when the disc's index has no entries, even with a fan set chosen,
    // while On goes on to the undub index. FanChosen matters only as long as the source is left
    // open: SubtitlesFromFanBuild takes the fan set with 0, and source 1 takes the USA index with
    // 1.
    const FCase cases[] = {
        {"off", SubtitlesOff, 0, true, true, 1, 3, 0},
        {"automatic from the disc", SubtitlesAutomatic, 0, true, false, 0, 3, UsaX},
        {"automatic, a disc without any", SubtitlesAutomatic, 0, false, true, 1, 3, 0},
        {"on: the undub disc's", SubtitlesOn, 0, false, false, 0, 3, UndubX},
        {"another movie", SubtitlesAutomatic, 0, true, false, 0, 4, 0},
        {"the fan build chosen", SubtitlesAutomatic, SubtitlesFromAutomatic, true, true, 1, 3, FanX},
        {"the fan build not chosen", SubtitlesAutomatic, SubtitlesFromAutomatic, true, true, 0, 3, UsaX},
        {"from the fan build", SubtitlesOn, SubtitlesFromFanBuild, true, true, 0, 3, FanX},
        {"from the undub", SubtitlesOn, 1, true, true, 1, 3, UsaX},
    };
    for (const FCase& c : cases)
    {
        context.Settings.Subtitles = c.Subtitles;
        context.Settings.SubtitlesFrom = c.From;
        // The sources are set anew for each case, null for an absent fan set, so nothing is left
        // over from the case before.
        context.SetReleaseDisc(UsaReleaseKind, 0, disc, c.UsaHasSubtitles ? &usaIndex : &bareIndex);
        context.SetReleaseDisc(UndubReleaseKind, 0, disc, &undubIndex);
        context.SetFanSubtitles(c.Fan ? &fan : nullptr, nullptr, c.FanChosen);

        const TResult<std::optional<FMovieSubtitleTrack>> track = context.LoadMovieSubtitles(c.Movie);
        ASSERT_TRUE(track) << c.Name << ": " << track.ErrorText();
        // There are two levels here: the result tells whether loading failed, and the optional in
        // it whether the movie has subtitles. Off, or a movie without an entry, is an empty
        // optional and not a fault.
        ASSERT_EQ(track->has_value(), c.SourceX != 0) << c.Name;
        if (!*track)
            continue;
        ASSERT_EQ((*track)->Cues.size(), 1u) << c.Name;
        EXPECT_EQ((*track)->Cues[0].X, c.SourceX) << c.Name;
        // The disc's own subtitles are read from the disc, a picture for each line.
        if (c.SourceX != FanX)
        {
            ASSERT_EQ((*track)->Images.size(), 1u) << c.Name;
            EXPECT_EQ((*track)->Images[0]->Width, 16) << c.Name;
        }
    }

    // Load faults are handed back: the fan build's, and the disc's for a file it does not have.
    context.Settings.Subtitles = SubtitlesOn;
    context.Settings.SubtitlesFrom = SubtitlesFromFanBuild;
    // The last case gave the context a pointer to this set, so the fault set here is seen without
    // another call.
    fan.Fault = FError("the fan subtitles are damaged");
    EXPECT_EQ(context.LoadMovieSubtitles(3).ErrorText(), "the fan subtitles are damaged");
    context.SetFanSubtitles(nullptr, nullptr, 0);
    // The record count is the first number past the end of the list, the smallest one that names
    // no file. The fan set is gone by now, so the load falls back to the disc's entry although the
    // settings still ask for the fan build.
    usaIndex.Subtitles[0].FileIndexNumber = usaIndex.Records.size();
    context.SetReleaseDisc(UsaReleaseKind, 0, disc, &usaIndex);
    EXPECT_EQ(context.LoadMovieSubtitles(3).ErrorText(),
              "movie 3's subtitles name a file the disc does not have");
    // A disc index that names no disc has none.
    context.Request.DiscIndex = 2;
    const TResult<std::optional<FMovieSubtitleTrack>> none = context.LoadMovieSubtitles(3);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// A copied request has a field snapshot of its own but shares the world map data. The fake
// snapshot adds 1 to Generation each time it is cloned, which lets the test count the copies.
TEST(ConsoleContextTest, TheRequestCopiesItsSnapshot)
{
    FProgramRequest request;
    EXPECT_EQ(request.Resume.Byte23, 255);
    EXPECT_EQ(request.Camera, FFixedTransform{});
    request.Resume.Snapshot.Reset(std::make_unique<Support::FFakeFieldSnapshot>(9));
    request.WorldMapData = std::make_shared<IWorldMapData>();
    const FProgramRequest copy = request;
    ASSERT_TRUE(copy.Resume.Snapshot);
    EXPECT_NE(copy.Resume.Snapshot.Get(), request.Resume.Snapshot.Get());
    const auto& snapshot = static_cast<const Support::FFakeFieldSnapshot&>(*copy.Resume.Snapshot.Get());
    EXPECT_EQ(snapshot.Value, 9);
    EXPECT_EQ(snapshot.Generation, 1);
    EXPECT_EQ(copy.WorldMapData, request.WorldMapData); // shared, not copied

    FProgramRequest assigned;
    assigned = copy;
    // The second copy in a row, so 2: assignment clones the snapshot just as the copy constructor
    // does.
    EXPECT_EQ(static_cast<const Support::FFakeFieldSnapshot&>(*assigned.Resume.Snapshot.Get()).Generation, 2);
    // Assigning a request without a snapshot drops the one held before.
    assigned = FProgramRequest{};
    EXPECT_FALSE(assigned.Resume.Snapshot);
}

} // namespace
} // namespace Varnoth
