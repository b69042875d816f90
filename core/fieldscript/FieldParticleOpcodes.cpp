// Particle effects built in the field's scratch effect and spawned for actors.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterParticleOpcodes(FFieldOpcodeRegistry& registry)
{
    static_cast<void>(registry);
}

} // namespace Varnoth
