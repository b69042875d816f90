/*
 * Checks the notices made from pictures that the tests build in memory, pack and store either in a
 * game executable or on a translation's disc. The creating calls are tested for what they leave in
 * the notice: video memory, blocks, quads and fade settings, or an error text for input they
 * refuse. Stepping is tested through the brightness that follows from the step count, with the
 * pad's buttons passed to Step. Step comes before Draw, since a notice that has not been stepped
 * draws nothing.
 */
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/kernel/BootNotice.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A picture whose pixels and palette differ from place to place, placed where its file says (the notice
// moves it).
Support::FTimPicture MakePicture(int bitsPerPixel, int width, int height, std::size_t colours)
{
    Support::FTimPicture picture;
    picture.BitsPerPixel = bitsPerPixel;
    picture.Width = width;
    picture.Height = height;
    // The number of values an index of this depth can take; the modulo below keeps each pixel
    // within it.
    const int indices = bitsPerPixel == 4 ? 16 : 256;
    // Each run of eight pixels shares an index and each row shifts it by three: at x = 16, y = 2
    // it is 2 + 6 = 8. A row or column uploaded to the wrong place therefore tends to show up as a
    // mismatch.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Pixels.push_back(static_cast<std::uint8_t>((x / 8 + 3 * y) % indices));
    // The step of 37 makes each entry differ: with 256 colours the last is 4096 + 9435 = 13531,
    // well inside 16 bits. A count of 0 leaves the palette empty, which the cases about a missing
    // CLUT rely on.
    for (std::size_t c = 0; c < colours; ++c)
        picture.Palette.push_back(static_cast<std::uint16_t>(0x1000 + 37 * c));
    // These positions differ from the places ExpectUploaded reads, column 640 of row 0 and column
    // 0 of row 240, so a picture left at its own position is noticed.
    picture.X = 100;
    picture.Y = 300;
    picture.ClutX = 32;
    picture.ClutY = 400;
    return picture;
}

FBytes Packed(const Support::FTimPicture& picture)
{
    return Support::PackForDisc(Support::WriteTimPicture(picture));
}

// The picture's units and palette as the notice's video memory holds them.
void ExpectUploaded(const FBootNotice& notice, const Support::FTimPicture& picture)
{
    // Video memory is compared in 16-bit units, so the indices are packed first: four to a unit at
    // 4 bits, two at 8 bits. A row of 256 pixels at 4 bits makes 64 units, a row of 320 at 8 bits
    // makes 160.
    const std::vector<std::uint16_t> units =
        picture.BitsPerPixel == 4 ? Support::PackIndices4(picture.Pixels, picture.Width, picture.Height)
                                  : Support::PackIndices8(picture.Pixels, picture.Width, picture.Height);
    const int rowUnits = Support::UnitsPerRow(picture.BitsPerPixel, picture.Width);
    // A row of video memory is 1024 units long, so unit x of row y lies at y * 1024 + 640 + x.
    // ASSERT_EQ stops at the first difference instead of printing thousands, but it leaves just
    // this helper: the calling test goes on.
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < rowUnits; ++x)
            ASSERT_EQ(
                notice.Vram.Texels[static_cast<std::size_t>(y) * 1024 + 640 + static_cast<std::size_t>(x)],
                units[static_cast<std::size_t>(y * rowUnits + x)])
                << x << "," << y;
    for (std::size_t c = 0; c < picture.Palette.size(); ++c)
        ASSERT_EQ(notice.Vram.Texels[240 * 1024 + c], picture.Palette[c]) << c;
    // Nothing landed where the file placed it.
    EXPECT_EQ(notice.Vram.Texels[300 * 1024 + 100], 0);
}

