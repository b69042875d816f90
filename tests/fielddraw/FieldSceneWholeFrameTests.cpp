// The field scene's builders together: a frame buffer holding every kind of element (scenery with a seam,
// gears, sprites, particle quads, a sprite model, the backdrop and the screen wave) becomes arrays whose
// every index holds, in each sorting, with every draw-order entry drawn.

#include "core/fielddraw/FieldScene.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Varnoth
{
namespace
{

using namespace Test;

struct FWholeScene
{
    FSceneryModel Scenery = MakeSceneFixtureScenery();
    FSceneFixtureGears Gears = MakeSceneFixtureGears();
    FFieldSceneStatic Static;
    FFieldFrameBuffer Previous;
    FFieldFrameBuffer Current;

    FWholeScene()
    {
        Static.GearHash = SceneFixtureGearHash;
        BuildFieldSceneStaticArrays(Static, Scenery);
        AppendFieldGearPieces(Static, Gears.Pieces);
        FinishFieldSceneStatic(Static, Scenery, {});
        Previous = Frame(10, 0);
        Current = Frame(11, 4);
    }

    // Everything moved by `step` units to the right.
    FFieldFrameBuffer Frame(std::uint32_t id, std::int32_t step) const
    {
        FFieldFrameBuffer frame = MakeSceneFixtureFrame(Scenery, id, &Gears);
        frame.SpriteInstances = {MakeSceneFixtureAnchor(1, {step, 0, 800}, false),
                                 MakeSceneFixtureAnchor(2, {step, 40, 800}, true)};
        frame.SpriteParts = {MakeSceneFixtureSprite(0, {step, 0, 800}, 30),
                             MakeSceneFixtureSprite(1, {step, 40, 800}, 31)};
        frame.ParticleQuads = {MakeSceneFixtureParticleQuad(7, static_cast<std::uint16_t>(20 - step / 4),
                                                            {step, -20, 700})};
        frame.SpriteModelOutput.Objects = {MakeSceneFixtureModelObject({step, 10, 600})};
        frame.SpriteModelOutput.Primitives = {MakeSceneFixtureModelPolygon(0, 5, 13)};
        frame.GearModels.ClothTransforms = {FClothTransformEntry{.SlotId = 0, .FloatTransform = {}}};
        frame.GearModels.ClothTriangles = {
            MakeSceneFixtureClothTriangle(0, {1, 2, 3}, {FShortVector{0, 0, 0}, {8, 0, 0}, {0, 8, 0}})};
        frame.BackdropBand = MakeSceneFixtureBackdrop();
        SetSceneFixtureWave(frame, step, 0, 56 * 14);
        // Back to front: the backdrop, the scenery, the gears, the model, the quad, the sprites (the near
        // sprite's layer below 2, so it comes after the wave).
        frame.DrawOrder.insert(frame.DrawOrder.begin(), FDrawOrderEntry{0, DrawOrderKind::Backdrop, 0});
        frame.DrawOrder.push_back({0, DrawOrderKind::GearModel, ModelDrawKind::Primitive});
        frame.DrawOrder.push_back({1, DrawOrderKind::GearModel, ModelDrawKind::Primitive});
        frame.DrawOrder.push_back({0, DrawOrderKind::GearModel, ModelDrawKind::ClothTriangle});
        frame.DrawOrder.push_back({0, DrawOrderKind::SpriteModelQuad, 0});
        frame.DrawOrder.push_back({0, DrawOrderKind::ParticleQuad, 0});
        frame.DrawOrder.push_back({0, DrawOrderKind::SpritePart, 0});
        frame.SpriteParts[1].Quad.Order = 1;
        frame.DrawOrder.push_back({1, DrawOrderKind::SpritePart, 0});
        return frame;
    }
};

// Every index of the order leads inside its array.
void ExpectIndicesHold(const FFieldSceneStatic& scene, const FFieldSceneFrame& frame)
{
    const std::size_t corners = scene.Corners.size() + frame.DynamicCorners.size();
    const std::size_t polygons = scene.Polygons.size() + frame.DynamicPolygons.size();
    EXPECT_EQ(frame.Colors.size(), polygons);
    for (const std::uint32_t index : frame.Order)
    {
        ASSERT_LT(index, corners);
        const FFieldCorner& corner = index < scene.Corners.size()
                                         ? scene.Corners[index]
                                         : frame.DynamicCorners[index - scene.Corners.size()];
        EXPECT_LT(static_cast<std::size_t>(corner.Polygon), polygons);
        EXPECT_LE(static_cast<std::size_t>(corner.Object) * 3 + 3, frame.Objects.size());
    }
    for (const FFieldSceneDrawPass& pass : frame.DrawPasses)
        EXPECT_LE(pass.First + pass.Count, frame.Order.size());
}

TEST(FieldSceneWholeFrame, EveryElementIsDrawnWithEveryIndexInsideItsArrayInEachSorting)
{
    const FWholeScene scene;
    for (const std::uint8_t sorting : {FieldSorting::PaintersOrder, FieldSorting::PerPixel, FieldSorting::SceneryToo})
    {
        SCOPED_TRACE(static_cast<int>(sorting));
        FFieldSceneFrame frame;
        const FFieldSceneSettings settings{.Sorting = sorting};
        ASSERT_TRUE(BuildFieldSceneFrame(scene.Scenery, scene.Current, &scene.Previous, 0.5f, scene.Static,
                                         settings, frame, nullptr));
        EXPECT_TRUE(frame.GearsMatch);
        EXPECT_EQ(frame.DroppedTriangles, 0u);
        ExpectIndicesHold(scene.Static, frame);
        EXPECT_TRUE(frame.HasWave);
        EXPECT_EQ(frame.WaveGrid.size(), 280u * 6);
        EXPECT_EQ(frame.WideWaveGrid.size(), 56u * 14 * 6);
        EXPECT_GT(frame.WaveBeforePasses, 0);
        EXPECT_LT(static_cast<std::size_t>(frame.WaveBeforePasses), frame.DrawPasses.size());
        EXPECT_EQ(frame.SpriteCorners.size(), 2u);
        EXPECT_GT(frame.BackdropCornerCount, 0);

        // Each drawn element's corners appear in the order: count the triangles the order draws of each
        // (a corner index may be drawn twice, by a depth pass and a colour pass).
        std::vector<std::uint8_t> drawn(scene.Static.Corners.size() + frame.DynamicCorners.size());
        for (const FFieldSceneDrawPass& pass : frame.DrawPasses)
            for (std::uint32_t i = pass.First; i < pass.First + pass.Count; ++i)
                drawn[frame.Order[i]] = 1;
        const std::size_t base = scene.Static.Corners.size();
        for (const std::int32_t first : frame.SpriteCorners)
            EXPECT_EQ(drawn[base + static_cast<std::size_t>(first)], 1) << "sprite at " << first;
        EXPECT_EQ(drawn[base + static_cast<std::size_t>(frame.QuadsFirstCorner)], 1);
        EXPECT_EQ(drawn[base + static_cast<std::size_t>(frame.ModelPolygonCorners[0])], 1);
        EXPECT_EQ(drawn[base + static_cast<std::size_t>(frame.BackdropFirstCorner)], 1);
        EXPECT_EQ(drawn[static_cast<std::size_t>(frame.FirstDynamicCornerIndex)], 1);
        // The scenery's corners (the semi-transparent untextured triangle included) and the gear pieces'.
        for (std::size_t polygon = 0; polygon + 1 < scene.Static.FirstCorners.size(); ++polygon)
        {
            const std::int32_t first = frame.ReplacedStatic.empty() || frame.ReplacedStatic[polygon] < 0
                                           ? scene.Static.FirstCorners[polygon]
                                           : static_cast<std::int32_t>(base) + frame.ReplacedStatic[polygon];
            EXPECT_EQ(drawn[static_cast<std::size_t>(first)], 1) << "static polygon " << polygon;
        }
    }
}

TEST(FieldSceneWholeFrame, ABrokenFrameBufferLosesOnlyWhatItBreaks)
{
    FWholeScene scene;
    // The frame buffer lists fewer scenery objects than the scenery has, a sprite on a missing anchor, a
    // draw-order entry past every list and gear pieces the static arrays do not know.
    scene.Current.SceneryOutput.PartViews.pop_back();
    scene.Current.SpriteParts[0].Instance = 9;
    scene.Current.DrawOrder.push_back({1000, DrawOrderKind::Scenery, 0});
    scene.Current.DrawOrder.push_back({1000, DrawOrderKind::SpritePart, 0});
    scene.Current.DrawOrder.push_back({1000, DrawOrderKind::GearModel, ModelDrawKind::ClothTriangle});
    FFieldSceneFrame frame;
    ASSERT_TRUE(BuildFieldSceneFrame(scene.Scenery, scene.Current, &scene.Previous, 0.5f, scene.Static, {}, frame,
                                     nullptr));
    ExpectIndicesHold(scene.Static, frame);
    EXPECT_EQ(frame.SpriteCorners[0], -1);
    EXPECT_GE(frame.SpriteCorners[1], 0);
}

} // namespace
} // namespace Varnoth
