#pragma once

// Reads of what the HUD's menus leave in video memory, in their uploads and in their quads, for the HUD
// tests: a block of video memory, the first words of an image's rows, texts drawn as the HUD draws them,
// the digit a number place shows, the row image a name makes, the uploads a HUD makes, what a draw step
// pushes, a quad's corners and texture rectangle, the sheet frames a sprite list places and the colour it
// is tinted in; a scratch sheet frame the tests give their own parts; and the texts the list tests fill
// their name and help tables with.

#include "core/battlehud/BattleHudState.h"
#include "core/graphics/Vram.h"
#include "core/text/MessageWindow.h"
#include "tests/support/battlehud/HudFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// The units of a rectangle of video memory, row by row.
inline std::vector<std::uint16_t> ReadVramBlock(const FVram& vram, std::int32_t x, std::int32_t y,
                                                std::int32_t width, std::int32_t height)
{
    FVramImage image;
    vram.ReadRectInto({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                       static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)},
                      image);
    return image.Units;
}

// The first `width` words of each row of an image.
inline std::vector<std::uint16_t> ImageColumns(const FVramImage& image, std::int32_t width)
{
    std::vector<std::uint16_t> units;
    for (std::int32_t row = 0; row < image.Height; ++row)
        for (std::int32_t column = 0; column < width; ++column)
            units.push_back(image.Units.at(static_cast<std::size_t>(row * image.Width + column)));
    return units;
}

// Texts drawn as the HUD draws them: into a blank `width` x 13 image, plane by plane (an empty text leaves
// its plane blank), with a fresh layout of the given width each; the units and the widths drawn.
struct FDrawnTexts
{
    std::vector<std::uint16_t> Units;
    std::vector<std::int32_t> Widths;
};

inline FDrawnTexts DrawReference(const FBattleHudState& state, std::int32_t layoutWidth, std::int16_t width,
                                 const std::vector<FByteSpan>& planes)
{
    FVramImage image;
    image.Width = width;
    image.Height = 13;
    image.Units.assign(static_cast<std::size_t>(width) * 13, 0);
    FMessageContext context = state.TextContext;
    FDrawnTexts drawn;
    for (std::size_t plane = 0; plane < planes.size(); ++plane)
    {
        FMessageWindow layout(layoutWidth, 1);
        drawn.Widths.push_back(planes[plane].empty()
                                   ? 0
                                   : layout.DrawText(context, planes[plane], image, static_cast<int>(plane)));
    }
    drawn.Units = std::move(image.Units);
    return drawn;
}

// A number place shows the first 2 words (8 pixels) of the digit image placed there; later places
// cover the rest.
inline constexpr std::int32_t ShownDigitWords = 2;
inline constexpr std::int32_t BlankPlace = -1;
inline constexpr std::int32_t UnknownPlace = -2;

// The first 2 words of each of the 13 lines of a 6-word digit image.
inline std::vector<std::uint16_t> ShownDigitPart(const FVramImage& digit)
{
    return ImageColumns(digit, ShownDigitWords);
}

// The digit (0 to 9) shown at (x, y), BlankPlace for a blank place, UnknownPlace for anything else.
inline std::int32_t DigitShownAt(const FBattleHudState& state, const FVram& vram, std::int32_t x,
                                 std::int32_t y)
{
    const std::vector<std::uint16_t> shown = ReadVramBlock(vram, x, y, ShownDigitWords, 13);
    for (std::size_t d = 0; d < state.Digits.size(); ++d)
        if (shown == ShownDigitPart(state.Digits[d]))
            return static_cast<std::int32_t>(d);
    for (const std::uint16_t word : shown)
        if (word != 0)
            return UnknownPlace;
    return BlankPlace;
}

// Whether the ten digit images tell apart by what a place shows of them (and none is blank).
inline bool DigitsAreDistinct(const FBattleHudState& state)
{
    for (std::size_t a = 0; a < state.Digits.size(); ++a)
    {
        const std::vector<std::uint16_t> part = ShownDigitPart(state.Digits[a]);
        if (part == std::vector<std::uint16_t>(part.size(), 0))
            return false;
        for (std::size_t b = a + 1; b < state.Digits.size(); ++b)
            if (part == ShownDigitPart(state.Digits[b]))
                return false;
    }
    return true;
}

