/*
 * Checks how the field script opcode tables get filled and how scripts run through them. The
 * hand-written sets give the opcodes each family should register, with one-byte opcodes as 0x00 to
 * 0xFF and extended ones as 0xFE00 plus the second byte. The first test registers each family
 * alone into fresh tables, compares the filled slots with its set, then compares the union of the
 * sets with the process-wide tables. The later tests cover refused registrations, the fault a slot
 * without a handler raises, how far instructions move the pc, and several threads using the shared
 * tables.
 */
#include "core/fieldscript/FieldOpcodeTables.h"

#include "core/fieldscript/FieldInstructionSet.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The numbers are written out here rather than read from the tables, so a slot that is dropped or
// moved to another family shows up as a difference. This set, VariableOpcodes and ThreadOpcodes
// also choose what the pc-advance test runs, so an opcode added to one of the three must pass
// there too or be listed in its neverAdvance set.
std::set<std::uint16_t> FlowControlOpcodes()
{
    std::set<std::uint16_t> opcodes = {0x00, 0x01, 0x02, 0x84, 0x85,   0x86,   0x05,  0x06,
                                       0x0D, 0x26, 0xC3, 0xC6, 0xA6,   0x0E,   0x0F,  0x13,
                                       0xFD, 0xFF, 0xD1, 0xE4, 0xFE00, 0xFE74, 0xFED2};
    // Adds the seven slots FE78 to FE7E, both ends included. The pc-advance test skips the same
    // seven.
    for (std::uint16_t opcode = 0xFE78; opcode <= 0xFE7E; ++opcode)
        opcodes.insert(opcode);
    return opcodes;
}

std::set<std::uint16_t> VariableOpcodes()
{
    // The order inside the braces has no meaning, since std::set sorts. A number typed twice would
    // be dropped silently, so a repeat within one list is not caught here, whereas a repeat
    // between two families is.
    return {0x35, 0x36, 0x37, 0x3C, 0x3D, 0x38, 0x39,   0xDE,   0xDF,   0x3E,   0x3F,   0x40,  0x87,
            0x88, 0xDC, 0x41, 0x42, 0x3A, 0x3B, 0xFB,   0x43,   0x94,   0x95,   0x96,   0xA8,  0x48,
            0x49, 0x6E, 0x6D, 0xCA, 0x90, 0x8D, 0xFE0A, 0xFE0B, 0xFE73, 0xFE76, 0xFED3, 0xFE72};
}

std::set<std::uint16_t> ThreadOpcodes()
{
    return {0x07, 0x08, 0x09, 0x04, 0x92};
}

std::set<std::uint16_t> WorldTestOpcodes()
{
    return {0x31, 0x32, 0xE2, 0xE3, 0x33, 0xC9, 0xCB, 0x0A, 0xCC, 0xFE05, 0xFE06, 0x8A, 0xFE02, 0x89, 0xFE38};
}

std::set<std::uint16_t> WalkOpcodes()
{
    return {0x4A, 0x4B, 0x4E, 0x4F, 0x52, 0x53, 0x44};
}

std::set<std::uint16_t> PlacementOpcodes()
{
    return {0x19, 0x1B, 0x1A, 0x1D, 0xFE1C, 0x1C, 0x1E, 0x17, 0xFE16, 0x57, 0x10, 0x11};
}

std::set<std::uint16_t> ActorBodyOpcodes()
{
    return {0x0B, 0xFE15, 0xBC, 0x93, 0xFE4A, 0xFE4B, 0xFE4E, 0xFE4D, 0xFE4C, 0xFEA6, 0xFEA7};
}

std::set<std::uint16_t> CameraOpcodes()
{
    return {0xA0, 0xA4, 0xB6, 0x9D, 0x9B, 0x9A, 0x99, 0xFEAA, 0xFE25, 0xA1,   0xE6,   0xFE48, 0xFE6F, 0xB7,
            0xB8, 0x77, 0x76, 0xA2, 0xAF, 0xB0, 0xB1, 0xAE,   0xAD,   0xFEA9, 0xFEA8, 0xA5,   0xFE22};
}

