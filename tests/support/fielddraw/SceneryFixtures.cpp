#include "tests/support/fielddraw/SceneryFixtures.h"

#include "tests/support/field/FieldArchiveWriter.h"

#include <utility>

namespace Varnoth::Test
{
namespace
{

constexpr std::uint32_t TexpageWordTag = 0xC4000000u;
constexpr std::uint32_t ClutWordTag = 0xC8000000u;

std::vector<std::uint32_t> TextureWords(std::optional<std::uint16_t> texpage, std::optional<std::uint16_t> clut)
{
    std::vector<std::uint32_t> words;
    if (texpage)
        words.push_back(TexpageWordTag | *texpage);
    if (clut)
        words.push_back(ClutWordTag | *clut);
    return words;
}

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
    for (const FSceneryActorSpec& actor : spec.Actors)
        archive.Actors.push_back(MakeActorDefinition(
            static_cast<std::uint16_t>(actor.Flags | (actor.WithoutModel ? FieldDefinitionWithoutModel : 0)),
            actor.Model, static_cast<std::uint16_t>(actor.Position.X), static_cast<std::uint16_t>(actor.Position.Y),
            static_cast<std::uint16_t>(actor.Position.Z), actor.Rotation));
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

TResult<FFieldMap> ReadSceneryMap(FByteSpan archiveBytes)
{
    TResult<FFieldArchive> parsed = ParseFieldArchive(archiveBytes);
    if (parsed.HasError())
        return std::move(parsed).Error();
    FFieldArchive& archive = *parsed;

    FFieldMap map;
    map.SlotPlacements = archive.SlotPlacements;
    map.LightRecords = archive.LightRecords;
    map.AmbientColour = archive.AmbientColour;
    map.ActorDefinitions = std::move(archive.ActorDefinitions);
    TResult<std::vector<FMdlModel>> models = ReadMdlModelList(archive.Sections[FieldArchiveSection::Models]);
    if (models.HasError())
        return MakeError("field models: ", models.Error());
    map.Models = std::move(models).Value();
    TResult<std::vector<FActorModelBounds>> bounds = BuildActorModelBounds(map.ActorDefinitions, map.Models);
    if (bounds.HasError())
        return std::move(bounds).Error();
    map.ActorModelBounds = std::move(bounds).Value();
    return map;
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

FMdlPrimitiveSpec TexturedQuadPrimitive(std::array<std::uint16_t, 4> indices, std::array<std::uint8_t, 3> colour,
                                        std::uint8_t code, std::array<std::uint8_t, 8> uvs,
                                        std::optional<std::uint16_t> texpage, std::optional<std::uint16_t> clut)
{
    FBytes data = {colour[0], colour[1], colour[2], code};
    data.insert(data.end(), uvs.begin(), uvs.end());
    return {indices, std::move(data), TextureWords(texpage, clut)};
}

} // namespace Varnoth::Test
