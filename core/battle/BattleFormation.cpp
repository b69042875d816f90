/*
 * Fills a packed formation byte by byte through its mutable view.
 */
#include "core/battle/BattleFormation.h"

namespace Varnoth
{

FBattleFormation CopyFormationRecord(FByteSpan kernelRecord) noexcept
{
    FBattleFormation formation;
    const FMutableByteSpan out = formation.Record();
    for (std::size_t i = 0; i < FBattleFormation::Bytes; ++i)
    {
        // Index 6 reads byte 6, index 7 reads byte 8.
        const std::size_t from = i < 7 ? i : i + 1;
        // A 20-byte record leaves out[19] onward zero.
        out[i] = from < kernelRecord.size() ? kernelRecord[from] : std::uint8_t{0};
    }
    return formation;
}

} // namespace Varnoth
