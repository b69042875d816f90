/*
 * Runs a main menu frame by frame and checks what a tick leaves behind: play time, counters,
 * random seed, result, and the packets of the draw list in their order. OpenTestMainMenu starts
 * the menu with a flow, mostly DrawAndWait, which switches drawing on; the test then shows layers
 * and fills in packets, and StepFrame runs one frame and returns a record of it. Packets are
 * recognised in two ways: SheetFrames works out fixture sheet frames from their texture
 * coordinates, and NamesOf reads a tag from the palette word. The harness advances the record's
 * play-time count before the tick, so tests set it through PlayTimeOnNextFrame.
 */
#include "core/menu/MainMenu.h"

#include "core/graphics/GeometryState.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The fixture sheet's palette word: CLUT (0, 480).
constexpr std::uint16_t FixtureClut = 480 << 6;
// Must not be 0, because a cell or marker list whose packet has code 0 is left out of the drawing.
constexpr std::uint8_t TaggedCode = 0x2C;

// The main flow of these tests: drawing on, then frames for ever.
FMenuTask DrawAndWait(FTestMainMenu& menu)
{
    // Set once, ahead of the loop, so a test that clears DrawingOn later finds it still off on the
    // following frames.
    menu.DrawingOn = true;
    for (;;)
        co_await AwaitMenuFrame(menu);
}

// A fixture sheet frame as a packet shows it: frame F's texels lie at (8 (F % 32), 8 (F / 32)) and its
// part is placed (F % 16, F / 16) from the point the frame was drawn at.
struct FDrawnFrame
{
    // X and Y are the point the frame was drawn at, with the part's own offset already taken off,
    // so tests can compare them with the coordinates given to the drawing code.
    std::int32_t Frame = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const FDrawnFrame&, const FDrawnFrame&) = default;
};

// Lets GoogleTest print a readable frame and place when a comparison of frame lists fails, instead
// of the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const FDrawnFrame& drawn)
{
    return out << "frame " << drawn.Frame << " at (" << drawn.X << ", " << drawn.Y << ")";
}

bool IsFixtureSheetPacket(const FGpuPacket& packet)
{
    // The windows' frames come from the same sheet but carry their interpolation ids.
    return packet.Clut == FixtureClut && packet.InterpolationId == 0;
}

// The fixture sheet's frames in the draw list, in drawing order.
std::vector<FDrawnFrame> SheetFrames(const std::vector<FGpuPacket>& packets)
{
    std::vector<FDrawnFrame> frames;
    for (const FGpuPacket& packet : packets)
    {
        if (!IsFixtureSheetPacket(packet))
            continue;
        // Undoes the sheet's arrangement. Frame 238 has its texels at (112, 56), and 56 / 8 × 32 +
        // 112 / 8 = 238. Its part is offset by (14, 14), so a first vertex at (246, 216) means it
        // was drawn at (232, 202).
        const std::int32_t frame = packet.Vertices[0].V / 8 * 32 + packet.Vertices[0].U / 8;
        frames.push_back({frame, packet.Vertices[0].X - frame % 16, packet.Vertices[0].Y - frame / 16});
    }
    return frames;
}

// The play time as the tick draws it at (208, 202): seven digits, then the separators (frame 238).
std::vector<FDrawnFrame> PlayTimeFrames(const std::array<std::int32_t, 7>& digits)
{
    // Three hour digits, two minute digits and two second digits, 8 apart, with another 8 left
    // free after the hours and after the minutes for the separators.
    const std::array<std::int32_t, 7> x{208, 216, 224, 240, 248, 264, 272};
    std::vector<FDrawnFrame> frames;
    for (std::size_t k = 0; k < digits.size(); ++k)
        frames.push_back({digits[k], x[k], 202});
    // The separators stand between the digits on the screen but are queued after all seven of
    // them, and the comparison is by drawing order.
    frames.push_back({238, 232, 202});
    frames.push_back({238, 256, 202});
    return frames;
}

// Sets the record's play-time count so that the next frame's tick reads `count` (the harness counts the
// frame before the menu's step).
void PlayTimeOnNextFrame(FMenuHarness& harness, std::uint32_t count)
{
    // The subtraction is unsigned so that a count of 0 works: it gives 0xFFFFFFFF, stored as -1,
    // and the harness's own increment brings it to 0. As each frame adds one, call this directly
    // before the StepFrame it is meant for.
    harness.Record.TickCounter = static_cast<std::int32_t>(count - 1u);
}

// Changes the code and palette word and nothing else, so vertices set on the packet are kept. The
// tags used are small numbers, far from FixtureClut (480 << 6 = 30,720), so a tagged packet is not
// mistaken for one of the fixture sheet's.
void Tag(FGpuPacket& packet, std::uint16_t tag)
{
    packet.Code = TaggedCode;
    packet.Clut = tag;
}

FGpuPacket Tagged(std::uint16_t tag)
{
    FGpuPacket packet;
    Tag(packet, tag);
    return packet;
}

