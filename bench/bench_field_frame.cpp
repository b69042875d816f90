// One game frame of the field's actors at a busy map's size: 64 walking actors, each walking its own way
// (the first of them the leader under the player's stick), and the two party members behind the leader,
// on a walkmesh whose walking layer has 4,096 triangles (a grid of 64 x 32 squares of 32 units) over the
// camera's ground. The frame is what the field tick does to its actors: the sprites' animation rates given
// back, every actor's move (its floor push and walking step across the walkmesh), the turning of every
// actor, each walker's layer step and the followers' replay of the party trail. Every frame starts from
// the same state, so every frame does the same work. The counter frame_share_percent is the median frame
// as a share of the 16.7 ms game frame, beside tick_limit_percent, the share that the whole field tick may
// take (1 ms).
//
// The second benchmark times the whole field frame of the session, StepFrame, on the heavy map of the
// test support (the same walkmesh and walkers' places), entered from a disc with the field drawing's
// fakes: the 64 walkers walk back and forth under their scripts, the leader walks right and left under
// the player's pad, the two party members follow it, three actors sound, four message windows stay open,
// and the tick runs every step of its own (scripts, moves, meetings, layer steps, talks, the camera, the
// sounds, fades, sprites, windows and scrolls). Each frame goes on from the last. Its counters are the
// same shares.
//
// The stages in the headers included below time the scenery's seam closing and drawing, and the whole
// drawn frame, FFieldDrawing::DrawFrame, on the heavy map given a busy map's drawing with eight gear
// performers and the party's looks (FieldFrameDrawing.h), and the field's 3-D scene for the GPU, its
// arrays and order built from a busy frame and its scene pass on the headless context (FieldFrameScene.h),
// and the game screen's field picture builder over that busy frame (FieldFramePictures.h), and the first
// field map of the synthetic game disc, walked, from the runner's frame to the picture (FieldFrameFirstMap.h).

#include "bench/BenchTiming.h"
#include "bench/FieldFrameDrawing.h"
#include "bench/FieldFrameFirstMap.h"
#include "bench/FieldFrameGears.h"
#include "bench/FieldFramePictures.h"
#include "bench/FieldFrameScene.h"
#include "bench/FieldFrameScenery.h"
#include "bench/FieldFrameSeams.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/graphics/Sprite.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/field/WalkingFixtures.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Varnoth;
namespace Support = Varnoth::Test;

constexpr std::int32_t Walkers = Support::HeavyMapWalkers;
constexpr std::int32_t Followers = Support::HeavyMapFollowers;
constexpr std::int32_t ActorCount = Walkers + Followers;
constexpr double FrameMs = 1000.0 / 59.94;
constexpr double TickLimitMs = 1.0;

// What a frame changes of a sprite.
struct FSpriteMotion
{
    std::int32_t X = 0, Y = 0, Z = 0;
    std::int32_t SpeedX = 0, SpeedY = 0, SpeedZ = 0;
    std::int32_t Speed = 0;
    std::int16_t Floor = 0;
    std::int16_t MoveDirection = 0;
    std::int16_t Facing = 0;
    std::uint32_t AnimFlags = 0;
    std::uint32_t StepFlags = 0;
};

