/*
 * Runs field script instructions that change or read party members, gears, masks and records, and
 * checks the points, variables, pc and fault they leave. A test assembles code, hands it to a new
 * FRecordField, which sets up actors, variables and the state from MakeMembers, then overrides
 * what the case needs and calls Step before reading the results back. Overrides must come after
 * construction and before Step. Table rows get a record of their own, so no row sees another's
 * changes. A fault shows in three places: the offset Step returns, the pc, and the fault's kind
 * and argument.
 */
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/state/GameState.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldNotices.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Flags;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FSlots = std::array<std::uint8_t, 3>;
using FFault = FFieldScriptFault;

// One value marks both a party slot without a character and a party slot without an actor, so the
// tests put it in PartyCharacters and in PartyActors.
constexpr std::uint8_t Empty = NoPartyMember;
// Index of the actor whose script runs. It is not 0, so when GetOwnPartySlot answers slot 1 for
// the actors {0, 1, none}, the answer comes from a match with this actor.
constexpr std::int32_t Runner = 1;
// Variables 0x80 and 0x90 both hold 0xFC18: -1,000 signed, 64,536 as the unsigned 0x90 reads.
constexpr std::uint16_t SignedVar = 0x80;
// The fixture's last constructor argument lists this address as unsigned. Holding the same bits as
// 0x80, it shows how an opcode reads its operand: DamagePartyHP heals by 1,000 from 0x80 and takes
// 64,536 from 0x90.
constexpr std::uint16_t UnsignedVar = 0x90;
// 0xFC18 is 64,536, and 64,536 - 65,536 = -1,000. Some cases also rely on its low byte 0x18 and on
// 1,000 + 64,536 being exactly 65,536, so another value here changes their expected results.
constexpr std::uint16_t MinusThousand = 0xFC18;
// The variable the reading opcodes store into, and what it holds before.
constexpr std::uint16_t Out = 0x40;
// Differs from the values the reading opcodes are expected to store, so finding it afterwards
// proves that nothing was written, not even a 0.
constexpr std::uint16_t Untouched = 0xABCD;
constexpr std::uint32_t MapWordRiding = 0xC123; // map 0x123, riding bits set
// One bit is set from the start, so an opcode that overwrites the word instead of adding its own
// bit is caught: 0x2001 is expected where an overwrite would leave 0x2000.
constexpr std::uint16_t StartFlagWord = 0x0001;
// Compared as a whole string with the note that was kept, so it must match the wording of the
// opcodes' note exactly.
constexpr const char* SlotNote = "a party slot past the three read";

// Characters 1 (gear 4), 3 (gear 10), 9 (gear 6) and 5 (no gear); member masks A and B 0x020A (1, 3 and
// 9); the weights' bytes 119 and 120 of 1, 3 and 9; party record 3's flag word 0x0101; the state flag
// word 0x0001.
FGameState MakeMembers()
{
    // Current points lie below their maxima, so both a gain and a restore are visible. Gear 255 on
    // character 5 means no gear. The expected results in the tables below are worked out from
    // these numbers, so a change here has to be carried into them.
    const std::array<Support::FTestMember, 4> members{{
        {.Character = 1,
         .Gear = 4,
         .Hp = 100,
         .HpMax = 500,
         .Ep = 30,
         .EpMax = 90,
         .GearHp = 1000,
         .GearHpMax = 5000},
        {.Character = 3,
         .Gear = 10,
         .Hp = 200,
         .HpMax = 300,
         .Ep = 40,
         .EpMax = 60,
         .GearHp = 2000,
         .GearHpMax = 2500},
        {.Character = 9,
         .Gear = 6,
         .Hp = 300,
         .HpMax = 999,
         .Ep = 50,
         .EpMax = 80,
         .GearHp = 600,
         .GearHpMax = 700},
        {.Character = 5, .Gear = 255, .Hp = 10, .HpMax = 20, .Ep = 5, .EpMax = 8},
    }};
    // Character 5 gets a record but no party slot; tests that need a member without a gear put it
    // into PartyCharacters themselves.
    FGameState game = Support::MakePartyState(members, {1, 3, 9});
    // 0x020A is bits 1, 3 and 9 (2 + 8 + 512). Both masks start equal, so a test of one mask can
    // tell whether an opcode changed the other by mistake.
    SetMemberMaskA(game, 0x020A);
    SetMemberMaskB(game, 0x020A);
    // Each row is a character, its byte 119 and its byte 120. The weight read back is their sum:
    // 20 + 35 = 55 for character 1, and 200 + 100 = 300 for character 3, which no longer fits in
    // one byte.
    const std::array<std::array<std::uint8_t, 3>, 3> weights{{{1, 20, 35}, {3, 200, 100}, {9, 7, 8}}};
    for (const auto& [character, first, second] : weights)
    {
        Support::CharacterRecordOf(game, character)[StateLayout::CharacterByte119] = first;
        Support::CharacterRecordOf(game, character)[StateLayout::CharacterByte120] = second;
    }
    (void)SetPartyRecordFlags(game, 3, 0x0101);
    SetFlags8891(game, StartFlagWord);
    return game;
}

// Two actors; actor 1 runs the code from offset 0 with the game state, the party {1, 3, 9} shown by actors
// {0, 1, none}, the note list and the variables above.
struct FRecordField
{
    // Explicit and built from the code alone, so every record starts from the same two actors and
    // the same state, whatever ran before.
    explicit FRecordField(const Support::FScriptAssembler& code) : Field(2, Assemble(code), {}, {UnsignedVar})
    {
        Field.WithGameState();
        Field.Game = MakeMembers();
        State().PartyCharacters = {1, 3, 9};
        State().PartyActors = {0, Runner, Empty};
        // Points at this object's own member, as the script pointer below points into its own
        // state. A record must therefore stay where it was built while its script runs, which is
        // why the tests use plain locals.
        State().Notices = &Notices;
        State().MapWord = MapWordRiding;
        Word(SignedVar) = MinusThousand;
        Word(UnsignedVar) = MinusThousand;
        Word(Out) = Untouched;
        // The actor's index and its script pointer are set together because they must name the
        // same actor. The pc is reset through the pointer, so the pointer has to be assigned
        // first.
        State().CurrentActor = Runner;
        State().CurrentScript = &State().ActorScripts[Runner];
        State().CurrentScript->SetPc(0);
    }

