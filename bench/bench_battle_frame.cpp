// One battle frame of the show over the maximal battle: three party gears and eight enemies of 64 bones,
// twelve clones and the stage, each under a looping record with a key-event track and a sequence that
// waits on its tracks, loaded and begun through the show as the rules prepare it (the stage, the scene's
// graphics and the effect set read from a game disc). Each frame is the show's frame step (the camera,
// the stage's palette animations, the objects' frame and drawing, the draw order, the sprite engine's
// frames and ticks, the HUD's list) and its end of frame (the sprites' cells into video memory, the sorted
// draw order, the objects' frame lists handed over and the snapshots swapped). The median frame is printed
// as a fraction of a 240 Hz display frame (4.17 ms); it should stay below 0.25.
//
// Beside it, the sprite actors' engine tick on its own: 11 actors and 40 effect sprites running looping
// byte-code (frame steps, speeds, turns, aims and sub-commands), with 32 trails and 16 anchor links live
// over a stage floor, as a share of the same display frame.
//
// And a full battle frame's drawing over the maximal battle's objects (eleven combatants and twelve clones
// of 64 bones and the stage, made active and posed by two of the objects' frame steps, four of them with
// two weapon trails each), the horizon plane and both bands, 40 strips of sprite copies (half of sixteen
// copies, half running across the screen) and 20 battle model instances of thirteen primitives: the
// objects' frame begun with the camera (the stage drawn), the model camera's step, every object drawn, the
// trail segments stepped, the stage palette recoloured, the backdrops placed, the strips' packets and the
// instances' records built, the frame lists handed over, the snapshot captured and blended halfway with
// the previous frame. Its median is printed as a share of the display frame beside the same run's
// std::stable_sort of the frame's draw-order entries by depth, with their ratio; and the allocations of
// every frame after the first are counted (expected 0 from the third frame on: the second still fills the
// second list of each alternating pair). The stage palette's step makes its work colours but is given no
// host, so that the test host's recording of the upload is not counted.
//
// And the screen effects as the renderer takes them: the battle host's opening shatter (1,400 pieces
// stepped, then each piece's transform and depth key) and a rippling screen wave's triangles; and the show's
// marks over the combatants: 16 number pop-ups kept live with their panel and bursts and 11 target markers
// with the acting pulse, ticked by their engine. Each is printed as a share of the display frame.
//
// And the full battle frame as the rules run it (the command routines when the last end of frame asked
// for them, the frame step with the draw pass and the show's tasks, the end of frame with the turn
// routines) over the maximal battle while a model of 512 triangles flies apart, as a share of the display
// frame, with the draw pass's own share.

#include "bench/BenchAllocations.h"
#include "bench/BenchTiming.h"
#include "core/battle/ScreenEffectGrid.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battledraw/BattleScene.h"
#include "core/battledraw/SpriteObjectPackets.h"
#include "core/battledraw/StageLayers.h"
#include "core/battledraw/StagePalette.h"
#include "core/battleshow/NumberPopups.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/SpriteQuads.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battledraw/BattleModelObjectWriter.h"
#include "tests/support/battledraw/HorizonPlaneBuilder.h"
#include "tests/support/battledraw/MaximalBattle.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battleshow/ActorRig.h"
#include "tests/support/battleshow/BattleShowFixture.h"
#include "tests/support/battleshow/GlyphSheet.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/text/WindowFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Varnoth;

constexpr double DisplayFrameMs = 1000.0 / 240.0; // 4.17 ms
constexpr double FrameGoal = 0.25;

std::unique_ptr<Test::FBattleShowFixture> BegunBattle()
{
    auto fixture = std::make_unique<Test::FBattleShowFixture>();
    fixture->BeginMaximalBattle();
    return fixture;
}

// One frame of the show; the recording HUD and sound set forget their calls so that they do not grow.
void RunFrame(Test::FBattleShowFixture& fixture)
{
    fixture.Show->StepFrame(0, 0, 0);
    benchmark::DoNotOptimize(fixture.Show->EndFrameSlot());
    fixture.Hud.Clear();
    fixture.Sound.Clear();
}

bool Faulted(const Test::FBattleShowFixture& fixture)
{
    return fixture.Show->State.FaultCode != 0;
}

void BM_BattleShowFrame(benchmark::State& state)
{
    const std::unique_ptr<Test::FBattleShowFixture> fixture = BegunBattle();
    for (auto _ : state)
        RunFrame(*fixture);
    if (Faulted(*fixture))
        state.SkipWithError("the show faulted");
}
BENCHMARK(BM_BattleShowFrame)->Unit(benchmark::kMicrosecond);

// The median of 600 timed calls after 30 untimed ones, in milliseconds.
template <class F> double MedianMilliseconds(F&& step)
{
    for (int i = 0; i < 30; ++i)
        step();
    using FClock = std::chrono::steady_clock;
    return Bench::MedianSeconds(
        600,
        [&step]
        {
            const auto start = FClock::now();
            step();
            return std::chrono::duration<double, std::milli>(FClock::now() - start).count();
        });
}

constexpr std::int32_t ActorCount = 11;
constexpr std::int32_t EffectSpriteCount = 40;
constexpr std::int32_t TrailCount = 32;
constexpr std::int32_t LinkCount = 16;

