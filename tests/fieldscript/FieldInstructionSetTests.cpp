/*
 * Checks the opcode tables, the parser of operand layout texts, the descriptor table built for
 * lookup, and the decoder that turns bytecode into an instruction with its length and operand
 * values. The early tests take the data itself: rows in order, unique names, layouts that survive
 * a round trip, descriptors at their index. Later ones feed short byte strings to the decoder,
 * including selector bytes that switch an instruction to its second layout. Generate then ties the
 * parts together: it invents operands for a descriptor, the assembler encodes them, and decoding
 * has to give back the same descriptor, layout, values and offsets. The descriptor table is shared
 * by the whole process, which the thread test at the end exercises.
 */
#include "core/fieldscript/FieldInstructionSet.h"

#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The layout text put back together from its parsed form, to show that every token was understood.
std::string LayoutText(const FFieldOperandLayout& layout)
{
    // The position of a letter is its kind number: b is 0, l is 3, f is 10. Kind 11, the flagged
    // value, has no letter of its own and would hit the string's end mark, so it takes the branch
    // below. A new kind has to keep this order in step with the enum.
    static constexpr char Letters[] = "bwhlvVasjmf";
    std::string text;
    for (std::int32_t i = 0; i < layout.Count; ++i)
    {
        if (i > 0)
            text += ' ';
        const auto kind = static_cast<std::uint8_t>(layout.Kind(i));
        if (kind == static_cast<std::uint8_t>(EFieldOperandKind::FlaggedValue))
        {
            static constexpr char Hex[] = "0123456789ABCDEF";
            // A flagged operand is written as its mask in two uppercase hex digits, so mask 0x40
            // becomes "o40" and 0x08 becomes "o08" with its leading zero.
            text += 'o';
            text += Hex[layout.Mask(i) >> 4];
            text += Hex[layout.Mask(i) & 15];
        }
        else
            text += Letters[kind];
    }
    return text;
}

TEST(FieldInstructionSetTest, RowTablesHoldEveryOpcodeOnceInOrder)
{
    const auto primary = GetPrimaryOpcodeTable();
    const auto extended = GetExtendedOpcodeTable();
    // One byte gives 256 opcodes less the prefix FE, hence 255; FE00 to FEE2 are 0xE3 = 227. These
    // are asserts because the walk and the call of back() below make sense only on full tables.
    ASSERT_EQ(primary.size(), 255u);
    ASSERT_EQ(extended.size(), 227u);
    std::uint32_t expected = 0;
    for (const FFieldOpcodeRow& row : primary)
    {
        if (expected == 0xFE)
            ++expected; // the prefix has no row
        EXPECT_EQ(row.Opcode, expected) << row.Mnemonic;
        ++expected;
    }
    // The extended rows have no hole, so the count simply runs on from FE00 and the 227th row must
    // be FEE2.
    expected = 0xFE00;
    for (const FFieldOpcodeRow& row : extended)
    {
        EXPECT_EQ(row.Opcode, expected++) << row.Mnemonic;
    }
    EXPECT_EQ(extended.back().Opcode, 0xFEE2);
}

