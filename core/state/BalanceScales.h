#pragma once

// Small rules that several game modes share: the balance settings' scaling of encounter values and battle
// rewards, and how a character's status words change its values. They hold no state.

#include <cstdint>

namespace Varnoth
{

// An encounter value by "balance.encounters" (its low byte counts): 1 "quarter" four times the value,
// 2 "half" twice (both products wrap in 32 bits), 4 "double" half of it (truncated toward zero) but at
// least 1; 0 "none", 3 "original" and any other option leave it as it is.
std::int32_t ScaleEncounterValue(std::int32_t value, std::int32_t option) noexcept;

// A battle's experience or money by "balance.experience" or "balance.gold" (their low byte counts):
// options 1 to 4 multiply by 1.5, 2, 3 and 4 (the reward times 3, 4, 6 or 8 halved, rounding down) and
// saturate at 0xFFFFFFFF; 0 leaves the reward as it is, and so do options of 5 and above (their
// multiplier of 2 halved).
std::uint32_t ScaleBattleReward(std::uint32_t reward, std::int32_t option) noexcept;

// The power made of two stat bytes: their product in 16 bits, doubled (wrapping in 16 bits) when the first
// status word has 0x2000, then seven tenths of it when the second has 0x100, and thirteen tenths when the
// second has 0x200. The tenths read the 16-bit value as signed and truncate toward zero, so a product
// above 32,767 turns negative there; thirteen tenths are returned in full 32 bits, everything else as the
// 16-bit value taken unsigned.
std::int32_t ApplyStatusToPower(std::uint8_t first, std::uint8_t second, std::uint16_t firstStatus,
                                std::uint16_t secondStatus) noexcept;

// The stat byte doubled (modulo 256) when the first status word has 0x2000, then halved rounding up when
// the second has 0x4000: 200 doubled is 144, 7 halved is 4, and both make 200 into 72.
std::uint8_t ApplyStatusToStat(std::uint8_t value, std::uint16_t first, std::uint16_t second) noexcept;

} // namespace Varnoth
