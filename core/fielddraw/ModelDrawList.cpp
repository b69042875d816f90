// The gear models' draw lists, the field's model pass and the gear textures' uploads.

#include "core/fielddraw/ModelDrawList.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldLocation.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldGearModels.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearPerformer.h"
#include "core/graphics/ModelLightSetup.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t GroundQuadGrey = 64;
constexpr std::uint16_t NearestDepthStart = 65535;
constexpr std::int32_t SortByAverageDepth = 1;
constexpr std::int32_t ScreenBottom = 239;
constexpr std::int32_t ScreenRight = 320;
constexpr std::uint8_t PastFarLimitFlag = 32;
constexpr std::uint32_t FacingBit = 0x1000000;
constexpr std::int16_t KeepVerticalAxis = 1;
constexpr std::int16_t FaceCameraFully = 2;
constexpr double FixedOne = 4096.0;

// The field's model pass.
constexpr std::int32_t FieldDepthShift = 2;
constexpr std::int64_t FarLimitMost = 65535;

// What a scaled slot is drawn through while it is drawn.
struct FGearSlotFloatRecord
{
    FFixedTransform ViewFloatFixed; // the view after the slot's float transform, in 4.12
    FFloatTransform ViewFloat;      // the float view after the slot's float transform
    FFloatTransform ViewFloatRoot;  // ViewFloat after the slot's root
    float FloatScale = 0;           // the float rotation's first column's length, times the slot's scale
};

// The state of one build.
struct FModelDrawContext
{
    FModelDrawList& List;
    const FFixedTransform& View;
    FFloatTransform FloatView;
    FGeometryState Geometry; // its transform is the current one
    FFixedTransform SetupLight;
    std::int32_t FarLimit = 0;
    bool Keep = false;
    std::int32_t DepthShift = 0;
    FFixedTransform LastLight; // the light matrix the last drawn joint was lit by, or the one handed down
    bool LightKnown = false;
    std::optional<FModelTint> Tint;
    std::optional<FGearSlotFloatRecord> Float;
};

std::uint32_t PrimitiveEnd(const std::vector<FModelPiece>& pieces) noexcept
{
    if (pieces.empty())
        return 0;
    return pieces.back().FirstPrimitive + static_cast<std::uint32_t>(pieces.back().PrimitiveCount);
}

// A transform record as a grown list appends it: all zero, the float transform's matrix too.
FModelPieceTransform ZeroTransformRecord() noexcept
{
    FModelPieceTransform record;
    record.FloatTransform.Matrix.fill(0.0f);
    return record;
}

// The depth after the shift: a shift below 1 leaves it, one of 32 or more leaves nothing.
std::uint32_t ShiftDepth(std::uint32_t depth, std::int32_t shift) noexcept
{
    return shift <= 0 ? depth : shift >= 32 ? 0u : depth >> shift;
}

std::uint8_t Tinted(std::uint8_t colour, std::uint8_t tint) noexcept
{
    return static_cast<std::uint8_t>(std::min(255u, (std::uint32_t{colour} * tint) >> 7));
}

template <std::size_t N>
void ApplyTint(std::array<std::array<std::uint8_t, 3>, N>& colours, const FModelTint& tint)
{
    for (std::array<std::uint8_t, 3>& colour : colours)
        for (std::size_t c = 0; c < 3; ++c)
            colour[c] = Tinted(colour[c], tint[c]);
}

// A billboard's rotation: the scale h on the diagonal's ends and nothing across; mode 1 keeps the camera's
// vertical axis (column 1 of the slot's transform under the view), mode 2 faces the camera fully. Other
// positive modes keep the composed column 1.
template <class TTransform, class TValue>
void FaceCamera(TTransform& transform, const TTransform& slotView, TValue h, std::int16_t mode)
{
    transform.At(0, 0) = h;
    transform.At(2, 2) = h;
    transform.At(0, 2) = 0;
    transform.At(1, 0) = 0;
    transform.At(1, 2) = 0;
    transform.At(2, 0) = 0;
    if (mode == KeepVerticalAxis)
        for (int row = 0; row < 3; ++row)
            transform.At(row, 1) = slotView.At(row, 1);
    else if (mode == FaceCameraFully)
    {
        transform.At(0, 1) = 0;
        transform.At(2, 1) = 0;
        transform.At(1, 1) = h;
    }
}

