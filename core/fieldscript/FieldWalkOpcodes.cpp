// Walks on the walkmesh: to a point, by an offset, toward an actor or in a direction, over frames.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterWalkOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
