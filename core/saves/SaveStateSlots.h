#pragma once

// The player's ten numbered save-state slots: one file per slot in the folder the host gives ("Slot 3.state"
// for slot 3), the current slot, and the short notices (with a detail for the log) that answer each of the
// host's commands: save into the current slot, load it, step to the next or the previous slot.
//
// A slot file is written atomically (a temporary file renamed over the old one), so a failed or
// interrupted save leaves the slot's previous file whole; a load that fails changes nothing.

#include "core/base/Result.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameRunner.h"
#include "core/saves/SaveState.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Varnoth
{

inline constexpr std::int32_t SaveStateSlotCount = 10;
// The largest file a slot is read from; a state is a few tens of kilobytes.
inline constexpr std::uint64_t MaxSaveStateFileBytes = 64u << 20;

// The notice shown to the player and the detail (empty when there is none).
struct FStateNotice
{
    std::string Notice;
    std::string Detail;

    friend bool operator==(const FStateNotice&, const FStateNotice&) = default;
};

// The play time of a tick counter as "hours:minutes" (2:05), hours t / 216,000 and minutes
// (t / 3,600) remainder 60, the counter taken unsigned.
std::string DescribeStatePlayTime(std::int32_t tickCounter);

class FSaveStateSlots
{
  public:
    // `makeSnapshot` is the field runtime's maker of a snapshot that a state's field snapshot is read over.
    FSaveStateSlots(std::filesystem::path folder, FFieldSnapshotMaker makeSnapshot);

    std::int32_t CurrentSlot() const noexcept { return Slot; }
    std::filesystem::path SlotPath() const;

    // Captures the running game (CaptureSaveState) and saves it as below.
    FStateNotice Save(const FGameRunner& runner, const FConsoleContext& context) const;

    // Saving after the capture: an error text gives "Slot N couldn't be saved." with it as detail, no state
    // "Can't save here.", a state is written to the slot's file: "Saved to slot N.", or "Slot N couldn't
    // be saved." with the write's error (the old file stays).
    FStateNotice SaveCaptured(const TResult<std::optional<FSaveState>>& captured) const;

    // The current slot's state; without one the notice says why: "Slot N is empty.", "Slot N can't be
    // read." (the read error, or a damaged file), "Slot N is from another version.".
    std::optional<FSaveState> Load(FStateNotice& notice) const;

    // Moves the current slot by the step (wrapping within 1 to 10) and describes it: "Slot N: 2:05" with
    // the state's play time, or "Slot N: empty" when it holds no readable state of this version.
    FStateNotice Describe(std::int32_t step);

    // The notices the host shows after it tried to start from a loaded state.
    FStateNotice LoadedNotice() const;
    // The disc index is the request's (0 disc 1); the notice names the disc index plus 1.
    FStateNotice NeedsDiscNotice(std::uint32_t discIndex) const;
    FStateNotice NeedsFilesNotice(const FError& startError) const;

  private:
    std::filesystem::path Folder;
    FFieldSnapshotMaker MakeSnapshot = nullptr;
    std::int32_t Slot = 1;
};

// The slot a step leads to from slot `current` (1 to 10): 10 + 1 gives 1, 1 - 1 gives 10.
std::int32_t StepSaveStateSlot(std::int32_t current, std::int32_t step) noexcept;

} // namespace Varnoth
