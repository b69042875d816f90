// The enemy AI's script machine: runs from an entry to an end byte, condition groups and the skip of a
// false block, the variables over the eight AI memory blocks, the byte and word operations, the
// property reads and writes with the slot-11 rule, the draws, the command list's writes, the lowest-value
// choices and the repairs of battles 63 and 64.

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "core/state/GameRandom.h"
#include "tests/support/battle/AiScriptAssembler.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::BuildAiScene;
using Test::FAiInstructionSpec;
using Test::FAiScriptAssembler;
using Test::FBattleSceneSpec;
using Test::FRulesFixture;
using Test::LinkAiScript;
using Test::NthDraw;
using Test::SceneScriptOffset;
using Test::SeedAfterDraws;
namespace AiOp = Test::AiOp;

// A rules state whose enemy 0 (slot 3, present) runs the assembled script as scene type 0.
struct FAiRun
{
    explicit FAiRun(const FAiScriptAssembler& script, std::uint32_t seed = 1) : F(seed)
    {
        // The same Spec goes to the building and to the linking, so the layout the file was built
        // with is the one the link reads it by. File must be filled first, because LinkAiScript
        // takes its bytes.
        File = BuildAiScene(script, Spec);
        LinkAiScript(F.Rules(), File, Spec, 0, 0);
        F.Place(3);
    }

    // `count` is the number of command entries the list is said to hold already, and the result is
    // that number after the run. The action entry is read at the moment of the call, so a test may
    // move ActionEntry, place slots or set fields between construction and Run.
    std::uint8_t Run(std::uint8_t count = 0, std::uint8_t* passed98 = nullptr)
    {
        return F->RunAiScript(0, F->EnemyScripts[0].ActionEntry, count, passed98);
    }

    // Enemy E's byte variable N and word variable N as stored (no fault check).
    std::uint8_t Byte(std::size_t n, std::size_t enemy = 0)
    {
        // A 64-byte AI block holds its byte variables from byte 48, and Variables begins at byte
        // 16 of the block, hence 48 - 16 = 32. The index is not checked, so n must stay below 16
        // here.
        return F->EnemyScripts[enemy].Variables[32 + n];
    }
    std::uint16_t Word(std::size_t n, std::size_t enemy = 0)
    {
        // Word variables begin at byte 32 of the block, which is index 16 of Variables, and are
        // stored low byte first. Word 2, for example, is built from indices 20 and 21. As with
        // Byte, n must stay below 16.
        const auto& v = F->EnemyScripts[enemy].Variables;
        return static_cast<std::uint16_t>(v[16 + 2 * n] | (v[17 + 2 * n] << 8));
    }

    FRulesFixture F;
    FBattleSceneSpec Spec;
    FBytes File;
};

// Changes ether switch 1 and keeps the other switches: the current switch record is copied into a
// fresh setup, one value is altered there, and the switches are rebuilt from that setup.
void SetEtherSwitchOne(FBattleRulesState& rules, std::uint8_t value)
{
    FBattleSetup setup;
    const FByteSpan old = rules.FixSwitches.Record();
    // This copy has to come before SetEtherSwitch, or the old record would overwrite the new
    // value, and before FixSwitches is assigned, since `old` is taken from that same object.
    std::copy(old.begin(), old.end(), setup.Record().begin() + FBattleSetup::SwitchesAt);
    setup.SetEtherSwitch(1, value);
    rules.FixSwitches = FBattleFixSwitches(setup);
}

TEST(EnemyAiScriptTest, AnEndByteAloneReturnsTheCountAndChangesNothing)
{
    // Both end opcodes must behave alike, so the same checks run for each.
    for (const std::uint8_t end : {AiOp::End, AiOp::Stop})
    {
        FAiScriptAssembler script;
        script.Op(end);
        FAiRun run(script, 77);
        std::uint8_t passed = 0;
        // A count of 7 goes in so that a run which resets the count to 0 would show up.
        EXPECT_EQ(run.Run(7, &passed), 7) << int(end);
        EXPECT_EQ(run.F->FaultCode, 0);
        EXPECT_EQ(passed, 0);
        // The seed is unchanged from the 77 given above, so reaching an end opcode took no random
        // draw.
        EXPECT_EQ(run.F.Seed, 77u);
        EXPECT_EQ(run.F->EnemyScripts[0].Variables, (std::array<std::uint8_t, 48>{}));
        EXPECT_EQ(run.F->EnemyScriptExtra, (std::array<std::uint8_t, 256>{}));
    }
}

// Each script here leaves the reader without a whole instruction to fetch, in four ways: a
// truncated last instruction, a condition group with nothing behind it, a skip that finds no place
// to stop, and a start beyond the file.
TEST(EnemyAiScriptTest, ReadsPastTheScriptAreFault14)
{
    struct FCase
    {
        std::string Name;
        FAiScriptAssembler Script;
        std::int64_t EntryShift; // added to the action entry
    };
    std::vector<FCase> cases;
    // An instruction takes four bytes, an opcode and three operands. The first one runs, and the
    // three bytes after it are one short of a second.
    cases.push_back({"three bytes left", FAiScriptAssembler{}.Op(AiOp::SetByte, 1, 5).Bytes({1, 0, 1}), 0});
    cases.push_back({"an OR group at the end", FAiScriptAssembler{}.AnyOf({{AiOp::True}}), 0});
    cases.push_back({"a false block without a next group",
                     FAiScriptAssembler{}.If(AiOp::ByteEquals, 0, 1).Op(AiOp::SetByte, 1, 5).End(), 0});
    cases.push_back({"an entry past the file", FAiScriptAssembler{}.End(), 1 << 20});
    for (FCase& c : cases)
    {
        FAiRun run(c.Script);
        // The shift is applied after linking, which sets the real entry. It is 0 for the first
        // three cases; 1 << 20 moves the last one about a million bytes on, far beyond this small
        // scene.
        run.F->EnemyScripts[0].ActionEntry += static_cast<std::uint32_t>(c.EntryShift);
        run.Run();
        EXPECT_EQ(run.F->FaultCode, 14) << c.Name;
    }
}

