/*
 * Runs the camera instructions of the field script, mostly one at a time, and checks what they
 * leave in the camera, the script variables and the program counter. A case assembles a short
 * script, builds an FRunner around it, seeds camera fields and variables, calls Step and compares.
 * Seeding has to come between the construction and the step, because the state is created with the
 * runner. Many inputs sit at the ends of the 16-bit and 32-bit ranges: operands are 16-bit words
 * that a variable may supply signed or unsigned, while distances, steps and products are worked
 * out in 32 bits and wrap.
 */
#include "core/field/FieldCamera.h"
#include "core/field/FieldState.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Flags;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;

constexpr std::int32_t MinLong = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MaxLong = std::numeric_limits<std::int32_t>::max();

// One instruction and what follows it on a one-actor state; each Step is one run of the given budget.
struct FRunner
{
    // unsignedVariables lists the byte addresses of the variables that read zero-extended. With
    // 0x80 in the list a stored 0xFFFF reads as 65,535; without it the same word reads as -1.
    explicit FRunner(const Support::FScriptAssembler& code,
                     const std::vector<std::uint16_t>& unsignedVariables = {})
        : Field(1, Assemble(code), {}, unsignedVariables)
    {
        // Pc reads through CurrentScript, so it has to point at actor 0's script before a test
        // steps or looks at the pc. Setting the pc to 0 starts the run on the first assembled
        // instruction.
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
    }
    // State and Camera hand out references into the fixture, so a test can take the camera once,
    // seed it, step, and read the results through the same reference.
    FFieldState& State() { return *Field.State; }
    FFieldCamera& Camera() { return Field.State->Camera; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        // The budget counts instructions. A free instruction lets the run go on past its budget,
        // so even a budget of 1 may start the instruction that follows.
        return State().RunCurrentActorScript(budget);
    }
    // Addresses count bytes and the variables are 16-bit words, hence the halving: address 0x80 is
    // word 64 and 0x82 is word 65. The index is not checked here, so the address must lie within
    // the variables. The reference serves both for seeding a word and for reading it back.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }

    Support::FFieldStateFixture Field;
};

// One instruction, then five one-byte Nops and a Hang.
Support::FScriptAssembler Instruction(const char* mnemonic,
                                      const std::vector<Support::FScriptOperand>& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands);
    // Five Nops are one more than the largest number of extra instructions expected below, the
    // four after CameraScriptMode. The run therefore ends between Nops, where the pc tells how
    // many of them ran; on a Hang it would stop growing and hide a surplus.
    for (int i = 0; i < 5; ++i)
        code.Emit("Nop0E");
    code.Emit("Hang");
    return code;
}

// In a run of budget 1, each opcode on the new camera's values passes its instruction (the FE opcodes
// their whole length from the prefix), and the free ones let the run start one more instruction (a Nop,
// one byte), CameraScriptMode four more.
TEST(FieldCameraOpcodesTest, EveryOpcodeAdvancesByItsLengthOnNeutralInput)
{
    // Length is the size of the instruction in bytes and FreeInstructions the number of Nops the
    // same run may still start. As a Nop takes one byte, the two add up to the final pc:
    // GetCameraEyeNow ends at 8 + 1 = 9 and CameraScriptMode at 1 + 4 = 5.
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        std::uint16_t Length;
        std::uint16_t FreeInstructions;
    };
    const std::vector<Support::FScriptOperand> point{Var(0x80), Var(0x82), Var(0x84)};
    const std::vector<Support::FScriptOperand> angles{Imm(0), Imm(0), Imm(0)};
    // These operands let the instruction finish in one pass. Mask 0 gives WaitCameraFlags no flag
    // to wait for, and CameraFollowMode meets a camera that is neither armed nor following. The
    // register opcodes take 0 as their last byte, which makes 0x80 the address of the variable
    // that receives the register.
    const FCase cases[] = {
        {"CameraSet", {Imm(4), Imm(30), Imm(512)}, 7, 0},
        {"CameraPitch", {Imm(30), Flags(1)}, 4, 0},
        {"CameraScreenDistance", {Imm(512), Imm(0)}, 5, 0},
        {"CameraZoom", {Imm(4096), 1}, 4, 0},
        {"CameraSetSmoothing", {Imm(8), Imm(8)}, 5, 1},
        {"CameraFollowMode", {Imm(0)}, 3, 0},
        {"CameraScriptMode", {}, 1, 4},
        {"SetCameraFollowActor", {0}, 3, 0},
        {"SetCameraFollowY", {0}, 3, 0},
        {"SetCameraLockMask", {Imm(0)}, 3, 0},
        {"SetCameraBounds", {1, 1, 1, 1}, 9, 0},
        {"SetCameraTilt", angles, 9, 0},
        {"SetSceneRotation", angles, 9, 0},
        {"CameraGroundClampOff", {}, 1, 0},
        {"CameraGroundClampOn", {}, 1, 0},
        {"DisableCameraRotation", {}, 1, 0},
        {"EnableCameraRotation", {}, 1, 0},
        {"WaitCameraFlags", {0}, 2, 0},
        {"CameraYawReg", {0x80, 0}, 4, 1},
        {"CameraPitchReg", {0x80, 0}, 4, 1},
        {"CameraDistanceReg", {0x80, 0}, 4, 1},
        {"GetCameraEye", point, 7, 1},
        {"GetCameraTarget", point, 7, 1},
        {"GetCameraEyeNow", point, 8, 1},
        {"GetCameraTargetNow", point, 8, 1},
        {"GetCameraDirection", {Var(0x80)}, 3, 0},
        {"GetCameraZoom", {Var(0x80)}, 4, 0},
    };
    for (const FCase& c : cases)
    {
        // Building the runner inside the loop gives each opcode a new state, so nothing stored by
        // one case can influence the next.
        FRunner run(Instruction(c.Mnemonic, c.Operands));
        EXPECT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), c.Length + c.FreeInstructions) << c.Mnemonic;
        EXPECT_FALSE(run.State().Yield) << c.Mnemonic;
    }
}

