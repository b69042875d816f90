/*
 * Runs the field script opcodes that leave the field, for a battle, the world map or another
 * program, and the getters and setters that go with them. FLeaveRunner builds a small field around
 * an assembled instruction, a test changes the state, and Step executes one instruction. What
 * counts afterwards is the pc, the Yield mark, the fault and the request fields in the state. An
 * opcode can finish, wait with its pc unmoved so that it runs again, or raise a fault, and some
 * faults still let the pc and part of the work go through. Expected pcs come mostly from the
 * decoder, so executor and instruction table are checked against each other.
 */
#include "core/base/Bytes.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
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

using FOperands = std::vector<Support::FScriptOperand>;

// Two actors on a field with a party game state: actor 0 leads in party slot 0 and runs the code from
// pc 0, actor 1 walks in slot 1, slot 2 is empty. The music is attached and not busy.
struct FLeaveRunner
{
    // The state keeps a pointer to Music, a member of this same object, so a runner has to stay
    // where it was built and must not be copied or moved. Party slots hold actor indexes in
    // PartyActors and character numbers in PartyCharacters; both lists must agree on which slot is
    // empty.
    explicit FLeaveRunner(const FBytes& code) : Field(2, code, {})
    {
        const std::array<Support::FTestMember, 2> members{{{.Character = 3}, {.Character = 5}}};
        Field.Game = Support::MakePartyState(members, {3, 5, NoPartyMember});
        Field.WithGameState();
        State().PartyActors = {0, 1, NoPartyMember};
        State().PartyCharacters = {3, 5, NoPartyMember};
        State().LeaderActor = 0;
        State().SoundPlayer = &Music;
        State().CurrentActor = 0;
        State().CurrentScript = &Script(0);
        Script(0).SetPc(0);
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::size_t actor) { return Field.State->ActorScripts[actor]; }
    FGameState& Game() { return Field.Game; }
    std::uint16_t Pc() { return Script(0).Pc(); }
    // One instruction: the pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }

    Support::FFieldStateFixture Field;
    Support::FRecordingFieldMusic Music;
};

// Puts the instruction at pc 0 with a Hang behind it, so the code does not end where the tested
// instruction does. After a completed step the pc equals the instruction's length.
FBytes Instruction(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Hang");
    return Assemble(code);
}

// A failed decode is recorded as a test failure here, so the 0 returned then cannot pass unnoticed
// as the pc of a waiting opcode.
std::uint64_t DecodedLength(const FBytes& code)
{
    const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
    EXPECT_TRUE(decoded.has_value());
    return decoded ? decoded->Length : 0;
}

const FOperands FourZeros{Imm(0), Imm(0), Imm(0), Imm(0)};
const FOperands SixZeros{Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0)};

TEST(FieldLeaveOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Waits;  // the pc stays on the opcode (the FE byte)
        bool Yields; // the run ends after the instruction
        std::function<void(FLeaveRunner&)> Arrange;
    };
    const auto none = [](FLeaveRunner&) {};
    // Waiting and yielding are separate columns: WaitTransition yields even when nothing is
    // pending and it moves on, while StartBattling and RunProgram complete and let the run
    // continue. The 0x7FFF in BattleThenMap stands for no map, which keeps this case to the plain
    // battle request.
    const FCase cases[] = {
        {"Battle", {Imm(1)}, false, true, none},
        {"BattleThenMap", {Imm(1), 0, Imm(0x7FFF), Imm(0)}, false, true, none},
        {"StartBattling", SixZeros, false, false, none},
        {"WaitTransition", {}, false, true, none},
        {"WaitTransition", {}, true, true, [](FLeaveRunner& r) { r.State().BattleRequest.Pending = 1; }},
        {"ExitToWorldMap", FourZeros, false, true, none},
        {"RunProgram", {Imm(1)}, false, false, none},
        {"SetPauseDisabled", {1}, false, false, none},
        {"GetBattlingResult", {Var(0x20)}, false, false, none},
        {"GetDiscNumber", {Var(0x20)}, false, false, none},
        {"GetWorldMapObjectPos", {Var(0x20), Var(0x22)}, false, false, none},
        {"GetWorldMapState", {Var(0x20), Var(0x22)}, false, false, none},
        {"GetWorldMapFlags", {Var(0x20)}, false, false, none},
        {"SetWorldMapFlags", {Imm(0)}, false, false, none},
        {"GetWorldMapPos", {Var(0x20), Var(0x22), Var(0x24), Var(0x26)}, false, false, none},
        {"SetWorldMapPos", FourZeros, false, false, none},
    };
    for (const FCase& c : cases)
    {
        const FBytes code = Instruction(c.Mnemonic, c.Operands);
        FLeaveRunner runner(code);
        c.Arrange(runner);
        EXPECT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        // The instruction starts at 0, so an unmoved pc is 0 for one-byte and FE opcodes alike.
        EXPECT_EQ(runner.Pc(), c.Waits ? 0u : DecodedLength(code)) << c.Mnemonic;
        EXPECT_EQ(runner.State().Yield, c.Yields) << c.Mnemonic;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Mnemonic << " " << int{runner.State().Fault.Kind};
    }
}