// Bytes 1 and 2 stay 0 only if the whole false block is stepped over, and byte 3 becomes 33 only
// if the skip passes the End inside the block and then evaluates the second condition afresh. The
// four raw bytes are all above 0x80 and include 0x81, which is 129, a condition opcode, so an
// operand mistaken for an opcode would upset the result.
TEST(EnemyAiScriptTest, AFalseConditionSkipsItsActionsAndHighBytesToTheNextCondition)
{
    FAiScriptAssembler script;
    script
        .If(AiOp::ByteEquals, 0, 1) // byte 0 is 0: false
        .Op(AiOp::SetByte, 1, 11)
        .Op(AiOp::SetByte, 2, 22)
        .Bytes({0xF5, 0x81, 0x82, 0x83})
        .Op(AiOp::End) // skipped over inside the false block
        .If(AiOp::ByteEquals, 0, 0)
        .Op(AiOp::SetByte, 3, 33)
        .End();
    FAiRun run(script);
    run.Run();
    EXPECT_EQ(run.F->FaultCode, 0);
    EXPECT_EQ(run.Byte(1), 0);
    EXPECT_EQ(run.Byte(2), 0);
    EXPECT_EQ(run.Byte(3), 33);
}

// A group is a run of neighbouring conditions that yields one result. Without the Or opcode in
// front its entries are ANDed, with it they are ORed. The case "AND false, true" guards the skip:
// the true condition straight after the false one belongs to the same group and must not be taken
// for the start of a new one, or byte 1 would be written.
TEST(EnemyAiScriptTest, OrGroupsOrTheirEntriesAndConsecutiveConditionsAnd)
{
    // Byte 0 is 5: 129 (byte 0 = 1) is false, 139 (byte 0 AND 4) true, 143 (byte 0 != 5) false.
    struct FCase
    {
        std::string Name;
        bool Or;
        std::vector<FAiInstructionSpec> Entries;
        bool Taken;
    };
    // With byte 0 at 5, 5 AND 4 is 4 and so true, while 5 != 5 is false. In the last case 0xC0
    // follows a true entry and must leave the result as it was.
    const std::vector<FCase> cases = {
        {"OR false, true", true, {{129, 0, 1}, {139, 0, 4}}, true},
        {"AND false, true", false, {{129, 0, 1}, {139, 0, 4}}, false},
        {"OR false, false", true, {{129, 0, 1}, {143, 0, 5}}, false},
        {"AND true, true", false, {{139, 0, 4}, {129, 0, 5}}, true},
        {"OR of 0x80 alone", true, {{AiOp::True}}, true},
        {"OR with a high byte keeping its value", true, {{139, 0, 4}, {0xC0}}, true},
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        script.Op(AiOp::SetByte, 0, 5);
        // The Or opcode precedes the entries because it applies to the group that follows it.
        if (c.Or)
            script.Op(AiOp::Or);
        for (const auto& e : c.Entries)
            script.If(e.Op, e.A, e.B, e.C);
        // Byte 1 records whether the group let its action run. The True condition then opens a
        // second group whose write must happen in both outcomes, which shows that a false block
        // ends there and that a taken one simply carries on.
        script.Op(AiOp::SetByte, 1, 1).If(AiOp::True).Op(AiOp::SetByte, 2, 2).End();
        FAiRun run(script);
        run.Run();
        EXPECT_EQ(run.F->FaultCode, 0) << c.Name;
        EXPECT_EQ(run.Byte(1), c.Taken ? 1 : 0) << c.Name;
        EXPECT_EQ(run.Byte(2), 2) << c.Name;
    }
}

// The eight blocks form one area of 8 * 64 = 512 bytes. Relative to the enemy's own block, dword N
// lies at 16 + 4N, word N at 32 + 2N and byte N at 48 + N, so a large N runs on into later blocks.
// An address in the first 16 bytes of a block or past 511 is refused. Enemy 0's byte 255 is at 48
// + 255 = 303 = 4 * 64 + 47, which is inside enemy 4's block.
TEST(EnemyAiScriptTest, VariablesSpanTheEightBlocksButNotTheirEntryWords)
{
    struct FCase
    {
        std::uint8_t Enemy;
        std::uint32_t Size;
        std::uint32_t N;
        int Block; // the block written; -1 refused with fault 13
        // Offset within the 64-byte block, entry words included, so 16 is the first variable byte.
        std::size_t Byte;
    };
    const FCase cases[] = {
        {7, 1, 16, -1, 0},                     // 512: past the area
        {0, 1, 16, -1, 0},                     // 64: enemy 1's entry words
        {0, 1, 32, 1, 16},                     // 80: enemy 1's dword variable 0
        {0, 4, 12, -1, 0},                     // 64
        {7, 2, 15, 7, 62},                     // 510: the area's last word
        {7, 2, 16, -1, 0},                     // 512
        {3, 4, 0, 3, 16},  {0, 1, 255, 4, 47}, // 303: a byte variable of enemy 4
    };
    for (const FCase& c : cases)
    {
        FRulesFixture f;
        f->WriteAiVariable(c.Enemy, c.Size, c.N, 0xA1B2C3D4u);
        // The read uses the same address as the write, so a refused address must also read as 0
        // instead of returning bytes of the entry words.
        const std::uint32_t read = f->ReadAiVariable(c.Enemy, c.Size, c.N);
        const std::string name =
            std::to_string(c.Enemy) + "/" + std::to_string(c.Size) + "/" + std::to_string(c.N);
        if (c.Block < 0)
        {
            EXPECT_EQ(f->FaultCode, 13) << name;
            EXPECT_EQ(read, 0u) << name;
            for (const FEnemyAiMemory& m : f->EnemyScripts)
                EXPECT_EQ(m.Variables, (std::array<std::uint8_t, 48>{})) << name;
            continue;
        }
        EXPECT_EQ(f->FaultCode, 0) << name;
        // The full mask for size 4 is a separate case because shifting a 32-bit value by 32 is
        // undefined in C++. Size 1 gives 0xFF and size 2 gives 0xFFFF.
        const std::uint32_t mask = c.Size == 4 ? 0xFFFFFFFFu : (1u << (8 * c.Size)) - 1;
        EXPECT_EQ(read, 0xA1B2C3D4u & mask) << name;
        // 0xD4 is the low byte of the value written, so finding it at the first address proves
        // low-byte-first storage. Subtracting 16 turns the block offset into an index of
        // Variables.
        EXPECT_EQ(f->EnemyScripts[c.Block].Variables[c.Byte - 16], 0xD4) << name;
    }

    // In a script the refusal stops the run.
    FAiScriptAssembler script;
    // Byte variable 16 of enemy 0 is at 48 + 16 = 64, the first byte of enemy 1's block. The
    // second write would succeed on its own, so byte 1 staying 0 shows that nothing runs after the
    // fault.
    script.Op(AiOp::SetByte, 16, 9).Op(AiOp::SetByte, 1, 1).End();
    FAiRun run(script);
    run.Run();
    EXPECT_EQ(run.F->FaultCode, 13);
    EXPECT_EQ(run.Byte(1), 0);
    EXPECT_EQ(run.F->EnemyScripts[1].Variables[0], 0); // enemy 1's entry words are not variables
}

