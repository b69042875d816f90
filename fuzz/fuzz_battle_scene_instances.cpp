// The battle scene's model instances and the render snapshots' capture and blend, from arbitrary input:
// a battle model whose bytes come from the input is a sprite's model; the sprite's fields, the geometry,
// the camera and the light override come from the input too; then a stream of operations places the
// sprite's instance (PlaceBattleModelInstance under an input transform, identity and screen-fixed flag),
// marks it (MarkObjectInstances, after an input edit of a primitive record's index), fills part records
// from input primitive indices (FillModelInstanceParts) and draws them as a scene model, steps the frame
// parity or resets the instances. Two snapshots (the second the one the scene fills) take lists, keys,
// indices and counts from the input: draw groups, sprite quads, triangles, model transform and primitive
// records, backdrop quads and bands, HUD packets, the draw order and the objects' bone, shadow and lit
// triangle records. Both are captured, and the second is blended with the first at an input fraction.
// Every record the scene writes names a record of its list; the captured frames and the blend hold one
// entry per model, cloth record and quad; the sanitizers check that nothing is read outside a list.
//
// Input: the model's byte count (16 bits), its bytes and its entry offset; the sprite, geometry, camera
// and light; the number of operations and each (an op byte and its operands); then the two snapshots and
// the fraction. Little-endian, 0 past the end.

#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battledraw/BattleScene.h"
#include "core/graphics/SpriteFile.h"
#include "fuzz/FuzzReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::uint32_t MaxOperations = 24;
constexpr std::uint32_t MaxListLength = 24;
constexpr std::size_t MaxParts = 16;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::int16_t Short(FFuzzReader& in)
{
    return static_cast<std::int16_t>(in.Word());
}

FShortVector Vector(FFuzzReader& in)
{
    const std::int16_t x = Short(in);
    const std::int16_t y = Short(in);
    return {x, y, Short(in)};
}

// A rotation of 4.12 entries and a translation.
FFixedTransform Transform(FFuzzReader& in)
{
    FFixedTransform t;
    for (std::int16_t& m : t.Matrix)
        m = Short(in);
    const std::int32_t x = in.Signed();
    const std::int32_t y = in.Signed();
    t.Translation = {x, y, in.Signed()};
    return t;
}

std::uint32_t Count(FFuzzReader& in)
{
    return in.Byte() % (MaxListLength + 1);
}

void ReadSprite(FFuzzReader& in, FSprite& sprite)
{
    sprite.X = in.Signed();
    sprite.Y = in.Signed();
    sprite.Z = in.Signed();
    sprite.Flags = in.Long();
    sprite.BuildFlags = in.Long();
    sprite.DepthOffset = Short(in);
    sprite.RotationX = Short(in);
    sprite.RotationY = Short(in);
    sprite.RotationZ = Short(in);
    sprite.ScaleX = Short(in);
    sprite.ScaleY = Short(in);
    sprite.ScaleZ = Short(in);
    for (std::int16_t& c : sprite.ModelColour)
        c = Short(in);
    for (std::int16_t& c : sprite.ModelColourCopy)
        c = Short(in);
    sprite.PrimitiveCode = static_cast<std::uint8_t>(in.Byte());
    sprite.MadeGroupId = in.Long();
}

void ReadGeometry(FFuzzReader& in, FGeometryState& geometry)
{
    geometry.ScreenOffsetX = in.Signed();
    geometry.ScreenOffsetY = in.Signed();
    geometry.ProjectionDistance = static_cast<std::uint16_t>(in.Word());
    geometry.AverageZFactor3 = Short(in);
    geometry.AverageZFactor4 = Short(in);
    geometry.LightMatrix = Transform(in);
    geometry.ColourMatrix = Transform(in);
    for (std::int32_t& c : geometry.BackColour)
        c = in.Signed();
}

// Every record the scene wrote names one of its list.
void CheckScene(const FBattleScene& scene, const FBattleRenderSnapshot& frame)
{
    for (const FModelTransformRecord& record : frame.ModelTransforms)
        Check(record.Group < frame.Groups.size());
    for (const FModelPrimitiveRecord& record : frame.ModelPrimitives)
    {
        Check(record.TransformRecord < frame.ModelTransforms.size());
        Check(record.VertexCount == 3 || record.VertexCount == 4);
        Check(record.Blend <= 3 || record.Blend == ModelBlendNone);
    }
    for (const FShowDrawOrderEntry& entry : frame.DrawOrder)
        Check(entry.Kind == ShowDrawKind::ModelPrimitive && entry.Index < frame.ModelPrimitives.size());
    for (const FScenePlacement& placement : scene.Placements)
        Check(std::uint64_t{placement.FirstPrimitive} + placement.PrimitiveCount <=
              frame.ModelPrimitives.size());
}

