// The heavy drawn map of the test support, which the field frame benchmark times: that it is as busy as it
// claims once it runs (the scenery, the field's own sprites with their spawned children, the particles, the
// line scrolls, the windows and their portrait, the gear performers and the party's look copies), and that a
// session that is only stepped goes through the same states as one whose frames are drawn, which the
// benchmark's ratio of the two relies on.

#include "tests/support/fielddraw/HeavyDrawnMap.h"

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/graphics/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Past the entry's fade, the four windows' opening and the particles' first births one a frame, into
// the particles' steady cycle.
constexpr int RunUpFrames = 100;
constexpr std::uint16_t RightButton = 0x2000; // the game's pad word

TEST(HeavyDrawnMapTest, RunsAsBusyAsItClaimsAndAStepOnlyTwinKeepsTheSameState)
{
    Support::FHeavyDrawnField drawn;
    Support::FHeavyDrawnField stepped;
    ASSERT_EQ(drawn.Enter(), std::nullopt);
    ASSERT_EQ(stepped.Enter(), std::nullopt);
    ASSERT_TRUE(drawn.Drawing->Scenery.has_value());
    EXPECT_EQ(drawn.Drawing->Scenery->Parts.size(), std::size_t{Support::HeavyDrawnMapSceneryParts});
    EXPECT_EQ(drawn.Drawing->Scenery->Polygons.size(), std::size_t{Support::HeavyDrawnMapSceneryPolygons});

    FFieldFrameBuffer frame;
    for (int f = 0; f < RunUpFrames; ++f)
    {
        ASSERT_EQ(drawn.Draw(drawn.Samples(RightButton), frame), std::nullopt) << f;
        ASSERT_EQ(stepped.Step(stepped.Samples(RightButton)), std::nullopt) << f;
        drawn.AfterStep();
        stepped.AfterStep();
    }
    ASSERT_EQ(drawn.Session().Phase, EFieldPhase::Running);

    const Support::FHeavyDrawnFieldCounts counts = Support::CountHeavyDrawnField(drawn.Session());
    EXPECT_EQ(counts.OpenWindows, 4);
    EXPECT_GT(counts.SpawnedChildren, 0);
    EXPECT_EQ(counts.RunningEffects, Support::HeavyDrawnMapParticleEffects);
    // A particle is undrawn in the frame it dies and in the frame it is born again, so that at most two of
    // an emitter's 32 (born a frame apart) are undrawn at once.
    EXPECT_GE(counts.DrawnParticles, Support::HeavyDrawnMapParticleEffects * ParticleEmittersPerEffect *
                                         (Support::HeavyDrawnMapParticlesPerEmitter - 2));
    EXPECT_EQ(counts.LineScrolls, Support::HeavyDrawnMapLineScrolls);
    // Every row of every scroll is copied, in one piece or in two.
    EXPECT_GE(counts.LineScrollCopies,
              Support::HeavyDrawnMapLineScrolls * Support::HeavyDrawnMapLineScrollRows);
    EXPECT_GT(counts.OnScreenSpriteActors, 0);
    // The windows asked for face 0, whose portrait the drawing loaded from the disc's files.
    EXPECT_NE(drawn.Drawing->PortraitStamps, (std::array<std::uint32_t, 3>{}));

    // The eight gear walkers are drawn as their gears, in slots 10 to 17 of the frame's gear model list and
    // not as sprites; the leader and character 1 show look copies.
    const Support::FHeavyDrawnFrameCounts drawnCounts = Support::CountHeavyDrawnFrame(*drawn.Drawing);
    EXPECT_EQ(drawnCounts.GearPerformers, Support::HeavyDrawnMapGearPerformers);
    EXPECT_EQ(drawnCounts.LookCopies, Support::HeavyDrawnMapLookCopies);
    for (std::int32_t k = 0; k < Support::HeavyDrawnMapGearPerformers; ++k)
    {
        const std::int32_t walker = Support::HeavyDrawnMapGearWalker(k);
        EXPECT_EQ(drawn.Drawing->GearPerformers->SlotIdOf(walker), 10 + k) << walker;
        EXPECT_TRUE(std::none_of(frame.SpriteInstances.begin(), frame.SpriteInstances.end(),
                                 [walker](const FSpriteInstance& instance) {
                                     return instance.Shadow == 0 &&
                                            instance.InstanceId / 8 == std::uint32_t(walker);
                                 }))
            << walker;
    }

    // The heavy map's actors are the field's own sprites: four parts a frame, of the walker's file or the
    // party's.
    for (std::int32_t a = 0; a < Support::HeavyMapActors; ++a)
    {
        const FSprite* sprite = drawn.Session().ActorModels->SpriteOf(a);
        ASSERT_NE(sprite, nullptr) << a;
        EXPECT_EQ(sprite->BuiltParts(), 4) << a;
    }

    EXPECT_EQ(Support::FirstFieldStateDifference(drawn.State(), stepped.State()), std::nullopt);
}

} // namespace
} // namespace Varnoth
