/*
 * Runs the main menu's dialogues frame by frame on a test harness: the message box, the yes/no
 * question, the wait for a button, the two-way choice and the clearing of a window's text. Each
 * test opens a menu with a small coroutine flow that awaits one dialogue and writes its result to
 * an outcome, or with an idle flow when it calls a drawing method directly. The test then steps
 * frames, feeds in button presses and reads the menu's windows, markers, text cells and image
 * uploads. Picture checks draw the expected text with the menu's own font and compare whole
 * images. The order matters throughout: services are set before the menu opens, and starting state
 * is set before the first step.
 */
#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The game pad word's bits as the main Menu's masks read them.
constexpr std::uint16_t Confirm = 0x0020;
constexpr std::uint16_t Back = 0x0040;
constexpr std::uint16_t Triangle = 0x0010;
constexpr std::uint16_t Square = 0x0080;
constexpr std::uint16_t Left = 0x8000;
constexpr std::uint16_t Right = 0x2000;

// Passed as a question's second message, this means there is no second round: a yes to the first
// message is then the final answer.
constexpr std::uint8_t NoSecond = 255;
// The two marker numbers index MarkerShown and MarkerLists alike. The two-way choice uses the same
// pair, 2 for its left option and 3 for its right, so these names serve its tests too.
constexpr std::size_t YesMarker = 2;
constexpr std::size_t NoMarker = 3;

// The message box's lines lie in the wide text image at (320, 78) and (320, 91), 58 units by 13 rows.
constexpr std::uint16_t LineImageX = 320;
constexpr std::uint16_t FirstLineRow = 78;
// 78 + 13: the second image starts on the row right after the first one's last row.
constexpr std::uint16_t SecondLineRow = 91;
// The expected images are built with this width and height, 58 x 13 = 754 units, so that they can
// be compared unit for unit with an upload.
constexpr std::int16_t LineImageUnits = 58;
constexpr std::int16_t LineRows = 13;

// The two-way choice's line images: 64 units by 13 rows at (448, 13 k).
constexpr std::uint16_t ChoiceImageX = 448;
constexpr std::int16_t ChoiceImageUnits = 64;

// Menu texts of distinct lengths, so that every message draws a picture of its own.
std::vector<std::string> DialogTexts()
{
    std::vector<std::string> texts;
    for (int n = 0; n < 256; ++n)
        texts.push_back("Line " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 7), 'x'));
    return texts;
}

const FMenuPictureArt& DialogArt()
{
    // Built once, on the first call, and shared by the benches. The services keep a plain pointer
    // into it, so it has to outlive each harness, which a static does.
    static const FMenuPictureArt art(DialogTexts());
    return art;
}

// A harness whose menu draws the dialogue texts with the test font.
struct FDialogBench
{
    FMenuHarness Harness;

    FDialogBench()
    {
        // Both services are in place before Open creates the menu. A test that wants other
        // services, such as no menu data, changes them between constructing the bench and calling
        // Open.
        Harness.Services.MenuData = &DialogArt().Data;
        Harness.Services.Font = &MenuPictureFont();
    }

    // Creates the menu and hands it the flow. The flow's body is not expected to run yet: tests
    // still change the menu after this call and count on the dialogue seeing those changes at the
    // first Step.
    FTestMainMenu& Open(std::function<FMenuTask(FTestMainMenu&)> flow)
    {
        Menu = &OpenTestMainMenu(Harness, std::move(flow));
        return *Menu;
    }

    // Each frame's record is kept, so that uploads can be searched after the dialogue has moved
    // on. Frames stepped on the harness directly would be missing from that search.
    FMenuFrameRecord Step()
    {
        FMenuFrameRecord frame = Harness.StepFrame();
        Frames.push_back(frame);
        return frame;
    }

    // Holds the buttons on the next frame, then steps twice: the flow sees the press on the second step.
    void Press(std::uint16_t buttons)
    {
        // The hold lasts one frame, counted from the harness's current frame index, so two calls
        // in a row with the same button are two separate presses and not one long hold.
        Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
        Step();
        Step();
    }

    // Steps until the condition holds (false after `cap` frames).
    bool StepUntil(const std::function<bool()>& condition, int cap = 400)
    {
        // The condition is tested before each step, so one that already holds costs no frame. The
        // cap turns a dialogue that never ends into a failed check instead of an endless loop; 400
        // leaves room for the 179-frame wait.
        for (int k = 0; k < cap && !condition(); ++k)
            Step();
        return condition();
    }

    // Null until Open has been called.
    FTestMainMenu* Menu = nullptr;
    std::vector<FMenuFrameRecord> Frames;
};

// The flows the tests run: each sets the menu drawing (so that windows open), runs one dialogue and
// keeps its value, then waits.
struct FOutcome
{
    // Stays empty until the dialogue returns, so a dialogue that never finished can't be mistaken
    // for one that answered 0.
    std::optional<std::uint8_t> Answer;
    bool Ended = false;
    std::uint32_t FrameSteps = 0; // frame steps the dialogue took
};

// Keeps the flow suspended for good once its dialogue is over. Later steps then show the state the
// dialogue left behind, with nothing more done by the flow.
FMenuTask WaitForEverAfter(FTestMainMenu& menu)
{
    for (;;)
        co_await AwaitMenuFrame(menu);
}

// The menu and the outcome are held by reference in the coroutine, so both must live for as long
// as the flow is stepped. The numbers are taken by value and live in the coroutine itself, which
// is why a test may pass members of a loop's case.
FMenuTask AskQuestion(FTestMainMenu& menu, std::uint8_t first, std::uint8_t second, std::uint8_t ask,
                      FOutcome& outcome)
{
    menu.DrawingOn = true;
    menu.SoundOn = true;
    outcome.Answer = co_await menu.StartQuestion(first, second, ask);
    outcome.Ended = true;
    co_await WaitForEverAfter(menu);
}

