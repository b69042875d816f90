/*
 * Checks the text a field script fault turns into and the small record that holds a fault until it
 * is reported. A fault is a kind number plus one 32-bit argument, and the describing functions
 * combine these with the field state, which supplies such details as the bytecode's size, the
 * number of zones and the current actor. The tables give exact sentences, so a change of wording
 * or number format fails here. Bare sentences are tested first, then the prefix with map, actor,
 * pc and opcode, then the record's rule for a second fault, and last the hex formatting.
 */
#include "core/fieldscript/FieldScriptFault.h"

#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Packs two 16-bit numbers into one fault argument. Halves(2, 256) gives 0x00020100, worded as 2
// bands of 256 texels. A negative low half is passed as its 16-bit pattern: 0xFFFE comes back as
// file -2. A low value above 0xFFFF would spill into the high half.
std::int32_t Halves(std::uint32_t high, std::uint32_t low)
{
    return static_cast<std::int32_t>(high << 16 | low);
}

TEST(FieldScriptFaultTest, EverySentence)
{
    // The 300 zero bytes give the size named in the pc sentences and the opcode 00 that the prefix
    // reads at pc 0x10.
    Support::FFieldStateFixture field(FBytes(300, 0));
    const FFieldArea areas[5]{};
    field.State->Areas = areas;
    struct FCase
    {
        std::uint8_t Kind;
        std::int32_t Argument;
        std::string Sentence;
    };
    // Kinds read their argument differently. An opcode above 0xFF splits into two bytes, so 0xFEE5
    // reads FE E5. Kind 3 prints -1 as unsigned, kind 9 prints -3 as signed. Kind 7 takes the low
    // 16 bits as a signed number: 0xFFFF is -1 and 0x10005 is 5. For kinds 21 and 25 an argument
    // of 0 selects a sentence without a file number. Kinds 0, 33 and 255 show that numbers outside
    // 1 to 32 give "no fault".
    const FCase cases[] = {
        {1, 0x5A, "opcode 5A is not implemented"},
        {1, 0xFEE5, "opcode FE E5 is not implemented"},
        {1, 0x0A, "opcode 0A is not implemented"},
        {2, 0x1A4, "the pc 01A4 is outside the 300-byte bytecode"},
        {2, 0x12345, "the pc 12345 is outside the 300-byte bytecode"},
        {3, 7, "actor 7 has no script state"},
        {3, -1, "actor 4294967295 has no script state"},
        {4, 0x800, "variable address 0800 is past the variables"},
        {5, 9, "zone 9 is past the map's 5 zones"},
        {6, 0x12C, "it reads the bytecode at 012C, past its end"},
        {7, 0xFFFF, "the map's walkmesh does not hold the actor's floor (layer or triangle -1)"},
        {7, 0x10005, "the map's walkmesh does not hold the actor's floor (layer or triangle 5)"},
        {8, 0x7FFFFFFF, "the square root of 7FFFFFFF lies outside libgte's table"},
        {8, 0x10, "the square root of 00000010 lies outside libgte's table"},
        {9, -3, "index -3 is past the table the instruction reads"},
        {10, 0, "the encounters asked for cannot all fall on different ticks of their period"},
        {11, 0, "it asks for a song, and no field music is attached"},
        {12, 0, "it reads the game's state, and none is attached"},
        {13, 4, "actor 4 needs a sprite, and no actor model system is attached"},
        {14, 12, "there is no sprite for file or party slot 12"},
        {15, 2,
         "actor 2's gear has no model loaded, where the original works on the gears' module's memory as it "
         "is"},
        {16, 4, "gear slot 4 is past the four the field's gear arrays hold, which the original overruns"},
        {17, 10,
         "a point on a joint of gear slot 10, past the gears' module's slots, whose table the original reads "
         "past"},
        {18, 6,
         "platform actor 6 has no model to stand on, or is attached to an actor the map does not have"},
        {19, 33,
         "message 33's window is placed by no band and no x of the script's, where the original reads a "
         "stale stack word"},
        {20, 0, "it loads the party's sprite files, and none are attached"},
        {21, 1000, "the party's sprite file 4/1000 cannot be read into its buffer"},
        {21, 0, "the party's sprite files cannot be read into their buffers"},
        {22, 0xFE31, "opcode FE 31 is not implemented once the map's init is over"},
        {23, 7, "actor 7 has no sprite"},
        {24, Halves(2, 256),
         "a VRAM scroller of 2 bands 256 texels wide, which the original divides by zero or cannot allocate"},
        {25, 1500, "the image file 4/1500 cannot be read as a TIM"},
        {25, 0, "it reads an image, and no files are attached"},
        {26, -2, "it uses an image or CLUT rows it has not read or has given up, or a row past them (-2)"},
        {27, 33,
         "screen marker 33 is used before the markers are made, after they are given up, past the 33 or "
         "twice in a "
         "tick, where the original writes memory it does not own or hangs"},
        {28, 3,
         "actor 3 has no model of flat-textured polygons alone, whose texture coordinates the original's "
         "scroll "
         "assumes"},
        {29, 0xFFFB,
         "the actor is placed on walkmesh layer -5, which the map does not have: the original takes its "
         "height and "
         "floor normal from stale stack"},
        {30, -1,
         "sound bank slot -1 is not the gear battles' bank's, where the original unloads no bank or one "
         "behind the "
         "music's back"},
        {31, Halves(3, 0xFFFE), "sound bank file 3/-2 cannot be read"},
        {32, 0, "no sound bank was read for the upload, or it does not fit in sound RAM"},
        {0, 5, "no fault"},
        {33, 5, "no fault"},
        {255, 5, "no fault"},
    };
    field.State->MapNumber = 215;
    field.State->CurrentActor = 3;
    for (const FCase& c : cases)
    {
        // The kind is widened to int for the failure message, since a stream would print a
        // std::uint8_t as a character.
        EXPECT_EQ(DescribeFieldScriptFault(*field.State, c.Kind, c.Argument), c.Sentence) << int{c.Kind};
        EXPECT_EQ(DescribeFieldFault(*field.State, c.Kind, c.Argument), c.Sentence) << int{c.Kind};
        EXPECT_EQ(DescribeFieldScriptFaultAt(*field.State, 0x10, c.Kind, c.Argument),
                  "field map 215, actor 3, pc 0010, opcode 00: " + c.Sentence)
            << int{c.Kind};
    }
}

