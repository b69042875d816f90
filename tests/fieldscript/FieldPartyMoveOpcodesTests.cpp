/*
 * Runs the script opcodes that hand the pad to an actor and bring the party to set points, one
 * instruction at a time, and checks what they leave in the field state. A test assembles its code,
 * builds an FPartyField over it, arranges actors and flags, then calls Step or Frame and reads the
 * pc, the yield flag and the fault. A pc still on the instruction means it waits or failed, and
 * the returned fault tells the two apart. The opcodes turn members and finish arrivals but do not
 * carry them along the way, so tests over several frames move members by hand between
 * instructions.
 */
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/graphics/Sprite.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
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
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;

constexpr std::int32_t Runner = 3;  // the actor whose script runs the opcodes; no party member, no sprite
constexpr std::int32_t Missing = 9; // an actor number past the map's actors
constexpr std::int32_t Keep = 255;  // the arrival direction code that keeps the facing

constexpr std::uint32_t PlayerFlag = ActorControl::Player;             // bit 14
constexpr std::uint32_t FollowerFlag = ActorControl::Follower;         // bit 24
constexpr std::uint32_t FloorLatch = ActorControl::OnFloorLatch;       // bit 22
// Set by hand before a walk: they stay on while the member is under way and are gone once it has
// arrived.
constexpr std::uint32_t ArrivalCleared = 0x800 | 0x200000 | 0x2000000; // bits 11, 21, 25
// PartyGather leaves a member whose record has this bit where it is and counts it as arrived.
constexpr std::uint16_t HiddenRecord = 0x20;                           // the record's bit 5

// Differs from the y = 0 at which the members start, so a y of -40 after a walk shows a placement
// on the floor, while an unchanged y shows an ordinary arrival.
constexpr std::int16_t FloorY = -40;

// Positions are 16.16 fixed point: 40 units are 0x280000, and 0x8000 added to a result is half a
// unit. The product has to fit a signed 32-bit integer, so units run from -32,768 to 32,767.
std::int32_t Fixed(std::int32_t units)
{
    return units * 65536;
}

// Two squares of side 100 at y = -40, (0, 0)-(100, 100) and (100, 0)-(200, 100), whose shared edge at
// x = 100 is a wall: a strip with the link between its squares cut.
FWalkmesh WalledWalkmesh()
{
    FWalkmeshLayer layer = Support::MakeStripLayer(2, 100, FloorY);
    // Both triangles hold the link they share, so both ends are set to -1; with one end cut, the
    // strip would still be joined when entered from the other side.
    layer.Triangles[1].Neighbours[1] = -1;
    layer.Triangles[2].Neighbours[0] = -1;
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(std::move(layer));
    walkmesh.Attributes = {0};
    return walkmesh;
}

// Four actors on the walled walkmesh with the arctangent table: actors 0, 1 and 2 the party (slots 0 to 2,
// actor 0 the leader), each with a sprite, Speed 256 (a step of 8) and standing at y = 0; actor 3 runs
// the code one instruction a call from pc 0.
struct FPartyField
{
    // The body reaches into the state through State, Script and Record, so Field has to be built
    // in the initializer list before it runs.
    explicit FPartyField(const Support::FScriptAssembler& code) : Field(4, Assemble(code), {})
    {
        // The models have to be there before the loop below asks them for sprites. The arctangent
        // table serves the turn toward a point, and the walkmesh gives the floor height when a
        // member is placed.
        Field.WithModels().WithArctangentTable().WithWalkmesh(WalledWalkmesh());
        // Ends before the runner (3), which therefore has a script state but no sprite. Tests put
        // it in a party slot or make it the leader to reach the faults for a missing sprite.
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            FActorSpriteRequest request;
            request.Actor = actor;
            Field.Models.CreateSprite(request);
            Record(actor).Flags = FieldActorDrawnBySystem;
            // Leads to a step of 8 once the sprite's speed word is worked out: 0x4000000 / 256 =
            // 0x40000, and 0x40000 >> 15 = 8. A member therefore arrives from up to 9 units away.
            Script(actor).SetSpeed(256);
        }
        // Slot number and actor number are equal here, so a test that has to tell them apart sets
        // its own PartyActors.
        State().PartyActors = {0, 1, 2};
        State().LeaderActor = 0;
        State().InitScriptsDone = true;
    }

    FFieldState& State() { return *Field.State; }
    // Takes an actor number, not a party slot, and is meant for the four actors 0 to 3. Missing
    // goes into operands and state fields, not through here.
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldActor& Record(std::int32_t actor) { return State().Actors[static_cast<std::size_t>(actor)]; }
    // Dereferences what the models return, so the actor has to be one that was given a sprite: 0,
    // 1 or 2.
    FSprite& Sprite(std::int32_t actor) { return *Field.Models.Sprite(actor); }
    // Sets x and z and leaves y, the layer, the sprite and the last position alone. Because the
    // last position stays behind, a call from within Frame's move counts as progress.
    void Place(std::int32_t actor, std::int32_t x, std::int32_t z)
    {
        Script(actor).SetPosition(0, Fixed(x));
        Script(actor).SetPosition(2, Fixed(z));
    }
    // Returns the raw fixed-point values, so a leftover fraction of a unit shows up in a
    // comparison.
    std::array<std::int32_t, 3> Position(std::int32_t actor)
    {
        return {Script(actor).Position(0), Script(actor).Position(1), Script(actor).Position(2)};
    }

    // One instruction of the runner: the pc of the fault, or none.
    std::optional<std::uint16_t> Step()
    {
        // The number and the pointer below have to name the same actor, since the state runs
        // whichever script is current.
        State().CurrentActor = Runner;
        State().CurrentScript = &Script(Runner);
        // The limit of 1 stops the run after a single instruction, so the pc and Yield show the
        // effect of that instruction alone.
        return State().RunCurrentActorScript(1);
    }
    // A frame as the field gives it: the members' last positions recorded where they stand, then their
    // movement (`move`, with the frame's number from 1), then the instruction.
    std::optional<std::uint16_t> Frame(std::int32_t frame,
                                       const std::function<void(FPartyField&, std::int32_t)>& move = {})
    {
        // Recorded before the move, because a walking member's progress is judged against these
        // values. Recorded after it, they would equal the current position and a member carried
        // along would still count as stuck. The shift by 16 drops the fraction, so last positions
        // are whole units.
        for (std::int32_t actor = 0; actor < 3; ++actor)
            for (std::int32_t axis = 0; axis < 3; ++axis)
                Script(actor).SetLastPosition(axis,
                                              static_cast<std::int16_t>(Script(actor).Position(axis) >> 16));
        // An empty function means that nobody moves in this frame, which counts as a frame without
        // progress for a member still under way.
        if (move)
            move(*this, frame);
        return Step();
    }
    std::uint16_t Pc() { return Script(Runner).Pc(); }

    Support::FFieldStateFixture Field;
};

