/*
 * Checks how a loaded field map is turned into drawable scenery. Most tests describe a small map
 * with the support specs, load it through MakeMap, and compare what BuildSceneryModel returns:
 * lights, one part per bounds entry, one polygon per primitive, and seam entries, or else an error
 * text that names the actor. The steps for lights, actor lighting and single parts are also called
 * directly, so a failure there can be told from one in the whole build. Maps that the fixtures do
 * not produce are filled in or altered by hand. MarkSceneryScreens runs on a finished model and is
 * checked to change nothing but its mark.
 */
#include "core/fielddraw/SceneryModel.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/ScenerySeams.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/fielddraw/SceneryFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FQuad = std::array<FShortVector, 4>;

// Such an actor still takes up an index but gets no bounds entry, so putting it before a placed
// actor shows whether actor and part numbers are kept apart.
Support::FSceneryActorSpec NoModel()
{
    return {.WithoutModel = true};
}

// Takes the model first and the flags second, the reverse of the spec's members and of
// MakeActorDefinition, which takes the flags first.
Support::FSceneryActorSpec Placed(std::uint16_t model, std::uint16_t flags = 0)
{
    return {.Flags = flags, .Model = model};
}

// ASSERT macros need a function returning void, so a failed load is recorded with ADD_FAILURE and
// an empty map is returned. The calling test goes on running with that empty map.
FFieldMap MakeMap(const Support::FSceneryMapSpec& spec)
{
    TResult<FFieldMap> map = Support::MakeSceneryMap(spec);
    if (!map)
    {
        ADD_FAILURE() << "the fixture map does not load: " << map.ErrorText();
        return {};
    }
    return std::move(map).Value();
}

// Handles failure as MakeMap does. After a failure the caller holds an empty model, which is why
// tests assert the number of parts or polygons before indexing them.
FSceneryModel BuildOrFail(const FFieldMap& map)
{
    TResult<FSceneryModel> model = BuildSceneryModel(map);
    if (!model)
    {
        ADD_FAILURE() << "the scenery is not built: " << model.ErrorText();
        return {};
    }
    return std::move(model).Value();
}

// The rectangle's corners in the console's quad order.
FQuad Rectangle(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t z = 0)
{
    // The order goes row by row, not around the edge: Rectangle(0, 0, 80, 60) gives (0,0), (80,0),
    // (0,60), (80,60). Listing the corners around the outline would describe a quad whose edges
    // cross.
    return {{{x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z}}};
}

// The part of EveryKindPart's one primitive of `kind`, with the light-data word given.
Support::FMdlPartSpec OneKindPart(std::uint8_t kind, std::int32_t lightData)
{
    Support::FMdlPartSpec part = Support::EveryKindPart();
    // Drops whole groups and leaves vertices and normals as they were, so the kept primitive's
    // indices still point at the same entries.
    std::erase_if(part.Groups, [&](const Support::FMdlGroupSpec& group) { return group.Kind != kind; });
    part.LightData = lightData;
    return part;
}

// In the light matrix one row is the direction of one light, so a row is compared as a unit.
std::array<std::int16_t, 3> Row(const FFixedTransform& m, int row)
{
    return {m.At(row, 0), m.At(row, 1), m.At(row, 2)};
}

// In the colour matrix one column is the red, green and blue of one light, the counterpart of a
// row in the light matrix.
std::array<std::int16_t, 3> Column(const FFixedTransform& m, int column)
{
    return {m.At(0, column), m.At(1, column), m.At(2, column)};
}

TEST(SceneryModelTests, MapWithoutPlacedModelsGivesAnEmptySceneryWithTheMapsLights)
{
    Support::FSceneryMapSpec unplaced;
    unplaced.Lights[0] = {0, 100, 0, 10, 20, 30};
    unplaced.Ambient = {0x40, 0x80, 0xC0};
    // The second spec has a model and two actors, but neither places it. It must give the same
    // empty scenery as a spec with no actors at all.
    unplaced.Actors = {NoModel(), NoModel()};
    unplaced.Models = {Support::OnePartModel(Support::FlatQuadPart(0, 0, 10, 10, 0, {1, 2, 3}))};
    for (const Support::FSceneryMapSpec& spec : {Support::FSceneryMapSpec{}, unplaced})
    {
        const FFieldMap map = MakeMap(spec);
        ASSERT_TRUE(map.ActorModelBounds.empty());
        const FSceneryModel model = BuildOrFail(map);
        // The map's models are carried over even when no actor places them; only parts, polygons
        // and seams depend on placement.
        EXPECT_EQ(model.Models, map.Models);
        EXPECT_TRUE(model.Parts.empty());
        EXPECT_TRUE(model.Polygons.empty());
        EXPECT_TRUE(model.SeamEntries.empty());
        const FLightSetup lights = BuildFieldLights(map);
        EXPECT_EQ(model.Lights.LightMatrix, lights.LightMatrix);
        EXPECT_EQ(model.Lights.ColourMatrix, lights.ColourMatrix);
        EXPECT_EQ(model.Lights.BackColour, lights.BackColour);
        EXPECT_EQ(model.Screen, FFieldScreen{});
    }
}

