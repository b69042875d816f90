/*
 * Runs the field script instructions that request a map change or walk the party leader to a door
 * or point, and checks the state they leave behind. A test assembles a short script, builds an
 * FDoorField around it, arranges the actors and calls Step, which runs one instruction of actor 1;
 * the two-door test runs a whole frame instead. An instruction that has to wait leaves the pc at
 * its start, so the next Step runs it again, while a finished one moves the pc past itself. The
 * tests place the leader by hand between steps to stand for its walk. Results are read from the
 * shared field state: the map and transition words, StopScripts[2], PlayerLock, the variable words
 * and the leader's own script state.
 */
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/Sprite.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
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

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;

// These three index State().Actors and State().ActorScripts alike, so they have to stay below the
// 3 actors the fixture is built with.
constexpr std::int32_t Leader = 0;
constexpr std::int32_t Door = 1;
constexpr std::int32_t SecondDoor = 2;
// Bits 14 and 15 are set on top of the map number. A request that records the map left keeps the
// low 14 bits: 0xC005 AND 0x3FFF = 5, which is LeftMap.
constexpr std::uint32_t StartMap = 0xC005; // map 5 while riding the gears
constexpr std::uint16_t LeftMap = 5;

// Bit 7 of the leader's control word, set while it is being walked. The doors leave it set at the
// end; WalkLeaderTo puts back the value it had before the walk.
constexpr std::uint32_t LeaderWalkFlag = 0x80;
// Bit 21 of the control word. The tests set it before a walk; it lasts through the walking frames
// and is gone once the leader has arrived.
constexpr std::uint32_t TowardLeader = 1u << 21;
// Bits 3, 4 and 5 of the leader's status word, set together when a walk begins. WalkLeaderTo
// clears them on arrival, the doors do not.
constexpr std::uint32_t DoorStatus = 0x38;
// Bit 14 of the control word. No walk changes it, so it shows that the other bits survive. It also
// keeps the start word from being 0, the value LeaderWalk has when no walk is kept.
constexpr std::uint32_t PlayerFlag = 0x4000;

// Three actors with the fake actor model system and the arctangent table: actor 0 the party leader with a
// sprite (drawn by the model system, outside the frame pass), standing at the origin; actors 1 and 2 the
// doors, at the origin with heading 0. Step runs actor 1 from its pc (0); the frame pass runs actor 1 at
// "door1" and actor 2 at "door2" when the code binds them.
struct FDoorField
{
    explicit FDoorField(const Support::FScriptAssembler& code) : Field(3, Assemble(code), Entries(code))
    {
        // The model system has to be set up before CreateSprite is called on it below. Only the
        // leader gets a sprite; the fault test relies on that when it makes actor 2 the leader to
        // get a missing sprite.
        Field.WithModels().WithArctangentTable();
        FActorSpriteRequest request;
        request.Actor = Leader;
        Field.Models.CreateSprite(request);
        State().Actors[Leader].Flags = FieldActorDrawnBySystem;
        if (!code.LabelOffset("door2"))
            State().Actors[SecondDoor].Flags = 0;
        State().LeaderActor = Leader;
        // Starts past the init pass, where a map change request ends the frame's scripts. The
        // two-door test overrides this to compare both states.
        State().InitScriptsDone = true;
        State().MapWord = StartMap;
    }
    // Static because the constructor calls it for one of Field's own arguments, before any member
    // of the struct has been built.
    static std::vector<FEventScriptEntry> Entries(const Support::FScriptAssembler& code)
    {
        // A script of one plain instruction binds no label, so door 1 then enters at offset 0, the
        // same pc that Step starts from.
        std::vector<FEventScriptEntry> entries{{Door, 1, code.LabelOffset("door1").value_or(0)}};
        if (const std::optional<std::uint16_t> second = code.LabelOffset("door2"))
            entries.push_back({SecondDoor, 1, *second});
        return entries;
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor = Leader)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FSprite& Sprite() { return *Field.Models.Sprite(Leader); }
    // Positions are 16.16 fixed point, so whole units are scaled by 65536. Coordinates must lie in
    // -32768 to 32767 or the product overflows 32 bits; the far-away cases come close to that
    // edge. Multiplying also keeps negative coordinates well defined, which a left shift does not
    // in older C++.
    void Place(std::int32_t actor, std::int32_t x, std::int32_t z)
    {
        Script(actor).SetPosition(0, x * 65536);
        Script(actor).SetPosition(2, z * 65536);
    }
    // The leader's last recorded position: where it stands now.
    void HoldLeaderStill()
    {
        // The last position is held in whole units, so the fraction of the 16.16 position is
        // shifted out. With the two equal, the next walking step counts the leader as not having
        // moved.
        for (std::int32_t axis = 0; axis < 3; ++axis)
            Script().SetLastPosition(axis, static_cast<std::int16_t>(Script().Position(axis) >> 16));
    }
    // The interact offset has two components, 0 for x and 1 for z, while a position has three axes
    // with z at index 2. The offset is added to the door's place before the door point is worked
    // out.
    void SetDoor(std::int32_t actor, std::int32_t x, std::int32_t z, std::int16_t heading,
                 std::int16_t offsetX = 0, std::int16_t offsetZ = 0)
    {
        Place(actor, x, z);
        State().Actors[static_cast<std::size_t>(actor)].Rotation.Y = heading;
        Script(actor).SetInteractOffset(0, offsetX);
        Script(actor).SetInteractOffset(1, offsetZ);
    }