// PartyWalkTo's operands: the three points, then the three direction codes.
FOperands WalkTo(std::array<std::array<std::int32_t, 2>, 3> points, std::array<std::int32_t, 3> directions)
{
    // The order is x and z of slot 0, 1 and 2, then their codes. Points {10, 10}, {20, 20}, {150,
    // 50} with Keep three times give 10, 10, 20, 20, 150, 50, 255, 255, 255. The stop test relies
    // on operands[0] being the first x.
    FOperands operands;
    for (const auto& point : points)
    {
        operands.push_back(Imm(point[0]));
        operands.push_back(Imm(point[1]));
    }
    for (const std::int32_t d : directions)
        operands.push_back(Imm(d));
    return operands;
}

TEST(FieldPartyMoveOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    // Pc 0 means the instruction stays current and runs again; no Pc means it finished and the pc
    // moved by its whole length. Yields is a separate matter: the gather and the walk yield even
    // in the call that finishes them.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FPartyField&)> Arrange;
        std::optional<std::uint16_t> Pc; // none: the decoded length
        bool Yields;
    };
    const auto none = [](FPartyField&) {};
    // Every member where the walks below send it: the leader's point (40, 60) and the points of WalkTo.
    const auto atPoints = [](FPartyField& f)
    {
        f.Place(0, 40, 60);
        f.Place(1, 40, 60);
        f.Place(2, 40, 60);
    };
    const auto oneAway = [](FPartyField& f)
    {
        // Slot 2 is 80 - 40 = 40 units from its point, beyond the 9 from which it arrives, so a
        // single late member is enough to hold the instruction.
        f.Place(0, 40, 60);
        f.Place(1, 40, 60);
        f.Place(2, 80, 60);
    };
    const FOperands toPoints = WalkTo({{{40, 60}, {40, 60}, {40, 60}}}, {Keep, Keep, Keep});
    // DisableControls waits on state outside the party, the gather and the walk on a member not
    // yet at its point. A walk whose first x is 0x7FFF does not wait at all: it finishes in one
    // call and does not yield.
    const FCase cases[] = {
        {"PlayerControl", "PlayerControl", {}, none, 0, true},
        {"PlayerControlStep", "PlayerControlStep", {}, none, std::nullopt, false},
        {"DisableControls", "DisableControls", {}, none, std::nullopt, false},
        {"DisableControls, a battle pending",
         "DisableControls",
         {},
         [](FPartyField& f) { f.State().MapChangePending = 1; },
         0,
         true},
        {"DisableControls, the world map asked for",
         "DisableControls",
         {},
         [](FPartyField& f) { f.State().StopScripts[1] = 1; },
         0,
         true},
        {"EnableControls", "EnableControls", {}, none, std::nullopt, false},
        {"SetPlayerActor", "SetPlayerActor", {1}, none, std::nullopt, false},
        {"PartyFollowTight", "PartyFollowTight", {}, none, std::nullopt, false},
        {"PartyFollowReset", "PartyFollowReset", {}, none, std::nullopt, false},
        {"SetPlayerActionMode", "SetPlayerActionMode", {Imm(1), Imm(2), Imm(3)}, none, std::nullopt, false},
        {"SetPadMask", "SetPadMask", {0x1234}, none, std::nullopt, false},
        {"SetReverseControls", "SetReverseControls", {1}, none, std::nullopt, false},
        {"PartyGather, all at the leader", "PartyGather", {}, atPoints, std::nullopt, true},
        {"PartyGather, one away", "PartyGather", {}, oneAway, 0, true},
        {"PartyWalkTo, all there", "PartyWalkTo", toPoints, atPoints, std::nullopt, true},
        {"PartyWalkTo, one away", "PartyWalkTo", toPoints, oneAway, 0, true},
        {"PartyWalkTo, the stop", "PartyWalkTo", WalkTo({{{0x7FFF, 0}, {0, 0}, {0, 0}}}, {0, 0, 0}), none,
         std::nullopt, false},
        {"SnapPartyGather", "SnapPartyGather", {}, none, std::nullopt, false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = DecodedLength(code);
        // A decoded length of 0 would equal the pc of a waiting opcode, and the check below could
        // no longer tell advancing from waiting.
        ASSERT_NE(length, 0u) << c.Name;
        FPartyField field(code);
        c.Arrange(field);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name << " fault " << int{field.State().Fault.Kind};
        EXPECT_EQ(field.Pc(), c.Pc.value_or(length)) << c.Name;
        EXPECT_EQ(field.State().Yield, c.Yields) << c.Name;
    }
}

