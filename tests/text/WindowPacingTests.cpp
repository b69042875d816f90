// Pacing of raised text speeds against a window run at normal speed, and the automatic advance.

#include "core/text/MessageWindow.h"

#include "core/text/GlyphCharacterMap.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::EncodeText;

struct FPacedText
{
    std::string Text;
    std::int32_t Width = 41;
    std::int32_t Lines = 2;
    std::array<std::int32_t, 4> Numbers{};
    std::int16_t ItemCode = 0;
    std::uint8_t Speed = 1;
};

// What a window at normal speed does with the text, as its owner sees it: the updates from the start of
// each part to its wait (or to the {close} that ends it), and the frames of the part at which it
// scrolled. Kept only for a text that ends with {close}, as the pacing keeps them.
struct FNormalSpeedRun
{
    std::vector<std::int32_t> PageTimes;
    std::vector<std::vector<std::int32_t>> LineTimes;
};

FNormalSpeedRun RunAtNormalSpeed(const FPacedText& paced, const FMessageContext& context,
                                 std::uint64_t rounds = PacingMeasureRounds)
{
    FMessageContext normal = context;
    normal.TextSpeed = TextSpeedNormal;
    FMessageWindow window(paced.Width, paced.Lines);
    window.Speed = paced.Speed;
    window.Numbers = paced.Numbers;
    window.ItemCode = paced.ItemCode;
    window.QueueText(EncodeText(paced.Text));
    FNormalSpeedRun run;
    run.LineTimes.emplace_back();
    std::int32_t updates = 0;
    for (int round = 0;; ++round)
    {
        if (static_cast<std::uint64_t>(round) == rounds)
        {
            run.PageTimes.clear();
            break;
        }
        const std::uint64_t scrolls = window.ScrollsThisPage;
        window.Update(normal);
        ++updates;
        if (window.ScrollsThisPage > scrolls)
            run.LineTimes.back().push_back(window.PageFrames);
        if (window.EndPending != 0 && window.WaitKind() == 0)
        {
            if ((window.Flags & WindowAutoEnd) == 0)
                run.PageTimes.push_back(updates);
            else
                run.PageTimes.clear();
            break;
        }
        if (window.WaitKind() == WindowStopEnd || (window.Flags & WindowShown) == 0)
        {
            run.PageTimes.clear();
            break;
        }
        if (window.WaitKind() != 0)
        {
            run.PageTimes.push_back(updates);
            updates = 0;
            run.LineTimes.emplace_back();
            window.ClearEdgeFlags();
        }
    }
    return run;
}

FMessageContext PacingContext(std::uint8_t textSpeed)
{
    FMessageContext context;
    context.Tables = &Support::InsertionTables();
    context.TextSpeed = textSpeed;
    return context;
}

const std::vector<FPacedText>& HandMadeTexts()
{
    static const std::vector<FPacedText> texts = {
        {"ABCDEFGH{more}IJKLMNOP{close 1E}", 41, 1},
        {"A\nB\nC\nD\nE{more}F\nG\nH{close 05}", 41, 2},
        {"AB\nCD\nEF\nGH", 41, 2},
        {"A{page}B\nC\nD{auto 10}", 41, 2},
        {"{delay 01}AB\nCD\nEF{close 02}", 41, 1},
        {"{speed 03}ABCDEFGHIJKLMNOPQRSTUVWXYZ{close 00}", 21, 1},
        {"{wait 05}A\nB\nC{more}{wait 03}D\nE{close 01}", 41, 2},
        {"{number 00}\n{number 01}\nX{close 02}", 7, 1, {123456, 7}},
        {"{item}\nA\nB{close 01}", 41, 2, {}, 0x0002},
        {"AB\nCD\nEF{close 04}", 41, 1, {}, 0, 2},
        {"{table 05 05}", 41, 2},
    };
    return texts;
}

