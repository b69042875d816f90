// Feeds arbitrary bytes to the PPF reader as a patch file, then applies the patch to every sector its
// index names (and a few it does not): nothing may crash, read out of bounds or loop forever.

#include "core/base/ByteSource.h"
#include "core/disc/PpfPatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

// A patch either applies or says why it did not.
void CheckApplied(const FOptionalError& error)
{
    if (error && error->What().empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FBytes bytes(data, data + size);
    auto patch = OpenPpfPatch(std::make_unique<FMemoryByteSource>(bytes),
                              std::make_unique<FMemoryByteSource>(bytes), "fuzz.ppf");
    if (!patch)
        return 0;
    FBytes sector(2352, 0);
    const FPpfSectorIndex& index = (*patch)->Index.get();
    std::size_t applied = 0;
    for (const FPpfSectorEntry& entry : index.Entries)
    {
        if (++applied > 64)
            break;
        CheckApplied(ApplyPpfPatches(**patch, entry.Sector, sector));
        CheckApplied(ApplyPpfPatches(**patch, entry.Sector, FMutableByteSpan(sector).first(100)));
    }
    CheckApplied(ApplyPpfPatches(**patch, 0, sector));
    CheckApplied(ApplyPpfPatches(**patch, 0xFFFFFFFFu, sector));
    return 0;
}
