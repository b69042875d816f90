#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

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
using FCalls = std::vector<std::string>;

// Variable 0x60 is unsigned; the others are signed.
constexpr std::uint16_t UnsignedVariable = 0x60;

// Actor 0 running the code from offset 0 after the map's init; the gear models and the gear loader are
// attached on demand. Each Step is one frame's run of one instruction.
struct FGearRunner
{
    explicit FGearRunner(const Support::FScriptAssembler& code)
        : Field(2, Assemble(code), {}, {UnsignedVariable})
    {
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        State().InitScriptsDone = true;
        Source.Destroyed = &FilesDestroyed;
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[0]; }
    std::uint16_t Pc() { return Script().Pc(); }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }

    Support::FFakeGearModels& WithGears(std::string fault = {})
    {
        State().GearModels = std::make_unique<Support::FFakeGearModels>(std::move(fault));
        return Gears();
    }
    Support::FFakeGearModels& Gears() { return static_cast<Support::FFakeGearModels&>(*State().GearModels); }
    Support::FFakeGearSource& WithLoader()
    {
        State().GearSource = &Source;
        return Source;
    }
    // The actor's gear slot, in bits 13-15 of its model word.
    void SetGearSlot(std::uint32_t slot) { Script().SetTextureBits(slot << 13); }
    // Files read for a slot, as GearModel 1 leaves them.
    void HoldFiles(std::int32_t slot)
    {
        auto files = std::make_unique<Support::FFakeGearModel>(&FilesDestroyed);
        HeldFiles = files.get();
        State().GearModelSlots[static_cast<std::size_t>(slot)] = std::move(files);
    }

    int FilesDestroyed = 0;
    const Support::FFakeGearModel* HeldFiles = nullptr;
    Support::FFieldStateFixture Field;
    Support::FFakeGearSource Source;
};

// Every opcode on neutral input (gear models with slot 0 loaded, files held for slot 0, light 0) completes
// by its decoded length, or waits on its FE byte where its sub-code waits; every one of them but the
// lights yields.
TEST(FieldGearOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        bool Waits; // the pc back on the FE byte
        bool Yields;
        std::function<void(FGearRunner&)> Arrange;
    };
    const auto none = [](FGearRunner&) {};
    const auto duringInit = [](FGearRunner& r) { r.State().InitScriptsDone = false; };
    const FCase cases[] = {
        {"GearModel 0", "GearModel", {0}, false, true, none},
        {"GearModel 1", "GearModel", {1}, false, true, none},
        {"GearModel 2", "GearModel", {2, Imm(0)}, false, true, none},
        {"GearModel 3", "GearModel", {3}, true, true, none},
        {"GearRelease 0", "GearRelease", {0}, false, true, none},
        {"GearRelease 1", "GearRelease", {1}, false, true, none},
        {"GearRelease 2", "GearRelease", {2}, true, true, none},
        {"GearModelAnim", "GearModelAnim", {Imm(0), Imm(0)}, false, false, none},
        {"GearModelAnim in init", "GearModelAnim", {Imm(0), Imm(0)}, false, false, duringInit},
        {"GetGearJointPoint",
         "GetGearJointPoint",
         {Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Var(2), Var(4), Var(6)},
         false,
         false,
         none},
        {"AttachToGearJoint", "AttachToGearJoint", {Imm(0), Imm(0)}, false, false, none},
        {"SetGearPoolSize", "SetGearPoolSize", {Imm(0)}, false, false, none},
        {"SetGearTextureSlot", "SetGearTextureSlot", {Imm(0), Imm(0)}, false, false, none},
        {"SetPointLightColor", "SetPointLightColor", FOperands(8, Imm(0)), false, false, none},
        {"SetPointLightPos", "SetPointLightPos", {Imm(0), Imm(0), Imm(0), Imm(0), 0}, false, false, none},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = DecodedLength(code);
        ASSERT_NE(length, 0) << c.Name;
        FGearRunner runner(code);
        runner.WithGears().Slots[0] = FFieldGearSlotModel{};
        runner.WithLoader();
        runner.HoldFiles(0);
        c.Arrange(runner);
        EXPECT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Name << " " << int{runner.State().Fault.Kind};
        EXPECT_EQ(runner.Pc(), c.Waits ? 0 : length) << c.Name;
        EXPECT_EQ(runner.State().Yield, c.Yields) << c.Name;
    }
}

