// Capturing a battle frame for the renderer and blending two captured frames.
//
// A captured frame keeps the camera, one keyed transform per drawn model (the draw groups, then the
// objects' bones and shadows), the cloth vertices with their ids and the backdrops. A picture between two
// frames moves each model whose key and place match a model of the previous frame, and the camera, the
// screen values, the colours, the cloth and the backdrops, but only when the frames follow each other and
// the camera neither cut nor turned: otherwise the picture is the current frame.

#include "core/battledraw/BattleRenderSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Varnoth
{
namespace
{

using FKeyScratch = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Largest move (each axis, world units) of a model or a cloth vertex that is still blended.
constexpr float MaximumMove = 512.0f;
// Largest move of an eye or target value (each axis) between blended frames.
constexpr std::int32_t MaximumCameraMove = 1024;
// Least cosine between the two frames' view directions (about 30 degrees).
constexpr double MinimumViewCosine = 0.866;

FFloatVector ToFloatVector(const FShortVector& v) noexcept
{
    return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

FFloatVector ToFloatVector(const FLongVector& v) noexcept
{
    return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}

float Lerp(float previous, float current, float fraction) noexcept
{
    return previous + (current - previous) * fraction;
}

// Every axis moved by at most the blend's limit (a NaN is too far).
bool WithinMove(const FFloatVector& previous, const FFloatVector& current) noexcept
{
    for (std::size_t k = 0; k < 3; ++k)
        if (!(std::fabs(current[k] - previous[k]) <= MaximumMove))
            return false;
    return true;
}

// A fog colour byte widened from the five bits the console keeps to eight.
float ExpandFogByte(std::uint8_t v) noexcept
{
    return static_cast<float>((v & 0xF8) | (v >> 5));
}

bool WithinCameraMove(const FShortVector& previous, const FShortVector& current) noexcept
{
    // The 16-bit values compared as they stand: -32,768 and 32,767 are far apart.
    return std::abs(std::int32_t{current.X} - previous.X) <= MaximumCameraMove &&
           std::abs(std::int32_t{current.Y} - previous.Y) <= MaximumCameraMove &&
           std::abs(std::int32_t{current.Z} - previous.Z) <= MaximumCameraMove;
}

// The view directions (the third rows of the rotations) within about 30 degrees of each other. In double:
// the product of two squared lengths of rows near 32,767 passes 2^63.
bool ViewDirectionsAgree(const FFixedTransform& previous, const FFixedTransform& current) noexcept
{
    double dot = 0;
    double previousLength = 0;
    double currentLength = 0;
    for (int c = 0; c < 3; ++c)
    {
        const double p = previous.At(2, c);
        const double q = current.At(2, c);
        dot += p * q;
        previousLength += p * p;
        currentLength += q * q;
    }
    if (previousLength == 0 || currentLength == 0)
        return false;
    return dot / std::sqrt(previousLength * currentLength) >= MinimumViewCosine;
}

void AddModel(FBattleCapturedFrame& frame, std::uint64_t key, const FFloatTransform& transform,
              const FFloatVector& position)
{
    FCapturedModel& model = frame.Models.emplace_back();
    model.Key = key;
    model.Transform = transform;
    model.Position = position;
}

// A draw-pass record names the transform of its group's model; walked from the last record back so that
// the first record of a group is the one that stays.
template <typename TRecord>
void TakeRecordTransforms(const std::vector<TRecord>& records, std::size_t groupCount,
                          FBattleCapturedFrame& frame)
{
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        if (record->Group < groupCount)
            frame.Models[record->Group].Transform = ToFloatMatrix(record->Transform);
}

// The current frame's corners, eight values a quad.
void SetBackdropCorners(const FBattleBackdropBlock& block, std::vector<float>& corners)
{
    corners.clear();
    for (const FBattleBackdropQuad& quad : block.Quads)
        for (const std::array<std::int16_t, 2>& corner : quad.Corners)
        {
            corners.push_back(static_cast<float>(corner[0]));
            corners.push_back(static_cast<float>(corner[1]));
        }
}

// The current frame's cloth vertices, nine values a record.
void SetClothVertices(const FBattleCapturedFrame& frame, std::vector<float>& vertices)
{
    vertices.clear();
    for (const FClothVertexRecord& record : frame.ClothVertices)
        for (const FShortVector& vertex : record.Vertices)
        {
            const FFloatVector v = ToFloatVector(vertex);
            vertices.insert(vertices.end(), v.begin(), v.end());
        }
}

bool ClothKeyLess(const FClothVertexKey& a, const FClothVertexKey& b) noexcept
{
    if (a.Id != b.Id)
        return a.Id < b.Id;
    if (a.Position.X != b.Position.X)
        return a.Position.X < b.Position.X;
    if (a.Position.Y != b.Position.Y)
        return a.Position.Y < b.Position.Y;
    return a.Position.Z < b.Position.Z;
}

} // namespace

void FBattleRenderSnapshot::Capture(FBattleCapturedFrame& frame) const
{
    frame.FrameNumber = FrameNumber;
    frame.View = View;
    frame.Eye = Eye;
    frame.Target = Target;
    frame.ScreenX = ScreenX;
    frame.ScreenY = ScreenY;
    frame.ProjectionDistance = ProjectionDistance;
    frame.FogColour = FogFlag != 0 ? FogColour : std::array<std::uint8_t, 3>{};
    frame.FadeDrawn = static_cast<std::uint8_t>(std::any_of(DrawOrder.begin(), DrawOrder.end(),
                                                            [](const FShowDrawOrderEntry& e)
                                                            { return e.Kind == ShowDrawKind::Fade; }));
    frame.Fade = Fade;
    frame.Backdrop = Backdrop; // the quads' storage is reused
    frame.HudPackets.clear();
    for (const FGpuPacket& packet : Hud.Packets)
        if (packet.InterpolationId != 0)
            frame.HudPackets.push_back(packet);

    // The groups stand where the camera puts them, unless a record of theirs has its own transform.
    const FFloatTransform camera = ToFloatMatrix(View);
    frame.Models.clear();
    for (const FShowDrawGroup& group : Groups)
    {
        const FFloatVector position = ToFloatVector(group.Position);
        FFloatTransform transform = camera;
        const FFloatVector moved = FFloatTransform::RotateVector(camera, position);
        for (std::size_t k = 0; k < 3; ++k)
            transform.Translation[k] = moved[k] + camera.Translation[k];
        AddModel(frame, (std::uint64_t{group.Kind} << 56) | (std::uint64_t{group.Code} << 16), transform,
                 position);
    }
    TakeRecordTransforms(ModelTransforms, Groups.size(), frame);
    TakeRecordTransforms(Triangles, Groups.size(), frame);
    TakeRecordTransforms(SpriteQuads, Groups.size(), frame);
    frame.InstanceCount = static_cast<std::uint32_t>(Groups.size());
    frame.ModelsBeforeShadows = frame.InstanceCount;

    // The objects' bones and shadows come in camera space; their world places go back through the camera.
    frame.ClothVertices.clear();
    if (const FBattleFrameLists* lists = ObjectListsOrNull())
    {
        FFloatTransform inverse;
        if (!FFloatTransform::Invert(camera, inverse))
            inverse = {};
        const FFloatMatrix3x4 toWorld = FFloatTransform::ToMatrix3x4(inverse);
        for (const FBoneDrawRecord& bone : lists->BoneRecords)
            AddModel(frame,
                     (BoneModelKind << 56) | (std::uint64_t{bone.Object} << 32) |
                         (std::uint64_t{bone.Bone} << 16),
                     ToFloatMatrix(bone.Transform),
                     TransformPoint(toWorld, ToFloatVector(bone.Transform.Translation)));
        frame.ModelsBeforeShadows = static_cast<std::uint32_t>(frame.Models.size());
        for (const FShadowRecord& shadow : lists->Shadows)
            AddModel(frame, (ShadowModelKind << 56) | (std::uint64_t{shadow.Object} << 16),
                     ToFloatMatrix(shadow.Transform),
                     TransformPoint(toWorld, ToFloatVector(shadow.Transform.Translation)));
        for (const FLitTriangle& triangle : lists->LitTriangles)
        {
            FClothVertexRecord& record = frame.ClothVertices.emplace_back();
            record.Vertices = triangle.Vertices;
            record.Ids = triangle.Ids;
        }
    }

    MakeModelKeysUnique(frame, frame.KeyScratch);
}

void FBattleRenderSnapshot::CopyBackdropBlock(const FBattleBackdropBlock& from)
{
    Backdrop = from;
}

void FBattleCapturedFrame::Blend(const FBattleCapturedFrame* previous, float fraction,
                                 FBattleFrameBlend& blend, FKeyScratch& scratch) const
{
    // The current frame as it stands.
    blend.Models.assign(Models.size(), FFloatMatrix3x4::Identity());
    blend.InstanceCount = InstanceCount;
    blend.ModelsBeforeShadows = ModelsBeforeShadows;
    blend.Camera = FFloatMatrix3x4::Identity();
    SetClothVertices(*this, blend.ClothVertices);
    blend.ScreenX = static_cast<float>(ScreenX);
    blend.ScreenY = static_cast<float>(ScreenY);
    blend.ProjectionDistance = static_cast<float>(ProjectionDistance);
    blend.Backdrop = Backdrop;
    SetBackdropCorners(Backdrop, blend.BackdropCorners);
    for (std::size_t k = 0; k < 3; ++k)
    {
        blend.FogColour[k] = ExpandFogByte(FogColour[k]);
        blend.FadeColour[k] = static_cast<float>(Fade.Colour[k]);
    }

    if (previous == nullptr)
        return;
    const FBattleCapturedFrame& p = *previous;
    if (FrameNumber != p.FrameNumber + 1u || !WithinCameraMove(p.Eye, Eye) ||
        !WithinCameraMove(p.Target, Target) || !ViewDirectionsAgree(p.View, View))
        return;

    blend.Camera = InterpolateFloatTransforms(ToFloatMatrix(p.View), ToFloatMatrix(View), fraction);

    // Each model moves from the previous frame's model of its key, when that one stood close enough.
    scratch.clear();
    for (std::size_t i = 0; i < p.Models.size(); ++i)
        scratch.emplace_back(p.Models[i].Key, static_cast<std::uint32_t>(i));
    std::sort(scratch.begin(), scratch.end());
    for (std::size_t i = 0; i < Models.size(); ++i)
    {
        const FCapturedModel& model = Models[i];
        const auto found = std::lower_bound(scratch.begin(), scratch.end(), model.Key,
                                            [](const std::pair<std::uint64_t, std::uint32_t>& e,
                                               std::uint64_t key) { return e.first < key; });
        if (found == scratch.end() || found->first != model.Key)
            continue;
        const FCapturedModel& before = p.Models[found->second];
        if (WithinMove(before.Position, model.Position))
            blend.Models[i] = InterpolateFloatTransforms(before.Transform, model.Transform, fraction);
    }

    blend.ScreenX = Lerp(static_cast<float>(p.ScreenX), blend.ScreenX, fraction);
    blend.ScreenY = Lerp(static_cast<float>(p.ScreenY), blend.ScreenY, fraction);
    blend.ProjectionDistance =
        Lerp(static_cast<float>(p.ProjectionDistance), blend.ProjectionDistance, fraction);
    const bool fadeBlends = FadeDrawn != 0 && p.FadeDrawn != 0 && Fade.Mode == p.Fade.Mode;
    for (std::size_t k = 0; k < 3; ++k)
    {
        blend.FogColour[k] = Lerp(ExpandFogByte(p.FogColour[k]), blend.FogColour[k], fraction);
        if (fadeBlends)
            blend.FadeColour[k] = Lerp(static_cast<float>(p.Fade.Colour[k]), blend.FadeColour[k], fraction);
    }

    BlendClothVertices(p, *this, fraction, blend);
    BlendBackdropBlock(p.Backdrop, Backdrop, fraction, blend);
}

void MakeModelKeysUnique(FBattleCapturedFrame& frame, FKeyScratch& scratch)
{
    scratch.clear();
    for (std::size_t i = 0; i < frame.Models.size(); ++i)
        scratch.emplace_back(frame.Models[i].Key, static_cast<std::uint32_t>(i));
    std::sort(scratch.begin(), scratch.end());
    // A run of keys that share all but the low 16 bits counts up from its first key, in list order.
    for (std::size_t k = 1; k < scratch.size(); ++k)
        if ((scratch[k].first >> 16) == (scratch[k - 1].first >> 16))
            frame.Models[scratch[k].second].Key = frame.Models[scratch[k - 1].second].Key + 1;
}

void BlendBackdropBlock(const FBattleBackdropBlock& previous, const FBattleBackdropBlock& current,
                        float fraction, FBattleFrameBlend& blend)
{
    for (std::size_t k = 0; k < blend.Backdrop.Bands.size(); ++k)
        blend.Backdrop.Bands[k] = InterpolateBackdropBand(previous.Bands[k], current.Bands[k], fraction);

    const std::size_t count = current.Quads.size();
    if (blend.BackdropCorners.size() != count * 8)
        SetBackdropCorners(current, blend.BackdropCorners);
    if (count == 0 || previous.Quads.size() != count)
        return;
    for (std::size_t q = 0; q < count; ++q)
    {
        const FBattleBackdropQuad& before = previous.Quads[q];
        const FBattleBackdropQuad& now = current.Quads[q];
        if (before.Link != 0 || now.Link != 0 || before.Id != now.Id)
            continue;
        for (std::size_t c = 0; c < now.Corners.size(); ++c)
            for (std::size_t axis = 0; axis < 2; ++axis)
                blend.BackdropCorners[q * 8 + c * 2 + axis] =
                    Lerp(static_cast<float>(before.Corners[c][axis]),
                         static_cast<float>(now.Corners[c][axis]), fraction);
    }
}

void BlendClothVertices(const FBattleCapturedFrame& previous, const FBattleCapturedFrame& current,
                        float fraction, FBattleFrameBlend& blend)
{
    if (blend.ClothVertices.size() != current.ClothVertices.size() * 9)
        SetClothVertices(current, blend.ClothVertices);

    std::vector<FClothVertexKey>& keys = blend.ClothScratch;
    keys.clear();
    for (const FClothVertexRecord& record : previous.ClothVertices)
        for (std::size_t v = 0; v < record.Vertices.size(); ++v)
            keys.push_back({record.Ids[v], record.Vertices[v]});
    std::sort(keys.begin(), keys.end(), ClothKeyLess);

    for (std::size_t r = 0; r < current.ClothVertices.size(); ++r)
    {
        const FClothVertexRecord& record = current.ClothVertices[r];
        for (std::size_t v = 0; v < record.Vertices.size(); ++v)
        {
            const std::uint32_t id = record.Ids[v];
            const auto found =
                std::lower_bound(keys.begin(), keys.end(), id,
                                 [](const FClothVertexKey& e, std::uint32_t key) { return e.Id < key; });
            if (found == keys.end() || found->Id != id)
                continue;
            const FFloatVector before = ToFloatVector(found->Position);
            const FFloatVector now = ToFloatVector(record.Vertices[v]);
            if (!WithinMove(before, now))
                continue;
            for (std::size_t axis = 0; axis < 3; ++axis)
                blend.ClothVertices[r * 9 + v * 3 + axis] = Lerp(before[axis], now[axis], fraction);
        }
    }
}

} // namespace Varnoth
