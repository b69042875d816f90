// The Battle program host over a console context with a running sound session, a disc that holds battle
// scene 0 and stage 0, battle files made in code and a fake show: the creation's refusals and its links,
// the battle speed from the pad, the show's settings and shared camera, the faults' texts, the stop,
// the end with the result handed to the request, and the order of destruction. The real show's faults
// give the host's stop messages too.

#include "core/programs/BattleGameProgram.h"

#include "core/battle/BattleFormation.h"
#include "core/battlehud/BattleHud.h"
#include "core/battlehud/BattleHudPresentation.h"
#include "core/battleshow/BattleShowPresentation.h"
#include "core/kernel/GameRunner.h"
#include "core/programs/BattleFiles.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battle/BattleInputFixture.h"
#include "tests/support/battle/FakeBattlePresentation.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/kernel/FakeGamePrograms.h"
#include "tests/support/kernel/MovieFixtures.h"
#include "tests/support/sound/SoundFileWriters.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Bits of a sample's Buttons that move Settings.BattleSpeed up or down by one on a new press.
constexpr std::uint16_t SpeedUp = 0x0800;
constexpr std::uint16_t SpeedDown = 0x0400;

// Record n of the request's table: scene 0, stage 0, no enemies, its byte 30 n + 1.
FEncounterRecord FormationRecord(std::size_t n)
{
    // The braces zero the whole record first, so apart from bytes 8 to 15 and byte 30 it reads as
    // 0.
    FEncounterRecord record{};
    for (std::size_t k = 8; k < 16; ++k)
        record[k] = 0x7F;
    // The number gives each record its own content, so a test can tell which one was copied.
    // Starting at 1 keeps record 0 apart from a record that was never filled in: record 2 holds 3.
    record[30] = static_cast<std::uint8_t>(n + 1);
    return record;
}

// A console, its context and the log that the fake show writes to. A test declares it ahead of the
// program, so the program is destroyed first: the show still adds to Log.Events while it is going
// away, and the program's links point into the console.
struct FBattleConsole
{
    std::unique_ptr<Support::FMovieConsole> Console;
    Support::FFakePresentationLog Log;

    FConsoleContext& Context() const { return *Console->Context; }
    // Hands back the result unchecked, because the tests of failures read its error text; tests
    // that need a running program go through CreateOrFail.
    TResult<std::unique_ptr<FBattleGameProgram>> Create()
    {
        return FBattleGameProgram::Create(Context(), Support::MakeFakePresentationCreator(Log));
    }
};

