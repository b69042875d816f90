/*
 * Drives the battle's model camera through its nine tracks and checks what each step leaves
 * behind. StartCameraTrack fills a record in the shared track pool and keeps its handle in
 * ModelCamera.Tracks; StepCamera then runs the tracks in index order. Tracks 0 to 6 move the seven
 * channels, track 7 writes the camera's target and track 8 its eye, both offset by the channels,
 * so the order within a step matters. The eye is also pushed out of combatants and kept above the
 * floor, and those two parts are tested on their own as well. The fixture supplies the stage, the
 * floor and the watched tag that the event bits answer to.
 */
#include "core/battledraw/BattleObjects.h"

#include "core/base/Bytes.h"
#include "core/battledraw/BattleCamera.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/StageFloorBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

// Byte offsets into the stage's record, whose fields are written as 16-bit little-endian values.
constexpr std::size_t TrackCountField = 840;
constexpr std::size_t FloorBoundsField = 844; // x upper, x lower, z lower, z upper
// y grows downward: the floor at -40 lies above y 0, and an eye at y -90 is above the floor.
constexpr std::int16_t FloorY = -40;
// Two bits make up these modes: 0x02 says that the target is fixed, 0x01 that it is approached.
// Follow with 0x01 added, as a test below uses it, approaches an object.
constexpr std::uint8_t Linear = 0x02;   // a fixed target, moved linearly
constexpr std::uint8_t Approach = 0x03; // a fixed target, approached
constexpr std::uint8_t Follow = 0x00;   // the target follows an object, moved linearly
constexpr std::uint8_t Tag = 7;
// In the third target value of a following track: there is no second object to go halfway to.
constexpr std::int16_t None = -1;

// Faults carry the module's name in front, so the tests write down only the message itself.
std::string Fault(const std::string& message)
{
    return std::string(BattleObjectsModuleName) + ": " + message;
}

// The objects over a stage with a pool of 64 tracks, a flat floor at y -40 over x and z 0-800 (squares of
// 100) whose rectangle is 0-800 both ways, and a watched tag of 7.
struct FCameraFixture : Test::FBattleObjectsFixture
{
    // The track count and the bounds go into the record before SetUpStage is given the stage. The
    // fault check at the end keeps a failed setup from being read as the result of a test.
    FCameraFixture()
    {
        EXPECT_TRUE(WriteU16Le(Stage.Record.Bytes, TrackCountField, 64));
        SetFloorBounds(800, 0, 0, 800);
        Objects.SetUpStage(Stage);
        Floor = Test::MakeGridFloor(8, 8, 100, FloorY).Build();
        Objects.ModelCamera.WatchedTag = Tag;
        EXPECT_FALSE(Objects.HasFault());
    }

    // The arguments stand in the record's own order, which turns round for z: upper then lower for
    // x, lower then upper for z. All four are 16-bit numbers, so a swapped pair would compile and
    // give a rectangle with nothing inside.
    void SetFloorBounds(std::int16_t maxX, std::int16_t minX, std::int16_t minZ, std::int16_t maxZ)
    {
        const std::array<std::int16_t, 4> bounds{maxX, minX, minZ, maxZ};
        for (std::size_t k = 0; k < bounds.size(); ++k)
            EXPECT_TRUE(WriteU16Le(Stage.Record.Bytes, FloorBoundsField + 2 * k,
                                   static_cast<std::uint16_t>(bounds[k])));
    }

    // An unscaled one-bone combatant at the point, `extent` along x and `height` tall.
    FBattleObject& Body(std::int32_t slot, const FLongVector& at, std::int16_t extent = 100,
                        std::int16_t height = 500)
    {
        // The slot owns the object; the reference lets a test move or change it between steps. It
        // is animated as made, so the eye gets pushed out of it unless a test clears Animated.
        FBattleObject& object = Objects.Slots[static_cast<std::size_t>(slot)].Make();
        object.Skeleton.resize(1);
        // 4096 stands for a scale of one.
        object.ModelScale = 4096;
        object.Skeleton[0].Translation = at;
        object.HeaderFlags = 0x08; // the x extent
        object.ExtentX = extent;
        object.HeaderValue = height;
        return object;
    }

    // The first three values are the start, the last three the target. A value track uses only the
    // first of each three. A point track uses all of them as x, y and z, but when it follows, the
    // target three are a slot, a height to raise the point by, and a second slot or None.
    void Start(std::int32_t track, std::uint8_t mode, const std::array<std::int16_t, 6>& values,
               std::int16_t duration, std::uint8_t tag = Tag)
    {
        Objects.StartCameraTrack(track, mode, tag, values, duration);
    }

    // Goes through the handle, as the pool's records are shared with other tracks and a camera
    // track's number is not its place in the pool.
    const FModelTrack* Track(std::size_t t) const { return Objects.Tracks.At(Objects.ModelCamera.Tracks[t]); }
};

// --- Starting and resetting -------------------------------------------------------------------------------

