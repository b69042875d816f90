#include "core/fielddraw/FieldMapImages.h"

#include "core/graphics/Vram.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/fielddraw/SpriteImageSetWriter.h"
#include "tests/support/formats/TimWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FPlacements = std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>;

const std::string BoundText = "the archive's images hold more than 33554432 bytes in all";

FBytes Words(std::initializer_list<std::uint32_t> words)
{
    FBytes out;
    for (const std::uint32_t word : words)
        AppendU32Le(out, word);
    return out;
}

// A 16-bit TIM without a CLUT: `width` x `height` units at (x, y), counting up from `first`.
FBytes DirectTim(std::uint16_t x, std::uint16_t y, std::int16_t width, std::int16_t height,
                 std::uint16_t first)
{
    Support::FTimBlockSpec picture{x, y, width, height, {}, std::nullopt, 0};
    for (int i = 0; i < width * height; ++i)
        picture.Units.push_back(static_cast<std::uint16_t>(first + i));
    return Support::WriteTim(0x02, std::nullopt, picture);
}

// A TIM section and a sprite image section of no entries.
const FBytes NoEntries = Words({0});

// Placements at (0, 0) whose images are in the archive for the given slots only.
FPlacements PlacementsInArchive(std::initializer_list<std::size_t> slots)
{
    FPlacements placements{};
    for (const std::size_t slot : slots)
        placements[slot] = {0, 0, true};
    return placements;
}

FFieldMap MapOf(FFieldArchiveImageList list)
{
    FFieldMap map;
    map.ArchiveImageCount = list.Images.size();
    map.TimImageCount = list.TimImageCount;
    map.Images = std::move(list.Images);
    return map;
}

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// ---------------------------------------------------------------------------------------------------------
// Offset lists

struct FOffsetListCase
{
    const char* Name;
    FBytes List;
    std::vector<std::pair<std::size_t, std::size_t>> Entries; // each entry's start in the list and length
    std::string Error;
};

