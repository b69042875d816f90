/*
 * Turns a character or effect number into a disc file and reads it. LoadBattleEffects has to run
 * first: it fills the character table and the effect count that the readers test their numbers
 * against, and it keeps the addresses of the disc and the index, which must outlive the object.
 * Sprite readers pass the bytes on to ReadNamedBattleSpriteFile, while the others hand them back
 * raw. RecolourBattleSpriteCluts works on a file that has already been parsed.
 */
#include "core/battledraw/BattleSpriteFiles.h"

#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/formats/PaletteRecolour.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace Varnoth
{

namespace
{

// The battle's setup program and its tables.
constexpr std::int32_t SetupDirectory = 12;
constexpr std::int32_t SetupFile = 4;
constexpr std::size_t SetupTablesEnd = 22'074; // one past the character column
constexpr std::size_t CharacterTable = 21'948; // rows 0 to 10, 8 bytes each
// Rows 0 to 10 end at 22,036, but the last character's row stands apart from them, directly before
// the word at 22,068.
constexpr std::size_t LastCharacterRow = 22'060;
constexpr std::size_t TableValueOffset = 22'068;
constexpr std::size_t CharacterColumnOffset = 22'072;

// Directory 14: file 1's record counts the effects, effect N owns files 2N + 34 and 2N + 35.
constexpr std::int32_t EffectDirectory = 14;
constexpr std::int32_t EffectCountFile = 1;
constexpr std::int64_t EffectRecordBias = 32;
constexpr std::int64_t FirstEffectFile = 34;
constexpr std::int32_t EffectTexturesAbsentBytes = 16;
constexpr std::string_view DummyEffectText = "It's CDMAKE Dummy !";

constexpr std::int32_t CommonDirectory = 44;
constexpr std::int32_t CharacterDirectory = 45;

std::int64_t EffectSpriteFile(std::int32_t effect)
{
    // Widened before doubling, so a large effect number cannot overflow. Effect 3 gives 40, and
    // its textures are file 41.
    return 2 * std::int64_t{effect} + FirstEffectFile;
}

FError NoSuchEffect(std::int32_t effect)
{
    return MakeError("the disc has no battle effect ", effect);
}

bool HoldsCharacter(std::int32_t character)
{
    return character >= 0 && static_cast<std::uint64_t>(character) < SpriteCharacterCount;
}

FError NoSuchCharacter(std::int32_t character)
{
    return MakeError("character ", character, " has no battle sprite");
}

} // namespace

TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadCharacterBattleSpriteFile(std::int32_t character) const
{
    if (!HoldsCharacter(character))
        return NoSuchCharacter(character);
    // The number indexes the table only after HoldsCharacter has passed it; the array access has
    // no check of its own.
    const std::uint32_t file = Characters[static_cast<std::size_t>(character)].BattleSprite;
    return ReadNamedBattleSpriteFile(ReadGameFile(*Disc, *FileIndex, CharacterDirectory, file),
                                     JoinText("character ", character, "'s battle sprite"));
}

TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadCharacterAttacksFile(std::int32_t character) const
{
    if (!HoldsCharacter(character))
        return NoSuchCharacter(character);
    const std::uint32_t file = Characters[static_cast<std::size_t>(character)].Attacks;
    TResult<FBattleSpriteFile> attacks =
        ReadNamedBattleSpriteFile(ReadGameFile(*Disc, *FileIndex, CharacterDirectory, file),
                                  JoinText("character ", character, "'s attacks"));
    // The flag is all that tells this result from a battle sprite, since both come from one
    // parser. A failed read has no file to mark.
    if (attacks)
        attacks->Attacks = true;
    return attacks;
}

TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadCommonEffectsSpriteFile() const
{
    return ReadNamedBattleSpriteFile(ReadGameFile(*Disc, *FileIndex, CommonDirectory, 2),
                                     "the common effects");
}

TResult<FBattleSpriteFile> FBattleSpriteFiles::ReadBattleEffectFile(std::int32_t effect) const
{
    // EffectCount is 0 until the load sets it, so an object that was never loaded refuses every
    // effect number.
    if (effect < 0 || effect >= EffectCount)
        return NoSuchEffect(effect);
    return ReadNamedBattleSpriteFile(
        ReadGameFile(*Disc, *FileIndex, EffectDirectory, EffectSpriteFile(effect)),
        JoinText("effect ", effect));
}

TResult<FBytes> FBattleSpriteFiles::ReadBattleEffectFileBytes(std::int32_t effect) const
{
    if (effect < 0 || effect >= EffectCount)
        return NoSuchEffect(effect);
    // LoadBattleEffects keeps the count small enough for every file number to fit.
    const auto file = static_cast<std::int32_t>(EffectSpriteFile(effect) + 1);
    const FDiscFileRecord* record = FileIndex->Find(EffectDirectory, file);
    // A file of at most 16 bytes stands in for textures the effect does not have.
    if (record && record->Size >= 1 && record->Size <= EffectTexturesAbsentBytes)
        return FBytes{};
    return ReadGameFileSectors(*Disc, *FileIndex, EffectDirectory, file,
                               JoinText("the disc lacks file ", file, " of directory ", EffectDirectory));
}

// Looks at the raw bytes without parsing them as a sprite file. A number out of range or a failed
// read gives false, so false alone does not prove that the effect can be read.
bool FBattleSpriteFiles::IsBattleEffectDummy(std::int32_t effect) const
{
    if (effect < 0 || effect >= EffectCount)
        return false;
    const TResult<FBytes> read = ReadGameFile(*Disc, *FileIndex, EffectDirectory, EffectSpriteFile(effect));
    // The size test must come before the comparison, which takes one byte for each of the text's
    // 19 characters and has no end check on the file's side.
    return read && read->size() >= DummyEffectText.size() &&
           std::equal(DummyEffectText.begin(), DummyEffectText.end(), read->begin(),
                      [](char text, std::uint8_t byte) { return static_cast<std::uint8_t>(text) == byte; });
}

// This reader and the four after it name a fixed file, so they need only Disc and FileIndex, not
// the character table or the effect count.
TResult<FBytes> FBattleSpriteFiles::ReadCommonEffectImagesFile() const
{
    return ReadGameFile(*Disc, *FileIndex, CommonDirectory, 1);
}

TResult<FBytes> FBattleSpriteFiles::ReadBattleDirectory44File3() const
{
    return ReadGameFile(*Disc, *FileIndex, CommonDirectory, 3);
}

TResult<FBytes> FBattleSpriteFiles::ReadBattleSoundBankFile() const
{
    return ReadGameFile(*Disc, *FileIndex, CommonDirectory, 5);
}

TResult<FBytes> FBattleSpriteFiles::ReadBattleDirectory44File7() const
{
    return ReadGameFile(*Disc, *FileIndex, CommonDirectory, 7);
}

TResult<FBytes> FBattleSpriteFiles::ReadBattleDirectory12File2() const
{
    return ReadGameFile(*Disc, *FileIndex, SetupDirectory, 2);
}

TResult<FBattleSpriteFiles> LoadBattleEffects(const FIso9660& disc, const FDiscFileIndex& index)
{
    TResult<FBytes> setup = ReadGameFile(disc, index, SetupDirectory, SetupFile);
    if (!setup)
        return std::move(setup).Error();
    const FBytes& program = *setup;
    // This one test covers every load from the program below: the furthest ends at 22,072 + 2 =
    // 22,074.
    if (program.size() < SetupTablesEnd)
        return FError(
            "the battle's setup program is too short for its tables of the characters' files and textures");

    FBattleSpriteFiles files;
    files.Disc = &disc;
    files.FileIndex = &index;
    for (std::size_t n = 0; n < SpriteCharacterCount; ++n)
    {
        // Character 10 reads row 21,948 + 80 = 22,028; character 11 would follow at 22,036 but
        // takes the separate row at 22,060.
        const std::size_t row = n + 1 < SpriteCharacterCount ? CharacterTable + 8 * n : LastCharacterRow;
        files.Characters[n] = {LoadU32Le(program.data() + row), LoadU32Le(program.data() + row + 4)};
    }
    files.TableValue = LoadU32Le(program.data() + TableValueOffset);
    files.CharacterColumn = LoadU16Le(program.data() + CharacterColumnOffset);

    // The record's size S holds -(32 + 2 x the effect count). Worked in 64 bits: -S overflows for
    // S = -2^31, and the last effect's textures file 2 (count - 1) + 35 must be a number the index holds.
    const FDiscFileRecord* record = index.Find(EffectDirectory, EffectCountFile);
    // A size of -34 stands for one effect, the fewest accepted; -33 and above, ordinary positive
    // sizes included, are refused.
    if (!record || record->Size > -(EffectRecordBias + 2))
        return FError("the disc has no battle effects");
    // A size of -232 gives (232 - 32) / 2 = 100 effects. An odd remainder is dropped.
    const std::int64_t count = (-std::int64_t{record->Size} - EffectRecordBias) / 2;
    // The highest count that passes is 1,073,741,807, whose last textures file is exactly
    // 2,147,483,647. The size -2^31 gives one effect more and is refused.
    // ReadBattleEffectFileBytes relies on this limit when it narrows the file number.
    if (2 * (count - 1) + FirstEffectFile + 1 > std::numeric_limits<std::int32_t>::max())
        return FError("the disc has no battle effects");
    files.EffectCount = static_cast<std::int32_t>(count);
    return files;
}

void RecolourBattleSpriteCluts(FBattleSpriteFile& file)
{
    RecolourSpriteFilePalettes(file.Sprite.Bytes);
    // A nested sprite has a Bytes member of its own, so recolouring the outer file's does not
    // stand in for it. The entries of sound sections are empty and are passed over.
    for (std::optional<FSpriteFile>& nested : file.NestedSprites)
        if (nested)
            RecolourSpriteFilePalettes(nested->Bytes);
}

} // namespace Varnoth