// What each step of the mode's drawing is given to draw, by tag (the packet's palette word).
const std::map<std::uint16_t, std::string>& TagNames()
{
    // Built on the first call and shared afterwards. The tags from 91 on have names so that a
    // packet drawn by mistake shows up in a failure message as what it is; a tag that is not
    // listed appears as "packet" and its number.
    static const std::map<std::uint16_t, std::string> names{
        {1, "header cell"},
        {2, "status choice cell 3"},
        {26, "status highlight"},
        {3, "gear cell 0"},
        {4, "sound choice cell"},
        {5, "title cell"},
        {6, "equipment list cell"},
        {7, "ability heading"},
        {8, "message cell"},
        {9, "two-way choice cell"},
        {10, "marker list"},
        {11, "header packet"},
        {12, "choice cursor"},
        {13, "party panel"},
        {14, "money digit"},
        {15, "money sign"},
        {16, "party row"},
        {17, "cursor sprite"},
        {18, "options title"},
        {19, "scroll marker"},
        {20, "window"},
        {21, "list caption"},
        {22, "list picture"},
        {23, "grid caption"},
        {24, "grid picture"},
        {25, "prompt"},
        {30, "play-time digit"},
        {31, "separator"},
        // Given packets but not to be drawn.
        {91, "gear cell 1 (its shown byte clear)"},
        {92, "marker list 1 (not shown)"},
        {93, "ability heading 1"},
    };
    return names;
}

// Gives every block of the mode's drawing a recognisable packet and shows its layer; the play time is the
// fixture sheet's.
void GiveEveryStepAPacket(FMainMenu& menu)
{
    // A group's cells have consecutive layers, so cell k goes with the group's first layer plus k:
    // header cells from 52, status choice cells from 20, gear cells from 84, sound choice cells
    // from 92, title cells from 56 and equipment list cells from 64.
    Tag(menu.HeaderCells[0].A, 1);
    menu.ShowLayer(52);
    Tag(menu.StatusChoiceCells[3].A, 2);
    menu.ShowLayer(23);
    // Filled in after cell 3 but expected before it in the draw list: the order of drawing does
    // not follow the order of the calls here.
    Tag(menu.StatusChoiceCells[0].A, 26);
    menu.ShowLayer(20);
    Tag(menu.GearScreen.Cells[0].A, 3);
    menu.GearScreen.Shown[0] = 1;
    menu.ShowLayer(84);
    // Layer 85 is shown for this cell but its Shown byte stays clear. A gear cell needs both, so
    // tag 91 must not turn up.
    Tag(menu.GearScreen.Cells[1].A, 91);
    menu.ShowLayer(85);
    Tag(menu.SoundChoiceCells[0].A, 4);
    menu.ShowLayer(92);
    Tag(menu.TitleCells[0].A, 5);
    menu.ShowLayer(56);
    Tag(menu.EquipScreen.ListCells[0].A, 6);
    menu.ShowLayer(64);
    Tag(menu.AbilityList.HeadingCells[0].A, 7);
    Tag(menu.AbilityList.HeadingCells[1].A, 93);
    menu.ShowLayer(78);
    menu.ShowLayer(79);
    Tag(menu.MessageCells[0].A, 8);
    menu.MessageShown = 1;
    Tag(menu.TwoWayChoiceCells[0].A, 9);
    menu.TwoWayChoiceShown = 1;
    menu.MarkerLists[0] = {Tagged(10)};
    menu.MarkerShown[0] = 1;
    // Has a packet, but its MarkerShown byte is not set, so layer 47 alone must not bring it out.
    menu.MarkerLists[1] = {Tagged(92)};
    menu.ShowLayer(47);
    Tag(menu.HeaderPacket, 11);
    menu.CursorLayer = {Tagged(12)};
    menu.ShowLayer(4);
    Tag(menu.PartyPanels[0].NameQuad, 13);
    menu.ShowLayer(0);
    // Money is given as tagged packets here because NamesOf takes any fixture sheet packet for the
    // play time.
    menu.MoneyDigits = {Tagged(14)};
    menu.MoneySign = {Tagged(15)};
    menu.ShowLayer(5);
    // Layer 6 gets no packets: while it is shown the tick rebuilds the play-time lists from the
    // record, and anything put into them beforehand would be lost.
    menu.ShowLayer(6);
    Tag(menu.PartyRows[0].FramePacket, 16);
    menu.PartyRows[0].Drawn = 1;
    menu.ShowLayer(70);
    Tag(menu.Sprites[0].Packet, 17);
    menu.ShowLayer(80);
    Tag(menu.OptionsDrawing.TitleCell.A, 18);
    menu.OptionsDrawing.Shown = true;
    Tag(menu.Sprites[2].Packet, 19);
    menu.ShowLayer(73);
    Tag(menu.Windows[3].Background, 20);
    // A window is queued in the slot it names, so it is put in the general one, and its layer is
    // MenuWindowShownLayer plus its index, here 3.
    menu.Windows[3].Slot = static_cast<std::int32_t>(MenuGeneralSlot);
    menu.ShowLayer(MenuWindowShownLayer + 3);
    menu.ListLayers.Captions = {Tagged(21)};
    menu.ListLayers.Pictures = {Tagged(22)};
    menu.ShowLayer(9);
    menu.GridLayers.Captions = {Tagged(23)};
    menu.GridLayers.Pictures = {Tagged(24)};
    menu.ShowLayer(10);
}

// The draw list by the names of the tags; the fixture sheet's packets are the play time's.
std::vector<std::string> NamesOf(const std::vector<FGpuPacket>& packets)
{
    std::vector<std::string> names;
    for (const FGpuPacket& packet : packets)
    {
        if (IsFixtureSheetPacket(packet))
        {
            // A run of sheet packets becomes a single "play time". If some other packet were drawn
            // in the middle of the run, the name would appear twice and the comparison would fail.
            if (names.empty() || names.back() != "play time")
                names.push_back("play time");
            continue;
        }
        const auto found = TagNames().find(packet.Clut);
        names.push_back(found != TagNames().end() ? found->second : "packet " + std::to_string(packet.Clut));
    }
    return names;
}

// --- The play time ---------------------------------------------------------------------------------------

