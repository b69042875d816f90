// The battle show object: its construction, fault keeping, the rules' slots (relays to the HUD and the
// sound set, the before-begin answers, the screen effect's counter) and the battle objects' host slots that
// stand so far (event performance, sound set base, video memory reads and uploads, gear files).

#include "core/battle/BattleRulesState.h"
#include "core/battleshow/BattleShow.h"
#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battleshow/RecordingBattleHud.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRecordingBattleHud;
using Test::FRecordingBattleSound;

// Compared whole with the show's fault text, so the wording here and in the show must change
// together.
constexpr std::string_view EventSlotText = "a battle event's performance names a slot past the battle's";

// A show over a recording sound set and HUD, either of which may be left out.
struct FShowRig
{
    // A recorder that is left out still exists in the rig; only its pointer is withheld from the
    // show. A test can set it up or read its empty call list either way. The default links are
    // empty, so there are no sprite files, start sounds or event program.
    explicit FShowRig(bool withSound = true, bool withHud = true, FBattleShowLinks links = {})
        : Show(std::make_unique<FBattleShow>(links, withSound ? &Sound : nullptr, withHud ? &Hud : nullptr))
    {
    }

    FRecordingBattleSound Sound;
    FRecordingBattleHud Hud;
    // Declared after the recorders, so they are built before the show takes their addresses and
    // are destroyed after it.
    std::unique_ptr<FBattleShow> Show;
};