    // One instruction of actor 1 from its pc: the pc of the fault, or none.
    std::optional<std::uint16_t> Step()
    {
        // The runner works on the current actor and script, so both are pointed at door 1 before
        // every step. The pc is left alone: a second Step repeats an instruction that waited or
        // runs what follows one that finished.
        State().CurrentActor = Door;
        State().CurrentScript = &Script(Door);
        return State().RunCurrentActorScript(1);
    }
    std::uint16_t Pc() { return Script(Door).Pc(); }
    std::uint16_t Word(std::size_t word) { return State().Variables[word]; }

    Support::FFieldStateFixture Field;
};

// Each case runs one instruction once from pc 0. Finished and waiting instructions both yield
// without a fault, so the pc is what tells them apart: the decoded length when done, 0 when
// waiting.
TEST(FieldMapChangeOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FDoorField&)> Arrange;
        std::optional<std::uint16_t> Pc; // none: the decoded length
    };
    const auto none = [](FDoorField&) {};
    const auto movie = [](FDoorField& f) { f.State().MoviePending = true; };
    // A door at the origin with heading 0 has its DoorExit point at (0, 40), its EnterDoor point at (39, 1).
    const FCase cases[] = {
        {"ChangeMap", "ChangeMap", {Imm(10), Imm(1)}, none, std::nullopt},
        {"ChangeMap during a movie", "ChangeMap", {Imm(10), Imm(1)}, movie, 0},
        {"ChangeMapTransition",
         "ChangeMapTransition",
         {Imm(10), Imm(1), Imm(3), Imm(20)},
         none,
         std::nullopt},
        {"ChangeMapTransition during a movie",
         "ChangeMapTransition",
         {Imm(0), Imm(0), Imm(3), Imm(20)},
         movie,
         0},
        {"ChangeMapTransition during a movie, as the console",
         "ChangeMapTransition",
         {Imm(0), Imm(0), Imm(3), Imm(20)},
         [](FDoorField& f)
         {
             f.State().MoviePending = true;
             // With this fix flag at 0 the pc moves on by 4 instead of staying at 0. The
             // instruction is 9 bytes long, so 4 lies inside its own operands.
             f.State().FixFlags[FieldFixMapChangeAtMovies] = 0;
         },
         4},
        {"DoorExit, the leader at the door",
         "DoorExit",
         {0, Imm(10), Imm(1)},
         [](FDoorField& f) { f.Place(Leader, 0, 40); },
         std::nullopt},
        {"DoorExit, the leader away", "DoorExit", {0, Imm(10), Imm(1)}, none, 0},
        {"EnterDoor, the leader at the door",
         "EnterDoor",
         {0, Imm(10), Imm(1)},
         [](FDoorField& f) { f.Place(Leader, 39, 1); },
         std::nullopt},
        {"EnterDoor, the leader away", "EnterDoor", {0, Imm(10), Imm(1)}, none, 0},
        {"WalkLeaderTo where it stands", "WalkLeaderTo", {Imm(0), Imm(0)}, none, std::nullopt},
        {"WalkLeaderTo away", "WalkLeaderTo", {Imm(100), Imm(0)}, none, 0},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = DecodedLength(code);
        // A length of 0 would make a finished instruction look the same as one waiting at pc 0, so
        // the case stops here.
        ASSERT_NE(length, 0u) << c.Name;
        FDoorField field(code);
        c.Arrange(field);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), c.Pc.value_or(length)) << c.Name;
        EXPECT_TRUE(field.State().Yield) << c.Name;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name << " " << int{field.State().Fault.Kind};
    }
}

