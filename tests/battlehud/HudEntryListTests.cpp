// The entry list of 48: the two-plane name images and the counts, the highlight from either plane with
// its help line and icons, the list body's scroll, the cursor cache, the faults, the menu panel's pushes
// of the list, and a picture of the list.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battlehud/BattleHudState.h"
#include "core/text/MessageTable.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// Checks a battle HUD's two-column list of 48 entries by filling rule state, calling the HUD
// state's list methods or its numbered commands, and comparing VRAM words, packet corners, texels
// and CLUTs with computed values. Showing the list comes first: it draws names and counts into
// VRAM and builds the packets that highlight, body, cursor and marks then place. Packets come in
// pairs picked by the state's parity, so checks read the current parity's half. The fixture
// supplies names and help, helpers tag pushed packets or paint sheet frames, and the last test
// compares a whole frame with a picture.
constexpr std::int32_t NameTable = 22;

// The fixture stores these strings and the tests encode them again for their reference drawings,
// so a change of wording reaches both sides.
std::string EntryName(std::int32_t name)
{
    return "Item " + std::to_string(name);
}

std::string HelpText(std::int32_t name)
{
    return "Help " + std::to_string(name);
}

// The HUD with table 22 naming entries 1 to 47 ("Item N"), the item help "Help N" for each, and an empty
// list.
struct FEntryFixture
{
    // Both tables start with a "-" at index 0, because name 0 means an unnamed entry; this way
    // name n finds message n. With the loop up to 47 each table holds messages 0 to 47, so 48 is
    // the first number past the end, which the fault cases rely on.
    explicit FEntryFixture(const FHudDataSpec& spec = {}) : Hud({0, 1, 2}, spec)
    {
        std::vector<std::string> names{"-"};
        std::vector<std::string> help{"-"};
        for (std::int32_t n = 1; n < 48; ++n)
        {
            names.push_back(EntryName(n));
            help.push_back(HelpText(n));
        }
        Hud.SetMessageTable(NameTable, names);
        Hud.Data.ItemsHelp = MakeHudMessageTable(help);
    }

    FBattleHudState& State() { return Hud.State(); }
    FBattleRulesState& Rules() { return Hud.RulesState(); }
    // Entries are two parallel byte rows, names in row 0 and counts in row 1, both indexed by k.
    // Nothing is redrawn here: a test sets its entries before it shows the list, since the images
    // are made then.
    void SetEntry(std::size_t k, std::uint8_t name, std::uint8_t count)
    {
        Rules().ItemLists[0][k] = name;
        Rules().ItemLists[1][k] = count;
    }

    FHudFixture Hud;
};

// An image holds two names in the same words, one per plane, and the CLUT chosen later shows one
// of them. There are 32 images in two columns, so entries 16 to 31 are drawn twice: entry 17 is
// plane 0 of image 17 and plane 1 of image 1.
TEST(HudEntryList, ImageKHoldsEntryKInPlane0AndEntryKPlus16InPlane1)
{
    FEntryFixture fixture;
    // Gives neighbouring entries different names, so that an image built from the wrong entry is
    // noticed. Entry 0 stays unnamed to test a blank plane 0; the others run from 46 (entry 1)
    // down to 8 (entry 39), then from 47 again at entry 40, all inside table 22.
    for (std::size_t k = 0; k < 48; ++k)
        fixture.SetEntry(k, static_cast<std::uint8_t>(k == 0 ? 0 : 47 - k % 40), 1);
    fixture.SetEntry(33, 0, 0); // image 17's plane 1 stays blank
    FBattleHudState& state = fixture.State();
    state.ShowEntryList(true);
    EXPECT_EQ(state.Fault, 0);
    // The picked images cover both columns, the first and last rows and the step from 15 to 16.
    // Image 31 is the last, with entries 31 and 47.
    for (const std::int32_t k : {0, 1, 2, 15, 16, 17, 30, 31})
    {
        std::vector<FBytes> texts;
        for (const std::size_t entry : {static_cast<std::size_t>(k), static_cast<std::size_t>(k + 16)})
        {
            const std::uint8_t name = fixture.Rules().ItemLists[0][entry];
            texts.push_back(name == 0 ? FBytes{} : EncodeText(EntryName(name)));
        }
        const FDrawnTexts expected = DrawReference(state, 27, 30, {texts[0], texts[1]});
        // Images are 30 words by 13 lines, two to a row. Image 17 therefore starts at x 896 + 30 =
        // 926 and y 256 + 13 * 8 = 360.
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 896 + 30 * (k & 1), 256 + 13 * (k / 2), 30, 13),
                  expected.Units)
            << "image " << k;
    }
}