TEST(ModelCameraTest, StartFillsThePoolRecordAndARestartOverwritesItInPlace)
{
    FCameraFixture fx;
    fx.Start(4, 0x0B, {1, 2, 3, 4, 5, 6}, 9, 42);
    ASSERT_NE(fx.Track(4), nullptr);
    // Compared as a whole record, so each field not set here must hold its default after the
    // start.
    FModelTrack expected;
    expected.InUse = 1;
    expected.Kind = 0x0B;
    expected.OwnerKey = 42;
    expected.A = 1, expected.B = 2, expected.C = 3;
    expected.X = 4, expected.Y = 5, expected.Z = 6;
    expected.Duration = 9;
    EXPECT_EQ(*fx.Track(4), expected);

    // A running track is overwritten, its handle kept, its counter and readers cleared.
    const std::int16_t handle = fx.Objects.ModelCamera.Tracks[4];
    // Values that no start would leave, set by hand: if the restart missed one of them, the
    // whole-record comparison below would differ.
    fx.Objects.Tracks.At(handle)->Frame = 5;
    fx.Objects.Tracks.At(handle)->Current.Position = 77;
    fx.Objects.Tracks.At(handle)->Repeat = 1;
    fx.Start(4, Linear, {-1, -2, -3, -4, -5, -6}, 3, 1);
    EXPECT_EQ(fx.Objects.ModelCamera.Tracks[4], handle);
    expected.Kind = Linear;
    expected.OwnerKey = 1;
    expected.A = -1, expected.B = -2, expected.C = -3;
    expected.X = -4, expected.Y = -5, expected.Z = -6;
    expected.Duration = 3;
    EXPECT_EQ(*fx.Track(4), expected);
    EXPECT_FALSE(fx.Objects.HasFault());
}

TEST(ModelCameraTest, StartsRefuseTracksPastEightAndDoNothingWhenHeldOrThePoolIsFull)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Track;
        bool Held;
        bool FullPool;
        std::optional<std::string> Fault;
    };
    // The first row and the third ask for the same track 9: the hold is looked at before the
    // number, so under a hold a bad number is no fault. A full pool is no fault either; the start
    // is dropped.
    const std::vector<FCase> cases = {
        {"track 9", 9, false, false, "the model camera starts track 9, past its nine"},
        {"track -1", -1, false, false, "the model camera starts track -1, past its nine"},
        {"held by a battle event, even track 9", 9, true, false, std::nullopt},
        {"held by a battle event", 2, true, false, std::nullopt},
        {"a full pool", 2, false, true, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        FCameraFixture fx;
        // Track 0 runs before: a hold leaves it alone; otherwise it restarts on its own handle, even with a
        // full pool.
        fx.Start(0, Linear, {0, 0, 0, 100, 0, 0}, 10);
        // Each record handed out is marked in use, which takes it out of the pool, until
        // AcquireTrack has none left and answers NoTrack.
        if (c.FullPool)
            for (std::int16_t h = fx.Objects.AcquireTrack(); h != NoTrack; h = fx.Objects.AcquireTrack())
                fx.Objects.Tracks.At(h)->InUse = 1;
        // Set after the first start, so that track 0 is already running when the hold begins.
        fx.Camera.Lock = c.Held ? 1 : 0;
        fx.Start(c.Track, Linear, {5, 5, 5, 6, 6, 6}, 2);
        fx.Start(0, Linear, {50, 0, 0, 60, 0, 0}, 4);
        EXPECT_EQ(fx.Objects.Fault(), c.Fault ? std::optional(Fault(*c.Fault)) : std::nullopt) << c.Name;
        // Track 0 is left out, as it runs in each case; the others must not have taken a handle,
        // even when their start failed.
        for (std::size_t t = 1; t < 9; ++t)
            EXPECT_EQ(fx.Objects.ModelCamera.Tracks[t], NoTrack) << c.Name << ", track " << t;
        ASSERT_NE(fx.Track(0), nullptr) << c.Name;
        // The start value tells the two starts of track 0 apart: 0 from the first, 50 from the
        // second. It is 50 in the cases that fault as well, so a refused start does not block the
        // next one.
        EXPECT_EQ(fx.Track(0)->A, c.Held ? 0 : 50) << c.Name;
    }
}

TEST(ModelCameraTest, ResetGivesEveryTrackBackToThePool)
{
    FCameraFixture fx;
    // Tracks from both kinds, values and points, with gaps between them, so the reset must look at
    // all nine and skip those without a handle.
    for (const std::int32_t t : {0, 5, 7, 8})
        fx.Start(t, Linear, {0, 0, 0, 1, 1, 1}, 10);
    std::vector<std::int16_t> handles;
    for (const std::int16_t h : fx.Objects.ModelCamera.Tracks)
        if (h != NoTrack)
            handles.push_back(h);
    ASSERT_EQ(handles.size(), 4u);
    fx.Objects.ResetCameraTracks();
    for (const std::int16_t h : fx.Objects.ModelCamera.Tracks)
        EXPECT_EQ(h, NoTrack);
    for (const std::int16_t h : handles)
        EXPECT_EQ(fx.Objects.Tracks.At(h)->InUse, 0) << h;
    // Both ends of the release are checked: the camera forgot the handle, and the pool gives the
    // first record out again.
    EXPECT_EQ(fx.Objects.AcquireTrack(), handles.front());
    fx.Objects.ResetCameraTracks(); // nothing left to give back
    EXPECT_FALSE(fx.Objects.HasFault());
}

