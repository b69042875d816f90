// Reads arbitrary bytes as a save-state file, with the field runtime's snapshot. Inputs of at least 16
// bytes get their CRC fixed up, so the fuzzer reaches the body; a bad file must end as a reason, never a
// crash or an allocation beyond the file. Every accepted state written again reads back equal and writes
// the same bytes.

#include "core/base/Checksums.h"
#include "core/field/FieldSnapshot.h"
#include "core/saves/SaveState.h"

#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FBytes file(data, data + size);
    if (file.size() >= SaveStateHeaderBytes)
        StoreU32Le(file.data() + 12, Crc32(FByteSpan(file).subspan(SaveStateHeaderBytes)));
    const FSaveStateRead read = ReadSaveState(file, &MakeFieldSnapshot);
    if (!read.State)
        return 0;
    Check(read.State->Request.WorldMapData == nullptr);
    const FBytes written = WriteSaveState(*read.State);
    const FSaveStateRead again = ReadSaveState(written, &MakeFieldSnapshot);
    Check(again.State.has_value());
    Check(*again.State == *read.State);
    Check(WriteSaveState(*again.State) == written);
    return 0;
}