// A sequence that never ends: speeds, a turn, an aim at the target point, frame steps and waits.
FBytes LoopingProgram(bool trail, bool link)
{
    Test::FActorAssembler program;
    if (trail)
        program.Sub(1, {0x80}); // the trail's length and selector bytes from the data table
    if (link)
        program.Sub(3, {0x00}); // the target pinned by its anchor 0 to this sprite's anchor 0
    program.Label("loop")
        .Sub(40, {2})
        .Sub(42, {0})
        .Op(0x31)
        .Sub(9)
        .Sub(28)
        .Op(0x32)
        .Sub(13, {4})
        .Op(0x30)
        .ToLabel(0xE1, "loop");
    return program.Finish();
}

// The actors ticking: the sprites made as the performance machine makes them, their tasks started by
// their own byte-code in the first ticks.
struct FActorTickBench
{
    std::unique_ptr<Test::FActorRig> Rig = std::make_unique<Test::FActorRig>();

    FActorTickBench()
    {
        const Test::FStageFloorBuilder floor = Test::MakeGridFloor(8, 8, 256);
        Rig->Floor.Assign(floor.Vertices, floor.Triangles);
        const FBytes data = {6, 0, 0, 0};
        Test::FActorProgramFile& plain = Rig->AddProgram(LoopingProgram(false, false), data);
        Test::FActorProgramFile& trailing = Rig->AddProgram(LoopingProgram(true, false), data);
        Test::FActorProgramFile& linking = Rig->AddProgram(LoopingProgram(false, true), data);
        Test::FActorProgramFile& both = Rig->AddProgram(LoopingProgram(true, true), data);
        std::vector<FSprite*> sprites;
        for (std::int32_t i = 0; i < ActorCount + EffectSpriteCount; ++i)
        {
            const bool trail = i < TrailCount;
            const bool link = i >= ActorCount + EffectSpriteCount - LinkCount;
            const Test::FActorProgramFile& file = trail && link ? both
                                                  : trail       ? trailing
                                                  : link        ? linking
                                                                : plain;
            FSprite& sprite = Rig->SpriteRunning(
                file, {static_cast<std::int16_t>(24 * i), -64, static_cast<std::int16_t>(16 * i)});
            // Parts of kind 1 with a pose, as the links need; the frame steps keep the frame.
            sprite.Flags = (sprite.Flags & ~SpriteFlags::ClassMask) | 1;
            sprite.HasDataBlock = 1;
            sprite.DataBlockPos = static_cast<std::int32_t>(file.File.AnimationTable + 4);
            sprite.Words = {static_cast<std::int16_t>(512 - 8 * i), -32, static_cast<std::int16_t>(8 * i)};
            sprite.Speed = 4096;
            sprite.Wait = 1; // runs at the first tick
            sprites.push_back(&sprite);
            if (i < ActorCount)
            {
                Rig->Actors.Slots[static_cast<std::size_t>(i)] = &sprite;
                Rig->Actors.OwnedSlots[static_cast<std::size_t>(i)] = &sprite;
            }
        }
        for (std::size_t i = 0; i < sprites.size(); ++i)
            sprites[i]->Link = sprites[(i + 1) % sprites.size()];
    }

    void Tick()
    {
        Rig->Engine.Tick();
        Rig->Services.Calls.clear();
    }
    bool Faulted() const { return Rig->Engine.FaultCode != 0; }
    // The live tasks besides the sprites.
    std::int32_t LiveTasks(const auto& pool) const
    {
        std::int32_t live = 0;
        for (const auto& task : pool)
            live += task->Active;
        return live;
    }
};

void BM_ActorTick(benchmark::State& state)
{
    FActorTickBench bench;
    for (auto _ : state)
        bench.Tick();
    if (bench.Faulted())
        state.SkipWithError("the actors' engine faulted");
}
BENCHMARK(BM_ActorTick)->Unit(benchmark::kMicrosecond);

void PrintActorTick()
{
    FActorTickBench bench;
    const double median = MedianMilliseconds([&bench] { bench.Tick(); });
    const FBattleSpriteActors& actors = bench.Rig->Actors;
    std::printf(
        "sprite actors' engine tick (%d actors and %d effect sprites running byte-code, %d trails and "
        "%d anchor links live): median %.4f ms, %.4f of a %.2f ms display frame%s\n",
        ActorCount, EffectSpriteCount, bench.LiveTasks(actors.Trails), bench.LiveTasks(actors.AnchorLinks),
        median, median / DisplayFrameMs, DisplayFrameMs,
        bench.Faulted() ? " -- the actors' engine faulted" : "");
}

void PrintComparison()
{
    const std::unique_ptr<Test::FBattleShowFixture> fixture = BegunBattle();
    const double median = MedianMilliseconds([&fixture] { RunFrame(*fixture); });
    std::printf("battle show frame (step and end of frame) of the maximal battle (24 objects of 64 bones and "
                "the stage): median %.3f ms, %.3f of a %.2f ms display frame (goal below %.2f)%s\n",
                median, median / DisplayFrameMs, DisplayFrameMs, FrameGoal,
                Faulted(*fixture) ? " -- the show faulted" : "");
}

// --- The battle frame's drawing ------------------------------------------------------------------------

constexpr std::size_t StripCount = 40;
constexpr std::size_t InstanceCount = 20;
constexpr std::int32_t TrailedObjects = 4;
constexpr std::uint32_t FirstInstanceIdentity = 100;

