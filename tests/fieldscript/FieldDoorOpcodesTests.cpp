#include "core/fieldscript/FieldInstructionSet.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Fixed;
using Support::Imm;

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FEffects = Support::FRecordingFieldSoundEffects;
using FMatrix = std::array<std::int16_t, 9>;

constexpr std::uint32_t OpenBit = 0x100000;  // ControlFlags: the door is open
constexpr std::uint16_t MovingBit = 0x20;    // MiscFlags: a movement is under way
constexpr std::uint32_t OtherControl = 0x81; // control bits that no door opcode touches
constexpr std::uint16_t OtherMisc = 0x101;   // MiscFlags bits that no door opcode touches

// A matrix that no rebuild gives, and the rotations that the doors' angles give at scale 1.0.
constexpr FMatrix Unbuilt{1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr FMatrix Identity{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
constexpr FMatrix QuarterTurnY{0, 0, 4096, 0, 4096, 0, -4096, 0, 0};

// The door sound: channel pair 6 stopped, then sound 8 on it at full volume in the centre.
const std::vector<FEffects::FCall> DoorSound{FEffects::Stop(6), FEffects::Play(8, 6, 127, 64)};

// One door actor of scale 1.0 running the code from pc 0, with the recording sound effects; its matrix
// starts unbuilt.
struct FDoorField
{
    explicit FDoorField(const Support::FScriptAssembler& code) : Field(1, Assemble(code), {})
    {
        State().SoundDriver = &Effects;
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        Script().SetPc(0);
        for (std::int32_t axis = 0; axis < 3; ++axis)
            Script().SetScale(axis, 4096);
        Script().SetControlFlags(OtherControl);
        Script().SetMiscFlags(OtherMisc);
        Record().Matrix = Unbuilt;
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[0]; }
    FFieldActor& Record() { return Field.State->Actors[0]; }
    void SetOpen(bool open) { Script().SetControlFlags(open ? OtherControl | OpenBit : OtherControl); }
    bool IsOpen() { return (Script().ControlFlags() & OpenBit) != 0; }
    bool IsMoving() { return (Script().MiscFlags() & MovingBit) != 0; }
    void SetWalkStart(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        Script().SetWalkStart(0, x);
        Script().SetWalkStart(1, y);
        Script().SetWalkStart(2, z);
    }
    void SetPosition(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        Script().SetPosition(0, x);
        Script().SetPosition(1, y);
        Script().SetPosition(2, z);
    }
    FLongVector WalkStart() { return {Script().WalkStart(0), Script().WalkStart(1), Script().WalkStart(2)}; }
    // The given number of executions (the instruction repeats while the door moves; Hang follows it).
    void Run(std::int32_t executions)
    {
        const std::optional<std::uint16_t> faultPc = State().RunCurrentActorScript(executions);
        EXPECT_EQ(faultPc, std::nullopt) << "fault " << int{State().Fault.Kind};
    }

    Support::FFieldStateFixture Field;
    FEffects Effects;
};

TEST(FieldDoorOpcodesTest, EveryOpcodeOnAClosedDoorAdvancesByItsDecodedLengthOrStarts)
{
    // A fresh door is closed and still: the openings start and repeat, the closings go past.
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Repeats;
    };
    const FCase cases[] = {
        {"DoorSlideOpen", {Imm(0), Imm(0), Imm(0)}, true},
        {"DoorSlideClose", {Imm(0), Imm(0), Imm(0)}, false},
        {"DoorSwingOpen", {0}, true},
        {"DoorSwingClose", {0}, false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FDoorField door(code);
        door.Run(1);
        EXPECT_FALSE(door.State().Fault.IsSet()) << c.Mnemonic;
        EXPECT_EQ(door.Script().Pc(), c.Repeats ? 0 : DecodedLength(code)) << c.Mnemonic;
        EXPECT_EQ(door.IsMoving(), c.Repeats) << c.Mnemonic;
    }
}

TEST(FieldDoorOpcodesTest, ADoorAlreadyOpenOrClosedOnlyAdvancesAndRebuildsItsMatrix)
{
    // Even with a movement marked under way: the door's state comes first.
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Open;
        std::uint16_t Length;
    };
    const FCase cases[] = {
        {"DoorSlideOpen", {Imm(16), Imm(4), Imm(1024)}, true, 7},
        {"DoorSlideClose", {Imm(16), Imm(4), Imm(1024)}, false, 7},
        {"DoorSwingOpen", {0}, true, 2},
        {"DoorSwingClose", {0}, false, 2},
    };
    for (const FCase& c : cases)
    {
        for (const bool moving : {false, true})
        {
            const std::string name = std::string(c.Mnemonic) + (moving ? ", moving" : ", still");
            FDoorField door(Instruction(c.Mnemonic, c.Operands));
            door.SetOpen(c.Open);
            const auto misc = static_cast<std::uint16_t>(moving ? OtherMisc | MovingBit : OtherMisc);
            door.Script().SetMiscFlags(misc);
            door.Script().SetDoorCounter(5);
            door.SetPosition(Fixed(1), Fixed(2), Fixed(3));
            door.SetWalkStart(Fixed(4), Fixed(5), Fixed(6));
            door.Run(1);
            EXPECT_EQ(door.Script().Pc(), c.Length) << name;
            EXPECT_EQ(door.IsOpen(), c.Open) << name;
            EXPECT_EQ(door.Script().MiscFlags(), misc) << name;
            EXPECT_EQ(door.Script().DoorCounter(), 5) << name;
            EXPECT_EQ(door.WalkStart(), (FLongVector{Fixed(4), Fixed(5), Fixed(6)})) << name;
            EXPECT_EQ(door.Record().Rotation, FShortVector{}) << name;
            EXPECT_EQ(door.Record().Matrix, Identity) << name;
            EXPECT_TRUE(door.Effects.Calls.empty()) << name;
        }
    }
}

TEST(FieldDoorOpcodesTest, AMovementStartsWithTheDoorSoundAndKeepsThePc)
{
    // Only the opening slide copies Position into WalkStart: the closing one starts where the opening
    // left it.
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Open; // before
        bool CopiesPosition;
    };
    const FCase cases[] = {
        {"DoorSlideOpen", {Imm(16), Imm(4), Imm(1024)}, false, true},
        {"DoorSlideClose", {Imm(16), Imm(4), Imm(1024)}, true, false},
        {"DoorSwingOpen", {0}, false, false},
        {"DoorSwingClose", {1}, true, false},
    };
    for (const FCase& c : cases)
    {
        FDoorField door(Instruction(c.Mnemonic, c.Operands));
        door.SetOpen(c.Open);
        door.Script().SetDoorCounter(9);
        door.SetPosition(Fixed(1), Fixed(2), Fixed(3));
        door.SetWalkStart(Fixed(4), Fixed(5), Fixed(6));
        door.Record().Position = {100, 200, 300};
        door.Run(1);
        EXPECT_EQ(door.Script().Pc(), 0) << c.Mnemonic;
        EXPECT_EQ(door.IsOpen(), c.Open) << c.Mnemonic;
        EXPECT_EQ(door.Script().MiscFlags(), OtherMisc | MovingBit) << c.Mnemonic;
        EXPECT_EQ(door.Script().ControlFlags() & ~OpenBit, OtherControl) << c.Mnemonic;
        EXPECT_EQ(door.Script().DoorCounter(), 0) << c.Mnemonic;
        EXPECT_EQ(door.Effects.Calls, DoorSound) << c.Mnemonic;
        EXPECT_EQ(door.WalkStart(), (c.CopiesPosition ? FLongVector{Fixed(1), Fixed(2), Fixed(3)}
                                                      : FLongVector{Fixed(4), Fixed(5), Fixed(6)}))
            << c.Mnemonic;
        EXPECT_EQ(door.Record().Position, (FLongVector{100, 200, 300})) << c.Mnemonic;
        EXPECT_EQ(door.Record().Matrix, Identity) << c.Mnemonic;
    }
}