FFixedTransform Diagonal(std::int16_t value) noexcept
{
    FFixedTransform diagonal;
    diagonal.At(0, 0) = value;
    diagonal.At(1, 1) = value;
    diagonal.At(2, 2) = value;
    return diagonal;
}

// The pieces a slot lists and the part table they name: its performer's when it has one.
struct FSlotPieces
{
    const std::vector<FModelLitPart>& Pieces;
    const FMdlModel* Parts;
};

FSlotPieces PiecesOf(const FGearModelSlot& slot)
{
    if (slot.Performer != nullptr)
        return {slot.Performer->DrawnParts(), &slot.Performer->DrawnPack().Parts};
    return {slot.LitParts, slot.Parts.get()};
}

FGearSlotFloatRecord MakeFloatRecord(const FModelDrawContext& context, const FFloatTransform& slotFloat,
                                     const FGearSlotDrawState& instance)
{
    FGearSlotFloatRecord record;
    record.ViewFloatFixed =
        ComposeTransforms(context.View, ComposeFloatWithFixed(slotFloat, FFixedTransform::Identity()));
    record.ViewFloat = FFloatTransform::Compose(context.FloatView, slotFloat);
    record.ViewFloatRoot = FFloatTransform::Compose(record.ViewFloat, ToFloatMatrix(instance.RootLocal));
    const float column =
        std::sqrt(slotFloat.At(0, 0) * slotFloat.At(0, 0) + slotFloat.At(1, 0) * slotFloat.At(1, 0) +
                  slotFloat.At(2, 0) * slotFloat.At(2, 0));
    record.FloatScale = column * static_cast<float>(instance.ModelScale) / static_cast<float>(FixedOne);
    return record;
}

// The slot's ground quad: a grey quad of the model's half sizes on the ground under it, ordered by its
// nearest corner, drawn whatever the culling rule when it lies within the far limit.
void DrawGearGroundQuad(FModelDrawContext& context, const FGearSlotDrawState& instance, std::size_t entry)
{
    FModelDrawList& list = context.List;
    const FModelPiece& header = list.Pieces[entry];
    FModelPieceTransform& record = list.PieceTransforms[entry];

    FFixedTransform ground = MakeRotationMatrixXyz({0, instance.ShadowYaw, 0});
    ground.Translation = {instance.ShadowX, instance.ShadowFloor, instance.ShadowZ};
    record.Transform = MultiplyMatrix(ComposeTransforms(context.View, ground), Diagonal(instance.ShadowSize));
    record.Drawn = 1;
    context.Geometry.Transform = record.Transform;

    std::uint32_t nearest = NearestDepthStart;
    for (const std::int16_t x : {header.HalfWidth, Wrap16(-std::int32_t{header.HalfWidth})})
        for (const std::int16_t z : {header.HalfDepth, Wrap16(-std::int32_t{header.HalfDepth})})
            nearest =
                std::min<std::uint32_t>(nearest, ProjectToScreen(context.Geometry, {x, 0, z}).Depth >> 2);

    FModelPrimitiveEntry& quad = list.Primitives[header.FirstPrimitive];
    for (std::array<std::uint8_t, 3>& colour : quad.Colours)
        colour = {GroundQuadGrey, GroundQuadGrey, GroundQuadGrey};
    quad.Depth = static_cast<std::uint16_t>(ShiftDepth(nearest, context.DepthShift));
    if (std::int32_t{quad.Depth} > context.FarLimit)
    {
        quad.Flags = PastFarLimitFlag;
        quad.Visible = 0;
        return;
    }
    quad.Flags = 0;
    quad.Visible = 1;
    list.DrawOrder.push_back(
        {ModelDrawKind::Primitive, static_cast<std::int32_t>(header.FirstPrimitive), quad.Depth});
}

