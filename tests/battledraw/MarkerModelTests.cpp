// The target marker's model in executables built by the game's executable builder: flat and gouraud
// unlit triangles with their colours, the primitives it refuses, an empty primitive list, indices past the
// vertices, and offsets and counts that lead past the executable, also those that would wrap back into it
// in 32 bits.

#include "core/battledraw/MarkerModel.h"

#include "core/disc/BootExecutable.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

const std::string NoModel = "the executable holds no marker model";
const std::string VerticesPast = "the marker model's vertices lie past the executable";
const std::string PrimitivesPast = "the marker model's primitives lie past the executable";
const std::string NotUnlitTriangle = "the marker model holds a primitive other than an unlit triangle";
const std::string IndexPast = "a marker model's triangle names a vertex past its vertices";

// Offsets in the model count from here, 12 bytes into it, and not from the model's own start: an
// offset of TextEnd - ObjectTable leads to the first byte past the text.
constexpr std::uint32_t ObjectTable = Support::GameMarkerModelAddress + 12;
constexpr std::uint32_t TextEnd = Support::GameLoadAddress + Support::GameTextBytes;

// An executable that does not parse comes back as this result's error, so a broken builder shows
// as an unexpected text and cannot pass for one of the loader's own refusals.
TResult<FMarkerModel> Load(const Support::FGameExecutableBuilder& builder)
{
    TResult<FBootExecutable> executable = ParsePsxExecutable(builder.Build());
    if (!executable)
        return std::move(executable).Error();
    return LoadMarkerModel(*executable);
}

TResult<FMarkerModel> Load(const Support::FMarkerModelSpec& spec)
{
    Support::FGameExecutableBuilder builder;
    builder.SetMarkerModel(Support::WriteMarkerModel(spec));
    return Load(builder);
}

// Four vertices, one flat and one gouraud triangle.
Support::FMarkerModelSpec TwoTriangles()
{
    Support::FMarkerModelSpec spec;
    // The last vertex holds both ends of the signed 16-bit range: read as unsigned, its x would
    // come out as 32768. Only the gouraud triangle names it, so index 3 must be accepted with four
    // vertices.
    spec.Vertices = {{0, -64, 0}, {-32, 0, 7}, {32, 0, -7}, {-32768, 32767, 1}};
    spec.Primitives = {Support::FlatMarkerTriangle({200, 100, 50}, {0, 1, 2}),
                       Support::GouraudMarkerTriangle({{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}}, {3, 2, 1})};
    return spec;
}

TEST(MarkerModelTest, ReadsUnlitFlatAndGouraudTriangles)
{
    const TResult<FMarkerModel> model = Load(TwoTriangles());
    ASSERT_TRUE(model) << model.ErrorText();
    EXPECT_EQ(model->Vertices,
              (std::vector<FShortVector>{{0, -64, 0}, {-32, 0, 7}, {32, 0, -7}, {-32768, 32767, 1}}));
    FMarkerTriangle flat;
    flat.Indices = {0, 1, 2};
    // A flat triangle is given one colour, and the loaded one carries it at all three corners, in
    // the same form as the gouraud triangle's three separate colours.
    flat.Colours = {{{200, 100, 50}, {200, 100, 50}, {200, 100, 50}}};
    flat.Mode = 0x21;
    FMarkerTriangle gouraud;
    gouraud.Indices = {3, 2, 1};
    gouraud.Colours = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
    gouraud.Mode = 0x31;
    EXPECT_EQ(model->Triangles, (std::vector<FMarkerTriangle>{flat, gouraud}));
}

TEST(MarkerModelTest, TheBuildersDefaultModelReads)
{
    const TResult<FMarkerModel> model = Load(Support::FGameExecutableBuilder{});
    ASSERT_TRUE(model) << model.ErrorText();
    // Compared with the builder's own default model, so the test holds when that model gains or
    // loses vertices.
    EXPECT_EQ(model->Vertices.size(), Support::DefaultMarkerModel().Vertices.size());
    EXPECT_EQ(model->Triangles.size(), 1u);
}

