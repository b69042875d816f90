/*
 * Runs the field script opcodes for actor bodies, gears, extra animation and texture slots against
 * a fake actor model system, and checks the state they leave on success, while waiting and on a
 * fault. FBodyRunner holds one actor and executes a single instruction per step, so a test can set
 * flags, counts or a sprite first and then read the script, the actor record, the shared field
 * state and the fake's request log. Tables of cases share a loop, with a fresh runner for each
 * case. The load waiting test instead runs two actors through whole frames, because the pending
 * load flag is shared between them.
 */
#include "core/fieldscript/FieldActorBodies.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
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

// One actor running the code, with the fake actor model system; each step runs one instruction.
struct FBodyRunner
{
    // The state must name actor 0 and its script as current before a step, since Step runs
    // whatever is current and no frame scheduler selects an actor here. The pc starts at 0, where
    // Instruction places the opcode under test.
    explicit FBodyRunner(const FBytes& code) : Field(1, code, {})
    {
        Field.WithModels();
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        Script().SetPc(0);
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[0]; }
    FFieldActor& Record() { return Field.State->Actors[0]; }
    Support::FFakeActorModelSystem& Models() { return Field.Models; }
    std::uint16_t Pc() { return Script().Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }
    // The actor's sprite set up, as an earlier body would have left it.
    FSprite& GiveSprite()
    {
        // The request keeps its default fields, and the sprite it makes is the one found under
        // actor 0.
        FActorSpriteRequest request;
        Models().CreateSprite(request);
        // The log is emptied so that a later count of requests sees those of the opcode under test
        // and not this setup call.
        Models().Requests.clear();
        return *Models().SpriteOf(0);
    }

    Support::FFieldStateFixture Field;
};

// Assembles one instruction at offset 0 followed by Hang, so the pc has a real instruction to land
// on after the step. The tests using this take one step, so Hang itself is not run.
FBytes Instruction(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Hang");
    return Assemble(code);
}

// Compares two independent sources of an instruction's length: the decoder's Length and the
// distance the running opcode moves the pc. If an operand is added to one and not the other, the
// case fails here.
TEST(FieldBodyOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Mnemonic;
        // Imm wraps a value operand, while the bare 0 given to the PlayExtAnim pair is a plain
        // byte in the code.
        FOperands Operands;
        bool Waits; // the pc stays on the opcode (the FE byte)
        // Runs after the runner is built and before the step. The texture slot cases need it
        // because those opcodes fault without a sprite, and the second LoadExtAnim case uses it to
        // pretend a load is pending.
        std::function<void(FBodyRunner&)> Arrange;
    };
    const auto none = [](FBodyRunner&) {};
    const FCase cases[] = {
        {"SetModel", {Imm(1)}, false, none},
        {"SetSprite", {Imm(1), Imm(0)}, false, none},
        {"SetHiddenModel", {}, false, none},
        {"SetGearModel", {Imm(1)}, false, none},
        {"LoadExtAnim", {Imm(0)}, false, none},
        {"LoadExtAnim", {Imm(0)}, true, [](FBodyRunner& r) { r.State().ExtAnimWait = 1; }},
        {"LoadExtAnimWait", {}, false, none},
        {"FreeExtAnim", {}, false, none},
        {"PlayExtAnim", {0}, false, none},
        {"PlayExtAnimReset", {0}, false, none},
        {"SetTextureSlots", {Imm(0), Imm(0)}, false, [](FBodyRunner& r) { r.GiveSprite(); }},
        {"SetTextureSlots2", {Imm(0), Imm(0), Imm(0), Imm(0)}, false, [](FBodyRunner& r) { r.GiveSprite(); }},
    };
    for (const FCase& c : cases)
    {
        const FBytes code = Instruction(c.Mnemonic, c.Operands);
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
        // Stops the test here on a failed decode, because decoded is dereferenced below for its
        // length.
        ASSERT_TRUE(decoded.has_value()) << c.Mnemonic;
        FBodyRunner runner(code);
        c.Arrange(runner);
        EXPECT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        // A waiting opcode must leave the pc at 0 so that the whole instruction, its FE byte
        // included, is run again on the next turn. Waiting is not a fault, so the checks around
        // this one hold for both outcomes.
        EXPECT_EQ(runner.Pc(), c.Waits ? 0u : decoded->Length) << c.Mnemonic;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Mnemonic << " " << int{runner.State().Fault.Kind};
    }
}

