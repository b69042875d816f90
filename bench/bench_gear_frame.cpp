// One game frame of a full battle of gear models: eight enemies of 64 bones and the three party gears
// (skeletons of the pairings' counts: 45, 70 and 52 bones) drawn through the pairings 11 over 3, 10 over
// 2 and 0 over 0, every bone under a rotation and a translation stream track. Each frame steps every
// model's tracks and composes its matrices, builds the three performers' frame geometry, steps and emits
// eight cloths of 20 strands of 20 points, turns one pose sampled from a pose track into the drawn
// model's, and advances the gears' models module with eight placed gears of twelve parts (each running
// its script, which arms a looping timeline and turns the gear back and forth between waits, a repeating
// turn track on every bone, a cloth of six strands of eight segments, the drawing records and shadows
// filled; the owner takes the queues), and steps the battle's objects over a full battle (eleven
// combatants, twelve clones and the stage, each of 64 bones under a looping record, with a key-event track
// and a sequence that waits on its tracks). The median frame, the module's advance alone and the battle
// objects' frame step alone are printed as fractions of a 240 Hz display frame (4.17 ms); the frame should
// take at most 0.2 of it, and the objects' step below 0.25.
//
// The frame's stages are the member functions of FBattleFrame, run in order by Step.

#include "bench/BenchTiming.h"
#include "core/gear/Cloth.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearPerformer.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/PoseTrackRead.h"
#include "core/gear/SequenceReads.h"
#include "tests/support/battledraw/MaximalBattle.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/gear/GearPairFixtures.h"
#include "tests/support/gear/SequenceAssembler.h"
#include "tests/support/gear/TestModelModule.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;
namespace Support = Varnoth::Test;

constexpr double DisplayFrameMs = 1000.0 / 240.0; // 4.17 ms
constexpr std::size_t EnemyBones = 64;
constexpr std::int16_t StreamFrames = 60;
constexpr std::size_t ClothCount = 8;
constexpr std::size_t ClothStrands = 20;
constexpr std::size_t ClothSegments = 20;
constexpr std::int32_t PlacedGears = 8;
constexpr std::size_t PlacedGearParts = 12;

// A looping record of `bones` bones (root included): every bone but the root under an absolute rotation
// stream and an absolute translation stream of StreamFrames values.
FBytes StreamRecord(std::size_t bones)
{
    return Support::WriteLoopingStreamRecord(bones, StreamFrames);
}

FGearMotionPack ParsedMotion(const Support::FGearMotionPackSpec& spec)
{
    TResult<FGearMotionPack> pack = ParseGearMotionPack(Support::WriteGearMotionPack(spec));
    if (!pack)
    {
        std::fprintf(stderr, "bench_gear_frame: %s\n", std::string(pack.ErrorText()).c_str());
        std::exit(1);
    }
    return std::move(pack).Value();
}

FGearClothMesh ClothMesh()
{
    FGearClothMesh mesh;
    mesh.QuadCount = static_cast<std::uint16_t>((ClothStrands - 1) * ClothSegments);
    for (std::size_t s = 0; s < ClothStrands; ++s)
    {
        mesh.Anchors.push_back({static_cast<std::int16_t>(40 * s), 0, static_cast<std::int16_t>(s % 3)});
        mesh.StrandLengths.push_back(static_cast<std::uint16_t>(ClothSegments));
        for (std::size_t k = 0; k < ClothSegments; ++k)
        {
            mesh.SegmentLengths.push_back(30);
            mesh.SegmentValues.push_back(static_cast<std::uint8_t>(20 + (s + k) % 16));
        }
    }
    return mesh;
}

// A placed gear's timeline: a bone shown and hidden every frame, 30 frames long.
FBytes PlacedGearTimelineRecord()
{
    std::vector<FBytes> events;
    for (std::uint16_t frame = 0; frame < 30; ++frame)
        events.push_back(
            Support::WriteGearTimelineEvent(frame, 7, 0, 2, {static_cast<std::uint8_t>(frame & 1)}));
    return Support::WriteGearTimelineRecord(30, events);
}

