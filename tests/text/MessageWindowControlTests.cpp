// The sixteen controls in a window, the insertions and the numbers.

#include "core/text/MessageWindow.h"

#include "core/text/MessageCodec.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::EncodeText;

// The glyphs a window types until it waits or stops showing its page, at most `frames` updates.
std::string TypeAll(FMessageWindow& window, FMessageContext& context, int frames = 200)
{
    // A pause from {wait} reports no wait kind, so the loop runs on through it. The frame limit is
    // what stops a text that never ends.
    std::string typed;
    for (int frame = 0; frame < frames; ++frame)
    {
        window.Update(context);
        typed += Support::GlyphText(window.NewGlyphs);
        // Tested after the glyphs are gathered: at instant speed the update that types them can
        // also reach the end wait, and testing first would lose them.
        if (window.WaitKind() != 0 || (window.Flags & WindowShown) == 0)
            break;
    }
    return typed;
}

// One text, the glyphs it must type and the state its controls read. By default there are names
// and tables, item code 0 and four zero numbers, so a row gives a later field only when its
// control depends on it.
struct FControlCase
{
    const char* Name;
    std::string Text;
    std::string Typed;
    // The high byte picks the kind and the low byte the entry: 0x0105 is a weapon and types t23m5,
    // while 0x0905 is of no kind and types nothing.
    std::int16_t ItemCode = 0;
    // The low two bits of a control's argument pick the entry: {number 05} reads entry 5 & 3 = 1,
    // which is 7 in the row with {0, 7}.
    std::array<std::int32_t, 4> Numbers{};
    bool WithNames = true;
    bool WithTables = true;
};

