#pragma once

// The Menu sprite sheet's new frames 512 to 535 and the save icon. The main Menu gains an options
// command and moves some of the game's command pictures within its layout, so while the menu data loads
// the sheet gets copies of the game's frames moved by the layout's distances (the first pass, right after
// the main tables are read) and three frames (512, 514, 521) that show the options command's word. The
// second pass, once every picture is read, keeps the word composed from the disc's own art when that art
// is known, else rebuilds it from frame 316 when that is known, else draws "Options" with the message
// font into a picture of the sheet.
//
// With T the main tables read as signed words: 512 the word at (-85, 49), 513 frame 271 moved by
// (-10, -16), 514 the word at (-145, -71), 515 + i and 518 + i frames T[22 + 2i] and T[23 + 2i] moved by
// (T[i+1] - T[i], T[i+12] - T[i+11]), 521 the word at (T[1] - T[0] - 85, T[12] - T[11] + 49), 522 and 523
// frames T[110] and T[111] moved by (T[10] - T[9], T[21] - T[20]), 526 frame 284 moved by (-10, -16),
// 528 + i frame T[22 + 2i] + 13 (the highlighted form) and 535 frame T[110] + 13 moved as their plain
// forms. A frame the sheet lacks gives an empty frame. The sheet edits never fail.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/formats/TimImage.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuCatalogue.h"
#include "core/menu/MenuModuleTables.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FMesFont;

// The frames the edits read and write.
namespace MenuSheetFrames
{
inline constexpr std::int32_t WordSource = 316;  // the art the word is made of
inline constexpr std::int32_t WordEnding = 299;  // its part 0 ends the word and gives its colours
inline constexpr std::int32_t OptionsWord = 512; // the options word in the command list
inline constexpr std::int32_t OptionsWordTop = 514;
inline constexpr std::int32_t OptionsWordMoved = 521;
inline constexpr std::int32_t Highlighted = 13; // frame F + 13 is frame F highlighted
} // namespace MenuSheetFrames

// Four parts: frame 316's part 2 at (x, y), its part 0 at (x + 6, y + 2), its part 1 at (x + 11, y) and
// frame 299's part 0 with U + 26 and Width 6 at (x + 30, y); empty when frame 316 has fewer than 3 parts
// or frame 299 has none.
std::vector<FSheetPart> ComposeOptionsWord(const FSpriteSheet& sheet, std::int32_t x, std::int32_t y);

// The 4-bit colour indices the parts show, a byte each, part by part and row by row, each texel from the
// last image that holds it. Empty when a part's mode word (Depth) is not 0, when a texel lies in no image,
// or once the texels rendered pass those of a whole video memory (1,024 x 512 words of four indices),
// which no known art comes near.
FBytes RenderPartIndices(std::span<const FSheetPart> parts, std::span<const FVramImage> images);

// {0, bright, dark, bright} from the 16 CLUT colours of frame 299's part 0 (each from the last image that
// holds it, missing and 0 colours skipped): bright the largest sum of the three 5-bit components, dark
// the smallest, the first on ties; 0xFFFF and 0x8000 without frame 299 or any usable colour.
std::array<std::uint16_t, 4> PickWordColours(const FSpriteSheet& sheet, std::span<const FVramImage> images);

// A copy of the parts moved so that their smallest X becomes x and their smallest Y becomes y.
std::vector<FSheetPart> MoveParts(std::span<const FSheetPart> parts, std::int32_t x, std::int32_t y);

// The first pass, right after the main tables are read.
void EditMenuSheet(FSpriteSheet& sheet, const FMenuModuleTables& tables);

// The second pass, each step tried only when the one before gave false. True when the word composed from
// the disc's art renders to the catalogue's digest C.
bool HasComposedOptionsWord(const FSpriteSheet& sheet, std::span<const FVramImage> images,
                            const FMenuCatalogue& catalogue);
// Frame 316 whole (digest D1), then its first three parts (digest D2): the first that matches becomes
// frames 512, 514 and 521, moved to their places.
bool ApplyKnownOptionsFrames(FSpriteSheet& sheet, const FMenuModuleTables& tables,
                             std::span<const FVramImage> images, const FMenuCatalogue& catalogue);
// "Options" drawn with the font in PickWordColours' colours into a new picture of the sheet, shown by
// one part each in frames 512, 514 and 521; false (nothing changed) when the sheet takes no more
// pictures.
bool DrawOptionsWord(FSpriteSheet& sheet, const FMenuModuleTables& tables, const FMesFont& font,
                     std::span<const FVramImage> images);

// The save icon as the save store shows it: 16 x 16 pixels of RGBA, rows top to bottom.
using FSaveIconPixels = std::array<std::uint8_t, 1024>;

// From section 1 of Menu file 1: "the disc lacks the Menu's files", the disc's own texts, "the save icon
// cannot be read: " + the section reader's text, "the save icon is not a 16-colour TIM of 16 x 16
// pixels".
TResult<FSaveIconPixels> ReadSaveIcon(const FIso9660& disc, const FDiscFileIndex& index);
// The same from the icon's TIM bytes (the section's content).
TResult<FSaveIconPixels> DecodeSaveIcon(FByteSpan tim);

} // namespace Varnoth
