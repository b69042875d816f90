/*
 * Each check takes a pack that has already been read and only looks at it. The battle model check
 * hands its two packs to the model and motion checks, and the model check passes its textures on
 * to the texture check. Every rule ends in the same abort, so the first broken one stops the run.
 */
#pragma once

// What the gear fuzz targets check of every pack that reads: its counts, offsets and texels agree with
// its bytes and with each other. A failed check aborts, which libFuzzer reports.

#include "core/gear/BattleModel.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/GearMotionPack.h"
#include "core/gear/SectionContainer.h"

#include <cstdlib>

namespace Varnoth
{

inline void FuzzCheck(bool condition)
{
    // Unlike assert, this test stays in builds that define NDEBUG.
    if (!condition)
        std::abort();
}

inline void CheckGearTextures(const std::vector<FModelTexture>& textures)
{
    for (const FModelTexture& texture : textures)
    {
        // Widening before the multiplication keeps large sides from wrapping; a side of zero or
        // less demands an empty texel list.
        const std::uint64_t texels = texture.Width > 0 && texture.Height > 0
                                         ? std::uint64_t(texture.Width) * std::uint64_t(texture.Height)
                                         : 0;
        FuzzCheck(texture.Texels.size() == texels);
    }
}

inline void CheckGearModelPack(const FGearModelPack& pack)
{
    CheckGearTextures(pack.Textures);
    FuzzCheck(!pack.Skeleton.empty() && pack.Skeleton.size() <= MaxGearSkeletonEntries);
    for (std::size_t i = 0; i < pack.Skeleton.size(); ++i)
    {
        const std::uint16_t part = GearSkeletonPart(pack.Skeleton[i]);
        const std::uint16_t parent = GearSkeletonParent(pack.Skeleton[i]);
        FuzzCheck(part == 0xFFFF || part < pack.Parts.size());
        // A parent must come earlier in the list, which rules out cycles: entry 2 may name 0 or 1,
        // and entry 0 can only have no parent.
        FuzzCheck(parent == GearNoParent || parent < i);
    }
    FuzzCheck(pack.ClothDescriptions.size() == pack.Header.ClothCount);
    FuzzCheck(pack.ClothMeshes.size() == pack.Header.ClothCount);
    for (const FGearClothDescription& cloth : pack.ClothDescriptions)
        FuzzCheck(cloth.Spheres.size() ==
                  static_cast<std::size_t>(cloth.SphereCount > 0 ? cloth.SphereCount : 0));
    for (const FGearClothMesh& mesh : pack.ClothMeshes)
    {
        FuzzCheck(mesh.Anchors.size() == mesh.StrandLengths.size());
        // Strands of 3 and 2 segments need exactly 5 lengths and 5 values.
        std::uint64_t sum = 0;
        for (const std::uint16_t length : mesh.StrandLengths)
            sum += length;
        FuzzCheck(sum == mesh.SegmentLengths.size() && sum == mesh.SegmentValues.size());
    }
}

inline void CheckGearMotionPack(const FGearMotionPack& pack)
{
    const std::uint64_t size = pack.Bytes.size();
    for (const std::vector<std::uint32_t>* entries : {&pack.ScriptTable, &pack.Bank, &pack.SoundEntries})
    {
        // The emptiness test must precede the read of ScriptTable[0] below.
        FuzzCheck(!entries->empty() && entries->size() <= MaxGearSections);
        // An offset equal to the size, just past the last byte, is allowed.
        for (const std::uint32_t offset : *entries)
            FuzzCheck(offset <= size);
    }
    FuzzCheck(pack.SoundEntries.size() >= 3 && pack.OwnerSlot == -1);
    FuzzCheck(pack.BankPosition == pack.ScriptTable[0] && pack.ScriptTablePosition <= size);
    FuzzCheck(pack.HasSoundEffects == (pack.SoundStart != pack.SoundEnd));
    // Tries one index beyond each end: with 3 records, -1 and 3 must give nothing.
    for (std::int64_t n = -1; n <= static_cast<std::int64_t>(pack.Bank.size()); ++n)
        FuzzCheck(pack.RecordOffset(n).has_value() ==
                  (n >= 0 && n < static_cast<std::int64_t>(pack.Bank.size())));
    // The last entry starts no script: a table of 3 answers for 0 and 1 only.
    for (std::int64_t n = -1; n < static_cast<std::int64_t>(pack.ScriptTable.size()); ++n)
        FuzzCheck(pack.ScriptOffset(n).has_value() ==
                  (n >= 0 && n + 1 < static_cast<std::int64_t>(pack.ScriptTable.size())));
}

inline void CheckBattleModel(const FBattleModel& model)
{
    CheckGearModelPack(model.ModelPack);
    CheckGearMotionPack(model.MotionPack);
    FuzzCheck(!model.Variant && !model.Partner);
}

} // namespace Varnoth
