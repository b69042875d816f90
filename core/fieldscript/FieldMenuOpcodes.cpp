// Requests for the menus: the main menu, the member change, saves and loads, name entry and the shops.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterMenuOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