// Texts of letters, line breaks, waits, pauses and speeds, most of them ending with {close}.
std::vector<FPacedText> RandomTexts(std::uint32_t seed, int count)
{
    std::mt19937 random(seed);
    const char* pieces[] = {"A",  "B",          "CD",        "EFG",        "\n",         "\n",
                            "H",  "{more}",     "{page}",    "{wait 03}",  "{speed 02}", "{speed 00}",
                            "IJ", "{delay 01}", "{wait 0A}", "KLMNOPQRST", "U V W"};
    const char* endings[] = {"{close 00}", "{close 01}", "{close 1E}", "{auto 05}", ""};
    std::vector<FPacedText> texts;
    for (int i = 0; i < count; ++i)
    {
        FPacedText text;
        const int length = 3 + static_cast<int>(random() % 20);
        for (int p = 0; p < length; ++p)
            text.Text += pieces[random() % std::size(pieces)];
        text.Text += endings[random() % std::size(endings)];
        text.Width = 5 + static_cast<std::int32_t>(random() % 37);
        text.Lines = 1 + static_cast<std::int32_t>(random() % 4);
        texts.push_back(std::move(text));
    }
    return texts;
}

TEST(WindowPacing, MeasuresWhatTheNormalSpeedWindowDoes)
{
    std::vector<FPacedText> texts = HandMadeTexts();
    for (FPacedText& text : RandomTexts(4123, 60))
        texts.push_back(std::move(text));
    for (const FPacedText& text : texts)
        for (const std::uint8_t speed : {TextSpeedDouble, TextSpeedQuadruple, TextSpeedInstant})
        {
            SCOPED_TRACE(testing::Message() << text.Text << " in " << text.Width << " x " << text.Lines
                                            << " at text speed " << int{speed});
            FMessageContext context = PacingContext(speed);
            const FNormalSpeedRun normal = RunAtNormalSpeed(text, context);
            FMessageWindow window(text.Width, text.Lines);
            window.Speed = text.Speed;
            window.Numbers = text.Numbers;
            window.ItemCode = text.ItemCode;
            window.QueueText(EncodeText(text.Text));
            window.Update(context);
            EXPECT_EQ(window.PageTimes, normal.PageTimes);
            EXPECT_EQ(window.LineTimes, normal.LineTimes);
        }
}

// Crafted pages past any message of the game, which a measure that only counted its updates would pay
// for with thousands of codes an update: texts that insert themselves (after a glyph, adding units, with
// a page break at every turn, or typing no glyph at all), glyphs of no width on a line that never breaks,
// and timed pauses of large counts.
TEST(WindowPacing, CraftedPagesAreMeasuredWithinTheirBound)
{
    enum class EOutcome
    {
        Measured, // the page waits or ends within the bounds
        Rounds,   // given up after PacingMeasureRounds updates
        Reads,    // given up past the reads its bytes allow
    };
    struct FCase
    {
        const char* Name;
        std::string Text;
        std::uint8_t Speed;
        EOutcome Outcome;
        const FMessageTableSet* Tables;
        bool Proportional = false;
        bool ZeroWidthZ = false;
    };
    std::string longPauses;
    for (int i = 0; i < 70; ++i)
        longPauses += "{wait FF}";
    const FMessageTableSet* insertions = &Support::InsertionTables();
    const FMessageTableSet* looping = &Support::LoopingTables();
    const std::vector<FCase> cases = {
        {"inserts itself after a glyph, a glyph a step", "{table 05 05}", 1, EOutcome::Rounds, insertions},
        {"inserts itself after a glyph, 255 a step", "{table 05 05}", 255, EOutcome::Reads, insertions, true},
        {"glyphs of no width, 255 a step", "{table 05 05}", 255, EOutcome::Reads, insertions, true, true},
        {"adds 255 units at every turn", "{table 00 00}", 1, EOutcome::Reads, looping, true},
        {"a page break at every turn", "{table 00 01}", 1, EOutcome::Rounds, looping},
        {"a control of no meaning at every turn and no glyph", "{table 00 02}", 255, EOutcome::Measured,
         looping},
        {"a line break at every turn and no glyph", "{table 00 03}", 1, EOutcome::Measured, looping},
        {"{item} that inserts itself", "{item}", 255, EOutcome::Measured, insertions},
        {"70 pauses of 255 updates", longPauses + "A{close 01}", 1, EOutcome::Rounds, insertions},
        {"a glyph every 256 updates", "{delay FF}ABCDEFGHIJKLMNOPQRSTUVWXYZ{close 01}", 1, EOutcome::Measured,
         insertions},
    };
    FMesFont zeroWidth = Support::ProportionalWindowFont();
    zeroWidth.SetWidthOverride(CharacterToGlyphCode('z')->FontValue(), 0);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMessageContext context = PacingContext(TextSpeedInstant);
        context.Tables = c.Tables;
        if (c.Proportional)
            context.Font = c.ZeroWidthZ ? &zeroWidth : &Support::ProportionalWindowFont();
        const FPacedText paced{c.Text, 41, 2, {}, 0, c.Speed};
        FMessageWindow window(paced.Width, paced.Lines);
        window.Speed = c.Speed;
        window.QueueText(EncodeText(c.Text));
        window.Update(context);

        const std::uint64_t mostReads = PacingReadsPerPage + PacingReadsPerByte * window.PageText.size();
        const FPacingWork work = window.PacingWork;
        EXPECT_LE(work.Updates, std::uint64_t{PacingMeasureRounds});
        EXPECT_LE(work.Reads, mostReads + MaxReadsPerStep);
        switch (c.Outcome)
        {
        case EOutcome::Measured:
            EXPECT_LT(work.Updates, std::uint64_t{PacingMeasureRounds});
            EXPECT_LE(work.Reads, mostReads);
            break;
        case EOutcome::Rounds:
            EXPECT_EQ(work.Updates, std::uint64_t{PacingMeasureRounds});
            EXPECT_LE(work.Reads, mostReads);
            break;
        case EOutcome::Reads:
            EXPECT_LT(work.Updates, std::uint64_t{PacingMeasureRounds});
            EXPECT_GT(work.Reads, mostReads);
            break;
        }
        // What the normal-speed window does in as many updates: a given-up measure keeps the scrolls it
        // saw and no PageTimes.
        const FNormalSpeedRun normal = RunAtNormalSpeed(
            paced, context, c.Outcome == EOutcome::Reads ? work.Updates : PacingMeasureRounds);
        EXPECT_EQ(window.PageTimes, normal.PageTimes);
        EXPECT_EQ(window.LineTimes, normal.LineTimes);
        if (c.Outcome != EOutcome::Measured)
        {
            EXPECT_TRUE(window.PageTimes.empty());
        }
    }
}