// Each row has a window and a context of its own. {button 0B} shows how an argument is cut down:
// 0B & 7 = 3, entry 3 of ButtonNames is 5, and the text is t49m5. {digits} and {signed} add the
// digit to the two-byte code FE10, so 907 becomes FE19, FE10, FE17.
TEST(MessageWindowControls, InsertNamesItemsAndNumbers)
{
    // Its magnitude 2147483648 does not fit a signed 32-bit value, so plain negation would
    // overflow; the row expects all ten digits after the minus.
    constexpr std::int32_t mostNegative = std::numeric_limits<std::int32_t>::min();
    // Nesting decides whether the outer text goes on. A message without insertions comes back to
    // it, so x{table 05 01}y types xcy. In {table 05 00} the inner c comes back to the message for
    // b, but that message's end then ends the whole text and y is missing. {table 05 06}! loses
    // its ! the same way.
    const std::vector<FControlCase> cases = {
        {"{table}", "x{table 05 01}y", "xcy"},
        {"{table} of a message out of range inserts nothing", "x{table 05 63}y", "xy"},
        {"{table} of a table out of range inserts nothing", "x{table C8 01}y", "xy"},
        {"{item} of an item", "x{item}y", "xt22m3y", 0x0003},
        {"{item} of a weapon", "x{item}y", "xt23m5y", 0x0105},
        {"{item} of an accessory", "x{item}y", "xt17m5y", 0x0205},
        {"{item} of a gear part", "x{item}y", "xt51m5y", 0x0305},
        {"{item} of the other gear part", "x{item}y", "xt50m5y", 0x0405},
        {"{item} of no kind inserts nothing", "x{item}y", "xy", 0x0905},
        {"{item} with the high bit set", "x{item}y", "xy", static_cast<std::int16_t>(0x8001)},
        {"{name} below 0x80", "[{name 02}]", "[Elly]"},
        {"{name} mapped", "[{name 81}]", "[Fei]"},
        {"{name} mapped to no one", "[{name 85}]", "[t26m0]"},
        {"{name} of a number the owner does not know", "[{name 07}]", "[]"},
        {"{name} without names", "[{name 02}]", "[]", 0, {}, false},
        {"{name} FF without names is no one", "[{name FF}]", "[t26m0]", 0, {}, false},
        {"{weapon}", "x{weapon 04}y", "xt23m4y"},
        {"{table24}", "x{table24 01}y", "xt24m1y"},
        {"{table25}", "x{table25 06}y", "xt25m6y"},
        {"{button} by the owner's order", "x{button 03}y", "xt49m5y"},
        {"{button} takes the argument's low three bits", "x{button 0B}y", "xt49m5y"},
        {"{number} 0", "{number 00}", "0"},
        {"{number} 1234", "{number 00}", "1234", 0, {1234}},
        {"{number} -1 as unsigned", "{number 00}", "4294967295", 0, {-1}},
        {"{number} takes the argument's low two bits", "{number 05}", "7", 0, {0, 7}},
        {"{digits} in the second digit set", "{digits 02}", "{FE19}{FE10}{FE17}", 0, {0, 0, 907}},
        {"{signed} -5", "{signed 00}", "-{FE15}", 0, {-5}},
        {"{signed} 12", "{signed 03}", "+{FE11}{FE12}", 0, {0, 0, 0, 12}},
        {"{signed} 0", "{signed 00}", "+{FE10}"},
        {"{signed} of the most negative value",
         "{signed 00}",
         "-{FE12}{FE11}{FE14}{FE17}{FE14}{FE18}{FE13}{FE16}{FE14}{FE18}",
         0,
         {mostNegative}},
        {"{number} without tables inserts nothing", "x{number 00}y", "xy", 0, {42}, true, false},
        {"{mark} types its argument", "x{mark 41}y", "xey"},
        {"{wait} goes on after the pause", "x{wait 03}y", "xy"},
        {"{speed}", "x{speed 02}yz{speed 00}w", "xyzw"},
        {"a control from 16 on is stepped over", "x{x10}y{x7F}z", "xyz"},
        {"an inserted text inside an inserted text ends the whole text", "x{table 05 00}y", "xacb"},
        {"a message that inserts itself ends", "x{table 05 02}y", "x"},
        {"two messages that insert each other end", "x{table 05 03}y", "x"},
        {"insertions inside an inserted message", "{table 05 06}!", "0Elly+{FE10}"},
    };
    for (const FControlCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FFakeMessageNames names;
        names.Names = {{2, "Elly"}, {3, "Fei"}};
        names.Mapping = {{0x81, 3}};
        FMessageContext context;
        context.Font = &Support::WindowFont();
        context.Tables = c.WithTables ? &Support::InsertionTables() : nullptr;
        context.Names = c.WithNames ? &names : nullptr;
        context.ButtonNames = {0, 1, 2, 5, 4, 3, 6, 7};
        context.TextSpeed = TextSpeedInstant;
        FMessageWindow window(255, 4);
        window.ItemCode = c.ItemCode;
        window.Numbers = c.Numbers;
        window.QueueText(EncodeText(c.Text));
        EXPECT_EQ(TypeAll(window, context), c.Typed);
        // TypeAll also returns when its 200 frames run out, with the wait kind still 0, so this
        // check tells a finished text from a stuck one.
        EXPECT_EQ(window.WaitKind(), WindowStopEnd);
    }
}

TEST(MessageWindowControls, MarkAndTheTimingFields)
{
    FMessageContext context;
    FMessageWindow window(41, 2);
    window.QueueText(EncodeText("{speed 04}{mark 41}{delay 03}A{close 02}"));
    window.Update(context);
    EXPECT_EQ(Support::DescribeUpdate(window), "e new clear");
    EXPECT_EQ(window.Mark, 0x41);
    EXPECT_EQ(window.Speed, 1); // {delay} saved the speed of {speed 04} and types one glyph a step
    EXPECT_EQ(window.SavedSpeed, 4);
    EXPECT_EQ(window.SkipInterval, 3);
    EXPECT_EQ(window.SkipCountdown, 3);
    EXPECT_TRUE(window.FixedSpeed);
    // Three updates skipped, then "A"; three more, then {close 02}.
    EXPECT_EQ(TypeAll(window, context, 8), "A");
    EXPECT_EQ(window.EndPending, 1);
    EXPECT_EQ(window.Delay, 1);
    // The close delay runs out, three updates are skipped, the page ends, and the next page takes the
    // saved speed back.
    window.QueueText(EncodeText("B"));
    for (int i = 0; i < 5; ++i)
        window.Update(context);
    EXPECT_EQ(window.Flags & WindowShown, 0);
    window.Update(context);
    EXPECT_TRUE(window.EventPageTaken);
    // There is one saved speed. {speed 04} put the window's first speed 1 there, {delay} replaced
    // it with 4, and so the next page starts at 4 and not at 1.
    EXPECT_EQ(window.Speed, 4);
    EXPECT_EQ(window.SavedSpeed, 0);
    EXPECT_FALSE(window.FixedSpeed);
}