std::unique_ptr<FBattleConsole> MakeBattleConsole()
{
    // Held by pointer so that Log keeps its address when the fixture is returned, since the fake
    // show's creator refers to it.
    auto battle = std::make_unique<FBattleConsole>();
    Support::FMovieConsoleSpec spec;
    // Runs while the disc image is being built, so the battle's files have to be added here and
    // not after MakeMovieConsole.
    spec.AddFiles = [](Support::FGameDiscBuilder& builder)
    {
        Support::PlaceBattleScene(builder, 0, Support::BuildBattleScene(Support::MakeTestSceneSpec(3)));
        Support::SetBattleStageCountRecord(builder, -2);
        Support::PlaceBattleStage(builder, 0, Support::BuildStageFile(Support::MakeTestStageLayout(5)));
        // The battle's effect set (directory 12 file 2), which the show loads when the rules are made.
        Support::FSedsWriter effects;
        effects.SetId = 40;
        builder.AddIndexedFile(12, 2, effects.Build());
    };
    // Comes before any use of Context(), which reads through Console.
    battle->Console = Support::MakeMovieConsole(spec);
    FConsoleContext& context = battle->Context();
    auto files = std::make_unique<FBattleFiles>();
    files->HudData = Support::MakeHudData();
    // A failure is not reported at this point: SpriteFiles then stays empty, and the test goes on
    // with battle files that hold HUD data alone.
    TResult<FDiscSources> sources = context.GetRequestDiscSources();
    if (sources)
    {
        files->SpriteFiles.emplace();
        files->SpriteFiles->Disc = sources->Disc;
        files->SpriteFiles->FileIndex = sources->Index;
    }
    // The pointer is moved into the context, so whatever the fixture sets on the files has to be
    // set before this.
    context.BattleFiles = std::move(files);
    // One member at full health, 100 of 100. The party then names character 1 in its first place
    // and 255 in the other two.
    Support::FTestMember member;
    member.Character = 1;
    member.Hp = 100;
    member.HpMax = 100;
    const Support::FTestMember members[] = {member};
    context.Record.State = Support::MakePartyState(members, {1, 255, 255});
    // Fills the whole table, so a battle can start from whichever formation a test picks, 0 to 15.
    for (std::size_t n = 0; n < context.Request.Encounters.size(); ++n)
        context.Request.Encounters[n] = FormationRecord(n);
    return battle;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one. A failed creation gives null, so each caller asserts on the pointer before
// using it.
std::unique_ptr<FBattleGameProgram> CreateOrFail(FBattleConsole& battle)
{
    TResult<std::unique_ptr<FBattleGameProgram>> program = battle.Create();
    EXPECT_TRUE(program) << program.ErrorText();
    return program ? std::move(*program) : nullptr;
}

// What a won battle's end reads: a growth table whose learning needs nothing and whose levels each need
// 1,000 points, the member's next levels far off (the others, outside the party, may rise once), and a
// field location.
void PrepareForTheBattleEnd(FConsoleContext& context)
{
    // The context keeps the files behind a base type. The cast to a reference throws if they are
    // of another type, and the context must hold battle files by now, as MakeBattleConsole
    // arranges.
    FBytes& growth = dynamic_cast<FBattleFiles&>(*context.BattleFiles).GrowthTable;
    // The assign replaces any earlier table, so the appended values land at fixed places. The 201
    // levels take 4 bytes each, which gives 2,988 + 804 = 3,792 bytes; level 10, for example, is
    // read at 3,028.
    growth.assign(2988, 0); // the requirement of level L at 2,988 + 4 L
    for (int level = 0; level <= 200; ++level)
        AppendU32Le(growth, 1000);
    FGameState& state = context.Record.State;
    WriteStateQuad(&state, CharacterRecordOffset(1, 68), 1000000);
    WriteStateQuad(&state, CharacterRecordOffset(1, 72), 1000000);
    SetLocationMap(state, 5);
}

// The sample's other fields keep their defaults, so two samples with the same buttons compare
// equal.
FPadSample Pressing(std::uint16_t buttons)
{
    FPadSample sample;
    sample.Buttons = buttons;
    return sample;
}

TEST(BattleGameProgramTest, CreationRefusesWhatItCannotRun)
{
    // Each case fails one check with the earlier ones satisfied, so the table also fixes their
    // order: scene select, formation, battle files, sound session. A bare context has no sound
    // session, yet the first four cases report something else, so that check comes last.
    struct FCase
    {
        const char* Name;
        std::uint8_t SceneSelect;
        std::uint8_t Pending;
        std::uint8_t ResumeSet;
        bool Files;
        std::string Error;
    };
    // The pending set counts from 1 and the resume set from 0. Pending 17 therefore means
    // formation 17 - 1 = 16, the same one that resume set 16 names directly, and both are one past
    // the last record, 15.
    const std::vector<FCase> cases = {
        {"the scene select", 1, 3, 0, true,
         "the Battle program's scene select, which the debug menu reaches, is not run"},
        {"a pending set past the table", 0, 17, 0, true,
         "the battle's formation 16 is past the kernel's table"},
        {"a resume set past the table", 0, 0, 16, true,
         "the battle's formation 16 is past the kernel's table"},
        {"no battle files", 0, 0, 15, false,
         "the Battle program needs the game's battle files, which were not loaded"},
        {"no sound session", 0, 0, 15, true,
         "the Battle program needs the game's sound session, which is not running"},
    };
    for (const FCase& c : cases)
    {
        // A new context for each case, because creation changes the request even when it goes on
        // to fail.
        FConsoleContext context(Support::MakeOverlayFont());
        if (c.Files)
            context.BattleFiles = std::make_unique<FBattleFiles>();
        context.Request.SceneSelect = c.SceneSelect;
        context.Request.PendingBattleSet = c.Pending;
        context.Request.Resume.BattleSet = c.ResumeSet;
        // Starts at 1 so that the clearing can be seen.
        context.Request.EntryByte = 1;
        Support::FFakePresentationLog log;
        const auto created = FBattleGameProgram::Create(context, Support::MakeFakePresentationCreator(log));
        EXPECT_EQ(created.ErrorText(), c.Error) << c.Name;
        // The show's creator is not called when a check fails, so a refused battle leaves no show
        // behind.
        EXPECT_EQ(log.Calls, 0u) << c.Name;
        // The scene select touches nothing; past it the pending set is taken whatever follows.
        EXPECT_EQ(context.Request.PendingBattleSet, c.SceneSelect != 0 ? c.Pending : 0) << c.Name;
        // The entry byte is cleared once the formation has been accepted. The scene select and
        // formation cases leave it at 1, while missing files or sound are found later, when it is
        // already 0.
        EXPECT_EQ(context.Request.EntryByte,
                  c.SceneSelect != 0 || c.Error.find("formation") != std::string::npos ? 1 : 0)
            << c.Name;
    }
}

TEST(BattleGameProgramTest, TheFormationComesFromThePendingSetElseTheResumeRecord)
{
    // Pending 3 wins over resume set 9 and gives record 2. With pending 0 the resume set is the
    // record number itself, so 15 gives record 15. Pending 16 is the highest that fits and also
    // gives record 15.
    struct FCase
    {
        std::uint8_t Pending;
        std::uint8_t ResumeSet;
        std::uint8_t OneShot;
        std::size_t Record;
        std::uint8_t OneShotAfter;
    };
    // A chained battle clears the one-shot byte; a battle from the resume record leaves it.
    const std::vector<FCase> cases = {{0, 15, 1, 15, 1}, {0, 0, 0, 0, 0}, {3, 9, 1, 2, 0}, {16, 0, 0, 15, 0}};
    for (const FCase& c : cases)
    {
        const auto battle = MakeBattleConsole();
        FProgramRequest& request = battle->Context().Request;
        request.PendingBattleSet = c.Pending;
        request.Resume.BattleSet = c.ResumeSet;
        request.OneShotBattle = c.OneShot;
        request.EntryByte = 1;
        const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
        ASSERT_NE(program, nullptr);
        // The expected record goes through the same conversion as the rules' own copy. The braces
        // around Pending print it as a number, since a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(program->Rules->State.Formation, CopyFormationRecord(FormationRecord(c.Record)))
            << int{c.Pending};
        EXPECT_EQ(request.PendingBattleSet, 0);
        EXPECT_EQ(request.EntryByte, 0);
        EXPECT_EQ(request.OneShotBattle, c.OneShotAfter) << int{c.Pending};
        EXPECT_EQ(program->Status(), ProgramRunning);
        // One battle frame lasts two vertical blanks, which is also how many pad samples a caller
        // of the runner gathers for it.
        EXPECT_EQ(program->GetFrameVBlanks(), 2);
    }
}

// The set-up record the rules keep: the request's kind and opening bytes, the settings' switches by their
// places (event switches 55-56 first, then 37-52, then 53-54), the release, the balance and auto-advance.
TEST(BattleGameProgramTest, TheRulesGetTheSetUpFromTheRequestAndTheSettings)
{
    const auto battle = MakeBattleConsole();
    FConsoleContext& context = battle->Context();
    FGameSettings& settings = context.Settings;
    // Each switch holds its own number plus 100, so a byte in the kept record names the switch it
    // came from: 155 is switch 55 and 137 is switch 37.
    for (std::size_t k = 0; k < settings.Fix.Flags.size(); ++k)
        settings.Fix.Flags[k] = static_cast<std::uint8_t>(k + 100);
    // Five different values, so two settings that changed places would show in the record's last
    // bytes.
    settings.ExperienceRate = 1;
    settings.GoldRate = 2;
    settings.Encounters = 3;
    settings.ExplorationFastForward = 4;
    settings.AutoAdvance = 5;
    context.Request.BattleByte = 2;
    context.Request.Resume.WorldMapFlag = 1;
    const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
    ASSERT_NE(program, nullptr);

    // The record is 26 bytes: switches 55 and 56, the 18 switches from 37 to 54, then six single
    // bytes. One loop covers 37-52 and 53-54 because the two groups follow each other. Of the last
    // six, 0 is the release and 1 to 5 are the settings given above.
    std::vector<std::uint8_t> expected = {155, 156};
    for (std::uint8_t k = 37; k <= 54; ++k)
        expected.push_back(static_cast<std::uint8_t>(k + 100));
    expected.insert(expected.end(), {0, 1, 2, 3, 4, 5});
    const FByteSpan kept = program->Rules->State.FixSwitches.Record();
    EXPECT_EQ(std::vector<std::uint8_t>(kept.begin(), kept.end()), expected);
    EXPECT_EQ(program->Rules->State.OpeningByte, 1);
}

TEST(BattleGameProgramTest, TheShowIsBuiltFromTheConsoleAndTheRequest)
{
    const auto battle = MakeBattleConsole();
    FConsoleContext& context = battle->Context();
    context.Settings.TextSpeed = 2;
    context.Settings.Culling = 1;
    context.Settings.Fix.Flags[19] = 1;
    context.Settings.Fix.Flags[57] = 1;
    context.Settings.Fix.Flags[58] = 0;
    context.Settings.Fix.Flags[59] = 1;
    context.Settings.Fix.Flags[60] = 0;
    context.Request.BattleStart = {0x34, 0x12, 7, 9};
    // The entries differ in value and sign, and the translation has a part wider than 16 bits, so
    // a swapped, narrowed or unsigned copy would not compare equal.
    context.Request.Camera.Matrix = {1, -2, 3, 4, 5, 6, 7, 8, -4096};
    context.Request.Camera.Translation = {-1, 0x12345678, 3};
    const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
    ASSERT_NE(program, nullptr);

    // The fake keeps the links it was created with. They are missing if the creator was not
    // called, so this is asserted before they are read.
    ASSERT_TRUE(battle->Log.Links);
    const FBattlePresentationLinks& links = *battle->Log.Links;
    // These compare addresses, not contents. The show works on the console's own disc, table, font
    // and context, so the console has to outlive the program.
    EXPECT_EQ(links.Show.Disc, &battle->Console->Disc->Disc);
    EXPECT_EQ(links.Show.ArctangentTable, &context.ArctangentTable);
    EXPECT_EQ(links.Show.GearFiles, nullptr);
    EXPECT_EQ(links.Sound, program->Sound.get());
    // The HUD's links are a member of the program, so the pointer the show holds is good for as
    // long as the program exists.
    ASSERT_EQ(links.Hud, &program->HudLinks);
    EXPECT_EQ(links.Hud->Font, &context.Font);
    EXPECT_EQ(links.Hud->TextSpeed, 2);
    EXPECT_EQ(links.HostBlock, &context);
    // The first four bytes are the request's BattleStart in the same order.
    EXPECT_EQ(links.HudStart[0], 0x34);
    EXPECT_EQ(links.HudStart[1], 0x12);
    EXPECT_EQ(links.HudStart[2], 7);
    EXPECT_EQ(links.HudStart[3], 9);
    EXPECT_EQ(links.HudStart[4], 1);

    // Made points at a show that the program owns, so it may be used only while the program is
    // alive.
    Support::FFakeBattlePresentation& show = *battle->Log.Made;
    // Creation alone has already written the settings once. The middle value packs switches 57 to
    // 60 with 57 in the low byte: 1, 0, 1, 0 become the bytes 01 00 01 00, which read as
    // 0x00010001.
    const std::vector<Support::FFrameSettingsCall> settings = {{1, 0x00010001, 1}};
    EXPECT_EQ(show.SettingsCalls, settings);
    EXPECT_EQ(show.Camera, context.Request.Camera);

    // Each frame writes the settings again and takes the show's camera back into the request.
    context.Settings.Culling = 0;
    // Both values differ from those the request gave, so their turning up in the request shows the
    // copy going from the show to the request and not back.
    show.Camera.Matrix[8] = 4096;
    show.Camera.Translation.Y = 0x12345611;
    // Frame returns an optional error, so false means that the frame ran without a fault. An empty
    // sample list is allowed and presses nothing.
    ASSERT_FALSE(program->Frame({}));
    ASSERT_EQ(show.SettingsCalls.size(), 2u);
    EXPECT_EQ(show.SettingsCalls[1].Culling, 0);
    EXPECT_EQ(context.Request.Camera, show.Camera);
    EXPECT_EQ(context.Request.Camera.Translation.Y, 0x12345611);
}

TEST(BattleGameProgramTest, TheShowsCreatorsFaultEndsTheCreation)
{
    const auto battle = MakeBattleConsole();
    // Set before Create, which asks the creator for the show. The single call counted below shows
    // that creation had passed its own checks, and the creator's text comes back unchanged.
    battle->Log.Fault = "the show cannot start";
    EXPECT_EQ(battle->Create().ErrorText(), "the show cannot start");
    EXPECT_EQ(battle->Log.Calls, 1u);
}

TEST(BattleGameProgramTest, NewlyPressedButtonsMoveTheBattleSpeedWithinItsRange)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Start;
        std::vector<std::uint16_t> Buttons;
        std::uint8_t End;
    };
    // A press counts when a button is down in one sample and was up in the one before. In 0, up,
    // up the second step is a hold, so the speed rises once; in 0, up, 0, up it rises twice, from
    // 0 to 2. The range is 0 to 2, and a press beyond an end leaves the speed there.
    const std::vector<FCase> cases = {
        {"held over two samples", 0, {0, SpeedUp, SpeedUp}, 1},
        {"pressed twice", 0, {0, SpeedUp, 0, SpeedUp}, 2},
        {"never past 2", 2, {0, SpeedUp, 0, SpeedUp}, 2},
        {"down", 2, {0, SpeedDown}, 1},
        {"never below 0", 0, {0, SpeedDown, 0, SpeedDown}, 0},
    };
    for (const FCase& c : cases)
    {
        const auto battle = MakeBattleConsole();
        FConsoleContext& context = battle->Context();
        context.Settings.BattleSpeed = c.Start;
        const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
        ASSERT_NE(program, nullptr);
        std::vector<FPadSample> samples;
        for (const std::uint16_t buttons : c.Buttons)
            samples.push_back(Pressing(buttons));
        // All the samples go in with one frame, so presses are found between neighbouring samples
        // and one frame can move the speed more than once.
        ASSERT_FALSE(program->Frame(samples)) << c.Name;
        EXPECT_EQ(context.Settings.BattleSpeed, c.End) << c.Name;
        // The last sample is kept for the next frame to compare its first one with; without it, a
        // button held across two frames would count as pressed again.
        EXPECT_EQ(program->PreviousSample, samples.back()) << c.Name;
    }
}

