/*
 * Runs single field script instructions that set lights, colours, clipping, fog, fades, VRAM
 * requests, the skybox and the scenery scroll, and checks the state they leave behind. A fixture
 * assembles the instruction, gives it to actor 0 and runs it once. The expected result is a copy
 * of the screen taken before the run and then edited by hand, so comparing whole screens also
 * catches a write to some field the case does not mention. Most tests feed tables to one shared
 * runner; the light and fog tests have their own loops because they also check index faults or
 * actors.
 */
#include "core/field/FieldActor.h"
#include "core/field/FieldScreen.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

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

using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FScreenEdit = std::function<void(FFieldScreen&)>;

// Variables: 0x40 holds -1 (signed), 0x42 holds 65,535 (declared unsigned), 0x44 holds 9.
constexpr std::uint16_t MinusOne = 0x40;
// This word and the one at 0x40 hold the same bits, 0xFFFF. Only the declaration handed to the
// fixture makes this one read as 65,535 instead of -1, so a case using both shows whether an
// opcode keeps 32 bits or cuts the value down.
constexpr std::uint16_t UnsignedMax = 0x42;
constexpr std::uint16_t Nine = 0x44;

// Stands for "no fault" where a fault argument is expected. It must stay outside the indices the
// cases use, which run from -17 to 10, because a faulting index is itself reported as the
// argument.
constexpr std::int32_t NoFault = -1000;

// Translations that the light block's words 10-15 and 26-31 write into by halves; the opcodes never
// read them, so each half kept shows that only the addressed half changed.
constexpr FLongVector LightTranslation{0x01020304, 0x05060708, 0x090A0B0C};
constexpr FLongVector ColourTranslation{0x0000ABCD, 0x11112222, 0x33334444};

// Turns a bit pattern with the top bit set into the signed value a translation holds, keeping the
// bits: 0xFFFE0B0C becomes -128,244.
constexpr std::int32_t Signed(std::uint32_t bits)
{
    return static_cast<std::int32_t>(bits);
}

// Four actors, actor 0 running the code from pc 0, one instruction a run.
struct FScreenField
{
    // Field is built from the parameter and not from the member Code, since members are
    // initialised in declaration order and Code comes after Field. The last argument lists the
    // variable addresses declared unsigned.
    explicit FScreenField(const Support::FScriptAssembler& code)
        : Field(4, FieldScriptTest::Assemble(code), {}, {UnsignedMax}), Code(code)
    {
        State().CurrentActor = 0;
        // The current script must point at actor 0's entry before SetPc is called through it; the
        // index and the pointer are set together so that they name the same actor.
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        Word(MinusOne) = 0xFFFF;
        Word(UnsignedMax) = 0xFFFF;
        Word(Nine) = 9;
    }
    FFieldState& State() { return *Field.State; }
    FFieldScreen& Screen() { return State().Screen; }
    // Takes a byte address, while Variables is an array of 16-bit words: 0x42 gives index 33. The
    // reference lets the constructor store through it.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // The budget of 1 stops the run after the instruction under test, so nothing past the end of
    // the assembled code is executed. The result is empty when no fault occurred, otherwise the pc
    // at which the faulting instruction starts.
    void Run(std::int32_t budget = 1) { FaultPc = State().RunCurrentActorScript(budget); }
    std::int32_t FaultArgument() { return State().Fault.IsSet() ? State().Fault.Argument : NoFault; }

    // The instruction ran to its end without a yield: the pc past it.
    void ExpectCompleted(const std::string& name)
    {
        // Kind is a byte, which a stream would print as a character; the conversion to int makes
        // the message show a number.
        EXPECT_FALSE(State().Fault.IsSet()) << name << ": fault " << int{State().Fault.Kind};
        EXPECT_EQ(FaultPc, std::nullopt) << name;
        EXPECT_FALSE(State().Yield) << name;
        // The code holds one instruction starting at 0, so its decoded length is also the expected
        // pc. An opcode that read one operand too many or too few would fail here even if its
        // effect were right.
        EXPECT_EQ(State().CurrentScript->Pc(), DecodedLength(Code)) << name;
    }
    // Fault 9 with the argument, the pc left on the FE opcode's second byte.
    void ExpectIndexFault(std::int32_t argument, const std::string& name)
    {
        EXPECT_EQ(State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::IndexPastTable)) << name;
        EXPECT_EQ(FaultArgument(), argument) << name;
        // Two positions are checked: the run reports the start of the instruction, 0, while the
        // script's own pc has already moved past the first opcode byte to 1.
        EXPECT_EQ(FaultPc, std::optional<std::uint16_t>(0)) << name;
        EXPECT_EQ(State().CurrentScript->Pc(), 1) << name;
    }

    Support::FFieldStateFixture Field;
    // Kept so that ExpectCompleted can measure the decoded length after the run.
    Support::FScriptAssembler Code;
    std::optional<std::uint16_t> FaultPc;
};

