// The expansion trials' task body over a small fixture disc and packs of the tests' own: one result per
// pack in the packs' order under its name, a pack that cannot be tried beside those that can, and what
// each try is handed.

#include "Private/Shell/ExpansionTrials.h"

#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// A pack as the trials see it: only handed through to the try.
struct FFakePack
{
    std::int32_t Number = 0;
};

// What one try was handed.
struct FSeenTry
{
    std::int32_t Pack = 0;
    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* Index = nullptr;
    std::vector<std::uint8_t> Settings;
};

class ExpansionTrialsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TResult<FOpenedGameDisc> opened = OpenGameDisc(FGameDiscBuilder());
        ASSERT_TRUE(opened) << opened.ErrorText();
        Task.emplace(FExpansionTrialTask<FFakePack>{
            .Disc = opened->Disc, .Index = opened->Index, .Settings = {}, .Packs = {}, .TryExpansion = {}});
        for (std::size_t i = 0; i < Task->Settings.size(); ++i)
            Task->Settings[i] = static_cast<std::uint8_t>(0xA0 + i);
        // Packs with an odd number cannot be tried; the others stop in as many places as their number.
        Task->TryExpansion = [this](const FFakePack& pack, const FIso9660& disc, const FDiscFileIndex& index,
                                    std::span<const std::uint8_t, ExpansionTrialSettingsBytes> settings)
            -> FExpansionTrialResult
        {
            Seen.push_back(
                {pack.Number, &disc, &index, std::vector<std::uint8_t>(settings.begin(), settings.end())});
            if (pack.Number % 2 != 0)
                return MakeError("expansion ", pack.Number, " cannot be tried");
            FExpansionTrialFindings findings;
            findings.OtherDiscDocuments = {JoinText("document of ", pack.Number)};
            for (std::int32_t i = 0; i < pack.Number; ++i)
                findings.Stops.push_back(JoinText("stop ", i));
            return findings;
        };
    }

    // Made once the fixture disc is open: a task holds an opened disc.
    std::optional<FExpansionTrialTask<FFakePack>> Task;
    std::vector<FSeenTry> Seen;
};

TEST_F(ExpansionTrialsTest, NoPacksGiveNoResults)
{
    EXPECT_TRUE(RunExpansionTrials(*Task).empty());
    EXPECT_TRUE(Seen.empty());
}

TEST_F(ExpansionTrialsTest, WithoutATrialEveryPackIsAnError)
{
    Task->TryExpansion = nullptr;
    Task->Packs = {{"first", FFakePack{2}}, {"second", FFakePack{4}}};
    const auto results = RunExpansionTrials(*Task);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].first, "first");
    EXPECT_EQ(results[1].second.ErrorText(), "the expansion cannot be tried");
}

TEST_F(ExpansionTrialsTest, ResultsFollowThePacksUnderTheirNames)
{
    Task->Packs = {{"Zeta", {2}}, {"alpha", {3}}, {"Mid", {0}}, {"alpha", {4}}, {"Last broken", {5}}};
    const std::vector<std::pair<std::string, FExpansionTrialResult>> results = RunExpansionTrials(*Task);

    ASSERT_EQ(results.size(), Task->Packs.size());
    struct FExpected
    {
        std::string Name;
        std::string Error; // empty for findings
        std::size_t Stops;
    };
    const std::vector<FExpected> expected = {
        {"Zeta", "", 2},  {"alpha", "expansion 3 cannot be tried", 0},       {"Mid", "", 0},
        {"alpha", "", 4}, {"Last broken", "expansion 5 cannot be tried", 0},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].first, expected[i].Name);
        const FExpansionTrialResult& result = results[i].second;
        if (!expected[i].Error.empty())
        {
            ASSERT_TRUE(result.HasError());
            EXPECT_EQ(result.Error().What(), expected[i].Error);
            continue;
        }
        ASSERT_TRUE(result.HasValue()) << result.ErrorText();
        EXPECT_EQ(result->Stops.size(), expected[i].Stops);
        EXPECT_EQ(result->OtherDiscDocuments,
                  (std::vector<std::string>{JoinText("document of ", Task->Packs[i].second.Number)}));
    }
}

TEST_F(ExpansionTrialsTest, EveryTryGetsTheTasksDiscIndexAndSettings)
{
    Task->Packs = {{"one", {1}}, {"two", {2}}, {"three", {3}}};
    const auto results = RunExpansionTrials(*Task);
    ASSERT_EQ(results.size(), 3u);

    const std::vector<std::uint8_t> settings(Task->Settings.begin(), Task->Settings.end());
    ASSERT_EQ(Seen.size(), 3u);
    for (std::size_t i = 0; i < Seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Seen[i].Pack, Task->Packs[i].second.Number);
        // The task's own copies, not copies of them made for each try.
        EXPECT_EQ(Seen[i].Disc, &Task->Disc);
        EXPECT_EQ(Seen[i].Index, &Task->Index);
        EXPECT_EQ(Seen[i].Settings, settings);
    }
    EXPECT_EQ(settings.size(), 24u);
    EXPECT_EQ(settings.front(), 0xA0);
    EXPECT_EQ(settings.back(), 0xA0 + 23);
}

} // namespace
} // namespace Varnoth