// The far horizon plane (an 8 x 8 grid of tiles of 1,000 above the eye, its horizon 20,000 away), its
// texture scrolling, and both bands.
FStageLayers FrameLayers()
{
    FStageLayers layers;
    layers.Plane = Test::MakeFarHorizonPlane(Test::BlueSkyOliveFloor);
    layers.Plane.ScrollSpeedX = 3;
    layers.Plane.ScrollSpeedZ = 1;
    layers.PlanePresent = true;
    for (std::size_t slot = 0; slot < 2; ++slot)
    {
        FBackdropSettings& band = layers.Bands[slot];
        band.On = 1;
        band.TextureX = static_cast<std::int16_t>(512 + 128 * slot);
        band.TextureY = 256;
        band.Width = 256;
        band.Height = 64;
        band.PaletteY = 481;
        band.TurnFactor = static_cast<std::uint16_t>(64 * (slot + 1));
        band.Horizon = {0, static_cast<std::int32_t>(-800 - 400 * slot), 4096};
        band.ColourA = {90, 120, 200};
        band.ColourB = {160, 140, 110};
        band.ColourC = {50, 60, 40};
        layers.BandPresent[slot] = true;
    }
    return layers;
}

// One frame of the battle's drawing, stage after stage.
class FBattleDrawingFrame
{
  public:
    FBattleDrawingFrame()
    {
        FGeometryState& geometry = Battle->Geometry;
        geometry.ScreenOffsetX = 160 << 16;
        geometry.ScreenOffsetY = 120 << 16;
        geometry.ProjectionDistance = 300;
        geometry.AverageZFactor3 = 0x155;
        geometry.AverageZFactor4 = 0x100;
        FBattleObjects& objects = Battle->Objects;
        for (std::int32_t slot = 0; slot < TrailedObjects; ++slot)
        {
            FBattleObject& object = *objects.Slots[static_cast<std::size_t>(slot)];
            object.Trails.assign(2, FObjectTrail{});
            for (std::size_t t = 0; t < object.Trails.size(); ++t)
            {
                FObjectTrail& trail = object.Trails[t];
                trail.Bone = static_cast<std::int16_t>(3 + t);
                trail.ThreeD = static_cast<std::uint8_t>(t & 1);
                trail.PointA = {10, 0, 0};
                trail.PointB = {0, 200, 0};
                trail.RingIndex = 3;
                trail.SegmentFrames = 2;
                trail.SegmentLifetime = 10;
                trail.Colour = {6400, 3200, 640};
                trail.Fade = {64, 32, 0};
            }
        }
        Palette.X = 0;
        Palette.Y = 480;
        Palette.Width = 256;
        Palette.Height = 2;
        Channels.Channels[0] = {1, 1, 20, 4, -2, 0};
        StartStageEffects(Palette, Channels, objects, Layers, Back);

        for (std::size_t i = 0; i < StripCount; ++i)
        {
            FSprite& strip = Strips[i];
            strip.Flags = 1;
            strip.BuildFlags = 2u << SpriteBuildFlags::PartCountShift;
            strip.ScaleX = strip.ScaleY = strip.ScaleZ = 4096;
            strip.RotationX = static_cast<std::int16_t>(i % 2 == 0 ? 1024 : 0);
            strip.X = static_cast<std::int32_t>(250 * i) * 65536;
            strip.Y = -300 * 65536;
            strip.Z = static_cast<std::int32_t>(400 + 100 * (i % 8)) * 65536;
            for (std::size_t p = 0; p < 2; ++p)
            {
                FSpritePart& part = strip.Parts[p];
                part = {.X = static_cast<std::int16_t>(p == 0 ? -32 : 0),
                        .Y = -8,
                        .U = static_cast<std::uint8_t>(32 * p),
                        .Width = 32,
                        .Height = 16,
                        .Texpage = 0x16};
                part.Clut = 480 << 6 | 1;
                part.Colour = 0x2C808080;
            }
            StripCommands[i] = {i % 2 == 0 ? 0 : 4,
                                static_cast<std::int32_t>(i) * 7 * 65536,
                                static_cast<std::int32_t>(i % 3) * 65536,
                                strip.X,
                                strip.Y,
                                strip.Z};
        }
        // A battle model of thirteen packets, one of every kind the battle draws.
        const Test::FModelObjectSpec model = Test::MakeEveryKindSquareModel();
        ModelFile.Bytes = Test::WriteBattleModelObject(model).Bytes;
        for (std::size_t i = 0; i < InstanceCount; ++i)
        {
            FSprite& instance = Instances[i];
            instance.Model = &ModelFile;
            instance.ModelPos = model.EntryAt;
            instance.MadeGroupId = static_cast<std::uint32_t>(FirstInstanceIdentity + i);
            instance.BuildFlags = i % 2 == 0 ? SpriteBuildFlags::ModelColourPrivate : 0;
            instance.Flags = static_cast<std::uint32_t>(i % 4) << SpriteFlags::BlendShift;
            instance.RotationX = static_cast<std::int16_t>(128 * i);
            instance.RotationY = 512;
            instance.ModelColour = {3000, 2600, 2200};
            const FLongVector at{static_cast<std::int32_t>(500 * i), -700,
                                 static_cast<std::int32_t>(1500 + 150 * (i % 5))};
            instance.X = at.X * 65536;
            instance.Y = at.Y * 65536;
            instance.Z = at.Z * 65536;
            FFixedTransform& placed = InstanceTransforms[i];
            placed = MakeRotationMatrixXyz({0, static_cast<std::int16_t>(200 * i), 0});
            placed.Translation = at;
        }
        Scene.Geometry = &geometry;
        Scene.CameraView = &View;
        Scene.Frame = &Snapshot;
        Scene.DrawOrder = &Snapshot.DrawOrder;
        Scene.LightOverride.SetLight(0, {-2365, -2365, -2365}, {3000, 2900, 2600});
        Scene.LightOverride.SetBackColour({600, 600, 700});
        Scene.LightOverrideOn = 1;
        // Two steps of the objects' frame as the show runs it, which make the objects active and compose
        // their skeletons; the drawing frames below draw them as they then stand.
        for (int i = 0; i < 2; ++i)
            Battle->Step();
    }

