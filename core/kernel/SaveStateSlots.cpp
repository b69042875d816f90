/*
 * Keeps save states in numbered files in one folder and words the notices that tell how it went.
 * The current slot is shared by the methods: Describe moves it, and the file path and the slot
 * notices are built from it, so saving and loading act on the slot last stepped to. Saving goes
 * from a capture through WriteSaveState to the file, and loading goes from the file through
 * ReadSaveState. Load only hands the state back; putting it into a context is left to the caller.
 */
#include "core/kernel/SaveStateSlots.h"

#include "core/base/FileHelpers.h"
#include "core/base/Path.h"
#include "core/kernel/SaveStateRestart.h"

#include <cstdio>
#include <utility>

namespace Varnoth
{

namespace
{

std::string SlotText(std::int32_t slot, const char* before, const char* after)
{
    return std::string(before) + std::to_string(slot) + after;
}

} // namespace

std::string DescribeStatePlayTime(std::int32_t tickCounter)
{
    // Taken as unsigned, so a counter past the signed range goes on counting up instead of showing
    // a negative time.
    const auto ticks = static_cast<std::uint32_t>(tickCounter);
    char text[32];
    // Hours and minutes at 3600 ticks a minute: 1000000 ticks are 4 whole hours and 277 whole
    // minutes, 277 % 60 is 37, and the text is "4:37".
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(ticks / 216000u),
                  static_cast<unsigned>((ticks / 3600u) % 60u));
    return text;
}

// Wraps at both ends. With 10 slots, 10 stepped by 1 gives (10 + 1 + 9) % 10 + 1 = 1, and 1
// stepped by -1 gives (1 - 1 + 9) % 10 + 1 = 10.
std::int32_t StepSaveStateSlot(std::int32_t current, std::int32_t step) noexcept
{
    // The remainder keeps the dividend's sign; with the current slot 1 to 10 the sum is never negative.
    return (current + step % SaveStateSlotCount + SaveStateSlotCount - 1) % SaveStateSlotCount + 1;
}

FSaveStateSlots::FSaveStateSlots(std::filesystem::path folder, FFieldSnapshotMaker makeSnapshot)
    : Folder(std::move(folder)), MakeSnapshot(makeSnapshot)
{
}

std::filesystem::path FSaveStateSlots::SlotPath() const
{
    return Folder / TextToPath(SlotText(Slot, "Slot ", ".state"));
}

FStateNotice FSaveStateSlots::Save(const FGameRunner& runner, const FConsoleContext& context) const
{
    return SaveCaptured(CaptureSaveState(runner, context));
}

// A capture is an error, a success without a state, or a state. The first two return before the
// slot's file is touched.
FStateNotice FSaveStateSlots::SaveCaptured(const TResult<std::optional<FSaveState>>& captured) const
{
    if (!captured)
        return {SlotText(Slot, "Slot ", " couldn't be saved."), captured.Error().What()};
    if (!captured.Value())
        return {"Can't save here.", {}};
    const FBytes bytes = WriteSaveState(*captured.Value());
    if (FOptionalError error = WriteFileAtomically(SlotPath(), bytes))
        return {SlotText(Slot, "Slot ", " couldn't be saved."), error->What()};
    return {SlotText(Slot, "Saved to slot ", "."), {}};
}

// The notice is written only when no state comes back; on success it keeps what it held.
std::optional<FSaveState> FSaveStateSlots::Load(FStateNotice& notice) const
{
    const std::filesystem::path path = SlotPath();
    TResult<std::optional<FBytes>> file = ReadWholeFile(path, MaxSaveStateFileBytes);
    if (!file)
    {
        notice = {SlotText(Slot, "Slot ", " can't be read."), file.Error().What()};
        return std::nullopt;
    }
    if (!file.Value())
    {
        notice = {SlotText(Slot, "Slot ", " is empty."), {}};
        return std::nullopt;
    }
    FSaveStateRead read = ReadSaveState(*file.Value(), MakeSnapshot);
    // State is tested before Fault, because Fault has a meaning only when there is no state.
    if (read.State)
        return std::move(read.State);
    if (read.Fault == ESaveStateFault::OtherVersion)
        notice = {SlotText(Slot, "Slot ", " is from another version."),
                  "the state " + PathToText(path) + " is of another version"};
    else
        notice = {SlotText(Slot, "Slot ", " can't be read."),
                  "the state " + PathToText(path) + " is damaged"};
    return std::nullopt;
}

// The slot moves even if nothing can be loaded from the new one, and a step of 0 describes the
// current slot. The whole state is read and checked just to show its tick counter.
FStateNotice FSaveStateSlots::Describe(std::int32_t step)
{
    Slot = StepSaveStateSlot(Slot, step);
    FStateNotice ignored;
    const std::optional<FSaveState> state = Load(ignored);
    if (!state)
        return {SlotText(Slot, "Slot ", ": empty"), {}};
    return {SlotText(Slot, "Slot ", ": ") + DescribeStatePlayTime(state->Record.TickCounter), {}};
}

FStateNotice FSaveStateSlots::LoadedNotice() const
{
    return {SlotText(Slot, "Loaded slot ", "."), {}};
}

FStateNotice FSaveStateSlots::NeedsDiscNotice(std::uint32_t discIndex) const
{
    // The disc index comes from the file: its number plus 1 is taken in 64 bits.
    return {SlotText(Slot, "Slot ", " needs disc ") + std::to_string(std::uint64_t{discIndex} + 1) + ".", {}};
}

FStateNotice FSaveStateSlots::NeedsFilesNotice(const FError& startError) const
{
    return {SlotText(Slot, "Slot ", " needs other game files."), startError.What()};
}

} // namespace Varnoth
