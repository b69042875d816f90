/*
 * Runs the field script's party and gear instructions one at a time and checks what each leaves
 * behind. A test assembles a short script, builds a four-actor field around it, arranges the
 * party, flags and variables, and then either steps the run loop once or calls the opcode's
 * handler directly. The checks then read the pc, the fault, the party slots, the actor flags and
 * positions, and the calls recorded by the fake drawing and model services. The two larger
 * fixtures extend the basic one: one prepares an addition half done after the map's init, the
 * other a member beside its parked gear. Most tests loop over a table of rows and build a new
 * field for each row, so no state passes between rows.
 */
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptRun.h"
#include "core/graphics/SpriteFile.h"
#include "core/state/GameState.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FSlots = std::array<std::uint8_t, 3>;
using FCodes = std::array<std::int32_t, 3>;

// Script positions are fixed point with 16 fraction bits, while an actor record holds whole
// coordinates. A leader at x = 100 therefore has 100 * Unit = 0x640000 in its script and 100 in
// its record, and many tests check both.
constexpr std::int32_t Unit = 0x10000;
// Valid actor indices are 0 to 3. A row that needs an actor without a script state uses 9, which
// lies past this count.
constexpr std::uint32_t ActorCount = 4;
// Actor 0 leads the party, actor 1 runs the instructions under test, actor 2 shows a joining member and
// actor 3 is the gear parked for a slot.
constexpr std::int32_t Leader = 0;
constexpr std::int32_t Runner = 1;
constexpr std::int32_t Member = 2;
constexpr std::int32_t Gear = 3;
// A fixed start lets a test work out the draws in advance. Resetting an actor takes one draw, so a
// seed moved on by one shows that exactly one actor was reset, and an unchanged seed shows that
// none was.
constexpr std::uint32_t Seed = 0x2468ACE1;
// The map number sits in the low bits of the map word. Riding sets bits above it, so 0xC000 |
// ThisMap is 0xC005 and still means map 5.
constexpr std::uint32_t ThisMap = 5;
// Layer 0 of the walkmesh stands at y = -100, layer 1 at y = -300, over (-1000, -1000) to (1000, 1000).
constexpr std::int32_t LayerZeroY = -100;
constexpr std::int32_t LayerOneY = -300;

// Control flags.
constexpr std::uint32_t Removed = 1u << 0;
constexpr std::uint32_t PartyBody = 1u << 17;
constexpr std::uint32_t OnFloor = 1u << 22;
// This value already contains the OnFoot bit (0x4400 is 0x4000 | 0x400), so checks that use it do
// not add OnFoot again.
constexpr std::uint32_t LeaderControl = 0x4400;
constexpr std::uint32_t OnFoot = 0x400;
// Stands in place of OnFoot in the expected flags of a member whose slot flag byte says that it
// rides.
constexpr std::uint32_t RidesGear = 0x200;
// Status flags.
constexpr std::uint32_t PartyStatus = 1u << 10;
constexpr std::uint32_t DefaultBody = 1u << 11;
constexpr std::uint32_t RemovedStatus = 1u << 20;
// The actor record's bit 5: hidden.
constexpr std::uint16_t Hidden = 0x20;

// Characters 1 (gear 4), 2 (no gear), 3 (gear 2), 7 (gear 6) and 9 (gear 1) in the game state.
FGameState MakeMembers()
{
    // The gear byte 255 means no gear. The other gear bytes feed the riding sprite file: character
    // 3 has gear 2, so its file is 16 + 2 = 18, while character 2 falls back to 16.
    const std::array<Support::FTestMember, 5> members{{
        {.Character = 1, .Gear = 4},
        {.Character = 2, .Gear = 255},
        {.Character = 3, .Gear = 2},
        {.Character = 7, .Gear = 6},
        {.Character = 9, .Gear = 1},
    }};
    FGameState game = Support::MakePartyState(members, {1, 2, 3});
    // The mask starts empty, so a bit found after a step was set by the instruction under test.
    SetMemberMaskA(game, 0);
    return game;
}

// Four actors on the two-layer walkmesh with the fake actor model system, the game state, the seed and the
// fake party sprite files; actor 1 runs from its pc (0 unless a test moves it).
struct FPartyField
{
    // Without entries the actors have no placed entry 0, which is enough for tests that run one
    // instruction from the pc. The tests that make PartyAddWait start another actor's script pass
    // their own entries.
    explicit FPartyField(const Support::FScriptAssembler& code,
                         const std::vector<FEventScriptEntry>& entries = {})
        : Field(ActorCount, Assemble(code), entries)
    {
        Field.WithModels().WithGameState().WithSeed(Seed).WithWalkmesh(Support::MakeStackedWalkmesh(2));
        Field.Game = MakeMembers();
        // The field state keeps the address of a member of this object, so the fixture has to stay
        // where it was built for as long as its state is used. Rows that test missing services set
        // this pointer or the party sprite handle to null afterwards.
        State().Drawing = &Drawing;
        State().PartySprites = Drawing.PartySpriteHandle();
        // Both start as the bare map number, which means walking. A test that wants the party to
        // ride changes only the map word and leaves the map number alone.
        State().MapWord = ThisMap;
        State().MapNumber = ThisMap;
        // The other actors get pc 0 as well as the runner, because some tests step the leader or
        // the gear actor through the same single instruction.
        for (std::int32_t actor = 0; actor < static_cast<std::int32_t>(ActorCount); ++actor)
            Script(actor).SetPc(0);
    }

    FFieldState& State() { return *Field.State; }
    // Reads the fixture's own game state, not the pointer in the field state. A row that sets that
    // pointer to null can therefore still check the mask afterwards.
    FGameState& Game() { return Field.Game; }
    // The index is not checked here, so callers must pass a real actor from 0 to 3.
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldActor& Record(std::int32_t actor) { return State().Actors[static_cast<std::size_t>(actor)]; }
    // The gear tests compare these pointers by address: two actors exchanged their sprites if each
    // one's pointer is now the other's old one.
    FSprite* Sprite(std::int32_t actor) { return Field.Models.SpriteOf(actor); }
    // The actor's sprite made, as an earlier body would have left it.
    FSprite& GiveSprite(std::int32_t actor)
    {
        FActorSpriteRequest request;
        request.Actor = actor;
        Field.Models.CreateSprite(request);
        // The request made here is part of the set-up. Dropping it from the record lets a test
        // count only the requests that the instruction itself makes.
        Field.Models.Requests.clear();
        return *Field.Models.Sprite(actor);
    }
    // The party's characters, with their sprite codes in the fake sprite files (the character itself).
    void SetParty(const FSlots& characters)
    {
        State().PartyCharacters = characters;
        for (std::size_t slot = 0; slot < 3; ++slot)
        {
            // The fake files hold a wider integer code, so an empty slot is written as 255
            // explicitly. A party of 1, 3 and nobody gives the codes 1, 3, 255.
            const std::int32_t code = characters[slot] == NoPartyMember ? 255 : characters[slot];
            // Codes is what a slot is meant to show, and Loaded is what has been read in for it.
            // Setting both alike leaves no load outstanding; a test of an addition under way has
            // to set them apart again.
            Drawing.Codes[slot] = code;
            Drawing.Loaded[slot] = code;
        }
    }
    // One byte for each party slot, with 0 for a member on foot and 1 for one that rides. Many
    // tests use values such as 0x11 and 0x22 instead, only to see where a byte moves.
    FSlots FlagBytes()
    {
        return {GetStateFlagByte(Game(), 0), GetStateFlagByte(Game(), 1), GetStateFlagByte(Game(), 2)};
    }
    void SetFlagBytes(const FSlots& bytes)
    {
        for (std::int32_t slot = 0; slot < 3; ++slot)
            SetStateFlagByte(Game(), slot, bytes[static_cast<std::size_t>(slot)]);
    }

    void MakeCurrent(std::int32_t actor)
    {
        // The actor number and the script pointer must name the same actor, so they are set
        // together. A nested run changes both, and the joining tests check that both come back.
        State().CurrentActor = actor;
        State().CurrentScript = &Script(actor);
    }
    // One instruction of the actor through the run loop: the pc of the fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t actor = Runner)
    {
        MakeCurrent(actor);
        // The argument 1 limits the run to a single instruction. A test that calls Step twice can
        // thus look at the state between PartyAdd and its PartyAddWait.
        return State().RunCurrentActorScript(1);
    }
    // Only the handler of the instruction at the actor's pc, outside the run loop.
    void Execute(std::int32_t actor = Runner)
    {
        MakeCurrent(actor);
        // Looks the handler up by the byte at the pc, so a two-byte opcode enters through the
        // entry of its first byte. None of the run loop's own work on Yield, the budget or the
        // init switch happens here, which is why tests that check those values come this way.
        GetFieldOpcodeTables().Main[Field.Scripts.Bytecode[Script(actor).Pc()]](State());
    }
    std::uint16_t Pc(std::int32_t actor = Runner) { return Script(actor).Pc(); }
    // Zero while no fault is set. Messages wrap the result in int{} because a std::uint8_t would
    // be streamed as a character.
    std::uint8_t FaultKind() { return State().Fault.Kind; }

    Support::FFieldStateFixture Field;
    // Declared after Field, but the constructor's body links the two only once both exist.
    Support::FFakeFieldDrawingServices Drawing;
};

void SetPendingAddition(FFieldState& state, std::uint8_t character, std::uint8_t slot, std::int32_t file)
{
    // Writes what PartyAdd would leave for its wait, so that PartyAddWait can be tested alone. It
    // does not fill the party slot or change the slot's sprite code; a test that needs those sets
    // them itself.
    state.PartyAddPending = 1;
    state.PartyAddCharacter = character;
    state.PartyAddSlot = slot;
    state.PartyAddFile = file;
}