// The two places follow different rules. The tens digit depends on the count alone and is blank
// below 10, while the units digit depends on the name: an unnamed entry with count 10 shows "1"
// and a blank, and a named entry with count 0 shows a blank and "0".
TEST(HudEntryList, CountsShowTheirTensAndTheUnitsOfNamedEntriesOnly)
{
    struct FCase
    {
        std::string_view Name;
        std::size_t Entry;
        std::uint8_t EntryName;
        std::uint8_t Count;
        std::int32_t Tens; // -1 blank
        std::int32_t Units;
    };
    const FCase cases[] = {
        {"one digit", 0, 5, 7, -1, 7},
        {"two digits in the right column", 1, 6, 42, 4, 2},
        {"an unnamed entry with count 10", 2, 0, 10, 1, -1},
        {"an unnamed entry with nothing", 3, 0, 0, -1, -1},
        {"a named entry with count 0", 4, 7, 0, -1, 0},
        {"the largest count", 17, 8, 99, 9, 9},
        {"an entry of plane 1 only", 47, 9, 35, 3, 5},
    };
    FEntryFixture fixture;
    for (const FCase& c : cases)
        fixture.SetEntry(c.Entry, c.EntryName, c.Count);
    FBattleHudState& state = fixture.State();
    state.ShowEntryList(true);
    EXPECT_EQ(state.Fault, 0);
    // A digit place is two words wide, so just the first two columns of a digit's image are
    // compared; a negative d stands for the blank image.
    const auto digit = [&](std::int32_t d)
    { return ImageColumns(d < 0 ? state.BlankDigit : state.Digits[static_cast<std::size_t>(d)], 2); };
    // Guards the comparisons below: a digit whose first two words matched the blank would let a
    // missing digit pass.
    for (std::int32_t d = 0; d < 10; ++d)
        ASSERT_NE(digit(d), digit(-1)) << d; // each digit shows in its first two words
    for (const FCase& c : cases)
    {
        // Entry k's count beside image k, entry k + 16's beside image k - 16 too.
        std::vector<std::pair<std::int32_t, std::int32_t>> places;
        const auto k = static_cast<std::int32_t>(c.Entry);
        // Counts do not share words as the names do; the second set lies four words to the right
        // of the first. Entry 17 is checked at (976, 360) beside image 17 and at (980, 256) beside
        // image 1, while entry 47 has just the place at (980, 451).
        if (k < 32)
            places.push_back({960 + 16 * (k & 1), 256 + 13 * (k / 2)});
        if (k >= 16)
            places.push_back({964 + 16 * (k & 1), 256 + 13 * ((k - 16) / 2)});
        for (const auto& [x, y] : places)
        {
            // The tens place takes the first two words and the units place the next two, which
            // fills the four words before the other set begins.
            EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, x, y, 2, 13), digit(c.Tens)) << c.Name << " at " << x;
            EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, x + 2, y, 2, 13), digit(c.Units))
                << c.Name << " at " << x;
        }
    }
}

// Passing false redraws the help line's area but leaves packets, labels and scroll bar unbuilt;
// passing true builds them as well. Calling with false first proves that the packets come from the
// second call.
TEST(HudEntryList, TheRebuildBuildsThePacketsTheLabelsAndTheScrollBarAndEachShowBlanksTheHelpLine)
{
    FEntryFixture fixture;
    FBattleHudState& state = fixture.State();
    FRecordingListener listener;
    state.Listener = &listener;
    state.ShowEntryList(false);
    EXPECT_EQ(state.Menu.PacketsBuilt, 0);
    EXPECT_EQ(state.Menu.Frame.Shown, 0);
    EXPECT_TRUE(listener.Uploaded(960, 0));
    EXPECT_FALSE(listener.Uploaded(990, 269)); // no labels

    // Emptied so that the label upload found below must belong to the second call.
    listener.Uploads.clear();
    state.ShowEntryList(true);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Menu.PacketsBuilt, 1);
    EXPECT_TRUE(listener.Uploaded(990, 269));
    // The help line's area is 60 words by 13 lines and must be all zero after a show, or the text
    // of an earlier entry would remain in it.
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 0, 60, 13), std::vector<std::uint16_t>(60 * 13, 0));
    // 14 pieces from (32, 96), the cap at (32, 92) and the mirrored cap at (32, 204).
    const FHudSpriteList<30>& frame = state.Menu.Frame;
    ASSERT_EQ(frame.Count, 16);
    EXPECT_EQ(frame.Shown, 1);
    // The loop covers the 14 rail pieces, at y 96 to 200 in steps of 8, and the upper cap at index
    // 14. The mirrored cap at index 15 is checked apart, by its whole rectangle, because its top
    // and bottom are swapped.
    for (std::int32_t i = 0; i < 15; ++i)
    {
        const FGpuVertex& corner = frame.Entries[static_cast<std::size_t>(i)][state.Parity].Vertices[0];
        EXPECT_EQ(corner.X, 32) << i;
        EXPECT_EQ(corner.Y, i < 14 ? 96 + 8 * i : 92) << i;
    }
    // The bottom cap: frame 100 upside down, its first row at line 204.
    EXPECT_EQ(QuadRect(frame.Entries[15][state.Parity]), (FRect{32, 204, 40, 196}));
}

