// The sprites' child models: one model per file, offset and override flag (and place, with the flag), the
// override page bits on textured primitives only, the refusal of a model whose first textured primitive
// would take its page or CLUT from the model drawn before it, the reader's and the shading's errors behind
// the model's offset; and their drawing: the object and primitive entries, the visibility under both
// culling settings with the far limit, and the fog that only the flat textured kinds take.

#include "core/fielddraw/SpriteChildModels.h"

#include "core/graphics/SpriteFile.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/graphics/MdlWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint32_t ModelOffset = 8; // the bytes before the model in every test file

// A sprite file whose bytes hold eight bytes and then the part.
FSpriteFile FileWith(const Support::FMdlPartSpec& part)
{
    FSpriteFile file;
    file.Bytes.assign(ModelOffset, 0xEE);
    const FBytes bytes = Support::WriteMdlPart(part);
    file.Bytes.insert(file.Bytes.end(), bytes.begin(), bytes.end());
    return file;
}

FChildModelKey KeyOf(const FSpriteFile& file, std::uint32_t offset = ModelOffset, std::uint8_t placeSet = 0,
                     std::int16_t x = 0, std::int16_t y = 0)
{
    return FChildModelKey{&file, offset, placeSet, x, y};
}

// A flat textured quad (kind 13, drawn raw) over (-100, -100) to (100, 100) at z 0, on page word 0x01EA.
Support::FMdlPartSpec TexturedQuad()
{
    return Support::TexturedQuadPart(-100, -100, 100, 100, 0, 0x01EA, 0x7801, {0, 0, 63, 0, 0, 47, 63, 47});
}

