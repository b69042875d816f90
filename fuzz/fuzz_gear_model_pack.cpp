// Feeds the model pack reader whole packs: every pack that reads agrees with itself (texels, skeleton
// parents and the bone limit, a description and a mesh per cloth, meshes whose strands add up).

#include "fuzz/GearFuzzing.h"

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const TResult<FGearModelPack> pack = ParseGearModelPack(FByteSpan(data, size));
    if (pack)
        CheckGearModelPack(*pack);
    else
        FuzzCheck(!pack.ErrorText().empty());
    return 0;
}