// The expected BodyValue is 0x80 combined with the low seven bits of the file number: 0x25 gives
// 0xA5, and 0x105 keeps only 5 and gives 0x85. The request still carries the full file number, so
// the two must not be derived from each other.
TEST(FieldBodyOpcodesTest, SetModelAndSetSpriteGiveTheActorASpriteBody)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        FActorSpriteRequest Request; // Actor, Kind, File, Palette, NoStart
        std::uint8_t BodyValue;
        // SetModel is one opcode byte and a two-byte operand, 3 in all. SetSprite has the FE byte,
        // a second opcode byte and two operands, 6 in all.
        std::uint16_t Pc;
    };
    const FCase cases[] = {
        {"SetModel", {Imm(0x25)}, {0, 0, 0x25, 0, 0}, 0xA5, 3},
        {"SetSprite", {Imm(0x105), Imm(3)}, {0, 0, 0x105, 3, 1}, 0x85, 6},
    };
    for (const FCase& c : cases)
    {
        FBodyRunner runner(Instruction(c.Mnemonic, c.Operands));
        FFieldActorScript& script = runner.Script();
        script.SetControlFlags(0x80);
        script.SetStatusFlags(ActorDefaultBodyFlag);
        script.SetPosition(0, 5 << 16);
        // Script positions carry 16 fraction bits, so this is 7.5. The record's position and both
        // floor heights are expected to drop the half and hold 7, while the sprite's Y keeps the
        // full value.
        script.SetPosition(1, (7 << 16) | 0x8000);
        script.SetPosition(2, -(2 << 16));
        // The start value has a bit set for every one the body must clear and leaves bit 9 clear,
        // so each change shows: 0x0DA0 becomes 0x0220 in the preparation and 0x0200 once the body
        // exists.
        runner.Record().Flags = 0x0DA0; // bits 5, 7, 8, 10 and 11
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;

        ASSERT_EQ(runner.Models().Requests.size(), 1u) << c.Mnemonic;
        const FActorSpriteRequest& request = runner.Models().Requests[0];
        EXPECT_EQ(request.Kind, c.Request.Kind) << c.Mnemonic;
        EXPECT_EQ(request.File, c.Request.File) << c.Mnemonic;
        EXPECT_EQ(request.Palette, c.Request.Palette) << c.Mnemonic;
        EXPECT_EQ(request.NoStart, c.Request.NoStart) << c.Mnemonic;
        EXPECT_EQ(script.BodyValue(), c.BodyValue) << c.Mnemonic;
        EXPECT_EQ(runner.Pc(), c.Pc) << c.Mnemonic;
        // Bits 7, 8, 10 and 11 cleared and bit 9 set before the body; bit 5 cleared after it.
        EXPECT_EQ(runner.Record().Flags, 0x0200) << c.Mnemonic;
        EXPECT_EQ(script.ControlFlags(), ActorHasBodyFlag) << c.Mnemonic;
        // The default body flag set above must be gone, since the actor now has a body of its own.
        EXPECT_EQ(script.StatusFlags(), 0u) << c.Mnemonic;
        EXPECT_EQ(runner.Record().Position, (FLongVector{5, 7, -2})) << c.Mnemonic;
        EXPECT_EQ(script.FloorHeight(), 7) << c.Mnemonic;
        const FSprite* sprite = runner.Models().SpriteOf(0);
        ASSERT_NE(sprite, nullptr) << c.Mnemonic;
        EXPECT_EQ(sprite->Y, (7 << 16) | 0x8000) << c.Mnemonic;
        EXPECT_EQ(sprite->Floor, 7) << c.Mnemonic;
    }
}