    FFieldState& State() { return *Field.State; }
    FGameState& Game() { return Field.Game; }
    // Takes a byte address as the script operands do and turns it into an index of 16-bit words:
    // 0x40 is word 32, and Out + 2 is the word after it.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // One instruction: the pc of a fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        // The budget is the number of instructions to run. The returned offset is where the
        // faulting instruction starts, while Pc() tells where its handler stopped; for a two-byte
        // opcode at offset 0 these are 0 and 1, so the tests check both.
        return State().RunCurrentActorScript(budget);
    }
    // The four point words of a character are HP, maximum HP, EP and maximum EP at indexes 0 to 3,
    // which is why EP below is word 2.
    std::uint16_t Hp(std::int32_t character) { return GetCharacterWord(Game(), character, 0); }
    std::uint16_t Ep(std::int32_t character) { return GetCharacterWord(Game(), character, 2); }
    // A gear without a record reads as 0 here, which no test expects, so a wrong gear number fails
    // the comparison instead of throwing.
    std::uint32_t GearHp(std::int32_t gear) { return GetGearCurrent(Game(), gear).value_or(0); }

    Support::FFieldStateFixture Field;
    Support::FRecordingFieldNotices Notices;
};

// Where a handler leaves the pc that faults: on the opcode, an FE opcode's second byte.
std::uint16_t FaultPc(const Support::FScriptAssembler& code)
{
    // Assembles the code again to look at its first byte, so the answer holds only for the first
    // instruction. With it one table can mix one-byte and two-byte opcodes.
    return Assemble(code).front() == 0xFE ? 1 : 0;
}

// --- Every opcode on neutral input ------------------------------------------------------------------------

// With the game state each opcode passes its instruction; without one, each but IfCharacterInParty and
// GetOwnPartySlot is fault 12 (argument 0) with the pc where the handler found it and the state untouched.
TEST(FieldPartyRecordOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthAndNeedsTheGameState)
{
    // NeedsGameState picks the expected outcome of the second run, the one without a game state.
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool NeedsGameState;
    };
    // The operands are chosen so that no row can fault or jump: amounts of 0, copies of a record
    // onto itself, and character 1, who is in mask A and in the party. The two tests of a
    // character therefore don't take their jump to 0x100, and the pc they leave is their own
    // length.
    const FCase cases[] = {
        {"DamagePartyHP", {Imm(0)}, true},
        {"RecoverPartyHP", {Imm(0)}, true},
        {"DrainPartyEP", {Imm(0)}, true},
        {"RecoverPartyEP", {Imm(0)}, true},
        {"RestoreAllHP", {}, true},
        {"RestoreAllEP", {}, true},
        {"RestoreCharacter", {Imm(1)}, true},
        {"GetPartyHP", {Var(Out), 0}, true},
        {"GetPartyEP", {Var(Out), 0}, true},
        {"AddGearHP", {Imm(0)}, true},
        {"SubGearHP", {Imm(0)}, true},
        {"RestoreAllGears", {}, true},
        {"SetCharacterAvailable", {1}, true},
        {"ClearCharacterAvailable", {1}, true},
        {"IfCharacterAvailable", {1, 0x100}, true},
        {"IfCharacterInParty", {1, 0x100}, false},
        {"SetMenuCharacter", {Imm(1)}, true},
        {"ClearMenuCharacter", {Imm(1)}, true},
        {"SetCharacterLocked", {0, Imm(1)}, true},
        {"SetSlotInGear", {Imm(0)}, true},
        {"ClearSlotInGear", {Imm(0)}, true},
        {"GetCharacterGear", {Imm(1), Var(Out)}, true},
        {"SetCharacterGear", {Imm(1), Imm(4)}, true},
        {"GetCharacterWeight", {Var(Out), Imm(1)}, true},
        {"SetCharacterWeight", {Imm(55), Imm(1)}, true},
        {"CopyCharacter", {Imm(1), Imm(1)}, true},
        {"CopyGear", {Imm(4), Imm(4)}, true},
        {"GetOwnPartySlot", {Var(Out)}, false},
        {"OrCharacterFlags", {Imm(1), Imm(0)}, true},
        {"SetSaveFlag4000", {}, true},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = DecodedLength(code);
        // A length of 0 would mean the mnemonic did not decode; stopping here keeps the pc
        // comparisons below from being made against a meaningless number.
        ASSERT_NE(length, 0u) << c.Mnemonic;

        FRecordField with(code);
        EXPECT_EQ(with.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(with.Pc(), length) << c.Mnemonic;
        EXPECT_FALSE(with.State().Fault.IsSet()) << c.Mnemonic << " " << int{with.State().Fault.Kind};

        FRecordField without(code);
        // Only the script's pointer is cleared. The fixture still owns the state, so it can be
        // copied and compared after the run.
        without.State().GameState = nullptr;
        // A copy, not a reference: the comparison at the end needs the values from before the
        // step.
        const FGameState before = without.Game();
        if (c.NeedsGameState)
        {
            // Fault 12 is raised by the instruction at offset 0, so Step returns 0 even where the
            // pc has moved on to an opcode's second byte.
            EXPECT_EQ(without.Step(), std::optional<std::uint16_t>(0)) << c.Mnemonic;
            EXPECT_EQ(without.State().Fault, (FFault{12, 0})) << c.Mnemonic;
            EXPECT_EQ(without.Pc(), FaultPc(code)) << c.Mnemonic;
            EXPECT_EQ(without.Word(Out), Untouched) << c.Mnemonic;
        }
        else
        {
            EXPECT_EQ(without.Step(), std::nullopt) << c.Mnemonic;
            EXPECT_EQ(without.Pc(), length) << c.Mnemonic;
        }
        // Holds for both branches: the two opcodes that work without a game state must not change
        // the detached one either.
        EXPECT_TRUE(without.Game() == before) << c.Mnemonic;
    }
}

// --- Hit and ether points ---------------------------------------------------------------------------------

