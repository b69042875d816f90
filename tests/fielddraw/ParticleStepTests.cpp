#include "core/fielddraw/ParticleStep.h"

#include "core/field/FieldState.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/state/PartyFixtures.h"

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

using FTriple = std::array<std::int32_t, 3>;

// The rotation by a quarter turn about the vertical axis (heading 1,024): x goes to -z, z to x.
constexpr std::array<std::int16_t, 9> QuarterTurn{0, 0, 4096, 0, 4096, 0, -4096, 0, 0};

// Bits 4-5 of an emitter's flags.
constexpr std::uint8_t Anchor(std::int32_t kind)
{
    return static_cast<std::uint8_t>(kind << 4);
}
constexpr std::uint8_t FixedRadius = 0x80;

// A field of three actors with a seed and the emitter set reset for actor 1; effects spawn with owner 1.
struct FParticleField
{
    explicit FParticleField(std::uint32_t seed = 1) : Field({}, 3)
    {
        Field.WithSeed(seed);
        ResetParticleEmitters(State().Particles.Emitters, 1);
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FParticleEmitter& Set(std::int32_t j = 0)
    {
        return State().Particles.Emitters[static_cast<std::size_t>(j)];
    }
    FParticleEffect& Effect(std::int32_t slot = 0)
    {
        return State().Particles.Effects[static_cast<std::size_t>(slot)];
    }
    FParticle& Particle(std::int32_t k, std::int32_t slot = 0, std::int32_t j = 0)
    {
        return Effect(slot).Particles[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
    }
    bool Spawn(std::int16_t owner = 1) { return SpawnParticleEffect(State().Particles, owner); }
    // The field tick's two particle steps.
    FOptionalError Tick()
    {
        ClearParticleFlags(State().Particles);
        return UpdateParticleOwners(State());
    }
    Support::FFakeGearModels& Gears()
    {
        if (State().GearModels == nullptr)
            State().GearModels = std::make_unique<Support::FFakeGearModels>();
        return static_cast<Support::FFakeGearModels&>(*State().GearModels);
    }

    Support::FFieldStateFixture Field;
};

// Emitter 0 of the set: `count` particles heading straight down by 1,024 (a unit direction exactly), no
// spread, so that no draw changes where they go; speed 0x8000 moves them 32,768 (8 units) a frame.
FParticleEmitter& Downward(FParticleField& field, std::int16_t count)
{
    FParticleEmitter& e = field.Set();
    e.ParticleCount = count;
    e.Flags = FixedRadius;
    e.Target = {0, -1024, 0};
    return e;
}

TEST(ParticleStepTest, NothingMovesWhileTheScreenHoldsItsBackup)
{
    FParticleField field;
    Downward(field, 2);
    ASSERT_TRUE(field.Spawn());
    field.State().Screen.VramBackupHeld = true;
    const FFieldParticles before = field.State().Particles;
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_FALSE(UpdateParticleOwners(field.State()));
    EXPECT_EQ(field.State().Particles, before);
    EXPECT_EQ(field.Field.Seed, 1u);

    field.State().Screen.VramBackupHeld = false;
    ASSERT_FALSE(UpdateParticleOwners(field.State()));
    EXPECT_EQ(field.Particle(0).Alive, 1);
    EXPECT_NE(field.Field.Seed, 1u);
}

// An effect runs while an emitter delays, emits or has a particle alive, and is freed in the first frame
// with none of them.
TEST(ParticleStepTest, AnEffectEndsInItsFirstIdleFrame)
{
    struct FCase
    {
        std::int16_t Delay;
        std::int16_t EmitFrames;
        std::int16_t Lifetime;
        int FramesRunning; // frames after which it still runs; the next one frees it
    };
    const FCase cases[] = {
        {0, 0, 28, 0}, // nothing to do in the first frame
        {2, 0, 28, 2}, // two frames of delay
        {0, 1, 3, 4},  // spawned and born in frame 1, three moves, idle in frame 5
        {1, 1, 3, 5},  // the same one frame later
        {0, 5, 1, 6},  // life 1: born in frames 1, 3, 5, moved and dead in 2, 4, 6
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FParticleEmitter& e = Downward(field, 1);
        e.Delay = c.Delay;
        e.EmitFrames = c.EmitFrames;
        e.Lifetime = c.Lifetime;
        ASSERT_TRUE(field.Spawn());
        for (int frame = 1; frame <= c.FramesRunning; ++frame)
        {
            ASSERT_FALSE(field.Tick());
            ASSERT_EQ(field.Effect().Running, 1) << c.Delay << " " << c.EmitFrames << " frame " << frame;
        }
        ASSERT_FALSE(field.Tick());
        EXPECT_EQ(field.Effect().Running, 0) << c.Delay << " " << c.EmitFrames << " " << c.Lifetime;
        EXPECT_EQ(field.Effect().Owner, -1);
    }
}

TEST(ParticleStepTest, AnEmitterOf0x7FFFFramesEmitsForEver)
{
    FParticleField field;
    FParticleEmitter& e = Downward(field, 1);
    e.EmitFrames = 0x7FFF;
    e.Lifetime = 1;
    ASSERT_TRUE(field.Spawn());
    for (int frame = 0; frame < 1000; ++frame)
        ASSERT_FALSE(field.Tick());
    EXPECT_EQ(field.Effect().Running, 1);
    EXPECT_EQ(field.Effect().Emitters[0].EmitFrames, 0x7FFF);
}

// Particles spawned in one frame wait Stagger frames more each: their start delays after the spawn frame's
// step (which counts each down once).
TEST(ParticleStepTest, ParticlesOfOneFrameStartStaggered)
{
    struct FCase
    {
        std::int16_t Stagger;
        std::vector<std::int16_t> Delays;
    };
    const FCase cases[] = {
        {1, {0, 1, 2, 3, 4}},
        {2, {1, 3, 5}},
        {0, {0, 0, 0}}, // no delay at all: they move at once, never born
        {-1, {-2, -3}},
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        Downward(field, static_cast<std::int16_t>(c.Delays.size())).Stagger = c.Stagger;
        ASSERT_TRUE(field.Spawn());
        ASSERT_FALSE(field.Tick());
        for (std::size_t k = 0; k < c.Delays.size(); ++k)
            EXPECT_EQ(field.Particle(static_cast<std::int32_t>(k)).StartDelay, c.Delays[k])
                << c.Stagger << " particle " << k;
    }
}

// Five particles of stagger 1 from an owner 3 units along x: particle k is born (placed at the owner,
// x = 3 << 12) in frame k + 1 and moves 32,768 down in each frame after it.
TEST(ParticleStepTest, FiveStaggeredParticlesAreBornInFiveFrames)
{
    FParticleField field;
    Downward(field, 5);
    field.Script(1).SetPosition(0, Support::Fixed(3));
    ASSERT_TRUE(field.Spawn());
    for (std::int32_t frame = 1; frame <= 6; ++frame)
    {
        ASSERT_FALSE(field.Tick());
        for (std::int32_t k = 0; k < 5; ++k)
        {
            const FParticle& p = field.Particle(k);
            const bool born = frame >= k + 1;
            const std::int32_t moves = std::max(0, frame - k - 1);
            EXPECT_EQ(p.StartDelay, std::max(0, k + 1 - frame)) << "frame " << frame << " particle " << k;
            EXPECT_EQ(p.Position, (FTriple{born ? 3 << 12 : 0, -32768 * moves, 0}))
                << "frame " << frame << " particle " << k;
            EXPECT_EQ(p.Velocity, (FTriple{0, born ? -32768 : -1024, 0}))
                << "frame " << frame << " particle " << k;
        }
    }
}

// A particle moves once in each of its Life frames after its birth frame, and is drawn in all of them but
// the last.
TEST(ParticleStepTest, AParticleIsDrawnOnEveryMoveButItsLast)
{
    struct FCase
    {
        std::int16_t Lifetime;
        int Moves;
        int Draws;
    };
    const FCase cases[] = {{28, 28, 27}, {2, 2, 1}, {1, 1, 0}};
    for (const FCase& c : cases)
    {
        FParticleField field;
        Downward(field, 1).Lifetime = c.Lifetime;
        field.Set().EmitFrames = 1;
        ASSERT_TRUE(field.Spawn());
        int moves = 0;
        int draws = 0;
        FTriple last{};
        for (int frame = 0; frame < 40; ++frame)
        {
            ASSERT_FALSE(field.Tick());
            if (field.Effect().Running == 0)
                break;
            const FParticle& p = field.Particle(0);
            moves += p.Position != last ? 1 : 0; // the owner stands at 0: the birth does not move it
            draws += p.Drawn;
            last = p.Position;
        }
        EXPECT_EQ(moves, c.Moves) << c.Lifetime;
        EXPECT_EQ(draws, c.Draws) << c.Lifetime;
        EXPECT_EQ(field.Effect().Running, 0) << c.Lifetime;
    }
}

TEST(ParticleStepTest, AMoveAddsTheStepsAndClampsTheColour)
{
    struct FCase
    {
        std::uint8_t Colour;
        std::int8_t Step;
        std::uint8_t After;
    };
    const FCase cases[] = {
        {2, -4, 0}, {128, -4, 124}, {254, 4, 255}, {250, 127, 255}, {100, -128, 0}, {0, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FParticle p;
        p.Alive = 1;
        p.Life = 5;
        p.Position = {100, 200, 300};
        p.Velocity = {10, -20, 30};
        p.Acceleration = {1, 2, -3};
        p.Scale = {456, 32767, 0};
        p.ScaleStep = {32, 1, -5};
        p.Colour = {c.Colour, c.Colour, c.Colour};
        p.ColourStep = {c.Step, c.Step, c.Step};
        ASSERT_FALSE(StepParticle(field.State(), field.Set(), p));
        EXPECT_EQ(p.Colour, (std::array<std::uint8_t, 3>{c.After, c.After, c.After}))
            << int{c.Colour} << " " << int{c.Step};
        EXPECT_EQ(p.Velocity, (FTriple{11, -18, 27}));
        EXPECT_EQ(p.Position, (FTriple{111, 182, 327})); // the new velocity is added
        EXPECT_EQ(p.Scale, (std::array<std::int16_t, 3>{488, -32768, -5}));
    }
}

TEST(ParticleStepTest, TheLastStepIsNotDrawnAndEndsTheParticle)
{
    struct FCase
    {
        std::int16_t Life;
        std::uint8_t Hidden;
        std::uint8_t Drawn;
        std::uint8_t Alive;
        std::int16_t LifeAfter;
    };
    const FCase cases[] = {
        {5, 0, 1, 1, 4},
        {1, 0, 0, 0, 0},
        {5, 1, 0, 1, 4},  // its joint was not found
        {0, 0, 1, 1, -1}, // a lifetime of 0 only ends when the count comes round to 1
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FParticle p;
        p.Alive = 1;
        p.Life = c.Life;
        p.Hidden = c.Hidden;
        ASSERT_FALSE(StepParticle(field.State(), field.Set(), p));
        EXPECT_EQ(p.Drawn, c.Drawn) << c.Life << " " << int{c.Hidden};
        EXPECT_EQ(p.Alive, c.Alive) << c.Life;
        EXPECT_EQ(p.Life, c.LifeAfter) << c.Life;
    }
}

// Two particles of life 10 in the air after three frames (lives 8 and 9 left); the owner is told to stop.
TEST(ParticleStepTest, AStoppedEffectLetsItsParticlesFinishOrClearsThem)
{
    struct FCase
    {
        bool Clear;
        int FramesRunning; // after the stop; the next frame frees the effect
        int DrawnInFirstFrame;
    };
    const FCase cases[] = {
        {false, 9, 2}, // the second lives 9 more frames
        {true, 1, 0},  // both move once, undrawn, and die
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FParticleEmitter& e = Downward(field, 2);
        e.EmitFrames = 0x7FFF;
        e.Lifetime = 10;
        ASSERT_TRUE(field.Spawn());
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_FALSE(field.Tick());
        ASSERT_EQ(field.Particle(0).Life, 8);
        ASSERT_EQ(field.Particle(1).Life, 9);
        StopParticleEffectsOf(field.State().Particles, 1, c.Clear);
        for (int frame = 1; frame <= c.FramesRunning; ++frame)
        {
            ASSERT_FALSE(field.Tick());
            if (frame == 1)
            {
                EXPECT_EQ(field.Particle(0).Drawn + field.Particle(1).Drawn, c.DrawnInFirstFrame) << c.Clear;
            }
            ASSERT_EQ(field.Effect().Running, 1) << c.Clear << " frame " << frame;
        }
        ASSERT_FALSE(field.Tick());
        EXPECT_EQ(field.Effect().Running, 0) << c.Clear;
        EXPECT_EQ(field.Particle(0).Alive + field.Particle(1).Alive, 0) << c.Clear;
    }
}

TEST(ParticleStepTest, EverySlotOfTheSixtyFourIsStepped)
{
    FParticleField field;
    Downward(field, 1);
    for (int slot = 0; slot < ParticleEffectSlots; ++slot)
        ASSERT_TRUE(field.Spawn());
    ASSERT_FALSE(field.Tick());
    for (int slot = 0; slot < ParticleEffectSlots; ++slot)
        EXPECT_EQ(field.Particle(0, slot).Alive, 1) << slot;
    // Two draws a spawn of a fixed radius: the angle and the target radius.
    EXPECT_EQ(field.Field.Seed, Support::SeedAfterDraws(1, 2 * ParticleEffectSlots));
}

// Seed 1 draws 16,838, 5,758, 10,113 and 17,515 (bits 16-30 of the first four seeds). The emitter:
// Start (10, 20, 30), Target (40, -1,000, 60), Spread 1,000, TargetSpread 2,000, FixedYaw 77, the owner's
// octant 2 (view yaw 0, heading 0) with offset (5, -7).
TEST(ParticleStepTest, ASpawnDrawsItsRandomNumbersInOrder)
{
    struct FCase
    {
        std::uint8_t Flags;
        std::vector<std::uint32_t> Draws;
        std::int16_t Yaw;
        FTriple Position;
        FTriple Velocity;
    };
    const FCase cases[] = {
        // yaw 16,838 & 0xFFF = 454; r = (1,000 x 5,758 + 1) >> 15 = 175; a = (10,113 x 4,095 + 1) >> 15
        // = 1,263 (sin 3,824, cos -1,468); x = 10 + (175 x -1,468) >> 12 + 5 = 10 - 63 + 5;
        // z = 30 + (175 x 3,824) >> 12 - 7 = 30 + 163 - 7; r2 = (17,515 x 2,000 + 1) >> 15 = 1,069;
        // velocity x = 40 + (1,069 x -1,468) >> 12 + 48 = 40 - 384 + 48, z = 60 + 998 - 186.
        {0x01, {16838, 5758, 10113, 17515}, 454, {-48, 20, 186}, {-296, -1020, 872}},
        // r = (1,000 x 16,838 + 1) >> 15 = 513; a = (5,758 x 4,095 + 1) >> 15 = 719 (sin 3,656,
        // cos 1,847); x = 10 + 231 + 5, z = 30 + 457 - 7; r2 = (10,113 x 2,000 + 1) >> 15 = 617;
        // velocity x = 40 + 278 - 246, z = 60 + 550 - 480.
        {0x00, {16838, 5758, 10113}, 77, {246, 20, 480}, {72, -1020, 130}},
        // spread only in x: z = 30 - 7, velocity z = 60 + 550 - 23.
        {0x40, {16838, 5758, 10113}, 77, {246, 20, 23}, {72, -1020, 587}},
        // r = 1,000; a = (16,838 x 4,095 + 1) >> 15 = 2,104 (sin -351, cos -4,081); x = 10 - 997 + 5,
        // z = 30 - 86 - 7; r2 = (5,758 x 2,000 + 1) >> 15 = 351; velocity x = 40 - 350 + 982,
        // z = 60 - 31 + 63.
        {FixedRadius, {16838, 5758}, 77, {-982, 20, -63}, {672, -1020, 92}},
        // yaw 454; r = 1,000; a = 719; x = 10 + 450 + 5, z = 23; r2 = 617; velocity x = 40 + 278 - 465.
        {0xC1, {16838, 5758, 10113}, 454, {465, 20, 23}, {-147, -1020, 587}},
    };
    for (const FCase& c : cases)
    {
        for (std::size_t n = 0; n < c.Draws.size(); ++n)
            ASSERT_EQ(Support::NthDraw(1, static_cast<std::uint32_t>(n + 1)), c.Draws[n]);
        FParticleField field;
        FParticleEmitter& e = field.Set();
        e.Start = {10, 20, 30};
        e.Target = {40, -1000, 60};
        e.Spread = 1000;
        e.TargetSpread = 2000;
        e.FixedYaw = 77;
        e.Flags = c.Flags;
        e.Acceleration = {1, -2, 3};
        e.FacingOffsets[4] = 5;
        e.FacingOffsets[5] = -7;
        e.Stagger = 3;
        FParticle p;
        p.Drawn = 1;
        std::int32_t stagger = 2;
        SpawnParticle(field.State(), e, field.Script(1), p, stagger);

        FParticle expected;
        expected.Alive = 1;
        expected.StartDelay = 5;
        expected.Life = 28;
        expected.Yaw = c.Yaw;
        expected.Position = c.Position;
        expected.Velocity = c.Velocity;
        expected.Acceleration = {1, -2, 3};
        expected.Scale = {456, 456, 456};
        expected.ScaleStep = {32, 32, 32};
        expected.Colour = {128, 32, 0};
        expected.ColourStep = {-4, -1, 0};
        expected.Drawn = 1; // the spawn leaves it to the tick's clearing
        EXPECT_EQ(p, expected) << int{c.Flags};
        EXPECT_EQ(p.Position, c.Position) << int{c.Flags};
        EXPECT_EQ(p.Velocity, c.Velocity) << int{c.Flags};
        EXPECT_EQ(stagger, 5);
        EXPECT_EQ(field.Field.Seed, Support::SeedAfterDraws(1, static_cast<std::uint32_t>(c.Draws.size())))
            << int{c.Flags};
    }
}

// The start offset of the octant (view yaw + heading) >> 9 AND 7 through the table 2, 3, 4, 5, 6, 7, 0, 1.
TEST(ParticleStepTest, TheStartOffsetFollowsTheOwnersOctantOnScreen)
{
    struct FCase
    {
        std::uint16_t ViewYaw;
        std::uint16_t Facing;
        std::int32_t Octant;
    };
    const FCase cases[] = {
        {0, 0, 2},    {0, 511, 2},         {0, 512, 3},         {1024, 1024, 6}, {3584, 0, 1},
        {4095, 1, 2}, {0xFFFF, 0xFFFF, 1}, {0xF000, 0x0E00, 1}, {2048, 512, 7},
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FParticleEmitter& e = field.Set();
        e.Flags = FixedRadius;
        for (std::int16_t o = 0; o < 8; ++o)
        {
            e.FacingOffsets[static_cast<std::size_t>(o * 2)] = static_cast<std::int16_t>(100 * (o + 1));
            e.FacingOffsets[static_cast<std::size_t>(o * 2 + 1)] = static_cast<std::int16_t>(-(o + 1));
        }
        field.State().Camera.ViewYaw = c.ViewYaw;
        field.Script(1).SetFacing(c.Facing);
        FParticle p;
        std::int32_t stagger = 0;
        SpawnParticle(field.State(), e, field.Script(1), p, stagger);
        EXPECT_EQ(p.Position, (FTriple{100 * (c.Octant + 1), 0, -(c.Octant + 1)}))
            << c.ViewYaw << " " << c.Facing;
    }
}

// Owner 1 stands at (10, 20, 30) with heading 1,024 and scale 8,192; its actor record has the quarter turn
// and position (5, 6, 7); gear slot 2's joint 3 has the quarter turn and translation (2, 3, 0). The emitter
// starts at (100, 50, 0) and heads for (1,124, 50, 0): the direction (1,024, 0, 0), turned by the quarter
// turn to (0, 0, -1,024), a unit (0, 0, -4,096) at speed 0x8000 and factor 2: velocity z -65,536. The
// offset g is the start turned by the anchor, (0, 50, -100); the anchor's translation is the base point's
// alone (counted twice, a particle on an actor away from the origin would start at twice its place).
TEST(ParticleStepTest, EachAnchorPlacesTheNewParticle)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        std::int16_t Joint;
        std::int16_t GearSlot;
        std::int16_t Scale;
        std::int32_t Pitch;
        FTriple Position;
        FTriple Velocity;
        std::int16_t AnchorScale;
        std::uint8_t Hidden;
    };
    const FCase cases[] = {
        // base (10, 20, 30) + g (0, 50, -100), << 12.
        {"owner", 0, 0, 0, 8192, 1024, {40960, 286720, -286720}, {0, 0, -65536}, 4096, 0},
        // base = the joint applied to the start (2, 53, -100); g (0, 50, -100); (2, 103, -200) << 12.
        {"joint", 1, 3, 2, 8192, 1024, {8192, 421888, -819200}, {0, 0, -65536}, 4096, 0},
        // a bone past the skeleton or a free slot: the identity; base and g (100, 50, 0), the direction
        // unturned.
        {"missing joint", 1, 8, 2, 8192, 1024, {819200, 409600, 0}, {65536, 0, 0}, 4096, 1},
        {"free gear slot", 1, 3, 3, 8192, 1024, {819200, 409600, 0}, {65536, 0, 0}, 4096, 1},
        // base = the record applied to the start (5, 56, -93); g (0, 50, -100); (5, 106, -193) << 12.
        {"actor record", 2, 0, 0, 8192, 1024, {20480, 434176, -790528}, {0, 0, -65536}, 4096, 0},
        // the offset doubled by the scale (200, 100, 0), g (0, 100, -200); pitch 1,024 leaves the height
        // t = (0, 100, 0); f = 0x1000000 / 8,192 = 2,048; 2,048 x (10, 20 + 100, 30 - 200).
        {"owner to camera", 3, 0, 0, 8192, 1024, {20480, 245760, -348160}, {0, 0, -65536}, 8192, 0},
        // pitch 0 turns the height toward the camera: t = (0, 0, -100); 2,048 x (10, 20, 30 - 200 - 100).
        {"owner to camera, level", 3, 0, 0, 8192, 0, {20480, 40960, -552960}, {0, 0, -65536}, 8192, 0},
        // scale 0: no offset, f = -1 (the console's division by zero).
        {"owner to camera, scale 0", 3, 0, 0, 0, 1024, {-10, -20, -30}, {0, 0, -65536}, 0, 0},
        // scale -1.0: offset (-100, -50, 0), g (0, -50, 100), t (0, -50, 0); f = -4,096 x (10, -30, 130).
        {"owner to camera, scale -1",
         3,
         0,
         0,
         -4096,
         1024,
         {-40960, 122880, -532480},
         {0, 0, -65536},
         -4096,
         0},
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FFieldActorScript& owner = field.Script(1);
        owner.SetPosition(0, Support::Fixed(10));
        owner.SetPosition(1, Support::Fixed(20));
        owner.SetPosition(2, Support::Fixed(30));
        owner.SetFacing(1024);
        owner.SetScale(0, c.Scale);
        owner.SetScale(1, 1); // only the first scale word counts
        FFieldActor& record = field.State().Actors[1];
        record.Matrix = QuarterTurn;
        record.Position = {5, 6, 7};
        field.Gears().Slots[2] = FFieldGearSlotModel{};
        field.Gears().BoneMatrix = QuarterTurn;
        field.State().Camera.Pitch = c.Pitch;

        FParticleEmitter& e = field.Set();
        e.ParticleCount = 1;
        e.Flags = static_cast<std::uint8_t>(FixedRadius | Anchor(c.Kind));
        e.Start = {100, 50, 0};
        e.Target = {1124, 50, 0};
        e.SpeedFactor = 2;
        e.GearSlot = c.GearSlot;
        e.Joint = c.Joint;
        ASSERT_TRUE(field.Spawn());
        ASSERT_FALSE(field.Tick()) << c.Name;
        const FParticle& p = field.Particle(0);
        EXPECT_EQ(p.Position, c.Position) << c.Name;
        EXPECT_EQ(p.Velocity, c.Velocity) << c.Name;
        EXPECT_EQ(field.Effect().Emitters[0].AnchorScale, c.AnchorScale) << c.Name;
        EXPECT_EQ(p.Hidden, c.Hidden) << c.Name;
        EXPECT_EQ(p.StartDelay, 0) << c.Name;
        // The birth frame does not move it; the next frame moves it by its velocity, drawn unless hidden.
        ASSERT_FALSE(field.Tick()) << c.Name;
        EXPECT_EQ(p.Position[2], c.Position[2] + c.Velocity[2]) << c.Name;
        EXPECT_EQ(p.Drawn, c.Hidden == 0 ? 1 : 0) << c.Name;
    }
}

// The unit direction (4,096, 0, 0) times the speed, shifted down by 12, times the factor, in 32 bits.
TEST(ParticleStepTest, TheVelocityWrapsLikeTheConsole)
{
    struct FCase
    {
        std::int32_t Speed;
        std::int16_t Factor;
        std::int32_t Velocity;
    };
    const FCase cases[] = {
        {0x8000, 1, 32768},         {0x8000, -3, -98304},
        {0x7FFFFFFF, 2, -2},        // 4,096 x 0x7FFFFFFF wraps to -4,096: -1, times 2
        {0x20000, 0x7FFF, -131072}, // 131,072 x 32,767 = 0xFFFE0000 wraps to -131,072
        {-0x8000, 1, -32768},
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FParticleEmitter& e = field.Set();
        e.Flags = FixedRadius;
        e.Target = {1024, 0, 0};
        e.Speed = c.Speed;
        e.SpeedFactor = c.Factor;
        FParticle p;
        std::int32_t stagger = 0;
        SpawnParticle(field.State(), e, field.Script(1), p, stagger);
        ASSERT_FALSE(PlaceNewParticle(field.State(), e, p));
        EXPECT_EQ(p.Velocity, (FTriple{c.Velocity, 0, 0})) << c.Speed << " " << c.Factor;
    }
}

TEST(ParticleStepTest, AFaultNamesTheEffectAndEndsTheFrame)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FParticleField&, FParticleEmitter&)> Setup;
        std::string Fault; // empty: none
    };
    const std::string joint = "particle effect 0: an emitter on the joint of a gear slot the module does not "
                              "have, or on a map whose load loaded no gears";
    const std::string heading =
        "particle effect 0: a heading's squares pass 31 bits, which stops the original";
    const FCase cases[] = {
        {"no gear models", [](FParticleField&, FParticleEmitter& e) { e.Flags |= Anchor(1); }, joint},
        {"gear slot 10",
         [](FParticleField& f, FParticleEmitter& e)
         {
             f.Gears();
             e.Flags |= Anchor(1);
             e.GearSlot = 10;
         },
         joint},
        {"gear slot -1",
         [](FParticleField& f, FParticleEmitter& e)
         {
             f.Gears();
             e.Flags |= Anchor(1);
             e.GearSlot = -1;
         },
         joint},
        {"gear models' fault",
         [](FParticleField& f, FParticleEmitter& e)
         {
             f.Gears().Fault = "the gears' models: bone 4 has no parent";
             f.Gears().Slots[0] = FFieldGearSlotModel{};
             e.Flags |= Anchor(1);
         },
         "particle effect 0: the gears' models: bone 4 has no parent"},
        {"owner without a record",
         [](FParticleField& f, FParticleEmitter& e)
         {
             f.State().Actors.resize(1);
             e.Flags |= Anchor(2);
         },
         "particle effect 0: its owner 1 is not an actor"},
        {"owner past the actors", [](FParticleField&, FParticleEmitter& e) { e.OwnerActor = 7; },
         "particle effect 0: its owner 7 has no script state"},
        {"owner -1",
         [](FParticleField&, FParticleEmitter& e)
         {
             e.OwnerActor = -1;
             e.Flags |= Anchor(2);
         },
         "particle effect 0: its owner -1 has no script state"},
        {"no random seed", [](FParticleField& f, FParticleEmitter&) { f.State().RandomSeed = nullptr; },
         "particle effect 0: it spawns particles on a field without a random seed"},
        // 2 x 32,768^2 = 2^31 passes 0x7FFFFFFF (a signed 32-bit sum would read it as negative).
        {"squares of 2^31",
         [](FParticleField&, FParticleEmitter& e) {
             e.Target = {-32768, -32768, 0};
         },
         heading},
        // 2 x 32,767^2 + 362^2 = 2,147,483,622 does not.
        {"squares under 2^31",
         [](FParticleField&, FParticleEmitter& e) {
             e.Target = {32767, 32767, 362};
         },
         ""},
        // A joint of scale 4 turns (16,384, 0, 0) into (65,536, 0, 0): squares of 2^32, which a 32-bit sum
        // would read as 0.
        {"squares of 2^32",
         [](FParticleField& f, FParticleEmitter& e)
         {
             f.Gears().Slots[0] = FFieldGearSlotModel{};
             f.Gears().BoneMatrix = {16384, 0, 0, 0, 0, 0, 0, 0, 0};
             e.Flags |= Anchor(1);
             e.Target = {16384, 0, 0};
         },
         heading},
    };
    for (const FCase& c : cases)
    {
        FParticleField field;
        FParticleEmitter& e = field.Set();
        e.ParticleCount = 1;
        e.Flags = FixedRadius;
        c.Setup(field, e);
        ASSERT_TRUE(field.Spawn());
        EXPECT_EQ(field.Tick().ErrorText(), c.Fault) << c.Name;
        EXPECT_EQ(field.Effect().Running, 1) << c.Name;
    }
}

