// The frame's passes that draw nothing yet: the gear draw list and the moon glow fix.

#include "core/fielddraw/FieldPasses.h"

namespace Varnoth
{

FOptionalError BuildGearDrawList(FFieldDrawing&, FFieldSession&, bool, FFieldFrameBuffer&)
{
    return {};
}

void ApplyMoonGlowFix(std::int32_t, FVram&) {}

} // namespace Varnoth
