/*
 * Checks how Yzq's dialogue face gets from a file on the disc to the large and small pictures made
 * from it, and how the name that goes with it is held. Faces built in memory run through the
 * loaders, which crop, mirror and shrink them and give each pixel a palette index, and the tests
 * read those indexes back. Faces with a few flat areas of colour let the expected index of a pixel
 * be worked out by hand. Refusals are mostly checked by their exact error text, so a change of
 * wording shows up here.
 */
#include "core/state/PersonaFace.h"

#include "core/text/GlyphCharacterMap.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/state/PersonaFaceFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Colours have five bits a channel, red in bits 0 to 4 and blue in bits 10 to 14. Bit 15 is clear
// in both.
constexpr std::uint16_t Red = 31;
constexpr std::uint16_t Blue = 31 << 10;

// A 64 x 64 face whose pixel (x, y) has the index `pixel(x, y)`, over a CLUT of 256 colours.
template <class TPixel> FBytes MakeFace(std::vector<std::uint16_t> palette, TPixel pixel)
{
    Support::FPersonaFaceSpec spec;
    // Callers name just the first few colours. The rest become 0, since a CLUT of fewer than 256
    // colours is refused as a face.
    palette.resize(256, 0);
    spec.Palette = std::move(palette);
    // Rows are appended from the top, so pixel (x, y) lands at y * 64 + x.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            spec.Pixels.push_back(static_cast<std::uint8_t>(pixel(x, y)));
    return Support::MakePersonaFaceFile(spec);
}

// Stops at the first wrong pixel: ASSERT_EQ returns from this helper, while the calling test goes
// on.
void ExpectEveryIndex(const FTimImage& picture, std::uint8_t index)
{
    // Height serves for both sides because Picture.Width counts 16-bit units of two pixels each: a
    // face of 48 x 48 pixels has a Width of 24.
    const auto side = static_cast<std::uint32_t>(picture.Picture.Height);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            ASSERT_EQ(picture.GetIndex(x, y), index) << x << ", " << y;
}

TEST(PersonaFaceTest, LoadsTheFaceAsLongAsItsRecord)
{
    FBytes content(5000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7);
    Support::FGameDiscBuilder whole;
    whole.AddIndexedFile(4, 99, content);
    Support::FGameDiscBuilder cut;
    // The file has 5000 bytes but its record says 4321, and the record decides how many are
    // loaded.
    cut.AddIndexedFile(4, 99, content, {.StartSector = std::nullopt, .RecordedSize = 4321});
    Support::FGameDiscBuilder otherFile;
    otherFile.AddIndexedFile(4, 98, content);
    Support::FGameDiscBuilder emptyRecord;
    emptyRecord.AddIndexedFile(4, 98, content);
    // A record for file 99 exists here, but its size of 0, like the -5 further down, has to count
    // as having no face at all.
    emptyRecord.SetIndexRecord(4, 99, FDiscFileRecord{40, 0});
    Support::FGameDiscBuilder negativeRecord;
    negativeRecord.AddIndexedFile(4, 98, content);
    negativeRecord.SetIndexRecord(4, 99, FDiscFileRecord{40, -5});

    const std::pair<const Support::FGameDiscBuilder*, FBytes> loaded[] = {
        {&whole, content},
        {&cut, FBytes(content.begin(), content.begin() + 4321)},
    };
    for (const auto& [builder, expected] : loaded)
    {
        TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(*builder);
        ASSERT_TRUE(opened) << opened.ErrorText();
        const TResult<FBytes> face = LoadPersonaFace(opened->Disc, opened->Index);
        ASSERT_TRUE(face) << face.ErrorText();
        EXPECT_EQ(*face, expected);
    }
    // File 98 is present on each of these discs, so they open normally and the error can come from
    // file 99 alone.
    for (const Support::FGameDiscBuilder* builder : {&otherFile, &emptyRecord, &negativeRecord})
    {
        TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(*builder);
        ASSERT_TRUE(opened) << opened.ErrorText();
        EXPECT_EQ(LoadPersonaFace(opened->Disc, opened->Index).ErrorText(),
                  "the disc lacks Yzq's dialogue face");
    }
}

