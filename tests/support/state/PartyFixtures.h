#pragma once

// A game state with a party: character records, the gears they pilot, their party records and the item
// lists, written at the state's offsets from values a test chooses. Bytes no member names stay 0, so a
// test that needs one more field writes it into the record spans below.

#include "core/base/Bytes.h"
#include "core/state/GameState.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth::Test
{

struct FTestMember
{
    std::uint8_t Character = 0;
    std::uint8_t Gear = 255; // the gear piloted (character byte +160), 255 none
    std::uint16_t Hp = 0;
    std::uint16_t HpMax = 0;
    std::uint16_t Ep = 0;
    std::uint16_t EpMax = 0;
    std::array<std::uint8_t, 10> Stats{}; // character bytes +88 to +97 (+90 the speed)
    std::uint8_t Level = 1;               // +98
    std::uint8_t SecondLevel = 1;         // +99
    // The gear's record: 32-bit HP at +96 and its maximum at +100, fuel at +56 and its maximum at +58.
    std::uint32_t GearHp = 0;
    std::uint32_t GearHpMax = 0;
    std::uint16_t Fuel = 0;
    std::uint16_t FuelMax = 0;
    std::uint8_t GearSpeed = 0; // gear byte +152
    // The party record: word +2 the learned ethers, word +4 the rank and level bits, byte +23.
    std::uint16_t LearnedEthers = 0;
    std::uint16_t RankWord = 0;
    std::uint8_t StageByte = 0;
};

// The members' records, the party slots (255 empty) and both member masks with each member's bit.
FGameState MakePartyState(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots);
void WriteTestMember(FGameState& state, const FTestMember& member);

FMutableByteSpan GearRecordOf(FGameState& state, std::int32_t gear);
FMutableByteSpan PartyRecordOf(FGameState& state, std::int32_t character);
// Entry k of item list N: its item number and its count.
void SetStateItem(FGameState& state, std::int32_t list, std::size_t entry, std::uint8_t item,
                  std::uint8_t count);

// The game's generator, counted: the seed after n draws, the value (bits 16 to 30) of the nth draw from a
// seed (n from 1), and how many draws lead from one seed to another (none within the limit: UINT32_MAX).
std::uint32_t SeedAfterDraws(std::uint32_t seed, std::uint32_t draws);
std::uint32_t NthDraw(std::uint32_t seed, std::uint32_t n);
std::uint32_t DrawsBetween(std::uint32_t from, std::uint32_t to, std::uint32_t limit = 100000);

} // namespace Varnoth::Test