TEST(OffsetListTest, EntriesRunFromTheirOffsetToTheListsEnd)
{
    const std::vector<FOffsetListCase> cases = {
        {"no bytes", {}, {}, "list has no count"},
        {"three bytes", {1, 0, 0}, {}, "list has no count"},
        {"a count of 0", Words({0}), {}, ""},
        // Neither count reads its offsets, which are not there.
        {"a count with its top bit set", Words({0x80000001}), {}, ""},
        {"a count of all ones", Words({0xFFFFFFFF, 99}), {}, ""},
        {"one offset missing", Words({2, 12}), {}, "list's offsets run past it"},
        // 4 x 0x40000001 is 4 in 32 bits, which the 4 bytes after the count would hold.
        {"offsets whose bytes pass 32 bits", Words({0x40000001, 8}), {}, "list's offsets run past it"},
        {"the largest count", Words({0x7FFFFFFF, 8}), {}, "list's offsets run past it"},
        {"an offset at the list's length", Words({1, 8}), {{8, 0}}, ""},
        {"an offset one past it", Words({2, 12, 13}), {}, "list entry 1 lies past it"},
        // Entry 0 runs past entry 1's start to the end.
        {"entries to the end, not to the next", Words({2, 12, 14, 0xAABBCCDD}), {{12, 4}, {14, 2}}, ""},
        {"repeated and header offsets", Words({3, 4, 0, 4}), {{4, 12}, {0, 16}, {4, 12}}, ""},
    };
    for (const FOffsetListCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TResult<std::vector<FByteSpan>> entries = ParseOffsetList(c.List);
        ASSERT_EQ(entries.ErrorText(), c.Error);
        if (entries.HasError())
            continue;
        ASSERT_EQ(entries->size(), c.Entries.size());
        for (std::size_t i = 0; i < c.Entries.size(); ++i)
        {
            EXPECT_EQ((*entries)[i].data(), c.List.data() + c.Entries[i].first) << "entry " << i;
            EXPECT_EQ((*entries)[i].size(), c.Entries[i].second) << "entry " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Sprite image sets

TEST(SpriteImageSetTest, ImagesLieInColumnsOf64UnitsFromThePlacement)
{
    const std::vector<Support::FSpriteImageSpec> images = {Support::MakeSpriteImageSpec(2, 3, 100),
                                                           Support::MakeSpriteImageSpec(0, 5, 0),
                                                           Support::MakeSpriteImageSpec(64, 1, 7)};
    const FBytes set = Support::WriteSpriteImageSet(images);

    struct FPlace
    {
        std::int16_t X, Y;
        std::array<std::uint16_t, 3> Columns;
    };
    // A placement left of column 0 keeps its 16-bit words, as the console's does.
    for (const FPlace& place : {FPlace{640, 256, {640, 704, 768}}, FPlace{-24, 480, {65512, 40, 104}},
                                FPlace{32767, 0, {32767, 32831, 32895}}})
    {
        SCOPED_TRACE(place.X);
        const TResult<std::vector<FVramImage>> read = ParseSpriteImageSet(set, place.X, place.Y);
        ASSERT_TRUE(read) << read.ErrorText();
        ASSERT_EQ(read->size(), images.size());
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            const FVramImage& image = (*read)[i];
            EXPECT_EQ(image.X, place.Columns[i]) << "image " << i;
            EXPECT_EQ(image.Y, static_cast<std::uint16_t>(place.Y)) << "image " << i;
            EXPECT_EQ(image.Width, images[i].Width) << "image " << i;
            EXPECT_EQ(image.Height, images[i].Height) << "image " << i;
            EXPECT_EQ(image.Units, images[i].Texels) << "image " << i;
        }
    }
    // Width 0, height 5: an image without texels.
    EXPECT_TRUE((*ParseSpriteImageSet(set, 0, 0))[1].Units.empty());
}

struct FSetCase
{
    const char* Name;
    FBytes Set;
    std::string Error;
};

TEST(SpriteImageSetTest, AnImageMustHoldItsSizeAndTexels)
{
    const auto oneImage = [](const Support::FSpriteImageSpec& image)
    { return Support::WriteSpriteImageSet(std::vector<Support::FSpriteImageSpec>{image}); };
    const FBytes threeByteImage =
        Support::WriteRawOffsetList(1, std::vector<std::uint32_t>{8}, FBytes{2, 0, 1});
    const std::vector<FSetCase> cases = {
        {"a set without a count", {7, 0}, "list has no count"},
        {"an entry past the set", Words({1, 9}), "list entry 0 lies past it"},
        {"an image of three bytes", threeByteImage, "sprite image has no size"},
        {"an image at the set's end", Words({1, 8}), "sprite image has no size"},
        {"a negative width", oneImage({-1, 0, {}}), "sprite image runs past its section"},
        {"a negative height", oneImage({0, -1, {}}), "sprite image runs past its section"},
        {"a texel short", oneImage({2, 2, {1, 2, 3}}), "sprite image runs past its section"},
        {"the largest size over a few bytes", oneImage({32767, 32767, {1, 2}}),
         "sprite image runs past its section"},
        {"every texel", oneImage({2, 2, {1, 2, 3, 4}}), ""},
        {"no entries", Words({0x80000000}), ""},
    };
    for (const FSetCase& c : cases)
        EXPECT_EQ(ParseSpriteImageSet(c.Set, 0, 0).ErrorText(), c.Error) << c.Name;

    // An entry that starts inside another image's texels reads them as its own size and texels.
    const FBytes overlapping = Support::WriteRawOffsetList(2, std::vector<std::uint32_t>{12, 16},
                                                           Support::WriteSpriteImage({2, 1, {1, 1, 0xAAAA}}));
    const TResult<std::vector<FVramImage>> read = ParseSpriteImageSet(overlapping, 0, 0);
    ASSERT_TRUE(read) << read.ErrorText();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].Units, (std::vector<std::uint16_t>{1, 1}));
    EXPECT_EQ((*read)[1].Width, 1);
    EXPECT_EQ((*read)[1].Height, 1);
    EXPECT_EQ((*read)[1].Units, std::vector<std::uint16_t>{0xAAAA});
}

// ---------------------------------------------------------------------------------------------------------
// The archive's images

struct FArchiveCase
{
    const char* Name;
    FBytes Tims;
    FBytes Sets;
    FPlacements Placements;
    std::string Error;
};