// One instruction on a screen prepared by Before: it completes, and the whole screen equals the
// prepared one with After's changes.
struct FScreenCase
{
    const char* Name;
    const char* Mnemonic;
    FOperands Operands;
    // Edits the default screen before the snapshot is taken; left empty, the instruction meets the
    // default screen.
    FScreenEdit Before;
    // Edits the expected copy, not the screen that ran. Left empty, it claims that the instruction
    // changes nothing on the screen.
    FScreenEdit After;
    // Comes last with a default so that a case can leave it out; only those for a zero-frame fade
    // without the fix pass false.
    bool ZeroFrameFix = true;
};

// Each case gets a new field, so neither queued requests nor fades carry over to the next one. The
// checks are non-fatal, so one failing case does not hide the others.
void RunScreenCases(const std::vector<FScreenCase>& cases)
{
    for (const FScreenCase& c : cases)
    {
        FScreenField field(Instruction(c.Mnemonic, c.Operands));
        field.State().FixFlags[FieldFixZeroFrameFadesSnap] = c.ZeroFrameFix ? 1 : 0;
        if (c.Before)
            c.Before(field.Screen());
        // The snapshot has to be taken after Before and ahead of the run. Earlier it would lack
        // the prepared values, later it would already hold the opcode's own writes and prove
        // nothing.
        FFieldScreen expected = field.Screen();
        if (c.After)
            c.After(expected);
        field.Run();
        field.ExpectCompleted(c.Name);
        EXPECT_EQ(field.Screen(), expected) << c.Name;
    }
}

// Builds the expected queue entry. In the VramCopyOrClear cases kind 0 is a copy and kind 1 a
// fill; a fill has no destination apart from its own rectangle, so its target stays at the default
// 0, 0.
FVramRequest Request(std::uint16_t kind, std::int16_t x, std::int16_t y, std::int16_t width,
                     std::int16_t height, std::int16_t targetX = 0, std::int16_t targetY = 0)
{
    FVramRequest request;
    request.Kind = kind;
    request.X = x;
    request.Y = y;
    request.Width = width;
    request.Height = height;
    request.TargetX = targetX;
    request.TargetY = targetY;
    return request;
}

