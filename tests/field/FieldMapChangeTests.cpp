// The map change: when a requested change may start, the members the fresh field carries from the old
// one, and the change through the session from a running field on one map to a second map of the disc,
// with each transition's phases, blend and fades, the transitions past the console's, the leader's fault
// and a destination the disc lacks.

#include "core/field/FieldSession.h"

#include "core/field/FieldMap.h"
#include "core/input/PadQueue.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "core/text/MessageWindow.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/RecordingFieldNotices.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/field/SessionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// --- When a change may start ------------------------------------------------------------------------------

// A field that asks for a change to map 5 on a map word with the riding bits set, the destination
// already seen and nothing to wait for.
std::unique_ptr<FFieldState> ReadyToChange()
{
    auto state = std::make_unique<FFieldState>();
    // The third stop byte is the request itself; the first two do not ask for a map change.
    state->StopScripts[2] = 1;
    state->MapWord = 0xC005;
    // Without this the first ask would merely note the destination and answer false, and every
    // case would fail for the wrong reason.
    state->SeenDestination = 5;
    return state;
}

TEST(FieldMapChangeTest, AChangeWaitsForTheSongThePartyTheExtraAnimationsAndTheFade)
{
    struct FCase
    {
        const char* Name;
        // The lambdas capture nothing and so convert to plain function pointers; whatever a case
        // changes has to come in through the two parameters.
        void (*Set)(FFieldState&, Support::FRecordingFieldMusic&);
        bool Ready;
    };
    const FCase cases[] = {
        {"nothing to wait for", [](FFieldState&, Support::FRecordingFieldMusic&) {}, true},
        {"no change requested", [](FFieldState& s, Support::FRecordingFieldMusic&) { s.StopScripts[2] = 0; },
         false},
        {"only the other stop bytes",
         [](FFieldState& s, Support::FRecordingFieldMusic&) {
             s.StopScripts = {1, 1, 0};
         },
         false},
        {"a song loading", [](FFieldState&, Support::FRecordingFieldMusic& m) { m.Pending = true; }, false},
        {"extra animations loading",
         [](FFieldState& s, Support::FRecordingFieldMusic&) { s.ExtAnimWait = 1; }, false},
        {"a party member joining",
         [](FFieldState& s, Support::FRecordingFieldMusic&) { s.PartyJoinWait = 1; }, false},
        {"the screen fade running",
         [](FFieldState& s, Support::FRecordingFieldMusic&) { s.Screen.Fades[0].Frames = 1; }, false},
        {"the scripts' colour fade running",
         [](FFieldState& s, Support::FRecordingFieldMusic&) { s.Screen.Fades[1].Frames = 9; }, true},
    };
    for (const FCase& c : cases)
    {
        // Each case starts from a new state, since Set leaves its wait behind and would otherwise
        // hold back the cases after it.
        std::unique_ptr<FFieldState> state = ReadyToChange();
        Support::FRecordingFieldMusic music;
        state->SoundPlayer = &music;
        c.Set(*state, music);
        EXPECT_EQ(state->IsMapChangeReady(), c.Ready) << c.Name;
        // Asking again about a destination already seen does not disturb the note, whether the
        // answer is yes or no.
        EXPECT_EQ(state->SeenDestination, 5) << c.Name;
    }
}

TEST(FieldMapChangeTest, ADestinationFirstSeenWaitsUntilTheNextAsk)
{
    std::unique_ptr<FFieldState> state = ReadyToChange();
    // With -1 no destination has been seen yet. The first ask stores 5 and answers false; the
    // second finds 5 already there and answers true.
    state->SeenDestination = -1;
    EXPECT_FALSE(state->IsMapChangeReady());
    EXPECT_EQ(state->SeenDestination, 5); // the map number only, not the riding bits
    EXPECT_TRUE(state->IsMapChangeReady());

    // Another destination is a first sight again.
    state->MapWord = 6;
    EXPECT_FALSE(state->IsMapChangeReady());
    EXPECT_TRUE(state->IsMapChangeReady());

    // A destination asked for while a song loads is not seen: the change waits a frame after the song too.
    Support::FRecordingFieldMusic music;
    state->SoundPlayer = &music;
    state->MapWord = 7;
    music.Pending = true;
    EXPECT_FALSE(state->IsMapChangeReady());
    // The song is checked before the destination is noted, so the note still says 6. That is why
    // the first ask after the song answers false and stores 7, and only the second answers true.
    EXPECT_EQ(state->SeenDestination, 6);
    music.Pending = false;
    EXPECT_FALSE(state->IsMapChangeReady());
    EXPECT_TRUE(state->IsMapChangeReady());
}

// --- What the fresh field carries --------------------------------------------------------------------------

