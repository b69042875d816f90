/*
 * Keeps save states in numbered slot files in one folder and words the notices that tell the
 * player what happened. Saving goes from the capture through WriteSaveState to the current slot's
 * file, and loading goes back through ReadSaveState. The current slot number is shared by all of
 * this: Describe moves it, and the paths and notices follow it.
 */
#include "core/saves/SaveStateSlots.h"

#include "core/base/FileHelpers.h"
#include "core/base/Path.h"
#include "core/saves/SaveStateRestart.h"

#include <cstdio>
#include <utility>

namespace Varnoth
{

std::string DescribeStatePlayTime(std::int32_t tickCounter)
{
    // A minute is 3,600 ticks and an hour 216,000, so 1,000,000 ticks give 4 hours and 277 % 60 =
    // 37 minutes, "4:37". The unsigned cast keeps a counter with its top bit set from printing as
    // negative.
    const auto ticks = static_cast<std::uint32_t>(tickCounter);
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(ticks / 216000u),
                  static_cast<unsigned>((ticks / 3600u) % 60u));
    return text;
}

// Wraps at both ends. With ten slots, a step of -1 from slot 1 gives (1 - 1 + 10 - 1) % 10 + 1 =
// 10, and a step of 1 from slot 10 gives 20 % 10 + 1 = 1.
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
    return Folder / TextToPath(JoinText("Slot ", Slot, ".state"));
}

FStateNotice FSaveStateSlots::Save(const FGameRunner& runner, const FConsoleContext& context) const
{
    return SaveCaptured(CaptureSaveState(runner, context));
}

FStateNotice FSaveStateSlots::SaveCaptured(const TResult<std::optional<FSaveState>>& captured) const
{
    // A failed capture carries its error text as the notice's second part, while an empty one only
    // means that no state can be taken now.
    if (!captured)
        return {JoinText("Slot ", Slot, " couldn't be saved."), captured.Error().What()};
    if (!captured.Value())
        return {"Can't save here.", {}};
    const FBytes bytes = WriteSaveState(*captured.Value());
    if (FOptionalError error = WriteFileAtomically(SlotPath(), bytes))
        return {JoinText("Slot ", Slot, " couldn't be saved."), error->What()};
    return {JoinText("Saved to slot ", Slot, "."), {}};
}

std::optional<FSaveState> FSaveStateSlots::Load(FStateNotice& notice) const
{
    const std::filesystem::path path = SlotPath();
    // Two layers of answer: the result fails when the file cannot be read, and an empty optional
    // inside it means an empty slot.
    TResult<std::optional<FBytes>> file = ReadWholeFile(path, MaxSaveStateFileBytes);
    if (!file)
    {
        notice = {JoinText("Slot ", Slot, " can't be read."), file.Error().What()};
        return std::nullopt;
    }
    if (!file.Value())
    {
        notice = {JoinText("Slot ", Slot, " is empty."), {}};
        return std::nullopt;
    }
    FSaveStateRead read = ReadSaveState(*file.Value(), MakeSnapshot);
    if (read.State)
        return std::move(read.State);
    // The other two faults, a file that is no state and a damaged one, share the second notice.
    if (read.Fault == ESaveStateFault::OtherVersion)
        notice = {JoinText("Slot ", Slot, " is from another version."),
                  JoinText("the state ", PathToText(path), " is of another version")};
    else
        notice = {JoinText("Slot ", Slot, " can't be read."),
                  JoinText("the state ", PathToText(path), " is damaged")};
    return std::nullopt;
}

FStateNotice FSaveStateSlots::Describe(std::int32_t step)
{
    // The move stays in force whatever the load finds, so the next save or load uses the slot just
    // described.
    Slot = StepSaveStateSlot(Slot, step);
    FStateNotice ignored;
    const std::optional<FSaveState> state = Load(ignored);
    // The reason in the notice is dropped, so every load that gives no state is described as
    // empty.
    if (!state)
        return {JoinText("Slot ", Slot, ": empty"), {}};
    return {JoinText("Slot ", Slot, ": ", DescribeStatePlayTime(state->Record.TickCounter)), {}};
}

FStateNotice FSaveStateSlots::LoadedNotice() const
{
    return {JoinText("Loaded slot ", Slot, "."), {}};
}

FStateNotice FSaveStateSlots::NeedsDiscNotice(std::uint32_t discIndex) const
{
    // The disc index comes from the file: its number plus 1 is taken in 64 bits.
    return {JoinText("Slot ", Slot, " needs disc ", std::uint64_t{discIndex} + 1, "."), {}};
}

FStateNotice FSaveStateSlots::NeedsFilesNotice(const FError& startError) const
{
    return {JoinText("Slot ", Slot, " needs other game files."), startError.What()};
}

} // namespace Varnoth
