/*
 * Builds the battle files that readers are tested on, and puts them at their places on a test
 * disc. Make functions fill specs from a seed, and Build functions lay a spec out as bytes,
 * computing the offsets from the sizes of its parts. Optional fields in some specs replace a
 * computed offset in the file without moving the data it would point to, which yields damaged
 * files on demand. The data file writer also keeps the decoded records beside the raw sections, as
 * the expected result.
 */
#include "tests/support/battle/BattleFileWriters.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleRecordWriters.h"
#include "tests/support/text/FontFixtures.h"

#include <algorithm>
#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

// Record k is made from seed + k, stored in `records` and then written from there, so the expected
// records and the section's bytes come from the same values.
template <class TRecord, std::size_t N, class TMake, class TWrite>
FBytes WriteRecords(std::array<TRecord, N>& records, std::uint32_t seed, TMake make, TWrite write)
{
    FBytes section;
    for (std::size_t k = 0; k < N; ++k)
    {
        records[k] = make(seed + static_cast<std::uint32_t>(k));
        const FBytes bytes = write(records[k]);
        section.insert(section.end(), bytes.begin(), bytes.end());
    }
    return section;
}

template <std::size_t N> FBytes WriteAbilities(std::array<FAbilityRecord, N>& records, std::uint32_t seed)
{
    return WriteRecords(records, seed, MakeTestAbility, WriteAbilityRecord);
}

std::uint64_t SceneScriptsStart()
{
    // Scripts follow the fixed part directly. The computed offsets hold only while everything
    // BuildBattleScene writes ahead of the scripts adds up to exactly this size.
    return BattleSceneLayout::MinimumBytes;
}

} // namespace

// --- The battle data file -------------------------------------------------------------------------------

FBattleDataWriter::FBattleDataWriter(std::uint32_t seed)
    : Sections(SectionCount), Data(std::make_unique<FBattleDataFile>())
{
    // Seeds lie 4096 apart, leaving room for the per-section additions below.
    const std::uint32_t base = seed * 4096;
    // Every section first gets filler of 16 to 40 bytes (section 5: 8 * 3 = 24). This must run
    // before the known sections are written, as it would overwrite them.
    for (std::uint32_t n = 1; n <= SectionCount; ++n)
        Section(n) = PatternBytes(8 * (2 + n % 4), base + n); // whole groups of literals
    Section(BattleDataSections::Items) = WriteRecords(Data->Items, base + 100, MakeTestItem, WriteItemRecord);
    Section(BattleDataSections::CommonAbilities) = WriteAbilities(Data->CommonAbilities, base + 200);
    // Characters start 50 seeds apart: character 2 begins at base + 500.
    for (std::uint32_t c = 0; c < BattleCharacterCount; ++c)
        Section(BattleDataSections::FirstCharacter + c) =
            WriteAbilities(Data->CharacterAbilities[c], base + 400 + 50 * c);
    for (std::uint32_t g = 0; g < BattleGearCount; ++g)
        Section(BattleDataSections::FirstGear + g) =
            WriteAbilities(Data->GearAbilities[g], base + 1000 + 50 * g);
    FBytes& weapons = Section(BattleDataSections::WeaponTable);
    weapons = MakeGameLikeContent(BattleDataSections::WeaponTableMinimum, base + 37);
    // Here the expected table is read back out of the generated section: entry k is the byte at
    // the first position plus k strides.
    for (std::size_t k = 0; k < WeaponTableBytes; ++k)
        Data->WeaponTable[k] =
            weapons[BattleDataSections::WeaponTableFirstByte + BattleDataSections::WeaponTableStride * k];
}

// The decoded file is held by a unique pointer, so a copy needs a new object of its own; changing
// one writer then leaves the other alone.
FBattleDataWriter::FBattleDataWriter(const FBattleDataWriter& other)
    : Sections(other.Sections), Data(std::make_unique<FBattleDataFile>(*other.Data))
{
}

FBattleDataWriter& FBattleDataWriter::operator=(const FBattleDataWriter& other)
{
    Sections = other.Sections;
    *Data = *other.Data;
    return *this;
}

FBattleDataWriter::~FBattleDataWriter() = default;

