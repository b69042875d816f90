/*
 * Runs the instructions that define, copy, measure and follow camera paths, and checks the camera
 * record, the result variables, the fault and the pc after a step. The camera holds four extra
 * points: 0 and 1 are the start and end of the target's path, 2 and 3 those of the eye's. Scripts
 * fill these points first, CameraPathMove then turns a pair into a count of frames and a step, and
 * WaitCameraPath holds the script until the selected counts are 0. Points are 16.16 numbers in x,
 * y, z order, whereas scripts pass and receive x, z, y in whole units. The faults tested here
 * leave the pc on the instruction.
 */
#include "core/field/FieldCamera.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Fixed;
using Support::FixedPoint;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;

using FOperands = std::vector<Support::FScriptOperand>;

// The variables the tests read and write: three results, and 0x90, which holds 0xFFFF (signed, or
// unsigned when the case says so).
constexpr std::uint16_t ResultX = 0x80;
// The results are numbered in the order in which scripts name them, x, z, y, so the address for Z
// comes before the one for Y. GetCameraParams and GetCameraOrbit use the same three for a yaw, a
// pitch and a distance.
constexpr std::uint16_t ResultZ = 0x82;
constexpr std::uint16_t ResultY = 0x84;
constexpr std::uint16_t AllOnes = 0x90;

// Two actors; actor 0 runs the instruction under test at 0 with a Hang after it, one run of budget 1 a
// step. A free instruction lets the run reach the Hang (budget 2 afterwards). Actor 1 stands elsewhere.
struct FCameraRunner
{
    // Takes finished bytes, so a test can decode the same code that it runs. allOnesUnsigned
    // decides whether the word at 0x90 reads as 65,535 or as -1; its bits are 0xFFFF in both
    // cases.
    explicit FCameraRunner(const FBytes& code, bool allOnesUnsigned = false)
        : Field(2, code, {},
                allOnesUnsigned ? std::vector<std::uint16_t>{AllOnes} : std::vector<std::uint16_t>{})
    {
        // GetCameraOrbit works with arctangents, so the fixture gets its table before an
        // instruction can run.
        Field.WithArctangentTable();
        // The actor number and the script pointer have to name the same actor. Code 251, the
        // running actor, resolves to actor 0 in these tests.
        State().CurrentActor = 0;
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        Word(AllOnes) = 0xFFFF;
    }
    FFieldState& State() { return *Field.State; }
    FFieldCamera& Camera() { return Field.State->Camera; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    std::uint16_t& Word(std::uint16_t address) { return State().Variables[address / 2]; }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }
    // The axes of SetPosition are numbered 0 for x, 1 for y and 2 for z. The values are 16.16, so
    // a fraction such as 5.5 can be placed as well.
    void Place(std::size_t actor, const FLongVector& position)
    {
        FFieldActorScript& script = State().ActorScripts[actor];
        script.SetPosition(0, position.X);
        script.SetPosition(1, position.Y);
        script.SetPosition(2, position.Z);
    }

    Support::FFieldStateFixture Field;
};

// The Hang gives a free instruction something to run in the same step. It does not move the pc, so
// the pc still shows the length of the instruction under test.
FBytes Instruction(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Hang");
    return Assemble(code);
}

const FOperands ThreeResults{Var(ResultX), Var(ResultZ), Var(ResultY)};

// The list is taken by value and the three result operands are added at its end, since the opcodes
// with inputs name their outputs last. The caller's list stays unchanged.
FOperands WithResults(FOperands operands)
{
    operands.insert(operands.end(), ThreeResults.begin(), ThreeResults.end());
    return operands;
}