class FFieldFrame
{
  public:
    FFieldFrame() : Field(ActorCount, {}, {})
    {
        Field.WithModels().WithArctangentTable().WithWalkmesh(Support::MakeHeavyFieldWalkmesh());
        FFieldState& state = *Field.State;
        // The walkers in eight rows of eight across the grid, each walking 2 units a frame its own way.
        for (std::int32_t a = 0; a < Walkers; ++a)
        {
            const FShortVector start = Support::HeavyMapWalkerStart(a);
            FSprite* sprite = Support::MakeWalkingActor(Field, a, start.X, start.Z);
            if (sprite == nullptr)
            {
                Setup = "walker " + std::to_string(a) + " has no floor";
                return;
            }
            state.ActorScripts[static_cast<std::size_t>(a)].SetHeading(
                static_cast<std::uint16_t>((a * 397) & 0xFFF));
            sprite->Speed = 2 << 16;
        }
        // The leader walks with the stick half way out; its two party members follow it.
        FFieldActorScript& leader = state.ActorScripts[0];
        leader.SetControlFlags(leader.ControlFlags() | 0x4000);
        leader.SetCharacterId(0);
        for (std::int32_t f = 0; f < Followers; ++f)
        {
            const std::int32_t a = Walkers + f;
            if (Support::MakeWalkingActor(Field, a, -840, -440 - 10 * f) == nullptr)
            {
                Setup = "follower " + std::to_string(a) + " has no floor";
                return;
            }
            FFieldActorScript& follower = state.ActorScripts[static_cast<std::size_t>(a)];
            follower.SetControlFlags(follower.ControlFlags() | 0x1000000);
            follower.SetCharacterId(static_cast<std::uint16_t>(1 + f));
        }
        state.PartyCharacters = {0, 1, 2};
        state.PartyActors = {0, static_cast<std::uint8_t>(Walkers), static_cast<std::uint8_t>(Walkers + 1)};
        state.LeaderActor = 0;
        state.ControlActive = true;
        state.Stick = {0, 2048, true};
        if (!state.ResetPartyTrail())
        {
            Setup = "the party trail cannot be filled";
            return;
        }
        Keep();
    }

    // What went wrong in setting the field up, if anything.
    const std::optional<std::string>& SetupError() const { return Setup; }

    // Back to the state the frames start from.
    // Each frame starts from the kept state.
    void Prepare() { Restore(); }
    void Restore()
    {
        FFieldState& state = *Field.State;
        state.ActorScripts = KeptScripts;
        for (std::size_t a = 0; a < state.Actors.size(); ++a)
        {
            state.Actors[a].Position = KeptPositions[a];
            FSprite& sprite = *Field.Models.Sprite(static_cast<std::int32_t>(a));
            const FSpriteMotion& kept = KeptSprites[a];
            sprite.X = kept.X;
            sprite.Y = kept.Y;
            sprite.Z = kept.Z;
            sprite.SpeedX = kept.SpeedX;
            sprite.SpeedY = kept.SpeedY;
            sprite.SpeedZ = kept.SpeedZ;
            sprite.Speed = kept.Speed;
            sprite.Floor = kept.Floor;
            sprite.MoveDirection = kept.MoveDirection;
            sprite.Facing = kept.Facing;
            sprite.AnimFlags = kept.AnimFlags;
            sprite.StepFlags = kept.StepFlags;
        }
        state.FollowerTrail = KeptTrail;
        state.TrailHead = KeptTrailHead;
        state.TrailCursors = KeptTrailCursors;
        state.TrailValid = false;
        state.SavedAnimationRates = {};
        state.AnimationRateFactor = 256;
    }

    // One frame of the actors; the first failure's text.
    std::optional<std::string> Step()
    {
        FFieldState& state = *Field.State;
        state.RestoreSpriteAnimationRates();
        state.ActorStepWord = 0;
        for (std::int32_t a = 0; a < ActorCount; ++a)
            if (const FOptionalError error = state.MoveActor(a))
                return std::string(error.ErrorText());
        state.TurnActors();
        for (std::int32_t a = 0; a < Walkers; ++a)
            if (!state.LayerStep(a))
                return "actor " + std::to_string(a) + " has no sprite or walkmesh floor for its layer step";
        if (!state.StepFollowers())
            return std::string("a follower has no sprite");
        return std::nullopt;
    }

    // The actors whose position the last frame changed.
    std::int32_t MovedActors() const
    {
        std::int32_t moved = 0;
        for (std::size_t a = 0; a < KeptScripts.size(); ++a)
            for (std::int32_t axis = 0; axis < 3; ++axis)
                if (Field.State->ActorScripts[a].Position(axis) != KeptScripts[a].Position(axis))
                {
                    ++moved;
                    break;
                }
        return moved;
    }

