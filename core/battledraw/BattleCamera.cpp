/*
 * Turns combatant positions into a view transform in fixed point: goals are chosen, the eye and
 * target move toward them, and the view is built from where those two then stand. Step does the
 * first two parts and BuildView the last, so a view built before Step shows the previous
 * positions. ComputeFraming finds the goals both for Focus and for each Step in framing mode. The
 * lock holds back Focus, ResumeFraming and Freeze, while Reset, SetMode and Step act regardless of
 * it.
 */
#include "core/battledraw/BattleCamera.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr FShortVector UpDirection{0, 4096, 0};
constexpr std::int32_t ScreenCentreX = 160;
constexpr std::int32_t ScreenCentreY = 164;
constexpr std::int32_t FitRadius = 120; // the screen radius, in quarter pixels, a framing fills

constexpr FLongVector Widen(const FShortVector& v) noexcept
{
    return {v.X, v.Y, v.Z};
}

constexpr FShortVector IntegerParts(const FLongVector& v) noexcept
{
    return {Wrap16(FixedIntegerPart(v.X)), Wrap16(FixedIntegerPart(v.Y)), Wrap16(FixedIntegerPart(v.Z))};
}

// How far a projected point lies from the screen centre: the squared offset in quarter pixels.
std::int32_t ScreenSpread(const FGeometryState& view, const FShortVector& point) noexcept
{
    const FProjectedVertex p = ProjectToScreen(view, point);
    // Wrapping to 16 bits keeps each square within 32 bits. A point 30 pixels right of the centre
    // gives dx = 120 and a spread of 14,400, whose root is 120.
    const std::int32_t dx = Wrap16(Mul32(Sub16(p.ScreenX, ScreenCentreX), 4));
    const std::int32_t dy = Wrap16(Mul32(Sub16(p.ScreenY, ScreenCentreY), 4));
    return Add32(dx * dx, dy * dy);
}

std::int16_t StepToward(std::int16_t point, std::int16_t goal, std::int32_t factor) noexcept
{
    const std::int32_t step = ShiftRightArithmetic(Mul32(Sub16(goal, point), factor), 12);
    return static_cast<std::int16_t>(Clamp<std::int32_t>(step, -32768, 32767));
}

} // namespace

void FBattleCamera::ReleaseSprites()
{
    if (Listener != nullptr)
        Listener->ReleaseCameraSprites();
}

// Leaves the lock, the goals and the eye and target where they are.
void FBattleCamera::Reset()
{
    EaseFactor = 512;
    Mask = -1;
    Motion = BattleCameraMotion::Ease;
    Mode = BattleCameraMode::Idle;
    ReleaseSprites();
}

std::uint16_t FBattleCamera::Focus(std::int32_t mask, const FActorSnapshots& snapshots,
                                   const FGeometryState& geometry)
{
    if (Lock == 0)
    {
        Motion = BattleCameraMotion::Ease;
        Mode = BattleCameraMode::Framing;
        ReleaseSprites();
        ComputeFraming(mask, snapshots, geometry);
    }
    // Runs under the lock too: the caller then gets the distance of the last framing, and its mask
    // is dropped.
    LastDistance = static_cast<std::uint16_t>(Distance);
    return LastDistance;
}

void FBattleCamera::ResumeFraming()
{
    if (Lock != 0)
        return;
    Motion = BattleCameraMotion::Ease;
    Mode = BattleCameraMode::Framing;
    ReleaseSprites();
}

// Sprites may be driving the 16.16 points, so the fixed-goal mode keeps them; freezing keeps them
// as well.
void FBattleCamera::SetMode(std::int32_t mode)
{
    Motion = BattleCameraMotion::Ease;
    Mode = mode;
    if (mode == BattleCameraMode::FixedGoals)
    {
        // Seeds the points with the current goals, so the next Step reads the same goals back
        // instead of jumping to old points.
        EyePoint = {Mul32(EyeGoal.X, 65536), Mul32(EyeGoal.Y, 65536), Mul32(EyeGoal.Z, 65536)};
        TargetPoint = {Mul32(TargetGoal.X, 65536), Mul32(TargetGoal.Y, 65536), Mul32(TargetGoal.Z, 65536)};
    }
    else if (mode == BattleCameraMode::Frozen)
        Motion = BattleCameraMotion::Still;
    else
        ReleaseSprites();
}

