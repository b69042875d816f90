#pragma once

// The link between the field's variables and the game state: the first 512 of the scripts' 1,024 words
// belong to the game and are stored into the state's word table, so that saves, the world map and the
// other programs see them. The field state's own steps (the refresh of the system variables, the stored
// location and the gear boarding) are its members (FieldState.h); here are the steps that work on plain
// records, and the small accessors of the field's gear models.

#include "core/field/FieldState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Varnoth
{

class FFieldActorScript;
class FGameState;
struct FFieldSnapshot;

// The variables shared with the game state: words 0 to 511.
inline constexpr std::int32_t StoredFieldVariableWords = 512;

// Variables 0 to 511 into the game state's word table, in order; the others never reach it.
void StoreFieldVariables(std::span<const std::uint16_t, FieldVariableWords> variables,
                         FGameState& state) noexcept;

// The refresh of the system variables on a field snapshot (for a save state): words 3, 4, 18 and 31 to 35
// from the leader, the snapshot's camera and party and the game state, then the store into the game
// state. The snapshot keeps no map word: word 30 keeps what the field's last refresh wrote.
void SyncSnapshotSystemVariables(const FFieldActorScript& leader, FFieldSnapshot& snapshot,
                                 FGameState& state) noexcept;

// The gear actors' key: (GearTextureGeneration << 16) OR the low 16 bits of the gear models' change
// counter (0 without gear models).
std::uint32_t GetGearActorKey(const FFieldState& field) noexcept;

// Where the gear models' loader puts the textures of gear slot s: bits 0-15 the texture x
// (9 - pageOffsets[s] - s) x 64, bits 16-31 the texture y 256, bits 32-47 zero, bits 48-63 the palette row
// 252 + s. None for a slot outside the four the table holds (its callers latch fault 16 with the slot).
std::optional<std::uint64_t> GearSlotTexturePlace(const std::array<std::uint8_t, FieldGearSlots>& pageOffsets,
                                                  std::int32_t slot) noexcept;

} // namespace Varnoth
