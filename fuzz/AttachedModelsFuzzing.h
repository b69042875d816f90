#pragma once

// The inputs of fuzz_attached_models and fuzz_moon_glow, read by the targets and by the seed program.
// Every value is little-endian; past the end every value reads as 0.
//
// fuzz_attached_models: a field of map models and actors as maps, mods and save states may leave them.
//   0 actors (mod 9)   1 script states (mod actors + 1)   2 map models (mod 6)
//   3 switches: bit 0 gear models, bit 1 the module holds a fault, bit 2 the vertex lists as the input
//     gives them after the entry, bit 3 no entry   4 ticks - 1 (mod 4)
//   the scroll mode (byte), the scroll (3 x 16-bit) and its totals (3 x 32-bit);
//   the gears: loaded slots (16-bit mask), bones (byte) and the bones' matrix (9 x 16-bit);
//   per model: a byte (bit 0 an empty entry, bit 1 an animation, bit 2 it moves normals), the vertex count
//     (byte, mod 32) and the vertices (3 x 16-bit); the key count (byte, mod 40) and per key its delta
//     count (byte, mod 8) and deltas (x, y, z, vertex: 4 x 16-bit); the reset count (byte, mod 8) and the
//     resets (16-bit);
//   per actor: kind flags (16-bit), model (byte), matrix (9 x 16-bit), position and drawn position
//     (3 x 32-bit each);
//   per script state: the attach-to-actor byte, the gear joint word (32-bit), the axis word (16-bit), a
//     count of part values (byte, mod 33) and the values (32-bit);
//   with switch bit 2: the lists' count (byte, mod 8) and per list its vertex count (byte, mod 32) and
//     vertices.
//
// fuzz_moon_glow: a moon texture and its palette in video memory.
//   0 bits 0-1 the place: 0 map 278's, 1 map 283's, 2 one of the input (texture x, y, palette x, y as
//     signed 16-bit values), 3 a map number of the input (32-bit) for the fix to look up; bit 2 the
//     texture drawn by distance from its centre (128 bytes: the texel at each whole distance, the last one
//     past 127) instead of given whole (128 rows of 64 16-bit units);
//   then the palette (256 x 16-bit), the texture, and up to 16 texels set on top (row, column, texel).

#include "core/field/FieldState.h"
#include "core/fielddraw/AttachedModels.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/Vram.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/field/FieldFixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{

struct FAttachedModelsFuzzField
{
    std::vector<FMdlModel> Models; // the state's Models look at these
    std::unique_ptr<FFieldState> State = std::make_unique<FFieldState>();
    bool RunEntry = true;
    std::optional<std::vector<std::vector<FShortVector>>> ListsAfterEntry;
    std::int32_t Ticks = 1;
};

namespace AttachedModelsFuzzDetail
{
inline FShortVector ReadShortVector(FFuzzReader& in)
{
    const auto s = [&in] { return static_cast<std::int16_t>(in.Word()); };
    const std::int16_t x = s();
    const std::int16_t y = s();
    return {x, y, s()};
}
inline FLongVector ReadLongVector(FFuzzReader& in)
{
    const std::int32_t x = in.Signed();
    const std::int32_t y = in.Signed();
    return {x, y, in.Signed()};
}
inline std::array<std::int16_t, 9> ReadMatrix(FFuzzReader& in)
{
    std::array<std::int16_t, 9> m{};
    for (std::int16_t& v : m)
        v = static_cast<std::int16_t>(in.Word());
    return m;
}
inline std::vector<FShortVector> ReadVertices(FFuzzReader& in)
{
    std::vector<FShortVector> vertices(in.Byte() % 32);
    for (FShortVector& v : vertices)
        v = ReadShortVector(in);
    return vertices;
}
} // namespace AttachedModelsFuzzDetail

inline FAttachedModelsFuzzField ReadAttachedModelsFuzzInput(const std::uint8_t* data, std::size_t size)
{
    using namespace AttachedModelsFuzzDetail;
    FFuzzReader in{data, size};
    FAttachedModelsFuzzField field;
    FFieldState& state = *field.State;
    const std::uint32_t actors = in.Byte() % 9;
    const std::uint32_t scripts = in.Byte() % (actors + 1);
    const std::uint32_t models = in.Byte() % 6;
    const std::uint32_t switches = in.Byte();
    field.Ticks = 1 + static_cast<std::int32_t>(in.Byte() % 4);
    field.RunEntry = (switches & 8) == 0;

    state.Screen.SceneryScrollMode = static_cast<std::uint8_t>(in.Byte());
    state.Screen.SceneryScroll = ReadShortVector(in);
    state.Screen.SceneryScrollTotal = ReadLongVector(in);

    auto gears =
        std::make_unique<Test::FFakeGearModels>((switches & 2) != 0 ? "the gears' models: a fault" : "");
    const std::uint32_t loaded = in.Word();
    for (std::size_t s = 0; s < gears->Slots.size(); ++s)
        if ((loaded >> s) & 1)
            gears->Slots[s] = FFieldGearSlotModel{};
    gears->Bones = static_cast<std::int32_t>(in.Byte());
    gears->BoneMatrix = ReadMatrix(in);
    if ((switches & 1) != 0)
        state.GearModels = std::move(gears);

    for (std::uint32_t m = 0; m < models; ++m)
    {
        const std::uint32_t kind = in.Byte();
        FMdlPart part;
        part.Vertices = ReadVertices(in);
        if ((kind & 2) != 0)
        {
            part.Mime = FMdlMime{};
            part.Mime->Keys.resize(in.Byte() % 40);
            for (FMdlMimeKey& key : part.Mime->Keys)
            {
                key.VertexDeltas.resize(in.Byte() % 8);
                for (FMdlDelta& d : key.VertexDeltas)
                {
                    const FShortVector delta = ReadShortVector(in);
                    d = {delta.X, delta.Y, delta.Z, static_cast<std::uint16_t>(in.Word())};
                }
            }
            part.Mime->Resets.resize(in.Byte() % 8);
            for (std::uint16_t& r : part.Mime->Resets)
                r = static_cast<std::uint16_t>(in.Word());
        }
        part.MimeNormals = (kind & 4) != 0 ? 1 : 0;
        field.Models.push_back((kind & 1) != 0 ? FMdlModel{} : FMdlModel{std::move(part)});
    }
    state.Models = field.Models;

    state.Actors.resize(actors);
    for (FFieldActor& actor : state.Actors)
    {
        actor.Flags = static_cast<std::uint16_t>(in.Word());
        actor.ModelIndex = static_cast<std::uint16_t>(in.Byte());
        actor.Matrix = ReadMatrix(in);
        actor.Position = ReadLongVector(in);
        actor.DrawnPosition = ReadLongVector(in);
    }
    state.ActorScripts.resize(scripts);
    for (FFieldActorScript& script : state.ActorScripts)
    {
        script.SetAttachedTo(static_cast<std::uint8_t>(in.Byte()));
        script.SetGearJoint(in.Long());
        script.SetMiscFlags(static_cast<std::uint16_t>(in.Word()));
        const std::uint32_t values = in.Byte() % 33;
        for (std::uint32_t k = 0; k < values; ++k)
            script.SetModelPartValues(static_cast<std::int32_t>(k), in.Signed());
    }
    if ((switches & 4) != 0)
    {
        std::vector<std::vector<FShortVector>> lists(in.Byte() % 8);
        for (std::vector<FShortVector>& list : lists)
            list = ReadVertices(in);
        field.ListsAfterEntry = std::move(lists);
    }
    return field;
}