TEST(MainMenuTickPlayTime, SplitsAFrameCountIntoHoursMinutesAndSeconds)
{
    struct FCase
    {
        std::uint32_t Count;
        std::array<std::int32_t, 7> Digits;
    };
    // The count runs at 60 a second, so a minute is 3,600 and an hour 216,000. 219,660 = 216,000 +
    // 3,600 + 60 gives 001:01:01. Parts of a second are dropped: 59 still reads as zero.
    const FCase cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},
        {59, {0, 0, 0, 0, 0, 0, 0}},
        {60, {0, 0, 0, 0, 0, 0, 1}},
        {219660, {0, 0, 1, 0, 1, 0, 1}},                // 1 hour, 1 minute, 1 second
        {3 * 216000 + 5 * 3600, {0, 0, 3, 0, 5, 0, 0}}, // 003:05:00, no place blanked
        {21599999, {0, 9, 9, 5, 9, 5, 9}},
        {21600000, {1, 0, 0, 0, 0, 0, 0}},
        {215999999, {9, 9, 9, 5, 9, 5, 9}},
        // From 1,000 hours on the three places of hours stand at 999:59:59.
        {216000000, {9, 9, 9, 5, 9, 5, 9}},
        {0xFFFFFFFFu, {9, 9, 9, 5, 9, 5, 9}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(SplitPlayTime(c.Count).Digits, c.Digits) << c.Count;
}

// Takes the same conversion through a whole tick: from the record's signed counter to
// PlayTimeDigits, and from there to the packets of the draw list.
TEST(MainMenuTickPlayTime, TheTickDrawsThePlayTimeOfTheRecordWithLayer6)
{
    struct FCase
    {
        std::uint32_t Count;
        std::array<std::int32_t, 7> Digits;
    };
    const FCase cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0}},           {216000, {0, 0, 1, 0, 0, 0, 0}},
        {21599999, {0, 9, 9, 5, 9, 5, 9}},    {21600000, {1, 0, 0, 0, 0, 0, 0}},
        {216000000, {9, 9, 9, 5, 9, 5, 9}},   {0xFFFFFFFFu, {9, 9, 9, 5, 9, 5, 9}},
        {0x80000000u, {9, 9, 9, 5, 9, 5, 9}}, // negative as the record's signed word
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
        menu.ShowLayer(6);
        PlayTimeOnNextFrame(harness, c.Count);
        const FMenuFrameRecord frame = harness.StepFrame();
        // Makes sure the tick saw the intended count before the digits are judged; otherwise a
        // harness that counted differently would look like a wrong split.
        ASSERT_EQ(frame.TickCounter, c.Count);
        EXPECT_EQ(menu.PlayTimeDigits, c.Digits) << c.Count;
        EXPECT_EQ(SheetFrames(frame.Packets), PlayTimeFrames(c.Digits)) << c.Count;
    }
}

TEST(MainMenuTickPlayTime, ThePlayTimeFollowsTheRecordFrameByFrame)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    menu.ShowLayer(6);
    // 3,599 is 59 seconds and 59 frames, the last count that still shows 000:00:59.
    PlayTimeOnNextFrame(harness, 3599);
    EXPECT_EQ(SheetFrames(harness.StepFrame().Packets), PlayTimeFrames({0, 0, 0, 0, 0, 5, 9}));
    // The harness counts one frame more: 3,600 is one minute.
    EXPECT_EQ(SheetFrames(harness.StepFrame().Packets), PlayTimeFrames({0, 0, 0, 0, 1, 0, 0}));
}

TEST(MainMenuTickPlayTime, ThePlayTimeWindowIsWindow1WithTheDigitsAndLayer6)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    // The frame is run before the digits are set by hand. ShowPlayTimeWindow then has to draw the
    // digits it finds, and as no further tick runs, the lists below are its own work.
    harness.StepFrame();
    // Seven different digits, so each list shows which place of the time it was drawn from.
    menu.PlayTimeDigits = {0, 1, 2, 3, 4, 5, 6};
    menu.ShowPlayTimeWindow();
    EXPECT_TRUE(menu.IsLayerShown(6));
    EXPECT_TRUE(menu.IsLayerShown(MenuWindowShownLayer + 1));
    EXPECT_FALSE(menu.IsLayerShown(MenuWindowOpeningLayer + 1)); // not animated
    EXPECT_FALSE(menu.Windows[1].UseZoomCamera);
    EXPECT_EQ(menu.Windows[1].Slot, static_cast<std::int32_t>(MenuGeneralSlot));
    EXPECT_EQ(SheetFrames(menu.PlayTimeLists[0]), (std::vector<FDrawnFrame>{{0, 208, 202}}));
    EXPECT_EQ(SheetFrames(menu.PlayTimeLists[6]), (std::vector<FDrawnFrame>{{6, 272, 202}}));
    EXPECT_EQ(SheetFrames(menu.PlayTimeLists[7]), (std::vector<FDrawnFrame>{{238, 232, 202}}));
    EXPECT_EQ(SheetFrames(menu.PlayTimeLists[8]), (std::vector<FDrawnFrame>{{238, 256, 202}}));
}