TEST(BattleShowTest, ConstructionLeavesEveryPartEmpty)
{
    FArctangentTable table{};
    FBattleShowLinks links;
    links.ArctangentTable = &table;
    FShowRig rig(true, true, links);
    const FBattleShow& show = *rig.Show;

    // -1 stands for no set. 0 cannot, because it is a usable set id: effect 0x4D of set 0 plays as
    // 0x4D.
    EXPECT_EQ(show.State.SpriteActors.EffectSetId, -1);
    // The counter rests at the idle value and not at 0, since 0 is the first count of a running
    // effect.
    EXPECT_EQ(show.State.ScreenEffectCounter, ScreenEffectIdle);
    EXPECT_EQ(show.State.FixSwitches, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    // The camera points back into the same state object. A plain copy or move of the show would
    // leave this pointer at the old object, so the show has to stay in place.
    EXPECT_EQ(show.State.Camera.Listener, &show.State.SpriteActors);
    EXPECT_EQ(show.Links.ArctangentTable, &table);
    EXPECT_EQ(show.Sound, &rig.Sound);
    EXPECT_EQ(show.Hud, &rig.Hud);
    EXPECT_EQ(show.RulesState, nullptr);
    EXPECT_EQ(show.BeginKind, 0);
    EXPECT_FALSE(show.Begun);
    EXPECT_EQ(show.State.FaultCode, 0);
    // Building the show only stores the two pointers; neither the sound set nor the HUD is called
    // yet.
    EXPECT_TRUE(rig.Sound.Calls.empty());
    EXPECT_TRUE(rig.Hud.Calls.empty());
}

// Code and text are kept as a pair from one fault. When a bare code comes first, the text of a
// later fault is dropped too, so 2 keeps an empty text and is never shown with "second".
TEST(BattleShowTest, KeepsOnlyTheFirstFault)
{
    struct FCase
    {
        const char* Name;
        void (*Act)(FBattleShow&);
        std::uint8_t Code;
        std::string_view Text;
    };
    const std::vector<FCase> cases = {
        {"text then code",
         [](FBattleShow& s)
         {
             s.FailWithText(8, "first");
             s.Fail(2);
         },
         8, "first"},
        {"code then text",
         [](FBattleShow& s)
         {
             s.Fail(2);
             s.FailWithText(8, "second");
         },
         2, ""},
        {"two texts",
         [](FBattleShow& s)
         {
             s.FailWithText(7, "one");
             s.FailWithText(9, "two");
         },
         7, "one"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig;
        c.Act(*rig.Show);
        EXPECT_EQ(rig.Show->State.FaultCode, c.Code);
        EXPECT_EQ(rig.Show->State.FaultText, c.Text);
        EXPECT_TRUE(rig.Show->HasStopped());
    }
}

// The show's own code comes first and the HUD is the fallback: code 6 over a stopped HUD answers
// 6, and a stopped HUD with no show fault answers HudStopped. HasStopped has to agree with the
// code in each case, and without a HUD there is nothing to fall back on.
TEST(BattleShowTest, FaultCodeAndStopFallBackOnTheHud)
{
    struct FCase
    {
        const char* Name;
        bool WithHud;
        bool HudStopped;
        std::uint8_t ShowCode;
        std::uint8_t Expected;
    };
    const std::vector<FCase> cases = {
        {"nothing stopped", true, false, 0, 0},
        {"hud stopped", true, true, 0, ShowFault::HudStopped},
        {"show fault over a stopped hud", true, true, 6, 6},
        {"show fault", true, false, 3, 3},
        {"no hud", false, false, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig(true, c.WithHud);
        rig.Hud.Stopped = c.HudStopped;
        // Code 0 means no fault, so the cases with 0 leave Fail uncalled.
        if (c.ShowCode != 0)
            rig.Show->Fail(c.ShowCode);
        EXPECT_EQ(rig.Show->GetFaultCode(nullptr), c.Expected);
        EXPECT_EQ(rig.Show->HasStopped(), c.Expected != 0);
    }
}

// Before the begin, the slots must give neutral answers whatever the state holds: no effect, 0
// extra ticks, not an even frame. The same state is used for both cases, so only the flag can make
// the difference.
TEST(BattleShowTest, FrameSlotsAnswerByTheBegunFlag)
{
    struct FCase
    {
        bool Begun;
        bool EffectRunning;
        std::int32_t ExtraTicks;
        bool EvenFrame;
    };
    // The state says: a screen effect at count 0, 5 extra ticks, frame parity 0.
    const std::vector<FCase> cases = {{false, false, 0, false}, {true, true, 5, true}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Begun);
        FShowRig rig;
        FBattleShow& show = *rig.Show;
        show.State.ScreenEffectCounter = 0;
        show.State.ExtraTicks = 5;
        show.State.SpriteActors.FrameParity = 0;
        // Setting the flag directly makes no HUD call, so the list checked below holds only what
        // StepFrame adds.
        show.Begun = c.Begun;
        EXPECT_EQ(show.IsScreenEffectRunning(), c.EffectRunning);
        EXPECT_EQ(show.ExtraTicks(), c.ExtraTicks);
        EXPECT_EQ(show.IsEvenFrame(), c.EvenFrame);
        // Only a begun show steps its frame (and with it the HUD's buffer); both answer true at the end.
        show.StepFrame(0xFFFF, 0, 1);
        EXPECT_EQ(rig.Hud.Calls.empty(), !c.Begun);
        EXPECT_EQ(show.State.FrameCounter, c.Begun ? 1u : 0u);
        EXPECT_TRUE(show.EndFrameSlot());
        EXPECT_TRUE(show.RunRoutines());
        EXPECT_EQ(show.State.FaultCode, 0);
    }
}

TEST(BattleShowTest, OddFramesRunTheIdleCountOut)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    show.State.ScreenEffect.Begin(0);
    show.State.ScreenEffectCounter = 0;
    // From 0 the counter needs 334 steps to reach its resting value. The last 6 of the 340 show
    // that it stays there and that the grid is not stepped again.
    for (int i = 0; i < 340; ++i)
        show.StepScreenEffect();

    // Old counts 1, 3, ..., 327: 164 steps whose parity alternates 1, 0, 1, ...
    FScreenEffectGrid expected;
    // The comparison grid starts from the same argument and is stepped by hand, so the test checks
    // when the show steps its grid and with which parity, not the grid's own arithmetic.
    expected.Begin(0);
    for (int k = 0; k < 164; ++k)
        expected.Step(k % 2 == 0 ? 1 : 0);
    EXPECT_EQ(show.State.ScreenEffectCounter, ScreenEffectIdle);
    // Frame counts the grid's steps: the odd counts from 1 to 327 are (327 - 1) / 2 + 1 = 164.
    EXPECT_EQ(show.State.ScreenEffect.Frame, 164);
    EXPECT_EQ(show.State.ScreenEffect.Distance, expected.Distance);
    EXPECT_EQ(show.State.ScreenEffect.Colour, expected.Colour);
}

// The grid is stepped on odd old counts up to 327. The counter moves on by one until 334 and then
// holds.
TEST(BattleShowTest, OneScreenEffectStepByCount)
{
    struct FCase
    {
        std::int32_t Counter;
        std::int32_t After;
        std::int32_t Parity; // -1: the grid is not stepped
    };
    // The parity follows bit 1 of the old count: 1 has it clear and gives 1, while 3 and 327 have
    // it set and give 0. -1 has all bits set and so gives 0, which a truncating division by 2
    // would miss. 329 is odd but past the last stepped count. 400 stays 400 and is not pulled back
    // to 334.
    const std::vector<FCase> cases = {
        {0, 1, -1},     {1, 2, 1},      {3, 4, 0},      {327, 328, 0},  {328, 329, -1},
        {329, 330, -1}, {333, 334, -1}, {334, 334, -1}, {400, 400, -1}, {-1, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Counter);
        FShowRig rig;
        FBattleShow& show = *rig.Show;
        show.State.ScreenEffect.Begin(1);
        show.State.ScreenEffectCounter = c.Counter;
        show.StepScreenEffect();

        FScreenEffectGrid expected;
        expected.Begin(1);
        if (c.Parity >= 0)
            expected.Step(c.Parity);
        EXPECT_EQ(show.State.ScreenEffectCounter, c.After);
        EXPECT_EQ(show.State.ScreenEffect.Frame, expected.Frame);
        EXPECT_EQ(show.State.ScreenEffect.Colour, expected.Colour);
    }
}

// Of the kinds around the portrait range, 28 is the gap: it lies between portrait commands but
// does not reach the HUD. 25 and 32 check the borders on both sides.
TEST(BattleShowTest, PortraitCommandsGoToTheHudAlone)
{
    struct FCase
    {
        std::uint8_t Kind;
        bool ToHud;
        std::uint8_t Fault = 0; // the command processor's
    };
    // Command 25's voice set 0x1234 lies past the event program's table.
    const std::vector<FCase> cases = {{26, true},
                                      {27, true},
                                      {29, true},
                                      {30, true},
                                      {31, true},
                                      {28, false},
                                      {25, false, ShowFault::Text},
                                      {32, false},
                                      {0, false}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        // Five different values, so that swapped arguments would show in the record. 0xFFFF must
        // arrive as 65535 and not as -1.
        const FBattleShowCommand command(c.Kind, {0x1234, 2, 3, 4, 0xFFFF});
        FShowRig rig;
        // The second argument, 77, does not appear in the HUD's record; the call carries only the
        // command's kind and its five values.
        rig.Show->DispatchCommand(command, 77);
        const std::vector<FRecordedCall> expected =
            c.ToHud ? std::vector<FRecordedCall>{{"ShowPortrait", {c.Kind, 0x1234, 2, 3, 4, 0xFFFF}}}
                    : std::vector<FRecordedCall>{};
        EXPECT_EQ(rig.Hud.Calls, expected);
        EXPECT_TRUE(rig.Sound.Calls.empty());
        EXPECT_EQ(rig.Show->State.FaultCode, c.Fault);

        // With no HUD a portrait command is dropped without a fault, and command 25 still fails
        // for its own reason.
        FShowRig bare(true, false);
        bare.Show->DispatchCommand(command, 77);
        EXPECT_EQ(bare.Show->State.FaultCode, c.Fault);
    }
}

// The sound number is the set id shifted up by 16 with the low byte of the effect added: set 3 and
// effect 0x0290 give 0x30090.
TEST(BattleShowTest, SystemEffectNeedsTheActorsEffectSet)
{
    struct FCase
    {
        std::int32_t SetId;
        std::uint16_t Effect;
        bool WithSound;
        std::vector<FRecordedCall> Sounds;
        std::uint8_t Fault;
    };
    // The set is checked before the sound pointer, so -1 is a fault even without a sound set. With
    // a valid set and no sound set the effect is dropped quietly. Set 0x8001 reaches the top bit,
    // so the number comes out negative as a signed 32-bit value.
    const std::vector<FCase> cases = {
        {-1, 77, true, {}, ShowFault::NoActorEffectSet},
        {-1, 77, false, {}, ShowFault::NoActorEffectSet},
        {0, 0x124D, true, {{"PlaySystemEffect", {0x4D}}}, 0},
        {3, 0x0290, true, {{"PlaySystemEffect", {0x30090}}}, 0},
        {0x8001, 1, true, {{"PlaySystemEffect", {static_cast<std::int32_t>(0x80010001u)}}}, 0},
        {3, 0x0290, false, {}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.SetId);
        FShowRig rig(c.WithSound);
        rig.Show->State.SpriteActors.EffectSetId = c.SetId;
        rig.Show->PlayEffect(c.Effect);
        EXPECT_EQ(rig.Sound.Calls, c.Sounds);
        EXPECT_EQ(rig.Show->State.FaultCode, c.Fault);
    }
}

TEST(BattleShowTest, RelaysToTheHudAndTheSoundSet)
{
    // Many arguments below carry bits above the low byte to show that these are cut off. Message
    // 0x1207 arrives as 7 and HUD command value 0x105 as 5. Where the value is a switch, 0x100
    // counts as off: it clears the slot flag, resumes instead of pausing, and unloads the effect
    // set without stopping its effects first.
    struct FCase
    {
        const char* Name;
        void (*Act)(FBattleShow&);
        std::vector<FRecordedCall> Hud;
        std::vector<FRecordedCall> Sound;
    };
    // The actors' effect set is 2 and the show holds a 22-byte effect set.
    const std::vector<FCase> cases = {
        {"message", [](FBattleShow& s) { s.ShowMessage(3, 0x1207); }, {{"ShowMessage", {3, 7}}}, {}},
        {"battle message",
         [](FBattleShow& s) { s.ShowBattleMessage(0x0109); },
         {{"ShowBattleMessage", {9}}},
         {}},
        {"notify 0", [](FBattleShow& s) { s.Notify(0, 0x1234); }, {{"ShowMessageKind7", {0x34}}}, {}},
        {"notify 1 set", [](FBattleShow& s) { s.Notify(1, 0x02); }, {{"SetSlotFlag", {7, 1}}}, {}},
        {"notify 1 low byte 0", [](FBattleShow& s) { s.Notify(1, 0x100); }, {{"SetSlotFlag", {7, 0}}}, {}},
        {"notify 2", [](FBattleShow& s) { s.Notify(2, 9); }, {{"ClearEntries", {}}}, {}},
        {"notify 3 to 5",
         [](FBattleShow& s)
         {
             // Kinds 3 to 5 are accepted and do nothing: no call and no fault.
             s.Notify(3, 1);
             s.Notify(4, 1);
             s.Notify(5, 1);
         },
         {},
         {}},
        {"hud command",
         [](FBattleShow& s) { s.RunHudCommand(12, 0x105, 7); },
         {{"RunCommand", {12, 5, 7}}},
         {}},
        // Cue 1, the battle's end, reloads the effects bank from the disc (PerformanceRoutinesTests.cpp).
        {"cue 0 6",
         [](FBattleShow& s)
         {
             // Cues 0 and 6 likewise leave both the HUD and the sound set alone.
             s.Cue(0, 1);
             s.Cue(6, 1);
         },
         {},
         {}},
        {"cue 3", [](FBattleShow& s) { s.Cue(3, 1); }, {}, {{"FadeSequenceVolume", {0, 240}}}},
        {"cue 4", [](FBattleShow& s) { s.Cue(4, 0x1FF); }, {}, {{"PlayEffectAuto", {0x200FF}}}},
        {"cue 5", [](FBattleShow& s) { s.Cue(5, 1); }, {}, {{"StopEffectChannels", {}}}},
        {"prepare 1", [](FBattleShow& s) { s.Prepare(1, 0, 0); }, {{"Begin", {}}}, {}},
        {"prepare 3", [](FBattleShow& s) { s.Prepare(3, 0, 0); }, {{"ResetWindows", {}}}, {}},
        {"prepare 4 stopping",
         [](FBattleShow& s) { s.Prepare(4, 1, 0); },
         {},
         {{"StopEffectsOfSet", {22}}, {"UnloadEffectSet", {22}}}},
        {"prepare 4", [](FBattleShow& s) { s.Prepare(4, 0x100, 0); }, {}, {{"UnloadEffectSet", {22}}}},
        {"prepare 4 without a set",
         [](FBattleShow& s)
         {
             // With no bytes held there is no set to name, so even the argument that asks for
             // stopping leads to no sound call.
             s.EffectSetBytes.clear();
             s.Prepare(4, 1, 0);
         },
         {},
         {}},
        {"prepare 5", [](FBattleShow& s) { s.Prepare(5, 1, 1); }, {}, {}},
        {"cursor", [](FBattleShow& s) { s.AnimateCursor(2); }, {{"AnimateCursor", {2}}}, {}},
        {"pause", [](FBattleShow& s) { s.SetPaused(0x101); }, {}, {{"Pause", {}}}},
        {"resume", [](FBattleShow& s) { s.SetPaused(0x100); }, {}, {{"Resume", {}}}},
        {"stopped", [](FBattleShow& s) { static_cast<void>(s.HasStopped()); }, {{"HasStopped", {}}}, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig;
        // This id supplies the high half in cue 4's 0x200FF.
        rig.Show->State.SpriteActors.EffectSetId = 2;
        // The 22 bytes give prepare 4 a set to stop and unload, and their count is what the
        // recorder notes.
        rig.Show->EffectSetBytes.assign(22, 0);
        c.Act(*rig.Show);
        EXPECT_EQ(rig.Hud.Calls, c.Hud);
        EXPECT_EQ(rig.Sound.Calls, c.Sound);
        EXPECT_EQ(rig.Show->State.FaultCode, 0);

        // The same action must pass with neither partner present. The set id is left at -1 here,
        // and cue 4 still raises no fault, unlike PlayEffect, which insists on a set.
        FShowRig bare(false, false);
        bare.Show->EffectSetBytes.assign(22, 0);
        c.Act(*bare.Show);
        EXPECT_EQ(bare.Show->State.FaultCode, 0);
    }
}

TEST(BattleShowTest, StartSoundsKeepTheKindAndNeedTheEffectSetFile)
{
    // Without the battle's sprite files the effect set cannot be read, whatever the kind.
    for (const std::uint8_t kind : {0, 4, 5, 6, 200})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        FShowRig rig;
        rig.Show->Prepare(0, 0x100u | kind, 0);
        // The kind is stored before the file is read, so it survives the failed read.
        EXPECT_EQ(rig.Show->BeginKind, kind);
        // Kinds 6 and 200 also end in MissingFile and not in BeginKind: the set is read before the
        // kind is checked, and the first fault stays.
        EXPECT_EQ(rig.Show->State.FaultCode, ShowFault::MissingFile);
        EXPECT_TRUE(rig.Sound.Calls.empty());
    }
}

TEST(BattleShowTest, GreyCueStartsTheScreenFade)
{
    FShowRig rig;
    FBattleShowState& state = rig.Show->State;
    rig.Show->Cue(2, 0xFF);
    EXPECT_EQ(state.ScreenFade.Fade.Target, (std::array<std::uint8_t, 3>{64, 64, 64}));
    EXPECT_EQ(state.ScreenFade.Fade.BlendMode, 2);
    EXPECT_EQ(state.ScreenFade.Fade.Total, 128); // 64 ticks, counted in halves
    EXPECT_EQ(state.ScreenFade.Fade.Flag, 0);
    // The cue only sets the fade up and hands it to the sprite engine as a task. No frame is
    // stepped here, so the values above are the starting ones. The engine has to know the very
    // object in the show's state.
    EXPECT_TRUE(state.SpriteEngine.HasTask(state.ScreenFade));
    EXPECT_TRUE(rig.Sound.Calls.empty());
    EXPECT_TRUE(rig.Hud.Calls.empty());
}

TEST(BattleShowTest, HudBeginsWithTheRulesStateAndTheShowsMemory)
{
    FShowRig rig;
    const auto rules = std::make_unique<FBattleRulesState>();
    FBattleRulesState* state = rules.get();
    // The rules state must be set before Prepare(1), because that call passes it on to the HUD's
    // begin.
    rig.Show->SetRulesState(state);
    rig.Show->Prepare(1, 0, 0);
    EXPECT_EQ(rig.Hud.BegunWith, state);
    // The address is compared, not the contents: HUD and show have to work on the same video
    // memory, not on a copy.
    EXPECT_EQ(rig.Hud.BegunVram, &rig.Show->State.Vram);
}

// Both slots must lie in 0 to 10, and each is checked on its own: (11, 0) and (0, 11) both fail.
// The same slot twice, as in (10, 10), is allowed.
TEST(BattleShowObjectsHostTest, EventPerformanceChecksItsSlots)
{
    struct FCase
    {
        std::int32_t A;
        std::int32_t B;
        bool Fault;
    };
    const std::vector<FCase> cases = {{0, 0, false}, {10, 10, false}, {3, 4, false}, {11, 0, true},
                                      {0, 11, true}, {-1, 2, true},   {2, -1, true}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.A << ", " << c.B);
        FShowRig rig;
        FBattleShow& show = *rig.Show;
        // 7 and 5 differ from the values a successful call leaves, so a field that was not written
        // would be noticed.
        show.State.SpriteActors.CurrentPerformance = 7;
        show.State.SpriteEngine.ActiveEntries = 5;
        show.PerformEvent(c.A, c.B);
        // These two hold in the faulty cases too: the engine's entries are reset before the slots
        // are checked. Only the performance number is held back, so after a fault it still reads 7
        // instead of 1.
        EXPECT_EQ(show.State.SpriteEngine.NewEntriesActive, 1);
        EXPECT_EQ(show.State.SpriteEngine.ActiveEntries, 0);
        EXPECT_EQ(show.CurrentPerformance(), c.Fault ? 7 : 1);
        EXPECT_EQ(show.State.FaultCode, c.Fault ? ShowFault::Text : 0);
        EXPECT_EQ(show.State.FaultText, c.Fault ? EventSlotText : std::string_view());
    }
}