// The entry is column + 2 * row, and the column may exceed 1: (2, 7) gives 2 + 14 = 16 and (15,
// 16) gives 15 + 32 = 47. Up to 16 the entry is taken from plane 0 of its own image, and from 17
// on from plane 1 of image entry - 16. So entry 47 uses image 31, whose first line is 13 * 15 =
// 195.
TEST(HudEntryList, TheHighlightTakesEntriesUpTo16FromPlane0AndTheOthersFromPlane1)
{
    struct FCase
    {
        std::int32_t Column;
        std::int32_t Row;
        bool SecondPlane;
        FRect Bar;   // texels of pair 4
        FRect Count; // texels of pair 5
    };
    const FCase cases[] = {
        {0, 0, false, {0, 0, 96, 13}, {0, 0, 16, 13}},
        {1, 0, false, {120, 0, 216, 13}, {64, 0, 80, 13}},
        {0, 8, false, {0, 104, 96, 117}, {0, 104, 16, 117}},      // entry 16: image 16, plane 0
        {2, 7, false, {0, 104, 96, 117}, {0, 104, 16, 117}},      // entry 16 from the third place
        {1, 8, true, {120, 0, 216, 13}, {80, 0, 96, 13}},         // entry 17: image 1, plane 1
        {15, 16, true, {120, 195, 216, 208}, {80, 195, 96, 208}}, // entry 47
    };
    for (const FCase& c : cases)
    {
        // A new fixture per case starts with an empty list, so the highlight has no name to
        // explain and HelpShown stays 0.
        FEntryFixture fixture;
        FBattleHudState& state = fixture.State();
        state.ShowEntryList(true);
        state.HighlightEntryListItem(c.Column, c.Row);
        EXPECT_EQ(state.Fault, 0);
        const std::uint8_t p = state.Parity;
        const FGpuPacket& bar = state.Menu.Packets[4][p];
        const FGpuPacket& count = state.Menu.Packets[5][p];
        // The name's plane is chosen by CLUT, the count's set by texel column, which is why the
        // count stays on CLUT A. For entry 17 the count starts at U 80: 64 for the right column
        // (16 words of four texels) plus 16 for the second set (4 words).
        EXPECT_EQ(bar.Clut, c.SecondPlane ? state.ClutB : state.ClutA) << c.Column << ", " << c.Row;
        EXPECT_EQ(count.Clut, state.ClutA);
        EXPECT_EQ(QuadRect(bar), (FRect{24, 51, 120, 64}));
        EXPECT_EQ(TexelRect(bar), c.Bar) << c.Column << ", " << c.Row;
        EXPECT_EQ(QuadRect(count), (FRect{132, 51, 148, 64}));
        EXPECT_EQ(TexelRect(count), c.Count) << c.Column << ", " << c.Row;
        EXPECT_EQ(state.Menu.HighlightShown, 1);
        EXPECT_EQ(state.Menu.HighlightParity, p);
        EXPECT_EQ(state.Menu.HelpShown, 0); // no entry there
    }
}

