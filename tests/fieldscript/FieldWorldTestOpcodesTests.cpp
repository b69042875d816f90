/*
 * Runs field script instructions on hand-built field state and checks which way they went, what
 * they stored and which fault they left. The usual path goes through FWorld: it assembles one
 * instruction with a Hang on both ways out, the test arranges pad, positions, zones or walkmesh,
 * Step runs it, and Way turns the resulting pc into on, jump or stay. Arranging has to come before
 * Step, and Way means something only after it. Tests that must see a second instruction run
 * assemble their own script and fixture instead. The zone, layer and distance tests find an actor
 * through its script state, the screen tests through its actor record.
 */
#include "core/field/FieldArea.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedTransform.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/WalkmeshWriter.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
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

// Which way an instruction went: on past it, to its jump target, or nowhere (a fault).
enum class EWay
{
    On,
    Jump,
    Stay,
};

// Serves the failure messages, so that a failing row says which way the instruction went and not
// just that two enum values differ.
const char* WayName(EWay way)
{
    switch (way)
    {
    case EWay::On:
        return "on";
    case EWay::Jump:
        return "jump";
    default:
        return "stay";
    }
}

// Two actors. Actor 0 runs the instruction under test at 0, whose jump (if it has one) goes to "target";
// a Hang follows the instruction ("next") and stands at the target, so the pc after one run tells which
// way it went. Actor 1 is the other actor and the party leader.
struct FWorld
{
    // Pass jumps as false for an instruction that has no jump operand; its label is then empty and
    // "target" is bound but not reached. The addresses in unsignedVariables are those whose words
    // read as 0..65535 instead of as signed values.
    FWorld(std::string_view mnemonic, const std::vector<Support::FScriptOperand>& operands, bool jumps = true,
           const std::vector<std::uint16_t>& unsignedVariables = {})
    {
        // The Hang on both ways keeps the pc where the instruction left it. This matters for free
        // instructions: they let a second one start in the same run, and without a Hang there the
        // pc would move on and Way could not tell the ways apart.
        Code.Emit(mnemonic, operands, jumps ? "target" : "").Bind("next").Emit("Hang");
        Code.Bind("target").Emit("Hang");
        Field = std::make_unique<Support::FFieldStateFixture>(
            2, Assemble(Code), std::vector<FEventScriptEntry>{}, unsignedVariables);
        State().CurrentActor = 0;
        // The current actor's number and its script pointer are separate fields, so both have to
        // name actor 0; the run works on the script behind the pointer.
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        State().LeaderActor = 1;
    }
    FFieldState& State() { return *Field->State; }
    FFieldActorScript& Script(std::size_t actor) { return State().ActorScripts[actor]; }
    // Takes 16.16 fixed-point coordinates, as Fixed and FixedPoint make them, and writes the
    // script state's position. The actor record's position, which the screen tests read, is not
    // touched.
    void Place(std::size_t actor, const FLongVector& position)
    {
        Script(actor).SetPosition(0, position.X);
        Script(actor).SetPosition(1, position.Y);
        Script(actor).SetPosition(2, position.Z);
    }
    // The vector is kept in the world, so the zones last as long as the state that is given them.
    // A zone's number in a script is its index here.
    void SetZones(std::vector<FFieldArea> zones)
    {
        Zones = std::move(zones);
        State().Areas = Zones;
    }
    // One run of the given budget; the pc of a fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        return State().RunCurrentActorScript(budget);
    }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // Compares the pc with the two labels that the constructor binds for whatever instruction it
    // is given, so both lookups have a value. Any other pc counts as Stay, which includes the pc 0
    // of a world that has not been stepped.
    EWay Way()
    {
        if (Pc() == *Code.LabelOffset("next"))
            return EWay::On;
        if (Pc() == *Code.LabelOffset("target"))
            return EWay::Jump;
        return EWay::Stay;
    }
    // Scripts address variables by byte and the state holds 16-bit words, so address 0x82 is word
    // 0x41. It returns a reference, so tests use it to set a word before the run and to read it
    // after.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }

    Support::FScriptAssembler Code;
    std::unique_ptr<Support::FFieldStateFixture> Field;
    std::vector<FFieldArea> Zones;
};

// A zone over x0..x1, z0..z1 with its corners in the order that holds the points between them, or the
// other way round; the height on corner 0, and 999 on the others, which no test reads.
FFieldArea Zone(std::int16_t x0, std::int16_t z0, std::int16_t x1, std::int16_t z1, std::int16_t height,
                bool reversed = false)
{
    FFieldArea zone;
    // Corner 0 is (x0, z0), then the order goes along x to (x1, z0), along z to (x1, z1) and back
    // to (x0, z1). The height goes in the middle component, which is y.
    zone.Corners = {FShortVector{x0, height, z0}, FShortVector{x1, 999, z0}, FShortVector{x1, 999, z1},
                    FShortVector{x0, 999, z1}};
    // Keeps corner 0 first, so the height is still found there, and walks the other three
    // backwards. The square covers the same ground and differs just in the sense in which it is
    // wound.
    if (reversed)
        zone.Corners = {zone.Corners[0], zone.Corners[3], zone.Corners[2], zone.Corners[1]};
    return zone;
}

