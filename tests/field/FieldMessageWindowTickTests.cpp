// The field's message windows frame by frame, over windows built by hand around real text windows of a
// message table: the close step (ended texts and closing windows released, the opening frames counting
// down), the blink, the order of the windows' frames and the renumbering of their ages, the confirm and
// the choice it writes, the choice wrap, the box while it grows open (MessageSpeed 0 from a save state
// too), the wait arrow, the face picture, the choice cursor and the auto-advance.

#include "core/field/FieldState.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint8_t NoChoice = 255;

// Four actors and a map message table of the given texts (each 20 units wide on 3 lines); every actor's
// choice result starts at 255.
struct FWindowsFixture
{
    explicit FWindowsFixture(const std::vector<std::string>& texts = {"ABCD"})
    {
        std::vector<FEncodedMessage> messages;
        for (const std::string& text : texts)
            messages.push_back({Support::EncodeText(text), 20, 3});
        Table = *MakeMessageTable(messages);
        State.Messages = *FMessageTable::Parse(Table);
        State.TextOptions.Font = &Support::WindowFont();
        for (FFieldActorScript& script : State.ActorScripts)
            script.SetChoiceResult(NoChoice);
    }

    // Window `index` open and fully open for actor `index`, box at (20, 30) of 96 x 58, text at (28, 38).
    FFieldMessageWindow& Place(std::int32_t index, std::int16_t order, std::int32_t message = 0)
    {
        FFieldMessageWindow& window = State.MessageWindows[static_cast<std::size_t>(index)];
        window.InUse = true;
        window.Order = order;
        window.Owner = static_cast<std::int16_t>(index);
        window.MessageNumber = static_cast<std::uint16_t>(message);
        window.Flags = 0x01;
        window.X = 20;
        window.Y = 30;
        window.BoxWidth = 96;
        window.BoxHeight = 58;
        window.TextX = 28;
        window.TextY = 38;
        window.WaitArrowDelay = 2;
        window.Width = 20;
        window.Lines = 3;
        window.Text.emplace(20, 3);
        window.Text->Flags |= WindowOwnerBit;
        window.Message = State.Messages->GetMessage(message);
        State.OpenWindowMask = static_cast<std::uint16_t>(State.OpenWindowMask | (1u << index));
        return window;
    }

    std::uint8_t ChoiceResult(std::int32_t actor) const
    {
        return State.ActorScripts[static_cast<std::size_t>(actor)].ChoiceResult();
    }

    Support::FFieldStateFixture Fixture{FBytes{}, 4};
    FFieldState& State = *Fixture.State;
    FBytes Table;
};

TEST(FieldMessageWindowTick, TheCloseStepReleasesEndedAndClosingWindowsAndCountsTheOpeningDown)
{
    struct FCase
    {
        const char* Name;
        bool InUse;
        std::int16_t OpenFrames;
        bool TextShown; // the text window shows a page: its text has not ended
        bool Closing;
        bool KeptOpen;
        std::int16_t OpenFramesAfter;
    };
    const std::vector<FCase> cases = {
        {"opening, its text not begun", true, 3, false, false, true, 2},
        {"the last opening frame", true, 1, false, false, true, 0},
        {"fully open with its text shown", true, 0, true, false, true, 0},
        {"fully open with its text ended", true, 0, false, false, false, 0},
        {"closing while it opens: released, the frames still counted", true, 3, true, true, false, 2},
        {"closing when fully open", true, 0, true, true, false, 0},
        {"a free window is left alone", false, 5, false, false, false, 5},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        FFieldMessageWindow& window = f.Place(2, 0);
        window.InUse = c.InUse;
        window.OpenFrames = c.OpenFrames;
        window.Closing = c.Closing;
        if (c.TextShown)
            window.Text->Flags |= WindowShown;
        f.State.StepMessageWindowClosing();
        EXPECT_EQ(window.OpenFrames, c.OpenFramesAfter);
        EXPECT_EQ(window.InUse, c.KeptOpen);
        if (c.InUse && !c.KeptOpen)
        {
            EXPECT_FALSE(window.Text.has_value());
            EXPECT_FALSE(window.Closing);
            EXPECT_EQ(window.Order, -1);
            EXPECT_EQ(window.Owner, 255);
            EXPECT_EQ(f.State.OpenWindowMask, 0);
        }
        if (c.KeptOpen)
        {
            EXPECT_EQ(f.State.OpenWindowMask, 0x4);
        }
    }
}

