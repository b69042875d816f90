#include "core/field/FieldActor.h"
#include "core/field/FieldScrolls.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/graphics/Mdl.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

// Variables 0x80 (-1, signed), 0x82 (12) and 0x84 (-32,768).
constexpr std::uint16_t VarMinusOne = 0x80;
constexpr std::uint16_t VarTwelve = 0x82;
constexpr std::uint16_t VarMostNegative = 0x84;

// The running actor: actor 1, so that a fault's actor is not the 0 of an empty argument.
constexpr std::int32_t Runner = 1;

FFieldScriptFault Fault(EFieldFault kind, std::int32_t argument)
{
    return {static_cast<std::uint8_t>(kind), argument};
}

// A model of one part whose primitives are of the given kinds.
FMdlModel ModelOfKinds(std::initializer_list<std::uint8_t> kinds)
{
    FMdlPart part;
    part.Vertices = {{0, 0, 0}, {16, 0, 0}, {0, 0, 16}, {16, 0, 16}};
    for (const std::uint8_t kind : kinds)
    {
        FMdlPrimitive primitive;
        primitive.Kind = kind;
        primitive.Indices = {0, 1, 2, 3};
        part.Primitives.push_back(primitive);
    }
    return {part};
}

// Kinds 1 and 13: a flat textured triangle and quad; 3: a Gouraud textured triangle; 0: a flat
// untextured triangle; 16: the textured flat triangle that cannot scroll.
constexpr std::uint8_t FlatTexturedTriangle = 1;
constexpr std::uint8_t FlatTexturedQuad = 13;
constexpr std::uint8_t GouraudTexturedTriangle = 3;
constexpr std::uint8_t FlatTriangle = 0;
constexpr std::uint8_t UnscrollableKind = 16;

// Two actors; actor 1 runs the code from offset 0 after the map's init, its record naming model 0 of
// the runner's models, which can scroll its texture. Step is one run of the given budget.
struct FRunner
{
    explicit FRunner(const Support::FScriptAssembler& code) : Field(2, FieldScriptTest::Assemble(code), {})
    {
        State().CurrentActor = Runner;
        State().CurrentScript = &State().ActorScripts[Runner];
        State().CurrentScript->SetPc(0);
        State().InitScriptsDone = true;
        Word(VarMinusOne) = 0xFFFF;
        Word(VarTwelve) = 12;
        Word(VarMostNegative) = 0x8000;
        Models = {ModelOfKinds({FlatTexturedTriangle, FlatTexturedQuad})};
        UseModels();
    }
    FFieldState& State() { return *Field.State; }
    FFieldScreen& Screen() { return Field.State->Screen; }
    FFieldActor& Record() { return State().Actors[Runner]; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        return State().RunCurrentActorScript(budget);
    }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    void UseModels() { State().Models = Models; }

    Support::FFieldStateFixture Field;
    std::vector<FMdlModel> Models;
};

