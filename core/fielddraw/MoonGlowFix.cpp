// The moon glow fix of two maps' textures.

#include "core/fielddraw/FieldPasses.h"
#include "core/graphics/Vram.h"

namespace Varnoth
{

void ApplyMoonGlowFix(std::int32_t, FVram&) {}

} // namespace Varnoth
