// The particle pass: which particles become quads, their ids, texture words and depths, the picture table's
// bounds, the anchor kinds' scales and the effects' decisions over their lives.

#include "core/field/FieldParticles.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"
#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Picture k: a square of half side 16 + k around (k, -k), its texture points (u, v) = (8k + c, 64 + c)
// for corner c.
FFieldDrawingTables PictureTables()
{
    FFieldDrawingTables tables;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(tables.ParticlePictures.size()); ++k)
    {
        FParticlePicture& picture = tables.ParticlePictures[static_cast<std::size_t>(k)];
        const std::int32_t h = 16 + k;
        picture.Corners = {{{k - h, -k - h}, {k + h, -k - h}, {k - h, -k + h}, {k + h, -k + h}}};
        for (std::int32_t c = 0; c < 4; ++c)
            picture.TexturePoints[static_cast<std::size_t>(c)] = {8 * k + c, 64 + c};
    }
    return tables;
}

// A drawing without a disc over a field state, a view whose derived view 0 is the identity moved to a
// depth, and the frame the pass fills.
struct FParticleScene
{
    explicit FParticleScene(std::int32_t depth = 1000)
        : Drawing(std::make_unique<FFieldDrawing>(PictureTables(), nullptr, nullptr)),
          Frame(std::make_unique<FFieldFrameBuffer>())
    {
        View.DerivedViews[0] = FFixedTransform::Identity();
        View.DerivedViews[0].Translation = {0, 0, depth};
        View.Distance = 256;
    }

    FParticleEffect& Effect(std::size_t slot)
    {
        FParticleEffect& effect = State().Particles.Effects[slot];
        effect.Running = 1;
        effect.Owner = 0;
        return effect;
    }
    // Emitter v of the slot's effect in use with `count` particles, none of them drawn yet; picture 0,
    // sorted by depth at offset 0 (Flags bit 2), unit anchor scale.
    FParticleEmitter& Emitter(std::size_t slot, std::size_t v, std::size_t count = 1)
    {
        FParticleEffect& effect = Effect(slot);
        FParticleEmitter& emitter = effect.Emitters[v];
        emitter.ParticleCount = static_cast<std::int16_t>(count);
        emitter.Flags = 0x04;
        emitter.AnchorScale = 4096;
        effect.Particles[v].assign(count, FParticle{});
        return emitter;
    }
    // Particle j of emitter v, drawn this frame, at the origin with unit scale.
    FParticle& Drawn(std::size_t slot, std::size_t v, std::size_t j)
    {
        FParticle& particle = State().Particles.Effects[slot].Particles[v].at(j);
        particle.Alive = 1;
        particle.Drawn = 1;
        particle.Scale = {4096, 4096, 4096};
        return particle;
    }

    FOptionalError Draw() { return DrawParticles(*Drawing, State(), View, *Frame); }
    FFieldState& State() { return *Field.State; }
    const std::vector<FParticleQuad>& Quads() const { return Frame->ParticleQuads; }

    Support::FFieldStateFixture Field;
    std::unique_ptr<FFieldDrawing> Drawing;
    FFieldView View;
    std::unique_ptr<FFieldFrameBuffer> Frame;
};