// Opcodes 8 + k work on bytes and 16 + k on words with the same k: 0 adds, 1 subtracts, 2
// multiplies, 3 divides, 4 takes the remainder, 5 ANDs and 7 XORs. Results clamp instead of
// wrapping: 200 + 100 gives 255, 5 - 9 gives 0 and 20 * 20 = 400 gives 255. Division by 0 gives
// the largest value of the size, and a remainder by 0 leaves the first value. None of this raises
// a fault.
TEST(EnemyAiScriptTest, ByteAndWordOperationsSaturateAndTakeZeroDivisors)
{
    struct FCase
    {
        std::uint8_t Op;
        std::uint16_t First;
        std::uint16_t Second;
        std::uint16_t Expected;
    };
    const FCase cases[] = {
        {8 + 3, 200, 0, 255},      {8 + 4, 200, 0, 200},
        {8 + 0, 200, 100, 255},    {8 + 1, 5, 9, 0},
        {8 + 2, 20, 20, 255},      {8 + 3, 200, 7, 28},
        {8 + 7, 0xF0, 0x3C, 0xCC}, {16 + 4, 1234, 0, 1234},
        {16 + 3, 1234, 0, 0xFFFF}, {16 + 0, 65000, 1000, 65535},
        {16 + 1, 10, 11, 0},       {16 + 2, 300, 300, 65535},
        {16 + 4, 1000, 7, 6},      {16 + 5, 0xFF0F, 0x0FF0, 0x0F00},
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        // The opcode alone decides the width: the byte operations tested end at 8 + 7 = 15, and
        // the word ones start at 16.
        const bool byte = c.Op < 16;
        if (byte)
            script.Op(AiOp::SetByte, 2, static_cast<std::uint8_t>(c.First))
                .Op(c.Op, 2, static_cast<std::uint8_t>(c.Second));
        else
            script.OpWord(AiOp::SetWord, 2, c.First).OpWord(c.Op, 2, c.Second);
        script.End();
        FAiRun run(script);
        run.Run();
        EXPECT_EQ(run.F->FaultCode, 0) << int(c.Op);
        EXPECT_EQ(byte ? run.Byte(2) : run.Word(2), c.Expected)
            << int(c.Op) << " " << c.First << " " << c.Second;
    }
}

// The slot comes from a mask held in a word variable, and an empty mask stands for slot 11, which
// has no combatant. The three cases therefore end in three different ways: refused without a fault
// but with a change to the command list, written, and stopped by fault 11.
TEST(EnemyAiScriptTest, PropertyWritesRefusePartySlots)
{
    // Op 43: byte property 1 (Kind) of the slot that word 0 names = byte 4 (= 9).
    struct FCase
    {
        std::uint16_t Mask;
        std::uint8_t Count;
        std::uint8_t FirstKind;
        std::uint8_t Fault;
    };
    // The runs start with a count of 5. The refusal raises it to 6 although it is entry 0 whose
    // kind turns to 32; the other two leave both the count and entry 0 alone.
    const FCase cases[] = {
        {1u << 1, 6, 32, 0}, // a party slot: refused, the first command becomes 32
        {1u << 4, 5, 0, 0},  // an enemy slot: written
        {0, 5, 0, 11},       // no slot: 11
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        script.Op(AiOp::SetByte, 4, 9)
            .OpWord(AiOp::SetWord, 0, c.Mask)
            .Op(AiOp::PutByteProperty, 4, 1, 0)
            .End();
        FAiRun run(script);
        // Both slots start with a kind that is neither 0 nor the 9 being written, so an unwanted
        // write to either one is visible.
        run.F.Place(1).Kind = 3;
        run.F.Place(4).Kind = 3;
        EXPECT_EQ(run.Run(5), c.Count) << c.Mask;
        EXPECT_EQ(run.F->FaultCode, c.Fault) << c.Mask;
        EXPECT_EQ(run.F->EnemyScriptExtra[0], c.FirstKind) << c.Mask;
        EXPECT_EQ(run.F->Combatants[1].Kind, 3) << c.Mask;
        EXPECT_EQ(run.F->Combatants[4].Kind, c.Mask == (1u << 4) ? 9 : 3) << c.Mask;
    }
}