// The guards of the leave requests.
constexpr std::uint32_t BattlePending = 1;   // MapChangePending
// Each guard is one bit, so the guards of an opcode combine into a mask. Those of Battle are 1 | 2
// | 4 | 8 | 32 = 47.
constexpr std::uint32_t WorldMap = 2;        // StopScripts[1]
constexpr std::uint32_t ExtraAnimation = 4;  // ExtAnimWait
constexpr std::uint32_t BusyMusic = 8;       // a song still loading
constexpr std::uint32_t PlayingMovie = 16;   // MoviePending
constexpr std::uint32_t MapChangeAsked = 32; // StopScripts[2]

// Crosses every opcode with every guard, one guard set at a time on a fresh runner. This shows
// both that a listed guard holds the opcode back and that one not listed does not.
TEST(FieldLeaveOpcodesTest, EachLeaveRequestWaitsOnItsOwnGuards)
{
    struct FGuard
    {
        std::uint32_t Bit;
        const char* Name;
        std::function<void(FLeaveRunner&)> Set;
    };
    const FGuard guards[] = {
        {BattlePending, "a battle pending", [](FLeaveRunner& r) { r.State().MapChangePending = 1; }},
        {WorldMap, "the world map asked for", [](FLeaveRunner& r) { r.State().StopScripts[1] = 1; }},
        {ExtraAnimation, "an extra animation loading", [](FLeaveRunner& r) { r.State().ExtAnimWait = 1; }},
        {BusyMusic, "a song loading", [](FLeaveRunner& r) { r.Music.Pending = true; }},
        {PlayingMovie, "a movie playing", [](FLeaveRunner& r) { r.State().MoviePending = true; }},
        {MapChangeAsked, "a map change requested", [](FLeaveRunner& r) { r.State().StopScripts[2] = 1; }},
    };
    struct FOpcode
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint32_t WaitsOn;
        // A guard may set the very field that the opcode sets: Battle itself raises
        // MapChangePending. Testing such a field would report a request that was not made, so each
        // opcode is judged by another trace it leaves.
        std::function<bool(FLeaveRunner&)> Requested; // what none of the guards sets
    };
    const auto battle = [](FLeaveRunner& r) { return r.State().BattleNumber == 7; };
    // The masks differ on purpose. StartBattling goes ahead during an extra animation,
    // ExitToWorldMap despite a requested map change, and RunProgram waits for nothing. No opcode
    // lists PlayingMovie, so those rows show that a movie holds none of them back.
    const FOpcode opcodes[] = {
        {"Battle", {Imm(7)}, BattlePending | WorldMap | ExtraAnimation | BusyMusic | MapChangeAsked, battle},
        {"BattleThenMap",
         {Imm(7), 0, Imm(40), Imm(2)},
         BattlePending | WorldMap | ExtraAnimation | BusyMusic | MapChangeAsked,
         battle},
        {"StartBattling", SixZeros, BattlePending | WorldMap | BusyMusic,
         [](FLeaveRunner& r) { return r.State().BattleRequest.Arena == 1; }},
        {"ExitToWorldMap", FourZeros, BattlePending | WorldMap | ExtraAnimation | BusyMusic,
         [](FLeaveRunner& r) { return r.State().KeepStoredLocation == 1; }},
        {"RunProgram", {Imm(9)}, 0, [](FLeaveRunner& r) { return r.State().ProgramRequested == 1; }},
    };
    for (const FOpcode& opcode : opcodes)
        for (const FGuard& guard : guards)
        {
            const std::string name = std::string(opcode.Mnemonic) + " with " + guard.Name;
            const FBytes code = Instruction(opcode.Mnemonic, opcode.Operands);
            FLeaveRunner runner(code);
            guard.Set(runner);
            EXPECT_EQ(runner.Step(), std::nullopt) << name;
            // For Battle, the music guard gives 47 & 8 = 8 and it waits; the movie guard gives 47
            // & 16 = 0 and it goes ahead.
            const bool waits = (opcode.WaitsOn & guard.Bit) != 0;
            EXPECT_EQ(runner.Pc(), waits ? 0u : DecodedLength(code)) << name;
            EXPECT_EQ(opcode.Requested(runner), !waits) << name;
            // Tested in one direction, because StartBattling and RunProgram may finish without a
            // yield but an opcode that waits has to give up the run, or it would repeat itself in
            // the same frame.
            EXPECT_TRUE(!waits || runner.State().Yield) << name << ": a wait yields";
        }
}

