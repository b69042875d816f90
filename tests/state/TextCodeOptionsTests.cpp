// The text-code options: the mapping of character codes and the battle looks' remapping, the switches'
// toggling by character code and their packed byte.

#include "core/state/TextCodeOptions.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

// Runs through all 256 codes, so a code that is mapped by accident is caught as well as a missing
// mapping.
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
    // Splits the two switches: A turns 9 into 2, while 10 stays 10 because its switch, B, is off.
    EXPECT_EQ(MapTextControlCode(onlyA, 9), 2);
    EXPECT_EQ(MapTextControlCode(onlyA, 10), 10);
    // C and D are read by the field's party drawing, not here.
    EXPECT_EQ(MapTextControlCode(FTextCodeOptions{0, 0, 1, 1}, 1), 1);
    // Codes 1 and 0 are the ones that toggle C and D, yet the mapping leaves them alone even with
    // both switches on.
    EXPECT_EQ(MapTextControlCode(FTextCodeOptions{0, 0, 1, 1}, 0), 0);
}

TEST(TextCodeOptionsTest, BattleLooksElevenAndSixteenBecomeThreeOnlyUnderSwitchA)
{
    const FTextCodeOptions onlyA{1, 0, 0, 0};
    const FTextCodeOptions allButA{0, 1, 1, 1};
    for (int code = 0; code < 256; ++code)
    {
        const auto c = static_cast<std::uint8_t>(code);
        // With A on, 11 and 16 both give 3. The flag test two lines down is narrower and holds for
        // 11 alone, so 16 is remapped but not flagged.
        EXPECT_EQ(RemapTextCode(onlyA, c), code == 11 || code == 16 ? 3 : c) << code;
        EXPECT_EQ(RemapTextCode(allButA, c), c) << code;
        EXPECT_EQ(IsFlaggedTextCode11(onlyA, c), code == 11) << code;
        EXPECT_FALSE(IsFlaggedTextCode11(allButA, c)) << code;
    }
}

TEST(TextCodeOptionsTest, ToggleFlipsTheSwitchOfItsCharacterCodeOnly)
{
    struct FCase
    {
        std::uint8_t Code;
        bool Known;
        FTextCodeOptions After; // from all off
    };
    // Codes 9, 10, 1 and 0 belong to A, B, C and D. The mapping's results, 2 and 6, are not toggle
    // codes.
    const FCase cases[] = {
        {9, true, {1, 0, 0, 0}}, {10, true, {0, 1, 0, 0}}, {1, true, {0, 0, 1, 0}}, {0, true, {0, 0, 0, 1}},
        {2, false, {}},          {6, false, {}},           {11, false, {}},         {255, false, {}},
    };
    for (const FCase& c : cases)
    {
        FTextCodeOptions options;
        EXPECT_EQ(ToggleTextCodeOption(options, c.Code), c.Known) << int(c.Code);
        EXPECT_EQ(options, c.After) << int(c.Code);
        (void)ToggleTextCodeOption(options, c.Code);
        // A second toggle returns to all off; for an unknown code neither call changes anything.
        EXPECT_EQ(options, FTextCodeOptions{}) << int(c.Code);
    }
    // A switch that holds some other non-zero byte reads as on and toggles off.
    FTextCodeOptions odd{7, 0, 0, 0};
    EXPECT_TRUE(ToggleTextCodeOption(odd, 9));
    // The byte 7 becomes 0, not 6: the toggle works on set or not set, and does not flip a single
    // bit.
    EXPECT_EQ(odd.A, 0);
}

TEST(TextCodeOptionsTest, PackedByteHoldsTheSwitchesInBitsZeroToThree)
{
    // A is bit 0 and D is bit 3, so 1 + 8 = 9.
    EXPECT_EQ(PackTextCodeOptions({1, 0, 0, 1}), 9);
    EXPECT_EQ(PackTextCodeOptions({}), 0);
    EXPECT_EQ(PackTextCodeOptions({1, 1, 1, 1}), 15);
    EXPECT_EQ(PackTextCodeOptions({2, 0, 255, 0}), 5); // any non-zero byte is on
    EXPECT_EQ(UnpackTextCodeOptions(0xF0), FTextCodeOptions{});
    // The high four bits are ignored; the low ones, 1010, set B and D.
    EXPECT_EQ(UnpackTextCodeOptions(0xFA), (FTextCodeOptions{0, 1, 0, 1}));
    // All 16 packed values survive the round trip. The other direction loses the exact byte, since
    // a switch holding 2 packs as 1.
    for (int packed = 0; packed < 16; ++packed)
        EXPECT_EQ(PackTextCodeOptions(UnpackTextCodeOptions(static_cast<std::uint8_t>(packed))), packed);
}

TEST(TextCodeOptionsTest, OptionMemberTakesAnyNonZeroByteAsSet)
{
    struct FCase
    {
        std::uint8_t First, Second, Member, Shown;
    };
    // The first switch governs 9 and the second 10, each without effect on the other's code.
    // Results 2 and 6 pass through unchanged, so mapping a member twice gives the same answer as
    // once.
    for (const FCase& c : {FCase{1, 0, 9, 2}, FCase{255, 0, 9, 2}, FCase{0, 7, 10, 6}, FCase{0, 1, 9, 9},
                           FCase{1, 0, 10, 10}, FCase{1, 1, 2, 2}, FCase{1, 1, 6, 6}, FCase{1, 1, 127, 127}})
        EXPECT_EQ(MapOptionMember(c.First, c.Second, c.Member), c.Shown)
            << int(c.First) << " " << int(c.Second) << " " << int(c.Member);
}

} // namespace
} // namespace Varnoth
