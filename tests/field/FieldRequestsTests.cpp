// The requests after a field frame: the small tests of the field state (idle, battle, program, picture,
// movie, menu, gear buttons) on plain field states, the map picture's record and table, the menu's
// result, and the decisions in their order on running sessions (a battle's parity, the menu button and
// the disabled menu, the member change menu, the gear buttons held, the reasons that the other steps
// continue from).

#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/state/GameState.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/field/SessionFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Bits of the game's pad word as the field tests them (the landed GameButtons names swap the two face
// buttons, so the numbers stand here).
constexpr std::uint16_t L2 = 0x0001;
constexpr std::uint16_t R2 = 0x0002;
constexpr std::uint16_t Triangle = 0x0010;
constexpr std::uint16_t Select = 0x0100;

// Places fit 32 bits over the whole map: -32768 units is exactly the smallest 32-bit value, and
// 32767 units is 0x7FFF0000.
constexpr std::int32_t Unit = 0x10000; // one map unit in 16.16
// 255 has bit 7 set, just like a menu asked for by the player's button, so it has to be told apart
// before that bit is tested.
constexpr std::uint32_t NoMenu = 255;
// This flag and the next one stand in the leader's first flag word, the one that SetControlFlags
// writes.
constexpr std::uint32_t FallingFlag = 0x1000;
constexpr std::uint32_t ActionFlag = 0x0800;

// A field state of one script state (the leader, actor 0) with the player in control; the record is large,
// so it lives on the heap.
std::unique_ptr<FFieldState> MakeField()
{
    auto field = std::make_unique<FFieldState>();
    // With a single script state, a LeaderActor of 1 points past the end; the tests use that to
    // stand for a field without a leader.
    field->ActorScripts.resize(1);
    field->ControlActive = true;
    return field;
}

FFieldActorScript& Leader(FFieldState& field)
{
    // The index must be within ActorScripts. Tests that take the leader away therefore write the
    // leader's values first and move LeaderActor afterwards.
    return field.ActorScripts[field.LeaderActor];
}

// What keeps the field from being idle, one at a time.
enum class EWait
{
    None,
    SongLoading,
    ExtraAnimations,
    VramBackup,
    PartyJoining,
};

// Writes all four conditions on each call, so exactly the chosen one holds and the others are off.
// The field keeps the address of the music record, which must therefore outlive the field's use of
// it. EWait::None still attaches a player, one with nothing pending.
void ApplyWait(FFieldState& field, Support::FRecordingFieldMusic& music, EWait wait)
{
    field.SoundPlayer = &music;
    music.Pending = wait == EWait::SongLoading;
    field.ExtAnimWait = wait == EWait::ExtraAnimations ? 1 : 0;
    field.Screen.VramBackupHeld = wait == EWait::VramBackup;
    field.PartyJoinWait = wait == EWait::PartyJoining ? 1 : 0;
}

// --- Idle, battles and programs ----------------------------------------------------------------------------

