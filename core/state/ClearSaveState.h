#pragma once

// The clear save. When the game's ending scene sits idle in the field, the Field program host lets the
// player make a save to start a New Game+ from: IsFieldParkedAtEnd recognises the idle ending,
// PrepareClearSaveState turns the running game into the state such a save holds, and the save builder
// stores a clear-save game's state after DropCharacterOneFromParty.
//
// The kernel lies beneath the field, so IsFieldParkedAtEnd takes what it reads of the field as plain
// values: the field state's location word, the loaded map's event-script bytes and the actors' priority
// slots (ActorScriptSlots.h).

#include "core/base/Bytes.h"
#include "core/state/ActorScriptSlots.h"
#include "core/state/GameRecord.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

inline constexpr std::int32_t ParkedEndingLocation = 41;

// True at location 41 when a slot in use of the first actor (`actors` is empty when the map has no actor
// script; its slots are taken in order) stands on the idle loop of the ending: one instruction 0x26 0x00
// 0x80 followed by a jump (0x01 and a 16-bit little-endian position) back to the 0x26. The slot may
// stand on the instruction or on the jump. Every byte read lies inside `script`.
bool IsFieldParkedAtEnd(std::int32_t location, FByteSpan script,
                        std::span<const FActorScriptSlots> actors) noexcept;

// The first character code from 0 to 10 other than 1 whose bit is set in both member masks and that is
// not in `list`; 255 when there is none.
std::uint8_t ChooseSubstituteMember(const FGameState& state,
                                    const std::array<std::uint8_t, 3>& list) noexcept;

// Rewrites the running game into the clear save's state: the start point and story words of the ending,
// one item 98 taken, enemy-script words 5 to 8 cleared, character 1 in the party as members 0, 1 and a
// substitute, gears restored, and the extension kind 1.
void PrepareClearSaveState(FGameRecord& record) noexcept;

// Takes character 1 out of the party: its slot gets the substitute when there is one (the three flag
// bytes stay), else the other slots close up in order with their flag bytes and the freed places get 255
// and flag 0. Party words 31 to 33 follow the slots; member mask A loses bit 1 and character 1's byte 160
// becomes 2.
void DropCharacterOneFromParty(FGameState& state) noexcept;

} // namespace Varnoth