// A placed gear's script 0: the timeline of record 0 armed to loop, then the gear turned one way and the
// other, 20 frames each, for ever.
FBytes PlacedGearScript()
{
    namespace Op = Support::SequenceOpcode;
    Support::FSequenceAssembler code;
    code.Op(Op::ArmKeyEvents, 0, {1})
        .Label("turn")
        .Op(Op::SetRotationVelocity, 0, {0, 4, 0})
        .Op(Op::WaitFrames, 0, {20})
        .Op(Op::SetRotationVelocity, 0, {0, -4, 0})
        .Op(Op::WaitFrames, 0, {20})
        .Op(Op::Jump)
        .To("turn");
    TResult<FBytes> bytes = code.Finish();
    if (!bytes)
    {
        std::fprintf(stderr, "bench_gear_frame: %s\n", std::string(bytes.ErrorText()).c_str());
        std::exit(1);
    }
    return std::move(bytes).Value();
}

struct FAnimatedModel
{
    std::unique_ptr<FGearMotionPack> Motion;
    FSequencedModel Model;
};

class FBattleFrame
{
  public:
    FBattleFrame()
    {
        const FGearPairing* pairings[] = {FindGearPairing(3, 11), FindGearPairing(2, 10),
                                          FindSingleGearPairing(0)};
        for (const FGearPairing* pairing : pairings)
        {
            Support::FGearPairSpecs specs = Support::MakeGearPairSpecs(*pairing);
            specs.MotionA.Records.push_back(StreamRecord(static_cast<std::size_t>(pairing->PerformerBones)));
            TResult<Support::FGearPair> pair = Support::ReadGearPair(specs);
            if (!pair)
                Fail(pair.ErrorText());
            TResult<FGearPerformer> performer =
                BuildGearPerformer(*pairing, pair->PackA, pair->MotionA, pair->PackB, pair->MotionB,
                                   FModelPlacement{640, 0, 0, 480});
            if (!performer)
                Fail(performer.ErrorText());
            Performers.push_back(std::move(*performer));
            AddModel(pair->PackA.Skeleton, std::move(pair->MotionA), 1);
        }
        Drawn.resize(Performers.size());
        for (std::size_t e = 0; e < 8; ++e)
        {
            std::vector<std::uint32_t> entries;
            for (std::size_t i = 0; i + 1 < EnemyBones; ++i)
                entries.push_back(Support::GearSkeletonEntry(
                    static_cast<std::int16_t>(i),
                    i == 0 ? GearNoParent : static_cast<std::uint16_t>((i - 1) / 2)));
            Support::FGearMotionPackSpec spec =
                Support::MakeTestGearMotionPackSpec(static_cast<std::uint32_t>(e));
            spec.Records = {StreamRecord(EnemyBones)};
            AddModel(entries, ParsedMotion(spec), 0);
        }
        Module.Tracks.Reset(static_cast<std::uint32_t>(2 * 80 * Models.size()), false);
        for (FAnimatedModel& model : Models)
        {
            Module.Owned.push_back(model.Motion.get());
            Module.StartRecordTracks(model.Model, FindPackRecord(Module, *model.Motion, Record(model)), 1, 0);
        }

        const FGearClothMesh mesh = ClothMesh();
        for (std::size_t c = 0; c < ClothCount; ++c)
        {
            FGearClothDescription description =
                Support::MakeTestClothDescription(static_cast<std::uint32_t>(c), 2);
            description.Pull = 8;
            std::optional<FCloth> cloth = BuildCloth(description, mesh, 640, 0, 0, 480);
            if (!cloth)
                Fail("a cloth does not build");
            Cloths.push_back(std::move(*cloth));
        }
        View.Transform = FFixedTransform::Identity();
        View.Transform.Translation = {0, 0, 4000};
        View.ScreenOffsetX = 160 << 16;
        View.ScreenOffsetY = 120 << 16;
        View.ProjectionDistance = 512;

        Support::PrepareTestGearModels(Gears, Table, 256);
        for (std::int32_t n = 0; n < PlacedGears; ++n)
        {
            const std::uint32_t seed = static_cast<std::uint32_t>(n + 1);
            Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(seed, PlacedGearParts);
            spec.Meshes = {Support::MakeTestEvenClothMesh(seed, 6, 8)};
            Support::FGearMotionPackSpec motion = Support::MakeTestPlacedGearMotionSpec(seed);
            motion.Records[0] = PlacedGearTimelineRecord();
            motion.Scripts[0] = PlacedGearScript();
            TResult<FGearModel> files = Support::MakeTestGearFiles(spec, motion);
            if (!files)
                Fail(files.ErrorText());
            if (std::optional<std::string> fault =
                    Gears.PlaceModel(n, std::move(files->ModelPack), std::move(files->MotionPack),
                                     {320, 256, 0, 480}, {static_cast<std::int16_t>(400 * n), 0, 0}))
                Fail(*fault);
            const std::int16_t turn[6] = {0, 0, 0, 256, static_cast<std::int16_t>(128 * n), 64};
            Gears.StartBoneTrack(*Gears.Slot(n), 1, 0x80, 0, 1, 1, turn, 32);
        }
        Owner.Take(Gears);

        TResult<FGearPoseTrack> track =
            ReadGearPoseTrack(Performers[0].PerformerSkeleton, *Models[0].Motion, 1, -1);
        if (!track)
            Fail(track.ErrorText());
        PoseTrack = std::move(track->Track);
        if (Module.HasFault())
            Fail(*Module.Fault());
    }