// Distinctive values in every member and part of a member that a map change carries.
void FillCarried(FFieldState& s)
{
    // The values go into both the old field and the expected one, so the two can differ only by
    // what the carry itself changes. This must run before FillLeft, which writes through the
    // window text created here.
    s.PartyCharacters = {4, 7, 2};

    FFieldCamera& camera = s.Camera;
    camera.ExtraPoints = {FLongVector{1, 2, 3}, FLongVector{4, 5, 6}, FLongVector{7, 8, 9},
                          FLongVector{10, 11, 12}};
    // A path carries its position and step but not its FramesLeft, which FillLeft sets. The zoom,
    // elevation and distance animations are split the same way between value and step here and
    // Frames there.
    camera.TargetPath.Position = {100, 200, 300};
    camera.TargetPath.Step = {-1, -2, -3};
    camera.EyePath.Position = {400, 500, 600};
    camera.EyePath.Step = {-4, -5, -6};
    camera.ZoomAnimation.Value = 0x11000;
    camera.ZoomAnimation.Step = 17;
    camera.ElevationAnimation.Value = 0x22000;
    camera.ElevationAnimation.Step = 18;
    camera.DistanceAnimation.Value = 0x33000;
    camera.DistanceAnimation.Step = 19;
    camera.ScriptYaw = 1111;
    camera.ScriptPitch = 2222;
    camera.ScriptDistance = 3333;
    camera.FrameCounter = 44;
    camera.CatchUpCounter = 55;
    camera.ShakeFrames = 66;
    camera.Pitch = -77;

    s.Encounter.Countdown = 88;
    s.EncounterWeights.fill(9);
    s.BattleNumber = 12;
    s.BattleResult = 3;
    s.MapChangePending = 1;

    // Only the first two stop bytes carry. The third is the request for the change, and carrying
    // it would ask the fresh field to change maps again.
    s.StopScripts[0] = 1;
    s.StopScripts[1] = 1;
    s.BattleRequest.BattleKindCopy = 6;
    s.BattleRequest.Arena = 1;
    s.BattleRequest.ArenaBytes = {1, 2, 3, 4, 5, 6};
    s.ProgramRequested = 2;
    s.BattleRequest.Program = 0x1234;

    // The bytes count up from 1, so a shifted copy shows. Bytes 24 and 25 hold 25 and 26 here and
    // are the two that the carry replaces.
    for (std::size_t b = 0; b < s.MovieParams.size(); ++b)
        s.MovieParams[b] = static_cast<std::uint8_t>(b + 1);

    s.ButtonLatch = 0x0840;
    s.OnFoot = 1;

    FFieldMessageWindow& window = s.MessageWindows[2];
    window.InUse = true;
    window.Order = 0;
    window.Pinned = true;
    window.Owner = 3;
    window.MessageNumber = 7;
    window.OpenFrames = 5;
    window.Flags = 0x81;
    window.X = 40;
    window.Y = 50;
    window.Box = {1, 2, 3, 4};
    window.WaitingForInput = true;
    // The text has to exist before FillLeft points its spans into the old map's messages.
    window.Text.emplace(20, 2);
    s.MessageSpeed = 3;
    s.OpenWindowMask = 0x4;
    s.FacePortraits[1] = {9, 1, 123};
    s.FaceSlotNext = 2;
    s.FaceStamp = 99;
    s.WindowBlinkCounter = 13;
    s.WindowBlinkPhase = 1;
    s.Entering = true;
    s.TextOptions.TextSpeed = 2;
    s.TextOptions.AutoAdvance = 3;
    s.TextOptions.NumberText = {1, 2, 3};
    s.TextOptionsWord = 0xABCD;

    s.WindowsOpenedThisFrame = 2;

    s.Particles.Emitters[3].ParticleCount = 12;
    s.Particles.Emitters[7].Picture = 5;
    s.Particles.Owner = 4;
    s.Particles.Kind = 5;
    s.Particles.ParamA = 6;
    s.Particles.ParamB = 7;
    s.Particles.EmitterIndex = 3;

    s.Timer = {1234, 1, {7, 8, 9}};

    FFieldScreen& screen = s.Screen;
    // Of a fade only the colour steps carry; its colour, mode, frames and active flag belong to
    // the part left behind.
    screen.Fades[0].StepRed = -10;
    screen.Fades[0].StepGreen = -11;
    screen.Fades[0].StepBlue = -12;
    screen.Fades[1].StepRed = 20;
    screen.Fades[1].StepGreen = 21;
    screen.Fades[1].StepBlue = 22;
    screen.BlendOn = true;
    screen.BlendTranslucent = true;
    screen.BlendHidden = false;
    screen.BlendLevels = {33, 44};
    screen.BlendZoom = 6000;
    screen.CaptureNumber = 17;
    screen.HudAngle = 300;
    screen.HighResolution = true;
    // The light and colour matrices carry their translation alone. FillLeft changes entries of the
    // matrices themselves, which must not come along.
    screen.Light.LightMatrix.Translation = {0x10001, -2, 3};
    screen.Light.ColourMatrix.Translation = {4, 0x50005, -6};
    // The actor numbers 2 and 0 name actors of the old map. The carry sets them to -1 and keeps
    // the rest of the light.
    screen.PointLights[0] = {2, {1, 2, 3}, {4, 5, 6}, 700, {8, 9, 10}};
    screen.PointLights[2] = {0, {11, 12, 13}, {14, 15, 16}, 1700, {18, 19, 20}};
    screen.VramBackupHeld = true;

    s.GearLastAnimations = {1, 2, 3, 4};
    s.GearTexturePageOffsets = {5, 6, 7, 8};

    // Of the move settings only this third one carries; FillLeft sets the first two.
    s.MoveSettings[2] = 0x77;
    s.TalkReady = true;
    // Four different bytes show how much of the value survives: the carry keeps the low byte,
    // 0x78.
    s.MenuKind = 0x12345678;
    s.MenuCount = 9;
    s.MovieFrame = 321;
}