TEST(FieldLeaveOpcodesTest, BattleRequestsAndTheMapAfterTheBattle)
{
    struct FLocation
    {
        std::array<std::uint16_t, 5> Words; // variable words 1, 2, 3, 4 and 9
        std::uint32_t MapWord;
        std::uint8_t ThenMap;
    };
    // These values are both what the state starts with and what a case expects when the opcode
    // stores no location, so any stray write shows up.
    const FLocation untouched{{0x1111, 0x2222, 0x3333, 0x4444, 41}, 0xC456, 0};
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint8_t Leader;
        FLocation Location;
        // The fault is a kind and a detail: {3, 9} is kind 3 for actor 9, which has no script
        // state here. An empty one means that the step must succeed.
        FFieldScriptFault Fault;
        std::uint16_t Pc;
    };
    // Facing 2600 is direction (2856 >> 9) + 2 = 7; the wanted view 3000 is NOT(2744 >> 9) AND 7 = 2.
    const FCase cases[] = {
        {"Battle", "Battle", {Imm(0x1234)}, 0, untouched, {}, 3},
        {"BattleThenMap without a map",
         "BattleThenMap",
         {Imm(0x1234), 0xBEEF, Imm(0x7FFF), Imm(5)},
         0,
         untouched,
         {},
         10},
        {"BattleThenMap with a variable holding 0x7FFF",
         "BattleThenMap",
         {Imm(0x1234), 0, Var(0x80), Imm(5)},
         0,
         untouched,
         {},
         10},
        {"BattleThenMap with map 0x123",
         "BattleThenMap",
         {Imm(0x1234), 0, Imm(0x123), Imm(5)},
         0,
         {{5, 0x0456, 7, 2, 42}, 0x123, 1},
         {},
         10},
        {"BattleThenMap with a leader without a script state",
         "BattleThenMap",
         {Imm(0x1234), 0, Imm(0x123), Imm(5)},
         9,
         {{5, 0x0456, 0x3333, 0x4444, 41}, 0x123, 1},
         {3, 9},
         10},
    };
    // With a map, word 1 takes the last operand, 5; word 2 the old map word 0xC456 without its top
    // bits; words 3 and 4 the two directions; and word 9 goes up from 41 to 42. With a bad leader,
    // words 1 and 2 and the new map are written already, and the words from 3 on stay as they
    // were, so the order of the stores is part of what is tested.
    for (const FCase& c : cases)
    {
        FLeaveRunner runner(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = runner.State();
        // Two different numbers, so that the check of BattleKindCopy shows which of them was
        // copied.
        state.BattleKind = 11;
        state.BattleKind2 = 22;
        state.MapWord = untouched.MapWord;
        constexpr std::array<std::size_t, 5> locationWords{1, 2, 3, 4, 9};
        for (std::size_t i = 0; i < locationWords.size(); ++i)
            state.Variables[locationWords[i]] = untouched.Words[i];
        // Variables are addressed in bytes and stored as words: Var(0x80) is word 0x40. With
        // 0x7FFF in it, the case shows that the no-map value is recognised after the operand has
        // been read, not just as an immediate.
        state.Variables[0x40] = 0x7FFF;
        state.LeaderActor = c.Leader;
        // Both angles are moved by 256, half a step of 512, before the shift: 2600 + 256 = 2856
        // and 3000 - 256 = 2744. 2744 >> 9 is 5, and 5 with its low three bits inverted is 2.
        runner.Script(0).SetFacing(2600);
        state.Camera.WantedViewYaw = 3000;

        const std::optional<std::uint16_t> faultPc = runner.Step();
        EXPECT_EQ(faultPc.has_value(), c.Fault.IsSet()) << c.Name;
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        // The pc passes the instruction in the fault case as well, and the battle request checked
        // below is complete there too. The fault concerns the stored location, not the battle.
        EXPECT_EQ(runner.Pc(), c.Pc) << c.Name;
        EXPECT_TRUE(state.Yield) << c.Name;
        // The battle number keeps the low byte of the operand: 0x1234 becomes 0x34.
        EXPECT_EQ(state.BattleNumber, 0x34) << c.Name;
        EXPECT_EQ(state.BattleRequest.BattleKindCopy, 22) << c.Name << ": the second battle kind";
        EXPECT_EQ(state.MapChangePending, 1) << c.Name;
        EXPECT_EQ(state.StopScripts, (std::array<std::uint8_t, 3>{1, 0, 0})) << c.Name;
        EXPECT_EQ(state.BattleRequest.Pending, 1) << c.Name;
        for (std::size_t i = 0; i < locationWords.size(); ++i)
            EXPECT_EQ(state.Variables[locationWords[i]], c.Location.Words[i])
                << c.Name << " word " << locationWords[i];
        EXPECT_EQ(state.MapWord, c.Location.MapWord) << c.Name;
        EXPECT_EQ(state.BattleRequest.ThenMap, c.Location.ThenMap) << c.Name;
    }
}

