// The battle's sprite and effect files on a fixture disc: the setup program's tables and the effect count
// of the file index, the effect readers' range checks (also for counts near the index's largest file
// number), textures files that stand for none, dummy effects, the characters' files by table row, the
// fixed files beside them, the names in front of the readers' faults, and the recolouring of palettes.

#include "core/battledraw/BattleSpriteFiles.h"

#include "core/formats/PaletteRecolour.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
// The text is 19 bytes long, without a closing null; the dummy test below cuts it to 18 to miss by
// one byte.
const std::string DummyText = "It's CDMAKE Dummy !";

FBytes TextBytes(const std::string& text)
{
    return FBytes(text.begin(), text.end());
}

// A battle sprite file told apart from others by the body of its sound section.
FBytes MakeSpriteFile(std::uint8_t mark)
{
    Support::FBattleSpriteFileSpec spec;
    spec.Extra = {Support::SoundBankSection({mark, mark, mark})};
    return Support::WriteBattleSpriteFile(spec).Bytes;
}

// One whose section 3 starts past the file.
FBytes MakeBrokenSpriteFile()
{
    Support::FBattleSpriteFileSpec spec;
    spec.Extra = {Support::SoundBankSection()};
    spec.Offsets = {{3, 0xFFFFFFFE}};
    return Support::WriteBattleSpriteFile(spec).Bytes;
}

// Byte k is seed + 13 * k, cut to eight bits: with seed 1 the bytes start 1, 14, 27, and byte 20
// is 261 - 256 = 5. As 13 is odd, no value repeats within 256 bytes, so data read from a slightly
// wrong place does not match.
FBytes PatternBytes(std::size_t size, std::uint8_t seed)
{
    FBytes bytes(size);
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<std::uint8_t>(seed + 13 * k);
    return bytes;
}

// Row N names battle sprite file 10 + 2N and attacks file 11 + 2N of directory 45.
Support::FBattleSetupTables MakeTables()
{
    Support::FBattleSetupTables tables;
    for (std::size_t n = 0; n < SpriteCharacterCount; ++n)
        tables.Characters[n] = {static_cast<std::uint32_t>(10 + 2 * n),
                                static_cast<std::uint32_t>(11 + 2 * n)};
    // The four bytes all differ, so a read in the wrong byte order or from a shifted place gives
    // another value.
    tables.TableValue = 0xA1B2C3D4;
    tables.CharacterColumn = 0x0140;
    return tables;
}

// The setup program, the characters' files (marked with their file numbers) and two effects: a sprite
// file with 17 bytes of textures and a dummy with 16.
Support::FBattleSpriteDisc MakeDisc()
{
    Support::FBattleSpriteDisc disc;
    disc.SetupProgram = Support::WriteBattleSetupProgram(MakeTables());
    // Files 10 to 33 are the two files of each of the twelve table rows; row 11 names 32 and 33.
    // Each file's mark is its own number, so a test can tell which file was read.
    for (std::int32_t file = 10; file < 34; ++file)
        disc.CharacterFiles[file] = MakeSpriteFile(static_cast<std::uint8_t>(file));
    // The textures sizes lie on both sides of the limit: 17 bytes are real textures, 16 stand for
    // none.
    disc.Effects = {{MakeSpriteFile(0xE0), PatternBytes(17, 1)}, {TextBytes(DummyText), PatternBytes(16, 2)}};
    return disc;
}

// The loaded set keeps the addresses of the opened disc and its index, so the two live together.
// Files is declared after Opened and is therefore destroyed before the disc it points to.
struct FLoaded
{
    TResult<Support::FOpenedGameDisc> Opened;
    // This text stays when the disc does not open, so the tests check Opened first to show the
    // real cause.
    TResult<FBattleSpriteFiles> Files = FError("not loaded");
};

// The disc opened in place (the set refers to it) and the set loaded from it.
std::unique_ptr<FLoaded> Load(const Support::FBattleSpriteDisc& files)
{
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleSpriteDisc(builder, files);
    // The opened disc is moved to its final place on the heap before anything is loaded from it.
    // Loading first and moving afterwards would leave the set pointing at the old place. The
    // unique_ptr can be returned freely, because moving it does not move the object.
    auto loaded = std::make_unique<FLoaded>(FLoaded{Support::OpenGameDisc(builder)});
    if (loaded->Opened)
        loaded->Files = LoadBattleEffects(loaded->Opened->Disc, loaded->Opened->Index);
    return loaded;
}