FMenuTask WaitForAnswer(FTestMainMenu& menu, std::uint8_t ask, std::uint8_t inputAtStart, FOutcome& outcome)
{
    menu.DrawingOn = true;
    // The input code is set inside the flow, with no frame between it and the wait, so that
    // RunYesNo starts with exactly this code.
    menu.InputCode = inputAtStart;
    // Read when the flow reaches the dialogue, so the difference taken afterwards counts only the
    // frames the dialogue itself used.
    const std::uint32_t before = menu.DrawList.FrameNumber;
    outcome.Answer = co_await menu.RunYesNo(ask);
    outcome.FrameSteps = menu.DrawList.FrameNumber - before;
    outcome.Ended = true;
    co_await WaitForEverAfter(menu);
}

FMenuTask ShowMessage(FTestMainMenu& menu, std::uint8_t message, FOutcome& outcome)
{
    menu.DrawingOn = true;
    const std::uint32_t before = menu.DrawList.FrameNumber;
    co_await menu.StartMessage(message);
    outcome.FrameSteps = menu.DrawList.FrameNumber - before;
    outcome.Ended = true;
    co_await WaitForEverAfter(menu);
}

// Opens nothing itself: the test puts window 2 and the message flag in the state it wants before
// the first step.
FMenuTask CloseMessage(FTestMainMenu& menu, FOutcome& outcome)
{
    const std::uint32_t before = menu.DrawList.FrameNumber;
    co_await menu.StartCloseMessage();
    outcome.FrameSteps = menu.DrawList.FrameNumber - before;
    outcome.Ended = true;
    co_await WaitForEverAfter(menu);
}

// The texts are taken by value, so the coroutine has its own copy of the structure across its
// suspensions.
FMenuTask Choose(FTestMainMenu& menu, FTwoWayChoiceTexts texts, std::uint8_t cancelAllowed,
                 std::uint8_t alternativeAllowed, FOutcome& outcome)
{
    menu.DrawingOn = true;
    menu.SoundOn = true;
    outcome.Answer = co_await menu.StartTwoWayChoice(texts, cancelAllowed, alternativeAllowed);
    outcome.Ended = true;
    co_await WaitForEverAfter(menu);
}

// A line image as the menu's font draws menu messages a (bit pair 0) and b (bit pair 1) into it.
std::vector<std::uint16_t> MessagePairUnits(FMenuBase& menu, std::int32_t a, std::optional<std::int32_t> b)
{
    // The image starts at zero and both messages go into the same units on separate bit pairs, so
    // an equal upload proves both lines at once. With b empty, bit pair 1 stays clear, as for the
    // box's third line, which has an image to itself.
    FVramImage image;
    image.Width = LineImageUnits;
    image.Height = LineRows;
    image.Units.assign(static_cast<std::size_t>(LineImageUnits) * LineRows, 0);
    const FMessageTable& table = *DialogArt().Data.MenuTexts;
    FMessageWindow layout{54, 1};
    layout.DrawText(menu.TextContext, table.GetMessage(a), image, 0);
    if (b)
        layout.DrawText(menu.TextContext, table.GetMessage(*b), image, 1);
    return image.Units;
}

// A two-way choice line's image as the menu lays the ASCII text out.
std::vector<std::uint16_t> ChoiceLineUnits(FMenuBase& menu, std::string_view text)
{
    FVramImage image;
    image.Width = ChoiceImageUnits;
    image.Height = LineRows;
    image.Units.assign(static_cast<std::size_t>(ChoiceImageUnits) * LineRows, 0);
    FMessageWindow layout{60, 1};
    // An empty text skips the layout and gives an all-zero image, which is what the menu is
    // expected to upload for a blank line.
    if (!text.empty())
        menu.LayoutTextLine(layout, image, text, 0);
    return image.Units;
}

// The upload of the image at (x, y) last made in the frames recorded.
const FVramImage* LastUploadAt(const std::vector<FMenuFrameRecord>& frames, std::uint16_t x, std::uint16_t y)
{
    // The search does not stop at the first match: a later frame, or a later upload within a
    // frame, replaces the earlier find. The result is null when nothing was uploaded there. It
    // points into the records passed in, so it should be used before another Step adds to them.
    const FVramImage* found = nullptr;
    for (const FMenuFrameRecord& frame : frames)
        for (const FVramImage& image : frame.Uploads)
            if (image.X == x && image.Y == y)
                found = &image;
    return found;
}

// The messages shown as first lines, in order: each upload of the first line image that matches the
// picture of messages n and n + 1 (wrapped) names n.
std::vector<std::int32_t> FirstLinesShown(FMenuBase& menu, const std::vector<FMenuFrameRecord>& frames)
{
    std::vector<std::vector<std::uint16_t>> pictures;
    // One expected picture for each possible first line, paired with the message after it: 30 with
    // 31, and 255 with 0.
    for (std::int32_t n = 0; n < 256; ++n)
        pictures.push_back(MessagePairUnits(menu, n, (n + 1) % 256));
    std::vector<std::int32_t> shown;
    for (const FMenuFrameRecord& frame : frames)
        for (const FVramImage& image : frame.Uploads)
        {
            if (image.X != LineImageX || image.Y != FirstLineRow)
                continue;
            // An upload that matches no picture adds nothing. A message uploaded twice would be
            // listed twice, so the tests that compare this list also check that each message was
            // drawn once.
            for (std::int32_t n = 0; n < 256; ++n)
                if (image.Units == pictures[static_cast<std::size_t>(n)])
                    shown.push_back(n);
        }
    return shown;
}

// The screen point whose 3-D corner the packet holds at corner k.
std::array<std::int32_t, 2> ScreenCorner(const FGpuPacket& packet, std::size_t k)
{
    // Packets store corners relative to the screen centre, and adding (160, 112) turns them back
    // into screen points. A line at (132, 160) is held as (-28, 48). Corner 0 is the top left and
    // corner 3 the bottom right.
    return {packet.CameraVertices[k][0] + 160, packet.CameraVertices[k][1] + 112};
}

// Recognises the beginning of a yes/no wait, where No is lit. Once the answer has moved to Yes
// this is false although the wait goes on, so it can't be used to ask whether a wait is still
// running.
bool InYesNoWait(const FTestMainMenu& menu)
{
    return menu.MessageShown != 0 && menu.MarkerShown[NoMarker] != 0;
}

// --- The message box ----------------------------------------------------------------------------------

