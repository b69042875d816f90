// The texture replacement tables on the game thread: pictures placed in the atlas's tiles (first fit,
// eviction by least recent use before growth, growth by doubling up to the device's limit), the free runs
// kept merged, the region records and palette rows, the views' maps, the maps texture's growth and its cap,
// the view slots found through lowbias32, and what each update hands to the render thread.

#include "core/assets/TextureReplacementTables.h"

#include "tests/support/base/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

using FPicturePointer = std::shared_ptr<const FReplacementPicture>;
using FPalettePointer = std::shared_ptr<const std::vector<std::uint16_t>>;

// The limits follow from the sizes the tests rely on: an atlas tile is 64 texels high, so 16384 /
// 64 = 256 rows, and a view's map is 256 texels high, so 16384 / 256 = 64 rows. Tests that pass
// this value mean to keep the device out of the way; those about limits pass 128 to 4096 instead.
constexpr std::int32_t Largest = 16384; // atlas limit 256 rows, maps limit 64 rows

// The number is the size of the atlas when room ran out, not of the maps: 8 rows x 128 tiles x 64
// x 64 texels x 4 bytes = 16 MiB, so a row is 2 MiB. The log lines are compared whole, so a change
// of wording in the tables must be made here too.
const std::string BudgetText16 =
    "Texture replacements exceed 16 MiB for this scene; the rest keep their original textures";
const std::string BudgetText32 =
    "Texture replacements exceed 32 MiB for this scene; the rest keep their original textures";
// Expected when keys are left out of the slots at the largest table size. Those views still count
// as views; they just cannot be found by probing.
const std::string CollisionText =
    "Some texture views exceed the replacement lookup's collision limit and keep their original textures";

// The pixel array must be exactly width x height x 4 bytes, or the tables leave the picture out.
// The sizes are converted to an unsigned type before the multiplication, so this helper takes no
// negative size; the test of bad sizes builds its pictures by hand. Each call gives a new object,
// and the tables tell pictures apart by address, so two calls with equal sizes give two
// placements.
FPicturePointer MakePicture(std::int32_t width, std::int32_t height, bool composed = false)
{
    std::shared_ptr<FReplacementPicture> picture = MakeReplacementPicture();
    picture->Width = width;
    picture->Height = height;
    picture->Composed = composed;
    picture->Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0x7F);
    return picture;
}

// A picture one texel high that takes `tiles` tiles (1 to 1,024) with few bytes.
FPicturePointer StripPicture(std::int32_t tiles)
{
    // This is the narrowest width that still needs that many tiles: the last tile holds a single
    // texel column. For 1,024 tiles it is 1023 x 64 + 1 = 65473 texels, about 256 KiB of pixels
    // for 16 MiB of atlas. More tiles would pass the 65535 that the 16-bit width in a region
    // record can hold.
    return MakePicture((tiles - 1) * AtlasTileTexels + 1, 1);
}

// The colours count up from the first one, so a wrong offset or row shows in the value itself: 16
// colours from 0x100 run from 0x100 to 0x10F. A region is looked up by its palette's address, so a
// test that wants to find the region again must keep the match instead of making an equal palette.
FPalettePointer MakePalette(std::size_t colours, std::uint16_t first)
{
    auto palette = std::make_shared<std::vector<std::uint16_t>>(colours);
    for (std::size_t i = 0; i < colours; ++i)
        (*palette)[i] = static_cast<std::uint16_t>(first + i);
    return palette;
}

// The corners are inclusive: 0, 0, 15, 15 covers 16 x 16 texels, and equal corners cover one
// texel. Without a palette, the same arguments give a match that finds the same region, which some
// tests use to look an index up again.
FTextureReplacementMatch MakeMatch(TextureKey key, std::uint8_t u0, std::uint8_t v0, std::uint8_t u1,
                                   std::uint8_t v1, FPicturePointer picture,
                                   FPalettePointer palette = nullptr)
{
    FTextureReplacementMatch match;
    match.Region = FTextureRegion(key, u0, v0, u1, v1);
    match.Picture = std::move(picture);
    match.Palette = std::move(palette);
    return match;
}

// The slot of a key, or -1, looking only where the shader looks.
std::int64_t FindViewSlot(const std::vector<FReplacementWords>& slots, TextureKey key)
{
    // The mask replaces a remainder and holds just for a table whose size is a power of two, which
    // the slot builder keeps to.
    const std::uint32_t mask = static_cast<std::uint32_t>(slots.size()) - 1;
    const std::uint32_t home = LowBias32(key) & mask;
    for (std::uint32_t i = 0; i < ViewSlotProbes; ++i)
    {
        // Probing wraps at the end of the table: in 8 slots with home 6 it visits 6, 7, 0, 1 and
        // so on. An empty slot does not stop the search, so a key counts as found wherever it lies
        // among its probes, and as missing if it lies further on.
        const std::uint32_t slot = (home + i) & mask;
        if (slots[slot][0] == key)
            return slot;
    }
    return -1;
}

// A slot is empty by its key alone; a filled slot may well have map index 0, so the other words
// cannot tell.
std::size_t CountFilledSlots(const std::vector<FReplacementWords>& slots)
{
    return static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(),
                                                  [](const FReplacementWords& slot)
                                                  { return slot[0] != EmptyViewSlotKey; }));
}

// Keys whose lowbias32 agree in the low `bits` bits, `count` of them.
std::vector<TextureKey> KeysSharingHome(std::uint32_t bits, std::size_t count)
{
    const std::uint32_t mask = (1u << bits) - 1;
    // One bucket for each possible home. The search is bound to end: with 32 homes and 9 keys
    // wanted, at most 32 x 8 + 1 = 257 keys can be tried before one bucket holds nine. The count
    // must be at least 1, since the size is compared after a key is added.
    std::vector<std::vector<TextureKey>> homes(std::size_t{1} << bits);
    for (TextureKey key = 0;; ++key)
    {
        std::vector<TextureKey>& home = homes[LowBias32(key) & mask];
        home.push_back(key);
        if (home.size() == count)
            return home;
    }
}

// Maps are stored row by row, v choosing the row. A value of 0 means that no region covers the
// texel; any other value is the region's index + 1.
std::uint16_t MapAt(const std::vector<std::uint16_t>& map, std::int32_t u, std::int32_t v)
{
    return map[static_cast<std::size_t>(v) * ReplacementMapSide + static_cast<std::size_t>(u)];
}

// The lookup needs the very picture and palette objects of the match, because their addresses are
// part of the key. The -1 for an unknown region lets a comparison fail with a readable value;
// callers that add 1 or use it as an offset expect the region to exist.
std::int32_t IndexOf(const FTextureReplacementTables& tables, const FTextureReplacementMatch& match)
{
    const auto found = tables.Regions.find({match.Region, match.Picture.get(), match.Palette.get()});
    return found == tables.Regions.end() ? -1 : found->second.Index;
}

// --- lowbias32 and the view slots -------------------------------------------------------------------------

// x ^= x >> 16; x *= 0x7FEB352D; x ^= x >> 15; x *= 0x846CA68B; x ^= x >> 16, in 32 bits.
constexpr std::uint32_t ReferenceLowBias32(std::uint32_t x)
{
    x ^= x >> 16;
    // The product is formed in 64 bits and cut to its low 32, which equals a multiplication that
    // wraps at 2^32.
    x = static_cast<std::uint32_t>(std::uint64_t{x} * 0x7FEB352Du);
    x ^= x >> 15;
    x = static_cast<std::uint32_t>(std::uint64_t{x} * 0x846CA68Bu);
    x ^= x >> 16;
    return x;
}

