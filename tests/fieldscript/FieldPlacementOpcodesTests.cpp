/*
 * Runs single field-script instructions that place, jump or walk an actor, and checks the pc,
 * position, flags, layer and fault each one leaves behind. A fixture puts actor 0 on a small
 * stacked walkmesh and executes one instruction per call, so a test can look at the state between
 * the frames of a jump or move. Jumps and moves come in two parts: a set-up instruction computes a
 * step count and a step per axis, and a continuation right behind it repeats on its own pc until
 * the steps are used up, then lands. Both parts share the script's step counter and walk-start
 * slots, so most tests run set-up first and a few fill those slots by hand. Expected values are
 * worked out in 16.16 fixed point, including where the 32-bit arithmetic wraps.
 */
#include "core/field/FieldMovement.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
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
using Support::Var;

using FieldScriptTest::Assemble;

constexpr std::uint32_t ScriptPlaced = ActorControl::HeldWithAnimation;      // control bit 16
constexpr std::uint32_t FixedHeight = ActorControl::FixedHeight;             // control bit 18
constexpr std::uint32_t FollowsFloor = ActorControl::OnFloorLatch;           // control bit 22
constexpr std::uint32_t KeepsAnimation = ActorControl::NoAutomaticAnimation; // control bit 25
constexpr std::uint32_t FreePoint = ActorStatus::HeldFollowsRequests;        // status bit 21
// Serves as the wrapped result of sums that pass the top of the 32-bit range, as an extreme
// starting coordinate, and as the fault argument when two squares of 0x40000000 add up to
// 0x80000000.
constexpr std::int32_t MostNegative = std::numeric_limits<std::int32_t>::min();

using FOperands = std::vector<Support::FScriptOperand>;

// One actor with a sprite (unless told otherwise) on a map of the given walkmesh, running the code one
// instruction a call from pc 0.
struct FPlacedActor
{
    // The walkmesh is optional so that a test can run with no map at all, and the sprite so that a
    // test can reach the fault for an actor that has none. By default the map has two layers,
    // which makes layer 2 the first one missing.
    explicit FPlacedActor(const FBytes& code,
                          std::optional<FWalkmesh> walkmesh = Support::MakeStackedWalkmesh(2),
                          bool withSprite = true)
        : Field(1, code, {})
    {
        Field.WithModels().WithArctangentTable();
        if (walkmesh)
            Field.WithWalkmesh(std::move(*walkmesh));
        if (withSprite)
            Field.Models.CreateSprite(FActorSpriteRequest{});
        // The current actor and the current script must both refer to slot 0 before the first
        // step, because the run call takes no actor: it works on whatever the state names as
        // current.
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        Script().SetPc(0);
        Record().Flags |= FieldActorDrawnBySystem;
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[0]; }
    FFieldActor& Record() { return Field.State->Actors[0]; }
    FSprite* Sprite() { return Field.Models.SpriteOf(0); }
    std::uint16_t Pc() { return Script().Pc(); }
    // Takes a byte address as the script operands do and halves it to index 16-bit words, so 0x40
    // is element 32. Tests that use Var(0x40) fill this word before stepping.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }
    // Expects 16.16 values, so whole units must go through Fixed first. The order is x, y, z,
    // while the script operands run x, z, y. Only the script's position is written; the actor
    // record and the sprite keep theirs until an instruction moves the actor.
    void PlaceAt(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        Script().SetPosition(0, x);
        Script().SetPosition(1, y);
        Script().SetPosition(2, z);
    }
    std::array<std::int32_t, 3> Position()
    {
        return {Script().Position(0), Script().Position(1), Script().Position(2)};
    }
    // The walk-start slots hold the displacement of one step while a jump or move is under way. A
    // set-up fills them and each continuation adds them to the position, so reading them here
    // shows the set-up's division before anything has moved.
    std::array<std::int32_t, 3> StepDelta()
    {
        return {Script().WalkStart(0), Script().WalkStart(1), Script().WalkStart(2)};
    }
    std::uint16_t WaitCounter() { return RunningWaitCounter(Script()); }

    Support::FFieldStateFixture Field;
};

// Tables give positions in whole units; this turns them into the 16.16 form that Position()
// returns.
std::array<std::int32_t, 3> FixedTriple(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return {Fixed(x), Fixed(y), Fixed(z)};
}

// The trailing Hang gives the pc a real instruction to rest on once the tested one has finished,
// so an advance by the instruction's length still lies inside the bytecode.
FBytes OneInstruction(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Hang");
    return Assemble(code);
}

// Takes the expected advance from the decoder instead of writing it out, so the decoder's length
// and the handler's pc change are checked against each other. The continuations that wait must
// leave the pc at 0.
TEST(FieldPlacementOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsLengthOrWaits)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Waits; // a continuation with steps left stays on itself
    };
    const FCase cases[] = {
        {"SetPosition", {Imm(0), Imm(0)}, false},
        {"SetPositionLayer", {Imm(0), Imm(0), 0}, false},
        {"SetWalkmeshLayer", {0}, false},
        {"SetPosition3D", {0, 0, 0}, false},
        {"SetPositionXYZ", {Imm(0), Imm(0), Imm(0)}, false},
        {"SetHeight", {Imm(0)}, false},
        {"FollowFloor", {}, false},
        {"SetMoveBounds", {Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0)}, false},
        {"FreeMoveBounds", {}, false},
        {"JumpTo", {0, Imm(0), Imm(0), Imm(0), Imm(0)}, false},
        {"JumpTo", {15}, false},
        {"JumpTo", {3}, true},
        {"MoveTo", {0, Imm(0), Imm(0), Imm(0)}, false},
        {"MoveTo", {1}, true},
        {"MoveToTimed", {0, Imm(0), Imm(0), Imm(0)}, false},
        {"MoveToTimed", {1, Imm(5)}, true},
    };
    for (const FCase& c : cases)
    {
        const FBytes code = OneInstruction(c.Mnemonic, c.Operands);
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
        // Fatal because the decoded length is read further down; going on with an empty optional
        // would be undefined behaviour.
        ASSERT_TRUE(decoded.has_value()) << c.Mnemonic;
        FPlacedActor actor(code, Support::MakeStackedWalkmesh(1));
        // One step of one is left for the continuations. A continuation at pc 0 has no set-up in
        // front of it, which is harmless here as long as steps remain; with the steps used up the
        // same placement is a fault, as a later test checks.
        actor.Script().SetStepsTotal(1);
        // A jump counts its steps upwards to the total, a move counts its steps down to zero. One
        // remaining step is therefore counter 0 of 1 for JumpTo but counter 1 for the moves. The
        // std::string makes this a comparison of text, where two const char pointers would be
        // compared by address.
        actor.Script().SetStepCounter(c.Mnemonic == std::string("JumpTo") ? 0 : 1);
        // The braces widen the fault kind to int, since a stream would print an 8-bit value as a
        // character.
        EXPECT_EQ(actor.Step(), std::nullopt) << c.Mnemonic << " fault " << int{actor.State().Fault.Kind};
        EXPECT_EQ(actor.Pc(), c.Waits ? 0u : decoded->Length) << c.Mnemonic << " " << c.Operands.size();
    }
}

