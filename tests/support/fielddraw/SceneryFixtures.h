#pragma once

// Field scenery built in code for tests, fuzz seeds and benchmarks: a field archive of placed models (the
// actor definitions with their flags, angles and positions, the light records, the ambient colour and the
// MDL model list), read back the way the map loader reads it (the definitions, the models and their
// bounds entries), and the model parts that scenery tests need most: flat-colour and textured quads and
// triangles over a rectangle of vertices.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/field/FieldArchive.h"
#include "core/field/FieldMap.h"
#include "tests/support/graphics/MdlWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// One actor definition: a model placed by its flags, angles (4,096 a turn) and position, or an actor
// without a model (WithoutModel sets the definition's 0x40 bit).
struct FSceneryActorSpec
{
    std::uint16_t Flags = 0;
    std::uint16_t Model = 0;
    FShortVector Position = {};
    std::array<std::int16_t, 3> Rotation = {};
    bool WithoutModel = false;
};

struct FSceneryMapSpec
{
    std::array<FFieldLightRecord, 2> Lights = {};
    std::array<std::int16_t, 3> Ambient = {};
    std::vector<FSceneryActorSpec> Actors = {};
    std::vector<FMdlModelSpec> Models = {};
    // The model list's bytes as written, in place of Models' (for broken lists).
    std::optional<FBytes> ModelBytes = std::nullopt;
};

// The archive of the spec: its lights, ambient colour and definitions in the header, its model list in
// the models section, every other section empty.
FBytes WriteSceneryArchive(const FSceneryMapSpec& spec);
// The map members the scenery reads (light records, ambient colour, definitions, models and bounds
// entries) from an archive, as the map loader builds them; the loader's error text otherwise.
TResult<FFieldMap> ReadSceneryMap(FByteSpan archive);
// Both in one.
TResult<FFieldMap> MakeSceneryMap(const FSceneryMapSpec& spec);

// A model of the one part given.
FMdlModelSpec OnePartModel(FMdlPartSpec part);

// Parts over the four corners of a rectangle in the z = `z` plane: vertices (x0, y0), (x1, y0), (x0, y1),
// (x1, y1), a quad naming them in that order (0-1 then 2-3, the console's quad order), and normals along
// -z. Light data word 1 (room for relighting) unless changed afterwards.
//
// A flat, untextured quad (kind 8) of one colour.
FMdlPartSpec FlatQuadPart(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z,
                          std::array<std::uint8_t, 3> colour);
// A flat textured quad (kind 13) drawn raw (its code's bit 0 set), led by a texture-page and a CLUT word,
// with the texels' u, v of its four corners in vertex order.
FMdlPartSpec TexturedQuadPart(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z,
                              std::uint16_t texpage, std::uint16_t clut, std::array<std::uint8_t, 8> uvs);
// One flat-colour triangle (kind 0) over the rectangle's first three corners.
FMdlPartSpec FlatTrianglePart(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z,
                              std::array<std::uint8_t, 3> colour);

// The data of primitives, as the MDL writer takes them.
// Kinds of four bytes (flat or shaded untextured): red, green, blue, command code.
FMdlPrimitiveSpec ColouredPrimitive(std::array<std::uint16_t, 4> indices, std::array<std::uint8_t, 3> colour,
                                    std::uint8_t code);
// Textured triangles (kinds 1, 3, 5, 7: eight bytes): the command code and the u, v of three vertices,
// led by page and CLUT words when given.
FMdlPrimitiveSpec TexturedTrianglePrimitive(std::array<std::uint16_t, 4> indices, std::uint8_t code,
                                            std::array<std::uint8_t, 6> uvs, std::optional<std::uint16_t> texpage,
                                            std::optional<std::uint16_t> clut);
// Textured quads (kinds 9, 11, 13, 15: twelve bytes): colour, code and the u, v of four vertices, led by
// page and CLUT words when given.
FMdlPrimitiveSpec TexturedQuadPrimitive(std::array<std::uint16_t, 4> indices, std::array<std::uint8_t, 3> colour,
                                        std::uint8_t code, std::array<std::uint8_t, 8> uvs,
                                        std::optional<std::uint16_t> texpage, std::optional<std::uint16_t> clut);

} // namespace Varnoth::Test
