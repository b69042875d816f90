/*
 * Checks how pads are read through their own HID report description. ParseHidReportDescription
 * turns it into collections, fields and report lengths, ReadHidValueCaps lists its axes and hat,
 * and ReadHidUsages needs both results to read a report into button usages, a hat and axis values.
 * HidUsageStateToPadState then maps those to the common pad state by pad kind. Broken descriptions
 * must end in an error, while short reports may still be read in part.
 */
#include "core/input/HidPadReports.h"
#include "core/input/HidReportDescription.h"

#include "tests/support/input/HidDescriptionWriter.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FGamepadDescriptionOptions;

// Records a failed parse and goes on with an empty description, so that a test never dereferences
// a missing value.
FHidReportDescription Parse(const FBytes& bytes)
{
    auto parsed = ParseHidReportDescription(bytes);
    EXPECT_TRUE(parsed.HasValue()) << parsed.ErrorText();
    return parsed ? *parsed : FHidReportDescription{};
}

// Pairs a parsed description with its value caps. The order of the two members matters: Caps is
// computed from Description, and members are initialised in the order they are declared.
struct FReadPad
{
    FHidReportDescription Description;
    std::vector<FHidValueCap> Caps;

    explicit FReadPad(const FGamepadDescriptionOptions& options)
        : Description(Parse(Support::WriteGamepadDescription(options))), Caps(ReadHidValueCaps(Description))
    {
    }
    std::optional<FHidUsageState> Read(const FBytes& report) const
    {
        FHidUsageState state;
        if (!ReadHidUsages(report, Description, Caps, state))
            return std::nullopt;
        return state;
    }
};

TEST(HidReportDescriptionTest, LaysOutAGamepadsReports)
{
    for (const std::uint32_t id : {0u, 3u})
    {
        FGamepadDescriptionOptions options;
        options.ReportId = id;
        options.OutputBytes = 31;
        const FHidReportDescription d = Parse(Support::WriteGamepadDescription(options));
        EXPECT_TRUE(d.IsGamepad());
        EXPECT_EQ(d.NumberedReports, id != 0);
        // 12 buttons and 4 padding bits, a hat and 4 bits, four 8-bit axes: 7 bytes, plus the id byte
        // whether the reports are numbered or not.
        EXPECT_EQ(d.InputReportLength, 8u);
        // 31 bytes of output plus the id byte. A report type with no fields has length 0, not 1,
        // as the feature length shows.
        EXPECT_EQ(d.OutputReportLength, 32u);
        EXPECT_EQ(d.FeatureReportLength, 0u);
        EXPECT_EQ(d.MaxButtonUsages, 12u);
        ASSERT_EQ(d.Collections.size(), 2u);
        EXPECT_EQ(d.Collections[1].Parent, 0);
        const std::vector<FHidValueCap> caps = ReadHidValueCaps(d);
        // The fields are usage, collection index, logical minimum and maximum, and bit size. The
        // 12 buttons are not among the caps.
        ASSERT_EQ(caps.size(), 5u);
        EXPECT_EQ(caps[0], (FHidValueCap{0x39, 0, 0, 7, 4}));   // the hat, in the top collection
        EXPECT_EQ(caps[1], (FHidValueCap{0x30, 1, 0, 255, 8})); // X, in the physical collection
        EXPECT_EQ(caps[4].Usage, 0x35);
    }
    FGamepadDescriptionOptions joystick;
    joystick.ApplicationUsage = 4;
    EXPECT_TRUE(Parse(Support::WriteGamepadDescription(joystick)).IsGamepad());
    FGamepadDescriptionOptions mouse;
    mouse.ApplicationUsage = 2;
    EXPECT_FALSE(Parse(Support::WriteGamepadDescription(mouse)).IsGamepad());
}

