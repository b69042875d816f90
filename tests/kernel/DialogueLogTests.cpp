/*
 * Builds small message logs, hands them to FDialogueLog, drives it with Scroll or HandlePad, and
 * checks the primitives that Draw lists and the glyph image in Vram. Scroll positions count pixels
 * back from the newest line, so 0 is the end of the dialogue, and the text view is 200 pixels high
 * from y 12. Scroll moves the target at once, while the displayed position catches up only with
 * the time given to HandlePad, so tests that draw after scrolling first pass some idle samples.
 * The draw list holds two backgrounds, then the line sprites, then a scroll bar if the content is
 * taller than the view.
 */
#include "core/kernel/DialogueLog.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Built on the first call and kept until the program ends, so logs and glyph lines made from it
// can refer to it for as long as they live.
const FMesFont& FixedFont()
{
    static const FMesFont font = Support::MakeOverlayFont();
    return font;
}

// The same overlay font built with the flag set. It is a separate object, so glyph lines must be
// laid out with the font that their log is given.
const FMesFont& ProportionalFont()
{
    static const FMesFont font = Support::MakeOverlayFont(true);
    return font;
}

// Each byte differs from the others (1, 6, 11 and so on, wrapping at 256), so a swapped or shifted
// byte in the uploaded palette shows up.
std::array<std::uint8_t, DialoguePaletteBytes> TestPalette()
{
    std::array<std::uint8_t, DialoguePaletteBytes> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i * 5 + 1);
    return palette;
}

// Three different components, so that a mixed-up channel is noticed; the first test looks for the
// 90 in the background's blue.
constexpr FRgb WindowColour{10, 20, 90};

// A line of the text's glyphs, each at the previous one's x plus its width (the font's units).
std::vector<FTypedGlyph> Line(std::string_view text, const FMesFont& font = FixedFont(), std::int16_t x = 0)
{
    std::vector<FTypedGlyph> glyphs;
    for (const char character : text)
    {
        // value() throws for a character without a glyph, so a bad test text fails at once instead
        // of giving a shorter line.
        const FGlyphCode code = CharacterToGlyphCode(character).value();
        FTypedGlyph glyph;
        glyph.First = code.Lead;
        glyph.Second = code.Code;
        glyph.X = x;
        glyphs.push_back(glyph);
        // The advance uses the width class of the same font the log will draw with. The start x is
        // a parameter so that a glyph can be put at an exact column, as the wide line test does
        // with 309 and 312.
        x = static_cast<std::int16_t>(x + font.GlyphWidthClass(code.FontValue()));
    }
    return glyphs;
}

// A chosen line of -1 means that none was chosen; otherwise it is a zero-based index into the
// lines, and the colour is the one that line is drawn in. The glyphs are laid out in the fixed
// font.
FMessageLogEntry Message(std::initializer_list<std::string_view> lines, std::int32_t chosenLine = -1,
                         FRgb colour = {})
{
    FMessageLogEntry message;
    for (const std::string_view line : lines)
        message.Lines.push_back(Line(line));
    message.ChosenLine = chosenLine;
    message.ChoiceTag = colour;
    return message;
}

// Messages of `lines` lines each, `count` of them.
std::vector<FMessageLogEntry> ManyMessages(std::size_t count, std::size_t lines)
{
    std::vector<FMessageLogEntry> messages;
    for (std::size_t m = 0; m < count; ++m)
    {
        FMessageLogEntry message;
        // The message and line numbers are part of the text, so the lines differ and one drawn in
        // another's place does not go unnoticed.
        for (std::size_t l = 0; l < lines; ++l)
            message.Lines.push_back(Line("Line " + std::to_string(m) + " " + std::to_string(l)));
        messages.push_back(std::move(message));
    }
    return messages;
}

// The message log and the palette are locals that end with this function, so the returned log must
// by then have taken what it needs from them. Only the font outlives the call.
FDialogueLog MakeLog(std::span<const FMessageLogEntry> messages, const FMesFont& font = FixedFont())
{
    FMessageLog log;
    log.Entries.assign(messages.begin(), messages.end());
    const auto palette = TestPalette();
    return FDialogueLog(log, font, palette, WindowColour);
}

FPadSample Buttons(std::uint16_t buttons)
{
    FPadSample sample;
    sample.Buttons = buttons;
    return sample;
}