// The waits repeat the instruction without a yield, through the whole budget.
TEST(FieldCameraOpcodesTest, WaitsRepeatWithoutYielding)
{
    // Flags and Mode are the camera's values before the run, and Pc is where the script stands
    // after it: 0 while the instruction still waits, its length once it has passed.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        std::uint32_t Flags;
        std::uint16_t Mode;
        std::uint16_t Pc;
    };
    // The one-byte operand is ANDed with the flags, and a result other than 0 waits. 0x8001 AND
    // 0x81 leaves 0x1, so one matching bit is enough; 0x8000 AND 0x80 leaves 0, so that case goes
    // on to the Hang at 2 and stays there. CameraFollowMode passes in modes 0 and 1, which
    // FollowModeByTheCurrentMode covers.
    const FCase cases[] = {
        {"WaitCameraFlags on a set flag", "WaitCameraFlags", {0x10}, 0x10, 0, 0},
        {"WaitCameraFlags on one of its flags", "WaitCameraFlags", {0x81}, 0x8001, 0, 0},
        {"WaitCameraFlags reaches only the low byte", "WaitCameraFlags", {0x80}, 0x8000, 0, 2},
        {"CameraFollowMode while following", "CameraFollowMode", {Imm(5)}, 0, 2, 0},
        {"CameraFollowMode in an unknown mode", "CameraFollowMode", {Imm(5)}, 0, 0xFFFF, 0},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, c.Operands).Emit("Hang");
        FRunner run(code);
        run.Camera().Flags = c.Flags;
        run.Camera().Mode = c.Mode;
        // This copy is taken after the seeding and before the run. Comparing the whole camera with
        // it afterwards shows that repeating a wait eight times changes no field, not even the
        // divisors that the operand 5 would set in an armed camera.
        const FFieldCamera before = run.Camera();
        EXPECT_EQ(run.Step(8), std::nullopt) << c.Name;
        EXPECT_EQ(run.Pc(), c.Pc) << c.Name;
        EXPECT_FALSE(run.State().Yield) << c.Name;
        EXPECT_EQ(run.Camera(), before) << c.Name;
    }
}

// CameraSet p q r: variables 0x80, 0x82 and 0x84 hold 0x8000, 0x8000 and 0xFFFF.
TEST(FieldCameraOpcodesTest, CameraSetTakesTheYawCodePitchAndDistance)
{
    // Eighths is the expected yaw in steps of 512, an eighth of a turn of 4,096. It follows from
    // the first operand as (p - 4) AND 7: p = 3 gives -1 AND 7 = 7, and p = 32,767 gives 32,763
    // AND 7 = 3.
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Yaw, Pitch, Distance;
        bool Unsigned; // the three variables read zero-extended
        std::uint16_t Eighths;
        std::uint16_t Elevation;
        std::int32_t ScreenDistance;
        std::int16_t Projection;
    };
    const FCase cases[] = {
        {"p = 4 gives yaw 0", Imm(4), Imm(30), Imm(512), false, 0, 30, 512, 512},
        {"p = 3 gives 3,584", Imm(3), Imm(30), Imm(512), false, 7, 30, 512, 512},
        {"p = 0 gives half a turn", Imm(0), Imm(0), Imm(0), false, 4, 0, 0, 0},
        {"p = 32,767 is code 3", Imm(32767), Imm(32767), Imm(32767), false, 3, 32767, 32767, 32767},
        // -32,772 AND 7 = 4; the pitch keeps 16 bits; the distance -1.
        {"signed variables", Var(0x80), Var(0x82), Var(0x84), false, 4, 0x8000, -1, -1},
        // 32,764 AND 7 = 4; the distance 65,535, whose 16 bits project as -1.
        {"unsigned variables", Var(0x80), Var(0x82), Var(0x84), true, 4, 0x8000, 65535, -1},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("CameraSet", {c.Yaw, c.Pitch, c.Distance}).Emit("Hang");
        FRunner run(code,
                    c.Unsigned ? std::vector<std::uint16_t>{0x80, 0x82, 0x84} : std::vector<std::uint16_t>{});
        // The words are written for the cases with immediates too, where no operand refers to them
        // and they have no effect.
        run.Word(0x80) = 0x8000;
        run.Word(0x82) = 0x8000;
        run.Word(0x84) = 0xFFFF;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        const FFieldCamera& camera = run.Camera();
        // Three fields have to agree on the yaw: the current one, the target, and the 16.16 copy.
        // With 7 eighths that is 3,584 twice and 3,584 x 65,536 = 234,881,024. If the target kept
        // an older value, the yaw and its target would no longer match after the set.
        EXPECT_EQ(camera.Yaw, c.Eighths * 512) << c.Name;
        EXPECT_EQ(camera.TargetYaw, c.Eighths * 512) << c.Name;
        EXPECT_EQ(camera.YawFixed, c.Eighths * 512 * 65536) << c.Name;
        EXPECT_EQ(camera.Elevation, c.Elevation) << c.Name;
        EXPECT_EQ(camera.Distance, c.ScreenDistance) << c.Name;
        // The distance is stored twice: in the camera with 32 bits, and in the field state as a
        // signed 16-bit projection distance. The two differ once the operand exceeds 32,767, as
        // 65,535 against -1 shows.
        EXPECT_EQ(run.State().ProjectionDistance, c.Projection) << c.Name;
        EXPECT_EQ(run.Pc(), 7) << c.Name;
    }
}