// The frames of a part at which a window scrolled and at which its page ended by itself, with the owner
// confirming every wait at once.
struct FPartTimes
{
    std::vector<std::int32_t> Scrolls;
    std::optional<std::int32_t> EndedBySelf;
};

std::vector<FPartTimes> RunWithConfirms(const FPacedText& paced, const FMessageContext& context)
{
    FMessageContext copy = context;
    FMessageWindow window(paced.Width, paced.Lines);
    window.QueueText(EncodeText(paced.Text));
    std::vector<FPartTimes> parts(1);
    for (int frame = 0; frame < 20000; ++frame)
    {
        if (window.WaitKind() == WindowStopEnd)
            break;
        if (window.WaitKind() != 0)
        {
            window.ClearEdgeFlags();
            parts.emplace_back();
        }
        const std::uint64_t scrolls = window.ScrollsThisPage;
        window.Update(copy);
        if (window.ScrollsThisPage > scrolls)
            parts.back().Scrolls.push_back(window.PageFrames);
        if ((window.Flags & WindowShown) == 0)
        {
            parts.back().EndedBySelf = window.PageFrames;
            break;
        }
    }
    return parts;
}

TEST(WindowPacing, RaisedSpeedsNeverScrollNorCloseEarlier)
{
    for (const FPacedText& text : RandomTexts(977, 120))
    {
        const std::vector<FPartTimes> normal = RunWithConfirms(text, PacingContext(TextSpeedNormal));
        for (const std::uint8_t speed : {TextSpeedDouble, TextSpeedQuadruple, TextSpeedInstant})
        {
            SCOPED_TRACE(testing::Message() << text.Text << " in " << text.Width << " x " << text.Lines
                                            << " at text speed " << int{speed});
            const std::vector<FPartTimes> fast = RunWithConfirms(text, PacingContext(speed));
            ASSERT_EQ(fast.size(), normal.size());
            for (std::size_t part = 0; part < fast.size(); ++part)
            {
                ASSERT_EQ(fast[part].Scrolls.size(), normal[part].Scrolls.size());
                for (std::size_t s = 0; s < fast[part].Scrolls.size(); ++s)
                    EXPECT_GE(fast[part].Scrolls[s], normal[part].Scrolls[s]);
                EXPECT_EQ(fast[part].EndedBySelf.has_value(), normal[part].EndedBySelf.has_value());
                if (fast[part].EndedBySelf && normal[part].EndedBySelf &&
                    text.Text.find("{close") != std::string::npos)
                {
                    EXPECT_GE(*fast[part].EndedBySelf, *normal[part].EndedBySelf);
                }
            }
        }
    }
}