// Without a notice nothing is written at its address, and a smaller textBytes gives a text that
// ends before that address. A failed parse throws, because ASSERT macros cannot be used in a
// function that returns a value; GoogleTest reports the exception as a failure of the test.
FBootExecutable MakeExecutable(std::optional<FBytes> notice, bool translationMark = false,
                               std::uint32_t textBytes = Support::ConsoleTextBytes)
{
    Support::FGameExecutableBuilder builder(Support::GameLoadAddress, textBytes);
    if (notice)
        builder.Write(BootNoticeAddress, std::move(*notice));
    if (translationMark)
        builder.WriteU32(TranslationMarkAddress, TranslationMarkWord);
    TResult<FBootExecutable> executable = ParsePsxExecutable(builder.Build());
    if (!executable)
        throw std::runtime_error(std::string(executable.ErrorText()));
    return std::move(*executable);
}

// A disc whose directory 0 holds the translation's pictures 12 and 13 as its files 12 and 13, so that
// records 11 and 12 hold them and a movie frame base of 0 finds them.
struct FTranslationDisc
{
    Support::FOpenedGameDisc Opened;
};

// An empty picture still gets its file, so the other picture keeps its record number. The base
// replaces whatever the index held after opening; std::nullopt stands for a disc on which no base
// was found.
std::unique_ptr<FTranslationDisc> MakeTranslationDisc(const FBytes& picture12, const FBytes& picture13,
                                                      std::optional<std::uint32_t> base = 0)
{
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(0, 12, picture12);
    builder.AddIndexedFile(0, 13, picture13);
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    opened->Index.MovieFrameBase = base;
    return std::unique_ptr<FTranslationDisc>(new FTranslationDisc{std::move(*opened)});
}

TEST(BootNoticeTest, TheExecutablesPictureIsUploadedAndPlaced)
{
    const Support::FTimPicture picture = MakePicture(4, 256, 48, 16);
    const FBootExecutable executable = MakeExecutable(Packed(picture));
    // Both translation pictures are empty and the executable bears no mark, so the notice has to
    // come from the executable itself.
    const auto disc = MakeTranslationDisc({}, {});
    TResult<std::unique_ptr<FBootNotice>> notice =
        CreateBootNotice(executable, disc->Opened.Disc, disc->Opened.Index);
    ASSERT_TRUE(notice) << notice.ErrorText();
    const FBootNotice& n = **notice;
    ExpectUploaded(n, picture);
    ASSERT_EQ(n.Blocks.size(), 1u);
    EXPECT_EQ(n.Blocks[0].Page, (FTexturePage{640, 0, ColourDepthIndex4, 0}));
    EXPECT_EQ(n.Blocks[0].Palette, (FClutPosition{0, 240}));
    ASSERT_EQ(n.Quads.size(), 1u);
    // The quad is centred across 320 columns: 32 + 256 + 32.
    EXPECT_EQ(n.Quads[0].X, 32);
    EXPECT_EQ(n.Quads[0].Y, 88);
    EXPECT_EQ(n.Quads[0].Width, 256);
    EXPECT_EQ(n.Quads[0].Height, 48);
    EXPECT_EQ(n.FadeStart, 110);
    EXPECT_EQ(n.Skippable, 0);
    EXPECT_EQ(n.Count, 0);
}

