/*
 * Checks the text form of field script operands in both directions. Fixed bytes are decoded and
 * written as text that must match word for word, then read back to the same bytes, while separate
 * tables cover single operand values, single words and variable names, including those that must
 * be refused. The last test does the round trip for each instruction in each of its layouts with
 * limit and random operands. Jump targets and messages pass through writer callbacks, which the
 * tests replace to see what is asked of them.
 */
#include "core/fieldscript/FieldOperandText.h"

#include "core/fieldscript/FieldInstructionSet.h"
#include "tests/support/fieldscript/InstructionTextReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Writes the operands of one instruction. Jump targets become offset labels such as L0040 by
// default, and with an empty message writer a message is written as msg and its number.
std::string TextOf(const FBytes& bytes, const FJumpTargetWriter& jumps = Support::WriteOffsetLabel,
                   const FMessageWriter& messages = {})
{
    const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(bytes, 0);
    // Bytes left over after the instruction count as a failure too. The sentence returned matches
    // no expected text, so a badly built case shows up in the comparison instead of reading an
    // empty optional.
    if (!decoded || decoded->Length != bytes.size())
        return "(does not decode as one instruction)";
    std::string text;
    AppendFieldOperandText(text, *decoded, jumps, messages);
    return text;
}

TEST(FieldOperandTextTest, ComparisonsHaveTheirSixteenNames)
{
    // The index is the comparison code. Codes without an operator sign are called test and their
    // own number, so each of the sixteen has a distinct name that can be looked up again.
    const char* const names[16] = {"==", "!=",    ">",  "<",      ">=",     "<=",     "&",      "test7",
                                   "|",  "test9", "~&", "test11", "test12", "test13", "test14", "test15"};
    for (std::uint8_t code = 0; code < 16; ++code)
    {
        EXPECT_EQ(FieldComparisonText(code), names[code]);
        // The upper four bits of an If's flag byte do not belong to the comparison: 0x03 and 0xF3
        // both give "<". The lookup from the name returns the low bits alone.
        EXPECT_EQ(FieldComparisonText(code | 0xF0u), names[code]) << "only the low four bits count";
        EXPECT_EQ(FindFieldComparison(names[code]), code);
    }
    // The lookup takes exact names: no blanks, no other case, no number past 15, and no signs in
    // another order or combination.
    for (const char* other : {"", "=", "<>", " ==", "== ", "test16", "test", "TEST7", "~|"})
        EXPECT_EQ(FindFieldComparison(other), std::nullopt) << other;
}

