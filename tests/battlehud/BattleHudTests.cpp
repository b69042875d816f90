// The HUD object over the HUD fixture: its start (the state built anew, the scene's and the battle's message
// tables), the message lookup with its notice, the message entries' slots, the show's commands that reach
// the HUD (windows, portraits), the fault it reports and the sheet and draw list it hands the host.

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleShow.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/kernel/ConsoleContext.h"
#include "core/text/MessageTable.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The fixture's scene messages are "Scene 0" to "Scene 3", its battle messages "Attack", "Guard", "Flee".
FBytes Encoded(const std::string& text)
{
    return EncodeText(text);
}

// Compares no more than the prefix, so bytes that follow the text in a message do not matter. The
// size is tested first because std::equal walks the whole prefix and would read past a shorter
// span. An empty prefix matches everything.
bool StartsWith(FByteSpan bytes, const FBytes& prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A scene file with the table at `offset`, of `size` bytes (zeros, the table copied where it fits).
FBytes SceneFile(std::size_t size, std::uint16_t offset, const FBytes& table)
{
    FBytes scene(size, 0);
    // The offset takes bytes 48 and 49, low byte first, so a file needs at least 50 bytes to hold
    // it. With 49 bytes neither half is written, even though byte 48 would still fit.
    if (size > 49)
    {
        scene[48] = static_cast<std::uint8_t>(offset & 0xFF);
        scene[49] = static_cast<std::uint8_t>(offset >> 8);
    }
    // The sum is a size_t and does not wrap at 16 bits, so an offset past the file copies nothing:
    // 0xFFFF + 0 is not below 80. A table too long for the file is cut at its end.
    for (std::size_t i = 0; i < table.size() && offset + i < size; ++i)
        scene[offset + i] = table[i];
    return scene;
}

// A table whose last message starts at the end of its bytes (it lists the message but holds none of it).
FBytes TableWithLastPastItsEnd()
{
    FBytes table = MakeHudMessageTable({"Near", "Far"});
    const TResult<FMessageTable> parsed = FMessageTable::Parse(table);
    if (!parsed)
        throw std::logic_error("the fixture's table does not parse");
    // The offset comes from the whole table, before the cut. Message 0 ("Near") stays complete,
    // while message 1 ("Far") then starts exactly at the new size, with no byte of its own left.
    table.resize(parsed->MessageOffset(1));
    return table;
}

// The returned list still has its frame texts closed, so a test that wants a notice taken must
// call OpenFrameTexts first. A failed font throws because the fatal gtest assertions cannot be
// used in a function that returns a value.
FConsoleContext MakeNoticeList()
{
    TResult<FMesFont> font = MakeTestFont({});
    if (!font)
        throw std::logic_error("the test font does not load");
    return FConsoleContext(std::move(*font));
}

// The third fixture argument, false, leaves out Begin. Several calls below would be faults in a
// loaded HUD, such as slot 9 or a portrait without a source, so the fault code of 0 at the end
// shows that the loaded check comes before any other.
TEST(BattleHud, BeforeBeginItIsNotLoadedAndEveryOperationDoesNothing)
{
    FHudFixture fixture({0, 1, 2}, {}, false);
    FBattleHud& hud = *fixture.Hud;
    EXPECT_FALSE(hud.IsLoaded());
    hud.ResetWindows();
    hud.ToggleFlag();
    hud.AnimateCursor(1);
    hud.ShowMessage(0, 0);
    hud.ShowMessageKind7(0);
    hud.ShowBattleMessage(0);
    hud.SetSlotFlag(9, 1);
    hud.ClearEntries();
    hud.RunCommand(34, 0, 0);
    hud.ShowPortrait(FBattleShowCommand(30, {90}));
    // The list is filled beforehand so that the empty checks mean something: BuildDrawList has to
    // drop what the last frame left even when there is no HUD to draw.
    fixture.List.Packets.resize(3);
    fixture.List.Buttons.resize(2);
    hud.BuildDrawList(fixture.List, 0);
    EXPECT_TRUE(fixture.List.Packets.empty());
    EXPECT_TRUE(fixture.List.Buttons.empty());
    EXPECT_FALSE(hud.HasStopped());
    EXPECT_EQ(hud.FaultCode(), 0);
    EXPECT_TRUE(hud.SheetRegions().empty());
    EXPECT_EQ(hud.DrawList(), FBattleHudDrawList{});
}

// A fault can sit in two places, the rebuilt state and the HUD object. Begin replaces the state
// and with it the state's fault, but the object's own fault outlives it, so the HUD still counts
// as stopped after a new Begin.
TEST(BattleHud, BeginBuildsANewStateAndKeepsItsOwnFault)
{
    FHudFixture fixture;
    fixture.State().Fault = HudFault::OutOfRange;
    fixture.State().Picture.Shown = 1;
    fixture.Hud->ShowMessage(0, 200); // no such scene message: the object's fault 5
    ASSERT_EQ(fixture.Hud->OwnFault(), HudFault::MissingMessage);

    fixture.Begin();
    ASSERT_TRUE(fixture.Hud->IsLoaded());
    EXPECT_EQ(fixture.State().Fault, 0);
    EXPECT_EQ(fixture.State().Picture.Shown, 0);
    // Compared by address: the state refers to the caller's rules state and holds no copy, so that
    // object must outlive the HUD's use of it.
    EXPECT_EQ(fixture.State().Rules, &fixture.RulesState());
    EXPECT_EQ(fixture.State().Options, fixture.Options);
    EXPECT_EQ(fixture.Hud->FaultCode(), HudFault::MissingMessage);
    EXPECT_TRUE(fixture.Hud->HasStopped());
}

// The fixture has already begun once, so this covers a loaded HUD that is begun again with null:
// it goes back to not loaded instead of keeping the earlier state, and commands are then dropped
// without a fault.
TEST(BattleHud, BeginWithoutARulesStateLeavesItNotLoaded)
{
    FHudFixture fixture;
    fixture.Hud->Begin(nullptr, fixture.Vram);
    EXPECT_FALSE(fixture.Hud->IsLoaded());
    fixture.Hud->RunCommand(37, 0, 1);
    EXPECT_EQ(fixture.Hud->FaultCode(), 0);
}

TEST(BattleHud, TheSceneMessagesComeFromTheOffsetAtByte48)
{
    const FBytes table = MakeHudMessageTable({"Scene 0", "Scene 1"});
    struct FCase
    {
        const char* Name;
        FBytes Scene;
        bool Present;
    };
    // The edges of the offset check. Offset 50 is the first place behind the two offset bytes;
    // offset 80 in an 80-byte file leaves no byte for a table; offset 50 in a 51-byte file leaves
    // one byte, too few to parse.
    const std::vector<FCase> cases = {
        {"the table at 64", SceneFile(64 + table.size(), 64, table), true},
        {"the table right behind the offset", SceneFile(50 + table.size(), 50, table), true},
        {"49 bytes", SceneFile(49, 0, {}), false},
        {"the offset at the file's end", SceneFile(80, 80, {}), false},
        {"the offset past the file", SceneFile(80, 0xFFFF, {}), false},
        {"a table that does not parse", SceneFile(51, 50, {}), false},
    };
    for (const FCase& c : cases)
    {
        // Each case needs a HUD that has not begun before. After an earlier Begin a bad file would
        // fall back on the table already held, and the missing cases would find "Scene 1". The
        // object's fault would also carry over from case to case.
        FHudFixture fixture({0, 1, 2}, {}, false);
        fixture.RulesState().SceneBytes = c.Scene;
        fixture.Begin();
        const FByteSpan message = fixture.Hud->GetMessage(false, 1);
        if (c.Present)
        {
            EXPECT_TRUE(StartsWith(message, Encoded("Scene 1"))) << c.Name;
            EXPECT_EQ(fixture.Hud->FaultCode(), 0) << c.Name;
        }
        else
        {
            EXPECT_TRUE(message.empty()) << c.Name;
            EXPECT_EQ(fixture.Hud->FaultCode(), HudFault::MissingMessage) << c.Name;
        }
    }
}

// All eight lines are valid, so the fault can come from nothing but the absent table. It is kept
// in the object, which is why the state's fault stays 0 throughout.
TEST(BattleHud, FortyNineSceneBytesMakeEveryShowMessageFault5)
{
    FHudFixture fixture({0, 1, 2}, {}, false);
    const FBytes scene = SceneFile(49, 0, {});
    fixture.RulesState().SceneBytes = scene;
    fixture.Begin();
    for (std::uint8_t line = 0; line < 8; ++line)
    {
        fixture.Hud->ShowMessage(line, 0);
        EXPECT_EQ(fixture.Hud->FaultCode(), HudFault::MissingMessage) << int{line};
        EXPECT_EQ(fixture.State().Fault, 0) << int{line};
    }
    // Its message 0 would be missing as well, but the HUD has already stopped; window 5 and entry
    // 0 must stay untouched.
    fixture.Hud->ShowBattleMessage(0);
    EXPECT_EQ(fixture.State().Windows[5].Visible, 0); // nothing shown once the fault is set
    EXPECT_EQ(fixture.State().Entries[0].Shown, 0);
}

TEST(BattleHud, ATableThatNoLongerParsesKeepsTheEarlierOne)
{
    FHudFixture fixture;
    // The scene file goes with its battle: the table read from it stays readable after its bytes change.
    std::fill(fixture.SceneBytes.begin(), fixture.SceneBytes.end(), std::uint8_t{0xEE});
    // The offset is readable but a single zero byte follows it, so the parse fails. Begin then
    // leaves the scene table it had in place and raises no fault, and the battle table is not
    // affected.
    const FBytes broken = SceneFile(51, 50, {});
    fixture.RulesState().SceneBytes = broken;
    fixture.Begin();
    EXPECT_TRUE(StartsWith(fixture.Hud->GetMessage(false, 2), Encoded("Scene 2")));
    EXPECT_TRUE(StartsWith(fixture.Hud->GetMessage(true, 1), Encoded("Guard")));
    EXPECT_EQ(fixture.Hud->FaultCode(), 0);
}

TEST(BattleHud, GetMessageReadsEitherTableAndMissingMessagesAreFault5)
{
    struct FCase
    {
        bool Battle;
        std::uint8_t Message;
        const char* Text; // none: missing
    };
    // Both sides of each table's end: the scene table holds messages 0 to 3, so 4 is the first
    // missing one, and the battle table holds 0 to 2, so 3 is. 255 is the highest number a byte
    // can ask for.
    const std::vector<FCase> cases = {
        {false, 0, "Scene 0"}, {false, 3, "Scene 3"}, {false, 4, nullptr}, {false, 255, nullptr},
        {true, 0, "Attack"},   {true, 2, "Flee"},     {true, 3, nullptr},
    };
    for (const FCase& c : cases)
    {
        // A new fixture for each case, because the object's fault lasts and one missing message
        // would spoil the cases after it.
        FHudFixture fixture;
        const FByteSpan message = fixture.Hud->GetMessage(c.Battle, c.Message);
        if (c.Text != nullptr)
        {
            EXPECT_TRUE(StartsWith(message, Encoded(c.Text))) << c.Text;
            EXPECT_EQ(fixture.Hud->OwnFault(), 0) << c.Text;
        }
        else
        {
            EXPECT_TRUE(message.empty()) << int{c.Message};
            EXPECT_EQ(fixture.Hud->OwnFault(), HudFault::MissingMessage) << int{c.Message};
        }
    }
}

// A listed message whose start lies at the table's end is treated apart from a number the table
// does not list: the caller gets one zero byte to read and no fault, as long as the notice could
// be delivered.
TEST(BattleHud, AMessagePastItsTableIsOneZeroByteWithTheNoticeAddedOnce)
{
    FHudFixture fixture({0, 1, 2}, {}, false);
    const FBytes table = TableWithLastPastItsEnd();
    const FBytes scene = SceneFile(64 + table.size(), 64, table);
    fixture.RulesState().SceneBytes = scene;
    FConsoleContext notices = MakeNoticeList();
    notices.OpenFrameTexts();
    const FHudTextLinks text{&*fixture.Font, &fixture.Font->NameTables(), nullptr};
    // This HUD is built by hand so that it can be given the notice list; the fixture supplies the
    // data, font and options.
    FBattleHud hud(fixture.Data, text, fixture.Options, nullptr, &notices);
    hud.Begin(&fixture.RulesState(), fixture.Vram);

    for (int i = 0; i < 3; ++i)
    {
        const FByteSpan message = hud.GetMessage(false, 1);
        ASSERT_EQ(message.size(), 1u);
        EXPECT_EQ(message[0], 0);
    }
    // Showing such a message goes through the same lookup, so it too passes without a fault and
    // adds no second notice. Four lookups so far, one text in the list.
    hud.ShowMessage(3, 1);
    EXPECT_EQ(hud.FaultCode(), 0);
    EXPECT_EQ(notices.TakeFrameTexts(), std::vector<std::string>{FBattleHud::PastTableNotice});
    // Taking the texts does not arm the notice again: it is given once for the HUD, not once a
    // frame.
    hud.GetMessage(false, 1);
    EXPECT_TRUE(notices.TakeFrameTexts().empty());
}

// The zero byte depends on the notice being taken. With no list, or with one that refuses the
// text, the lookup ends as an ordinary missing message with an empty span.
TEST(BattleHud, AMessagePastItsTableWithoutATakenNoticeIsFault5)
{
    FHudFixture fixture({0, 1, 2}, {}, false);
    const FBytes table = TableWithLastPastItsEnd();
    const FBytes scene = SceneFile(64 + table.size(), 64, table);
    fixture.RulesState().SceneBytes = scene;
    FConsoleContext closed = MakeNoticeList(); // frame texts closed: the notice is refused
    const FHudTextLinks text{&*fixture.Font, &fixture.Font->NameTables(), nullptr};
    // The cast gives both elements the same pointer type; a bare nullptr beside a pointer would
    // leave the braced list without a type to deduce.
    for (FConsoleContext* notices : {static_cast<FConsoleContext*>(nullptr), &closed})
    {
        FBattleHud hud(fixture.Data, text, fixture.Options, nullptr, notices);
        hud.Begin(&fixture.RulesState(), fixture.Vram);
        EXPECT_TRUE(hud.GetMessage(false, 1).empty());
        EXPECT_EQ(hud.FaultCode(), HudFault::MissingMessage);
    }
}

TEST(BattleHud, ShowMessageFillsTheLineAndRefusesLinesAbove7)
{
    FHudFixture fixture;
    fixture.Hud->ResetWindows();
    fixture.Hud->ShowMessage(3, 1);
    EXPECT_EQ(fixture.State().Fault, 0);
    EXPECT_GT(fixture.State().Entries[3].Width, 0);
    EXPECT_EQ(fixture.State().Entries[3].Shown, 0); // SetSlotFlag shows it

    for (const std::uint8_t line : {std::uint8_t{8}, std::uint8_t{255}})
    {
        FHudFixture other;
        other.Hud->ResetWindows();
        other.Hud->ShowMessage(line, 1);
        EXPECT_EQ(other.Hud->FaultCode(), HudFault::OutOfRange) << int{line};
        EXPECT_EQ(other.Hud->OwnFault(), 0) << int{line};
    }
}

// The names do not tell which table is read. Message 3 tells them apart, since it exists in the
// scene table and not in the battle table: ShowBattleMessage(3) succeeds, while
// ShowMessageKind7(3) is a missing message.
TEST(BattleHud, ShowMessageKind7AndShowBattleMessagePickTheirTablesAndEntries)
{
    FHudFixture fixture;
    fixture.Hud->ResetWindows();
    fixture.Hud->ShowMessageKind7(2);  // "Flee" of the battle table into entry 7
    fixture.Hud->ShowBattleMessage(3); // "Scene 3" into entry 0, shown with window 5
    EXPECT_EQ(fixture.Hud->FaultCode(), 0);
    const FBattleHudState& state = fixture.State();
    EXPECT_GT(state.Entries[7].Width, 0);
    EXPECT_EQ(state.Entries[7].Shown, 0);
    EXPECT_GT(state.Entries[0].Width, 0);
    EXPECT_EQ(state.Entries[0].Shown, 1);
    EXPECT_EQ(state.Windows[5].Visible, 1);

    FHudFixture missing;
    missing.Hud->ShowMessageKind7(3);
    EXPECT_EQ(missing.Hud->FaultCode(), HudFault::MissingMessage);
}

// Window 4 takes the flag of the latest call and does not count the lines still shown. In case {4,
// 0} all eight entries start shown; afterwards entry 4 is hidden, the other seven stay at 1, and
// the window is hidden all the same.
TEST(BattleHud, SetSlotFlagShowsALineWithWindow4AndRefusesLinesAbove7)
{
    struct FCase
    {
        std::uint8_t Line;
        std::uint8_t Flag;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {0, 1, 0}, {7, 1, 0}, {4, 0, 0}, {8, 1, HudFault::OutOfRange}, {255, 1, HudFault::OutOfRange}};
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        // Entries and window start at the opposite of the flag, so a call that did nothing would
        // be noticed.
        for (FHudMessageEntry& entry : state.Entries)
            entry.Shown = c.Flag == 0 ? 1 : 0;
        state.Windows[4].Visible = c.Flag == 0 ? 1 : 0;
        const std::uint8_t before = state.Windows[4].Visible;
        fixture.Hud->SetSlotFlag(c.Line, c.Flag);
        EXPECT_EQ(fixture.Hud->FaultCode(), c.Fault) << int{c.Line};
        // For a refused line such as 8 no index matches, so every entry is expected to keep its
        // earlier value, and window 4 too.
        for (std::uint8_t line = 0; line < 8; ++line)
            EXPECT_EQ(state.Entries[line].Shown, line == c.Line ? c.Flag : before) << int{c.Line};
        EXPECT_EQ(state.Windows[4].Visible, c.Fault == 0 ? c.Flag : before) << int{c.Line};
    }
}

