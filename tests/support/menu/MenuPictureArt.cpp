#include "tests/support/menu/MenuPictureArt.h"

#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuHost.h"
#include "core/text/GlyphCharacterMap.h"
#include "tests/support/graphics/PacketPainter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/text/FontFixtures.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace Varnoth::Test
{

namespace
{

// Four 4-bit texels share one 16-bit VRAM unit, the same ratio ToImage packs by.
constexpr std::int32_t PageTexels = MenuArtPageUnits * 4;

// 5 x 7 letters and digits, a row a value, the leftmost pixel in bit 4.
struct FSmallGlyph
{
    char Character;
    std::array<std::uint8_t, 7> Rows;
};

// DrawArtPage takes the digits by position, so '0' to '9' must stay the first ten entries in
// order. The font goes by Character, so the letters may stand in any order.
constexpr FSmallGlyph SmallGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}}, {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}}, {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}}, {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}}, {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}}, {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
};

// These values are positions in the first palette of MakeMenuPictureImages, with 0 as the clear
// colour. Reordering either one without the other recolours the whole page.
constexpr std::uint8_t Shadow = 1;
constexpr std::uint8_t FrameLine = 2;
constexpr std::uint8_t Highlight = 3;
constexpr std::uint8_t Gold = 4;
constexpr std::uint8_t White = 5;

// Across a window's 16-pixel border strip, from the outside (0) in (15).
constexpr std::array<std::uint8_t, 16> BorderProfile{
    0, 0, 0, 0, 0, Shadow, FrameLine, FrameLine, Highlight, Highlight, FrameLine, 0, 0, 0, 0, 0};

// Each set pixel also puts a shadow one texel right and down. The scan goes the same way, so a set
// pixel at that place is reached later and paints white over the shadow. With its shadow a glyph
// takes 6 x 8 texels.
void DrawSmallGlyph(FMenuArtTexels& page, const FSmallGlyph& glyph, std::int32_t u, std::int32_t v)
{
    for (std::int32_t row = 0; row < 7; ++row)
        for (std::int32_t column = 0; column < 5; ++column)
            if ((glyph.Rows[static_cast<std::size_t>(row)] >> (4 - column)) & 1)
            {
                page.Set(u + column + 1, v + row + 1, Shadow);
                page.Set(u + column, v + row, White);
            }
}

