#pragma once

// Helpers shared by the sprite engine's source files; not part of its interface.

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteEngine.h"

#include <cstdint>

namespace Varnoth::SpriteDetail
{

// Reads of a file the sprite may not have: a missing file reads as an empty one (every byte 0).
inline const FSpriteFile EmptySpriteFile{};
inline const FSpriteFile& FileOrEmpty(const FSpriteFile* file) noexcept
{
    return file != nullptr ? *file : EmptySpriteFile;
}

// value * scale / 4,096 in 32 bits, rounding towards zero, as the console's products of 4.12 scales do.
inline std::int32_t ScaleBy(std::int32_t value, std::int32_t scale) noexcept
{
    return ConsoleDivide(Mul32(value, scale), 4096);
}

// value * factor / 1,024 for a sprite's size factor.
inline std::int32_t SizeBy(std::int32_t value, std::uint16_t factor) noexcept
{
    return ConsoleDivide(Mul32(value, factor), 1024);
}

// 1 + ExtraSteps: the factor of speeds, gravities and repeats that commands compute.
inline std::int32_t StepFactor(const FSpriteEngine& engine) noexcept
{
    return Add32(1, engine.ExtraSteps);
}

// Whole units of a 16.16 coordinate.
inline std::int32_t Whole(std::int32_t value) noexcept
{
    return value >> 16;
}

inline void SetBit(std::uint32_t& word, std::uint32_t bit, bool on) noexcept
{
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace Varnoth::SpriteDetail
