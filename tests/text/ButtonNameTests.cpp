#include "core/text/ButtonNames.h"

#include "core/text/GlyphCharacterMap.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::EncodeText;

// The window font, whose catalogue knows the button pictures, or the same font with a catalogue that
// knows none.
const FMesFont& Font(bool knowsButtons = true)
{
    static const std::unique_ptr<FMesFont> unknown = []
    {
        const Support::FFontFileLayout layout;
        TResult<FMesFont> font =
            MakeMessageFont(Support::BuildMesFontFile(layout), Support::MakeTestNameTables(),
                            Support::MakeFontExecutable({}), FMesFontCatalogue{});
        return std::make_unique<FMesFont>(std::move(*font));
    }();
    return knowsButtons ? Support::WindowFont() : *unknown;
}

// The glyphs of a line as a window lays them out, from x = `start` on.
std::vector<FTypedGlyph> LineGlyphs(std::string_view text, const FMesFont* font, std::int16_t start = 0)
{
    FMessageContext context;
    context.Font = font;
    FMessageWindow window(8191, 1);
    std::vector<FTypedGlyph> glyphs = window.LayOutText(context, EncodeText(text), 255).Glyphs;
    for (FTypedGlyph& glyph : glyphs)
        glyph.X = static_cast<std::int16_t>(glyph.X + start);
    return glyphs;
}

std::vector<std::int16_t> FontCodes(std::string_view text)
{
    std::vector<std::int16_t> codes;
    for (const FTypedGlyph& glyph : LineGlyphs(text, nullptr))
        codes.push_back(static_cast<std::int16_t>(glyph.Code().FontValue()));
    return codes;
}

// A place by its x and width, as fixed glyphs of 8 pixels (two units) put them.
FButtonGlyphPlace Place(std::int16_t x, std::int16_t width, EPadButton button, std::uint8_t directional = 0,
                        std::int32_t entry = 7)
{
    return {entry, x, width, button, directional, 0, 0};
}

