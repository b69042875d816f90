// The transitions that interrupt the running field, run on the smallest map: the scripts' dissolves (no
// frames, the fade out and hold, the blend back in), the map picture's brightness steps and its Select,
// the movies (the lead and its request, the samples the movie steps feed, the three playing modes, the
// end frame, the player's skip, the dissolve back after a full-screen movie), the menu fade out and back
// with the menu's request and the host's resume, and the party brought up to date after the menu.

#include "core/field/FieldSession.h"

#include "core/field/FieldArchive.h"
#include "core/field/FieldParticles.h"
#include "core/state/GameState.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

// Bits of the game's pad word as the field tests them.
constexpr std::uint16_t Select = 0x0100;
constexpr std::uint16_t Circle = 0x0020;

// The variables that the counting map's scripts write (byte addresses and their word numbers): the main
// script counts its frames, actor 0's entry 3 marks that it ran.
constexpr std::int64_t FrameCountAddress = 0x90;
constexpr std::size_t FrameCountWord = 0x48;
constexpr std::int64_t AfterMenuAddress = 0x92;
constexpr std::size_t AfterMenuWord = 0x49;

// The smallest map with scripts that show when they run: the main script counts the frames it runs in,
// and actor 0's entry 3 (the script the field runs after a menu) marks itself and asks for a particle
// effect, which the scripts run after a menu may not start.
FBytes CountingMapArchive()
{
    Support::FScriptAssembler code;
    code.Bind("init").Emit("SetModel", {Imm(0)}).Emit("SetPlayerActor", {0}).Emit("Return");
    code.Bind("main").Emit("IncVar", {Var(FrameCountAddress)}).Emit("Yield").Emit("Jump", {}, "main");
    code.Bind("talk").Emit("Return");
    code.Bind("after").Emit("SetVar", {Var(AfterMenuAddress), Imm(1)}).Emit("ParticleSpawn").Emit("Return");
    const TResult<FBytes> bytecode = code.Finish();
    EXPECT_TRUE(bytecode.HasValue()) << bytecode.ErrorText();
    const std::vector<FEventScriptEntry> entries = {
        {0, 0, *code.LabelOffset("init")},
        {0, 1, *code.LabelOffset("main")},
        {0, 2, *code.LabelOffset("talk")},
        {0, 3, *code.LabelOffset("after")},
    };
    const TResult<FBytes> section =
        Support::MakeEventScriptSection(1, entries, bytecode ? *bytecode : FBytes{});
    EXPECT_TRUE(section.HasValue()) << section.ErrorText();
    Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
    spec.Sections[FieldArchiveSection::EventScripts] = section ? *section : FBytes{};
    return Support::WriteFieldArchive(spec);
}

// A session over the map, entered and stepped through the entry fade into the running phase (the fade's
// ticks also run out the entry's input freeze).
struct FTransitionRun
{
    explicit FTransitionRun(const FBytes& archive = Support::MakeSmallestMapArchive()) : Fixture(archive)
    {
        const FOptionalError entered = Fixture.Enter();
        EXPECT_FALSE(entered) << entered.ErrorText();
        for (int frame = 0; frame < 40 && !entered && Fixture.Session().Phase != EFieldPhase::Running;
             ++frame)
        {
            const FOptionalError error = Fixture.Step();
            EXPECT_FALSE(error) << "entry frame " << frame << ": " << error.ErrorText();
        }
        EXPECT_EQ(Fixture.Session().Phase, EFieldPhase::Running);
        EXPECT_EQ(Fixture.State().InputFreeze, 0);
    }

    FFieldSession& Session() { return Fixture.Session(); }
    FFieldState& State() { return Fixture.State(); }
    FFieldScreen& Screen() { return Fixture.State().Screen; }
    std::int32_t PadCount() const { return Fixture.Record.TickCounter; }

    // A frame whose fault fails the test.
    void Step(std::uint16_t buttons = 0)
    {
        const FOptionalError error = Fixture.Step(buttons);
        EXPECT_FALSE(error) << "frame " << Frames << ": " << error.ErrorText();
        ++Frames;
    }

    // The blend level of the half that the tick's parity does not show.
    std::uint8_t BackBlendLevel()
    {
        return Screen().BlendLevels[static_cast<std::size_t>(~State().FrameParity & 1)];
    }

    // Whether this frame's requests hold a video-memory request of the kind (3 the backup, 4 its restore).
    bool Queued(std::uint16_t kind)
    {
        for (const FVramRequest& request : Screen().Requests)
            if (request.Kind == kind)
                return true;
        return false;
    }

    Support::FFieldSessionFixture Fixture;
    int Frames = 0;
};

constexpr std::uint16_t VramBackup = 3;
constexpr std::uint16_t VramRestore = 4;

// --- Dissolves
// ----------------------------------------------------------------------------------------------

