// Map changes and doors: the requests to leave for another map, the door walks and the leader's walk to a
// point.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterMapChangeOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