// Two icons come from the flags of the item that the entry's name indexes. The kind label is 9
// with bit 0x4000, 7 with 0x1000 alone and 8 with neither; 0x5001 has both bits and gives 9, so
// 0x4000 is tested first. The use label comes from the low four bits: 0 gives 12, 1 gives 13 and 2
// gives 21.
TEST(HudEntryList, ANamedEntrysHelpLineAndIcons)
{
    struct FCase
    {
        std::uint16_t Flags;
        std::uint8_t KindLabel;
        std::uint8_t UseLabel;
    };
    const FCase cases[] = {
        {0x0000, 8, 12}, {0x4000, 9, 12}, {0x5001, 9, 13},
        {0x1002, 7, 21}, {0xAFF0, 8, 12}, // other flags and the bits above the low four do not count
    };
    for (const FCase& c : cases)
    {
        FEntryFixture fixture;
        // Entry 5 is what column 1, row 2 selects below. Its name 23 picks both the help message
        // and the item whose flags are set, so the entry number and the item number cannot be
        // confused.
        fixture.SetEntry(5, 23, 4);
        fixture.Rules().Items[23].Word4 = c.Flags;
        FBattleHudState& state = fixture.State();
        state.ShowEntryList(true);
        state.HighlightEntryListItem(1, 2);
        EXPECT_EQ(state.Fault, 0) << c.Flags;
        EXPECT_EQ(state.Menu.HelpShown, 1);
        const std::uint8_t p = state.Parity;

        const FDrawnTexts help = DrawReference(state, 57, 60, {EncodeText(HelpText(23))});
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 0, 60, 13), help.Units);
        // The help quad is as wide as the drawn text and not the full 60 words. The check for a
        // positive width keeps an empty drawing from matching an empty quad.
        const std::int32_t w = help.Widths[0];
        EXPECT_GT(w, 0);
        EXPECT_EQ(QuadRect(state.Menu.Packets[8][p]), (FRect{48, 66, 48 + w, 79}));
        EXPECT_EQ(TexelRect(state.Menu.Packets[8][p]), (FRect{0, 0, w, 13}));

        struct FIcon
        {
            std::size_t Pair;
            std::int32_t X;
            std::uint8_t Label;
        };
        for (const auto& [pair, x, label] : {FIcon{10, 168, c.KindLabel}, FIcon{11, 208, c.UseLabel}})
        {
            // An icon's texels, width and CLUT all come from its label's record. Labels can lie in
            // either plane, so the CLUT must follow the label and not the highlighted entry.
            const FHudLabel& expected = state.Labels[label];
            const FGpuPacket& icon = state.Menu.Packets[pair][p];
            EXPECT_EQ(QuadRect(icon), (FRect{x, 51, x + expected.Width, 64})) << c.Flags << " pair " << pair;
            EXPECT_EQ(TexelRect(icon),
                      (FRect{expected.U, expected.V, expected.U + expected.Width, expected.V + 13}))
                << c.Flags << " pair " << pair;
            EXPECT_EQ(icon.Clut, expected.Plane == 0 ? state.ClutA : state.ClutB)
                << c.Flags << " pair " << pair;
        }
    }
}

TEST(HudEntryList, TheBodyScrollsThroughPlane0AndThenPlane1)
{
    struct FCase
    {
        std::int32_t Scroll;
        bool SecondPlane;
        std::int32_t Top;
        std::int32_t NumberU; // of pair 2; pair 3's is 64 further
    };
    const FCase cases[] = {
        {0, false, 0, 0}, {13, false, 13, 0}, {103, false, 103, 0}, {104, true, 0, 16}, {208, true, 104, 16},
    };
    for (const FCase& c : cases)
    {
        FEntryFixture fixture;
        FBattleHudState& state = fixture.State();
        state.ShowEntryList(true);
        state.PlaceEntryListQuads(c.Scroll);
        EXPECT_EQ(state.Fault, 0);
        const std::uint8_t p = state.Parity;
        EXPECT_EQ(state.Menu.PanelParity, p);
        const std::int32_t bottom = c.Top + 104;
        // Pairs 0 and 1 are the left and right names, pairs 2 and 3 the left and right counts.
        // These screen places are the same for every scroll; scrolling changes texels and CLUTs.
        const std::array<FRect, 4> quads = {
            {{48, 96, 144, 200}, {180, 96, 276, 200}, {152, 96, 168, 200}, {284, 96, 300, 200}}};
        const std::array<FRect, 4> texels = {{{0, c.Top, 96, bottom},
                                              {120, c.Top, 216, bottom},
                                              {c.NumberU, c.Top, c.NumberU + 16, bottom},
                                              {c.NumberU + 64, c.Top, c.NumberU + 80, bottom}}};
        for (std::size_t pair = 0; pair < 4; ++pair)
        {
            const FGpuPacket& packet = state.Menu.Packets[pair][p];
            EXPECT_EQ(QuadRect(packet), quads[pair]) << c.Scroll << " pair " << pair;
            EXPECT_EQ(TexelRect(packet), texels[pair]) << c.Scroll << " pair " << pair;
            // Just the two name pairs change CLUT. The counts reach their second set through
            // NumberU, 16 texels further right.
            EXPECT_EQ(packet.Clut, c.SecondPlane && pair < 2 ? state.ClutB : state.ClutA)
                << c.Scroll << " pair " << pair;
        }
    }
}