TEST(MarkerModelTest, NoPrimitivesGiveNoTriangles)
{
    Support::FMarkerModelSpec spec = TwoTriangles();
    spec.Primitives.clear();
    const TResult<FMarkerModel> model = Load(spec);
    ASSERT_TRUE(model) << model.ErrorText();
    // The vertices are loaded whether or not a triangle names them.
    EXPECT_EQ(model->Vertices.size(), 4u);
    EXPECT_TRUE(model->Triangles.empty());
}

TEST(MarkerModelTest, TheNextPrimitiveFollowsTheInputLength)
{
    // The first primitive says it has 5 words: the second starts 8 bytes after its 12-byte body.
    Support::FMarkerModelSpec spec = TwoTriangles();
    // 5 words are 20 bytes, 8 more than the 12 that a flat triangle's body fills. A reader that
    // stepped by the size it expects for the mode would take those 8 spare bytes for the next
    // header.
    spec.Primitives[0].InputWords = 5;
    const TResult<FMarkerModel> model = Load(spec);
    ASSERT_TRUE(model) << model.ErrorText();
    ASSERT_EQ(model->Triangles.size(), 2u);
    EXPECT_EQ(model->Triangles[1].Mode, 0x31);
}

TEST(MarkerModelTest, RefusesEveryPrimitiveButAnUnlitTriangle)
{
    // The flag and mode of the flat triangle (0) or of the gouraud one (1).
    struct FCase
    {
        const char* Name;
        std::size_t Primitive;
        std::uint8_t Flag;
        std::uint8_t Mode;
        // Without a value the model must load, and the triangle must keep its mode as written.
        std::optional<std::string> Error;
    };
    // The names read against the modes show the bits: 0x21 and 0x31 differ by 0x10, gouraud; 0x02
    // adds translucency, 0x04 a texture and 0x08 a fourth corner. Only the translucent bit may be
    // added to a triangle. The lit rows keep an accepted mode and change the flag alone, so it is
    // the flag that refuses them.
    const FCase cases[] = {
        {"flat, translucent", 0, 1, 0x23, std::nullopt},
        {"gouraud, translucent", 1, 1, 0x33, std::nullopt},
        {"textured", 0, 1, 0x25, NotUnlitTriangle},
        {"quadrilateral", 0, 1, 0x29, NotUnlitTriangle},
        {"textured gouraud quadrilateral", 1, 1, 0x3D, NotUnlitTriangle},
        {"lit", 0, 0, 0x21, NotUnlitTriangle},
        {"lit, other flags", 1, 6, 0x31, NotUnlitTriangle},
    };
    for (const FCase& c : cases)
    {
        Support::FMarkerModelSpec spec = TwoTriangles();
        // The other primitive stays valid, so a refusal comes from this one, and one bad primitive
        // is enough to lose the whole model.
        spec.Primitives[c.Primitive].Flag = c.Flag;
        spec.Primitives[c.Primitive].Mode = c.Mode;
        const TResult<FMarkerModel> model = Load(spec);
        if (c.Error)
        {
            EXPECT_EQ(model.ErrorText(), *c.Error) << c.Name;
            continue;
        }
        ASSERT_TRUE(model) << c.Name << ": " << model.ErrorText();
        // Translucency is not folded away: 0x23 must not come back as 0x21.
        EXPECT_EQ(model->Triangles[c.Primitive].Mode, c.Mode) << c.Name;
    }
}

TEST(MarkerModelTest, AnIndexMustLieBelowTheVertexCount)
{
    // With four vertices, 3 is the last index that names one and 4 the first that does not. 0xFFFF
    // is the largest a 16-bit index can hold; taken as signed it would be -1 and slip under a
    // plain "below 4" test.
    for (const std::uint16_t index : {std::uint16_t{3}, std::uint16_t{4}, std::uint16_t{0xFFFF}})
    {
        for (const bool gouraud : {false, true})
        {
            Support::FMarkerModelSpec spec = TwoTriangles();
            // The index under test is the last corner of the gouraud triangle and the first of the
            // flat one, so a check that leaves out either end of the three is caught.
            spec.Primitives = {gouraud ? Support::GouraudMarkerTriangle({}, {0, 1, index})
                                       : Support::FlatMarkerTriangle({}, {index, 1, 2})};
            const TResult<FMarkerModel> model = Load(spec);
            if (index < 4)
                EXPECT_TRUE(model) << index << gouraud << ": " << model.ErrorText();
            else
                EXPECT_EQ(model.ErrorText(), IndexPast) << index << gouraud;
        }
    }
}

