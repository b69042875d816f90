#pragma once

// The input of fuzz_draw_order, read by the target and written by the seed program.
//
//   far limit (16-bit), flags (bit 0 the sky band active)
//   counts (a byte each): scenery polygons, sprite parts, particle quads, sprite model quads, gear entries
//   each scenery polygon: depth (16-bit), a byte (bit 0 visible, bit 1 of a part drawn first)
//   each sprite part, particle quad: depth (signed 16-bit)
//   each sprite model quad: depth (16-bit), a byte (bit 0 drawn)
//   each gear entry: depth (signed 16-bit), its kind
// Every value is little-endian; past the input's end every byte reads as 0.

#include "core/base/Bytes.h"
#include "fuzz/FuzzReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FDrawOrderFuzzPolygon
{
    std::uint16_t Depth = 0;
    bool Visible = false;
    bool DrawnFirst = false;

    friend bool operator==(const FDrawOrderFuzzPolygon&, const FDrawOrderFuzzPolygon&) = default;
};

struct FDrawOrderFuzzModelQuad
{
    std::uint16_t Depth = 0;
    bool Drawn = false;

    friend bool operator==(const FDrawOrderFuzzModelQuad&, const FDrawOrderFuzzModelQuad&) = default;
};

struct FDrawOrderFuzzGear
{
    std::int16_t Depth = 0;
    std::uint8_t Kind = 0;

    friend bool operator==(const FDrawOrderFuzzGear&, const FDrawOrderFuzzGear&) = default;
};

struct FDrawOrderFuzzInput
{
    std::uint16_t FarLimit = 0;
    bool BandActive = false;
    std::vector<FDrawOrderFuzzPolygon> Scenery; // at most 255 of each
    std::vector<std::int16_t> SpriteParts;
    std::vector<std::int16_t> ParticleQuads;
    std::vector<FDrawOrderFuzzModelQuad> ModelQuads;
    std::vector<FDrawOrderFuzzGear> Gears;

    friend bool operator==(const FDrawOrderFuzzInput&, const FDrawOrderFuzzInput&) = default;
};

inline FDrawOrderFuzzInput ReadDrawOrderFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader reader{data, size};
    FDrawOrderFuzzInput input;
    input.FarLimit = static_cast<std::uint16_t>(reader.Word());
    input.BandActive = (reader.Byte() & 1) != 0;
    const std::uint32_t scenery = reader.Byte();
    const std::uint32_t parts = reader.Byte();
    const std::uint32_t particles = reader.Byte();
    const std::uint32_t models = reader.Byte();
    const std::uint32_t gears = reader.Byte();
    for (std::uint32_t i = 0; i < scenery; ++i)
    {
        FDrawOrderFuzzPolygon polygon;
        polygon.Depth = static_cast<std::uint16_t>(reader.Word());
        const std::uint32_t flags = reader.Byte();
        polygon.Visible = (flags & 1) != 0;
        polygon.DrawnFirst = (flags & 2) != 0;
        input.Scenery.push_back(polygon);
    }
    for (std::uint32_t i = 0; i < parts; ++i)
        input.SpriteParts.push_back(static_cast<std::int16_t>(reader.Word()));
    for (std::uint32_t i = 0; i < particles; ++i)
        input.ParticleQuads.push_back(static_cast<std::int16_t>(reader.Word()));
    for (std::uint32_t i = 0; i < models; ++i)
    {
        FDrawOrderFuzzModelQuad quad;
        quad.Depth = static_cast<std::uint16_t>(reader.Word());
        quad.Drawn = (reader.Byte() & 1) != 0;
        input.ModelQuads.push_back(quad);
    }
    for (std::uint32_t i = 0; i < gears; ++i)
    {
        FDrawOrderFuzzGear gear;
        gear.Depth = static_cast<std::int16_t>(reader.Word());
        gear.Kind = static_cast<std::uint8_t>(reader.Byte());
        input.Gears.push_back(gear);
    }
    return input;
}

// The input's bytes; lists past 255 entries are cut to 255.
inline FBytes WriteDrawOrderFuzzInput(const FDrawOrderFuzzInput& input)
{
    FBytes bytes;
    const auto byte = [&bytes](std::uint32_t value) { bytes.push_back(static_cast<std::uint8_t>(value)); };
    const auto word = [&byte](std::uint32_t value)
    {
        byte(value & 0xFF);
        byte((value >> 8) & 0xFF);
    };
    const auto count = [](std::size_t size) { return static_cast<std::uint32_t>(size < 255 ? size : 255); };
    word(input.FarLimit);
    byte(input.BandActive ? 1 : 0);
    byte(count(input.Scenery.size()));
    byte(count(input.SpriteParts.size()));
    byte(count(input.ParticleQuads.size()));
    byte(count(input.ModelQuads.size()));
    byte(count(input.Gears.size()));
    for (std::size_t i = 0; i < count(input.Scenery.size()); ++i)
    {
        word(input.Scenery[i].Depth);
        byte((input.Scenery[i].Visible ? 1 : 0) | (input.Scenery[i].DrawnFirst ? 2 : 0));
    }
    for (std::size_t i = 0; i < count(input.SpriteParts.size()); ++i)
        word(static_cast<std::uint16_t>(input.SpriteParts[i]));
    for (std::size_t i = 0; i < count(input.ParticleQuads.size()); ++i)
        word(static_cast<std::uint16_t>(input.ParticleQuads[i]));
    for (std::size_t i = 0; i < count(input.ModelQuads.size()); ++i)
    {
        word(input.ModelQuads[i].Depth);
        byte(input.ModelQuads[i].Drawn ? 1 : 0);
    }
    for (std::size_t i = 0; i < count(input.Gears.size()); ++i)
    {
        word(static_cast<std::uint16_t>(input.Gears[i].Depth));
        byte(input.Gears[i].Kind);
    }
    return bytes;
}

} // namespace Varnoth
