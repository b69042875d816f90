// The texture replacement matcher over video memories built in the tests and texture packs in temporary
// folders: pictures found by content key, the stamps that spare the hashing, palette changes, the whole
// page, the palette cache, pictures that arrive in and after the frame's wait, the trim, a new pack
// configuration, capture with the packs off, the output handed on only when it changed, and the filter.

#include "core/assets/TextureReplacementMatcher.h"

#include "core/assets/BackgroundWaits.h"
#include "core/assets/PngImage.h"
#include "core/assets/TextureCapture.h"
#include "core/assets/TextureExport.h"
#include "core/assets/TexturePacks.h"
#include "core/base/WorkerPool.h"
#include "core/graphics/TextureRegionImage.h"
#include "tests/support/assets/TexturePackFolders.h"
#include "tests/support/base/Gate.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using namespace Test;

// Palettes lie in rows of their own, far from the texels, so that writing one stamps no texel tile.
constexpr FClutPosition ClutA{0, 480};
constexpr FClutPosition ClutB{0, 488};
constexpr FClutPosition ClutC{0, 496};

TextureKey MakeKey(std::uint8_t depth, std::int32_t pageX, FClutPosition clut = {}, std::int32_t pageY = 0)
{
    return EncodeTextureKey({.X = pageX, .Y = pageY, .ColourDepth = depth}, clut);
}

// Colours whose channels differ by more than the two low bits the content key ignores.
std::vector<std::uint16_t> MakePalette(std::int32_t shade, std::size_t count)
{
    std::vector<std::uint16_t> colours(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t red = static_cast<std::uint32_t>(shade * 4 + 1) & 31u;
        const std::uint32_t green = static_cast<std::uint32_t>(i * 4 + 2) & 31u;
        const std::uint32_t blue = static_cast<std::uint32_t>(31 - shade * 4) & 31u;
        colours[i] = static_cast<std::uint16_t>(red | green << 5 | blue << 10);
    }
    return colours;
}

std::shared_ptr<const std::vector<std::uint16_t>> SharedPalette(std::int32_t shade, std::size_t count)
{
    return std::make_shared<const std::vector<std::uint16_t>>(MakePalette(shade, count));
}

void WritePalette(FVram& vram, FClutPosition clut, const std::vector<std::uint16_t>& colours)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(clut.X);
    image.Y = static_cast<std::uint16_t>(clut.Y);
    image.Width = static_cast<std::int16_t>(colours.size());
    image.Height = 1;
    image.Units = colours;
    vram.Upload(image);
}

FVramImage MakeUnits(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t seed)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    std::mt19937 random(seed);
    image.Units.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::uint16_t& unit : image.Units)
        unit = static_cast<std::uint16_t>(random() | 1u); // never the transparent colour 0
    return image;
}

// Fills the units under the region with texels of the seed.
void WriteRegionTexels(FVram& vram, const FTextureRegion& region, std::uint32_t seed)
{
    const FVramRect rect = region.VramRect();
    vram.Upload(MakeUnits(rect.X, rect.Y, rect.Width, rect.Height, seed));
}

// A 16 x 16 region at (u, v) of a page.
FTextureRegion Box(TextureKey key, std::uint8_t u = 0, std::uint8_t v = 0, std::uint8_t size = 16)
{
    return FTextureRegion(key, u, v, static_cast<std::uint8_t>(u + size - 1),
                          static_cast<std::uint8_t>(v + size - 1));
}

std::vector<std::uint16_t> Colours(const std::shared_ptr<const std::vector<std::uint16_t>>& palette)
{
    return palette ? *palette : std::vector<std::uint16_t>{};
}

// Every test starts without pictures, jobs or saves and leaves the pack state as the program starts.
class TextureReplacementMatcherTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WaitForPendingTasks(-1);
        WaitForTextureCaptures();
        ClearPictureTable();
        fs::create_directories(Textures);
    }
    void TearDown() override
    {
        Pool.Release();
        WaitForPendingTasks(-1);
        WaitForTextureCaptures();
        ConfigureTexturePacks({}, false, false, 0xFF);
        ClearPictureTable();
    }

    // An own-layout picture of the key, told apart from the others by its size.
    void AddPicture(std::uint64_t key, std::int32_t size = 2)
    {
        WritePackPicture(Temp, "textures/" + PackPictureName(key), size, size);
    }
    void PacksOn(bool capture = false) { ConfigureTexturePacks(Textures, true, capture, 0xFF); }

    bool MatchFrame(std::span<const FTextureRegion> drawn, std::span<const FTextureUse> uses = {},
                    const FTextureRegionFilter& filter = {})
    {
        return Matcher.Match(Vram, drawn, uses, filter);
    }
    bool MatchFrame(std::initializer_list<FTextureRegion> drawn, std::span<const FTextureUse> uses = {},
                    const FTextureRegionFilter& filter = {})
    {
        return MatchFrame(std::span<const FTextureRegion>(drawn.begin(), drawn.size()), uses, filter);
    }
    // A frame, then every picture job finished and applied, then the same frame again.
    void MatchUntilSettled(std::initializer_list<FTextureRegion> drawn,
                           std::span<const FTextureUse> uses = {})
    {
        MatchFrame(drawn, uses);
        WaitForPendingTasks(-1);
        MatchFrame(drawn, uses);
    }

    FTempFolder Temp;
    fs::path Textures = Temp / "textures";
    FVram Vram;
    FTextureReplacementMatcher Matcher;
    FPoolHold Pool;
};