TEST(ButtonNames, FindsNamesFollowedByTheButtonWord)
{
    struct FCase
    {
        const char* Text;
        std::vector<FButtonGlyphPlace> Places;
    };
    // Every glyph below is narrow: 2 units, 8 pixels.
    const std::vector<FCase> cases = {
        {"press the L1 button", {Place(80, 16, EPadButton::L1)}},
        {"L1 and R1 buttons", {Place(0, 16, EPadButton::L1), Place(56, 16, EPadButton::R1)}},
        {"L1 BUTTON", {Place(0, 16, EPadButton::L1)}},
        {"L1 Buttons.", {Place(0, 16, EPadButton::L1)}},
        {"L1  button", {Place(0, 16, EPadButton::L1)}},
        {"(L2 button)", {Place(8, 16, EPadButton::L2)}},
        {"R2 button", {Place(0, 16, EPadButton::R2)}},
        {"Start button", {Place(0, 40, EPadButton::Start)}},
        {"Select button", {Place(0, 48, EPadButton::Select)}},
        {"Directional buttons", {Place(0, 88, EPadButton::DirectionalPad, 1)}},
        {"L1 and R1 button", {Place(0, 16, EPadButton::L1), Place(56, 16, EPadButton::R1)}},
        {"L1 And R1 buttons", {Place(56, 16, EPadButton::R1)}},
        {"L1 and R1", {}},
        {"L1buttons", {}},
        {"xL1 button", {}},
        {"1L1 button", {}},
        {"L1x button", {}},
        {"L1 buttonsx", {}},
        {"L1 button1", {}},
        {"L1 butto", {}},
        {"START button", {}},
        {"L3 button", {}},
        {"L1 and L3 buttons", {}},
        {"L1 and  R1  buttons", {Place(0, 16, EPadButton::L1), Place(64, 16, EPadButton::R1)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Text);
        FButtonLine line;
        std::vector<FButtonGlyphPlace> places;
        LayoutGlyphsWithButtons(line, LineGlyphs(c.Text, &Font()), 1024, &Font(), 7, places);
        EXPECT_EQ(places, c.Places);
    }
}

TEST(ButtonNames, MatchesRecordTheNameAndTheGlyphAfterIt)
{
    FButtonLine line;
    line.Glyphs = LineGlyphs("a Start button", &Font());
    FindButtonNames(line);
    ASSERT_EQ(line.Matches.size(), 1u);
    EXPECT_EQ(line.Matches[0], (FButtonNameMatch{2, 5, 14, EPadButton::Start, 0}));
    // Found again, the earlier matches are gone.
    line.Glyphs = LineGlyphs("nothing", &Font());
    FindButtonNames(line);
    EXPECT_TRUE(line.Matches.empty());
}

TEST(ButtonNames, GlyphsWithoutCharactersReadAsNoLetter)
{
    // A two-byte glyph, or a one-byte glyph with no ASCII character, stands between words.
    FButtonLine line;
    std::vector<FButtonGlyphPlace> places;
    std::vector<FTypedGlyph> glyphs = LineGlyphs("{FE10}L1 button", &Font());
    LayoutGlyphsWithButtons(line, glyphs, 1024, &Font(), 0, places);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(GlyphAsciiCharacter(0x10), ' ');
    EXPECT_EQ(GlyphAsciiCharacter(0x97), 127);
    EXPECT_EQ(GlyphAsciiCharacter(CharacterToGlyphCode('q')->Code), 'q');
}

TEST(ButtonNames, FaceButtonGlyphsWhenTheFontKnowsTheirPictures)
{
    // Glyph 110 at unit 10: 40 pixels, 12 wide.
    std::vector<FTypedGlyph> glyphs = {{0, 0x20, 0, 0}, {0, 110, 10, 0}, {0, 127, 20, 0}, {0, 111, 62, 0}};
    FButtonLine line;
    std::vector<FButtonGlyphPlace> places;
    LayoutGlyphsWithButtons(line, glyphs, 256, &Font(), 3, places);
    EXPECT_EQ(places, (std::vector<FButtonGlyphPlace>{Place(40, 12, EPadButton::Circle, 0, 3),
                                                      Place(80, 12, EPadButton::Cross, 0, 3)}));
    // At 248 pixels the Square's picture would pass the 256 visible.
    places.clear();
    LayoutGlyphsWithButtons(line, glyphs, 1024, &Font(), 3, places);
    EXPECT_EQ(places.size(), 3u);
    places.clear();
    LayoutGlyphsWithButtons(line, glyphs, 256, &Font(false), 3, places);
    EXPECT_TRUE(places.empty());
    LayoutGlyphsWithButtons(line, glyphs, 256, nullptr, 3, places);
    EXPECT_TRUE(places.empty());
    // A proportional font: x counts pixels.
    LayoutGlyphsWithButtons(line, glyphs, 256, &Support::ProportionalWindowFont(), 3, places);
    EXPECT_EQ(places.front(), Place(10, 12, EPadButton::Circle, 0, 3));
}

TEST(ButtonNames, PlacesFallInThePictureThatHoldsThemWhole)
{
    // "L1 button" at unit 75 (300 pixels) and at unit 62 (248 pixels) of a line cut into 256-pixel
    // pictures.
    struct FCase
    {
        std::int16_t Start;
        std::int32_t Offset;
        std::vector<FButtonGlyphPlace> Places;
    };
    const std::vector<FCase> cases = {
        {75, 0, {}},   {75, 256, {Place(44, 16, EPadButton::L1)}}, {62, 0, {}},
        {62, 256, {}}, {60, 0, {Place(240, 16, EPadButton::L1)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Start << " at offset " << c.Offset);
        FButtonLine line;
        std::vector<FButtonGlyphPlace> places;
        const std::vector<FTypedGlyph> glyphs = LineGlyphs("L1 button", &Font(), c.Start);
        LayoutJoinedLineWithButtons(line, glyphs, {}, c.Offset, 256, &Font(), 7, places);
        EXPECT_EQ(places, c.Places);
    }
}

TEST(ButtonNames, JoinedLinesReadTheNextLineAfterALineFeed)
{
    struct FCase
    {
        const char* Line;
        const char* Next;
        std::vector<FButtonGlyphPlace> Places;
    };
    const std::vector<FCase> cases = {
        // The name ends the line: its place reaches to the end of the visible part.
        {"Press Start", "button to go on", {Place(48, 208, EPadButton::Start)}},
        {"Press L1 and", "R1 buttons", {Place(48, 16, EPadButton::L1)}},
        {"Press L1", "and R1 buttons", {Place(48, 208, EPadButton::L1)}},
        {"Press L1", "", {}},
        // No name starts in the line's own glyphs.
        {"", "L1 button", {}},
        {"Press", "L1 button", {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Line);
        FButtonLine line;
        std::vector<FButtonGlyphPlace> places;
        const std::vector<std::int16_t> next = FontCodes(c.Next);
        LayoutJoinedLineWithButtons(line, LineGlyphs(c.Line, &Font()), next, 0, 256, &Font(), 7, places);
        EXPECT_EQ(places, c.Places);
    }

    // The separator follows the line's last glyph and its width; the next line's codes follow it.
    FButtonLine line;
    std::vector<FButtonGlyphPlace> places;
    LayoutJoinedLineWithButtons(line, LineGlyphs("ab", nullptr), FontCodes("c"), 0, 256, nullptr, 0, places);
    ASSERT_EQ(line.Glyphs.size(), 4u);
    EXPECT_EQ(line.Glyphs[2], (FTypedGlyph{0xFF, 0xFF, 6, 0}));
    EXPECT_EQ(line.Glyphs[3].X, 7);
    // The line object's own glyphs may be passed back in.
    LayoutGlyphsWithButtons(line, line.Glyphs, 256, nullptr, 0, places);
    EXPECT_EQ(line.Glyphs.size(), 4u);
}

TEST(ButtonNames, WindowLinesJoinTheNextShownLineOrWhatIsStillToCome)
{
    FMessageContext context;
    context.Font = &Font();
    context.TextSpeed = TextSpeedInstant;
    FMessageWindow window(61, 3);
    window.QueueText(EncodeText("Press Start\nbutton, then\nthe R1 button"));
    window.Update(context);
    window.Update(context);
    ASSERT_EQ(window.LinesShown(), 2);

    FButtonLine line;
    std::vector<FButtonGlyphPlace> places;
    LayoutLineWithButtons(line, window, 0, 0, 256, &Font(), 1, places);
    EXPECT_EQ(places, (std::vector<FButtonGlyphPlace>{Place(48, 208, EPadButton::Start, 0, 1)}));
    places.clear();
    LayoutLineWithButtons(line, window, 2, 0, 256, &Font(), 2, places);
    EXPECT_EQ(places, (std::vector<FButtonGlyphPlace>{Place(32, 16, EPadButton::R1, 0, 2)}));
    places.clear();
    LayoutLineWithButtons(line, window, 1, 0, 256, &Font(), 2, places);
    EXPECT_TRUE(places.empty());
    // Past the shown lines: an empty line.
    LayoutLineWithButtons(line, window, 9, 0, 256, &Font(), 2, places);
    EXPECT_TRUE(places.empty());
    EXPECT_TRUE(line.Glyphs.empty());
}

// The places of line 0 of a two-line window after some updates of typing the text, one glyph a step.
std::vector<FButtonGlyphPlace> PlacesOfFirstLine(std::string_view text, int updates)
{
    FMessageContext context;
    context.Font = &Font();
    FMessageWindow window(61, 2);
    window.QueueText(EncodeText(text));
    for (int i = 0; i < updates; ++i)
        window.Update(context);
    FButtonLine line;
    std::vector<FButtonGlyphPlace> places;
    LayoutLineWithButtons(line, window, 0, 0, 256, &Font(), 0, places);
    return places;
}

TEST(ButtonNames, ALineBeingTypedLooksAtTheGlyphsToCome)
{
    // One glyph an update. The lines are copied before an update types, so the glyph typed in it reads
    // as the first of those to come.
    struct FCase
    {
        int Updates;
        std::vector<FButtonGlyphPlace> Places;
    };
    const std::vector<FCase> cases = {
        {7, {}},                                     // "Press " shown, "L" typed
        {8, {Place(48, 208, EPadButton::L1, 0, 0)}}, // "Press L" shown, "1" typed
        {9, {Place(48, 208, EPadButton::L1, 0, 0)}}, // "Press L1" shown
        {10, {Place(48, 16, EPadButton::L1, 0, 0)}}, // "Press L1 " shown
        {20, {Place(48, 16, EPadButton::L1, 0, 0)}}, // all of it
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Updates);
        EXPECT_EQ(PlacesOfFirstLine("Press L1 button", c.Updates), c.Places);
    }

    // The glyphs to come run on over one line break on the last line being typed. The update that
    // steps over the break types nothing and leaves the break behind it: the name is found again once
    // the next line has begun.
    const std::vector<FCase> broken = {
        {11, {Place(48, 208, EPadButton::Start, 0, 0)}}, // "Press Star" shown, "t" typed, the break next
        {12, {}},                                        // the break stepped over
        {13, {Place(48, 208, EPadButton::Start, 0, 0)}}, // the next line begun
    };
    for (const FCase& c : broken)
    {
        SCOPED_TRACE(c.Updates);
        EXPECT_EQ(PlacesOfFirstLine("Press Start\nbutton", c.Updates), c.Places);
    }
}

} // namespace
} // namespace Varnoth
