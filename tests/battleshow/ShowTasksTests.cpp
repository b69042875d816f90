// The show's tasks and the bone sprites: pooled follow, drift and shatter tasks (reuse of a freed task,
// the follow kinds' ticks and their leader check, the drift's turning angle, a shatter's pieces over a
// model of every packet layout and its refusal of models that do not read), the live count that the end
// of frame checks against the effect phase, and sprites placed on a battle object's bone each step.

#include "core/base/ConsoleMath.h"
#include "core/battledraw/BattleScene.h"
#include "core/battleshow/BattleShow.h"
#include "core/battleshow/ShowTasks.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/SpriteFile.h"
#include "core/state/GameRandom.h"
#include "tests/support/battledraw/BattleModelObjectWriter.h"
#include "tests/support/battleshow/ActorRig.h"
#include "tests/support/battleshow/BattleShowFixture.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FActorRig;

// Bit 5 (0x20) of a sprite's AnimFlags. StartFollow sets it on the sprite that it follows, and a
// start that is refused leaves it clear.
constexpr std::uint32_t WatchedBit = 1u << 5;

// Whole units as 16.16 fixed point, the form of a sprite's X, Y and Z: 40 becomes 40 * 65,536 =
// 2,621,440. Negative wholes are passed too; the centre at -3 is expected at -196,608.
std::int32_t Fixed(std::int32_t whole)
{
    return ShiftLeft32(whole, 16);
}

// The number of the engine's entries that are the task (a task stands in the list at most once).
std::size_t EntriesOf(const FSpriteEngine& engine, const ISpriteTask& task)
{
    // Counted to the end rather than stopped at the first match: HasTask answers only yes or no,
    // so it could not tell a task that stands in the list twice.
    std::size_t count = 0;
    for (std::size_t i = 0; i < engine.EntryCount(); ++i)
        if (engine.EntryAt(i).Task == &task)
            ++count;
    return count;
}

// Task lists on the actor rig's engine, with the rig's arctangent table and a seed of their own.
class ShowTasksTest : public ::testing::Test
{
  protected:
    // The lists hold bare addresses. Engine, table and seed are members declared before Lists, so
    // they are built before it and destroyed after it.
    ShowTasksTest()
    {
        Lists.Engine = &Rig.Engine;
        Lists.Seed = &Seed;
        Lists.ArctangentTable = &Rig.Table;
    }

    // A sprite of the engine at a whole point; its own group leader.
    FSprite& MakeSprite(FShortVector at = {})
    {
        // CreateSprite answers a pointer, which is followed here without a check; the tests create
        // a handful of sprites each.
        FSprite& sprite = *Rig.Engine.CreateSprite();
        sprite.X = Fixed(at.X);
        sprite.Y = Fixed(at.Y);
        sprite.Z = Fixed(at.Z);
        return sprite;
    }

    FActorRig Rig;
    // The state of the random numbers that a shatter draws. Tests compare it after a start to tell
    // how many draws were made; a value still at 7 means none.
    std::uint32_t Seed = 7;
    FShowTaskLists Lists;
    FBattleScene Scene;
};

// --- Pools
// --------------------------------------------------------------------------------------------------

TEST_F(ShowTasksTest, AFreedTaskIsReusedBeforeANewOneIsMade)
{
    FSprite& first = MakeSprite();
    ASSERT_TRUE(Lists.StartDrift(first, {}));
    // The address is kept to recognise the same task later. The pool owns its tasks through smart
    // pointers and keeps a freed one, so Free can still be read after the release below.
    FShowDriftTask* drift = Lists.Drifts.at(0).get();
    // The drift's sprite owns it: the release of the sprite's group frees it and takes it out of the list.
    Rig.Engine.ReleaseGroup(first);
    EXPECT_TRUE(drift->Free);
    EXPECT_FALSE(Rig.Engine.HasTask(*drift));

    FSprite& second = MakeSprite();
    ASSERT_TRUE(Lists.StartDrift(second, {}));
    // The freed task is taken again, so the pool does not grow. The second start on the same
    // sprite below finds that task live and has to add another, which makes two.
    ASSERT_EQ(Lists.Drifts.size(), 1u);
    EXPECT_EQ(Lists.Drifts[0].get(), drift);
    EXPECT_EQ(drift->Sprite.Get(), &second);
    ASSERT_TRUE(Lists.StartDrift(second, {}));
    EXPECT_EQ(Lists.Drifts.size(), 2u);

    // A follow's release comes with its sprite's own: the follow watches the sprite.
    FSprite& followed = MakeSprite();
    ASSERT_TRUE(Lists.StartFollow(followed, 4));
    FShowFollowTask* follow = Lists.Follows.at(0).get();
    // The watch bit ties the task to the sprite: releasing the sprite alone, without its group, is
    // enough to free the follow.
    EXPECT_NE(followed.AnimFlags & WatchedBit, 0u);
    Rig.Engine.Release(followed);
    EXPECT_TRUE(follow->Free);
    FSprite& next = MakeSprite();
    ASSERT_TRUE(Lists.StartFollow(next, 6));
    EXPECT_EQ(Lists.Follows.size(), 1u);
    // The reused task must take over the new start's values; a kind left from the first start
    // would still read 4.
    EXPECT_EQ(follow->Kind, 6);
    EXPECT_EQ(follow->Offset, (std::array<std::int32_t, 3>{}));
}

// ClearFlags marks the tasks free but leaves their entries in the engine's list. A later start
// therefore meets a free task that is still listed, unlike one freed by a release, which has
// already been taken out.
TEST_F(ShowTasksTest, ClearFlagsFreesEveryTaskAndAReuseLeavesTheEngineOnce)
{
    FSprite& sprite = MakeSprite();
    ASSERT_TRUE(Lists.StartDrift(sprite, {}));
    ASSERT_TRUE(Lists.StartFollow(sprite, 5));
    FShowDriftTask* drift = Lists.Drifts[0].get();
    FShowFollowTask* follow = Lists.Follows[0].get();
    EXPECT_TRUE(Lists.CountLive());
    // Each Find takes the address of a task and answers it only when it is a live task of that one
    // pool. A drift asked for among the follows gives null, and so does a shatter lookup with a
    // follow.
    EXPECT_EQ(Lists.FindDrift(drift), drift);
    EXPECT_EQ(Lists.FindFollow(follow), follow);
    EXPECT_EQ(Lists.FindFollow(drift), nullptr);
    EXPECT_EQ(Lists.FindShatter(follow), nullptr);

    Lists.ClearFlags();
    EXPECT_FALSE(Lists.CountLive());
    EXPECT_EQ(Lists.FindDrift(drift), nullptr);
    EXPECT_EQ(Lists.FindFollow(follow), nullptr);

    // The freed drift still stands in the engine's list; started again it stands there once.
    ASSERT_TRUE(Lists.StartDrift(sprite, {}));
    EXPECT_EQ(Lists.Drifts.size(), 1u);
    // The start has to take the old entry out or keep it, not add a second one beside it.
    EXPECT_EQ(EntriesOf(Rig.Engine, *drift), 1u);
    EXPECT_TRUE(Lists.CountLive());
}