TEST(FieldLeaveOpcodesTest, WaitTransitionHoldsTheThreadUntilTheHandOverIsOver)
{
    Support::FScriptAssembler code;
    code.Emit("Battle", {Imm(3)}).Emit("WaitTransition").Emit("Hang");
    FLeaveRunner runner(Assemble(code));
    ASSERT_EQ(runner.Step(), std::nullopt);
    // Battle is three bytes long and leaves its request pending, so WaitTransition starts at 3 and
    // has something to wait for without any further setup.
    ASSERT_EQ(runner.Pc(), 3);
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_EQ(runner.Step(), std::nullopt);
        EXPECT_EQ(runner.Pc(), 3) << "on the FE byte, frame " << frame;
        EXPECT_TRUE(runner.State().Yield);
    }
    // Running the script does not clear the mark, as the two frames above show, so the test does
    // it in the runtime's place.
    runner.State().BattleRequest.Pending = 0; // the field runtime's hand-over is over
    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(runner.Pc(), 5);
    // The step that gets past the wait yields as well, so the code after it starts in a later run.
    EXPECT_TRUE(runner.State().Yield);
}

TEST(FieldLeaveOpcodesTest, StartBattlingTakesTheOperandsLowBytesWithoutYielding)
{
    FLeaveRunner runner(
        Instruction("StartBattling", {Imm(0x101), Imm(0x7FFF), Var(0x80), Imm(0), Imm(255), Imm(0x180)}));
    // Word 0x40 is what Var(0x80) reads; the high byte 0x12 is there to be dropped.
    runner.State().Variables[0x40] = 0x1234;
    ASSERT_EQ(runner.Step(), std::nullopt);
    // In operand order: 0x101 gives 01, 0x7FFF gives FF, the variable's 0x1234 gives 34, then 0
    // and 255, and 0x180 gives 80.
    EXPECT_EQ(runner.State().BattleRequest.ArenaBytes,
              (std::array<std::uint8_t, 6>{0x01, 0xFF, 0x34, 0x00, 0xFF, 0x80}));
    // Arena is a mark and not a copy of the first byte, which happens to be 1 here too: the guard
    // test gets the same 1 from six zero operands.
    EXPECT_EQ(runner.State().BattleRequest.Arena, 1);
    EXPECT_EQ(runner.State().BattleRequest.Pending, 1);
    // Unlike Battle, this request leaves the stop marks and MapChangePending alone, so scripts go
    // on after it.
    EXPECT_EQ(runner.State().StopScripts, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(runner.State().MapChangePending, 0);
    EXPECT_FALSE(runner.State().Yield);
    EXPECT_EQ(runner.Pc(), 14);
}

TEST(FieldLeaveOpcodesTest, ExitToWorldMapStoresTheLocationAndWritesTheWorldMapRecord)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Angle;
        // The stored angle is the operand less 2048, kept to 12 bits. 100 - 2048 is -1948, and
        // adding 4096 gives 2148 = 0x864.
        std::uint16_t Stored;
    };
    // The camera's yaw 0x345 (837) less 2,048 is 0xB45 in 12 bits.
    const FCase cases[] = {
        {"-1 takes the camera's yaw", Imm(-1), 0xB45},
        {"a variable holding -1 too", Var(0x80), 0xB45},
        {"2048 is angle 0", Imm(2048), 0},
        {"100", Imm(100), 0x864},
    };
    for (const FCase& c : cases)
    {
        // The map operand is variable word 15, the leader's x, which the store refreshes first.
        FLeaveRunner runner(Instruction("ExitToWorldMap", {Var(30), Imm(2), c.Angle, Imm(7)}));
        FFieldState& state = runner.State();
        state.Variables[0x40] = 0xFFFF;
        // A stale value on purpose. If the operand were read before the location is stored, the
        // map would come out as 99 and not 12.
        state.Variables[15] = 99;
        state.Camera.Yaw = 0x345;
        state.ClockWord = 0x03112A21; // 33 frames, 42 seconds, 17 minutes, 3 hours
        // Positions carry 16 fraction bits, so 12 << 16 on axis 0 reaches variable word 15 as 12.
        runner.Script(0).SetPosition(0, 12 << 16);

        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(runner.Pc(), 10) << c.Name;
        EXPECT_TRUE(state.Yield) << c.Name;
        EXPECT_EQ(state.StopScripts, (std::array<std::uint8_t, 3>{0, 1, 0})) << c.Name;
        EXPECT_EQ(state.PlayerLock, -1) << c.Name;
        EXPECT_EQ(state.KeepStoredLocation, 1) << c.Name;
        // These are the middle two bytes of the clock word, 0x112A: seconds in the low byte,
        // minutes in the high one. The hours go to word 7, and the frame byte is in neither.
        EXPECT_EQ(state.Variables[6], 42 | (17 << 8)) << c.Name << ": the play time from the field's clock";
        EXPECT_EQ(state.Variables[7], 3) << c.Name;
        EXPECT_EQ(GetLocationMap(runner.Game()), 12) << c.Name;
        EXPECT_EQ(LoadU16Le(runner.Game().Record().data() + StateLayout::LocationB), 2) << c.Name;
        EXPECT_EQ(GetLocationAngle(runner.Game()), c.Stored) << c.Name;
        EXPECT_EQ(GetLocationParam(runner.Game()), 7) << c.Name;
    }
}