std::set<std::uint16_t> CameraTurnOpcodes()
{
    return {0xB5, 0xC7, 0xC8, 0xF2};
}

std::set<std::uint16_t> CameraPathOpcodes()
{
    return {0x61, 0x63, 0x65, 0xA3, 0x60, 0x64, 0x62, 0x66, 0xAB,
            0xEE, 0xED, 0xF0, 0xF3, 0xEC, 0xEB, 0xAC, 0xEF};
}

std::set<std::uint16_t> MessageOpcodes()
{
    return {0xD2, 0xD3, 0x03, 0xF5, 0xD4, 0xFC, 0xA9, 0x9C, 0xF4, 0xCF, 0xD0, 0xD6};
}

std::set<std::uint16_t> MovieOpcodes()
{
    return {0xFE60, 0xFE61, 0xFE67, 0xFE85, 0xFE86, 0xFE9B, 0xFE9C, 0xFE9D, 0xFEA0, 0xFECB, 0xFECC};
}

std::set<std::uint16_t> SoundOpcodes()
{
    return {0xFE0E, 0xFE0F, 0xFE10, 0xFE11, 0xFE12, 0xFEA2, 0x74,   0xFE65, 0xFE66,
            0xFE5D, 0xFE62, 0xFE63, 0xFE8C, 0xFE64, 0xFE8A, 0xFE98, 0xFE8D, 0xFEB0};
}

std::set<std::uint16_t> MapChangeOpcodes()
{
    return {0x12, 0x47, 0x98, 0xEA, 0xFE68};
}

std::set<std::uint16_t> LeaveOpcodes()
{
    return {0x71,   0xFE84, 0xFEBF, 0xFE7F, 0x56,   0xFE83, 0xFEE0, 0xFEC0,
            0xFECD, 0xFED6, 0xFED5, 0xFEBB, 0xFEBC, 0xFEB9, 0xFEBA};
}

std::set<std::uint16_t> MenuOpcodes()
{
    return {0xFE55, 0xFE56, 0xFE57, 0xFE58, 0xFE59, 0xFE5A, 0xFEDA, 0xFECF, 0xFE87};
}

std::set<std::uint16_t> PartyOpcodes()
{
    return {0x16, 0xFE21, 0xFE18, 0xFEC6, 0xFE1A, 0xFE19, 0xFE1E, 0x5C, 0xFE1F, 0xFE20, 0xFEC1};
}

std::set<std::uint16_t> PartyMoveOpcodes()
{
    return {0x0C, 0xA7, 0x15, 0x14, 0xFEB6, 0xFE43, 0xFE44, 0xFEAE, 0xD5, 0xFED9, 0xFE24, 0xFE23, 0xFEB5};
}

std::set<std::uint16_t> FlagWordOpcodes()
{
    std::set<std::uint16_t> opcodes;
    // The bound is inclusive, so the run is sixteen slots, FE28 to FE37.
    for (std::uint16_t opcode = 0xFE28; opcode <= 0xFE37; ++opcode)
        opcodes.insert(opcode);
    return opcodes;
}

std::set<std::uint16_t> FacingOpcodes()
{
    return {0x69, 0x6A, 0x67, 0x68, 0x6B, 0x6C, 0x5F, 0xAA, 0x6F, 0x70, 0xFE17, 0xFE01, 0x2E, 0xFE71, 0xFE75};
}

std::set<std::uint16_t> ActivityOpcodes()
{
    return {0x27, 0x28, 0x29, 0xF6, 0x21, 0x5B, 0x5A, 0x59, 0xFE13, 0xFE14};
}

