/*
 * Checks a pool of 64 particle effect slots and the shared set of emitters that new effects start
 * from. A test resets that set first, gives chosen emitters a particle count, and then spawns: the
 * spawn takes the lowest slot that is not running, copies the set into it and sizes one particle
 * list per emitter. Other tests act on the filled slots, stopping one by number, ending those of
 * an owner or clearing the drawn marks. Running decides whether a slot is free and whether the
 * owner stop and the flag clearing reach it.
 */
#include "core/field/FieldParticles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

// The records are large: the tests keep them on the heap.
std::unique_ptr<FFieldParticles> MakeParticles()
{
    return std::make_unique<FFieldParticles>();
}

TEST(FieldParticlesTest, TheResetGivesEveryEmitterTheDefaultsAndTheOwner)
{
    // Members not named below keep the record's own defaults, so the comparison also requires the
    // reset to bring those back.
    FParticleEmitter expected;
    expected.EmitFrames = 128;
    expected.Speed = 0x8000;
    expected.Target = {0, -1000, 0};
    expected.SpeedFactor = 1;
    expected.AnchorScale = 2048;
    expected.OwnerActor = -3;
    expected.Stagger = 1;
    expected.Lifetime = 28;
    expected.StartScale = {456, 456, 456};
    expected.ScaleStep = {32, 32, 32};
    expected.StartColour = {128, 32, 0};
    expected.ColourStep = {-4, -1, 0};

    std::array<FParticleEmitter, ParticleEmittersPerEffect> emitters{};
    // Every member set beforehand, so that each must be written.
    for (FParticleEmitter& e : emitters)
    {
        // 9 is none of the values that expected names, so a member the reset skips shows up as a
        // mismatch.
        e.Word0 = e.Delay = e.ParticleCount = e.SpeedFactor = e.Spread = e.TargetSpread = 9;
        e.Speed = 9;
        e.Start = e.Acceleration = {9, 9, 9};
        e.Flags = 0xFF;
        e.FacingOffsets.fill(9);
        e.Picture = e.GearSlot = e.Joint = e.FixedYaw = 9;
        e.StartColour = {9, 9, 9};
    }
    ResetParticleEmitters(emitters, -3);
    for (std::size_t j = 0; j < emitters.size(); ++j)
        EXPECT_EQ(emitters[j], expected) << j;
}

// The particle lists hold ParticleCount zeroed particles, none below 1, at most MaxParticlesPerEmitter.
TEST(FieldParticlesTest, ASpawnCopiesTheSetIntoTheFirstFreeSlot)
{
    struct FCase
    {
        std::int16_t Count;
        std::size_t Particles;
    };
    // A negative count gives an empty list instead of wrapping to a huge size, and 4097 is cut to
    // the limit of 4096, as is 32767, the largest value the 16-bit count can hold.
    const FCase cases[] = {
        {0, 0}, {-5, 0}, {1, 1}, {3, 3}, {4096, 4096}, {4097, 4096}, {32767, 4096},
    };
    for (const FCase& c : cases)
    {
        const std::unique_ptr<FFieldParticles> particles = MakeParticles();
        ResetParticleEmitters(particles->Emitters, 4);
        particles->Emitters[2].ParticleCount = c.Count;
        // A second emitter with its own count shows that each list is sized by its own emitter;
        // its delay of 7 must come through in the copied set.
        particles->Emitters[5].ParticleCount = 2;
        particles->Emitters[5].Delay = 7;
        // Slots 0 and 2 run; slot 1 ended with particles still in its lists.
        particles->Effects[0].Running = 1;
        particles->Effects[2].Running = 1;
        // 5000 live particles are more than any list may hold after a spawn, so old entries would
        // show either in the length or in their Alive and Life values.
        particles->Effects[1].Particles[2].assign(5000, FParticle{.Alive = 1, .Life = 3});

        ASSERT_TRUE(SpawnParticleEffect(*particles, 11)) << c.Count;
        const FParticleEffect& effect = particles->Effects[1];
        EXPECT_EQ(effect.Running, 1);
        EXPECT_EQ(effect.Owner, 11);
        EXPECT_EQ(effect.Emitters, particles->Emitters);
        EXPECT_EQ(effect.Particles[2], std::vector<FParticle>(c.Particles)) << c.Count;
        EXPECT_EQ(effect.Particles[5], std::vector<FParticle>(2));
        EXPECT_TRUE(effect.Particles[0].empty());

        // Slots 0 to 2 now run, so the search has to pass all of them and take slot 3.
        ASSERT_TRUE(SpawnParticleEffect(*particles, 12));
        EXPECT_EQ(particles->Effects[3].Owner, 12);
        EXPECT_EQ(particles->Effects[0].Owner, -1); // running slots are left alone
    }
}

TEST(FieldParticlesTest, ASpawnIntoSixtyFourRunningSlotsIsRefused)
{
    const std::unique_ptr<FFieldParticles> particles = MakeParticles();
    ResetParticleEmitters(particles->Emitters, 0);
    particles->Emitters[0].ParticleCount = 1;
    for (std::int16_t slot = 0; slot < ParticleEffectSlots; ++slot)
        ASSERT_TRUE(SpawnParticleEffect(*particles, slot)) << slot;
    // The whole pool is copied, so the refused spawn is held to changing nothing at all, not just
    // to returning false.
    const FFieldParticles before = *particles;
    EXPECT_FALSE(SpawnParticleEffect(*particles, 99));
    EXPECT_EQ(*particles, before);

    // Slot 40 lies in the middle of the full pool: the next spawn must find the gap wherever it
    // is.
    StopParticleEffect(*particles, 40);
    EXPECT_TRUE(SpawnParticleEffect(*particles, 99));
    EXPECT_EQ(particles->Effects[40].Owner, 99);
}