// The opcode has to find the game state and the script state of the leader and the members before
// it writes anything. Each case takes one of them away and then checks that no part of the exit
// took place.
TEST(FieldLeaveOpcodesTest, ExitToWorldMapNeedsEveryPartyMembersScriptState)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FLeaveRunner&)> Arrange;
        FFieldScriptFault Fault;
    };
    // Kind 12 reports the absent game state with detail 0, and kind 3 names the actor that has no
    // script state.
    const FCase cases[] = {
        {"no game state", [](FLeaveRunner& r) { r.State().GameState = nullptr; }, {12, 0}},
        {"a leader without a script state", [](FLeaveRunner& r) { r.State().LeaderActor = 5; }, {3, 5}},
        {"a walking member without one", [](FLeaveRunner& r) { r.State().PartyActors[1] = 200; }, {3, 200}},
        {"a riding member without one",
         [](FLeaveRunner& r)
         {
             r.State().PartyActors[1] = 200;
             // With this flag the member counts as riding, and the need for its script state is
             // the same as for a walking one.
             SetStateFlagByte(r.Game(), 1, 1);
         },
         {3, 200}},
        {"the first of two members without one",
         [](FLeaveRunner& r) {
             // Slots are taken in order and the first failure ends the check, so the fault names
             // 200 and not 201.
             r.State().PartyActors = {0, 200, 201};
         },
         {3, 200}},
    };
    for (const FCase& c : cases)
    {
        FLeaveRunner runner(Instruction("ExitToWorldMap", {Imm(1), Imm(2), Imm(3), Imm(4)}));
        // Word 7 is where the hours of play time would go. A leftover 0x55 shows that the fault
        // came before the location was stored.
        runner.State().Variables[7] = 0x55;
        c.Arrange(runner);
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(runner.State().Fault, c.Fault) << c.Name;
        // The pc stays on the opcode here, whereas BattleThenMap moves on after its fault. A
        // change to the fault handling has to keep the two apart.
        EXPECT_EQ(runner.Pc(), 0) << c.Name;
        EXPECT_EQ(runner.State().StopScripts, (std::array<std::uint8_t, 3>{})) << c.Name;
        EXPECT_EQ(runner.State().PlayerLock, 0) << c.Name;
        EXPECT_EQ(runner.State().KeepStoredLocation, 0) << c.Name;
        EXPECT_EQ(runner.State().Variables[7], 0x55) << c.Name << ": nothing stored";
        EXPECT_EQ(GetLocationMap(runner.Game()), 0) << c.Name;
    }
}