TEST(FieldCameraPathOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthAndTheFreeOnesExtendTheRun)
{
    // Free means that the run may start one more instruction, seen as a RunBudget of 2 after a
    // step of budget 1. Yields is the state's Yield flag after the step.
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Free;
        bool Yields;
    };
    const FCase cases[] = {
        {"CamTargetFrom", {Imm(0), Imm(0), Imm(0)}, true, false},
        {"CamTargetTo", {Imm(0), Imm(0), Imm(0)}, true, false},
        {"CamEyeFrom", {Imm(0), Imm(0), Imm(0)}, true, false},
        {"CameraSetEyeEnd", {Imm(0), Imm(0), Imm(0)}, true, false},
        {"CamTargetFromCurrent", {}, true, false},
        {"CamEyeFromCurrent", {}, true, false},
        {"CamTargetToActor", {1}, true, false},
        {"CamEyeToActor", {1}, true, false},
        {"CameraPathFromCurrent", {}, true, false},
        {"CopyCameraSlot", {0, 1}, true, false},
        {"GetCameraSlot", WithResults({0}), true, false},
        {"GetCameraParams", ThreeResults, true, false},
        {"GetCameraOrbit", ThreeResults, true, false},
        {"OrbitCameraSlot", WithResults({0, Imm(0), Imm(0), Imm(0)}), true, false},
        {"OrbitPoint", WithResults({Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0)}), true, false},
        {"CameraPathMove", {0, Imm(1)}, false, false},
        {"WaitCameraPath", {Imm(3)}, false, true},
    };
    for (const FCase& c : cases)
    {
        const FBytes code = Instruction(c.Mnemonic, c.Operands);
        // The expected length comes from the instruction decoder and not from a table, so the test
        // fails if the decoder and the code that runs the opcode disagree about the operands.
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
        ASSERT_TRUE(decoded.has_value()) << c.Mnemonic;
        FCameraRunner runner(code);
        EXPECT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(runner.Pc(), decoded->Length) << c.Mnemonic;
        EXPECT_EQ(runner.State().RunBudget, c.Free ? 2 : 1) << c.Mnemonic;
        // WaitCameraPath yields here although neither path of a new camera has frames left, and
        // its pc moves on all the same.
        EXPECT_EQ(runner.State().Yield, c.Yields) << c.Mnemonic;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Mnemonic << " " << int{runner.State().Fault.Kind};
    }
}

TEST(FieldCameraPathOpcodesTest, PointsFromOperandsAreShiftedWholeUnitsInTheScriptsOrder)
{
    // Point is the index in ExtraPoints that the opcode writes. The other three points have to
    // stay zero.
    struct FCase
    {
        const char* Mnemonic;
        std::size_t Point;
    };
    const FCase cases[] = {
        {"CamTargetFrom", 0},
        {"CamTargetTo", 1},
        {"CamEyeFrom", 2},
        {"CameraSetEyeEnd", 3},
    };
    for (const bool allOnesUnsigned : {false, true})
        for (const FCase& c : cases)
        {
            // x = -32,768, z = the variable holding 0xFFFF, y = 32,767: the 0xFFFF shifts to -1.0 either way.
            FCameraRunner runner(Instruction(c.Mnemonic, {Imm(-32768), Var(AllOnes), Imm(32767)}),
                                 allOnesUnsigned);
            ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
            std::array<FLongVector, 4> expected{};
            // The operands come as x, z, y but the vector is x, y, z, so 32,767 from the third
            // operand is the second member. -32,768 shifted by 16 is exactly INT32_MIN. Shifting
            // 65,535 or -1 by 16 leaves the same 32 bits, 0xFFFF0000.
            expected[c.Point] = {INT32_MIN, Fixed(32767), Fixed(-1)};
            EXPECT_EQ(runner.Camera().ExtraPoints, expected) << c.Mnemonic << " unsigned " << allOnesUnsigned;
        }
}

TEST(FieldCameraPathOpcodesTest, PointsFromTheWantedTargetAndEye)
{
    // The low bits are set on purpose-built values like 0x10001, one unit and 1/65,536, so a copy
    // that dropped the fraction would show.
    const FLongVector target{0x10001, -0x20002, 0x30003};
    const FLongVector eye{-0x40004, 0x50005, INT32_MIN};
    const FLongVector old = FixedPoint(9, 9, 9);
    struct FCase
    {
        const char* Mnemonic;
        std::array<FLongVector, 4> After;
    };
    // CameraPathFromCurrent sets both ends of both paths, which makes paths without movement; a
    // script can then replace just the end it wants to move to. The other two opcodes write the
    // start point of one path and leave the end at its old value.
    const FCase cases[] = {
        {"CamTargetFromCurrent", {target, old, old, old}},
        {"CamEyeFromCurrent", {old, old, eye, old}},
        {"CameraPathFromCurrent", {target, target, eye, eye}},
    };
    for (const FCase& c : cases)
    {
        FCameraRunner runner(Instruction(c.Mnemonic, {}));
        runner.Camera().ExtraPoints.fill(old);
        runner.Camera().WantedTarget = target;
        runner.Camera().WantedEye = eye;
        // The current points differ from the wanted ones, which proves that the path points come
        // from WantedTarget and WantedEye.
        runner.Camera().Target = FixedPoint(1, 1, 1);
        runner.Camera().Eye = FixedPoint(2, 2, 2);
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(runner.Camera().ExtraPoints, c.After) << c.Mnemonic;
    }
}