TEST(FieldPlacementOpcodesTest, PlacementsOnTheWalkmesh)
{
    // Two layers over the square -1000..1000: layer 0 at y = -100, layer 1 at y = -300. The actor stands at
    // (7, 8, 9) on layer 0, placed by script at a free point; variable 0x40 holds 300.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        // The layer is compared again after the run, because the instructions that take a layer
        // store it before they look for its floor. A missing layer therefore leaves the new number
        // behind although position and floor height stay as they were.
        std::int16_t LayerBefore;
        bool WithWalkmesh;
        std::uint16_t Pc;
        EFieldFault Fault;
        std::int32_t FaultArgument;
        std::array<std::int32_t, 3> Position; // whole units
        std::int16_t Layer;
        std::int16_t FloorHeight;
        // True for the two placements that put the actor back on the floor, SetPosition and
        // SetPositionLayer. SetWalkmeshLayer and SetPosition3D leave both marks of a script
        // placement set, as does any instruction that faults.
        bool ScriptPlacementCleared;
        bool AtFixedHeight;
    };
    // In the cases that succeed, y and the floor height agree: both come from the layer's floor,
    // or both from the third operand of SetPosition3D. That one reads x, z, y, so 100, -200, 40
    // ends at (100, 40, -200). It needs an existing layer even though its height is fixed, which
    // the last case shows with layer 3 on a two-layer map.
    const FCase cases[] = {
        {"SetPosition on the actor's layer",
         "SetPosition",
         {Imm(100), Imm(-200)},
         0,
         true,
         6,
         EFieldFault::None,
         0,
         {100, -100, -200},
         0,
         -100,
         true,
         false},
        {"SetPosition from a variable",
         "SetPosition",
         {Var(0x40), Imm(5)},
         1,
         true,
         6,
         EFieldFault::None,
         0,
         {300, -300, 5},
         1,
         -300,
         true,
         false},
        {"SetPosition on a negative layer",
         "SetPosition",
         {Imm(100), Imm(-200)},
         -1,
         true,
         0,
         EFieldFault::LayerMissing,
         -1,
         {7, 8, 9},
         -1,
         8,
         false,
         false},
        {"SetPosition without a walkmesh",
         "SetPosition",
         {Imm(100), Imm(-200)},
         0,
         false,
         0,
         EFieldFault::FloorNotOnWalkmesh,
         0,
         {7, 8, 9},
         0,
         8,
         false,
         false},
        {"SetPositionLayer onto layer 1",
         "SetPositionLayer",
         {Imm(100), Imm(-200), 1},
         0,
         true,
         7,
         EFieldFault::None,
         0,
         {100, -300, -200},
         1,
         -300,
         true,
         false},
        {"SetPositionLayer past the layers keeps the new layer",
         "SetPositionLayer",
         {Imm(100), Imm(-200), 4},
         0,
         true,
         0,
         EFieldFault::LayerMissing,
         4,
         {7, 8, 9},
         4,
         8,
         false,
         false},
        {"SetWalkmeshLayer under the actor",
         "SetWalkmeshLayer",
         {1},
         0,
         true,
         2,
         EFieldFault::None,
         0,
         {7, -300, 9},
         1,
         -300,
         false,
         false},
        {"SetWalkmeshLayer past the layers",
         "SetWalkmeshLayer",
         {2},
         0,
         true,
         0,
         EFieldFault::LayerMissing,
         2,
         {7, 8, 9},
         2,
         8,
         false,
         false},
        {"SetPosition3D at a fixed height",
         "SetPosition3D",
         {100, -200, 40},
         0,
         true,
         7,
         EFieldFault::None,
         0,
         {100, 40, -200},
         0,
         40,
         false,
         true},
        {"SetPosition3D past the layers",
         "SetPosition3D",
         {100, -200, 40},
         3,
         true,
         0,
         EFieldFault::LayerMissing,
         3,
         {7, 8, 9},
         3,
         8,
         false,
         false},
    };
    for (const FCase& c : cases)
    {
        FPlacedActor actor(OneInstruction(c.Mnemonic, c.Operands),
                           c.WithWalkmesh ? std::optional<FWalkmesh>(Support::MakeStackedWalkmesh(2))
                                          : std::nullopt);
        FFieldActorScript& script = actor.Script();
        actor.PlaceAt(Fixed(7), Fixed(8), Fixed(9));
        // Matches the starting y of 8 and no layer's floor, so a faulting case can show that the
        // floor height was not written.
        script.SetFloorHeight(8);
        script.SetLayer(c.LayerBefore);
        // Both marks are set before the run; otherwise the checks that an instruction clears them
        // would pass without it doing anything.
        script.SetControlFlags(ScriptPlaced);
        script.SetStatusFlags(FreePoint);
        actor.Word(0x40) = 300;

        const std::optional<std::uint16_t> faultPc = actor.Step();
        EXPECT_EQ(faultPc.has_value(), c.Fault != EFieldFault::None) << c.Name;
        // A fault leaves the pc on the failing instruction, at 0 here, and its argument names the
        // layer that was asked for: -1, 0, 2, 3 or 4 in the table. A missing walkmesh and a
        // missing layer are different kinds.
        EXPECT_EQ(actor.State().Fault.Kind, static_cast<std::uint8_t>(c.Fault)) << c.Name;
        EXPECT_EQ(actor.State().Fault.Argument, c.FaultArgument) << c.Name;
        EXPECT_EQ(actor.Pc(), c.Pc) << c.Name;
        EXPECT_EQ(actor.Position(), FixedTriple(c.Position[0], c.Position[1], c.Position[2])) << c.Name;
        EXPECT_EQ(script.Layer(), c.Layer) << c.Name;
        EXPECT_EQ(script.FloorHeight(), c.FloorHeight) << c.Name;
        EXPECT_EQ(script.ControlFlags() & ScriptPlaced, c.ScriptPlacementCleared ? 0u : ScriptPlaced)
            << c.Name;
        EXPECT_EQ(script.StatusFlags() & FreePoint, c.ScriptPlacementCleared ? 0u : FreePoint) << c.Name;
        EXPECT_EQ((script.ControlFlags() & FixedHeight) != 0, c.AtFixedHeight) << c.Name;
        // Height is the separate fixed-height slot. Only the successful SetPosition3D fills it,
        // with its operand 40; a placement on a floor leaves it at 0 even though the floor height
        // changes.
        EXPECT_EQ(script.Height(), c.AtFixedHeight ? 40 : 0) << c.Name;
    }
}

