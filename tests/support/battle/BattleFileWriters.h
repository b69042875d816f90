#pragma once

// Writers of the battle's disc files and their places on a fixture disc: the battle data file (its
// sections packed with the LZSS packer), battle scenes (enemy records, scripts, a message table), stage
// layouts and the stage count of the file index, and images of the Battle program with their pointer
// tables. No file of the real game is used: every byte comes from a seed or from the test.

#include "core/base/Bytes.h"
#include "core/battle/BattleDataFile.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleScene.h"
#include "core/battle/BattleSceneGraphics.h"
#include "core/battle/BattleStage.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// --- The battle data file -------------------------------------------------------------------------------

class FBattleDataWriter
{
  public:
    static constexpr std::uint32_t SectionCount = 37;

    // Every section the rules read holds exactly its records, each made from its own seed; the weapons
    // table section is 1,568 bytes of game-like content; the other sections (the HUD's, and 16) a few
    // whole groups of pattern bytes. Records and game-like content hold repeats, so a section cut to
    // any length still packs in whole groups.
    explicit FBattleDataWriter(std::uint32_t seed = 0);
    FBattleDataWriter(const FBattleDataWriter& other);
    FBattleDataWriter& operator=(const FBattleDataWriter& other);
    ~FBattleDataWriter();

    // The unpacked bytes of section N (1 to SectionCount), to change as the test needs.
    FBytes& Section(std::uint32_t section);
    // Keeps only the first `count` sections.
    void SetSectionCount(std::uint32_t count);

    // What the sections hold as they were made (changes through Section are not followed).
    const FBattleDataFile& Expected() const noexcept { return *Data; }

    // Each section packed in whole groups, as the console's decoder needs (see PackForDisc).
    FBytes Build() const;

  private:
    std::vector<FBytes> Sections;
    std::unique_ptr<FBattleDataFile> Data;
};

// --- Battle scenes --------------------------------------------------------------------------------------

struct FBattleSceneSpec
{
    std::array<FCombatant, BattleEnemyTypeCount> Enemies{};
    // Each script begins with its four entry words; the scripts follow the records back to back.
    std::array<FBytes, BattleEnemyTypeCount> Scripts;
    // Written after the scripts; empty: the scene has none (offset 0).
    FBytes MessageTable;
    // Written instead of the places the scripts and the table take.
    std::optional<std::array<std::uint16_t, BattleEnemyTypeCount>> ScriptOffsets;
    std::optional<std::uint16_t> MessageOffset;
};

// A script's bytes: the four entry words, then the body.
FBytes MakeEnemyScript(const std::array<std::uint16_t, 4>& entries, FByteSpan body = {});

// Enemies from the seed, each with a script of entries 8 and 10 (and 2 and 3 absent for odd types) and a
// body of pattern bytes; no message table.
FBattleSceneSpec MakeTestSceneSpec(std::uint32_t seed);

// The file: the header (script offsets, 32 bytes of pattern, the table offset), the eight records, the
// scripts and the message table.
FBytes BuildBattleScene(const FBattleSceneSpec& spec);

// Where BuildBattleScene puts script k and the message table.
std::uint16_t SceneScriptOffset(const FBattleSceneSpec& spec, std::size_t type);
std::uint16_t SceneMessageOffset(const FBattleSceneSpec& spec);

// --- Battle scene graphics -----------------------------------------------------------------------------

struct FSceneGraphicsEntrySpec
{
    // Written inside the kept data (sprite data, or a model entry's motion pack); empty: none.
    FBytes Data = {};
    // Written after the kept data (an image set, or a model entry's model pack); empty: none.
    FBytes Images = {};
    std::uint8_t ModelFlag = 0;
    std::uint8_t PaletteByte = 0;
    // Written instead of the places the bytes take (0 when there are none).
    std::optional<std::uint32_t> DataOffset = std::nullopt;
    std::optional<std::uint32_t> ImageSetOffset = std::nullopt;
};

struct FSceneGraphicsSpec
{
    std::uint8_t FirstColumnByte = 0;
    std::vector<FSceneGraphicsEntrySpec> Entries = {};
    // Written instead of the end of the entries' data.
    std::optional<std::uint32_t> KeptDataEnd = std::nullopt;
};

// The header, the entries, each entry's data back to back (the kept data ends there), then each entry's
// images back to back.
FBytes BuildSceneGraphics(const FSceneGraphicsSpec& spec);

// --- Stages ---------------------------------------------------------------------------------------------

FBattleStageLayout MakeTestStageLayout(std::uint32_t seed);
// Four bytes of pattern, the layout, and `extraBytes` more.
FBytes BuildStageFile(const FBattleStageLayout& layout, std::size_t extraBytes = 0);

// --- The Battle program ---------------------------------------------------------------------------------

struct FBattleProgramImageSpec
{
    std::uint64_t Length = BattleProgramImage::MinimumBytes;
    std::uint32_t Seed = 0;
    // Where the 13 command records and the 16 rows lie in the image; the pointer tables name them.
    std::uint64_t CommandRecordsAt = 0x1000;
    std::uint64_t RowsAt = 0x2000;
};

// An image of pattern bytes with both pointer tables naming their records (pointers that would lie past
// a short image are written as far as it reaches).
FBytes MakeBattleProgramImage(const FBattleProgramImageSpec& spec = {});

// The console address of an image offset.
std::uint32_t BattleProgramAddress(std::uint64_t offset);
// Writes pointer i of the table at image offset `table` (as far as the image reaches).
void SetBattleProgramPointer(FBytes& image, std::uint64_t table, std::size_t i, std::uint32_t pointer);

// The fuzz input of the Battle program's tables: a 16-bit length selector (the image holds 341,000 +
// selector % 4,000 bytes, around the tables' ends) and bytes written over a fixture image from its first
// pointer table on. The fuzz target and the seed program share it.
inline constexpr std::uint64_t BattleProgramFuzzLengthBase = 341000;
inline constexpr std::uint64_t BattleProgramFuzzLengthRange = 4000;
FBytes BattleProgramImageFromFuzzInput(FByteSpan input);
// The input that gives the image back (as far as its first `tableBytes` bytes from the first table).
FBytes MakeBattleProgramFuzzInput(FByteSpan image, std::size_t tableBytes);

// --- Their places on a disc -----------------------------------------------------------------------------

void PlaceBattleDataFile(FGameDiscBuilder& disc, FBytes file);
// Packs the image in whole groups.
void PlaceBattleProgram(FGameDiscBuilder& disc, FByteSpan image);
void PlaceBattleScene(FGameDiscBuilder& disc, std::int32_t scene, FBytes file);
// Directory 13 file 2N + 3.
void PlaceBattleSceneGraphics(FGameDiscBuilder& disc, std::int32_t scene, FBytes file);
void PlaceBattleStage(FGameDiscBuilder& disc, std::int32_t stage, FBytes file);
// The stage count's record (directory 15 file 5) with its size field as given; -2N holds N stages.
void SetBattleStageCountRecord(FGameDiscBuilder& disc, std::int32_t sizeField);

} // namespace Varnoth::Test
