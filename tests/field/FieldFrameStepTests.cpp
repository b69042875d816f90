// The session's frame step: the frame lengths of the phases and the length faults, the frame's order (the
// waiting request, the pad feed with and without a console, the cleared flags), the input masks and
// blocks, the soft reset, the pause and the missing pad, the entry's phases and their end, and the tick's
// lights with and without the gears' models.

#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/graphics/ModelLightSetup.h"
#include "core/input/PadQueue.h"
#include "core/kernel/ConsoleContext.h"
#include "core/state/GameClocks.h"
#include "core/state/GameRecord.h"
#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/field/WalkingFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/kernel/ConsoleFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Bits of the game's pad word as the field tests them (the landed GameButtons names swap the two face
// buttons: the field's Cross 0x40 is GameButtons::Circle there).
constexpr std::uint16_t Cross = 0x0040;
constexpr std::uint16_t Circle = 0x0020;
constexpr std::uint16_t Start = 0x0800;
constexpr std::uint16_t Select = 0x0100;
constexpr std::uint16_t L2 = 0x0001;
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Left = 0x8000;
constexpr std::uint16_t ResetChord = 0x090C;

// A first-port sample whose event holds the game's pad word: the sample's bytes are exchanged and its
// face buttons swapped when the event is built, so the sample holds them the other way round.
FPadSample SampleOf(std::uint16_t gameButtons)
{
    FPadSample sample;
    sample.Buttons = ExchangeBytes(SwapFaceButtons(gameButtons));
    return sample;
}

std::vector<FPadSample> Samples(std::size_t count, std::uint16_t gameButtons = 0)
{
    return std::vector<FPadSample>(count, SampleOf(gameButtons));
}

std::string LengthFault(std::int64_t blanks, std::size_t count)
{
    return "the field's frame lasts " + std::to_string(blanks) + " vertical blanks, not " +
           std::to_string(count);
}

// Script code whose one instruction repeats for ever: the frame pass runs it and goes on.
FBytes HangCode()
{
    Support::FScriptAssembler code;
    code.Emit("Hang");
    const TResult<FBytes> bytes = code.Finish();
    EXPECT_TRUE(bytes.HasValue()) << bytes.ErrorText();
    return bytes ? *bytes : FBytes{};
}

// A session built by hand around a field of one walking actor (running HangCode) on a flat walkmesh, with
// the game record, the pad queue (a pad connected), the play-time clock, the vibration counters, the sound's
// pause and music and the drawing's fake services. The player is locked, so that the tick needs no leader
// to talk with.
struct FSessionFixture
{
    FSessionFixture() : Field(1, HangCode(), {{0, 1, 0}})
    {
        Field.WithWalkmesh(Support::MakeFlatWalkmesh()).WithModels().WithSeed(1);
        EXPECT_NE(Support::MakeWalkingActor(Field, 0, 0, 0), nullptr);
        FFieldEnvironment environment;
        environment.GameRecord = &Record;
        environment.PadQueue = &Pad;
        environment.PlayTime = &Clock;
        environment.Vibration = &Vibration;
        environment.SoundPause = &SoundPause;
        environment.SoundPlayer = &Music;
        environment.Drawing = &Drawing;
        Session = std::make_unique<FFieldSession>(environment);
        FFieldState& state = Session->State;
        state = std::move(*Field.State);
        state.GameState = &Record.State;
        state.SoundPlayer = &Music;
        state.Drawing = &Drawing;
        state.PlayerLock = -1;
        Pad.Port1.Connected = 1;
    }

    FFieldSession& Get() { return *Session; }
    FFieldState& State() { return Session->State; }
    // One frame of the length the session asks for, every sample holding the buttons.
    FOptionalError Frame(std::uint16_t held = 0, IFieldDrawSink* sink = nullptr)
    {
        return Session->StepFrame(Samples(static_cast<std::size_t>(Session->FrameLengthInVblanks()), held),
                                  sink);
    }
    // Gear models that the state owns, with the module kept for the test to look at.
    Support::FFakeGearModels& WithGearModels()
    {
        auto models = std::make_unique<Support::FFakeGearModels>();
        Support::FFakeGearModels& kept = *models;
        State().GearModels = std::move(models);
        return kept;
    }

    Support::FFieldStateFixture Field;
    FGameRecord Record;
    FPadQueue Pad;
    FPlayTime Clock;
    FPadVibration Vibration;
    Support::FRecordingFieldSoundPause SoundPause;
    Support::FRecordingFieldMusic Music;
    Support::FFakeFieldDrawingServices Drawing;
    std::unique_ptr<FFieldSession> Session;
};

// --- Frame lengths --------------------------------------------------------------------------------------

TEST(FieldFrameStepTest, EveryPhaseTakesItsOwnNumberOfSamples)
{
    struct FCase
    {
        EFieldPhase Phase;
        std::uint8_t MovieMode;
        std::int32_t ExtraVblanks;
        std::int32_t Blanks;
    };
    // ExtraVblanks 1 gives the field's rate E = 3, which no fixed length shares.
    const FCase cases[] = {
        {EFieldPhase::Running, 0, 0, 2},      {EFieldPhase::Running, 0, 1, 3},
        {EFieldPhase::EntryFade, 0, 1, 3},    {EFieldPhase::EntryBlend, 0, 1, 2},
        {EFieldPhase::PadMissing, 0, 1, 2},   {EFieldPhase::Paused, 0, 1, 2},
        {EFieldPhase::MapChangeOut, 0, 1, 2}, {EFieldPhase::MapChangeIn, 0, 1, 3},
        {EFieldPhase::DissolveOut, 0, 1, 3},  {EFieldPhase::DissolveHold, 0, 1, 3},
        {EFieldPhase::DissolveIn, 0, 1, 3},   {EFieldPhase::PictureIn, 0, 1, 2},
        {EFieldPhase::PictureShown, 0, 1, 2}, {EFieldPhase::PictureOut, 0, 1, 2},
        {EFieldPhase::MovieLeadA, 0, 1, 3},   {EFieldPhase::MovieLeadB, 0, 1, 3},
        {EFieldPhase::MovieStart, 0, 1, 1},   {EFieldPhase::MoviePlaying, 0, 1, 2},
        {EFieldPhase::MoviePlaying, 1, 1, 1}, {EFieldPhase::MoviePlaying, 2, 1, 3},
        {EFieldPhase::MoviePlaying, 7, 1, 3}, {EFieldPhase::MovieEnd, 0, 1, 5},
        {EFieldPhase::MenuReturn, 0, 1, 1},   {EFieldPhase::MenuOut, 0, 1, 1},
        {EFieldPhase::AwaitHost, 0, 1, 3},    {static_cast<EFieldPhase>(21), 0, 1, 3},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "phase " << int(row.Phase) << ", movie mode " << int(row.MovieMode));
        FSessionFixture session;
        session.Get().Phase = row.Phase;
        session.State().MovieMode = row.MovieMode;
        session.State().ExtraVblanks = row.ExtraVblanks;
        ASSERT_EQ(session.Get().FrameLengthInVblanks(), row.Blanks);
        if (row.Phase == EFieldPhase::AwaitHost)
            continue;

        const auto blanks = static_cast<std::size_t>(row.Blanks);
        EXPECT_EQ(session.Get().StepFrame(Samples(blanks + 1), nullptr).ErrorText(),
                  LengthFault(row.Blanks, blanks + 1));
        EXPECT_EQ(session.Get().StepFrame(Samples(blanks - 1), nullptr).ErrorText(),
                  LengthFault(row.Blanks, blanks - 1));
        // A wrong count is refused before anything of the frame happens.
        EXPECT_EQ(session.Pad.Count(), 0);
        EXPECT_EQ(session.Record.TickCounter, 0);

        // The right count passes the length check into the phase's step; a phase past the table runs none.
        const FOptionalError result = session.Get().StepFrame(Samples(blanks), nullptr);
        EXPECT_NE(result.ErrorText(), LengthFault(row.Blanks, blanks));
        if (row.Phase > EFieldPhase::AwaitHost)
        {
            EXPECT_FALSE(result);
        }
    }
}

