/*
 * Runs coroutine flows on a test shop, one frame at a time, and checks the shop's message window,
 * its Yes/No questions, the answer pointers and the total shown with them. A test opens a bench
 * with a flow, steps frames, holds pad buttons at chosen frame indexes and reads the shop's state,
 * the draw list and the sounds. The flow writes what it saw into an FOutcome the test owns, sets
 * Ended last, then waits for ever so that the shop can still be looked at. Presses that must hit
 * an exact frame of a question are placed by a run without input that finds where its wait begins.
 */
#include "core/menu/ShopMenuBase.h"

#include "core/menu/MenuData.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/menu/TestShop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The game pad word's bits.
constexpr std::uint16_t Circle = 0x0020;
constexpr std::uint16_t Cross = 0x0040;
constexpr std::uint16_t Triangle = 0x0010;
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Down = 0x4000;
constexpr std::uint16_t Left = 0x8000;
constexpr std::uint16_t Right = 0x2000;

// Indexes into AnswerPointerShown, AnswerPointers and the test shop's pointer places. A question
// starts with No shown and moves between these two.
constexpr std::size_t YesPointer = 2;
constexpr std::size_t NoPointer = 3;
// Used both as the index into WindowOpenings and as the number given to IsWindowShown and
// OpenWindow.
constexpr std::int32_t MessageWindow = 4;
// The Shop's question before paying.
constexpr std::uint8_t PayMessage = 143;

// Menu texts 0-144 of distinct lengths: message 145 and the ones after it are not given.
constexpr std::int32_t GivenTexts = 145;

// The tail of x's repeats every five texts, so neighbours differ in length: 140 is "Shop 140", 141
// "Shop 141x", 142 "Shop 142xx". A message takes three successive texts, so a line that shows its
// neighbour's text is caught by its width.
std::vector<std::string> ShopTexts()
{
    std::vector<std::string> texts;
    for (int n = 0; n < GivenTexts; ++n)
        texts.push_back("Shop " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 5), 'x'));
    return texts;
}

const FMenuPictureArt& ShopArt()
{
    // Built on the first call and shared by the benches that keep the default menu data. A test
    // that needs a different frame builds an FMenuPictureArt of its own, since a change here would
    // reach the tests that run after it.
    static const FMenuPictureArt art(ShopTexts());
    return art;
}

// What a flow saw of the dialogue it ran.
struct FOutcome
{
    // Empty until the awaited question returns, which keeps "not answered yet" apart from the
    // answer No, which is false.
    std::optional<bool> Answer;
    // Each flow sets this after its other results, so once it is true the fields that flow fills
    // are ready to read.
    bool Ended = false;
    int Waits = 0; // frame waits the dialogue took
    // The pointers when the answer was given, and after StartHidePointers.
    std::array<bool, 4> ShownAtAnswer{};
    // This and OnAfterHiding start at the opposite of what the tests expect, so a flow that never
    // gets as far as recording them fails the check.
    bool OnAtAnswer = false;
    bool OnAfterHiding = true;
};

// A test shop over the shop texts, drawn with the test font.
struct FShopBench
{
    FMenuHarness Harness;
    // Null until Open is called; tests that keep Open's returned reference do not need it.
    FTestShop* Shop = nullptr;

    // The services are set before a shop exists. A test that wants other menu data, or none,
    // replaces the pointer between making the bench and calling Open.
    FShopBench()
    {
        Harness.Services.MenuData = &ShopArt().Data;
        Harness.Services.Font = &MenuPictureFont();
    }

    // The flow takes its first step in the first Step, not here, so a test may still prepare the
    // shop's state after Open and the flow will find it. An empty flow gives a shop whose methods
    // the test calls directly.
    FTestShop& Open(FTestShop::FFlow flow)
    {
        Shop = &OpenTestShop(Harness, std::move(flow));
        return *Shop;
    }

    void Step() { Harness.StepFrame(); }

    // Holds the buttons on the next frame and steps twice: the frame step reads the press in the first
    // step, the flow acts on it in the second.
    void Press(std::uint16_t buttons)
    {
        // The hold lasts one frame. Held in frame F, the button is up again in F + 1, and the next
        // Press starts at F + 2, so two calls with the same button count as two separate presses.
        Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
        Step();
        Step();
    }

    // The condition is looked at before each step, so one that already holds costs no frame. The
    // cap keeps a condition that never comes true from hanging the test; the last look after the
    // loop still counts one met by the final step. The condition is called repeatedly and so must
    // not change anything.
    bool StepUntil(const std::function<bool()>& condition, int cap = 400)
    {
        for (int k = 0; k < cap && !condition(); ++k)
            Step();
        return condition();
    }

    std::vector<std::uint32_t> Effects() const { return Harness.Sound.Effects(); }
};

FMenuTask WaitForEver(FTestShop& shop)
{
    // There is no way out of the loop: each pass gives up one frame, so a flow that awaits this
    // never reaches its end.
    for (;;)
        co_await AwaitMenuFrame(shop);
}