// Sections are numbered from 1, so 0 is refused as well as numbers past the end. The reference
// allows editing in place, but does not survive a SetSectionCount that reallocates.
FBytes& FBattleDataWriter::Section(std::uint32_t section)
{
    if (section < 1 || section > Sections.size())
        throw std::out_of_range("the battle data writer has no such section");
    return Sections[section - 1];
}

void FBattleDataWriter::SetSectionCount(std::uint32_t count)
{
    // Shrinking drops sections from the end and growing adds empty ones. The decoded records stay
    // as they were.
    Sections.resize(count);
}

FBytes FBattleDataWriter::Build() const
{
    // Only the raw sections are packed, so an edit made through Section reaches the file but not
    // the decoded records.
    std::vector<FBytes> packed;
    for (const FBytes& section : Sections)
        packed.push_back(PackForDisc(section));
    return BuildSectionedFile(packed);
}

// --- Battle scenes --------------------------------------------------------------------------------------

FBytes MakeEnemyScript(const std::array<std::uint16_t, 4>& entries, FByteSpan body)
{
    // The four words take 8 bytes, so an entry of 8 means the body's first byte.
    FBytes script;
    for (const std::uint16_t entry : entries)
        AppendU16Le(script, entry);
    script.insert(script.end(), body.begin(), body.end());
    return script;
}

FBattleSceneSpec MakeTestSceneSpec(std::uint32_t seed)
{
    FBattleSceneSpec spec;
    for (std::size_t k = 0; k < BattleEnemyTypeCount; ++k)
    {
        const std::uint32_t typeSeed = seed * 64 + static_cast<std::uint32_t>(k);
        spec.Enemies[k] = MakeTestCombatant(typeSeed);
        // Even types get all four entries and odd ones lack the last two, so one scene covers both
        // cases. The entries 8 to 14 lie inside the 16-byte script.
        const bool reactions = k % 2 == 0;
        spec.Scripts[k] = MakeEnemyScript(
            {8, 10, std::uint16_t(reactions ? 12 : 0xFFFF), std::uint16_t(reactions ? 14 : 0xFFFF)},
            PatternBytes(8, typeSeed));
    }
    return spec;
}

std::uint16_t SceneScriptOffset(const FBattleSceneSpec& spec, std::size_t type)
{
    // Sums the sizes of the scripts before `type`. Passing BattleEnemyTypeCount gives the end of
    // the last script, which is where the message table goes.
    std::uint64_t at = SceneScriptsStart();
    for (std::size_t k = 0; k < type && k < BattleEnemyTypeCount; ++k)
        at += spec.Scripts[k].size();
    return static_cast<std::uint16_t>(at);
}

std::uint16_t SceneMessageOffset(const FBattleSceneSpec& spec)
{
    // An offset of 0 stands for no table.
    return spec.MessageTable.empty() ? std::uint16_t{0} : SceneScriptOffset(spec, BattleEnemyTypeCount);
}

FBytes BuildBattleScene(const FBattleSceneSpec& spec)
{
    FBytes file;
    // Offsets given in the spec are written as they are, while the scripts below keep their usual
    // places.
    for (std::size_t k = 0; k < BattleEnemyTypeCount; ++k)
        AppendU16Le(file, spec.ScriptOffsets ? (*spec.ScriptOffsets)[k] : SceneScriptOffset(spec, k));
    // A fixed seed, so these bytes are the same in every scene.
    const FBytes unread = PatternBytes(32, 4242);
    file.insert(file.end(), unread.begin(), unread.end());
    AppendU16Le(file, spec.MessageOffset.value_or(SceneMessageOffset(spec)));
    for (const FCombatant& enemy : spec.Enemies)
    {
        const FBytes record = WriteCombatantRecord(enemy);
        file.insert(file.end(), record.begin(), record.end());
    }
    // This must be the order that SceneScriptOffset adds the sizes in, with the message table
    // last.
    for (const FBytes& script : spec.Scripts)
        file.insert(file.end(), script.begin(), script.end());
    file.insert(file.end(), spec.MessageTable.begin(), spec.MessageTable.end());
    return file;
}

// --- Stages ---------------------------------------------------------------------------------------------