TEST(EnemyAiScriptTest, WordPropertiesOfNoSlotReadZeroWithTheRuleOfSlot11)
{
    struct FCase
    {
        std::uint8_t Property;
        std::uint8_t Fault;
    };
    // These values sit on the limits: with no slot, properties up to 7 read as 0, from 8 to 23
    // they are fault 11, and 24 is no property at all and gives fault 17.
    const FCase cases[] = {{0, 0}, {1, 0}, {7, 0}, {8, 11}, {21, 11}, {23, 11}, {24, 17}};
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        // Word 0 is never set, so its mask is empty and names no slot. The 0x1234 in the
        // destination separates a real read of 0 from a fault, which leaves the word untouched.
        script.OpWord(AiOp::SetWord, 1, 0x1234).Op(AiOp::GetWordProperty, 1, c.Property, 0).End();
        FAiRun run(script);
        run.Run();
        EXPECT_EQ(run.F->FaultCode, c.Fault) << int(c.Property);
        EXPECT_EQ(run.Word(1), c.Fault == 0 ? 0 : 0x1234) << int(c.Property);
    }
    // A byte property of no slot is always fault 11; a present slot's word property reads its field.
    FRulesFixture f;
    EXPECT_EQ(f->ReadAiByteProperty(11, 1), 0);
    EXPECT_EQ(f->FaultCode, 11);
    FRulesFixture g;
    g.Place(5).Hp = 777;
    EXPECT_EQ(g->ReadAiWordProperty(5, 1), 777);
    EXPECT_EQ(g->FaultCode, 0);
}

// The number of draws matters as much as the values, since a draw too many or too few would shift
// the random numbers that come after it. An operation with one possible outcome must leave the
// seed alone.
TEST(EnemyAiScriptTest, RandomWordsAndListDrawsDrawOnlyWhenThereIsAChoice)
{
    struct FCase
    {
        std::string Name;
        FAiScriptAssembler Script;
        std::uint32_t Draws;
    };
    std::vector<FCase> cases;
    cases.push_back({"op 63, N = 0", FAiScriptAssembler{}.OpWord(AiOp::RandomWord, 1, 0).End(), 0});
    cases.push_back({"op 63, N = 1", FAiScriptAssembler{}.OpWord(AiOp::RandomWord, 1, 1).End(), 1});
    cases.push_back({"op 63, N = 0xFFFF", FAiScriptAssembler{}.OpWord(AiOp::RandomWord, 1, 0xFFFF).End(), 1});
    cases.push_back({"op 62, B = 0", FAiScriptAssembler{}.Op(AiOp::RandomByte, 1, 0).End(), 0});
    cases.push_back({"op 84, one candidate", FAiScriptAssembler{}.Op(AiOp::DrawByKind, 1, 6).End(), 0});
    cases.push_back({"op 84, two candidates", FAiScriptAssembler{}.Op(AiOp::DrawByKind, 1, 9).End(), 1});
    const std::uint32_t seed = 4321;
    for (FCase& c : cases)
    {
        FAiRun run(c.Script, seed);
        // All six cases share this layout. Kind 6 has one holder and kind 9 has two, one in a
        // party slot and one in an enemy slot, so the draw by kind spans both sides.
        run.F.Place(1).Kind = 9;
        run.F.Place(5).Kind = 6;
        run.F.Place(7).Kind = 9;
        run.Run();
        EXPECT_EQ(run.F->FaultCode, 0) << c.Name;
        EXPECT_EQ(run.F.Seed, SeedAfterDraws(seed, c.Draws)) << c.Name;
    }
    // The values: r mod (N + 1), r itself for 0xFFFF, the one candidate's bit, the drawn candidate's.
    const std::uint32_t r = NthDraw(seed, 1);
    FAiRun one(FAiScriptAssembler{}.OpWord(AiOp::RandomWord, 1, 1).End(), seed);
    one.Run();
    EXPECT_EQ(one.Word(1), r % 2);
    FAiRun all(FAiScriptAssembler{}.OpWord(AiOp::RandomWord, 1, 0xFFFF).End(), seed);
    all.Run();
    // With N = 0xFFFF the word is the raw draw, which amounts to r mod 0x10000 for a 16-bit r.
    EXPECT_EQ(all.Word(1), r);
    FAiRun single(FAiScriptAssembler{}.Op(AiOp::DrawByKind, 1, 6).End(), seed);
    single.F.Place(5).Kind = 6;
    single.F.Place(6).Kind = 6;
    // Slot 6 has the right kind as well, but this status removes it from the candidates. Slot 5 is
    // then chosen without a draw.
    single.F->Combatants[6].Status() = 0x4000; // out of the count
    single.Run();
    EXPECT_EQ(single.Word(1), 1u << 5);
    FAiRun pair(FAiScriptAssembler{}.Op(AiOp::DrawByKind, 1, 9).End(), seed);
    pair.F.Place(1).Kind = 9;
    pair.F.Place(7).Kind = 9;
    pair.Run();
    // RandomBetween advances the seed it is given, so the expectation works on a copy. Candidates
    // are ordered by slot: a draw of 0 means slot 1 and a draw of 1 means slot 7.
    std::uint32_t s = seed;
    EXPECT_EQ(pair.Word(1), RandomBetween(s, 0, 1) == 0 ? 1u << 1 : 1u << 7);
}