TEST(FieldArchiveImagesTest, EachStepNamesItsFault)
{
    const FBytes brokenTim = Support::WriteTimSection(std::vector<std::vector<FBytes>>{
        {DirectTim(0, 0, 2, 1, 0),
         Support::WriteTim(0x02, std::nullopt, {0, 0, 0, 1, {}, std::nullopt, 0})}});
    std::vector<FBytes> broken(6, NoEntries);
    broken[5] = {1, 2, 3};
    const FBytes brokenSixth = Support::WriteSpriteImageSection(broken);
    const FBytes thirtyTwo = Support::WriteSpriteImageSection(std::vector<FBytes>(32, NoEntries));
    const FBytes thirtyThree = Support::WriteSpriteImageSection(std::vector<FBytes>(33, NoEntries));
    FPlacements all{};
    all.fill({0, 0, true});
    const std::string tooMany = "sprite image section has more sets than there are sprite slots";

    const std::vector<FArchiveCase> cases = {
        {"a TIM section of three bytes", {0, 0, 0}, NoEntries, {}, "TIM section: list has no count"},
        {"a TIM section's offset past it",
         Words({1, 9}),
         NoEntries,
         {},
         "TIM section: list entry 0 lies past it"},
        // The TIM reader's own text, without a prefix.
        {"a TIM of an empty rectangle", brokenTim, NoEntries, {}, "TIM block has an empty rectangle"},
        {"a sprite image section of no count", NoEntries, {}, {}, "sprite image section: list has no count"},
        {"32 sets", NoEntries, thirtyTwo, all, ""},
        {"33 sets, no slot's images in the archive", NoEntries, thirtyThree, {}, tooMany},
        {"33 sets, every slot's in the archive", NoEntries, thirtyThree, all, tooMany},
        {"33 sets, the count's top bit set", NoEntries, Words({0x80000021}), all, ""},
        {"a broken set of a slot whose images are elsewhere", NoEntries, brokenSixth,
         PlacementsInArchive({0, 4}), ""},
        {"a broken set of a slot whose images are in the archive", NoEntries, brokenSixth,
         PlacementsInArchive({5}), "sprite slot 5: list has no count"},
        // Slots past the section's sets have none to read.
        {"slots past the sets", NoEntries, NoEntries, all, ""},
    };
    for (const FArchiveCase& c : cases)
        EXPECT_EQ(ReadFieldArchiveImages(c.Tims, c.Sets, c.Placements).ErrorText(), c.Error) << c.Name;
}

TEST(FieldArchiveImagesTest, TimImagesComeFirstThenTheSetsInSlotOrder)
{
    const std::vector<std::uint16_t> palette(16, 0x1234);
    const FBytes clutTim =
        Support::WriteTim(0x08, Support::FTimBlockSpec{0, 480, 16, 1, palette, std::nullopt, 0},
                          {640, 0, 2, 2, {1, 2, 3, 4}, std::nullopt, 0});
    // Run 0: a TIM with a CLUT, then a 16-bit one; run 1 a third TIM. Run 0 runs to the section's end, so it
    // reads on into run 1's TIM, which run 1 then gives again.
    const FBytes tims = Support::WriteTimSection(std::vector<std::vector<FBytes>>{
        {clutTim, DirectTim(10, 20, 2, 1, 50)}, {DirectTim(30, 40, 4, 1, 60)}});
    std::vector<FBytes> sets(8, NoEntries);
    sets[3] = Support::WriteSpriteImageSet(
        std::vector{Support::MakeSpriteImageSpec(1, 1, 0x300), Support::MakeSpriteImageSpec(2, 1, 0x310)});
    sets[7] = Support::WriteSpriteImageSet(std::vector{Support::MakeSpriteImageSpec(1, 2, 0x700)});
    sets[6] = Support::WriteSpriteImageSet(std::vector{Support::MakeSpriteImageSpec(1, 1, 0x600)});
    FPlacements placements{};
    placements[3] = {512, 256, true};
    placements[6] = {0, 0, false};
    placements[7] = {-64, 300, true};

    const TResult<FFieldArchiveImageList> list =
        ReadFieldArchiveImages(tims, Support::WriteSpriteImageSection(sets), placements);
    ASSERT_TRUE(list) << list.ErrorText();
    EXPECT_EQ(list->TimImageCount, 5u);
    struct FExpected
    {
        std::uint16_t X, Y, First;
    };
    const std::vector<FExpected> expected = {{0, 480, 0x1234},  {640, 0, 1},        {10, 20, 50},
                                             {30, 40, 60},      {30, 40, 60},       {512, 256, 0x300},
                                             {576, 256, 0x310}, {65472, 300, 0x700}};
    ASSERT_EQ(list->Images.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(list->Images[i].X, expected[i].X) << "image " << i;
        EXPECT_EQ(list->Images[i].Y, expected[i].Y) << "image " << i;
        ASSERT_FALSE(list->Images[i].Units.empty()) << "image " << i;
        EXPECT_EQ(list->Images[i].Units[0], expected[i].First) << "image " << i;
    }

    // The reader the map's loading is handed reads the archive's two sections and its placements.
    Support::FFieldArchiveSpec spec = Support::MakeFieldMapArchiveSpec();
    spec.Sections[FieldArchiveSection::Images] = tims;
    spec.Sections[FieldArchiveSection::SlotImages] = Support::WriteSpriteImageSection(sets);
    spec.Slots = placements;
    const TResult<FFieldMap> map = BuildFieldMapAssets(
        Support::WriteFieldArchive(spec), Support::MakeFieldMapStream(), FFieldArchiveImageReader());
    ASSERT_TRUE(map) << map.ErrorText();
    EXPECT_EQ(map->TimImageCount, 5u);
    EXPECT_EQ(map->ArchiveImageCount, expected.size());
    ASSERT_EQ(map->Images.size(), expected.size() + 1); // and the texture stream's block
    EXPECT_EQ(map->Images[6].Units, list->Images[6].Units);
}