TEST(FieldInstructionSetTest, MnemonicsAreUniqueAndEveryLayoutParses)
{
    std::set<std::string_view> names;
    for (const auto table : {GetPrimaryOpcodeTable(), GetExtendedOpcodeTable()})
        for (const FFieldOpcodeRow& row : table)
        {
            EXPECT_FALSE(row.Mnemonic.empty());
            // The set spans both tables, so a name used once in each of them fails as well: insert
            // reports false in second for a name already there.
            EXPECT_TRUE(names.insert(row.Mnemonic).second) << row.Mnemonic;
            const FFieldOperandLayout layout = ParseOperandLayout(row.Layout);
            // The parser accepts bad text without an error: an unknown letter becomes b and
            // operands after the twelfth are dropped. Comparing the rebuilt text with the row is
            // what exposes a typing mistake in a table.
            EXPECT_EQ(LayoutText(layout), row.Layout) << row.Mnemonic;
            EXPECT_LE(layout.Count, FFieldOperandLayout::MaxOperands);
            // At most one flag byte, and one exactly when there are flagged operands.
            const auto flagBytes = std::count_if(layout.Kinds.begin(), layout.Kinds.begin() + layout.Count,
                                                 [](std::uint16_t k) { return (k & 0xFF) == 10; });
            // A kind word keeps the kind in its low byte and the mask in its high byte. 0x400B &
            // 0xFF is 11, a flagged value, and so does not count as a flag byte, which is a plain
            // 10.
            EXPECT_LE(flagBytes, 1) << row.Mnemonic;
            // The rule runs one way: flagged operands need a flag byte to hold their bits, but a
            // layout may have a flag byte and no flagged operand, since the byte can carry bits of
            // the instruction's own.
            if (layout.FlagMask != 0)
            {
                EXPECT_EQ(flagBytes, 1) << row.Mnemonic;
            }
        }
    EXPECT_EQ(names.size(), FFieldInstructionSet::InstructionCount);
    for (const FFieldVariantRow& row : GetVariantLayoutTable())
    {
        EXPECT_EQ(LayoutText(ParseOperandLayout(row.Layout)), row.Layout) << row.Opcode;
    }
}

TEST(FieldInstructionSetTest, DescriptorsSitAtTheirIndexAndTheGapsStayEmpty)
{
    const FFieldInstructionSet& set = GetFieldInstructionSet();
    std::size_t filled = 0;
    for (std::uint32_t i = 0; i < FFieldInstructionSet::DescriptorCount; ++i)
    {
        const FFieldInstructionInfo& info = set.Descriptors[i];
        // Single-byte opcodes sit at their own value, and extended ones at 256 plus their low
        // byte, so FEE2 is at 256 + 226 = 482. Index 254 is the prefix, and everything from 483 on
        // is spare.
        const bool empty = i == 254 || i >= 256 + 227;
        EXPECT_EQ(info.Mnemonic.empty(), empty) << i;
        if (empty)
            continue;
        ++filled;
        EXPECT_EQ(FieldInstructionIndex(info.Opcode), i);
        // The addresses are compared, so the lookup must hand out the entry of the shared table
        // and not a copy. The generated script test relies on this identity too.
        EXPECT_EQ(FindFieldInstruction(info.Opcode), &info);
        if (!info.HasVariant)
        {
            // An instruction without a second layout repeats its first one there, so either member
            // describes it.
            EXPECT_EQ(info.VariantLayout, info.Layout) << info.Mnemonic;
        }
    }
    EXPECT_EQ(filled, FFieldInstructionSet::InstructionCount);
    // FE alone is just the prefix, and FEE3 and FEFF lie past the last extended row. 0x1FF and
    // 0x8000 have a high byte that is neither 0 nor FE; if it were dropped they would pass for
    // NopFF and End.
    for (const std::uint16_t opcode : {0xFE, 0xFEE3, 0xFEFF, 0x1FF, 0x8000})
    {
        EXPECT_EQ(FindFieldInstruction(opcode), nullptr) << opcode;
    }
}

TEST(FieldInstructionSetTest, ByNameIsSortedAndComplete)
{
    const auto& byName = GetFieldInstructionSet().ByName;
    ASSERT_EQ(byName.size(), FFieldInstructionSet::InstructionCount);
    for (std::size_t i = 1; i < byName.size(); ++i)
    {
        // Strictly less shows the order and the absence of duplicates in one go. The order is that
        // of string_view, by character value, so uppercase comes before lowercase.
        EXPECT_LT(byName[i - 1]->Mnemonic, byName[i]->Mnemonic);
    }
    for (const FFieldInstructionInfo* info : byName)
    {
        EXPECT_EQ(FindFieldInstructionByName(info->Mnemonic), info);
    }
}