TEST(FieldPartyOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    // Each row runs one instruction and compares the pc with the length found by decoding it. A
    // waiting instruction leaves the pc at 0, so that the next run tries it again, and this must
    // not count as a fault.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FPartyField&)> Arrange;
        bool Waits; // the pc stays on the opcode (the FE byte)
    };
    const auto none = [](FPartyField&) {};
    const auto pending = [](FPartyField& f) { SetPendingAddition(f.State(), 3, 1, 3); };
    const auto leader = [](FPartyField& f) { f.SetParty({1, NoPartyMember, NoPartyMember}); };
    // A pending addition holds back PartyAdd, JoinParty and PartyRemove, since the state has room
    // for only one. PartyAddWait is the reverse: it waits while nothing is pending and goes on
    // once it has finished an addition.
    const FCase cases[] = {
        {"SetPartyCharacter of nobody", "SetPartyCharacter", {Imm(252)}, none, false},
        {"SetPartyCharacter of the leader", "SetPartyCharacter", {Imm(1)}, leader, false},
        {"BindPartySprite of nobody", "BindPartySprite", {Imm(252)}, none, false},
        {"BindPartySprite of the leader", "BindPartySprite", {Imm(253)}, leader, false},
        {"PartyAdd", "PartyAdd", {3}, leader, false},
        {"PartyAdd while an addition is pending", "PartyAdd", {3}, pending, true},
        {"JoinParty", "JoinParty", {Imm(3)}, leader, false},
        {"JoinParty while an addition is pending", "JoinParty", {Imm(3)}, pending, true},
        {"PartyAddWait with nothing pending", "PartyAddWait", {}, none, true},
        {"PartyAddWait before the init is over", "PartyAddWait", {}, pending, false},
        {"PartyRemove of a character not in the party", "PartyRemove", {3}, leader, false},
        {"PartyRemove before the init is over", "PartyRemove", {1}, leader, false},
        {"PartyRemove while an addition is pending", "PartyRemove", {1}, pending, true},
        {"GearMode", "GearMode", {1}, leader, false},
        {"ParkedGear of an empty slot", "ParkedGear", {Imm(1)}, leader, false},
        {"BoardGear of an actor that is no parked gear", "BoardGear", {}, none, false},
        {"LeaveGear of an empty slot", "LeaveGear", {1}, leader, false},
        {"GetPartySpriteSignal of an empty slot",
         "GetPartySpriteSignal",
         {Var(0x40), Var(0x42), Imm(2)},
         none,
         false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = DecodedLength(code);
        // A length of 0 would look the same as a pc that waits at 0, so the test stops here
        // instead of comparing.
        ASSERT_NE(length, 0u) << c.Name;
        FPartyField field(code);
        c.Arrange(field);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), c.Waits ? 0u : length) << c.Name;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name << " " << int{field.FaultKind()};
    }
}

// --- The member mask ------------------------------------------------------------------------------------

TEST(FieldPartyOpcodesTest, TheMemberBitIsTheCharactersBitFromItsLowFiveBitsInSixteenBits)
{
    struct FCase
    {
        std::uint8_t Character;
        // Character 33 gives 33 AND 31 = 1 and the mask 0x0002; 47 gives 15 and 0x8000. Character
        // 20 gives bit 20, which does not fit into 16 bits, so no bit is left.
        std::uint16_t Mask;
    };
    // The console's shift takes c AND 31; the mask keeps bits 0-15.
    const FCase cases[] = {{5, 0x0020},  {15, 0x8000}, {20, 0x0000}, {31, 0x0000},
                           {33, 0x0002}, {47, 0x8000}, {254, 0x0000}};
    for (const FCase& c : cases)
    {
        // A full party only takes the member's bit and skips the PartyAddWait after the addition.
        Support::FScriptAssembler add;
        // PartyAdd takes 3 bytes and PartyAddWait 2, so the expected pc of 5 is the Hang. The skip
        // matters because a wait with nothing pending does not go on by itself and the script
        // would stay there.
        add.Emit("PartyAdd", {c.Character}).Emit("PartyAddWait").Emit("Hang");
        FPartyField full(add);
        full.SetParty({1, 2, 9});
        // A bit that was set beforehand must still be there afterwards, which shows that the new
        // bit is added to the mask and does not replace it.
        SetMemberMaskA(full.Game(), 0x0100);
        EXPECT_EQ(full.Step(), std::nullopt) << int{c.Character};
        EXPECT_EQ(full.Pc(), 5u) << int{c.Character};
        EXPECT_EQ(GetMemberMaskA(full.Game()), c.Mask | 0x0100) << int{c.Character};

        // PartyAddWait sets the pending character's bit.
        FPartyField wait(Instruction("PartyAddWait"));
        // The file stays 3 in each row while the character changes, so the bit can only come from
        // the pending character.
        SetPendingAddition(wait.State(), c.Character, 1, 3);
        EXPECT_EQ(wait.Step(), std::nullopt) << int{c.Character};
        EXPECT_EQ(GetMemberMaskA(wait.Game()), c.Mask) << int{c.Character};
    }
}

// --- PartyAdd, JoinParty and PartyAddWait before the map's init is over ----------------------------------

TEST(FieldPartyOpcodesTest, AnAdditionTakesTheFirstEmptySlotAndItsWaitLoadsTheSpriteFile)
{
    // Each row takes two steps. The addition claims the slot and its sprite code but loads
    // nothing; the wait then loads the file, sets the member's bit and ends the addition.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Operand;
        std::uint8_t Character;
        // Bit 14 alone is enough for riding: 0x4000 | ThisMap already selects a gear file, just as
        // 0xC000 does.
        std::uint32_t MapWord;
        std::int32_t File; // walking: the character; riding: 16 + its gear byte (16 without a gear)
        // PartyAdd takes 3 bytes and JoinParty 4, so this is where the PartyAddWait begins.
        std::uint16_t PcAfterAdd;
    };
    const FCase cases[] = {
        {"PartyAdd walking", "PartyAdd", 3, 3, ThisMap, 3, 3},
        {"PartyAdd riding", "PartyAdd", 3, 3, 0xC000 | ThisMap, 18, 3},
        {"PartyAdd riding, a member without a gear", "PartyAdd", 2, 2, 0x4000 | ThisMap, 16, 3},
        {"JoinParty walking", "JoinParty", Imm(9), 9, ThisMap, 9, 4},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, {c.Operand}).Emit("PartyAddWait").Emit("Hang");
        FPartyField field(code);
        field.SetParty({1, NoPartyMember, NoPartyMember});
        // Three different non-zero bytes show that only the new member's slot is reset: 0x11,
        // 0x22, 0x33 must become 0x11, 0, 0x33, which means the newcomer starts on foot.
        field.SetFlagBytes({0x11, 0x22, 0x33});
        field.State().MapWord = c.MapWord;

        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), c.PcAfterAdd) << c.Name;
        FFieldState& state = field.State();
        EXPECT_EQ(state.PartyAddPending, 1) << c.Name;
        EXPECT_EQ(state.PartyAddCharacter, c.Character) << c.Name;
        EXPECT_EQ(state.PartyAddSlot, 1) << c.Name;
        EXPECT_EQ(state.PartyAddFile, c.File) << c.Name;
        EXPECT_EQ(state.PartyAddFileByte, 0) << c.Name;
        EXPECT_EQ(state.PartyCharacters, (FSlots{1, c.Character, NoPartyMember})) << c.Name;
        // The slot's code changes at once, although its file is read only by the wait. Between the
        // two steps the slot therefore names a sprite that is not loaded yet.
        EXPECT_EQ(field.Drawing.Codes, (FCodes{1, c.File, 255})) << c.Name;
        EXPECT_EQ(field.FlagBytes(), (FSlots{0x11, 0, 0x33})) << c.Name;
        EXPECT_TRUE(field.Drawing.SpriteLoads.empty()) << c.Name;

        // The wait loads the file and the member's bit, and yields.
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), c.PcAfterAdd + 2) << c.Name;
        EXPECT_TRUE(state.Yield) << c.Name;
        EXPECT_EQ(state.PartyAddPending, 0) << c.Name;
        // Each recorded load is a pair of slot and file. Riding character 3 gives {1, 18}, and the
        // same member walking gives {1, 3}.
        EXPECT_EQ(field.Drawing.SpriteLoads,
                  (std::vector<Support::FFakeFieldDrawingServices::FSpriteLoad>{{1, c.File}}))
            << c.Name;
        EXPECT_EQ(field.Drawing.Loaded, (FCodes{1, c.File, 255})) << c.Name;
        // The bit follows the character and not the file: riding character 3 loads file 18 but
        // still sets 0x8.
        EXPECT_EQ(GetMemberMaskA(field.Game()), 1u << c.Character) << c.Name;
        EXPECT_EQ(field.Drawing.ForeignHandleCalls, 0) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, AnAdditionThatStartsNoLoadSkipsItsWaitOrFaults)
{
    // These additions either have nothing to load and step over the wait behind them, or stop with
    // a fault. In both cases no addition may stay pending, since a later PartyAdd would wait on
    // it.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Operand;
        FSlots Party;
        std::function<void(FPartyField&)> Arrange;
        // Compared only in rows without a fault. The value is the addition's own length plus the 2
        // bytes of the skipped wait: 3 + 2 for PartyAdd and 4 + 2 for JoinParty.
        std::uint16_t Pc;
        std::uint8_t Fault;
        std::int32_t Argument;
        // A member already in the party, or one that finds it full, still gets its bit: 1 << 3 is
        // 0x8. Faulting rows leave the mask at 0.
        std::uint16_t Mask;
    };
    const auto none = [](FPartyField&) {};
    // Var(0x40) is a byte offset and Variables holds 16-bit words, so it reads Variables[0x20].
    // The word is taken as signed: 0xFFFF arrives as -1, and both -1 and 256 are outside the range
    // of a character.
    const FCase cases[] = {
        {"PartyAdd of a member already in the party", "PartyAdd", 3, {1, 3, 255}, none, 5, 0, 0, 0x8},
        {"PartyAdd to a full party", "PartyAdd", 3, {1, 2, 9}, none, 5, 0, 0, 0x8},
        {"JoinParty to a full party", "JoinParty", Imm(3), {1, 2, 9}, none, 6, 0, 0, 0x8},
        {"JoinParty of 255 adds nobody", "JoinParty", Imm(255), {1, 255, 255}, none, 6, 0, 0, 0},
        {"JoinParty of 256",
         "JoinParty",
         Var(0x40),
         {1, 255, 255},
         [](FPartyField& f) { f.State().Variables[0x20] = 256; },
         0,
         9,
         256,
         0},
        {"JoinParty of -1",
         "JoinParty",
         Var(0x40),
         {1, 255, 255},
         [](FPartyField& f) { f.State().Variables[0x20] = 0xFFFF; },
         0,
         9,
         -1,
         0},
        {"a character without a sprite file",
         "PartyAdd",
         3,
         {1, 255, 255},
         [](FPartyField& f) { f.Drawing.CharactersWithoutFile = {3}; },
         0,
         9,
         3,
         0},
        {"without party sprite files",
         "PartyAdd",
         3,
         {1, 255, 255},
         [](FPartyField& f) { f.State().PartySprites = nullptr; },
         0,
         20,
         0,
         0},
        {"without the drawing's services",
         "JoinParty",
         Imm(3),
         {1, 255, 255},
         [](FPartyField& f) { f.State().Drawing = nullptr; },
         0,
         20,
         0,
         0},
        {"without a game state",
         "PartyAdd",
         3,
         {1, 255, 255},
         [](FPartyField& f) { f.State().GameState = nullptr; },
         0,
         12,
         0,
         0},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, {c.Operand}).Emit("PartyAddWait").Emit("Hang");
        FPartyField field(code);
        field.SetParty(c.Party);
        // Arrange runs after the party is set, so that a row can take away a service or a file
        // from a field that is otherwise complete.
        c.Arrange(field);
        const std::optional<std::uint16_t> faultPc = field.Step();
        EXPECT_EQ(faultPc, c.Fault != 0 ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Name;
        EXPECT_EQ(field.FaultKind(), c.Fault) << c.Name;
        EXPECT_EQ(field.State().Fault.Argument, c.Argument) << c.Name;
        if (c.Fault == 0)
        {
            EXPECT_EQ(field.Pc(), c.Pc) << c.Name;
        }
        // This and the checks below hold for faulting rows too: a refused addition leaves no
        // pending state, no change to the party and no load behind.
        EXPECT_EQ(field.State().PartyAddPending, 0) << c.Name;
        EXPECT_EQ(field.State().PartyCharacters, c.Party) << c.Name;
        EXPECT_EQ(GetMemberMaskA(field.Game()), c.Mask) << c.Name;
        EXPECT_TRUE(field.Drawing.SpriteLoads.empty()) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, AFailingLoadIsFault21WithTheFileAndLeavesTheAdditionPending)
{
    FPartyField field(Instruction("PartyAddWait"));
    SetPendingAddition(field.State(), 3, 1, 3);
    // The fake service refuses to load file 3, which is the pending addition's file.
    field.Drawing.FailingCodes = {3};
    EXPECT_EQ(field.Step(), std::optional<std::uint16_t>{0});
    EXPECT_EQ(field.State().Fault, (FFieldScriptFault{21, 8})); // file 3 + 5
    EXPECT_EQ(field.State().PartyAddPending, 1);
    // The member's bit is set only after the load has succeeded, so a failed load leaves the mask
    // at 0.
    EXPECT_EQ(GetMemberMaskA(field.Game()), 0);
}

