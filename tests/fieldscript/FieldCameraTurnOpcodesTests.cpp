#include "core/field/FieldCamera.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;

constexpr std::int32_t MinLong = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MaxLong = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Eighth = 1 << 25; // 512 in 16.16

// Variables 0x80 and 0x82 hold 0x8000 and 0xFFFF: -32,768 and -1, or 32,768 and 65,535 when unsigned.
constexpr std::uint16_t VarLow = 0x80;
constexpr std::uint16_t VarAllBits = 0x82;

// One instruction and what follows it on a one-actor state after the map's init; each Step is one run
// of the given budget.
struct FRunner
{
    explicit FRunner(const Support::FScriptAssembler& code, bool unsignedVariables = false)
        : Field(1, Assemble(code), {},
                unsignedVariables ? std::vector<std::uint16_t>{VarLow, VarAllBits}
                                  : std::vector<std::uint16_t>{})
    {
        Field.WithArctangentTable();
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        State().InitScriptsDone = true;
        Word(VarLow) = 0x8000;
        Word(VarAllBits) = 0xFFFF;
    }
    FFieldState& State() { return *Field.State; }
    FFieldCamera& Camera() { return Field.State->Camera; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        return State().RunCurrentActorScript(budget);
    }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }

    Support::FFieldStateFixture Field;
};

// One instruction, then five one-byte Nops and a Hang.
Support::FScriptAssembler Instruction(const char* mnemonic,
                                      const std::vector<Support::FScriptOperand>& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands);
    for (int i = 0; i < 5; ++i)
        code.Emit("Nop0E");
    code.Emit("Hang");
    return code;
}

// In a run of budget 2 on the new camera, the turns pass their instruction and yield (the run ends
// there, in init as after it); the shake passes its instruction and the run goes on to the next.
TEST(FieldCameraTurnOpcodesTest, EveryOpcodeAdvancesByItsLengthOnNeutralInput)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        bool InitDone;
        std::uint16_t Pc;
        bool Yields;
    };
    const FCase cases[] = {
        {"CameraRotate", {Imm(0), Imm(1)}, true, 5, true},
        {"CameraRotate", {Imm(0), Imm(1)}, false, 5, true},
        {"CameraTurnStep", {Imm(1)}, true, 3, true},
        {"CameraTurnStep2", {Imm(1)}, true, 3, true},
        {"CameraShake", {Imm(0), Imm(0), Imm(0), Imm(1)}, true, 10, false},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction(c.Mnemonic, c.Operands));
        run.State().InitScriptsDone = c.InitDone;
        EXPECT_EQ(run.Step(2), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), c.Pc) << c.Mnemonic;
        EXPECT_EQ(run.State().Yield, c.Yields) << c.Mnemonic;
    }
}

// While a turn runs, each turn opcode keeps its pc, changes nothing and yields, through a budget of 8;
// in the map's init CameraRotate does not wait.
TEST(FieldCameraTurnOpcodesTest, TurnsWaitWhileATurnRuns)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        std::uint16_t TurnFrames;
    };
    const FCase cases[] = {
        {"CameraRotate", {Imm(1), Imm(0)}, 3},
        {"CameraRotate", {Imm(1), Imm(0)}, 0xFFFF},
        {"CameraTurnStep", {Imm(0)}, 1},
        {"CameraTurnStep2", {Imm(4)}, 0x8000},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction(c.Mnemonic, c.Operands));
        run.Camera().TurnFrames = c.TurnFrames;
        const FFieldCamera before = run.Camera();
        EXPECT_EQ(run.Step(8), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), 0) << c.Mnemonic;
        EXPECT_TRUE(run.State().Yield) << c.Mnemonic;
        EXPECT_EQ(run.Camera(), before) << c.Mnemonic;
    }

    FRunner init(Instruction("CameraRotate", {Imm(1), Imm(0)}));
    init.State().InitScriptsDone = false;
    init.Camera().TurnFrames = 3;
    EXPECT_EQ(init.Step(8), std::nullopt);
    EXPECT_EQ(init.Pc(), 5);
    EXPECT_EQ(init.Camera().TurnFrames, 3);
    EXPECT_EQ(init.Camera().Yaw, 2560);
}