    // One game frame, stage after stage.
    void Step()
    {
        StepModels();
        BuildPerformerGeometry();
        StepCloths();
        TurnPose();
        AdvanceGearModels();
        StepBattleObjects();
    }

    void StepModels()
    {
        for (FAnimatedModel& model : Models)
        {
            StepModelTracks(Module, model.Model);
            ComposeSkeletonMatrices(model.Model.Skeleton, 4096);
        }
    }

    void BuildPerformerGeometry()
    {
        for (std::size_t p = 0; p < Performers.size(); ++p)
            Performers[p].BuildFrameGeometry(Models[p].Model.Skeleton, Drawn[p]);
    }

    void StepCloths()
    {
        Triangles.clear();
        for (std::size_t c = 0; c < Cloths.size(); ++c)
        {
            if (!Cloths[c].Step({0, 0, static_cast<std::int16_t>(4 + c)}, 4096, 2000))
                Fail("a cloth point lies in no triangle");
            EmitClothTriangles(Cloths[c], View, 0, 0xFFFF, 0, 1, static_cast<std::uint8_t>(c), Triangles);
        }
    }

    void TurnPose()
    {
        SamplePoseTrack(PoseTrack, Time, Pose);
        Time += PoseTrackKeyTime / 2;
        DrawnPose = ApplyPose(Performers[0], Pose, {}, &DrawnVisibility);
    }

    void AdvanceGearModels()
    {
        benchmark::DoNotOptimize(Gears.Advance(1));
        Owner.Take(Gears);
    }

    void StepBattleObjects() { Battle.Step(); }

    bool Faulted() const { return Module.HasFault() || Gears.HasFault() || Battle.Objects.HasFault(); }

  private:
    [[noreturn]] static void Fail(std::string_view why)
    {
        std::fprintf(stderr, "bench_gear_frame: %s\n", std::string(why).c_str());
        std::exit(1);
    }

