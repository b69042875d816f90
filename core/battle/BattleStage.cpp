/*
 * Reads a stage's layout from the disc and answers lookups in it. ReadBattleStage checks the stage
 * number against the file index before it reads, then copies the layout out of the file; the
 * getters turn their numbers into a byte offset, which is checked before any byte is read.
 */
#include "core/battle/BattleStage.h"

#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"

#include <algorithm>

namespace Varnoth
{

std::optional<FStagePoint> FBattleStageLayout::PointAt(std::uint64_t offset) const noexcept
{
    // All four bytes must fit: a point at 832 ends with the layout, one at 833 is refused.
    if (!RangeInside(Bytes, offset, 4))
        return std::nullopt;
    return FStagePoint{LoadI16Le(Data.data() + offset), LoadI16Le(Data.data() + offset + 2)};
}

std::optional<FStagePoint> FBattleStageLayout::GetPlacementPair(std::uint32_t k) const noexcept
{
    return PointAt(4 * std::uint64_t{k});
}

std::optional<FStagePoint> FBattleStageLayout::GetPartyVariantPlacement(std::uint32_t entry,
                                                                        std::uint32_t variant) const noexcept
{
    // Widened to 64 bits so that a huge entry cannot wrap round to a valid offset. Entry 2,
    // variant 3 lies at 4 + 4 * 19 = 80.
    return PointAt(4 + 4 * (8 * std::uint64_t{entry} + variant));
}

std::optional<FStagePoint> FBattleStageLayout::GetEnemyVariantPlacement(std::uint32_t entry,
                                                                        std::uint32_t variant) const noexcept
{
    // Rows are 32 bytes apart, as for the party, and interleave with its rows: entry 0, variant 0
    // is byte 16, just after party variants 0-2.
    return PointAt(16 + 4 * (8 * std::uint64_t{entry} + variant));
}

std::optional<FStagePoint> FBattleStageLayout::GetPartyPlacement(std::uint32_t entry) const noexcept
{
    return PointAt(256 + 8 * std::uint64_t{entry});
}

std::optional<FStagePoint> FBattleStageLayout::GetEnemyPlacement(std::uint32_t entry) const noexcept
{
    return PointAt(260 + 8 * std::uint64_t{entry});
}

std::optional<std::uint8_t> FBattleStageLayout::GetStageCell(std::uint32_t from, std::uint32_t to,
                                                             std::uint32_t step) const noexcept
{
    // From 1 to 2, step 3 is 320 + 64 + 16 + 3 = 403.
    const std::uint64_t offset = 320 + 64 * std::uint64_t{from} + 8 * std::uint64_t{to} + step;
    if (offset >= Bytes)
        return std::nullopt;
    return Data[offset];
}

std::int64_t CountBattleStages(const FDiscFileIndex& index) noexcept
{
    const FDiscFileRecord* record = index.Find(BattleStageDirectory, BattleStageCountFile);
    if (!record || record->Size >= 0)
        return 0;
    // Widened before the negation, then halved: a size of -7 gives 3.
    return -static_cast<std::int64_t>(record->Size) / 2;
}

TResult<FBattleStageLayout> ReadBattleStage(const FIso9660& disc, const FDiscFileIndex& index,
                                            std::int32_t stage)
{
    // Without a count record the count is 0, so every stage is refused here.
    if (stage < 0 || stage >= CountBattleStages(index))
        return MakeError("the disc has no battle stage ", stage);
    TResult<FBytes> file = ReadGameFile(disc, index, BattleStageDirectory, 2 * std::int64_t{stage} + 7);
    if (!file)
        return std::move(file).Error();
    // Must come before the copy, which checks no length itself; bytes past the layout are ignored.
    if (file->size() < FBattleStageLayout::MinimumFileBytes)
        return FError("a battle stage's layout file is too short");
    FBattleStageLayout layout;
    std::copy_n(file->begin() + FBattleStageLayout::FileOffset, FBattleStageLayout::Bytes,
                layout.Record().begin());
    return layout;
}

} // namespace Varnoth