// Crosses every opcode with every guard. A waiting instruction must leave nothing behind, because
// it runs again from its first byte; once the guard is lifted, a single further step has to
// complete it.
TEST(FieldMapChangeOpcodesTest, EveryOpcodeWaitsOnTheLeaveGuardAndGoesOnOnceItIsGone)
{
    enum class EGuard
    {
        None,
        BattlePending,
        WorldMap,
        ExtraAnimation,
        BusyMusic,
        IdleMusic,
        Movie,
        MapChangeRequested,
    };
    struct FGuard
    {
        const char* Name;
        EGuard Guard;
    };
    const FGuard guards[] = {
        {"no guard", EGuard::None},
        {"a battle pending", EGuard::BattlePending},
        {"the world map asked for", EGuard::WorldMap},
        {"an extra animation set loading", EGuard::ExtraAnimation},
        {"a song loading", EGuard::BusyMusic},
        {"music attached, no song loading", EGuard::IdleMusic},
        {"a movie playing", EGuard::Movie},
        {"a map change already requested", EGuard::MapChangeRequested},
    };
    struct FOpcode
    {
        const char* Mnemonic;
        FOperands Operands;
        // The leader starts on the opcode's target point, so a walk ends in the same step it
        // begins and the guard is the only possible reason to wait. DoorExit has its point at (0,
        // 40), EnterDoor at (39, 1), and WalkLeaderTo takes (7, -3) from its operands.
        std::int32_t LeaderX, LeaderZ; // where it completes at once
        // False for WalkLeaderTo, which locks the player and walks the leader but asks for no map.
        bool Requests;
        // A movie holds back the two plain map changes. The doors and WalkLeaderTo go on while one
        // plays.
        bool WaitsForMovie;
    };
    const FOpcode opcodes[] = {
        {"ChangeMap", {Imm(10), Imm(1)}, 0, 0, true, true},
        {"ChangeMapTransition", {Imm(10), Imm(1), Imm(3), Imm(20)}, 0, 0, true, true},
        {"DoorExit", {0, Imm(10), Imm(1)}, 0, 40, true, false},
        {"EnterDoor", {0, Imm(10), Imm(1)}, 39, 1, true, false},
        {"WalkLeaderTo", {Imm(7), Imm(-3)}, 7, -3, false, false},
    };
    for (const FOpcode& op : opcodes)
        for (const FGuard& g : guards)
        {
            const std::string name = std::string(op.Mnemonic) + ", " + g.Name;
            const Support::FScriptAssembler code = Instruction(op.Mnemonic, op.Operands);
            const std::uint16_t length = DecodedLength(code);
            FDoorField field(code);
            field.Place(Leader, op.LeaderX, op.LeaderZ);
            Support::FRecordingFieldMusic music;
            FFieldState& state = field.State();
            switch (g.Guard)
            {
            case EGuard::None:
                break;
            case EGuard::BattlePending:
                state.MapChangePending = 1;
                break;
            case EGuard::WorldMap:
                state.StopScripts[1] = 1;
                break;
            case EGuard::ExtraAnimation:
                state.ExtAnimWait = 1;
                break;
            case EGuard::BusyMusic:
                music.Pending = true;
                state.SoundPlayer = &music;
                break;
            // A sound player is attached here as in the busy case, but with nothing pending, which
            // shows that the pending song causes the wait and not the mere presence of a player.
            case EGuard::IdleMusic:
                state.SoundPlayer = &music;
                break;
            case EGuard::Movie:
                state.MoviePending = true;
                break;
            case EGuard::MapChangeRequested:
                // A request already made is not a wait: the instruction completes and locks the
                // player, but it must not replace the map or entrance of the first request.
                state.StopScripts[2] = 1;
                break;
            }
            // IdleMusic and MapChangeRequested are left out on purpose, since neither holds an
            // instruction back. Movie counts only for the opcodes that wait for one.
            const bool guardWaits = g.Guard == EGuard::BattlePending || g.Guard == EGuard::WorldMap ||
                                    g.Guard == EGuard::ExtraAnimation || g.Guard == EGuard::BusyMusic ||
                                    (g.Guard == EGuard::Movie && op.WaitsForMovie);

            EXPECT_EQ(field.Step(), std::nullopt) << name;
            EXPECT_TRUE(state.Yield) << name;
            if (guardWaits)
            {
                // The guard is tested before any effect: no player lock, no request, no entrance
                // word, no walk flags and no kept control word. An effect at this point would be
                // applied a second time when the instruction repeats.
                EXPECT_EQ(field.Pc(), 0) << name; // WalkLeaderTo back on its FE byte
                EXPECT_EQ(state.PlayerLock, 0) << name;
                EXPECT_EQ(state.StopScripts[2], 0) << name;
                EXPECT_EQ(state.MapWord, StartMap) << name;
                EXPECT_EQ(field.Word(1), 0) << name;
                EXPECT_EQ(field.Script().ControlFlags(), 0u) << name;
                EXPECT_EQ(state.LeaderWalk, 0u) << name;
                // The guard gone, the instruction runs again and goes on.
                state.MapChangePending = 0;
                // At most one of these was set by the switch, so clearing them all lifts whichever
                // guard this round used.
                state.StopScripts[1] = 0;
                state.ExtAnimWait = 0;
                music.Pending = false;
                state.MoviePending = false;
                EXPECT_EQ(field.Step(), std::nullopt) << name;
            }
            // A request of its own needs an opcode that makes one and no earlier request standing.
            // With an earlier one StopScripts[2] is still 1, but the map word stays at StartMap
            // and the entrance word at 0.
            const bool requested = op.Requests && g.Guard != EGuard::MapChangeRequested;
            EXPECT_EQ(field.Pc(), length) << name;
            EXPECT_EQ(state.PlayerLock, -1) << name;
            EXPECT_EQ(state.StopScripts[2], requested || g.Guard == EGuard::MapChangeRequested ? 1 : 0)
                << name;
            EXPECT_EQ(state.MapWord, requested ? 10u : StartMap) << name;
            EXPECT_EQ(field.Word(1), requested ? 1 : 0) << name;
            EXPECT_FALSE(state.Fault.IsSet()) << name << " " << int{state.Fault.Kind};
        }
}