// SetHiddenModel asks for file 0 with NoStart set and marks the result with the default body flag,
// which SetModel and SetSprite clear. It still copies the script position to the record, but it
// leaves the record's flag word alone.
TEST(FieldBodyOpcodesTest, TheHiddenModelIsTheDefaultBody)
{
    FBodyRunner runner(Instruction("SetHiddenModel", {}));
    runner.Record().Flags = 0x0DA0;
    runner.Script().SetPosition(0, 3 << 16);
    ASSERT_EQ(runner.Step(), std::nullopt);
    ASSERT_EQ(runner.Models().Requests.size(), 1u);
    EXPECT_EQ(runner.Models().Requests[0].File, 0);
    EXPECT_EQ(runner.Models().Requests[0].NoStart, 1);
    EXPECT_EQ(runner.Script().BodyValue(), 0x80);
    EXPECT_EQ(runner.Script().ControlFlags(), ActorHasBodyFlag);
    EXPECT_EQ(runner.Script().StatusFlags(), ActorDefaultBodyFlag);
    EXPECT_EQ(runner.Record().Position.X, 3);
    EXPECT_EQ(runner.Record().Flags, 0x0DA0); // no body preparation
    EXPECT_EQ(runner.Pc(), 1);
}

// A failed body must leave the script's status flags and the gear count as they were, so those are
// written only after the body is made. The record's flag word is the exception: preparation comes
// first, so 0x0DA0 is already 0x0220 when the fault is raised, with bit 5 still set because
// clearing it belongs to success.
TEST(FieldBodyOpcodesTest, ABodyThatCannotBeMadeLeavesThePc)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FBodyRunner&)> Arrange;
        // The first number tells the cause apart: 14 when the model system refuses, 13 when there
        // is none. For a refusal the second is the requested file, 0x25 for SetModel and 0 for the
        // hidden and gear models, which both request file 0 whatever their operand.
        FFieldScriptFault Fault;
        std::uint16_t RecordFlags; // from 0x0DA0
    };
    const auto refuse = [](FBodyRunner& r) { r.Models().Refuse = true; };
    const auto noModels = [](FBodyRunner& r) { r.State().ActorModels = nullptr; };
    const FCase cases[] = {
        {"SetModel refused", "SetModel", {Imm(0x25)}, refuse, {14, 0x25}, 0x0220},
        {"SetSprite without an actor model system", "SetSprite", {Imm(4), Imm(1)}, noModels, {13, 0}, 0x0220},
        {"SetHiddenModel refused", "SetHiddenModel", {}, refuse, {14, 0}, 0x0DA0},
        {"SetGearModel refused", "SetGearModel", {Imm(9)}, refuse, {14, 0}, 0x0220},
    };
    for (const FCase& c : cases)
    {
        FBodyRunner runner(Instruction(c.Mnemonic, c.Operands));
        runner.Record().Flags = 0x0DA0;
        runner.Script().SetStatusFlags(ActorDefaultBodyFlag);
        c.Arrange(runner);
        // The step reports where the instruction starts, which is 0 even for SetSprite, whose own
        // pc has already moved past the FE byte.
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(runner.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(runner.Pc(), std::string(c.Mnemonic) == "SetSprite" ? 1 : 0)
            << c.Name; // on its second byte
        EXPECT_EQ(runner.Record().Flags, c.RecordFlags) << c.Name;
        EXPECT_EQ(runner.Script().StatusFlags(), ActorDefaultBodyFlag) << c.Name;
        EXPECT_EQ(runner.State().GearCount, 0) << c.Name;
    }
}