TEST(BattleShowObjectsHostTest, SoundSetBasesAndRelays)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    EXPECT_EQ(show.SoundSetBase(), static_cast<std::int32_t>(0xFFFF0000u)); // no set: -1 << 16
    show.State.SpriteActors.EffectSetId = 0x8003;
    // The shift fills the sign bit, so the base of set 0x8003 is a negative number when read as a
    // signed value.
    EXPECT_EQ(show.SoundSetBase(), static_cast<std::int32_t>(0x80030000u));

    // Sets known to the recorder, so that HasEffectSet can answer both ways: 5 is there, 6 is not.
    rig.Sound.EffectSets = {5};
    const std::vector<std::uint8_t> file(30, 0);
    EXPECT_TRUE(show.HasEffectSet(5));
    EXPECT_FALSE(show.HasEffectSet(6));
    // The two numbers after the file do not reach the sound set; the record holds only the file's
    // 30 bytes.
    show.LoadEffectSet(file, 1, 2);
    show.UnloadEffectSet(file, 1, 2);
    // The sound number already carries its set in the high half and is passed on whole, unlike
    // PlayEffect, which adds the actors' set to a low byte.
    show.PlaySound(0x20011);
    show.SetEffectVolume(0x20011, 90);
    show.FadeEffectVolume(0x20011, 10, 30);
    const std::vector<FRecordedCall> expected = {
        {"HasEffectSet", {5}},
        {"HasEffectSet", {6}},
        {"LoadEffectSet", {30}},
        {"UnloadEffectSet", {30}},
        {"PlayEffectAuto", {0x20011}},
        {"SetEffectVolume", {0x20011, 90}},
        {"FadeEffectVolume", {0x20011, 10, 30}},
    };
    EXPECT_EQ(rig.Sound.Calls, expected);
    // Checked at this point because the next call raises a fault on purpose.
    EXPECT_EQ(show.State.FaultCode, 0);

    // The event program's set is not loaded.
    EXPECT_EQ(show.EventSoundSetBase(), 0);
    // Unlike SoundSetBase, which answers -1 << 16 without complaint when there is no set, the
    // event's base returns 0 and stops the show.
    EXPECT_EQ(show.State.FaultCode, ShowFault::NoEventEffectSet);

    // Without a sound set the question is answered with false and the sound is dropped.
    FShowRig bare(false, false);
    EXPECT_FALSE(bare.Show->HasEffectSet(5));
    bare.Show->PlaySound(1);
}