// A sprite with TaskDetached set is refused before anything changes: no live task, no watch bit,
// and a fault in the engine whose value tells which start was refused.
TEST_F(ShowTasksTest, ASpriteThatNoLongerNamesItsTaskStartsNone)
{
    struct FRow
    {
        const char* Name;
        std::function<bool(FShowTaskLists&, FSprite&)> Start;
        // The value differs between the two follow kinds as well, 36 for kind 4 and 37 for kind 5,
        // so it names the kind and not just the pool.
        std::uint32_t FaultValue;
    };
    const FRow rows[] = {
        {"drift", [](FShowTaskLists& lists, FSprite& sprite) { return lists.StartDrift(sprite, {}); }, 25},
        {"follow 4", [](FShowTaskLists& lists, FSprite& sprite) { return lists.StartFollow(sprite, 4); }, 36},
        {"follow 5", [](FShowTaskLists& lists, FSprite& sprite) { return lists.StartFollow(sprite, 5); }, 37},
    };
    for (const FRow& row : rows)
    {
        // A rig and lists of its own for each row, so that the fault of one row cannot pass for
        // the fault of the next.
        FActorRig rig;
        FShowTaskLists lists;
        // The engine is the only link made here. The rows start drifts and follows; the seed and
        // the arctangent table serve the shatters.
        lists.Engine = &rig.Engine;
        FSprite& sprite = *rig.Engine.CreateSprite();
        sprite.TaskDetached = 1;
        EXPECT_FALSE(row.Start(lists, sprite)) << row.Name;
        EXPECT_FALSE(lists.CountLive()) << row.Name;
        EXPECT_EQ(sprite.AnimFlags & WatchedBit, 0u) << row.Name;
        EXPECT_EQ(rig.Engine.FaultCode, SpriteFault::TaskDetached) << row.Name;
        EXPECT_EQ(rig.Engine.FaultValue, row.FaultValue) << row.Name;
    }
}

// --- Follow and drift tasks
// ---------------------------------------------------------------------------------

TEST_F(ShowTasksTest, FollowKindsScrollTheirStrip)
{
    struct FRow
    {
        std::int32_t Kind;
        // In 16.16, as are the two arrays below, so the small numbers in the rows are fractions of
        // a unit.
        std::array<std::int32_t, 3> Position; // after two ticks
        std::array<std::int32_t, 3> Offset;
        std::array<std::int32_t, 3> CommandPosition;
    };
    // The sprite starts at (10, 20, 30) moving by (3, -4, 5) (16.16) with speed word 7; the sprite is moved
    // to (40, 50, 60) after the start (as its own step would).
    const std::array<std::int32_t, 3> moved{Fixed(40), Fixed(50), Fixed(60)};
    // Kind 4 takes the velocity off the position and adds it to the offset at each tick: after
    // two, x is 40 units less 2 * 3 and the offset is 6, while y gains 8 because its velocity is
    // -4. Kinds 5 and 6 leave the sprite alone and take the speed word off the first offset: -2 *
    // 7 = -14.
    const FRow rows[] = {
        // Kind 4 holds the sprite back and scrolls by its velocity (the command's position is unused).
        {4,
         {Fixed(40) - 6, Fixed(50) + 8, Fixed(60) - 10},
         {6, -8, 10},
         {Fixed(40) - 6, Fixed(50) + 8, Fixed(60) - 10}},
        // Kind 5 draws where the sprite started, kind 6 where it stands.
        {5, moved, {-14, 0, 0}, {Fixed(10), Fixed(20), Fixed(30)}},
        {6, moved, {-14, 0, 0}, moved},
    };
    for (const FRow& row : rows)
    {
        FSprite& sprite = MakeSprite({10, 20, 30});
        sprite.SpeedX = 3;
        sprite.SpeedY = -4;
        sprite.SpeedZ = 5;
        sprite.Speed = 7;
        ASSERT_TRUE(Lists.StartFollow(sprite, row.Kind));
        FShowFollowTask& task = *Lists.Follows.back();
        ASSERT_TRUE(Rig.Engine.HasTask(task));
        // MakeSprite gives a sprite that leads itself, so the leader recorded at the start is the
        // followed sprite.
        EXPECT_EQ(task.Leader.Get(), &sprite);
        EXPECT_EQ(task.LeaderIdentity, SpriteIdentity(sprite));
        // Moved after the start, so that the start place and the present place differ. Without
        // this the command positions of kinds 5 and 6 would be equal and the rows could not tell
        // them apart.
        sprite.X = moved[0];
        sprite.Y = moved[1];
        sprite.Z = moved[2];
        task.Tick();
        task.Tick();
        EXPECT_EQ((std::array<std::int32_t, 3>{sprite.X, sprite.Y, sprite.Z}), row.Position) << row.Kind;
        EXPECT_EQ(task.Offset, row.Offset) << row.Kind;
        // CheckedSpriteOf gives the sprite as long as the leader check holds; the next test shows
        // it answering null.
        EXPECT_EQ(Lists.CheckedSpriteOf(task), &sprite);

        const FSpriteStripCommand command = task.StripCommand();
        EXPECT_EQ(command.Mode, row.Kind);
        EXPECT_EQ(command.StripOffset, row.Offset[0]) << row.Kind;
        EXPECT_EQ(command.OffsetY, row.Offset[1]) << row.Kind;
        EXPECT_EQ((std::array<std::int32_t, 3>{command.X, command.Y, command.Z}), row.CommandPosition)
            << row.Kind;
        EXPECT_EQ(Rig.Engine.FaultCode, 0);
        // Frees the follow, so the next row starts on the same task. That makes the rows depend on
        // a reuse clearing the offset: kind 5 would otherwise go on from the {6, -8, 10} that kind
        // 4 left behind.
        Lists.ClearFlags();
    }
}