TEST(FieldRequestsStateTest, EachWaitKeepsTheFieldFromBeingIdleAndFromNothingPending)
{
    struct FCase
    {
        const char* Name;
        EWait Wait;
        bool Idle;
    };
    const FCase cases[] = {
        {"nothing", EWait::None, true},
        {"a song loading", EWait::SongLoading, false},
        {"extra animations loading", EWait::ExtraAnimations, false},
        {"the video-memory backup held", EWait::VramBackup, false},
        {"a party member joining", EWait::PartyJoining, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<FFieldState> field = MakeField();
        Support::FRecordingFieldMusic music;
        ApplyWait(*field, music, c.Wait);
        EXPECT_EQ(field->IsIdle(), c.Idle);
        // With no request set, the two answers agree; the requests further down are what separates
        // them.
        EXPECT_EQ(field->NothingPending(), c.Idle);
    }

    // Without a sound player nothing loads.
    std::unique_ptr<FFieldState> silent = MakeField();
    EXPECT_TRUE(silent->IsIdle());

    // Each request keeps something pending although the field is idle.
    struct FRequest
    {
        const char* Name;
        // A plain function pointer is enough here because the lambdas in the table capture
        // nothing.
        void (*Set)(FFieldState&);
    };
    const FRequest requests[] = {
        {"a script's program", [](FFieldState& f) { f.ProgramRequested = 1; }},
        {"a battle", [](FFieldState& f) { f.MapChangePending = 1; }},
        {"the world map", [](FFieldState& f) { f.StopScripts[1] = 1; }},
        {"a map change", [](FFieldState& f) { f.StopScripts[2] = 1; }},
    };
    for (const FRequest& r : requests)
    {
        SCOPED_TRACE(r.Name);
        std::unique_ptr<FFieldState> field = MakeField();
        r.Set(*field);
        // NothingPending asks for more than IsIdle: a request does not make the field busy, but it
        // does mean that something is still to be done.
        EXPECT_TRUE(field->IsIdle());
        EXPECT_FALSE(field->NothingPending());
    }
}

TEST(FieldRequestsStateTest, ARandomEncounterStartsAtEitherParityAndAScriptedBattleOnlyAtParityOne)
{
    // Pending goes to MapChangePending and Random to BattleIsRandom. Without the first there is no
    // battle to start, whatever the other values say.
    struct FCase
    {
        const char* Name;
        std::uint8_t Pending;
        std::uint8_t Random;
        std::uint8_t Parity;
        EWait Wait;
        std::uint32_t LeaderFlags;
        std::uint16_t RateLimit; // MoveSettings word 1
        bool NoLeader;
        bool Ready;
    };
    // The waits hold back both kinds of battle. Parity matters to the scripted kind alone: at
    // parity 0 it is refused and at 1 it starts, while a random encounter starts at both. The
    // leader's action holds back a random encounter unless the rate limit word is non-zero.
    const FCase cases[] = {
        {"no battle", 0, 1, 1, EWait::None, 0, 0, false, false},
        {"scripted, parity 0", 1, 0, 0, EWait::None, 0, 0, false, false},
        {"scripted, parity 1", 1, 0, 1, EWait::None, 0, 0, false, true},
        // The leader's action only holds back a random encounter.
        {"scripted, the leader's action running", 1, 0, 1, EWait::None, ActionFlag, 0, false, true},
        {"random, parity 0", 1, 1, 0, EWait::None, 0, 0, false, true},
        {"random, parity 1", 1, 1, 1, EWait::None, 0, 0, false, true},
        {"random, the leader's action running", 1, 1, 0, EWait::None, ActionFlag, 0, false, false},
        {"random, the action rate-limited", 1, 1, 0, EWait::None, ActionFlag, 1, false, true},
        {"random, the leader falling", 1, 1, 0, EWait::None, FallingFlag, 0, false, true},
        {"random, no leader", 1, 1, 0, EWait::None, 0, 0, true, true},
        {"scripted, a song loading", 1, 0, 1, EWait::SongLoading, 0, 0, false, false},
        {"random, a song loading", 1, 1, 0, EWait::SongLoading, 0, 0, false, false},
        {"random, extra animations loading", 1, 1, 0, EWait::ExtraAnimations, 0, 0, false, false},
        {"random, the video-memory backup held", 1, 1, 0, EWait::VramBackup, 0, 0, false, false},
        {"random, a party member joining", 1, 1, 0, EWait::PartyJoining, 0, 0, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<FFieldState> field = MakeField();
        Support::FRecordingFieldMusic music;
        ApplyWait(*field, music, c.Wait);
        field->MapChangePending = c.Pending;
        field->BattleIsRandom = c.Random;
        field->FrameParity = c.Parity;
        // Must come before LeaderActor is moved, since Leader() would otherwise index past the
        // single script state.
        Leader(*field).SetControlFlags(c.LeaderFlags);
        field->MoveSettings[1] = c.RateLimit;
        if (c.NoLeader)
            field->LeaderActor = 1;
        EXPECT_EQ(field->IsBattleReady(), c.Ready);
    }
}

TEST(FieldRequestsStateTest, ProgramRequestsGoWorldMapFirstThenArenaThenAScriptsProgram)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Parity;
        EWait Wait;
        std::uint8_t WorldMap;
        std::uint8_t Arena;
        std::uint8_t Program;
        // 0 stands for no request. Kind 1 is the one the session posts for a battle, so the
        // programs begin at 2.
        std::uint8_t Kind;
    };
    // The order shows by taking away the leading request each time: with all three set the answer
    // is 2, without the world map 3, and with the script's program alone 4. Parity 0 or a wait
    // turns the same three requests into 0.
    const FCase cases[] = {
        {"all three", 1, EWait::None, 1, 1, 1, 2},
        {"arena and program", 1, EWait::None, 0, 1, 1, 3},
        {"program", 1, EWait::None, 0, 0, 1, 4},
        {"none", 1, EWait::None, 0, 0, 0, 0},
        {"all three at parity 0", 0, EWait::None, 1, 1, 1, 0},
        {"all three while a song loads", 1, EWait::SongLoading, 1, 1, 1, 0},
        {"all three while a member joins", 1, EWait::PartyJoining, 1, 1, 1, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<FFieldState> field = MakeField();
        Support::FRecordingFieldMusic music;
        ApplyWait(*field, music, c.Wait);
        field->FrameParity = c.Parity;
        field->StopScripts[1] = c.WorldMap;
        field->BattleRequest.Arena = c.Arena;
        field->ProgramRequested = c.Program;
        EXPECT_EQ(field->ProgramRequestKind(), c.Kind);
    }
}

// --- The leader and the gears ------------------------------------------------------------------------------

TEST(FieldRequestsStateTest, TheLeaderLacksFlagsItsFirstFlagWordDoesNotHold)
{
    std::unique_ptr<FFieldState> field = MakeField();
    Leader(*field).SetControlFlags(0x0800);
    Leader(*field).SetStatusFlags(0x1000); // the second word does not count
    // One shared bit is enough for the leader not to lack the flags: 0x0800 & 0x1800 is non-zero,
    // so the answer is false. For 0x1000 alone the first word has no match, so the answer is true.
    EXPECT_FALSE(field->LeaderLacksFlags(0x1800));
    EXPECT_TRUE(field->LeaderLacksFlags(0x1000));
    field->LeaderActor = 1; // past the script states
    // A missing leader lacks every flag, which agrees with the battle and menu cases that stay
    // ready without one.
    EXPECT_TRUE(field->LeaderLacksFlags(0xFFFFFFFF));
}

TEST(FieldRequestsStateTest, TheOverrideDecidesOnFootElseTheGearModeAndTheLeadersFloor)
{
    struct FCase
    {
        const char* Name;
        // Kept 16 bits wide, because the comparison with 0xFF is made on the whole word while the
        // answer comes from the low byte.
        std::uint16_t Override;
        std::uint8_t GearMode;
        std::uint32_t Floor;
        bool NoLeader;
        bool OnFoot;
    };
    // With an override the low byte alone decides: 1 is on foot, 0 is not, even on floor 0xC0 or
    // without gears, and 0x1FF has the low byte 0xFF and so is on foot. With 0xFF, a map without
    // gears is on foot; on one with gears either of the floor bits 0x40 and 0x80 puts the leader
    // on foot, and 0x20 does not.
    const FCase cases[] = {
        {"no gears", 0xFF, 0, 0, false, true},
        {"gears on plain ground", 0xFF, 1, 0, false, false},
        {"gears on ground 0x40", 0xFF, 1, 0x40, false, true},
        {"gears on ground 0x80", 0xFF, 1, 0x80, false, true},
        {"gears on ground 0x20", 0xFF, 1, 0x20, false, false},
        {"gears without a leader", 0xFF, 1, 0x40, true, false},
        {"override 1 on a map with gears", 1, 1, 0, false, true},
        {"override 0 on a map without gears", 0, 0, 0xC0, false, false},
        // Only 0xFF itself means no override; 0x100 overrides with a low byte of 0.
        {"override 0x100", 0x100, 0, 0, false, false},
        {"override 0x1FF", 0x1FF, 1, 0, false, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<FFieldState> field = MakeField();
        field->GearModeOverride = c.Override;
        field->GearMode = c.GearMode;
        Leader(*field).SetFloorAttribute(c.Floor);
        if (c.NoLeader)
            field->LeaderActor = 1;
        EXPECT_EQ(field->IsOnFoot(), c.OnFoot);
    }
}

TEST(FieldRequestsStateTest, RideFlagsChangedOnlyForPartySlotsOnAMapWithGears)
{
    std::unique_ptr<FFieldState> field = MakeField();
    FGameState game;
    // Flag bytes 0 to 2 tell for party slots 0 to 2 whether the member rides; the comparison is
    // between these and the bytes the caller kept.
    SetStateFlagByte(game, 0, 1);
    SetStateFlagByte(game, 1, 0);
    SetStateFlagByte(game, 2, 1);
    field->PartyActors = {0, 3, NoPartyMember};
    const std::array<std::uint8_t, 3> kept{0, 0, 0};

    // Gears are on, so the missing game state is the one thing that can empty the answer; the next
    // check turns this round.
    field->GearMode = 1;
    EXPECT_EQ(field->RideFlagsChanged(kept), (std::array<bool, 3>{})) << "no game state";
    field->GameState = &game;
    field->GearMode = 0;
    EXPECT_EQ(field->RideFlagsChanged(kept), (std::array<bool, 3>{})) << "no gears";
    field->GearMode = 1;
    // Slot 2 differs too, but holds no member.
    EXPECT_EQ(field->RideFlagsChanged(kept), (std::array<bool, 3>{true, false, false}));
    // The kept bytes equal the current 1, 0, 1, so no slot has changed.
    EXPECT_EQ(field->RideFlagsChanged({1, 0, 1}), (std::array<bool, 3>{}));
    // Bytes are compared by value and not as yes or no: 2 against the current 0 marks slot 1, and
    // the other two match.
    EXPECT_EQ(field->RideFlagsChanged({1, 2, 1}), (std::array<bool, 3>{false, true, false}));
}

// A field riding its gears with both gear buttons held: party characters 0, 1 and 2 in slots 0 to 2,
// each with a gear, none boarded.
struct FGearButtonField
{
    FGearButtonField()
    {
        // The field holds the address of this object's Game, so a fixture must stay where it was
        // built: after a move the field would still point into the old one.
        Field->GameState = &Game;
        Field->GearMode = 1;
        Field->PartyCharacters = {0, 1, 2};
        Field->PartyActors = {0, 1, 2};
        Field->PadButtons = L2 | R2;
        // Each character's byte gets a value other than 0xFF, which would mean that the character
        // has no gear.
        for (std::int32_t character = 0; character < 3; ++character)
            EXPECT_TRUE(SetCharacterByte(Game, character, static_cast<std::uint8_t>(character)));
    }
    std::unique_ptr<FFieldState> Field = MakeField();
    FGameState Game;
};

TEST(FieldRequestsStateTest, TheGearButtonsActOnceWhileEitherStaysHeld)
{
    FGearButtonField gears;
    FFieldState& field = *gears.Field;
    // The caller keeps the latch between frames, as the session does with its GearButtonLatch;
    // CheckGearButtons reads and writes it through the reference and fills in the slots to switch.
    std::uint8_t latch = 0;
    std::array<std::uint8_t, 3> slots{};
    EXPECT_TRUE(field.CheckGearButtons(latch, slots));
    EXPECT_EQ(latch, 1);
    // All three members walk and have a gear, so each of them matches slot 0 and is switched.
    EXPECT_EQ(slots, (std::array<std::uint8_t, 3>{1, 1, 1}));
    for (int frame = 2; frame <= 10; ++frame)
        EXPECT_FALSE(field.CheckGearButtons(latch, slots)) << "frame " << frame;

    // Letting go of one button keeps the latch: pressing it again does nothing.
    field.PadButtons = L2;
    EXPECT_FALSE(field.CheckGearButtons(latch, slots));
    // The latch is freed when neither button is held. One button still down counts as the same
    // press.
    EXPECT_EQ(latch, 1);
    field.PadButtons = L2 | R2;
    EXPECT_FALSE(field.CheckGearButtons(latch, slots));

    // Letting go of both frees it.
    field.PadButtons = 0;
    EXPECT_FALSE(field.CheckGearButtons(latch, slots));
    EXPECT_EQ(latch, 0);
    field.PadButtons = L2 | R2;
    EXPECT_TRUE(field.CheckGearButtons(latch, slots));
}

TEST(FieldRequestsStateTest, TheGearButtonsAreRefusedOnFootAndWhileTheLeaderOrTheMenuIsBusy)
{
    struct FCase
    {
        const char* Name;
        void (*Set)(FGearButtonField&);
        std::uint8_t Latch; // after the call
    };
    // A latch of 1 beside a refusal means that the press is used up: once both buttons are held
    // under control the latch is set, even if being on foot, a menu or the leader then refuses.
    // The buttons must be let go before the next try. A pending menu of 0 is a real menu, since
    // none is 255.
    const FCase cases[] = {
        // Without control the latch stays free, so the buttons act once control is back.
        {"no control", [](FGearButtonField& g) { g.Field->ControlActive = false; }, 0},
        {"R2 alone", [](FGearButtonField& g) { g.Field->PadButtons = R2; }, 0},
        {"on foot", [](FGearButtonField& g) { g.Field->GearMode = 0; }, 1},
        {"a menu pending", [](FGearButtonField& g) { g.Field->PendingMenu = 0; }, 1},
        {"the leader falling", [](FGearButtonField& g) { Leader(*g.Field).SetControlFlags(FallingFlag); }, 1},
        {"the leader's action", [](FGearButtonField& g) { Leader(*g.Field).SetControlFlags(ActionFlag); }, 1},
        {"no game state", [](FGearButtonField& g) { g.Field->GameState = nullptr; }, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGearButtonField gears;
        c.Set(gears);
        std::uint8_t latch = 0;
        // 7 is neither of the values the check writes, so it shows that a refused call leaves the
        // caller's slots alone.
        std::array<std::uint8_t, 3> slots{7, 7, 7};
        EXPECT_FALSE(gears.Field->CheckGearButtons(latch, slots));
        EXPECT_EQ(latch, c.Latch);
        EXPECT_EQ(slots, (std::array<std::uint8_t, 3>{7, 7, 7}));
    }

    // The check takes the on-foot answer into OnFoot once the buttons act.
    FGearButtonField walking;
    // With no gears on the map the answer is on foot, which the check must store in the field
    // although it refuses the buttons.
    walking.Field->GearMode = 0;
    std::uint8_t latch = 0;
    std::array<std::uint8_t, 3> slots{};
    EXPECT_FALSE(walking.Field->CheckGearButtons(latch, slots));
    EXPECT_EQ(walking.Field->OnFoot, 1);
}

TEST(FieldRequestsStateTest, TheGearButtonsSwitchTheSlotsThatRideAsSlotZeroAndHaveAGear)
{
    struct FCase
    {
        const char* Name;
        std::array<std::uint8_t, 3> Riding; // flag bytes 0 to 2
        std::uint8_t NoGearCharacter;       // whose gear byte is 0xFF (255: none)
        std::array<std::uint8_t, 3> Slots;
    };
    // Slot 0 gives the state to match, as 0 or 1, and a slot switches when its byte equals that
    // state and its character has a gear. For bytes 0, 1, 0 the state is 0, so slots 0 and 2
    // switch and slot 1 stays. For 2, 1, 2 the state is 1, so slot 1 alone matches and even slot 0
    // stays.
    const FCase cases[] = {
        {"all walking", {0, 0, 0}, 255, {1, 1, 1}},
        {"slot 0 riding", {1, 0, 0}, 255, {1, 0, 0}},
        {"slot 0 walking, slot 1 riding", {0, 1, 0}, 255, {1, 0, 1}},
        // Any non-zero byte rides, but only a byte of 1 matches slot 0's riding.
        {"slot 0 riding with byte 2", {2, 1, 2}, 255, {0, 1, 0}},
        {"character 1 without a gear", {0, 0, 0}, 1, {1, 0, 1}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGearButtonField gears;
        for (std::int32_t slot = 0; slot < 3; ++slot)
            SetStateFlagByte(gears.Game, slot, c.Riding[static_cast<std::size_t>(slot)]);
        // 255 in the case means that no character is changed; the 0xFF written below is the byte
        // value for having no gear.
        if (c.NoGearCharacter != 255)
        {
            EXPECT_TRUE(SetCharacterByte(gears.Game, c.NoGearCharacter, 0xFF));
        }
        std::uint8_t latch = 0;
        std::array<std::uint8_t, 3> slots{};
        // True says that the buttons acted, not that every slot switches; the caller has to read
        // the slots for that.
        EXPECT_TRUE(gears.Field->CheckGearButtons(latch, slots));
        EXPECT_EQ(slots, c.Slots);
    }
}

// --- The map picture ---------------------------------------------------------------------------------------

// A field on the map with a game state whose item list holds the item in the slot with the count.
struct FPictureField
{
    // The item list is two parallel arrays in the game state, the item numbers and their counts,
    // joined by the slot index. Both members are built before the body runs, so the address of
    // Game is valid here.
    FPictureField(std::uint32_t mapWord, std::uint8_t item, std::uint8_t count, std::size_t slot = 0)
    {
        Field->MapWord = mapWord;
        Field->GameState = &Game;
        GetStateSpan(Game, 0)[slot] = item;
        GetStateSpanAlt(Game, 0)[slot] = count;
    }
    std::unique_ptr<FFieldState> Field = MakeField();
    FGameState Game;
};

TEST(FieldRequestsStateTest, TheMapPictureNeedsItsMapAndItsItemWithACount)
{
    // Map 240's picture 4 is picture 2047, unlocked by item 97.
    EXPECT_FALSE(FPictureField(240, 97, 0).Field->MapPictureFor()) << "count 0";
    EXPECT_FALSE(FPictureField(240, 98, 1).Field->MapPictureFor()) << "another item";
    EXPECT_FALSE(FPictureField(1, 97, 1).Field->MapPictureFor()) << "a map without a picture";
    // 0x1000 is taken into the map number: map 4336 has no picture.
    EXPECT_FALSE(FPictureField(0x1000 | 240, 97, 1).Field->MapPictureFor()) << "map 4336";
    // The fixture is a temporary that ends with this statement, but the record comes back by value
    // and can still be read below.
    const std::optional<FMapPictureRecord> found = FPictureField(240, 97, 1).Field->MapPictureFor();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Picture, 2047u);
    // The compass stays 0 here; map 706 is the one that sets it.
    EXPECT_EQ(found->Compass, 0);
    // The bits the gears set on the map word do not count.
    EXPECT_TRUE(FPictureField(0xC000 | 240, 97, 1).Field->MapPictureFor()) << "riding the gears";

    // A slot of the item at count 0 does not hide a later one that holds it.
    FPictureField later(240, 97, 0);
    GetStateSpan(later.Game, 0)[5] = 97;
    GetStateSpanAlt(later.Game, 0)[5] = 2;
    EXPECT_TRUE(later.Field->MapPictureFor());

    FPictureField noGame(240, 97, 1);
    noGame.Field->GameState = nullptr;
    EXPECT_FALSE(noGame.Field->MapPictureFor()) << "no game state";
}

TEST(FieldRequestsStateTest, TheMarkerScalesTheLeadersWholeUnitsOntoThePicture)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Map;
        std::uint8_t Item;
        std::int32_t X, Z; // 16.16
        bool NoLeader;
        std::uint32_t Picture;
        // The marker is signed and is not held to the picture's edges: far places give values such
        // as 1,544 or -1,339.
        std::int16_t MarkerX, MarkerY;
    };
    // Both axes follow one pattern: whole units times the map's scale, shifted right by 16, less 4
    // for x or 12 for y, plus the map's offset. The z axis is negated, so a larger z gives a
    // smaller MarkerY. Whole units are taken first because the full 16.16 value would overflow 32
    // bits: 100 x 65536 x 2699 is over 17 thousand million.
    const FCase cases[] = {
        // ((100 x 2699) >> 16) - 4 + 168 = 168; y = 0 - 12 + 135.
        {"map 240 at x 100", 240, 97, 100 * Unit, 0, false, 2047, 168, 123},
        // The shifts round down: -269,900 >> 16 = -5 and -(100 x 2674) >> 16 = -5.
        {"map 240 at x -100, z 100", 240, 97, -100 * Unit, 100 * Unit, false, 2047, 159, 118},
        // The fraction of the place does not count: 100.99 units are 100.
        {"map 240 at x 100.99", 240, 97, 100 * Unit + 0xFD70, 0, false, 2047, 168, 123},
        {"map 240 without a leader", 240, 97, 0, 0, true, 2047, 164, 123},
        // ((-1000 x 1385) >> 16) - 4 + 188 = 162; (-(-2000 x 1376) >> 16) - 12 + 80 = 109.
        {"map 707", 707, 98, -1000 * Unit, -2000 * Unit, false, 2053, 162, 109},
        // 447 shares 445's scale but not its offsets.
        {"map 447", 447, 99, 0, 0, false, 2054, 77, 97},
        {"map 445", 445, 99, 0, 0, false, 2054, 239, 58},
        // The far corners of the map: ((30000 x 2853) >> 16) - 4 + 243 = 1,544 and
        // ((30000 x 2793) >> 16) - 12 + 70 = 1,336; ((-32768 x 2853) >> 16) - 4 + 243 = -1,188 and
        // (-(32767 x 2793) >> 16) - 12 + 70 = -1,339.
        {"map 446 far out", 446, 99, 30000 * Unit, -30000 * Unit, false, 2054, 1544, 1336},
        {"map 446 at the other corner", 446, 99, -32768 * Unit, 32767 * Unit, false, 2054, -1188, -1339},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPictureField picture(c.Map, c.Item, 1);
        Leader(*picture.Field).SetPosition(0, c.X);
        Leader(*picture.Field).SetPosition(2, c.Z);
        // Without a leader the marker stands where the place 0, 0 would put it: 0 - 4 + 168 = 164
        // and 0 - 12 + 135 = 123.
        if (c.NoLeader)
            picture.Field->LeaderActor = 1;
        const std::optional<FMapPictureRecord> found = picture.Field->MapPictureFor();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Picture, c.Picture);
        EXPECT_EQ(found->MarkerX, c.MarkerX);
        EXPECT_EQ(found->MarkerY, c.MarkerY);
    }
}

