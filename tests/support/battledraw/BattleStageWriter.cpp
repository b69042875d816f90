#include "tests/support/battledraw/BattleStageWriter.h"

#include "tests/support/battle/BattleFileWriters.h"

#include <algorithm>

namespace Varnoth::Test
{

FBytes MakeStageRecordBytes(std::uint32_t seed, std::size_t length)
{
    FBytes bytes(std::max(length, FBattleStageRecord::MinimumBytes), 0);
    const FBattleStageLayout layout = MakeTestStageLayout(seed);
    std::copy(layout.Record().begin(), layout.Record().end(), bytes.begin());
    return bytes;
}

FBattleStageRecord MakeStageRecord(FBytes bytes)
{
    FBattleStageRecord record;
    record.Bytes = std::move(bytes);
    return record;
}

void WriteStageI16(FBytes& record, std::size_t offset, std::int16_t value)
{
    StoreU16Le(record.data() + offset, static_cast<std::uint16_t>(value));
}

void WriteStageU32(FBytes& record, std::size_t offset, std::uint32_t value)
{
    StoreU32Le(record.data() + offset, value);
}

void WriteStageColour(FBytes& record, std::size_t offset, const FStageColour& colour)
{
    std::copy(colour.begin(), colour.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

void WriteStageLayer(FBytes& record, std::size_t n, const FStageLayer& layer)
{
    const std::size_t at = FBattleStageRecord::FirstLayer + FBattleStageRecord::LayerBytes * n;
    for (std::size_t i = 0; i < layer.L.size(); ++i)
        WriteStageU32(record, at + 4 * i, static_cast<std::uint32_t>(layer.L[i]));
    for (std::size_t k = 0; k < layer.W.size(); ++k)
        WriteStageI16(record, at + 16 + 2 * k, layer.W[k]);
}

} // namespace Varnoth::Test
