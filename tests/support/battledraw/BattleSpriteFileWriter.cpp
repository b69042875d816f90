/*
 * Writes battle sprite files, the setup program's tables and image sets as bytes, and places such
 * files on a fixture disc. WriteBattleSpriteFile lets the plain sprite writer lay out sections 0
 * to 2, carries the extra sections as its trailer, then patches the offset table and lastly
 * applies the values a test wants to be wrong. PlaceBattleSpriteDisc takes finished bytes, so the
 * program and the files can each be left out or damaged on their own.
 */
#include "tests/support/battledraw/BattleSpriteFileWriter.h"

#include <cstdlib>

namespace Varnoth::Test
{

namespace
{

constexpr std::size_t CharacterTable = 21'948;
constexpr std::size_t LastCharacterRow = 22'060;
constexpr std::size_t TableValueOffset = 22'068;
constexpr std::size_t CharacterColumnOffset = 22'072;
constexpr std::int32_t SetupDirectory = 12;
constexpr std::int32_t SetupFile = 4;
constexpr std::int32_t EffectDirectory = 14;
constexpr std::int32_t CommonDirectory = 44;
constexpr std::int32_t CharacterDirectory = 45;

FBytes Tagged(const char (&tag)[5], FBytes body)
{
    // The array's fifth character is the terminating zero, which is not copied.
    FBytes bytes(tag, tag + 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Fields of a program cut short of them are left out.
void PutU32(FBytes& bytes, std::size_t offset, std::uint32_t value)
{
    static_cast<void>(WriteU32Le(bytes, offset, value));
}

void PutU16(FBytes& bytes, std::size_t offset, std::uint16_t value)
{
    static_cast<void>(WriteU16Le(bytes, offset, value));
}

} // namespace

FBytes SoundBankSection(FBytes body)
{
    return Tagged("wds ", std::move(body));
}

FBytes EffectSetSection(FBytes body)
{
    return Tagged("seds", std::move(body));
}

FBytes NestedSpriteSection(const FSpriteFileSpec& spec)
{
    return WriteSpriteFile(spec).Bytes;
}

FWrittenBattleSpriteFile WriteBattleSpriteFile(const FBattleSpriteFileSpec& spec)
{
    // Sections 0 to 2 are the sprite file's own. The table has one word more than there are
    // sections, the last being the end of the file.
    const auto sections = static_cast<std::uint32_t>(3 + spec.Extra.size());
    FSpriteFileSpec sprite = spec.Sprite;
    sprite.SectionCount = sections;
    // Words 4 + 4i for i = 4 to C follow the five header words; patched once the layout is known.
    sprite.FurtherSections.assign(spec.Extra.size(), 0);
    sprite.Trailer.clear();
    for (const FBytes& extra : spec.Extra)
        sprite.Trailer.insert(sprite.Trailer.end(), extra.begin(), extra.end());

    FWrittenBattleSpriteFile written;
    written.Bytes = WriteSpriteFile(sprite).Bytes;
    // The trailer closes the file, so taking its length off the total gives the start of section
    // 3.
    auto start = static_cast<std::uint32_t>(written.Bytes.size() - sprite.Trailer.size());
    for (const FBytes& extra : spec.Extra)
    {
        written.Starts.push_back(start);
        start += static_cast<std::uint32_t>(extra.size());
    }
    written.End = start;
    // Word 3 (at 16) is the sprite writer's end of the palette section, the start of section 3.
    for (std::uint32_t i = 4; i <= sections; ++i)
        PutU32(written.Bytes, 4 + 4 * std::size_t{i}, i < sections ? written.Starts[i - 3] : written.End);
    if (spec.Count)
        PutU32(written.Bytes, 0, *spec.Count);
    // Applied after the true table, so these values win, while Starts and End still tell the real
    // layout. The 64-bit sum matters: in 32 bits word 0x3FFFFFFF would wrap to offset 0 and
    // overwrite the count.
    for (const auto& [word, value] : spec.Offsets)
        if (!WriteU32Le(written.Bytes, 4 + 4 * std::uint64_t{word}, value))
            std::abort(); // a fixture's mistake: the word lies past the file
    return written;
}

FBytes WriteBattleSetupProgram(const FBattleSetupTables& tables)
{
    FBytes bytes(tables.Size);
    // A pattern instead of zeros, so that a read from a wrong offset is unlikely to pass for an
    // empty field.
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>(0x5A ^ (k * 7));
    for (std::size_t n = 0; n < SpriteCharacterCount; ++n)
    {
        // The last row does not follow the stride: row 10 is at 22,028, but row 11 is at 22,060
        // and not 22,036.
        const std::size_t row = n + 1 < SpriteCharacterCount ? CharacterTable + 8 * n : LastCharacterRow;
        PutU32(bytes, row, tables.Characters[n].BattleSprite);
        PutU32(bytes, row + 4, tables.Characters[n].Attacks);
    }
    PutU32(bytes, TableValueOffset, tables.TableValue);
    PutU16(bytes, CharacterColumnOffset, tables.CharacterColumn);
    return bytes;
}

void PlaceBattleSpriteDisc(FGameDiscBuilder& builder, const FBattleSpriteDisc& disc)
{
    if (disc.SetupProgram)
        builder.AddIndexedFile(SetupDirectory, SetupFile, *disc.SetupProgram);
    if (disc.EffectRecord)
    {
        // The size is negative and counts two files per effect: three effects give -38, with their
        // files at 34 to 39. It is written whether or not those files are present.
        const std::int32_t size =
            disc.EffectRecordSize.value_or(-(32 + 2 * static_cast<std::int32_t>(disc.Effects.size())));
        builder.SetIndexRecord(EffectDirectory, 1, FDiscFileRecord{0, size});
    }
    for (std::size_t n = 0; n < disc.Effects.size(); ++n)
    {
        // The number comes from the position in the list, so an effect without files still keeps
        // its pair of numbers free.
        const auto file = static_cast<std::int32_t>(2 * n + 34);
        if (disc.Effects[n].Sprite)
            builder.AddIndexedFile(EffectDirectory, file, *disc.Effects[n].Sprite);
        if (disc.Effects[n].Textures)
            builder.AddIndexedFile(EffectDirectory, file + 1, *disc.Effects[n].Textures);
    }
    for (const auto& [file, bytes] : disc.CommonFiles)
        builder.AddIndexedFile(CommonDirectory, file, bytes);
    for (const auto& [file, bytes] : disc.CharacterFiles)
        builder.AddIndexedFile(CharacterDirectory, file, bytes);
    for (const auto& [where, bytes] : disc.OtherFiles)
        builder.AddIndexedFile(where.first, where.second, bytes);
}

FBytes WriteImageSet(const std::vector<FImageSize>& sizes,
                     const std::function<std::uint16_t(std::size_t image, std::size_t texel)>& texel)
{
    FBytes set;
    AppendU32Le(set, static_cast<std::uint32_t>(sizes.size()));
    // Offsets are worked out before any image is written. For images of 2 x 3 and 1 x 1 the first
    // is at 12, after the count and two offsets, and the second at 12 + 4 + 12 = 28.
    std::uint32_t at = static_cast<std::uint32_t>(4 + 4 * sizes.size());
    for (const FImageSize& size : sizes)
    {
        AppendU32Le(set, at);
        at += 4 + 2u * size.Width * size.Height;
    }
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        AppendU16Le(set, sizes[i].Width);
        AppendU16Le(set, sizes[i].Height);
        // Widened before multiplying, since two 16-bit sizes would be multiplied as int and could
        // overflow. An image with a zero side writes just its width and height.
        for (std::size_t k = 0; k < std::size_t{sizes[i].Width} * sizes[i].Height; ++k)
            AppendU16Le(set, texel(i, k));
    }
    return set;
}

} // namespace Varnoth::Test