TEST(MainMenuTickPlayTime, DrawPlayTimeEmptiesEveryListFirstAndDrawsWhereItIsAsked)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    for (std::vector<FGpuPacket>& list : menu.PlayTimeLists)
        list.assign(3, Tagged(40));
    menu.PlayTimeDigits = {9, 8, 7, 6, 5, 4, 3};
    // The layout moves with the point given. At x = 10 the minutes start at 10 + 32 = 42 and the
    // seconds at 10 + 56 = 66, and the separators go to 10 + 24 = 34 and 10 + 48 = 58.
    menu.DrawPlayTime(10, 20);
    std::vector<FDrawnFrame> drawn;
    for (const std::vector<FGpuPacket>& list : menu.PlayTimeLists)
    {
        const std::vector<FDrawnFrame> frames = SheetFrames(list);
        // An ASSERT because the front element is taken next, which an empty vector does not have.
        ASSERT_EQ(frames.size(), 1u);
        drawn.push_back(frames.front());
    }
    EXPECT_EQ(drawn, (std::vector<FDrawnFrame>{{9, 10, 20},
                                               {8, 18, 20},
                                               {7, 26, 20},
                                               {6, 42, 20},
                                               {5, 50, 20},
                                               {4, 66, 20},
                                               {3, 74, 20},
                                               {238, 34, 20},
                                               {238, 58, 20}}));
}

// The digits and lists are filled with old values first, so the test shows that the tick resets
// them and does not merely leave them alone.
TEST(MainMenuTickPlayTime, WithoutAGameStateOrMenuDataThePlayTimeIsZeroAndNothingIsDrawn)
{
    FMenuHarness harness;
    harness.Services.GameState = nullptr;
    harness.Services.MenuData = nullptr;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    menu.PlayTimeDigits = {1, 2, 3, 4, 5, 6, 7};
    for (std::vector<FGpuPacket>& list : menu.PlayTimeLists)
        list = {Tagged(40)};
    menu.ShowLayer(6);
    // The record still holds one hour, but the menu has no game state to read it through, so the
    // digits must come out as zero and not as 001:00:00.
    PlayTimeOnNextFrame(harness, 216000);
    const FMenuFrameRecord frame = harness.StepFrame();
    EXPECT_EQ(menu.PlayTimeDigits, (std::array<std::int32_t, 7>{}));
    for (const std::vector<FGpuPacket>& list : menu.PlayTimeLists)
        EXPECT_TRUE(list.empty());
    EXPECT_TRUE(frame.Packets.empty());
}

// --- The money -------------------------------------------------------------------------------------------

TEST(MainMenuTickMoney, TheMoneyIsDrawnRightAlignedWithTheSignAt296)
{
    struct FCase
    {
        std::uint32_t Money;
        std::vector<FDrawnFrame> Drawn;
    };
    // Nine digits from x = 216 in steps of 8 end at 280. A single 0 stands at 280 as well, so
    // shorter amounts grow to the left while the sign keeps its place at 296.
    std::vector<FDrawnFrame> nines;
    for (std::int32_t i = 0; i < 9; ++i)
        nines.push_back({9, 216 + 8 * i, 182});
    nines.push_back({16, 296, 182});
    const FCase cases[] = {
        {0, {{0, 280, 182}, {16, 296, 182}}},
        {999999999, nines},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        // The amount is put into the record before the menu opens, and ShowMoneyWindow below turns
        // it into the digit and sign packets.
        SetGold(harness.Record.State, c.Money);
        FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
        menu.ShowMoneyWindow();
        const FMenuFrameRecord frame = harness.StepFrame();
        EXPECT_EQ(SheetFrames(frame.Packets), c.Drawn) << c.Money;
        // Window 0 (interpolation ids 256-271) is drawn after the digits, from the same slot.
        ASSERT_FALSE(frame.Packets.empty());
        EXPECT_GE(frame.Packets.back().InterpolationId, 256u) << c.Money;
        EXPECT_LT(frame.Packets.back().InterpolationId, 272u) << c.Money;
        EXPECT_TRUE(IsFixtureSheetPacket(frame.Packets.front())) << c.Money;
    }
}

TEST(MainMenuTickMoney, TheSignIsOnlyTheFirstPacketOfItsList)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    // All packets of the digit list are drawn, but just the front one of the sign list, so the
    // second sign packet, tag 16, must be missing.
    menu.MoneyDigits = {Tagged(14), Tagged(14)};
    menu.MoneySign = {Tagged(15), Tagged(16)};
    menu.ShowLayer(5);
    EXPECT_EQ(NamesOf(harness.StepFrame().Packets),
              (std::vector<std::string>{"money digit", "money digit", "money sign"}));
    // With an empty sign list the digits are drawn on their own. They are still there on this
    // second frame because, unlike the play time, the money lists are not rebuilt by the tick.
    menu.MoneySign.clear();
    EXPECT_EQ(NamesOf(harness.StepFrame().Packets), (std::vector<std::string>{"money digit", "money digit"}));
    menu.HideLayer(5);
    EXPECT_TRUE(harness.StepFrame().Packets.empty());
}

// --- The reset combination -------------------------------------------------------------------------------

TEST(MainMenuTickReset, L1R1SelectAndStartAloneEndTheMenuWithResult1AndLeaveTheDrawList)
{
    FMenuHarness harness;
    // The combination is held for one frame, number 3 counted from 0, so three ordinary frames
    // come first and leave a draw list behind.
    harness.Pad.Hold(3, 1, MenuResetButtons);
    const std::uint32_t seed = harness.RandomSeed;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    menu.ShowLayer(6);
    std::vector<FMenuFrameRecord> frames;
    for (int n = 0; n < 3; ++n)
        frames.push_back(harness.StepFrame());
    // Copied before the money is added. Had the reset frame still been drawn, its list would hold
    // a money digit and differ from this copy.
    const std::vector<FGpuPacket> before = menu.DrawList.Packets;
    menu.ShowLayer(5);
    menu.MoneyDigits = {Tagged(14)};
    const FMenuFrameRecord reset = harness.StepFrame();

    EXPECT_FALSE(reset.Running);
    EXPECT_EQ(harness.Host().GetResult(), 1);
    EXPECT_EQ(menu.Result, 1);
    // The tick stopped before the buffer toggle, the random draw, the counters and the drawing.
    EXPECT_EQ(menu.TickCount, 3);
    // The index flips between 0 and 1 each completed tick, so three ticks leave it at 1; a toggle
    // on the reset frame would have brought it back to 0.
    EXPECT_EQ(menu.BufferIndex, 1u);
    EXPECT_EQ(harness.RandomSeed, SeedAfterDraws(seed, 3));
    EXPECT_EQ(reset.DrawListFrameNumber, frames.back().DrawListFrameNumber);
    EXPECT_EQ(NamesOf(reset.Packets), NamesOf(before));
    for (const std::vector<FGpuPacket>& slot : menu.DrawSlots)
        EXPECT_TRUE(slot.empty());
}