TEST(MainMenuDialogs, MessageOpensWindowTwoAnimatedThenShowsItsThreeLines)
{
    FDialogBench bench;
    FOutcome outcome;
    FTestMainMenu& menu = bench.Open([&](FTestMainMenu& m) { return ShowMessage(m, 20, outcome); });
    bench.Step();

    // Window 2 grows open at (122, 150), 188 x 64, through the zoom camera into slot 4, without a bar.
    const FMenuWindowOpening& opening = menu.WindowOpenings[2];
    EXPECT_EQ(opening.X, 122);
    EXPECT_EQ(opening.Y, 150);
    EXPECT_EQ(opening.TargetWidth, 188);
    EXPECT_EQ(opening.TargetHeight, 64);
    EXPECT_TRUE(opening.UseZoomCamera);
    EXPECT_EQ(opening.Slot, 4);
    EXPECT_FALSE(opening.HasLeftBar);
    EXPECT_TRUE(menu.IsLayerShown(MenuWindowOpeningLayer + 2));

    // The lines come once the window is fully open, and the flow ends two frames later.
    int framesToOpen = 1;
    // The first step is already counted, hence the start at 1. The limit of 20 ends the loop if
    // the window never opens, and the assertion after it then fails.
    while (!menu.IsWindowOpen(2) && framesToOpen < 20)
    {
        EXPECT_EQ(menu.MessageShown, 0);
        bench.Step();
        ++framesToOpen;
    }
    ASSERT_TRUE(menu.IsWindowOpen(2));
    EXPECT_EQ(menu.Windows[2].Slot, 4);
    EXPECT_TRUE(menu.Windows[2].UseZoomCamera);
    bench.Step();
    EXPECT_EQ(menu.MessageShown, 1);
    EXPECT_FALSE(outcome.Ended);
    bench.Step();
    EXPECT_FALSE(outcome.Ended);
    bench.Step();
    ASSERT_TRUE(outcome.Ended);
    // Six frames of growth (188 wide) and two frames of standing.
    EXPECT_EQ(framesToOpen, 6);
    // Nine steps have been made by now: six until the window is open and three after. The flow
    // read its starting frame number during the first of them, so the difference it sees in the
    // ninth is 8.
    EXPECT_EQ(outcome.FrameSteps, 8u);

    // Line k at (132, 160 + 16 k), each the width of its message.
    for (std::size_t k = 0; k < 3; ++k)
    {
        const FMenuTextCell& cell = menu.MessageCells[k];
        EXPECT_EQ(ScreenCorner(cell.A, 0), (std::array<std::int32_t, 2>{132, 160 + 16 * static_cast<int>(k)}))
            << k;
        EXPECT_GT(cell.Width, 0) << k;
        // The right edge depends on the message's own width, so a cell left at a fixed width would
        // fail here.
        EXPECT_EQ(ScreenCorner(cell.A, 3)[0], 132 + cell.Width) << k;
    }
}

TEST(MainMenuDialogs, MessageNumbersWrapAtTwoHundredAndFiftySix)
{
    struct FCase
    {
        std::uint8_t Message;
        std::array<std::int32_t, 3> Entries;
    };
    // The box shows entries n, n + 1 and n + 2, each taken modulo 256. For 254 that is 254, 255
    // and 0; for 255 the wrap already comes at the second line.
    const FCase cases[] = {
        {20, {20, 21, 22}},
        {253, {253, 254, 255}},
        {254, {254, 255, 0}},
        {255, {255, 0, 1}},
    };
    for (const FCase& c : cases)
    {
        FDialogBench bench;
        FOutcome outcome;
        FTestMainMenu& menu =
            bench.Open([&](FTestMainMenu& m) { return ShowMessage(m, c.Message, outcome); });
        ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; })) << int{c.Message};

        const FVramImage* first = LastUploadAt(bench.Frames, LineImageX, FirstLineRow);
        const FVramImage* second = LastUploadAt(bench.Frames, LineImageX, SecondLineRow);
        ASSERT_NE(first, nullptr) << int{c.Message};
        ASSERT_NE(second, nullptr) << int{c.Message};
        EXPECT_EQ(first->Units, MessagePairUnits(menu, c.Entries[0], c.Entries[1])) << int{c.Message};
        EXPECT_EQ(second->Units, MessagePairUnits(menu, c.Entries[2], std::nullopt)) << int{c.Message};
        // The cells show their rows of the image: lines 0 and 1 row 78 (bit pairs 0 and 1), line 2 row 91.
        EXPECT_EQ(menu.MessageCells[0].A.Vertices[0].V, FirstLineRow) << int{c.Message};
        EXPECT_EQ(menu.MessageCells[1].A.Vertices[0].V, FirstLineRow) << int{c.Message};
        EXPECT_EQ(menu.MessageCells[2].A.Vertices[0].V, SecondLineRow) << int{c.Message};
        EXPECT_EQ(menu.MessageCells[0].A.Clut, 0x7440) << int{c.Message};
        EXPECT_EQ(menu.MessageCells[1].A.Clut, 0x7441) << int{c.Message};
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(ScreenCorner(menu.MessageCells[k].A, 0)[1], 160 + 16 * static_cast<int>(k))
                << int{c.Message} << " line " << k;
    }
}

TEST(MainMenuDialogs, CloseMessageClosesWindowTwoOnlyWhenShown)
{
    for (const bool open : {true, false})
    {
        FDialogBench bench;
        FOutcome outcome;
        FTestMainMenu& menu = bench.Open([&](FTestMainMenu& m) { return CloseMessage(m, outcome); });
        // The window is opened by hand after Open and before the first step, so that the close
        // finds it already there.
        if (open)
            menu.OpenWindow(2, 122, 150, 188, 64, false, true, 4, false);
        menu.MessageShown = 1;
        bench.Step();
        EXPECT_FALSE(outcome.Ended) << open;
        EXPECT_FALSE(menu.IsWindowShown(2)) << open;
        // Without the window the message's flag is not the close's to clear.
        EXPECT_EQ(menu.MessageShown, open ? 0 : 1) << open;
        bench.Step();
        EXPECT_TRUE(outcome.Ended) << open;
        // The close takes one frame with or without a window: it is still pending after the first
        // step and has ended after the second.
        EXPECT_EQ(outcome.FrameSteps, 1u) << open;
    }
}