// A turn opcode waits for the field runtime to play the turn out: CameraTurnStep 2 and then
// CameraTurnStep2 1, with the camera's turn step between the runs.
TEST(FieldCameraTurnOpcodesTest, ATurnOpcodeGoesOnOnceTheRuntimeEndsTheTurn)
{
    Support::FScriptAssembler code;
    code.Emit("CameraTurnStep", {Imm(2)}).Emit("CameraTurnStep2", {Imm(1)}).Emit("Hang");
    FRunner run(code);
    FFieldCamera& camera = run.Camera();
    ASSERT_EQ(run.Step(4), std::nullopt);
    ASSERT_EQ(run.Pc(), 3);
    EXPECT_EQ(camera.TargetYaw, 2560);
    EXPECT_EQ(camera.TurnFrames, 2);

    for (const int framesLeft : {1, 0})
    {
        ASSERT_EQ(run.Step(4), std::nullopt);
        EXPECT_EQ(run.Pc(), 3) << framesLeft;
        camera.RotateStep(0);
        EXPECT_EQ(camera.TurnFrames, framesLeft);
    }
    EXPECT_EQ(camera.Yaw, 2560);
    EXPECT_EQ(camera.YawFixed, 2560 << 16);

    ASSERT_EQ(run.Step(4), std::nullopt);
    EXPECT_EQ(run.Pc(), 6);
    EXPECT_EQ(camera.TargetYaw, 3072);
    EXPECT_EQ(camera.TurnFrames, 1);
    EXPECT_EQ(camera.YawStep, Eighth);
}

// CameraRotate d n after the map's init. g = (7 - ((Direction - 256) >> 9)) AND 7, e = d + 8g; the
// step is ((((e mod 8) - (e / 8) + 3) AND 7) - 3) eighths in 16.16 over n frames, truncating. The
// camera starts with SnapFrames 5, TurnByButton 1, Yaw 2048 and YawFixed 0x8000000.
TEST(FieldCameraTurnOpcodesTest, CameraRotateTurnsTheShortWayByEighths)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Direction;
        Support::FScriptOperand Code, Frames;
        bool Unsigned;
        std::int32_t TargetYaw, YawStep;
        std::uint16_t TurnFrames;
        std::int32_t SnapFrames;
    };
    const FCase cases[] = {
        {"at its target", 0, Imm(0), Imm(6), false, 2048, 0, 6, 5},
        // g = 6, e = 54: 6 - 6.
        {"at its target from another eighth", 768, Imm(6), Imm(6), false, 1024, 0, 6, 5},
        // g = 1, e = 63, the largest: 7 - 7.
        {"at the largest code", 3328, Imm(55), Imm(2), false, 1536, 0, 2, 5},
        {"by +4 over 2 frames", 0, Imm(4), Imm(2), false, 0, 4 * Eighth / 2, 2, 5},
        // g = 6, e = 50: 2 - 6 + 3 = -1, AND 7 = 7.
        {"by +4 from another eighth", 768, Imm(2), Imm(1), false, 3072, 4 * Eighth, 1, 5},
        {"by -3 over 3 frames", 0, Imm(5), Imm(3), false, 512, -3 * Eighth / 3, 3, 5},
        // g = 1, e = 14: 6 - 1 + 3 = 8, AND 7 = 0.
        {"by -3 from another eighth", 3328, Imm(6), Imm(1), false, 1024, -3 * Eighth, 1, 5},
        {"by +1 over 4 frames", 3328, Imm(2), Imm(4), false, 3072, Eighth / 4, 4, 5},
        // -32,512 - 256 = -32,768, >> 9 = -64: g = 71 AND 7 = 7, e = 56: 0 - 7 + 3 = -4, AND 7 = 4.
        {"from a negative direction", 0x8100, Imm(0), Imm(1), false, 2048, Eighth, 1, 5},
        {"over 0 frames", 0, Imm(1), Imm(0), false, 2560, Eighth, 1, 7},
        {"over 32,767 frames", 0, Imm(5), Imm(32767), false, 512, -3072, 32767, 5}, // -100,663,296 / 32,767
        {"over -1 frames", 0, Imm(4), Var(VarAllBits), false, 0, -4 * Eighth, 0xFFFF, 5},
        {"over 65,535 frames", 0, Imm(4), Var(VarAllBits), true, 0, 2048, 0xFFFF, 5}, // 0x8000000 / 65,535
        {"over -32,768 frames", 0, Imm(4), Var(VarLow), false, 0, -4096, 0x8000, 5},
        {"over 32,768 frames", 0, Imm(5), Var(VarLow), true, 512, -3072, 0x8000, 5},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("CameraRotate", {c.Code, c.Frames}), c.Unsigned);
        FFieldCamera& camera = run.Camera();
        camera.WantedViewYaw = c.Direction;
        camera.SnapFrames = 5;
        camera.TurnByButton = 1;
        camera.YawFixed = 0x8000000;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Pc(), 5) << c.Name;
        EXPECT_TRUE(run.State().Yield) << c.Name;
        EXPECT_EQ(camera.TargetYaw, c.TargetYaw) << c.Name;
        EXPECT_EQ(camera.YawStep, c.YawStep) << c.Name;
        EXPECT_EQ(camera.TurnFrames, c.TurnFrames) << c.Name;
        EXPECT_EQ(camera.SnapFrames, c.SnapFrames) << c.Name;
        EXPECT_EQ(camera.TurnByButton, 0) << c.Name;
        // The runtime turns from where the camera is.
        EXPECT_EQ(camera.Yaw, 2048) << c.Name;
        EXPECT_EQ(camera.YawFixed, 0x8000000) << c.Name;
    }
}