TEST(BattleShowObjectsHostTest, ActiveTasksAreTheEnginesCount)
{
    FShowRig rig;
    FSpriteEngine& engine = rig.Show->State.SpriteEngine;
    EXPECT_FALSE(rig.Show->HasActiveTasks());
    engine.ActiveEntries = 2;
    engine.NewEntriesActive = 1;
    EXPECT_TRUE(rig.Show->HasActiveTasks());
    // Clearing takes both fields back to 0. PerformEvent also empties the count but leaves
    // NewEntriesActive at 1, so the two resets are not interchangeable.
    rig.Show->ClearActiveTasks();
    EXPECT_EQ(engine.ActiveEntries, 0);
    EXPECT_EQ(engine.NewEntriesActive, 0);
    EXPECT_FALSE(rig.Show->HasActiveTasks());
}

// Texel (row, column) of the marked rows holds row * 2048 + column (low 16 bits).
std::uint16_t Marked(std::int32_t row, std::int32_t column)
{
    // A row step of 2048 is wider than the 1024 columns, so marks of neighbouring rows cannot
    // overlap. After the cut to 16 bits the marks repeat every 32 rows; row 511 then looks like
    // row 31 (63488 + column), still distinct from rows 0, 5 and 6 used below.
    return static_cast<std::uint16_t>(row * 2048 + column);
}

