#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Varnoth::Test;

// Game pad words.
constexpr std::uint16_t PadCircle = 0x0020;
constexpr std::uint16_t PadCross = 0x0040;
constexpr std::uint16_t PadUp = 0x1000;
constexpr std::uint16_t PadRight = 0x2000;
// In the command list Down lowers the entry number and Up raises it, because entry 0 lies at the
// bottom of the column.
constexpr std::uint16_t PadDown = 0x4000;

// Bounds the stepping loops and the runs, so a menu that does not end or does not become ready
// fails an assertion instead of hanging the test. It has to stay well above the frames an opening
// or a slide-out takes.
constexpr std::uint32_t FrameCap = 400;

using FLog = std::vector<std::string>;

// --- Stand-in flows ---------------------------------------------------------------------------------------

// Logs its name, then waits `frames` frames.
FMenuTask LoggedFlow(FMainMenu& menu, FLog* log, std::string name, int frames)
{
    // The name is a by-value parameter, so it lives in the coroutine's own frame and is still
    // valid whenever the body runs. A reference to the caller's string could be gone by then.
    log->push_back(name);
    // With 0 frames the flow ends without waiting. Tests that want the menu to stay inside a
    // prompt pass 1000, far more frames than they step.
    for (int k = 0; k < frames; ++k)
        co_await AwaitMenuFrame(menu);
}

// Makes a flow factory and not a flow: each call of the returned function starts a new coroutine
// with its own copy of the name. The log is held by reference, so it has to be alive on each frame
// in which the flow may write to it.
FMainMenuFlows::FFlow Logged(FLog& log, std::string name, int frames = 1)
{
    return [&log, name, frames](FMainMenu& menu) { return LoggedFlow(menu, &log, name, frames); };
}

// Mode 2's menu: logs the exit request it finds, shows the choices' layers and leaves with `exit`.
FMenuTask ModeTwoStandIn(FMainMenu& menu, FLog* log, std::uint8_t exit)
{
    log->push_back("mode two found exit " + std::to_string(GetResumeKind(menu.Services.GameState->State)));
    for (const std::size_t layer : {3u, 4u, 9u})
        menu.ShowLayer(layer);
    // At least one frame passes with the layers shown, so finding them hidden afterwards is the
    // work of the menu and not of this flow.
    co_await AwaitMenuFrame(menu);
    // Written as the flow's last act, so the value is in place when control returns to the menu
    // and it picks the check that follows.
    SetResumeKind(menu.Services.GameState->State, exit);
}

// Both arguments go into the log text, so a test checks the values the menu passed as well as the
// fact of the call: "disc change 0 0" is disc 0, force 0.
FMenuTask DiscChangeStandIn(FMainMenu& menu, FLog* log, std::int32_t disc, std::int32_t force)
{
    log->push_back("disc change " + std::to_string(disc) + " " + std::to_string(force));
    co_await AwaitMenuFrame(menu);
}

// Command 1 as a load: the game is loaded and the menu closes.
TMenuTask<std::uint8_t> LoadingCommand(FMainMenu& menu, FLog* log)
{
    log->push_back("load");
    co_await AwaitMenuFrame(menu);
    // The flag is set before the command returns. The result 0 lets the menu close, and the flag
    // is what makes that close differ from one made with the Cross: the panels stay and the disc
    // may be checked.
    menu.GameLoaded = 1;
    co_return 0;
}

TMenuTask<std::uint8_t> LoggedCommand(FMainMenu& menu, FLog* log, std::string name, std::uint8_t result)
{
    log->push_back(name);
    co_await AwaitMenuFrame(menu);
    co_return result;
}

// A party order screen that empties the drawn list (so that a redraw shows).
FMenuTask PartyOrderStandIn(FMainMenu& menu, FLog* log)
{
    log->push_back("party order");
    menu.ListLayers.Pictures.clear();
    co_await AwaitMenuFrame(menu);
}

// --- Stepping ---------------------------------------------------------------------------------------------

// Steps until mode 0's command list has drawn its entries (it reads input from then on).
bool StepUntilListReady(FMenuHarness& harness, const FMainMenu& menu)
{
    // Steps before it looks, so at least one frame always passes. An error, a menu that ended and
    // a spent frame cap all give false, which callers turn into a failed assertion.
    for (std::uint32_t n = 0; n < FrameCap; ++n)
    {
        const FMenuFrameRecord frame = harness.StepFrame();
        if (frame.Error || !frame.Running)
            return false;
        // 255 means that no entry has been drawn yet. An empty command list gets past this too, as
        // its cursor is drawn at 0.
        if (menu.DrawnCommand != 255)
            return true;
    }
    return false;
}

// Holds the buttons on the next frame and steps until the command list has acted on them; false when
// the menu ended.
bool Press(FMenuHarness& harness, std::uint16_t buttons)
{
    // The button is down for one frame only, so one call is one press: three calls with Up from
    // entry 0 end on entry 3. The hold starts at the harness's current frame index, the frame the
    // next step runs.
    harness.Pad.Hold(harness.FrameIndex(), 1, buttons);
    // The first step sees the button and the second lets the list act on it. With a single step
    // the tests would read the entry from before the move.
    for (int k = 0; k < 2; ++k)
    {
        const FMenuFrameRecord frame = harness.StepFrame();
        if (frame.Error || !frame.Running)
            return false;
    }
    return true;
}

// For presses after which the menu is expected to end by itself. Press would report such an end as
// a failure, whereas this gives back the whole run with its end, its error and its frames.
FMenuRunRecord PressAndRun(FMenuHarness& harness, std::uint16_t buttons)
{
    harness.Pad.Hold(harness.FrameIndex(), 1, buttons);
    return harness.Run(FrameCap);
}

// Looks through the effects recorded since the sound calls were last cleared, whenever they were
// played. A test that ties an effect to one press therefore clears the calls just before it.
bool HasEffect(const FMenuHarness& harness, std::uint32_t effect)
{
    const std::vector<std::uint32_t> effects = harness.Sound.Effects();
    return std::find(effects.begin(), effects.end(), effect) != effects.end();
}

// Gathers the three slots into one array, so a single comparison covers them and a failure prints
// them together. 255 stands for an empty slot.
std::array<std::uint8_t, 3> SlotMembers(const FMainMenu& menu)
{
    return {menu.SlotMember(0), menu.SlotMember(1), menu.SlotMember(2)};
}

// Holds 1 or 0 for each slot, not the gear's number. A slot without a member gives 0 as well.
std::array<std::uint8_t, 3> SlotGears(const FMainMenu& menu)
{
    return {menu.SlotHasGear(0), menu.SlotHasGear(1), menu.SlotHasGear(2)};
}

// Matches the exact top left corner and returns the first such image, or null when there is none.
// The pointer leads into the caller's vector, so the frame record that owns the uploads has to be
// kept while the image is read.
const FVramImage* FindUpload(const std::vector<FVramImage>& uploads, std::uint16_t x, std::uint16_t y)
{
    for (const FVramImage& image : uploads)
        if (image.X == x && image.Y == y)
            return &image;
    return nullptr;
}

// Characters 0, 1 and 2 in the slots as given, with the gears given (255 none).
std::vector<FTestMember> Members(const std::array<std::uint8_t, 3>& gears)
{
    std::vector<FTestMember> members;
    for (std::uint8_t c = 0; c < 3; ++c)
    {
        FTestMember member;
        member.Character = c;
        // The gears are indexed by character, not by slot. Members({0, 255, 255}) with the slots
        // {2, 255, 0} gives gear 0 to character 0, who stands in slot 2, so slot 2 is the one with
        // a gear.
        member.Gear = gears[c];
        member.Hp = 100;
        member.HpMax = 200;
        members.push_back(member);
    }
    return members;
}

// --- The mode dispatcher ----------------------------------------------------------------------------------

struct FPromptCase
{
    // The mode number the menu is opened with, and the one log entry that its run has to leave.
    std::uint8_t Kind;
    const char* Ran;
};

class MainMenuModesPrompts : public testing::TestWithParam<FPromptCase>
{
};

TEST_P(MainMenuModesPrompts, TheModesPromptRunsAndTheMenuCloses)
{
    const FPromptCase& c = GetParam();
    FMenuHarness harness;
    FLog log;
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{c.Kind},
                                   [&log](FMainMenu& m)
                                   {
                                       // All three flows write to the same log, so a wrong or an
                                       // additional prompt shows up in the comparison. Three
                                       // frames of waiting make the prompt's share of the frame
                                       // count below known.
                                       m.Flows.DiscSavePrompt = Logged(log, "disc save prompt", 3);
                                       m.Flows.SavePrompt = Logged(log, "save prompt", 3);
                                       m.Flows.ModeTwoMenu = Logged(log, "mode two");
                                   });
    const FMenuRunRecord run = harness.Run(FrameCap);
    ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
    EXPECT_EQ(log, FLog{c.Ran});
    EXPECT_FALSE(menu.DrawingOn);
    EXPECT_EQ(menu.BufferIndex, 0u);
    // The prompt's three frames and the close's own (two, one with drawing off, and up to an even one).
    EXPECT_GE(run.Frames.size(), 7u);
    EXPECT_LE(run.Frames.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Prompts, MainMenuModesPrompts,
                         testing::Values(FPromptCase{6, "disc save prompt"}, FPromptCase{16, "save prompt"}));

