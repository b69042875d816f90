/*
 * Pins down how script variables are read and written: 1,024 words of 16 bits reached by byte
 * address, signed unless a bitmap in the map's scripts marks the word unsigned. The two operand
 * decoders are then checked on top of those reads, since an operand that is not an immediate is a
 * variable address. A bad address gives 0 and leaves a fault in the field state, so the tests look
 * at both the value and the fault.
 */
#include "core/fieldscript/FieldVariables.h"

#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(FieldVariablesTest, ReadsFollowTheMapsSignedness)
{
    Support::FFieldStateFixture field;
    FFieldState& state = *field.State;
    state.Variables[0x20] = 0xFFFE;
    state.Variables[0x21] = 0xFFFE;
    state.Variables[1023] = 0x8000;
    // One bit per word, in little-endian groups of 32: 0x21 is 33, so the group at byte 4, bit 1.
    StoreU32Le(field.Scripts.UnsignedVariables.data() + 4, 1u << 1); // word 0x21
    EXPECT_EQ(ReadFieldVariable(state, 0x40), -2);
    EXPECT_EQ(ReadFieldVariable(state, 0x41), -2); // an odd address names the same word
    EXPECT_EQ(ReadFieldVariable(state, 0x42), 0xFFFE);
    EXPECT_EQ(ReadFieldVariable(state, 2046), -32768);
    state.EventScripts = nullptr; // no map: every word is signed
    EXPECT_EQ(ReadFieldVariable(state, 0x42), -2);
    EXPECT_FALSE(state.Fault.IsSet());
}

TEST(FieldVariablesTest, WritesKeepTheLowSixteenBits)
{
    Support::FFieldStateFixture field;
    WriteFieldVariable(*field.State, 0x11, 0x12345);
    EXPECT_EQ(field.State->Variables[8], 0x2345);
    WriteFieldVariable(*field.State, 2046, -1);
    EXPECT_EQ(field.State->Variables[1023], 0xFFFF);
    EXPECT_FALSE(field.State->Fault.IsSet());
}

TEST(FieldVariablesTest, AddressesPastTheVariablesAreFaultFour)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Address;
    };
    const FCase cases[] = {
        {"2048", 0x800}, {"2049", 0x801}, {"the largest operand", 0xFFFF}, {"32 bits", 0xFFFFFFFF}};
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture field;
        // The pattern shows that a refused write reaches no word, for example by wrapping to a low
        // address.
        field.State->Variables.fill(0x7777);
        EXPECT_EQ(ReadFieldVariable(*field.State, c.Address), 0) << c.Name;
        EXPECT_EQ(field.State->Fault, (FFieldScriptFault{4, static_cast<std::int32_t>(c.Address)})) << c.Name;
        field.State->Fault.Clear();
        WriteFieldVariable(*field.State, c.Address, 5);
        EXPECT_EQ(field.State->Fault.Kind, 4) << c.Name;
        for (const std::uint16_t word : field.State->Variables)
            ASSERT_EQ(word, 0x7777) << c.Name;
    }
}

TEST(FieldVariablesTest, OperandForms)
{
    Support::FFieldStateFixture field;
    FFieldState& state = *field.State;
    state.Variables[0x10] = 0xFF00;
    struct FCase
    {
        const char* Name;
        bool Flagged; // an oNN operand rather than a v operand
        std::uint16_t Word;
        std::uint8_t Flags;
        std::uint8_t Mask;
        std::int32_t Value;
    };
    // A v operand with bit 15 set is an immediate of its low 15 bits, so it cannot be negative. An
    // oNN operand has a flag bit for that and keeps 16 signed bits: 0xC0 & 0x80 is set, so 0x0020
    // is a number, while 0x80 & 0x40 is clear and the same word reads variable word 0x10.
    const FCase cases[] = {
        {"v immediate", false, 0x8005, 0, 0, 5},
        {"v immediate at its largest", false, 0xFFFF, 0, 0, 32767},
        {"v variable", false, 0x0020, 0, 0, -256},
        {"oNN immediate", true, 0xFFFF, 0x40, 0x40, -1},
        {"oNN immediate of another bit", true, 0x0020, 0xC0, 0x80, 0x20},
        {"oNN variable", true, 0x0020, 0x80, 0x40, -256},
    };
    for (const FCase& c : cases)
    {
        const std::int32_t value =
            c.Flagged ? ReadFlaggedOperand(state, c.Word, c.Flags, c.Mask) : ReadValueOperand(state, c.Word);
        EXPECT_EQ(value, c.Value) << c.Name;
    }
    EXPECT_FALSE(state.Fault.IsSet());

    // A flagged operand whose bit is clear names a variable; 0x0800 is past them.
    EXPECT_EQ(ReadFlaggedOperand(state, 0x0800, 0x80, 0x40), 0);
    EXPECT_EQ(state.Fault, (FFieldScriptFault{4, 0x800}));
    // The first fault stays.
    EXPECT_EQ(ReadValueOperand(state, 0x7FFF), 0);
    EXPECT_EQ(state.Fault, (FFieldScriptFault{4, 0x800}));
}

} // namespace
} // namespace Varnoth