// --- Questions ----------------------------------------------------------------------------------------

struct FQuestionRun
{
    std::optional<std::uint8_t> Answer;
    std::vector<std::int32_t> FirstLines;
    // The markers when each yes/no wait began.
    std::vector<std::array<std::uint8_t, 2>> MarkersAtWaits;
    std::uint8_t Cancelled = 0;
};

// Runs StartQuestion (first, second, 1), answering each round with its presses.
FQuestionRun RunQuestion(std::uint8_t first, std::uint8_t second,
                         const std::vector<std::vector<std::uint16_t>>& rounds,
                         std::uint8_t cancelledBefore = 0)
{
    FDialogBench bench;
    FOutcome outcome;
    FTestMainMenu& menu =
        bench.Open([&](FTestMainMenu& m) { return AskQuestion(m, first, second, 1, outcome); });
    // Set before the first step, so that the question starts with the mark left by an earlier one.
    menu.AnswerCancelled = cancelledBefore;
    FQuestionRun run;
    for (const std::vector<std::uint16_t>& presses : rounds)
    {
        // A question that ends early, or never reaches a wait within the cap, leaves the remaining
        // rounds unplayed. The lists in the result then come out shorter than the test expects.
        if (!bench.StepUntil([&] { return InYesNoWait(menu) || outcome.Ended; }) || outcome.Ended)
            break;
        run.MarkersAtWaits.push_back({menu.MarkerShown[YesMarker], menu.MarkerShown[NoMarker]});
        for (const std::uint16_t buttons : presses)
            bench.Press(buttons);
        // The round ends with the closing of its message.
        bench.StepUntil([&] { return menu.MessageShown == 0 || outcome.Ended; });
    }
    bench.StepUntil([&] { return outcome.Ended; });
    run.Answer = outcome.Answer;
    // Drawn from the whole recording, so a second message that was shown by mistake is found even
    // after it has closed.
    run.FirstLines = FirstLinesShown(menu, bench.Frames);
    run.Cancelled = menu.AnswerCancelled;
    // These checks apply to each question run, however it was answered: both markers off, the
    // window gone and the message flag clear.
    EXPECT_EQ(menu.MarkerShown[YesMarker], 0);
    EXPECT_EQ(menu.MarkerShown[NoMarker], 0);
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_EQ(menu.MessageShown, 0);
    return run;
}

TEST(MainMenuDialogs, QuestionConfirmedAtOnceAnswersNo)
{
    const FQuestionRun run = RunQuestion(30, NoSecond, {{Confirm}});
    // Confirming without moving takes the lit answer, No, which is returned as 0.
    EXPECT_EQ(run.Answer, std::optional<std::uint8_t>(0));
    EXPECT_EQ(run.FirstLines, (std::vector<std::int32_t>{30}));
    // No is lit when the wait begins.
    ASSERT_EQ(run.MarkersAtWaits.size(), 1u);
    EXPECT_EQ(run.MarkersAtWaits[0], (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(run.Cancelled, 0);
}

TEST(MainMenuDialogs, QuestionOfTwoRoundsAsksTheSecondOnlyAfterYes)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Second;
        std::vector<std::vector<std::uint16_t>> Rounds;
        std::uint8_t Answer;
        std::vector<std::int32_t> FirstLines;
    };
    // Left moves to Yes and Right back to No, so {Left, Right, Confirm} answers 0 in the first
    // round and message 40 is never shown. With {Left, Confirm} twice, the first Yes only leads on
    // to message 40, and the second one gives the answer 1.
    const FCase cases[] = {
        {"no to the first", 40, {{Confirm}}, 0, {30}},
        {"yes then no back on the first", 40, {{Left, Right, Confirm}}, 0, {30}},
        {"yes, then no", 40, {{Left, Confirm}, {Confirm}}, 0, {30, 40}},
        {"yes, then yes", 40, {{Left, Confirm}, {Left, Confirm}}, 1, {30, 40}},
        {"yes with no second", NoSecond, {{Left, Confirm}}, 1, {30}},
        {"other buttons change nothing",
         40,
         {{Left, Square, Triangle, Confirm}, {Square, Confirm}},
         0,
         {30, 40}},
    };
    for (const FCase& c : cases)
    {
        const FQuestionRun run = RunQuestion(30, c.Second, c.Rounds);
        EXPECT_EQ(run.Answer, std::optional<std::uint8_t>(c.Answer)) << c.Name;
        EXPECT_EQ(run.FirstLines, c.FirstLines) << c.Name;
        // Each round's wait begins with No lit, the second round's too.
        for (const std::array<std::uint8_t, 2>& markers : run.MarkersAtWaits)
            EXPECT_EQ(markers, (std::array<std::uint8_t, 2>{0, 1})) << c.Name;
        // One wait for each message shown: no round was skipped and none was asked twice.
        EXPECT_EQ(run.MarkersAtWaits.size(), c.FirstLines.size()) << c.Name;
    }
}

TEST(MainMenuDialogs, MovingTheAnswerLightsItsMarker)
{
    FDialogBench bench;
    FOutcome outcome;
    FTestMainMenu& menu =
        bench.Open([&](FTestMainMenu& m) { return AskQuestion(m, 30, NoSecond, 1, outcome); });
    // The test presses only once the wait has begun; a press made while the window is still
    // growing would not reach the answer.
    ASSERT_TRUE(bench.StepUntil([&] { return InYesNoWait(menu); }));
    bench.Press(Left);
    EXPECT_EQ(menu.MarkerShown[YesMarker], 1);
    EXPECT_EQ(menu.MarkerShown[NoMarker], 0);
    bench.Press(Right);
    EXPECT_EQ(menu.MarkerShown[YesMarker], 0);
    EXPECT_EQ(menu.MarkerShown[NoMarker], 1);
    EXPECT_FALSE(outcome.Ended);
}

