/*
 * Reads the arctangent table out of the boot executable as signed 16-bit values, low byte first,
 * and returns an error unless the view has exactly the table's length.
 */
#include "core/base/Bytes.h"
#include "core/disc/BootExecutable.h"
#include "core/graphics/FixedAngle.h"

namespace Varnoth
{

TResult<FArctangentTable> ReadArctangentTable(const FBootExecutable& executable)
{
    const FByteSpan bytes = executable.View(ArctangentTableAddress, ArctangentTableBytes);
    if (bytes.size() != ArctangentTableBytes)
        return MakeError("the executable holds no arctangent table");
    FArctangentTable table{};
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = LoadI16Le(bytes.data() + 2 * k);
    return table;
}

} // namespace Varnoth