// The tests start this through a lambda that is not itself a coroutine. The coroutine keeps
// references to the shop and the outcome, not to the lambda, so the outcome must live for as long
// as frames are stepped, while the message number is copied in.
FMenuTask AskQuestion(FTestShop& shop, std::uint8_t message, FOutcome& outcome)
{
    // Drawing also switches the pointers on and hides all four, so it must come before the
    // question, which then shows the one for the current answer.
    shop.DrawAnswerPointers();
    // Suspends through the whole question: the window growing, the lines, the wait for an answer
    // and the closing.
    outcome.Answer = co_await shop.StartQuestion(message);
    // Recorded before the pointers are switched off below, to tell what the question itself did
    // from what hiding does.
    outcome.ShownAtAnswer = shop.AnswerPointerShown;
    outcome.OnAtAnswer = shop.AnswerPointersOn;
    co_await shop.StartHidePointers();
    outcome.OnAfterHiding = shop.AnswerPointersOn;
    outcome.Ended = true;
    co_await WaitForEver(shop);
}

// The question before paying, its total drawn first: 1205 at (100, TotalY).
constexpr std::int32_t TotalY = 30;

// Leaves the pointers switched on at the end, as its test is about the total alone.
FMenuTask AskToPay(FTestShop& shop, FOutcome& outcome)
{
    // Drawing the number leaves the cost state at Drawn, which queues nothing yet; the message
    // turns it into Shown when its lines come up. Drawn after the question, it would miss that
    // moment.
    shop.DrawCostNumber(1205, 100, TotalY);
    shop.DrawAnswerPointers();
    outcome.Answer = co_await shop.StartQuestion(PayMessage);
    outcome.Ended = true;
    co_await WaitForEver(shop);
}

// With ask set, the wait goes on until Circle or Cross; without it, any input ends the wait, and
// so does the passing of 59 frames. The pointers flag decides whether Left and Right move the
// answer.
FMenuTask WaitForAnswer(FTestShop& shop, std::uint8_t ask, std::uint8_t pointers, std::uint8_t inputAtStart,
                        FOutcome& outcome)
{
    shop.DrawAnswerPointers();
    // Set just before the await with no frame in between, so the wait's first look finds this
    // code. An input already there ends a wait without the ask flag after 0 frames.
    shop.InputCode = inputAtStart;
    // The tick count is taken right before the await and subtracted right after it, so only the
    // frames of the awaited call are counted.
    const int before = shop.TickCount;
    outcome.Answer = co_await shop.StartYesNo(ask, pointers);
    outcome.Waits = shop.TickCount - before;
    outcome.ShownAtAnswer = shop.AnswerPointerShown;
    outcome.Ended = true;
    co_await WaitForEver(shop);
}

FMenuTask ShowMessage(FTestShop& shop, std::uint8_t message, std::uint8_t costState, FOutcome& outcome)
{
    // Set inside the flow, ahead of the message, because StartMessage acts on the state it finds
    // when the lines appear.
    shop.CostState = costState;
    const int before = shop.TickCount;
    co_await shop.StartMessage(message);
    outcome.Waits = shop.TickCount - before;
    outcome.Ended = true;
    co_await WaitForEver(shop);
}

FMenuTask CloseMessage(FTestShop& shop, FOutcome& outcome)
{
    const int before = shop.TickCount;
    // The window, the message flag and the cost state are left to the test, which sets them before
    // the first step.
    co_await shop.StartCloseMessage();
    outcome.Waits = shop.TickCount - before;
    outcome.Ended = true;
    co_await WaitForEver(shop);
}

FMenuTask HidePointers(FTestShop& shop, FOutcome& outcome)
{
    shop.DrawAnswerPointers();
    const int before = shop.TickCount;
    co_await shop.StartHidePointers();
    outcome.Waits = shop.TickCount - before;
    outcome.OnAfterHiding = shop.AnswerPointersOn;
    outcome.Ended = true;
    co_await WaitForEver(shop);
}

// The width the menu's font gives the menu text as a message line.
std::int32_t MessageLineWidth(FMenuBase& menu, std::uint32_t number)
{
    // A scratch image that DrawText needs to draw into. The pixels are dropped on return and only
    // the measured width is kept, which gives the tests an expected value from the menu's own font
    // and text context.
    FVramImage image;
    image.Width = 58;
    image.Height = 13;
    image.Units.assign(static_cast<std::size_t>(image.Width) * image.Height, 0);
    FMessageWindow layout{54, 1};
    return layout.DrawText(menu.TextContext, menu.MenuText(number), image, 0);
}

// The screen point whose 3-D corner the packet holds at corner k.
std::array<std::int32_t, 2> ScreenCorner(const FGpuPacket& packet, std::size_t k)
{
    // Camera coordinates count from the middle of the screen, so (160, 112) is added to bring them
    // back to screen points: a corner at (-80, -32) is screen point (80, 80).
    return {packet.CameraVertices[k][0] + 160, packet.CameraVertices[k][1] + 112};
}

