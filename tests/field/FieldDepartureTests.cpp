// The field's departure for another program: the request record that the host reads for each kind, what
// the departure stops on the field, the faults that keep the request from being posted, and the snapshot
// that a battle coming back to this map (or an arena bout, or a save state) keeps of the field.

#include "core/field/FieldSession.h"

#include "core/field/FieldSnapshot.h"
#include "core/field/Walkmesh.h"
#include "core/graphics/Sprite.h"
#include "core/kernel/StateCoding.h"
#include "core/state/GameState.h"
#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/field/SnapshotFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The smallest map entered; the entry's fault fails the test.
struct FEnteredMap
{
    // Entering happens in the constructor, where gtest's ASSERT macros can't be used because they
    // return from the function. EXPECT therefore records a failed entry and the test body still
    // runs, so later failures in the same test may only follow from this one.
    FEnteredMap() : Fixture(Support::MakeSmallestMapArchive())
    {
        const FOptionalError entered = Fixture.Enter();
        EXPECT_FALSE(entered) << entered.ErrorText();
    }

    // The three accessors hand out references into Fixture, so anything taken from them must not
    // outlive the FEnteredMap. The tests build a new one for each case, so no departure sees what
    // an earlier one stopped.
    FFieldSession& Session() { return Fixture.Session(); }
    FFieldState& State() { return Fixture.State(); }
    FGameState& Game() { return Fixture.Record.State; }

    Support::FFieldSessionFixture Fixture;
};

// Fields other than Kind keep the record's defaults. The tests use it both for the request they
// pass in and as the base of the record they expect back.
FFieldRequest RequestOfKind(std::uint8_t kind)
{
    FFieldRequest request;
    request.Kind = kind;
    return request;
}

// --- The request to the host ----------------------------------------------------------------------------

