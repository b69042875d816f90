#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/state/GameState.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// Variables 0x80 (-20), 0x82 (unsigned, 65,516), 0x84 (0x0500), 0x86 (-1) and 0x88 (0x0105).
constexpr std::uint16_t VarMinus20 = 0x80;
constexpr std::uint16_t VarUnsigned65516 = 0x82;
constexpr std::uint16_t VarList5 = 0x84;
constexpr std::uint16_t VarMinusOne = 0x86;
constexpr std::uint16_t VarItem105 = 0x88;
// A variable address past the variables (fault 4).
constexpr std::uint16_t VarPastEnd = 0x7FFE;

// One actor running the code from offset 0 with a game state of empty lists and no money; each Step is
// one run of budget 1.
struct FRunner
{
    explicit FRunner(const Support::FScriptAssembler& code) : Field(1, Assemble(code), {}, {VarUnsigned65516})
    {
        Field.WithGameState();
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        Word(VarMinus20) = 0xFFEC;
        Word(VarUnsigned65516) = 0xFFEC;
        Word(VarList5) = 0x0500;
        Word(VarMinusOne) = 0xFFFF;
        Word(VarItem105) = 0x0105;
    }
    FFieldState& State() { return *Field.State; }
    FGameState& Game() { return Field.Game; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }

    Support::FFieldStateFixture Field;
};

// An item list entry: its index, item number and count.
struct FEntry
{
    std::size_t Index = 0;
    std::uint8_t Item = 0;
    std::uint8_t Count = 0;
};

// A list's items and counts, to compare whole.
struct FList
{
    FBytes Items;
    FBytes Counts;
    friend bool operator==(const FList&, const FList&) = default;
};
FList ListOf(const FGameState& game, std::int32_t list)
{
    const FByteSpan items = GetStateSpan(game, list);
    const FByteSpan counts = GetStateSpanAlt(game, list);
    return {FBytes(items.begin(), items.end()), FBytes(counts.begin(), counts.end())};
}
void Write(FGameState& game, std::int32_t list, const std::vector<FEntry>& entries)
{
    for (const FEntry& e : entries)
        Support::SetStateItem(game, list, e.Index, e.Item, e.Count);
}
// Every entry of the list another item (200), one of each.
void Fill(FGameState& game, std::int32_t list)
{
    for (std::size_t k = 0; k < GetStateSpan(game, list).size(); ++k)
        Support::SetStateItem(game, list, k, 200, 1);
}

// Every opcode of the family with operands of 0 (each jump aimed at the next instruction) and a game
// state: it completes in one step by its decoded length and does not yield.
TEST(FieldMoneyOpcodesTest, EveryOpcodeAdvancesByItsLengthOnNeutralInput)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
    };
    const FCase cases[] = {
        {"AddMoney", {Imm(0)}},     {"IfMoney", {0, 7}},    {"GetItemCount", {Imm(0), Var(VarMinus20)}},
        {"IfHasItem", {Imm(0), 5}}, {"GiveItem", {Imm(0)}},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FRunner run(code);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), DecodedLength(code)) << c.Mnemonic;
        EXPECT_FALSE(run.State().Yield) << c.Mnemonic;
    }
}

// The sum is taken in 64 bits and held between 0 and 9,999,999: money near or past 2^31 from an edited
// save and a negative sum no longer wrap.
TEST(FieldMoneyOpcodesTest, AddMoneyIsHeldBetween0AndTheCap)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Money;
        Support::FScriptOperand Amount;
        std::uint32_t After;
    };
    const FCase cases[] = {
        {"past the cap", 9999500, Imm(1000), 9999999},
        {"onto the cap", 9999998, Imm(1), 9999999},
        {"at the cap", 9999999, Imm(0), 9999999},
        {"below the cap", 9000000, Imm(32767), 9032767},
        {"a negative variable lowers it", 100, Var(VarMinus20), 80},
        {"below 0 is 0, not about 4.29 billion", 10, Var(VarMinus20), 0},
        {"an unsigned variable adds all its bits", 100, Var(VarUnsigned65516), 65616},
        {"2^31 - 1 and one more", 0x7FFFFFFF, Imm(1), 9999999},
        {"money past 2^31 is not negative", 0xFFFFFFF0, Imm(32767), 9999999},
        {"money past the cap lowered stays at the cap", 20000000, Var(VarMinus20), 9999999},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("AddMoney", {c.Amount}));
        SetGold(run.Game(), c.Money);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(GetGold(run.Game()), c.After) << c.Name;
        EXPECT_EQ(run.Pc(), 3) << c.Name;
    }
}

