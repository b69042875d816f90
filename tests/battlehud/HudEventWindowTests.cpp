// The event message window in HUD mode 2: command 39's text image, the lines as one or two rectangles
// through the two texture pages, the button glyphs of a line linked across its halves, the typed glyphs
// drawn into the image's planes and uploaded band by band, the message log, the page cursor of command
// 40 and the portrait; and a picture of the window with its text, a portrait and a button glyph's place.

#include "core/battle/BattleRulesState.h"
#include "core/text/MessageLog.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::int32_t OriginX = 20;
constexpr std::int32_t OriginY = 150;
constexpr std::uint8_t TextAreaCommand = 39;
constexpr std::uint8_t CursorCommand = 40;

// The event text image's column: the rows at which it went up are the recorder's uploads there.
constexpr std::int32_t TextImageX = 896;

// The HUD in mode 2 with an event window of the width and lines, its text started at the origin and
// command 39 run.
struct FEventFixture
{
    explicit FEventFixture(std::int32_t width = 101, std::int32_t lines = 3, const FHudDataSpec& spec = {},
                           bool prepare = true)
        : Hud({0, 1, 2}, spec, prepare)
    {
        if (prepare)
            Prepare(width, lines);
    }

    void Prepare(std::int32_t width, std::int32_t lines)
    {
        FBattleRulesState& rules = Hud.RulesState();
        rules.Flow.HudMode = 2;
        rules.Events.Window.emplace(width, lines);
        rules.Events.TextQueued = 1;
        rules.Events.TextX = OriginX;
        rules.Events.TextY = OriginY;
        State().RunCommand(TextAreaCommand, 0, 0);
    }

    FBattleHudState& State() { return Hud.State(); }
    FMessageWindow& Window() { return *Hud.RulesState().Events.Window; }
    void UseFont(const FMesFont& font)
    {
        State().Text.Font = &font;
        State().TextContext.Font = &font;
    }
    // The lines as they stand, the window waiting at its page's end: an update types nothing.
    void ShowLines(const std::vector<FMessageLine>& lines)
    {
        FMessageWindow& window = Window();
        for (std::size_t i = 0; i < lines.size(); ++i)
            window.Lines[i] = lines[i];
        window.Flags = WindowShown | WindowWaiting;
        window.StopKind = WindowStopEnd;
    }
    // The text typed at once (in the next frame's update).
    void QueueInstantText(const std::string& text)
    {
        State().TextContext.TextSpeed = TextSpeedInstant;
        Window().QueueText(EncodeText(text));
    }

    FHudFixture Hud;
};

// A line of the glyphs the fixed font lays the text out with, and its width.
FMessageLine LaidOutLine(FBattleHudState& state, const std::string& text, std::uint8_t lineId)
{
    FMessageWindow layout(8191, 1);
    FMessageLine line = layout.LayOutText(state.TextContext, EncodeText(text), 255);
    line.LineId = lineId;
    return line;
}

// A packet as "page N" (a draw mode), "x,y wxh v A|B" (a text rectangle) or "code N".
std::string DescribePacket(const FGpuPacket& p)
{
    if (p.Code == HudDrawModeCode)
        return "page " + std::to_string(p.DrawMode & 0x00FFFFFFu) +
               (p.DrawMode >> 24 == 0xE1 ? "" : " (not a draw mode)");
    if (p.Code != 0x65)
        return "code " + std::to_string(p.Code);
    const FGpuVertex& c = p.Vertices[0];
    const std::string clut = p.Clut == FBattleHudState::FirstTextClut    ? "A"
                             : p.Clut == FBattleHudState::SecondTextClut ? "B"
                                                                         : std::to_string(p.Clut);
    return std::to_string(c.X) + "," + std::to_string(c.Y) + " " + std::to_string(p.RectWidth) + "x" +
           std::to_string(p.RectHeight) + (c.U != 0 ? " u" + std::to_string(c.U) : "") + " v" +
           std::to_string(c.V) + " " + clut;
}