TEST(FieldDeparture, TheRequestCarriesWhatTheNextProgramNeeds)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::uint8_t Random;  // BattleIsRandom
        // With 1 the battle leads to another map, so there is no field to come back to and the row
        // expects no snapshot.
        std::uint8_t ThenMap; // BattleRequest's then-map flag
        std::uint32_t Program;
        FFieldRequest Expected; // Kind and the bytes the departure fills
        // In each row this agrees with Flag3 of the expected record: both are set for the two
        // battles that return and for the arena bout, and both are clear for the rest.
        bool Snapshot;          // the session keeps a snapshot of the field
        // True only for the three battle rows. The arena bout keeps a snapshot and still leaves
        // the stored location alone, so the two columns can't be merged.
        bool Location;          // the game state's location takes the song and state word 1
    };
    // Builds the expected record from the defaults and fills only what a row names. Because the
    // whole record is compared, a byte that the departure writes without the row naming it fails
    // the case.
    const auto expect = [](std::uint8_t kind, const std::function<void(FFieldRequest&)>& fill)
    {
        FFieldRequest request = RequestOfKind(kind);
        fill(request);
        return request;
    };
    // Random is 1 in the rows of kinds 2 to 4 as well, yet they expect Flag6 and Word8 at their
    // defaults: a leftover random flag must not leak into a departure that is no random encounter.
    // Value5 shows which source was used, 3 from BattleKind for the random encounter and 9 from
    // the copy for the scripted ones.
    const std::vector<FCase> cases = {
        {"a random encounter", 1, 1, 0, 0x85,
         expect(1,
                [](FFieldRequest& r)
                {
                    r.Target = 2;
                    r.Flag3 = 1;
                    r.Value4 = 7;
                    r.Value5 = 3; // BattleKind
                    r.Flag6 = 1;
                    r.Word8 = 29;
                }),
         true, true},
        {"a scripted battle", 1, 0, 0, 0x85,
         expect(1,
                [](FFieldRequest& r)
                {
                    r.Target = 2;
                    r.Flag3 = 1;
                    r.Value4 = 7;
                    r.Value5 = 9; // the battle-kind copy
                }),
         true, true},
        {"a battle that leads to another map", 1, 0, 1, 0x85,
         expect(1,
                [](FFieldRequest& r)
                {
                    // The same battle as the row above except that Flag3 stays at its default,
                    // since the field is not kept.
                    r.Target = 2;
                    r.Value4 = 7;
                    r.Value5 = 9;
                }),
         false, true},
        {"the world map", 2, 1, 0, 0x85, expect(2, [](FFieldRequest& r) { r.Target = 3; }), false, false},
        {"an arena bout", 3, 1, 0, 0x85,
         expect(3,
                [](FFieldRequest& r)
                {
                    r.Target = 4;
                    r.Flag3 = 1;
                    // The six ArenaBytes, lowest byte first: 0x11, 0x22, 0x33, 0x44 give
                    // 0x44332211 here, and 0x55, 0x66 give 0x6655 in Word14.
                    r.Value10 = 0x44332211;
                    r.Word14 = 0x6655;
                }),
         true, true},
        {"a script's program with bit 7", 4, 1, 0, 0x85,
         expect(4,
                [](FFieldRequest& r)
                {
                    // The program 0x85 is 0x80 + 5: bit 7 becomes Flag2 and the remaining bits are
                    // 5. In the next row 0x80808005 has bits set at the top of its higher bytes,
                    // but its low byte is 0x05, so Flag2 stays clear.
                    r.Target = 5;
                    r.Flag2 = 1;
                }),
         false, false},
        // Only the program's low byte counts.
        {"a script's program without bit 7", 4, 1, 0, 0x80808005,
         expect(4, [](FFieldRequest& r) { r.Target = 5; }), false, false},
    };
    for (const FCase& c : cases)
    {
        FEnteredMap map;
        FFieldState& state = map.State();
        // The inputs below are the same for every kind, with only the row's three columns
        // changing, so a difference between two expected records comes from the kind or from those
        // columns.
        state.BattleNumber = 7;
        state.BattleKind = 3;
        state.BattleIsRandom = c.Random;
        state.BattleRequest.BattleKindCopy = 9;
        state.BattleRequest.ArenaBytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        state.BattleRequest.Program = c.Program;
        state.BattleRequest.ThenMap = c.ThenMap;
        map.Fixture.Music.Current = 42;
        state.Variables[1] = 0x0777; // stored as state word 1 by the departure's location
        // Markers that differ from the song 42 and from 0x0777. They must still be there after a
        // departure that leaves the location alone, and must be gone after a battle.
        SetLocationExtra(map.Game(), 0xEEEE);
        SetLocationParam(map.Game(), 0xDDDD);
        // Both start off zero so that the checks for 0 below prove that posting the request clears
        // them.
        map.Session().RequestExtra = 6;
        map.Session().RequestReason = 8;
        // What the departure stops, which the snapshot keeps as it was.
        state.ScriptWords.KeepMask = 0x30;
        state.MessageWindows[2].InUse = true;
        state.OpenWindowMask = 0x4;

        // Two references for the check after the departure: saved is what a snapshot of the
        // running field looks like now, and before is what the session already held. Saving into a
        // local value leaves the session's own Snapshot untouched.
        FFieldSnapshot saved;
        ASSERT_FALSE(map.Session().SaveSnapshot(saved)) << c.Name;
        const FFieldSnapshot before = map.Session().Snapshot;

        const FOptionalError error = map.Session().PostDepartureRequest(RequestOfKind(c.Kind));
        ASSERT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ(map.Session().Request, c.Expected) << c.Name;
        // Checked as a literal because the expected record comes from the same default
        // constructor, so the comparison above would not notice if that default changed.
        EXPECT_EQ(map.Session().Request.MovieParams[24], 255) << c.Name << ": the record's byte 44";
        EXPECT_EQ(map.Session().RequestExtra, 0) << c.Name;
        EXPECT_EQ(map.Session().RequestReason, 0) << c.Name;
        EXPECT_EQ(map.Session().Phase, EFieldPhase::AwaitHost) << c.Name;
        EXPECT_EQ(map.Session().HasSnapshot, c.Snapshot) << c.Name;
        // The snapshot is the field as it stood before the departure stopped it.
        EXPECT_TRUE(map.Session().Snapshot == (c.Snapshot ? saved : before)) << c.Name;
        EXPECT_EQ(GetLocationExtra(map.Game()), c.Location ? 42 : 0xEEEE) << c.Name;
        EXPECT_EQ(GetLocationParam(map.Game()), c.Location ? 0x0777 : 0xDDDD) << c.Name;
    }
}

