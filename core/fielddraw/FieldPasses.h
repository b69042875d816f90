#pragma once

// The passes of a drawn frame after the session's step, each called at its place in FFieldDrawing::DrawFrame
// and filling its members of the frame buffer: the scenery posed by its actors, the sprites' shift into a
// turned view, the sky band, the shadows, the gear draw list, the particles, the draw order, the compass,
// the message and overlay layer and the moon glow fix. The sprites themselves come in during the step
// (FFieldDrawing::DrawActorSprite and AddSpriteChild).

#include "core/base/Result.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldView.h"

#include <cstdint>

namespace Varnoth
{

class FFieldDrawing;
class FFieldSession;
struct FFieldState;
struct FParticleEffect;
class FVram;
struct FBackdropBand;

// The map's scenery posed by the actors its parts are bound to, drawn under the view.
void DrawSceneryPass(FFieldDrawing& drawing, FFieldState& state, std::uint8_t culling, const FFieldView& view,
                     FFieldFrameBuffer& frame);
// Moves every sprite from the field camera's view 0 into the frame's view, without turning it.
void ShiftSpritesIntoView(FFieldDrawing& drawing, const FFixedTransform& cameraView, const FFieldView& view,
                          FFieldFrameBuffer& frame);
// The frame's sky band: the screen's band when it is on and the screen is not faded for a return, else
// the default band.
void MakeSpriteDrawContext(FBackdropBand& band, const FFieldState& state, const FFieldView& view);
// A shadow under every sprite actor that stands on a floor that shows one.
void DrawSpriteShadows(FFieldDrawing& drawing, FFieldSession& session, const FFieldView& view,
                       FFieldFrameBuffer& frame);
// The field's gear models and the gear performers' model sets into the frame's gear model list under the
// view; `keep` is the culling setting "in_range". A build's fault comes back unchanged, and the list's key
// is then not brought up to the frame.
FOptionalError BuildGearDrawList(FFieldDrawing& drawing, FFieldSession& session, bool keep,
                                 const FFieldView& view, FFieldFrameBuffer& frame);

// The field's particle effects as textured quads; "particle effect " i " draws picture " w ", past the
// table the field reads it from" for a picture number outside the table.
FOptionalError DrawParticles(FFieldDrawing& drawing, FFieldState& state, const FFieldView& view,
                             FFieldFrameBuffer& frame);
// Where a gear's particle effect sits on the gear's drawn model: the offset from the particles' own
// place to the nearest vertex, when the gear performers draw the effect's owner.
struct FParticleAnchor
{
    std::array<std::int32_t, 3> Offset{};
    bool Found = false;
};
FParticleAnchor GearParticleAnchor(const FFieldDrawing& drawing, const FParticleEffect& effect,
                                   const FFieldView& view, const FFieldFrameBuffer& frame);

// Merges scenery, sprite parts, particle quads, the sky band, gear model entries and sprite model quads
// by depth into the frame's draw order.
void BuildDrawOrder(FFieldDrawing& drawing, FFieldFrameBuffer& frame);

// The compass instrument's 25 quads under the view's derived views 4 and 5 (none while it is hidden).
void DrawCompassInstrument(std::int16_t hudAngle, bool hudVisible, const FCompassLayout& layout,
                           const FFieldView& view, FInstrumentQuads& instrument);

// The frame's draw area, screen wave, blend values and its message and overlay layer.
void FillLayer(FFieldDrawing& drawing, FFieldSession& session, bool mapChangeFrame, FFieldFrameBuffer& frame);
// Moves a speech window that follows its actor to where the actor shows under a turned view, once per
// opening of the window.
void AnchorWindowsToView(FFieldDrawing& drawing, const FFieldState& state, const FFieldView& view);

void ApplyMoonGlowFix(std::int32_t map, FVram& vram);

} // namespace Varnoth
