/*
 * Builds a growth table in layers: the learning records first, then each row's growth fields
 * written over them, then the level requirements after the rows. Integers wider than a byte go in
 * little-endian, and input too long for its place throws.
 */
#include "tests/support/battle/GrowthTableWriter.h"

#include "core/battle/GrowthTable.h"

#include <algorithm>
#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

namespace Layout = GrowthTableLayout;

// Fills exactly length bytes. With length 9 and filler 255, {3, 4} becomes 3, 4 and seven bytes of
// 255.
void PutList(FBytes& table, std::uint64_t at, const std::vector<std::uint8_t>& values, std::size_t length,
             std::uint8_t filler)
{
    // A longer list would run into the bytes after its field.
    if (values.size() > length)
        throw std::invalid_argument("a growth-table list is too long");
    for (std::size_t i = 0; i < length; ++i)
        table[at + i] = i < values.size() ? values[i] : filler;
}

} // namespace

FBytes BuildGrowthTable(std::span<const FTestGrowthRow> rows,
                        std::span<const std::uint32_t> levelRequirements)
{
    if (rows.size() > Layout::RowCount)
        throw std::invalid_argument("a growth table has eleven rows");
    std::vector<FTestLearningRecord> learning;
    for (const FTestGrowthRow& row : rows)
        learning.push_back(row.Learning);
    FBytes table = BuildLearningTable(learning);
    // Bytes added here are zero, and every row offset written below needs the full size first.
    table.resize(Layout::RowBytes * Layout::RowCount, 0);

    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        const FTestGrowthRow& row = rows[r];
        const std::uint64_t base = GrowthRowOffset(r);
        StoreU16Le(table.data() + base + Layout::HpTarget99, row.HpTarget99);
        StoreU16Le(table.data() + base + Layout::HpTarget200, row.HpTarget200);
        for (std::size_t k = 0; k < row.StatTargets.size(); ++k)
        {
            // Targets are interleaved per stat: stat 2 has its level 99 byte at offset 4 and its
            // level 200 byte at 5.
            table[base + Layout::StatTargets + 2 * k] = row.StatTargets[k][0];
            table[base + Layout::StatTargets + 2 * k + 1] = row.StatTargets[k][1];
        }
        table[base + Layout::PointsTarget99] = row.PointsTarget99;
        table[base + Layout::PointsTarget200] = row.PointsTarget200;
        std::copy(row.StageLevels.begin(), row.StageLevels.end(), table.begin() + base + Layout::StageLevels);
        PutList(table, base + Layout::GearTechniqueLinks, row.GearTechniqueLinks, 9, 255);
        PutList(table, base + Layout::GearEtherLinks, row.GearEtherLinks, 13, 0);
        PutList(table, base + Layout::EtherLevels, row.EtherLevels, 12, 255);
    }

    table.resize(
        std::max<std::size_t>(Layout::MinimumBytes, Layout::MinimumBytes + 4 * levelRequirements.size()), 0);
    for (std::size_t i = 0; i < levelRequirements.size(); ++i)
    {
        // Entry 0 of the level table stays unwritten. Two requirements give 3,000 bytes, with the
        // values at 2,992 and 2,996.
        const std::uint64_t at = Layout::LevelTableBase + 4 * (i + 1);
        StoreU32Le(table.data() + at, levelRequirements[i]);
    }
    return table;
}

} // namespace Varnoth::Test