// Everything starts visible, which shows both halves of the rule: windows 4 and 5 go, and the
// other windows keep their state.
TEST(BattleHud, ClearEntriesHidesEveryLineAndBothMessageWindows)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    for (FHudWindow& window : state.Windows)
        window.Visible = 1;
    for (FHudMessageEntry& entry : state.Entries)
        entry.Shown = 1;
    fixture.Hud->ClearEntries();
    for (const FHudMessageEntry& entry : state.Entries)
        EXPECT_EQ(entry.Shown, 0);
    for (std::size_t w = 0; w < state.Windows.size(); ++w)
        EXPECT_EQ(state.Windows[w].Visible, w == 4 || w == 5 ? 0 : 1) << w;
}

TEST(BattleHud, ToggleFlagFlipsTheParityAndBuildDrawListStoresTheHideByte)
{
    FHudFixture fixture;
    const std::uint8_t parity = fixture.State().Parity;
    fixture.Hud->ToggleFlag();
    EXPECT_EQ(fixture.State().Parity, parity ^ 1);
    fixture.Hud->ToggleFlag();
    EXPECT_EQ(fixture.State().Parity, parity);

    // Button records a list held before are dropped with its packets; no draw step of this share adds
    // any, so the loaded HUD's list counts none.
    fixture.List.Buttons.resize(3);
    // 7 rather than 1 shows that the hide byte is stored as given and not reduced to a yes or no.
    fixture.Hud->BuildDrawList(fixture.List, 7);
    EXPECT_EQ(fixture.State().PanelsOff, 7);
    EXPECT_TRUE(fixture.List.Buttons.empty());
    EXPECT_EQ(fixture.Hud->DrawList(), (FBattleHudDrawList{0, 0}));
    // Release brings back the answers of a HUD that has not begun: not loaded, and a default draw
    // list.
    fixture.Hud->Release();
    EXPECT_FALSE(fixture.Hud->IsLoaded());
    EXPECT_EQ(fixture.Hud->DrawList(), FBattleHudDrawList{});
}

