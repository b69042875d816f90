// The sprites' child models: built once per field entry, drawn every frame.
//
// The model bytes come from a sprite file of the disc or of a mod, at an offset its sprite's sequence
// names, so both are untrusted: an offset at or past the file's end reads as no bytes (the MDL reader
// refuses them), and a primitive's vertex index past the model's vertices reads as a zero vertex.

#include "core/fielddraw/SpriteChildModels.h"

#include "core/fielddraw/SceneryDrawing.h"
#include "core/graphics/SpriteFile.h"

namespace Varnoth
{
namespace
{

// The classification's arguments for the sprites' models: average depth, shift 2, the field's screen.
constexpr std::int32_t ChildSortMode = 0;
constexpr std::int32_t ChildDepthShift = 2;
constexpr std::int32_t ChildBottom = 239;
constexpr std::int32_t ChildRight = 320;

constexpr std::uint32_t VisibleInRange = 0x1000000; // the classification's bit 24
constexpr std::uint8_t PastFarLimit = 0x20;
constexpr std::uint16_t OverridePageBits = 0x1F; // page x / 64 in bits 0-3, page row in bit 4

bool SameModel(const FChildModelKey& a, const FChildModelKey& b) noexcept
{
    if (a.File != b.File || a.Offset != b.Offset || a.PlaceSet != b.PlaceSet)
        return false;
    return a.PlaceSet == 0 || (a.PlaceX == b.PlaceX && a.PlaceY == b.PlaceY);
}

// The file's bytes from the offset to their end; none at or past the end.
FByteSpan ModelBytes(const FChildModelKey& key) noexcept
{
    if (key.File == nullptr || key.Offset >= key.File->Bytes.size())
        return {};
    return FByteSpan(key.File->Bytes).subspan(key.Offset);
}

// The page word with its page taken from the override place: x / 64 (four bits) and bit 8 of y.
std::uint16_t OverridePage(std::uint16_t page, std::int16_t x, std::int16_t y) noexcept
{
    const auto ux = static_cast<std::uint16_t>(x);
    const auto uy = static_cast<std::uint16_t>(y);
    const auto bits = static_cast<std::uint16_t>(((ux >> 6) & 15u) | (((uy >> 8) & 1u) << 4));
    return static_cast<std::uint16_t>((page & ~OverridePageBits) | bits);
}

bool IsFlatTexturedKind(std::uint8_t kind) noexcept
{
    return kind == 1 || kind == 5 || kind == 9 || kind == 13;
}

const FProjectedVertex& VertexAt(std::span<const FProjectedVertex> vertices, std::uint16_t index) noexcept
{
    static constexpr FProjectedVertex None{};
    return index < vertices.size() ? vertices[index] : None;
}

FShortVector ModelVertexAt(const FMdlPart& part, std::uint16_t index) noexcept
{
    return index < part.Vertices.size() ? part.Vertices[index] : FShortVector{};
}

} // namespace

TResult<const FChildModel*> FindOrBuildChildModel(FChildModelList& models, const FChildModelKey& key)
{
    for (const std::unique_ptr<FChildModel>& model : models)
        if (model != nullptr && SameModel(model->Key, key))
            return static_cast<const FChildModel*>(model.get());
    TResult<std::unique_ptr<FChildModel>> built = BuildChildModel(key);
    if (!built)
        return std::move(built).Error();
    models.push_back(std::move(*built));
    return static_cast<const FChildModel*>(models.back().get());
}

TResult<std::unique_ptr<FChildModel>> BuildChildModel(const FChildModelKey& key)
{
    TResult<FMdlPart> part = ReadMdlPart(ModelBytes(key));
    if (!part)
        return MakeError("a sprite's model at ", key.Offset, ": ", part.Error());
    // Stored colours only: the sprites' models are never lit.
    TResult<std::vector<FMdlShading>> shading = ShadeMdlPartPrimitives(*part, false, FGeometryState{});
    if (!shading)
        return MakeError("a sprite's model at ", key.Offset, ": ", shading.Error());

    auto model = std::make_unique<FChildModel>();
    model->Key = key;
    model->Textures.reserve(part->Primitives.size());
    for (const FMdlPrimitive& primitive : part->Primitives)
    {
        const bool textured = GetPrimitiveKind(primitive.Kind).Textured != 0;
        // A model drawn on its own has no model before it to inherit its texture words from.
        if (textured && (primitive.NoTexpageWord != 0 || primitive.NoClutWord != 0))
            return MakeError("a sprite's model at ", key.Offset,
                             " takes its first page or CLUT from the model built before it");
        FMdlTextureWords words{primitive.Texpage, primitive.Clut};
        if (key.PlaceSet != 0 && textured)
            words.Texpage = OverridePage(words.Texpage, key.PlaceX, key.PlaceY);
        model->Textures.push_back(words);
    }
    model->Part = std::move(*part);
    model->Shading = std::move(*shading);
    return model;
}

void DrawChildModels(std::span<const FChildInstance> instances, const FFieldView& view,
                     const FFieldScreen& fog, std::uint16_t farLimit, bool cullingInRange,
                     FSpriteModelOutput& output)
{
    output.Objects.clear();
    output.Primitives.clear();
    FGeometryState state = MakeFieldGeometryState(view);
    if (fog.FogOn != 0)
    {
        for (std::size_t c = 0; c < 3; ++c)
            state.FarColour[c] = std::int32_t{fog.FogColours[3 + c]} * 16;
        SetDepthCueRange(state, fog.FogNear, fog.FogFar, view.Distance);
    }
    const FRgbCode tint{fog.FogColours[0], fog.FogColours[1], fog.FogColours[2], 0};

    for (const FChildInstance& instance : instances)
    {
        if (instance.Model == nullptr)
            continue;
        const FChildModel& model = *instance.Model;
        const FMdlPart& part = model.Part;

        const auto object = static_cast<std::uint32_t>(output.Objects.size());
        FChildModelObject& entry = output.Objects.emplace_back();
        entry.View = ComposeTransforms(view.DerivedViews[0], instance.Transform);
        entry.Translation = {instance.Transform.Translation.X, instance.Transform.Translation.Y,
                             instance.Transform.Translation.Z};
        state.Transform = entry.View;

        output.Vertices.resize(part.Vertices.size());
        ProjectToScreenSpan(state, part.Vertices, output.Vertices);
        const std::span<const FProjectedVertex> projected(output.Vertices);

        for (std::size_t i = 0; i < part.Primitives.size(); ++i)
        {
            const FMdlPrimitive& primitive = part.Primitives[i];
            const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
            const std::size_t count = kind.Vertices == 4 ? 4 : 3;
            const FMdlShading shading = i < model.Shading.size() ? model.Shading[i] : FMdlShading{};
            const FMdlTextureWords words = i < model.Textures.size() ? model.Textures[i] : FMdlTextureWords{};

            FChildModelPrimitive& out = output.Primitives.emplace_back();
            out.Object = object;
            out.Id = (instance.DrawWord << 12) | static_cast<std::uint32_t>(i);
            out.Kind = primitive.Kind;
            out.VertexCount = static_cast<std::uint8_t>(count);
            for (std::size_t k = 0; k < count; ++k)
            {
                const std::uint16_t index = primitive.Indices[k];
                out.Vertices[k] = ModelVertexAt(part, index);
                out.ScreenX[k] = VertexAt(projected, index).ScreenX;
                out.ScreenY[k] = VertexAt(projected, index).ScreenY;
            }
            out.Uvs = primitive.Uvs;
            out.ShadingFlags = shading.Code;
            out.Texpage = words.Texpage;
            out.Clut = words.Clut;
            out.Colours = shading.Colours;

            const std::uint32_t word = DrawModelPrimitive(primitive, projected, ChildSortMode, state,
                                                          ChildDepthShift, ChildBottom, ChildRight);
            out.Depth = static_cast<std::uint16_t>(word & 0xFFFF);
            out.Flags = static_cast<std::uint8_t>((word >> 16) & 0xFF);
            const bool pastFar = out.Depth > farLimit;
            if (pastFar)
                out.Flags |= PastFarLimit;
            out.Visible = cullingInRange ? (!pastFar && (word & VisibleInRange) != 0) : out.Flags == 0;

            if (instance.Fog != 0 && IsFlatTexturedKind(primitive.Kind))
            {
                const FProjectedVertex& last = VertexAt(projected, primitive.Indices[count - 1]);
                const FRgbCode fogged = DepthCueColour(state, tint, last.DepthCueFactor);
                for (std::size_t k = 0; k < 4; ++k)
                {
                    out.Colours[3 * k] = fogged.R;
                    out.Colours[3 * k + 1] = fogged.G;
                    out.Colours[3 * k + 2] = fogged.B;
                }
                out.ShadingFlags = static_cast<std::uint8_t>(out.ShadingFlags & ~1u);
                out.Fogged = 1;
            }
        }
    }
}

} // namespace Varnoth