// The list has 256 bytes, 32 entries of 8. Byte and word writes go to 8 * count plus their offset,
// and writing the kind at offset 0 completes the entry and moves the count on. Anything that would
// touch byte 256 is fault 15 and leaves the count as it was.
TEST(EnemyAiScriptTest, CommandListWritesCompleteEntriesAndStopPast255)
{
    // 32 entries of kind 3 with their word 1 = 0x100 + k, written word first.
    FAiScriptAssembler full;
    for (std::uint8_t k = 0; k < 32; ++k)
        full.Op(AiOp::CommandWord, 4, k, 1).Op(AiOp::CommandByte, 0, 3);
    full.End();
    FAiRun run(full);
    EXPECT_EQ(run.Run(), 32);
    EXPECT_EQ(run.F->FaultCode, 0);
    for (std::size_t k = 0; k < 32; ++k)
    {
        EXPECT_EQ(run.F->EnemyScriptExtra[8 * k], 3) << k;
        EXPECT_EQ(run.F->EnemyScriptExtra[8 * k + 4], k) << k;
        EXPECT_EQ(run.F->EnemyScriptExtra[8 * k + 5], 1) << k;
    }

    struct FCase
    {
        std::string Name;
        FAiScriptAssembler Script;
        std::uint8_t Count;
        std::uint8_t Fault;
    };
    std::vector<FCase> cases;
    cases.push_back({"a 33rd kind", FAiScriptAssembler{}.Op(AiOp::CommandByte, 0, 3).End(), 32, 15});
    cases.push_back({"a raw 33rd entry", FAiScriptAssembler{}.Op(120, 1, 2, 3).End(), 32, 15});
    // Offset 7 in entry 31 is 8 * 31 + 7 = 255. A word there needs bytes 255 and 256, so it is
    // refused, while the single byte in the next case still fits. That byte is not a kind, so the
    // count stays at 31.
    cases.push_back(
        {"a word at 255", FAiScriptAssembler{}.Op(AiOp::CommandWord, 255 - 248, 1, 2).End(), 31, 15});
    cases.push_back({"the last byte", FAiScriptAssembler{}.Op(AiOp::CommandByte, 7, 9).End(), 31, 0});
    for (FCase& c : cases)
    {
        FAiRun r(c.Script);
        EXPECT_EQ(r.Run(c.Count), c.Count) << c.Name;
        EXPECT_EQ(r.F->FaultCode, c.Fault) << c.Name;
    }

    // A raw entry: 128, the opcode and its operands, and the count moves on.
    FAiRun raw(FAiScriptAssembler{}.Op(117, 4, 5, 6).Op(AiOp::Raw, 7, 8, 9).End());
    // Starting from a count of 2, the first raw entry begins at byte 8 * 2 = 16 and the second at
    // 8 * 3 = 24, which leaves the count at 4.
    EXPECT_EQ(raw.Run(2), 4);
    EXPECT_EQ((std::array<std::uint8_t, 5>{raw.F->EnemyScriptExtra[16], raw.F->EnemyScriptExtra[17],
                                           raw.F->EnemyScriptExtra[18], raw.F->EnemyScriptExtra[19],
                                           raw.F->EnemyScriptExtra[20]}),
              (std::array<std::uint8_t, 5>{128, 117, 4, 5, 6}));
    EXPECT_EQ(raw.F->EnemyScriptExtra[24], 128);
    EXPECT_EQ(raw.F->EnemyScriptExtra[25], 0);
}

// The best value so far is kept in an unsigned byte that starts at 255, while the counters are
// signed 16-bit values. A counter replaces the best when it is less than or equal to it, so the
// later of two equals wins. If none ever passes, as with 300 and 260, the answer falls back to
// slot 0. A negative counter passes the test but is stored modulo 256, so -5 becomes 251.
TEST(EnemyAiScriptTest, LowestCountdownComparesSignedCountersWithAByteBest)
{
    struct FCase
    {
        std::int16_t First;
        std::int16_t Second;
        std::uint16_t Expected;
    };
    const FCase cases[] = {
        {300, 40, 1u << 1},                     // 300 <= 255 fails; 40 replaces
        {300, 260, 1u << 0},                    // neither: slot 0's bit
        {40, 300, 1u << 0},  {40, 40, 1u << 1}, // the last of equals
        {-5, 250, 1u << 1},                     // -5 keeps 251 as the best: 250 replaces it
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        script.Op(AiOp::LowestCountdownMember, 2, 0).End();
        FAiRun run(script);
        run.F.Place(0);
        run.F.Place(1);
        run.F->Countdown[0] = c.First;
        run.F->Countdown[1] = c.Second;
        // At 0 this counter would beat the others in most of the cases if presence were not
        // checked.
        run.F->Countdown[2] = 0; // not present: not a candidate
        run.Run();
        EXPECT_EQ(run.F->FaultCode, 0);
        EXPECT_EQ(run.Word(2), c.Expected) << c.First << "/" << c.Second;
    }
}

TEST(EnemyAiScriptTest, TheFirstFightOfBattle64KeepsItsCamera)
{
    // Type 0's script lies at 2,994 of the scene file: its body's instruction 26 is at 3,106.
    struct FCase
    {
        std::string Name;
        std::uint8_t Battle;
        std::uint8_t Switch;
        std::size_t Padding;
        std::uint8_t Expected;
    };
    // With the switch on, a command write stores 1 in Tail[1] when both battle and script offset
    // match, and 0 otherwise. An instruction has 4 bytes and the body starts 8 bytes into the
    // script, so 26 paddings give 2,994 + 8 + 104 = 3,106 and 25 give 3,102.
    const FCase cases[] = {
        {"repaired", 64, 1, 26, 1},
        {"another battle", 65, 1, 26, 0},
        {"another offset", 64, 1, 25, 0},
        {"switch off (and no other reason to write)", 64, 0, 26, 0xEE},
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        script.Padding(c.Padding).Op(AiOp::CommandByte, 0, 1, 0).End();
        FAiRun run(script);
        // The expectations rest on an absolute file offset. If the scene layout moves, the test
        // stops here instead of failing in a misleading way further down.
        ASSERT_EQ(SceneScriptOffset(run.Spec, 0), 2994);
        run.F->Formation.Record()[0] = c.Battle;
        SetEtherSwitchOne(run.F.Rules(), c.Switch);
        // A value that is neither 0 nor 1, so that "not written" can be told from "written as 0".
        run.F->SlotByteBlock.Tail[1] = 0xEE;
        EXPECT_EQ(run.Run(), 1) << c.Name;
        EXPECT_EQ(run.F->SlotByteBlock.Tail[1], c.Expected) << c.Name;
    }
}