// A request fills the variable words the next map reads: 1 the entrance, 2 the map left, 3 the
// leader's facing in eighths of a turn, 4 the camera's direction in eighths, and 9 goes up by one.
// The cases sit on both sides of the rounding edges.
TEST(FieldMapChangeOpcodesTest, ARequestKeepsTheMapLeftAndTheLeadersFacingAndTheCamerasDirection)
{
    struct FCase
    {
        std::uint16_t Facing;
        std::uint16_t CameraDirection;
        // A full turn is 4096, so a shift by 9 gives eighths and adding 256 rounds to the nearest.
        // For 3839: 4095 >> 9 = 7, plus 2 is 9, AND 7 = 1. For 3840: 4096 >> 9 = 8, plus 2 is 10,
        // AND 7 = 2, the same eighth as facing 0.
        std::uint16_t FacingWord;    // (((f + 256) >> 9) + 2) AND 7
        // The subtraction may go below zero, and the shift then has to keep the sign: for 0, -256
        // >> 9 = -1 and NOT -1 = 0. For 768, 512 >> 9 = 1 and NOT 1 AND 7 = 6.
        std::uint16_t DirectionWord; // NOT((d - 256) >> 9) AND 7
    };
    const FCase cases[] = {
        {0, 0, 2, 0},
        {255, 255, 2, 0},
        {256, 256, 3, 7},
        {1024, 767, 4, 7},
        {3839, 768, 1, 6},
        {3840, 2048, 2, 4},
        {0x8000 | 1024, 4095, 4, 0}, // a standing leader: bit 15 counts for nothing
    };
    for (const FCase& c : cases)
    {
        FDoorField field(Instruction("ChangeMap", {Imm(300), Imm(7)}));
        FFieldState& state = field.State();
        state.MapWord = 0xDABC;
        state.Variables[9] = 41;
        // In the last case bit 15 adds 32768 >> 9 = 64 to the sum. That is a multiple of 8, so the
        // AND with 7 drops it and the result equals that of plain 1024.
        field.Script().SetFacing(c.Facing);
        state.Camera.WantedViewYaw = c.CameraDirection;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Facing;
        EXPECT_EQ(field.Word(1), 7) << c.Facing;
        EXPECT_EQ(field.Word(2), 0x1ABC) << c.Facing; // bits 14 and 15 dropped
        EXPECT_EQ(field.Word(3), c.FacingWord) << c.Facing;
        EXPECT_EQ(field.Word(4), c.DirectionWord) << c.CameraDirection;
        EXPECT_EQ(field.Word(9), 42) << c.Facing;
        EXPECT_EQ(state.MapWord, 300u) << c.Facing;
        EXPECT_EQ(state.StopScripts[2], 1) << c.Facing;
    }
}

// The leader stays at the origin, about 40 units from either door point, so the two doors are
// still walking after this one step. Their map and entrance are set all the same: a door makes its
// request when the walk starts, not when it ends.
TEST(FieldMapChangeOpcodesTest, EachRequestTakesItsMapAndEntranceFromItsOwnOperands)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint32_t Map;
        std::uint16_t Entrance;
        std::uint32_t TransitionKind;
        std::int32_t TransitionFrames;
    };
    // Variable words 0x80 and 0x81 hold 0x1234 and -2.
    const FCase cases[] = {
        {"ChangeMap", {Imm(300), Imm(7)}, 300, 7, 2, 32},
        {"ChangeMap", {Var(0x100), Var(0x102)}, 0x1234, 0xFFFE, 2, 32},
        {"ChangeMapTransition", {Imm(301), Imm(8), Imm(4), Imm(60)}, 301, 8, 4, 60},
        {"DoorExit", {0x55, Imm(302), Imm(9)}, 302, 9, 2, 32}, // the byte at 1 is not used
        {"EnterDoor", {0x55, Imm(303), Imm(10)}, 303, 10, 2, 32},
    };
    for (const FCase& c : cases)
    {
        FDoorField field(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = field.State();
        // Var takes a byte address, so Var(0x100) reads word 0x80 and Var(0x102) word 0x81. The
        // entrance is stored as the full 16 bits, so -2 comes out as 0xFFFE.
        state.Variables[0x80] = 0x1234;
        state.Variables[0x81] = 0xFFFE;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(state.MapWord, c.Map) << c.Mnemonic;
        EXPECT_EQ(field.Word(1), c.Entrance) << c.Mnemonic;
        EXPECT_EQ(field.Word(2), LeftMap) << c.Mnemonic;
        // Opcodes without transition operands leave kind 2 and 32 frames, the values also found
        // while a ChangeMapTransition is still waiting.
        EXPECT_EQ(state.TransitionKind, c.TransitionKind) << c.Mnemonic;
        EXPECT_EQ(state.TransitionFrames, c.TransitionFrames) << c.Mnemonic;
        EXPECT_EQ(state.PlayerLock, -1) << c.Mnemonic;
    }
}