TEST(FieldTransitionsTest, ADissolveWithoutFramesEndsInItsFrameOrGoesStraightToTheHold)
{
    struct FCase
    {
        std::uint8_t Kind;
        EFieldPhase Phase;
        std::uint32_t Captures; // new captures of the picture
        bool Restored;          // the backup restored in the same frame
    };
    const FCase cases[] = {
        {1, EFieldPhase::Running, 1, true},
        {2, EFieldPhase::Running, 0, true},
        {3, EFieldPhase::DissolveHold, 0, false},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << int(row.Kind));
        FTransitionRun run;
        const std::uint32_t captures = run.Screen().CaptureNumber;
        run.State().DissolveKind = row.Kind;
        run.State().DissolveFrames = 0;
        run.Step();
        EXPECT_EQ(run.Session().Phase, row.Phase);
        EXPECT_EQ(run.Screen().CaptureNumber, captures + row.Captures);
        EXPECT_TRUE(run.Queued(VramBackup));
        EXPECT_EQ(run.Queued(VramRestore), row.Restored);
        EXPECT_EQ(run.Screen().VramBackupHeld, !row.Restored);
        EXPECT_EQ(run.State().DissolveKind, row.Restored ? 0 : row.Kind);
        EXPECT_TRUE(run.Screen().FadedOut == !row.Restored);
        EXPECT_TRUE(run.Screen().BlendTranslucent);
    }
}

TEST(FieldTransitionsTest, TheFadeOutRisesOverItsFramesThenHoldsWhileTheKindStaysThree)
{
    FTransitionRun run;
    FFieldSession& session = run.Session();
    run.State().DissolveKind = 3;
    run.State().DissolveFrames = 4;
    run.Step();
    ASSERT_EQ(session.Phase, EFieldPhase::DissolveOut);
    EXPECT_EQ(session.BlendLevel, 0);
    EXPECT_EQ(session.PhaseFrames, 0);
    EXPECT_EQ(run.BackBlendLevel(), 0);
    EXPECT_TRUE(run.Screen().FadedOut);
    EXPECT_EQ(run.Screen().BlendZoom, 4096);

    // The back half shows the level before each step of 128.0 / 4.
    for (int frame = 1; frame <= 4; ++frame)
    {
        ASSERT_EQ(session.FrameLengthInVblanks(), 2);
        run.Step();
        EXPECT_TRUE(run.Screen().BlendOn);
        EXPECT_EQ(run.BackBlendLevel(), 32 * (frame - 1)) << "frame " << frame;
        EXPECT_EQ(session.BlendLevel, 0x200000 * frame) << "frame " << frame;
        EXPECT_EQ(session.Phase, frame < 4 ? EFieldPhase::DissolveOut : EFieldPhase::DissolveHold)
            << "frame " << frame;
    }
    for (int frame = 0; frame < 5; ++frame)
        run.Step();
    EXPECT_EQ(session.Phase, EFieldPhase::DissolveHold);
    EXPECT_TRUE(run.Screen().VramBackupHeld);
    EXPECT_EQ(run.State().DissolveKind, 3);
}

// A script that chooses another kind ends the fade out or the hold: kinds 1 and 2 blend back in, others
// bring the field back at once; a blend without frames ends in the same frame.
TEST(FieldTransitionsTest, TheHoldEndsWithTheKindAScriptChose)
{
    struct FCase
    {
        EFieldPhase From;
        std::uint8_t Kind;
        std::int32_t Frames;
        EFieldPhase Phase;
    };
    const FCase cases[] = {
        {EFieldPhase::DissolveHold, 1, 8, EFieldPhase::DissolveIn},
        {EFieldPhase::DissolveHold, 2, 8, EFieldPhase::DissolveIn},
        {EFieldPhase::DissolveHold, 2, 0, EFieldPhase::Running},
        {EFieldPhase::DissolveHold, 0, 8, EFieldPhase::Running},
        {EFieldPhase::DissolveHold, 4, 8, EFieldPhase::Running},
        // The fade out ends at its frame count, then with the new kind.
        {EFieldPhase::DissolveOut, 2, 1, EFieldPhase::DissolveIn},
        {EFieldPhase::DissolveOut, 0, 1, EFieldPhase::Running},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "phase " << int(row.From) << ", kind " << int(row.Kind) << ", "
                                        << row.Frames << " frames");
        FTransitionRun run;
        run.State().DissolveKind = 3;
        run.State().DissolveFrames = row.From == EFieldPhase::DissolveHold ? 0 : 4;
        run.Step();
        ASSERT_EQ(run.Session().Phase, row.From);
        run.State().DissolveKind = row.Kind;
        run.State().DissolveFrames = row.Frames;
        run.Step();
        EXPECT_EQ(run.Session().Phase, row.Phase);
        const bool blending = row.Phase == EFieldPhase::DissolveIn;
        EXPECT_EQ(run.Screen().VramBackupHeld, blending);
        EXPECT_EQ(run.Queued(VramRestore), !blending);
        EXPECT_EQ(run.State().DissolveKind, blending ? row.Kind : 0);
        if (blending)
        {
            EXPECT_EQ(run.Session().BlendLevel, 0x800000);
            EXPECT_FALSE(run.Screen().FadedOut); // the fade in from black has started
        }
    }
}

TEST(FieldTransitionsTest, KindsOneAndTwoBlendTheCaptureBackInOverTheirFrames)
{
    for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{2}})
    {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        FTransitionRun run;
        FFieldSession& session = run.Session();
        const std::uint32_t captures = run.Screen().CaptureNumber;
        run.Screen().BlendHidden = false;
        run.State().DissolveKind = kind;
        run.State().DissolveFrames = 4;
        run.Step();
        ASSERT_EQ(session.Phase, EFieldPhase::DissolveIn);
        EXPECT_EQ(session.BlendLevel, 0x800000);
        // Kind 1 takes a new capture, which hides the kept area's picture until it is drawn.
        EXPECT_EQ(run.Screen().CaptureNumber, captures + (kind == 1 ? 1 : 0));
        EXPECT_EQ(run.Screen().BlendHidden, kind == 1);
        EXPECT_FALSE(run.Screen().FadedOut);

        for (int frame = 1; frame <= 4; ++frame)
        {
            run.Step();
            EXPECT_EQ(run.BackBlendLevel(), 128 - 32 * (frame - 1)) << "frame " << frame;
            EXPECT_EQ(session.BlendLevel, 0x800000 - 0x200000 * frame) << "frame " << frame;
            EXPECT_EQ(session.Phase, frame < 4 ? EFieldPhase::DissolveIn : EFieldPhase::Running)
                << "frame " << frame;
        }
        EXPECT_EQ(run.State().DissolveKind, 0);
        EXPECT_TRUE(run.Queued(VramRestore));
        EXPECT_FALSE(run.Screen().VramBackupHeld);
    }
}