// One joint's piece: its transform (a billboard's turned to the camera), every vertex projected, every
// primitive classified, coloured (lit by the joint's light matrix when its record asks for it), tinted
// and, when visible, put in the draw order.
void DrawGearPiece(FModelDrawContext& context, const FGearSlotDrawState& instance,
                   const FGearSlotPartEntry& joint, const FFixedTransform& slotView,
                   const FFixedTransform& slotLight, std::size_t entry)
{
    FModelDrawList& list = context.List;
    const FModelPiece& piece = list.Pieces[entry];
    FModelPieceTransform& record = list.PieceTransforms[entry];

    const FFixedTransform light = MultiplyMatrix(slotLight, joint.World);
    context.Geometry.LightMatrix = light;
    context.LastLight = light;
    context.LightKnown = true;

    record.Transform = ComposeTransforms(slotView, joint.World);
    if (joint.DrawKind > 0)
    {
        const std::int16_t h = context.Float
                                   ? RoundToShort(context.Float->FloatScale * static_cast<float>(FixedOne))
                                   : instance.ModelScale;
        FaceCamera(record.Transform, slotView, h, joint.DrawKind);
    }
    record.Drawn = 1;
    record.HasFloatTransform = context.Float ? 1 : 0;
    if (context.Float)
    {
        record.FloatTransform =
            FFloatTransform::Compose(context.Float->ViewFloatRoot, ToFloatMatrix(joint.World));
        if (joint.DrawKind > 0)
            FaceCamera(record.FloatTransform, context.Float->ViewFloatRoot, context.Float->FloatScale,
                       joint.DrawKind);
    }

    context.Geometry.Transform = record.Transform;
    if (piece.Part == nullptr)
        return;
    const FMdlPart& part = *piece.Part;
    list.ProjectedVertices.resize(part.Vertices.size());
    ProjectToScreenSpan(context.Geometry, part.Vertices, list.ProjectedVertices);

    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(piece.PrimitiveCount, 0)), part.Primitives.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t index = piece.FirstPrimitive + static_cast<std::uint32_t>(i);
        FModelPrimitiveEntry& entryRecord = list.Primitives[index];
        const FMdlPrimitive& primitive = part.Primitives[i];
        const std::uint32_t result =
            DrawModelPrimitive(primitive, list.ProjectedVertices, SortByAverageDepth, context.Geometry,
                               context.DepthShift, ScreenBottom, ScreenRight);
        entryRecord.Depth = static_cast<std::uint16_t>(result & 0xFFFF);
        const bool pastFar = std::int32_t{entryRecord.Depth} > context.FarLimit;
        entryRecord.Flags =
            static_cast<std::uint8_t>((pastFar ? PastFarLimitFlag : 0) | ((result >> 16) & 0xFF));
        const bool visible = context.Keep ? !pastFar && (result & FacingBit) != 0 : entryRecord.Flags == 0;
        entryRecord.Visible = visible ? 1 : 0;

        // The piece's light records are one per primitive (the relighting gives each its record); a piece
        // handed over without them draws black.
        entryRecord.Colours = {};
        if (piece.Piece != nullptr && i < piece.Piece->Shading.size())
        {
            FMdlShading shading = piece.Piece->Shading[i];
            if (shading.LightingMode != MdlLighting::None)
                LightMdlPrimitive(shading, primitive, part, context.Geometry);
            for (std::size_t v = 0; v < 4; ++v)
                for (std::size_t c = 0; c < 3; ++c)
                    entryRecord.Colours[v][c] = shading.Colours[3 * v + c];
        }
        if (context.Tint)
            ApplyTint(entryRecord.Colours, *context.Tint);
        if (visible)
            list.DrawOrder.push_back(
                {ModelDrawKind::Primitive, static_cast<std::int32_t>(index), entryRecord.Depth});
    }
}