// One member, character 1 in slot 0: the amounts' readings, the floors of 1, the maxima and the 16-bit wraps.
TEST(FieldPartyRecordOpcodesTest, PartyPointsTakeSignedDamageAndUnsignedRecoveryIn16Bits)
{
    // HP, maximum HP, EP and maximum EP.
    using FWords = std::array<std::uint16_t, 4>;
    // Start and After hold all four words, so a case also fails when the opcode changes a maximum
    // or the points it should leave alone.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Amount;
        std::uint8_t HpOption; // FixFlags 0
        FWords Start;
        FWords After;
    };
    // Character 1's values from MakeMembers, repeated so that each row can be worked out where it
    // stands.
    const FWords start{100, 500, 30, 90};
    // Sums are cut to 16 bits before the maximum is applied: EP 65,000 + 1,000 = 66,000, less
    // 65,536, is 464. That stays 464 under a maximum of 65,535 and becomes 400 under a maximum of
    // 400. Damage has a floor of 1 but no maximum, so 100 - (-1,000) gives 1,100 although the
    // maximum HP is 500. Recovery reads its amount unsigned, so -1 is 65,535 and 30 + 65,535 wraps
    // to 29.
    const FCase cases[] = {
        {"damage", "DamagePartyHP", Imm(30), 1, start, {70, 500, 30, 90}},
        {"damage of all the HP leaves 1", "DamagePartyHP", Imm(100), 1, start, {1, 500, 30, 90}},
        {"damage past the HP leaves 1", "DamagePartyHP", Imm(5000), 1, start, {1, 500, 30, 90}},
        {"no damage to a member at 0 raises it to 1",
         "DamagePartyHP",
         Imm(0),
         1,
         {0, 500, 30, 90},
         {1, 500, 30, 90}},
        {"a negative immediate heals past the maximum",
         "DamagePartyHP",
         Imm(-1000),
         1,
         start,
         {1100, 500, 30, 90}},
        {"a negative variable raises HP with no maximum, in 16 bits",
         "DamagePartyHP",
         Var(SignedVar),
         1,
         {65000, 500, 30, 90},
         {464, 500, 30, 90}},
        {"the same word in an unsigned variable is damage past the HP",
         "DamagePartyHP",
         Var(UnsignedVar),
         1,
         start,
         {1, 500, 30, 90}},
        {"drain", "DrainPartyEP", Imm(20), 1, start, {100, 500, 10, 90}},
        {"drain past the EP leaves 1", "DrainPartyEP", Imm(31), 1, start, {100, 500, 1, 90}},
        {"HP recovery with the option set heals HP", "RecoverPartyHP", Imm(50), 1, start, {150, 500, 30, 90}},
        {"HP recovery with the option clear heals EP",
         "RecoverPartyHP",
         Imm(50),
         0,
         start,
         {100, 500, 80, 90}},
        {"HP recovery stops at maximum HP", "RecoverPartyHP", Imm(1000), 1, start, {500, 500, 30, 90}},
        {"HP recovery with the option clear stops at maximum EP",
         "RecoverPartyHP",
         Imm(1000),
         0,
         start,
         {100, 500, 90, 90}},
        {"EP recovery heals EP whatever the option", "RecoverPartyEP", Imm(50), 1, start, {100, 500, 80, 90}},
        {"EP 65,000 + 1,000 wraps to 464",
         "RecoverPartyEP",
         Imm(1000),
         1,
         {100, 500, 65000, 65535},
         {100, 500, 464, 65535}},
        {"EP 65,000 + 1,000 under a smaller maximum",
         "RecoverPartyEP",
         Imm(1000),
         1,
         {100, 500, 65000, 400},
         {100, 500, 400, 400}},
        {"an immediate of 0xFFFF is 65,535: EP 30 wraps to 29",
         "RecoverPartyEP",
         Imm(-1),
         1,
         start,
         {100, 500, 29, 90}},
        {"a variable's raw word: 1,000 + 0xFC18 wraps to 0",
         "RecoverPartyEP",
         Var(SignedVar),
         1,
         {100, 500, 1000, 2000},
         {100, 500, 0, 2000}},
    };
    for (const FCase& c : cases)
    {
        FRecordField field(Instruction(c.Mnemonic, {c.Amount}));
        // A party of one, so that the wraps and limits are seen on a single member; the choice of
        // slots has its own test.
        field.State().PartyCharacters = {1, Empty, Empty};
        // Set in every row because RecoverPartyHP reads it: a nonzero option heals HP, 0 heals EP.
        // RecoverPartyEP heals EP without regard to it.
        field.State().FixFlags[0] = c.HpOption;
        // Written straight into the record, so a row can start from values the members don't have,
        // such as HP 0 or 65,000.
        for (std::uint8_t w = 0; w < 4; ++w)
            SetCharacterWord(field.Game(), 1, w, c.Start[w]);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), 4u) << c.Name;
        FWords after{};
        for (std::uint8_t w = 0; w < 4; ++w)
            after[w] = GetCharacterWord(field.Game(), 1, w);
        EXPECT_EQ(after, c.After) << c.Name;
    }
}

// The flag byte's low two bits choose the slots; the empty slot 1 is skipped, and character 3, not in the
// party, keeps its points and its gear's.
TEST(FieldPartyRecordOpcodesTest, TheFlagByteChoosesThePartySlotsAndAnEmptySlotIsSkipped)
{
    // One selection is tried on both a character opcode and a gear opcode, so the two have to
    // agree on which slots it means.
    struct FCase
    {
        std::uint8_t Selection;
        std::uint16_t HpOfOne, HpOfNine; // after DamagePartyHP 10
        std::uint32_t GearFour, GearSix; // after SubGearHP 10
    };
    // Selection 0 takes all three slots, and 1, 2 and 3 take slot 0, 1 and 2. With the party {1,
    // none, 9}, selection 2 lands on the empty slot and changes nothing, while 3 reaches character
    // 9: 300 - 10 = 290, and gear 6: 600 - 10 = 590.
    const FCase cases[] = {
        {0, 90, 290, 990, 590},
        {1, 90, 300, 990, 600},
        {2, 100, 300, 1000, 600},
        {3, 100, 290, 1000, 590},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("DamagePartyHP", {Imm(10), Flags(c.Selection)})
            .Emit("SubGearHP", {Imm(10), Flags(c.Selection)})
            .Emit("Hang");
        FRecordField field(code);
        field.State().PartyCharacters = {1, Empty, 9};
        EXPECT_EQ(field.Step(2), std::nullopt) << int{c.Selection};
        // Four bytes of DamagePartyHP and five of SubGearHP. The budget of 2 is used up there, so
        // the Hang at offset 9 is not run.
        EXPECT_EQ(field.Pc(), 9u) << int{c.Selection};
        EXPECT_EQ(field.Hp(1), c.HpOfOne) << int{c.Selection};
        EXPECT_EQ(field.Hp(9), c.HpOfNine) << int{c.Selection};
        EXPECT_EQ(field.GearHp(4), c.GearFour) << int{c.Selection};
        EXPECT_EQ(field.GearHp(6), c.GearSix) << int{c.Selection};
        EXPECT_EQ(field.Hp(3), 200u) << int{c.Selection};
        EXPECT_EQ(field.GearHp(10), 2000u) << int{c.Selection};
    }
}

// A fault in a later slot keeps what the earlier slots changed, leaves the later ones and the pc.
TEST(FieldPartyRecordOpcodesTest, AFaultOnALaterSlotKeepsTheEarlierSlotsChanges)
{
    // The expected points describe slots 0 and 2, the ones on either side of a fault in slot 1.
    // They show that the slots are handled in ascending order and that no change is undone.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FSlots Party;
        std::uint8_t GearOfThree; // character 3's gear byte
        FFault Fault;
        std::uint16_t HpOfOne, HpOfNine;
        std::uint32_t GearFour, GearSix;
    };
    // In the first row slot 0 takes its damage (100 - 10 = 90), then 12 faults in slot 1 and
    // character 9 keeps 300. With 12 in slot 0 nothing has changed yet. The fault's argument is
    // the number that was refused: the character, or in the last row gear 25, reached after gear 4
    // got 1,000 + 10.
    const FCase cases[] = {
        {"a character past 10 in slot 1", "DamagePartyHP", {1, 12, 9}, 10, {9, 12}, 90, 300, 1000, 600},
        {"a character past 10 in slot 0", "RecoverPartyHP", {12, 1, 9}, 10, {9, 12}, 100, 300, 1000, 600},
        {"a character whose gear byte lies past the state",
         "SubGearHP",
         {1, 60, 9},
         10,
         {9, 60},
         100,
         300,
         990,
         600},
        {"a gear past 19", "AddGearHP", {1, 3, 9}, 25, {9, 25}, 100, 300, 1010, 600},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, {Imm(10)});
        FRecordField field(code);
        // The gear byte below is written in every row; 10 is what character 3 already has, so only
        // the last row changes it.
        field.State().PartyCharacters = c.Party;
        (void)SetCharacterByte(field.Game(), 3, c.GearOfThree);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>(0)) << c.Name;
        EXPECT_EQ(field.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(field.Pc(), FaultPc(code)) << c.Name;
        EXPECT_EQ(field.Hp(1), c.HpOfOne) << c.Name;
        EXPECT_EQ(field.Hp(9), c.HpOfNine) << c.Name;
        EXPECT_EQ(field.GearHp(4), c.GearFour) << c.Name;
        EXPECT_EQ(field.GearHp(6), c.GearSix) << c.Name;
    }
}

