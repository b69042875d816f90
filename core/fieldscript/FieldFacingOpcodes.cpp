// Facing and turning: to eight-way direction codes, relative to the camera, by eighths, toward another
// actor, at random; and the facing read back.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterFacingOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
