/*
 * Checks how a running field's variables and position reach the persistent game state. The tests
 * set the inputs by hand, call one function and read the result on both sides: the field's
 * Variables and the game state's words or location record. Two orders matter. A sync builds the
 * location record from the old state words before it copies the variables over them. StoreLocation
 * syncs first and writes its own words afterwards, so those words reach the game state one call
 * later. The snapshot variant leaves the location record alone.
 */
#include "core/field/FieldLocation.h"

#include "core/base/Bytes.h"
#include "core/field/FieldSnapshot.h"
#include "core/field/FieldState.h"
#include "core/state/GameClocks.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/field/SnapshotFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t Unit = 0x10000; // one map unit in 16.16

// Three actors: the leader 0 and the party members 1 and 2, with the game state.
struct FPartyField
{
    FPartyField() : Field({}, 3)
    {
        Field.WithGameState();
        State().PartyActors = {0, 1, 2};
        // The third slot names actor 2 above but has no character here, so reading one list in
        // place of the other gives a different result.
        State().PartyCharacters = {4, 9, NoPartyMember};
        // The word carries the two top bits 0xC000 above the map number 0x123. Word 30 and the
        // location record keep the whole word, while a riding slot's word takes just the low 12
        // bits.
        State().MapWord = 0xC123;
        State().MapNumber = 0x123;
    }
    FFieldState& State() { return *Field.State; }
    FGameState& Game() { return Field.Game; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }

    Support::FFieldStateFixture Field;
};

TEST(FieldLocationTest, StoreFieldVariablesWritesTheFirst512WordsAndNothingElse)
{
    std::array<std::uint16_t, FieldVariableWords> variables{};
    // Every word gets its own value, so a copy that is shifted by a word or swaps the bytes shows.
    // Word 511 is 0xA1FF and must lie in the record as FF, then A1.
    for (std::size_t i = 0; i < variables.size(); ++i)
        variables[i] = static_cast<std::uint16_t>(0xA000 + i);
    FGameState state;
    // A background other than zero makes a stray cleared byte visible as well as a stray variable
    // byte.
    for (std::uint8_t& byte : state.Record())
        byte = 0xEE;
    const FGameState before = state;

    StoreFieldVariables(variables, state);

    // The word table from StateLayout::StateWords takes words 0 to 511, low byte first; every other byte,
    // the table's words from 512 on included, stays.
    const std::size_t first = StateLayout::StateWords;
    const std::size_t end = first + 2 * StoredFieldVariableWords;
    for (std::size_t offset = 0; offset < state.Record().size(); ++offset)
    {
        if (offset < first || offset >= end)
        {
            ASSERT_EQ(state.Record()[offset], before.Record()[offset]) << offset;
            continue;
        }
        const std::size_t word = (offset - first) / 2;
        const std::uint8_t expected = (offset - first) % 2 == 0
                                          ? static_cast<std::uint8_t>(variables[word] & 0xFF)
                                          : static_cast<std::uint8_t>(variables[word] >> 8);
        ASSERT_EQ(state.Record()[offset], expected) << offset;
    }
    EXPECT_EQ(GetStateWord(state, 511), 0xA000 + 511);
    EXPECT_EQ(GetStateWord(state, 512), 0xEEEE);
}

TEST(FieldLocationTest, SyncSystemVariablesGivesTheFacingAndCameraOctants)
{
    struct FCase
    {
        std::uint16_t Facing;
        std::uint16_t WantedViewYaw;
        std::uint16_t FacingOctant; // variable 3
        std::uint16_t CameraOctant; // variable 4
    };
    // The camera octant runs the other way round: a wanted yaw of 768 rounds up to 2 eighths and
    // gives 8 - 2 = 6, and 3840 rounds to 8 eighths, which wraps to 0.
    const FCase cases[] = {
        // Facing 0 gives 2 and every further 512 one more, rounded to the nearest eighth, in 3 bits.
        {0, 0, 2, 0},       {255, 255, 2, 0},   {256, 256, 3, 7},   {512, 767, 3, 7},   {1024, 768, 4, 6},
        {2048, 2048, 6, 4}, {3072, 3839, 0, 1}, {3584, 3840, 1, 0}, {4095, 4095, 2, 0}, {0x8000, 1280, 2, 5},
    };
    for (const FCase& c : cases)
    {
        FPartyField field;
        field.Script(0).SetShownFacing(c.Facing);
        field.Script(0).SetFacing(1024); // the heading is not what the octant reads
        field.State().Camera.WantedViewYaw = c.WantedViewYaw;
        // The current view yaw would give octant 4 in every case, so the other expected values
        // hold only if the wanted yaw is read.
        field.State().Camera.ViewYaw = 2048;
        field.State().SyncSystemVariables(field.Script(0));
        EXPECT_EQ(field.State().Variables[3], c.FacingOctant) << c.Facing;
        EXPECT_EQ(field.State().Variables[4], c.CameraOctant) << c.WantedViewYaw;
        EXPECT_EQ(GetStateWord(field.Game(), 3), c.FacingOctant) << c.Facing;
        EXPECT_EQ(GetStateWord(field.Game(), 4), c.CameraOctant) << c.WantedViewYaw;
    }
}