// The animations of the pitch, the screen distance and the zoom. The camera starts with Flags 0x2000,
// SnapFrames 5 and the animation looked at as {9, 1, 2}; variable 0x80 holds 0xFFFF. Steps are
// ((t - c) << 16) / n in 32 bits, the division truncating.
TEST(FieldCameraOpcodesTest, AnimationsStepInSixteenSixteen)
{
    // Elevation, Distance and Zoom are the values before the instruction. Animation is a pointer
    // to the member of the camera that the opcode fills, so one loop can check the three kinds.
    // Expected holds the number of frames, the start value in 16.16 and the step a frame, in that
    // order.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        bool Unsigned; // variable 0x80 reads 65,535
        std::uint16_t Elevation;
        std::int32_t Distance;
        std::int16_t Zoom;
        FFieldCameraAnimation FFieldCamera::*Animation;
        FFieldCameraAnimation Expected;
        std::uint32_t FlagsAfter;
        std::int32_t SnapAfter;
        std::int32_t DistanceAfter;
    };
    constexpr auto Pitch = &FFieldCamera::ElevationAnimation;
    constexpr auto Distance = &FFieldCamera::DistanceAnimation;
    constexpr auto Zoom = &FFieldCamera::ZoomAnimation;
    // The opcodes differ in their side effects. CameraPitch adds flag 0x8 and CameraZoom 0x1, both
    // keeping 0x2000, while CameraScreenDistance clears 0x2000 and adds 0x10 only when it
    // animates. Over 0 frames the pitch sets SnapFrames to 2, but distance and zoom add 2 to it: 5
    // becomes 7. In C++ signed overflow and 0x80000000 / -1 are undefined, so plain int arithmetic
    // does not guarantee the wrapped results expected here.
    const FCase cases[] = {
        // An immediate (flag byte 0x80) over 0 frames: SnapFrames set to 2, 10 in one frame.
        {"pitch snaps",
         "CameraPitch",
         {Imm(40), Flags(0)},
         false,
         30,
         512,
         4096,
         Pitch,
         {1, 30 << 16, 10 << 16},
         0x2008,
         2,
         512},
        // 0x8000 - 30 = 0x7FE2: 0x7FE20000 / 3.
        {"pitch to -32,768",
         "CameraPitch",
         {Imm(-32768), Flags(3)},
         false,
         30,
         512,
         4096,
         Pitch,
         {3, 30 << 16, 715172522},
         0x2008,
         5,
         512},
        // 32,767 - 65,535 = -32,768: 0x80000000 / 127 truncates toward 0.
        {"pitch down half the range over 127 frames",
         "CameraPitch",
         {Imm(32767), Flags(127)},
         false,
         0xFFFF,
         512,
         4096,
         Pitch,
         {127, -65536, -16909320},
         0x2008,
         5,
         512},
        // The variable's raw word 0xFFFF, signed or not: 0xFFE1 << 16 = -2,031,616, / 2.
        {"pitch to a signed variable",
         "CameraPitch",
         {Var(0x80), Flags(2)},
         false,
         30,
         512,
         4096,
         Pitch,
         {2, 30 << 16, -1015808},
         0x2008,
         5,
         512},
        {"pitch to an unsigned variable",
         "CameraPitch",
         {Var(0x80), Flags(2)},
         true,
         30,
         512,
         4096,
         Pitch,
         {2, 30 << 16, -1015808},
         0x2008,
         5,
         512},
        // t = n = -1: (-513 << 16) / -1; the frames keep 16 bits.
        {"distance over -1 frames",
         "CameraScreenDistance",
         {Var(0x80), Var(0x80)},
         false,
         30,
         512,
         4096,
         Distance,
         {0xFFFF, 512 << 16, 33619968},
         0x10,
         5,
         512},
        // -1 - 32,767 = -32,768: 0x80000000 / -1 stays 0x80000000.
        {"distance 0x80000000 / -1",
         "CameraScreenDistance",
         {Var(0x80), Var(0x80)},
         false,
         30,
         32767,
         4096,
         Distance,
         {0xFFFF, 0x7FFF0000, MinLong},
         0x10,
         5,
         32767},
        // t = n = 65,535: 65,023 << 16 wraps to -33,619,968; / 65,535 = -513.
        {"distance over 65,535 frames",
         "CameraScreenDistance",
         {Var(0x80), Var(0x80)},
         true,
         30,
         512,
         4096,
         Distance,
         {0xFFFF, 512 << 16, -513},
         0x10,
         5,
         512},
        {"distance at once",
         "CameraScreenDistance",
         {Imm(700), Imm(0)},
         false,
         30,
         512,
         4096,
         Distance,
         {0, 1, 2},
         0,
         7,
         700},
        {"zoom over 0 frames",
         "CameraZoom",
         {Imm(0), 0},
         false,
         30,
         512,
         4096,
         Zoom,
         {1, 4096 << 16, -(4096 << 16)},
         0x2001,
         7,
         512},
        // 32,767 + 32,768 = 65,535: 0xFFFF0000 / 255; -32,768 << 16 = 0x80000000.
        {"zoom across the whole range",
         "CameraZoom",
         {Imm(32767), 255},
         false,
         30,
         512,
         -32768,
         Zoom,
         {255, MinLong, -257},
         0x2001,
         5,
         512},
        // 65,535 - 4,096 = 0xEFFF: 0xEFFF0000 / 3.
        {"zoom to an unsigned variable",
         "CameraZoom",
         {Var(0x80), 3},
         true,
         30,
         512,
         4096,
         Zoom,
         {3, 4096 << 16, -89500330},
         0x2001,
         5,
         512},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, c.Operands).Emit("Hang");
        FRunner run(code, c.Unsigned ? std::vector<std::uint16_t>{0x80} : std::vector<std::uint16_t>{});
        run.Word(0x80) = 0xFFFF;
        FFieldCamera& camera = run.Camera();
        camera.Elevation = c.Elevation;
        camera.Distance = c.Distance;
        camera.Zoom = c.Zoom;
        camera.Flags = 0x2000;
        camera.SnapFrames = 5;
        // The odd values {9, 1, 2} tell an untouched animation from one that was reset. A distance
        // set at once must leave them alone, since it writes Distance directly and starts no
        // animation.
        camera.*c.Animation = {9, 1, 2};
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(camera.*c.Animation, c.Expected) << c.Name;
        EXPECT_EQ(camera.Flags, c.FlagsAfter) << c.Name;
        EXPECT_EQ(camera.SnapFrames, c.SnapAfter) << c.Name;
        // Starting an animation does not apply its first step: elevation and zoom keep their start
        // values, and so does the distance unless it was set over 0 frames, when 700 replaces 512
        // in the same instruction.
        EXPECT_EQ(camera.Distance, c.DistanceAfter) << c.Name;
        EXPECT_EQ(camera.Elevation, c.Elevation) << c.Name;
        EXPECT_EQ(camera.Zoom, c.Zoom) << c.Name;
    }
}