void FBattleCamera::Freeze()
{
    if (Lock != 0)
        return;
    Mode = BattleCameraMode::Frozen;
    Motion = BattleCameraMotion::Still;
}

void FBattleCamera::ComputeFraming(std::int32_t mask, const FActorSnapshots& snapshots,
                                   const FGeometryState& geometry)
{
    // Kept even when nobody counts, so Step tries the same mask again each frame.
    Mask = mask;
    const auto counts = [mask](std::size_t slot, const FActorSnapshot& s)
    { return ((static_cast<std::uint32_t>(mask) >> slot) & 1u) != 0 && s.Present != 0 && s.Skip == 0; };

    FLongVector sum;
    std::int32_t count = 0;
    for (std::size_t slot = 0; slot < snapshots.size(); ++slot)
    {
        const FActorSnapshot& s = snapshots[slot];
        if (!counts(slot, s))
            continue;
        // Halving leaves a spare bit for the sum; the average is doubled back below.
        sum = {Add32(sum.X, s.Position.X >> 1), Add32(sum.Y, s.Position.Y >> 1),
               Add32(sum.Z, s.Position.Z >> 1)};
        ++count;
    }
    if (count == 0)
        return;

    // The average only seeds the bounds. It lies among the positions, give or take rounding, so it
    // does not widen the box; a seed of 0 would pull the world origin into it.
    const FLongVector start{Mul32(sum.X / count, 2), Mul32(sum.Y / count, 2), Mul32(sum.Z / count, 2)};
    FLongVector low = start;
    FLongVector high = start;
    for (std::size_t slot = 0; slot < snapshots.size(); ++slot)
    {
        const FActorSnapshot& s = snapshots[slot];
        if (!counts(slot, s))
            continue;
        low = {std::min(low.X, s.Position.X), std::min(low.Y, s.Position.Y), std::min(low.Z, s.Position.Z)};
        high = {std::max(high.X, s.Position.X), std::max(high.Y, s.Position.Y),
                std::max(high.Z, s.Position.Z)};
    }
    // The middle of the box, not the average: combatants at X 0, 0 and 300 centre on 150, not 100.
    const auto centreOf = [](std::int32_t lo, std::int32_t hi)
    { return Wrap16(FixedIntegerPart(Add32(hi, lo) / 2)); };
    const FShortVector centre{centreOf(low.X, high.X), centreOf(low.Y, high.Y), centreOf(low.Z, high.Z)};

    const FFixedTransform tilt = MakeRotationMatrixZyx(FShortVector{Pitch, 0, 0});
    const FLongVector back = ApplyMatrix(tilt, FShortVector{0, 0, Mul16(geometry.ProjectionDistance, 8)});
    // A trial eye at 8 projection distances. The signs must match those of EyeGoal below, or the
    // spread would be measured from another direction than the final one.
    const FShortVector trialEye{Sub16(centre.X, back.X), Add16(centre.Y, back.Y), Sub16(centre.Z, back.Z)};

    FGeometryState view = geometry;
    view.Transform = LookAtTransform(trialEye, centre, UpDirection);

    std::int32_t spread = 0;
    for (std::size_t slot = 0; slot < snapshots.size(); ++slot)
    {
        const FActorSnapshot& s = snapshots[slot];
        if (!counts(slot, s))
            continue;
        const FShortVector point = IntegerParts(s.Position);
        spread = std::max(spread, ScreenSpread(view, point));
        // Y grows downward, so subtracting the size gives the top of the combatant.
        if (s.HasHeight != 0 && SkipHeights == 0)
            spread =
                std::max(spread, ScreenSpread(view, FShortVector{point.X, Sub16(point.Y, s.Size), point.Z}));
    }

    Distance = FramingDistance(SquareRootFixed(spread), geometry.ProjectionDistance);
    // Only the low 16 bits, taken as signed, place the eye, though Distance keeps all 32.
    const FLongVector w = ApplyMatrix(tilt, FShortVector{0, 0, Wrap16(Distance)});
    EyeGoal = {Sub16(centre.X, w.X), Add16(centre.Y, w.Y), Sub16(centre.Z, w.Z)};
    TargetGoal = centre;
}