TEST(MainMenuDialogs, CrossEndsTheQuestionWithNoAndMarksItCancelled)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::vector<std::uint16_t>> Rounds;
        std::uint8_t CancelledBefore;
        std::uint8_t Cancelled;
        std::vector<std::int32_t> FirstLines;
    };
    // Cross and a plain No both answer 0, so AnswerCancelled is what tells them apart. In the
    // second case Yes is lit when cross is pressed and the answer is still 0, with message 40 not
    // asked. The last case starts with the mark at 1 and confirms No, which has to bring it back
    // to 0.
    const FCase cases[] = {
        {"cross at once", {{Back}}, 0, 1, {30}},
        {"cross after yes", {{Left, Back}}, 0, 1, {30}},
        {"cross in the second round", {{Left, Confirm}, {Left, Back}}, 0, 1, {30, 40}},
        {"a confirmed question clears an earlier cancel", {{Confirm}}, 1, 0, {30}},
    };
    for (const FCase& c : cases)
    {
        const FQuestionRun run = RunQuestion(30, 40, c.Rounds, c.CancelledBefore);
        EXPECT_EQ(run.Answer, std::optional<std::uint8_t>(0)) << c.Name;
        EXPECT_EQ(run.Cancelled, c.Cancelled) << c.Name;
        EXPECT_EQ(run.FirstLines, c.FirstLines) << c.Name;
    }
}

// --- The wait without a question ----------------------------------------------------------------------

TEST(MainMenuDialogs, WaitWithoutQuestionEndsOnAnyButtonOrAfter179Frames)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t InputAtStart;
        std::optional<std::uint16_t> ButtonOnFrame; // held on this frame of the wait (from 0)
        std::uint16_t Buttons;
        std::uint32_t FrameSteps;
    };
    // The wait runs from frame 0, and a button held on frame n ends it after n + 1 steps: frame 10
    // gives 11, frame 177 gives 178. That last value is one below the 179 of the untouched wait,
    // so it was the button that ended it. An input already present at the start ends the wait
    // without a single frame.
    const FCase cases[] = {
        {"nothing pressed", MenuInput::None, std::nullopt, 0, 179},
        {"the input of the starting frame", MenuInput::Square, std::nullopt, 0, 0},
        {"confirm", MenuInput::None, 10, Confirm, 11},
        {"cross", MenuInput::None, 0, Back, 1},
        {"a direction", MenuInput::None, 5, Left, 6},
        {"a button without a sound", MenuInput::None, 20, Triangle, 21},
        {"on the last frame but one", MenuInput::None, 177, Square, 178},
    };
    for (const FCase& c : cases)
    {
        FDialogBench bench;
        FOutcome outcome;
        const std::uint8_t input = c.InputAtStart;
        FTestMainMenu& menu =
            bench.Open([&](FTestMainMenu& m) { return WaitForAnswer(m, 0, input, outcome); });
        // The markers a caller lit go off.
        menu.MarkerShown[YesMarker] = 1;
        menu.MarkerShown[NoMarker] = 1;
        // The frame number is counted from the harness's first frame, which matches the wait's own
        // count because the flow starts the wait on its first step.
        if (c.ButtonOnFrame)
            bench.Harness.Pad.Hold(*c.ButtonOnFrame, 1, c.Buttons);
        bench.StepUntil([&] { return outcome.Ended; });
        ASSERT_TRUE(outcome.Ended) << c.Name;
        // Without a question the answer is 0 whatever ended the wait, confirm and time-out
        // included.
        EXPECT_EQ(outcome.Answer, std::optional<std::uint8_t>(0)) << c.Name;
        EXPECT_EQ(outcome.FrameSteps, c.FrameSteps) << c.Name;
        EXPECT_EQ(menu.MarkerShown[YesMarker], 0) << c.Name;
        EXPECT_EQ(menu.MarkerShown[NoMarker], 0) << c.Name;
    }
}

TEST(MainMenuDialogs, QuestionWithoutAskEndsOnAButtonAndAnswersNo)
{
    FDialogBench bench;
    FOutcome outcome;
    FTestMainMenu& menu = bench.Open([&](FTestMainMenu& m) { return AskQuestion(m, 30, 40, 0, outcome); });
    // InYesNoWait is of no use here, because a wait without a question turns the No marker off.
    // The message flag is watched instead.
    ASSERT_TRUE(bench.StepUntil([&] { return menu.MessageShown != 0; }));
    // The message stands for two more frames after its lines appear. A press before they have
    // passed would be over before the wait begins.
    bench.Step();
    bench.Step();
    // Left would move an asked question to Yes. Here it only ends the wait, so the answer stays 0
    // and message 40 is not shown.
    bench.Press(Left);
    ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; }));
    EXPECT_EQ(outcome.Answer, std::optional<std::uint8_t>(0));
    EXPECT_EQ(FirstLinesShown(menu, bench.Frames), (std::vector<std::int32_t>{30}));
}

TEST(MainMenuDialogs, SaveLoadStateIsTwoDuringAWaitInsideACommand)
{
    for (const std::uint8_t inCommand : {std::uint8_t{1}, std::uint8_t{0}})
    {
        FDialogBench bench;
        FOutcome outcome;
        FTestMainMenu& menu =
            bench.Open([&](FTestMainMenu& m) { return WaitForAnswer(m, 1, MenuInput::None, outcome); });
        menu.InCommand = inCommand;
        // 5 differs from both values the wait writes, so an untouched state can be told from one
        // set to 2 or 0.
        menu.SaveLoadScreen.State = 5;
        bench.Step();
        bench.Step();
        // Inside a command the wait changes the state to 2; outside one it leaves the 5 alone
        // until it ends.
        EXPECT_EQ(menu.SaveLoadScreen.State, inCommand != 0 ? 2 : 5) << int{inCommand};
        bench.Press(Confirm);
        ASSERT_TRUE(outcome.Ended) << int{inCommand};
        // Every wait leaves the state at 0.
        EXPECT_EQ(menu.SaveLoadScreen.State, 0) << int{inCommand};
        EXPECT_EQ(menu.InCommand, inCommand) << int{inCommand};
    }
}

// --- The two-way choice -------------------------------------------------------------------------------

FTwoWayChoiceTexts ChoiceTexts()
{
    FTwoWayChoiceTexts texts;
    // Entry 0 is the heading, 1 and 2 are the left and right options, 3 to 5 describe the left
    // option and 6 to 8 the right. The left description's last line is empty on purpose of the
    // blank-line checks, while the right one fills all three.
    texts.Texts = {"Which one?", "Old", "Newer", "Left A", "Left B", "", "Right A", "Right B", "Right C"};
    return texts;
}

