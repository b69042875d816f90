// Gear model instances: texture writes at rows 511 and 512, the regions' keys through the console's and
// the extended decoders, palettes gathered, shared and refused, content keys that follow the texels
// wherever they were placed, and models without textured regions.

#include "core/gear/GearModelInstance.h"
#include "core/graphics/ContentKeys.h"
#include "core/graphics/TextureKey.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

FModelTexture Texture(std::uint8_t selector, std::int16_t width, std::int16_t height, std::uint16_t first)
{
    FModelTexture t;
    t.PlaceSelector = selector;
    t.Width = width;
    t.Height = height;
    for (std::int32_t i = 0; i < width * height; ++i)
        t.Texels.push_back(static_cast<std::uint16_t>(first + i * 0x0101));
    return t;
}

FMdlPrimitive Textured(std::uint16_t texpage, std::uint8_t kind = 5)
{
    FMdlPrimitive p;
    p.Kind = kind;
    p.Code = 0x25;
    p.Texpage = texpage;
    p.Uvs = {2, 3, 9, 3, 2, 12, 0, 0};
    return p;
}

// A 16 x 16 page image and a 256-colour palette image; one 4-bit and one 8-bit triangle on them.
FGearModelPack Pack(std::int16_t paletteWidth = 256)
{
    FGearModelPack pack;
    pack.Textures = {Texture(0, 16, 16, 0x0100), Texture(1, paletteWidth, 1, 0x0001)};
    FMdlPart part;
    part.Primitives = {Textured(0x0000), Textured(0x0080)};
    pack.Parts = {part};
    return pack;
}

TEST(GearModelInstanceTest, Row511UploadsAndRow512WritesTheExtraRows)
{
    const FGearModelPack pack = Pack();
    FVram low;
    PlaceTextures(low, pack.Textures, FModelPlacement{640, 511, 0, 480});
    EXPECT_EQ(low.ReadSampledUnit(511, 640), 0x0100);
    EXPECT_EQ(low.ReadSampledUnit(0, 640), 0x0100 + 16 * 0x0101); // the console's rows wrap
    EXPECT_EQ(low.ReadSampledUnit(480, 1), 0x0102);
    FVram high;
    PlaceTextures(high, pack.Textures, FModelPlacement{640, 512, 0, 600});
    EXPECT_EQ(high.ReadSampledUnit(512, 640), 0x0100);
    EXPECT_EQ(high.ReadSampledUnit(513, 640), 0x0100 + 16 * 0x0101);
    EXPECT_EQ(high.ReadSampledUnit(600, 1), 0x0102);
    // Without a placement the images' own places.
    FGearModelPack own = pack;
    own.Textures[0].X = 8;
    own.Textures[0].Y = 20;
    own.Textures[0].OffsetY = 2;
    FVram vram;
    PlaceTextures(vram, own.Textures, std::nullopt);
    EXPECT_EQ(vram.ReadSampledUnit(22, 8), 0x0100);

    const auto pageY = [&](const std::optional<FModelPlacement>& placement)
    {
        const std::vector<FTextureRegion> regions =
            CollectGearModelTextureRegions(pack.Parts, nullptr, placement);
        EXPECT_EQ(regions.size(), 2u);
        return DecodeTextureKeyPage(regions[0].Key).Y;
    };
    EXPECT_EQ(pageY(FModelPlacement{640, 511, 0, 480}), 256); // the console's decoders: rows 256-511
    EXPECT_EQ(pageY(FModelPlacement{640, 512, 0, 600}), 512);
}