  private:
    void Keep()
    {
        const FFieldState& state = *Field.State;
        KeptScripts = state.ActorScripts;
        for (std::size_t a = 0; a < state.Actors.size(); ++a)
        {
            KeptPositions.push_back(state.Actors[a].Position);
            const FSprite& sprite = *Field.Models.Sprite(static_cast<std::int32_t>(a));
            KeptSprites.push_back({sprite.X, sprite.Y, sprite.Z, sprite.SpeedX, sprite.SpeedY, sprite.SpeedZ,
                                   sprite.Speed, sprite.Floor, sprite.MoveDirection, sprite.Facing,
                                   sprite.AnimFlags, sprite.StepFlags});
        }
        KeptTrail = state.FollowerTrail;
        KeptTrailHead = state.TrailHead;
        // The members 10 and 20 recordings behind once the leader's step of the frame is recorded (the head
        // steps back by one), so that each replays an entry every frame.
        const std::int32_t head = (state.TrailHead - 1) & 31;
        KeptTrailCursors = {(head + 10) & 31, (head + 20) & 31};
    }

    Support::FFieldStateFixture Field;
    std::optional<std::string> Setup;
    std::vector<FFieldActorScript> KeptScripts;
    std::vector<FLongVector> KeptPositions;
    std::vector<FSpriteMotion> KeptSprites;
    std::array<FTrailEntry, FollowerTrailEntries> KeptTrail{};
    std::int32_t KeptTrailHead = 0;
    std::array<std::int32_t, 2> KeptTrailCursors{};
};