// The numbers lie next to the prompt modes 6 and 16 or far above them, up to the byte's largest
// value. Flows for the neighbouring modes are installed all the same, to show that none is picked
// as a fallback.
TEST(MainMenuModes, AModeWithoutAScreenStopsWithItsNumber)
{
    for (const std::uint8_t kind : {7, 15, 17, 128, 255})
    {
        // The cast matters for the trace text: a std::uint8_t is streamed as a character, which
        // would make the failing case unreadable.
        SCOPED_TRACE(static_cast<int>(kind));
        FMenuHarness harness;
        FLog log;
        OpenMainMenu(harness, FMenuRequest{kind},
                     [&log](FMainMenu& m)
                     {
                         m.Flows.DiscSavePrompt = Logged(log, "disc save prompt");
                         m.Flows.SavePrompt = Logged(log, "save prompt");
                         m.Flows.ModeTwoMenu = Logged(log, "mode two");
                         m.Flows.Disc2Choice = Logged(log, "disc 2 choice");
                         // Answers yes, so that a menu that went on past the unknown mode would
                         // also run the disc 2 choice and leave an entry in the log.
                         m.Flows.NeedsDisc2Choice = [](const FMainMenu&) { return true; };
                     });
        const FMenuRunRecord run = harness.Run(FrameCap);
        ASSERT_EQ(run.End, EMenuRunEnd::Error);
        // std::to_string promotes the byte to int, so kind 7 gives the text "7" and 255 gives
        // "255".
        EXPECT_EQ(run.Error, "the Menu's mode " + std::to_string(kind) + " is not built yet");
        // The menu stops on its first step, nothing of any screen run.
        EXPECT_EQ(run.Frames.size(), 1u);
        EXPECT_TRUE(log.empty());
    }
}

TEST(MainMenuModes, AModeWhoseScreenIsNotBuiltYetStopsWithItsNumber)
{
    for (const std::uint8_t kind : {2, 6, 16})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        FMenuHarness harness;
        // A value other than 0 is stored first, because mode 2 clears the request when it does run
        // its menu. Finding 1 afterwards shows that the error came before that clearing.
        SetResumeKind(harness.Record.State, 1);
        // No callback is passed, so the flows for these modes stay unset. That ends in the same
        // error text as a mode number that has no screen at all.
        OpenMainMenu(harness, FMenuRequest{kind});
        const FMenuRunRecord run = harness.Run(FrameCap);
        ASSERT_EQ(run.End, EMenuRunEnd::Error);
        EXPECT_EQ(run.Error, "the Menu's mode " + std::to_string(kind) + " is not built yet");
        // The exit request is left alone when mode 2 has no screen.
        EXPECT_EQ(GetResumeKind(harness.Record.State), 1);
    }
}

struct FModeTwoCase
{
    std::uint8_t Exit;
    FLog Expected;
};

class MainMenuModesModeTwo : public testing::TestWithParam<FModeTwoCase>
{
};

TEST_P(MainMenuModesModeTwo, TheExitRequestChoosesTheCheckThatFollows)
{
    const FModeTwoCase& c = GetParam();
    FMenuHarness harness;
    // Left from an earlier menu: mode 2 starts from no request.
    SetResumeKind(harness.Record.State, 1);
    // The 1 stored above should never reach the log. Every expected list starts with "mode two
    // found exit 0", so the menu has to reset the request before its mode 2 flow runs.
    FLog log;
    FMainMenu& menu = OpenMainMenu(
        harness, FMenuRequest{2},
        [&log, exit = c.Exit](FMainMenu& m)
        {
            // The exit value is captured by copy and passed on as a coroutine parameter, while the
            // log goes as a pointer. Nothing in the running flow then depends on the lifetime of
            // this lambda.
            m.Flows.ModeTwoMenu = [&log, exit](FMainMenu& mm) { return ModeTwoStandIn(mm, &log, exit); };
            m.Flows.DiscChange = [&log](FMainMenu& mm, std::int32_t disc, std::int32_t force)
            { return DiscChangeStandIn(mm, &log, disc, force); };
            m.Flows.DiscCheck = Logged(log, "disc check");
        });
    const FMenuRunRecord run = harness.Run(FrameCap);
    ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
    EXPECT_EQ(log, c.Expected);
    // Holds for all four exit requests, so the entry does not depend on which check followed.
    EXPECT_EQ(menu.ChosenCommand, 1);
    for (const std::size_t layer : {3u, 4u, 9u})
        EXPECT_FALSE(menu.IsLayerShown(layer)) << layer;
}

INSTANTIATE_TEST_SUITE_P(ExitRequests, MainMenuModesModeTwo,
                         testing::Values(FModeTwoCase{0, {"mode two found exit 0", "disc change 0 0"}},
                                         FModeTwoCase{1, {"mode two found exit 0"}},
                                         FModeTwoCase{2, {"mode two found exit 0", "disc check"}},
                                         FModeTwoCase{3, {"mode two found exit 0"}}));

TEST(MainMenuModes, ModeTwoWithoutItsChecksGoesStraightToTheClose)
{
    for (const std::uint8_t exit : {0, 2})
    {
        SCOPED_TRACE(static_cast<int>(exit));
        FMenuHarness harness;
        FLog log;
        OpenMainMenu(harness, FMenuRequest{2},
                     [&log, exit](FMainMenu& m) {
                         m.Flows.ModeTwoMenu = [&log, exit](FMainMenu& mm)
                         { return ModeTwoStandIn(mm, &log, exit); };
                     });
        const FMenuRunRecord run = harness.Run(FrameCap);
        ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
        EXPECT_EQ(log, FLog{"mode two found exit 0"});
    }
}

TEST(MainMenuModes, TheDisc2ChoiceFollowsTheModeWhenItIsNeeded)
{
    for (const bool needed : {false, true})
    {
        SCOPED_TRACE(needed);
        FMenuHarness harness;
        FLog log;
        FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{16},
                                       [&log, needed](FMainMenu& m)
                                       {
                                           m.Flows.SavePrompt = Logged(log, "save prompt");
                                           m.Flows.Disc2Choice = Logged(log, "disc 2 choice");
                                           // The query is a plain function that answers at once.
                                           // Its log entry fixes the moment of the question
                                           // between the end of the prompt and the optional
                                           // choice.
                                           m.Flows.NeedsDisc2Choice = [&log, needed](const FMainMenu& mm)
                                           {
                                               // Asked once the prompt is over, with drawing still on.
                                               log.push_back(mm.DrawingOn ? "asked, drawing" : "asked");
                                               return needed;
                                           };
                                       });
        const FMenuRunRecord run = harness.Run(FrameCap);
        ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
        // The question is asked in both cases, and only the answer decides on the third entry. A
        // menu that ran the choice without asking would fail here, and so would one that asked too
        // early.
        FLog expected{"save prompt", "asked, drawing"};
        if (needed)
            expected.push_back("disc 2 choice");
        EXPECT_EQ(log, expected);
        EXPECT_FALSE(menu.DrawingOn);
    }
}

TEST(MainMenuModes, PrepareMenuSetsUpTheScreenBeforeTheMode)
{
    FMenuHarness harness;
    FLog log;
    // Starts as true, the opposite of the value expected, so the later check also proves that the
    // set-up callback really ran and wrote to it.
    bool drawingDuringSetUp = true;
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{16},
                                   [&](FMainMenu& m)
                                   {
                                       // The prompt outlasts the test. After a single step the
                                       // menu is still inside it, with drawing and sound on and
                                       // the set-up's results unchanged by any close.
                                       m.Flows.SavePrompt = Logged(log, "save prompt", 1000);
                                       m.Flows.InitSaveLoad = [&](FMainMenu& mm)
                                       {
                                           log.push_back("init save load");
                                           drawingDuringSetUp = mm.DrawingOn;
                                       };
                                   });
    const FMenuFrameRecord first = harness.StepFrame();
    ASSERT_TRUE(first.Running) << first.Error.value_or("");
    // Both entries come from the very first step: the save and load set-up runs to its end before
    // the mode's flow starts.
    EXPECT_EQ(log, (FLog{"init save load", "save prompt"}));
    EXPECT_FALSE(drawingDuringSetUp);
    EXPECT_TRUE(menu.DrawingOn);
    EXPECT_TRUE(menu.SoundOn);

    // The font's 32 colours at (0, 465), and the text planes' palette at (0, 448): the fixture's program
    // is not the first one, so its entry 1 is white and the rest clear.
    const FVramImage* font = FindUpload(first.Uploads, 0, 465);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Width, 32);
    EXPECT_EQ(font->Height, 1);
    EXPECT_EQ(font->Tag, MenuImageTag::TextLines);
    const std::array<std::uint16_t, 32> colours = MenuFixtureFontColours();
    // Units holds one 16-bit value for each column and row, here 32 x 1, so it can be compared
    // directly with the list of colours.
    EXPECT_EQ(font->Units, std::vector<std::uint16_t>(colours.begin(), colours.end()));
    const FVramImage* planes = FindUpload(first.Uploads, 0, 448);
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->Width, 16);
    EXPECT_EQ(planes->Height, 1);
    std::vector<std::uint16_t> expectedPlanes(16, 0);
    // 0x7FFF has all fifteen colour bits set, which is white. The other fifteen entries stay 0.
    expectedPlanes[1] = 0x7FFF;
    EXPECT_EQ(planes->Units, expectedPlanes);

    // The header: its four cells laid out from the main tables' texts, and its draw-mode packet.
    const FGpuPacket expectedHeader = MakeDrawModePacket(5);
    // The packet is compared field by field with one built by the same function from the argument
    // 5, so the test does not spell out the packed words.
    EXPECT_EQ(menu.HeaderPacket.Code, expectedHeader.Code);
    EXPECT_EQ(menu.HeaderPacket.DrawMode, expectedHeader.DrawMode);
    EXPECT_EQ(menu.HeaderPacket.TextureWindow, expectedHeader.TextureWindow);
    EXPECT_NE(menu.HeaderCells[0].ImageSize, 0);
    EXPECT_FALSE(menu.IsLayerShown(3));
    EXPECT_FALSE(menu.IsLayerShown(4));
}

