// Pad, zone, floor, screen and distance tests: the script branches on the world around it. Each test is a
// conditional jump in the style of If: when the condition holds the script goes on with the next
// instruction, otherwise the pc is set to the instruction's jump target.

#include "core/base/ConsoleMath.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/GeometryState.h"

#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The screen's centre as the field camera projects (16.16).
constexpr std::int32_t ScreenCentreX = 160 << 16;
constexpr std::int32_t ScreenCentreY = 112 << 16;
// The floor test's fault argument when there is no walkmesh or the actor's layer is not one of it.
constexpr std::int32_t NoFloorLayer = 0xFFFF;

// The condition holds: the pc passes the instruction; it fails: the pc takes the target at jumpOffset.
void Branch(FFieldState& state, bool holds, std::uint32_t length, std::uint32_t jumpOffset)
{
    if (holds)
        Advance(state, length);
    else
        JumpTo(state, OperandWord(state, jumpOffset));
}

// --- The pad ---------------------------------------------------------------------------------------------
// w j: the mask or the word at 1, the target at 3.

void IfButtonHeld(FFieldState& state)
{
    Branch(state, (state.ScriptButtons() & OperandWord(state, 1)) != 0, 5, 3);
}

void IfButtonLatched(FFieldState& state)
{
    Branch(state, (state.ButtonLatch & OperandWord(state, 1)) != 0, 5, 3);
}

void IfButtonsEqual(FFieldState& state)
{
    Branch(state, state.PadButtons == OperandWord(state, 1), 5, 3);
}

void IfLatchedButtonsEqual(FFieldState& state)
{
    Branch(state, state.ButtonLatch == OperandWord(state, 1), 5, 3);
}

void ClearButtonLatch(FFieldState& state)
{
    state.ButtonLatch = 0;
    Advance(state, 1);
}

// --- The zones -------------------------------------------------------------------------------------------

// Whether the party leader stands inside zone b (the byte at 1): the point of its x and z within the
// quadrilateral of the zone's four corners, an edge counting as inside; with the height test, the zone's
// height (corner 0's y) also strictly between the leader's feet less its height and its feet. None after
// fault 3 (the leader has no script state) or fault 5 (no such zone).
std::optional<bool> LeaderInZone(FFieldState& state, bool withHeight)
{
    const FFieldActorScript* leader = ScriptOfActor(state, state.LeaderActor);
    if (leader == nullptr)
        return std::nullopt;
    const std::uint8_t zone = OperandByte(state, 1);
    if (zone >= state.ZoneCount())
    {
        state.Fault.Record(EFieldFault::ZonePastEnd, zone);
        return std::nullopt;
    }
    const FFieldArea& area = state.Areas[zone];
    if (withHeight)
    {
        const std::int32_t feet = FixedIntegerPart(leader->Position(1));
        const std::int32_t head = Sub32(feet, leader->CollisionSize(1));
        const std::int32_t height = area.Corners[0].Y;
        if (!(head < height && height < feet))
            return false;
    }
    const std::int32_t x = Wrap16(FixedIntegerPart(leader->Position(0)));
    const std::int32_t z = Wrap16(FixedIntegerPart(leader->Position(2)));
    for (std::size_t k = 0; k < area.Corners.size(); ++k)
    {
        const FShortVector& from = area.Corners[k];
        const FShortVector& to = area.Corners[(k + 1) % area.Corners.size()];
        if (ScreenWinding(from.X, from.Z, to.X, to.Z, x, z) < 0)
            return false;
    }
    return true;
}

// IfLeaderInArea b j and IfLeaderInAreaHeight b j: inside goes on; outside takes the target at 2, and the
// jump does not count against the run's budget.
template <bool WithHeight> void IfLeaderInZone(FFieldState& state)
{
    const std::optional<bool> inside = LeaderInZone(state, WithHeight);
    if (!inside)
        return;
    if (*inside)
    {
        Advance(state, 4);
        return;
    }
    ExtendRunBudget(state, 1);
    JumpTo(state, OperandWord(state, 2));
}

