// The stage layers: which layer entries become the band slots and the plane, the band and plane fields
// taken from an entry and the record (colours by kind, the plane's texture page and CLUT words, its base
// texels and grid), the texture regions of the bands and of the plane's square, and the frame's step (the
// default context of an absent slot, a present slot's context from the one held, the plane's list
// reversed, no primitives without a plane).

#include "core/battledraw/StageLayers.h"

#include "core/battledraw/BattleCamera.h"
#include "core/graphics/TextureKey.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::MakeStageRecord;
using Test::MakeStageRecordBytes;
using Test::WriteStageColour;
using Test::WriteStageI16;
using Test::WriteStageLayer;

// The nine components all differ, so a swapped colour or a swapped component shows up in a
// comparison.
constexpr FStageColour ColourA{10, 20, 30};
constexpr FStageColour ColourB{40, 50, 60};
constexpr FStageColour ColourC{70, 80, 90};

// A layer of the kind whose words all differ from another tag's.
FStageLayer TaggedLayer(std::int16_t kind, std::int16_t tag)
{
    FStageLayer layer;
    layer.L = {tag, 100 + tag, 4000 + tag, 7};
    // Twelve words fit inside the step of 16, so the tags' ranges cannot overlap: tag 0 gives 1 to
    // 12, tag 1 gives 17 to 28, tag 5 gives 81 to 92.
    for (std::size_t k = 0; k < layer.W.size(); ++k)
        layer.W[k] = static_cast<std::int16_t>(16 * tag + static_cast<std::int16_t>(k) + 1);
    // Has to follow the loop, which also fills word 4; set earlier, the kind would be overwritten
    // by the tag pattern.
    layer.W[4] = kind;
    return layer;
}

// The record's colours (with bytes between them that are not read) and plane values around the layers.
FBytes RecordBytes(const std::array<FStageLayer, 6>& layers)
{
    FBytes bytes = MakeStageRecordBytes(3);
    for (std::size_t n = 0; n < layers.size(); ++n)
        WriteStageLayer(bytes, n, layers[n]);
    // The colours start four bytes apart but hold three components each, which leaves 1115, 1119
    // and 1123 free for the filler below.
    WriteStageColour(bytes, 1112, ColourA);
    WriteStageColour(bytes, 1116, ColourB);
    WriteStageColour(bytes, 1120, ColourC);
    // A reader that took the colours as packed triples would pick up 0xEE from 1115 as the second
    // colour's first component and fail the comparisons.
    bytes[1115] = 0xEE;
    bytes[1119] = 0xEE;
    bytes[1123] = 0xEE;
    // The plane test reads these four back, in this order, as ProjectionDistance, TiltFactor,
    // ScrollSpeedX and ScrollSpeedZ. The negative ones also show that the sign survives the
    // reading.
    WriteStageI16(bytes, 1104, 300);
    WriteStageI16(bytes, 1106, -40);
    WriteStageI16(bytes, 1108, 5);
    WriteStageI16(bytes, 1110, -6);
    return bytes;
}

// Checks only the choice of entries. The expected bands and plane are built with the same two
// functions that the next tests check field by field, so a failure here alone points at the scan
// over the six entries.
TEST(StageLayersTest, TheFirstTwoPicturesAndTheFirstPlaneAreTaken)
{
    constexpr int None = -1;
    struct FCase
    {
        const char* Name;
        std::array<std::int16_t, 6> Kinds;
        std::array<int, 2> BandFrom; // entry, or none
        std::array<bool, 2> Fogged;
        int PlaneFrom;
    };
    // In the first case entry 0 (kind 2) fills slot 0 with fog, entry 1 (kind 3) becomes the
    // plane, entry 2 (kind 1) fills slot 1 without fog, and entry 3 finds both slots taken. Slots
    // go by order of appearance, not by kind.
    const FCase cases[] = {
        {"kinds 2, 3, 1, 1", {2, 3, 1, 1, 0, 0}, {0, 2}, {true, false}, 1},
        {"two planes keep the first", {0, 3, 5, 3, 0, 0}, {None, None}, {}, 1},
        {"a third picture is passed over", {1, 1, 2, 0, 0, 0}, {0, 1}, {false, false}, None},
        {"other kinds draw nothing", {0, 4, 5, -1, 6, 7}, {None, None}, {}, None},
        {"the sixth entry counts", {0, 0, 0, 0, 0, 2}, {5, None}, {true, false}, None},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::array<FStageLayer, 6> layers;
        for (std::size_t n = 0; n < layers.size(); ++n)
            layers[n] = TaggedLayer(c.Kinds[n], static_cast<std::int16_t>(n));
        const FBattleStageRecord record = MakeStageRecord(RecordBytes(layers));

        // Slots without a source entry keep their default state here, and the whole struct is
        // compared, so an unused slot must come back as default too.
        FStageLayers expected;
        for (std::size_t slot = 0; slot < 2; ++slot)
            if (c.BandFrom[slot] != None)
            {
                expected.Bands[slot] = MakeBackdropBandFromLayer(
                    layers[static_cast<std::size_t>(c.BandFrom[slot])], c.Fogged[slot], record);
                expected.BandPresent[slot] = true;
            }
        if (c.PlaneFrom != None)
        {
            expected.Plane = BuildHorizonPlane(layers[static_cast<std::size_t>(c.PlaneFrom)], record);
            expected.PlanePresent = true;
        }
        EXPECT_EQ(ReadSceneImageEntries(record), expected);
    }
}