TEST(FieldWorldTestOpcodesTest, ButtonTests)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::uint16_t Held, Latched;
        bool RunsByDefault; // always-run on, the run button allowed and the leader under control
        // The operand: a mask for the two bit tests, the whole expected button word for the two
        // equality tests.
        std::int64_t Word;
        EWay Way;
    };
    // A bit test holds when mask and buttons share at least one bit: 0x1100 and 0x0110 share
    // 0x0100 and go on, 0x1000 and 0x0110 share nothing and jump. An empty mask can share no bit,
    // so it jumps even with 0xFFFF held. With running by default, bit 0x40 is read inverted by
    // IfButtonHeld, while IfButtonsEqual compares the raw word, so 0 still equals 0.
    const FCase cases[] = {
        {"held: a bit of the mask", "IfButtonHeld", 0x0110, 0, false, 0x1100, EWay::On},
        {"held: no bit of the mask", "IfButtonHeld", 0x0110, 0x1000, false, 0x1000, EWay::Jump},
        {"held: an empty mask", "IfButtonHeld", 0xFFFF, 0, false, 0, EWay::Jump},
        {"held: always running reads as the run button", "IfButtonHeld", 0, 0, true, 0x40, EWay::On},
        {"held: the run button while always running reads as walking", "IfButtonHeld", 0x40, 0, true, 0x40,
         EWay::Jump},
        {"latched: a bit of the mask", "IfButtonLatched", 0, 0x2020, false, 0x2000, EWay::On},
        {"latched: held is not latched", "IfButtonLatched", 0x1000, 0x2000, false, 0x1000, EWay::Jump},
        {"held equal", "IfButtonsEqual", 0x0110, 0, false, 0x0110, EWay::On},
        {"held equal: one bit more", "IfButtonsEqual", 0x0110, 0, false, 0x0111, EWay::Jump},
        {"held equal: the pad as it is, not the run flip", "IfButtonsEqual", 0, 0, true, 0, EWay::On},
        {"held equal: the latch is not read", "IfButtonsEqual", 0, 0x0110, false, 0x0110, EWay::Jump},
        {"latched equal", "IfLatchedButtonsEqual", 0xFFFF, 0x2001, false, 0x2001, EWay::On},
        {"latched equal: one bit less", "IfLatchedButtonsEqual", 0, 0x2001, false, 0x2000, EWay::Jump},
        {"latched equal: nothing latched", "IfLatchedButtonsEqual", 0x0001, 0, false, 0, EWay::On},
    };
    for (const FCase& c : cases)
    {
        FWorld world(c.Mnemonic, {c.Word});
        FFieldState& state = world.State();
        state.PadButtons = c.Held;
        state.ButtonLatch = c.Latched;
        // The inverted run button is tested with all three conditions met together; the other rows
        // have all three off.
        state.AlwaysRun = c.RunsByDefault ? 1 : 0;
        state.RunButtonAllowed = c.RunsByDefault;
        state.ControlActive = c.RunsByDefault;
        EXPECT_EQ(world.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(world.Way(), c.Way) << c.Name << ": went " << WayName(world.Way()) << ", pc " << world.Pc();
        EXPECT_EQ(state.RunBudget, 1) << c.Name; // a button test's jump counts
        // A test must leave the buttons as they were, the run inversion included, because scripts
        // that run later in the frame read the same words.
        EXPECT_EQ(state.PadButtons, c.Held) << c.Name;
        EXPECT_EQ(state.ButtonLatch, c.Latched) << c.Name;
    }
}

TEST(FieldWorldTestOpcodesTest, ClearButtonLatchLeavesTheHeldButtons)
{
    FWorld world("ClearButtonLatch", {}, false);
    world.State().PadButtons = 0x0F0F;
    world.State().ButtonLatch = 0xFFFF;
    EXPECT_EQ(world.Step(), std::nullopt);
    // The instruction has no operands and is one byte long, so going on means pc 1.
    EXPECT_EQ(world.Pc(), 1);
    EXPECT_EQ(world.State().ButtonLatch, 0);
    EXPECT_EQ(world.State().PadButtons, 0x0F0F);
}

// The leader (actor 1) against zone 0 over x, z 0..100 with height -50 and zone 1, the same square with
// its corners the other way round.
TEST(FieldWorldTestOpcodesTest, ZoneTests)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Zone;
        FLongVector Leader;
        // The leader's body height in whole units. The head is at the feet's y minus this, since y
        // grows downwards.
        std::uint16_t Height;
        bool InPlan, InHeight; // IfLeaderInArea and IfLeaderInAreaHeight go on
    };
    // The plan test includes edges and corners. The height test also needs the zone's height
    // strictly between head and feet: with feet at 49 and a height of 100 the head is at -51,
    // above -50, and it holds; with feet at 50 the head is exactly at -50 and it fails.
    // Coordinates are cut to their integer part by rounding down, so 100.99 counts as 100 and is
    // inside, while -0.5 counts as -1 and is outside.
    const FCase cases[] = {
        {"inside, below the zone's height", 0, FixedPoint(50, 0, 50), 100, true, true},
        {"on the edge x = 0", 0, FixedPoint(0, 0, 50), 100, true, true},
        {"on the edge z = 100", 0, FixedPoint(50, 0, 100), 100, true, true},
        {"on a corner", 0, FixedPoint(100, 0, 0), 100, true, true},
        {"just past x = 100", 0, FixedPoint(101, 0, 50), 100, false, false},
        {"the fraction of x = 100.99 is dropped", 0, {Fixed(100) + 0xFFFF, 0, Fixed(50)}, 100, true, true},
        {"x = -0.5 has the integer part -1", 0, {-0x8000, 0, Fixed(50)}, 100, false, false},
        {"reversed corners hold no inner point", 1, FixedPoint(50, 0, 50), 100, false, false},
        {"reversed corners: not an edge either", 1, FixedPoint(0, 0, 50), 100, false, false},
        {"feet at the zone's height", 0, FixedPoint(50, -50, 50), 100, true, false},
        {"the head at the zone's height", 0, FixedPoint(50, 50, 50), 100, true, false},
        {"the head just above the zone's height", 0, FixedPoint(50, 49, 50), 100, true, true},
        {"feet at -49.5: the integer part -50 is the zone's height",
         0,
         {Fixed(50), Fixed(-50) + 0x8000, Fixed(50)},
         100,
         true,
         false},
        {"no height: the head is the feet", 0, FixedPoint(50, -10, 50), 0, true, false},
        {"above the zone, and outside it", 0, FixedPoint(150, 0, 50), 100, false, false},
    };
    // Each row runs twice in a fresh world, once with the plan test and once with the height test,
    // so a row also shows where the two part.
    for (const FCase& c : cases)
        for (const bool height : {false, true})
        {
            const bool inside = height ? c.InHeight : c.InPlan;
            const std::string name = std::string(c.Name) + (height ? " (height)" : " (plan)");
            FWorld world(height ? "IfLeaderInAreaHeight" : "IfLeaderInArea", {c.Zone});
            world.SetZones({Zone(0, 0, 100, 100, -50), Zone(0, 0, 100, 100, -50, true)});
            world.Place(1, c.Leader);
            // Index 1 of the collision size is the body height that the height test uses; the plan
            // test gets the same value and must not depend on it.
            world.Script(1).SetCollisionSize(1, c.Height);
            EXPECT_EQ(world.Step(), std::nullopt) << name;
            EXPECT_EQ(world.Way(), inside ? EWay::On : EWay::Jump) << name;
            // The jump outside is free: the run may start one more instruction.
            EXPECT_EQ(world.State().RunBudget, inside ? 1 : 2) << name;
        }
}