// How many packets of the host's draw list stand where answer pointer k is drawn.
int PointersDrawnAt(FShopBench& bench, std::size_t k)
{
    const std::int32_t x = FTestShop::TestPointerX[k];
    const std::int32_t y = FTestShop::TestPointerY[k];
    const std::vector<FGpuPacket>& packets = bench.Harness.Host().GetDrawList().Packets;
    // Both the first and the last corner are compared, so a packet that merely starts at the same
    // point but has another size is not counted. The result is 0 for a hidden pointer and 1 for
    // one drawn once.
    return static_cast<int>(std::count_if(packets.begin(), packets.end(),
                                          [&](const FGpuPacket& packet)
                                          {
                                              return packet.Vertices[0].X == x && packet.Vertices[0].Y == y &&
                                                     packet.Vertices[3].X == x + 8 &&
                                                     packet.Vertices[3].Y == y + 8;
                                          }));
}

// The digits the host's last draw list holds on the total's line, in order (the art's digit d lies at
// u 8 d, v 0).
std::vector<std::int32_t> TotalDigitsDrawn(FShopBench& bench)
{
    // Each digit is read back from its texels: the total 1205 has u 8, 16, 0 and 40, which gives
    // 1, 2, 0, 5. The list is empty when the total is not queued, and holds digits twice if it is
    // queued twice.
    std::vector<std::int32_t> digits;
    for (const FGpuPacket& packet : bench.Harness.Host().GetDrawList().Packets)
        if (packet.Code != 0 && packet.Vertices[0].Y == TotalY && packet.Vertices[0].V == 0)
            digits.push_back(packet.Vertices[0].U / 8);
    return digits;
}

bool InAnswerWait(const FTestShop& shop)
{
    // The message flag alone comes too early, as it is set when the lines appear. The No pointer
    // marks the wait itself, but only until Left moves the answer to Yes, so this finds the start
    // of a wait and not its whole length.
    return shop.MessageShown && shop.AnswerPointerShown[NoPointer];
}

// The frame whose step begins the question's Yes/No wait: a question without input reaches it at the
// same frame every time.
std::uint32_t AnswerWaitFrame()
{
    // A run of its own with no buttons held, on a fresh bench, so the caller's bench still starts
    // at frame 0.
    FShopBench bench;
    FOutcome outcome;
    FTestShop& shop = bench.Open([&](FTestShop& s) { return AskQuestion(s, PayMessage, outcome); });
    // Callers assert that the result is above 0, so a question that never gets to its wait fails
    // there and does not lead to presses at wrong frames.
    if (!bench.StepUntil([&] { return InAnswerWait(shop); }))
        return 0;
    // The step has already moved the index on: if the wait began in the step of frame N,
    // FrameIndex is now N + 1.
    return bench.Harness.FrameIndex() - 1;
}

// --- The answer pointers --------------------------------------------------------------------------------

TEST(ShopMessagesPointers, DrawsFourHalfSizePointersAllHidden)
{
    // Frame 264 gets texels and a place of its own, so that no other frame draws the same packet.
    FMenuPictureArt art(ShopTexts());
    FSheetPart part = MenuArtPart(48, 64, 16, 16);
    // The offset is halved along with the size: (6, 10) becomes (3, 5), and 16 x 16 becomes 8 x 8,
    // so the last corner is at (3 + 8, 5 + 8) = (11, 13) from the pointer's place.
    part.X = 6;
    part.Y = 10;
    PutMenuArtFrame(art.Data, 264, part);
    FShopBench bench;
    bench.Harness.Services.MenuData = &art.Data;
    FTestShop& shop = bench.Open({});
    // The shop starts in the wrong state on purpose, with every pointer shown and five packets in
    // list 1, so the checks prove that drawing hides them all and replaces old packets instead of
    // adding to them.
    shop.AnswerPointerShown.fill(true);
    shop.AnswerPointers[1].resize(5);
    shop.DrawAnswerPointers();

    EXPECT_TRUE(shop.AnswerPointersOn);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{}));
    for (std::size_t k = 0; k < 4; ++k)
    {
        // At half size the part is 8 x 8, (3, 5) from the pointer's place; its texels are not scaled.
        ASSERT_EQ(shop.AnswerPointers[k].size(), 1u) << k;
        const FGpuPacket& pointer = shop.AnswerPointers[k][0];
        EXPECT_EQ(pointer.Vertices[0].X, FTestShop::TestPointerX[k] + 3) << k;
        EXPECT_EQ(pointer.Vertices[0].Y, FTestShop::TestPointerY[k] + 5) << k;
        EXPECT_EQ(pointer.Vertices[3].X, FTestShop::TestPointerX[k] + 11) << k;
        EXPECT_EQ(pointer.Vertices[3].Y, FTestShop::TestPointerY[k] + 13) << k;
        EXPECT_EQ(pointer.Vertices[0].U, 48) << k;
        EXPECT_EQ(pointer.Vertices[0].V, 64) << k;
        // The texels keep the full 16 x 16 size: 48 + 16 = 64 across and 64 + 16 = 80 down.
        EXPECT_EQ(pointer.Vertices[3].U, 64) << k;
        EXPECT_EQ(pointer.Vertices[3].V, 80) << k;
    }
}