// A set of `entries` entries that all name one image of 2 x 8,191 texels, which takes 32,768 bytes with
// its header: 1,024 of them are the bound exactly.
FBytes RepeatedImageSet(std::uint32_t entries)
{
    const std::vector<std::uint32_t> offsets(entries, Support::OffsetListBodyStart(entries));
    return Support::WriteRawOffsetList(entries, offsets,
                                       Support::WriteSpriteImage(Support::MakeSpriteImageSpec(2, 8191, 0)));
}

// The same with TIMs: one 16-bit TIM whose picture of 2 x 8,189 units takes 32,768 bytes with its block's
// header.
FBytes RepeatedTimSection(std::uint32_t entries)
{
    const std::vector<std::uint32_t> offsets(entries, Support::OffsetListBodyStart(entries));
    return Support::WriteRawOffsetList(entries, offsets, DirectTim(0, 0, 2, 8189, 0));
}

FBytes SectionOfOneSet(const FBytes& set)
{
    return Support::WriteSpriteImageSection(std::vector<FBytes>{set});
}

TEST(FieldArchiveImagesTest, RepeatedEntriesStayWithinTheArchivesBound)
{
    ASSERT_EQ(std::uint64_t{1024} * 32768, MaxTimArchiveUnitBytes);
    const FBytes emptyImageSet =
        Support::WriteSpriteImageSet(std::vector{Support::MakeSpriteImageSpec(0, 0, 0)});
    const FPlacements slot0 = PlacementsInArchive({0});
    const FPlacements none{};

    const std::vector<FArchiveCase> cases = {
        {"TIMs up to the bound", RepeatedTimSection(1024), NoEntries, {}, ""},
        {"one TIM past it", RepeatedTimSection(1025), NoEntries, {}, BoundText},
        {"sprite images up to the bound", NoEntries, SectionOfOneSet(RepeatedImageSet(1024)), slot0, ""},
        {"one sprite image past it", NoEntries, SectionOfOneSet(RepeatedImageSet(1025)), slot0, BoundText},
        // The bound is the archive's: TIMs that reach it leave no room for a sprite image, even an empty
        // one, and the text carries no slot.
        {"TIMs at the bound and an empty sprite image", RepeatedTimSection(1024),
         SectionOfOneSet(emptyImageSet), slot0, BoundText},
        {"a set past the bound of a slot whose images are elsewhere", NoEntries,
         SectionOfOneSet(RepeatedImageSet(1025)), none, ""},
    };
    for (const FArchiveCase& c : cases)
        EXPECT_EQ(ReadFieldArchiveImages(c.Tims, c.Sets, c.Placements).ErrorText(), c.Error) << c.Name;

    // A set read alone has the bound to itself.
    EXPECT_EQ(ParseSpriteImageSet(RepeatedImageSet(1024), 0, 0).ErrorText(), "");
    EXPECT_EQ(ParseSpriteImageSet(RepeatedImageSet(1025), 0, 0).ErrorText(), BoundText);
}