TEST(FieldPartyOpcodesTest, PartyAddWaitOfAPendingSlotPastThePartyIsFault9)
{
    FPartyField field(Instruction("PartyAddWait"));
    // The slots run from 0 to 2, which makes 3 the first one past the party. The empty load list
    // below shows that the slot is checked before the file service is called.
    SetPendingAddition(field.State(), 3, 3, 3);
    EXPECT_EQ(field.Step(), std::optional<std::uint16_t>{0});
    EXPECT_EQ(field.State().Fault, (FFieldScriptFault{9, 3}));
    EXPECT_TRUE(field.Drawing.SpriteLoads.empty());
}

// --- PartyAddWait after the map's init: the new member's actor brought in --------------------------------

// Actor 1 runs PartyAddWait at "runner"; actor 2's entry 0 at "member" shows character 3. Every other
// entry 0 is the Hang at offset 0.
Support::FScriptAssembler JoiningScript(bool nestedWait = false)
{
    // The leading Hang lies at offset 0, where the actors without a placed entry 0 begin. The
    // search for the new member's actor goes by entry 0, and this one matches nobody.
    Support::FScriptAssembler code;
    code.Emit("Hang")
        .Bind("runner")
        .Emit("PartyAddWait")
        .Emit("Hang")
        .Bind("member")
        .Emit("SetPartyCharacter", {Imm(3)});
    // A second wait inside the member's own entry meets the addition while it is still pending,
    // which makes the nested runs go deeper and deeper.
    if (nestedWait)
        code.Emit("PartyAddWait");
    code.Emit("End");
    return code;
}

std::vector<FEventScriptEntry> JoiningEntries(const Support::FScriptAssembler& code)
{
    // Each entry gives an actor, an entry number and an offset. A label that is not found falls
    // back to offset 0, the Hang.
    return {{Runner, 0, code.LabelOffset("runner").value_or(0)},
            {Member, 0, code.LabelOffset("member").value_or(0)}};
}

// Character 3 pending for slot 1 after the init, the leader (actor 0, character 1) standing on layer 1.
struct FJoiningField : FPartyField
{
    explicit FJoiningField(const Support::FScriptAssembler& code) : FPartyField(code, JoiningEntries(code))
    {
        // The base constructor has set the runner's pc to 0, which is the Hang in this script, so
        // the offset is kept here and put into the pc at the end.
        RunnerPc = code.LabelOffset("runner").value_or(0);
        SetParty({1, 3, NoPartyMember});
        Drawing.Codes[1] = 3;
        // SetParty has marked the slot as loaded. After a PartyAdd the code is set but the file is
        // still to come, and that is the state wanted here.
        Drawing.Loaded[1] = 255;
        SetPendingAddition(State(), 3, 1, 3);
        // Slot 1 has a character but no actor. Filling this gap is the work of the nested run.
        State().PartyActors = {Leader, NoPartyMember, NoPartyMember};
        State().LeaderActor = Leader;
        // This switch decides what PartyAddWait does. Before the init is over it only loads the
        // file and sets the bit; afterwards it also brings in the actor that shows the member.
        State().InitScriptsDone = true;
        // The leader gets a recognisable value in each field that the newcomer has to take over,
        // such as floor triangles 5 to 8, height 12 and a normal of 1, -4095, 2. A field left out
        // of the copy then shows up as a mismatch.
        FFieldActorScript& leader = Script(Leader);
        leader.SetPosition(0, 100 * Unit);
        leader.SetPosition(1, LayerOneY * Unit);
        leader.SetPosition(2, 50 * Unit);
        leader.SetLayer(1);
        for (std::int32_t layer = 0; layer < 4; ++layer)
            leader.SetFloorTriangles(layer, static_cast<std::int16_t>(5 + layer));
        leader.SetFloorHeight(LayerOneY);
        leader.SetHeight(12);
        leader.SetFloorAttribute(0x101);
        leader.SetFloorNormal(0, 1);
        leader.SetFloorNormal(1, -4095);
        leader.SetFloorNormal(2, 2);
        // The record and the sprite must agree with the script's position: the record in whole
        // units, the sprite in fixed point.
        Record(Leader).Position = {100, LayerOneY, 50};
        FSprite& sprite = GiveSprite(Leader);
        sprite.X = 100 * Unit;
        sprite.Y = LayerOneY * Unit;
        sprite.Z = 50 * Unit;
        // The actor to be brought in needs a sprite beforehand. Without one the nested run ends
        // with fault 23 and the actor's number.
        GiveSprite(Member);
        Script(Runner).SetPc(RunnerPc);
    }
    // The handler outside the run loop, as a frame's run of 8 would call it.
    void ExecuteInFrame()
    {
        // Yield and the init switch start as false because the handler is expected to turn both
        // on. The budget gets the frame's value so that a test can see it restored after the
        // nested run.
        State().Yield = false;
        State().InInitPass = false;
        State().RunBudget = FrameRunBudget;
        Execute(Runner);
    }
    std::uint16_t RunnerPc = 0;
};

TEST(FieldPartyOpcodesTest, TheNewMembersActorRunsItsEntryZeroAtTheLeadersPlace)
{
    // PartyAddWait runs the member's script inside the runner's own instruction. The test follows
    // the newcomer from its reset to its body, and then checks that the runner's context is back
    // in place.
    FJoiningField field(JoiningScript());
    field.ExecuteInFrame();
    FFieldState& state = field.State();
    ASSERT_FALSE(state.Fault.IsSet()) << int{field.FaultKind()} << " " << state.Fault.Argument;

    // The new member's actor was reset with one draw, given the leader's place, and its entry 0 made it
    // the body of slot 1.
    const FFieldActorScript& member = field.Script(Member);
    // The reset keeps the low 16 bits of its draw as a signed value.
    EXPECT_EQ(member.DrawValue(), static_cast<std::int16_t>(Support::NthDraw(Seed, 1)));
    EXPECT_EQ(field.Field.Seed, Support::SeedAfterDraws(Seed, 1));
    EXPECT_EQ(member.Position(0), 100 * Unit);
    EXPECT_EQ(member.Position(1), LayerOneY * Unit);
    EXPECT_EQ(member.Position(2), 50 * Unit);
    EXPECT_EQ(member.Layer(), 1);
    // The leader's triangles were set to 5 + layer, so all four must arrive in the same order.
    for (std::int32_t layer = 0; layer < 4; ++layer)
        EXPECT_EQ(member.FloorTriangles(layer), 5 + layer) << layer;
    EXPECT_EQ(member.FloorHeight(), LayerOneY);
    EXPECT_EQ(member.Height(), 12);
    EXPECT_EQ(member.FloorAttribute(), 0x101u);
    EXPECT_EQ(member.FloorNormal(0), 1);
    EXPECT_EQ(member.FloorNormal(1), -4095);
    EXPECT_EQ(member.FloorNormal(2), 2);
    EXPECT_EQ(field.Record(Member).Position, (FLongVector{100, LayerOneY, 50}));
    // The reset's flags, then the party body's: on foot (bit 10) and bit 17; status bit 10.
    EXPECT_EQ(member.ControlFlags(), 0xB0u | OnFoot | PartyBody);
    EXPECT_EQ(member.StatusFlags(), DefaultBody | PartyStatus);
    // The member's own SetPartyCharacter wrote slot 1; the leader's slot is untouched and slot 2
    // stays empty.
    EXPECT_EQ(state.PartyActors, (FSlots{Leader, Member, NoPartyMember}));
    // The only body asked for is the one made by the member's entry 0. Kind 1 means that File is a
    // party slot, so the 1 below is slot 1 and not a sprite file.
    ASSERT_EQ(field.Field.Models.Requests.size(), 1u);
    const FActorSpriteRequest& body = field.Field.Models.Requests[0];
    EXPECT_EQ(body.Actor, Member);
    EXPECT_EQ(body.Kind, 1);
    EXPECT_EQ(body.File, 1);
    EXPECT_EQ(body.Position, (std::array<std::int32_t, 3>{100 * Unit, LayerOneY * Unit, 50 * Unit}));

    // The interrupted run is back, but for the nested run's run-to-end switch.
    EXPECT_EQ(state.CurrentActor, Runner);
    EXPECT_EQ(state.CurrentScript, &field.Script(Runner));
    // The wait ends the runner's turn, although the member's run has already finished within the
    // same call.
    EXPECT_TRUE(state.Yield);
    EXPECT_EQ(state.RunBudget, FrameRunBudget);
    EXPECT_TRUE(state.InInitPass);
    EXPECT_EQ(state.NestedRuns, 0);
    // The pc moves on from the runner's own start by the 2 bytes of PartyAddWait; the member's
    // script has its own pc.
    EXPECT_EQ(field.Pc(), field.RunnerPc + 2);
    EXPECT_EQ(state.PartyAddPending, 0);
    EXPECT_EQ(field.Drawing.SpriteLoads,
              (std::vector<Support::FFakeFieldDrawingServices::FSpriteLoad>{{1, 3}}));
    EXPECT_EQ(GetMemberMaskA(field.Game()), 0x8);
}