TEST(FieldFrameStepTest, AFrameRateThatGivesNoFrameIsAFaultNotAnEndlessFrame)
{
    struct FCase
    {
        EFieldPhase Phase;
        std::uint8_t MovieMode;
        std::int32_t ExtraVblanks;
        std::int64_t Blanks; // ExtraVblanks + 2 in 64 bits
    };
    const FCase faults[] = {
        {EFieldPhase::Running, 0, -2, 0},
        {EFieldPhase::Running, 0, -5, -3},
        {EFieldPhase::Running, 0, 2147483647, 2147483649},
        {EFieldPhase::EntryFade, 0, -2, 0},
        {EFieldPhase::MoviePlaying, 2, -5, -3},
    };
    for (const FCase& row : faults)
    {
        SCOPED_TRACE(testing::Message()
                     << "phase " << int(row.Phase) << ", ExtraVblanks " << row.ExtraVblanks);
        FSessionFixture session;
        session.Get().Phase = row.Phase;
        session.State().MovieMode = row.MovieMode;
        session.State().ExtraVblanks = row.ExtraVblanks;
        session.State().Screen.LateRequests.resize(1);
        EXPECT_EQ(session.Get().FrameLengthInVblanks(), 1);
        const std::string text =
            "the field's frame lasts " + std::to_string(row.Blanks) + " vertical blanks, which no frame can";
        EXPECT_EQ(session.Get().StepFrame(Samples(1), nullptr).ErrorText(), text);
        EXPECT_EQ(session.Get().StepFrame(Samples(0), nullptr).ErrorText(), text);
        EXPECT_EQ(session.Pad.Count(), 0);
        EXPECT_EQ(session.Record.TickCounter, 0);
        EXPECT_EQ(session.State().Screen.LateRequests.size(), 1u);
    }

    // The ends of the range are frames; a fixed-length phase does not read the field's rate.
    FSessionFixture session;
    session.Get().Phase = EFieldPhase::Running;
    session.State().ExtraVblanks = -1;
    EXPECT_EQ(session.Get().FrameLengthInVblanks(), 1);
    session.State().ExtraVblanks = 2147483645;
    EXPECT_EQ(session.Get().FrameLengthInVblanks(), 2147483647);
    EXPECT_EQ(session.Get().StepFrame(Samples(1), nullptr).ErrorText(), LengthFault(2147483647, 1));
    session.State().ExtraVblanks = -2;
    session.Get().Phase = EFieldPhase::EntryBlend;
    EXPECT_EQ(session.Get().FrameLengthInVblanks(), 2);
}

// --- The frame's order ------------------------------------------------------------------------------------

TEST(FieldFrameStepTest, AFieldThatWaitsForTheHostStepsNothing)
{
    FSessionFixture session;
    Support::FFakeGearModels& gears = session.WithGearModels();
    FFieldRequest request;
    request.Kind = 5;
    request.MenuMode = 3;
    session.Get().PostRequest(request, 0x1234, 8);
    EXPECT_EQ(session.Get().Phase, EFieldPhase::AwaitHost);
    EXPECT_EQ(session.Get().Request, request);
    EXPECT_EQ(session.Get().RequestExtra, 0x1234);
    EXPECT_EQ(session.Get().RequestReason, 8);

    session.State().Screen.LateRequests.resize(1);
    Support::FRecordingDrawSink sink;
    // Even a sample count that the frame length would refuse meets the waiting request first.
    for (std::size_t count : {std::size_t{0}, std::size_t{2}, std::size_t{7}})
        EXPECT_EQ(session.Get().StepFrame(Samples(count), &sink).ErrorText(),
                  "the field waits for its request (5) to be taken");
    EXPECT_EQ(session.Pad.Count(), 0);
    EXPECT_EQ(session.Record.TickCounter, 0);
    EXPECT_EQ(gears.UploadClears, 0);
    EXPECT_EQ(session.State().Screen.LateRequests.size(), 1u);
    EXPECT_EQ(session.Get().FrameContext, nullptr);
    EXPECT_EQ(FFieldSession::DescribeWaitingRequest(255),
              "the field waits for its request (255) to be taken");
}

