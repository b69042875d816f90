// The battle objects' shadows, cloths and weapon trails: a shadow quad under each object, the cloths
// stepped and their lit triangles, the trails sampled each frame into the segment pool, and the pool's
// segments drawn and faded.
#include "core/battledraw/BattleObjects.h"

#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/ModelArithmetic.h"
#include "core/graphics/FixedAngle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace Varnoth
{
namespace
{

// Draw-order kinds of the records made here.
constexpr std::uint8_t ShadowEntry = 1;
constexpr std::uint8_t ClothTriangleEntry = 2;
constexpr std::uint8_t TrailEntry = 3;

// An object's depth shade falls from 107 with its shadow's depth, down to the depth of 728.
constexpr std::int32_t NearestDepthShade = 107;
constexpr std::uint32_t DeepestShadedDepth = 728;

// Cloth triangles deeper than this saturate (and are handled by the 3-D flag's test).
constexpr std::uint16_t ClothDepthLimit = 4095;

// A 2-D trail keeps its last 8 screen points for A, then 8 for B.
constexpr std::int32_t TrailRingMask = 7;
constexpr std::size_t TrailRingLength = 8;
// A trail's FrameCounter holds this until its first sample, which raises it to 0.
constexpr std::int16_t JustStarted = -1;
// A segment with this Age is free; one in use counts up from 0.
constexpr std::int16_t FreeSegment = -1;

constexpr std::string_view NoGeometryText = "the objects draw without a geometry state";

// The depth shift as a shift count (a count past 31 or below 0 would not be a shift).
std::uint32_t ShiftDepth(std::uint32_t depth, std::int32_t shift) noexcept
{
    return depth >> static_cast<std::uint32_t>(std::clamp(shift, 0, 31));
}

FShortVector LowHalves(const FLongVector& v) noexcept
{
    // Only the low 16 bits of each coordinate survive, so 40000 comes out as -25536.
    return {Wrap16(v.X), Wrap16(v.Y), Wrap16(v.Z)};
}

std::uint32_t PackScreenPoint(const FProjectedVertex& point) noexcept
{
    // X goes through an unsigned 16-bit value first, as the sign bits of a negative X would
    // otherwise flood the half that holds Y. X -1 and Y 2 pack to 0x0002FFFF.
    return static_cast<std::uint16_t>(point.ScreenX) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(point.ScreenY)) << 16);
}

FShortVector UnpackScreenPoint(std::uint32_t packed) noexcept
{
    return {Wrap16(packed & 0xFFFF), Wrap16(packed >> 16), 0};
}

std::uint32_t ProjectedDepth(const FGeometryState& state, const FShortVector& point) noexcept
{
    // The projected depth is kept in quarters, before the frame's depth shift is applied to it.
    return static_cast<std::uint32_t>(ProjectToScreen(state, point).Depth) >> 2;
}

} // namespace