TEST(BattleSpriteFilesTest, TheSetTakesTheSetupTablesAndTheEffectCount)
{
    const std::unique_ptr<FLoaded> loaded = Load(MakeDisc());
    ASSERT_TRUE(loaded->Opened) << loaded->Opened.ErrorText();
    ASSERT_TRUE(loaded->Files) << loaded->Files.ErrorText();
    const FBattleSpriteFiles& files = *loaded->Files;
    // Addresses are compared, not contents: the set refers to the caller's disc and index and
    // makes no copies, so both must outlive it.
    EXPECT_EQ(files.Disc, &loaded->Opened->Disc);
    EXPECT_EQ(files.FileIndex, &loaded->Opened->Index);
    EXPECT_EQ(files.Characters, MakeTables().Characters);
    EXPECT_EQ(files.TableValue, 0xA1B2C3D4u);
    EXPECT_EQ(files.CharacterColumn, 0x0140);
    EXPECT_EQ(files.EffectCount, 2);
}

TEST(BattleSpriteFilesTest, TheSetupProgramMustHoldTheWholeTable)
{
    struct FCase
    {
        std::optional<std::size_t> Size;
        std::string Error;
    };
    // 22,074 bytes is the smallest program that holds the whole table, and one byte less is
    // refused. A program that is not on the disc gives the disc's own fault instead of the one
    // about its length.
    const std::vector<FCase> cases = {
        {22'073,
         "the battle's setup program is too short for its tables of the characters' files and textures"},
        {22'074, ""},
        {std::nullopt, "the disc lacks file 4 of directory 12"},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc = MakeDisc();
        // MakeDisc always adds a program, so it is taken away here and written again only for the
        // cases that give a size.
        disc.SetupProgram.reset();
        if (c.Size)
        {
            Support::FBattleSetupTables tables = MakeTables();
            tables.Size = *c.Size;
            disc.SetupProgram = Support::WriteBattleSetupProgram(tables);
        }
        const std::unique_ptr<FLoaded> loaded = Load(disc);
        ASSERT_TRUE(loaded->Opened) << loaded->Opened.ErrorText();
        EXPECT_EQ(loaded->Files.ErrorText(), c.Error) << c.Size.value_or(0);
    }
}

TEST(BattleSpriteFilesTest, TheEffectCountComesFromFileOnesRecord)
{
    struct FCase
    {
        std::optional<std::int32_t> Size; // none: no record
        std::int32_t Count;               // 0: "the disc has no battle effects"
    };
    // Only a negative size counts effects, as (-size - 32) / 2 rounded down: -34 gives 1, -35
    // gives 1 as well, and -36 gives 2. -33 leaves 0, which is a fault and not an empty set. For
    // the largest count, (2147483647 - 32) / 2 is 1073741807, and its last textures file is 2 *
    // 1073741806 + 35 = 2147483647. One effect more would need file 2147483649, which does not fit
    // in 32 bits.
    const std::vector<FCase> cases = {
        {-34, 1},
        {-35, 1},
        {-36, 2},
        {-33, 0},
        {-32, 0},
        {0, 0},
        {100, 0},
        {std::nullopt, 0},
        // The last count whose textures file 2 (count - 1) + 35 is still 2^31 - 1, and the one past it.
        {Int32Min + 1, 1'073'741'807},
        {Int32Min, 0},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc = MakeDisc();
        // Without a record the index says nothing about effects; the load then fails with the same
        // text as for a count of 0.
        disc.EffectRecord = c.Size.has_value();
        disc.EffectRecordSize = c.Size;
        const std::unique_ptr<FLoaded> loaded = Load(disc);
        ASSERT_TRUE(loaded->Opened) << loaded->Opened.ErrorText();
        const std::string label = c.Size ? std::to_string(*c.Size) : "no record";
        if (c.Count == 0)
        {
            EXPECT_EQ(loaded->Files.ErrorText(), "the disc has no battle effects") << label;
            continue;
        }
        ASSERT_TRUE(loaded->Files) << label << ": " << loaded->Files.ErrorText();
        EXPECT_EQ(loaded->Files->EffectCount, c.Count) << label;
    }
}

TEST(BattleSpriteFilesTest, TheLastEffectOfTheLargestCountNamesTheIndexsLastFiles)
{
    Support::FBattleSpriteDisc disc = MakeDisc();
    disc.EffectRecordSize = Int32Min + 1;
    const std::unique_ptr<FLoaded> loaded = Load(disc);
    ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
    const FBattleSpriteFiles& files = *loaded->Files;
    // Effect n has its sprite in file 34 + 2n and its textures in file 35 + 2n of directory 14.
    // For this last effect, 1073741806, these are 2147483646 and 2147483647. The fixture holds
    // neither, so the fault text shows which number was worked out.
    const std::int32_t last = files.EffectCount - 1;
    EXPECT_EQ(files.ReadBattleEffectFile(last).ErrorText(), "the disc lacks file 2147483646 of directory 14");
    EXPECT_EQ(files.ReadBattleEffectFileBytes(last).ErrorText(),
              "the disc lacks file 2147483647 of directory 14");
    // The question has no way to report a fault, so an effect whose file cannot be read counts as
    // no dummy.
    EXPECT_FALSE(files.IsBattleEffectDummy(last));
    // The number must be refused before its file is worked out: 34 + 2 * 1073741807 is 2147483648,
    // one more than a signed 32-bit number can hold.
    EXPECT_EQ(files.ReadBattleEffectFile(files.EffectCount).ErrorText(),
              "the disc has no battle effect 1073741807");
}

TEST(BattleSpriteFilesTest, EffectNumbersOutsideTheCountAreRefusedWithoutReading)
{
    // Effect 2's files are on the disc, but the record counts two effects.
    Support::FBattleSpriteDisc disc = MakeDisc();
    disc.Effects.push_back({MakeSpriteFile(0xE2), PatternBytes(40, 3)});
    // The size is set by hand to keep the count at (36 - 32) / 2 = 2 although three effects are on
    // the disc. Reading effect 2 would succeed if the readers looked for the file and not at the
    // count.
    disc.EffectRecordSize = -36;
    const std::unique_ptr<FLoaded> loaded = Load(disc);
    ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
    const FBattleSpriteFiles& files = *loaded->Files;
    // 2 is the first number past the count, and -1 would lead to file 32, below the effects'
    // files. The two limits would overflow when doubled, so the range check has to come first.
    for (const std::int32_t effect : {2, -1, Int32Min, Int32Max})
    {
        const std::string error = "the disc has no battle effect " + std::to_string(effect);
        EXPECT_EQ(files.ReadBattleEffectFile(effect).ErrorText(), error);
        EXPECT_EQ(files.ReadBattleEffectFileBytes(effect).ErrorText(), error);
        EXPECT_FALSE(files.IsBattleEffectDummy(effect)) << effect;
    }
}

TEST(BattleSpriteFilesTest, EffectFilesAreReadUnderTheEffectsName)
{
    Support::FBattleSpriteDisc disc = MakeDisc();
    // MakeDisc already has effects 0 and 1, so these become effects 2 and 3.
    disc.Effects.push_back({MakeBrokenSpriteFile(), std::nullopt});
    disc.Effects.push_back({std::nullopt, std::nullopt});
    const std::unique_ptr<FLoaded> loaded = Load(disc);
    ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
    const FBattleSpriteFiles& files = *loaded->Files;

    const TResult<FBattleSpriteFile> good = files.ReadBattleEffectFile(0);
    ASSERT_TRUE(good) << good.ErrorText();
    EXPECT_EQ(good->Sprite.Bytes, MakeSpriteFile(0xE0));
    EXPECT_FALSE(good->Attacks);
    // Effect 1 is the dummy. The reader gives its text no special treatment and reports it as a
    // broken sprite file, so a caller that wants to skip dummies has to ask IsBattleEffectDummy.
    EXPECT_EQ(files.ReadBattleEffectFile(1).ErrorText(),
              "effect 1: not a sprite file: it does not start with at least three sections");
    EXPECT_EQ(files.ReadBattleEffectFile(2).ErrorText(),
              "effect 2: a battle sprite file's section 3 lies past it");
    // File 40 is 34 + 2 * 3. A fault of the disc already names its file and gets no "effect 3" in
    // front, unlike the two parser faults above.
    EXPECT_EQ(files.ReadBattleEffectFile(3).ErrorText(), "the disc lacks file 40 of directory 14");
}

TEST(BattleSpriteFilesTest, TexturesFilesOfSixteenBytesOrFewerStandForNone)
{
    struct FCase
    {
        std::optional<std::size_t> Size;
        std::size_t Read; // bytes given back
        std::string Error;
    };
    // The limit of 16 is tested against the size as written, but the bytes come back in whole
    // sectors of 2048: 17 bytes fill one sector and 2049 need two. A file of 16 bytes or fewer
    // gives an empty result without a fault; only a file that is not there is one.
    const std::vector<FCase> cases = {
        {1, 0, ""},
        {16, 0, ""},
        {17, 2048, ""},
        {2049, 4096, ""},
        {std::nullopt, 0, "the disc lacks file 35 of directory 14"},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc = MakeDisc();
        disc.Effects[0].Textures.reset();
        if (c.Size)
            disc.Effects[0].Textures = PatternBytes(*c.Size, 9);
        const std::unique_ptr<FLoaded> loaded = Load(disc);
        ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
        const TResult<FBytes> textures = loaded->Files->ReadBattleEffectFileBytes(0);
        const std::size_t size = c.Size.value_or(0);
        EXPECT_EQ(textures.ErrorText(), c.Error) << size;
        if (!textures)
            continue;
        ASSERT_EQ(textures->size(), c.Read) << size;
        if (c.Read > 0)
        {
            const FBytes written = PatternBytes(size, 9);
            // The result is longer than what was written, so only its beginning is compared. The
            // rest of the last sector is left unchecked, and callers should not take the result's
            // size for the file's true length.
            EXPECT_TRUE(std::equal(written.begin(), written.end(), textures->begin())) << size;
        }
    }
}

TEST(BattleSpriteFilesTest, ADummyEffectStartsWithTheDummyText)
{
    struct FCase
    {
        const char* Name;
        std::optional<FBytes> Sprite;
        bool Dummy;
    };
    // The length 5 is needed because the tail begins with a null byte, at which the constructor
    // without a length would stop. The result is 19 + 5 = 24 bytes long and shows that only the
    // beginning of the file is compared.
    const FBytes longer = TextBytes(DummyText + std::string("\0tail", 5));
    const std::vector<FCase> cases = {
        {"the 19 bytes", TextBytes(DummyText), true},
        {"the text and more", longer, true},
        {"18 bytes of it", TextBytes(DummyText.substr(0, 18)), false},
        {"another text", TextBytes("It's CDMAKE Dummy ?"), false},
        {"a sprite file", MakeSpriteFile(1), false},
        {"no file", std::nullopt, false},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc = MakeDisc();
        disc.Effects[1].Sprite = c.Sprite;
        const std::unique_ptr<FLoaded> loaded = Load(disc);
        ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
        // A file shorter than the text and a file that is not on the disc both answer false, so
        // false does not promise a readable effect.
        EXPECT_EQ(loaded->Files->IsBattleEffectDummy(1), c.Dummy) << c.Name;
    }
}

TEST(BattleSpriteFilesTest, CharactersFilesComeFromTheirTableRows)
{
    const std::unique_ptr<FLoaded> loaded = Load(MakeDisc());
    ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
    const FBattleSpriteFiles& files = *loaded->Files;
    // The first and the last row are included to catch a table read one row off. For character 5
    // the files are 20 for the battle sprite and 21 for the attacks.
    for (const std::int32_t character : {0, 5, 10, 11})
    {
        const TResult<FBattleSpriteFile> sprite = files.ReadCharacterBattleSpriteFile(character);
        ASSERT_TRUE(sprite) << character << ": " << sprite.ErrorText();
        EXPECT_EQ(sprite->Sprite.Bytes, MakeSpriteFile(static_cast<std::uint8_t>(10 + 2 * character)))
            << character;
        EXPECT_FALSE(sprite->Attacks) << character;
        const TResult<FBattleSpriteFile> attacks = files.ReadCharacterAttacksFile(character);
        ASSERT_TRUE(attacks) << character << ": " << attacks.ErrorText();
        EXPECT_EQ(attacks->Sprite.Bytes, MakeSpriteFile(static_cast<std::uint8_t>(11 + 2 * character)))
            << character;
        // The two files have the same format, and nothing in their bytes tells them apart. The
        // flag comes from the reader that was called, and ReadCharacterBattleSpriteFile leaves it
        // false.
        EXPECT_TRUE(attacks->Attacks) << character;
    }
}

TEST(BattleSpriteFilesTest, CharacterFaultsNameTheCharacter)
{
    Support::FBattleSpriteDisc disc = MakeDisc();
    // Rows are 10 + 2N and 11 + 2N, so 17 is 11 + 2 * 3 and 18 is 10 + 2 * 4. One file is broken
    // and the other taken away, to get a parser fault and a disc fault.
    disc.CharacterFiles[17] = MakeBrokenSpriteFile(); // character 3's attacks
    disc.CharacterFiles.erase(18);                    // character 4's battle sprite
    const std::unique_ptr<FLoaded> loaded = Load(disc);
    ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
    const FBattleSpriteFiles& files = *loaded->Files;

    EXPECT_EQ(files.ReadCharacterAttacksFile(3).ErrorText(),
              "character 3's attacks: a battle sprite file's section 3 lies past it");
    EXPECT_EQ(files.ReadCharacterBattleSpriteFile(4).ErrorText(), "the disc lacks file 18 of directory 45");
    // 12 is the first number past the table. Both readers check the number before they use it as a
    // row, and they share one text, so the attacks reader also speaks of a battle sprite.
    for (const std::int32_t character : {12, -1, Int32Min})
    {
        const std::string error = "character " + std::to_string(character) + " has no battle sprite";
        EXPECT_EQ(files.ReadCharacterBattleSpriteFile(character).ErrorText(), error);
        EXPECT_EQ(files.ReadCharacterAttacksFile(character).ErrorText(), error);
    }
}

TEST(BattleSpriteFilesTest, TheFixedFilesAreReadExactly)
{
    using FReader = TResult<FBytes> (FBattleSpriteFiles::*)() const;
    struct FCase
    {
        FReader Reader;
        std::int32_t Directory;
        std::int32_t File;
    };
    // Each reader is paired with the one file it must ask for. A reader that asked for another
    // directory or file would fail both below: in the bytes on one disc and in the fault text on
    // the other.
    const std::vector<FCase> cases = {
        {&FBattleSpriteFiles::ReadCommonEffectImagesFile, 44, 1},
        {&FBattleSpriteFiles::ReadBattleDirectory44File3, 44, 3},
        {&FBattleSpriteFiles::ReadBattleSoundBankFile, 44, 5},
        {&FBattleSpriteFiles::ReadBattleDirectory44File7, 44, 7},
        {&FBattleSpriteFiles::ReadBattleDirectory12File2, 12, 2},
    };
    Support::FBattleSpriteDisc withFiles = MakeDisc();
    // The sizes run from 3002 to 3008 and are no multiple of a sector's 2048 bytes, so a reader
    // that gave back whole sectors would return 4096 and fail. Files 1, 2, 3, 5 and 7 also differ
    // in length, which tells them apart although they share a seed.
    for (const FCase& c : cases)
        withFiles.OtherFiles[{c.Directory, c.File}] =
            PatternBytes(3001 + static_cast<std::size_t>(c.File), 4);
    const std::unique_ptr<FLoaded> present = Load(withFiles);
    const std::unique_ptr<FLoaded> absent = Load(MakeDisc());
    ASSERT_TRUE(present->Opened && present->Files) << present->Files.ErrorText();
    ASSERT_TRUE(absent->Opened && absent->Files) << absent->Files.ErrorText();
    for (const FCase& c : cases)
    {
        // The brackets around the member access are needed, because a call binds more tightly than
        // the .* operator.
        const TResult<FBytes> read = ((*present->Files).*c.Reader)();
        ASSERT_TRUE(read) << c.File << ": " << read.ErrorText();
        EXPECT_EQ(*read, PatternBytes(3001 + static_cast<std::size_t>(c.File), 4)) << c.File;
        EXPECT_EQ(((*absent->Files).*c.Reader)().ErrorText(), "the disc lacks file " +
                                                                  std::to_string(c.File) + " of directory " +
                                                                  std::to_string(c.Directory));
    }
}

TEST(BattleSpriteFilesTest, TheCommonEffectsAreReadUnderTheirName)
{
    struct FCase
    {
        std::optional<FBytes> File;
        std::string Error;
    };
    const std::vector<FCase> cases = {
        {MakeSpriteFile(0xC0), ""},
        {MakeBrokenSpriteFile(), "the common effects: a battle sprite file's section 3 lies past it"},
        {std::nullopt, "the disc lacks file 2 of directory 44"},
    };
    for (const FCase& c : cases)
    {
        Support::FBattleSpriteDisc disc = MakeDisc();
        // Without this entry the disc has no file 2 in directory 44, which gives the last case its
        // fault. That fault comes without the words "the common effects", as it is the disc's and
        // not the parser's.
        if (c.File)
            disc.CommonFiles[2] = *c.File;
        const std::unique_ptr<FLoaded> loaded = Load(disc);
        ASSERT_TRUE(loaded->Opened && loaded->Files) << loaded->Files.ErrorText();
        const TResult<FBattleSpriteFile> common = loaded->Files->ReadCommonEffectsSpriteFile();
        EXPECT_EQ(common.ErrorText(), c.Error);
        if (common)
        {
            EXPECT_EQ(common->Sprite.Bytes, *c.File);
        }
    }
}

TEST(BattleSpriteFilesTest, RecolouringChangesThePalettesOfTheSpriteAndItsNestedSprites)
{
    // A colour keeps red in its lowest five bits and green in the next five: 8 * 32 + 31 = 287,
    // which is 0x011F.
    constexpr std::uint16_t Orange = 0x011F; // red 31, green 8
    constexpr std::uint16_t Grey = 0x4210;
    // The test needs one colour that changes and one that does not. If recolouring left Orange
    // alone, the checks below would pass even when nothing was done.
    ASSERT_NE(RecolourColour(Orange), Orange);
    ASSERT_EQ(RecolourColour(Grey), Grey);
    Support::FSpriteFileSpec nestedSpec;
    nestedSpec.PaletteSets = {{Grey, Orange}};
    Support::FBattleSpriteFileSpec spec;
    // The sprite has its colours in the opposite order to the nested sprite, so recolouring by
    // place and not by value, or mixing up the two, would show.
    spec.Sprite.PaletteSets = {{Orange, Grey}};
    // The sound bank's two bytes are Orange as it is stored, low byte first. Recolouring that ran
    // on past the palettes would change them.
    spec.Extra = {Support::SoundBankSection({0x1F, 0x01}), Support::NestedSpriteSection(nestedSpec)};
    const Support::FWrittenBattleSpriteFile written = Support::WriteBattleSpriteFile(spec);
    TResult<FBattleSpriteFile> file = ReadBattleSpriteFile(written.Bytes);
    ASSERT_TRUE(file) << file.ErrorText();
    // The copy is taken before the call, which changes the nested sprite in place. Entry 0 belongs
    // to the sound bank and is empty, so the nested sprite is entry 1.
    const FBytes nestedBefore = file->NestedSprites[1]->Bytes;

    RecolourBattleSpriteCluts(*file);
    const FSpriteFile& sprite = file->Sprite;
    const FSpriteFile& nested = *file->NestedSprites[1];
    // The colours begin four bytes into the palette section and take two bytes each, so the first
    // is at + 4 and the second at + 6.
    EXPECT_EQ(sprite.U16(sprite.Palettes + 4), RecolourColour(Orange));
    EXPECT_EQ(sprite.U16(sprite.Palettes + 6), Grey);
    EXPECT_EQ(nested.U16(nested.Palettes + 4), Grey);
    EXPECT_EQ(nested.U16(nested.Palettes + 6), RecolourColour(Orange));
    // Only those two colours change: the extra sections past the palette section keep their bytes.
    FBytes expected = written.Bytes;
    StoreU16Le(&expected[sprite.Palettes + 4], RecolourColour(Orange));
    // The outer bytes also hold the nested section as it was written, still with its old Orange.
    // The nested sprite is a separate copy, and its new colours are not written back here, so from
    // now on the two differ.
    EXPECT_EQ(sprite.Bytes, expected);
    FBytes nestedExpected = nestedBefore;
    StoreU16Le(&nestedExpected[nested.Palettes + 6], RecolourColour(Orange));
    EXPECT_EQ(nested.Bytes, nestedExpected);
}

} // namespace
} // namespace Varnoth