// GearModel 1 directly followed by GearModel 2 with value 5: the first reads 5 from the second's operand
// and loads gear model 5 into the actor's slot, the second places it and makes the actor a gear actor.
TEST(FieldGearOpcodesTest, TheLoadThenPlacePairMakesTheActorAGear)
{
    Support::FScriptAssembler code;
    code.Emit("GearModel", {1}).Emit("GearModel", {2, Imm(5)}).Emit("Hang");
    FGearRunner runner(code);
    Support::FFakeGearModels& gears = runner.WithGears();
    Support::FFakeGearSource& loader = runner.WithLoader();
    FFieldState& state = runner.State();
    FFieldActorScript& script = runner.Script();
    runner.SetGearSlot(2);
    script.SetStatusFlags(ActorStatus::Gear | 1);
    script.SetScale(0, 4096);
    script.SetPosition(0, (100 << 16) | 0x8000);
    script.SetPosition(1, -(3 << 16) + 0x4000); // -2.75: its integer part is -3
    script.SetPosition(2, 7 << 16);
    state.GearTexturePageOffsets = {0, 0, 1, 0};
    state.GearReturnLighting.Relight = 7;
    state.GearReturnLighting.Geometry.BackColour = {1, 2, 3};
    gears.Slots[2] = FFieldGearSlotModel{}; // a model placed before
    gears.Records[2].PlacingValue = 0x1234;

    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(runner.Pc(), 3);
    EXPECT_TRUE(state.Yield);
    EXPECT_EQ(loader.Requests, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(gears.Calls, (FCalls{"free 2"}));
    EXPECT_EQ(gears.Slots[2], std::nullopt) << "the slot's old model is freed";
    ASSERT_EQ(loader.Made.size(), 1u);
    EXPECT_EQ(state.GearModelSlots[2].get(), loader.Made[0]);
    EXPECT_EQ(loader.Made[0]->Number, 5);
    EXPECT_EQ(state.GearModelWords, (std::array<std::uint16_t, 4>{0, 0, 10, 0}));
    EXPECT_EQ(script.StatusFlags(), 1u) << "not a gear actor until placed";

    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_FALSE(state.Fault.IsSet());
    EXPECT_EQ(runner.Pc(), 8);
    EXPECT_TRUE(state.Yield);
    EXPECT_EQ(gears.Calls, (FCalls{"free 2", "light", "place 2"}));
    EXPECT_EQ(gears.Lighting.Relight, 7u);
    EXPECT_EQ(gears.Lighting.Geometry.BackColour, (std::array<std::int32_t, 3>{1, 2, 3}));
    // Texture x (9 - 1 - 2) x 64 = 384, y 256, palette row 254.
    const std::uint64_t place = 384 | (std::uint64_t{256} << 16) | (std::uint64_t{254} << 48);
    ASSERT_EQ(gears.Placed.size(), 1u);
    EXPECT_EQ(gears.Placed[0], (Support::FFakeGearModels::FPlace{2, loader.Made[0], place}));
    EXPECT_EQ(state.GearModelSlots[2], nullptr) << "the files are released";
    EXPECT_EQ(runner.FilesDestroyed, 1);
    EXPECT_EQ(state.GearBaseScales, (std::array<std::int32_t, 4>{0, 0, 0x1234, 0}));
    // 4,096 x 5 >> 6 = 320.
    EXPECT_EQ(gears.Records[2], (Support::FFakeGearModels::FSlotRecord{1, 320, -3, 100, 7}));
    EXPECT_EQ(script.StatusFlags(), ActorStatus::Gear | 1);
    EXPECT_TRUE(gears.Failures.empty());
}

// The placing word takes the model's old value, sign-extended, and the model takes the actor's scale x 5
// >> 6 and the integer parts of its position, shifted as the console shifts (towards minus infinity).
TEST(FieldGearOpcodesTest, PlacingWritesTheScaleAndThePositionsIntegerParts)
{
    struct FCase
    {
        std::int16_t Scale;
        std::array<std::int32_t, 3> Position;
        std::int16_t OldPlacing;
        Support::FFakeGearModels::FSlotRecord Record;
    };
    const FCase cases[] = {
        {4096, {0, 0, 0}, 0, {1, 320, 0, 0, 0}},
        {-100, {-1, -0x10000, -0x18000}, -2, {1, -8, -1, -1, -2}}, // -500 >> 6 = -8
        {32767, {0x7FFF0000, 0x12345678, -0x7FFFFFFF - 1}, 0x7FFF, {1, 2559, 0x1234, 0x7FFF, -0x8000}},
        {-32768, {0, 0x7FFFFFFF, 0}, -0x8000, {1, -2560, 0x7FFF, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("GearModel", {2, Imm(0)}));
        Support::FFakeGearModels& gears = runner.WithGears();
        runner.SetGearSlot(3);
        runner.HoldFiles(3);
        runner.Script().SetScale(0, c.Scale);
        runner.Script().SetScale(1, 1000); // only the first scale counts
        for (std::int32_t i = 0; i < 3; ++i)
            runner.Script().SetPosition(i, c.Position[static_cast<std::size_t>(i)]);
        gears.Records[3].PlacingValue = c.OldPlacing;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Scale;
        EXPECT_EQ(runner.State().GearBaseScales[3], c.OldPlacing) << c.Scale;
        EXPECT_EQ(gears.Records[3], c.Record) << c.Scale;
    }
}

// A negative model number from a variable: the words take twice it in 16 bits, the loader its low 15 bits;
// an unsigned variable past 32,767 reads as it is.
TEST(FieldGearOpcodesTest, TheModelNumberFromAVariable)
{
    struct FCase
    {
        std::uint16_t Variable;
        std::uint16_t Value;
        std::uint16_t ModelWord;
        std::int32_t Request;
    };
    const FCase cases[] = {
        {0x40, 0xFFFD, 0xFFFA, 0x7FFD}, // -3
        {UnsignedVariable, 0x8005, 0x000A, 5},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("GearModel", {1}).Emit("GearModel", {2, Var(c.Variable)}).Emit("Hang");
        FGearRunner runner(code);
        runner.WithGears();
        runner.WithLoader();
        runner.Word(c.Variable) = c.Value;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Value;
        EXPECT_EQ(runner.State().GearModelWords[0], c.ModelWord) << c.Value;
        EXPECT_EQ(runner.Source.Requests, (std::vector<std::int32_t>{c.Request})) << c.Value;
        EXPECT_NE(runner.State().GearModelSlots[0], nullptr) << c.Value;
    }
}

// A load that cannot complete leaves the pc on the instruction: without gear models, for a slot past the
// field's four, and when the files cannot be read (the gear models record why).
TEST(FieldGearOpcodesTest, ALoadThatFailsLeavesThePc)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Slot;
        std::uint16_t Model; // in a variable, so that a negative number reads as one
        bool Gears;
        bool Loader;
        std::optional<std::string> ReadError;
        FFieldScriptFault Fault;
        FCalls Calls;
        std::uint16_t ModelWord;
        std::string Failure;
    };
    const FCase cases[] = {
        {"no gear models", 1, 5, false, true, std::nullopt, {15, 0}, {}, 0, ""},
        {"gear slot 4", 4, 5, true, true, std::nullopt, {16, 4}, {"free 4"}, 0, ""},
        {"gear slot 7", 7, 5, true, true, std::nullopt, {16, 7}, {"free 7"}, 0, ""},
        {"a failed read",
         1,
         5,
         true,
         true,
         "sector 12 cannot be read",
         {15, 0},
         {"free 1", "fail"},
         10,
         "gear model 5's files cannot be read: sector 12 cannot be read"},
        {"no loader",
         1,
         0xFFF9,
         true,
         false,
         std::nullopt,
         {15, 0},
         {"free 1", "fail"},
         0xFFF2,
         "gear model -7's files cannot be read: no disc to read gears from"},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("GearModel", {1}).Emit("GearModel", {2, Var(0x40)}).Emit("Hang");
        FGearRunner runner(code);
        runner.Word(0x40) = c.Model;
        runner.SetGearSlot(c.Slot);
        runner.Script().SetStatusFlags(ActorStatus::Gear);
        if (c.Gears)
            runner.WithGears();
        if (c.Loader)
            runner.WithLoader().Failure = c.ReadError;
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(runner.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(runner.Pc(), 1) << c.Name; // on its second byte
        EXPECT_EQ(runner.Script().StatusFlags(), 0u) << c.Name;
        EXPECT_TRUE(runner.State().Yield) << c.Name;
        EXPECT_EQ(runner.State().GearModelWords, (std::array<std::uint16_t, 4>{0, c.ModelWord, 0, 0}))
            << c.Name;
        for (const std::unique_ptr<IFieldGearModel>& files : runner.State().GearModelSlots)
            EXPECT_EQ(files, nullptr) << c.Name;
        EXPECT_EQ(runner.Source.Requests.size(), c.ReadError ? 1u : 0u) << c.Name;
        if (!c.Gears)
            continue;
        EXPECT_EQ(runner.Gears().Calls, c.Calls) << c.Name;
        EXPECT_EQ(runner.Gears().Fault, c.Failure.empty() ? "" : "the gears' models: " + c.Failure) << c.Name;
    }
}

// A placing that cannot complete leaves the pc, the files held and the actor no gear actor: without gear
// models, for gear slot 4, with no files read for the slot, and when the gear models refuse it.
TEST(FieldGearOpcodesTest, APlacingThatFailsLeavesThePcAndTheFiles)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Slot;
        bool Gears;
        bool Files;
        bool Refuse;
        FFieldScriptFault Fault;
        FCalls Calls;
        std::string Failure;
    };
    const FCase cases[] = {
        {"no gear models", 1, false, true, false, {15, 0}, {}, ""},
        {"gear slot 4", 4, true, true, false, {16, 4}, {}, ""},
        {"no files",
         1,
         true,
         false,
         false,
         {15, 0},
         {"fail"},
         "gear slot 1 is loaded with no files read for it, where the original loads the last ones it freed"},
        {"refused", 1, true, true, true, {15, 0}, {"light", "place 1"}, ""},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("GearModel", {2, Imm(9)}));
        runner.SetGearSlot(c.Slot);
        runner.Script().SetStatusFlags(ActorStatus::Gear);
        if (c.Gears)
            runner.WithGears().PlaceFailure = c.Refuse ? std::optional<std::string>("no room") : std::nullopt;
        if (c.Files)
            runner.HoldFiles(c.Slot == 4 ? 3 : 1);
        runner.State().GearBaseScales = {1, 2, 3, 4};
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(runner.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(runner.Pc(), 1) << c.Name;
        EXPECT_EQ(runner.Script().StatusFlags(), 0u) << c.Name;
        EXPECT_TRUE(runner.State().Yield) << c.Name;
        EXPECT_EQ(runner.State().GearBaseScales, (std::array<std::int32_t, 4>{1, 2, 3, 4})) << c.Name;
        EXPECT_EQ(runner.FilesDestroyed, 0) << c.Name;
        if (c.Files)
        {
            EXPECT_EQ(runner.State().GearModelSlots[c.Slot == 4 ? 3 : 1].get(), runner.HeldFiles) << c.Name;
        }
        if (!c.Gears)
            continue;
        EXPECT_EQ(runner.Gears().Calls, c.Calls) << c.Name;
        EXPECT_EQ(runner.Gears().Failures,
                  c.Failure.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Failure})
            << c.Name;
    }
}