TEST(PersonaFaceTest, RefusesFacesThatAreNot64By64Of256Colours)
{
    const std::vector<std::uint16_t> palette(256, Red);
    // Each spec departs from the accepted form, 8 bits, 64 x 64 and 256 colours, in one property,
    // so each check is exercised by itself. A CLUT one colour short fails just as a missing one
    // does.
    const Support::FPersonaFaceSpec specs[] = {
        {.BitsPerPixel = 4, .Width = 64, .Height = 64, .Pixels = {}, .Palette = palette},
        {.BitsPerPixel = 8, .Width = 64, .Height = 48, .Pixels = {}, .Palette = palette},
        {.BitsPerPixel = 8, .Width = 62, .Height = 64, .Pixels = {}, .Palette = palette},
        {.BitsPerPixel = 8,
         .Width = 64,
         .Height = 64,
         .Pixels = {},
         .Palette = std::vector<std::uint16_t>(255, Red)},
        {.BitsPerPixel = 8, .Width = 64, .Height = 64, .Pixels = {}, .Palette = {}},
    };
    for (const Support::FPersonaFaceSpec& spec : specs)
    {
        const FBytes face = Support::MakePersonaFaceFile(spec);
        EXPECT_EQ(LoadPersonaFaceLarge(face).ErrorText(),
                  "Yzq's dialogue face is not a 64 x 64 picture of 256 colours")
            << spec.BitsPerPixel << " bits, " << spec.Width << " x " << spec.Height << ", "
            << spec.Palette.size() << " colours";
    }
    // One byte less than a complete file is enough for a refusal. The small face is used here, so
    // both loaders are shown to report a bad file with the same text.
    FBytes truncated = Support::MakePersonaFaceFile();
    truncated.pop_back();
    for (const FBytes& bytes : {FBytes{}, FBytes(100, 0x10), truncated})
        EXPECT_EQ(LoadPersonaFaceSmall(bytes).ErrorText(),
                  "Yzq's dialogue face is not a 64 x 64 picture of 256 colours");
}

TEST(PersonaFaceTest, AFaceUsingEveryIndexLeavesNoLineColour)
{
    std::vector<std::uint16_t> palette(256);
    // The largest value is 255 * 97 = 24735, so the 256 colours are all different and bit 15 stays
    // clear.
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint16_t>(i * 97);
    // Four rows of 64 pixels run through all 256 indexes, leaving none unused.
    const FBytes face = MakeFace(palette, [](int x, int y) { return (y * 64 + x) % 256; });

    // The large face has no line and so needs no free index, which is why it succeeds where the
    // small one fails.
    const TResult<FTimImage> large = LoadPersonaFaceLarge(face);
    ASSERT_TRUE(large) << large.ErrorText();
    EXPECT_EQ(large->Picture.Width, 24);
    EXPECT_EQ(large->Picture.Height, 48);
    EXPECT_EQ(LoadPersonaFaceSmall(face).ErrorText(),
              "Yzq's dialogue face leaves no colour for the small face's line");
}

TEST(PersonaFaceTest, SmallFaceIsFramedByTheFirstFreeIndex)
{
    // Indexes 0 (colour 0), 1 and 3 are used, so index 2 is the first free one and becomes the line.
    const FBytes face =
        MakeFace({0, Red, 0x1234, Blue}, [](int x, int y) { return y < 8    ? 0
                                                                   : x < 32 ? 1
                                                                            : 3; });
    const TResult<FTimImage> small = LoadPersonaFaceSmall(face);
    ASSERT_TRUE(small) << small.ErrorText();

    EXPECT_EQ(small->PixelMode, 8);
    ASSERT_TRUE(small->Clut);
    EXPECT_EQ(small->Clut->Width, 256);
    EXPECT_EQ(small->Clut->Height, 1);
    // The line takes over the CLUT entry as well: 0x1234 stood here, and no pixel used it.
    EXPECT_EQ(small->Clut->Units[2], 0x8000);
    EXPECT_EQ(small->Picture.Width, 12);
    EXPECT_EQ(small->Picture.Height, 24);
    ASSERT_EQ(small->Picture.Units.size(), 12u * 24u);
    // Walks all four edges at once. The corners are checked twice, which does no harm.
    for (std::uint32_t i = 0; i < 24; ++i)
        for (const auto& [x, y] : {std::pair{i, 0u}, {i, 23u}, {0u, i}, {23u, i}})
            EXPECT_EQ(small->GetIndex(x, y), 2) << x << ", " << y;
    // Inside, colour 0 is never chosen: only the red and blue of the mirrored face show.
    for (std::uint32_t y = 1; y < 23; ++y)
        for (std::uint32_t x = 1; x < 23; ++x)
        {
            // The crop starts at row 4, and rows 4 to 7 of the face are all index 0, so the top of
            // the picture is where a choice of colour 0 would show.
            const std::uint8_t index = small->GetIndex(x, y);
            EXPECT_TRUE(index == 1 || index == 3) << x << ", " << y << ": " << int(index);
        }
    // The 40 x 40 square from (10, 4) of the mirrored face: blue on its left, red on its right.
    EXPECT_EQ(small->GetIndex(2, 12), 3);
    // Inside the frame, 22 pixels cover 40 of the face, about 1.8 each. Column 21 is the inner
    // column 20, which starts near 10 + 36 = 46 of the mirrored face, well past the change to red
    // at 32.
    EXPECT_EQ(small->GetIndex(21, 12), 1);
}