// Three lights are made from two records: record 0 fills rows and columns 0 and 2, record 1 fills
// number 1. Colour channels are multiplied by 8, so 16, 32, 64 becomes 128, 256, 512.
TEST(SceneryModelTests, LightsZeroAndTwoComeFromRecordZeroAndLightOneFromRecordOne)
{
    FFieldMap map;
    map.LightRecords[0] = {0, 0, 100, 16, 32, 64};
    map.LightRecords[1] = {-300, 0, 0, 1, 2, 3};
    const FLightSetup lights = BuildFieldLights(map);

    // The rows point towards the lights, against the way they shine, at about length 4,096 (the
    // console's table normalises).
    const std::array<std::int16_t, 3> towardsZero = Row(lights.LightMatrix, 0);
    const std::array<std::int16_t, 3> towardsOne = Row(lights.LightMatrix, 1);
    EXPECT_EQ(towardsZero[0], 0);
    EXPECT_EQ(towardsZero[1], 0);
    // The direction (0, 0, 100) is turned round and scaled to about (0, 0, -4096). Only the long
    // axis gets a tolerance, 32 in 4,096 or under one percent; the zero axes must stay exactly
    // zero.
    EXPECT_NEAR(towardsZero[2], -4096, 32);
    EXPECT_NEAR(towardsOne[0], 4096, 32);
    EXPECT_EQ(towardsOne[1], 0);
    EXPECT_EQ(towardsOne[2], 0);
    EXPECT_EQ(Row(lights.LightMatrix, 2), towardsZero);
    EXPECT_EQ(Column(lights.ColourMatrix, 0), (std::array<std::int16_t, 3>{128, 256, 512}));
    EXPECT_EQ(Column(lights.ColourMatrix, 1), (std::array<std::int16_t, 3>{8, 16, 24}));
    EXPECT_EQ(Column(lights.ColourMatrix, 2), Column(lights.ColourMatrix, 0));

    // Colours times 8 stay 16-bit values.
    map.LightRecords[0] = {0, 0, 0, 0x1001, -1, 0x0FFF};
    // 0x1001 times 8 is 0x8008, which reads as -32760 in a signed 16-bit value. 0x0FFF times 8 is
    // 0x7FF8, the largest product that stays positive. The result wraps and is not clamped.
    EXPECT_EQ(Column(BuildFieldLights(map).ColourMatrix, 0),
              (std::array<std::int16_t, 3>{static_cast<std::int16_t>(-32760), -8, 0x7FF8}));
}

