/*
 * Checks the Field program frame by frame against a made console: its creation, its frame records,
 * its settings, and the ways it gives the frame to something else or ends. A test builds the
 * console, creates the program on the console's context and writes a wish into the session's state
 * or request, then steps frames and reads the result back from the program and the context.
 * Program and test share that context, so a value written to its settings, record or request
 * between two steps is what the next step meets. The console is declared before the program, so
 * the program is destroyed first. Many tests first step past the map's entry, because its fade and
 * phases would otherwise mix with what they measure.
 */
#include "core/programs/FieldGameProgram.h"

#include "core/field/FieldArchive.h"
#include "core/field/FieldDrawingTables.h"
#include "core/fielddraw/FieldImages.h"
#include "core/state/ClearSaveState.h"
#include "core/state/GameState.h"
#include "tests/support/programs/FieldProgramFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// The field's menu request as the field sets it: the menu in bits 0-6, bit 7 the player's own button.
constexpr std::uint32_t PlayersButton = 0x80;

// Frames until the host holds the Menu; throws after 100.
void StepUntilTheMenuOpens(FFieldGameProgram& program)
{
    // The check comes before the step, so a Menu that is already open costs no frame, and the
    // caller gets the program right after the frame that opened it.
    for (int frame = 0; frame < 100; ++frame)
    {
        if (program.SubProgram)
            return;
        if (FOptionalError error = StepFieldProgram(program))
            throw std::runtime_error(error->What());
    }
    throw std::runtime_error("the Menu does not open");
}

// Gives a program that is past its map entry. The program goes on using the console's context
// after this returns, so the console has to outlive it.
std::unique_ptr<FFieldGameProgram> RunningProgram(FFieldProgramConsole& console)
{
    auto program = CreateFieldProgram(console.Context());
    RunUntilFieldRuns(*program);
    return program;
}

// ---------------------------------------------------------------------------------------------------------
// Creation

TEST(FieldGameProgramTest, AFailedCreationLeavesNoProgramAndNoRegisteredEffectSet)
{
    struct FCase
    {
        // Spec changes what the console is built from, while Arrange changes the finished context.
        // Both are needed, since the disc can be taken away only once the console has been made.
        std::string Name;
        std::function<void(FFieldProgramConsoleSpec&)> Spec;
        std::function<void(FConsoleContext&)> Arrange;
        // Read in three ways below: "images" stands for the text that the image loader itself
        // gives, an empty string accepts a text that names field map 1, and anything else must
        // match exactly.
        std::string Error;
    };
    const auto none = [](FFieldProgramConsoleSpec&) {};
    const auto leave = [](FConsoleContext&) {};
    const std::vector<FCase> cases = {
        {"the request's disc is not given", none, [](FConsoleContext& c) { c.Discs[0] = {}; },
         "the game is on disc 1, which was not given"},
        {"no drawing tables", [](FFieldProgramConsoleSpec& s) { s.DrawingTables = false; }, leave,
         "the Field program has no field drawing tables"},
        {"no system images", [](FFieldProgramConsoleSpec& s) { s.SystemImages = false; }, leave, "images"},
        {"the entry fails",
         [](FFieldProgramConsoleSpec& s) {
             // Three bytes cannot hold a field archive. The exact text belongs to whatever reads
             // the archive, so this case leaves Error empty and asks only that the map is named.
             s.Archive = {1, 2, 3};
         },
         leave, ""},
        {"a return without a saved state", none, [](FConsoleContext& c) { c.Request.FirstFieldReturn = 1; },
         "field map 1: the field comes back to a state it never saved"},
    };
    for (const FCase& c : cases)
    {
        FFieldProgramConsoleSpec spec;
        c.Spec(spec);
        auto console = MakeFieldProgramConsole(spec);
        c.Arrange(console->Context());
        TResult<std::unique_ptr<FFieldGameProgram>> program = FFieldGameProgram::Create(console->Context());
        ASSERT_FALSE(program) << c.Name;
        if (c.Error == "images")
        {
            // The loading's own text, unchanged.
            const FConsoleContext& context = console->Context();
            // The context holds the tables by a more general type, so they are cast back to repeat
            // the failing load with the same inputs and compare the two texts.
            const auto* tables = dynamic_cast<const FFieldDrawingTables*>(context.FieldDrawingTables.get());
            ASSERT_NE(tables, nullptr);
            EXPECT_EQ(
                program.ErrorText(),
                LoadFieldSystemImages(*tables, *context.Discs[0].Disc, *context.Discs[0].Index).ErrorText());
        }
        else if (!c.Error.empty())
            EXPECT_EQ(program.ErrorText(), c.Error) << c.Name;
        else
            EXPECT_NE(program.ErrorText().find("field map 1"), std::string_view::npos) << program.ErrorText();
        // Checked while the failed result still exists, so the registration must have been undone
        // by the failed creation itself and not by some later destruction.
        EXPECT_FALSE(console->EffectSetRegistered()) << c.Name;
    }

    // A console context made from a disc, without the field's loaders or sound.
    auto run = StartConsoleRun();
    // This context lacks several things at once, and the text shows that the missing drawing
    // tables are what gets reported.
    EXPECT_EQ(FFieldGameProgram::Create(*run->Context).ErrorText(),
              "the Field program has no field drawing tables");

    // A made host holds the effect set registered until it goes.
    auto console = MakeFieldProgramConsole();
    // From here the registration is tied to the program's lifetime: it is there as soon as
    // creation succeeds, before a single frame, and the reset below is what ends it.
    auto program = CreateFieldProgram(console->Context());
    EXPECT_TRUE(console->EffectSetRegistered());
    EXPECT_EQ(console->Context().Request.FieldEntered, 1);
    program.reset();
    EXPECT_FALSE(console->EffectSetRegistered());
}

// ---------------------------------------------------------------------------------------------------------
// Frames

