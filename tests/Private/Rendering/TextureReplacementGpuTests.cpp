// Texture replacement on the GPU: the one-texel tables InitRHI makes, the five tables written from
// uploads built by hand (read back and compared byte for byte with CPU models of the atlas, the maps and
// the data tables), growth of the atlas and remaking of the maps texture, and uploads the device cannot
// hold, on the recording device and on the headless Mesa context.

#include "Private/Rendering/TextureReplacementGpu.h"
#include "Private/Rendering/VramTexture.h"
#include "core/assets/BackgroundWaits.h"
#include "core/assets/ReplacementPictures.h"
#include "core/assets/TexturePacks.h"
#include "core/graphics/ContentKeys.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/graphics/VramPng.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// A device to run on: a recording one of its own, or the shared headless OpenGL one.
enum class EDevice
{
    Recording,
    OpenGl,
};

std::string DeviceName(const testing::TestParamInfo<EDevice>& info)
{
    return info.param == EDevice::Recording ? "Recording" : "OpenGl";
}

void PrintTo(EDevice device, std::ostream* out)
{
    *out << (device == EDevice::Recording ? "the recording device" : "OpenGL");
}

// A recording queue whose device's largest texture is `largest`.
FTestQueue StartSmallRecordingQueue(std::int32_t largest)
{
    Gpu::FRenderStart start;
    start.MakeDevice = [largest]() -> TResult<std::unique_ptr<Gpu::IGpuDevice>>
    { return std::unique_ptr<Gpu::IGpuDevice>(std::make_unique<Gpu::FRecordingDevice>(largest)); };
    FTestQueue made;
    TResult<std::unique_ptr<Gpu::FRenderCommandQueue>> queue = Gpu::FRenderCommandQueue::StartInline(start);
    if (queue)
        made.Queue = std::move(*queue);
    else
        made.SkipReason = queue.Error().What();
    return made;
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::shared_ptr<const FReplacementPicture> MakePicture(std::int32_t width, std::int32_t height,
                                                       std::uint32_t seed)
{
    auto picture = std::make_shared<FReplacementPicture>();
    picture->Width = width;
    picture->Height = height;
    picture->Pixels =
        RandomBytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, seed);
    return picture;
}

std::vector<std::uint16_t> RandomMap(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint16_t> map(ReplacementMapValues);
    for (std::uint16_t& value : map)
        value = static_cast<std::uint16_t>(random() % 40);
    return map;
}

template <class T> std::vector<std::uint8_t> Bytes(const std::vector<T>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The CPU model of the atlas: RGBA rows of 8192 texels, each picture's pixel (x, y) at its tile's place.
struct FAtlasModel
{
    std::int32_t Rows = 0; // of tiles
    std::vector<std::uint8_t> Texels;

    void Grow(std::int32_t rows)
    {
        Rows = rows;
        Texels.resize(static_cast<std::size_t>(AtlasWidth) * static_cast<std::size_t>(rows) * 64 * 4, 0);
    }
    void Place(const FReplacementPicture& picture, std::int32_t firstTile)
    {
        const std::int32_t tilesX = (picture.Width + 63) / 64;
        for (std::int32_t y = 0; y < picture.Height; ++y)
            for (std::int32_t x = 0; x < picture.Width; ++x)
            {
                const std::int32_t tile = firstTile + (y / 64) * tilesX + x / 64;
                const std::size_t ax = static_cast<std::size_t>((tile % 128) * 64 + x % 64);
                const std::size_t ay = static_cast<std::size_t>((tile / 128) * 64 + y % 64);
                std::memcpy(
                    &Texels[(ay * AtlasWidth + ax) * 4],
                    &picture.Pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) +
                                     static_cast<std::size_t>(x)) *
                                    4],
                    4);
            }
    }
};

// The CPU model of the maps texture.
struct FMapsModel
{
    std::int32_t Rows = 0; // of maps
    std::vector<std::uint16_t> Values;

    void Remake(std::int32_t rows)
    {
        Rows = rows;
        Values.assign(static_cast<std::size_t>(ReplacementMapsWidth) * static_cast<std::size_t>(rows) * 256,
                      0);
    }
    void Write(std::int32_t index, const std::vector<std::uint16_t>& map)
    {
        const std::size_t x0 = static_cast<std::size_t>((index % 16) * 256);
        const std::size_t y0 = static_cast<std::size_t>((index / 16) * 256);
        for (std::size_t v = 0; v < 256; ++v)
            std::memcpy(&Values[(y0 + v) * ReplacementMapsWidth + x0], &map[v * 256], 512);
    }
};

// A data table's expected bytes: the elements row after row, the last row filled up with zeros.
std::vector<std::uint8_t> TableBytes(std::vector<std::uint8_t> elements, std::size_t rowBytes)
{
    const std::size_t rows = elements.empty() ? 1 : (elements.size() + rowBytes - 1) / rowBytes;
    elements.resize(rows * rowBytes, 0);
    return elements;
}