TEST(BattleGameProgramTest, TheFirstSampleAfterCreationPressesNothing)
{
    const auto battle = MakeBattleConsole();
    const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
    ASSERT_NE(program, nullptr);
    // There is no earlier sample to compare with at this point, so buttons already held as the
    // battle opens are not taken as presses. This is why the speed cases above begin with a sample
    // of 0.
    const std::vector<FPadSample> samples = {Pressing(0xFFFF)};
    ASSERT_FALSE(program->Frame(samples));
    EXPECT_EQ(battle->Context().Settings.BattleSpeed, 0);
}

TEST(BattleGameProgramTest, NoSpeedChangeOnceTheRulesStopRunning)
{
    const auto battle = MakeBattleConsole();
    const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->AreBattleRulesRunning());
    // The phase is set by hand, which takes the rules out of their running state without playing a
    // battle.
    program->Rules->Phase = 8;
    EXPECT_FALSE(program->AreBattleRulesRunning());
    // Up after a sample of 0 is a real new press, which would raise the speed to 1 while the rules
    // are running.
    const std::vector<FPadSample> samples = {Pressing(0), Pressing(SpeedUp)};
    EXPECT_FALSE(program->Frame(samples));
    EXPECT_EQ(battle->Context().Settings.BattleSpeed, 0);
}

