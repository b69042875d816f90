#pragma once

// A field as a player sees it, for the tests of the field's pictures on the way to the window: the small
// scene fixture's scenery brought close to the camera (part 0's textured quad up and to the left, half
// under its semi-transparent red triangle, its seam holding its corner where it lies; part 1's shaded
// triangle up and to the right), a walker's sprite on its anchor between them, and a message
// window at the foot of the screen (a light frame, a blue panel, and one line of text, "PRESS [] TO GO
// ON", as a single textured quad) with one button-picture record on the line where the game draws its
// own button, so that a controller of another style gets its picture cut into the line. The field is
// answered by a fake query over the fixture's own records; its glyph source is an Xbox controller.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/graphics/DrawList.h"
#include "core/graphics/Vram.h"
#include "tests/support/Private/Screens/FakeButtonGlyphs.h"
#include "tests/support/fielddraw/FakeFieldPictureQuery.h"

#include <cstdint>
#include <memory>

namespace Varnoth::Test
{

// Where the window lies on the 320 x 224 screen and its colours.
inline constexpr FScreenRect FieldWindowFrame{14, 158, 292, 52};
inline constexpr FScreenRect FieldWindowPanel{16, 160, 288, 48};
inline constexpr FRgb FieldWindowFrameColour{176, 184, 200};
inline constexpr FRgb FieldWindowPanelColour{24, 40, 120};

// The line of text: a quad over FieldTextLine whose texels run from (0, FieldTextRow) of the texture
// page, 8 texels a letter; its letters in palette index FieldTextInk, and the game's own button (a disc
// in FieldTextButtonInk) over the 12 texels from FieldButtonX, everything else index 0 (transparent).
inline constexpr FScreenRect FieldTextLine{32, 176, 136, 12};
inline constexpr std::int32_t FieldTextRow = 64;
inline constexpr std::uint8_t FieldTextInk = 10;
inline constexpr std::uint8_t FieldTextButtonInk = 14;
inline constexpr std::int16_t FieldButtonX = 48;
inline constexpr std::int16_t FieldButtonWidth = 12;
inline constexpr EPadButton FieldButton = EPadButton::Cross;
// The Xbox controller's name of that button.
inline constexpr const char* FieldButtonPicture = "A";

struct FFieldPictureFixture
{
    FSceneryModel Scenery;
    FFieldFrameBuffer Frame;
    FVram Vram;
    FFakeButtonGlyphs Glyphs;
    FFakeFieldPictureQuery Query; // the current frame, the scenery and the video memory above
};

// The fixture, its scenery, sprite and line of text sampling the 4-bit `texture` page and its palette:
// the scenery's quad and the sprite its first 32 x 32 texels, which the caller fills (with the palette),
// the line its rows from FieldTextRow, which the fixture writes. Not to be moved: the query points into it.
std::unique_ptr<FFieldPictureFixture> MakeFieldPictureFixture(const FScreenTextureAttributes& texture);

} // namespace Varnoth::Test