// The product is cut to its low 16 bits and held as an unsigned number in a 32-bit field. 0x1234
// times 16 is 0x12340 and leaves 0x2340; -1 gives 0xFFF0, not -16; 0x1000 wraps to 0.
TEST(SceneryModelTests, BackColourIsTheAmbientTimesSixteenInSixteenBits)
{
    struct FCase
    {
        std::array<std::int16_t, 3> Ambient;
        std::array<std::int32_t, 3> Back;
    };
    const FCase cases[] = {
        {{0, 1, 0x0FFF}, {0, 0x10, 0xFFF0}},
        {{0x1000, 0x1001, 0x1234}, {0, 0x10, 0x2340}},
        {{-1, 0x7FFF, static_cast<std::int16_t>(-0x8000)}, {0xFFF0, 0xFFF0, 0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Ambient[0]);
        FFieldMap map;
        map.AmbientColour = c.Ambient;
        const FLightSetup lights = BuildFieldLights(map);
        EXPECT_EQ(lights.BackColour, c.Back);
        // Multiplying by 16 leaves the low four bits clear, and the cut to 16 bits cannot set them
        // again.
        for (const std::int32_t channel : lights.BackColour)
            EXPECT_EQ(channel & 0xF, 0);
    }
}

TEST(SceneryModelTests, ActorLightingStateHasAZeroLightMatrixAndTheBackColour)
{
    FFieldMap map;
    map.LightRecords = {{{0, 0, 4096, 200, 300, 400}, {4096, 0, 0, 50, 60, 70}}};
    map.AmbientColour = {0x80, 0x100, 0x40};
    const FLightSetup lights = BuildFieldLights(map);
    // Makes sure the map's own lights have directions, so the zero light matrix expected below
    // comes from MakeFieldLightingGeometry and not from an empty input.
    ASSERT_NE(lights.LightMatrix, FFixedTransform{});

    const FGeometryState state = MakeFieldLightingGeometry(lights);
    EXPECT_EQ(state.LightMatrix, FFixedTransform{});
    EXPECT_EQ(state.ColourMatrix, lights.ColourMatrix);
    // 4,096 stands for full strength here, so 0x800, 0x1000 and 0x400 are a half, one and a
    // quarter. The colour 200, 100, 40 used below is therefore lit to 100, 100, 10 for each
    // normal.
    EXPECT_EQ(state.BackColour, (std::array<std::int32_t, 3>{0x800, 0x1000, 0x400}));
    EXPECT_EQ(state.Transform, FFixedTransform{});
    EXPECT_EQ(state.ScreenOffsetX, 0);
    EXPECT_EQ(state.ScreenOffsetY, 0);
    EXPECT_EQ(state.ProjectionDistance, 0);
    EXPECT_EQ(state.FarColour, (std::array<std::int32_t, 3>{}));

    // Whichever way a face looks, only the back colour lights it.
    for (const FShortVector normal : {FShortVector{0, 0, -4096}, FShortVector{-4096, 0, 0}, FShortVector{}})
        EXPECT_EQ(ComputeLitColour(state, normal, {200, 100, 40, 0}), (FRgbCode{100, 100, 10, 0}));
}

// Bits 0 and 1 hold the matrix mode, where 0 and 1 are accepted and 1 makes the part
// camera-aligned. Bits 2 and 3 hold the light mode, where 0 and 2 are accepted and 2 gives draw
// kind 1. Bit 4 gives draw kind 2 unless the part is lit, bit 5 hides it, bit 15 draws it first,
// and bit 14 is refused.
TEST(SceneryModelTests, DefinitionFlagsSetThePartsKindsOrRefuseIt)
{
    struct FCase
    {
        std::uint16_t Flags;
        std::optional<std::string> Fault;
        std::uint8_t DrawKind = 0, CameraAligned = 0, Hidden = 0, DrawnFirst = 0;
    };
    // The order of the checks decides which fault is reported when several apply. 0x4006 has
    // matrix mode 2, light mode 1 and bit 14 set, and must report the matrix mode. 0xBFB9 sets
    // each accepted property at once, with bit 4 also set, and still gets draw kind 1 because
    // lighting wins.
    const FCase cases[] = {
        {0x0000, std::nullopt},
        {0x0001, std::nullopt, 0, 1},
        {0x0002, "matrix mode 2"},
        {0x0003, "matrix mode 3"},
        {0x0004, "light mode 1"},
        {0x0008, std::nullopt, 1},
        {0x000C, "light mode 3"},
        {0x0010, std::nullopt, 2},
        {0x0018, std::nullopt, 1}, // lit before far-vertex sorting
        {0x0020, std::nullopt, 0, 0, 1},
        {0x8000, std::nullopt, 0, 0, 0, 1},
        {0x4000, "the kernel's alternate draw mode"},
        {0x4006, "matrix mode 2"}, // matrix mode first, then light mode, then bit 14
        {0x400C, "light mode 3"},
        {0x3FC0, std::nullopt}, // the bits the scenery does not read
        {0xBFB9, std::nullopt, 1, 1, 1, 1},
    };
    const FActorModelBounds bounds{3, 0, 0, 0, 0, 0, 1};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Flags);
        const TResult<FSceneryPart> part = BuildSceneryPart(Support::MakeActorDefinition(c.Flags, 0), bounds);
        if (c.Fault)
        {
            EXPECT_EQ(part.ErrorText(), *c.Fault);
            // A refused definition has no part to look at, so the checks below are skipped for it.
            continue;
        }
        ASSERT_TRUE(part) << part.ErrorText();
        EXPECT_EQ(part->DrawKind, c.DrawKind);
        EXPECT_EQ(part->CameraAligned, c.CameraAligned);
        EXPECT_EQ(part->Hidden, c.Hidden);
        EXPECT_EQ(part->DrawnFirst, c.DrawnFirst);
    }
}

TEST(SceneryModelTests, PartIsPlacedByTheDefinitionAndBoxedByTheBoundsEntry)
{
    const std::array<std::int16_t, 3> angles = {100, -200, 300};
    // The position words are unsigned in the definition but read as signed 16-bit numbers: 0xFFFB
    // becomes -5 and 0x8000 becomes -32768.
    const FFieldActorDefinition definition = Support::MakeActorDefinition(0, 3, 0xFFFB, 7, 0x8000, angles);
    // The first value is the actor's index and the last four are the centre and the extent. They
    // are all different, so two swapped members would show.
    const FActorModelBounds bounds{9, 0x0105, 0x7800, 1, -2, 3, 41};
    const TResult<FSceneryPart> built = BuildSceneryPart(definition, bounds);
    ASSERT_TRUE(built) << built.ErrorText();
    const FSceneryPart& part = *built;

    EXPECT_EQ(part.ActorIndex, 9);
    EXPECT_EQ(part.ModelIndex, 3);
    EXPECT_EQ(part.Transform.Matrix, MakeRotationMatrixXyz({100, -200, 300}).Matrix);
    EXPECT_EQ(part.Transform.Translation, (FLongVector{-5, 7, -32768}));
    // Placement starts as a copy of Transform, while LocalTransform below starts as the default
    // transform.
    EXPECT_EQ(part.Placement, part.Transform);
    EXPECT_EQ(part.CentreX, 1);
    EXPECT_EQ(part.CentreY, -2);
    EXPECT_EQ(part.CentreZ, 3);
    EXPECT_EQ(part.Extent, 41);
    // The frame's members wait for the scenery pass.
    EXPECT_EQ(part.Attached, 0);
    EXPECT_EQ(part.LocalTransform, FFixedTransform{});
    EXPECT_EQ(part.NeverCulled, 0);
    EXPECT_EQ(part.FlatColour, 0);
    EXPECT_EQ(part.ScreenSurface, 0);
    EXPECT_TRUE(part.ModelVertexPositions.empty());
    EXPECT_EQ(part.FirstPolygon, 0u);
    EXPECT_EQ(part.PolygonCount, 0u);
}