TEST(HidReportDescriptionTest, ReadsButtonsHatAndAxes)
{
    const FReadPad pad{FGamepadDescriptionOptions{}};
    // The button mask has bits 0, 2 and 11 set and usages count from 1, hence 1, 3 and 12.
    const auto state = pad.Read(Support::WriteGamepadReport({}, 0b1000'0000'0101, 2, {0, 255, 128, 64}));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Buttons, (std::vector<std::uint16_t>{1, 3, 12}));
    EXPECT_TRUE(state->HatPresent);
    EXPECT_EQ(state->Hat, 2);
    EXPECT_EQ(state->Values[0], -1.0f);
    EXPECT_EQ(state->Values[1], 1.0f);
    // The range 0 to 255 has no whole middle: 2 * 128 / 255 - 1 is 1/255, slightly off zero.
    EXPECT_NEAR(state->Values[2], 1.0f / 255, 1e-6);
    // Values is indexed by usage, counted from 0x30: 3 is Rx, which this pad lacks, and 5 is Rz.
    EXPECT_FALSE(state->ValuePresent[3]);
    EXPECT_TRUE(state->ValuePresent[5]);

    const FHidPadState padState = HidUsageStateToPadState(EHidPadKind::Generic, *state);
    // Usage 1 is face left, 3 face right, 12 the right stick press; hat 2 is right.
    EXPECT_EQ(padState.Buttons,
              HidButtons::FaceLeft | HidButtons::FaceRight | HidButtons::RightThumb | HidButtons::DPadRight);
    EXPECT_EQ(padState.LeftX, -1.0f);
    EXPECT_EQ(padState.LeftY, -1.0f); // Y down is negative
    EXPECT_NEAR(padState.RightX, 1.0f / 255, 1e-6);
}

// The hat's logical range decides its directions; anything outside it is the null state.
TEST(HidReportDescriptionTest, ReadsHatsOfFourAndEightDirections)
{
    struct FCase
    {
        int Maximum;
        std::uint32_t Raw;
        bool Present;
        std::uint8_t Direction;
    };
    // Directions are in eighths of a turn whatever the hat's range, so four-way values are
    // doubled: raw 3 of a 0 to 3 hat becomes 6, left.
    const FCase cases[] = {
        {7, 0, true, 0},   {7, 5, true, 5},  {7, 7, true, 7},  {7, 8, false, 0},
        {7, 15, false, 0}, {3, 0, true, 0},  {3, 1, true, 2},  {3, 2, true, 4},
        {3, 3, true, 6},   {3, 4, false, 0}, {5, 1, false, 0}, // a hat of six values is not one this reads
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "maximum " << c.Maximum << " raw " << c.Raw);
        FGamepadDescriptionOptions options;
        options.HatMaximum = c.Maximum;
        const FReadPad pad(options);
        const auto state = pad.Read(Support::WriteGamepadReport(options, 0, c.Raw, {128, 128, 128, 128}));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->HatPresent, c.Present);
        if (c.Present)
        {
            EXPECT_EQ(state->Hat, c.Direction);
        }
    }
}

