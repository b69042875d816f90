#pragma once

// A disc of the gear files that the field's gear actors read, for tests, fuzz targets and their seeds:
// placed gear models in the field's gear model directory, each with a scale of its own, and, with the
// Battle program, the paired gears 2 and 10 drawn for their pairing and gears 3 and 11 whose skeletons are
// not their pairing's.

#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstdint>

namespace Varnoth::Test
{

// The gear models the disc holds (the self-paired models of map 293, the paired one of map 296 and two
// plain ones).
inline constexpr std::array<std::int32_t, 6> FieldGearDiscModels{0, 1, 5, 6, 42, 57};

// The scale word of a disc model's header.
constexpr std::int16_t FieldGearDiscScale(std::int32_t model) noexcept
{
    return static_cast<std::int16_t>(4096 + 16 * model);
}

FGameDiscBuilder MakeFieldGearDisc(bool battleProgram = true);

} // namespace Varnoth::Test