// The fixed pairs pin both functions to known results, so an error that the two might share is
// caught. The random values then compare them over a wider range of inputs. The hash decides where
// a key's slot lies, so a change to it without the same change in the shader would make lookups
// miss.
TEST(TextureReplacementTablesTests, LowBias32GivesItsKnownValues)
{
    struct FCase
    {
        std::uint32_t In;
        std::uint32_t Out;
    };
    // Step by step for 1: x >> 16 is 0; x 0x7FEB352D gives 0x7FEB352D; ^ (x >> 15 = 0xFFD6) gives
    // 0x7FEBCAFB; x 0x846CA68B gives 0x6889F849 (mod 2^32); ^ (x >> 16 = 0x6889) gives 0x688990C0.
    const FCase cases[] = {
        {0x00000000, 0x00000000}, {0x00000001, 0x688990C0}, {0x00000002, 0xD1132181},
        {0x12345678, 0xF5E71C96}, {0x00ABCDEF, 0xCEE6747E}, {0xFFFFFFFF, 0x6768824A},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(LowBias32(c.In), c.Out) << std::hex << c.In;
        EXPECT_EQ(ReferenceLowBias32(c.In), c.Out) << std::hex << c.In;
    }
    // The seed is fixed and the standard defines this generator's output, so a failing value comes
    // back on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i)
    {
        const std::uint32_t x = random();
        EXPECT_EQ(LowBias32(x), ReferenceLowBias32(x));
    }
}

// The first size is twice the number of pairs, rounded up to a power of two and at least 8: 5
// pairs give 10, hence 16; 9 give 18, hence 32; 100 give 200, hence 256. A larger table results
// when a key finds its probes taken, which is why the last case sets a lower bound alone.
TEST(TextureReplacementTablesTests, ViewSlotCountsAreTwiceThePairsFromEight)
{
    struct FCase
    {
        std::size_t Pairs;
        std::size_t Slots;
        bool MayDouble; // enough keys that some crowd their probes at the first size
    };
    const FCase cases[] = {{0, 8, false},  {1, 8, false},  {4, 8, false},     {5, 16, false},
                           {8, 16, false}, {9, 32, false}, {100, 256, false}, {1000, 2048, true}};
    for (const FCase& c : cases)
    {
        std::vector<std::pair<TextureKey, std::int32_t>> pairs;
        for (std::size_t i = 0; i < c.Pairs; ++i)
            pairs.emplace_back(static_cast<TextureKey>(i * 37 + 5), static_cast<std::int32_t>(i));
        // The flag starts at the opposite of the expected answer, so the test also fails if the
        // builder leaves it unwritten.
        bool overflowed = true;
        const std::vector<FReplacementWords> slots = BuildViewSlots(pairs, &overflowed);
        if (c.MayDouble)
            EXPECT_GE(slots.size(), c.Slots) << c.Pairs;
        else
            EXPECT_EQ(slots.size(), c.Slots) << c.Pairs;
        EXPECT_FALSE(overflowed);
        EXPECT_EQ(CountFilledSlots(slots), c.Pairs);
        for (const auto& [key, mapIndex] : pairs)
        {
            const std::int64_t slot = FindViewSlot(slots, key);
            ASSERT_GE(slot, 0) << key;
            // The whole slot is compared: the key, the map index, and two words that stay zero.
            EXPECT_EQ(slots[static_cast<std::size_t>(slot)],
                      (FReplacementWords{key, static_cast<std::uint32_t>(mapIndex), 0, 0}));
        }
        for (const FReplacementWords& slot : slots)
        {
            if (slot[0] == EmptyViewSlotKey)
            {
                // An unused slot carries zeros after its key, so nothing of an earlier, smaller
                // table may be left in it.
                EXPECT_EQ(slot, (FReplacementWords{EmptyViewSlotKey, 0, 0, 0}));
            }
        }
    }
}

// Nine pairs ask for 18 slots, so the first table has 32, and its homes come from the low 5 bits
// of the hash. That is why the keys are chosen to agree in exactly those bits.
TEST(TextureReplacementTablesTests, ViewSlotsDoubleWhenNineKeysShareTheirProbes)
{
    // Nine keys with one home in 32 slots: the ninth finds its 8 probe slots taken, so the table doubles
    // until the keys spread.
    const std::vector<TextureKey> keys = KeysSharingHome(5, 9);
    std::vector<std::pair<TextureKey, std::int32_t>> pairs;
    for (std::size_t i = 0; i < keys.size(); ++i)
        pairs.emplace_back(keys[i], static_cast<std::int32_t>(i));
    bool overflowed = true;
    const std::vector<FReplacementWords> slots = BuildViewSlots(pairs, &overflowed);
    EXPECT_FALSE(overflowed);
    EXPECT_GT(slots.size(), 32u);
    for (const auto& [key, mapIndex] : pairs)
        EXPECT_GE(FindViewSlot(slots, key), 0) << key;
}

// Keys whose hashes agree in their low 16 bits share a home in every table of up to 65536 slots,
// so no doubling can part them. The first eight in list order fill the probes and the ninth is
// dropped, with the flag set to say so.
TEST(TextureReplacementTablesTests, ViewSlotsLeaveOutWhatCollidesAtTheLargestSize)
{
    const std::vector<TextureKey> keys = KeysSharingHome(16, 9);
    std::vector<std::pair<TextureKey, std::int32_t>> pairs;
    for (std::size_t i = 0; i < keys.size(); ++i)
        pairs.emplace_back(keys[i], static_cast<std::int32_t>(i));
    bool overflowed = false;
    const std::vector<FReplacementWords> slots = BuildViewSlots(pairs, &overflowed);
    EXPECT_TRUE(overflowed);
    EXPECT_EQ(slots.size(), ViewSlotsMax);
    EXPECT_EQ(CountFilledSlots(slots), 8u);
    // The order of the pairs decides who stays: earlier keys keep their slots and are not
    // displaced by later ones.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_GE(FindViewSlot(slots, keys[i]), 0) << i;
    EXPECT_EQ(FindViewSlot(slots, keys[8]), -1);
}

// --- free runs and placements -------------------------------------------------------------------------

TEST(TextureReplacementTablesTests, FreedRunsMergeWithTheirNeighbours)
{
    struct FCase
    {
        const char* Name;
        std::vector<FTileRun> Before;
        FTileRun Freed;
        std::vector<FTileRun> After;
    };
    // Each run is a first tile and a count. In "between both", tiles 0 to 3 and 10 to 11 are free
    // and 4 to 9 are given back, which closes the gap and leaves one run of 12. Runs that merely
    // lie near each other stay apart, and giving back zero tiles must not add an empty run.
    const FCase cases[] = {
        {"into nothing", {}, {5, 3}, {{5, 3}}},
        {"apart, before", {{10, 2}}, {2, 3}, {{2, 3}, {10, 2}}},
        {"apart, after", {{10, 2}}, {20, 3}, {{10, 2}, {20, 3}}},
        {"onto the following", {{10, 2}}, {7, 3}, {{7, 5}}},
        {"onto the preceding", {{10, 2}}, {12, 4}, {{10, 6}}},
        {"between both", {{0, 4}, {10, 2}}, {4, 6}, {{0, 12}}},
        {"between, apart", {{0, 4}, {10, 2}}, {5, 3}, {{0, 4}, {5, 3}, {10, 2}}},
        {"onto the first of three", {{0, 4}, {10, 2}, {20, 1}}, {12, 3}, {{0, 4}, {10, 5}, {20, 1}}},
        {"nothing freed", {{0, 4}}, {4, 0}, {{0, 4}}},
    };
    for (const FCase& c : cases)
    {
        FTextureReplacementTables tables;
        // The list is set by hand on tables that have no atlas yet, so a case depends on nothing
        // but the merging. The comparison below covers the order of the runs as well, since first
        // fit relies on it.
        tables.FreeTileRuns = c.Before;
        tables.FreeTileRun(c.Freed.First, c.Freed.Count);
        EXPECT_EQ(tables.FreeTileRuns, c.After) << c.Name;
    }
}