struct FDepthCase
{
    const char* Name;
    FTextureRegion Region;
    std::int32_t PictureSize;
    std::size_t PaletteSize;
};

TEST_F(TextureReplacementMatcherTest, PictureNamedByTheContentKeyIsMatched)
{
    FTextureRegion wide(MakeKey(ColourDepthIndex4, 0, ClutA), 0, 0, 0, 0);
    wide.WideWidth = 4;
    wide.WideHeight = 4;
    const FDepthCase cases[] = {
        {"4-bit", Box(MakeKey(ColourDepthIndex4, 0, ClutA)), 3, 16},
        {"8-bit", Box(MakeKey(ColourDepthIndex8, 64, ClutA), 8, 4), 4, 256},
        {"15-bit", Box(MakeKey(ColourDepthDirect, 128, ClutA), 2, 2, 8), 5, 0},
        // Asked for at its wide size: 32 pixels are more than 16 times its one texel.
        {"wide", wide, 32, 16},
    };
    for (const FDepthCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FVram vram;
        FTextureReplacementMatcher matcher;
        WritePalette(vram, ClutA, MakePalette(1, 256));
        WriteRegionTexels(vram, c.Region, 7);
        const FTempFolder folder;
        const std::uint64_t key = HashTextureRegionKey(vram, c.Region);
        WritePackPicture(folder, PackPictureName(key), c.PictureSize, c.PictureSize);
        ConfigureTexturePacks(folder.Path(), true, false, 0xFF);

        const std::vector<FTextureRegion> drawn{c.Region};
        const bool changed = matcher.Match(vram, drawn, {}, {});
        const FMatchedTexture* entry = matcher.FindDrawn(vram, c.Region);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ContentKey, key);
        // Decoded within the frame's wait, or still pending.
        EXPECT_EQ(changed, !matcher.Output().empty());
        EXPECT_NE(entry->PicturePending, changed);

        WaitForPendingTasks(-1);
        EXPECT_NE(matcher.Match(vram, drawn, {}, {}), changed);
        ASSERT_EQ(matcher.Output().size(), 1u);
        const FTextureReplacementMatch& match = matcher.Output()[0];
        EXPECT_EQ(match.Region, c.Region);
        ASSERT_NE(match.Picture, nullptr);
        EXPECT_EQ(match.Picture->Width, c.PictureSize);
        EXPECT_EQ(Colours(match.Palette), MakePalette(1, c.PaletteSize));
        EXPECT_FALSE(entry->PicturePending);
        EXPECT_EQ(matcher.GetRegionHashes(), 1u);
        EXPECT_FALSE(matcher.Match(vram, drawn, {}, {}));
        WaitForPendingTasks(-1);
    }
}

TEST_F(TextureReplacementMatcherTest, RegionDrawnAgainWithoutWritesIsHashedOnce)
{
    const FTextureRegion region = Box(MakeKey(ColourDepthIndex4, 0, ClutA));
    const FTextureRegion other = Box(MakeKey(ColourDepthIndex4, 0, ClutA), 32, 32);
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    WriteRegionTexels(Vram, region, 1);
    WriteRegionTexels(Vram, other, 2);
    AddPicture(HashTextureRegionKey(Vram, region));
    PacksOn();

    // Drawn twice in one frame: listed twice, hashed once.
    MatchUntilSettled({region, other, region});
    EXPECT_EQ(Matcher.GetRegionHashes(), 2u);
    ASSERT_EQ(Matcher.Output().size(), 2u);
    EXPECT_EQ(Matcher.Output()[0], Matcher.Output()[1]);
    EXPECT_EQ(Matcher.DrawnCount(), 2u);

    // Writes elsewhere (another tile, a use of another palette) change nothing.
    Vram.Upload(MakeUnits(512, 256, 16, 8, 3));
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(MatchFrame({region, other, region}));
    EXPECT_EQ(Matcher.GetRegionHashes(), 2u);
    EXPECT_EQ(Matcher.GetFrameCounter(), 5u);
    EXPECT_EQ(Matcher.FindDrawn(Vram, region)->LastSeen, 5u);
}

