/*
 * Drives message windows one Update at a time and checks what each update types, where it waits
 * and what it leaves in the window's fields. The timeline tests are tables of pages with one
 * expected string an update; ExpectTimeline plays each row in a fresh window and context. The
 * remaining tests build their own windows and look at the cursor, the ring of lines, the flags and
 * the delay between updates. Order matters throughout: a page is queued before the update that
 * takes it, and a wait holds the text until it is confirmed.
 */
#include "core/text/MessageWindow.h"

#include "core/text/MessageCodec.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::EConfirm;
using Support::EncodeText;

// For characters that have a glyph code: the lookup's result is used without a test. Only the Code
// byte is kept, so it serves one-byte glyphs.
std::uint8_t Glyph(char c)
{
    return CharacterToGlyphCode(c)->Code;
}

// A window's timeline, frame by frame, from the text form of its pages.
struct FTimeline
{
    const char* Name;
    std::vector<std::string> Pages;
    std::uint8_t TextSpeed = TextSpeedNormal;
    std::int32_t Width = 41;
    std::int32_t Lines = 3;
    // How waits are answered. Never leaves them standing. With GoOn one update goes to ending the
    // page before another takes the next; with Finish the next page starts in the update right
    // after the wait.
    EConfirm Confirm = EConfirm::Never;
    // One string an update, so the length also sets how many updates run. The glyphs come first,
    // with - for none and / between lines, then the wait or the delay left, then new for a page
    // taken and clear for emptied lines.
    std::vector<std::string> Frames;
    // Null makes each glyph 3 wide. It comes last so that rows without a font can leave it out.
    const FMesFont* Font = nullptr;
};

void ExpectTimeline(const FTimeline& c)
{
    SCOPED_TRACE(c.Name);
    FMessageWindow window(c.Width, c.Lines);
    for (const std::string& page : c.Pages)
        window.QueueText(EncodeText(page));
    FMessageContext context;
    context.Font = c.Font;
    context.TextSpeed = c.TextSpeed;
    EXPECT_EQ(Support::RunUpdates(window, context, static_cast<int>(c.Frames.size()), c.Confirm), c.Frames);
}

