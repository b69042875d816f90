/*
 * Puts a gear model's textures into VRAM and works out which texture regions its primitives and
 * cloths draw from, each with a palette and a content key. InstantiateGearModel runs the whole
 * path: it places the textures, collects and merges the regions, then identifies them. The keys
 * are hashed from a scratch VRAM filled with the same texture lists, so whatever else the caller's
 * VRAM holds does not reach them. One placement has to serve placing, collecting and identifying
 * alike, or the regions would point at texels laid elsewhere.
 */
#include "core/gear/GearModelInstance.h"

#include "core/gear/ModelRelight.h"
#include "core/graphics/ContentKeys.h"
#include "core/graphics/TextureKey.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// A position in VRAM's 16-bit units and rows, signed because an offset is added to it.
struct FPlace
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// The texture's selected place plus its offset.
FPlace PlaceOf(const FModelTexture& texture, const std::optional<FModelPlacement>& placement) noexcept
{
    std::int32_t x = texture.X;
    std::int32_t y = texture.Y;
    if (placement)
    {
        // A placement replaces the texture's own position but not its offset: with ImageX 640 and
        // OffsetX 16 an image lands at X 656. CLUTs and images are moved separately.
        x = texture.IsClut() ? placement->ClutX : placement->ImageX;
        y = texture.IsClut() ? placement->ClutY : placement->ImageY;
    }
    return {x + texture.OffsetX, y + texture.OffsetY};
}

bool IsExtended(const std::optional<FModelPlacement>& placement) noexcept
{
    // The console's VRAM has rows 0 to 511, so an image row of 512 or more lies below it and needs
    // the extended page and CLUT decoding. No placement counts as not extended.
    return placement && placement->ImageY >= 512;
}

// Marks the palette entries a list's images hold at the CLUT position.
void GatherPalette(std::span<const FModelTexture> textures, const std::optional<FModelPlacement>& placement,
                   const FClutPosition& clut, std::vector<std::uint16_t>& colours, std::vector<bool>& marked)
{
    for (const FModelTexture& texture : textures)
    {
        // Each texture with texels is searched, not just those flagged as CLUTs, since a palette
        // may lie inside an image.
        if (!texture.HasTexels())
            continue;
        const FPlace place = PlaceOf(texture, placement);
        // For a CLUT at (32, 481) and a texture placed at (0, 480), the row is 1 and colour 5
        // comes from column 37.
        const std::int64_t row = std::int64_t{clut.Y} - place.Y;
        if (row < 0 || row >= texture.Height)
            continue;
        for (std::size_t i = 0; i < colours.size(); ++i)
        {
            const std::int64_t column = std::int64_t{clut.X} + static_cast<std::int64_t>(i) - place.X;
            // A texture may cover just part of the palette; the other entries keep what earlier
            // textures gave them, and their marks. Where textures overlap, the later one wins.
            if (column < 0 || column >= texture.Width)
                continue;
            colours[i] = texture.Texels[static_cast<std::size_t>(row * texture.Width + column)];
            marked[i] = true;
        }
    }
}

} // namespace

void PlaceTextures(FVram& vram, std::span<const FModelTexture> textures,
                   const std::optional<FModelPlacement>& placement)
{
    // Decided once from the placement, so a list is written entirely by one of the two calls
    // below, whatever rows its single textures reach.
    const bool extra = IsExtended(placement);
    for (const FModelTexture& texture : textures)
    {
        if (!texture.HasTexels())
            continue;
        const FPlace place = PlaceOf(texture, placement);
        FVramImage image;
        image.X = static_cast<std::uint16_t>(place.X);
        image.Y = static_cast<std::uint16_t>(place.Y);
        image.Width = texture.Width;
        image.Height = texture.Height;
        image.Units = texture.Texels;
        if (extra)
            vram.WriteRect(image);
        else
            vram.Upload(image);
    }
}

std::vector<FTextureRegion> CollectGearModelTextureRegions(const FMdlModel& parts,
                                                           const std::vector<FCloth>* cloths,
                                                           const std::optional<FModelPlacement>& placement)
{
    const bool extended = IsExtended(placement);
    std::vector<FTextureRegion> regions;
    for (const FMdlPart& part : parts)
        for (const FMdlPrimitive& primitive : part.Primitives)
        {
            const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
            if (kind.Textured == 0 || primitive.Kind == 16)
                continue;
            // The placed page word is in the low half and the CLUT word in the high half:
            // 0x7801001A gives page 0x001A and CLUT 0x7801.
            const std::uint32_t words = ApplyPlacementToPrimitive(primitive, placement);
            const std::uint16_t page = static_cast<std::uint16_t>(words & 0xFFFF);
            const std::uint16_t clut = static_cast<std::uint16_t>(words >> 16);
            // The decoding has to follow the same test as PlaceTextures, or the key would name
            // other rows than those written.
            const TextureKey key =
                extended ? EncodeTextureKey(DecodeTexpageWordExtended(page), DecodeClutWordExtended(clut))
                         : EncodeTextureKey(DecodeTexpageWord(page), DecodeClutWord(clut));
            const std::size_t vertices = std::min<std::size_t>(kind.Vertices, 4);
            // The bounds start inside out so that the first vertex sets all four. They include
            // both ends: U values 10, 40 and 25 give 10 to 40.
            std::uint8_t u0 = 255, v0 = 255, u1 = 0, v1 = 0;
            for (std::size_t v = 0; v < vertices; ++v)
            {
                u0 = std::min(u0, primitive.Uvs[2 * v]);
                u1 = std::max(u1, primitive.Uvs[2 * v]);
                v0 = std::min(v0, primitive.Uvs[2 * v + 1]);
                v1 = std::max(v1, primitive.Uvs[2 * v + 1]);
            }
            regions.emplace_back(key, u0, v0, u1, v1);
        }
    if (cloths != nullptr)
        for (const FCloth& cloth : *cloths)
        {
            // Cloth words are decoded as extended whatever the placement, unlike those of the
            // primitives above.
            const TextureKey key = EncodeTextureKey(DecodeTexpageWordExtended(cloth.Texpage),
                                                    DecodeClutWordExtended(cloth.Clut));
            for (const FClothTriangle& triangle : cloth.Triangles)
            {
                std::uint8_t u0 = 255, v0 = 255, u1 = 0, v1 = 0;
                for (const auto& uv : triangle.Uvs)
                {
                    u0 = std::min(u0, uv[0]);
                    u1 = std::max(u1, uv[0]);
                    v0 = std::min(v0, uv[1]);
                    v1 = std::max(v1, uv[1]);
                }
                regions.emplace_back(key, u0, v0, u1, v1);
            }
        }
    return MergeTextureRegions(std::move(regions));
}