// Every opcode of the family on input that asks nothing of it: it completes by its decoded length, or
// yields, waits or runs again where the family says so (ScreenWaveControl yields always; its 1 waits on
// its FE byte while the wave is on, its 4 runs again; ScreenMarker 4 runs again without yielding).
TEST(FieldScreenEffectOpcodesTest, EveryOpcodeOnNeutralInput)
{
    enum class EEnd
    {
        Advances,
        StaysOnInstruction,
    };
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        std::function<void(FRunner&)> Setup;
        EEnd End;
        bool Yields;
    };
    const auto none = [](FRunner&) {};
    const auto waveOn = [](FRunner& run) { run.Screen().Wave.Active = 1; };
    const auto markersOn = [](FRunner& run) { run.Screen().MarkersOn = true; };
    const Support::FScriptOperand zero = Imm(0);
    const FCase cases[] = {
        {"ScreenWave", "ScreenWave", {zero, zero, zero, zero, zero, zero, zero}, none, EEnd::Advances, false},
        {"ScreenWaveControl 0", "ScreenWaveControl", {0, zero}, none, EEnd::Advances, true},
        {"ScreenWaveControl 1, wave off", "ScreenWaveControl", {1}, none, EEnd::Advances, true},
        {"ScreenWaveControl 1, wave on", "ScreenWaveControl", {1}, waveOn, EEnd::StaysOnInstruction, true},
        {"ScreenWaveControl 2", "ScreenWaveControl", {2}, none, EEnd::Advances, true},
        {"ScreenWaveControl 3", "ScreenWaveControl", {3}, none, EEnd::Advances, true},
        {"ScreenWaveControl 4", "ScreenWaveControl", {4}, none, EEnd::StaysOnInstruction, true},
        {"ScreenWaveControl 255", "ScreenWaveControl", {255}, none, EEnd::StaysOnInstruction, true},
        {"CreateLineScroll", "CreateLineScroll", {0, 0, 1, 0, 1, 0, 0, 0}, none, EEnd::Advances, false},
        {"SetLineScrollSpeed", "SetLineScrollSpeed", {zero, zero, 0}, none, EEnd::Advances, false},
        {"ScrollModelUV", "ScrollModelUV", {0, 0}, none, EEnd::Advances, false},
        {"ScreenMarker 0", "ScreenMarker", {0}, none, EEnd::Advances, false},
        {"ScreenMarker 1", "ScreenMarker", {1, zero, zero, zero, zero}, markersOn, EEnd::Advances, false},
        {"ScreenMarker 2", "ScreenMarker", {2}, none, EEnd::Advances, false},
        {"ScreenMarker 3", "ScreenMarker", {3, zero, zero, zero, zero}, markersOn, EEnd::Advances, false},
        {"ScreenMarker 4", "ScreenMarker", {4}, none, EEnd::StaysOnInstruction, false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FRunner run(code);
        c.Setup(run);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name << " fault " << int{run.State().Fault.Kind};
        EXPECT_EQ(run.Pc(), c.End == EEnd::Advances ? DecodedLength(code) : 0) << c.Name;
        EXPECT_EQ(run.State().Yield, c.Yields) << c.Name;
    }
}

// The six targets and the frame count each come from their own operand, variables with their sign; the
// wave is switched on and a stop asked for earlier is withdrawn. Steps are (target x 65,536 - current) / 4.
TEST(FieldScreenEffectOpcodesTest, ScreenWaveGlidesEachParameterToItsOperand)
{
    FRunner run(Instruction("ScreenWave",
                            {Imm(1), Var(VarMinusOne), Imm(3), Var(VarTwelve), Imm(5), Imm(6), Imm(4)}));
    FScreenWave& wave = run.Screen().Wave;
    wave.Stopping = 1;
    wave.Parameters = {0, 0, 0x40000, 0, 0, 0};
    ASSERT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(wave.Active, 1);
    EXPECT_EQ(wave.Stopping, 0);
    EXPECT_EQ(wave.GlideFrames, 4);
    EXPECT_EQ(wave.Steps, (std::array<std::int32_t, 6>{0x4000, -0x4000, -0x4000, 0x30000, 0x14000, 0x18000}));
    EXPECT_EQ(wave.Parameters, (std::array<std::int32_t, 6>{0, 0, 0x40000, 0, 0, 0}));
    EXPECT_EQ(run.Pc(), 16);
}

// ScreenWaveControl 0 glides the wave's parameters to 0 over its frames and asks for the stop; the 1
// right after it waits on its FE byte, frame after frame, until the wave has switched itself off: two
// frames of glide, then the step that finds the glide over and the stop asked for.
TEST(FieldScreenEffectOpcodesTest, WaveControlOneWaitsForTheGlideToZero)
{
    Support::FScriptAssembler code;
    code.Emit("ScreenWave", {Imm(8), Imm(8), Imm(2), Imm(2), Imm(4), Imm(4), Imm(1)})
        .Bind("stop")
        .Emit("ScreenWaveControl", {0, Imm(2)})
        .Bind("wait")
        .Emit("ScreenWaveControl", {1})
        .Bind("after")
        .Emit("Hang");
    const std::uint16_t wait = *code.LabelOffset("wait");
    const std::uint16_t after = *code.LabelOffset("after");
    FRunner run(code);
    FScreenWave& wave = run.Screen().Wave;

    // Frame 1: the wave on and at once asked to glide to 0 over 2 frames and stop; the run yields there.
    ASSERT_EQ(run.Step(8), std::nullopt);
    EXPECT_EQ(run.Pc(), wait);
    EXPECT_EQ(wave.Active, 1);
    EXPECT_EQ(wave.Stopping, 1);
    EXPECT_EQ(wave.GlideFrames, 2);
    wave.Step();

    // Frames 2 and 3 wait; the wave glides its last frame, then switches off at the step after it.
    for (int frame = 2; frame <= 3; ++frame)
    {
        ASSERT_EQ(run.Step(8), std::nullopt) << frame;
        EXPECT_EQ(run.Pc(), wait) << frame;
        EXPECT_TRUE(run.State().Yield) << frame;
        EXPECT_EQ(wave.Active, 1) << frame;
        wave.Step();
    }
    EXPECT_EQ(wave.Active, 0);
    EXPECT_EQ(wave.Parameters, (std::array<std::int32_t, 6>{}));

    // Frame 4 passes the wait.
    ASSERT_EQ(run.Step(8), std::nullopt);
    EXPECT_EQ(run.Pc(), after);
}