// Fills the records on both sides of the last character with known patterns, so a loop that stops
// one character short or runs one too far is caught. Then checks RestoreCharacter's range and the
// gears' restore.
TEST(FieldPartyRecordOpcodesTest, RestoresFillCharactersZeroToTenAndNothingPastThem)
{
    // Character 11's words would lie in gear record 0.
    for (const char* mnemonic : {"RestoreAllHP", "RestoreAllEP"})
    {
        const bool hp = std::string(mnemonic) == "RestoreAllHP";
        FRecordField field(Instruction(mnemonic));
        // A view of the live bytes. The rising pattern makes neighbouring words differ, so copying
        // a maximum over a current value in this record would show.
        FMutableByteSpan gearZero = Support::GearRecordOf(field.Game(), 0);
        std::iota(gearZero.begin(), gearZero.end(), std::uint8_t{0});
        // The bytes are copied into a vector because the span above shows the state as it changes
        // and could not serve as the earlier value.
        const std::vector<std::uint8_t> gearBefore(gearZero.begin(), gearZero.end());
        // Every word gets its own value: character 3 holds 30, 31, 32 and 33. A restore from the
        // wrong word or the wrong character then gives a number that doesn't match.
        for (std::int32_t character = 0; character <= 10; ++character)
            for (std::uint8_t w = 0; w < 4; ++w)
                SetCharacterWord(field.Game(), character, w, static_cast<std::uint16_t>(character * 10 + w));
        EXPECT_EQ(field.Step(), std::nullopt) << mnemonic;
        for (std::int32_t character = 0; character <= 10; ++character)
        {
            const auto base = static_cast<std::uint16_t>(character * 10);
            // For character 3, RestoreAllHP must leave HP 31 and EP 32, and RestoreAllEP must
            // leave HP 30 and EP 33, so each opcode is also checked for not touching the other
            // points.
            EXPECT_EQ(field.Hp(character), hp ? base + 1 : base) << mnemonic << " " << character;
            EXPECT_EQ(field.Ep(character), hp ? base + 2 : base + 3) << mnemonic << " " << character;
        }
        const FMutableByteSpan gearAfter = Support::GearRecordOf(field.Game(), 0);
        EXPECT_TRUE(std::equal(gearAfter.begin(), gearAfter.end(), gearBefore.begin())) << mnemonic;
    }

    // RestoreCharacter restores one character's HP and EP; a number outside 0 to 10 is fault 9 with it.
    struct FCase
    {
        Support::FScriptOperand Character;
        std::optional<FFault> Fault;
    };
    // 11 is the first number past the characters. The variable shows that the operand is read
    // signed: the fault's argument is -1,000, not 64,536.
    const FCase cases[] = {
        {Imm(3), std::nullopt}, {Imm(11), FFault{9, 11}}, {Var(SignedVar), FFault{9, -1000}}};
    for (const FCase& c : cases)
    {
        FRecordField field(Instruction("RestoreCharacter", {c.Character}));
        const FGameState before = field.Game();
        if (c.Fault)
        {
            EXPECT_EQ(field.Step(), std::optional<std::uint16_t>(0)) << c.Fault->Argument;
            EXPECT_EQ(field.State().Fault, *c.Fault);
            EXPECT_EQ(field.Pc(), 1u);
            // The range is checked before anything is written, so the whole state equals the
            // earlier copy.
            EXPECT_TRUE(field.Game() == before) << c.Fault->Argument;
            continue;
        }
        EXPECT_EQ(field.Step(), std::nullopt);
        EXPECT_EQ(field.Hp(3), 300u);
        EXPECT_EQ(field.Ep(3), 60u);
        // Character 1 is below its maximum of 500 and must stay there: only the named character is
        // restored, not the party.
        EXPECT_EQ(field.Hp(1), 100u);
    }

    // Gears 4 and 6 start at 1,000 of 5,000 and 600 of 700, so both have something to gain.
    FRecordField gears(Instruction("RestoreAllGears"));
    EXPECT_EQ(gears.Step(), std::nullopt);
    EXPECT_EQ(gears.GearHp(4), 5000u);
    EXPECT_EQ(gears.GearHp(6), 700u);
}

// --- Gears' hit points ------------------------------------------------------------------------------------

// Slot 0's gear (gear 4 at 1,000 of 5,000): the sum compared unsigned with the maximum, the difference
// signed with a floor of 1 and no maximum; a member without a gear is skipped.
TEST(FieldPartyRecordOpcodesTest, GearPointsAddUpToTheMaximumAndSubtractDownToOne)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Amount;
        std::uint32_t After;
    };
    // Adding -2,000 to 1,000 gives -1,000, which as an unsigned 32-bit number is far above 5,000,
    // so the gear ends full. Adding -300 stays positive and gives 700. Subtraction is signed:
    // 1,000 - (-30,000) = 31,000 passes the maximum, and 1,000 - 64,536 is negative and ends at
    // the floor of 1.
    const FCase cases[] = {
        {"an addition", "AddGearHP", Imm(300), 1300},
        {"an addition past the maximum", "AddGearHP", Imm(30000), 5000},
        {"a negative addition", "AddGearHP", Imm(-300), 700},
        {"a negative addition past the current wraps and fills to the maximum", "AddGearHP", Imm(-2000),
         5000},
        {"a subtraction", "SubGearHP", Imm(300), 700},
        {"a subtraction of all the HP leaves 1", "SubGearHP", Imm(1000), 1},
        {"a negative subtraction has no maximum", "SubGearHP", Imm(-30000), 31000},
        {"a negative variable", "SubGearHP", Var(SignedVar), 2000},
        {"the same word unsigned", "SubGearHP", Var(UnsignedVar), 1},
    };
    for (const FCase& c : cases)
    {
        // Selection 1 keeps the opcode on slot 0, so gear 10 in slot 1 can be checked for staying
        // as it was.
        FRecordField field(Instruction(c.Mnemonic, {c.Amount, Flags(1)}));
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), 5u) << c.Name;
        EXPECT_EQ(field.GearHp(4), c.After) << c.Name;
        // The maximum is read back as well, because a sum above it must lower the result and not
        // raise the limit.
        EXPECT_EQ(GetGearMaximum(field.Game(), 4), 5000u) << c.Name;
        EXPECT_EQ(field.GearHp(10), 2000u) << c.Name;
    }

    // Character 5's gear byte is 255. That counts as no gear and is skipped, unlike the gear byte
    // 25 in the fault test, which is refused.
    FRecordField noGear(Instruction("AddGearHP", {Imm(300)}));
    noGear.State().PartyCharacters = {5, Empty, Empty};
    const FGameState before = noGear.Game();
    EXPECT_EQ(noGear.Step(), std::nullopt);
    EXPECT_EQ(noGear.Pc(), 5u);
    EXPECT_TRUE(noGear.Game() == before);
}