// An attached gear module changes the sentence of kind 15 once it reports a fault of its own.
// Until then the general sentence with the actor's number stands, as the first expectation shows.
TEST(FieldScriptFaultTest, AGearModuleSpeaksForItselfWhenItHoldsAFault)
{
    Support::FFieldStateFixture field;
    field.State->GearModels = std::make_unique<Support::FFakeGearModels>();
    EXPECT_EQ(DescribeFieldScriptFault(*field.State, 15, 2),
              "actor 2's gear has no model loaded, where the original works on the gears' module's memory as "
              "it is");
    // The downcast is valid because the fixture's pointer was given an FFakeGearModels just above.
    // The module's text then replaces the sentence whole, so the argument 2 no longer appears in
    // it.
    static_cast<Support::FFakeGearModels&>(*field.State->GearModels).Fault =
        "the gears' models: an animation is played on slot 12, past the models' slots";
    EXPECT_EQ(DescribeFieldScriptFault(*field.State, 15, 2),
              "the gears' models: an animation is played on slot 12, past the models' slots");
}

// The prefix reads its opcode from the bytecode at the given pc, not from the fault. FE opens a
// two-byte opcode, so the byte after it is printed too.
TEST(FieldScriptFaultTest, ThePrefixPlacesTheFaultInTheBytecode)
{
    FBytes bytecode(0x200, 0x00);
    bytecode[0x1A4] = 0x5A;
    bytecode[0x10] = 0xFE;
    bytecode[0x11] = 0x27;
    bytecode[0x1FF] = 0xFE; // the last byte: its partner is the zero after the bytecode
    Support::FFieldStateFixture field(bytecode);
    field.State->MapNumber = 215;
    field.State->CurrentActor = 3;
    const std::string sentence23 = "actor 7 has no sprite";
    struct FCase
    {
        std::uint32_t Pc;
        std::uint8_t Kind;
        std::int32_t Argument;
        std::string Text;
    };
    // Offset 0x200 equals the bytecode's length and is the first one outside it, so the opcode
    // part is dropped from there on. Four hex digits are a minimum: 0x10000 prints all five.
    const FCase cases[] = {
        {0x1A4, 23, 7, "field map 215, actor 3, pc 01A4, opcode 5A: " + sentence23},
        {0x10, 23, 7, "field map 215, actor 3, pc 0010, opcode FE 27: " + sentence23},
        {0x1FF, 23, 7, "field map 215, actor 3, pc 01FF, opcode FE 00: " + sentence23},
        {0x200, 2, 0x200, "field map 215, actor 3, pc 0200: the pc 0200 is outside the 512-byte bytecode"},
        {0x10000, 2, 0x10000,
         "field map 215, actor 3, pc 10000: the pc 10000 is outside the 512-byte bytecode"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(DescribeFieldScriptFaultAt(*field.State, c.Pc, c.Kind, c.Argument), c.Text) << c.Pc;

    // Map and actor numbers are printed signed, with no special wording for negative ones.
    field.State->MapNumber = -1;
    field.State->CurrentActor = -2;
    EXPECT_EQ(DescribeFieldScriptFaultAt(*field.State, 0, 1, 0),
              "field map -1, actor -2, pc 0000, opcode 00: opcode 00 is not implemented");

    // Without scripts there is no bytecode to name an opcode from.
    field.State->EventScripts = nullptr;
    // With no scripts the length counts as 0, which puts even pc 0 outside.
    EXPECT_EQ(DescribeFieldScriptFaultAt(*field.State, 0, 2, 0),
              "field map -1, actor -2, pc 0000: the pc 0000 is outside the 0-byte bytecode");
}

// Record returns true when it stores the fault and false when one is already held. The later fault
// is then dropped, so the reported one is the first that occurred. Clear makes room for the next.
TEST(FieldScriptFaultTest, TheFirstFaultIsKept)
{
    FFieldScriptFault fault;
    EXPECT_FALSE(fault.IsSet());
    EXPECT_TRUE(fault.Record(EFieldFault::ActorHasNoSprite, 7));
    EXPECT_FALSE(fault.Record(EFieldFault::VariablePastEnd, 0x900));
    // Comparing with plain numbers also pins the enumerators' values, 23 here and 4 below, on
    // which the sentence table depends.
    EXPECT_EQ(fault, (FFieldScriptFault{23, 7}));
    fault.Clear();
    EXPECT_TRUE(fault.Record(EFieldFault::VariablePastEnd, 0x900));
    EXPECT_EQ(fault, (FFieldScriptFault{4, 0x900}));
}

TEST(FieldScriptFaultTest, HexDigits)
{
    struct FCase
    {
        std::uint32_t Value;
        int Digits;
        std::string Text;
    };
    // The digit count is a minimum width: 5 at four digits becomes 0005, while 0xABC at two keeps
    // its three digits. Zero still gives one digit when none is asked for.
    const FCase cases[] = {
        {0xABC, 2, "ABC"},           {5, 4, "0005"},        {0, 1, "0"}, {0, 0, "0"},
        {0xFFFFFFFF, 2, "FFFFFFFF"}, {0x1A, 8, "0000001A"},
    };
    for (const FCase& c : cases)
    {
        // Starting from "x" shows that the text is appended and what was there is kept.
        std::string text = "x";
        AppendHexDigits(text, c.Value, c.Digits);
        EXPECT_EQ(text, "x" + c.Text);
        EXPECT_EQ(FieldHexText(c.Value, c.Digits), c.Text);
    }
}

} // namespace
} // namespace Varnoth