TEST(TextureReplacementTablesTests, APictureTakesItsTilesFromTheFirstRunThatFits)
{
    FTextureReplacementTables tables;
    // Tiles are counted by rounding up each side: 65 texels need two tiles across and 10 need one
    // down, so one texel too many costs a whole tile.
    const FPicturePointer picture = MakePicture(65, 10);
    const FTextureReplacementUpload upload =
        tables.Update(std::vector{MakeMatch(1, 0, 0, 15, 15, picture)}, Largest);

    ASSERT_TRUE(tables.Placements.contains(picture.get()));
    const FAtlasPlacement& placement = tables.Placements.at(picture.get());
    EXPECT_EQ(placement.FirstTile, 0);
    EXPECT_EQ(placement.TileCount, 2); // two tiles side by side
    // The stamp is the number of the update that last used the picture, and the first update is
    // number 1.
    EXPECT_EQ(placement.LastUsed, 1u);
    EXPECT_EQ(tables.AtlasRows, AtlasFirstRows);
    EXPECT_EQ(tables.FreeTileRuns, (std::vector<FTileRun>{{2, AtlasFirstRows * AtlasTilesPerRow - 2}}));
    EXPECT_TRUE(upload.AtlasResized);
    EXPECT_EQ(upload.OldAtlasRows, 0);
    EXPECT_EQ(upload.AtlasRows, AtlasFirstRows);
    ASSERT_EQ(upload.NewPlacements.size(), 1u);
    EXPECT_EQ(upload.NewPlacements[0].first, picture);
    EXPECT_EQ(upload.NewPlacements[0].second, 0);

    // The same picture again is not placed again.
    const FTextureReplacementUpload again =
        tables.Update(std::vector{MakeMatch(1, 0, 0, 15, 15, picture)}, Largest);
    EXPECT_TRUE(again.NewPlacements.empty());
    EXPECT_FALSE(again.AtlasResized);
    // Without a resize the old row count equals the current one; it is 0 just for the update that
    // creates the atlas.
    EXPECT_EQ(again.OldAtlasRows, AtlasFirstRows);
    // A picture that is already placed is not uploaded again, yet its stamp must still move on.
    // Otherwise a picture in constant use would look like the oldest and be the first to go.
    EXPECT_EQ(tables.Placements.at(picture.get()).LastUsed, 2u);
}

TEST(TextureReplacementTablesTests, ARunOfTilesContinuesOnTheNextAtlasRow)
{
    FTextureReplacementTables tables;
    const FPicturePointer first = MakePicture(120 * AtlasTileTexels, 10);     // 120 tiles
    const FPicturePointer second = MakePicture(16 * AtlasTileTexels, 8 * 64); // 16 x 8 = 128 tiles
    tables.Update(std::vector{MakeMatch(1, 0, 0, 15, 15, first), MakeMatch(2, 0, 0, 15, 15, second)},
                  Largest);

    EXPECT_EQ(tables.Placements.at(first.get()).FirstTile, 0);
    // The picture takes tiles 120 to 247 and so crosses the end of the first atlas row at 128. A
    // placement is a run of tile numbers, not a rectangle, so its tiles cannot be found by adding
    // texel offsets to the position of the first one.
    EXPECT_EQ(tables.Placements.at(second.get()).FirstTile, 120);
    EXPECT_EQ(tables.Placements.at(second.get()).TileCount, 128);
    EXPECT_EQ(tables.FreeTileRuns, (std::vector<FTileRun>{{248, AtlasFirstRows * AtlasTilesPerRow - 248}}));
}

TEST(TextureReplacementTablesTests, PicturesOfNoSizeOrShortPixelsAreLeftOut)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Width;
        std::int32_t Height;
        std::int64_t ByteDifference; // from Width x Height x 4
    };
    // Each case breaks one condition. The last has a correct pixel array and would have room, but
    // its width of 70000 does not fit the 16 bits a region record gives it, which end at 65535.
    const FCase cases[] = {
        {"no width", 0, 10, 0},     {"no height", 10, 0, 0},      {"negative width", -4, 8, 0},
        {"short pixels", 8, 8, -1}, {"too many pixels", 8, 8, 4}, {"wider than a record says", 70000, 1, 0},
    };
    for (const FCase& c : cases)
    {
        std::shared_ptr<FReplacementPicture> picture = MakeReplacementPicture();
        picture->Width = c.Width;
        picture->Height = c.Height;
        // A negative product is raised to zero before the difference is added, so -4 x 8 gives an
        // empty array instead of a huge unsigned size. For 8 x 8 the two wrong sizes are 255 and
        // 260 bytes.
        const std::int64_t bytes = std::max<std::int64_t>(std::int64_t{c.Width} * c.Height * 4, 0);
        picture->Pixels.assign(static_cast<std::size_t>(bytes + c.ByteDifference), 1);

        FTextureReplacementTables tables;
        FScopedLogCapture log;
        const FTextureReplacementUpload upload =
            tables.Update(std::vector{MakeMatch(1, 0, 0, 15, 15, picture)}, Largest);
        EXPECT_TRUE(tables.Placements.empty()) << c.Name;
        EXPECT_TRUE(tables.Regions.empty()) << c.Name;
        EXPECT_TRUE(tables.Views.empty()) << c.Name;
        EXPECT_EQ(tables.AtlasRows, 0) << c.Name;
        EXPECT_TRUE(upload.NewPlacements.empty()) << c.Name;
        // Such a picture is passed over silently. It must not raise the budget warning, which
        // comes once and would then be spent on something that is not a lack of room.
        EXPECT_TRUE(log.TakeLines().empty()) << c.Name;
    }

    // A match without a picture is left out too.
    FTextureReplacementTables tables;
    const FTextureReplacementUpload upload =
        tables.Update(std::vector{MakeMatch(1, 0, 0, 15, 15, nullptr)}, Largest);
    EXPECT_TRUE(tables.Views.empty());
    // There was no view before and there is none after, so the slots are not sent.
    EXPECT_FALSE(upload.ViewsChanged);
}