FMenuArtTexels DrawArtPage()
{
    FMenuArtTexels page(MenuArtPageX, MenuArtPageY, PageTexels, MenuArtPageRows);
    for (std::int32_t d = 0; d < 10; ++d)
        DrawSmallGlyph(page, SmallGlyphs[d], 8 * d + 1, 0);
    // The cursor: a gold arrow with a white edge, pointing right.
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
        {
            // The arrow is widest in the middle row: y = 0 gives a reach of 0, y = 7 gives 7 and y
            // = 14 gives 0 again. A row is filled from x = 2 to 2 + 2 * reach, with white on the
            // first texel and the last two. For y = 3 that is x 2 to 8, white at 2, 7 and 8.
            const std::int32_t reach = 7 - std::abs(y - 7);
            if (y > 14 || x < 2 || x - 2 > 2 * reach)
                continue;
            page.Set(x, 16 + y, x - 2 >= 2 * reach - 1 || x == 2 ? White : Gold);
        }
    // The page dots: a grey dot, the current page's gold one, and the two ends' white arrows.
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
        {
            // Doubling the coordinates puts the centre between texels 3 and 4 without fractions.
            // The limit of 36 is then a radius of 3 texels: row 1 fills x 2 to 5, and rows 0 and 7
            // stay empty.
            const std::int32_t dx = 2 * x - 7, dy = 2 * y - 7;
            if (dx * dx + dy * dy <= 36)
            {
                page.Set(16 + x, 32 + y, Highlight);
                page.Set(24 + x, 32 + y, Gold);
            }
            const std::int32_t reach = 3 - std::abs(y - 3);
            if (y < 7 && x >= 2 && x - 2 <= reach)
            {
                // The same triangle is drawn mirrored for the left arrow and straight for the
                // right one. In row 3, x runs from 2 to 5, which gives u 37 down to 34 and u 42 up
                // to 45.
                page.Set(32 + 7 - x, 32 + y, White);
                page.Set(40 + x, 32 + y, White);
            }
        }
    // The bottom-left window corner: the left edge's profile across, the bottom edge's downwards, the
    // nearer of the two where they meet.
    for (std::int32_t row = 0; row < 16; ++row)
        for (std::int32_t column = 0; column < 16; ++column)
        {
            // Depth counts inwards from the nearer outer edge. Column 7 in row 2 gives min(7, 13)
            // = 7, a point on the left edge; column 9 in row 9 gives min(9, 6) = 6, a point on the
            // bottom edge.
            const std::int32_t depth = std::min(column, 15 - row);
            page.Set(column, 96 + row, BorderProfile[static_cast<std::size_t>(depth)]);
        }
    // The left bar: a gold strip with white ends.
    for (std::int32_t row = 0; row < 8; ++row)
        for (std::int32_t column = 2; column < 6; ++column)
        {
            // Two 8 x 8 parts are drawn side by side: the first has white in its top two rows, the
            // second is gold throughout.
            page.Set(column, 112 + row, row < 2 ? White : Gold);
            page.Set(8 + column, 112 + row, Gold);
        }
    // The edges: top (u 0-7) and bottom (u 8-15) strips change downwards, left (v 132-139) and right
    // (v 140-147) across.
    for (std::int32_t p = 0; p < 16; ++p)
    {
        const std::uint8_t outside = BorderProfile[static_cast<std::size_t>(p)];
        // The profile is not symmetrical, so the bottom and right strips read it backwards to keep
        // the shadow on the outer side. At p = 5 the outside strip has Shadow while the inside
        // strip has entry 10, FrameLine.
        const std::uint8_t inside = BorderProfile[static_cast<std::size_t>(15 - p)];
        for (std::int32_t k = 0; k < 8; ++k)
        {
            page.Set(k, 132 + p, outside);
            page.Set(8 + k, 132 + p, inside);
            page.Set(16 + p, 132 + k, outside);
            page.Set(16 + p, 140 + k, inside);
        }
    }
    return page;
}

// A text plane's palette: the bit pair `plane` of an index shows value 1 and 3 white, 2 the shadow.
std::array<std::uint16_t, 16> TextPlaneColours(std::uint32_t plane)
{
    constexpr std::array<std::uint16_t, 4> values{MenuArtColour::Clear, MenuArtColour::White,
                                                  MenuArtColour::Shadow, MenuArtColour::White};
    std::array<std::uint16_t, 16> colours{};
    // One 4-bit index holds two independent 2-bit pictures, and each palette shows just one of
    // them. Index 6 (binary 0110) is shadow for plane 0, whose pair is 2, and white for plane 1,
    // whose pair is 1.
    for (std::uint32_t index = 0; index < colours.size(); ++index)
        colours[index] = values[(index >> (2 * plane)) & 3];
    return colours;
}

} // namespace

// Negative sizes become 0, which gives an empty page. Texels is sized from the members Width and
// Height, so both must be declared before it in the class.
FMenuArtTexels::FMenuArtTexels(std::uint16_t x, std::uint16_t y, std::int32_t width, std::int32_t height)
    : X(x), Y(y), Width(std::max(width, 0)), Height(std::max(height, 0)),
      Texels(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0)
{
}

// Points off the page are dropped, so shapes may overhang its edge. The index is cut to 4 bits
// because ToImage shifts texels together and a larger value would spill into its neighbours.
void FMenuArtTexels::Set(std::int32_t u, std::int32_t v, std::uint8_t index)
{
    if (u >= 0 && v >= 0 && u < Width && v < Height)
        Texels[static_cast<std::size_t>(v) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(u)] =
            index & 0xF;
}

// Merges bits where Set replaces them, so both text planes can share a texel: adding 1 and then 4
// leaves 5, which reads as value 1 in either plane.
void FMenuArtTexels::Add(std::int32_t u, std::int32_t v, std::uint8_t index)
{
    if (u >= 0 && v >= 0 && u < Width && v < Height)
        Texels[static_cast<std::size_t>(v) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(u)] |=
            index & 0xF;
}

