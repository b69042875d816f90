/*
 * Builds the made-up sheet frames, video memory pictures, main tables and icon file that a test
 * hands to menu code. The frames come from one generator, and both the sheet in memory and the
 * sheet file are made from it, so the two hold the same parts. Their page and CLUT fields use the
 * constants that also place the pictures, which keeps parts and pictures matched. The table and
 * icon builders stand apart from that chain and share no state with it.
 */
#include "tests/support/menu/MenuSheetFixtures.h"

#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/SpriteSheetWriter.h"
#include "tests/support/text/FontFixtures.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{

// At four texels to a unit, 16 units hold 64 texels across, enough for frame 316's last part (U 40
// to 42). The 12 rows take in its rows 0 to 3 and frame 299's rows 8 and 9.
constexpr std::int16_t ArtUnitsWide = 16;
constexpr std::int16_t ArtRows = 12;

FSheetPart ArtPart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height, std::int16_t x,
                   std::int16_t y)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.X = x;
    part.Y = y;
    part.ClutX = MenuArtClutX;
    part.ClutY = MenuArtClutY;
    part.PageX = MenuArtPageX;
    part.PageY = MenuArtPageY;
    return part;
}

} // namespace

FSheetPart MenuFixturePart(std::int32_t frame)
{
    // U wraps at 256 while the place does not: frame 300 gets U 44 at (300, -300), and frame 44
    // has the same U at (44, -44), so the place still tells them apart.
    return ArtPart(static_cast<std::int16_t>(frame % 256), 0, 8, 8, static_cast<std::int16_t>(frame),
                   static_cast<std::int16_t>(-frame));
}

std::vector<std::vector<FSheetPart>> MakeMenuSheetFrames(std::size_t wordParts)
{
    std::vector<std::vector<FSheetPart>> frames(MenuSheetFrameCount);
    for (std::int32_t frame = 0; frame < MenuSheetFrameCount; ++frame)
        frames[static_cast<std::size_t>(frame)] = {MenuFixturePart(frame)};
    // The second part is the first one moved by 1 texel in U and by (12, 5) in place. Frame 271
    // has U 15 at (271, -271), then U 16 at (283, -266).
    for (const std::int32_t frame : {271, 284})
    {
        FSheetPart second = MenuFixturePart(frame);
        second.U = static_cast<std::int16_t>(second.U + 1);
        second.X = static_cast<std::int16_t>(second.X + 12);
        second.Y = static_cast<std::int16_t>(second.Y + 5);
        frames[static_cast<std::size_t>(frame)].push_back(second);
    }
    frames[299] = {ArtPart(0, 8, 32, 2, 0, 0)};
    std::vector<FSheetPart> word = {ArtPart(0, 0, 5, 4, 0, 0), ArtPart(8, 0, 19, 4, 6, 0),
                                    ArtPart(28, 0, 6, 4, 20, 1), ArtPart(40, 0, 3, 4, 30, 0)};
    // The min keeps resize from adding default parts: 9 still gives four, 2 keeps the first two,
    // and 0 leaves the frame there but empty.
    word.resize(std::min(wordParts, word.size()));
    frames[316] = std::move(word);
    return frames;
}

FSpriteSheet MakeMenuSheet(std::size_t wordParts)
{
    FSpriteSheet sheet;
    sheet.Frames = MakeMenuSheetFrames(wordParts);
    return sheet;
}

FBytes BuildMenuSheetFile(std::size_t wordParts)
{
    return BuildSpriteSheetFile(MakeMenuSheetFrames(wordParts));
}

FVramImage MakeMenuArtImage()
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(MenuArtPageX);
    image.Y = static_cast<std::uint16_t>(MenuArtPageY);
    image.Width = ArtUnitsWide;
    image.Height = ArtRows;
    // Unit 17 is 0x1000 + 0x0357 + 0x0110 = 0x1467. The last, n = 191, is 0xFF47, so the sum stays
    // within 16 bits and all 192 units differ.
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(ArtUnitsWide * ArtRows); ++n)
        image.Units.push_back(static_cast<std::uint16_t>(0x1000 * (n % 16) + 0x0357 + 0x10 * n));
    return image;
}