// The argument 3C is 60, and the update that reads {auto} already takes 1 off, which leaves 59.
// With no confirm the page ends when the delay runs out; the confirm made here cancels that end
// and lets the rest of the text type.
TEST(MessageWindowControls, AutoEndsAtTheConfirmWithItsDelay)
{
    FMessageContext context;
    FMessageWindow window(41, 2);
    window.QueueText(EncodeText("A{auto 3C}B"));
    window.Update(context);
    window.Update(context);
    EXPECT_EQ(window.Flags & WindowAutoEnd, WindowAutoEnd);
    EXPECT_EQ(window.Delay, 59);
    EXPECT_EQ(window.WaitKind(), 0);
    window.Acknowledge(); // nothing while the delay runs
    EXPECT_EQ(window.Flags & WindowShown, WindowShown);
    // Unlike Acknowledge, this confirm works during the delay. It drops the delay, the pending end
    // and the auto bit together; with the end still pending, the page would close instead of
    // typing B.
    window.ClearEdgeFlags();
    EXPECT_EQ(window.Delay, 0);
    EXPECT_EQ(window.EndPending, 0);
    EXPECT_EQ(window.Flags & WindowAutoEnd, 0);
    window.Update(context);
    EXPECT_EQ(Support::DescribeUpdate(window), "B");
}

TEST(MessageWindowControls, TheTextIsNeverReadPastItsEnd)
{
    // Controls cut short by the end of a page, with no end byte: every missing byte reads 0.
    const std::vector<FBytes> pages = {
        {0x0F},       {0x0F, 0x00}, {0x0F, 0x01}, {0x0F, 0x03, 0x05}, {0x0F, 0x05},
        {0x0F, 0x0B}, {0x0F, 0x0C}, {0x0F, 0x0D}, {0x0F, 0x0E},       {0x0F, 0x0F},
        {0x0F, 0x20}, {0x02},       {0x22, 0x01},
    };
    FMessageContext context;
    context.Tables = &Support::InsertionTables();
    for (const std::uint8_t speed : {TextSpeedNormal, TextSpeedInstant})
        for (const FBytes& page : pages)
        {
            SCOPED_TRACE(testing::Message() << "page of " << page.size() << " bytes at speed " << int{speed});
            context.TextSpeed = speed;
            FMessageWindow window(41, 2);
            window.QueueText(page);
            for (int frame = 0; frame < 40; ++frame)
            {
                // Confirming whatever waits lets the page run on, so within 40 updates it must
                // reach its end and stop being shown.
                if (window.WaitKind() != 0)
                    window.ClearEdgeFlags();
                window.Update(context);
            }
            EXPECT_EQ(window.Flags & WindowShown, 0);
        }
}

TEST(MessageWindowControls, AMessageThatInsertsItselfAfterAGlyphTypesOnButEveryUpdateReturns)
{
    // No font is set, so a glyph is 3 wide: 13 take 39 of the 41 units, and a fourteenth would
    // reach 42.
    FMessageContext context;
    context.Tables = &Support::InsertionTables();
    // 13 glyphs fit a line. At normal speed one a frame, a line break costing a frame and a glyph that
    // does not fit another; instantly, both lines at once and the third at the normal speed's scroll.
    const std::pair<std::uint8_t, std::size_t> cases[] = {{TextSpeedNormal, 28}, {TextSpeedInstant, 39}};
    for (const auto& [speed, expected] : cases)
    {
        SCOPED_TRACE(int{speed});
        context.TextSpeed = speed;
        FMessageWindow window(41, 2);
        window.QueueText(EncodeText("{table 05 05}"));
        std::size_t typed = 0;
        for (int frame = 0; frame < 30; ++frame)
        {
            window.Update(context);
            EXPECT_EQ(window.WaitKind(), 0);
            // One glyph a step, at most 257 steps an update.
            EXPECT_LE(window.NewGlyphs.size(), 257u);
            typed += window.NewGlyphs.size();
        }
        // Normal speed types in 28 of the 30 frames; the other two go to the line changes after 13
        // and 26 glyphs. Instant speed fills three lines of 13, which makes 39.
        EXPECT_EQ(typed, expected);
    }
}

