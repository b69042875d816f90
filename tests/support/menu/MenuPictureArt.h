#pragma once

// Art for the menus' picture tests: a small 4-bit texture page with window frames, a cursor and digits,
// sheet frames that point at it, the text planes' palettes and a fixed-width message font, so that a
// painted draw list shows real texels. Nothing of the game is used: every texel is drawn here.
//
// Use:
//   FMenuPictureArt art;                        // the fixture's menu data with the art's frames
//   harness.Services.MenuData = &art.Data;      // before opening the menu
//   harness.Services.Font = &MenuPictureFont(); // text drawn with the test glyphs
//   ... in the flow, before drawing: UploadMenuPictureArt(menu);
//   ... after the frame:
//   EXPECT_FALSE(CompareMenuPicture(harness.Host(), VARNOTH_REVIEWED_PICTURES, "name", testing::TempDir()));
//
// The page lies at VRAM (MenuArtPageX, MenuArtPageY), 64 units (256 texels) by 160 rows, its 16 colours at
// (MenuArtClutX, MenuArtClutY). Texels (u, v) in the page:
//   digits 0-9        8 x 8 at (8 d, 0): white on clear               sheet frames 0-9
//   cursor            16 x 16 at (0, 16): a gold arrow pointing right  sheet frame 264 (and 347)
//   page dots         8 x 8 at (16, 32) a pale dot, (24, 32) a gold one,
//                     (32, 32) and (40, 32) white arrows left and right sheet frames 277, 290, 356, 357
//   window corner     16 x 16 at (0, 96): the bottom-left corner; every corner frame shows it, the
//                     window's corner quads turn it the right way      sheet frames 253, 255, 258, 260
//   left bar          8 x 8 at (0, 112) the end, (8, 112) the middle   sheet frames 261, 262
//   window edges      where the window frame reads them: top u 0-7 and bottom u 8-15 by v 132-147, left
//                     u 16-31 by v 132-139, right u 16-31 by v 140-147 (the pages of sheet frames 254,
//                     259, 256, 257 are this page)
// Text planes: palettes at (0, 465) (plane 0, 0x7440) and (16, 465) (plane 1, 0x7441), and the same two at
// row 448, show a text's value 1 white, 2 a dark shadow and 3 grey; every other bit pair clear.

#include "core/base/Result.h"
#include "core/formats/TimImage.h"
#include "core/menu/MenuData.h"
#include "core/text/MesFont.h"
#include "tests/support/base/ProgramFolder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{
class FMenuBase;
class FMenuHost;
} // namespace Varnoth

namespace Varnoth::Test
{

inline constexpr std::uint16_t MenuArtPageX = 896;
inline constexpr std::uint16_t MenuArtPageY = 256;
inline constexpr std::int16_t MenuArtPageUnits = 64;
inline constexpr std::int16_t MenuArtPageRows = 160;
inline constexpr std::uint16_t MenuArtClutX = 0;
inline constexpr std::uint16_t MenuArtClutY = 496;

// Console colours of the art's palette by index (0 clear).
namespace MenuArtColour
{
inline constexpr std::uint16_t Clear = 0x0000;
inline constexpr std::uint16_t Shadow = 0x1842;    // index 1
inline constexpr std::uint16_t Frame = 0x4884;     // index 2: dark blue
inline constexpr std::uint16_t Highlight = 0x7F9C; // index 3: pale blue-white
inline constexpr std::uint16_t Gold = 0x131F;      // index 4
inline constexpr std::uint16_t White = 0x7FFF;     // index 5
} // namespace MenuArtColour

// A 4-bit picture of `width` x `height` texels (width a multiple of 4) for VRAM (x, y) that a test paints;
// every texel starts at 0 and a texel outside the picture is not painted.
class FMenuArtTexels
{
  public:
    FMenuArtTexels(std::uint16_t x, std::uint16_t y, std::int32_t width, std::int32_t height);

    // Sets the texel to the index (its low 4 bits).
    void Set(std::int32_t u, std::int32_t v, std::uint8_t index);
    // Adds the index's bits to the texel (the two text planes share texels).
    void Add(std::int32_t u, std::int32_t v, std::uint8_t index);
    // A glyph of five rows of three bits (bit 2 the left column) at (u, v), each bit a `size` x `size`
    // block, set or added.
    void Glyph(const std::array<std::uint8_t, 5>& rows, std::int32_t u, std::int32_t v, std::int32_t size,
               std::uint8_t index, bool add);
    FVramImage ToImage() const;

  private:
    std::uint16_t X = 0;
    std::uint16_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Texels;
};

// A 16-colour palette row of 16 x 1 units at (x, y).
FVramImage MenuArtPalette(std::uint16_t x, std::uint16_t y, const std::array<std::uint16_t, 16>& colours);
// A 4-bit part of the art's page at (u, v), placed at its frame's origin.
FSheetPart MenuArtPart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height);
// Makes the part the whole of the sheet frame (a frame number outside the sheet's range is a test's fault).
void PutMenuArtFrame(FMenuData& data, std::int32_t frame, const FSheetPart& part);

// The art's VRAM images: the page's palette, the page, and the text planes' palettes (rows 465 and 448).
std::vector<FVramImage> MakeMenuPictureImages();

// The fixture's menu data (MenuDataFixture.h) with the art's sheet frames put in place and the art's
// images added to Images; menu texts "Menu 0", "Menu 1", ... unless `texts` are given.
struct FMenuPictureArt
{
    explicit FMenuPictureArt(const std::vector<std::string>& texts = {});
    FMenuData Data;
};

// Writes MakeMenuPictureImages into the menu's VRAM (tag MenuImages).
void UploadMenuPictureArt(FMenuBase& menu);

// A fixed-width message font of the test glyphs (FontFixtures.h), made once.
const FMesFont& MenuPictureFont();

// Paints the host's draw list over its VRAM into a 320 x 224 picture (cleared to a dark green) and
// compares it with `folder`/`name`.png (CompareWithReviewedPicture; on a difference the pictures go to
// `temporaryFolder`, the test's own).
FOptionalError CompareMenuPicture(const FMenuHost& host, const std::filesystem::path& folder,
                                  const std::string& name, const std::filesystem::path& temporaryFolder);

} // namespace Varnoth::Test