// Draws a 3 x 5 glyph with its leftmost pixel in bit 2, each pixel enlarged to a square of `size`
// texels. At size 2, the pixel in row 1, column 2 covers u + 4 to u + 5 and v + 2 to v + 3. A size
// of 0 or less draws nothing.
void FMenuArtTexels::Glyph(const std::array<std::uint8_t, 5>& rows, std::int32_t u, std::int32_t v,
                           std::int32_t size, std::uint8_t index, bool add)
{
    for (std::int32_t row = 0; row < 5; ++row)
        for (std::int32_t column = 0; column < 3; ++column)
            if ((rows[static_cast<std::size_t>(row)] >> (2 - column) & 1) != 0)
                for (std::int32_t dy = 0; dy < size; ++dy)
                    for (std::int32_t dx = 0; dx < size; ++dx)
                    {
                        const std::int32_t x = u + size * column + dx;
                        const std::int32_t y = v + size * row + dy;
                        if (add)
                            Add(x, y, index);
                        else
                            Set(x, y, index);
                    }
}

FVramImage FMenuArtTexels::ToImage() const
{
    FVramImage image;
    image.X = X;
    image.Y = Y;
    image.Width = static_cast<std::int16_t>(Width / 4);
    image.Height = static_cast<std::int16_t>(Height);
    // The leftmost texel goes into the lowest 4 bits, so texels 1, 2, 3, 4 become 0x4321. Packing
    // runs straight through all the rows, so Width has to be a multiple of 4 for each row to begin
    // on a new unit.
    for (std::size_t k = 0; k + 3 < Texels.size(); k += 4)
        image.Units.push_back(static_cast<std::uint16_t>(Texels[k] | Texels[k + 1] << 4 | Texels[k + 2] << 8 |
                                                         Texels[k + 3] << 12));
    return image;
}

FVramImage MenuArtPalette(std::uint16_t x, std::uint16_t y, const std::array<std::uint16_t, 16>& colours)
{
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = 16;
    image.Height = 1;
    image.Units.assign(colours.begin(), colours.end());
    return image;
}

// Every part uses the same page and the same palette, so callers give just the place and size, in
// texels from the page's corner.
FSheetPart MenuArtPart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.Depth = 0;
    part.ClutX = static_cast<std::int16_t>(MenuArtClutX);
    part.ClutY = static_cast<std::int16_t>(MenuArtClutY);
    part.PageX = static_cast<std::int16_t>(MenuArtPageX);
    part.PageY = static_cast<std::int16_t>(MenuArtPageY);
    return part;
}

void PutMenuArtFrame(FMenuData& data, std::int32_t frame, const FSheetPart& part)
{
    std::vector<FSheetPart> parts{part};
    // A refused frame number is a mistake in the test code and not in its data, hence the
    // logic_error.
    if (!data.Sheet.SetFrame(frame, parts))
        throw std::logic_error("the picture art's frame number is out of range");
}

std::vector<FVramImage> MakeMenuPictureImages()
{
    std::vector<FVramImage> images;
    // The colours follow the order of the index constants, from 0 for clear to 5 for white. The
    // ten entries not named are zero.
    images.push_back(MenuArtPalette(MenuArtClutX, MenuArtClutY,
                                    {MenuArtColour::Clear, MenuArtColour::Shadow, MenuArtColour::Frame,
                                     MenuArtColour::Highlight, MenuArtColour::Gold, MenuArtColour::White}));
    images.push_back(DrawArtPage().ToImage());
    // Four text palettes: on each of the two rows, plane 0 sits at x 0 and plane 1 at x 16,
    // directly after its 16 colours.
    for (const std::uint16_t row : {std::uint16_t{465}, std::uint16_t{448}})
        for (std::uint32_t plane = 0; plane < 2; ++plane)
            images.push_back(
                MenuArtPalette(static_cast<std::uint16_t>(16 * plane), row, TextPlaneColours(plane)));
    return images;
}