// Each SetGearModel takes the next free slot, stores twice its model number in GearModelWords and
// raises GearCount. The models 3, 0x7FFF, 0 and 12 become 6, 0xFFFE, 0 and 24; the 5 finds no slot
// left.
TEST(FieldBodyOpcodesTest, FourGearsFillTheFieldsGearsAndAFifthIsFault16)
{
    Support::FScriptAssembler code;
    for (const std::int64_t model : {3, 0x7FFF, 0, 12, 5})
        code.Emit("SetGearModel", {Imm(model)});
    code.Emit("Hang");
    FBodyRunner runner(Assemble(code));
    FFieldActorScript& script = runner.Script();
    // Nonzero start values make it visible that taking a slot resets that slot's offset to 0.
    runner.State().GearTexturePageOffsets = {5, 6, 7, 8};
    script.SetTextureBits(0xFFFFFFFF);
    script.SetStatusFlags(ActorDefaultBodyFlag);
    runner.Record().Flags = 0x0DA0;
    for (std::int32_t gear = 0; gear < 4; ++gear)
    {
        ASSERT_EQ(runner.Step(), std::nullopt) << gear;
        EXPECT_EQ(runner.State().GearCount, gear + 1);
        EXPECT_EQ(script.GearSlot(), gear);
        // The slot number is kept in the top three bits of the low half. Masking them in and
        // comparing with all ones proves that no other bit of the word was cleared.
        EXPECT_EQ(script.TextureBits() | 0xE000, 0xFFFFFFFF) << gear; // only bits 13-15 written
        EXPECT_EQ(runner.Pc(), 3 * (gear + 1));
    }
    EXPECT_EQ(runner.State().GearModelWords, (std::array<std::uint16_t, 4>{6, 0xFFFE, 0, 24}));
    EXPECT_EQ(runner.State().GearTexturePageOffsets, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(script.StatusFlags(), ActorStatus::Gear);
    EXPECT_EQ(script.ControlFlags(), ActorHasBodyFlag);
    EXPECT_EQ(runner.Record().Flags, 0x0200);
    ASSERT_EQ(runner.Models().Requests.size(), 4u);
    // The gear's model number goes to GearModelWords and not into the sprite request, which asks
    // for file 0 as the hidden model does.
    EXPECT_EQ(runner.Models().Requests[3].File, 0);
    EXPECT_EQ(runner.Models().Requests[3].NoStart, 1);

    // The fifth changes nothing but the record's flag word.
    const FFieldActorScript before = script;
    runner.Record().Flags = 0x0DA0;
    // Four instructions of 3 bytes each precede the fifth, so its fault is at 12. The second
    // number of the fault is the gear count found, 4.
    EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{12});
    EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{16, 4}));
    EXPECT_EQ(script, before);
    // The flag word is prepared before the slot check, so it changes even though no gear is added.
    EXPECT_EQ(runner.Record().Flags, 0x0220);
    EXPECT_EQ(runner.State().GearCount, 4);
    EXPECT_EQ(runner.Models().Requests.size(), 4u);
}

// The count is used as an index into four slots, so a negative one must be refused as well as 4
// and above. The fault carries the count unchanged, and the words, the script and the request log
// stay as they were.
TEST(FieldBodyOpcodesTest, AGearCountOutsideTheFourSlotsIsFault16)
{
    // A save state brings the count back as it was and a release lowers it.
    const std::int32_t counts[] = {-1, 4, 5, std::numeric_limits<std::int32_t>::min()};
    for (const std::int32_t count : counts)
    {
        FBodyRunner runner(Instruction("SetGearModel", {Imm(2)}));
        runner.State().GearCount = count;
        runner.State().GearModelWords = {1, 2, 3, 4};
        runner.Record().Flags = 0x0DA0;
        const FFieldActorScript before = runner.Script();
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << count;
        EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{16, count})) << count;
        EXPECT_EQ(runner.State().GearCount, count);
        EXPECT_EQ(runner.State().GearModelWords, (std::array<std::uint16_t, 4>{1, 2, 3, 4})) << count;
        EXPECT_EQ(runner.Script(), before) << count;
        EXPECT_EQ(runner.Record().Flags, 0x0220) << count;
        EXPECT_TRUE(runner.Models().Requests.empty()) << count;
    }
}

// Doubling can overflow 16 bits when the model comes from a variable. Here -32,767 doubled is
// -65,534, whose low 16 bits are 0x0002, and that is what the slot must hold.
TEST(FieldBodyOpcodesTest, AGearModelFromAVariableKeepsTheLow16BitsOfTwiceIt)
{
    Support::FScriptAssembler code;
    code.Emit("SetGearModel", {Var(0x40)}).Emit("Hang");
    FBodyRunner runner(Assemble(code));
    // Var takes a byte offset while Variables is indexed by 16-bit words, so offset 0x40 is
    // element 0x20.
    runner.State().Variables[0x20] = 0x8001; // signed: -32,767
    // Starting at 2 also shows that the slot written is the one the count names, not the first.
    runner.State().GearCount = 2;
    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(runner.State().GearModelWords[2], 0x0002);
    EXPECT_EQ(runner.State().GearCount, 3);
}

