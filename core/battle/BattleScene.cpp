/*
 * Loads a battle scene's file and turns its bytes into enemy records and script offsets.
 * ReadBattleScene sets the order: the table offset is repaired first, because the text overrides
 * find the message table through it, and parsing comes last, because it takes the bytes over.
 * Script words are later read on demand from those same kept bytes.
 */
#include "core/battle/BattleScene.h"

#include "core/disc/GameFile.h"
#include "core/text/MessageOverrides.h"
#include "core/text/MessageTable.h"

namespace Varnoth
{

namespace
{

namespace Layout = BattleSceneLayout;

// The defect of the one scene whose table offset is one byte short.
constexpr std::int32_t DefectScene = 55;
constexpr std::size_t DefectFileBytes = 6030;
constexpr std::uint16_t DefectOffset = 5370;
constexpr std::uint16_t DefectBytes = 0x3F3F;
constexpr std::uint32_t DefectMessageCount = 64;

std::uint16_t MessageOffset(const FBytes& file) noexcept
{
    return LoadU16Le(file.data() + Layout::MessageOffsetAt);
}

void SetMessageOffset(FBytes& file, std::uint16_t offset) noexcept
{
    StoreU16Le(file.data() + Layout::MessageOffsetAt, offset);
}

} // namespace

std::string MakeEnemyTextKey(std::int32_t scene)
{
    return JoinText("enemies/", scene);
}

bool RepairSceneMessageTable(std::int32_t scene, FBytes& file)
{
    // The size test comes before the reads at 48 and 5370, so short-circuiting keeps both inside
    // the file.
    if (scene != DefectScene || file.size() != DefectFileBytes || MessageOffset(file) != DefectOffset ||
        LoadU16Le(file.data() + DefectOffset) != DefectBytes)
        return false;
    // The new offset is only tried here; the file changes once every check has passed. A second
    // call finds 5371 and returns false.
    const std::uint16_t repaired = DefectOffset + 1;
    const TResult<FMessageTable> table = FMessageTable::Parse(FByteSpan(file).subspan(repaired));
    if (!table || table->Count() != DefectMessageCount)
        return false;
    for (std::uint32_t i = 0; i < DefectMessageCount; ++i)
        if (table->StartsPastEnd(static_cast<std::int32_t>(i)))
            return false;
    SetMessageOffset(file, repaired);
    return true;
}

void ApplySceneTextOverrides(const FIso9660& disc, std::int32_t scene, FBytes& file)
{
    if (file.size() < Layout::EnemyRecordsAt)
        return;
    const std::uint16_t offset = MessageOffset(file);
    // An offset equal to the size is refused too, as it would leave no table bytes.
    if (offset == 0 || offset >= file.size())
        return;
    const std::string key = MakeEnemyTextKey(scene);
    const std::optional<FOverriddenTable> rebuilt =
        ResolveMessage(disc, key, FByteSpan(file).subspan(offset), EOverrideFit::LargestOfTable);
    if (!rebuilt)
        return;
    // The appended table starts at the current size, so that size must fit 16 bits: 65535 is the
    // last one accepted. The table itself may run beyond that.
    if (file.size() >= Layout::OverrideLimit)
    {
        const std::int32_t first = rebuilt->Replaced.empty() ? 0 : rebuilt->Replaced.front();
        FMessageOverrides::Warn(rebuilt->Overrides, key, first,
                                "its scene's file is too large to take it: the disc's text is kept");
        return;
    }
    // Taken before the insert, since the old size is the new table's start. The old table stays in
    // place, so script offsets remain valid.
    const std::size_t end = file.size();
    file.insert(file.end(), rebuilt->TableBytes.begin(), rebuilt->TableBytes.end());
    SetMessageOffset(file, static_cast<std::uint16_t>(end));
}

TResult<FBattleSceneFile> ReadBattleSceneEnemies(FBytes file)
{
    if (file.size() < Layout::MinimumBytes)
        return FError("a battle scene's file is too short for its eight enemy records");
    FBattleSceneFile scene;
    for (std::size_t k = 0; k < BattleEnemyTypeCount; ++k)
    {
        scene.Enemies[k] = ParseCombatantRecord(FCombatantSource(
            file.data() + Layout::EnemyRecordsAt + FCombatant::SourceBytes * k, FCombatant::SourceBytes));
        scene.ScriptOffsets[k] = LoadU16Le(file.data() + 2 * k);
        // Only the 8-byte header is checked: in a 6030-byte file the highest offset accepted is
        // 6022. Later words are checked when read.
        if (!RangeInside(file.size(), scene.ScriptOffsets[k], Layout::ScriptHeaderBytes))
            return MakeError("a battle scene's enemy type ", k, " has its scripts past the file's end");
    }
    scene.Bytes = std::move(file);
    return scene;
}

TResult<FBattleSceneFile> ReadBattleScene(const FIso9660& disc, const FDiscFileIndex& index,
                                          std::int32_t scene)
{
    // Widened before doubling so that a large scene number cannot overflow; scene 55 gives file
    // 112.
    TResult<FBytes> file = ReadGameFile(disc, index, BattleSceneDirectory, 2 * std::int64_t{scene} + 2);
    if (!file)
        return std::move(file).Error();
    RepairSceneMessageTable(scene, *file);
    ApplySceneTextOverrides(disc, scene, *file);
    return ReadBattleSceneEnemies(std::move(*file));
}

std::optional<std::uint16_t> GetEnemyScriptWord(const FBattleSceneFile& scene, std::uint32_t type,
                                                std::uint32_t word) noexcept
{
    if (type >= BattleEnemyTypeCount)
        return std::nullopt;
    // The 64-bit sum keeps a huge word index from wrapping back into the file.
    return ReadU16Le(scene.Bytes, std::uint64_t{scene.ScriptOffsets[type]} + 2 * std::uint64_t{word});
}

} // namespace Varnoth