// e above 63 as unsigned: fault 9 (e), the pc stays and the camera is untouched (n = 0 adds no snap
// frames).
TEST(FieldCameraTurnOpcodesTest, CameraRotatePastTheTurnTableFaults)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Direction;
        Support::FScriptOperand Code;
        bool Unsigned;
        std::int32_t Argument;
    };
    const FCase cases[] = {
        {"d = 64", 0, Imm(64), false, 64},
        {"e = 64 from g = 1", 3328, Imm(56), false, 64},
        {"d = 32,767", 768, Imm(32767), false, 32767 + 48},
        {"d = -1", 0, Var(VarAllBits), false, -1},
        {"d = 65,535", 0, Var(VarAllBits), true, 65535},
        {"d = -32,768 from g = 7", 0x8100, Var(VarLow), false, -32768 + 56},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("CameraRotate", {c.Code, Imm(0)}), c.Unsigned);
        run.Camera().WantedViewYaw = c.Direction;
        const FFieldCamera before = run.Camera();
        EXPECT_EQ(run.Step(), std::uint16_t{0}) << c.Name;
        EXPECT_EQ(run.State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::IndexPastTable)) << c.Name;
        EXPECT_EQ(run.State().Fault.Argument, c.Argument) << c.Name;
        EXPECT_EQ(run.Pc(), 0) << c.Name;
        EXPECT_EQ(run.Camera(), before) << c.Name;
    }
}

// CameraRotate d in the map's init: Yaw and YawGoal ((d + 4) AND 7) x 512 at once, YawFixed
// ((d << 25) + 0x8000000) AND 0xE000000 only with fix byte 6 set; no wait, no snap frames, no step.
// The camera starts with Yaw 1024, YawFixed 0, TurnFrames 3, SnapFrames 5.
TEST(FieldCameraTurnOpcodesTest, CameraRotateInInitTakesTheYawAtOnce)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Code;
        bool Unsigned;
        bool TurnsWhole; // fix byte 6
        std::uint16_t Yaw;
        std::int32_t YawFixed;
    };
    const FCase cases[] = {
        {"d = 1 with the fix", Imm(1), false, true, 2560, 5 * Eighth},
        {"d = 1 without it", Imm(1), false, false, 2560, 0},
        {"d = 4 is yaw 0", Imm(4), false, true, 0, 0},
        // 32,767 << 25 wraps to 0xFE000000, + 0x8000000 to 0x6000000.
        {"d = 32,767", Imm(32767), false, true, 1536, 3 * Eighth},
        {"d = -1", Var(VarAllBits), false, true, 1536, 3 * Eighth},
        {"d = 65,535", Var(VarAllBits), true, true, 1536, 3 * Eighth},
        // -32,768 << 25 wraps to 0.
        {"d = -32,768", Var(VarLow), false, true, 2048, 4 * Eighth},
        {"d = -32,768 without the fix", Var(VarLow), false, false, 2048, 0},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("CameraRotate", {c.Code, Imm(0)}), c.Unsigned);
        run.State().InitScriptsDone = false;
        run.State().FixFlags[FieldFixInitTurnTurnsWhole] = c.TurnsWhole ? 1 : 0;
        FFieldCamera& camera = run.Camera();
        camera.Yaw = 1024;
        camera.YawFixed = 0;
        camera.TurnFrames = 3;
        camera.SnapFrames = 5;
        const std::int32_t stepBefore = camera.YawStep;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Pc(), 5) << c.Name;
        EXPECT_EQ(camera.Yaw, c.Yaw) << c.Name;
        EXPECT_EQ(camera.TargetYaw, c.Yaw) << c.Name;
        EXPECT_EQ(camera.YawFixed, c.YawFixed) << c.Name;
        EXPECT_EQ(camera.TurnFrames, 3) << c.Name;
        EXPECT_EQ(camera.SnapFrames, 5) << c.Name;
        EXPECT_EQ(camera.YawStep, stepBefore) << c.Name;
    }
}

