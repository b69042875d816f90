// Feeds arbitrary bytes to the field archive's parser. An archive that parses holds what its header says:
// as many definitions as the actor count, each section as long as its size word, and slot flags that follow
// the slot entries' words.

#include "core/field/FieldArchive.h"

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

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan bytes(data, size);
    const TResult<FFieldArchive> archive = ParseFieldArchive(bytes);
    if (!archive)
        return 0;
    Check(size >= FieldArchiveHeaderBytes);
    Check(archive->ActorDefinitions.size() == LoadU16Le(data + FieldArchiveLayout::ActorCount));
    for (std::size_t k = 0; k < FieldArchiveSectionCount; ++k)
    {
        Check(archive->Sections[k].size() == LoadU32Le(data + FieldArchiveLayout::SectionSizes + 4 * k));
        Check(LoadU32Le(data + FieldArchiveLayout::SectionOffsets + 4 * k) < size);
    }
    for (std::size_t slot = 0; slot < FieldSpriteSlotCount; ++slot)
        Check(archive->SlotPlacements[slot].ImagesInArchive == (LoadU16Le(data + 8 * slot + 6) == 0));
    return 0;
}