TEST(FieldInstructionSetTest, FindByNameWantsTheWholeMnemonic)
{
    struct FCase
    {
        std::string_view Text;
        std::optional<std::uint16_t> Opcode;
    };
    // A shorter text, a longer one, another case, an empty text and a leading space must all miss;
    // End and EndExt, where one name starts the other, must each find their own opcode.
    const FCase cases[] = {
        {"Jump", 0x01},     {"Jum", std::nullopt}, {"JumpX", std::nullopt}, {"jump", std::nullopt},
        {"", std::nullopt}, {"EndExt", 0xFE00},    {"End", 0x00},           {"SoftReset", 0xFEE2},
        {"Atan2", 0xCA},    {"Zzz", std::nullopt}, {"NopFF", 0xFF},         {" Jump", std::nullopt},
    };
    for (const FCase& c : cases)
    {
        const FFieldInstructionInfo* info = FindFieldInstructionByName(c.Text);
        // Once this holds, a found descriptor implies that the case has an opcode, which is why
        // the optional can be dereferenced below without a test.
        ASSERT_EQ(info != nullptr, c.Opcode.has_value()) << c.Text;
        if (info != nullptr)
        {
            EXPECT_EQ(info->Opcode, *c.Opcode) << c.Text;
        }
    }
}

TEST(FieldInstructionSetTest, TenInstructionsHaveASecondLayout)
{
    const std::set<std::uint16_t> expected = {0x10,   0x11,   0x57,   0x73,   0xFE27,
                                              0xFE5C, 0xFE77, 0xFEB0, 0xFED4, 0xFEDD};
    std::set<std::uint16_t> found;
    for (const FFieldInstructionInfo& info : GetFieldInstructionSet().Descriptors)
        if (info.HasVariant)
        {
            found.insert(info.Opcode);
            // Generate calls the predicate of each instruction with HasVariant set and does not
            // test the pointer first.
            EXPECT_NE(info.Predicate, nullptr);
        }
    EXPECT_EQ(found, expected);
}

TEST(FieldInstructionSetTest, SeventeenInstructionsEndAThread)
{
    // Jump (0x01) is in this set beside End (0x00) and EndExt (FE00), so the flag covers more than
    // the opcodes named as ends.
    const std::set<std::uint16_t> expected = {0x00,   0x01,   0x04,   0x0C,   0x0D,   0x5B,
                                              0x92,   0xD1,   0xE4,   0xFE00, 0xFE78, 0xFE79,
                                              0xFE7A, 0xFE7B, 0xFE7C, 0xFE7D, 0xFE7E};
    std::set<std::uint16_t> found;
    for (const FFieldInstructionInfo& info : GetFieldInstructionSet().Descriptors)
        if (info.EndsThread)
            found.insert(info.Opcode);
    EXPECT_EQ(found, expected);
}

TEST(FieldInstructionSetTest, ParsingLayoutTexts)
{
    struct FCase
    {
        std::string_view Text;
        // The mask goes in the high byte and the kind in the low byte: "o40" is 0x40 << 8 | 11 =
        // 0x400B. Size counts operand bytes without the opcode, and FlagMask is the union of the
        // masks.
        std::vector<std::uint16_t> Kinds;
        std::int32_t Size;
        std::uint8_t FlagMask;
    };
    const FCase cases[] = {
        {"", {}, 0, 0},
        {"b", {0}, 1, 0},
        {"w h l", {1, 2, 3}, 8, 0},
        {"v V a s j m f", {4, 5, 6, 7, 8, 9, 10}, 11, 0},
        {"o40", {0x400B}, 2, 0x40},
        {"o80 o40 f j", {0x800B, 0x400B, 10, 8}, 7, 0xC0},
        {"V o40 o20 o20 o10 o08 o08 f", {5, 0x400B, 0x200B, 0x200B, 0x100B, 0x080B, 0x080B, 10}, 15, 0x78},
        {"x", {0}, 1, 0},          // an unknown letter counts as b
        {"o4", {0x400B}, 2, 0x40}, // a missing digit counts as 0
        {"oZZ", {0x000B}, 2, 0},   // so does another character
        {"b b b b b b b b b b b b b b", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12, 0}, // twelve are kept
    };
    for (const FCase& c : cases)
    {
        const FFieldOperandLayout layout = ParseOperandLayout(c.Text);
        // The count is an assert because the loop below indexes the parsed kinds by the size of
        // the expected list.
        ASSERT_EQ(layout.Count, static_cast<std::int32_t>(c.Kinds.size())) << c.Text;
        for (std::size_t i = 0; i < c.Kinds.size(); ++i)
        {
            EXPECT_EQ(layout.Kinds[i], c.Kinds[i]) << c.Text << " operand " << i;
        }
        EXPECT_EQ(layout.Size, c.Size) << c.Text;
        EXPECT_EQ(layout.FlagMask, c.FlagMask) << c.Text;
    }
}