TEST(FieldDeparture, TheDepartureStopsWhatRunsOnTheField)
{
    // Uses kind 2, the world map, which keeps no snapshot, so what is seen here is the stopping
    // alone.
    FEnteredMap map;
    FFieldState& state = map.State();
    state.Screen.VramBackupHeld = true;
    // The count is taken first because entering the map may already have queued requests. Exactly
    // one more is expected, and it must be the last.
    const std::size_t requests = state.Screen.Requests.size();
    // The clock that the last tick kept, not the console's clock now.
    state.ClockWord = 10 | 20 << 8 | 30 << 16 | 4 << 24;
    map.Fixture.PlayTime = FPlayTime{1, 2, 3, 9, 0};
    // Two slots far apart are started, while the loop after the departure goes through every slot.
    // A slot that never ran must also read as stopped and without an owner.
    for (const std::size_t slot : {std::size_t{0}, std::size_t{63}})
    {
        state.Particles.Effects[slot].Running = 1;
        state.Particles.Effects[slot].Owner = 0;
    }
    state.ScriptWords.Slots[1] = {0, 5};
    state.ScriptWords.KeepMask = 0x31;
    state.MessageWindows[2].InUse = true;
    // Bit 2, which goes with message window 2 above. The departure has to clear the window's own
    // flag and the mask together, or one would claim a window that the other says is closed.
    state.OpenWindowMask = 0x4;
    map.Fixture.Drawing.LoadedFor = 2;

    const FOptionalError error = map.Session().PostDepartureRequest(RequestOfKind(2));
    ASSERT_FALSE(error) << error.ErrorText();

    EXPECT_FALSE(state.Screen.VramBackupHeld);
    ASSERT_EQ(state.Screen.Requests.size(), requests + 1);
    EXPECT_EQ(state.Screen.Requests.back().Kind, 4) << "the video-memory restore";
    // 20 + 30 * 256 = 7700. The clock word's lowest byte, 10, is not stored in either variable.
    EXPECT_EQ(state.Variables[6], 20 | 30 << 8) << "seconds and minutes of the kept clock";
    EXPECT_EQ(state.Variables[7], 4) << "its hours";
    for (std::size_t slot = 0; slot < state.Particles.Effects.size(); ++slot)
    {
        EXPECT_EQ(state.Particles.Effects[slot].Running, 0) << "particle slot " << slot;
        EXPECT_EQ(state.Particles.Effects[slot].Owner, -1) << "particle slot " << slot;
    }
    EXPECT_EQ(state.ScriptWords.Slots[1], FFieldSoundSlot{}) << "the positional sound's slot is free";
    // The mask is not simply cleared: 0x31 is expected to become 0x3, which is 0x31 shifted down
    // by four bits.
    EXPECT_EQ(state.ScriptWords.KeepMask, 0x3);
    EXPECT_FALSE(state.MessageWindows[2].InUse);
    EXPECT_EQ(state.OpenWindowMask, 0);
    EXPECT_EQ(map.Fixture.Drawing.LoadedFor, 0) << "the next field loads the party's sprites again";
}

TEST(FieldDeparture, AFaultLeavesTheRequestUnposted)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::function<void(FFieldState&)> Set;
        std::string Text;
        // The rows pin the order of the steps: the stored location is checked first, then the
        // snapshot is taken, then the battle checks its leader. A fault at the last step therefore
        // leaves a snapshot behind, while the two earlier ones leave none.
        bool Snapshot; // kept before the fault
    };
    const std::vector<FCase> cases = {
        // Leaving for the world map lets the stored location be, which the battle's own check then meets.
        {"a battle's leader without a script state", 1,
         [](FFieldState& s)
         {
             s.LeaderActor = 5;
             s.StopScripts[1] = 1;
         },
         "the field leaves for a battle, and its leader, actor 5, has no script state", true},
        {"a leader whose location cannot be stored", 1,
         [](FFieldState& s)
         {
             s.LeaderActor = 5;
             s.BattleRequest.ThenMap = 1;
         },
         "the field's leader 5 has no script state", false},
        // A second script actor that the actor model system never made a sprite for.
        {"an actor without a sprite", 3, [](FFieldState& s) { s.ActorScripts.resize(2); },
         "field map 1 saves itself for a battle, and actor 1 has no sprite", false},
    };
    for (const FCase& c : cases)
    {
        FEnteredMap map;
        c.Set(map.State());
        // Taken after the fault is set up and before the departure, so the comparisons below see
        // only what the failed departure itself changed.
        const EFieldPhase phase = map.Session().Phase;
        const FFieldRequest request = map.Session().Request;
        const FFieldSnapshot before = map.Session().Snapshot;

        const FOptionalError error = map.Session().PostDepartureRequest(RequestOfKind(c.Kind));
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error.ErrorText(), c.Text) << c.Name;
        EXPECT_EQ(map.Session().Phase, phase) << c.Name;
        EXPECT_EQ(map.Session().Request, request) << c.Name;
        EXPECT_EQ(map.Session().HasSnapshot, c.Snapshot) << c.Name;
        if (!c.Snapshot)
        {
            // SaveFieldForBattle leaves a half-filled value behind when it fails, as the last test
            // of this file shows. The session must not let such a partial copy replace the
            // snapshot it already holds.
            EXPECT_TRUE(map.Session().Snapshot == before) << c.Name;
        }
    }

    // The stored location's fault ends the departure before the record is filled.
    FEnteredMap map;
    map.State().LeaderActor = 5;
    // Calls the state's own step directly, since the session's Request can't show whether the
    // record handed in was touched. ASSERT_TRUE means here that a fault came back.
    FFieldRequest request = RequestOfKind(1);
    ASSERT_TRUE(map.State().PrepareDeparture(request));
    EXPECT_EQ(request, RequestOfKind(1));
}