TEST(BattleGameProgramTest, ShowFaultTexts)
{
    struct FCase
    {
        FBattleShowFault Fault;
        std::string Text;
    };
    // Codes 1, 6, 13 and 16 have wording of their own; others give their number, with the show's
    // text after it when there is one. The second value is the HUD's own fault: it is printed for
    // code 16, and the 9 in the last case is left out because code 2 is not the HUD's.
    const std::vector<FCase> cases = {
        {{1, 0, "", "", ""}, "the battle's show stopped at a sprite"},
        {{1, 0, "frame past its sheet", "", ""}, "the battle's show stopped at a frame past its sheet"},
        {{6, 0, "", "", ""}, "the battle's 3D objects stopped: no reason kept"},
        {{6, 0, "", "a model without faces", ""}, "the battle's 3D objects stopped: a model without faces"},
        {{13, 0, "", "", ""}, "the battle's event plays music of its own, which no script of the game does"},
        {{16, 3, "", "", ""}, "the battle's HUD stopped (its fault 3)"},
        {{200, 0, "", "", ""}, "the battle's show stopped (its fault 200)"},
        {{2, 9, "", "", "no such actor"}, "the battle's show stopped (its fault 2: no such actor)"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(DescribeShowFault(c.Fault), c.Text) << c.Text;
}

// The real show's faults as the host words them.
TEST(BattleGameProgramTest, TheRealShowsFaultsGiveTheHostsMessages)
{
    struct FCase
    {
        std::uint8_t Code;
        const char* Text;
        std::uint8_t SpriteFault;
        std::string Message;
    };
    const std::vector<FCase> cases = {
        {1, nullptr, SpriteFault::TextureSlot,
         "the battle's show stopped at a sprite: a cell takes texture slot 9, past the sprite's slots"},
        {1, nullptr, 0, "the battle's show stopped at a sprite"},
        {13, nullptr, 0, "the battle's event plays music of its own, which no script of the game does"},
        {14, nullptr, 0, "the battle's show stopped (its fault 14)"},
        {8, "no routine 40", 0, "the battle's show stopped (its fault 8: no routine 40)"},
    };
    for (const FCase& c : cases)
    {
        // Empty links and no HUD data are enough here, because the show runs no frame and is asked
        // only for the fault it keeps.
        FBattleShowPresentation presentation(FBattlePresentationLinks{}, nullptr);
        FBattleShow& show = presentation.Show();
        // The 9 is the detail that returns in the message as the slot number. Without a sprite
        // fault, code 1 falls back to the plain "a sprite" text.
        if (c.SpriteFault != 0)
            show.State.SpriteEngine.SetFault(c.SpriteFault, 9);
        if (c.Text != nullptr)
            show.FailWithText(c.Code, c.Text);
        else
            show.Fail(c.Code);
        EXPECT_EQ(DescribeShowFault(presentation.Fault()), c.Message) << c.Message;
    }
}

// The Battle program over the real show: the request's camera goes into the show's geometry state, and a
// fault the show keeps stops the rules with the host's message.
TEST(BattleGameProgramTest, AFaultOfTheRealShowStopsTheBattleWithTheHostsMessage)
{
    const auto battle = MakeBattleConsole();
    FConsoleContext& context = battle->Context();
    context.Request.Camera.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, -4096};
    context.Request.Camera.Translation = {-1, 0x12345678, 3};
    // Uses the real show's creator instead of the fixture's Create, so battle->Log stays empty in
    // this test.
    TResult<std::unique_ptr<FBattleGameProgram>> created =
        FBattleGameProgram::Create(context, MakeBattlePresentationCreator());
    ASSERT_TRUE(created) << created.ErrorText();
    FBattleGameProgram& program = **created;
    auto* presentation = dynamic_cast<FBattleShowPresentation*>(program.Presentation.get());
    ASSERT_NE(presentation, nullptr);
    FBattleShow& show = presentation->Show();
    // The camera is in place as soon as creation ends, before the first frame.
    EXPECT_EQ(show.State.Geometry.Transform, context.Request.Camera);
    // The creator built the HUD over the game's HUD data for the show.
    EXPECT_NE(dynamic_cast<const FBattleHud*>(show.Hud), nullptr);

    // The fault is planted in the show and comes out at the host: the next frame sees it, stops
    // the rules with ShowStopped, and returns the show's text worded by the host.
    show.FailWithText(ShowFault::Text, "no routine 40");
    const std::string message = "the battle's show stopped (its fault 8: no routine 40)";
    EXPECT_EQ(program.Frame({}).ErrorText(), message);
    EXPECT_EQ(program.Rules->State.FaultCode, static_cast<std::uint8_t>(EBattleFault::ShowStopped));
    EXPECT_EQ(program.DescribeRulesFault(), message);
    // A fault does not change the status. A caller that looks at Status() alone would take the
    // battle as still running, so the error returned by Frame has to be checked.
    EXPECT_EQ(program.Status(), ProgramRunning);
    EXPECT_EQ(context.Request.Camera, show.State.Geometry.Transform);
}

TEST(BattleGameProgramTest, FaultsAfterAFrameComeInOrder)
{
    struct FCase
    {
        const char* Name;
        const char* SoundError;
        std::uint8_t RulesFault;
        std::uint8_t ShowCode;
        std::string Error;
    };
    // Each case sets a show fault, so the text shows which fault is reported. Rules fault 28
    // passes on the show's own wording, rules fault 5 is reported by its number although the show
    // has a fault too, and a sound error comes before both.
    const std::vector<FCase> cases = {
        {"the show's HUD", nullptr, 28, 16, "the battle's HUD stopped (its fault 3)"},
        {"another rules fault", nullptr, 5, 16, "the battle's rules stopped (their fault 5)"},
        {"the sound set before the rules", "the bank finds no room", 28, 16, "the bank finds no room"},
    };
    for (const FCase& c : cases)
    {
        const auto battle = MakeBattleConsole();
        const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
        ASSERT_NE(program, nullptr);
        battle->Log.Made->ShowFault.ShowCode = c.ShowCode;
        battle->Log.Made->ShowFault.HudCode = 3;
        program->Rules->State.FaultCode = c.RulesFault;
        if (c.SoundError != nullptr)
            program->Sound->SetError(c.SoundError);
        EXPECT_EQ(program->Frame({}).ErrorText(), c.Error) << c.Name;
        EXPECT_EQ(program->Status(), ProgramRunning) << c.Name;
    }
}

TEST(BattleGameProgramTest, TheStopChordEndsTheGame)
{
    const auto battle = MakeBattleConsole();
    const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
    ASSERT_NE(program, nullptr);
    // Set directly in place of pressing the chord. The frame itself succeeds, and the end is seen
    // in the status, which is ProgramStop and not ProgramFinished; any later frame is refused.
    program->Rules->StopRequested = 1;
    EXPECT_FALSE(program->Frame({}));
    EXPECT_EQ(program->Status(), ProgramStop);
    EXPECT_EQ(program->Frame({}).ErrorText(), "the Battle program has ended");
}

// The result bytes at the end of the battle, and the request fields they give.
TEST(BattleGameProgramTest, TheResultIsWrittenIntoTheRequest)
{
    // Result lists positions in the rules' result with their values, and positions not listed stay
    // 0. Expect edits a copy of the request, so a case names just the fields that should change.
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<std::size_t, std::uint8_t>> Result;
        std::uint16_t LocationMap;
        std::function<void(FProgramRequest&)> Expect;
    };
    const std::vector<FCase> cases = {
        {"a won battle back to the field",
         {{0, 1}},
         5,
         [](FProgramRequest& r)
         {
             r.ProgramCode = 1;
             r.SceneSelect = 1;
         }},
        {"back to the world map",
         {{0, 33}},
         0x405,
         [](FProgramRequest& r)
         {
             // 33 is 0x21: the win's 1 together with 0x20, which sends the player to program 3
             // instead of 1.
             r.ProgramCode = 3;
             r.SceneSelect = 1;
         }},
        {"a chained battle",
         {{0, 64}, {1, 4}, {2, 3}, {3, 1}},
         5,
         [](FProgramRequest& r)
         {
             // 64 in byte 0 chains another battle. Byte 1 becomes the pending set and byte 2 the
             // battle byte, and the scene select is left at 0, which the Battle program needs to
             // start again. Pending set 4 will then pick record 3.
             r.PendingBattleSet = 4;
             r.BattleByte = 3;
             r.ProgramCode = 2;
         }},
        {"a movie",
         {{0, 1}, {4, 1}, {5, 12}, {6, 1}, {8, 0x34}, {9, 0x12}, {10, 1}},
         5,
         [](FProgramRequest& r)
         {
             // Bytes 8 and 9 form one 16-bit value with the low byte first, so 0x34 and 0x12 give
             // 0x1234.
             r.Movie = {1, 12, 1, 1, 0x1234};
             r.ProgramCode = 6;
             r.SceneSelect = 1;
         }},
        {"the return cleared, the entry byte and the one-shot set",
         {{0, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}},
         5,
         [](FProgramRequest& r)
         {
             r.FirstFieldReturn = 0;
             r.EntryByte = 1;
             r.OneShotBattle = 1;
             r.ProgramCode = 1;
             r.SceneSelect = 1;
         }},
        {"an entry value other than 1",
         {{0, 1}, {13, 2}, {14, 1}},
         5,
         [](FProgramRequest& r)
         {
             // Byte 14 says that the entry byte is to be written and byte 13 says with what: 1
             // gives 1, and another value such as 2 gives 0.
             r.EntryByte = 0;
             r.ProgramCode = 1;
             r.SceneSelect = 1;
         }},
        {"the flags' values without their flags",
         {{0, 1}, {1, 4}, {4, 1}, {13, 1}},
         5,
         [](FProgramRequest& r)
         {
             // Nothing but the return to the field happens: byte 1 needs the 64 in byte 0 to name
             // a next battle, byte 4 alone starts no movie, and byte 13 needs byte 14.
             r.ProgramCode = 1;
             r.SceneSelect = 1;
         }},
        {"the game is over",
         {{0, 0x81}},
         5,
         [](FProgramRequest& r)
         {
             // 0x81 is the win's 1 with 0x80 added. It also clears the field return, and the saved
             // location becomes the title screen's map, as checked after the frame.
             r.FirstFieldReturn = 0;
             r.ProgramCode = 1;
             r.SceneSelect = 1;
         }},
    };
    for (const FCase& c : cases)
    {
        const auto battle = MakeBattleConsole();
        FConsoleContext& context = battle->Context();
        SetLocationMap(context.Record.State, c.LocationMap);
        const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
        ASSERT_NE(program, nullptr);
        FProgramRequest& request = context.Request;
        // Set after creation, which clears the entry byte. FirstFieldReturn is 7 so that a case
        // that clears it differs from one that leaves it alone.
        request.FirstFieldReturn = 7;
        request.EntryByte = 1;
        // Starting in the final phase lets a single frame hand over the result without a battle
        // being played.
        program->Rules->Phase = FBattleRules::FinalPhase;
        program->Rules->Result = {};
        for (const auto& [at, value] : c.Result)
            program->Rules->Result[at] = value;
        // Copied after the set-up and before the frame, so the comparison covers just what the
        // frame changes.
        FProgramRequest expected = request;
        c.Expect(expected);

        ASSERT_FALSE(program->Frame({})) << c.Name;
        EXPECT_EQ(program->Status(), ProgramFinished) << c.Name;
        EXPECT_EQ(request.ProgramCode, expected.ProgramCode) << c.Name;
        EXPECT_EQ(request.Movie, expected.Movie) << c.Name;
        EXPECT_EQ(request.PendingBattleSet, expected.PendingBattleSet) << c.Name;
        EXPECT_EQ(request.BattleByte, expected.BattleByte) << c.Name;
        EXPECT_EQ(request.SceneSelect, expected.SceneSelect) << c.Name;
        EXPECT_EQ(request.FirstFieldReturn, expected.FirstFieldReturn) << c.Name;
        EXPECT_EQ(request.EntryByte, expected.EntryByte) << c.Name;
        EXPECT_EQ(request.OneShotBattle, expected.OneShotBattle) << c.Name;
        // The checks above name the field that differs; this one compares the whole request, so a
        // change to a field not listed there fails as well.
        EXPECT_TRUE(request == expected) << c.Name;
        // Each case lists byte 0 first, which is why the first pair tells whether the game is
        // over.
        EXPECT_EQ(GetLocationMap(context.Record.State),
                  c.Result[0].second == 0x81 ? TitleScreenMap : c.LocationMap)
            << c.Name;

        // A frame after the end fails and leaves the request alone.
        const FProgramRequest after = request;
        EXPECT_EQ(program->Frame({}).ErrorText(), "the Battle program has ended") << c.Name;
        EXPECT_TRUE(request == after) << c.Name;
    }
}