std::set<std::uint16_t> PropertyOpcodes()
{
    // A family may fill slots in both tables, and the FE prefix keeps equal low bytes apart:
    // 0xFE45 belongs here, while the one-byte 0x45 belongs to GlideOpcodes.
    return {0x23, 0x25, 0x22,   0x24,   0x2B, 0x2A, 0xCD,   0xCE,   0xF8, 0x5D, 0x2C, 0x5E, 0xFE45, 0x20,
            0x18, 0x1F, 0xFE09, 0xFE07, 0x46, 0xF9, 0xFE49, 0xFE0D, 0xD7, 0xD8, 0xD9, 0x2D, 0x2F,   0x30};
}

std::set<std::uint16_t> GlideOpcodes()
{
    return {0x4C, 0x4D, 0x50, 0x51, 0x54, 0x55, 0x45};
}

std::set<std::uint16_t> DoorOpcodes()
{
    return {0xE8, 0xE9, 0xC4, 0xC5};
}

std::set<std::uint16_t> AppearanceOpcodes()
{
    return {0xBD,   0xBE, 0xBF, 0xC0,   0xC1,   0xC2,   0xFA,   0x58,   0xFE03, 0xFE08, 0xFE5F,
            0xFE9A, 0xDD, 0xE0, 0xFE5E, 0xFE04, 0xFE5B, 0xFE47, 0xFE46, 0xDB,   0xFEC3, 0xFEC4};
}

std::set<std::uint16_t> PartyRecordOpcodes()
{
    return {0x7B,   0x7C,   0x7D,   0x7E,   0x79,   0x7A,   0xFEDB, 0xFEAD, 0xFEB4, 0xFEAB,
            0xFEAC, 0xFEA4, 0xBA,   0xBB,   0xB9,   0x91,   0xFE3A, 0xFE3B, 0xFE9F, 0xFE41,
            0xFE42, 0xFEC7, 0xFEA1, 0xFE69, 0xFE6B, 0xFED0, 0xFEE1, 0xFE8B, 0xFEDE, 0xFED1};
}

std::set<std::uint16_t> MoneyOpcodes()
{
    return {0x8F, 0x8E, 0x34, 0x8B, 0x8C};
}

std::set<std::uint16_t> SwitchOpcodes()
{
    return {0x75,   0x72, 0xFE52, 0xFE51, 0xFE50, 0xFE4F, 0xFE54, 0xFE53,
            0xFEB8, 0xF7, 0x7F,   0xFE39, 0xFEB7, 0xFE99, 0x80};
}

std::set<std::uint16_t> GearOpcodes()
{
    return {0xFE5C, 0xFECA, 0xFE3C, 0xFEAF, 0xFEC5, 0xFECE, 0xFEDC, 0xFE88, 0xFE89};
}

std::set<std::uint16_t> ImageOpcodes()
{
    return {0xFE77, 0xFEB1, 0xFEA3, 0xFEDD};
}

std::set<std::uint16_t> ParticleOpcodes()
{
    return {0xFE8F, 0xFEC2, 0xFE90, 0xFE91, 0xFE92, 0xFEA5, 0xFE95, 0xFE93,
            0xFE94, 0xFEBD, 0xFEC8, 0xFEC9, 0xFE96, 0xFE97, 0x73};
}

std::set<std::uint16_t> LightingOpcodes()
{
    return {0xFE3D, 0xFE3E, 0xFE3F, 0xE7,   0xFE9E, 0xFE8E, 0xFE6A, 0xE5,   0xB3,  0xB4,
            0xF1,   0xE1,   0xFEDF, 0xFE80, 0xFE82, 0xFE81, 0xFE70, 0xFE1D, 0xFE0C};
}

std::set<std::uint16_t> ScreenEffectOpcodes()
{
    return {0xFE26, 0xFE27, 0xDA, 0xFE40, 0xFE1B, 0xFED4};
}

