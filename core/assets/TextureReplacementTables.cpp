/*
 * Turns the list of matched regions into the data for the GPU tables: pictures packed into an
 * atlas of tiles, one record pair per region, one map per texture key that names the region
 * covering each texel, and a hash table from key to map. The tables object keeps its state between
 * updates, and each update returns only the groups that changed. Control runs strictly forward:
 * pictures get tiles, regions get indices that refer to those tiles, views paint maps from those
 * records, and the view slots come last because they need the final map indices and row count.
 * Stamps with the update number tell what the current output still uses.
 */
#include "core/assets/TextureReplacementTables.h"

#include "core/base/Checksums.h"
#include "core/base/Log.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Varnoth
{
namespace
{

constexpr std::int32_t MapRowsCapDivisor = ReplacementMapSide;
constexpr std::int64_t AtlasRowMiB = 2; // 128 tiles of 64 x 64 RGBA texels

// The rows of tiles the atlas may reach on a device whose largest 2-D texture is `largestTextureSize`.
std::int32_t AtlasRowLimit(std::int32_t largestTextureSize) noexcept
{
    // A size below one tile gives 0 rows, and then no picture can be placed. With 64-texel tiles,
    // 16384 gives 256 rows before the cap of AtlasMaxRows.
    return std::clamp(largestTextureSize / AtlasTileTexels, 0, AtlasMaxRows);
}

// The rows of maps the maps texture may reach: it is 4096 wide and 256 texels high per row of maps.
std::int32_t MapRowLimit(std::int32_t largestTextureSize) noexcept
{
    return std::max(largestTextureSize / MapRowsCapDivisor, 0);
}

// A picture the atlas can hold: a positive size that the region records can state in 16 bits, and
// exactly its RGBA bytes.
bool IsPlaceablePicture(const FReplacementPicture& picture) noexcept
{
    if (picture.Width <= 0 || picture.Height <= 0 || picture.Width > 0xFFFF || picture.Height > 0xFFFF)
        return false;
    // The product is formed in 64 bits because 65535 x 65535 x 4 is about 17 billion, which would
    // wrap in 32 bits and could equal a wrong byte count.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(picture.Width) * static_cast<std::uint64_t>(picture.Height) * 4;
    return picture.Pixels.size() == bytes;
}

// Rounds both sides up to whole tiles: a picture of 100 x 130 texels takes 2 across and 3 down, so
// 6 tiles.
std::int64_t PictureTileCount(const FReplacementPicture& picture) noexcept
{
    const std::int64_t across =
        (static_cast<std::int64_t>(picture.Width) + AtlasTileTexels - 1) / AtlasTileTexels;
    const std::int64_t down =
        (static_cast<std::int64_t>(picture.Height) + AtlasTileTexels - 1) / AtlasTileTexels;
    return across * down;
}

// Warns once per flag. The flag belongs to the caller, so the atlas and the maps each get their
// own single warning. The size shown is the rows times 2 MiB, so 64 rows read as 128 MiB.
void ReportBudget(bool& reported, std::int32_t atlasRows)
{
    if (reported)
        return;
    reported = true;
    char line[128];
    std::snprintf(
        line, sizeof line,
        "Texture replacements exceed %lld MiB for this scene; the rest keep their original textures",
        static_cast<long long>(static_cast<std::int64_t>(atlasRows) * AtlasRowMiB));
    LogWarning(line);
}

// The region's box inside its page as the record's short form: at least one texel, never past the page.
struct FShortBox
{
    std::uint32_t U = 0;
    std::uint32_t V = 0;
    std::uint32_t Width = 1;
    std::uint32_t Height = 1;
};

// The upper bound of each clamp must be at least 1, so U and V have to lie below the map side. A
// box at U 200 with width 100 is cut to 56, ending exactly at 256, and a width of 0 becomes 1,
// which lets the record store the width minus one.
FShortBox ShortBoxOf(const FTextureRegion& region) noexcept
{
    FShortBox box;
    box.U = region.U;
    box.V = region.V;
    box.Width = std::clamp<std::uint32_t>(region.Width, 1, ReplacementMapSide - box.U);
    box.Height = std::clamp<std::uint32_t>(region.Height, 1, ReplacementMapSide - box.V);
    return box;
}

// Decodes the box from the record rather than from the region, so the map covers exactly what the
// record states. The sides are stored minus one: U 200 with a stored 55 paints columns 200 to 255.
void PaintRegion(std::vector<std::uint16_t>& map, const FReplacementWords& recordA, std::int32_t index)
{
    const std::uint32_t word = recordA[2];
    const std::uint32_t u = word & 0xFF;
    const std::uint32_t v = (word >> 8) & 0xFF;
    const std::uint32_t right = std::min<std::uint32_t>(u + ((word >> 16) & 0xFF) + 1, ReplacementMapSide);
    const std::uint32_t bottom = std::min<std::uint32_t>(v + (word >> 24) + 1, ReplacementMapSide);
    // Texels hold the index plus one, because 0 means that no region covers the texel.
    const std::uint16_t value = static_cast<std::uint16_t>(index + 1);
    for (std::uint32_t row = v; row < bottom; ++row)
    {
        std::uint16_t* line = map.data() + static_cast<std::size_t>(row) * ReplacementMapSide;
        for (std::uint32_t column = u; column < right; ++column)
        {
            // The first region in output order keeps a texel that several regions cover. This also
            // makes a region listed twice harmless, as its second painting finds nothing free.
            if (line[column] == 0)
                line[column] = value;
        }
    }
}

// The first-seen order of the output's texture keys, each with its region indices in output order.
struct FOutputViews
{
    std::vector<std::pair<TextureKey, std::vector<std::int32_t>>> Lists;
    std::unordered_map<TextureKey, std::size_t> Positions;

    // Positions stores places in Lists rather than pointers, since Lists may move its elements as
    // it grows. First-seen order makes new views receive their map indices in output order.
    void Add(TextureKey key, std::int32_t region)
    {
        const auto [it, added] = Positions.try_emplace(key, Lists.size());
        if (added)
            Lists.emplace_back(key, std::vector<std::int32_t>{});
        Lists[it->second].second.push_back(region);
    }

    bool Holds(TextureKey key) const { return Positions.contains(key); }
};

} // namespace

// Mixes the high bits down into the low ones, as the slot table keeps only the low bits of the
// result. Each step is reversible (xor-shifts and odd multipliers), so different keys differ until
// the mask is applied. A reader of the slots has to use this same function to find a key's home
// slot.
std::uint32_t LowBias32(std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Open addressing with a bounded probe: a key lies within ViewSlotProbes slots of its home, so a
// lookup can stop after that many. The keys are expected to be distinct, as each pair takes a slot
// of its own. When several keys compete, earlier pairs get the nearer slots, so the order of the
// input shapes the table.
std::vector<FReplacementWords> BuildViewSlots(std::span<const std::pair<TextureKey, std::int32_t>> pairs,
                                              bool* overflowed)
{
    if (overflowed)
        *overflowed = false;
    std::uint32_t slotCount = ViewSlotsMin;
    // Aims for a table at most half full: 300 pairs ask for at least 600 slots. The size cap can
    // leave it fuller than that.
    while (slotCount < ViewSlotsMax &&
           static_cast<std::uint64_t>(slotCount) < 2 * std::uint64_t{pairs.size()})
        slotCount *= 2;

    const FReplacementWords empty{EmptyViewSlotKey, 0, 0, 0};
    std::vector<FReplacementWords> slots;
    std::vector<char> taken;
    while (true)
    {
        slots.assign(slotCount, empty);
        taken.assign(slotCount, 0);
        // The mask works as a modulo only for a power of two, which doubling preserves if
        // ViewSlotsMin is one. With 256 slots, probes from home 254 visit 254, 255, 0 and 1.
        const std::uint32_t mask = slotCount - 1;
        bool missed = false;
        for (const auto& [key, mapIndex] : pairs)
        {
            const std::uint32_t home = LowBias32(key) & mask;
            bool placed = false;
            for (std::uint32_t probe = 0; probe < ViewSlotProbes && !placed; ++probe)
            {
                const std::uint32_t slot = (home + probe) & mask;
                if (!taken[slot])
                {
                    taken[slot] = 1;
                    slots[slot] = {key, static_cast<std::uint32_t>(mapIndex), 0, 0};
                    placed = true;
                }
            }
            if (!placed)
            {
                missed = true;
                // Below the cap one miss abandons this attempt, and the whole table is rebuilt at
                // twice the size because every home depends on the mask. At the cap the loop goes
                // on instead, so only the pairs that find no slot are left out and the caller is
                // told through `overflowed`.
                if (slotCount < ViewSlotsMax)
                    break;
            }
        }
        if (!missed)
            return slots;
        if (slotCount >= ViewSlotsMax)
        {
            if (overflowed)
                *overflowed = true;
            return slots;
        }
        slotCount *= 2;
    }
}

// Picture and palette enter by address, so equal contents in two different objects make two
// different keys.
std::size_t FRegionRecordKeyHash::operator()(const FRegionRecordKey& key) const noexcept
{
    const FTextureRegion& region = key.Region;
    std::uint64_t hash = Fnv1a64Basis;
    hash = Fnv1a64Step(hash, region.Key);
    hash =
        Fnv1a64Step(hash, static_cast<std::uint64_t>(region.U) | static_cast<std::uint64_t>(region.V) << 8 |
                              static_cast<std::uint64_t>(region.Width) << 16 |
                              static_cast<std::uint64_t>(region.Height) << 32);
    // The signed coordinates pass through 16 bits first. Widened directly, a WideX of -1 would set
    // all 64 bits and drown the other three fields.
    hash = Fnv1a64Step(hash, static_cast<std::uint64_t>(static_cast<std::uint16_t>(region.WideX)) |
                                 static_cast<std::uint64_t>(static_cast<std::uint16_t>(region.WideY)) << 16 |
                                 static_cast<std::uint64_t>(region.WideWidth) << 32 |
                                 static_cast<std::uint64_t>(region.WideHeight) << 48);
    hash = Fnv1a64Step(hash, reinterpret_cast<std::uintptr_t>(key.Picture));
    hash = Fnv1a64Step(hash, reinterpret_cast<std::uintptr_t>(key.Palette));
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// The order of the steps matters. Pictures in use are stamped before any is placed, regions are
// registered before unused ones are dropped, and dropped views give back their map indices before
// new views ask for one. A match without a picture, tiles or a free record is skipped, so it takes
// no part in the tables.
FTextureReplacementUpload FTextureReplacementTables::Update(std::span<const FTextureReplacementMatch> matches,
                                                            std::int32_t largestTextureSize)
{
    ++UpdateNumber;
    FTextureReplacementUpload upload;
    upload.OldAtlasRows = AtlasRows;
    // At most 65535 records exist, so the last index is 65534 and its map value 65535. One more
    // would wrap the 16-bit value to 0, the mark of an uncovered texel.
    RegionLimit = static_cast<std::size_t>(std::clamp(largestTextureSize, 0, 65535));

    // The output's pictures cannot be evicted for one another.
    for (const FTextureReplacementMatch& match : matches)
    {
        if (!match.Picture)
            continue;
        const auto found = Placements.find(match.Picture.get());
        if (found != Placements.end())
            found->second.LastUsed = UpdateNumber;
    }

    bool regionsChanged = false;
    // One flag per region index, set when its record was written in this update. It is only ever
    // set, so a repeated match that finds its record unchanged does not hide the earlier write.
    std::vector<char> written(RegionStamps.size(), 0);
    FOutputViews output;
    for (const FTextureReplacementMatch& match : matches)
    {
        if (!match.Picture)
            continue;
        const std::optional<FAtlasPlacement> placement =
            PlaceReplacementPicture(match.Picture, upload, largestTextureSize);
        if (!placement)
            continue;
        bool changed = false;
        const std::int32_t index = RegisterReplacementRegion(match, *placement, changed);
        if (index < 0)
            continue;
        const std::size_t slot = static_cast<std::size_t>(index);
        if (written.size() < RegionStamps.size())
            written.resize(RegionStamps.size(), 0);
        if (changed)
        {
            written[slot] = 1;
            regionsChanged = true;
        }
        RegionStamps[slot] = UpdateNumber;
        output.Add(match.Region.Key, index);
    }

    // Regions this output no longer needs; the lowest index is handed out again first.
    std::vector<std::int32_t> freed;
    // A region whose picture found no tiles this time was not stamped either, so its old record
    // goes too. This also removes records whose picture was evicted above, since an evicted
    // picture is not in the output. The indices freed here can be reused from the next update on.
    for (auto it = Regions.begin(); it != Regions.end();)
    {
        if (RegionStamps[static_cast<std::size_t>(it->second.Index)] != UpdateNumber)
        {
            freed.push_back(it->second.Index);
            it = Regions.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (!freed.empty())
    {
        // Reuse pops from the back, hence the descending order: freed indices 3 and 7 are appended
        // as 7, 3, and 3 comes out first.
        std::sort(freed.begin(), freed.end(), std::greater<>());
        FreeRegionIndices.insert(FreeRegionIndices.end(), freed.begin(), freed.end());
        regionsChanged = true;
    }

    bool viewsChanged = false;
    std::vector<std::int32_t> freedMaps;
    for (auto it = Views.begin(); it != Views.end();)
    {
        if (!output.Holds(it->first))
        {
            freedMaps.push_back(it->second.MapIndex);
            it = Views.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (!freedMaps.empty())
    {
        std::sort(freedMaps.begin(), freedMaps.end(), std::greater<>());
        FreeMapIndices.insert(FreeMapIndices.end(), freedMaps.begin(), freedMaps.end());
        viewsChanged = true;
    }

    for (auto& [key, list] : output.Lists)
    {
        auto found = Views.find(key);
        // A map is kept only if its list has the same indices in the same order and none of those
        // records was written. Order counts because it decides which region owns an overlap.
        if (found != Views.end() && found->second.RegionList == list &&
            std::none_of(list.begin(), list.end(),
                         [&](std::int32_t index) { return written[static_cast<std::size_t>(index)] != 0; }))
            continue;
        if (found == Views.end())
        {
            FReplacementView view;
            if (!FreeMapIndices.empty())
            {
                view.MapIndex = FreeMapIndices.back();
                FreeMapIndices.pop_back();
            }
            else
            {
                view.MapIndex = MapCount++;
            }
            found = Views.emplace(key, std::move(view)).first;
            viewsChanged = true;
        }
        FReplacementView& view = found->second;
        view.RegionList = std::move(list);
        view.Map.assign(ReplacementMapValues, 0);
        for (const std::int32_t index : view.RegionList)
            PaintRegion(view.Map, RegionRecords[2 * static_cast<std::size_t>(index)], index);
        upload.MapUpdates.emplace_back(view.MapIndex, view.Map);
    }

    // The maps texture is 4096 x MapRows x 256 texels, so it grows only as far as the device's largest
    // texture allows; a view whose map index lies past the rows it has finds no map and is left out of the
    // view slots (its texture keeps its original texels), and its map is not sent.
    const std::int32_t mapRowLimit = MapRowLimit(largestTextureSize);
    // Rounds up to whole rows of 16 maps: 16 maps need 1 row and 17 need 2. MapCount does not
    // shrink, since freed indices go to the free list.
    const std::int32_t mapRowsNeeded =
        static_cast<std::int32_t>((static_cast<std::int64_t>(MapCount) + 15) / 16);
    if (MapRows < mapRowsNeeded && MapRows < mapRowLimit)
    {
        // Growth at least doubles the rows, so a slowly rising number of views does not recreate
        // the texture each time.
        MapRows = std::min(std::max(2 * MapRows, mapRowsNeeded), mapRowLimit);
        upload.MapsRecreated = true;
        // A recreated texture needs the map of every live view, including those unchanged in this
        // update. The single updates gathered so far are dropped because the full list contains
        // them again.
        upload.MapUpdates.clear();
        std::vector<const FReplacementView*> every;
        every.reserve(Views.size());
        for (const auto& [key, view] : Views)
            every.push_back(&view);
        std::sort(every.begin(), every.end(),
                  [](const FReplacementView* a, const FReplacementView* b)
                  { return a->MapIndex < b->MapIndex; });
        for (const FReplacementView* view : every)
            upload.MapUpdates.emplace_back(view->MapIndex, view->Map);
    }
    const std::int64_t mapCapacity = static_cast<std::int64_t>(MapRows) * ReplacementMapsPerRow;
    // Two rows hold maps 0 to 31, so an update for map 32 is removed. The view keeps its painted
    // map, which is sent if a later growth makes room.
    std::erase_if(upload.MapUpdates, [&](const auto& update) { return update.first >= mapCapacity; });

    upload.AtlasRows = AtlasRows;
    upload.MapRows = MapRows;
    if (regionsChanged)
    {
        upload.RegionsChanged = true;
        upload.RegionRecords = RegionRecords;
        upload.RegionPalettes = RegionPalettes;
    }

    if (viewsChanged)
    {
        std::vector<std::pair<TextureKey, std::int32_t>> pairs;
        pairs.reserve(Views.size());
        bool mapless = false;
        for (const auto& [key, view] : Views)
        {
            if (view.MapIndex >= mapCapacity)
                mapless = true;
            else
                pairs.emplace_back(key, view.MapIndex);
        }
        // Views is unordered, so sorting by key makes the slot layout, and the choice of who loses
        // a collision, depend on the keys and map indices alone.
        std::sort(pairs.begin(), pairs.end());
        if (mapless)
            ReportBudget(MapBudgetReported, AtlasRows);
        bool overflowed = false;
        upload.ViewSlots = BuildViewSlots(pairs, &overflowed);
        // Once in the object's life, like the budget warnings: an output that keeps colliding would
        // otherwise repeat it with every update.
        if (overflowed && !CollisionsReported)
        {
            CollisionsReported = true;
            LogWarning(
                "Some texture views exceed the replacement lookup's collision limit and keep their original "
                "textures");
        }
        upload.ViewCount = static_cast<std::int32_t>(Views.size());
        upload.ViewsChanged = true;
    }
    return upload;
}

// Returns the picture's existing tiles or finds new ones, trying the cheapest way first: a free
// run, then evicting a picture this output does not use, then more rows. Each pass returns,
// removes one placement or grows towards the limit, so the loop ends. No value means that the
// picture cannot be shown in this update.
std::optional<FAtlasPlacement>
FTextureReplacementTables::PlaceReplacementPicture(const std::shared_ptr<const FReplacementPicture>& picture,
                                                   FTextureReplacementUpload& upload,
                                                   std::int32_t largestTextureSize)
{
    if (!picture)
        return std::nullopt;
    const auto found = Placements.find(picture.get());
    if (found != Placements.end())
        return found->second;
    if (!IsPlaceablePicture(*picture))
        return std::nullopt;

    const std::int64_t tiles = PictureTileCount(*picture);
    const std::int32_t limit = AtlasRowLimit(largestTextureSize);
    // A picture larger than the whole atlas at its limit would only evict and grow for nothing.
    if (tiles > static_cast<std::int64_t>(limit) * AtlasTilesPerRow)
    {
        ReportBudget(BudgetReported, limit);
        return std::nullopt;
    }
    const std::int32_t tileCount = static_cast<std::int32_t>(tiles);

    while (true)
    {
        // First fit by tile number. A picture needs one unbroken run of numbers, so enough free
        // tiles in scattered runs are not sufficient and lead to an eviction or growth.
        const auto run = std::find_if(FreeTileRuns.begin(), FreeTileRuns.end(),
                                      [&](const FTileRun& free) { return free.Count >= tileCount; });
        if (run != FreeTileRuns.end())
        {
            FAtlasPlacement placement;
            // The placement shares ownership of the picture. This keeps its address, which is the
            // key in Placements, from being taken by another picture while the entry exists.
            placement.Picture = picture;
            placement.FirstTile = run->First;
            placement.TileCount = tileCount;
            placement.LastUsed = UpdateNumber;
            run->First += tileCount;
            run->Count -= tileCount;
            if (run->Count == 0)
                FreeTileRuns.erase(run);
            Placements.emplace(picture.get(), placement);
            upload.NewPlacements.emplace_back(picture, placement.FirstTile);
            return placement;
        }

        const void* oldest = nullptr;
        // Starting from the current number with a strict comparison excludes every picture stamped
        // in this update, including those placed a moment ago. Therefore NewPlacements never names
        // a picture that has lost its tiles again.
        std::uint64_t oldestUse = UpdateNumber;
        for (const auto& [identity, placed] : Placements)
        {
            if (placed.LastUsed < oldestUse)
            {
                oldestUse = placed.LastUsed;
                oldest = identity;
            }
        }
        if (oldest)
        {
            const FAtlasPlacement taken = TakePlacement(oldest);
            FreeTileRun(taken.FirstTile, taken.TileCount);
            // One eviction may not free a long enough run, so the search starts over and evicts
            // the next oldest if needed.
            continue;
        }

        if (AtlasRows >= limit)
            break;
        const std::int32_t newRows =
            AtlasRows == 0 ? std::min(AtlasFirstRows, limit) : std::min(2 * AtlasRows, limit);
        // The new rows join the free tiles and existing tile numbers stay valid. With 128 tiles
        // per row, growth from 64 rows to a limit of 100 frees 4608 tiles from tile 8192 on.
        // AtlasRows must still hold the old count here.
        FreeTileRun(AtlasRows * AtlasTilesPerRow, (newRows - AtlasRows) * AtlasTilesPerRow);
        AtlasRows = newRows;
        upload.AtlasResized = true;
    }

    ReportBudget(BudgetReported, AtlasRows);
    return std::nullopt;
}

FAtlasPlacement FTextureReplacementTables::TakePlacement(const void* picture)
{
    const auto found = Placements.find(picture);
    if (found == Placements.end())
        return {};
    FAtlasPlacement placement = std::move(found->second);
    Placements.erase(found);
    return placement;
}

// Keeps the runs sorted by first tile with no two touching, which the search for a long run relies
// on. With {0, 4} and {10, 2} free, returning 6 tiles from tile 4 first merges with the run at 10
// into {4, 8}, then with the run at 0 into {0, 12}. The returned tiles must not already be free.
void FTextureReplacementTables::FreeTileRun(std::int32_t first, std::int32_t count)
{
    if (count <= 0)
        return;
    auto next = std::lower_bound(FreeTileRuns.begin(), FreeTileRuns.end(), first,
                                 [](const FTileRun& run, std::int32_t tile) { return run.First < tile; });
    auto run = FreeTileRuns.insert(next, FTileRun{first, count});
    const auto following = std::next(run);
    if (following != FreeTileRuns.end() && run->First + run->Count == following->First)
    {
        run->Count += following->Count;
        // Erasing may invalidate `run`, so it is found again as the element before the one that
        // followed the erased run.
        run = std::prev(FreeTileRuns.erase(following));
    }
    if (run != FreeTileRuns.begin())
    {
        const auto preceding = std::prev(run);
        if (preceding->First + preceding->Count == run->First)
        {
            preceding->Count += run->Count;
            FreeTileRuns.erase(run);
        }
    }
}

// Finds or creates the record pair of a region under this picture and palette and returns its
// index, or -1 when the limit is reached. `changed` is set only when a record was written and is
// otherwise left as the caller set it. The caller must stamp the returned index, or the purge in
// the same update frees it.
std::int32_t FTextureReplacementTables::RegisterReplacementRegion(const FTextureReplacementMatch& match,
                                                                  const FAtlasPlacement& placement,
                                                                  bool& changed)
{
    const FRegionRecordKey key{match.Region, match.Picture.get(), match.Palette.get()};
    const std::uint32_t firstTile = static_cast<std::uint32_t>(placement.FirstTile);
    const auto found = Regions.find(key);
    if (found != Regions.end())
    {
        const std::int32_t index = found->second.Index;
        std::uint32_t& tileWord = RegionRecords[2 * static_cast<std::size_t>(index)][0];
        if (tileWord != firstTile)
        {
            tileWord = firstTile;
            changed = true;
        }
        return index;
    }

    std::int32_t index = 0;
    if (!FreeRegionIndices.empty())
    {
        index = FreeRegionIndices.back();
        FreeRegionIndices.pop_back();
    }
    else
    {
        if (RegionStamps.size() >= RegionLimit)
            return -1;
        index = static_cast<std::int32_t>(RegionStamps.size());
        // These arrays run in parallel: index i owns records 2i and 2i + 1, the palette block
        // starting at i times RegionPaletteColours, and stamp i. They have to grow together.
        RegionRecords.resize(RegionRecords.size() + 2, FReplacementWords{});
        RegionPalettes.resize(RegionPalettes.size() + RegionPaletteColours, 0);
        RegionStamps.push_back(0);
    }
    const std::size_t slot = static_cast<std::size_t>(index);

    const FTextureRegion& region = match.Region;
    const FReplacementPicture& picture = *placement.Picture;
    const FShortBox box = ShortBoxOf(region);
    FReplacementWords& recordA = RegionRecords[2 * slot];
    recordA[0] = firstTile;
    // Both sides fit their 16-bit halves because IsPlaceablePicture refused anything above 65535.
    recordA[1] = static_cast<std::uint32_t>(picture.Height) << 16 | static_cast<std::uint32_t>(picture.Width);
    // Storing the sides minus one lets a full 256 fit in 8 bits. U 200, V 0, width 56 and height
    // 16 give 0x0F3700C8.
    recordA[2] = box.U | box.V << 8 | (box.Width - 1) << 16 | (box.Height - 1) << 24;
    recordA[3] = match.Palette ? static_cast<std::uint32_t>(index) : NoRegionPalette;

    FReplacementWords& recordB = RegionRecords[2 * slot + 1];
    // A nonzero WideWidth selects the wide rectangle, whose signed corner is cut to 16 bits so
    // that a negative X cannot spill into the Y half. Otherwise the second record repeats the page
    // box, unclamped, unlike the one in the first record.
    if (region.WideWidth != 0)
    {
        recordB[0] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(region.WideY)) << 16 |
                     static_cast<std::uint32_t>(static_cast<std::uint16_t>(region.WideX));
        recordB[1] = static_cast<std::uint32_t>(region.WideHeight) << 16 | region.WideWidth;
    }
    else
    {
        recordB[0] = static_cast<std::uint32_t>(region.V) << 16 | region.U;
        recordB[1] = static_cast<std::uint32_t>(region.Height) << 16 | region.Width;
    }
    recordB[2] = picture.Composed ? 1 : 0;
    recordB[3] = 0;

    if (match.Palette)
    {
        // The palette block has a fixed length, so a longer palette is cut and cannot run into the
        // block of the next region.
        const std::size_t colours = std::min<std::size_t>(match.Palette->size(), RegionPaletteColours);
        std::copy_n(match.Palette->begin(), colours, RegionPalettes.begin() + slot * RegionPaletteColours);
    }

    Regions[key] = FRegionRecordEntry{index, match.Picture, match.Palette};
    changed = true;
    return index;
}

} // namespace Varnoth