// CameraTurnStep n and CameraTurnStep2 n: YawGoal + 512, 0x2000000 / n a frame over n frames. The
// camera starts with TargetYaw 2048, SnapFrames 5, TurnByButton 1.
TEST(FieldCameraTurnOpcodesTest, TurnStepsTurnOneEighthFurther)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Frames;
        bool Unsigned;
        std::int32_t TargetYawBefore;
        std::int32_t TargetYaw, YawStep;
        std::uint16_t TurnFrames;
        std::int32_t SnapFrames;
    };
    const FCase cases[] = {
        {"over 4 frames", "CameraTurnStep", Imm(4), false, 2048, 2560, Eighth / 4, 4, 5},
        {"over 0 frames", "CameraTurnStep2", Imm(0), false, 2048, 2560, Eighth, 1, 7},
        {"past a whole turn", "CameraTurnStep2", Imm(1), false, 3584, 4096, Eighth, 1, 5},
        {"the goal wraps", "CameraTurnStep", Imm(1), false, MaxLong, MinLong + 511, Eighth, 1, 5},
        {"over 32,767 frames", "CameraTurnStep", Imm(32767), false, 2048, 2560, 1024, 32767, 5},
        {"over -1 frames", "CameraTurnStep", Var(VarAllBits), false, 2048, 2560, -Eighth, 0xFFFF, 5},
        {"over 65,535 frames", "CameraTurnStep2", Var(VarAllBits), true, 2048, 2560, 512, 0xFFFF, 5},
        {"over -32,768 frames", "CameraTurnStep", Var(VarLow), false, 2048, 2560, -1024, 0x8000, 5},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction(c.Mnemonic, {c.Frames}), c.Unsigned);
        FFieldCamera& camera = run.Camera();
        camera.TargetYaw = c.TargetYawBefore;
        camera.SnapFrames = 5;
        camera.TurnByButton = 1;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Pc(), 3) << c.Name;
        EXPECT_TRUE(run.State().Yield) << c.Name;
        EXPECT_EQ(camera.TargetYaw, c.TargetYaw) << c.Name;
        EXPECT_EQ(camera.YawStep, c.YawStep) << c.Name;
        EXPECT_EQ(camera.TurnFrames, c.TurnFrames) << c.Name;
        EXPECT_EQ(camera.SnapFrames, c.SnapFrames) << c.Name;
        EXPECT_EQ(camera.TurnByButton, 0) << c.Name;
    }
}