// One cloth of a drawn slot, lit by the light matrix the last drawn joint was lit by. Cloth points lie in
// world space: they are projected through the view (after the slot's float transform when it has one).
FOptionalError DrawGearCloth(FModelDrawContext& context, std::int32_t slotId, std::size_t clothIndex,
                             const FCloth& cloth)
{
    if (!context.LightKnown)
        return FError(std::string(ClothLightUnknownText));
    FModelDrawList& list = context.List;
    context.Geometry.Transform = context.Float ? context.Float->ViewFloatFixed : context.View;
    context.Geometry.LightMatrix = context.LastLight;

    const std::size_t first = list.ClothTriangles.size();
    const auto object = static_cast<std::uint8_t>(slotId);
    EmitClothTriangles(cloth, context.Geometry, context.Keep ? 1 : 0,
                       static_cast<std::uint16_t>(std::clamp<std::int32_t>(context.FarLimit, 0, 65535)),
                       static_cast<std::uint32_t>(std::clamp<std::int32_t>(context.DepthShift, 0, 31)),
                       object, static_cast<std::uint8_t>(clothIndex), list.ClothTriangles);
    for (std::size_t t = first; t < list.ClothTriangles.size(); ++t)
    {
        FLitTriangle& triangle = list.ClothTriangles[t];
        if (context.Tint)
            ApplyTint(triangle.Colours, *context.Tint);
        list.DrawOrder.push_back(
            {ModelDrawKind::ClothTriangle, static_cast<std::int32_t>(t), triangle.Depth});
    }
    if (context.Float && list.ClothTriangles.size() > first &&
        std::none_of(list.ClothTransforms.begin(), list.ClothTransforms.end(),
                     [object](const FClothTransformEntry& entry) { return entry.SlotId == object; }))
        list.ClothTransforms.push_back({object, context.Float->ViewFloat});
    return std::nullopt;
}

// One slot's run of entries (its header entry and its pieces): every record gets the slot's position, and
// a drawn slot its ground quad, its drawn joints' pieces and its cloths.
FOptionalError DrawSlotRun(FModelDrawContext& context, const FGearModels& models, std::int32_t idBase,
                           std::span<const FModelTint> tints, bool draw, std::size_t first, std::size_t end)
{
    FModelDrawList& list = context.List;
    const std::int32_t slotId = list.Pieces[first].SlotId;
    const std::int32_t s = Sub32(slotId, idBase);
    const FGearModelSlot* slot = models.Slot(s);
    if (slot == nullptr)
        return std::nullopt;
    const FGearSlotDrawState& instance = models.DrawStates[static_cast<std::size_t>(s)];

    context.Tint.reset();
    if (static_cast<std::size_t>(s) < tints.size() && tints[static_cast<std::size_t>(s)] != NeutralTint)
        context.Tint = tints[static_cast<std::size_t>(s)];
    const bool drawn =
        draw && instance.Drawn != 0 && instance.Animated != 0 && end - first == instance.Parts.size() + 1;

    const bool scaled = slot->HasFloatTransform != 0;
    FFixedTransform root = instance.RootLocal;
    context.Float.reset();
    if (scaled)
    {
        root = ComposeFloatWithFixed(slot->FloatTransform, instance.RootLocal);
        context.Float = MakeFloatRecord(context, slot->FloatTransform, instance);
    }
    for (std::size_t e = first; e < end; ++e)
        list.PieceTransforms[e].SlotPosition = {root.Translation.X, root.Translation.Y, root.Translation.Z};
    if (!drawn)
        return std::nullopt;

    if (instance.Shadow != 0 && !scaled)
        DrawGearGroundQuad(context, instance, first);
    const FFixedTransform slotView = ComposeTransforms(context.View, root);
    const FFixedTransform slotLight = MultiplyMatrix(context.SetupLight, instance.RootWorld);
    for (std::size_t k = 0; k < instance.Parts.size(); ++k)
        if (instance.Parts[k].Shown != 0)
            DrawGearPiece(context, instance, instance.Parts[k], slotView, slotLight, first + 1 + k);
    if (instance.ClothsLink != nullptr)
        for (std::size_t k = 0; k < instance.ClothsLink->size(); ++k)
        {
            const FCloth& cloth = (*instance.ClothsLink)[k];
            if (cloth.Bone < 0)
                continue;
            if (FOptionalError fault = DrawGearCloth(context, slotId, k, cloth))
                return fault;
        }
    return std::nullopt;
}