TEST(FieldPartyMoveOpcodesTest, SettingOpcodesStoreTheirOperands)
{
    // Arrange runs before the single instruction and Check after it. SetReverseControls 0, for
    // example, starts from true, so a handler that did nothing would not pass.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FFieldState&)> Arrange;
        std::function<void(const FFieldState&)> Check;
    };
    const auto none = [](FFieldState&) {};
    // Operand 2 turns ReverseControls on, so the flag does not depend on the value being 1.
    // PlayerLock is -1 when locked and 0 when free, and a DisableControls that has to wait leaves
    // it at 0. The gather count is a signed 16-bit value: 32,767 plus one reads -32,768.
    const FCase cases[] = {
        {"SetPlayerActionMode, the state word cleared",
         "SetPlayerActionMode",
         {Imm(2), Var(0x40), Imm(9)},
         [](FFieldState& s)
         {
             // The variables are 16 bits wide and the operand is twice the index, so Var(0x40)
             // reads index 0x20. The same 16 bits arrive in MoveSettings as 0xFFFB.
             s.Variables[0x20] = 0xFFFB; // -5
             // The fourth word starts at 7 and has to end at 0: the opcode has three operands and
             // clears this word by itself.
             s.MoveSettings = {3, 1, 1, 7};
         },
         [](const FFieldState& s) {
             EXPECT_EQ(s.MoveSettings, (std::array<std::uint16_t, 4>{2, 0xFFFB, 9, 0}));
         }},
        {"SetPadMask",
         "SetPadMask",
         {0x0F08},
         none,
         [](const FFieldState& s) { EXPECT_EQ(s.PadMask, 0x0F08); }},
        {"SetReverseControls 2",
         "SetReverseControls",
         {2},
         none,
         [](const FFieldState& s) { EXPECT_TRUE(s.ReverseControls); }},
        {"SetReverseControls 0",
         "SetReverseControls",
         {0},
         [](FFieldState& s) { s.ReverseControls = true; },
         [](const FFieldState& s) { EXPECT_FALSE(s.ReverseControls); }},
        {"DisableControls",
         "DisableControls",
         {},
         none,
         [](const FFieldState& s) { EXPECT_EQ(s.PlayerLock, -1); }},
        // Only a pending battle and the world map hold it, not the other leave guards.
        {"DisableControls, a map change requested",
         "DisableControls",
         {},
         [](FFieldState& s) { s.StopScripts[2] = 1; },
         [](const FFieldState& s) { EXPECT_EQ(s.PlayerLock, -1); }},
        {"DisableControls, an extra animation loading",
         "DisableControls",
         {},
         [](FFieldState& s) { s.ExtAnimWait = 1; },
         [](const FFieldState& s) { EXPECT_EQ(s.PlayerLock, -1); }},
        {"DisableControls waiting",
         "DisableControls",
         {},
         [](FFieldState& s) { s.MapChangePending = 1; },
         [](const FFieldState& s) { EXPECT_EQ(s.PlayerLock, 0); }},
        {"EnableControls",
         "EnableControls",
         {},
         [](FFieldState& s) { s.PlayerLock = -1; },
         [](const FFieldState& s) { EXPECT_EQ(s.PlayerLock, 0); }},
        {"PartyFollowTight",
         "PartyFollowTight",
         {},
         none,
         [](const FFieldState& s) { EXPECT_TRUE(s.FollowTight); }},
        {"SnapPartyGather counts",
         "SnapPartyGather",
         {},
         [](FFieldState& s) { s.PartyGatherCount = 2; },
         [](const FFieldState& s) { EXPECT_EQ(s.PartyGatherCount, 3); }},
        {"SnapPartyGather wraps in 16 bits",
         "SnapPartyGather",
         {},
         [](FFieldState& s) { s.PartyGatherCount = std::numeric_limits<std::int16_t>::max(); },
         [](const FFieldState& s)
         { EXPECT_EQ(s.PartyGatherCount, std::numeric_limits<std::int16_t>::min()); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPartyField field(Instruction(c.Mnemonic, c.Operands));
        c.Arrange(field.State());
        EXPECT_EQ(field.Step(), std::nullopt);
        c.Check(field.State());
    }
}

// PlayerControl keeps its pc and yields, so it drives the player again when the script next runs;
// PlayerControlStep does the work once and moves on. When the encounter step fails, both stay at
// pc 0 and neither yields.
TEST(FieldPartyMoveOpcodesTest, PlayerControlStepsThePlayerOrFailsWithTheEncounterCount)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        bool EncountersFail;
        std::uint16_t Pc;
        bool Yields;
    };
    const FCase cases[] = {
        {"PlayerControl", "PlayerControl", false, 0, true},
        {"PlayerControlStep", "PlayerControlStep", false, 1, false},
        {"PlayerControl, encounters without a seed", "PlayerControl", true, 0, false},
        {"PlayerControlStep, encounters without a seed", "PlayerControlStep", true, 0, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPartyField field(Instruction(c.Mnemonic, {}));
        FFieldState& state = field.State();
        field.Script(Runner).SetControlFlags(PlayerFlag);
        // A heading without the rest bit 0x8000, so the 0x8000 expected for a standing player
        // shows that the opcode wrote it.
        field.Script(Runner).SetHeading(0x123);
        state.Entered = true;
        // A count and a period without a seed: a walking player reaches the encounter step, which
        // faults with this Count of 3 as its argument, while a standing player does not get that
        // far.
        state.Encounter.Period = 20;
        state.Encounter.Count = 3;
        // Up held (its bit 0x1000) walks; without it the player stands and no encounter step is taken.
        state.PadButtons = c.EncountersFail ? 0x1000 : 0;
        const std::optional<std::uint16_t> fault = field.Step();
        EXPECT_EQ(field.Pc(), c.Pc);
        EXPECT_EQ(state.Yield, c.Yields);
        if (c.EncountersFail)
        {
            EXPECT_EQ(fault, 0);
            EXPECT_EQ(state.Fault.Kind, static_cast<std::uint8_t>(EFieldFault::EncountersDoNotFit));
            EXPECT_EQ(state.Fault.Argument, 3);
        }
        else
        {
            EXPECT_EQ(fault, std::nullopt);
            EXPECT_TRUE(state.ControlActive);
            EXPECT_EQ(field.Script(Runner).Heading(), 0x8000); // no direction held
        }
    }
}

