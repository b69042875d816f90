// The field screen's lights, colours, clip, fog, fades, sky backdrop, scenery drift and video-memory copies and fills.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterLightingOpcodes(FFieldOpcodeRegistry& registry)
{
    static_cast<void>(registry);
}

} // namespace Varnoth