TEST(HidReportDescriptionTest, ReadsAxesOverTheirLogicalRanges)
{
    struct FCase
    {
        const char* Name;
        int Bits;
        std::int64_t Minimum, Maximum;
        std::int64_t Raw;
        float Value;
    };
    // The value is 2 * (raw - min) / (max - min) - 1, held within -1 to 1: 5000 over 0 to 1000
    // ends at 1. With a negative minimum the raw bits are signed, so 0x81 is -127. For an invalid
    // range, 0 up to the largest number the bits can hold is used: 255 for 8 bits, 4294967295 for
    // 32.
    const FCase cases[] = {
        {"8-bit 0..255, low", 8, 0, 255, 0, -1.0f},
        {"8-bit signed, centre", 8, -127, 127, 0, 0.0f},
        {"8-bit signed, -127", 8, -127, 127, 0x81, -1.0f},
        {"8-bit signed, +127", 8, -127, 127, 127, 1.0f},
        // Logical maximum 255 written in one byte reads as -1: min >= max, so the bit size decides.
        {"8-bit, invalid range, 0", 8, 0, -1, 0, -1.0f},
        {"8-bit, invalid range, 255", 8, 0, -1, 255, 1.0f},
        {"16-bit signed", 16, -32768, 32767, 0x8000, -1.0f},
        {"16-bit signed, top", 16, -32768, 32767, 32767, 1.0f},
        {"16-bit, beyond the range", 16, 0, 1000, 5000, 1.0f},
        // A range as wide as 32 bits: the differences need 64 bits.
        {"32-bit signed, whole span, low", 32, -2147483647 - 1, 2147483647, 0x80000000, -1.0f},
        {"32-bit signed, whole span, high", 32, -2147483647 - 1, 2147483647, 0x7FFFFFFF, 1.0f},
        {"32-bit signed, whole span, centre", 32, -2147483647 - 1, 2147483647, 0, 0.0f},
        {"32-bit, min >= max", 32, 5, 5, 0xFFFFFFFF, 1.0f},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGamepadDescriptionOptions options;
        options.AxisBits = c.Bits;
        options.AxisMinimum = c.Minimum;
        options.AxisMaximum = c.Maximum;
        options.HatMaximum = 0;
        const FReadPad pad(options);
        const auto state = pad.Read(Support::WriteGamepadReport(options, 0, 0, {c.Raw, c.Raw, c.Raw, c.Raw}));
        ASSERT_TRUE(state);
        ASSERT_TRUE(state->ValuePresent[0]);
        EXPECT_NEAR(state->Values[0], c.Value, 1e-6);
    }
}

TEST(HidReportDescriptionTest, TheRightStickComesFromZAndRzOrElseRxAndRy)
{
    FGamepadDescriptionOptions zrz;
    const FReadPad first(zrz);
    const FHidPadState a = HidUsageStateToPadState(
        EHidPadKind::Generic, *first.Read(Support::WriteGamepadReport(zrz, 0, 8, {128, 128, 255, 0})));
    EXPECT_EQ(a.RightX, 1.0f);
    EXPECT_EQ(a.RightY, 1.0f);
    FGamepadDescriptionOptions rxry;
    rxry.RightStickOnRxRy = true;
    const FReadPad second(rxry);
    const FHidPadState b = HidUsageStateToPadState(
        EHidPadKind::Generic, *second.Read(Support::WriteGamepadReport(rxry, 0, 8, {128, 128, 0, 255})));
    EXPECT_EQ(b.RightX, -1.0f);
    EXPECT_EQ(b.RightY, -1.0f);
    EXPECT_EQ(b.Buttons, 0u); // hat 8 is none
}

TEST(HidReportDescriptionTest, MapsTheButtonsOfEachKind)
{
    FHidUsageState usages;
    usages.Buttons = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const FHidPadState generic = HidUsageStateToPadState(EHidPadKind::Generic, usages);
    // Trigger buttons come out as full axes and not as bits in Buttons, since ButtonWordOf derives
    // the trigger bits from the axes.
    EXPECT_EQ(generic.Buttons, 0x3FFu & ~(HidButtons::LeftTrigger | HidButtons::RightTrigger));
    EXPECT_EQ(generic.LeftTrigger, 1.0f);
    EXPECT_EQ(generic.RightTrigger, 1.0f);

    usages.Buttons = {1, 2, 3, 4};
    EXPECT_EQ(HidUsageStateToPadState(EHidPadKind::PlayStationClassic, usages).Buttons,
              HidButtons::FaceTop | HidButtons::FaceRight | HidButtons::FaceBottom | HidButtons::FaceLeft);
    usages.Buttons = {5, 9, 10, 11};
    const FHidPadState classic = HidUsageStateToPadState(EHidPadKind::PlayStationClassic, usages);
    EXPECT_EQ(classic.LeftTrigger, 1.0f);
    EXPECT_EQ(classic.Buttons, HidButtons::SpecialLeft | HidButtons::SpecialRight);

    // The classic pad's d-pad is its X and Y values; it has no sticks.
    usages.Buttons.clear();
    // X at -1 is left; Y grows downwards, so 1 is down. LeftX has to stay 0, or one push would
    // count both as d-pad and as stick.
    usages.Values = {-1.0f, 1.0f, 0, 0, 0, 0};
    usages.ValuePresent = {true, true, false, false, false, false};
    const FHidPadState dpad = HidUsageStateToPadState(EHidPadKind::PlayStationClassic, usages);
    EXPECT_EQ(dpad.Buttons, HidButtons::DPadLeft | HidButtons::DPadDown);
    EXPECT_EQ(dpad.LeftX, 0.0f);
}