TEST(BattleGameProgramTest, TheRulesGoFirstAndTheShowAfterReleasingTheHud)
{
    const auto battle = MakeBattleConsole();
    std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
    ASSERT_NE(program, nullptr);
    // Set while the show is alive; once the program is reset, Made no longer points at anything.
    battle->Log.Made->DrawList = {5, 9};
    EXPECT_EQ(program->GetHudDrawList(), (FBattleHudDrawList{5, 9}));
    program.reset();
    // The HUD is released while the show still exists, and the show is destroyed after that. The
    // log belongs to the fixture, so it can be read once the program is gone.
    const std::vector<std::string> events = {"release hud", "destroyed"};
    EXPECT_EQ(battle->Log.Events, events);
}

TEST(BattleGameProgramTest, TheCreatorMakesTheProgram)
{
    const auto battle = MakeBattleConsole();
    const FProgramCreator creator =
        MakeBattleProgramCreator(Support::MakeFakePresentationCreator(battle->Log));
    TResult<std::unique_ptr<IGameProgram>> program = creator(battle->Context());
    ASSERT_TRUE(program) << program.ErrorText();
    // The creator returns the general program type, so whoever wants the battle's speed query has
    // to find it by a cast, which must succeed.
    EXPECT_NE(dynamic_cast<IBattleSpeedQuery*>(program->get()), nullptr);
    // The same creator can be called again and reads the request afresh each time, so the changed
    // scene select is refused now.
    battle->Context().Request.SceneSelect = 1;
    EXPECT_EQ(creator(battle->Context()).ErrorText(),
              "the Battle program's scene select, which the debug menu reaches, is not run");
}