// Two actors load an extra animation file each and attach it: the second waits on the FE byte while the
// first's load is pending, and loads in the frame the first finishes its load.
TEST(FieldBodyOpcodesTest, ALoadWaitsWhileAnotherActorsLoadIsPending)
{
    Support::FScriptAssembler code;
    code.Bind("first").Emit("LoadExtAnim", {Imm(1)}).Emit("LoadExtAnimWait").Emit("Hang");
    code.Bind("second").Emit("LoadExtAnim", {Imm(2)}).Emit("LoadExtAnimWait").Emit("Hang");
    const FBytes bytes = Assemble(code);
    const std::uint16_t second = *code.LabelOffset("second");
    Support::FFieldStateFixture field(2, bytes, {{0, 1, *code.LabelOffset("first")}, {1, 1, second}});
    field.WithModels();
    FFieldState& state = *field.State;
    // -1 stands for no extra file, the value FreeExtAnim leaves, so a load that has not happened
    // yet can be told from one that has.
    for (FFieldActorScript& script : state.ActorScripts)
        script.SetExtAnimFile(-1);
    using FLoad = Support::FFakeActorModelSystem::FExtraSetLoad;
    // Runs every actor's turn once. LoadExtAnim and LoadExtAnimWait both yield, so an actor gets
    // through one of them per frame.
    const auto frame = [&]
    {
        const FOptionalError error = state.RunScriptsForFrame();
        ASSERT_FALSE(error) << error.ErrorText();
    };

    frame();
    // The file number is 1914 plus the operand: 1 gives 1915 here, and 2 gives 1916 for the second
    // actor.
    EXPECT_EQ(field.Models.ExtraSetLoads, (std::vector<FLoad>{{0, 1915}}));
    // The flag set by actor 0 is what holds actor 1 back later in the same frame.
    EXPECT_EQ(state.ExtAnimWait, 1);
    EXPECT_EQ(state.ActorScripts[0].ExtAnimFile(), 1915);
    EXPECT_EQ(state.ActorScripts[1].ExtAnimFile(), -1);
    EXPECT_EQ(state.ActorScripts[1].Pc(), second); // back on the FE byte
    frame();
    EXPECT_EQ(field.Models.ExtraSetAttaches, (std::vector<std::int32_t>{0}));
    // Actor 0 runs first, attaches its set and clears the flag, so actor 1 finds it clear in the
    // same frame and starts its own load, which sets it again. With the actors run in the other
    // order, the second load would come a frame later.
    EXPECT_EQ(field.Models.ExtraSetLoads, (std::vector<FLoad>{{0, 1915}, {1, 1916}}));
    EXPECT_EQ(state.ExtAnimWait, 1);
    EXPECT_EQ(state.ActorScripts[1].ExtAnimFile(), 1916);
    // LoadExtAnim is 4 bytes long, so the pc now stands on LoadExtAnimWait.
    EXPECT_EQ(state.ActorScripts[1].Pc(), second + 4);
    frame();
    EXPECT_EQ(field.Models.ExtraSetAttaches, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(state.ExtAnimWait, 0);
}

// LoadExtAnim stores the file number before it tries to read the file, so both of its fault cases
// leave 1920 in the script. The pending flag is raised only after the read is accepted and stays 0
// on a fault.
TEST(FieldBodyOpcodesTest, ExtraAnimationLoadsAndTheirFaults)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::function<void(FBodyRunner&)> Arrange;
        FFieldScriptFault Fault;
        // With operand 6 the file is 1914 + 6 = 1920. LoadExtAnimWait leaves the 7 in place, and
        // FreeExtAnim replaces it with -1.
        std::int32_t ExtAnimFile; // from 7
        std::uint8_t ExtAnimWait;
        std::size_t Attaches;
        // These opcodes begin with the FE byte, so a fault leaves the pc at 1, on the second byte,
        // while success moves it past the whole instruction.
        std::uint16_t Pc;
    };
    const auto none = [](FBodyRunner&) {};
    const auto noModels = [](FBodyRunner& r) { r.State().ActorModels = nullptr; };
    const FCase cases[] = {
        {"LoadExtAnim", "LoadExtAnim", none, {}, 1920, 1, 0, 4},
        {"LoadExtAnim of a file that cannot be read",
         "LoadExtAnim",
         [](FBodyRunner& r) { r.Models().RefusedFiles = {1920}; },
         {14, 1920},
         1920,
         0,
         0,
         1},
        {"LoadExtAnim without an actor model system", "LoadExtAnim", noModels, {13, 0}, 1920, 0, 0, 1},
        {"LoadExtAnimWait never waits",
         "LoadExtAnimWait",
         [](FBodyRunner& r) { r.State().ExtAnimWait = 1; },
         {},
         7,
         0,
         1,
         2},
        {"LoadExtAnimWait without an actor model system",
         "LoadExtAnimWait",
         [](FBodyRunner& r)
         {
             // With a load pending and no model system, nothing can be attached, so the flag must
             // remain 1 after the fault.
             r.State().ExtAnimWait = 1;
             r.State().ActorModels = nullptr;
         },
         {13, 0},
         7,
         1,
         0,
         1},
        {"FreeExtAnim", "FreeExtAnim", none, {}, -1, 0, 0, 2},
    };
    for (const FCase& c : cases)
    {
        const std::string mnemonic = c.Mnemonic;
        FBodyRunner runner(mnemonic == "LoadExtAnim" ? Instruction(c.Mnemonic, {Imm(6)})
                                                     : Instruction(c.Mnemonic, {}));
        runner.Script().SetExtAnimFile(7);
        c.Arrange(runner);
        runner.Step();
        EXPECT_EQ(runner.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(runner.Script().ExtAnimFile(), c.ExtAnimFile) << c.Name;
        EXPECT_EQ(runner.State().ExtAnimWait, c.ExtAnimWait) << c.Name;
        EXPECT_EQ(runner.Models().ExtraSetAttaches.size(), c.Attaches) << c.Name;
        EXPECT_EQ(runner.Pc(), c.Pc) << c.Name;
        if (!c.Fault.IsSet())
        {
            // Each success ends the actor's turn, LoadExtAnimWait included, even though it does
            // not repeat itself.
            EXPECT_TRUE(runner.State().Yield) << c.Name;
        }
    }
}