FMenuPictureArt::FMenuPictureArt(const std::vector<std::string>& texts)
{
    FMenuDataFixture fixture;
    // The message table has to be replaced before Load, which reads the fixture's sections. With
    // no texts the fixture's own table stays.
    if (!texts.empty())
        fixture.ArchiveSection(4) = MakeMenuFixtureMessageTable(texts);
    TResult<FMenuData> loaded = fixture.Load();
    // Throwing here means that a constructed FMenuPictureArt holds loaded data.
    if (!loaded)
        throw std::runtime_error("the fixture's menu data did not load: " + std::string(loaded.ErrorText()));
    Data = std::move(*loaded);
    // Digit d is frame d, in the 8 x 8 cell at u = 8 * d. DrawArtPage starts the glyph one texel
    // further right, so glyph and shadow stay within the cell.
    for (std::int16_t d = 0; d < 10; ++d)
        PutMenuArtFrame(Data, d, MenuArtPart(static_cast<std::int16_t>(8 * d), 0, 8, 8));
    for (const std::int32_t frame : {264, 347})
        PutMenuArtFrame(Data, frame, MenuArtPart(0, 16, 16, 16));
    // All eight frames show the same bottom-left corner picture.
    for (const std::int32_t frame : {253, 254, 255, 256, 257, 258, 259, 260})
        PutMenuArtFrame(Data, frame, MenuArtPart(0, 96, 16, 16));
    // The next four frames are, in order, the grey dot, the gold dot, the left arrow and the right
    // arrow.
    PutMenuArtFrame(Data, 277, MenuArtPart(16, 32, 8, 8));
    PutMenuArtFrame(Data, 290, MenuArtPart(24, 32, 8, 8));
    PutMenuArtFrame(Data, 356, MenuArtPart(32, 32, 8, 8));
    PutMenuArtFrame(Data, 357, MenuArtPart(40, 32, 8, 8));
    PutMenuArtFrame(Data, 261, MenuArtPart(0, 112, 8, 8));
    PutMenuArtFrame(Data, 262, MenuArtPart(8, 112, 8, 8));
    // The images are added behind those the fixture loaded, which are kept.
    for (FVramImage& image : MakeMenuPictureImages())
        Data.Images.push_back(std::move(image));
}

// Puts the same page and palettes straight into the VRAM of a menu that already exists. It sets no
// sheet frames; those come from FMenuPictureArt's data.
void UploadMenuPictureArt(FMenuBase& menu)
{
    for (const FVramImage& image : MakeMenuPictureImages())
        menu.UploadImage(image, MenuImageTag::MenuImages);
}

const FMesFont& MenuPictureFont()
{
    // Built on the first call and then shared. If the build throws, the static stays uninitialised
    // and the next call tries again.
    static const FMesFont font = []
    {
        FFontFileLayout layout;
        for (const FSmallGlyph& glyph : SmallGlyphs)
        {
            // A character without a glyph code is left out of the font and raises no error.
            const std::optional<FGlyphCode> code = CharacterToGlyphCode(glyph.Character);
            if (!code)
                continue;
            FGlyphRows rows{};
            for (std::size_t row = 0; row < glyph.Rows.size(); ++row)
                rows[row + 2] = static_cast<std::uint16_t>(glyph.Rows[row] << 10);
            layout.Glyphs[code->FontValue()] = rows;
        }
        // SmallGlyphs has no entry for the space, so it is given an empty glyph here.
        const std::optional<FGlyphCode> blank = CharacterToGlyphCode(' ');
        if (blank)
            layout.Glyphs[blank->FontValue()] = FGlyphRows{};
        TResult<FMesFont> made = MakeTestFont(layout);
        if (!made)
            throw std::runtime_error("the picture font did not build: " + std::string(made.ErrorText()));
        return std::move(*made);
    }();
    return font;
}

FOptionalError CompareMenuPicture(const FMenuHost& host, const std::filesystem::path& folder,
                                  const std::string& name, const std::filesystem::path& temporaryFolder)
{
    FSoftwareRasteriser raster(320, 224);
    // Clearing first gives the places no packet covers a fixed colour, so they compare the same in
    // every run.
    raster.Clear(0x0080);
    // Paints the draw list the host holds now, with its current VRAM, so the host should have been
    // stepped to the wanted frame beforehand.
    PaintGpuPackets(raster, host.GetVram(), host.GetDrawList().Packets);
    return CompareWithReviewedPicture(raster.ToRgba(), folder / (name + ".png"), name, temporaryFolder);
}

} // namespace Varnoth::Test
