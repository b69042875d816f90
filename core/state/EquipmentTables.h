#pragma once

// What a party member's weapon and accessories add to the member's character record, and the seven
// values the menus show for it. The weapon and accessory tables are sections 2 and 3 of a sectioned file
// of the menu program's data: arrays of 16-byte records, record N at 16 x N, N taken as a byte; a record
// that does not lie wholly inside its table is absent. Record 0 is read like any other.
//
// Weapon record: bytes 8 to 12 are copied to the character record's bytes 0 to 4 (the word at 0-1, then
// 2, 3 and 4; byte 3 of 100 also ORs the word into the flag word at 142).
// Accessory record: byte 8 is added to character byte 45; byte 9 is the kind (1 to 10) and 10-11 its
// 16-bit value; byte 12 a bonus added to the bytes that the bits of byte 13 name (bit 7 byte 40, 6 41,
// 5 42, 4 43, 3 44, 2 46, 1 47, 0 45).
//
// In the character record (164 bytes at 625 + 164k of the state): 0-4 and 24-28 the weapon bytes, 40-49
// equipment bonuses, 50 the flag word of accessory kind 5, 86 the form byte (4: two weapons, at 111 and
// 114), 88-95 base values, 106 the weapon, 116-118 the accessories, 126, 130, 134, 138 the flag words of
// kinds 1 to 4, 142 that of kind 7, 161 the byte that kind 10 raises.
//
// A character number whose record would pass the end of the state (from 51) changes nothing and has
// values of zero; numbers 11 to 50 reach other parts of the block, as the console's arithmetic did.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FGameState;

inline constexpr std::uint32_t EquipmentRecordBytes = 16;
inline constexpr std::uint32_t WeaponSection = 2;
inline constexpr std::uint32_t AccessorySection = 3;

struct FEquipmentTables
{
    FBytes Weapons;
    FBytes Accessories;

    // The 16 bytes of record N, or an empty view when the record is absent.
    FByteSpan GetWeapon(std::uint8_t n) const noexcept;
    FByteSpan GetAccessory(std::uint8_t n) const noexcept;
};

FEquipmentTables MakeEquipmentTables(FBytes weapons, FBytes accessories);

// Sections 2 and 3 decompressed. Fails with "the weapons cannot be read: " or "the accessories cannot be
// read: " and the section's fault; the accessories are not read after a weapon fault.
TResult<FEquipmentTables> ReadEquipmentTables(FByteSpan sectionedFile);

// Rewrites character k's equipment fields from its weapon and accessories.
void ApplyEquipment(FGameState& state, std::int32_t k, const FEquipmentTables& tables) noexcept;

// The seven values that the status and equipment screens show: attack, two values capped at 99 and
// four at 250, and value 6 capped as the calling menu's two flags choose.
using FCharacterStats = std::array<std::uint16_t, 7>;
FCharacterStats ComputeCharacterStats(const FGameState& state, std::int32_t k, bool firstFlag,
                                      bool secondFlag) noexcept;

} // namespace Varnoth