// ---------------------------------------------------------------------------------------------------------
// Uploads

TEST(FieldMapImagesUploadTest, TimAndSpriteImagesGoUpSeparatelyAndTheStreamsNot)
{
    FFieldMap map;
    // Two TIM images, the second over the first; a sprite image; the texture stream's block.
    map.Images = {Support::MakeTestImage(5, 5, 1), Support::MakeTestImage(5, 5, 2),
                  Support::MakeTestImage(6, 5, 3), Support::MakeTestImage(7, 5, 4)};
    map.ArchiveImageCount = 3;
    map.TimImageCount = 2;

    FVram tims;
    UploadTimImages(map, tims);
    EXPECT_EQ(TexelAt(tims, 5, 5), 2);
    EXPECT_EQ(TexelAt(tims, 6, 5), 0);

    FVram sprites;
    UploadSpriteImages(map, sprites, false);
    EXPECT_EQ(TexelAt(sprites, 5, 5), 0);
    EXPECT_EQ(TexelAt(sprites, 6, 5), 3);
    EXPECT_EQ(TexelAt(sprites, 7, 5), 0);

    FVram both;
    UploadFieldMapImages(map, both, false);
    EXPECT_EQ(TexelAt(both, 5, 5), 2);
    EXPECT_EQ(TexelAt(both, 6, 5), 3);
    EXPECT_EQ(TexelAt(both, 7, 5), 0);

    // A count past the images uploads only what there is.
    map.TimImageCount = 9;
    map.ArchiveImageCount = 9;
    FVram beyond;
    UploadFieldMapImages(map, beyond, false);
    EXPECT_EQ(TexelAt(beyond, 7, 5), 4);
}

struct FLiftCase
{
    const char* Name;
    std::int32_t X, Y;
    std::uint16_t Before, After;
};