TEST(FieldMessageWindowTick, TheBlinkPhaseStepsOnMultiplesOf4AndCyclesThrough0To4)
{
    struct FCase
    {
        std::int32_t Counter;
        std::int32_t Phase;
        std::int32_t CounterAfter;
        std::int32_t PhaseAfter;
    };
    const std::vector<FCase> cases = {
        {0, 0, 1, 0}, {2, 1, 3, 1},   {3, 0, 4, 1},
        {7, 3, 8, 4}, {11, 4, 12, 0}, {-1, 2, 0, 3}, // the counter wraps to 0, a multiple of 4
        {3, 9, 4, 0}, // a phase past 4 from a save state starts the cycle again
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "counter " << c.Counter << ", phase " << c.Phase);
        FWindowsFixture f;
        f.State.WindowBlinkCounter = c.Counter;
        f.State.WindowBlinkPhase = c.Phase;
        f.State.TickMessageWindows(0, 0, 2);
        EXPECT_EQ(f.State.WindowBlinkCounter, c.CounterAfter);
        EXPECT_EQ(f.State.WindowBlinkPhase, c.PhaseAfter);
    }
}

// One tick with the confirm pressed over windows of "ABCD" at normal speed (a glyph a frame): the glyphs
// show how many frames each window had, the choice results which windows took the confirm (window i
// writes 10 + i), the orders the renumbering.
TEST(FieldMessageWindowTick, PinnedWindowsGoFirstThenEveryWindowByAgeRenumbered)
{
    struct FCase
    {
        const char* Name;
        std::array<std::int16_t, 4> Orders;
        std::array<bool, 4> InUse;
        std::array<bool, 4> Pinned;
        std::array<std::int16_t, 4> OrdersAfter;
        std::array<std::size_t, 4> Glyphs; // typed on the first line
        std::array<std::uint8_t, 4> Results;
    };
    const std::vector<FCase> cases = {
        {"a gap in the ages closes up; the newest alone takes the confirm",
         {2, -1, 0, 3},
         {true, false, true, true},
         {},
         {1, -1, 0, 2},
         {1, 0, 1, 1},
         {NoChoice, NoChoice, 12, NoChoice}},
        {"the newest released: the next oldest is renumbered newest before its frame and takes the confirm",
         {-1, 2, 1, -1},
         {false, true, true, false},
         {},
         {-1, 1, 0, -1},
         {0, 1, 1, 0},
         {NoChoice, NoChoice, 12, NoChoice}},
        {"pinned windows take the confirm; the last pinned has no frame by age, an earlier one two frames",
         {1, 0, 2, 3},
         {true, true, true, true},
         {true, false, true, false},
         {1, 0, 2, 3},
         {2, 1, 1, 1},
         {10, 11, 12, NoChoice}},
        {"equal ages: the lower index first",
         {1, 1, 0, -1},
         {true, true, true, false},
         {},
         {1, 2, 0, -1},
         {1, 1, 1, 0},
         {NoChoice, NoChoice, 12, NoChoice}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        for (std::int32_t i = 0; i < 4; ++i)
        {
            if (!c.InUse[static_cast<std::size_t>(i)])
            {
                f.State.MessageWindows[static_cast<std::size_t>(i)].Order =
                    c.Orders[static_cast<std::size_t>(i)];
                continue;
            }
            FFieldMessageWindow& window = f.Place(i, c.Orders[static_cast<std::size_t>(i)]);
            window.Pinned = c.Pinned[static_cast<std::size_t>(i)];
            window.ChoiceFirstLine = static_cast<std::int16_t>(10 + i);
        }
        f.State.TickMessageWindows(0x20, 0, 2);
        for (std::size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "window " << i);
            const FFieldMessageWindow& window = f.State.MessageWindows[i];
            EXPECT_EQ(window.Order, c.OrdersAfter[i]);
            EXPECT_EQ(window.Text ? window.Text->Lines[0].Glyphs.size() : 0u, c.Glyphs[i]);
            EXPECT_EQ(f.ChoiceResult(static_cast<std::int32_t>(i)), c.Results[i]);
        }
    }
}

