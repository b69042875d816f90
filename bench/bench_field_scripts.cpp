// The field script machine's passes at their caps. A frame pass gives each of 64 actors its run of 8
// instructions (a loop of counting, arithmetic, a comparison, a random draw and a distance), every game
// frame; the init pass runs each of 64 actors' init scripts to the cap of 1,025 instructions (a Jump
// loop that never ends), once per map. The counter frame_share_percent is the median frame pass as a
// share of a 16.7 ms game frame; instructions_per_us counts the instructions run in a microsecond.

#include "bench/BenchTiming.h"
#include "core/field/FieldState.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;
namespace Support = Varnoth::Test;

constexpr std::uint32_t Actors = 64;
constexpr double FrameSeconds = 1.0 / 59.94;

FBytes FrameLoop()
{
    using Support::Imm;
    using Support::Var;
    Support::FScriptAssembler code;
    code.Bind("loop")
        .Emit("IncVar", {Var(0x80)})
        .Emit("AddVar", {Var(0x82), Var(0x80)})
        .Emit("If", {Var(0x82), Imm(1000), Support::Flags(3)}, "reset")
        .Emit("Random", {Var(0x84)})
        .Emit("Distance2D", {Var(0x86), Var(0x80), Var(0x84), Imm(10), Imm(-20)})
        .Emit("MulVar", {Var(0x88), Imm(3)})
        .Emit("ShiftRightVar", {Var(0x88), Imm(1)})
        .Emit("Jump", {}, "loop")
        .Bind("reset")
        .Emit("SetVar", {Var(0x82), Imm(0)})
        .Emit("Jump", {}, "loop");
    const TResult<FBytes> bytes = code.Finish();
    if (!bytes)
        std::abort();
    return *bytes;
}

std::vector<FEventScriptEntry> EveryActorAt(std::uint16_t offset, std::int32_t entry)
{
    std::vector<FEventScriptEntry> entries;
    for (std::uint32_t a = 0; a < Actors; ++a)
        entries.push_back({static_cast<std::int32_t>(a), entry, offset});
    return entries;
}

// Times each pass, reporting the median's share of a frame and the instructions it ran a microsecond.
template <class TPass> void MeasurePass(benchmark::State& state, std::uint32_t instructions, TPass&& pass)
{
    std::vector<double> seconds;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const FOptionalError error = pass();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (error)
        {
            state.SkipWithError(std::string(error.ErrorText()).c_str());
            return;
        }
    }
    const double median = Bench::Median(seconds);
    state.counters["frame_share_percent"] = 100.0 * median / FrameSeconds;
    state.counters["instructions_per_us"] = instructions / (median * 1e6);
}

void FramePassOf64Actors(benchmark::State& state)
{
    Support::FFieldStateFixture field(Actors, FrameLoop(), EveryActorAt(0, 1));
    field.WithSeed(1);
    field.State->InitScriptsDone = true;
    MeasurePass(state, Actors * 8, [&field] { return field.State->RunScriptsForFrame(); });
}
BENCHMARK(FramePassOf64Actors)->Unit(benchmark::kMicrosecond);

void InitPassOf64ActorsAtTheCap(benchmark::State& state)
{
    // loop: Jump loop
    const FBytes code = {0x01, 0x00, 0x00};
    Support::FFieldStateFixture field(Actors, code, EveryActorAt(0, 0));
    field.WithModels();
    MeasurePass(state, Actors * 1025,
                [&field]
                {
                    field.Models.Requests.clear(); // the fake keeps every request the default bodies make
                    return field.State->RunInitScripts();
                });
}
BENCHMARK(InitPassOf64ActorsAtTheCap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
