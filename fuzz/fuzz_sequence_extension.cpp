// Feeds the sequence extension reader whole files: an extension that reads keeps the whole file as its
// motion pack, and its six sound offsets are the pack's sound sections 0, 1, 1, 2, 4 and 5.

#include "core/gear/SceneModels.h"
#include "fuzz/GearFuzzing.h"

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const TResult<FSequenceExtension> extension = ParseSequenceExtension(FByteSpan(data, size));
    if (!extension)
        return 0;
    const FGearMotionPack& pack = extension->MotionPack;
    FuzzCheck(pack.Bytes.size() == size);
    CheckGearMotionPack(pack);
    const std::vector<std::uint32_t>& s = pack.SoundEntries;
    FuzzCheck(s.size() >= 6);
    FuzzCheck(extension->SoundOffsets == (std::array<std::uint32_t, 6>{s[0], s[1], s[1], s[2], s[4], s[5]}));
    return 0;
}