TEST(MainMenuModes, TheFirstMenuProgramShowsTheTextPlanesInTheFontsColours)
{
    TResult<FMenuData> loaded = FMenuDataFixture().Load();
    ASSERT_TRUE(loaded.HasValue());
    // The data is moved out of the load result and changed before the menu opens. It is declared
    // before the harness, which keeps only a pointer to it, so it is destroyed after the harness.
    FMenuData data = std::move(*loaded);
    data.IsMenuProgramA = true;
    FMenuHarness harness;
    harness.Services.MenuData = &data;
    FLog log;
    OpenMainMenu(harness, FMenuRequest{16},
                 [&](FMainMenu& m) { m.Flows.SavePrompt = Logged(log, "save prompt", 1000); });
    const FMenuFrameRecord first = harness.StepFrame();
    const FVramImage* planes = FindUpload(first.Uploads, 0, 448);
    ASSERT_NE(planes, nullptr);
    // The palette holds 16 colours and the font has 32, so the first half is the one expected
    // here.
    EXPECT_EQ(planes->Units,
              std::vector<std::uint16_t>(data.FontColours.begin(), data.FontColours.begin() + 16));
}

// --- The party's display slots ----------------------------------------------------------------------------

TEST(MainMenuPartySlots, TwoMembersAroundAnEmptySlot)
{
    // Member 2 has no gear, member 0 pilots gear 0.
    FMenuHarness harness(Members({0, 255, 255}), {2, 255, 0});
    FLog log;
    FMainMenu& menu =
        OpenMainMenu(harness, FMenuRequest{16},
                     [&](FMainMenu& m) { m.Flows.SavePrompt = Logged(log, "save prompt", 1000); });
    const FMenuFrameRecord first = harness.StepFrame();
    ASSERT_TRUE(first.Running);
    EXPECT_EQ(SlotMembers(menu), (std::array<std::uint8_t, 3>{2, 255, 0}));
    // Slot 0 holds member 2, who has no gear, slot 1 is empty, and slot 2 holds member 0 with gear
    // 0. Gear number 0 counts as a gear, since 255 is the value for none.
    EXPECT_EQ(SlotGears(menu), (std::array<std::uint8_t, 3>{0, 0, 1}));
    EXPECT_EQ(menu.SlotOrder, (std::array<std::uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(menu.FilledSlotCount, 2);
    EXPECT_EQ(menu.GearSlotCount, 1);
    EXPECT_EQ(menu.ChosenSlot, 0);
    // Availability follows the characters and not the slots. Character 1 stands in no slot and is
    // still marked available.
    std::array<std::uint8_t, 16> available{};
    available[0] = available[1] = available[2] = 1;
    EXPECT_EQ(menu.MemberAvailable, available);

    // Each shown member's face: its palette and its picture.
    const auto faces =
        std::count_if(first.Uploads.begin(), first.Uploads.end(),
                      [](const FVramImage& image) { return image.Tag == MenuImageTag::Faces; });
    // Two shown members with two uploads each make four. The empty slot adds none.
    EXPECT_EQ(faces, 4);
}

TEST(MainMenuPartySlots, AMemberClearInEitherMaskIsNotShown)
{
    for (const bool maskA : {true, false})
    {
        SCOPED_TRACE(maskA);
        FMenuHarness harness(Members({0, 1, 2}), {2, 255, 0});
        // Member 2 is bit 2 of a mask, 0x0004. Each pass clears that bit in one mask and leaves it
        // set in the other, so the member is shown only when both masks have it.
        FGameState& state = harness.Record.State;
        if (maskA)
            SetMemberMaskA(state, static_cast<std::uint16_t>(GetMemberMaskA(state) & ~0x0004u));
        else
            SetMemberMaskB(state, static_cast<std::uint16_t>(GetMemberMaskB(state) & ~0x0004u));
        FLog log;
        FMainMenu& menu =
            OpenMainMenu(harness, FMenuRequest{16},
                         [&](FMainMenu& m) { m.Flows.SavePrompt = Logged(log, "save prompt", 1000); });
        harness.StepFrame();
        // The slot byte still names member 2, but the slot counts as empty. The filled count falls
        // to 1, and the chosen slot moves on to slot 2, the first one that is filled.
        EXPECT_EQ(SlotMembers(menu), (std::array<std::uint8_t, 3>{255, 255, 0}));
        EXPECT_EQ(menu.MemberAvailable[2], 0);
        EXPECT_EQ(menu.FilledSlotCount, 1);
        EXPECT_EQ(menu.GearSlotCount, 1);
        EXPECT_EQ(menu.ChosenSlot, 2);
    }
}

TEST(MainMenuPartySlots, SlotBytesThatNameNoAvailableCharacterStayEmpty)
{
    // The gear list makes character 1 a pilot of gear 4. Slot bytes 20 and 12 are both refused,
    // for different reasons, so only slot 2 is filled and it is the one with a gear.
    FMenuHarness harness(Members({255, 4, 255}), {20, 12, 1});
    FGameState& state = harness.Record.State;
    // Characters 11-15 are never available, whatever the masks say; 20 names no character.
    SetMemberMaskA(state, 0xFFFF);
    SetMemberMaskB(state, 0xFFFF);
    FLog log;
    FMainMenu& menu =
        OpenMainMenu(harness, FMenuRequest{16},
                     [&](FMainMenu& m) { m.Flows.SavePrompt = Logged(log, "save prompt", 1000); });
    harness.StepFrame();
    EXPECT_EQ(SlotMembers(menu), (std::array<std::uint8_t, 3>{255, 255, 1}));
    EXPECT_EQ(SlotGears(menu), (std::array<std::uint8_t, 3>{0, 0, 1}));
    // With every mask bit set, the limit of eleven characters is all that is left to hold entries
    // 11 to 15 at 0.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(menu.MemberAvailable[i], i < 11 ? 1 : 0) << i;
    EXPECT_EQ(menu.FilledSlotCount, 1);
    EXPECT_EQ(menu.ChosenSlot, 2);
}

TEST(MainMenuPartySlots, TheStoredPartyOrderCountsOnlyWithTheOption)
{
    for (const std::uint8_t option : {0, 1})
    {
        SCOPED_TRACE(static_cast<int>(option));
        FMenuHarness harness(Members({0, 255, 255}), {2, 255, 0});
        // Count is 2, so the third entry is not part of the order. Its 0 would name member 0 a
        // second time, but the expected last slot is 255.
        harness.Record.PartyOrder.Members = {0, 2, 0};
        harness.Record.PartyOrder.Count = 2;
        harness.Services.PartyOrderOption = option;
        FLog log;
        FMainMenu& menu =
            OpenMainMenu(harness, FMenuRequest{16},
                         [&](FMainMenu& m) { m.Flows.SavePrompt = Logged(log, "save prompt", 1000); });
        harness.StepFrame();
        if (option != 0)
        {
            // Member 0 (slot 2) first, member 2 (slot 0) next, the empty slot last.
            EXPECT_EQ(menu.SlotOrder, (std::array<std::uint8_t, 3>{2, 0, 255}));
            EXPECT_EQ(SlotMembers(menu), (std::array<std::uint8_t, 3>{0, 2, 255}));
            EXPECT_EQ(SlotGears(menu), (std::array<std::uint8_t, 3>{1, 0, 0}));
        }
        else
        {
            EXPECT_EQ(menu.SlotOrder, (std::array<std::uint8_t, 3>{0, 1, 2}));
            EXPECT_EQ(SlotMembers(menu), (std::array<std::uint8_t, 3>{2, 255, 0}));
        }
        // The counts are the same with and without the option, because reordering moves members
        // between the display slots and does not add or drop any. Slot 0 is filled in both orders,
        // so it is the chosen one.
        EXPECT_EQ(menu.FilledSlotCount, 2);
        EXPECT_EQ(menu.GearSlotCount, 1);
        EXPECT_EQ(menu.ChosenSlot, 0);
    }
}

TEST(MainMenuPartySlots, AnEmptyPartyLeavesTheChosenSlotAlone)
{
    FMenuHarness harness(Members({0, 1, 2}), {255, 255, 255});
    FLog log;
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{16},
                                   [&](FMainMenu& m)
                                   {
                                       m.Flows.SavePrompt = Logged(log, "save prompt", 1000);
                                       // Set beforehand to something other than the default
                                       // outcome. With no filled slot to choose, the set-up must
                                       // leave this 2 as it found it.
                                       m.ChosenSlot = 2;
                                   });
    harness.StepFrame();
    EXPECT_EQ(SlotMembers(menu), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(menu.FilledSlotCount, 0);
    EXPECT_EQ(menu.GearSlotCount, 0);
    EXPECT_EQ(menu.ChosenSlot, 2);
}

TEST(MainMenuPartySlots, SettingUpAgainCountsTheSlotsAfresh)
{
    FMenuHarness harness(Members({0, 1, 255}), {0, 1, 2});
    FLog log;
    FMainMenu& menu =
        OpenMainMenu(harness, FMenuRequest{16},
                     [&](FMainMenu& m) { m.Flows.SavePrompt = Logged(log, "save prompt", 1000); });
    harness.StepFrame();
    EXPECT_EQ(menu.FilledSlotCount, 3);
    EXPECT_EQ(menu.GearSlotCount, 2);
    // Called a second time on slots that are already set up. Counters that were not reset first
    // would give 6 and 4 here instead of 3 and 2.
    menu.SetUpPartySlots();
    EXPECT_EQ(menu.FilledSlotCount, 3);
    EXPECT_EQ(menu.GearSlotCount, 2);
}

// --- Mode 0's command list --------------------------------------------------------------------------------

struct FStartCase
{
    // The entry stored in the save's header byte, the request's argument, and the entry the list
    // has to open on. Argument 0 uses the stored entry. With argument 1 and a stored 5 the list
    // opens on 1.
    std::uint8_t Remembered;
    std::uint8_t ArgumentA;
    std::int32_t Expected;
};

class MainMenuModeZeroStart : public testing::TestWithParam<FStartCase>
{
};

TEST_P(MainMenuModeZeroStart, TheListStartsOnTheRememberedEntry)
{
    const FStartCase& c = GetParam();
    FMenuHarness harness;
    // The byte has to be in the state before the menu opens, because the starting entry is chosen
    // during the opening.
    SetHeaderByte(harness.Record.State, c.Remembered);
    FMenuRequest request;
    request.ArgumentA = c.ArgumentA;
    FMainMenu& menu = OpenMainMenu(harness, request);
    // The list holds the seven commands and the Options command.
    ASSERT_EQ(menu.CommandList.size(), 8u);
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    // Both are checked: ChosenCommand is the cursor's entry, and DrawnCommand is the entry the
    // screen was last drawn for. They agree once a move has been drawn.
    EXPECT_EQ(menu.ChosenCommand, c.Expected);
    EXPECT_EQ(menu.DrawnCommand, c.Expected);
    // The highlight bar on the entry's text, none for the Options command.
    for (std::int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(menu.IsLayerShown(static_cast<std::size_t>(12 + k)), k == c.Expected && k != 7) << k;
}

INSTANTIATE_TEST_SUITE_P(Cursors, MainMenuModeZeroStart,
                         testing::Values(FStartCase{5, 0, 5}, FStartCase{5, 1, 1}, FStartCase{0, 0, 0},
                                         FStartCase{7, 0, 7},
                                         // Past the list's last entry (a save's byte): entry 0.
                                         FStartCase{8, 0, 0}, FStartCase{200, 0, 0}, FStartCase{255, 0, 0}));

struct FMoveCase
{
    // Whether the Options command is in the list, which decides its length and so the entry that
    // Down reaches from 0: 7 in a list of eight, 6 in a list of seven.
    bool WithOptions;
    std::uint8_t Remembered;
    std::uint16_t Button;
    std::int32_t Expected;
};

class MainMenuModeZeroMoves : public testing::TestWithParam<FMoveCase>
{
};

TEST_P(MainMenuModeZeroMoves, DownLowersAndUpRaisesTheEntryAroundTheEnds)
{
    const FMoveCase& c = GetParam();
    FMenuHarness harness;
    // Without an options service the menu leaves the Options command out. The service is taken
    // away before opening, because the list is built then.
    if (!c.WithOptions)
        harness.Services.OptionsService = nullptr;
    SetHeaderByte(harness.Record.State, c.Remembered);
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{});
    ASSERT_EQ(menu.CommandList.size(), c.WithOptions ? 8u : 7u);
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    // Confirms the starting point first, so that a wrong start is not reported as a wrong move.
    ASSERT_EQ(menu.ChosenCommand, c.Remembered);
    ASSERT_TRUE(Press(harness, c.Button));
    EXPECT_EQ(menu.ChosenCommand, c.Expected);
    EXPECT_EQ(menu.DrawnCommand, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Moves, MainMenuModeZeroMoves,
                         testing::Values(FMoveCase{true, 0, PadDown, 7}, FMoveCase{true, 7, PadUp, 0},
                                         FMoveCase{false, 0, PadDown, 6}, FMoveCase{false, 6, PadUp, 0},
                                         FMoveCase{true, 3, PadDown, 2}, FMoveCase{true, 3, PadUp, 4}));

struct FRememberCase
{
    // Closing is the entry the cursor stands on when the Cross is pressed, and Expected is the
    // header byte after the close. The two differ where the close must not store the entry.
    std::uint8_t Remembered;
    std::uint8_t ArgumentA;
    std::vector<std::uint16_t> Presses;
    std::int32_t Closing;
    std::uint8_t Expected;
};

class MainMenuModeZeroRemember : public testing::TestWithParam<FRememberCase>
{
};

TEST_P(MainMenuModeZeroRemember, TheCloseRemembersEntriesBelowTheOptionsCommand)
{
    const FRememberCase& c = GetParam();
    FMenuHarness harness;
    SetHeaderByte(harness.Record.State, c.Remembered);
    FMenuRequest request;
    request.ArgumentA = c.ArgumentA;
    FMainMenu& menu = OpenMainMenu(harness, request);
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    for (const std::uint16_t button : c.Presses)
        ASSERT_TRUE(Press(harness, button));
    // For a stored 4, three presses of Up lead to 5, 6 and 7, and entry 7 is not stored, so the
    // byte stays 4. For a stored 5 opened with argument 1, two presses lead from 1 to 3 and the
    // byte stays 5.
    ASSERT_EQ(menu.ChosenCommand, c.Closing);
    const FMenuRunRecord run = PressAndRun(harness, PadCross);
    ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
    EXPECT_EQ(GetHeaderByte(harness.Record.State), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Closes, MainMenuModeZeroRemember,
                         testing::Values(FRememberCase{0, 0, {PadUp, PadUp, PadUp}, 3, 3},
                                         // Entry 7 (the Options command) is not remembered.
                                         FRememberCase{4, 0, {PadUp, PadUp, PadUp}, 7, 4},
                                         FRememberCase{0, 0, {PadDown}, 7, 0},
                                         // Opened with an argument, the cursor is not the player's own.
                                         FRememberCase{5, 1, {PadUp, PadUp}, 3, 5},
                                         // A byte past the list is mended by the next close.
                                         FRememberCase{200, 0, {}, 0, 0}));

// What one step after the Cross looked like.
struct FClosingStep
{
    // Taken after each step, the one on which the menu ends included. PanelShown follows layer 0
    // only, as one sign for the panels.
    bool Running;
    bool PanelShown;
    bool DrawingOn;
    std::uint32_t BufferIndex;
};

TEST(MainMenuModeZero, CrossClosesThroughTheSlideOutAndEndsOnAnEvenFrame)
{
    // The Cross on two frames of different parity: both runs end with buffer 0.
    std::vector<std::size_t> drawingOffSteps;
    // One extra frame before the Cross shifts the whole close by one. Between the two passes the
    // moment drawing goes off then falls on both buffer indices.
    for (const std::uint32_t delay : {0u, 1u})
    {
        SCOPED_TRACE(delay);
        FMenuHarness harness;
        FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{});
        ASSERT_TRUE(StepUntilListReady(harness, menu));
        // The opening: its sound, the list drawn, the panels in with the money and the play time.
        EXPECT_EQ(harness.Sound.Effects().front(), 94u);
        EXPECT_TRUE(HasEffect(harness, 93));
        EXPECT_TRUE(menu.IsLayerShown(0) && menu.IsLayerShown(1) && menu.IsLayerShown(2));
        EXPECT_TRUE(menu.IsLayerShown(5));
        EXPECT_TRUE(menu.IsLayerShown(6));
        EXPECT_TRUE(menu.IsLayerShown(9));
        EXPECT_TRUE(menu.IsLayerShown(3) && menu.IsLayerShown(4));

        for (std::uint32_t k = 0; k < delay; ++k)
            harness.StepFrame();
        // The steps are taken by hand here and not with PressAndRun, because the order of the
        // events inside the close is what is being checked.
        harness.Pad.Hold(harness.FrameIndex(), 1, PadCross);
        std::vector<FClosingStep> steps;
        for (std::uint32_t n = 0; n < FrameCap; ++n)
        {
            const FMenuFrameRecord frame = harness.StepFrame();
            ASSERT_FALSE(frame.Error) << *frame.Error;
            // Recorded before the check for the end, so the last sample describes the finished
            // menu and its buffer index.
            steps.push_back({frame.Running, menu.IsLayerShown(0), menu.DrawingOn, menu.BufferIndex});
            if (!frame.Running)
                break;
        }
        ASSERT_FALSE(steps.back().Running);
        // The Cross frame and the list's reaction, the slide-out's frames with the panels still shown, then
        // the panels gone for the close's frames.
        const auto firstHidden =
            std::find_if(steps.begin(), steps.end(), [](const FClosingStep& s) { return !s.PanelShown; });
        ASSERT_NE(firstHidden, steps.end());
        EXPECT_GE(firstHidden - steps.begin(), 20);
        // Once hidden, the panels have to stay hidden. One frame in which they came back would
        // pass a check of the last step alone.
        EXPECT_TRUE(
            std::all_of(firstHidden, steps.end(), [](const FClosingStep& s) { return !s.PanelShown; }));
        // The slide's last frame and two more with drawing on, then drawing off for one frame and as many
        // more as bring the buffer back to 0.
        const auto firstOff =
            std::find_if(steps.begin(), steps.end(), [](const FClosingStep& s) { return !s.DrawingOn; });
        ASSERT_NE(firstOff, steps.end());
        EXPECT_EQ(firstOff - firstHidden, 3);
        const std::size_t offSteps = static_cast<std::size_t>(steps.end() - firstOff);
        // The expected length is derived from the buffer index at the first step with drawing off:
        // three steps when it is 1, two when it is 0. In both cases the last step has buffer 0.
        EXPECT_EQ(offSteps, firstOff->BufferIndex == 1 ? 3u : 2u);
        drawingOffSteps.push_back(offSteps);
        EXPECT_EQ(steps.back().BufferIndex, 0u);
        EXPECT_FALSE(menu.IsLayerShown(5));
        EXPECT_FALSE(menu.IsLayerShown(6));
        EXPECT_FALSE(menu.IsLayerShown(3));
        EXPECT_TRUE(harness.Host().IsFinished());
        EXPECT_TRUE(HasEffect(harness, 3));
    }
    ASSERT_EQ(drawingOffSteps.size(), 2u);
    // One pass must have given two steps and the other three. If they were equal, the delay would
    // not have changed the parity and half of the rule would be untested.
    EXPECT_NE(drawingOffSteps[0], drawingOffSteps[1]);
}

TEST(MainMenuModeZero, TheGearCommandWithoutAnyGearIsRefused)
{
    FMenuHarness harness(Members({255, 255, 255}), {0, 1, 2});
    // Puts the cursor on entry 2 at the opening, so the test needs no moves to reach the command.
    SetHeaderByte(harness.Record.State, 2);
    FLog log;
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{},
                                   [&](FMainMenu& m) {
                                       m.Flows.Commands[2] = [&log](FMainMenu& mm)
                                       { return LoggedCommand(mm, &log, "gear screen", 1); };
                                   });
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    ASSERT_EQ(menu.GearSlotCount, 0);
    // Drops the sounds of the opening, so that effect 4 can only come from the Circle below.
    harness.Sound.Calls.clear();
    ASSERT_TRUE(Press(harness, PadCircle));
    EXPECT_TRUE(HasEffect(harness, 4));
    // Still in the list, on the same entry, not dimmed.
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(harness.StepFrame().Running);
    EXPECT_EQ(menu.ChosenCommand, 2);
    EXPECT_FALSE(menu.ListLayers.Dimmed);
    EXPECT_TRUE(menu.IsLayerShown(4));
    EXPECT_TRUE(log.empty());
}

// Command 2 as a screen that records how it found the list and keeps the menu open.
TMenuTask<std::uint8_t> GearScreenStandIn(FMainMenu& menu, FLog* log)
{
    // Collects into one string what the list looked like when the command began. Anything that
    // should have been hidden adds a word, so the single text "gear screen, dimmed" checks the
    // dimming, the cursor and the bars together.
    bool barShown = false;
    // The eight layers from 12 to 19 are the highlight bars, one place for each entry. All of them
    // are looked at, so a bar left on another entry would be noticed too.
    for (std::size_t layer = 12; layer < 20; ++layer)
        barShown = barShown || menu.IsLayerShown(layer);
    log->push_back(std::string("gear screen") + (menu.ListLayers.Dimmed ? ", dimmed" : "") +
                   (menu.IsLayerShown(3) || menu.IsLayerShown(4) ? ", cursor" : "") +
                   (barShown ? ", bar" : ""));
    co_await AwaitMenuFrame(menu);
    // Any result but the closing 0 would do for the list's author of this flow; 1 is the value
    // used here, and the test then expects the menu to go on running.
    co_return 1;
}

TEST(MainMenuModeZero, ConfirmingACommandDimsTheListAndRunsIt)
{
    FMenuHarness harness;
    SetHeaderByte(harness.Record.State, 2);
    FLog log;
    FMainMenu& menu =
        OpenMainMenu(harness, FMenuRequest{},
                     [&](FMainMenu& m) {
                         m.Flows.Commands[2] = [&log](FMainMenu& mm) { return GearScreenStandIn(mm, &log); };
                     });
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    ASSERT_GT(menu.GearSlotCount, 0);
    // Layer 14 is the bar of entry 2, 12 + 2. It has to be on before the press, or finding it
    // hidden later would prove nothing.
    ASSERT_TRUE(menu.IsLayerShown(14));
    ASSERT_TRUE(Press(harness, PadCircle));
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(harness.StepFrame().Running);
    // The screen found the list dimmed, its cursor and highlight bar hidden; the menu stayed open.
    EXPECT_EQ(log, FLog{"gear screen, dimmed"});
    EXPECT_FALSE(HasEffect(harness, 4));
    EXPECT_EQ(menu.ChosenCommand, 2);
}

TEST(MainMenuModeZero, WithoutAGameStateTheModesRunAndClose)
{
    for (const std::uint8_t kind : {0, 2})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        FMenuHarness harness;
        // The services must be changed before the menu opens, because it reads them from its first
        // step on.
        harness.Services.GameState = nullptr;
        FLog log;
        FMainMenu& menu =
            OpenMainMenu(harness, FMenuRequest{kind},
                         [&](FMainMenu& m)
                         {
                             m.Flows.ModeTwoMenu = Logged(log, "mode two");
                             m.Flows.DiscChange = [&log](FMainMenu& mm, std::int32_t disc, std::int32_t force)
                             { return DiscChangeStandIn(mm, &log, disc, force); };
                         });
        // Mode 0 waits for the player and needs the Cross to end. Mode 2 ends by itself with its
        // flows.
        if (kind == 0)
        {
            ASSERT_TRUE(StepUntilListReady(harness, menu));
            EXPECT_EQ(menu.ChosenCommand, 0);
            harness.Pad.Hold(harness.FrameIndex(), 1, PadCross);
        }
        const FMenuRunRecord run = harness.Run(FrameCap);
        ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
        EXPECT_EQ(SlotMembers(menu), (std::array<std::uint8_t, 3>{255, 255, 255}));
        EXPECT_EQ(log, kind == 2 ? (FLog{"mode two", "disc change 0 0"}) : FLog{});
    }
}

TEST(MainMenuModeZero, AnEmptyCommandListKeepsItsCursorOnZero)
{
    FMenuHarness harness;
    SetHeaderByte(harness.Record.State, 3);
    // The list is emptied in the callback, before the first step, and the menu does not fill it
    // again. The stored entry 3 then lies past the end and the cursor falls back to 0.
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{}, [](FMainMenu& m) { m.CommandList.clear(); });
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    EXPECT_EQ(menu.ChosenCommand, 0);
    // Wrapping round in a list of no entries is the edge case: a remainder by the size would
    // divide by zero, and 0 - 1 would leave the list.
    for (const std::uint16_t button : {PadDown, PadUp, PadDown})
    {
        ASSERT_TRUE(Press(harness, button));
        EXPECT_EQ(menu.ChosenCommand, 0);
    }
    harness.Sound.Calls.clear();
    ASSERT_TRUE(Press(harness, PadCircle));
    EXPECT_TRUE(HasEffect(harness, 4));
    EXPECT_FALSE(menu.ListLayers.Dimmed);
    const FMenuRunRecord run = PressAndRun(harness, PadCross);
    ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
    // The close stores the cursor's 0 over the 3 from the start, as 0 is below the Options
    // command's entry.
    EXPECT_EQ(GetHeaderByte(harness.Record.State), 0);
}