// Slot 1's owner has no script state: slot 0 has stepped, slot 2 has not.
TEST(ParticleStepTest, AFaultOfOneEffectStopsTheFrameThere)
{
    FParticleField field;
    Downward(field, 1);
    ASSERT_TRUE(field.Spawn());
    ASSERT_TRUE(field.Spawn());
    ASSERT_TRUE(field.Spawn());
    field.Effect(1).Emitters[0].OwnerActor = 5;
    EXPECT_EQ(field.Tick().ErrorText(), "particle effect 1: its owner 5 has no script state");
    EXPECT_EQ(field.Particle(0, 0).Alive, 1);
    EXPECT_EQ(field.Particle(0, 1).Alive, 0);
    EXPECT_EQ(field.Particle(0, 2).Alive, 0);
    EXPECT_EQ(field.Effect(2).Emitters[0].EmitFrames, 128);
    EXPECT_EQ(field.Effect(1).Running, 1);
}

// The birth's own owner test, for a particle that reaches it without the spawn's: the text without the
// effect's number.
TEST(ParticleStepTest, ABirthNeedsItsOwnersScriptState)
{
    for (const std::int32_t kind : {0, 3})
    {
        FParticleField field;
        FParticleEmitter& e = field.Set();
        e.Flags = Anchor(kind);
        e.OwnerActor = 3;
        FParticle p;
        p.StartDelay = 1;
        EXPECT_EQ(StepParticle(field.State(), e, p).ErrorText(), "its owner 3 has no script state") << kind;
        EXPECT_EQ(FormatParticleFault(12, "its owner 3 has no script state").What(),
                  "particle effect 12: its owner 3 has no script state");
    }
}

} // namespace
} // namespace Varnoth