// A script may set the frames to 0 while the dissolve runs: the step is -1 (the console's division by 0)
// and the count, already past 0, ends the phase.
TEST(FieldTransitionsTest, FramesSetToZeroWhileTheDissolveRunsStepByMinusOneAndEndIt)
{
    {
        SCOPED_TRACE("fade out");
        FTransitionRun run;
        run.State().DissolveKind = 3;
        run.State().DissolveFrames = 4;
        run.Step();
        run.Step();
        ASSERT_EQ(run.Session().BlendLevel, 0x200000);
        run.State().DissolveFrames = 0;
        run.Step();
        EXPECT_EQ(run.Session().BlendLevel, 0x200000 - 1);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::DissolveHold);
    }
    {
        SCOPED_TRACE("blend in");
        FTransitionRun run;
        run.State().DissolveKind = 2;
        run.State().DissolveFrames = 4;
        run.Step();
        run.Step();
        ASSERT_EQ(run.Session().BlendLevel, 0x600000);
        run.State().DissolveFrames = 0;
        run.Step();
        EXPECT_EQ(run.Session().BlendLevel, 0x600000 + 1);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
        EXPECT_EQ(run.State().DissolveKind, 0);
    }
}

TEST(FieldTransitionsTest, ATickFaultEndsTheDissolvesFrame)
{
    FTransitionRun run;
    run.State().DissolveKind = 3;
    run.State().DissolveFrames = 4;
    run.Step();
    ASSERT_EQ(run.Session().Phase, EFieldPhase::DissolveOut);
    run.Fixture.Drawing.AttachedModelsError = "the attached models broke";
    EXPECT_EQ(run.Fixture.Step().ErrorText(), "the attached models broke");
    EXPECT_EQ(run.Session().PhaseFrames, 0);
    EXPECT_EQ(run.Session().BlendLevel, 0);
}

// --- The map picture
// ----------------------------------------------------------------------------------------

TEST(FieldTransitionsTest, TheMapPictureFadesInShowsUntilSelectAndFadesOut)
{
    FTransitionRun run;
    FFieldSession& session = run.Session();
    FMapPictureRecord record;
    record.Picture = 2047;
    record.Compass = 0x1F;
    record.MarkerX = 168;
    record.MarkerY = -12;
    session.ShowMapPicture(record);
    ASSERT_EQ(session.Phase, EFieldPhase::PictureIn);
    EXPECT_EQ(session.PhaseFrames, 16);
    std::array<std::uint8_t, 16> expected = record.ToBytes();

    const auto frame = [&](std::uint16_t buttons, int brightness, EFieldPhase phase, const std::string& name)
    {
        SCOPED_TRACE(name);
        const std::uint8_t parity = run.State().FrameParity;
        ASSERT_EQ(session.FrameLengthInVblanks(), 2);
        run.Step(buttons);
        expected[14] = static_cast<std::uint8_t>(brightness);
        EXPECT_EQ(run.Screen().Picture, expected);
        EXPECT_TRUE(run.Screen().PictureOn);
        EXPECT_EQ(session.PhaseDrawMode, 4);
        EXPECT_NE(run.State().FrameParity, parity);
        EXPECT_EQ(session.Phase, phase);
    };
    for (int k = 0; k < 16; ++k)
        frame(0, 8 * k, k < 15 ? EFieldPhase::PictureIn : EFieldPhase::PictureShown,
              "in " + std::to_string(k));
    for (int k = 0; k < 3; ++k)
        frame(0, 128, EFieldPhase::PictureShown, "shown " + std::to_string(k));
    frame(Select, 128, EFieldPhase::PictureOut, "select");
    EXPECT_EQ(session.PhaseFrames, 16);
    for (int k = 0; k < 16; ++k)
        frame(0, 128 - 8 * k, k < 15 ? EFieldPhase::PictureOut : EFieldPhase::Running,
              "out " + std::to_string(k));
}

// --- Movies
// -------------------------------------------------------------------------------------------------

// A movie's parameters as the movie opcodes leave them: the end frame (the fourth word), the no-end byte
// and the options byte (0x80 the player may skip).
std::array<std::uint8_t, MovieParamBytes> MovieParamsOf(std::uint16_t endFrame, std::uint8_t noEnd,
                                                        std::uint8_t options)
{
    std::array<std::uint8_t, MovieParamBytes> params = DefaultMovieParams();
    for (std::size_t k = 0; k < 6; ++k)
        params[k] = static_cast<std::uint8_t>(0x11 * (k + 1));
    params[6] = static_cast<std::uint8_t>(endFrame & 0xFF);
    params[7] = static_cast<std::uint8_t>(endFrame >> 8);
    params[24] = 9;
    params[26] = noEnd;
    params[27] = options;
    return params;
}