TEST(FieldCameraPathOpcodesTest, PointsOnAnActor)
{
    // The half unit in x must arrive in the point: an actor's position is copied in full 16.16,
    // not as whole units.
    const FLongVector leader{Fixed(5) + 0x8000, Fixed(-6), Fixed(7)};
    const FLongVector running = FixedPoint(-1, -2, -3);
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        int Code;
        std::array<std::uint8_t, 3> Party; // the actors of the party slots, 255 for an empty one
        std::size_t Point;
        int FaultActor; // fault 3 with this actor as its argument, -1 none
        FLongVector After;
    };
    // Codes 255, 254 and 253 select party slots 0, 1 and 2. An empty slot falls back to slot 0, so
    // 254 gives actor 1 when the party is {1, 255, 255}. If slot 0 is empty as well, the actor
    // stays 255 and the fault carries that number. Actor 7 faults because this field has two
    // actors.
    const FCase cases[] = {
        {"target end on actor 1", "CamTargetToActor", 1, {1, 255, 255}, 1, -1, leader},
        {"eye end on actor 1", "CamEyeToActor", 1, {1, 255, 255}, 3, -1, leader},
        {"the running actor", "CamEyeToActor", 251, {1, 255, 255}, 3, -1, running},
        {"the leader's slot", "CamEyeToActor", 255, {1, 255, 255}, 3, -1, leader},
        {"an empty party slot stands for the leader's",
         "CamTargetToActor",
         254,
         {1, 255, 255},
         1,
         -1,
         leader},
        {"a party slot's actor", "CamTargetToActor", 254, {1, 0, 255}, 1, -1, running},
        {"an actor without a script state", "CamEyeToActor", 7, {1, 255, 255}, 3, 7, {}},
        {"an empty leader's slot", "CamTargetToActor", 253, {255, 255, 255}, 1, 255, {}},
    };
    for (const FCase& c : cases)
    {
        FCameraRunner runner(Instruction(c.Mnemonic, {c.Code}));
        runner.State().PartyActors = c.Party;
        runner.Place(0, running);
        runner.Place(1, leader);
        const std::optional<std::uint16_t> faultPc = runner.Step();
        // In the two faulting cases the expected point is zero, its value before the step, so this
        // also shows that a fault writes no point.
        EXPECT_EQ(runner.Camera().ExtraPoints[c.Point], c.After) << c.Name;
        if (c.FaultActor >= 0)
        {
            EXPECT_EQ(faultPc, 0) << c.Name;
            EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{3, c.FaultActor})) << c.Name;
            EXPECT_EQ(runner.Pc(), 0) << c.Name;
        }
        else
        {
            EXPECT_EQ(faultPc, std::nullopt) << c.Name;
            EXPECT_EQ(runner.Pc(), 2) << c.Name;
        }
    }
}

TEST(FieldCameraPathOpcodesTest, CopyCameraSlotCopiesBelowFourAndFaultsOnASourcePastThree)
{
    // The points differ from one another, so the result tells which one was copied and where to.
    const std::array<FLongVector, 4> before{FixedPoint(0, 0, 0), FixedPoint(1, 1, 1), FixedPoint(2, 2, 2),
                                            FixedPoint(3, 3, 3)};
    struct FCase
    {
        int Source, Destination;
        std::array<FLongVector, 4> After;
        bool Faults; // fault 9 with the source as its argument, the pc on the instruction
    };
    // The destination is looked at first. From 7 to 7 is a copy that does nothing, without a
    // fault, because a destination past 3 ends the work before the source matters. From 7 to 2 has
    // a good destination, so the bad source raises the fault.
    const FCase cases[] = {
        {1, 7, before, false},
        {7, 7, before, false},
        {7, 2, before, true},
        {4, 0, before, true},
        {3, 0, {before[3], before[1], before[2], before[3]}, false},
        {0, 3, {before[0], before[1], before[2], before[0]}, false},
    };
    for (const FCase& c : cases)
    {
        const std::string name = std::to_string(c.Source) + " to " + std::to_string(c.Destination);
        FCameraRunner runner(Instruction("CopyCameraSlot", {c.Source, c.Destination}));
        runner.Camera().ExtraPoints = before;
        const std::optional<std::uint16_t> faultPc = runner.Step();
        EXPECT_EQ(runner.Camera().ExtraPoints, c.After) << name;
        EXPECT_EQ(runner.Pc(), c.Faults ? 0 : 3) << name;
        EXPECT_EQ(faultPc, c.Faults ? std::optional<std::uint16_t>{0} : std::nullopt) << name;
        EXPECT_EQ(runner.State().Fault, (c.Faults ? FFieldScriptFault{9, c.Source} : FFieldScriptFault{}))
            << name;
    }
}