// Money of at least l goes on, compared unsigned over 32 bits; else the jump.
TEST(FieldMoneyOpcodesTest, IfMoneyComparesUnsigned)
{
    struct FCase
    {
        std::uint32_t Money;
        std::uint32_t Least;
        bool GoesOn;
    };
    const FCase cases[] = {
        {0, 0, true},
        {0xFFFFFFFF, 0, true},
        {0xFFFFFFFE, 0xFFFFFFFF, false},
        {0xFFFFFFFF, 0xFFFFFFFF, true},
        {99, 100, false},
        {100, 100, true},
        {0x80000000, 5, true},
        {5, 0x80000000, false},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("IfMoney", {std::int64_t{c.Least}, Support::Label("short")}).Emit("Hang");
        code.Bind("short").Emit("Hang");
        FRunner run(code);
        SetGold(run.Game(), c.Money);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Money << " against " << c.Least;
        EXPECT_EQ(run.Pc(), c.GoesOn ? 7 : *code.LabelOffset("short")) << c.Money << " against " << c.Least;
    }
}

// The count of the first entry that holds the item with a count; IfHasItem goes on exactly when it is not
// 0. Entries of the item with a count of 0 are passed over.
TEST(FieldMoneyOpcodesTest, ItemCountsAndTests)
{
    struct FCase
    {
        const char* Name;
        std::int32_t List;
        std::vector<FEntry> Entries;
        Support::FScriptOperand Code;
        std::uint16_t Count;
    };
    const FCase cases[] = {
        {"absent", 1, {{0, 7, 3}}, Imm(0x105), 0},
        {"the first entry with a count", 1, {{0, 5, 0}, {3, 5, 12}, {4, 5, 2}}, Imm(0x105), 12},
        {"the first of two", 1, {{0, 5, 4}, {1, 5, 9}}, Imm(0x105), 4},
        {"a count past 99 from a save", 1, {{2, 5, 150}}, Imm(0x105), 150},
        {"item 0 with a count", 0, {{1, 0, 6}}, Imm(0x000), 6},
        {"list 4's item 255", 4, {{149, 255, 1}}, Imm(0x4FF), 1},
        {"another list's entry", 2, {{0, 5, 3}}, Imm(0x105), 0},
        {"a code in a variable", 1, {{0, 5, 8}}, Var(VarItem105), 8},
    };
    for (const FCase& c : cases)
    {
        FRunner count(Instruction("GetItemCount", {c.Code, Var(0x90)}));
        Write(count.Game(), c.List, c.Entries);
        EXPECT_EQ(count.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(count.Word(0x90), c.Count) << c.Name;
        EXPECT_EQ(count.Pc(), 5) << c.Name;

        Support::FScriptAssembler code;
        code.Emit("IfHasItem", {c.Code, Support::Label("lacks")}).Emit("Hang");
        code.Bind("lacks").Emit("Hang");
        FRunner test(code);
        Write(test.Game(), c.List, c.Entries);
        EXPECT_EQ(test.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(test.Pc(), c.Count != 0 ? 5 : *code.LabelOffset("lacks")) << c.Name;
    }
}

// One more of an item held, up to 99 and a count past it left alone (unlike the New Game+'s adding,
// which cuts it to 99); else the first free entry, a count of 0 or an item byte of 0, takes one; a full
// list changes nothing and the instruction still completes. Nothing else of the list changes.
TEST(FieldMoneyOpcodesTest, GiveItem)
{
    struct FCase
    {
        const char* Name;
        std::int32_t List;
        bool Full;
        std::vector<FEntry> Before;
        Support::FScriptOperand Code;
        std::vector<FEntry> Changed;
    };
    const FCase cases[] = {
        {"one more", 1, false, {{0, 5, 3}}, Imm(0x105), {{0, 5, 4}}},
        {"98 becomes 99", 1, false, {{0, 5, 98}}, Imm(0x105), {{0, 5, 99}}},
        {"99 stays", 1, false, {{0, 5, 99}}, Imm(0x105), {}},
        {"150 from a save stays", 1, false, {{0, 5, 150}}, Imm(0x105), {}},
        {"255 does not wrap", 1, false, {{0, 5, 255}}, Imm(0x105), {}},
        {"the first entry with a count",
         1,
         false,
         {{0, 5, 0}, {2, 5, 4}, {3, 5, 7}},
         Imm(0x105),
         {{2, 5, 5}}},
        {"a new item in the first free entry",
         1,
         false,
         {{0, 7, 1}, {1, 255, 0}, {2, 255, 0}},
         Imm(0x105),
         {{1, 5, 1}}},
        {"an item byte of 0 frees its entry", 1, false, {{0, 7, 1}, {1, 0, 6}}, Imm(0x105), {{1, 5, 1}}},
        {"item 0 with a count is held", 1, false, {{0, 7, 1}, {1, 0, 6}}, Imm(0x100), {{1, 0, 7}}},
        {"a full list", 1, true, {}, Imm(0x105), {}},
        {"a full list holding the item", 1, true, {{60, 5, 2}}, Imm(0x105), {{60, 5, 3}}},
        {"the last entry free", 1, true, {{99, 255, 0}}, Imm(0x105), {{99, 5, 1}}},
        {"list 4's item 255", 4, false, {{0, 9, 1}}, Imm(0x4FF), {{1, 255, 1}}},
        {"a code in a variable", 1, false, {}, Var(VarItem105), {{0, 5, 1}}},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("GiveItem", {c.Code}));
        if (c.Full)
            Fill(run.Game(), c.List);
        Write(run.Game(), c.List, c.Before);
        FGameState expected = run.Game();
        Write(expected, c.List, c.Changed);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(ListOf(run.Game(), c.List), ListOf(expected, c.List)) << c.Name;
        EXPECT_TRUE(run.Game() == expected) << c.Name << ": only the list changes";
        EXPECT_EQ(run.Pc(), 3) << c.Name;
    }
}

// A code of 1,280 or more, compared unsigned, is fault 9 with the code >> 8 and the pc stays, the game
// state and the result variable untouched: list 5, and a variable of -1 as 0xFFFFFFFF, list 0xFFFFFF.
TEST(FieldMoneyOpcodesTest, ACodePastList4IsFault9)
{
    struct FCode
    {
        Support::FScriptOperand Code;
        std::int32_t List;
    };
    const FCode codes[] = {
        {Imm(0x0500), 5}, {Var(VarList5), 5}, {Imm(0x7FFF), 0x7F}, {Var(VarMinusOne), 0xFFFFFF}};
    const std::vector<std::vector<Support::FScriptOperand>> tails = {{Var(0x90)}, {0x1234}, {}};
    const char* const mnemonics[] = {"GetItemCount", "IfHasItem", "GiveItem"};
    for (std::size_t m = 0; m < 3; ++m)
        for (const FCode& c : codes)
        {
            std::vector<Support::FScriptOperand> operands = {c.Code};
            operands.insert(operands.end(), tails[m].begin(), tails[m].end());
            FRunner run(Instruction(mnemonics[m], operands));
            run.Word(0x90) = 0xABCD;
            const FGameState before = run.Game();
            EXPECT_EQ(run.Step(), std::uint16_t{0}) << mnemonics[m] << " " << c.List;
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{9, c.List})) << mnemonics[m] << " " << c.List;
            EXPECT_EQ(run.Pc(), 0) << mnemonics[m] << " " << c.List;
            EXPECT_EQ(run.Word(0x90), 0xABCD) << mnemonics[m];
            EXPECT_TRUE(run.Game() == before) << mnemonics[m];
        }
}