TEST(PersonaFaceTest, MadeClutMarksEveryColourButZero)
{
    std::vector<std::uint16_t> palette(256);
    // Every fifth colour is 0 and has to stay 0. The products are cut to 16 bits, so some of the
    // later ones have bit 15 set already.
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint16_t>(i % 5 == 0 ? 0 : i * 0x0123);
    // Two edge values: 0x8000 is not zero and comes out unchanged, while 0x7FFF becomes 0xFFFF.
    palette[7] = 0x8000;
    palette[9] = 0x7FFF;
    // The pixels use indexes 1 and 2, so index 0 is the first free one and becomes the small
    // face's line.
    const FBytes face = MakeFace(palette, [](int x, int) { return x < 32 ? 1 : 2; });
    for (const TResult<FTimImage>& picture : {LoadPersonaFaceLarge(face), LoadPersonaFaceSmall(face)})
    {
        ASSERT_TRUE(picture) << picture.ErrorText();
        ASSERT_TRUE(picture->Clut);
        ASSERT_EQ(picture->Clut->Units.size(), 256u);
        for (std::size_t i = 0; i < 256; ++i)
        {
            // The height of 24 tells the small picture from the large one, whose entry 0 keeps the
            // colour 0.
            if (picture.Value().Picture.Height == 24 && i == 0)
                EXPECT_EQ(picture->Clut->Units[i], 0x8000) << "the small face's line";
            else
                EXPECT_EQ(picture->Clut->Units[i], palette[i] == 0 ? 0 : (palette[i] | 0x8000)) << i;
        }
        // The picture has a palette view of its own beside the CLUT, and the two must hold the
        // same marked colours.
        ASSERT_TRUE(picture->Picture.PaletteView);
        ASSERT_NE(picture->Picture.PaletteView->Palette, nullptr);
        EXPECT_EQ(*picture->Picture.PaletteView->Palette, picture->Clut->Units);
    }
}

TEST(PersonaFaceTest, LargeFaceIsMirrored)
{
    const FBytes face = MakeFace({0, Red, Blue}, [](int x, int) { return x < 32 ? 1 : 2; });
    const TResult<FTimImage> large = LoadPersonaFaceLarge(face);
    ASSERT_TRUE(large) << large.ErrorText();
    for (std::uint32_t y = 0; y < 48; ++y)
    {
        // Index 2 fills the right half of the source, so finding it on the left proves the
        // mirroring. Columns 20 to 27, around the seam, are left unchecked.
        for (std::uint32_t x = 0; x < 20; ++x)
            EXPECT_EQ(large->GetIndex(x, y), 2) << x << ", " << y;
        for (std::uint32_t x = 28; x < 48; ++x)
            EXPECT_EQ(large->GetIndex(x, y), 1) << x << ", " << y;
    }
}

TEST(PersonaFaceTest, NearestColourPrefersTheLowerIndexAndSkipsColourZero)
{
    // Indexes 5 and 3 hold the same colour: the lower wins everywhere.
    ExpectEveryIndex(
        *LoadPersonaFaceLarge(MakeFace({0, 0, 0, Red, 0, Red}, [](int x, int) { return x < 32 ? 5 : 3; })),
        3);
    // Only colour 0 is used: every pixel takes index 0.
    ExpectEveryIndex(*LoadPersonaFaceLarge(MakeFace({Red}, [](int, int) { return 7; })), 0);
    // The unused purple of index 2 would be nearest where red and blue meet, but only used colours count.
    const TResult<FTimImage> meeting = LoadPersonaFaceLarge(
        MakeFace({0, Red, 15 | 15 << 10, Blue}, [](int x, int) { return x < 32 ? 1 : 3; }));
    ASSERT_TRUE(meeting) << meeting.ErrorText();
    // The mean of red and blue is 15.5 in each of the two channels, which is why 15 and 15 was
    // picked for the tempting unused colour.
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < 48; ++x)
            EXPECT_TRUE(meeting->GetIndex(x, y) == 1 || meeting->GetIndex(x, y) == 3) << x << ", " << y;
}