// The sub-codes past the known ones never complete: each frame the instruction yields and its pc is back
// on the FE byte.
TEST(FieldGearOpcodesTest, OtherSubCodesWaitEveryFrame)
{
    struct FCase
    {
        const char* Mnemonic;
        std::int32_t SubCode;
    };
    const FCase cases[] = {{"GearModel", 3}, {"GearModel", 255}, {"GearRelease", 2}, {"GearRelease", 255}};
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction(c.Mnemonic, {c.SubCode}));
        Support::FFakeGearModels& gears = runner.WithGears();
        runner.HoldFiles(0);
        runner.State().GearCount = 2;
        for (int frame = 0; frame < 3; ++frame)
        {
            runner.Script().SetStatusFlags(ActorStatus::Gear);
            EXPECT_EQ(runner.Step(), std::nullopt) << c.Mnemonic << " " << c.SubCode;
            EXPECT_EQ(runner.Pc(), 0) << c.Mnemonic << " " << c.SubCode << " frame " << frame;
            EXPECT_TRUE(runner.State().Yield) << c.Mnemonic << " " << c.SubCode;
            EXPECT_EQ(runner.Script().StatusFlags(), 0u) << c.Mnemonic << " " << c.SubCode;
        }
        EXPECT_TRUE(gears.Calls.empty()) << c.Mnemonic << " " << c.SubCode;
        EXPECT_EQ(runner.State().GearCount, 2) << c.Mnemonic << " " << c.SubCode;
        EXPECT_NE(runner.State().GearModelSlots[0], nullptr) << c.Mnemonic << " " << c.SubCode;
    }
}

