// The arena menus' text lists (textured rectangles over a text image) and text windows (glyphs drawn
// into a band of the image and uploaded).

#include "core/menu/MenuListLines.h"

#include "core/base/ConsoleMath.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuPrimitives.h"
#include "core/text/MesFont.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

inline constexpr std::uint8_t BackdropCode = 0x62;      // flat, semi-transparent rectangle
inline constexpr std::uint8_t SelectedLineCode = 0x64;  // textured, tinted by its colour
inline constexpr std::uint8_t LineCode = 0x65;          // textured, raw texels
inline constexpr std::int64_t PagePixels = 256;         // 4-bit pixels of one texture page's width
inline constexpr std::int32_t PageUnits = 64;           // and its video-memory units
inline constexpr std::int64_t BandUploadExtraUnits = 3; // a glyph at the band's right edge spills over
inline constexpr std::int64_t MostBandUnits = 1024;     // video memory's width

// Goes through unsigned types so that the wrap is defined for negative values too: -1 becomes
// 65535.
std::uint16_t WrapUnsigned16(std::int64_t value) noexcept
{
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value));
}

// The texture page word of a 4-bit image at (x, y) in video memory: page column, page row and the
// extended rows' bit.
std::uint16_t TexturePageOf(std::int64_t x, std::int64_t y) noexcept
{
    // The low six bits of x are lost here; DrawLinesOnPage puts them back through its u
    // coordinate. For (640, 256) the column is 10 and the row bit 16, giving 0x1A.
    const auto ux = static_cast<std::uint32_t>(static_cast<std::uint64_t>(x));
    const auto uy = static_cast<std::uint32_t>(static_cast<std::uint64_t>(y));
    return static_cast<std::uint16_t>(((ux >> 6) & 15u) | (uy & 0x100u) >> 4 | (uy & 0x200u) << 2);
}

// The lines' parts on one texture page: page 0 the first 256 pixels, page 1 the next 256.
void DrawLinesOnPage(const FMenuListLines& list, std::int64_t page, std::vector<FGpuPacket>& packets,
                     std::vector<std::size_t>& buttonPackets)
{
    const std::int64_t scale = list.WideFont ? 1 : 4;
    // One 16-bit unit holds four 4-bit pixels, so the image's offset inside its 64-unit page
    // becomes a pixel offset: ImageX 650 leaves 10 units, u = 40.
    const auto u = static_cast<std::uint8_t>((static_cast<std::uint32_t>(list.ImageX) & 63u) * 4u);
    const std::uint32_t imageRow = static_cast<std::uint32_t>(list.ImageY) & 255u;
    // A negative LineCount draws nothing, and one larger than Lines is cut to what the vector
    // holds.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(list.LineCount, 0)), list.Lines.size());
    for (std::size_t k = count; k-- > 0;)
    {
        const FMenuListLine& line = list.Lines[k];
        // What is left of the line from this page on. A Width of 80 glyph units is 320 pixels: 256
        // are drawn on page 0 and 64 on page 1. A line of 64 units or fewer leaves 0 and is
        // skipped on page 1.
        const std::int64_t width = std::int64_t{line.Width} * scale - page * PagePixels;
        if (width <= 0)
            continue;
        const auto row = static_cast<std::uint32_t>(line.ImageRow);
        const bool selected = list.Selected != MenuListNoSelection && k == list.Selected;

        FGpuPacket packet;
        packet.Code = selected ? SelectedLineCode : LineCode;
        FGpuVertex& corner = packet.Vertices[0];
        corner.X = Wrap16(std::int64_t{list.ScreenX} + page * PagePixels);
        corner.Y = Wrap16(std::int64_t{list.ScreenY} + MenuListLineSpacing * static_cast<std::int64_t>(k));
        corner.U = u;
        corner.V = static_cast<std::uint8_t>((row / 2u) * MenuTextBandRows + imageRow);
        SetPacketColour(packet, selected ? list.Red : MenuNeutralShade,
                        selected ? list.Green : MenuNeutralShade, selected ? list.Blue : MenuNeutralShade);
        packet.Clut = list.Cluts[row & 1u];
        packet.RectWidth = Wrap16(std::min(width, PagePixels));
        packet.RectHeight = MenuTextBandRows;
        // Taken before the push, so the size is the index this packet is about to get. A line that
        // spans both pages records two indices.
        if (line.ShowsButtons)
            buttonPackets.push_back(packets.size());
        packets.push_back(packet);
    }
}

} // namespace