// The held buttons must equal the combination exactly: one button more or one fewer prevents the
// reset, and so does ResetAllowed being off.
TEST(MainMenuTickReset, NoResetWithAnotherButtonHeldOrWithoutResetAllowed)
{
    struct FCase
    {
        std::uint16_t Held;
        bool ResetAllowed;
    };
    const FCase cases[] = {
        {MenuResetButtons | 0x0020, true},                              // and Circle
        {MenuResetButtons | 0x1000, true},                              // and Up
        {MenuResetButtons | 0x0001, true},                              // and L2
        {static_cast<std::uint16_t>(MenuResetButtons & ~0x0800), true}, // without Start
        {MenuResetButtons, false},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        harness.Pad.Hold(0, 4, c.Held);
        FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
        menu.ResetAllowed = c.ResetAllowed;
        for (std::uint32_t n = 0; n < 4; ++n)
        {
            const FMenuFrameRecord frame = harness.StepFrame();
            EXPECT_TRUE(frame.Running) << c.Held << " frame " << n;
            // The frame number goes up near the end of a tick, so n + 1 shows that no tick was cut
            // short the way a reset cuts it.
            EXPECT_EQ(frame.DrawListFrameNumber, n + 1) << c.Held;
        }
        EXPECT_EQ(menu.HeldButtons, c.Held);
        EXPECT_EQ(menu.Result, 0) << c.Held;
        EXPECT_EQ(menu.TickCount, 4) << c.Held;
    }
}

// --- Counters, random draw, drawing off ------------------------------------------------------------------

TEST(MainMenuTickCounters, EachFrameDrawsOneRandomNumberAndCountsItself)
{
    // Odd and even numbers of frames, so that BufferIndex is seen at both of its values: 1 after
    // one frame, 0 after two, 1 again after seven.
    for (const std::uint32_t frames : {1u, 2u, 7u})
    {
        FMenuHarness harness;
        // Taken before the menu is opened, so the comparison also shows that opening it draws no
        // random number.
        const std::uint32_t seed = harness.RandomSeed;
        FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
        for (std::uint32_t n = 0; n < frames; ++n)
            harness.StepFrame();
        EXPECT_EQ(harness.RandomSeed, SeedAfterDraws(seed, frames)) << frames;
        EXPECT_EQ(menu.TickCount, static_cast<std::int32_t>(frames));
        EXPECT_EQ(menu.BufferIndex, frames % 2);
        EXPECT_EQ(menu.DrawList.FrameNumber, frames);
    }
}

TEST(MainMenuTickCounters, WithoutARandomGeneratorTheTickStillRuns)
{
    FMenuHarness harness;
    // Takes away the pointer the menu draws through while the harness keeps its seed, which must
    // therefore stay unchanged.
    harness.Services.RandomSeed = nullptr;
    const std::uint32_t seed = harness.RandomSeed;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    harness.StepFrame();
    harness.StepFrame();
    EXPECT_EQ(harness.RandomSeed, seed);
    EXPECT_EQ(menu.TickCount, 2);
}

TEST(MainMenuTickCounters, CountsWrapAndTheFrameNumberSkipsZero)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    // Both counters are set to their last value so that a single frame carries them over:
    // TickCount goes on at the smallest negative number, and the frame number, which would become
    // 0, goes to 1.
    menu.TickCount = std::numeric_limits<std::int32_t>::max();
    menu.DrawList.FrameNumber = 0xFFFFFFFFu;
    harness.StepFrame();
    EXPECT_EQ(menu.TickCount, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(menu.DrawList.FrameNumber, 1u);
    harness.StepFrame();
    EXPECT_EQ(menu.DrawList.FrameNumber, 2u);
}

// The draw list carries its own copy of the camera, taken during the tick, so changes to
// ZoomCamera reach it with the next frame.
TEST(MainMenuTickCounters, TheDrawListTakesTheZoomCamera)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    menu.ZoomCamera.Angles = {12, -34, 56};
    menu.ZoomCamera.Translation = {7, -8, 1900};
    harness.StepFrame();
    EXPECT_EQ(menu.DrawList.Camera, menu.ZoomCamera);
    // The zoom of the opening moves the camera before the copy.
    menu.StartOpeningZoom();
    harness.StepFrame();
    // Equality after a frame in which the zoom moved the camera proves the order: a copy taken
    // before the move would be one step behind. The angles set by hand above are gone too, as the
    // opening zoom works with zero angles.
    EXPECT_EQ(menu.DrawList.Camera, menu.ZoomCamera);
    EXPECT_EQ(menu.DrawList.Camera.Angles, (std::array<std::int16_t, 3>{}));
}