TEST(MessageWindowControls, TextsThatInsertThemselvesWithoutAGlyphEnd)
{
    // Past MaxInsertionsWithoutGlyph insertions since the last glyph a control inserts nothing, however
    // many units and steps the insertions took: the text comes back to its outer text and ends.
    struct FCase
    {
        const char* Name;
        std::string Text;
        const FMessageTableSet& Tables;
        // No row expects the y: once the limit is passed, the text ends without typing what
        // follows the control.
        std::string Typed;
    };
    const FCase cases[] = {
        {"{item} uses a unit at every turn", "x{item}y", Support::InsertionTables(), "x"},
        {"a control of no meaning uses a unit at every turn", "x{table 00 02}y", Support::LoopingTables(),
         "x"},
        {"a line break ends the step at every turn", "x{table 00 03}y", Support::LoopingTables(), "x"},
    };
    for (const FCase& c : cases)
        for (const std::uint8_t speed : {TextSpeedNormal, TextSpeedInstant})
        {
            SCOPED_TRACE(testing::Message() << c.Name << " at text speed " << int{speed});
            FMessageContext context;
            context.Tables = &c.Tables;
            context.TextSpeed = speed;
            FMessageWindow window(41, 2);
            window.QueueText(EncodeText(c.Text));
            EXPECT_EQ(TypeAll(window, context), c.Typed);
            EXPECT_EQ(window.WaitKind(), WindowStopEnd);
        }
}

TEST(MessageWindowControls, CraftedTextsReadAtMostTheBoundOfAStepAndOfAnUpdate)
{
    // {speed FF} in a text that inserts itself adds units faster than the glyphs use them, and a
    // proportional line takes every glyph of a step: the step ends at its bound of reads.
    FMessageContext context;
    context.Font = &Support::ProportionalWindowFont();
    context.Tables = &Support::LoopingTables();
    FMessageWindow layout(41, 1);
    layout.LayOutText(context, EncodeText("z{speed FF}z{table 00 00}"), 100);
    // The exact value shows that the bound stopped the layout; a smaller count would mean that
    // something else, such as the limit of 100, had ended it first.
    EXPECT_EQ(layout.Reads, std::uint64_t{MaxReadsPerStep});

    // Pages that never wait, each update of them at every text speed and with the fast bit.
    const std::pair<std::string, const FMessageTableSet*> pages[] = {
        {"{table 00 00}", &Support::LoopingTables()},
        {"{table 00 01}", &Support::LoopingTables()},
        {"{table 05 05}", &Support::InsertionTables()},
    };
    for (const auto& [text, tables] : pages)
        for (const std::uint8_t speed :
             {TextSpeedNormal, TextSpeedDouble, TextSpeedQuadruple, TextSpeedInstant})
        {
            SCOPED_TRACE(testing::Message() << text << " at text speed " << int{speed});
            context.Tables = tables;
            context.TextSpeed = speed;
            FMessageWindow window(41, 2);
            window.Speed = 255;
            window.QueueText(EncodeText(text));
            // Instant speed can run several steps an update. One whole step is added because a
            // step begun just under the update's bound may still read up to its own.
            const auto mostReads = static_cast<std::uint64_t>(
                speed == TextSpeedInstant ? MaxReadsPerUpdate + MaxReadsPerStep : MaxReadsPerStep);
            for (int frame = 0; frame < 40; ++frame)
            {
                if (window.WaitKind() != 0)
                    window.ClearEdgeFlags();
                // Set again before every update, because an update clears the bit.
                window.Flags |= WindowFast;
                const std::uint64_t before = window.Reads;
                window.Update(context);
                EXPECT_LE(window.Reads - before, mostReads);
            }
            // Still shown after 40 updates: the bound cuts an update short without ending the
            // text.
            EXPECT_NE(window.Flags & WindowShown, 0);
        }
}

