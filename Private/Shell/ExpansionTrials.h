#pragma once

// The expansion trials: the body of the background task that tries every loadable Disc 2 expansion on the
// disc in play. The game screen starts it on the worker pool whenever it sets a disc, with its own copies
// of the disc, the file index and the first 24 bytes of the live settings (fix switches 0 to 23), and the
// (pack name, pack content) pairs of the expansions whose documents were read without error; it waits for
// the previous task before it starts the next one and reports its results.

#include "core/base/Result.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{

inline constexpr std::size_t ExpansionTrialSettingsBytes = 24;

// What a trial found: the documents written for another disc, and the places where the game stops.
struct FExpansionTrialFindings
{
    std::vector<std::string> OtherDiscDocuments;
    std::vector<std::string> Stops;

    friend bool operator==(const FExpansionTrialFindings&, const FExpansionTrialFindings&) = default;
};

using FExpansionTrialResult = TResult<FExpansionTrialFindings>;

// The task's data. TPack is the story packs' content of one expansion.
template <class TPack> struct FExpansionTrialTask
{
    FIso9660 Disc;
    FDiscFileIndex Index;
    std::array<std::uint8_t, ExpansionTrialSettingsBytes> Settings{};
    std::vector<std::pair<std::string, TPack>> Packs;
    // Tries one expansion on the disc: the story packs' trial, handed in so that the task needs nothing of
    // them. None: every pack's result is an error.
    std::function<FExpansionTrialResult(const TPack&, const FIso9660&, const FDiscFileIndex&,
                                        std::span<const std::uint8_t, ExpansionTrialSettingsBytes>)>
        TryExpansion;
};

// One (pack name, result) per pack, in the packs' order.
template <class TPack>
std::vector<std::pair<std::string, FExpansionTrialResult>>
RunExpansionTrials(const FExpansionTrialTask<TPack>& task)
{
    std::vector<std::pair<std::string, FExpansionTrialResult>> results;
    results.reserve(task.Packs.size());
    for (const auto& [name, pack] : task.Packs)
    {
        if (!task.TryExpansion)
            results.emplace_back(name, FExpansionTrialResult(FError("the expansion cannot be tried")));
        else
            results.emplace_back(name, task.TryExpansion(pack, task.Disc, task.Index, task.Settings));
    }
    return results;
}

} // namespace Varnoth
