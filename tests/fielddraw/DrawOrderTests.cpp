// The frame's draw order: the depth limit (a sprite part, particle quad or sprite model quad at it drawn,
// one past it or in front of the eye not; scenery polygons and gear entries never dropped), the sky band
// among the scenery's leading drawn-first polygons and its own depth limit, the merge's preference at one
// depth and the later entry first within a source, the gear entries' kinds, and the smallest map's frame
// drawn in its order as a person reviewed it.

#include "core/fielddraw/DrawOrder.h"

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/fielddraw/DrawnField.h"
#include "tests/support/fielddraw/FrameRaster.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A frame whose sources the test fills by depth, over a scenery of a drawn-first part 0 and a part 1
// drawn with the rest, under the far limit given.
struct FOrderScene
{
    explicit FOrderScene(std::uint16_t farLimit = 1000)
    {
        Drawing.Scenery.emplace();
        Drawing.Scenery->Screen.Word12 = farLimit;
        Drawing.Scenery->Parts.resize(2);
        Drawing.Scenery->Parts[0].DrawnFirst = 1;
        Frame->BackdropBand.Active = 0;
    }

    // A scenery polygon at the depth, appended to the scenery's order as its drawing would give it.
    void Scenery(std::uint16_t depth, bool drawnFirst = false)
    {
        FSceneryPolygon polygon;
        polygon.PartIndex = drawnFirst ? 0 : 1;
        Drawing.Scenery->Polygons.push_back(polygon);
        FSceneryPolygonDraw draw;
        draw.Depth = depth;
        draw.Visible = 1;
        FSceneryFrame& output = Frame->SceneryOutput;
        output.DrawOrder.push_back(static_cast<std::uint32_t>(output.PolygonDraws.size()));
        output.PolygonDraws.push_back(draw);
    }
    void SpritePart(std::int32_t depth)
    {
        FFieldSpritePart part;
        part.Quad.Order = depth;
        Frame->SpriteParts.push_back(part);
    }
    void Particle(std::int32_t depth)
    {
        FParticleQuad quad;
        quad.Depth = depth;
        Frame->ParticleQuads.push_back(quad);
    }
    void ModelQuad(std::uint16_t depth, bool drawn = true)
    {
        FChildModelPrimitive primitive;
        primitive.Depth = depth;
        primitive.Visible = drawn ? 1 : 0;
        Frame->SpriteModelOutput.Primitives.push_back(primitive);
    }
    void Gear(std::uint16_t depth, std::uint8_t kind = 0)
    {
        Gears.push_back({.Kind = kind, .Index = 0, .Depth = depth});
    }

    // The order as text: b the band, then s scenery, p sprite parts, q particle quads, g gear entries and
    // m sprite model quads with their indices.
    std::string Order()
    {
        BuildDrawOrder(Drawing, *Frame, Gears);
        std::string text;
        for (const FDrawOrderEntry& entry : Frame->DrawOrder)
        {
            static constexpr char Letters[] = {'s', 'p', 'q', 'b', 'g', 'm'};
            if (!text.empty())
                text += ' ';
            text += entry.Kind < sizeof(Letters) ? Letters[entry.Kind] : '?';
            if (entry.Kind != DrawOrderKind::Backdrop)
                text += std::to_string(entry.Index);
        }
        return text;
    }

    FFieldDrawing Drawing{FFieldDrawingTables{}, nullptr, nullptr};
    std::unique_ptr<FFieldFrameBuffer> Frame = std::make_unique<FFieldFrameBuffer>();
    std::vector<FGearOrderEntry> Gears;
};

