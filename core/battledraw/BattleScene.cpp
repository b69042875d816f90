/*
 * Turns battle models into records of the frame: an instance adds one group, and its primitives
 * are named by the draw order through their index. For a sprite, PlaceBattleModelInstance reads
 * the model into the shared ModelView, sets up light, screen offset and transform in the shared
 * geometry, lets AddModelPrimitives cull and record, then puts light and offset back. The light
 * used is kept per sprite identity in two slots, one per frame parity. FillModelInstanceParts
 * makes both parities' colours from those slots, and DrawBattleSceneModel picks one by the frame
 * counter. MarkObjectInstances freezes the slots and recolours what the frame already holds.
 */
#include "core/battledraw/BattleScene.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteQuads.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t ModelGroupKind = 9;
// Record indices (a transform record's group, a primitive record's transform record and model primitive)
// are 16-bit: a frame holds at most 65,536 groups and transform records, a model instance at most 65,536
// primitives. What would pass them is not drawn.
constexpr std::size_t LastRecordIndex = 0xFFFF;
constexpr std::uint32_t SceneModelCode = 0x78000000;

// Draw flags of a model instance's sprite.
constexpr std::uint32_t FrontDepthFlag = 0x2000000;   // drawn in the nearest depths
constexpr std::uint32_t CentredScreenFlag = 1u << 31; // drawn about the screen point (160, 112)
constexpr std::int32_t CentredScreenX = 160 << 16;
constexpr std::int32_t CentredScreenY = 112 << 16;
// A 16-bit average shifted right by 16 is 0, so every primitive of such an instance lands on depth
// 4,076 whatever its distance, and they are not sorted among themselves by depth.
constexpr std::uint32_t FrontDepthShift = 16;
constexpr std::int32_t FrontDepthOffset = 4076;
// A plain instance's average is divided by 4 before the sprite's own offset is added: 4,000
// becomes 1,000.
constexpr std::uint32_t PlainDepthShift = 2;

// A quad with a vertex whose screen sum left 32 bits, a triangle with one off the screen's range, is not
// drawn.
constexpr std::uint32_t QuadClipFlag = 0x8000;
constexpr std::uint32_t TriangleClipFlag = 0x4000;
// Nearer depths are raised to 5, which keeps models behind the fade at 2 and the HUD at 1.
constexpr std::int32_t NearestModelDepth = 5;
constexpr std::int32_t FarthestModelDepth = 4095;

// The own light: one light whose direction row sums the rotated axes, the sprite's colour, a grey ambient.
constexpr std::int16_t OwnLightSpread = 4096;
constexpr std::int32_t OwnLightBack = 512;

FLightSetup LightOf(const FGeometryState& geometry) noexcept
{
    return {geometry.LightMatrix, geometry.ColourMatrix, geometry.BackColour};
}

// Counterpart of LightOf: only the three light fields change, the transform and the screen offset
// stay.
void LoadLight(FGeometryState& geometry, const FLightSetup& light) noexcept
{
    geometry.LightMatrix = light.LightMatrix;
    geometry.ColourMatrix = light.ColourMatrix;
    geometry.BackColour = light.BackColour;
}

// Vertex j's colour from the primitive and the tint; a vertex with a normal takes the light that reaches
// it (when a light is given) in its low three bytes.
std::uint32_t ModelVertexColour(const FBattleModelObject& model, const FBattleModelPrimitive& primitive,
                                std::size_t j, const FModelColourTint& tint,
                                const FGeometryState* light) noexcept
{
    const std::uint32_t colour = MakePrimitiveColourWord(primitive, j, tint);
    // The plain colour stands when no light is given, when the vertex has no normal, or when its
    // normal index lies past the model's list.
    if (light == nullptr || j >= primitive.NormalCount || j >= primitive.Normals.size() ||
        primitive.Normals[j] >= model.Normals.size())
        return colour;
    const FRgbCode lit = ComputeNormalColour(*light, model.Normals[primitive.Normals[j]]);
    // The top byte survives the lighting: 0x24808080 lit to red 0x10, green 0x20, blue 0x30 gives
    // 0x24302010.
    return (colour & 0xFF000000u) | lit.R | (static_cast<std::uint32_t>(lit.G) << 8) |
           (static_cast<std::uint32_t>(lit.B) << 16);
}