TEST(DialogueLogTest, WithoutMessagesTheLogSaysSo)
{
    FDialogueLog log = MakeLog({});
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].Lines, (std::vector<std::vector<FTypedGlyph>>{Line("No dialogue yet.")}));
    EXPECT_EQ(log.ContentHeight(), 14);

    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    ASSERT_EQ(list.size(), 3u); // the background twice and the one line; no scroll bar
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(list[i].Shaded, 1);
        EXPECT_EQ(list[i].Vertices[3].X, 320.0f);
        EXPECT_EQ(list[i].Vertices[3].Y, 224.0f);
        EXPECT_EQ(list[i].Vertices[2].Blue, 90);
        EXPECT_EQ(GetBlendFlags(list[i]), 0x201);
        EXPECT_EQ(GetClipRect(list[i]), DialogueNoClipRect);
    }
    // Content shorter than the view starts at the view's top, y 12, and is not pushed down to its
    // bottom.
    EXPECT_EQ(list[2].Vertices[0].X, 16.0f);
    EXPECT_EQ(list[2].Vertices[0].Y, 12.0f);
    EXPECT_TRUE(overlays.empty());
}

// An entry is message, line, top and height, with line -1 for a gap. The message without lines
// adds no line but still has its gap, so two gaps follow each other at 28 and 35 and the total is
// 14 + 14 + 7 + 7 + 14 = 56.
TEST(DialogueLogTest, LinesAre14ApartAndMessagesAFurther7)
{
    const std::vector<FMessageLogEntry> messages = {Message({"One", "Two"}), Message({}), Message({"Three"})};
    FDialogueLog log = MakeLog(messages);
    const std::vector<FDialogueLine> expected = {
        {0, 0, 0, 14}, {0, 1, 14, 14}, {0, -1, 28, 7}, {1, -1, 35, 7}, {2, 0, 42, 14}};
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(log.ContentHeight(), 56);

    // The palette row, uploaded once.
    const auto palette = TestPalette();
    // Row 496 of a memory 1024 units wide. Each entry joins two bytes, low byte first: bytes 1 and
    // 6 give 0x0601 for entry 0.
    for (std::size_t c = 0; c < 32; ++c)
        EXPECT_EQ(log.Vram().Texels[496 * 1024 + c], palette[2 * c] | (palette[2 * c + 1] << 8)) << c;
}

TEST(DialogueLogTest, ShortContentNeverScrolls)
{
    const std::vector<FMessageLogEntry> messages = ManyMessages(2, 3); // 14 x 6 + 7 = 91 pixels
    FDialogueLog log = MakeLog(messages);
    // The extremes matter because the smallest 32-bit value has no positive counterpart, so a
    // count that is simply negated would overflow.
    for (const std::int32_t lines :
         {1, -1, 13, -13, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()})
    {
        log.Scroll(lines);
        EXPECT_EQ(log.ScrollPosition(), 0) << lines;
    }
    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    EXPECT_EQ(list.size(), 2u + 6u); // no scroll bar
    EXPECT_EQ(list[2].Vertices[0].Y, 12.0f);
}

// With 483 pixels of content the view's top is at 283 minus the position. Message m starts at 49 *
// m, so at position 0 the last line starting above the view is the third of message 5, at 273, and
// one step back gives 283 - 273 = 10.
TEST(DialogueLogTest, ScrollingStepsLineByLineBetweenTheEnds)
{
    // Ten messages of three lines: 30 lines, 9 gaps, 483 pixels; at most 283 back.
    const std::vector<FMessageLogEntry> messages = ManyMessages(10, 3);
    FDialogueLog log = MakeLog(messages);
    ASSERT_EQ(log.ContentHeight(), 483);
    struct FStep
    {
        std::int32_t Lines;
        std::int64_t Position;
    };
    // Back: the last line whose top lies above the view's top comes fully into view.
    // Forward: the first line whose bottom lies below the view's bottom comes fully into view.
    const FStep steps[] = {{1, 10},  {1, 24}, {1, 38}, {1, 59},    {-1, 49}, {-1, 28},
                           {-1, 14}, {-1, 0}, {-1, 0}, {100, 283}, {1, 283}, {-2, 259}};
    // One log runs through all the steps, so each expected position depends on those before it.
    // The step from 38 to 59 is 21 because it crosses a gap. Going forward again does not retrace
    // 59 to 38: the view's bottom is then at 424, the next line to end below it ends at 434, and
    // the position becomes 483 - 434 = 49.
    for (const FStep& step : steps)
    {
        log.Scroll(step.Lines);
        EXPECT_EQ(log.ScrollPosition(), step.Position) << step.Lines;
    }
}