// The copy runs row by row, wrapping columns after 1023 and rows after 511, and ends when the
// rectangle or the output is used up. The return value is the number of texels written.
TEST(BattleShowObjectsHostTest, VramReadsWrapAndStopWhenTheOutputIsFull)
{
    struct FCase
    {
        const char* Name;
        FVramRect Rect;
        std::size_t Output;
        std::vector<std::uint16_t> Expected;
    };
    // The short output asks for 8 x 2 = 16 texels but has room for 5, so it stops inside the first
    // row, just after the wrap to column 0. Column -1 wraps to 1023. A zero or negative size
    // copies nothing and returns 0.
    const std::vector<FCase> cases = {
        {"columns wrap",
         {1020, 5, 8, 1},
         8,
         {Marked(5, 1020), Marked(5, 1021), Marked(5, 1022), Marked(5, 1023), Marked(5, 0), Marked(5, 1),
          Marked(5, 2), Marked(5, 3)}},
        {"rows wrap", {1, 511, 2, 2}, 4, {Marked(511, 1), Marked(511, 2), Marked(0, 1), Marked(0, 2)}},
        {"short output",
         {1020, 5, 8, 2},
         5,
         {Marked(5, 1020), Marked(5, 1021), Marked(5, 1022), Marked(5, 1023), Marked(5, 0)}},
        {"negative x", {-1, 6, 2, 1}, 4, {Marked(6, 1023), Marked(6, 0)}},
        {"no width", {0, 5, 0, 3}, 4, {}},
        {"negative height", {0, 5, 4, -1}, 4, {}},
        {"empty output", {0, 5, 4, 1}, 0, {}},
    };
    FShowRig rig;
    FVram& vram = rig.Show->State.Vram;
    for (std::int32_t row : {0, 5, 6, 511})
        for (std::int32_t column = 0; column < VramWidth; ++column)
            vram.Texels[static_cast<std::size_t>(row) * VramWidth + static_cast<std::size_t>(column)] =
                Marked(row, column);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // 0xBEEF cannot be a mark: it would be row 23 with column 1775, past the last column.
        // Whatever still holds it was not written.
        std::vector<std::uint16_t> output(c.Output, 0xBEEF);
        const std::int32_t count = rig.Show->ReadVram(c.Rect, output);
        ASSERT_EQ(count, static_cast<std::int32_t>(c.Expected.size()));
        std::vector<std::uint16_t> expected = c.Expected;
        // The part of the output beyond the returned count must keep its filler.
        expected.resize(c.Output, 0xBEEF);
        EXPECT_EQ(output, expected);
    }
}