void FBattleCamera::Step(const FActorSnapshots& snapshots, const FGeometryState& geometry,
                         const FArctangentTable& table)
{
    if (Mode == BattleCameraMode::Framing)
        ComputeFraming(Mask, snapshots, geometry);
    else if (Mode == BattleCameraMode::FixedGoals)
    {
        EyeGoal = IntegerParts(EyePoint);
        TargetGoal = IntegerParts(TargetPoint);
    }
    // Must follow the choice of goals and precede the measuring, which describes the eased
    // positions.
    if (Motion == BattleCameraMotion::Ease)
    {
        EaseTowards(Eye, EyeGoal, EaseFactor);
        EaseTowards(Target, TargetGoal, EaseFactor);
    }
    const std::int32_t dx = Sub16(Target.X, Eye.X);
    const std::int32_t dy = Sub16(Target.Y, Eye.Y);
    const std::int32_t dz = Sub16(Target.Z, Eye.Z);
    const std::int32_t flat = Add32(dx * dx, dz * dz);
    // The sum wraps for an eye more than 46,340 units from its target.
    FullDistance = SquareRootFixed(Add32(flat, dy * dy));
    YawAngle = Wrap16(Neg32(Atan2Fixed(dz, dx, table)));
    PitchAngle = Wrap16(Neg32(Atan2Fixed(dy, SquareRootFixed(flat), table)));
}

void FBattleCamera::BuildView(const FShortVector& offset)
{
    View = LookAtTransform(Eye, Target, UpDirection);
    // Added after the rotation, so the offset runs along the view's axes, not the world's. The
    // view is rebuilt on each call, so offsets do not pile up.
    View.Translation = {Add32(View.Translation.X, offset.X), Add32(View.Translation.Y, offset.Y),
                        Add32(View.Translation.Z, offset.Z)};
}

std::int32_t FramingDistance(std::int32_t root, std::uint16_t projectionDistance) noexcept
{
    const std::int32_t d = projectionDistance;
    // Closest framing allowed. The trial stood at 8 distances, so at 2 a spread of 120 quarter
    // pixels grows to about 120 whole pixels.
    if (root < FitRadius)
        return 2 * d;
    // With a projection distance of 200, root 240 gives q = 32,768 and a distance of 800; root 120
    // gives 400, meeting the branch above without a jump.
    const std::int32_t q = Mul32(root, 16384) / FitRadius;
    return ShiftRightArithmetic(Mul32(Mul32(q, d), 2), 14);
}

FFixedTransform LookAtTransform(const FShortVector& eye, const FShortVector& target,
                                const FShortVector& up) noexcept
{
    const FLongVector forward =
        NormalizeVector({Sub32(target.X, eye.X), Sub32(target.Y, eye.Y), Sub32(target.Z, eye.Z)});
    // Needs an eye that is not straight above or below its target, where this product is zero. The
    // given up need not be square to forward, so the next line derives one that is.
    const FLongVector right = NormalizeVector(CrossProductFixed(Widen(up), forward));
    const FLongVector upward = NormalizeVector(CrossProductFixed(forward, right));
    FFixedTransform view;
    view.Matrix = {Wrap16(right.X),  Wrap16(right.Y),   Wrap16(right.Z),   Wrap16(upward.X), Wrap16(upward.Y),
                   Wrap16(upward.Z), Wrap16(forward.X), Wrap16(forward.Y), Wrap16(forward.Z)};
    const FLongVector moved = ApplyMatrix(view, eye);
    view.Translation = {Neg32(moved.X), Neg32(moved.Y), Neg32(moved.Z)};
    return view;
}

void EaseTowards(FShortVector& point, const FShortVector& goal, std::int32_t factor) noexcept
{
    const std::int16_t sx = StepToward(point.X, goal.X, factor);
    const std::int16_t sy = StepToward(point.Y, goal.Y, factor);
    const std::int16_t sz = StepToward(point.Z, goal.Z, factor);
    // All three axes must stall before the snap. At factor 512, gaps of 7 in X and 80 in Y move
    // only Y, by 10, and X waits 7 short. A factor of 0 jumps to the goal at once.
    if (sx == 0 && sy == 0 && sz == 0)
    {
        point = goal;
        return;
    }
    point = {Add16(point.X, sx), Add16(point.Y, sy), Add16(point.Z, sz)};
}

} // namespace Varnoth