TEST(FieldPartyMoveOpcodesTest, SetPlayerActorHandsThePadToOneActor)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Code;
        std::array<std::uint8_t, 3> Party;
        std::uint8_t Leader; // after
        bool NotSlotZero;    // LeaderChanged after
        std::int32_t Player; // the one actor with the player's flag after, -1 none
        std::optional<std::int32_t> Fault3;
    };
    // Codes 255, 254 and 253 stand for slots 0, 1 and 2, and 251 for the running actor; 9 is taken
    // as an actor number. With party {1, 0, 2}, code 255 gives actor 1, and LeaderChanged turns
    // false because slot 0 holds that actor, not because its number is 0. For actor 9 the leader
    // and the camera are already written when the fault comes.
    const FCase cases[] = {
        {"the actor of slot 1 (254)", 254, {0, 1, 2}, 1, true, 1, std::nullopt},
        {"the actor of slot 0 (255)", 255, {1, 0, 2}, 1, false, 1, std::nullopt},
        {"the running actor (251)", 251, {0, 1, 2}, Runner, true, Runner, std::nullopt},
        {"an empty slot (253)", 253, {0, 1, 255}, 2, true, 2, std::nullopt}, // nothing changes
        {"an actor without a script state", Missing, {0, 1, 2}, Missing, true, -1, Missing},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPartyField field(Instruction("SetPlayerActor", {c.Code}));
        FFieldState& state = field.State();
        state.PartyActors = c.Party;
        // Before: actor 2 steers and the camera follows it; actor 0 and 1 follow the trail.
        state.LeaderActor = 2;
        state.Camera.FollowedActor = 2;
        // True beforehand, so the slot 0 case shows the flag being cleared and the empty slot case
        // shows it being left alone.
        state.LeaderChanged = true;
        // The low bits 0x1 and 0x2 stand beside the flags under test to show that the opcode
        // changes its own two bits and not the whole word.
        field.Script(0).SetControlFlags(FollowerFlag | 0x1);
        field.Script(1).SetControlFlags(FollowerFlag);
        field.Script(2).SetControlFlags(PlayerFlag | 0x2);
        const std::optional<std::uint16_t> fault = field.Step();
        EXPECT_EQ(state.LeaderActor, c.Leader);
        EXPECT_EQ(state.Camera.FollowedActor, c.Leader);
        EXPECT_EQ(state.LeaderChanged, c.NotSlotZero);
        if (c.Fault3)
        {
            EXPECT_EQ(fault, 0);
            EXPECT_EQ(state.Fault.Kind, static_cast<std::uint8_t>(EFieldFault::NoScriptState));
            EXPECT_EQ(state.Fault.Argument, *c.Fault3);
        }
        else
        {
            EXPECT_EQ(fault, std::nullopt);
            EXPECT_EQ(field.Pc(), 3);
        }
        // Slot 2 is empty in the 253 case alone. The opcode then finds no actor and moves on
        // without touching the leader, the camera or the flags.
        const bool unchanged = c.Party[2] == NoPartyMember;
        for (std::int32_t actor = 0; actor < 4; ++actor)
        {
            const std::uint32_t flags = field.Script(actor).ControlFlags();
            // With Player at -1 no actor may carry the flag: the old player lost it before the
            // script state of actor 9 was looked for.
            EXPECT_EQ((flags & PlayerFlag) != 0, actor == c.Player) << actor;
            if (!unchanged)
            {
                EXPECT_EQ(flags & FollowerFlag, 0u) << actor;
            }
        }
        if (unchanged)
        {
            EXPECT_EQ(field.Script(0).ControlFlags(), FollowerFlag | 0x1);
            EXPECT_EQ(field.Script(2).ControlFlags(), PlayerFlag | 0x2);
        }
        else
        {
            EXPECT_EQ(field.Script(0).ControlFlags() & 0x1, 0x1u); // other flags kept
            EXPECT_EQ(field.Script(2).ControlFlags() & 0x2, 0x2u);
        }
    }
}

TEST(FieldPartyMoveOpcodesTest, PartyFollowResetRefillsTheTrailOrFailsWithFault13)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Leader;
        bool Succeeds;
    };
    // The refill takes its point from LeaderActor, not from slot 0: actor 1 stands at (30, 0,
    // -20), and that fills the trail. Actor 3 has a script state but no sprite and actor 9 has
    // neither, yet both end in the same kind of fault, with the leader's number as its argument.
    const FCase cases[] = {
        {"the leader with its sprite", 1, true},
        {"a leader without a sprite", Runner, false},
        {"a leader without a script state", Missing, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPartyField field(Instruction("PartyFollowReset", {}));
        FFieldState& state = field.State();
        state.LeaderActor = static_cast<std::uint8_t>(c.Leader);
        state.FollowTight = true;
        state.PartyGathered = true; // cleared before the refill, which records nothing while it is set
        state.FollowMode = true;
        // A refill that did not reset the head first would end at 5 again, because 32 entries take
        // it once round the ring.
        state.TrailHead = 5;
        field.Place(1, 30, -20);
        const std::optional<std::uint16_t> fault = field.Step();
        // These three are cleared before the leader is looked up, so they are expected in the
        // failing cases as well.
        EXPECT_FALSE(state.FollowTight);
        EXPECT_FALSE(state.PartyGathered);
        EXPECT_FALSE(state.FollowMode);
        if (c.Succeeds)
        {
            EXPECT_EQ(fault, std::nullopt);
            EXPECT_EQ(field.Pc(), 2);
            EXPECT_TRUE(state.TrailValid);
            EXPECT_EQ(state.TrailHead, 0); // 32 entries back from 0
            for (const FTrailEntry& entry : state.FollowerTrail)
                EXPECT_EQ(entry.Position, (FShortVector{30, 0, -20}));
        }
        else
        {
            EXPECT_EQ(fault, 0);
            EXPECT_EQ(state.Fault.Kind, static_cast<std::uint8_t>(EFieldFault::NoActorModelSystem));
            EXPECT_EQ(state.Fault.Argument, c.Leader);
            EXPECT_FALSE(state.TrailValid);
        }
    }
}