// --- The snapshot ---------------------------------------------------------------------------------------

// Values off every member's default and apart from each other. The truth values are 1 (what the field's
// opcodes set), which the save-state file keeps.
void SetDistinctiveValues(Support::FFieldSessionFixture& fixture)
{
    // Needs an entered map: the walkmesh, the actor model system and the sprite of actor 0 are
    // used below without a check.
    FFieldState& state = fixture.State();
    state.MapChecksum = 0xCAFEF00D;
    state.Walkmesh->Attributes = {0x00800001, 0xDEADBEEF};
    state.Variables[0] = 0x0A0B;
    state.Variables[1023] = 0xFFFE;
    state.Camera.Eye = {0x100000, -0x20000, 0x30000};
    state.Camera.Pitch = 100;
    state.Camera.DerivedViews[0].Translation.X = 77;
    state.Screen.ClearColour = {1, 2, 3};
    state.Screen.Word12 = 1234;
    state.Screen.FogOn = 1;
    state.Screen.FogColours[3] = 0x40;
    state.Screen.FogNear = 4000;
    state.Screen.FogFar = 9000;
    state.Screen.Backdrop.Faded = 1;
    state.Screen.Backdrop.Horizon[0] = 55;
    state.Screen.Light.BackColour = {9, 8, 7};
    state.Screen.PointLights[1].Radius = 600;
    state.Screen.SceneryScrollMode = 0x81;
    state.Screen.SceneryScroll.Y = -4;
    state.Screen.SceneryScrollTotal.Z = 12345;
    state.Screen.Fades[1].Frames = 17;
    state.Screen.Wave.Steps[5] = 0x10000;
    state.Encounter.Period = 64;
    state.Encounter.Count = 5;
    state.Encounter.Countdown = 9;
    state.Encounter.Ticks[4] = 77;
    state.PadMask = 0x0FF0;
    state.ReverseControls = true;
    state.FollowMode = true;
    state.FollowTight = true;
    state.LeaderChanged = true;
    state.MoveSettings = {3, 0x11, 0x22, 0x33};
    state.ConstantWord = 0x20000001;
    // These two bytes are saved as one word, 1 + 3 * 256 = 0x0301, so they differ to make a swap
    // visible.
    state.TickRan = 1;
    state.TickByte = 3;
    state.ScriptWords.Listener = 2;
    state.ScriptWords.Range = 700;
    state.ScriptWords.KeepMask = 0x30;
    state.GearCount = 2;
    state.GearModelWords = {38, 40, 0, 6};
    state.GearLastAnimations = {-1, 5, 0, 2};
    state.GearBaseScales = {4096, 2048, 0, 1};
    state.GearTexturePageOffsets = {1, 2, 3, 4};
    state.GearChannelCount = 48;
    state.PlayerLock = -1;
    state.MenuDisabled = 1;
    state.HudHidden = 1;
    state.BattleKind = 6;
    state.BattleKind2 = 7;
    state.GearModeOverride = 0x0102;
    state.ModelTurnSpeed = 96;
    state.PartyGathered = true;
    state.OpenWindowMask = 0x0005;
    state.MessageSpeed = 12;
    state.ExtraVblanks = 1;
    // No actor 9 exists on this map. The save only copies the number, but a departure from this
    // state would need that leader's script state, so use this helper for saving and not for
    // departing.
    state.LeaderActor = 9;
    state.GearMode = 2;
    state.PartyGatherCount = 3;
    state.LeaderWalk = 0xC0FFEE;
    state.PauseDisabled = 2;
    // Not part of the field state: the save has to ask the field drawing for these codes. The ride
    // flags set below likewise come from the game state.
    fixture.Drawing.Codes = {4, 17, 9};
    state.PartyCharacters = {2, 0, 1};
    state.PartyActors = {0, 3, 4};
    state.GearActorOf = {5, 6, 7};
    SetStateFlagByte(fixture.Record.State, 0, 1);
    SetStateFlagByte(fixture.Record.State, 1, 0);
    SetStateFlagByte(fixture.Record.State, 2, 2);

    state.Actors[0].Rotation = {11, -22, 33};
    state.Actors[0].Flags = 0x0262;
    FSprite& sprite = *fixture.Session().ActorModels->SpriteOf(0);
    sprite.X = 0x123456;
    sprite.Y = -0x10000;
    sprite.Z = 0x654321;
    sprite.Facing = 1024;
    sprite.SavedSpeed = 0x18000;
    sprite.SavedGravity = 3;
    sprite.ScaleX = 2048;
    sprite.Scale = 5000;
    sprite.MotionUnit = 0x777;
    // XOR changes the byte whatever the map's loading put there, where a fixed value might happen
    // to equal it. Two bytes far apart are changed so that a copy of only the beginning would be
    // noticed.
    state.ActorScripts[0].Bytes()[0] ^= 0x5A;
    state.ActorScripts[0].Bytes()[451] ^= 0xA5;
}

