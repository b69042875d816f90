#pragma once

// The passes of a drawn frame after the session's step, each called at its place in FFieldDrawing::DrawFrame
// and filling its members of the frame buffer: the scenery, the sprites' shift into a turned view, the sky
// band, the shadows, the gear draw list, the particles, the draw order, the compass, the message and
// overlay layer, the message windows' text in video memory and the moon glow fix. A pass that draws
// nothing yet leaves its members empty.

#include "core/base/Result.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldView.h"

#include <cstdint>

namespace Varnoth
{

class FFieldDrawing;
class FFieldSession;
struct FFieldState;
class FVram;
struct FBackdropBand;

void DrawSceneryPass(FFieldDrawing& drawing, FFieldState& state, std::uint8_t culling, const FFieldView& view,
                     FFieldFrameBuffer& frame);
void ShiftSpritesIntoView(FFieldDrawing& drawing, const FFixedTransform& cameraView, const FFieldView& view,
                          FFieldFrameBuffer& frame);
// The frame's sky band (the default band until the band is drawn).
void MakeSpriteDrawContext(FBackdropBand& band, const FFieldState& state, const FFieldView& view);
void DrawSpriteShadows(FFieldDrawing& drawing, FFieldSession& session, const FFieldView& view,
                       FFieldFrameBuffer& frame);
FOptionalError BuildGearDrawList(FFieldDrawing& drawing, FFieldSession& session, bool keep, FFieldFrameBuffer& frame);
FOptionalError DrawParticlePass(FFieldDrawing& drawing, FFieldSession& session, const FFieldView& view,
                                FFieldFrameBuffer& frame);
void BuildDrawOrder(FFieldDrawing& drawing, FFieldFrameBuffer& frame);
void DrawCompassInstrument(FFieldDrawing& drawing, FFieldSession& session, const FFieldView& view,
                           FFieldFrameBuffer& frame);
void FillLayer(FFieldDrawing& drawing, FFieldSession& session, bool mapChangeFrame, FFieldFrameBuffer& frame);
void WriteMessageTextToVram(FFieldDrawing& drawing, FFieldState& state);
void ApplyMoonGlowFix(std::int32_t map, FVram& vram);

} // namespace Varnoth