// One member (slot 0, the other slots empty) walking toward a point dx to its right: it arrives within a
// step and one unit, its step the magnitude of its sprite's speed word >> 15 as signed 16 bits, the word
// computed as 0x4000000 / Speed (-1 for Speed 0) when it is 0.
TEST(FieldPartyMoveOpcodesTest, MemberArrivesWithinAStepOfItsSpriteSpeed)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Speed;
        std::int32_t SpriteSpeed; // before
        std::int32_t Dx;
        std::int32_t SpriteSpeedAfter;
        bool Arrives;
    };
    // A member arrives from up to its step plus one. Speed 300: 0x4000000 / 300 = 223,696, and >>
    // 15 gives 6, so 7 away arrives and 8 does not. Word -0x50000: >> 15 gives -10, magnitude 10,
    // so 11 arrives. Word 0x7FFF8000: >> 15 gives 0xFFFF, which is -1 in 16 bits, so the step is 1
    // and not 65,535.
    const FCase cases[] = {
        {"Speed 256: a step of 8, 9 away", 256, 0, 9, 0x40000, true},
        {"Speed 256: a step of 8, 10 away", 256, 0, 10, 0x40000, false},
        {"Speed 300: 223,696 >> 15 is 6, 7 away", 300, 0, 7, 223696, true},
        {"Speed 300: 8 away", 300, 0, 8, 223696, false},
        {"Speed 0: the word -1, a step of 1, 2 away", 0, 0, 2, -1, true},
        {"Speed 0: 3 away", 0, 0, 3, -1, false},
        {"a word already computed is kept: 12, 13 away", 256, 0x60000, 13, 0x60000, true},
        {"a word already computed: 14 away", 256, 0x60000, 14, 0x60000, false},
        {"a negative word: its magnitude 10, 11 away", 256, -0x50000, 11, -0x50000, true},
        {"a negative word: 12 away", 256, -0x50000, 12, -0x50000, false},
        {"0xFFFF after the shift reads -1: 2 away", 256, 0x7FFF8000, 2, 0x7FFF8000, true},
        {"0xFFFF after the shift: 3 away", 256, 0x7FFF8000, 3, 0x7FFF8000, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The empty slots carry code 16, which faults when it is read on arrival, so a Step
        // without a fault also shows that empty slots are passed over.
        FPartyField field(
            Instruction("PartyWalkTo", WalkTo({{{20 + c.Dx, 50}, {0, 0}, {0, 0}}}, {Keep, 16, 16})));
        FFieldState& state = field.State();
        state.PartyActors = {0, NoPartyMember, NoPartyMember};
        field.Script(0).SetSpeed(c.Speed);
        field.Sprite(0).Speed = c.SpriteSpeed;
        field.Place(0, 20, 50);
        // Has no rest bit. Arriving with Keep adds it, 0x0321 | 0x8000 = 0x8321, while a member
        // still walking is turned toward its point and loses this value.
        field.Script(0).SetFacing(0x0321);
        EXPECT_EQ(field.Step(), std::nullopt);
        // A word of 0 is computed and stored in the sprite. A nonzero word is used as it stands,
        // even where Speed 256 would give 0x40000.
        EXPECT_EQ(field.Sprite(0).Speed, c.SpriteSpeedAfter);
        EXPECT_EQ(field.Pc(), c.Arrives ? 21 : 0);
        // True while the walk is under way and false when it ends; FollowMode, checked next, stays
        // on in both cases.
        EXPECT_EQ(state.PartyGathered, !c.Arrives);
        EXPECT_TRUE(state.FollowMode);
        // Walking: turned toward the point (+x is heading 0); arrived: the point, facing kept at rest.
        EXPECT_EQ(field.Script(0).Facing(), c.Arrives ? 0x8321 : 0);
        EXPECT_EQ(field.Script(0).Heading(), c.Arrives ? 0x8321 : 0);
        // A member out of reach is still at 20 after the call: the opcode sets its heading and
        // does not advance it.
        EXPECT_EQ(field.Script(0).Position(0), Fixed(c.Arrives ? 20 + c.Dx : 20));
        EXPECT_NE(field.Script(0).ControlFlags() & FloorLatch, 0u);
    }
}

TEST(FieldPartyMoveOpcodesTest, ArrivalFacingByDirectionCode)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Code;
        bool NoTurning;                      // control bit 15: SavedFacing
        std::optional<std::uint16_t> Facing; // none: fault 9 with the code
    };
    // The angles are eighths of a 4,096 circle counted from code 2: ((code - 2) mod 8) * 512, with
    // 0x8000 added for rest. Code 5 gives 3 * 512 = 0x600, so 0x8600; code 1 gives 7 * 512 =
    // 0xE00; code 15 gives 13 mod 8 = 5, so 0xA00. With control bit 15 set, the saved facing is
    // used and the code is not looked at, which is why 16 passes there.
    const FCase cases[] = {
        {"255 keeps the facing", Keep, false, 0x8321},
        {"2 is angle 0", 2, false, 0x8000},
        {"5", 5, false, 0x8600},
        {"9", 9, false, 0x8E00},
        {"1 wraps to 3,584", 1, false, 0x8E00},
        {"10 repeats 2", 10, false, 0x8000},
        {"15", 15, false, 0x8A00},
        {"16 is past the codes", 16, false, std::nullopt},
        {"bit 15: the saved facing", 5, true, 0x8444},
        {"bit 15: no code read", 16, true, 0x8444},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPartyField field(Instruction("PartyWalkTo", WalkTo({{{25, 35}, {0, 0}, {0, 0}}}, {c.Code, 0, 0})));
        FFieldState& state = field.State();
        state.PartyActors = {0, NoPartyMember, NoPartyMember};
        FFieldActorScript& member = field.Script(0);
        field.Place(0, 25, 35);
        member.SetPosition(0, member.Position(0) + 0x8000); // half a unit past: arrival puts it on the point
        // Neither the starting 0 nor the floor's -40, to show that an ordinary arrival keeps the
        // member's height.
        member.SetPosition(1, Fixed(7));
        member.SetFacing(0x0321);
        // Heading and facing differ beforehand and have to end equal. With code 255 the result
        // comes from the facing, 0x0321, and not from this heading.
        member.SetHeading(0x0777);
        member.SetSavedFacing(0x0444);
        // Arrival has to reset the counter, or a later walk would begin with 12 frames already
        // counted toward being placed.
        member.SetStuckFrames(12);
        // Bit 0 has no part in the arrival and has to survive it, as does the NoTurning bit where
        // it is set.
        const std::uint32_t kept = 0x1 | (c.NoTurning ? ActorControl::NoTurning : 0u);
        member.SetControlFlags(kept | ArrivalCleared);
        const std::optional<std::uint16_t> fault = field.Step();
        if (!c.Facing)
        {
            EXPECT_EQ(fault, 0);
            EXPECT_EQ(state.Fault.Kind, static_cast<std::uint8_t>(EFieldFault::IndexPastTable));
            EXPECT_EQ(state.Fault.Argument, c.Code);
            // The fault ends the opcode before its yield. The checks after this block describe an
            // arrival, so a failing case skips them.
            EXPECT_FALSE(state.Yield);
            continue;
        }
        EXPECT_EQ(fault, std::nullopt);
        EXPECT_EQ(member.Facing(), *c.Facing);
        EXPECT_EQ(member.Heading(), *c.Facing);
        EXPECT_EQ(field.Position(0), (std::array<std::int32_t, 3>{Fixed(25), Fixed(7), Fixed(35)}));
        EXPECT_EQ(member.ControlFlags(), kept | FloorLatch);
        EXPECT_EQ(member.StuckFrames(), 0);
        EXPECT_EQ(field.Pc(), 21);
    }
}