// Immediate words carry bit 15 and operands without it are variable addresses. The words at
// offsets 0 and 2 lack it, so they are read as variables: 0x0512 / 2 = 649 and 0x0380 / 2 = 448.
TEST(FieldMapChangeOpcodesTest, ChangeMapTransitionDuringAMovieWaitsOrStepsIntoItselfAsTheConsole)
{
    // ChangeMapTransition map 5 at entrance 3, kind 4 over 60 frames: 12 05 80 03 80 04 80 3C 80. Its words
    // at offsets 0 and 2 (0x0512 and 0x0380) read as the variables at those addresses, words 649 and 448.
    struct FCase
    {
        const char* Name;
        std::uint8_t Fix;
        std::uint16_t Pc;
        std::uint32_t Kind;
        std::int32_t Frames;
    };
    const FCase cases[] = {
        {"the fix on: it waits whole", 1, 0, 2, 32},
        {"the fix off: 4 bytes on, the words at 0 and 2", 0, 4, 11, 77},
    };
    for (const FCase& c : cases)
    {
        FDoorField field(Instruction("ChangeMapTransition", {Imm(5), Imm(3), Imm(4), Imm(60)}));
        FFieldState& state = field.State();
        state.FixFlags[FieldFixMapChangeAtMovies] = c.Fix;
        state.MoviePending = true;
        // Two values found nowhere in the operands, so a transition of 11 over 77 frames can only
        // have come from these variables. With the fix on they must not be read at all.
        state.Variables[649] = 11;
        state.Variables[448] = 77;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_TRUE(state.Yield) << c.Name;
        EXPECT_EQ(field.Pc(), c.Pc) << c.Name;
        EXPECT_EQ(state.TransitionKind, c.Kind) << c.Name;
        EXPECT_EQ(state.TransitionFrames, c.Frames) << c.Name;
        EXPECT_EQ(state.StopScripts[2], 0) << c.Name; // no request either way
        EXPECT_EQ(state.MapWord, StartMap) << c.Name;
        EXPECT_EQ(state.PlayerLock, 0) << c.Name;
        EXPECT_FALSE(state.Fault.IsSet()) << c.Name;
    }

    // With the fix on, once the movie is over the instruction makes its request with its own words.
    FDoorField field(Instruction("ChangeMapTransition", {Imm(5), Imm(3), Imm(4), Imm(60)}));
    FFieldState& state = field.State();
    state.MoviePending = true;
    EXPECT_EQ(field.Step(), std::nullopt);
    // The instruction is still at pc 0, so the next step runs it from its first byte and takes all
    // four operands: map 5, entrance 3, kind 4 and 60 frames.
    state.MoviePending = false;
    EXPECT_EQ(field.Step(), std::nullopt);
    EXPECT_EQ(field.Pc(), 9);
    EXPECT_EQ(state.MapWord, 5u);
    EXPECT_EQ(field.Word(1), 3);
    EXPECT_EQ(state.TransitionKind, 4u);
    EXPECT_EQ(state.TransitionFrames, 60);
}

// The guard against a second request covers the map, not the transition. The later instruction
// completes and its kind and frame count replace the earlier ones, while the map word stays as it
// was.
TEST(FieldMapChangeOpcodesTest, ALaterChangeMapTransitionStillSetsTheTransitionWords)
{
    FDoorField field(Instruction("ChangeMapTransition", {Imm(5), Imm(3), Imm(6), Imm(90)}));
    FFieldState& state = field.State();
    state.StopScripts[2] = 1;
    EXPECT_EQ(field.Step(), std::nullopt);
    EXPECT_EQ(field.Pc(), 9);
    EXPECT_EQ(state.MapWord, StartMap);
    EXPECT_EQ(state.TransitionKind, 6u);
    EXPECT_EQ(state.TransitionFrames, 90);
}

// Checks the door point by placing the leader around it and seeing whether the walk ends, since
// the point itself is not stored where a test can read it. The angle is the door's heading less
// 1024 for DoorExit and less 32 for EnterDoor.
TEST(FieldMapChangeOpcodesTest, TheDoorPointLiesFortyUnitsFromTheDoorAtItsHeadingLessTheOpcodesAngle)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::int16_t Heading;
        std::int32_t DoorX, DoorZ;
        std::int16_t OffsetX, OffsetZ;
        // The expected point, worked out by hand. EnterDoor at heading 0: 4091 x 40 >> 12 = 39 and
        // -201 x -40 >> 12 = 1. At heading 1024 z is 4091 x -40 >> 12 = -40, because the shift
        // rounds toward minus infinity. In the offset case x is 300 + 5 = 305 and z is -200 - 7 +
        // 40 = -167.
        std::int32_t PointX, PointZ;
    };
    // Angle g: x + (cos g x 40 >> 12), z + (sin g x -40 >> 12); cos(-32) = 4,091, sin(-32) = -201,
    // cos 992 = 201, sin 992 = 4,091.
    const FCase cases[] = {
        {"DoorExit at heading 0: angle -1024", "DoorExit", 0, 0, 0, 0, 0, 0, 40},
        {"EnterDoor at heading 0: angle -32", "EnterDoor", 0, 0, 0, 0, 0, 39, 1},
        {"DoorExit at heading 1024: angle 0", "DoorExit", 1024, 0, 0, 0, 0, 40, 0},
        {"EnterDoor at heading 1024: angle 992, the shift rounds down", "EnterDoor", 1024, 0, 0, 0, 0, 1,
         -40},
        {"DoorExit with the door's place and interact offset", "DoorExit", 0, 300, -200, 5, -7, 305, -167},
    };
    // The walk ends at a distance under 17 by the field's square root table, in which 17 x 17 still has
    // the root 16 and 18 x 18 has 18: one unit off the point along either axis changes a probe's answer.
    struct FProbe
    {
        std::int32_t Dx, Dz;
        bool Arrives;
    };
    const FProbe probes[] = {{17, 0, true}, {18, 0, false}, {-17, 0, true}, {-18, 0, false},
                             {0, 17, true}, {0, 18, false}, {0, -17, true}, {0, -18, false}};
    for (const FCase& c : cases)
        for (const FProbe& p : probes)
        {
            const std::string name =
                std::string(c.Name) + " from " + std::to_string(p.Dx) + ", " + std::to_string(p.Dz);
            const Support::FScriptAssembler code = Instruction(c.Mnemonic, {0, Imm(10), Imm(1)});
            FDoorField field(code);
            field.SetDoor(Door, c.DoorX, c.DoorZ, c.Heading, c.OffsetX, c.OffsetZ);
            // Half a unit is added to the door's x. The point must not move, since whole units are
            // used; the probes at 17 and 18 would show it if it did.
            field.Script(Door).SetPosition(0, field.Script(Door).Position(0) + 0x8000); // the fraction drops
            field.Place(Leader, c.PointX + p.Dx, c.PointZ + p.Dz);
            EXPECT_EQ(field.Step(), std::nullopt) << name;
            EXPECT_EQ(field.Pc(), p.Arrives ? 6 : 0) << name;
        }
}

