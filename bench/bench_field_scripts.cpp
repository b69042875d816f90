// The field script machine's passes at their caps. A frame pass gives each of 64 actors its run of 8
// instructions (a loop of counting, arithmetic, a comparison, a random draw and a distance), every game
// frame; the init pass runs each of 64 actors' init scripts to the cap of 1,025 instructions (a Jump
// loop that never ends), once per map. A walking frame pass gives each of 64 actors one call of a timed
// walk every frame (toward a point, by an offset, in a direction), so that the walks' shared step turns
// every actor toward its target each frame. The counter frame_share_percent is the median frame pass as
// a share of a 16.7 ms game frame; instructions_per_us counts the instructions run in a microsecond.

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
template <class TPass> void MeasurePass(benchmark::State& state, double instructions, TPass&& pass)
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

// Three timed walks of WalkFrames frames each and a Jump back: nothing moves the actors during the
// script pass, so each walk yields WalkFrames times and ends on its next call, in the frame of the next
// walk's first call.
constexpr std::int64_t WalkFrames = 15;
constexpr std::int64_t WalksPerLoop = 3;

FBytes WalkingLoop()
{
    using Support::Imm;
    Support::FScriptAssembler code;
    code.Bind("loop")
        .Emit("WalkToTimed", {Imm(1000), Imm(-700), Imm(WalkFrames)})
        .Emit("WalkByTimed", {Imm(300), Imm(200), Imm(WalkFrames)})
        .Emit("WalkDirectionTimed", {Imm(512), Imm(WalkFrames)})
        .Emit("Jump", {}, "loop");
    const TResult<FBytes> bytes = code.Finish();
    if (!bytes)
        std::abort();
    return *bytes;
}

void WalkingFramePassOf64Actors(benchmark::State& state)
{
    Support::FFieldStateFixture field(Actors, WalkingLoop(), EveryActorAt(0, 1));
    field.WithModels().WithArctangentTable();
    field.State->InitScriptsDone = true;
    for (std::uint32_t a = 0; a < Actors; ++a)
    {
        FActorSpriteRequest request;
        request.Actor = static_cast<std::int32_t>(a);
        field.Models.CreateSprite(request);
        FFieldActorScript& script = field.State->ActorScripts[a];
        script.SetSpeed(static_cast<std::uint16_t>(0x100 + a));
        script.SetPosition(0, static_cast<std::int32_t>(a * 10) * 65536);
        script.SetPosition(2, -static_cast<std::int32_t>(a * 5) * 65536);
    }
    // The actors join one a frame, so that their walks end in different frames.
    for (FFieldActor& actor : field.State->Actors)
        actor.Flags = 0;
    for (std::uint32_t a = 0; a < Actors; ++a)
    {
        field.State->Actors[a].Flags = 0x200;
        if (const FOptionalError error = field.State->RunScriptsForFrame())
        {
            state.SkipWithError(std::string(error.ErrorText()).c_str());
            return;
        }
    }
    for (const FFieldActorScript& script : field.State->ActorScripts)
        if ((script.ControlFlags() & (1u << 22)) == 0)
        {
            state.SkipWithError("an actor of the walking frame pass does not walk");
            return;
        }
    // Per loop: WalksPerLoop x WalkFrames frames, WalksPerLoop x (WalkFrames + 1) walk calls and a Jump.
    const double instructionsPerFrame =
        double(WalksPerLoop * (WalkFrames + 1) + 1) / double(WalksPerLoop * WalkFrames);
    MeasurePass(state, Actors * instructionsPerFrame, [&field] { return field.State->RunScriptsForFrame(); });
}
BENCHMARK(WalkingFramePassOf64Actors)->Unit(benchmark::kMicrosecond);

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