FBattleStageLayout MakeTestStageLayout(std::uint32_t seed)
{
    FBattleStageLayout layout;
    const FBytes bytes = PatternBytes(FBattleStageLayout::Bytes, seed);
    std::copy(bytes.begin(), bytes.end(), layout.Record().begin());
    return layout;
}

FBytes BuildStageFile(const FBattleStageLayout& layout, std::size_t extraBytes)
{
    // Pattern bytes fill the space up to the record's offset, and others from a different seed may
    // follow it.
    FBytes file = PatternBytes(FBattleStageLayout::FileOffset, 77);
    file.insert(file.end(), layout.Record().begin(), layout.Record().end());
    const FBytes extra = PatternBytes(extraBytes, 78);
    file.insert(file.end(), extra.begin(), extra.end());
    return file;
}

// --- The Battle program ---------------------------------------------------------------------------------

std::uint32_t BattleProgramAddress(std::uint64_t offset)
{
    return static_cast<std::uint32_t>(BattleProgramImage::BaseAddress + offset);
}

void SetBattleProgramPointer(FBytes& image, std::uint64_t table, std::size_t i, std::uint32_t pointer)
{
    FBytes bytes;
    AppendU32Le(bytes, pointer);
    // Written byte by byte so that an image ending inside the table gets just the bytes that fit.
    // Pointer 3 takes bytes 12 to 15 of the table.
    for (std::size_t b = 0; b < bytes.size(); ++b)
        if (const std::uint64_t at = table + 4 * i + b; at < image.size())
            image[at] = bytes[b];
}

FBytes MakeBattleProgramImage(const FBattleProgramImageSpec& spec)
{
    FBytes image = PatternBytes(spec.Length, spec.Seed);
    // Pointer i leads to the i-th of a row of equally sized records. The records themselves keep
    // the pattern's bytes unless a pointer table overlaps them.
    for (std::size_t i = 0; i < FBattleProgram::CommandRecordCount; ++i)
        SetBattleProgramPointer(
            image, BattleProgramImage::CommandPointers, i,
            BattleProgramAddress(spec.CommandRecordsAt + FBattleProgram::CommandRecordBytes * i));
    for (std::size_t i = 0; i < FBattleProgram::Row23Count; ++i)
        SetBattleProgramPointer(image, BattleProgramImage::RowPointers, i,
                                BattleProgramAddress(spec.RowsAt + FBattleProgram::Row23Bytes * i));
    return image;
}

FBytes BattleProgramImageFromFuzzInput(FByteSpan input)
{
    // Built once at full length and then copied in part for each input, which spares making the
    // pattern every time.
    static const FBytes fixture =
        MakeBattleProgramImage({.Length = BattleProgramFuzzLengthBase + BattleProgramFuzzLengthRange});
    // The first two bytes choose the length: 05 00 gives the base length plus 5. Shorter input
    // counts as selector 0 with no table bytes.
    const std::uint16_t selector = input.size() >= 2 ? LoadU16Le(input.data()) : 0;
    FBytes image(fixture.begin(),
                 fixture.begin() + static_cast<std::ptrdiff_t>(BattleProgramFuzzLengthBase +
                                                               selector % BattleProgramFuzzLengthRange));
    const FByteSpan bytes = input.size() >= 2 ? input.subspan(2) : FByteSpan();
    // The remaining input overwrites the image from the command pointers on, and what would pass
    // the image's end is dropped.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (const std::uint64_t at = BattleProgramImage::CommandPointers + i; at < image.size())
            image[at] = bytes[i];
    return image;
}

FBytes MakeBattleProgramFuzzInput(FByteSpan image, std::size_t tableBytes)
{
    FBytes input;
    // The reverse of BattleProgramImageFromFuzzInput. The image must be at least the base length
    // and less than the range above it, or the selector will not give its length back. Bytes
    // outside the copied stretch come from the fixture when the input is read.
    const std::uint64_t selector = image.size() - BattleProgramFuzzLengthBase;
    AppendU16Le(input, static_cast<std::uint16_t>(selector));
    const std::uint64_t first = BattleProgramImage::CommandPointers;
    for (std::size_t i = 0; i < tableBytes && first + i < image.size(); ++i)
        input.push_back(image[first + i]);
    return input;
}

// --- Their places on a disc -----------------------------------------------------------------------------

