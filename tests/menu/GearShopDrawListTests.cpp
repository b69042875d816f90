/*
 * Checks the order in which the gear shop draws its model primitives and the picture built from
 * that order. The first two tests feed OrderGearShopDraws hand-made records; the other two open a
 * shop through FGearShopBench, step it 12 times and pass its view record to
 * BuildGearShopModelDrawList. That call fills a picture the caller keeps, so a picture or list may
 * enter a call holding older entries, which must be replaced and not appended to.
 */
#include "core/menu/GearShopDrawList.h"

#include "core/menu/GearShopMenu.h"
#include "tests/support/menu/GearShopFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// Worked through: 0xFFFF (101) and 0x8000 (103) lead, the three records of depth 5 follow as 105,
// 102, 100, and the two of depth 0 end the list as 106, 104. A signed comparison would put 101 and
// 103 last.
TEST(GearShopDrawList, OrdersDeeperFirstAndTheLaterRecordFirstAmongEquals)
{
    // Depths compared unsigned: 0x8000 and 0xFFFF are the deepest.
    const std::vector<FModelDrawOrderEntry> records{
        {ModelDrawKind::Primitive, 100, 5},     {ModelDrawKind::ClothTriangle, 101, 0xFFFF},
        {ModelDrawKind::Primitive, 102, 5},     {ModelDrawKind::Primitive, 103, 0x8000},
        {ModelDrawKind::ClothTriangle, 104, 0}, {ModelDrawKind::Primitive, 105, 5},
        {ModelDrawKind::ClothTriangle, 106, 0},
    };
    std::vector<FGearShopDrawEntry> order{{999, 9}}; // what the list held before is dropped
    OrderGearShopDraws(records, order);
    const std::vector<FGearShopDrawEntry> expected{
        {101, ModelDrawKind::ClothTriangle}, {103, ModelDrawKind::Primitive},
        {105, ModelDrawKind::Primitive},     {102, ModelDrawKind::Primitive},
        {100, ModelDrawKind::Primitive},     {106, ModelDrawKind::ClothTriangle},
        {104, ModelDrawKind::ClothTriangle},
    };
    EXPECT_EQ(order, expected);

    OrderGearShopDraws({}, order);
    EXPECT_TRUE(order.empty());
}

TEST(GearShopDrawList, ReordersIntoTheSameStorage)
{
    std::vector<FModelDrawOrderEntry> records;
    for (std::int32_t i = 0; i < 40; ++i)
        records.push_back({ModelDrawKind::Primitive, 1000 + i, static_cast<std::uint16_t>(i % 7)});
    std::vector<FGearShopDrawEntry> order;
    OrderGearShopDraws(records, order);
    // Taken after the first call has grown the vector: the second call needs the same 40 entries
    // and must not move them.
    const FGearShopDrawEntry* storage = order.data();
    ASSERT_EQ(order.size(), records.size());
    OrderGearShopDraws(records, order);
    EXPECT_EQ(order.data(), storage);
    // Every entry names its record once, and the depths never rise along the order.
    for (std::size_t k = 1; k < order.size(); ++k)
    {
        const FModelDrawOrderEntry& a = records[static_cast<std::size_t>(order[k - 1].Reference - 1000)];
        const FModelDrawOrderEntry& b = records[static_cast<std::size_t>(order[k].Reference - 1000)];
        // Strictly falling pairs of depth and index admit no repeats, so 40 entries in this order
        // name 40 different records.
        EXPECT_TRUE(a.Depth > b.Depth || (a.Depth == b.Depth && a.Index > b.Index)) << k;
    }
}

TEST(GearShopDrawList, BuildsTheOpenShopsGear)
{
    FGearShopBench bench;
    FGearShopMenu& menu = bench.Open();
    bench.Steps(12);
    const FMenuGearView& record = bench.Harness.Host().GetDrawList().GearView;
    ASSERT_EQ(record.ViewOn, 1);

    FGearShopModelPicture picture;
    ASSERT_FALSE(BuildGearShopModelDrawList(menu.GearView, record, 77, false, picture).has_value());
    EXPECT_EQ(picture.FrameNumber, 77u);
    EXPECT_EQ(picture.ViewOn, 1);
    for (const FFixedTransform& transform : picture.Transforms)
        EXPECT_EQ(transform, record.Transform);
    EXPECT_EQ(picture.Distance, 512);
    for (const FLongVector& translation : picture.Translations)
        EXPECT_EQ(translation, record.Transform.Translation);
    // An empty order would make the comparisons below pass without showing anything.
    ASSERT_FALSE(picture.Models.DrawOrder.empty());
    EXPECT_EQ(picture.Order.size(), picture.Models.DrawOrder.size());
    std::vector<FGearShopDrawEntry> expected;
    OrderGearShopDraws(picture.Models.DrawOrder, expected);
    EXPECT_EQ(picture.Order, expected);

    // Rebuilt for the next frame: the same list again, in the same storage.
    const FGearShopDrawEntry* storage = picture.Order.data();
    const std::size_t size = picture.Order.size();
    ASSERT_FALSE(BuildGearShopModelDrawList(menu.GearView, record, 78, false, picture).has_value());
    EXPECT_EQ(picture.FrameNumber, 78u);
    EXPECT_EQ(picture.Order.size(), size);
    EXPECT_EQ(picture.Order.data(), storage);
}

TEST(GearShopDrawList, AViewThatIsOffDrawsNothing)
{
    FGearShopBench bench;
    FGearShopMenu& menu = bench.Open();
    bench.Steps(12);
    // A copy, unlike the reference in the test above, so that ViewOn can be cleared without
    // touching the shop's draw list.
    FMenuGearView record = bench.Harness.Host().GetDrawList().GearView;
    record.ViewOn = 0;
    FGearShopModelPicture picture;
    picture.Order.push_back({5, 1});
    ASSERT_FALSE(BuildGearShopModelDrawList(menu.GearView, record, 3, false, picture).has_value());
    EXPECT_EQ(picture.ViewOn, 0);
    EXPECT_EQ(picture.Order.size(), picture.Models.DrawOrder.size());
    EXPECT_TRUE(picture.Order.empty());
}

} // namespace