TEST_F(TextureReplacementMatcherTest, PaletteFadeCostsOnlyTheFinishingHash)
{
    const FTextureRegion region = Box(MakeKey(ColourDepthIndex4, 0, ClutA));
    WriteRegionTexels(Vram, region, 1);
    WritePalette(Vram, ClutA, MakePalette(3, 16));
    const std::uint64_t keyOfThird = HashTextureRegionKey(Vram, region);
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    const std::uint64_t keyOfFirst = HashTextureRegionKey(Vram, region);
    AddPicture(keyOfFirst, 2);
    AddPicture(keyOfThird, 3);
    PacksOn();

    MatchUntilSettled({region});
    ASSERT_EQ(Matcher.Output().size(), 1u);
    const FTextureReplacementMatch first = Matcher.Output()[0];
    EXPECT_EQ(first.Picture->Width, 2);

    // A step of the fade without a picture of its own: the picture and the palette it was made for stay.
    WritePalette(Vram, ClutA, MakePalette(2, 16));
    EXPECT_FALSE(MatchFrame({region}));
    EXPECT_EQ(Matcher.GetRegionHashes(), 1u);
    EXPECT_EQ(Matcher.FindDrawn(Vram, region)->ContentKey, HashTextureRegionKey(Vram, region));
    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_EQ(Matcher.Output()[0], first);
    EXPECT_EQ(Colours(Matcher.Output()[0].Palette), MakePalette(1, 16));

    // A step that has one: its picture, with the palette it is drawn through now.
    WritePalette(Vram, ClutA, MakePalette(3, 16));
    MatchUntilSettled({region});
    EXPECT_EQ(Matcher.GetRegionHashes(), 1u);
    EXPECT_EQ(Matcher.FindDrawn(Vram, region)->ContentKey, keyOfThird);
    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_EQ(Matcher.Output()[0].Picture->Width, 3);
    EXPECT_EQ(Colours(Matcher.Output()[0].Palette), MakePalette(3, 16));

    // Colours that differ only in the bits the key leaves out give the same key: nothing is looked up.
    std::vector<std::uint16_t> nearly = MakePalette(3, 16);
    for (std::uint16_t& colour : nearly)
        colour ^= 0x0421;
    WritePalette(Vram, ClutA, nearly);
    EXPECT_FALSE(MatchFrame({region}));
    EXPECT_EQ(Matcher.FindDrawn(Vram, region)->ContentKey, keyOfThird);
}

TEST_F(TextureReplacementMatcherTest, WrittenRegionIsHashedAgain)
{
    const FTextureRegion region = Box(MakeKey(ColourDepthIndex8, 64, ClutA));
    WritePalette(Vram, ClutA, MakePalette(1, 256));
    WriteRegionTexels(Vram, region, 1);
    const std::uint64_t oldKey = HashTextureRegionKey(Vram, region);
    AddPicture(oldKey);
    PacksOn();
    MatchUntilSettled({region});
    ASSERT_EQ(Matcher.Output().size(), 1u);

    // New texels without a picture: a new key and no picture (not the old one).
    WriteRegionTexels(Vram, region, 2);
    EXPECT_TRUE(MatchFrame({region}));
    EXPECT_EQ(Matcher.GetRegionHashes(), 2u);
    EXPECT_NE(Matcher.FindDrawn(Vram, region)->ContentKey, oldKey);
    EXPECT_EQ(Matcher.FindDrawn(Vram, region)->ContentKey, HashTextureRegionKey(Vram, region));
    EXPECT_TRUE(Matcher.Output().empty());

    // The old texels written back: hashed again, and their picture found again.
    WriteRegionTexels(Vram, region, 1);
    MatchUntilSettled({region});
    EXPECT_EQ(Matcher.GetRegionHashes(), 3u);
    EXPECT_EQ(Matcher.FindDrawn(Vram, region)->ContentKey, oldKey);
    EXPECT_EQ(Matcher.Output().size(), 1u);
}

TEST_F(TextureReplacementMatcherTest, WholePageUsesNeitherOutsideLayoutNorPaletteCache)
{
    // A 16 x 16 upload in the page's corner, drawn as its own box and as the whole page.
    const TextureKey key = MakeKey(ColourDepthIndex4, 0, ClutA);
    const FTextureRegion corner = Box(key);
    const FTextureRegion whole = FTextureRegion::WholePage(key);
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    WriteRegionTexels(Vram, corner, 1);
    const std::vector<FRegionSource> sources = Vram.FindRegionSources(corner);
    ASSERT_EQ(sources.size(), 1u);
    WritePackPicture(Temp, "textures/" + BeetlePictureName(sources[0].SourceCrc, sources[0].WholePaletteCrc),
                     16, 16);

    // The page's texels under another palette have a picture, which the palette cache then holds.
    const FTextureUse use{FTextureRegion::WholePage(MakeKey(ColourDepthIndex4, 0)), SharedPalette(5, 16), 0};
    AddPicture(HashTextureWithPalette(HashTextureRegion(Vram, use.Region), *use.Palette), 6);
    PacksOn();

    const std::vector<FTextureUse> uses{use};
    MatchUntilSettled({whole, corner}, uses);
    ASSERT_NE(Matcher.FindUploaded(Vram, use.Region), nullptr);
    EXPECT_NE(Matcher.FindUploaded(Vram, use.Region)->Picture, nullptr);
    const std::uint64_t cacheGeneration = Matcher.GetCacheGeneration();

    // Only the corner box has a picture: the outside layout's, composed over its own texels.
    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_EQ(Matcher.Output()[0].Region, corner);
    EXPECT_TRUE(Matcher.Output()[0].Picture->Composed);
    const FMatchedTexture* page = Matcher.FindDrawn(Vram, whole);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Picture, nullptr);
    EXPECT_FALSE(page->PicturePending);
    EXPECT_FALSE(MatchFrame({whole, corner}, uses));
    EXPECT_EQ(Matcher.GetCacheGeneration(), cacheGeneration);
}