TEST(FieldPartyOpcodesTest, AFaultOfTheNestedRunStillBringsTheRunBack)
{
    // A nested run can stop halfway. The runner must be current again even then, because whatever
    // runs next relies on the current actor and script being its own.
    struct FCase
    {
        const char* Name;
        std::function<void(FJoiningField&)> Arrange;
        FFieldScriptFault Fault;
    };
    const FCase cases[] = {
        {"no walkmesh to snap the actor to", [](FJoiningField& f) { f.State().Walkmesh = nullptr; }, {7, 0}},
        {"a new member without a sprite",
         [](FJoiningField& f)
         {
             // Actor 3, which has no sprite, shows the member instead.
             f.Field.Scripts.Entries[Gear][0] = f.Field.Scripts.Entries[Member][0];
             // Offset 0 is the Hang, so actor 2 no longer matches and actor 3 is the one found to
             // show character 3.
             f.Field.Scripts.Entries[Member][0] = 0;
         },
         {23, Gear}},
        {"a leader without a script state", [](FJoiningField& f) { f.State().LeaderActor = 9; }, {3, 9}},
    };
    for (const FCase& c : cases)
    {
        FJoiningField field(JoiningScript());
        c.Arrange(field);
        field.ExecuteInFrame();
        FFieldState& state = field.State();
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_EQ(state.CurrentActor, Runner) << c.Name;
        EXPECT_EQ(state.CurrentScript, &field.Script(Runner)) << c.Name;
        EXPECT_EQ(state.RunBudget, FrameRunBudget) << c.Name;
        EXPECT_EQ(state.NestedRuns, 0) << c.Name;
        // The pc is on the second opcode byte, as the instruction did not finish, and the addition
        // stays pending as well.
        EXPECT_EQ(field.Pc(), field.RunnerPc + 1) << c.Name;
        EXPECT_EQ(state.PartyAddPending, 1) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, ANestedPartyAddWaitStopsBringingTheActorInAtTheNestingBound)
{
    // The member's entry 0 waits for the same addition again, which is still pending while it runs: every
    // level brings the same actor in again, until the runs nest 64 deep.
    FJoiningField field(JoiningScript(true));
    field.ExecuteInFrame();
    FFieldState& state = field.State();
    ASSERT_FALSE(state.Fault.IsSet()) << int{field.FaultKind()} << " " << state.Fault.Argument;
    // There is one load for the outermost wait and one for the wait in each nested run. With a
    // limit of 64 that makes 65, the last being a wait that loads its file but may not nest again.
    EXPECT_EQ(field.Drawing.SpriteLoads.size(), static_cast<std::size_t>(FieldScriptNestingLimit + 1));
    // A draw is taken once for each nested run, when the actor is reset, so 64 runs take 64 draws
    // while the loads number one more.
    EXPECT_EQ(field.Field.Seed, Support::SeedAfterDraws(Seed, FieldScriptNestingLimit));
    // Each level has to take back its own count on the way out. A count left over would bring
    // later additions closer to the limit.
    EXPECT_EQ(state.NestedRuns, 0);
    EXPECT_EQ(state.PartyAddPending, 0);
    EXPECT_EQ(state.CurrentActor, Runner);
    EXPECT_EQ(state.CurrentScript, &field.Script(Runner));
    EXPECT_EQ(state.RunBudget, FrameRunBudget);
    EXPECT_EQ(field.Pc(), field.RunnerPc + 2);
}

TEST(FieldPartyOpcodesTest, AtTheBoundThePendingAdditionEndsWithoutANestedRun)
{
    FJoiningField field(JoiningScript());
    // The count is set by hand as if 64 runs were already open, so the wait has to finish without
    // starting another one.
    field.State().NestedRuns = FieldScriptNestingLimit;
    field.ExecuteInFrame();
    EXPECT_FALSE(field.State().Fault.IsSet());
    EXPECT_EQ(field.State().NestedRuns, FieldScriptNestingLimit);
    // An unchanged seed and an empty request list show that no actor was reset and no body was
    // made. The load and the member's bit do not depend on the nested run, so they still happen.
    EXPECT_EQ(field.Field.Seed, Seed);
    EXPECT_TRUE(field.Field.Models.Requests.empty());
    // A nested run would have left this switch on, as the test of the normal case shows, so false
    // confirms that none took place.
    EXPECT_FALSE(field.State().InInitPass);
    EXPECT_EQ(field.State().PartyAddPending, 0);
    EXPECT_EQ(field.Pc(), field.RunnerPc + 2);
    EXPECT_EQ(GetMemberMaskA(field.Game()), 0x8);
}

TEST(FieldPartyOpcodesTest, AnEntryZeroPastTheBytecodeMatchesNoMember)
{
    // An entry offset comes from data and may point outside the code. Such an actor must simply
    // not match, and the addition must still end as usual.
    struct FCase
    {
        const char* Name;
        std::uint32_t Past; // the entry's offset from the bytecode's end
    };
    // Inside the buffer's zero tail, and past the buffer.
    const FCase cases[] = {{"in the zero tail", 0}, {"past the buffer", 0x100}};
    for (const FCase& c : cases)
    {
        FJoiningField field(JoiningScript());
        // A Past of 0 gives the first offset behind the code, and 0x100 gives one much further on.
        field.Field.Scripts.Entries[Member][0] =
            static_cast<std::uint16_t>(field.Field.Scripts.Length + c.Past);
        field.ExecuteInFrame();
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(field.Field.Seed, Seed) << c.Name;
        // The slot stays without an actor, as nobody was found to show the character.
        EXPECT_EQ(field.State().PartyActors[1], NoPartyMember) << c.Name;
        EXPECT_EQ(field.State().PartyAddPending, 0) << c.Name;
        EXPECT_EQ(field.Pc(), field.RunnerPc + 2) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, WithoutAMembersActorTheGearParkedForTheSlotRunsWhileThePartyRides)
{
    // Actor 3's entry 0 parks the gear of slot 1; no actor shows character 3.
    Support::FScriptAssembler code;
    code.Emit("Hang")
        .Bind("runner")
        .Emit("PartyAddWait")
        .Emit("Hang")
        .Bind("gear")
        .Emit("ParkedGear", {Imm(1)})
        .Emit("End");
    const std::vector<FEventScriptEntry> entries{{Runner, 0, code.LabelOffset("runner").value_or(0)},
                                                 {Gear, 0, code.LabelOffset("gear").value_or(0)}};
    // The same field runs twice. Only the riding party makes the wait start the gear's actor; a
    // walking one just finishes the addition.
    for (const bool riding : {false, true})
    {
        FPartyField field(code, entries);
        field.SetParty({1, 3, NoPartyMember});
        // File 18 is 16 plus gear 2 of character 3, the file that an addition picks while the
        // party rides.
        SetPendingAddition(field.State(), 3, 1, 18);
        field.State().InitScriptsDone = true;
        field.State().GearActorOf = {NoPartyMember, Gear, NoPartyMember};
        field.State().MapWord = riding ? 0xC000 | ThisMap : ThisMap;
        // Slot 1's member left its gear on this map, on layer 1 at (10, 20).
        field.State().Variables[24] = 0x4000 | ThisMap;
        // A slot keeps three location words from index 21 + 3 x slot, so slot 1 uses 24 to 26. The
        // first is 0x4005, with map 5 in its low bits and layer 1 in bits 14 and 15.
        field.State().Variables[25] = 10;
        field.State().Variables[26] = 20;
        field.Script(Runner).SetPc(code.LabelOffset("runner").value_or(0));
        field.Execute(Runner);

        EXPECT_FALSE(field.State().Fault.IsSet()) << riding << " " << int{field.FaultKind()};
        EXPECT_EQ(field.State().PartyAddPending, 0) << riding;
        EXPECT_EQ(field.State().CurrentActor, Runner) << riding;
        EXPECT_EQ(GetMemberMaskA(field.Game()), 0x8) << riding;
        if (!riding)
        {
            // While the party walks, the gear's actor is neither reset nor given a body.
            EXPECT_EQ(field.Field.Seed, Seed);
            EXPECT_TRUE(field.Field.Models.Requests.empty());
            continue;
        }
        // One draw means one reset, here that of the gear's actor, before its entry 0 parks it.
        EXPECT_EQ(field.Field.Seed, Support::SeedAfterDraws(Seed, 1));
        EXPECT_EQ(field.Script(Gear).DrawValue(), static_cast<std::int16_t>(Support::NthDraw(Seed, 1)));
        ASSERT_EQ(field.Field.Models.Requests.size(), 1u);
        EXPECT_EQ(field.Field.Models.Requests[0].Actor, Gear);
        // The request names slot 1, the slot given to ParkedGear, and not file 18.
        EXPECT_EQ(field.Field.Models.Requests[0].File, 1);
        EXPECT_EQ(field.Script(Gear).Layer(), 1);
        EXPECT_EQ(field.Script(Gear).Position(0), 10 * Unit);
        EXPECT_EQ(field.Script(Gear).Position(1), LayerOneY * Unit);
        EXPECT_EQ(field.Script(Gear).Position(2), 20 * Unit);
    }
}

// --- PartyRemove -----------------------------------------------------------------------------------------

TEST(FieldPartyOpcodesTest, PartyRemoveClosesTheSlotsBeforeAndAfterTheInit)
{
    using FCopies = std::vector<Support::FFakeFieldDrawingServices::FSlotCopy>;
    // Each row removes one member from a party of up to three and lists the complete state
    // afterwards, so a slot that did not close up correctly is seen in several columns.
    struct FCase
    {
        const char* Name;
        bool InitDone;
        std::int32_t Members; // characters 1, 2, 3 in slots 0, 1, 2; after the init actors 0, 1, 2
        // A small number is the character itself. The codes 253, 254 and 255 name slots 0, 1 and
        // 2, so in a full party 254 removes whoever is in slot 1.
        std::uint8_t Code;    // the operand
        FSlots Characters;
        FSlots Actors;
        FCodes Codes;
        FSlots FlagBytes; // from 0x11, 0x22, 0x33
        // Pairs of source and target slot in the order of the copies. Slot 1 has to reach slot 0
        // before slot 2 is copied over it, hence {1, 0} before {2, 1}.
        FCopies Copies;
        // Before the init the leader is preset to 2 and must stay so. After it, the actor in slot
        // 0 leads; if the party becomes empty, the old number remains.
        std::uint8_t LeaderAfter;
        std::int32_t ReleasedActor; // -1 none
    };
    constexpr std::uint8_t N = NoPartyMember;
    // Before the init only the slots close up (a moved slot's flag byte stays as it was); the leader stays.
    // After the init the flag bytes shift first, and the actors follow their slots.
    const FCase cases[] = {
        {"before init, one member, slot 0",
         false,
         1,
         1,
         {N, N, N},
         {N, N, N},
         {255, 255, 255},
         {0, 0x22, 0x33},
         {},
         2,
         -1},
        {"before init, two members, slot 0",
         false,
         2,
         1,
         {2, N, N},
         {N, N, N},
         {2, 255, 255},
         {0x22, 0x22, 0x33},
         {{1, 0}},
         2,
         -1},
        {"before init, two members, slot 1",
         false,
         2,
         2,
         {1, N, N},
         {N, N, N},
         {1, 255, 255},
         {0x11, 0, 0x33},
         {},
         2,
         -1},
        {"before init, three members, slot 0",
         false,
         3,
         1,
         {2, 3, N},
         {N, N, N},
         {2, 3, 255},
         {0x22, 0x33, 0x33},
         {{1, 0}, {2, 1}},
         2,
         -1},
        {"before init, three members, slot 1",
         false,
         3,
         2,
         {1, 3, N},
         {N, N, N},
         {1, 3, 255},
         {0x11, 0x33, 0},
         {{2, 1}},
         2,
         -1},
        {"before init, three members, slot 2",
         false,
         3,
         3,
         {1, 2, N},
         {N, N, N},
         {1, 2, 255},
         {0x11, 0x22, 0},
         {},
         2,
         -1},
        {"before init, code 253 names slot 0",
         false,
         3,
         253,
         {2, 3, N},
         {N, N, N},
         {2, 3, 255},
         {0x22, 0x33, 0x33},
         {{1, 0}, {2, 1}},
         2,
         -1},
        {"before init, code 255 names slot 2",
         false,
         3,
         255,
         {1, 2, N},
         {N, N, N},
         {1, 2, 255},
         {0x11, 0x22, 0},
         {},
         2,
         -1},
        {"after init, one member, slot 0",
         true,
         1,
         1,
         {N, N, N},
         {N, N, N},
         {255, 255, 255},
         {0x22, 0x33, 0},
         {},
         0,
         0},
        {"after init, two members, slot 0",
         true,
         2,
         1,
         {2, N, N},
         {1, N, N},
         {2, 255, 255},
         {0x22, 0x33, 0},
         {{1, 0}},
         1,
         0},
        {"after init, two members, slot 1",
         true,
         2,
         2,
         {1, N, N},
         {0, N, N},
         {1, 255, 255},
         {0x11, 0x33, 0},
         {},
         0,
         1},
        {"after init, three members, slot 0",
         true,
         3,
         1,
         {2, 3, N},
         {1, 2, N},
         {2, 3, 255},
         {0x22, 0x33, 0},
         {{1, 0}, {2, 1}},
         1,
         0},
        {"after init, three members, slot 1",
         true,
         3,
         2,
         {1, 3, N},
         {0, 2, N},
         {1, 3, 255},
         {0x11, 0x33, 0},
         {{2, 1}},
         0,
         1},
        {"after init, three members, slot 2",
         true,
         3,
         3,
         {1, 2, N},
         {0, 1, N},
         {1, 2, 255},
         {0x11, 0x22, 0},
         {},
         0,
         2},
        {"after init, code 254 names slot 1",
         true,
         3,
         254,
         {1, 3, N},
         {0, 2, N},
         {1, 3, 255},
         {0x11, 0x33, 0},
         {{2, 1}},
         0,
         1},
    };
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("PartyRemove", {c.Code}));
        FSlots characters{N, N, N};
        FSlots actors{N, N, N};
        for (std::int32_t slot = 0; slot < c.Members; ++slot)
        {
            // Slot n starts with character n + 1 and, after the init, with actor n. An actor whose
            // number differs from its slot afterwards has therefore been moved.
            characters[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(slot + 1);
            if (c.InitDone)
                actors[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(slot);
        }
        field.SetParty(characters);
        field.State().PartyActors = actors;
        field.SetFlagBytes({0x11, 0x22, 0x33});
        field.State().InitScriptsDone = c.InitDone;
        // Before the init the value 2 serves as a marker that a change would overwrite. After the
        // init actor 0 stands in slot 0 and so really is the leader.
        field.State().LeaderActor = c.InitDone ? 0 : 2;
        for (std::int32_t actor = 0; actor < 3; ++actor)
            field.Record(actor).Flags = 0xD20;
        // The remover is actor 3, outside the party.
        field.Script(Gear).SetPc(0);
        EXPECT_EQ(field.Step(Gear), std::nullopt) << c.Name << " " << int{field.FaultKind()};
        EXPECT_EQ(field.Pc(Gear), 3u) << c.Name;

        FFieldState& state = field.State();
        EXPECT_EQ(state.PartyCharacters, c.Characters) << c.Name;
        EXPECT_EQ(state.PartyActors, c.Actors) << c.Name;
        EXPECT_EQ(field.Drawing.Codes, c.Codes) << c.Name;
        EXPECT_EQ(field.FlagBytes(), c.FlagBytes) << c.Name;
        EXPECT_EQ(field.Drawing.SlotCopies, c.Copies) << c.Name;
        EXPECT_EQ(state.LeaderActor, c.LeaderAfter) << c.Name;
        // A removal does not end the turn of the actor that carries it out, unlike PartyAddWait.
        EXPECT_FALSE(state.Yield) << c.Name;
        if (!c.InitDone)
        {
            // Before the init no actor shows a member yet, so there is nobody to release and no
            // body to ask for.
            EXPECT_TRUE(field.Field.Models.Requests.empty()) << c.Name;
            continue;
        }
        // The released actor: reset with one draw, its pc on the instruction, the default party body and
        // the removed flags; its record prepared for a body (bits 7, 8, 10, 11 cleared, 9 set).
        const FFieldActorScript& released = field.Script(c.ReleasedActor);
        EXPECT_EQ(released.DrawValue(), static_cast<std::int16_t>(Support::NthDraw(Seed, 1))) << c.Name;
        EXPECT_EQ(released.Pc(), 0u) << c.Name;
        EXPECT_EQ(released.ControlFlags(), 0xB0u | Removed | PartyBody) << c.Name;
        EXPECT_EQ(released.StatusFlags(), DefaultBody | PartyStatus | RemovedStatus) << c.Name;
        // The record starts with 0xD20, which is bits 5, 8, 10 and 11. Clearing 8, 10 and 11
        // leaves 0x20, and setting bit 9 gives 0x220, so the hidden bit is kept.
        EXPECT_EQ(field.Record(c.ReleasedActor).Flags, 0x220) << c.Name;
        EXPECT_EQ(released.BodyKind(), 1) << c.Name;
        EXPECT_EQ(released.BodyFileOrSlot(), 0) << c.Name;
        // The reset actor is snapped to the walkmesh and ends on the floor of layer 0.
        EXPECT_EQ(released.Position(1), LayerZeroY * Unit) << c.Name;
        // Every moved actor shows the sprite of its new slot; the leader is under the player's control.
        for (std::size_t slot = 0; slot < 3; ++slot)
        {
            const std::uint8_t actor = c.Actors[slot];
            if (actor == N)
                continue;
            if (actor != slot)
            {
                EXPECT_EQ(field.Script(actor).BodyKind(), 1) << c.Name << " " << slot;
                EXPECT_EQ(field.Script(actor).BodyFileOrSlot(), slot) << c.Name << " " << slot;
            }
        }
        if (c.Actors[0] != N)
        {
            // This also holds in the rows where slot 0 keeps its actor, as when the member in slot
            // 1 is removed.
            EXPECT_EQ(field.Script(c.Actors[0]).ControlFlags(), LeaderControl) << c.Name;
        }
        std::size_t moved = 0;
        for (std::size_t slot = 0; slot < 3; ++slot)
            moved += c.Actors[slot] != N && c.Actors[slot] != slot ? 1 : 0;
        // One request is for the released actor, and one more for each actor that moved to another
        // slot. Removing slot 0 of three makes 1 + 2 = 3.
        EXPECT_EQ(field.Field.Models.Requests.size(), 1 + moved) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, AMemberThatRemovesItselfGoesOnPastTheInstruction)
{
    // The running actor is also the one released here. The release leaves a pc on the instruction,
    // so the instruction's own step past its 3 bytes has to come afterwards or the actor would run
    // the removal again.
    FPartyField field(Instruction("PartyRemove", {1}));
    field.SetParty({1, 2, NoPartyMember});
    field.State().PartyActors = {0, 1, NoPartyMember};
    field.State().InitScriptsDone = true;
    EXPECT_EQ(field.Step(Leader), std::nullopt) << int{field.FaultKind()};
    EXPECT_EQ(field.Pc(Leader), 3u);
    EXPECT_NE(field.Script(Leader).StatusFlags() & RemovedStatus, 0u);
    // Actor 1 moved from slot 1 to slot 0 and takes the lead with it.
    EXPECT_EQ(field.State().LeaderActor, 1);
    EXPECT_EQ(field.State().PartyActors, (FSlots{1, NoPartyMember, NoPartyMember}));
}

TEST(FieldPartyOpcodesTest, PartyRemoveFaults)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FPartyField&)> Arrange;
        FFieldScriptFault Fault;
    };
    const FCase cases[] = {
        {"without party sprite files", [](FPartyField& f) { f.State().PartySprites = nullptr; }, {20, 0}},
        {"without a game state", [](FPartyField& f) { f.State().GameState = nullptr; }, {12, 0}},
        {"after init without a walkmesh to snap the actor to",
         [](FPartyField& f)
         {
             f.State().InitScriptsDone = true;
             f.State().Walkmesh = nullptr;
         },
         {7, 0}},
    };
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("PartyRemove", {2}));
        field.SetParty({1, 2, NoPartyMember});
        // Actor 2 shows character 2, so the runner, actor 1, removes somebody else and not itself.
        field.State().PartyActors = {0, 2, NoPartyMember};
        c.Arrange(field);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(field.State().Fault, c.Fault) << c.Name;
    }

    // A character not in the party needs neither.
    FPartyField absent(Instruction("PartyRemove", {3}));
    // The party is searched first. Character 3 is not found, so the instruction ends after its 3
    // bytes before any service or the game state is used.
    absent.SetParty({1, 2, NoPartyMember});
    absent.State().PartySprites = nullptr;
    absent.State().GameState = nullptr;
    EXPECT_EQ(absent.Step(), std::nullopt);
    EXPECT_EQ(absent.Pc(), 3u);
}