void RunScene(FFuzzReader& in, FBattleScene& scene, FSprite& sprite, std::vector<FModelPartRecord>& parts)
{
    FBattleRenderSnapshot& frame = *scene.Frame;
    for (std::uint32_t ops = in.Byte() % (MaxOperations + 1); ops > 0; --ops)
    {
        switch (in.Byte() % 6)
        {
        case 0:
        {
            const FFixedTransform transform = Transform(in);
            const std::uint32_t identity = in.Long();
            const bool screenFixed = (in.Byte() & 1) != 0;
            PlaceBattleModelInstance(scene, sprite, transform, identity, screenFixed);
            break;
        }
        case 1:
        {
            // A primitive record's index set to an input value (past the model's primitives, the mark fails).
            const std::uint32_t record = in.Word();
            const auto primitive = static_cast<std::uint16_t>(in.Word());
            if (!frame.ModelPrimitives.empty())
                frame.ModelPrimitives[record % frame.ModelPrimitives.size()].Primitive = primitive;
            scene.MarkObjectInstances(sprite);
            break;
        }
        case 2:
        {
            const std::uint32_t primitive = in.Long() & 0x1FFFF;
            FModelPartRecord part;
            part.Angles = {Short(in), Short(in), Short(in)};
            part.X = in.Signed();
            part.Y = in.Signed();
            part.Z = in.Signed();
            if (parts.size() < MaxParts && ReadSpriteModel(scene, sprite))
            {
                const FModelPartRecord before = part;
                const bool filled = FillModelInstanceParts(scene, sprite, scene.ModelView, primitive, part);
                Check(filled == (primitive < scene.ModelView.Primitives.size()));
                if (!filled)
                    Check(part == before);
                parts.push_back(part);
            }
            break;
        }
        case 3:
        {
            FBattleSceneModel model;
            model.Transform = Transform(in);
            model.Key = in.Long();
            const std::uint32_t first = in.Byte();
            const std::uint32_t count = in.Byte();
            if (!parts.empty())
            {
                const std::size_t start = first % parts.size();
                model.Parts = std::span<const FModelPartRecord>(parts).subspan(
                    start, count % (parts.size() - start + 1));
            }
            DrawBattleSceneModel(scene, model);
            break;
        }
        case 4:
            scene.FrameCounter = in.Long();
            break;
        default:
        {
            const bool reset = (in.Byte() & 1) != 0;
            const std::uint32_t identity = in.Long();
            if (reset)
                scene.ResetInstances();
            else
                scene.AddLightRecord().Identity = identity;
            break;
        }
        }
    }
}

// Lists of the snapshot from the input, appended to what it holds; indices and keys as they come.
void ReadSnapshot(FFuzzReader& in, FBattleRenderSnapshot& frame)
{
    frame.FrameNumber = in.Long();
    frame.View = Transform(in);
    frame.Eye = Vector(in);
    frame.Target = Vector(in);
    frame.ScreenX = in.Signed();
    frame.ScreenY = in.Signed();
    frame.ProjectionDistance = in.Signed();
    frame.FogFlag = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& c : frame.FogColour)
        c = static_cast<std::uint8_t>(in.Byte());
    frame.Fade.Mode = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& c : frame.Fade.Colour)
        c = static_cast<std::uint8_t>(in.Byte());
    frame.Fade.Level = static_cast<std::uint8_t>(in.Byte());

    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FBattleBackdropQuad& quad = frame.Backdrop.Quads.emplace_back();
        quad.Link = in.Byte() & 1;
        quad.Id = static_cast<std::uint16_t>(in.Word());
        for (auto& corner : quad.Corners)
            corner = {Short(in), Short(in)};
    }
    for (FBackdropBand& band : frame.Backdrop.Bands)
    {
        band.Active = static_cast<std::uint8_t>(in.Byte() & 1);
        band.Settings.Width = static_cast<std::uint16_t>(in.Word());
        band.Settings.ColourDepth = static_cast<std::uint16_t>(in.Byte());
        band.Scroll = in.Signed();
        band.Horizon = in.Signed();
        band.Ground = in.Signed();
        band.Zoom = in.Signed();
    }
    for (std::uint32_t n = Count(in); n > 0; --n)
        frame.Groups.push_back({in.Long(), static_cast<std::uint8_t>(in.Byte()), Vector(in)});
    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FShowSpriteQuad& quad = frame.SpriteQuads.emplace_back();
        quad.Transform = Transform(in);
        quad.Group = in.Long();
    }
    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FShowTriangle& triangle = frame.Triangles.emplace_back();
        triangle.Transform = Transform(in);
        triangle.Group = in.Long();
    }
    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FModelTransformRecord& record = frame.ModelTransforms.emplace_back();
        record.Transform = Transform(in);
        record.Group = static_cast<std::uint16_t>(in.Word());
    }
    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FGpuPacket& packet = frame.Hud.Packets.emplace_back();
        packet.Code = static_cast<std::uint8_t>(in.Byte());
        packet.InterpolationId = in.Byte();
    }
    for (std::uint32_t n = Count(in); n > 0; --n)
        frame.DrawOrder.push_back({static_cast<std::uint8_t>(in.Byte()), in.Long(), in.Long()});

    frame.HasObjectLists = (in.Byte() & 1) != 0;
    FBattleFrameLists& lists = frame.ObjectLists;
    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FBoneDrawRecord& record = lists.BoneRecords.emplace_back();
        record.Transform = Transform(in);
        record.Object = static_cast<std::uint8_t>(in.Byte());
        record.Bone = static_cast<std::uint16_t>(in.Word());
    }
    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FShadowRecord& shadow = lists.Shadows.emplace_back();
        shadow.Transform = Transform(in);
        shadow.Object = static_cast<std::uint8_t>(in.Byte());
    }
    for (std::uint32_t n = Count(in); n > 0; --n)
    {
        FLitTriangle& triangle = lists.LitTriangles.emplace_back();
        for (FShortVector& v : triangle.Vertices)
            v = Vector(in);
        for (std::uint32_t& id : triangle.Ids)
            id = in.Byte(); // few ids, so that the frames share some
    }
}