TEST_F(TextureReplacementMatcherTest, PaletteCacheLendsAUsesPictureToTheSameTexels)
{
    struct FCase
    {
        const char* Name;
        std::uint64_t OwnKey;
    };
    for (const FCase& c : {FCase{"content key", 0}, FCase{"own key", 0x00C0FFEE12345678ull}})
    {
        SCOPED_TRACE(c.Name);
        FVram vram;
        FTextureReplacementMatcher matcher;
        // A sprite cell in the sprite page, and a region of the same texels drawn through a VRAM palette.
        const FTextureRegion drawn = Box(MakeKey(ColourDepthIndex4, 512, ClutB, 256), 16, 32);
        WriteRegionTexels(vram, drawn, 4);
        WritePalette(vram, ClutB, MakePalette(2, 16));
        FTextureUse use{drawn, SharedPalette(6, 16), c.OwnKey};
        use.Region.Key = MakeKey(ColourDepthIndex4, 512, {}, 256);
        const std::uint64_t useKey =
            c.OwnKey != 0 ? c.OwnKey
                          : HashTextureWithPalette(HashTextureRegion(vram, use.Region), *use.Palette);
        const FTempFolder folder;
        WritePackPicture(folder, PackPictureName(useKey), 7, 7);
        ConfigureTexturePacks(folder.Path(), true, false, 0xFF);

        const std::vector<FTextureUse> uses{use};
        const std::vector<FTextureRegion> regions{drawn};
        matcher.Match(vram, regions, uses, {});
        WaitForPendingTasks(-1);
        matcher.Match(vram, regions, uses, {});
        const FMatchedTexture* uploaded = matcher.FindUploaded(vram, use.Region);
        ASSERT_NE(uploaded, nullptr);
        EXPECT_EQ(uploaded->RequestKey, useKey);
        ASSERT_NE(uploaded->Picture, nullptr);
        EXPECT_NE(matcher.FindDrawn(vram, drawn)->ContentKey, uploaded->ContentKey);

        // The drawn region gets the use's picture and the use's palette, not the one it is drawn through.
        ASSERT_EQ(matcher.Output().size(), 1u);
        EXPECT_EQ(matcher.Output()[0].Picture, uploaded->Picture);
        EXPECT_EQ(matcher.Output()[0].Palette, uploaded->Palette);
        EXPECT_EQ(Colours(matcher.Output()[0].Palette), MakePalette(6, 16));
        EXPECT_FALSE(matcher.Match(vram, regions, uses, {}));
        WaitForPendingTasks(-1);
    }
}

TEST_F(TextureReplacementMatcherTest, RegionEarlierInTheFrameLearnsFromTheCacheInTheSameFrame)
{
    // The same texels under two palettes; only the second has a picture, decoded before the frame.
    const FTextureRegion plain = Box(MakeKey(ColourDepthIndex4, 0, ClutA));
    const FTextureRegion dressed = Box(MakeKey(ColourDepthIndex4, 0, ClutB));
    WriteRegionTexels(Vram, plain, 1);
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    WritePalette(Vram, ClutB, MakePalette(2, 16));
    AddPicture(HashTextureRegionKey(Vram, dressed), 4);
    PacksOn();
    {
        FTextureReplacementMatcher other;
        const std::vector<FTextureRegion> drawn{dressed};
        other.Match(Vram, drawn, {}, {});
        WaitForPendingTasks(-1);
    }

    const std::uint64_t jobs = GetReplacementPictureTable().JobsStarted;
    const std::uint64_t cacheGeneration = Matcher.GetCacheGeneration();
    EXPECT_TRUE(MatchFrame({plain, dressed}));
    EXPECT_EQ(GetReplacementPictureTable().JobsStarted, jobs);
    // Once for the pack configuration the first frame takes, once for the picture it learned.
    EXPECT_EQ(Matcher.GetCacheGeneration(), cacheGeneration + 2);
    ASSERT_EQ(Matcher.Output().size(), 2u);
    EXPECT_EQ(Matcher.Output()[0].Region, plain);
    EXPECT_EQ(Matcher.Output()[0].Picture, Matcher.Output()[1].Picture);
    EXPECT_EQ(Matcher.Output()[0].Palette, Matcher.Output()[1].Palette);
    EXPECT_EQ(Colours(Matcher.Output()[0].Palette), MakePalette(2, 16));
    EXPECT_FALSE(MatchFrame({plain, dressed}));
    EXPECT_EQ(Matcher.GetCacheGeneration(), cacheGeneration + 2);
}