TEST(FieldFrameStepTest, AFrameBeginsTheScreenDropsTheUploadsFeedsThePadAndClearsTheDrawnFlags)
{
    // A phase past the table runs no step, so that the frame's own work shows alone.
    FSessionFixture session;
    Support::FFakeGearModels& gears = session.WithGearModels();
    session.Get().Phase = static_cast<EFieldPhase>(21);
    session.Get().PhaseDrawMode = 4;
    FFieldScreen& screen = session.State().Screen;
    screen.LateRequests.resize(2);
    screen.RowFadeDrawn = true;
    screen.BlendOn = true;
    screen.PictureOn = true;
    screen.MenuFadeOn = true;
    Support::FRecordingDrawSink sink;

    EXPECT_FALSE(session.Get().StepFrame(Samples(2, Start), &sink));
    EXPECT_TRUE(screen.LateRequests.empty());
    EXPECT_FALSE(screen.RowFadeDrawn);
    EXPECT_EQ(gears.UploadClears, 1);
    EXPECT_EQ(session.Pad.Count(), 2);
    EXPECT_EQ(session.Get().PhaseDrawMode, 0);
    EXPECT_FALSE(screen.BlendOn);
    EXPECT_FALSE(screen.PictureOn);
    EXPECT_FALSE(screen.MenuFadeOn);
    // The frame's context lasts for the step only.
    EXPECT_EQ(session.Get().FrameContext, nullptr);
}

TEST(FieldFrameStepTest, WithoutAConsoleTheFeedCountsQueuesAndClocksEverySample)
{
    FSessionFixture session;
    session.Get().Phase = static_cast<EFieldPhase>(21);
    session.Record.TickCounter = 2147483647; // the counter wraps as the console's did
    session.Vibration.Set(0, 5);
    session.Vibration.Set(1, 1);

    EXPECT_FALSE(session.Get().StepFrame(Samples(2, Up), nullptr));
    EXPECT_EQ(session.Record.TickCounter, -2147483647);
    EXPECT_EQ(session.Pad.Count(), 2);
    EXPECT_EQ(session.Clock.Frames, 2);
    // The vibration ticks with every sample.
    EXPECT_EQ(session.Vibration.Counters[0], 3);
    EXPECT_EQ(session.Vibration.Counters[1], 0);
    // The second port stays at rest.
    const std::optional<FPadEvent> event = session.Pad.Peek(1);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Port1.Held, Up);
    EXPECT_EQ(event->Port2.Held, 0);
    EXPECT_EQ(event->Port2.StickX, 0x80);
}

TEST(FieldFrameStepTest, WithAConsoleTheConsoleFeedsItsOwnPadAndClocks)
{
    FSessionFixture session;
    auto console = std::make_unique<FConsoleContext>(Support::MakeOverlayFont());
    // A fast-forward of 2: the console counts and clocks every other sample.
    console->FrameDivider = 2;
    session.Get().Environment.Console = console.get();
    session.Get().Phase = static_cast<EFieldPhase>(21);
    session.Vibration.Set(0, 5);

    EXPECT_FALSE(session.Get().StepFrame(Samples(2, Up), nullptr));
    EXPECT_EQ(console->Record.TickCounter, 1);
    EXPECT_EQ(console->PadQueue.Count(), 2);
    EXPECT_EQ(console->PlayTime.Frames, 1);
    // The session's own counter, queue and clock are not fed beside the console's.
    EXPECT_EQ(session.Record.TickCounter, 0);
    EXPECT_EQ(session.Pad.Count(), 0);
    EXPECT_EQ(session.Clock.Frames, 0);
    // The console's feed does not tick the vibration; the session does.
    EXPECT_EQ(session.Vibration.Counters[0], 3);
}

TEST(FieldFrameStepTest, AMovieFrameFeedsItsSamplesOnce)
{
    // The frame step feeds the samples but in the movie phases 15 to 17, whose steps feed them themselves:
    // either way each sample counts once.
    const EFieldPhase phases[] = {EFieldPhase::MovieLeadB, EFieldPhase::MovieStart, EFieldPhase::MoviePlaying,
                                  EFieldPhase::MovieEnd, EFieldPhase::MenuReturn};
    for (const EFieldPhase phase : phases)
    {
        SCOPED_TRACE(testing::Message() << "phase " << int(phase));
        FSessionFixture session;
        session.Get().Phase = phase;
        session.Get().DoorPauseLeft = 9;
        const auto blanks = static_cast<std::int32_t>(session.Get().FrameLengthInVblanks());
        (void)session.Get().StepFrame(Samples(static_cast<std::size_t>(blanks)), nullptr);
        EXPECT_EQ(session.Record.TickCounter, blanks);
        EXPECT_EQ(session.Get().DoorPauseLeft, 9 - blanks);
    }
}

// --- Input masks and blocks
// ---------------------------------------------------------------------------------

TEST(FieldFrameStepTest, ADoorPauseMasksTheDirectionsForItsSamples)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    const std::uint16_t held = Up | Left | Start | Cross;
    FPadSample sample = SampleOf(held);
    sample.StickOnly = 0x0010;     // the stick points up
    sample.CameraButtons = 0x0C00; // L1 and R1 (game word 0x000C) given to the camera: not masked
    sample.StickX = 10;
    field.DoorPauseLeft = 3;

    const std::vector<FPadSample> two(2, sample);
    field.FeedPadSamples(two);
    EXPECT_EQ(field.DoorPauseLeft, 1);
    FFieldTickInput input = field.TakeFrameInput();
    EXPECT_EQ(input.Held, Start | Cross);
    EXPECT_EQ(input.Pressed, Start | Cross);
    EXPECT_EQ(input.Repeat, Start | Cross);
    EXPECT_EQ(input.StickDirections, 0);
    EXPECT_EQ(input.ExtraButtons, 0x000C);
    EXPECT_EQ(input.StickX, 10);

    // The last paused sample brings the count to 0: the directions are back.
    field.FeedPadSamples(std::span(&sample, 1));
    EXPECT_EQ(field.DoorPauseLeft, 0);
    input = field.TakeFrameInput();
    EXPECT_EQ(input.Held, held);
    EXPECT_EQ(input.StickDirections, Up);

    // The count stops at 0, and a negative one (from a save) comes back to it.
    field.FeedPadSamples(std::span(&sample, 1));
    EXPECT_EQ(field.DoorPauseLeft, 0);
    field.DoorPauseLeft = -4;
    field.FeedPadSamples(std::span(&sample, 1));
    EXPECT_EQ(field.DoorPauseLeft, 0);
}

