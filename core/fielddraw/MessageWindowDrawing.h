#pragma once

// The four field message windows drawn the way the console drew them: a translucent box, a frame of eight
// pieces tiled from small pictures through a texture window, the speaker's face, a choice cursor, a wait
// arrow and the text. The text goes into each window's area of video memory once a frame at two bits a
// pixel, two lines to a band of texels (WriteMessageTextToVram); the layer then shows each line as one or
// two textured quads whose palette picks the line's two bits.

#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldMessageWindow.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/text/ButtonNames.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FFieldState;
class FVram;

// What the windows are drawn from and into. Button pictures are collected only when Extras is given (and
// only on the maps whose messages name buttons): each record's Entry is the text quad it lies on, and its
// OwnerValue the layer's primitive count after that line's quads, where the picture goes in painter's
// order.
struct FWindowDrawContext
{
    const FFieldState& State;
    const FFieldDrawingTables& Tables;
    FFieldLayer& Layer;
    std::vector<FOverlayExtra>* Extras = nullptr;
    FButtonLine* Buttons = nullptr; // the button pictures' line scratch, used with Extras
};

// The windows in use, top first: the pinned ones in index order, then the others from the newest.
struct FWindowOrder
{
    std::array<std::uint8_t, FieldMessageWindowCount> Windows{};
    std::uint8_t Count = 0;
};
FWindowOrder OrderMessageWindows(std::span<const FFieldMessageWindow, FieldMessageWindowCount> windows) noexcept;

// Appends window k's box, cursor, face, frame, wait arrow and text to the layer.
void DrawMessageWindow(FWindowDrawContext& context, std::int32_t window);
// The text quads of window k, and its button pictures on the maps that have them.
void DrawMessageWindowText(FWindowDrawContext& context, std::int32_t window);

// Every open window's text into its area of video memory.
void WriteMessageTextToVram(const FFieldState& state, const FFieldDrawingTables& tables, FVram& vram);

// The texture of a tiled picture.
struct FTiledPictureTexture
{
    FScreenTextureAttributes Attributes;
    bool SemiTransparent = false;
};

// A picture of its texture page shown at (x, y) with the current size (tiles past it keep zero width or
// height up to the final size), the way the console repeats a small picture through a texture window.
// Tiles get the interpolation id base OR their number, or 0 without a base. Both sizes are held to the
// screen and a frame piece around it (336 x 240), so a mod's oversized box asks for a bounded number of
// tiles.
void DrawTiledPicture(const FTableRectangle& picture, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, std::int32_t finalWidth, std::int32_t finalHeight,
                      const FTiledPictureTexture& texture, std::int32_t idBase, FFieldLayer& out);

} // namespace Varnoth