// The byte is widened to 16 bits before it is inverted, so the high byte of the result is always
// 0xFF: 5 becomes 0xFFFA and 0xFF becomes 0xFF00. PlayExtAnimReset also clears bit 16 of the
// status flags, and PlayExtAnim leaves them whole.
TEST(FieldBodyOpcodesTest, PlayExtAnimRequestsTheComplementOfItsByte)
{
    struct FCase
    {
        const char* Mnemonic;
        std::int64_t Byte;
        std::uint16_t Override;
        std::uint32_t StatusFlags; // from all set
    };
    const FCase cases[] = {
        {"PlayExtAnim", 0, 0xFFFF, 0xFFFFFFFF}, // not 255, which means none
        {"PlayExtAnim", 5, 0xFFFA, 0xFFFFFFFF},
        {"PlayExtAnimReset", 0xFF, 0xFF00, 0xFFFEFFFF},
    };
    for (const FCase& c : cases)
    {
        FBodyRunner runner(Instruction(c.Mnemonic, {c.Byte}));
        runner.Script().SetStatusFlags(0xFFFFFFFF);
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(static_cast<std::uint16_t>(runner.Script().AnimOverride()), c.Override) << c.Mnemonic;
        EXPECT_EQ(runner.Script().StatusFlags(), c.StatusFlags) << c.Mnemonic;
    }
}

