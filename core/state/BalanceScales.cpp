/*
 * Computes each rule from its arguments alone, with fixed-width helpers that make the wrapping and
 * rounding explicit. The order of the steps matters, since each works on the already narrowed
 * result of the one before.
 */
#include "core/state/BalanceScales.h"

#include "core/base/ConsoleMath.h"
#include "core/base/ConsoleMath64.h"

#include <algorithm>

namespace Varnoth
{

std::int32_t ScaleEncounterValue(std::int32_t value, std::int32_t option) noexcept
{
    switch (option & 0xFF)
    {
    case 1:
        return Mul32(value, 4);
    case 2:
        return Mul32(value, 2);
    case 4:
        // Truncation turns 1 into 0, which the minimum lifts back to 1; a value of 0 or below also
        // becomes 1.
        return std::max(ConsoleDivide(value, 2), 1);
    default:
        return value;
    }
}

std::uint32_t ScaleBattleReward(std::uint32_t reward, std::int32_t option) noexcept
{
    const std::int32_t choice = option & 0xFF;
    if (choice == 0)
        return reward;
    // Twice the real factors, so that 1.5 stays an integer: reward 5 with option 1 is 15, halved
    // to 7.
    static constexpr std::int64_t Multipliers[] = {3, 4, 6, 8};
    const std::int64_t multiplier = choice <= 4 ? Multipliers[choice - 1] : 2;
    return SaturateU32(ShiftRightArithmetic64(std::int64_t{reward} * multiplier, 1));
}

std::int32_t ApplyStatusToPower(std::uint8_t first, std::uint8_t second, std::uint16_t firstStatus,
                                std::uint16_t secondStatus) noexcept
{
    std::int16_t v = Mul16(first, second);
    if ((firstStatus & 0x2000) != 0)
        v = Mul16(v, 2);
    if ((secondStatus & 0x100) != 0)
        v = Wrap16(ConsoleDivide(Mul32(v, 7), 10));
    // Both tenths can apply in turn: 100 × 100 is 10,000, then 7,000, then 9,100.
    if ((secondStatus & 0x200) != 0)
        return ConsoleDivide(Mul32(v, 13), 10);
    return static_cast<std::uint16_t>(v);
}

std::uint8_t ApplyStatusToStat(std::uint8_t value, std::uint16_t first, std::uint16_t second) noexcept
{
    std::uint32_t v = value;
    if ((first & 0x2000) != 0)
        v = (v * 2) & 0xFF;
    if ((second & 0x4000) != 0)
        v = (v + 1) / 2;
    return static_cast<std::uint8_t>(v);
}

} // namespace Varnoth
