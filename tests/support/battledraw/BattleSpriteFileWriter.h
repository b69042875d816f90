#pragma once

// Battle sprite files and the battle's setup program for tests: a sprite file (its three sections through
// the sprite file writer) followed by sound and nested sprite sections, with the count word and the offset
// table written as given or as a test makes them lie; and the setup program's table of the characters'
// files and texture column, placed on a fixture disc with the effect files and the battle's fixed files.

#include "core/base/Bytes.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// --- Battle sprite files --------------------------------------------------------------------------------

// The bytes of one extra section: a sound bank ("wds " then the body), an effect set ("seds" then the
// body), a nested sprite file (the spec's written bytes; the default spec writes a small plain sprite file).
FBytes SoundBankSection(FBytes body = {1, 2, 3, 4});
FBytes EffectSetSection(FBytes body = {5, 6, 7, 8});
FBytes NestedSpriteSection(const FSpriteFileSpec& spec = {});

struct FBattleSpriteFileSpec
{
    // Sections 0 to 2. Its section count, further section words and trailer are replaced by the writer's.
    FSpriteFileSpec Sprite = {};
    // Sections 3 onward, back to back after the palette section.
    std::vector<FBytes> Extra = {};
    // The count word as written instead of 3 + the extra sections (the table keeps its true length).
    std::optional<std::uint32_t> Count = std::nullopt;
    // Words of the offset table written as given: word i (at 4 + 4i) -> value. Word i = 3 + the extra
    // sections is the end of the last section.
    std::map<std::uint32_t, std::uint32_t> Offsets = {};
};

struct FWrittenBattleSpriteFile
{
    FBytes Bytes;
    std::vector<std::uint32_t> Starts; // per extra section, as the table first held it
    std::uint32_t End = 0;             // the end of the last section (the file's length)
};

FWrittenBattleSpriteFile WriteBattleSpriteFile(const FBattleSpriteFileSpec& spec);

// --- The battle's setup program and the sprite files on a disc ------------------------------------------

inline constexpr std::size_t BattleSetupProgramBytes = 22'074; // the shortest file that holds the tables

struct FBattleSetupTables
{
    // Row N at 21,948 + 8N (N 0 to 10), row 11 at 22,060.
    std::array<FCharacterSpriteFiles, SpriteCharacterCount> Characters{};
    std::uint32_t TableValue = 0;      // at 22,068
    std::uint16_t CharacterColumn = 0; // at 22,072
    std::size_t Size = BattleSetupProgramBytes;
};

// The program's bytes: pattern bytes everywhere but the tables; a size too short for a field cuts it.
FBytes WriteBattleSetupProgram(const FBattleSetupTables& tables);

struct FBattleEffectDiscFiles
{
    std::optional<FBytes> Sprite;   // directory 14 file 2N + 34
    std::optional<FBytes> Textures; // directory 14 file 2N + 35
};

struct FBattleSpriteDisc
{
    std::optional<FBytes> SetupProgram; // directory 12 file 4
    // Directory 14 file 1's size; none: -(32 + 2 x the effects given).
    std::optional<std::int32_t> EffectRecordSize = std::nullopt;
    bool EffectRecord = true; // false: no record of file 1 at all
    std::vector<FBattleEffectDiscFiles> Effects = {};
    std::map<std::int32_t, FBytes> CommonFiles = {};                         // directory 44, by file number
    std::map<std::int32_t, FBytes> CharacterFiles = {};                      // directory 45, by file number
    std::map<std::pair<std::int32_t, std::int32_t>, FBytes> OtherFiles = {}; // (directory, file)
};

void PlaceBattleSpriteDisc(FGameDiscBuilder& builder, const FBattleSpriteDisc& disc);

// An image set: the count, offsets from the set's start, then each image's width, height and texels, texel k
// of image i being texel(i, k).
struct FImageSize
{
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
};
FBytes WriteImageSet(const std::vector<FImageSize>& sizes,
                     const std::function<std::uint16_t(std::size_t image, std::size_t texel)>& texel);

} // namespace Varnoth::Test