void CheckCaptured(const FBattleRenderSnapshot& frame, const FBattleCapturedFrame& captured)
{
    const FBattleFrameLists* lists = frame.ObjectListsOrNull();
    const std::size_t bones = lists != nullptr ? lists->BoneRecords.size() : 0;
    const std::size_t shadows = lists != nullptr ? lists->Shadows.size() : 0;
    Check(captured.InstanceCount == frame.Groups.size());
    Check(captured.Models.size() == frame.Groups.size() + bones + shadows);
    Check(captured.ModelsBeforeShadows == frame.Groups.size() + bones);
    Check(captured.ClothVertices.size() == (lists != nullptr ? lists->LitTriangles.size() : 0));
    Check(captured.Backdrop == frame.Backdrop);
    for (const FGpuPacket& packet : captured.HudPackets)
        Check(packet.InterpolationId != 0);
}

void CheckBlend(const FBattleCapturedFrame& current, const FBattleFrameBlend& blend)
{
    Check(blend.Models.size() == current.Models.size());
    Check(blend.InstanceCount == current.InstanceCount);
    Check(blend.ModelsBeforeShadows == current.ModelsBeforeShadows);
    Check(blend.ClothVertices.size() == 9 * current.ClothVertices.size());
    Check(blend.Backdrop.Quads == current.Backdrop.Quads);
    Check(blend.BackdropCorners.size() == 8 * current.Backdrop.Quads.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FSpriteFile file;
    const std::size_t bytes = in.Word();
    for (std::size_t i = 0; i < bytes && !in.Empty(); ++i)
        file.Bytes.push_back(static_cast<std::uint8_t>(in.Byte()));
    auto sprite = std::make_unique<FSprite>();
    sprite->Model = (in.Byte() & 1) != 0 ? &file : nullptr;
    sprite->ModelPos = in.Word();
    ReadSprite(in, *sprite);

    FGeometryState geometry;
    ReadGeometry(in, geometry);
    const FFixedTransform view = Transform(in);
    auto previous = std::make_unique<FBattleRenderSnapshot>();
    auto current = std::make_unique<FBattleRenderSnapshot>();
    FBattleScene scene;
    scene.Geometry = &geometry;
    scene.CameraView = &view;
    scene.Frame = current.get();
    scene.DrawOrder = &current->DrawOrder;
    scene.LightOverrideOn = static_cast<std::uint8_t>(in.Byte() & 1);
    scene.LightOverride.LightMatrix = Transform(in);
    scene.LightOverride.ColourMatrix = Transform(in);
    for (std::int32_t& c : scene.LightOverride.BackColour)
        c = in.Signed();

    std::vector<FModelPartRecord> parts;
    RunScene(in, scene, *sprite, parts);
    CheckScene(scene, *current);

    ReadSnapshot(in, *previous);
    ReadSnapshot(in, *current);
    FBattleCapturedFrame capturedPrevious;
    FBattleCapturedFrame capturedCurrent;
    previous->Capture(capturedPrevious);
    current->Capture(capturedCurrent);
    CheckCaptured(*previous, capturedPrevious);
    CheckCaptured(*current, capturedCurrent);

    const float fraction = static_cast<float>(in.Word()) / 65535.0f;
    FBattleFrameBlend blend;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scratch;
    capturedCurrent.Blend(&capturedPrevious, fraction, blend, scratch);
    CheckBlend(capturedCurrent, blend);
    capturedCurrent.Blend(nullptr, fraction, blend, scratch);
    CheckBlend(capturedCurrent, blend);
    return 0;
}