// A primitive the records can hold: three or four vertices.
std::size_t DrawnVertexCount(std::uint8_t count) noexcept
{
    // Any other count gives 0, which the callers take as a primitive to skip; the records have
    // room for four vertices.
    return count == 3 || count == 4 ? count : 0;
}

} // namespace

// Sprites whose made group ids agree under the mask share one identity, and so one light record.
std::uint32_t SpriteIdentity(const FSprite& sprite) noexcept
{
    return sprite.MadeGroupId & SpriteOwnerGroup::GroupMask;
}

// Bits 1 and 0 of the primitive code become separate flags of 0 or 1, so a code of 0x2E gives 1
// and 0. The colour is the sprite's copy, not the ModelColour that the own light is made from.
FModelColourTint SpriteColourData(const FSprite& sprite) noexcept
{
    return {static_cast<std::uint8_t>((sprite.PrimitiveCode >> 1) & 1),
            static_cast<std::uint8_t>(sprite.PrimitiveCode & 1), sprite.ModelColourCopy[0],
            sprite.ModelColourCopy[1], sprite.ModelColourCopy[2]};
}

// The caller must have read this sprite's model into ModelView and set the geometry's transform,
// light and screen offset. False means that the geometry, the frame or the draw order is not set;
// a full frame adds nothing and still returns true.
bool FBattleScene::AddModelPrimitives(FSprite& sprite, std::uint32_t identity, std::uint32_t depthShift,
                                      std::int32_t depthOffset)
{
    if (Geometry == nullptr || Frame == nullptr || DrawOrder == nullptr)
        return false;
    const FGeometryState& geometry = *Geometry;
    std::vector<FModelPrimitiveRecord>& records = Frame->ModelPrimitives;

    // 1. A full frame takes no more instances.
    if (Frame->Groups.size() > LastRecordIndex || Frame->ModelTransforms.size() > LastRecordIndex)
        return true;
    // The index is taken before the push, so it names the record added next; the group index in
    // that record works the same way, which is why the group is pushed after it.
    const auto transformRecord = static_cast<std::uint16_t>(Frame->ModelTransforms.size());
    Frame->ModelTransforms.push_back({geometry.Transform, FixedIntegerPart(geometry.ScreenOffsetX),
                                      FixedIntegerPart(geometry.ScreenOffsetY),
                                      static_cast<std::uint16_t>(Frame->Groups.size())});
    Frame->Groups.push_back({identity, ModelGroupKind, SpriteWholePosition(sprite)});

    // 2. The light of this frame's parity, kept for the colours made again later. It is the sprite's own
    // identity the record goes under (the group's code may be another): marking and the shatter's part
    // records look it up by the sprite.
    const std::vector<FBattleModelPrimitive>& primitives = ModelView.Primitives;
    // One primitive with normals is enough; a model without any takes no light and leaves no
    // record.
    if (std::any_of(primitives.begin(), primitives.end(),
                    [](const FBattleModelPrimitive& primitive) { return primitive.NormalCount > 0; }))
    {
        const std::uint32_t spriteIdentity = SpriteIdentity(sprite);
        FSceneLightRecord* record = FindLightRecord(spriteIdentity);
        if (record == nullptr)
        {
            record = &AddLightRecord();
            record->Identity = spriteIdentity;
        }
        // Even frames write slot 0 and odd frames slot 1, so the light of the frame before stays
        // readable. Frozen is left as MarkObjectInstances set it.
        FSceneLightSlot& slot = record->Slots[FrameCounter & 1];
        slot.On = 1;
        slot.Light = LightOf(geometry);
    }

    // 3, 4. The visible primitives.
    const FModelColourTint tint = SpriteColourData(sprite);
    const std::uint32_t blendMode = sprite.BlendMode();
    // The records of this instance form one unbroken run from here, which the placement below
    // describes by its start and length.
    const std::size_t first = records.size();
    const std::size_t count = std::min(primitives.size(), LastRecordIndex + 1);
    for (std::size_t i = 0; i < count; ++i)
    {
        const FBattleModelPrimitive& primitive = primitives[i];
        const std::size_t vertices = DrawnVertexCount(primitive.VertexCount);
        // A vertex index past the model's list drops the primitive before anything is read through
        // it.
        if (vertices == 0 || std::any_of(primitive.Vertices.begin(), primitive.Vertices.begin() + vertices,
                                         [&](std::uint16_t v) { return v >= ModelView.Vertices.size(); }))
            continue;

        std::array<FProjectedVertex, 4> projected{};
        for (std::size_t j = 0; j < vertices; ++j)
            projected[j] = ProjectToScreen(geometry, ModelView.Vertices[primitive.Vertices[j]]);
        // The first three vertices decide for a quad too. A result of 0, a triangle with no area
        // on the screen, is dropped with those facing away.
        if (ScreenWinding(projected[0].ScreenX, projected[0].ScreenY, projected[1].ScreenX,
                          projected[1].ScreenY, projected[2].ScreenX, projected[2].ScreenY) <= 0)
            continue;
        const std::uint32_t clip = vertices == 4 ? QuadClipFlag : TriangleClipFlag;
        if (std::any_of(projected.begin(), projected.begin() + vertices,
                        [clip](const FProjectedVertex& p) { return (p.Flags & clip) != 0; }))
            continue;
        const std::uint16_t average =
            vertices == 4 ? AverageZ4(geometry, projected[0].Depth, projected[1].Depth, projected[2].Depth,
                                      projected[3].Depth)
                          : AverageZ3(geometry, projected[0].Depth, projected[1].Depth, projected[2].Depth);
        // With shift 2 and offset -10, an average of 4,000 gives depth 990; an average of 12 gives
        // 3 - 10 = -7, which is raised to 5.
        const std::int32_t depth =
            std::max(Add32(depthOffset, static_cast<std::int32_t>(ShiftRightLogical(average, depthShift))),
                     NearestModelDepth);
        // The far end drops instead of clamping: at shift 2 and offset 0 an average of 16,384
        // gives 4,096 and is not drawn.
        if (depth > FarthestModelDepth)
            continue;

        FModelPrimitiveRecord record;
        record.TransformRecord = transformRecord;
        record.Primitive = static_cast<std::uint16_t>(i);
        record.VertexCount = static_cast<std::uint8_t>(vertices);
        record.Textured = primitive.Textured;
        record.Gouraud = primitive.Gouraud;
        for (std::size_t j = 0; j < vertices; ++j)
        {
            // The projected points served the tests and the depth only; the record takes the
            // model's own vertices, which go with the transform record.
            record.Vertices[j] = ModelView.Vertices[primitive.Vertices[j]];
            record.Colours[j] = ModelVertexColour(ModelView, primitive, j, tint, &geometry);
        }
        record.Texels = primitive.Texels;
        record.Clut = primitive.Clut;
        record.Texpage = primitive.Texpage;
        // Modes 1 to 4 become 0 to 3. A textured primitive, or a sprite with mode 0, keeps
        // ModelBlendNone.
        if (primitive.Textured == 0 && blendMode != 0)
            record.Blend = static_cast<std::uint8_t>((blendMode - 1) & 3);
        // The entry must be made before the record is pushed, while the list's size is still the
        // index the record will get.
        DrawOrder->push_back({ShowDrawKind::ModelPrimitive, static_cast<std::uint32_t>(records.size()),
                              static_cast<std::uint32_t>(depth)});
        records.push_back(record);
    }

    // 5.
    Placements.push_back({sprite.Handle(), identity, static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(records.size() - first)});
    // An instance with no visible primitive still leaves its group, its transform record and a
    // placement of length 0.
    return true;
}

