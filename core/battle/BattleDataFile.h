#pragma once

// The battle data file: file 3 of disc directory 12, a sectioned file of LZSS-packed sections read once
// when a game starts. The rules take from it the abilities of the eleven characters (sections 5 to 15,
// 38 records each), of the nineteen gears (sections 17 to 35, 41 each) and the 98 common abilities
// (section 4), the 48 item records (section 3) and the weapons table (section 37: byte 812 + 16k is the
// element of item 50 + k). Sections 1, 2 and 36 are the HUD's; section 16 is not read.
//
// Ability record on disc, 40 bytes little-endian (bytes 12-15, 25 and 38 unused):
//   0 Word0  2 Word2  4 Long4  8 Word8  10 Word10  16 Byte16  17 Byte17  18 Byte18  19-24 Bytes19
//   26 Byte26  27 Byte27  28 Byte28  29 Byte29  30 Word30  32-35 Byte32-Byte35  36 Word36  39 Byte39
// Item record on disc, 16 bytes (bytes 0-3 and 6-7 unused):
//   4 Word4  8 Byte8  9 Byte9  10 Word10  12 Word12  14 Word14

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/battle/RecordFields.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// One ability as the rules keep it: the disc record's fields in order, a spare byte after Byte29 and
// another after Byte39 (36 bytes). The first word of the rules state's copy also serves as the ability's
// lock word. Record positions below count the bytes of this 36-byte form.
struct FAbilityRecord
{
    static constexpr std::size_t DiscBytes = 40;

    std::uint16_t Word0 = 0;
    std::uint16_t Word2 = 0;
    std::uint32_t Long4 = 0;
    std::uint16_t Word8 = 0;
    std::uint16_t Word10 = 0;
    std::uint8_t Byte16 = 0;
    std::uint8_t Byte17 = 0;
    std::uint8_t Byte18 = 0;
    std::array<std::uint8_t, 6> Bytes19{};
    std::uint8_t Byte26 = 0;
    std::uint8_t Byte27 = 0;
    std::uint8_t Byte28 = 0;
    std::uint8_t Byte29 = 0;
    std::uint8_t SpareAfter29 = 0;
    std::uint16_t Word30 = 0;
    std::uint8_t Byte32 = 0;
    std::uint8_t Byte33 = 0;
    std::uint8_t Byte34 = 0;
    std::uint8_t Byte35 = 0;
    std::uint16_t Word36 = 0;
    std::uint8_t Byte39 = 0;
    std::uint8_t SpareAfter39 = 0;

    // The names the rules give the fields (record bytes 0-1, 2-3, ...).
    std::uint16_t& TargetingFlags() noexcept { return Word0; }
    std::uint16_t TargetingFlags() const noexcept { return Word0; }
    std::uint16_t& LockWord() noexcept { return Word0; }
    std::uint16_t LockWord() const noexcept { return Word0; }
    // The ability's number in the character's own numbering (its low byte) when bit 0 of Flags is set.
    std::uint16_t& ShownNumber() noexcept { return Word2; }
    std::uint16_t ShownNumber() const noexcept { return Word2; }
    std::uint16_t& TypeBits() noexcept { return Word8; }
    std::uint16_t TypeBits() const noexcept { return Word8; }
    std::uint16_t& Flags() noexcept { return Word10; }
    std::uint16_t Flags() const noexcept { return Word10; }
    std::uint8_t& StatMask() noexcept { return Byte16; }
    std::uint8_t StatMask() const noexcept { return Byte16; }
    std::uint8_t& Power() noexcept { return Byte17; }
    std::uint8_t Power() const noexcept { return Byte17; }
    std::uint8_t& StatusTurns() noexcept { return Byte18; }
    std::uint8_t StatusTurns() const noexcept { return Byte18; }
    std::uint8_t& EtherCost() noexcept { return Bytes19[0]; }
    std::uint8_t EtherCost() const noexcept { return Bytes19[0]; }
    std::uint8_t& SpecialChance() noexcept { return Bytes19[1]; }
    std::uint8_t SpecialChance() const noexcept { return Bytes19[1]; }
    std::int8_t HitBonus() const noexcept { return static_cast<std::int8_t>(Bytes19[2]); }
    void SetHitBonus(std::int8_t value) noexcept { Bytes19[2] = static_cast<std::uint8_t>(value); }
    std::uint8_t& ActionKind() noexcept { return Bytes19[3]; }
    std::uint8_t ActionKind() const noexcept { return Bytes19[3]; }
    // A technique's price in action points.
    std::uint8_t& TechniqueCost() noexcept { return Bytes19[4]; }
    std::uint8_t TechniqueCost() const noexcept { return Bytes19[4]; }
    std::uint8_t& ChanceSource() noexcept { return Bytes19[5]; }
    std::uint8_t ChanceSource() const noexcept { return Bytes19[5]; }
    std::uint8_t& Formula() noexcept { return Byte26; }
    std::uint8_t Formula() const noexcept { return Byte26; }
    std::uint8_t& DefenceFormula() noexcept { return Byte27; }
    std::uint8_t DefenceFormula() const noexcept { return Byte27; }
    std::uint8_t& Chance() noexcept { return Byte28; }
    std::uint8_t Chance() const noexcept { return Byte28; }
    std::uint8_t& StatusGroup() noexcept { return Byte29; }
    std::uint8_t StatusGroup() const noexcept { return Byte29; }
    std::uint16_t& StatusBits() noexcept { return Word30; }
    std::uint16_t StatusBits() const noexcept { return Word30; }
    // Record bytes 28-31: Byte32 to Byte35.
    std::array<std::uint8_t, 4> LastAbilityBytes() const noexcept { return {Byte32, Byte33, Byte34, Byte35}; }
    std::uint8_t& Element() noexcept { return Byte34; }
    std::uint8_t Element() const noexcept { return Byte34; }
    // A gear special's price in fuel.
    std::uint16_t& SpecialFuelCost() noexcept { return Word36; }
    std::uint16_t SpecialFuelCost() const noexcept { return Word36; }
    // Lengthens (positive) or shortens the wait after the ability.
    std::int8_t SpeedModifier() const noexcept { return static_cast<std::int8_t>(Byte39); }
    void SetSpeedModifier(std::int8_t value) noexcept { Byte39 = static_cast<std::uint8_t>(value); }