// Follows one walk through two steps, one far from the point and one near it, with every piece of
// the leader's state preset so that both a change and a missing change are seen.
TEST(FieldMapChangeOpcodesTest, TheDoorWalksAndTheLeadersWalkPrepareTheLeaderAndStandItAtTheEnd)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Requests;
        std::uint32_t StatusAfter;  // the door status bits stay for the doors
        std::uint32_t ControlAfter; // bit 7 stays for the doors; bit 21 goes
        std::uint16_t Length;
    };
    // A door at the origin with heading 0: its DoorExit point is (0, 40), where WalkLeaderTo goes too.
    const FCase cases[] = {
        {"DoorExit", {0, Imm(10), Imm(1)}, true, 0x1 | DoorStatus, PlayerFlag | LeaderWalkFlag, 6},
        {"WalkLeaderTo", {Imm(0), Imm(40)}, false, 0x1, PlayerFlag, 7},
    };
    for (const FCase& c : cases)
    {
        FDoorField field(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = field.State();
        FFieldActorScript& leader = field.Script();
        field.Place(Leader, 0, -60);
        leader.SetControlFlags(PlayerFlag | TowardLeader);
        leader.SetStatusFlags(0x1);
        leader.SetAnimation(5);
        leader.SetStuckFrames(3);
        // The leader's own current slot (3) takes the slot word's end, not the running slot.
        leader.SetCurrentSlot(3);
        // Three separate parts: 5 in the low 16 bits, 2 from bit 23 up and 7 from bit 18 up. On
        // arrival the low part becomes 0xFFFF and the part at bit 23 is cleared, while the 7 at
        // bit 18 has to survive.
        leader.SetSlotWord(3, 5 | (2u << 23) | (7u << 18));
        const std::uint32_t doorSlotWord = field.Script(Door).SlotWord(0);

        // Walking: the leader turned toward +z at the door walk's speed.
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(field.Pc(), 0) << c.Mnemonic;
        EXPECT_TRUE(state.Yield) << c.Mnemonic;
        EXPECT_EQ(state.PlayerLock, -1) << c.Mnemonic;
        EXPECT_EQ(leader.ControlFlags(), PlayerFlag | TowardLeader | LeaderWalkFlag) << c.Mnemonic;
        EXPECT_EQ(leader.StatusFlags(), 0x1 | DoorStatus) << c.Mnemonic;
        EXPECT_EQ(field.Sprite().Speed, 0x80000) << c.Mnemonic;
        // The way from (0, -60) to (0, 40) runs along +z, which is 3072 on the field's circle of
        // 4096. In the same scale -z is 1024 and -x is 2048.
        EXPECT_EQ(leader.Heading(), 3072) << c.Mnemonic;
        EXPECT_EQ(leader.Facing(), 3072) << c.Mnemonic;
        EXPECT_EQ(leader.StuckFrames(), 0) << c.Mnemonic; // it moved since the last position
        EXPECT_EQ(state.StopScripts[2], c.Requests ? 1 : 0) << c.Mnemonic;
        EXPECT_EQ(leader.SlotWord(3), 5 | (2u << 23) | (7u << 18)) << c.Mnemonic;

        // 10 units off: it stands, and the instruction completes.
        field.Place(Leader, 0, 30);
        // Set again because the first step brought the count to 0; otherwise the check for 0 after
        // arrival would prove nothing.
        leader.SetStuckFrames(3);
        const std::uint32_t starts = field.Sprite().AnimationStarts;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(field.Pc(), c.Length) << c.Mnemonic;
        EXPECT_TRUE(state.Yield) << c.Mnemonic;
        // Bit 15 marks the leader as standing. The direction below it is kept, so the leader goes
        // on facing the way it walked.
        EXPECT_EQ(leader.Heading(), 0x8000 | 3072) << c.Mnemonic;
        EXPECT_EQ(leader.Facing(), 0x8000 | 3072) << c.Mnemonic;
        EXPECT_EQ(field.Sprite().Speed, 0) << c.Mnemonic;
        EXPECT_EQ(leader.Animation(), 0) << c.Mnemonic;
        // Standing starts the new animation exactly once, on top of the count taken just before
        // the step.
        EXPECT_EQ(field.Sprite().AnimationStarts, starts + 1) << c.Mnemonic;
        EXPECT_EQ(leader.SlotWord(3), 0xFFFFu | (7u << 18)) << c.Mnemonic;
        EXPECT_EQ(field.Script(Door).SlotWord(0), doorSlotWord) << c.Mnemonic;
        EXPECT_EQ(leader.ControlFlags(), c.ControlAfter) << c.Mnemonic;
        EXPECT_EQ(leader.StatusFlags(), c.StatusAfter) << c.Mnemonic;
        EXPECT_EQ(leader.StuckFrames(), 0) << c.Mnemonic;
        EXPECT_EQ(state.LeaderWalk, 0u) << c.Mnemonic;
        EXPECT_FALSE(state.Fault.IsSet()) << c.Mnemonic;
    }
}