class TextureReplacementUpload : public testing::TestWithParam<EDevice>
{
  protected:
    void SetUp() override
    {
        if (GetParam() == EDevice::Recording)
        {
            Own = StartRecordingQueue(false);
            Started = &Own;
            ASSERT_TRUE(Started->Queue) << Started->SkipReason;
        }
        else
            Started = &RenderingTest::ModuleShaderGlQueue();
    }
    bool Skipped() const { return !Started->Queue; }
    void Run(const std::function<void(Gpu::FRhiCommandList&)>& body)
    {
        Started->Queue->Enqueue("Test", [&](Gpu::FRhiCommandList& list) { body(list); });
        Started->Queue->Flush();
    }
    std::vector<std::uint8_t> Read(const Gpu::FGpuTextureRef& texture)
    {
        std::vector<std::uint8_t> bytes;
        if (!texture)
        {
            ADD_FAILURE() << "no texture";
            return bytes;
        }
        Run(
            [&](Gpu::FRhiCommandList& list)
            {
                TResult<std::vector<std::uint8_t>> read =
                    list.Device().ReadTexture(*texture, {{0, 0}, texture->GetDesc().Extent});
                ASSERT_TRUE(read) << read.Error().What();
                bytes = std::move(*read);
            });
        return bytes;
    }
    void Upload(FTextureReplacementResources& resources, const FTextureReplacementUpload& upload)
    {
        Run([&](Gpu::FRhiCommandList& list) { UploadTextureReplacements(list, resources, upload); });
    }
    void ExpectTexture(const Gpu::FGpuTextureRef& texture, const char* name, Gpu::FIntPoint extent,
                       Gpu::EPixelFormat format, const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture->GetDesc().Name, name);
        EXPECT_EQ(texture->GetDesc().Extent, extent) << name;
        EXPECT_EQ(texture->GetDesc().Format, format) << name;
        EXPECT_TRUE(texture->GetDesc().Flags & Gpu::TextureShaderResource) << name;
        const std::vector<std::uint8_t> read = Read(texture);
        ASSERT_EQ(read.size(), bytes.size()) << name;
        EXPECT_TRUE(read == bytes) << name << " differs from its CPU data";
    }
    void ExpectAtlas(const FTextureReplacementResources& resources, const FAtlasModel& model)
    {
        EXPECT_EQ(resources.AtlasRows, model.Rows);
        ExpectTexture(resources.Atlas, "TextureReplacementAtlas", {AtlasWidth, model.Rows * 64},
                      Gpu::EPixelFormat::R8G8B8A8, model.Texels);
    }
    void ExpectMaps(const FTextureReplacementResources& resources, const FMapsModel& model)
    {
        EXPECT_EQ(resources.MapRows, model.Rows);
        ExpectTexture(resources.Maps, "TextureReplacementMaps", {ReplacementMapsWidth, model.Rows * 256},
                      Gpu::EPixelFormat::R16Uint, Bytes(model.Values));
    }

    FTestQueue Own;
    FTestQueue* Started = nullptr;
};

#define SKIP_WITHOUT_DEVICE()                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (Skipped())                                                                                       \
            VARNOTH_SKIP_WITHOUT_GPU(*Started);                                                              \
    } while (false)

TEST_P(TextureReplacementUpload, InitRhiMakesOneTexelPlaceholders)
{
    SKIP_WITHOUT_DEVICE();
    FTextureReplacementResources resources;
    std::int32_t largest = 0;
    Run(
        [&](Gpu::FRhiCommandList& list)
        {
            resources.InitRHI(list);
            largest = list.Device().MaxTextureSize();
        });
    ASSERT_FALSE(resources.FirstFault) << resources.FirstFault->What();
    EXPECT_EQ(resources.LargestTextureSize.load(), largest);
    EXPECT_EQ(resources.ViewMask, 0u);
    EXPECT_EQ(resources.ViewCount, 0u);
    EXPECT_EQ(resources.AtlasRows, 0);
    EXPECT_EQ(resources.MapRows, 0);
    const std::vector<std::uint8_t> emptySlot = Bytes(std::vector<FReplacementWords>{{0xFFFFFFFF, 0, 0, 0}});
    ExpectTexture(resources.Views, "TextureReplacementViews", {1, 1}, Gpu::EPixelFormat::R32G32B32A32Uint,
                  emptySlot);
    ExpectTexture(resources.Maps, "TextureReplacementMaps", {1, 1}, Gpu::EPixelFormat::R16Uint, {0, 0});
    ExpectTexture(resources.Regions, "TextureReplacementRegions", {1, 1}, Gpu::EPixelFormat::R32G32B32A32Uint,
                  emptySlot);
    ExpectTexture(resources.Palettes, "TextureReplacementPalettes", {1, 1}, Gpu::EPixelFormat::R16Uint,
                  {0, 0});
    ExpectTexture(resources.Atlas, "TextureReplacementAtlas", {1, 1}, Gpu::EPixelFormat::R8G8B8A8,
                  {0, 0, 0, 0});

    // Released, the numbers the shaders read go back to nothing with the textures.
    resources.ViewMask = 7;
    resources.ViewCount = 2;
    Run([&](Gpu::FRhiCommandList&) { resources.ReleaseRHI(); });
    EXPECT_FALSE(resources.Views || resources.Maps || resources.Regions || resources.Palettes ||
                 resources.Atlas);
    EXPECT_EQ(resources.ViewMask, 0u);
    EXPECT_EQ(resources.ViewCount, 0u);
}