// Distinctive values in members and parts of members that a map change leaves behind, the views of the
// old map's messages among them.
void FillLeft(FFieldState& s, const FMessageTable& messages, const FFieldMessageOverrides& overrides)
{
    // These members are given values unlike a fresh field's where the comparison can see them, so
    // that one carried by mistake shows as a difference.
    s.MapWord = 9;
    s.MapNumber = 9;
    s.Variables[5] = 55;
    s.PartyActors = {0, 1, 2};
    s.LeaderActor = 2;
    s.Camera.Eye = {1, 1, 1};
    s.Camera.TargetPath.FramesLeft = 5;
    s.Camera.EyePath.FramesLeft = 6;
    s.Camera.ZoomAnimation.Frames = 7;
    s.Camera.ElevationAnimation.Frames = 8;
    s.Camera.DistanceAnimation.Frames = 9;
    s.Camera.ShakeOn = 1;
    s.Camera.ShakeAmplitude = {3, 3, 3};
    s.Camera.Yaw = 100;
    s.Encounter.Period = 3;
    s.Encounter.Count = 2;
    s.Encounter.Ticks[0] = 4;
    s.BattleIsRandom = 1;
    s.StopScripts[2] = 1;
    s.BattleRequest.Pending = 1;
    s.BattleRequest.ThenMap = 1;
    s.PendingMenu = 0x81;
    s.Screen.FogOn = 1;
    s.Screen.FadedOut = false;
    s.Screen.Fades[0].Red = 0x4000;
    s.Screen.Fades[0].Active = true;
    s.Screen.Fades[0].Frames = 3;
    s.Screen.Fades[1].Mode = 1;
    s.Screen.Light.LightMatrix.Matrix[0] = 99;
    s.Screen.Light.ColourMatrix.Matrix[4] = 98;
    s.Screen.Light.BackColour = {1, 2, 3};
    s.Screen.Requests.push_back(FVramRequest{});
    s.Screen.Backdrop.On = 1;
    s.Particles.Effects[3].Running = 1;
    s.Particles.Effects[3].Owner = 2;
    s.MovieMode = 2;
    s.GearCount = 2;
    s.GearModelWords = {2, 4, 0, 0};
    s.PadButtons = 0x10;
    s.TransitionKind = 5;
    s.TransitionFrames = 9;
    s.SeenDestination = 9;
    s.FrameParity = 1;
    s.MoveSettings[0] = 7;
    s.MoveSettings[1] = 8;
    s.InputFreeze = 2;
    s.Entered = true;
    s.Messages = messages;
    s.MessageOverrides = &overrides;
    // The same window is used that FillCarried opened: the window itself carries, but its three
    // views of the message must arrive empty.
    FFieldMessageWindow& window = s.MessageWindows[2];
    const FByteSpan text = messages.GetMessage(0);
    window.Message = text;
    window.Text->Typed = {EWindowText::Span, text};
    window.Text->Outer = {EWindowText::Span, text};
}

FBytes OneMessageTable()
{
    const std::optional<FBytes> text = EncodeMessageText("Old map");
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns one. On a failure value_or lets the function go on with empty bytes.
    EXPECT_TRUE(text.has_value());
    const std::vector<FEncodedMessage> messages{{text.value_or(FBytes{}), 20, 1}};
    const std::optional<FBytes> table = MakeMessageTable(messages);
    EXPECT_TRUE(table.has_value());
    return table.value_or(FBytes{});
}

TEST(FieldMapChangeTest, TheFreshFieldTakesExactlyTheCarriedMembersAndNoViewOfTheOldMap)
{
    // The parsed table and the spans taken from it look into these bytes, so they are declared
    // first and outlive both fields.
    const FBytes table = OneMessageTable();
    TResult<FMessageTable> messages = FMessageTable::Parse(table);
    ASSERT_TRUE(messages) << messages.ErrorText();
    const FFieldMessageOverrides overrides;

    auto old = std::make_unique<FFieldState>();
    FillCarried(*old);
    // The order matters: FillLeft dereferences the text of window 2, which FillCarried creates.
    FillLeft(*old, *messages, overrides);
    auto fresh = std::make_unique<FFieldState>();
    old->CarryOverInto(*fresh);

    // What a fresh field with the carried values looks like, with what the carry changes on the way.
    auto expected = std::make_unique<FFieldState>();
    // FillLeft is left out on purpose of the comparison: everything it sets must be absent from
    // the fresh field, which otherwise differs from this one.
    FillCarried(*expected);
    expected->MovieParams[24] = 255;
    expected->MovieParams[25] = 0;
    // The carry unbinds all the lights, not just the two that were filled.
    for (FFieldPointLight& light : expected->Screen.PointLights)
        light.ActorIndex = -1;
    expected->MenuKind = 0x78;
    EXPECT_EQ(Support::FirstFieldStateDifference(*expected, *fresh), std::nullopt);

    // The members the comparison does not name.
    EXPECT_EQ(fresh->TextOptions.TextSpeed, 2);
    EXPECT_EQ(fresh->TextOptions.AutoAdvance, 3);
    EXPECT_EQ(fresh->TextOptions.NumberText, (FBytes{1, 2, 3}));
    EXPECT_EQ(fresh->MessageWindows[2].Flags, 0x81);
    EXPECT_EQ(fresh->MessageWindows[2].MessageNumber, 7);
    ASSERT_TRUE(fresh->MessageWindows[2].Text);
    EXPECT_EQ(fresh->MessageWindows[2].Text->Width, old->MessageWindows[2].Text->Width);

    // Nothing of the fresh field looks into the old map's messages.
    EXPECT_FALSE(fresh->Messages.has_value());
    EXPECT_EQ(fresh->MessageOverrides, nullptr);
    // A window's text may carry, but a span left in it would point into the old map's message
    // bytes, which do not belong to the new field.
    for (const FFieldMessageWindow& window : fresh->MessageWindows)
    {
        EXPECT_TRUE(window.Message.empty());
        if (window.Text)
        {
            EXPECT_TRUE(window.Text->Typed.Span.empty());
            EXPECT_TRUE(window.Text->Outer.Span.empty());
        }
    }
    // The old field keeps its own.
    EXPECT_FALSE(old->MessageWindows[2].Message.empty());
    // The carry changes the actor number in the fresh copy alone; the source still names actor 2.
    EXPECT_EQ(old->Screen.PointLights[0].ActorIndex, 2);
}

// --- The change through the session ------------------------------------------------------------------------