TEST(SaveFieldForBattle, TheEnteredMapSavesEveryMember)
{
    FEnteredMap map;
    SetDistinctiveValues(map.Fixture);
    const FFieldState& state = map.State();

    FFieldSnapshot snapshot;
    // Called on the state directly, without a departure, so nothing has been stopped and each
    // member must come out as it was set.
    const FOptionalError error = SaveFieldForBattle(state, map.Session().ActorModels.get(), snapshot);
    ASSERT_FALSE(error) << error.ErrorText();

    EXPECT_EQ(snapshot.ScriptChecksum, 0xCAFEF00D);
    ASSERT_EQ(snapshot.Actors.size(), 1u);
    const FFieldActorSave& actor = snapshot.Actors[0];
    EXPECT_EQ(actor.Rotation, (FShortVector{11, -22, 33}));
    EXPECT_EQ(actor.KindFlags, 0x0262);
    EXPECT_EQ(actor.Sprite.X, 0x123456);
    EXPECT_EQ(actor.Sprite.Y, -0x10000);
    EXPECT_EQ(actor.Sprite.Z, 0x654321);
    EXPECT_EQ(actor.Sprite.Facing, 1024);
    EXPECT_EQ(actor.Sprite.SavedSpeed, 0x18000);
    EXPECT_EQ(actor.Sprite.SavedGravity, 3);
    EXPECT_EQ(actor.Sprite.ScaleX, 2048);
    EXPECT_EQ(actor.Sprite.Scale, 5000);
    EXPECT_EQ(actor.Sprite.MotionUnit, 0x777);
    EXPECT_TRUE(actor.Script == state.ActorScripts[0]) << "the whole script state";
    EXPECT_EQ(snapshot.WalkmeshAttributes, (std::vector<std::uint32_t>{0x00800001, 0xDEADBEEF}));
    EXPECT_EQ(snapshot.Variables[0], 0x0A0B);
    EXPECT_EQ(snapshot.Variables[1023], 0xFFFE);
    EXPECT_TRUE(snapshot.Variables == state.Variables);
    EXPECT_EQ(snapshot.Camera.Eye, (FLongVector{0x100000, -0x20000, 0x30000}));
    EXPECT_EQ(snapshot.Camera.Pitch, 100);
    EXPECT_EQ(snapshot.Camera.DerivedViews[0].Translation.X, 77);
    EXPECT_TRUE(snapshot.Camera == state.Camera) << "the whole camera";

    const FFieldSnapshotScreen& screen = snapshot.Screen;
    EXPECT_EQ(screen.ClearColour, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(screen.Word12, 1234) << "the screen's own, not the constructed snapshot's 0";
    EXPECT_EQ(screen.FogOn, 1);
    EXPECT_EQ(screen.FogColours[3], 0x40);
    EXPECT_EQ(screen.FogNear, 4000);
    EXPECT_EQ(screen.FogFar, 9000);
    EXPECT_EQ(screen.Backdrop.Faded, 1);
    EXPECT_EQ(screen.Backdrop.Horizon[0], 55);
    EXPECT_EQ(screen.Light.BackColour, (std::array<std::uint8_t, 3>{9, 8, 7}));
    EXPECT_EQ(screen.PointLights[1].Radius, 600);
    EXPECT_EQ(screen.SceneryScrollMode, 0x81);
    EXPECT_EQ(screen.SceneryScroll.Y, -4);
    EXPECT_EQ(screen.SceneryScrollTotal.Z, 12345);
    EXPECT_EQ(screen.Fades[1].Frames, 17);
    EXPECT_EQ(screen.Wave.Steps[5], 0x10000);

    EXPECT_EQ(snapshot.Encounter.Period, 64);
    EXPECT_EQ(snapshot.Encounter.Count, 5);
    EXPECT_EQ(snapshot.Encounter.Countdown, 9);
    EXPECT_EQ(snapshot.Encounter.Ticks[4], 77);
    EXPECT_EQ(snapshot.PadMask, 0x0FF0);
    EXPECT_EQ(snapshot.ReverseControls, 1);
    EXPECT_EQ(snapshot.FollowMode, 1);
    EXPECT_EQ(snapshot.FollowTight, 1);
    EXPECT_EQ(snapshot.LeaderChanged, 1);
    EXPECT_EQ(snapshot.MoveSettings, (std::array<std::uint16_t, 4>{3, 0x11, 0x22, 0x33}));
    EXPECT_EQ(snapshot.ConstantWord, 0x20000001u);
    EXPECT_EQ(snapshot.ExtraByteWord, 0x0301) << "TickRan in the low byte, the byte after it high";
    // Listener, Range and KeepMask in that order. The sound slots of ScriptWords have no place in
    // these three words.
    EXPECT_EQ(snapshot.ScriptWords, (std::array<std::int16_t, 3>{2, 700, 0x30}));
    EXPECT_EQ(snapshot.GearCount, 2);
    EXPECT_EQ(snapshot.GearModelWords, (std::array<std::uint16_t, 4>{38, 40, 0, 6}));
    EXPECT_EQ(snapshot.GearLastAnimations, (std::array<std::int16_t, 4>{-1, 5, 0, 2}));
    EXPECT_EQ(snapshot.GearBaseScales, (std::array<std::int32_t, 4>{4096, 2048, 0, 1}));
    EXPECT_EQ(snapshot.GearTexturePageOffsets, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(snapshot.GearChannelCount, 48);
    EXPECT_EQ(snapshot.PlayerLock, -1);
    EXPECT_EQ(snapshot.MenuDisabled, 1);
    EXPECT_EQ(snapshot.HudHidden, 1);
    EXPECT_EQ(snapshot.BattleKind, 6);
    EXPECT_EQ(snapshot.BattleKind2, 7);
    EXPECT_EQ(snapshot.GearModeOverride, 0x0102);
    EXPECT_EQ(snapshot.ModelTurnSpeed, 96);
    EXPECT_EQ(snapshot.PartyGathered, 1);
    EXPECT_EQ(snapshot.OpenWindowMask, 0x0005);
    EXPECT_EQ(snapshot.MessageSpeed, 12);
    EXPECT_EQ(snapshot.ExtraVblanks, 1);
    EXPECT_EQ(snapshot.LeaderActor, 9);
    EXPECT_EQ(snapshot.GearMode, 2);
    EXPECT_EQ(snapshot.PartyGatherCount, 3);
    EXPECT_EQ(snapshot.LeaderWalk, 0xC0FFEEu);
    EXPECT_EQ(snapshot.PauseDisabled, 2);
    EXPECT_EQ(snapshot.PartySpriteCodes, (std::array<std::int32_t, 3>{4, 17, 9}));
    EXPECT_EQ(snapshot.PartyCharacters, (std::array<std::uint8_t, 3>{2, 0, 1}));
    EXPECT_EQ(snapshot.PartyActors, (std::array<std::uint8_t, 3>{0, 3, 4}));
    EXPECT_EQ(snapshot.PartyGearActors, (std::array<std::uint8_t, 3>{5, 6, 7}));
    EXPECT_EQ(snapshot.RideFlags, (std::array<std::uint8_t, 3>{1, 0, 2}));

    // A save state carries it unchanged.
    FStateWriter writer;
    WriteFieldSnapshot(writer, snapshot);
    const FBytes bytes = writer.Written();
    FStateReader reader(bytes);
    FFieldSnapshot read;
    ReadFieldSnapshot(reader, read);
    // Both halves matter: Failed catches a reader that wants more than was written, and AtEnd
    // catches one that leaves bytes over. Either would shift whatever follows the snapshot in a
    // save state.
    EXPECT_TRUE(reader.AtEnd() && !reader.Failed());
    EXPECT_TRUE(read == snapshot) << "the snapshot read back from its save-state form";

    // The session saves the same for a save state, over whatever its out value held.
    FFieldSnapshot viaSession = Support::MakeSampleFieldSnapshot(3, 10);
    ASSERT_FALSE(map.Session().SaveSnapshot(viaSession));
    EXPECT_TRUE(viaSession == snapshot);
}

// The field keeps these as bools or bytes that its opcodes set to 0 or 1; each lands in its own byte.
TEST(SaveFieldForBattle, EachTruthValueLandsInItsOwnByte)
{
    using FTruthByte = std::uint8_t FFieldSnapshot::*;
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldState&)> Set;
        FTruthByte Saved;
    };
    const std::vector<FCase> cases = {
        {"reverse controls", [](FFieldState& s) { s.ReverseControls = true; },
         &FFieldSnapshot::ReverseControls},
        {"follow mode", [](FFieldState& s) { s.FollowMode = true; }, &FFieldSnapshot::FollowMode},
        {"follow tight", [](FFieldState& s) { s.FollowTight = true; }, &FFieldSnapshot::FollowTight},
        {"leader changed", [](FFieldState& s) { s.LeaderChanged = true; }, &FFieldSnapshot::LeaderChanged},
        {"menu disabled", [](FFieldState& s) { s.MenuDisabled = 1; }, &FFieldSnapshot::MenuDisabled},
        {"hud hidden", [](FFieldState& s) { s.HudHidden = 1; }, &FFieldSnapshot::HudHidden},
        {"party gathered", [](FFieldState& s) { s.PartyGathered = true; }, &FFieldSnapshot::PartyGathered},
    };
    // The test above sets all seven flags to 1 at once, so two swapped bytes would go unnoticed
    // there. Here one flag is set at a time and all seven bytes are read, 49 checks in all.
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture(FBytes{}, 0);
        c.Set(*fixture.State);
        FFieldSnapshot snapshot;
        ASSERT_FALSE(SaveFieldForBattle(*fixture.State, nullptr, snapshot)) << c.Name;
        // Rows are told apart by address, which works because both loops walk the same vector by
        // reference.
        for (const FCase& other : cases)
            EXPECT_EQ(snapshot.*other.Saved, &other == &c ? 1 : 0)
                << c.Name << " set, " << other.Name << " saved";
    }
}

