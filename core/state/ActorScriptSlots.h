#pragma once

// What the kernel reads of the field actors' script states. The kernel lies beneath the field, so the
// Field program host copies each actor's eight priority slots out of its FFieldActorScript (SlotPc and
// SlotWord) and the kernel's checks take them as these values.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

// One script slot of an actor: the position of its script in the map's event-script bytes and its
// status word, whose bits 18 to 21 all set mark the slot as not in use.
struct FActorScriptSlot
{
    std::uint16_t Address = 0;
    std::uint32_t Status = 0;
};
inline constexpr std::size_t ActorScriptSlotCount = 8;
using FActorScriptSlots = std::array<FActorScriptSlot, ActorScriptSlotCount>;
inline constexpr std::uint32_t ScriptSlotUnusedBits = 0x3C0000;

constexpr bool IsScriptSlotInUse(const FActorScriptSlot& slot) noexcept
{
    return (slot.Status & ScriptSlotUnusedBits) != ScriptSlotUnusedBits;
}

} // namespace Varnoth