// Merges both tables into one numbering, so the result compares directly with the family sets. The
// prefix slot 0xFE must not count as filled: no family lists it, and the comparison with the union
// of the sets would fail.
std::set<std::uint16_t> FilledOpcodes(const FFieldOpcodeTables& tables)
{
    std::set<std::uint16_t> filled;
    // The counter is 32 bits wide and narrowed at the call, so the loop bound is reached without
    // wrapping.
    for (std::uint32_t opcode = 0; opcode < FieldMainOpcodeSlots; ++opcode)
        if (tables.IsFilled(static_cast<std::uint16_t>(opcode)))
            filled.insert(static_cast<std::uint16_t>(opcode));
    // The index here is the second byte of the instruction: index 0x78 is asked for, and stored,
    // as 0xFE78.
    for (std::uint32_t second = 0; second < FieldExtendedOpcodeSlots; ++second)
        if (tables.IsFilled(static_cast<std::uint16_t>(0xFE00 + second)))
            filled.insert(static_cast<std::uint16_t>(0xFE00 + second));
    return filled;
}

// A family passes when it fills exactly the slots of its set, none of them refused, none shared
// with an earlier family, and each known to the instruction set. A new family needs a row here as
// well as a place in the process-wide build, or the last comparison fails.
TEST(FieldOpcodeTablesTest, EveryFamilyFillsItsOwnSlotsOnce)
{
    struct FFamily
    {
        const char* Name;
        // Called with a registry that writes into the tables it was constructed with, so the same
        // function can be run on tables made for this test.
        void (*Register)(FFieldOpcodeRegistry&);
        std::set<std::uint16_t> Opcodes;
    };
    const FFamily families[] = {
        {"flow control", &RegisterFlowControlOpcodes, FlowControlOpcodes()},
        {"variables", &RegisterVariableOpcodes, VariableOpcodes()},
        {"threads", &RegisterThreadOpcodes, ThreadOpcodes()},
        {"world tests", &RegisterWorldTestOpcodes, WorldTestOpcodes()},
        {"walks", &RegisterWalkOpcodes, WalkOpcodes()},
        {"placements", &RegisterPlacementOpcodes, PlacementOpcodes()},
        {"actor bodies", &RegisterActorBodyOpcodes, ActorBodyOpcodes()},
        {"camera", &RegisterCameraOpcodes, CameraOpcodes()},
        {"camera turns", &RegisterCameraTurnOpcodes, CameraTurnOpcodes()},
        {"camera paths", &RegisterCameraPathOpcodes, CameraPathOpcodes()},
        {"messages", &RegisterMessageOpcodes, MessageOpcodes()},
        {"movies", &RegisterMovieOpcodes, MovieOpcodes()},
        {"sound", &RegisterSoundOpcodes, SoundOpcodes()},
        {"map changes", &RegisterMapChangeOpcodes, MapChangeOpcodes()},
        {"leaving the field", &RegisterLeaveOpcodes, LeaveOpcodes()},
        {"menus", &RegisterMenuOpcodes, MenuOpcodes()},
        {"party", &RegisterPartyOpcodes, PartyOpcodes()},
        {"party walks and the player's control", &RegisterPartyMoveOpcodes, PartyMoveOpcodes()},
        {"flag words", &RegisterFlagWordOpcodes, FlagWordOpcodes()},
        {"facing", &RegisterFacingOpcodes, FacingOpcodes()},
        {"activity", &RegisterActivityOpcodes, ActivityOpcodes()},
        {"properties", &RegisterPropertyOpcodes, PropertyOpcodes()},
        {"glides", &RegisterGlideOpcodes, GlideOpcodes()},
        {"doors", &RegisterDoorOpcodes, DoorOpcodes()},
        {"appearance", &RegisterAppearanceOpcodes, AppearanceOpcodes()},
        {"party records", &RegisterPartyRecordOpcodes, PartyRecordOpcodes()},
        {"money and items", &RegisterMoneyOpcodes, MoneyOpcodes()},
        {"switches", &RegisterSwitchOpcodes, SwitchOpcodes()},
        {"gears and lights", &RegisterGearOpcodes, GearOpcodes()},
        {"images", &RegisterImageOpcodes, ImageOpcodes()},
        {"particles", &RegisterParticleOpcodes, ParticleOpcodes()},
        {"lighting", &RegisterLightingOpcodes, LightingOpcodes()},
        {"screen effects", &RegisterScreenEffectOpcodes, ScreenEffectOpcodes()},
    };
    // Grows by one family per round. It serves to detect overlaps during the loop and as the
    // expected content of the process-wide tables after it.
    std::set<std::uint16_t> all;
    for (const FFamily& family : families)
    {
        // New tables for each family, so that the slots found filled come from this family alone.
        // The missing-opcode handler goes in before anything is registered, and slots the family
        // leaves alone keep it.
        FFieldOpcodeTables tables;
        FillMissingFieldOpcodes(tables);
        FFieldOpcodeRegistry registry(tables);
        family.Register(registry);
        // Misassigned collects the opcodes that Set refused. An entry here means the family named
        // one slot twice or named something that is not a slot.
        EXPECT_TRUE(tables.Misassigned.empty()) << family.Name;
        EXPECT_EQ(FilledOpcodes(tables), family.Opcodes) << family.Name;
        // insert reports false in second when the opcode is already present, so a slot claimed by
        // two families fails and the message names the later family in the list.
        for (const std::uint16_t opcode : family.Opcodes)
            EXPECT_TRUE(all.insert(opcode).second) << family.Name << " " << opcode;
        // Every slot a family fills names an instruction of the set.
        for (const std::uint16_t opcode : family.Opcodes)
            EXPECT_NE(FindFieldInstruction(opcode), nullptr) << family.Name << " " << opcode;
    }
    // Equality works both ways: a family left out of the process-wide build leaves slots missing,
    // and one built there but absent from the list above leaves slots too many.
    const FFieldOpcodeTables& built = GetFieldOpcodeTables();
    EXPECT_TRUE(built.Misassigned.empty());
    EXPECT_EQ(FilledOpcodes(built), all);
}

