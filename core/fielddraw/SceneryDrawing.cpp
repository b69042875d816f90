// The scenery's drawing of one frame.

#include "core/fielddraw/SceneryDrawing.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::int32_t ScreenWidth = 320;
constexpr std::int32_t ScreenHeight = 224;  // the part culling's bottom edge
constexpr std::int32_t PolygonBottom = 239; // the polygon classification's, one row short of 240
constexpr std::int32_t SortDepthShift = 2;
constexpr std::int32_t LitViewScale = 2048; // the light matrix turns with half the view rotation
constexpr std::uint32_t FacingBit = 0x1000000;
constexpr std::uint32_t GroupDepths = SceneryDepthCounters / 2;
constexpr std::uint32_t LastSortDepth = GroupDepths - 1;
constexpr std::int32_t FarColourScale = 16;

// The low 16 bits of each translation component as a signed vertex, as the console loaded them into
// 16-bit registers.
FShortVector LowTranslation(const FFixedTransform& t) noexcept
{
    return {Wrap16(t.Translation.X), Wrap16(t.Translation.Y), Wrap16(t.Translation.Z)};
}

// A part's transform in floats, its translation taken from the low 16 bits.
FFloatTransform PartFloatMatrix(const FFixedTransform& t) noexcept
{
    FFixedTransform low = t;
    const FShortVector translation = LowTranslation(t);
    low.Translation = {translation.X, translation.Y, translation.Z};
    return ToFloatMatrix(low);
}

// The model part a scenery part draws, or null for a record that names none.
const FMdlPart* FindModelPart(const FSceneryModel& model, std::size_t modelIndex) noexcept
{
    if (modelIndex >= model.Models.size() || model.Models[modelIndex].empty())
        return nullptr;
    return &model.Models[modelIndex].front();
}

// The primitive behind a polygon record, or null.
const FMdlPrimitive* FindPrimitive(const FSceneryModel& model, const FSceneryPolygon& polygon) noexcept
{
    if (polygon.PartIndex >= model.Parts.size())
        return nullptr;
    const FMdlPart* part = FindModelPart(model, model.Parts[polygon.PartIndex].ModelIndex);
    if (part == nullptr || polygon.PrimitiveIndex >= part->Primitives.size())
        return nullptr;
    return &part->Primitives[polygon.PrimitiveIndex];
}

std::size_t VertexCountOf(const FMdlPrimitive& primitive) noexcept
{
    return GetPrimitiveKind(primitive.Kind).Vertices == 4 ? 4 : 3;
}

// A projected vertex by a primitive's index; an index past the part's vertices reads as a zero vertex, as
// the classification reads it.
FProjectedVertex VertexAt(std::span<const FProjectedVertex> vertices, std::uint16_t index) noexcept
{
    return index < vertices.size() ? vertices[index] : FProjectedVertex{};
}

// The flat textured kinds, which take the tint of a flat-colour actor.
constexpr bool IsFlatTexturedKind(std::uint8_t kind) noexcept
{
    return kind == 1 || kind == 5 || kind == 9 || kind == 13;
}

// Whether a part's box around its centre lies wholly off the screen widened by the cull margins: the two
// corners (-extent, -extent, 0) and (extent, extent, 0) around the centre in view space.
bool IsPartOffScreen(const FGeometryState& base, const FFixedTransform& view, const FSceneryPart& part,
                     const FFieldScreen& screen) noexcept
{
    FGeometryState state = base;
    state.Transform = FFixedTransform::Identity();
    state.Transform.Translation = RotateTranslate(view, {part.CentreX, part.CentreY, part.CentreZ});
    const std::int16_t extent = part.Extent;
    const std::int16_t negative = Wrap16(-std::int32_t{extent});
    const FProjectedVertex first = ProjectToScreen(state, {negative, negative, 0});
    const FProjectedVertex second = ProjectToScreen(state, {extent, extent, 0});
    const std::int32_t mx = screen.CullMarginX;
    const std::int32_t my = screen.CullMarginY;
    return first.ScreenY >= Add32(ScreenHeight, my) || second.ScreenY <= Neg32(my) ||
           first.ScreenX >= Add32(ScreenWidth, mx) || second.ScreenX <= Neg32(mx);
}

// The polygon range of a part, clamped to the polygons that exist.
struct FPolygonRange
{
    std::size_t First = 0;
    std::size_t End = 0;
};
FPolygonRange PolygonRangeOf(const FSceneryPart& part, std::size_t polygons) noexcept
{
    const std::size_t first = std::min<std::size_t>(part.FirstPolygon, polygons);
    return {first, first + std::min<std::size_t>(part.PolygonCount, polygons - first)};
}

} // namespace

bool FSceneryPart::IsUnmoved() const noexcept
{
    return CameraAligned == 0 && Attached == 0 && ModelVertexPositions.empty() &&
           Transform.Matrix == Placement.Matrix && LowTranslation(Transform) == LowTranslation(Placement);
}