// The next light goes to slot 0 again. Placements and ModelView are not touched here.
void FBattleScene::ResetInstances()
{
    FrameCounter = 0;
    LightRecords.clear();
}

// Freezes the sprite's kept lights and gives the primitives with PlainColour set their unlit
// colours in the records already made. The placements must belong to the frame's present records,
// as they index into them. A failure part way leaves the freezing and the colours changed so far
// in place.
bool FBattleScene::MarkObjectInstances(FSprite& sprite)
{
    const std::uint32_t identity = SpriteIdentity(sprite);
    // Both parities are frozen because FillModelInstanceParts reads both slots whatever the
    // current frame's parity.
    for (FSceneLightRecord& record : LightRecords)
        if (record.Identity == identity)
            record.Slots[0].Frozen = record.Slots[1].Frozen = 1;
    if (sprite.Model == nullptr)
        return true;

    const FModelColourTint tint = SpriteColourData(sprite);
    bool read = false;
    for (const FScenePlacement& placement : Placements)
    {
        // A placement carries the identity its caller gave, which may differ from the sprite's
        // own; such a one is passed over even for the same sprite.
        if (placement.Sprite != &sprite || placement.Identity != identity)
            continue;
        // ModelView may hold another sprite's model by now, so it is read again, once, and only
        // when a placement matches.
        if (!read && !ReadSpriteModel(*this, sprite))
            return false;
        read = true;
        if (Frame == nullptr)
            return false;
        std::vector<FModelPrimitiveRecord>& records = Frame->ModelPrimitives;
        // Comparing with the remainder avoids a sum that could overflow: with 10 records, a start
        // of 8 and a count of 3, 3 is more than the 2 left and the call fails.
        if (placement.FirstPrimitive > records.size() ||
            placement.PrimitiveCount > records.size() - placement.FirstPrimitive)
            return false;
        for (std::size_t r = placement.FirstPrimitive;
             r < placement.FirstPrimitive + placement.PrimitiveCount; ++r)
        {
            FModelPrimitiveRecord& record = records[r];
            if (record.Primitive >= ModelView.Primitives.size())
                return false;
            const FBattleModelPrimitive& primitive = ModelView.Primitives[record.Primitive];
            // Primitives without PlainColour keep the lit colours they were recorded with.
            if (primitive.PlainColour == 0)
                continue;
            for (std::size_t j = 0; j < std::min<std::size_t>(record.VertexCount, record.Colours.size()); ++j)
                record.Colours[j] = MakePrimitiveColourWord(primitive, j, tint);
        }
    }
    return true;
}