TEST(BootNoticeTest, TheBootNoticeFadesInHoldsAndFadesOut)
{
    const FBootExecutable executable = MakeExecutable(Packed(MakePicture(4, 256, 48, 16)));
    const auto disc = MakeTranslationDisc({}, {});
    TResult<std::unique_ptr<FBootNotice>> created =
        CreateBootNotice(executable, disc->Opened.Disc, disc->Opened.Index);
    ASSERT_TRUE(created) << created.ErrorText();
    FBootNotice& notice = **created;

    // The list starts with four entries so that the check for an empty one shows that Draw clears
    // what it is given.
    std::vector<FScreenPrimitive> list(4);
    notice.Draw(list);
    EXPECT_TRUE(list.empty()); // before the first step

    std::vector<std::int32_t> brightness;
    // The step that returns false adds no brightness and leaves the count alone, which is why
    // Count is still 143 after the loop.
    while (notice.Step(0))
    {
        notice.Draw(list);
        ASSERT_EQ(list.size(), 1u);
        brightness.push_back(list[0].Vertices[0].Red);
    }
    std::vector<std::int32_t> expected;
    // The fade-in climbs by 8 a step: count 1 gives 0 and count 16 gives 120, the level that is
    // then held for 110 steps.
    for (int count = 1; count <= 16; ++count)
        expected.push_back(8 * (count - 1));
    for (int count = 17; count <= 126; ++count)
        expected.push_back(120);
    // The fade-out is reckoned from FadeStart, 110. Count 127 is 17 past it and gives 8 * 16 =
    // 128, a little above the held 120; count 143 is 33 past it and gives 0.
    for (int count = 127; count <= 143; ++count)
        expected.push_back(8 * (33 - (count - 110)));
    EXPECT_EQ(brightness, expected);
    EXPECT_EQ(expected.back(), 0); // the 143rd step, the last, is dark
    EXPECT_EQ(notice.Count, 143);
    EXPECT_FALSE(notice.Step(0));

    // The quad: the picture's page and palette, its rectangle, the draw id 1.
    notice.Draw(list);
    // Draw still yields the quad after the last step. Its bottom edge is 88 + 48 = 136, and U ends
    // at 256, one past the last texel, so that it spans the whole width.
    const FScreenPrimitive& quad = list[0];
    FScreenTextureAttributes attributes;
    attributes.Page = {640, 0, ColourDepthIndex4, 0};
    attributes.Palette = {0, 240};
    EXPECT_EQ(quad.Texture, attributes);
    EXPECT_EQ(quad.Vertices[0].X, 32.0f);
    EXPECT_EQ(quad.Vertices[3].Y, 136.0f);
    EXPECT_EQ(quad.Vertices[0].U, 0.0f);
    EXPECT_EQ(quad.Vertices[3].U, 256.0f);
    EXPECT_EQ(quad.InterpolationId, 1u);
}

TEST(BootNoticeTest, ASkippableNoticeWaitsForANewPressAfterItsFadeIn)
{
    // Built by hand with one quad and one block, since stepping and skipping need no picture.
    FBootNotice notice;
    notice.Skippable = 1;
    notice.Quads.push_back({0, 0, 8, 8, 0});
    notice.Blocks.push_back({});
    // Start held from the first step: no skip, however long.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(notice.Step(0x0800));
    EXPECT_EQ(notice.SkipRequested, 0);
    EXPECT_EQ(notice.Brightness(), 120);
    // Released, then Circle pressed: the fade-out runs for 17 steps.
    ASSERT_TRUE(notice.Step(0));
    // The step before this one had no button down, so Circle counts as a new press. Start, held
    // through 500 steps, did not.
    ASSERT_TRUE(notice.Step(0x0020));
    EXPECT_EQ(notice.SkipRequested, 1);
    const std::int32_t pressedAt = notice.Count;
    // FadeStart is set 16 behind the count, so the next step is 17 past it, where the fade-out
    // begins at 128. The steps from 17 to 33 past it make the 17 values expected below.
    EXPECT_EQ(notice.FadeStart, pressedAt - 16);
    std::vector<std::int32_t> fade;
    while (notice.Step(0))
        fade.push_back(notice.Brightness());
    EXPECT_EQ(fade.size(), 17u);
    EXPECT_EQ(fade.front(), 128);
    EXPECT_EQ(fade.back(), 0);

    // A press during the fade-in counts for nothing; one just after it does.
    FBootNotice early;
    early.Skippable = 1;
    // Start goes down on steps 1, 3 and so on to 15 and is up on step 16, so each press falls
    // within the fade-in.
    for (int i = 0; i < 16; ++i)
        early.Step(i % 2 == 0 ? 0x0800 : 0);
    EXPECT_EQ(early.SkipRequested, 0);
    // Step 17 leaves the button up and step 18 presses it, which puts FadeStart at 18 - 16 = 2.
    early.Step(0);
    early.Step(0x0800);
    EXPECT_EQ(early.SkipRequested, 1);
    EXPECT_EQ(early.FadeStart, 2);
}