TEST(FieldRequestsStateTest, OnlyMap706ShowsTheCompassFromStateWord115)
{
    struct FCase
    {
        std::uint16_t Word;
        std::uint8_t Compass;
    };
    // The results follow 15 minus the top five bits of the low byte, wrapped to 0 to 31. 0x08
    // gives 15 - 1 = 14; 0x80 gives 15 - 16 = -1, which wraps to 31; 0xF8 gives 15 - 31 = -16,
    // which wraps to 16. The lowest three bits drop out, so 0x07 gives the same as 0x00.
    const FCase cases[] = {
        {0x00, 0x0F},
        {0xF8, 0x10},
        {0x08, 0x0E},
        {0x80, 0x1F},
        {0x07, 0x0F},
        // Only the low byte counts.
        {0xFF00, 0x0F},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Word);
        FPictureField picture(706, 98, 1);
        SetStateWord(picture.Game, 115, c.Word);
        const std::optional<FMapPictureRecord> found = picture.Field->MapPictureFor();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Picture, 2049u);
        EXPECT_EQ(found->Compass, c.Compass);
    }
    FPictureField withoutCompass(703, 98, 1);
    // On map 706 a word of 0 would give 0x0F, so the 0 expected here shows that the word is not
    // used on this map.
    SetStateWord(withoutCompass.Game, 115, 0);
    ASSERT_TRUE(withoutCompass.Field->MapPictureFor());
    EXPECT_EQ(withoutCompass.Field->MapPictureFor()->Compass, 0);
}