// The field set up as the movie opcodes and the requests leave it for a movie in the mode, in the phase.
void PrepareMovie(FTransitionRun& run, std::uint8_t mode, EFieldPhase phase,
                  const std::array<std::uint8_t, MovieParamBytes>& params)
{
    run.State().MovieParams = params;
    run.State().MovieMode = mode;
    run.State().MoviePending = true;
    run.Session().Phase = phase;
}

TEST(FieldTransitionsTest, TheMovieLeadStopsTheEffectsAndRequestsTheMovieWithoutWaiting)
{
    FTransitionRun run;
    FFieldSession& session = run.Session();
    const std::array<std::uint8_t, MovieParamBytes> params = MovieParamsOf(300, 0, 0x80);
    PrepareMovie(run, 1, EFieldPhase::MovieLeadA, params);
    run.State().Particles.Effects[0].Running = 1;
    run.State().Particles.Effects[0].Owner = 0;
    run.State().Particles.Effects[63].Running = 1;
    run.State().Particles.Effects[63].Owner = 0;

    // Each lead phase moves on only on a frame whose tick leaves the parity at 0.
    EFieldPhase phase = EFieldPhase::MovieLeadA;
    for (int frame = 0; frame < 8 && session.Phase != EFieldPhase::MovieStart; ++frame)
    {
        run.Step();
        const EFieldPhase expected = run.State().FrameParity != 0       ? phase
                                     : phase == EFieldPhase::MovieLeadA ? EFieldPhase::MovieLeadB
                                                                        : EFieldPhase::MovieStart;
        ASSERT_EQ(session.Phase, expected) << "frame " << frame;
        if (session.Phase != EFieldPhase::MovieStart)
        {
            EXPECT_EQ(session.Request.Kind, 0) << "frame " << frame;
        }
        phase = session.Phase;
    }
    ASSERT_EQ(session.Phase, EFieldPhase::MovieStart);

    FFieldRequest expected;
    expected.Kind = 6;
    expected.MovieParams = params;
    EXPECT_EQ(session.Request, expected);
    EXPECT_EQ(session.RequestExtra, 1);
    EXPECT_EQ(session.RequestReason, 0);
    EXPECT_EQ(run.State().MovieWaiting, 1);
    EXPECT_EQ(run.State().MovieFrame, 0);
    for (const FParticleEffect& effect : run.State().Particles.Effects)
    {
        EXPECT_EQ(effect.Running, 0);
        EXPECT_EQ(effect.Owner, -1);
    }
    // The field steps on while the host plays the movie.
    EXPECT_EQ(session.FrameLengthInVblanks(), 1);
    run.Step();
    EXPECT_EQ(session.Phase, EFieldPhase::MoviePlaying);
}

// In phases 15 to 17 the frame's own feed is off and the movie steps feed the samples, each exactly once.
TEST(FieldTransitionsTest, TheMovieStepsFeedTheFramesSamplesOnce)
{
    struct FCase
    {
        EFieldPhase Phase;
        std::uint8_t Mode;
        std::int32_t Samples;
    };
    const FCase cases[] = {
        {EFieldPhase::MovieStart, 0, 1},   {EFieldPhase::MoviePlaying, 0, 2},
        {EFieldPhase::MoviePlaying, 1, 1}, {EFieldPhase::MoviePlaying, 2, 2},
        {EFieldPhase::MovieEnd, 0, 5},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "phase " << int(row.Phase) << ", mode " << int(row.Mode));
        FTransitionRun run;
        PrepareMovie(run, row.Mode, row.Phase, MovieParamsOf(0, 1, 0));
        ASSERT_EQ(run.Session().FrameLengthInVblanks(), row.Samples);
        const std::int32_t before = run.PadCount();
        run.Step();
        EXPECT_EQ(run.PadCount(), before + row.Samples);
        // The session does not keep the frame's samples past its step.
        EXPECT_TRUE(run.Session().FrameSamples.empty());
    }
}

TEST(FieldTransitionsTest, TheMovieStartTakesTheHostsFrameUnlessTheGameIsReset)
{
    for (const bool reset : {false, true})
    {
        SCOPED_TRACE(reset ? "reset chord" : "no buttons");
        FTransitionRun run;
        PrepareMovie(run, 0, EFieldPhase::MovieStart, MovieParamsOf(300, 0, 0));
        run.Session().MovieFrames = 41;
        run.Step(reset ? 0x090C : 0);
        EXPECT_EQ(run.Session().PhaseDrawMode, 5);
        EXPECT_EQ(run.Session().Phase, reset ? EFieldPhase::AwaitHost : EFieldPhase::MoviePlaying);
        EXPECT_EQ(run.Session().Request.Kind, reset ? 7 : 0);
        EXPECT_EQ(run.State().MovieFrame, reset ? 0 : 41);
    }
}