// A second log, moved only by Scroll, supplies the expected positions. The 20 messages are long
// enough that no step here reaches an end, where clamping could hide a wrong number of lines.
TEST(DialogueLogTest, UpAndDownRepeatAfterTheirDelay)
{
    const std::vector<FMessageLogEntry> messages = ManyMessages(20, 3);
    FDialogueLog log = MakeLog(messages);
    // An empty sample comes first, so that the following Up is a new press.
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(0)));
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::Up)));
    FDialogueLog reference = MakeLog(messages);
    reference.Scroll(1);
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    // Held: nothing more until 0.35 s have passed, then a line every 0.05 s.
    EXPECT_TRUE(log.HandlePad(0.3, Buttons(SampleButtons::Up)));
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    // 0.3 + 0.05 reaches the 0.35 s delay, which gives the first repeat.
    EXPECT_TRUE(log.HandlePad(0.05, Buttons(SampleButtons::Up)));
    reference.Scroll(1);
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    // Ten intervals use 0.5 s and leave about 0.02 s. The next sample adds only 0.01 s, so holding
    // Down as well must not bring another repeat.
    EXPECT_TRUE(log.HandlePad(0.52, Buttons(SampleButtons::Up))); // ten repeats
    reference.Scroll(10);
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    // Down as well: up wins, and it is no new press of up.
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::Up | SampleButtons::Down)));
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    // Down alone changes the direction: one line at once.
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::Down)));
    reference.Scroll(-1);
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    // Pages: L1 and left back, R1 and right forward, each a new press.
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::L1)));
    reference.Scroll(13);
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    // L1 is still held, so there is no second page: unlike up and down, the page buttons do not
    // repeat this soon.
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::L1)));
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::Right)));
    reference.Scroll(-13);
    EXPECT_EQ(log.ScrollPosition(), reference.ScrollPosition());
}

// The repeats due in such a time are far more than an integer can count, so the result has to stop
// at the end of the content instead of overflowing.
TEST(DialogueLogTest, HoldingAtAnEndStaysThereEvenForAnEndlessTime)
{
    const std::vector<FMessageLogEntry> messages = ManyMessages(20, 3);
    for (const double elapsed : {0.5, 1e300, std::numeric_limits<double>::infinity()})
    {
        FDialogueLog log = MakeLog(messages);
        EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::Down)));
        EXPECT_TRUE(log.HandlePad(elapsed, Buttons(SampleButtons::Down)));
        EXPECT_EQ(log.ScrollPosition(), 0) << elapsed;
        EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::Up)));
        EXPECT_TRUE(log.HandlePad(elapsed, Buttons(SampleButtons::Up)));
        EXPECT_TRUE(log.HandlePad(elapsed, Buttons(SampleButtons::Up)));
        // Two holds of 0.5 s give only about 15 of the 60 lines, which is short of the oldest, so
        // the end is expected for the huge times alone.
        if (elapsed > 1.0)
        {
            EXPECT_EQ(log.ScrollPosition(), log.ContentHeight() - 200) << elapsed;
        }
    }
    // Nor does a time that is not a number move anything.
    FDialogueLog log = MakeLog(messages);
    log.HandlePad(0.01, Buttons(SampleButtons::Up));
    const std::int64_t position = log.ScrollPosition();
    EXPECT_TRUE(log.HandlePad(std::nan(""), Buttons(SampleButtons::Up)));
    EXPECT_EQ(log.ScrollPosition(), position);
    // The log stays open and still accepts samples after the time that was not a number.
    EXPECT_TRUE(log.HandlePad(0.01, Buttons(SampleButtons::Up)));
}

// HandlePad returns false to close the log. A button already down in the first sample does not
// count as pressed; it must be seen released once before it can close.
TEST(DialogueLogTest, CircleOrCrossCloseOnlyWhenPressedAnew)
{
    for (const std::uint16_t close : {SampleButtons::Circle, SampleButtons::Cross})
    {
        FDialogueLog log = MakeLog({});
        EXPECT_TRUE(log.HandlePad(0.01, Buttons(close))); // held while the log opened
        EXPECT_TRUE(log.HandlePad(0.01, Buttons(close)));
        EXPECT_TRUE(log.HandlePad(0.01, Buttons(0)));
        EXPECT_FALSE(log.HandlePad(0.01, Buttons(close)));
    }
}