// The field's far limit: the view's depth shift plus the screen's far clip depth, within 0..65535.
std::int32_t FieldFarLimit(const FFieldView& view, const FFieldScreen& screen) noexcept
{
    return static_cast<std::int32_t>(
        Clamp<std::int64_t>(std::int64_t{view.DepthShift} + std::int64_t{screen.Word12}, 0, FarLimitMost));
}

// The gear performers' change key (FGearPerformers::ChangeKey), 0 without performers.
std::uint32_t PerformersChangeKey(const FFieldDrawing& drawing) noexcept
{
    return drawing.GearPerformers != nullptr ? drawing.GearPerformers->ChangeKey() : 0;
}

// The drawing's scratch image as a plain one at the rectangle, so that its write carries the memory's tag.
void SetPlainScratch(FVramImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height)
{
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.MarkEdges = false;
    image.PaletteView.reset();
    image.Tag = 0;
}

// A queued copy inside the drawing's video memory: the source read with rows wrapping at 512 and columns
// at 1,024, written at the destination. A copy wider than 1,024 columns or higher than 512 rows lands on
// itself and only its last columns and rows stay, so only those are read.
void CopyGearTextureRect(FFieldDrawing& drawing, const FVramCopyRequest& copy)
{
    if (copy.Width < 1 || copy.Height < 1)
        return;
    const FVramSpan columns = WrapVramSpan(0, copy.Width, VramWidth);
    const FVramSpan rows = WrapVramSpan(0, copy.Height, VramConsoleRows);
    const FVramRect source{Wrap16(std::int32_t{copy.SourceX} + columns.Skip),
                           Wrap16(std::int32_t{copy.SourceY} + rows.Skip),
                           static_cast<std::int16_t>(columns.Length), static_cast<std::int16_t>(rows.Length)};
    FVramImage& scratch = drawing.Scratch;
    drawing.Vram.ReadRectInto(source, scratch);
    SetPlainScratch(scratch, std::int32_t{copy.DestinationX} + columns.Skip,
                    std::int32_t{copy.DestinationY} + rows.Skip, columns.Length, rows.Length);
    drawing.Vram.CopyRect(scratch, source);
}

} // namespace

void AppendGearPieces(const FGearModels& models, std::int32_t idBase, std::vector<FModelPiece>& pieces)
{
    std::uint32_t next = PrimitiveEnd(pieces);
    for (std::int32_t s = 0; s < GearModelSlotCount; ++s)
    {
        const FGearModelSlot* slot = models.Slot(s);
        if (slot == nullptr)
            continue;
        const std::int32_t slotId = Add32(idBase, s);
        const bool highRows = slot->Placement.ImageY >= VramConsoleRows;
        pieces.push_back({.SlotId = slotId,
                          .Piece = nullptr,
                          .Part = nullptr,
                          .HalfWidth = slot->HalfWidth,
                          .HalfDepth = slot->HalfDepth,
                          .FirstPrimitive = next,
                          .PrimitiveCount = 1,
                          .HighRows = highRows});
        next += 1;
        const FSlotPieces listed = PiecesOf(*slot);
        for (const FModelLitPart& piece : listed.Pieces)
        {
            // The relighting refuses a part past the table; a performer's list is kept to it all the same.
            const FMdlPart* part = listed.Parts != nullptr && piece.Part < listed.Parts->size()
                                       ? &(*listed.Parts)[piece.Part]
                                       : nullptr;
            const auto count = part != nullptr ? static_cast<std::int32_t>(part->Primitives.size()) : 0;
            pieces.push_back({.SlotId = slotId,
                              .Piece = &piece,
                              .Part = part,
                              .HalfWidth = 0,
                              .HalfDepth = 0,
                              .FirstPrimitive = next,
                              .PrimitiveCount = count,
                              .HighRows = highRows});
            next += static_cast<std::uint32_t>(count);
        }
    }
}