// The third argument moves the digits: 0 writes plain ones and 16 the two-byte set, so -7 taken as
// signed becomes a minus and FE17.
TEST(MessageWindowControls, FormatNumberWritesTheContextsNumberText)
{
    FMessageContext context;
    context.Tables = &Support::InsertionTables();
    FMessageWindow::FormatNumber(context, 305, 0, false);
    EXPECT_EQ(context.NumberText, EncodeText("305"));
    FMessageWindow::FormatNumber(context, -7, 16, true);
    EXPECT_EQ(context.NumberText, EncodeText("-{FE17}"));
    context.Tables = nullptr;
    FMessageWindow::FormatNumber(context, 305, 0, false);
    // A lone 0 byte replaces the text of the call before, so the old digits cannot be inserted
    // again.
    EXPECT_EQ(context.NumberText, FBytes{0x00});
}

// Two windows of one context, updated in turn for ten frames: what each typed.
std::pair<std::string, std::string> TypeSideBySide(FMessageWindow& first, std::string_view firstText,
                                                   FMessageWindow& second, std::string_view secondText,
                                                   FMessageContext& context)
{
    // The updates alternate, so a text kept only in the shared context would be overwritten while
    // its window is still typing it. Ten frames are more than the longest text used here needs.
    first.QueueText(EncodeText(firstText));
    second.QueueText(EncodeText(secondText));
    std::pair<std::string, std::string> typed;
    for (int frame = 0; frame < 10; ++frame)
    {
        first.Update(context);
        typed.first += Support::GlyphText(first.NewGlyphs);
        second.Update(context);
        typed.second += Support::GlyphText(second.NewGlyphs);
    }
    return typed;
}

TEST(MessageWindowControls, TwoWindowsTypeTheirOwnNumbersFromOneContext)
{
    FMessageContext context;
    context.Tables = &Support::InsertionTables();
    FMessageWindow first(41, 1);
    FMessageWindow second(41, 1);
    first.Numbers[0] = 111;
    second.Numbers[0] = 222222;
    EXPECT_EQ(TypeSideBySide(first, "{number 00}", second, "{number 00}", context),
              (std::pair<std::string, std::string>{"111", "222222"}));
}

TEST(MessageWindowControls, TwoWindowsTypeTheirOwnNamesFromOneNameSource)
{
    Support::FFakeMessageNames names;
    names.Names = {{1, "Citan"}, {2, "Elly"}};
    FMessageContext context;
    context.Names = &names;
    FMessageWindow first(41, 1);
    FMessageWindow second(41, 1);
    EXPECT_EQ(TypeSideBySide(first, "{name 01}", second, "{name 02}", context),
              (std::pair<std::string, std::string>{"Citan", "Elly"}));
    // One request each, in update order. Citan takes five updates to type, so asking again for
    // each glyph would show up as repeated 1s.
    EXPECT_EQ(names.NameRequests, (std::vector<std::uint8_t>{1, 2}));
}

TEST(MessageWindowControls, AnInsertionUsesNoUnitAndItsEndUsesOne)
{
    // Speed 1: "x" in the first update; the insertion and "c" in the second; its end then uses the
    // third update's unit, and "y" comes in the fourth.
    FMessageContext context;
    context.Tables = &Support::InsertionTables();
    FMessageWindow window(41, 1);
    window.QueueText(EncodeText("x{table 05 01}y"));
    EXPECT_EQ(Support::RunUpdates(window, context, 5),
              (std::vector<std::string>{"x new clear", "c", "-", "y", "- wait:end"}));
    // {item} uses a unit of its own besides.
    FMessageWindow item(41, 1);
    // Kind 0, entry 1 gives t22m1. The second update spends its only unit on {item}, so t comes in
    // the third, where the c above came in the second.
    item.ItemCode = 0x0001;
    item.QueueText(EncodeText("x{item}y"));
    EXPECT_EQ(Support::RunUpdates(item, context, 4),
              (std::vector<std::string>{"x new clear", "-", "t", "2"}));
}

} // namespace
} // namespace Varnoth