// A zoom over 0 frames adds 2 to SnapFrames instead of setting it, so two in a row take the 2 of a
// new camera to 6. The second zoom also replaces the animation of the first, and no frame passes
// between them that could move the zoom.
TEST(FieldCameraOpcodesTest, TwoZoomsOfNoLengthAddFourSnapFrames)
{
    Support::FScriptAssembler code;
    code.Emit("CameraZoom", {Imm(2048), 0}).Emit("CameraZoom", {Imm(1024), 0}).Emit("Hang");
    FRunner run(code);
    ASSERT_EQ(run.Step(2), std::nullopt);
    EXPECT_EQ(run.Camera().SnapFrames, 2 + 4);
    // The zoom has not moved between them: the second step is from 4,096 to 1,024 in one frame.
    EXPECT_EQ(run.Camera().ZoomAnimation, (FFieldCameraAnimation{1, 4096 << 16, -(3072 << 16)}));
    // CameraZoom is not free, so a budget of 2 covers just the two instructions of 4 bytes, and
    // the pc rests on the Hang at 8.
    EXPECT_EQ(run.Pc(), 8);
}

// CameraSetSmoothing p q; variable 0x80 holds 0xFFFF (-1).
TEST(FieldCameraOpcodesTest, SmoothingDivisorsOfZeroBecomeOne)
{
    // The first operand becomes TargetDivisor and the second EyeDivisor. A 0 is raised to 1, for a
    // divisor of 0 could not be divided by. A negative value passes unchanged, so -1 from the
    // variable is kept.
    struct FCase
    {
        Support::FScriptOperand Target, Eye;
        std::int32_t TargetDivisor, EyeDivisor;
    };
    const FCase cases[] = {
        {Imm(0), Imm(0), 1, 1},
        {Imm(5), Imm(0), 5, 1},
        {Imm(0), Imm(32767), 1, 32767},
        {Var(0x80), Imm(12), -1, 12},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("CameraSetSmoothing", {c.Target, c.Eye}).Emit("Hang");
        FRunner run(code);
        run.Word(0x80) = 0xFFFF;
        ASSERT_EQ(run.Step(), std::nullopt);
        EXPECT_EQ(run.Camera().TargetDivisor, c.TargetDivisor) << c.Target.Value << " " << c.Eye.Value;
        EXPECT_EQ(run.Camera().EyeDivisor, c.EyeDivisor) << c.Target.Value << " " << c.Eye.Value;
    }
}