FSceneLightRecord& FBattleScene::AddLightRecord()
{
    return LightRecords.emplace_back();
}

FSceneLightRecord* FBattleScene::FindLightRecord(std::uint32_t identity) noexcept
{
    for (FSceneLightRecord& record : LightRecords)
        if (record.Identity == identity)
            return &record;
    return nullptr;
}

// Overwrites the scene's one ModelView, so what an earlier sprite's read left there is gone after
// the call.
bool ReadSpriteModel(FBattleScene& scene, const FSprite& sprite)
{
    if (sprite.Model != nullptr && ReadBattleModel(scene.ModelView, sprite.Model->Bytes, sprite.ModelPos))
        return true;
    // Without this a failed read could leave an earlier model's primitives to be taken for this
    // sprite's.
    scene.ModelView.Primitives.clear();
    return false;
}

// Returns false before touching the geometry when the geometry, the view or a readable model is
// absent. An own light takes precedence over the scene's override; a screen-fixed instance never
// uses its own light and so can take the override.
bool PlaceBattleModelInstance(FBattleScene& scene, FSprite& sprite, const FFixedTransform& transform,
                              std::uint32_t identity, bool screenFixed)
{
    // 1.
    if (scene.Geometry == nullptr || scene.CameraView == nullptr || !ReadSpriteModel(scene, sprite))
        return false;
    FGeometryState& geometry = *scene.Geometry;
    const FFixedTransform& view = *scene.CameraView;

    // 2.
    const bool ownLight = (sprite.BuildFlags & SpriteBuildFlags::ModelColourPrivate) != 0 && !screenFixed;
    // The geometry is shared with the instances that follow, so these values are saved before any
    // step below can change them.
    const FLightSetup keptLight = LightOf(geometry);
    const std::int32_t keptScreenX = geometry.ScreenOffsetX;
    const std::int32_t keptScreenY = geometry.ScreenOffsetY;

    // 3.
    const bool overridden = scene.LightOverrideOn != 0 && !ownLight;
    // The override is loaded with the transform as passed in, before the view is composed into it.
    if (overridden)
        scene.LightOverride.LoadIntoGeometry(geometry, transform);

    FFixedTransform placed = transform;
    if (screenFixed)
    {
        // 4.
        const FLongVector at = ApplyMatrix(view, SpriteWholePosition(sprite));
        // Only the position goes through the view; the rotation stays the caller's, so the model
        // does not turn with the camera. A rotated position of Z 200 under a view translation of Z
        // 500 ends at 700.
        placed.Translation = {Add32(at.X, view.Translation.X), Add32(at.Y, view.Translation.Y),
                              Add32(at.Z, view.Translation.Z)};
    }
    else
    {
        // 5.
        if (ownLight)
        {
            FFixedTransform spread;
            // With 4,096 standing for 1.0, row 0 of the product below is the sum of the three rows
            // of the rotated transform.
            spread.At(0, 0) = spread.At(0, 1) = spread.At(0, 2) = OwnLightSpread;
            const FFixedTransform rotation =
                MakeRotationMatrixXyz({sprite.RotationX, sprite.RotationY, sprite.RotationZ});
            geometry.LightMatrix = MultiplyMatrix(spread, MultiplyMatrix(rotation, transform));
            geometry.ColourMatrix = {};
            // The sprite's three colour parts fill column 0, the column of the first light, one
            // row each.
            for (int row = 0; row < 3; ++row)
                geometry.ColourMatrix.At(row, 0) = sprite.ModelColour[static_cast<std::size_t>(row)];
            geometry.BackColour = {OwnLightBack, OwnLightBack, OwnLightBack};
        }
        // With the flag set the transform is taken as already complete, and the view is not
        // applied.
        if ((sprite.Flags & SpriteFlags::ThroughHostTransform) == 0)
            placed = ComposeTransforms(view, placed);
        // AddModelPrimitives writes the offset's integer part into the transform record, here 160
        // and 112, so this has to come before that call.
        if ((sprite.Flags & CentredScreenFlag) != 0)
        {
            geometry.ScreenOffsetX = CentredScreenX;
            geometry.ScreenOffsetY = CentredScreenY;
        }
    }

    // 6.
    geometry.Transform = placed;
    // By now the geometry must hold the final transform, light and offset, because the call
    // projects and lights with them. A front instance ignores the sprite's own depth offset.
    const bool front = (sprite.Flags & FrontDepthFlag) != 0;
    const bool added = scene.AddModelPrimitives(sprite, identity, front ? FrontDepthShift : PlainDepthShift,
                                                front ? FrontDepthOffset : sprite.DepthOffset);

    // 7. An own light is put back as the override is, so that it never lights the next instance.
    geometry.ScreenOffsetX = keptScreenX;
    geometry.ScreenOffsetY = keptScreenY;
    // The transform is not put back: the geometry leaves here with the one placed above.
    if (overridden || ownLight)
        LoadLight(geometry, keptLight);
    return added;
}

