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
#include "core/fielddraw/FieldView.h"
#include "core/fielddraw/SceneryModel.h"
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

// A scenery model put together record by record, for tests and benchmarks that want parts BuildSceneryModel
// would not make (or before a map is at hand). The model part becomes a model of its own at the end of
// Models; the part (pose, kinds and flags as given) takes its model index and one polygon per primitive,
// shaded as the build shades them (lit through the scenery's Lights and the zero matrix for draw kind 1)
// with the texture words decoded for textured kinds, each the carried-over word where the primitive
// takes the previous one; returns the part's index, or the shading's fault. Placement is the given
// Transform.
TResult<std::size_t> AppendSceneryPart(FSceneryModel& model, const FMdlPart& modelPart, FSceneryPart part,
                                       FMdlTextureWords carried = {});

// A part of flat textured quads (kind 13, drawn raw) over four vertices each, in the console's quad order
// (0-1 then 2-3), led once by a texture-page and a CLUT word; its box spans all the vertices.
FMdlPartSpec TexturedQuadsPart(const std::vector<std::array<FShortVector, 4>>& quads);

// The seam fuzz target's input: scenery models and parts made from bytes, and whether the run also compares
// the candidate sweeps. Layout (every count and index a byte unless said otherwise):
//   head      model count (low 4 bits), part count, flags (bit 0: compare the sweeps)
//   model     vertex count, primitive count, flags (bit 0 vertex-morph data, bit 1 no parts at all,
//             bits 4-7 a shift s, at most 8), then x, y, z a signed byte each (times 2^s) per vertex and
//             per primitive its kind and four vertex indices
//   part      model index (past the models names none), flags (bit 0 camera-aligned, bit 1 no polygons,
//             bits 2-3 polygons beyond its model's primitives, bit 4 32-bit translation, bits 5-7 the
//             matrix: 0 identity, 1 a quarter turn about z, 2 a half turn about z, 3 y mirrored, 4 half
//             scale, 5 three angle bytes (times 16) in MakeRotationMatrixXyz's order, 6 a signed byte
//             times 64 on the diagonal, 7 nine signed 16-bit entries), the matrix's bytes, then x, y, z
//             as signed bytes or 32-bit values
// Parts stop once their models' primitives would pass SeamFuzzPrimitiveBudget in all; past the input's end
// every byte reads as 0.
inline constexpr std::size_t SeamFuzzPrimitiveBudget = 768;
struct FSeamFuzzInput
{
    FSceneryModel Model; // Models and Parts (model index, transform, camera-aligned, polygon count)
    bool CompareSweeps = false;
};
FSeamFuzzInput ReadSeamFuzzInput(FByteSpan bytes);
// The input that reads back as the scenery's models and parts (their transforms written as nine entries
// unless the identity), or why it cannot: a coordinate no shift makes a signed byte, more than 15 models or
// 255 parts, vertices or primitives.
TResult<FBytes> WriteSeamFuzzInput(const FSeamFuzzInput& input);

// The drawing tests' plain view: views 0 and 1 put the origin StraightViewDistance units in front of the
// eye, views 2 to 5 turn nothing, and the projection distance is the same, so that a model point (x, y, 0)
// of a part at the origin lands on pixel (160 + x, 112 + y) exactly.
inline constexpr std::int32_t StraightViewDistance = 1000;
FFieldView StraightView();

} // namespace Varnoth::Test