TEST(DialogueLogTest, TheDisplayedPositionFollowsSmoothly)
{
    const std::vector<FMessageLogEntry> messages = ManyMessages(20, 3);
    FDialogueLog log = MakeLog(messages);
    log.HandlePad(0.0, Buttons(0));
    // With zero seconds elapsed the target moves by a page of 13 lines, here to 206 pixels, while
    // the displayed position has had no time to follow.
    log.HandlePad(0.0, Buttons(SampleButtons::L1));
    const double target = static_cast<double>(log.ScrollPosition());
    EXPECT_EQ(log.DisplayedPosition(), 0.0); // no time passed
    log.HandlePad(0.05, Buttons(0));
    // Each step covers a share of the remaining distance that depends on the elapsed time: 1 -
    // exp(-1.2) is about 0.70, so about 144 of the 206 pixels.
    EXPECT_DOUBLE_EQ(log.DisplayedPosition(), (1.0 - std::exp(-24.0 * 0.05)) * target);
    for (int i = 0; i < 100; ++i)
        log.HandlePad(0.05, Buttons(0));
    // The comparison is exact, so the approach has to end on the target itself and not merely
    // close to it.
    EXPECT_EQ(log.DisplayedPosition(), target);
}

// A first line counts as a name if it has 1 to 24 glyphs and no quote, and the line after it is
// quoted speech. The cases break one condition at a time. The colour of a chosen line takes
// precedence over the name's.
TEST(DialogueLogTest, NamesAndChosenLinesHaveTheirColours)
{
    const FRgb chosen{200, 10, 10};
    FMessageLogEntry longName = Message({"", "\"Hello\""});
    longName.Lines[0] = Line(std::string(25, 'N'));
    FMessageLogEntry name24 = Message({"", "\"Hello\""});
    name24.Lines[0] = Line(std::string(24, 'N'));
    struct FCase
    {
        const char* Name;
        FMessageLogEntry Message;
        std::vector<FRgb> Colours; // of its lines
    };
    const FCase cases[] = {
        {"a name",
         Message({"Elly", "\"Hello.\"", "More"}),
         {DialogueNameColour, DialogueNeutralColour, DialogueNeutralColour}},
        {"a name of 24 glyphs", name24, {DialogueNameColour, DialogueNeutralColour}},
        {"a name of 25 glyphs", longName, {DialogueNeutralColour, DialogueNeutralColour}},
        {"a quote in the first line",
         Message({"Elly\"", "\"Hello.\""}),
         {DialogueNeutralColour, DialogueNeutralColour}},
        {"no quote after it", Message({"Elly", "Hello."}), {DialogueNeutralColour, DialogueNeutralColour}},
        {"an empty first line", Message({"", "\"Hello.\""}), {DialogueNeutralColour, DialogueNeutralColour}},
        {"one line", Message({"Elly"}), {DialogueNeutralColour}},
        {"a chosen line", Message({"Yes", "No"}, 1, chosen), {DialogueNeutralColour, chosen}},
        {"the name chosen", Message({"Elly", "\"Hi\""}, 0, chosen), {chosen, DialogueNeutralColour}},
    };
    for (const FCase& c : cases)
    {
        const std::vector<FMessageLogEntry> messages = {c.Message};
        FDialogueLog log = MakeLog(messages);
        std::vector<FScreenPrimitive> list;
        std::vector<FButtonGlyphPlace> overlays;
        log.Draw(list, overlays);
        // One sprite for each line, even for an empty one, so the sprite of line l is always at
        // index 2 + l here.
        ASSERT_EQ(list.size(), 2 + c.Colours.size()) << c.Name;
        for (std::size_t l = 0; l < c.Colours.size(); ++l)
        {
            const FScreenVertex& vertex = list[2 + l].Vertices[0];
            EXPECT_EQ((FRgb{vertex.Red, vertex.Green, vertex.Blue}), c.Colours[l]) << c.Name << " " << l;
            // The tint mark goes with the colour: it is set exactly when the line is not in the
            // neutral colour.
            EXPECT_EQ(GetTintMark(list[2 + l]), c.Colours[l] != DialogueNeutralColour) << c.Name << " " << l;
        }
    }
}

