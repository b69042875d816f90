// The layer pass: the frame's draw area, screen wave, blend values and its message and overlay layer.

#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/OverlayLayer.h"

namespace Varnoth
{

void FillLayer(FFieldDrawing&, FFieldSession&, bool, FFieldFrameBuffer& frame)
{
    frame.Layer.clear();
    frame.OverlayExtras.clear();
}

void AnchorWindowsToView(FFieldDrawing&, const FFieldState&, const FFieldView&) {}

} // namespace Varnoth