// The quad is laid at floor height under the object, turned by the facing of bone 1 and shrunk
// with height. Its nearest corner then gives both its place in the draw order and the object's
// depth shade.
void FBattleObjects::DrawShadow(FBattleObject& object, std::int32_t number, const FFixedTransform& camera)
{
    if (HasFault())
        return;
    if (object.Skeleton.size() < 2)
    {
        Fail(JoinText("object ", number, "'s shadow reads a bone 1 it does not have"));
        return;
    }
    if (Geometry == nullptr)
    {
        Fail(NoGeometryText);
        return;
    }
    const FBone& root = object.Skeleton[0];
    // The facing of bone 1 in the floor plane turns the quad.
    const FFixedTransform body = ComposeTransforms(root.Local, object.Skeleton[1].World);
    // Two points are carried through the same transform, and their difference is the facing alone,
    // with the translation cancelled out.
    const FLongVector ahead = RotateTranslate(body, FShortVector{0, 0, 4096});
    const FLongVector at = RotateTranslate(body, FShortVector{});
    const std::int32_t yaw = -ModelAtan2(*this, Sub32(ahead.Z, at.Z), Sub32(ahead.X, at.X));
    // The arctangent works on this object list and can raise a fault, after which the yaw is not
    // to be used.
    if (HasFault())
        return;

    // The shadow shrinks as the object rises above its ground (y grows downwards).
    const std::int16_t ground = object.FloorHeight;
    // A quarter of the height is taken off the scale. With the ground at 0 and the root at Y -400
    // the rise is 100, so a ModelScale of 4096 gives a size of 3996. A root below the ground makes
    // the rise negative and the shadow larger.
    const std::int32_t rise = Sub32(ground, root.Translation.Y) / 4;
    std::int32_t size = object.ModelScale - rise;
    // High enough up, the size ends at 0 instead of turning negative, which would mirror the quad.
    // The record is still listed, with its corners collapsed to one point.
    if (size < 1)
        size = 0;

    FFixedTransform place = MakeRotationY(yaw);
    place.Translation = {at.X, ground, at.Z};
    FShadowRecord record;
    record.Transform = ScaleMatrixColumns(ComposeTransforms(camera, place), FLongVector{size, size, size});
    const std::int16_t w = object.ExtentX;
    const std::int16_t d = object.ExtentZ;
    // The negation is done in 32 bits and then wrapped, so an extent of -32768 stays -32768
    // instead of overflowing.
    const std::int16_t minusW = Wrap16(-std::int32_t{w});
    const std::int16_t minusD = Wrap16(-std::int32_t{d});
    // The corners go row by row and not around the outline: the first two share one Z edge, the
    // last two the other.
    record.Corners = {FShortVector{w, 0, d}, FShortVector{minusW, 0, d}, FShortVector{w, 0, minusD},
                      FShortVector{minusW, 0, minusD}};
    if (Stage != nullptr)
        record.Colour = Stage->Record.GetShadowColour();
    record.Object = static_cast<std::uint8_t>(number);

    // The transform is set on a copy, so the geometry state shared by the frame keeps its own.
    FGeometryState state = *Geometry;
    state.Transform = record.Transform;
    std::uint32_t depth = std::numeric_limits<std::uint32_t>::max();
    for (const FShortVector& corner : record.Corners)
        depth = std::min(depth, ProjectedDepth(state, corner));
    depth = ShiftDepth(depth, DepthShift);

    // The index is taken before the push, so it names the record about to be added, and the
    // draw-order entry finds it there.
    const auto index = static_cast<std::uint32_t>(FrameLists.Shadows.size());
    FrameLists.Shadows.push_back(record);
    FrameLists.DrawOrder.push_back({ShadowEntry, index, depth});
    // The depth is capped first, so the subtraction cannot go below 16 and fits the byte. A depth
    // of 400 gives 107 - 50 = 57.
    object.DepthShade =
        static_cast<std::uint8_t>(NearestDepthShade - (std::min(depth, DeepestShadedDepth) >> 3));
}