TEST(DialogueLogTest, VisibleLinesAreSpritesOfTheirPairsRows)
{
    const std::vector<FMessageLogEntry> messages = ManyMessages(1, 5); // 70 pixels, from y 12
    FDialogueLog log = MakeLog(messages);
    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    ASSERT_EQ(list.size(), 7u);
    for (std::size_t k = 0; k < 5; ++k)
    {
        const FScreenPrimitive& sprite = list[2 + k];
        EXPECT_EQ(sprite.Vertices[0].Y, static_cast<float>(12 + 14 * k)) << k;
        EXPECT_EQ(sprite.Vertices[0].V, static_cast<float>(13 * (k / 2))) << k;
        EXPECT_EQ(sprite.Vertices[2].Y - sprite.Vertices[0].Y, 13.0f);
        FScreenTextureAttributes attributes;
        attributes.Page = {0, 0, ColourDepthIndex4, 0};
        attributes.Palette = {k % 2 == 0 ? 0 : 16, 496};
        EXPECT_EQ(sprite.Texture, attributes) << k;
        EXPECT_EQ(GetClipRect(sprite), DialogueTextClipRect);
    }
    // The image holds the five lines in three pairs of rows, even lines in the low bits of each pixel.
    std::vector<std::uint16_t> expected(80 * 117, 0);
    for (std::size_t k = 0; k < 5; ++k)
        for (const FTypedGlyph& glyph : messages[0].Lines[k])
            DrawGlyphToVram(&FixedFont(), glyph.Code().FontValue(),
                            std::span(expected).subspan(13 * 80 * (k / 2)), 80, glyph.X,
                            static_cast<int>(k % 2), glyph.Order);
    EXPECT_EQ(std::vector<std::uint16_t>(log.GlyphImage().begin(), log.GlyphImage().end()), expected);
    // The image lies at the top left of a memory 1024 units wide, so its rows are 80 units long in
    // the span but 1024 apart here.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(log.Vram().Texels[(i / 80) * 1024 + i % 80], expected[i]) << i;
}

TEST(DialogueLogTest, AtMost18LinesShowAndTheScrollBarFollows)
{
    const std::vector<FMessageLogEntry> messages = ManyMessages(1, 40); // 560 pixels
    FDialogueLog log = MakeLog(messages);
    const std::vector<std::int32_t> visible = log.VisibleLines();
    // The newest lines at the bottom: lines 25 to 39, the first of them 2 pixels into the view; 24 is out.
    ASSERT_EQ(visible.size(), 15u);
    EXPECT_EQ(visible.front(), 25);
    EXPECT_EQ(visible.back(), 39);

    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    ASSERT_EQ(list.size(), 2u + 15u + 2u);
    EXPECT_EQ(list[2].Vertices[0].Y, 2.0f); // above the view's top, cut by the clip rectangle
    const FScreenPrimitive& track = list[17];
    const FScreenPrimitive& thumb = list[18];
    EXPECT_EQ(track.Vertices[0].X, 306.0f);
    EXPECT_EQ(track.Vertices[0].Y, 12.0f);
    EXPECT_EQ(track.Vertices[3].X, 308.0f);
    EXPECT_EQ(track.Vertices[3].Y, 212.0f);
    EXPECT_EQ(track.Vertices[0].Blue, 28);
    // The view's share of the content, applied to the 200 pixel track: 200 * 200 / 560, rounded
    // down. At the newest line the thumb ends at the track's bottom, so it starts at 200 - 71 + 12
    // = 141.
    const std::int32_t thumbHeight = 40000 / 560; // 71
    EXPECT_EQ(thumb.Vertices[0].Y, static_cast<float>(200 - thumbHeight + 12));
    EXPECT_EQ(thumb.Vertices[3].Y - thumb.Vertices[0].Y, static_cast<float>(thumbHeight));
    EXPECT_EQ(thumb.Vertices[0].Red, 112);
    EXPECT_EQ(GetBlendFlags(track), 0x101);
    EXPECT_EQ(GetBlendFlags(thumb), 0x101);
    EXPECT_EQ(GetClipRect(thumb), (FScreenClipRect{0, 0, 1024, 512}));

    // At the oldest line the thumb is at the top; with much content it keeps 8 pixels.
    log.Scroll(100);
    for (int i = 0; i < 200; ++i)
        log.HandlePad(0.05, Buttons(0));
    log.Draw(list, overlays);
    EXPECT_EQ(list.back().Vertices[0].Y, 12.0f);
    const std::vector<FMessageLogEntry> many = ManyMessages(200, 3);
    FDialogueLog big = MakeLog(many);
    // The last 200 pixels hold four messages with their gaps, 196 pixels, and the lowest 4 pixels
    // of one more line: 12 + 1 lines.
    EXPECT_EQ(big.VisibleLines().size(), 13u);
    big.Draw(list, overlays);
    // The content is 9793 pixels high, so the proportional height would be 4 and the minimum
    // applies.
    EXPECT_EQ(list.back().Vertices[3].Y - list.back().Vertices[0].Y, 8.0f);
}

