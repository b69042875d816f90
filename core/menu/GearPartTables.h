#pragma once

// The gear part tables and the gear refreshers. A gear (the game's giant robot) is a 164-byte record of
// the game state (gear N at 2,429 + 164N) that names its parts by number and carries values derived from
// them; the refreshers rebuild those values from the part numbers. Loading a card save runs them for
// every gear (through the kernel's IGearRefresher), and the gear shop for the gear it shows.
//
// The part bytes of a gear record: 2 an A record, 3 a C record, 8 a B record, 9 to 11 three D records,
// and 4, 5, 7 and 12 records of the game-data table (20 bytes each). A part number is taken as a byte.
//
// Gears above 19 address bytes past the twentieth record, as the console's arithmetic did; a gear whose
// record would not lie wholly inside the game state is refused (false) and nothing is written.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/saves/GearRefresher.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FGameState;

namespace GearParts
{
inline constexpr std::uint32_t ARecordBytes = 24;
inline constexpr std::uint32_t BRecordBytes = 20;
inline constexpr std::uint32_t CRecordBytes = 16;
inline constexpr std::uint32_t DRecordBytes = 28;
inline constexpr std::uint32_t GameDataRecordBytes = 20;
// Sections of Menu file 2.
inline constexpr std::uint32_t ASection = 17;
inline constexpr std::uint32_t BSection = 18;
inline constexpr std::uint32_t CSection = 19;
inline constexpr std::uint32_t DSection = 20;
// Where the menu program (Menu file 5) keeps the pilot of each of the 20 gears.
inline constexpr std::uint32_t PilotsOffset = 149512;
inline constexpr std::uint32_t GearCount = 20;
// The highest character number whose character and party records lie inside the state.
inline constexpr std::uint32_t LastPilot = 50;
} // namespace GearParts

class FGearPartTables final : public IGearRefresher
{
  public:
    FBytes A;
    FBytes B;
    FBytes C;
    FBytes D;
    // The character that pilots gear N.
    std::array<std::uint8_t, GearParts::GearCount> Pilots{};
    // Set when the disc's files are replaced by a mod: the D records' values are then read as words.
    std::uint8_t ModFlag = 0;

    // Record N (its low byte) of a table; empty when the table holds fewer than N + 1 records.
    FByteSpan GetA(std::uint32_t n) const noexcept;
    FByteSpan GetB(std::uint32_t n) const noexcept;
    FByteSpan GetC(std::uint32_t n) const noexcept;
    FByteSpan GetD(std::uint32_t n) const noexcept;
    // False, nothing changed, unless the gear is at most 19 and the character at most 50.
    bool SetPilot(std::uint32_t gear, std::uint32_t character) noexcept;

    bool RefreshGearFromTableA(FGameState& state, std::int32_t gear) const override;
    bool RefreshGearFromTableB(FGameState& state, std::int32_t gear) const override;
    bool RefreshGearFromTableC(FGameState& state, std::int32_t gear) const override;
    bool RefreshGearFromTableE(FGameState& state, std::int32_t gear) const override;
    std::optional<std::uint8_t> GetGearPilot(std::int32_t gear) const override;
};

// The tables from sections 17 to 20 of Menu file 2 and the pilots from the menu program; a section that
// cannot be read gives the section reader's text, a short program "the menu program is too short to list
// the gears' pilots", and a pilot above 50 "gear pilot P has no record in the game state".
TResult<FGearPartTables> ListGearPilots(FByteSpan file2, FByteSpan menuProgram);

// A's bytes 4 to 7 into the gear's current and maximum (+96, +100), bytes 20 to 23 into +152, +158,
// +157 and +159.
bool RefreshGearFromTableA(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept;
// B's bytes 8 to 11 into +112 to +115.
bool RefreshGearFromTableB(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept;
// C's word at 6 into the maximum fuel at +58 (lowering the fuel at +56 to it), bytes 12, 13, 14, 14 into
// +60 to +63.
bool RefreshGearFromTableC(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept;
// The gear shop's form of A: the maximum only, the word at 8 into +104, the current lowered to the new
// maximum.
bool RefreshGearFromTableAAlt(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept;
// ComputeGearValues with the tables' pilot of the gear and no option.
bool RefreshGearFromTableE(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept;

// The values a gear draws from its three D parts and its pilot P (character and party records P);
// `option` keeps the pilot's other bits and skips the parts' byte 27. False, nothing written, when P has
// no records or a part has no D record.
bool ComputeGearValues(FGameState& state, std::int32_t gear, const FGearPartTables& tables,
                       std::uint32_t pilot, bool option) noexcept;

// Gear bytes from the game-data records of its parts (gears 5 and 13 take three more).
bool RefreshGearFromGameData(FGameState& state, std::int32_t gear, FByteSpan records) noexcept;

// One D part's special effect (its byte 21 the kind) on the gear record and on the pilot word at the
// given state offset (nothing is done to a word that lies outside the state).
void ApplyGearPartEffect(FMutableByteSpan gearRecord, FByteSpan part, FGameState& state,
                         std::uint32_t pilotWordOffset, bool modFlag) noexcept;

} // namespace Varnoth