// The repair needs four things together: the switch on, battle 63, character 1 in the enemy's
// slot, and B = 1. Each of the other cases breaks exactly one of them and must fall back to the
// ability record.
TEST(EnemyAiScriptTest, TheSecondFormOfBattle63TakesItsGearHp)
{
    // Op 47 with no slot named, B = 1 or 0: into ability record 3 unless the repair applies.
    struct FCase
    {
        std::string Name;
        std::uint8_t Fix;
        std::uint8_t Battle;
        std::uint8_t Character;
        std::uint8_t B;
        bool Own;
    };
    const FCase cases[] = {
        {"repaired", 1, 63, 1, 1, true},        {"fix off", 0, 63, 1, 1, false},
        {"another battle", 1, 62, 1, 1, false}, {"another enemy", 1, 63, 2, 1, false},
        {"the maximum", 1, 63, 1, 0, false},
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        // Word 0 is emptied so that no slot is named, and op 6 loads word 1 low byte first, giving
        // 0x1234.
        script.OpWord(AiOp::SetWord, 0, 0).Op(6, 1, 0x34, 0x12).Op(AiOp::PutGearHp, 1, c.B, 0).End();
        FAiRun run(script);
        run.F->Formation.Record()[0] = c.Battle;
        run.F.SetBattleSwitch(BattleFix::ZentharSecondFormHp, c.Fix);
        run.F->Slots[3].Character = c.Character;
        run.Run();
        // Gear HP is kept in the variable in units of 16, so 0x1234 becomes 0x12340. This no
        // longer fits in a word, and with B = 0 it is split into 0x2340 in Word8 and 1 in Word10.
        const std::uint32_t value = 0x1234u * 16;
        EXPECT_EQ(run.F->FaultCode, 0) << c.Name;
        EXPECT_EQ(run.F->Combatants[3].GearHp, c.Own ? value : 0u) << c.Name;
        const FAbilityRecord& q = run.F->Abilities[3];
        EXPECT_EQ(q.Long4, !c.Own && c.B == 1 ? value : 0u) << c.Name;
        EXPECT_EQ(q.Word8, c.B == 0 ? (value & 0xFFFF) : 0u) << c.Name;
        EXPECT_EQ(q.Word10, c.B == 0 ? (value >> 16) : 0u) << c.Name;
    }
}

// Each condition is run in front of a single write to byte 1, so that byte shows whether it held.
// A faulting condition stops the run, and byte 1 stays 0 there too, which is why those rows expect
// false together with a fault.
TEST(EnemyAiScriptTest, SlotAndFormationConditions)
{
    struct FCase
    {
        std::string Name;
        FAiInstructionSpec Condition;
        std::function<void(FRulesFixture&)> Prepare;
        bool True;
        std::uint8_t Fault;
    };
    const auto none = [](FRulesFixture&) {};
    // Several rows sit on a limit. Cell 31 is the last valid one and 32 is fault 8. Mask 0x7FC has
    // bits 2 to 10 set, so only members 0 and 1 are missing. For 152, mask 31 holds and 32 does
    // not. Hidden = 0x81 shows that 0x80 counts even with other bits set. In the 148 row
    // 0x80000000 is above 0 only as an unsigned number; read as signed it would be below.
    const std::vector<FCase> cases = {
        {"149 fallen", {149, 4}, [](FRulesFixture& f) { f.Place(4).Status() = 0x8000; }, true, 0},
        {"149 standing", {149, 4}, [](FRulesFixture& f) { f.Place(4).Status() = 0x4000; }, false, 0},
        {"149 slot 11", {149, 11}, none, false, 11},
        {"150 empty cell", {150, 31}, none, true, 0},
        {"150 taken cell", {150, 9}, [](FRulesFixture& f) { f->PositionCells[9].Count = 1; }, false, 0},
        {"150 cell 32", {150, 32}, none, false, 8},
        {"151 members 0 and 1 unable", {151}, [](FRulesFixture& f) { f->AbleMask = 0x7FC; }, true, 0},
        {"151 member 1 able", {151}, [](FRulesFixture& f) { f->AbleMask = 0x2; }, false, 0},
        {"152 mask 31", {152}, [](FRulesFixture& f) { f->AbleMask = 31; }, true, 0},
        {"152 an enemy shown", {152}, [](FRulesFixture& f) { f->AbleMask = 32; }, false, 0},
        {"152 every enemy hidden",
         {152},
         [](FRulesFixture& f)
         {
             f->AbleMask = 0x7FF;
             // Slots 3 to 10 are the eight enemies; slots 0 to 2 belong to the party.
             for (std::size_t s = 3; s < 11; ++s)
                 f->Slots[s].Hidden = 0x80;
         },
         true,
         0},
        {"155 hidden itself", {155}, [](FRulesFixture& f) { f->Slots[3].Hidden = 0x81; }, true, 0},
        {"155 shown", {155}, none, false, 0},
        {"147 dwords equal", {147, 0, 1}, none, true, 0},
        {"148 dword 0 above dword 1",
         {148, 0, 1},
         [](FRulesFixture& f) { f->WriteAiVariable(0, 4, 0, 0x80000000u); },
         false,
         0},
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        // The closing True condition gives a false block somewhere to land. Without it the skip
        // would run off the script and end in fault 14, hiding the result of the condition under
        // test.
        script.If(c.Condition.Op, c.Condition.A, c.Condition.B, c.Condition.C)
            .Op(AiOp::SetByte, 1, 1)
            .If(AiOp::True)
            .End();
        FAiRun run(script);
        c.Prepare(run.F);
        run.Run();
        EXPECT_EQ(run.F->FaultCode, c.Fault) << c.Name;
        EXPECT_EQ(run.Byte(1), c.True ? 1 : 0) << c.Name;
    }
}