    // One game frame; the eye sways along x so that the camera and the plane's drawing change.
    void Step()
    {
        ++FrameNumber;
        Eye = {static_cast<std::int16_t>(4000 + 8 * (FrameNumber % 32)), -1500, -4500};
        View = LookAtTransform(Eye, Target, {0, 4096, 0});
        FBattleObjects& objects = Battle->Objects;
        objects.BeginFrame(View, true);
        objects.StepCamera(1, static_cast<std::int32_t>(FrameNumber));
        for (const std::int32_t slot : Slots)
            objects.DrawObject(slot, View, 1);
        objects.StepTrailSegments(View, 1);
        Channels.Changed = 1;
        StepStagePalette(Palette, Channels, objects.SceneClutAnimation, nullptr, Layers, Back);

        Snapshot.ClearLists();
        Snapshot.FrameNumber = FrameNumber;
        Snapshot.View = View;
        Snapshot.Eye = Eye;
        Snapshot.Target = Target;
        Snapshot.ScreenX = 160;
        Snapshot.ScreenY = 120;
        Snapshot.ProjectionDistance = 300;
        PlaceStageBackdrops(Layers, Eye, Target, Battle->Geometry, View, Battle->Arctangents, Drawing,
                            Snapshot.Backdrop);

        Packets.clear();
        FSpriteObjectPacker packer{&Battle->Geometry, &View, &Packets};
        for (std::size_t i = 0; i < StripCount; ++i)
            benchmark::DoNotOptimize(BuildSpriteObjectPacket(packer, Strips[i], StripCommands[i]));

        ++Scene.FrameCounter;
        Scene.Placements.clear();
        for (std::size_t i = 0; i < InstanceCount; ++i)
            benchmark::DoNotOptimize(PlaceBattleModelInstance(Scene, Instances[i], InstanceTransforms[i],
                                                              Instances[i].MadeGroupId, false));

        objects.CollectTextureIdentities(Snapshot.ObjectLists);
        Snapshot.HasObjectLists = true;
        std::swap(Current, Previous);
        Snapshot.Capture(Current);
        Current.Blend(&Previous, 0.5f, Blend, Scratch);
    }

    // The frame's draw-order entries (the scene's, the objects' and one per packet) in a reused list.
    void GatherDrawOrder()
    {
        Entries.assign(Snapshot.DrawOrder.begin(), Snapshot.DrawOrder.end());
        for (const FObjectDrawOrderEntry& entry : Snapshot.ObjectLists.DrawOrder)
            Entries.push_back({entry.Kind, entry.Index, entry.Depth});
        for (std::size_t p = 0; p < Packets.size(); ++p)
            Entries.push_back({ShowDrawKind::SpriteQuad, static_cast<std::uint32_t>(p),
                               static_cast<std::uint32_t>(Packets[p].Depth)});
    }
    void SortDrawOrder()
    {
        std::stable_sort(Entries.begin(), Entries.end(),
                         [](const FShowDrawOrderEntry& a, const FShowDrawOrderEntry& b)
                         { return a.Depth > b.Depth; });
    }

    bool Faulted() const { return Battle->Objects.HasFault(); }

    std::unique_ptr<Test::FMaximalBattle> Battle = std::make_unique<Test::FMaximalBattle>();
    const std::vector<std::int32_t> Slots = Test::FMaximalBattle::FilledSlots();
    FShortVector Eye{4000, -1500, -4500};
    FShortVector Target{4000, -400, 2000};
    FFixedTransform View;
    FStageLayers Layers = FrameLayers();
    FStageLayerDrawing Drawing;
    FStagePaletteState Palette;
    FStageEffectChannels Channels;
    FStageColour Back{100, 100, 120};
    std::array<FSprite, StripCount> Strips;
    std::array<FSpriteStripCommand, StripCount> StripCommands{};
    std::vector<FSpriteObjectPacket> Packets;
    FSpriteFile ModelFile;
    std::array<FSprite, InstanceCount> Instances;
    std::array<FFixedTransform, InstanceCount> InstanceTransforms{};
    FBattleScene Scene;
    FBattleRenderSnapshot Snapshot;
    FBattleCapturedFrame Current;
    FBattleCapturedFrame Previous;
    FBattleFrameBlend Blend;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Scratch;
    std::vector<FShowDrawOrderEntry> Entries;
    std::uint32_t FrameNumber = 0;
};

void BM_BattleDrawingFrame(benchmark::State& state)
{
    const auto frame = std::make_unique<FBattleDrawingFrame>();
    for (auto _ : state)
        frame->Step();
    if (frame->Faulted())
        state.SkipWithError("the objects faulted");
}
BENCHMARK(BM_BattleDrawingFrame)->Unit(benchmark::kMicrosecond);