// The stamps decide the victim. After the first update both pictures carry 1, and the second lifts
// the later one to 2. The third update needs 512 tiles while none are free, so the picture still
// at 1 goes and the new one starts at tile 0. In the fourth update both placed pictures belong to
// the output, so nothing may be evicted and the atlas doubles instead.
TEST(TextureReplacementTablesTests, TheLeastRecentlyUsedPictureIsEvictedBeforeTheAtlasGrows)
{
    FTextureReplacementTables tables;
    const std::int32_t half = AtlasFirstRows * AtlasTilesPerRow / 2; // 512 tiles
    const FPicturePointer a = StripPicture(half);
    const FPicturePointer b = StripPicture(half);
    const FPicturePointer c = StripPicture(half);
    tables.Update(std::vector{MakeMatch(1, 0, 0, 7, 7, a), MakeMatch(2, 0, 0, 7, 7, b)}, Largest);
    ASSERT_TRUE(tables.FreeTileRuns.empty());                         // the first 8 rows are full
    tables.Update(std::vector{MakeMatch(2, 0, 0, 7, 7, b)}, Largest); // b used later than a

    const FTextureReplacementUpload upload = tables.Update(std::vector{MakeMatch(3, 0, 0, 7, 7, c)}, Largest);
    EXPECT_FALSE(upload.AtlasResized);
    EXPECT_EQ(tables.AtlasRows, AtlasFirstRows);
    EXPECT_FALSE(tables.Placements.contains(a.get()));
    EXPECT_TRUE(tables.Placements.contains(b.get()));
    ASSERT_TRUE(tables.Placements.contains(c.get()));
    EXPECT_EQ(tables.Placements.at(c.get()).FirstTile, 0);
    ASSERT_EQ(upload.NewPlacements.size(), 1u);
    EXPECT_EQ(upload.NewPlacements[0].first, c);

    // A picture of the current output is never evicted: with b and c both used, d grows the atlas.
    const FPicturePointer d = StripPicture(half);
    const FTextureReplacementUpload grown = tables.Update(
        std::vector{MakeMatch(2, 0, 0, 7, 7, b), MakeMatch(3, 0, 0, 7, 7, c), MakeMatch(4, 0, 0, 7, 7, d)},
        Largest);
    EXPECT_TRUE(grown.AtlasResized);
    EXPECT_EQ(grown.OldAtlasRows, AtlasFirstRows);
    EXPECT_EQ(tables.AtlasRows, 2 * AtlasFirstRows);
    EXPECT_EQ(tables.Placements.size(), 3u);
    // Growth adds tiles after the existing ones, so the new half starts at tile 1024 and the
    // earlier placements keep their numbers.
    EXPECT_EQ(tables.Placements.at(d.get()).FirstTile, 2 * half);
}

// A map value is a region index + 1 in 16 bits and the palettes texture has a row per index: a device of
// 512 texels holds 512 region indices, and the matches past them are left out.
TEST(TextureReplacementTablesTests, RegionIndicesStopAtWhatTheTablesCanHold)
{
    FTextureReplacementTables tables;
    const FPicturePointer picture = MakePicture(8, 8);
    std::vector<FTextureReplacementMatch> matches;
    // Each view gets up to 64 regions side by side, four texels wide: the last starts at 63 x 4 =
    // 252 and ends at 255, so the corners stay within a byte. The 600 regions spread over ten
    // views, few enough for the maps of this device, so the region indices are what runs out.
    for (std::uint32_t i = 0; i < 600; ++i)
        matches.push_back(MakeMatch(static_cast<TextureKey>(i / 64), static_cast<std::uint8_t>(i % 64 * 4), 0,
                                    static_cast<std::uint8_t>(i % 64 * 4 + 3), 3, picture));
    const FTextureReplacementUpload upload = tables.Update(matches, 512);
    EXPECT_EQ(tables.RegionStamps.size(), 512u);
    EXPECT_EQ(tables.Regions.size(), 512u);
    // A region takes two records, at twice its index and the one after.
    EXPECT_EQ(upload.RegionRecords.size(), 2u * 512u);
}

TEST(TextureReplacementTablesTests, TheAtlasDoublesUpToTheDevicesLimit)
{
    struct FCase
    {
        std::int32_t LargestTextureSize;
        std::vector<std::int32_t> Rows; // after each picture of 8 rows' tiles that found room
    };
    // A picture fills 8 rows, and the limit is the device's size / 64. With 2048 that is 32 rows:
    // the third picture needs 24, which doubling from 16 turns into 32, and the fourth fits
    // without growth. With 4096 the fifth picture takes the atlas from 32 to 64 rows, where the
    // eighth fills it.
    const FCase cases[] = {
        {1024, {8, 16}},
        {2048, {8, 16, 32, 32}},
        {4096, {8, 16, 32, 32, 64, 64, 64, 64}},
    };
    for (const FCase& c : cases)
    {
        FTextureReplacementTables tables;
        FScopedLogCapture log;
        std::vector<FTextureReplacementMatch> matches;
        std::vector<std::int32_t> rows;
        // The loop runs once more than there are expected rows: the extra picture finds no room
        // and triggers the warning. Earlier matches stay in the list, so their pictures are in use
        // and cannot be evicted for it.
        for (std::size_t i = 0; i <= c.Rows.size(); ++i)
        {
            matches.push_back(MakeMatch(static_cast<TextureKey>(i + 1), 0, 0, 7, 7, StripPicture(1024)));
            const std::int32_t before = tables.AtlasRows;
            const FTextureReplacementUpload upload = tables.Update(matches, c.LargestTextureSize);
            EXPECT_EQ(upload.OldAtlasRows, before);
            EXPECT_EQ(upload.AtlasRows, tables.AtlasRows);
            EXPECT_EQ(upload.AtlasResized, tables.AtlasRows != before);
            if (tables.Placements.contains(matches.back().Picture.get()))
                rows.push_back(tables.AtlasRows);
        }
        EXPECT_EQ(rows, c.Rows) << c.LargestTextureSize;
        EXPECT_EQ(tables.Placements.size(), c.Rows.size()) << c.LargestTextureSize;
        EXPECT_TRUE(tables.BudgetReported);
        const std::vector<std::string> lines = log.TakeLines();
        ASSERT_EQ(lines.size(), 1u) << c.LargestTextureSize;
        // An atlas row holds 128 x 64 x 64 x 4 bytes = 2 MiB, so the three limits of 16, 32 and 64
        // rows report 32, 64 and 128 MiB.
        EXPECT_EQ(lines[0], "Texture replacements exceed " + std::to_string(c.Rows.back() * 2) +
                                " MiB for this scene; the rest keep their original textures");
    }
}

TEST(TextureReplacementTablesTests, TheBudgetWarningComesOnceInTheTablesLife)
{
    FTextureReplacementTables tables;
    FScopedLogCapture log;
    // 1024 -> 16 rows at most; two pictures of 8 rows fill it, all used by the output.
    std::vector<FTextureReplacementMatch> matches{MakeMatch(1, 0, 0, 7, 7, StripPicture(1024)),
                                                  MakeMatch(2, 0, 0, 7, 7, StripPicture(1024)),
                                                  MakeMatch(3, 0, 0, 7, 7, StripPicture(2))};
    const FTextureReplacementUpload upload = tables.Update(matches, 1024);
    EXPECT_EQ(tables.AtlasRows, 16);
    EXPECT_FALSE(tables.Placements.contains(matches[2].Picture.get()));
    EXPECT_EQ(tables.Views.size(), 2u); // the third keeps its original texture
    EXPECT_EQ(upload.ViewCount, 2);
    EXPECT_EQ(log.TakeLines(), std::vector<std::string>{BudgetText32});

    // Another picture without room must not repeat the message, whether it is new to the output or
    // was refused before.
    matches.push_back(MakeMatch(4, 0, 0, 7, 7, StripPicture(3)));
    tables.Update(matches, 1024);
    tables.Update(matches, 1024);
    EXPECT_TRUE(log.TakeLines().empty());
    EXPECT_EQ(tables.Views.size(), 2u);
}

// --- regions, views and maps ----------------------------------------------------------------------------