TEST_F(TextureReplacementMatcherTest, UploadThatCarriedItsPaletteServesTheCache)
{
    // An upload with its palette is a use of its own, read from the upload log.
    FVramImage cell = MakeUnits(512, 256, 4, 16, 9);
    cell.PaletteView = FPaletteView{PixelKindIndex4, SharedPalette(4, 16)};
    Vram.Upload(cell);
    ASSERT_EQ(Vram.UploadLog.size(), 1u);
    const FTextureRegion logged = Box(MakeKey(ColourDepthIndex4, 512, {}, 256));
    AddPicture(HashTextureWithPalette(HashTextureRegion(Vram, logged), *cell.PaletteView->Palette), 5);
    WritePalette(Vram, ClutC, MakePalette(1, 16));
    PacksOn();

    const FTextureRegion drawn = Box(MakeKey(ColourDepthIndex4, 512, ClutC, 256));
    MatchUntilSettled({drawn});
    ASSERT_NE(Matcher.FindUploaded(Vram, logged), nullptr);
    EXPECT_EQ(Matcher.UploadedCount(), 1u);
    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_EQ(Matcher.Output()[0].Picture->Width, 5);
    EXPECT_EQ(Colours(Matcher.Output()[0].Palette), MakePalette(4, 16));
    // Nothing is hashed again.
    const std::uint64_t hashes = Matcher.GetRegionHashes();
    EXPECT_FALSE(MatchFrame({drawn}));
    EXPECT_EQ(Matcher.GetRegionHashes(), hashes);
}

TEST_F(TextureReplacementMatcherTest, PictureDecodedWithinTheWaitIsInTheSameFrame)
{
    const TextureKey key = MakeKey(ColourDepthIndex4, 0, ClutA);
    const FTextureRegion region = Box(key);
    const FTextureRegion second = Box(key, 64, 64);
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    WriteRegionTexels(Vram, region, 1);
    WriteRegionTexels(Vram, second, 2);
    AddPicture(HashTextureRegionKey(Vram, region));
    PacksOn();

    // The filter of the frame's second region lets the job started for the first one finish, so that it
    // has finished when the frame waits.
    const FTextureRegionFilter finishJobs = [&](const FTextureRegion& r, bool)
    {
        if (r == second)
            for (const std::shared_ptr<FPictureJob>& job : GetReplacementPictureTable().PendingJobs)
                job->Task.wait();
        return false;
    };
    EXPECT_TRUE(MatchFrame({region, second}, {}, finishJobs));
    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_EQ(Matcher.Output()[0].Region, region);
    EXPECT_FALSE(Matcher.FindDrawn(Vram, region)->PicturePending);
    EXPECT_TRUE(GetReplacementPictureTable().PendingJobs.empty());
}

TEST_F(TextureReplacementMatcherTest, PictureDecodedAfterTheWaitIsInALaterFrame)
{
    const FTextureRegion region = Box(MakeKey(ColourDepthIndex4, 0, ClutA));
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    WriteRegionTexels(Vram, region, 1);
    AddPicture(HashTextureRegionKey(Vram, region));
    PacksOn();

    Pool.Occupy(GetWorkerPool());
    const std::uint64_t jobs = GetReplacementPictureTable().JobsStarted;
    EXPECT_FALSE(MatchFrame({region}));
    EXPECT_TRUE(Matcher.Output().empty());
    EXPECT_TRUE(Matcher.FindDrawn(Vram, region)->PicturePending);
    EXPECT_EQ(GetReplacementPictureTable().JobsStarted, jobs + 1);
    // Still held: the next frame starts no job and asks again.
    EXPECT_FALSE(MatchFrame({region}));
    EXPECT_EQ(GetReplacementPictureTable().JobsStarted, jobs + 1);
    EXPECT_TRUE(Matcher.FindDrawn(Vram, region)->PicturePending);

    Pool.Open();
    WaitForPendingTasks(-1);
    EXPECT_TRUE(MatchFrame({region}));
    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_FALSE(Matcher.FindDrawn(Vram, region)->PicturePending);
    EXPECT_FALSE(MatchFrame({region}));
    EXPECT_EQ(Matcher.GetRegionHashes(), 1u);
}

