#pragma once

// Everything the field draws flat over its picture, as screen primitives in painter's order: the cockpit
// instruments, the compass, the message windows, the fades, the high-resolution still, the script's screen
// markers, the menu fade, the picture blend of dissolves and map changes, the map picture and the pause
// picture. The layer pass builds it once a frame outside map-change frames.
//
// Every primitive is a four-vertex quad with the quad initialisers' defaults (clip rectangle 0, 0, 1,024,
// 512, interpolation id 0, opaque) except where a builder says otherwise. The fades and the menu fade are
// flat quads over the full-screen rectangle with their own interpolation ids (fade 0 is 1, fade 1 is 2,
// the menu fade 3), so that the picture builder blends their colours from frame to frame; the compass's
// quads carry 0xC0000 + their index. A blend mode is the flat quads' semi-transparency mode and the
// textured quads' texture page blend mode, as on the console.

#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/graphics/ScreenPrimitive.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FFieldState;

// The rectangle of the full-screen quads, larger than any draw area.
inline constexpr FScreenClipRect OverlayFullScreenRect{-8192, -8192, 16704, 16608};

// Builds the layer for the phase draw mode and returns how many of its primitives lie below the picture
// blend. The instrument quads, the windows' offsets (x, y) and the button pictures may each be absent. The
// layer and the button pictures are emptied first and keep their storage.
std::uint32_t BuildOverlayLayer(const FFieldState& state, const FFieldDrawingTables& tables,
                                std::uint8_t drawMode, FFieldLayer& out, const FInstrumentQuads* instrument,
                                const std::array<std::array<std::int16_t, 2>, 4>* windowOffsets,
                                std::vector<FOverlayExtra>* buttonPictures);

// The sub-builders, each appending to the layer.

// Fade entry `fade` (0 the screen fade, 1 the scripts' colour fade) while it is active: its colour over
// the full screen, blended by its mode.
void DrawFadeLayer(const FFieldScreen& screen, std::int32_t fade, FFieldLayer& out);
// The cockpit instruments' shown pieces from the tables' layout (none without a layout), the last piece
// first.
void DrawCockpitHud(const FCockpitInstruments& instruments, const FFieldDrawingTables& tables,
                    FFieldLayer& out);
// The compass instrument's quads in order (at most 25).
void DrawInstrumentQuads(const FInstrumentQuads& instrument, FFieldLayer& out);
// The high-resolution still: five columns of 128 x 224 over 640 pixels, the rightmost first.
void DrawHiResStill(FFieldLayer& out);
// The screen markers placed this tick, the last first: kind 0 large (16 x 16), every other kind small
// (8 x 8). A record of a kind past the 33 colours (only a tampered save holds one) is not drawn.
void DrawScreenMarkers(const FFieldScreen& screen, FFieldLayer& out);
// The captured picture at video memory x 704 to 1023, y 256 to 479, blended at the level, zoomed about
// the screen's centre by the screen's blend zoom.
void DrawPictureBlend(const FFieldState& state, std::uint8_t level, FFieldLayer& out);
// The map picture in three columns and its marker, at the picture's brightness, held to the screen.
void DrawMapPicture(const FFieldScreen& screen, FFieldLayer& out);
// The pause picture where the drawing wrote it for the frame's parity: rows 100 on for an odd frame,
// 356 on for an even one.
void DrawPauseImage(const FPausePicture& picture, std::uint8_t parity, FFieldLayer& out);

} // namespace Varnoth