TEST(ShopMessagesPointers, PointersWithoutPlacesStayEmpty)
{
    struct FCase
    {
        std::size_t XCount;
        std::size_t YCount;
        std::size_t Drawn;
    };
    // A pointer needs both an X and a Y, so the shorter list decides: 4 X values with 2 Y values
    // draw pointers 0 and 1 only.
    const FCase cases[] = {{4, 2, 2}, {1, 4, 1}, {0, 0, 0}, {3, 3, 3}};
    for (const FCase& c : cases)
    {
        FShopBench bench;
        FTestShop& shop = bench.Open({});
        shop.AnswerPointers[3].resize(2); // left over from an earlier drawing
        // The spans are cut after Open and before drawing, which reads the places at that moment.
        shop.AnswerPointerX = std::span<const std::int32_t>(FTestShop::TestPointerX).first(c.XCount);
        shop.AnswerPointerY = std::span<const std::int32_t>(FTestShop::TestPointerY).first(c.YCount);
        shop.DrawAnswerPointers();
        EXPECT_TRUE(shop.AnswerPointersOn);
        // In every case list 3 has no place, so its two old packets must be gone even when the
        // other three pointers are drawn.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(shop.AnswerPointers[k].size(), k < c.Drawn ? 1u : 0u) << c.XCount << c.YCount << k;
    }
}

TEST(ShopMessagesPointers, NoMenuDataLeavesEveryListEmpty)
{
    FShopBench bench;
    bench.Harness.Services.MenuData = nullptr;
    FTestShop& shop = bench.Open({});
    // Old packets must be cleared even though there is nothing to draw in their place. The
    // pointers still count as switched on.
    shop.AnswerPointers[0].resize(3);
    shop.DrawAnswerPointers();
    EXPECT_TRUE(shop.AnswerPointersOn);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(shop.AnswerPointers[k].empty()) << k;
}

TEST(ShopMessagesPointers, HidePointersSwitchesThemOffAfterOneFrame)
{
    FShopBench bench;
    FOutcome outcome;
    FTestShop& shop = bench.Open([&](FTestShop& s) { return HidePointers(s, outcome); });
    // The flow switches the pointers on and then off within this one step, and then waits out a
    // frame, which is why it ends only in the next step.
    bench.Step();
    EXPECT_FALSE(shop.AnswerPointersOn);
    EXPECT_FALSE(outcome.Ended);
    bench.Step();
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.Waits, 1);
    EXPECT_FALSE(outcome.OnAfterHiding);
}

// --- The message ----------------------------------------------------------------------------------------

TEST(ShopMessagesMessage, OpensWindowFourAnimatedThenShowsThreeLines)
{
    FShopBench bench;
    FOutcome outcome;
    FTestShop& shop = bench.Open([&](FTestShop& s) { return ShowMessage(s, 140, 0, outcome); });
    bench.Step();

    // Window 4 grows open at (66, 70), the shop's message width by 64, through the zoom camera into
    // slot 4, without a left bar.
    const FMenuWindowOpening& opening = shop.WindowOpenings[MessageWindow];
    EXPECT_EQ(opening.X, 66);
    EXPECT_EQ(opening.Y, 70);
    EXPECT_EQ(opening.TargetWidth, FTestShop::TestMessageWidth);
    EXPECT_EQ(opening.TargetHeight, 64);
    EXPECT_TRUE(opening.UseZoomCamera);
    EXPECT_EQ(opening.Slot, 4);
    EXPECT_FALSE(opening.HasLeftBar);

    // The lines come in the frame after the window is fully open; the flow ends two frames later.
    int growing = 1;
    // The count starts at 1 because the step above already began the opening. The limit of 20
    // stops the loop if the window never finishes.
    while (!shop.WindowOpenings[MessageWindow].Done && growing < 20)
    {
        EXPECT_FALSE(shop.MessageShown) << growing;
        bench.Step();
        ++growing;
    }
    EXPECT_EQ(growing, 6);
    EXPECT_FALSE(shop.MessageShown);
    bench.Step();
    EXPECT_TRUE(shop.MessageShown);
    EXPECT_TRUE(shop.IsWindowShown(MessageWindow));
    EXPECT_FALSE(outcome.Ended);
    bench.Step();
    EXPECT_FALSE(outcome.Ended);
    bench.Step();
    ASSERT_TRUE(outcome.Ended);
    // Nine steps have run: six until the window is open, one for the lines and two more. The flow
    // began within the first, so eight ticks lie between its start and its end.
    EXPECT_EQ(outcome.Waits, 8);

    // Line k is message 140 + k at (80, 80 + 16 k), as wide as its text.
    for (std::size_t k = 0; k < 3; ++k)
    {
        const FMenuTextCell& cell = shop.MessageCells[k];
        const auto row = static_cast<std::int32_t>(80 + 16 * k);
        const std::int32_t width = MessageLineWidth(shop, static_cast<std::uint32_t>(140 + k));
        // Without this, a missing text would measure 0 and match an empty cell, and the width
        // check would pass without proving anything.
        EXPECT_GT(width, 0) << k;
        EXPECT_EQ(cell.Width, width) << k;
        EXPECT_EQ(ScreenCorner(cell.A, 0), (std::array<std::int32_t, 2>{80, row})) << k;
        EXPECT_EQ(ScreenCorner(cell.A, 3)[0], 80 + width) << k;
    }
}

