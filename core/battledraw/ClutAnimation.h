#pragma once

// A battle object's palette (CLUT) animation: it fades a palette in video memory or blends it between two
// colour sets (kinds 0 and 1), or scales or blends elements of the objects' colour matrix, the light colour
// matrix every lit model is shaded with (kinds 4 and 5). Its level follows one of four curves of its phase;
// an animation may feed its colours into another one (of the same object, or the scene's) instead of
// writing them. Colours are the console's 15-bit colours.

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint8_t ClutFade = 0;
inline constexpr std::uint8_t ClutBlend = 1;
inline constexpr std::uint8_t ClutMatrixScale = 4;
inline constexpr std::uint8_t ClutMatrixBlend = 5;

// The most colours an animation's rectangle may hold: video memory's 1,024 x 512.
inline constexpr std::int32_t ClutAnimationMaxColours = 1024 * 512;

// Links: an index into the object's list, or these.
inline constexpr std::int16_t ClutLinkNone = -1;
inline constexpr std::int16_t ClutLinkScene = -2;

struct FClutAnimation
{
    std::uint8_t Active = 0;
    std::uint8_t Kind = 0;
    std::uint8_t Fed = 0;
    std::int16_t Link = ClutLinkNone;
    std::int32_t ColourCount = 0; // width x rows (kept in 32 bits: 256 x 256 passes 16)
    std::int16_t Phase = 0;
    std::int16_t Speed = 0;
    std::int16_t LastLevel = -1;
    std::int16_t Divisor = 0;
    std::int16_t BaseLevel = 0;
    std::uint8_t Curve = 0;      // 0 cosine, 1 rising, 2 falling, 3 and up falling to a floor
    std::uint8_t MatrixFeed = 0; // must be set to feed a colour-matrix animation
    std::int16_t X = 0;          // a VRAM position, or a colour matrix column and row
    std::int16_t Y = 0;
    std::int16_t Width = 0; // in colours
    std::int16_t Rows = 0;
    std::vector<std::uint16_t> FirstColours; // VRAM kinds: the palette as it was, written back at the end
    std::vector<std::uint16_t> SecondColours;
    std::vector<std::uint16_t> OutputColours; // VRAM kinds
    std::uint8_t HasFirst = 0;
    std::uint8_t HasSecond = 0;
    std::uint8_t HasOutput = 0;

    friend bool operator==(const FClutAnimation&, const FClutAnimation&) = default;
};

// Flags of a descriptor.
namespace ClutFlag
{
inline constexpr std::uint32_t FirstSourceMask = 0x00F;
inline constexpr std::uint32_t SecondSourceShift = 4;
inline constexpr std::uint32_t SecondSourceMask = 0x0F0;
inline constexpr std::uint32_t Output = 0x100;
inline constexpr std::uint32_t Second = 0x200;
inline constexpr std::uint32_t First = 0x400;
} // namespace ClutFlag

// Source kinds: 1 a VRAM rectangle (or the matrix's elements), 2 one colour of the three values (or a
// register per row); others leave the vector zero.
inline constexpr std::uint8_t ClutSourceRectangle = 1;
inline constexpr std::uint8_t ClutSourceValues = 2;

// What an animation starts from (filled by its callers from sequence data).
struct FClutAnimationDesc
{
    std::uint8_t Kind = 0;
    std::uint32_t Flags = 0;
    std::int16_t Link = ClutLinkNone;
    std::uint8_t MatrixFeed = 0;
    std::array<std::int16_t, 3> FirstSource{};
    std::array<std::int16_t, 3> SecondSource{};
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0; // 0 means 256
    std::int16_t Rows = 0;  // 0 means 256
    std::int16_t Speed = 0;
    std::int16_t Divisor = 0;
    std::int16_t BaseLevel = 0;
    std::uint8_t Curve = 0;

    friend bool operator==(const FClutAnimationDesc&, const FClutAnimationDesc&) = default;
};

} // namespace Varnoth