TEST(SpriteChildModelTest, OneModelPerFileOffsetAndOverride)
{
    const FSpriteFile file = FileWith(TexturedQuad());
    const FSpriteFile copy = file; // the same bytes in another file
    FSpriteFile twice = file;      // the model again at offset 8 + its size
    twice.Bytes.insert(twice.Bytes.end(), file.Bytes.begin() + ModelOffset, file.Bytes.end());
    const auto second = static_cast<std::uint32_t>(file.Bytes.size());

    struct FCase
    {
        const char* Name;
        FChildModelKey First;
        FChildModelKey Second;
        bool Shared;
    } const cases[] = {
        {"one key", KeyOf(file), KeyOf(file), true},
        {"without the flag the place is not compared", KeyOf(file, ModelOffset, 0, 320, 256),
         KeyOf(file, ModelOffset, 0, 64, 0), true},
        {"with the flag, one place", KeyOf(file, ModelOffset, 1, 320, 256),
         KeyOf(file, ModelOffset, 1, 320, 256), true},
        {"with the flag, places differing in x", KeyOf(file, ModelOffset, 1, 320, 256),
         KeyOf(file, ModelOffset, 1, 384, 256), false},
        {"with the flag, places differing in y", KeyOf(file, ModelOffset, 1, 320, 256),
         KeyOf(file, ModelOffset, 1, 320, 0), false},
        {"with and without the flag", KeyOf(file, ModelOffset, 0), KeyOf(file, ModelOffset, 1), false},
        {"two flag values", KeyOf(file, ModelOffset, 1), KeyOf(file, ModelOffset, 2), false},
        {"another file of the same bytes", KeyOf(file), KeyOf(copy), false},
        {"another offset", KeyOf(twice), KeyOf(twice, second), false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FChildModelList models;
        const TResult<const FChildModel*> first = FindOrBuildChildModel(models, c.First);
        const TResult<const FChildModel*> again = FindOrBuildChildModel(models, c.Second);
        ASSERT_TRUE(first) << first.ErrorText();
        ASSERT_TRUE(again) << again.ErrorText();
        EXPECT_EQ(*first == *again, c.Shared);
        EXPECT_EQ(models.size(), c.Shared ? 1u : 2u);
        EXPECT_EQ((*first)->Key, c.First);
        EXPECT_EQ((*again)->Key, c.Shared ? c.First : c.Second);
        // The first model stays where it was while the list grew.
        EXPECT_EQ(models.front().get(), *first);
    }
}

TEST(SpriteChildModelTest, AFailedBuildIsReturnedAndNotKept)
{
    const FSpriteFile file = FileWith(TexturedQuad());
    FChildModelList models;
    ASSERT_TRUE(FindOrBuildChildModel(models, KeyOf(file)));
    const auto end = static_cast<std::uint32_t>(file.Bytes.size());
    for (int round = 0; round < 2; ++round)
    {
        const TResult<const FChildModel*> failed = FindOrBuildChildModel(models, KeyOf(file, end));
        EXPECT_EQ(failed.ErrorText(),
                  "a sprite's model at " + std::to_string(end) + ": MDL part is shorter than its header");
        EXPECT_EQ(models.size(), 1u);
    }
}

TEST(SpriteChildModelTest, RefusalsCarryTheModelsOffset)
{
    Support::FMdlPartSpec relocated = TexturedQuad();
    relocated.Flags = 0x20;
    // A static textured triangle (kind 5) whose command code asks for a colour that nothing wrote.
    Support::FMdlPartSpec unshaded = TexturedQuad();
    unshaded.Groups = {{5, {Support::TexturedTrianglePrimitive({0, 1, 2, 0}, 0x24, {}, 0x0105, 0x7800)}}};
    // Plain primitives around a first textured one that lacks a word of its own, then one with both.
    const auto inheriting = [](std::optional<std::uint16_t> texpage, std::optional<std::uint16_t> clut)
    {
        Support::FMdlPartSpec part = Support::FlatQuadPart(-100, -100, 100, 100, 0, {1, 2, 3});
        part.Groups.push_back({13,
                               {Support::TexturedQuadPrimitive({0, 1, 2, 3}, {}, 0x2D, {}, texpage, clut),
                                Support::TexturedQuadPrimitive({0, 1, 2, 3}, {}, 0x2D, {}, 0x0105, 0x7800)}});
        part.Groups.push_back({0, {Support::ColouredPrimitive({0, 1, 2, 0}, {4, 5, 6}, 0x20)}});
        return part;
    };
    const std::string inherits = " takes its first page or CLUT from the model built before it";
    const auto end = static_cast<std::uint32_t>(FileWith(TexturedQuad()).Bytes.size());

    struct FCase
    {
        const char* Name;
        FSpriteFile File;
        std::uint32_t Offset;
        std::string Error;
    } const cases[] = {
        {"an offset at the file's end: no bytes", FileWith(TexturedQuad()), end,
         "a sprite's model at " + std::to_string(end) + ": MDL part is shorter than its header"},
        {"an offset past the file's end: no bytes", FileWith(TexturedQuad()), 0xFFFFFFFFu,
         "a sprite's model at 4294967295: MDL part is shorter than its header"},
        {"the reader's own refusal", FileWith(relocated), ModelOffset,
         "a sprite's model at 8: MDL part's offsets are already relocated"},
        {"the shading's refusal", FileWith(unshaded), ModelOffset,
         "a sprite's model at 8: a static textured triangle is drawn modulated by a color nothing wrote"},
        {"no page word (byte 5)", FileWith(inheriting(std::nullopt, 0x7800)), ModelOffset,
         "a sprite's model at 8" + inherits},
        {"no CLUT word (byte 6)", FileWith(inheriting(0x0105, std::nullopt)), ModelOffset,
         "a sprite's model at 8" + inherits},
        {"neither word", FileWith(inheriting(std::nullopt, std::nullopt)), ModelOffset,
         "a sprite's model at 8" + inherits},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TResult<std::unique_ptr<FChildModel>> built = BuildChildModel(KeyOf(c.File, c.Offset));
        EXPECT_EQ(built.ErrorText(), c.Error);
    }
    // Both words given: built.
    EXPECT_TRUE(BuildChildModel(KeyOf(FileWith(inheriting(0x0105, 0x7800)))));
    const FChildModelKey noFile{nullptr, 0, 0, 0, 0};
    EXPECT_EQ(BuildChildModel(noFile).ErrorText(),
              "a sprite's model at 0: MDL part is shorter than its header");
}

TEST(SpriteChildModelTest, TheOverridePlaceSetsThePageBitsOfTexturedPrimitives)
{
    // Kind 13 on page word 0x01EA (low five bits 0x0A), a flat quad (kind 8, no page word) and kind 16,
    // whose primitives read page word 128 (0x80).
    Support::FMdlPartSpec part = TexturedQuad();
    part.Groups.push_back({8, {Support::ColouredPrimitive({0, 1, 2, 3}, {1, 2, 3}, 0x28)}});
    part.Groups.push_back({16, {Support::FMdlPrimitiveSpec{{0, 1, 2, 0}, {}, {}}}});
    const FSpriteFile file = FileWith(part);

    struct FCase
    {
        const char* Name;
        std::uint8_t PlaceSet;
        std::int16_t X, Y;
        std::uint16_t PageBits; // the new low five bits
    } const cases[] = {
        {"x 320, y 256: 5 | 16", 1, 320, 256, 21},
        {"x 0, y 0", 1, 0, 0, 0},
        {"x 1,088 wraps its page to 1; y 512 has bit 8 clear", 1, 1088, 512, 1},
        {"x -64 is page 15; y 255 the upper row", 1, -64, 255, 15},
        {"x 1,023, y -1: every bit", 1, 1023, -1, 31},
        {"any non-zero flag", 0x80, 320, 256, 21},
        {"without the flag the words stay", 0, 320, 256, 0x0A},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TResult<std::unique_ptr<FChildModel>> model =
            BuildChildModel(KeyOf(file, ModelOffset, c.PlaceSet, c.X, c.Y));
        ASSERT_TRUE(model) << model.ErrorText();
        const std::vector<FMdlTextureWords>& words = (*model)->Textures;
        ASSERT_EQ(words.size(), 3u);
        EXPECT_EQ(words[0], (FMdlTextureWords{static_cast<std::uint16_t>(0x01E0 | c.PageBits), 0x7801}));
        EXPECT_EQ(words[1], (FMdlTextureWords{0, 0})); // untextured: not overridden
        const std::uint16_t plainPage =
            c.PlaceSet != 0 ? static_cast<std::uint16_t>(0x80 | c.PageBits) : 0x80;
        EXPECT_EQ(words[2], (FMdlTextureWords{plainPage, 0}));
    }
}

TEST(SpriteChildModelTest, ModelsAreShadedWithTheirStoredColours)
{
    // A lightable flat triangle (kind 0) keeps its stored colour: the model is built without light.
    const FSpriteFile file = FileWith(Support::FlatTrianglePart(-100, -100, 100, 100, 0, {10, 20, 30}));
    const TResult<std::unique_ptr<FChildModel>> model = BuildChildModel(KeyOf(file));
    ASSERT_TRUE(model) << model.ErrorText();
    ASSERT_EQ((*model)->Shading.size(), 1u);
    EXPECT_EQ((*model)->Shading[0].Colours, (std::array<std::uint8_t, 12>{10, 20, 30}));
    EXPECT_EQ((*model)->Part.Vertices.size(), 3u);
}

// A view that looks along z from the origin: view 0 the identity with the given translation, projection
// distance 256, so that a point at depth 1,024 lands at a quarter of its x and y from the screen's centre.
FFieldView ViewAt(std::int32_t z)
{
    FFieldView view;
    view.DerivedViews[0] = FFixedTransform::Identity();
    view.DerivedViews[0].Translation = {0, 0, z};
    view.Distance = 256;
    return view;
}

FChildInstance InstanceOf(const FChildModel& model, FLongVector at, std::uint32_t drawWord = 0,
                          std::uint32_t fog = 0)
{
    FChildInstance instance;
    instance.Model = &model;
    instance.Transform = FFixedTransform::Identity();
    instance.Transform.Translation = at;
    instance.DrawWord = drawWord;
    instance.Fog = fog;
    return instance;
}

TEST(SpriteChildModelTest, EntriesForEveryInstancesPrimitives)
{
    Support::FMdlPartSpec quadAndTriangle = TexturedQuad();
    quadAndTriangle.Groups.push_back({0, {Support::ColouredPrimitive({3, 1, 2, 0}, {10, 20, 30}, 0x20)}});
    const FSpriteFile file = FileWith(quadAndTriangle);
    const FSpriteFile triangleFile = FileWith(Support::FlatTrianglePart(-100, -100, 100, 100, 0, {1, 2, 3}));
    FChildModelList models;
    const FChildModel* quad = *FindOrBuildChildModel(models, KeyOf(file, ModelOffset, 1, 320, 256));
    const FChildModel* triangle = *FindOrBuildChildModel(models, KeyOf(triangleFile));

    const FChildInstance instances[] = {
        InstanceOf(*quad, {0, 0, 0}, 3),
        InstanceOf(*quad, {400, 0, 0}, 0x00100005), // the draw word's top bits leave the id
        InstanceOf(*triangle, {10, 20, 30}, 7),
    };
    FSpriteModelOutput output;
    // Whatever a previous frame left is emptied.
    output.Objects.resize(5);
    output.Primitives.resize(9);
    DrawChildModels(instances, ViewAt(1024), FFieldScreen{}, 1000, false, output);

    ASSERT_EQ(output.Objects.size(), 3u);
    EXPECT_EQ(output.Objects[1].View.Matrix, FFixedTransform::Identity().Matrix);
    EXPECT_EQ(output.Objects[1].View.Translation, (FLongVector{400, 0, 1024}));
    EXPECT_EQ(output.Objects[1].Translation, (std::array<std::int32_t, 3>{400, 0, 0}));
    EXPECT_EQ(output.Objects[2].View.Translation, (FLongVector{10, 20, 1054}));
    EXPECT_EQ(output.Objects[2].Translation, (std::array<std::int32_t, 3>{10, 20, 30}));

    ASSERT_EQ(output.Primitives.size(), 5u);
    const std::uint32_t objects[] = {0, 0, 1, 1, 2};
    const std::uint32_t ids[] = {0x3000, 0x3001, 0x5000, 0x5001, 0x7000};
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(output.Primitives[i].Object, objects[i]) << i;
        EXPECT_EQ(output.Primitives[i].Id, ids[i]) << i;
    }
    // The last instance's vertices stay projected.
    EXPECT_EQ(output.Vertices.size(), 3u);

    // The second instance's quad: its model-space vertices, its screen places 100 right of the first's.
    const FChildModelPrimitive& moved = output.Primitives[2];
    EXPECT_EQ(moved.Kind, 13);
    EXPECT_EQ(moved.VertexCount, 4);
    EXPECT_EQ(moved.Vertices, (std::array<FShortVector, 4>{
                                  {{-100, -100, 0}, {100, -100, 0}, {-100, 100, 0}, {100, 100, 0}}}));
    EXPECT_EQ(moved.ScreenX, (std::array<std::int16_t, 4>{235, 285, 235, 285}));
    EXPECT_EQ(moved.ScreenY, (std::array<std::int16_t, 4>{87, 87, 137, 137}));
    EXPECT_EQ(output.Primitives[0].ScreenX, (std::array<std::int16_t, 4>{135, 185, 135, 185}));
    EXPECT_EQ(moved.Uvs, (std::array<std::uint8_t, 8>{0, 0, 63, 0, 0, 47, 63, 47}));
    EXPECT_EQ(moved.ShadingFlags, 0x2D);
    EXPECT_EQ(moved.Texpage, 0x01F5); // the override place's page bits 21
    EXPECT_EQ(moved.Clut, 0x7801);
    EXPECT_EQ(moved.Colours, quad->Shading[0].Colours);
    EXPECT_EQ(moved.Fogged, 0);

    // The triangle through indices 3, 1, 2: three vertices written, the fourth left zero.
    const FChildModelPrimitive& turned = output.Primitives[3];
    EXPECT_EQ(turned.Kind, 0);
    EXPECT_EQ(turned.VertexCount, 3);
    EXPECT_EQ(turned.Vertices,
              (std::array<FShortVector, 4>{{{100, 100, 0}, {100, -100, 0}, {-100, 100, 0}, {}}}));
    EXPECT_EQ(turned.ScreenX, (std::array<std::int16_t, 4>{285, 285, 235, 0}));
    EXPECT_EQ(turned.Colours, (std::array<std::uint8_t, 12>{10, 20, 30}));
    EXPECT_EQ(turned.ShadingFlags, 0x20);
    EXPECT_EQ(turned.Texpage, 0);

    // A frame without instances empties the lists.
    DrawChildModels({}, ViewAt(1024), FFieldScreen{}, 1000, false, output);
    EXPECT_TRUE(output.Objects.empty());
    EXPECT_TRUE(output.Primitives.empty());
}