// The framed windows' texture-window draw modes, which every frame pushes.
bool IsWindowTexture(const FGpuPacket& p)
{
    return p.Code == HudDrawModeCode && p.TextureWindow != 0;
}

// The list's packets described, but for the framed windows' texture-window draw modes.
std::vector<std::string> Describe(const FBattleHudQuads& list)
{
    std::vector<std::string> out;
    for (const FGpuPacket& p : list.Packets)
        if (!IsWindowTexture(p))
            out.push_back(DescribePacket(p));
    return out;
}

// A button record as the packets it names: "<entry> at x, width: <second entry or none>".
std::string DescribeButton(const FBattleHudQuads& list, const FButtonGlyphPlace& place)
{
    const auto packet = [&](std::int32_t index)
    {
        return index >= 0 && static_cast<std::size_t>(index) < list.Packets.size()
                   ? DescribePacket(list.Packets[static_cast<std::size_t>(index)])
                   : "outside the list";
    };
    return packet(place.Entry) + " at " + std::to_string(place.X) + ", " + std::to_string(place.Width) +
           ": " + (place.SecondEntry == 0 ? "none" : packet(place.SecondEntry - 1));
}

TEST(HudEventWindow, ALineShowsItsFirst256PixelsThroughOnePageAndTheRestThroughTheNext)
{
    struct FCase
    {
        bool Proportional;
        std::int16_t Width; // the line's x: units of 4 pixels, or pixels with the proportional font
        std::vector<std::string> Packets;
    };
    const std::vector<FCase> cases = {
        {false, 75, {"page 30", "20,150 256x13 v0 A", "page 31", "276,150 44x13 v0 A"}},
        {false, 64, {"page 30", "20,150 256x13 v0 A", "page 31"}},
        {false, 63, {"page 30", "20,150 252x13 v0 A", "page 31"}},
        {false, 65, {"page 30", "20,150 256x13 v0 A", "page 31", "276,150 4x13 v0 A"}},
        {false, 0, {"page 30", "page 31"}},
        {false, -5, {"page 30", "page 31"}},
        {true, 300, {"page 30", "20,150 256x13 v0 A", "page 31", "276,150 44x13 v0 A"}},
        {true, 257, {"page 30", "20,150 256x13 v0 A", "page 31", "276,150 1x13 v0 A"}},
        {true, 256, {"page 30", "20,150 256x13 v0 A", "page 31"}},
        {true, 255, {"page 30", "20,150 255x13 v0 A", "page 31"}},
        {true, 1, {"page 30", "20,150 1x13 v0 A", "page 31"}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Width) + (c.Proportional ? " pixels" : " units"));
        FEventFixture fixture;
        if (c.Proportional)
            fixture.UseFont(ProportionalWindowFont());
        fixture.ShowLines({{{}, c.Width, 0}});
        EXPECT_EQ(Describe(fixture.Hud.Frame()), c.Packets);
        EXPECT_EQ(fixture.State().Fault, 0);
    }
}

TEST(HudEventWindow, EachShownLineTakesItsRowAndItsIndexTheBandAndPlaneOfTheImage)
{
    // Shown lines 0-2 hold the lines of index 2, 3 and 0 (as after the window scrolled): rows 14 apart, the
    // image band of the index's pair, CLUT A for an even index and B for an odd one. After the list's
    // reversal the first halves follow page 30 and the second halves page 31, the last pushed first.
    FEventFixture fixture;
    fixture.ShowLines({{{}, 75, 2}, {{}, 64, 3}, {{}, 10, 0}});
    EXPECT_EQ(Describe(fixture.Hud.Frame()),
              (std::vector<std::string>{"page 30", "20,178 40x13 v0 A", "20,164 256x13 v13 B",
                                        "20,150 256x13 v13 A", "page 31", "276,150 44x13 v13 A"}));
    // Every packet is pushed with id 0; the rectangles in the neutral colour.
    for (const FGpuPacket& packet : fixture.Hud.List.Packets)
    {
        EXPECT_EQ(packet.InterpolationId, 0u);
        if (packet.Code == 0x65)
        {
            EXPECT_EQ(packet.Vertices[0].Red, HudNeutral);
        }
    }
}