TEST(HidReportDescriptionTest, ReadsOnlyReportsOfItsOwnIdsAndLengths)
{
    FGamepadDescriptionOptions options;
    options.ReportId = 1;
    const FReadPad pad(options);
    FBytes report = Support::WriteGamepadReport(options, 1, 0, {0, 0, 0, 0});
    EXPECT_TRUE(pad.Read(report));
    report[0] = 2; // no such report
    EXPECT_FALSE(pad.Read(report));
    report[0] = 1;
    // Three bytes hold the id and the 16 bits of buttons and padding. A field whose bits lie past
    // the end is left absent, and the report still counts as read.
    report.resize(3); // buttons and hat only: the axes do not fit
    const auto partial = pad.Read(report);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->Buttons, (std::vector<std::uint16_t>{1}));
    EXPECT_FALSE(partial->ValuePresent[0]);
    // With the id alone no field fits, and then the report is refused.
    EXPECT_FALSE(pad.Read(FBytes{1}));
    EXPECT_FALSE(pad.Read(FBytes{}));
}

TEST(HidReportDescriptionTest, ReadsButtonArraysAndUsageRangesOverSeveralItems)
{
    // Two buttons held at once through an array of usage indices; then an item with single usages.
    Support::FHidDescriptionWriter w;
    w.UsagePage(1).Usage(5).Collection(1);
    // In an array each slot holds the number of a held button, not one bit per button. Logical and
    // usage minimum are both 1 here, so a slot value of 3 means usage 3.
    w.UsagePage(9).UsageMinimum(1).UsageMaximum(8).LogicalMinimum(1).LogicalMaximum(8);
    w.ReportSize(8).ReportCount(2).Input(Support::HidData); // an array
    w.UsagePage(1).Usage(0x31).Usage(0x30).LogicalMinimum(0).LogicalMaximum(255).ReportCount(2).Input(
        Support::HidVariable);
    w.EndCollection();
    const FHidReportDescription d = Parse(w.Bytes());
    EXPECT_EQ(d.MaxButtonUsages, 2u);
    const auto caps = ReadHidValueCaps(d);
    FHidUsageState state;
    // The first byte is the id's place, 0 when reports are not numbered. 3 and 8 fill the two
    // slots; 255 goes to Y and 0 to X, in the order of the usages.
    ASSERT_TRUE(ReadHidUsages(FBytes{0, 3, 8, 255, 0}, d, caps, state));
    EXPECT_EQ(state.Buttons, (std::vector<std::uint16_t>{3, 8}));
    EXPECT_EQ(state.Values[1], 1.0f); // Y came first
    EXPECT_EQ(state.Values[0], -1.0f);
    ASSERT_TRUE(ReadHidUsages(FBytes{0, 0, 9, 0, 0}, d, caps, state)); // 0 and 9: outside, none held
    EXPECT_TRUE(state.Buttons.empty());
}