// CameraFollowMode v by the mode; the camera starts with Flags 0x8001, divisors 8 and SnapFrames 5;
// variable 0x80 holds 0xFFFF (-1).
TEST(FieldCameraOpcodesTest, FollowModeByTheCurrentMode)
{
    // Smoothing is the operand v, and Divisors is the value expected in both the target and the
    // eye divisor, which the instruction sets together or not at all.
    struct FCase
    {
        const char* Name;
        std::uint16_t Mode;
        Support::FScriptOperand Smoothing;
        std::uint16_t ModeAfter;
        std::uint32_t FlagsAfter;
        std::int32_t Divisors;
        std::int32_t SnapAfter;
        std::uint16_t Pc;
    };
    // Mode 0 ignores v and clears flag 0x8000, the bit that DisableCameraRotation sets. Mode 1
    // with v other than 0 moves on to mode 2, takes v as both divisors and leaves the flags. Mode
    // 1 with v = 0 falls back to mode 0, clears 0x8000, sets SnapFrames to 2, keeps the divisors,
    // and advances by 6 bytes where the other rows advance by 3.
    const FCase cases[] = {
        {"off: the buttons turn again", 0, Imm(5), 0, 0x1, 8, 5, 3},
        {"armed: following with smoothing v", 1, Imm(5), 2, 0x8001, 5, 5, 3},
        {"armed: following with a negative smoothing", 1, Var(0x80), 2, 0x8001, -1, 5, 3},
        {"armed with 0: disarmed, snapping, past 6 bytes", 1, Imm(0), 0, 0x1, 8, 2, 6},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // The extra Hangs fill the bytes that the disarming case passes over, so that its pc of 6
        // still lies within the script.
        code.Emit("CameraFollowMode", {c.Smoothing}).Emit("Hang").Emit("Hang").Emit("Hang").Emit("Hang");
        FRunner run(code);
        run.Word(0x80) = 0xFFFF;
        FFieldCamera& camera = run.Camera();
        camera.Mode = c.Mode;
        camera.Flags = 0x8001;
        // The starting 8 differs from the smoothing values in the table, so a divisor that was
        // left alone can be told from one that was written.
        camera.TargetDivisor = camera.EyeDivisor = 8;
        camera.SnapFrames = 5;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(camera.Mode, c.ModeAfter) << c.Name;
        EXPECT_EQ(camera.Flags, c.FlagsAfter) << c.Name;
        EXPECT_EQ(camera.TargetDivisor, c.Divisors) << c.Name;
        EXPECT_EQ(camera.EyeDivisor, c.Divisors) << c.Name;
        EXPECT_EQ(camera.SnapFrames, c.SnapAfter) << c.Name;
        EXPECT_EQ(run.Pc(), c.Pc) << c.Name;
    }
}

// Disarming skips the three bytes after the instruction, as the disc's scripts ran: here a whole
// SetVarTrue, so the next instruction that runs is the one after it.
TEST(FieldCameraOpcodesTest, DisarmingTheFollowModeSkipsThreeBytes)
{
    Support::FScriptAssembler code;
    // The instructions here are 3 bytes each: the follow mode at 0, the first SetVarTrue at 3, the
    // second at 6 and the Hang at 9. A budget of 2 is spent on the instructions at 0 and 6.
    // Without the skip, the run would set variable 0x80 and end at 6.
    code.Emit("CameraFollowMode", {Imm(0)})
        .Emit("SetVarTrue", {Var(0x80)})
        .Emit("SetVarTrue", {Var(0x82)})
        .Emit("Hang");
    FRunner run(code);
    run.Camera().Mode = 1;
    ASSERT_EQ(run.Step(2), std::nullopt);
    EXPECT_EQ(run.Word(0x80), 0);
    EXPECT_EQ(run.Word(0x82), 1);
    EXPECT_EQ(run.Pc(), 9);
}

// CameraScriptMode keeps the yaw, the pitch and (zoom x distance) >> 12, arithmetic, in 32 bits.
TEST(FieldCameraOpcodesTest, ScriptModeArmsTheCameraAndTakesTheRegisters)
{
    // Zoom and Distance are the inputs, ScriptDistance the result. A zoom of 4,096 stands for 1.0
    // and hands the distance over unchanged: (4,096 x 512) >> 12 = 512.
    struct FCase
    {
        std::int16_t Zoom;
        std::int32_t Distance;
        std::int32_t ScriptDistance;
    };
    // The shift rounds toward minus infinity, so (-1 x 1) >> 12 stays -1 where a division by 4,096
    // would give 0. The product is cut to 32 bits before the shift; shifting a 64-bit product
    // first would change the last two results.
    const FCase cases[] = {
        {4096, 512, 512},         {-1, 1, -1},              // a shift, not a division toward 0
        {-32768, 65535, -524280}, {32767, MaxLong, 524280}, // the product wraps to 0x7FFF8001
        {-32768, MinLong, 0},                               // 2^46 wraps to 0
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("CameraScriptMode").Emit("Hang");
        FRunner run(code);
        FFieldCamera& camera = run.Camera();
        camera.Zoom = c.Zoom;
        camera.Distance = c.Distance;
        camera.Yaw = 1536;
        camera.Elevation = 0xFFFF;
        // ScaleWord starts at 100 so that its reset to 4,096 shows. Flag 0x1 is there to prove
        // that setting 0x8000 keeps the other bits: the result is 0x8001.
        camera.ScaleWord = 100;
        camera.Flags = 0x1;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Zoom << " x " << c.Distance;
        EXPECT_EQ(camera.ScriptDistance, c.ScriptDistance) << c.Zoom << " x " << c.Distance;
        EXPECT_EQ(camera.ScriptYaw, 1536);
        EXPECT_EQ(camera.ScriptPitch, 0xFFFF);
        EXPECT_EQ(camera.Mode, 1);
        EXPECT_EQ(camera.ScaleWord, 4096);
        EXPECT_EQ(camera.TargetDivisor, 12);
        EXPECT_EQ(camera.EyeDivisor, 12);
        EXPECT_EQ(camera.Flags, 0x8001u);
        // The screen distance itself stays as it was; the scaled value goes to the script register
        // alone.
        EXPECT_EQ(camera.Distance, c.Distance);
    }
}