TEST(FieldRequestsStateTest, ThePictureRecordPutsItsValuesAtTheScreensOffsets)
{
    FMapPictureRecord picture;
    // Four different bytes, so that a wrong byte order cannot go unnoticed.
    picture.Picture = 0x12345678;
    picture.Compass = 0x1F;
    picture.MarkerX = -2; // two's complement, low byte first
    picture.MarkerY = 0x0123;
    // The picture number fills bytes 4 to 7, the compass byte 8, and the marker bytes 10 to 13;
    // the remaining bytes are 0. All numbers have their low byte first, so -2, which is 0xFFFE,
    // appears as 0xFE, 0xFF.
    const std::array<std::uint8_t, 16> expected{0,    0, 0,    0,    0x78, 0x56, 0x34, 0x12,
                                                0x1F, 0, 0xFE, 0xFF, 0x23, 0x01, 0,    0};
    EXPECT_EQ(picture.ToBytes(), expected);
}

TEST(FieldRequestsStateTest, SelectWantsThePictureOnlyUnderControlAndWithoutAMapChange)
{
    std::unique_ptr<FFieldState> field = MakeField();
    field->PadButtons = Select;
    EXPECT_FALSE(field->WantsMapPicture()) << "held, not pressed";
    // The press is read from PadRepeat; a button that stands in PadButtons alone is merely held.
    field->PadRepeat = Select;
    EXPECT_TRUE(field->WantsMapPicture());
    field->StopScripts[2] = 1;
    EXPECT_FALSE(field->WantsMapPicture()) << "a map change requested";
    field->StopScripts[2] = 0;
    field->ControlActive = false;
    EXPECT_FALSE(field->WantsMapPicture()) << "no control";
}