// A change of cursor or row replaces the highlight and a change of scroll replaces the body, each
// without the other. The steps repeat values to show that an unchanged update does neither, so
// their order matters: a step is judged against the one before it.
TEST(HudEntryList, TheCursorUpdateRebuildsOnlyWhatChanged)
{
    FEntryFixture fixture;
    fixture.SetEntry(5, 3, 2);
    FBattleHudState& state = fixture.State();
    state.ShowEntryList(true);
    struct FStep
    {
        std::uint8_t Cursor;
        std::uint8_t Row;
        std::uint16_t Scroll;
        bool Highlight;
        bool Body;
    };
    const FStep steps[] = {
        {0, 0, 0, true, true},   // the first update after the cache was emptied
        {0, 0, 0, false, false}, // nothing changed
        {3, 0, 0, true, false},  {3, 0, 0, false, false},  {3, 1, 0, true, false},
        {3, 1, 13, false, true}, {3, 1, 13, false, false}, {2, 2, 26, true, true},
    };
    for (const FStep& step : steps)
    {
        fixture.Rules().ListPos = step.Cursor;
        fixture.Rules().ListRow = step.Row;
        fixture.Rules().ListScroll = step.Scroll;
        // These three fields are the witnesses: they are spoiled before each update, so a right
        // value afterwards means that this update wrote it. 7 can never match a parity, which is 0
        // or 1.
        state.Menu.HighlightShown = 0;
        state.Menu.Marks.Shown = 0;
        state.Menu.PanelParity = 7;
        // Moves on to the next frame first, so that the update writes for a new parity as it would
        // while the battle runs.
        fixture.Hud.Frame();
        state.UpdateEntryListCursor();
        const std::string at = std::to_string(step.Cursor) + ", " + std::to_string(step.Row) + ", " +
                               std::to_string(step.Scroll);
        EXPECT_EQ(state.Fault, 0) << at;
        EXPECT_EQ(state.Menu.HighlightShown == 1, step.Highlight) << at;
        EXPECT_EQ(state.Menu.Marks.Shown == 1, step.Body) << at;
        EXPECT_EQ(state.Menu.PanelParity == state.Parity, step.Body) << at;
        // The cursor is drawn on every update.
        const FGpuVertex& cursor = state.Menu.Cursor.Entries[0][state.Parity].Vertices[0];
        // The arrow depends on the cursor alone, not on row or scroll: an odd cursor is in the
        // right column and every second one is a line of 13 lower. Cursor 3 gives x 172 and y 13 *
        // 1 + 99 = 112.
        EXPECT_EQ(cursor.X, (step.Cursor & 1) != 0 ? 172 : 42) << at;
        EXPECT_EQ(cursor.Y, 13 * (step.Cursor / 2) + 99) << at;
        EXPECT_EQ(state.Menu.Cursor.Parity, state.Parity) << at;
    }
}

// The first mark is at 100 + 2 * (scroll / 13) with the division rounded down, so scroll 12 still
// gives 100 and 13 gives 102. The furthest scroll, 208, is 16 rows and gives 132; the ninth mark
// is then at 132 + 64 = 196.
TEST(HudEntryList, TheNineScrollMarksMoveTwoLinesARowOfScroll)
{
    const std::pair<std::uint16_t, std::int32_t> cases[] = {
        {0, 100}, {12, 100}, {13, 102}, {104, 116}, {208, 132}};
    for (const auto& [scroll, first] : cases)
    {
        FEntryFixture fixture;
        FBattleHudState& state = fixture.State();
        state.ShowEntryList(true);
        fixture.Rules().ListScroll = scroll;
        state.UpdateEntryListCursor();
        const FHudSpriteList<60>& marks = state.Menu.Marks;
        ASSERT_EQ(marks.Count, 9) << scroll;
        EXPECT_EQ(marks.Parity, state.Parity);
        for (std::size_t k = 0; k < 9; ++k)
        {
            const FGpuPacket& mark = marks.Entries[k][state.Parity];
            EXPECT_EQ(mark.Vertices[0].X, 32) << scroll;
            EXPECT_EQ(mark.Vertices[0].Y, first + 8 * static_cast<std::int32_t>(k)) << scroll;
            EXPECT_EQ(mark.Vertices[0].U, HudFixturePart(102).U);
        }
    }
}

// The command must reset both halves of pair 4. If it reset just the current parity's packet, the
// other would go on showing plane 1 on alternate frames.
TEST(HudEntryList, Command18PutsBothPacketsOfTheHighlightBackOnPlane0AndShowsThePanel)
{
    FEntryFixture fixture;
    FBattleHudState& state = fixture.State();
    state.RunCommand(14, 0, 1);
    state.HighlightEntryListItem(1, 8); // entry 17: CLUT B
    // Switches the parity, so that the second call marks the other half of the pair as well; the
    // two assertions confirm that both start on CLUT B.
    fixture.Hud.Frame();
    state.HighlightEntryListItem(1, 8);
    ASSERT_EQ(state.Menu.Packets[4][0].Clut, state.ClutB);
    ASSERT_EQ(state.Menu.Packets[4][1].Clut, state.ClutB);
    state.RunCommand(18, 0, 0);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Menu.Packets[4][0].Clut, state.ClutA);
    EXPECT_EQ(state.Menu.Packets[4][1].Clut, state.ClutA);
    EXPECT_EQ(state.Menu.PanelShown, 1);
}