    void AddModel(const std::vector<std::uint32_t>& entries, FGearMotionPack motion, std::int32_t record)
    {
        FAnimatedModel model;
        model.Motion = std::make_unique<FGearMotionPack>(std::move(motion));
        BuildSkeleton(entries, model.Model.Skeleton);
        Models.push_back(std::move(model));
        Records.push_back(record);
    }
    std::int32_t Record(const FAnimatedModel& model) const
    {
        return Records[static_cast<std::size_t>(&model - Models.data())];
    }

    Support::FTestModelModule Module;
    std::vector<FAnimatedModel> Models; // the three party gears first, then the enemies
    std::vector<std::int32_t> Records;  // the record each model plays
    std::vector<FGearPerformer> Performers;
    std::vector<FSkeleton> Drawn;
    std::vector<FCloth> Cloths;
    FGeometryState View;
    std::vector<FLitTriangle> Triangles;
    FPoseTrack PoseTrack;
    std::int32_t Time = 0;
    FPose Pose;
    FPose DrawnPose;
    std::vector<std::uint8_t> DrawnVisibility;
    FArctangentTable Table = Support::MakeTestArctangentTable();
    FGearModels Gears;
    Support::FRecordingGearOwner Owner;
    Support::FMaximalBattle Battle;
};

void BM_BattleFrame(benchmark::State& state)
{
    FBattleFrame frame;
    for (auto _ : state)
        frame.Step();
    if (frame.Faulted())
        state.SkipWithError("the models faulted");
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

void PrintComparison()
{
    FBattleFrame frame;
    for (int i = 0; i < 30; ++i)
        frame.Step();
    using FClock = std::chrono::steady_clock;
    std::vector<double> times;
    std::vector<double> advances;
    std::vector<double> objectSteps;
    for (int i = 0; i < 600; ++i)
    {
        const auto start = FClock::now();
        frame.StepModels();
        frame.BuildPerformerGeometry();
        frame.StepCloths();
        frame.TurnPose();
        const auto advanceStart = FClock::now();
        frame.AdvanceGearModels();
        const auto objectsStart = FClock::now();
        frame.StepBattleObjects();
        const auto end = FClock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        advances.push_back(std::chrono::duration<double, std::milli>(objectsStart - advanceStart).count());
        objectSteps.push_back(std::chrono::duration<double, std::milli>(end - objectsStart).count());
    }
    const double median = Bench::Median(std::move(times));
    const double advance = Bench::Median(std::move(advances));
    const double objects = Bench::Median(std::move(objectSteps));
    // The goals as fractions of the display frame, and what each misses them by.
    constexpr double FrameGoal = 0.2;
    constexpr double ObjectsGoal = 0.25;
    const auto verdict = [](double ms, double goal, bool inclusive)
    {
        const double fraction = ms / DisplayFrameMs;
        char text[96];
        if (inclusive ? fraction <= goal : fraction < goal)
            std::snprintf(text, sizeof text, "goal met");
        else
            std::snprintf(text, sizeof text, "short by %.3f ms (%.3f of the frame)",
                          ms - goal * DisplayFrameMs, fraction - goal);
        return std::string(text);
    };
    std::printf(
        "battle frame of 11 gear models (3 performers, 8 cloths, 1 pose) and 8 placed gears with "
        "scripts, and the battle objects' frame step: median %.3f ms, %.3f of a %.2f ms display frame "
        "(goal at most %.2f, %.3f ms: %s); the gears' models' advance alone %.3f ms, %.3f of the frame; the "
        "battle objects' frame step (24 objects of 64 bones) alone %.3f ms, %.3f of the frame (goal below "
        "%.2f: %s)%s\n",
        median, median / DisplayFrameMs, DisplayFrameMs, FrameGoal, FrameGoal * DisplayFrameMs,
        verdict(median, FrameGoal, true).c_str(), advance, advance / DisplayFrameMs, objects,
        objects / DisplayFrameMs, ObjectsGoal, verdict(objects, ObjectsGoal, false).c_str(),
        frame.Faulted() ? " -- the models faulted" : "");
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
