#pragma once

// A rules state for tests of single rules: the state on the heap with its own generator seed, game state
// and recording show linked, and helpers that place combatants in slots (from a record or from a 368-byte
// source record), in or out of their gears. Nothing else of a battle is set up.

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "tests/support/battle/RecordingBattleShow.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Varnoth::Test
{

class FRulesFixture
{
  public:
    explicit FRulesFixture(std::uint32_t seed = 1);
    FRulesFixture(const FRulesFixture&) = delete;
    FRulesFixture& operator=(const FRulesFixture&) = delete;

    FBattleRulesState& Rules() noexcept { return *State; }
    FBattleRulesState* operator->() noexcept { return State.get(); }

    // The combatant in the slot, present, its character the slot's own number (enemies type 0).
    FCombatant& Place(std::uint8_t slot, const FCombatant& combatant = {});
    FCombatant& PlaceFromSource(std::uint8_t slot, FByteSpan source);
    // Bit 7 of Extra16's third byte, and the slot's in-gear byte.
    void SetInGear(std::uint8_t slot, bool inGear);
    void LinkShow() noexcept { State->Show = &Show; }
    // Sets the release byte, or battle switch i, of the fix switches.
    void SetReleaseByte(std::uint8_t value);
    void SetBattleSwitch(std::size_t i, std::uint8_t value);

    std::uint32_t Seed;
    FGameState Game;
    std::array<std::uint16_t, FGameRecord::ScriptWordCount> ScriptWords{};
    FRecordingBattleShow Show;

  private:
    std::unique_ptr<FBattleRulesState> State;
};

// One draw's wanted r mod 100, from Low to High.
struct FRoll
{
    std::uint32_t Low = 0;
    std::uint32_t High = 99;
};
constexpr FRoll Exactly(std::uint32_t r)
{
    return {r, r};
}
constexpr FRoll Above(std::uint32_t r)
{
    return {r + 1, 99};
}

// The first seed from 1 whose draws give the rolls in order; one whose first draw gives r mod 100 =
// wanted.
std::uint32_t SeedRolling(const std::vector<FRoll>& rolls);
std::uint32_t SeedDrawing(std::uint32_t wanted);

// Seven bytes as the combo input and the technique chain keep them: the values given, then 255 (empty);
// values past the seventh are dropped.
std::array<std::uint8_t, 7> SevenBytes(std::initializer_list<std::uint8_t> values);

// The status words by their word-property numbers 2 to 11 (Char124 words 0 to 9).
std::uint16_t& StatusWordProperty(FCombatant& c, std::size_t property);

} // namespace Varnoth::Test