// Sub-code 0 of both: the slot's model is no longer shown on the actor; without gear models the fault is
// raised and the instruction completes all the same.
TEST(FieldGearOpcodesTest, DetachingClearsTheShownByteAndAlwaysCompletes)
{
    for (const char* mnemonic : {"GearModel", "GearRelease"})
    {
        for (const bool withGears : {true, false})
        {
            FGearRunner runner(Instruction(mnemonic, {0}));
            runner.SetGearSlot(3);
            runner.Script().SetStatusFlags(ActorStatus::Gear);
            runner.State().GearCount = 2;
            if (withGears)
                runner.WithGears().Slots[3] = FFieldGearSlotModel{};
            EXPECT_EQ(runner.Step(), withGears ? std::nullopt : std::optional<std::uint16_t>{0});
            EXPECT_EQ(runner.Pc(), 3) << mnemonic << " " << withGears;
            EXPECT_EQ(runner.State().Fault, (withGears ? FFieldScriptFault{} : FFieldScriptFault{15, 0}))
                << mnemonic << " " << withGears;
            EXPECT_EQ(runner.Script().StatusFlags(), 0u) << mnemonic;
            EXPECT_EQ(runner.State().GearCount, 2) << mnemonic;
        }
    }
}

// Sub-code 0 clears the byte of the slot's placed model, and only that.
TEST(FieldGearOpcodesTest, DetachingTouchesOnlyTheActorsSlot)
{
    FGearRunner runner(Instruction("GearModel", {0}));
    Support::FFakeGearModels& gears = runner.WithGears();
    runner.SetGearSlot(3);
    gears.Slots[2] = FFieldGearSlotModel{};
    gears.Slots[3] = FFieldGearSlotModel{};
    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(gears.Records[3].ShownOnActor, 0);
    EXPECT_EQ(gears.Records[2].ShownOnActor, 1);
    EXPECT_TRUE(gears.Calls.empty()) << "nothing freed";
}