TEST(BattleShowObjectsHostTest, UploadsKeepTheirRecord)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    FVram& vram = show.State.Vram;

    FVramImage image;
    image.X = 3; // the host's place wins over the image's
    image.Width = 2;
    image.Height = 1;
    image.Units = {0x1111, 0x2222};
    // Two texels from column 1023 wrap: the second lands in column 0 of the same row 7, not in row
    // 8.
    show.UploadImage(image, 1023, 7);
    // The record keeps the rectangle as it was asked for, before wrapping.
    EXPECT_EQ(ImageRect(show.State.Upload), (FVramRect{1023, 7, 2, 1}));
    EXPECT_EQ(show.State.Upload.Units, image.Units);
    EXPECT_EQ(vram.Texels[7 * 1024 + 1023], 0x1111);
    EXPECT_EQ(vram.Texels[7 * 1024 + 0], 0x2222);

    show.WriteImage(image, 10, 600); // the port's own rows
    EXPECT_EQ(ImageRect(show.State.Upload), (FVramRect{10, 600, 2, 1}));
    // Row 600 is written where it was asked for and is not wrapped at 512 as the reads are.
    EXPECT_EQ(vram.Texels[600 * 1024 + 11], 0x2222);

    const std::vector<std::uint16_t> texels = {7, 8, 9, 10};
    show.UploadTexels({20, 30, 2, 2}, texels);
    // The record holds the latest upload only; this one has replaced the image written before it.
    EXPECT_EQ(ImageRect(show.State.Upload), (FVramRect{20, 30, 2, 2}));
    EXPECT_EQ(show.State.Upload.Units, texels);
    // The texels are laid out row by row, so the fourth one, 10, goes to column 21 of row 31.
    EXPECT_EQ(vram.Texels[31 * 1024 + 21], 10);
    EXPECT_EQ(show.State.FaultCode, 0);
}

// Missing gear files are reported through the results, with one text for the four reads, and do
// not stop the show. The caller has to look at the result, since the fault code stays 0.
TEST(BattleShowObjectsHostTest, GearReadsNeedTheGearFiles)
{
    FShowRig rig;
    FBattleShow& show = *rig.Show;
    const std::vector<FError> errors = {show.ReadGearVariant(0, 0).Error(), show.ReadSpecialModel(1).Error(),
                                        show.ReadSequenceExtension(2).Error(),
                                        show.ReadSceneModels(3, 4).Error()};
    for (const FError& error : errors)
        EXPECT_EQ(error.What(), "the battle has no gear files");
    // An actor that cannot be built is answered with a null pointer, which callers have to expect;
    // this too sets no fault.
    EXPECT_EQ(show.CreateSlotActor(0), nullptr);
    EXPECT_EQ(show.State.FaultCode, 0);
}

} // namespace
} // namespace Varnoth