TEST(WindowPacing, NormalSpeedMeasuresNothing)
{
    FMessageContext context = PacingContext(TextSpeedNormal);
    FMessageWindow window(41, 1);
    window.QueueText(EncodeText("AB\nCD{close 06}"));
    for (int frame = 0; frame < 6; ++frame)
        window.Update(context);
    EXPECT_TRUE(window.PageTimes.empty());
    EXPECT_TRUE(window.LineTimes.empty());
    EXPECT_EQ(Support::DescribeUpdate(window), "- delay=5");
    EXPECT_EQ(window.PacingDelay, 0);
}

TEST(WindowPacing, StretchesTheCloseOfAPartTypedAhead)
{
    FMessageContext context = PacingContext(TextSpeedQuadruple);
    FMessageWindow window(61, 1);
    window.QueueText(EncodeText("ABCDEFGH{more}IJKLMNOP{close 1E}"));
    window.Update(context);
    EXPECT_EQ(window.PageTimes, (std::vector<std::int32_t>{9, 9}));
    // Four glyphs an update: the first part waits after three updates, the second reaches {close} in
    // its third, six ahead of the normal speed.
    EXPECT_EQ(Support::RunUpdates(window, context, 2), (std::vector<std::string>{"EFGH", "- wait:more"}));
    window.ClearEdgeFlags();
    EXPECT_EQ(window.PageIndex, 1u);
    EXPECT_EQ(Support::RunUpdates(window, context, 3),
              (std::vector<std::string>{"IJKL", "MNOP", "- delay=41"}));
    EXPECT_EQ(window.PacingDelay, 12);
    // Taken back when a choice replaces the close.
    window.DropPacingDelay();
    EXPECT_EQ(window.Delay, 29);
    EXPECT_EQ(window.PacingDelay, 0);
}

TEST(WindowPacing, DropPacingDelayNeverGoesBelowZero)
{
    FMessageWindow window;
    window.Delay = 40;
    window.PacingDelay = 50;
    window.DropPacingDelay();
    EXPECT_EQ(window.Delay, 0);
    EXPECT_EQ(window.PacingDelay, 0);
    window.Delay = 40;
    window.PacingDelay = 12;
    window.DropPacingDelay();
    EXPECT_EQ(window.Delay, 28);
}

TEST(WindowPacing, HoldsScrollsOfATextWithoutClose)
{
    FMessageContext context = PacingContext(TextSpeedInstant);
    FMessageWindow window(41, 2);
    window.QueueText(EncodeText("AB\nCD\nEF\nGH"));
    // The normal speed scrolls at frames 7 and 10; the third line waits for the first, the fourth for
    // the second.
    EXPECT_EQ(Support::RunUpdates(window, context, 10),
              (std::vector<std::string>{"AB/CD new clear", "-", "-", "-", "-", "-", "EF", "-", "-",
                                        "GH wait:end"}));
    EXPECT_TRUE(window.PageTimes.empty());
    EXPECT_EQ(window.LineTimes, (std::vector<std::vector<std::int32_t>>{{7, 10}}));
}