struct FPartyOrderCase
{
    // Three things have to hold for the screen to run: the option is not 0, a query is installed,
    // and the query says yes. Each of the last three cases takes away one of them.
    std::uint8_t Option;
    std::optional<bool> CanReorder; // none: no query
    bool Runs;
};

class MainMenuModeZeroPartyOrder : public testing::TestWithParam<FPartyOrderCase>
{
};

TEST_P(MainMenuModeZeroPartyOrder, RightOpensThePartyOrderWhenItIsAllowed)
{
    const FPartyOrderCase& c = GetParam();
    FMenuHarness harness;
    harness.Services.PartyOrderOption = c.Option;
    FLog log;
    FMainMenu& menu = OpenMainMenu(
        harness, FMenuRequest{},
        [&](FMainMenu& m)
        {
            m.Flows.PartyOrder = [&log](FMainMenu& mm) { return PartyOrderStandIn(mm, &log); };
            // For the case without a value the query is left unset, which the menu has to take as
            // a no and not call.
            if (c.CanReorder)
                m.Flows.CanReorderParty = [can = *c.CanReorder](const FMainMenu&) { return can; };
        });
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    ASSERT_TRUE(Press(harness, PadRight));
    ASSERT_TRUE(harness.StepFrame().Running);
    EXPECT_EQ(log, c.Runs ? FLog{"party order"} : FLog{});
    // After the party order the list is drawn again.
    EXPECT_FALSE(menu.ListLayers.Pictures.empty());
    EXPECT_EQ(menu.DrawnCommand, menu.ChosenCommand);
}