TEST(ShopMessagesMessage, MessagesTheTextsLackShowEmptyLines)
{
    struct FCase
    {
        // The number has eight bits and the lines count on within them, so after 255 comes 0.
        // Message 143 reaches 145 with its third line, which is the first text not given.
        std::uint8_t Message;
        std::array<bool, 3> Given;
    };
    // Texts 0-144 are given.
    const FCase cases[] = {
        {143, {true, true, false}},
        {144, {true, false, false}},
        {152, {false, false, false}},
        {255, {false, true, true}}, // 255, then 0 and 1
    };
    for (const FCase& c : cases)
    {
        FShopBench bench;
        FOutcome outcome;
        FTestShop& shop = bench.Open([&](FTestShop& s) { return ShowMessage(s, c.Message, 0, outcome); });
        ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; })) << int{c.Message};
        EXPECT_TRUE(shop.MessageShown) << int{c.Message};
        for (std::size_t k = 0; k < 3; ++k)
        {
            const FMenuTextCell& cell = shop.MessageCells[k];
            // A line without text has zero width, yet its cell is still placed on its own row, so
            // a gap does not move the lines below it.
            EXPECT_EQ(cell.Width > 0, c.Given[k]) << int{c.Message} << " line " << k;
            EXPECT_EQ(ScreenCorner(cell.A, 0)[1], static_cast<std::int32_t>(80 + 16 * k))
                << int{c.Message} << " line " << k;
        }
    }
}

TEST(ShopMessagesMessage, TotalDrawnForTheQuestionComesUpWithTheMessage)
{
    struct FCase
    {
        std::uint8_t Before;
        std::uint8_t After;
    };
    // Only Drawn changes. A total that was hidden must not appear just because a message does.
    const FCase cases[] = {
        {ShopCostState::Drawn, ShopCostState::Shown},
        {ShopCostState::Hidden, ShopCostState::Hidden},
        {ShopCostState::Shown, ShopCostState::Shown},
    };
    for (const FCase& c : cases)
    {
        FShopBench bench;
        FOutcome outcome;
        // Texts 146 to 148 are not given, so this also shows that the total comes up even when all
        // three lines are empty.
        FTestShop& shop = bench.Open([&](FTestShop& s) { return ShowMessage(s, 146, c.Before, outcome); });
        // Still as drawn while the window grows.
        ASSERT_TRUE(bench.StepUntil([&] { return shop.WindowOpenings[MessageWindow].Done; }))
            << int{c.Before};
        EXPECT_EQ(shop.CostState, c.Before);
        bench.Step();
        EXPECT_TRUE(shop.MessageShown) << int{c.Before};
        EXPECT_EQ(shop.CostState, c.After) << int{c.Before};
    }
}

// --- Closing the message --------------------------------------------------------------------------------

TEST(ShopMessagesClose, ClosesWindowFourOnlyWhenShownAndAlwaysHidesTheTotal)
{
    struct FCase
    {
        bool WindowShown;
        std::uint8_t CostBefore;
    };
    const FCase cases[] = {
        {true, ShopCostState::Shown},
        {true, ShopCostState::Drawn},
        {false, ShopCostState::Shown},
        {false, ShopCostState::Drawn},
    };
    for (const FCase& c : cases)
    {
        FShopBench bench;
        FOutcome outcome;
        FTestShop& shop = bench.Open([&](FTestShop& s) { return CloseMessage(s, outcome); });
        // Opened by hand after Open and before the first step, so the flow finds the window
        // already there when it starts closing.
        if (c.WindowShown)
            shop.OpenWindow(MessageWindow, 66, 70, 188, 64, false, true, 4, false);
        // Set in every case, also without a window, to tell a flag cleared by the closing from one
        // that was simply never set.
        shop.MessageShown = true;
        shop.CostState = c.CostBefore;
        bench.Step();
        EXPECT_FALSE(shop.IsWindowShown(MessageWindow)) << c.WindowShown;
        // Without the window the message's flag is left as it is.
        EXPECT_EQ(shop.MessageShown, !c.WindowShown) << c.WindowShown;
        EXPECT_EQ(shop.CostState, ShopCostState::Hidden) << c.WindowShown << int{c.CostBefore};
        EXPECT_FALSE(outcome.Ended);
        bench.Step();
        ASSERT_TRUE(outcome.Ended);
        // The closing takes one frame whether or not there was a window to close.
        EXPECT_EQ(outcome.Waits, 1);
    }
}

// --- Questions ------------------------------------------------------------------------------------------

struct FPress
{
    // Added to the frame found by AnswerWaitFrame: with the wait beginning in frame W, an entry
    // {2, Circle} holds Circle in frame W + 2.
    std::uint32_t After; // frames after the one that begins the wait
    std::uint16_t Buttons;
};