// Beside the field only the pad runs; on the whole screen the scripts and windows run without the field's
// tick; in the scene the field's tick runs and the scene is drawn as the field.
TEST(FieldTransitionsTest, EachMovieModeRunsItsOwnPartOfTheField)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::uint8_t DrawMode;
        bool ScriptsRun;
        bool Ticked;
    };
    const FCase cases[] = {
        {0, 5, false, false},
        {1, 5, true, false},
        {2, 0, true, true},
    };
    const FBytes archive = CountingMapArchive();
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(row.Mode));
        FTransitionRun run(archive);
        PrepareMovie(run, row.Mode, EFieldPhase::MoviePlaying, MovieParamsOf(300, 0, 0));
        run.Session().MovieFrames = 12;
        const std::uint16_t count = run.State().Variables[FrameCountWord];
        const std::uint8_t parity = run.State().FrameParity;
        run.Fixture.ForgetCalls();
        run.Step();
        EXPECT_EQ(run.Session().Phase, EFieldPhase::MoviePlaying);
        EXPECT_EQ(run.Session().PhaseDrawMode, row.DrawMode);
        EXPECT_EQ(run.State().Variables[FrameCountWord], count + (row.ScriptsRun ? 1 : 0));
        EXPECT_EQ(run.State().FrameParity != parity, row.ScriptsRun);
        const auto& log = run.Fixture.Drawing.Log;
        EXPECT_EQ(std::find(log.begin(), log.end(), "UpdateAttachedModels") != log.end(), row.Ticked);
        EXPECT_EQ(run.State().MovieFrame, 12);
    }
}

TEST(FieldTransitionsTest, TheResetChordEndsAPlayingMoviesFrameInEveryMode)
{
    for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        FTransitionRun run;
        PrepareMovie(run, mode, EFieldPhase::MoviePlaying, MovieParamsOf(0, 0, 0));
        run.Session().MovieFrames = 12;
        run.Step(0x090C);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::AwaitHost);
        EXPECT_EQ(run.Session().Request.Kind, 7);
        // The frame ended before the movie's frame was taken and before its end was checked.
        EXPECT_EQ(run.State().MovieFrame, 0);
        EXPECT_TRUE(run.State().MoviePending);
    }
}

TEST(FieldTransitionsTest, AMovieEndsAtItsEndFrameUnlessItHasNoneOrAtTheStopsInTheScene)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::uint16_t EndFrame;
        std::uint8_t NoEnd;
        std::int32_t Stops;
        std::uint32_t HostFrame;
        bool Ends;
    };
    const FCase cases[] = {
        {"before its end frame", 0, 100, 0, 0, 99, false},
        {"at its end frame", 0, 100, 0, 0, 100, true},
        {"past its end frame", 1, 100, 0, 0, 250, true},
        {"an end frame past 32,767", 0, 40000, 0, 0, 39999, false},
        {"without an end frame", 0, 100, 1, 0, 5000, false},
        {"stopped beside the field", 0, 100, 1, 1, 5, false},
        {"stopped in the scene", 2, 100, 1, 1, 5, true},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(row.Name);
        FTransitionRun run;
        PrepareMovie(run, row.Mode, EFieldPhase::MoviePlaying, MovieParamsOf(row.EndFrame, row.NoEnd, 0));
        run.State().MovieStops = row.Stops;
        run.Session().MovieFrames = row.HostFrame;
        run.Step();
        EXPECT_EQ(run.Session().Phase, row.Ends ? EFieldPhase::Running : EFieldPhase::MoviePlaying);
        EXPECT_EQ(run.State().MoviePending, !row.Ends);
    }
}

TEST(FieldTransitionsTest, CircleSkipsOnlyASkippableMovie)
{
    for (const std::uint8_t options : {std::uint8_t{0x80}, std::uint8_t{0x40}})
    {
        SCOPED_TRACE(testing::Message() << "options " << int(options));
        FTransitionRun run;
        PrepareMovie(run, 0, EFieldPhase::MoviePlaying, MovieParamsOf(300, 0, options));
        run.Step(Circle);
        const bool skipped = options == 0x80;
        EXPECT_EQ(run.Session().Phase, skipped ? EFieldPhase::MovieEnd : EFieldPhase::MoviePlaying);
        if (!skipped)
            continue;
        ASSERT_EQ(run.Session().FrameLengthInVblanks(), 5);
        run.Step();
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
        EXPECT_FALSE(run.State().MoviePending);
    }
}

// After a movie the gears come back and the field's request is cleared; after a full-screen movie (or one
// beside the field) the textures are uploaded again and the field dissolves back in over 32 frames, after a
// movie in the scene neither.
TEST(FieldTransitionsTest, TheFieldDissolvesBackInAfterAFullScreenMovieOnly)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::uint8_t ReturnFade;
        bool Dissolves;
    };
    const FCase cases[] = {
        {0, 0, true},
        {1, 1, true},
        {2, 1, false},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(row.Mode));
        FTransitionRun run;
        FFieldSession& session = run.Session();
        PrepareMovie(run, row.Mode, EFieldPhase::MoviePlaying, MovieParamsOf(10, 0, 0));
        session.Request.Kind = 6;
        session.Request.MovieParams = run.State().MovieParams;
        session.RequestExtra = row.Mode;
        run.State().ReturnFade = row.ReturnFade;
        session.MovieFrames = 10;
        const std::uint32_t refreshes = run.Screen().TextureRefreshCount;
        run.Fixture.ForgetCalls();
        run.Step();

        ASSERT_EQ(session.Phase, EFieldPhase::Running);
        EXPECT_EQ(session.Request, FFieldRequest{});
        EXPECT_EQ(session.RequestExtra, 0);
        const auto& log = run.Fixture.Drawing.Log;
        EXPECT_NE(std::find(log.begin(), log.end(), "ReloadGears"), log.end());
        EXPECT_EQ(run.State().MovieParams[24], 255);
        EXPECT_EQ(run.State().MovieMode, 0);
        EXPECT_FALSE(run.State().MoviePending);
        EXPECT_EQ(run.Screen().Backdrop.Faded, row.ReturnFade != 0);
        EXPECT_EQ(run.Screen().TextureRefreshCount, refreshes + (row.Dissolves ? 1 : 0));
        EXPECT_EQ(run.State().DissolveKind, row.Dissolves ? 1 : 0);
        EXPECT_EQ(run.State().DissolveFrames, row.Dissolves ? 32 : 0);

        // The next running frame starts the dissolve.
        run.Step();
        EXPECT_EQ(session.Phase, row.Dissolves ? EFieldPhase::DissolveIn : EFieldPhase::Running);
    }
}