TEST(StageLayersTest, ABandTakesItsEntrysWordsAndItsKindsColours)
{
    // The entry's kind word stays 2 for both calls below, so it is the flag passed in, and not the
    // word, that selects the colours. The fourth long, 44, appears in none of the expected fields.
    FStageLayer layer;
    layer.L = {11, -22, 33000, 44};
    layer.W = {-5, 300, 640, -3, 2, 0x1F3, 481, 1, -7, 200, 50, -60};
    const FBattleStageRecord record = MakeStageRecord(RecordBytes({layer}));

    FBackdropSettings common;
    common.On = 1;
    common.Faded = 0;
    common.TextureX = -5;
    common.TextureY = 300;
    common.Width = 640;
    // Negative words are expected as their unsigned 16-bit values: -3 becomes 65533, and below -7
    // becomes 65529 and -60 becomes 65476.
    common.Height = 65533;
    common.PaletteX = 0x1F3;
    common.PaletteY = 481;
    common.ColourDepth = 1;
    common.TurnFactor = 65529;
    common.Horizon = {11, -22, 33000};
    common.DistanceScale = 50;
    common.DistanceStart = 65476;

    FBackdropSettings fogged = common;
    fogged.ColourA = ColourA;
    fogged.ColourB = ColourB;
    fogged.ColourC = ColourC;
    fogged.GroundScale = 200;
    fogged.Fills = 1;
    // Kind 1: colours all zero but the third colour's blue (the ninth byte), no second point, no fills.
    FBackdropSettings plain = common;
    plain.ColourA = {0, 0, 0};
    plain.ColourB = {0, 0, 0};
    plain.ColourC = {0, 0, 32};
    // The entry still holds 200 in this word; without the flag it is dropped.
    plain.GroundScale = 0;
    plain.Fills = 0;

    EXPECT_EQ(MakeBackdropBandFromLayer(layer, true, record), fogged);
    EXPECT_EQ(MakeBackdropBandFromLayer(layer, false, record), plain);
}

TEST(StageLayersTest, APlaneTakesItsEntrysWordsAndTheRecordsValues)
{
    FStageLayer layer;
    // The second long is 0xFFFF2345 and the third has a large upper half, so a plane that kept
    // more than the low 16 bits would fail the two checks on them below.
    layer.L = {1, 0x12345 - 0x20000, 0x7FFF0001, 0};
    layer.W = {320, 256, 16, -30, 3, 0, 480, 500, 96, 160, 0, 0};
    const FBattleStageRecord record = MakeStageRecord(RecordBytes({layer}));
    const FStageHorizonPlane plane = BuildHorizonPlane(layer, record);

    EXPECT_EQ(plane.ScrollX, 0);
    EXPECT_EQ(plane.ScrollZ, 0);
    EXPECT_EQ(plane.ProjectionDistance, 300);
    EXPECT_EQ(plane.TiltFactor, -40);
    EXPECT_EQ(plane.ScrollSpeedX, 5);
    EXPECT_EQ(plane.ScrollSpeedZ, -6);
    EXPECT_EQ(plane.TileSize, 16);
    EXPECT_EQ(plane.HeightOffset, -30);
    EXPECT_EQ(plane.ThirdDistance, 96);
    EXPECT_EQ(plane.SecondDistance, 160);
    EXPECT_EQ(plane.PlaneHeight, 0x2345); // the low half of l1
    EXPECT_EQ(plane.HorizonDistance, 1);  // and of l2
    // The grid is nine by nine points with x running fastest, centred on the origin: index 9 * r +
    // c lies at ((c - 4) * spacing, 0, (r - 4) * spacing). With word 7 as the spacing of 500,
    // index 41 is r = 4, c = 5, so x = 500 and z = 0.
    EXPECT_EQ(plane.Grid[0], (FShortVector{-2000, 0, -2000}));
    EXPECT_EQ(plane.Grid[8], (FShortVector{2000, 0, -2000}));
    EXPECT_EQ(plane.Grid[40], (FShortVector{0, 0, 0}));
    EXPECT_EQ(plane.Grid[41], (FShortVector{500, 0, 0}));
    EXPECT_EQ(plane.Grid[80], (FShortVector{2000, 0, 2000}));
    EXPECT_EQ(plane.ColourA, ColourA);
    EXPECT_EQ(plane.ColourB, ColourB);
    EXPECT_EQ(plane.ColourC, ColourC);
    // Each component is 255 less ColourA's: 255 - 10, 255 - 20, 255 - 30.
    EXPECT_EQ(plane.ColourD, (FStageColour{245, 235, 225}));
    EXPECT_EQ(plane.ColourE, (FStageColour{0, 0, 0}));

    // A spacing of 10,000 puts the outer points past 16 bits: they keep the low half.
    layer.W[7] = 10000;
    // -4 * 10000 is -40000, and adding 65536 gives 25536.
    EXPECT_EQ(BuildHorizonPlane(layer, record).Grid[0], (FShortVector{25536, 0, 25536}));
}