TEST(FieldWorldTestOpcodesTest, ZoneCalls)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FLongVector Leader;
        // How many calls are already open in the running script before the instruction.
        std::uint32_t OpenCalls;
        bool Calls;
    };
    // A call needs the leader inside and fewer than four calls open. With three open it still goes
    // through and makes the depth four; with four open it goes on without a fault, just as if the
    // leader were outside.
    const FCase cases[] = {
        {"inside", "CallIfLeaderInArea", FixedPoint(50, 0, 50), 0, true},
        {"inside with three calls open", "CallIfLeaderInArea", FixedPoint(50, 0, 50), 3, true},
        {"inside with four calls open", "CallIfLeaderInArea", FixedPoint(50, 0, 50), 4, false},
        {"outside", "CallIfLeaderInArea", FixedPoint(-1, 0, 50), 0, false},
        {"inside, height", "CallIfLeaderInAreaHeight", FixedPoint(50, 0, 50), 0, true},
        {"inside at the zone's height", "CallIfLeaderInAreaHeight", FixedPoint(50, -50, 50), 0, false},
        {"inside, height, four calls open", "CallIfLeaderInAreaHeight", FixedPoint(50, 0, 50), 4, false},
        {"outside, height", "CallIfLeaderInAreaHeight", FixedPoint(50, 0, 101), 0, false},
    };
    for (const FCase& c : cases)
    {
        FWorld world(c.Mnemonic, {0});
        world.SetZones({Zone(0, 0, 100, 100, -50)});
        world.Place(1, c.Leader);
        world.Script(1).SetCollisionSize(1, 100);
        FFieldActorScript& script = world.Script(0);
        SetCallDepth(script, c.OpenCalls);
        // Marks the entry that a call would write next, at the index of the present depth, so that
        // an unwanted push shows.
        script.SetReturnStack(static_cast<std::int32_t>(c.OpenCalls), 0x7777);
        EXPECT_EQ(world.Step(), std::nullopt) << c.Name;
        // The ways are the reverse of the plain zone tests: here being inside takes the jump, as a
        // call, and being outside goes on.
        EXPECT_EQ(world.Way(), c.Calls ? EWay::Jump : EWay::On) << c.Name;
        EXPECT_EQ(CallDepth(script), c.OpenCalls + (c.Calls ? 1 : 0)) << c.Name;
        // The call instruction is 4 bytes long, so a call stores return address 4, the offset of
        // the instruction after it. Without a call the 0x7777 must still be there.
        EXPECT_EQ(script.ReturnStack(static_cast<std::int32_t>(c.OpenCalls)), c.Calls ? 4 : 0x7777) << c.Name;
        // Without a call the instruction is free.
        EXPECT_EQ(world.State().RunBudget, c.Calls ? 1 : 2) << c.Name;
    }
}

TEST(FieldWorldTestOpcodesTest, AZoneCallReturnsPastTheInstruction)
{
    Support::FScriptAssembler code;
    // The subroutine and the code after the call write different variables, so the two checks
    // below show that both parts ran. Returning to the call itself would call again, as the leader
    // is still inside, and address 0x90 would not be written.
    code.Emit("CallIfLeaderInArea", {0}, "sub").Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
    code.Bind("sub").Emit("SetVar", {Var(0x92), Imm(2)}).Emit("Return");
    Support::FFieldStateFixture field(1, Assemble(code), {{0, 1, 0}});
    const std::vector<FFieldArea> zones = {Zone(0, 0, 100, 100, -50)};
    FFieldState& state = *field.State;
    state.Areas = zones;
    // The one actor is both the leader and the owner of the script; x = 10 lies within the zone's
    // 0..100.
    state.LeaderActor = 0;
    state.ActorScripts[0].SetPosition(0, Fixed(10));
    const FOptionalError error = state.RunScriptsForFrame();
    ASSERT_FALSE(error) << error.ErrorText();
    // Word 0x49 is byte address 0x92, written in the subroutine; word 0x48 is 0x90, written after
    // the return.
    EXPECT_EQ(state.Variables[0x49], 2);
    EXPECT_EQ(state.Variables[0x48], 1);
    // The return has to take its entry off again, or the depth would creep up to the limit of four
    // and later calls would be skipped.
    EXPECT_EQ(CallDepth(state.ActorScripts[0]), 0u);
}