TEST(GearModelInstanceTest, PalettesAreGatheredSharedOrRefused)
{
    const FModelPlacement placement{640, 0, 0, 480};
    const FGearModelPack pack = Pack();
    const std::vector<FTextureRegion> regions =
        CollectGearModelTextureRegions(pack.Parts, nullptr, placement);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].U, 2);
    EXPECT_EQ(regions[0].V, 3);
    EXPECT_EQ(regions[0].Width, 8);
    EXPECT_EQ(regions[0].Height, 10);
    const std::vector<FTextureUse> ids =
        IdentifyGearModelTextures(pack, placement, regions, {}, std::nullopt);
    ASSERT_EQ(ids.size(), 2u);
    // One CLUT, a 4-bit and an 8-bit region: separate palettes of 16 and 256 colours.
    ASSERT_NE(ids[0].Palette, nullptr);
    ASSERT_NE(ids[1].Palette, nullptr);
    EXPECT_NE(ids[0].Palette, ids[1].Palette);
    std::size_t sizes = ids[0].Palette->size() + ids[1].Palette->size();
    EXPECT_EQ(sizes, 272u);
    EXPECT_EQ((*ids[1].Palette)[255], static_cast<std::uint16_t>(0x0001 + 255 * 0x0101));
    EXPECT_NE(ids[0].OwnKey, 0u);

    // A second region on the 4-bit palette shares it; a second list overwrites the pack's colours.
    std::vector<FTextureRegion> three = regions;
    three.push_back(FTextureRegion(regions[0].Key, 40, 40, 41, 41));
    std::vector<FModelTexture> second = {Texture(1, 4, 1, 0x7000)};
    const auto shared =
        IdentifyGearModelTextures(pack, placement, three, second, FModelPlacement{0, 0, 2, 480});
    const auto& four = shared[0].Palette->size() == 16 ? shared[0] : shared[1];
    EXPECT_EQ(shared[2].Palette, four.Palette);
    EXPECT_EQ((*four.Palette)[1], 0x0001 + 0x0101);
    EXPECT_EQ((*four.Palette)[2], 0x7000);
    EXPECT_EQ((*four.Palette)[5], 0x7000 + 3 * 0x0101);

    // A palette image covering 8 of 16 colours: no palette and no content key.
    const FGearModelPack half = Pack(8);
    const auto partial = IdentifyGearModelTextures(half, placement, regions, {}, std::nullopt);
    for (const FTextureUse& id : partial)
    {
        EXPECT_EQ(id.Palette, nullptr);
        EXPECT_EQ(id.OwnKey, 0u);
    }
}

TEST(GearModelInstanceTest, OneModelAtTwoPlacementsHasTheSameContentKeys)
{
    FGearModelPack pack = Pack();
    pack.Parts[0].Primitives.push_back(Textured(0x0100)); // direct colour
    pack.Parts[0].Primitives.push_back(Textured(0x0000, 16));
    pack.Parts[0].Primitives.push_back(Textured(0x0000, 4)); // untextured
    FVram a;
    FVram b;
    const auto first = InstantiateGearModel(a, pack, FModelPlacement{640, 0, 0, 480}, {}, std::nullopt);
    const auto moved = InstantiateGearModel(b, pack, FModelPlacement{768, 512, 256, 700}, {}, std::nullopt);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(moved.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE(first[i].OwnKey, 0u) << i;
        EXPECT_EQ(first[i].OwnKey, moved[i].OwnKey) << i;
        EXPECT_NE(first[i].Region.Key, moved[i].Region.Key) << i;
    }
    EXPECT_EQ(a.ReadSampledUnit(0, 640), 0x0100);
    EXPECT_EQ(b.ReadSampledUnit(512, 768), 0x0100);

    // A pack that keeps its own places ignores the placement.
    pack.Header.Flags = GearModelFlags::OwnTexturePlaces;
    pack.Textures[0].X = 320;
    FVram c;
    InstantiateGearModel(c, pack, FModelPlacement{768, 0, 0, 480}, {}, std::nullopt);
    EXPECT_EQ(c.ReadSampledUnit(0, 320), 0x0100);
    EXPECT_EQ(c.ReadSampledUnit(0, 768), 0);

    FGearModelPack plain;
    FMdlPart part;
    part.Primitives = {Textured(0x0000, 4), Textured(0x0000, 16)};
    plain.Parts = {part};
    FVram d;
    EXPECT_TRUE(InstantiateGearModel(d, plain, FModelPlacement{}, {}, std::nullopt).empty());
}

TEST(GearModelInstanceTest, ClothTrianglesAddRegionsThroughTheExtendedDecoders)
{
    FCloth cloth;
    cloth.Texpage = 0x20 | 10 | 0x800;
    cloth.Clut = 0;
    cloth.Triangles = {{{0, 1, 2}, {{{4, 4}, {8, 4}, {4, 9}}}}, {{1, 3, 2}, {{{8, 4}, {8, 9}, {4, 9}}}}};
    const std::vector<FCloth> cloths = {cloth};
    const std::vector<FTextureRegion> regions = CollectGearModelTextureRegions({}, &cloths, std::nullopt);
    ASSERT_EQ(regions.size(), 1u); // the two touching boxes merge
    EXPECT_EQ(DecodeTextureKeyPage(regions[0].Key).Y, 512);
    EXPECT_EQ(regions[0].Width, 5);
    EXPECT_EQ(regions[0].Height, 6);
}

} // namespace
} // namespace Varnoth