// GearRelease 1 frees the slot's model and lowers the gear count, which stops at 0 (a count below it, from
// a save state, comes back to 0): more releases than placed gears leave no count that would index the
// gear list below its first slot.
TEST(FieldGearOpcodesTest, GearReleaseLowersTheGearCountDownToZero)
{
    struct FCase
    {
        std::int32_t Before;
        std::int32_t After;
    };
    const FCase cases[] = {{4, 3}, {1, 0}, {0, 0}, {-3, 0}};
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("GearRelease", {1}));
        Support::FFakeGearModels& gears = runner.WithGears();
        runner.SetGearSlot(2);
        gears.Slots[2] = FFieldGearSlotModel{};
        runner.State().GearCount = c.Before;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Before;
        EXPECT_EQ(runner.State().GearCount, c.After) << c.Before;
        EXPECT_EQ(gears.Calls, (FCalls{"free 2"})) << c.Before;
        EXPECT_EQ(gears.Slots[2], std::nullopt) << c.Before;
        EXPECT_EQ(runner.Pc(), 3) << c.Before;
    }

    FGearRunner runner(Instruction("GearRelease", {1}));
    runner.State().GearCount = 2;
    EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0});
    EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{15, 0})) << "no gear models";
    EXPECT_EQ(runner.State().GearCount, 2);
    EXPECT_EQ(runner.Pc(), 1);
}

