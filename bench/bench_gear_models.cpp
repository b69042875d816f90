// One frame of the gears' models with eight placed gears of twelve parts each: every bone's rotation on a
// repeating linear track, a looping timeline that shows and hides a bone every frame, a cloth of six
// strands of eight segments pinned and stepped, the root held on the floor and the drawing records and
// shadows filled (the gears' scripts stop at their first word). The owner takes the queues after each frame.
//
// Printed as microseconds a frame and as a share of the 4.17 ms frame of 240 frames a second.

#include "core/gear/GearModels.h"
#include "core/gear/SequenceReads.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace
{

using namespace Varnoth;
namespace Support = Varnoth::Test;

constexpr double FrameAt240Hz = 1.0 / 240.0;
constexpr std::int32_t Gears = 8;
constexpr std::size_t Parts = 12;

FBytes TimelineRecord()
{
    std::vector<FBytes> events;
    for (std::uint16_t frame = 0; frame < 30; ++frame)
        events.push_back(
            Support::WriteGearTimelineEvent(frame, 7, 0, 2, {static_cast<std::uint8_t>(frame & 1)}));
    return Support::WriteGearTimelineRecord(30, events);
}

struct FBenchGears
{
    FArctangentTable Table = Support::MakeTestArctangentTable();
    FGearModels Models;
    Support::FRecordingGearOwner Owner;

    FBenchGears()
    {
        Support::PrepareTestGearModels(Models, Table, 256);
        for (std::int32_t n = 0; n < Gears; ++n)
        {
            const std::uint32_t seed = static_cast<std::uint32_t>(n + 1);
            Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(seed, Parts);
            spec.Meshes = {Support::MakeTestEvenClothMesh(seed, 6, 8)};
            Support::FGearMotionPackSpec motion = Support::MakeTestPlacedGearMotionSpec(seed);
            motion.Records[0] = TimelineRecord();
            TResult<FGearModel> files = Support::MakeTestGearFiles(spec, motion);
            if (!files || Models.PlaceModel(n, std::move(files->ModelPack), std::move(files->MotionPack),
                                            {320, 256, 0, 480}, {static_cast<std::int16_t>(400 * n), 0, 0}))
                std::abort();
            FGearModelSlot& slot = *Models.Slot(n);
            const std::int16_t turn[6] = {0, 0, 0, 256, static_cast<std::int16_t>(128 * n), 64};
            Models.StartBoneTrack(slot, 1, 0x80, 0, 1, 1, turn, 32);
            bool repeat = false;
            StartGearTimeline(Models, slot, FindModelRecord(Models, &slot.Motion, 0, 0, repeat), true);
        }
        Owner.Take(Models);
    }
};

void BM_GearModelsAdvance(benchmark::State& state)
{
    FBenchGears gears;
    using FClock = std::chrono::steady_clock;
    FClock::duration spent{};
    for (auto _ : state)
    {
        const auto t0 = FClock::now();
        benchmark::DoNotOptimize(gears.Models.Advance(1));
        spent += FClock::now() - t0;
        gears.Owner.Take(gears.Models);
    }
    const double seconds =
        std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
    state.counters["advance_us"] = seconds * 1e6;
    state.counters["share_of_240hz_frame"] = seconds / FrameAt240Hz;
    state.counters["faulted"] = gears.Models.HasFault() ? 1 : 0;
}
BENCHMARK(BM_GearModelsAdvance);

} // namespace

BENCHMARK_MAIN();
