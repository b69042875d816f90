// Takes arbitrary bytes for a disc image and walks its ISO 9660 tree, then reads every file it lists:
// a hostile image may fail, but never crash, read out of bounds, allocate without bound or loop.
//
// The first byte picks the layout (2,048-byte sectors or raw 2,352-byte sectors); the rest is the image
// from sector 16 on, so that the fuzzer reaches the primary volume descriptor with small inputs.

#include "core/disc/Iso9660.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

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
    if (size == 0)
        return 0;
    const bool raw = (data[0] & 1) != 0;
    const std::uint32_t sectorSize = raw ? FIso9660::RawSectorBytes : FIso9660::UserDataBytes;
    FBytes image(std::size_t{16} * sectorSize, 0);
    image.insert(image.end(), data + 1, data + size);

    const FIso9660 disc(std::make_shared<FMemoryByteSource>(std::move(image)), sectorSize, 0);
    const TResult<FIso9660> tree = disc.ReadDirectoryTree();
    if (!tree)
        return 0;
    Check(disc.GetEntries().empty());

    for (const FIsoEntry& entry : tree->GetEntries())
    {
        // A name finds the first entry of that name, which need not be this one.
        const TResult<FBytes> file = tree->ReadFile(entry.Path);
        const std::string key = NormaliseIsoPath(entry.Path);
        const FIsoEntry* first = &entry;
        for (const FIsoEntry& other : tree->GetEntries())
            if (NormaliseIsoPath(other.Path) == key)
            {
                first = &other;
                break;
            }
        if (file)
            Check(!first->IsDirectory && file->size() == first->Size);
        const TResult<FBytes> part = tree->ReadFileRange(entry, entry.Size / 3, entry.Size / 3);
        if (part)
            Check(part->size() == entry.Size / 3);
    }
    return 0;
}