TEST(HudEventWindow, AFirstHalfsButtonGlyphNamesItsLinesSecondHalfThroughTheReversal)
{
    FEventFixture fixture;
    FBattleHudState& state = fixture.State();
    // Line 0 is 368 pixels: "L1" at 72 in the first half, "R1" at 296 (40 into the second half). Line 1
    // has one half; its "L2" is not linked to line 0's second half.
    const FMessageLine first = LaidOutLine(state, "Push the L1 button, then wait a bit, R1 button", 0);
    ASSERT_EQ(first.X, 92);
    fixture.ShowLines({first, LaidOutLine(state, "L2 button", 1)});
    const FBattleHudQuads& list = fixture.Hud.Frame();
    ASSERT_EQ(Describe(list), (std::vector<std::string>{"page 30", "20,164 72x13 v0 B", "20,150 256x13 v0 A",
                                                        "page 31", "276,150 112x13 v0 A"}));
    // The records, renumbered by the list's reversal, name the rectangles they were placed on and, for a
    // first half's, the second half of the same line.
    const std::vector<std::pair<EPadButton, std::string>> expected = {
        {EPadButton::R1, "276,150 112x13 v0 A at 40, 16: none"},
        {EPadButton::L1, "20,150 256x13 v0 A at 72, 16: 276,150 112x13 v0 A"},
        {EPadButton::L2, "20,164 72x13 v0 B at 0, 16: none"},
    };
    std::vector<std::pair<EPadButton, std::string>> buttons;
    for (const FButtonGlyphPlace& place : list.Buttons)
    {
        buttons.emplace_back(place.Button, DescribeButton(list, place));
        EXPECT_EQ(place.Directional, 0);
    }
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(state.Fault, 0);
}

// The event text image's units in video memory: band k (lines 2k and 2k + 1), the image's width.
std::vector<std::uint16_t> TextBand(const FVram& vram, std::int32_t band, std::int32_t words)
{
    return ReadVramBlock(vram, TextImageX, 256 + 13 * band, words, 13);
}

// A text as a layout draws it alone into an empty image of the width, in a plane.
std::vector<std::uint16_t> DrawnAlone(FBattleHudState& state, const std::string& text, std::int32_t words,
                                      int plane)
{
    FMessageWindow layout(8191, 1);
    FVramImage image = MakeBlankHudImage(words);
    layout.DrawText(state.TextContext, EncodeText(text), image, plane);
    return image.Units;
}

std::vector<std::uint16_t> Combined(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b,
                                    std::uint16_t bMask)
{
    std::vector<std::uint16_t> out = a;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint16_t>((out[i] & ~bMask) | (b[i] & bMask));
    return out;
}

