#pragma once

// The game-thread half of texture replacement on the GPU: the matcher's output turned into the tables the
// renderer's shaders read. Pictures live in one atlas of 64 x 64 tiles (8192 texels wide, 128 tiles a
// row, a picture's run of tiles continuing on the next row), evicted by least recent use before the atlas
// grows; each matched region gets an index with two 16-byte records and a palette row; each texture key
// seen through the output gets a view: a 256 x 256 map of region index + 1 per page texel (the first
// region listed wins a texel), placed 16 maps a row in the maps texture, found by the shader through 8
// probe slots of lowbias32(key). Each update yields an FTextureReplacementUpload, the copies the render
// thread uploads. Game thread only; nothing here touches the GPU.

#include "core/assets/TextureReplacementMatcher.h"
#include "core/graphics/TextureKey.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Varnoth
{

inline constexpr std::int32_t AtlasTileTexels = 64;
inline constexpr std::int32_t AtlasTilesPerRow = 128;
inline constexpr std::int32_t AtlasWidth = AtlasTileTexels * AtlasTilesPerRow; // 8192
inline constexpr std::int32_t AtlasMaxRows = 256;
inline constexpr std::int32_t AtlasFirstRows = 8;
inline constexpr std::int32_t ReplacementMapSide = 256;
inline constexpr std::int32_t ReplacementMapsPerRow = 16;
inline constexpr std::int32_t ReplacementMapsWidth = ReplacementMapSide * ReplacementMapsPerRow; // 4096
inline constexpr std::size_t ReplacementMapValues = 65536;
inline constexpr std::uint32_t ViewSlotProbes = 8;
inline constexpr std::uint32_t ViewSlotsMin = 8;
inline constexpr std::uint32_t ViewSlotsMax = 65536;
inline constexpr std::uint32_t EmptyViewSlotKey = 0xFFFFFFFF;
inline constexpr std::uint32_t NoRegionPalette = 0xFFFFFFFF;
inline constexpr std::int32_t RegionPaletteColours = 256;
inline constexpr std::int32_t RegionsTextureWidth = 1024;
inline constexpr std::int32_t ViewsTextureMaxWidth = 1024;

std::uint32_t LowBias32(std::uint32_t x) noexcept;

// Four 32-bit words: a view slot or a region record.
using FReplacementWords = std::array<std::uint32_t, 4>;

// The slots of the (texture key, map index) pairs: the smallest power of two from 8 with at least twice
// as many slots as pairs, doubled (up to 65,536) while a pair finds none of its 8 probe slots empty; at
// the largest size the pairs that find none are left out and `overflowed` is set. Empty slots hold
// EmptyViewSlotKey and zeros.
std::vector<FReplacementWords> BuildViewSlots(std::span<const std::pair<TextureKey, std::int32_t>> pairs,
                                              bool* overflowed = nullptr);

struct FAtlasPlacement
{
    std::shared_ptr<const FReplacementPicture> Picture;
    std::int32_t FirstTile = 0;
    std::int32_t TileCount = 0;
    std::uint64_t LastUsed = 0;
};

struct FTileRun
{
    std::int32_t First = 0;
    std::int32_t Count = 0;

    friend bool operator==(const FTileRun&, const FTileRun&) = default;
};

struct FReplacementView
{
    std::int32_t MapIndex = 0;
    std::vector<std::int32_t> RegionList;
    std::vector<std::uint16_t> Map; // 65,536 values, 256 rows of 256
};

// What one update hands to the render thread.
struct FTextureReplacementUpload
{
    std::int32_t AtlasRows = 0;
    std::int32_t OldAtlasRows = 0;
    bool AtlasResized = false;
    std::vector<std::pair<std::shared_ptr<const FReplacementPicture>, std::int32_t>> NewPlacements;
    std::int32_t MapRows = 0;
    bool MapsRecreated = false;
    std::vector<std::pair<std::int32_t, std::vector<std::uint16_t>>> MapUpdates;
    // Copies, empty when no region changed.
    std::vector<FReplacementWords> RegionRecords;
    std::vector<std::uint16_t> RegionPalettes;
    bool RegionsChanged = false;
    std::vector<FReplacementWords> ViewSlots;
    std::int32_t ViewCount = 0;
    bool ViewsChanged = false;
};

// The key of a region record: the region's fields and the identities of its picture and palette.
struct FRegionRecordKey
{
    FTextureRegion Region;
    const void* Picture = nullptr;
    const void* Palette = nullptr;

    friend bool operator==(const FRegionRecordKey&, const FRegionRecordKey&) = default;
};

struct FRegionRecordKeyHash
{
    std::size_t operator()(const FRegionRecordKey& key) const noexcept;
};

// A region's index, with its picture and palette held so that their addresses, which its key names,
// cannot be taken by other objects while the entry lives.
struct FRegionRecordEntry
{
    std::int32_t Index = 0;
    std::shared_ptr<const FReplacementPicture> Picture;
    std::shared_ptr<const std::vector<std::uint16_t>> Palette;
};

class FTextureReplacementTables
{
  public:
    // The matcher's new output (possibly empty) into the tables. `largestTextureSize` is the device's
    // largest 2-D texture dimension: the atlas grows to min(it / 64, 256) rows and the maps texture to
    // it / 256 rows of maps. Logs the budget warnings once in the object's life.
    FTextureReplacementUpload Update(std::span<const FTextureReplacementMatch> matches,
                                     std::int32_t largestTextureSize);

    // Inside, public for the tests.
    std::optional<FAtlasPlacement>
    PlaceReplacementPicture(const std::shared_ptr<const FReplacementPicture>& picture,
                            FTextureReplacementUpload& upload, std::int32_t largestTextureSize);
    FAtlasPlacement TakePlacement(const void* picture);
    void FreeTileRun(std::int32_t first, std::int32_t count);
    // The region's index, or -1 when every index the tables can hold is taken; `changed` is set when a
    // record was written.
    std::int32_t RegisterReplacementRegion(const FTextureReplacementMatch& match,
                                           const FAtlasPlacement& placement, bool& changed);

    std::unordered_map<const void*, FAtlasPlacement> Placements;
    std::vector<FTileRun> FreeTileRuns;
    std::int32_t AtlasRows = 0;
    std::unordered_map<FRegionRecordKey, FRegionRecordEntry, FRegionRecordKeyHash> Regions;
    std::vector<std::int32_t> FreeRegionIndices;
    std::vector<FReplacementWords> RegionRecords; // two per region index
    std::vector<std::uint16_t> RegionPalettes;    // 256 per region index
    std::vector<std::uint64_t> RegionStamps;      // one per region index
    // Region indices the tables hold at most: a map value is index + 1 in 16 bits, and the palettes texture
    // has a row per index (so no more than the device's largest texture has rows). Set by Update.
    std::size_t RegionLimit = 65535;
    std::unordered_map<TextureKey, FReplacementView> Views;
    std::vector<std::int32_t> FreeMapIndices;
    std::int32_t MapCount = 0;
    std::int32_t MapRows = 0;
    std::uint64_t UpdateNumber = 0;
    bool BudgetReported = false;
    bool MapBudgetReported = false;
    bool CollisionsReported = false;
};

} // namespace Varnoth
