/*
 * Turns one frame buffer, and the one before it where the two continue each other, into the
 * per-frame part of a field scene. BuildFieldSceneFrame fills the settings, lets
 * IsFieldFrameContinuation decide whether the previous frame may be blended in, and hands one
 * bundle of sources to a fixed series of steps that append to the same frame. Place in the lists
 * carries meaning: the scenery, the view object and the gear pieces are laid down in the order
 * their indices expect, so a missing element gets a zero placeholder. Later steps derive their own
 * indices from the lengths reached so far.
 */
#include "core/fielddraw/FieldScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Varnoth
{
namespace
{

// How far apart two frames' camera values may lie and still continue one another.
constexpr std::int64_t CameraStepLimit = 1024;
// How far an object's position may move in one frame and still be blended.
constexpr std::int64_t ObjectStepLimit = 256;
// The cosine of the widest turn between two frames that still continue one another (30 degrees).
constexpr float TurnLimitCosine = 0.866f;

// The limit itself still counts as within. Widening before the subtraction matters because two
// 32-bit values can lie up to 4294967295 apart, which would overflow a 32-bit difference.
bool Within(std::int32_t a, std::int32_t b, std::int64_t limit) noexcept
{
    return std::llabs(std::int64_t{a} - std::int64_t{b}) <= limit;
}

// Each axis is judged by itself, not the distance: a move of (256, 256, 256) passes while (257, 0,
// 0) fails.
bool PositionsWithin(const std::array<std::int32_t, 3>& a, const std::array<std::int32_t, 3>& b) noexcept
{
    return Within(a[0], b[0], ObjectStepLimit) && Within(a[1], b[1], ObjectStepLimit) &&
           Within(a[2], b[2], ObjectStepLimit);
}

bool PositionsWithin(const FLongVector& a, const FLongVector& b) noexcept
{
    return PositionsWithin(std::array{a.X, a.Y, a.Z}, std::array{b.X, b.Y, b.Z});
}

// A direction made of length 1: kept when it already is, the zero vector when it is (nearly) none.
std::array<float, 3> NormalisedDirection(const std::array<float, 3>& v) noexcept
{
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A vector already of length 1 comes back bit for bit, without the rounding of a root and
    // three divisions.
    if (squared == 1.0f)
        return v;
    // The test is written as a negated >= so that a NaN also takes this branch; 1e-8 is the square
    // of a length of 0.0001.
    if (!(squared >= 1e-8f))
        return {0.0f, 0.0f, 0.0f};
    const float length = std::sqrt(squared);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The view's forward direction in world space: the rotation's third row.
std::array<float, 3> ViewForward(const FFieldFrameBuffer& frame)
{
    // The integer entries are cast without rescaling, since the normalisation divides out whatever
    // common scale they carry.
    const FFixedTransform& view = frame.DerivedViews[0];
    return NormalisedDirection(
        {static_cast<float>(view.At(2, 0)), static_cast<float>(view.At(2, 1)), static_cast<float>(view.At(2, 2))});
}

FFieldColors ZeroColours() noexcept
{
    return FFieldColors{0, 0, 0, 0};
}

// A matrix of zeros sends every vertex to the same point, so triangles on such an object have no
// area and cover nothing.
FFloatTransform ZeroTransform() noexcept
{
    FFloatTransform transform;
    transform.Matrix.fill(0.0f);
    return transform;
}

// A piece carries its placement in one of two forms; the float one wins where it is marked
// present, and the fixed one is converted otherwise.
FFloatTransform PieceFloatTransform(const FModelPieceTransform& piece)
{
    return piece.HasFloatTransform != 0 ? piece.FloatTransform : ToFloatMatrix(piece.Transform);
}

// Appends exactly ObjectBase - 1 objects, whatever the frame buffer holds, so that the view object
// lands at ObjectBase - 1 and the first gear piece at ObjectBase. With ObjectBase 5, the scenery
// takes objects 0 to 3, the view object is 4 and the gears begin at 5.
void AppendSceneryObjects(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const FSceneryFrame& current = sources.Current.SceneryOutput;
    const FSceneryFrame* previous =
        sources.BlendScenery && sources.Previous != nullptr ? &sources.Previous->SceneryOutput : nullptr;
    const std::int32_t objects = std::max(sources.Static.ObjectBase - 1, 0);
    for (std::int32_t i = 0; i < objects; ++i)
    {
        const auto index = static_cast<std::size_t>(i);
        // The static arrays hold as many objects as the scenery has; one the frame buffer lacks is drawn
        // nowhere rather than shifting every object after it.
        if (index >= current.PartViews.size())
        {
            AppendTransform(frame, ZeroTransform());
            continue;
        }
        const FFloatTransform& now = current.PartViews[index].FloatView;
        // Views and positions are separate lists, so both are bounds-checked in both frames before
        // the distance is tested. A part that jumped further than the limit is shown at its new
        // place at once instead of sliding across the scene.
        const bool blend = previous != nullptr && index < previous->PartViews.size() &&
                           index < current.PartPositions.size() && index < previous->PartPositions.size() &&
                           PositionsWithin(previous->PartPositions[index], current.PartPositions[index]);
        if (blend)
            AppendBlendedTransform(frame, previous->PartViews[index].FloatView, now, sources.Fraction);
        else
            AppendTransform(frame, now);
    }
}

// Gives one colour record per static scenery polygon, padded with zeros where the frame drew
// fewer, so that the gear colours appended next start at index SceneryPolygonCount.
void AppendSceneryColours(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    const std::vector<FSceneryPolygonDraw>& draws = sources.Current.SceneryOutput.PolygonDraws;
    const std::int32_t polygons = std::max(sources.Static.SceneryPolygonCount, 0);
    for (std::int32_t p = 0; p < polygons; ++p)
    {
        const auto index = static_cast<std::size_t>(p);
        if (index >= draws.size())
        {
            frame.Colors.push_back(ZeroColours());
            continue;
        }
        const FSceneryPolygonDraw& draw = draws[index];
        FFieldColors colours{};
        // The colours lie as one flat run of three bytes per corner: corner 2 reads entries 6, 7
        // and 8.
        for (std::size_t c = 0; c < 4; ++c)
            colours[c] = PackFieldColor(draw.Colours[3 * c], draw.Colours[3 * c + 1], draw.Colours[3 * c + 2]);
        // The flat mark travels in bit 24 of the first corner's word, so it needs no list of its
        // own.
        if (draw.FlatColour != 0)
            colours[0] |= 1u << 24;
        frame.Colors.push_back(colours);
    }
}

// The gear pieces' objects, blended piece by piece with the previous frame's when it drew the same set.
void AppendGearPieceObjects(const FFieldSceneSources& sources, bool sameGears, FFieldSceneFrame& frame)
{
    const FModelDrawList& current = sources.Current.GearModels;
    // Reading through sources.Previous is sound here because the caller sets sameGears only when a
    // previous frame exists.
    const FModelDrawList* previous = sameGears ? &sources.Previous->GearModels : nullptr;
    for (std::size_t j = 0; j < current.PieceTransforms.size(); ++j)
    {
        const FModelPieceTransform& now = current.PieceTransforms[j];
        const FModelPieceTransform* before =
            previous != nullptr && j < previous->PieceTransforms.size() ? &previous->PieceTransforms[j] : nullptr;
        // A piece not drawn last frame has no place to blend from, and a float transform cannot be
        // blended with a fixed one, so either case shows the current transform unblended.
        const bool blend = before != nullptr && before->Drawn != 0 &&
                           before->HasFloatTransform == now.HasFloatTransform &&
                           PositionsWithin(before->SlotPosition, now.SlotPosition);
        if (!blend)
            AppendTransform(frame, PieceFloatTransform(now));
        else if (now.HasFloatTransform != 0)
            AppendBlendedTransform(frame, before->FloatTransform, now.FloatTransform, sources.Fraction);
        else
            AppendBlendedFixedTransform(frame, before->Transform, now.Transform, sources.Fraction);
    }
}

// The attached transforms' objects; the k-th record of a key blends with the previous frame's k-th record
// of that key.
void AppendAttachedObjects(const FFieldSceneSources& sources, bool sameGears, FFieldSceneFrame& frame)
{
    const std::vector<FClothTransformEntry>& current = sources.Current.GearModels.ClothTransforms;
    const std::vector<FClothTransformEntry>* previous =
        sameGears ? &sources.Previous->GearModels.ClothTransforms : nullptr;
    for (std::size_t k = 0; k < current.size(); ++k)
    {
        const FClothTransformEntry& now = current[k];
        const FClothTransformEntry* before = nullptr;
        if (previous != nullptr)
        {
            // The rank is the number of earlier entries with the same key. For keys 3, 5, 3 the
            // last entry has rank 1 and looks for the second entry of key 3 in the previous frame;
            // if that frame has only one, it stays unblended.
            const auto rank =
                std::count_if(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(k),
                              [&](const FClothTransformEntry& entry) { return entry.SlotId == now.SlotId; });
            std::ptrdiff_t seen = 0;
            // The counter advances only on entries of the right key, because the && skips the
            // increment for the others.
            for (const FClothTransformEntry& entry : *previous)
                if (entry.SlotId == now.SlotId && seen++ == rank)
                {
                    before = &entry;
                    break;
                }
        }
        if (before != nullptr)
            AppendBlendedTransform(frame, before->FloatTransform, now.FloatTransform, sources.Fraction);
        else
            AppendTransform(frame, now.FloatTransform);
    }
}

} // namespace

bool IsFieldFrameContinuation(const FFieldFrameBuffer& current, const FFieldFrameBuffer& previous)
{
    // Only the directly following id counts: frame 10 continues 9, but neither 8 nor 10 itself.
    // Both frames must also be marked continuous.
    if (current.FrameId != previous.FrameId + 1u || current.Continuous == 0 || previous.Continuous == 0)
        return false;
    for (std::size_t axis = 0; axis < 3; ++axis)
        if (!Within(current.Eye[axis], previous.Eye[axis], CameraStepLimit) ||
            !Within(current.Target[axis], previous.Target[axis], CameraStepLimit))
            return false;
    const std::array<float, 3> a = ViewForward(current);
    const std::array<float, 3> b = ViewForward(previous);
    // Both directions have length 1, so their dot product is the cosine of the turn: 20 degrees
    // gives about 0.94 and passes, 45 degrees gives about 0.71 and fails. A zero direction gives 0
    // and therefore also fails.
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] >= TurnLimitCosine;
}

// Returns true only when the previous frame was blended in. A fraction of 0 stands for the
// previous frame and 1 for the current one; previous may be null, in which case the current values
// are used as they are.
bool BuildFieldSceneFrame(const FSceneryModel& scenery, const FFieldFrameBuffer& current,
                          const FFieldFrameBuffer* previous, float fraction, const FFieldSceneStatic& scene,
                          const FFieldSceneSettings& settings, FFieldSceneFrame& frame,
                          FTextureIdentityCache* textureCache, FUploadLog uploadLog)
{
    // Everything below appends to the frame's lists, so they must start empty or the indices taken
    // from their lengths would be off.
    frame.Clear();
    frame.ReplacedStatic.assign(scene.Polygons.size(), -1);

    for (std::size_t channel = 0; channel < 3; ++channel)
    {
        // Keeps the top five bits and repeats the top three of them below, so that full brightness
        // still reaches 1: 0xFF gives 255, and 0x80 gives 0x84, which is 132 / 255 or about 0.52.
        const std::uint8_t v = current.ClearColour[channel];
        frame.Background[channel] = static_cast<float>((v & 0xF8) | (v >> 5)) / 255.0f;
    }
    frame.Background[3] = 1.0f;
    frame.ProjectionDistance = static_cast<float>(current.Distance);
    frame.SceneryFilter = settings.SceneryFilter;
    frame.SpriteFilter = settings.SpriteFilter;
    frame.AntiAliasing = settings.AntiAliasing;
    frame.DepthSorted = settings.Sorting != FieldSorting::PaintersOrder;

    // The world's up (-y) in view space: the view rotation's second column, turned over.
    const FFixedTransform& view = current.DerivedViews[0];
    frame.FloorUp = NormalisedDirection({-static_cast<float>(view.At(0, 1)), -static_cast<float>(view.At(1, 1)),
                                         -static_cast<float>(view.At(2, 1))});

    frame.Partial = current.AreaX != 0 || current.AreaY != 0 || current.AreaWidth != 320 || current.AreaHeight != 224;
    // The rectangle is stored as left, top, right, bottom, with the far edges one past the area: x
    // 16 and width 288 give a right edge of 304.
    frame.DrawArea = {current.AreaX, current.AreaY, std::int32_t{current.AreaX} + current.AreaWidth,
                      std::int32_t{current.AreaY} + current.AreaHeight};

    // A frame that is not continuous gets its background, settings and draw area, but no objects
    // or polygons.
    if (current.Continuous == 0)
        return false;

    // A previous frame that fails the test is treated as absent, so every later step can decide on
    // blending from the one pointer.
    const FFieldFrameBuffer* used =
        previous != nullptr && IsFieldFrameContinuation(current, *previous) ? previous : nullptr;
    if (used != nullptr)
    {
        const float before = static_cast<float>(used->Distance);
        // From 200 to 240 at a fraction of 0.25, the distance becomes 210.
        frame.ProjectionDistance = before + (frame.ProjectionDistance - before) * fraction;
    }
    // Scenery parts are paired by index alone, which only makes sense while both frames hold
    // equally many.
    const bool blendScenery =
        used != nullptr && used->SceneryOutput.PartViews.size() == current.SceneryOutput.PartViews.size() &&
        used->SceneryOutput.PartPositions.size() == current.SceneryOutput.PartPositions.size();

    const FFieldSceneSources sources{.Scenery = scenery,
                                     .Current = current,
                                     .Previous = used,
                                     .Fraction = fraction,
                                     .Static = scene,
                                     .BlendScenery = blendScenery,
                                     .Settings = settings,
                                     .TextureCache = textureCache,
                                     .UploadLog = uploadLog};
    // The order matters: the object rows come first because the sprite anchors number their own
    // objects after them, the gear triangles note the corner count reached before them, and the
    // wide-view anchors need the dynamic corners in place because their arrays are sized to match.
    AppendFieldObjectsAndColours(sources, frame);
    AppendFieldAnchorsAndSprites(sources, frame);
    AppendFieldQuads(sources, frame);
    AppendFieldModelPolygons(sources, frame);
    AppendAnimatedScenery(sources, frame);
    ReopenBrokenSeams(sources, frame);
    AppendBackdropBands(sources, frame);
    AppendFieldGearTriangles(sources, frame);
    BuildWideViewAnchors(sources, frame);
    BuildFieldSceneOrder(sources, frame);
    DropOutOfRangeTriangles(scene, frame);
    return used != nullptr;
}

void AppendFieldObjectsAndColours(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    AppendSceneryObjects(sources, frame);
    // The view object: geometry already in view space.
    AppendTransform(frame, FFloatTransform{});

    AppendSceneryColours(sources, frame);

    const FFieldSceneStatic& scene = sources.Static;
    const FModelDrawList& gears = sources.Current.GearModels;
    // Static polygons past the scenery's belong to the gears: 1200 polygons with 900 of scenery
    // leave 300. A count above the total leaves none rather than wrapping round.
    const std::size_t sceneryPolygons = static_cast<std::size_t>(std::max(scene.SceneryPolygonCount, 0));
    const std::size_t gearPolygons =
        scene.Polygons.size() > sceneryPolygons ? scene.Polygons.size() - sceneryPolygons : 0;
    // The frame's gears are the static arrays' when the hash, the colour records and the pieces agree: a
    // piece list of another length would put the static gear corners on other objects.
    const auto pieces = static_cast<std::size_t>(std::max(scene.GearPieceCount, 0));
    frame.GearsMatch = gearPolygons > 0 && gears.Key == scene.GearHash && gears.Primitives.size() == gearPolygons &&
                       gears.PieceTransforms.size() == pieces && gears.Pieces.size() == pieces;
    if (!frame.GearsMatch)
    {
        // The unmatched gears still get their colour records, as the dynamic polygons' colours
        // follow them by position. No gear objects are made, and the gear triangles are skipped
        // later through GearsMatch.
        frame.Colors.insert(frame.Colors.end(), gearPolygons, ZeroColours());
        return;
    }
    for (const FModelPrimitiveEntry& entry : gears.Primitives)
    {
        FFieldColors colours{};
        for (std::size_t c = 0; c < 4; ++c)
            colours[c] = PackFieldColor(entry.Colours[c][0], entry.Colours[c][1], entry.Colours[c][2]);
        frame.Colors.push_back(colours);
    }

    const FFieldFrameBuffer* previous = sources.Previous;
    // The same key and piece count let AppendGearPieceObjects pair pieces by index and
    // AppendAttachedObjects pair them by key and rank.
    const bool sameGears = previous != nullptr && previous->GearModels.Key == gears.Key &&
                           previous->GearModels.Pieces.size() == gears.Pieces.size();
    AppendGearPieceObjects(sources, sameGears, frame);

    // An object is three rows, so 36 rows already present make this object 12. The index is read
    // before the append.
    frame.ViewTransformObject = static_cast<std::int32_t>(frame.Objects.size() / 3);
    if (previous != nullptr)
        AppendBlendedFixedTransform(frame, previous->DerivedViews[0], sources.Current.DerivedViews[0],
                                    sources.Fraction);
    else
        AppendTransform(frame, ToFloatMatrix(sources.Current.DerivedViews[0]));

    // These must come straight after the view transform's object: AppendFieldGearTriangles finds
    // attached transform k at ViewTransformObject + 1 + k.
    AppendAttachedObjects(sources, sameGears, frame);
}

} // namespace Varnoth
