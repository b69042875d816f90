#pragma once

// The eight thread slots of an actor's script state and the words beside them, as the run loop and the
// opcodes read them. A slot's word holds the wait counter in bits 0-15 (0xFFFF idle), the wait mode of
// the start opcodes in bits 16-17, the level in bits 18-21 (0 runs first, 15 is a free slot), the held
// mark in bit 22 (a level-15 slot with it still does not count as free), the walk phase in bits 23-24;
// bits 25-31 belong to other opcodes. The call depth is bits 6-8 of the axis word.

#include "core/fieldscript/FieldActorScript.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

namespace SlotWordBits
{
inline constexpr std::uint32_t WaitCounter = 0xFFFF;
inline constexpr std::uint32_t WaitModeShift = 16;
inline constexpr std::uint32_t WaitMode = 3u << WaitModeShift;
inline constexpr std::uint32_t LevelShift = 18;
inline constexpr std::uint32_t Level = 15u << LevelShift;
inline constexpr std::uint32_t HeldMark = 1u << 22;
inline constexpr std::uint32_t WalkPhase = 3u << 23;
inline constexpr std::uint32_t OtherOpcodes = 0xFE000000u;
} // namespace SlotWordBits

// The script state's slots, counted as the slot numbers are.
inline constexpr std::int32_t FieldScriptSlotCount = static_cast<std::int32_t>(ActorScriptLayout::SlotCount);
inline constexpr std::uint32_t FreeSlotLevel = 15;
inline constexpr std::uint32_t BaseThreadLevel = 7; // the level of an actor's main loop (entry 1)
inline constexpr std::uint8_t NoSlotEntry = 0xFF;

// Status flags the run reads.
inline constexpr std::uint32_t ActorRemovedFlag = 0x100000;
inline constexpr std::uint32_t ActorFrozenFlag = 0x1; // of the control flags

constexpr std::uint32_t SlotLevelOf(std::uint32_t word) noexcept
{
    return (word & SlotWordBits::Level) >> SlotWordBits::LevelShift;
}
constexpr std::uint32_t WithSlotLevel(std::uint32_t word, std::uint32_t level) noexcept
{
    return (word & ~SlotWordBits::Level) | ((level & 15) << SlotWordBits::LevelShift);
}
constexpr std::uint32_t WaitModeOf(std::uint32_t word) noexcept
{
    return (word & SlotWordBits::WaitMode) >> SlotWordBits::WaitModeShift;
}
constexpr std::uint32_t WithWaitMode(std::uint32_t word, std::uint32_t mode) noexcept
{
    return (word & ~SlotWordBits::WaitMode) | ((mode & 3) << SlotWordBits::WaitModeShift);
}

inline std::uint32_t SlotLevel(const FFieldActorScript& script, std::int32_t slot) noexcept
{
    return SlotLevelOf(script.SlotWord(slot));
}
inline void SetSlotLevel(FFieldActorScript& script, std::int32_t slot, std::uint32_t level) noexcept
{
    script.SetSlotWord(slot, WithSlotLevel(script.SlotWord(slot), level));
}
// A free slot: level 15 and no held mark.
inline bool SlotIsFree(const FFieldActorScript& script, std::int32_t slot) noexcept
{
    const std::uint32_t word = script.SlotWord(slot);
    return SlotLevelOf(word) == FreeSlotLevel && (word & SlotWordBits::HeldMark) == 0;
}
// Sets or clears the held mark of a slot; a slot number of 8 or more (a byte that save states bring back)
// names no slot and changes nothing.
inline void SetSlotHeld(FFieldActorScript& script, std::int32_t slot, bool held) noexcept
{
    const std::uint32_t word = script.SlotWord(slot);
    script.SetSlotWord(slot, held ? word | SlotWordBits::HeldMark : word & ~SlotWordBits::HeldMark);
}
// Ends the thread in a slot: level 15, no entry; the held mark and the other bits stay.
inline void EndSlot(FFieldActorScript& script, std::int32_t slot) noexcept
{
    SetSlotLevel(script, slot, FreeSlotLevel);
    script.SetSlotEntry(slot, NoSlotEntry);
}
// Empties a slot: pc 0xFFFF, no delay, no entry, an idle wait counter, wait mode 0, level 15, the held
// mark and walk phase clear; bits 25-31 stay.
inline void FreeSlot(FFieldActorScript& script, std::int32_t slot) noexcept
{
    script.SetSlotPc(slot, 0xFFFF);
    script.SetSlotDelayCounter(slot, 0);
    script.SetSlotEntry(slot, NoSlotEntry);
    const std::uint32_t kept = script.SlotWord(slot) & SlotWordBits::OtherOpcodes;
    script.SetSlotWord(slot, kept | SlotWordBits::WaitCounter | (FreeSlotLevel << SlotWordBits::LevelShift));
}

// Whether a slot of the script holds the entry.
inline bool SlotsHoldEntry(const FFieldActorScript& script, std::uint8_t entry) noexcept
{
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
        if (script.SlotEntry(slot) == entry)
            return true;
    return false;
}
// Starts a thread of the entry at pc and level in the script's first free slot; the slot used, or none
// when no slot is free.
inline std::optional<std::int32_t> StartInFreeSlot(FFieldActorScript& script, std::uint16_t pc,
                                                   std::uint8_t entry, std::uint32_t level) noexcept
{
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
    {
        if (!SlotIsFree(script, slot))
            continue;
        script.SetSlotPc(slot, pc);
        script.SetSlotEntry(slot, entry);
        SetSlotLevel(script, slot, level);
        return slot;
    }
    return std::nullopt;
}

// The running slot's wait counter (0xFFFF idle) and walk phase (0 to 3), as the walks and moves keep them
// across frames.
inline constexpr std::uint32_t WalkPhaseShift = 23;
inline constexpr std::uint16_t IdleWaitCounter = 0xFFFF;
inline std::uint16_t RunningWaitCounter(const FFieldActorScript& script) noexcept
{
    return static_cast<std::uint16_t>(script.SlotWord(script.CurrentSlot()) & SlotWordBits::WaitCounter);
}
inline void SetRunningWaitCounter(FFieldActorScript& script, std::uint16_t counter) noexcept
{
    const std::int32_t slot = script.CurrentSlot();
    script.SetSlotWord(slot, (script.SlotWord(slot) & ~SlotWordBits::WaitCounter) | counter);
}
inline std::uint32_t RunningWalkPhase(const FFieldActorScript& script) noexcept
{
    return (script.SlotWord(script.CurrentSlot()) & SlotWordBits::WalkPhase) >> WalkPhaseShift;
}
inline void SetRunningWalkPhase(FFieldActorScript& script, std::uint32_t phase) noexcept
{
    const std::int32_t slot = script.CurrentSlot();
    script.SetSlotWord(slot,
                       (script.SlotWord(slot) & ~SlotWordBits::WalkPhase) | ((phase & 3) << WalkPhaseShift));
}

// The call depth, bits 6-8 of the axis word.
inline constexpr std::uint16_t CallDepthShift = 6;
inline constexpr std::uint16_t CallDepthMask = 7u << CallDepthShift;
inline std::uint32_t CallDepth(const FFieldActorScript& script) noexcept
{
    return (script.MiscFlags() & CallDepthMask) >> CallDepthShift;
}
inline void SetCallDepth(FFieldActorScript& script, std::uint32_t depth) noexcept
{
    script.SetMiscFlags(
        static_cast<std::uint16_t>((script.MiscFlags() & ~CallDepthMask) | ((depth & 7) << CallDepthShift)));
}

} // namespace Varnoth