TEST_F(TextureReplacementMatcherTest, TrimForgetsEntriesUnseenForSixHundredFrames)
{
    static_assert(MatcherTrimEntries == 16384 && MatcherForgetFrames == 600);
    const TextureKey key = MakeKey(ColourDepthDirect, 128);
    // 1 x 1 regions of one page, told apart by where they lie.
    const auto cells = [&](std::int32_t first, std::int32_t count)
    {
        std::vector<FTextureRegion> regions;
        for (std::int32_t i = first; i < first + count; ++i)
        {
            const auto u = static_cast<std::uint8_t>(i % 256);
            const auto v = static_cast<std::uint8_t>(i / 256);
            regions.emplace_back(key, u, v, u, v);
        }
        return regions;
    };
    const std::vector<FTextureRegion> old = cells(0, 16000);
    const std::vector<FTextureRegion> kept = cells(16000, 1);
    const std::vector<FTextureRegion> late = cells(16001, 400);
    const FTextureUse oldUse{Box(MakeKey(ColourDepthIndex4, 0)), SharedPalette(1, 16), 0};
    PacksOn();

    struct FCase
    {
        std::uint64_t LateFrame;
        std::size_t Drawn;
        std::size_t Uploaded;
    };
    // At frame 601 the old entries were last seen 600 frames before: they stay; one frame later they go.
    for (const FCase& c : {FCase{601, 16401, 1}, FCase{602, 401, 0}})
    {
        SCOPED_TRACE(c.LateFrame);
        FTextureReplacementMatcher matcher;
        const std::vector<FTextureUse> uses{oldUse};
        matcher.Match(Vram, old, uses, {});
        while (matcher.GetFrameCounter() + 1 < c.LateFrame)
            matcher.Match(Vram, kept, {}, {});
        EXPECT_EQ(matcher.DrawnCount(), 16001u);
        std::vector<FTextureRegion> last = kept;
        last.insert(last.end(), late.begin(), late.end());
        matcher.Match(Vram, last, {}, {});
        EXPECT_EQ(matcher.GetFrameCounter(), c.LateFrame);
        EXPECT_EQ(matcher.DrawnCount(), c.Drawn);
        EXPECT_EQ(matcher.UploadedCount(), c.Uploaded);
        EXPECT_NE(matcher.FindDrawn(Vram, kept[0]), nullptr);
        EXPECT_NE(matcher.FindDrawn(Vram, late[0]), nullptr);
        EXPECT_EQ(matcher.FindDrawn(Vram, old[0]) != nullptr, c.Drawn > 401);

        // A forgotten region drawn again is hashed again.
        const std::uint64_t hashes = matcher.GetRegionHashes();
        matcher.Match(Vram, std::span<const FTextureRegion>(old.data(), 1), {}, {});
        EXPECT_EQ(matcher.GetRegionHashes(), hashes + (c.Drawn > 401 ? 0 : 1));
    }
}

TEST_F(TextureReplacementMatcherTest, NewPackConfigurationHashesEveryRegionAgain)
{
    const FTextureRegion region = Box(MakeKey(ColourDepthIndex4, 0, ClutA));
    const FTextureRegion other = Box(MakeKey(ColourDepthDirect, 128), 0, 0, 8);
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    WriteRegionTexels(Vram, region, 1);
    WriteRegionTexels(Vram, other, 2);
    const FTextureUse use{Box(MakeKey(ColourDepthIndex4, 0), 64, 64), SharedPalette(2, 16), 0};
    const std::vector<FTextureUse> uses{use};
    PacksOn();
    MatchFrame({region, other}, uses);
    EXPECT_EQ(Matcher.GetRegionHashes(), 3u);
    EXPECT_FALSE(MatchFrame({region, other}, uses));
    EXPECT_EQ(Matcher.GetRegionHashes(), 3u);

    // A picture appears with the rescan of a new configuration.
    AddPicture(HashTextureRegionKey(Vram, region));
    const std::uint64_t cacheGeneration = Matcher.GetCacheGeneration();
    ConfigureTexturePacks(Textures, true, false, 0x7F);
    MatchUntilSettled({region, other});
    EXPECT_EQ(Matcher.GetRegionHashes(), 5u);
    EXPECT_GT(Matcher.GetCacheGeneration(), cacheGeneration);
    EXPECT_EQ(Matcher.UploadedCount(), 0u);
    EXPECT_EQ(Matcher.Output().size(), 1u);
}