TEST(FieldDoorOpcodesTest, ASlideOfOneFrameOrNoneEndsOnItsNextExecutionWithoutAStep)
{
    for (const char* mnemonic : {"DoorSlideOpen", "DoorSlideClose"})
    {
        for (const std::int32_t frames : {1, 0})
        {
            const bool opening = std::string(mnemonic) == "DoorSlideOpen";
            const std::string name = std::string(mnemonic) + ", n = " + std::to_string(frames);
            FDoorField door(Instruction(mnemonic, {Imm(16), Imm(frames), Imm(1024)}));
            door.SetOpen(!opening);
            door.SetPosition(Fixed(1), Fixed(2), Fixed(3));
            door.SetWalkStart(Fixed(4), Fixed(5), Fixed(6));
            door.Record().Position = {100, 200, 300};
            door.Run(2);
            EXPECT_EQ(door.Script().Pc(), 7) << name;
            EXPECT_EQ(door.IsOpen(), opening) << name;
            EXPECT_EQ(door.Script().MiscFlags(), OtherMisc) << name;
            EXPECT_EQ(door.Script().ControlFlags() & ~OpenBit, OtherControl) << name;
            EXPECT_EQ(door.Script().DoorCounter(), 0) << name;
            EXPECT_EQ(door.WalkStart(), (opening ? FLongVector{Fixed(1), Fixed(2), Fixed(3)}
                                                 : FLongVector{Fixed(4), Fixed(5), Fixed(6)}))
                << name;
            EXPECT_EQ(door.Record().Position, (FLongVector{100, 200, 300})) << name;
            EXPECT_EQ(door.Effects.Calls, DoorSound) << name;
        }
    }
}

