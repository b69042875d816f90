/*
 * Turns the field program's cockpit tables into checked piece and image records, then each frame's
 * instrument readings into quads. The reader takes the pieces first, because the highest image
 * number among them sets how many images are read and bounds-checked. The builder keeps no state
 * between calls, but within a call it must visit the pieces in order, since one piece can take its
 * mode from the piece before. Pieces below the blinking one get a texture offset from the
 * readings; the rest use fixed texels, mirrored by their mode bits.
 */
#include "core/field/CockpitLayout.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldDrawingTables.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// Texel edges are worked out in 32 bits and can leave the byte range: u 240 with width 16 ends at
// 256, stored as 255, and a flipped edge at v 0 gives -1, stored as 0.
std::uint8_t ClampToByte(std::int32_t value) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// The texture offset of an instrument piece that scrolls with the heading, the pitch or the blink phase.
std::array<std::int32_t, 2> ScrollOffset(std::size_t piece, const FCockpitInstruments& instruments) noexcept
{
    // As unsigned words the readings shift in zeros, and the masks wrap values below zero: -16
    // gives (0xFFFFFFF0 >> 4) & 15 = 15.
    const auto heading = static_cast<std::uint32_t>(instruments.Heading);
    const auto pitch = static_cast<std::uint32_t>(instruments.Pitch);
    const auto counter = static_cast<std::uint32_t>(instruments.PreviousCounter);
    const auto i = static_cast<std::uint32_t>(piece);
    if (piece <= 15)
        return {static_cast<std::int32_t>((heading >> 4) & 15), 0};
    if (piece <= 28)
        return {0, static_cast<std::int32_t>((pitch >> 4) & 15)};
    // Pieces 29 to 33 shift by 0, 2, 4, 6 and 8, so neighbouring four-bit windows overlap by two
    // bits. Heading 0x123 gives piece 29 the offset 3 * 8 = 24 and piece 30 the offset 8 * 8 = 64.
    if (piece <= 33)
        return {static_cast<std::int32_t>(((heading >> (2 * i - 58)) & 15) * 8), 0};
    if (piece <= 38)
        return {static_cast<std::int32_t>(((pitch >> (2 * i - 68)) & 15) * 8), 0};
    if (piece == 39)
        return {0, Mul32(instruments.Phase, 8)};
    // Reached for pieces 40 and 41: one texel every four counts, back to 0 after 64.
    return {static_cast<std::int32_t>((counter >> 2) & 15), 0};
}

} // namespace

TResult<FCockpitLayout> ReadCockpitInstrumentLayout(FByteSpan program, EDiscIdentity identity,
                                                    const FFieldDrawingCatalogue& catalogue)
{
    const FFieldDrawingRow* row = catalogue.Find(identity);
    if (row == nullptr)
        return FError("no cockpit instruments' layout is known for this release");
    const std::uint64_t size = program.size();
    constexpr std::uint64_t PiecesBytes = CockpitPieceCount * CockpitPieceBytes;
    if (!RangeInside(size, row->CockpitPieces, PiecesBytes))
        return FError("the Field program is too short to hold the cockpit instruments' layout");

    FCockpitLayout layout;
    std::uint64_t imageCount = 0;
    for (std::size_t k = 0; k < CockpitPieceCount; ++k)
    {
        const std::uint8_t* entry = program.data() + row->CockpitPieces + CockpitPieceBytes * k;
        FCockpitPiece& piece = layout.Pieces[k];
        piece = {LoadI16Le(entry), LoadI16Le(entry + 2), LoadU16Le(entry + 4), LoadU16Le(entry + 6)};
        // Only bits 0 and 1 are read later, as the mirror flags.
        if ((piece.Mode & 0x0F) > 3)
            return FError("a cockpit instrument's piece has a texel mapping the field never sets");
        imageCount = std::max<std::uint64_t>(imageCount, std::uint64_t{piece.Image} + 1);
    }
    if (!RangeInside(size, row->CockpitImages, imageCount * CockpitImageBytes))
        return FError("the Field program is too short to hold the cockpit instruments' images");
    layout.Images.resize(imageCount);
    for (std::uint64_t k = 0; k < imageCount; ++k)
    {
        const std::uint8_t* entry = program.data() + row->CockpitImages + CockpitImageBytes * k;
        layout.Images[k] = {LoadU16Le(entry), LoadU16Le(entry + 2), LoadU16Le(entry + 4),
                            LoadU16Le(entry + 6)};
    }
    return layout;
}

void BuildCockpitInstrumentQuads(const FCockpitLayout& layout, const FCockpitInstruments& instruments,
                                 std::span<FCockpitQuad, CockpitPieceCount> quads)
{
    std::uint8_t mode = 0;
    for (std::size_t i = 0; i < CockpitPieceCount; ++i)
    {
        const FCockpitPiece& piece = layout.Pieces[i];
        const FCockpitImage image =
            piece.Image < layout.Images.size() ? layout.Images[piece.Image] : FCockpitImage{};
        const std::uint16_t m = piece.Mode;
        FCockpitQuad& quad = quads[i];

        // With bits 5 to 7 clear only bit 4 is left, so the mode becomes 1 or 2. Any of those bits
        // set keeps the mode of the earlier piece, even a hidden one.
        if ((m & 0xE0) == 0)
            mode = static_cast<std::uint8_t>(((m >> 4) & 15) + 1);
        quad.Mode = mode;
        quad.Shown = instruments.On != 0;
        if (i == CockpitBlinkingPiece && (instruments.PreviousCounter & 0x10) != 0)
            quad.Shown = false;

        const std::int32_t w = image.Width;
        const std::int32_t h = image.Height;
        quad.Corners = {{{piece.X, piece.Y},
                         {Add16(piece.X, w), piece.Y},
                         {piece.X, Add16(piece.Y, h)},
                         {Add16(piece.X, w), Add16(piece.Y, h)}}};

        std::array<std::array<std::int32_t, 2>, 4> points{};
        if (i < CockpitBlinkingPiece)
        {
            // Scrolled, and mapped upside down.
            const std::array<std::int32_t, 2> offset = ScrollOffset(i, instruments);
            const std::int32_t u = image.U + offset[0];
            const std::int32_t v = image.V + offset[1];
            // The top corners take the last row and the bottom ones the row before the first: v 32
            // and height 16 run from 47 to 31.
            points = {{{u, v + h - 1}, {u + w, v + h - 1}, {u, v - 1}, {u + w, v - 1}}};
        }
        else
        {
            const std::int32_t u = image.U;
            const std::int32_t v = image.V;
            const bool mirrorU = (m & 0x1) != 0;
            const bool mirrorV = (m & 0x2) != 0;
            // Mirroring swaps the edges and moves both back by one texel: u 64 and width 16 run
            // from 79 to 63 instead of 64 to 80.
            const std::int32_t left = mirrorU ? u + w - 1 : u;
            const std::int32_t right = mirrorU ? u - 1 : u + w;
            const std::int32_t top = mirrorV ? v + h - 1 : v;
            const std::int32_t bottom = mirrorV ? v - 1 : v + h;
            points = {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
        }
        for (std::size_t k = 0; k < 4; ++k)
            quad.TexturePoints[k] = {ClampToByte(points[k][0]), ClampToByte(points[k][1])};
    }
}

} // namespace Varnoth