// One bad actor makes the whole build fail, even when good ones come before it, as in the last
// case. The number in the text is the actor's index in the map: with NoModel at 0, the first
// placed actor is reported as 1, although its part would be number 0.
TEST(SceneryModelTests, FaultsNameTheActorAndRefuseTheWholeScenery)
{
    Support::FMdlPartSpec unroomy = Support::FlatQuadPart(0, 0, 10, 10, 0, {100, 100, 100});
    // Zero light data matters only because the case using this part also sets flag 0x0008, which
    // makes the part lit.
    unroomy.LightData = 0;
    // A flat textured triangle of a lit code, shaded without light.
    Support::FMdlPartSpec unlit = OneKindPart(1, 1);
    unlit.Groups[0].Primitives[0].Data[3] = 0x24;

    struct FCase
    {
        Support::FMdlPartSpec Part;
        std::vector<Support::FSceneryActorSpec> Actors;
        std::string Fault;
    };
    const Support::FMdlPartSpec quad = Support::FlatQuadPart(0, 0, 10, 10, 0, {1, 2, 3});
    const std::vector<FCase> cases = {
        {quad, {NoModel(), Placed(0, 0x0002)}, "actor 1: matrix mode 2"},
        {quad, {NoModel(), Placed(0, 0x0004)}, "actor 1: light mode 1"},
        {quad, {NoModel(), Placed(0, 0x4000)}, "actor 1: the kernel's alternate draw mode"},
        {unroomy, {NoModel(), Placed(0, 0x0008)}, "actor 1: relit without room for its light data"},
        {unlit,
         {NoModel(), NoModel(), Placed(0)},
         "actor 2: a lightable textured polygon built without light is drawn modulated by a color nothing "
         "wrote"},
        {quad, {Placed(0), Placed(0), Placed(0, 0x0003)}, "actor 2: matrix mode 3"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Fault);
        Support::FSceneryMapSpec spec;
        spec.Actors = c.Actors;
        spec.Models = {Support::OnePartModel(c.Part)};
        EXPECT_EQ(BuildSceneryModel(MakeMap(spec)).ErrorText(), c.Fault);
    }
}

// A lit part is refused when its light data word is 0 and it has a primitive of lighting mode 1, 2
// or 3. Mode 4 and primitives with no lighting mode pass with 0, and so do parts that are not lit,
// including those with far-vertex sorting.
TEST(SceneryModelTests, OnlyRelitPrimitivesNeedRoomForLightData)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::int32_t LightData;
        std::uint16_t Flags;
        bool Built;
    };
    const FCase cases[] = {
        {"lit flat colour (lighting mode 1)", 8, 0, 0x0008, false},
        {"lit flat triangle (lighting mode 1)", 0, 0, 0x0008, false},
        {"lit flat textured (lighting mode 2)", 9, 0, 0x0008, false},
        {"lit per-vertex colour (lighting mode 3)", 2, 0, 0x0008, false},
        {"lit with room", 8, 1, 0x0008, true},
        {"lit per-vertex textured (lighting mode 4)", 3, 0, 0x0008, true},
        {"lit stored colour (no lighting mode)", 12, 0, 0x0008, true},
        {"lit raw textured quad (no lighting mode)", 13, 0, 0x0008, true},
        {"unlit", 8, 0, 0x0000, true},
        {"far-vertex sorting, unlit", 8, 0, 0x0010, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSceneryMapSpec spec;
        spec.Actors = {Placed(0, c.Flags)};
        spec.Models = {Support::OnePartModel(OneKindPart(c.Kind, c.LightData))};
        const TResult<FSceneryModel> model = BuildSceneryModel(MakeMap(spec));
        if (c.Built)
            EXPECT_TRUE(model) << model.ErrorText();
        else
            EXPECT_EQ(model.ErrorText(), "actor 0: relit without room for its light data");
    }
}