// LeaderWalk keeps the control word as it was before the walk set bit 7. On arrival only bit 7
// comes back from it and the other bits keep their present values. From 0x4000 the word ends at
// 0x4010, from 0x4080 at 0x4090.
TEST(FieldMapChangeOpcodesTest, WalkLeaderToGivesBit7BackAsItWasWhenTheWalkBegan)
{
    for (const std::uint32_t before : {PlayerFlag, PlayerFlag | LeaderWalkFlag})
    {
        FDoorField field(Instruction("WalkLeaderTo", {Imm(0), Imm(40)}));
        FFieldState& state = field.State();
        FFieldActorScript& leader = field.Script();
        leader.SetControlFlags(before);
        EXPECT_EQ(field.Step(), std::nullopt) << before;
        EXPECT_EQ(state.LeaderWalk, before) << before;
        EXPECT_EQ(leader.ControlFlags(), before | LeaderWalkFlag) << before;
        // Kept once: the next frames do not take the word again.
        leader.SetControlFlags(leader.ControlFlags() | 0x10);
        EXPECT_EQ(field.Step(), std::nullopt) << before;
        EXPECT_EQ(state.LeaderWalk, before) << before;
        // Moved onto the target itself, so this step ends the walk, gives bit 7 back and sets
        // LeaderWalk to 0 for the next one.
        field.Place(Leader, 0, 40);
        EXPECT_EQ(field.Step(), std::nullopt) << before;
        EXPECT_EQ(field.Pc(), 7) << before;
        EXPECT_EQ(leader.ControlFlags(), before | 0x10) << before;
        EXPECT_EQ(state.LeaderWalk, 0u) << before;
    }
}

// Both doors want the leader in the same frame. The request of the first stands in both cases,
// counted once in word 9; the leader's heading tells whether the second door ran too.
TEST(FieldMapChangeOpcodesTest, TwoDoorsInOneFrameTheFirstWins)
{
    struct FCase
    {
        const char* Name;
        bool InitDone;
        std::uint16_t LeaderHeading; // toward the door that walked it last
    };
    // Door 1's point is (0, -500), along -z from the leader; door 2's is (-500, 0), along -x. Once the
    // init pass is over the run ends the frame's scripts at the request, so the second door does not run.
    const FCase cases[] = {
        {"in the init pass both doors run", false, 2048},
        {"after the init pass the first ends the frame", true, 1024},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Bind("door1").Emit("DoorExit", {0, Imm(10), Imm(1)}).Emit("Hang");
        code.Bind("door2").Emit("EnterDoor", {0, Imm(20), Imm(2)}).Emit("Hang");
        FDoorField field(code);
        FFieldState& state = field.State();
        // During the init pass a request does not end the frame, so door 2 still turns the leader
        // toward its own point, heading 2048. It finds a request already made and leaves map 10
        // and entrance 1 alone.
        state.InitScriptsDone = c.InitDone;
        // DoorExit at heading 0 puts its point 40 further along z: -540 + 40 = -500. EnterDoor
        // adds (39, 1) to the second door's place, giving -539 + 39 = -500 and -1 + 1 = 0.
        field.SetDoor(Door, 0, -540, 0);
        field.SetDoor(SecondDoor, -539, -1, 0);
        const FOptionalError error = state.RunScriptsForFrame();
        ASSERT_FALSE(error) << error.ErrorText();
        EXPECT_EQ(state.MapWord, 10u) << c.Name;
        EXPECT_EQ(field.Word(1), 1) << c.Name;
        EXPECT_EQ(field.Word(9), 1) << c.Name;
        EXPECT_EQ(field.Script().Heading(), c.LeaderHeading) << c.Name;
    }
}

// A leader that cannot get nearer must not hold the script for ever. A step in which it stands
// where it was last recorded adds one to the count, 64 such steps still wait, and the 65th ends
// the walk as an arrival would. EnterDoor heads for (39, 1), about 108 units off, so it cannot end
// by distance either.
TEST(FieldMapChangeOpcodesTest, ALeaderStuckMoreThan64FramesCountsAsArrived)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t Length;
    };
    // The leader at (0, -100), 140 units from (0, 40), and never moving.
    const FCase cases[] = {
        {"DoorExit", {0, Imm(10), Imm(1)}, 6},
        {"EnterDoor", {0, Imm(10), Imm(1)}, 6},
        {"WalkLeaderTo", {Imm(0), Imm(40)}, 7},
    };
    for (const FCase& c : cases)
    {
        FDoorField field(Instruction(c.Mnemonic, c.Operands));
        FFieldActorScript& leader = field.Script();
        field.Place(Leader, 0, -100);
        field.HoldLeaderStill();
        for (std::int16_t frame = 1; frame <= 10; ++frame)
            field.Step();
        EXPECT_EQ(leader.StuckFrames(), 10) << c.Mnemonic;
        // One frame in which it moved starts the count again.
        leader.SetLastPosition(2, -99);
        // The recorded z of -99 differs from the real -100, so this step sees movement and the 10
        // frames counted so far are dropped.
        field.Step();
        EXPECT_EQ(leader.StuckFrames(), 0) << c.Mnemonic;
        // The recorded place has to match the real one again before further steps can count the
        // leader as still.
        field.HoldLeaderStill();
        for (std::int16_t frame = 1; frame <= 64; ++frame)
        {
            EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic << " " << frame;
            EXPECT_EQ(field.Pc(), 0) << c.Mnemonic << " " << frame;
            EXPECT_EQ(leader.StuckFrames(), frame) << c.Mnemonic;
        }
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(field.Pc(), c.Length) << c.Mnemonic;
        EXPECT_EQ(leader.StuckFrames(), 0) << c.Mnemonic;
        EXPECT_EQ(leader.Facing() & 0x8000, 0x8000) << c.Mnemonic;
        EXPECT_EQ(field.Sprite().Speed, 0) << c.Mnemonic;
    }
}