// 2 and 3 switch the wave off at once, keeping its parameters; 4 and more leave everything as it was and
// run again next frame.
TEST(FieldScreenEffectOpcodesTest, WaveControlSwitchesOffOrRepeats)
{
    struct FCase
    {
        std::uint8_t Operation;
        std::uint8_t Active;
        std::uint16_t Pc;
    };
    const FCase cases[] = {{2, 0, 3}, {3, 0, 3}, {4, 1, 0}, {200, 1, 0}};
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("ScreenWaveControl", {c.Operation}));
        FScreenWave& wave = run.Screen().Wave;
        wave.Active = 1;
        wave.GlideFrames = 3;
        wave.Parameters = {1, 2, 3, 4, 5, 6};
        FScreenWave expected = wave;
        expected.Active = c.Active;
        const int frames = c.Pc == 0 ? 2 : 1; // what repeats does so next frame too
        for (int frame = 0; frame < frames; ++frame)
        {
            ASSERT_EQ(run.Step(8), std::nullopt) << int{c.Operation};
            EXPECT_TRUE(run.State().Yield) << int{c.Operation};
            EXPECT_EQ(wave, expected) << int{c.Operation};
        }
        EXPECT_EQ(run.Pc(), c.Pc) << int{c.Operation};
    }
}

// The record made from the words in operand order: x, y, width, height, rows, target x, target y, the
// speed byte; rows of height / rows lines, every offset 0.
TEST(FieldScreenEffectOpcodesTest, CreateLineScrollMakesTheRecordFromItsWords)
{
    FRunner run(Instruction("CreateLineScroll", {0xFFF0, 32, 64, 48, 3, 100, 200, 0x1FE}));
    ASSERT_EQ(run.Step(), std::nullopt);
    ASSERT_EQ(run.Screen().LineScrolls.size(), 1u);
    const FLineScroll& scroll = run.Screen().LineScrolls[0];
    EXPECT_EQ(scroll.X, -16);
    EXPECT_EQ(scroll.Y, 32);
    EXPECT_EQ(scroll.Width, 64);
    EXPECT_EQ(scroll.Height, 48);
    EXPECT_EQ(scroll.RowHeight, 16);
    EXPECT_EQ(scroll.TargetX, 100);
    EXPECT_EQ(scroll.TargetY, 200);
    EXPECT_EQ(scroll.Speeds, (std::vector<std::int8_t>{-2, -2, -2}));
    EXPECT_EQ(scroll.Offsets, (std::vector<std::int16_t>{0, 0, 0}));
    EXPECT_GE(run.Screen().LineScrollRequests.capacity(), 3u);
    EXPECT_EQ(run.Pc(), 17);
}

// The step's copy requests get room for one per row of all the line scrolls, the new one's too; the
// requests already queued stay.
TEST(FieldScreenEffectOpcodesTest, CreateLineScrollReservesRequestsForEveryRow)
{
    FRunner run(Instruction("CreateLineScroll", {0, 0, 8, 40, 3, 0, 0, 0}));
    run.Screen().LineScrolls.push_back(MakeLineScroll(0, 0, 8, 50, 5, 0, 0, 1));
    run.Screen().LineScrollRequests.resize(1);
    run.Screen().LineScrollRequests[0].Kind = 7;
    ASSERT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Screen().LineScrolls.size(), 2u);
    EXPECT_GE(run.Screen().LineScrollRequests.capacity(), 8u);
    ASSERT_EQ(run.Screen().LineScrollRequests.size(), 1u);
    EXPECT_EQ(run.Screen().LineScrollRequests[0].Kind, 7);
}