TEST(FieldFrameStepTest, BlockedButtonsWaitForTheBlockToRunOutAndForAReleasedPad)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    field.InputBlocked = true;
    field.ButtonBlockFrames = 2;

    // A released pad during the block does not free the buttons.
    field.FeedPadSamples(Samples(2));
    EXPECT_EQ(field.ButtonBlockFrames, 0);
    EXPECT_TRUE(field.InputBlocked);
    // Nor a held one after it.
    FPadSample held = SampleOf(Start | Cross);
    held.StickX = 0;
    held.CameraButtons = 0x0400;
    field.FeedPadSamples(std::span(&held, 1));
    EXPECT_TRUE(field.InputBlocked);
    const FFieldTickInput blocked = field.TakeFrameInput();
    EXPECT_EQ(blocked.Held, 0);
    EXPECT_EQ(blocked.Pressed, 0);
    EXPECT_EQ(blocked.Repeat, 0);
    EXPECT_EQ(blocked.StickDirections, 0);
    EXPECT_EQ(blocked.ExtraButtons, 0);
    EXPECT_EQ(blocked.StickX, 0x80);
    EXPECT_EQ(blocked.StickY, 0x80);
    // The blocked frame's events are gone all the same.
    EXPECT_EQ(session.Pad.Count(), 0);

    // A released pad frees them; a stick pushed without a button counts as released.
    FPadSample stick;
    stick.StickX = 0;
    field.FeedPadSamples(std::span(&stick, 1));
    EXPECT_FALSE(field.InputBlocked);
    field.FeedPadSamples(std::span(&held, 1));
    EXPECT_EQ(field.TakeFrameInput().Held, Start | Cross);
}

TEST(FieldFrameStepTest, TheFrameInputCarriesTheClockTheViewAngleAndTheFrameContext)
{
    FSessionFixture session;
    session.Clock = {59, 58, 57, 99, 1};
    session.Get().ViewAngle = -1234;
    Support::FRecordingDrawSink sink;
    session.Get().FrameContext = &sink;
    const FFieldTickInput input = session.Get().TakeFrameInput();
    EXPECT_EQ(input.Clock, 0x63393A3Bu);
    EXPECT_EQ(input.ClockByte, 1);
    EXPECT_EQ(input.ViewAngle, -1234);
    EXPECT_EQ(input.Context, &sink);

    // Without a pad queue or a clock the input is at rest.
    session.Get().Environment.PadQueue = nullptr;
    session.Get().Environment.PlayTime = nullptr;
    const FFieldTickInput rest = session.Get().TakeFrameInput();
    EXPECT_EQ(rest.Held, 0);
    EXPECT_EQ(rest.StickX, 0x80);
    EXPECT_EQ(rest.Clock, 0u);
    EXPECT_EQ(rest.ClockByte, 0);
}

// --- Soft reset, pause and the missing pad ----------------------------------------------------------------

TEST(FieldFrameStepTest, TheExactResetChordStopsTheGameBeforeTheTick)
{
    FSessionFixture session;
    session.Get().Phase = EFieldPhase::Running;
    session.Get().RequestExtra = 9;
    session.Get().RequestReason = 8;
    const std::uint8_t parity = session.State().FrameParity;

    EXPECT_FALSE(session.Frame(ResetChord));
    FFieldRequest stop;
    stop.Kind = 7;
    EXPECT_EQ(session.Get().Request, stop);
    EXPECT_EQ(session.Get().RequestExtra, 0);
    EXPECT_EQ(session.Get().RequestReason, 0);
    EXPECT_EQ(session.Get().Phase, EFieldPhase::AwaitHost);
    EXPECT_EQ(session.State().Variables[40], 1);
    // The tick did not run.
    EXPECT_EQ(session.State().FrameParity, parity);
    EXPECT_TRUE(session.Music.Calls.empty());
    EXPECT_EQ(session.Frame().ErrorText(), "the field waits for its request (7) to be taken");
}

TEST(FieldFrameStepTest, TheResetChordWithAFurtherButtonIsPlayed)
{
    for (std::uint16_t held : {std::uint16_t(ResetChord | L2), std::uint16_t(ResetChord | Up),
                               std::uint16_t(ResetChord & ~Select)})
    {
        SCOPED_TRACE(testing::Message() << "held " << held);
        FSessionFixture session;
        session.Get().Phase = EFieldPhase::Running;
        const std::uint8_t parity = session.State().FrameParity;
        EXPECT_FALSE(session.Frame(held));
        EXPECT_EQ(session.Get().Phase, EFieldPhase::Running);
        EXPECT_EQ(session.Get().Request.Kind, 0);
        EXPECT_NE(session.State().FrameParity, parity);
    }
}

TEST(FieldFrameStepTest, StartPausesWithoutCrossWhilePausingIsAllowed)
{
    struct FCase
    {
        std::uint16_t Repeat;
        std::uint16_t Held;
        std::uint8_t PauseDisabled;
        bool Pauses;
    };
    const FCase cases[] = {
        {Start, 0, 0, true},
        {Start | Cross, Start | Circle | Up, 0, true}, // Cross pressed but not held; Circle does not stop it
        {Start, Cross, 0, false},
        {Start, 0, 1, false},
        {Start, 0, 0x80, false},
        {Cross | Circle | Up, Start, 0, false}, // Start held, not pressed
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "repeat " << row.Repeat << ", held " << row.Held << ", disabled "
                                        << int(row.PauseDisabled));
        FSessionFixture session;
        FFieldState& state = session.State();
        state.PadRepeat = row.Repeat;
        state.PadButtons = row.Held;
        state.PauseDisabled = row.PauseDisabled;
        EXPECT_EQ(state.WantsPause(), row.Pauses);
    }

    // A running frame with Start pressed by the last tick pauses before its own tick.
    FSessionFixture session;
    session.Get().Phase = EFieldPhase::Running;
    session.State().PadRepeat = Start;
    session.Record.TickCounter = 40;
    const std::uint8_t parity = session.State().FrameParity;
    EXPECT_FALSE(session.Frame());
    EXPECT_EQ(session.Get().Phase, EFieldPhase::Paused);
    EXPECT_EQ(session.Get().PhaseDrawMode, 2);
    EXPECT_EQ(session.SoundPause.Calls, std::vector<std::string>{"Pause"});
    EXPECT_EQ(session.Get().SavedPadCount, 42u);
    EXPECT_EQ(session.State().FrameParity, parity);
}