TEST(FieldCameraPathOpcodesTest, GetCameraSlotAndParamsReadIntegerPartsAndRegisters)
{
    {
        FCameraRunner runner(Instruction("GetCameraSlot", WithResults({2})));
        // x -1.5 is -2 (the high 16 bits); z 0x7FFF.FFFF is 32,767; y -32,768.
        runner.Camera().ExtraPoints[2] = {-0x18000, INT32_MIN, 0x7FFFFFFF};
        ASSERT_EQ(runner.Step(), std::nullopt);
        EXPECT_EQ(runner.Word(ResultX), 0xFFFE);
        EXPECT_EQ(runner.Word(ResultZ), 0x7FFF);
        EXPECT_EQ(runner.Word(ResultY), 0x8000);
        EXPECT_EQ(runner.Pc(), 8);
    }
    // Point 4 is the first index past the record and 255 the largest that one byte can hold. Both
    // fault before a result is written, which the 0x1234 left in the first variable shows.
    for (const int point : {4, 255})
    {
        FCameraRunner runner(Instruction("GetCameraSlot", WithResults({point})));
        runner.Word(ResultX) = 0x1234;
        EXPECT_EQ(runner.Step(), 0) << point;
        EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{9, point})) << point;
        EXPECT_EQ(runner.Word(ResultX), 0x1234) << point;
        EXPECT_EQ(runner.Pc(), 0) << point;
    }
    {
        FCameraRunner runner(Instruction("GetCameraParams", ThreeResults));
        // The yaw, pitch and distance registers go to the three variables in this order. The first
        // two fit a word exactly, but the distance loses its upper half: 0x12345 becomes 0x2345.
        runner.Camera().ScriptYaw = 0xFFFF;
        runner.Camera().ScriptPitch = 0x8000;
        runner.Camera().ScriptDistance = 0x12345; // its low 16 bits
        ASSERT_EQ(runner.Step(), std::nullopt);
        EXPECT_EQ(runner.Word(ResultX), 0xFFFF);
        EXPECT_EQ(runner.Word(ResultZ), 0x8000);
        EXPECT_EQ(runner.Word(ResultY), 0x2345);
    }
}

TEST(FieldCameraPathOpcodesTest, GetCameraOrbitMeasuresTheEyeEndFromTheTargetEnd)
{
    // The stored yaw is (-atan2(T.z - E.z, T.x - E.x) - 1,024) AND 0xFFF, the pitch
    // 91 + ((atan2(level length, T.y - E.y) x -360) >> 12) and the third value the length / 2; lengths
    // of powers of two are exact in the console's square-root table.
    struct FCase
    {
        const char* Name;
        FLongVector Target, Eye; // points 1 and 3
        std::uint16_t Yaw, Pitch, HalfDistance;
    };
    // The measurement runs between the two ends, points 1 and 3, not between the starts. For the
    // eye at +128 along z, T.z - E.z is -128, so the yaw is 1,024 - 1,024 = 0. A length of 1
    // halves to 0, as the last case shows.
    const FCase cases[] = {
        // atan2(-128, 0) = -1,024: yaw 0; atan2(128, 0) = 1,024: pitch 91 - 90.
        {"eye 128 along +z", FixedPoint(0, 0, 0), FixedPoint(0, 0, 128), 0, 1, 64},
        // atan2(0, -64) = 2,048: yaw (-3,072) AND 0xFFF.
        {"eye 64 along +x", FixedPoint(3, 4, 5), FixedPoint(67, 4, 5), 1024, 1, 32},
        // atan2(0, 0) = 0: yaw 3,072; no level length: pitch 91.
        {"eye 64 above (-y)", FixedPoint(0, 0, 0), FixedPoint(0, -64, 0), 3072, 91, 32},
        // E.x - T.x wraps to -1.0 and T.x - E.x to +1.0: the eye stands one unit along -x.
        {"differences that wrap", FixedPoint(-32768, 0, 0), FixedPoint(32767, 0, 0), 3072, 1, 0},
    };
    for (const FCase& c : cases)
    {
        FCameraRunner runner(Instruction("GetCameraOrbit", ThreeResults));
        runner.Camera().ExtraPoints[1] = c.Target;
        runner.Camera().ExtraPoints[3] = c.Eye;
        // ScaleWord starts at a value other than 4,096 so that the reset by GetCameraOrbit is
        // visible. The reset matters to the orbit opcodes, which scale their offset by this word.
        runner.Camera().ScaleWord = 100;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(runner.Word(ResultX), c.Yaw) << c.Name;
        EXPECT_EQ(runner.Word(ResultZ), c.Pitch) << c.Name;
        EXPECT_EQ(runner.Word(ResultY), c.HalfDistance) << c.Name;
        EXPECT_EQ(runner.Camera().ScaleWord, 4096) << c.Name;
        EXPECT_EQ(runner.Pc(), 7) << c.Name;
    }

    // Two integer parts of -32,768: the squares sum to 2^31, fault 8 with the wrapped sum.
    FCameraRunner runner(Instruction("GetCameraOrbit", ThreeResults));
    runner.Camera().ExtraPoints[3] = FixedPoint(-32768, -32768, 0);
    runner.Camera().ScaleWord = 100;
    runner.Word(ResultX) = 0x1234;
    // The length is found before anything is stored: after the fault ScaleWord is still 100 and
    // the first result still 0x1234.
    EXPECT_EQ(runner.Step(), 0);
    EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{8, INT32_MIN}));
    EXPECT_EQ(runner.Camera().ScaleWord, 100);
    EXPECT_EQ(runner.Word(ResultX), 0x1234);
    EXPECT_EQ(runner.Pc(), 0);
}