struct FChoiceRun
{
    std::optional<std::uint8_t> Answer;
};

FChoiceRun RunChoice(const std::vector<std::uint16_t>& presses, std::uint8_t cancelAllowed,
                     std::uint8_t alternativeAllowed)
{
    FDialogBench bench;
    FOutcome outcome;
    const FTwoWayChoiceTexts texts = ChoiceTexts();
    FTestMainMenu& menu = bench.Open(
        [&](FTestMainMenu& m) { return Choose(m, texts, cancelAllowed, alternativeAllowed, outcome); });
    FChoiceRun run;
    bench.StepUntil([&] { return menu.TwoWayChoiceShown != 0; });
    EXPECT_EQ(menu.TwoWayChoiceShown, 1);
    for (const std::uint16_t buttons : presses)
        bench.Press(buttons);
    // After a confirming press the choice still needs another frame to end. A cap of 5 allows for
    // that and keeps a choice that is still running from being stepped for long.
    bench.StepUntil([&] { return outcome.Ended; }, 5);
    run.Answer = outcome.Answer;
    // The end takes the choice off the screen.
    EXPECT_EQ(menu.TwoWayChoiceShown, 0);
    EXPECT_EQ(menu.MarkerShown[YesMarker], 0);
    EXPECT_EQ(menu.MarkerShown[NoMarker], 0);
    EXPECT_FALSE(menu.IsLayerShown(47));
    return run;
}

TEST(MainMenuDialogs, TwoWayChoiceEndsWithTheChoiceOrTheAllowedMarks)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint16_t> Presses;
        std::uint8_t CancelAllowed;
        std::uint8_t AlternativeAllowed;
        std::optional<std::uint8_t> Answer;
    };
    // The answer is the number of the option: 0 for left, 1 for right. This is the reverse of a
    // question, where Left and Confirm give 1. The right option is lit at the start, so confirming
    // at once gives 1. Where a mark is allowed it replaces the option's number: {Left, Back}
    // returns Cancelled and not 0. An empty answer means that the choice must still be running.
    const FCase cases[] = {
        {"confirmed without moving", {Confirm}, 0, 0, 1},
        {"left", {Left, Confirm}, 0, 0, 0},
        {"left and back right", {Left, Right, Confirm}, 0, 0, 1},
        {"cross not allowed", {Back}, 0, 1, std::nullopt},
        {"triangle not allowed", {Triangle}, 1, 0, std::nullopt},
        {"cross and triangle ignored", {Left, Back, Triangle, Confirm}, 0, 0, 0},
        {"cross allowed", {Left, Back}, 1, 0, TwoWayChoice::Cancelled},
        {"triangle allowed", {Left, Triangle}, 0, 1, TwoWayChoice::Alternative},
        {"cross before triangle", {Back}, 1, 1, TwoWayChoice::Cancelled},
    };
    for (const FCase& c : cases)
    {
        // These cases can't go through RunChoice, which expects the choice to have ended and left
        // the screen.
        if (!c.Answer)
        {
            // A button without its permission leaves the choice running.
            FDialogBench bench;
            FOutcome outcome;
            const FTwoWayChoiceTexts texts = ChoiceTexts();
            FTestMainMenu& menu =
                bench.Open([&](FTestMainMenu& m)
                           { return Choose(m, texts, c.CancelAllowed, c.AlternativeAllowed, outcome); });
            ASSERT_TRUE(bench.StepUntil([&] { return menu.TwoWayChoiceShown != 0; })) << c.Name;
            for (const std::uint16_t buttons : c.Presses)
                bench.Press(buttons);
            for (int k = 0; k < 10; ++k)
                bench.Step();
            EXPECT_FALSE(outcome.Ended) << c.Name;
            EXPECT_EQ(menu.TwoWayChoiceShown, 1) << c.Name;
            // The right option is still lit, so the refused button did not move the choice either.
            EXPECT_EQ(menu.MarkerShown[NoMarker], 1) << c.Name;
            continue;
        }
        const FChoiceRun run = RunChoice(c.Presses, c.CancelAllowed, c.AlternativeAllowed);
        EXPECT_EQ(run.Answer, c.Answer) << c.Name;
    }
}

TEST(MainMenuDialogs, TwoWayChoiceOpensItsWindowAfterTheZoom)
{
    FDialogBench bench;
    FOutcome outcome;
    const FTwoWayChoiceTexts texts = ChoiceTexts();
    FTestMainMenu& menu = bench.Open([&](FTestMainMenu& m) { return Choose(m, texts, 0, 0, outcome); });
    bench.Step();
    EXPECT_EQ(bench.Harness.Sound.Effects(), (std::vector<std::uint32_t>{MenuSound::ZoomIn}));
    int zoomFrames = 1;
    // The window must not appear while the zoom runs. The limit of 100 keeps a zoom that never
    // ends from hanging the test.
    while (menu.ZoomState != 0 && zoomFrames < 100)
    {
        EXPECT_FALSE(menu.IsLayerShown(MenuWindowOpeningLayer + 2));
        bench.Step();
        ++zoomFrames;
    }
    bench.Step();
    // Window 2 at (24, 52), 272 x 120, growing open through the zoom camera into slot 4; cursors set up.
    const FMenuWindowOpening& opening = menu.WindowOpenings[2];
    EXPECT_TRUE(menu.IsLayerShown(MenuWindowOpeningLayer + 2));
    EXPECT_EQ(opening.X, 24);
    EXPECT_EQ(opening.Y, 52);
    EXPECT_EQ(opening.TargetWidth, 272);
    EXPECT_EQ(opening.TargetHeight, 120);
    EXPECT_TRUE(opening.UseZoomCamera);
    EXPECT_EQ(opening.Slot, 4);
    EXPECT_FALSE(opening.HasLeftBar);
    EXPECT_TRUE(menu.IsLayerShown(47));
    // The window and the cursor layer come first; the texts follow only when the window is fully
    // open.
    EXPECT_EQ(menu.TwoWayChoiceShown, 0);
    ASSERT_TRUE(bench.StepUntil([&] { return menu.TwoWayChoiceShown != 0; }));
    EXPECT_TRUE(menu.IsWindowOpen(2));
    // The right option is lit first.
    EXPECT_EQ(menu.MarkerShown[YesMarker], 0);
    EXPECT_EQ(menu.MarkerShown[NoMarker], 1);
    bench.Press(Confirm);
    // A press is two steps, and the choice needs one more before its flow returns.
    EXPECT_FALSE(outcome.Ended);
    bench.Step();
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.Answer, std::optional<std::uint8_t>(1));
    // The window itself stays for the caller; its text is gone.
    EXPECT_TRUE(menu.IsWindowShown(2));
    EXPECT_EQ(menu.MessageShown, 0);
}