struct FAnswerCase
{
    const char* Name;
    std::vector<FPress> Presses;
    bool Yes;
    bool Confirmed; // answered with Circle (sound 2)
};

TEST(ShopMessagesQuestion, AnswersFollowThePointer)
{
    const std::uint32_t waitFrame = AnswerWaitFrame();
    ASSERT_GT(waitFrame, 0u);
    // The answer starts at No. Circle takes the answer the pointer stands at, while Cross gives No
    // even after Left has moved it to Yes. Left and Right set an answer and do not toggle it, so a
    // second Left keeps Yes; Up, Down and Triangle neither move the pointer nor answer.
    const FAnswerCase cases[] = {
        {"Circle at once", {{0, Circle}}, false, true},
        {"Cross at once", {{0, Cross}}, false, false},
        {"Left, Circle", {{0, Left}, {2, Circle}}, true, true},
        {"Left, Right, Circle", {{0, Left}, {2, Right}, {4, Circle}}, false, true},
        {"Left, Cross", {{0, Left}, {2, Cross}}, false, false},
        {"Right, Circle", {{0, Right}, {2, Circle}}, false, true},
        {"Left, Left, Circle", {{0, Left}, {2, Left}, {4, Circle}}, true, true},
        {"Left, Up, Down, Triangle, Circle",
         {{0, Left}, {2, Up}, {4, Down}, {6, Triangle}, {8, Circle}},
         true,
         true},
        {"Up, Down, Circle", {{5, Up}, {9, Down}, {30, Circle}}, false, true},
    };
    for (const FAnswerCase& c : cases)
    {
        FShopBench bench;
        // The whole script is placed before the shop is opened. It hits the right frames because
        // this bench, like the one that measured the wait, counts from frame 0 and asks the same
        // question.
        for (const FPress& press : c.Presses)
            bench.Harness.Pad.Hold(waitFrame + press.After, 1, press.Buttons);
        FOutcome outcome;
        FTestShop& shop = bench.Open([&](FTestShop& s) { return AskQuestion(s, PayMessage, outcome); });
        ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; })) << c.Name;
        ASSERT_TRUE(outcome.Answer.has_value()) << c.Name;
        EXPECT_EQ(*outcome.Answer, c.Yes) << c.Name;
        // Both answers' pointers hidden; the pointers stay on until the flow switches them off.
        EXPECT_EQ(outcome.ShownAtAnswer, (std::array<bool, 4>{})) << c.Name;
        EXPECT_TRUE(outcome.OnAtAnswer) << c.Name;
        EXPECT_FALSE(outcome.OnAfterHiding) << c.Name;
        EXPECT_FALSE(shop.IsWindowShown(MessageWindow)) << c.Name;
        EXPECT_FALSE(shop.MessageShown) << c.Name;
        const std::vector<std::uint32_t> effects = bench.Effects();
        // Only the confirm sound is counted, so sounds the other buttons may play do not disturb
        // the check.
        EXPECT_EQ(std::count(effects.begin(), effects.end(), MenuSound::Confirm), c.Confirmed ? 1 : 0)
            << c.Name;
    }
}

TEST(ShopMessagesQuestion, CircleOnTheWaitsFirstFrameEndsAtItsFirstLook)
{
    const std::uint32_t waitFrame = AnswerWaitFrame();
    ASSERT_GT(waitFrame, 0u);
    FShopBench bench;
    bench.Harness.Pad.Hold(waitFrame, 1, Circle);
    FOutcome outcome;
    FTestShop& shop = bench.Open([&](FTestShop& s) { return AskQuestion(s, PayMessage, outcome); });
    // Stops with the index at waitFrame + 1, which means the frame holding Circle has been
    // stepped. The press has been read but not yet acted on, so the question still stands.
    while (bench.Harness.FrameIndex() <= waitFrame)
        bench.Step();
    EXPECT_TRUE(InAnswerWait(shop));
    // The next step takes the Circle: the answer is the one shown at the start, No; the closing's frame
    // follows.
    bench.Step();
    EXPECT_FALSE(shop.IsWindowShown(MessageWindow));
    EXPECT_FALSE(shop.AnswerPointerShown[NoPointer]);
    EXPECT_EQ(bench.Effects(), (std::vector<std::uint32_t>{MenuSound::Confirm}));
    EXPECT_FALSE(outcome.Ended);
    // Two steps are needed: in the first the closing ends and the flow takes the answer and starts
    // hiding the pointers, in the second that hiding ends.
    bench.Step();
    bench.Step();
    ASSERT_TRUE(outcome.Ended);
    EXPECT_EQ(outcome.Answer, std::optional<bool>(false));
}