// A refused call must leave no partial result: beside its fault code, each case must upload
// nothing and leave the highlight flag and all packets as they were. The bounds are tested just
// outside the range: (0, 24) is entry 48, (-1, 0) is entry -1, and item 48 follows the last name.
// The cases that need missing packets run command 23 first, after which the same calls report
// MenuNotBuilt.
TEST(HudEntryList, Faults)
{
    struct FCase
    {
        std::string_view Name;
        std::function<void(FEntryFixture&)> Run;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"entry 48", [](FEntryFixture& f) { f.State().HighlightEntryListItem(0, 24); }, HudFault::OutOfRange},
        {"a negative entry", [](FEntryFixture& f) { f.State().HighlightEntryListItem(-1, 0); },
         HudFault::OutOfRange},
        {"name 48's icons", [](FEntryFixture& f) { f.State().PlaceEntryIcons(48); }, HudFault::OutOfRange},
        {"flags with low bits 3",
         [](FEntryFixture& f)
         {
             f.Rules().Items[9].Word4 = 0x4003;
             f.State().PlaceEntryIcons(9);
         },
         HudFault::OutOfRange},
        {"flags with low bits 15",
         [](FEntryFixture& f)
         {
             f.Rules().Items[9].Word4 = 0x000F;
             f.State().PlaceEntryIcons(9);
         },
         HudFault::OutOfRange},
        {"a help message past the table", [](FEntryFixture& f) { f.State().DrawEntryHelp(48); },
         HudFault::MissingMessage},
        {"an empty help message",
         [](FEntryFixture& f)
         {
             f.Hud.Data.ItemsHelp = MakeHudMessageTable({"-", ""});
             f.State().DrawEntryHelp(1);
         },
         HudFault::MissingMessage},
        {"a help table that does not parse",
         [](FEntryFixture& f)
         {
             f.Hud.Data.ItemsHelp = FBytes{1};
             f.State().DrawEntryHelp(1);
         },
         HudFault::MissingMessage},
        {"no help table",
         [](FEntryFixture& f)
         {
             f.Hud.Data.ItemsHelp.clear();
             f.State().DrawEntryHelp(1);
         },
         HudFault::MissingMessage},
        {"highlight without packets",
         [](FEntryFixture& f)
         {
             f.State().RunCommand(23, 0, 0);
             f.State().HighlightEntryListItem(0, 0);
         },
         HudFault::MenuNotBuilt},
        {"body without packets",
         [](FEntryFixture& f)
         {
             f.State().RunCommand(23, 0, 0);
             f.State().PlaceEntryListQuads(0);
         },
         HudFault::MenuNotBuilt},
        {"command 16 without packets",
         [](FEntryFixture& f)
         {
             f.State().RunCommand(23, 0, 0);
             f.State().RunCommand(16, 0, 0);
         },
         HudFault::MenuNotBuilt},
        {"command 18 without packets",
         [](FEntryFixture& f)
         {
             f.State().RunCommand(23, 0, 0);
             f.State().RunCommand(18, 0, 0);
         },
         HudFault::MenuNotBuilt},
    };
    for (const FCase& c : cases)
    {
        FEntryFixture fixture;
        FBattleHudState& state = fixture.State();
        state.ShowEntryList(true);
        ASSERT_EQ(state.Fault, 0);
        FRecordingListener listener;
        // Attached after the list was shown, so that the uploads of the build are not counted
        // against the case.
        state.Listener = &listener;
        // A copy by value, taken before the case runs; a reference would change along with the
        // packets and hide the difference.
        const std::array<FHudPrimitivePair, 19> before = state.Menu.Packets;
        const std::uint8_t highlightShown = state.Menu.HighlightShown;
        c.Run(fixture);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_TRUE(listener.Uploads.empty()) << c.Name;
        EXPECT_EQ(state.Menu.HighlightShown, highlightShown) << c.Name;
        // Both parities are compared, since a stray write to the half not in use would appear a
        // frame later.
        for (std::size_t pair = 0; pair < before.size(); ++pair)
            for (std::uint8_t p = 0; p < 2; ++p)
            {
                const FGpuPacket& was = before[pair][p];
                const FGpuPacket& is = state.Menu.Packets[pair][p];
                EXPECT_EQ(QuadRect(is), QuadRect(was)) << c.Name << " pair " << pair;
                EXPECT_EQ(TexelRect(is), TexelRect(was)) << c.Name << " pair " << pair;
                EXPECT_EQ(is.Clut, was.Clut) << c.Name << " pair " << pair;
            }
    }
}