TEST(MainMenuDialogs, DrawTwoWayChoiceLaysOutTheLinesOfTheHighlightedOption)
{
    struct FLine
    {
        std::int32_t X;
        std::int32_t Y;
    };
    // Places of the heading, the left and right options and the three description lines. The
    // options share y = 92; the description lines are 14 apart.
    const FLine places[] = {{40, 64}, {60, 92}, {196, 92}, {40, 120}, {40, 134}, {40, 148}};
    const FTwoWayChoiceTexts texts = ChoiceTexts();
    for (const std::int32_t option : {0, 1})
    {
        FDialogBench bench;
        // The flow is idle, so whatever is drawn comes from the direct call below.
        FTestMainMenu& menu = bench.Open(WaitForEver);
        // Outside a host step the test watches the uploads itself.
        FRecordingVramObserver observer;
        menu.VramObserver = &observer;
        menu.DrawTwoWayChoice(texts, option);
        // The observer is destroyed before the bench, so the menu must not keep its address.
        menu.VramObserver = nullptr;

        // Option 0 is described by texts 3 to 5 and option 1 by texts 6 to 8.
        const std::size_t description = option == 0 ? 3 : 6;
        const std::array<std::string_view, 6> lines{texts.Texts[0],
                                                    texts.Texts[1],
                                                    texts.Texts[2],
                                                    texts.Texts[description],
                                                    texts.Texts[description + 1],
                                                    texts.Texts[description + 2]};
        for (std::size_t k = 0; k < lines.size(); ++k)
        {
            // Line k's image: 64 x 13 units at (448, 13 k), the text on bit pair 0.
            const auto row = static_cast<std::uint16_t>(13 * k);
            const FVramImage* image = nullptr;
            for (const FVramImage& upload : observer.Uploads)
                if (upload.X == ChoiceImageX && upload.Y == row)
                    image = &upload;
            ASSERT_NE(image, nullptr) << option << " line " << k;
            EXPECT_EQ(image->Width, ChoiceImageUnits);
            EXPECT_EQ(image->Height, 13);
            EXPECT_EQ(image->Units, ChoiceLineUnits(menu, lines[k])) << option << " line " << k;

            const FMenuTextCell& cell = menu.TwoWayChoiceCells[k];
            const FGpuPacket& packet = cell.A;
            if (lines[k].empty())
            {
                // An empty text leaves its line blank.
                EXPECT_EQ(packet.Code, 0) << option << " line " << k;
                EXPECT_EQ(cell.Width, 0);
                continue;
            }
            ASSERT_GT(cell.Width, 0) << option << " line " << k;
            EXPECT_EQ(packet.Code, 0x2C);
            EXPECT_EQ(packet.Texpage, 7);
            EXPECT_EQ(packet.Clut, 0x7440);
            EXPECT_EQ(packet.Vertices[0].U, 0);
            EXPECT_EQ(packet.Vertices[0].V, row);
            // The texture starts at U = 0, so the right edge's U is the text's width itself, and
            // the quad is as wide on the screen as in the image.
            EXPECT_EQ(packet.Vertices[3].U, cell.Width);
            EXPECT_EQ(packet.Vertices[3].V, row + 13);
            EXPECT_EQ(ScreenCorner(packet, 0), (std::array<std::int32_t, 2>{places[k].X, places[k].Y}))
                << option << " line " << k;
            EXPECT_EQ(ScreenCorner(packet, 3),
                      (std::array<std::int32_t, 2>{places[k].X + cell.Width, places[k].Y + 13}))
                << option << " line " << k;
        }

        // The half-size cursor right of each option; only the highlighted side's is shown.
        const FSpriteSheet& sheet = menu.MenuData->Sheet;
        std::vector<FGpuPacket> left;
        std::vector<FGpuPacket> right;
        // Each cursor stands 3 to the right of its option's text: 60 + width + 3 on the left and
        // 196 + width + 3 on the right. Drawing the same frame with the same sheet gives the
        // packets to compare with.
        sheet.DrawFrame(264, menu.TwoWayChoiceCells[1].Width + 63, 100, 2048, left);
        sheet.DrawFrame(264, menu.TwoWayChoiceCells[2].Width + 199, 100, 2048, right);
        ASSERT_FALSE(left.empty());
        ASSERT_EQ(menu.MarkerLists[2].size(), left.size());
        ASSERT_EQ(menu.MarkerLists[3].size(), right.size());
        // Opposite corners fix both the place and the size of the cursor.
        for (const std::size_t v : {std::size_t{0}, std::size_t{3}})
        {
            EXPECT_EQ(menu.MarkerLists[2][0].Vertices[v].X, left[0].Vertices[v].X) << option;
            EXPECT_EQ(menu.MarkerLists[2][0].Vertices[v].Y, left[0].Vertices[v].Y) << option;
            EXPECT_EQ(menu.MarkerLists[3][0].Vertices[v].X, right[0].Vertices[v].X) << option;
            EXPECT_EQ(menu.MarkerLists[3][0].Vertices[v].Y, right[0].Vertices[v].Y) << option;
        }
        // The cursors sit apart by the options' places and widths.
        EXPECT_EQ(menu.MarkerLists[3][0].Vertices[0].X - menu.MarkerLists[2][0].Vertices[0].X,
                  136 + menu.TwoWayChoiceCells[2].Width - menu.TwoWayChoiceCells[1].Width);
        EXPECT_EQ(menu.MarkerShown[2], option == 0 ? 1 : 0);
        EXPECT_EQ(menu.MarkerShown[3], option == 1 ? 1 : 0);
    }
}