// --- Reading the party's points ---------------------------------------------------------------------------

TEST(FieldPartyRecordOpcodesTest, GetPartyPointsReadsASlotOrNotesASlotPastTheThree)
{
    // Stored is what the variable holds afterwards, so Untouched in a row means that the opcode
    // must not write at all.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::uint8_t Slot;
        FSlots Party;
        std::uint16_t Stored;
        std::optional<FFault> Fault;
    };
    // An empty slot and a bad character both leave the variable alone, but only the bad character
    // faults: the empty slot passes to the next instruction, while 12 gives fault 9 and keeps the
    // pc on the opcode.
    const FCase cases[] = {
        {"HP of slot 0", "GetPartyHP", 0, {1, 3, 9}, 100, std::nullopt},
        {"EP of slot 2", "GetPartyEP", 2, {1, 3, 9}, 50, std::nullopt},
        {"an empty slot stores nothing", "GetPartyHP", 1, {1, Empty, 9}, Untouched, std::nullopt},
        {"a character past 10", "GetPartyEP", 1, {1, 12, 9}, Untouched, FFault{9, 12}},
    };
    for (const FCase& c : cases)
    {
        FRecordField field(Instruction(c.Mnemonic, {Var(Out), c.Slot}));
        field.State().PartyCharacters = c.Party;
        EXPECT_EQ(field.Step(), c.Fault ? std::optional<std::uint16_t>(0) : std::nullopt) << c.Name;
        EXPECT_EQ(field.State().Fault, c.Fault.value_or(FFault{})) << c.Name;
        // The pc is 1 on a fault, the second byte of the opcode, and 5 after the whole
        // instruction.
        EXPECT_EQ(field.Pc(), c.Fault ? 1u : 5u) << c.Name;
        EXPECT_EQ(field.Word(Out), c.Stored) << c.Name;
    }

    // Slot 3, twice: one note, nothing stored, both pass.
    Support::FScriptAssembler twice;
    // Two different opcodes meet the same bad slot, to show that they share one note text.
    twice.Emit("GetPartyHP", {Var(Out), 3}).Emit("GetPartyEP", {Var(Out), 3}).Emit("Hang");
    FRecordField noted(twice);
    EXPECT_EQ(noted.Step(2), std::nullopt);
    EXPECT_EQ(noted.Pc(), 10u);
    EXPECT_EQ(noted.Word(Out), Untouched);
    // Both opcodes offer their note, but the list keeps equal texts once. An accepted offer is
    // enough for the opcode to go on, even if it adds nothing new.
    EXPECT_EQ(noted.Notices.Offered.size(), 2u);
    EXPECT_EQ(noted.Notices.Kept, std::vector<std::string>{SlotNote});
    EXPECT_FALSE(noted.State().Fault.IsSet());

    // Without a note list, or one that refuses, slot 3 is fault 9 with the slot.
    for (const bool closed : {false, true})
    {
        // Slot 200 instead of 3 shows that the fault's argument is the operand as given, not a
        // limited value.
        FRecordField refused(Instruction("GetPartyHP", {Var(Out), 200}));
        if (closed)
            refused.Notices.Closed = true;
        else
            refused.State().Notices = nullptr;
        EXPECT_EQ(refused.Step(), std::optional<std::uint16_t>(0)) << closed;
        EXPECT_EQ(refused.State().Fault, (FFault{9, 200})) << closed;
        EXPECT_EQ(refused.Pc(), 1u) << closed;
        EXPECT_EQ(refused.Word(Out), Untouched) << closed;
    }
}

// --- Member masks -----------------------------------------------------------------------------------------

// Member mask A starts 0x020A (characters 1, 3 and 9): the bit is b AND 31 in a mask of 16 bits.
TEST(FieldPartyRecordOpcodesTest, MemberMaskATakesTheBitOfTheLowFiveBits)
{
    // Mask is the whole word after the step, so a change to a wrong bit fails as well.
    struct FCase
    {
        const char* Mnemonic;
        std::uint8_t Character;
        std::uint16_t Mask;
    };
    // 36 AND 31 is 4 and 41 AND 31 is 9, so those act like characters 4 and 9: 0x020A with bit 4
    // is 0x021A, and without bit 9 is 0x000A. 20 and 25 stay as they are and name bits beyond the
    // 16 of the mask, so neither setting nor clearing them changes anything.
    const FCase cases[] = {
        {"SetCharacterAvailable", 4, 0x021A},    {"SetCharacterAvailable", 36, 0x021A},
        {"SetCharacterAvailable", 20, 0x020A},   {"ClearCharacterAvailable", 9, 0x000A},
        {"ClearCharacterAvailable", 41, 0x000A}, {"ClearCharacterAvailable", 25, 0x020A},
    };
    for (const FCase& c : cases)
    {
        FRecordField field(Instruction(c.Mnemonic, {c.Character}));
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic << " " << int{c.Character};
        EXPECT_EQ(GetMemberMaskA(field.Game()), c.Mask) << c.Mnemonic << " " << int{c.Character};
    }
}

// Both tests go on to the next instruction (pc 4) or jump (to 0x20); IfCharacterInParty needs no game
// state, and a b of 255 matches an empty slot.
TEST(FieldPartyRecordOpcodesTest, TheCharacterTestsGoOnOrJump)
{
    struct FCase
    {
        const char* Mnemonic;
        std::uint8_t Character;
        bool GoesOn;
    };
    // A bit outside the mask counts as clear, so 25 jumps although 25 AND 15 would be 9, which is
    // set. The party test compares the whole number with the slots and cuts nothing.
    const FCase cases[] = {
        {"IfCharacterAvailable", 9, true},  {"IfCharacterAvailable", 41, true},
        {"IfCharacterAvailable", 4, false}, {"IfCharacterAvailable", 25, false},
        {"IfCharacterInParty", 9, true},    {"IfCharacterInParty", 1, true},
        {"IfCharacterInParty", 3, false},   {"IfCharacterInParty", 255, true},
    };
    for (const FCase& c : cases)
    {
        // The target lies past the instruction, and Step's budget of 1 ends the run right after
        // the jump, so nothing at 0x20 is run.
        FRecordField field(Instruction(c.Mnemonic, {c.Character, 0x20}));
        field.State().PartyCharacters = {1, Empty, 9};
        if (std::string(c.Mnemonic) == "IfCharacterInParty")
            field.State().GameState = nullptr;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic << " " << int{c.Character};
        EXPECT_EQ(field.Pc(), c.GoesOn ? 4u : 0x20u) << c.Mnemonic << " " << int{c.Character};
    }
}