// The tens digit of 100 would be 10, which has no image. That place is skipped and keeps its old
// words, the units place still shows 100 % 10 = 0, and entry 3 with count 21 is drawn as usual,
// while the fault remains set.
TEST(HudEntryList, ACountOf100IsFault3AndSkipsOnlyItsTensPlace)
{
    FEntryFixture fixture;
    fixture.SetEntry(2, 4, 100);
    fixture.SetEntry(3, 5, 21);
    FBattleHudState& state = fixture.State();
    // A mark where entry 2's tens place lies.
    FVramImage mark;
    // Entry 2 is in the left column's second row, so its tens place starts at (960, 256 + 13) and
    // covers 2 words by 13 lines, the 26 units filled here. The pattern is neither blank nor a
    // digit's image, so any write to the place would be seen.
    mark.X = 960;
    mark.Y = 269;
    mark.Width = 2;
    mark.Height = 13;
    mark.Units.assign(26, 0x1111);
    fixture.Hud.Vram.Upload(mark);
    state.ShowEntryList(true);
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 269, 2, 13), mark.Units);
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 962, 269, 2, 13), ImageColumns(state.Digits[0], 2));
    // The list goes on after it.
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 976, 269, 2, 13), ImageColumns(state.Digits[2], 2));
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 978, 269, 2, 13), ImageColumns(state.Digits[1], 2));
}

// Entries 0 and 16 share image 0. The missing name must not stop the other plane: entry 16's "Item
// 2" is expected in plane 1 over an empty plane 0.
TEST(HudEntryList, AMissingNameIsFault5AndLeavesItsPlaneBlank)
{
    FEntryFixture fixture;
    fixture.SetEntry(0, 60, 1); // table 22 has no message 60
    fixture.SetEntry(16, 2, 1);
    FBattleHudState& state = fixture.State();
    state.ShowEntryList(true);
    EXPECT_EQ(state.Fault, HudFault::MissingMessage);
    const FDrawnTexts expected = DrawReference(state, 27, 30, {FBytes{}, EncodeText(EntryName(2))});
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 896, 256, 30, 13), expected.Units);
}

// Tags the menu pairs through a field a polygon does not use, so that the pushes can be told apart.
std::vector<std::int32_t> PushedPairs(FBattleHudState& state)
{
    // Both packets of a pair get its number, so the tag is found whichever parity is pushed. This
    // overwrites the state's own packets, so the call belongs at the end of a test.
    for (std::size_t pair = 0; pair < state.Menu.Packets.size(); ++pair)
        for (FGpuPacket& packet : state.Menu.Packets[pair].Packets)
            packet.RectWidth = static_cast<std::int16_t>(pair);
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawMenuPanel(); });
    std::vector<std::int32_t> pairs;
    // Keeps the order of the pushes, which the callers compare along with the contents.
    for (const FGpuPacket& packet : list.Packets)
        pairs.push_back(packet.RectWidth);
    return pairs;
}

// Pairs 0 to 3 (the body) depend on the panel being shown, and pairs 4 and 5 (the highlight) are
// pushed in all three cases. The icons 10 and 11 and the help 8 and 9 need a named entry. The
// expected lists also fix the order, with the icons before the help line.
TEST(HudEntryList, TheMenuPanelPushesTheHighlightAndTheHelpOnlyOfANamedEntry)
{
    struct FCase
    {
        std::uint8_t Name;
        bool PanelShown;
        std::vector<std::int32_t> Pairs;
    };
    const FCase cases[] = {
        {12, true, {0, 1, 2, 3, 4, 5, 10, 11, 8, 9}},
        {12, false, {4, 5, 10, 11, 8, 9}},
        {0, true, {0, 1, 2, 3, 4, 5}},
    };
    for (const FCase& c : cases)
    {
        FEntryFixture fixture;
        fixture.Rules().Flow.HudPanel = 2;
        fixture.SetEntry(0, c.Name, 3);
        FBattleHudState& state = fixture.State();
        // Command 14 has to come before 16, which faults when no packets are built.
        state.RunCommand(14, 0, 1);
        state.RunCommand(16, 0, 0);
        if (c.PanelShown)
            state.RunCommand(15, 0, 0);
        EXPECT_EQ(state.Fault, 0);
        EXPECT_EQ(PushedPairs(state), c.Pairs) << int{c.Name} << " " << c.PanelShown;
    }
}

