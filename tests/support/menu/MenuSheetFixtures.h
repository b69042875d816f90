#pragma once

// Fixtures of the Menu sprite sheet's edits and the save icon: a sheet whose frames 271, 284, 299 and 316
// and the command frames named by a small set of main tables are filled in, the pictures of video memory
// that its word art and word CLUT lie in, the main tables themselves, and the save icon's 4-bit TIM. The
// values are made up so that each part, move and colour can be told apart.

#include "core/base/Bytes.h"
#include "core/formats/TimImage.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuModuleTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// The texture page and CLUT row the word art uses.
inline constexpr std::int16_t MenuArtPageX = 640;
inline constexpr std::int16_t MenuArtPageY = 256;
inline constexpr std::int16_t MenuArtClutX = 0;
inline constexpr std::int16_t MenuArtClutY = 480;
// Frames 0 to MenuSheetFrameCount - 1 exist.
inline constexpr std::int32_t MenuSheetFrameCount = 320;

// Frame N's one part (every frame but 271, 284, 299 and 316): 8 x 8 texels at U N % 256 of the art's
// page, placed at (N, -N).
FSheetPart MenuFixturePart(std::int32_t frame);

// The sheet's frames: MenuFixturePart for every frame, but 271 and 284 with two parts each, 299 one part
// 32 x 2 at V 8 (the word's ending and its CLUT) and 316 four parts of 4 rows at V 0 (U 0 width 5, U 8
// width 19, U 28 width 6, U 40 width 3, placed at X 0, 6, 20 and 30). `wordParts` keeps the first parts
// of frame 316 only.
std::vector<std::vector<FSheetPart>> MakeMenuSheetFrames(std::size_t wordParts = 4);
FSpriteSheet MakeMenuSheet(std::size_t wordParts = 4);
// The same frames as a sheet file.
FBytes BuildMenuSheetFile(std::size_t wordParts = 4);

// The page of the word art: 16 x 12 units at (640, 256), unit n 0x1000 x (n % 16) + 0x0357 + 0x10 n
// (wrapping), every nibble showing where it lies; and the word CLUT, 16 colours at (0, 480).
FVramImage MakeMenuArtImage();
FVramImage MakeMenuClutImage(const std::array<std::uint16_t, 16>& colours);
std::array<std::uint16_t, 16> MenuFixtureClut();
std::vector<FVramImage> MakeMenuImages();

// The main tables' word k set (little-endian, at byte 4k).
void SetMenuTableWord(FMenuModuleTables& tables, std::size_t k, std::int32_t value);
// Small tables: x positions (words 0 to 10) 100 + k x k, y positions (11 to 21) 50 - 3 k, the rows'
// frames (22 to 27) 10 to 15, the last row's (110 and 111) 30 and 31.
FMenuModuleTables MakeMenuSheetTables();

// The save icon's TIM: 4 bits a pixel, 16 x 16 pixels (4 x 16 units) at (640, 0), pixel n index n % 16
// unless given, with the 16 colours of the CLUT at (0, 480).
FBytes MakeSaveIconTim(const std::array<std::uint16_t, 16>& colours,
                       const std::vector<std::uint8_t>& indices = {});
// Colour i is distinct for every i; colour 0 is 0 and colour 15 0x7FFF, 14 0x8000.
std::array<std::uint16_t, 16> SaveIconFixtureColours();
// Menu file 1: a sectioned file whose section 1 is the TIM, packed.
FBytes BuildSaveIconFile(const FBytes& tim);

} // namespace Varnoth::Test