TEST(PersonaFaceTest, CropsAndSizesOutsideTheFaceFail)
{
    const FBytes face = Support::MakePersonaFaceFile();
    // The first five cases have a usable size of 24, so the crop is what fails: 25 + 40 = 65 and
    // 30 + 40 = 70 both pass the edge at 64. The last three have a good crop and a bad size.
    const std::pair<std::int32_t, FPersonaCrop> cases[] = {
        {24, {-1, 0, 40}}, {24, {25, 0, 40}}, {24, {0, 30, 40}}, {24, {0, 0, 0}},
        {24, {0, 0, -64}}, {23, {0, 0, 64}},  {2, {0, 0, 64}},   {1 << 30, {0, 0, 64}},
    };
    for (const auto& [size, crop] : cases)
        EXPECT_TRUE(MakePersonaFacePicture(face, size, crop, true).HasError())
            << size << " from " << crop.X << ", " << crop.Y << ", " << crop.Side;
    // The whole face at its own size keeps every pixel, mirrored.
    const TResult<FTimImage> same = MakePersonaFacePicture(face, 64, {0, 0, 64}, false);
    ASSERT_TRUE(same) << same.ErrorText();
    // Pixel (x, y) comes from (63 - x, y): the corners hold 1 and 2 above 3 and 4 in the source,
    // and they swap sides but not rows.
    EXPECT_EQ(same->GetIndex(0, 0), 2);
    EXPECT_EQ(same->GetIndex(63, 0), 1);
    EXPECT_EQ(same->GetIndex(0, 63), 4);
    EXPECT_EQ(same->GetIndex(63, 63), 3);
}

TEST(PersonaFaceTest, ShrinkRefusesBadSidesCropsAndFaces)
{
    const FBytes face = Support::MakePersonaFaceFile();
    const FBytes notAFace(100, 0x10);
    // Each case has one fault, so the expected text also tells which check refused it. The face
    // that cannot be parsed comes with a valid side and crop for that reason.
    const struct
    {
        const FBytes* Face;
        std::int32_t Side;
        FPersonaCrop Crop;
        const char* Error;
    } cases[] = {
        {&face, 0, {0, 0, 64}, "a shrunk persona face of 0 x 0 pixels cannot be made"},
        {&face, -3, {0, 0, 64}, "a shrunk persona face of -3 x -3 pixels cannot be made"},
        {&face, 513, {0, 0, 64}, "a shrunk persona face of 513 x 513 pixels cannot be made"},
        {&face, 22, {25, 0, 40}, "the persona face's crop of 40 pixels at (25, 0) leaves the 64 x 64 face"},
        {&face, 22, {0, 0, 0}, "the persona face's crop of 0 pixels at (0, 0) leaves the 64 x 64 face"},
        {&notAFace, 22, {10, 4, 40}, "Yzq's dialogue face is not a 64 x 64 picture of 256 colours"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ShrinkPersonaFace(*test.Face, test.Side, test.Crop).ErrorText(), test.Error)
            << test.Side << " from " << test.Crop.X << ", " << test.Crop.Y << ", " << test.Crop.Side;
    // An odd side, which the picture cannot keep, is fine for the shrink itself.
    const TResult<std::vector<FPersonaColour>> odd = ShrinkPersonaFace(face, 21, {0, 0, 64});
    ASSERT_TRUE(odd) << odd.ErrorText();
    EXPECT_EQ(odd->size(), 21u * 21u);
}

TEST(PersonaFaceTest, NameIsMadeOnceInGlyphCodes)
{
    FBytes expected;
    for (const char c : std::string("Yzq"))
        expected.push_back(CharacterToGlyphCode(c).value().Code);
    // The closing 0 is part of the span, so its size is one more than the number of letters.
    expected.push_back(0);

    FByteSpan first;
    FByteSpan second;
    // Both threads may be the first to ask for the name. The spans are read after the joins, so
    // the bytes must outlive the threads that asked for them.
    std::thread a([&] { first = GetPersonaName(); });
    std::thread b([&] { second = GetPersonaName(); });
    a.join();
    b.join();
    EXPECT_EQ(FBytes(first.begin(), first.end()), expected);
    // Equal pointers, not just equal bytes, show that a single copy was made.
    EXPECT_EQ(first.data(), second.data());
    EXPECT_EQ(first.size(), second.size());
    EXPECT_EQ(GetPersonaName().data(), first.data());
}

} // namespace
} // namespace Varnoth