// SetCameraFollowActor a; party slot 1 holds actor 3, slots 0 and 2 are empty; the running actor is 0.
TEST(FieldCameraOpcodesTest, FollowActorResolvesItsCode)
{
    struct FCase
    {
        std::uint8_t Code;
        std::uint8_t Actor;
    };
    // Codes 255, 254 and 253 stand for party slots 0, 1 and 2, and 251 for the running actor; the
    // small codes 0 and 5 are taken as actor numbers directly. An empty slot is not an error here:
    // the followed actor becomes 255.
    const FCase cases[] = {{5, 5}, {251, 0}, {255, 255}, {254, 3}, {253, 255}, {0, 0}};
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("SetCameraFollowActor", {c.Code}).Emit("Hang");
        FRunner run(code);
        run.State().PartyActors = {NoPartyMember, 3, NoPartyMember};
        // No case expects actor 9, so a followed actor that was not written would fail in each
        // row.
        run.Camera().FollowedActor = 9;
        ASSERT_EQ(run.Step(), std::nullopt);
        EXPECT_EQ(run.Camera().FollowedActor, c.Actor) << int{c.Code};
    }
}

// The plain stores: SetCameraFollowY, the lock mask's low byte, the bounds with the depth negated.
// Variable 0x80 holds 0x01FE.
TEST(FieldCameraOpcodesTest, PlainSettingsStoreTheirOperands)
{
    // The three results are listed for each opcode, including the two it must leave alone. For
    // those the table gives a new camera's values: 0 for FollowY and LockMask, and 1 for the four
    // bounds.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        std::uint8_t FollowY;
        std::uint8_t LockMask;
        std::array<std::int16_t, 4> Bounds;
    };
    // The lock mask keeps the low byte of the word, so 0x7F01 becomes 0x01 and 0x01FE becomes
    // 0xFE. The fourth bound is negated in 16 bits: 32,767 becomes -32,767, while -32,768 has no
    // positive counterpart and comes out as itself.
    const FCase cases[] = {
        {"follow y", "SetCameraFollowY", {255}, 255, 0, {1, 1, 1, 1}},
        {"lock mask of an immediate", "SetCameraLockMask", {Imm(0x7F01)}, 0, 0x01, {1, 1, 1, 1}},
        {"lock mask of a variable", "SetCameraLockMask", {Var(0x80)}, 0, 0xFE, {1, 1, 1, 1}},
        {"bounds", "SetCameraBounds", {1, 2, 3, 4}, 0, 0, {1, 2, 3, -4}},
        {"bounds at the extremes",
         "SetCameraBounds",
         {-32768, 32767, 0, 32767},
         0,
         0,
         {-32768, 32767, 0, -32767}},
        {"a depth of -32,768 stays", "SetCameraBounds", {0, 0, 0, -32768}, 0, 0, {0, 0, 0, -32768}},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, c.Operands).Emit("Hang");
        FRunner run(code);
        run.Word(0x80) = 0x01FE;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Camera().FollowY, c.FollowY) << c.Name;
        EXPECT_EQ(run.Camera().LockMask, c.LockMask) << c.Name;
        EXPECT_EQ(run.Camera().Bounds, c.Bounds) << c.Name;
    }
}

// SetCameraTilt and SetSceneRotation take x, z, y and keep x, y, z; variable 0x80 holds 0xFFFF
// zero-extended, which keeps 16 bits.
TEST(FieldCameraOpcodesTest, TiltAndSceneRotationReorderTheirAngles)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        FShortVector Tilt, SceneRotation;
    };
    // The second operand lands in Z and the third in Y, so 1, 2, 3 is kept as {1, 3, 2}. Each
    // opcode fills its own vector, and the other one is expected to stay zero.
    const FCase cases[] = {
        {"SetCameraTilt", {Imm(1), Imm(2), Imm(3)}, {1, 3, 2}, {}},
        {"SetCameraTilt", {Imm(-32768), Var(0x80), Imm(32767)}, {-32768, 32767, -1}, {}},
        {"SetSceneRotation", {Imm(1), Imm(2), Imm(3)}, {}, {1, 3, 2}},
        {"SetSceneRotation", {Var(0x80), Imm(32767), Imm(-32768)}, {}, {-1, -32768, 32767}},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, c.Operands).Emit("Hang");
        FRunner run(code, {0x80});
        run.Word(0x80) = 0xFFFF;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Camera().Tilt, c.Tilt) << c.Mnemonic;
        EXPECT_EQ(run.Camera().SceneRotation, c.SceneRotation) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), 9) << c.Mnemonic;
    }
}