TEST(FieldFrameStepTest, ThePausedFieldResumesOnTheNextStartWithThePadCounterSetBack)
{
    FSessionFixture session;
    session.Get().Phase = EFieldPhase::Running;
    session.State().PadRepeat = Start;
    ASSERT_FALSE(session.Frame());
    ASSERT_EQ(session.Get().Phase, EFieldPhase::Paused);
    const std::uint32_t saved = session.Get().SavedPadCount;
    const std::uint8_t parity = session.State().FrameParity;

    // Paused frames count their samples and show the paused picture; Start held from before is no press.
    session.Pad.Push(SampleOf(Start), 0, {});
    (void)session.Pad.TakeMerged();
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_FALSE(session.Frame(frame == 0 ? Start : 0));
        EXPECT_EQ(session.Get().Phase, EFieldPhase::Paused);
        EXPECT_EQ(session.Get().PhaseDrawMode, 2);
    }
    EXPECT_EQ(session.Record.TickCounter, static_cast<std::int32_t>(saved) + 6);
    EXPECT_EQ(session.State().FrameParity, parity);

    // Start again: the sound resumes, the pause's pad events do not count, and the frame runs its tick.
    EXPECT_FALSE(session.Frame(Start));
    EXPECT_EQ(session.SoundPause.Calls, (std::vector<std::string>{"Pause", "Resume"}));
    EXPECT_EQ(session.Get().Phase, EFieldPhase::Running);
    EXPECT_EQ(session.Get().PhaseDrawMode, 0);
    EXPECT_EQ(session.Record.TickCounter, static_cast<std::int32_t>(saved));
    EXPECT_NE(session.State().FrameParity, parity);
    EXPECT_EQ(session.State().Variables[40], 1);
}

TEST(FieldFrameStepTest, TheResetChordDuringThePauseStopsTheGameWithoutResuming)
{
    FSessionFixture session;
    session.Get().Phase = EFieldPhase::Paused;
    session.Get().SavedPadCount = 3;
    EXPECT_FALSE(session.Frame(ResetChord));
    EXPECT_EQ(session.Get().Request.Kind, 7);
    EXPECT_EQ(session.Get().Phase, EFieldPhase::AwaitHost);
    EXPECT_TRUE(session.SoundPause.Calls.empty());
    EXPECT_EQ(session.Record.TickCounter, 2);
}

TEST(FieldFrameStepTest, AMissingPadPausesTheFieldUntilItComesBack)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    field.Phase = EFieldPhase::Running;
    session.Pad.Port1.Connected = 0;
    session.State().InputFreeze = 4;
    EXPECT_FALSE(session.Frame());
    EXPECT_EQ(field.Phase, EFieldPhase::PadMissing);
    EXPECT_EQ(field.PhaseDrawMode, 2);
    EXPECT_EQ(session.SoundPause.Calls, std::vector<std::string>{"Pause"});
    EXPECT_EQ(field.SavedPadCount, 2u);
    // No tick and no close.
    EXPECT_EQ(session.State().InputFreeze, 4);

    // Still missing: the frame latches the input and waits.
    session.State().InputFreeze = 0;
    EXPECT_FALSE(session.Frame(Up));
    EXPECT_EQ(field.Phase, EFieldPhase::PadMissing);
    EXPECT_EQ(field.PhaseDrawMode, 2);
    EXPECT_EQ(session.State().PadButtons, Up);
    EXPECT_EQ(session.Record.TickCounter, 4);

    // Back: the frame runs from its pause check, with the missing pad's events uncounted.
    session.Pad.Port1.Connected = 1;
    session.State().InputFreeze = 4;
    EXPECT_FALSE(session.Frame());
    EXPECT_EQ(session.SoundPause.Calls, (std::vector<std::string>{"Pause", "Resume"}));
    EXPECT_EQ(field.Phase, EFieldPhase::Running);
    EXPECT_EQ(session.Record.TickCounter, 2);
    EXPECT_EQ(session.State().InputFreeze, 3);
}

TEST(FieldFrameStepTest, APadThatComesBackWithStartPressedGoesStraightIntoThePause)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    field.Phase = EFieldPhase::PadMissing;
    field.SavedPadCount = 0;
    EXPECT_FALSE(session.Frame(Start));
    EXPECT_EQ(session.SoundPause.Calls, (std::vector<std::string>{"Resume", "Pause"}));
    EXPECT_EQ(field.Phase, EFieldPhase::Paused);
    EXPECT_EQ(field.PhaseDrawMode, 2);
}

TEST(FieldFrameStepTest, TheResetChordWhileThePadIsMissingStopsTheGame)
{
    FSessionFixture session;
    session.Get().Phase = EFieldPhase::PadMissing;
    session.Get().Environment.SoundPause = nullptr; // and a session without a sound pause pauses nothing
    EXPECT_FALSE(session.Frame(ResetChord));
    EXPECT_EQ(session.Get().Request.Kind, 7);
    EXPECT_EQ(session.Get().Phase, EFieldPhase::AwaitHost);
    EXPECT_TRUE(session.SoundPause.Calls.empty());
}

// --- The entry's phases
// ---------------------------------------------------------------------------------------