TEST(DrawOrderTest, APartAtTheDepthLimitIsDrawnAndOnePastItOrInFrontOfTheEyeIsNot)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t FarLimit;
        std::vector<std::int32_t> Depths;
        std::string Order; // with x for the source's letter
    } const cases[] = {
        {"at, past, below and at 0", 100, {100, 101, 99, 0, -1}, "x0 x2 x3"},
        {"the limit is at most 4,095", 5000, {4095, 4096}, "x0"},
        {"a far limit of 4,095", 4095, {4096, 4095}, "x1"},
        {"a far limit of 4,094", 4094, {4095, 4094}, "x1"},
        {"a far limit of 1", 1, {0, 1, 2}, "x1 x0"},
        {"a far limit of 0 leaves depth 0", 0, {1, 0}, "x1"},
    };
    struct FSource
    {
        char Letter;
        void (*Add)(FOrderScene&, std::int32_t);
    } const sources[] = {
        {'p', [](FOrderScene& scene, std::int32_t depth) { scene.SpritePart(depth); }},
        {'q', [](FOrderScene& scene, std::int32_t depth) { scene.Particle(depth); }},
        // A sprite model quad's depth is 16-bit: "in front of the eye" is one that is not drawn.
        {'m', [](FOrderScene& scene, std::int32_t depth)
         { scene.ModelQuad(static_cast<std::uint16_t>(std::max(depth, 0)), depth >= 0); }},
    };
    for (const FSource& source : sources)
        for (const FCase& c : cases)
        {
            SCOPED_TRACE(std::string(1, source.Letter) + ": " + c.Name);
            FOrderScene scene(c.FarLimit);
            for (const std::int32_t depth : c.Depths)
                source.Add(scene, depth);
            std::string order = c.Order;
            for (char& letter : order)
                if (letter == 'x')
                    letter = source.Letter;
            EXPECT_EQ(scene.Order(), order);
        }
}

TEST(DrawOrderTest, SceneryAndGearEntriesAreNeverDroppedByTheLimit)
{
    FOrderScene scene(100);
    scene.Scenery(4000);
    scene.Scenery(101);
    scene.SpritePart(50);
    scene.Gear(5000);
    scene.Gear(0);
    scene.Gear(65535);
    EXPECT_EQ(scene.Order(), "g2 g0 s0 s1 p0 g1");
}

TEST(DrawOrderTest, TheBandComesBeforeTheFirstDrawnFirstPolygonInFrontOfTheLimit)
{
    struct FPolygon
    {
        std::uint16_t Depth;
        bool DrawnFirst;
    };
    struct FCase
    {
        const char* Name;
        std::uint16_t FarLimit;
        bool Band;
        std::vector<FPolygon> Scenery;
        std::string Order;
    } const cases[] = {
        {"among the drawn-first polygons",
         1000,
         true,
         {{1000, true}, {999, true}, {500, true}, {800, false}},
         "s0 b s1 s2 s3"},
        {"after them when none lies in front",
         1000,
         true,
         {{1000, true}, {1200, true}, {10, false}},
         "s0 s1 b s2"},
        {"first without drawn-first polygons", 1000, true, {{500, false}, {999, true}}, "b s0 s1"},
        {"not at all while off", 1000, false, {{1000, true}, {999, true}}, "s0 s1"},
        {"not at all under a far limit of 0", 0, true, {{0, true}}, "s0"},
        {"in front of 4,095 under a far limit past it", 5000, true, {{4095, true}, {4094, true}}, "s0 b s1"},
        {"alone", 1000, true, {}, "b"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FOrderScene scene(c.FarLimit);
        scene.Frame->BackdropBand.Active = c.Band ? 1 : 0;
        for (const FPolygon& polygon : c.Scenery)
            scene.Scenery(polygon.Depth, polygon.DrawnFirst);
        EXPECT_EQ(scene.Order(), c.Order);
        EXPECT_EQ(scene.Frame->BackdropBand.Active, c.Band && c.FarLimit != 0 ? 1 : 0);
        EXPECT_EQ(scene.Frame->BackdropBand.DepthLimit, std::min<std::int32_t>(c.FarLimit, 4095) - 1);
    }
}

TEST(DrawOrderTest, AtOneDepthGearsComeBeforeParticlesSpritePartsModelQuadsAndScenery)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint16_t> Gears;
        std::vector<std::int32_t> Particles;
        std::vector<std::int32_t> SpriteParts;
        std::vector<std::uint16_t> ModelQuads;
        std::vector<std::uint16_t> Scenery;
        std::string Order;
    } const cases[] = {
        {"all five", {10}, {10}, {10}, {10}, {10}, "g0 q0 p0 m0 s0"},
        {"a gear entry before a particle quad", {10}, {10}, {}, {}, {}, "g0 q0"},
        {"a particle quad before a sprite part", {}, {10}, {10}, {}, {}, "q0 p0"},
        {"a sprite part before a sprite model quad", {}, {}, {10}, {10}, {}, "p0 m0"},
        {"a sprite model quad before scenery", {}, {}, {}, {10}, {10}, "m0 s0"},
        {"a sprite part before scenery", {}, {}, {10}, {}, {10}, "p0 s0"},
        {"deeper first whatever the source", {10}, {}, {11}, {}, {12}, "s0 p0 g0"},
        {"the later entry first within a source", {}, {}, {10, 10, 11}, {}, {}, "p2 p1 p0"},
        {"the later gear entry first", {10, 10}, {}, {}, {}, {}, "g1 g0"},
        {"the later model quad first", {}, {}, {}, {3, 3}, {}, "m1 m0"},
        {"the scenery in its own order", {}, {}, {}, {}, {10, 10}, "s0 s1"},
        {"interleaved", {5}, {9, 2}, {7, 5}, {5}, {8, 5, 5}, "q0 s0 p0 g0 p1 m0 s1 s2 q1"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FOrderScene scene;
        for (const std::uint16_t depth : c.Gears)
            scene.Gear(depth);
        for (const std::int32_t depth : c.Particles)
            scene.Particle(depth);
        for (const std::int32_t depth : c.SpriteParts)
            scene.SpritePart(depth);
        for (const std::uint16_t depth : c.ModelQuads)
            scene.ModelQuad(depth);
        for (const std::uint16_t depth : c.Scenery)
            scene.Scenery(depth);
        EXPECT_EQ(scene.Order(), c.Order);
    }
}