TEST_P(TextureReplacementUpload, TablesReadBackAsTheUploadsDataThroughGrowthAndRemaking)
{
    SKIP_WITHOUT_DEVICE();
    FTextureReplacementResources resources;
    Run([&](Gpu::FRhiCommandList& list) { resources.InitRHI(list); });

    // First upload: an atlas of 8 rows with a 65 x 10 picture (two tiles side by side) at tile 0 and a
    // picture of 16 x 8 tiles, its right and bottom tiles not full, at tile 120: each of its tile rows
    // runs on over the end of an atlas row.
    FTextureReplacementUpload first;
    first.AtlasRows = 8;
    first.AtlasResized = true;
    const auto narrow = MakePicture(65, 10, 1);
    const auto wide = MakePicture(1000, 500, 2);
    first.NewPlacements = {{narrow, 0}, {wide, 120}};
    first.MapRows = 2;
    first.MapsRecreated = true;
    const std::vector<std::uint16_t> mapA = RandomMap(3), mapB = RandomMap(4);
    first.MapUpdates = {{3, mapA}, {17, mapB}};
    first.RegionRecords = {{0, 10u << 16 | 65, 0x0909'4000, 0xFFFFFFFF},
                           {1, 2, 1, 0},
                           {120, 500u << 16 | 1000, 0xFFFF'0000, 1},
                           {5, 6, 0, 0}};
    first.RegionPalettes.resize(2 * 256);
    for (std::size_t i = 0; i < first.RegionPalettes.size(); ++i)
        first.RegionPalettes[i] = static_cast<std::uint16_t>(i * 7919);
    first.RegionsChanged = true;
    first.ViewSlots.assign(16, {EmptyViewSlotKey, 0, 0, 0});
    first.ViewSlots[3] = {0x1234, 0, 0, 0};
    first.ViewSlots[9] = {0x8765, 1, 0, 0};
    first.ViewCount = 2;
    first.ViewsChanged = true;
    Upload(resources, first);
    ASSERT_FALSE(resources.FirstFault) << resources.FirstFault->What();

    FAtlasModel atlas;
    atlas.Grow(8);
    atlas.Place(*narrow, 0);
    atlas.Place(*wide, 120);
    ExpectAtlas(resources, atlas);
    FMapsModel maps;
    maps.Remake(2);
    maps.Write(3, mapA);
    maps.Write(17, mapB);
    ExpectMaps(resources, maps);
    ExpectTexture(resources.Regions, "TextureReplacementRegions", {1024, 1},
                  Gpu::EPixelFormat::R32G32B32A32Uint, TableBytes(Bytes(first.RegionRecords), 1024 * 16));
    ExpectTexture(resources.Palettes, "TextureReplacementPalettes", {256, 2}, Gpu::EPixelFormat::R16Uint,
                  Bytes(first.RegionPalettes));
    ExpectTexture(resources.Views, "TextureReplacementViews", {16, 1}, Gpu::EPixelFormat::R32G32B32A32Uint,
                  Bytes(first.ViewSlots));
    EXPECT_EQ(resources.ViewMask, 15u);
    EXPECT_EQ(resources.ViewCount, 2u);

    // Second: the atlas doubles (its old rows kept, a picture placed in the new ones), the maps texture
    // is remade larger with every map sent again, and nothing else changed.
    const Gpu::FGpuTextureRef regionsBefore = resources.Regions, palettesBefore = resources.Palettes,
                              viewsBefore = resources.Views;
    FTextureReplacementUpload second;
    second.AtlasRows = 16;
    second.OldAtlasRows = 8;
    second.AtlasResized = true;
    const auto below = MakePicture(130, 64, 5);
    second.NewPlacements = {{below, 8 * 128 + 126}};
    second.MapRows = 4;
    second.MapsRecreated = true;
    const std::vector<std::uint16_t> mapC = RandomMap(6);
    second.MapUpdates = {{3, mapA}, {17, mapB}, {63, mapC}};
    Upload(resources, second);
    ASSERT_FALSE(resources.FirstFault) << resources.FirstFault->What();
    atlas.Grow(16);
    atlas.Place(*below, 8 * 128 + 126);
    ExpectAtlas(resources, atlas);
    maps.Remake(4);
    for (const auto& [index, map] : second.MapUpdates)
        maps.Write(index, map);
    ExpectMaps(resources, maps);
    EXPECT_EQ(resources.Regions, regionsBefore);
    EXPECT_EQ(resources.Palettes, palettesBefore);
    EXPECT_EQ(resources.Views, viewsBefore);
    EXPECT_EQ(resources.ViewMask, 15u);

    // Third: one map rewritten in place, the regions and views remade; the atlas and maps textures stay.
    const Gpu::FGpuTextureRef atlasBefore = resources.Atlas, mapsBefore = resources.Maps;
    FTextureReplacementUpload third;
    third.AtlasRows = 16;
    third.OldAtlasRows = 16;
    third.MapRows = 4;
    const std::vector<std::uint16_t> mapD = RandomMap(7);
    third.MapUpdates = {{17, mapD}};
    third.RegionRecords.assign(2 * 700, {1, 2, 3, 4});
    third.RegionPalettes.assign(700 * 256, 0x7FFF);
    third.RegionsChanged = true;
    third.ViewSlots.assign(4096, {EmptyViewSlotKey, 0, 0, 0});
    third.ViewSlots[4000] = {0xABCD, 2, 0, 0};
    third.ViewCount = 1;
    third.ViewsChanged = true;
    Upload(resources, third);
    ASSERT_FALSE(resources.FirstFault) << resources.FirstFault->What();
    EXPECT_EQ(resources.Atlas, atlasBefore);
    EXPECT_EQ(resources.Maps, mapsBefore);
    maps.Write(17, mapD);
    ExpectMaps(resources, maps);
    ExpectTexture(resources.Regions, "TextureReplacementRegions", {1024, 2},
                  Gpu::EPixelFormat::R32G32B32A32Uint, TableBytes(Bytes(third.RegionRecords), 1024 * 16));
    ExpectTexture(resources.Palettes, "TextureReplacementPalettes", {256, 700}, Gpu::EPixelFormat::R16Uint,
                  Bytes(third.RegionPalettes));
    ExpectTexture(resources.Views, "TextureReplacementViews", {1024, 4}, Gpu::EPixelFormat::R32G32B32A32Uint,
                  Bytes(third.ViewSlots));
    EXPECT_EQ(resources.ViewMask, 4095u);
    EXPECT_EQ(resources.ViewCount, 1u);
}

TEST_P(TextureReplacementUpload, AnEmptyViewTableLeavesEightEmptySlotsAndNoViews)
{
    SKIP_WITHOUT_DEVICE();
    FTextureReplacementResources resources;
    Run([&](Gpu::FRhiCommandList& list) { resources.InitRHI(list); });
    FTextureReplacementUpload some;
    some.ViewSlots.assign(8, {EmptyViewSlotKey, 0, 0, 0});
    some.ViewSlots[2] = {0x42, 0, 0, 0};
    some.ViewCount = 1;
    some.ViewsChanged = true;
    Upload(resources, some);
    ASSERT_EQ(resources.ViewCount, 1u);

    FTextureReplacementUpload none;
    none.ViewSlots.assign(8, {EmptyViewSlotKey, 0, 0, 0});
    none.ViewCount = 0;
    none.ViewsChanged = true;
    Upload(resources, none);
    ASSERT_FALSE(resources.FirstFault) << resources.FirstFault->What();
    EXPECT_EQ(resources.ViewMask, 7u);
    EXPECT_EQ(resources.ViewCount, 0u);
    ExpectTexture(resources.Views, "TextureReplacementViews", {8, 1}, Gpu::EPixelFormat::R32G32B32A32Uint,
                  Bytes(none.ViewSlots));
}

INSTANTIATE_TEST_SUITE_P(Devices, TextureReplacementUpload,
                         testing::Values(EDevice::Recording, EDevice::OpenGl), DeviceName);

// Uploads the device cannot take: each leaves the first fault and the tables it had, and nothing crashes.
struct FBadUpload
{
    const char* What;
    std::function<void(FTextureReplacementUpload&)> Build;
    const char* Kept; // the texture that must stay as it was
};

TEST(TextureReplacementUploadFaults, SizesPastTheDevicesLargestTextureLeaveAFaultAndTheOldTables)
{
    const std::vector<FBadUpload> cases = {
        {"an atlas wider than the device's largest texture",
         [](FTextureReplacementUpload& u)
         {
             u.AtlasRows = 8;
             u.AtlasResized = true;
             u.NewPlacements = {{MakePicture(64, 64, 1), 0}};
         },
         "atlas"},
        {"a maps texture taller than the largest",
         [](FTextureReplacementUpload& u)
         {
             u.MapRows = 17;
             u.MapsRecreated = true;
             u.MapUpdates = {{0, RandomMap(1)}};
         },
         "maps"},
        {"a map update with no maps texture made",
         [](FTextureReplacementUpload& u) {
             u.MapUpdates = {{40, RandomMap(2)}};
         },
         "maps"},
        {"a map of the wrong size",
         [](FTextureReplacementUpload& u) {
             u.MapUpdates = {{0, {1, 2, 3}}};
         },
         "maps"},
        {"a negative map index",
         [](FTextureReplacementUpload& u) {
             u.MapUpdates = {{-1, RandomMap(3)}};
         },
         "maps"},
        {"more region records than the largest texture's rows",
         [](FTextureReplacementUpload& u)
         {
             u.RegionRecords.assign(1024 * 5000, {});
             u.RegionPalettes.assign(256, 0);
             u.RegionsChanged = true;
         },
         "regions"},
        {"more palette rows than the largest",
         [](FTextureReplacementUpload& u)
         {
             u.RegionRecords.assign(2, {});
             u.RegionPalettes.assign(256 * 4097, 0);
             u.RegionsChanged = true;
         },
         "palettes"},
        {"view slots of no power of two",
         [](FTextureReplacementUpload& u)
         {
             u.ViewSlots.assign(12, {EmptyViewSlotKey, 0, 0, 0});
             u.ViewCount = 1;
             u.ViewsChanged = true;
         },
         "views"},
        {"no view slots",
         [](FTextureReplacementUpload& u)
         {
             u.ViewCount = 0;
             u.ViewsChanged = true;
         },
         "views"},
        {"pictures placed in an atlas never made",
         [](FTextureReplacementUpload& u) {
             u.NewPlacements = {{MakePicture(10, 10, 4), 0}};
         },
         "atlas"},
    };
    for (const FBadUpload& bad : cases)
    {
        SCOPED_TRACE(bad.What);
        FTestQueue test = StartSmallRecordingQueue(4096);
        ASSERT_TRUE(test.Queue) << test.SkipReason;
        FTextureReplacementResources resources;
        FTextureReplacementUpload upload;
        bad.Build(upload);
        test.Queue->Enqueue("Test",
                            [&](Gpu::FRhiCommandList& list)
                            {
                                resources.InitRHI(list);
                                ASSERT_FALSE(resources.FirstFault);
                                const Gpu::FGpuTextureRef atlas = resources.Atlas, maps = resources.Maps,
                                                          regions = resources.Regions,
                                                          palettes = resources.Palettes,
                                                          views = resources.Views;
                                UploadTextureReplacements(list, resources, upload);
                                ASSERT_TRUE(resources.FirstFault);
                                const std::string kept = bad.Kept;
                                const Gpu::FGpuTextureRef& before = kept == "atlas"      ? atlas
                                                                    : kept == "maps"     ? maps
                                                                    : kept == "regions"  ? regions
                                                                    : kept == "palettes" ? palettes
                                                                                         : views;
                                const Gpu::FGpuTextureRef& after = kept == "atlas"      ? resources.Atlas
                                                                   : kept == "maps"     ? resources.Maps
                                                                   : kept == "regions"  ? resources.Regions
                                                                   : kept == "palettes" ? resources.Palettes
                                                                                        : resources.Views;
                                EXPECT_EQ(after, before);
                                EXPECT_EQ(resources.AtlasRows, 0);
                                EXPECT_EQ(resources.MapRows, 0);
                                EXPECT_EQ(resources.ViewMask, 0u);
                                EXPECT_EQ(resources.ViewCount, 0u);
                            });
        test.Queue->Flush();
    }
}

TEST(TextureReplacementUploadFaults, TheFirstFaultIsKeptAndLaterTablesStillGoUp)
{
    FTestQueue test = StartSmallRecordingQueue(4096);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    FTextureReplacementResources resources;
    FTextureReplacementUpload upload;
    upload.AtlasRows = 8;
    upload.AtlasResized = true;
    upload.MapRows = 1;
    upload.MapsRecreated = true;
    upload.MapUpdates = {{2, RandomMap(5)}};
    upload.ViewSlots.assign(8, {EmptyViewSlotKey, 0, 0, 0});
    upload.ViewSlots[5] = {9, 2, 0, 0};
    upload.ViewCount = 1;
    upload.ViewsChanged = true;
    test.Queue->Enqueue(
        "Test",
        [&](Gpu::FRhiCommandList& list)
        {
            resources.InitRHI(list);
            UploadTextureReplacements(list, resources, upload);
            ASSERT_TRUE(resources.FirstFault);
            EXPECT_NE(resources.FirstFault->What().find("TextureReplacementAtlas"), std::string::npos)
                << resources.FirstFault->What();
            EXPECT_EQ(resources.MapRows, 1);
            EXPECT_EQ(resources.ViewMask, 7u);
            // The views went up, but the atlas they point into could not be made: nothing is replaced.
            EXPECT_EQ(resources.ViewCount, 0u);
            // A later fault does not replace the first.
            const std::string first = resources.FirstFault->What();
            FTextureReplacementUpload bad;
            bad.MapUpdates = {{99, RandomMap(6)}};
            UploadTextureReplacements(list, resources, bad);
            EXPECT_EQ(resources.FirstFault->What(), first);
        });
    test.Queue->Flush();
}

TEST(TextureReplacementAtlas, RefusesRowsThatCannotBeMadeOrCopied)
{
    FTestQueue test = StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    test.Queue->Enqueue("Test",
                        [&](Gpu::FRhiCommandList& list)
                        {
                            Gpu::IGpuDevice& device = list.Device();
                            EXPECT_FALSE(MakeReplacementAtlas(device, nullptr, 0, 0)) << "no rows";
                            EXPECT_FALSE(MakeReplacementAtlas(device, nullptr, 4, 8)) << "no old atlas";
                            TResult<Gpu::FGpuTextureRef> small = MakeReplacementAtlas(device, nullptr, 0, 2);
                            ASSERT_TRUE(small) << small.Error().What();
                            EXPECT_EQ((*small)->GetDesc().Extent, (Gpu::FIntPoint{8192, 128}));
                            EXPECT_FALSE(MakeReplacementAtlas(device, small->get(), 4, 2)) << "shrinking";
                            EXPECT_FALSE(MakeReplacementAtlas(device, small->get(), 3, 4))
                                << "more old rows than the old atlas has";
                            EXPECT_FALSE(MakeReplacementAtlas(device, small->get(), 2, 1 << 26))
                                << "rows past any texture";
                            TResult<Gpu::FGpuTextureRef> grown =
                                MakeReplacementAtlas(device, small->get(), 2, 4);
                            ASSERT_TRUE(grown) << grown.Error().What();
                            EXPECT_EQ((*grown)->GetDesc().Extent, (Gpu::FIntPoint{8192, 256}));
                        });
    test.Queue->Flush();
}

TEST(TextureReplacementUploadFaults, APictureShortOfItsPixelsIsAFaultAndNotRead)
{
    FTestQueue test = StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    FTextureReplacementResources resources;
    auto shortPicture = std::make_shared<FReplacementPicture>();
    shortPicture->Width = 100;
    shortPicture->Height = 100;
    shortPicture->Pixels.assign(100 * 99 * 4, 0xAB);
    auto empty = std::make_shared<FReplacementPicture>();
    FTextureReplacementUpload upload;
    upload.AtlasRows = 8;
    upload.AtlasResized = true;
    upload.NewPlacements = {{shortPicture, 0}, {empty, 10}, {MakePicture(64, 64, 2), 8 * 128 - 1}};
    test.Queue->Enqueue("Test",
                        [&](Gpu::FRhiCommandList& list)
                        {
                            resources.InitRHI(list);
                            UploadTextureReplacements(list, resources, upload);
                            ASSERT_TRUE(resources.FirstFault);
                            EXPECT_NE(resources.FirstFault->What().find("short"), std::string::npos)
                                << resources.FirstFault->What();
                            EXPECT_EQ(resources.AtlasRows, 8);
                        });
    test.Queue->Flush();
}

// --- Frames: the matcher's output through the tables to the textures -------------------------------------

// A 32 x 16 direct-colour texture at the top left of the page at unit 320.
const TextureKey FrameKey = EncodeTextureKey({320, 0, ColourDepthDirect, 0}, {0, 0});
const FTextureRegion FrameRegion(FrameKey, 0, 0, 31, 15);

FVramImage FrameTexels(std::uint32_t seed)
{
    std::mt19937 random(seed);
    FVramImage image;
    image.X = 320;
    image.Y = 0;
    image.Width = 32;
    image.Height = 16;
    for (std::int32_t i = 0; i < 32 * 16; ++i)
        image.Units.push_back(static_cast<std::uint16_t>(random() | 0x8000));
    return image;
}

std::size_t CountCommands(const Gpu::FRecordingDevice& device, const std::string& name)
{
    std::size_t count = 0;
    for (const Gpu::FRecordedCall& call : CallsOfKind(device, "command"))
        count += call.Name == name;
    return count;
}

// The pack state of a test: packs on over a folder with a picture for each content key (the pictures
// themselves stored in the picture table, so that a frame finds them at once); off again at the end.
class FPackScope
{
  public:
    explicit FPackScope(
        const std::vector<std::pair<std::uint64_t, std::shared_ptr<const FReplacementPicture>>>& pictures)
    {
        for (const auto& [key, picture] : pictures)
        {
            char name[32];
            std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(key));
            FRgbaImage png;
            png.Width = 2;
            png.Height = 2;
            png.Pixels.assign(16, 200);
            const FOptionalError written = WriteRgbaPng(Folder / name, png);
            EXPECT_FALSE(written) << written.ErrorText();
        }
        ConfigureTexturePacks(Folder.Path(), true, false, 0xFF);
        for (const auto& [key, picture] : pictures)
        {
            EXPECT_TRUE(GetTexturePackState().Tables.HasPackPicture(key));
            StorePicture(key, picture);
        }
    }
    ~FPackScope()
    {
        WaitForPendingTasks(-1);
        ConfigureTexturePacks({}, false, false, 0xFF);
        ClearPictureTable();
    }
    void SwitchOff() { ConfigureTexturePacks(Folder.Path(), false, false, 0xFF); }

  private:
    FTempFolder Folder;
};

class TextureReplacementFrames : public TextureReplacementUpload
{
  protected:
    // After a frame: the five tables read back equal the game thread's tables.
    void ExpectTablesOnDevice(const FVramTexture& texture, const FAtlasModel& atlas)
    {
        const FTextureReplacementResources& resources = texture.ReplacementResources;
        const FTextureReplacementTables& tables = resources.Tables;
        ASSERT_FALSE(resources.FirstFault) << resources.FirstFault->What();
        ExpectAtlas(resources, atlas);
        ASSERT_EQ(tables.Views.size(), 1u);
        const FReplacementView& view = tables.Views.at(FrameKey);
        FMapsModel maps;
        maps.Remake(tables.MapRows);
        maps.Write(view.MapIndex, view.Map);
        ExpectMaps(resources, maps);
        ExpectTexture(resources.Regions, "TextureReplacementRegions", {1024, 1},
                      Gpu::EPixelFormat::R32G32B32A32Uint,
                      TableBytes(Bytes(tables.RegionRecords), 1024 * 16));
        ExpectTexture(resources.Palettes, "TextureReplacementPalettes",
                      {256, static_cast<std::int32_t>(tables.RegionPalettes.size() / 256)},
                      Gpu::EPixelFormat::R16Uint, Bytes(tables.RegionPalettes));
        const std::pair<TextureKey, std::int32_t> pair{FrameKey, view.MapIndex};
        const std::vector<FReplacementWords> slots = BuildViewSlots(std::span(&pair, 1));
        ExpectTexture(resources.Views, "TextureReplacementViews",
                      {static_cast<std::int32_t>(std::min<std::size_t>(slots.size(), 1024)), 1},
                      Gpu::EPixelFormat::R32G32B32A32Uint, Bytes(slots));
        EXPECT_EQ(resources.ViewMask, slots.size() - 1);
        EXPECT_EQ(resources.ViewCount, 1u);
    }
};

TEST_P(TextureReplacementFrames, APackPictureIsMatchedAndUploadedAndAChangedPictureInTheSameFrame)
{
    SKIP_WITHOUT_DEVICE();
    FVram vram;
    vram.Upload(FrameTexels(2));
    const std::uint64_t second = HashTextureRegionKey(vram, FrameRegion);
    vram.Upload(FrameTexels(1));
    const std::uint64_t first = HashTextureRegionKey(vram, FrameRegion);
    ASSERT_NE(first, second);
    const auto firstPicture = MakePicture(64, 32, 11);
    const auto secondPicture = MakePicture(130, 70, 12);
    FPackScope packs({{first, firstPicture}, {second, secondPicture}});
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*Started->Queue);
    const std::vector<FTextureRegion> drawn{FrameRegion};

    MatchTextureReplacements(*texture, vram, drawn, {});
    EXPECT_TRUE(FollowVram(*texture, vram));
    ASSERT_EQ(texture->Matcher.Output().size(), 1u);
    EXPECT_EQ(texture->Matcher.Output()[0].Picture, firstPicture);
    EXPECT_TRUE(texture->ReplacementsActive);
    const FTextureReplacementTables& tables = texture->ReplacementResources.Tables;
    ASSERT_EQ(tables.Placements.count(firstPicture.get()), 1u);
    FAtlasModel atlas;
    atlas.Grow(AtlasFirstRows);
    atlas.Place(*firstPicture, tables.Placements.at(firstPicture.get()).FirstTile);
    ExpectTablesOnDevice(*texture, atlas);

    // The region's texels written: the same frame matches the other picture and uploads it.
    vram.Upload(FrameTexels(2));
    MatchTextureReplacements(*texture, vram, drawn, {});
    EXPECT_TRUE(FollowVram(*texture, vram));
    ASSERT_EQ(texture->Matcher.Output().size(), 1u);
    EXPECT_EQ(texture->Matcher.Output()[0].Picture, secondPicture);
    ASSERT_EQ(tables.Placements.count(secondPicture.get()), 1u);
    const std::int32_t tile = tables.Placements.at(secondPicture.get()).FirstTile;
    atlas.Place(*secondPicture, tile);
    ExpectTablesOnDevice(*texture, atlas);
    ASSERT_EQ(tables.Regions.size(), 1u);
    const FRegionRecordEntry& region = tables.Regions.begin()->second;
    EXPECT_EQ(region.Picture, secondPicture);
    EXPECT_EQ(tables.RegionRecords.at(static_cast<std::size_t>(2 * region.Index))[0],
              static_cast<std::uint32_t>(tile));
}

