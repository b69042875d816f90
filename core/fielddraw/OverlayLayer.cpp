// The screen overlay layer.

#include "core/fielddraw/OverlayLayer.h"

#include "core/field/FieldState.h"
#include "core/fielddraw/MessageWindowDrawing.h"

namespace Varnoth
{

std::uint32_t BuildOverlayLayer(const FFieldState&, const FFieldDrawingTables&, std::uint8_t, FFieldLayer& out,
                                const FInstrumentQuads*, const std::array<std::array<std::int16_t, 2>, 4>*,
                                std::vector<FOverlayExtra>* buttonPictures)
{
    out.clear();
    if (buttonPictures != nullptr)
        buttonPictures->clear();
    return 0;
}

void DrawPictureBlend(const FFieldState&, std::uint8_t, FFieldLayer&) {}

} // namespace Varnoth