// --- SetPartyCharacter and BindPartySprite --------------------------------------------------------------

TEST(FieldPartyOpcodesTest, SetPartyCharacterPlacesTheLeaderAtTheEntranceOfVariableOne)
{
    struct FCase
    {
        const char* Name;
        // Word 1 picks the entrance. If the entrance's direction bytes are 255, word 3 gives the
        // facing and word 4 the camera.
        std::array<std::uint16_t, 3> Words; // variable words 1, 3 and 4
        std::int32_t X, Y, Z;
        std::int16_t Layer;
        std::int32_t YawFixed;
        std::int32_t Yaw;
        std::uint16_t Facing;
    };
    // Entrance 0: (100, -50) on layer 1, camera 6, facing 3; entrance 1: (-20, 30) on layer 0, both bytes
    // 255 (from words 4 and 3). The camera c = (d - 4) AND 7 gives YawFixed c << 25 and the yaws c << 9; the
    // facing ((f - 2) AND 7) x 512 with bit 15.
    const FCase cases[] = {
        {"entrance 0", {0, 0, 0}, 100, LayerOneY, -50, 1, 2 << 25, 1024, 0x8200},
        {"entrance 1 from the variables", {1, 0, 1}, -20, LayerZeroY, 30, 0, 5 << 25, 2560, 0x8C00},
        {"entrance 1, directions past 7", {1, 10, 12}, -20, LayerZeroY, 30, 0, 0, 0, 0x8000},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.EntranceTable({{100, -50, 1, 6, 3}, {-20, 30, 0, 255, 255}})
            .Bind("start")
            .Emit("SetPartyCharacter", {Imm(253)})
            .Emit("Hang");
        FPartyField field(code);
        field.SetParty({1, NoPartyMember, NoPartyMember});
        field.State().Variables[1] = c.Words[0];
        field.State().Variables[3] = c.Words[1];
        field.State().Variables[4] = c.Words[2];
        // The entrance table comes first in the bytecode, so the instruction does not begin at 0
        // and its offset is taken from the label.
        const std::uint16_t start = code.LabelOffset("start").value_or(0);
        field.Script(Runner).SetPc(start);
        // These are the bits that the instruction must clear: control bit 7, status bit 11 and the
        // hidden flag. Starting with them set is what makes the later checks meaningful.
        field.Script(Runner).SetControlFlags(0x80);
        field.Script(Runner).SetStatusFlags(DefaultBody);
        field.Record(Runner).Flags |= Hidden;

        EXPECT_EQ(field.Step(), std::nullopt) << c.Name << " " << int{field.FaultKind()};
        EXPECT_EQ(field.Pc(), start + 3u) << c.Name;
        FFieldState& state = field.State();
        const FFieldActorScript& script = field.Script(Runner);
        EXPECT_EQ(script.PartyCharacterOf(), 1) << c.Name;
        EXPECT_EQ(state.PartyActors[0], Runner) << c.Name;
        // Code 253 names slot 0, and binding that slot also makes the actor the leader and the one
        // the camera follows. Binding another slot leaves the leader as it was.
        EXPECT_EQ(state.LeaderActor, Runner) << c.Name;
        EXPECT_EQ(state.Camera.FollowedActor, Runner) << c.Name;
        EXPECT_EQ(script.Layer(), c.Layer) << c.Name;
        EXPECT_EQ(script.Position(0), c.X * Unit) << c.Name;
        EXPECT_EQ(script.Position(1), c.Y * Unit) << c.Name;
        EXPECT_EQ(script.Position(2), c.Z * Unit) << c.Name;
        EXPECT_EQ(field.Record(Runner).Position, (FLongVector{c.X, c.Y, c.Z})) << c.Name;
        // The test gives the runner no sprite, so the one read here comes from the body that the
        // instruction asked for.
        EXPECT_EQ(field.Sprite(Runner)->X, c.X * Unit) << c.Name;
        EXPECT_EQ(state.Camera.YawFixed, c.YawFixed) << c.Name;
        // The current yaw and its target are equal, so the camera starts in its final direction
        // and does not turn towards it.
        EXPECT_EQ(state.Camera.TargetYaw, c.Yaw) << c.Name;
        EXPECT_EQ(state.Camera.Yaw, c.Yaw) << c.Name;
        EXPECT_EQ(script.Heading(), c.Facing) << c.Name;
        EXPECT_EQ(script.Facing(), c.Facing) << c.Name;
        EXPECT_EQ(script.ShownFacing(), c.Facing) << c.Name;
        // Bit 7 cleared, the leader's 0x4400, on foot, on the floor, bit 17; status bit 11 cleared, 10 set.
        EXPECT_EQ(script.ControlFlags(), LeaderControl | OnFloor | PartyBody) << c.Name;
        EXPECT_EQ(script.StatusFlags(), PartyStatus) << c.Name;
        EXPECT_EQ(field.Record(Runner).Flags & Hidden, 0) << c.Name;
        EXPECT_EQ(script.BodyKind(), 1) << c.Name;
        EXPECT_EQ(script.BodyFileOrSlot(), 0) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, SetPartyCharacterOfAMissingEntranceIsFault6)
{
    // The table has two entrances, so word 2 is the first one missing. The word 0xFFFF is reported
    // as -1, because the fault's argument takes it as signed.
    for (const std::uint16_t word : {std::uint16_t{2}, std::uint16_t{0xFFFF}})
    {
        Support::FScriptAssembler code;
        code.EntranceTable({{100, -50, 1, 6, 3}, {-20, 30, 0, 255, 255}}).Emit("SetPartyCharacter", {Imm(1)});
        FPartyField field(code);
        field.SetParty({1, NoPartyMember, NoPartyMember});
        field.State().Variables[1] = word;
        // The table with its two entrances fills the first 15 bytes, which puts the instruction at
        // 15.
        field.Script(Runner).SetPc(15);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>{15}) << word;
        EXPECT_EQ(field.State().Fault, (FFieldScriptFault{6, static_cast<std::int16_t>(word)})) << word;
    }
}

