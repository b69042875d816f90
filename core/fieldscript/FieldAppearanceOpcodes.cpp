// The actors' orientation and appearance: model rotations and scales, tints, draw modes, sprite blends,
// hidden sprites and turn speeds.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterAppearanceOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