// Set does not overwrite a filled slot. It appends the opcode to Misassigned and leaves the table
// as it was, and it does the same for numbers that no family may fill.
TEST(FieldOpcodeTablesTest, ASlotNamedTwiceOrNamingNoSlotIsNoted)
{
    FFieldOpcodeTables tables;
    FillMissingFieldOpcodes(tables);
    FFieldOpcodeRegistry registry(tables);
    RegisterFlowControlOpcodes(registry);
    // Copied before the refused calls, so there is a known handler to compare with afterwards.
    const FFieldOpcodeHandler jump = tables.Main[0x01];
    // Slot 0x01 is taken already. The handler offered is the one from slot 0x00 rather than the
    // slot's own, so that the check of Main[0x01] below could tell if it had been replaced.
    registry.Set(0x01, tables.Main[0x00]);
    registry.Set(0xFE, jump);   // the prefix is the dispatcher's
    registry.Set(0xFEE3, jump); // no instruction
    registry.Set(0xFE78, jump); // an FE slot filled already
    registry.Set(0x1234, jump); // no slot at all
    // The refused opcodes stand in call order and at full width: 0x1234 is noted as it was passed,
    // not cut down to 0x34.
    EXPECT_EQ(tables.Misassigned, (std::vector<std::uint16_t>{0x01, 0xFE, 0xFEE3, 0xFE78, 0x1234}));
    EXPECT_EQ(tables.Main[0x01], jump);
    // Only the FE prefix reaches the second table: FF78 names no slot, though FE78 is filled.
    EXPECT_TRUE(tables.IsFilled(0xFE78));
    EXPECT_FALSE(tables.IsFilled(0xFF78));
}