TEST(FieldPartyOpcodesTest, SetPartyCharacterInGearModeShowsTheCharactersGearSprite)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Rides; // slot 1's flag byte
        std::uint32_t Control;
    };
    // Gear mode 40: character 9's pilot file is 40 + 2. A member that rides takes its parked gear's sprite.
    const FCase cases[] = {{"on foot", 0, OnFoot | PartyBody}, {"riding", 1, RidesGear | PartyBody}};
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("SetPartyCharacter", {Imm(9)}));
        field.SetParty({1, 9, NoPartyMember});
        // The mode is the base of the pilot files here: 40 + 2 = 42 for character 9. The body
        // value adds bit 7, which makes it 0xAA.
        field.State().GearMode = 40;
        field.State().GearActorOf = {NoPartyMember, Gear, NoPartyMember};
        field.SetFlagBytes({0, c.Rides, 0});
        FSprite* gearSprite = &field.GiveSprite(Gear);

        EXPECT_EQ(field.Step(), std::nullopt) << c.Name << " " << int{field.FaultKind()};
        EXPECT_EQ(field.Pc(), 3u) << c.Name;
        const FFieldActorScript& script = field.Script(Runner);
        EXPECT_EQ(field.State().PartyActors[1], Runner) << c.Name;
        // The character is in slot 1, so the leader does not change.
        EXPECT_EQ(field.State().LeaderActor, 0) << c.Name;
        EXPECT_EQ(script.BodyKind(), 0) << c.Name;
        EXPECT_EQ(script.BodyFileOrSlot(), 42) << c.Name;
        EXPECT_EQ(script.BodyValue(), 42 | 0x80) << c.Name;
        EXPECT_EQ(script.ControlFlags(), c.Control) << c.Name;
        // The rider shares the very sprite object of the parked gear. On foot the actor has a
        // different one.
        EXPECT_EQ(field.Sprite(Runner) == gearSprite, c.Rides != 0) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, SetPartyCharacterFaults)
{
    // A refused SetPartyCharacter leaves the pc on its single opcode byte, at 0, unlike the
    // two-byte instructions, which stop on their second byte.
    struct FCase
    {
        const char* Name;
        std::uint8_t Character;
        std::function<void(FPartyField&)> Arrange;
        FFieldScriptFault Fault;
    };
    const auto gearMode = [](FPartyField& f) { f.State().GearMode = 40; };
    const FCase cases[] = {
        {"a character without a pilot file", 11, gearMode, {9, 11}},
        {"a rider without its parked gear",
         9,
         [](FPartyField& f)
         {
             f.State().GearMode = 40;
             f.SetFlagBytes({0, 1, 0});
         },
         {3, NoPartyMember}},
        {"gear mode without a game state",
         9,
         [](FPartyField& f)
         {
             f.State().GearMode = 40;
             f.State().GameState = nullptr;
         },
         {12, 0}},
        {"gear mode without the drawing's services",
         9,
         [](FPartyField& f)
         {
             f.State().GearMode = 40;
             f.State().Drawing = nullptr;
         },
         {20, 0}},
        {"a refused body", 9, [](FPartyField& f) { f.Field.Models.Refuse = true; }, {14, 1}},
    };
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("SetPartyCharacter", {Imm(c.Character)}));
        field.SetParty({1, c.Character, NoPartyMember});
        c.Arrange(field);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(field.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(field.Pc(), 0u) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, AnActorOfNobodyLeavesPlayAndTheRunEnds)
{
    for (const char* mnemonic : {"SetPartyCharacter", "BindPartySprite"})
    {
        // Code 252 is nobody; 254 names slot 1, which is empty.
        for (const std::int64_t code : {252, 254})
        {
            // Code 252 is no character, and 254 names a slot that exists but is empty. Both must
            // end the same way for both instructions.
            FPartyField field(Instruction(mnemonic, {Imm(code)}));
            field.SetParty({1, NoPartyMember, NoPartyMember});
            // Set beforehand so that the check below can see the handler turn it off. With Yield
            // on and this switch off, the run ends even during the init.
            field.State().InInitPass = true;
            field.MakeCurrent(Runner);
            field.Execute();
            const std::string name = std::string(mnemonic) + " " + std::to_string(code);
            EXPECT_FALSE(field.State().Fault.IsSet()) << name;
            EXPECT_TRUE(field.State().Yield) << name;
            EXPECT_FALSE(field.State().InInitPass) << name;
            const FFieldActorScript& script = field.Script(Runner);
            EXPECT_NE(script.ControlFlags() & Removed, 0u) << name;
            EXPECT_NE(script.StatusFlags() & RemovedStatus, 0u) << name;
            EXPECT_EQ(script.BodyKind(), 1) << name;
            EXPECT_EQ(script.BodyFileOrSlot(), 0) << name;
            // An actor that shows nobody claims no slot.
            EXPECT_EQ(field.State().PartyActors, (FSlots{NoPartyMember, NoPartyMember, NoPartyMember}))
                << name;
        }
    }
}

