// Music and sound effects: songs, their track commands, effects on channel pairs and the instrument banks.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterSoundOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
