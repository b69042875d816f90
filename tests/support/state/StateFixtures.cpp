/*
 * Makes the bytes that game-state tests load: name tables and names, new-game files, equipment
 * tables and learning tables. Names rest on one character table, whose order TestGlyphOf repeats
 * as arithmetic, so the two must change together. Binary tables are appended record by record,
 * which makes the order of the appends the record layout. Unused bytes mostly get recognisable
 * filler instead of zeros, and input that does not fit a name or learning field throws.
 */
#include "tests/support/state/StateFixtures.h"

#include "core/state/NewGameFile.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

namespace
{

constexpr std::uint8_t FullWidthLead = 0x82;

// The test table's glyph of an ASCII character.
std::uint16_t TestGlyphOf(char c)
{
    // The ranges follow the order of TestNameCharacters: 'C' is 2, 'b' is 27 and '7' is 59. The
    // second full-width A, at 63, is never returned.
    if (c >= 'A' && c <= 'Z')
        return static_cast<std::uint16_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<std::uint16_t>(26 + c - 'a');
    if (c >= '0' && c <= '9')
        return static_cast<std::uint16_t>(52 + c - '0');
    if (c == ' ')
        return 62;
    throw std::invalid_argument(std::string("the test name table has no glyph for '") + c + "'");
}

} // namespace

std::vector<FShiftJisPair> TestNameCharacters()
{
    std::vector<FShiftJisPair> characters;
    for (int i = 0; i < 26; ++i)
        characters.push_back({FullWidthLead, static_cast<std::uint8_t>(0x60 + i)});
    for (int i = 0; i < 26; ++i)
        characters.push_back({FullWidthLead, static_cast<std::uint8_t>(0x81 + i)});
    // A first byte of 0 marks a one-byte character; TestNameTextOf leaves that byte out.
    for (int i = 0; i < 10; ++i)
        characters.push_back({0, static_cast<std::uint8_t>('0' + i)});
    characters.push_back({0, ' '});
    characters.push_back({FullWidthLead, 0x60});
    return characters;
}

FBytes MakeTestNameTableSet(std::span<const FShiftJisPair> characters)
{
    std::vector<FBytes> tables = MakeTestNameTableList(0);
    // The characters go onto the last table of the list. Both bytes of a pair are stored, even a
    // first byte of 0, so entry n starts 2n bytes after the first one added.
    FBytes& table = tables.back();
    for (const FShiftJisPair& pair : characters)
    {
        table.push_back(pair.First);
        table.push_back(pair.Second);
    }
    return BuildNameTableSet(tables);
}

FMessageTableSet MakeTestGlyphMap()
{
    const std::vector<FShiftJisPair> characters = TestNameCharacters();
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(MakeTestNameTableSet(characters));
    // A set that does not parse ends the test with the parser's message instead of going on to the
    // dereference below.
    if (!set)
        throw std::runtime_error(std::string(set.ErrorText()));
    return std::move(*set);
}

std::vector<std::uint16_t> TestGlyphsOf(std::string_view text)
{
    std::vector<std::uint16_t> codes;
    for (const char c : text)
        codes.push_back(TestGlyphOf(c));
    return codes;
}

FBytes TestNameTextOf(std::string_view text)
{
    const std::vector<FShiftJisPair> characters = TestNameCharacters();
    FBytes bytes;
    for (const char c : text)
    {
        // The glyph code is the index into the character table: "A7" looks up 0 and 59 and gives
        // the bytes 82 60 37.
        const FShiftJisPair& pair = characters[TestGlyphOf(c)];
        if (pair.First != 0)
            bytes.push_back(pair.First);
        bytes.push_back(pair.Second);
    }
    return bytes;
}

FBytes GlyphNameField(std::span<const std::uint16_t> codes, std::optional<std::uint16_t> end)
{
    if (codes.size() > 10)
        throw std::invalid_argument("a name field holds ten codes");
    FBytes field;
    for (const std::uint16_t code : codes)
        AppendU16Le(field, code);
    // Ten codes fill the field and leave no room for an end code. Three codes and an end take 8
    // bytes, and the resize below adds 12 zeros.
    if (end && codes.size() < 10)
        AppendU16Le(field, *end);
    field.resize(StateLayout::NameBytes, 0);
    return field;
}