TEST(FieldLightingOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsDecodedLengthWithoutYielding)
{
    const Support::FScriptOperand zero = Imm(0);
    // Only the operand counts matter here, since the effects are checked further down.
    // SkyboxParams and SetUnusedWords get bare numbers where the other opcodes get Imm or Var
    // operands.
    const std::vector<std::pair<const char*, FOperands>> cases = {
        {"SetLightDirection", {zero, zero, zero, zero}},
        {"SetLightColor", {zero, zero, zero, zero}},
        {"SetAmbientColor", {zero, zero, zero}},
        {"SetClearColor", {zero, zero, zero}},
        {"SetDrawClip", {zero, zero, zero, zero}},
        {"SetCullMargins", {zero, zero}},
        {"SetBackdropDepth", {zero}},
        {"SetFog", {zero, zero, zero, zero, zero, zero, zero, zero}},
        {"FadeIn", {zero}},
        {"FadeOut", {zero}},
        {"ScreenFade", {zero, zero, zero, zero, zero}},
        {"VramCopyOrClear", {zero, zero, zero, zero, zero, zero}},
        {"HiResStill", {zero}},
        {"SkyboxParams", {0, 0, 0, 0, 0, 0, 0}},
        {"SkyboxColors", {zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero}},
        {"SkyboxHorizon", {zero, zero, zero}},
        {"SetSceneryDriftMode", {zero}},
        {"SetSceneryScroll", {zero, zero, zero}},
        {"SetUnusedWords", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [mnemonic, operands] : cases)
    {
        FScreenField field(Instruction(mnemonic, operands));
        field.Run();
        field.ExpectCompleted(mnemonic);
    }
}

// SetLightDirection i writes words 3i to 3i + 2 of the light block, SetLightColor i the words 16 + i,
// 19 + i and 22 + i; the block is LightMatrix (words 0-8, pad 9, translation halves 10-15) and then
// ColourMatrix (16-24, pad 25, halves 26-31).
TEST(FieldLightingOpcodesTest, LightWordsLandInTheLightBlockInTheConsolesOrder)
{
    using FLightEdit = std::function<void(FModelLightSetup&)>;
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        FLightEdit After; // none: fault 9 with the index, nothing written
        // Read only when After is empty; a case that completes leaves it at the default.
        std::int32_t FaultArgument = NoFault;
    };
    // The limit is the 32-word block and not the number of lights, so odd indices are legal as
    // long as all three words fall in 0 to 31. Directions reach that with 0 to 9, as 3 * 9 + 2 =
    // 29, while 10 would need words 30 to 32. Colours allow -16 to 9: -16 gives words 0, 3 and 6,
    // and 9 gives 25, 28 and 31.
    const FCase cases[] = {
        {"light 0: words 0-2",
         "SetLightDirection",
         {Imm(0), Imm(100), Imm(-200), Imm(300)},
         [](FModelLightSetup& l)
         {
             l.LightMatrix.Matrix[0] = 100;
             l.LightMatrix.Matrix[1] = -200;
             l.LightMatrix.Matrix[2] = 300;
         }},
        {"light 1: words 3-5, a signed and an unsigned variable",
         "SetLightDirection",
         {Imm(1), Var(MinusOne), Var(UnsignedMax), Imm(32767)},
         [](FModelLightSetup& l)
         {
             l.LightMatrix.Matrix[3] = -1;
             // The unsigned variable's 65,535 is cut to a signed 16-bit word, so it ends up as -1
             // just like the signed variable.
             l.LightMatrix.Matrix[4] = -1;
             l.LightMatrix.Matrix[5] = 32767;
         }},
        {"light 3: the pad, then translation x's halves",
         "SetLightDirection",
         {Imm(3), Imm(0x1111), Imm(0x5678), Imm(0x1234)},
         [](FModelLightSetup& l) { l.LightMatrix.Translation.X = 0x12345678; }},
        {"light 5: translation z's high half, then the colour matrix",
         "SetLightDirection",
         {Imm(5), Imm(-2), Imm(7), Imm(8)},
         [](FModelLightSetup& l)
         {
             // Light 5 covers words 15 to 17. Word 15 is the high half of Z, so -2 puts 0xFFFE
             // above the kept low half 0x0B0C, and the other two values run on into the colour
             // matrix.
             l.LightMatrix.Translation.Z = Signed(0xFFFE0B0Cu);
             l.ColourMatrix.Matrix[0] = 7;
             l.ColourMatrix.Matrix[1] = 8;
         }},
        {"light 9: words 27-29, the colour translation's halves",
         "SetLightDirection",
         {Imm(9), Imm(-1), Imm(2), Imm(0x7FFF)},
         [](FModelLightSetup& l)
         {
             // Words 27 to 29 are the high half of X and both halves of Y. X keeps its low half
             // 0xABCD, and Y is replaced whole, low half first: 2, then 0x7FFF.
             l.ColourMatrix.Translation.X = Signed(0xFFFFABCDu);
             l.ColourMatrix.Translation.Y = 0x7FFF0002;
         }},
        {"light 10 reaches word 32", "SetLightDirection", {Imm(10), Imm(1), Imm(2), Imm(3)}, {}, 10},
        {"light -1", "SetLightDirection", {Imm(-1), Imm(1), Imm(2), Imm(3)}, {}, -1},
        {"light 9 from a variable",
         "SetLightDirection",
         {Var(Nine), Imm(1), Imm(2), Imm(3)},
         [](FModelLightSetup& l)
         {
             l.ColourMatrix.Translation.X = Signed(0x0001ABCDu);
             l.ColourMatrix.Translation.Y = 0x00030002;
         }},
        {"colour 0: words 16, 19, 22",
         "SetLightColor",
         {Imm(0), Imm(4096), Imm(2048), Imm(1024)},
         [](FModelLightSetup& l)
         {
             l.ColourMatrix.Matrix[0] = 4096;
             l.ColourMatrix.Matrix[3] = 2048;
             l.ColourMatrix.Matrix[6] = 1024;
         }},
        {"colour 2: words 18, 21, 24",
         "SetLightColor",
         {Imm(2), Imm(1), Imm(2), Imm(3)},
         [](FModelLightSetup& l)
         {
             l.ColourMatrix.Matrix[2] = 1;
             l.ColourMatrix.Matrix[5] = 2;
             l.ColourMatrix.Matrix[8] = 3;
         }},
        {"colour -16: words 0, 3, 6",
         "SetLightColor",
         {Imm(-16), Imm(11), Imm(12), Imm(13)},
         [](FModelLightSetup& l)
         {
             l.LightMatrix.Matrix[0] = 11;
             l.LightMatrix.Matrix[3] = 12;
             l.LightMatrix.Matrix[6] = 13;
         }},
        {"colour -7: the pad, y's low half, z's high half",
         "SetLightColor",
         {Imm(-7), Imm(1), Imm(0x1234), Imm(0x4321)},
         [](FModelLightSetup& l)
         {
             // Index -7 gives words 9, 12 and 15. The 1 lands in the pad and so appears in no
             // expected field; Y keeps its high half 0x0506 and Z its low half 0x0B0C.
             l.LightMatrix.Translation.Y = 0x05061234;
             l.LightMatrix.Translation.Z = 0x43210B0C;
         }},
        {"colour 9: the pad, words 28 and 31",
         "SetLightColor",
         {Imm(9), Imm(1), Imm(0x55), Imm(0x66)},
         [](FModelLightSetup& l)
         {
             // Words 28 and 31 are the low half of Y and the high half of Z, so 0x1111 and 0x4444
             // survive. The first value goes to the pad, word 25.
             l.ColourMatrix.Translation.Y = 0x11110055;
             l.ColourMatrix.Translation.Z = 0x00664444;
         }},
        {"colour -17 reaches word -1", "SetLightColor", {Imm(-17), Imm(1), Imm(2), Imm(3)}, {}, -17},
        {"colour 10 reaches word 32", "SetLightColor", {Imm(10), Imm(1), Imm(2), Imm(3)}, {}, 10},
    };
    for (const FCase& c : cases)
    {
        FScreenField field(Instruction(c.Mnemonic, c.Operands));
        // The translations are seeded before the expected copy is made, so both sides start from
        // the same known halves.
        field.Screen().Light.LightMatrix.Translation = LightTranslation;
        field.Screen().Light.ColourMatrix.Translation = ColourTranslation;
        FFieldScreen expected = field.Screen();
        field.Run();
        if (c.After)
        {
            c.After(expected.Light);
            field.ExpectCompleted(c.Name);
        }
        else
        {
            field.ExpectIndexFault(c.FaultArgument, c.Name);
        }
        // Checked after a fault as well, where expected is still the untouched snapshot. Light 10
        // has words 30 and 31 inside the block, so this shows that the index is refused before any
        // of the three words is written.
        EXPECT_EQ(field.Screen(), expected) << c.Name;
    }
}