TEST(MarkerModelTest, OffsetsAndCountsPastTheExecutable)
{
    // ObjectTable + pastText is TextEnd, so pastText - n leaves n bytes of text from the place the
    // offset leads to.
    const std::uint32_t pastText = TextEnd - ObjectTable;
    struct FCase
    {
        const char* Name;
        // An offset or count without a value is left for WriteMarkerModel to fill in, so each case
        // bends just the fields it names.
        std::optional<std::uint32_t> VertexOffset;
        std::optional<std::uint32_t> VertexCount;
        std::optional<std::uint32_t> PrimitiveOffset;
        std::optional<std::uint32_t> PrimitiveCount;
        std::string Error; // empty: the model reads
    };
    // A vertex takes 8 bytes: four from pastText - 31 need 32 and run over by one. 2^32 - 1
    // vertices need 0x7FFFFFFF8 bytes, which cut to 32 bits is 0xFFFFFFF8, an end just before the
    // start. A primitive is a 4-byte header and its body: pastText - 3 is one byte short of a
    // header, and pastText - 16 just fits a flat triangle. A primitive count of 2^32 - 1 is not
    // refused up front; the walk stops at the first bytes after the model's two primitives that
    // are no unlit triangle.
    const FCase cases[] = {
        {"vertices past the text", pastText, std::nullopt, std::nullopt, std::nullopt, VerticesPast},
        {"vertices running over its end", pastText - 31, 4, std::nullopt, std::nullopt, VerticesPast},
        {"a vertex count of 2^32 - 1", std::nullopt, 0xFFFFFFFF, std::nullopt, std::nullopt, VerticesPast},
        {"primitives past the text", std::nullopt, std::nullopt, pastText, std::nullopt, PrimitivesPast},
        {"a header at the text's end", std::nullopt, std::nullopt, pastText - 3, std::nullopt,
         PrimitivesPast},
        {"a body ending at the text's end", std::nullopt, std::nullopt, pastText - 16, 1, ""},
        {"a body running over the text's end", std::nullopt, std::nullopt, pastText - 8, 1, PrimitivesPast},
        {"a second primitive past the text's end", std::nullopt, std::nullopt, pastText - 16, 2,
         PrimitivesPast},
        {"a primitive count of 2^32 - 1", std::nullopt, std::nullopt, std::nullopt, 0xFFFFFFFF,
         NotUnlitTriangle},
        {"vertex offset 2^32 - 1", 0xFFFFFFFF, std::nullopt, std::nullopt, std::nullopt, VerticesPast},
        {"primitive offset 2^32 - 1", std::nullopt, std::nullopt, 0xFFFFFFFF, std::nullopt, PrimitivesPast},
    };
    for (const FCase& c : cases)
    {
        // Each case starts from the full model, so the half it leaves alone, vertices or
        // primitives, still reads and cannot be the cause of the error.
        Support::FMarkerModelSpec spec = TwoTriangles();
        spec.VertexOffset = c.VertexOffset;
        spec.VertexCount = c.VertexCount;
        spec.PrimitiveOffset = c.PrimitiveOffset;
        spec.PrimitiveCount = c.PrimitiveCount;
        Support::FGameExecutableBuilder builder;
        builder.SetMarkerModel(Support::WriteMarkerModel(spec));
        // A flat unlit triangle that ends with the text.
        builder.Write(TextEnd - 16, {4, 3, 1, 0x21, 0, 0, 0, 0x21, 0, 0, 1, 0, 2, 0, 0, 0});
        const TResult<FMarkerModel> model = Load(builder);
        if (c.Error.empty())
            EXPECT_TRUE(model) << c.Name << ": " << model.ErrorText();
        else
            EXPECT_EQ(model.ErrorText(), c.Error) << c.Name;
    }

    // Zero vertices at the text's very end are there; the primitives then name none.
    Support::FMarkerModelSpec empty;
    empty.VertexOffset = pastText;
    // The range is empty and starts where the text ends, so its end is not past the text. Nothing
    // here depends on a byte being readable at that address.
    const TResult<FMarkerModel> model = Load(empty);
    ASSERT_TRUE(model) << model.ErrorText();
    EXPECT_TRUE(model->Vertices.empty());
}