TEST(FieldLeaveOpcodesTest, RunProgramTwiceKeepsTheFirstProgram)
{
    Support::FScriptAssembler code;
    code.Emit("RunProgram", {Imm(12)}).Emit("RunProgram", {Imm(34)}).Emit("Hang");
    FLeaveRunner runner(Assemble(code));
    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(runner.State().ProgramRequested, 1);
    EXPECT_EQ(runner.State().BattleRequest.Program, 12u);
    EXPECT_EQ(runner.State().PlayerLock, -1);
    // The first request has set the lock to -1. Putting it back to 0 makes a second write visible,
    // which would otherwise store the value already there.
    runner.State().PlayerLock = 0;
    ASSERT_EQ(runner.Step(), std::nullopt);
    // Two instructions of four bytes each: the refused request neither waits nor raises a fault,
    // and the script simply goes on.
    EXPECT_EQ(runner.Pc(), 8);
    EXPECT_EQ(runner.State().BattleRequest.Program, 12u);
    EXPECT_EQ(runner.State().PlayerLock, 0) << "a refused request changes nothing";
}

TEST(FieldLeaveOpcodesTest, GettersAndSettersOfTheFieldAndTheWorldMap)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FLeaveRunner&)> Arrange;
        std::function<void(FLeaveRunner&, const char*)> Check;
    };
    // Builds a check that compares consecutive variable words from 0x10 on, the place that
    // Var(0x20), Var(0x22) and so on address. The inner lambda copies the list, since it is called
    // after this parameter is gone.
    const auto words = [](std::vector<std::uint16_t> expected)
    {
        return [expected](FLeaveRunner& r, const char* name)
        {
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(r.State().Variables[0x10 + i], expected[i]) << name << " word " << i;
        };
    };
    // Writes to the party record directly, low byte first, so these getters are tested against the
    // record's layout and not against a setter of the same state.
    const auto putWord = [](FGameState& game, std::uint32_t offset, std::uint16_t value)
    { StoreU16Le(game.Record().data() + offset, value); };
    const FOperands twoWords{Var(0x20), Var(0x22)};
    // The words of one case have different values, so two results in the wrong order fail.
    // Operands below zero are stored as their 16-bit pattern: -2 is read back as 0xFFFE.
    const FCase cases[] = {
        {"SetPauseDisabled",
         {3},
         [](FLeaveRunner&) {},
         [](FLeaveRunner& r, const char* name) { EXPECT_EQ(r.State().PauseDisabled, 3) << name; }},
        {"GetBattlingResult",
         {Var(0x20)},
         [](FLeaveRunner& r) { r.State().BattleResult = 0xAB; },
         words({0xAB})},
        {"GetDiscNumber", {Var(0x20)}, [](FLeaveRunner& r) { r.State().DiscNumber = 2; }, words({2})},
        {"GetWorldMapObjectPos", twoWords,
         [&](FLeaveRunner& r)
         {
             putWord(r.Game(), StateLayout::Pair6227, 0x1234);
             putWord(r.Game(), StateLayout::Pair6227Second, 0x5678);
         },
         words({0x1234, 0x5678})},
        {"GetWorldMapState", twoWords,
         [&](FLeaveRunner& r)
         {
             putWord(r.Game(), StateLayout::Pair6217, 0x0102);
             putWord(r.Game(), StateLayout::Pair6217 + 2, 0x0304);
         },
         words({0x0102, 0x0304})},
        {"GetWorldMapFlags",
         {Var(0x20)},
         [](FLeaveRunner& r) { SetStateWord6201(r.Game(), 0xBEEF); },
         words({0xBEEF})},
        {"GetWorldMapPos",
         {Var(0x20), Var(0x22), Var(0x24), Var(0x26)},
         [](FLeaveRunner& r) {
             SetStateQuad6193(r.Game(), {1, 2, 3, 0xFFFF});
         },
         words({1, 2, 3, 0xFFFF})},
        {"SetWorldMapFlags",
         {Imm(-2)},
         [](FLeaveRunner&) {},
         [](FLeaveRunner& r, const char* name) { EXPECT_EQ(GetStateWord6201(r.Game()), 0xFFFE) << name; }},
        {"SetWorldMapPos",
         {Imm(-1), Var(0x80), Imm(300), Imm(4)},
         [](FLeaveRunner& r) { r.State().Variables[0x40] = 0x0F0F; },
         [](FLeaveRunner& r, const char* name) {
             EXPECT_EQ(GetStateQuad6193(r.Game()), (std::array<std::uint16_t, 4>{0xFFFF, 0x0F0F, 300, 4}))
                 << name;
         }},
    };
    for (const FCase& c : cases)
    {
        const FBytes code = Instruction(c.Mnemonic, c.Operands);
        FLeaveRunner runner(code);
        c.Arrange(runner);
        // An assert, so that a fault ends the test here and Check does not go on to judge values
        // that the opcode did not produce.
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(runner.Pc(), DecodedLength(code)) << c.Mnemonic;
        c.Check(runner, c.Mnemonic);
    }
}