TEST(FieldLocationTest, SyncSystemVariablesWritesTheLocationRecordThenTheWords)
{
    FPartyField field;
    FFieldState& state = field.State();
    Support::FRecordingFieldMusic music;
    music.Current = 0x2B;
    state.SoundPlayer = &music;
    state.Camera.Yaw = 0x0ABC;
    // Variable 600 lies past the 512 stored words, so it must not turn up in the game state.
    state.Variables[600] = 0x7777;
    FGameState& game = field.Game();
    // Byte 0 of the block becomes word 35 by itself; bytes 2 and 3 are joined low byte first into
    // word 34, 0x34 and 0x12 giving 0x1234.
    game.Block()[0] = 0x7C;
    game.Block()[2] = 0x34;
    game.Block()[3] = 0x12;
    SetStateWord(game, 1, 0x0456);
    SetStateWord(game, 4, 0x0085);

    state.SyncSystemVariables(field.Script(0));

    // The location record takes state word 4 as it was before the store: (0x85 << 9) in 16 bits.
    EXPECT_EQ(GetLocationMap(game), 0xC123);
    EXPECT_EQ(GetLocationAngle(game), 0x0A00);
    EXPECT_EQ(GetLocationParam(game), 0x0456);
    EXPECT_EQ(GetLocationExtra(game), 0x2B);
    const std::array<std::pair<std::size_t, std::uint16_t>, 7> words{{
        {18, 0x0ABC},
        {30, 0xC123},
        {31, 4},
        {32, 9},
        {33, NoPartyMember},
        {34, 0x1234},
        {35, 0x7C},
    }};
    // The refresh changes Variables and the copy then takes them to the game state, so a word can
    // be right on one side and wrong on the other.
    for (const auto& [word, value] : words)
    {
        EXPECT_EQ(state.Variables[word], value) << word;
        EXPECT_EQ(GetStateWord(game, static_cast<std::int32_t>(word)), value) << word;
    }
    // The copy has replaced 0x0085 with the new camera octant, so the old value survives only in
    // the location record's angle.
    EXPECT_EQ(GetStateWord(game, 4), 0);
    EXPECT_EQ(GetStateWord(game, 600), 0) << "past the stored words";

    // Without a sound player the record's extra word is no song.
    state.SoundPlayer = nullptr;
    state.SyncSystemVariables(field.Script(0));
    EXPECT_EQ(GetLocationExtra(game), 255);
}

TEST(FieldLocationTest, StoreLocationFollowsTheMembersInTheirGears)
{
    FPartyField field;
    FFieldState& state = field.State();
    FGameState& game = field.Game();
    const std::array<std::array<std::int32_t, 4>, 3> places{{
        // layer, x, y, z (16.16)
        {1, -7 * Unit / 2, 20 * Unit, 7 * Unit},
        {2, 100 * Unit, 0, -300 * Unit},
        {3, 5 * Unit, 6 * Unit, 7 * Unit},
    }};
    for (std::int32_t actor = 0; actor < 3; ++actor)
    {
        const auto& place = places[static_cast<std::size_t>(actor)];
        field.Script(actor).SetLayer(static_cast<std::int16_t>(place[0]));
        // Element 0 of a place is the layer, which is why the axes start one further on.
        for (std::int32_t axis = 0; axis < 3; ++axis)
            field.Script(actor).SetPosition(axis, place[static_cast<std::size_t>(axis) + 1]);
    }
    // Slot 0 rides, slot 1 walks, slot 2's flag is set but the slot is empty.
    state.PartyActors[2] = NoPartyMember;
    SetStateFlagByte(game, 0, 1);
    SetStateFlagByte(game, 2, 1);
    // Words 21 to 29 are three words for each of the three slots. They start as 0x1115 to 0x111D,
    // so a slot that is passed over still shows its old values.
    for (std::size_t word = 21; word < 30; ++word)
        state.Variables[word] = static_cast<std::uint16_t>(0x1100 + word);
    // The pad's buttons are added to the latch rather than replacing it: 0x0800 OR 0x0041 is
    // 0x0841.
    state.PadButtons = 0x0041;
    state.ButtonLatch = 0x0800;
    // Seconds and minutes share word 6, with the minutes in the high byte, and the hours take word
    // 7.
    FPlayTime clock;
    clock.Frames = 33;
    clock.Seconds = 42;
    clock.Minutes = 17;
    clock.Hours = 99;

    ASSERT_FALSE(state.StoreLocation(clock));

    // Slot 0: (0xC123 AND 0xFFF) OR (1 << 14), x -3.5 taken to -4, z 7.
    const std::array<std::uint16_t, 9> slotWords{0x4123, 0xFFFC, 7,      0x1118, 0x1119,
                                                 0x111A, 0x111B, 0x111C, 0x111D};
    for (std::size_t i = 0; i < slotWords.size(); ++i)
        EXPECT_EQ(state.Variables[21 + i], slotWords[i]) << 21 + i;
    EXPECT_EQ(state.Variables[6], 42 | (17 << 8));
    EXPECT_EQ(state.Variables[7], 99);
    // Words 15 to 17 are the leader's whole map units in the order x, z, y, so the height of 20
    // comes last.
    EXPECT_EQ(state.Variables[15], 0xFFFC);
    EXPECT_EQ(state.Variables[16], 7);
    EXPECT_EQ(state.Variables[17], 20);
    EXPECT_EQ(state.ButtonLatch, 0x0841);
    EXPECT_EQ(GetPartySlots(game), (std::array<std::uint8_t, 3>{4, 9, NoPartyMember}));
    EXPECT_EQ(state.Variables[30], 0xC123);

    // The words written after the store reach the game state with the next tick.
    EXPECT_EQ(GetStateWord(game, 7), 0);
    EXPECT_EQ(GetStateWord(game, 21), 0x1115);
    SetStateFlagByte(game, 0, 0);
    // With slot 0 no longer riding, the move to x 50 may change the leader's word 15 but not the
    // slot's word 22.
    field.Script(0).SetPosition(0, 50 * Unit);
    ASSERT_FALSE(state.StoreLocation(clock));
    EXPECT_EQ(GetStateWord(game, 7), 99);
    EXPECT_EQ(GetStateWord(game, 21), 0x4123);
    EXPECT_EQ(state.Variables[22], 0xFFFC) << "a slot whose flag is 0 keeps its words";
    EXPECT_EQ(state.Variables[15], 50);
}

