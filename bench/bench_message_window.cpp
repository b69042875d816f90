// The pacing measure of message windows: at a raised text speed a window types each page it takes in a
// scratch window at normal speed, thousands of scratch updates inside one game frame. Measured at text
// speed 3 on a long dialogue page (40 lines of 30 glyphs in a four-line window, a {more} every four
// lines, a {close} at the end), on a page that never waits, which the measure gives up after 8,192
// scratch updates (the worst case of a page of the game's kind), and on the worst case of all, a crafted
// page that inserts itself after a glyph at 255 glyphs a step in a proportional font, which the measure
// gives up once the scratch window has read the codes the page's bytes allow (once 8,192 updates of
// thousands of codes each). The counter median_ms_share is the median time of one measure as a share
// of 1 ms (a game frame is 16.7 ms); allocations counts the allocations of one measure, which stay few
// because the scratch window keeps no glyphs; updates and reads are the scratch window's work.
#include "bench/BenchAllocations.h"
#include "core/text/MessageWindow.h"
#include "tests/support/text/WindowFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;

std::string LongPage()
{
    std::string text;
    for (int line = 0; line < 40; ++line)
    {
        if (line > 0)
            text += line % 4 == 0 ? "{more}" : "\n";
        text += std::string(30, static_cast<char>('A' + line % 26));
    }
    return text + "{close 1E}";
}

// More glyphs than 8,192 updates type at one a frame.
std::string EndlessPage()
{
    std::string text;
    for (int line = 0; line < 300; ++line)
        text += std::string(30, static_cast<char>('a' + line % 26)) + "\n";
    return text;
}

struct FMeasuredPage
{
    std::string Text;
    bool ExpectPageTimes = false;
    const FMesFont* Font = &Test::WindowFont();
    const FMessageTableSet* Tables = nullptr;
    std::uint8_t Speed = 1;
};

// The median share of 1 ms of each case, for the comparison after the table.
std::map<std::string, double> MedianShares;

void MeasurePacing(benchmark::State& state, const char* name, const FMeasuredPage& page)
{
    const std::string& text = page.Text;
    const bool expectPageTimes = page.ExpectPageTimes;
    FMessageContext context;
    context.Font = page.Font;
    context.Tables = page.Tables;
    context.TextSpeed = TextSpeedInstant;
    FMessageWindow window(61, 4);
    window.Speed = page.Speed;
    window.PageText = Test::EncodeText(text);
    std::vector<double> seconds;
    std::uint64_t allocations = 0;
    for (auto _ : state)
    {
        const std::uint64_t before = Bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        window.MeasurePacing(context);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        allocations = Bench::AllocationCount() - before;
        benchmark::DoNotOptimize(window.LineTimes.data());
    }
    if (window.PageTimes.empty() == expectPageTimes || window.LineTimes.empty())
    {
        state.SkipWithError("the measure did not come out as the page asks");
        return;
    }
    std::nth_element(seconds.begin(), seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2),
                     seconds.end());
    state.counters["median_ms_share"] = seconds[seconds.size() / 2] / 1e-3;
    MedianShares[name] = seconds[seconds.size() / 2] / 1e-3;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["updates"] = static_cast<double>(window.PacingWork.Updates);
    state.counters["reads"] = static_cast<double>(window.PacingWork.Reads);
    std::size_t scrolls = 0;
    for (const std::vector<std::int32_t>& part : window.LineTimes)
        scrolls += part.size();
    state.counters["scrolls"] = static_cast<double>(scrolls);
}

void MeasurePacingLongPage(benchmark::State& state)
{
    MeasurePacing(state, "long page", {LongPage(), true});
}
BENCHMARK(MeasurePacingLongPage)->Unit(benchmark::kMicrosecond);

void MeasurePacingPageThatNeverWaits(benchmark::State& state)
{
    MeasurePacing(state, "never waits", {EndlessPage(), false});
}
BENCHMARK(MeasurePacingPageThatNeverWaits)->Unit(benchmark::kMicrosecond);

// Message 5 of table 5 reads "z" and inserts itself.
void MeasurePacingCraftedPage(benchmark::State& state)
{
    MeasurePacing(state, "crafted",
                  {"{table 05 05}", false, &Test::ProportionalWindowFont(), &Test::InsertionTables(), 255});
}
BENCHMARK(MeasurePacingCraftedPage)->Unit(benchmark::kMicrosecond);

void PrintComparison()
{
    const auto share = [](const char* name)
    {
        const auto found = MedianShares.find(name);
        return found != MedianShares.end() ? found->second : 0.0;
    };
    std::printf("pacing measure, median share of 1 ms: the worst case now, the crafted page, %.3f; the worst "
                "case before, the page that never waits, %.3f; the long page %.3f\n",
                share("crafted"), share("never waits"), share("long page"));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparison();
    return 0;
}