TEST(SpriteChildModelTest, VisibilityUnderBothCullingSettings)
{
    // The quad at depth 1,024 sorts at 4 x 1,024 x 0x100 / 4,096 >> 2 = 64.
    const FSpriteFile file = FileWith(TexturedQuad());
    const TResult<std::unique_ptr<FChildModel>> model = BuildChildModel(KeyOf(file));
    ASSERT_TRUE(model) << model.ErrorText();

    FFixedTransform mirrored = FFixedTransform::Identity();
    mirrored.Matrix[0] = -4096;
    struct FCase
    {
        const char* Name;
        FLongVector At;
        bool Mirrored;
        std::uint16_t FarLimit;
        std::uint8_t Flags;
        bool VisibleOriginal;
        bool VisibleInRange;
    } const cases[] = {
        {"on screen", {0, 0, 0}, false, 1000, 0x00, true, true},
        {"at the far limit", {0, 0, 0}, false, 64, 0x00, true, true},
        // Culling in range: bit 24 is set, but the depth lies beyond the far limit.
        {"one beyond the far limit", {0, 0, 0}, false, 63, 0x20, false, false},
        {"wholly right of the screen", {2000, 0, 0}, false, 1000, 0x04, false, true},
        {"wholly below the screen", {0, 1200, 0}, false, 1000, 0x04, false, true},
        {"half off the right edge", {640, 0, 0}, false, 1000, 0x00, true, true},
        {"a back face", {0, 0, 0}, true, 1000, 0x08, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FChildInstance instance = InstanceOf(**model, c.At);
        if (c.Mirrored)
            instance.Transform.Matrix = mirrored.Matrix;
        for (const bool inRange : {false, true})
        {
            FSpriteModelOutput output;
            DrawChildModels({&instance, 1}, ViewAt(1024), FFieldScreen{}, c.FarLimit, inRange, output);
            ASSERT_EQ(output.Primitives.size(), 1u);
            EXPECT_EQ(output.Primitives[0].Depth, 64);
            EXPECT_EQ(output.Primitives[0].Flags, c.Flags);
            EXPECT_EQ(output.Primitives[0].Visible, inRange ? c.VisibleInRange : c.VisibleOriginal)
                << (inRange ? "in range" : "original");
        }
    }
}

// The screen's fog: tint (0x40, 0x50, 0x60), far colour (0x90, 0xA0, 0xB0), over depths 1,000 to 2,000,
// so that a vertex nearer than 1,000 has the depth-cue factor 0 and one beyond 2,000 the factor 4,096.
FFieldScreen FoggedScreen()
{
    FFieldScreen screen;
    screen.FogOn = 1;
    screen.FogColours = {0x40, 0x50, 0x60, 0x90, 0xA0, 0xB0};
    screen.FogNear = 1000;
    screen.FogFar = 2000;
    return screen;
}

constexpr std::array<std::uint8_t, 12> TintColours{0x40, 0x50, 0x60, 0x40, 0x50, 0x60,
                                                   0x40, 0x50, 0x60, 0x40, 0x50, 0x60};
constexpr std::array<std::uint8_t, 12> FarColours{0x90, 0xA0, 0xB0, 0x90, 0xA0, 0xB0,
                                                  0x90, 0xA0, 0xB0, 0x90, 0xA0, 0xB0};

TEST(SpriteChildModelTest, FogOnFlatTexturedKindsOnly)
{
    // One primitive of every kind 0-16, all beyond the fog's far depth.
    const FSpriteFile file = FileWith(Support::EveryKindPart());
    const TResult<std::unique_ptr<FChildModel>> model = BuildChildModel(KeyOf(file));
    ASSERT_TRUE(model) << model.ErrorText();
    for (const std::uint32_t fog : {0x40000u, 0u})
    {
        SCOPED_TRACE(fog != 0 ? "the sprite's fog flag" : "no fog flag");
        const FChildInstance instance = InstanceOf(**model, {0, 0, 0}, 0, fog);
        FSpriteModelOutput output;
        DrawChildModels({&instance, 1}, ViewAt(5000), FoggedScreen(), 4095, false, output);
        ASSERT_EQ(output.Primitives.size(), std::size_t{MdlKindCount});
        for (std::uint8_t kind = 0; kind < MdlKindCount; ++kind)
        {
            SCOPED_TRACE(::testing::Message() << "kind " << int{kind});
            const FChildModelPrimitive& p = output.Primitives[kind];
            const FMdlShading& shading = (*model)->Shading[kind];
            const bool fogged = fog != 0 && (kind == 1 || kind == 5 || kind == 9 || kind == 13);
            EXPECT_EQ(p.Fogged, fogged ? 1 : 0);
            EXPECT_EQ(p.Colours, fogged ? FarColours : shading.Colours);
            EXPECT_EQ(p.ShadingFlags, fogged ? (shading.Code & ~1) : shading.Code);
        }
    }
}

TEST(SpriteChildModelTest, FogTakesTheDepthCueOfTheLastVertex)
{
    // Vertices 0-2 at depth 500 (factor 0), vertex 3 at depth 5,000 (factor 4,096).
    Support::FMdlPartSpec part = TexturedQuad();
    part.Vertices[3].Z = 4500;
    part.Groups.push_back(
        {5,
         {Support::TexturedTrianglePrimitive({0, 1, 2, 0}, 0x25, {}, std::nullopt, std::nullopt),
          Support::TexturedTrianglePrimitive({3, 1, 0, 0}, 0x25, {}, std::nullopt, std::nullopt),
          Support::TexturedTrianglePrimitive({0, 1, 3, 0}, 0x25, {}, std::nullopt, std::nullopt)}});
    part.Groups.push_back({0, {Support::ColouredPrimitive({0, 1, 3, 0}, {10, 20, 30}, 0x20)}});
    const FSpriteFile file = FileWith(part);
    const TResult<std::unique_ptr<FChildModel>> model = BuildChildModel(KeyOf(file));
    ASSERT_TRUE(model) << model.ErrorText();

    const FChildInstance instance = InstanceOf(**model, {0, 0, 0}, 0, 0x40000);
    FSpriteModelOutput output;
    DrawChildModels({&instance, 1}, ViewAt(500), FoggedScreen(), 4095, false, output);
    ASSERT_EQ(output.Primitives.size(), 5u);
    EXPECT_EQ(output.Primitives[0].Colours, FarColours) << "the quad's vertex 3";
    EXPECT_EQ(output.Primitives[1].Colours, TintColours) << "a triangle ending in vertex 2";
    EXPECT_EQ(output.Primitives[2].Colours, TintColours) << "a triangle ending in vertex 0";
    EXPECT_EQ(output.Primitives[3].Colours, FarColours) << "a triangle ending in vertex 3";
    // An untextured triangle keeps its shaded colours.
    EXPECT_EQ(output.Primitives[4].Colours, (std::array<std::uint8_t, 12>{10, 20, 30}));
    EXPECT_EQ(output.Primitives[4].Fogged, 0);

    // Without the screen's fog its far colour and depth range are not taken: the far colour stays black and
    // the depth cue the field's own.
    FFieldScreen clear = FoggedScreen();
    clear.FogOn = 0;
    DrawChildModels({&instance, 1}, ViewAt(500), clear, 4095, false, output);
    ASSERT_EQ(output.Primitives.size(), 5u);
    EXPECT_EQ(output.Primitives[0].Fogged, 1);
    EXPECT_NE(output.Primitives[0].Colours, FarColours);
}

} // namespace
} // namespace Varnoth