TEST(MainMenuTickCounters, WithDrawingOffOnlyTheFadeIsQueuedButThePadAndPlayTimeGoOn)
{
    FMenuHarness harness;
    harness.Pad.Hold(0, 1, 0x0020); // Circle
    // WaitForEver does not switch drawing on, unlike DrawAndWait, and the ASSERT below confirms
    // it.
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    ASSERT_FALSE(menu.DrawingOn);
    // Every step gets something to draw, so the missing packets can be put down to the switch and
    // not to empty cells.
    GiveEveryStepAPacket(menu);
    menu.InitFadeQuads();
    PlayTimeOnNextFrame(harness, 216000);
    const FMenuFrameRecord frame = harness.StepFrame();

    ASSERT_EQ(frame.Packets.size(), 2u);
    EXPECT_EQ(frame.Packets[0].FullScreen, 1); // the fade quad, then its draw mode
    EXPECT_EQ(frame.Packets[1].Code, 0xE1);
    EXPECT_EQ(menu.InputCode, MenuInput::Confirm);
    EXPECT_EQ(menu.TickCount, 1);
    EXPECT_EQ(frame.DrawListFrameNumber, 1u);
    EXPECT_EQ(menu.PlayTimeDigits, (std::array<std::int32_t, 7>{0, 0, 1, 0, 0, 0, 0}));
    // The play-time lists are rebuilt while layer 6 is shown, though not queued.
    EXPECT_EQ(SheetFrames(menu.PlayTimeLists[2]), (std::vector<FDrawnFrame>{{1, 224, 202}}));
    // The slots are empty as well, so nothing is held back to appear once drawing is switched on.
    for (const std::vector<FGpuPacket>& slot : menu.DrawSlots)
        EXPECT_TRUE(slot.empty());
}

// --- The modes' drawing ----------------------------------------------------------------------------------

TEST(MainMenuTickDrawing, ModeZeroDrawsItsStepsInOrderWithTheWindowsBeforeTheChoices)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    GiveEveryStepAPacket(menu);
    // The order matters because later packets are painted over earlier ones: the window comes
    // after the cells and panels but before the lists and grids, whose entries would otherwise lie
    // beneath it. The tags from 91 on are absent.
    const std::vector<std::string> expected{
        "header cell",
        "status highlight",
        "status choice cell 3",
        "gear cell 0",
        "sound choice cell",
        "title cell",
        "equipment list cell",
        "ability heading",
        "message cell",
        "two-way choice cell",
        "marker list",
        "header packet",
        "choice cursor",
        "party panel",
        "money digit",
        "money sign",
        "play time",
        "party row",
        "cursor sprite",
        "options title",
        "scroll marker",
        "window",
        "list caption",
        "list picture",
        "grid caption",
        "grid picture",
    };
    EXPECT_EQ(NamesOf(harness.StepFrame().Packets), expected);
    // The same again on the next frame: every list is drawn each frame.
    EXPECT_EQ(NamesOf(harness.StepFrame().Packets), expected);
}

// The same packets and layers as in mode zero, so the differences come from the mode alone: party
// panel, money, play time and party row are left out although their layers are shown, and the
// window moves behind the lists and grids.
TEST(MainMenuTickDrawing, ModeTwoDrawsNoPanelsMoneyOrPlayTimeAndTheWindowsLast)
{
    FMenuHarness harness;
    FMenuRequest request;
    request.Kind = 2;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait, request);
    GiveEveryStepAPacket(menu);
    const std::vector<std::string> expected{
        "header cell",         "status highlight",  "status choice cell 3",
        "gear cell 0",         "sound choice cell", "title cell",
        "equipment list cell", "ability heading",   "message cell",
        "two-way choice cell", "marker list",       "header packet",
        "choice cursor",       "cursor sprite",     "options title",
        "scroll marker",       "list caption",      "list picture",
        "grid caption",        "grid picture",      "window",
    };
    EXPECT_EQ(NamesOf(harness.StepFrame().Packets), expected);
}

TEST(MainMenuTickDrawing, ThePromptModesDrawWithThePromptsTickAndOtherModesDrawNothing)
{
    struct FCase
    {
        std::uint8_t Mode;
        bool WithPrompt;
        std::vector<std::string> Drawn;
    };
    // In modes 6 and 16 the prompt's tick supplies the whole picture, and without one nothing is
    // drawn. Modes 7 and 17 stay empty even when a prompt's tick is there, and do not call it.
    const FCase cases[] = {
        {6, true, {"prompt"}}, {16, true, {"prompt"}}, {6, false, {}},
        {16, false, {}},       {7, true, {}},          {17, true, {}},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FMenuRequest request;
        request.Kind = c.Mode;
        FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait, request);
        GiveEveryStepAPacket(menu);
        int calls = 0;
        menu.Flows.PromptTick = {};
        if (c.WithPrompt)
            menu.Flows.PromptTick = [&calls](FMainMenu& main)
            {
                // The counter separates a tick that ran from one whose packets were lost, and
                // shows below that it does not run again once drawing is off.
                ++calls;
                main.AppendPrimitive(MenuGeneralSlot, Tagged(25));
            };
        EXPECT_EQ(NamesOf(harness.StepFrame().Packets), c.Drawn) << int{c.Mode};
        EXPECT_EQ(calls, c.Drawn.empty() ? 0 : 1) << int{c.Mode};
        // Drawing off: the prompt's tick is not run either.
        menu.DrawingOn = false;
        EXPECT_TRUE(harness.StepFrame().Packets.empty()) << int{c.Mode};
        // Still the number from the first frame: the second frame has added no call.
        EXPECT_EQ(calls, c.Drawn.empty() ? 0 : 1) << int{c.Mode};
    }
}