TEST(BattleHud, AnimateCursorStepsByKind)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint8_t CursorSteps; // the cursor's frame counter after one call, 6 a step
        std::uint8_t PaletteSteps;
    };
    // Kind 1 moves the cursor and the palette, kind 2 the palette alone, and other kinds nothing.
    // One cursor step is 6 pending frames and 1 pending spin, hence the division by 6 below.
    const std::vector<FCase> cases = {{1, 6, 1}, {2, 0, 1}, {0, 0, 0}, {3, 0, 0}, {255, 0, 0}};
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        const FHudGaugeFlight before = fixture.State().Flight;
        const std::uint8_t step = fixture.State().Palette.Step;
        fixture.Hud->AnimateCursor(c.Kind);
        const FBattleHudState& state = fixture.State();
        // The sum is computed as an int, so it is cut back to a byte to wrap as the counter does:
        // 252 + 6 would be expected as 2.
        EXPECT_EQ(state.Flight.PendingFrames, static_cast<std::uint8_t>(before.PendingFrames + c.CursorSteps))
            << int{c.Kind};
        EXPECT_EQ(state.Flight.PendingSpins,
                  static_cast<std::uint8_t>(before.PendingSpins + c.CursorSteps / 6))
            << int{c.Kind};
        EXPECT_EQ(state.Palette.Step, static_cast<std::uint8_t>(step + c.PaletteSteps)) << int{c.Kind};
    }
}

