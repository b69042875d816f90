// Movies and screen dissolves.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterMovieOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
