#include "core/gear/NamedModule.h"

#include "core/base/Result.h"
#include "core/gear/GearMotionPack.h"

#include <algorithm>

namespace Varnoth
{

void FSlotPool::Reset(std::uint32_t count, bool growable)
{
    const std::uint32_t entries = std::min(count, MaxEntries);
    Entries.assign(entries, FModelTrack{});
    EntryCount = static_cast<std::uint16_t>(entries);
    FreeHint = 0;
    CanGrow = growable;
}

std::int32_t FSlotPool::Acquire()
{
    if (FreeHint < EntryCount)
    {
        // A cleared pool keeps its count without entries.
        if (FreeHint >= Entries.size() || Entries[FreeHint].InUse != 0)
            return -1;
        const std::int32_t handle = FreeHint;
        std::uint32_t next = FreeHint + 1u;
        while (next < EntryCount && next < Entries.size() && Entries[next].InUse != 0)
            ++next;
        FreeHint = static_cast<std::uint16_t>(next);
        return handle;
    }
    if (!CanGrow || Entries.empty() || Entries.size() >= MaxEntries)
        return -1;
    Entries.emplace_back();
    EntryCount = static_cast<std::uint16_t>(Entries.size());
    FreeHint = EntryCount;
    return static_cast<std::int32_t>(Entries.size()) - 1;
}

void FSlotPool::Release(std::int32_t handle)
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= Entries.size())
        return;
    Entries[static_cast<std::size_t>(handle)].InUse = 0;
    if (handle < FreeHint)
        FreeHint = static_cast<std::uint16_t>(handle);
}

void FSlotPool::Clear()
{
    std::vector<FModelTrack>().swap(Entries);
    FreeHint = 0;
}

FModelTrack* FSlotPool::At(std::int16_t handle) noexcept
{
    const std::uint16_t index = static_cast<std::uint16_t>(handle);
    return handle == NoTrack || index >= Entries.size() ? nullptr : &Entries[index];
}

const FModelTrack* FSlotPool::At(std::int16_t handle) const noexcept
{
    return const_cast<FSlotPool*>(this)->At(handle);
}

void FNamedModule::Fail(std::string_view message)
{
    if (!FaultText)
        FaultText = JoinText(Name, ": ", message);
}

std::int16_t FNamedModule::AcquireTrack()
{
    // Entries reach 65,534 at most, whose handles past 32,767 are kept as their low 16 bits.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(Tracks.Acquire()));
}

void FNamedModule::ReleaseTrack(std::int16_t& handle)
{
    if (handle == NoTrack)
        return;
    Tracks.Release(static_cast<std::uint16_t>(handle));
    handle = NoTrack;
}

bool FNamedModule::CanReadSequence(const FSequenceReader& reader, std::uint32_t bytes)
{
    if (reader.Pack == nullptr || !IsOwnModel(reader.Pack))
    {
        Fail("a model reads a motion pack no longer loaded");
        return false;
    }
    if (std::uint64_t{reader.Position} + bytes > reader.Pack->Bytes.size())
    {
        Fail(JoinText("a model reads past its motion pack, at ", reader.Position));
        return false;
    }
    return true;
}

} // namespace Varnoth