TEST(FieldTransitionsTest, AGearFaultAfterTheMovieEndsTheFrameWithTheMovieStillSet)
{
    FTransitionRun run;
    PrepareMovie(run, 1, EFieldPhase::MovieEnd, MovieParamsOf(10, 0, 0));
    run.Fixture.Drawing.ReloadGearsError = "the gear models could not be made again";
    const std::vector<FPadSample> samples(5, Support::PadSampleHolding(0));
    EXPECT_EQ(run.Fixture.StepSamples(samples).ErrorText(), "the gear models could not be made again");
    EXPECT_EQ(run.Session().Phase, EFieldPhase::MovieEnd);
    EXPECT_EQ(run.State().MovieMode, 1);
    EXPECT_TRUE(run.State().MoviePending);
}

// --- The menu fade
// ------------------------------------------------------------------------------------------

TEST(FieldTransitionsTest, TheMenuFadeOutPostsTheMenuRequestOnItsThirtySecondFrame)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t PendingMenu;
        std::uint8_t Mode;
        std::uint8_t ByButton;
    };
    const FCase cases[] = {
        {"the main menu by Triangle", 0x80, 0, 1},
        {"the member change by Triangle and L2", 0x81, 1, 1},
        {"a shop opened by a script", 4, 4, 0},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(row.Name);
        FTransitionRun run;
        FFieldSession& session = run.Session();
        SetStateFlagByte(run.Fixture.Record.State, 0, 1);
        SetStateFlagByte(run.Fixture.Record.State, 2, 7);
        SetPartySlots(run.Fixture.Record.State, {2, 0, 255});
        run.State().PendingMenu = row.PendingMenu;
        run.State().MenuKind = 0x1234 + 9;
        run.State().OnFoot = 0;
        session.StartMenuFade();

        FFieldRequest expected;
        expected.Kind = 5;
        expected.MenuMode = row.Mode;
        expected.MenuArgument = 0x3D; // the argument's low byte
        expected.ByPlayerButton = row.ByButton;
        expected.OnFoot = 1; // no gears on the map
        EXPECT_EQ(session.MenuRequest, expected);
        EXPECT_EQ(run.State().OnFoot, 1);
        EXPECT_EQ(session.MenuFlagBytes, (std::array<std::uint8_t, 3>{1, 0, 7}));
        EXPECT_EQ(session.MenuPartySlots, (std::array<std::uint8_t, 3>{2, 0, 255}));
        ASSERT_EQ(session.Phase, EFieldPhase::MenuOut);

        for (int frame = 0; frame < 32; ++frame)
        {
            ASSERT_EQ(session.FrameLengthInVblanks(), 1);
            run.Step();
            EXPECT_TRUE(run.Screen().MenuFadeOn);
            EXPECT_EQ(session.PhaseDrawMode, 6);
            EXPECT_EQ(run.Screen().MenuFadeLevel, frame);
            EXPECT_EQ(session.Phase, frame < 31 ? EFieldPhase::MenuOut : EFieldPhase::AwaitHost) << frame;
        }
        EXPECT_EQ(session.Request, expected);
        EXPECT_EQ(session.RequestReason, 8);
        EXPECT_EQ(session.RequestExtra, 0);
        EXPECT_EQ(run.Fixture.Step().ErrorText(), "the field waits for its request (5) to be taken");
    }
}

TEST(FieldTransitionsTest, TheFieldFadesBackFromTheMenuInThirtyThreeFramesWithTheReturnFadeElseThirtyFive)
{
    for (const std::uint8_t returnFade : {std::uint8_t{1}, std::uint8_t{0}})
    {
        SCOPED_TRACE(testing::Message() << "return fade " << int(returnFade));
        FTransitionRun run;
        FFieldSession& session = run.Session();
        run.State().PendingMenu = 0x80;
        run.State().MenuCount = 2;
        run.State().ReturnFade = returnFade;
        session.StartMenuFade();
        for (int frame = 0; frame < 32; ++frame)
            run.Step();
        ASSERT_EQ(session.Phase, EFieldPhase::AwaitHost);

        ASSERT_FALSE(session.ResumeAfterMenu(1));
        EXPECT_EQ(session.Request, FFieldRequest{});
        EXPECT_EQ(session.RequestReason, 0);
        EXPECT_EQ(session.MenuFrames, 0);
        ASSERT_EQ(session.Phase, EFieldPhase::MenuReturn);
        const int frames = returnFade != 0 ? 33 : 35;
        EXPECT_EQ(session.PhaseFrames, frames);

        for (int m = 0; m < frames; ++m)
        {
            ASSERT_EQ(session.FrameLengthInVblanks(), 1);
            run.Step();
            // From white (31 up) with the return fade, from black (31 down to 0) without.
            const int level = m < 2 ? 31 : returnFade != 0 ? m + 30 : std::max(33 - m, 0);
            EXPECT_EQ(run.Screen().MenuFadeLevel, level) << "frame " << m;
            EXPECT_TRUE(run.Screen().MenuFadeOn);
            EXPECT_EQ(session.Phase, m < frames - 1 ? EFieldPhase::MenuReturn : EFieldPhase::Running) << m;
        }
        EXPECT_EQ(run.Screen().Backdrop.Faded, returnFade != 0);
        EXPECT_EQ(run.State().PendingMenu, 255U);
        EXPECT_EQ(run.State().MenuCount, 0);
    }
}