TEST(BootNoticeTest, TheTranslationsPictureTakesTheBootNoticesPlace)
{
    const Support::FTimPicture picture = MakePicture(8, 320, 224, 256);
    const auto disc = MakeTranslationDisc(Packed(picture), {});
    // The executable carries the mark but no picture, so a successful result can come only from
    // the disc.
    const FBootExecutable executable = MakeExecutable(std::nullopt, true);
    TResult<std::unique_ptr<FBootNotice>> notice =
        CreateBootNotice(executable, disc->Opened.Disc, disc->Opened.Index);
    ASSERT_TRUE(notice) << notice.ErrorText();
    const FBootNotice& n = **notice;
    ExpectUploaded(n, picture);
    // A texture page reaches 256 texels across, which is 128 units at 8 bits. The 320 columns
    // therefore need a second page at 640 + 128 = 768, and a second quad at X 256 for the
    // remaining 64 columns.
    ASSERT_EQ(n.Blocks.size(), 2u);
    EXPECT_EQ(n.Blocks[0].Page, (FTexturePage{640, 0, ColourDepthIndex8, 0}));
    EXPECT_EQ(n.Blocks[1].Page, (FTexturePage{768, 0, ColourDepthIndex8, 0}));
    ASSERT_EQ(n.Quads.size(), 2u);
    EXPECT_EQ(n.Quads[1].X, 256);
    EXPECT_EQ(n.Quads[1].Y, 8);
    EXPECT_EQ(n.Quads[1].Width, 64);
    EXPECT_EQ(n.Quads[1].Height, 224);
    EXPECT_EQ(n.Quads[1].Block, 1u);
    EXPECT_EQ(n.FadeStart, 328);
    EXPECT_EQ(n.Skippable, 0);

    std::vector<FScreenPrimitive> list;
    // A copy is stepped because n is const, and one step is needed before Draw yields anything.
    FBootNotice stepped = n;
    stepped.Step(0);
    stepped.Draw(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].InterpolationId, 2u);
    EXPECT_EQ(list[1].Vertices[0].X, 256.0f);
}

TEST(BootNoticeTest, TheCreditsAreSkippableFromTheStart)
{
    const Support::FTimPicture picture = MakePicture(8, 320, 224, 256);
    // The picture is stored as file 13 and file 12 is empty, so reading the wrong one could not
    // pass.
    const auto disc = MakeTranslationDisc({}, Packed(picture));
    TResult<std::unique_ptr<FBootNotice>> notice =
        CreateTranslationCreditsNotice(disc->Opened.Disc, disc->Opened.Index);
    ASSERT_TRUE(notice) << notice.ErrorText();
    EXPECT_EQ((*notice)->FadeStart, 0);
    EXPECT_EQ((*notice)->Skippable, 1);
    ExpectUploaded(**notice, picture);
}

TEST(BootNoticeTest, PicturesThatDoNotFitAreRefused)
{
    const FBytes good = Packed(MakePicture(8, 320, 224, 256));
    struct FCase
    {
        const char* Name;
        FBytes Picture;
        std::optional<std::uint32_t> Base;
        std::string Fault;
    };
    // Picture 12 is looked up at record base + 11. Base 2 leads to record 13, past the last
    // picture, and 0xFFFFFFFF would wrap round to record 10 in 32-bit arithmetic, yet has to be
    // refused. The odd width of 318 still fills whole units, so the size is what is at fault. A
    // missing palette has its own message, unlike one of 16 colours.
    const FCase cases[] = {
        {"no frame base", good, std::nullopt, "the disc lacks the translation's picture 12"},
        {"past the records", good, 2, "the disc lacks the translation's picture 12"},
        {"a base near 2^32", good, 0xFFFFFFFFu, "the disc lacks the translation's picture 12"},
        {"4-bit", Packed(MakePicture(4, 320, 224, 16)), 0,
         "the translation's picture 12 is not an 8-bit 320 x 224"},
        {"a 16-colour palette", Packed(MakePicture(8, 320, 224, 16)), 0,
         "the translation's picture 12 is not an 8-bit 320 x 224"},
        {"too narrow", Packed(MakePicture(8, 318, 224, 256)), 0,
         "the translation's picture 12 is not an 8-bit 320 x 224"},
        {"too low", Packed(MakePicture(8, 320, 223, 256)), 0,
         "the translation's picture 12 is not an 8-bit 320 x 224"},
        {"no palette", Packed(MakePicture(8, 320, 224, 0)), 0, "the boot notice's picture has no CLUT"},
    };
    for (const FCase& c : cases)
    {
        const auto disc = MakeTranslationDisc(c.Picture, {}, c.Base);
        EXPECT_EQ(CreateTranslationNotice(disc->Opened.Disc, disc->Opened.Index, 12).ErrorText(), c.Fault)
            << c.Name;
    }
}