TEST(HidReportDescriptionTest, KeepsGlobalsAcrossPushAndPopAndPassesLongItems)
{
    Support::FHidDescriptionWriter w;
    w.UsagePage(1).Usage(4).Collection(1).ReportSize(8).LogicalMinimum(0).LogicalMaximum(255);
    // The push saves size 8 and maximum 255 and the pop brings them back, so 16 bits and 1000
    // apply to X alone. The count set in between is undone too, so the next item sets its own.
    w.Push().ReportSize(16).LogicalMaximum(1000).Usage(0x30).ReportCount(1).Input(Support::HidVariable).Pop();
    // 0xFE marks a long item and the next byte counts its data, two here, after the tag: all five
    // bytes must be stepped over, or the next item would be read from the wrong place.
    w.Raw({0xFE, 0x02, 0x10, 0xAA, 0xBB}); // a long item
    w.Usage(0x31).ReportCount(1).Input(Support::HidVariable).EndCollection();
    const FHidReportDescription d = Parse(w.Bytes());
    const auto caps = ReadHidValueCaps(d);
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0], (FHidValueCap{0x30, 0, 0, 1000, 16}));
    EXPECT_EQ(caps[1], (FHidValueCap{0x31, 0, 0, 255, 8}));
    EXPECT_EQ(d.InputReportLength, 4u);
}

TEST(HidReportDescriptionTest, RefusesBrokenDescriptions)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        const char* Error;
    };
    Support::FHidDescriptionWriter tooLong;
    // The field size is within the 256 bits allowed; the total of 255000 bits exceeds 16384 * 8 =
    // 131072.
    tooLong.ReportSize(255).ReportCount(1000).Input(Support::HidVariable);
    Support::FHidDescriptionWriter deep;
    for (int i = 0; i < 70; ++i)
        deep.Collection(0);
    // Each push is one byte, so the 33rd, the first past the limit of 32, lies at byte 32.
    Support::FHidDescriptionWriter pushes;
    for (int i = 0; i < 40; ++i)
        pushes.Push();
    // The low two bits of a short item's first byte give its data size, with 3 meaning four bytes:
    // 0x05 wants one byte, 0x27 four. 0x76 carries 0x0101, which is 257.
    const FCase cases[] = {
        {"an item cut short", {0x05}, "hid report description: item at byte 0 needs 1 bytes, 0 remain"},
        {"a four-byte item cut short", {0x27, 0xFF, 0xFF}, "item at byte 0 needs 4 bytes, 2 remain"},
        {"a long item cut short", {0xFE, 0x08, 0x00, 0x01}, "long item at byte 0 needs 8 bytes, 1 remain"},
        {"report id 0", {0x85, 0x00}, "report id 0 at byte 0 is outside 1 to 255"},
        {"an end without a collection", {0xC0}, "end of collection at byte 0 closes none"},
        {"a pop without a push", {0xB4}, "pop at byte 0 without a push"},
        {"a report size past 256 bits", {0x76, 0x01, 0x01}, "report size 257 at byte 0 is above 256 bits"},
        {"a report past 16384 bytes", tooLong.Bytes(), "report 0 of 255000 bits is longer than 16384 bytes"},
        {"collections too deep", deep.Bytes(), "collections nest deeper than 64"},
        {"too many pushes", pushes.Bytes(), "more than 32 pushes at byte 32"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const auto parsed = ParseHidReportDescription(c.Bytes);
        ASSERT_TRUE(parsed.HasError());
        // Only part of the text is compared: the first row includes the leading words, the others
        // leave them out.
        EXPECT_NE(parsed.ErrorText().find(c.Error), std::string_view::npos) << parsed.ErrorText();
    }
    // An empty description, and collections left open, describe nothing wrong.
    EXPECT_TRUE(ParseHidReportDescription(FBytes{}).HasValue());
    EXPECT_TRUE(ParseHidReportDescription(FBytes{0xA1, 0x01}).HasValue());
}

} // namespace
} // namespace Varnoth
