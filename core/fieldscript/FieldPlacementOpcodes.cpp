// Where the current actor stands: placements on the walkmesh and off it, heights, movement bounds, jumps and
// straight moves.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterPlacementOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