// Releasing twice the one gear placed, then making a gear: the new gear takes slot 0.
TEST(FieldGearOpcodesTest, AGearMadeAfterTooManyReleasesTakesTheFirstSlot)
{
    Support::FScriptAssembler code;
    code.Emit("GearRelease", {1}).Emit("GearRelease", {1}).Emit("SetGearModel", {Imm(3)}).Emit("Hang");
    FGearRunner runner(code);
    runner.Field.WithModels();
    runner.WithGears();
    runner.State().GearCount = 1;
    for (int step = 0; step < 3; ++step)
        ASSERT_EQ(runner.Step(), std::nullopt) << step << " " << int{runner.State().Fault.Kind};
    EXPECT_EQ(runner.State().GearCount, 1);
    EXPECT_EQ(runner.State().GearModelWords[0], 6);
    EXPECT_EQ(runner.Script().GearSlot(), 0);
}

// GearModelAnim s a: during the init scripts it only advances; after them the gear models play it, and
// the field's gear list notes it for the four field slots.
TEST(FieldGearOpcodesTest, GearModelAnimPlaysThenNotesTheAnimation)
{
    struct FCase
    {
        const char* Name;
        bool InitDone;
        bool Gears;
        std::int32_t Slot;
        std::optional<FFieldScriptFault> Fault; // none: the instruction completes
        std::vector<Support::FFakeGearModels::FPlay> Played;
        std::array<std::int16_t, 4> Animations;
    };
    const FCase cases[] = {
        {"during init without gear models", false, false, 1, std::nullopt, {}, {0, 0, 0, 0}},
        {"during init", false, true, 1, std::nullopt, {}, {0, 0, 0, 0}},
        {"slot 1", true, true, 1, std::nullopt, {{1, -2}}, {0, -2, 0, 0}},
        {"no gear models", true, false, 1, FFieldScriptFault{15, 0}, {}, {0, 0, 0, 0}},
        {"a free slot", true, true, 2, FFieldScriptFault{15, 0}, {{2, -2}}, {0, 0, 0, 0}},
        {"slot 5, played", true, true, 5, FFieldScriptFault{16, 5}, {{5, -2}}, {0, 0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("GearModelAnim", {Imm(c.Slot), Var(0x40)}));
        runner.Word(0x40) = 0xFFFE;
        runner.State().InitScriptsDone = c.InitDone;
        if (c.Gears)
        {
            Support::FFakeGearModels& gears = runner.WithGears();
            gears.Slots[1] = FFieldGearSlotModel{};
            gears.Slots[5] = FFieldGearSlotModel{};
        }
        EXPECT_EQ(runner.Step(), c.Fault ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Name;
        EXPECT_EQ(runner.State().Fault, c.Fault.value_or(FFieldScriptFault{})) << c.Name;
        EXPECT_EQ(runner.Pc(), c.Fault ? 1 : 6) << c.Name;
        EXPECT_EQ(runner.State().GearLastAnimations, c.Animations) << c.Name;
        if (c.Gears)
        {
            EXPECT_EQ(runner.Gears().Played, c.Played) << c.Name;
        }
    }
}

// GetGearJointPoint g j x z y: without gear models, on a free slot or past the skeleton, the point itself;
// on a joint, the point through the joint's transform, each component held to 16 bits.
TEST(FieldGearOpcodesTest, TheJointPointIsThePointThroughTheJoint)
{
    struct FCase
    {
        const char* Name;
        bool Gears;
        std::int32_t Gear;
        std::int32_t Joint;
        std::array<std::int16_t, 3> Point;
        std::array<std::uint16_t, 3> Result;
    };
    const FCase cases[] = {
        {"no gear models", false, 3, 2, {100, -200, 300}, {100, 0xFF38, 300}},
        {"no gear models, extremes", false, 9, 0, {-32768, 32767, 0}, {0x8000, 0x7FFF, 0}},
        {"a free slot", true, 4, 2, {100, -200, 300}, {100, 0xFF38, 300}},
        {"past the skeleton", true, 3, 8, {100, -200, 300}, {100, 0xFF38, 300}},
        // Twice the point plus (slot, joint, 0): 40,003 and -39,998 held to 16 bits.
        {"joint 2 of slot 3", true, 3, 2, {20000, -20000, 5}, {0x7FFF, 0x8000, 10}},
        {"joint 0 of slot 9", true, 9, 0, {-7, 8, 100}, {0xFFFB, 16, 200}},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(
            Instruction("GetGearJointPoint", {Imm(c.Gear), Imm(c.Joint), Imm(c.Point[0]), Imm(c.Point[1]),
                                              Imm(c.Point[2]), Var(0x80), Var(0x82), Var(0x84)}));
        if (c.Gears)
        {
            Support::FFakeGearModels& gears = runner.WithGears();
            gears.Slots[3] = FFieldGearSlotModel{};
            gears.Slots[9] = FFieldGearSlotModel{};
            gears.BoneMatrix = {8192, 0, 0, 0, 8192, 0, 0, 0, 8192};
        }
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(runner.Pc(), 19) << c.Name;
        EXPECT_EQ((std::array<std::uint16_t, 3>{runner.Word(0x80), runner.Word(0x82), runner.Word(0x84)}),
                  c.Result)
            << c.Name;
    }
}

// A gear past the gear models' ten slots is fault 17 with it (a negative one read as unsigned); gear
// models that have failed are fault 15. Neither writes the variables or moves the pc.
TEST(FieldGearOpcodesTest, TheJointPointsFaults)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Gear;
        std::string GearsFault;
        FFieldScriptFault Fault;
    };
    const FCase cases[] = {
        {"gear 10", 10, "", {17, 10}},
        {"gear -1", -1, "", {17, -1}},
        {"failed gear models", 3, "the gears' models: a fault", {15, 0}},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("GetGearJointPoint", {Imm(c.Gear), Imm(0), Imm(1), Imm(2), Imm(3),
                                                             Var(0x80), Var(0x82), Var(0x84)}));
        runner.WithGears(c.GearsFault).Slots[3] = FFieldGearSlotModel{};
        runner.Word(0x80) = 0x5555;
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << c.Name;
        EXPECT_EQ(runner.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(runner.Pc(), 1) << c.Name;
        EXPECT_EQ(runner.Word(0x80), 0x5555) << c.Name;
    }
}