// --- Movies and the menu -----------------------------------------------------------------------------------

TEST(FieldRequestsStateTest, AMovieStartsAtParityOneAndTheMenuAtTheOther)
{
    std::unique_ptr<FFieldState> field = MakeField();
    // Both are pending at once, so the parity alone decides which of the two may start in a frame,
    // and they never share one.
    field->MoviePending = true;
    field->PendingMenu = 0;
    field->FrameParity = 0;
    EXPECT_FALSE(field->IsMovieReady());
    EXPECT_TRUE(field->IsMenuReady());
    field->FrameParity = 1;
    EXPECT_TRUE(field->IsMovieReady());
    EXPECT_FALSE(field->IsMenuReady());

    struct FCase
    {
        const char* Name;
        std::uint32_t Pending;
        std::uint32_t LeaderFlags;
        bool NoLeader;
        bool Ready;
    };
    // Any menu number other than 255 counts, with or without the mark of the player's button. Of
    // the leader's flags, falling and the action hold the menu back, while 0x400 does not.
    const FCase cases[] = {
        {"no menu", NoMenu, 0, false, false},
        {"the main menu", 0, 0, false, true},
        {"a shop by the player's button", 0x84, 0, false, true},
        {"the leader falling", 0, FallingFlag, false, false},
        {"the leader's action", 0, ActionFlag, false, false},
        {"the leader's other flags", 0, 0x400, false, true},
        {"no leader", 0, 0, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<FFieldState> menu = MakeField();
        // Parity 0 is the menu's frame, so each refusal here comes from the pending number or from
        // the leader's flags.
        menu->FrameParity = 0;
        menu->PendingMenu = c.Pending;
        Leader(*menu).SetControlFlags(c.LeaderFlags);
        if (c.NoLeader)
            menu->LeaderActor = 1;
        EXPECT_EQ(menu->IsMenuReady(), c.Ready);
    }
}

TEST(FieldRequestsStateTest, TheDisabledMenuRefusesOnlyTheMenuOfThePlayersButton)
{
    struct FCase
    {
        std::uint32_t Pending;
        std::uint8_t Disabled;
        bool Refused;
    };
    // Refusing takes the disabled setting, a pending menu and bit 7 together. 0x180 has the low
    // byte 0x80 and is refused; 0x100 has the low byte 0 and passes. 255 carries the bit too, but
    // means that there is no menu to refuse.
    const FCase cases[] = {
        {0x80, 1, true},
        {0x81, 1, true},
        {0x80, 0, false},
        {0x00, 1, false},
        {0x04, 1, false},
        {NoMenu, 1, false},
        // Only the low byte's bit 7 marks the player's button.
        {0x180, 1, true},
        {0x100, 1, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Pending);
        std::unique_ptr<FFieldState> field = MakeField();
        field->PendingMenu = c.Pending;
        field->MenuDisabled = c.Disabled;
        EXPECT_EQ(field->IsMenuRefused(), c.Refused);
    }
}

TEST(FieldRequestsStateTest, TriangleAsksForTheMainMenuOnlyWhenItMayOpen)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Repeat;
        std::uint8_t Disabled;
        std::uint32_t Pending;
        bool Control;
        bool Asked;
    };
    const FCase cases[] = {
        {"Triangle", Triangle, 0, NoMenu, true, true},
        {"the menu disabled", Triangle, 1, NoMenu, true, false},
        {"a menu already pending", Triangle, 0, 4, true, false},
        {"no control", Triangle, 0, NoMenu, false, false},
        {"no Triangle", Select, 0, NoMenu, true, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<FFieldState> field = MakeField();
        field->PadRepeat = c.Repeat;
        field->MenuDisabled = c.Disabled;
        field->PendingMenu = c.Pending;
        field->ControlActive = c.Control;
        // MenuParam and MenuKind start out different, so the copy from the first to the second can
        // be seen when the menu is asked for, and its absence when it is not.
        field->MenuParam = 9;
        field->MenuKind = 3;
        EXPECT_EQ(field->CheckMenuButton(), c.Asked);
        // 0x80 is menu 0 with bit 7 set. The bit records that the player asked, which is what
        // IsMenuRefused later goes by.
        EXPECT_EQ(field->PendingMenu, c.Asked ? 0x80u : c.Pending);
        EXPECT_EQ(field->MenuKind, c.Asked ? 9 : 3);
    }
}