// The first operand of a set packs two numbers: its low four bits choose a page, 64 units apart,
// and its high four bits a row of 256 units, to which the second operand is added. 0x23 with 5
// gives 3 x 64 = 192 and 2 x 256 + 5 = 517.
TEST(FieldBodyOpcodesTest, TextureSlotsPointTheSpritesTextureSets)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        // One more than the number of sets given, because slot 0 is counted and the opcodes fill
        // slots 1 and 2.
        std::int32_t SlotCount;
        std::array<std::int16_t, 2> First;
        std::array<std::int16_t, 2> Second;
        // Bits 24 to 27 take the first page and bits 16 to 23 the number of sets, so page 3 with
        // two sets turns 0xFFFFFFFF into 0xF302FFFF.
        std::uint32_t TextureBits;  // from all set
        // The low 9 bits take the first row position. With a second set, bits 15 to 18 take its
        // page and bits 19 to 27 its row position: 10 << 15 is 0x00050000 and 304 << 19 is
        // 0x09800000, which with 5 and the untouched top four bits make 0xF9850005. Bits 9 to 14
        // end as 0 in that case.
        std::uint32_t TextureBits2; // from all set
    };
    const FCase cases[] = {
        // Page 3 x 64; row 2 x 256 + 5 = 517, whose low 9 bits are 5.
        {"the first set",
         "SetTextureSlots",
         {Imm(0x23), Imm(5)},
         2,
         {192, 517},
         {0, 0},
         0xF301FFFF,
         0xFFFFFE05},
        // The second: page 10 x 64, row 1 x 256 + 48 = 304.
        {"both sets",
         "SetTextureSlots2",
         {Imm(0x23), Imm(5), Imm(0x1A), Imm(0x30)},
         3,
         {192, 517},
         {640, 304},
         0xF302FFFF,
         0xF9850005},
        {"page 15, row 4,351",
         "SetTextureSlots",
         {Imm(0xFF), Imm(0x1FF)},
         2,
         {960, 4351},
         {0, 0},
         0xFF01FFFF,
         0xFFFFFEFF},
    };
    for (const FCase& c : cases)
    {
        FBodyRunner runner(Instruction(c.Mnemonic, c.Operands));
        FSprite& sprite = runner.GiveSprite();
        // A leftover in a slot that neither opcode fills shows whether the earlier slots are wiped
        // before the new ones are written.
        sprite.TextureSlots[3] = {9, 9};
        runner.Script().SetTextureBits(0xFFFFFFFF);
        runner.Script().SetTextureBits2(0xFFFFFFFF);
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(sprite.TextureSlotCount, c.SlotCount) << c.Name;
        EXPECT_EQ(sprite.TextureSlots[1], c.First) << c.Name;
        EXPECT_EQ(sprite.TextureSlots[2], c.Second) << c.Name;
        EXPECT_EQ(sprite.TextureSlots[3], (std::array<std::int16_t, 2>{0, 0})) << c.Name; // reset
        EXPECT_EQ(runner.Script().TextureBits(), c.TextureBits) << c.Name;
        EXPECT_EQ(runner.Script().TextureBits2(), c.TextureBits2) << c.Name;
    }
}

// The sprite is looked up before the script's texture words are written, so the 0x1234 must
// survive the fault. The reported pc is 0, the start of the instruction, while the script's own pc
// rests on its second byte.
TEST(FieldBodyOpcodesTest, TextureSlotsWithoutASpriteAreFault23)
{
    const char* mnemonics[] = {"SetTextureSlots", "SetTextureSlots2"};
    for (const char* mnemonic : mnemonics)
    {
        FBodyRunner runner(Instruction(mnemonic, std::string(mnemonic) == "SetTextureSlots"
                                                     ? FOperands{Imm(1), Imm(1)}
                                                     : FOperands{Imm(1), Imm(1), Imm(1), Imm(1)}));
        runner.Script().SetTextureBits(0x1234);
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << mnemonic;
        EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{23, 0})) << mnemonic;
        EXPECT_EQ(runner.Script().TextureBits(), 0x1234u) << mnemonic;
        EXPECT_EQ(runner.Pc(), 1) << mnemonic;
    }
}

} // namespace
} // namespace Varnoth