// AttachToGearJoint a b: the joint word is (a << 12) OR b, the two overlapping where b passes 12 bits.
TEST(FieldGearOpcodesTest, AttachToGearJointOrsTheTwoValues)
{
    struct FCase
    {
        Support::FScriptOperand High;
        Support::FScriptOperand Low;
        std::uint32_t Joint;
    };
    const FCase cases[] = {
        {Imm(3), Imm(5), 0x3005},        {Imm(1), Imm(0x1234), 0x1234}, {Imm(0x7FFF), Imm(0x7FF), 0x07FFF7FF},
        {Var(0x40), Imm(2), 0xFFFFF002}, // -1 << 12
        {Imm(2), Var(0x40), 0xFFFFFFFF},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("AttachToGearJoint", {c.High, c.Low}));
        runner.Word(0x40) = 0xFFFF;
        runner.Script().SetGearJoint(0xABCDEF01);
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Joint;
        EXPECT_EQ(runner.Script().GearJoint(), c.Joint);
    }
}

// SetGearPoolSize v, and SetGearTextureSlot s v: the low byte of v for gear slots 0 to 3, fault 16 with
// the slot past them (a negative one read as unsigned).
TEST(FieldGearOpcodesTest, GearParameters)
{
    FGearRunner pool(Instruction("SetGearPoolSize", {Var(0x40)}));
    pool.Word(0x40) = 0xFFF0;
    ASSERT_EQ(pool.Step(), std::nullopt);
    EXPECT_EQ(pool.State().GearChannelCount, -16);

    struct FCase
    {
        Support::FScriptOperand Slot;
        std::optional<FFieldScriptFault> Fault;
        std::array<std::uint8_t, 4> Offsets;
    };
    const FCase cases[] = {
        {Imm(3), std::nullopt, {1, 2, 3, 0x34}},
        {Imm(0), std::nullopt, {0x34, 2, 3, 4}},
        {Imm(4), FFieldScriptFault{16, 4}, {1, 2, 3, 4}},
        {Var(0x40), FFieldScriptFault{16, -1}, {1, 2, 3, 4}},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("SetGearTextureSlot", {c.Slot, Imm(0x1234)}));
        runner.Word(0x40) = 0xFFFF;
        runner.State().GearTexturePageOffsets = {1, 2, 3, 4};
        EXPECT_EQ(runner.Step(), c.Fault ? std::optional<std::uint16_t>{0} : std::nullopt);
        EXPECT_EQ(runner.State().Fault, c.Fault.value_or(FFieldScriptFault{}));
        EXPECT_EQ(runner.State().GearTexturePageOffsets, c.Offsets);
        EXPECT_EQ(runner.Pc(), c.Fault ? 1 : 6);
    }
}