TEST(FieldWorldTestOpcodesTest, AFreeJumpLetsTheNextInstructionRunInTheSameRun)
{
    // A budget of one instruction: the zone test's jump outside, and its call that does not happen, leave
    // room for the instruction after; a button test's jump does not.
    struct FCase
    {
        const char* Mnemonic;
        Support::FScriptOperand Operand;
        bool Free;
    };
    // The button test is the counter-case: it uses up the budget of one, so the SetVar after it
    // does not start and the variable stays 0.
    const FCase cases[] = {{"IfLeaderInArea", 0, true},
                           {"IfLeaderInAreaHeight", 0, true},
                           {"CallIfLeaderInArea", 0, true},
                           {"CallIfLeaderInAreaHeight", 0, true},
                           {"IfButtonHeld", 1, false}};
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // The jump target is bound straight after the instruction, so both ways lead to the
        // SetVar. Whether the variable gets written then depends on the budget alone and not on
        // the way taken.
        code.Emit(c.Mnemonic, {c.Operand}, "marked").Bind("marked").Emit("SetVar", {Var(0x90), Imm(1)});
        code.Emit("Hang");
        Support::FFieldStateFixture field(2, Assemble(code), {});
        const std::vector<FFieldArea> zones = {Zone(0, 0, 100, 100, -50)};
        FFieldState& state = *field.State;
        state.Areas = zones;
        state.LeaderActor = 1;
        // x = 200 is past the zone's 100: the two plain tests jump and the two calls do not call,
        // which are their free ways.
        state.ActorScripts[1].SetPosition(0, Fixed(200));
        state.CurrentActor = 0;
        state.CurrentScript = &state.ActorScripts[0];
        EXPECT_EQ(state.RunCurrentActorScript(1), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(state.Variables[0x48], c.Free ? 1 : 0) << c.Mnemonic;
    }
}

TEST(FieldWorldTestOpcodesTest, ZoneFaults)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Leader;
        std::uint8_t Zone;
        FFieldScriptFault Fault;
    };
    // A fault is a kind and an argument: 3 carries the actor that has no script state, 5 the zone
    // number past the end. The last row has both wrong, and the leader's fault is the one to be
    // reported.
    const FCase cases[] = {
        {"a leader without a script state", 7, 0, {3, 7}},
        {"a zone past the map's two", 1, 2, {5, 2}},
        {"zone 255", 1, 255, {5, 255}},
        {"the leader is looked up first", 7, 9, {3, 7}},
    };
    for (const char* mnemonic :
         {"IfLeaderInArea", "IfLeaderInAreaHeight", "CallIfLeaderInArea", "CallIfLeaderInAreaHeight"})
        for (const FCase& c : cases)
        {
            const std::string name = std::string(mnemonic) + ": " + c.Name;
            FWorld world(mnemonic, {c.Zone});
            // Two zones make 2 the first bad index, the boundary that the second row sits on.
            world.SetZones({Zone(0, 0, 100, 100, -50), Zone(0, 0, 100, 100, -50)});
            world.State().LeaderActor = c.Leader;
            world.Place(1, FixedPoint(50, 0, 50));
            // Step gives the offset of the faulting instruction, here 0, and not a mere yes or no.
            EXPECT_EQ(world.Step(), std::optional<std::uint16_t>(0)) << name;
            EXPECT_EQ(world.State().Fault, c.Fault) << name;
            EXPECT_EQ(world.Pc(), 0) << name;
            // The lookups come before any push, so a faulting call leaves no return entry behind.
            EXPECT_EQ(CallDepth(world.Script(0)), 0u) << name;
        }
    // The sentence names the zone and the count.
    FWorld world("IfLeaderInArea", {3});
    world.SetZones({Zone(0, 0, 100, 100, -50)});
    world.Step();
    EXPECT_EQ(DescribeFieldScriptFault(world.State(), world.State().Fault.Kind, world.State().Fault.Argument),
              "zone 3 is past the map's 1 zones");
}

TEST(FieldWorldTestOpcodesTest, IfActorWalkmesh)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Actor;
        std::int16_t Layer; // of actor 1
        Support::FScriptOperand Value;
        EWay Way;
        FFieldScriptFault Fault;
    };
    // Operand 251 is the running actor, and 255, 254 and 253 are party slots 0, 1 and 2. In the
    // 251 row actor 1 is on layer 3, so the match with 0 shows that actor 0's layer was read. The
    // word 0xFFFF equals layer -1 when read as signed; read as unsigned it is 65535 and does not
    // match. An empty slot is no fault, the test just fails and jumps.
    const FCase cases[] = {
        {"the layer", 1, 2, Imm(2), EWay::On, {}},
        {"another layer", 1, 2, Imm(3), EWay::Jump, {}},
        {"layer 0 of the running actor", 251, 3, Imm(0), EWay::On, {}},
        {"a party slot's actor", 254, 1, Imm(1), EWay::On, {}},
        {"an empty party slot fails", 253, 0, Imm(0), EWay::Jump, {}},
        {"layer -1 against a variable of -1", 1, -1, Var(0x80), EWay::On, {}},
        {"layer -1 against an unsigned variable of 0xFFFF", 1, -1, Var(0x82), EWay::Jump, {}},
        {"an actor without a script state", 9, 0, Imm(0), EWay::Stay, {3, 9}},
    };
    for (const FCase& c : cases)
    {
        // Address 0x82 is declared unsigned and 0x80 is not; both get the same bits below, so the
        // two rows differ only in how the word is read.
        FWorld world("IfActorWalkmesh", {c.Actor, c.Value}, true, {0x82});
        // Slots 0 and 1 both hold actor 1 and slot 2 is empty, which gives operand 254 an actor
        // and 253 none.
        world.State().PartyActors = {1, 1, NoPartyMember};
        world.Script(1).SetLayer(c.Layer);
        world.Word(0x80) = 0xFFFF;
        world.Word(0x82) = 0xFFFF;
        const std::optional<std::uint16_t> fault = world.Step();
        EXPECT_EQ(world.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(fault.has_value(), c.Fault.IsSet()) << c.Name;
        EXPECT_EQ(world.Way(), c.Way) << c.Name << ": went " << WayName(world.Way());
        // This fault leaves the pc at 1, where a zone fault leaves it at 0. Way calls both Stay,
        // so the exact offset needs its own check.
        if (c.Way == EWay::Stay)
        {
            EXPECT_EQ(world.Pc(), 1) << c.Name; // on the second opcode byte
        }
    }
}