FBytes BuildSceneGraphics(const FSceneGraphicsSpec& spec)
{
    const std::size_t count = spec.Entries.size();
    const std::uint64_t entriesEnd =
        FBattleSceneGraphics::HeaderBytes + FBattleSceneGraphicsEntry::Bytes * count;
    // Zero stays for an entry that has no data or no images.
    std::vector<std::uint32_t> dataAt(count, 0);
    std::vector<std::uint32_t> imagesAt(count, 0);
    std::uint64_t at = entriesEnd;
    // All data blocks come first, then all image sets. Data of 10, 0 and 6 bytes gets the offsets
    // E, 0 and E + 10, where E is the end of the entry table, and the images start at E + 16.
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!spec.Entries[i].Data.empty())
            dataAt[i] = static_cast<std::uint32_t>(at);
        at += spec.Entries[i].Data.size();
    }
    const std::uint64_t kept = at;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!spec.Entries[i].Images.empty())
            imagesAt[i] = static_cast<std::uint32_t>(at);
        at += spec.Entries[i].Images.size();
    }

    FBytes file;
    // The header fields take 1 + 1 + 2 + 4 = 8 bytes and each entry 4 + 4 + 1 + 2 + 1 = 12. These
    // sums must match the sizes used for `entriesEnd`, or every offset is off.
    AppendU8(file, static_cast<std::uint8_t>(count));
    AppendU8(file, spec.FirstColumnByte);
    AppendU16Le(file, 0x5A5A);
    AppendU32Le(file, spec.KeptDataEnd.value_or(static_cast<std::uint32_t>(kept)));
    for (std::size_t i = 0; i < count; ++i)
    {
        const FSceneGraphicsEntrySpec& entry = spec.Entries[i];
        AppendU32Le(file, entry.DataOffset.value_or(dataAt[i]));
        AppendU32Le(file, entry.ImageSetOffset.value_or(imagesAt[i]));
        AppendU8(file, entry.ModelFlag);
        // Differs per entry, as in 0xA503 for entry 3, so a reader that mixes entries up can be
        // noticed.
        AppendU16Le(file, static_cast<std::uint16_t>(0xA500 + i));
        AppendU8(file, entry.PaletteByte);
    }
    for (const FSceneGraphicsEntrySpec& entry : spec.Entries)
        file.insert(file.end(), entry.Data.begin(), entry.Data.end());
    for (const FSceneGraphicsEntrySpec& entry : spec.Entries)
        file.insert(file.end(), entry.Images.begin(), entry.Images.end());
    return file;
}

void PlaceBattleDataFile(FGameDiscBuilder& disc, FBytes file)
{
    // Added as given, since Build has already packed the sections; the program below is packed
    // here instead.
    disc.AddIndexedFile(BattleDataDirectory, BattleDataFileNumber, std::move(file));
}

void PlaceBattleProgram(FGameDiscBuilder& disc, FByteSpan image)
{
    disc.AddIndexedFile(BattleProgramDirectory, BattleProgramFileNumber,
                        PackForDisc(FBytes(image.begin(), image.end())));
}

void PlaceBattleScene(FGameDiscBuilder& disc, std::int32_t scene, FBytes file)
{
    // A scene and its graphics are neighbours in one directory: scene 5 is file 12 and its
    // graphics file 13.
    disc.AddIndexedFile(BattleSceneDirectory, 2 * scene + 2, std::move(file));
}

void PlaceBattleSceneGraphics(FGameDiscBuilder& disc, std::int32_t scene, FBytes file)
{
    disc.AddIndexedFile(BattleSceneDirectory, 2 * scene + 3, std::move(file));
}

void PlaceBattleStage(FGameDiscBuilder& disc, std::int32_t stage, FBytes file)
{
    // Stages take every second number from 7 on, so stage 3 is file 13.
    disc.AddIndexedFile(BattleStageDirectory, 2 * stage + 7, std::move(file));
}

void SetBattleStageCountRecord(FGameDiscBuilder& disc, std::int32_t sizeField)
{
    // Sets the index record alone, with no contents, because the size field itself carries the
    // value.
    disc.SetIndexRecord(BattleStageDirectory, BattleStageCountFile, FDiscFileRecord{0, sizeField});
}

} // namespace Varnoth::Test