// The render count and the memory's write count are both checked, so neither a repeated draw nor
// an idle sample may render or upload the image again.
TEST(DialogueLogTest, TheImageIsRenderedOnlyWhenTheLinesChange)
{
    const std::vector<FMessageLogEntry> messages = ManyMessages(10, 3);
    FDialogueLog log = MakeLog(messages);
    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    const std::uint32_t writes = log.Vram().WriteCount;
    EXPECT_EQ(log.RenderCount(), 1u);
    log.Draw(list, overlays);
    log.HandlePad(0.01, Buttons(0));
    log.Draw(list, overlays);
    EXPECT_EQ(log.RenderCount(), 1u);
    EXPECT_EQ(log.Vram().WriteCount, writes);
    log.Scroll(3);
    for (int i = 0; i < 50; ++i)
        log.HandlePad(0.05, Buttons(0));
    log.Draw(list, overlays);
    // The fifty samples passed through several sets of visible lines, but only the one draw after
    // them renders, so the count rises by one.
    EXPECT_EQ(log.RenderCount(), 2u);
    EXPECT_GT(log.Vram().WriteCount, writes);
}

// A texture page of four-bit pixels is 256 wide, so a longer line needs a second sprite, which
// starts at 16 + 256 = 272 and takes its texture from the page 64 units further on.
TEST(DialogueLogTest, AWideLineIsTwoSpritesAndEndsAtColumn320)
{
    const FMesFont& font = ProportionalFont();
    // Glyphs of a font sheet at pixel x: one at 0, one at 309 whose pixels run past column 320, one at 312.
    std::string wide = "A";
    for (char c = 'A'; c <= 'Z'; ++c)
        if (font.DrawWidthTable()[CharacterToGlyphCode(c)->Code] >
            font.DrawWidthTable()[CharacterToGlyphCode(wide[0])->Code])
            wide = std::string(1, c);
    // At least 12 pixels are needed for the test to mean anything: 309 + 12 = 321 is the first
    // width that crosses column 320.
    ASSERT_GE(font.DrawWidthTable()[CharacterToGlyphCode(wide[0])->Code], 12);
    FMessageLogEntry message;
    std::vector<FTypedGlyph> line = Line("A", font, 0);
    for (const std::int16_t x : {std::int16_t{309}, std::int16_t{312}})
    {
        std::vector<FTypedGlyph> more = Line(wide, font, x);
        line.insert(line.end(), more.begin(), more.end());
    }
    message.Lines = {line, Line("B", font, 0)};
    const std::vector<FMessageLogEntry> messages = {message};
    FDialogueLog log = MakeLog(messages, font);
    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    ASSERT_EQ(list.size(), 2u + 2u + 1u);
    EXPECT_EQ(list[2].Vertices[0].X, 16.0f);
    EXPECT_EQ(list[2].Vertices[1].X, 272.0f);
    EXPECT_EQ(list[3].Vertices[0].X, 272.0f);
    // The width runs to the last glyph's end, at most 320.
    const int lastWidth = font.GlyphWidthClass(line[2].Code().FontValue());
    EXPECT_EQ(list[3].Vertices[1].X, 16.0f + static_cast<float>(std::min(320, 312 + lastWidth)));
    FScreenTextureAttributes second;
    second.Page = {64, 0, ColourDepthIndex4, 0};
    second.Palette = {0, 496};
    EXPECT_EQ(list[3].Texture, second);

    // The glyph at 309 is drawn up to column 320 and nothing of it reaches the next rows; the one at 312
    // is not drawn.
    std::vector<std::uint16_t> alone(96 * 13, 0);
    DrawGlyphToVram(&font, line[1].Code().FontValue(), alone, 96, 309, 0, line[1].Order);
    const std::span<const std::uint16_t> image = log.GlyphImage();
    bool reached = false;
    for (std::size_t row = 0; row < 13; ++row)
    {
        // Units 76 to 79 are columns 304 to 319. The mask keeps the bits of the even line, and
        // since the expected image has only the glyph at 309, one drawn at 312 would show as a
        // difference.
        for (std::size_t unit = 76; unit < 80; ++unit)
        {
            // The first line's glyph at 0 lies in units 0 to 3; the second line (B, odd) has its own bits.
            ASSERT_EQ(image[row * 80 + unit] & 0x3333, alone[row * 96 + unit]) << row << " " << unit;
            reached = reached || alone[row * 96 + unit] != 0;
        }
        if (row + 1 < 13)
        {
            // Rows follow each other directly in the image, so pixels past column 320 would land
            // in unit 0 of the next row. Its first units must therefore hold only the A and the B,
            // compared without a mask because both lines are drawn into the expected image.
            std::vector<std::uint16_t> only(96 * 13, 0);
            DrawGlyphToVram(&font, line[0].Code().FontValue(), only, 96, 0, 0, line[0].Order);
            DrawGlyphToVram(&font, messages[0].Lines[1][0].Code().FontValue(), only, 96, 0, 1, 0);
            for (std::size_t unit = 0; unit < 4; ++unit)
                ASSERT_EQ(image[(row + 1) * 80 + unit], only[(row + 1) * 96 + unit]) << row << " " << unit;
        }
    }
    // Without this the comparison could pass on units that are all empty.
    EXPECT_TRUE(reached);
}