void CollectGearPieces(const FGearModels& models, std::vector<FModelPiece>& pieces)
{
    pieces.clear();
    AppendGearPieces(models, 0, pieces);
}

FOptionalError BuildModelDrawList(const FGearModels& models, std::int32_t idBase,
                                  std::span<const FModelTint> tints, const FModelDrawView& view,
                                  const FModelLightSetup& light, std::int32_t farLimit, bool keep, bool draw,
                                  FModelDrawList& list, std::int32_t depthShift,
                                  const std::optional<FFixedTransform>& inheritedLight)
{
    const std::size_t start = list.Pieces.size();
    AppendGearPieces(models, idBase, list.Pieces);
    for (std::int32_t s = 0; s < GearModelSlotCount; ++s)
        if (const FGearModelSlot* slot = models.Slot(s);
            slot != nullptr && slot->TextureIdentities != nullptr)
            list.TextureRegions.insert(list.TextureRegions.end(), slot->TextureIdentities->begin(),
                                       slot->TextureIdentities->end());
    list.PieceTransforms.resize(list.Pieces.size(), ZeroTransformRecord());
    list.Primitives.resize(PrimitiveEnd(list.Pieces));

    FFieldView geometryView;
    geometryView.Distance = view.Distance;
    FModelDrawContext context{.List = list,
                              .View = view.Camera,
                              .FloatView = ToFloatMatrix(view.Camera),
                              .Geometry = MakeFieldGeometryState(geometryView),
                              .SetupLight = light.LightMatrix,
                              .FarLimit = farLimit,
                              .Keep = keep,
                              .DepthShift = depthShift,
                              .LastLight = inheritedLight.value_or(FFixedTransform{}),
                              .LightKnown = inheritedLight.has_value(),
                              .Tint = std::nullopt,
                              .Float = std::nullopt};
    light.CopyTo(context.Geometry);

    // Runs of equal slot id: a slot's header entry and its pieces.
    for (std::size_t first = start; first < list.Pieces.size();)
    {
        std::size_t end = first + 1;
        while (end < list.Pieces.size() && list.Pieces[end].SlotId == list.Pieces[first].SlotId)
            ++end;
        if (FOptionalError fault = DrawSlotRun(context, models, idBase, tints, draw, first, end))
            return fault;
        first = end;
    }
    return std::nullopt;
}

void ClearModelDrawList(FModelDrawList& list) noexcept
{
    list.Pieces.clear();
    list.PieceTransforms.clear();
    list.Primitives.clear();
    list.ClothTriangles.clear();
    list.ClothTransforms.clear();
    list.DrawOrder.clear();
    list.TextureRegions.clear();
}

FOptionalError RebuildModelDrawList(const FGearModels& models, const FModelDrawView& view,
                                    const FModelLightSetup& light, std::int32_t farLimit, bool keep,
                                    bool draw, FModelDrawList& list, std::int32_t depthShift,
                                    const std::optional<FFixedTransform>& inheritedLight)
{
    ClearModelDrawList(list);
    list.Key = static_cast<std::uint32_t>(models.ChangeCounter);
    return BuildModelDrawList(models, 0, {}, view, light, farLimit, keep, draw, list, depthShift,
                              inheritedLight);
}

std::int16_t RoundToShort(float value) noexcept
{
    return RoundToInt<std::int16_t>(Clamp<double>(value, -32768.0, 32767.0));
}