TEST(MainMenuDialogs, TwoWayChoiceRedrawsTheDescriptionWhenTheChoiceMoves)
{
    FDialogBench bench;
    FOutcome outcome;
    const FTwoWayChoiceTexts texts = ChoiceTexts();
    FTestMainMenu& menu = bench.Open([&](FTestMainMenu& m) { return Choose(m, texts, 0, 0, outcome); });
    ASSERT_TRUE(bench.StepUntil([&] { return menu.TwoWayChoiceShown != 0; }));
    const auto descriptionShown = [&](std::size_t k)
    {
        // Returns a copy of the units, so the result holds after further steps. If nothing was
        // uploaded the result is empty, which can't equal an expected image of 64 x 13 units.
        const FVramImage* image =
            LastUploadAt(bench.Frames, ChoiceImageX, static_cast<std::uint16_t>(13 * k));
        return image != nullptr ? image->Units : std::vector<std::uint16_t>{};
    };
    // The flow's own draw happened inside a frame step: its uploads are in that frame's record.
    EXPECT_EQ(descriptionShown(3), ChoiceLineUnits(menu, "Right A"));
    EXPECT_EQ(descriptionShown(5), ChoiceLineUnits(menu, "Right C"));
    bench.Press(Left);
    EXPECT_EQ(descriptionShown(3), ChoiceLineUnits(menu, "Left A"));
    // The blank line has to be uploaded as well: otherwise the last image at this place would
    // still be "Right C".
    EXPECT_EQ(descriptionShown(5), ChoiceLineUnits(menu, ""));
    EXPECT_EQ(menu.TwoWayChoiceCells[5].A.Code, 0);
    EXPECT_EQ(menu.MarkerShown[2], 1);
    EXPECT_EQ(menu.MarkerShown[3], 0);

    // A second Left changes nothing and draws nothing again.
    const std::size_t uploadsBefore = [&]
    {
        std::size_t count = 0;
        for (const FMenuFrameRecord& frame : bench.Frames)
            count += frame.Uploads.size();
        return count;
    }();
    bench.Press(Left);
    std::size_t uploadsAfter = 0;
    for (const FMenuFrameRecord& frame : bench.Frames)
        uploadsAfter += frame.Uploads.size();
    // The count covers both frames of the press, so any redraw in either of them would raise it.
    EXPECT_EQ(uploadsAfter, uploadsBefore);
    EXPECT_FALSE(outcome.Ended);
}

TEST(MainMenuDialogs, TwoWayChoiceCopesWithLongTextsAndNoMenuData)
{
    FTwoWayChoiceTexts texts = ChoiceTexts();
    const std::string longText(300, 'W');
    texts.Texts[1] = longText;
    texts.Texts[3] = longText;
    for (const bool withData : {true, false})
    {
        FDialogBench bench;
        // Cleared before Open, so that the menu is created without the data.
        if (!withData)
            bench.Harness.Services.MenuData = nullptr;
        FTestMainMenu& menu = bench.Open(WaitForEver);
        menu.DrawTwoWayChoice(texts, 0);
        // A line too long for its image is cut at the line's end: its quad stays inside the page.
        for (const std::size_t k : {std::size_t{1}, std::size_t{3}})
        {
            const FMenuTextCell& cell = menu.TwoWayChoiceCells[k];
            EXPECT_LE(static_cast<int>(cell.A.Vertices[0].U) + cell.Width, 255) << withData << " line " << k;
            // If the width went past the texture coordinate's range, the stored U would no longer
            // equal it.
            EXPECT_EQ(cell.A.Vertices[3].U, cell.Width) << withData << " line " << k;
        }
        // Without menu data there is no cursor to draw; the sides are still chosen.
        EXPECT_EQ(menu.MarkerLists[2].empty(), !withData);
        EXPECT_EQ(menu.MarkerLists[3].empty(), !withData);
        EXPECT_EQ(menu.MarkerShown[2], 1);
        EXPECT_EQ(menu.MarkerShown[3], 0);
    }
}

// --- Clearing a window's text -------------------------------------------------------------------------

TEST(MainMenuDialogs, ClearWindowTextEmptiesTheTextOfItsWindow)
{
    struct FCase
    {
        std::int32_t Window;
        bool Message;
        bool Rows;
        bool Help;
    };
    // Window 2 holds the message and the two-way choice, so both flags go together; window 3 has
    // the option rows and window 4 the help line. The other numbers, with -1 and 99 among them,
    // must change nothing.
    const FCase cases[] = {
        {2, true, false, false},   {3, false, true, false},  {4, false, false, true},
        {0, false, false, false},  {5, false, false, false}, {-1, false, false, false},
        {99, false, false, false},
    };
    for (const FCase& c : cases)
    {
        FDialogBench bench;
        FTestMainMenu& menu = bench.Open(WaitForEver);
        // All the texts are marked as shown first, so that clearing the wrong window's text is
        // noticed as well as failing to clear the right one's.
        menu.MessageShown = 1;
        menu.TwoWayChoiceShown = 1;
        menu.OptionsDrawing.RowShown.fill(1);
        for (FMenuTextCell& cell : menu.OptionsDrawing.HelpCells)
        {
            cell.A.Code = 0x2C;
            cell.B.Code = 0x2C;
        }
        menu.ClearWindowText(c.Window);
        EXPECT_EQ(menu.MessageShown, c.Message ? 0 : 1) << c.Window;
        EXPECT_EQ(menu.TwoWayChoiceShown, c.Message ? 0 : 1) << c.Window;
        for (const std::uint8_t shown : menu.OptionsDrawing.RowShown)
            EXPECT_EQ(shown, c.Rows ? 0 : 1) << c.Window;
        for (const FMenuTextCell& cell : menu.OptionsDrawing.HelpCells)
        {
            // Both packets of a cell are checked; one left with its code would still be there to
            // draw.
            EXPECT_EQ(cell.A.Code, c.Help ? 0 : 0x2C) << c.Window;
            EXPECT_EQ(cell.B.Code, c.Help ? 0 : 0x2C) << c.Window;
        }
    }
}

} // namespace
