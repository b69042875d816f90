#pragma once

// A battle program's tables for tests of the attack input and the command ring, written at their places
// in the packed record: the combo patterns, the technique rows, the after-attack wait table, the plain
// attack animations, the gear technique bytes and the command masks. A new builder's program names no
// pattern, no technique and no gear technique (their bytes 255); everything else is 0.

#include "core/battle/BattleProgram.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Varnoth::Test
{

class FBattleProgramBuilder
{
  public:
    static constexpr std::size_t AnimationsAt = 523;     // three per previous animation 0-7
    static constexpr std::size_t GearTechniquesAt = 547; // 15 bytes

    FBattleProgramBuilder();

    // Pattern i (0-12): the presses, 255 after them. Past a table: std::out_of_range.
    FBattleProgramBuilder& Combo(std::size_t pattern, std::initializer_list<std::uint8_t> presses);
    // Character c's technique for pattern i (row c of the 23-byte rows, byte i).
    FBattleProgramBuilder& Technique(std::size_t character, std::size_t pattern, std::uint8_t technique);
    // The wait table's byte for the points at the start of the turn and the points left.
    FBattleProgramBuilder& AfterAttackWait(std::size_t pointsAtStart, std::size_t pointsLeft,
                                           std::uint8_t value);
    // The plain attack animation after animation `previous` (0-7) for a press costing 1-3.
    FBattleProgramBuilder& BasicAttack(std::size_t previous, std::size_t cost, std::uint8_t animation);
    // Gear technique byte i (0-14).
    FBattleProgramBuilder& GearTechnique(std::size_t i, std::uint8_t technique);
    // Command mask k (0-15).
    FBattleProgramBuilder& CommandMask(std::size_t k, std::uint16_t mask);

    const FBattleProgram& Program() const noexcept { return Data; }

  private:
    void Put(std::size_t at, std::uint8_t value);

    FBattleProgram Data;
};

} // namespace Varnoth::Test