TEST(FieldRequestsStateTest, ALoadedGameOrALeftMapKeepsTheLocationTheMenuWrote)
{
    // A game loaded from the load menu starts at map 4.
    {
        std::unique_ptr<FFieldState> field = MakeField();
        FGameState game;
        field->GameState = &game;
        // The map and the parameters start at values that the result must overwrite, so each check
        // below would notice a skipped write.
        field->MapWord = 0x123;
        SetLocationParam(game, 77);
        SetStateWord(game, 1, 77);
        SetLocationMap(game, 0x456);
        // Mode 2 is the load menu, and its result 0 is a loaded game.
        field->ApplyMenuResult(2, 0);
        EXPECT_EQ(field->KeepStoredLocation, 1);
        EXPECT_EQ(field->Variables[35], 0);
        EXPECT_EQ(field->Variables[2], 4);
        EXPECT_EQ(field->MapWord, 4u);
        // The location's parameter and state word 1 are both cleared, so the value 77 is left in
        // neither place.
        EXPECT_EQ(GetLocationParam(game), 0);
        EXPECT_EQ(GetStateWord(game, 1), 0);
        EXPECT_EQ(GetLocationMap(game), 4);
    }

    // Result 2 leaves for the game state's location; a field map there takes state word 42 as its
    // parameter, a world-map place keeps its own.
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::uint16_t Location;
        std::uint16_t Variable2;
        std::uint16_t Param;
    };
    // Bits 0xC000 are taken off for Variables[2], so 0xC123 becomes 0x0123 and counts as a field
    // map, while 0x2001 keeps its bit and stays a world-map place. The mode makes no difference to
    // result 2.
    const FCase cases[] = {
        {"a field map", 0, 0x0123, 0x0123, 42},
        {"a field map with the gears' bits", 4, 0xC123, 0x0123, 42},
        {"a world-map place", 1, 0x0523, 0x0523, 7},
        {"a world-map place from the load menu", 2, 0x2001, 0x2001, 7},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<FFieldState> field = MakeField();
        FGameState game;
        field->GameState = &game;
        field->MapWord = 0x99;
        SetLocationMap(game, c.Location);
        SetLocationParam(game, 7);
        // Word 42 is given the value 42 by choice of the test; the index and the value have
        // nothing else in common.
        SetStateWord(game, 42, 42);
        field->ApplyMenuResult(c.Mode, 2);
        EXPECT_EQ(field->KeepStoredLocation, 1);
        EXPECT_EQ(field->Variables[35], 2);
        EXPECT_EQ(field->Variables[2], c.Variable2);
        // Unlike a loaded game, leaving the map does not touch MapWord: the destination goes to
        // Variables[2] alone.
        EXPECT_EQ(field->MapWord, 0x99u);
        EXPECT_EQ(GetLocationParam(game), c.Param);
        // The game state's own copy keeps the gears' bits, so 0xC123 is still there afterwards.
        EXPECT_EQ(GetLocationMap(game), c.Location);
    }

    // Any other result, or result 0 from another menu, changes nothing.
    const std::array<std::array<std::uint8_t, 2>, 5> unchanged{{{0, 0}, {1, 0}, {2, 1}, {2, 3}, {6, 255}}};
    // The pairs are mode and result. Result 0 counts from mode 2 alone, and the results 1, 3 and
    // 255 do nothing.
    for (const auto& [mode, result] : unchanged)
    {
        // std::to_string promotes the bytes to int, so the trace shows numbers and not characters.
        SCOPED_TRACE(std::to_string(mode) + ", " + std::to_string(result));
        std::unique_ptr<FFieldState> field = MakeField();
        FGameState game;
        field->GameState = &game;
        field->MapWord = 0x99;
        SetLocationMap(game, 0x123);
        const FGameState before = game;
        field->ApplyMenuResult(mode, result);
        EXPECT_EQ(field->KeepStoredLocation, 0);
        EXPECT_EQ(field->Variables, (std::array<std::uint16_t, FieldVariableWords>{}));
        EXPECT_EQ(field->MapWord, 0x99u);
        EXPECT_TRUE(game == before);
    }

    // Without a game state the field's own values still change.
    std::unique_ptr<FFieldState> alone = MakeField();
    // GameState is null here, so the calls must leave out every access to the game and still write
    // the field's variables and map word.
    alone->ApplyMenuResult(2, 0);
    EXPECT_EQ(alone->MapWord, 4u);
    alone->ApplyMenuResult(0, 2);
    EXPECT_EQ(alone->Variables[35], 2);
}

// --- Sessions ----------------------------------------------------------------------------------------------