// Actor 1 on a walkmesh of two layers of two triangles each: layer 0's with attribute bytes 5 and 6,
// layer 1's 7 and 0x9C. The walkmesh has one attribute word: the test reads the bytes as they are.
TEST(FieldWorldTestOpcodesTest, IfActorFloorAttr)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Actor;
        // Actor 1's layer, and the triangle it stands on in that layer.
        std::int16_t Layer, Triangle;
        Support::FScriptOperand Value;
        EWay Way;
        FFieldScriptFault Fault;
        bool Walkmesh = true;
    };
    // Fault 7 carries the triangle as an unsigned 16-bit word, so -2 becomes 0xFFFE. It carries
    // 0xFFFF when there is no layer to look in, which is the same word that triangle -1 gives. The
    // empty party slot is settled before the layer or the walkmesh is looked at: layer 9 and
    // triangle 9 without a walkmesh still end in a plain jump.
    const FCase cases[] = {
        {"layer 1, triangle 1", 1, 1, 1, Imm(0x9C), EWay::On, {}},
        {"layer 1, triangle 1, another byte", 1, 1, 1, Imm(7), EWay::Jump, {}},
        {"layer 1, triangle 0", 1, 1, 0, Imm(7), EWay::On, {}},
        {"layer 0, triangle 1", 1, 0, 1, Imm(6), EWay::On, {}},
        {"a variable holding the byte", 1, 1, 1, Var(0x80), EWay::On, {}},
        {"an empty party slot fails, walkmesh or not", 255, 9, 9, Imm(0), EWay::Jump, {}, false},
        {"layer 4", 1, 4, 0, Imm(5), EWay::Stay, {7, 0xFFFF}},
        {"layer 2 of a walkmesh of two", 1, 2, 0, Imm(5), EWay::Stay, {7, 0xFFFF}},
        {"layer -1", 1, -1, 0, Imm(5), EWay::Stay, {7, 0xFFFF}},
        {"triangle 2 of a layer of two", 1, 1, 2, Imm(5), EWay::Stay, {7, 2}},
        {"triangle -1", 1, 0, -1, Imm(5), EWay::Stay, {7, 0xFFFF}},
        {"triangle -2 as an unsigned word", 1, 0, -2, Imm(5), EWay::Stay, {7, 0xFFFE}},
        {"no walkmesh", 1, 0, 0, Imm(5), EWay::Stay, {7, 0xFFFF}, false},
        {"an actor without a script state", 9, 0, 0, Imm(5), EWay::Stay, {3, 9}},
    };
    for (const FCase& c : cases)
    {
        FWorld world("IfActorFloorAttr", {c.Actor, c.Value});
        if (c.Walkmesh)
        {
            FWalkmesh walkmesh;
            // The helper gives both triangles of a layer the same attribute, 5 or 7; triangle 1 of
            // each is changed below, so that the four bytes differ and a wrong layer or triangle
            // cannot match by chance.
            walkmesh.Layers = {Support::MakeFlatSquareLayer(0, 0, 100, 100, 0, 5),
                               Support::MakeFlatSquareLayer(0, 0, 100, 100, -200, 7)};
            walkmesh.Layers[0].Triangles[1].Attribute = 6;
            walkmesh.Layers[1].Triangles[1].Attribute = 0x9C;
            walkmesh.Attributes = {0x100};
            world.Field->WithWalkmesh(std::move(walkmesh));
        }
        world.Script(1).SetLayer(c.Layer);
        // The script state has a floor triangle for each of four layers. The case's triangle goes
        // to the actor's own layer and the others get 0, so reading the wrong layer's entry shows.
        // A layer outside 0..3 matches none, and all four stay 0.
        for (std::int32_t layer = 0; layer < 4; ++layer)
            world.Script(1).SetFloorTriangles(layer, layer == c.Layer ? c.Triangle : 0);
        world.Word(0x80) = 0x9C;
        const std::optional<std::uint16_t> fault = world.Step();
        EXPECT_EQ(world.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(fault.has_value(), c.Fault.IsSet()) << c.Name;
        EXPECT_EQ(world.Way(), c.Way) << c.Name << ": went " << WayName(world.Way());
        if (c.Way == EWay::Stay)
        {
            EXPECT_EQ(world.Pc(), 1) << c.Name;
        }
    }
}