// Each case fixes the exact text and then requires the reader to rebuild the same bytes, which
// shows that the text drops nothing, stray flag bits included.
TEST(FieldOperandTextTest, InstructionsAreWrittenAndReadBack)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::string Text;
    };
    // In the first case the flag byte is 0x42. Its low bits, 2, give ">", bit 0x40 makes the
    // second operand the immediate 5, and the clear 0x80 leaves the first as variable 0x010. Bits
    // that mean nothing are printed so they survive the round trip: 0xFF loses 0x0F to the
    // comparison and 0xC0 to the two operands, which leaves flags=0x30. In Distance3D the byte
    // 0x28 has two bits set but makes four operands immediate, because operands can share a bit.
    const FCase cases[] = {
        // If: o80 o40 f j; the low four bits compare, 0x40 makes the second operand an immediate.
        {"If, comparison 2",
         {0x02, 0x10, 0x00, 0x05, 0x00, 0x42, 0x40, 0x00},
         "    If var[010] > #5 else L0040"},
        {"If, comparison 1",
         {0x02, 0x10, 0x00, 0x05, 0x00, 0x41, 0x40, 0x00},
         "    If var[010] != #5 else L0040"},
        {"If with a high bit no operand uses",
         {0x02, 0x10, 0x00, 0x12, 0x00, 0x14, 0x00, 0x01},
         "    If var[010] >= var[012] else L0100 flags=0x10"},
        {"If of two immediates",
         {0x02, 0xFF, 0xFF, 0xFF, 0x7F, 0xC8, 0x34, 0x12},
         "    If #-1 | #32767 else L1234"},
        {"If, comparison 15 and every high bit",
         {0x02, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00},
         "    If #-32768 test15 #0 else L0000 flags=0x30"},
        // A flag bit that no oNN operand uses is shown.
        {"o80 f with flag byte 0x81", {0x1C, 0x05, 0x00, 0x81}, "    SetHeight #5 flags=0x01"},
        {"o80 f, a variable", {0x1C, 0x05, 0x00, 0x00}, "    SetHeight var[005]"},
        {"the first layout of MoveTo",
         {0x10, 0x00, 0x64, 0x00, 0x10, 0x00, 0xFB, 0xFF, 0xA0},
         "    MoveTo 0 #100 var[010] #-5"},
        {"the second layout of MoveTo", {0x10, 0x01}, "    MoveTo 1"},
        {"an extended opcode's second layout", {0xFE, 0x27, 0x00, 0x05, 0x80}, "    ScreenWaveControl 0 #5"},
        {"an extended opcode's first layout", {0xFE, 0x27, 0x01}, "    ScreenWaveControl 1"},
        {"no operands", {0x00}, "    End"},
        {"the four actor names", {0xFE, 0x17, 0xFF, 0xFE}, "    TurnToActor party0 party1"},
        {"party2 and self", {0xFE, 0x17, 0xFD, 0xFB}, "    TurnToActor party2 self"},
        {"other actors by number", {0xFE, 0x17, 0xFC, 0x00}, "    TurnToActor actor252 actor0"},
        {"a script reference", {0x07, 0xFB, 0x65}, "    StartScript self script5@3"},
        {"the last script reference", {0x07, 0x00, 0xFF}, "    StartScript actor0 script31@7"},
        {"a 32-bit number", {0x8E, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x00}, "    IfMoney 0xFFFFFFFF L0040"},
        {"a zero word", {0xD5, 0x00, 0x00}, "    SetPadMask 0x0"},
        {"a word", {0xD5, 0x0F, 0xA0}, "    SetPadMask 0xA00F"},
        {"signed words", {0x1D, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}, "    SetPosition3D -1 -32768 32767"},
        {"a message without a message writer", {0xD2, 0x07, 0x01, 0x02}, "    Message msg263 2"},
        {"an immediate value of 0", {0x26, 0x00, 0x80}, "    Wait #0"},
        {"the largest immediate value", {0x26, 0xFF, 0xFF}, "    Wait #32767"},
        {"the last variable of a value", {0x26, 0xFF, 0x7F}, "    Wait var[7FFF]"},
        {"a variable of three digits", {0x26, 0x01, 0x00}, "    Wait var[001]"},
        {"a variable past the variables", {0x2E, 0xFF, 0xFF}, "    GetFacing var[FFFF]"},
        {"two oNN operands of one mask",
         {0xFE, 0x76, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00,
          0x28},
         "    Distance3D var[002] var[001] #2 #3 var[004] #5 #6"},
        {"an operand after the flag byte",
         {0x4C, 0x01, 0x00, 0x02, 0x00, 0xE0, 0x03, 0x00},
         "    GlideTo #1 #2 #3"},
    };
    for (const FCase& c : cases)
    {
        const std::string text = TextOf(c.Bytes);
        EXPECT_EQ(text, c.Text) << c.Name;
        // The reader gets the label form that TextOf wrote, so the jump offsets return unchanged.
        // The assertion must come before read is dereferenced, since a failed result holds no
        // bytes.
        const TResult<FBytes> read = Support::ReadFieldInstructionText(text, Support::ReadOffsetLabel);
        ASSERT_TRUE(read) << c.Name << ": " << read.ErrorText();
        EXPECT_EQ(*read, c.Bytes) << c.Name;
    }
}