TEST(SceneryModelTests, LitSceneryIsShadedByTheAmbientColourAlone)
{
    Support::FSceneryMapSpec spec;
    spec.Ambient = {0x80, 0x100, 0x40};
    // Both actors place the same model, so the lit and the unlit polygon differ only by the flag.
    // This also shows that lighting one part does not change the colours stored in the shared
    // model.
    spec.Actors = {Placed(0, 0x0008), Placed(0)};
    spec.Models = {Support::OnePartModel(Support::FlatQuadPart(0, 0, 10, 10, 0, {200, 100, 40}))};
    // The first pair of records is all zero and the second holds bright lights. The expected
    // colours are the same for both, so a light direction that reached the faces would break the
    // second round.
    for (const std::array<FFieldLightRecord, 2> lights :
         {std::array<FFieldLightRecord, 2>{},
          std::array<FFieldLightRecord, 2>{{{0, 0, 4096, 4096, 4096, 4096}, {0, 0, -4096, 999, 999, 999}}}})
    {
        spec.Lights = lights;
        const FSceneryModel model = BuildOrFail(MakeMap(spec));
        ASSERT_EQ(model.Polygons.size(), 2u);
        EXPECT_EQ(model.Polygons[0].Shading.LightingMode, MdlLighting::FlatLit);
        EXPECT_EQ((std::array<std::uint8_t, 3>{model.Polygons[0].Shading.Colours[0],
                                               model.Polygons[0].Shading.Colours[1],
                                               model.Polygons[0].Shading.Colours[2]}),
                  (std::array<std::uint8_t, 3>{100, 100, 10}));
        // The unlit part keeps its stored colour.
        EXPECT_EQ((std::array<std::uint8_t, 3>{model.Polygons[1].Shading.Colours[0],
                                               model.Polygons[1].Shading.Colours[1],
                                               model.Polygons[1].Shading.Colours[2]}),
                  (std::array<std::uint8_t, 3>{200, 100, 40}));
    }
}

// The texture words of a polygon: the primitive's own, or the bounds entry's where its flag says so.
TEST(SceneryModelTests, PolygonsTakeTheCarriedOverWordsWherePrimitivesGiveNone)
{
    Support::FMdlPartSpec second = Support::TexturedQuadPart(0, 0, 10, 10, 0, 0, 0, {});
    // This reference points into second.Groups. Use it only before the push_back on second.Groups
    // further down, which may move the groups and leave it dangling.
    Support::FMdlGroupSpec& quads = second.Groups[0];
    quads.Primitives[0].TextureWords.clear();
    quads.Primitives.push_back(
        Support::TexturedQuadPrimitive({0, 1, 2, 3}, {128, 128, 128}, 0x2D, {}, std::nullopt, 0x7FC0));
    quads.Primitives.push_back(
        Support::TexturedQuadPrimitive({0, 1, 2, 3}, {128, 128, 128}, 0x2D, {}, 0x001E, std::nullopt));
    second.Groups.push_back({8, {Support::ColouredPrimitive({0, 1, 2, 3}, {9, 9, 9}, 0x28)}});

    Support::FSceneryMapSpec spec;
    // Placed actors sit at indices 1 and 3, so their parts get numbers 0 and 1. A mix-up of actor
    // index and part index shows in the checks on Parts and PartIndex.
    spec.Actors = {NoModel(), Placed(0), NoModel(), Placed(1)};
    spec.Models = {Support::OnePartModel(Support::TexturedQuadPart(0, 0, 10, 10, 0, 0x0109, 0x1234, {})),
                   Support::OnePartModel(second)};
    const FFieldMap map = MakeMap(spec);
    ASSERT_EQ(map.ActorModelBounds.size(), 2u);
    // The second entry holds the words 0x0109 and 0x1234 of the quad placed before it, and these
    // are what the second model's first primitive must fall back on.
    ASSERT_EQ(map.ActorModelBounds[1].Texpage, 0x0109);
    ASSERT_EQ(map.ActorModelBounds[1].Clut, 0x1234);
    const FSceneryModel model = BuildOrFail(map);

    struct FExpected
    {
        std::uint16_t Part, Primitive;
        FTexturePage Page;
        FClutPosition Clut;
    };
    // Page and CLUT are carried over separately, and a word given by one primitive stays in force
    // for later ones. Primitive 1 gives only CLUT 0x7FC0 and keeps page 0x0109. Primitive 2 gives
    // only page 0x001E and takes CLUT 0x7FC0 from primitive 1, not 0x1234 from the entry.
    const FExpected expected[] = {
        {0, 0, DecodeTexpageWord(0x0109), DecodeClutWord(0x1234)},
        {1, 0, DecodeTexpageWord(0x0109), DecodeClutWord(0x1234)},
        {1, 1, DecodeTexpageWord(0x0109), DecodeClutWord(0x7FC0)},
        {1, 2, DecodeTexpageWord(0x001E), DecodeClutWord(0x7FC0)},
        {1, 3, FTexturePage{0, 0, 0, 0}, FClutPosition{}}, // untextured: nothing of the entry's words
    };
    ASSERT_EQ(model.Polygons.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.Polygons[i].PartIndex, expected[i].Part);
        EXPECT_EQ(model.Polygons[i].PrimitiveIndex, expected[i].Primitive);
        EXPECT_EQ(model.Polygons[i].Page, expected[i].Page);
        EXPECT_EQ(model.Polygons[i].Clut, expected[i].Clut);
    }
    ASSERT_EQ(model.Parts.size(), 2u);
    EXPECT_EQ(model.Parts[0].ActorIndex, 1);
    EXPECT_EQ(model.Parts[1].ActorIndex, 3);
    EXPECT_EQ(model.Parts[1].ModelIndex, 1);
    EXPECT_EQ(model.Parts[0].FirstPolygon, 0u);
    EXPECT_EQ(model.Parts[0].PolygonCount, 1u);
    // The parts' polygons lie one after another in one list: part 0 owns polygon 0, part 1 owns
    // polygons 1 to 4.
    EXPECT_EQ(model.Parts[1].FirstPolygon, 1u);
    EXPECT_EQ(model.Parts[1].PolygonCount, 4u);
}