TEST(ShopMessagesQuestion, PointersShowTheAnswerAtEachStep)
{
    FShopBench bench;
    FOutcome outcome;
    FTestShop& shop = bench.Open([&](FTestShop& s) { return AskQuestion(s, PayMessage, outcome); });
    bench.Step();
    // The pointers are drawn and on, but none is shown while the message comes up.
    EXPECT_TRUE(shop.AnswerPointersOn);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{}));
    ASSERT_TRUE(bench.StepUntil([&] { return InAnswerWait(shop); }));
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{false, false, false, true}));

    bench.Press(Left);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{false, false, true, false}));
    bench.Press(Left);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{false, false, true, false}));
    bench.Press(Right);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{false, false, false, true}));
    bench.Press(Left);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_TRUE(shop.MessageShown);

    bench.Press(Circle);
    // The question hides both pointers as soon as Circle is acted on, but they stay switched on:
    // the flow reaches StartHidePointers only after the closing's frame.
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{}));
    EXPECT_TRUE(shop.AnswerPointersOn);
    EXPECT_FALSE(shop.MessageShown);
    ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; }));
    EXPECT_EQ(outcome.Answer, std::optional<bool>(true));
    EXPECT_FALSE(shop.AnswerPointersOn);
}

TEST(ShopMessagesQuestion, DrawListHoldsTheShownAnswersPointer)
{
    FShopBench bench;
    FOutcome outcome;
    bench.Open([&](FTestShop& s) { return AskQuestion(s, PayMessage, outcome); });
    bench.Step();
    // The pointers are already switched on here, so an empty place proves that each pointer's own
    // shown flag also keeps it out of the draw list.
    EXPECT_EQ(PointersDrawnAt(bench, YesPointer), 0);
    EXPECT_EQ(PointersDrawnAt(bench, NoPointer), 0);
    ASSERT_TRUE(bench.StepUntil([&] { return InAnswerWait(*bench.Shop); }));
    // One more frame, so the draw list that is read belongs to a frame that lies wholly within the
    // wait.
    bench.Step();
    EXPECT_EQ(PointersDrawnAt(bench, YesPointer), 0);
    EXPECT_EQ(PointersDrawnAt(bench, NoPointer), 1);
    bench.Press(Left);
    EXPECT_EQ(PointersDrawnAt(bench, YesPointer), 1);
    EXPECT_EQ(PointersDrawnAt(bench, NoPointer), 0);
    bench.Press(Circle);
    EXPECT_EQ(PointersDrawnAt(bench, YesPointer), 0);
    EXPECT_EQ(PointersDrawnAt(bench, NoPointer), 0);
    // The gear shop's pointers 0 and 1 are never shown by a question.
    EXPECT_EQ(PointersDrawnAt(bench, 0), 0);
    EXPECT_EQ(PointersDrawnAt(bench, 1), 0);
}

TEST(ShopMessagesQuestion, TotalShowsWithTheMessageAndGoesWithIt)
{
    FShopBench bench;
    FOutcome outcome;
    FTestShop& shop = bench.Open(
        [&](FTestShop& s)
        {
            // Only the state is set and no number is drawn, as this test follows the state alone.
            // It is done before the flow is made, so the flow starts with it.
            s.CostState = ShopCostState::Drawn;
            return AskQuestion(s, PayMessage, outcome);
        });
    ASSERT_TRUE(bench.StepUntil([&] { return InAnswerWait(shop); }));
    EXPECT_EQ(shop.CostState, ShopCostState::Shown);
    bench.Press(Cross);
    EXPECT_EQ(shop.CostState, ShopCostState::Hidden);
    ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; }));
    EXPECT_EQ(outcome.Answer, std::optional<bool>(false));
    EXPECT_EQ(shop.CostState, ShopCostState::Hidden);
}

TEST(ShopMessagesQuestion, TotalDrawnBeforeTheQuestionIsDrawnOnlyWithTheMessageLines)
{
    FShopBench bench;
    FOutcome outcome;
    FTestShop& shop = bench.Open([&](FTestShop& s) { return AskToPay(s, outcome); });
    const std::vector<std::int32_t> total{1, 2, 0, 5};

    // While window 4 grows the total is drawn but not queued.
    int growing = 0;
    // The first step runs before the first look. Each pass stands for one frame without lines, so
    // six passes mean that the lines come up in the seventh step.
    for (bench.Step(); !shop.MessageShown && growing < 20; bench.Step())
    {
        EXPECT_TRUE(shop.IsWindowShown(MessageWindow)) << growing;
        EXPECT_EQ(shop.CostState, ShopCostState::Drawn) << growing;
        EXPECT_TRUE(TotalDigitsDrawn(bench).empty()) << growing;
        ++growing;
    }
    EXPECT_EQ(growing, 6);
    // The frame the lines come up holds the total, and so does every frame of the answer.
    ASSERT_TRUE(shop.MessageShown);
    EXPECT_EQ(TotalDigitsDrawn(bench), total);
    ASSERT_TRUE(bench.StepUntil([&] { return InAnswerWait(shop); }));
    EXPECT_EQ(TotalDigitsDrawn(bench), total);
    bench.Press(Left);
    EXPECT_EQ(TotalDigitsDrawn(bench), total);

    // The closing takes it away with the window, for good.
    bench.Press(Circle);
    EXPECT_FALSE(shop.IsWindowShown(MessageWindow));
    EXPECT_TRUE(TotalDigitsDrawn(bench).empty());
    ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; }));
    EXPECT_EQ(outcome.Answer, std::optional<bool>(true));
    // One frame beyond the end, to show that the total does not come back once the flow has gone
    // on.
    bench.Step();
    EXPECT_TRUE(TotalDigitsDrawn(bench).empty());
}