constexpr std::int32_t FromMap = Support::SmallestMapNumber;
constexpr std::int32_t ToMap = 3;
// The destination's walker starts here rather than in the middle of the square.
constexpr std::int16_t DestinationStartX = 64;
constexpr std::int16_t DestinationStartZ = 192;

FBytes DestinationArchive()
{
    Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
    // The start position differs from the source map's, so reading it back from the leader shows
    // that the destination's own actor was loaded.
    spec.Actors = {Support::MakeActorDefinition(FieldDefinitionWithoutModel, 0, DestinationStartX, 0,
                                                DestinationStartZ)};
    return Support::WriteFieldArchive(spec);
}

// A session running on the smallest map (map 1) of a disc that holds a second map (map 3): the entry's
// fade has run out.
class FMapChangeField
{
  public:
    // The notice list is kept as a plain pointer and must outlive the fixture, so tests declare it
    // first. Without one the session has nowhere to put a notice.
    explicit FMapChangeField(IFieldNotices* notices = nullptr)
        : Field(Support::MakeSmallestMapArchive(), FromMap, std::nullopt, {{ToMap, DestinationArchive()}})
    {
        Field.Environment.Notices = notices;
        // A constructor cannot use ASSERT, so a failed entry is thrown; GoogleTest reports the
        // exception as a failure of the test that built the fixture.
        if (FOptionalError error = Field.Enter())
            throw std::runtime_error(error->What());
        // The entry ends with a fade of its own. Running it out first keeps its fade and restore
        // from being taken for those of the map change.
        if (RunUntilRunning() < 0)
            throw std::runtime_error("the entry does not end");
    }

    FFieldSession& Session() { return Field.Session(); }
    FFieldState& State() { return Field.State(); }

    // The request a script's ChangeMapTransition leaves.
    void Ask(std::uint32_t transition, std::int32_t frames, std::uint32_t map = ToMap)
    {
        // A direct call of RequestMapChange takes this request at once. Through Step it passes the
        // readiness check first, which spends one frame on seeing the destination.
        State().MapWord = map;
        State().StopScripts[2] = 1;
        State().TransitionKind = transition;
        State().TransitionFrames = frames;
        // The request is taken in a frame whose step has emptied the last frame's queues.
        State().Screen.BeginFrame();
    }

    // Frames until the session runs again: their number, or -1 after a fault or 100 frames.
    int RunUntilRunning()
    {
        // Frames count from 1, so a result of 4 means that the fourth step ended with the field
        // running. The limit keeps a change that does not end from hanging the test.
        for (int frame = 1; frame <= 100; ++frame)
        {
            if (FOptionalError error = Field.Step())
            {
                ADD_FAILURE() << error->What();
                return -1;
            }
            if (Session().Phase == EFieldPhase::Running)
                return frame;
        }
        return -1;
    }

    // Whether this frame's requests restore the kept area's backup.
    bool RestoreQueued()
    {
        // The list covers one frame, so this has to be asked straight after the step, or the
        // request, that ended the change; one step later the restore is gone.
        const std::vector<FVramRequest>& requests = State().Screen.Requests;
        return std::any_of(requests.begin(), requests.end(),
                           [](const FVramRequest& request) { return request.Kind == 4; });
    }

    // The field ran again on the destination, with the default transition for the next change.
    void ExpectRunningOnTheDestination(const std::string& name)
    {
        EXPECT_EQ(Session().Phase, EFieldPhase::Running) << name;
        EXPECT_EQ(State().MapNumber, ToMap) << name;
        EXPECT_EQ(Field.LeaderPosition().X, DestinationStartX) << name;
        EXPECT_EQ(Field.LeaderPosition().Z, DestinationStartZ) << name;
        // Whatever transition the script asked for, the new field starts again with transition 2
        // over 32 frames. The requested values must not carry over.
        EXPECT_EQ(State().TransitionKind, 2u) << name;
        EXPECT_EQ(State().TransitionFrames, 32) << name;
        EXPECT_TRUE(State().Entered) << name;
        EXPECT_FALSE(State().Entering) << name;
        // A request that is still set here would start the change again on the destination.
        EXPECT_EQ(State().StopScripts[2], 0) << name;
        EXPECT_FALSE(State().Screen.VramBackupHeld) << name;
    }

    Support::FFieldSessionFixture Field;
};