// Masks B (0x020A) and C (0x0100) by character code; the party is {5, none, 9}.
TEST(FieldPartyRecordOpcodesTest, MenuAndLockMasksTakeTheCharacterOfACode)
{
    // Both masks are given for every row, so an opcode for one mask is checked for leaving the
    // other alone.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t MaskB;
        std::uint16_t MaskC;
    };
    // Codes 253, 254 and 255 stand for party slots 0, 1 and 2, and 252 for nobody. The two opcode
    // families cut a plain number differently: 20 AND 15 is 4 for mask B, but 20 AND 31 stays 20
    // for mask C and misses its 16 bits. Code 253 is character 5 here, whose bit is 0x0020, so
    // mask B becomes 0x022A and mask C 0x0120.
    const FCase cases[] = {
        {"a character", "SetMenuCharacter", {Imm(4)}, 0x021A, 0x0100},
        {"bit c AND 15", "SetMenuCharacter", {Imm(20)}, 0x021A, 0x0100},
        {"253: slot 0's character", "SetMenuCharacter", {Imm(253)}, 0x022A, 0x0100},
        {"254: the empty slot 1 is none", "SetMenuCharacter", {Imm(254)}, 0x020A, 0x0100},
        {"252: none", "SetMenuCharacter", {Imm(252)}, 0x020A, 0x0100},
        {"255: slot 2's character", "ClearMenuCharacter", {Imm(255)}, 0x000A, 0x0100},
        {"0 locks", "SetCharacterLocked", {0, Imm(4)}, 0x020A, 0x0110},
        {"another b unlocks", "SetCharacterLocked", {1, Imm(8)}, 0x020A, 0x0000},
        {"bit 20 lies outside the mask", "SetCharacterLocked", {0, Imm(20)}, 0x020A, 0x0100},
        {"bit c AND 31", "SetCharacterLocked", {0, Imm(36)}, 0x020A, 0x0110},
        {"253 locks slot 0's character", "SetCharacterLocked", {0, Imm(253)}, 0x020A, 0x0120},
        {"252 locks nobody", "SetCharacterLocked", {0, Imm(252)}, 0x020A, 0x0100},
    };
    for (const FCase& c : cases)
    {
        FRecordField field(Instruction(c.Mnemonic, c.Operands));
        field.State().PartyCharacters = {5, Empty, 9};
        SetMemberMaskB(field.Game(), 0x020A);
        // Starts with character 8 locked, so the row that unlocks has a bit to clear and the rows
        // that lock must keep it.
        SetMemberMaskC(field.Game(), 0x0100);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(GetMemberMaskB(field.Game()), c.MaskB) << c.Name;
        EXPECT_EQ(GetMemberMaskC(field.Game()), c.MaskC) << c.Name;
        // Mask A starts with the same value as mask B, so a write to the wrong mask would show
        // here.
        EXPECT_EQ(GetMemberMaskA(field.Game()), 0x020Au) << c.Name;
    }
}

// --- Party slots in their gears ---------------------------------------------------------------------------

// The slot's flag byte and location words (21 + 3p: the map number on layer 0, x and z cleared); slot 3 or
// more is slot 2. Flag bytes start {0x11, 0x22, 0x33} and words 21 to 29 0x7777.
TEST(FieldPartyRecordOpcodesTest, ASlotInItsGearTakesItsFlagByteAndItsLocationWords)
{
    // Slot is the one that must change after the operand has been limited, and Flag is the whole
    // new byte.
    struct FCase
    {
        const char* Mnemonic;
        std::int32_t Operand;
        std::size_t Slot;
        std::uint8_t Flag;
    };
    // Operands 5 and 0x7FFF both end at slot 2. ClearSlotInGear writes the location words too; the
    // two opcodes differ only in the flag byte.
    const FCase cases[] = {
        {"SetSlotInGear", 0, 0, 1},   {"SetSlotInGear", 1, 1, 1},        {"SetSlotInGear", 5, 2, 1},
        {"ClearSlotInGear", 2, 2, 0}, {"ClearSlotInGear", 0x7FFF, 2, 0},
    };
    for (const FCase& c : cases)
    {
        FRecordField field(Instruction(c.Mnemonic, {Imm(c.Operand)}));
        // Three different bytes with several bits set, so a write to a wrong slot shows, and so
        // does an opcode that changes single bits instead of the whole byte: 0x11 must become 1.
        const FSlots flagsBefore{0x11, 0x22, 0x33};
        for (std::int32_t slot = 0; slot < 3; ++slot)
            SetStateFlagByte(field.Game(), slot, flagsBefore[static_cast<std::size_t>(slot)]);
        // Covers the three words of all three slots: 21 to 23, 24 to 26 and 27 to 29. The filler
        // is not 0, so clearing x and z can be seen.
        for (std::size_t word = 21; word <= 29; ++word)
            field.State().Variables[word] = 0x7777;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic << " " << c.Operand;
        EXPECT_EQ(field.Pc(), 4u) << c.Mnemonic << " " << c.Operand;
        for (std::size_t slot = 0; slot < 3; ++slot)
        {
            const bool chosen = slot == c.Slot;
            EXPECT_EQ(GetStateFlagByte(field.Game(), static_cast<std::int32_t>(slot)),
                      chosen ? c.Flag : flagsBefore[slot])
                << c.Mnemonic << " " << c.Operand << " slot " << slot;
            const std::array<std::uint16_t, 3> words{field.State().Variables[21 + 3 * slot],
                                                     field.State().Variables[22 + 3 * slot],
                                                     field.State().Variables[23 + 3 * slot]};
            // The map word 0xC123 must arrive as 0x123, without its riding bits. The words of the
            // two other slots must keep the filler, which catches a wrong step between slots.
            EXPECT_EQ(words, chosen ? (std::array<std::uint16_t, 3>{0x123, 0, 0})
                                    : (std::array<std::uint16_t, 3>{0x7777, 0x7777, 0x7777}))
                << c.Mnemonic << " " << c.Operand << " slot " << slot;
        }
    }

    // A negative slot is fault 9 with it.
    FRecordField negative(Instruction("SetSlotInGear", {Var(SignedVar)}));
    // The upper limit brings large operands down to slot 2, but a negative one is refused, and
    // before the flag byte is written.
    const FGameState before = negative.Game();
    EXPECT_EQ(negative.Step(), std::optional<std::uint16_t>(0));
    EXPECT_EQ(negative.State().Fault, (FFault{9, -1000}));
    EXPECT_EQ(negative.Pc(), 1u);
    EXPECT_TRUE(negative.Game() == before);
    // The filler was not put into this record, so the word still has the 0 it started with, and a
    // map number would show here.
    EXPECT_EQ(negative.State().Variables[21], 0u);
}