// Gives one entry per region, in the order of the regions. The first pass finds the palettes and
// the second hashes, as an indexed region's key covers its palette as well as its texels.
std::vector<FTextureUse>
IdentifyGearModelTextures(const FGearModelPack& pack, const std::optional<FModelPlacement>& placement,
                          std::span<const FTextureRegion> regions, std::span<const FModelTexture> second,
                          const std::optional<FModelPlacement>& secondPlacement)
{
    std::vector<FTextureUse> identities;
    identities.reserve(regions.size());
    for (const FTextureRegion& region : regions)
    {
        FTextureUse identity;
        identity.Region = region;
        const FTexturePage page = DecodeTextureKeyPage(region.Key);
        // Direct-colour texels are colours themselves, so such a region keeps a null palette.
        if (page.ColourDepth != ColourDepthDirect)
        {
            const std::size_t count = page.ColourDepth == ColourDepthIndex8 ? 256 : 16;
            const FClutPosition clut = DecodeTextureKeyClut(region.Key);
            // A palette region before this one on the same CLUT position: its palette when none was
            // gathered or when it has as many colours.
            const auto earlier = std::find_if(identities.begin(), identities.end(),
                                              [&](const FTextureUse& e)
                                              {
                                                  const FTexturePage p = DecodeTextureKeyPage(e.Region.Key);
                                                  return p.ColourDepth != ColourDepthDirect &&
                                                         DecodeTextureKeyClut(e.Region.Key) == clut &&
                                                         (e.Palette == nullptr || e.Palette->size() == count);
                                              });
            // The palette is shared by pointer, not gathered again; a null one is taken over too.
            if (earlier != identities.end())
                identity.Palette = earlier->Palette;
            else
            {
                std::vector<std::uint16_t> colours(count, 0);
                std::vector<bool> marked(count, false);
                GatherPalette(pack.Textures, placement, clut, colours, marked);
                GatherPalette(second, secondPlacement, clut, colours, marked);
                // A palette counts only when the textures supply each of its entries. With 255 of
                // 256 marked it stays null, so zeros that merely filled the vector never pass for
                // colours.
                if (std::all_of(marked.begin(), marked.end(), [](bool m) { return m; }))
                    identity.Palette = std::make_shared<const std::vector<std::uint16_t>>(std::move(colours));
            }
        }
        identities.push_back(std::move(identity));
    }

    // The second list goes in after the pack's, the same order as the palette gathering, so both
    // agree on which texels win an overlap.
    FVram vram;
    PlaceTextures(vram, pack.Textures, placement);
    PlaceTextures(vram, second, secondPlacement);
    for (FTextureUse& identity : identities)
    {
        if (DecodeTextureKeyPage(identity.Region.Key).ColourDepth == ColourDepthDirect)
            identity.OwnKey = HashTextureRegionKey(vram, identity.Region);
        else if (identity.Palette != nullptr)
            identity.OwnKey =
                HashTextureWithPalette(HashTextureRegion(vram, identity.Region), *identity.Palette);
    }
    return identities;
}

// A pack flagged with its own texture places ignores the caller's placement: none is returned, and
// its textures and primitives keep the positions they carry. Otherwise the placement passes
// through, empty or not.
std::optional<FModelPlacement> PackTexturePlacement(const FGearModelPack& pack,
                                                    const std::optional<FModelPlacement>& placement) noexcept
{
    if ((pack.Header.Flags & GearModelFlags::OwnTexturePlaces) != 0)
        return std::nullopt;
    return placement;
}

// Writes into the caller's VRAM and returns the regions' identities. The second list has its own
// placement, which the pack's flag does not affect, and overwrites the pack's texels where they
// overlap.
std::vector<FTextureUse> InstantiateGearModel(FVram& vram, const FGearModelPack& pack,
                                                        const std::optional<FModelPlacement>& placement,
                                                        std::span<const FModelTexture> second,
                                                        const std::optional<FModelPlacement>& secondPlacement)
{
    const std::optional<FModelPlacement> packPlacement = PackTexturePlacement(pack, placement);
    PlaceTextures(vram, pack.Textures, packPlacement);
    PlaceTextures(vram, second, secondPlacement);
    const std::optional<std::vector<FCloth>> cloths = BuildGearCloths(pack, placement);
    // The pointer refers into the local optional, which outlives the call; a model without cloths
    // passes null.
    const std::vector<FTextureRegion> regions =
        CollectGearModelTextureRegions(pack.Parts, cloths ? &*cloths : nullptr, packPlacement);
    return IdentifyGearModelTextures(pack, packPlacement, regions, second, secondPlacement);
}

} // namespace Varnoth