// Commands 34 and 35 show by their effect on the picture that the call reaches the state. 56 is
// the first number past the range and 255 the last a byte holds; both are dropped without a fault.
TEST(BattleHud, RunCommandForwardsCommandsUpTo55)
{
    FHudFixture fixture;
    fixture.Hud->RunCommand(34, 0, 0);
    EXPECT_EQ(fixture.State().Picture.Shown, 1);
    fixture.Hud->RunCommand(35, 0, 0);
    EXPECT_EQ(fixture.State().Picture.Shown, 0);
    for (const std::uint8_t command : {std::uint8_t{56}, std::uint8_t{255}})
    {
        fixture.Hud->RunCommand(command, 7, 1);
        EXPECT_EQ(fixture.Hud->FaultCode(), 0) << int{command};
    }
}

// The state's fault is reported until the object has one of its own, which then hides it without
// overwriting it. ShowPortrait still runs although the state already has a fault.
TEST(BattleHud, HasStoppedAndFaultCodePreferTheObjectsFault)
{
    FHudFixture fixture;
    EXPECT_FALSE(fixture.Hud->HasStopped());
    fixture.State().Fault = HudFault::ListFull;
    EXPECT_TRUE(fixture.Hud->HasStopped());
    EXPECT_EQ(fixture.Hud->FaultCode(), HudFault::ListFull);
    fixture.Hud->ShowPortrait(FBattleShowCommand(30, {0})); // no portrait source: fault 9
    EXPECT_EQ(fixture.Hud->FaultCode(), HudFault::NoPortrait);
    EXPECT_EQ(fixture.State().Fault, HudFault::ListFull);
}

