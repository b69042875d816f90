// The field message windows' drawing.

#include "core/fielddraw/MessageWindowDrawing.h"

#include "core/field/FieldState.h"
#include "core/graphics/Vram.h"

namespace Varnoth
{

FWindowOrder OrderMessageWindows(std::span<const FFieldMessageWindow, FieldMessageWindowCount>) noexcept
{
    return {};
}

void DrawMessageWindow(FWindowDrawContext&, std::int32_t) {}

void DrawMessageWindowText(FWindowDrawContext&, std::int32_t) {}

void WriteMessageTextToVram(const FFieldState&, const FFieldDrawingTables&, FVram&) {}

void DrawTiledPicture(const FTableRectangle&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const FTiledPictureTexture&, std::int32_t, FFieldLayer&)
{
}

} // namespace Varnoth