TEST(HudEventWindow, TypedGlyphsGoIntoTheirLinesPlaneAndEachBandIsUploadedAtItsRow)
{
    // A window of width 61: the image is 64 words. The three lines, typed in one update, are lines 0 and 1
    // of band 0 (planes 0 and 1) and line 2 of band 1 (plane 0): lines 0 and 1 upload the image at row 256,
    // the current line's upload at row 269 ends the update.
    FEventFixture fixture(61, 3);
    FBattleHudState& state = fixture.State();
    FRecordingListener recorder;
    state.Listener = &recorder;
    fixture.QueueInstantText("ab\ncd\nef");
    fixture.Hud.Frame();
    EXPECT_EQ(recorder.UploadRowsAt(TextImageX), (std::vector<std::int32_t>{256, 256, 269}));
    for (const FVramImage& image : recorder.Uploads)
    {
        EXPECT_EQ(image.Width, 64);
        EXPECT_EQ(image.Height, 13);
        EXPECT_EQ(image.Tag, HudUploadTag::Text);
    }
    constexpr std::uint16_t Plane1 = 0xCCCC;
    EXPECT_EQ(TextBand(fixture.Hud.Vram, 0, 64),
              Combined(DrawnAlone(state, "ab", 64, 0), DrawnAlone(state, "cd", 64, 1), Plane1));
    // Band 1 holds line 2 in plane 0 (its plane 1 keeps line 1's glyphs for line 3, not typed yet).
    const std::vector<std::uint16_t> band1 = TextBand(fixture.Hud.Vram, 1, 64);
    EXPECT_EQ(Combined(band1, std::vector<std::uint16_t>(band1.size(), 0), Plane1),
              DrawnAlone(state, "ef", 64, 0));
    EXPECT_NE(DrawnAlone(state, "ef", 64, 0), std::vector<std::uint16_t>(band1.size(), 0));

    // The next update types nothing and uploads nothing; it shows the typed lines.
    recorder.Uploads.clear();
    EXPECT_EQ(Describe(fixture.Hud.Frame()),
              (std::vector<std::string>{"page 30", "20,178 16x13 v13 A", "20,164 16x13 v0 B",
                                        "20,150 16x13 v0 A", "page 31"}));
    EXPECT_TRUE(recorder.Uploads.empty());
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudEventWindow, ARunOnTheCurrentLineUploadsOnlyOnce)
{
    // Normal speed: the first update types the start of line 0, the current line.
    FEventFixture fixture(61, 3);
    FRecordingListener recorder;
    fixture.State().Listener = &recorder;
    fixture.Window().QueueText(EncodeText("abc"));
    fixture.Hud.Frame();
    EXPECT_EQ(recorder.UploadRowsAt(TextImageX), (std::vector<std::int32_t>{256}));
    EXPECT_EQ(fixture.Window().NewRuns.size(), 1u);
}

TEST(HudEventWindow, AfterAScrollTheCurrentLineGoesToTheBandOfItsIndex)
{
    // A window of two lines types a third: it scrolls, and line 2 is typed into ring line 0. Its glyphs go
    // to band 1 (the band its rectangle reads), not to band 0 of the ring line.
    FEventFixture fixture(61, 2);
    FBattleHudState& state = fixture.State();
    FRecordingListener recorder;
    state.Listener = &recorder;
    fixture.Window().QueueText(EncodeText("ab\ncd\nef"));
    for (int frame = 0; frame < 100 && fixture.Window().WaitKind() != WindowStopEnd; ++frame)
        fixture.Hud.Frame();
    ASSERT_EQ(fixture.Window().WaitKind(), WindowStopEnd);
    EXPECT_EQ(fixture.Window().CurrentLine, 0);
    ASSERT_FALSE(recorder.UploadRowsAt(TextImageX).empty());
    EXPECT_EQ(recorder.UploadRowsAt(TextImageX).back(), 269);
    const std::vector<std::uint16_t> band1 = TextBand(fixture.Hud.Vram, 1, 64);
    EXPECT_EQ(Combined(band1, std::vector<std::uint16_t>(band1.size(), 0), 0xCCCC),
              DrawnAlone(state, "ef", 64, 0));
    EXPECT_EQ(Describe(fixture.Hud.Frame()),
              (std::vector<std::string>{"page 30", "20,164 16x13 v13 A", "20,150 16x13 v0 B", "page 31"}));
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudEventWindow, TheMessageLogKeepsWhatEachUpdateTyped)
{
    FEventFixture fixture(61, 3);
    FMessageLog log;
    fixture.State().Text.Log = &log;
    fixture.QueueInstantText("ab\ncd");
    fixture.Hud.Frame();
    fixture.Hud.Frame();
    ASSERT_EQ(log.Entries.size(), 1u);
    const std::vector<std::vector<FTypedGlyph>>& lines = log.Entries.front().Lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(GlyphText(lines[0]), "ab");
    EXPECT_EQ(GlyphText(lines[1]), "cd");
    ASSERT_EQ(log.Sources.size(), 1u);
    EXPECT_EQ(log.Sources[0].Id, MessageLogSourceId(MessageLogBattleKind, 0));
}