TEST(FieldCameraPathOpcodesTest, OrbitPointWorkedByHand)
{
    // c = ((pitch x 2,912) >> 8) + 3,072; pitch 0 gives 3,072 (sin -4,096, cos 0), pitch -90 gives 2,048
    // (sin 0, cos -4,096; the shift rounds -1,023.75 down). The offset is (0, dy, dz) with
    // dy = (k x (((-(cos x d)) << 5) >> 16)) << 4 and dz of sin alike, all in 32 bits; the yaw turns its
    // negation about y, and the stored point is (P.x + r.x, P.y + dy, P.z + r.z).
    struct FCase
    {
        // Scale is the camera's ScaleWord, k in the formula above, where 4,096 stands for 1.0. X,
        // Z and Y are the expected words in the order in which the script receives them.
        const char* Name;
        std::uint16_t Scale;
        FOperands Operands; // x z y yaw pitch distance
        bool AllOnesUnsigned;
        std::uint16_t X, Z, Y;
    };
    // The distance operand is half of the real one: at scale 4,096 a distance of 100 puts the
    // point 200 units away. This matches GetCameraOrbit, whose third result is half the length.
    // The signed and unsigned 0xFFFF give the same point because the products -4,096 x -1 and
    // -4,096 x 65,535, shifted left by 5, agree in their low 32 bits.
    const FCase cases[] = {
        // dz = -200 units: the offset turned back is +200 along z.
        {"pitch 0 yaw 0 distance 100",
         4096,
         {Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(100)},
         false,
         0,
         200,
         0},
        // A quarter turn takes the +z offset to +x.
        {"yaw 1,024", 4096, {Imm(10), Imm(30), Imm(20), Imm(1024), Imm(0), Imm(100)}, false, 210, 30, 20},
        // dy = (4,096 x ((409,600 << 5) >> 16)) << 4 = 200 units.
        {"pitch -90", 4096, {Imm(0), Imm(0), Imm(0), Imm(0), Imm(-90), Imm(100)}, false, 0, 0, 200},
        // 4,096 x 32,767 << 5 wraps to -131,072: >> 16 is -2; 32,767 x -2 << 4 = -1,048,544, y -16.
        {"scale 32,767 distance 32,767",
         0x7FFF,
         {Imm(0), Imm(0), Imm(0), Imm(0), Imm(-90), Imm(32767)},
         false,
         0,
         0,
         0xFFF0},
        // The scale read signed: -32,768 x -2 << 4 = +16 units.
        {"scale -32,768 distance 32,767",
         0x8000,
         {Imm(0), Imm(0), Imm(0), Imm(0), Imm(-90), Imm(32767)},
         false,
         0,
         0,
         16},
        // -4,096 x 65,535 << 5 wraps to 131,072: dz = +2 units, stored z -2.
        {"distance of an unsigned variable 0xFFFF",
         4096,
         {Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Var(AllOnes)},
         true,
         0,
         0xFFFE,
         0},
        // -4,096 x -1 << 5 = 131,072 as well.
        {"distance of a signed variable 0xFFFF",
         4096,
         {Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Var(AllOnes)},
         false,
         0,
         0xFFFE,
         0},
        // P.z 32,767 + 200 wraps to -32,569 (0x80C7).
        {"a centre at the extremes",
         4096,
         {Imm(-32768), Imm(32767), Imm(-32768), Imm(0), Imm(0), Imm(100)},
         false,
         0x8000,
         0x80C7,
         0x8000},
    };
    for (const FCase& c : cases)
    {
        FCameraRunner runner(Instruction("OrbitPoint", WithResults(c.Operands)), c.AllOnesUnsigned);
        // The scale has to be set for each case, as OrbitPoint reads it from the camera and not
        // from its operands.
        runner.Camera().ScaleWord = c.Scale;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(runner.Word(ResultX), c.X) << c.Name;
        EXPECT_EQ(runner.Word(ResultZ), c.Z) << c.Name;
        EXPECT_EQ(runner.Word(ResultY), c.Y) << c.Name;
        EXPECT_EQ(runner.Pc(), 20) << c.Name;
    }
}