FFixedTransform ComposeFloatWithFixed(const FFloatTransform& floatTransform,
                                      const FFixedTransform& fixed) noexcept
{
    const FFloatTransform composed = FFloatTransform::Compose(floatTransform, ToFloatMatrix(fixed));
    FFixedTransform out;
    for (std::size_t i = 0; i < out.Matrix.size(); ++i)
        out.Matrix[i] =
            RoundToInt<std::int16_t>(Clamp<double>(double{composed.Matrix[i]} * FixedOne, -32768.0, 32767.0));
    out.Translation = {RoundToInt32(composed.Translation[0]), RoundToInt32(composed.Translation[1]),
                       RoundToInt32(composed.Translation[2])};
    return out;
}

std::uint32_t FieldGearsHash(const FFieldDrawing& drawing, const FFieldState& state)
{
    return FieldGearsKey(PerformersChangeKey(drawing), GetGearActorKey(state));
}

void CollectFieldGearPieces(const FFieldDrawing& drawing, const FFieldState& state,
                            std::vector<FModelPiece>& pieces)
{
    pieces.clear();
    if (const FGearModels* models = FieldGearModelSet(state))
        AppendGearPieces(*models, 0, pieces);
    // Then model set k of the drawing's gear performers with base PerformerSetIdBase(k).
    if (drawing.GearPerformers == nullptr)
        return;
    const std::vector<FPerformerModelSet>& sets = drawing.GearPerformers->ModelSets;
    for (std::size_t k = 0; k < sets.size(); ++k)
        if (sets[k].Models != nullptr)
            AppendGearPieces(*sets[k].Models, PerformerSetIdBase(static_cast<std::int32_t>(k)), pieces);
}

FOptionalError BuildGearDrawList(FFieldDrawing& drawing, FFieldSession& session, bool keep,
                                 const FFieldView& view, FFieldFrameBuffer& frame)
{
    FFieldState& state = session.State;
    FModelDrawList& list = frame.GearModels;
    const std::int32_t farLimit = FieldFarLimit(view, state.Screen);
    const FModelDrawView modelView{view.DerivedViews[0], view.Distance};

    if (const FGearModels* models = FieldGearModelSet(state))
    {
        const bool draw = frame.Continuous != 0 && state.GearCount != 0;
        if (FOptionalError fault =
                RebuildModelDrawList(*models, modelView, state.Screen.Light, farLimit, keep, draw, list,
                                     FieldDepthShift, session.LightTransform))
            return fault;
    }
    else
        ClearModelDrawList(list);

    // The gear performers' model sets come next: posed (the frame counting as passed in draw mode 0), then
    // each model set k built with id base PerformerSetIdBase(k), its ten tints and the default light setup.
    if (drawing.GearPerformers != nullptr)
    {
        FGearPerformers& performers = *drawing.GearPerformers;
        if (FOptionalError fault = performers.UpdatePoses(session.PhaseDrawMode == 0))
            return fault;
        for (std::size_t k = 0; k < performers.ModelSets.size(); ++k)
        {
            const FPerformerModelSet& set = performers.ModelSets[k];
            if (set.Models == nullptr)
                continue;
            if (FOptionalError fault =
                    BuildModelDrawList(*set.Models, PerformerSetIdBase(static_cast<std::int32_t>(k)),
                                       set.Tints, modelView, DefaultLightSetup(), farLimit, keep,
                                       frame.Continuous != 0, list, FieldDepthShift, session.LightTransform))
                return fault;
        }
    }

    list.Key = FieldGearsHash(drawing, state);
    return std::nullopt;
}

void FFieldDrawing::UploadGearTextures(const FFieldState& state)
{
    const FGearModels* models = FieldGearModelSet(state);
    if (models == nullptr)
        return;
    const FVramTagScope tag(Vram, FieldVramTag::GearTextures);
    for (const FGearTextureUpload& upload : models->Uploads)
    {
        SetPlainScratch(Scratch, upload.X, upload.Y, upload.Width, upload.Height);
        Scratch.Units.assign(upload.Texels.begin(), upload.Texels.end());
        Vram.Upload(Scratch);
    }
    for (const FVramCopyRequest& copy : models->CopyRequests)
        CopyGearTextureRect(*this, copy);
}

} // namespace Varnoth
