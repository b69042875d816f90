/*
 * Turns the weapon and accessory numbers in a character record into the bonus, flag and weapon
 * bytes of that same record, and computes the menu values from those bytes. ReadEquipmentTables
 * unpacks the two tables; ApplyEquipment clears what earlier equipment left, looks the worn
 * records up by number and adds their amounts. ComputeCharacterStats takes no tables: it sees
 * equipment as ApplyEquipment last wrote it, so a change of weapon or accessory shows in the
 * values after ApplyEquipment has run again.
 */
#include "core/state/EquipmentTables.h"

#include "core/formats/SectionedFile.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Varnoth
{

namespace
{

// Fields of the character record.
constexpr std::size_t WeaponBytes = 0;
constexpr std::size_t SecondWeaponBytes = 24;
constexpr std::size_t Bonuses = 40;
constexpr std::size_t BonusCount = 10; // 40 to 49
constexpr std::size_t KindFiveFlags = 50;
constexpr std::size_t Form = 86;
constexpr std::uint8_t TwoWeaponForm = 4;
constexpr std::size_t Weapon = 106;
constexpr std::size_t FirstOfTwoWeapons = 111;
constexpr std::size_t SecondOfTwoWeapons = 114;
constexpr std::size_t Accessories = 116;
constexpr std::array<std::size_t, 4> KindFlagWords = {126, 130, 134, 138}; // kinds 1 to 4
constexpr std::size_t KindSevenFlags = 142;
constexpr std::size_t KindTenByte = 161;
constexpr std::size_t KindEightNineByte = 48;
constexpr std::size_t AccessoryAddsTo = 45;
constexpr std::uint8_t FlaggedWeapon = 100;

// Fields of the equipment records.
constexpr std::size_t RecordValues = 8; // weapon: 8 to 12 copied; accessory: the byte added to 45
constexpr std::size_t WeaponValueBytes = 5;
constexpr std::size_t AccessoryKind = 9;
constexpr std::size_t AccessoryKindValue = 10;
constexpr std::size_t AccessoryBonus = 12;
constexpr std::size_t AccessoryBonusBits = 13;
// The record byte each bonus bit raises, bit 7 first.
constexpr std::array<std::size_t, 8> BonusTargets = {40, 41, 42, 43, 44, 46, 47, 45};

FByteSpan RecordOf(const FBytes& table, std::uint8_t n) noexcept
{
    // Computed in 64 bits before the range test. A 40-byte table holds records 0 and 1; record 2
    // would need bytes 32 to 47 and comes back as an empty view.
    const std::uint64_t at = std::uint64_t{EquipmentRecordBytes} * n;
    if (!RangeInside(table.size(), at, EquipmentRecordBytes))
        return {};
    return FByteSpan(table).subspan(static_cast<std::size_t>(at), EquipmentRecordBytes);
}

void AddByte(FMutableByteSpan record, std::size_t at, std::uint8_t amount) noexcept
{
    // The sum wraps at 256, as a byte does: 250 plus 10 stores 4.
    record[at] = static_cast<std::uint8_t>(record[at] + amount);
}

void OrWord(FMutableByteSpan record, std::size_t at, std::uint16_t bits) noexcept
{
    StoreU16Le(record.data() + at, static_cast<std::uint16_t>(LoadU16Le(record.data() + at) | bits));
}

// Indexes the accessory up to byte 13 without a test, so the caller must pass a whole record;
// ApplyEquipment skips empty views first.
void ApplyAccessory(FMutableByteSpan record, FByteSpan accessory) noexcept
{
    AddByte(record, AccessoryAddsTo, accessory[RecordValues]);
    const std::uint16_t value = LoadU16Le(accessory.data() + AccessoryKindValue);
    switch (const std::uint8_t kind = accessory[AccessoryKind])
    {
    case 1:
    case 2:
    case 3:
    case 4:
        OrWord(record, KindFlagWords[kind - 1u], value);
        break;
    case 5:
        OrWord(record, KindFiveFlags, value);
        break;
    case 7:
        OrWord(record, KindSevenFlags, value);
        break;
    case 8:
    case 9:
        AddByte(record, KindEightNineByte, static_cast<std::uint8_t>(value));
        break;
    case 10:
        AddByte(record, KindTenByte, static_cast<std::uint8_t>(value));
        break;
    default: // kind 6 and values without a kind
        break;
    }
    // Bits 0x81 add the bonus to bytes 40 and 45; byte 45 then has it on top of the amount added
    // above.
    const std::uint8_t bits = accessory[AccessoryBonusBits];
    for (std::size_t bit = 0; bit < BonusTargets.size(); ++bit)
        if ((bits & (0x80u >> bit)) != 0)
            AddByte(record, BonusTargets[bit], accessory[AccessoryBonus]);
}

// Weapon bytes 8 to 12 into five bytes of the record, or zeros for an absent weapon.
void CopyWeapon(FMutableByteSpan record, std::size_t at, FByteSpan weapon) noexcept
{
    // An absent weapon must still overwrite the field, or the bytes of the weapon held before
    // would remain.
    if (weapon.empty())
        std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(at), WeaponValueBytes, std::uint8_t{0});
    else
        std::copy_n(weapon.begin() + RecordValues, WeaponValueBytes,
                    record.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

FByteSpan FEquipmentTables::GetWeapon(std::uint8_t n) const noexcept
{
    return RecordOf(Weapons, n);
}

FByteSpan FEquipmentTables::GetAccessory(std::uint8_t n) const noexcept
{
    return RecordOf(Accessories, n);
}

FEquipmentTables MakeEquipmentTables(FBytes weapons, FBytes accessories)
{
    return FEquipmentTables{std::move(weapons), std::move(accessories)};
}

TResult<FEquipmentTables> ReadEquipmentTables(FByteSpan sectionedFile)
{
    TResult<FBytes> weapons = ReadLzssSection(sectionedFile, WeaponSection);
    if (weapons.HasError())
        return MakeError("the weapons cannot be read: ", weapons.Error());
    TResult<FBytes> accessories = ReadLzssSection(sectionedFile, AccessorySection);
    if (accessories.HasError())
        return MakeError("the accessories cannot be read: ", accessories.Error());
    return MakeEquipmentTables(std::move(weapons).Value(), std::move(accessories).Value());
}

void ApplyEquipment(FGameState& state, std::int32_t k, const FEquipmentTables& tables) noexcept
{
    const std::optional<FMutableByteSpan> found = CharacterRecordIn(state.Record(), k);
    if (!found)
        return;
    const FMutableByteSpan record = *found;

    // The additions and ORs below start from zero; without this step a second call would count the
    // same equipment twice. The base values at 88 to 95 stay untouched.
    std::fill_n(record.begin() + Bonuses, BonusCount, std::uint8_t{0});
    record[KindTenByte] = 0;
    for (const std::size_t word : {KindFiveFlags, KindFlagWords[0], KindFlagWords[1], KindFlagWords[2],
                                   KindFlagWords[3], KindSevenFlags})
        StoreU16Le(record.data() + word, 0);

    for (std::size_t slot = 0; slot < 3; ++slot)
        if (const FByteSpan accessory = tables.GetAccessory(record[Accessories + slot]); !accessory.empty())
            ApplyAccessory(record, accessory);

    CopyWeapon(record, WeaponBytes, tables.GetWeapon(record[Weapon]));
    // The ordinary weapon has been copied already; in this form the first of the pair replaces it
    // at 0 to 4. In other forms bytes 24 to 28 keep what they held, and ComputeCharacterStats does
    // not read them then.
    if (record[Form] == TwoWeaponForm)
    {
        CopyWeapon(record, WeaponBytes, tables.GetWeapon(record[FirstOfTwoWeapons]));
        CopyWeapon(record, SecondWeaponBytes, tables.GetWeapon(record[SecondOfTwoWeapons]));
    }
    // Tested after the copies, so it judges the weapon that ended up at 0 to 4; the second
    // weapon's bytes are not consulted. ORing keeps the flags of kind 7 accessories.
    if (record[WeaponBytes + 3] == FlaggedWeapon)
        OrWord(record, KindSevenFlags, LoadU16Le(record.data() + WeaponBytes));
}

FCharacterStats ComputeCharacterStats(const FGameState& state, std::int32_t k, bool firstFlag,
                                      bool secondFlag) noexcept
{
    const std::optional<FByteSpan> found = CharacterRecordIn(state.Record(), k);
    if (!found)
        return {};
    const FByteSpan r = *found;
    const auto capped = [](std::uint32_t value, std::uint32_t ceiling)
    { return static_cast<std::uint16_t>(std::min(value, ceiling)); };

    // Multiplying before dividing loses the fraction just once, at the end: 50 and 45 give 95 * 6
    // / 10 = 57. The two-weapon form leaves out the base value at 88 and the bonus at 40.
    const std::uint32_t attack = r[Form] == TwoWeaponForm ? (std::uint32_t{r[4]} + r[28]) * 6 / 10
                                                          : std::uint32_t{r[4]} + r[88] + r[40];
    // Goes out as the last value. A sum of 18 gives 16 without the first flag and 18 with it; 23
    // gives 16 without it, 20 with both flags and 16 with the first alone.
    std::uint32_t sixth = std::uint32_t{r[90]} + r[42];
    if (!firstFlag)
        sixth = std::min<std::uint32_t>(sixth, 16);
    else if (secondFlag)
        sixth = std::min<std::uint32_t>(sixth, 20);
    else if (sixth > 20)
        sixth = 16; // the console's menu drops a value above 20 to 16 when only the first flag is set

    return {
        capped(attack, 250),
        capped(std::uint32_t{r[94]} + r[46], 99),
        capped(std::uint32_t{r[45]} + r[89] + r[41], 250),
        capped(std::uint32_t{r[95]} + r[47], 99),
        capped(std::uint32_t{r[91]} + r[43], 250),
        capped(std::uint32_t{r[92]} + r[44], 250),
        static_cast<std::uint16_t>(sixth),
    };
}

} // namespace Varnoth