TEST(FieldMapChangeTest, EachTransitionRunsItsOwnPhaseAndBlend)
{
    // Every change takes 3 frames. The blend before the request holds values that no transition sets, so
    // that what a transition leaves alone shows.
    constexpr std::int32_t Frames = 3;
    constexpr std::array<std::uint8_t, 2> LevelsBefore{7, 9};
    constexpr std::int32_t ZoomBefore = 5000;
    constexpr std::uint32_t CaptureBefore = 40;
    struct FCase
    {
        std::uint32_t Transition;
        // Transitions 0, 1 and 6 fade out on the old map and change afterwards; 2 to 5 change
        // first and then show the kept picture over the new map.
        EFieldPhase Phase;
        int PhaseFrames; // until the field runs again
        bool BacksUp;    // the kept area's backup, and its restore at the end
        std::uint32_t Captures;
        bool Translucent;
        bool Hidden;
        bool Blend;             // the phase shows the blend
        bool Entering;          // right after the request
        std::uint16_t FadeMode; // of the fade-out and the fade-in after the change; 0 none
        std::int16_t FadeInFrames;
    };
    // Two lengths do not follow the 3 frames asked for. Transitions 3 and 5 take 4 frames whatever
    // is asked, as the tests with 32 and with 0 frames show too. Transition 1 fades in over one
    // frame more than asked, so 3 gives 4.
    const FCase cases[] = {
        {0, EFieldPhase::MapChangeOut, 3, true, 1, false, true, true, false, 2, 3},
        {1, EFieldPhase::MapChangeOut, 3, true, 1, false, true, true, false, 1, 4},
        {2, EFieldPhase::MapChangeIn, 3, true, 1, true, true, true, true, 2, 3},
        {3, EFieldPhase::MapChangeIn, 4, true, 1, false, true, true, false, 0, 0},
        {4, EFieldPhase::MapChangeIn, 3, true, 0, true, false, true, true, 2, 3},
        {5, EFieldPhase::MapChangeIn, 4, true, 1, false, true, true, false, 0, 0},
        {6, EFieldPhase::MapChangeOut, 3, false, 0, false, false, false, false, 2, 3},
    };
    for (const FCase& c : cases)
    {
        const std::string name = "transition " + std::to_string(c.Transition);
        FMapChangeField field;
        // This reference is for the field before the request. Once a change has gone through,
        // State() is the destination's field, so the checks below fetch the screen again.
        FFieldScreen& before = field.State().Screen;
        ASSERT_FALSE(before.VramBackupHeld) << name;
        before.BlendTranslucent = false;
        before.BlendHidden = false;
        before.BlendLevels = LevelsBefore;
        before.BlendZoom = ZoomBefore;
        before.CaptureNumber = CaptureBefore;
        field.Ask(c.Transition, Frames);

        bool waiting = false;
        // RequestMapChange reports a failure through its result and sets waiting when a phase has
        // taken over the following frames.
        ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt) << name;
        EXPECT_TRUE(waiting) << name;
        EXPECT_EQ(field.Session().Phase, c.Phase) << name;
        EXPECT_EQ(field.Session().MapChangeTransition, c.Transition) << name;
        const bool fadesOut = c.Phase == EFieldPhase::MapChangeOut;
        // The fading transitions change at the end of their phase, the others at once.
        EXPECT_EQ(field.State().MapNumber, fadesOut ? FromMap : ToMap) << name;
        const FFieldScreen& screen = field.State().Screen;
        EXPECT_EQ(screen.VramBackupHeld, c.BacksUp) << name;
        // The number goes from 40 to 41 where the transition takes a new capture; transitions 4
        // and 6 take none and leave it at 40.
        EXPECT_EQ(screen.CaptureNumber, CaptureBefore + c.Captures) << name;
        EXPECT_EQ(screen.BlendTranslucent, c.Translucent) << name;
        EXPECT_EQ(screen.BlendHidden, c.Hidden) << name;
        // Transition 6 works by the fade alone, so the levels 7 and 9 and the zoom 5000 set above
        // must still be there. The others reset them to 128 and 4096.
        const bool held = c.Transition != 6;
        EXPECT_EQ(screen.BlendLevels, held ? (std::array<std::uint8_t, 2>{128, 128}) : LevelsBefore) << name;
        EXPECT_EQ(screen.BlendZoom, held ? 4096 : ZoomBefore) << name;
        EXPECT_EQ(field.State().Entering, c.Entering) << name;
        if (fadesOut)
        {
            EXPECT_EQ(screen.Fades[0].Mode, c.FadeMode) << name;
            EXPECT_TRUE(screen.Fades[0].Active) << name;
        }
        else if (c.FadeMode != 0)
        {
            // The level is 16.16 fixed point: 0x800000 is 128.0, the full level that the two
            // screen halves also start from. The map has already changed, so its fade-in runs
            // during the blend.
            EXPECT_EQ(field.Session().BlendLevel, 0x800000) << name;
            EXPECT_EQ(screen.Fades[0].Mode, c.FadeMode) << name;
            EXPECT_EQ(screen.Fades[0].Frames, c.FadeInFrames) << name;
            EXPECT_FALSE(screen.FadedOut) << name;
        }
        else
            EXPECT_FALSE(screen.Fades[0].Active) << name;

        // One step fewer than the phase's length: with 3 frames, two steps stay in the phase and
        // the third, below, must leave it.
        for (int frame = 1; frame < c.PhaseFrames; ++frame)
        {
            ASSERT_EQ(field.Field.Step(), std::nullopt) << name << ", frame " << frame;
            EXPECT_EQ(field.Session().Phase, c.Phase) << name << ", frame " << frame;
            EXPECT_EQ(field.State().Screen.BlendOn, c.Blend) << name << ", frame " << frame;
            EXPECT_EQ(field.Session().PhaseDrawMode, fadesOut ? 1 : 0) << name << ", frame " << frame;
        }
        ASSERT_EQ(field.Field.Step(), std::nullopt) << name;
        field.ExpectRunningOnTheDestination(name);
        EXPECT_EQ(field.RestoreQueued(), c.BacksUp) << name;
        if (fadesOut)
        {
            // The new field fades in from the change on.
            const FFieldFade& fade = field.State().Screen.Fades[0];
            EXPECT_TRUE(fade.Active) << name;
            EXPECT_EQ(fade.Mode, c.FadeMode) << name;
            EXPECT_EQ(fade.Frames, c.FadeInFrames) << name;
        }
    }
}