TEST(FieldPartyOpcodesTest, BindPartySpriteShowsACopyOfTheSlotsSprite)
{
    FPartyField field(Instruction("BindPartySprite", {Imm(254)}));
    field.SetParty({1, 2, NoPartyMember});
    // Control bit 7 must go and bit 8 must come, so 0x80 turns into 0x100.
    field.Script(Runner).SetControlFlags(0x80);
    field.Script(Runner).SetPosition(0, 7 * Unit);
    field.Record(Runner).Flags |= Hidden;
    EXPECT_EQ(field.Step(), std::nullopt) << int{field.FaultKind()};
    EXPECT_EQ(field.Pc(), 4u);
    const FFieldActorScript& script = field.Script(Runner);
    // Kind 2 is a copy of a slot's sprite and kind 1 the slot's own body. A copy does not make the
    // actor a party member, so PartyActors stays empty below.
    EXPECT_EQ(script.BodyKind(), 2);
    EXPECT_EQ(script.BodyFileOrSlot(), 1);
    EXPECT_EQ(script.ControlFlags(), 0x100u);
    EXPECT_EQ(field.Record(Runner).Flags & Hidden, 0);
    // The record's whole coordinate follows from the script position: 7 * Unit becomes 7.
    EXPECT_EQ(field.Record(Runner).Position.X, 7);
    EXPECT_EQ(field.State().PartyActors, (FSlots{NoPartyMember, NoPartyMember, NoPartyMember}));
}

// --- Gears ----------------------------------------------------------------------------------------------

TEST(FieldPartyOpcodesTest, ParkedGearStandsWhereItsMemberLeftItOnThisMap)
{
    struct FCase
    {
        const char* Name;
        std::int64_t Slot; // the operand
        // Slot numbers past the last one count as 2, so operand 7 uses party slot 2 and its
        // location words.
        std::size_t Index; // the slot it counts as
        std::uint8_t Character;
        // Bits 14 and 15 are the layer, and the rest is compared with the map. 0x4005 is map 5 on
        // layer 1, while 0x1005 is another map, since bit 12 belongs to the number.
        std::uint16_t Where; // the slot's first location word
        std::uint8_t Rides;
        std::uint32_t MapWord;
        std::int32_t X, Y, Z;
        std::int16_t Layer;
        bool Hidden;
    };
    // The slot's location words hold (map | layer << 14), x = 100 and z = -50.
    const FCase cases[] = {
        {"this map", 0, 0, 1, 0x4000 | ThisMap, 0, ThisMap, 100, LayerOneY, -50, 1, false},
        {"this map while riding", 0, 0, 1, 0x4000 | ThisMap, 0, 0xC000 | ThisMap, 100, LayerOneY, -50, 1,
         false},
        {"this map, the member rides it", 0, 0, 1, 0x4000 | ThisMap, 1, ThisMap, 100, LayerOneY, -50, 1,
         true},
        {"this map, character 7", 1, 1, 7, 0x4000 | ThisMap, 0, ThisMap, 100, LayerOneY, -50, 1, true},
        {"another map", 0, 0, 1, 0x4000 | (ThisMap + 1), 0, ThisMap, 0, LayerZeroY, 0, 0, true},
        {"another map by bit 12", 0, 0, 1, 0x1000 | ThisMap, 0, ThisMap, 0, LayerZeroY, 0, 0, true},
        {"a layer past the walkmesh's", 0, 0, 1, 0xC000 | ThisMap, 0, ThisMap, 100, 0, -50, 0, false},
        {"slot 7 counts as 2", 7, 2, 9, 0x4000 | ThisMap, 0, ThisMap, 100, LayerOneY, -50, 1, false},
    };
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("ParkedGear", {Imm(c.Slot)}));
        // Characters 1, 7 and 9 all have gears, so no row ends early for want of one.
        FSlots party{1, 7, 9};
        party[c.Index] = c.Character;
        field.SetParty(party);
        field.State().MapWord = c.MapWord;
        FSlots flags{0, 0, 0};
        flags[c.Index] = c.Rides;
        field.SetFlagBytes(flags);
        // Slot 2 gives 21 + 6 = 27, so its map word, x and z lie in words 27 to 29.
        const std::size_t word = 21 + 3 * c.Index;
        field.State().Variables[word] = c.Where;
        field.State().Variables[word + 1] = 100;
        // Stored as the 16-bit pattern 0xFFCE, which the instruction has to read as signed to get
        // -50 again.
        field.State().Variables[word + 2] = static_cast<std::uint16_t>(-50);
        // The actor starts hidden, so a visible gear shows that the instruction cleared the flag.
        field.Record(Runner).Flags |= Hidden;

        EXPECT_EQ(field.Step(), std::nullopt) << c.Name << " " << int{field.FaultKind()};
        EXPECT_EQ(field.Pc(), 3u) << c.Name;
        FFieldState& state = field.State();
        EXPECT_EQ(state.GearActorOf[c.Index], Runner) << c.Name;
        const FFieldActorScript& script = field.Script(Runner);
        EXPECT_EQ(script.BodyKind(), 1) << c.Name;
        EXPECT_EQ(script.BodyFileOrSlot(), c.Index) << c.Name;
        EXPECT_EQ(script.Layer(), c.Layer) << c.Name;
        EXPECT_EQ(script.Position(0), c.X * Unit) << c.Name;
        EXPECT_EQ(script.Position(1), c.Y * Unit) << c.Name;
        EXPECT_EQ(script.Position(2), c.Z * Unit) << c.Name;
        EXPECT_EQ(field.Record(Runner).Position, (FLongVector{c.X, c.Y, c.Z})) << c.Name;
        EXPECT_EQ((field.Record(Runner).Flags & Hidden) != 0, c.Hidden) << c.Name;
        EXPECT_EQ(script.ControlFlags(), OnFloor | OnFoot | PartyBody) << c.Name;
        EXPECT_EQ(script.StatusFlags(), PartyStatus | DefaultBody) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, ParkedGearOfASlotWithoutAGearGivesTheDefaultBody)
{
    struct FCase
    {
        const char* Name;
        FSlots Party;
    };
    // The actor is still noted as the slot's gear actor in both rows, but it gets body kind 0 with
    // value 0x80 and none of the party flags.
    const FCase cases[] = {{"an empty slot", {1, NoPartyMember, NoPartyMember}},
                           {"a member without a gear", {1, 2, 3}}};
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("ParkedGear", {Imm(1)}));
        field.SetParty(c.Party);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), 3u) << c.Name;
        EXPECT_EQ(field.State().GearActorOf[1], Runner) << c.Name;
        const FFieldActorScript& script = field.Script(Runner);
        EXPECT_EQ(script.BodyKind(), 0) << c.Name;
        EXPECT_EQ(script.BodyValue(), 0x80) << c.Name;
        EXPECT_EQ(script.StatusFlags(), DefaultBody) << c.Name;
        EXPECT_EQ(script.ControlFlags(), 0x100u) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, ParkedGearFaults)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FPartyField&)> Arrange;
        FFieldScriptFault Fault;
    };
    // The operand is read from Variables[0x20], so only the first row changes the slot and the
    // others work on slot 0. Its location word names layer 1 of this map, which is why the missing
    // walkmesh is reported with argument 1.
    const FCase cases[] = {
        {"a negative slot", [](FPartyField& f) { f.State().Variables[0x20] = 0xFFFF; }, {9, -1}},
        {"a character without a gear byte",
         [](FPartyField& f) {
             // The game state has no member 60, so no gear byte can be found and the character
             // becomes the fault's argument.
             f.SetParty({60, 2, 3});
         },
         {9, 60}},
        {"without a game state", [](FPartyField& f) { f.State().GameState = nullptr; }, {12, 0}},
        {"without a walkmesh", [](FPartyField& f) { f.State().Walkmesh = nullptr; }, {7, 1}},
    };
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("ParkedGear", {Var(0x40)}));
        field.SetParty({1, 2, 3});
        field.State().Variables[21] = 0x4000 | ThisMap;
        c.Arrange(field);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(field.State().Fault, c.Fault) << c.Name;
    }
}