void PrintDrawingFrame()
{
    const auto frame = std::make_unique<FBattleDrawingFrame>();
    frame->Step();
    // Every frame after the first, its allocations counted (the second frame's apart: it fills the second
    // list of each pair the frames alternate between for the first time: the objects' frame lists that
    // the snapshot swaps with them, the previous captured frame, the blend's pairing lists); the timing's
    // own lists are made beforehand.
    constexpr int Warm = 30;
    constexpr int Timed = 600;
    std::vector<double> frames;
    std::vector<double> sorts;
    frames.reserve(Timed);
    sorts.reserve(Timed);
    frame->Entries.reserve(1 << 16);
    std::uint64_t secondFrame = 0;
    std::uint64_t laterFrames = 0;
    using FClock = std::chrono::steady_clock;
    for (int i = 0; i < Warm + Timed; ++i)
    {
        const std::uint64_t before = Bench::AllocationCount();
        const auto start = FClock::now();
        frame->Step();
        const auto end = FClock::now();
        (i == 0 ? secondFrame : laterFrames) += Bench::AllocationCount() - before;
        frame->GatherDrawOrder();
        const auto sortStart = FClock::now();
        frame->SortDrawOrder();
        const auto sortEnd = FClock::now();
        if (i < Warm)
            continue;
        frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        sorts.push_back(std::chrono::duration<double, std::milli>(sortEnd - sortStart).count());
    }
    const double median = Bench::Median(std::move(frames));
    const double sort = Bench::Median(std::move(sorts));
    const FBattleRenderSnapshot& snapshot = frame->Snapshot;
    std::printf(
        "battle frame drawing of the maximal battle (24 objects of 64 bones and the stage, %d trailed "
        "objects, the horizon plane and two bands, %zu strips, %zu model instances; capture and "
        "blend): median %.3f ms, %.3f of a %.2f ms display frame%s\n",
        TrailedObjects, StripCount, InstanceCount, median, median / DisplayFrameMs, DisplayFrameMs,
        frame->Faulted() ? " -- the objects faulted" : "");
    const FBattleFrameLists& lists = snapshot.ObjectLists;
    std::printf("  its records: %zu bone records, %zu object primitives, %zu shadows, %zu trail records, %zu "
                "backdrop quads, %zu strip packets, %zu model primitives, %zu captured models\n",
                lists.BoneRecords.size(), lists.Primitives.size(), lists.Shadows.size(), lists.Trails.size(),
                snapshot.Backdrop.Quads.size(), frame->Packets.size(), snapshot.ModelPrimitives.size(),
                frame->Current.Models.size());
    std::printf(
        "  std::stable_sort of its %zu draw-order entries by depth: median %.3f ms; the frame is %.1f "
        "times the sort\n",
        frame->Entries.size(), sort, sort > 0 ? median / sort : 0.0);
    std::printf(
        "  allocations after the first frame: %llu in the second (the alternating lists' second halves "
        "filled for the first time), %llu in the %d frames after it (expected 0)\n",
        static_cast<unsigned long long>(secondFrame), static_cast<unsigned long long>(laterFrames),
        Warm + Timed - 1);
}

// --- The screen effects ----------------------------------------------------------------------------------

// The battle host's opening shatter: 560 pieces and 840 extra ones stepped, then each piece's transform and
// depth key as the renderer takes them; and a rippling wave's triangles (mode 3, columns -15 to 34).
struct FScreenEffectBench
{
    FArctangentTable Table = Test::MakeTestArctangentTable();
    FScreenShatterGrid Grid;
    FScreenEffectGrid Wave;
    std::vector<FScreenEffectDrawQuad> Quads;
    std::int64_t Checksum = 0;

    FScreenEffectBench()
    {
        std::uint32_t seed = 0x2545F491;
        FScreenEffectGrid::Build(Grid, seed, Table);
        Wave.Begin(3);
        for (int i = 0; i < 8; ++i)
            Wave.Step(i & 1);
    }

    void StepShatter()
    {
        FScreenEffectGrid::StepCells(Grid);
        const auto transformAndShade = [this](const FScreenEffectQuad& piece, std::int32_t layer)
        {
            const FFixedTransform transform = FScreenEffectGrid::CellTransform(piece);
            Checksum += transform.Translation.Z + FScreenEffectGrid::CellShade(piece, layer);
        };
        for (std::size_t i = 0; i < Grid.Pieces.size(); ++i)
            transformAndShade(Grid.Pieces[i], static_cast<std::int32_t>(i / 280));
        for (std::size_t i = 0; i < Grid.Extra.size(); ++i)
            transformAndShade(Grid.Extra[i], static_cast<std::int32_t>(i / 420));
        benchmark::DoNotOptimize(Checksum);
    }

    void BuildWave()
    {
        Wave.BuildQuads(0, -15, 34, Quads);
        benchmark::DoNotOptimize(Quads.data());
    }
};

void BM_ScreenShatter(benchmark::State& state)
{
    FScreenEffectBench bench;
    for (auto _ : state)
        bench.StepShatter();
}
BENCHMARK(BM_ScreenShatter)->Unit(benchmark::kMicrosecond);

void BM_ScreenWaveQuads(benchmark::State& state)
{
    FScreenEffectBench bench;
    for (auto _ : state)
        bench.BuildWave();
}
BENCHMARK(BM_ScreenWaveQuads)->Unit(benchmark::kMicrosecond);

void PrintScreenEffects()
{
    FScreenEffectBench bench;
    const double shatter = MedianMilliseconds([&bench] { bench.StepShatter(); });
    const double wave = MedianMilliseconds([&bench] { bench.BuildWave(); });
    std::printf("screen shatter of the battle host (%zu pieces stepped, each piece's transform and depth "
                "key): median %.4f ms, %.4f of a %.2f ms display frame\n",
                bench.Grid.Pieces.size() + bench.Grid.Extra.size(), shatter, shatter / DisplayFrameMs,
                DisplayFrameMs);
    std::printf("screen wave's triangles (mode 3, %zu triangles): median %.4f ms, %.4f of a %.2f ms display "
                "frame\n",
                bench.Quads.size(), wave, wave / DisplayFrameMs, DisplayFrameMs);
}