TEST(FieldGameProgramTest, FrameRecordsFollowTheFramesAndTheMapEntries)
{
    // Map 1's encounter data is shorter than the table, map 2's longer.
    FFieldArchiveSpec first = FieldProgramMapSpec();
    // The table has 16 rows of 32 bytes, 512 in all. Forty bytes fill row 0 and the first 8 of row
    // 1, so [1][7] (byte 39) is the last one from the map and [1][8] (byte 40) must be zero.
    first.Sections[FieldArchiveSection::Encounters] = FBytes(40, 0x11);
    FFieldArchiveSpec second = FieldProgramMapSpec();
    // 600 bytes are 88 more than the table holds. The copy must stop at [15][31], byte 511, which
    // is checked below along with [1][8], the first byte that map 1 left at zero.
    second.Sections[FieldArchiveSection::Encounters] = FBytes(600, 0x22);
    FFieldProgramConsoleSpec spec;
    spec.Archive = WriteFieldArchive(first);
    spec.MoreMaps = {{2, WriteFieldArchive(second)}};
    auto console = MakeFieldProgramConsole(spec);
    auto program = CreateFieldProgram(console->Context());
    // A reference, so the checks after the map change read the table as it is then, not a copy of
    // map 1's.
    const FEncounterTable& encounters = console->Context().Request.Encounters;
    EXPECT_EQ(encounters[1][7], 0x11);
    EXPECT_EQ(encounters[1][8], 0);
    EXPECT_EQ(encounters[15][31], 0);

    // Both getters give null until a frame has been drawn, so a caller has to test for it after
    // creation.
    EXPECT_EQ(program->GetCurrentFrameBuffer(), nullptr);
    EXPECT_EQ(program->GetPreviousFrameBuffer(), nullptr);

    // The first frame: nothing before it.
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    const FFieldFrameBuffer* firstFrame = program->GetCurrentFrameBuffer();
    ASSERT_NE(firstFrame, nullptr);
    // The two getters differ in meaning: the other record is the one that the current frame
    // continues, while the previous one is simply the frame drawn before. For the very first frame
    // both are null.
    EXPECT_EQ(program->GetOtherFrameBuffer(), nullptr);
    EXPECT_EQ(program->GetPreviousFrameBuffer(), nullptr);

    // The second continues the first, in the other record.
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    const FFieldFrameBuffer* secondFrame = program->GetCurrentFrameBuffer();
    // Frames alternate between two records. Filling a new one leaves the last finished frame
    // intact for whatever still reads it.
    ASSERT_NE(secondFrame, firstFrame);
    EXPECT_EQ(program->GetOtherFrameBuffer(), firstFrame);
    EXPECT_EQ(program->GetPreviousFrameBuffer(), firstFrame);
    EXPECT_EQ(secondFrame->FrameId, firstFrame->FrameId + 1);

    // The first frame after a new map entry: nothing continues, the earlier frame is still there, and the
    // new map's encounter table is stored.
    RunUntilFieldRuns(*program);
    // Asked for only once the field runs, so that the single step below both takes the change and
    // draws the new map's first frame.
    AskForMapChange(program->Session->State, 2, 2, 3);
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    ASSERT_EQ(program->Session->State.MapNumber, 2);
    const FFieldFrameBuffer* entered = program->GetCurrentFrameBuffer();
    // The number starts again at 0 on a map entry. Together with the null other record this tells
    // a reader not to blend the new map with the old one, though the old frame can still be
    // reached as the previous one.
    EXPECT_EQ(entered->FrameId, 0u);
    EXPECT_EQ(program->GetOtherFrameBuffer(), nullptr);
    ASSERT_NE(program->GetPreviousFrameBuffer(), nullptr);
    EXPECT_NE(program->GetPreviousFrameBuffer(), entered);
    EXPECT_EQ(encounters[1][8], 0x22);
    EXPECT_EQ(encounters[15][31], 0x22);

    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    // One frame later the link is back: the second frame of the new map continues its first.
    EXPECT_EQ(program->GetOtherFrameBuffer(), entered);

    // What the runner reads of the field.
    const FFieldRoamFacts facts = program->GetFieldRoamFacts();
    EXPECT_FALSE(facts.Ended || facts.RunsSubProgram || facts.PlaysMovie || facts.ShowsNotice);
    EXPECT_EQ(facts.ClearSaveCountdown, -1);
    EXPECT_EQ(facts.Map, 2);
    EXPECT_EQ(facts.Location, 2);
    EXPECT_EQ(facts.SessionMode, program->Session->PhaseDrawMode);
    // The addresses are compared, not the bytes: the facts are a view of the session's own script
    // code rather than a copy, so they hold only as long as that code does.
    EXPECT_EQ(facts.Script.data(), program->Session->EventScripts->Code().data());
    EXPECT_EQ(facts.Actors.size(), program->Session->State.ActorScripts.size());
}