// No rows (0 or a negative count) or no width is fault 24 with (rows << 16) OR width, nothing made and the
// pc on the instruction; with 32 line scrolls a 33rd is ignored without a fault, even one that would fault.
TEST(FieldScreenEffectOpcodesTest, CreateLineScrollRefusals)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Width;
        std::uint16_t Rows;
        std::size_t Existing;
        std::optional<FFieldScriptFault> Fault;
        std::size_t Scrolls;
        std::uint16_t Pc;
    };
    const FCase cases[] = {
        {"no rows", 64, 0, 0, Fault(EFieldFault::VramScrollerInvalid, 64), 0, 0},
        {"no width", 0, 3, 0, Fault(EFieldFault::VramScrollerInvalid, 0x30000), 0, 0},
        {"neither", 0, 0, 0, Fault(EFieldFault::VramScrollerInvalid, 0), 0, 0},
        {"-1 rows", 5, 0xFFFF, 0,
         Fault(EFieldFault::VramScrollerInvalid, static_cast<std::int32_t>(0xFFFF0005u)), 0, 0},
        {"-32,768 rows", 5, 0x8000, 0,
         Fault(EFieldFault::VramScrollerInvalid, static_cast<std::int32_t>(0x80000005u)), 0, 0},
        {"the 32nd", 4, 1, 31, std::nullopt, 32, 17},
        {"the 33rd", 4, 1, 32, std::nullopt, 32, 17},
        {"the 33rd without rows", 4, 0, 32, std::nullopt, 32, 17},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("CreateLineScroll", {0, 0, c.Width, 16, c.Rows, 0, 0, 0}));
        run.Screen().LineScrolls.assign(c.Existing, MakeLineScroll(0, 0, 8, 8, 1, 0, 0, 0));
        const std::optional<std::uint16_t> faultPc = run.Step();
        EXPECT_EQ(faultPc, c.Fault ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Name;
        EXPECT_EQ(run.State().Fault, c.Fault.value_or(FFieldScriptFault{})) << c.Name;
        EXPECT_EQ(run.Screen().LineScrolls.size(), c.Scrolls) << c.Name;
        EXPECT_EQ(run.Pc(), c.Pc) << c.Name;
    }
}

// With line scrolls 0 (2 rows) and 1 (3 rows): the named row takes the word's low byte; a row past the
// scroll's rows or a scroll not made (up to index 31) is skipped silently; an index above 31 taken
// unsigned, a negative row, is fault 9 with it, the index checked first. A fault leaves the pc on the
// second byte and the run reports the FE byte.
TEST(FieldScreenEffectOpcodesTest, SetLineScrollSpeed)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Index;
        Support::FScriptOperand Row;
        std::uint16_t Speed;
        std::vector<std::int8_t> Speeds1;
        std::optional<FFieldScriptFault> Fault;
    };
    const std::vector<std::int8_t> unchanged = {5, 5, 5};
    const FCase cases[] = {
        {"scroll 1, row 2", Imm(1), Imm(2), 0x1280, {5, 5, -128}, std::nullopt},
        {"scroll 1, row 0", Imm(1), Imm(0), 0x0007, {7, 5, 5}, std::nullopt},
        {"row past the scroll's", Imm(1), Imm(3), 0x0007, unchanged, std::nullopt},
        {"row far past", Imm(1), Imm(32767), 0x0007, unchanged, std::nullopt},
        {"scroll not made", Imm(2), Imm(0), 0x0007, unchanged, std::nullopt},
        {"index 31", Imm(31), Imm(0), 0x0007, unchanged, std::nullopt},
        {"index 32", Imm(32), Imm(0), 0x0007, unchanged, Fault(EFieldFault::IndexPastTable, 32)},
        {"index -1", Var(VarMinusOne), Imm(0), 0x0007, unchanged, Fault(EFieldFault::IndexPastTable, -1)},
        {"row -1", Imm(1), Var(VarMinusOne), 0x0007, unchanged, Fault(EFieldFault::IndexPastTable, -1)},
        {"index 32 and row -1", Imm(32), Var(VarMinusOne), 0x0007, unchanged,
         Fault(EFieldFault::IndexPastTable, 32)},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("SetLineScrollSpeed", {c.Index, c.Row, c.Speed}));
        run.Screen().LineScrolls = {MakeLineScroll(0, 0, 8, 8, 2, 0, 0, 5),
                                    MakeLineScroll(0, 0, 8, 9, 3, 0, 0, 5)};
        const std::optional<std::uint16_t> faultPc = run.Step();
        EXPECT_EQ(faultPc, c.Fault ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Name;
        EXPECT_EQ(run.State().Fault, c.Fault.value_or(FFieldScriptFault{})) << c.Name;
        EXPECT_EQ(run.Screen().LineScrolls[0].Speeds, (std::vector<std::int8_t>{5, 5})) << c.Name;
        EXPECT_EQ(run.Screen().LineScrolls[1].Speeds, c.Speeds1) << c.Name;
        EXPECT_EQ(run.Screen().LineScrolls[1].Offsets, (std::vector<std::int16_t>{0, 0, 0})) << c.Name;
        EXPECT_EQ(run.Pc(), c.Fault ? 1 : 8) << c.Name;
    }
}