// --- Number pop-ups and target markers -----------------------------------------------------------------

// A sprite that stands still through the engine's ticks.
class FStillStepper final : public ISpriteController
{
  public:
    void Step(FSprite&) override {}
    void Release(FSprite&) override {}
};

// 16 pop-ups live over 16 sprites (each shown again as it ends, the panel's total changing with every
// number) and 11 markers with the acting pulse; one engine tick runs all their tasks.
struct FPopupBench
{
    FSpriteEngine Engine;
    FStillStepper Still;
    FBattleHudSheet Sheet = Test::MakeGlyphSheet(160);
    std::uint32_t Seed = 1;
    FNumberPopups Popups{Engine};
    FTargetMarkers Markers{Engine};
    std::array<FSprite*, NumberPopupCount> Sprites{};
    std::int32_t Shown = 0;

    FPopupBench()
    {
        Popups.Sheet = &Sheet;
        Popups.Seed = &Seed;
        Popups.Enabled = 1;
        Popups.ReserveParts();
        for (std::size_t i = 0; i < Sprites.size(); ++i)
        {
            FSprite& sprite = *Engine.CreateSprite();
            sprite.Stepper = &Still;
            sprite.X = static_cast<std::int32_t>(i) * (24 << 16);
            sprite.PrimitiveCode = 0x2D;
            sprite.Flags = 1;
            sprite.SetBuiltParts(1);
            Sprites[i] = &sprite;
        }
        std::array<FSprite*, TargetMarkerCount> actors{};
        std::copy_n(Sprites.begin(), actors.size(), actors.begin());
        Markers.MarkTargets(0x7FE, 0, actors);
    }

    void Tick()
    {
        for (std::size_t i = 0; i < Sprites.size(); ++i)
            if (!Popups.Popups[i].Active)
            {
                Popups.PanelValue = ++Shown * 37;
                Popups.ShowNumber(*Sprites[i], -(Shown * 131 % 100000),
                                  static_cast<std::uint8_t>(1 + Shown % 5));
            }
        Engine.Tick();
    }
};

void BM_PopupsAndMarkers(benchmark::State& state)
{
    FPopupBench bench;
    for (auto _ : state)
        bench.Tick();
}
BENCHMARK(BM_PopupsAndMarkers)->Unit(benchmark::kMicrosecond);

void PrintPopupsAndMarkers()
{
    FPopupBench bench;
    const double median = MedianMilliseconds([&bench] { bench.Tick(); });
    std::printf("number pop-ups and target markers (%zu pop-ups shown again as they end, the panel and its "
                "bursts, %zu markers and the acting pulse, one engine tick): median %.4f ms, %.4f of a %.2f "
                "ms display frame%s\n",
                NumberPopupCount, TargetMarkerCount, median, median / DisplayFrameMs, DisplayFrameMs,
                bench.Popups.Failed ? " -- a glyph failed" : "");
}

// --- The full battle frame ------------------------------------------------------------------------------

constexpr int ShatterGrid = 16; // 16 x 16 squares: 512 gouraud triangles

// The maximal battle's frame as the rules run it: the command routines when the last end of frame asked
// for them, the frame step (with the draw pass and the engine's tasks) and the end of frame (with the turn
// routines), while a model of 512 triangles flies apart; a shatter that ends is started again.
struct FFullFrameBench
{
    std::unique_ptr<Test::FBattleShowFixture> Fixture = BegunBattle();
    FSpriteFile ModelFile;
    FStillStepper Still;
    FSprite* Shattered = nullptr;
    bool RoutinesDue = true;
    std::int32_t Started = 0;

    FFullFrameBench()
    {
        const Test::FModelObjectSpec model = Test::MakeTriangleGridModel(ShatterGrid);
        ModelFile.Bytes = Test::WriteBattleModelObject(model).Bytes;
        FBattleShowState& state = Fixture->Show->State;
        Shattered = state.SpriteEngine.CreateSprite();
        Shattered->Model = &ModelFile;
        Shattered->ModelPos = model.EntryAt;
        Shattered->Y = -(200 << 16);
        Shattered->Stepper = &Still;
        StartShatter();
    }

    void StartShatter()
    {
        FBattleShowState& state = Fixture->Show->State;
        // Gravity, base speed, speed range, spin range and a lifetime of 240 frames.
        if (state.ShowTasks.StartShatter(*Shattered, ComputeSpriteTransform(*Shattered),
                                         {2048, 65536, 131072, 96, 240, 0}, state.Scene))
            ++Started;
    }

    void Frame()
    {
        FBattleShow& show = *Fixture->Show;
        if (RoutinesDue)
            benchmark::DoNotOptimize(show.RunRoutines());
        show.StepFrame(0, 0, 0);
        RoutinesDue = show.EndFrameSlot();
        if (!show.State.ShowTasks.CountLive())
            StartShatter();
        Fixture->Hud.Clear();
        Fixture->Sound.Clear();
    }

    // The draw pass alone over the frame the last step left: the lists emptied and drawn again.
    void DrawPass()
    {
        FBattleShowState& state = Fixture->Show->State;
        state.Filling.ClearLists();
        state.DrawOrder.clear();
        Fixture->Show->DrawScene();
    }
};

