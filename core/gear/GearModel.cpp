/*
 * Turns a gear model number into its two parsed packs: the number picks two neighbouring file
 * records, both files are read, then each pack is parsed. The first step that fails ends the load
 * with an error naming the model, so a caller gets both packs or none.
 */
#include "core/gear/GearModel.h"

#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"

namespace Varnoth
{

TResult<FGearModel> LoadGearModel(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t model)
{
    if (model < 0 || model >= GearModelCount)
        return MakeError("there is no gear model ", model);
    // Model 3, for example, has its motion pack in file 1728 and its model pack in file 1729.
    const std::int32_t motionFile = GearModelFirstFile + 2 * model;
    const FDiscFileRecord* motionRecord = index.Find(GearModelDirectory, motionFile);
    const FDiscFileRecord* modelRecord = index.Find(GearModelDirectory, motionFile + 1);
    if (!motionRecord || motionRecord->Size < 1 || !modelRecord || modelRecord->Size < 1)
        return MakeError("gear model ", model, "'s files are not on the disc");
    TResult<FBytes> motionBytes = ReadIndexedFileSectors(disc, *motionRecord);
    TResult<FBytes> modelBytes = ReadIndexedFileSectors(disc, *modelRecord);
    if (!motionBytes || !modelBytes)
        return MakeError("gear model ", model, "'s files cannot be read");

    // The model pack is parsed first, so its fault is the one reported when both packs are bad.
    TResult<FGearModelPack> modelPack = ParseGearModelPack(*modelBytes);
    if (!modelPack)
        return MakeError("gear model ", model, ": ", modelPack.Error());
    TResult<FGearMotionPack> motionPack = ParseGearMotionPack(std::move(*motionBytes));
    if (!motionPack)
        return MakeError("gear model ", model, ": ", motionPack.Error());
    return FGearModel{std::move(*modelPack), std::move(*motionPack)};
}

} // namespace Varnoth
