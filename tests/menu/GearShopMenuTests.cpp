#include "core/menu/GearShopMenu.h"
#include "tests/support/menu/GearShopFixtures.h"

#include <gtest/gtest.h>

namespace Varnoth::Test
{
namespace
{

TEST(GearShopMenu, OpensOnTheFirstMembersGear)
{
    FGearShopBench bench;
    FGearShopMenu& menu = bench.Open();
    bench.Steps(3);
    EXPECT_EQ(menu.ShownGear, 0);
}

} // namespace
} // namespace Varnoth::Test