// Without a game state every opcode is fault 12 and the pc stays. The item opcodes read their value
// operand before they look for the game state, so a bad variable address there is fault 4 instead; the
// money opcodes look first. A bad result address of GetItemCount is fault 4 after the count, and the pc
// advances.
TEST(FieldMoneyOpcodesTest, FaultsOfTheGameStateAndTheVariables)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        bool GameState;
        FFieldScriptFault Fault;
        std::uint16_t Pc;
    };
    const FCase cases[] = {
        {"AddMoney", "AddMoney", {Imm(5)}, false, {12, 0}, 0},
        {"IfMoney", "IfMoney", {5, 0x1234}, false, {12, 0}, 0},
        {"GetItemCount", "GetItemCount", {Imm(0x105), Var(0x90)}, false, {12, 0}, 0},
        {"IfHasItem", "IfHasItem", {Imm(0x105), 0x1234}, false, {12, 0}, 0},
        {"GiveItem", "GiveItem", {Imm(0x105)}, false, {12, 0}, 0},
        {"AddMoney of a bad variable", "AddMoney", {Var(VarPastEnd)}, false, {12, 0}, 0},
        {"GetItemCount of a bad variable",
         "GetItemCount",
         {Var(VarPastEnd), Var(0x90)},
         false,
         {4, VarPastEnd},
         0},
        {"IfHasItem of a bad variable", "IfHasItem", {Var(VarPastEnd), 0x1234}, false, {4, VarPastEnd}, 0},
        {"GiveItem of a bad variable", "GiveItem", {Var(VarPastEnd)}, false, {4, VarPastEnd}, 0},
        {"GetItemCount into a bad variable",
         "GetItemCount",
         {Imm(0x105), Var(VarPastEnd)},
         true,
         {4, VarPastEnd},
         5},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction(c.Mnemonic, c.Operands));
        if (!c.GameState)
            run.State().GameState = nullptr;
        EXPECT_EQ(run.Step(), std::uint16_t{0}) << c.Name;
        EXPECT_EQ(run.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(run.Pc(), c.Pc) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