// The camera is the identity at depth 0 and the projection distance 512: an actor at depth 512 lands on
// the screen at (160 + x, 112 + y).
TEST(FieldWorldTestOpcodesTest, ScreenTests)
{
    struct FCase
    {
        const char* Name;
        std::int32_t X, Y;
        bool OnScreen, InMargin;
    };
    // All bounds are exclusive. The screen holds x 1..319 and y 1..223, the margin test x 33..287
    // and y 33..191, which is 32 further in on each side. An actor at x = -159 lands on 160 - 159
    // = 1, on the screen but not within the margin.
    const FCase cases[] = {
        {"the centre", 0, 0, true, true},
        {"x = 0", -160, 0, false, false},
        {"x = 1 and y = 223", -159, 111, true, false},
        {"x = 319 and y = 1", 159, -111, true, false},
        {"x = 320", 160, 0, false, false},
        {"y = 0", 0, -112, false, false},
        {"y = 224", 0, 112, false, false},
        {"x = 32", -128, 0, true, false},
        {"x = 33 and y = 33", -127, -79, true, true},
        {"x = 287 and y = 191", 127, 79, true, true},
        {"x = 288", 128, 0, true, false},
        {"y = 32", 0, -80, true, false},
        {"y = 192", 0, 80, true, false},
    };
    for (const FCase& c : cases)
        for (const bool margin : {false, true})
        {
            const std::string name = std::string(c.Name) + (margin ? " (margin)" : "");
            FWorld world(margin ? "IfActorInScreenMargin" : "IfActorOnScreen", {1});
            // The record's position is in whole units, unlike the 16.16 values that Place takes,
            // so it is not passed through Fixed.
            world.State().Actors[1].Position = {c.X, c.Y, 512};
            // 4096 is 1.0 in these matrices, so this is the identity.
            world.State().Actors[1].DrawnMatrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
            EXPECT_EQ(world.Step(), std::nullopt) << name;
            EXPECT_EQ(world.Way(), (margin ? c.InMargin : c.OnScreen) ? EWay::On : EWay::Jump) << name;
            // The yield is set whichever way the test goes, so the script's run ends here for the
            // frame.
            EXPECT_TRUE(world.State().Yield) << name;
        }
}

TEST(FieldWorldTestOpcodesTest, ScreenTestsSeeThroughTheCamera)
{
    struct FCase
    {
        const char* Name;
        // Runs after the shared set-up, so a row can replace the camera, the position or the whole
        // party.
        std::function<void(FFieldState&)> Arrange;
        std::uint8_t Actor;
        EWay Way;
        FFieldScriptFault Fault;
    };
    // The camera doubles x and moves the scene 512 away: actor 1 at x = 79 lands on 318, at 80 on 320.
    const auto camera = [](FFieldState& s)
    {
        // 8192 is 2.0, so x = 79 becomes 158 and lands on 160 + 158 = 318. The depth of 512 comes
        // from the translation alone, as the actors in those rows stand at z = 0.
        s.Camera.View.Matrix = {8192, 0, 0, 0, 4096, 0, 0, 0, 4096};
        s.Camera.View.Translation = {0, 0, 512};
    };
    // In the rows with distance 256, x is scaled by 256 / 512: 318 gives 159 and lands on 319,
    // still on the screen, while 320 lands on 320, just off it. Unlike the other tests here, an
    // empty party slot does not fail but falls back to party slot 0. When that is empty too the
    // instruction faults with 255, even though LeaderActor is still 1, so that field is not what
    // it falls back on.
    const FCase cases[] = {
        {"through the camera, x = 318",
         [&](FFieldState& s)
         {
             camera(s);
             s.Actors[1].Position = {79, 0, 0};
         },
         1,
         EWay::On,
         {}},
        {"through the camera, x = 320",
         [&](FFieldState& s)
         {
             camera(s);
             s.Actors[1].Position = {80, 0, 0};
         },
         1,
         EWay::Jump,
         {}},
        {"the placed position, not the last drawn one",
         [](FFieldState& s)
         {
             s.Actors[1].Position = {0, 0, 512};
             s.Actors[1].DrawnPosition = {1000, 0, 512};
         },
         1,
         EWay::On,
         {}},
        {"half the projection distance: x = 160 + 318 / 2",
         [](FFieldState& s)
         {
             s.ProjectionDistance = 256;
             s.Actors[1].Position = {318, 0, 512};
         },
         1,
         EWay::On,
         {}},
        {"half the projection distance: x = 160 + 320 / 2",
         [](FFieldState& s)
         {
             s.ProjectionDistance = 256;
             s.Actors[1].Position = {320, 0, 512};
         },
         1,
         EWay::Jump,
         {}},
        {"the leader's slot",
         [](FFieldState& s) {
             s.Actors[1].Position = {0, 0, 512};
         },
         255,
         EWay::On,
         {}},
        {"an empty party slot stands for the leader's slot",
         [](FFieldState& s) {
             s.Actors[1].Position = {0, 0, 512};
         },
         254,
         EWay::On,
         {}},
        {"an empty party slot, and no leader",
         [](FFieldState& s) {
             s.PartyActors = {255, 255, 255};
         },
         254,
         EWay::Stay,
         {3, 255}},
        {"an actor without a record", [](FFieldState&) {}, 9, EWay::Stay, {3, 9}},
    };
    for (const FCase& c : cases)
    {
        FWorld world("IfActorOnScreen", {c.Actor});
        // Slot 0 holds actor 1 and the other two are empty: operand 255 finds it directly, 254 by
        // the fallback.
        world.State().PartyActors = {1, NoPartyMember, NoPartyMember};
        world.State().Actors[1].Position = {0, 0, 10000};
        c.Arrange(world.State());
        const std::optional<std::uint16_t> fault = world.Step();
        EXPECT_EQ(world.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(fault.has_value(), c.Fault.IsSet()) << c.Name;
        EXPECT_EQ(world.Way(), c.Way) << c.Name << ": went " << WayName(world.Way());
    }
}

TEST(FieldWorldTestOpcodesTest, InTheMapsFirstFramesEveryActorIsOnScreen)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Frames;
        std::uint8_t Actor;
        EWay Way;
    };
    // InputFreeze counts down, so 4 stands for the first frame and 1 for the last. While it is
    // above 0 the test holds without looking the actor up, which is why actor 9 causes no fault
    // there.
    const FCase cases[] = {
        {"frame 1 of 4", 4, 1, EWay::On},
        {"frame 4 of 4", 1, 1, EWay::On},
        {"frame 1, an actor without a record", 4, 9, EWay::On},
        {"after the first frames", 0, 1, EWay::Jump},
    };
    for (const FCase& c : cases)
        for (const char* mnemonic : {"IfActorOnScreen", "IfActorInScreenMargin"})
        {
            const std::string name = std::string(mnemonic) + ": " + c.Name;
            Support::FScriptAssembler code;
            // FWorld would not do here: going on has to reach a SetVar, whose write shows that the
            // run carried on past the test.
            code.Emit(mnemonic, {c.Actor}, "far").Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
            code.Bind("far").Emit("Hang");
            Support::FFieldStateFixture field(2, Assemble(code), {});
            FFieldState& state = *field.State;
            state.CurrentActor = 0;
            state.CurrentScript = &state.ActorScripts[0];
            state.InputFreeze = c.Frames;
            state.Actors[1].Position = {5000, 0, 512}; // far off to the right
            // The budget of 8 leaves ample room, so if the SetVar does not run, it is the way
            // taken or the yield that stopped it and not the budget.
            EXPECT_EQ(state.RunCurrentActorScript(8), std::nullopt) << name;
            EXPECT_FALSE(state.Fault.IsSet()) << name;
            // While the input is frozen the run goes on to the next instruction in the same run.
            EXPECT_EQ(state.Variables[0x48], c.Way == EWay::On ? 1 : 0) << name;
            EXPECT_EQ(state.Yield, c.Frames == 0) << name;
            // After the freeze the test jumps and yields in one step, so the pc must already be at
            // the target when the run ends.
            if (c.Way == EWay::Jump)
            {
                EXPECT_EQ(state.CurrentScript->Pc(), *code.LabelOffset("far")) << name;
            }
        }
}

