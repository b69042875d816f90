// The current actor's body: sprites, the placeholder, the field's gears, texture sets and extra animations.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterActorBodyOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