TEST(ParticlePassTest, ADrawnParticleBecomesAQuadOfItsPictureColourLifeAndPlace)
{
    FParticleScene scene;
    FParticleEmitter& emitter = scene.Emitter(2, 1, 3);
    emitter.Picture = 5;
    emitter.Flags = 0;                                                      // not sorted: in front
    scene.Drawing->Tables.ParticlePictures[5].Corners[3] = {40000, -40000}; // past 16 bits: the low 16 kept
    // Only the middle particle was drawn by this frame's step.
    FParticle& particle = scene.Drawn(2, 1, 1);
    particle.Life = 17;
    particle.Colour = {200, 100, 7};
    particle.Yaw = 1024; // a quarter turn about the view's z axis
    particle.Scale = {4096, 2048, 8192};
    particle.Position = {40 << 12, -4097, (300 << 12) + 4095}; // 20.12: whole units rounded down
    scene.Drawing->EffectAnchors[2] = {1, 2, 3};

    ASSERT_EQ(scene.Draw(), std::nullopt);
    ASSERT_EQ(scene.Quads().size(), 1u);
    const FParticleQuad& quad = scene.Quads()[0];
    EXPECT_EQ(quad.Id, ((2u * 8 + 1) << 17) + 1);
    EXPECT_EQ(quad.Life, 17);
    EXPECT_EQ(quad.Colour, (std::array<std::uint8_t, 3>{200, 100, 7}));
    EXPECT_EQ(quad.Position, (std::array<std::int32_t, 3>{40, -2, 300}));
    EXPECT_EQ(quad.Depth, 1);
    EXPECT_EQ(quad.Clut, 0x3DD0);
    EXPECT_EQ(quad.Corners, (std::array<FShortVector, 4>{{{-16, -26, 0},
                                                          {26, -26, 0},
                                                          {-16, 16, 0},
                                                          {static_cast<std::int16_t>(40000 - 65536),
                                                           static_cast<std::int16_t>(65536 - 40000), 0}}}));
    EXPECT_EQ(quad.TextureWords,
              (std::array<std::uint32_t, 4>{40 | 64u << 16, 41 | 65u << 16, 42 | 66u << 16, 43 | 67u << 16}));
    // The turn's columns scaled by the particle's own scale; the place is the view's, the particle's and
    // the effect's anchor.
    EXPECT_EQ(quad.Transform.Matrix, (std::array<std::int16_t, 9>{0, -2048, 0, 4096, 0, 0, 0, 0, 8192}));
    EXPECT_EQ(quad.Transform.Translation, (FLongVector{41, 0, 1303}));
}

TEST(ParticlePassTest, IdsAndTexturePageWordsFollowTheEffectTheEmitterAndTheFlagsHighByte)
{
    // The page word is (960, 256) with 4-bit texels; its semi-transparency mode is one past the high
    // byte's low two bits, and neither the flags byte nor the high byte's other bits change it.
    struct FCase
    {
        const char* Name;
        std::size_t Slot, Emitter, Index;
        std::uint8_t Flags, FlagsHigh;
        std::uint32_t Id;
        std::uint16_t Page;
    };
    const FCase cases[] = {
        {"mode 1 (B + F)", 0, 0, 0, 0x04, 0, 0, 0x3F},
        {"mode 2 (B - F)", 0, 7, 3, 0x04, 1, (7u << 17) + 3, 0x5F},
        {"mode 3 (B + F / 4), other flags set", 1, 0, 5, 0xC5, 2, (8u << 17) + 5, 0x7F},
        {"mode 0 (B / 2 + F / 2), the last slot's last emitter", 63, 7, 4095, 0x04, 3, (511u << 17) + 4095,
         0x1F},
        {"the high byte's upper bits ignored", 10, 3, 2, 0x04, 0xFC, (83u << 17) + 2, 0x3F},
    };
    for (const FCase& c : cases)
    {
        FParticleScene scene;
        FParticleEmitter& emitter = scene.Emitter(c.Slot, c.Emitter, c.Index + 1);
        emitter.Flags = c.Flags;
        emitter.FlagsHigh = c.FlagsHigh;
        scene.Drawn(c.Slot, c.Emitter, c.Index);
        ASSERT_EQ(scene.Draw(), std::nullopt) << c.Name;
        ASSERT_EQ(scene.Quads().size(), 1u) << c.Name;
        EXPECT_EQ(scene.Quads()[0].Id, c.Id) << c.Name;
        EXPECT_EQ(scene.Quads()[0].TexturePage, c.Page) << c.Name;
    }
}

TEST(ParticlePassTest, SortedParticlesAreDrawnOnlyInsideTheDepthWindowAndTheOthersInFront)
{
    // A flat picture straight ahead at view depth d averages to d / 4; the depth is the offset
    // ((flags bits 1-2) - 2) x 16 plus a quarter of that.
    struct FCase
    {
        const char* Name;
        std::uint8_t Flags;
        std::int32_t ViewDepth;
        bool Drawn;
        std::int32_t Depth;
    };
    const FCase cases[] = {
        {"bit 1: offset -16, works out to 0", 0x02, 256, false, 0},
        {"bit 1: offset -16, works out to 1", 0x02, 272, true, 1},
        {"bit 2: offset 0, works out to 0", 0x04, 0, false, 0},
        {"bit 2: offset 0, works out to 1", 0x04, 16, true, 1},
        {"bits 1 and 2: offset 16, works out to 4,096", 0x06, 65280, false, 0},
        {"bits 1 and 2: offset 16, works out to 4,095", 0x06, 65264, true, 4095},
        {"neither bit: in front at the depth of 0", 0x00, 0, true, 1},
        {"neither bit: in front at the depth of 4,096", 0x00, 65280, true, 1},
        {"neither bit, the other flags set", 0xF9, 65280, true, 1},
    };
    for (const FCase& c : cases)
    {
        FParticleScene scene(c.ViewDepth);
        scene.Emitter(0, 0).Flags = c.Flags;
        scene.Drawn(0, 0, 0);
        ASSERT_EQ(scene.Draw(), std::nullopt) << c.Name;
        ASSERT_EQ(scene.Quads().size(), c.Drawn ? 1u : 0u) << c.Name;
        if (c.Drawn)
        {
            EXPECT_EQ(scene.Quads()[0].Depth, c.Depth) << c.Name;
        }
    }
}

