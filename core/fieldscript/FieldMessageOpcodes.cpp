// Message windows: opening, waiting, choices, closing and the window settings.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterMessageOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