// Header cells go out with the screen coordinates they hold, whereas title cells have theirs
// worked out from CameraVertices and the zoom camera during the tick.
TEST(MainMenuTickDrawing, AsIsCellsKeepTheirScreenPlaceAndProjectedCellsGoThroughTheZoomCamera)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    menu.ZoomCamera.Translation = {0, 0, 1024}; // closer than the resting camera: corners move
    FMenuTextCell& header = menu.HeaderCells[1];
    Tag(header.A, 1);
    header.A.Vertices[0].X = 37;
    header.A.Vertices[0].Y = 41;
    // The same camera point as the title cell's below. If the header were projected too, its
    // corner would leave (37, 41) and the test would notice.
    header.A.CameraVertices[0] = {-100, -50, 0};
    menu.ShowLayer(53);
    FMenuTextCell& title = menu.TitleCells[2];
    Tag(title.A, 5);
    title.A.CameraVertices[0] = {-100, -50, 0};
    menu.ShowLayer(58);

    const FMenuFrameRecord frame = harness.StepFrame();
    ASSERT_EQ(frame.Packets.size(), 2u);
    EXPECT_EQ(frame.Packets[0].Clut, 1);
    EXPECT_EQ(frame.Packets[0].Vertices[0].X, 37);
    EXPECT_EQ(frame.Packets[0].Vertices[0].Y, 41);
    EXPECT_EQ(frame.Packets[0].Space, GpuSpace::Screen);
    // The expected corner is computed from the menu's camera with the projection functions
    // themselves, so it follows any change of the translation chosen above.
    const FProjectedVertex projected = ProjectToScreen(InitMenuCamera(menu.ZoomCamera), {-100, -50, 0});
    EXPECT_EQ(frame.Packets[1].Clut, 5);
    EXPECT_EQ(frame.Packets[1].Space, MenuProjection::ZoomCamera);
    EXPECT_EQ(frame.Packets[1].Vertices[0].X, projected.ScreenX);
    EXPECT_EQ(frame.Packets[1].Vertices[0].Y, projected.ScreenY);
}

TEST(MainMenuTickDrawing, EachScreenCellGroupFollowsItsOwnLayers)
{
    struct FCase
    {
        const char* Name;
        std::size_t Layer;
        // A function and not a reference, because every case opens a new menu and the cell exists
        // only once that menu does. The lambdas capture nothing, which is what lets them convert
        // to this pointer type.
        FMenuTextCell& (*Cell)(FMainMenu&);
    };
    const FCase cases[] = {
        {"header cell 3", 55, [](FMainMenu& m) -> FMenuTextCell& { return m.HeaderCells[3]; }},
        {"status choice cell 5", 25, [](FMainMenu& m) -> FMenuTextCell& { return m.StatusChoiceCells[5]; }},
        {"status highlight 2", 22, [](FMainMenu& m) -> FMenuTextCell& { return m.StatusChoiceCells[2]; }},
        {"gear cell 5", 89, [](FMainMenu& m) -> FMenuTextCell& { return m.GearScreen.Cells[5]; }},
        {"sound choice cell 3", 95, [](FMainMenu& m) -> FMenuTextCell& { return m.SoundChoiceCells[3]; }},
        {"command cell 0", 12, [](FMainMenu& m) -> FMenuTextCell& { return m.CommandCells[0]; }},
        {"command cell 7", 19, [](FMainMenu& m) -> FMenuTextCell& { return m.CommandCells[7]; }},
        {"title cell 7", 63, [](FMainMenu& m) -> FMenuTextCell& { return m.TitleCells[7]; }},
        {"equipment list cell 5", 69,
         [](FMainMenu& m) -> FMenuTextCell& { return m.EquipScreen.ListCells[5]; }},
        {"ability heading 0", 78,
         [](FMainMenu& m) -> FMenuTextCell& { return m.AbilityList.HeadingCells[0]; }},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
        // Gear cells also need their Shown byte. Setting all of them leaves the layer as the one
        // condition under test for that group as for the others.
        menu.GearScreen.Shown.fill(1);
        Tag(c.Cell(menu).A, 1);
        // The cell already has its packet here, so the empty frame is due to the hidden layer.
        EXPECT_TRUE(harness.StepFrame().Packets.empty()) << c.Name;
        menu.ShowLayer(c.Layer);
        EXPECT_EQ(harness.StepFrame().Packets.size(), 1u) << c.Name;
        // A cell without a code is never drawn.
        c.Cell(menu).A.Code = 0;
        EXPECT_TRUE(harness.StepFrame().Packets.empty()) << c.Name;
    }
}

TEST(MainMenuTickDrawing, TheDialogueCellsFollowTheirShownFlagsAndTheMarkerListsLayer47)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    for (FMenuTextCell& cell : menu.MessageCells)
        Tag(cell.A, 8);
    for (FMenuTextCell& cell : menu.TwoWayChoiceCells)
        Tag(cell.A, 9);
    for (std::size_t k = 0; k < menu.MarkerLists.size(); ++k)
    {
        // Two packets in each list, with different tags, because just the front one is to be
        // drawn; the name of tag 92 must not appear.
        menu.MarkerLists[k] = {Tagged(10), Tagged(92)};
        menu.MarkerShown[k] = 1;
    }
    menu.MarkerLists[2].front().Code = 0; // a first packet without a code draws nothing
    menu.MarkerLists[3].clear();
    // Everything has its packets and the marker bytes are set, but the two shown flags are clear
    // and layer 47 is hidden, which is enough to keep it all back.
    EXPECT_TRUE(harness.StepFrame().Packets.empty());

    menu.MessageShown = 1;
    menu.TwoWayChoiceShown = 1;
    menu.ShowLayer(47);
    // Three message cells, six choice cells and two marker lists: of the four lists, number 2
    // starts with a packet without a code and number 3 is empty.
    EXPECT_EQ(NamesOf(harness.StepFrame().Packets),
              (std::vector<std::string>{"message cell", "message cell", "message cell", "two-way choice cell",
                                        "two-way choice cell", "two-way choice cell", "two-way choice cell",
                                        "two-way choice cell", "two-way choice cell", "marker list",
                                        "marker list"}));
    menu.MarkerShown[0] = 0;
    menu.MessageShown = 0;
    // The message cells and marker list 0 are gone, which leaves six choice cells and one marker
    // list.
    EXPECT_EQ(NamesOf(harness.StepFrame().Packets).size(), 7u);
}