// 4-bit texels of a sheet frame the list draws (an 8 x 8 part, see HudFixture.h): '#' is texel `index`,
// which its CLUT shows in the colour.
void UploadFrameTexels(FVram& vram, std::int32_t frame, const std::array<std::string_view, 8>& rows,
                       std::uint16_t index, std::uint16_t colour)
{
    FVramImage texels;
    // The sheet has 32 frames to a row, each 2 words by 8 lines. Frame 100 is at column 4, row 3,
    // so it starts at (648, 280).
    texels.X = static_cast<std::uint16_t>(640 + (frame % 32) * 2);
    texels.Y = static_cast<std::uint16_t>(256 + (frame / 32) * 8);
    texels.Width = 2;
    texels.Height = 8;
    for (const std::string_view row : rows)
        for (std::size_t word = 0; word < 2; ++word)
        {
            std::uint16_t unit = 0;
            for (std::size_t i = 0; i < 4; ++i)
                if (row[4 * word + i] == '#')
                    unit = static_cast<std::uint16_t>(unit | index << (4 * i));
            // Four texels go into a word, the leftmost in the lowest bits: "..##" with index 1
            // becomes 0x1100. The index must therefore fit in four bits, and a row must have eight
            // characters.
            texels.Units.push_back(unit);
        }
    vram.Upload(texels);
    FVramImage clut;
    // Writes a single CLUT entry, at x = index in row 480 + frame % 16, and leaves the rest of the
    // row alone. Frames 16 apart share a row: 100 and 228 both use row 484, so they need different
    // indices or the later colour would replace the earlier one.
    clut.X = index;
    clut.Y = static_cast<std::uint16_t>(480 + frame % 16);
    clut.Width = 1;
    clut.Height = 1;
    clut.Units = {colour};
    vram.Upload(clut);
}

// Menu kind 2 over a dark green ground, the list scrolled to its top with the cursor on entry 3 (index 3:
// the right column's second row). At the top the highlight: entry 3's name ("Item 13", white: the test
// font's glyphs are noisy blocks, so no text is legible) at (24, 51), its count "7" in the units place at
// x 140, the kind label "Label 9" (white) from x 168 and the use label "Other 2" (yellow) from x 208 over
// its end (the test labels are wider than icons), and under them the help line "Help 13" (white, from
// x 48). Below, the body from y 96: entries 0 to 9 named in five rows of two columns, names at x 48 and
// 180, counts at x 152 and 284, one digit each but entry 2's "0" and entry 4's "12" (left column, third
// row); the other three rows are empty. At x 32 the grey scroll bar from its cap at y 92 down its rails,
// with its upside-down cap at y 196 to 204, and the nine light blue marks from y 100 to 172; the orange
// cursor arrow at (172, 112) points at entry 3.
// Along the top, the party panels of the battle screen (faces, digits, labels and bars).
TEST(HudEntryListPictures, TheListWithItsHighlight)
{
    FEntryFixture fixture;
    FHudFixture& hud = fixture.Hud;
    UploadPlaneCluts(hud.Vram);
    constexpr std::uint16_t Grey = 0x56B5;
    UploadFrameTexels(
        hud.Vram, 100,
        {"........", "..####..", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#."}, 1,
        Grey);
    UploadFrameTexels(
        hud.Vram, 101,
        {".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#."}, 1,
        Grey);
    UploadFrameTexels(
        hud.Vram, 102,
        {"........", "..####..", "..####..", "..####..", "..####..", "..####..", "..####..", "........"}, 1,
        0x7E8C);
    UploadFrameTexels(
        hud.Vram, 228,
        {"#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......", "........"}, 2,
        0x029F); // frame 228 shares frame 100's CLUT
    // Chosen to show the three looks of a count: one digit, a lone "0" on a named entry, and the
    // two digits of 12.
    const std::array<std::uint8_t, 10> counts = {1, 5, 0, 7, 12, 3, 9, 2, 4, 8};
    for (std::size_t k = 0; k < counts.size(); ++k)
        fixture.SetEntry(k, static_cast<std::uint8_t>(10 + k), counts[k]);
    // Item 13 is what entry 3 names, since names are 10 + k. Bit 0x4000 gives kind label 9 and the
    // low bits 1 give use label 13, the two icons of the picture.
    fixture.Rules().Items[13].Word4 = 0x4001;
    fixture.Rules().Flow.HudPanel = 2;
    fixture.Rules().ListPos = 3;
    FBattleHudState& state = fixture.State();
    // The list is built by 14 before 16 and 18, both of which need its packets; 18 also shows the
    // panel, without which the body would be absent from the picture.
    state.RunCommand(14, 0, 1);
    state.RunCommand(16, 0, 0);
    state.RunCommand(18, 0, 0);
    EXPECT_EQ(state.Fault, 0);
    ExpectHudPicture(hud.Frame(), hud.Vram, 0x0080, "hud-entry-list");
    // Checked a second time because drawing the frame could raise a fault of its own after the
    // commands succeeded.
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