// SetPointLightColor n and seven values: light n's two triples and its 32-bit seventh value; the light's
// position and followed actor stay as they are.
TEST(FieldGearOpcodesTest, SetPointLightColorWritesTheSevenValues)
{
    FGearRunner runner(Instruction("SetPointLightColor", {Imm(1), Imm(10), Imm(-20), Imm(30), Var(0x40),
                                                          Imm(5), Imm(6), Var(UnsignedVariable)}));
    runner.Word(0x40) = 0xFF00;
    runner.Word(UnsignedVariable) = 40000;
    FFieldPointLight& light = runner.State().Screen.PointLights[1];
    light.ActorIndex = 4;
    light.Position = {7, 8, 9};
    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(runner.Pc(), 19);
    EXPECT_EQ(light.ColourA, (std::array<std::int16_t, 3>{10, -20, 30}));
    EXPECT_EQ(light.ColourB, (std::array<std::int16_t, 3>{-256, 5, 6}));
    EXPECT_EQ(light.Radius, 40000);
    EXPECT_EQ(light.ActorIndex, 4);
    EXPECT_EQ(light.Position, (FShortVector{7, 8, 9}));
    EXPECT_EQ(runner.State().Screen.PointLights[0], FFieldPointLight{});
    EXPECT_EQ(runner.State().Screen.PointLights[2], FFieldPointLight{});
}

// SetPointLightPos n x z y a: light n at (x, y, z) following the resolved actor, -1 for an empty party slot.
TEST(FieldGearOpcodesTest, SetPointLightPosPlacesTheLightOnItsActor)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Code;
        std::int16_t Actor;
    };
    const FCase cases[] = {
        {"an empty party slot", 254, -1},
        {"party slot 0", 255, 6},
        {"the running actor", 251, 1},
        {"actor 9", 9, 9},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction("SetPointLightPos", {Imm(2), Imm(10), Imm(-20), Imm(30), c.Code}));
        runner.State().PartyActors = {6, NoPartyMember, NoPartyMember};
        runner.State().CurrentActor = 1;
        runner.State().CurrentScript = &runner.State().ActorScripts[1];
        runner.State().ActorScripts[1].SetPc(0);
        FFieldPointLight& light = runner.State().Screen.PointLights[2];
        light.Radius = 77;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(runner.State().CurrentScript->Pc(), 12) << c.Name;
        EXPECT_EQ(light.ActorIndex, c.Actor) << c.Name;
        EXPECT_EQ(light.Position, (FShortVector{10, 30, -20})) << c.Name;
        EXPECT_EQ(light.Radius, 77) << c.Name;
    }
}

// A light number past the three lights is fault 9 with it (a negative one read as unsigned), nothing
// written, in both light opcodes.
TEST(FieldGearOpcodesTest, ALightPastTheThreeIsFault9)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        FFieldScriptFault Fault;
    };
    const FCase cases[] = {
        {"SetPointLightColor", {Imm(3), Imm(1), Imm(1), Imm(1), Imm(1), Imm(1), Imm(1), Imm(1)}, {9, 3}},
        {"SetPointLightColor", {Var(0x40), Imm(1), Imm(1), Imm(1), Imm(1), Imm(1), Imm(1), Imm(1)}, {9, -1}},
        {"SetPointLightPos", {Imm(3), Imm(1), Imm(1), Imm(1), 254}, {9, 3}},
        {"SetPointLightPos", {Var(0x40), Imm(1), Imm(1), Imm(1), 254}, {9, -1}},
    };
    for (const FCase& c : cases)
    {
        FGearRunner runner(Instruction(c.Mnemonic, c.Operands));
        runner.Word(0x40) = 0xFFFF;
        EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0}) << c.Mnemonic;
        EXPECT_EQ(runner.State().Fault, c.Fault) << c.Mnemonic;
        EXPECT_EQ(runner.Pc(), 1) << c.Mnemonic;
        for (const FFieldPointLight& light : runner.State().Screen.PointLights)
            EXPECT_EQ(light, FFieldPointLight{}) << c.Mnemonic;
    }
}

} // namespace
} // namespace Varnoth