TEST(MainMenuTickDrawing, ThePlayTimeDigitsAreTheirListsFirstPacketsAndTheSeparatorsWhole)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    menu.ShowLayer(6);
    harness.StepFrame();
    // Every tick rebuilds the lists from the sheet (one part a frame in the fixture); the drawing itself is
    // given lists of several parts here to show what it takes of them.
    for (std::size_t k = 0; k < 7; ++k)
        menu.PlayTimeLists[k] = {Tagged(30), Tagged(90)};
    // Of the seven digit lists, this one loses its code and the next is emptied, so five digits
    // remain. The separator lists are taken whole and give 2 + 1 = 3 packets.
    menu.PlayTimeLists[3].front().Code = 0;
    menu.PlayTimeLists[4].clear();
    menu.PlayTimeLists[7] = {Tagged(31), Tagged(31)};
    menu.PlayTimeLists[8] = {Tagged(31)};
    // Called directly and not through a frame, since a tick would first rebuild the lists prepared
    // above. The result is therefore read from the slot, before it is gathered into the draw list.
    menu.DrawModeZero();
    EXPECT_EQ(
        NamesOf(menu.DrawSlots[MenuGeneralSlot]),
        (std::vector<std::string>{"play-time digit", "play-time digit", "play-time digit", "play-time digit",
                                  "play-time digit", "separator", "separator", "separator"}));
}

// --- The rest of the draw list ---------------------------------------------------------------------------

TEST(MainMenuTickDrawList, ThePageDotsNeedLayer104AndTheSaveLoadScreenShown)
{
    struct FCase
    {
        bool Layer104;
        std::uint8_t ScreenShown;
        bool DotsShown;
    };
    const FCase cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}, {false, 0, false}};
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
        if (c.Layer104)
            menu.ShowLayer(104);
        menu.SaveLoadScreen.Shown = c.ScreenShown;
        menu.SaveLoadScreen.FirstCard = 5;
        harness.StepFrame();
        EXPECT_EQ(menu.DrawList.PageDots.Shown, c.DotsShown) << c.Layer104 << int{c.ScreenShown};
        // The current page and the count are filled in whether or not the dots are shown, so Shown
        // alone decides if they appear.
        EXPECT_EQ(menu.DrawList.PageDots.Current, 5);
        EXPECT_EQ(menu.DrawList.PageDots.Count, 8);
    }
}

TEST(MainMenuTickDrawList, TheTextRowsAreTheOptionsRowsWhileTheirFlagIsSet)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    // Two rows with different contents, so that a row's placement, name and value can each be
    // checked in its own place after the copy.
    menu.OptionsDrawing.TextRows = {{0x0001000200030004u, "Speed", "Fast"}, {7, "Sound", "Stereo"}};
    menu.OptionsDrawing.TextRowsShown = true;
    harness.StepFrame();
    ASSERT_EQ(menu.DrawList.TextRows.size(), 2u);
    EXPECT_EQ(menu.DrawList.TextRows[0].Placement, 0x0001000200030004u);
    EXPECT_EQ(menu.DrawList.TextRows[0].Name, "Speed");
    EXPECT_EQ(menu.DrawList.TextRows[1].Value, "Stereo");
    // A copy: the rows change only on the next frame.
    menu.OptionsDrawing.TextRows.pop_back();
    EXPECT_EQ(menu.DrawList.TextRows.size(), 2u);
    harness.StepFrame();
    EXPECT_EQ(menu.DrawList.TextRows.size(), 1u);
    // One row is still stored in OptionsDrawing; clearing the flag is what empties the draw list's
    // rows, and the tick must remove the ones left from the frame before.
    menu.OptionsDrawing.TextRowsShown = false;
    harness.StepFrame();
    EXPECT_TRUE(menu.DrawList.TextRows.empty());
}

TEST(MainMenuTickDrawList, TheCardListsStepRunsLastInEveryFrame)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, DrawAndWait);
    menu.ShowLayer(5);
    menu.MoneyDigits = {Tagged(14)};
    std::vector<std::uint32_t> frameNumbers;
    std::vector<std::size_t> packetCounts;
    // Records what the draw list looks like when the step is called. A number and packet count
    // that already belong to the current frame show that the step comes after the list is
    // finished.
    menu.Flows.LoadCardLists = [&](FMainMenu& main)
    {
        frameNumbers.push_back(main.DrawList.FrameNumber);
        packetCounts.push_back(main.DrawList.Packets.size());
    };
    harness.StepFrame();
    harness.StepFrame();
    menu.DrawingOn = false;
    harness.StepFrame();
    // Three calls for three frames, including the one with drawing off, where the step still runs
    // but finds no packets.
    EXPECT_EQ(frameNumbers, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(packetCounts, (std::vector<std::size_t>{1, 1, 0}));
    // Without the step the tick goes on as before.
    menu.Flows.LoadCardLists = {};
    harness.StepFrame();
    EXPECT_EQ(menu.DrawList.FrameNumber, 4u);
}

} // namespace