// CameraShake a b c n: steps ((a << 16) - amplitude x) / m, ((c << 16) - amplitude y) / m and
// ((b << 16) - base) / m in 32 bits, truncating, m = n or 1; base is amplitude z with fix byte 7 set,
// amplitude y without. All three 0 fades out over m + 2 frames.
TEST(FieldCameraTurnOpcodesTest, CameraShakeStepsTheAmplitudesToTheirTargets)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand A, B, C, N;
        bool Unsigned;
        bool DepthFromItsOwn; // fix byte 7
        FLongVector Amplitude;
        FLongVector Step;
        std::uint16_t Frames;
        std::uint8_t Ending;
    };
    const FLongVector some{3 << 16, -2 << 16, 5 << 16};
    const FCase cases[] = {
        // -196,608 / 10, 131,072 / 10, -327,680 / 10.
        {"0 0 0 10 fades out over 12 frames",
         Imm(0),
         Imm(0),
         Imm(0),
         Imm(10),
         false,
         true,
         some,
         {-19660, 13107, -32768},
         12,
         1},
        {"without the fix the depth starts from the height",
         Imm(0),
         Imm(0),
         Imm(0),
         Imm(10),
         false,
         false,
         some,
         {-19660, 13107, 13107},
         12,
         1},
        {"1 2 3 over 4 frames", Imm(1), Imm(2), Imm(3), Imm(4), false, true, {}, {16384, 49152, 32768}, 4, 0},
        {"over 0 frames",
         Imm(1),
         Imm(0),
         Imm(0),
         Imm(0),
         false,
         true,
         some,
         {-131072, 131072, -327680},
         1,
         0},
        {"fading over 0 frames", Imm(0), Imm(0), Imm(0), Imm(0), false, true, {}, {0, 0, 0}, 3, 1},
        // 0x7FFF0000 + 0x10000 wraps to 0x80000000, / -1 stays.
        {"32,767 past the top over -1 frames",
         Imm(32767),
         Imm(0),
         Imm(0),
         Var(VarAllBits),
         false,
         true,
         {-65536, 0, 0},
         {MinLong, 0, 0},
         0xFFFF,
         0},
        // -32,768 << 16 = 0x80000000, less 1 wraps to 0x7FFFFFFF; -1 << 16 = -65,536.
        {"-32,768 and -1 as targets",
         Var(VarLow),
         Imm(0),
         Var(VarAllBits),
         Imm(1),
         false,
         true,
         {1, 0, 0},
         {MaxLong, -65536, 0},
         1,
         0},
        // 65,535 << 16 = -65,536, less 0x7FFFFFFF wraps to 0x7FFF0001.
        {"65,535 as a target",
         Imm(0),
         Imm(0),
         Var(VarAllBits),
         Imm(1),
         true,
         true,
         {0, MaxLong, 0},
         {0, 0x7FFF0001, 0},
         1,
         0},
        // 32,768 << 16 = 0x80000000 as well; over 32,768 frames: -65,536.
        {"32,768 over 32,768 frames",
         Var(VarLow),
         Imm(0),
         Imm(0),
         Var(VarLow),
         true,
         true,
         {},
         {-65536, 0, 0},
         0x8000,
         0},
        // 0x7FFF0000 less the height's -65,536 wraps to 0x80000000, / 2.
        {"the depth from the height past the top",
         Imm(0),
         Imm(32767),
         Imm(0),
         Imm(2),
         false,
         false,
         {0, -65536, 0},
         {0, 32768, -1073741824},
         2,
         0},
        {"the depth from its own",
         Imm(0),
         Imm(32767),
         Imm(0),
         Imm(2),
         false,
         true,
         {0, -65536, 0},
         {0, 32768, 0x3FFF8000},
         2,
         0},
        // 65,535 + 2 keeps 16 bits.
        {"fading over 65,535 frames",
         Imm(0),
         Imm(0),
         Imm(0),
         Var(VarAllBits),
         true,
         true,
         {},
         {0, 0, 0},
         1,
         1},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("CameraShake", {c.A, c.B, c.C, c.N}), c.Unsigned);
        run.State().FixFlags[FieldFixShakeDepthFromItsOwn] = c.DepthFromItsOwn ? 1 : 0;
        FFieldCamera& camera = run.Camera();
        camera.ShakeAmplitude = c.Amplitude;
        camera.ShakeStopWhenDone = static_cast<std::uint8_t>(1 - c.Ending);
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Pc(), 9) << c.Name;
        EXPECT_FALSE(run.State().Yield) << c.Name;
        EXPECT_EQ(camera.ShakeAmplitudeStep, c.Step) << c.Name;
        EXPECT_EQ(camera.ShakeFrames, c.Frames) << c.Name;
        EXPECT_EQ(camera.ShakeStopWhenDone, c.Ending) << c.Name;
        EXPECT_EQ(camera.ShakeOn, 1) << c.Name;
        // The runtime moves the amplitudes; the opcode leaves them.
        EXPECT_EQ(camera.ShakeAmplitude, c.Amplitude) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