// The follow records its leader and the leader's identity at the start and checks them at each
// use. Once the leader is gone, a tick faults before it changes anything, and so does a lookup
// through CheckedSpriteOf.
TEST_F(ShowTasksTest, AFollowWhoseLeaderLeftTheEngineFaultsWith3598AndStops)
{
    FSprite& leader = MakeSprite();
    FSprite& sprite = MakeSprite({1, 2, 3});
    // Set before the start, because StartFollow records the leader that the sprite has at that
    // moment.
    sprite.Leader = &leader;
    // A speed that would show: a tick that went through would leave x at 65,536 - 100 and the
    // first offset at 100, instead of the untouched values expected below.
    sprite.SpeedX = 100;
    ASSERT_TRUE(Lists.StartFollow(sprite, 4));
    FShowFollowTask& task = *Lists.Follows[0];
    EXPECT_EQ(task.LeaderIdentity, SpriteIdentity(leader));

    // The leader leaves alone: the sprite and its task stay.
    Rig.Engine.Release(leader);
    ASSERT_TRUE(Rig.Engine.HasTask(task));
    task.Tick();
    EXPECT_EQ(Rig.Engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(Rig.Engine.FaultValue, FollowLeaderFault);
    EXPECT_EQ(sprite.X, Fixed(1));
    EXPECT_EQ(task.Offset, (std::array<std::int32_t, 3>{}));

    // Cleared so that the fault value read below must come from CheckedSpriteOf itself and not
    // from the tick before it.
    Rig.Engine.ClearFault();
    EXPECT_EQ(Lists.CheckedSpriteOf(task), nullptr);
    EXPECT_EQ(Rig.Engine.FaultValue, FollowLeaderFault);
}

// The record gives the start angle, the amplitude and its step, the phase step and its change, and
// last the turning speed. A tick adds the speed to the angle, and the wave command passes the
// angle on as its phase.
TEST_F(ShowTasksTest, ADriftTurnsItsAngleByItsSpeed)
{
    FSprite& sprite = MakeSprite();
    ASSERT_TRUE(Lists.StartDrift(sprite, {4000, 12, -24, 40, 8, 100}));
    FShowDriftTask& task = *Lists.Drifts[0];
    EXPECT_TRUE(Rig.Engine.HasTask(task));
    EXPECT_EQ(task.Sprite.Get(), &sprite);
    EXPECT_EQ(task.Leader.Get(), &sprite);
    task.Tick();
    task.Tick();
    // 4,000 + 2 * 100. The result is past 4,096, a full turn, and is kept as it is, without being
    // brought back into one turn.
    EXPECT_EQ(task.Angle, 4200);
    const FSpriteWaveCommand wave = task.WaveCommand();
    EXPECT_EQ(wave.Amplitude, 12);
    EXPECT_EQ(wave.AmplitudeStep, -24);
    EXPECT_EQ(wave.PhaseStep, 40);
    EXPECT_EQ(wave.PhaseStepChange, 8);
    EXPECT_EQ(wave.Phase, 4200);
}

// --- Shatter tasks
// ------------------------------------------------------------------------------------------

// One packet of every layout the battle's models use, each on a polygon of its own among these vertices;
// vertex 0 lies far from all of them, so that an index read at a wrong place moves its piece's centre.
struct FShatterPieceRow
{
    // Which packet layout is written. In the rows below, those with bit 8 have four vertices and
    // the others three, and bit 4 is the one that the part's Textured flag is checked against.
    std::uint32_t Selector;
    // Indices into ShatterVertices in the packet's order. The order differs between rows that
    // share a polygon, and the piece must keep it.
    std::vector<std::uint16_t> Vertices;
    // The mean of the vertices in whole units, each axis divided towards zero. Rounding down would
    // give -4 instead of -3 for -10 / 3, and -51 instead of -50 for -202 / 4.
    FShortVector Centre;
};

// Eighteen vertices, 0 to 17, so index 18 is the first one past the table; the tests of broken
// models use it.
const std::vector<FShortVector> ShatterVertices{
    {1000, 1000, 1000},                                                    // 0
    {300, 0, 0},        {600, 30, -30},  {0, -30, 30},                     // 1-3: about (300, 0, 0)
    {-10, 0, 0},        {0, 0, 0},       {0, 0, 0},                        // 4-6: -10 / 3 is -3
    {100, 100, 100},    {200, 100, 100}, {100, 200, 100}, {200, 200, 100}, // 7-10
    {0, 0, 90},         {0, -60, 90},    {0, 60, 90},                      // 11-13
    {-50, -50, -50},    {-50, -50, -52}, {-50, -50, -50}, {-50, -50, -50}, // 14-17: z -50.5 is -50
};

// Thirteen rows, in the order in which their packets are written. The pieces and parts of a
// started task stand in the same order, so the tests match them by index.
const std::vector<FShatterPieceRow> ShatterPieces{
    {0, {1, 2, 3}, {300, 0, 0}},           {4, {4, 5, 6}, {-3, 0, 0}},
    {8, {7, 8, 9, 10}, {150, 150, 100}},   {12, {14, 15, 16, 17}, {-50, -50, -50}},
    {16, {11, 12, 13}, {0, 0, 90}},        {20, {3, 1, 2}, {300, 0, 0}},
    {24, {10, 9, 8, 7}, {150, 150, 100}},  {28, {17, 16, 15, 14}, {-50, -50, -50}},
    {256, {6, 5, 4}, {-3, 0, 0}},          {260, {13, 11, 12}, {0, 0, 90}},
    {264, {8, 7, 10, 9}, {150, 150, 100}}, {268, {15, 14, 17, 16}, {-50, -50, -50}},
    {276, {2, 3, 1}, {300, 0, 0}},
};

Support::FModelObjectSpec ShatterModelSpec()
{
    // The object begins four bytes into the file, so its offsets have to be counted from the
    // sprite's ModelPos. A reader that counted them from the start of the file would read wrong
    // places.
    Support::FModelObjectSpec spec;
    spec.EntryAt = 4;
    spec.Vertices = ShatterVertices;
    spec.Normals = {{0, 0, -4096}};
    for (const FShatterPieceRow& row : ShatterPieces)
    {
        Support::FModelPacketSpec packet = Support::MakeModelPacket(row.Selector);
        packet.Mode |= 0x20;
        // Copies only the vertices that the row has; for a triangle the packet's remaining entry
        // stays as MakeModelPacket gave it.
        for (std::size_t k = 0; k < row.Vertices.size(); ++k)
            packet.Vertices[k] = row.Vertices[k];
        spec.Packets.push_back(packet);
    }
    return spec;
}

// The shatter's gravity, base speed, speed range, spin range and lifetime: with a range of 256 a piece's
// speed is the base plus its first random byte, with a spin range of 512 each spin speed is its byte.
const FShowEffectRecord ShatterRecord{100, 5000, 256, 512, 2, 0};

class ShowShatterTest : public ShowTasksTest
{
  protected:
    // The sprite whose model is the file.
    FSprite& ModelSprite(const FSpriteFile& file, std::uint32_t at)
    {
        // ModelPos is the byte position of the object's entry in the file. The sprite keeps the
        // address of the file, so the file has to outlive its use.
        FSprite& sprite = MakeSprite();
        sprite.Model = &file;
        sprite.ModelPos = at;
        return sprite;
    }

    // Held by the fixture because the sprites only point to it. Fill its bytes before a shatter is
    // started.
    FSpriteFile File;
};

// Replays the start by hand: a copy of the seed is advanced in the order that the task must draw
// in, and each piece is compared with the values computed from those draws.
TEST_F(ShowShatterTest, EveryLayoutBreaksIntoAPieceAboutItsCentre)
{
    const Support::FWrittenModelObject written = Support::WriteBattleModelObject(ShatterModelSpec());
    File.Bytes = written.Bytes;
    FSprite& sprite = ModelSprite(File, 4);
    // An eighth of a turn about y and a shift, so that the caster's transform is not the identity.
    // The pieces' positions are still expected in the model's own space; the transform is handed
    // to the scene model unchanged.
    FFixedTransform caster = MakeRotationMatrixXyz({0, 512, 0});
    caster.Translation = {1, 2, 3};

    // Copied before the start, which advances the fixture's own seed.
    std::uint32_t seed = Seed;
    ASSERT_TRUE(Lists.StartShatter(sprite, caster, ShatterRecord, Scene));
    ASSERT_EQ(Lists.Shatters.size(), 1u);
    FShowShatterTask& task = *Lists.Shatters[0];
    EXPECT_TRUE(Rig.Engine.HasTask(task));
    EXPECT_EQ(task.Lifetime, 2);
    EXPECT_EQ(task.Serial, 1u);
    ASSERT_EQ(task.Pieces.size(), ShatterPieces.size());
    ASSERT_EQ(task.Parts.size(), ShatterPieces.size());

    for (std::size_t i = 0; i < ShatterPieces.size(); ++i)
    {
        const FShatterPieceRow& row = ShatterPieces[i];
        const FShatterPiece& piece = task.Pieces[i];
        const FShortVector centre = row.Centre;
        EXPECT_EQ(piece.Position,
                  (std::array<std::int32_t, 3>{Fixed(centre.X), Fixed(centre.Y), Fixed(centre.Z)}))
            << row.Selector;
        // A piece has four offsets whatever its layout, and a triangle repeats its last vertex.
        // For selector 4, with its centre at x -3, the x offsets are -10 + 3 = -7 and then 3, 3
        // and 3.
        for (std::size_t k = 0; k < 4; ++k)
        {
            const FShortVector& vertex = ShatterVertices[row.Vertices[std::min(k, row.Vertices.size() - 1)]];
            const FShortVector offset{static_cast<std::int16_t>(vertex.X - centre.X),
                                      static_cast<std::int16_t>(vertex.Y - centre.Y),
                                      static_cast<std::int16_t>(vertex.Z - centre.Z)};
            EXPECT_EQ(piece.Offsets[k], offset) << row.Selector << " vertex " << k;
        }

        // Four draws a piece: its speed, then its spin speeds x, y and z.
        const std::int32_t speed = 5000 + static_cast<std::int32_t>((AdvanceRandomSeed(seed) >> 16) & 255);
        // Drawn after the speed and in the order x, y, z. Another order would use up as many draws
        // but hand the bytes to the wrong fields.
        std::array<std::int16_t, 3> spin{};
        for (std::int16_t& s : spin)
            s = static_cast<std::int16_t>((AdvanceRandomSeed(seed) >> 16) & 255);
        EXPECT_EQ(piece.SpinSpeed, spin) << row.Selector;
        EXPECT_EQ(piece.Spin, (std::array<std::int16_t, 3>{})) << row.Selector;
        EXPECT_EQ(piece.Gravity, 100);
        // A piece flies from the model's origin towards its own centre: yaw and pitch are the
        // angles of the centre, and the speed along x is turned by them. The arguments are whole
        // units, not 16.16.
        const std::int32_t yaw = Atan2Fixed(centre.Z, centre.X, Rig.Table);
        const std::int32_t pitch =
            Atan2Fixed(centre.Y, SquareRootFixed(centre.Z * centre.Z + centre.X * centre.X), Rig.Table);
        const FLongVector velocity = ApplyMatrixToLongVector(
            MakeRotationMatrixXyz({0, static_cast<std::int16_t>(yaw), static_cast<std::int16_t>(pitch)}),
            {speed, 0, 0});
        EXPECT_EQ(piece.Velocity, (std::array<std::int32_t, 3>{velocity.X, velocity.Y, velocity.Z}))
            << row.Selector;
        // The centre (300, 0, 0) lies on the x axis, so both angles are 0 and the velocity is the
        // speed itself. This checks one piece without the rotation used above.
        if (row.Selector == 0)
        {
            EXPECT_EQ(piece.Velocity, (std::array<std::int32_t, 3>{speed, 0, 0}));
        }

        const FModelPartRecord& part = task.Parts[i];
        EXPECT_EQ(part.VertexCount, row.Vertices.size()) << row.Selector;
        EXPECT_EQ(part.Textured, (row.Selector & 4) != 0 ? 1 : 0) << row.Selector;
        // The part's vertices are relative to the centre, so its angles turn the piece about its
        // own middle and not about the model's origin.
        EXPECT_EQ(part.Vertices, piece.Offsets) << row.Selector;
        EXPECT_EQ(part.X, piece.Position[0]);
    }
    // Equal seeds mean that the start made the same number of draws: four for each of thirteen
    // pieces, 52 in all.
    EXPECT_EQ(Seed, seed);

    const FBattleSceneModel model = task.SceneModel();
    EXPECT_EQ(model.Transform, caster);
    // The scene model's key is the task's serial number, which starts at 1.
    EXPECT_EQ(model.Key, 1u);
    EXPECT_EQ(model.Parts.size(), ShatterPieces.size());
    EXPECT_EQ(Lists.FindShatter(&task), &task);
}

TEST_F(ShowShatterTest, PiecesFlyFallAndSpinUntilTheLifetimeEnds)
{
    File.Bytes = Support::WriteBattleModelObject(ShatterModelSpec()).Bytes;
    FSprite& sprite = ModelSprite(File, 4);
    ASSERT_TRUE(Lists.StartShatter(sprite, {}, ShatterRecord, Scene));
    FShowShatterTask& task = *Lists.Shatters[0];
    // A copy, because the ticks change the task's pieces in place.
    const std::vector<FShatterPiece> start = task.Pieces;

    task.Tick();
    task.Tick();
    for (std::size_t i = 0; i < start.size(); ++i)
    {
        const FShatterPiece& s = start[i];
        const FShatterPiece& piece = task.Pieces[i];
        // Two moves: by the velocity, then by the velocity one gravity step on.
        EXPECT_EQ(piece.Position[0], s.Position[0] + 2 * s.Velocity[0]);
        // A tick moves first and adds gravity afterwards: v, then v + 100, together 2v + 100.
        // Adding gravity before the move would give 2v + 300.
        EXPECT_EQ(piece.Position[1], s.Position[1] + 2 * s.Velocity[1] + 100);
        EXPECT_EQ(piece.Position[2], s.Position[2] + 2 * s.Velocity[2]);
        EXPECT_EQ(piece.Velocity[1], s.Velocity[1] + 200);
        for (std::size_t axis = 0; axis < 3; ++axis)
            EXPECT_EQ(piece.Spin[axis], static_cast<std::int16_t>(2 * s.SpinSpeed[axis]));
        const FModelPartRecord& part = task.Parts[i];
        // The parts are what the scene draws, so each tick has to carry the new spin and position
        // over to them.
        EXPECT_EQ(part.Angles, piece.Spin);
        EXPECT_EQ((std::array<std::int32_t, 3>{part.X, part.Y, part.Z}), piece.Position);
    }
    // Lifetime 2 lives through two ticks; the third frees the task and takes it out of the engine.
    EXPECT_FALSE(task.Free);
    EXPECT_TRUE(Rig.Engine.HasTask(task));
    // The reference stays good after this tick: the pool keeps the freed task, which is why Free
    // can be read through it.
    task.Tick();
    EXPECT_TRUE(task.Free);
    EXPECT_FALSE(Rig.Engine.HasTask(task));
    EXPECT_FALSE(Lists.CountLive());

    // The next shatter takes the freed task, under the next serial number.
    ASSERT_TRUE(Lists.StartShatter(sprite, {}, ShatterRecord, Scene));
    EXPECT_EQ(Lists.Shatters.size(), 1u);
    // The same object under a new number, so the scene sees a key that differs from that of the
    // shatter before.
    EXPECT_EQ(task.Serial, 2u);
    EXPECT_EQ(task.SceneModel().Key, 2u);
    EXPECT_EQ(task.Lifetime, 2);
}

// A model with a vertex but no primitives still reads. Its task has no pieces and yet enters the
// engine's list, and the seed stays at 7 because the draws are made per piece.
TEST_F(ShowShatterTest, AModelWithoutPrimitivesStartsATaskAtOnce)
{
    Support::FModelObjectSpec spec;
    spec.Vertices = {{1, 2, 3}};
    File.Bytes = Support::WriteBattleModelObject(spec).Bytes;
    FSprite& sprite = ModelSprite(File, 0);
    ASSERT_TRUE(Lists.StartShatter(sprite, {}, ShatterRecord, Scene));
    EXPECT_TRUE(Lists.Shatters[0]->Pieces.empty());
    EXPECT_TRUE(Rig.Engine.HasTask(*Lists.Shatters[0]));
    EXPECT_EQ(Seed, 7u);
}

// A start has to read the whole model before it touches anything. Several rows break a late part
// of it, and still no task, list entry, serial number or random draw may be left behind.
TEST_F(ShowShatterTest, AModelThatDoesNotReadStartsNoTask)
{
    struct FRow
    {
        const char* Name;
        // Edit changes the description before the bytes are written, for models that are whole but
        // hold wrong values. Cut shortens the bytes afterwards, for models that end too early.
        std::function<void(Support::FModelObjectSpec&)> Edit;
        std::function<void(FBytes&, const Support::FWrittenModelObject&)> Cut;
        // The same entry position as in ShatterModelSpec, so a row that leaves it alone points at
        // a true entry.
        std::uint32_t At = 4;
        bool WithModel = true;
    };
    const auto none = [](Support::FModelObjectSpec&) {};
    const auto whole = [](FBytes&, const Support::FWrittenModelObject&) {};
    // The two large offsets test the sums: from the entry at 4, 0xFFFFFFF8 leads to 0xFFFFFFFC,
    // and in 32 bits a few bytes more would come round to the start of the file and seem to be
    // inside it. Index 18 is one past the last vertex, and a count of 14 is one more than the
    // packets written.
    const FRow rows[] = {
        {"no model", none, whole, 4, false},
        {"the entry past the bytes", none, whole, 100000},
        {"the entry cut short", none, [](FBytes& b, const Support::FWrittenModelObject&) { b.resize(20); }},
        {"the last packet cut short", none,
         [](FBytes& b, const Support::FWrittenModelObject& w) { b.resize(w.PacketAt.back() + 2); }},
        {"a vertex index past the table", [](Support::FModelObjectSpec& s) { s.Packets[5].Vertices[1] = 18; },
         whole},
        {"the primitive list near 2^32 past the entry",
         [](Support::FModelObjectSpec& s) { s.PrimitiveOffset = 0xFFFFFFF0u; }, whole},
        {"the vertex table near 2^32 past the entry",
         [](Support::FModelObjectSpec& s) { s.VertexOffset = 0xFFFFFFF8u; }, whole},
        {"more primitives than the list holds", [](Support::FModelObjectSpec& s) { s.PrimitiveCount = 14; },
         whole},
    };
    for (const FRow& row : rows)
    {
        FActorRig rig;
        std::uint32_t seed = 7;
        FShowTaskLists lists;
        lists.Engine = &rig.Engine;
        lists.Seed = &seed;
        lists.ArctangentTable = &rig.Table;
        Support::FModelObjectSpec spec = ShatterModelSpec();
        row.Edit(spec);
        const Support::FWrittenModelObject written = Support::WriteBattleModelObject(spec);
        FSpriteFile file;
        file.Bytes = written.Bytes;
        row.Cut(file.Bytes, written);
        FSprite& sprite = *rig.Engine.CreateSprite();
        // A null model is refused like one that does not read, with the other fields set as usual.
        sprite.Model = row.WithModel ? &file : nullptr;
        sprite.ModelPos = row.At;
        FBattleScene scene;

        EXPECT_FALSE(lists.StartShatter(sprite, {}, ShatterRecord, scene)) << row.Name;
        EXPECT_FALSE(lists.CountLive()) << row.Name;
        EXPECT_EQ(rig.Engine.EntryCount(), 1u) << row.Name; // the sprite alone
        EXPECT_EQ(lists.ShatterCounter, 0u) << row.Name;
        // Five good packets stand before the one with the bad index. Drawing while reading would
        // have used up twenty numbers by then.
        EXPECT_EQ(seed, 7u) << row.Name;
        EXPECT_TRUE(lists.Shatters.empty()) << row.Name;
    }
}

// The same refusal with a freed task waiting in the pool. The failed start must not have begun to
// reuse it: its parts, its serial number and its place in the engine's list stay as they were.
TEST_F(ShowShatterTest, AModelThatDoesNotReadLeavesThePoolAndTheEngineAsTheyWere)
{
    File.Bytes = Support::WriteBattleModelObject(ShatterModelSpec()).Bytes;
    FSprite& sprite = ModelSprite(File, 4);
    ASSERT_TRUE(Lists.StartShatter(sprite, {}, ShatterRecord, Scene));
    FShowShatterTask& task = *Lists.Shatters[0];
    // The battle's begin frees the task, which still stands in the engine's list.
    Lists.ClearFlags();
    // Copied now, since a start that got as far as reusing the task would overwrite its parts.
    const std::vector<FModelPartRecord> parts = task.Parts;
    const std::size_t entries = Rig.Engine.EntryCount();
    const std::uint32_t seed = Seed;

    Support::FModelObjectSpec spec = ShatterModelSpec();
    spec.Packets[5].Vertices[1] = 18; // past the vertex table
    FSpriteFile broken;
    broken.Bytes = Support::WriteBattleModelObject(spec).Bytes;
    FSprite& brokenSprite = ModelSprite(broken, 4);
    EXPECT_FALSE(Lists.StartShatter(brokenSprite, {}, ShatterRecord, Scene));
    EXPECT_EQ(Lists.Shatters.size(), 1u);
    EXPECT_TRUE(task.Free);
    // Still listed although free. A start that took the task out before the model was read would
    // leave no entry here.
    EXPECT_EQ(EntriesOf(Rig.Engine, task), 1u);
    EXPECT_EQ(Rig.Engine.EntryCount(), entries + 1); // the broken model's sprite
    EXPECT_EQ(task.Parts, parts);
    EXPECT_EQ(task.Serial, 1u);
    EXPECT_EQ(Lists.ShatterCounter, 1u);
    EXPECT_EQ(Seed, seed);

    // A model that reads takes the freed task, which then stands in the list once.
    ASSERT_TRUE(Lists.StartShatter(sprite, {}, ShatterRecord, Scene));
    EXPECT_EQ(Lists.Shatters.size(), 1u);
    // The same task object is live again, with the number after its first; the failed start in
    // between used none.
    EXPECT_FALSE(task.Free);
    EXPECT_EQ(EntriesOf(Rig.Engine, task), 1u);
    EXPECT_EQ(task.Serial, 2u);
}

// --- Through the show
// -----------------------------------------------------------------------------------------

TEST(ShowTasksShowTest, AShatterThatCannotStartIsShowFault4)
{
    struct FRow
    {
        const char* Name;
        bool Cut;
        std::uint8_t Fault;
        bool Live;
    };
    const FRow rows[] = {{"a whole model", false, 0, true},
                         {"a model cut short", true, ShowFault::EffectPhase, false}};
    for (const FRow& row : rows)
    {
        const auto owned = std::make_unique<FBattleShow>(FBattleShowLinks{}, nullptr, nullptr);
        FBattleShow& show = *owned;
        const FArctangentTable table = Support::MakeTestArctangentTable();
        std::uint32_t seed = 3;
        // No battle is begun in this test, and it is the begin that links the table and the seed,
        // so they are set by hand.
        show.State.ShowTasks.ArctangentTable = &table;
        show.State.ShowTasks.Seed = &seed;
        show.State.EffectPhase = 3;
        FSpriteFile file;
        file.Bytes = Support::WriteBattleModelObject(ShatterModelSpec()).Bytes;
        // A single missing byte at the end is enough for the model to be refused.
        if (row.Cut)
            file.Bytes.resize(file.Bytes.size() - 1);
        FSprite& sprite = *show.State.SpriteEngine.CreateSprite();
        sprite.Model = &file;
        sprite.ModelPos = 4;
        // Effect 29 starts a shatter. ShowEffect turns a refused start into the show's own fault
        // code, which is why the test reads that code and not the engine's.
        show.ShowEffect(29, sprite, {}, ShatterRecord);
        EXPECT_EQ(show.State.FaultCode, row.Fault) << row.Name;
        EXPECT_EQ(show.State.ShowTasks.CountLive(), row.Live) << row.Name;
    }
}

// The show keeps its own copy of the engine's effect phase. The end of a frame compares the two
// and faults when they differ while a task is live; a change with no live task is accepted.
TEST(ShowTasksShowTest, TheEndOfFrameFaultsWhenThePhaseChangesUnderALiveTask)
{
    struct FRow
    {
        const char* Name;
        bool StartDrift;
        bool ChangePhase;
        std::uint8_t Fault;
    };
    const FRow rows[] = {
        {"a live drift and a new phase", true, true, ShowFault::EffectPhase},
        {"a live drift in its phase", true, false, 0},
        {"a new phase without a task", false, true, 0},
    };
    for (const FRow& row : rows)
    {
        Support::FBattleShowFixture fixture;
        fixture.BeginMaximalBattle();
        FBattleShowState& state = fixture.Show->State;
        ASSERT_EQ(state.FaultCode, 0);
        // Both copies start equal, so a difference at the end of the frame can come only from the
        // row's own change.
        state.SpriteEngine.EffectPhase = 2;
        state.EffectPhase = 2;
        if (row.StartDrift)
        {
            FSprite& sprite = *state.SpriteEngine.CreateSprite();
            // Effect 25 starts a drift, which is still live when the frame ends.
            fixture.Show->ShowEffect(25, sprite, {}, FShowEffectRecord{0, 1, 2, 3, 4, 5});
            ASSERT_TRUE(state.ShowTasks.CountLive()) << row.Name;
        }
        if (row.ChangePhase)
            state.SpriteEngine.EffectPhase = 3;
        static_cast<void>(fixture.Show->EndFrame());
        EXPECT_EQ(state.FaultCode, row.Fault) << row.Name;
        // The show takes over the engine's phase in each row, also in the one that faults, so the
        // same change is not found again at the next frame.
        EXPECT_EQ(state.EffectPhase, state.SpriteEngine.EffectPhase) << row.Name;
    }
}

// The begin points the lists at the show's own engine, at the seed which that engine uses, and at
// the fixture's table. Preparing again while a drift is live must leave none.
TEST(ShowTasksShowTest, TheBattleBeginLinksTheListsAndFreesEveryTask)
{
    Support::FBattleShowFixture fixture;
    fixture.BeginMaximalBattle();
    FBattleShowState& state = fixture.Show->State;
    EXPECT_EQ(state.ShowTasks.Engine, &state.SpriteEngine);
    // The same address, not an equal value: shatters and sprites draw from one sequence of random
    // numbers.
    EXPECT_EQ(state.ShowTasks.Seed, state.SpriteEngine.Seed);
    EXPECT_NE(state.ShowTasks.Seed, nullptr);
    EXPECT_EQ(state.ShowTasks.ArctangentTable, &fixture.Arctangents);

    state.EffectPhase = 2;
    FSprite& sprite = *state.SpriteEngine.CreateSprite();
    fixture.Show->ShowEffect(25, sprite, {}, {});
    ASSERT_TRUE(state.ShowTasks.CountLive());
    fixture.Prepare();
    EXPECT_FALSE(state.ShowTasks.CountLive());
}

// --- Bone sprites
// ---------------------------------------------------------------------------------------------

// A launch of animation 0 at (5, 6, 7) facing 1,024 at scale 2,048 that follows bone 2 of slot 4, 3 above it.
FLaunchRecord Launch(std::uint8_t set = 0, std::uint8_t compact = 0, std::uint8_t slot = 4)
{
    FLaunchRecord record;
    // Picks the sequence set: 0 takes the one bound to EnemyRecord, 1 the one bound to Bundle.
    record.FirstFlag = set;
    record.Number = 0;
    record.Position = {5, 6, 7};
    record.Direction = 1024;
    // Ends up as the sprite's Scale, despite the field's name.
    record.Speed = 2048;
    record.Object = slot;
    record.Bone = 2;
    // Not 0 makes the attach first drop the entries whose sprites have been released.
    record.SecondFlag = compact;
    record.Offset = {0, -3, 0};
    // Kept in the entry as Ground and passed on as the last argument of the bone position request.
    record.ThirdFlag = 1;
    return record;
}

// The actor rig with its two sequence sets bound to two program files.
class BoneSpritesTest : public ::testing::Test
{
  protected:
    // Rig has to be declared before First and Second, since members are built in the order of
    // their declaration and both are references to programs that the rig makes. The programs
    // differ in length, one operation against two.
    BoneSpritesTest()
        : First(Rig.AddProgram(Support::FActorAssembler().Op(0xFF).Finish())),
          Second(Rig.AddProgram(Support::FActorAssembler().Op(0xFF).Op(0xFF).Finish()))
    {
        Rig.Engine.BindSequence(Rig.Actors.EnemyRecord, &First.File, 0, 0, 0, 0);
        Rig.Engine.BindSequence(Rig.Actors.Bundle, &Second.File, 0, 0, 0, 0);
    }

    // The sprite of the last entry, waiting long enough that its steps run no program, and free of the
    // floor, so that its steps keep the height its bone gives it.
    FSprite& Attach(const FLaunchRecord& record)
    {
        EXPECT_TRUE(Actors.AttachSpriteToBone(record));
        // A new entry goes to the end of the list, so the last one belongs to the sprite just
        // attached.
        FSprite& sprite = *Actors.BoneSprites.back().Sprite.Get();
        sprite.Wait = 100;
        sprite.Flags |= SpriteFlags::FreeMotion;
        return sprite;
    }

    FActorRig Rig;
    FBattleSpriteActors& Actors = Rig.Actors;
    Support::FActorProgramFile& First;
    Support::FActorProgramFile& Second;
};

// Attaches one sprite from each set. In a step the entry's bone gives the sprite its place, and
// then the sprite is stepped as usual.
TEST_F(BoneSpritesTest, AnAttachedSpriteFollowsTheBoneThroughTheShowManagedStepper)
{
    const FSprite& first = Attach(Launch(0));
    FSprite& sprite = Attach(Launch(1));
    EXPECT_EQ(first.ProgramFile, &First.File);
    EXPECT_EQ(sprite.ProgramFile, &Second.File);
    EXPECT_EQ(sprite.X, Fixed(5));
    EXPECT_EQ(sprite.Z, Fixed(7));
    // One direction of the record sets both the way the sprite moves and the way it faces.
    EXPECT_EQ(sprite.MoveDirection, 1024);
    EXPECT_EQ(sprite.Facing, 1024);
    EXPECT_EQ(sprite.Scale, 2048);
    EXPECT_EQ(sprite.Stepper, &Actors.StepperOf(EActorStepperKind::ShowManaged));
    EXPECT_EQ(Actors.StepperKind(sprite), 4);
    const FBoneSpriteEntry& entry = Actors.BoneSprites.back();
    EXPECT_EQ(entry.Identity, SpriteIdentity(sprite));
    EXPECT_EQ(entry.Slot, 4);
    EXPECT_EQ(entry.Bone, 2);
    EXPECT_EQ(entry.Offset, (FShortVector{0, -3, 0}));
    EXPECT_EQ(entry.Ground, 1);
    // Null here means that the engine's own step is used after the sprite has been placed.
    EXPECT_EQ(entry.Stepper, nullptr);
    // Becomes 1 once a bone has been found. From then on there is a last place that can be held.
    EXPECT_EQ(entry.Valid, 0);

    Rig.Services.BonePositionAnswer = true;
    Rig.Services.BonePositionValue = {-40, 12, 300};
    Rig.Services.Calls.clear();
    Rig.Engine.Tick();
    EXPECT_EQ((std::array<std::int32_t, 3>{sprite.X, sprite.Y, sprite.Z}),
              (std::array<std::int32_t, 3>{Fixed(-40), Fixed(12), Fixed(300)}));
    EXPECT_EQ(sprite.Wait, 99); // then the engine's own step
    EXPECT_EQ(Actors.BoneSprites.back().Valid, 1);
    // Two equal requests, one for each attached sprite: both follow bone 2 of slot 4. The numbers
    // are slot, bone, the three offsets and Ground.
    EXPECT_EQ(Rig.Services.Calls,
              (std::vector<std::string>{"BonePosition 4 2 0 -3 0 1", "BonePosition 4 2 0 -3 0 1"}));

    // A bone not found any more: the last place holds.
    Rig.Services.BonePositionAnswer = false;
    // Set to 0 so that holding the place has to write it back; an untouched x would otherwise look
    // right by itself.
    sprite.X = 0;
    Actors.StepBoneSprite(sprite);
    EXPECT_EQ(sprite.X, Fixed(-40));
    EXPECT_EQ(sprite.Wait, 98);
    EXPECT_EQ(Rig.Engine.FaultCode, 0);
}

// Without an entry, or before its bone has been found once, there is no place to give the sprite.
// The step then faults and leaves both the place and the wait as they were.
TEST_F(BoneSpritesTest, ASpriteWithoutAnEntryOrABoneEverFoundFaults49403)
{
    struct FRow
    {
        const char* Name;
        bool Attached;
    };
    for (const FRow& row : {FRow{"no entry", false}, FRow{"a bone never found", true}})
    {
        FSprite* sprite = nullptr;
        if (row.Attached)
            sprite = &Attach(Launch());
        else
        {
            // Made directly on the engine, so the list of bone sprites knows nothing of it.
            sprite = Rig.Engine.CreateSprite();
            sprite->Wait = 100;
        }
        // A raw value that no bone or launch here would give, so a write to x would show.
        sprite->X = 77;
        Actors.StepBoneSprite(*sprite);
        EXPECT_EQ(Rig.Engine.FaultCode, SpriteFault::Unsupported) << row.Name;
        EXPECT_EQ(Rig.Engine.FaultValue, 49403u) << row.Name;
        EXPECT_EQ(sprite->X, 77) << row.Name;
        EXPECT_EQ(sprite->Wait, 100) << row.Name; // not stepped
        // Both rows share one engine, so the second has to raise its fault anew.
        Rig.Engine.ClearFault();
    }
}

TEST_F(BoneSpritesTest, TheEntrysOwnStepperStepsTheSprite)
{
    // Counts the steps and does nothing else, so the sprite's wait shows whether the engine's own
    // step ran as well.
    struct FCountingStepper final : ISpriteController
    {
        void Step(FSprite&) override { ++Steps; }
        void Release(FSprite&) override {}
        int Steps = 0;
    } stepper;
    FSprite& sprite = Attach(Launch());
    Actors.BoneSprites.back().Stepper = &stepper;
    // The bone has to be found, or the step would fault before it reached the entry's stepper.
    Rig.Services.BonePositionAnswer = true;
    Actors.StepBoneSprite(sprite);
    // The entry's stepper takes the place of the engine's step and does not come on top of it, so
    // the wait stays at 100.
    EXPECT_EQ(stepper.Steps, 1);
    EXPECT_EQ(sprite.Wait, 100);
}

TEST_F(BoneSpritesTest, SwapAndCompact)
{
    FSprite& a = Attach(Launch(0, 0, 1));
    Attach(Launch(0, 0, 2));
    Attach(Launch(0, 0, 3));
    // Exchanges the slot numbers in the entries and leaves the entries in their order: slots 1, 2,
    // 3 become 2, 1, 3.
    Actors.SwapBoneSpriteSlots(1, 2);
    ASSERT_EQ(Actors.BoneSprites.size(), 3u);
    EXPECT_EQ(Actors.BoneSprites[0].Slot, 2);
    EXPECT_EQ(Actors.BoneSprites[1].Slot, 1);
    EXPECT_EQ(Actors.BoneSprites[2].Slot, 3);

    // The entries of released sprites go only with a compacting attach.
    Rig.Engine.Release(a);
    // Attached without compacting, so the released sprite's entry, now with slot 2, stays in
    // front: 2, 1, 3, 5.
    Attach(Launch(0, 0, 5));
    EXPECT_EQ(Actors.BoneSprites.size(), 4u);
    // The compacting attach drops that entry and then adds its own, giving 1, 3, 5, 6. The size is
    // again four, so the slots have to be checked as well.
    Attach(Launch(0, 1, 6));
    ASSERT_EQ(Actors.BoneSprites.size(), 4u);
    EXPECT_EQ(Actors.BoneSprites[0].Slot, 1);
    EXPECT_EQ(Actors.BoneSprites[3].Slot, 6);

    // A battle's reset forgets them all.
    Actors.Reset();
    EXPECT_TRUE(Actors.BoneSprites.empty());
}

// When the launch spawns no sprite, the attach answers false and must not leave an entry without
// one.
TEST_F(BoneSpritesTest, AnAnimationThatDoesNotSpawnAttachesNothing)
{
    FLaunchRecord record = Launch();
    record.Number = 40;
    EXPECT_FALSE(Actors.AttachSpriteToBone(record));
    EXPECT_TRUE(Actors.BoneSprites.empty());
}

// The show's own answer: slot 5 holds a model of three bones (the root at (100, -50, 200) scaled by 2,
// bone 1 at (10, 0, 0) turned a quarter about y); (4, 3, 0) on bone 1 lies at (120, -44, 192).
TEST(BoneSpritesShowTest, TheShowPlacesTheSpriteOnTheObjectsBoneAndFailedLaunchesAreFault1)
{
    const auto owned = std::make_unique<FBattleShow>(FBattleShowLinks{}, nullptr, nullptr);
    FBattleShow& show = *owned;
    FBattleShowState& state = show.State;
    state.SpriteActors.Reset();

    FLaunchRecord record = Launch(0, 0, 5);
    record.Bone = 1;
    record.Offset = {4, 3, 0};
    record.ThirdFlag = 0;
    show.LaunchEffect(record);
    EXPECT_EQ(state.FaultCode, ShowFault::SpriteEngine); // no sequences bound
    // The failed launch left a fault in the show and one in the engine. Both are cleared, so that
    // the checks below see only what the second launch does.
    state.FaultCode = 0;
    state.SpriteEngine.ClearFault();

    FBattleObject& object = state.Objects.Slots[5].Make();
    object.ModelScale = 4096;
    BuildSkeleton(std::vector<std::uint32_t>{0xFFFF0000u, 0x00000001u}, object.Skeleton);
    FSkeleton& bones = object.Skeleton;
    bones[0].Translation = {100, -50, 200};
    // 4,096 stands for 1, so this scales by 2; the angle of 1,024 below is a quarter of a turn of
    // 4,096.
    bones[0].Scale = {8192, 8192, 8192};
    bones[1].Angles = {0, 1024, 0};
    bones[1].Translation = {10, 0, 0};
    bones[2].Translation = {0, 20, 0};
    // Has to follow the changes above, because the bones' matrices are computed from these angles,
    // scales and translations.
    ComposeSkeletonMatrices(bones, object.ModelScale);

    // Kept in the test because the engine is given only the address of the file inside it.
    const std::unique_ptr<Support::FActorProgramFile> file =
        Support::MakeActorProgramFile(Support::FActorAssembler().Op(0xFF).Finish());
    state.SpriteEngine.BindSequence(state.SpriteActors.EnemyRecord, &file->File, 0, 0, 0, 0);
    show.LaunchEffect(record);
    ASSERT_EQ(state.FaultCode, 0);
    ASSERT_EQ(state.SpriteActors.BoneSprites.size(), 1u);
    FSprite& sprite = *state.SpriteActors.BoneSprites[0].Sprite.Get();
    // As in the fixture's Attach: no program runs during the ticks, and the floor does not change
    // the height.
    sprite.Wait = 100;
    sprite.Flags |= SpriteFlags::FreeMotion;
    state.SpriteEngine.Tick();
    // Bone 1 turns (4, 3, 0) into (0, 3, -4) and shifts it to (10, 3, -4). The root doubles that
    // to (20, 6, -8) and adds (100, -50, 200), which gives (120, -44, 192).
    EXPECT_EQ((std::array<std::int32_t, 3>{sprite.X, sprite.Y, sprite.Z}),
              (std::array<std::int32_t, 3>{Fixed(120), Fixed(-44), Fixed(192)}));

    // The objects' slots 5 and 6 change places: the sprite now asks for slot 6, which is free, and holds.
    show.SwapBoneSprites(5, 6);
    EXPECT_EQ(state.SpriteActors.BoneSprites[0].Slot, 6);
    // Moved away so that the hold has to bring it back. No fault comes, because the bone was found
    // in the tick before the swap.
    sprite.X = 0;
    state.SpriteEngine.Tick();
    EXPECT_EQ(sprite.X, Fixed(120));
    EXPECT_EQ(state.SpriteEngine.FaultCode, 0);
}

} // namespace
} // namespace Varnoth