// --- Value tracks ---------------------------------------------------------------------------------------

TEST(ModelCameraTest, ValueTracksMoveFrameByFrameAndEndWithTheirEventBits)
{
    // What one call leaves behind. EventBits is 1 while a track with the watched tag runs on and 2
    // in the call in which it ends; a track with another tag moves just the same but sets no bit.
    struct FFrame
    {
        std::int16_t Channel;
        std::uint8_t EventBits;
        bool Running;
    };
    struct FCase
    {
        const char* Name;
        std::int32_t Track;
        std::uint8_t Mode;
        std::uint8_t Tag;
        std::int16_t Start;
        std::int16_t Target;
        std::int16_t Duration;
        std::vector<FFrame> Frames;
    };
    // Linear from 0 to -10 in 3 frames gives -3 and -6, cut toward zero, and then exactly -10,
    // where adding -3 each time would stop at -9. Approach moves by what is left divided by the
    // duration: 100 / 5 = 20, then 80 / 5 = 16, and so on down to 96, where 4 / 5 is 0. The step
    // that moves nothing ends the track, so it stops 4 short of its target. With duration 1 the
    // whole way is gone in one step, which is also the last.
    const std::vector<FCase> cases = {
        {"linear, duration 1: the target at once, ended",
         3,
         Linear,
         Tag,
         40,
         90,
         1,
         {{90, 2, false}, {90, 0, false}}},
        {"linear, duration 4",
         0,
         Linear,
         Tag,
         10,
         50,
         4,
         {{20, 1, true}, {30, 1, true}, {40, 1, true}, {50, 2, false}}},
        {"linear, rounded toward zero",
         1,
         Linear,
         Tag,
         0,
         -10,
         3,
         {{-3, 1, true}, {-6, 1, true}, {-10, 2, false}}},
        {"linear, a tag not watched", 4, Linear, 8, 0, 30, 3, {{10, 0, true}, {20, 0, true}, {30, 0, false}}},
        {"approach, duration 5: a fifth of what is left until nothing moves",
         6,
         Approach,
         Tag,
         0,
         100,
         5,
         {{20, 1, true},
          {36, 1, true},
          {48, 1, true},
          {58, 1, true},
          {66, 1, true},
          {72, 1, true},
          {77, 1, true},
          {81, 1, true},
          {84, 1, true},
          {87, 1, true},
          {89, 1, true},
          {91, 1, true},
          {92, 1, true},
          {93, 1, true},
          {94, 1, true},
          {95, 1, true},
          {96, 1, true},
          {96, 2, false}}},
        {"approach downward, rounded toward zero",
         2,
         Approach,
         Tag,
         0,
         -12,
         5,
         {{-2, 1, true},
          {-4, 1, true},
          {-5, 1, true},
          {-6, 1, true},
          {-7, 1, true},
          {-8, 1, true},
          {-8, 2, false}}},
        {"approach already there: ends in its first step", 5, Approach, Tag, 5, 5, 5, {{5, 2, false}}},
        {"approach, duration 1", 5, Approach, Tag, 0, 9, 1, {{9, 2, false}}},
    };
    for (const FCase& c : cases)
    {
        FCameraFixture fx;
        fx.Start(c.Track, c.Mode, {c.Start, 0, 0, c.Target, 0, 0}, c.Duration, c.Tag);
        for (std::size_t k = 0; k < c.Frames.size(); ++k)
        {
            fx.Objects.StepCamera(1, 0);
            const FFrame& f = c.Frames[k];
            // The channel keeps its last value once its track is gone, as the second frame of the
            // first case shows.
            EXPECT_EQ(fx.Objects.ModelCamera.Channels[static_cast<std::size_t>(c.Track)], f.Channel)
                << c.Name << ", frame " << k + 1;
            EXPECT_EQ(fx.Objects.ModelCamera.EventBits, f.EventBits) << c.Name << ", frame " << k + 1;
            // An ended track has given its handle up, so the handle is what tells running from
            // ended.
            EXPECT_EQ(fx.Objects.ModelCamera.Tracks[static_cast<std::size_t>(c.Track)] != NoTrack, f.Running)
                << c.Name << ", frame " << k + 1;
        }
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

TEST(ModelCameraTest, EveryStepOfACallRunsAndTheEventBitsCoverTheWholeCall)
{
    FCameraFixture fx;
    fx.Start(0, Linear, {0, 0, 0, 100, 0, 0}, 10);
    fx.Start(1, Linear, {0, 0, 0, 30, 0, 0}, 2);
    // Three steps in one call: track 0 goes 10, 20, 30, while track 1 reaches 30 in the second
    // step and is not there for the third.
    fx.Objects.StepCamera(3, 0);
    EXPECT_EQ(fx.Objects.ModelCamera.Channels[0], 30);
    EXPECT_EQ(fx.Objects.ModelCamera.Channels[1], 30);
    // Track 0 still runs, track 1 ended in the call's second step.
    EXPECT_EQ(fx.Objects.ModelCamera.EventBits, 3);
    // A call without steps moves nothing but still clears the bits, so they speak of the latest
    // call only and must be read before the next.
    fx.Objects.StepCamera(0, 0);
    EXPECT_EQ(fx.Objects.ModelCamera.EventBits, 0);
    EXPECT_EQ(fx.Objects.ModelCamera.Channels[0], 30);
}

// --- Point tracks -----------------------------------------------------------------------------------------

TEST(ModelCameraTest, PointTracksWriteTheirTargetsFromObjectsAndChannels)
{
    struct FBody
    {
        std::int32_t Slot;
        FLongVector At;
    };
    // Target is a point for the fixed modes and slot, height and second slot for the following
    // ones. CameraEye and CameraTarget are where the camera stands before the step; the push and
    // the floor check take the look from them.
    struct FCase
    {
        const char* Name;
        std::int32_t Track;
        std::uint8_t Mode;
        std::array<std::int16_t, 3> Target;
        std::vector<FBody> Bodies;
        std::array<std::int16_t, 7> Channels;
        FShortVector CameraEye;
        FShortVector CameraTarget;
        FShortVector Expected;
    };
    // A full turn is 4096. Channels 1, 4 and 5 turn, move back and raise the target: yaw 512 and
    // distance 100 take 70 off both x and z, and 200 becomes 130. Channels 0, 2, 3 and 6 are the
    // eye's yaw, pitch, distance and height: yaw 1024 and pitch 512 at distance 100 take 70 off x
    // and raise the eye by 70, so with height 50 its y is -100 - 50 - 70 = -220.
    const std::vector<FCase> cases = {
        {"a fixed target point", 7, Linear, {11, 22, 33}, {}, {}, {}, {}, {11, 22, 33}},
        {"an object followed, raised by the height",
         7,
         Follow,
         {3, 30, None},
         {{3, {100, -40, 200}}},
         {},
         {},
         {},
         {100, -70, 200}},
        {"halfway to a second object",
         7,
         Follow,
         {3, 30, 4},
         {{3, {100, -40, 200}}, {4, {201, -101, 401}}},
         {},
         {},
         {},
         {150, -100, 300}},
        {"halfway rounds toward zero",
         7,
         Follow,
         {3, 0, 4},
         {{3, {-3, 0, 0}}, {4, {-2, 0, 1}}},
         {},
         {},
         {},
         {-2, 0, 0}},
        {"a free second slot: its combatant's place",
         7,
         Follow,
         {3, 30, 5},
         {{3, {100, -40, 200}}},
         {},
         {},
         {},
         {110, -50, 270}},
        {"a free followed slot: its combatant's place",
         8,
         Follow,
         {5, 10, None},
         {},
         {},
         {},
         {},
         {120, -10, 340}},
        {"a root past 16 bits taken as its low 16 bits",
         7,
         Follow,
         {3, 0, None},
         {{3, {70000, -40, -70000}}},
         {},
         {},
         {},
         {4464, -40, -4464}},
        {"the target point off the target by yaw, distance and height",
         7,
         Linear,
         {200, -100, 200},
         {},
         {0, 512, 0, 0, 100, 20, 0},
         {},
         {},
         {130, -120, 130}},
        {"the eye behind the target",
         8,
         Linear,
         {200, -100, 200},
         {},
         {0, 0, 0, 150, 0, 0, 50},
         {},
         {},
         {200, -150, 50}},
        {"the eye pitched and turned",
         8,
         Linear,
         {200, -100, 200},
         {},
         {1024, 0, 512, 100, 0, 0, 50},
         {},
         {},
         {130, -220, 200}},
        {"the eye pushed out of a combatant toward the camera's target",
         8,
         Linear,
         {0, -100, 0},
         {{3, {50, 0, 0}}},
         {},
         {},
         {1000, -100, 0},
         {293, -100, 0}},
        {"the eye kept above the floor under the camera's look",
         8,
         Linear,
         {500, 0, 300},
         {},
         {},
         {0, -200, 300},
         {1000, -200, 300},
         {500, FloorY, 300}},
        {"an eye above the floor left there",
         8,
         Linear,
         {500, -90, 300},
         {},
         {},
         {0, -200, 300},
         {1000, -200, 300},
         {500, -90, 300}},
    };
    for (const FCase& c : cases)
    {
        FCameraFixture fx;
        // Slot 5 holds no object in these cases, so following it falls back on this place, which
        // has no height of its own: y counts as 0. Halfway from (100, -40, 200) to it is (110,
        // -20, 270), and the height of 30 then gives y -50.
        fx.Rules.Rules().Slots[5].PlaceX = 120;
        fx.Rules.Rules().Slots[5].PlaceZ = 340;
        for (const FBody& body : c.Bodies)
            fx.Body(body.Slot, body.At, 200);
        // Set directly and not through tracks 0 to 6, so only the point track runs in the step.
        fx.Objects.ModelCamera.Channels = c.Channels;
        fx.Camera.Eye = c.CameraEye;
        fx.Camera.Target = c.CameraTarget;
        // Duration 1 puts the point on its target in the first step, so what is compared is the
        // target itself and not a place on the way.
        fx.Start(c.Track, c.Mode, {0, 0, 0, c.Target[0], c.Target[1], c.Target[2]}, 1);
        fx.Objects.StepCamera(1, 0);
        EXPECT_EQ(c.Track == 7 ? fx.Camera.Target : fx.Camera.Eye, c.Expected) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name << ": " << fx.Objects.Fault().value_or("");
    }
}

TEST(ModelCameraTest, PointTracksHoldTheirCounterAndFollowAMovingObjectForEver)
{
    struct FFrame
    {
        FLongVector Root;
        FShortVector Target;
        std::uint8_t EventBits;
    };
    // The first frame is half of the way from the origin to (100, -70, 200). From the second on
    // the point is at its target, and wherever the object goes the point is there in the same
    // frame.
    const std::vector<FFrame> frames = {
        {{100, -40, 200}, {50, -35, 100}, 1},  {{100, -40, 200}, {100, -70, 200}, 0},
        {{160, -40, 260}, {160, -70, 260}, 0}, {{-20, -10, 0}, {-20, -40, 0}, 0},
        {{-20, -10, 0}, {-20, -40, 0}, 0},
    };
    FCameraFixture fx;
    FBattleObject& object = fx.Body(3, frames[0].Root);
    fx.Start(7, Follow, {0, 0, 0, 3, 30, None}, 2);
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        object.Skeleton[0].Translation = frames[k].Root;
        fx.Objects.StepCamera(1, 0);
        EXPECT_EQ(fx.Camera.Target, frames[k].Target) << "frame " << k + 1;
        EXPECT_EQ(fx.Objects.ModelCamera.EventBits, frames[k].EventBits) << "frame " << k + 1;
        ASSERT_NE(fx.Track(7), nullptr) << "frame " << k + 1;
        // A value track would have ended and given its handle back by now. A point track stops
        // counting at duration - 1 instead: each later step then goes the whole way to wherever
        // the object is, and event bit 2 never comes.
        EXPECT_EQ(fx.Track(7)->Frame, 1) << "frame " << k + 1;
    }

    // Approached, the eye track reaches its target, holds its counter at duration - 1 and goes on following.
    FCameraFixture gx;
    FBattleObject& followed = gx.Body(4, {0, 0, 0});
    gx.Start(8, Follow | 0x01, {0, 0, 0, 4, 0, None}, 2);
    // Each step covers half of what is left, cut toward zero: 50, 75, 87, 93, 96, 98, 99. At 99
    // half of 1 is 0 and the eye rests one short. It has not ended, though: when the object moves
    // to 300, it goes on by 201 / 2 = 100 to 199.
    const std::vector<std::pair<FLongVector, FShortVector>> eyeFrames = {
        {{100, 0, 0}, {50, 0, 0}}, {{100, 0, 0}, {75, 0, 0}}, {{100, 0, 0}, {87, 0, 0}},
        {{100, 0, 0}, {93, 0, 0}}, {{100, 0, 0}, {96, 0, 0}}, {{100, 0, 0}, {98, 0, 0}},
        {{100, 0, 0}, {99, 0, 0}}, {{100, 0, 0}, {99, 0, 0}}, {{300, 0, 0}, {199, 0, 0}},
    };
    followed.Animated = 0; // not a body the eye is pushed out of
    for (std::size_t k = 0; k < eyeFrames.size(); ++k)
    {
        followed.Skeleton[0].Translation = eyeFrames[k].first;
        gx.Objects.StepCamera(1, 0);
        EXPECT_EQ(gx.Camera.Eye, eyeFrames[k].second) << "eye frame " << k + 1;
        ASSERT_NE(gx.Track(8), nullptr) << "eye frame " << k + 1;
        EXPECT_LE(gx.Track(8)->Frame, 1) << "eye frame " << k + 1;
    }
    EXPECT_FALSE(fx.Objects.HasFault());
    EXPECT_FALSE(gx.Objects.HasFault());
}

// Track 7 is started first on purpose: the order of the steps comes from the track numbers and not
// from the order of the starts.
TEST(ModelCameraTest, TracksStepInOrderSoThePointsUseTheChannelsOfTheSameStep)
{
    FCameraFixture fx;
    fx.Start(7, Linear, {0, 0, 0, 200, -100, 200}, 1);
    fx.Start(1, Linear, {0, 0, 0, 1024, 0, 0}, 1); // the target yaw: a quarter turn
    fx.Start(4, Linear, {0, 0, 0, 100, 0, 0}, 1);  // the target distance
    // The yaw and the distance reach 1024 and 100 before track 7 runs, which takes 100 off x.
    // Stepped the other way round, the point would still see zero channels and stay at x 200.
    fx.Objects.StepCamera(1, 0);
    EXPECT_EQ(fx.Camera.Target, (FShortVector{100, -100, 200}));
}

TEST(ModelCameraTest, SnapPutsThePointsOnTheirTargetsForOneCall)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Snap;
        std::uint8_t Mode;
        FShortVector Target;
        FShortVector Eye;
        FShortVector NextTarget; // after a second call without the snap
    };
    // Without the snap the first step covers a tenth of the way. With it a linear track must also
    // count as arrived: if it went on from its first frame, the second call would draw the target
    // back to (60, -10, 20).
    const std::vector<FCase> cases = {
        {"no snap", 0, Linear, {30, -5, 10}, {10, -6, 50}, {60, -10, 20}},
        {"snap, linear", 1, Linear, {300, -50, 100}, {100, -60, 500}, {300, -50, 100}},
        {"snap, approach", 1, Approach, {300, -50, 100}, {100, -60, 500}, {300, -50, 100}},
    };
    for (const FCase& c : cases)
    {
        FCameraFixture fx;
        fx.Objects.ModelCamera.Snap = c.Snap;
        fx.Start(0, Linear, {0, 0, 0, 100, 0, 0}, 10);
        fx.Start(7, c.Mode, {0, 0, 0, 300, -50, 100}, 10);
        fx.Start(8, Linear, {0, 0, 0, 100, -60, 500}, 10);
        fx.Objects.StepCamera(1, 0);
        EXPECT_EQ(fx.Camera.Target, c.Target) << c.Name;
        EXPECT_EQ(fx.Camera.Eye, c.Eye) << c.Name;
        EXPECT_EQ(fx.Objects.ModelCamera.Channels[0], 10) << c.Name << ": the value tracks do not snap";
        EXPECT_EQ(fx.Objects.ModelCamera.Snap, 0) << c.Name;
        // The snap was used up by the first call, so what moves here does so by the ordinary
        // rules.
        fx.Objects.StepCamera(1, 0);
        EXPECT_EQ(fx.Camera.Target, c.NextTarget) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }

    // Snapped in the first step of a call of two.
    FCameraFixture fx;
    fx.Objects.ModelCamera.Snap = 1;
    fx.Start(7, Linear, {0, 0, 0, 300, -50, 100}, 10);
    // The second step runs without the snap and must leave the target where the first one put it.
    fx.Objects.StepCamera(2, 0);
    EXPECT_EQ(fx.Camera.Target, (FShortVector{300, -50, 100}));
    EXPECT_EQ(fx.Objects.ModelCamera.Snap, 0);
}