TEST(BattleGameProgramTest, ABattleWithoutEnemiesRunsToItsEndAndHandsOverToTheField)
{
    // No enemy can fight, so the opening's check wins the battle: the opening, the phases, the battle end
    // with its result screen (confirmed with Cross on every other frame) and the hand-over to the field.
    const auto battle = MakeBattleConsole();
    FConsoleContext& context = battle->Context();
    PrepareForTheBattleEnd(context);
    const std::unique_ptr<FBattleGameProgram> program = CreateOrFail(*battle);
    ASSERT_NE(program, nullptr);

    // A limit, so that a battle that gets stuck fails at the status check below instead of looping
    // for ever.
    constexpr int MostFrames = 5000;
    int frame = 0;
    for (; frame < MostFrames && program->Status() == ProgramRunning; ++frame)
    {
        // The empty sample between two presses releases the button; holding Cross throughout would
        // count as a single press.
        const FPadSample sample =
            frame % 2 == 0 ? Support::PadSampleForGameWord(GameButtons::Cross) : FPadSample{};
        const FOptionalError fault = program->Frame(std::span<const FPadSample>(&sample, 1));
        ASSERT_FALSE(fault) << fault.ErrorText() << " at frame " << frame;
    }
    ASSERT_EQ(program->Status(), ProgramFinished);
    EXPECT_GT(frame, 82); // the opening alone lasts 82 frames or more
    // A plain win, with no other bit in byte 0, which is what sends the request to the field
    // below.
    EXPECT_EQ(program->Rules->Result[0], 1);
    EXPECT_EQ(program->Rules->State.FaultCode, 0);
    EXPECT_EQ(context.Request.ProgramCode, FieldProgramCode);
    EXPECT_EQ(context.Request.SceneSelect, 1);
}