// The host's resume is refused, changing nothing, unless the field waits for the menu: not while it runs,
// while a movie plays, or while it waits for a departure or the stop.
TEST(FieldTransitionsTest, ResumingAfterAMenuIsRefusedUnlessTheFieldWaitsForTheMenu)
{
    struct FCase
    {
        const char* Name;
        EFieldPhase Phase;
        std::uint8_t Kind;
        std::uint8_t Reason;
    };
    const FCase cases[] = {
        {"running", EFieldPhase::Running, 0, 0},
        {"the menu fade out", EFieldPhase::MenuOut, 0, 0},
        {"a movie", EFieldPhase::MoviePlaying, 6, 0},
        {"a battle", EFieldPhase::AwaitHost, 1, 0},
        {"the stop", EFieldPhase::AwaitHost, 7, 0},
        {"a menu's reason with a movie's phase", EFieldPhase::MoviePlaying, 5, 8},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(row.Name);
        FTransitionRun run;
        FTransitionRun untouched;
        for (FTransitionRun* each : {&run, &untouched})
        {
            FFieldSession& session = each->Session();
            session.Phase = row.Phase;
            session.Request.Kind = row.Kind;
            session.RequestReason = row.Reason;
            session.RequestExtra = 3;
            session.PhaseFrames = 7;
            session.MenuFrames = 5;
            each->State().PendingMenu = 0x82;
        }
        EXPECT_EQ(run.Session().ResumeAfterMenu(0).ErrorText(), "the field has no menu to go on after");
        FFieldSession& session = run.Session();
        EXPECT_EQ(session.Phase, row.Phase);
        EXPECT_EQ(session.Request, untouched.Session().Request);
        EXPECT_EQ(session.RequestReason, row.Reason);
        EXPECT_EQ(session.RequestExtra, 3);
        EXPECT_EQ(session.PhaseFrames, 7);
        EXPECT_EQ(session.MenuFrames, 5);
        EXPECT_EQ(Support::FirstFieldStateDifference(run.State(), untouched.State()), std::nullopt);
    }
}

// --- The party after the menu
// -------------------------------------------------------------------------------

// The member change a script opened loads the party's three sprites again for walking or riding and asks
// for the map to be entered again; nothing else runs.
TEST(FieldTransitionsTest, AScriptsMemberChangeReloadsTheGearSpritesAndRequestsAMapChange)
{
    for (const std::uint32_t riding : {0U, 0x4000U, 0x8000U})
    {
        SCOPED_TRACE(testing::Message() << "map word bits " << riding);
        FTransitionRun run(CountingMapArchive());
        Support::FSessionDrawingServices& drawing = run.Fixture.Drawing;
        FFieldState& state = run.State();
        state.MapWord |= riding;
        state.PendingMenu = 1;
        state.MenuCount = 3;
        drawing.Codes = {0, 1, 2};
        drawing.LoadedFor = riding != 0 ? 2 : 1;
        drawing.GearSpriteLoads.clear();
        drawing.SpriteLoads.clear();
        SetPartySlots(run.Fixture.Record.State, {1, 2, 255});

        ASSERT_FALSE(run.Session().RefreshPartyAfterMenu());
        EXPECT_EQ(drawing.GearSpriteLoads, std::vector<bool>{riding != 0});
        // The slots were forgotten, so the load reads every member's file again.
        EXPECT_EQ(drawing.LoadedFor, 0);
        EXPECT_EQ(drawing.Codes, (std::array<std::int32_t, 3>{255, 255, 255}));
        EXPECT_EQ(state.PartyCharacters, (std::array<std::uint8_t, 3>{1, 2, 255}));
        EXPECT_TRUE(drawing.SpriteLoads.empty());
        EXPECT_EQ(drawing.PartyChanges, 0);
        EXPECT_EQ(state.StopScripts[2], 1);
        EXPECT_EQ(state.PartySpritesChanged, 1);
        EXPECT_EQ(state.PendingMenu, 255U);
        EXPECT_EQ(state.MenuCount, 0);
        EXPECT_EQ(state.Variables[AfterMenuWord], 0); // entry 3 did not run
    }
}

TEST(FieldTransitionsTest, AFailedGearSpriteLoadAfterTheMemberChangeIsReturnedWithTheMenuPending)
{
    FTransitionRun run;
    run.Fixture.Drawing.GearSpritesError = "character 4 has no gear byte in the game state";
    run.State().PendingMenu = 1;
    EXPECT_EQ(run.Session().RefreshPartyAfterMenu().ErrorText(),
              "character 4 has no gear byte in the game state");
    EXPECT_EQ(run.State().StopScripts[2], 0);
    EXPECT_EQ(run.State().PartySpritesChanged, 0);
    EXPECT_EQ(run.State().PendingMenu, 1U);
}