TEST(FieldCameraPathOpcodesTest, OrbitCameraSlotOrbitsAPointOfTheRecord)
{
    struct FCase
    {
        int Point;
        std::uint16_t X, Z, Y;
        bool Faults; // fault 9 with the point as its argument
    };
    // The centre comes from the point given by the first operand. Point 2 has z = 30, so the
    // result is 30 + 2 x 64 = 158 with x and y unchanged. Point 0 is still zero in a new camera
    // and gives 128.
    const FCase cases[] = {
        // Around (10, 20, 30) at half distance 64: 128 further along z.
        {2, 10, 158, 20, false},
        {0, 0, 128, 0, false},
        {4, 0x1234, 0x1234, 0x1234, true},
    };
    for (const FCase& c : cases)
    {
        FCameraRunner runner(Instruction("OrbitCameraSlot", WithResults({c.Point, Imm(0), Imm(0), Imm(64)})));
        runner.Camera().ExtraPoints[2] = FixedPoint(10, 20, 30);
        // The three variables hold 0x1234 beforehand, so the faulting case can show that none of
        // them was written.
        for (const std::uint16_t address : {ResultX, ResultZ, ResultY})
            runner.Word(address) = 0x1234;
        const std::optional<std::uint16_t> faultPc = runner.Step();
        EXPECT_EQ(runner.Word(ResultX), c.X) << c.Point;
        EXPECT_EQ(runner.Word(ResultZ), c.Z) << c.Point;
        EXPECT_EQ(runner.Word(ResultY), c.Y) << c.Point;
        EXPECT_EQ(faultPc, c.Faults ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Point;
        EXPECT_EQ(runner.State().Fault, (c.Faults ? FFieldScriptFault{9, c.Point} : FFieldScriptFault{}))
            << c.Point;
        EXPECT_EQ(runner.Pc(), c.Faults ? 0 : 15) << c.Point;
    }
}

// What CameraPathMove leaves in the record.
struct FPathExpectation
{
    // The defaults describe a move that did not start: no frames, no step, no path flag, and both
    // divisors at the 8 of a new camera. A case whose After is {} therefore expects the
    // instruction to do nothing. In PathFlags, 1 marks the target path and 2 the eye path.
    std::uint16_t Frames = 0;
    FLongVector Step;
    std::uint16_t PathFlags = 0;
    std::int32_t TargetDivisor = 8;
    std::int32_t EyeDivisor = 8;
};

struct FPathCase
{
    // In Mode, bit 0 selects the eye path instead of the target path, bit 1 makes Value a speed
    // instead of a number of frames, and bit 7 moves the camera to the start at once. With bit 2
    // or bit 3 set nothing starts.
    const char* Name;
    int Mode;
    Support::FScriptOperand Value;
    bool AllOnesUnsigned;
    FLongVector Start, End; // of the path that the mode selects
    FPathExpectation After;
};

// Seeds the two points of the selected path, runs one CameraPathMove and compares the whole
// result. An ASSERT that fails in here leaves just this function, so the caller's loop goes on
// with the next case; the name in each message tells which case it was.
void CheckPathMove(const FPathCase& c)
{
    FCameraRunner runner(Instruction("CameraPathMove", {c.Mode, c.Value}), c.AllOnesUnsigned);
    FFieldCamera& camera = runner.Camera();
    const bool eye = (c.Mode & 1) != 0;
    camera.ExtraPoints[eye ? 2 : 0] = c.Start;
    camera.ExtraPoints[eye ? 3 : 1] = c.End;
    // Both current points begin away from the starts used by the cases, so a jump to the start can
    // be seen, and so can a jump that should not have happened.
    const FLongVector current = FixedPoint(-9, -9, -9);
    camera.Target = current;
    camera.Eye = current;
    ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
    const FFieldCameraPath& path = eye ? camera.EyePath : camera.TargetPath;
    const FFieldCameraPath& other = eye ? camera.TargetPath : camera.EyePath;
    EXPECT_EQ(path.FramesLeft, c.After.Frames) << c.Name;
    EXPECT_EQ(path.Step, c.After.Step) << c.Name;
    // A started path begins at its start point even without bit 7. That bit concerns the camera's
    // current Target or Eye, which is checked separately below.
    EXPECT_EQ(path.Position, c.After.PathFlags != 0 ? c.Start : FLongVector{}) << c.Name;
    // The path that the mode did not select must remain as it was in a new camera.
    EXPECT_EQ(other, FFieldCameraPath{}) << c.Name;
    EXPECT_EQ(camera.PathFlags, c.After.PathFlags) << c.Name;
    EXPECT_EQ(camera.TargetDivisor, c.After.TargetDivisor) << c.Name;
    EXPECT_EQ(camera.EyeDivisor, c.After.EyeDivisor) << c.Name;
    // Bit 7 puts the current point of the path on its start.
    const bool jumps = (c.Mode & 0x80) != 0;
    EXPECT_EQ(camera.Target, jumps && !eye ? c.Start : current) << c.Name;
    EXPECT_EQ(camera.Eye, jumps && eye ? c.Start : current) << c.Name;
    EXPECT_EQ(runner.Pc(), 4) << c.Name;
    EXPECT_EQ(runner.State().RunBudget, 1) << c.Name;
}

TEST(FieldCameraPathOpcodesTest, CameraPathMoveTimed)
{
    // step = (end - start) / frames per axis, truncating, in 32 bits.
    const FPathCase cases[] = {
        {"0 0: one frame with smoothing 1",
         0,
         Imm(0),
         false,
         FixedPoint(1, 2, 3),
         FixedPoint(5, -2, 3),
         {1, FixedPoint(4, -4, 0), 1, 1, 8}},
        {"the eye path over 4 frames",
         1,
         Imm(4),
         false,
         FixedPoint(0, 0, 0),
         FixedPoint(8, 4, -12),
         {4, FixedPoint(2, 1, -3), 2, 8, 8}},
        {"the eye path of 0 frames smooths the eye",
         1,
         Imm(0),
         false,
         FixedPoint(0, 0, 0),
         FixedPoint(0, 0, 1),
         {1, FixedPoint(0, 0, 1), 2, 8, 1}},
        {"bit 7 puts the target on the start",
         0x80,
         Imm(2),
         false,
         FixedPoint(6, 6, 6),
         FixedPoint(6, 6, 6),
         {2, {}, 1, 8, 8}},
        {"a division truncates toward 0", 0, Imm(2), false, {0, 0, 0}, {-7, 7, 0}, {2, {-3, 3, 0}, 1, 8, 8}},
        // 32,767.0 - (-32,768.0) wraps to -1.0: -0.5 a frame.
        {"a difference that wraps",
         0,
         Imm(2),
         false,
         FixedPoint(-32768, 0, 0),
         FixedPoint(32767, 0, 0),
         {2, {-0x8000, 0, 0}, 1, 8, 8}},
        // A signed 0xFFFF is -1 frames: 0x80000000 / -1 stays 0x80000000.
        {"frames of a signed variable 0xFFFF",
         0,
         Var(AllOnes),
         false,
         FixedPoint(-32768, 0, 0),
         FixedPoint(0, 0, 0),
         {0xFFFF, {INT32_MIN, 0, 0}, 1, 8, 8}},
        // An unsigned one is 65,535 frames: -2^31 / 65,535 truncates to -32,768.
        {"frames of an unsigned variable 0xFFFF",
         0,
         Var(AllOnes),
         true,
         FixedPoint(-32768, 0, 0),
         FixedPoint(0, 0, 0),
         {0xFFFF, {-32768, 0, 0}, 1, 8, 8}},
        {"bit 2 does nothing", 0x04, Imm(2), false, FixedPoint(0, 0, 0), FixedPoint(2, 0, 0), {}},
        {"bit 3 does nothing", 0x0B, Imm(2), false, FixedPoint(0, 0, 0), FixedPoint(2, 0, 0), {}},
    };
    for (const FPathCase& c : cases)
        CheckPathMove(c);
}

TEST(FieldCameraPathOpcodesTest, CameraPathMoveAtSpeed)
{
    // The unit vector u of the whole units of (start - end) is 4.12; step = -(u x v) << 4 and
    // frames = length / v, both in 32 bits, the frames kept in 16.
    const FPathCase cases[] = {
        {"0x83 at speed 8: the eye at 8 units a frame, the eye on point 2",
         0x83,
         Imm(8),
         false,
         FixedPoint(10, 5, 0),
         FixedPoint(10, 5, 64),
         {8, FixedPoint(0, 0, 8), 2, 8, 8}},
        {"the target path at speed 4",
         0x02,
         Imm(4),
         false,
         FixedPoint(64, 0, 0),
         FixedPoint(0, 0, 0),
         {16, FixedPoint(-4, 0, 0), 1, 8, 8}},
        {"speed 0 runs 0xFFFF frames",
         0x02,
         Imm(0),
         false,
         FixedPoint(0, 0, 0),
         FixedPoint(0, 0, 64),
         {0xFFFF, {}, 1, 8, 8}},
        // 4,096 x 32,767 << 4 = 2,147,418,112, just below 2^31; 64 / 32,767 is 0 frames.
        {"speed 32,767",
         0x02,
         Imm(32767),
         false,
         FixedPoint(0, 0, 0),
         FixedPoint(0, 0, 64),
         {0, {0, 0, 2147418112}, 1, 8, 8}},
        // 4,096 x 65,535 << 4 wraps to -65,536.
        {"speed of an unsigned variable 0xFFFF",
         0x02,
         Var(AllOnes),
         true,
         FixedPoint(0, 0, 0),
         FixedPoint(0, 0, 64),
         {0, {0, 0, -65536}, 1, 8, 8}},
        // -(-4,096 x -1) << 4 = -65,536; 64 / -1 = -64 frames, 0xFFC0 in 16 bits.
        {"speed of a signed variable 0xFFFF",
         0x02,
         Var(AllOnes),
         false,
         FixedPoint(0, 0, 0),
         FixedPoint(0, 0, 64),
         {0xFFC0, {0, 0, -65536}, 1, 8, 8}},
        // -32,768.0 - 32,767.0 wraps to +1.0: one unit toward -x, one frame.
        {"a difference that wraps",
         0x02,
         Imm(1),
         false,
         FixedPoint(-32768, 0, 0),
         FixedPoint(32767, 0, 0),
         {1, {-65536, 0, 0}, 1, 8, 8}},
        // Speed does not touch the smoothing.
        {"the eye path at speed 2",
         0x03,
         Imm(2),
         false,
         FixedPoint(0, 32, 0),
         FixedPoint(0, 0, 0),
         {16, FixedPoint(0, -2, 0), 2, 8, 8}},
    };
    for (const FPathCase& c : cases)
        CheckPathMove(c);

    // A length whose squares pass 0x7FFFFFFF: fault 8, nothing started.
    FCameraRunner runner(Instruction("CameraPathMove", {2, Imm(8)}));
    // With the end at zero, the squares of the two differences sum to 2^30 + 2^30 = 2^31, which
    // wraps to INT32_MIN, the argument of the fault. The length is needed for both the step and
    // the frames, so neither is stored.
    runner.Camera().ExtraPoints[0] = FixedPoint(-32768, -32768, 0);
    EXPECT_EQ(runner.Step(), 0);
    EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{8, INT32_MIN}));
    EXPECT_EQ(runner.Camera().TargetPath, FFieldCameraPath{});
    EXPECT_EQ(runner.Camera().PathFlags, 0);
    EXPECT_EQ(runner.Pc(), 0);
}