TEST(BootNoticeTest, BootNoticesThatCannotBeMadeSayWhy)
{
    const auto disc = MakeTranslationDisc({}, {});
    FBytes notLzss = Packed(MakePicture(4, 256, 48, 16));
    // With these two bytes the little-endian size word is at least 0x7F0000FF, a large number that
    // is still positive when read as signed.
    notLzss[0] = 0xFF; // a size word past the console's memory
    notLzss[3] = 0x7F;
    struct FCase
    {
        const char* Name;
        FBootExecutable Executable;
        std::string Fault;
    };
    const FCase cases[] = {
        {"text too short", MakeExecutable(std::nullopt, false, 0x3E000),
         "the executable does not carry the boot notice"},
        {"wrong size", MakeExecutable(Packed(MakePicture(4, 256, 40, 16))),
         "the boot notice's picture is not 256 x 48"},
        {"wrong width", MakeExecutable(Packed(MakePicture(4, 252, 48, 16))),
         "the boot notice's picture is not 256 x 48"},
        {"no palette", MakeExecutable(Packed(MakePicture(4, 256, 48, 0))),
         "the boot notice's picture has no CLUT"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(CreateBootNotice(c.Executable, disc->Opened.Disc, disc->Opened.Index).ErrorText(), c.Fault)
            << c.Name;
    // The unpacker's and the TIM reader's own faults are handed on.
    EXPECT_FALSE(
        CreateBootNotice(MakeExecutable(notLzss), disc->Opened.Disc, disc->Opened.Index).ErrorText().empty());
    // These 64 bytes of 7 unpack without trouble but do not begin with a TIM's identifier, 0x10,
    // so this fault comes from the TIM reader.
    EXPECT_FALSE(CreateBootNotice(MakeExecutable(Support::PackForDisc(FBytes(64, 7))), disc->Opened.Disc,
                                  disc->Opened.Index)
                     .ErrorText()
                     .empty());
    // The translation's mark leads to its picture, which this disc lacks.
    FBytes marked = Packed(MakePicture(4, 256, 48, 16));
    // The executable holds a usable picture as well as the mark. The error shows that a marked
    // executable does not fall back on its own picture.
    const auto bare = MakeTranslationDisc({}, {}, std::nullopt);
    EXPECT_EQ(
        CreateBootNotice(MakeExecutable(marked, true), bare->Opened.Disc, bare->Opened.Index).ErrorText(),
        "the disc lacks the translation's picture 12");
}

TEST(BootNoticeTest, TheTranslationsDataRecord)
{
    FDiscFileIndex index;
    index.Records = {{100, 1}, {200, 2}, {300, 3}};
    struct FCase
    {
        std::optional<std::uint32_t> Base;
        std::optional<std::uint32_t> Sector;
    };
    // The record is the base less 1599: 1599 gives record 0 and 1601 gives record 2, the last of
    // three. A base of 1598 lies before the first record and 1602 after the last.
    for (const FCase c : {FCase{std::nullopt, std::nullopt}, FCase{1598, std::nullopt}, FCase{1599, 100},
                          FCase{1601, 300}, FCase{1602, std::nullopt}, FCase{0xFFFFFFFFu, std::nullopt}})
    {
        index.MovieFrameBase = c.Base;
        const std::optional<FDiscFileRecord> record = GetTranslationFileRecord(index);
        EXPECT_EQ(record.has_value(), c.Sector.has_value());
        // EXPECT_EQ lets the test continue after a mismatch, so both optionals are tested before
        // either is dereferenced.
        if (record && c.Sector)
        {
            EXPECT_EQ(record->StartSector, *c.Sector);
        }
    }
}

} // namespace
} // namespace Varnoth