TEST_P(TextureReplacementFrames, WithPacksAndCaptureOffFollowVramLetsTheMatchesGoOnce)
{
    SKIP_WITHOUT_DEVICE();
    FVram vram;
    vram.Upload(FrameTexels(1));
    const std::uint64_t key = HashTextureRegionKey(vram, FrameRegion);
    FPackScope packs({{key, MakePicture(64, 16, 3)}});
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*Started->Queue);
    const std::vector<FTextureRegion> drawn{FrameRegion};
    MatchTextureReplacements(*texture, vram, drawn, {});
    EXPECT_TRUE(FollowVram(*texture, vram));
    ASSERT_EQ(texture->Matcher.Output().size(), 1u);
    ASSERT_EQ(texture->ReplacementResources.ViewCount, 1u);
    const std::size_t uploads =
        Started->Recording ? CountCommands(*Started->Recording, "UploadTextureReplacements") : 0;

    packs.SwitchOff();
    EXPECT_FALSE(FollowVram(*texture, vram)) << "video memory did not change";
    EXPECT_TRUE(texture->Matcher.Output().empty());
    EXPECT_EQ(texture->Matcher.DrawnCount(), 0u);
    EXPECT_FALSE(texture->ReplacementsActive);
    const FTextureReplacementResources& resources = texture->ReplacementResources;
    ASSERT_FALSE(resources.FirstFault) << resources.FirstFault->What();
    EXPECT_EQ(resources.ViewCount, 0u);
    EXPECT_EQ(resources.ViewMask, ViewSlotsMin - 1);
    ExpectTexture(resources.Views, "TextureReplacementViews", {8, 1}, Gpu::EPixelFormat::R32G32B32A32Uint,
                  Bytes(std::vector<FReplacementWords>(8, {EmptyViewSlotKey, 0, 0, 0})));
    EXPECT_TRUE(resources.Tables.Views.empty());
    EXPECT_TRUE(resources.Tables.Regions.empty());
    if (Started->Recording)
    {
        EXPECT_EQ(CountCommands(*Started->Recording, "UploadTextureReplacements"), uploads + 1);
        EXPECT_FALSE(FollowVram(*texture, vram));
        EXPECT_EQ(CountCommands(*Started->Recording, "UploadTextureReplacements"), uploads + 1)
            << "the empty output is handed on once";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, TextureReplacementFrames,
                         testing::Values(EDevice::Recording, EDevice::OpenGl), DeviceName);