TEST(SceneryModelTests, EveryPrimitiveKindBecomesOnePolygonWithItsShading)
{
    Support::FSceneryMapSpec spec;
    spec.Actors = {Placed(0), Placed(1)};
    // The first model carries other texture words than EveryKindPart. A primitive that wrongly
    // took the carried-over words would get 0x0109 and 0x1234 in place of its own 0x0123 and
    // 0x4567.
    spec.Models = {Support::OnePartModel(Support::TexturedQuadPart(0, 0, 10, 10, 0, 0x0109, 0x1234, {})),
                   Support::OnePartModel(Support::EveryKindPart())};
    const FFieldMap map = MakeMap(spec);
    const FSceneryModel model = BuildOrFail(map);
    const FMdlPart& part = map.Models[1].front();
    ASSERT_EQ(model.Polygons.size(), 1 + part.Primitives.size());
    // The actor's flags are 0, so the expected shading is computed without light, straight from
    // the loaded part.
    const TResult<std::vector<FMdlShading>> unlit = ShadeMdlPartPrimitives(part, false, FGeometryState{});
    ASSERT_TRUE(unlit) << unlit.ErrorText();
    for (std::size_t i = 0; i < part.Primitives.size(); ++i)
    {
        const FMdlPrimitive& primitive = part.Primitives[i];
        SCOPED_TRACE(static_cast<int>(primitive.Kind));
        // Polygon 0 belongs to the first actor's quad, so primitive i of the second part is
        // polygon 1 + i.
        const FSceneryPolygon& polygon = model.Polygons[1 + i];
        EXPECT_EQ(polygon.PartIndex, 1);
        EXPECT_EQ(polygon.PrimitiveIndex, i);
        EXPECT_EQ(polygon.Shading, (*unlit)[i]);
        if (GetPrimitiveKind(primitive.Kind).Textured == 0)
        {
            EXPECT_EQ(polygon.Page, (FTexturePage{0, 0, 0, 0}));
            EXPECT_EQ(polygon.Clut, FClutPosition{});
        }
        else if (primitive.Kind == 16)
        {
            // Kind 16 gives no words and takes none: its fixed page and CLUT 0.
            EXPECT_EQ(polygon.Page, DecodeTexpageWord(128));
            EXPECT_EQ(polygon.Clut, FClutPosition{});
        }
        else
        {
            EXPECT_EQ(polygon.Page, DecodeTexpageWord(0x0123));
            EXPECT_EQ(polygon.Clut, DecodeClutWord(0x4567));
        }
    }
}

TEST(SceneryModelTests, SeamsAreClosedOverTheFilledParts)
{
    Support::FSceneryMapSpec spec;
    // Two neighbouring quads whose shared edge lies half a unit apart.
    spec.Actors = {Placed(0), {.Model = 1, .Position = {100, 0, 0}}};
    spec.Models = {Support::OnePartModel(Support::FlatQuadPart(0, 0, 100, 100, 0, {1, 2, 3})),
                   Support::OnePartModel(Support::FlatQuadPart(0, 0, 100, 100, 1, {1, 2, 3}))};
    FSceneryModel model = BuildOrFail(MakeMap(spec));
    ASSERT_EQ(model.Parts.size(), 2u);
    const std::vector<FSeamEntry> built = model.SeamEntries;
    EXPECT_FALSE(built.empty());
    // The entries are copied and then cleared, so the second run starts from a model without
    // seams, and the comparison shows that the build stored exactly what CloseScenerySeams
    // returns.
    model.SeamEntries.clear();
    EXPECT_EQ(built, CloseScenerySeams(model));
}