TEST(FieldMapChangeTest, TransitionTwoBlendsThePictureAwayWhileItGrows)
{
    FMapChangeField field;
    // With 32 frames the level falls by 0x800000 / 32 = 0x40000 a frame, a whole 4, so the
    // expected values need no rounding.
    field.Ask(2, 32);
    bool waiting = false;
    ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt);
    ASSERT_EQ(field.Session().Phase, EFieldPhase::MapChangeIn);

    // Each frame the half the tick's parity does not show takes the level, 4 less a frame from 128, and
    // the zoom grows by 32 (150 frames would reach 8,896).
    for (int frame = 0; frame < 32; ++frame)
    {
        ASSERT_EQ(field.Field.Step(), std::nullopt) << frame;
        const FFieldScreen& screen = field.State().Screen;
        // With parity 1 half 0 is written, and with parity 0 half 1. The other half keeps the
        // level from the frame before.
        const std::size_t written = (field.State().FrameParity + 1u) & 1u;
        // The level is written before it is lowered: the last frame writes 128 - 4 * 31 = 4, while
        // the session's own level already reaches 0.
        EXPECT_EQ(screen.BlendLevels[written], 128 - 4 * frame) << frame;
        EXPECT_EQ(screen.BlendZoom, 4096 + 32 * (frame + 1)) << frame;
        EXPECT_EQ(field.Session().BlendLevel, 0x800000 - 0x40000 * (frame + 1)) << frame;
        EXPECT_EQ(field.Session().Phase, frame < 31 ? EFieldPhase::MapChangeIn : EFieldPhase::Running)
            << frame;
    }
    // The 32 steps of 32 add 1024 to the starting 4096, and the value is still there after the
    // change has ended.
    EXPECT_EQ(field.State().Screen.BlendZoom, 5120);
    EXPECT_EQ(field.Session().BlendLevel, 0);
    field.ExpectRunningOnTheDestination("transition 2");
}

TEST(FieldMapChangeTest, TransitionSixLeavesTheBackupAndTheBlendAlone)
{
    FMapChangeField field;
    FFieldScreen& screen = field.State().Screen;
    screen.BlendHidden = false;
    // Levels other than the 128 used by the other transitions, so a reset would show at the end of
    // the test.
    screen.BlendLevels = {1, 2};
    field.Ask(6, 2);
    bool waiting = false;
    ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt);
    // Kind 3 is the request that saves the kept area, and kind 4, which RestoreQueued looks for,
    // brings it back. Transition 6 must queue neither.
    const std::vector<FVramRequest>& requests = field.State().Screen.Requests;
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                             [](const FVramRequest& request) { return request.Kind == 3; }));
    EXPECT_FALSE(field.State().Screen.VramBackupHeld);

    // The parity is taken before the step, since the phase has to keep flipping it although the
    // field's scripts are not in the running phase.
    const std::uint8_t parity = field.State().FrameParity;
    ASSERT_EQ(field.Field.Step(), std::nullopt);
    EXPECT_FALSE(field.State().Screen.BlendOn);
    EXPECT_EQ(field.State().FrameParity, parity ^ 1);
    EXPECT_EQ(field.State().Screen.Fades[0].Frames, 1); // the fade-out steps with the phase
    ASSERT_EQ(field.Field.Step(), std::nullopt);
    field.ExpectRunningOnTheDestination("transition 6");
    EXPECT_FALSE(field.RestoreQueued());
    EXPECT_FALSE(field.State().Screen.BlendOn);
    EXPECT_FALSE(field.State().Screen.BlendHidden);
    // The blend settings are among the members that carry, so the values must survive the move
    // into the new field as well as the fade.
    EXPECT_EQ(field.State().Screen.BlendLevels, (std::array<std::uint8_t, 2>{1, 2}));
}

TEST(FieldMapChangeTest, TransitionFiveCopiesThePictureOutsideTheKeptArea)
{
    FMapChangeField field;
    field.Ask(5, 32);
    bool waiting = false;
    ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt);
    const FFieldScreen& screen = field.State().Screen;
    // The source spans x 704 to 1023 and y 256 to 510, so its right edge takes in the kept area,
    // which starts at x 960.
    FVramRequest copy;
    copy.Kind = 0;
    copy.X = 704;
    copy.Y = 256;
    copy.Width = 320;
    copy.Height = 255;
    copy.TargetX = 320;
    copy.TargetY = 255;
    copy.Brightness = 128;
    // The backup that the old field queued goes ahead of the new field's copy: the drawing saves the
    // kept area before the change's end restores it.
    FVramRequest backup;
    backup.Kind = 3;
    backup.X = 960;
    backup.Y = 256;
    backup.Width = 64;
    backup.Height = 256;
    backup.Brightness = 128;
    // Comparing whole lists checks the order and that nothing else is queued. The requests count
    // among the members that a carry leaves behind, yet the old field's backup has to be found in
    // the new field's queue; losing it would leave the later restore without its saved picture.
    EXPECT_EQ(screen.Requests, (std::vector<FVramRequest>{backup, copy}));
    EXPECT_TRUE(screen.VramBackupHeld);
    // The copy's target (x 320 to 639) lies left of the kept area: the kept picture is still the field's.
    EXPECT_TRUE(screen.BlendHidden);
}