TEST(FieldPlacementOpcodesTest, SetPositionXYZPutsTheActorAtAFreePointOffTheWalkmesh)
{
    // No walkmesh: nothing is tested against one. Operands x, z, y; the sprite follows when there is one.
    for (const bool withSprite : {true, false})
    {
        FPlacedActor actor(OneInstruction("SetPositionXYZ", {Imm(-1200), Var(0x40), Imm(35)}), std::nullopt,
                           withSprite);
        // Variables are read as signed words: 0xFFFE becomes z = -2, not 65534. The variable is
        // the second operand, so it also shows that z comes before y.
        actor.Word(0x40) = 0xFFFE; // signed: -2
        actor.Script().SetLayer(2);
        EXPECT_EQ(actor.Step(), std::nullopt) << withSprite;
        EXPECT_EQ(actor.Pc(), 9) << withSprite;
        EXPECT_EQ(actor.Position(), FixedTriple(-1200, 35, -2)) << withSprite;
        // The actor record stores whole units while the script and the sprite store 16.16, so the
        // same place is -1200 here and Fixed(-1200) in the other two. The record is updated with
        // or without a sprite.
        EXPECT_EQ(actor.Record().Position, (FLongVector{-1200, 35, -2})) << withSprite;
        // Compares the whole flag word, so setting any further control bit would fail here. The
        // layer, set to 2 beforehand, must survive as well, since no floor is looked up.
        EXPECT_EQ(actor.Script().ControlFlags(), ScriptPlaced) << withSprite;
        EXPECT_EQ(actor.Script().StatusFlags(), FreePoint) << withSprite;
        EXPECT_EQ(actor.Script().Layer(), 2) << withSprite;
        if (withSprite)
        {
            EXPECT_EQ(actor.Sprite()->X, Fixed(-1200));
            EXPECT_EQ(actor.Sprite()->Y, Fixed(35));
            EXPECT_EQ(actor.Sprite()->Z, Fixed(-2));
        }
    }
}

// SetHeight adds the fixed-height bit and leaves the floor-following bit as it finds it.
// FollowFloor goes the other way and swaps the two: it clears the fixed height, sets the latch and
// keeps y. The stray bit 1 in its case shows that unrelated control bits are preserved.
TEST(FieldPlacementOpcodesTest, FixedHeightAndFollowingTheFloor)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint32_t ControlBefore;
        std::int32_t YBefore; // 16.16
        std::uint16_t Pc;
        std::uint32_t Control;
        std::int32_t Y;
        // Unsigned storage of a signed height: -50 is kept as 0x10000 - 50 = 0xFFCE, while the
        // floor height holds the same value as -50.
        std::uint16_t Height;
        std::int16_t FloorHeight;
    };
    const FCase cases[] = {
        {"SetHeight below zero",
         "SetHeight",
         {Imm(-50)},
         0,
         Fixed(12),
         4,
         FixedHeight,
         Fixed(-50),
         0xFFCE,
         -50},
        {"SetHeight from a variable",
         "SetHeight",
         {Var(0x40)},
         FollowsFloor,
         Fixed(12),
         4,
         FollowsFloor | FixedHeight,
         Fixed(90),
         90,
         90},
        // y = -70.5: the integer part rounds down.
        {"FollowFloor",
         "FollowFloor",
         {},
         FixedHeight | 1,
         Fixed(-70) - 0x8000,
         1,
         FollowsFloor | 1,
         Fixed(-70) - 0x8000,
         0,
         -71},
    };
    for (const FCase& c : cases)
    {
        FPlacedActor actor(OneInstruction(c.Mnemonic, c.Operands));
        actor.Word(0x40) = 90;
        actor.Script().SetControlFlags(c.ControlBefore);
        actor.Script().SetPosition(1, c.YBefore);
        // A height other than 0 beforehand, so that FollowFloor resetting it to 0 is visible.
        actor.Script().SetHeight(40);
        EXPECT_EQ(actor.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(actor.Pc(), c.Pc) << c.Name;
        EXPECT_EQ(actor.Script().ControlFlags(), c.Control) << c.Name;
        EXPECT_EQ(actor.Script().Position(1), c.Y) << c.Name;
        EXPECT_EQ(actor.Script().Height(), c.Height) << c.Name;
        EXPECT_EQ(actor.Script().FloorHeight(), c.FloorHeight) << c.Name;
    }
}