TEST(FieldLeaveOpcodesTest, WorldMapWordsWithoutAGameStateAreFault12AndThePcGoesOn)
{
    const std::pair<const char*, FOperands> cases[] = {
        {"GetWorldMapObjectPos", {Var(0x20), Var(0x22)}},
        {"GetWorldMapState", {Var(0x20), Var(0x22)}},
        {"GetWorldMapFlags", {Var(0x20)}},
        {"GetWorldMapPos", {Var(0x20), Var(0x22), Var(0x24), Var(0x26)}},
        {"SetWorldMapFlags", {Imm(5)}},
        {"SetWorldMapPos", FourZeros},
    };
    for (const auto& [mnemonic, operands] : cases)
    {
        const FBytes code = Instruction(mnemonic, operands);
        FLeaveRunner runner(code);
        runner.State().GameState = nullptr;
        // A filler that differs from 0, so that a getter which stores zeros in place of the words
        // it cannot read is caught too.
        runner.State().Variables.fill(0x7777);
        const std::array<std::uint16_t, FieldVariableWords> before = runner.State().Variables;
        // Step returns the pc at which the faulting instruction began, 0, although the script's
        // own pc has already moved past it. ExitToWorldMap raises the same fault but keeps its pc.
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << mnemonic;
        EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{12, 0})) << mnemonic;
        EXPECT_EQ(runner.Pc(), DecodedLength(code)) << mnemonic;
        EXPECT_EQ(runner.State().Variables, before) << mnemonic;
    }
}

TEST(FieldLeaveOpcodesTest, AGetterPastTheVariablesStillStoresTheOtherWords)
{
    // The first target lies beyond the variables and the other three are ordinary ones, which puts
    // the bad store ahead of the good ones.
    const FBytes code = Instruction("GetWorldMapPos", {Var(0x900), Var(0x20), Var(0x22), Var(0x24)});
    FLeaveRunner runner(code);
    SetStateQuad6193(runner.Game(), {1, 2, 3, 0xFFFF});
    EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0});
    // Kind 4 carries the variable address as the script gave it, 0x900, not the word index.
    EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{4, 0x900}));
    // The first word, 1, is lost, and the others keep their own targets: 2, 3 and 0xFFFF do not
    // move up into the place of the failed one.
    EXPECT_EQ(runner.State().Variables[0x10], 2);
    EXPECT_EQ(runner.State().Variables[0x11], 3);
    EXPECT_EQ(runner.State().Variables[0x12], 0xFFFF);
    EXPECT_EQ(runner.Pc(), 10);
}

} // namespace
} // namespace Varnoth