TEST(FieldPartyMoveOpcodesTest, PartyWalkToOverFramesCountsAnEmptySlotAsArrived)
{
    // Slot 1 is empty: its point and its code 16 (past the codes) are never used.
    FPartyField field(Instruction("PartyWalkTo", WalkTo({{{60, 50}, {999, 999}, {20, 30}}}, {5, 16, Keep})));
    FFieldState& state = field.State();
    state.PartyActors = {0, NoPartyMember, 2};
    field.Place(0, 20, 50);
    field.Place(2, 20, 80);
    field.Script(0).SetControlFlags(ArrivalCleared);

    // Frame 1: both 40 and 50 away, turned toward their points (+x heading 0, -z heading 1,024).
    EXPECT_EQ(field.Frame(1), std::nullopt);
    EXPECT_EQ(field.Pc(), 0);
    EXPECT_TRUE(state.Yield);
    EXPECT_TRUE(state.PartyGathered);
    EXPECT_TRUE(state.FollowMode);
    EXPECT_EQ(field.Script(0).Heading(), 0);
    EXPECT_EQ(field.Script(2).Heading(), 1024);
    EXPECT_EQ(field.Script(2).Facing(), 1024);
    EXPECT_EQ(field.Script(0).ControlFlags(), ArrivalCleared | FloorLatch);
    EXPECT_EQ(field.Script(0).StuckFrames(), 1); // nothing moved it in this frame

    // Frame 2: carried to within a step and a unit (8 and 9 away): both arrive.
    EXPECT_EQ(field.Frame(2,
                          [](FPartyField& f, std::int32_t)
                          {
                              f.Place(0, 52, 50);
                              f.Place(2, 20, 39);
                          }),
              std::nullopt);
    EXPECT_EQ(field.Pc(), 21);
    // The call that finishes the walk still yields. FollowMode stays on below because PartyWalkTo
    // does not hand the party back to the trail, as PartyGather does.
    EXPECT_TRUE(state.Yield);
    EXPECT_FALSE(state.PartyGathered);
    EXPECT_TRUE(state.FollowMode);
    EXPECT_EQ(field.Position(0), (std::array<std::int32_t, 3>{Fixed(60), 0, Fixed(50)}));
    EXPECT_EQ(field.Position(2), (std::array<std::int32_t, 3>{Fixed(20), 0, Fixed(30)}));
    EXPECT_EQ(field.Script(0).Facing(), 0x8600); // code 5
    EXPECT_EQ(field.Script(2).Facing(), 0x8400); // its facing of frame 1, at rest
    EXPECT_EQ(field.Script(0).ControlFlags(), FloorLatch);
}

TEST(FieldPartyMoveOpcodesTest, PartyGatherOverFramesLeavesAHiddenMemberAlone)
{
    FPartyField field(Instruction("PartyGather", {}));
    FFieldState& state = field.State();
    field.Place(0, 40, 60);
    field.Script(0).SetPosition(0, Fixed(40) + 0x8000); // the leader's integer point is (40, 60)
    field.Script(0).SetFacing(0x0400);
    field.Place(1, 150, 20); // hidden, across the wall
    // At 110 units from the leader, actor 1 would hold the gather if it were counted; hidden, it
    // lets frame 2 finish.
    field.Record(1).Flags |= HiddenRecord;
    field.Script(1).SetFacing(0x0200);
    field.Script(1).SetHeading(0x0201);
    field.Place(2, 90, 60);
    const std::array<std::int32_t, 3> hiddenAt = field.Position(1);
    // Set beforehand, so the false after frame 2 shows that the end of the gather clears it.
    state.FollowMode = true;

    // Frame 1: the leader is at its own point, member 2 50 away to the left (heading 2,048).
    EXPECT_EQ(field.Frame(1), std::nullopt);
    EXPECT_EQ(field.Pc(), 0);
    EXPECT_TRUE(state.PartyGathered);
    EXPECT_EQ(field.Script(0).Facing(), 0x8400);
    // The leader is stepped like the other members: it arrives at its own whole-unit point, which
    // drops the half unit.
    EXPECT_EQ(field.Script(0).Position(0), Fixed(40));
    EXPECT_EQ(field.Script(2).Heading(), 2048);
    // The trail stays unfilled while members are still on their way; it is refilled when the
    // gather ends and they stand together.
    EXPECT_FALSE(state.TrailValid);

    // Frame 2: member 2 within a step; all arrived, the party given back to the trail.
    EXPECT_EQ(field.Frame(2, [](FPartyField& f, std::int32_t) { f.Place(2, 47, 60); }), std::nullopt);
    EXPECT_EQ(field.Pc(), 2);
    EXPECT_TRUE(state.Yield);
    EXPECT_FALSE(state.PartyGathered);
    EXPECT_EQ(state.PartyGatherCount, 0);
    EXPECT_FALSE(state.FollowMode);
    EXPECT_EQ(field.Position(2), (std::array<std::int32_t, 3>{Fixed(40), 0, Fixed(60)}));
    EXPECT_EQ(field.Script(2).Facing(), 0x8800);
    EXPECT_TRUE(state.TrailValid);
    EXPECT_EQ(state.FollowerTrail[0].Position, (FShortVector{40, 0, 60}));

    // The hidden member never moved nor turned.
    EXPECT_EQ(field.Position(1), hiddenAt);
    EXPECT_EQ(field.Script(1).Facing(), 0x0200);
    EXPECT_EQ(field.Script(1).Heading(), 0x0201);
    // Not even the floor latch is set, which a stepped member gets whether it arrives or walks on.
    EXPECT_EQ(field.Script(1).ControlFlags(), 0u);
}