// An object in use but without bones has no root to follow. That is no fault, unlike a slot out of
// range, but it gives up the rest of the call: later tracks, further steps, and the clearing of
// the snap.
TEST(ModelCameraTest, AFollowThatFindsNothingEndsTheStepAndKeepsTheSnap)
{
    FCameraFixture fx;
    fx.Objects.Slots[3].Make(); // in use, without bones
    fx.Objects.ModelCamera.Snap = 1;
    fx.Start(0, Linear, {0, 0, 0, 100, 0, 0}, 10);
    fx.Start(7, Follow, {0, 0, 0, 3, 0, None}, 10);
    fx.Start(8, Linear, {0, 0, 0, 100, -60, 500}, 10);
    fx.Objects.StepCamera(2, 0);
    EXPECT_EQ(fx.Objects.ModelCamera.Channels[0], 10); // stepped once: the first step ended at track 7
    // Track 8 comes after the track that found nothing, so its counter has not moved although it
    // was started and two steps were asked for.
    EXPECT_EQ(fx.Track(8)->Frame, 0);
    EXPECT_EQ(fx.Camera.Eye, (FShortVector{}));
    // The snap is still waiting, so a later call that finds its object can use it.
    EXPECT_EQ(fx.Objects.ModelCamera.Snap, 1);
    EXPECT_FALSE(fx.Objects.HasFault());
}