// A name row image is 30 words wide; the row clear before it covers its first 27 words, of which the
// list's quads show at most 24: a name place is compared by those 27 words of its 13 lines.
inline constexpr std::int32_t ShownNameWords = 27;

inline std::vector<std::uint16_t> NameShownAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return ReadVramBlock(vram, x, y, ShownNameWords, 13);
}

inline std::vector<std::uint16_t> BlankName()
{
    return std::vector<std::uint16_t>(ShownNameWords * 13, 0);
}

// The row image a text makes with the list layout (plane 0), as a name place shows it.
inline std::vector<std::uint16_t> ListRowOf(FBattleHudState& state, FByteSpan text)
{
    FVramImage row = MakeBlankHudImage(30);
    state.DrawTextInto(state.ListLayout, text, row, 0);
    return ImageColumns(row, ShownNameWords);
}

// The uploads a HUD makes, as its listener.
class FRecordingListener : public IHudUploadListener
{
  public:
    void OnHudUpload(const FVramImage& image) override { Uploads.push_back(image); }
    // Whether an image went up at (x, y).
    bool Uploaded(std::int32_t x, std::int32_t y) const
    {
        for (const FVramImage& image : Uploads)
            if (image.X == x && image.Y == y)
                return true;
        return false;
    }
    // The rows at which the images at column x went up, in their order.
    std::vector<std::int32_t> UploadRowsAt(std::int32_t x) const
    {
        std::vector<std::int32_t> rows;
        for (const FVramImage& image : Uploads)
            if (image.X == x)
                rows.push_back(image.Y);
        return rows;
    }
    std::vector<FVramImage> Uploads;
};

// What a draw step pushes, in push order: the list is not reversed (a picture reverses it, as the end of
// BuildDrawList does, with ReverseHudDrawList).
template <class TStep> FBattleHudQuads StepPushes(FBattleHudState& state, TStep step)
{
    FBattleHudQuads list;
    state.Output = &list;
    step();
    state.Output = nullptr;
    return list;
}

// A quad's first and last corners (x0, y0) and (x1, y1), or its texture coordinates.
struct FRect
{
    std::int32_t X0 = 0;
    std::int32_t Y0 = 0;
    std::int32_t X1 = 0;
    std::int32_t Y1 = 0;

    friend bool operator==(const FRect&, const FRect&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const FRect& rect)
{
    return out << "(" << rect.X0 << ", " << rect.Y0 << ") to (" << rect.X1 << ", " << rect.Y1 << ")";
}

// The corners (top-left, top-right, bottom-left, bottom-right) of a quad when they form a rectangle; a
// rectangle that cannot be otherwise when they do not.
inline FRect QuadRect(const FGpuPacket& packet)
{
    const auto& v = packet.Vertices;
    if (v[1].X != v[3].X || v[0].X != v[2].X || v[0].Y != v[1].Y || v[2].Y != v[3].Y)
        return {-1, -1, -1, -1};
    return {v[0].X, v[0].Y, v[3].X, v[3].Y};
}

inline FRect TexelRect(const FGpuPacket& packet)
{
    const auto& v = packet.Vertices;
    return {v[0].U, v[0].V, v[3].U, v[3].V};
}

// A quad's first and last corners with their texture coordinates: x0, y0, x1, y1, u0, v0, u1, v1.
using FQuadPlace = std::array<std::int32_t, 8>;
inline FQuadPlace QuadPlaceOf(const FGpuPacket& packet)
{
    const auto& v = packet.Vertices;
    return {v[0].X, v[0].Y, v[3].X, v[3].Y, v[0].U, v[0].V, v[3].U, v[3].V};
}

// One corner of a quad as (x, y, u, v).
struct FCorner
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t U = 0;
    std::int32_t V = 0;

    friend bool operator==(const FCorner&, const FCorner&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const FCorner& corner)
{
    return out << "(" << corner.X << ", " << corner.Y << " | " << corner.U << ", " << corner.V << ")";
}

// A quad's four corners in vertex order (top-left, top-right, bottom-left, bottom-right when unturned).
using FCorners = std::array<FCorner, 4>;

inline FCorners CornersOf(const FGpuPacket& packet)
{
    FCorners corners;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const FGpuVertex& vertex = packet.Vertices[i];
        corners[i] = {vertex.X, vertex.Y, vertex.U, vertex.V};
    }
    return corners;
}