    friend bool operator==(const FAbilityRecord&, const FAbilityRecord&) = default;
};

// One item as the rules keep it (10 bytes).
struct FItemRecord
{
    static constexpr std::size_t DiscBytes = 16;

    std::uint16_t Word4 = 0;
    std::uint8_t Byte8 = 0;
    std::uint8_t Byte9 = 0;
    std::uint16_t Word10 = 0;
    std::uint16_t Word12 = 0;
    std::uint16_t Word14 = 0;

    friend bool operator==(const FItemRecord&, const FItemRecord&) = default;
};

// Calls visit(first disc byte, field) for every field of the record that the disc record fills, in order.
template <class TRecord, class TVisit> void VisitAbilityFields(TRecord& record, TVisit&& visit)
{
    visit(0, record.Word0);
    visit(2, record.Word2);
    visit(4, record.Long4);
    visit(8, record.Word8);
    visit(10, record.Word10);
    visit(16, record.Byte16);
    visit(17, record.Byte17);
    visit(18, record.Byte18);
    visit(19, record.Bytes19);
    visit(26, record.Byte26);
    visit(27, record.Byte27);
    visit(28, record.Byte28);
    visit(29, record.Byte29);
    visit(30, record.Word30);
    visit(32, record.Byte32);
    visit(33, record.Byte33);
    visit(34, record.Byte34);
    visit(35, record.Byte35);
    visit(36, record.Word36);
    visit(39, record.Byte39);
}

template <class TRecord, class TVisit> void VisitItemFields(TRecord& record, TVisit&& visit)
{
    visit(4, record.Word4);
    visit(8, record.Byte8);
    visit(9, record.Byte9);
    visit(10, record.Word10);
    visit(12, record.Word12);
    visit(14, record.Word14);
}

FAbilityRecord ParseAbilityRecord(std::span<const std::uint8_t, FAbilityRecord::DiscBytes> bytes) noexcept;
FItemRecord ParseItemRecord(std::span<const std::uint8_t, FItemRecord::DiscBytes> bytes) noexcept;

inline constexpr std::size_t BattleCharacterCount = 11;
inline constexpr std::size_t BattleGearCount = 19;
inline constexpr std::size_t CharacterAbilityCount = 38;
inline constexpr std::size_t GearAbilityCount = 41;
inline constexpr std::size_t CommonAbilityCount = 98;
inline constexpr std::size_t BattleItemCount = 48;
inline constexpr std::size_t WeaponTableBytes = 48;

using FCharacterAbilities = std::array<FAbilityRecord, CharacterAbilityCount>;
using FGearAbilities = std::array<FAbilityRecord, GearAbilityCount>;
using FCommonAbilities = std::array<FAbilityRecord, CommonAbilityCount>;
using FBattleItems = std::array<FItemRecord, BattleItemCount>;

struct FBattleDataFile
{
    std::array<FCharacterAbilities, BattleCharacterCount> CharacterAbilities{};
    std::array<FGearAbilities, BattleGearCount> GearAbilities{};
    FCommonAbilities CommonAbilities{};
    FBattleItems Items{};
    std::array<std::uint8_t, WeaponTableBytes> WeaponTable{};

    friend bool operator==(const FBattleDataFile&, const FBattleDataFile&) = default;
};

// The data file's sections (numbered from 1) and what they hold.
namespace BattleDataSections
{
inline constexpr std::uint32_t Items = 3;
inline constexpr std::uint32_t CommonAbilities = 4;
inline constexpr std::uint32_t FirstCharacter = 5; // character N is section 5 + N
inline constexpr std::uint32_t FirstGear = 17;     // gear N is section 17 + N
inline constexpr std::uint32_t WeaponTable = 37;
// The weapons table's bytes: 812 + 16k for k = 0 to 47; the section must reach the one after the last.
inline constexpr std::uint32_t WeaponTableFirstByte = 812;
inline constexpr std::uint32_t WeaponTableStride = 16;
inline constexpr std::uint32_t WeaponTableMinimum = 1568;
} // namespace BattleDataSections

// Section N of the file unpacked into M records of the section's kind, in order. The section must hold
// at least M whole records; bytes past them are not read. The output changes only on success.
FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FCharacterAbilities& out);
FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FGearAbilities& out);
FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FCommonAbilities& out);
FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FBattleItems& out);

TResult<FBattleDataFile> ParseBattleDataFile(FByteSpan file);

// Directory 12 file 3, read as whole sectors through the file index.
inline constexpr std::int32_t BattleDataDirectory = 12;
inline constexpr std::int32_t BattleDataFileNumber = 3;
TResult<FBattleDataFile> ReadBattleDataFile(const FIso9660& disc, const FDiscFileIndex& index);

} // namespace Varnoth