TEST(WindowPacing, ProportionalLinesAreHeldOnceFull)
{
    // The hold takes the typing step's limit, 4 x the width in pixels: the first line is typed whole
    // before the window waits for the normal speed's scroll.
    const FMesFont& font = Support::ProportionalWindowFont();
    FMessageContext context = PacingContext(TextSpeedInstant);
    context.Font = &font;
    const FBytes text = EncodeText("ABCDEFGHIJKLMNOP");

    FMessageContext normalContext = context;
    normalContext.TextSpeed = TextSpeedNormal;
    FMessageWindow normal(5, 1);
    normal.QueueText(text);
    std::size_t firstLine = 0;
    int firstScroll = 0;
    for (int frame = 1; frame <= 40 && firstScroll == 0; ++frame)
    {
        normal.Update(normalContext);
        if (normal.ScrollsThisPage == 1)
            firstScroll = frame;
        else
            firstLine = normal.Lines[0].Glyphs.size();
    }
    ASSERT_GT(firstLine, 2u);
    ASSERT_GT(firstScroll, 0);

    FMessageWindow window(5, 1);
    window.QueueText(text);
    window.Update(context);
    EXPECT_EQ(window.NewGlyphs.size(), firstLine);
    for (int frame = 2; frame < firstScroll; ++frame)
    {
        window.Update(context);
        EXPECT_TRUE(window.NewGlyphs.empty());
    }
    window.Update(context);
    EXPECT_EQ(window.ScrollsThisPage, 1u);
    ASSERT_FALSE(window.NewGlyphs.empty());
    EXPECT_EQ(window.NewGlyphs[0].X, 0);
}

TEST(WindowPacing, APageThatNeverWaitsKeepsNoPageTimes)
{
    FMessageContext context = PacingContext(TextSpeedDouble);
    FMessageWindow window(41, 2);
    window.QueueText(EncodeText("{table 05 05}"));
    window.Update(context);
    EXPECT_TRUE(window.PageTimes.empty());
    ASSERT_EQ(window.LineTimes.size(), 1u);
    // One glyph a frame, 13 to a line, and a frame at each break in which the glyph that does not fit
    // waits: a scroll every 14 frames.
    ASSERT_GT(window.LineTimes[0].size(), 500u);
    EXPECT_EQ(window.LineTimes[0][0], 29);
    EXPECT_EQ(window.LineTimes[0][1], 43);
    EXPECT_EQ(window.PacingExtra(), 0);
}

TEST(WindowPacing, AdvanceAutoTimerCountsReadyFrames)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::int32_t Glyphs;
        std::int32_t Frames;
        int CallsToFire; // 0: never within 1,000 calls
    };
    const std::vector<FCase> cases = {
        {"mode 1", 1, 0, 1, 120},
        {"mode 1 with glyphs", 1, 4, 1, 140},
        {"mode 2 with 10 glyphs", 2, 10, 1, 130},
        {"mode 3", 3, 7, 1, 81},
        {"negative glyphs count as none", 3, -9, 1, 60},
        {"two frames a call", 2, 10, 2, 65},
        {"no frames count as one", 2, 10, 0, 130},
        {"negative frames count as one", 2, 10, -4, 130},
        {"an unknown mode fires at once", 9, 100, 1, 1},
        {"mode 0 never fires", 0, 0, 1, 0},
        {"glyphs past any count never fire", 1, std::numeric_limits<std::int32_t>::max(), 1, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::int32_t timer = 0;
        int fired = 0;
        for (int call = 1; call <= 1000 && fired == 0; ++call)
            if (AdvanceAutoTimer(timer, c.Mode, true, c.Glyphs, c.Frames))
                fired = call;
        EXPECT_EQ(fired, c.CallsToFire);
        if (fired != 0)
        {
            EXPECT_EQ(timer, 0);
        }
    }

    // A frame that is not ready starts the count over.
    std::int32_t timer = 0;
    for (int call = 0; call < 100; ++call)
        EXPECT_FALSE(AdvanceAutoTimer(timer, 2, true, 10, 1));
    EXPECT_FALSE(AdvanceAutoTimer(timer, 2, false, 10, 1));
    EXPECT_EQ(timer, 0);
    for (int call = 1; call < 130; ++call)
        EXPECT_FALSE(AdvanceAutoTimer(timer, 2, true, 10, 1));
    EXPECT_TRUE(AdvanceAutoTimer(timer, 2, true, 10, 1));

    // A timer near its limit stays there rather than wrapping.
    timer = std::numeric_limits<std::int32_t>::max() - 1;
    EXPECT_FALSE(AdvanceAutoTimer(timer, 1, true, std::numeric_limits<std::int32_t>::max(), 100));
    EXPECT_EQ(timer, std::numeric_limits<std::int32_t>::max());
}

} // namespace
} // namespace Varnoth