// One frame of a benchmarked subject: made ready (Prepare), then timed (Step, an error or none).
// The milliseconds of `frames` frames.
template <typename TSubject>
std::vector<double> TimeSubjectFrames(TSubject& subject, int frames, std::optional<std::string>& error)
{
    std::vector<double> times;
    for (int i = 0; i < frames && !error; ++i)
    {
        subject.Prepare();
        const auto start = std::chrono::steady_clock::now();
        error = subject.Step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

// The benchmark loop over a subject, with the median frame as a share of the game frame.
template <typename TSubject> void RunSubjectFrames(benchmark::State& state, TSubject& subject)
{
    if (subject.SetupError())
    {
        state.SkipWithError(subject.SetupError()->c_str());
        return;
    }
    std::vector<double> times;
    for (auto _ : state)
    {
        subject.Prepare();
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::string> error = subject.Step();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000.0);
        if (error)
        {
            state.SkipWithError(error->c_str());
            return;
        }
    }
    const double median = Bench::Median(std::move(times));
    state.counters["frame_share_percent"] = 100.0 * median / FrameMs;
    state.counters["tick_limit_percent"] = 100.0 * TickLimitMs / FrameMs;
}

void FrameOf64WalkersAndTwoFollowers(benchmark::State& state)
{
    FFieldFrame frame;
    RunSubjectFrames(state, frame);
}
BENCHMARK(FrameOf64WalkersAndTwoFollowers)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The heavy map's session, entered and run past its fade until its four windows are open.
class FHeavySession
{
  public:
    FHeavySession() : Fixture(Support::HeavyFieldMapArchive(), Support::HeavyMapNumber)
    {
        if (const FOptionalError entered = Fixture.Enter())
        {
            Setup = std::string(entered.ErrorText());
            return;
        }
        Support::SetPartyCharacterIds(Fixture.State());
        const std::vector<FFieldActorScript> entered = Fixture.State().ActorScripts;
        for (int frame = 0; frame < 48 && !Setup; ++frame)
        {
            Fixture.ForgetCalls();
            Setup = Step();
        }
        for (std::int32_t a = Walkers; a < ActorCount && !Setup; ++a)
            if (Fixture.State().ActorScripts[static_cast<std::size_t>(a)].Position(0) ==
                entered[static_cast<std::size_t>(a)].Position(0))
                Setup = "party member " + std::to_string(a) + " does not follow the leader";
        if (!Setup && Fixture.Session().Phase != EFieldPhase::Running)
            Setup = "the heavy map does not reach its running phase";
        if (!Setup && OpenWindows() != 4)
            Setup = "the heavy map has " + std::to_string(OpenWindows()) + " message windows open, not 4";
    }

    const std::optional<std::string>& SetupError() const { return Setup; }

    // One frame, the leader walking right for 100 frames and then left for 100; the first fault's text.
    std::optional<std::string> Step()
    {
        const std::uint16_t buttons = (Frame++ / 100) % 2 == 0 ? RightButton : LeftButton;
        if (const FOptionalError error = Fixture.Step(buttons))
            return std::string(error.ErrorText());
        return std::nullopt;
    }

    // The doubles' records of the last frame's calls, emptied between timed frames.
    // Each frame starts with the fakes' records of calls forgotten.
    void Prepare() { Fixture.ForgetCalls(); }

    std::int32_t OpenWindows()
    {
        std::int32_t open = 0;
        for (const FFieldMessageWindow& window : Fixture.State().MessageWindows)
            open += window.InUse ? 1 : 0;
        return open;
    }
    std::int32_t SoundingActors()
    {
        std::int32_t sounding = 0;
        for (const FFieldSoundSlot& slot : Fixture.State().ScriptWords.Slots)
            sounding += slot.Actor != 0xFFFF ? 1 : 0;
        return sounding;
    }

  private:
    static constexpr std::uint16_t RightButton = 0x2000; // the game's pad word
    static constexpr std::uint16_t LeftButton = 0x8000;

    Support::FFieldSessionFixture Fixture;
    std::optional<std::string> Setup;
    std::int32_t Frame = 0;
};

void SessionFrameOfTheHeavyMap(benchmark::State& state)
{
    FHeavySession session;
    RunSubjectFrames(state, session);
}
BENCHMARK(SessionFrameOfTheHeavyMap)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintSessionComparison()
{
    FHeavySession session;
    if (session.SetupError())
    {
        std::printf("field session frame: %s\n", session.SetupError()->c_str());
        return;
    }
    std::optional<std::string> error;
    (void)TimeSubjectFrames(session, 60, error); // warm up
    const double median = Bench::Median(TimeSubjectFrames(session, 2000, error));
    std::printf(
        "field session frame (StepFrame) of the heavy map, %d walkers and %d followers on a %d-triangle "
        "walkmesh, %d positional sounds, %d message windows open: median %.4f ms, %.2f%% of the %.1f ms "
        "game frame; limit: the whole field tick's %.0f ms, %.2f%%%s%s\n",
        Walkers, Followers, 2 * Support::HeavyMapGridColumns * Support::HeavyMapGridRows,
        session.SoundingActors(), session.OpenWindows(), median, 100.0 * median / FrameMs, FrameMs,
        TickLimitMs, 100.0 * TickLimitMs / FrameMs, error ? " -- " : "", error ? error->c_str() : "");
}

void PrintComparison()
{
    FFieldFrame frame;
    if (frame.SetupError())
    {
        std::printf("field frame: %s\n", frame.SetupError()->c_str());
        return;
    }
    std::optional<std::string> error;
    (void)TimeSubjectFrames(frame, 60, error); // warm up
    const double median = Bench::Median(TimeSubjectFrames(frame, 2000, error));
    std::printf(
        "field frame of %d walkers and %d followers on a %d-triangle walkmesh (moves, turns, layer "
        "steps, the trail; %d actors moved): median %.4f ms, %.2f%% of the %.1f ms game frame; limit: "
        "the whole field tick's %.0f ms, %.2f%%%s%s\n",
        Walkers, Followers, 2 * Support::HeavyMapGridColumns * Support::HeavyMapGridRows, frame.MovedActors(),
        median, 100.0 * median / FrameMs, FrameMs, TickLimitMs, 100.0 * TickLimitMs / FrameMs,
        error ? " -- " : "", error ? error->c_str() : "");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparison();
    PrintSessionComparison();
    Varnoth::Bench::PrintScenerySeamsComparison();
    Varnoth::Bench::PrintSceneryDrawingComparison();
    Varnoth::Bench::PrintGearDrawingComparison();
    Varnoth::Bench::PrintFieldDrawingComparison();
    Varnoth::Bench::PrintFieldSceneComparison();
    Varnoth::Bench::PrintFieldPictureComparison();
    Varnoth::Bench::PrintFirstMapComparison();
    return 0;
}