// The column is x / 64 and the CLUT word is y << 6 with x / 16 in its low six bits. For x = 357
// that gives page 5 with 37 texels left over, and CLUT x 0x1F3 (499) gives 31. Division truncates
// toward zero, so x = -1 stays in column 0 with a base of -1 instead of moving to column 15.
TEST(StageLayersTest, APlanesTexturePageClutAndBaseComeFromItsImageAndClutWords)
{
    struct FCase
    {
        const char* Name;
        std::int16_t ImageX, ImageY, ClutX, ClutY;
        std::uint16_t Texpage, Clut;
        std::int16_t BaseU, BaseV;
    };
    // Bit 0x20 is set in every expected page word. Bit 0x10 stands for row 256 and bit 0x800 for
    // row 512, so row 768 sets both.
    const FCase cases[] = {
        {"page 5 of the lower row", 320, 256, 0, 480, 0x35, 480 << 6, 0, 0},
        {"inside page 5", 357, 506, 0x1F3, 481, 0x35, (481 << 6) | 31, 37, 250},
        {"rows 512 and up set bit 11", 0, 512, 16, 0, 0x820, 1, 0, 0},
        {"page 15, both row bits", 1023, 768, 1008, 1, 0x83F, 63 | 64, 63, 0},
        {"slightly negative", -1, -1, -16, -1, 0x20, 0xFFFF, -1, -1},
        // h = -256 + 255 = -1: both row bits set; -65 / 64 = -1 keeps page bits 15.
        {"a negative row", -65, -256, 0, 0, 0x83F, 0, -1, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageLayer layer;
        layer.W[0] = c.ImageX;
        layer.W[1] = c.ImageY;
        layer.W[5] = c.ClutX;
        layer.W[6] = c.ClutY;
        const FStageHorizonPlane plane = BuildHorizonPlane(layer, MakeStageRecord(MakeStageRecordBytes(1)));
        EXPECT_EQ(plane.Texpage, c.Texpage);
        EXPECT_EQ(plane.Clut, c.Clut);
        EXPECT_EQ(plane.BaseU, c.BaseU);
        EXPECT_EQ(plane.BaseV, c.BaseV);
    }
}

// The region starts at the base texel masked with -R and spans R texels, cut off at 255. For R =
// 16, 37 & -16 is 32 and 250 & -16 is 240, which gives 32 to 47 and 240 to 255. For R = 1000 the
// span would pass the page, so both ends stop at 255.
TEST(StageLayersTest, ThePlanesSquareIsOneRegionInsideItsPage)
{
    const TextureKey page5 = EncodeTextureKey({320, 256, ColourDepthIndex4, 0}, {0, 480});
    const TextureKey page0 = EncodeTextureKey({0, 256, ColourDepthIndex4, 0}, {0, 480});
    struct FCase
    {
        const char* Name;
        std::int16_t ImageX, ImageY, R;
        std::optional<FTextureRegion> Region;
    };
    const FCase cases[] = {
        {"R = 0 adds none", 357, 506, 0, std::nullopt},
        {"a negative R adds none", 357, 506, -16, std::nullopt},
        {"R = 16 rounds the base down", 357, 506, 16, FTextureRegion(page5, 32, 240, 47, 255)},
        {"the box stops at 255", 357, 506, 64, FTextureRegion(page5, 0, 192, 63, 255)},
        {"R = 256 is the page", 357, 506, 256, FTextureRegion(page5, 0, 0, 255, 255)},
        // 37 & -1,000 = 0, 250 & -1,000 = 24.
        {"R past the page", 357, 506, 1000, FTextureRegion(page5, 0, 24, 255, 255)},
        // -3 & -16 = -16: the window's offset byte 240.
        {"a negative base wraps into the page", -3, 256 + 5, 16, FTextureRegion(page0, 240, 0, 255, 15)},
        // 37 & -24 = 32, 250 & -24 = 232.
        {"R = 24 keeps the text's masks", 357, 506, 24, FTextureRegion(page5, 32, 232, 55, 255)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageLayer layer;
        layer.W = {c.ImageX, c.ImageY, c.R, 0, StageLayerHorizonPlane, 0, 480, 100, 0, 0, 0, 0};
        FBattleStageGraphics graphics;
        graphics.Record = MakeStageRecord(RecordBytes({layer}));
        const FStageLayers layers = ReadSceneImageEntries(graphics.Record);
        ASSERT_TRUE(layers.PlanePresent);
        // The upload log is empty, yet the plane's region is still expected: it follows from the
        // plane's own words, unlike the bands' pages in the next test, which are collected with a
        // log.
        const std::vector<FTextureUse> textures = CollectStageLayerTextures(layers, graphics, {});
        if (!c.Region)
        {
            EXPECT_TRUE(textures.empty());
            continue;
        }
        // Stops the case here on a wrong count, since the next line indexes the first element.
        ASSERT_EQ(textures.size(), 1u);
        EXPECT_EQ(textures[0].Region, *c.Region);
    }
}

TEST(StageLayersTest, TexturesListTheBandsPagesInSlotOrderThenThePlanesSquare)
{
    // Band 0 at page 8 (a 64-texel 4-bit strip), band 1 at page 1 (8-bit), the plane at page 5.
    std::array<FStageLayer, 6> layers{};
    layers[0].W = {512, 0, 64, 32, StageLayerPicture, 0, 500, 0, 0, 0, 0, 0};
    // The plane's entry sits between the two pictures on purpose: its region must still come last,
    // so the list cannot simply follow the entry order.
    layers[1].W = {320, 256, 16, 0, StageLayerHorizonPlane, 0, 480, 100, 0, 0, 0, 0};
    layers[2].W = {64, 0, 32, 16, StageLayerColouredPicture, 0, 501, 1, 0, 0, 0, 0};
    FBattleStageGraphics graphics;
    graphics.Record = MakeStageRecord(RecordBytes(layers));
    const FStageLayers stage = ReadSceneImageEntries(graphics.Record);

    const auto entry = [](std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::uint8_t kind)
    {
        FUploadLogEntry e;
        e.Rect = {x, y, w, h};
        e.PixelKind = kind;
        return e;
    };
    // Widths here are in 16-bit units: 64 texels of 4 bits and 32 texels of 8 bits both take 16.
    const std::vector<FUploadLogEntry> log = {entry(512, 0, 16, 32, PixelKindIndex4),
                                              entry(64, 0, 16, 16, PixelKindIndex8)};
    std::vector<FTextureRegion> expected;
    CollectImageTexturePages(stage.Bands[0], FUploadLog(log), expected);
    CollectImageTexturePages(stage.Bands[1], FUploadLog(log), expected);
    // Both bands must give exactly one page, and different ones, or the comparison at the end
    // could not tell the slot order.
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_NE(expected[0], expected[1]);
    // The image starts at column 320, a multiple of 64, and at row 256, so the base is 0, 0 and R
    // = 16 covers texels 0 to 15.
    expected.emplace_back(EncodeTextureKey({320, 256, ColourDepthIndex4, 0}, {0, 480}), 0, 0, 15, 15);

    const std::vector<FTextureUse> textures = CollectStageLayerTextures(stage, graphics, FUploadLog(log));
    std::vector<FTextureRegion> regions;
    for (const FTextureUse& t : textures)
        regions.push_back(t.Region);
    EXPECT_EQ(regions, expected);
}

// A camera 2,000 back along -z and 600 up, looking a little down along +z; its view as the battle builds
// it.
struct FFrameCamera
{
    FShortVector Eye{0, -600, -2000};
    FShortVector Target{0, -300, 0};
    FGeometryState Geometry;

    FFrameCamera()
    {
        Geometry.Transform = LookAtTransform(Eye, Target, {0, 4096, 0});
        // The screen centre is 160, 120, kept in the upper 16 bits of each offset.
        Geometry.ScreenOffsetX = 160 << 16;
        Geometry.ScreenOffsetY = 120 << 16;
        Geometry.ProjectionDistance = 300;
    }
};

// Slot 0 is updated in place from what it held, while slot 1 is reset because its layer is absent.
// The held values set below are there to tell the two apart.
TEST(StageLayersTest, AFramesBandContextsAreMadeFromTheHeldOnesOrDefault)
{
    std::array<FStageLayer, 6> layers{};
    layers[0].L = {0, -200, 8000, 0};
    layers[0].W = {512, 0, 64, 32, StageLayerColouredPicture, 0, 500, 0, 1, 128, 0, 0};
    const FBattleStageRecord record = MakeStageRecord(RecordBytes(layers));
    FStageLayers stage = ReadSceneImageEntries(record);
    ASSERT_TRUE(stage.BandPresent[0]);
    ASSERT_FALSE(stage.BandPresent[1]);
    const FArctangentTable table = Varnoth::Test::MakeTestArctangentTable();
    const FFrameCamera camera;

    FStageLayerDrawing drawing;
    drawing.Bands[0].Zoom = 77; // no fog scale: the held zoom stays
    drawing.Bands[1].Active = 1;
    drawing.Bands[1].Horizon = 55;
    drawing.Primitives.resize(3);
    FBackdropBand expected;
    expected.Zoom = 77;
    // The literal points repeat FFrameCamera's Eye and Target; change them together.
    MakeFoggedSpriteDrawContext(stage.Bands[0], {0, -600, -2000}, {0, -300, 0}, camera.Geometry, table,
                                expected);

    // The second pass starts from the first one's output, so it shows that the context does not
    // drift when it is rebuilt with an unmoved camera.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        BuildStageLayerDrawing(stage, camera.Eye, camera.Target, camera.Geometry, table, drawing);
        EXPECT_EQ(drawing.Bands[0], expected);
        EXPECT_EQ(drawing.Bands[0].Zoom, 77);
        EXPECT_EQ(drawing.Bands[1], FBackdropBand{});
        // No plane: no primitives, every frame.
        EXPECT_TRUE(drawing.Primitives.empty());
    }
}

TEST(StageLayersTest, APlanesPrimitivesAreTheDrawnListReversed)
{
    std::array<FStageLayer, 6> layers{};
    layers[0].L = {0, 0, 20000, 0};
    layers[0].W = {320, 256, 32, -150, StageLayerHorizonPlane, 0, 480, 400, 200, 128, 0, 0};
    FStageLayers stage = ReadSceneImageEntries(MakeStageRecord(RecordBytes(layers)));
    ASSERT_TRUE(stage.PlanePresent);
    const FArctangentTable table = Varnoth::Test::MakeTestArctangentTable();
    const FFrameCamera camera;

    // The copy has to be taken before the stage is drawn: drawing advances the scroll, and both
    // runs must start from 0 to give equal lists and equal planes.
    FStageHorizonPlane plane = stage.Plane;
    std::vector<FStageLayerPrimitive> drawn;
    DrawHorizonPlane(plane, camera.Eye, camera.Target, camera.Geometry, table, drawn);
    std::reverse(drawn.begin(), drawn.end());

    FStageLayerDrawing drawing;
    drawing.Primitives.resize(2);
    BuildStageLayerDrawing(stage, camera.Eye, camera.Target, camera.Geometry, table, drawing);
    EXPECT_EQ(drawing.Primitives, drawn);
    EXPECT_EQ(stage.Plane, plane);
    // One frame adds the record's scroll speeds, 5 and -6, to a scroll that started at 0.
    EXPECT_EQ(stage.Plane.ScrollX, 5);
    EXPECT_EQ(stage.Plane.ScrollZ, -6);
    // Must stop the test on an empty list, because front and back below would be undefined.
    ASSERT_FALSE(drawn.empty());
    // The drawing function emits the all-zero window first and the tile's window last. Reversing
    // the list puts the 32 by 32 window ahead of the primitives that need it and the zero window
    // after them.
    EXPECT_EQ(drawn.front().Command, StageLayerSetTextureWindow);
    EXPECT_EQ(drawn.front().Window, (std::array<std::int16_t, 4>{0, 0, 32, 32}));
    EXPECT_EQ(drawn.back().Command, StageLayerSetTextureWindow);
    EXPECT_EQ(drawn.back().Window, (std::array<std::int16_t, 4>{}));
}

} // namespace
} // namespace Varnoth
