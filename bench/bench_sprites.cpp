// One tick of the sprite engine over 256 sprites that run sequence programs: each walks (speed, turn,
// direction steps that change its frame and queue it for a rebuild), counts in its registers, spawns a
// short-lived spark every few steps and waits; sparks move and release themselves. After each tick the
// rebuild queue is taken, as the owner's frame builder takes it.
//
// Printed as ticks per second beside the console's 60 a second, and against the 10,000 a second that
// leaves a game frame its time for everything else.

#include "core/graphics/SpriteEngine.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace
{

using namespace Varnoth;
namespace Support = Varnoth::Test;

constexpr int Walkers = 256;

// Animation 0: the owner's; 1: a walker; 2: a spark.
Support::FSpriteFileSpec BenchFile()
{
    Support::FSpriteFileSpec spec;
    spec.PartLimit = 4;
    spec.Cells = {Support::FSpriteCellSpec{8, 8, false, {}}};
    for (int k = 0; k < 8; ++k)
    {
        Support::FSpriteFrameSpec frame;
        frame.AreaWidth = 2;
        frame.AreaHeight = 8;
        frame.Parts = {0};
        frame.Positions = {0};
        spec.Frames.push_back(frame);
    }
    Support::FSpriteAnimationSpec owner;
    owner.Program = {0x80};
    Support::FSpriteAnimationSpec walker;
    walker.DirectionMode = 2;
    walker.Lists = {{1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 5, 6}, {4, 5, 6, 7}, {5, 6, 7, 8}};
    walker.Program = FBytes(64, 0x83); // written below, once the records' places are known
    Support::FSpriteAnimationSpec spark;
    spark.Program = {0x30, 0xA9, 0x02, 0xAA, 0xFF, 0x30, 0x8E};
    spec.Animations = {owner, walker, spark};
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x1234)};

    const Support::FWrittenSpriteFile layout = Support::WriteSpriteFile(spec);
    const std::int32_t start = static_cast<std::int32_t>(layout.Programs[1]);
    const std::int32_t sparkRecord = static_cast<std::int32_t>(layout.Records[2]);
    FBytes program;
    // 0: reserve registers, count from 0.
    Support::AppendProgram(program, {0xB8, 0x04, 0xDF, 0x00, 0x00});
    const std::int32_t loop = static_cast<std::int32_t>(program.size());
    Support::AppendProgram(program, {0xA0, 0x04, 0xA8, 0x03, 0x10, 0xD6, 0x00, 0x01, 0xD9, 0x01, 0x01});
    // Every fourth step (counter & 3 == 0 after the add) a spark: jump over the spawn otherwise.
    Support::AppendProgram(program, {0xDF, 0x02, 0x00, 0xD0, 0x02, 0x00, 0xD7, 0x02, 0x40});
    const std::int32_t test = static_cast<std::int32_t>(program.size());
    Support::AppendProgram(program, {0xFA, 0x02, 0x00, 0x00}); // patched: jump past the spawn if set
    const std::int32_t spawn = static_cast<std::int32_t>(program.size());
    Support::AppendProgram(program, Support::SpriteCommand16(0xE0, sparkRecord - (start + spawn + 1)));
    const std::int32_t after = static_cast<std::int32_t>(program.size());
    Support::AppendProgram(program, {0x31});
    const std::int32_t back = static_cast<std::int32_t>(program.size());
    Support::AppendProgram(program, Support::SpriteCommand16(0xE1, loop - back));
    StoreU16Le(&program[static_cast<std::size_t>(test + 2)], static_cast<std::uint16_t>(after - test));
    program.resize(64, 0x83);
    spec.Animations[1].Program = program;
    return spec;
}

struct FBenchScene
{
    FSpriteEngine Engine;
    std::uint32_t Seed = 1;
    Support::FWrittenSpriteFile Written;
    FSpriteFile File;
    FSprite Owner;

    FBenchScene()
    {
        Engine.Seed = &Seed;
        Written = Support::WriteSpriteFile(BenchFile());
        File = *ParseSpriteFile(Written.Bytes);
        Engine.InitSprite(Owner, &File, 0, 480, 512, 256, 0);
        Owner.MotionUnit = 64;
        for (int i = 0; i < Walkers; ++i)
        {
            Owner.X = (i % 16) << 20;
            Owner.Z = (i / 16) << 20;
            FSprite* walker = Engine.SpawnFromCommand(Owner, &File, Written.Records[1], Owner.ShareBinding());
            Engine.SetFacing(*walker, i * 97);
            walker->Wait = static_cast<std::uint16_t>(1 + i % 3);
        }
        // Into the steady state of sparks coming and going.
        for (int tick = 0; tick < 64; ++tick)
            Step();
    }

    std::int64_t LiveTotal = 0;
    std::int64_t Steps = 0;

    void Step()
    {
        Engine.Tick();
        benchmark::DoNotOptimize(Engine.TakeRebuildQueue());
        LiveTotal += Engine.LiveSprites();
        ++Steps;
    }
};

void BM_SpriteEngineTick(benchmark::State& state)
{
    FBenchScene scene;
    for (auto _ : state)
        scene.Step();
    const double ticks = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Walkers);
    state.counters["ticks_per_second"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
    state.counters["times_the_console_60"] = benchmark::Counter(ticks / 60.0, benchmark::Counter::kIsRate);
    state.counters["times_the_limit_10000"] =
        benchmark::Counter(ticks / 10000.0, benchmark::Counter::kIsRate);
    state.counters["live_sprites_a_tick"] =
        static_cast<double>(scene.LiveTotal) / static_cast<double>(scene.Steps);
    state.counters["fault"] = scene.Engine.FaultCode;
}
BENCHMARK(BM_SpriteEngineTick);

} // namespace

BENCHMARK_MAIN();