// For each cloth, the strands are pinned to their bone and the collision spheres placed, then the
// cloth is stepped, and only then are its triangles emitted. Stepping earlier would use the bone
// positions of the previous frame.
void FBattleObjects::DrawObjectCloths(FBattleObject& object, std::int32_t number)
{
    if (HasFault() || object.Cloths.empty())
        return;
    if (Geometry == nullptr)
    {
        Fail(NoGeometryText);
        return;
    }
    // Cloth points lie in world space: they are projected through the frame's camera, lit by the light
    // matrix the last drawn bone left.
    FGeometryState state = *Geometry;
    state.Transform = FrameLists.Camera;
    const std::uint8_t overflowTest = ThreeDDrawing != 0 ? 1 : 0;
    const auto shift = static_cast<std::uint32_t>(std::clamp(DepthShift, 0, 31));
    const std::int32_t pulse = StagePulse.LightWave;

    for (std::size_t c = 0; c < object.Cloths.size() && !HasFault(); ++c)
    {
        FCloth& cloth = object.Cloths[c];
        // A negative bone marks a cloth that is not in use.
        if (cloth.Bone < 0)
            continue;
        const FBone* root = BoneOf(object, number, 0);
        if (root == nullptr)
            return;
        const std::int32_t angle = root->Angles.Y + 1024;
        // The light wave sways the cloth along one horizontal direction fixed by the root's angle,
        // while ClothPull acts along Y. The division by 4096 removes the fixed-point scale of the
        // sine and cosine. At a wave of 0 only the pull is left.
        const FShortVector push{Wrap16(CosFixed(angle) * -pulse / 4096), object.ClothPull,
                                Wrap16(pulse * SinFixed(angle) / 4096)};

        const FBone* anchorBone = BoneOf(object, number, cloth.Bone);
        if (anchorBone == nullptr)
            return;
        const FFixedTransform anchors = ComposeTransforms(root->Local, anchorBone->World);
        // Anchors and strand starts are paired by index, so the shorter list decides how many
        // strands are pinned.
        for (std::size_t s = 0; s < cloth.Anchors.size() && s < cloth.StrandStarts.size(); ++s)
        {
            const std::uint16_t first = cloth.StrandStarts[s];
            // A strand whose first point lies outside the cloth is skipped, and the others are
            // still pinned.
            if (first >= cloth.Points.size())
                continue;
            // The first point of the strand is overwritten with the anchor's place each frame,
            // which keeps the cloth attached while the bone moves.
            FClothPoint& point = cloth.Points[first];
            const FShortVector pinned = LowHalves(RotateTranslate(anchors, cloth.Anchors[s]));
            point.X = pinned.X;
            point.Y = pinned.Y;
            point.Z = pinned.Z;
        }
        for (FClothSphere& sphere : cloth.Spheres)
        {
            const FBone* sphereBone = BoneOf(object, number, sphere.Bone);
            if (sphereBone == nullptr)
                return;
            // The sphere's offset is given relative to its bone, so it turns with the bone as well
            // as moving with it.
            const FShortVector placed =
                LowHalves(RotateTranslate(ComposeTransforms(root->Local, sphereBone->World),
                                          FShortVector{sphere.OffsetX, sphere.OffsetY, sphere.OffsetZ}));
            sphere.WorldX = placed.X;
            sphere.WorldY = placed.Y;
            sphere.WorldZ = placed.Z;
        }
        // A failed step ends the whole call, so neither this cloth nor the ones after it add
        // triangles.
        if (!cloth.Step(push, static_cast<std::uint16_t>(object.ModelScale), object.FloorHeight))
        {
            Fail(JoinText("object ", number,
                          "'s cloth has a point in no triangle, whose normal divides by zero"));
            return;
        }

        std::vector<FLitTriangle>& triangles = FrameLists.LitTriangles;
        // The list is shared with whatever was emitted earlier in the frame. Only triangles from
        // this position on get draw-order entries: with 40 present and 12 added, those are 40 to
        // 51.
        const std::size_t before = triangles.size();
        EmitClothTriangles(cloth, state, overflowTest, ClothDepthLimit, shift,
                           static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(c), triangles);
        for (std::size_t t = before; t < triangles.size(); ++t)
            FrameLists.DrawOrder.push_back(
                {ClothTriangleEntry, static_cast<std::uint32_t>(t), triangles[t].Depth});
    }
}