// --- A character's gear and weight ------------------------------------------------------------------------

// The party is {1, none, 3}: 253 is character 1 (gear 4, weight 20 + 35), 254 none, 255 character 3 (gear
// 10, read as 2; weight 200 + 100). SetCharacterWeight 100 leaves byte 120 = 100 - byte 119, at least 0.
TEST(FieldPartyRecordOpcodesTest, GearsAndWeightsOfCharacterCodes)
{
    // Gear and Weight are the values stored in the variables; Byte120 is checked only where the
    // code names a character.
    struct FCase
    {
        std::int32_t Code;
        std::optional<std::int32_t> Character; // none for a code of nobody
        std::uint16_t Gear;
        std::uint16_t Weight;
        std::uint8_t Byte120; // after SetCharacterWeight 100
    };
    // For character 9 the weight is 7 + 8 = 15, and setting 100 leaves 100 - 7 = 93. For character
    // 3 byte 119 alone is 200, so 100 - 200 is raised to 0. A code of nobody still stores results,
    // gear 255 and weight 0, but its write changes nothing.
    const FCase cases[] = {
        {252, std::nullopt, 255, 0, 0},
        {253, 1, 4, 55, 80},
        {254, std::nullopt, 255, 0, 0},
        {255, 3, 2, 300, 0},
        {9, 9, 6, 15, 93},
        {5, 5, 255, 0, 100},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // The weight is read before it is set, because the last instruction changes byte 120 and
        // with it the sum.
        code.Emit("GetCharacterGear", {Imm(c.Code), Var(Out)})
            .Emit("GetCharacterWeight", {Var(Out + 2), Imm(c.Code)})
            .Emit("SetCharacterWeight", {Imm(100), Imm(c.Code)})
            .Emit("Hang");
        FRecordField field(code);
        field.State().PartyCharacters = {1, Empty, 3};
        // Marked like Out, since a weight of 0 for nobody must be seen to be stored and not just
        // left over.
        field.Word(Out + 2) = Untouched;
        const FGameState before = field.Game();
        EXPECT_EQ(field.Step(3), std::nullopt) << c.Code;
        // Three instructions of six bytes each; the budget of 3 stops in front of Hang.
        EXPECT_EQ(field.Pc(), 18u) << c.Code;
        EXPECT_EQ(field.Word(Out), c.Gear) << c.Code;
        EXPECT_EQ(field.Word(Out + 2), c.Weight) << c.Code;
        if (c.Character)
            EXPECT_EQ(GetCharacterByte120(field.Game(), *c.Character), c.Byte120) << c.Code;
        else
            EXPECT_TRUE(field.Game() == before) << c.Code;
    }
}

// Puts together the operands that are refused, the store addresses that are ignored, and the ways
// a value is cut when it is written.
TEST(FieldPartyRecordOpcodesTest, CharacterGearAndWeightFaultsAndEdges)
{
    // GetCharacterGear is six bytes long.
    EXPECT_EQ(DecodedLength(Instruction("GetCharacterGear", {Imm(1), Var(Out)})), 6u);

    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::optional<FFault> Fault;
    };
    // The gear opcodes refuse a number only when the character's gear byte would lie outside the
    // state, as for 60. The weight opcodes already refuse 11, the first number past the
    // characters.
    const FCase faults[] = {
        {"a gear byte past the state", "GetCharacterGear", {Imm(60), Var(Out)}, FFault{9, 60}},
        {"the weight of character 11", "GetCharacterWeight", {Var(Out), Imm(11)}, FFault{9, 11}},
        {"the weight of a negative character",
         "SetCharacterWeight",
         {Imm(50), Var(SignedVar)},
         FFault{9, -1000}},
        {"setting the weight of character 11", "SetCharacterWeight", {Imm(50), Imm(11)}, FFault{9, 11}},
        {"a gear for a byte past the state", "SetCharacterGear", {Imm(60), Imm(3)}, FFault{9, 60}},
    };
    for (const FCase& c : faults)
    {
        FRecordField field(Instruction(c.Mnemonic, c.Operands));
        const FGameState before = field.Game();
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>(0)) << c.Name;
        // Every row of this table has a fault, so the optional can be read directly; a row without
        // one would need a branch here.
        EXPECT_EQ(field.State().Fault, *c.Fault) << c.Name;
        EXPECT_EQ(field.Pc(), 1u) << c.Name;
        EXPECT_EQ(field.Word(Out), Untouched) << c.Name;
        EXPECT_TRUE(field.Game() == before) << c.Name;
    }

    // A variable address of 2,048 or more is not written, and no fault.
    for (const std::int32_t address : {0x800, 0xFFFF})
    {
        FRecordField field(Instruction("GetCharacterGear", {Imm(1), Var(address)}));
        // All variables are copied, so a store that landed at some other address would be found
        // too.
        const auto variables = field.State().Variables;
        EXPECT_EQ(field.Step(), std::nullopt) << address;
        EXPECT_EQ(field.Pc(), 6u) << address;
        EXPECT_TRUE(field.State().Variables == variables) << address;
    }

    // SetCharacterGear takes the second value's low byte; byte 119 of character 1 is 20.
    struct FSetCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::int32_t Character;
        std::uint8_t Byte; // the gear byte, or byte 120
    };
    // The floor comes before the cut to 8 bits. 10 - 20 is negative and gives 0, where its low
    // byte would have been 246, while 300 - 20 = 280 passes the floor and keeps 280 - 256 = 24.
    // The variable's low byte 0x18 becomes the gear without any range check.
    const FSetCase sets[] = {
        {"a gear", "SetCharacterGear", {Imm(5), Imm(7)}, 5, 7},
        {"a variable's low byte", "SetCharacterGear", {Imm(5), Var(SignedVar)}, 5, 0x18},
        {"a weight below byte 119", "SetCharacterWeight", {Imm(10), Imm(1)}, 1, 0},
        {"a weight keeps byte 120's low 8 bits", "SetCharacterWeight", {Imm(300), Imm(1)}, 1, 24},
        {"a negative weight", "SetCharacterWeight", {Var(SignedVar), Imm(1)}, 1, 0},
    };
    for (const FSetCase& c : sets)
    {
        FRecordField field(Instruction(c.Mnemonic, c.Operands));
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(field.Pc(), 6u) << c.Name;
        // The two opcodes write different bytes, so the mnemonic decides which one is read back.
        const bool gear = std::string(c.Mnemonic) == "SetCharacterGear";
        EXPECT_EQ(gear ? GetCharacterByte(field.Game(), c.Character).value_or(0)
                       : GetCharacterByte120(field.Game(), c.Character),
                  c.Byte)
            << c.Name;
    }

    // A bad variable address reads 0 with fault 4: the gear byte becomes 0.
    FRecordField bad(Instruction("SetCharacterGear", {Imm(5), Var(0x7FFF)}));
    // The handler goes on with the 0 it was given and writes it before the fault is reported.
    // Unlike the fault 9 cases above, this fault does change the state: character 5's gear byte
    // goes from 255 to 0.
    EXPECT_EQ(bad.Step(), std::optional<std::uint16_t>(0));
    EXPECT_EQ(bad.State().Fault, (FFault{4, 0x7FFF}));
    EXPECT_EQ(GetCharacterByte(bad.Game(), 5), std::uint8_t{0});
}