TEST(TextureReplacementTablesTests, RegionRecordsAndPaletteRowsFollowTheLayout)
{
    FTextureReplacementTables tables;
    const FPicturePointer plain = MakePicture(64, 32);
    const FPicturePointer composed = MakePicture(200, 100, true);
    const FPalettePointer palette16 = MakePalette(16, 0x100);
    const FPalettePointer palette300 = MakePalette(300, 0x2000);

    FTextureReplacementMatch first = MakeMatch(0x21, 16, 32, 47, 47, plain); // 32 x 16 at (16, 32)
    FTextureReplacementMatch second = MakeMatch(0x22, 0, 0, 255, 255, composed, palette16);
    second.Region.WideX = -8;
    second.Region.WideY = -4;
    second.Region.WideWidth = 300;
    second.Region.WideHeight = 280;
    FTextureReplacementMatch third = MakeMatch(0x23, 250, 3, 255, 3, plain, palette300);
    const FTextureReplacementUpload upload = tables.Update(std::vector{first, second, third}, Largest);

    ASSERT_EQ(tables.RegionStamps.size(), 3u);
    ASSERT_EQ(tables.RegionRecords.size(), 6u);
    ASSERT_EQ(tables.RegionPalettes.size(), 3u * 256);
    const std::int32_t plainTile = tables.Placements.at(plain.get()).FirstTile;
    // The pictures are placed in the order of the matches. The first is one tile, so the second
    // starts at tile 1; the third match uses the first picture again and takes no tiles.
    const std::int32_t composedTile = tables.Placements.at(composed.get()).FirstTile;
    EXPECT_EQ(plainTile, 0);
    EXPECT_EQ(composedTile, 1);
    for (std::int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(tables.RegionStamps[static_cast<std::size_t>(g)], 1u);

    EXPECT_EQ(IndexOf(tables, first), 0);
    // The words are the first tile, the picture's height and width in 16 bits each, the region,
    // and the palette row. The region is packed as its corner and its extent less one, a byte
    // each: 16 to 47 gives 31 and 32 to 47 gives 15. This lets a full side of 256 fit, as 255.
    EXPECT_EQ(tables.RegionRecords[0],
              (FReplacementWords{0, 32u << 16 | 64, 16 | 32 << 8 | 31 << 16 | 15u << 24, NoRegionPalette}));
    // The second record holds the wide rectangle: its corner, then its size, y and height in the
    // upper halves. When a match sets none of its own, it equals the region, and here the size is
    // the true 32 x 16, not less one. The third word says whether the picture is composed.
    EXPECT_EQ(tables.RegionRecords[1], (FReplacementWords{32u << 16 | 16, 16u << 16 | 32, 0, 0}));

    EXPECT_EQ(IndexOf(tables, second), 1);
    EXPECT_EQ(tables.RegionRecords[2],
              (FReplacementWords{1, 100u << 16 | 200, 0 | 0 << 8 | 255 << 16 | 255u << 24, 1}));
    // Negative corners are stored as 16-bit two's complement: -8 becomes 0xFFF8 and -4 becomes
    // 0xFFFC. Whoever reads them must extend the sign. Each half has to be cut to 16 bits before
    // packing, or the sign bits of x would overwrite y.
    EXPECT_EQ(tables.RegionRecords[3], (FReplacementWords{0xFFFCu << 16 | 0xFFF8, 280u << 16 | 300, 1, 0}));

    EXPECT_EQ(IndexOf(tables, third), 2);
    // A region one texel high has 0 as its height here, while the wide rectangle in the next
    // record says 1. The palette word is the region's own index, because each region has its own
    // row.
    EXPECT_EQ(tables.RegionRecords[4],
              (FReplacementWords{0, 32u << 16 | 64, 250 | 3 << 8 | 5 << 16 | 0u << 24, 2}));
    EXPECT_EQ(tables.RegionRecords[5], (FReplacementWords{3u << 16 | 250, 1u << 16 | 6, 0, 0}));

    // Row 0 has no palette; row 1 the 16 colours then zeros; row 2 the first 256 of 300.
    for (std::size_t i = 0; i < 256; ++i)
    {
        EXPECT_EQ(tables.RegionPalettes[i], 0);
        EXPECT_EQ(tables.RegionPalettes[256 + i], i < 16 ? 0x100 + i : 0) << i;
        EXPECT_EQ(tables.RegionPalettes[512 + i], 0x2000 + i) << i;
    }
    EXPECT_TRUE(upload.RegionsChanged);
    EXPECT_EQ(upload.RegionRecords, tables.RegionRecords);
    EXPECT_EQ(upload.RegionPalettes, tables.RegionPalettes);

    // The entries hold the objects their keys name.
    const FRegionRecordEntry& entry = tables.Regions.at({second.Region, composed.get(), palette16.get()});
    // The entry shares ownership of the picture and palette. As long as it lives, neither address
    // in its key can be given to a new object, so a lookup by address cannot find the wrong
    // region.
    EXPECT_EQ(entry.Picture, composed);
    EXPECT_EQ(entry.Palette, palette16);
}

// Writing a palette touches just the colours it has. The first palette fills the row with 0x4000
// to 0x40FF; the second overwrites entries 0 to 15, so entry 16 still reads 0x4010. Zeros after a
// short palette can be expected only in a row that no longer palette has used.
TEST(TextureReplacementTablesTests, AReusedIndexKeepsTheRestOfItsPaletteRow)
{
    FTextureReplacementTables tables;
    const FPicturePointer picture = MakePicture(16, 16);
    tables.Update(std::vector{MakeMatch(5, 0, 0, 15, 15, picture, MakePalette(256, 0x4000))}, Largest);
    tables.Update({}, Largest); // frees index 0
    EXPECT_EQ(tables.FreeRegionIndices, std::vector<std::int32_t>{0});
    const FTextureReplacementUpload upload =
        tables.Update(std::vector{MakeMatch(6, 0, 0, 15, 15, picture, MakePalette(16, 0x10))}, Largest);

    EXPECT_EQ(tables.RegionStamps.size(), 1u); // the freed index served the new region
    EXPECT_TRUE(tables.FreeRegionIndices.empty());
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(tables.RegionPalettes[i], i < 16 ? 0x10 + i : 0x4000 + i) << i;
    EXPECT_EQ(upload.RegionPalettes, tables.RegionPalettes);
}

TEST(TextureReplacementTablesTests, AnUnchangedOutputSendsNothing)
{
    FTextureReplacementTables tables;
    const FPicturePointer picture = MakePicture(32, 32);
    const std::vector matches{MakeMatch(1, 0, 0, 31, 31, picture), MakeMatch(2, 8, 8, 15, 15, picture)};
    const FTextureReplacementUpload first = tables.Update(matches, Largest);
    // One map goes up for each view, not for each region; here the two matches belong to two keys.
    EXPECT_EQ(first.MapUpdates.size(), 2u);
    EXPECT_TRUE(first.ViewsChanged);
    EXPECT_TRUE(first.MapsRecreated);
    EXPECT_EQ(first.MapRows, 1);

    // The same pictures and regions in the same order must cost nothing on the render thread. The
    // vectors come empty and the flags false, but the row counts are still filled in, since they
    // describe the current size and not a change.
    const FTextureReplacementUpload second = tables.Update(matches, Largest);
    EXPECT_TRUE(second.NewPlacements.empty());
    EXPECT_TRUE(second.MapUpdates.empty());
    EXPECT_FALSE(second.RegionsChanged);
    EXPECT_TRUE(second.RegionRecords.empty());
    EXPECT_TRUE(second.RegionPalettes.empty());
    EXPECT_FALSE(second.ViewsChanged);
    EXPECT_TRUE(second.ViewSlots.empty());
    EXPECT_FALSE(second.MapsRecreated);
    EXPECT_FALSE(second.AtlasResized);
    EXPECT_EQ(second.MapRows, 1);
    EXPECT_EQ(second.AtlasRows, AtlasFirstRows);
}

TEST(TextureReplacementTablesTests, AnEmptyOutputFreesEveryRegionAndView)
{
    FTextureReplacementTables tables;
    const FPicturePointer picture = MakePicture(32, 32);
    tables.Update(std::vector{MakeMatch(1, 0, 0, 31, 31, picture), MakeMatch(2, 8, 8, 15, 15, picture),
                              MakeMatch(2, 40, 40, 47, 47, picture)},
                  Largest);
    ASSERT_EQ(tables.Views.size(), 2u);

    const FTextureReplacementUpload upload = tables.Update({}, Largest);
    EXPECT_TRUE(tables.Regions.empty());
    EXPECT_TRUE(tables.Views.empty());
    std::vector<std::int32_t> freeRegions = tables.FreeRegionIndices;
    // The order in which indices are given back is not part of what is tested, so the lists are
    // sorted before the comparison.
    std::sort(freeRegions.begin(), freeRegions.end());
    EXPECT_EQ(freeRegions, (std::vector<std::int32_t>{0, 1, 2}));
    std::vector<std::int32_t> freeMaps = tables.FreeMapIndices;
    std::sort(freeMaps.begin(), freeMaps.end());
    EXPECT_EQ(freeMaps, (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(upload.ViewsChanged);
    EXPECT_EQ(upload.ViewCount, 0);
    // Zero views still send a table, of the smallest size and with empty keys. Without it the
    // render thread would go on finding the views of the previous output.
    EXPECT_EQ(upload.ViewSlots,
              std::vector<FReplacementWords>(8, FReplacementWords{EmptyViewSlotKey, 0, 0, 0}));
    EXPECT_TRUE(upload.RegionsChanged);
    // The freed maps are not cleared. No slot leads to them any more, and an index is given a full
    // new map when a view takes it again.
    EXPECT_TRUE(upload.MapUpdates.empty());
    // The placement outlives the output until room is needed.
    EXPECT_TRUE(tables.Placements.contains(picture.get()));

    // The next output takes the freed indices again, the lowest first.
    const FTextureReplacementUpload next =
        tables.Update(std::vector{MakeMatch(3, 0, 0, 3, 3, picture)}, Largest);
    EXPECT_EQ(tables.Views.at(3).MapIndex, 0);
    EXPECT_EQ(IndexOf(tables, MakeMatch(3, 0, 0, 3, 3, picture)), 0);
    // The map count covers the indices handed out so far, including free ones, so it does not fall
    // when views go away.
    EXPECT_EQ(tables.MapCount, 2);
    EXPECT_EQ(next.ViewCount, 1);
}

TEST(TextureReplacementTablesTests, TheFirstListedOfOverlappingRegionsWinsATexel)
{
    const FPicturePointer a = MakePicture(16, 16);
    const FPicturePointer b = MakePicture(16, 16);
    const FTextureReplacementMatch first = MakeMatch(9, 0, 0, 15, 15, a);
    const FTextureReplacementMatch second = MakeMatch(9, 8, 8, 23, 23, b);
    // Both orders are run, so the winner is shown to follow the list and not the region's
    // position, key or index. The regions overlap in the 8 x 8 texels from (8, 8) to (15, 15);
    // elsewhere the order makes no difference.
    for (const bool firstFirst : {true, false})
    {
        FTextureReplacementTables tables;
        const FTextureReplacementUpload upload =
            tables.Update(firstFirst ? std::vector{first, second} : std::vector{second, first}, Largest);
        ASSERT_EQ(tables.Views.size(), 1u);
        const FReplacementView& view = tables.Views.at(9);
        const std::uint16_t one = static_cast<std::uint16_t>(IndexOf(tables, first) + 1);
        const std::uint16_t two = static_cast<std::uint16_t>(IndexOf(tables, second) + 1);
        EXPECT_EQ(MapAt(view.Map, 0, 0), one);
        EXPECT_EQ(MapAt(view.Map, 15, 7), one);
        EXPECT_EQ(MapAt(view.Map, 7, 15), one);
        EXPECT_EQ(MapAt(view.Map, 8, 8), firstFirst ? one : two);
        EXPECT_EQ(MapAt(view.Map, 15, 15), firstFirst ? one : two);
        EXPECT_EQ(MapAt(view.Map, 16, 16), two);
        EXPECT_EQ(MapAt(view.Map, 23, 23), two);
        EXPECT_EQ(MapAt(view.Map, 24, 23), 0);
        EXPECT_EQ(MapAt(view.Map, 16, 0), 0);
        EXPECT_EQ(MapAt(view.Map, 255, 255), 0);
        const std::size_t painted = static_cast<std::size_t>(
            std::count_if(view.Map.begin(), view.Map.end(), [](std::uint16_t value) { return value != 0; }));
        // Two regions of 256 texels share 64, so 448 values are set. This catches stray texels
        // that the single samples above would miss.
        EXPECT_EQ(painted, 2u * 256 - 64);
        ASSERT_EQ(upload.MapUpdates.size(), 1u);
        EXPECT_EQ(upload.MapUpdates[0].first, view.MapIndex);
        EXPECT_EQ(upload.MapUpdates[0].second, view.Map);
    }
}

// The region's index is what the view's map stores, so it must survive when the picture's tiles
// change. Only the tile number in the record has to follow the picture.
TEST(TextureReplacementTablesTests, ARegionWhosePictureMovedKeepsItsIndex)
{
    FTextureReplacementTables tables;
    const FPicturePointer picture = MakePicture(64, 64);
    const FTextureReplacementMatch match = MakeMatch(4, 0, 0, 63, 63, picture, MakePalette(16, 1));
    tables.Update(std::vector{match}, Largest);
    const std::int32_t index = IndexOf(tables, match);
    const std::vector<FReplacementWords> before = tables.RegionRecords;
    const std::vector<std::uint16_t> mapBefore = tables.Views.at(4).Map;

    // The picture's tiles given up and taken by another, so that its next placement lands elsewhere.
    const FAtlasPlacement taken = tables.TakePlacement(picture.get());
    EXPECT_EQ(taken.Picture, picture);
    EXPECT_EQ(taken.FirstTile, 0);
    EXPECT_EQ(taken.TileCount, 1);
    // Taking a placement removes its entry but leaves its tiles out of the free list; the caller
    // gives them back. The next picture, two tiles wide, then takes tiles 0 and 1, so the original
    // has to come back at tile 2.
    tables.FreeTileRun(taken.FirstTile, taken.TileCount);
    // The upload of this direct placement is thrown away, so the update below reports just what it
    // does itself.
    FTextureReplacementUpload scratch;
    ASSERT_TRUE(tables.PlaceReplacementPicture(MakePicture(128, 64), scratch, Largest));

    const FTextureReplacementUpload upload = tables.Update(std::vector{match}, Largest);
    EXPECT_EQ(IndexOf(tables, match), index);
    EXPECT_EQ(tables.Placements.at(picture.get()).FirstTile, 2);
    std::vector<FReplacementWords> expected = before;
    // The first word of the region's first record is the tile. Comparing with a copy that differs
    // in this one word shows that the size, corners and palette row stayed as they were.
    expected[2 * static_cast<std::size_t>(index)][0] = 2;
    EXPECT_EQ(tables.RegionRecords, expected);
    EXPECT_TRUE(upload.RegionsChanged);
    EXPECT_EQ(upload.RegionRecords, expected);
    ASSERT_EQ(upload.NewPlacements.size(), 1u);
    EXPECT_EQ(upload.NewPlacements[0].second, 2);
    // The view's map is sent again, unchanged; the view table is not.
    ASSERT_EQ(upload.MapUpdates.size(), 1u);
    EXPECT_EQ(upload.MapUpdates[0].second, mapBefore);
    EXPECT_FALSE(upload.ViewsChanged);
}

TEST(TextureReplacementTablesTests, AChangedRegionListRebuildsOnlyItsViewsMap)
{
    FTextureReplacementTables tables;
    const FPicturePointer picture = MakePicture(16, 16);
    std::vector matches{MakeMatch(1, 0, 0, 15, 15, picture), MakeMatch(2, 0, 0, 15, 15, picture),
                        MakeMatch(2, 32, 0, 47, 15, picture)};
    tables.Update(matches, Largest);
    // Swapping the two regions of the second view changes their priority and nothing else: the
    // same regions keep their records and the view keeps its map index. The list therefore reads
    // index 2, then 1, and one map is rebuilt.
    std::swap(matches[1], matches[2]);
    const FTextureReplacementUpload upload = tables.Update(matches, Largest);
    ASSERT_EQ(upload.MapUpdates.size(), 1u);
    EXPECT_EQ(upload.MapUpdates[0].first, tables.Views.at(2).MapIndex);
    EXPECT_FALSE(upload.RegionsChanged);
    EXPECT_FALSE(upload.ViewsChanged);
    EXPECT_EQ(tables.Views.at(2).RegionList,
              (std::vector<std::int32_t>{IndexOf(tables, matches[1]), IndexOf(tables, matches[2])}));
}

TEST(TextureReplacementTablesTests, GrownMapsSendEveryViewsMapAgain)
{
    FTextureReplacementTables tables;
    const FPicturePointer picture = MakePicture(16, 16);
    std::vector<FTextureReplacementMatch> matches;
    const auto addViews = [&](std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i)
        {
            // The growing count gives each view a region in its own column. It reaches 32 at most
            // here, so it fits the byte.
            const auto u = static_cast<std::uint8_t>(matches.size());
            matches.push_back(
                MakeMatch(static_cast<TextureKey>(0x100 + matches.size()), u, 0, u, 0, picture));
        }
    };
    struct FStep
    {
        std::int32_t NewViews;
        std::int32_t MapRows;
        bool Recreated;
        std::size_t MapUpdates;
    };
    // A row holds 16 maps and the rows double. The 17th view takes them from 1 to 2, and the 33rd
    // from 2 to 4. A recreated texture has lost its contents, so all 17 or 33 maps are sent; the
    // step to 32 views fits in two rows and sends just its 15 new ones.
    const FStep steps[] = {{16, 1, true, 16}, {1, 2, true, 17}, {15, 2, false, 15}, {1, 4, true, 33}};
    for (const FStep& step : steps)
    {
        addViews(step.NewViews);
        const FTextureReplacementUpload upload = tables.Update(matches, Largest);
        EXPECT_EQ(upload.MapRows, step.MapRows) << matches.size();
        EXPECT_EQ(tables.MapRows, step.MapRows);
        EXPECT_EQ(upload.MapsRecreated, step.Recreated) << matches.size();
        ASSERT_EQ(upload.MapUpdates.size(), step.MapUpdates) << matches.size();
        // Collecting the indices in a set shows that no map is sent twice in one update, which the
        // count alone would not.
        std::set<std::int32_t> sent;
        for (const auto& [mapIndex, values] : upload.MapUpdates)
        {
            sent.insert(mapIndex);
            EXPECT_EQ(values.size(), ReplacementMapValues);
        }
        EXPECT_EQ(sent.size(), step.MapUpdates);
        if (step.Recreated)
        {
            for (const auto& [key, view] : tables.Views)
                EXPECT_TRUE(sent.contains(view.MapIndex)) << key;
        }
        EXPECT_EQ(upload.ViewCount, static_cast<std::int32_t>(matches.size()));
    }
}

TEST(TextureReplacementTablesTests, TheMapsTextureStaysWithinTheDevicesLargestTexture)
{
    // 512 texels: two rows of 16 maps at most; the atlas stays at its first 8 rows.
    FTextureReplacementTables tables;
    FScopedLogCapture log;
    const FPicturePointer picture = MakePicture(16, 16);
    std::vector<FTextureReplacementMatch> matches;
    for (std::uint32_t i = 0; i < 33; ++i)
        matches.push_back(
            MakeMatch(0x200 + i, static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(i), 0, picture));
    const FTextureReplacementUpload upload = tables.Update(matches, 512);
    EXPECT_EQ(tables.MapRows, 2);
    EXPECT_EQ(upload.MapRows, 2);
    // The 33rd view still gets an index, 32, though two rows have room for 0 to 31. Any use of a
    // map index must therefore be checked against the rows that exist, as the uploads and slots
    // are below.
    EXPECT_EQ(tables.MapCount, 33);
    ASSERT_EQ(upload.MapUpdates.size(), 32u);
    for (const auto& [mapIndex, values] : upload.MapUpdates)
        EXPECT_LT(mapIndex, 32);
    EXPECT_EQ(CountFilledSlots(upload.ViewSlots), 32u);
    // A view beyond the last row must be missing from the slots: if it were found there, the
    // lookup would lead to a map that does not exist.
    for (const auto& [key, view] : tables.Views)
        EXPECT_EQ(FindViewSlot(upload.ViewSlots, key) >= 0, view.MapIndex < 32) << key;
    EXPECT_TRUE(tables.MapBudgetReported);
    // Maps and atlas have a flag each, though they share the wording of the message. The size
    // named is the atlas's 8 rows, 16 MiB.
    EXPECT_FALSE(tables.BudgetReported);
    EXPECT_EQ(log.TakeLines(), std::vector<std::string>{BudgetText16});

    // Once in the tables' life.
    matches.push_back(MakeMatch(0x300, 100, 0, 100, 0, picture));
    const FTextureReplacementUpload more = tables.Update(matches, 512);
    EXPECT_EQ(more.MapRows, 2);
    EXPECT_FALSE(more.MapsRecreated);
    EXPECT_TRUE(more.MapUpdates.empty());
    EXPECT_EQ(CountFilledSlots(more.ViewSlots), 32u);
    EXPECT_TRUE(log.TakeLines().empty());

    // A device without room for one row of maps gets no maps and no views in the slots.
    FTextureReplacementTables small;
    // 128 texels are fewer than the 256 that one row of maps needs, so the row count is 0 and no
    // view can be offered for lookup.
    const FTextureReplacementUpload none = small.Update(std::vector{matches[0]}, 128);
    EXPECT_EQ(none.MapRows, 0);
    EXPECT_TRUE(none.MapUpdates.empty());
    EXPECT_EQ(CountFilledSlots(none.ViewSlots), 0u);
}

// The device limit is the large one, so every view has room for its map and the probes alone
// decide. The ninth key is left out of the slots but still counted as a view.
TEST(TextureReplacementTablesTests, CollidingViewsPastTheLargestSlotTableWarnOnce)
{
    FTextureReplacementTables tables;
    FScopedLogCapture log;
    const FPicturePointer picture = MakePicture(16, 16);
    const std::vector<TextureKey> keys = KeysSharingHome(16, 10);
    std::vector<FTextureReplacementMatch> matches;
    for (std::size_t i = 0; i < 9; ++i)
        matches.push_back(MakeMatch(keys[i], 0, 0, 15, 15, picture));
    const FTextureReplacementUpload upload = tables.Update(matches, Largest);
    EXPECT_EQ(upload.ViewSlots.size(), ViewSlotsMax);
    EXPECT_EQ(CountFilledSlots(upload.ViewSlots), 8u);
    EXPECT_EQ(upload.ViewCount, 9);
    EXPECT_TRUE(tables.CollisionsReported);
    EXPECT_EQ(log.TakeLines(), std::vector<std::string>{CollisionText});

    matches.push_back(MakeMatch(keys[9], 0, 0, 15, 15, picture));
    const FTextureReplacementUpload more = tables.Update(matches, Largest);
    // The view table did change with the tenth view, so it is sent again although the same number
    // of slots is filled. The collision is met again while building it, and the flag keeps the log
    // quiet.
    EXPECT_TRUE(more.ViewsChanged);
    EXPECT_EQ(CountFilledSlots(more.ViewSlots), 8u);
    EXPECT_TRUE(log.TakeLines().empty());
}

// --- a long random run ------------------------------------------------------------------------------------

void ExpectAtlasConsistent(const FTextureReplacementTables& tables, int update)
{
    // Each tile of the atlas must have exactly one owner, a free run or a placement. The owner
    // counts show a tile that is lost or held twice, and the ranges are checked before the counts
    // are raised so that a bad run cannot write outside the array.
    const std::int64_t total = static_cast<std::int64_t>(tables.AtlasRows) * AtlasTilesPerRow;
    std::vector<int> owners(static_cast<std::size_t>(total), 0);
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < tables.FreeTileRuns.size(); ++i)
    {
        const FTileRun& run = tables.FreeTileRuns[i];
        ASSERT_GT(run.Count, 0) << update;
        ASSERT_GE(run.First, 0) << update;
        ASSERT_LE(run.First + run.Count, total) << update;
        if (i > 0)
        {
            const FTileRun& before = tables.FreeTileRuns[i - 1];
            // The comparison is strict: a run that ends where the next begins should have been
            // merged with it. Tiles 0 to 3 followed by a run from 4 fail, while a run from 5
            // passes.
            ASSERT_LT(before.First + before.Count, run.First) << update << ": runs unsorted or unmerged";
        }
        for (std::int32_t t = run.First; t < run.First + run.Count; ++t)
            ++owners[static_cast<std::size_t>(t)];
        covered += run.Count;
    }
    for (const auto& [identity, placement] : tables.Placements)
    {
        ASSERT_EQ(identity, placement.Picture.get());
        ASSERT_GE(placement.FirstTile, 0) << update;
        ASSERT_LE(placement.FirstTile + placement.TileCount, total) << update;
        // Adding 63 before dividing rounds up, so a width of 2000 gives 32 tiles. The count is
        // worked out here from the picture itself and not taken from the tables.
        const std::int64_t across = (placement.Picture->Width + 63) / 64;
        const std::int64_t down = (placement.Picture->Height + 63) / 64;
        ASSERT_EQ(placement.TileCount, across * down) << update;
        for (std::int32_t t = placement.FirstTile; t < placement.FirstTile + placement.TileCount; ++t)
            ++owners[static_cast<std::size_t>(t)];
        covered += placement.TileCount;
    }
    ASSERT_EQ(covered, total) << update;
    for (std::size_t t = 0; t < owners.size(); ++t)
        ASSERT_EQ(owners[t], 1) << update << ": tile " << t;
}

TEST(TextureReplacementTablesTests, ARandomRunKeepsTheAtlasTilesAccountedFor)
{
    // The generator gives the same numbers everywhere, but the distributions may turn them into
    // different sizes with another standard library. A failure may thus need the same library to
    // come back.
    std::mt19937 random(20240611);
    std::vector<FPicturePointer> pool;
    for (int i = 0; i < 60; ++i)
    {
        const std::int32_t width = std::uniform_int_distribution<std::int32_t>(1, 2000)(random);
        const std::int32_t height = std::uniform_int_distribution<std::int32_t>(1, 260)(random);
        pool.push_back(MakePicture(width, height));
    }
    FTextureReplacementTables tables;
    FScopedLogCapture log;
    std::set<const void*> uploaded;
    for (int update = 0; update < 300; ++update)
    {
        std::vector<FTextureReplacementMatch> matches;
        // Zero matches are allowed, so empty outputs that free the regions and views occur among
        // the full ones.
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < count; ++i)
        {
            const FPicturePointer& picture = pool[random() % pool.size()];
            // Corners below 200 and extents of up to 55 end at 254 at most, so the sums below do
            // not wrap in a byte. With 12 keys, views often have several regions, and these may
            // overlap.
            const auto u = static_cast<std::uint8_t>(random() % 200);
            const auto v = static_cast<std::uint8_t>(random() % 200);
            matches.push_back(MakeMatch(static_cast<TextureKey>(random() % 12), u, v,
                                        static_cast<std::uint8_t>(u + random() % 56),
                                        static_cast<std::uint8_t>(v + random() % 56), picture));
        }
        // 1024: an atlas of 16 rows at most, so that pictures are evicted and some outputs do not fit.
        const FTextureReplacementUpload upload = tables.Update(matches, 1024);
        // The helper's fatal checks return just from the helper. This wrapper ends the test as
        // well, so the lines below do not work on broken tables.
        ASSERT_NO_FATAL_FAILURE(ExpectAtlasConsistent(tables, update));
        ASSERT_LE(tables.AtlasRows, 16);

        std::set<TextureKey> placedKeys;
        for (const FTextureReplacementMatch& match : matches)
        {
            // A picture without a placement found no room in the atlas and is skipped. One that
            // has a placement must carry this update's number, and a key has a view exactly when
            // at least one of its pictures was placed.
            if (tables.Placements.contains(match.Picture.get()))
            {
                EXPECT_EQ(tables.Placements.at(match.Picture.get()).LastUsed, tables.UpdateNumber);
                placedKeys.insert(match.Region.Key);
            }
        }
        EXPECT_EQ(tables.Views.size(), placedKeys.size()) << update;
        for (const auto& [picture, tile] : upload.NewPlacements)
        {
            // A picture placed in this update must still be there when it ends, at the tile that
            // was reported; evicting it later in the same update would send its pixels to tiles
            // that belong to another.
            EXPECT_EQ(tables.Placements.at(picture.get()).FirstTile, tile);
            uploaded.insert(picture.get());
        }
        // Every live region's record names where its picture lies now.
        for (const auto& [key, entry] : tables.Regions)
        {
            // The lookup of the placement throws if it is missing, so this also shows that no live
            // region refers to an evicted picture.
            EXPECT_EQ(tables.RegionRecords[2 * static_cast<std::size_t>(entry.Index)][0],
                      static_cast<std::uint32_t>(tables.Placements.at(key.Picture).FirstTile));
        }
    }
    // More than half of the 60 pictures must have been placed at some time, which shows that the
    // run did enough work for the checks above to mean something.
    EXPECT_GT(uploaded.size(), 30u);
    EXPECT_EQ(tables.AtlasRows, 16);
    EXPECT_TRUE(tables.BudgetReported); // the run reached the atlas's limit
}

} // namespace
} // namespace Varnoth