TEST(FieldMapChangeTest, WithoutFramesTheFadingAndBlendingTransitionsChangeInTheRequestStep)
{
    struct FCase
    {
        std::uint32_t Transition;
        std::int32_t Frames;
        bool Waits;
        std::uint16_t FadeMode; // of the fade-in the change starts; 0 none
        std::int16_t FadeFrames;
    };
    // A fade over no frames steps by the console's division by 0: 1 toward black from white.
    const FCase cases[] = {
        {0, 0, false, 2, 0}, {0, -1, false, 2, -1}, {1, 0, false, 1, 1}, {2, 0, false, 2, 0},
        {3, 0, true, 0, 0},  {4, 0, false, 2, 0},   {5, 0, true, 0, 0},  {6, 0, false, 2, 0},
    };
    for (const FCase& c : cases)
    {
        const std::string name =
            "transition " + std::to_string(c.Transition) + " over " + std::to_string(c.Frames) + " frames";
        FMapChangeField field;
        field.Ask(c.Transition, c.Frames);
        // Starting from true shows that the request clears the flag itself when there is nothing
        // to wait for.
        bool waiting = true;
        ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt) << name;
        EXPECT_EQ(waiting, c.Waits) << name;
        EXPECT_EQ(field.State().MapNumber, ToMap) << name;
        const FFieldFade& fade = field.State().Screen.Fades[0];
        EXPECT_EQ(fade.Active, c.FadeMode != 0) << name;
        if (c.FadeMode != 0)
        {
            EXPECT_EQ(fade.Mode, c.FadeMode) << name;
            EXPECT_EQ(fade.Frames, c.FadeFrames) << name;
            EXPECT_EQ(fade.StepRed, c.Frames == 0 ? 1 : 0x10000) << name;
        }
        if (c.Waits)
        {
            EXPECT_EQ(field.Session().Phase, EFieldPhase::MapChangeIn) << name;
            EXPECT_EQ(field.RunUntilRunning(), 4) << name;
        }
        else
        {
            // The request step ends the change itself.
            EXPECT_EQ(field.Session().Phase, EFieldPhase::Running) << name;
            // RequestMapChange is called here without the session step around it, so the test
            // calls FinishMapChange by hand before it looks for the restore and the running
            // destination.
            EXPECT_EQ(field.Session().FinishMapChange(), std::nullopt) << name;
            EXPECT_EQ(field.RestoreQueued(), c.Transition != 6) << name;
        }
        field.ExpectRunningOnTheDestination(name);
    }
}

TEST(FieldMapChangeTest, AReadyChangeWithoutFramesEndsInTheFrameThatTookIt)
{
    FMapChangeField field;
    field.Ask(0, 0);
    // The first running frame sees the destination, the second takes it and runs on the new map.
    ASSERT_EQ(field.Field.Step(), std::nullopt);
    EXPECT_EQ(field.State().MapNumber, FromMap);
    EXPECT_EQ(field.State().SeenDestination, ToMap);
    // Over 0 frames the request does not wait, so taking it, loading the map and ending the change
    // all fall into this one step.
    ASSERT_EQ(field.Field.Step(), std::nullopt);
    field.ExpectRunningOnTheDestination("transition 0 over 0 frames");
}

TEST(FieldMapChangeTest, ATransitionPastTheSevenRunsAsThreeWhenTheNoticeListTakesTheNotice)
{
    Support::FRecordingFieldNotices notices;
    FMapChangeField field(&notices);
    // The session goes to map 3 and then back to map 1, so the second change starts from a field
    // that was itself reached by a change.
    for (const std::uint32_t map : {ToMap, FromMap})
    {
        field.Ask(7, 32, map);
        bool waiting = false;
        ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt) << map;
        EXPECT_TRUE(waiting) << map;
        // The number 7 is replaced before the phase is chosen, so the phase, the blend and the
        // length of 4 frames are those of transition 3, not the 32 frames asked for.
        EXPECT_EQ(field.Session().MapChangeTransition, 3u) << map;
        EXPECT_EQ(field.Session().Phase, EFieldPhase::MapChangeIn) << map;
        EXPECT_TRUE(field.State().Screen.VramBackupHeld) << map;
        EXPECT_FALSE(field.State().Screen.BlendTranslucent) << map;
        EXPECT_EQ(field.RunUntilRunning(), 4) << map;
        EXPECT_EQ(field.State().MapNumber, static_cast<std::int32_t>(map));
    }
    // Offered at each change, kept once.
    EXPECT_EQ(notices.Offered.size(), 2u);
    EXPECT_EQ(notices.Kept, std::vector<std::string>{"a map change with a transition past the seven"});
}

TEST(FieldMapChangeTest, ATransitionPastTheSevenWithoutANoticeListLoadsNoMap)
{
    struct FCase
    {
        const char* Name;
        bool List;
        bool Closed;
        std::uint32_t Transition;
    };
    const FCase cases[] = {
        {"no notice list", false, false, 7},
        {"a closed notice list", true, true, 7},
        {"the largest number", false, false, 0xFFFFFFFFu},
    };
    for (const FCase& c : cases)
    {
        Support::FRecordingFieldNotices notices;
        notices.Closed = c.Closed;
        // A missing list and a closed one must lead to the same error: the replacement by
        // transition 3 depends on the notice being taken.
        FMapChangeField field(c.List ? &notices : nullptr);
        field.Ask(c.Transition, 32);
        // Set to true first, so the check below shows that a failed request does not leave the
        // caller waiting for a phase.
        bool waiting = true;
        const FOptionalError error = field.Session().RequestMapChange(waiting);
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error->What(), "field map 1 changes maps with transition " + std::to_string(c.Transition) +
                                     ", with which the original loads no map")
            << c.Name;
        EXPECT_FALSE(waiting) << c.Name;
        // The transition is refused before the change begins: the old map stays loaded and no
        // backup of the kept area is held.
        EXPECT_EQ(field.State().MapNumber, FromMap) << c.Name;
        EXPECT_FALSE(field.State().Screen.VramBackupHeld) << c.Name;
    }
}

TEST(FieldMapChangeTest, ALeaderWithoutAScriptStateStopsTheChangeBeforeItPreparesAnything)
{
    FMapChangeField field;
    FFieldState& state = field.State();
    // The map has no actor 5. The leader is needed for the system variables, so the request must
    // find this out before it touches the field.
    state.LeaderActor = 5;
    // The running effect, the open window and variable 34 are things that a started change would
    // stop, close or refresh. If one of them is altered, the check came too late.
    state.Particles.Effects[0].Running = 1;
    state.Particles.Effects[0].Owner = 0;
    state.MessageWindows[1].InUse = true;
    state.Variables[34] = 0x5555;
    // Calls recorded during the entry are dropped, so the empty lists below speak for the request
    // alone.
    field.Field.ForgetCalls();
    field.Ask(3, 32);
    bool waiting = true;
    const FOptionalError error = field.Session().RequestMapChange(waiting);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->What(), "field map 1 changes maps, and its leader, actor 5, has no script state");
    EXPECT_FALSE(waiting);
    EXPECT_EQ(state.MapNumber, FromMap);
    // The session goes on running the old map, with no half-started phase left behind.
    EXPECT_EQ(field.Session().Phase, EFieldPhase::Running);
    EXPECT_EQ(state.Particles.Effects[0].Running, 1);
    EXPECT_TRUE(state.MessageWindows[1].InUse);
    EXPECT_EQ(state.Variables[34], 0x5555);
    EXPECT_TRUE(field.Field.Music.Calls.empty());
    EXPECT_TRUE(field.Field.Effects.Calls.empty());
    EXPECT_FALSE(state.Screen.VramBackupHeld);
}