// --- Yes/No ---------------------------------------------------------------------------------------------

TEST(ShopMessagesYesNo, WithoutThePointersFlagLeftAndRightChangeNothing)
{
    FShopBench bench;
    FOutcome outcome;
    FTestShop& shop =
        bench.Open([&](FTestShop& s) { return WaitForAnswer(s, 1, 0, MenuInput::None, outcome); });
    // Lets the flow draw its pointers and enter the wait first; its drawing hides all four and
    // would undo a flag set earlier.
    bench.Step();
    // Each press finds the pointer it would hide shown and the one it would show hidden.
    shop.AnswerPointerShown[NoPointer] = true;
    bench.Press(Left);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{false, false, false, true}));
    shop.AnswerPointerShown[NoPointer] = false;
    shop.AnswerPointerShown[YesPointer] = true;
    bench.Press(Right);
    EXPECT_EQ(shop.AnswerPointerShown, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_FALSE(outcome.Ended);
    bench.Press(Circle);
    ASSERT_TRUE(outcome.Ended);
    // The Yes pointer is shown here, put there by the test, and still Circle gives No: without the
    // pointers flag the answer stays at its start value and is not read from what is shown.
    EXPECT_EQ(outcome.Answer, std::optional<bool>(false));
}

TEST(ShopMessagesYesNo, WithTheAskFlagWaitsForAnAnswerAsLongAsItTakes)
{
    FShopBench bench;
    // Both presses come long after the 59 frames that end a wait without the ask flag, so a time
    // limit applied by mistake would end this one with No.
    bench.Harness.Pad.Hold(300, 1, Left).Hold(302, 1, Circle);
    FOutcome outcome;
    bench.Open([&](FTestShop& s) { return WaitForAnswer(s, 1, 1, MenuInput::None, outcome); });
    ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; }, 400));
    EXPECT_EQ(outcome.Answer, std::optional<bool>(true));
    // The wait's first frame step runs in frame 0, so the Circle of frame 302 is seen after 303 waits.
    EXPECT_EQ(outcome.Waits, 303);
}

TEST(ShopMessagesYesNo, WithoutTheAskFlagTheMessageStandsUntilAnyInput)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t InputAtStart;
        // Optional because frame 0 is a real frame to press in, so 0 could not stand for "no
        // press".
        std::optional<std::uint32_t> PressFrame;
        std::uint16_t Buttons;
        // With no input the wait ends after 59 frames. A press in frame 57 ends it after 58, one
        // in frame 58 after 59, the same as no input at all, and one in frame 59 comes after the
        // end.
        int Waits;
        // True only for the Circle pressed in frame 10. A confirm code that is already there when
        // the wait starts plays no sound, and neither does a Circle that comes too late.
        bool Confirmed;
    };
    // The wait's first frame step runs in frame 0: an input held in frame F is seen after F + 1 waits.
    const FCase cases[] = {
        {"no input", MenuInput::None, std::nullopt, 0, 59, false},
        {"input when the wait starts", MenuInput::Right, std::nullopt, 0, 0, false},
        {"Circle when the wait starts", MenuInput::Confirm, std::nullopt, 0, 0, false},
        {"Right in frame 0", MenuInput::None, 0u, Right, 1, false},
        {"Up in frame 10", MenuInput::None, 10u, Up, 11, false},
        {"Circle in frame 10", MenuInput::None, 10u, Circle, 11, true},
        {"Cross in frame 57", MenuInput::None, 57u, Cross, 58, false},
        {"Down in frame 58", MenuInput::None, 58u, Down, 59, false},
        {"Circle in frame 59, too late", MenuInput::None, 59u, Circle, 59, false},
    };
    for (const FCase& c : cases)
    {
        FShopBench bench;
        if (c.PressFrame)
            bench.Harness.Pad.Hold(*c.PressFrame, 1, c.Buttons);
        FOutcome outcome;
        FTestShop& shop =
            bench.Open([&](FTestShop& s) { return WaitForAnswer(s, 0, 1, c.InputAtStart, outcome); });
        ASSERT_TRUE(bench.StepUntil([&] { return outcome.Ended; }, 100)) << c.Name;
        EXPECT_EQ(outcome.Waits, c.Waits) << c.Name;
        // Without the ask flag the input only dismisses the message: even Circle gives No.
        EXPECT_EQ(outcome.Answer, std::optional<bool>(false)) << c.Name;
        EXPECT_EQ(outcome.ShownAtAnswer, (std::array<bool, 4>{})) << c.Name;
        EXPECT_TRUE(shop.AnswerPointersOn) << c.Name;
        const std::vector<std::uint32_t> effects = bench.Effects();
        EXPECT_EQ(std::count(effects.begin(), effects.end(), MenuSound::Confirm), c.Confirmed ? 1 : 0)
            << c.Name;
    }
}

} // namespace