// The ground clamp and the camera rotation are held as inverted bits: switching the clamp off sets
// 0x4000 and disabling the rotation sets 0x8000, while the opposite opcodes clear them. Starting
// from 0xFFFFFFFF proves that the other 31 bits survive, and starting from the final state proves
// that repeating the opcode does no harm.
TEST(FieldCameraOpcodesTest, FlagOpcodesTouchOneBit)
{
    struct FCase
    {
        const char* Mnemonic;
        std::uint32_t Before, After;
    };
    const FCase cases[] = {
        {"CameraGroundClampOff", 0, 0x4000},
        {"CameraGroundClampOff", 0x4000, 0x4000},
        {"CameraGroundClampOn", 0xFFFFFFFF, 0xFFFFBFFF},
        {"DisableCameraRotation", 0x1, 0x8001},
        {"EnableCameraRotation", 0xFFFFFFFF, 0xFFFF7FFF},
        {"EnableCameraRotation", 0x4000, 0x4000},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic).Emit("Hang");
        FRunner run(code);
        run.Camera().Flags = c.Before;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Camera().Flags, c.After) << c.Mnemonic << " on " << c.Before;
    }
}

// The three registers, both ways: b != 0 stores the word itself, b = 0 the register into the variable at
// address w. The registers start as 0x1234, 0xBEEF and 0x12345 (or -1), variable 0x80 as 0x5555.
TEST(FieldCameraOpcodesTest, RegistersBothWays)
{
    // Word and Set are the two operands w and b. Yaw, Pitch and Distance are the registers
    // expected afterwards, the untouched ones included, and Variable is the word expected at 0x80.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::uint16_t Word;
        std::uint8_t Set;
        std::int32_t DistanceBefore;
        std::uint16_t Yaw, Pitch;
        std::int32_t Distance;
        std::uint16_t Variable;
    };
    // The distance register has 32 bits but passes through a 16-bit word in both directions.
    // Reading -1 yields 0xFFFF, and setting 0xFFFF yields 65,535, so a negative distance does not
    // survive being read and set again. The yaw and pitch registers are 16 bits wide and lose
    // nothing.
    const FCase cases[] = {
        {"yaw set", "CameraYawReg", 0xFFFF, 1, 0x12345, 0xFFFF, 0xBEEF, 0x12345, 0x5555},
        {"yaw read", "CameraYawReg", 0x80, 0, 0x12345, 0x1234, 0xBEEF, 0x12345, 0x1234},
        {"pitch set by any non-zero byte", "CameraPitchReg", 0x0123, 0xFF, 0x12345, 0x1234, 0x0123, 0x12345,
         0x5555},
        {"pitch read", "CameraPitchReg", 0x80, 0, 0x12345, 0x1234, 0xBEEF, 0x12345, 0xBEEF},
        {"distance set zero-extended", "CameraDistanceReg", 0xFFFF, 1, 0x12345, 0x1234, 0xBEEF, 0xFFFF,
         0x5555},
        {"distance read keeps 16 bits", "CameraDistanceReg", 0x80, 0, 0x12345, 0x1234, 0xBEEF, 0x12345,
         0x2345},
        {"distance read of -1", "CameraDistanceReg", 0x80, 0, -1, 0x1234, 0xBEEF, -1, 0xFFFF},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, {c.Word, c.Set}).Emit("Hang");
        FRunner run(code);
        FFieldCamera& camera = run.Camera();
        camera.ScriptYaw = 0x1234;
        camera.ScriptPitch = 0xBEEF;
        camera.ScriptDistance = c.DistanceBefore;
        run.Word(0x80) = 0x5555;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(camera.ScriptYaw, c.Yaw) << c.Name;
        EXPECT_EQ(camera.ScriptPitch, c.Pitch) << c.Name;
        EXPECT_EQ(camera.ScriptDistance, c.Distance) << c.Name;
        EXPECT_EQ(run.Word(0x80), c.Variable) << c.Name;
    }
}

// The four reads of points write the integer parts of x, z and y, in that order, to variables 0x80,
// 0x82 and 0x84.
TEST(FieldCameraOpcodesTest, PointReadsWriteXThenZThenY)
{
    struct FCase
    {
        const char* Mnemonic;
        std::array<std::uint16_t, 3> Variables;
    };
    // The expected words are listed as x, z, y, the order of the operands, while the vectors
    // seeded below are x, y, z. The integer part is the high half of the 16.16 value, which rounds
    // down: -0x8000 is -0.5 and reads as 0xFFFF.
    const FCase cases[] = {
        {"GetCameraEye", {1, 3, 2}},                   // 1.5 is 1
        {"GetCameraTarget", {4, 0xFFFF, 5}},           // -0.5 is -1
        {"GetCameraEyeNow", {0xFFFF, 0x8000, 0x7FFF}}, // the 32-bit extremes
        {"GetCameraTargetNow", {0x7FFF, 0xFFFA, 7}},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, {Var(0x80), Var(0x82), Var(0x84)}).Emit("Hang");
        FRunner run(code);
        FFieldCamera& camera = run.Camera();
        // The wanted points and the current ones hold different values, so an opcode that read the
        // wrong pair would show. The two whose names end in Now read Eye and Target; the other two
        // read WantedEye and WantedTarget.
        camera.WantedEye = {0x00018000, 0x00020000, 0x00030000};
        camera.WantedTarget = {0x00040000, 0x00050000, -0x00008000};
        camera.Eye = {-1, MaxLong, MinLong};
        camera.Target = {0x7FFF0000, 0x00070000, -0x00060000};
        ASSERT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ((std::array{run.Word(0x80), run.Word(0x82), run.Word(0x84)}), c.Variables) << c.Mnemonic;
    }
}