TEST(FieldParticlesTest, AStoppedSlotIsFree)
{
    const std::unique_ptr<FFieldParticles> particles = MakeParticles();
    ResetParticleEmitters(particles->Emitters, 0);
    particles->Emitters[0].ParticleCount = 2;
    ASSERT_TRUE(SpawnParticleEffect(*particles, 6));
    // The same owner may run several effects; a second spawn takes a new slot and does not replace
    // the first.
    ASSERT_TRUE(SpawnParticleEffect(*particles, 6));
    StopParticleEffect(*particles, 1);
    EXPECT_EQ(particles->Effects[1].Running, 0);
    EXPECT_EQ(particles->Effects[1].Owner, -1);
    EXPECT_EQ(particles->Effects[0].Owner, 6);

    // Slots outside the 64 change nothing.
    const FFieldParticles before = *particles;
    for (const std::int32_t slot : {-1, 64, 1000})
        StopParticleEffect(*particles, slot);
    EXPECT_EQ(*particles, before);
}

// Owner 3 runs slots 0 and 2, owner 4 slot 1; slot 3 of owner 3 has ended. Emitters 0, 1 and 3 have
// particles, emitter 2 has none.
TEST(FieldParticlesTest, StoppingAnOwnerEndsItsEmittersAndMayClearItsParticles)
{
    for (const bool clear : {false, true})
    {
        const std::unique_ptr<FFieldParticles> particles = MakeParticles();
        ResetParticleEmitters(particles->Emitters, 0);
        for (std::size_t j = 0; j < 4; ++j)
        {
            // Emitter 2 gets no particles so that the owner stop can be seen to pass over it and
            // still reach emitter 3 behind it.
            particles->Emitters[j].ParticleCount = j == 2 ? 0 : 2;
            particles->Emitters[j].Delay = 5;
        }
        for (const std::int16_t owner : {3, 4, 3, 3})
            ASSERT_TRUE(SpawnParticleEffect(*particles, owner));
        // Life 20 stands apart from the 1 that clearing writes.
        for (FParticleEffect& effect : particles->Effects)
            for (std::vector<FParticle>& list : effect.Particles)
                for (FParticle& p : list)
                    p.Life = 20;
        StopParticleEffect(*particles, 3);
        // The stop set the owner to -1. Putting 3 back gives a slot that matches the owner but
        // does not run, so the owner alone must not be enough.
        particles->Effects[3].Owner = 3;
        const FParticleEffect other = particles->Effects[1];
        const FParticleEffect ended = particles->Effects[3];

        StopParticleEffectsOf(*particles, 3, clear);
        EXPECT_EQ(particles->Effects[1], other) << clear;
        EXPECT_EQ(particles->Effects[3], ended) << clear;
        for (const std::size_t slot : {0u, 2u})
        {
            const FParticleEffect& effect = particles->Effects[slot];
            EXPECT_EQ(effect.Running, 1);
            EXPECT_EQ(effect.Emitters[0].Delay, 0) << slot;
            EXPECT_EQ(effect.Emitters[1].Delay, 5) << slot; // only the first emitter's delay ends
            for (const std::size_t j : {0u, 1u, 3u})
                EXPECT_EQ(effect.Emitters[j].EmitFrames, 0) << slot << " " << j;
            // Emitters without particles keep the 128 frames from the reset.
            EXPECT_EQ(effect.Emitters[2].EmitFrames, 128) << slot;
            EXPECT_EQ(effect.Emitters[4].EmitFrames, 128) << slot;
            // Clearing does not empty the lists: it cuts the remaining life to 1, and without it
            // the particles live out their 20.
            for (const std::size_t j : {0u, 1u, 3u})
                for (const FParticle& p : effect.Particles[j])
                    EXPECT_EQ(p.Life, clear ? 1 : 20) << slot << " " << j;
        }
    }
}

TEST(FieldParticlesTest, ClearingTheFlagsUndrawsTheParticlesOfRunningEffects)
{
    const std::unique_ptr<FFieldParticles> particles = MakeParticles();
    ResetParticleEmitters(particles->Emitters, 0);
    particles->Emitters[0].ParticleCount = 2;
    // Emitters 1 to 6 have empty lists, so the clearing must go past them to reach emitter 7.
    particles->Emitters[7].ParticleCount = 1;
    ASSERT_TRUE(SpawnParticleEffect(*particles, 1));
    ASSERT_TRUE(SpawnParticleEffect(*particles, 2));
    StopParticleEffect(*particles, 1);
    for (FParticleEffect& effect : particles->Effects)
        for (std::vector<FParticle>& list : effect.Particles)
            for (FParticle& p : list)
                p.Drawn = p.Hidden = 1;

    ClearParticleFlags(*particles);
    for (const std::size_t j : {0u, 7u})
        for (const FParticle& p : particles->Effects[0].Particles[j])
        {
            EXPECT_EQ(p.Drawn, 0) << j;
            EXPECT_EQ(p.Hidden, 1) << j;
        }
    for (const FParticle& p : particles->Effects[1].Particles[0])
        EXPECT_EQ(p.Drawn, 1); // not running: not stepped, not drawn either
}

} // namespace
} // namespace Varnoth