void DrawListLines(const FMenuListLines& list, std::vector<FGpuPacket>& packets,
                   std::vector<std::size_t>& buttonPackets)
{
    if (!list.Shown)
        return;
    // The line rectangles are given no page of their own, so each group must follow the draw mode
    // that selects its page.
    packets.push_back(MakeDrawModePacket(TexturePageOf(list.ImageX, list.ImageY)));
    if ((list.Flags & MenuListFlags::NoBackdrop) == 0)
    {
        FGpuPacket backdrop;
        backdrop.Code = BackdropCode;
        // The margin is 7 pixels on the left, 6 on the right and 5 above and below: 20 columns and
        // 3 lines give 93 x 52.
        backdrop.Vertices[0].X = Wrap16(std::int64_t{list.ScreenX} - 7);
        backdrop.Vertices[0].Y = Wrap16(std::int64_t{list.ScreenY} - 5);
        backdrop.RectWidth = Wrap16(std::int64_t{list.Columns} * 4 + 13);
        backdrop.RectHeight = Wrap16(std::int64_t{list.LineCount} * MenuListLineSpacing + 10);
        packets.push_back(backdrop);
    }
    DrawLinesOnPage(list, 0, packets, buttonPackets);
    // Moving on by exactly 64 units leaves ImageX's low six bits alone, so both passes use the
    // same u.
    packets.push_back(MakeDrawModePacket(TexturePageOf(std::int64_t{list.ImageX} + PageUnits, list.ImageY)));
    DrawLinesOnPage(list, 1, packets, buttonPackets);
}

void DrawTextLines(std::vector<std::uint16_t>& pixels, const FMesFont* font, const FMenuTextLines& window,
                   std::vector<FVramImage>& uploads)
{
    if (!window.Shown)
        return;
    const std::int64_t rowUnits =
        std::clamp<std::int64_t>(std::int64_t{window.ImageWidth} + BandUploadExtraUnits, 0, MostBandUnits);
    // New units start at 0. Kept pixels stay at their flat index, so they line up only while the
    // band width is unchanged.
    pixels.resize(static_cast<std::size_t>(rowUnits) * MenuTextBandRows);
    if (rowUnits == 0)
        return; // no band to draw into

    const auto upload = [&](std::uint8_t line)
    {
        FVramImage image;
        image.X = WrapUnsigned16(window.ImageX);
        image.Y = WrapUnsigned16(std::int64_t{window.ImageY} + (line / 2) * MenuTextBandRows);
        image.Width = static_cast<std::int16_t>(rowUnits);
        image.Height = MenuTextBandRows;
        image.Units = pixels;
        image.Tag = MenuImageTag::TextLines;
        uploads.push_back(std::move(image));
    };

    const std::span<const FTypedGlyph> glyphs = window.Glyphs;
    for (const FMenuTextRun& run : window.Runs)
    {
        const std::size_t first = std::min(static_cast<std::size_t>(std::max(run.First, 0)), glyphs.size());
        // The count is limited to the glyphs left before it is added, so the sum cannot pass the
        // end: First 8 and Count 5 of 10 glyphs stop at 10.
        const std::size_t end =
            run.Count < 0 ? glyphs.size()
                          : first + std::min(static_cast<std::size_t>(run.Count), glyphs.size() - first);
        const int layer = run.Line & 1;
        for (std::size_t g = first; g < end; ++g)
            DrawGlyphToVram(font, glyphs[g].Code().FontValue(), pixels, static_cast<std::uint32_t>(rowUnits),
                            glyphs[g].X, layer, glyphs[g].Order);
        // One buffer serves all bands, so a run on another line is handed over before the next run
        // draws into it.
        if (run.Line != window.CurrentLine)
            upload(run.Line);
    }
    // Runs even when there are no runs, so a shown window with a non-empty band uploads at least
    // once per call.
    upload(window.CurrentLine);
}

} // namespace Varnoth