FGeometryState MakeFieldGeometryState(const FFieldView& view)
{
    FGeometryState state;
    state.ScreenOffsetX = 160 << 16;
    state.ScreenOffsetY = 112 << 16;
    state.ProjectionDistance = static_cast<std::uint16_t>(view.Distance);
    state.DepthCueA = static_cast<std::int16_t>(0xEF9E);
    state.DepthCueB = 0x1400000;
    state.AverageZFactor3 = 0x155;
    state.AverageZFactor4 = 0x100;
    return state;
}

FFixedTransform ComposeFieldGearTransform(const FSceneryPartPose& part,
                                          const std::array<FFixedTransform, 6>& views)
{
    if (part.Attached != 0)
        return ComposeTransforms(ComposeTransforms(views[0], part.Transform), part.LocalTransform);
    FFixedTransform view = part.CameraAligned != 0
                               ? MultiplyMatrix(views[2], MultiplyMatrix(views[3], part.Transform))
                               : MultiplyMatrix(views[1], part.Transform);
    view.Translation = RotateTranslate(views[1], LowTranslation(part.Transform));
    return view;
}

FFloatTransform MakePartFloatTransform(const FSceneryPartPose& part, const FFieldView& view)
{
    const std::array<FFixedTransform, 6>& views = view.DerivedViews;
    if (part.Attached != 0)
        return FFloatTransform::Compose(
            FFloatTransform::Compose(ToFloatMatrix(views[0]), PartFloatMatrix(part.Transform)),
            PartFloatMatrix(part.LocalTransform));
    if (part.CameraAligned != 0)
        return FFloatTransform::Compose(
            FFloatTransform::Compose(ToFloatMatrix(views[2]), ToFloatMatrix(views[3])),
            PartFloatMatrix(part.Transform));
    return FFloatTransform::Compose(ToFloatMatrix(views[1]), PartFloatMatrix(part.Transform));
}

void OrderSceneryPolygons(const FSceneryModel& model, FSceneryFrame& frame)
{
    std::vector<std::uint32_t>& counters = frame.DepthCounters;
    counters.assign(SceneryDepthCounters, 0);
    const std::uint32_t last = std::min<std::uint32_t>(model.Screen.Word12, LastSortDepth);
    const std::size_t count = frame.PolygonDraws.size();
    // The counter of a visible polygon. The drawing's depths never pass the last one counted (shift 2
    // keeps them within 4,095 and visibility within the far clip); a frame filled otherwise leaves such a
    // polygon out rather than counting it outside the summed range.
    const auto counterOf = [&](std::size_t j) -> std::uint32_t
    {
        const FSceneryPolygonDraw& draw = frame.PolygonDraws[j];
        if (draw.Visible == 0 || draw.Depth > last)
            return SceneryDepthCounters;
        bool drawnFirst = false;
        if (j < model.Polygons.size())
        {
            const std::uint16_t part = model.Polygons[j].PartIndex;
            drawnFirst = part < model.Parts.size() && model.Parts[part].DrawnFirst != 0;
        }
        return draw.Depth + (drawnFirst ? 0 : GroupDepths);
    };
    for (std::size_t j = 0; j < count; ++j)
        if (const std::uint32_t c = counterOf(j); c < SceneryDepthCounters)
            ++counters[c];
    // Start positions: group 0 before group 1, each from its deepest counted depth down to 0.
    std::uint32_t sum = 0;
    for (std::uint32_t group = 0; group < 2; ++group)
        for (std::uint32_t depth = last + 1; depth-- > 0;)
        {
            std::uint32_t& counter = counters[depth + group * GroupDepths];
            const std::uint32_t polygons = counter;
            counter = sum;
            sum += polygons;
        }
    frame.DrawOrder.resize(sum);
    // From the last polygon to the first, so that at one depth the higher index comes first.
    for (std::size_t j = count; j-- > 0;)
        if (const std::uint32_t c = counterOf(j); c < SceneryDepthCounters)
            frame.DrawOrder[counters[c]++] = static_cast<std::uint32_t>(j);
}