void FBattleObjects::SampleObjectTrails(FBattleObject& object, std::int32_t number,
                                        const FFixedTransform& root)
{
    // One step per trail; a trail sampled for the first time is sampled again by the next step, so the last
    // trail goes without a sample that frame.
    const std::size_t steps = object.Trails.size();
    // With three trails of which the first is new, the steps sample trails 0, 0 and 1, and trail 2
    // waits for the next frame.
    std::size_t next = 0;
    for (std::size_t step = 0; step < steps && next < steps && !HasFault(); ++step)
    {
        FObjectTrail& trail = object.Trails[next];
        if (trail.Bone < 0)
        {
            ++next;
            continue;
        }
        const FBone* bone = BoneOf(object, number, trail.Bone);
        if (bone == nullptr)
            return;
        // The ring is walked downwards and wraps from 0 to 7, so the previous sample always lies
        // one entry above the current one.
        const std::int32_t ring = (trail.RingIndex - 1) & TrailRingMask;
        trail.RingIndex = static_cast<std::int16_t>(ring);

        FShortVector nowA;
        FShortVector nowB;
        FShortVector beforeA;
        FShortVector beforeB;
        if (trail.ThreeD != 0)
        {
            // World points, alternating between two entries of A and B.
            const FFixedTransform carrier = ComposeTransforms(object.Skeleton[0].Local, bone->World);
            // The lowest bit of the ring index picks the pair: an even index writes entries 0 and
            // 1 and reads 2 and 3 as the previous sample, an odd one does the reverse.
            const std::size_t entry = static_cast<std::size_t>(ring & 1) * 2;
            const std::size_t other = 2 - entry;
            trail.WorldPoints[entry] = RotateTranslate(carrier, trail.PointA);
            trail.WorldPoints[entry + 1] = RotateTranslate(carrier, trail.PointB);
            nowA = LowHalves(trail.WorldPoints[entry]);
            nowB = LowHalves(trail.WorldPoints[entry + 1]);
            beforeA = LowHalves(trail.WorldPoints[other]);
            beforeB = LowHalves(trail.WorldPoints[other + 1]);
        }
        else
        {
            if (Geometry == nullptr)
            {
                Fail(NoGeometryText);
                return;
            }
            FGeometryState state = *Geometry;
            // Screen points are projected through the root transform passed in by the caller. The
            // 3-D branch uses the skeleton's own root instead, which leaves its points in the
            // world.
            state.Transform = ComposeTransforms(root, bone->World);
            const auto at = static_cast<std::size_t>(ring);
            // With the current sample at 7 this gives 0, where the sample before it was written.
            const auto previous = static_cast<std::size_t>((ring + 1) & TrailRingMask);
            trail.ScreenRing[at] = PackScreenPoint(ProjectToScreen(state, trail.PointA));
            trail.ScreenRing[TrailRingLength + at] = PackScreenPoint(ProjectToScreen(state, trail.PointB));
            nowA = UnpackScreenPoint(trail.ScreenRing[at]);
            nowB = UnpackScreenPoint(trail.ScreenRing[TrailRingLength + at]);
            beforeA = UnpackScreenPoint(trail.ScreenRing[previous]);
            beforeB = UnpackScreenPoint(trail.ScreenRing[TrailRingLength + previous]);
        }

        // The test below uses the count from before the increment. On a new trail the first pass
        // only fills the entry that the second pass reads as the previous sample; without it the
        // first segment would start at leftover points.
        const std::int16_t counted = trail.FrameCounter;
        trail.FrameCounter = Wrap16(std::int32_t{counted} + 1);
        if (counted == JustStarted)
            continue; // the same trail again
        ++next;
        if (TrailSegments.empty())
            continue; // no pool: nowhere to write

        const std::size_t sink = TrailSegments.size() - 1;
        // The segment number is checked against the pool before use, so a trail that has no
        // segment yet opens one whatever its count.
        const bool current =
            trail.Segment >= 0 && static_cast<std::size_t>(trail.Segment) < TrailSegments.size();
        // With SegmentFrames at 3, counts 1 to 3 stretch the same segment, and the fourth sample
        // opens a new one and sets the count back to 1.
        if (trail.FrameCounter > trail.SegmentFrames || !current)
        {
            trail.FrameCounter = 1;
            // Unless the hint names a free segment, the trail writes into the last one.
            std::size_t taken = sink;
            const std::size_t hint = TrailSegmentHint;
            if (hint < sink && TrailSegments[hint].Age == FreeSegment)
            {
                taken = hint;
                TrailSegments[taken].Pair = 1;
                std::size_t free = taken + 1;
                // The search for the next free segment goes upwards only, which is enough because
                // none is free below the hint. If 4 is taken and 5 and 6 are busy, the hint
                // becomes 7; if all are busy it ends at the last segment, which marks the pool as
                // full.
                while (free < sink && TrailSegments[free].Age != FreeSegment)
                    ++free;
                TrailSegmentHint = static_cast<std::uint16_t>(std::min<std::size_t>(free, 0xFFFF));
            }
            FTrailSegment& segment = TrailSegments[taken];
            // Colour, fade and lifetime are copied when the segment opens, so later changes to the
            // trail affect only its next segments.
            segment.Age = 0;
            segment.ThreeD = trail.ThreeD;
            segment.Lifetime = trail.SegmentLifetime;
            segment.Colour = trail.Colour;
            segment.Fade = trail.Fade;
            // The new segment starts at the previous sample, where the trail's last segment ended,
            // so the two join without a gap.
            segment.StartA = beforeA;
            segment.StartB = beforeB;
            trail.Segment = static_cast<std::int32_t>(taken);
        }
        FTrailSegment& segment = TrailSegments[static_cast<std::size_t>(trail.Segment)];
        // Each sample moves only the end, so the segment grows from its fixed start until the
        // trail opens another.
        segment.EndA = nowA;
        segment.EndB = nowB;
    }
}