TEST(EnemyAiScriptTest, TargetChoicesAndCounts)
{
    // Party: 0 (HP 50, cell 1), 1 (HP 30, cell 2, in its gear with gear HP 900), 2 (HP 30, cell 1, out of
    // reach). Enemies: 3 itself (HP 500, cell 1), 4 (HP 200, cell 1), 5 (HP 200, cell 2, hidden), 6 fallen.
    const auto prepare = [](FRulesFixture& f)
    {
        FCombatant& a = f.Place(0);
        a.Hp = 50;
        f->Slots[0].Cell = 1;
        FCombatant& b = f.Place(1);
        b.Hp = 30;
        b.GearHp = 900;
        f.SetInGear(1, true);
        f->Slots[1].Cell = 2;
        // Member 2 ties with member 1 on HP. The 0x20 in its word property 6 puts it out of reach:
        // op 71 with B = 1 still takes it, and as the later of the two equals it wins, while B = 0
        // leaves member 1.
        FCombatant& c = f.Place(2);
        c.Hp = 30;
        *CombatantWordProperty(c, 6) = 0x20;
        f->Slots[2].Cell = 1;
        f->Combatants[3].Hp = 500;
        f->Slots[3].Cell = 1;
        f.Place(4).Hp = 200;
        f->Slots[4].Cell = 1;
        f.Place(5).Hp = 200;
        f->Slots[5].Cell = 2;
        f->Slots[5].Hidden = 0x80;
        f.Place(6).Status() = 0x8000;
        // The two lists run in parallel: the entry of the first that holds item 17 gives the
        // position of its amount, 6, in the second.
        f->ItemLists[0][3] = 17;
        f->ItemLists[1][3] = 6;
    };
    struct FCase
    {
        std::string Name;
        FAiInstructionSpec Op;
        bool Byte; // the result is byte[2], else word[2]
        std::uint32_t Expected;
    };
    // The counts follow from the layout. Op 76 finds members 0 and 2 in cell 1 but drops 2 for
    // reach, giving 1. Op 77 finds 3 and 4, giving 2. Op 89 leaves out hidden 5 and fallen 6, also
    // giving 2. Op 72 settles on 4 because 5, with the same HP, is hidden.
    const std::vector<FCase> cases = {
        {"71 lowest HP, last of equals (reach)", {71, 2, 1}, false, 1u << 2},
        {"71 lowest HP without reach", {71, 2, 0}, false, 1u << 1},
        {"72 lowest enemy HP", {72, 2, 0}, false, 1u << 4},
        {"90 lowest gear HP", {90, 2, 0}, false, 1u << 1},
        {"76 members in cell 1 (reach 0)", {76, 2, 1}, true, 1},
        {"77 enemies in cell 1", {77, 2, 1}, true, 2},
        {"81 item 17", {81, 2, 17}, true, 6},
        {"81 an item not listed", {81, 2, 18}, true, 0},
        {"88 members below 0x4000", {88, 2}, true, 3},
        {"89 enemies present and shown", {89, 2}, true, 2},
        {"100 itself", {100, 2}, false, 1u << 3},
        {"101 the present party", {101, 2, 0}, false, 0b111},
        {"101 in a gear", {101, 2, 1}, false, 0b010},
        {"101 on foot", {101, 2, 2}, false, 0b101},
        {"102 the present enemies", {102, 2, 0}, false, 0b11000},
        {"86 a hidden enemy", {86, 2, 0}, false, 1u << 5},
        {"66 enemies on foot in its cell: itself and 4", {66, 2, 0}, false, 0}, // drawn below
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        // Word 2 starts with a value that matches none of the results, so an operation that stores
        // nothing is noticed. Byte 2 is separate storage and starts at 0.
        script.OpWord(AiOp::SetWord, 2, 0xAAAA).Op(c.Op.Op, c.Op.A, c.Op.B, c.Op.C).End();
        FAiRun run(script, 99);
        prepare(run.F);
        run.Run();
        EXPECT_EQ(run.F->FaultCode, 0) << c.Name;
        if (c.Op.Op == 66)
        {
            // Two enemies qualify, so the result depends on the seed. Repeating the one draw from
            // the same seed tells which: 0 means slot 3, 1 means slot 4.
            std::uint32_t seed = 99;
            EXPECT_EQ(run.Word(2), RandomBetween(seed, 0, 1) == 0 ? 1u << 3 : 1u << 4) << c.Name;
            continue;
        }
        EXPECT_EQ(c.Byte ? run.Byte(2) : run.Word(2), c.Expected) << c.Name;
    }
}

// The operation draws a member from 0 to 2 again and again until one passes or all three have been
// tried. A member drawn twice costs a draw each time, so the number of draws varies with the seed.
TEST(EnemyAiScriptTest, APartyDrawTriesEveryMemberOnce)
{
    // Op 64 (on foot, targetable): only member 2 passes; with none passing the word stays 0.
    for (const bool anyone : {true, false})
    {
        FAiScriptAssembler script;
        script.OpWord(AiOp::SetWord, 2, 0xAAAA).Op(64, 2, 0).End();
        FAiRun run(script, 5);
        // Member 0 fails through its status and member 1 by being in a gear, so whether the draw
        // can succeed hangs on member 2 alone.
        run.F.Place(0).Status() = 0x0002;
        run.F.Place(1);
        run.F.SetInGear(1, true);
        if (anyone)
            run.F.Place(2);
        run.Run();
        std::uint32_t seed = 5;
        std::array<bool, 3> tried{};
        std::uint16_t expected = 0;
        // A model of the expected loop, run on its own copy of the seed. It stops at the first
        // passing member or once all three are marked, and leaves `seed` where the script's run
        // must leave it.
        while (!(tried[0] && tried[1] && tried[2]))
        {
            const std::uint8_t k = RandomBetween(seed, 0, 2);
            if (anyone && k == 2)
            {
                expected = 1u << 2;
                break;
            }
            tried[k] = true;
        }
        EXPECT_EQ(run.Word(2), expected) << anyone;
        // Comparing the seeds checks the repeated draws as well, which the chosen member alone
        // would not reveal.
        EXPECT_EQ(run.F.Seed, seed) << anyone;
    }
}