// Member 2 at (50, 50) walks toward (150, 50) behind the wall at x = 100 and is held there; the other two
// stand on their points. It is placed on its point (on the floor, y = -40) on the 65th frame in a row
// without progress.
TEST(FieldPartyMoveOpcodesTest, MemberHeldByAWallIsPlacedOnThe65thFrameWithoutProgress)
{
    struct FCase
    {
        const char* Name;
        std::int32_t ProgressFrame; // a frame in which it moves one unit, 0 none
        std::int32_t PlacedFrame;
    };
    // The counter reads 64 after 64 still frames, and the next still frame places the member. With
    // one unit of progress on frame 30 it reads 0 there and 1 on frame 31, so it reaches 64 on
    // frame 94 and the member is placed on frame 95.
    const FCase cases[] = {
        {"held from the first frame", 0, 65},
        {"one unit of progress on frame 30", 30, 95},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPartyField field(
            Instruction("PartyWalkTo", WalkTo({{{10, 10}, {20, 20}, {150, 50}}}, {Keep, Keep, Keep})));
        FFieldState& state = field.State();
        field.Place(0, 10, 10);
        field.Place(1, 20, 20);
        field.Place(2, 50, 50);
        // Movement is played by hand: apart from the progress frame the member stays where it is,
        // as it would against the wall.
        const auto move = [&c](FPartyField& f, std::int32_t frame)
        {
            if (frame == c.ProgressFrame)
                f.Place(2, 51, 50);
        };
        for (std::int32_t frame = 1; frame < c.PlacedFrame; ++frame)
        {
            // ASSERT rather than EXPECT, so the test ends at the first frame that differs instead
            // of repeating the failure for the frames after it.
            ASSERT_EQ(field.Frame(frame, move), std::nullopt) << frame;
            ASSERT_EQ(field.Pc(), 0) << frame;
            // Frames since the last progress, or since the start when there was none. With
            // progress on frame 30, frame 29 gives 29, frame 30 gives 0 and frame 40 gives 10.
            const std::int32_t still =
                c.ProgressFrame != 0 && frame >= c.ProgressFrame ? frame - c.ProgressFrame : frame;
            ASSERT_EQ(field.Script(2).StuckFrames(), still) << frame;
        }
        EXPECT_EQ(field.Frame(c.PlacedFrame, move), std::nullopt);
        EXPECT_EQ(field.Pc(), 21);
        EXPECT_FALSE(state.PartyGathered);
        // The point lies past the wall, so placing sets the member straight onto it instead of
        // walking it there, and takes y from the floor.
        EXPECT_EQ(field.Position(2), (std::array<std::int32_t, 3>{Fixed(150), Fixed(FloorY), Fixed(50)}));
        EXPECT_EQ(field.Script(2).StuckFrames(), 0);
        EXPECT_EQ(field.Script(2).Facing(), 0x8000); // turned toward +x, at rest
        EXPECT_EQ(field.Sprite(2).X, Fixed(150));    // the sprite placed with it
    }
}

TEST(FieldPartyMoveOpcodesTest, SnapPartyGatherFirstPlacesEveryMemberNotWithinAStep)
{
    Support::FScriptAssembler code;
    // The first two instructions advance the pc by 2 each, so the gather ends at 4, where Hang
    // gives the pc an instruction to stand on.
    code.Emit("SnapPartyGather").Emit("PartyGather").Emit("Hang");
    FPartyField field(code);
    FFieldState& state = field.State();
    field.Place(0, 40, 60);
    field.Place(1, 80, 60); // 40 away: placed on the floor at the leader's point
    field.Place(2, 45, 60); // 5 away: within a step, arrives where its y is
    EXPECT_EQ(field.Step(), std::nullopt);
    // The count carries the request to the next opcode. While it is nonzero, the gather places a
    // member beyond its reach in the first frame instead of waiting through 65 still ones;
    // finishing brings the count back to 0.
    EXPECT_EQ(state.PartyGatherCount, 1);
    EXPECT_EQ(field.Frame(1), std::nullopt);
    EXPECT_EQ(field.Pc(), 4);
    EXPECT_TRUE(state.Yield);
    EXPECT_EQ(state.PartyGatherCount, 0);
    EXPECT_FALSE(state.PartyGathered);
    EXPECT_EQ(field.Position(1), (std::array<std::int32_t, 3>{Fixed(40), Fixed(FloorY), Fixed(60)}));
    EXPECT_EQ(field.Position(2), (std::array<std::int32_t, 3>{Fixed(40), 0, Fixed(60)}));
    EXPECT_EQ(field.Script(1).Facing(), 0x8800); // turned toward the leader (-x), at rest
}

TEST(FieldPartyMoveOpcodesTest, PartyWalkToStopsTheMembersWhereTheyStandOn0x7FFF)
{
    struct FCase
    {
        const char* Name;
        std::array<std::uint8_t, 3> Party;
        bool ByVariable; // the first x read from a variable holding 0x7FFF
        std::optional<std::int32_t> Fault3;
    };
    const FCase cases[] = {
        {"three members", {0, 1, 2}, false, std::nullopt},
        {"three members, x from a variable", {0, 1, 2}, true, std::nullopt},
        {"an empty slot", {0, NoPartyMember, 2}, false, std::nullopt},
        {"a member without a script state", {0, 1, Missing}, false, Missing},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The first x marks the stop, and it is tested after variables are resolved, so Var(0x40)
        // holding 0x7FFF works as well as the number. The codes are 16, which would fault if they
        // were used, so finishing shows that they are not.
        FOperands operands = WalkTo({{{0x7FFF, 5}, {6, 7}, {8, 9}}}, {16, 16, 16});
        if (c.ByVariable)
            operands[0] = Var(0x40);
        FPartyField field(Instruction("PartyWalkTo", operands));
        FFieldState& state = field.State();
        state.Variables[0x20] = 0x7FFF;
        state.PartyActors = c.Party;
        state.PartyGathered = true; // nothing else changes
        state.PartyGatherCount = 2;
        // 0x8300 already has the rest bit, which shows the bit being set and not flipped: 0x8300
        // stays as it is, while 0x0100 becomes 0x8100.
        const std::array<std::uint16_t, 3> facings{0x0100, 0x0200, 0x8300};
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            field.Place(actor, 10 * actor, 30);
            field.Script(actor).SetHeading(0x0456);
            field.Script(actor).SetFacing(facings[static_cast<std::size_t>(actor)]);
        }
        const std::optional<std::uint16_t> fault = field.Step();
        EXPECT_EQ(fault, c.Fault3 ? std::optional<std::uint16_t>{0} : std::nullopt);
        if (c.Fault3)
        {
            EXPECT_EQ(state.Fault.Kind, static_cast<std::uint8_t>(EFieldFault::NoScriptState));
            EXPECT_EQ(state.Fault.Argument, *c.Fault3);
        }
        else
        {
            EXPECT_EQ(field.Pc(), 21);
        }
        EXPECT_FALSE(state.Yield);
        // Holds in the faulting case too, so FollowMode is turned on before the actor of slot 2 is
        // looked up.
        EXPECT_TRUE(state.FollowMode);
        EXPECT_TRUE(state.PartyGathered);
        EXPECT_EQ(state.PartyGatherCount, 2);
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            // True when an actor's own slot holds it. With actor 9 in slot 2, slots 0 and 1 are
            // stopped before the fault, and actor 2 keeps its heading 0x0456 and its facing.
            const bool inParty = c.Party[static_cast<std::size_t>(actor)] == actor;
            const std::uint16_t facing = facings[static_cast<std::size_t>(actor)];
            const auto stopped = static_cast<std::uint16_t>(facing | 0x8000);
            EXPECT_EQ(field.Script(actor).Heading(), inParty ? stopped : 0x0456) << actor;
            EXPECT_EQ(field.Script(actor).Facing(), inParty ? stopped : facing) << actor;
            EXPECT_EQ(field.Position(actor), (std::array<std::int32_t, 3>{Fixed(10 * actor), 0, Fixed(30)}))
                << actor;
        }
    }
}