// The running actor 0 at the origin, actor 1 where the case puts it.
TEST(FieldWorldTestOpcodesTest, IfActorWithinDistance)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Actor;
        FLongVector Self, Other;
        Support::FScriptOperand Value;
        EWay Way;
        FFieldScriptFault Fault;
    };
    // The distance uses all three axes and must be strictly less than the value: 3, 4, 12 gives
    // 13, less than 14 but not than 13. In the -0.5 rows x runs from -1 to 5, a difference of 6,
    // which with 8 gives 10. Differences wrap to 16 bits, so 40,000 counts as 25,536 and is less
    // than 25,537. Three squares of 30,000 sum to 2,700,000,000, past 32 signed bits; fault 8
    // carries the wrapped sum, 2,700,000,000 - 4,294,967,296 = -1,594,967,296.
    const FCase cases[] = {
        {"13 is less than 14", 1, {}, FixedPoint(3, 4, 12), Imm(14), EWay::On, {}},
        {"13 is not less than 13", 1, {}, FixedPoint(3, 4, 12), Imm(13), EWay::Jump, {}},
        {"the height counts", 1, {}, FixedPoint(0, 13, 0), Imm(13), EWay::Jump, {}},
        {"the integer parts: -0.5 is -1",
         1,
         {-0x8000, 0, 0},
         {Fixed(5) + 0xFFFF, 0, Fixed(8)},
         Imm(11),
         EWay::On,
         {}},
        {"the integer parts: 6, 8 gives 10",
         1,
         {-0x8000, 0, 0},
         {Fixed(5) + 0xFFFF, 0, Fixed(8)},
         Imm(10),
         EWay::Jump,
         {}},
        {"a difference of 40,000 is -25,536 in 16 bits",
         1,
         FixedPoint(-20000, 0, 0),
         FixedPoint(20000, 0, 0),
         Imm(25537),
         EWay::On,
         {}},
        {"the value is signed: 0 is not less than -1", 1, {}, {}, Var(0x80), EWay::Jump, {}},
        {"an unsigned variable of 0xFFFF",
         1,
         FixedPoint(-20000, 0, 0),
         FixedPoint(20000, 0, 0),
         Var(0x82),
         EWay::On,
         {}},
        {"the running actor itself", 251, FixedPoint(9, 9, 9), {}, Imm(1), EWay::On, {}},
        {"an empty party slot fails", 253, {}, {}, Imm(100), EWay::Jump, {}},
        {"an actor without a script state", 9, {}, {}, Imm(100), EWay::Stay, {3, 9}},
        {"30,000 each of three ways overflows",
         1,
         {},
         FixedPoint(30000, 30000, 30000),
         Imm(100),
         EWay::Stay,
         {8, -1594967296}},
    };
    for (const FCase& c : cases)
    {
        FWorld world("IfActorWithinDistance", {c.Actor, c.Value}, true, {0x82});
        // In the row for operand 251 actor 0 is at (9, 9, 9) and actor 1 at the origin, more than
        // 15 away, so being within 1 shows that the actor was measured against itself.
        world.Place(0, c.Self);
        world.Place(1, c.Other);
        world.Word(0x80) = 0xFFFF;
        world.Word(0x82) = 0xFFFF;
        const std::optional<std::uint16_t> fault = world.Step();
        EXPECT_EQ(world.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(fault.has_value(), c.Fault.IsSet()) << c.Name;
        EXPECT_EQ(world.Way(), c.Way) << c.Name << ": went " << WayName(world.Way());
    }
}