FBytes BuildNewGameFile(std::span<const FBytes> nameFields, std::size_t size)
{
    if (nameFields.size() > StateLayout::NameCount)
        throw std::invalid_argument("the block holds 31 names");
    FBytes file(size);
    // The pattern covers the whole file first; the names are then laid over it, so bytes outside
    // the name fields keep their pattern value.
    for (std::size_t i = 0; i < size; ++i)
        file[i] = NewGamePatternByte(i);
    const FBytes endOnly = GlyphNameField({}, NewGameNameEndCode);
    for (std::size_t name = 0; name < StateLayout::NameCount; ++name)
    {
        const FBytes& field = name < nameFields.size() ? nameFields[name] : endOnly;
        if (field.size() != StateLayout::NameBytes)
            throw std::invalid_argument("a name field is 20 bytes");
        const std::size_t at = StateLayout::ToBlockOffset(StateLayout::Names) + StateLayout::NameBytes * name;
        // The size test clips names at the end of a file made short on purpose or otherwise, so no
        // write goes past it.
        for (std::size_t i = 0; i < field.size() && at + i < size; ++i)
            file[at + i] = field[i];
    }
    return file;
}

FGameDiscBuilder MakeNewGameDisc(FBytes file, FIndexedFileOptions options)
{
    FGameDiscBuilder disc;
    disc.AddIndexedFile(NewGameFileDirectory, NewGameFileNumber, std::move(file), options);
    return disc;
}

FBytes BuildWeaponTable(std::span<const FTestWeapon> weapons)
{
    FBytes table;
    for (std::size_t n = 0; n < weapons.size(); ++n)
    {
        // Filler depends on both record and byte, so reading a neighbouring record or byte shows:
        // byte 3 of weapon 2 is 0xA5. Eight filler bytes, the word, three single bytes and three
        // more filler bytes make 16 per record.
        for (std::size_t i = 0; i < 8; ++i)
            table.push_back(static_cast<std::uint8_t>(0xA0 + n + i));
        AppendU16Le(table, weapons[n].Word);
        table.push_back(weapons[n].Byte10);
        table.push_back(weapons[n].Byte11);
        table.push_back(weapons[n].Byte12);
        for (std::size_t i = 13; i < 16; ++i)
            table.push_back(static_cast<std::uint8_t>(0xB0 + n + i));
    }
    return table;
}

FBytes BuildAccessoryTable(std::span<const FTestAccessory> accessories)
{
    FBytes table;
    for (std::size_t n = 0; n < accessories.size(); ++n)
    {
        for (std::size_t i = 0; i < 8; ++i)
            table.push_back(static_cast<std::uint8_t>(0xC0 + n + i));
        table.push_back(accessories[n].Adds45);
        table.push_back(accessories[n].Kind);
        AppendU16Le(table, accessories[n].Value);
        table.push_back(accessories[n].Bonus);
        table.push_back(accessories[n].BonusBits);
        // Two closing filler bytes bring the record to 16, the same size as a weapon's.
        table.push_back(0xEE);
        table.push_back(0xEF);
    }
    return table;
}

FBytes BuildEquipmentFile(const FBytes& weapons, const FBytes& accessories)
{
    const FBytes filler = MakeGameLikeContent(96, 13);
    // The order fixes the section places: filler first, then weapons, then accessories. Each is
    // packed separately.
    const std::vector<FBytes> sections = {PackForDisc(filler), PackForDisc(weapons),
                                          PackForDisc(accessories)};
    return BuildSectionedFile(sections);
}

FMutableByteSpan CharacterRecordOf(FGameState& state, std::int32_t k)
{
    // The view points into the state, so it must not outlive it; k is not checked here.
    const std::size_t at =
        StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * static_cast<std::size_t>(k);
    return state.Record().subspan(at, StateLayout::CharacterRecordBytes);
}

FBytes BuildLearningTable(std::span<const FTestLearningRecord> records)
{
    FBytes table;
    for (const FTestLearningRecord& record : records)
    {
        // Positions inside a record count from here, since the table already holds the earlier
        // records.
        const std::size_t start = table.size();
        for (const auto& entry : record.Requirements)
            for (const std::uint16_t requirement : entry)
                AppendU16Le(table, requirement);
        table.resize(start + 256, 0); // the 13 entries end at 182; the list begins at 256
        if (record.Learnable.size() > 13)
            throw std::invalid_argument("a member has 13 learnable entries");
        FBytes list = record.Learnable;
        // A shorter list is filled up with 0xFF: four learnable entries are followed by nine such
        // bytes.
        list.resize(13, 0xFF);
        table.insert(table.end(), list.begin(), list.end());
        // These three bytes complete the record at 256 + 13 + 3 = 272 bytes, so the second record
        // starts at 272.
        table.insert(table.end(), {0x11, 0x22, 0x33}); // not read
    }
    return table;
}

} // namespace Varnoth::Test