// The bounds and the switch that enables them are separate. Setting them stores eight signed words
// in operand order and raises bit 0x1000 of the texture bits; freeing them lowers that bit and
// leaves the eight words in place, which the last check confirms on bound 7.
TEST(FieldPlacementOpcodesTest, MoveBoundsAreSetAndFreed)
{
    Support::FScriptAssembler code;
    code.Emit("SetMoveBounds",
              {Imm(-10), Imm(20), Var(0x40), Imm(40), Imm(-50), Imm(60), Imm(70), Imm(-32768)})
        .Emit("FreeMoveBounds")
        .Emit("Hang");
    FPlacedActor actor(Assemble(code));
    actor.Word(0x40) = 0xFFFF; // signed: -1
    // Fills the three bits above 0x1000, so the step to 0xF000 and back to 0xE000 proves that both
    // instructions change a single bit and keep its neighbours.
    actor.Script().SetTextureBits(0xE000);
    EXPECT_EQ(actor.Step(), std::nullopt);
    EXPECT_EQ(actor.Pc(), 18);
    EXPECT_EQ(actor.Script().TextureBits(), 0xF000u);
    const std::array<std::int16_t, 8> bounds = {-10, 20, -1, 40, -50, 60, 70, -32768};
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(actor.Script().MoveBounds(i), bounds[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(actor.Step(), std::nullopt);
    EXPECT_EQ(actor.Pc(), 20);
    EXPECT_EQ(actor.Script().TextureBits(), 0xE000u);
    EXPECT_EQ(actor.Script().MoveBounds(7), -32768);
}

// With c the step count, the vertical speed is dy / c - (c x gravity) / 2 and a horizontal step is
// the distance on that axis over c + 1. The extra share is covered by the landing, which puts the
// actor on the target. Form 0 takes c from n with 0 raised to 1, form 1 divides the horizontal
// distance by n, form 2 takes the root of |y + n|, and form 0x80 reads y as a layer number and
// aims at that layer's floor.
TEST(FieldPlacementOpcodesTest, JumpSetUps)
{
    // JumpTo b x z y n; the actor at (0, 0, 0) unless the case says otherwise. Layer 1 of the map lies at
    // y = -300.
    struct FCase
    {
        const char* Name;
        std::int64_t Form;
        std::int64_t X, Z, Y, N;
        std::int32_t Gravity;
        std::int32_t ActorX, ActorY; // 16.16
        // The signed step count as a 16-bit word: 0xFFFD is -3 and 0xFFFF is -1. Negative counts
        // are accepted by the set-up and flow into the divisions.
        std::uint16_t StepsTotal;
        std::int32_t SpeedY;
        std::int32_t StepX, StepZ;
        std::int16_t Layer;
    };
    const FCase cases[] = {
        // c = 1: speed 20 x 65536 - 0x2000 / 2; steps of a half.
        {"b 0, n 0: one step", 0, 10, 30, 20, 0, 0x2000, 0, 0, 1, 1306624, 327680, 983040, 0},
        // dy = -10 x 65536 from y = 10: -163840 - (4 x 0x1000) / 2.
        {"b 0, n 4", 0, 50, -50, 0, 4, 0x1000, 0, Fixed(10), 4, -172032, 655360, -655360, 0},
        // c = -3: dy 0 - (-3 x 0x1000) / 2, the steps over c + 1 = -2.
        {"b 0, n negative", 0, 10, 0, 0, -3, 0x1000, 0, 0, 0xFFFD, 6144, -327680, 0, 0},
        // The distance 60 over n = 10; the steps over c + 1 = 7.
        {"b 1: the distance over n", 1, 36, 48, 0, 10, 0, 0, 0, 6, 0, 337042, 449389, 0},
        // 5 / 10 = 0 is taken as 1.
        {"b 1: a distance below n is one step", 1, 3, 4, 0, 10, 0, 0, 0, 1, 0, 98304, 131072, 0},
        // 50 / 0 = -1; the steps over c + 1 = 0 give -1; dy / -1 - (-0x2000) / 2.
        {"b 1, n 0: the console's division by zero", 1, 30, 40, 20, 0, 0x2000, 0, 0, 0xFFFF, -1306624, -1, -1,
         0},
        // The root of |50 + 50| = 10: 50 x 65536 / 10 - (10 x 0x4000) / 2.
        {"b 2: the root of the rise", 2, 0, 0, 50, 50, 0x4000, 0, 0, 10, 245760, 0, 0, 0},
        {"b 2: a fall takes its magnitude", 2, 0, 0, -30, -70, 0x4000, 0, 0, 10, -278528, 0, 0, 0},
        // Onto layer 1's floor at -300 in two steps.
        {"b 0x80: the floor of layer y", 0x80, 100, 100, 1, 2, 0x2000, 0, 0, 2, -9838592, 2184533, 2184533,
         1},
        // 32767 x 0x10000000 wraps to 0xF0000000; 32767 x 65536 - 0x80000000 wraps to -65536.
        {"c x G and the steps wrap", 0, 32767, 0, 0, 32767, 0x10000000, MostNegative, 0, 32767, 134217728, -2,
         0, 0},
    };
    for (const FCase& c : cases)
    {
        FPlacedActor actor(OneInstruction("JumpTo", {c.Form, Imm(c.X), Imm(c.Z), Imm(c.Y), Imm(c.N)}));
        FSprite& sprite = *actor.Sprite();
        sprite.Gravity = c.Gravity;
        actor.PlaceAt(c.ActorX, c.ActorY, 0);
        // A leftover count, to show that the set-up restarts it at 0. A counter that was not reset
        // would make the continuation land too early.
        actor.Script().SetStepCounter(7);
        EXPECT_EQ(actor.Step(), std::nullopt) << c.Name;
        // A jump's set-up ends the actor's run for this frame, so the first step comes with the
        // next one. A move's set-up does not yield.
        EXPECT_TRUE(actor.State().Yield) << c.Name;
        EXPECT_EQ(actor.Pc(), 11) << c.Name;
        EXPECT_EQ(actor.Script().StepsTotal(), c.StepsTotal) << c.Name;
        EXPECT_EQ(actor.Script().StepCounter(), 0) << c.Name;
        EXPECT_EQ(sprite.SpeedY, c.SpeedY) << c.Name;
        EXPECT_EQ(actor.StepDelta(), (std::array<std::int32_t, 3>{c.StepX, 0, c.StepZ})) << c.Name;
        EXPECT_EQ(actor.Script().Layer(), c.Layer) << c.Name;
        // The actor counts as placed by script from the set-up on, and keeps that mark until the
        // landing or the closing form 15 clears it.
        EXPECT_EQ(actor.Script().ControlFlags() & ScriptPlaced, ScriptPlaced) << c.Name;
    }
}

// A set-up must make its checks before it writes anything: the steps, the counters, the layer and
// the sprite's speed all keep the values given below. This differs from SetPositionLayer, where a
// missing layer is stored before the fault; here the layer stays 0.
TEST(FieldPlacementOpcodesTest, JumpSetUpsThatFailMoveNothing)
{
    struct FCase
    {
        const char* Name;
        std::int64_t Form;
        std::int64_t X, Z, Y;
        bool WithSprite;
        EFieldFault Fault;
        std::int32_t Argument;
    };
    const FCase cases[] = {
        {"a layer the map lacks", 0x80, 100, 100, 2, true, EFieldFault::FloorNotOnWalkmesh, 2},
        {"a negative layer", 0x80, 100, 100, -1, true, EFieldFault::FloorNotOnWalkmesh, -1},
        // Differences of -32768 from (1, 3): (-32768)^2 twice is 0x80000000.
        {"a distance past the table", 1, -32767, -32765, 0, true, EFieldFault::SquareRootOutsideTable,
         MostNegative},
        {"no sprite", 0, 10, 10, 0, false, EFieldFault::ActorHasNoSprite, 0},
    };
    for (const FCase& c : cases)
    {
        FPlacedActor actor(OneInstruction("JumpTo", {c.Form, Imm(c.X), Imm(c.Z), Imm(c.Y), Imm(1)}),
                           Support::MakeStackedWalkmesh(2), c.WithSprite);
        FFieldActorScript& script = actor.Script();
        actor.PlaceAt(Fixed(1), Fixed(2), Fixed(3));
        // Distinct values 5, 6 and 7 per axis, so a write to any one of the three slots shows up.
        for (std::int32_t axis = 0; axis < 3; ++axis)
            script.SetWalkStart(axis, 5 + axis);
        script.SetStepsTotal(9);
        script.SetStepCounter(4);
        if (c.WithSprite)
            actor.Sprite()->SpeedY = 77;
        EXPECT_EQ(actor.Step(), std::uint16_t{0}) << c.Name;
        EXPECT_EQ(actor.State().Fault.Kind, static_cast<std::uint8_t>(c.Fault)) << c.Name;
        EXPECT_EQ(actor.State().Fault.Argument, c.Argument) << c.Name;
        EXPECT_EQ(actor.Pc(), 0) << c.Name;
        EXPECT_EQ(actor.Position(), FixedTriple(1, 2, 3)) << c.Name;
        EXPECT_EQ(actor.StepDelta(), (std::array<std::int32_t, 3>{5, 6, 7})) << c.Name;
        EXPECT_EQ(script.StepsTotal(), 9) << c.Name;
        EXPECT_EQ(script.StepCounter(), 4) << c.Name;
        EXPECT_EQ(script.Layer(), 0) << c.Name;
        if (c.WithSprite)
        {
            EXPECT_EQ(actor.Sprite()->SpeedY, 77) << c.Name;
        }
    }
}

// What one run of a jump's continuation should leave. The speed is the one after gravity has been
// added, so it applies to the following frame, and the pc stays the same until the landing moves
// it on.
struct FJumpFrame
{
    std::int32_t X, Y, Z; // 16.16
    std::int32_t SpeedY;
    std::uint16_t Pc;
};

// Runs the set-up, then the continuation once a frame, and compares each frame.
void FlyJump(FPlacedActor& actor, const std::vector<FJumpFrame>& frames, const std::string& name)
{
    // A fatal failure here leaves this helper only; the calling test carries on with its own
    // checks.
    ASSERT_EQ(actor.Step(), std::nullopt) << name;
    std::int16_t counter = 0;
    for (const FJumpFrame& frame : frames)
    {
        EXPECT_EQ(actor.Step(), std::nullopt) << name << " frame " << counter;
        // The landing frame yields too, unlike the landing of a move, so the expectation holds for
        // the last entry as well.
        EXPECT_TRUE(actor.State().Yield) << name << " frame " << counter;
        EXPECT_EQ(actor.Position(), (std::array<std::int32_t, 3>{frame.X, frame.Y, frame.Z}))
            << name << " frame " << counter;
        EXPECT_EQ(actor.Sprite()->SpeedY, frame.SpeedY) << name << " frame " << counter;
        EXPECT_EQ(actor.Pc(), frame.Pc) << name << " frame " << counter;
        // The increment happens inside the check, so the messages above count frames from 0. The
        // landing advances the counter like any other frame: a jump of one step ends with 2.
        EXPECT_EQ(actor.Script().StepCounter(), ++counter) << name;
        // The record takes the integer position and the sprite the 16.16 one.
        EXPECT_EQ(actor.Record().Position, (FLongVector{frame.X >> 16, frame.Y >> 16, frame.Z >> 16}))
            << name;
        EXPECT_EQ(actor.Sprite()->X, frame.X) << name;
        EXPECT_EQ(actor.Sprite()->Y, frame.Y) << name;
        EXPECT_EQ(actor.Sprite()->Z, frame.Z) << name;
    }
}

TEST(FieldPlacementOpcodesTest, AJumpWithNoStepsTakesOneAndLandsExactly)
{
    Support::FScriptAssembler code;
    code.Emit("JumpTo", {0, Imm(10), Imm(30), Imm(20), Imm(0)}).Emit("JumpTo", {3}).Emit("Hang");
    FPlacedActor actor(Assemble(code));
    actor.Sprite()->Gravity = 0x2000;
    // Set by hand so that the landing has something to clear. Landing puts the actor back on
    // ordinary terms, without the closing form 15.
    actor.Script().SetStatusFlags(FreePoint);
    // One step of a half (x 327680, z 983040) and the vertical speed; then the landing on (10, 20, 30).
    FlyJump(actor, {{327680, 1306624, 983040, 1314816, 11}, {Fixed(10), Fixed(20), Fixed(30), 0, 13}},
            "one step");
    EXPECT_EQ(actor.Script().ControlFlags() & ScriptPlaced, 0u);
    EXPECT_EQ(actor.Script().StatusFlags() & FreePoint, 0u);
}

// Distance 40 over 3 + 1 gives the 10 units a step. y runs -98304, then -98304 - 32768 = -131072,
// then back to -98304 as the speed turns positive, and the fourth frame lands.
TEST(FieldPlacementOpcodesTest, AJumpFliesUnderGravityAndTurnsToItsSteps)
{
    // Three steps of 10 units along +z; the vertical speed starts at -(3 x 65536) / 2 and gains 65536 a
    // frame. The direction of +z is 3072, shown standing; an actor whose turning is held keeps its heading.
    for (const bool turningHeld : {false, true})
    {
        Support::FScriptAssembler code;
        code.Emit("JumpTo", {0, Imm(0), Imm(40), Imm(0), Imm(3)}).Emit("JumpTo", {3}).Emit("JumpTo", {15});
        code.Emit("Hang");
        FPlacedActor actor(Assemble(code));
        actor.Sprite()->Gravity = 0x10000;
        // With turning held, both heading and facing must come through untouched. They start at
        // different values so that copying one into the other would be noticed.
        actor.Script().SetControlFlags(turningHeld ? ActorControl::NoTurning : 0);
        actor.Script().SetHeading(0x8123);
        actor.Script().SetFacing(0x0123);
        const std::string name = turningHeld ? "turning held" : "turning";
        FlyJump(actor,
                {{0, -98304, Fixed(10), -32768, 11},
                 {0, -131072, Fixed(20), 32768, 11},
                 {0, -98304, Fixed(30), 98304, 11},
                 {0, 0, Fixed(40), 0, 13}},
                name);
        // 3072 is 0xC00 and the jump stores it with bit 0x8000 set, hence 0x8C00. A walking move
        // stores the bare 3072.
        EXPECT_EQ(actor.Script().Heading(), turningHeld ? 0x8123 : 0x8C00) << name;
        EXPECT_EQ(actor.Script().Facing(), turningHeld ? 0x0123 : 0x8C00) << name;
        // The end: pc past it.
        EXPECT_EQ(actor.Step(), std::nullopt) << name;
        EXPECT_EQ(actor.Pc(), 15) << name;
        EXPECT_EQ(actor.Script().ControlFlags() & ScriptPlaced, 0u) << name;
    }
}

TEST(FieldPlacementOpcodesTest, AJumpOntoALayerLandsOnItsFloor)
{
    // Onto layer 1 (y = -300) at (500, 500), in the square's second triangle; a map that has lost the layer
    // by the landing (a test's doing) is fault 7, the actor where its last step left it.
    for (const bool layerLost : {false, true})
    {
        Support::FScriptAssembler code;
        code.Emit("JumpTo", {0x80, Imm(500), Imm(500), Imm(1), Imm(0)}).Emit("JumpTo", {3}).Emit("Hang");
        FPlacedActor actor(Assemble(code));
        // Clears the four remembered triangles to -1, so the check after the landing tells which
        // layers were looked up. Landing fills the slot of the jump's own layer; layer 0 has to
        // stay at -1.
        for (std::int32_t layer = 0; layer < 4; ++layer)
            actor.Script().SetFloorTriangles(layer, -1);
        ASSERT_EQ(actor.Step(), std::nullopt);
        EXPECT_EQ(actor.Script().Layer(), 1);
        ASSERT_EQ(actor.Step(), std::nullopt); // the one step
        const std::array<std::int32_t, 3> stepped = actor.Position();
        if (layerLost)
            actor.Field.Walkmesh = Support::MakeStackedWalkmesh(1);
        const std::optional<std::uint16_t> faultPc = actor.Step();
        if (layerLost)
        {
            EXPECT_EQ(faultPc, std::uint16_t{11});
            EXPECT_EQ(actor.State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::FloorNotOnWalkmesh));
            EXPECT_EQ(actor.State().Fault.Argument, 1);
            EXPECT_EQ(actor.Pc(), 11);
            // The failed landing must not half-apply: position and step counter are those of the
            // last step, and the pc stays on the continuation.
            EXPECT_EQ(actor.Position(), stepped);
            EXPECT_EQ(actor.Script().StepCounter(), 1);
            continue;
        }
        EXPECT_EQ(faultPc, std::nullopt);
        EXPECT_EQ(actor.Pc(), 13);
        EXPECT_EQ(actor.Position(), FixedTriple(500, -300, 500));
        EXPECT_EQ(actor.Script().FloorTriangles(0), -1);
        EXPECT_EQ(actor.Script().FloorTriangles(1), 1);
    }
}

// Starts a continuation without a set-up by filling its slots directly. x is 0x40000000 +
// 0x40000000 = 0x80000000, the most negative value; y is 0x10000 + 0x7FFFFFFF = 0x8000FFFF; and
// the speed goes from the largest value to the smallest by adding a gravity of 1.
TEST(FieldPlacementOpcodesTest, JumpStepsWrapAsTheConsoleDoes)
{
    FPlacedActor actor(OneInstruction("JumpTo", {3}));
    FFieldActorScript& script = actor.Script();
    script.SetStepsTotal(2);
    script.SetWalkStart(0, 0x40000000);
    script.SetWalkStart(2, 0);
    actor.PlaceAt(0x40000000, 0x10000, 0);
    actor.Sprite()->SpeedY = std::numeric_limits<std::int32_t>::max();
    actor.Sprite()->Gravity = 1;
    EXPECT_EQ(actor.Step(), std::nullopt);
    EXPECT_EQ(actor.Position(), (std::array<std::int32_t, 3>{MostNegative, MostNegative + 0xFFFF, 0}));
    EXPECT_EQ(actor.Sprite()->SpeedY, MostNegative);
    EXPECT_EQ(actor.Record().Position, (FLongVector{-32768, -32768, 0}));
}

// Form 15 closes a jump by refreshing the remembered triangle of each layer the map has, where a
// landing refreshes one. Slots past the map's layers keep their -1, and with no walkmesh the
// instruction still advances and clears the placement marks without a fault.
TEST(FieldPlacementOpcodesTest, TheJumpsEndFindsTheFloorOnEveryRealLayer)
{
    struct FCase
    {
        std::size_t Layers; // 0: no walkmesh
        std::array<std::int16_t, 4> Triangles;
    };
    // At (500, 500): each layer's second triangle; a one-layer map is filled too.
    const FCase cases[] = {
        {0, {-1, -1, -1, -1}}, {1, {1, -1, -1, -1}}, {2, {1, 1, -1, -1}}, {4, {1, 1, 1, 1}}};
    for (const FCase& c : cases)
    {
        FPlacedActor actor(OneInstruction("JumpTo", {15}),
                           c.Layers != 0 ? std::optional<FWalkmesh>(Support::MakeStackedWalkmesh(c.Layers))
                                         : std::nullopt);
        FFieldActorScript& script = actor.Script();
        for (std::int32_t layer = 0; layer < 4; ++layer)
            script.SetFloorTriangles(layer, -1);
        // y is left at 0, above neither being asked nor needed: layers 0 and 1 lie at -100 and
        // -300, yet their triangles are found, so the lookup goes by x and z.
        actor.PlaceAt(Fixed(500), 0, Fixed(500));
        // Bit 1 here and bit 2 in the status flags are bystanders; comparing the whole words
        // afterwards shows that just the two placement marks were removed.
        script.SetControlFlags(ScriptPlaced | 1);
        script.SetStatusFlags(FreePoint | 2);
        EXPECT_EQ(actor.Step(), std::nullopt) << c.Layers;
        EXPECT_EQ(actor.Pc(), 2) << c.Layers;
        for (std::int32_t layer = 0; layer < 4; ++layer)
            EXPECT_EQ(script.FloorTriangles(layer), c.Triangles[static_cast<std::size_t>(layer)])
                << c.Layers << " layer " << layer;
        EXPECT_EQ(script.ControlFlags(), 1u) << c.Layers;
        EXPECT_EQ(script.StatusFlags(), 2u) << c.Layers;
    }
}

// When its steps are used up, a continuation depends on the set-up directly in front of it, 11
// bytes for JumpTo and 9 for the moves. Offsets 10 and 8 are one byte short of that, and 0 leaves
// no room at all.
TEST(FieldPlacementOpcodesTest, ContinuationsWithoutRoomForTheirSetUpAreFault6)
{
    // The continuation at the bytecode's start or just short of its set-up's length, its steps used up.
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t At;
    };
    const FCase cases[] = {
        {"JumpTo", {3}, 0},
        {"JumpTo", {3}, 10},
        {"MoveTo", {1}, 0},
        {"MoveTo", {1}, 8},
        {"MoveToTimed", {1, Imm(4)}, 0},
        {"MoveToTimed", {1, Imm(4)}, 8},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // The filler only occupies space. The pc is set past it before the run, so none of these
        // bytes is executed.
        code.Raw(FBytes(c.At, 0x0E)).Emit(c.Mnemonic, c.Operands).Emit("Hang");
        FPlacedActor actor(Assemble(code));
        actor.Script().SetPc(c.At);
        actor.PlaceAt(Fixed(1), Fixed(2), Fixed(3));
        // A count already running, which must still be 6 after the fault. For the timed move this
        // also shows that its own limit of 4 was not loaded.
        SetRunningWaitCounter(actor.Script(), 6);
        EXPECT_EQ(actor.Step(), c.At) << c.Mnemonic << " at " << c.At;
        EXPECT_EQ(actor.State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::ReadPastBytecode))
            << c.Mnemonic;
        EXPECT_EQ(actor.State().Fault.Argument, c.At) << c.Mnemonic;
        EXPECT_EQ(actor.Pc(), c.At) << c.Mnemonic;
        EXPECT_EQ(actor.Position(), FixedTriple(1, 2, 3)) << c.Mnemonic;
        EXPECT_EQ(actor.WaitCounter(), 6) << c.Mnemonic;
        EXPECT_EQ(actor.Script().StepCounter(), 0) << c.Mnemonic;
    }
}