INSTANTIATE_TEST_SUITE_P(Options, MainMenuModeZeroPartyOrder,
                         testing::Values(FPartyOrderCase{1, true, true}, FPartyOrderCase{0, true, false},
                                         FPartyOrderCase{1, false, false},
                                         FPartyOrderCase{1, std::nullopt, false}));

TEST(MainMenuModeZero, AfterALoadThePanelsStayAndTheOtherDiscIsChecked)
{
    for (const std::uint8_t discIndex : {0, 1})
    {
        SCOPED_TRACE(static_cast<int>(discIndex));
        FMenuHarness harness;
        // The disc index in the state counts from 0 and this number from 1. Index 0 therefore
        // agrees with disc 1 and no check follows, while index 1 belongs to the other disc and
        // calls for one.
        harness.Services.DiscNumber = 1;
        SetHeaderByte(harness.Record.State, 1);
        FLog log;
        FMainMenu& menu =
            OpenMainMenu(harness, FMenuRequest{},
                         [&](FMainMenu& m)
                         {
                             m.Flows.Commands[1] = [&log](FMainMenu& mm) { return LoadingCommand(mm, &log); };
                             m.Flows.DiscCheck = Logged(log, "disc check");
                         });
        // The state is changed only after the list is ready, in place of what a real load would
        // write, so the opening has still seen the old game.
        ASSERT_TRUE(StepUntilListReady(harness, menu));
        // The loaded game was saved on disc index `discIndex`.
        harness.Record.State.Record()[StateLayout::Word6617] = discIndex;
        const FMenuRunRecord run = PressAndRun(harness, PadCircle);
        ASSERT_EQ(run.End, EMenuRunEnd::Finished) << run.Error;
        EXPECT_EQ(log, discIndex == 0 ? FLog{"load"} : (FLog{"load", "disc check"}));
        // No slide-out: the panels are as the load left them; money and play time are hidden.
        EXPECT_TRUE(menu.IsLayerShown(0));
        EXPECT_FALSE(menu.IsLayerShown(5));
        EXPECT_FALSE(menu.IsLayerShown(6));
        // Entry 1 was both the stored and the confirmed one, so the byte is the same after a close
        // that follows a load.
        EXPECT_EQ(GetHeaderByte(harness.Record.State), 1);
    }
}