TEST(ModelCameraTest, StepFaultsFollowingPastTheSlotsAndOnAZeroDuration)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::array<std::int16_t, 6> Values;
        std::int16_t Duration;
        std::string Fault;
    };
    // Slots run from 0 to 31, so 32 and -1 are the nearest on either side. In the third case the
    // first slot is good, being free and so read as a place, and it is the second that faults. The
    // last two differ only in the mode: both ways of moving divide by the duration.
    const std::vector<FCase> cases = {
        {"slot 32",
         Follow,
         {0, 0, 0, 32, 0, None},
         4,
         "the model camera follows slot 32, past the objects' slots"},
        {"slot -1",
         Follow,
         {0, 0, 0, -1, 0, None},
         4,
         "the model camera follows slot -1, past the objects' slots"},
        {"a second slot of 40",
         Follow,
         {0, 0, 0, 5, 0, 40},
         4,
         "the model camera follows slot 40, past the objects' slots"},
        {"linear, duration 0",
         Linear,
         {0, 0, 0, 10, 0, 0},
         0,
         "a model's arithmetic divides by zero, which stops the original"},
        {"approach, duration 0",
         Approach,
         {0, 0, 0, 10, 0, 0},
         0,
         "a model's arithmetic divides by zero, which stops the original"},
    };
    for (const FCase& c : cases)
    {
        FCameraFixture fx;
        // Set for two reasons: it shows that a snap does not get round the division by a zero
        // duration, and that a step broken off by a fault leaves it set.
        fx.Objects.ModelCamera.Snap = 1;
        fx.Start(7, c.Mode, c.Values, c.Duration);
        // A sound track behind the faulty one; if the step went on after the fault, the eye would
        // leave the origin.
        fx.Start(8, Linear, {0, 0, 0, 100, -60, 500}, 10);
        fx.Objects.StepCamera(1, 0);
        EXPECT_EQ(fx.Objects.Fault(), Fault(c.Fault)) << c.Name;
        EXPECT_EQ(fx.Camera.Eye, (FShortVector{})) << c.Name << ": nothing steps after the fault";
        EXPECT_EQ(fx.Objects.ModelCamera.Snap, 1) << c.Name;
    }
}