TEST(BattleHud, SheetRegionsFollowTheCurrentSheet)
{
    FHudFixture fixture;
    // Two regions give the result sheet a size of its own. Comparing data pointers as well shows
    // that the spans view the shared data directly, so they are good only while those vectors are
    // not resized.
    fixture.Data.ResultSheetRegions.resize(2);
    std::span<const FTextureRegion> regions = fixture.Hud->SheetRegions();
    EXPECT_EQ(regions.data(), fixture.Data.HudSheetRegions.data());
    EXPECT_EQ(regions.size(), fixture.Data.HudSheetRegions.size());
    // The choice follows the address held in Sheet, so pointing it at the other sheet is enough to
    // switch; no Begin is needed.
    fixture.State().Sheet = &fixture.Data.ResultSheet;
    regions = fixture.Hud->SheetRegions();
    EXPECT_EQ(regions.data(), fixture.Data.ResultSheetRegions.data());
    EXPECT_EQ(regions.size(), 2u);
}

TEST(BattleHud, TheShowsWindowCommandsOpenAndCloseWindow0)
{
    FHudFixture fixture;
    // The arguments are x, y, width, height and the opening flag. Opened at once, the body spans
    // its full size: the far corner is 40 + 120 = 160 across and 50 + 60 = 110 down.
    FBattleShowCommand open(29, {40, 50, 120, 60, 0});
    fixture.Hud->ShowPortrait(open);
    const FHudWindow& window = fixture.State().Windows[0];
    EXPECT_EQ(window.Built, 1);
    EXPECT_EQ(window.Visible, 1);
    // The body has one packet for each parity, and the command builds the current one, so the
    // state's parity must pick it.
    const FGpuPacket& body = window.Body[fixture.State().Parity];
    EXPECT_EQ(body.Vertices[0].X, 40);
    EXPECT_EQ(body.Vertices[0].Y, 50);
    EXPECT_EQ(body.Vertices[3].X, 160);
    EXPECT_EQ(body.Vertices[3].Y, 110);

    fixture.Hud->ShowPortrait(FBattleShowCommand(31, {}));
    EXPECT_EQ(window.Visible, 0);
    EXPECT_EQ(window.Built, 0);

    // Byte 10 (the fifth argument's low byte) set: the window opens from its centre over the next frames.
    open.SetArgument(4, 0x0100);
    fixture.Hud->ShowPortrait(open);
    EXPECT_EQ(window.Opening, 0);
    // The window is closed in between so that the next command 29 opens it afresh.
    fixture.Hud->ShowPortrait(FBattleShowCommand(31, {}));
    // Now the low byte is 1: the final size goes into the target fields for the opening to grow
    // towards, while x and y already hold the final place.
    open.SetArgument(4, 1);
    fixture.Hud->ShowPortrait(open);
    EXPECT_EQ(window.Built, 1);
    EXPECT_EQ(window.Opening, 1);
    EXPECT_EQ(window.X, 40);
    EXPECT_EQ(window.Y, 50);
    EXPECT_EQ(window.TargetWidth, 120);
    EXPECT_EQ(window.TargetHeight, 60);
    EXPECT_EQ(fixture.Hud->FaultCode(), 0);
}

