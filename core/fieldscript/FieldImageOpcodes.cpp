// Images read from the disc, uploaded to video memory, the cockpit HUD picture, the video-memory backup and row fades.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterImageOpcodes(FFieldOpcodeRegistry& registry)
{
    static_cast<void>(registry);
}

} // namespace Varnoth
