// The screen wave, line scrolls, texture scrolls of actor models and screen markers.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterScreenEffectOpcodes(FFieldOpcodeRegistry& registry)
{
    static_cast<void>(registry);
}

} // namespace Varnoth