TEST(FieldLightingOpcodesTest, ColoursClipMarginsAndDepthTakeTheirOperandsWidths)
{
    // Feeding 0xFFFF through both variables tells the widths apart. Colours keep a byte (0x1FF
    // gives 0xFF, 300 gives 44), the clip keeps 16 signed bits (65,535 gives -1), and the margins
    // keep the full value (65,535 and -1 stay different). The depth goes the other way: a signed
    // -1 is stored as 65,535.
    RunScreenCases({
        {"ambient: low bytes",
         "SetAmbientColor",
         {Imm(0x1FF), Imm(256), Var(MinusOne)},
         {},
         [](FFieldScreen& s) {
             s.Light.BackColour = {0xFF, 0, 0xFF};
         }},
        {"clear colour: low bytes",
         "SetClearColor",
         {Imm(10), Imm(20), Imm(300)},
         {},
         [](FFieldScreen& s) {
             s.ClearColour = {10, 20, 44};
         }},
        {"draw clip: 16-bit values",
         "SetDrawClip",
         {Imm(16), Var(MinusOne), Imm(288), Var(UnsignedMax)},
         {},
         [](FFieldScreen& s)
         {
             s.AreaX = 16;
             s.AreaY = -1;
             s.AreaWidth = 288;
             s.AreaHeight = -1;
         }},
        {"cull margins: 32-bit values",
         "SetCullMargins",
         {Var(UnsignedMax), Var(MinusOne)},
         {},
         [](FFieldScreen& s)
         {
             s.CullMarginX = 65535;
             s.CullMarginY = -1;
         }},
        {"backdrop depth", "SetBackdropDepth", {Imm(4000)}, {}, [](FFieldScreen& s) { s.Word12 = 4000; }},
        {"backdrop depth read unsigned",
         "SetBackdropDepth",
         {Var(MinusOne)},
         {},
         [](FFieldScreen& s) { s.Word12 = 65535; }},
    });
}

