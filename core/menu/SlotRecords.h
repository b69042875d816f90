#pragma once

// The request's encounter table as the menus and the field's hand-over read it: sixteen records of 32
// bytes (512 bytes in all), record N for the field's encounter number N. A number outside the sixteen
// records names none, and nothing past the table is read. Also the choice of the program that follows a
// battle.

#include "core/kernel/ProgramRequest.h"
#include "core/state/GameState.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

struct FSlotRecordLookup
{
    FEncounterRecord Record{}; // all zero when not found
    bool Found = false;

    friend bool operator==(const FSlotRecordLookup&, const FSlotRecordLookup&) = default;
};

// Record N (0 to 15) of the table, or none.
FSlotRecordLookup GetSlotRecord(const FEncounterTable& table, std::int32_t n) noexcept;

// The result codes after which the game goes on, and the one that sends it back to the title screen.
inline constexpr std::uint8_t BattleResultWon = 1;
inline constexpr std::uint8_t BattleResultUnrewarded = 33;
inline constexpr std::uint8_t BattleResultEscaped = 64;
inline constexpr std::uint8_t BattleResultGameOver = 0x81;
// The location map's bit of the world map.
inline constexpr std::uint16_t WorldMapLocationBit = 0x400;

// The program after a battle from the result's code and its movie byte: for codes 1, 33 and 64 the Movie
// program with a movie, else the Battle program again while a battle set is pending, else the world map
// when the location's map has bit 0x400, else the field; for code 0x81 the field, with the first field
// return cleared and the location moved to the title screen's map (its other three words 0). Any other
// code leaves the program code. The scene select is set to 1 unless a battle set is pending.
void ChooseProgramAfterBattle(FProgramRequest& request, std::span<const std::uint8_t, 2> result,
                              FGameState& state) noexcept;

} // namespace Varnoth