// The writer callbacks append to the text themselves, and whatever they append stands in the
// operand's place. Each has a fallback when it is not given.
TEST(FieldOperandTextTest, WritersNameJumpTargetsAndMessages)
{
    const FBytes message = {0xD4, 0xFB, 0x0C, 0x00, 0x01}; // MessageAtActor a m b
    const auto named = [](std::string& text, std::uint16_t number)
    { text += JoinText("{msg ", number, "}"); };
    EXPECT_EQ(TextOf(message, Support::WriteOffsetLabel, named), "    MessageAtActor self {msg 12} 1");
    EXPECT_EQ(TextOf(message, Support::WriteOffsetLabel), "    MessageAtActor self msg12 1");

    // Without a jump-target writer the target is the absolute form the assembler reads.
    const FBytes call = {0x06, 0x34, 0x12, 0x02, 0x00}; // CallSkip2 j w
    // The target bytes 34 12 are little-endian, giving 0x1234. The last operand is a word and is
    // printed in hexadecimal, hence 0x2.
    EXPECT_EQ(TextOf(call, nullptr), "    CallSkip2 @0x1234 0x2");
    std::vector<std::uint16_t> asked;
    const auto recording = [&](std::string& text, std::uint16_t target)
    {
        asked.push_back(target);
        text += "here";
    };
    EXPECT_EQ(TextOf(call, recording), "    CallSkip2 here 0x2");
    // The writer was asked exactly once, with the target as a number, and not for the word operand
    // that follows.
    EXPECT_EQ(asked, std::vector<std::uint16_t>{0x1234});

    // Starts with text already in the string, to show that the function appends and leaves earlier
    // content alone.
    std::string text = "kept";
    AppendFieldOperandText(text, FDecodedFieldInstruction{}, Support::WriteOffsetLabel);
    EXPECT_EQ(text, "kept") << "an instruction without a descriptor writes nothing";
}

// Calls the value writer directly, with kinds and values that a decoded instruction might not
// produce, such as a variable number wider than 16 bits.
TEST(FieldOperandTextTest, OperandValuesByKind)
{
    struct FCase
    {
        // The low byte is the kind and the high byte is the flag bit that governs the operand. So
        // 0x800B is kind 0x0B under bit 0x80: flag byte 0x80 makes 0xFFFE the immediate -2, and
        // 0x7F, which lacks that bit, makes it var[FFFE].
        std::uint16_t Kind;
        std::int32_t Value;
        std::uint8_t FlagByte;
        std::string Text;
    };
    // Kind 4 carries its own marker in the top bit: 0x8005 is written #5, while 0x0ABC is
    // var[ABC]. Script references pack two numbers into a byte, the low five bits and the upper
    // three, so 0x20 is script0@1. The last three kinds write nothing here, and jump targets (8)
    // go through the jump writer instead.
    const FCase cases[] = {
        {0x0000, 255, 0, "255"},
        {0x0002, -32768, 0, "-32768"},
        {0x0001, 0xBEEF, 0, "0xBEEF"},
        {0x0003, -1, 0, "0xFFFFFFFF"},
        {0x0004, 0x8005, 0, "#5"},
        {0x0004, 0x0ABC, 0, "var[ABC]"},
        {0x0005, 0x0012, 0, "var[012]"},
        {0x0005, 0x12345, 0, "var[12345]"},
        {0x0006, 253, 0, "party2"},
        {0x0006, 250, 0, "actor250"},
        {0x0007, 0x20, 0, "script0@1"},
        {0x0009, 65535, 0, "msg65535"},
        {0x800B, 0xFFFE, 0x80, "#-2"},
        {0x800B, 0xFFFE, 0x7F, "var[FFFE]"},
        {0x0008, 0x40, 0, ""},
        {0x000A, 0x40, 0, ""},
        {0x000C, 7, 0, ""},
    };
    for (const FCase& c : cases)
    {
        std::string text;
        AppendFieldOperandValue(text, c.Kind, c.Value, c.FlagByte);
        EXPECT_EQ(text, c.Text) << "kind " << std::hex << c.Kind << " value " << c.Value;
    }
}