TEST(FieldDoorOpcodesTest, SlidesStepAlongTheFacingOrVerticallyInSixteenSixteen)
{
    // The opening starts from Position (10, 20, 30), the closing from WalkStart (10, 20, 30) with Position
    // at 0. n frames take n - 1 steps; a step moves WalkStart, and the record's x and z (horizontal) or y
    // (vertical) take its integer parts, the record's other coordinates kept (100, 200, 300). At facing +
    // d - 1,024 = 0 a step of s is 4,096 x s along x, at a quarter turn 4,096 x s along -z; a vertical step
    // is 16 x s, taken off y for 4,096 and added for 4,097, whichever way the door goes.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::int32_t Speed, Frames, Direction;
        std::int16_t Facing;
        FLongVector WalkStart; // after
        FLongVector Record;    // after
    };
    const FCase cases[] = {
        {"open along x", "DoorSlideOpen", 16, 5, 1024, 0, {Fixed(14), Fixed(20), Fixed(30)}, {14, 200, 30}},
        {"open along -z", "DoorSlideOpen", 16, 5, 2048, 0, {Fixed(10), Fixed(20), Fixed(26)}, {10, 200, 26}},
        {"open from a facing",
         "DoorSlideOpen",
         16,
         5,
         1024,
         1024,
         {Fixed(10), Fixed(20), Fixed(26)},
         {10, 200, 26}},
        {"close back along x",
         "DoorSlideClose",
         16,
         5,
         1024,
         0,
         {Fixed(6), Fixed(20), Fixed(30)},
         {6, 200, 30}},
        {"close back along -z",
         "DoorSlideClose",
         16,
         5,
         2048,
         0,
         {Fixed(10), Fixed(20), Fixed(34)},
         {10, 200, 34}},
        {"half units",
         "DoorSlideOpen",
         8,
         4,
         1024,
         0,
         {Fixed(11) + 0x8000, Fixed(20), Fixed(30)},
         {11, 200, 30}},
        {"open, 4,096: 16 steps of 256 lower y by one",
         "DoorSlideOpen",
         256,
         17,
         4096,
         0,
         {Fixed(10), Fixed(19), Fixed(30)},
         {100, 19, 300}},
        {"open, 4,097", "DoorSlideOpen", 256, 17, 4097, 0, {Fixed(10), Fixed(21), Fixed(30)}, {100, 21, 300}},
        {"close, 4,096",
         "DoorSlideClose",
         256,
         17,
         4096,
         0,
         {Fixed(10), Fixed(19), Fixed(30)},
         {100, 19, 300}},
        {"close, 4,097",
         "DoorSlideClose",
         256,
         17,
         4097,
         0,
         {Fixed(10), Fixed(21), Fixed(30)},
         {100, 21, 300}},
        {"open, 4,096, one step of 1",
         "DoorSlideOpen",
         1,
         2,
         4096,
         0,
         {Fixed(10), Fixed(20) - 16, Fixed(30)},
         {100, 19, 300}},
        {"5,120 is horizontal",
         "DoorSlideOpen",
         16,
         2,
         5120,
         0,
         {Fixed(11), Fixed(20), Fixed(30)},
         {11, 200, 30}},
    };
    for (const FCase& c : cases)
    {
        const bool opening = std::string(c.Mnemonic) == "DoorSlideOpen";
        FDoorField door(Instruction(c.Mnemonic, {Imm(c.Speed), Imm(c.Frames), Imm(c.Direction)}));
        door.SetOpen(!opening);
        if (opening)
            door.SetPosition(Fixed(10), Fixed(20), Fixed(30));
        else
            door.SetWalkStart(Fixed(10), Fixed(20), Fixed(30));
        door.Record().Position = {100, 200, 300};
        door.Record().Rotation.Y = c.Facing;
        // The start and the steps: the door still moves with its counter at n - 1.
        door.Run(c.Frames);
        EXPECT_EQ(door.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(door.Script().DoorCounter(), c.Frames - 1) << c.Name;
        EXPECT_EQ(door.WalkStart(), c.WalkStart) << c.Name;
        EXPECT_EQ(door.Record().Position, c.Record) << c.Name;
        // The end moves nothing more.
        door.Run(1);
        EXPECT_EQ(door.Script().Pc(), 7) << c.Name;
        EXPECT_EQ(door.IsOpen(), opening) << c.Name;
        EXPECT_EQ(door.WalkStart(), c.WalkStart) << c.Name;
        EXPECT_EQ(door.Record().Position, c.Record) << c.Name;
        EXPECT_EQ(door.Record().Rotation, (FShortVector{0, c.Facing, 0})) << c.Name;
        EXPECT_EQ(door.Effects.Calls, DoorSound) << c.Name;
    }
}