// --- The name strips --------------------------------------------------------------------------------------

// Writes the ASCII name into name record n of the game state, ended by a 0.
void WriteName(FGameState& state, std::uint32_t n, std::string_view name)
{
    const FMutableByteSpan record = state.Record();
    // Records lie NameBytes apart, so the encoded name with its closing 0 has to fit into that
    // many bytes or it would run into the next record. A character with a prefix takes two of
    // them.
    std::size_t at = StateLayout::Names + StateLayout::NameBytes * n;
    for (const char character : name)
    {
        const FEncodedCharacter encoded = EncodeAsciiCharacter(character);
        // A fatal assertion leaves only the function it stands in. The test that called this goes
        // on, with the failure recorded and the name cut short.
        ASSERT_TRUE(encoded.Valid);
        if (encoded.Prefix != 0)
            record[at++] = encoded.Prefix;
        record[at++] = encoded.Code;
    }
    // For an empty name this is the one byte written, and it makes the record count as holding no
    // name.
    record[at] = 0;
}

// Whether any texel of the image has a bit in the plane (bit pair) set.
bool PlaneHasText(const FVramImage& image, std::int32_t plane)
{
    // A 16-bit unit holds four texels of 4 bits, and each texel carries plane 0 in its lower two
    // bits and plane 1 in its upper two. For texel 1 and plane 1 the shift is 4 + 2 = 6, so the
    // unit 0x0040 has text in plane 1 and none in plane 0.
    for (const std::uint16_t unit : image.Units)
        for (std::int32_t texel = 0; texel < 4; ++texel)
            if (((unit >> (4 * texel + 2 * plane)) & 3u) != 0)
                return true;
    return false;
}

// A menu stepped once (mode 16 with a waiting prompt), its uploads recorded by the test's own observer.
struct FStripBench
{
    // The menu's callback captures this object and the menu is given a pointer to Uploads, so a
    // bench has to stay where it was built once it has been opened.
    FMenuHarness Harness;
    FLog Log;
    FRecordingVramObserver Uploads;
    FMainMenu* Menu = nullptr;

    explicit FStripBench(std::vector<FTestMember> members = Members({0, 1, 2}),
                         std::array<std::uint8_t, 3> slots = {0, 1, 2})
        : Harness(members, slots)
    {
        Harness.Services.Font = &MenuPictureFont();
    }

    FMainMenu& Open()
    {
        Menu = &OpenMainMenu(Harness, FMenuRequest{16},
                             [this](FMainMenu& m) { m.Flows.SavePrompt = Logged(Log, "save prompt", 1000); });
        Harness.StepFrame();
        // Entry e of the strip tables at (10 e, 13 e).
        for (std::size_t e = 0; e < 9; ++e)
        {
            // The tables are overwritten after the first step, so the values in use are these and
            // not any from the opening. Different steps in x and y let a test tell from the
            // position alone which entry was used.
            Menu->Layout.NameStripX[e] = static_cast<std::int32_t>(10 * e);
            Menu->Layout.NameStripY[e] = static_cast<std::int32_t>(13 * e);
        }
        // Attached last, so the uploads of the opening are not in the record. Tests can count the
        // strips from zero.
        Menu->VramObserver = &Uploads;
        return *Menu;
    }
};

TEST(MainMenuNameStrips, APlaceNamesItsEntryOfTheStripTables)
{
    struct FCase
    {
        // The place passed to the call, the two table words stored for its entry, and the upload
        // position, or nothing when no upload may happen. The position is x 384 plus the first
        // word, and y is the second word.
        std::int32_t Place;
        std::int32_t WordX;
        std::int32_t WordY;
        std::optional<std::array<std::uint16_t, 2>> Expected;
    };
    const FCase cases[] = {
        {0, 0, 0, std::array<std::uint16_t, 2>{384, 0}},
        {3, 16, 200, std::array<std::uint16_t, 2>{400, 200}},
        {17, 24, 26, std::array<std::uint16_t, 2>{408, 26}},
        // Only the low 16 bits count: -16 and 0x10005 give 368 and 5.
        {4, -16, 0x10005, std::array<std::uint16_t, 2>{368, 5}},
        // Past the nine entries, or before them: nothing is placed.
        {18, 0, 0, std::nullopt},
        {-1, 0, 0, std::nullopt},
        {-2, 0, 0, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Place);
        FStripBench bench;
        FMainMenu& menu = bench.Open();
        // The test for a negative place is needed beside the division: -1 / 2 is 0 in C++, so -1
        // would otherwise pass for a place of entry 0. Place 17 gives entry 8, the last one, and
        // 18 gives 9, which is past the table.
        if (c.Place >= 0 && c.Place / 2 < 9)
        {
            menu.Layout.NameStripX[static_cast<std::size_t>(c.Place / 2)] = c.WordX;
            menu.Layout.NameStripY[static_cast<std::size_t>(c.Place / 2)] = c.WordY;
        }
        // Places 2e and 2e + 1 share entry e, so place 3 with the words 16 and 200 is drawn at
        // (400, 200).
        menu.DrawNameStrip(0, c.Place);
        if (!c.Expected)
        {
            EXPECT_TRUE(bench.Uploads.Uploads.empty());
            continue;
        }
        ASSERT_EQ(bench.Uploads.Uploads.size(), 1u);
        const FVramImage& image = bench.Uploads.Uploads.front();
        EXPECT_EQ(image.X, (*c.Expected)[0]);
        EXPECT_EQ(image.Y, (*c.Expected)[1]);
        EXPECT_EQ(image.Width, 40);
        EXPECT_EQ(image.Height, 13);
        EXPECT_EQ(image.Tag, MenuImageTag::TextLines);
    }
}