// A larger speed value means a slower actor, since it divides a constant. The distance 3932160
// over 524288 a frame is 7.5, cut to 7 steps, and 3932160 / 7 is cut to 561737. Seven steps reach
// 3932159, so the landing has to set the target itself.
TEST(FieldPlacementOpcodesTest, AMoveStepsAtTheWalkingSpeedAndLandsOnItsTarget)
{
    // Speed 128: 0x4000000 / 128 = 8 units a frame; 60 units along +z take 7 steps of 561737 (7 short of
    // 60 x 65536 by 1), heading 3072.
    Support::FScriptAssembler code;
    code.Emit("MoveTo", {0, Imm(0), Imm(60), Imm(0)}).Emit("MoveTo", {1}).Emit("Hang");
    FPlacedActor actor(Assemble(code));
    FFieldActorScript& script = actor.Script();
    script.SetSpeed(128);
    // 255 stands for no override, so the move uses the walking animation, 1; the stop animation 7
    // follows at the landing.
    script.SetAnimOverride(255);
    script.SetStopAnimation(7);
    ASSERT_EQ(actor.Step(), std::nullopt);
    // A move's set-up does not end the run, so script execution can reach the continuation without
    // giving up a frame.
    EXPECT_FALSE(actor.State().Yield);
    EXPECT_EQ(actor.Pc(), 9);
    EXPECT_EQ(script.StepCounter(), 7);
    EXPECT_EQ(actor.StepDelta(), (std::array<std::int32_t, 3>{0, 0, 561737}));
    EXPECT_EQ(script.Heading(), 3072);
    EXPECT_EQ(script.Facing(), 3072);
    EXPECT_EQ(script.ControlFlags() & ScriptPlaced, ScriptPlaced);
    EXPECT_EQ(actor.WaitCounter(), IdleWaitCounter);
    EXPECT_EQ(script.Animation(), 1);
    EXPECT_EQ(actor.Sprite()->AnimationStarts, 1u);
    EXPECT_EQ(actor.Sprite()->MoveDirection, 3072);
    for (std::int32_t frame = 1; frame <= 7; ++frame)
    {
        ASSERT_EQ(actor.Step(), std::nullopt) << frame;
        EXPECT_TRUE(actor.State().Yield) << frame;
        EXPECT_EQ(actor.Pc(), 9) << frame;
        EXPECT_EQ(actor.Position(), (std::array<std::int32_t, 3>{0, 0, 561737 * frame})) << frame;
        EXPECT_EQ(script.MoveStep(2), 561737) << frame;
        EXPECT_EQ(script.StepCounter(), 7 - frame) << frame;
        // The wait counter falls by one a frame in an untimed move as well, starting from its idle
        // value, and the landing restores it. If it were left lowered, the next instruction that
        // uses it would take it for a count in progress.
        EXPECT_EQ(actor.WaitCounter(), IdleWaitCounter - frame) << frame;
        EXPECT_EQ(actor.Sprite()->Z, 561737 * frame) << frame;
    }
    ASSERT_EQ(actor.Step(), std::nullopt);
    // Landing costs no frame: the run that finds the counter at 0 snaps to the target, passes the
    // pc on and does not yield.
    EXPECT_FALSE(actor.State().Yield);
    EXPECT_EQ(actor.Pc(), 11);
    EXPECT_EQ(actor.Position(), FixedTriple(0, 0, 60));
    EXPECT_EQ(script.MoveStep(0), 0);
    // The last movement on an axis, not the planned step: the landing covered the one unit of
    // 1/65536 that the seven steps fell short by.
    EXPECT_EQ(script.MoveStep(2), 1);
    EXPECT_EQ(actor.WaitCounter(), IdleWaitCounter);
    EXPECT_EQ(script.Animation(), 7);
    // The second start is the stop animation; the frames between set-up and landing did not
    // restart the walk.
    EXPECT_EQ(actor.Sprite()->AnimationStarts, 2u);
    EXPECT_EQ(actor.Record().Position, (FLongVector{0, 0, 60}));
    EXPECT_EQ(actor.Sprite()->Z, Fixed(60));
}