TEST(MarkerModelTest, OffsetsThatWouldWrapIn32BitsLiePast)
{
    // A copy of the model's vertices and primitives low in the text, where each offset would lead if the
    // sum with the object table's address wrapped at 2^32.
    constexpr std::uint32_t Copy = 0x80014000;
    // Added to ObjectTable this offset gives Copy + 2^32, which 32 bits cut down to Copy. The sum
    // is formed in 64 bits, because Copy - ObjectTable alone would be below zero.
    constexpr std::uint32_t Wrapping =
        static_cast<std::uint32_t>(std::uint64_t{Copy} + (1ull << 32) - ObjectTable);
    const Support::FMarkerModelSpec model = TwoTriangles();
    const FBytes written = Support::WriteMarkerModel(model);
    // The first 40 bytes are the 12-byte header and the first object's entry; what is left starts
    // with the vertices, and the primitives follow them.
    const FBytes tail(written.begin() + 40, written.end());
    // Four vertices of 8 bytes put the copied primitives at Copy + 32, which is 0x80014020.
    const std::uint32_t primitivesAt = Copy + 8 * static_cast<std::uint32_t>(model.Vertices.size());

    Support::FMarkerModelSpec vertices = model;
    vertices.VertexOffset = Wrapping;
    Support::FMarkerModelSpec primitives = model;
    // Each of the two specs bends one offset only, so the expected text also tells which range was
    // checked.
    primitives.PrimitiveOffset = Wrapping + (primitivesAt - Copy);
    for (const auto& [spec, error] :
         {std::pair{vertices, VerticesPast}, std::pair{primitives, PrimitivesPast}})
    {
        Support::FGameExecutableBuilder builder;
        builder.SetMarkerModel(Support::WriteMarkerModel(spec));
        // The copy makes the test bite: a loader that let the sum wrap would find a sound model
        // here and return no error at all.
        builder.Write(Copy, tail);
        EXPECT_EQ(Load(builder).ErrorText(), error);
    }
}

TEST(MarkerModelTest, TheExecutableMustHoldTheHeaderAndTheFirstObject)
{
    // Texts that end inside the 40 bytes, or begin after their first byte, hold none.
    const std::uint32_t into = Support::GameMarkerModelAddress - Support::GameLoadAddress;
    // The model needs 12 + 28 bytes. A text of into + 39 bytes is one short, and one of into bytes
    // ends right before the model begins.
    for (const std::uint32_t text : {into + 39, into, std::uint32_t{0x800}})
    {
        Support::FGameExecutableBuilder builder(Support::GameLoadAddress, text);
        EXPECT_EQ(Load(builder).ErrorText(), NoModel) << text;
    }
    // This text begins 4 bytes into the model: the end of the 40 bytes is there and the start is
    // not, so checking the end alone would not do.
    Support::FGameExecutableBuilder after(Support::GameMarkerModelAddress + 4, 0x800);
    EXPECT_EQ(Load(after).ErrorText(), NoModel);

    // The header and the object entry at the text's very end, with no vertices or primitives, are a model.
    Support::FGameExecutableBuilder exact(Support::GameLoadAddress, into + 40);
    // No model is written, so the header and entry are read from the text as the builder leaves
    // it, and give zero vertices and zero primitives.
    exact.SetMarkerModel(std::nullopt);
    const TResult<FMarkerModel> model = Load(exact);
    ASSERT_TRUE(model) << model.ErrorText();
    EXPECT_TRUE(model->Vertices.empty());
    EXPECT_TRUE(model->Triangles.empty());
}

} // namespace
} // namespace Varnoth