TEST(FieldCameraPathOpcodesTest, WaitCameraPathYieldsAndWaitsForTheSelectedPaths)
{
    // Selection is the operand: bit 0 stands for the target path and bit 1 for the eye path. The
    // two frame counts are what the paths have left.
    struct FCase
    {
        int Selection;
        std::uint16_t TargetFrames, EyeFrames;
        bool Waits;
    };
    // One selected path with frames left is enough to wait, so 3 waits on 0 and 2, while 1 passes
    // because it looks at the target alone. 0x7FFC has both low bits clear and passes like 0.
    const FCase cases[] = {
        {3, 5, 2, true},  {3, 0, 2, true},       {3, 5, 0, true}, {3, 0, 0, false},
        {0, 5, 2, false}, {1, 0, 2, false},      {2, 0, 2, true}, {1, 5, 0, true},
        {2, 5, 0, false}, {0x7FFC, 5, 2, false}, // bits past the two paths select nothing
    };
    for (const FCase& c : cases)
    {
        const std::string name = std::to_string(c.Selection) + " with frames " +
                                 std::to_string(c.TargetFrames) + ", " + std::to_string(c.EyeFrames);
        FCameraRunner runner(Instruction("WaitCameraPath", {Imm(c.Selection)}));
        runner.Camera().TargetPath.FramesLeft = c.TargetFrames;
        runner.Camera().EyePath.FramesLeft = c.EyeFrames;
        ASSERT_EQ(runner.Step(), std::nullopt) << name;
        // The yield comes in the passing cases too, so a script gives up the rest of its run even
        // when there is nothing to wait for.
        EXPECT_TRUE(runner.State().Yield) << name;
        EXPECT_EQ(runner.Pc(), c.Waits ? 0 : 3) << name;
    }

    // WaitCameraPath 3 over the frames of two paths that end one after the other.
    FCameraRunner runner(Instruction("WaitCameraPath", {Imm(3)}));
    runner.Camera().TargetPath.FramesLeft = 1;
    runner.Camera().EyePath.FramesLeft = 2;
    std::vector<std::uint16_t> pcs;
    // The loop takes the place of the frames that would count the paths down. The target ends
    // after the first run and the eye after the second, so the instruction repeats twice and moves
    // to 3 in the third run.
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_EQ(runner.State().RunCurrentActorScript(8), std::nullopt);
        pcs.push_back(runner.Pc());
        runner.Camera().TargetPath.FramesLeft = 0;
        if (frame == 1)
            runner.Camera().EyePath.FramesLeft = 0;
    }
    EXPECT_EQ(pcs, (std::vector<std::uint16_t>{0, 0, 3}));
}

} // namespace
} // namespace Varnoth