TEST(FieldLightingOpcodesTest, SetFogStoresItsValuesAndGivesTheMapModelActorsTheirFogDrawKinds)
{
    // The operands are two colours of three channels each, then the near and the far distance.
    FScreenField field(Instruction(
        "SetFog", {Imm(0x120), Imm(64), Imm(96), Var(MinusOne), Imm(0), Imm(255), Imm(3000), Imm(20000)}));
    // Without fog actor 0 would draw in kind 0, actor 1 in 2, actor 2 in 1; actor 3 is drawn by the system.
    const std::uint16_t flags[4] = {0x0000, 0x0010, 0x0004, FieldActorDrawnBySystem | 0x0010};
    for (std::size_t actor = 0; actor < 4; ++actor)
    {
        field.State().Actors[actor].Flags = flags[actor];
        // Every actor starts at 3, a kind that fog gives to none of them. The drawn actors must
        // therefore change, and actor 3 passes only if the opcode leaves it alone.
        field.State().Actors[actor].DrawKind = 3;
    }
    FFieldScreen expected = field.Screen();
    // The six channels keep their low bytes: 0x120 becomes 0x20 and -1 becomes 0xFF.
    expected.FogColours = {0x20, 64, 96, 0xFF, 0, 255};
    expected.FogNear = 3000;
    expected.FogFar = 20000;
    expected.FogOn = 1;
    field.Run();
    field.ExpectCompleted("SetFog");
    EXPECT_EQ(field.Screen(), expected);
    // Fog moves kinds 0 and 1 to 4 and kind 2 to 5. The actors are not part of the screen, so the
    // comparison above would not notice a wrong kind.
    const std::uint16_t kinds[4] = {4, 5, 4, 3};
    for (std::size_t actor = 0; actor < 4; ++actor)
        EXPECT_EQ(field.State().Actors[actor].DrawKind, kinds[actor]) << "actor " << actor;
}