struct FMoonGlowFuzzInput
{
    std::uint32_t Selector = 0;
    FMoonGlowPlace Place;
    std::int32_t Map = 0;
    std::array<std::uint16_t, 256> Palette{};
    std::array<std::array<std::uint8_t, 128>, 128> Texels{}; // [row][column]
};

inline FMoonGlowFuzzInput ReadMoonGlowFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FMoonGlowFuzzInput input;
    input.Selector = in.Byte();
    const auto s16 = [&in] { return static_cast<std::int32_t>(static_cast<std::int16_t>(in.Word())); };
    switch (input.Selector & 3)
    {
    case 0:
    case 1:
        input.Place = MoonGlowPlaces[input.Selector & 1];
        input.Map = input.Place.Map;
        break;
    case 2:
    {
        const std::int32_t tx = s16();
        const std::int32_t ty = s16();
        const std::int32_t px = s16();
        input.Place = {0, tx, ty, px, s16()};
        break;
    }
    default:
        input.Map = in.Signed();
        for (const FMoonGlowPlace& place : MoonGlowPlaces)
            if (place.Map == input.Map)
                input.Place = place;
        break;
    }
    for (std::uint16_t& colour : input.Palette)
        colour = static_cast<std::uint16_t>(in.Word());
    if ((input.Selector & 4) != 0)
    {
        std::array<std::uint8_t, 128> rings{};
        for (std::uint8_t& t : rings)
            t = static_cast<std::uint8_t>(in.Byte());
        for (int r = 0; r < 128; ++r)
            for (int c = 0; c < 128; ++c)
            {
                const int e = static_cast<int>(std::hypot(c - 63.5, r - 63.5));
                input.Texels[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                    rings[static_cast<std::size_t>(std::min(e, 127))];
            }
    }
    else
    {
        for (auto& row : input.Texels)
            for (std::size_t u = 0; u < 64; ++u)
            {
                const std::uint32_t unit = in.Word();
                row[2 * u] = static_cast<std::uint8_t>(unit & 0xFF);
                row[2 * u + 1] = static_cast<std::uint8_t>(unit >> 8);
            }
    }
    for (int k = 0; k < 16 && !in.Empty(); ++k)
    {
        const std::uint32_t r = in.Byte() % 128;
        const std::uint32_t c = in.Byte() % 128;
        input.Texels[r][c] = static_cast<std::uint8_t>(in.Byte());
    }
    return input;
}

// The texture, then the palette, written where the input's place puts them (the console's wrap).
inline void WriteMoonGlowFuzzInput(const FMoonGlowFuzzInput& input, FVram& vram)
{
    FVramImage texture;
    texture.X = static_cast<std::uint16_t>(input.Place.TextureX);
    texture.Y = static_cast<std::uint16_t>(input.Place.TextureY);
    texture.Width = 64;
    texture.Height = 128;
    for (const auto& row : input.Texels)
        for (std::size_t u = 0; u < 64; ++u)
            texture.Units.push_back(static_cast<std::uint16_t>(row[2 * u] | (row[2 * u + 1] << 8)));
    vram.UploadUntracked(texture);
    FVramImage palette;
    palette.X = static_cast<std::uint16_t>(input.Place.PaletteX);
    palette.Y = static_cast<std::uint16_t>(input.Place.PaletteY);
    palette.Width = 256;
    palette.Height = 1;
    palette.Units.assign(input.Palette.begin(), input.Palette.end());
    vram.UploadUntracked(palette);
}

// The fix as the input asks for it.
inline void ApplyMoonGlowFuzzInput(const FMoonGlowFuzzInput& input, FVram& vram)
{
    if ((input.Selector & 3) == 2)
        ApplyMoonGlowFixAt(input.Place, vram);
    else
        ApplyMoonGlowFix(input.Map, vram);
}

} // namespace Varnoth