TEST(FieldMessageWindowTick, TheConfirmWritesTheChosenLineAndEndsTheChoice)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Pressed;
        bool TakesInput;
        std::int16_t Order;
        std::int16_t OpenFrames;
        std::int16_t Owner;
        bool ChoiceAfter;
        std::uint8_t Result; // actor 1's
    };
    const std::vector<FCase> cases = {
        {"the newest", 0x20, false, 0, 0, 1, false, 3},
        {"an older window that takes input", 0x20, true, 2, 0, 1, false, 3},
        {"an older window", 0x20, false, 2, 0, 1, true, NoChoice},
        {"another button", 0x40, true, 0, 0, 1, true, NoChoice},
        {"still opening", 0x20, true, 0, 2, 1, true, NoChoice},
        {"an owner without a script state", 0x20, true, 0, 0, 255, false, NoChoice},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        FFieldMessageWindow& window = f.Place(1, c.Order);
        window.Owner = c.Owner;
        window.OpenFrames = c.OpenFrames;
        window.ChoiceActive = true;
        window.ChoiceCount = 3;
        window.ChoiceIndex = 1;
        window.ChoiceFirstLine = 2;
        f.State.UpdateMessageWindow(window, c.TakesInput, c.Pressed, 0);
        EXPECT_EQ(window.ChoiceActive, c.ChoiceAfter);
        EXPECT_EQ(f.ChoiceResult(1), c.Result);
    }
}

// A window of "AB" one frame from fully open, each frame the close step then the tick: it types, waits
// for the player, shows the wait arrow after 2 frames, and the confirm ends its text, which the next
// close step releases.
TEST(FieldMessageWindowTick, AWindowTypesWaitsShowsTheArrowLateAndClosesOnTheConfirm)
{
    struct FFrame
    {
        std::uint16_t Pressed;
        bool InUse;
        bool Waiting;
        bool Arrow;
        std::int16_t ArrowDelay;
    };
    const std::vector<FFrame> frames = {
        {0, true, false, false, 2},  // opened: "A"
        {0, true, false, false, 2},  // "B"
        {0, true, false, false, 2},  // the end wait begins
        {0, true, true, false, 1},   // waiting: the delay counts
        {0, true, true, false, 0},   //
        {0, true, true, true, 0},    // the arrow
        {0x20, true, true, true, 0}, // the confirm: the text ends
        {0, false, true, false, 2},  // released by the close step
    };
    FWindowsFixture f({"AB"});
    FFieldMessageWindow& window = f.Place(0, 0);
    window.OpenFrames = 1;
    for (std::size_t k = 0; k < frames.size(); ++k)
    {
        SCOPED_TRACE(testing::Message() << "frame " << k + 1);
        f.State.StepMessageWindowClosing();
        f.State.TickMessageWindows(frames[k].Pressed, 0, 2);
        EXPECT_EQ(window.InUse, frames[k].InUse);
        if (!window.InUse)
            continue;
        EXPECT_EQ(window.WaitingForInput, frames[k].Waiting);
        EXPECT_EQ(window.WaitArrowShown, frames[k].Arrow);
        EXPECT_EQ(window.WaitArrowDelay, frames[k].ArrowDelay);
    }
}