// The opposite direction: one word is parsed for a given kind and gives either its raw bits or
// nothing. Values just inside and just outside each range stand side by side.
TEST(FieldOperandTextTest, OperandWordsAreReadByKind)
{
    // Short names for the kind numbers, to keep the table readable. O40 adds the flag bit 0x40 in
    // the high byte.
    constexpr std::uint16_t B = 0, W = 1, H = 2, L = 3, Vv = 4, Vr = 5, A = 6, S = 7, J = 8, M = 9, F = 10;
    constexpr std::uint16_t O40 = 0x400B;
    struct FCase
    {
        std::uint16_t Kind;
        const char* Text;
        std::optional<FParsedFieldOperand> Expected;
    };
    // The second member tells whether the operand's flag bit has to be set. It stays false for
    // "#0" of kind Vv, because that kind keeps the marker in the value itself, as 0x8000.
    const auto plain = [](std::uint32_t value) { return std::optional<FParsedFieldOperand>({value, false}); };
    // For operands governed by the flag byte. The value is the 16-bit pattern, so "#-1" gives
    // 0xFFFF and the marker is reported separately.
    const auto immediate = [](std::uint32_t value) {
        return std::optional<FParsedFieldOperand>({value, true});
    };
    const std::optional<FParsedFieldOperand> none;
    // script5@3 packs to 3 * 32 + 5 = 101, and script31@7 to 255, so 32 and 8 are the first
    // numbers refused. Negative numbers wrap to their 16-bit pattern for the signed kinds, -32768
    // to 0x8000, and are refused for unsigned ones. Jump targets and flag bytes are not parsed by
    // this function, so their rows expect nothing even for well-formed words.
    const FCase cases[] = {
        {B, "0", plain(0)},
        {B, "255", plain(255)},
        {B, "0xFF", plain(255)},
        {B, "256", none},
        {B, "-1", none},
        {B, "+1", none},
        {B, " 1", none},
        {B, "", none},
        {W, "65535", plain(65535)},
        {W, "65536", none},
        {L, "4294967295", plain(0xFFFFFFFF)},
        {L, "0XFFFFFFFF", plain(0xFFFFFFFF)},
        {L, "4294967296", none},
        {L, "-1", none},
        {H, "-32768", plain(0x8000)},
        {H, "-1", plain(0xFFFF)},
        {H, "32767", plain(0x7FFF)},
        {H, "32768", none},
        {H, "-32769", none},
        {Vv, "#0", plain(0x8000)},
        {Vv, "#32767", plain(0xFFFF)},
        {Vv, "#32768", none},
        {Vv, "#-1", none},
        {Vv, "#", none},
        {Vv, "var[7FFF]", plain(0x7FFF)},
        {Vv, "var[8000]", none},
        {Vv, "5", none},
        {Vr, "var[FFFF]", plain(0xFFFF)},
        {Vr, "var[10000]", none},
        {Vr, "#5", none},
        {A, "party0", plain(255)},
        {A, "party1", plain(254)},
        {A, "actor254", plain(254)},
        {A, "party2", plain(253)},
        {A, "self", plain(251)},
        {A, "actor0x1F", plain(31)},
        {A, "actor255", plain(255)},
        {A, "actor256", none},
        {A, "actor", none},
        {A, "actor-1", none},
        {A, "party3", none},
        {A, "Party1", none},
        {A, "254", none},
        {S, "script5@3", plain(101)},
        {S, "script31@7", plain(255)},
        {S, "script0@0", plain(0)},
        {S, "script32@0", none},
        {S, "script5@8", none},
        {S, "script5", none},
        {S, "script@3", none},
        {S, "script5@", none},
        {S, "script5@3@1", none},
        {S, "script-1@1", none},
        {M, "msg12", plain(12)},
        {M, "msg0x10", plain(16)},
        {M, "msg65535", plain(65535)},
        {M, "msg65536", none},
        {M, "msg", none},
        {M, "12", none},
        {O40, "#-1", immediate(0xFFFF)},
        {O40, "#-32768", immediate(0x8000)},
        {O40, "#32767", immediate(0x7FFF)},
        {O40, "#32768", none},
        {O40, "var[FFFF]", plain(0xFFFF)},
        {O40, "var[10000]", none},
        {O40, "-1", none},
        {J, "@0x10", none},
        {J, "L0010", none},
        {F, "0", none},
        {12, "0", none},
        {0xFF, "0", none},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseFieldOperand(c.Kind, c.Text), c.Expected)
            << "kind " << c.Kind << " '" << c.Text << "'";
}