TEST(FieldLocationTest, StoreLocationFaults)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Leader;
        std::uint8_t SecondMember;
        std::uint8_t WorldMap; // StopScripts[1]
        const char* Text;      // empty: no fault
    };
    const FCase cases[] = {
        {"a leader without a script state", 5, 1, 0, "the field's leader 5 has no script state"},
        {"a riding member without one", 0, 200, 0, "the field's party member 200 has no script state"},
        {"left for the world map", 5, 200, 1, ""},
    };
    for (const FCase& c : cases)
    {
        FPartyField field;
        FFieldState& state = field.State();
        state.LeaderActor = c.Leader;
        state.PartyActors[1] = c.SecondMember;
        state.StopScripts[1] = c.WorldMap;
        // Slot 1 has to ride for the second case: a slot whose flag is 0 is not followed, so its
        // bad actor number would go unnoticed.
        SetStateFlagByte(field.Game(), 1, 1);
        // This marker would be overwritten with the clock's hours if the store ran, so it shows
        // that leaving for the world map returns before anything is written, and before the bad
        // leader and member are looked at.
        state.Variables[7] = 0x55;
        const FOptionalError error = state.StoreLocation(FPlayTime{0, 1, 2, 3, 0});
        EXPECT_EQ(error.ErrorText(), c.Text) << c.Name;
        if (c.WorldMap != 0)
        {
            EXPECT_EQ(state.Variables[7], 0x55) << c.Name;
            EXPECT_EQ(GetPartySlots(field.Game()), (std::array<std::uint8_t, 3>{})) << c.Name;
        }
    }
}

TEST(FieldLocationTest, SyncSnapshotSystemVariablesRefreshesTheSnapshotAndStoresIt)
{
    FFieldSnapshot snapshot = Support::MakeSampleFieldSnapshot(3, 2);
    snapshot.Camera.WantedViewYaw = 768;
    snapshot.Camera.Yaw = 0x0ABC;
    snapshot.PartyCharacters = {4, 9, NoPartyMember};
    snapshot.Variables[30] = 0x0321;
    // The two words sit on either side of the limit: 511 is copied to the game state, 512 stays in
    // the snapshot alone.
    snapshot.Variables[511] = 0x5151;
    snapshot.Variables[512] = 0x5252;
    FGameState game;
    game.Block()[0] = 0x7C;
    game.Block()[2] = 0x34;
    game.Block()[3] = 0x12;
    FFieldActorScript leader;
    // A shown facing of 1024 is two eighths, and 2 + 2 gives the 4 expected in variable 3.
    leader.SetShownFacing(1024);

    // The expectation starts as a full copy, so a change to any other compared member fails too,
    // word 30 among them.
    FFieldSnapshot expected = snapshot;
    expected.Variables[3] = 4;
    expected.Variables[4] = 6;
    expected.Variables[18] = 0x0ABC;
    expected.Variables[31] = 4;
    expected.Variables[32] = 9;
    expected.Variables[33] = NoPartyMember;
    expected.Variables[34] = 0x1234;
    expected.Variables[35] = 0x7C;

    SyncSnapshotSystemVariables(leader, snapshot, game);

    EXPECT_EQ(snapshot, expected) << "only the refreshed words change";
    for (std::int32_t word = 0; word < StoredFieldVariableWords; ++word)
        ASSERT_EQ(GetStateWord(game, word), expected.Variables[static_cast<std::size_t>(word)]) << word;
    EXPECT_EQ(GetStateWord(game, 512), 0);
    EXPECT_EQ(GetLocationMap(game), 0) << "the location record is the field's own";
}

} // namespace
} // namespace Varnoth
