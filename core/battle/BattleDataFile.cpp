/*
 * Loads the battle data file from disc and turns its packed sections into one FBattleDataFile.
 * ReadBattleDataFile fetches the bytes, and ParseBattleDataFile fills items, common abilities,
 * character and gear abilities, then the weapons table, stopping at the first error. The
 * ReadBattleDataSection overloads pick the record parser by output type; ReadSectionRecords does
 * the unpacking, the size check and the loop. No state is kept between calls, and a caller gets
 * either a whole result or an error.
 */
#include "core/battle/BattleDataFile.h"

#include "core/disc/GameFile.h"
#include "core/formats/SectionedFile.h"

#include <memory>
#include <utility>

namespace Varnoth
{

namespace
{

// The field visitor supplies disc offsets and this function supplies the loading, so ability and
// item records share one path.
template <class TRecord, class TVisitFields>
TRecord ParseRecord(const std::uint8_t* bytes, TVisitFields visitFields) noexcept
{
    // Fields the visitor does not name, such as SpareAfter29, keep their default of 0, so
    // comparing two parsed records is well defined.
    TRecord record;
    visitFields(record, [bytes](std::size_t at, auto& field) { RecordFields::LoadField(bytes, at, field); });
    return record;
}

template <class TRecord, std::size_t N, class TParse>
FOptionalError ReadSectionRecords(FByteSpan file, std::uint32_t section, std::array<TRecord, N>& out,
                                  TParse parse)
{
    TResult<FBytes> bytes = ReadLzssSection(file, section);
    if (!bytes)
        return std::move(bytes).Error();
    // The product is taken in 64 bits. For a character's section it is 38 * 40 = 1520 bytes; a
    // longer section passes.
    if (bytes->size() < std::uint64_t{N} * TRecord::DiscBytes)
        return MakeError("section ", section, " of the battle's data holds fewer than ", N, " records");
    // Records are built in a local array and copied to out at the end, so an early error return
    // leaves out untouched.
    std::array<TRecord, N> records;
    // Record k starts at k * DiscBytes: ability 2 covers bytes 80 to 119. The size check above
    // keeps the last span inside the section.
    for (std::size_t k = 0; k < N; ++k)
        records[k] = parse(std::span<const std::uint8_t, TRecord::DiscBytes>(
            bytes->data() + k * TRecord::DiscBytes, TRecord::DiscBytes));
    out = records;
    return std::nullopt;
}

template <std::size_t N>
FOptionalError ReadAbilitySection(FByteSpan file, std::uint32_t section, std::array<FAbilityRecord, N>& out)
{
    return ReadSectionRecords(file, section, out, [](auto bytes) { return ParseAbilityRecord(bytes); });
}

} // namespace

FAbilityRecord ParseAbilityRecord(std::span<const std::uint8_t, FAbilityRecord::DiscBytes> bytes) noexcept
{
    return ParseRecord<FAbilityRecord>(bytes.data(),
                                       [](auto& record, auto&& visit) { VisitAbilityFields(record, visit); });
}

FItemRecord ParseItemRecord(std::span<const std::uint8_t, FItemRecord::DiscBytes> bytes) noexcept
{
    return ParseRecord<FItemRecord>(bytes.data(),
                                    [](auto& record, auto&& visit) { VisitItemFields(record, visit); });
}

FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FCharacterAbilities& out)
{
    return ReadAbilitySection(file, section, out);
}

FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FGearAbilities& out)
{
    return ReadAbilitySection(file, section, out);
}

FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FCommonAbilities& out)
{
    return ReadAbilitySection(file, section, out);
}

FOptionalError ReadBattleDataSection(FByteSpan file, std::uint32_t section, FBattleItems& out)
{
    return ReadSectionRecords(file, section, out, [](auto bytes) { return ParseItemRecord(bytes); });
}

TResult<FBattleDataFile> ParseBattleDataFile(FByteSpan file)
{
    // Large enough to keep off the stack of the caller's caller.
    auto data = std::make_unique<FBattleDataFile>();
    if (FOptionalError error = ReadBattleDataSection(file, BattleDataSections::Items, data->Items))
        return std::move(*error);
    if (FOptionalError error =
            ReadBattleDataSection(file, BattleDataSections::CommonAbilities, data->CommonAbilities))
        return std::move(*error);
    // c is 0 to 10, so this reads sections 5 to 15.
    for (std::uint32_t c = 0; c < BattleCharacterCount; ++c)
        if (FOptionalError error = ReadBattleDataSection(file, BattleDataSections::FirstCharacter + c,
                                                         data->CharacterAbilities[c]))
            return std::move(*error);
    for (std::uint32_t g = 0; g < BattleGearCount; ++g)
        if (FOptionalError error =
                ReadBattleDataSection(file, BattleDataSections::FirstGear + g, data->GearAbilities[g]))
            return std::move(*error);

    TResult<FBytes> weapons = ReadLzssSection(file, BattleDataSections::WeaponTable);
    if (!weapons)
        return std::move(weapons).Error();
    // The last byte copied is 812 + 16 * 47 = 1564, below the required 1568, so the loop below
    // needs no check of its own.
    if (weapons->size() < BattleDataSections::WeaponTableMinimum)
        return FError("the battle's weapons table ends before the weapons it copies");
    for (std::size_t k = 0; k < WeaponTableBytes; ++k)
        data->WeaponTable[k] =
            (*weapons)[BattleDataSections::WeaponTableFirstByte + BattleDataSections::WeaponTableStride * k];
    // The heap object is moved from into the result and then freed by data.
    return std::move(*data);
}

TResult<FBattleDataFile> ReadBattleDataFile(const FIso9660& disc, const FDiscFileIndex& index)
{
    // A record without a file (a size of 0 or less) is no data file either.
    TResult<FBytes> file = ReadGameFileSectors(disc, index, BattleDataDirectory, BattleDataFileNumber,
                                               "the disc lacks the battle's data file");
    if (!file)
        return std::move(file).Error();
    return ParseBattleDataFile(*file);
}

} // namespace Varnoth