// Entry 0 is the screen fade, entry 1 the scripts' colour fade. A fade of 0 frames runs over one frame
// under "fix.zero_frame_fades_snap"; without it the 0 reaches the fade, whose steps then only mark the
// direction.
TEST(FieldLightingOpcodesTest, FadesOfZeroFramesFollowTheFixFlag)
{
    // Builds a fade whose three channels are alike. Colours and steps are in 1/256 of a colour
    // level, so full intensity is 255 * 256 = 0xFF00.
    const auto fade =
        [](std::int32_t colour, std::int32_t step, std::uint16_t mode, bool active, std::int16_t frames)
    {
        FFieldFade f;
        f.Red = f.Green = f.Blue = colour;
        f.StepRed = f.StepGreen = f.StepBlue = step;
        f.Mode = mode;
        f.Active = active;
        f.Frames = frames;
        return f;
    };
    // A default screen counts as faded out, which makes FadeOut do nothing; the cases that want a
    // real fade out clear the flag first.
    const FScreenEdit notFadedOut = [](FFieldScreen& s) { s.FadedOut = false; };
    // Each colour and step has its own value, so the expected result can show exactly which ones a
    // reset leaves behind: 9 and 10, the green and blue steps.
    const FScreenEdit leftover = [](FFieldScreen& s)
    {
        s.Fades[0] = {5, 6, 7, 8, 9, 10, 1, true, 11};
        s.FadedOut = false;
    };
    // ScreenFade stores its first operand as the mode, and its steps are (target - current) /
    // frames with the fraction dropped. Over 10 frames red goes 65,280 / 10 = 6,528 and blue, from
    // 0x1000 to 0, -4,096 / 10 = -409. With 0 frames and no fix, red going from 0x100 down to 0
    // gets +1, while green going up and blue staying at 0 both get -1.
    RunScreenCases({
        {"FadeOut 0 snaps to one frame",
         "FadeOut",
         {Imm(0)},
         notFadedOut,
         [&](FFieldScreen& s)
         {
             s.Fades[0] = fade(0, 0xFF00, 2, true, 1);
             s.FadedOut = true;
         }},
        {"FadeOut 0 without the fix",
         "FadeOut",
         {Imm(0)},
         notFadedOut,
         [&](FFieldScreen& s)
         {
             // The step has no size when the frame count stays 0; -1 only marks that the target
             // lies above the current colour.
             s.Fades[0] = fade(0, -1, 2, true, 0);
             s.FadedOut = true;
         },
         false},
        {"FadeOut 30",
         "FadeOut",
         {Imm(30)},
         notFadedOut,
         [&](FFieldScreen& s)
         {
             // From 0 to 0xFF00 over 30 frames is 65,280 / 30 = 2,176 a frame, without remainder.
             s.Fades[0] = fade(0, 2176, 2, true, 30);
             s.FadedOut = true;
         }},
        {"FadeOut while faded out", "FadeOut", {Imm(0)}, {}, {}},
        {"FadeIn 0 snaps to one frame",
         "FadeIn",
         {Imm(0)},
         {},
         [&](FFieldScreen& s)
         {
             // The fade runs to 256 below zero and not to zero: 0xFF00 - 0x10000 = -0x100, which a
             // single frame covers in one step.
             s.Fades[0] = fade(0xFF00, -0x10000, 2, true, 1);
             s.FadedOut = false;
         }},
        {"FadeIn 0 without the fix",
         "FadeIn",
         {Imm(0)},
         {},
         [&](FFieldScreen& s)
         {
             // The sign is the reverse of the real direction here too: the colour is to fall, and
             // the marker is +1.
             s.Fades[0] = fade(0xFF00, 1, 2, true, 0);
             s.FadedOut = false;
         },
         false},
        {"FadeIn while not faded out only resets entry 0, its green and blue steps kept",
         "FadeIn",
         {Imm(8)},
         leftover,
         [](FFieldScreen& s) { s.Fades[0] = {0, 0, 0, 0, 9, 10, 2, false, 0}; }},
        {"ScreenFade 0 snaps to one frame",
         "ScreenFade",
         {Imm(1), Imm(255), Imm(128), Imm(0), Imm(0)},
         {},
         [](FFieldScreen& s) { s.Fades[1] = {0, 0, 0, 65280, 32768, 0, 1, true, 1}; }},
        {"ScreenFade 0 without the fix: +1 toward a lower target, else -1",
         "ScreenFade",
         {Imm(2), Imm(0), Imm(128), Imm(0), Imm(0)},
         [](FFieldScreen& s) { s.Fades[1].Red = 0x100; },
         [](FFieldScreen& s) { s.Fades[1] = {0x100, 0, 0, 1, -1, -1, 2, true, 0}; },
         false},
        {"ScreenFade over 10 frames, the colour's low bytes",
         "ScreenFade",
         {Imm(3), Imm(0x1FF), Imm(0), Imm(0), Imm(10)},
         [](FFieldScreen& s) { s.Fades[1].Blue = 0x1000; },
         [](FFieldScreen& s) { s.Fades[1] = {0, 0, 0x1000, 6528, 0, -409, 3, true, 10}; }},
    });
}

