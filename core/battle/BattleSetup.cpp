/*
 * Fills the formation part of the set-up record and answers for the battle speed choice, whose
 * factor and label come from one table row and so always agree.
 */
#include "core/battle/BattleSetup.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

struct FBattleSpeedRow
{
    std::uint32_t Factor;
    std::string_view Label;
};

constexpr std::array<FBattleSpeedRow, 3> BattleSpeeds = {{{1, ""}, {2, "2x"}, {4, "4x"}}};

const FBattleSpeedRow& BattleSpeedRow(std::uint8_t index) noexcept
{
    return index < BattleSpeeds.size() ? BattleSpeeds[index] : BattleSpeeds[0];
}

} // namespace

void FBattleSetup::SetFormation(FByteSpan record) noexcept
{
    const std::size_t count = std::min(record.size(), FormationBytes);
    // A record of 20 bytes leaves bytes 20 to 31 zero, so nothing of an earlier formation remains.
    std::copy_n(record.begin(), count, Data.begin());
    std::fill(Data.begin() + static_cast<std::ptrdiff_t>(count), Data.begin() + FormationBytes,
              std::uint8_t{0});
}

std::uint32_t BattleSpeedFactor(std::uint8_t index) noexcept
{
    return BattleSpeedRow(index).Factor;
}

std::string_view BattleSpeedLabel(std::uint8_t index) noexcept
{
    return BattleSpeedRow(index).Label;
}

std::uint8_t StepChoiceIndex(std::uint8_t current, std::uint16_t pressed) noexcept
{
    const int up = (pressed >> 11) & 1;
    const int down = (pressed >> 10) & 1;
    // Both buttons together cancel out, and pressing up at 2 stays at 2.
    return static_cast<std::uint8_t>(std::clamp(int{current} + up - down, 0, 2));
}

} // namespace Varnoth