TEST(FieldGameProgramTest, AFrameWhoseDrawingFailsKeepsTheCurrentRecordAndTheCameraSettings)
{
    auto console = MakeFieldProgramConsole();
    auto program = RunningProgram(*console);
    FGameSettings& settings = console->Context().Settings;

    // A zoom step that a drawn frame commits to the settings.
    const float zoomBefore = settings.CameraZoom;
    // This first step proves that the zoom input reaches the settings when drawing succeeds.
    // Without it, the later check that the zoom stayed could pass simply because the input had no
    // effect.
    program->AddCameraInput(0.0f, 0.0f, 1.0f, 0, 0.0f);
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    const float zoomAfter = settings.CameraZoom;
    ASSERT_NE(zoomAfter, zoomBefore);
    // The pointer and the number are both kept: a failed frame that swapped the records would
    // change the pointer, and one that filled the current record again would change the number.
    const FFieldFrameBuffer* current = program->GetCurrentFrameBuffer();
    const std::uint32_t id = current->FrameId;

    // The same step in a frame whose drawing fails after the camera's update (a particle picture past the
    // table): the record, its flags and the camera's settings stay.
    FParticleEffect& effect = program->Session->State.Particles.Effects[5];
    // The effect has to survive the field's own step and reach the drawing, so that the failure
    // comes after the camera has taken its input. A failure any earlier would not test the undoing
    // of the zoom.
    effect.Running = 1;
    effect.Owner = 0;
    FParticleEmitter& emitter = effect.Emitters[2];
    emitter.ParticleCount = 1;
    emitter.Flags = 0x04;
    emitter.AnchorScale = 4096;
    emitter.Picture = 21;
    emitter.EmitFrames = 0x7FFF; // emits for ever, so that the field's step keeps the effect
    emitter.Lifetime = 40;
    // One particle, to agree with the ParticleCount of emitter 2; the emitter and its particle
    // list share the index 2.
    effect.Particles[2].assign(1, FParticle{});
    program->AddCameraInput(0.0f, 0.0f, 1.0f, 0, 0.0f);
    const FOptionalError failed = StepFieldProgram(*program);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->What(), "particle effect 5 draws picture 21, past the table the field reads it from");
    EXPECT_EQ(program->GetCurrentFrameBuffer(), current);
    EXPECT_EQ(current->FrameId, id);
    // Still set, so the failed frame did not break the link between the current frame and the one
    // before it either.
    EXPECT_NE(program->GetOtherFrameBuffer(), nullptr);
    EXPECT_EQ(settings.CameraZoom, zoomAfter);

    // A frame of the wrong length fails in the session's step, before the drawing fills anything.
    effect.Running = 0;
    // A single sample is not the length of a field frame. Effect 5 was switched off just above, so
    // its bad picture cannot be the reason for this failure.
    const std::vector<FPadSample> one(1);
    ASSERT_TRUE(program->Frame(one));
    EXPECT_EQ(program->GetCurrentFrameBuffer(), current);
    EXPECT_EQ(current->FrameId, id);
}

// The level by which the field's screen darkens a frame, as the caption reads it: 4 x the menu fade's level
// while it is on, raised by an active fade toward black to its largest component; -1 while neither darkens.
std::int32_t FadeLevel(const FFieldGameProgram& program)
{
    const FFieldScreen& screen = program.Session->State.Screen;
    // The value -1 is kept apart from 0: a menu fade that is on at level 0 darkens nothing yet but
    // still reads 0, and level 31 reads 124. That lets the tests tell the first and last frames of
    // a fade from no fade at all.
    std::int32_t level = screen.MenuFadeOn ? 4 * std::int32_t{screen.MenuFadeLevel} : -1;
    for (const FFieldFade& fade : screen.Fades)
        if (fade.Active && fade.Mode == 2)
        {
            // Kept in a named array so that begin and end in the next line belong to the same
            // object.
            const std::array<std::uint8_t, 3> colour = fade.Colour();
            level = std::max<std::int32_t>(level, *std::max_element(colour.begin(), colour.end()));
        }
    return level;
}

// Lists the values from one end to the other, with the last included when the steps land on it:
// 247 down to 7 by -8 gives 31 values, and 0 up to 124 by 4 gives 32. The step must not be 0,
// since with from at or above to the loop would not end.
std::vector<std::int32_t> Steps(std::int32_t from, std::int32_t to, std::int32_t step)
{
    std::vector<std::int32_t> values;
    for (std::int32_t v = from; step > 0 ? v <= to : v >= to; v += step)
        values.push_back(v);
    return values;
}

