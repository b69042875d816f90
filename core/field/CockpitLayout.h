#pragma once

// The cockpit instruments: the heads-up display of a gear's cockpit view. The Field program holds 109
// pieces (a place, an image and a mode word each) and their images; ReadCockpitInstrumentLayout reads them
// at the release's positions, and BuildCockpitInstrumentQuads turns them into the quads the screen overlay
// draws, with the compass heading, pitch and blink phase of the instruments applied.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscIdentity.h"
#include "core/field/FieldScreen.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FFieldDrawingCatalogue;

inline constexpr std::size_t CockpitPieceCount = 109;
inline constexpr std::uint64_t CockpitPieceBytes = 8;
inline constexpr std::uint64_t CockpitImageBytes = 8;
// The piece that blinks: 16 frames shown, 16 hidden.
inline constexpr std::size_t CockpitBlinkingPiece = 42;

struct FCockpitPiece
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t Image = 0;
    std::uint16_t Mode = 0;

    friend bool operator==(const FCockpitPiece&, const FCockpitPiece&) = default;
};

struct FCockpitImage
{
    std::uint16_t U = 0;
    std::uint16_t V = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;

    friend bool operator==(const FCockpitImage&, const FCockpitImage&) = default;
};

struct FCockpitLayout
{
    std::array<FCockpitPiece, CockpitPieceCount> Pieces{};
    std::vector<FCockpitImage> Images; // as many as the largest image number of a piece + 1

    friend bool operator==(const FCockpitLayout&, const FCockpitLayout&) = default;
};

// One piece as drawn: its corners and texture points top-left, top-right, bottom-left, bottom-right.
struct FCockpitQuad
{
    bool Shown = false;
    std::array<std::array<std::int16_t, 2>, 4> Corners{};
    std::array<std::array<std::uint8_t, 2>, 4> TexturePoints{};
    std::uint8_t Mode = 0;

    friend bool operator==(const FCockpitQuad&, const FCockpitQuad&) = default;
};

// The layout of the release in the unpacked Field program, or "no cockpit instruments' layout is known for
// this release", "the Field program is too short to hold the cockpit instruments' layout", "a cockpit
// instrument's piece has a texel mapping the field never sets" (a mode whose low nibble is above 3) or "the
// Field program is too short to hold the cockpit instruments' images".
TResult<FCockpitLayout> ReadCockpitInstrumentLayout(FByteSpan program, EDiscIdentity identity,
                                                    const FFieldDrawingCatalogue& catalogue);

// The 109 quads of the layout under the instruments' state. A layout whose pieces name images it lacks
// (only one built by hand can) draws those pieces from an image of zeros.
void BuildCockpitInstrumentQuads(const FCockpitLayout& layout, const FCockpitInstruments& instruments,
                                 std::span<FCockpitQuad, CockpitPieceCount> quads);

} // namespace Varnoth