TEST_F(TextureReplacementMatcherTest, CaptureWithPacksOffCapturesAtMostEightInFlight)
{
    // Ten textures, one of them captured before; a pack picture that the packs being off leave unused.
    std::vector<FTextureRegion> regions;
    for (std::uint8_t i = 0; i < 10; ++i)
        regions.push_back(Box(MakeKey(ColourDepthIndex4, 0, ClutA), static_cast<std::uint8_t>(i * 16), 0));
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    for (std::size_t i = 0; i < regions.size(); ++i)
        WriteRegionTexels(Vram, regions[i], static_cast<std::uint32_t>(i + 1));
    std::vector<std::uint64_t> keys;
    for (const FTextureRegion& region : regions)
        keys.push_back(HashTextureRegionKey(Vram, region));
    AddPicture(keys[0]);
    Temp.WriteText("textures/original/" + TexturePngName(keys[9]), "captured before");
    ConfigureTexturePacks(Textures, false, true, 0xFF);

    // The frame that hashes them captures nothing; the next one takes all eight slots.
    const std::uint64_t jobs = GetReplacementPictureTable().JobsStarted;
    Pool.Occupy(GetWorkerPool());
    EXPECT_FALSE(MatchFrame(regions));
    EXPECT_TRUE(PendingCaptures().empty());
    EXPECT_FALSE(MatchFrame(regions));
    EXPECT_EQ(PendingCaptures().size(), MaxCapturesInFlight);
    EXPECT_TRUE(Matcher.FindDrawn(Vram, regions[8])->CapturePending);
    // Captured before: not captured again, and not waiting for a slot.
    EXPECT_FALSE(Matcher.FindDrawn(Vram, regions[9])->CapturePending);
    EXPECT_FALSE(MatchFrame(regions));
    EXPECT_EQ(PendingCaptures().size(), MaxCapturesInFlight);

    Pool.Open();
    WaitForTextureCaptures();
    EXPECT_FALSE(MatchFrame(regions));
    EXPECT_FALSE(Matcher.FindDrawn(Vram, regions[8])->CapturePending);
    WaitForTextureCaptures();
    EXPECT_TRUE(Matcher.Output().empty());
    EXPECT_EQ(GetReplacementPictureTable().JobsStarted, jobs);

    const fs::path captured = Textures / "original" / "captured";
    for (std::size_t i = 0; i < regions.size(); ++i)
        EXPECT_EQ(fs::exists(captured / TexturePngName(keys[i])), i != 9) << i;
    const TResult<FRgbaImage> read =
        ReadPngFile(captured / TexturePngName(keys[8]), {.MaxWidth = 16, .MaxHeight = 16});
    ASSERT_TRUE(read) << read.Error().What();
    EXPECT_EQ(*read, ReadTextureRegionImage(Vram, regions[8]));
}

TEST_F(TextureReplacementMatcherTest, UseIsCapturedThroughItsOwnPalette)
{
    const FTextureUse use{Box(MakeKey(ColourDepthIndex8, 64)), SharedPalette(3, 256), 0};
    WriteRegionTexels(Vram, use.Region, 5);
    ConfigureTexturePacks(Textures, false, true, 0xFF);
    const std::vector<FTextureUse> uses{use};
    Matcher.Match(Vram, {}, uses, {});
    Matcher.Match(Vram, {}, uses, {});
    WaitForTextureCaptures();
    const FMatchedTexture* entry = Matcher.FindUploaded(Vram, use.Region);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ContentKey, HashTextureWithPalette(HashTextureRegion(Vram, use.Region), *use.Palette));
    const TResult<FRgbaImage> read =
        ReadPngFile(Textures / "original" / "captured" / TexturePngName(entry->ContentKey),
                    {.MaxWidth = 16, .MaxHeight = 16});
    ASSERT_TRUE(read) << read.Error().What();
    EXPECT_EQ(*read, ReadTextureRegionImageWithClut(Vram, use.Region, *use.Palette));
}

TEST_F(TextureReplacementMatcherTest, OutputIsHandedOnOnlyWhenItChanged)
{
    const TextureKey key = MakeKey(ColourDepthIndex4, 0, ClutA);
    const FTextureRegion a = Box(key);
    const FTextureRegion b = Box(key, 32, 0);
    const FTextureRegion bare = Box(key, 64, 0);
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    for (const FTextureRegion& region : {a, b, bare})
        WriteRegionTexels(Vram, region, region.U);
    AddPicture(HashTextureRegionKey(Vram, a), 2);
    AddPicture(HashTextureRegionKey(Vram, b), 3);
    PacksOn();
    MatchUntilSettled({a, b});
    ASSERT_EQ(Matcher.Output().size(), 2u);

    struct FCase
    {
        const char* Name;
        std::vector<FTextureRegion> Drawn;
        bool Changed;
        std::size_t Matches;
    };
    const FCase cases[] = {
        {"the same frame", {a, b}, false, 2},   {"a region without a picture added", {a, bare, b}, false, 2},
        {"the order changed", {b, a}, true, 2}, {"a region drawn twice", {b, a, a}, true, 3},
        {"one left out", {a}, true, 1},         {"nothing drawn", {}, true, 0},
        {"nothing drawn again", {}, false, 0},  {"back", {a, b}, true, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MatchFrame(c.Drawn), c.Changed);
        EXPECT_EQ(Matcher.Output().size(), c.Matches);
    }
}