// The smallest map (or another archive) entered on the map number and run until its entry fade is over.
struct FRunningField
{
    explicit FRunningField(std::int32_t map = Support::SmallestMapNumber,
                           const FBytes& archive = Support::MakeSmallestMapArchive())
        : Fixture(archive, map)
    {
        // An FOptionalError tests as true when it holds an error, hence the EXPECT_FALSE and the
        // text printed with it.
        const FOptionalError entered = Fixture.Enter();
        EXPECT_FALSE(entered) << entered.ErrorText();
        // The limit of 40 frames makes a fade that never ends fail the check below instead of
        // running for ever. A failed entry skips the loop, since there is no running session to
        // step.
        for (int frame = 0; frame < 40 && !entered && Session().Phase != EFieldPhase::Running; ++frame)
            Step();
        EXPECT_EQ(Session().Phase, EFieldPhase::Running);
    }

    FFieldSession& Session() { return Fixture.Session(); }
    FFieldState& State() { return Fixture.State(); }

    // A frame with the buttons held; its fault fails the test.
    void Step(std::uint16_t buttons = 0)
    {
        const FOptionalError error = Fixture.Step(buttons);
        EXPECT_FALSE(error) << error.ErrorText();
    }
    // A frame whose tick leaves the frame parity at `parity` (the tick flips it first).
    void StepAtParity(std::uint8_t parity, std::uint16_t buttons = 0)
    {
        // The opposite value is written and the tick turns it round: for parity 0 this stores 1,
        // which the tick makes 0. Because the running parity is overwritten, two calls in a row
        // may ask for the same one.
        State().FrameParity = static_cast<std::uint8_t>(parity ^ 1);
        Step(buttons);
        EXPECT_EQ(State().FrameParity, parity);
    }

    Support::FFieldSessionFixture Fixture;
};

TEST(FieldRequestsSessionTest, ARandomEncounterLeavesAtOnceAndAScriptedBattleWaitsForParityOne)
{
    {
        SCOPED_TRACE("random encounter");
        FRunningField run;
        run.State().MapChangePending = 1;
        run.State().BattleIsRandom = 1;
        run.StepAtParity(0);
        // AwaitHost means that the request has been posted and the session waits for its host to
        // act on it.
        EXPECT_EQ(run.Session().Phase, EFieldPhase::AwaitHost);
        EXPECT_EQ(run.Session().Request.Kind, 1);
    }
    {
        SCOPED_TRACE("scripted battle");
        FRunningField run;
        run.State().MapChangePending = 1;
        run.State().BattleIsRandom = 0;
        run.StepAtParity(0);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
        // Kind 0 shows that nothing was posted: the battle stays pending in the state and is
        // looked at again in the next frame.
        EXPECT_EQ(run.Session().Request.Kind, 0);
        // The next frame's tick flips the parity to 1.
        run.Step();
        EXPECT_EQ(run.State().FrameParity, 1);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::AwaitHost);
        EXPECT_EQ(run.Session().Request.Kind, 1);
    }
}

TEST(FieldRequestsSessionTest, AProgramRequestPostsItsKindAndAWaitingBattleKeepsTheMenuButtonShut)
{
    {
        SCOPED_TRACE("the world map at parity 1");
        FRunningField run;
        run.State().StopScripts[1] = 1;
        // The script's program is set as well, so the kind 2 below also shows that the world map
        // goes first in a running session.
        run.State().ProgramRequested = 1;
        // At parity 0 both requests are left standing, and the next frame posts one without their
        // being set again.
        run.StepAtParity(0);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
        run.StepAtParity(1);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::AwaitHost);
        EXPECT_EQ(run.Session().Request.Kind, 2);
    }
    {
        // While a scripted battle waits for its parity, the frame closes before the menu button counts.
        SCOPED_TRACE("a battle waiting");
        FRunningField run;
        run.State().MapChangePending = 1;
        // The tick's close changes the seed, so comparing it before and after a frame tells
        // whether the frame got that far. Later tests use the same sign, some of them to show that
        // the close did not run.
        const std::uint32_t seed = run.Fixture.Seed;
        run.StepAtParity(0, Triangle);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
        EXPECT_EQ(run.State().PendingMenu, NoMenu);
        EXPECT_NE(run.Fixture.Seed, seed) << "the tick's close ran";
    }
}

TEST(FieldRequestsSessionTest, TriangleOpensTheMemberChangeMenuWithL2WhereTheSettingAllowsIt)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Anywhere;
        std::uint16_t Buttons;
        std::uint32_t Pending;
    };
    // The low bits choose the menu and bit 7 marks the player's button: 0x80 is menu 0 and 0x81
    // the member change menu. The second needs both the setting and L2; holding R2 as well makes
    // no difference.
    const FCase cases[] = {
        {"L2 with the setting", 1, Triangle | L2, 0x81},
        {"L2 without the setting", 0, Triangle | L2, 0x80},
        {"the setting without L2", 1, Triangle, 0x80},
        {"L2 and R2 with the setting", 1, Triangle | L2 | R2, 0x81},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRunningField run;
        run.Session().PartyChangeAnywhere = c.Anywhere;
        run.State().MenuParam = 5;
        // At parity 1 the menu waits a frame, so the frame's decision stands alone.
        run.StepAtParity(1, c.Buttons);
        EXPECT_EQ(run.State().PendingMenu, c.Pending);
        // The menu parameter is taken over for either menu.
        EXPECT_EQ(run.State().MenuKind, 5);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
    }
}

TEST(FieldRequestsSessionTest, TheDisabledMenuKeepsTriangleShutAndDropsTheMenuTriangleAskedFor)
{
    {
        SCOPED_TRACE("Triangle while the menu is disabled");
        FRunningField run;
        run.State().MenuDisabled = 1;
        // Both parities are tried, since a menu could otherwise be merely waiting for its own
        // frame.
        for (std::uint8_t parity : {0, 1, 0})
        {
            run.StepAtParity(parity, Triangle);
            EXPECT_EQ(run.State().PendingMenu, NoMenu);
            EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
        }
    }
    {
        SCOPED_TRACE("the menu disabled after Triangle");
        FRunningField run;
        // At parity 1 the menu is asked for but cannot open yet, which leaves time to disable it
        // before the frame that would open it.
        run.StepAtParity(1, Triangle);
        ASSERT_EQ(run.State().PendingMenu, 0x80u);
        run.State().MenuDisabled = 1;
        run.StepAtParity(0);
        // The refused menu is removed from PendingMenu and does not stay waiting.
        EXPECT_EQ(run.State().PendingMenu, NoMenu);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
        // Another frame of each parity, with no button held, shows that the dropped menu does not
        // come back.
        run.StepAtParity(1);
        run.StepAtParity(0);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
    }
}