// Puts the parts one after another in the order given. A part written as {-1} is a list with the
// one value -1, because braces choose the vector's list constructor and not its size constructor.
std::vector<std::int32_t> Joined(std::initializer_list<std::vector<std::int32_t>> parts)
{
    std::vector<std::int32_t> all;
    for (const std::vector<std::int32_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(FieldGameProgramTest, TheFadeLevelsOfTheEntryAndOfTheMenuFrameByFrame)
{
    auto console = MakeFieldProgramConsole();
    console->Menu.Script.Statuses = {0, 0, 1};
    auto program = CreateFieldProgram(console->Context());

    struct FStretch
    {
        std::string Name;
        std::function<bool()> Done; // checked after each frame
        std::vector<std::int32_t> Expected;
    };
    std::vector<std::int32_t> entry;
    std::vector<std::int32_t> beforeMenu;
    std::vector<std::int32_t> afterMenu;
    const auto record = [&](std::vector<std::int32_t>& levels, const std::function<bool()>& done)
    {
        // The level is stored before the condition is asked, so the frame that ends a stretch is
        // part of its list and done may call back() at once. An ASSERT here returns from the
        // lambda alone; the test goes on and then compares a shorter list.
        for (int frame = 0; frame < 100; ++frame)
        {
            ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
            levels.push_back(FadeLevel(*program));
            if (done())
                return;
        }
        FAIL() << "the stretch does not end";
    };

    // The entry's fade in from black over 32 frames, then nothing.
    EXPECT_EQ(FadeLevel(*program), 255);
    // Creation already shows the full black of 255, checked above without a step, so the first
    // stored value belongs to the first frame: 255 - 8 = 247.
    record(entry, [&] { return entry.back() == -1; });
    // The menu's fade out (the first frame takes the request), to the frame that opens the Menu.
    program->Session->State.PendingMenu = PlayersButton;
    record(beforeMenu, [&] { return program->SubProgram != nullptr; });
    // The Menu's two frames leave the screen as it was; then the fade back, until nothing darkens.
    record(afterMenu, [&] { return afterMenu.back() == -1; });

    // 31 darkened frames, 247 down to 7, and a 32nd on which the fade is over. The closing -1
    // means that nothing darkens and is not a further step of -8.
    EXPECT_EQ(entry, Joined({Steps(247, 7, -8), {-1}}));
    // Two frames pass undarkened, then the menu fade's level climbs from 0 to 31, read as 0 to
    // 124. The Menu opens in the very frame that shows 124, so the list ends there.
    EXPECT_EQ(beforeMenu, Joined({{-1, -1}, Steps(0, 124, 4)}));
    // Six frames hold the darkest level, counting those that belong to the Menu. The level then
    // falls from 30 to 0, stays at 0 for one more frame, and only after that does the fade switch
    // off and read -1.
    EXPECT_EQ(afterMenu, Joined({{124, 124, 124, 124, 124, 124}, Steps(120, 0, -4), {0, -1}}));
}

// ---------------------------------------------------------------------------------------------------------
// Settings

TEST(FieldGameProgramTest, TheSettingsReachTheFieldWhenTheirCounterMoves)
{
    auto console = MakeFieldProgramConsole();
    FConsoleContext& context = console->Context();
    auto program = RunningProgram(*console);
    FFieldSession& session = *program->Session;
    // The setting counts in units of six frames: 5 gives 30 here, and 7 gives 42 below.
    EXPECT_EQ(session.DoorPauseFrames, 5 * 6);
    // Checked at the start so that the null expected after GearModels is set to 0 is a real
    // change.
    EXPECT_NE(program->Drawing->GearPerformers, nullptr);

    // Changed without the counter: nothing.
    context.Settings.Culling = 0;
    // The field compares a counter of changes rather than the settings themselves, so a value
    // written straight into the settings goes unnoticed until the counter moves.
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    EXPECT_EQ(program->Culling, 1);

    struct FCase
    {
        std::int32_t DoorPause;
        std::int32_t Frames;
    };
    // Six times the largest or smallest 32-bit number does not fit into 32 bits. The result must
    // stop at the limit: a wrapped product could turn a very long pause into a short or negative
    // one.
    const FCase cases[] = {
        {7, 42},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const FCase& c : cases)
    {
        // A copy of the current settings, which already hold the Culling of 0 written above.
        // Applying it moves the counter, and that is why the program's Culling becomes 0 only in
        // this loop.
        FGameSettings settings = context.Settings;
        settings.Controls.DoorPause = c.DoorPause;
        settings.Controls.AlwaysRun = false;
        settings.TextSpeed = 3;
        settings.Encounters = 1;
        settings.GearModels = 0;
        settings.DetailedPilots = 0;
        context.ApplySettings(settings);
        ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
        EXPECT_EQ(session.DoorPauseFrames, c.Frames) << c.DoorPause;
        EXPECT_EQ(session.AlwaysRun, 0);
        EXPECT_EQ(session.State.AlwaysRun, 0);
        EXPECT_EQ(session.State.TextOptions.TextSpeed, 3);
        EXPECT_EQ(session.State.EncounterSetting, 1);
        EXPECT_EQ(program->Culling, 0);
        EXPECT_EQ(program->Drawing->GearPerformers, nullptr);
        EXPECT_EQ(program->Drawing->DetailedPilots, nullptr);
        // The program remembers the counter value it has taken over, so the next frame does not
        // apply the same settings again.
        EXPECT_EQ(program->SettingsChangesSeen, context.SettingsChanges);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The Menu

TEST(FieldGameProgramTest, TheMenuRunsInsteadOfTheFieldAndHandsItBack)
{
    auto console = MakeFieldProgramConsole();
    console->Menu.Script.FrameLengths = {3};
    console->Menu.Script.Statuses = {0, 1};
    FConsoleContext& context = console->Context();
    auto program = RunningProgram(*console);
    program->Session->State.MenuKind = 4;
    // Set to 1 beforehand so that the 0 read once the Menu is open shows that opening it cleared
    // the value.
    SetResumeKind(context.Record.State, 1);
    // This is 0x83: bits 0-6 ask for mode 3 and bit 7 says that the player pressed the button.
    // MenuKind, 4, travels along as the Menu's parameter.
    program->Session->State.PendingMenu = PlayersButton | 3;
    StepUntilTheMenuOpens(*program);

    EXPECT_EQ(console->Menu.Openings, (std::vector<FFakeMenuFactory::FOpening>{{3, 4}}));
    // The Menu's request: mode, parameter, the world-map byte (the field's on-foot byte, set where the
    // leader stands) and the player's button.
    EXPECT_EQ(console->Menu.Requests, (std::vector<FMenuProgramRequest>{{3, 4, 1, 1}}));
    EXPECT_EQ(context.Request.MenuMode, 3);
    EXPECT_EQ(GetResumeKind(context.Record.State), 0);
    // While the Menu is open the program passes on the Menu's frame length, here the 3 set in the
    // script, so the runner has to ask again for each frame.
    EXPECT_EQ(program->GetFrameVBlanks(), 3);
    EXPECT_TRUE(program->GetFieldRoamFacts().RunsSubProgram);
    // Camera input is dropped while the Menu is open rather than stored; stored input would turn
    // the view once the field came back.
    program->AddCameraInput(10.0f, 5.0f, 1.0f, 1, 2.0f);
    EXPECT_EQ(program->Camera.PendingYaw, 0.0f);
    EXPECT_EQ(program->Camera.ResetPending, 0);

    // The Menu's frames go to it alone; it may change the disc and the camera before it ends.
    const std::uint32_t fieldFrame = program->GetCurrentFrameBuffer()->FrameId;
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    EXPECT_EQ(console->Menu.Log.Count("frame 5"), 1);
    EXPECT_EQ(program->GetCurrentFrameBuffer()->FrameId, fieldFrame);
    // The request counts discs from 0 and the field's state from 1, so index 1 must come back as
    // disc number 2.
    context.Request.DiscIndex = 1;
    FFixedTransform camera = FFixedTransform::Identity();
    camera.Translation = {-5, 6, 7};
    context.Request.Camera = camera;
    // The frame in which the Menu reports its end also destroys it and hands the field its values.
    // The disc and the camera therefore had to be written before this step.
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);

    EXPECT_EQ(program->SubProgram, nullptr);
    EXPECT_EQ(console->Menu.Log.Alive, 0);
    EXPECT_EQ(program->Status(), ProgramRunning);
    // The field is not running yet: it first goes through its return phase, which the last line of
    // the test steps through. Camera input is accepted again already in this phase.
    EXPECT_EQ(program->Session->Phase, EFieldPhase::MenuReturn);
    EXPECT_EQ(program->Session->State.DiscNumber, 2);
    EXPECT_EQ(program->Session->LightView, HostViewOf(camera));
    // The conversion has to work in both directions, or a camera that passes through the host view
    // and back would shift.
    EXPECT_EQ(HostViewTransform(program->Session->LightView), camera);
    program->AddCameraInput(10.0f, 0.0f, 0.0f, 0, 0.0f);
    EXPECT_EQ(program->Camera.PendingYaw, 10.0f);
    RunUntilFieldRuns(*program);
}

TEST(FieldGameProgramTest, AMenuThatLoadedAGameLeavesByTheLoadedLocationUnlessItsModeIsTwo)
{
    struct FCase
    {
        std::string Name;
        std::uint32_t Menu;
        std::uint16_t Location;
        std::uint8_t Status;
        std::uint8_t Code; // of the request afterwards
    };
    // A location with 0x0400 set leads to program 3, the world map, and a plain one like 7 to
    // program 1, the Field. The third case has the same location as the first, so only its mode 2
    // can account for the different outcome.
    const FCase cases[] = {
        {"a world-map location", PlayersButton, 0x0400 | 5, ProgramFinished, 3},
        {"a field location", PlayersButton, 7, ProgramFinished, 1},
        {"the load menu's mode 2 goes on here", 2, 0x0400 | 5, ProgramRunning, 0},
    };
    for (const FCase& c : cases)
    {
        auto console = MakeFieldProgramConsole();
        console->Menu.Script.Statuses = {ProgramFinished};
        const std::uint16_t location = c.Location;
        console->Menu.Script.StatusAtCreation = ProgramRunning;
        console->Menu.Script.OnFinish = [location](FConsoleContext& context)
        {
            // Writes what a loaded game would leave in the record. The chapter numbers 3 and 9 are
            // there to be replaced when the Menu ends.
            SetResumeKind(context.Record.State, 2);
            SetLocationMap(context.Record.State, location);
            context.ChapterCard.CardChapter = 3;
            context.ChapterCard.ReachedChapter = 9;
        };
        FConsoleContext& context = console->Context();
        auto program = RunningProgram(*console);
        // Cleared first, so that a 3 or 1 afterwards comes from leaving the field and a 0 shows
        // that the request's program was left alone.
        context.Request.ProgramCode = 0;
        program->Session->State.PendingMenu = c.Menu;
        StepUntilTheMenuOpens(*program);
        ASSERT_EQ(StepFieldProgram(*program), std::nullopt) << c.Name;

        EXPECT_EQ(program->Status(), c.Status) << c.Name;
        EXPECT_EQ(context.Request.ProgramCode, c.Code) << c.Name;
        // The loaded game's chapter counts as seen.
        FChapterCard seen;
        // The expected card is worked out from the loaded record's own chapter, after the Menu has
        // ended. Comparing whole cards also covers the two numbers that the script wrote.
        seen.SetSeen(context.GetCurrentChapter(), context.GetWayBackValue());
        EXPECT_EQ(context.ChapterCard, seen) << c.Name;
        if (c.Status == ProgramFinished)
        {
            // The program object still exists at this point, so leaving the field gives up the
            // registration itself and does not wait for the destructor.
            EXPECT_FALSE(console->EffectSetRegistered()) << c.Name;
            EXPECT_EQ(context.Request.FirstFieldReturn, 0u) << c.Name;
            EXPECT_FALSE(console->Console->Session->FieldSongPlayer().Loaded) << c.Name;
        }
        else
            EXPECT_EQ(program->Session->Phase, EFieldPhase::MenuReturn) << c.Name;
    }
}

TEST(FieldGameProgramTest, AMenuThatIsNotRunFailsTheFrameWithItsValues)
{
    struct FCase
    {
        std::string Name;
        std::function<void(FFieldProgramConsole&)> Arrange;
        std::uint32_t Menu;
        std::string Error;
    };
    // The text is built from the request: the mode from bits 0-6, the parameter from MenuKind, and
    // the player's button only when bit 7 is set. An error given by the factory passes through
    // unchanged.
    const std::vector<FCase> cases = {
        {"no factory", [](FFieldProgramConsole& c) { c.Context().MenuFactory = nullptr; }, PlayersButton | 3,
         "the Menu program (mode 3, parameter 4, the player's button) is not run yet"},
        {"a factory that makes none", [](FFieldProgramConsole& c) { c.Menu.AnswersNone = true; }, 2,
         "the Menu program (mode 2, parameter 4) is not run yet"},
        {"the factory's own error",
         [](FFieldProgramConsole& c) { c.Menu.Fault = "the menu's files are bad"; }, 2,
         "the menu's files are bad"},
    };
    for (const FCase& c : cases)
    {
        auto console = MakeFieldProgramConsole();
        c.Arrange(*console);
        auto program = RunningProgram(*console);
        program->Session->State.MenuKind = 4;
        program->Session->State.PendingMenu = c.Menu;
        FOptionalError error;
        // The fade out comes before the opening, so the error appears some frames after the
        // request. The loop stops at the first one, since a later step could report something
        // else.
        for (int frame = 0; frame < 100 && !error; ++frame)
            error = StepFieldProgram(*program);
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error->What(), c.Error) << c.Name;
        EXPECT_EQ(program->SubProgram, nullptr) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The clear save

TEST(FieldGameProgramTest, TheClearSaveWatchFiresOnANewPressAfter180SamplesParkedAtTheEnd)
{
    FFieldProgramConsoleSpec spec;
    spec.Map = ParkedEndingLocation;
    spec.Archive = ParkedEndingMapArchive();
    auto console = MakeFieldProgramConsole(spec);
    console->Menu.Script.Statuses = {0, 1};
    FConsoleContext& context = console->Context();
    auto program = RunningProgram(*console);
    const FFieldRoamFacts facts = program->GetFieldRoamFacts();
    // Makes sure that the map really counts as the final scene. Otherwise the checks for a
    // countdown of -1 would pass for the wrong reason.
    ASSERT_TRUE(IsFieldParkedAtEnd(facts.Location, facts.Script, facts.Actors));
    const std::uint16_t cross = GameButtons::Cross;

    // A button held from before the count began never fires, however long the count runs (it stops at
    // 180).
    for (int frame = 0; frame < 120; ++frame)
        ASSERT_EQ(StepFieldProgram(*program, cross), std::nullopt);
    // The count is in samples, not frames: 120 frames are enough to reach 180, so a frame brings
    // more than one sample.
    EXPECT_EQ(program->ClearSaveSamples, ClearSaveSamplesNeeded);
    EXPECT_EQ(program->ClearSaveCountdown, -1);

    // Leaving the final scene starts the count again: a new press soon after does not fire.
    program->Session->State.MapWord = ParkedEndingLocation + 1;
    // A single frame away from the ending location is enough to bring the count back to 0; coming
    // back starts it afresh.
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    EXPECT_EQ(program->ClearSaveSamples, 0u);
    program->Session->State.MapWord = ParkedEndingLocation;
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    // A new press, but too early, and it is not remembered. The 90 frames without the button that
    // follow fill the count and also make the next press a new one again.
    ASSERT_EQ(StepFieldProgram(*program, cross), std::nullopt);
    EXPECT_EQ(program->ClearSaveCountdown, -1);

    // A new press after 180 samples fires: the screen fades out over 30 frames.
    for (int frame = 0; frame < 90; ++frame)
        ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    ASSERT_EQ(StepFieldProgram(*program, cross), std::nullopt);
    EXPECT_EQ(program->ClearSaveCountdown, ClearSaveFadeFrames);
    EXPECT_EQ(program->GetFieldRoamFacts().ClearSaveCountdown, ClearSaveFadeFrames);
    EXPECT_TRUE(program->Session->State.Screen.FadedOut);

    // While it runs the field's requests wait: a stop asked for now is not taken.
    program->Session->Request.Kind = 7;
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    EXPECT_EQ(program->Status(), ProgramRunning);
    // Taken back before the countdown ends, or the waiting stop would be carried out afterwards in
    // place of what is being tested.
    program->Session->Request.Kind = 0;

    // At its end the clear save's state is prepared and its Menu opens.
    for (int frame = 2; frame < ClearSaveFadeFrames; ++frame)
        ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    // 29 of the 30 frames have passed since the press: one with the stop request and 28 in the
    // loop, from 2 to 29. The next one opens the Menu.
    EXPECT_EQ(program->SubProgram, nullptr);
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    ASSERT_NE(program->SubProgram, nullptr);
    EXPECT_EQ(console->Menu.Openings, (std::vector<FFakeMenuFactory::FOpening>{{ClearSaveMenuMode, 0}}));
    EXPECT_EQ(GetLocationMap(context.Record.State), 290);

    // The Menu's end stops the game, and nothing more happens in that frame.
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    // Kept to compare with the frame that ends the Menu. An ordinary Menu's end moves the session
    // into its return phase, while this one must leave the phase and the frame number alone.
    const EFieldPhase phase = program->Session->Phase;
    const std::uint32_t frameId = program->GetCurrentFrameBuffer()->FrameId;
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    EXPECT_EQ(program->Status(), ProgramStop);
    EXPECT_EQ(program->Session->Phase, phase);
    EXPECT_EQ(program->GetCurrentFrameBuffer()->FrameId, frameId);
    // Stopping differs from leaving: the effect set stays registered until the program itself
    // goes.
    EXPECT_TRUE(console->EffectSetRegistered());
}

// ---------------------------------------------------------------------------------------------------------
// Leaving the field and the notice

TEST(FieldGameProgramTest, LeavingTheFieldHandsItsValuesToTheRequestByKind)
{
    struct FCase
    {
        std::string Name;
        FFieldRequest Field;
        // The speed setting expected afterwards. It starts at 2, so 0 shows that the battle
        // changed it.
        std::uint8_t BattleSpeed;
        // The two return counters start at 2 and 3. A counted battle raises the first to 3, the
        // arena raises both to 3 and 4, a script's program clears both, and the other cases leave
        // them as they were.
        std::uint32_t FirstReturn;
        std::uint32_t SecondReturn;
        std::int32_t LoadedSong; // -1: none loaded
        bool NewGame = false;
    };
    const auto request =
        [](std::uint8_t kind, std::uint8_t target, const std::function<void(FFieldRequest&)>& more)
    {
        FFieldRequest r;
        r.Kind = kind;
        r.Target = target;
        more(r);
        return r;
    };
    const std::vector<FCase> cases = {
        {"a battle of a normal-speed encounter, counted",
         request(1, 2,
                 [](FFieldRequest& r)
                 {
                     // Picks row 3 of the encounter table, whose byte 1 is set to 0x80 below; that
                     // is what brings the speed setting to 0. Flag3 makes the battle count.
                     r.Value4 = 3;
                     r.Value5 = 7;
                     r.Flag3 = 1;
                 }),
         0, 3, 3, 3},
        {"a battle that switches the song keeps its speed and the field's song number",
         request(1, 2,
                 [](FFieldRequest& r)
                 {
                     // The same row 3 as above, yet the speed stays 2 because Flag6 switches the
                     // song. Word8 names the song to load, 1, while the field's current song
                     // number stays 3.
                     r.Value4 = 3;
                     r.Flag6 = 1;
                     r.Word8 = 1;
                 }),
         2, 2, 3, 1},
        {"a battle of an encounter past the sixteen records",
         request(1, 2, [](FFieldRequest& r) { r.Value4 = 200; }), 2, 2, 3, 3},
        {"the world map", request(2, 3, [](FFieldRequest&) {}), 2, 2, 3, 3},
        {"the arena",
         request(3, 4,
                 [](FFieldRequest& r)
                 {
                     r.Value10 = 0x01020304;
                     r.Word14 = 0x0506;
                 }),
         2, 3, 4, 3},
        {"a script's program", request(4, 6, [](FFieldRequest&) {}), 2, 0, 0, -1},
        {"a script's program with a new game", request(4, 6, [](FFieldRequest& r) { r.Flag2 = 1; }), 2, 0, 0,
         -1, true},
    };
    for (const FCase& c : cases)
    {
        auto console = MakeFieldProgramConsole();
        FConsoleContext& context = console->Context();
        auto program = RunningProgram(*console);
        FFieldSongPlayer& songs = console->Console->Session->FieldSongPlayer();
        ASSERT_TRUE(songs.PlaySong(3)) << c.Name;
        // The fields set from here on get values that differ from the ones expected after a
        // change, so a field that leaving forgets to write shows up.
        FProgramRequest& out = context.Request;
        out.Encounters[3][1] = 0x80;
        out.SceneSelect = 1;
        out.BattleOrigin = 1;
        out.FirstFieldReturn = 2;
        out.SecondFieldReturn = 3;
        out.ArenaByte = 9;
        out.EntryByte = 5;
        context.Settings.BattleSpeed = 2;
        // A marker for the game's record: 1234 survives unless a new game's record replaces the
        // whole of it.
        SetGold(context.Record.State, 1234);
        out.OneShotBattle = 0;
        program->Session->State.BattleNumber = 11; // what the session's capture keeps
        FFieldHostView view;
        // Values that a default view does not have, so the camera in the request must come from
        // the view the host set last.
        view.Points[1] = {1, 2, 3};
        view.Value32 = 9;
        program->Session->SetHostView(view);

        // Called directly and not through a frame, so what is checked is the work of leaving
        // alone, without a step of the field in between.
        ASSERT_EQ(program->LeaveField(c.Field), std::nullopt) << c.Name;
        EXPECT_EQ(program->Status(), ProgramFinished) << c.Name;
        EXPECT_FALSE(console->EffectSetRegistered()) << c.Name;
        EXPECT_EQ(out.ProgramCode, c.Field.Target) << c.Name;
        EXPECT_EQ(out.EntryByte, 0) << c.Name;
        EXPECT_EQ(out.Camera, HostViewTransform(view)) << c.Name;
        EXPECT_EQ(out.Resume.BattleSet, 11) << c.Name;
        EXPECT_EQ(context.Settings.BattleSpeed, c.BattleSpeed) << c.Name;
        EXPECT_EQ(out.FirstFieldReturn, c.FirstReturn) << c.Name;
        EXPECT_EQ(out.SecondFieldReturn, c.SecondReturn) << c.Name;
        // Where no song stays loaded, the current number is compared with itself, so nothing is
        // asked of it in those cases.
        EXPECT_EQ(songs.CurrentSong, c.LoadedSong < 0 ? songs.CurrentSong : 3) << c.Name;
        // What is loaded and what is current are two things: after the song switch, song 1 is
        // loaded while the current number is still 3.
        EXPECT_EQ(songs.Loaded ? songs.LoadedSong : -1, c.LoadedSong) << c.Name;
        // A new game's record replaces the game's, with the battle values of its opening.
        EXPECT_EQ(GetGold(context.Record.State) != 1234u, c.NewGame) << c.Name;
        EXPECT_EQ(out.OneShotBattle, c.NewGame ? 1 : 0) << c.Name;
        if (c.Field.Kind == 1)
        {
            EXPECT_EQ(out.BattleByte, c.Field.Value5) << c.Name;
            EXPECT_EQ(out.SceneSelect, 0) << c.Name;
            EXPECT_EQ(out.BattleOrigin, 0) << c.Name;
        }
        if (c.Field.Kind == 3)
        {
            EXPECT_EQ(out.ArenaRequest, 0x01020304u) << c.Name;
            EXPECT_EQ(out.ArenaValue, 0x0506) << c.Name;
            // The arena clears this byte, and the other kinds must leave the 9 alone.
            EXPECT_EQ(out.ArenaByte, 0) << c.Name;
        }
        else
            EXPECT_EQ(out.ArenaByte, 9) << c.Name;
    }
}

TEST(FieldGameProgramTest, AFrameAfterTheProgramEndedFailsAsHasEnded)
{
    struct FCase
    {
        std::string Name;
        std::function<void(FFieldGameProgram&)> Arrange;
        std::uint16_t Buttons;
        std::uint8_t Status;
        std::uint8_t Code;
    };
    const std::vector<FCase> cases = {
        {"left for the world map", [](FFieldGameProgram& p) { p.Session->State.StopScripts[1] = 1; }, 0,
         ProgramFinished, 3},
        {"stopped by the reset chord", [](FFieldGameProgram&) {}, GameButtons::ResetChord, ProgramStop, 0},
    };
    for (const FCase& c : cases)
    {
        auto console = MakeFieldProgramConsole();
        auto program = RunningProgram(*console);
        console->Context().Request.ProgramCode = 0;
        c.Arrange(*program);
        // Leaving can take several frames, so the loop waits for the status to change. It must
        // stop there, because one step more is the error tested below.
        for (int frame = 0; frame < 20 && program->Status() == ProgramRunning; ++frame)
            ASSERT_EQ(StepFieldProgram(*program, c.Buttons), std::nullopt) << c.Name;
        EXPECT_EQ(program->Status(), c.Status) << c.Name;
        EXPECT_EQ(console->Context().Request.ProgramCode, c.Code) << c.Name;
        EXPECT_TRUE(program->GetFieldRoamFacts().Ended) << c.Name;
        // A frame after the end is an error, not a step that quietly does nothing, so the runner
        // must look at the status before it asks for another.
        const FOptionalError error = StepFieldProgram(*program);
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error->What(), "the Field program has ended") << c.Name;
    }
}

TEST(FieldGameProgramTest, TheNoticeHoldsTheFieldUntilItRunsOutAndThenTheRequestIsTaken)
{
    auto console = MakeFieldProgramConsole();
    auto program = RunningProgram(*console);
    const std::uint32_t fieldFrame = program->GetCurrentFrameBuffer()->FrameId;
    const std::int32_t ticks = console->Context().Record.TickCounter;
    program->Notice = std::make_unique<FBootNotice>(); // its fade starts at once, unskippable
    // A stop that is already waiting. It has to survive the whole notice without being taken or
    // lost.
    program->Session->Request.Kind = 7;
    EXPECT_EQ(program->GetFrameVBlanks(), 1);
    EXPECT_TRUE(program->GetFieldRoamFacts().ShowsNotice);
    program->AddCameraInput(10.0f, 0.0f, 0.0f, 0, 0.0f);
    EXPECT_EQ(program->Camera.PendingYaw, 0.0f);

    // Runs all the notice's frames but the last and checks the count on each, so a notice that
    // skips or ends early fails at the exact frame.
    for (std::int32_t frame = 1; frame < NoticeEndAfterFadeStart; ++frame)
    {
        ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
        ASSERT_NE(program->Notice, nullptr) << frame;
        EXPECT_EQ(program->Notice->Count, frame);
    }
    // The console took the notice's samples; the field took none of its frames.
    EXPECT_EQ(console->Context().Record.TickCounter, ticks + NoticeEndAfterFadeStart - 1);
    EXPECT_EQ(program->GetCurrentFrameBuffer()->FrameId, fieldFrame);
    EXPECT_EQ(program->Status(), ProgramRunning);

    // The last frame removes the notice and takes the waiting request in the same step; no field
    // frame comes between them.
    ASSERT_EQ(StepFieldProgram(*program), std::nullopt);
    EXPECT_EQ(program->Notice, nullptr);
    EXPECT_EQ(program->Status(), ProgramStop);
}

// ---------------------------------------------------------------------------------------------------------
// Field movies

TEST(FieldGameProgramTest, AMovieInTheSceneIsUploadedAndAKindSixRequestWhileItPlaysStartsNothingNew)
{
    FFieldProgramConsoleSpec spec;
    FMovieEntry movie;
    // Longer than the 12 frames asked for below, so the movie ends at the wanted frame and not
    // because its pictures run out.
    movie.Spec.Frames = 40;
    spec.Movies = {movie};
    auto console = MakeFieldProgramConsole(spec);
    auto program = RunningProgram(*console);

    // PlayMovieInScene of movie 0 to frame 12, its pictures at (720, 300) and (760, 300), 16 rows.
    FFieldState& state = program->Session->State;
    state.MovieParams = DefaultMovieParams();
    // The parameters are packed 16-bit little-endian words: the last frame at byte 6, the two
    // picture corners at bytes 10 to 16, then the width of 32 at byte 18 and the height of 16 at
    // byte 20.
    StoreU16Le(state.MovieParams.data() + 6, 12);
    const std::int16_t rect[] = {720, 300, 760, 300};
    for (int k = 0; k < 4; ++k)
        StoreU16Le(state.MovieParams.data() + 10 + 2 * k, static_cast<std::uint16_t>(rect[k]));
    StoreU16Le(state.MovieParams.data() + 18, 32);
    StoreU16Le(state.MovieParams.data() + 20, 16);
    state.MovieMode = FieldMovieUploadMode;
    state.MoviePending = true;

    // Serves only to recognise the movie by its address. Once the movie has gone it is compared
    // with null and not followed.
    const FFieldMovie* playing = nullptr;
    int frames = 0;
    for (; frames < 100; ++frames)
    {
        ASSERT_EQ(StepFieldProgram(*program), std::nullopt) << frames;
        // The loop has three stages: it waits for the movie to appear, follows it while it plays,
        // and breaks when it has gone. The limit of 100 covers a movie that does not start as well
        // as one that does not end.
        if (playing == nullptr)
            playing = program->Movie.get();
        else if (program->Movie == nullptr)
            break;
        if (playing != nullptr)
        {
            // The request stays while the movie plays; taking it again starts nothing.
            ASSERT_EQ(program->Session->Request.Kind, 6);
            // Asks for the request a second time within the frame. A restarted movie would be a
            // different object, and the comparison with playing would show it.
            ASSERT_EQ(program->TakeFieldRequest(), std::nullopt);
            EXPECT_EQ(program->Movie.get(), playing) << frames;
            EXPECT_TRUE(program->GetFieldRoamFacts().PlaysMovie);
        }
    }
    ASSERT_NE(playing, nullptr);
    ASSERT_LT(frames, 100);
    // The request is cleared only when the movie is over; until then its 6 is what keeps it in
    // place, as checked on each frame above.
    EXPECT_EQ(program->Session->Request.Kind, 0);
    EXPECT_GE(program->Session->MovieFrames, 12u);
    // Both buffers took pictures of the movie, in the movie's tag.
    const std::deque<FVramSourcePiece>& pieces = program->Drawing->Vram.SourceMap.Pieces;
    // Each picture position must have received an upload of the full 32 by 16 size, which shows
    // that the movie switched between its two places.
    for (const std::int16_t x : {720, 760})
        EXPECT_TRUE(std::any_of(
            pieces.begin(), pieces.end(),
            [x](const FVramSourcePiece& piece) {
                return piece.Source->Tag == FieldVramTag::Movie && piece.Rect == FVramRect{x, 300, 32, 16};
            }))
            << x;
    EXPECT_EQ(program->Status(), ProgramRunning);
}

} // namespace
} // namespace Varnoth