// The step speed is 0x4000000 over Speed: 1024 gives 0x10000, one unit; 2048 gives 0x8000, which
// is raised to one unit; 256 gives four units, so a height of 40 takes 10 steps. A distance that
// divides to 0 becomes one step.
TEST(FieldPlacementOpcodesTest, MoveStepCounts)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Speed;
        std::int64_t X, Z, Y;
        std::int16_t StepsLeft;
        // One more than the steps, because the landing needs a run of its own. With a negative
        // count there are no steps to take, so the first run lands.
        int RunsToLand; // continuation runs until the pc passes it
    };
    const FCase cases[] = {
        // The step speed 0xFFFFFFFF stays -1: 60 / -1 = -60 steps, and the next step lands.
        {"Speed 0 lands at the next step", 0, 36, 48, 0, -60, 1},
        {"a step speed of 0x10000 is one unit", 1024, 5, 0, 0, 5, 6},
        {"a step speed below 0x10000 is one unit", 2048, 5, 0, 0, 5, 6},
        {"the height counts in the distance", 256, 0, 0, -40, 10, 11},
        {"the target where the actor stands", 256, 0, 0, 0, 1, 2},
        {"a distance below one frame's is one step", 256, 0, 2, 0, 1, 2},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("MoveTo", {0, Imm(c.X), Imm(c.Z), Imm(c.Y)}).Emit("MoveTo", {1}).Emit("Hang");
        FPlacedActor actor(Assemble(code));
        actor.Script().SetSpeed(c.Speed);
        actor.Script().SetHeading(0x8005);
        ASSERT_EQ(actor.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(actor.Script().StepCounter(), c.StepsLeft) << c.Name;
        // Without horizontal distance there is no direction to turn to, so the heading keeps its
        // old value, including for a purely vertical move.
        if (c.X == 0 && c.Z == 0)
        {
            EXPECT_EQ(actor.Script().Heading(), 0x8005) << c.Name;
        }
        int runs = 0;
        // The cap turns a move that fails to land into a failed count instead of an endless loop.
        while (actor.Pc() == 9 && runs < 100)
        {
            ASSERT_EQ(actor.Step(), std::nullopt) << c.Name;
            ++runs;
        }
        EXPECT_EQ(runs, c.RunsToLand) << c.Name;
        EXPECT_EQ(actor.Pc(), 11) << c.Name;
        EXPECT_EQ(actor.Position(),
                  FixedTriple(static_cast<std::int32_t>(c.X), static_cast<std::int32_t>(c.Y),
                              static_cast<std::int32_t>(c.Z)))
            << c.Name;
    }
}