// Every live segment is recorded for drawing first and then aged and faded, so a new one is drawn
// once in its full colour.
void FBattleObjects::StepTrailSegments(const FFixedTransform& camera, std::int32_t steps)
{
    // With fewer than two segments there is only the one that is never drawn, or none.
    if (HasFault() || TrailSegments.size() < 2)
        return;
    // The last record takes the writes of trails that found no free segment: it is never drawn.
    const std::size_t drawn = TrailSegments.size() - 1;
    for (std::size_t s = 0; s < drawn; ++s)
    {
        FTrailSegment& segment = TrailSegments[s];
        if (segment.Age == FreeSegment)
            continue;
        // The age is tested before drawing. With a lifetime of 3 and one step per call, a segment
        // is drawn at ages 0, 1 and 2 and freed by the fourth call.
        if (segment.Age >= segment.Lifetime)
        {
            segment.Age = FreeSegment;
            // The hint only ever moves down here, which keeps it at or below the lowest free
            // segment, as the upward search in SampleObjectTrails needs.
            if (TrailSegmentHint > s)
                TrailSegmentHint = static_cast<std::uint16_t>(s);
            continue;
        }
        FTrailDrawRecord record;
        record.Segment = static_cast<std::uint16_t>(s);
        record.ThreeD = segment.ThreeD;
        // Start and end of A come first, then those of B, so the points go edge by edge and not
        // around the outline.
        record.Points = {segment.StartA, segment.EndA, segment.StartB, segment.EndB};
        // The segment's colours carry 6 fraction bits: 16320 is drawn as 255, and a fade of 64
        // takes one level off per step.
        for (std::size_t c = 0; c < 3; ++c)
            record.Colour[c] = static_cast<std::uint8_t>(segment.Colour[c] >> 6);
        record.Pair = segment.Pair;

        // A 2-D segment has no depth of its own and is ordered at depth 0.
        std::uint32_t depth = 0;
        if (segment.ThreeD != 0)
        {
            if (Geometry == nullptr)
            {
                Fail(NoGeometryText);
                return;
            }
            FGeometryState state = *Geometry;
            state.Transform = camera;
            // The start of B alone stands for the depth of the whole segment.
            depth = ShiftDepth(ProjectedDepth(state, segment.StartB), DepthShift);
        }
        const auto index = static_cast<std::uint32_t>(FrameLists.Trails.size());
        FrameLists.Trails.push_back(record);
        FrameLists.DrawOrder.push_back({TrailEntry, index, depth});

        // The sums are made in 64 bits and cut to 16 only at the end, so a large step count cannot
        // overflow on the way. With 0 steps the segment is drawn again unchanged.
        segment.Age = Wrap16(std::int64_t{segment.Age} + steps);
        for (std::size_t c = 0; c < 3; ++c)
            segment.Colour[c] =
                Wrap16(std::int64_t{segment.Colour[c]} - std::int64_t{steps} * segment.Fade[c]);
    }
}

} // namespace Varnoth