TEST(ParticlePassTest, APicturePastTheTableFailsForEveryEmitterThatHasParticles)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Picture;
        bool Drawn;        // whether the emitter's particle was drawn this frame
        const char* Error; // null: the pass draws
    };
    const FCase cases[] = {
        {"the last picture", 20, true, nullptr},
        {"one past the table", 21, true,
         "particle effect 5 draws picture 21, past the table the field reads it from"},
        {"a negative picture, with its sign", -1, true,
         "particle effect 5 draws picture -1, past the table the field reads it from"},
        {"checked before the particles are", 21, false,
         "particle effect 5 draws picture 21, past the table the field reads it from"},
    };
    for (const FCase& c : cases)
    {
        FParticleScene scene;
        scene.Emitter(5, 2).Picture = c.Picture;
        if (c.Drawn)
            scene.Drawn(5, 2, 0);
        const FOptionalError error = scene.Draw();
        if (c.Error == nullptr)
        {
            EXPECT_EQ(error, std::nullopt) << c.Name;
            EXPECT_EQ(scene.Quads().size(), 1u) << c.Name;
        }
        else
        {
            ASSERT_TRUE(error) << c.Name;
            EXPECT_EQ(error->What(), c.Error) << c.Name;
        }
    }

    // A picture that nothing draws is not read: an emitter not in use, one without particles, a stopped
    // effect and one that the gear performers show.
    FParticleScene scene;
    scene.Emitter(0, 0).Picture = 300;
    scene.Effect(0).Emitters[0].ParticleCount = 0;
    scene.Emitter(1, 0).Picture = 300;
    scene.Effect(1).Particles[0].clear();
    scene.Emitter(2, 0).Picture = 300;
    scene.Effect(2).Running = 0;
    scene.Emitter(3, 0).Picture = 300;
    scene.Drawing->EffectDecisions[3] = 2;
    EXPECT_EQ(scene.Draw(), std::nullopt);
}

TEST(ParticlePassTest, AnchorKindThreeScalesByTheAnchorScaleBeforeAndAfterTheParticle)
{
    // The view (the identity at depth 1000), a particle 40, -8, 100 from it and an anchor scale of a half:
    // kind 3 takes the view at half size, so the particle lies half as far from it, and draws the picture
    // at a quarter; the other kinds ignore the anchor scale.
    struct FCase
    {
        std::uint8_t Flags;
        std::int16_t Diagonal;
        FLongVector Translation;
    };
    const FCase cases[] = {
        {0x04, 4096, {40, -8, 1100}},
        {0x14, 4096, {40, -8, 1100}},
        {0x24, 4096, {40, -8, 1100}},
        {0x34, 1024, {20, -4, 1050}},
    };
    for (const FCase& c : cases)
    {
        FParticleScene scene;
        FParticleEmitter& emitter = scene.Emitter(0, 0);
        emitter.Flags = c.Flags;
        emitter.AnchorScale = 2048;
        scene.Drawn(0, 0, 0).Position = {40 << 12, -8 << 12, 100 << 12};
        ASSERT_EQ(scene.Draw(), std::nullopt) << int{c.Flags};
        ASSERT_EQ(scene.Quads().size(), 1u) << int{c.Flags};
        const FFixedTransform& t = scene.Quads()[0].Transform;
        EXPECT_EQ(t.Matrix,
                  (std::array<std::int16_t, 9>{c.Diagonal, 0, 0, 0, c.Diagonal, 0, 0, 0, c.Diagonal}))
            << int{c.Flags};
        EXPECT_EQ(t.Translation, c.Translation) << int{c.Flags};
    }
}

