#pragma once

// Growth tables made up for the experience rules' tests: character rows on the learning table's layout
// (the technique requirements, and the technique levels at 256 as its learnable entries) with the HP,
// stat and point targets, the stage levels, the gear links and the ether levels laid over them, then the
// experience needed per level.

#include "core/base/Bytes.h"
#include "tests/support/state/StateFixtures.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

struct FTestGrowthRow
{
    // Requirements of techniques 0-12; Learnable holds the technique levels (255 from the last given on).
    FTestLearningRecord Learning;
    std::uint16_t HpTarget99 = 0;
    std::uint16_t HpTarget200 = 0;
    // Per stat 0-5: the targets at level 99 and at level 200.
    std::array<std::array<std::uint8_t, 2>, 6> StatTargets{};
    std::uint8_t PointsTarget99 = 0;
    std::uint8_t PointsTarget200 = 0;
    std::array<std::uint8_t, 3> StageLevels{};
    // Written as given, then 255 (technique links, 9 bytes), 0 (ether links, 13) and 255 (ether levels, 12).
    std::vector<std::uint8_t> GearTechniqueLinks;
    std::vector<std::uint8_t> GearEtherLinks;
    std::vector<std::uint8_t> EtherLevels;
};

// The rows given (at most eleven), zero rows up to eleven, then levelRequirements[i] as the experience from
// level i + 1 to i + 2 at 2,988 + 4 (i + 1); at least 2,992 bytes.
FBytes BuildGrowthTable(std::span<const FTestGrowthRow> rows,
                        std::span<const std::uint32_t> levelRequirements);

} // namespace Varnoth::Test
