/*
 * Makes scenery for tests by three routes. Part builders feed model specs, which
 * WriteSceneryArchive turns into archive bytes and ReadSceneryMap parses back into a map's
 * placements. AppendSceneryPart skips the archive and adds a part that is already read, with its
 * shaded polygons, to a scenery model. The seam fuzz functions turn plain bytes into a scenery
 * model and back; they share one byte layout, so a change to the order or flags in one needs the
 * same change in the other.
 */
#include "tests/support/fielddraw/SceneryFixtures.h"

#include "tests/support/field/FieldArchiveWriter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Varnoth::Test
{
namespace
{

// The tag fills the high byte and the value the low 16 bits: page 0x0105 is written as 0xC4000105.
constexpr std::uint32_t TexpageWordTag = 0xC4000000u;
constexpr std::uint32_t ClutWordTag = 0xC8000000u;

// The page word comes before the CLUT word. An absent value leaves its word out altogether instead
// of writing a zero, so a primitive can be made with either, both or neither.
std::vector<std::uint32_t> TextureWords(std::optional<std::uint16_t> texpage, std::optional<std::uint16_t> clut)
{
    std::vector<std::uint32_t> words;
    if (texpage)
        words.push_back(TexpageWordTag | *texpage);
    if (clut)
        words.push_back(ClutWordTag | *clut);
    return words;
}

// The corners go row by row, not around the edge: indices 1 and 2 are opposite ends of a diagonal.
// The bounds are sorted, so x0 may be greater than x1 without turning the box inside out.
FMdlPartSpec RectanglePart(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z)
{
    FMdlPartSpec part;
    part.Vertices = {{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}};
    part.Normals = std::vector<FShortVector>(4, FShortVector{0, 0, -4096});
    part.BoundsMin = {std::min(x0, x1), std::min(y0, y1), z};
    part.BoundsMax = {std::max(x0, x1), std::max(y0, y1), z};
    return part;
}

} // namespace

FBytes WriteSceneryArchive(const FSceneryMapSpec& spec)
{
    FFieldArchiveSpec archive;
    archive.Lights = spec.Lights;
    archive.Ambient = spec.Ambient;
    // The casts keep a negative coordinate's low 16 bits, so a Y of -16 is stored as 0xFFF0.
    // WithoutModel adds its flag to whatever flags the actor already has.
    for (const FSceneryActorSpec& actor : spec.Actors)
        archive.Actors.push_back(MakeActorDefinition(
            static_cast<std::uint16_t>(actor.Flags | (actor.WithoutModel ? FieldDefinitionWithoutModel : 0)),
            actor.Model, static_cast<std::uint16_t>(actor.Position.X), static_cast<std::uint16_t>(actor.Position.Y),
            static_cast<std::uint16_t>(actor.Position.Z), actor.Rotation));
    // Ready-made model bytes replace the whole section, and spec.Models is then ignored; this lets
    // a test supply a section that the model writer would not produce.
    if (spec.ModelBytes)
    {
        archive.Sections[FieldArchiveSection::Models] = *spec.ModelBytes;
    }
    else
    {
        std::vector<FBytes> models;
        for (const FMdlModelSpec& model : spec.Models)
            models.push_back(WriteMdlModel(model));
        archive.Sections[FieldArchiveSection::Models] = WriteMdlModelList(models);
    }
    return WriteFieldArchive(archive);
}

// A parse error is passed on as the map's error. Just the placements are built here, so no texture
// stream or image reader is needed.
TResult<FFieldMap> ReadSceneryMap(FByteSpan archiveBytes)
{
    TResult<FFieldArchive> parsed = ParseFieldArchive(archiveBytes);
    if (parsed.HasError())
        return std::move(parsed).Error();
    return BuildFieldMapPlacements(*parsed);
}

TResult<FFieldMap> MakeSceneryMap(const FSceneryMapSpec& spec)
{
    return ReadSceneryMap(WriteSceneryArchive(spec));
}

FMdlModelSpec OnePartModel(FMdlPartSpec part)
{
    FMdlModelSpec model;
    model.Parts.push_back(std::move(part));
    return model;
}

FMdlPartSpec FlatQuadPart(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z,
                          std::array<std::uint8_t, 3> colour)
{
    FMdlPartSpec part = RectanglePart(x0, y0, x1, y1, z);
    part.Groups.push_back({8, {ColouredPrimitive({0, 1, 2, 3}, colour, 0x28)}});
    return part;
}

FMdlPartSpec TexturedQuadPart(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z,
                              std::uint16_t texpage, std::uint16_t clut, std::array<std::uint8_t, 8> uvs)
{
    FMdlPartSpec part = RectanglePart(x0, y0, x1, y1, z);
    part.Groups.push_back({13, {TexturedQuadPrimitive({0, 1, 2, 3}, {128, 128, 128}, 0x2D, uvs, texpage, clut)}});
    return part;
}

// Drops the rectangle's fourth corner and its normal. The three corners left still span both x and
// y, so the rectangle's bounds remain exact. The fourth index is filler and repeats vertex 0,
// which keeps it inside the shortened list.
FMdlPartSpec FlatTrianglePart(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z,
                              std::array<std::uint8_t, 3> colour)
{
    FMdlPartSpec part = RectanglePart(x0, y0, x1, y1, z);
    part.Vertices.resize(3);
    part.Normals->resize(3);
    part.Groups.push_back({0, {ColouredPrimitive({0, 1, 2, 0}, colour, 0x20)}});
    return part;
}

FMdlPrimitiveSpec ColouredPrimitive(std::array<std::uint16_t, 4> indices, std::array<std::uint8_t, 3> colour,
                                    std::uint8_t code)
{
    return {indices, {colour[0], colour[1], colour[2], code}, {}};
}

FMdlPrimitiveSpec TexturedTrianglePrimitive(std::array<std::uint16_t, 4> indices, std::uint8_t code,
                                            std::array<std::uint8_t, 6> uvs, std::optional<std::uint16_t> texpage,
                                            std::optional<std::uint16_t> clut)
{
    // The packet holds u2, v2 first, then the code, then u0, v0, u1, v1.
    return {indices, {uvs[4], uvs[5], 0, code, uvs[0], uvs[1], uvs[2], uvs[3]}, TextureWords(texpage, clut)};
}

// The packet is 12 bytes: three of colour, the code, then four u, v pairs in the order of the
// indices.
FMdlPrimitiveSpec TexturedQuadPrimitive(std::array<std::uint16_t, 4> indices, std::array<std::uint8_t, 3> colour,
                                        std::uint8_t code, std::array<std::uint8_t, 8> uvs,
                                        std::optional<std::uint16_t> texpage, std::optional<std::uint16_t> clut)
{
    FBytes data = {colour[0], colour[1], colour[2], code};
    data.insert(data.end(), uvs.begin(), uvs.end());
    return {indices, std::move(data), TextureWords(texpage, clut)};
}

// Gives the part a model of its own, even when the same model part is added twice. The caller sets
// the transform and drawing fields of part; its model index, placement and polygon range are
// overwritten here. Returns the new part's index.
TResult<std::size_t> AppendSceneryPart(FSceneryModel& model, const FMdlPart& modelPart, FSceneryPart part,
                                       FMdlTextureWords carried)
{
    FGeometryState shadingState;
    model.Lights.LoadIntoGeometry(shadingState, FFixedTransform{});
    TResult<std::vector<FMdlShading>> shading =
        ShadeMdlPartPrimitives(modelPart, part.DrawKind == 1, shadingState);
    // Shading runs before anything is appended, so an error leaves the model's lists as they were.
    if (!shading)
        return shading.Error();
    // The indices and the first polygon are the list sizes before the appends below. After two
    // parts of 3 and 4 polygons, the next part starts at polygon 7.
    const std::size_t index = model.Parts.size();
    part.ModelIndex = static_cast<std::uint16_t>(model.Models.size());
    part.Placement = part.Transform;
    part.FirstPolygon = static_cast<std::uint32_t>(model.Polygons.size());
    part.PolygonCount = static_cast<std::uint32_t>(shading->size());
    model.Models.push_back({modelPart});
    for (std::size_t i = 0; i < shading->size(); ++i)
    {
        const FMdlPrimitive& primitive = modelPart.Primitives[i];
        FSceneryPolygon polygon;
        polygon.PartIndex = static_cast<std::uint16_t>(index);
        polygon.PrimitiveIndex = static_cast<std::uint16_t>(i);
        polygon.Shading = (*shading)[i];
        if (GetPrimitiveKind(primitive.Kind).Textured != 0)
        {
            // Page and CLUT are chosen separately: a primitive may bring its own page word and
            // still take the carried CLUT. Untextured polygons keep the default values of both.
            polygon.Page =
                DecodeTexpageWord(primitive.NoTexpageWord != 0 ? carried.Texpage : primitive.Texpage);
            polygon.Clut = DecodeClutWord(primitive.NoClutWord != 0 ? carried.Clut : primitive.Clut);
        }
        model.Polygons.push_back(polygon);
    }
    model.Parts.push_back(part);
    return index;
}

// Each quad has four vertices of its own, so quad n uses indices 4n to 4n + 3, and 16-bit indices
// allow for 16,384 quads. Only the first quad carries page and CLUT words; the later ones are
// written without them. An empty list still gives one empty group.
FMdlPartSpec TexturedQuadsPart(const std::vector<std::array<FShortVector, 4>>& quads)
{
    FMdlPartSpec part;
    FMdlGroupSpec group{13, {}};
    for (const std::array<FShortVector, 4>& quad : quads)
    {
        const auto first = static_cast<std::uint16_t>(part.Vertices.size());
        part.Vertices.insert(part.Vertices.end(), quad.begin(), quad.end());
        group.Primitives.push_back(TexturedQuadPrimitive(
            {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
             static_cast<std::uint16_t>(first + 3)},
            {128, 128, 128}, 0x2D, {0, 0, 63, 0, 0, 47, 63, 47},
            group.Primitives.empty() ? std::optional<std::uint16_t>(0x0105) : std::nullopt,
            group.Primitives.empty() ? std::optional<std::uint16_t>(0x7800) : std::nullopt));
    }
    part.Normals = std::vector<FShortVector>(part.Vertices.size(), FShortVector{0, 0, -4096});
    if (!part.Vertices.empty())
    {
        // Starts from a real vertex, since a box started at zero would wrongly take in the origin.
        // The check above is needed because front() on an empty list is undefined.
        part.BoundsMin = part.BoundsMax = part.Vertices.front();
        for (const FShortVector& v : part.Vertices)
        {
            part.BoundsMin = {std::min(part.BoundsMin.X, v.X), std::min(part.BoundsMin.Y, v.Y),
                              std::min(part.BoundsMin.Z, v.Z)};
            part.BoundsMax = {std::max(part.BoundsMax.X, v.X), std::max(part.BoundsMax.Y, v.Y),
                              std::max(part.BoundsMax.Z, v.Z)};
        }
    }
    part.Groups.push_back(std::move(group));
    return part;
}

namespace
{

// The seam fuzz input's bytes in order; past the end every byte is 0.
struct FSeamFuzzBytes
{
    FByteSpan Bytes;
    std::size_t At = 0;

    // Reading past the end yields 0 instead of failing, so a byte string of any length, even an
    // empty one, makes a complete input.
    std::uint8_t Byte() { return At < Bytes.size() ? Bytes[At++] : 0; }
    std::int8_t Signed8() { return static_cast<std::int8_t>(Byte()); }
    std::int16_t Signed16()
    {
        // The low byte is read in a statement of its own because the operands of | have no fixed
        // order of evaluation. Bytes 0x34, 0x12 give 0x1234.
        const std::uint8_t low = Byte();
        return static_cast<std::int16_t>(low | Byte() << 8);
    }
    std::int32_t Signed32()
    {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= std::uint32_t{Byte()} << (8 * b);
        return static_cast<std::int32_t>(v);
    }
};

FFixedTransform Diagonal(std::int16_t x, std::int16_t y, std::int16_t z)
{
    FFixedTransform t;
    t.Matrix = {x, 0, 0, 0, y, 0, 0, 0, z};
    return t;
}

} // namespace

// The layout is three header bytes (model count, part count, sweep flag), then the models, then
// the parts. Counts come before the data they size, and flags decide how many bytes follow.
FSeamFuzzInput ReadSeamFuzzInput(FByteSpan bytes)
{
    FSeamFuzzBytes in{bytes};
    FSeamFuzzInput out;
    FSceneryModel& model = out.Model;
    const std::size_t models = in.Byte() & 15;
    const std::size_t parts = in.Byte();
    out.CompareSweeps = (in.Byte() & 1) != 0;
    for (std::size_t m = 0; m < models; ++m)
    {
        const std::size_t vertices = in.Byte();
        const std::size_t primitives = in.Byte();
        const std::uint8_t flags = in.Byte();
        // The high four bits can say up to 15, but 8 is the largest shift that keeps a signed byte
        // in 16 bits: -128 * 256 = -32768.
        const int shift = std::min(flags >> 4, 8);
        FMdlPart part;
        for (std::size_t v = 0; v < vertices; ++v)
        {
            FShortVector& p = part.Vertices.emplace_back();
            for (std::int16_t* c : {&p.X, &p.Y, &p.Z})
                *c = static_cast<std::int16_t>(in.Signed8() * (1 << shift));
        }
        for (std::size_t k = 0; k < primitives; ++k)
        {
            FMdlPrimitive& primitive = part.Primitives.emplace_back();
            primitive.Kind = in.Byte();
            // Indices are not checked against the vertex count, so an input can name vertices that
            // its model does not have.
            for (std::uint16_t& index : primitive.Indices)
                index = in.Byte();
        }
        if ((flags & 1) != 0)
            part.Mime = FMdlMime{};
        // An empty model still has its vertices and primitives read first, so the flag does not
        // shift the bytes of the models after it.
        model.Models.push_back((flags & 2) != 0 ? FMdlModel{} : FMdlModel{std::move(part)});
    }
    std::size_t primitivesSoFar = 0;
    for (std::size_t p = 0; p < parts; ++p)
    {
        FSceneryPart part;
        part.ModelIndex = in.Byte();
        const std::uint8_t flags = in.Byte();
        // A part may name a model past the list or an empty one; it then counts as having no
        // primitives and is kept.
        const std::size_t primitives =
            part.ModelIndex < model.Models.size() && !model.Models[part.ModelIndex].empty()
                ? model.Models[part.ModelIndex].front().Primitives.size()
                : 0;
        // The budget counts primitives once per placement, not per model: one model of 255
        // primitives placed 255 times would come to 65,025. The first part that goes over it ends
        // the list, and later parts are dropped even if they are small.
        if (primitivesSoFar + primitives > SeamFuzzPrimitiveBudget)
            break;
        primitivesSoFar += primitives;
        part.CameraAligned = flags & 1;
        // Bit 1 forces a count of 0. Otherwise bits 2 and 3 add 0 to 3, so the count can exceed
        // the primitives the model has: flags 0x0C over 5 primitives gives 8.
        part.PolygonCount =
            (flags & 2) != 0 ? 0 : static_cast<std::uint32_t>(primitives + ((flags >> 2) & 3));
        FFixedTransform& t = part.Transform;
        // The top three bits pick the matrix. Forms 0 to 4 take no more bytes, form 5 takes three,
        // form 6 one, and form 7 all entries as 16-bit values.
        switch (flags >> 5)
        {
        case 0:
            t = FFixedTransform::Identity();
            break;
        case 1:
            t = MakeRotationZ(1024);
            break;
        case 2:
            t = MakeRotationZ(2048);
            break;
        case 3:
            t = Diagonal(4096, -4096, 4096);
            break;
        case 4:
            t = Diagonal(2048, 2048, 2048);
            break;
        case 5:
        {
            const auto angle = [&] { return static_cast<std::int16_t>(in.Byte() * 16); };
            const std::int16_t x = angle();
            const std::int16_t y = angle();
            const std::int16_t z = angle();
            t = MakeRotationMatrixXyz({x, y, z});
            break;
        }
        case 6:
        {
            // The scale runs from -8192 to 8128 and may be 0, which flattens the part to a point;
            // negative scales mirror it.
            const auto scale = static_cast<std::int16_t>(in.Signed8() * 64);
            t = Diagonal(scale, scale, scale);
            break;
        }
        default:
            for (std::int16_t& entry : t.Matrix)
                entry = in.Signed16();
            break;
        }
        // Read after the matrix because several forms assign the whole transform and would wipe a
        // translation set earlier. Bit 4 picks the width of all three coordinates at once.
        for (std::int32_t* c : {&t.Translation.X, &t.Translation.Y, &t.Translation.Z})
            *c = (flags & 16) != 0 ? in.Signed32() : in.Signed8();
        part.Placement = part.Transform;
        model.Parts.push_back(part);
    }
    return out;
}

// Keeps what the reader can rebuild: each model's first part with its vertices, primitive kinds,
// indices and whether it has a mime. Values that do not fit the layout give an error instead of
// being cut. The primitive budget is not checked here, so the reader may drop parts of an input
// that goes over it.
TResult<FBytes> WriteSeamFuzzInput(const FSeamFuzzInput& input)
{
    const FSceneryModel& model = input.Model;
    if (model.Models.size() > 15 || model.Parts.size() > 255)
        return MakeError("seam fuzz input of ", model.Models.size(), " models and ", model.Parts.size(),
                         " parts: at most 15 and 255");
    FBytes out = {static_cast<std::uint8_t>(model.Models.size()),
                  static_cast<std::uint8_t>(model.Parts.size()),
                  static_cast<std::uint8_t>(input.CompareSweeps ? 1 : 0)};
    for (std::size_t m = 0; m < model.Models.size(); ++m)
    {
        const FMdlPart empty;
        const FMdlPart& part = model.Models[m].empty() ? empty : model.Models[m].front();
        if (part.Vertices.size() > 255 || part.Primitives.size() > 255)
            return MakeError("seam fuzz model ", m, " of ", part.Vertices.size(), " vertices and ",
                             part.Primitives.size(), " primitives: at most 255 each");
        // The smallest shift that makes every coordinate a signed byte.
        int shift = 0;
        // One shift serves the whole model and must divide each coordinate exactly. A coordinate
        // of 640 needs shift 3, giving 80, since 640 / 4 = 160 is too large; a 5 in the same model
        // then fits no shift, because 5 is not a multiple of 8.
        const auto fits = [&](int s)
        {
            for (const FShortVector& v : part.Vertices)
                for (const std::int32_t c : {v.X, v.Y, v.Z})
                    if (c % (1 << s) != 0 || c / (1 << s) < -128 || c / (1 << s) > 127)
                        return false;
            return true;
        };
        // Ends at 9 when no shift from 0 to 8 works, which matches the reader's limit of 8.
        while (shift <= 8 && !fits(shift))
            ++shift;
        if (shift > 8)
            return MakeError("seam fuzz model ", m, ": a coordinate no shift makes a signed byte");
        out.push_back(static_cast<std::uint8_t>(part.Vertices.size()));
        out.push_back(static_cast<std::uint8_t>(part.Primitives.size()));
        out.push_back(
            static_cast<std::uint8_t>((part.Mime ? 1 : 0) | (model.Models[m].empty() ? 2 : 0) | shift << 4));
        for (const FShortVector& v : part.Vertices)
            for (const std::int32_t c : {v.X, v.Y, v.Z})
                out.push_back(static_cast<std::uint8_t>(c / (1 << shift)));
        for (const FMdlPrimitive& primitive : part.Primitives)
        {
            out.push_back(primitive.Kind);
            for (const std::uint16_t index : primitive.Indices)
            {
                if (index > 255)
                    return MakeError("seam fuzz model ", m, ": vertex index ", index, " past a byte");
                out.push_back(static_cast<std::uint8_t>(index));
            }
        }
    }
    for (std::size_t p = 0; p < model.Parts.size(); ++p)
    {
        const FSceneryPart& part = model.Parts[p];
        // Must count as the reader does, because the bytes hold just the polygons beyond this
        // number.
        const std::size_t primitives =
            part.ModelIndex < model.Models.size() && !model.Models[part.ModelIndex].empty()
                ? model.Models[part.ModelIndex].front().Primitives.size()
                : 0;
        // This wraps to a huge value when the count is below the primitives, as 0 - 5 does. The
        // check below lets a count of 0 through on its own, and the flags then hold 2 in place of
        // extra.
        const std::uint32_t extra = part.PolygonCount - static_cast<std::uint32_t>(primitives);
        if (part.ModelIndex > 255 ||
            (part.PolygonCount != 0 && (part.PolygonCount < primitives || extra > 3)))
            return MakeError("seam fuzz part ", p, ": model ", part.ModelIndex, " and ", part.PolygonCount,
                             " polygons over ", primitives, " primitives");
        const FLongVector& t = part.Transform.Translation;
        const std::array<std::int32_t, 3> translation = {t.X, t.Y, t.Z};
        // One coordinate outside a signed byte makes all three take four bytes, as the reader has
        // a single flag for them.
        const bool wide = std::any_of(translation.begin(), translation.end(),
                                      [](std::int32_t c) { return c < -128 || c > 127; });
        // Any other matrix is written out in full as form 7, even one the reader has a shorter
        // form for. An unaligned part with such a matrix, a narrow translation and 2 extra
        // polygons has flags 8 + 224 = 0xE8.
        const bool identity = part.Transform.Matrix == FFixedTransform::Identity().Matrix;
        out.push_back(static_cast<std::uint8_t>(part.ModelIndex));
        out.push_back(static_cast<std::uint8_t>((part.CameraAligned != 0 ? 1 : 0) |
                                                (part.PolygonCount == 0 ? 2 : extra << 2) | (wide ? 16 : 0) |
                                                (identity ? 0 : 7 << 5)));
        if (!identity)
            for (const std::int16_t entry : part.Transform.Matrix)
                AppendU16Le(out, static_cast<std::uint16_t>(entry));
        for (const std::int32_t c : translation)
        {
            if (wide)
                AppendU32Le(out, static_cast<std::uint32_t>(c));
            else
                out.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return out;
}

// The views are all reset first, since assigning the identity would clear a translation. Views 0
// and 1 then look straight along z, and Distance holds the same value as their translation.
FFieldView StraightView()
{
    FFieldView view;
    for (FFixedTransform& v : view.DerivedViews)
        v = FFixedTransform::Identity();
    view.DerivedViews[0].Translation = {0, 0, StraightViewDistance};
    view.DerivedViews[1].Translation = {0, 0, StraightViewDistance};
    view.Distance = StraightViewDistance;
    return view;
}

} // namespace Varnoth::Test