TEST(FieldFrameStepTest, TheEntryEffectChoosesTheFirstPhaseTheCopyAndTheFade)
{
    struct FCase
    {
        FFieldEntryEffect Effect;
        EFieldPhase Phase;
        std::int32_t PhaseFrames;
        bool Copied;
        bool Blocked;
        std::int32_t BlockFrames;
    };
    const FCase cases[] = {
        {{0, 0, 1}, EFieldPhase::EntryFade, 32, false, false, 0},
        {{0, 0, 0}, EFieldPhase::EntryFade, 32, false, false, 0},
        {{1, 0, 1}, EFieldPhase::EntryFade, 8, true, true, 240},
        {{1, 0, 0}, EFieldPhase::EntryFade, 8, true, false, 0},
        {{1, 3, 1}, EFieldPhase::EntryFade, 8, true, true, 240},
        {{0, 3, 1}, EFieldPhase::Running, 0, false, false, 0},
    };
    for (const FCase& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "effect " << int(row.Effect.Low) << ", " << int(row.Effect.High)
                                        << ", " << int(row.Effect.Argument));
        FSessionFixture session;
        Support::FFakeGearModels& gears = session.WithGearModels();
        gears.InUse = true;
        FFieldSession& field = session.Get();
        FFieldState& state = field.State;
        field.EntryEffect = row.Effect;
        field.Phase = EFieldPhase::EntryBlend;
        state.Resumed = true;
        state.Screen.BlendLevels = {0x61, 0x80};
        state.Screen.VramBackupHeld = true;
        session.Pad.Push(SampleOf(Up), 0, {});

        ASSERT_FALSE(field.FinishEntry());
        EXPECT_FALSE(state.Resumed);
        EXPECT_EQ(session.Pad.Count(), 0);
        ASSERT_EQ(session.Music.Calls.size(), 1u);
        EXPECT_EQ(session.Music.Calls[0],
                  (Support::FRecordingFieldMusic::FCall{"ResumeSong", {row.Effect.Low}}));
        EXPECT_EQ(field.Phase, row.Phase);
        EXPECT_EQ(field.InputBlocked, row.Blocked);
        EXPECT_EQ(field.ButtonBlockFrames, row.BlockFrames);

        const FFieldScreen& screen = state.Screen;
        if (row.Copied)
        {
            // The kept picture goes to the screen at the blend's first level; no fade.
            FVramRequest copy;
            copy.Kind = 0;
            copy.X = 704;
            copy.Y = 256;
            copy.Width = 320;
            copy.Height = 224;
            copy.TargetX = 512;
            copy.TargetY = 0;
            copy.Brightness = 0x61;
            EXPECT_EQ(screen.LateRequests, std::vector<FVramRequest>{copy});
            EXPECT_EQ(screen.EntryCopyFlag, 1u);
            EXPECT_TRUE(screen.FadedOut);
        }
        else
        {
            EXPECT_TRUE(screen.LateRequests.empty());
            EXPECT_EQ(screen.EntryCopyFlag, 0u);
            EXPECT_FALSE(screen.FadedOut);
            EXPECT_TRUE(screen.Fades[0].Active);
            EXPECT_EQ(screen.Fades[0].Frames, 32);
        }

        if (row.Phase == EFieldPhase::EntryFade)
        {
            EXPECT_EQ(field.PhaseFrames, row.PhaseFrames);
            EXPECT_TRUE(state.Entering);
            EXPECT_FALSE(state.Entered);
            EXPECT_TRUE(gears.InUse);
            EXPECT_TRUE(screen.Requests.empty());
        }
        else
        {
            // The field runs at once: the video memory comes back and the gears' module is free.
            EXPECT_FALSE(state.Entering);
            EXPECT_TRUE(state.Entered);
            EXPECT_FALSE(gears.InUse);
            ASSERT_EQ(screen.Requests.size(), 1u);
            EXPECT_EQ(screen.Requests[0].Kind, 4);
        }
    }
}

TEST(FieldFrameStepTest, TheEntryEndsAtTheFirstFaultOfItsSteps)
{
    {
        // Coming back from a battle ends the battle's return first: a gear animation that cannot be played
        // again ends the entry before the song resumes.
        FSessionFixture session;
        session.Get().EntryResumed = true;
        session.State().MapWord = 0xC00C;
        session.State().MapNumber = 12;
        session.State().Resumed = true;
        session.Drawing.ReplayGearsError = "the gears' models: slot 0 is free";
        EXPECT_EQ(session.Get().FinishEntry().ErrorText(),
                  "field map 12 comes back from a battle: the gears' models: slot 0 is free");
        EXPECT_TRUE(session.State().Resumed);
        EXPECT_TRUE(session.Music.Calls.empty());
    }
    {
        // The location is stored after the song has begun and before the effect.
        FSessionFixture session;
        session.State().LeaderActor = 5;
        session.Get().EntryEffect = {1, 0, 1};
        EXPECT_EQ(session.Get().FinishEntry().ErrorText(), "the field's leader 5 has no script state");
        EXPECT_EQ(session.Music.Calls.size(), 1u);
        EXPECT_FALSE(session.Get().InputBlocked);
        EXPECT_FALSE(session.State().Entering);
    }
}

TEST(FieldFrameStepTest, TheBlendRunsDownAcrossBothHalvesAndThenTheEntryEnds)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    FFieldScreen& screen = field.State.Screen;
    field.Phase = EFieldPhase::EntryBlend;
    field.EntryEffect = {0, 1, 1};
    field.BlendLevel = 0x800000;

    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(field.State.FrameParity, 1);
    EXPECT_EQ(field.PhaseDrawMode, 3);
    EXPECT_TRUE(screen.BlendOn);
    EXPECT_EQ(screen.BlendLevels[0], 128);
    EXPECT_EQ(field.BlendLevel, 0x7C0000);
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(field.State.FrameParity, 0);
    EXPECT_EQ(screen.BlendLevels[1], 124);

    // Thirty-two steps of 4.0 bring 128.0 to 0; the step below 0 ends the entry, and with the effect's low
    // byte 0 the field runs at once.
    for (int frame = 2; frame < 32; ++frame)
        ASSERT_FALSE(session.Frame());
    EXPECT_EQ(field.BlendLevel, 0);
    EXPECT_EQ(field.Phase, EFieldPhase::EntryBlend);
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(screen.BlendLevels[0], 0);
    EXPECT_EQ(field.Phase, EFieldPhase::Running);
    EXPECT_TRUE(field.State.Entered);
    EXPECT_FALSE(screen.FadedOut);
}

TEST(FieldFrameStepTest, ABlendWithACopyEndsInTheShortFade)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    field.Phase = EFieldPhase::EntryBlend;
    field.EntryEffect = {1, 1, 1};
    field.BlendLevel = 0x20000; // 2.0: one step ends it
    field.State.Screen.BlendLevels = {0x80, 0x80};
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(field.State.Screen.BlendLevels[0], 2);
    EXPECT_EQ(field.Phase, EFieldPhase::EntryFade);
    EXPECT_EQ(field.PhaseFrames, 8);
    // The copy reads the level this very frame gave.
    ASSERT_EQ(field.State.Screen.LateRequests.size(), 1u);
    EXPECT_EQ(field.State.Screen.LateRequests[0].Brightness, 2);
}