// Actor 0 at the origin, actor 1 where the case puts it; party slot 0 holds actor 1, slots 1 and 2 are
// empty.
TEST(FieldWorldTestOpcodesTest, GetActorDistance)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t First, Second;
        FLongVector Other;
        std::optional<std::uint16_t> Stored; // none: a fault, the variable as it was
        FFieldScriptFault Fault;
    };
    // Height is left out: 3 and 4 give 5 although y differs by 100. An empty party slot on either
    // side stores 0, and this is settled before the other actor is looked up, so actor 9 beside an
    // empty slot is no fault. In the last row two squares of 32,768 sum to 2,147,483,648, one more
    // than a signed 32-bit number holds, which wraps to INT32_MIN.
    const FCase cases[] = {
        {"3, 4 in the plan", 0, 1, FixedPoint(3, 100, 4), 5, {}},
        {"the other way round", 1, 0, FixedPoint(3, -100, 4), 5, {}},
        {"the leader's slot and the running actor", 255, 251, FixedPoint(-6, 0, 8), 10, {}},
        {"an empty party slot as the first", 254, 1, FixedPoint(3, 0, 4), 0, {}},
        {"an empty party slot as the second", 0, 253, FixedPoint(3, 0, 4), 0, {}},
        {"an empty party slot beside an actor without a script state", 9, 254, {}, 0, {}},
        {"the first without a script state", 9, 1, {}, std::nullopt, {3, 9}},
        {"the second without a script state", 1, 9, {}, std::nullopt, {3, 9}},
        {"-32,768 both ways overflows", 0, 1, FixedPoint(-32768, 0, -32768), std::nullopt, {8, INT32_MIN}},
    };
    for (const FCase& c : cases)
    {
        FWorld world("GetActorDistance", {Var(0x80), c.First, c.Second}, false);
        world.State().PartyActors = {1, NoPartyMember, NoPartyMember};
        world.Place(1, c.Other);
        // A value that no row stores, so a variable left alone by a fault can be told from one
        // that was given 0.
        world.Word(0x80) = 0x7777;
        const std::optional<std::uint16_t> fault = world.Step();
        EXPECT_EQ(world.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(fault.has_value(), c.Fault.IsSet()) << c.Name;
        EXPECT_EQ(world.Word(0x80), c.Stored.value_or(0x7777)) << c.Name;
        // The instruction is 6 bytes long and goes on to offset 6; a fault in it leaves the pc at
        // 1.
        EXPECT_EQ(world.Pc(), c.Stored ? 6 : 1) << c.Name;
    }
    // A variable past the variables is fault 4.
    FWorld world("GetActorDistance", {Var(0x800), 0, 1}, false);
    EXPECT_EQ(world.Step(), std::optional<std::uint16_t>(0));
    EXPECT_EQ(world.State().Fault, (FFieldScriptFault{4, 0x800}));
}

// Every opcode of the family where its test holds (the calls outside their zone) passes its instruction.
TEST(FieldWorldTestOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsLength)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        bool Jumps = true;
    };
    // The values are picked to match the state set up below. The two calls name zone 1, which is
    // far from the leader, because a call made would leave the pc at the target and not after the
    // instruction.
    const FCase cases[] = {
        {"IfButtonHeld", {1}},
        {"IfButtonLatched", {1}},
        {"IfButtonsEqual", {1}},
        {"IfLatchedButtonsEqual", {1}},
        {"ClearButtonLatch", {}, false},
        {"IfLeaderInArea", {0}},
        {"IfLeaderInAreaHeight", {0}},
        {"CallIfLeaderInArea", {1}},
        {"CallIfLeaderInAreaHeight", {1}},
        {"IfActorWalkmesh", {1, Imm(0)}},
        {"IfActorFloorAttr", {1, Imm(0)}},
        {"IfActorOnScreen", {1}},
        {"IfActorInScreenMargin", {1}},
        {"IfActorWithinDistance", {1, Imm(1)}},
        {"GetActorDistance", {Var(0x80), 0, 1}, false},
    };
    for (const FCase& c : cases)
    {
        FWorld world(c.Mnemonic, c.Operands, c.Jumps);
        FFieldState& state = world.State();
        state.PadButtons = 1;
        state.ButtonLatch = 1;
        // Zone 0 surrounds the origin, where the leader stands, and its height of -50 lies between
        // the feet at 0 and the head at -100, so both plain zone tests hold.
        world.SetZones({Zone(-100, -100, 100, 100, -50), Zone(1000, 1000, 1100, 1100, -50)});
        world.Field->WithWalkmesh(
            {.Layers = {Support::MakeFlatSquareLayer(-100, -100, 100, 100, 0)}, .Attributes = {}});
        world.Script(1).SetCollisionSize(1, 100);
        state.Actors[1].Position = {0, 0, 512}; // the centre of the screen

        const FBytes bytes = Assemble(world.Code);
        // The expected length comes from the decoder, so the check ties the two together: an
        // instruction that reads more or fewer bytes than the decoder counts would leave the pc
        // elsewhere.
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(bytes, 0);
        // Stops the test here if decoding failed, since the last check reads the decoded length.
        ASSERT_TRUE(decoded.has_value()) << c.Mnemonic;
        EXPECT_EQ(world.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_FALSE(state.Fault.IsSet()) << c.Mnemonic;
        EXPECT_EQ(world.Pc(), decoded->Length) << c.Mnemonic;
    }
}

} // namespace
} // namespace Varnoth