// The running actor's model scrolls by the operands' low bytes (u the first, v the second), added to the
// scroll it has; an actor drawn by the sprite or gear system, a model index past the field's models, and
// a model without primitives or with one that is untextured, Gouraud-shaded or of kind 16 is fault 28
// with the actor. A field map model is drawn from its first part.
TEST(FieldScreenEffectOpcodesTest, ScrollModelUV)
{
    struct FCase
    {
        const char* Name;
        std::vector<FMdlModel> Models;
        std::uint16_t ModelIndex;
        std::uint16_t Flags;
        std::optional<FModelUvScroll> Held;
        std::vector<FModelUvScroll> Scrolls;
        std::optional<FFieldScriptFault> Fault;
    };
    const FMdlModel flat = ModelOfKinds({FlatTexturedTriangle, FlatTexturedQuad});
    const FFieldScriptFault refused = Fault(EFieldFault::ScrollNeedsFlatTextures, Runner);
    FMdlModel secondPartOnly = ModelOfKinds({});
    secondPartOnly.push_back(flat.front());
    const FCase cases[] = {
        {"flat textured", {flat}, 0, 0, std::nullopt, {{Runner, 0x34, -3}}, std::nullopt},
        {"the second model",
         {ModelOfKinds({FlatTriangle}), flat},
         1,
         0,
         std::nullopt,
         {{Runner, 0x34, -3}},
         std::nullopt},
        {"added to the actor's scroll",
         {flat},
         0,
         0,
         FModelUvScroll{Runner, 0x10, 0x10},
         {{Runner, 0x44, 0x0D}},
         std::nullopt},
        {"another actor's scroll kept",
         {flat},
         0,
         0,
         FModelUvScroll{0, 1, 2},
         {{0, 1, 2}, {Runner, 0x34, -3}},
         std::nullopt},
        {"one Gouraud polygon",
         {ModelOfKinds({FlatTexturedTriangle, GouraudTexturedTriangle})},
         0,
         0,
         std::nullopt,
         {},
         refused},
        {"an untextured polygon",
         {ModelOfKinds({FlatTexturedQuad, FlatTriangle})},
         0,
         0,
         std::nullopt,
         {},
         refused},
        {"kind 16", {ModelOfKinds({UnscrollableKind})}, 0, 0, std::nullopt, {}, refused},
        {"no primitives", {ModelOfKinds({})}, 0, 0, std::nullopt, {}, refused},
        {"an empty model", {FMdlModel{}}, 0, 0, std::nullopt, {}, refused},
        {"primitives only in the second part", {secondPartOnly}, 0, 0, std::nullopt, {}, refused},
        {"a sprite actor", {flat}, 0, FieldActorDrawnBySystem, std::nullopt, {}, refused},
        {"model index past the list", {flat}, 1, 0, std::nullopt, {}, refused},
        {"no models", {}, 0, 0, std::nullopt, {}, refused},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("ScrollModelUV", {0x1234, -3}));
        run.Models = c.Models;
        run.UseModels();
        run.Record().ModelIndex = c.ModelIndex;
        run.Record().Flags |= c.Flags;
        if (c.Held)
            run.Screen().UvScrolls = {*c.Held};
        const std::vector<FModelUvScroll> before = run.Screen().UvScrolls;
        const std::optional<std::uint16_t> faultPc = run.Step();
        EXPECT_EQ(faultPc, c.Fault ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Name;
        EXPECT_EQ(run.State().Fault, c.Fault.value_or(FFieldScriptFault{})) << c.Name;
        EXPECT_EQ(run.Screen().UvScrolls, c.Fault ? before : c.Scrolls) << c.Name;
        EXPECT_EQ(run.Pc(), c.Fault ? 1 : 6) << c.Name;
    }
}