// Runs a script into a slot without a handler and checks three results: the error text, the
// fault's argument, and that the script's stored pc has not moved.
TEST(FieldOpcodeTablesTest, OpcodesOfFamiliesNotBuiltYetAreFaultOne)
{
    struct FCase
    {
        FBytes Code;
        // The opcode as the fault records it. The two bytes FE B2 become the single number 0xFEB2,
        // while a one-byte opcode stays as it is.
        std::int32_t Argument;
        std::string Sentence;
    };
    const FCase cases[] = {
        {{0x78, 0, 0, 0}, 0x78, "opcode 78 is not implemented"},             // PreloadMap, which nothing handles
        {{0xFE, 0xB2, 0, 0, 0}, 0xFEB2, "opcode FE B2 is not implemented"}, // SetPartyHP, nor this
        {{0xFE, 0xE5}, 0xFEE5, "opcode FE E5 is not implemented"},                      // no instruction
        {{0xFE, 0xFF}, 0xFEFF, "opcode FE FF is not implemented"},
    };
    for (const FCase& c : cases)
    {
        FBytes code = {0x0E}; // Nop0E first: the fault is reported at the faulting instruction's pc
        code.insert(code.end(), c.Code.begin(), c.Code.end());
        Support::FFieldStateFixture field(1, code, {{0, 1, 0}});
        FFieldState& state = *field.State;
        const FOptionalError error = state.RunScriptsForFrame();
        ASSERT_TRUE(error.has_value()) << c.Sentence;
        // Takes the opcode's digits from the expected sentence. "opcode " is seven characters
        // long, so in "opcode 78 ..." the digits start at 7, and in "opcode FE B2 ..." FE is at 7
        // and B2 at 10.
        const std::string opcode =
            c.Argument >= 0xFE00 ? "FE " + c.Sentence.substr(10, 2) : c.Sentence.substr(7, 2);
        // The pc is 0001 because Nop0E takes the one byte at 0. For an extended opcode this is the
        // position of the FE byte, not of the byte after it.
        EXPECT_EQ(error.ErrorText(), "field map 0, actor 0, pc 0001, opcode " + opcode + ": " + c.Sentence);
        // Once the frame has returned its error the fault no longer counts as set, yet its
        // Argument can still be read. The next check relies on that.
        EXPECT_FALSE(state.Fault.IsSet());
        EXPECT_EQ(state.Fault.Argument, c.Argument);
        // The slot's pc is not stored after a fault.
        EXPECT_EQ(state.ActorScripts[0].SlotPc(0), 0);
    }
}

// With every family built, 247 one-byte and 218 extended slots hold a handler (the FE slot holds the
// dispatcher, not a family's handler), and the seventeen named instructions that nothing handles keep the
// missing-opcode handler: they are fault 1 wherever a script reaches them.
TEST(FieldOpcodeTablesTest, TheWholeTablesLeaveOnlyTheUnhandledInstructionsEmpty)
{
    const std::set<std::uint16_t> filled = FilledOpcodes(GetFieldOpcodeTables());
    // Numbers below 0x100 come from the main table and the rest from the extended one, so the
    // second count is found by subtraction.
    const auto main = static_cast<std::size_t>(
        std::count_if(filled.begin(), filled.end(), [](std::uint16_t opcode) { return opcode < 0x100; }));
    EXPECT_EQ(main, 247u);
    EXPECT_EQ(filled.size() - main, 218u);
    // Eight one-byte and nine extended opcodes. The main table adds up: 247 handled, 8 unhandled
    // and the prefix slot make 256. When one of these gets a handler, it must leave this list, and
    // the count above and its family's set must change with it.
    const std::set<std::uint16_t> unhandled = {0x78,   0x81,   0x82,   0x83,   0x97,   0x9E,
                                               0x9F,   0xB2,   0xFE6C, 0xFE6D, 0xFE6E, 0xFEB2,
                                               0xFEB3, 0xFEBE, 0xFED7, 0xFED8, 0xFEE2};
    std::set<std::uint16_t> named;
    // Collects instructions that have a descriptor but no handler. The prefix is excluded by hand
    // because its slot holds the dispatcher and is absent from filled, so a descriptor found for
    // 0xFE would make it look unhandled.
    for (std::uint32_t opcode = 0; opcode < FieldMainOpcodeSlots; ++opcode)
        if (opcode != 0xFE && FindFieldInstruction(static_cast<std::uint16_t>(opcode)) != nullptr &&
            !filled.contains(static_cast<std::uint16_t>(opcode)))
            named.insert(static_cast<std::uint16_t>(opcode));
    for (std::uint32_t second = 0; second < FieldExtendedOpcodeSlots; ++second)
        if (const auto opcode = static_cast<std::uint16_t>(0xFE00 + second);
            FindFieldInstruction(opcode) != nullptr && !filled.contains(opcode))
            named.insert(opcode);
    EXPECT_EQ(named, unhandled);
    // The lists agreeing is not enough, so each of these opcodes is also run, to show that a
    // script reaching it gets the fault with the opcode as its argument.
    for (const std::uint16_t opcode : unhandled)
    {
        // Nop0E comes first, as in the test before, so the opcode under test stands at pc 1.
        FBytes code = {0x0E};
        if (opcode >= 0xFE00)
            code.insert(code.end(), {0xFE, static_cast<std::uint8_t>(opcode & 0xFF)});
        else
            code.push_back(static_cast<std::uint8_t>(opcode));
        // Sixteen zero bytes follow the opcode as room for operands, so the script does not end
        // right behind it.
        code.resize(code.size() + 16, 0);
        Support::FFieldStateFixture field(1, code, {{0, 1, 0}});
        ASSERT_TRUE(field.State->RunScriptsForFrame().has_value()) << opcode;
        EXPECT_EQ(field.State->Fault.Argument, opcode);
    }
}

