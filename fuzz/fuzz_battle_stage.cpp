// Feeds the stage layout's accessors any places: the first 836 bytes of the input are the layout (zeros
// where it ends early), the rest 32-bit numbers taken three at a time as entries, variants and steps.
// Every accessor answers exactly when its place lies inside the layout, and then with the layout's bytes.

#include "core/battle/BattleStage.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPoint(const FBattleStageLayout& layout, const std::optional<FStagePoint>& point,
                std::uint64_t offset)
{
    Check(point.has_value() == RangeInside(FBattleStageLayout::Bytes, offset, 4));
    if (point)
        Check(point->X == LoadI16Le(layout.Record().data() + offset) &&
              point->Z == LoadI16Le(layout.Record().data() + offset + 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FBattleStageLayout layout;
    const std::size_t taken = std::min<std::size_t>(size, FBattleStageLayout::Bytes);
    std::copy_n(data, taken, layout.Record().begin());
    const FByteSpan rest(data + taken, size - taken);

    for (std::size_t at = 0; at + 12 <= rest.size(); at += 12)
    {
        const std::uint32_t a = LoadU32Le(rest.data() + at);
        const std::uint32_t b = LoadU32Le(rest.data() + at + 4);
        const std::uint32_t c = LoadU32Le(rest.data() + at + 8);
        for (const std::uint32_t e : {a, a & 0x7F, b & 0x7F})
            for (const std::uint32_t v : {b, b & 0x7F, c & 0x7F})
            {
                CheckPoint(layout, layout.GetPlacementPair(e), 4 * std::uint64_t{e});
                CheckPoint(layout, layout.GetPartyVariantPlacement(e, v), 4 + 4 * (8 * std::uint64_t{e} + v));
                CheckPoint(layout, layout.GetEnemyVariantPlacement(e, v),
                           16 + 4 * (8 * std::uint64_t{e} + v));
                CheckPoint(layout, layout.GetPartyPlacement(e), 256 + 8 * std::uint64_t{e});
                CheckPoint(layout, layout.GetEnemyPlacement(e), 260 + 8 * std::uint64_t{e});
                const std::uint64_t cell = 320 + 64 * std::uint64_t{e} + 8 * std::uint64_t{v} + (c & 0xFF);
                const std::optional<std::uint8_t> value = layout.GetStageCell(e, v, c & 0xFF);
                Check(value.has_value() == (cell < FBattleStageLayout::Bytes));
                if (value)
                    Check(*value == layout.Record()[cell]);
                (void)layout.GetStageCell(e, v, c);
            }
        (void)layout.AdjustmentByte(a);
    }
    return 0;
}