TEST(BattleGameProgramTest, TheRunnerSwitchesToTheBattleAndOnToTheProgramItNames)
{
    // The request names the battle; once it is won the runner goes on to the field (a stand-in here).
    const auto battle = MakeBattleConsole();
    FConsoleContext& context = battle->Context();
    PrepareForTheBattleEnd(context);
    // The runner starts the program that the request names, so this has to be set before
    // StartGameFromState.
    context.Request.ProgramCode = static_cast<std::uint8_t>(BattleProgramCode);

    Support::FFakeProgramFactory others;
    // An empty script is enough for the field, which merely has to exist when the runner switches
    // to it.
    others.Scripts[FieldProgramCode] = {};
    FProgramCreators creators = others.Make();
    // Set on the finished list, so the battle is the real program while the others come from the
    // fake factory.
    creators.Set(BattleProgramCode,
                 MakeBattleProgramCreator(Support::MakeFakePresentationCreator(battle->Log)));
    TResult<std::unique_ptr<FGameRunner>> started = StartGameFromState(context, std::move(creators));
    ASSERT_TRUE(started) << started.ErrorText();
    FGameRunner& runner = **started;
    // The runner gives its battle program only while the battle is the current one; after the
    // switch it gives null, so a caller should not keep the pointer.
    EXPECT_NE(runner.GetBattleProgram(), nullptr);

    // Ends as soon as the runner changes program, so the field does not run on for the frames that
    // remain.
    for (int frame = 0; frame < 5000 && runner.ProgramCode() == BattleProgramCode; ++frame)
    {
        const FPadSample press =
            frame % 2 == 0 ? Support::PadSampleForGameWord(GameButtons::Cross) : FPadSample{};
        // One sample for each vertical blank of the frame, all alike, so a press lasts a whole
        // frame and the next frame releases it.
        const std::vector<FPadSample> samples(static_cast<std::size_t>(runner.GetFrameVBlanks()), press);
        const FOptionalError fault = runner.Frame(samples);
        ASSERT_FALSE(fault) << fault.ErrorText() << " at frame " << frame;
    }
    EXPECT_EQ(runner.ProgramCode(), FieldProgramCode);
    EXPECT_EQ(runner.Mode(), RunnerProgramRunning);
    EXPECT_EQ(runner.GetBattleProgram(), nullptr);
    EXPECT_EQ(context.Request.SceneSelect, 1);
}

} // namespace
} // namespace Varnoth