// The bytes of an instruction on neutral operands: immediates of 0 (all flag bits set), variable 2,
// actor code 255 (an empty party slot), and every jump aimed at the next instruction.
FBytes NeutralInstruction(const FFieldInstructionInfo& info)
{
    FBytes code;
    if (info.IsExtended())
        code = {0xFE, static_cast<std::uint8_t>(info.Opcode & 0xFF)};
    else
        code = {static_cast<std::uint8_t>(info.Opcode)};
    // This is the base layout, even when the instruction has a variant one. The first operand byte
    // written below must then select the base layout, or the length check in the next test fails.
    const FFieldOperandLayout& layout = info.Layout;
    // Jump targets are absolute, so this holds when the instruction stands at offset 0 of the
    // script. For Jump, one opcode byte and a two-byte target give 1 + 2 = 3.
    const auto next = static_cast<std::uint16_t>(code.size() + static_cast<std::size_t>(layout.Size));
    for (std::int32_t i = 0; i < layout.Count; ++i)
    {
        switch (layout.Kind(i))
        {
        case EFieldOperandKind::Value:
            // The top bit marks the operand as an immediate, so 0x8000 is the number 0. A plain 0
            // would name variable 0 instead.
            AppendU16Le(code, 0x8000);
            break;
        case EFieldOperandKind::Variable:
            // Variable operands are byte offsets, so 2 means the second 16-bit variable.
            AppendU16Le(code, 2);
            break;
        case EFieldOperandKind::JumpTarget:
            AppendU16Le(code, next);
            break;
        case EFieldOperandKind::Actor:
            AppendU8(code, 255);
            break;
        case EFieldOperandKind::Flags:
            // With every bit set, the operands governed by this byte are read as immediates, so
            // the zero bytes written for them mean the number 0 and not variable 0.
            AppendU8(code, 0xFF);
            break;
        case EFieldOperandKind::Long:
            AppendU32Le(code, 0);
            break;
        default:
            // The remaining kinds are zeros of their own width, which keeps the byte count equal
            // to the layout's size and the jump target above correct.
            for (std::uint32_t b = 0; b < FieldOperandSize(static_cast<std::uint8_t>(layout.Kind(i))); ++b)
                AppendU8(code, 0);
            break;
        }
    }
    return code;
}

