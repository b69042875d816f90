// Feeds the variant archive reader whole archives: a variant that reads either has parts with both packs
// and no textures, or textures alone.

#include "fuzz/GearFuzzing.h"

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const TResult<FGearVariantParts> variant = ParseGearVariantParts(FByteSpan(data, size));
    if (!variant)
        return 0;
    if (variant->Parts.empty())
    {
        FuzzCheck(!variant->ModelPack && !variant->MotionPack);
        CheckGearTextures(variant->Textures);
        return 0;
    }
    FuzzCheck(variant->ModelPack && variant->MotionPack && variant->Textures.empty());
    FuzzCheck(8 * variant->Parts.size() + 4 <= size);
    CheckGearModelPack(*variant->ModelPack);
    CheckGearMotionPack(*variant->MotionPack);
    return 0;
}