TEST_F(TextureReplacementMatcherTest, RegionsThatTheFilterRefusesAreNotMatched)
{
    const FTextureRegion reserved = Box(MakeKey(ColourDepthIndex4, 0, ClutA));
    const FTextureRegion throughReserved = Box(MakeKey(ColourDepthIndex4, 0, ClutB), 32, 32);
    const FTextureRegion free = Box(MakeKey(ColourDepthIndex4, 0, ClutC), 64, 64);
    for (const auto& [clut, shade] : {std::pair{ClutA, 1}, std::pair{ClutB, 2}, std::pair{ClutC, 3}})
        WritePalette(Vram, clut, MakePalette(shade, 16));
    for (const FTextureRegion& region : {reserved, throughReserved, free})
        WriteRegionTexels(Vram, region, region.U + 1u);
    for (const FTextureRegion& region : {reserved, throughReserved, free})
        AddPicture(HashTextureRegionKey(Vram, region));
    // A use of the reserved box with a palette of its own; one drawn through the reserved palette.
    FTextureUse reservedUse{reserved, SharedPalette(4, 16), 0};
    FTextureUse useThroughPalette{throughReserved, SharedPalette(5, 16), 0};
    const std::vector<FTextureUse> uses{reservedUse, useThroughPalette};
    PacksOn();

    // The picture keeps the first box and the second box's palette row for itself.
    std::vector<std::pair<FTextureRegion, bool>> asked;
    const FTextureRegionFilter filter = [&](const FTextureRegion& region, bool checkPalette)
    {
        asked.emplace_back(region, checkPalette);
        return region == reserved || (checkPalette && DecodeTextureKeyClut(region.Key) == ClutB);
    };
    const std::vector<FTextureRegion> drawn{reserved, throughReserved, free};
    Matcher.Match(Vram, drawn, uses, filter);
    WaitForPendingTasks(-1);
    Matcher.Match(Vram, drawn, uses, filter);

    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_EQ(Matcher.Output()[0].Region, free);
    EXPECT_EQ(Matcher.FindDrawn(Vram, reserved), nullptr);
    EXPECT_EQ(Matcher.FindDrawn(Vram, throughReserved), nullptr);
    // Uses are asked about their box alone.
    EXPECT_EQ(Matcher.FindUploaded(Vram, reserved), nullptr);
    EXPECT_NE(Matcher.FindUploaded(Vram, throughReserved), nullptr);
    const std::vector<std::pair<FTextureRegion, bool>> frame{
        {reserved, false}, {throughReserved, false}, {reserved, true}, {throughReserved, true}, {free, true}};
    ASSERT_EQ(asked.size(), 2 * frame.size());
    EXPECT_EQ(std::vector(asked.begin(), asked.begin() + 5), frame);

    // Empty regions and uses without a palette are passed over before the filter is asked.
    asked.clear();
    FTextureRegion zero = free;
    zero.Width = 0;
    const std::vector<FTextureUse> bare{{free, nullptr, 0}};
    Matcher.Match(Vram, std::span<const FTextureRegion>(&zero, 1), bare, filter);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(Matcher.Output().empty());
}

TEST_F(TextureReplacementMatcherTest, EachVideoMemoryHasItsOwnEntries)
{
    const FTextureRegion region = Box(MakeKey(ColourDepthDirect, 128), 0, 0, 8);
    WriteRegionTexels(Vram, region, 1);
    FVram other;
    WriteRegionTexels(other, region, 2);
    AddPicture(HashTextureRegionKey(Vram, region));
    PacksOn();
    const std::vector<FTextureRegion> drawn{region};
    Matcher.Match(Vram, drawn, {}, {});
    Matcher.Match(other, drawn, {}, {});
    EXPECT_EQ(Matcher.DrawnCount(), 2u);
    EXPECT_NE(Matcher.FindDrawn(Vram, region)->ContentKey, Matcher.FindDrawn(other, region)->ContentKey);
    EXPECT_EQ(Matcher.GetRegionHashes(), 2u);
}

TEST_F(TextureReplacementMatcherTest, ClearForgetsEverything)
{
    const FTextureRegion region = Box(MakeKey(ColourDepthIndex4, 0, ClutA));
    WritePalette(Vram, ClutA, MakePalette(1, 16));
    WriteRegionTexels(Vram, region, 1);
    AddPicture(HashTextureRegionKey(Vram, region));
    FVramImage cell = MakeUnits(512, 256, 4, 16, 9);
    cell.PaletteView = FPaletteView{PixelKindIndex4, SharedPalette(4, 16)};
    Vram.Upload(cell);
    PacksOn();
    MatchUntilSettled({region});
    ASSERT_EQ(Matcher.Output().size(), 1u);
    EXPECT_EQ(Matcher.UploadedCount(), 1u);

    const std::uint64_t cacheGeneration = Matcher.GetCacheGeneration();
    Matcher.Clear();
    EXPECT_TRUE(Matcher.Output().empty());
    EXPECT_EQ(Matcher.DrawnCount(), 0u);
    EXPECT_EQ(Matcher.UploadedCount(), 0u);
    EXPECT_EQ(Matcher.GetCacheGeneration(), cacheGeneration + 1);

    // The upload log is read again and every region hashed again.
    const std::uint64_t hashes = Matcher.GetRegionHashes();
    EXPECT_TRUE(MatchFrame({region}));
    EXPECT_EQ(Matcher.GetRegionHashes(), hashes + 2);
    EXPECT_EQ(Matcher.UploadedCount(), 1u);
    EXPECT_EQ(Matcher.Output().size(), 1u);
}

} // namespace
} // namespace Varnoth