void BM_FullBattleFrame(benchmark::State& state)
{
    FFullFrameBench bench;
    for (auto _ : state)
        bench.Frame();
    if (Faulted(*bench.Fixture))
        state.SkipWithError("the show faulted");
}
BENCHMARK(BM_FullBattleFrame)->Unit(benchmark::kMicrosecond);

void PrintFullFrame()
{
    FFullFrameBench bench;
    const double frame = MedianMilliseconds([&bench] { bench.Frame(); });
    bench.Fixture->Show->StepFrame(0, 0, 0);
    const double pass = MedianMilliseconds([&bench] { bench.DrawPass(); });
    const FBattleShowState& state = bench.Fixture->Show->State;
    std::printf(
        "full battle frame of the maximal battle (routines, frame step with the draw pass and tasks, "
        "end of frame; a live shatter of %d triangles, %d started): median %.3f ms, %.3f of a %.2f ms "
        "display frame; the draw pass alone (%zu groups, %zu draw-order entries): median %.4f ms, %.4f "
        "of the display frame, %.2f of the full frame%s\n",
        2 * ShatterGrid * ShatterGrid, bench.Started, frame, frame / DisplayFrameMs, DisplayFrameMs,
        state.Filling.Groups.size(), state.DrawOrder.size(), pass, pass / DisplayFrameMs,
        frame > 0 ? pass / frame : 0.0, Faulted(*bench.Fixture) ? " -- the show faulted" : "");
}

// --- The HUD's draw list ------------------------------------------------------------------------------

// Names for the lists' message tables: `count` texts "Name 0", "Name 1", ...
std::vector<std::string> BenchNames(std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back("Name " + std::to_string(i));
    return names;
}

// The battle HUD with every list of a screen full. On the battle's screen: the seven windows open, the
// eight message entries shown and character 1's ability list open on its fullest menu (the body, the
// footer with both numbers, the highlight with three digits and its help, the scroll marks, the frame and
// the cursor), its cursor update run every frame as the rules send it. On the event screen: four lines of
// the event window (each wider than one texture page) beside the portrait, typed before the measured
// frames: the window waits at its page's end, so a frame updates it idle and types and draws no glyph. On the
// result screen: the four pages with every row, number, bar and reward. One frame runs the screen's
// commands of a frame, flips the parity and builds the draw list (reversed, button records renumbered).
struct FHudBench
{
    enum class EScreen
    {
        Battle,
        Event,
        Result,
    };

    Test::FHudFixture Fixture;
    EScreen Screen;
    std::size_t Packets = 0;
    std::uint32_t BenchSeed = 0; // the info panel's random source

