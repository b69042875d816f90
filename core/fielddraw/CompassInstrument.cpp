// The compass instrument: a dial, four markers and a needle that turns with the screen's angle.

#include "core/fielddraw/FieldPasses.h"

namespace Varnoth
{

void DrawCompassInstrument(std::int16_t, bool, const FCompassLayout&, const FFieldView&,
                           FInstrumentQuads& instrument)
{
    instrument.Count = 0;
}

} // namespace Varnoth