// Bounds entries that the loader would not make: clean faults, never reads past the map.
TEST(SceneryModelTests, BoundsEntriesNamingWhatTheMapLacksAreRefused)
{
    Support::FSceneryMapSpec spec;
    spec.Actors = {Placed(0)};
    spec.Models = {Support::OnePartModel(Support::FlatQuadPart(0, 0, 10, 10, 0, {1, 2, 3}))};
    const FFieldMap loaded = MakeMap(spec);
    ASSERT_EQ(loaded.ActorModelBounds.size(), 1u);

    struct FCase
    {
        std::function<void(FFieldMap&)> Change;
        std::string Fault;
    };
    // The cases cover a bounds entry for an actor with no definition, a definition that places
    // model 5 once its byte 14 is changed, a model without parts, and an empty model list. A model
    // without parts counts as lacking, just like an index past the end.
    const std::vector<FCase> cases = {
        {[](FFieldMap& map) {
             map.ActorModelBounds.push_back({7, 0, 0, 0, 0, 0, 1});
         },
         "actor 7: the map lacks its definition"},
        {[](FFieldMap& map) { map.ActorDefinitions[0].Bytes[14] = 5; },
         "actor 0: places model 5, which the map lacks"},
        {[](FFieldMap& map) { map.Models[0].clear(); }, "actor 0: places model 0, which the map lacks"},
        {[](FFieldMap& map) { map.Models.clear(); }, "actor 0: places model 0, which the map lacks"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Fault);
        // Each case changes its own copy, since a change left in the loaded map would carry over
        // into the next case.
        FFieldMap map = loaded;
        c.Change(map);
        EXPECT_EQ(BuildSceneryModel(map).ErrorText(), c.Fault);
    }
}

