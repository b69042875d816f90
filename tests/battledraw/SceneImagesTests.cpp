// Image sets: reading them, placing a scene's graphics in video memory column by column, uploading an
// entry's images, and the block form of set that the common effects use.

#include "core/battledraw/SceneImages.h"

#include "core/base/Bytes.h"
#include "core/graphics/Vram.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::BuildSceneGraphics;
using Test::FSceneGraphicsEntrySpec;
using Test::FSceneGraphicsSpec;

struct FSize
{
    std::uint16_t Width;
    std::uint16_t Height;
};

// Texel k of image `image` of a set; never 0, different across images.
std::uint16_t SetTexel(std::size_t image, std::size_t k)
{
    // Image 0 starts at 0x1001, and texel 3 of image 2 is 0x3004. A value of 0 in video memory can
    // then be taken to mean that nothing was written there.
    return static_cast<std::uint16_t>(0x1000 * (image + 1) + k + 1);
}

// An image set: the count, offsets from the set's start, then each image's width, height and texels.
FBytes MakeImageSet(const std::vector<FSize>& sizes)
{
    std::vector<Test::FImageSize> images;
    for (const FSize& size : sizes)
        images.push_back({size.Width, size.Height});
    return Test::WriteImageSet(images, SetTexel);
}

// The 1 x 1 size keeps files small. Placement counts images and not their widths, so each still
// takes 64 columns.
FBytes MakeImageSetOf(std::size_t count)
{
    return MakeImageSet(std::vector<FSize>(count, FSize{1, 1}));
}

// A spec that does not parse fails the test but yields empty graphics, so the caller never
// dereferences a failed result.
FBattleSceneGraphics Parse(const FSceneGraphicsSpec& spec)
{
    TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(BuildSceneGraphics(spec));
    EXPECT_TRUE(graphics.HasValue()) << graphics.ErrorText();
    return graphics ? std::move(*graphics) : FBattleSceneGraphics{};
}

FSceneGraphicsEntrySpec SpriteEntry(std::size_t images)
{
    return {.Data = FBytes(4, 0x11), .Images = MakeImageSetOf(images)};
}

FSceneGraphicsEntrySpec ModelEntry()
{
    // Read as an image set, these bytes would give a count of 0x33333333 and fail. Tests that
    // place this entry therefore also show that a model's images are not read as a set.
    return {.Data = FBytes(4, 0x22), .Images = FBytes(16, 0x33), .ModelFlag = 1};
}

// Does not wrap: x must already lie below VramWidth and y inside the texels, so a caller whose
// columns pass the edge wraps them first.
std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// --- ParseImageSet ------------------------------------------------------------------------------------

TEST(ParseImageSet, ReadsEachImagesSizeAndWhereItsTexelsLieFromTheSetsPosition)
{
    // Six bytes in front, so that offsets counted from the set's start and positions counted from
    // the file's start cannot be confused.
    FBytes file(6, 0xAB);
    const FBytes set = MakeImageSet({{2, 3}, {1, 1}, {0, 4}});
    file.insert(file.end(), set.begin(), set.end());
    const TResult<std::vector<FImageSetImage>> images = ParseImageSet(file, 6);
    ASSERT_TRUE(images.HasValue()) << images.ErrorText();
    // Images at 6 + 16 (table of 3) with 12 bytes of texels, then 6 + 32 with 2, then 6 + 38 with none.
    const std::vector<FImageSetImage> expected = {{2, 3, 26}, {1, 1, 42}, {0, 4, 48}};
    // The last image has no texels and its position, 48, is exactly the file's length, which is
    // accepted.
    EXPECT_EQ(*images, expected);
}

TEST(ParseImageSet, KeepsSixtyFourImages)
{
    // 64 is the most a set may hold; the faults below include a set of 65.
    const TResult<std::vector<FImageSetImage>> images = ParseImageSet(MakeImageSetOf(64), 0);
    ASSERT_TRUE(images.HasValue()) << images.ErrorText();
    EXPECT_EQ(images->size(), 64u);
}

