/*
 * Runs the disc startup against temporary folders and records what it prints and how often it asks
 * whether to stop. The fixture builds a disc image in memory and enters its executable's digest in
 * a copy of the built-in catalogue, so a scan recognises the image once a test writes it to the
 * folder. The stop callback bounds the wait by counting queries, and one test also uses it to
 * change the folder between rescans.
 */
#include "platform/DiscStartup.h"

#include "core/base/Checksums.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth::Platform
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

// A first USA disc, and a catalogue that knows its executable.
struct FPlayableFixture
{
    FBytes Raw;
    FDiscIdentityCatalogue Identities = BuiltInDiscIdentityCatalogue();

    FPlayableFixture()
    {
        Support::FGameDiscBuilder builder("QZRT_314.15");
        builder.AddIndexedFile(1, 1, FBytes(4000, 1));
        // The digest has to come from the same builder as the sectors, or the scan would not know
        // the disc. Entry 0 is the release the tests see reported as usa.disc1.
        Identities.KnownReleases[0].Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));
        Raw = builder.BuildRawSectors();
    }
};

struct FRun
{
    std::vector<std::string> Printed;
    int StopQueries = 0;
};

// The options keep a pointer to the catalogue and a reference to the run, so both must outlive the
// call that uses them. The stop rule is captured by copy and may be a temporary.
FDiscStartupOptions MakeOptions(const fs::path& folder, const FDiscIdentityCatalogue& identities, FRun& run,
                                std::function<bool(int)> stopAfter)
{
    FDiscStartupOptions options;
    options.GamesFolder = folder;
    options.Catalogues = FDiscCatalogues{&identities, &BuiltInFileIndexCatalogue()};
    // One millisecond lets rescans take place within a few stop queries, so the waiting tests stay
    // short.
    options.RescanPeriod = std::chrono::milliseconds(1);
    options.Print = [&run](std::string_view text) { run.Printed.emplace_back(text); };
    // The count goes up before the rule is asked, so the rule sees 1 on the first query.
    options.StopRequested = [&run, stopAfter] { return stopAfter(++run.StopQueries); };
    return options;
}

TEST(DiscStartup, APlayableDiscEndsTheStartAtOnce)
{
    const FPlayableFixture fixture;
    const Support::FTempFolder folder;
    const fs::path sheet = folder.Write("usa/disc1.bin", fixture.Raw);
    FRun run;
    FFoundDiscs found;
    const auto result =
        RunDiscStartup(MakeOptions(folder.Path(), fixture.Identities, run, [](int) { return false; }), found);
    EXPECT_EQ(result, EDiscStartupResult::FoundPlayableDisc);
    EXPECT_EQ(run.Printed, (std::vector<std::string>{"Found disc 1 to play (usa.disc1): " + sheet.string(),
                                                     "Running the game is not built yet."}));
    // The scan comes before the first look for a stop, so a disc that is already there ends the
    // start with no query at all.
    EXPECT_EQ(run.StopQueries, 0);
    EXPECT_NE(found.FindPlayable(1), nullptr);
}

TEST(DiscStartup, WithoutADiscTheReportIsShownUntilStopped)
{
    const FPlayableFixture fixture;
    const Support::FTempFolder folder;
    FRun run;
    FFoundDiscs found;
    const auto result = RunDiscStartup(
        MakeOptions(folder.Path(), fixture.Identities, run, [](int n) { return n > 20; }), found);
    EXPECT_EQ(result, EDiscStartupResult::Stopped);
    // The report is printed once: the rescans find nothing new.
    ASSERT_EQ(run.Printed.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(run.Printed[0].rfind("No Calderune discs found.\n\n", 0), 0u);
    EXPECT_NE(run.Printed[0].find(folder.Path().string()), std::string::npos);
}

TEST(DiscStartup, TheWaitTicks)
{
    const FPlayableFixture fixture;
    const Support::FTempFolder folder;
    FRun run;
    FFoundDiscs found;
    std::vector<float> ticks;
    FDiscStartupOptions options =
        MakeOptions(folder.Path(), fixture.Identities, run, [](int n) { return n > 20; });
    options.Tick = [&ticks](float seconds) { ticks.push_back(seconds); };
    EXPECT_EQ(RunDiscStartup(options, found), EDiscStartupResult::Stopped);
    // Once for each look for a stop but the last, which ended the wait.
    EXPECT_EQ(ticks.size(), 20u);
    for (const float seconds : ticks)
        EXPECT_GE(seconds, 0.0f);

    // A playable disc ends the start before any wait.
    folder.Write("usa/disc1.bin", fixture.Raw);
    ticks.clear();
    // The query count already stands at 21, so one more query would answer stop. The result shows
    // that the disc was found before any was made.
    EXPECT_EQ(RunDiscStartup(options, found), EDiscStartupResult::FoundPlayableDisc);
    EXPECT_TRUE(ticks.empty());
}

TEST(DiscStartup, ARescanPicksUpADiscAddedWhileWaiting)
{
    const FPlayableFixture fixture;
    const Support::FTempFolder folder;
    folder.Write("old.zip", FBytes(4, 0));
    FRun run;
    FFoundDiscs found;
    // While waiting, the report changes (a hint goes) and then the disc arrives.
    const auto stop = [&](int n)
    {
        // The start calls this from its own wait, so the folder changes at known points without a
        // second thread. The removal comes at query 3 and the disc at query 8, which leaves
        // queries between them for a rescan to print the shorter report.
        if (n == 3)
            fs::remove(folder / "old.zip");
        if (n == 8)
            folder.Write("new/disc1.bin", fixture.Raw);
        // Only a limit: if the disc were not picked up, the start would end as Stopped and the
        // test would fail instead of hanging.
        return n > 1000;
    };
    const auto result = RunDiscStartup(MakeOptions(folder.Path(), fixture.Identities, run, stop), found);
    EXPECT_EQ(result, EDiscStartupResult::FoundPlayableDisc);
    ASSERT_EQ(run.Printed.size(), 4u);
    EXPECT_NE(run.Printed[0].find("Not used:\nold.zip: An archive"), std::string::npos) << run.Printed[0];
    EXPECT_EQ(run.Printed[1].find("Not used:"), std::string::npos) << run.Printed[1];
    EXPECT_EQ(run.Printed[2], "Found disc 1 to play (usa.disc1): " + (folder / "new/disc1.bin").string());
    EXPECT_EQ(run.Printed[3], "Running the game is not built yet.");
}

TEST(DiscStartup, AJapaneseDiscIsReportedAndNotPlayed)
{
    FDiscIdentityCatalogue identities = BuiltInDiscIdentityCatalogue();
    Support::FGameDiscBuilder builder("QZPJ_271.83");
    identities.KnownReleases[5].Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));
    const Support::FTempFolder folder;
    folder.Write("jp2.bin", builder.BuildRawSectors());
    FRun run;
    FFoundDiscs found;
    EXPECT_EQ(
        RunDiscStartup(MakeOptions(folder.Path(), identities, run, [](int n) { return n > 10; }), found),
        EDiscStartupResult::Stopped);
    ASSERT_EQ(run.Printed.size(), 1u);
    // The disc is listed twice, as found and as not used, because it is identified but cannot be
    // played. The start therefore goes on waiting until query 11.
    EXPECT_NE(run.Printed[0].find("\n\nFound disc 2: jp2.bin\n\nNot used:\njp2.bin: A Japanese disc"),
              std::string::npos)
        << run.Printed[0];
    EXPECT_NE(found.Find(EDiscIdentity::JpnDisc2), nullptr);
}

} // namespace
} // namespace Varnoth::Platform