// Polygon records name their part and primitive in 16 bits; more of either is refused, not wrapped.
TEST(SceneryModelTests, MorePartsOrPrimitivesThanPolygonsCanNameAreRefused)
{
    FMdlPart triangle;
    triangle.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.Primitives = {FMdlPrimitive{.Kind = 4, .Indices = {0, 1, 2, 0}}};

    FFieldMap manyParts;
    manyParts.ActorDefinitions = {Support::MakeActorDefinition(0, 0)};
    manyParts.Models = {{triangle}};
    // Indices 0 to 65535 name 65,536 parts, so entry 65,537 is the first to be refused. With one
    // triangle each, the parts stay far below the limits on polygons and vertices, so those cannot
    // be the fault reported.
    manyParts.ActorModelBounds.assign(65537, FActorModelBounds{0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(BuildSceneryModel(manyParts).ErrorText(),
              "actor 0: the scenery already holds 65536 parts, as many as its polygons can name");

    FFieldMap manyPrimitives;
    manyPrimitives.ActorDefinitions = {Support::MakeActorDefinition(0, 0)};
    FMdlPart large = triangle;
    large.Primitives.assign(65537, triangle.Primitives[0]);
    manyPrimitives.Models = {{large}};
    manyPrimitives.ActorModelBounds = {FActorModelBounds{0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(BuildSceneryModel(manyPrimitives).ErrorText(),
              "actor 0: model 0 has 65537 primitives, more than the 65536 its polygons can name");
    // Exactly 65,536 primitives must still be accepted, since the last one has index 65535 and
    // fits in 16 bits.
    large.Primitives.resize(65536);
    manyPrimitives.Models = {{large}};
    EXPECT_TRUE(BuildSceneryModel(manyPrimitives));

    // Many actors placing one large model: the whole scenery is bounded too, not only each part.
    manyPrimitives.ActorModelBounds.assign(16, FActorModelBounds{0, 0, 0, 0, 0, 0, 1});
    EXPECT_TRUE(BuildSceneryModel(manyPrimitives));
    manyPrimitives.ActorModelBounds.push_back(FActorModelBounds{0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(BuildSceneryModel(manyPrimitives).ErrorText(),
              "actor 0: the scenery would hold more than 1048576 polygons");

    FFieldMap manyVertices;
    manyVertices.ActorDefinitions = {Support::MakeActorDefinition(0, 0)};
    FMdlPart wide = triangle;
    // 16 copies of 65,535 vertices make 1,048,560, just under the limit, and the seventeenth
    // passes it. Each copy has a single triangle, so the polygon limit plays no part.
    wide.Vertices.resize(65535);
    manyVertices.Models = {{wide}};
    manyVertices.ActorModelBounds.assign(17, FActorModelBounds{0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(BuildSceneryModel(manyVertices).ErrorText(),
              "actor 0: the scenery would hold more than 1048576 vertices");
}

// A part is marked only if its map and actor are a known pair and its shape fits: textured quads
// only, each an upright rectangle, all at one depth, together filling a 4:3 box without gap or
// overlap.
TEST(SceneryModelTests, ScreensAreFlatFourToThreeRectanglesTiledByTexturedQuads)
{
    Support::FMdlPartSpec withTriangle = Support::TexturedQuadsPart({Rectangle(0, 0, 80, 60)});
    // Adds a triangle to a quad that would be marked by itself, so the triangle alone must be the
    // reason for refusal. The morphing part below works the same way with its vertex deltas.
    withTriangle.Groups.push_back(
        {5, {Support::TexturedTrianglePrimitive({0, 1, 2, 0}, 0x25, {}, std::nullopt, std::nullopt)}});
    Support::FMdlPartSpec morphing = Support::TexturedQuadsPart({Rectangle(0, 0, 80, 60)});
    morphing.Mime = Support::FMdlMimeSpec{.VertexDeltas = {{{1, 0, 0, 0}}}, .Resets = {0}};
    Support::FMdlPartSpec empty = Support::TexturedQuadsPart({});
    empty.Vertices = {{0, 0, 0}};
    empty.Normals = std::nullopt;

    struct FCase
    {
        const char* Name;
        std::int32_t Map;
        std::uint16_t Actor;
        Support::FMdlPartSpec Part;
        bool Marked;
    };
    // Refused shapes mostly break one rule. In the gap case the quads cover 40 by 60 plus 40 by
    // 30, or 3,600, of a box of 80 by 60, or 4,800; the overlapping ones add up to 7,200. The last
    // two cases use a good shape with a wrong pair: actor 2 is accepted in map 81 but not in map
    // 4.
    const std::vector<FCase> cases = {
        {"one 4:3 quad", 81, 2, Support::TexturedQuadsPart({Rectangle(0, 0, 80, 60)}), true},
        {"two halves", 514, 27,
         Support::TexturedQuadsPart({Rectangle(0, 0, 40, 60, 5), Rectangle(40, 0, 80, 60, 5)}), true},
        {"four quarters", 4, 14,
         Support::TexturedQuadsPart({Rectangle(-40, -30, 0, 0), Rectangle(0, -30, 40, 0),
                                     Rectangle(-40, 0, 0, 30), Rectangle(0, 0, 40, 30)}),
         true},
        {"corners in another order", 39, 16,
         Support::TexturedQuadsPart({{{{80, 60, 0}, {0, 0, 0}, {0, 60, 0}, {80, 0, 0}}}}), true},
        {"3:4", 81, 3, Support::TexturedQuadsPart({Rectangle(0, 0, 60, 80)}), false},
        {"overlapping quads", 81, 4,
         Support::TexturedQuadsPart({Rectangle(0, 0, 80, 60), Rectangle(0, 0, 40, 60)}), false},
        {"a gap", 81, 4, Support::TexturedQuadsPart({Rectangle(0, 0, 40, 60), Rectangle(40, 0, 80, 30)}),
         false},
        {"not flat", 73, 6,
         Support::TexturedQuadsPart({Rectangle(0, 0, 40, 60, 0), Rectangle(40, 0, 80, 60, 1)}), false},
        {"skewed", 81, 2, Support::TexturedQuadsPart({{{{0, 0, 0}, {80, 0, 0}, {10, 60, 0}, {90, 60, 0}}}}),
         false},
        {"three corners at one x", 81, 2,
         Support::TexturedQuadsPart({{{{0, 0, 0}, {80, 0, 0}, {0, 60, 0}, {0, 60, 0}}}}), false},
        {"no width", 81, 2, Support::TexturedQuadsPart({Rectangle(0, 0, 0, 60)}), false},
        {"a triangle", 81, 2, withTriangle, false},
        {"untextured", 81, 2, Support::FlatQuadPart(0, 0, 80, 60, 0, {1, 2, 3}), false},
        {"vertex-morph data", 81, 2, morphing, false},
        {"no primitives", 81, 2, empty, false},
        {"a map not in the table", 82, 2, Support::TexturedQuadsPart({Rectangle(0, 0, 80, 60)}), false},
        {"another map's actor", 4, 2, Support::TexturedQuadsPart({Rectangle(0, 0, 80, 60)}), false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The part of the table's actor, and the same model on an actor the table does not name.
        Support::FSceneryMapSpec spec;
        // The table's actor has index c.Actor and the second one c.Actor + 10, so the list needs
        // c.Actor + 11 entries. The others place nothing, which makes the two placed actors parts
        // 0 and 1.
        spec.Actors.assign(c.Actor + 11u, NoModel());
        spec.Actors[c.Actor] = Placed(0);
        spec.Actors[c.Actor + 10u] = Placed(0);
        spec.Models = {Support::OnePartModel(c.Part)};
        FSceneryModel model = BuildOrFail(MakeMap(spec));
        ASSERT_EQ(model.Parts.size(), 2u);
        // Copied before marking, as MarkSceneryScreens changes the model in place.
        const FSceneryModel before = model;
        MarkSceneryScreens(c.Map, model);
        EXPECT_EQ(model.Parts[0].ScreenSurface, c.Marked ? 1 : 0);
        EXPECT_EQ(model.Parts[1].ScreenSurface, 0);
        // With the mark set back to 0, the parts must equal the earlier copy in full, which proves
        // that no other member was touched.
        model.Parts[0].ScreenSurface = 0;
        EXPECT_EQ(model.Parts, before.Parts);
        EXPECT_EQ(model.Polygons, before.Polygons);
    }
}

} // namespace
} // namespace Varnoth