// Kinds 28 and 32 lie just outside the handled 29 to 31. They are sent with arguments so that a
// mistaken reading as a window or portrait command would have something to act on.
TEST(BattleHud, TheShowsCommand27HidesThePanelsAsCommand1AndCommand26DoesNothingYet)
{
    FHudFixture fixture;
    fixture.State().Picture.Shown = 1;
    fixture.State().Combo.Shown = 1;
    fixture.Hud->ShowPortrait(FBattleShowCommand(27, {}));
    EXPECT_EQ(fixture.State().Picture.Shown, 0);
    EXPECT_EQ(fixture.State().Combo.Shown, 0);
    for (const std::uint8_t kind : {std::uint8_t{26}, std::uint8_t{28}, std::uint8_t{32}, std::uint8_t{0}})
    {
        fixture.Hud->ShowPortrait(FBattleShowCommand(kind, {1, 2, 3, 4, 5}));
        EXPECT_EQ(fixture.Hud->FaultCode(), 0) << int{kind};
    }
}

// A portrait disc: portrait p of the event program's table is file 70 + p of directory 4.
struct FPortraitDisc
{
    // Program holds plain pointers into this disc, so the disc lives on the heap: its address
    // stays the same when the struct is moved or returned. Keep both together, as Program is
    // useless once Disc is gone.
    std::unique_ptr<FOpenedGameDisc> Disc;
    FBattleEventProgram Program;
};