// An actor without a record has no model to look at: fault 3 with it, as every lookup of the running
// actor's record.
TEST(FieldScreenEffectOpcodesTest, ScrollModelUVWithoutARecord)
{
    FRunner run(Instruction("ScrollModelUV", {1, 1}));
    run.State().Actors.resize(1);
    EXPECT_EQ(run.Step(), 0);
    EXPECT_EQ(run.State().Fault, Fault(EFieldFault::NoScriptState, Runner));
    EXPECT_TRUE(run.Screen().UvScrolls.empty());
}

// 0 switches the markers on with every colour grey, 2 switches them off and keeps the colours.
TEST(FieldScreenEffectOpcodesTest, ScreenMarkersOnAndOff)
{
    FRunner run(Instruction("ScreenMarker", {0}));
    run.Screen().MarkerColours[0] = {1, 2, 3};
    run.Screen().MarkerColours[32] = {4, 5, 6};
    ASSERT_EQ(run.Step(), std::nullopt);
    EXPECT_TRUE(run.Screen().MarkersOn);
    for (const std::array<std::uint8_t, 3>& colour : run.Screen().MarkerColours)
        EXPECT_EQ(colour, (std::array<std::uint8_t, 3>{128, 128, 128}));

    FRunner off(Instruction("ScreenMarker", {2}));
    off.Screen().MarkersOn = true;
    off.Screen().MarkerColours[5] = {1, 2, 3};
    ASSERT_EQ(off.Step(), std::nullopt);
    EXPECT_FALSE(off.Screen().MarkersOn);
    EXPECT_EQ(off.Screen().MarkerColours[5], (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(off.Pc(), 3);
}

// ScreenMarker 1 c x y m places marker c at (x - 4, y - 12) for m = 0, (x - 4, y - 4) for m = 1 and (x, y)
// for any other m, variables with their sign, the sums in 16 bits.
TEST(FieldScreenEffectOpcodesTest, ScreenMarkerPlacementOffsets)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand X;
        Support::FScriptOperand Y;
        Support::FScriptOperand Offset;
        std::int16_t PlacedX;
        std::int16_t PlacedY;
    };
    const FCase cases[] = {
        {"m 0", Imm(100), Imm(50), Imm(0), 96, 38},
        {"m 1", Imm(100), Imm(50), Imm(1), 96, 46},
        {"m 2", Imm(100), Imm(50), Imm(2), 100, 50},
        {"m 12", Imm(100), Imm(50), Var(VarTwelve), 100, 50},
        {"m -1", Imm(100), Imm(50), Var(VarMinusOne), 100, 50},
        {"negative x from a variable", Var(VarMinusOne), Imm(3), Imm(0), -5, -9},
        {"x 0, y 0, m 0", Imm(0), Imm(0), Imm(0), -4, -12},
        {"x 32,767, y 32,767, m 2", Imm(32767), Imm(32767), Imm(2), 32767, 32767},
        {"x and y -32,768, m 0", Var(VarMostNegative), Var(VarMostNegative), Imm(0), 32764, 32756},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("ScreenMarker", {1, Imm(7), c.X, c.Y, c.Offset}));
        run.Screen().MarkersOn = true;
        ASSERT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Screen().Markers, (std::vector<FScreenMarkerPlacement>{{7, c.PlacedX, c.PlacedY}}))
            << c.Name;
        EXPECT_EQ(run.Pc(), 11) << c.Name;
    }
}

// Placing marker 5 twice in one tick is fault 27 (5) on the second, reported at its FE byte; another
// marker in the same tick is fine. After the frame's BeginFrame marker 5 is placed again.
TEST(FieldScreenEffectOpcodesTest, ScreenMarkerIsPlacedOncePerTick)
{
    Support::FScriptAssembler code;
    code.Emit("ScreenMarker", {1, Imm(5), Imm(10), Imm(20), Imm(2)})
        .Emit("ScreenMarker", {1, Imm(6), Imm(30), Imm(40), Imm(2)})
        .Bind("again")
        .Emit("ScreenMarker", {1, Imm(5), Imm(50), Imm(60), Imm(2)})
        .Emit("Hang");
    const std::uint16_t again = *code.LabelOffset("again");

    FRunner oneTick(code);
    oneTick.Screen().MarkersOn = true;
    EXPECT_EQ(oneTick.Step(8), again);
    EXPECT_EQ(oneTick.State().Fault, Fault(EFieldFault::ScreenMarkerMisused, 5));
    EXPECT_EQ(oneTick.Pc(), again + 1); // on its second byte
    EXPECT_EQ(oneTick.Screen().Markers, (std::vector<FScreenMarkerPlacement>{{5, 10, 20}, {6, 30, 40}}));

    FRunner twoTicks(code);
    twoTicks.Screen().MarkersOn = true;
    ASSERT_EQ(twoTicks.Step(2), std::nullopt);
    twoTicks.Screen().BeginFrame();
    EXPECT_EQ(twoTicks.Step(1), std::nullopt);
    EXPECT_FALSE(twoTicks.State().Fault.IsSet());
    EXPECT_EQ(twoTicks.Screen().Markers, (std::vector<FScreenMarkerPlacement>{{5, 50, 60}}));
    EXPECT_EQ(twoTicks.Pc(), again + 11);
}