TEST(FieldMapImagesUploadTest, TheRowLiftSetsTheLowChannelBitsOfTheLastRows)
{
    const std::vector<FLiftCase> cases = {
        {"0x0001 in row 480", 0, 480, 0x0001, 0x0C63},
        {"zero stays zero", 1, 480, 0x0000, 0x0000},
        {"the mask bit alone", 255, 511, 0x8000, 0x8C63},
        {"white", 100, 500, 0x7FFF, 0x7FFF},
        {"a bit of each channel already set", 17, 495, 0x0421, 0x0C63},
        {"column 256", 256, 480, 0x0001, 0x0001},
        {"row 479", 0, 479, 0x0001, 0x0001},
    };
    FFieldMap map;
    for (const FLiftCase& c : cases)
        map.Images.push_back(Support::MakeTestImage(static_cast<std::uint16_t>(c.X),
                                                    static_cast<std::uint16_t>(c.Y), c.Before));
    map.ArchiveImageCount = map.Images.size();

    for (const bool lift : {false, true})
    {
        // As sprite images, and as TIM images, which the lift after the sprite images reaches too.
        for (const std::uint64_t tims : {std::uint64_t{0}, std::uint64_t{map.Images.size()}})
        {
            map.TimImageCount = tims;
            FVram vram;
            if (tims == 0)
                UploadSpriteImages(map, vram, lift);
            else
                UploadFieldMapImages(map, vram, lift);
            for (const FLiftCase& c : cases)
                EXPECT_EQ(TexelAt(vram, c.X, c.Y), lift ? c.After : c.Before)
                    << c.Name << (lift ? ", lifted" : "") << (tims == 0 ? "" : ", TIM images");
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// ImageMagick reads the TIMs of a TIM section itself; after UploadTimImages video memory holds the same
// pixels at each TIM's place, through the CLUT uploaded beside it for 4- and 8-bit pictures. Colours are
// compared at the console's 5 bits a channel, since converters widen them to 8 bits in different ways.

struct FPeerTim
{
    const char* Name;
    Support::FTimPicture Picture;
};

std::vector<FPeerTim> PeerTims()
{
    std::mt19937 random(65);
    const auto colours = [&](std::size_t count)
    {
        std::vector<std::uint16_t> out(count);
        for (std::uint16_t& colour : out)
            colour = static_cast<std::uint16_t>(random() & 0x7FFF);
        return out;
    };
    const auto indices = [&](std::size_t count, unsigned limit)
    {
        std::vector<std::uint8_t> out(count);
        for (std::uint8_t& index : out)
            index = static_cast<std::uint8_t>(random() % limit);
        return out;
    };
    // ImageMagick takes exactly 16 or 256 colours from a CLUT. Every block holds an even number of units,
    // so that TIMs back to back start where the TIM reader looks for them.
    return {
        {"4-bit", {4, 32, 9, indices(32 * 9, 16), {}, colours(16), 640, 0, 0, 480}},
        {"8-bit", {8, 30, 10, indices(30 * 10, 256), {}, colours(256), 320, 0, 0, 481}},
        {"16-bit", {16, 17, 6, {}, colours(17 * 6), {}, 0, 0, 0, 0}},
        {"4-bit, second run", {4, 8, 2, indices(8 * 2, 16), {}, colours(16), 900, 300, 256, 482}},
    };
}

// The pixel's colour as video memory holds it after the upload.
std::uint16_t VramPixel(const FVram& vram, const Support::FTimPicture& picture, int x, int y)
{
    switch (picture.BitsPerPixel)
    {
    case 4:
    {
        const std::uint16_t unit = TexelAt(vram, picture.X + x / 4, picture.Y + y);
        return TexelAt(vram, picture.ClutX + ((unit >> (4 * (x & 3))) & 15), picture.ClutY);
    }
    case 8:
    {
        const std::uint16_t unit = TexelAt(vram, picture.X + x / 2, picture.Y + y);
        return TexelAt(vram, picture.ClutX + ((unit >> (8 * (x & 1))) & 255), picture.ClutY);
    }
    default:
        return TexelAt(vram, picture.X + x, picture.Y + y);
    }
}

TEST(FieldMapImagesCrossCheck, ImageMagickSeesTheUploadedTimPixels)
{
    const auto magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick (magick, or /usr/bin/convert and identify) is not installed";

    const std::vector<FPeerTim> tims = PeerTims();
    std::vector<FBytes> files;
    for (const FPeerTim& tim : tims)
        files.push_back(Support::WriteTimPicture(tim.Picture));
    const FBytes section = Support::WriteTimSection(
        std::vector<std::vector<FBytes>>{{files[0], files[1], files[2]}, {files[3]}});
    const TResult<FFieldArchiveImageList> list = ReadFieldArchiveImages(section, NoEntries, FPlacements{});
    ASSERT_TRUE(list) << list.ErrorText();
    // Three CLUTs and four pictures, and the second run's CLUT and picture again, which the first run reads
    // on into.
    ASSERT_EQ(list->TimImageCount, 9u);
    FVram vram;
    UploadTimImages(MapOf(std::move(list).Value()), vram);

    Support::FTempFolder folder;
    for (std::size_t t = 0; t < tims.size(); ++t)
    {
        const Support::FTimPicture& picture = tims[t].Picture;
        SCOPED_TRACE(tims[t].Name);
        const auto input = folder.Write("picture.tim", files[t]);
        const auto output = folder / "picture.rgb";
        std::filesystem::remove(output);
        const Support::FToolRun run =
            magick->RunConvert({"tim:" + input.string(), "-depth", "8", "rgb:" + output.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const FBytes theirs = Support::ReadFileBytes(output);
        ASSERT_EQ(theirs.size(), static_cast<std::size_t>(3 * picture.Width * picture.Height));
        int mismatches = 0;
        for (int y = 0; y < picture.Height && mismatches < 5; ++y)
            for (int x = 0; x < picture.Width && mismatches < 5; ++x)
            {
                const std::uint16_t ours = VramPixel(vram, picture, x, y);
                const std::size_t at = 3 * static_cast<std::size_t>(y * picture.Width + x);
                const std::array<int, 3> mine = {ours & 31, (ours >> 5) & 31, (ours >> 10) & 31};
                const std::array<int, 3> other = {theirs[at] >> 3, theirs[at + 1] >> 3, theirs[at + 2] >> 3};
                if (mine != other)
                {
                    ++mismatches;
                    ADD_FAILURE() << "pixel " << x << "," << y << ": video memory's " << mine[0] << " "
                                  << mine[1] << " " << mine[2] << ", ImageMagick's " << other[0] << " "
                                  << other[1] << " " << other[2];
                }
            }
    }
}

} // namespace
} // namespace Varnoth