TEST(SaveFieldForBattle, WhatTheFieldLacksSavesItsStandIns)
{
    struct FCase
    {
        const char* Name;
        bool Drawing;
        bool PartySprites;
        bool Game;
        std::array<std::int32_t, 3> Codes;
        std::array<std::uint8_t, 3> RideFlags;
    };
    // Each row after the first takes away one source. The codes need both the field drawing and
    // the party sprites and fall back to 255 if either is absent; the ride flags need only the
    // game state and fall back to 0.
    const std::vector<FCase> cases = {
        {"everything", true, true, true, {4, 17, 9}, {1, 0, 2}},
        {"no field drawing", false, true, true, {255, 255, 255}, {1, 0, 2}},
        {"no party sprites", true, false, true, {255, 255, 255}, {1, 0, 2}},
        {"no game state", true, true, false, {4, 17, 9}, {0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture(FBytes{}, 0);
        Support::FFakeFieldDrawingServices drawing;
        drawing.Codes = {4, 17, 9};
        // Flag 1 is left unset, which gives the middle 0 of the expected {1, 0, 2}.
        SetStateFlagByte(fixture.Game, 0, 1);
        SetStateFlagByte(fixture.Game, 2, 2);
        FFieldState& state = *fixture.State;
        state.Drawing = c.Drawing ? &drawing : nullptr;
        state.PartySprites = c.PartySprites ? drawing.PartySpriteHandle() : nullptr;
        state.GameState = c.Game ? &fixture.Game : nullptr;

        FFieldSnapshot snapshot;
        ASSERT_FALSE(SaveFieldForBattle(state, nullptr, snapshot)) << c.Name;
        EXPECT_EQ(snapshot.PartySpriteCodes, c.Codes) << c.Name;
        EXPECT_EQ(snapshot.RideFlags, c.RideFlags) << c.Name;
    }
}

TEST(SaveFieldForBattle, AMapWithoutScriptActorsOrWalkmeshSavesEmptyLists)
{
    Support::FFieldStateFixture fixture(FBytes{}, 0);
    // Prefilled, so the empty lists below prove that the save clears what the snapshot held
    // before.
    FFieldSnapshot snapshot = Support::MakeSampleFieldSnapshot(3, 10);
    // No actor needs a sprite: no actor model system is asked for one.
    ASSERT_FALSE(SaveFieldForBattle(*fixture.State, nullptr, snapshot));
    EXPECT_TRUE(snapshot.Actors.empty());
    EXPECT_TRUE(snapshot.WalkmeshAttributes.empty());
}

TEST(SaveFieldForBattle, AnActorWithoutARecordSavesNoRotationOrKindFlags)
{
    Support::FFieldStateFixture fixture(FBytes{}, 2);
    fixture.WithModels();
    FFieldState& state = *fixture.State;
    // Two script actors but only one actor record: the save has to go by the script actors and
    // must not index Actors for actor 1.
    state.Actors.resize(1);
    state.Actors[0].Rotation = {5, 6, 7};
    // Sprite X is 0x10000 * (actor + 1), so actor 1 gets 0x20000 and can't be mistaken for actor
    // 0.
    for (std::int32_t actor = 0; actor < 2; ++actor)
        ASSERT_TRUE(fixture.Models.CreateSprite({actor, 0, 0, 0, 0, {0x10000 * (actor + 1), 0, 0}}));

    FFieldSnapshot snapshot = Support::MakeSampleFieldSnapshot(2, 0);
    ASSERT_FALSE(SaveFieldForBattle(state, &fixture.Models, snapshot));
    ASSERT_EQ(snapshot.Actors.size(), 2u);
    EXPECT_EQ(snapshot.Actors[0].Rotation, (FShortVector{5, 6, 7}));
    EXPECT_EQ(snapshot.Actors[1].Rotation, FShortVector{});
    EXPECT_EQ(snapshot.Actors[1].KindFlags, 0);
    EXPECT_EQ(snapshot.Actors[1].Sprite.X, 0x20000) << "its sprite is saved all the same";
}

TEST(SaveFieldForBattle, AnActorWithoutASpriteEndsTheSave)
{
    struct FCase
    {
        const char* Name;
        bool Models;
        std::string Text;
        std::size_t Saved; // actors saved before the fault
    };
    const std::vector<FCase> cases = {
        {"the third actor without a sprite", true,
         "field map -3 saves itself for a battle, and actor 2 has no sprite", 2},
        {"no actor model system", false, "field map -3 saves itself for a battle, and actor 0 has no sprite",
         0},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture(FBytes{}, 3);
        FFieldState& state = *fixture.State;
        // A negative map number also shows that the error text prints it as signed.
        state.MapNumber = -3;
        state.MapChecksum = 0xABCD;
        for (std::size_t actor = 0; actor < 3; ++actor)
        {
            // Rotations are 1, 2 and 3, never 0, so an entry that was copied differs from one
            // still at its default.
            state.Actors[actor].Rotation = {static_cast<std::int16_t>(actor + 1), 0, 0};
            state.ActorScripts[actor].Bytes()[0] = static_cast<std::uint8_t>(0x50 + actor);
        }
        // Sprites for actors 0 and 1 exist in both cases. In the second, the save fails at actor 0
        // only because it is handed no model system.
        for (std::int32_t actor = 0; actor < 2; ++actor)
            fixture.Models.CreateSprite({actor});

        FFieldSnapshot snapshot;
        const FOptionalError error =
            SaveFieldForBattle(state, c.Models ? &fixture.Models : nullptr, snapshot);
        ASSERT_TRUE(error) << c.Name;
        EXPECT_EQ(error.ErrorText(), c.Text) << c.Name;
        // What was copied before the failing actor stays in the snapshot.
        EXPECT_EQ(snapshot.ScriptChecksum, 0xABCDu) << c.Name;
        // The list already has its full size when the fault comes, so its length does not tell how
        // many actors were saved. A caller has to go by the returned error.
        ASSERT_EQ(snapshot.Actors.size(), 3u) << c.Name;
        // In the first case the X values are 1, 2, 0: the failing actor's rotation is not copied
        // either, although its record holds 3. In the second case all three stay 0.
        for (std::size_t actor = 0; actor < 3; ++actor)
            EXPECT_EQ(snapshot.Actors[actor].Rotation.X,
                      actor < c.Saved ? static_cast<std::int16_t>(actor + 1) : 0)
                << c.Name << ", actor " << actor;
    }
}

} // namespace
} // namespace Varnoth