// A fault is reported at pc 0 with its kind and an argument: the leader's actor number when its
// script state or sprite is missing, or the sum of squares when the distance is outside the root
// table. The request column shows how far the opcode got before the fault.
TEST(FieldMapChangeOpcodesTest, FaultsOfTheLeaderAndOfTheWalk)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FDoorField&)> Arrange;
        EFieldFault Kind;
        std::int32_t Argument;
        bool Requests;
    };
    // The field has 3 actors, so number 7 has no script state to find.
    const auto noScriptState = [](FDoorField& f) { f.State().LeaderActor = 7; };
    const auto noSprite = [](FDoorField& f) { f.State().LeaderActor = SecondDoor; };
    // From (100, 100) to (-32,668, -32,668): both differences -32,768, a sum of squares of 2^31.
    const auto farAway = [](FDoorField& f)
    {
        f.Place(Leader, 100, 100);
        // The DoorExit point is 40 above the door's z: -32708 + 40 = -32668.
        f.SetDoor(Door, -32668, -32708, 0);
    };
    // Each square is 32768 x 32768 = 2^30 and their sum 2^31 does not fit a signed 32-bit value,
    // so it shows up in the fault as the lowest one.
    constexpr std::int32_t overflow = std::numeric_limits<std::int32_t>::min();
    const FCase cases[] = {
        {"ChangeMap: the request goes on",
         "ChangeMap",
         {Imm(10), Imm(1)},
         noScriptState,
         EFieldFault::NoScriptState,
         7,
         true},
        {"DoorExit", "DoorExit", {0, Imm(10), Imm(1)}, noScriptState, EFieldFault::NoScriptState, 7, false},
        {"WalkLeaderTo",
         "WalkLeaderTo",
         {Imm(0), Imm(0)},
         noScriptState,
         EFieldFault::NoScriptState,
         7,
         false},
        {"DoorExit without a sprite",
         "DoorExit",
         {0, Imm(10), Imm(1)},
         noSprite,
         EFieldFault::ActorHasNoSprite,
         SecondDoor,
         false},
        {"EnterDoor without a sprite",
         "EnterDoor",
         {0, Imm(10), Imm(1)},
         noSprite,
         EFieldFault::ActorHasNoSprite,
         SecondDoor,
         false},
        {"WalkLeaderTo without a sprite",
         "WalkLeaderTo",
         {Imm(0), Imm(0)},
         noSprite,
         EFieldFault::ActorHasNoSprite,
         SecondDoor,
         false},
        {"DoorExit too far",
         "DoorExit",
         {0, Imm(10), Imm(1)},
         farAway,
         EFieldFault::SquareRootOutsideTable,
         overflow,
         true},
        {"WalkLeaderTo too far",
         "WalkLeaderTo",
         {Imm(-32768), Imm(-32768)},
         [](FDoorField&) {},
         EFieldFault::SquareRootOutsideTable,
         overflow,
         false},
    };
    for (const FCase& c : cases)
    {
        FDoorField field(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = field.State();
        state.Variables[9] = 41;
        c.Arrange(field);
        EXPECT_EQ(field.Step(), std::uint16_t{0}) << c.Name;
        EXPECT_EQ(state.Fault.Kind, static_cast<std::uint8_t>(c.Kind)) << c.Name;
        EXPECT_EQ(state.Fault.Argument, c.Argument) << c.Name;
        // The order of work shows here. The doors look for the leader's state and sprite before
        // they request anything, but work out the distance afterwards, so a door too far away has
        // already made its request.
        EXPECT_EQ(state.StopScripts[2], c.Requests ? 1 : 0) << c.Name;
        EXPECT_EQ(state.MapWord, c.Requests ? 10u : StartMap) << c.Name;
        EXPECT_EQ(field.Word(1), c.Requests ? 1 : 0) << c.Name;
        EXPECT_EQ(field.Script().Heading(), 0) << c.Name; // not turned
    }
    // Without the leader's script state the request keeps the map left and the entrance, without the
    // leader's location words.
    FDoorField field(Instruction("ChangeMap", {Imm(10), Imm(1)}));
    field.State().LeaderActor = 7;
    field.State().Variables[9] = 41;
    field.Step();
    EXPECT_EQ(field.Word(2), LeftMap);
    EXPECT_EQ(field.Word(3), 0);
    EXPECT_EQ(field.Word(4), 0);
    // The count in word 9 belongs with the leader's location words: without the leader's script
    // state it stays at 41, though the map left is recorded.
    EXPECT_EQ(field.Word(9), 41);
}

} // namespace
} // namespace Varnoth