// The brackets hold bare hexadecimal digits in either case, with any number of leading zeros, up
// to 32 bits. The tighter limits of each operand kind belong to ParseFieldOperand, which refuses
// var[8000] for one kind and var[10000] for others.
TEST(FieldOperandTextTest, VariableTexts)
{
    const struct
    {
        const char* Text;
        std::optional<std::uint32_t> Expected;
    } cases[] = {
        {"var[ff]", 255},
        {"var[FF]", 255},
        {"var[0]", 0},
        {"var[aBc]", 0xABC},
        {"var[00000000000000000001]", 1},
        {"var[FFFFFFFF]", 0xFFFFFFFF},
        {"var[]", std::nullopt},
        {"var[12", std::nullopt},
        {"var[", std::nullopt},
        {"var", std::nullopt},
        {"", std::nullopt},
        {"VAR[1]", std::nullopt},
        {"var[ 1]", std::nullopt},
        {"var[1 ]", std::nullopt},
        {"var[1]x", std::nullopt},
        {"xvar[1]", std::nullopt},
        {"var[0x1]", std::nullopt},
        {"var[-1]", std::nullopt},
        {"var[g]", std::nullopt},
        {"var[1]]", std::nullopt},
        // 2^32 and more, however many digits: none rather than a wrapped value.
        {"var[100000000]", std::nullopt},
        {"var[10000000000000001]", std::nullopt},
        {"var[FFFFFFFFFFFFFFFFFFFF]", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVariableOperand(c.Text), c.Expected) << c.Text;
}

// A value of an operand of the kind at one of its limits, or at random.
std::uint32_t OperandValue(EFieldOperandKind kind, std::mt19937& random)
{
    // The width decides the range to draw from, so the result always fits the bytes that the
    // caller writes for it.
    const std::uint32_t size = FieldOperandSize(static_cast<std::uint8_t>(kind));
    // Includes both sides of 0x8000, where an operand of kind Value changes from variable to
    // immediate and a signed word changes sign.
    static constexpr std::uint32_t Limits16[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x07FF, 0x0800};
    // 31 and 32 lie on either side of the script number's five bits, and the values from 250 up
    // cover the named actors and their unnamed neighbours.
    static constexpr std::uint32_t Limits8[] = {0, 1, 31, 32, 0x7F, 0x80, 250, 251, 252, 253, 254, 255};
    static constexpr std::uint32_t Limits32[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // Half of the draws come from the limits, since random 16-bit or 32-bit values would seldom
    // hit them.
    const bool atLimit = random() % 2 == 0;
    switch (size)
    {
    case 1:
        return atLimit ? Limits8[random() % std::size(Limits8)] : random() & 0xFF;
    case 4:
        return atLimit ? Limits32[random() % std::size(Limits32)] : static_cast<std::uint32_t>(random());
    default:
        return atLimit ? Limits16[random() % std::size(Limits16)] : random() & 0xFFFF;
    }
}

// Every instruction in both layouts of the variant ones, with operands at their limits and at random,
// immediates and variables, and flag bytes of none, all and random bits: written, then read back to the
// same bytes.
TEST(FieldOperandTextTest, EveryInstructionReadsBackToItsBytes)
{
    // The fixed seed gives the same sequence on each run, so a failing instruction fails again
    // with the same bytes.
    std::mt19937 random(0x5105);
    std::size_t layoutsSeen = 0;
    for (const FFieldInstructionInfo* info : GetFieldInstructionSet().ByName)
    {
        // The bytes after the opcode that choose each layout.
        std::vector<std::vector<std::uint8_t>> selectors(info->HasVariant ? 2 : 1);
        // Tries all 256 byte values and sorts them by the layout they select. For an instruction
        // without a variant, all of them land in the first list.
        for (std::uint32_t byte = 0; byte < 256; ++byte)
        {
            // Compares addresses, not contents, because SelectLayout returns a reference to one of
            // the descriptor's own layouts. The HasVariant test keeps the index at 0 when
            // selectors has a single entry.
            const bool variant =
                &info->SelectLayout(static_cast<std::uint8_t>(byte)) == &info->VariantLayout &&
                info->HasVariant;
            selectors[variant ? 1 : 0].push_back(static_cast<std::uint8_t>(byte));
        }
        for (const auto& choices : selectors)
        {
            // An empty list would mean a layout that no byte can choose, and the modulo below
            // would divide by zero.
            ASSERT_FALSE(choices.empty()) << info->Mnemonic;
            ++layoutsSeen;
            for (int round = 0; round < 40; ++round)
            {
                const std::uint8_t selector = choices[random() % choices.size()];
                // Kept as a reference because the decoded instruction must point to this same
                // layout object, which is checked by address below.
                const FFieldOperandLayout& layout = info->SelectLayout(selector);
                FBytes bytes;
                if (info->IsExtended())
                    bytes.push_back(0xFE);
                // The cast keeps the low byte: for an extended opcode such as 0xFE27 the prefix
                // was written just before and 0x27 follows here.
                bytes.push_back(static_cast<std::uint8_t>(info->Opcode));
                for (std::int32_t i = 0; i < layout.Count; ++i)
                {
                    const EFieldOperandKind kind = layout.Kind(i);
                    std::uint32_t value = OperandValue(kind, random);
                    // The first two rounds fix the flag byte to no bits and all bits, so each
                    // instruction with flags meets both extremes whatever the random numbers are.
                    if (kind == EFieldOperandKind::Flags)
                        value = round == 0 ? 0x00 : round == 1 ? 0xFF : random() & 0xFF;
                    // In an instruction with two layouts the first operand is the byte that
                    // chooses between them. It must be set last, over the drawn value, or the
                    // bytes could select a layout other than the one being filled.
                    if (i == 0 && info->HasVariant)
                        value = selector;
                    // Writes the operand little-endian at its own width: 0x1234 becomes 34 then
                    // 12.
                    for (std::uint32_t b = 0; b < FieldOperandSize(static_cast<std::uint8_t>(kind)); ++b)
                        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
                }
                const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(bytes, 0);
                ASSERT_TRUE(decoded) << info->Mnemonic;
                // The layout is checked before the text, so a wrong choice by the decoder is not
                // mistaken for an error in the writer or the reader.
                ASSERT_EQ(decoded->Layout, &layout) << info->Mnemonic;
                ASSERT_EQ(decoded->Length, bytes.size()) << info->Mnemonic;
                std::string text;
                AppendFieldOperandText(text, *decoded, Support::WriteOffsetLabel);
                const TResult<FBytes> read =
                    Support::ReadFieldInstructionText(text, Support::ReadOffsetLabel);
                ASSERT_TRUE(read) << text << ": " << read.ErrorText();
                // Comparing bytes rather than texts also catches two values that would be written
                // alike. The message shows the text that was read.
                ASSERT_EQ(*read, bytes) << text;
            }
        }
    }
    // Each instruction counts once, and the ten with a variant layout count once more. Adding or
    // removing a variant changes the 10.
    EXPECT_EQ(layoutsSeen, FFieldInstructionSet::InstructionCount + 10);
}

} // namespace
} // namespace Varnoth