// --- The push out of the combatants ----------------------------------------------------------------------

TEST(ModelCameraTest, TheEyeIsPushedOutOfTheLargestCombatantItLiesIn)
{
    // Height and Animated have defaults, so that a row names them only when they decide its case.
    struct FBody
    {
        std::int32_t Slot;
        FLongVector At;
        std::int16_t Extent;
        std::int16_t Height = 500;
        std::uint8_t Animated = 1;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FBody> Bodies;
        FShortVector Eye;
    };
    // The eye at (0, -100, 0) looks along +x: each centre lies 85 toward the eye from the root (the distances
    // are the console's table roots: 34 for 35, 24 for 25).
    const std::vector<FCase> cases = {
        {"no combatant", {}, {0, -100, 0}},
        {"one combatant", {{3, {50, 0, 0}, 200}}, {293, -100, 0}},
        {"the larger extent later", {{3, {50, 0, 0}, 100}, {4, {60, 0, 0}, 200}}, {303, -100, 0}},
        {"the larger extent first", {{3, {50, 0, 0}, 200}, {4, {60, 0, 0}, 100}}, {293, -100, 0}},
        {"equal extents: the lower slot", {{3, {50, 0, 0}, 150}, {4, {60, 0, 0}, 150}}, {243, -100, 0}},
        {"a larger one the eye is outside of", {{3, {50, 0, 0}, 100}, {4, {600, 0, 0}, 200}}, {193, -100, 0}},
        {"off to the side", {{3, {50, 0, 30}, 200}}, {214, -100, -183}},
        {"the eye above its top", {{3, {50, 0, 0}, 200, 99}}, {0, -100, 0}},
        {"not animated", {{3, {50, 0, 0}, 200, 500, 0}}, {0, -100, 0}},
        {"slot 11 is no combatant", {{11, {50, 0, 0}, 200}}, {0, -100, 0}},
        {"a root y at the 32-bit limit wraps above the eye", {{3, {50, -2147483600, 0}, 200}}, {0, -100, 0}},
    };
    // The eye goes out to the extent plus 128 from the centre, along the line from the centre
    // through the eye, with the table's root plus 1 as divisor. Root x 50 and extent 200: the
    // centre is at -35, 328 x 35 / 35 = 328, and -35 + 328 = 293. Off to the side the line is (35,
    // -30) and the divisor 46, so x moves 249 and z -213 from the centre, giving (214, -183). The
    // eye's y is left alone.
    for (const FCase& c : cases)
    {
        FCameraFixture fx;
        // Slots 0 to 10 are combatants, which is why a body in slot 11 changes nothing. A height
        // of 99 puts the top at y -99, just under an eye at -100.
        for (const FBody& body : c.Bodies)
            fx.Body(body.Slot, body.At, body.Extent, body.Height).Animated = body.Animated;
        FShortVector eye{0, -100, 0};
        // The first argument is the camera's target and gives the direction of the look; the eye
        // is changed in place.
        fx.Objects.PushCameraOutOfObjects({1000, -100, 0}, eye);
        EXPECT_EQ(eye, c.Eye) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

TEST(ModelCameraTest, APushByAModsExtentWrapsIn32Bits)
{
    FCameraFixture fx;
    FBattleObject& body = fx.Body(3, {0, 0, 0}, 32767);
    body.ModelScale = 32767; // an extent of 262,128, a reach of 262,256
    // 32767 x 32767 / 4096, which no 16-bit extent holds: it must be carried in 32 bits up to the
    // product.
    ASSERT_EQ(fx.Objects.ObjectExtent(3), 262128);
    // Far from the body yet inside its reach of 262,256, so the push applies. The distance has to
    // be this large for its product with the reach to pass 2^31. At the end, 171,530 less 2 x
    // 65,536 is 40,458, which as a signed 16-bit number is -25,078.
    FShortVector eye{-10000, -100, 0};
    fx.Objects.PushCameraOutOfObjects({1000, -100, 0}, eye);
    // The centre lies at -85, the table's root of 9,915^2 is 9,874: 262,256 x -9,915 wraps to 1,694,699,056,
    // / 9,875 = 171,615; from the centre, 171,530, as 16 bits.
    EXPECT_EQ(eye, (FShortVector{-25078, -100, 0}));
    EXPECT_FALSE(fx.Objects.HasFault());
}

// --- The floor under the camera's look -------------------------------------------------------------------

TEST(ModelCameraTest, TheFloorIsAskedOncePerKeyAndOnlyInsideTheRectangle)
{
    // One row is one call on the same fixture, so the rows depend on their order: Height, FloorKey
    // and Triangle are what the camera holds after the call, often kept from an earlier row.
    struct FCall
    {
        const char* Name;
        std::int32_t Key;
        std::int16_t EyeX; // the eye at (x, -200, 350) looks along +x: the point 512 ahead
        std::optional<std::int16_t> NewFloorY;
        std::int32_t NewFloorColumns = 8;
        std::int16_t Height;
        std::int16_t FloorKey;
        std::int16_t Triangle;
    };
    // Only a point strictly inside the rectangle is looked up: -512 + 512 = 0 lies on its edge.
    // Eye x 0 gives the point (512, 350), column 5 of row 3 in a grid of 8, so square 29 and
    // triangle 2 x 29 = 58. A lookup takes the key even when it finds no triangle, while a point
    // off the rectangle leaves the key free to be asked again. The grid of 4 columns ends at 400
    // inside a rectangle of 800, which is how a point can be inside and have no floor under it.
    const std::vector<FCall> calls = {
        {"the first query, off the rectangle: the kept 32,000", 0, -600, std::nullopt, 8, 32000, -1, -1},
        {"on the rectangle's edge: outside", 0, -512, std::nullopt, 8, 32000, -1, -1},
        {"inside, a new key", 0, 0, std::nullopt, 8, FloorY, 0, 58},
        {"the same key: not asked again", 0, 100, -90, 8, FloorY, 0, 58},
        {"a new key", 1, 100, std::nullopt, 8, -90, 1, 60},
        {"off the rectangle: the kept height, the key not taken", 0, 400, std::nullopt, 8, -90, 1, 60},
        {"no triangle there: the kept height, the key taken", 0, 100, -20, 4, -90, 0, 60},
        {"the key taken: not asked again", 0, 100, std::nullopt, 8, -90, 0, 60},
        {"found again", 1, -200, std::nullopt, 8, -20, 1, 30},
    };
    FCameraFixture fx;
    for (const FCall& c : calls)
    {
        // The floor is swapped without telling the camera, so a row with the same key shows the
        // kept height and not the new one.
        if (c.NewFloorY)
            fx.Floor =
                Varnoth::Test::MakeGridFloor(c.NewFloorColumns, c.NewFloorColumns, 100, *c.NewFloorY).Build();
        fx.Camera.Eye = {c.EyeX, -200, 350};
        // The target is 1000 ahead, but only the direction counts: the floor is looked up 512
        // ahead of the eye.
        fx.Camera.Target = {static_cast<std::int16_t>(c.EyeX + 1000), -200, 350};
        EXPECT_EQ(fx.Objects.CameraFloorHeight(c.Key), c.Height) << c.Name;
        EXPECT_EQ(fx.Objects.ModelCamera.FloorKey, c.FloorKey) << c.Name;
        EXPECT_EQ(fx.Objects.ModelCamera.FloorTriangle, c.Triangle) << c.Name;
    }
    EXPECT_FALSE(fx.Objects.HasFault());
}

// The three answers to a slot that exists: its object's root cut to 16 bits, nothing for an object
// without bones, and the combatant's place at y 0 when the slot is free.
TEST(ModelCameraTest, FollowPositionsAreRootsOrCombatantPlaces)
{
    FCameraFixture fx;
    fx.Rules.Rules().Slots[6].PlaceX = -12;
    fx.Rules.Rules().Slots[6].PlaceZ = 34;
    fx.Body(3, {70000, -40, 5});
    fx.Objects.Slots[4].Make(); // no bones
    EXPECT_EQ(fx.Objects.CameraFollowPosition(3), (FShortVector{4464, -40, 5}));
    EXPECT_EQ(fx.Objects.CameraFollowPosition(4), std::nullopt);
    EXPECT_EQ(fx.Objects.CameraFollowPosition(6), (FShortVector{-12, 0, 34}));
    EXPECT_FALSE(fx.Objects.HasFault());
    // Asked last, since the fault stays with the objects and the check for no fault above must
    // come before it.
    EXPECT_EQ(fx.Objects.CameraFollowPosition(32), std::nullopt);
    EXPECT_EQ(fx.Objects.Fault(), Fault("the model camera follows slot 32, past the objects' slots"));
}

} // namespace
} // namespace Varnoth