TEST(DrawOrderTest, GearEntriesCarryTheirOwnKindAndTheRestNone)
{
    FOrderScene scene;
    scene.Gear(30, 7);
    scene.Gear(20, 2);
    scene.SpritePart(25);
    scene.Scenery(10);
    ASSERT_EQ(scene.Order(), "g0 p0 g1 s0");
    const std::vector<FDrawOrderEntry> expected{{0, DrawOrderKind::GearModel, 7},
                                                {0, DrawOrderKind::SpritePart, 0},
                                                {1, DrawOrderKind::GearModel, 2},
                                                {0, DrawOrderKind::Scenery, 0}};
    EXPECT_EQ(scene.Frame->DrawOrder, expected);
    // The frame's own draw list holds no gear entries yet.
    BuildDrawOrder(scene.Drawing, *scene.Frame);
    EXPECT_EQ(scene.Frame->DrawOrder.size(), 2u);
}

// ---------------------------------------------------------------------------------------------------------
// The smallest map's frame

constexpr std::uint16_t Rgb15(int red, int green, int blue) noexcept
{
    return static_cast<std::uint16_t>((red & 31) | ((green & 31) << 5) | ((blue & 31) << 10));
}

// A 4-bit picture of width x height texels at unit (x, y), texel (u, v) from the function, and its
// palette of 16 colours at (paletteX, paletteY).
template <class FTexel>
void UploadPicture(FVram& vram, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   const FTexel& texel, std::int32_t paletteX, std::int32_t paletteY,
                   const std::vector<std::uint16_t>& palette)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width / 4);
    image.Height = static_cast<std::int16_t>(height);
    for (std::int32_t v = 0; v < height; ++v)
        for (std::int32_t u = 0; u < width; u += 4)
        {
            std::uint16_t unit = 0;
            for (std::int32_t k = 0; k < 4; ++k)
                unit = static_cast<std::uint16_t>(unit | ((texel(u + k, v) & 15) << (4 * k)));
            image.Units.push_back(unit);
        }
    vram.Upload(image);
    FVramImage colours;
    colours.X = static_cast<std::uint16_t>(paletteX);
    colours.Y = static_cast<std::uint16_t>(paletteY);
    colours.Width = 16;
    colours.Height = 1;
    colours.Units = palette;
    colours.Units.resize(16);
    vram.Upload(colours);
}

// The walker's page and palette in the picture: a figure of 16 x 32 texels at (0, 0) of page x 320.
constexpr std::uint16_t WalkerTexpage = 0x0005;
constexpr std::uint16_t WalkerClut = 481 << 6;