void FSceneryModel::DrawFrame(const FFieldView& view, std::uint8_t culling, FSceneryFrame& frame) const
{
    FGeometryState base = MakeFieldGeometryState(view);
    if (Screen.FogOn != 0)
    {
        for (std::size_t c = 0; c < 3; ++c)
            base.FarColour[c] = Screen.FogColours[3 + c] * FarColourScale;
        (void)SetDepthCueRange(base, Screen.FogNear, Screen.FogFar, view.Distance);
    }

    frame.PartViews.resize(Parts.size());
    frame.PolygonDraws.resize(Polygons.size());
    std::size_t vertexCount = 0;
    for (const FSceneryPart& part : Parts)
        if (const FMdlPart* model = FindModelPart(*this, part.ModelIndex))
            vertexCount += model->Vertices.size();
    frame.Vertices.resize(vertexCount);
    // A polygon that no part's range reaches (a record built by hand) stays out of the order.
    for (FSceneryPolygonDraw& draw : frame.PolygonDraws)
        draw.Visible = 0;

    const bool inRange = culling == FieldCulling::InRange;
    const std::uint32_t farClip = Screen.Word12;
    const FRgbCode tint{Screen.FogColours[0], Screen.FogColours[1], Screen.FogColours[2], 0};
    std::size_t firstVertex = 0;
    for (std::size_t i = 0; i < Parts.size(); ++i)
    {
        const FSceneryPart& part = Parts[i];
        FSceneryPartView& partView = frame.PartViews[i];
        partView.View = ComposeFieldGearTransform(part, view.DerivedViews);
        partView.FloatView = MakePartFloatTransform(part, view);
        const bool culled =
            part.Hidden != 0 || (part.NeverCulled == 0 && IsPartOffScreen(base, partView.View, part, Screen));
        partView.Culled = culled ? 1 : 0;
        partView.Unmoved = part.IsUnmoved() ? 1 : 0;

        const FMdlPart* model = FindModelPart(*this, part.ModelIndex);
        if (model == nullptr)
            continue;
        FGeometryState state = base;
        state.Transform = partView.View;
        if (part.DrawKind == 1)
            Lights.LoadIntoGeometry(
                state, ScaleMatrixColumns(partView.View, {LitViewScale, LitViewScale, LitViewScale}));

        const std::span<FProjectedVertex> vertices(frame.Vertices.data() + firstVertex,
                                                   model->Vertices.size());
        firstVertex += vertices.size();
        const std::span<const FShortVector> positions =
            part.ModelVertexPositions.size() == model->Vertices.size()
                ? part.ModelVertexPositions
                : std::span<const FShortVector>(model->Vertices);
        ProjectToScreenSpan(state, positions, vertices);

        const FPolygonRange range = PolygonRangeOf(part, Polygons.size());
        for (std::size_t j = range.First; j < range.End; ++j)
        {
            const FSceneryPolygon& polygon = Polygons[j];
            FSceneryPolygonDraw& draw = frame.PolygonDraws[j];
            if (polygon.PrimitiveIndex >= model->Primitives.size())
                continue;
            const FMdlPrimitive& primitive = model->Primitives[polygon.PrimitiveIndex];
            const std::size_t corners = VertexCountOf(primitive);
            for (std::size_t k = 0; k < corners; ++k)
            {
                const FProjectedVertex v = VertexAt(vertices, primitive.Indices[k]);
                draw.ScreenX[k] = v.ScreenX;
                draw.ScreenY[k] = v.ScreenY;
            }

            const bool flatColour = part.FlatColour != 0 && IsFlatTexturedKind(primitive.Kind);
            const std::int32_t sortMode = part.FlatColour != 0 && !flatColour ? 0 : part.DrawKind;
            const std::uint32_t word = DrawModelPrimitive(primitive, vertices, sortMode, state,
                                                          SortDepthShift, PolygonBottom, ScreenWidth);
            draw.Depth = static_cast<std::uint16_t>(word & 0xFFFF);
            const bool pastFarClip = draw.Depth > farClip;
            draw.Flags =
                static_cast<std::uint8_t>(((word >> 16) & 0xFF) | (culled ? SceneryDrawFlag::PartCulled : 0) |
                                          (pastFarClip ? SceneryDrawFlag::PastFarClip : 0));
            const bool visible =
                inRange ? part.Hidden == 0 && !pastFarClip && (word & FacingBit) != 0 : draw.Flags == 0;
            draw.Visible = visible ? 1 : 0;

            if (flatColour)
            {
                const FProjectedVertex lastVertex = VertexAt(vertices, primitive.Indices[corners - 1]);
                const FRgbCode colour = DepthCueColour(state, tint, lastVertex.DepthCueFactor);
                for (std::size_t k = 0; k < 4; ++k)
                {
                    draw.Colours[3 * k] = colour.R;
                    draw.Colours[3 * k + 1] = colour.G;
                    draw.Colours[3 * k + 2] = colour.B;
                }
            }
            else if (part.DrawKind == 1 && polygon.Shading.LightingMode != MdlLighting::None)
            {
                FMdlShading relit = polygon.Shading;
                LightMdlPrimitive(relit, primitive, *model, state);
                draw.Colours = relit.Colours;
            }
            else
                draw.Colours = polygon.Shading.Colours;
            draw.FlatColour = flatColour ? 1 : 0;
        }
    }

    OrderSceneryPolygons(*this, frame);

    // An untextured polygon keeps the blend mode of the last textured one drawn before it.
    std::uint8_t blendMode = 0;
    for (const std::uint32_t j : frame.DrawOrder)
    {
        const FSceneryPolygon& polygon = Polygons[j];
        const FMdlPrimitive* primitive = FindPrimitive(*this, polygon);
        if (primitive != nullptr && GetPrimitiveKind(primitive->Kind).Textured != 0)
            blendMode = polygon.Page.BlendMode;
        frame.PolygonDraws[j].BlendMode = blendMode;
    }
}

} // namespace Varnoth