// A 64 x 64 8-bit portrait of one colour index, with or without a palette.
FTimImage MakePortrait(bool palette)
{
    FTimImage picture;
    picture.PixelMode = 8;
    if (palette)
    {
        FVramImage clut;
        clut.Width = 256;
        clut.Height = 1;
        clut.Units.assign(256, 0);
        clut.Units[1] = 0x1234;
        picture.Clut = clut;
    }
    picture.Picture.X = 5;
    picture.Picture.Y = 6;
    picture.Picture.Width = 32;
    picture.Picture.Height = 64;
    picture.Picture.Units.assign(32 * 64, 0x0101);
    return picture;
}

TEST(HudEventWindow, TheDrawStepRunsTheWindowOnlyWhileItsTextIsStarted)
{
    struct FCase
    {
        const char* Name;
        bool Window;
        bool Started;
        bool Portrait;
        bool Queued;
        std::vector<std::string> Packets;
        bool Typed;
    };
    const std::vector<FCase> cases = {
        {"started", true, true, true, true, {"page 30", "page 31", "code 45"}, true},
        {"not started", true, false, true, true, {"code 45"}, false},
        {"no portrait", true, false, false, true, {}, false},
        {"no page", true, true, false, false, {}, false},
        {"no window", false, true, true, false, {"code 45"}, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FEventFixture fixture;
        FBattleRulesState& rules = fixture.Hud.RulesState();
        FBattleHudState& state = fixture.State();
        state.ShowPortraitPicture(MakePortrait(true), false, 10, 20, 200);
        rules.Events.TextQueued = c.Started ? 1 : 0;
        rules.Events.PortraitShown = c.Portrait ? 1 : 0;
        if (c.Queued)
            fixture.Window().QueueText(EncodeText("ab"));
        if (!c.Window)
            rules.Events.Window.reset();
        EXPECT_EQ(Describe(fixture.Hud.Frame()), c.Packets);
        if (c.Window)
        {
            EXPECT_EQ(fixture.Window().Pages.empty(), c.Typed || !c.Queued);
        }
        EXPECT_EQ(state.Fault, 0);
    }
}

TEST(HudEventWindow, Command39MakesABlankImageThreeWordsWiderThanTheWindow)
{
    FEventFixture fixture(101, 3);
    FHudEventWindow& event = fixture.State().Event;
    EXPECT_EQ(event.OriginX, OriginX);
    EXPECT_EQ(event.OriginY, OriginY);
    EXPECT_EQ(event.Text.X, 896);
    EXPECT_EQ(event.Text.Y, 256);
    EXPECT_EQ(event.Text.Width, 104);
    EXPECT_EQ(event.Text.Height, 13);
    EXPECT_EQ(event.Text.Units, std::vector<std::uint16_t>(104 * 13, 0));
    EXPECT_EQ(fixture.State().Fault, 0);
}

TEST(HudEventWindow, AMissingOrMismatchedTextImageIsFault8)
{
    struct FCase
    {
        const char* Name;
        bool Window;           // the event window exists at command 39
        bool Command39;        // command 39 runs
        std::int32_t NewWidth; // the window re-made with this width afterwards (0: not)
        std::uint8_t Fault;
        bool Shown; // the frame shows the text's rectangles
    };
    const std::vector<FCase> cases = {
        {"no window at command 39", false, true, 0, HudFault::EventTextArea, false},
        {"command 39 never ran", true, false, 0, HudFault::EventTextArea, false},
        {"window wider since", true, true, 103, HudFault::EventTextArea, false},
        {"window narrower since", true, true, 61, HudFault::EventTextArea, false},
        {"same width again", true, true, 101, 0, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FEventFixture fixture({}, {}, {}, false);
        fixture.Hud.Begin();
        FBattleRulesState& rules = fixture.Hud.RulesState();
        FBattleHudState& state = fixture.State();
        rules.Flow.HudMode = 2;
        rules.Events.TextQueued = 1;
        if (c.Window)
            rules.Events.Window.emplace(101, 3);
        if (c.Command39)
            state.RunCommand(TextAreaCommand, 0, 0);
        if (!c.Window)
        {
            EXPECT_EQ(state.Fault, c.Fault);
            EXPECT_EQ(state.Event.Text.Width, 0);
            continue;
        }
        if (c.NewWidth != 0)
            fixture.Window().Reinitialize(c.NewWidth, 3);
        FRecordingListener recorder;
        state.Listener = &recorder;
        fixture.QueueInstantText("ab");
        fixture.Hud.Frame();
        fixture.Hud.Frame();
        EXPECT_EQ(state.Fault, c.Fault);
        EXPECT_EQ(Describe(fixture.Hud.List).empty(), !c.Shown);
        EXPECT_EQ(recorder.UploadRowsAt(TextImageX).empty(), !c.Shown);
    }
}

TEST(HudEventWindow, TheCursorIsTurnedAQuarterInStyle2AndMirroredOtherwise)
{
    // Frame 226 is one 8 x 8 part at u 16, v 56; the cursor at (100, 50).
    struct FCase
    {
        std::uint8_t Style;
        std::array<std::array<std::int32_t, 4>, 4> Corners; // x, y, u, v of each vertex
    };
    const std::vector<FCase> cases = {
        {2, {{{111, 50, 16, 55}, {111, 58, 24, 55}, {100, 50, 16, 63}, {100, 58, 24, 63}}}},
        {0, {{{100, 50, 16, 56}, {100, 58, 24, 56}, {108, 50, 16, 64}, {108, 58, 24, 64}}}},
        {1, {{{100, 50, 16, 56}, {100, 58, 24, 56}, {108, 50, 16, 64}, {108, 58, 24, 64}}}},
        {255, {{{100, 50, 16, 56}, {100, 58, 24, 56}, {108, 50, 16, 64}, {108, 58, 24, 64}}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int{c.Style});
        FEventFixture fixture;
        FBattleRulesState& rules = fixture.Hud.RulesState();
        FBattleHudState& state = fixture.State();
        rules.Events.CursorBlink = 2;
        rules.Events.CursorX = 100;
        rules.Events.CursorY = 50;
        rules.Events.TextVariant = c.Style;
        state.Parity = 1;
        state.RunCommand(CursorCommand, 0, 1);
        const FHudSpriteList<20>& cursor = state.Menu.Cursor;
        EXPECT_EQ(cursor.Count, 1);
        EXPECT_EQ(cursor.Parity, 1);
        EXPECT_EQ(cursor.Shown, 1);
        const FGpuPacket& packet = cursor.Entries[0][1];
        for (std::size_t k = 0; k < 4; ++k)
        {
            const FGpuVertex& v = packet.Vertices[k];
            EXPECT_EQ((std::array<std::int32_t, 4>{v.X, v.Y, v.U, v.V}), c.Corners[k]) << k;
        }
        EXPECT_EQ(packet.Code, HudQuadCode);
        // b = 0 hides it.
        state.RunCommand(CursorCommand, 0, 0);
        EXPECT_EQ(cursor.Shown, 0);
        EXPECT_EQ(state.Fault, 0);
    }
}

TEST(HudEventWindow, ACursorFrameThatIsNoSheetFrameLeavesTheListEmpty)
{
    for (const std::int32_t blink : {1000, -300, 0x7FFFFFFF})
    {
        SCOPED_TRACE(blink);
        FEventFixture fixture;
        fixture.Hud.RulesState().Events.CursorBlink = blink;
        fixture.Hud.RulesState().Events.TextVariant = 2;
        fixture.State().RunCommand(CursorCommand, 0, 1);
        EXPECT_EQ(fixture.State().Menu.Cursor.Count, 0);
        EXPECT_EQ(fixture.State().Fault, 0);
    }
}

TEST(HudEventWindow, APortraitShowsItsPictureFourPixelsInAndMirroredWhenFlipped)
{
    struct FCase
    {
        bool Flip;
        bool Palette;
        std::array<std::array<std::int32_t, 4>, 4> Corners; // x, y, u, v
    };
    // At (30, 40) in a window 200 wide.
    const std::vector<FCase> cases = {
        {false, true, {{{34, 44, 0, 0}, {98, 44, 64, 0}, {34, 108, 0, 64}, {98, 108, 64, 64}}}},
        {true, true, {{{226, 44, 0, 0}, {162, 44, 63, 0}, {226, 108, 0, 64}, {162, 108, 63, 64}}}},
        {true, false, {{{226, 44, 0, 0}, {162, 44, 63, 0}, {226, 108, 0, 64}, {162, 108, 63, 64}}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.Flip ? "flipped" : "not flipped") + (c.Palette ? "" : ", no palette"));
        FEventFixture fixture;
        FBattleHudState& state = fixture.State();
        FRecordingListener recorder;
        state.Listener = &recorder;
        state.Parity = 1;
        const FTimImage picture = MakePortrait(c.Palette);
        state.ShowPortraitPicture(picture, c.Flip, 30, 40, 200);

        ASSERT_EQ(recorder.Uploads.size(), c.Palette ? 2u : 1u);
        if (c.Palette)
        {
            const FVramImage& clut = recorder.Uploads[0];
            EXPECT_EQ((std::array<std::int32_t, 2>{clut.X, clut.Y}), (std::array<std::int32_t, 2>{0, 464}));
            EXPECT_EQ(clut.Units, picture.Clut->Units);
        }
        const FVramImage& image = recorder.Uploads.back();
        EXPECT_EQ((std::array<std::int32_t, 4>{image.X, image.Y, image.Width, image.Height}),
                  (std::array<std::int32_t, 4>{960, 256, 32, 64}));
        EXPECT_EQ(image.Units, picture.Picture.Units);
        for (const FVramImage& upload : recorder.Uploads)
            EXPECT_EQ(upload.Tag, HudUploadTag::Portrait);

        EXPECT_EQ(state.Event.PortraitParity, 1);
        const FGpuPacket& packet = state.Event.Portrait[1];
        EXPECT_EQ(packet.Code, HudQuadCode);
        EXPECT_EQ(packet.Clut, 0x7400);
        EXPECT_EQ(packet.Texpage, 0x9F);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const FGpuVertex& v = packet.Vertices[k];
            EXPECT_EQ((std::array<std::int32_t, 4>{v.X, v.Y, v.U, v.V}), c.Corners[k]) << k;
            EXPECT_EQ(v.Red, HudNeutral);
        }
        EXPECT_EQ(state.Event.Portrait[0].Code, 0);

        // Drawn from the packet it was written in, frame after frame, while the event shows it.
        fixture.Hud.RulesState().Events.PortraitShown = 1;
        fixture.Hud.RulesState().Events.TextQueued = 0;
        for (int frame = 0; frame < 2; ++frame)
        {
            const FBattleHudQuads& list = fixture.Hud.Frame();
            ASSERT_EQ(Describe(list), std::vector<std::string>{"code 45"});
            EXPECT_EQ(list.Packets.back().Vertices[1].X, c.Corners[1][0]);
        }
    }
}

// --- The picture ----------------------------------------------------------------------------------------

// The list with its text rectangles drawn as the quads they show (through the page of the draw mode before
// them; rectangles narrower than 256 pixels), and each button glyph's place marked by a red quad over its
// rectangle, as the screen draws the player's button there.
FBattleHudQuads AsQuads(const FBattleHudQuads& list)
{
    FBattleHudQuads out;
    std::uint16_t page = 0;
    for (const FGpuPacket& packet : list.Packets)
    {
        FGpuPacket& drawn = out.Packets.emplace_back(packet);
        if (packet.Code == HudDrawModeCode)
            page = static_cast<std::uint16_t>(packet.DrawMode & DrawModeTexpageMask);
        if (packet.Code != 0x65)
            continue;
        const FGpuVertex& c = packet.Vertices[0];
        EXPECT_LT(packet.RectWidth, 256);
        drawn.Code = HudQuadCode;
        drawn.Texpage = page;
        SetHudQuad(drawn, c.X, c.Y, c.X + packet.RectWidth, c.Y + packet.RectHeight, c.U, c.V,
                   c.U + packet.RectWidth, c.V + packet.RectHeight);
    }
    for (const FButtonGlyphPlace& place : list.Buttons)
    {
        const FGpuVertex& at = list.Packets[static_cast<std::size_t>(place.Entry)].Vertices[0];
        FGpuPacket mark = NeutralHudPacket();
        mark.Code = 0x2A; // a flat quad, semi-transparent
        for (FGpuVertex& v : mark.Vertices)
        {
            v.Red = 255;
            v.Green = 0;
            v.Blue = 0;
        }
        SetHudQuad(mark, at.X + place.X, at.Y, at.X + place.X + place.Width, at.Y + 13, 0, 0, 0, 0);
        out.Packets.push_back(mark);
    }
    return out;
}

// A 64 x 64 portrait: a light face on a dark blue ground with two dark eyes and a brown lock of hair over
// its left side (so that a mirrored portrait shows it on the right).
FTimImage MakeFacePortrait()
{
    FTimImage picture;
    picture.PixelMode = 8;
    FVramImage clut;
    clut.Width = 256;
    clut.Height = 1;
    clut.Units.assign(256, 0);
    clut.Units[1] = 0x2884; // dark blue ground
    clut.Units[2] = 0x4A7F; // face
    clut.Units[3] = 0x0842; // eyes
    clut.Units[4] = 0x0D0E; // hair
    picture.Clut = clut;
    picture.Picture.Width = 32;
    picture.Picture.Height = 64;
    std::vector<std::uint8_t> texels(64 * 64, 1);
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
        {
            const std::int32_t dx = x - 32;
            const std::int32_t dy = y - 34;
            std::uint8_t& t = texels[static_cast<std::size_t>(64 * y + x)];
            if (dx * dx + dy * dy < 22 * 22)
                t = 2;
            if ((x - 24) * (x - 24) + (y - 30) * (y - 30) < 10 ||
                (x - 40) * (x - 40) + (y - 30) * (y - 30) < 10)
                t = 3;
            if (y < 22 + x / 4 && x < 34 && dx * dx + dy * dy < 24 * 24)
                t = 4;
        }
    for (std::size_t i = 0; i < texels.size(); i += 2)
        picture.Picture.Units.push_back(static_cast<std::uint16_t>(texels[i] | texels[i + 1] << 8));
    return picture;
}

// The event window over a dark green ground: window 0's frame (a blue body, a light frame line with a
// dark blue shadow inside it) from (8, 146) to (312, 226); at its left the portrait, a pink round face
// with two dark eyes and a brown lock of hair over its left side, on a dark blue square from (12, 154) to
// (76, 218); right of it the three typed lines from (96, 160), 14 rows apart, as rows of noisy glyph
// blocks: the first and third white (plane 0, CLUT A), the second yellow (plane 1, CLUT B). A red
// translucent block covers the two glyphs of "L1" (16 x 13 pixels at (176, 160)), where the screen draws
// the player's L1 button.
TEST(HudEventWindowPictures, TheEventWindowWithItsTextAPortraitAndAButtonGlyph)
{
    FEventFixture fixture(61, 3, HudWindowPictureSpec(), false);
    UploadHudWindowTextures(fixture.Hud.Vram);
    fixture.Hud.Begin();
    UploadPlaneCluts(fixture.Hud.Vram);
    fixture.Prepare(61, 3);
    FBattleHudState& state = fixture.State();
    FBattleRulesState& rules = fixture.Hud.RulesState();
    rules.Events.TextX = 96;
    rules.Events.TextY = 160;
    state.RunCommand(TextAreaCommand, 0, 0);
    state.OpenHudWindow(0, 8, 146, 304, 80, false);
    state.ShowPortraitPicture(MakeFacePortrait(), false, 8, 150, 304);
    rules.Events.PortraitShown = 1;
    fixture.QueueInstantText("Press the L1 button\nto go on, or wait\nfor the end.");
    fixture.Hud.Frame();
    const FBattleHudQuads& list = fixture.Hud.Frame();
    ASSERT_EQ(list.Buttons.size(), 1u);
    EXPECT_EQ(list.Buttons[0].Button, EPadButton::L1);

    ExpectHudPicture(AsQuads(list), fixture.Hud.Vram, 0x0080 /* (0, 4, 0) */, "hud-event-window");
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