// What the map's images and the system images would hold: the wall's bricks, the walker's figure (head,
// red shirt, arms, blue trousers) and the shadow's disc at the shadow's own place (the 16 x 16 texels at
// (0, 224) of page 0x5A through the palette at (256, 243), subtracted where its colour has the
// semi-transparency bit).
void UploadFrameTextures(FVram& vram)
{
    UploadPicture(vram, 256, 0, 64, 64,
                  [](std::int32_t u, std::int32_t v)
                  {
                      const std::int32_t row = v / 8;
                      const std::int32_t shifted = u + (row % 2) * 8;
                      if (v % 8 == 7 || shifted % 16 == 15)
                          return 1;
                      return (row * 3 + shifted / 16) % 2 == 0 ? 2 : 3;
                  },
                  0, 480, {0, Rgb15(20, 20, 18), Rgb15(22, 9, 6), Rgb15(17, 7, 5)});
    UploadPicture(vram, 320, 0, 16, 32,
                  [](std::int32_t u, std::int32_t v)
                  {
                      if (v < 9)
                          return (u - 8) * (u - 8) + (v - 5) * (v - 5) <= 14 ? (v < 3 ? 4 : 1) : 0;
                      if (v < 20)
                          return u >= 4 && u < 12 ? 2 : (u >= 2 && u < 14 && v < 17 ? 1 : 0);
                      return (u >= 4 && u < 7) || (u >= 9 && u < 12) ? 3 : 0;
                  },
                  0, 481, {0, Rgb15(28, 22, 16), Rgb15(26, 6, 6), Rgb15(6, 8, 24), Rgb15(10, 6, 3)});
    UploadPicture(vram, 640, 256 + 224, 16, 16,
                  [](std::int32_t u, std::int32_t v)
                  { return (2 * u - 15) * (2 * u - 15) + (2 * v - 15) * (2 * v - 15) <= 225 ? 1 : 0; },
                  256, 243, {0, static_cast<std::uint16_t>(Rgb15(10, 10, 10) | 0x8000)});
}

TEST(DrawOrderTest, TheSmallestMapsFrameInItsDrawOrderMatchesItsReviewedPicture)
{
    auto field = Support::RunningDrawnField(Support::MakeSmallestMapWithSceneryArchive());
    // The walker at twice its size, its figure's corners four units a texel, so that a person can see the
    // sprite and its shadow.
    FSprite* sprite = field->Session().ActorModels->SpriteOf(0);
    ASSERT_NE(sprite, nullptr);
    FSpritePart figure;
    figure.X = -8;
    figure.Y = -32;
    figure.Width = 16;
    figure.Height = 32;
    figure.Texpage = WalkerTexpage;
    figure.Clut = WalkerClut;
    figure.Colour = 0x2C808080;
    Support::GiveSpritePart(*sprite, figure);
    sprite->BuildFlags |= 2u << SpriteBuildFlags::OffsetShiftShift;
    for (std::int32_t k = 0; k < 3; ++k)
        field->State().ActorScripts[0].SetScale(k, 8192);
    field->State().Screen.ClearColour = {24, 32, 56};
    ASSERT_EQ(field->Draw(), std::nullopt);

    // The floor first (its part is drawn first), then the wall behind the walker, the walker's shadow on
    // the floor and the walker.
    const FFieldFrameBuffer& frame = *field->Frame;
    ASSERT_EQ(frame.SpriteInstances.size(), 2u);
    EXPECT_EQ(frame.SpriteInstances[0].InstanceId, 0u);
    EXPECT_EQ(frame.SpriteInstances[1].InstanceId, 7u);
    const std::vector<FDrawOrderEntry> order{{1, DrawOrderKind::Scenery, 0},
                                             {0, DrawOrderKind::Scenery, 0},
                                             {1, DrawOrderKind::SpritePart, 0},
                                             {0, DrawOrderKind::SpritePart, 0}};
    EXPECT_EQ(frame.DrawOrder, order);

    FVram& vram = field->Drawing->Vram;
    UploadFrameTextures(vram);
    Support::FSoftwareRasteriser raster(320, 240);
    raster.Clear(Rgb15(frame.ClearColour[0] >> 3, frame.ClearColour[1] >> 3, frame.ClearColour[2] >> 3));
    Support::RasteriseFrame(frame, *field->Drawing->Scenery, vram, raster);
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "smallest-map-frame.png",
        "smallest-map-frame", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