// CallIfLeaderInArea b j and CallIfLeaderInAreaHeight b j: inside calls the target at 2, returning past the
// instruction; outside, or with four calls open, the instruction completes without a call and does not
// count against the run's budget (a full call stack is not retried).
template <bool WithHeight> void CallIfLeaderInZone(FFieldState& state)
{
    const std::optional<bool> inside = LeaderInZone(state, WithHeight);
    if (!inside)
        return;
    const std::uint16_t returnPc = static_cast<std::uint16_t>(RunningPc(state) + 4);
    if (*inside && PushCallFrame(state, returnPc, OperandWord(state, 2)))
        return;
    ExtendRunBudget(state, 1);
    Advance(state, 4);
}

// --- The floor -------------------------------------------------------------------------------------------
// FE opcodes: a v j from the second opcode byte, the actor at 1, the value at 2, the target at 4.

// The script of the actor at offset 1 of a floor test; null when the code names an empty party slot (the
// test fails: pc = the target at 4) or fault 3.
const FFieldActorScript* TestedActorScript(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor == NoActor)
    {
        JumpTo(state, OperandWord(state, 4));
        return nullptr;
    }
    return ScriptOfActor(state, actor);
}

// IfActorWalkmesh a v j: the actor's walkmesh layer is the value; an empty party slot fails.
void IfActorWalkmesh(FFieldState& state)
{
    const FFieldActorScript* script = TestedActorScript(state);
    if (script == nullptr)
        return;
    Branch(state, script->Layer() == OperandValue(state, 2), 6, 4);
}

// IfActorFloorAttr a v j: the attribute byte of the triangle the actor stands on in its layer is the
// value; an empty party slot fails. A layer outside 0 to 3 or the walkmesh, or no walkmesh, is fault 7
// with 0xFFFF; a triangle outside its layer is fault 7 with the triangle as an unsigned 16-bit number.
void IfActorFloorAttr(FFieldState& state)
{
    const FFieldActorScript* script = TestedActorScript(state);
    if (script == nullptr)
        return;
    const FWalkmesh* walkmesh = state.Walkmesh;
    const std::int32_t layer = script->Layer();
    if (walkmesh == nullptr || layer < 0 || layer > 3 ||
        static_cast<std::size_t>(layer) >= walkmesh->Layers.size())
    {
        state.Fault.Record(EFieldFault::FloorNotOnWalkmesh, NoFloorLayer);
        return;
    }
    const std::int32_t triangle = script->FloorTriangles(layer);
    const std::vector<FWalkmeshTriangle>& triangles =
        walkmesh->Layers[static_cast<std::size_t>(layer)].Triangles;
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= triangles.size())
    {
        state.Fault.Record(EFieldFault::FloorNotOnWalkmesh, static_cast<std::uint16_t>(triangle));
        return;
    }
    Branch(state, OperandValue(state, 2) == triangles[static_cast<std::size_t>(triangle)].Attribute, 6, 4);
}

// --- The screen ------------------------------------------------------------------------------------------

struct FScreenWindow
{
    std::int32_t Left, Right, Top, Bottom; // inclusive
};
constexpr FScreenWindow WholeScreen{1, 319, 1, 223};
constexpr FScreenWindow ScreenMargin{33, 287, 33, 191};