// --- Record copies and flags ------------------------------------------------------------------------------

TEST(FieldPartyRecordOpcodesTest, CopiesMarkCharactersNineAndTenAndFaultOnTheIndexPastTheRecords)
{
    // FlagWord is the expected state flag word after the step; in the fault rows it is the
    // starting value.
    struct FCase
    {
        const char* Mnemonic;
        std::int32_t From, To;
        std::optional<FFault> Fault;
        std::uint16_t FlagWord;
    };
    // The destination decides the flag: copying to 9 adds 0x2000 and to 10 adds 0x1000, while
    // copying from 9 adds nothing. CopyGear to 9 leaves the word alone because its numbers are
    // gears. When both numbers are out of range, as in 12 to 13, the fault names the source, so
    // the source is checked first.
    const FCase cases[] = {
        {"CopyCharacter", 3, 9, std::nullopt, 0x2001},    {"CopyCharacter", 3, 10, std::nullopt, 0x1001},
        {"CopyCharacter", 3, 5, std::nullopt, 0x0001},    {"CopyCharacter", 9, 3, std::nullopt, 0x0001},
        {"CopyCharacter", 3, 11, FFault{9, 11}, 0x0001},  {"CopyCharacter", 12, 3, FFault{9, 12}, 0x0001},
        {"CopyCharacter", 12, 13, FFault{9, 12}, 0x0001}, {"CopyGear", 4, 9, std::nullopt, 0x0001},
        {"CopyGear", 4, 20, FFault{9, 20}, 0x0001},       {"CopyGear", 25, 4, FFault{9, 25}, 0x0001},
        {"CopyGear", 25, 30, FFault{9, 25}, 0x0001},
    };
    for (const FCase& c : cases)
    {
        const std::string name =
            std::string(c.Mnemonic) + " " + std::to_string(c.From) + " " + std::to_string(c.To);
        FRecordField field(Instruction(c.Mnemonic, {Imm(c.From), Imm(c.To)}));
        const bool characters = std::string(c.Mnemonic) == "CopyCharacter";
        // Built by hand from a copy of the starting state. In a fault row it stays unchanged, so
        // the final comparison also shows that nothing was half copied.
        FGameState expected = field.Game();
        if (!c.Fault)
        {
            if (characters)
            {
                std::ranges::copy(Support::CharacterRecordOf(expected, c.From),
                                  Support::CharacterRecordOf(expected, c.To).begin());
                // A character is spread over two records, and a copy has to move both; with only
                // the character record the final comparison would fail.
                std::ranges::copy(Support::PartyRecordOf(expected, c.From),
                                  Support::PartyRecordOf(expected, c.To).begin());
            }
            else
                std::ranges::copy(Support::GearRecordOf(expected, c.From),
                                  Support::GearRecordOf(expected, c.To).begin());
            // The flag word is part of the state that is compared, so the expected state needs it
            // as well.
            SetFlags8891(expected, c.FlagWord);
        }
        EXPECT_EQ(field.Step(), c.Fault ? std::optional<std::uint16_t>(0) : std::nullopt) << name;
        EXPECT_EQ(field.State().Fault, c.Fault.value_or(FFault{})) << name;
        EXPECT_EQ(field.Pc(), c.Fault ? 1u : 6u) << name;
        EXPECT_EQ(GetFlags8891(field.Game()), c.FlagWord) << name;
        EXPECT_TRUE(field.Game() == expected) << name;
    }
}

// Checks three opcodes that need little setup: one that ORs a mask into a party record, one that
// sets a flag bit, and one that looks up the running actor's slot.
TEST(FieldPartyRecordOpcodesTest, CharacterFlagsTheSaveFlagAndTheOwnPartySlot)
{
    // Party record 3's flags are 0x0101.
    struct FCase
    {
        Support::FScriptOperand Character;
        Support::FScriptOperand Mask;
        std::optional<FFault> Fault;
        std::uint16_t Flags;
    };
    // The mask is added to the bits already there: 0x0101 with 0x4010 gives 0x4111, and with the
    // raw word 0xFC18 gives 0xFD19. The refused character 11 leaves record 3 at 0x0101.
    const FCase cases[] = {
        {Imm(3), Imm(0x4010), std::nullopt, 0x4111},
        {Imm(3), Var(SignedVar), std::nullopt, 0xFD19},
        {Imm(11), Imm(1), FFault{9, 11}, 0x0101},
    };
    for (const FCase& c : cases)
    {
        FRecordField field(Instruction("OrCharacterFlags", {c.Character, c.Mask}));
        EXPECT_EQ(field.Step(), c.Fault ? std::optional<std::uint16_t>(0) : std::nullopt) << c.Flags;
        EXPECT_EQ(field.State().Fault, c.Fault.value_or(FFault{})) << c.Flags;
        EXPECT_EQ(GetPartyRecordFlags(field.Game(), 3), c.Flags);
    }

    Support::FScriptAssembler twice;
    // Run twice to show that the bit is set and not toggled; a toggle would end at 0x0001 again.
    twice.Emit("SetSaveFlag4000").Emit("SetSaveFlag4000").Emit("Hang");
    FRecordField save(twice);
    EXPECT_EQ(save.Step(2), std::nullopt);
    EXPECT_EQ(GetFlags8891(save.Game()), 0x4001u);

    // The runner is actor 1; the first slot that shows it answers.
    struct FSlotCase
    {
        FSlots Actors;
        std::uint16_t Slot;
    };
    // The search runs from slot 0 upwards, so three slots with actor 1 answer 0. If no slot shows
    // the actor, the variable gets 255, and it is written in that case too.
    const FSlotCase slots[] = {
        {{0, 1, Empty}, 1}, {{1, 1, 1}, 0}, {{0, Empty, 2}, 255}, {{Empty, Empty, Empty}, 255}};
    for (const FSlotCase& c : slots)
    {
        FRecordField field(Instruction("GetOwnPartySlot", {Var(Out)}));
        field.State().PartyActors = c.Actors;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Slot;
        EXPECT_EQ(field.Word(Out), c.Slot);
    }
}

} // namespace
} // namespace Varnoth