// A frame of the fixture's sheet that no button picture uses; tests give it their own parts.
inline constexpr std::int32_t ScratchFrame = 200;

// The fixture's HUD with the scratch frame's parts replaced.
inline FHudDataSpec ScratchSpec(std::vector<FSheetPart> parts)
{
    FHudDataSpec spec;
    spec.Frames.emplace_back(ScratchFrame, std::move(parts));
    return spec;
}

// Video memory from (x, y) filled with a pattern, so that a test sees what a list clears.
inline void FillVram(FVram& vram, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint16_t unit)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.Units.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), unit);
    vram.Upload(image);
}

// A frame of the fixture's sheets placed at (x, y): the sheets lay frame N's 8 x 8 part at u (N % 32) * 8,
// v (N / 32) * 8; the result sheet's faces (HudFixtureFirstResultFace on) are 24 x 24 at u 0, 24 and 48
// of their own page.
struct FPlacedFrame
{
    std::int32_t Frame = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const FPlacedFrame&, const FPlacedFrame&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const FPlacedFrame& placed)
{
    return out << "{frame " << placed.Frame << " at " << placed.X << ", " << placed.Y << "}";
}

inline FPlacedFrame PlacedFrameOf(const FGpuPacket& packet)
{
    const FGpuVertex& v = packet.Vertices[0];
    const bool face = packet.Vertices[3].X - v.X == 24;
    const std::int32_t frame = face ? HudFixtureFirstResultFace + v.U / 24 : v.V / 8 * 32 + v.U / 8;
    return {frame, v.X, v.Y};
}

// The frames a list's used entries place, in its parity (a count past the list's room fails the test).
template <std::size_t N> std::vector<FPlacedFrame> PlacedFrames(const FHudSpriteList<N>& list)
{
    std::vector<FPlacedFrame> placed;
    for (std::int32_t i = 0; i < list.Count; ++i)
        placed.push_back(PlacedFrameOf(list.Entries.at(static_cast<std::size_t>(i))[list.Parity]));
    return placed;
}

// A colour as the tests compare it: red, green, blue.
using FRgb = std::array<int, 3>;

inline FRgb ColourOf(const FGpuVertex& vertex)
{
    return {vertex.Red, vertex.Green, vertex.Blue};
}

inline FRgb ColourOf(const FHudColour& colour)
{
    return {colour.Red, colour.Green, colour.Blue};
}

// The colour of every vertex, or {-1, -1, -1} when they differ.
inline FRgb ColourOf(const FGpuPacket& packet)
{
    const FRgb first = ColourOf(packet.Vertices[0]);
    for (const FGpuVertex& vertex : packet.Vertices)
        if (ColourOf(vertex) != first)
            return {-1, -1, -1};
    return first;
}

// Every used entry of the list in its parity tinted (code bit 0 cleared) in the colour.
template <std::size_t N>
void ExpectTinted(const FHudSpriteList<N>& list, const FRgb& colour, const std::string& what)
{
    for (std::int32_t i = 0; i < list.Count; ++i)
    {
        const FGpuPacket& packet = list.Entries.at(static_cast<std::size_t>(i))[list.Parity];
        EXPECT_EQ(packet.Code, 0x2C) << what << " entry " << i;
        EXPECT_EQ(ColourOf(packet), colour) << what << " entry " << i;
    }
}

// The texts prefix + "0" to prefix + (count - 1).
inline std::vector<std::string> NumberedTexts(const std::string& prefix, std::int32_t count)
{
    std::vector<std::string> texts;
    for (std::int32_t n = 0; n < count; ++n)
        texts.push_back(prefix + std::to_string(n));
    return texts;
}

// A help table of `count` messages, all empty but `first` ("First line") and `first + 1` ("The second
// line"): the two a highlight must take (any other choice is fault 5).
inline FBytes OnlyMessages(std::int32_t first, std::int32_t count)
{
    std::vector<std::string> texts(static_cast<std::size_t>(count), "");
    texts[static_cast<std::size_t>(first)] = "First line";
    texts[static_cast<std::size_t>(first + 1)] = "The second line";
    return MakeHudMessageTable(texts);
}

} // namespace Varnoth::Test