TEST(FieldInstructionSetTest, OperandSizesByKind)
{
    // Indexed by kind number, in the letter order of LayoutText with the flagged value last. "w h
    // l" is thus 2 + 2 + 4 = 8 bytes, as in the parsing test.
    const std::uint32_t expected[] = {1, 2, 2, 4, 2, 2, 1, 1, 2, 2, 1, 2};
    for (std::uint8_t kind = 0; kind < 12; ++kind)
    {
        EXPECT_EQ(FieldOperandSize(kind), expected[kind]) << int{kind};
    }
    // A number beyond the known kinds is answered with two bytes instead of being used as an index
    // past the sizes.
    EXPECT_EQ(FieldOperandSize(200), 2u);
}

// The decoded length of each instruction, with the byte after its opcode where it matters.
TEST(FieldInstructionSetTest, DecodedLengths)
{
    struct FCase
    {
        const char* Name;
        FBytes Code;
        std::uint64_t Length;
    };
    // Two opcode bytes and twelve values of two bytes make 26. Twelve is also the largest number
    // of operands a layout keeps, so this is the fullest case.
    FBytes skybox(26, 0x80);
    skybox[0] = 0xFE;
    skybox[1] = 0x82;
    const FCase cases[] = {
        {"MoveTo with 0 takes its full layout", {0x10, 0, 1, 0, 2, 0, 3, 0, 0xE0}, 9},
        {"MoveTo with any other byte is two bytes", {0x10, 7}, 2},
        {"MoveToTimed's second layout", {0x11, 1, 0, 0x80}, 4},
        {"JumpTo with both low bits set", {0x57, 3}, 2},
        {"JumpTo with one low bit set", {0x57, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 11},
        {"ParticlePreset 1", {0x73, 1, 0, 0, 0, 0, 0, 0}, 8},
        {"ParticlePreset 0", {0x73, 0}, 2},
        {"LoadSoundBank 1", {0xFE, 0xB0, 1}, 3},
        {"LoadSoundBank 0", {0xFE, 0xB0, 0, 0, 0, 0, 0}, 7},
        {"ScreenMarker 3", {0xFE, 0xD4, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 11},
        {"ScreenMarker 2", {0xFE, 0xD4, 2}, 3},
        {"VramRowFade 2", {0xFE, 0xDD, 2}, 3},
        {"LoadTim 1", {0xFE, 0x77, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12},
        // The listed lengths of these two are one short of their layouts: the layout holds.
        {"GetFacingAngle", {0xFE, 0x71, 0x10, 0x00}, 4},
        {"GetCharacterGear", {0xFE, 0xC7, 0x00, 0x80, 0x10, 0x00}, 6},
        {"SkyboxColors' twelve values", skybox, 26},
        {"End", {0x00}, 1},
        {"EndExt", {0xFE, 0x00}, 2},
    };
    for (const FCase& c : cases)
    {
        const FBytes& code = c.Code;
        // The byte after the opcode selects the layout and is also the first byte of that layout.
        // MoveTo followed by 0 is therefore 1 + 8 = 9 bytes with the 0 included, and MoveTo
        // followed by 7 is 1 + 1 = 2.
        const auto decoded = DecodeFieldInstruction(code, 0);
        ASSERT_TRUE(decoded) << c.Name;
        EXPECT_EQ(decoded->Length, c.Length) << c.Name;
        // One byte less and the operands run past the end.
        if (c.Length > 1 && code.size() == c.Length)
        {
            EXPECT_FALSE(DecodeFieldInstruction(FByteSpan(code).first(code.size() - 1), 0)) << c.Name;
        }
    }
}

TEST(FieldInstructionSetTest, WhatDoesNotDecode)
{
    struct FCase
    {
        const char* Name;
        FBytes Code;
        std::uint64_t Offset;
    };
    // The largest offset guards against wrapping: ~0 plus a length of 1 is 0, which a bound check
    // on the sum would accept. FE E3 and FE FF get spare bytes behind them, so it is the opcode
    // that fails there and not the length.
    const FCase cases[] = {
        {"an empty bytecode", {}, 0},
        {"an offset at the end", {0x00}, 1},
        {"an offset far past the end", {0x00}, ~std::uint64_t{0}},
        {"FE as the last byte", {0x00, 0xFE}, 1},
        {"FE E3", {0xFE, 0xE3, 0, 0, 0, 0}, 0},
        {"FE FF", {0xFE, 0xFF, 0, 0, 0, 0}, 0},
        {"Jump without its target", {0x01, 0x00}, 0},
        {"MoveTo at the end reads 0 and wants its full layout", {0x10}, 0},
        {"IfMoney without its last byte", {0x8E, 1, 2, 3, 4, 5}, 0},
    };
    for (const FCase& c : cases)
    {
        EXPECT_FALSE(DecodeFieldInstruction(c.Code, c.Offset)) << c.Name;
    }
}

TEST(FieldInstructionSetTest, OperandValuesAndTheFlagByte)
{
    // SetPosition3D h h h, ReadScriptWord w V v b, IfMoney l j, If o80 o40 f j.
    const FBytes code = {0x1D, 0xFF, 0xFF, 0x00, 0x80, 0x34, 0x12,        // h -1, -32768, 0x1234
                         0x49, 0xFF, 0xFF, 0x00, 0x08, 0x05, 0x80, 0x07,  // w 65535, V 0x800, v, b 7
                         0x8E, 0x78, 0x56, 0x34, 0x92, 0x10, 0x00,        // l 0x92345678, j 0x10
                         0x02, 0x10, 0x00, 0xFF, 0xFF, 0x43, 0x20, 0x00}; // o80 0x10, o40 -1, f 0x43
    // Decoded operands stay close to the raw words. An h is sign-extended, a v keeps its top bit
    // as the mark of an immediate (0x8005 is immediate 5), and a flagged value stays 0xFFFF,
    // because its meaning depends on the flag byte. In 0x43, bit 0x40 makes the o40 operand an
    // immediate, bit 0x80 is clear so the o80 operand is a variable, and the low 3 belongs to the
    // instruction.
    const std::vector<std::vector<std::int32_t>> expected = {
        {-1, -32768, 0x1234},
        {65535, 0x800, 0x8005, 7},
        {static_cast<std::int32_t>(0x92345678u), 0x10},
        {0x10, 0xFFFF, 0x43, 0x20},
    };
    std::uint64_t offset = 0;
    for (const auto& operands : expected)
    {
        const auto decoded = DecodeFieldInstruction(code, offset);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->Offset, offset);
        for (std::size_t i = 0; i < operands.size(); ++i)
        {
            EXPECT_EQ(decoded->Operands[i], operands[i]) << decoded->Info->Mnemonic << " operand " << i;
        }
        // If is the one instruction here with an f operand; for the others FlagByte gives 0.
        EXPECT_EQ(decoded->FlagByte(), decoded->Info->Opcode == 0x02 ? 0x43 : 0);
        offset += decoded->Length;
    }
    EXPECT_EQ(offset, code.size());
}

// Operands for one instruction: numbers that fit their kinds, immediates and variables chosen at random,
// and the selector byte that picks the wanted layout.
struct FGeneratedInstruction
{
    // Both pointers lead into the shared descriptors, so the test can compare them by address with
    // what the decoder returns.
    const FFieldInstructionInfo* Info = nullptr;
    const FFieldOperandLayout* Layout = nullptr;
    std::vector<Support::FScriptOperand> Operands;
    std::vector<std::int32_t> Expected; // decoded operand values in layout order
};

// Builds one instruction in three steps: find a selector byte for the wanted layout, draw one
// operand per layout entry together with its expected decoded value, then fill in the flag byte.
// Each entry adds exactly one element to Expected, so its indexes match those of the layout. The
// generator comes in by reference, so successive calls continue one random sequence.
FGeneratedInstruction Generate(const FFieldInstructionInfo& info, bool variant, std::mt19937& random)
{
    FGeneratedInstruction out;
    out.Info = &info;
    std::optional<std::uint8_t> selector;
    // Takes the smallest byte for which the predicate gives the wanted answer. For MoveTo, which
    // splits between 0 and the other bytes, the two calls find 0 and 1.
    if (info.HasVariant)
        for (int b = 0; b < 256 && !selector; ++b)
            if (info.Predicate(static_cast<std::uint8_t>(b)) == variant)
                selector = static_cast<std::uint8_t>(b);
    out.Layout = &info.SelectLayout(selector.value_or(0));
    const auto draw = [&](std::int64_t low, std::int64_t high)
    { return std::uniform_int_distribution<std::int64_t>(low, high)(random); };
    std::uint8_t flags = 0;
    std::size_t flagAt = 0;
    for (std::int32_t i = 0; i < out.Layout->Count; ++i)
    {
        const EFieldOperandKind kind = out.Layout->Kind(i);
        std::int64_t value = 0;
        switch (kind)
        {
        case EFieldOperandKind::Flags:
            // Bits outside the flagged operands' masks are the instruction's own.
            value = draw(0, 255) & ~out.Layout->FlagMask;
            // The assembler receives just the instruction's own bits and has to add the mask bit
            // of each immediate itself. With FlagMask 0xC0 a drawn 0xF3 is passed on as 0x33. The
            // 0 put in Expected holds the place until the operands have all been drawn.
            out.Operands.push_back(Support::Flags(value));
            flags |= static_cast<std::uint8_t>(value);
            flagAt = out.Expected.size();
            out.Expected.push_back(0);
            continue;
        case EFieldOperandKind::Value:
            if (draw(0, 1))
            {
                // Fifteen bits, because the top bit of the word tells the two forms apart:
                // immediate 5 is stored as 0x8005, variable 5 as 0x0005.
                value = draw(0, 0x7FFF);
                out.Operands.push_back(Support::Imm(value));
                out.Expected.push_back(static_cast<std::int32_t>(value | 0x8000));
            }
            else
            {
                value = draw(0, 0x7FFF);
                out.Operands.push_back(Support::Var(value));
                out.Expected.push_back(static_cast<std::int32_t>(value));
            }
            continue;
        case EFieldOperandKind::FlaggedValue:
            if (draw(0, 1))
            {
                // The flag byte says what this operand is, so the word has all sixteen bits for
                // the number: -1 is expected back as 0xFFFF.
                value = draw(-32768, 32767);
                out.Operands.push_back(Support::Imm(value));
                out.Expected.push_back(static_cast<std::int32_t>(value & 0xFFFF));
                flags |= out.Layout->Mask(i);
            }
            else
            {
                value = draw(0, 0xFFFF);
                out.Operands.push_back(Support::Var(value));
                out.Expected.push_back(static_cast<std::int32_t>(value));
            }
            continue;
        case EFieldOperandKind::Variable:
            value = draw(0, 0xFFFF);
            out.Operands.push_back(Support::Var(value));
            out.Expected.push_back(static_cast<std::int32_t>(value));
            continue;
        case EFieldOperandKind::SignedWord:
            value = draw(-32768, 32767);
            break;
        case EFieldOperandKind::Long:
            value = draw(0, 0xFFFFFFFFLL);
            break;
        default:
            value = FieldOperandSize(static_cast<std::uint8_t>(kind)) == 1 ? draw(0, 255) : draw(0, 0xFFFF);
            break;
        }
        // Kinds that continue in the switch do not get here, so a selector must be a plain number
        // in the first operand. In a wider operand it lands in the low byte, which comes first in
        // the bytecode and is the one the decoder looks at.
        if (i == 0 && selector)
            value = *selector;
        out.Operands.push_back(value);
        out.Expected.push_back(static_cast<std::int32_t>(value));
    }
    // The check for a flag operand is needed because flagAt is 0 when there is none, and the write
    // would then replace the first operand's value.
    for (std::int32_t i = 0; i < out.Layout->Count; ++i)
        if (out.Layout->Kind(i) == EFieldOperandKind::Flags)
            out.Expected[flagAt] = flags;
    return out;
}

TEST(FieldInstructionSetTest, EveryInstructionOfAGeneratedScriptDecodes)
{
    // A fixed seed keeps the program the same from run to run with one standard library, so a
    // failing instruction number can be found again.
    std::mt19937 random(19);
    std::vector<FGeneratedInstruction> program;
    for (int round = 0; round < 3; ++round)
        for (const FFieldInstructionInfo& info : GetFieldInstructionSet().Descriptors)
        {
            if (info.Mnemonic.empty())
                continue;
            program.push_back(Generate(info, false, random));
            if (info.HasVariant)
                program.push_back(Generate(info, true, random));
        }
    // Mixing the order gives the instructions changing neighbours. A wrong length then shows at
    // once, as the next decode starts in the middle of an operand.
    std::shuffle(program.begin(), program.end(), random);

    Support::FScriptAssembler code;
    for (const FGeneratedInstruction& instruction : program)
        code.Emit(instruction.Info->Mnemonic, instruction.Operands);
    const TResult<FBytes> bytes = code.Finish();
    ASSERT_TRUE(bytes) << bytes.ErrorText();

    std::uint64_t offset = 0;
    for (std::size_t n = 0; n < program.size(); ++n)
    {
        const FGeneratedInstruction& instruction = program[n];
        const auto decoded = DecodeFieldInstruction(*bytes, offset);
        ASSERT_TRUE(decoded) << "instruction " << n << " " << instruction.Info->Mnemonic;
        EXPECT_EQ(offset, code.InstructionOffsets()[n]);
        EXPECT_EQ(decoded->Info, instruction.Info);
        // Comparing addresses tells the two layouts of one descriptor apart, which shows that the
        // selector byte survived assembly and led to the layout Generate chose.
        EXPECT_EQ(decoded->Layout, instruction.Layout) << instruction.Info->Mnemonic;
        EXPECT_EQ(decoded->Length,
                  instruction.Info->OpcodeBytes() + static_cast<std::uint64_t>(instruction.Layout->Size));
        for (std::size_t i = 0; i < instruction.Expected.size(); ++i)
        {
            std::int32_t expected = instruction.Expected[i];
            if (instruction.Layout->Kind(static_cast<std::int32_t>(i)) == EFieldOperandKind::SignedWord)
                expected = static_cast<std::int16_t>(expected);
            EXPECT_EQ(decoded->Operands[i], expected) << instruction.Info->Mnemonic << " operand " << i;
        }
        offset += decoded->Length;
    }
    EXPECT_EQ(offset, bytes->size());
}

TEST(FieldInstructionSetThreads, ThreadsShareTheProcessWideTable)
{
    // Listings and map-source tools decode on workers while the game thread runs scripts; whichever thread
    // comes first builds the table, once.
    const FBytes code = {0x02, 0x10, 0x00, 0xFF, 0xFF, 0x43, 0x20, 0x00,
                         0xFE, 0xB0, 0x00, 0x01, 0x80, 0x02, 0x00};
    // Sized before the threads start and not resized later, so each thread writes its own element
    // without a lock. The results are read after the joins.
    std::vector<std::uint64_t> lengths(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < lengths.size(); ++t)
        threads.emplace_back(
            [&lengths, &code, t]
            {
                std::uint64_t total = 0;
                for (int round = 0; round < 200; ++round)
                {
                    total = 0;
                    // The walk ends when decoding fails at the end of the code: 8 bytes for If and
                    // 7 for LoadSoundBank with selector 0 give 15, the size of the code.
                    while (const auto decoded = DecodeFieldInstruction(code, total))
                        total += decoded->Length;
                    if (FindFieldInstructionByName(t % 2 == 0 ? "If" : "LoadSoundBank") == nullptr)
                        total = 0;
                }
                lengths[t] = total;
            });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::uint64_t length : lengths)
        EXPECT_EQ(length, code.size());
}

} // namespace
} // namespace Varnoth
