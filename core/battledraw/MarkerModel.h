#pragma once

// The target marker's model: a small model of unlit triangles in the game's executable, read once per
// battle by the battle's loader and drawn by the show over every marked target. Every offset the
// executable gives is added in 64 bits and checked against the memory image before a byte is read.

#include "core/base/Result.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FBootExecutable;

// Where the model's header and first object entry stand in the executable's memory image.
inline constexpr std::uint32_t MarkerModelAddress = 0x8001C76C;

// One triangle: three vertex indices, three colours (a flat triangle repeats its one colour) and the
// primitive's mode byte, in the order the draw pass reads them (indices, colours, mode).
struct FMarkerTriangle
{
    std::array<std::uint16_t, 3> Indices{};
    std::array<std::array<std::uint8_t, 3>, 3> Colours{};
    std::uint8_t Mode = 0;

    friend bool operator==(const FMarkerTriangle&, const FMarkerTriangle&) = default;
};

struct FMarkerModel
{
    std::vector<FShortVector> Vertices;
    std::vector<FMarkerTriangle> Triangles;
};

TResult<FMarkerModel> LoadMarkerModel(const FBootExecutable& executable);

} // namespace Varnoth
