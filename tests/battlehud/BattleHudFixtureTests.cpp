/*
 * Confirms that a fixture made with its defaults holds a HUD that is already loaded.
 */
#include "tests/support/battlehud/HudFixture.h"

#include <gtest/gtest.h>

namespace Varnoth::Test
{
namespace
{

TEST(HudFixture, BeginsAHudOverItsData)
{
    FHudFixture fixture;
    ASSERT_NE(fixture.Hud, nullptr);
    EXPECT_TRUE(fixture.Hud->IsLoaded());
}

} // namespace
} // namespace Varnoth::Test