TEST(FieldMessageWindowTick, TheChoiceWrapsOnlyInTheNewestFullyOpenWindow)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Order;
        std::int16_t OpenFrames;
        std::int16_t Index;
        std::uint16_t Repeat;
        std::int16_t IndexAfter;
        std::uint8_t CursorLine; // first line 4
    };
    const std::vector<FCase> cases = {
        {"down", 0, 0, 0, 0x4000, 1, 5},
        {"down past the last to the first", 0, 0, 2, 0x4000, 0, 4},
        {"up past the first to the last", 0, 0, 0, 0x1000, 2, 6},
        {"up", 0, 0, 2, 0x1000, 1, 5},
        {"down and up: down first, wrapping, then up, wrapping", 0, 0, 2, 0x5000, 2, 6},
        {"no button: the cursor line follows the choice", 0, 0, 1, 0, 1, 5},
        {"an older window: no move, its cursor line hidden", 1, 0, 2, 0x4000, 2, 255},
        {"the newest still opening: nothing changes", 0, 3, 2, 0x4000, 2, 77},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        FFieldMessageWindow& window = f.Place(0, c.Order);
        window.OpenFrames = c.OpenFrames;
        window.ChoiceActive = true;
        window.ChoiceCount = 3;
        window.ChoiceIndex = c.Index;
        window.ChoiceFirstLine = 4;
        window.Text->Highlight = 77;
        f.State.UpdateMessageWindow(window, true, 0, c.Repeat);
        EXPECT_EQ(window.ChoiceIndex, c.IndexAfter);
        EXPECT_EQ(window.Text->Highlight, c.CursorLine);
        EXPECT_TRUE(window.ChoiceActive);
    }
}

// A box of 96 x 72 at (100, 50) while it opens: its size the part of the opening done (at least 16),
// centred on the final box, moved by the offsets' integer parts after their step.
TEST(FieldMessageWindowTick, TheBoxGrowsCentredAlongTheOpeningPathWhateverTheSpeed)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Speed;
        std::int16_t OpenFrames;
        std::int16_t BoxWidth;
        std::int32_t OffsetX, OffsetY, StepX, StepY;
        std::array<std::int16_t, 4> Box;
        std::int32_t OffsetXAfter, OffsetYAfter;
    };
    constexpr std::int32_t One = 0x10000;
    const std::vector<FCase> cases = {
        {"the first frame: 16 x 16, moved along the path",
         8,
         8,
         96,
         -40 * One,
         30 * One + 0x8000,
         5 * One,
         -3 * One,
         {105, 105, 16, 16},
         -35 * One,
         27 * One + 0x8000},
        {"half open", 8, 4, 96, 0, 0, 0, 0, {124, 68, 48, 36}, 0, 0},
        {"the last opening frame", 8, 1, 96, 0, 0, 0, 0, {106, 54, 84, 63}, 0, 0},
        {"a negative offset's integer part is its floor",
         8,
         4,
         96,
         -0x8000,
         0,
         0,
         0,
         {123, 68, 48, 36},
         -0x8000,
         0},
        {"speed 0: the console's quotient, so 16 x 16", 0, 3, 96, 0, 0, 0, 0, {140, 78, 16, 16}, 0, 0},
        {"speed -1 (0xFFFF): three times the box, centred", -1, 2, 96, 0, 0, 0, 0, {4, -22, 288, 216}, 0, 0},
        {"a box narrower than 16 still opens 16 wide", 8, 4, 8, 0, 0, 0, 0, {96, 68, 16, 36}, 0, 0},
        {"fully open: the final box, the offsets left alone",
         8,
         0,
         96,
         7 * One,
         0,
         One,
         0,
         {100, 50, 96, 72},
         7 * One,
         0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        FFieldMessageWindow& window = f.Place(0, 0);
        f.State.MessageSpeed = c.Speed;
        window.OpenFrames = c.OpenFrames;
        window.X = 100;
        window.Y = 50;
        window.BoxWidth = c.BoxWidth;
        window.BoxHeight = 72;
        window.StartOffsetX = c.OffsetX;
        window.StartOffsetY = c.OffsetY;
        window.StepX = c.StepX;
        window.StepY = c.StepY;
        f.State.UpdateMessageWindowGeometry(window);
        EXPECT_EQ(window.Box, c.Box);
        EXPECT_EQ(window.StartOffsetX, c.OffsetXAfter);
        EXPECT_EQ(window.StartOffsetY, c.OffsetYAfter);
        EXPECT_EQ(window.OpenFrames, c.OpenFrames);
    }
}