// Placing (1) and colouring (3) need the markers on and a kind of 0 to 32 (taken unsigned): else fault 27
// with the kind, nothing written and the pc on the second byte. Colouring gives the kind the three values'
// low bytes and may colour a marker placed this tick.
TEST(FieldScreenEffectOpcodesTest, ScreenMarkerKindsAndColours)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Operation;
        Support::FScriptOperand Kind;
        bool On;
        std::optional<FFieldScriptFault> Fault;
        std::vector<FScreenMarkerPlacement> Markers; // after the marker 0 placed before
        std::array<std::uint8_t, 3> Colour32;
    };
    const FScreenMarkerPlacement held{0, 1, 1};
    const std::array<std::uint8_t, 3> grey{128, 128, 128};
    const FFieldScriptFault misused32 = Fault(EFieldFault::ScreenMarkerMisused, 32);
    const FFieldScriptFault misused33 = Fault(EFieldFault::ScreenMarkerMisused, 33);
    const FFieldScriptFault misusedMinusOne = Fault(EFieldFault::ScreenMarkerMisused, -1);
    const FCase cases[] = {
        {"place 32", 1, Imm(32), true, std::nullopt, {held, {32, 300, 511}}, grey},
        {"place 33", 1, Imm(33), true, misused33, {held}, grey},
        {"place -1", 1, Var(VarMinusOne), true, misusedMinusOne, {held}, grey},
        {"place 32, markers off", 1, Imm(32), false, misused32, {held}, grey},
        {"colour 32", 3, Imm(32), true, std::nullopt, {held}, {0x2C, 0xFF, 2}},
        {"colour 33", 3, Imm(33), true, misused33, {held}, grey},
        {"colour -1", 3, Var(VarMinusOne), true, misusedMinusOne, {held}, grey},
        {"colour 32, markers off", 3, Imm(32), false, misused32, {held}, grey},
    };
    for (const FCase& c : cases)
    {
        // x 300, y 511 (low byte 0xFF), m 2 (no offset).
        FRunner run(Instruction("ScreenMarker", {c.Operation, c.Kind, Imm(300), Imm(511), Imm(2)}));
        run.Screen().MarkersOn = c.On;
        run.Screen().MarkerColours.fill(grey);
        run.Screen().Markers = {held};
        const std::optional<std::uint16_t> faultPc = run.Step();
        EXPECT_EQ(faultPc, c.Fault ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Name;
        EXPECT_EQ(run.State().Fault, c.Fault.value_or(FFieldScriptFault{})) << c.Name;
        EXPECT_EQ(run.Screen().Markers, c.Markers) << c.Name;
        EXPECT_EQ(run.Screen().MarkerColours[32], c.Colour32) << c.Name;
        EXPECT_EQ(run.Screen().MarkerColours[0], grey) << c.Name;
        EXPECT_EQ(run.Screen().MarkersOn, c.On) << c.Name;
        EXPECT_EQ(run.Pc(), c.Fault ? 1 : 11) << c.Name;
    }
}

// Colouring a kind placed this tick is no misuse: only placing twice is.
TEST(FieldScreenEffectOpcodesTest, ScreenMarkerColoursAPlacedKind)
{
    FRunner run(Instruction("ScreenMarker", {3, Imm(5), Imm(1), Imm(2), Imm(3)}));
    run.Screen().MarkersOn = true;
    run.Screen().Markers = {{5, 0, 0}};
    ASSERT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Screen().MarkerColours[5], (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(run.Screen().Markers.size(), 1u);
}

} // namespace
} // namespace Varnoth
