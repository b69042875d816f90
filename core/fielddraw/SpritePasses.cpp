// The sprites of a frame: the sprite actors' sprites and spawned children as the frame step hands them
// over, the scenery pass, the sprites' shift into a turned view, the sky band and the shadows.

#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"

namespace Varnoth
{

void FFieldDrawing::DrawActorSprite(std::int32_t, FSprite&, const FSpriteDrawRecord&) {}

void FFieldDrawing::AddSpriteChild(const FSpriteChildRecord&) {}

void DrawSceneryPass(FFieldDrawing&, FFieldState&, std::uint8_t, const FFieldView&, FFieldFrameBuffer&) {}

void ShiftSpritesIntoView(FFieldDrawing&, const FFixedTransform&, const FFieldView&, FFieldFrameBuffer&) {}

void MakeSpriteDrawContext(FBackdropBand& band, const FFieldState&, const FFieldView&)
{
    band = FBackdropBand{};
}

void DrawSpriteShadows(FFieldDrawing&, FFieldSession&, const FFieldView&, FFieldFrameBuffer&) {}

} // namespace Varnoth