TEST(ParticlePassTest, AnEffectIsDecidedOnceWhileItRunsAndForgottenWhenItStops)
{
    FParticleScene scene;
    scene.Emitter(4, 0);
    scene.Drawn(4, 0, 0);
    FFieldDrawing& drawing = *scene.Drawing;
    // An anchor that an earlier frame found.
    drawing.EffectAnchors[4] = {5, 0, 0};

    // Undecided, without gear performers: drawn here; the anchor stays, as nothing finds a new one.
    ASSERT_EQ(scene.Draw(), std::nullopt);
    EXPECT_EQ(drawing.EffectDecisions[4], 1);
    EXPECT_EQ(drawing.EffectAnchors[4], (std::array<std::int32_t, 3>{5, 0, 0}));
    ASSERT_EQ(scene.Quads().size(), 1u);
    EXPECT_EQ(scene.Quads()[0].Transform.Translation.X, 5);

    // Left to the performers: not drawn, and the decision holds frame after frame.
    drawing.EffectDecisions[4] = 2;
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_EQ(scene.Draw(), std::nullopt);
        EXPECT_TRUE(scene.Quads().empty());
        EXPECT_EQ(drawing.EffectDecisions[4], 2);
    }

    // The effect stops: its decision and anchor are forgotten.
    scene.Effect(4).Running = 0;
    ASSERT_EQ(scene.Draw(), std::nullopt);
    EXPECT_EQ(drawing.EffectDecisions[4], 0);
    EXPECT_EQ(drawing.EffectAnchors[4], (std::array<std::int32_t, 3>{0, 0, 0}));

    // An effect that runs again in the slot is decided afresh; with performers that draw no gear for its
    // owner it is drawn here too.
    drawing.EnableGearPerformers(2);
    ASSERT_NE(drawing.GearPerformers, nullptr);
    scene.Effect(4);
    ASSERT_EQ(scene.Draw(), std::nullopt);
    EXPECT_EQ(drawing.EffectDecisions[4], 1);
    ASSERT_EQ(scene.Quads().size(), 1u);
    EXPECT_EQ(scene.Quads()[0].Transform.Translation.X, 0);
}

TEST(ParticlePassTest, NoAnchorIsFoundWithoutAStridingGear)
{
    FParticleScene scene;
    scene.Emitter(0, 3);
    scene.Drawn(0, 3, 0);
    FFieldDrawing& drawing = *scene.Drawing;
    const FParticleEffect& effect = scene.Effect(0);
    EXPECT_FALSE(GearParticleAnchor(drawing, effect, scene.View, *scene.Frame).Found) << "without performers";
    drawing.EnableGearPerformers(1);
    ASSERT_NE(drawing.GearPerformers, nullptr);
    EXPECT_FALSE(GearParticleAnchor(drawing, effect, scene.View, *scene.Frame).Found)
        << "the performers draw no gear for the owner";
    EXPECT_FALSE(GearParticleAnchor(drawing, FParticleEffect{}, scene.View, *scene.Frame).Found)
        << "an effect without an emitter in use";
}

TEST(ParticlePassTest, EachPassStartsFromAnEmptyListAndKeepsItsStorage)
{
    FParticleScene scene;
    scene.Emitter(0, 0, 8);
    for (std::size_t j = 0; j < 8; ++j)
        scene.Drawn(0, 0, j);
    ASSERT_EQ(scene.Draw(), std::nullopt);
    ASSERT_EQ(scene.Quads().size(), 8u);
    const std::size_t capacity = scene.Quads().capacity();

    // Four of the particles were drawn by the next step, the others were not.
    for (std::size_t j = 0; j < 8; j += 2)
        scene.State().Particles.Effects[0].Particles[0][j].Drawn = 0;
    ASSERT_EQ(scene.Draw(), std::nullopt);
    ASSERT_EQ(scene.Quads().size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(scene.Quads()[k].Id, 2 * k + 1);

    // A failing pass leaves nothing of the last frame either.
    scene.Emitter(1, 0).Picture = 21;
    ASSERT_TRUE(scene.Draw());
    ASSERT_EQ(scene.Quads().size(), 4u) << "effect 0's quads of this frame";
    scene.Effect(0).Running = 0;
    ASSERT_TRUE(scene.Draw());
    EXPECT_TRUE(scene.Quads().empty());
    EXPECT_EQ(scene.Quads().capacity(), capacity);
}

} // namespace
} // namespace Varnoth
