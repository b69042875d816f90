#pragma once

// The player's button pictures in the game's pictures. The game draws its own pad's buttons (Triangle,
// Circle, Cross, Square, the shoulder buttons, Start, Select, the d-pad); a picture builder shows the
// buttons of the player's controller or keyboard instead, through its own glyph cache:
// - FindButtonPictures moves the packets of the four face buttons so that their arrangement matches the
//   player's controller, before the draw list is built;
// - ApplyGlyphCodes re-textures the built primitives that carry a glyph code with the player's picture of
//   that button, a named picture or a picture of the caller's sprite sheet;
// - ReplaceButtonPictures cuts the game's button picture out of a textured quad (a button inside a line
//   of text) and puts the player's picture in its place, shifting what follows on the line.
// Pictures that do not lie in the game's video memory are packed into the cache's glyph video memory
// (texture source 1 of the primitives), which the picture builder follows into a glyph FVramTexture.
// Game thread only; one cache per picture builder, living as long as it.

#include "Private/Rendering/VramTexture.h"
#include "core/graphics/GpuPacket.h"
#include "core/graphics/ScreenDrawList.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/graphics/Vram.h"
#include "core/input/GlyphNames.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth
{

class FSpriteSheet;

// The glyph video memory holds eight pages of 256 x 256 texels, four across and two down.
inline constexpr std::int32_t GlyphPageSize = 256;
inline constexpr std::int32_t GlyphPageCount = 8;
inline constexpr std::size_t ButtonPictureSlots = 18;

// Slot keys besides the glyph-code masks: a named button (button number | 0x1000) and the d-pad.
inline constexpr std::uint16_t NamedButtonKey = 0x1000;
inline constexpr std::uint16_t DPadButtonKey = 0x1100;

// A picture packed into the glyph video memory.
struct FPlacedGlyphPicture
{
    std::uint8_t Kind = 0; // the glyph style it was drawn in
    std::string Name;
    std::uint8_t SizeVariant = 0; // an EGlyphPictureKind: 0 square 24 x 24, 1 wide 32 x 18
    std::int32_t PageX = 0;       // the page's column and row in video-memory units: 0, 256, 512, 768
    std::int32_t PageY = 0;       // and 0, 256
    std::int32_t X = 0;           // within the page
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint8_t FromImage = 0; // made from a sprite-sheet image, which Identity names
    std::uint64_t Identity = 0;
};

// A button's picture as the glyph source gave it.
struct FButtonPictureEntry
{
    std::uint16_t Key = 0; // a glyph-code mask, button | NamedButtonKey, or DPadButtonKey
    std::uint8_t Kind = 0; // an EGlyphStyle; 2 (PlayStation) is the game's own pad
    std::string Name;
    std::uint32_t Stamp = 0; // the d-pad slot: the revision + 1 its name was made for
};

// A picture of the caller's sprite sheet that stands for a game-pad button name at a glyph argument.
struct FNamedGlyphFrame
{
    std::uint8_t GlyphArgument = 0;
    std::string_view Name;
    std::int32_t Frame = 0;
};

struct FButtonGlyphCache
{
    FVram Vram; // the glyph video memory

    // Shelf packing of the pages.
    std::int32_t Page = 0;
    std::int32_t ShelfY = 0;
    std::int32_t ShelfX = 0;
    std::int32_t ShelfHeight = 0;
    std::vector<FPlacedGlyphPicture> Pictures; // never removed

    std::array<FButtonPictureEntry, ButtonPictureSlots> ButtonPictures{};
    std::int32_t ButtonPictureCount = 0;
    std::uint8_t FaceButtonSwap = 0;
    // The glyph source the button pictures were filled from and its revision.
    const IButtonGlyphs* Style = nullptr;
    std::int32_t StyleRevision = 0;

    // Scratch of ReplaceButtonPictures.
    std::vector<FButtonPictureRecord> SortedRecords;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> InsertedCounts; // (primitive, primitives added)
    // Of a primitive cut before: where what is left of it begins, from its left edge (negative: nothing
    // is left).
    std::vector<std::pair<std::uint32_t, float>> Remainders;
    std::vector<FScreenPrimitive> NewPrimitives;
};

// The glyph source without a style: empty pictures (kind 0, no names), revision 0.
const IButtonGlyphs& EmptyButtonGlyphs() noexcept;

// The names of the buttons: 0 "Select", 3 "Start", 8 "L2", 9 "R2", 10 "L1", 11 "R1", 12 "Triangle", 13
// "Circle", 14 "Cross", 15 "Square"; empty for the others.
std::string_view ButtonName(int button) noexcept;

// The named-frame tables of the battle and field pictures, by the face-button swap.
std::span<const FNamedGlyphFrame> BattleGlyphFrames(bool faceSwap) noexcept;
std::span<const FNamedGlyphFrame> FieldGlyphFrames(bool faceSwap) noexcept;

// A change of the swap empties the button pictures.
void SetFaceButtonSwap(FButtonGlyphCache& cache, bool swap);

// The slot of the key, filled from the style (null: EmptyButtonGlyphs) for the button when missing; a new
// style or revision empties the slots first. Once all 18 are full, the last is reused for each new key.
// The reference holds until the next call.
FButtonPictureEntry& GetButtonPicture(FButtonGlyphCache& cache, std::uint16_t key, int button,
                                      const IButtonGlyphs* style);
// The d-pad's slot: for the keyboard the names of up, left, down and right joined by "|", else the
// style's name of up cut at its first "_".
FButtonPictureEntry& GetDPadPicture(FButtonGlyphCache& cache, const IButtonGlyphs* style);

// The placed picture of that kind, name and size variant, drawn and placed when missing; null when it
// cannot be placed. The pointer holds until the next placement.
const FPlacedGlyphPicture* FindGlyphPicture(FButtonGlyphCache& cache, std::uint8_t kind,
                                            std::string_view name, std::uint8_t sizeVariant);
// Packs a picture of width x height texels (row by row) into the glyph video memory; null (nothing
// placed) for an empty picture, one wider or higher than a page, texels too few, or no room left.
FPlacedGlyphPicture* PlaceGlyphPicture(FButtonGlyphCache& cache, std::int32_t width, std::int32_t height,
                                       std::span<const std::uint16_t> texels);

// Maps the quad's texels onto (x, y, width, height): the vertices at the smallest u and v get x and y,
// the others x + width and y + height. The texel bounds are dropped.
void SetQuadTexels(FScreenPrimitive& primitive, float x, float y, float width, float height) noexcept;
// Scales the vertex positions about their mean.
void ScaleQuadAboutCentre(FScreenPrimitive& primitive, float sx, float sy) noexcept;

// Re-textures the textured primitives that the records name: codes below 256 a pad-button mask, 256-511
// a named picture (code - 256), from 512 the sprite sheet's picture (code - 512). Kind-2 pictures found
// in the named-frame table show the last part of that sheet frame. Records naming no textured primitive,
// unknown codes and empty names change nothing.
void ApplyGlyphCodes(FButtonGlyphCache& cache, std::span<FScreenPrimitive> primitives,
                     std::span<const FGlyphCodeRecord> records, const IButtonGlyphs* style,
                     const FSpriteSheet* sheet, std::span<const FNamedGlyphFrame> namedFrames,
                     std::span<const FSettingsRowItem> namedPictures);

// Cuts each record's button out of its primitive and puts the style's picture there, shifting what
// follows on its line. The index map (one entry per primitive, made the list's length first) gets -1 for
// the new primitives; the counter grows by the primitives added below it. Records whose indices lie
// outside the list change nothing.
void ReplaceButtonPictures(FButtonGlyphCache& cache, std::vector<FScreenPrimitive>& primitives,
                           std::span<const FButtonPictureRecord> records, const IButtonGlyphs* style,
                           std::vector<std::int32_t>* indexMap, std::uint32_t* counter);

// Moves the packets of the face buttons (FaceButtonTag) so that their arrangement matches the style's;
// changes nothing unless that is a clean exchange that makes no two pictures overlap.
void FindButtonPictures(FButtonGlyphCache& cache, std::span<FGpuPacket> packets, const IButtonGlyphs* style);

// A built list's button pictures (the arena's picture builder): with a glyph source and records, the
// replacement, then the glyph video memory followed into the texture.
void ApplyButtonPicturesToList(FButtonGlyphCache& cache, std::vector<FScreenPrimitive>& list,
                               std::span<const FButtonPictureRecord> records, const IButtonGlyphs* style,
                               FVramTexture& glyphVram);

// A picture's button pictures (the field's picture builder): the picture first drops its glyph texture;
// with a glyph source and records, the replacement with the picture's match map (null when it has no
// previous list) and split index; when that changed the list, the glyph video memory is followed into
// the builder's texture, which the picture then holds. True when the list changed.
bool ApplyButtonPicturesToPicture(FButtonGlyphCache& cache, std::vector<FScreenPrimitive>& list,
                                  std::vector<std::int32_t>* matchMap, std::uint32_t& splitIndex,
                                  std::span<const FButtonPictureRecord> records, const IButtonGlyphs* style,
                                  const std::shared_ptr<FVramTexture>& glyphVram,
                                  std::shared_ptr<FVramTexture>& pictureGlyphVram);

} // namespace Varnoth
