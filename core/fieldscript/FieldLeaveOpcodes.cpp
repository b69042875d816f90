// Battles, the arena's battling mode, the world map and other game programs, with the world-map words of the
// game state.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterLeaveOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