TEST(DialogueLogTest, ButtonNamesArePlacedOnTheirSprite)
{
    const std::vector<FMessageLogEntry> messages = {Message({"Hold the L1 button", "to run."})};
    FDialogueLog log = MakeLog(messages);
    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    ASSERT_EQ(overlays.size(), 1u);
    // The entry is an index into the draw list, so it counts the two backgrounds as well.
    EXPECT_EQ(overlays[0].Entry, 2); // the first line's sprite
    EXPECT_EQ(overlays[0].Button, EPadButton::L1);
    log.Draw(list, overlays); // the lists are cleared first
    EXPECT_EQ(overlays.size(), 1u);
}

TEST(DialogueLogTest, WhatAWindowTypedIsShownAsItWasTyped)
{
    // A field window types a name and a line of speech and the player's choice; the log shows them.
    FMessageLog messages;
    FMessageWindow window(41, 3);
    FMessageContext context;
    context.Font = &Support::WindowFont();
    window.QueueText(Support::EncodeText("Elly\n\"Hi.\"\nYes"));
    const std::uint16_t id = MessageLogSourceId(MessageLogFieldKind, 0);
    for (int frame = 0; frame < 80; ++frame)
    {
        if (window.WaitKind() != 0)
            window.ClearEdgeFlags();
        window.Update(context);
        // Captured after every update under the same id, yet only one entry is expected at the
        // end: repeated captures of one window go on filling the same message.
        messages.Capture(id, window);
    }
    messages.RecordChoice(id, window, 2);
    ASSERT_EQ(messages.Entries.size(), 1u);
    messages.Entries[0].ChoiceTag = {50, 60, 70};

    const auto palette = TestPalette();
    FDialogueLog log(messages, Support::WindowFont(), palette, WindowColour);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].Lines, messages.Entries[0].Lines);
    std::vector<FScreenPrimitive> list;
    std::vector<FButtonGlyphPlace> overlays;
    log.Draw(list, overlays);
    ASSERT_EQ(list.size(), 5u);
    const FRgb colours[] = {DialogueNameColour, DialogueNeutralColour, FRgb{50, 60, 70}};
    for (std::size_t l = 0; l < 3; ++l)
        EXPECT_EQ(
            (FRgb{list[2 + l].Vertices[0].Red, list[2 + l].Vertices[0].Green, list[2 + l].Vertices[0].Blue}),
            colours[l])
            << l;
}

} // namespace
} // namespace Varnoth