// The continuation loads its limit into the wait counter only when the counter is idle, then lets
// it run down with the steps. Whichever ends first ends the move: at the limit the actor stays
// where it has got to, and at the end of the steps it is put on the target.
TEST(FieldPlacementOpcodesTest, TimedMovesStopAtTheirFrameLimit)
{
    // Speed 1024: one unit a frame, 20 steps to x = 20.
    struct FCase
    {
        const char* Name;
        std::int64_t Limit;
        std::uint16_t CounterBefore;
        int FramesMoved;
        std::int32_t X; // where it ends, whole units
    };
    const FCase cases[] = {
        {"10 frames of a 20-step move stop halfway", 10, IdleWaitCounter, 10, 10},
        {"a limit past the steps lands on the target", 30, IdleWaitCounter, 20, 20},
        {"a counting limit is kept", 10, 3, 3, 3},
        {"a limit of 0 moves nothing", 0, IdleWaitCounter, 0, 0},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("MoveToTimed", {0, Imm(20), Imm(0), Imm(0)}).Emit("MoveToTimed", {1, Imm(c.Limit)});
        code.Emit("Hang");
        FPlacedActor actor(Assemble(code));
        actor.Script().SetSpeed(1024);
        // Written before the set-up runs, so the case with 3 relies on the set-up leaving the wait
        // counter alone.
        SetRunningWaitCounter(actor.Script(), c.CounterBefore);
        ASSERT_EQ(actor.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(actor.Pc(), 9) << c.Name;
        EXPECT_EQ(actor.Script().StepCounter(), 20) << c.Name;
        int moved = 0;
        while (actor.Pc() == 9 && moved < 100)
        {
            ASSERT_EQ(actor.Step(), std::nullopt) << c.Name;
            // Counts yields, which come with a frame of movement. The last run moves the pc on
            // without yielding and is left out, which is why a limit of 0 gives 0.
            if (actor.State().Yield)
                ++moved;
        }
        EXPECT_EQ(moved, c.FramesMoved) << c.Name;
        EXPECT_EQ(actor.Pc(), 13) << c.Name;
        EXPECT_EQ(actor.Position(), FixedTriple(c.X, 0, 0)) << c.Name;
        // Back to idle after either ending. A leftover count would be taken as the limit of the
        // next timed move.
        EXPECT_EQ(actor.WaitCounter(), IdleWaitCounter) << c.Name;
        EXPECT_EQ(actor.Record().Position, (FLongVector{c.X, 0, 0})) << c.Name;
    }
}

// The walk animation starts once and only if it differs from the one playing, so an actor already
// walking goes on without a restart. An override other than 255 replaces it, and the control bit
// for keeping the animation suppresses the change.
TEST(FieldPlacementOpcodesTest, TheAnimationOfAMove)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Override;
        std::int16_t AnimationBefore;
        bool Kept;
        std::int16_t Animation;
        std::uint32_t Starts;
    };
    const FCase cases[] = {
        {"walking", 255, 0, false, 1, 1},
        {"the override instead", 9, 0, false, 9, 1},
        {"already walking", 255, 1, false, 1, 0},
        {"the actor keeps its animation", 255, 0, true, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FPlacedActor actor(OneInstruction("MoveTo", {0, Imm(10), Imm(0), Imm(0)}));
        actor.Script().SetSpeed(256);
        actor.Script().SetAnimOverride(c.Override);
        actor.Script().SetAnimation(c.AnimationBefore);
        actor.Script().SetControlFlags(c.Kept ? KeepsAnimation : 0);
        ASSERT_EQ(actor.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(actor.Script().Animation(), c.Animation) << c.Name;
        EXPECT_EQ(actor.Sprite()->AnimationStarts, c.Starts) << c.Name;
    }
}

// As with jumps, a failing set-up writes nothing. A move's distance takes in all three axes, so
// the height adds a third square here, whereas a jump measures x and z alone. The wrapped sum is
// negative, lies outside the square-root table and is reported as the argument.
TEST(FieldPlacementOpcodesTest, MoveSetUpsThatFail)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::int64_t Coordinate; // x, z and y alike
        bool WithSprite;
        EFieldFault Fault;
        std::int32_t Argument;
    };
    const FCase cases[] = {
        {"MoveTo without a sprite", "MoveTo", 10, false, EFieldFault::ActorHasNoSprite, 0},
        {"MoveToTimed without a sprite", "MoveToTimed", 10, false, EFieldFault::ActorHasNoSprite, 0},
        // Three squares of 0x40000000 wrap to 0xC0000000.
        {"a distance past the table", "MoveTo", -32768, true, EFieldFault::SquareRootOutsideTable,
         -0x40000000},
    };
    for (const FCase& c : cases)
    {
        FPlacedActor actor(
            OneInstruction(c.Mnemonic, {0, Imm(c.Coordinate), Imm(c.Coordinate), Imm(c.Coordinate)}),
            Support::MakeStackedWalkmesh(2), c.WithSprite);
        actor.Script().SetSpeed(256);
        // Values no successful set-up would leave, so that the checks below can tell an untouched
        // slot from a rewritten one.
        actor.Script().SetStepCounter(4);
        actor.Script().SetWalkStart(0, 5);
        actor.Script().SetHeading(0x8005);
        EXPECT_EQ(actor.Step(), std::uint16_t{0}) << c.Name;
        EXPECT_EQ(actor.State().Fault.Kind, static_cast<std::uint8_t>(c.Fault)) << c.Name;
        EXPECT_EQ(actor.State().Fault.Argument, c.Argument) << c.Name;
        EXPECT_EQ(actor.Pc(), 0) << c.Name;
        EXPECT_EQ(actor.Script().StepCounter(), 4) << c.Name;
        EXPECT_EQ(actor.Script().WalkStart(0), 5) << c.Name;
        EXPECT_EQ(actor.Script().Heading(), 0x8005) << c.Name;
        EXPECT_EQ(actor.Position(), FixedTriple(0, 0, 0)) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
