// Feeds the motion pack reader whole packs: every pack that reads keeps its bytes, and every offset it
// gives (its tables' entries, records and scripts by number) lies inside them.

#include "fuzz/GearFuzzing.h"

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const TResult<FGearMotionPack> pack = ParseGearMotionPack(FBytes(data, data + size));
    if (pack)
    {
        FuzzCheck(pack->Bytes.size() == size);
        CheckGearMotionPack(*pack);
    }
    return 0;
}