FVramImage MakeMenuClutImage(const std::array<std::uint16_t, 16>& colours)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(MenuArtClutX);
    image.Y = static_cast<std::uint16_t>(MenuArtClutY);
    image.Width = 16;
    image.Height = 1;
    image.Units.assign(colours.begin(), colours.end());
    return image;
}

std::array<std::uint16_t, 16> MenuFixtureClut()
{
    // Sixteen different values, so a colour read from a wrong index shows.
    return {0x0000, 0x0421, 0x0C63, 0x7C00, 0x03E0, 0x2108, 0x001F, 0x4210,
            0x0842, 0x7FFF, 0x1084, 0x0001, 0x18C6, 0x5294, 0x6318, 0x739C};
}

std::vector<FVramImage> MakeMenuImages()
{
    return {MakeMenuArtImage(), MakeMenuClutImage(MenuFixtureClut())};
}

void SetMenuTableWord(FMenuModuleTables& tables, std::size_t k, std::int32_t value)
{
    // Unsigned bits make the shifts plain for negative values too: -10 is stored as F6 FF FF FF.
    // The checked at() throws when word k lies past the table's end.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t b = 0; b < 4; ++b)
        tables.Bytes.at(4 * k + b) = static_cast<std::uint8_t>(bits >> (8 * b));
}

FMenuModuleTables MakeMenuSheetTables()
{
    FMenuModuleTables tables;
    // The x positions grow by uneven steps (100, 101, 104, 109, up to 200) and the y positions
    // fall by 3 (50 down to 20), so a swapped or shifted word gives a different number.
    for (std::int32_t k = 0; k <= 10; ++k)
    {
        SetMenuTableWord(tables, static_cast<std::size_t>(k), 100 + k * k);
        SetMenuTableWord(tables, static_cast<std::size_t>(11 + k), 50 - 3 * k);
    }
    for (std::int32_t k = 0; k < 6; ++k)
        SetMenuTableWord(tables, static_cast<std::size_t>(22 + k), 10 + k);
    SetMenuTableWord(tables, 110, 30);
    SetMenuTableWord(tables, 111, 31);
    return tables;
}

FBytes MakeSaveIconTim(const std::array<std::uint16_t, 16>& colours, const std::vector<std::uint8_t>& indices)
{
    FTimPicture picture;
    picture.BitsPerPixel = 4;
    picture.Width = 16;
    picture.Height = 16;
    picture.Pixels = indices;
    // Without given indices the 16 pixels of a row run 0 to 15, so a column shows its own palette
    // index. Given indices are taken as they are, row by row, and should number 256.
    if (picture.Pixels.empty())
        for (std::size_t n = 0; n < 256; ++n)
            picture.Pixels.push_back(static_cast<std::uint8_t>(n % 16));
    picture.Palette.assign(colours.begin(), colours.end());
    picture.X = 640;
    picture.Y = 0;
    picture.ClutX = 0;
    picture.ClutY = 480;
    return WriteTimPicture(picture);
}

std::array<std::uint16_t, 16> SaveIconFixtureColours()
{
    // Only colour 14 has its top bit set; a reader that loses bit 15 turns it into colour 0's
    // value.
    return {0x0000, 0x0001, 0x0020, 0x0400, 0x001F, 0x03E0, 0x7C00, 0x4210,
            0x1234, 0x2345, 0x3456, 0x5678, 0x6789, 0x0C63, 0x8000, 0x7FFF};
}

FBytes BuildSaveIconFile(const FBytes& tim)
{
    FBytes padded = tim;
    // Rounds the size up to a multiple of 8 with zero bytes before packing: 13 becomes 16, while
    // 16 stays 16.
    padded.resize((padded.size() + 7) / 8 * 8, 0);
    const std::array<FBytes, 1> sections = {PackForDisc(padded)};
    return BuildSectionedFile(sections);
}

} // namespace Varnoth::Test