// A step has as many units as its speed; a glyph uses one, and so does the end of the page. At
// normal speed ABCDE takes five updates and the end a sixth. At double speed the third update
// types E with one unit and reads the end with the other.
TEST(MessageWindowTimeline, TypesWaitsAndEndsFrameByFrame)
{
    const std::vector<FTimeline> cases = {
        {"five glyphs at normal speed, then the end wait",
         {"ABCDE"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "B", "C", "D", "E", "- wait:end", "- wait:end"}},
        {"twice as fast: two, two and one with the end wait",
         {"ABCDE"},
         TextSpeedDouble,
         41,
         3,
         EConfirm::Never,
         {"AB new clear", "CD", "E wait:end"}},
        {"instant: the page in the update that takes it",
         {"ABCDE"},
         TextSpeedInstant,
         41,
         3,
         EConfirm::Never,
         {"ABCDE wait:end new clear"}},
        {"a confirmed end wait: the next step ends the page, the update after takes the next",
         {"AB", "C"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::GoOn,
         {"A new clear", "B", "- wait:end", "- idle", "C new clear", "- wait:end", "- idle", "- idle"}},
        {"an acknowledged end wait: the next page at once",
         {"AB", "C"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Finish,
         {"A new clear", "B", "- wait:end", "C new clear", "- wait:end", "- idle"}},
        {"a line break costs a step of its own at speed 1",
         {"A\nB\nC"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "-", "B", "-", "C", "- wait:end"}},
        {"a line break ends the step with units left",
         {"AB\nCD"},
         TextSpeedQuadruple,
         41,
         3,
         EConfirm::Never,
         {"AB new clear", "CD wait:end"}},
        {"instant speed types across line breaks",
         {"AB\nCD\nE"},
         TextSpeedInstant,
         41,
         3,
         EConfirm::Never,
         {"AB/CD/E wait:end new clear"}},
        {"{more} waits on the same lines",
         {"A{more}B"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::GoOn,
         {"A new clear", "- wait:more", "B", "- wait:end", "- idle"}},
        {"{page} clears the lines once the wait is consumed; its line break belongs to it",
         {"A{page}\nB"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::GoOn,
         {"A new clear", "- wait:page", "B clear", "- wait:end"}},
        {"{wait 0A}: 9, then 7, 5, 3, 1, 0, and typing the update after",
         {"A{wait 0A}B"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "- delay=9", "- delay=7", "- delay=5", "- delay=3", "- delay=1", "-", "B",
          "- wait:end"}},
        {"{wait 01} runs out in the update that types it",
         {"A{wait 01}B"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "-", "B"}},
        {"{speed 03} to {speed 00}: three a step, then the old speed",
         {"{speed 03}ABCDEFG{speed 00}HIJ"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"ABC new clear", "DEF", "GH", "I", "J", "- wait:end"}},
        {"{speed 00} with no speed saved keeps the speed",
         {"A{speed 00}BC"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "-", "B", "C", "- wait:end"}},
        {"{speed} lasts to the end of the page only",
         {"{speed 02}ABCD", "EF"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::GoOn,
         {"AB new clear", "CD", "- wait:end", "- idle", "E new clear", "F"}},
        {"{delay 02}: a glyph every third update",
         {"{delay 02}ABC"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"- new clear", "-", "-", "A", "-", "-", "B", "-", "-", "C", "-", "-", "- wait:end"}},
        {"{delay 02} at instant speed: the same",
         {"{delay 02}ABC"},
         TextSpeedInstant,
         41,
         3,
         EConfirm::Never,
         {"- new clear", "-", "-", "A", "-", "-", "B", "-", "-", "C", "-", "-", "- wait:end"}},
        {"{delay 02} at four times: the same",
         {"{delay 02}AB"},
         TextSpeedQuadruple,
         41,
         3,
         EConfirm::Never,
         {"- new clear", "-", "-", "A", "-", "-", "B"}},
        {"{close 04}: the page ends by itself, then the next is taken",
         {"A{close 04}", "B"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "- delay=3", "- delay=1", "-", "- idle", "B new clear", "- wait:end"}},
        {"{auto 04}: like {close} when nobody confirms",
         {"A{auto 04}", "B"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "- delay=3", "- delay=1", "-", "- idle", "B new clear"}},
    };
    // The {delay 02} rows agree at three text speeds because the control fixes the step at one
    // glyph after two skipped updates. {close 04} counts 4 - 1 = 3, then 1, then 0; the update
    // after that ends the page, and the next one takes B.
    for (const FTimeline& c : cases)
        ExpectTimeline(c);
}

// A glyph fits while its right edge is not past the width. With the font's 2-wide glyphs A and B
// fill 4 of 5 and C would reach 6; without a font two glyphs fill 6 of 7 and a third would reach
// 9. A glyph too wide for an empty line is typed all the same, or the text could never go on.
TEST(MessageWindowTimeline, LinesFitTheWidthAndScroll)
{
    const std::vector<FTimeline> cases = {
        {"a narrow glyph past a width of 5 waits for the next line",
         {"ABC"},
         TextSpeedQuadruple,
         5,
         3,
         EConfirm::Never,
         {"AB new clear", "C wait:end"},
         &Support::WindowFont()},
        {"without a font every glyph is 3 wide",
         {"ABCD"},
         TextSpeedQuadruple,
         7,
         3,
         EConfirm::Never,
         {"AB new clear", "CD wait:end"}},
        {"the fourth line of a three-line window scrolls",
         {"A\nB\nC\nD"},
         TextSpeedNormal,
         41,
         3,
         EConfirm::Never,
         {"A new clear", "-", "B", "-", "C", "-", "D", "- wait:end"}},
        {"a line break in a window wider than 99 units",
         {"A\nB"},
         TextSpeedInstant,
         255,
         2,
         EConfirm::Never,
         {"A/B wait:end new clear"}},
        {"a glyph wider than the whole window still gets a line of its own",
         {"ABC"},
         TextSpeedNormal,
         1,
         1,
         EConfirm::Never,
         {"A new clear", "B", "C", "- wait:end"}},
    };
    for (const FTimeline& c : cases)
        ExpectTimeline(c);
}

TEST(MessageWindow, AGlyphThatDoesNotFitWaitsWithTheCursorPastTheWidth)
{
    FMessageWindow window(5, 3);
    window.QueueText(EncodeText("ABC"));
    FMessageContext context;
    context.Font = &Support::WindowFont();
    context.TextSpeed = TextSpeedQuadruple;
    window.Update(context);
    EXPECT_EQ(window.CursorX, 6);
    EXPECT_EQ(window.CurrentLine, 0);
    window.Update(context);
    ASSERT_EQ(window.NewGlyphs.size(), 1u);
    EXPECT_EQ(window.NewGlyphs[0].X, 0);
    EXPECT_EQ(window.CurrentLine, 1);
    EXPECT_EQ(window.Lines[1].X, 2);
}

TEST(MessageWindow, ProportionalLinesBreakPastFourTimesTheWidth)
{
    const FMesFont& font = Support::ProportionalWindowFont();
    ASSERT_TRUE(font.IsProportional());
    const std::string text = "ABCDEFGHIJ";
    // Where the line breaks: the first glyph that starts past 4 x 5 pixels.
    std::size_t firstLine = 0;
    // Repeats the window's rule with the font's own widths. Only the start of a glyph is tested,
    // so the last one may run past 20, and x ends as the full width of the line.
    std::int32_t x = 0;
    while (firstLine < text.size() && x <= 20)
        x += font.GlyphWidthClass(FGlyphCode::OneByte(Glyph(text[firstLine++])).FontValue());
    ASSERT_LT(firstLine, text.size());

    FMessageWindow window(5, 3);
    window.QueueText(EncodeText(text));
    FMessageContext context;
    context.Font = &font;
    context.TextSpeed = TextSpeedInstant;
    window.Update(context);
    EXPECT_EQ(window.Lines[0].Glyphs.size(), firstLine);
    EXPECT_EQ(window.Lines[0].X, x);
    ASSERT_FALSE(window.Lines[1].Glyphs.empty());
    EXPECT_EQ(window.Lines[1].Glyphs[0].X, 0);

    // Fixed advance: 8 pixels a one-byte glyph, whatever the widths; three fit before x passes 20.
    FMessageWindow fixed(5, 3);
    fixed.QueueText(EncodeText(text));
    // The first window is not updated again, so this reaches only the new one. Its glyphs start at
    // 0, 8 and 16; the next would start at 24, past 20.
    context.FixedAdvance = 1;
    fixed.Update(context);
    EXPECT_EQ(fixed.Lines[0].Glyphs.size(), 3u);
    EXPECT_EQ(fixed.Lines[0].X, 24);
}

// The lines form a ring. In a three-line window the fourth line overwrites slot 0 and the top
// moves to slot 1; the fifth overwrites slot 1 and the top moves to slot 2. ShownLines lists them
// from the top, whatever slot that is.
TEST(MessageWindow, ScrollsReuseTheTopLineAndShowLinesTopFirst)
{
    FMessageWindow window(41, 3);
    window.QueueText(EncodeText("A\nB\nC\nD\nE"));
    FMessageContext context;
    // Four glyphs and the three line breaks between them take an update each, which makes seven.
    Support::RunUpdates(window, context, 7);
    EXPECT_EQ(window.Flags & WindowRingFull, WindowRingFull);
    EXPECT_EQ(window.TopLine, 1);
    EXPECT_EQ(window.CurrentLine, 0);
    EXPECT_EQ(window.ScrollsThisPage, 1u);
    ASSERT_EQ(window.NewRuns.size(), 1u);
    EXPECT_EQ(window.NewRuns[0].LineId, 3); // line number 3 modulo 4
    EXPECT_EQ(window.NewRuns[0].LineNumber, 3);
    window.Update(context);
    EXPECT_EQ(Support::ShownText(window), "B|C|D");
    Support::RunUpdates(window, context, 2);
    EXPECT_EQ(window.TopLine, 2);
    EXPECT_EQ(window.ScrollsThisPage, 2u);
    window.Update(context);
    EXPECT_EQ(Support::ShownText(window), "C|D|E");
    EXPECT_EQ(window.WaitKind(), WindowStopEnd);
    // Counted round the ring of three from the top line to the current one: 1 - 2 + 3 = 2, one
    // less than the three lines that hold text.
    EXPECT_EQ(window.LinesShown(), 2); // current line 1 before top line 2
    EXPECT_EQ(window.CountGlyphs(), 3);
}

TEST(MessageWindow, RunsAndOrdersOfOneUpdate)
{
    FMessageWindow window(41, 3);
    window.QueueText(EncodeText("{speed 05}AB\nC"));
    FMessageContext context;
    window.Update(context);
    // {speed 05} gives the step five more units and uses one: A and B are typed with 4 and 3 left.
    ASSERT_EQ(window.NewGlyphs.size(), 2u);
    // The last value is the units left after the glyph: the step has 1 + 5 - 1 = 5, so 4 after A
    // and 3 after B. B starts at 3, the width of a glyph without a font.
    EXPECT_EQ(window.NewGlyphs[0], (FTypedGlyph{0, Glyph('A'), 0, 4}));
    EXPECT_EQ(window.NewGlyphs[1], (FTypedGlyph{0, Glyph('B'), 3, 3}));
    ASSERT_EQ(window.NewRuns.size(), 1u);
    EXPECT_EQ(window.NewRuns[0], (FTypedRun{0, 2, 0, 0}));
    window.Update(context);
    ASSERT_EQ(window.NewRuns.size(), 1u);
    // A run gives the first index and the count of its glyphs in NewGlyphs. The index is 0 again
    // because that list starts anew with each update.
    EXPECT_EQ(window.NewRuns[0], (FTypedRun{0, 1, 1, 1}));
    EXPECT_EQ(window.Lines[0].X, 6);
    EXPECT_EQ(window.Lines[1].X, 3);
}

TEST(MessageWindow, TwoByteGlyphsFollowTheFontsLeadByte)
{
    FMessageWindow window(41, 1);
    // With the font, FE and FF each take the next byte with them, so these five bytes give three
    // glyphs.
    window.QueueText(EncodeText("A{FE10}{FF05}"));
    FMessageContext context;
    context.Font = &Support::WindowFont();
    context.TextSpeed = TextSpeedInstant;
    window.Update(context);
    ASSERT_EQ(window.NewGlyphs.size(), 3u);
    EXPECT_EQ(window.NewGlyphs[1].Code(), (FGlyphCode{0xFE, 0x10}));
    EXPECT_EQ(window.NewGlyphs[1].X, 2);
    EXPECT_EQ(window.NewGlyphs[2].Code(), (FGlyphCode{0xFF, 0x05}));
    EXPECT_EQ(window.NewGlyphs[2].X,
              2 + Support::WindowFont().GlyphWidthClass(FGlyphCode{0xFE, 0x10}.FontValue()));

    // Without a font each byte is a glyph of its own.
    FMessageWindow bare(41, 1);
    bare.QueueText(EncodeText("{FE10}"));
    context.Font = nullptr;
    bare.Update(context);
    ASSERT_EQ(bare.NewGlyphs.size(), 2u);
    EXPECT_EQ(bare.NewGlyphs[0].Code(), FGlyphCode::OneByte(0xFE));
    EXPECT_EQ(bare.NewGlyphs[1].X, 3);
}

TEST(MessageWindow, LeadByteAtTheEndOfTheTextReadsZeroAfterIt)
{
    // The page's last byte is a lead byte: the glyph's second byte reads 0 and the typing stays inside.
    FMessageWindow window(41, 1);
    window.QueueText(FBytes{Glyph('A'), 0xFE});
    FMessageContext context;
    context.Font = &Support::WindowFont();
    context.TextSpeed = TextSpeedInstant;
    window.Update(context);
    ASSERT_EQ(window.NewGlyphs.size(), 2u);
    EXPECT_EQ(window.NewGlyphs[1].Code(), (FGlyphCode{0xFE, 0x00}));
    EXPECT_EQ(window.WaitKind(), WindowStopEnd);
}

TEST(MessageWindow, ConstructionAndLineCounts)
{
    struct FCase
    {
        std::int32_t Width, Lines;
        std::int16_t ExpectedWidth, ExpectedLines;
    };
    // Widths are kept odd and between 1 and 8191: 40 goes up to 41, 0 to 1, a negative one to 1,
    // and 100000 down to 8191. A window has at least one line.
    const std::vector<FCase> cases = {
        {40, 3, 41, 3}, {41, 3, 41, 3}, {0, 0, 1, 1}, {-5, -2, 1, 1}, {255, 4, 255, 4}, {100000, 1, 8191, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Lines);
        FMessageWindow window(c.Width, c.Lines);
        EXPECT_EQ(window.Width, c.ExpectedWidth);
        EXPECT_EQ(window.LineCount, c.ExpectedLines);
        EXPECT_EQ(window.Lines.size(), static_cast<std::size_t>(c.ExpectedLines));
        EXPECT_EQ(window.ShownLines.size(), static_cast<std::size_t>(c.ExpectedLines));
        for (std::size_t i = 0; i < window.Lines.size(); ++i)
            EXPECT_EQ(window.Lines[i].LineId, i);
        EXPECT_EQ(window.Speed, 1);
        EXPECT_EQ(window.StepBudget, 1);
        EXPECT_EQ(window.Highlight, 0xFF);

        // Starts from another size, so equal results show that Reinitialize follows the
        // constructor's rules.
        FMessageWindow again(9, 2);
        again.Reinitialize(c.Width, c.Lines);
        EXPECT_EQ(again.Width, c.ExpectedWidth);
        EXPECT_EQ(again.LineCount, c.ExpectedLines);
        EXPECT_EQ(again.Lines.size(), static_cast<std::size_t>(c.ExpectedLines));
    }

    FMessageWindow window(41, 3);
    // The count moves only between 1 and the lines the ring was built with: 0 becomes 1, and 9
    // becomes 3.
    window.SetLineCount(0);
    EXPECT_EQ(window.LineCount, 1);
    window.SetLineCount(9);
    EXPECT_EQ(window.LineCount, 3);
    window.SetLineCount(2);
    EXPECT_EQ(window.LineCount, 2);
}

TEST(MessageWindow, ReinitializeKeepsTheCursorYetNeverTypesOutsideTheSmallerRing)
{
    FMessageWindow window(41, 4);
    window.QueueText(EncodeText("A\nB\nC\nD"));
    FMessageContext context;
    context.TextSpeed = TextSpeedInstant;
    window.Update(context);
    EXPECT_EQ(window.CurrentLine, 3);
    // The line count 0 becomes 1, so the CurrentLine of 3 that is kept now lies outside a ring of
    // one line. Typing has to bring it back inside before it is used as an index.
    window.Reinitialize(21, 0);
    EXPECT_EQ(window.CurrentLine, 3);
    EXPECT_EQ(window.Flags, 0);
    EXPECT_TRUE(window.Pages.empty());
    window.QueueText(EncodeText("Z\nW"));
    Support::RunUpdates(window, context, 4);
    EXPECT_EQ(Support::ShownText(window), "W");

    // A cursor an owner left outside the ring is taken back to its first line.
    window.CurrentLine = 3;
    window.TopLine = 2;
    // Past the width of 21, so the step has to change lines while both line indexes point outside
    // the ring.
    window.CursorX = 100;
    window.Flags = WindowShown;
    window.EndPending = 0;
    window.TypeStep(context);
    EXPECT_EQ(window.CurrentLine, 0);
    EXPECT_EQ(window.TopLine, 0);
    EXPECT_EQ(Support::GlyphText(window.LayOutText(context, EncodeText("XY"), 100).Glyphs), "XY");
}

TEST(MessageWindow, OwnerBitsAndConfirms)
{
    FMessageContext context;
    FMessageWindow window(41, 3);
    window.Flags = WindowOwnerBit;
    window.QueueText(EncodeText("A{wait 05}B"));
    window.QueueText(EncodeText("C"));
    // The first update types A; the second reads {wait 05} and leaves 5 - 1 = 4. The two unheld
    // updates further down take that to 2 and 0, so B would come next if the window were not held.
    Support::RunUpdates(window, context, 2);
    ASSERT_NE(window.Delay, 0);
    // A running delay keeps the page and the queue.
    window.Acknowledge();
    window.DropQueuedText();
    EXPECT_EQ(window.Flags & WindowShown, WindowShown);
    EXPECT_EQ(window.Pages.size(), 1u);
    // Held by the owner: no typing.
    Support::RunUpdates(window, context, 2);
    window.Flags |= WindowHeld;
    EXPECT_EQ(Support::RunUpdates(window, context, 2), (std::vector<std::string>{"-", "-"}));
    window.Flags &= ~WindowHeld;
    EXPECT_EQ(Support::RunUpdates(window, context, 2), (std::vector<std::string>{"B", "- wait:end"}));
    window.Acknowledge();
    EXPECT_EQ(window.Flags, WindowOwnerBit);
    // The queued C goes too, while the owner's bit stays, as it did through Acknowledge.
    window.Reset();
    EXPECT_EQ(window.Flags, WindowOwnerBit);
    EXPECT_TRUE(window.Pages.empty());
    window.Update(context);
    EXPECT_EQ(Support::ShownText(window), "||");
}

// The step has 1 x 3 units, so B, C and D come in one update. That update clears the bit, and an
// owner who wants several fast updates has to set it before each.
TEST(MessageWindow, TheFastBitTriplesOneUpdate)
{
    FMessageWindow window(41, 3);
    window.QueueText(EncodeText("ABCDEFG"));
    FMessageContext context;
    window.Update(context);
    window.Flags |= WindowFast;
    window.Update(context);
    EXPECT_EQ(Support::DescribeUpdate(window), "BCD");
    EXPECT_EQ(window.Flags & WindowFast, 0);
    window.Update(context);
    EXPECT_EQ(Support::DescribeUpdate(window), "E");
}

TEST(MessageWindow, AnIdleWindowBlanksItsShownLines)
{
    FMessageWindow window(41, 2);
    window.QueueText(EncodeText("AB"));
    FMessageContext context;
    // A, B, the end wait and the end of the page. The lines are still shown after this fourth
    // update; the next one, with nothing to type, blanks them.
    Support::RunUpdates(window, context, 4, EConfirm::GoOn);
    EXPECT_EQ(Support::ShownText(window), "AB|");
    window.Update(context);
    EXPECT_FALSE(window.EventUpdated);
    EXPECT_EQ(Support::ShownText(window), "|");
    EXPECT_EQ(window.GetLine(0).X, 0);
    // An index outside the ring, on either side, gives an empty line.
    EXPECT_TRUE(window.GetLine(5).Glyphs.empty());
    EXPECT_TRUE(window.GetLine(-1).Glyphs.empty());
}

TEST(MessageWindow, LinesKeepTheirStorageFromPageToPage)
{
    FMessageWindow window(41, 1);
    window.QueueText(EncodeText("ABCDEFGHIJ"));
    window.QueueText(EncodeText("AB"));
    FMessageContext context;
    context.TextSpeed = TextSpeedInstant;
    Support::RunUpdates(window, context, 2);
    // The longer page comes first, so its storage is large enough for the second. Equal addresses
    // later show that the lines are refilled in place and that the typed and the shown line do not
    // trade storage.
    const FTypedGlyph* typed = window.Lines[0].Glyphs.data();
    const FTypedGlyph* shown = window.ShownLines[0].Glyphs.data();
    ASSERT_EQ(window.ShownLines[0].Glyphs.size(), 10u);
    window.Acknowledge();
    Support::RunUpdates(window, context, 2);
    EXPECT_EQ(Support::ShownText(window), "AB");
    EXPECT_EQ(window.Lines[0].Glyphs.data(), typed);
    EXPECT_EQ(window.ShownLines[0].Glyphs.data(), shown);
}

TEST(MessageWindow, LayOutTextAndDrawTextTakeTheFirstLine)
{
    FMessageContext context;
    context.Font = &Support::WindowFont();
    FMessageWindow window(61, 1);
    const FMessageLine& line = window.LayOutText(context, EncodeText("AB\nCD"), 100);
    EXPECT_EQ(Support::GlyphText(line.Glyphs), "AB");
    // Two glyphs of 2 units each. DrawText gives 16 for the same line because a unit is 4 pixels:
    // 4 x 4.
    EXPECT_EQ(line.X, 4);

    FVramImage image;
    image.Width = 16;
    image.Height = 13;
    image.Units.assign(16 * 13, 0);
    EXPECT_EQ(window.DrawText(context, EncodeText("AB\nCD"), image, 0), 16);
    FVramImage alone = image;
    alone.Units.assign(16 * 13, 0);
    EXPECT_EQ(window.DrawText(context, EncodeText("AB"), alone, 0), 16);
    // CD after the line break left no mark. The drawing of ABC below must differ, which shows that
    // the comparison can tell drawings apart.
    EXPECT_EQ(image.Units, alone.Units);
    FVramImage longer = alone;
    longer.Units.assign(16 * 13, 0);
    window.DrawText(context, EncodeText("ABC"), longer, 0);
    EXPECT_NE(longer.Units, alone.Units);

    // The glyphs drawn are those the font draws, at their unit columns.
    std::vector<std::uint16_t> expected(16 * 13, 0);
    // The last argument falls by one a glyph, like the units left that a typed glyph records. B
    // goes to column 2, the width of A.
    DrawGlyphToVram(&Support::WindowFont(), FGlyphCode::OneByte(Glyph('A')).FontValue(), expected, 16, 0, 0,
                    99);
    DrawGlyphToVram(&Support::WindowFont(), FGlyphCode::OneByte(Glyph('B')).FontValue(), expected, 16, 2, 0,
                    98);
    EXPECT_EQ(alone.Units, expected);

    // A proportional font gives the width in pixels.
    context.Font = &Support::ProportionalWindowFont();
    const int width = window.DrawText(context, EncodeText("AB"), alone, 1);
    EXPECT_EQ(
        width,
        Support::ProportionalWindowFont().GlyphWidthClass(FGlyphCode::OneByte(Glyph('A')).FontValue()) +
            Support::ProportionalWindowFont().GlyphWidthClass(FGlyphCode::OneByte(Glyph('B')).FontValue()));

    // Past 100 glyphs the line stops.
    FMessageWindow wide(8191, 1);
    context.Font = nullptr;
    EXPECT_EQ(wide.LayOutText(context, EncodeText(std::string(150, 'A')), 100).Glyphs.size(), 100u);
    // An empty target is never written.
    FVramImage empty;
    // The width is worked out even with nothing to draw on. The font is null by now, so it is 2
    // glyphs x 3 units x 4 pixels = 24.
    EXPECT_EQ(window.DrawText(context, EncodeText("AB"), empty, 0), 24);
}

// The list opens with the glyphs of the last update, here A, goes on with the text that follows
// and stops at a wait, so F after {more} is not in it. A line break is written as -1 when asked
// for and otherwise ends the list.
TEST(MessageWindow, UpcomingGlyphsLookAheadOnTheLine)
{
    FMessageWindow window(61, 2);
    window.QueueText(EncodeText("ABC{FE10}\nDE{more}F"));
    FMessageContext context;
    context.Font = &Support::WindowFont();
    window.Update(context);
    const auto one = [](char c)
    { return static_cast<std::int16_t>(FGlyphCode::OneByte(Glyph(c)).FontValue()); };
    const auto two = static_cast<std::int16_t>(FGlyphCode{0xFE, 0x10}.FontValue());
    struct FCase
    {
        std::size_t Most;
        bool Break;
        std::vector<std::int16_t> Codes;
    };
    const std::vector<FCase> cases = {
        {40, true, {one('A'), one('B'), one('C'), two, -1, one('D'), one('E')}},
        {40, false, {one('A'), one('B'), one('C'), two}},
        {2, true, {one('A'), one('B')}},
        {0, true, {one('A')}}, // this update's glyphs come first, whatever the most
    };
    // Holds a stray value first: the call has to replace the list and not add to it.
    std::vector<std::int16_t> codes{123};
    for (const FCase& c : cases)
    {
        window.UpcomingGlyphs(0xFE, c.Most, codes, c.Break);
        EXPECT_EQ(codes, c.Codes);
    }
    // A lead byte of 0: a font without two-byte glyphs.
    window.UpcomingGlyphs(0, 5, codes, false);
    // FE now counts as a glyph of its own, so A, B, C, FE and 10 fill the limit of five.
    EXPECT_EQ(codes.size(), 5u);
    EXPECT_EQ(codes[4], static_cast<std::int16_t>(FGlyphCode::OneByte(0x10).FontValue()));
    // Waiting or idle: nothing.
    Support::RunUpdates(window, context, 8);
    ASSERT_EQ(window.WaitKind(), WindowStopMore);
    window.UpcomingGlyphs(0xFE, 40, codes, true);
    EXPECT_TRUE(codes.empty());
    FMessageWindow idle(61, 2);
    idle.UpcomingGlyphs(0xFE, 40, codes, true);
    EXPECT_TRUE(codes.empty());
}

TEST(MessageWindow, CopiesAndQueueReturnValues)
{
    FMessageWindow window(41, 2);
    FBytes page = EncodeText("AB");
    EXPECT_EQ(window.QueueText(page), 1);
    EXPECT_EQ(window.QueueText(page), 2);
    page.assign(page.size(), 0x00); // the queue holds its own copy
    FMessageContext context;
    context.TextSpeed = TextSpeedInstant;
    window.Update(context);
    EXPECT_EQ(Support::DescribeUpdate(window), "AB wait:end new clear");

    // A copied window types on from its own copy of everything.
    FMessageWindow copy = window;
    window = FMessageWindow(3, 1);
    copy.Acknowledge();
    copy.Update(context);
    EXPECT_EQ(Support::DescribeUpdate(copy), "AB wait:end new clear");
}

} // namespace
} // namespace Varnoth