// The text at (28, 38) with its cursor at column 7 of line 2; the arrow shows on the third frame that
// the window waits, fully open, newest, with arrows and no choice, and any frame without that resets the
// delay.
TEST(FieldMessageWindowTick, TheWaitArrowShowsAfterTwoFramesAtTheTextCursor)
{
    struct FCase
    {
        const char* Name;
        bool Waiting;
        std::int16_t Order;
        std::int16_t OpenFrames;
        std::uint16_t Flags;
        bool Choice;
        bool Proportional;
        bool Shown;
        std::int16_t X, Y;
    };
    const std::vector<FCase> cases = {
        {"four units a column", true, 0, 0, 0x01, false, false, true, 28 + 7 * 4, 14 * 2 + 38 + 4},
        {"a proportional font: pixels, plus 4", true, 0, 0, 0x01, false, true, true, 28 + 7 + 4, 70},
        {"not waiting", false, 0, 0, 0x01, false, false, false, 0, 0},
        {"an older window", true, 1, 0, 0x01, false, false, false, 0, 0},
        {"still opening", true, 0, 2, 0x01, false, false, false, 0, 0},
        {"no wait arrow (0x40)", true, 0, 0, 0x41, false, false, false, 0, 0},
        {"a choice shown", true, 0, 0, 0x01, true, false, false, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        if (c.Proportional)
            f.State.TextOptions.Font = &Support::ProportionalWindowFont();
        FFieldMessageWindow& window = f.Place(0, c.Order);
        window.Text->CursorX = 7;
        window.Text->CurrentLine = 2;
        window.WaitingForInput = c.Waiting;
        window.OpenFrames = c.OpenFrames;
        window.Flags = c.Flags;
        window.ChoiceActive = c.Choice;
        const std::vector<std::int16_t> delays =
            c.Shown ? std::vector<std::int16_t>{1, 0, 0} : std::vector<std::int16_t>{2, 2, 2};
        for (std::size_t k = 0; k < delays.size(); ++k)
        {
            SCOPED_TRACE(testing::Message() << "frame " << k + 1);
            f.State.UpdateMessageWindowGeometry(window);
            EXPECT_EQ(window.WaitArrowDelay, delays[k]);
            EXPECT_EQ(window.WaitArrowShown, c.Shown && k == 2);
        }
        if (c.Shown)
        {
            EXPECT_EQ(window.WaitArrowX, c.X);
            EXPECT_EQ(window.WaitArrowY, c.Y);
            window.WaitingForInput = false;
            f.State.UpdateMessageWindowGeometry(window);
            EXPECT_FALSE(window.WaitArrowShown);
            EXPECT_EQ(window.WaitArrowDelay, 2);
        }
    }
}

TEST(FieldMessageWindowTick, TheFacePictureSitsOnTheLeftOrMirroredOnTheRight)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::int16_t BoxWidth, BoxHeight;
        std::array<std::int16_t, 4> Area; // left, right, top, bottom
    };
    const std::vector<FCase> cases = {
        {"left, a full picture", 0x01, 112, 72, {23, 87, 34, 98}},
        {"right, mirrored", 0x21, 112, 72, {128, 64, 34, 98}},
        {"left, a box of exactly 68", 0x01, 68, 68, {23, 87, 34, 98}},
        {"left, a box just under 68: the box less 8", 0x01, 67, 67, {23, 82, 34, 93}},
        {"right, a small box", 0x21, 48, 36, {64, 24, 34, 62}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        FFieldMessageWindow& window = f.Place(0, 0);
        window.Flags = c.Flags;
        window.FaceShown = true;
        window.BoxWidth = c.BoxWidth;
        window.BoxHeight = c.BoxHeight;
        f.State.UpdateMessageWindowGeometry(window);
        EXPECT_EQ(window.FaceArea, c.Area);
    }
}

