// The frame's draw order: everything drawn in 3-D merged by depth.

#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"

namespace Varnoth
{

void BuildDrawOrder(FFieldDrawing&, FFieldFrameBuffer& frame)
{
    frame.DrawOrder.clear();
}

} // namespace Varnoth