TEST(TextureReplacementFrameFaults, AnAtlasPastTheDevicesLargestTextureIsAFaultOfTheUpload)
{
    FTestQueue test = StartSmallRecordingQueue(4096);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    ASSERT_EQ(texture->ReplacementResources.LargestTextureSize.load(), 4096);
    const std::vector<FTextureReplacementMatch> matches{{FrameRegion, MakePicture(64, 64, 1), nullptr}};
    UpdateTextureReplacementTables(*texture, matches);
    EXPECT_EQ(texture->ReplacementResources.Tables.AtlasRows, AtlasFirstRows);
    const FTextureReplacementResources& resources = texture->ReplacementResources;
    ASSERT_TRUE(resources.FirstFault);
    EXPECT_NE(resources.FirstFault->What().find("TextureReplacementAtlas"), std::string::npos)
        << resources.FirstFault->What();
    EXPECT_EQ(resources.AtlasRows, 0);
    // The views would draw from an atlas that does not hold their pictures: nothing is replaced.
    EXPECT_EQ(resources.ViewCount, 0u);
    EXPECT_TRUE(resources.Views);
}

TEST(TextureReplacementFrameFaults, BeforeInitRhiTheOutputWaitsForTheDevicesLimits)
{
    FTestQueue test = StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    FVramTexture texture;
    texture.SetRenderQueue(test.Queue.get());
    const std::vector<FTextureReplacementMatch> matches{{FrameRegion, MakePicture(64, 64, 1), nullptr}};
    // The device's limits are not known yet: nothing is placed, nothing judged against a size of 0 (no
    // budget warning used up), nothing sent, and the output is owed.
    UpdateTextureReplacementTables(texture, matches);
    test.Queue->Flush();
    EXPECT_TRUE(texture.ReplacementResources.Tables.Placements.empty());
    EXPECT_FALSE(texture.ReplacementResources.Tables.BudgetReported);
    EXPECT_TRUE(texture.ReplacementResources.UpdateOwed);
    EXPECT_EQ(CountCommands(*test.Recording, "UploadTextureReplacements"), 0u);

    // Once the limits are noted, the same output is placed and sent.
    texture.ReplacementResources.LargestTextureSize.store(16384);
    UpdateTextureReplacementTables(texture, matches);
    test.Queue->Flush();
    EXPECT_FALSE(texture.ReplacementResources.UpdateOwed);
    EXPECT_EQ(texture.ReplacementResources.Tables.Placements.size(), 1u);
    EXPECT_EQ(CountCommands(*test.Recording, "UploadTextureReplacements"), 1u);
}

} // namespace
} // namespace Varnoth