FPortraitDisc MakePortraitDisc(const std::map<std::int32_t, FBytes>& portraits)
{
    FEventProgramDisc files = MakeEventProgramDisc();
    files.Portraits = portraits;
    FGameDiscBuilder builder;
    PlaceEventProgramDisc(builder, files);
    TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
    if (!opened)
        throw std::logic_error(std::string(opened.ErrorText()));
    // The disc is moved to its final place first and the pointers are taken afterwards; pointers
    // into the local result would dangle on return.
    FPortraitDisc disc{std::make_unique<FOpenedGameDisc>(std::move(*opened)), {}};
    disc.Program.PortraitDisc = &disc.Disc->Disc;
    disc.Program.PortraitIndex = &disc.Disc->Index;
    disc.Program.PortraitTable = MakeEventPortraitTable();
    return disc;
}

// The table has two bytes for each portrait, so the index is 2 * portrait plus bit 0 of the flag:
// portrait 3 reads table[6] or table[7], portrait 4 table[8], portrait 5 table[10].
TEST(BattleHud, APortraitIsReadUnlessItsNumberOrPictureIsRefused)
{
    const FEventPortraitTable table = MakeEventPortraitTable();
    // Entry 3's first byte names a TIM with a CLUT, its second a TIM without one; entry 4's first byte a
    // file that is no TIM; entry 5's first byte a file the disc lacks.
    FTimPicture direct;
    // 16 bits a pixel store the colours directly, so the picture has no CLUT; 4 by 4 pixels need
    // the 16 colours assigned below.
    direct.BitsPerPixel = 16;
    direct.Width = 4;
    direct.Height = 4;
    direct.Colours.assign(16, 0x7FFF);
    std::map<std::int32_t, FBytes> portraits;
    portraits[table[6]] = MakeHudPortraitPicture(3);
    portraits[table[7]] = WriteTimPicture(direct);
    portraits[table[8]] = EventPortraitFile(table[8]);
    // Entry 5 must name a file other than the three placed on the disc; if it shared one, its case
    // would no longer test an absent file.
    ASSERT_NE(table[10], table[6]);
    ASSERT_NE(table[10], table[7]);
    ASSERT_NE(table[10], table[8]);
    const FPortraitDisc disc = MakePortraitDisc(portraits);

    struct FCase
    {
        std::uint16_t Portrait;
        std::uint16_t Flag; // byte 4: bit 0 picks the entry's second byte
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {3, 0, 0},
        {3, 0xFE, 0}, // only bit 0 counts
        {3, 1, HudFault::NoPortrait},
        {4, 0, HudFault::NoPortrait},
        {5, 0, HudFault::NoPortrait},
        {90, 0, HudFault::NoPortrait},
        {0xFFFF, 0, HudFault::NoPortrait},
    };
    FHudFixture fixture;
    const FHudTextLinks text{&*fixture.Font, &fixture.Font->NameTables(), nullptr};
    for (const FCase& c : cases)
    {
        // A HUD for each case, since a refused portrait leaves a lasting fault in the object. The
        // disc is only read, so all cases share it.
        FBattleHud hud(fixture.Data, text, fixture.Options, &disc.Program, nullptr);
        hud.Begin(&fixture.RulesState(), fixture.Vram);
        // Arguments are two bytes each and start at byte 2, so the flag, the second one, is byte
        // 4. 0xFE has bit 0 clear and therefore reads the same picture as 0.
        hud.ShowPortrait(FBattleShowCommand(30, {c.Portrait, c.Flag, 10, 20, 30}));
        EXPECT_EQ(hud.FaultCode(), c.Fault) << c.Portrait << ", " << c.Flag;
    }
}

} // namespace
} // namespace Varnoth::Test
