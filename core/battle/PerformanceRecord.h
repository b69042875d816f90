#pragma once

// One action's results as the rules hand them to the show, the battle objects and the HUD: per slot
// (0-10) what happened with its amount, and the turn's running totals after it. The battle's byte-code
// reads these records in the console's 176-byte layout (Amount16 at byte 0, the two spare bytes, Amount32
// at 24, TargetBits 68, ResultKind 70, Actor 81, Total16 82, Total32 104, Total32Kind 148, Wide 159,
// Message 160, Total16Kind 162, Kind 173, then two further bytes); the rules keep the fields.

#include "core/battle/BattleSlots.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FPerformanceRecord
{
    static constexpr std::uint8_t NotInUse = 255;

    std::array<std::int16_t, BattleSlotCount> Amount16{};
    std::array<std::uint8_t, 2> SpareAfterAmount16{};
    std::array<std::int32_t, BattleSlotCount> Amount32{};
    std::uint16_t TargetBits = 0;
    std::array<std::uint8_t, BattleSlotCount> ResultKind{};
    std::uint8_t Actor = 0;
    std::array<std::int16_t, BattleSlotCount> Total16{};
    std::array<std::int32_t, BattleSlotCount> Total32{};
    std::array<std::uint8_t, BattleSlotCount> Total32Kind{};
    std::uint8_t Wide = 0;
    std::uint16_t Message = 0;
    std::array<std::uint8_t, BattleSlotCount> Total16Kind{};
    // Console bytes 173 and 174, a 16-bit 0xFFFF when the record is made.
    std::uint8_t Kind = NotInUse;
    std::uint8_t AfterKind = 0xFF;
    std::uint8_t LastByte = 0;

    friend bool operator==(const FPerformanceRecord&, const FPerformanceRecord&) = default;
};

} // namespace Varnoth