TEST(MainMenuNameStrips, AStripHoldsTheEvenNameInPlaneZeroAndTheOddOneInPlaneOne)
{
    struct FCase
    {
        // The name asked for, and whether text must be found in plane 0 and in plane 1. Names go
        // in pairs of an even and the following odd number, so asking for 4 or for 5 gives the
        // same strip.
        std::uint8_t Name;
        bool Even;
        bool Odd;
    };
    // Record 4 holds a name and record 5 none; records 6 and 7 both hold names.
    for (const FCase& c : {FCase{4, true, false}, FCase{5, true, false}, FCase{6, true, true},
                           FCase{7, true, true}, FCase{255, false, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.Name));
        FStripBench bench;
        WriteName(bench.Harness.Record.State, 4, "Abel");
        WriteName(bench.Harness.Record.State, 5, "");
        WriteName(bench.Harness.Record.State, 6, "Cid");
        WriteName(bench.Harness.Record.State, 7, "Dora");
        FMainMenu& menu = bench.Open();
        // A strip drawn before must not show through.
        menu.DrawNameStrip(6, 2);
        // Removes the upload of the first strip, whose names fill both planes. What remains to be
        // checked is the second strip, drawn at the same place.
        bench.Uploads.Uploads.clear();
        menu.DrawNameStrip(c.Name, 2);
        // Name 255 has no text in either plane but must still upload a strip, since that is what
        // wipes the older one.
        ASSERT_EQ(bench.Uploads.Uploads.size(), 1u);
        const FVramImage& image = bench.Uploads.Uploads.front();
        EXPECT_EQ(PlaneHasText(image, 0), c.Even);
        EXPECT_EQ(PlaneHasText(image, 1), c.Odd);
    }
}

TEST(MainMenuNameStrips, EachShownSlotGetsItsNameAndItsGearsName)
{
    // Slot 1 empty; member 2 pilots gear 3 (name 14), member 0 no gear.
    FStripBench bench(Members({255, 1, 3}), {0, 255, 2});
    WriteName(bench.Harness.Record.State, 0, "Abel");
    WriteName(bench.Harness.Record.State, 2, "Cid");
    WriteName(bench.Harness.Record.State, 14, "Rex");
    FMainMenu& menu = bench.Open();
    menu.DrawSlotNames();
    const std::vector<FVramImage>& uploads = bench.Uploads.Uploads;
    // Two strips for each shown slot, the member's and the gear's. The gear's strip is uploaded
    // even when there is no gear, while the empty slot 1 uploads nothing.
    ASSERT_EQ(uploads.size(), 4u);
    // Slot 0: places 0 and 6 (entries 0 and 3); slot 2: places 4 and 10 (entries 2 and 5).
    const std::array<std::size_t, 4> entries{0, 3, 2, 5};
    // The order counts: slot by slot, with the member's strip before the gear's. Slot s uses place
    // 2s for the name and 2s + 6 for the gear, so slot 2 has places 4 and 10.
    for (std::size_t k = 0; k < uploads.size(); ++k)
    {
        EXPECT_EQ(uploads[k].X, 384 + 10 * entries[k]) << k;
        EXPECT_EQ(uploads[k].Y, 13 * entries[k]) << k;
    }
    EXPECT_TRUE(PlaneHasText(uploads[0], 0));  // name 0
    EXPECT_FALSE(PlaneHasText(uploads[1], 0)); // no gear: an empty strip
    EXPECT_FALSE(PlaneHasText(uploads[1], 1));
    EXPECT_TRUE(PlaneHasText(uploads[2], 0)); // name 2
    EXPECT_TRUE(PlaneHasText(uploads[3], 0)); // gear 3's name 14
}

TEST(MainMenuNameStrips, AGearBytePastTheGearsNamesNoName)
{
    // Gear byte 250 would wrap round to name 5, a character's; byte 30 to name 41, past the gears' names.
    for (const std::uint8_t gear : {250, 30})
    {
        SCOPED_TRACE(static_cast<int>(gear));
        FStripBench bench(Members({gear, 1, 2}), {0, 255, 255});
        // Gear g has name 11 + g: 250 gives 261, which is 5 in a byte, and 30 gives 41. The even
        // neighbours 4 and 40 are filled as well, so a wrongly drawn pair would show in both
        // planes.
        WriteName(bench.Harness.Record.State, 4, "Abel");
        WriteName(bench.Harness.Record.State, 5, "Bo");
        WriteName(bench.Harness.Record.State, 40, "Xy");
        WriteName(bench.Harness.Record.State, 41, "Zed");
        FMainMenu& menu = bench.Open();
        menu.DrawSlotNames();
        ASSERT_EQ(bench.Uploads.Uploads.size(), 2u);
        // The first upload is the member's own strip and the second is the gear's, which has to be
        // there but empty.
        const FVramImage& gearStrip = bench.Uploads.Uploads[1];
        EXPECT_FALSE(PlaneHasText(gearStrip, 0));
        EXPECT_FALSE(PlaneHasText(gearStrip, 1));
    }
}

// --- The picture ------------------------------------------------------------------------------------------
//
// The picture art (MenuPictureArt.h: digits, cursor, windows, text planes) and a page of this test's own at
// VRAM (640, 256), palette row 493 unless said: the panel's outline (200 x 52 at v 0, clear inside,
// palette row 490), the command pictures (16 x 16 at u 16k, v 52; their highlighted frames share the
// texels with a brighter palette, row 494), the captions (8 x 8 at u 128 + 8k, v 52), the money mark
// (u 200, v 0) and the play time's separator (u 208, v 0). Entry k's row lies at y 176 - 22k, entry 0 at
// the bottom. The panel frames 331-333 are the places the members' faces are loaded to: 8-bit 48 x 48
// parts at v 68 (u 0 and 48, place 1's picture lying 12 units right of its frame's place) and v 116, their
// palettes in rows 500-502.

constexpr std::uint16_t PicturePageX = 640;
constexpr std::uint16_t PicturePageY = 256;
constexpr std::int32_t PicturePageTexels = 256;
// The lowest row of art, the pictures and captions, starts at v 52 and is 16 high, which makes 68.
// The faces begin right below, at v 68, and are not part of this image.
constexpr std::int32_t PicturePageRows = 68;
constexpr std::int16_t PanelClutRow = 490;
constexpr std::int16_t MarkClutRow = 493;
constexpr std::int16_t HighlightClutRow = 494;
constexpr std::int16_t FaceClutRow = 500;
constexpr std::int32_t PicturePanelWidth = 200;
constexpr std::int32_t PicturePanelHeight = 52;
constexpr std::int32_t PanelOutlineFrame = 140;
constexpr std::int32_t CommandPictureFirst = 100;
constexpr std::int32_t CommandCaptionFirst = 130;
// The distance from a picture's frame to its highlighted one: entry 3 has frames 103 and 116. The
// eight highlighted frames, 113 to 120, stay clear of the captions from 130.
constexpr std::int32_t HighlightStep = 13;

// Packs three values of 0 to 31 into 15 bits with red lowest. The shifts bind tighter than the
// ors, so Rgb(31, 31, 31) is 0x7FFF. A value above 31 would spill into the next colour.
constexpr std::uint16_t Rgb(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    return static_cast<std::uint16_t>(r | g << 5 | b << 10);
}

// Entry 0 is at 176, entry 3 at 110 and entry 7 at 22. Both the frames and the layout words are
// derived from this, so the rows can be moved in one place.
std::int32_t EntryRow(std::int32_t k)
{
    return 176 - 22 * k;
}

// 3 x 5 glyphs: the digits, then the money mark (10) and the separator (11), a row of three bits each.
constexpr std::array<std::array<std::uint8_t, 5>, 12> SmallGlyphRows{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
    {2, 7, 6, 3, 2},
    {0, 2, 0, 2, 0},
}};

// The x and y at the end shift the part from the point its frame is drawn at and may be negative.
// They are taken as 32-bit values so that callers can pass plain differences, and are narrowed
// here.
FSheetPart PicturePart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height,
                       std::int16_t clutRow, std::int32_t x = 0, std::int32_t y = 0)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.X = static_cast<std::int16_t>(x);
    part.Y = static_cast<std::int16_t>(y);
    part.ClutX = 0;
    part.ClutY = clutRow;
    part.PageX = static_cast<std::int16_t>(PicturePageX);
    part.PageY = static_cast<std::int16_t>(PicturePageY);
    return part;
}

// The art's menu data with this picture's frames, images and font colours.
struct FModeZeroArt
{
    FMenuPictureArt Art;