TEST(EnemyAiScriptTest, SpecialInstructionsAndTheirFaults)
{
    struct FCase
    {
        std::string Name;
        FAiInstructionSpec Op;
        bool EventScript;
        std::uint8_t Fault;
    };
    // The valid and the refused operands sit next to each other: shared word 15 against 16, route
    // row 7 against 8, bit 10 against 16. Op 112 depends on an event script being there, not on
    // its operands, and is fault 18 without one.
    const std::vector<FCase> cases = {
        {"112 with an event script", {112, 40, 9}, true, 0},
        {"112 without", {112, 40, 9}, false, 18},
        {"113 bit 10 set", {113, 3, 1}, false, 0},
        {"113 bit 16", {113, 9, 1}, false, 17},
        {"114 route cell (7, 6)", {114, 7, 6, 0x5A}, false, 0},
        {"114 row 8", {114, 8, 0, 1}, false, 8},
        {"7 shared word 15", {7, 15, 200}, false, 0},
        {"7 shared word 16", {7, 16, 200}, false, 17},
        {"48 shared word 16", {48, 1, 16}, false, 17},
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        script.OpWord(AiOp::SetWord, 1, 0x1111).Op(c.Op.Op, c.Op.A, c.Op.B, c.Op.C).End();
        FAiRun run(script);
        const std::array<std::uint8_t, 4> eventBytes{1, 2, 3, 4};
        // The bytes only have to exist for op 112 to go ahead. The span points at the local array,
        // which lives until the end of this pass of the loop and so outlasts the run.
        if (c.EventScript)
            run.F->Events.Script = FByteSpan(eventBytes);
        run.F.Place(0).CommandBits = 0x0001;
        run.F.Place(2);
        run.Run();
        EXPECT_EQ(run.F->FaultCode, c.Fault) << c.Name;
        if (c.Op.Op == 112)
        {
            EXPECT_EQ(run.F->EventVariables[40], c.EventScript ? 9 : 0) << c.Name;
        }
        if (c.Op.Op == 113)
        {
            // Bits are counted from the top of the word, so bit 10 is 0x8000 >> 10 = 0x0020. It is
            // added to what member 0 already had, giving 0x0021, and member 2 gets it too. A
            // refused bit changes neither.
            EXPECT_EQ(run.F->Combatants[0].CommandBits, c.Fault == 0 ? 0x0021 : 0x0001) << c.Name;
            EXPECT_EQ(run.F->Combatants[2].CommandBits, c.Fault == 0 ? 0x0020 : 0) << c.Name;
        }
        if (c.Op.Op == 114 && c.Fault == 0)
        {
            EXPECT_EQ(run.F->Stage.GetStageCell(7, 6, 0), std::optional<std::uint8_t>(0x5A)) << c.Name;
        }
        if (c.Op.Op == 7)
        {
            EXPECT_EQ(run.F.ScriptWords[15], c.Fault == 0 ? 200 : 0) << c.Name;
        }
        if (c.Op.Op == 48)
        {
            // Unlike a faulting word property read, which keeps the destination, this one stores 0
            // over the 0x1111 set at the start.
            EXPECT_EQ(run.Word(1), 0) << c.Name;
        }
    }
}

// The route table has 8 by 8 records of 8 bytes from byte 320 of the stage record, indexed by own
// cell and then target cell. Either index past 7 is fault 8, and the destination keeps its 0xEE.
TEST(EnemyAiScriptTest, RouteCellsOfTheNamedSlotsCell)
{
    // Op 78: byte 0 of route cell (own cell, the cell of the slot word[1] names).
    struct FCase
    {
        std::string Name;
        std::uint16_t Mask;
        std::uint8_t OwnCell;
        std::uint8_t Expected;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {"slot 4 in cell 6", 1u << 4, 2, 0x26, 0},
        {"no slot: record 0's first byte (5)", 0, 2, 0x25, 0},
        {"a named cell past 7", 1u << 5, 2, 0xEE, 8},
        {"its own cell past 7", 1u << 4, 8, 0xEE, 8},
    };
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        script.Op(AiOp::SetByte, 2, 0xEE).OpWord(AiOp::SetWord, 1, c.Mask).Op(78, 2, 1).End();
        FAiRun run(script);
        // Each record's first byte encodes its own indices, so the value read tells which record
        // was used: from cell 2 to cell 6 it is 16 * 2 + 6 = 0x26.
        for (std::uint32_t from = 0; from < 8; ++from)
            for (std::uint32_t to = 0; to < 8; ++to)
                run.F->Stage.Record()[320 + 64 * from + 8 * to] = static_cast<std::uint8_t>(16 * from + to);
        run.F->Slots[3].Cell = c.OwnCell;
        run.F.Place(4);
        run.F->Slots[4].Cell = 6;
        run.F.Place(5);
        run.F->Slots[5].Cell = 8;
        // With no slot named, the target cell is taken from here. Only the low byte, 5, counts,
        // giving 16 * 2 + 5 = 0x25; the 1 in the high byte would push the index past 7 if it were
        // used.
        run.F->Performances[0].Amount16[0] = 0x0105;
        run.Run();
        EXPECT_EQ(run.F->FaultCode, c.Fault) << c.Name;
        EXPECT_EQ(run.Byte(2), c.Expected) << c.Name;
    }
}

TEST(EnemyAiScriptTest, Opcode98IsReportedAndForcedNextTakesTheLowestBit)
{
    struct FCase
    {
        std::uint16_t Mask;
        std::uint8_t Forced;
    };
    // The stored value is the slot number plus one. In 0x0030 bits 4 and 5 are set, the lower one
    // wins, and 4 + 1 = 5. An empty mask gives slot 11 and so 12, without a fault.
    const FCase cases[] = {{0x0030, 5}, {0, 12}};
    for (const FCase& c : cases)
    {
        FAiScriptAssembler script;
        script.OpWord(AiOp::SetWord, 3, c.Mask).Op(AiOp::Passed).Op(AiOp::ForceNext, 3).End();
        FAiRun run(script);
        std::uint8_t passed = 0;
        // Neither operation adds a command, so the count of 4 comes back unchanged.
        EXPECT_EQ(run.Run(4, &passed), 4);
        EXPECT_EQ(passed, 1);
        EXPECT_EQ(run.F->ForcedNext, c.Forced);
        EXPECT_EQ(run.F->FaultCode, 0);
    }
}

} // namespace
} // namespace Varnoth
