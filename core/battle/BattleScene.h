#pragma once

// A battle scene: file 2N + 2 of disc directory 13, read as exact bytes once per battle. It holds the
// eight enemy types of the scene, their AI scripts and the scene's message table (little-endian):
//   0-15       eight 16-bit offsets, from the file's start, of the enemy types' scripts
//   16-47      not read here
//   48-49      the offset of the scene's message table (0: none)
//   50-2993    eight combatant source records of 368 bytes (type k at 50 + 368k)
//   from 2994  the scripts and the message table
// A script begins with four 16-bit entry offsets relative to its start; entries 2 and 3 may be 0xFFFF
// (absent).
//
// The player's text overrides may rebuild the message table: the rebuilt table is appended to the file
// and the offset moved to it, as long as the file stays addressable by the 16-bit offset.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/battle/Combatant.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

inline constexpr std::int32_t BattleSceneDirectory = 13;
inline constexpr std::size_t BattleEnemyTypeCount = 8;

namespace BattleSceneLayout
{
inline constexpr std::size_t MessageOffsetAt = 48;
inline constexpr std::size_t EnemyRecordsAt = 50;
inline constexpr std::size_t MinimumBytes = EnemyRecordsAt + BattleEnemyTypeCount * FCombatant::SourceBytes;
// A script's four entry words must lie inside the file.
inline constexpr std::size_t ScriptHeaderBytes = 8;
// A rebuilt message table is appended only to a file below this size.
inline constexpr std::size_t OverrideLimit = 0x10000;
} // namespace BattleSceneLayout

struct FBattleSceneFile
{
    FBytes Bytes; // the file, after the text overrides
    std::array<FCombatant, BattleEnemyTypeCount> Enemies{};
    std::array<std::uint16_t, BattleEnemyTypeCount> ScriptOffsets{};

    friend bool operator==(const FBattleSceneFile&, const FBattleSceneFile&) = default;
};

// "enemies/" and N in decimal (with its sign).
std::string MakeEnemyTextKey(std::int32_t scene);

// The known defect of scene 55: its message-table offset names a stray byte before the table. When the
// file is exactly 6,030 bytes, the offset is 5,370, bytes 5,370 and 5,371 are 0x3F and a table of exactly
// 64 messages, all inside it, parses from byte 5,371, the offset becomes 5,371. True when it repaired.
bool RepairSceneMessageTable(std::int32_t scene, FBytes& file);

// Offers the scene's message table to the disc's text overrides (a table whose messages keep the disc's
// window sizes, checked against the table's largest) under the key MakeEnemyTextKey (N); nothing for a
// file shorter than 50 bytes or with an offset of 0 or past the file. A rebuilt table that the file is
// too large to take is reported to the overrides under its first replaced message.
void ApplySceneTextOverrides(const FIso9660& disc, std::int32_t scene, FBytes& file);

// The enemy types and script offsets of a scene file, which the result takes over.
TResult<FBattleSceneFile> ReadBattleSceneEnemies(FBytes file);

// Reads scene N (file 2N + 2), repairs the known defect, applies the disc's text overrides and reads the
// enemies.
TResult<FBattleSceneFile> ReadBattleScene(const FIso9660& disc, const FDiscFileIndex& index,
                                          std::int32_t scene);

// The 16-bit word at byte (script offset of type T) + 2W of the scene file; none for a type past 7 or a
// word outside the file.
std::optional<std::uint16_t> GetEnemyScriptWord(const FBattleSceneFile& scene, std::uint32_t type,
                                                std::uint32_t word) noexcept;

} // namespace Varnoth