    FModeZeroArt()
    {
        FMenuData& data = Art.Data;
        FMenuArtTexels page(PicturePageX, PicturePageY, PicturePageTexels, PicturePageRows);
        // Leaves a border two texels wide and the inside at 0. The outline is drawn over the
        // member's face, which shows through the clear part.
        for (std::int32_t v = 0; v < PicturePanelHeight; ++v)
            for (std::int32_t u = 0; u < PicturePanelWidth; ++u)
                if (u < 2 || v < 2 || u >= PicturePanelWidth - 2 || v >= PicturePanelHeight - 2)
                    page.Set(u, v, 1);
        for (std::int32_t k = 0; k < 8; ++k)
        {
            // A rounded box with the entry's digit, and a small square caption.
            for (std::int32_t v = 0; v < 16; ++v)
                for (std::int32_t u = 0; u < 16; ++u)
                {
                    // The four corner texels stay clear, which rounds the box. Its edge has value
                    // 1, its inside 2, the digit 3 and the caption 4, the entries filled in the
                    // two palettes below.
                    const bool corner = (u == 0 || u == 15) && (v == 0 || v == 15);
                    if (!corner)
                        page.Set(16 * k + u, 52 + v, u == 0 || v == 0 || u == 15 || v == 15 ? 1 : 2);
                }
            page.Glyph(SmallGlyphRows[static_cast<std::size_t>(k)], 16 * k + 5, 52 + 3, 2, 3, false);
            for (std::int32_t v = 1; v < 7; ++v)
                for (std::int32_t u = 1; u < 7; ++u)
                    page.Set(128 + 8 * k + u, 52 + v, 4);
        }
        page.Glyph(SmallGlyphRows[10], 200 + 2, 1, 1, 3, false);
        page.Glyph(SmallGlyphRows[11], 208 + 2, 1, 1, 3, false);
        data.Images.push_back(page.ToImage());

        data.Images.push_back(MenuArtPalette(0, static_cast<std::uint16_t>(PanelClutRow),
                                             {0, Rgb(28, 28, 28), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        data.Images.push_back(MenuArtPalette(0, static_cast<std::uint16_t>(MarkClutRow),
                                             {0, Rgb(6, 10, 20), Rgb(10, 14, 26), Rgb(31, 31, 31),
                                              Rgb(31, 24, 6), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // Only entries 1 and 2 differ from the palette before it, the box's edge and inside. The
        // digit keeps its white, so a highlighted picture differs just in the colour of its box.
        data.Images.push_back(MenuArtPalette(0, static_cast<std::uint16_t>(HighlightClutRow),
                                             {0, Rgb(31, 28, 8), Rgb(20, 16, 4), Rgb(31, 31, 31),
                                              Rgb(31, 24, 6), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

        // Two faces side by side and the third under the first, at 68 + 48 = 116, so the three 48
        // x 48 parts do not overlap.
        const std::array<std::array<std::int16_t, 2>, 3> facePlaces{{{0, 68}, {48, 68}, {0, 116}}};
        for (std::int16_t slot = 0; slot < 3; ++slot)
        {
            FSheetPart face = PicturePart(facePlaces[static_cast<std::size_t>(slot)][0],
                                          facePlaces[static_cast<std::size_t>(slot)][1], 48, 48,
                                          static_cast<std::int16_t>(FaceClutRow + slot));
            face.Depth = 1;
            PutMenuArtFrame(data, 331 + slot, face);
        }
        PutMenuArtFrame(data, PanelOutlineFrame,
                        PicturePart(0, 0, static_cast<std::int16_t>(PicturePanelWidth),
                                    static_cast<std::int16_t>(PicturePanelHeight), PanelClutRow));
        PutMenuArtFrame(data, 16, PicturePart(200, 0, 8, 8, MarkClutRow));
        PutMenuArtFrame(data, 238, PicturePart(208, 0, 8, 8, MarkClutRow));
        // Choice frames are drawn from (160, 150) and carry their own places.
        for (std::int32_t k = 0; k < 8; ++k)
        {
            // The drawing point is taken off again, so each part lands at a fixed screen place.
            // For entry 3 the row is 110 and the picture's offset is (-144, -41), which from (160,
            // 150) gives (16, 109). Its caption lands at (34, 113).
            const std::int32_t row = EntryRow(k);
            const auto u = static_cast<std::int16_t>(16 * k);
            PutMenuArtFrame(data, CommandPictureFirst + k,
                            PicturePart(u, 52, 16, 16, MarkClutRow, 16 - 160, row - 1 - 150));
            PutMenuArtFrame(data, CommandPictureFirst + HighlightStep + k,
                            PicturePart(u, 52, 16, 16, HighlightClutRow, 16 - 160, row - 1 - 150));
            PutMenuArtFrame(data, CommandCaptionFirst + k,
                            PicturePart(static_cast<std::int16_t>(128 + 8 * k), 52, 8, 8, MarkClutRow,
                                        34 - 160, row + 3 - 150));
        }
        // The cursor point lies 34 rows below the text bar's top: the arrow is drawn from 35 rows above it.
        FSheetPart cursor = MenuArtPart(0, 16, 16, 16);
        // The layout puts the cursor point at the entry's row + 34, so the arrow's top is at the
        // row - 1, level with the entry's picture: 144 - 35 = 109 for entry 3.
        cursor.Y = -35;
        PutMenuArtFrame(data, 264, cursor);

        // The font's colours are the text planes' (plane 0 from 0, plane 1 from 16): value 1 white, 2 a
        // shadow, 3 white.
        constexpr std::array<std::uint16_t, 4> values{MenuArtColour::Clear, MenuArtColour::White,
                                                      MenuArtColour::Shadow, MenuArtColour::White};
        // A texel value i carries plane 0 in its low two bits and plane 1 in its high two. The
        // first 16 colours look at the low pair and the next 16 at the high pair. For i = 6,
        // binary 0110, plane 0 has value 2, the shadow, and plane 1 has value 1, white.
        for (std::size_t i = 0; i < 16; ++i)
        {
            data.FontColours[i] = values[i & 3];
            data.FontColours[16 + i] = values[(i >> 2) & 3];
        }
    }
};

// The layout words the picture's art is drawn for.
void LayOutForPicture(FMainMenu& menu)
{
    FMainMenuLayout& layout = menu.Layout;
    // The list already holds the menu's own entries when this runs, so it is emptied before the
    // picture's eight are added.
    menu.CommandList.clear();
    for (std::int32_t k = 0; k < 8; ++k)
    {
        menu.CommandList.push_back({CommandPictureFirst + k, CommandCaptionFirst + k});
        layout.ChoiceX[static_cast<std::size_t>(k)] = 0;
        // The 34 matches the cursor frame's offset of -35, so the two have to be changed together.
        layout.ChoiceY[static_cast<std::size_t>(k)] = EntryRow(k) + 34;
        layout.CommandTexts[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(10 + k);
    }
    layout.ChoiceX[11] = 0;
    // Place 11 gets the same point as entry 7, 22 + 34 = 56.
    layout.ChoiceY[11] = EntryRow(7) + 34;
    layout.CommandHighlightX.fill(22);
    // The face at the panel's corner, the outline over it, the name and the numbers right of the face.
    layout.PanelFrames.fill(0xFFFF);
    layout.PanelFrames[0] = PanelOutlineFrame;
    layout.PanelFrameX[0] = 0;
    layout.PanelFrameY[0] = 0;
    layout.PanelNumbers = {{{64, 20}, {96, 20}, {72, 34}, {96, 34}, {136, 34}, {172, 6}}};
    layout.PanelNameOffset = {56, 4};
    for (std::size_t e = 0; e < 9; ++e)
    {
        layout.NameStripX[e] = 0;
        // A strip is 13 rows high, so steps of 13 stack the nine of them without overlap.
        layout.NameStripY[e] = static_cast<std::int32_t>(13 * e);
    }
}

TEST(MainMenuModesPicture, ModeZerosOpenedCommandListWithPanelsMoneyAndPlayTime)
{
    // Declared before the harness, whose services point to its data, so that the data is still
    // there while the harness is being destroyed.
    FModeZeroArt art;
    FMenuHarness harness;
    harness.Services.MenuData = &art.Art.Data;
    harness.Services.Font = &MenuPictureFont();
    FGameState& state = harness.Record.State;
    WriteName(state, 0, "Abel");
    WriteName(state, 1, "Bora");
    WriteName(state, 2, "Cid");
    WriteName(state, 11, "Rex");
    WriteName(state, 12, "Ivy");
    WriteName(state, 13, "Ode");
    SetGold(state, 123456);
    // Opens the list on entry 3, in the middle of the column, so the picture shows plain entries
    // both above and below the highlighted one.
    SetHeaderByte(state, 3);
    // 12:34:56 of play.
    harness.Record.TickCounter = ((12 * 60 + 34) * 60 + 56) * 60;
    // The record is complete before the menu opens. The play time set above is 45296 seconds at 60
    // ticks each, 2717760 ticks in all.
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{}, LayOutForPicture);
    ASSERT_TRUE(StepUntilListReady(harness, menu));
    ASSERT_EQ(menu.ChosenCommand, 3);
    // Layers 5 and 6 carry the money and the play time. Checking them first gives a clearer
    // failure than a picture that differs.
    ASSERT_TRUE(menu.IsLayerShown(5) && menu.IsLayerShown(6));

    const FOptionalError difference =
        CompareMenuPicture(harness.Host(), VARNOTH_REVIEWED_PICTURES, "menu-mode-zero", testing::TempDir());
    // An empty result means that the pictures agree. The message is dereferenced only when the
    // expectation fails, as the streamed part is not evaluated otherwise.
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