// A failing member ends the handler where it stands: no yield, the pc on the instruction, the members
// after it not stepped, the walk's state as it was.
TEST(FieldPartyMoveOpcodesTest, FailingMemberEndsTheWalkWithoutYielding)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FPartyField&)> Arrange;
        EFieldFault Kind;
        std::int32_t Argument;
        // Whether the walk got as far as slot 2, seen by the floor latch on actor 2. That is true
        // for the trail case alone, since the other cases fail at slot 0 or 1.
        bool MemberTwoStepped;
    };
    const FOperands toLeader = WalkTo({{{40, 60}, {40, 60}, {40, 60}}}, {Keep, Keep, Keep});
    // In the overflow case member 1 goes from (-1, -1) to (32767, 32767): both differences are
    // 32,768, their squares 2^30, and the sum 2^31 wraps to -2,147,483,648, which is the fault's
    // argument.
    const FCase cases[] = {
        {"PartyGather, slot 0 without a script state",
         "PartyGather",
         {},
         [](FPartyField& f) { f.State().PartyActors[0] = Missing; },
         EFieldFault::NoScriptState,
         Missing,
         false},
        {"member 1 without a record", "PartyWalkTo", toLeader,
         [](FPartyField& f) { f.State().PartyActors[1] = Missing; }, EFieldFault::NoScriptState, Missing,
         false},
        {"member 1 without a sprite",
         "PartyGather",
         {},
         [](FPartyField& f) { f.State().PartyActors[1] = Runner; },
         EFieldFault::ActorHasNoSprite,
         Runner,
         false},
        {"member 1's squares overflow", "PartyWalkTo",
         WalkTo({{{40, 60}, {32767, 32767}, {40, 60}}}, {Keep, Keep, Keep}),
         [](FPartyField& f) { f.Place(1, -1, -1); }, EFieldFault::SquareRootOutsideTable,
         std::numeric_limits<std::int32_t>::min(), false},
        {"member 1 arriving with code 16", "PartyWalkTo",
         WalkTo({{{40, 60}, {40, 60}, {40, 60}}}, {Keep, 16, Keep}),
         [](FPartyField& f) { f.Place(1, 40, 60); }, EFieldFault::IndexPastTable, 16, false},
        {"member 1 placed without a walkmesh", "PartyWalkTo",
         WalkTo({{{40, 60}, {150, 60}, {40, 60}}}, {Keep, Keep, Keep}),
         [](FPartyField& f)
         {
             // A nonzero count makes the walk place member 1, 60 units from its point, in this
             // call. Member 0 is within its step and arrives without needing the floor, so the
             // fault belongs to member 1.
             f.State().PartyGatherCount = 1;
             f.State().Walkmesh = nullptr;
         },
         EFieldFault::FloorNotOnWalkmesh, 0, false},
        {"member 1 placed from a layer the walkmesh lacks",
         "PartyGather",
         {},
         [](FPartyField& f)
         {
             // Placing looks up the layer named in the member's script. The walkmesh has one
             // layer, number 0, so layer 2 is not there and becomes the argument.
             f.State().PartyGatherCount = 1;
             f.Script(1).SetLayer(2);
         },
         EFieldFault::LayerMissing,
         2,
         false},
        {"PartyGather, the trail's leader without a sprite",
         "PartyGather",
         {},
         [](FPartyField& f)
         {
             // Slot 0 gives the meeting point and LeaderActor the trail. The members stand with
             // slot 0 at (40, 60) and arrive, and then the refill looks for the runner's sprite
             // and fails, after the yield has been set.
             f.State().LeaderActor = Runner;
             f.Place(1, 40, 60);
             f.Place(2, 40, 60);
         },
         EFieldFault::NoActorModelSystem,
         Runner,
         true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPartyField field(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = field.State();
        // Member 0 starts on the meeting point and members 1 and 2 start 50 and 55 units from it,
        // out of reach, so a case that needs them to arrive moves them in its Arrange, which runs
        // after this.
        field.Place(0, 40, 60);
        field.Place(1, 90, 60);
        field.Place(2, 95, 60);
        c.Arrange(field);
        EXPECT_EQ(field.Step(), 0);
        EXPECT_EQ(state.Fault.Kind, static_cast<std::uint8_t>(c.Kind));
        EXPECT_EQ(state.Fault.Argument, c.Argument);
        // Only the trail's failure comes after the walk's yield.
        EXPECT_EQ(state.Yield, c.MemberTwoStepped);
        // A failing call must not leave this on, since it would mark a walk as still under way.
        EXPECT_FALSE(state.PartyGathered);
        EXPECT_EQ((field.Script(2).ControlFlags() & FloorLatch) != 0, c.MemberTwoStepped);
    }
}

} // namespace
} // namespace Varnoth