TEST(FieldFrameStepTest, TheEntryFadeTicksTheFieldAndRunsAfterItsFrames)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    FFieldScreen& screen = field.State.Screen;
    field.Phase = EFieldPhase::EntryFade;
    field.PhaseFrames = 32;
    field.BlendLevel = 0x800000;
    screen.BlendZoom = 8832;
    field.State.InputFreeze = 4;

    ASSERT_FALSE(session.Frame());
    // The sprite engine's frame record while the kept picture is not copied.
    EXPECT_EQ(session.Field.Models.SpriteEngine.FrameValue, -0x40000);
    EXPECT_EQ(session.Field.Models.SpriteEngine.FrameFlag, 1);
    // The tick flipped the parity to 1: the back half is 0.
    EXPECT_EQ(field.State.FrameParity, 1);
    EXPECT_TRUE(screen.BlendOn);
    EXPECT_EQ(field.PhaseDrawMode, 0);
    EXPECT_EQ(screen.BlendLevels[0], 128);
    EXPECT_EQ(field.BlendLevel, 0x7C0000);
    EXPECT_EQ(screen.BlendZoom, 8864);
    // The tick is closed in this phase.
    EXPECT_EQ(field.State.InputFreeze, 3);
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(screen.BlendLevels[1], 124);
    EXPECT_EQ(screen.BlendZoom, 8896);
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(screen.BlendZoom, 8896);

    for (int frame = 3; frame < 31; ++frame)
        ASSERT_FALSE(session.Frame());
    EXPECT_EQ(field.Phase, EFieldPhase::EntryFade);
    EXPECT_EQ(field.PhaseFrames, 1);
    EXPECT_EQ(field.BlendLevel, 0x40000);
    // The level does not fall below 0 (a level of 1.0 left).
    field.BlendLevel = 0x10000;
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(screen.BlendLevels[1], 1);
    EXPECT_EQ(field.BlendLevel, 0);
    EXPECT_EQ(field.Phase, EFieldPhase::Running);
    EXPECT_TRUE(field.State.Entered);
    EXPECT_FALSE(field.State.Entering);
}

TEST(FieldFrameStepTest, AfterACopyTheEntryFadeLeavesTheBlendAlone)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    FFieldScreen& screen = field.State.Screen;
    field.Phase = EFieldPhase::EntryFade;
    field.EntryEffect = {1, 0, 1};
    field.PhaseFrames = 8;
    field.BlendLevel = 0x800000;
    screen.BlendLevels = {0x11, 0x22};
    for (int frame = 0; frame < 7; ++frame)
        ASSERT_FALSE(session.Frame());
    EXPECT_EQ(session.Field.Models.SpriteEngine.FrameValue, 255);
    EXPECT_EQ(field.Phase, EFieldPhase::EntryFade);
    EXPECT_EQ(screen.BlendLevels, (std::array<std::uint8_t, 2>{0x11, 0x22}));
    EXPECT_EQ(field.BlendLevel, 0x800000);
    EXPECT_EQ(screen.BlendZoom, 4096);
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(field.Phase, EFieldPhase::Running);
}

// --- The running frame and its tick ------------------------------------------------------------------------

TEST(FieldFrameStepTest, ARunningFrameTicksAndClosesTheTickOnce)
{
    FSessionFixture session;
    FFieldSession& field = session.Get();
    field.Phase = EFieldPhase::Running;
    field.State.InputFreeze = 4;
    session.Field.Seed = 1;
    const std::uint8_t parity = field.State.FrameParity;
    ASSERT_FALSE(session.Frame());
    EXPECT_EQ(field.State.Variables[40], 1);
    EXPECT_NE(field.State.FrameParity, parity);
    EXPECT_EQ(session.Field.Models.SpriteEngine.FrameValue, 255);
    EXPECT_EQ(session.Field.Models.SpriteEngine.FrameFlag, 1);
    EXPECT_EQ(field.State.InputFreeze, 3);
    EXPECT_EQ(session.Field.Seed, 1u * 1103515245u + 12345u);
    EXPECT_EQ(std::count(session.Music.Calls.begin(), session.Music.Calls.end(),
                         Support::FRecordingFieldMusic::FCall{"RunPending", {}}),
              1);
    EXPECT_EQ(field.Phase, EFieldPhase::Running);
}

TEST(FieldFrameStepTest, TheTickReturnsTheFirstFaultOfTheTickTheSpriteEngineOrTheClose)
{
    {
        FSessionFixture session;
        session.State().LeaderActor = 3;
        session.Get().LightsValid = true;
        session.Get().ViewValid = true;
        EXPECT_EQ(session.Get().RunFieldTick(255, true).ErrorText(),
                  "the field's leader 3 has no script state");
        // The lights were not taken.
        EXPECT_EQ(session.State().GearReturnLighting.Relight, 0u);
    }
    {
        FSessionFixture session;
        session.Field.Models.SpriteEngine.SetFault(SpriteFault::Stack, 0);
        session.State().InputFreeze = 2;
        EXPECT_EQ(session.Get().RunFieldTick(255, true).ErrorText(),
                  "sprite script: its stack goes past its 16 bytes");
        EXPECT_EQ(session.State().InputFreeze, 2);
    }
    {
        FSessionFixture session;
        session.Music.RunPendingError = FError("the field's song 9 cannot be read");
        EXPECT_FALSE(session.Get().RunFieldTick(255, false));
        EXPECT_EQ(session.Get().RunFieldTick(255, true).ErrorText(), "the field's song 9 cannot be read");
    }
}

// --- Lights
// --------------------------------------------------------------------------------------------------

FFixedTransform MatrixOf(std::int16_t a, std::int16_t b, std::int16_t c)
{
    FFixedTransform transform;
    transform.Matrix = {a, b, c, static_cast<std::int16_t>(a + 1), 0,
                        0, 0, 0, static_cast<std::int16_t>(c - 1)};
    return transform;
}

// A session whose map's lights the drawing builds, whose host view is held, and whose actor 0 is a lit
// map model (its kind flags without the system's drawing, draw kind 1).
struct FLitSession : FSessionFixture
{
    FLitSession()
    {
        Get().Map = std::make_unique<FFieldMap>();
        Drawing.Lights.LightMatrix = MatrixOf(4096, 100, -200);
        Drawing.Lights.ColourMatrix = MatrixOf(2048, 1024, 512);
        Drawing.Lights.BackColour = {16, 32, 48};
        Get().LightView.Points = {FShortVector{1, 2, 3}, FShortVector{4, 5, 6}, FShortVector{7, 8, 9}};
        Get().LightView.Value64 = 0xFFFFFFFE00000011ULL;
        Get().LightView.Value32 = 0x33;
        Get().ViewValid = true;
        State().Actors[0].Flags = 0;
        State().Actors[0].DrawKind = 1;
        State().Actors[0].Matrix = MatrixOf(4096, 0, 4096).Matrix;
    }
};