// Runs each instruction of three families once and requires the pc to stop exactly where the
// decoder says the instruction ends. Jumps are covered too, since their target is that same
// position.
TEST(FieldOpcodeTablesTest, EveryBuiltOpcodeAdvancesByItsDecodedLengthOnNeutralInput)
{
    // These never complete by design: they end or empty the thread, or do nothing (the extended ones so
    // leave the pc on their second byte).
    const std::set<std::uint16_t> neverAdvance = {0x00,   0x0D,   0x04,   0x92,   0xD1,   0xE4,   0xFE00,
                                                  0xFE78, 0xFE79, 0xFE7A, 0xFE7B, 0xFE7C, 0xFE7D, 0xFE7E};
    std::set<std::uint16_t> opcodes = FlowControlOpcodes();
    // merge moves the entries across. No opcode stays behind, because the first test shows that
    // the families do not overlap.
    opcodes.merge(VariableOpcodes());
    opcodes.merge(ThreadOpcodes());
    for (const std::uint16_t opcode : opcodes)
    {
        if (neverAdvance.count(opcode) != 0)
            continue;
        const FFieldInstructionInfo* info = FindFieldInstruction(opcode);
        ASSERT_NE(info, nullptr) << opcode;
        const FBytes code = NeutralInstruction(*info);
        // The expected length comes from the decoder, so the decoder is first checked against the
        // bytes built above. Otherwise a wrong layout could look like a handler that advances
        // wrongly.
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
        ASSERT_TRUE(decoded.has_value()) << info->Mnemonic;
        ASSERT_EQ(decoded->Length, code.size()) << info->Mnemonic;

        // A Hang after it spends what an instruction adds to the budget.
        FBytes script = code;
        // Hang was not part of the decoded bytes, so decoded->Length excludes it. It does not
        // advance either: after a three-byte Jump the pc reads 3, the position of this byte.
        script.push_back(0xD1);
        Support::FFieldStateFixture field(1, script, {});
        // Handlers that need models, game state, random numbers or the arctangent table find them
        // set up. The fixed seed makes each run repeat the last.
        field.WithModels().WithGameState().WithSeed(1).WithArctangentTable();
        FFieldState& state = *field.State;
        // RunCurrentActorScript is called directly instead of through the frame run, so the actor,
        // script and pc must be chosen by hand first. The pc must be 0, because NeutralInstruction
        // computed its jump targets for that position.
        state.CurrentActor = 0;
        state.CurrentScript = &state.ActorScripts[0];
        state.CurrentScript->SetPc(0);
        EXPECT_EQ(state.RunCurrentActorScript(1), std::nullopt) << info->Mnemonic;
        EXPECT_EQ(state.CurrentScript->Pc(), decoded->Length) << info->Mnemonic;
        // The kind is converted to int so that it prints as a number.
        EXPECT_FALSE(state.Fault.IsSet()) << info->Mnemonic << " " << int{state.Fault.Kind};
    }
}

TEST(FieldOpcodeTablesThreads, ThreadsShareTheProcessWideTables)
{
    // Each thread runs scripts of its own field state; whichever comes first builds the tables, once.
    const FBytes code = {0x3C, 0x40, 0x00, 0x01, 0x00, 0x00}; // IncVar 0x40; Jump 0
    // Sized before the threads start and not resized after, so the references stay valid. Each
    // thread writes its own element, which needs no lock.
    std::vector<std::uint16_t> values(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < values.size(); ++t)
        threads.emplace_back(
            [&values, &code, t]
            {
                Support::FFieldStateFixture field(1, code, {});
                // Fifty frames of four increments give the 200 expected below. An error ends the
                // thread early and leaves its element at 0, so the failure shows in the main
                // thread's comparison.
                for (int frame = 0; frame < 50; ++frame)
                    if (field.State->RunScriptsForFrame())
                        return;
                // The operand 0x40 in the script is a byte offset, and the variables are 16 bits
                // wide, so the value is at index 0x20.
                values[t] = field.State->Variables[0x20];
            });
    // Joining comes before the values are read: it ends the threads' writes and makes them visible
    // here.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::uint16_t value : values)
        EXPECT_EQ(value, 200); // 8 instructions a frame: 4 increments
}

} // namespace
} // namespace Varnoth