    explicit FHudBench(EScreen screen = EScreen::Battle) : Screen(screen)
    {
        FBattleHudState& state = Fixture.State();
        FBattleRulesState& rules = Fixture.RulesState();
        Fixture.SetMessageTable(20, BenchNames(200));
        Fixture.Hud->ResetWindows();
        switch (screen)
        {
        case EScreen::Battle:
        {
            for (std::uint8_t window = 0; window < FBattleHudState::WindowCount; ++window)
                state.OpenHudWindow(window, 8 + 4 * window, 8 + 24 * window, 200, 40, false);
            Fixture.Hud->ShowBattleMessage(1);
            for (std::uint8_t entry = 1; entry < FBattleHudState::EntryCount; ++entry)
            {
                Fixture.Hud->ShowMessage(entry, entry % 4);
                Fixture.Hud->SetSlotFlag(entry, 1);
            }
            state.Entries[0].Shown = 1;
            // Character 1 in slot 1 knows its sixteen ethers, each costing 12 with a chance of 90.
            WriteStateWord(&Fixture.Rules.Game, PartyRecordOffset(1, 2), 0xFFFF);
            for (std::uint32_t i = 0; i < 16; ++i)
            {
                FAbilityRecord& ether = rules.Abilities[22 + 38 + i];
                ether.EtherCost() = 12;
                ether.SpecialChance() = 90;
            }
            rules.Combatants[1].Ep() = 55;
            rules.Combatants[1].EpMax() = 80;
            std::vector<std::string> help;
            for (int i = 0; i < 96; ++i)
                help.push_back("Help line " + std::to_string(i));
            Fixture.Data.EthersHelp = Test::MakeHudMessageTable(help);
            rules.Flow.HudPanel = 1;
            rules.ListPos = 1;
            rules.ListRow = 1;
            rules.ListScroll = 16;
            state.RunCommand(17, 1, 0);
            state.RunCommand(15, 0, 0);
            state.RunCommand(21, 0, 1);
            // The party panels in full (each redrawn every frame), slot 2 in its gear, the step gauge, a
            // combination of three buttons, a button layout, the four arrows and the gear's info panel
            // drifting over the screen.
            rules.Flow.HudMode = 1;
            rules.SlotRecords[2].SlotInGear = 1;
            state.RunCommand(38, 2, 0);
            for (std::uint8_t slot = 0; slot < 3; ++slot)
            {
                rules.Combatants[slot].Hp = 123;
                rules.Combatants[slot].HpMax = 456;
                rules.Combatants[slot].GearHp = 12345;
                rules.Combatants[slot].GearHpMax = 23456;
                rules.Combatants[slot].GearFuel() = 300;
                rules.Combatants[slot].GearFuelMax() = 900;
                rules.Countdown[slot] = static_cast<std::int16_t>(20 * slot);
                rules.CountdownStart[slot] = 100;
            }
            rules.ActionPointsAtStart = 5;
            rules.ActionPoints = 3;
            state.RunCommand(2, 0, 0);
            state.RunCommand(5, 0, 0);
            state.RunCommand(6, 0, 1);
            state.RunCommand(0, 0, 0);
            rules.ComboLength = 3;
            rules.ComboInput = {0, 2, 3, 255, 255, 255, 255};
            state.RunCommand(11, 0, 0);
            rules.RingShown = 1;
            rules.RingOpening = 1;
            state.RunCommand(4, 0, 0);
            state.RunCommand(8, 0, 0);
            state.RunCommand(10, 0, 15);
            BenchSeed = 12345;
            rules.Random = &BenchSeed;
            state.RunCommand(32, 2, 0);
            state.RunCommand(34, 0, 0);
            break;
        }
        case EScreen::Event:
        {
            rules.Flow.HudMode = 2;
            rules.Events.Window.emplace(101, 4);
            rules.Events.TextQueued = 1;
            rules.Events.PortraitShown = 1;
            rules.Events.TextX = 20;
            rules.Events.TextY = 150;
            state.RunCommand(39, 0, 0);
            state.TextContext.TextSpeed = TextSpeedInstant;
            std::string text;
            for (int line = 0; line < 4; ++line)
                text +=
                    std::string(line == 0 ? "" : "\n") + "A line of the event's text that runs past one page";
            rules.Events.Window->QueueText(Test::EncodeText(text));
            break;
        }
        case EScreen::Result:
        {
            rules.Flow.HudMode = 0;
            rules.ResultHeaderShown = rules.LevelUpShown = rules.LearnedShown = rules.DropsShown = 1;
            rules.ShowSecondCounters = 1;
            rules.MoneyGained = 123456;
            SetGold(Fixture.Rules.Game, 9876543);
            for (std::uint8_t slot = 0; slot < 3; ++slot)
            {
                FMemberDisplayBlock& block = rules.DisplayBlocks[slot];
                block = {12345678, 2345678, 300, 40, {10, 20, 30, 40, 50, 60, 70}, 0};
                rules.GainedExperience[slot] = 1234567;
                rules.GainedSecondExperience[slot] = 234567;
                for (std::size_t i = 0; i < 7; ++i)
                    rules.ResultValues[slot][i] = static_cast<std::uint16_t>(15 + 10 * i);
            }
            for (std::size_t i = 0; i < rules.DropSummary.size(); ++i)
                rules.DropSummary[i] = {static_cast<std::uint8_t>(i % 5), 1,
                                        static_cast<std::uint8_t>(i + 1)};
            for (const std::int32_t table : {17, 22, 23, 50, 51})
                Fixture.SetMessageTable(table, BenchNames(4));
            for (std::size_t i = 0; i < Fixture.Data.Tables.ResultGroup2.size(); ++i)
                Fixture.Data.Tables.ResultGroup2[i] = {static_cast<std::uint8_t>(i),     1,  0, 0,
                                                       static_cast<std::int16_t>(8 * i), 120};
            for (const std::uint8_t command : {42, 43, 44, 45, 46, 47, 48, 49})
                state.RunCommand(command, 0, 0);
            state.RunCommand(52, 1, 0);
            state.RunCommand(53, 1, 0);
            state.RunCommand(54, 1, 0x83);
            state.RunCommand(55, 0, 0);
            break;
        }
        }
        for (int frame = 0; frame < 8; ++frame)
            Frame();
        Packets = Frame();
    }

    std::size_t Frame()
    {
        if (Screen == EScreen::Battle)
        {
            Fixture.State().RunCommand(19, 1, 0);
            // Every panel redrawn, and slot 0's gauge icon set off on its flight again.
            FBattleRulesState& rules = Fixture.RulesState();
            rules.MemberChangedShown = {1, 1, 1};
            rules.Flow.RingState[0] = 3;
            Fixture.Hud->AnimateCursor(1);
        }
        return Fixture.Frame().Packets.size();
    }
};

void BM_HudDrawList(benchmark::State& state)
{
    FHudBench bench(static_cast<FHudBench::EScreen>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Frame());
    if (bench.Fixture.Hud->HasStopped())
        state.SkipWithError("the HUD stopped");
}
BENCHMARK(BM_HudDrawList)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void PrintHudDrawList()
{
    const std::pair<FHudBench::EScreen, const char*> screens[] = {
        {FHudBench::EScreen::Battle,
         "battle screen: seven windows, eight message entries, the ability list, "
         "the party panels redrawn, a gauge in flight, a combination, a layout, the "
         "arrows, the info panel"},
        {FHudBench::EScreen::Event, "event screen: four event lines past a page, the portrait"},
        {FHudBench::EScreen::Result, "result screen: the four pages"},
    };
    for (const auto& [screen, name] : screens)
    {
        FHudBench bench(screen);
        const double median = MedianMilliseconds([&bench] { bench.Frame(); });
        std::printf(
            "battle HUD draw list (%s, %zu packets a frame): median %.4f ms, %.4f of a %.2f ms display "
            "frame%s\n",
            name, bench.Packets, median, median / DisplayFrameMs, DisplayFrameMs,
            bench.Fixture.Hud->HasStopped() ? " -- the HUD stopped" : "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparison();
    PrintActorTick();
    PrintDrawingFrame();
    PrintScreenEffects();
    PrintPopupsAndMarkers();
    PrintFullFrame();
    PrintHudDrawList();
    return 0;
}