// a and b at 0, 0 make a fill of (c, d) e x g; otherwise a copy of (a, b) c x d to (e, g), of nothing
// when c or d is 0. The write is noted: the kept area (x 705 to 1,023, y 256 to 479) shows the blend again.
TEST(FieldLightingOpcodesTest, VramCopyOrClearQueuesACopyOrAFillAndNotesTheWrittenRectangle)
{
    // The two kinds treat an empty rectangle differently: a copy with no width or height is
    // dropped, while a fill of width 0 is still queued. Coordinates are not clamped, so a target
    // of 2000, -5 is stored as given, and 65,535 from a variable becomes -1 in its 16-bit field.
    RunScreenCases({
        {"a 0, b 5 copies",
         "VramCopyOrClear",
         {Imm(0), Imm(5), Imm(16), Imm(32), Imm(700), Imm(300)},
         {},
         [](FFieldScreen& s)
         {
             // The destination covers x 700 to 715 and y 300 to 331. It starts left of the kept
             // area but reaches past x 705, and a partial overlap is enough to clear BlendHidden.
             s.Requests = {Request(0, 0, 5, 16, 32, 700, 300)};
             s.BlendHidden = false;
         }},
        {"a copy notes its destination, not its source",
         "VramCopyOrClear",
         {Imm(704), Imm(256), Imm(64), Imm(64), Imm(0), Imm(0)},
         {},
         [](FFieldScreen& s) { s.Requests = {Request(0, 704, 256, 64, 64, 0, 0)}; }},
        {"a = b = 0 and e = 0: a fill of width 0",
         "VramCopyOrClear",
         {Imm(0), Imm(0), Imm(10), Imm(20), Imm(0), Imm(8)},
         {},
         [](FFieldScreen& s) { s.Requests = {Request(1, 10, 20, 0, 8)}; }},
        {"a fill into the kept area",
         "VramCopyOrClear",
         {Imm(0), Imm(0), Imm(700), Imm(250), Imm(16), Imm(16)},
         {},
         [](FFieldScreen& s)
         {
             // Only a corner overlaps: the fill covers x 700 to 715 and y 250 to 265, which meets
             // the kept area from 705, 256 on.
             s.Requests = {Request(1, 700, 250, 16, 16)};
             s.BlendHidden = false;
         }},
        {"a copy of width 0 queues nothing",
         "VramCopyOrClear",
         {Imm(1), Imm(0), Imm(0), Imm(16), Imm(704), Imm(256)},
         {},
         {}},
        {"a copy of height 0 queues nothing",
         "VramCopyOrClear",
         {Imm(0), Imm(1), Imm(16), Imm(0), Imm(704), Imm(256)},
         {},
         {}},
        {"a negative source copies, stored unchecked",
         "VramCopyOrClear",
         {Imm(-1), Imm(0), Imm(16), Imm(16), Imm(2000), Imm(-5)},
         {},
         [](FFieldScreen& s) { s.Requests = {Request(0, -1, 0, 16, 16, 2000, -5)}; }},
        {"operands from variables",
         "VramCopyOrClear",
         {Var(MinusOne), Imm(0), Var(Nine), Imm(4), Imm(10), Var(UnsignedMax)},
         {},
         [](FFieldScreen& s) { s.Requests = {Request(0, -1, 0, 9, 4, 10, -1)}; }},
        {"appended after what is queued",
         "VramCopyOrClear",
         {Imm(0), Imm(0), Imm(1), Imm(2), Imm(3), Imm(4)},
         [](FFieldScreen& s) { s.Requests = {Request(3, 960, 256, 64, 256)}; },
         [](FFieldScreen& s) { s.Requests.push_back(Request(1, 1, 2, 3, 4)); }},
    });
}

TEST(FieldLightingOpcodesTest, HiResStillZeroFillsAndWidensTheAreaOneAndTwoSetTheOption)
{
    // Starts from an area that differs from the 640 x 224 one in all four values, so option 0 must
    // write each of them and the other options must leave each alone.
    const FScreenEdit clipped = [](FFieldScreen& s)
    {
        s.AreaX = 16;
        s.AreaY = 8;
        s.AreaWidth = 288;
        s.AreaHeight = 208;
    };
    // Holds clipped by reference, which works because both are locals of this test and the cases
    // are finished before it returns.
    const FScreenEdit optionOn = [&](FFieldScreen& s)
    {
        clipped(s);
        s.HighResolutionStill = true;
    };
    RunScreenCases({
        {"0: the 1,280 x 512 fill, noted, and the 640 x 224 area",
         "HiResStill",
         {Imm(0)},
         clipped,
         [](FFieldScreen& s)
         {
             // The fill covers the kept area completely, so it clears BlendHidden just as a
             // VramCopyOrClear fill there would.
             s.Requests = {Request(1, 0, 0, 1280, 512)};
             s.BlendHidden = false;
             s.AreaX = 0;
             s.AreaY = 0;
             s.AreaWidth = 640;
             s.AreaHeight = 224;
             // A separate flag from HighResolutionStill, which options 1 and 2 switch; option 0
             // does not touch that one.
             s.HighResolution = true;
         }},
        {"1: the option on",
         "HiResStill",
         {Imm(1)},
         clipped,
         [](FFieldScreen& s) { s.HighResolutionStill = true; }},
        {"2: the option off",
         "HiResStill",
         {Imm(2)},
         optionOn,
         [](FFieldScreen& s) { s.HighResolutionStill = false; }},
        {"3 changes nothing", "HiResStill", {Imm(3)}, optionOn, {}},
        {"-1 changes nothing", "HiResStill", {Var(MinusOne)}, optionOn, {}},
    });
}