TEST(FieldDoorOpcodesTest, AFastSlideWrapsItsWorkingPositionIn32Bits)
{
    // s = 32,767 along x: 134,213,632 a step, so the 17th step passes 2^31 and wraps, as the console's
    // sums do; the record takes the wrapped integer part.
    FDoorField door(Instruction("DoorSlideOpen", {Imm(32767), Imm(18), Imm(1024)}));
    door.Run(18);
    EXPECT_EQ(door.WalkStart(), (FLongVector{-2013335552, 0, 0}));
    EXPECT_EQ(door.Record().Position.X, -30722);

    // Past the largest 16.16 value from a working position near it.
    FDoorField edge(Instruction("DoorSlideOpen", {Imm(16), Imm(2), Imm(1024)}));
    edge.SetPosition(Fixed(32767), 0, 0);
    edge.Run(2);
    EXPECT_EQ(edge.WalkStart().X, std::int32_t{-2147483647 - 1});
    EXPECT_EQ(edge.Record().Position.X, -32768);
}

TEST(FieldDoorOpcodesTest, ASwingTakes32ExecutionsAndTurnsTheDoorThereAndBack)
{
    // b = 0 opens up and closes down, any other b the other way; the angle wraps as a signed 16-bit
    // value and the matrix follows it.
    struct FCase
    {
        const char* Name;
        std::uint8_t B;
        std::int16_t Start;
        std::int16_t Opened;
        std::optional<FMatrix> OpenedMatrix;
    };
    const FCase cases[] = {
        {"b = 0", 0, 64, 1024, QuarterTurnY},
        {"b = 1", 1, 64, -896, std::nullopt},
        {"b = 255 from 1,984", 255, 1984, 1024, QuarterTurnY},
        {"b = 0 past 32,767", 0, 32000, -32576, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("DoorSwingOpen", {c.B}).Emit("DoorSwingClose", {c.B}).Emit("Hang");
        FDoorField door(code);
        door.Record().Rotation.Y = c.Start;

        // The start and 30 steps.
        door.Run(31);
        EXPECT_EQ(door.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(door.Script().DoorCounter(), 30) << c.Name;
        EXPECT_EQ(door.Record().Rotation.Y, c.Opened) << c.Name;
        EXPECT_TRUE(door.IsMoving()) << c.Name;
        if (c.OpenedMatrix)
        {
            EXPECT_EQ(door.Record().Matrix, *c.OpenedMatrix) << c.Name;
        }
        // The 32nd execution ends the opening without turning.
        door.Run(1);
        EXPECT_EQ(door.Script().Pc(), 2) << c.Name;
        EXPECT_TRUE(door.IsOpen()) << c.Name;
        EXPECT_FALSE(door.IsMoving()) << c.Name;
        EXPECT_EQ(door.Script().DoorCounter(), 0) << c.Name;
        EXPECT_EQ(door.Record().Rotation.Y, c.Opened) << c.Name;

        door.Run(32);
        EXPECT_EQ(door.Script().Pc(), 4) << c.Name;
        EXPECT_FALSE(door.IsOpen()) << c.Name;
        EXPECT_FALSE(door.IsMoving()) << c.Name;
        EXPECT_EQ(door.Record().Rotation, (FShortVector{0, c.Start, 0})) << c.Name;
        EXPECT_EQ(door.Script().ControlFlags(), OtherControl) << c.Name;
        EXPECT_EQ(door.Script().MiscFlags(), OtherMisc) << c.Name;
        std::vector<FEffects::FCall> twice = DoorSound;
        twice.insert(twice.end(), DoorSound.begin(), DoorSound.end());
        EXPECT_EQ(door.Effects.Calls, twice) << c.Name;
    }
}

TEST(FieldDoorOpcodesTest, ADoorNeverYieldsAndStepsTheWholeFrameBudget)
{
    // The frame pass gives the door actor 8 executions a frame: the start and 7 steps, then 8 steps a
    // frame, and the 32nd execution in the fourth frame ends the swing.
    Support::FScriptAssembler code;
    code.Emit("DoorSwingOpen", {0}).Emit("Hang");
    Support::FFieldStateFixture field(1, Assemble(code), {{0, 1, 0}});
    FEffects effects;
    FFieldState& state = *field.State;
    state.SoundDriver = &effects;
    FFieldActorScript& door = state.ActorScripts[0];
    const auto frame = [&]
    {
        const FOptionalError error = state.RunScriptsForFrame();
        ASSERT_FALSE(error) << error.ErrorText();
    };
    struct FAfter
    {
        std::uint8_t Counter;
        std::int16_t Angle;
        std::uint16_t Pc;
    };
    const FAfter frames[] = {{7, 224, 0}, {15, 480, 0}, {23, 736, 0}, {0, 960, 2}};
    for (const FAfter& after : frames)
    {
        frame();
        EXPECT_EQ(door.DoorCounter(), after.Counter) << after.Angle;
        EXPECT_EQ(state.Actors[0].Rotation.Y, after.Angle);
        EXPECT_EQ(door.Pc(), after.Pc) << after.Angle;
    }
    EXPECT_TRUE((door.ControlFlags() & OpenBit) != 0);
    EXPECT_EQ(effects.Calls, DoorSound);
}

} // namespace
} // namespace Varnoth