// Draws a model made of loose parts, each with its own transform record so that it can move apart
// from the others. Parts are neither projected nor culled here, and their colours are ready made.
void DrawBattleSceneModel(FBattleScene& scene, const FBattleSceneModel& model)
{
    if (scene.Geometry == nullptr || scene.CameraView == nullptr || scene.Frame == nullptr ||
        scene.DrawOrder == nullptr)
        return;
    FBattleRenderSnapshot& frame = *scene.Frame;
    if (frame.Groups.size() > LastRecordIndex)
        return;
    const FFixedTransform placed = ComposeTransforms(*scene.CameraView, model.Transform);
    const auto group = static_cast<std::uint16_t>(frame.Groups.size());
    frame.Groups.push_back({model.Key | SceneModelCode, ModelGroupKind, {}});
    const std::int32_t screenX = FixedIntegerPart(scene.Geometry->ScreenOffsetX);
    const std::int32_t screenY = FixedIntegerPart(scene.Geometry->ScreenOffsetY);
    // Frame 6 takes Colours0 and frame 7 Colours1, the same parity that picks the light slot in
    // AddModelPrimitives.
    const bool odd = (scene.FrameCounter & 1) != 0;

    // Each drawn part uses up one transform record, so the loop ends when the 16-bit index has no
    // value left.
    for (std::size_t i = 0; i < model.Parts.size() && frame.ModelTransforms.size() <= LastRecordIndex; ++i)
    {
        const FModelPartRecord& part = model.Parts[i];
        if (DrawnVertexCount(part.VertexCount) == 0)
            continue;
        // The part's angles and position are relative to the model; positions are fixed point, and
        // 160 << 16 counts as 160.
        FFixedTransform local = MakeRotationMatrixXyz({part.Angles[0], part.Angles[1], part.Angles[2]});
        local.Translation = {FixedIntegerPart(part.X), FixedIntegerPart(part.Y), FixedIntegerPart(part.Z)};

        FModelPrimitiveRecord record;
        record.TransformRecord = static_cast<std::uint16_t>(frame.ModelTransforms.size());
        record.Primitive = static_cast<std::uint16_t>(i);
        record.VertexCount = part.VertexCount;
        record.Textured = part.Textured;
        record.Gouraud = part.Gouraud;
        record.Vertices = part.Vertices;
        record.Colours = odd ? part.Colours1 : part.Colours0;
        record.Texels = part.Texels;
        record.Clut = part.Clut;
        record.Texpage = part.Texpage;
        scene.DrawOrder->push_back(
            {ShowDrawKind::ModelPrimitive, static_cast<std::uint32_t>(frame.ModelPrimitives.size()), 0});
        frame.ModelPrimitives.push_back(record);
        // Pushed once for each primitive record, which keeps the index stored in the record right;
        // a skipped part pushes neither.
        frame.ModelTransforms.push_back({ComposeTransforms(placed, local), screenX, screenY, group});
    }
}