// The box at (20, 30); choice 1 of a choice whose first line is 2.
TEST(FieldMessageWindowTick, TheChoiceCursorSitsBesideTheChosenLine)
{
    struct FCase
    {
        const char* Name;
        bool Face;
        std::uint16_t Flags;
        bool Proportional;
        std::int16_t Order;
        std::int16_t OpenFrames;
        bool Choice;
        bool Shown;
        std::int16_t X;
    };
    const std::vector<FCase> cases = {
        {"no face", false, 0x01, false, 0, 0, true, true, 42},
        {"a face on the left", true, 0x01, false, 0, 0, true, true, 110},
        {"a face on the right", true, 0x21, false, 0, 0, true, true, 42},
        {"no face, proportional", false, 0x01, true, 0, 0, true, true, 30},
        {"a face on the left, proportional", true, 0x01, true, 0, 0, true, true, 98},
        {"an older window", false, 0x01, false, 1, 0, true, false, 0},
        {"still opening", false, 0x01, false, 0, 1, true, false, 0},
        {"no choice", false, 0x01, false, 0, 0, false, false, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f;
        if (c.Proportional)
            f.State.TextOptions.Font = &Support::ProportionalWindowFont();
        FFieldMessageWindow& window = f.Place(0, c.Order);
        window.FaceShown = c.Face;
        window.Flags = c.Flags;
        window.OpenFrames = c.OpenFrames;
        window.ChoiceActive = c.Choice;
        window.ChoiceCount = 3;
        window.ChoiceIndex = 1;
        window.ChoiceFirstLine = 2;
        f.State.MessageSpeed = 8;
        f.State.UpdateMessageWindowGeometry(window);
        EXPECT_EQ(window.CursorShown, c.Shown);
        if (!c.Shown)
            continue;
        EXPECT_EQ(window.CursorX, c.X);
        EXPECT_EQ(window.CursorY, (1 + 2) * 14 + 30 + 8);
    }
}

// The newest window types "AB" and waits from its fourth frame on; the auto-advance then confirms (its
// owner's choice result becomes 5) once the timer reaches the mode's wait plus its time a glyph, counted
// in frames of 2 vertical blanks, over the glyphs of every window that is pinned or newest.
TEST(FieldMessageWindowTick, TheAutoAdvanceConfirmsForThePlayerWhenEveryInputWindowWaits)
{
    enum class EOther
    {
        None,
        PinnedWaiting, // pinned, "ABC": waits from its fifth frame, 3 glyphs more
        PinnedOpening, // pinned and still opening: never ready
        OlderOpening,  // neither pinned nor newest: not counted
        NewestChoice,  // the newest shows a choice: never ready
    };
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        EOther Other;
        std::int32_t ConfirmFrame; // 0 never within 100
    };
    const std::vector<FCase> cases = {
        {"off", 0, EOther::None, 0},
        {"mode 3: 60 + 3 x 2 frames of counting, from frame 4", 3, EOther::None, 4 + 66 / 2 - 1},
        {"mode 2: 90 + 4 x 2", 2, EOther::None, 4 + 98 / 2 - 1},
        {"another mode: at once", 7, EOther::None, 4},
        {"a pinned window's glyphs count too, from its own wait", 3, EOther::PinnedWaiting, 5 + 76 / 2 - 1},
        {"a pinned window still opening holds it", 7, EOther::PinnedOpening, 0},
        {"an older window still opening does not", 7, EOther::OlderOpening, 4},
        {"a choice holds it", 7, EOther::NewestChoice, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FWindowsFixture f({"AB", "ABC"});
        f.State.TextOptions.AutoAdvance = c.Mode;
        FFieldMessageWindow& newest = f.Place(0, 0);
        newest.ChoiceFirstLine = 5;
        if (c.Other == EOther::NewestChoice)
        {
            newest.ChoiceActive = true;
            newest.ChoiceCount = 2;
        }
        if (c.Other != EOther::None && c.Other != EOther::NewestChoice)
        {
            FFieldMessageWindow& other = f.Place(1, 1, 1);
            other.Pinned = c.Other != EOther::OlderOpening;
            if (c.Other != EOther::PinnedWaiting)
                other.OpenFrames = 4;
        }
        std::int32_t confirmed = 0;
        for (std::int32_t frame = 1; frame <= 100 && confirmed == 0; ++frame)
        {
            f.State.TickMessageWindows(0, 0, 2);
            if (f.ChoiceResult(0) != NoChoice)
                confirmed = frame;
        }
        EXPECT_EQ(confirmed, c.ConfirmFrame);
    }
}

} // namespace
} // namespace Varnoth
