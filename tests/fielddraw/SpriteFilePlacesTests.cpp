// The video memory places of the field's sprite files, and the texture regions of a map's sprite files
// that write their own cells: one run per palette set at its CLUT column, the map's placement giving the
// cells' page, only the field's 32 slots, and none for compact files or an unparsed section.

#include "core/fielddraw/SpriteFilePlaces.h"

#include "core/field/FieldMap.h"
#include "core/fielddraw/SpriteSection.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

void ExpectPlace(const FSpriteFilePlace& place, const FSpriteFilePlace& expected)
{
    EXPECT_EQ(place.PaletteX, expected.PaletteX);
    EXPECT_EQ(place.PaletteY, expected.PaletteY);
    EXPECT_EQ(place.CellAreaX, expected.CellAreaX);
    EXPECT_EQ(place.CellAreaY, expected.CellAreaY);
}

TEST(SpriteFilePlaceTest, PalettesByRowAndColumnAndCellsAtThePlacement)
{
    struct FCase
    {
        FSpriteSlotPlacement Placement;
        std::int32_t Row;
        std::int32_t Column;
        FSpriteFilePlace Expected;
    };
    const FCase cases[] = {
        {{-8, 300, false}, 3, 2, {288, 483, -8, 300}},
        {{640, 256, true}, 0, 0, {256, 480, 640, 256}}, // the images-in-archive flag plays no part
        {{-32768, 32767, false}, 31, 0, {256, 511, -32768, 32767}},
        {{0, 0, false}, -1, 47, {1008, 479, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "row " << c.Row << ", column " << c.Column);
        ExpectPlace(MakeSpriteFilePlace(c.Placement, c.Row, c.Column), c.Expected);
    }
    ExpectPlace(DefaultSpriteFilePlace(), {256, 224, 640, 256});
}

// A map whose sprite section holds the files, file i at placement i.
FFieldMap MapOf(const std::vector<Support::FSpriteFileSpec>& files,
                const std::vector<FSpriteSlotPlacement>& placements)
{
    FFieldMap map;
    map.SpriteSection = Support::WriteSpriteSection(files);
    for (std::size_t i = 0; i < placements.size(); ++i)
        map.SlotPlacements[i] = placements[i];
    return map;
}

FClutPosition ClutOf(const FTextureRegion& region)
{
    return DecodeTextureKeyClut(region.Key);
}

TEST(SpriteSheetRegionsTest, EachPaletteSetAtItsColumn)
{
    // File 1 has three palette sets: its one cell is laid out once for each, at CLUT x 256, 272 and 288
    // of row 481, in the page of its placement; its regions merge only within one key.
    const FFieldMap map =
        MapOf({Support::SmallSpriteFileSpec(1), Support::SmallSpriteFileSpec(3)}, {{640, 256}, {704, 0}});
    ASSERT_EQ(ParseSpriteSection(map.SpriteSection)->at(1).CountPaletteSets(), 3);
    const std::vector<FTextureRegion> regions = FieldSpriteSheetRegions(map);
    ASSERT_EQ(regions.size(), 4u);

    EXPECT_EQ(ClutOf(regions[0]), (FClutPosition{256, 480}));
    EXPECT_EQ(DecodeTextureKeyPage(regions[0].Key), (FTexturePage{640, 256, ColourDepthIndex4, 0}));
    const FClutPosition file1[] = {{256, 481}, {272, 481}, {288, 481}};
    for (std::size_t k = 0; k < 3; ++k)
    {
        const FTextureRegion& region = regions[1 + k];
        SCOPED_TRACE(k);
        EXPECT_EQ(ClutOf(region), file1[k]);
        EXPECT_EQ(DecodeTextureKeyPage(region.Key), (FTexturePage{704, 0, ColourDepthIndex4, 0}));
        // The 8 x 2 cell at the start of the page.
        EXPECT_EQ(region.U, 0);
        EXPECT_EQ(region.V, 0);
        EXPECT_EQ(region.Width, 8);
        EXPECT_EQ(region.Height, 2);
    }
}

TEST(SpriteSheetRegionsTest, PaletteColumnsPastTheRowWrap)
{
    // Set 48 lies at x 1,024, which a CLUT word names as column 0: 70 sets fill each of a row's 64
    // columns once, sets 64 to 69 falling on the columns of sets 0 to 5.
    const FFieldMap map = MapOf({Support::SmallSpriteFileSpec(70)}, {{640, 256}});
    ASSERT_EQ(ParseSpriteSection(map.SpriteSection)->at(0).CountPaletteSets(), 70);
    const std::vector<FTextureRegion> regions = FieldSpriteSheetRegions(map);
    ASSERT_EQ(regions.size(), 64u);
    std::vector<std::int32_t> columns;
    for (const FTextureRegion& region : regions)
    {
        EXPECT_EQ(ClutOf(region).Y, 480);
        columns.push_back(ClutOf(region).X);
    }
    std::sort(columns.begin(), columns.end());
    for (std::int32_t k = 0; k < 64; ++k)
        EXPECT_EQ(columns[static_cast<std::size_t>(k)], 16 * k);
}

TEST(SpriteSheetRegionsTest, OnlyTheFieldsSlotsFilesThatPlaceTheirCells)
{
    const Support::FSpriteFileSpec placed = Support::SmallSpriteFileSpec(1);
    const Support::FSpriteFileSpec compact = Support::SmallSpriteFileSpec(2, true);

    struct FCase
    {
        const char* Name;
        FBytes Section;
        std::size_t Regions;
    };
    std::vector<Support::FSpriteFileSpec> thirtyThree(33, compact);
    thirtyThree[32] = placed;
    std::vector<Support::FSpriteFileSpec> mixed = {compact, placed, compact};
    const FCase cases[] = {
        {"compact files only", Support::WriteSpriteSection({compact, compact}), 0},
        {"one placed file between compact ones", Support::WriteSpriteSection(mixed), 1},
        // File 32 has no slot of the field.
        {"a placed file past the 32 slots", Support::WriteSpriteSection(thirtyThree), 0},
        {"no files", {0, 0, 0, 0}, 0},
        {"a section that does not parse", {1, 0, 0, 0, 8, 0, 0, 0}, 0},
    };
    for (const FCase& c : cases)
    {
        FFieldMap map;
        map.SpriteSection = c.Section;
        EXPECT_EQ(FieldSpriteSheetRegions(map).size(), c.Regions) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
