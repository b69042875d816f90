// The text-code options' mapping of character codes.

#include "core/kernel/TextCodeOptions.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

TEST(TextCodeOptionsTest, OnlyCodesNineAndTenChangeAndOnlyUnderTheirSwitches)
{
    const FTextCodeOptions off{};
    const FTextCodeOptions all{1, 1, 1, 1};
    const FTextCodeOptions onlyA{1, 0, 0, 0};
    for (int code = 0; code < 256; ++code)
    {
        const auto c = static_cast<std::uint8_t>(code);
        EXPECT_EQ(MapTextControlCode(off, c), c);
        const std::uint8_t expected = code == 9 ? 2 : code == 10 ? 6 : c;
        EXPECT_EQ(MapTextControlCode(all, c), expected) << code;
    }
    EXPECT_EQ(MapTextControlCode(onlyA, 9), 2);
    EXPECT_EQ(MapTextControlCode(onlyA, 10), 10);
    // C and D are read by the field's party drawing, not here.
    EXPECT_EQ(MapTextControlCode(FTextCodeOptions{0, 0, 1, 1}, 1), 1);
    EXPECT_EQ(MapTextControlCode(FTextCodeOptions{0, 0, 1, 1}, 0), 0);
}

} // namespace
} // namespace Varnoth
