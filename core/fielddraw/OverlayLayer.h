#pragma once

// Everything the field draws flat over its picture, as screen primitives in painter's order: the cockpit
// instruments, the compass, the message windows, the fades, the high-resolution still, the script's screen
// markers, the menu fade, the picture blend of dissolves and map changes, the map picture and the pause
// picture. The layer pass builds it once a frame outside map-change frames.

#include "core/field/FieldDrawingTables.h"
#include "core/fielddraw/FieldFrameBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FFieldState;

// Builds the layer for the phase draw mode and returns how many of its primitives lie below the picture
// blend. The instrument quads, the windows' offsets (x, y) and the button pictures may each be absent.
std::uint32_t BuildOverlayLayer(const FFieldState& state, const FFieldDrawingTables& tables, std::uint8_t drawMode,
                                FFieldLayer& out, const FInstrumentQuads* instrument,
                                const std::array<std::array<std::int16_t, 2>, 4>* windowOffsets,
                                std::vector<FOverlayExtra>* buttonPictures);

// The captured picture at video memory x 704 to 1023, y 256 to 479, blended at the level.
void DrawPictureBlend(const FFieldState& state, std::uint8_t level, FFieldLayer& out);

} // namespace Varnoth