struct FSetFault
{
    const char* Name;
    FBytes Bytes;
    // 64 bits wide, so that a case can place the set where adding even 4 would wrap around.
    std::uint64_t Position;
    const char* Text;
};

// Takes its bytes by value, so several faults can be made from one good set. The four bytes at
// `at` must already exist.
FBytes WithU32(FBytes bytes, std::size_t at, std::uint32_t value)
{
    StoreU32Le(bytes.data() + at, value);
    return bytes;
}

FBytes Cut(FBytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

std::vector<FSetFault> SetFaults()
{
    const FBytes two = MakeImageSet({{2, 2}, {1, 1}}); // images at 12 and 24, 30 bytes
    // Position 27 leaves 3 of the 30 bytes, too few for the count, and 2^64 - 3 plus 4 would wrap
    // to 1. An offset of 27 leaves 3 bytes for an image's 4-byte header. The 65,535 x 65,535 image
    // needs 8,589,672,450 bytes, more than 32 bits can hold, so a size kept in 32 bits would come
    // out too small.
    return {
        {"position past the file", two, 31, "an image set lies past its file"},
        {"fewer than 4 bytes at the position", two, 27, "an image set lies past its file"},
        {"position near 2^64", two, ~std::uint64_t{0} - 2, "an image set lies past its file"},
        {"sixty-five images", MakeImageSetOf(65), 0, "an image set's table runs past its file"},
        {"a count of 2^32 - 1", WithU32(two, 0, 0xFFFFFFFFu), 0, "an image set's table runs past its file"},
        {"table cut short", Cut(two, 10), 0, "an image set's table runs past its file"},
        {"offset past the file", WithU32(two, 8, 27), 0, "an image set's image lies past its file"},
        {"offset of 2^32 - 1", WithU32(two, 4, 0xFFFFFFFFu), 0, "an image set's image lies past its file"},
        {"texels one byte short", Cut(two, 29), 0, "an image set's image runs past its file"},
        {"a 65,535 x 65,535 image", WithU32(two, 24, 0xFFFFFFFFu), 0,
         "an image set's image runs past its file"},
    };
}

TEST(ParseImageSet, RefusesSetsThatRunPastTheFileWithTheirFault)
{
    for (const FSetFault& fault : SetFaults())
    {
        SCOPED_TRACE(fault.Name);
        const TResult<std::vector<FImageSetImage>> images = ParseImageSet(fault.Bytes, fault.Position);
        // Fatal, since the fault's text is only meaningful when there is an error.
        ASSERT_TRUE(images.HasError());
        EXPECT_EQ(images.ErrorText(), fault.Text);
    }
}

// --- PlaceSceneGraphics -------------------------------------------------------------------------------

struct FPlaceCase
{
    const char* Name;
    // Moves the first column on by 64 for each step from 320: 0 gives 320, 3 gives 512 and 6 gives
    // 704.
    std::uint8_t FirstColumnByte;
    std::vector<FSceneGraphicsEntrySpec> Entries;
    std::vector<std::uint16_t> Columns;
};

std::vector<FPlaceCase> PlaceCases()
{
    const FSceneGraphicsEntrySpec none = {.Data = FBytes(4, 0x11)};
    // Each entry's column is the one before it plus 64 per image of the entry before. Seven images
    // from 320 reach 768, which is past 704 and goes back to 0, while six reach 704 and stay.
    // Models are exempt from going back, so the second model after 704 stands at 768.
    return {
        {"byte 1 = 0 starts at column 320", 0, {SpriteEntry(1), SpriteEntry(2), none}, {320, 384, 512}},
        {"byte 1 = 3 starts at column 512", 3, {SpriteEntry(2), SpriteEntry(1)}, {512, 640}},
        {"a sum of exactly 704 stays", 0, {SpriteEntry(6), SpriteEntry(1)}, {320, 704}},
        {"a sum past 704 goes back to 0", 0, {SpriteEntry(7), SpriteEntry(1), SpriteEntry(1)}, {320, 0, 64}},
        {"a model entry adds 64", 0, {ModelEntry(), ModelEntry(), SpriteEntry(1)}, {320, 384, 448}},
        {"a model entry never goes back to 0", 6, {ModelEntry(), ModelEntry()}, {704, 768}},
        {"entries without a set add nothing", 0, {none, none, SpriteEntry(1)}, {320, 320, 320}},
        {"a model sharing an earlier model adds nothing",
         0,
         {ModelEntry(), {.Data = FBytes(4, 0x22), .ModelFlag = 1, .ImageSetOffset = 0}, SpriteEntry(1)},
         {320, 384, 384}},
        {"no entries", 9, {}, {}},
    };
}

TEST(PlaceSceneGraphics, GivesEachEntryTheColumnItsImagesStartAt)
{
    for (const FPlaceCase& c : PlaceCases())
    {
        SCOPED_TRACE(c.Name);
        // The expected columns are listed one per entry, so the comparison also checks that none
        // is missing or extra.
        const FSceneColumns columns =
            PlaceSceneGraphics(Parse({.FirstColumnByte = c.FirstColumnByte, .Entries = c.Entries}));
        EXPECT_TRUE(columns.Ok);
        EXPECT_EQ(columns.Columns, c.Columns);
    }
}

TEST(PlaceSceneGraphics, EndsAtAnEntryWhoseImageSetDoesNotRead)
{
    FSceneGraphicsEntrySpec broken = SpriteEntry(1);
    // The count is the set's first word. Only that is changed, so the scene still parses and the
    // fault appears when the set is read.
    StoreU32Le(broken.Images.data(), 65); // a count past 64
    const FSceneColumns columns =
        PlaceSceneGraphics(Parse({.Entries = {SpriteEntry(2), broken, SpriteEntry(1)}}));
    EXPECT_FALSE(columns.Ok);
    // The broken entry still has its column, 320 + 2 x 64 = 448, because that depends on the entry
    // before it. The entry after it has none.
    EXPECT_EQ(columns.Columns, (std::vector<std::uint16_t>{320, 448}));
}

// --- UploadSceneGraphicsEntry -------------------------------------------------------------------------

TEST(UploadSceneGraphicsEntry, UploadsEachImageSixtyFourColumnsOnAtRow256AndKeepsItsColumn)
{
    const FBattleSceneGraphics graphics =
        Parse({.Entries = {{.Data = FBytes(4, 0x11), .Images = MakeImageSet({{3, 2}, {64, 1}, {1, 4}})}}});
    FVram vram;
    FScenePlaces places;
    // Column 1000 is chosen so that the images cross the right edge at 1024.
    const FSceneUpload upload = UploadSceneGraphicsEntry(places, graphics, 0, 1000, vram);
    EXPECT_TRUE(upload.Valid);
    // The column comes back as it was given, and the same value is kept in the places for later
    // entries to share.
    EXPECT_EQ(upload.Column, 1000);
    EXPECT_EQ(places.Count, 1);
    EXPECT_EQ(places.Columns[0], 1000);

    // Image 0 at 1000, image 1 at 1064 (wrapping to 40), image 2 at 1128 (104).
    for (std::int32_t i = 0; i < 2; ++i)
        for (std::int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(TexelAt(vram, 1000 + j, 256 + i), SetTexel(0, static_cast<std::size_t>(3 * i + j)));
    // Columns 1064 to 1127 wrap to 40 to 103, so the comparison must wrap each one.
    for (std::int32_t j = 0; j < 64; ++j)
        EXPECT_EQ(TexelAt(vram, WrapVramColumn(1064 + j), 256), SetTexel(1, static_cast<std::size_t>(j)));
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(TexelAt(vram, 104, 256 + i), SetTexel(2, static_cast<std::size_t>(i)));
    // The column just right of image 0 and the row just below it must be untouched, which catches
    // an upload with the wrong size.
    EXPECT_EQ(TexelAt(vram, 1003, 256), 0);
    EXPECT_EQ(TexelAt(vram, 1000, 258), 0);
}

TEST(UploadSceneGraphicsEntry, AnOffsetOfSevenOrLessNamesAnImageSetUploadedBefore)
{
    // Entries 0 and 1 bring sets of their own. Entries 2 and 3 name a set by its number in the
    // order of upload, starting at 0.
    const FBattleSceneGraphics graphics =
        Parse({.Entries = {SpriteEntry(1),
                           SpriteEntry(1),
                           {.Data = FBytes(4, 0x11), .ImageSetOffset = 1},
                           {.Data = FBytes(4, 0x11), .ImageSetOffset = 2}}});
    FVram vram;
    FScenePlaces places;
    ASSERT_TRUE(UploadSceneGraphicsEntry(places, graphics, 0, 320, vram).Valid);
    ASSERT_TRUE(UploadSceneGraphicsEntry(places, graphics, 1, 384, vram).Valid);
    // Taken after the two real uploads, so that any later write to video memory shows as a
    // difference.
    const std::uint32_t writes = vram.WriteCount;

    // The column 999 is ignored: a shared set answers with the column it was first uploaded at,
    // 384.
    const FSceneUpload shared = UploadSceneGraphicsEntry(places, graphics, 2, 999, vram);
    EXPECT_TRUE(shared.Valid);
    EXPECT_EQ(shared.Column, 384);
    // Set 2 has not been uploaded.
    EXPECT_FALSE(UploadSceneGraphicsEntry(places, graphics, 3, 999, vram).Valid);
    // Neither sharing a set nor failing to find one takes up a place.
    EXPECT_EQ(places.Count, 2);
    EXPECT_EQ(vram.WriteCount, writes);
}

TEST(UploadSceneGraphicsEntry, RefusesASeventeenthSetABrokenSetAndAMissingEntry)
{
    FSceneGraphicsEntrySpec broken = SpriteEntry(1);
    // The broken entry is the last one, so the missing byte is missing from the file's end and not
    // made up by data behind it.
    broken.Images.resize(broken.Images.size() - 1); // the texels run past the file
    const FBattleSceneGraphics graphics = Parse({.Entries = {SpriteEntry(1), broken}});
    FVram vram;
    FScenePlaces places;
    // The same entry is uploaded 16 times, at columns 0 to 960. Each upload takes a place of its
    // own even though the set is the same.
    for (std::uint16_t k = 0; k < FScenePlaces::Capacity; ++k)
        ASSERT_TRUE(
            UploadSceneGraphicsEntry(places, graphics, 0, static_cast<std::uint16_t>(64 * k), vram).Valid);
    EXPECT_EQ(places.Count, 16);
    const std::uint32_t writes = vram.WriteCount;
    // A full table must refuse before touching video memory, which the unchanged write count
    // shows.
    EXPECT_FALSE(UploadSceneGraphicsEntry(places, graphics, 0, 0, vram).Valid);
    EXPECT_EQ(places.Count, 16);
    EXPECT_EQ(vram.WriteCount, writes);

    // Starts with empty places, so these two refusals cannot be due to a full table. Entry 1 has
    // the short set and entry 2 does not exist.
    FScenePlaces fresh;
    EXPECT_FALSE(UploadSceneGraphicsEntry(fresh, graphics, 1, 0, vram).Valid);
    EXPECT_FALSE(UploadSceneGraphicsEntry(fresh, graphics, 2, 0, vram).Valid);
    EXPECT_EQ(fresh.Count, 0);
    EXPECT_EQ(vram.WriteCount, writes);
}

// --- UploadImageSetToVram -----------------------------------------------------------------------------

struct FBlock
{
    // Kinds 0x1100 and 0x1101 are uploaded; the tests use 0x1200 for one that ends the set.
    std::uint32_t Kind;
    std::int16_t X0;
    std::uint16_t Y0;
    std::int16_t X1;
    std::uint16_t Y1;
    std::uint16_t Width;
    std::uint16_t Height;
    std::size_t Texels; // written after the header; width x height unless a test cuts them
};

FBlock Block(std::int16_t x0, std::uint16_t y0, std::int16_t x1, std::uint16_t y1, std::uint16_t width,
             std::uint16_t height, std::uint32_t kind = 0x1100)
{
    // The product is taken in size_t. Two 16-bit values would multiply as int, and 65,535 x 65,535
    // does not fit one of 32 bits.
    return {kind, x0, y0, x1, y1, width, height, std::size_t{width} * height};
}

std::uint16_t BlockTexel(std::size_t block, std::size_t k)
{
    // Texel 1 of block 1 is 0x4102. No texel used in these tests is 0, so 0 still means untouched.
    return static_cast<std::uint16_t>(0x4000 + 0x100 * block + k + 1);
}

// A count, as many offsets (never read), then the blocks; `lead` bytes before it all.
FBytes MakeBlockSet(const std::vector<FBlock>& blocks, std::size_t lead = 0, std::size_t count = SIZE_MAX)
{
    FBytes set(lead, 0xCD);
    // A count of SIZE_MAX stands for the number of blocks given. Any other value is written as it
    // is, so a set can claim blocks it does not hold.
    const std::size_t n = count == SIZE_MAX ? blocks.size() : count;
    AppendU32Le(set, static_cast<std::uint32_t>(n));
    // A reader that followed these offsets would land far outside the set, so the uploads only
    // succeed if the blocks are read one after another.
    for (std::size_t i = 0; i < n; ++i)
        AppendU32Le(set, 0xDEADBEEF);
    for (std::size_t b = 0; b < blocks.size(); ++b)
    {
        const FBlock& block = blocks[b];
        // The header takes 16 bytes: the kind in four, then six 16-bit values. The texels follow
        // directly.
        AppendU32Le(set, block.Kind);
        AppendU16Le(set, static_cast<std::uint16_t>(block.X0));
        AppendU16Le(set, block.Y0);
        AppendU16Le(set, static_cast<std::uint16_t>(block.X1));
        AppendU16Le(set, block.Y1);
        AppendU16Le(set, block.Width);
        AppendU16Le(set, block.Height);
        // Counts the block's own Texels, not width x height, so that a header can promise more
        // than is there.
        for (std::size_t k = 0; k < block.Texels; ++k)
            AppendU16Le(set, BlockTexel(b, k));
    }
    return set;
}

TEST(UploadImageSetToVram, UploadsEachBlockAtTheSumOfItsTwoPlaces)
{
    // Block 0 of kind 0x1100 at (100 + 20, 200 + 56); block 1 of kind 0x1101 at (-10 + 4, 500 + 14): x
    // wraps to 1018 and y to row 2; block 2 is empty and takes no texels; block 3 follows it.
    const FBytes set = MakeBlockSet({Block(100, 200, 20, 56, 3, 2), Block(-10, 500, 4, 14, 2, 1, 0x1101),
                                     Block(0, 0, 0, 0, 0, 7), Block(32767, 0, 32767, 65535, 1, 1)},
                                    5);
    FVram vram;
    // The position 5 skips the leading bytes, and being odd it also shows that the set need not be
    // aligned.
    ASSERT_TRUE(UploadImageSetToVram(set, 5, vram));
    for (std::int32_t i = 0; i < 2; ++i)
        for (std::int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(TexelAt(vram, 120 + j, 256 + i), BlockTexel(0, static_cast<std::size_t>(3 * i + j)));
    EXPECT_EQ(TexelAt(vram, 1018, 2), BlockTexel(1, 0));
    EXPECT_EQ(TexelAt(vram, 1019, 2), BlockTexel(1, 1));
    // 32767 + 32767 is 65534 as a 16-bit place (column 1022); 0 + 65535 is row 511.
    EXPECT_EQ(TexelAt(vram, 1022, 511), BlockTexel(3, 0));
    // Blocks 0, 1 and 3 were uploaded, the empty one wrote nothing.
    EXPECT_EQ(vram.WriteCount, 3u);
}

TEST(UploadImageSetToVram, AnotherKindEndsTheSetWithSuccess)
{
    const FBytes set =
        MakeBlockSet({Block(0, 0, 0, 0, 1, 1), Block(0, 0, 10, 0, 1, 1, 0x1200), Block(0, 0, 20, 0, 1, 1)});
    FVram vram;
    // The other kind is an ordinary end and not a failure, so the result is true even though a
    // block remains behind it.
    EXPECT_TRUE(UploadImageSetToVram(set, 0, vram));
    EXPECT_EQ(TexelAt(vram, 0, 0), BlockTexel(0, 0));
    // Neither the block of the other kind nor the valid one after it may be uploaded.
    EXPECT_EQ(TexelAt(vram, 10, 0), 0);
    EXPECT_EQ(TexelAt(vram, 20, 0), 0);
}

struct FSetBoundsCase
{
    const char* Name;
    FBytes Bytes;
    std::uint64_t Position;
    bool Ok;
};

std::vector<FSetBoundsCase> SetBoundsCases()
{
    FBlock cut = Block(0, 0, 0, 0, 2, 2);
    // A 2 x 2 block needs four texels and gets three.
    cut.Texels = 3;
    FBlock huge = Block(0, 0, 0, 0, 65535, 65535);
    huge.Texels = 4;
    FBytes shortHeader = MakeBlockSet({Block(0, 0, 0, 0, 1, 1)});
    // The whole set is 4 + 4 + 16 + 2 = 26 bytes. Cut to 23, it ends one byte before the block's
    // header does at 24.
    shortHeader.resize(shortHeader.size() - 3);
    // With two bytes in front, position 3 leaves 3 of 6 bytes, too few for a count. A count of 2
    // needs eight bytes of offsets where four follow. The last case must succeed: 0x8000 columns
    // are wider than video memory and negative as a signed 16-bit value, but all the texels are
    // there.
    return {
        {"no blocks", MakeBlockSet({}), 0, true},
        {"fewer than 4 bytes at the position", MakeBlockSet({}, 2), 3, false},
        {"position past the span", MakeBlockSet({}), 9, false},
        {"position near 2^64", MakeBlockSet({}), ~std::uint64_t{0} - 1, false},
        {"offsets past the span", FBytes{2, 0, 0, 0, 1, 2, 3, 4}, 0, false},
        {"a count of 2^32 - 1", FBytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 0, false},
        {"a block's header past the span", MakeBlockSet({}, 0, 1), 0, false},
        {"a header cut short", shortHeader, 0, false},
        {"texels cut short", MakeBlockSet({cut}), 0, false},
        {"a 65,535 x 65,535 block", MakeBlockSet({huge}), 0, false},
        {"a block of 0x8000 columns and its texels", MakeBlockSet({Block(0, 0, 0, 0, 0x8000, 1)}), 0, true},
    };
}

TEST(UploadImageSetToVram, FailsWhenAHeaderOrTexelRunPassesTheSpan)
{
    for (const FSetBoundsCase& c : SetBoundsCases())
    {
        SCOPED_TRACE(c.Name);
        // Fresh video memory for each case. Only the result is compared, since blocks before the
        // faulty one may already have been uploaded.
        FVram vram;
        EXPECT_EQ(UploadImageSetToVram(c.Bytes, c.Position, vram), c.Ok);
    }
}

} // namespace
} // namespace Varnoth