// A sprite file with no bytes: enough for an animation start to record its number.
const FSpriteFile& EmptySpriteFile()
{
    // A function-local static lives until the program ends, so the sprites can keep its address
    // beyond the fixture that set it.
    static const FSpriteFile file;
    return file;
}

// Slot 1's member actor 2 and its parked gear actor 3, both with sprites; actor 3 runs.
struct FGearField : FPartyField
{
    explicit FGearField(const Support::FScriptAssembler& code) : FPartyField(code)
    {
        SetParty({1, 3, NoPartyMember});
        State().PartyActors = {Leader, Member, NoPartyMember};
        // BoardGear has no operand and finds its slot through this table, by looking for the
        // running actor. LeaveGear names the slot in its operand.
        State().GearActorOf = {NoPartyMember, Gear, NoPartyMember};
        for (const std::int32_t actor : {Member, Gear})
        {
            FSprite& sprite = GiveSprite(actor);
            sprite.AnimFlags = SpriteAnimFlags::NormalSpeed;
            // Exchanging the sprites starts an animation, which needs a file to start from even if
            // the file has nothing in it.
            sprite.OwnFile = &EmptySpriteFile();
            Record(actor).Flags = FieldActorDrawnBySystem;
        }
        // Both pointers are kept before the instruction runs, since afterwards the actors may have
        // changed sprites and the old owner could not be told.
        MemberSprite = Sprite(Member);
        GearSprite = Sprite(Gear);
    }
    FSprite* MemberSprite = nullptr;
    FSprite* GearSprite = nullptr;
};

TEST(FieldPartyOpcodesTest, BoardGearAndLeaveGearAreTheFieldStatesWhenTheFlagByteAllows)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint8_t FlagBefore;
        std::uint8_t FlagAfter;
        // Swapped is relative to the fixture's start, where both actors have their own sprites
        // even if the flag byte says riding. LeaveGear therefore shows the same exchange as
        // BoardGear.
        bool Swapped;
    };
    const FCase cases[] = {
        {"BoardGear on foot", "BoardGear", {}, 0, 1, true},
        {"BoardGear riding already", "BoardGear", {}, 1, 1, false},
        {"LeaveGear riding", "LeaveGear", {1}, 1, 0, true},
        {"LeaveGear on foot already", "LeaveGear", {1}, 0, 0, false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FGearField field(code);
        field.SetFlagBytes({0, c.FlagBefore, 0});
        EXPECT_EQ(field.Step(Gear), std::nullopt) << c.Name << " " << int{field.FaultKind()};
        EXPECT_EQ(field.Pc(Gear), DecodedLength(code)) << c.Name;
        EXPECT_EQ(GetStateFlagByte(field.Game(), 1), c.FlagAfter) << c.Name;
        EXPECT_EQ(field.Sprite(Member) == field.GearSprite, c.Swapped) << c.Name;
        EXPECT_EQ(field.Sprite(Gear) == field.MemberSprite, c.Swapped) << c.Name;
    }
}

TEST(FieldPartyOpcodesTest, BoardGearAndLeaveGearFaults)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint8_t Flag;
        std::function<void(FGearField&)> Arrange;
        FFieldScriptFault Fault;
    };
    const auto none = [](FGearField&) {};
    const auto noGame = [](FGearField& f) { f.State().GameState = nullptr; };
    const FCase cases[] = {
        {"BoardGear without a game state", "BoardGear", {}, 0, noGame, {12, 0}},
        {"BoardGear of a member without a sprite",
         "BoardGear",
         {},
         0,
         [](FGearField& f) { f.State().PartyActors[1] = Runner; },
         {23, Runner}},
        {"LeaveGear of slot 3", "LeaveGear", {3}, 1, none, {9, 3}},
        {"LeaveGear without a game state", "LeaveGear", {1}, 1, noGame, {12, 0}},
    };
    for (const FCase& c : cases)
    {
        FGearField field(Instruction(c.Mnemonic, c.Operands));
        field.SetFlagBytes({0, c.Flag, 0});
        c.Arrange(field);
        EXPECT_EQ(field.Step(Gear), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(field.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(field.Pc(Gear), 1u) << c.Name; // on the second opcode byte
    }
}

TEST(FieldPartyOpcodesTest, GearModeLoadsTheGearSpritesAndRidesTheMap)
{
    FPartyField field(Instruction("GearMode", {3}));
    EXPECT_EQ(field.Step(), std::nullopt);
    EXPECT_EQ(field.Pc(), 3u);
    // The map number stays in place and bits 14 and 15 are added, which gives 0xC005.
    EXPECT_EQ(field.State().MapWord, 0xC000 | ThisMap);
    EXPECT_EQ(field.State().GearMode, 3);
    EXPECT_EQ(field.Drawing.GearSpriteLoads, std::vector<bool>{true});

    FPartyField failing(Instruction("GearMode", {3}));
    failing.Drawing.GearSpritesError = "the gear sprites are not there";
    EXPECT_EQ(failing.Step(), std::optional<std::uint16_t>{0});
    EXPECT_EQ(failing.State().Fault, (FFieldScriptFault{21, 0}));
    // The map word changes before the load and the mode only after it. A failed load therefore
    // leaves the party riding with mode 0.
    EXPECT_EQ(failing.State().MapWord, 0xC000 | ThisMap);
    EXPECT_EQ(failing.State().GearMode, 0);
    EXPECT_EQ(failing.Pc(), 1u);

    FPartyField without(Instruction("GearMode", {3}));
    without.State().PartySprites = nullptr;
    EXPECT_EQ(without.Step(), std::optional<std::uint16_t>{0});
    EXPECT_EQ(without.State().Fault, (FFieldScriptFault{20, 0}));
    // The missing handle is noticed before the map word is touched, unlike a load that fails.
    EXPECT_EQ(without.State().MapWord, ThisMap);
}

// --- GetPartySpriteSignal -------------------------------------------------------------------------------

TEST(FieldPartyOpcodesTest, GetPartySpriteSignalReadsASignalOfOneAgainAndAnyOtherOnce)
{
    // A signal of 1 stays in the sprite and can be read again and again. Another value is handed
    // out once and replaced by 0.
    struct FCase
    {
        std::int16_t Signal;
        std::uint16_t Second; // what the second call reads
    };
    const FCase cases[] = {{1, 1}, {5, 0}, {-3, 0}, {0, 0}};
    for (const FCase& c : cases)
    {
        // The two variables are words 0x20 and 0x21. The first receives the signal and the second
        // the number of the slot's actor.
        FPartyField field(Instruction("GetPartySpriteSignal", {Var(0x40), Var(0x42), Imm(1)}));
        field.State().PartyActors = {Leader, Member, NoPartyMember};
        field.GiveSprite(Member).UserValue = c.Signal;
        field.State().RunBudget = FrameRunBudget;
        field.Execute();
        // A negative signal is stored as its 16-bit pattern, so -3 is read back as 0xFFFD.
        EXPECT_EQ(field.State().Variables[0x20], static_cast<std::uint16_t>(c.Signal)) << c.Signal;
        EXPECT_EQ(field.State().Variables[0x21], Member) << c.Signal;
        // The instruction adds 4 to the remaining budget. The handler is called directly because
        // the run loop would go on to change that number.
        EXPECT_EQ(field.State().RunBudget, FrameRunBudget + 4) << c.Signal;
        EXPECT_EQ(field.Pc(), 8u) << c.Signal;
        // The pc goes back to the start so that the same instruction reads the same sprite a
        // second time.
        field.Script(Runner).SetPc(0);
        field.Execute();
        EXPECT_EQ(field.State().Variables[0x20], c.Second) << c.Signal;
    }
}

TEST(FieldPartyOpcodesTest, GetPartySpriteSignalOfAnEmptySlotReadsZerosAndItsFaults)
{
    FPartyField empty(Instruction("GetPartySpriteSignal", {Var(0x40), Var(0x42), Imm(2)}));
    // The value 77 shows that the zeros are really written, and that the variables were not just
    // left alone.
    empty.State().Variables[0x20] = 77;
    empty.State().Variables[0x21] = 77;
    EXPECT_EQ(empty.Step(), std::nullopt);
    EXPECT_EQ(empty.State().Variables[0x20], 0);
    EXPECT_EQ(empty.State().Variables[0x21], 0);

    struct FCase
    {
        const char* Name;
        std::int64_t Slot;
        FFieldScriptFault Fault;
    };
    // Slot 3 is past the party and faults, while an empty slot inside it only reads zeros. A slot
    // that has an actor without a sprite is a fault as well, with the actor as its argument.
    const FCase cases[] = {{"slot 3", 3, {9, 3}}, {"a member without a sprite", 1, {23, Member}}};
    for (const FCase& c : cases)
    {
        FPartyField field(Instruction("GetPartySpriteSignal", {Var(0x40), Var(0x42), Imm(c.Slot)}));
        field.State().PartyActors = {Leader, Member, NoPartyMember};
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(field.State().Fault, c.Fault) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