TEST(FieldLightingOpcodesTest, SkyboxOpcodesFillTheBackdropSettings)
{
    RunScreenCases({
        {"params: w3 0 stores 1, the fifth value 0",
         "SkyboxParams",
         {0xFFF0, 600, 0, 0x1234, 481, 2, 0xFFFF},
         [](FFieldScreen& s) { s.Backdrop.PaletteX = 77; },
         [](FFieldScreen& s)
         {
             FBackdropSettings& b = s.Backdrop;
             // The word 0xFFF0 is read as signed 16 bits, giving -16.
             b.TextureX = -16;
             b.TextureY = 600;
             // A width of 0 is replaced by 1; the next case shows that a width of 5 is stored as
             // it is.
             b.Width = 1;
             b.Height = 0x1234;
             // No operand feeds PaletteX: the fifth of the seven goes to PaletteY. The case
             // presets 77 so that the stored 0 can be told from a field never written.
             b.PaletteX = 0;
             b.PaletteY = 481;
             b.ColourDepth = 2;
             b.TurnFactor = 0xFFFF;
         }},
        {"params: w3 kept",
         "SkyboxParams",
         {1, 2, 5, 4, 6, 7, 8},
         {},
         [](FFieldScreen& s)
         {
             // PaletteX is not listed because the 0 the opcode stores must already match the
             // default screen.
             FBackdropSettings& b = s.Backdrop;
             b.TextureX = 1;
             b.TextureY = 2;
             b.Width = 5;
             b.Height = 4;
             b.PaletteY = 6;
             b.ColourDepth = 7;
             b.TurnFactor = 8;
         }},
        {"colours: low bytes, the bands, the backdrop on",
         "SkyboxColors",
         {Imm(0x1AB), Imm(2), Imm(3), Imm(4), Imm(5), Imm(6), Imm(7), Imm(8), Var(MinusOne), Imm(256),
          Var(UnsignedMax), Imm(100)},
         {},
         [](FFieldScreen& s)
         {
             FBackdropSettings& b = s.Backdrop;
             b.ColourA = {0xAB, 2, 3};
             b.ColourB = {4, 5, 6};
             b.ColourC = {7, 8, 0xFF};
             // The last three operands are not cut to bytes as the nine colour channels are: 256
             // and 65,535 arrive whole.
             b.GroundScale = 256;
             b.DistanceScale = 65535;
             b.DistanceStart = 100;
             // Switched on by the opcode itself, with no operand for it.
             b.On = 1;
         }},
        {"horizon: the second operand into the third word",
         "SkyboxHorizon",
         {Imm(100), Imm(-200), Var(UnsignedMax)},
         {},
         [](FFieldScreen& s) {
             // The second and third operands change places: -200 goes last and 65,535 into the
             // middle, where it is kept unsigned.
             s.Backdrop.Horizon = {100, 65535, -200};
         }},
    });
}

TEST(FieldLightingOpcodesTest, SceneryDriftAndScroll)
{
    // A starting mode that none of the drift cases produces, so a missing write shows, and one
    // with bit 7 clear, so the scroll case can show that bit being set.
    const FScreenEdit mode5 = [](FFieldScreen& s) { s.SceneryScrollMode = 0x05; };
    // Drift stores the low byte of the operand minus 128, replacing the whole mode: 130 gives 2, 0
    // gives 0x80 and 127 gives 0xFF. SetUnusedWords still has to step over its six words, which
    // the pc check confirms.
    RunScreenCases({
        {"drift 130 is mode 2",
         "SetSceneryDriftMode",
         {Imm(130)},
         mode5,
         [](FFieldScreen& s) { s.SceneryScrollMode = 2; }},
        {"drift 0 is the byte of -128",
         "SetSceneryDriftMode",
         {Imm(0)},
         mode5,
         [](FFieldScreen& s) { s.SceneryScrollMode = 0x80; }},
        {"drift 127 is the byte of -1",
         "SetSceneryDriftMode",
         {Imm(127)},
         mode5,
         [](FFieldScreen& s) { s.SceneryScrollMode = 0xFF; }},
        {"scroll: (first, third, second), bit 7 set beside the mode",
         "SetSceneryScroll",
         {Imm(1), Imm(-2), Imm(3)},
         mode5,
         [](FFieldScreen& s)
         {
             s.SceneryScroll = {1, 3, -2};
             // Scroll adds to the mode instead of replacing it: 0x05 with 0x80 set gives 0x85.
             s.SceneryScrollMode = 0x85;
         }},
        {"unused words change nothing", "SetUnusedWords", {0xFFFF, 1, 2, 3, 4, 5}, mode5, {}},
    });
}

} // namespace
} // namespace Varnoth