// GetCameraDirection: NOT((direction - 256) >> 9) AND 7 of the signed 16-bit wanted view yaw.
TEST(FieldCameraOpcodesTest, DirectionIsTheEighthCountedTheOtherWay)
{
    struct FCase
    {
        std::uint16_t Direction;
        std::uint16_t Eighth;
    };
    // The eighths are centred on multiples of 512, so the results change at 256, 768 and so on:
    // -256 to 255 gives 0. For 768, (768 - 256) >> 9 = 1, and NOT 1 AND 7 = 6. 0x8100 is -32,512
    // as a signed word and gives -64 after the shift, hence 7.
    const FCase cases[] = {
        {0, 0},      {255, 0},    {256, 7},    {767, 7},    {768, 6},    {2304, 3},
        {0x7FFF, 0}, {0x8000, 0}, {0x80FF, 0}, {0x8100, 7}, {0xFE00, 1}, {0xFFFF, 0},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("GetCameraDirection", {Var(0x80)}).Emit("Hang");
        FRunner run(code);
        run.Camera().WantedViewYaw = c.Direction;
        run.Word(0x80) = 0x5555;
        ASSERT_EQ(run.Step(), std::nullopt);
        EXPECT_EQ(run.Word(0x80), c.Eighth) << c.Direction;
    }
}

// Despite its name, GetCameraZoom reads the camera's Distance and not its Zoom. The variable
// receives the low 16 bits, so 0x12345 reads as 0x2345 and 0x80000000 as 0.
TEST(FieldCameraOpcodesTest, ZoomReadGivesTheScreenDistance)
{
    struct FCase
    {
        std::int32_t Distance;
        std::uint16_t Variable;
    };
    const FCase cases[] = {{512, 512}, {0x12345, 0x2345}, {-1, 0xFFFF}, {MinLong, 0}};
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("GetCameraZoom", {Var(0x80)}).Emit("Hang");
        FRunner run(code);
        run.Camera().Distance = c.Distance;
        ASSERT_EQ(run.Step(), std::nullopt);
        EXPECT_EQ(run.Word(0x80), c.Variable) << c.Distance;
    }
}

// A variable address past the variables is fault 4 with the address; the instruction still completes.
TEST(FieldCameraOpcodesTest, BadVariableAddressesFaultAndTheInstructionCompletes)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        std::uint16_t Length;
    };
    // Both uses of a variable are covered: CameraSet reads from the bad address, and the other
    // three write to it. In GetCameraEye it stands between two good ones.
    const FCase cases[] = {
        {"CameraSet", {Var(0x900), Imm(30), Imm(700)}, 7},
        {"CameraYawReg", {0x900, 0}, 4},
        {"GetCameraEye", {Var(0x80), Var(0x900), Var(0x84)}, 7},
        {"GetCameraDirection", {Var(0x900)}, 3},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, c.Operands).Emit("Hang");
        FRunner run(code);
        // Step returns 0, the pc of the faulting instruction, although the script's own pc has
        // already moved past it. The pc after a fault therefore does not tell where the fault
        // arose.
        EXPECT_EQ(run.Step(), std::optional<std::uint16_t>{0}) << c.Mnemonic;
        EXPECT_EQ(run.State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::VariablePastEnd))
            << c.Mnemonic;
        EXPECT_EQ(run.State().Fault.Argument, 0x900) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), c.Length) << c.Mnemonic;
    }
    // What the faulting instructions still wrote: the camera from the operands read as 0, the variables
    // around the bad one.
    Support::FScriptAssembler set;
    set.Emit("CameraSet", {Var(0x900), Imm(30), Imm(700)});
    FRunner setRun(set);
    setRun.Step();
    // The yaw operand read as 0 gives (0 - 4) AND 7 = 4 eighths, or 2,048, and the distance from
    // the good third operand is stored as usual.
    EXPECT_EQ(setRun.Camera().Yaw, 2048);
    EXPECT_EQ(setRun.Camera().Distance, 700);
    Support::FScriptAssembler eye;
    eye.Emit("GetCameraEye", {Var(0x80), Var(0x900), Var(0x84)});
    FRunner eyeRun(eye);
    eyeRun.Camera().WantedEye = {1 << 16, 2 << 16, 3 << 16};
    eyeRun.Step();
    // The eye is x = 1, y = 2, z = 3. The z of 3 was meant for the bad address and is dropped, but
    // y, which comes after it, still reaches 0x84.
    EXPECT_EQ(eyeRun.Word(0x80), 1);
    EXPECT_EQ(eyeRun.Word(0x84), 2);
}

} // namespace
} // namespace Varnoth