TEST(FieldFrameStepTest, TheLitActorLightsTheGearsWithTheMapsLights)
{
    FLitSession session;
    FFieldSession& field = session.Get();
    ASSERT_FALSE(field.RunFieldTick(255, false));
    // The lights come after the tick's own calls of the drawing.
    ASSERT_FALSE(session.Drawing.Log.empty());
    EXPECT_EQ(session.Drawing.Log.back(), "BuildFieldLights");

    // The light transform is the map's light matrix through the lit model, as the state finds it.
    const std::optional<FFixedTransform> lit =
        field.State.FindLitActorTransform(session.Drawing.Lights.LightMatrix);
    ASSERT_TRUE(lit);
    ASSERT_NE(*lit, *field.State.FindLitActorTransform(FFixedTransform::Identity()));
    EXPECT_EQ(field.LightTransform, *lit);
    EXPECT_EQ(field.LightColours, session.Drawing.Lights.ColourMatrix);
    EXPECT_EQ(field.LightBackColour, session.Drawing.Lights.BackColour);
    EXPECT_TRUE(field.LightsValid);

    // The gears' return lighting: the host's view, the light rows and the colour rows.
    const FGearSlotLightingBlock& lighting = field.State.GearReturnLighting;
    EXPECT_EQ(lighting.Relight, 1u);
    EXPECT_EQ(lighting.Geometry.Transform.Matrix, (std::array<std::int16_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(lighting.Geometry.Transform.Translation, (FLongVector{0x11, -2, 0x33}));
    EXPECT_EQ(lighting.Geometry.LightMatrix, *lit);
    EXPECT_EQ(lighting.Geometry.ColourMatrix, session.Drawing.Lights.ColourMatrix);
    EXPECT_EQ(lighting.Geometry.BackColour, session.Drawing.Lights.BackColour);
}

TEST(FieldFrameStepTest, WithoutALitActorOrAViewTheGearsGetNoLighting)
{
    {
        // No lit actor: the current transform stays and the lights are not valid.
        FLitSession session;
        session.State().Actors[0].DrawKind = 2;
        session.Get().LightTransform = MatrixOf(1, 2, 3);
        session.State().GearReturnLighting.Relight = 5;
        ASSERT_FALSE(session.Get().RunFieldTick(255, false));
        EXPECT_EQ(session.Get().LightTransform, MatrixOf(1, 2, 3));
        EXPECT_FALSE(session.Get().LightsValid);
        EXPECT_EQ(session.State().GearReturnLighting.Relight, 0u);
        EXPECT_EQ(session.State().GearReturnLighting.Geometry.LightMatrix, FFixedTransform{});
    }
    {
        // A lit actor but a view that changed: the lights are kept, the lighting stays zero.
        FLitSession session;
        session.Get().ViewValid = false;
        ASSERT_FALSE(session.Get().RunFieldTick(255, false));
        EXPECT_TRUE(session.Get().LightsValid);
        EXPECT_EQ(session.State().GearReturnLighting.Relight, 0u);
        EXPECT_EQ(session.State().GearReturnLighting.Geometry.ColourMatrix, FFixedTransform{});
    }
    {
        // Without a map there are no lights to build.
        FLitSession session;
        session.Get().Map.reset();
        ASSERT_FALSE(session.Get().RunFieldTick(255, false));
        EXPECT_FALSE(session.Get().LightsValid);
        EXPECT_EQ(std::find(session.Drawing.Log.begin(), session.Drawing.Log.end(), "BuildFieldLights"),
                  session.Drawing.Log.end());
    }
}

TEST(FieldFrameStepTest, OnAMapWithGearsTheGearsLightSearchAndTheScreensColoursLightThem)
{
    FLitSession session;
    FFieldSession& field = session.Get();
    Support::FFakeGearModels& gears = session.WithGearModels();
    field.State.GearCount = 1;
    field.ViewValid = false;
    FModelLightSlot& slot = gears.Lights[3];
    slot.Shown = true;
    slot.Visible = true;
    slot.LightRotation = MatrixOf(0, 4096, 0);
    slot.Joints.resize(2);
    slot.Joints[0].Drawn = true;
    slot.Joints[0].Transform = MatrixOf(2048, 0, 2048);
    FModelLightSetup& screenLight = field.State.Screen.Light;
    screenLight.LightMatrix = MatrixOf(300, 400, 500);
    screenLight.ColourMatrix = MatrixOf(10, 20, 30);
    screenLight.ColourMatrix.Translation = {7, 7, 7};
    screenLight.BackColour = {1, 2, 255};

    ASSERT_FALSE(field.RunFieldTick(255, false));
    const std::optional<FFixedTransform> gear = FindGearLightTransform(gears.Lights, screenLight);
    ASSERT_TRUE(gear);
    EXPECT_EQ(field.LightTransform, *gear);
    // The colours are the screen's light setup's, copied into a cleared geometry state.
    FFixedTransform colours;
    colours.Matrix = screenLight.ColourMatrix.Matrix;
    EXPECT_EQ(field.LightColours, colours);
    EXPECT_EQ(field.LightBackColour, (std::array<std::int32_t, 3>{16, 32, 4080}));
    EXPECT_TRUE(field.ViewValid);
    EXPECT_TRUE(field.LightsValid);
    const FGearSlotLightingBlock& lighting = field.State.GearReturnLighting;
    EXPECT_EQ(lighting.Relight, 1u);
    EXPECT_EQ(lighting.Geometry.LightMatrix, *gear);
    EXPECT_EQ(lighting.Geometry.ColourMatrix, colours);
    EXPECT_EQ(lighting.Geometry.BackColour, field.LightBackColour);

    // No gear joint drawn: the lit actor's transform of this tick stands, with the screen's colours.
    slot.Joints[0].Drawn = false;
    ASSERT_FALSE(field.RunFieldTick(255, false));
    EXPECT_EQ(field.LightTransform, *field.State.FindLitActorTransform(session.Drawing.Lights.LightMatrix));
    EXPECT_EQ(field.LightColours, colours);
}

TEST(FieldFrameStepTest, GearModelsOnAMapWithoutGearsLeaveTheLightsToTheMap)
{
    FLitSession session;
    FFieldSession& field = session.Get();
    Support::FFakeGearModels& gears = session.WithGearModels();
    gears.Lights[0].Shown = true;
    gears.Lights[0].Visible = true;
    gears.Lights[0].Joints.resize(1);
    gears.Lights[0].Joints[0].Drawn = true;
    field.ViewValid = false;
    ASSERT_FALSE(field.RunFieldTick(255, false));
    EXPECT_EQ(field.LightColours, session.Drawing.Lights.ColourMatrix);
    EXPECT_FALSE(field.ViewValid);
    EXPECT_EQ(field.State.GearReturnLighting.Relight, 0u);
}

} // namespace
} // namespace Varnoth