TEST(FieldMapChangeTest, TheFieldLeftStopsItsEffectsSoundsAndWindows)
{
    FMapChangeField field;
    FFieldState& state = field.State();
    state.Particles.Effects[0].Running = 1;
    state.Particles.Effects[0].Owner = 0;
    state.Particles.Effects[63].Running = 1;
    state.Particles.Effects[63].Owner = 0;
    state.ScriptWords.Slots[0] = {0, 12};
    state.MessageWindows[1].InUse = true;
    state.OpenWindowMask = 0x2;
    field.Field.ForgetCalls();
    // Transition 0 over 2 frames stays on the old map while it fades, so the reference to the
    // state still shows the field being left. A transition that changes at once would have
    // replaced it.
    field.Ask(0, 2);
    bool waiting = false;
    ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt);
    ASSERT_TRUE(waiting);
    for (const std::int32_t slot : {0, 63})
    {
        EXPECT_EQ(state.Particles.Effects[slot].Running, 0) << slot;
        // Stopping an effect also takes away its owner, so the slot no longer names an actor.
        EXPECT_EQ(state.Particles.Effects[slot].Owner, -1) << slot;
    }
    EXPECT_EQ(state.ScriptWords.Slots[0], FFieldSoundSlot{});
    const std::vector<Support::FRecordingFieldSoundEffects::FCall>& calls = field.Field.Effects.Calls;
    // The stop is looked for anywhere in the list, as the change may make other sound calls before
    // or after it.
    EXPECT_NE(std::find(calls.begin(), calls.end(), Support::FRecordingFieldSoundEffects::Stop(0)),
              calls.end());
    EXPECT_FALSE(state.MessageWindows[1].InUse);
    // Window 1 has bit 1 in the mask, 0x2. Closing the window has to clear the bit too, or the
    // mask would report an open window that is not in use.
    EXPECT_EQ(state.OpenWindowMask, 0);
}

TEST(FieldMapChangeTest, TheNewFieldLooksOnlyIntoTheDestinationsMessages)
{
    FMapChangeField field;
    // Transition 3 changes maps within the request, so the destination's field can be examined
    // without a step.
    field.Ask(3, 32);
    bool waiting = false;
    ASSERT_EQ(field.Session().RequestMapChange(waiting), std::nullopt);
    const FFieldState& state = field.State();
    const FFieldMap& map = *field.Session().Map;
    ASSERT_TRUE(state.Messages);
    const FByteSpan bytes = state.Messages->Bytes();
    // Comparing addresses rather than contents shows that the table looks into the bytes held by
    // the session's map. A copy, or a view of the old map's bytes, would fall outside this range.
    EXPECT_GE(bytes.data(), map.Messages.data());
    EXPECT_LE(bytes.data() + bytes.size(), map.Messages.data() + map.Messages.size());
    EXPECT_EQ(state.MessageOverrides, &map.MessageOverrides);
    for (const FFieldMessageWindow& window : state.MessageWindows)
        EXPECT_TRUE(window.Message.empty());
}

// A destination without an actor record: the init script's SetModel finds no actor to give the model.
constexpr std::int32_t ActorlessMap = 4;
FBytes ActorlessArchive()
{
    Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
    // The rest of the archive stays as it is, so the init script still runs and faults on the
    // missing actor.
    spec.Actors.clear();
    return Support::WriteFieldArchive(spec);
}

TEST(FieldMapChangeTest, AFaultOfTheChangeEndsItWithTheFaultOfItsStep)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Map;
        const char* Fault;
    };
    const FCase cases[] = {
        {"a map the disc lacks", 9, "field map 9: the disc lacks file 202 of directory 4"},
        {"an init script that faults", ActorlessMap,
         "field map 4, actor 0, pc 0000, opcode 0B: actor 0 has no script state"},
    };
    for (const FCase& c : cases)
    {
        // The disc holds maps 1 and 4 only. Map 9 therefore fails when its file is read, and map 4
        // later, when its init script runs.
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive(), FromMap, std::nullopt,
                                            {{ActorlessMap, ActorlessArchive()}});
        ASSERT_EQ(field.Enter(), std::nullopt) << c.Name;
        // The phase is set by hand instead of stepping through the entry's fade, which these cases
        // do not need.
        field.Session().Phase = EFieldPhase::Running;
        field.State().MapWord = c.Map;
        field.State().StopScripts[2] = 1;
        // Transition 3 loads the map inside the request, so the fault comes back from this very
        // call. A fading transition would load it at the end of its phase.
        field.State().TransitionKind = 3;
        bool waiting = true;
        const FOptionalError error = field.Session().RequestMapChange(waiting);
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error->What(), c.Fault) << c.Name;
        EXPECT_FALSE(waiting) << c.Name;
        // The failed change enters no phase, and waiting is cleared, so the caller sees the error
        // and nothing to wait for.
        EXPECT_EQ(field.Session().Phase, EFieldPhase::Running) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