// Copies one primitive's look into a part and makes its colours for both parities. The part's
// vertices, angles and position are left to the caller, and a refused index leaves the whole part
// unchanged.
bool FillModelInstanceParts(FBattleScene& scene, const FSprite& sprite, const FBattleModelObject& model,
                            std::uint32_t primitive, FModelPartRecord& part)
{
    // The index comes with the show's parts: one past the model's primitives is refused.
    if (primitive >= model.Primitives.size())
        return false;
    const FBattleModelPrimitive& source = model.Primitives[primitive];
    part.VertexCount = source.VertexCount;
    part.Textured = source.Textured;
    part.Gouraud = source.Gouraud;
    part.Texels = source.Texels;
    part.Clut = source.Clut;
    part.Texpage = source.Texpage;

    const FModelColourTint tint = SpriteColourData(sprite);
    const std::uint32_t identity = SpriteIdentity(sprite);
    // Colours past the primitive's vertex count keep what the part held before.
    const std::size_t vertices = std::min<std::size_t>(source.VertexCount, part.Colours0.size());
    for (std::size_t parity = 0; parity < 2; ++parity)
    {
        // A parity whose slot was never filled for this sprite finds nothing here and gets unlit
        // colours.
        const FSceneLightSlot* slot = nullptr;
        for (const FSceneLightRecord& record : scene.LightRecords)
            if (record.Identity == identity && record.Slots[parity].On != 0)
            {
                slot = &record.Slots[parity];
                break;
            }
        FGeometryState light;
        // Matches what MarkObjectInstances did to the frame's records: a frozen slot unlights only
        // primitives with PlainColour, and the others go on using the light kept in it.
        const bool lit = slot != nullptr && !(slot->Frozen != 0 && source.PlainColour != 0);
        if (lit)
            LoadLight(light, slot->Light);
        std::array<std::uint32_t, 4>& colours = parity == 0 ? part.Colours0 : part.Colours1;
        // The normals come from the model passed in, not from ModelView, which may hold a
        // different one.
        for (std::size_t j = 0; j < vertices; ++j)
            colours[j] = ModelVertexColour(model, source, j, tint, lit ? &light : nullptr);
    }
    return true;
}

} // namespace Varnoth