// After the other menus: a party the player's own menu changed gets its actors' new sprites; otherwise the
// slots marked for reloading are loaded again, in slot order. Then actor 0's entry 3 runs.
TEST(FieldTransitionsTest, AfterTheOtherMenusThePartySpritesAreBroughtUpToDate)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t PendingMenu;
        std::array<std::uint8_t, 3> SlotsAfter;
        bool PartyChanged;
        std::vector<Support::FFakeFieldDrawingServices::FSpriteLoad> Loads;
    };
    const FCase cases[] = {
        {"the player's main menu, the party changed", 0x80, {0, 2, 1}, true, {}},
        {"the player's member change, the party changed", 0x81, {1, 0, 255}, true, {}},
        {"the player's main menu, the same party", 0x80, {0, 1, 2}, false, {{0, 5}, {2, 7}}},
        {"a script's shop, the party changed", 4, {0, 2, 1}, false, {{0, 5}, {2, 7}}},
        {"a script's load menu, the same party", 2, {0, 1, 2}, false, {{0, 5}, {2, 7}}},
    };
    const FBytes archive = CountingMapArchive();
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(row.Name);
        FTransitionRun run(archive);
        Support::FSessionDrawingServices& drawing = run.Fixture.Drawing;
        FFieldState& state = run.State();
        state.PendingMenu = row.PendingMenu;
        state.MenuCount = 1;
        run.Session().MenuPartySlots = {0, 1, 2};
        SetPartySlots(run.Fixture.Record.State, row.SlotsAfter);
        drawing.Codes = {5, 255, 7};
        drawing.SpriteLoads.clear();

        ASSERT_FALSE(run.Session().RefreshPartyAfterMenu());
        EXPECT_EQ(drawing.PartyChanges, row.PartyChanged ? 1 : 0);
        EXPECT_EQ(drawing.SpriteLoads, row.Loads);
        EXPECT_EQ(state.Variables[AfterMenuWord], 1);
        EXPECT_EQ(state.StopScripts[2], 0);
        EXPECT_EQ(state.PendingMenu, 255U);
        EXPECT_EQ(state.MenuCount, 0);
    }
}

TEST(FieldTransitionsTest, ThePartysFirstSpriteFaultAfterTheMenuIsReturnedBeforeTheScriptRuns)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t PendingMenu;
        std::array<std::uint8_t, 3> SlotsAfter;
        std::string Fault;
        std::size_t Loads;
    };
    const FCase cases[] = {
        {"a changed party", 0x80, {2, 1, 0}, "the changed party's pilot sprite could not be loaded", 0},
        {"a slot to reload", 0x80, {0, 1, 2}, "the party's sprite file 4/10 is not in the file index", 1},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(row.Name);
        FTransitionRun run(CountingMapArchive());
        Support::FSessionDrawingServices& drawing = run.Fixture.Drawing;
        drawing.ChangePartyError = "the changed party's pilot sprite could not be loaded";
        drawing.FailingCodes = {5};
        drawing.Codes = {5, 6, 7};
        drawing.SpriteLoads.clear();
        run.State().PendingMenu = row.PendingMenu;
        run.Session().MenuPartySlots = {0, 1, 2};
        SetPartySlots(run.Fixture.Record.State, row.SlotsAfter);

        EXPECT_EQ(run.Session().RefreshPartyAfterMenu().ErrorText(), row.Fault);
        EXPECT_EQ(drawing.SpriteLoads.size(), row.Loads); // the first fault ends the loads
        EXPECT_EQ(run.State().Variables[AfterMenuWord], 0);
        EXPECT_EQ(run.State().PendingMenu, row.PendingMenu);
    }
}

// The scripts run after a menu may not start particle effects: entry 3 runs with RunningAfterMenu set,
// which is clear again afterwards. The same entry run without the mark starts its effect.
TEST(FieldTransitionsTest, EntryThreeRunsWithTheAfterMenuMarkSet)
{
    const auto running = [](const FFieldState& state)
    {
        int count = 0;
        for (const FParticleEffect& effect : state.Particles.Effects)
            count += effect.Running != 0 ? 1 : 0;
        return count;
    };
    {
        SCOPED_TRACE("after the menu");
        FTransitionRun run(CountingMapArchive());
        run.State().PendingMenu = 0x80;
        ASSERT_FALSE(run.Session().RefreshPartyAfterMenu());
        EXPECT_EQ(run.State().Variables[AfterMenuWord], 1);
        EXPECT_EQ(running(run.State()), 0);
        EXPECT_EQ(run.State().RunningAfterMenu, 0);
    }
    {
        SCOPED_TRACE("the same entry run by itself");
        FTransitionRun run(CountingMapArchive());
        ASSERT_FALSE(run.State().RunFirstActorScript(3));
        EXPECT_EQ(running(run.State()), 1);
    }
}

TEST(FieldTransitionsTest, APartyFaultAtTheEndOfTheMenuReturnEndsTheFrame)
{
    FTransitionRun run;
    FFieldSession& session = run.Session();
    run.State().PendingMenu = 0x80;
    session.StartMenuFade();
    for (int frame = 0; frame < 32; ++frame)
        run.Step();
    ASSERT_FALSE(session.ResumeAfterMenu(0));
    run.Fixture.Drawing.Codes = {5, 255, 255};
    run.Fixture.Drawing.FailingCodes = {5};
    for (int frame = 0; frame < 34; ++frame)
        run.Step();
    EXPECT_EQ(run.Fixture.Step().ErrorText(), "the party's sprite file 4/10 is not in the file index");
    EXPECT_EQ(session.Phase, EFieldPhase::Running);
    EXPECT_EQ(run.State().PendingMenu, 0x80U);
}

} // namespace
} // namespace Varnoth