// IfActorOnScreen a j and IfActorInScreenMargin a j (the target at 2, from the second byte for the FE
// opcode): the actor's origin, drawn through the field camera, falls within the window. In the first
// frames of the map the test holds for every actor and the run goes on; otherwise it yields either way.
// An empty party slot stands for the leader's slot.
template <const FScreenWindow& Window, std::uint32_t Length> void IfActorInWindow(FFieldState& state)
{
    if (state.InputFreeze != 0)
    {
        Advance(state, Length);
        return;
    }
    std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor == NoActor)
        actor = state.PartyActors[0];
    const FFieldActor* record = RecordOfActor(state, actor);
    if (record == nullptr)
        return;
    // The rotation the actor is drawn with at its placed position, which the drawing copies into its drawn
    // position; only the origin is projected, so the rotation never moves the point.
    FFixedTransform own;
    own.Matrix = record->DrawnMatrix;
    own.Translation = record->Position;
    FGeometryState geometry;
    geometry.Transform = ComposeTransforms(state.Camera.View, own);
    geometry.ScreenOffsetX = ScreenCentreX;
    geometry.ScreenOffsetY = ScreenCentreY;
    geometry.ProjectionDistance = static_cast<std::uint16_t>(state.ProjectionDistance);
    const FProjectedVertex point = ProjectToScreen(geometry, FShortVector{});
    const bool inside = point.ScreenX >= Window.Left && point.ScreenX <= Window.Right &&
                        point.ScreenY >= Window.Top && point.ScreenY <= Window.Bottom;
    Branch(state, inside, Length, 2);
    YieldRun(state);
}

// --- Distances -------------------------------------------------------------------------------------------

// The field's vector length between two actors' positions (integer parts), y left out when `plan`.
std::optional<std::int32_t> DistanceBetween(FFieldState& state, const FFieldActorScript& from,
                                            const FFieldActorScript& to, bool plan)
{
    const auto difference = [&](std::int32_t axis)
    { return Sub32(FixedIntegerPart(to.Position(axis)), FixedIntegerPart(from.Position(axis))); };
    return state.FieldVectorLength(difference(0), plan ? 0 : difference(1), difference(2));
}

// IfActorWithinDistance a v j: the running actor is nearer to actor a than the value (signed); an empty
// party slot fails.
void IfActorWithinDistance(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor == NoActor)
    {
        JumpTo(state, OperandWord(state, 4));
        return;
    }
    const FFieldActorScript* other = ScriptOfActor(state, actor);
    if (other == nullptr)
        return;
    const std::optional<std::int32_t> distance = DistanceBetween(state, *state.CurrentScript, *other, false);
    if (!distance)
        return;
    Branch(state, *distance < OperandValue(state, 2), 6, 4);
}

// GetActorDistance V a a (from the second opcode byte: the variable at 1, the actors at 3 and 4): the plan
// distance between the two actors, 0 when either is an empty party slot.
void GetActorDistance(FFieldState& state)
{
    const std::int32_t first = ResolveActorCode(state, OperandByte(state, 3));
    const std::int32_t second = ResolveActorCode(state, OperandByte(state, 4));
    std::int32_t distance = 0;
    if (first != NoActor && second != NoActor)
    {
        const FFieldActorScript* from = ScriptOfActor(state, first);
        if (from == nullptr)
            return;
        const FFieldActorScript* to = ScriptOfActor(state, second);
        if (to == nullptr)
            return;
        const std::optional<std::int32_t> length = DistanceBetween(state, *from, *to, true);
        if (!length)
            return;
        distance = *length;
    }
    StoreOperandVariable(state, 1, distance);
    Advance(state, 5);
}

} // namespace

void RegisterWorldTestOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x31, &IfButtonHeld);
    registry.Set(0x32, &IfButtonLatched);
    registry.Set(0xE2, &IfButtonsEqual);
    registry.Set(0xE3, &IfLatchedButtonsEqual);
    registry.Set(0x33, &ClearButtonLatch);
    registry.Set(0xC9, &IfLeaderInZone<false>);
    registry.Set(0xCB, &IfLeaderInZone<true>);
    registry.Set(0x0A, &CallIfLeaderInZone<false>);
    registry.Set(0xCC, &CallIfLeaderInZone<true>);
    registry.Set(0xFE05, &IfActorWalkmesh);
    registry.Set(0xFE06, &IfActorFloorAttr);
    registry.Set(0x8A, &IfActorInWindow<WholeScreen, 4>);
    registry.Set(0xFE02, &IfActorInWindow<ScreenMargin, 4>);
    registry.Set(0x89, &IfActorWithinDistance);
    registry.Set(0xFE38, &GetActorDistance);
}

} // namespace Varnoth
