// The frame's passes that draw nothing yet: each leaves its members of the frame buffer empty.

#include "core/fielddraw/FieldPasses.h"

namespace Varnoth
{

void DrawSceneryPass(FFieldDrawing&, FFieldState&, std::uint8_t, const FFieldView&, FFieldFrameBuffer&) {}

void ShiftSpritesIntoView(FFieldDrawing&, const FFixedTransform&, const FFieldView&, FFieldFrameBuffer&) {}

void MakeSpriteDrawContext(FBackdropBand& band, const FFieldState&, const FFieldView&)
{
    band = FBackdropBand{};
}

void DrawSpriteShadows(FFieldDrawing&, FFieldSession&, const FFieldView&, FFieldFrameBuffer&) {}

FOptionalError BuildGearDrawList(FFieldDrawing&, FFieldSession&, bool, FFieldFrameBuffer&)
{
    return {};
}

FOptionalError DrawParticlePass(FFieldDrawing&, FFieldSession&, const FFieldView&, FFieldFrameBuffer&)
{
    return {};
}

void BuildDrawOrder(FFieldDrawing&, FFieldFrameBuffer&) {}

void DrawCompassInstrument(FFieldDrawing&, FFieldSession&, const FFieldView&, FFieldFrameBuffer&) {}

void FillLayer(FFieldDrawing&, FFieldSession&, bool, FFieldFrameBuffer&) {}

void WriteMessageTextToVram(FFieldDrawing&, FFieldState&) {}

void ApplyMoonGlowFix(std::int32_t, FVram&) {}

} // namespace Varnoth
