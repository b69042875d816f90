// The party: actors bound to party slots and characters, members joining and leaving with their sprite files,
// the party's gears parked, boarded and left, and the party sprites' signals.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterPartyOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