TEST(FieldRequestsSessionTest, AScriptsMenuOpensThoughTheMenuIsDisabledAndClosesTheWindows)
{
    // The heavy map's walkers 60 to 63 keep four message windows open.
    FRunningField run(Support::HeavyMapNumber, Support::HeavyFieldMapArchive());
    for (int frame = 0; frame < 4; ++frame)
        run.Step();
    // Without an open window here, the empty mask expected at the end would prove nothing.
    ASSERT_NE(run.State().OpenWindowMask, 0);
    // 0 is the main menu without bit 7, as a script asks for it, so the disabled setting must not
    // stop it.
    run.State().PendingMenu = 0;
    run.State().MenuDisabled = 1;
    run.StepAtParity(1);
    EXPECT_EQ(run.Session().Phase, EFieldPhase::Running) << "the menu waits for the other parity";
    run.StepAtParity(0);
    EXPECT_EQ(run.State().OpenWindowMask, 0);
    EXPECT_EQ(run.Session().Phase, EFieldPhase::MenuOut);
}

TEST(FieldRequestsSessionTest, SelectShowsTheMapPictureOnlyWithTheItemThatUnlocksIt)
{
    {
        SCOPED_TRACE("without the item");
        // The smallest map is entered under number 240, because the map number is what selects the
        // picture.
        FRunningField run(240);
        // The item number stands in the list but no count is given, and an item without a count
        // does not unlock the picture.
        GetStateSpan(run.Fixture.Record.State, 0)[0] = 97;
        run.StepAtParity(0, Select);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::Running);
    }
    {
        SCOPED_TRACE("with the item");
        FRunningField run(240);
        GetStateSpan(run.Fixture.Record.State, 0)[0] = 97;
        GetStateSpanAlt(run.Fixture.Record.State, 0)[0] = 1;
        const std::uint32_t seed = run.Fixture.Seed;
        run.StepAtParity(0, Select);
        EXPECT_EQ(run.Session().Phase, EFieldPhase::PictureIn);
        EXPECT_EQ(run.Fixture.Seed, seed) << "the picture ends the frame without the tick's close";
    }
}

TEST(FieldRequestsSessionTest, EachReasonGoesOnFromItsOwnDecision)
{
    // A movie and a script's menu both pending: from reasons 5 and 6 the movie comes first; from 7 the
    // menu (at parity 1 it waits, so the frame closes); from 8 and others only the close.
    struct FCase
    {
        std::uint8_t Reason;
        std::uint8_t Parity;
        EFieldPhase Phase;
        bool Closed;
    };
    // Each reason enters the order of decisions at its own place. With both requests pending at
    // parity 1, 5 and 6 reach the movie, while 7 starts behind it and finds a menu that must wait,
    // so the frame closes. At parity 0 reason 7 opens the menu and the close is left out.
    const FCase cases[] = {
        {5, 1, EFieldPhase::MovieLeadA, false}, {6, 1, EFieldPhase::MovieLeadA, false},
        {7, 1, EFieldPhase::Running, true},     {7, 0, EFieldPhase::MenuOut, false},
        {8, 1, EFieldPhase::Running, true},     {9, 1, EFieldPhase::Running, true},
        {0, 1, EFieldPhase::Running, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Reason) + " at parity " + std::to_string(c.Parity));
        FRunningField run;
        FFieldState& state = run.State();
        state.MoviePending = true;
        // Stops and frame start away from 0, so that the movie's start can be seen to clear them.
        state.MovieStops = 3;
        state.MovieFrame = 40;
        state.PendingMenu = 0;
        // No tick runs before ContinueRequests, so the parity is stored as it should be read and
        // not as its opposite.
        state.FrameParity = c.Parity;
        const std::uint32_t seed = run.Fixture.Seed;
        const FOptionalError error = run.Session().ContinueRequests(c.Reason);
        EXPECT_FALSE(error) << error.ErrorText();
        EXPECT_EQ(run.Session().Phase, c.Phase);
        // The seed differs exactly when the frame's close ran, so one comparison covers both kinds
        // of case.
        EXPECT_EQ(run.Fixture.Seed != seed, c.Closed);
        if (c.Phase == EFieldPhase::MovieLeadA)
        {
            EXPECT_EQ(state.MovieStops, 0);
            EXPECT_EQ(state.MovieFrame, 0);
        }
    }
}

TEST(FieldRequestsSessionTest, HoldingL2AndR2WhileRidingSwitchesTheGearBoardingOnce)
{
    // The heavy map's leader (party slot 0) boards walker 1 as its gear; the other members have none.
    FRunningField run(Support::HeavyMapNumber, Support::HeavyFieldMapArchive());
    FFieldState& state = run.State();
    FGameState& game = run.Fixture.Record.State;
    ASSERT_EQ(state.PartyActors[0], 0);
    state.GearMode = 1;
    // Slot 0 has actor 1 as its gear and the other two slots have none; the same is said in the
    // characters' bytes below, which the button check goes by.
    state.GearActorOf = {1, NoPartyMember, NoPartyMember};
    ASSERT_TRUE(SetCharacterByte(game, state.PartyCharacters[1], 0xFF));
    ASSERT_TRUE(SetCharacterByte(game, state.PartyCharacters[2], 0xFF));
    // The leader starts on foot, so a first switch gives 1 and a second one 0.
    ASSERT_EQ(GetStateFlagByte(game, 0), 0);

    for (int frame = 1; frame <= 10; ++frame)
    {
        run.Step(L2 | R2);
        // A second switch would leave the gear again.
        EXPECT_EQ(GetStateFlagByte(game, 0), 1) << "frame " << frame;
        // The session keeps the latch from frame to frame; it stays set through all ten frames,
        // which is why the first alone switches.
        EXPECT_EQ(run.Session().GearButtonLatch, 1) << "frame " << frame;
    }
    // Let go of both and press again: the leader leaves its gear.
    run.Step();
    // The frame without buttons is needed: it frees the latch, and without it the next press would
    // count as the old one still held.
    EXPECT_EQ(run.Session().GearButtonLatch, 0);
    run.Step(L2 | R2);
    EXPECT_EQ(GetStateFlagByte(game, 0), 0);
}

} // namespace
} // namespace Varnoth
