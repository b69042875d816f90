/*
 * Drives the main Menu's status screen and checks what it draws, which layers it shows and how it
 * answers the pad. A bench supplies menu data, name tables and a party whose values identify
 * themselves in the output: texture coordinates give back the sheet frame, and a level gives back
 * the member. Some tests step the whole screen frame by frame with button presses; others open a
 * menu that only waits and call single drawing methods. The last groups use odd slots, absent
 * services and extreme layout values, and enter the screen through the command list.
 */
#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/text/MessageTable.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// Where the status screen's grid row (row 1 of the main Menu's grid) lies in the main tables.
constexpr std::size_t StatusGridRow = MainTablePlaces::GridRows + 32;

namespace At = MainTablePlaces;

// The game pad word's bits as the main Menu's masks read them.
constexpr std::uint16_t Confirm = 0x0020;
constexpr std::uint16_t Back = 0x0040;
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Down = 0x4000;
constexpr std::uint16_t L1 = 0x0004;
constexpr std::uint16_t R1 = 0x0008;

// The limit on each wait: a condition that never comes true fails its test after this many frames
// instead of hanging it.
constexpr std::uint32_t FrameCap = 400;

// --- The screen's own menu data --------------------------------------------------------------------------

// Every frame F of the sheet is one 8 x 8 part at its frame's origin with texels (8 (F % 32), 8 (F / 32)),
// so that a packet names its frame and its first vertex is where the frame was drawn.
constexpr std::int32_t SheetFrames = 360;

// Frame 332 is column 12 of row 10, so its texels start at (96, 80). The highest frame, 359,
// reaches v 88, so both coordinates fit in a byte.
FSheetPart PartOf(std::int32_t frame)
{
    FSheetPart part;
    part.U = static_cast<std::int16_t>(frame % 32 * 8);
    part.V = static_cast<std::int16_t>(frame / 32 * 8);
    part.Width = 8;
    part.Height = 8;
    part.ClutY = 490;
    part.PageX = 640;
    part.PageY = 256;
    return part;
}

// The inverse of PartOf: (96, 80) gives 10 x 32 + 12 = 332. It is meaningful only for packets
// drawn from the sheet; for a text or name strip packet the number says nothing.
std::int32_t FrameOf(const FGpuPacket& packet)
{
    return packet.Vertices[0].V / 8 * 32 + packet.Vertices[0].U / 8;
}

// One drawn sheet frame and its place. Comparing lists of these checks the frame, the position and
// the drawing order in one step.
struct FDrawn
{
    std::int32_t Frame = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const FDrawn&, const FDrawn&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of FDrawn.
void PrintTo(const FDrawn& d, std::ostream* os)
{
    *os << "{" << d.Frame << " at " << d.X << ", " << d.Y << "}";
}

// Keeps the order of the packets and leaves out sizes and colours, which the tests check
// separately where they matter.
std::vector<FDrawn> Drawn(const std::vector<FGpuPacket>& packets)
{
    std::vector<FDrawn> out;
    for (const FGpuPacket& packet : packets)
        out.push_back({FrameOf(packet), packet.Vertices[0].X, packet.Vertices[0].Y});
    return out;
}

// A number's digits drawn at x, x + 8, ... (frames 0-9 are the digits).
std::vector<FDrawn> DigitsAt(std::vector<std::int32_t> digits, std::int32_t x, std::int32_t y)
{
    std::vector<FDrawn> out;
    // Digits 4 and 5 at x 168 become frame 4 at 168 and frame 5 at 176. The x passed is that of
    // the first digit shown, so a right-aligned number needs its leading blanks added by the
    // caller.
    for (std::size_t k = 0; k < digits.size(); ++k)
        out.push_back({digits[k], x + 8 * static_cast<std::int32_t>(k), y});
    return out;
}

// Writes four bytes, lowest first. The change to unsigned makes the shifts well defined for
// negative values: -1 becomes four bytes of 0xFF. The table must already reach to byte + 3, as
// nothing here enlarges it.
void PutWord(FMenuData& data, std::size_t byte, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k)
        data.MainTables.Bytes[byte + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Keeps the low 16 bits only, lowest byte first: -3 is stored as 0xFD, 0xFF. An entry of 0xFFFF
// and one of -1 are therefore the same bytes.
void PutHalf(FMenuData& data, std::size_t byte, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    data.MainTables.Bytes[byte] = static_cast<std::uint8_t>(v);
    data.MainTables.Bytes[byte + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The layout tables' values the tests read back.
constexpr std::array<std::int32_t, 3> ChoiceX{100, 140, 180}; // cursor places 7-9
// The three choices have different heights as well as different x values, so a test notices when a
// choice takes its y from the wrong entry.
constexpr std::array<std::int32_t, 3> ChoiceY{200, 204, 208};
constexpr std::array<std::int32_t, 2> ArrowX{10, 300};
constexpr std::int32_t ArrowRow0 = 30;
// In order: the name strip, then the places of Numbers 0 to 7. Number n thus reads entry n + 1;
// the level, number 4, lies at (100, 60). A gear's card starts from the same places and moves
// them.
constexpr std::array<std::array<std::int32_t, 2>, 9> CardPlaces{
    {{150, 20}, {160, 40}, {200, 40}, {160, 50}, {200, 50}, {100, 60}, {100, 70}, {100, 80}, {100, 90}}};
constexpr std::array<std::int32_t, 3> BarPlace{30, 4, 100}; // offset x, y; digit column
constexpr std::int32_t LabelFrameFirst = 40;                // labels 40-52, at (2 + k, 1 - k)
constexpr std::array<std::int32_t, 2> MarkFrames{60, 61};
constexpr std::array<std::uint8_t, 6> ChoiceTexts{1, 2, 3, 4, 5, 6};
// The second picture of each grid entry is numbered 20 higher, so the numbers of the two columns
// cannot be confused.
constexpr std::int32_t GridPictureFirst = 100;
constexpr std::int32_t TextRowY(std::size_t entry)
{
    return 20 + 10 * static_cast<std::int32_t>(entry);
}

// Builds the smallest menu data the status screen can be drawn from. It is returned by pointer so
// that its address stays the same while the services refer to it; tests change single table
// entries before opening the menu.
std::unique_ptr<FMenuData> MakeStatusMenuData(bool knownProgram = false)
{
    auto data = std::make_unique<FMenuData>();
    for (std::int32_t f = 0; f < SheetFrames; ++f)
    {
        std::vector<FSheetPart> parts{PartOf(f)};
        EXPECT_TRUE(data->Sheet.SetFrame(f, parts));
    }
    data->IsKnownMenuProgram = knownProgram;
    // Entries 7 to 9 of the cursor places belong to the three choices. The grid row holds 8 bytes
    // an entry, two words each.
    for (std::size_t i = 0; i < 3; ++i)
    {
        PutWord(*data, At::ChoiceX + 4 * (7 + i), ChoiceX[i]);
        PutWord(*data, At::ChoiceY + 4 * (7 + i), ChoiceY[i]);
        // Grid row 1: three choices and an empty fourth entry.
        PutWord(*data, StatusGridRow + 8 * i, GridPictureFirst + static_cast<std::int32_t>(i));
        PutWord(*data, StatusGridRow + 8 * i + 4, GridPictureFirst + 20 + static_cast<std::int32_t>(i));
    }
    // Byte 24 is the fourth entry of the row; NoChoice there limits the row to three choices.
    PutWord(*data, StatusGridRow + 24, NoChoice);
    // Entry e starts at x 2e, counted in units of four texels, and y 100 + 13e. Entry 1 is
    // therefore seen as u 8, v 113, and entry 4, the gear strip of slot 1, as u 32, v 152.
    for (std::size_t e = 0; e < 9; ++e)
    {
        PutWord(*data, At::NameStripX + 4 * e, 2 * static_cast<std::int32_t>(e));
        PutWord(*data, At::NameStripY + 4 * e, 100 + 13 * static_cast<std::int32_t>(e));
    }
    for (std::size_t k = 0; k < ChoiceTexts.size(); ++k)
        data->MainTables.Bytes[At::StatusChoiceTexts + k] = ChoiceTexts[k];
    PutWord(*data, At::SwitchArrowX, ArrowX[0]);
    PutWord(*data, At::SwitchArrowX + 4, ArrowX[1]);
    PutWord(*data, At::SwitchArrowRows, ArrowRow0);
    // Each place is a pair of words, x then y, which makes 8 bytes an entry.
    for (std::size_t k = 0; k < CardPlaces.size(); ++k)
    {
        PutWord(*data, At::StatusCardPlaces + 8 * k, CardPlaces[k][0]);
        PutWord(*data, At::StatusCardPlaces + 8 * k + 4, CardPlaces[k][1]);
    }
    // Decorations: none but entry 1 (frame 20) and entry 25 (the gear half's second, frame 21).
    for (std::size_t i = 0; i < 48; ++i)
        PutHalf(*data, At::StatusDecorations + 2 * i, 0xFFFF);
    // The table is three runs of 48 half words: frames, then x from byte 96, then y from byte 192.
    // Entries 0-23 serve a character's card and 24-47 a gear's, so each card finds just one
    // decoration, and the two differ in frame and place.
    PutHalf(*data, At::StatusDecorations + 2 * 1, 20);
    PutHalf(*data, At::StatusDecorations + 96 + 2 * 1, 11);
    PutHalf(*data, At::StatusDecorations + 192 + 2 * 1, -3);
    PutHalf(*data, At::StatusDecorations + 2 * 25, 21);
    PutHalf(*data, At::StatusDecorations + 96 + 2 * 25, 12);
    PutHalf(*data, At::StatusDecorations + 192 + 2 * 25, 13);
    // Three runs of 13 half words, 26 bytes each: frame, x offset, y offset. The first seven
    // labels belong to a character and the last six to a gear. The offsets grow one way and shrink
    // the other, so swapped coordinates show up.
    for (std::size_t k = 0; k < 13; ++k)
    {
        const auto n = static_cast<std::int32_t>(k);
        PutHalf(*data, At::ValueBarLabels + 2 * k, LabelFrameFirst + n);
        PutHalf(*data, At::ValueBarLabels + 26 + 2 * k, 2 + n);
        PutHalf(*data, At::ValueBarLabels + 52 + 2 * k, 1 - n);
    }
    for (std::size_t k = 0; k < BarPlace.size(); ++k)
        PutWord(*data, At::ValueBarPlace + 4 * k, BarPlace[k]);
    // The thirteen rows are shared by the text kinds: kind 0 starts at entry 0, kind 1 at entry 5
    // and kind 2 at entry 9.
    for (std::size_t e = 0; e < 13; ++e)
        PutWord(*data, At::StatusTextRows + 4 * e, TextRowY(e));
    PutWord(*data, At::StatusMarkFrames, MarkFrames[0]);
    PutWord(*data, At::StatusMarkFrames + 4, MarkFrames[1]);

    // Menu texts 0-9: message m is m + 1 letters long.
    std::vector<std::string> texts;
    // Different lengths give different widths, so a laid-out text can be told by its width alone.
    for (std::size_t m = 0; m < 10; ++m)
        texts.push_back(std::string(m + 1, 'A'));
    // The bytes are put into the data first and parsed from there, so the table never stems from a
    // buffer that ends with this function.
    data->MenuTextBytes = MakeMenuFixtureMessageTable(texts);
    TResult<FMessageTable> table = FMessageTable::Parse(data->MenuTextBytes);
    EXPECT_TRUE(table) << table.ErrorText();
    if (table)
        data->MenuTexts = *table;
    return data;
}

// The kernel's message tables 0-51: message m of table t is the letter of the table, m + 1 times, then
// the digit t % 10 (so that the equipment names differ in width and in table).
std::string KernelText(std::int32_t table, std::int32_t message)
{
    // Table 23, message 3 gives XXXX3, and table 51, message 1 gives ZZ1. The letter repeats every
    // 26 tables and the digit every 10, but the tables used here, 17, 23, 50 and 51, all differ.
    return std::string(static_cast<std::size_t>(message + 1), static_cast<char>('A' + table % 26)) +
           static_cast<char>('0' + table % 10);
}

FMessageTableSet MakeKernelTables()
{
    std::vector<FBytes> tables;
    // Twelve messages a table is also the reason the preview snapshot is filled with values modulo
    // 12: each one then names an existing message.
    for (std::int32_t t = 0; t < 52; ++t)
    {
        std::vector<std::string> texts;
        for (std::int32_t m = 0; m < 12; ++m)
            texts.push_back(KernelText(t, m));
        tables.push_back(MakeMenuFixtureMessageTable(texts));
    }
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    EXPECT_TRUE(set) << set.ErrorText();
    return std::move(*set);
}

// --- The bench -------------------------------------------------------------------------------------------

// The default party members (characters 0, 1 and 2 piloting gears 0, 1 and 2) with numbers of their own.
std::vector<FTestMember> StatusMembers()
{
    // A character's HP has two digits and a gear's four, so the numbers on a card show which
    // record they were read from.
    std::vector<FTestMember> members;
    for (std::uint8_t k = 0; k < 3; ++k)
    {
        FTestMember m;
        m.Character = k;
        m.Gear = k;
        m.Hp = 45;
        m.HpMax = 45;
        m.Ep = 7;
        m.EpMax = 7;
        // Levels 10, 11 and 12: the last digit of the drawn level is the member's number, which
        // the switching tests rely on.
        m.Level = static_cast<std::uint8_t>(10 + k);
        m.GearHp = 1234;
        m.GearHpMax = 1234;
        m.Fuel = 56;
        m.FuelMax = 56;
        members.push_back(m);
    }
    return members;
}

// The result stays empty while the screen runs and is filled when it ends, so tests can tell a
// sub-screen's return from leaving the status screen. The wait at the end keeps the menu alive for
// checks of what was left behind. The pointer must outlive the flow.
FMenuTask RunStatusScreen(FTestMainMenu& menu, std::optional<std::uint8_t>* result)
{
    menu.DrawingOn = true;
    *result = co_await menu.StartStatusScreen();
    co_await WaitForEver(menu);
}

// The order of the members matters. Members must be built before the harness, which is constructed
// from it, and Data and Kernel are destroyed after the harness, whose services point at them.
// Those pointers lead into this object, so a bench has to stay where it was created.
struct FStatusBench
{
    std::unique_ptr<FMenuData> Data;
    FMessageTableSet Kernel = MakeKernelTables();
    std::vector<FTestMember> Members = StatusMembers();
    std::array<std::uint8_t, 3> Slots;
    FMenuHarness Harness;
    FTestMainMenu* Menu = nullptr;
    std::optional<std::uint8_t> Result;

    // Slots hold character numbers, and 255 marks an empty slot. The flag chooses the
    // IsKnownMenuProgram variant of the menu data.
    explicit FStatusBench(std::array<std::uint8_t, 3> slots = {0, 1, 2}, bool knownProgram = false)
        : Data(MakeStatusMenuData(knownProgram)), Slots(slots), Harness(Members, slots)
    {
        Harness.Services.MenuData = Data.get();
        Harness.Services.Font = &MenuPictureFont();
        Harness.Services.MessageTables = &Kernel;
    }

    FGameState& State() { return Harness.Record.State; }

    // The menu with the party in its display slots (slot k showing the harness's slot k).
    FTestMainMenu& Open(FTestMainMenu::FFlow flow = WaitForEver)
    {
        Menu = &OpenTestMainMenu(Harness, std::move(flow));
        FTestMainMenu& menu = *Menu;
        // Both counts start from zero because the loop adds one for each occupied slot; left as
        // they were, they would count some slots twice.
        menu.FilledSlotCount = 0;
        menu.GearSlotCount = 0;
        for (std::size_t k = 0; k < 3; ++k)
        {
            menu.SlotMember(k) = Slots[k];
            // Every occupied slot gets a gear here. Tests of a member without one change the
            // character's record instead.
            menu.SlotHasGear(k) = Slots[k] != 255 ? 1 : 0;
            if (Slots[k] != 255)
            {
                ++menu.FilledSlotCount;
                ++menu.GearSlotCount;
            }
        }
        // Records the image uploads, which the text list tests compare by position.
        menu.VramObserver = &Harness.Observer;
        return menu;
    }

    // The status screen run as command 6 would, from the chosen slot.
    FTestMainMenu& OpenStatus(std::int32_t chosenSlot = 0)
    {
        std::optional<std::uint8_t>* result = &Result;
        // The flow captures a pointer to Result rather than the bench's reference, since the
        // lambda is stored and run later. ChosenSlot is set afterwards but before any frame is
        // stepped.
        FTestMainMenu& menu = Open([result](FTestMainMenu& m) { return RunStatusScreen(m, result); });
        menu.ChosenSlot = chosenSlot;
        return menu;
    }

    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step. The return value says whether it was met, not how long it took.
    bool StepUntil(const std::function<bool()>& done, std::uint32_t cap = FrameCap)
    {
        for (std::uint32_t k = 0; k < cap; ++k)
        {
            if (done())
                return true;
            Harness.StepFrame();
        }
        return done();
    }

    // Until the screen has drawn the card and its choices and waits for the pad.
    bool StepUntilReady()
    {
        // Both conditions are needed: DrawnCommand leaves 255 when the highlight of a choice is
        // drawn, and layer 75 shows that the texts of the card are there.
        return StepUntil([this] { return Menu->DrawnCommand != 255 && Menu->IsLayerShown(75); });
    }

    // The button on the next frame, and the frame on which the screen reads it.
    void Press(std::uint16_t buttons)
    {
        // The button is held for one frame only, so a press counts once. Tests that look at
        // drawing that follows a press step further frames themselves.
        Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
        Harness.StepFrame();
        Harness.StepFrame();
    }

    // After Circle: a sub-screen that waits for the pad is left with Cross; the status screen is back once
    // its choice texts are shown again.
    bool StepUntilBack()
    {
        // Layer 23, the first choice text, must be off when this is called; if it is still shown
        // the loop ends at once and reports success without having waited.
        for (std::uint32_t n = 0; n < FrameCap && !Menu->IsLayerShown(23); ++n)
        {
            // Cross is offered again every eight frames, because the sub-screen may not be reading
            // the pad yet when the first press comes. The frames between let the button be
            // released.
            if (n % 8 == 0)
                Harness.Pad.Hold(Harness.FrameIndex(), 1, Back);
            Harness.StepFrame();
        }
        return Menu->IsLayerShown(23);
    }

    void Steps(std::uint32_t n)
    {
        for (std::uint32_t k = 0; k < n; ++k)
            Harness.StepFrame();
    }
};

// The width in pixels that the menu's small layout gives a text.
std::int32_t WidthOf(FMainMenu& menu, const std::string& text)
{
    // Laying out writes pixels, so it is done in a copy; the menu's own text image keeps the texts
    // the test is about to check.
    FVramImage scratch = menu.SmallTextImage;
    return menu.LayoutTextLine(menu.SmallLayout, scratch, text, 0);
}

struct FRect
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const FRect&, const FRect&) = default;
};

void PrintTo(const FRect& r, std::ostream* os)
{
    *os << "(" << r.X << ", " << r.Y << ") " << r.Width << " x " << r.Height;
}

// Vertices 0 and 3 are opposite corners of the strip, so their difference is the size. This holds
// for upright rectangles only.
FRect ScreenRect(const FGpuPacket& packet)
{
    return {packet.Vertices[0].X, packet.Vertices[0].Y, packet.Vertices[3].X - packet.Vertices[0].X,
            packet.Vertices[3].Y - packet.Vertices[0].Y};
}

// The rectangle of the 3-D corners, back on the screen.
FRect CornerRect(const FGpuPacket& packet)
{
    // The corners are kept relative to the screen's centre, so 160 and 112 are added back: a
    // corner at (-38, 54) is the screen point (122, 166).
    return {packet.CameraVertices[0][0] + 160, packet.CameraVertices[0][1] + 112,
            packet.CameraVertices[3][0] - packet.CameraVertices[0][0],
            packet.CameraVertices[3][1] - packet.CameraVertices[0][1]};
}

// Takes the three channels separately, unlike a grey test, because the comparison marks are
// tinted.
bool AllColour(const FGpuPacket& packet, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::all_of(packet.Vertices.begin(), packet.Vertices.end(),
                       [&](const FGpuVertex& v) { return v.Red == r && v.Green == g && v.Blue == b; });
}

// --- Switching members -----------------------------------------------------------------------------------

struct FSwitchCase
{
    const char* Name;
    std::array<std::uint8_t, 3> Slots;
    std::int32_t Start;
    std::uint16_t Button;
    std::int32_t Shown; // the slot shown afterwards
    // False where the button finds no other occupied slot; the card is then expected to be left
    // entirely alone.
    bool Redrawn;
};

void PrintTo(const FSwitchCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainMenuStatusSwitch : public testing::TestWithParam<FSwitchCase>
{
};

// Checks both which slot is shown and whether the card was drawn at all, since with one member the
// shown slot would look right either way.
TEST_P(MainMenuStatusSwitch, TheShoulderButtonsShowTheNextOccupiedSlot)
{
    const FSwitchCase& c = GetParam();
    FStatusBench bench(c.Slots);
    FTestMainMenu& menu = bench.OpenStatus(c.Start);
    ASSERT_TRUE(bench.StepUntilReady());
    // The portrait's frame is 331 plus the slot, not plus the character.
    EXPECT_EQ(Drawn(menu.StatusScreen.Portrait), (std::vector<FDrawn>{{331 + c.Start, 24, 14}}));

    // A card that is drawn again is drawn afresh: emptied lists show whether it was.
    menu.StatusScreen.Portrait.clear();
    // Number 4 is the level. Clearing one list of sprites and one of digits covers two separate
    // parts of the card.
    menu.StatusScreen.Numbers[4].clear();
    bench.Press(c.Button);
    bench.Steps(4);
    if (!c.Redrawn)
    {
        EXPECT_TRUE(menu.StatusScreen.Portrait.empty());
        EXPECT_TRUE(menu.StatusScreen.Numbers[4].empty());
        return;
    }
    const auto shown = static_cast<std::size_t>(c.Shown);
    const std::uint8_t member = c.Slots[shown];
    EXPECT_EQ(Drawn(menu.StatusScreen.Portrait), (std::vector<FDrawn>{{331 + c.Shown, 24, 14}}));
    // The low bit of the member chooses between two palettes: members 0 and 2 give 0x7440, member
    // 1 gives 0x7441.
    EXPECT_EQ(menu.StatusScreen.NameStrip.Clut, 0x7440 + (member & 1));
    EXPECT_EQ(menu.StatusScreen.NameStrip.Vertices[0].U, 8 * c.Shown);
    // The level byte of the member shown: 10 + the member.
    EXPECT_EQ(Drawn(menu.StatusScreen.Numbers[4]), DigitsAt({1, member}, 108, 60));
    EXPECT_TRUE(menu.IsLayerShown(7));
    EXPECT_TRUE(menu.IsLayerShown(8));
    EXPECT_TRUE(menu.IsLayerShown(75));
}

// The cases cover a step to the neighbour, the wrap at both ends and the skipping of a 255 slot.
// From slot 2 of {255, 1, 2}, R1 wraps to slot 0, finds it empty and goes on to slot 1. The last
// argument turns each case's Name into the test's name, so names must be unique and without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    MainMenuStatus, MainMenuStatusSwitch,
    testing::Values(FSwitchCase{"OneMemberR1StaysWithoutRedraw", {0, 255, 255}, 0, R1, 0, false},
                    FSwitchCase{"OneMemberL1StaysWithoutRedraw", {255, 1, 255}, 1, L1, 1, false},
                    FSwitchCase{"ThreeMembersR1", {0, 1, 2}, 0, R1, 1, true},
                    FSwitchCase{"ThreeMembersL1Wraps", {0, 1, 2}, 0, L1, 2, true},
                    FSwitchCase{"ThreeMembersR1Wraps", {0, 1, 2}, 2, R1, 0, true},
                    FSwitchCase{"R1OverTheEmptySlot", {0, 255, 2}, 0, R1, 2, true},
                    FSwitchCase{"L1OverTheEmptySlot", {0, 255, 2}, 2, L1, 0, true},
                    FSwitchCase{"R1FromTheLastOverTheEmpty", {255, 1, 2}, 2, R1, 1, true}),
    [](const testing::TestParamInfo<FSwitchCase>& info) { return info.param.Name; });

TEST(MainMenuStatusScreen, TheSwitchArrowsShowOnlyWithMoreThanOneMember)
{
    {
        FStatusBench bench({0, 1, 2});
        FTestMainMenu& menu = bench.OpenStatus();
        ASSERT_TRUE(bench.StepUntilReady());
        // The arrows take their x from two table entries but share one row; frames 356 and 357 are
        // the left and the right one.
        EXPECT_EQ(Drawn(menu.SwitchArrows),
                  (std::vector<FDrawn>{{356, ArrowX[0], ArrowRow0}, {357, ArrowX[1], ArrowRow0}}));
        ASSERT_EQ(menu.SwitchArrows.size(), 2u);
        EXPECT_EQ(menu.SwitchArrows[0].InterpolationId, 2u);
        EXPECT_EQ(menu.SwitchArrows[1].InterpolationId, 4u);
        EXPECT_TRUE(menu.IsLayerShown(83));
        EXPECT_TRUE(menu.IsLayerShown(103));
    }
    {
        FStatusBench bench({255, 255, 2});
        // The only member sits in slot 2, so the screen has to be started there.
        FTestMainMenu& menu = bench.OpenStatus(2);
        ASSERT_TRUE(bench.StepUntilReady());
        EXPECT_TRUE(menu.SwitchArrows.empty());
        EXPECT_FALSE(menu.IsLayerShown(83));
        EXPECT_FALSE(menu.IsLayerShown(103));
    }
}

// --- Choices, leaving and the sub-screens ----------------------------------------------------------------

TEST(MainMenuStatusScreen, TheChoicesAreLaidOutAndTheThirdIsChosenFirst)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.OpenStatus();
    ASSERT_TRUE(bench.StepUntilReady());
    // Indexes start at 0, so this is the third and last choice of the row.
    EXPECT_EQ(menu.GridSelected, 2);
    EXPECT_EQ(menu.GridColumns, 3);
    for (std::size_t i = 0; i < 3; ++i)
    {
        // The shown texts: menu texts 4, 5 and 6, each text m being m + 1 letters.
        const FMenuTextCell& cell = menu.StatusChoiceCells[3 + i];
        // Cells 0-2 hold the highlights and cells 3-5 the plain texts, on layers 20-22 and 23-25.
        // The plain texts of choice 0 use menu text 4, which is five letters long.
        const std::int32_t width = WidthOf(menu, std::string(ChoiceTexts[3 + i] + 1u, 'A'));
        EXPECT_EQ(cell.Width, width) << i;
        // A text stands 22 right of and 34 above the cursor place of its choice: (100, 200) gives
        // (122, 166). The height is 13 whatever the text.
        const FRect rect{ChoiceX[i] + 22, ChoiceY[i] - 34, width, 13};
        EXPECT_EQ(CornerRect(cell.A), rect) << i;
        EXPECT_TRUE(menu.IsLayerShown(23 + i)) << i;
    }
    // The highlight of choice 2 only, as wide as its own text.
    EXPECT_FALSE(menu.IsLayerShown(20));
    EXPECT_FALSE(menu.IsLayerShown(21));
    EXPECT_TRUE(menu.IsLayerShown(22));
    const FMenuTextCell& highlight = menu.StatusChoiceCells[2];
    // Highlight 2 uses menu text 3, four letters long, while the plain text of the same choice is
    // seven letters long. A width taken from the wrong cell would therefore be noticed.
    const std::int32_t width = WidthOf(menu, std::string(ChoiceTexts[2] + 1u, 'A'));
    EXPECT_EQ(CornerRect(highlight.A), (FRect{ChoiceX[2] + 22, ChoiceY[2] - 34, width, 13}));
    // The grid's cursor stands at cursor place 9 and the grid's third picture is highlighted (+13).
    EXPECT_EQ(Drawn(menu.CursorLayer), (std::vector<FDrawn>{{264, ChoiceX[2], ChoiceY[2]}}));
    ASSERT_EQ(menu.GridLayers.Pictures.size(), 3u);
    // Pictures start at 100, so the third is 102 and its highlighted form 115.
    EXPECT_EQ(FrameOf(menu.GridLayers.Pictures[2]), GridPictureFirst + 2 + 13);
}

TEST(MainMenuStatusScreen, TheHighlightOfTheChosenChoiceIsDrawnWithItsLayer)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.OpenStatus();
    ASSERT_TRUE(bench.StepUntilReady());
    // The layers are on before the opening zoom has ended, so the test waits for the zoom to stop
    // before it looks at a frame.
    ASSERT_TRUE(bench.StepUntil([&menu] { return menu.ZoomState == 0; }));
    const FMenuFrameRecord frame = bench.Harness.StepFrame();
    // Cell 2 of the small image's text row 4 pairs: u 128, v 13, plane 0; the shown text of the same
    // choice is cell 5 at u 0, v 26, plane 1.
    const auto find = [&frame](std::uint8_t u, std::uint8_t v, std::uint16_t clut) -> const FGpuPacket*
    {
        for (const FGpuPacket& packet : frame.Packets)
            if (packet.Texpage == 5 && packet.Clut == clut && packet.Vertices[0].U == u &&
                packet.Vertices[0].V == v)
                return &packet;
        return nullptr;
    };
    const FGpuPacket* highlight = find(128, 13, 0x7440);
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->Space, MenuProjection::ZoomCamera);
    EXPECT_EQ(highlight->Vertices[0].X, ChoiceX[2] + 22);
    EXPECT_EQ(highlight->Vertices[0].Y, ChoiceY[2] - 34);
    EXPECT_NE(find(0, 26, 0x7441), nullptr);
    // Not drawn once its layer is off.
    menu.HideLayer(22);
    // A second frame is needed, because the first record keeps the packets it was given before the
    // layer was turned off.
    const FMenuFrameRecord hidden = bench.Harness.StepFrame();
    EXPECT_EQ(std::count_if(hidden.Packets.begin(), hidden.Packets.end(),
                            [](const FGpuPacket& p) {
                                return p.Texpage == 5 && p.Clut == 0x7440 && p.Vertices[0].U == 128 &&
                                       p.Vertices[0].V == 13;
                            }),
              0);
}

struct FChoiceCase
{
    const char* Name;
    // Choices beyond this number are overwritten with NoChoice before the screen opens.
    std::int32_t Entries; // of the grid row
    std::vector<std::uint16_t> Presses;
    std::vector<std::int32_t> Choices; // after each press
};

void PrintTo(const FChoiceCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainMenuStatusChoices : public testing::TestWithParam<FChoiceCase>
{
};

// Follows every press through four things that have to agree: the selected grid entry, the drawn
// highlight, the layers and the cursor's place.
TEST_P(MainMenuStatusChoices, UpAndDownMoveTheChoiceAndWrap)
{
    const FChoiceCase& c = GetParam();
    FStatusBench bench;
    // With two entries this blanks entry 2 alone; with three the loop does nothing.
    for (std::size_t e = static_cast<std::size_t>(c.Entries); e < 3; ++e)
        PutWord(*bench.Data, StatusGridRow + 8 * e, NoChoice);
    FTestMainMenu& menu = bench.OpenStatus();
    ASSERT_TRUE(bench.StepUntilReady());
    for (std::size_t k = 0; k < c.Presses.size(); ++k)
    {
        bench.Press(c.Presses[k]);
        // One more frame after the press lets the drawing catch up with the new selection.
        bench.Steps(1);
        const std::int32_t choice = c.Choices[k];
        EXPECT_EQ(menu.GridSelected, choice) << k;
        EXPECT_EQ(menu.DrawnCommand, choice) << k;
        for (std::int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(menu.IsLayerShown(static_cast<std::size_t>(20 + i)), i == choice) << k << " " << i;
        const FMenuTextCell& highlight = menu.StatusChoiceCells[static_cast<std::size_t>(choice)];
        EXPECT_EQ(CornerRect(highlight.A).X, ChoiceX[static_cast<std::size_t>(choice)] + 22) << k;
        EXPECT_EQ(Drawn(menu.CursorLayer),
                  (std::vector<FDrawn>{{264, ChoiceX[static_cast<std::size_t>(choice)],
                                        ChoiceY[static_cast<std::size_t>(choice)]}}))
            << k;
    }
}

// Down lowers the choice and Up raises it. From the start on 2, three presses of Down give 1, 0
// and, by wrapping, 2. In the row of two the start is 1, so Up wraps to 0, Down wraps back to 1
// and the next Down gives 0.
INSTANTIATE_TEST_SUITE_P(
    MainMenuStatus, MainMenuStatusChoices,
    testing::Values(FChoiceCase{"DownFromTheThird", 3, {Down}, {1}},
                    FChoiceCase{"DownAtZeroWrapsToTheLast", 3, {Down, Down, Down}, {1, 0, 2}},
                    FChoiceCase{"UpAtTheLastWrapsToZero", 3, {Up, Up}, {0, 1}},
                    // A grid row of two choices keeps the first choice on its last entry.
                    FChoiceCase{"TwoChoicesWrap", 2, {Up, Down, Down}, {0, 1, 0}}),
    [](const testing::TestParamInfo<FChoiceCase>& info) { return info.param.Name; });

TEST(MainMenuStatusScreen, CrossLeavesWithResultOneAndPutsTheHighlightAndCursorAway)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.OpenStatus();
    ASSERT_TRUE(bench.StepUntilReady());
    bench.Press(Back);
    // Result is filled only when the screen has ended, so a value here already shows that Cross
    // was taken as leaving.
    ASSERT_TRUE(bench.Result.has_value());
    EXPECT_EQ(*bench.Result, 1);
    for (std::size_t layer : {3u, 4u, 20u, 21u, 22u})
        EXPECT_FALSE(menu.IsLayerShown(layer)) << layer;
    // The card, the bars, the texts and the choice texts stay for the dispatcher's tidy-up.
    for (std::size_t layer : {7u, 8u, 75u, 23u, 24u, 25u})
        EXPECT_TRUE(menu.IsLayerShown(layer)) << layer;
}

TEST(MainMenuStatusScreen, TheOpeningZoomsAndSlidesThePanelsOutOnce)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.OpenStatus();
    // Set before the screen runs, so that the opening sound is among the recorded effects.
    menu.SoundOn = true;
    ASSERT_TRUE(bench.StepUntilReady());
    const auto zooms = [&bench]
    {
        const std::vector<std::uint32_t> effects = bench.Harness.Sound.Effects();
        return std::count(effects.begin(), effects.end(), MenuSound::ZoomIn);
    };
    EXPECT_EQ(zooms(), 1);
    for (std::size_t layer : {0u, 1u, 2u})
        EXPECT_FALSE(menu.IsLayerShown(layer)) << layer;
    // Switching the member draws the card again but is no new opening, so the count must stay at
    // one.
    bench.Press(R1);
    bench.Steps(4);
    EXPECT_EQ(zooms(), 1);
}

class MainMenuStatusSubScreens : public testing::TestWithParam<std::int32_t>
{
};

TEST_P(MainMenuStatusSubScreens, TheCardIsDrawnAgainAfterTheSubScreen)
{
    const std::int32_t choice = GetParam();
    FStatusBench bench;
    FTestMainMenu& menu = bench.OpenStatus(1);
    ASSERT_TRUE(bench.StepUntilReady());
    // The screen opens on choice 2 and Down lowers it, so choice 0 takes two presses and choice 2
    // none.
    for (std::int32_t k = 2; k > choice; --k)
        bench.Press(Down);
    ASSERT_TRUE(bench.StepUntilReady());
    ASSERT_EQ(menu.GridSelected, choice);

    // Emptied on purpose: whatever is found in them later must have been drawn after the
    // sub-screen.
    menu.StatusScreen.Portrait.clear();
    menu.StatusScreen.BarCount = 0;
    bench.Press(Confirm);
    ASSERT_TRUE(bench.StepUntilBack());
    // An empty result shows that the Cross presses ended the sub-screen and not the status screen
    // itself.
    EXPECT_FALSE(bench.Result.has_value());
    for (std::size_t layer : {4u, 7u, 8u, 75u, 10u, 24u, 25u})
        EXPECT_TRUE(menu.IsLayerShown(layer)) << layer;
    // The highlight waits for the next round's drawing; the cursor is back on the choice.
    EXPECT_EQ(menu.DrawnCommand, 255);
    EXPECT_EQ(Drawn(menu.CursorLayer), (std::vector<FDrawn>{{264, ChoiceX[static_cast<std::size_t>(choice)],
                                                             ChoiceY[static_cast<std::size_t>(choice)]}}));
    EXPECT_EQ(menu.SwitchArrows.size(), 2u);
    // The equipment screen's return redraws the bars at once.
    EXPECT_EQ(menu.StatusScreen.BarCount, choice == 0 ? 7 : 0);

    // The next frame draws the card of the same slot again.
    bench.Harness.StepFrame();
    // Frame 332 is the portrait of slot 1, the slot the screen was opened on, so the sub-screen
    // has not changed the member shown.
    EXPECT_EQ(Drawn(menu.StatusScreen.Portrait), (std::vector<FDrawn>{{332, 24, 14}}));
    ASSERT_TRUE(bench.StepUntilReady());
    EXPECT_TRUE(menu.IsLayerShown(static_cast<std::size_t>(20 + choice)));
    EXPECT_EQ(menu.StatusScreen.BarCount, 7);
}

std::string SubScreenName(const testing::TestParamInfo<std::int32_t>& info)
{
    static const std::array<const char*, 3> names{"Equipment", "Ether", "AbilityProgress"};
    // The parameter is used as the index, so the order of the names must follow the choices 0, 1
    // and 2.
    return names[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(MainMenuStatus, MainMenuStatusSubScreens, testing::Values(0, 1, 2), SubScreenName);

// --- The status card -------------------------------------------------------------------------------------

// Character 1's record with the card's numbers.
void WriteCardNumbers(FStatusBench& bench, std::array<std::uint8_t, 3> combined)
{
    // The two long values have seven and eight different digits, so a number that is cut off or
    // read from the other offset cannot pass. The function returns void because the ASSERT_ macros
    // leave it with a plain return.
    FMutableByteSpan c = CharacterRecordOf(bench.State(), 1);
    ASSERT_TRUE(WriteU32Le(c, 68, 1234567));
    ASSERT_TRUE(WriteU32Le(c, 60, 12345678));
    ASSERT_TRUE(WriteU8(c, 119, combined[0]));
    ASSERT_TRUE(WriteU8(c, 120, combined[1]));
    ASSERT_TRUE(WriteU8(c, 121, combined[2]));
    // A gear's card shows this value as number 6, where a character's card shows the one combined
    // from bytes 119 to 121.
    FMutableByteSpan g = GearRecordOf(bench.State(), 1);
    ASSERT_TRUE(WriteU16Le(g, 104, 321));
}

TEST(MainMenuStatusCard, ACharactersCardShowsItsNumbersAtTheLayoutsPlaces)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.Open();
    WriteCardNumbers(bench, {10, 5, 3});
    menu.DrawStatusCard(1, false);
    const FStatusScreenGroup& card = menu.StatusScreen;

    ASSERT_EQ(card.Portrait.size(), 1u);
    EXPECT_EQ(FrameOf(card.Portrait[0]), 332);
    // The portrait is drawn 48 x 48 although the sheet's part is only 8 x 8, so its size does not
    // come from the frame.
    EXPECT_EQ(ScreenRect(card.Portrait[0]), (FRect{24, 14, 48, 48}));
    EXPECT_EQ(card.NameStrip.Code, 0x2C);
    EXPECT_EQ(card.NameStrip.Texpage, 6);
    EXPECT_EQ(card.NameStrip.Clut, 0x7441);
    EXPECT_TRUE(AllColour(card.NameStrip, 128, 128, 128));
    EXPECT_EQ(ScreenRect(card.NameStrip), (FRect{150, 20, 72, 13}));
    EXPECT_EQ(card.NameStrip.Vertices[0].U, 8);
    EXPECT_EQ(card.NameStrip.Vertices[0].V, 113);
    // The strip's texel width equals its width on screen, 72, so it is drawn without scaling.
    EXPECT_EQ(card.NameStrip.Vertices[3].U, 8 + 72);
    EXPECT_EQ(Drawn(card.Decorations), (std::vector<FDrawn>{{20, 11, -3}}));

    // HP 45 of 45 and EP 7 of 7: right-aligned and packed to the left.
    EXPECT_EQ(Drawn(card.Numbers[0]), DigitsAt({4, 5}, 168, 40));
    // Right-aligned in three places from x 160, 45 starts at 168. The maximum is packed to the
    // left instead and starts exactly at its place, x 200.
    EXPECT_EQ(Drawn(card.Numbers[1]), DigitsAt({4, 5}, 200, 40));
    EXPECT_EQ(Drawn(card.Numbers[2]), DigitsAt({7}, 168, 50));
    EXPECT_EQ(Drawn(card.Numbers[3]), DigitsAt({7}, 200, 50));
    // Level 11 fills the last two of three digit places from x 100, hence 108. The next two
    // numbers are as long as their fields and start at 100 itself.
    EXPECT_EQ(Drawn(card.Numbers[4]), DigitsAt({1, 1}, 108, 60));
    EXPECT_EQ(Drawn(card.Numbers[5]), DigitsAt({1, 2, 3, 4, 5, 6, 7}, 100, 70));
    EXPECT_EQ(Drawn(card.Numbers[7]), DigitsAt({1, 2, 3, 4, 5, 6, 7, 8}, 100, 90));
    EXPECT_TRUE(menu.IsLayerShown(7));
}

TEST(MainMenuStatusCard, AGearsCardIsMovedLeftAndShowsTheGearsNumbers)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.Open();
    WriteCardNumbers(bench, {10, 5, 3});
    menu.DrawStatusCard(1, true);
    const FStatusScreenGroup& card = menu.StatusScreen;

    // The portrait's own x of 24 becomes 0 by the same move that shifts the rest of the card.
    EXPECT_EQ(Drawn(card.Portrait), (std::vector<FDrawn>{{332, 0, 14}}));
    EXPECT_EQ(ScreenRect(card.Portrait[0]), (FRect{0, 14, 48, 48}));
    // Gear 1: palette 0x7440 + (1 + 11) & 1, the gears' name strip entry 3 + slot.
    EXPECT_EQ(card.NameStrip.Clut, 0x7440);
    EXPECT_EQ(ScreenRect(card.NameStrip), (FRect{126, 20, 96, 13}));
    EXPECT_EQ(card.NameStrip.Vertices[0].U, 32);
    EXPECT_EQ(card.NameStrip.Vertices[0].V, 152);
    // Every x of a gear's card lies 24 further left, the decorations' too.
    EXPECT_EQ(Drawn(card.Decorations), (std::vector<FDrawn>{{21, 12 - 24, 13}}));

    // HP 1,234 of 1,234 (32-bit), fuel 56 of 56 (16-bit), each with its own move.
    EXPECT_EQ(Drawn(card.Numbers[0]), DigitsAt({1, 2, 3, 4}, 152, 40));
    // The maximum starts from place (200, 40): 24 less for a gear's card gives 176, and a further
    // move of -32 and +8 puts it at (144, 48), below the current value.
    EXPECT_EQ(Drawn(card.Numbers[1]), DigitsAt({1, 2, 3, 4}, 144, 48));
    EXPECT_EQ(Drawn(card.Numbers[2]), DigitsAt({5, 6}, 152, 58));
    EXPECT_EQ(Drawn(card.Numbers[3]), DigitsAt({5, 6}, 144, 66));
    EXPECT_EQ(Drawn(card.Numbers[4]), DigitsAt({1, 1}, 84, 60));
    EXPECT_EQ(Drawn(card.Numbers[5]), DigitsAt({1, 2, 3, 4, 5, 6, 7}, 76, 70));
    // 321 keeps the order of its digits. Its place is (100 - 24, 80) with a move of +24 and +8.
    EXPECT_EQ(Drawn(card.Numbers[6]), DigitsAt({3, 2, 1}, 100, 88));
    EXPECT_EQ(Drawn(card.Numbers[7]), DigitsAt({1, 2, 3, 4, 5, 6, 7, 8}, 76, 90));
    // Number 8 is the mark beside a character's combined value, and a gear's card does not have
    // one.
    EXPECT_TRUE(card.Numbers[8].empty());
}

struct FCombinedCase
{
    // Chosen so that the first pair stays below 65,536 and the second exceeds it, which checks the
    // 16-bit wrap as well.
    std::array<std::uint8_t, 3> Bytes; // 119, 120, 121
    bool KnownProgram;
    std::vector<std::int32_t> Digits;
    std::int32_t FirstX;
    std::int32_t Mark;
};

TEST(MainMenuStatusCard, TheCombinedValueFollowsTheKnownProgramFlag)
{
    const FCombinedCase cases[] = {
        // s = 15, w = 153 x 22 = 3,366: 33 and its tenths 6, or 15 and 0 (w is not below 1,500).
        {{10, 5, 3}, false, {3, 3}, 108, 6},
        {{10, 5, 3}, true, {1, 5}, 108, 0},
        // s = 510, w = 5,100 x 22 wrapped at 65,536 = 46,664: 466 and 6, or 510 and 1 (below 51,000).
        {{255, 255, 0}, false, {4, 6, 6}, 100, 6},
        {{255, 255, 0}, true, {5, 1, 0}, 100, 1},
    };
    for (const FCombinedCase& c : cases)
    {
        FStatusBench bench({0, 1, 2}, c.KnownProgram);
        FTestMainMenu& menu = bench.Open();
        WriteCardNumbers(bench, c.Bytes);
        menu.DrawStatusCard(1, false);
        EXPECT_EQ(Drawn(menu.StatusScreen.Numbers[6]), DigitsAt(c.Digits, c.FirstX, 80)) << c.KnownProgram;
        // The mark is a digit frame at a fixed x of 132, just past the three-digit field that
        // starts at 100 and whatever the number's length. It carries the tenths without the known
        // program flag and 0 or 1 with it.
        EXPECT_EQ(Drawn(menu.StatusScreen.Numbers[8]), (std::vector<FDrawn>{{c.Mark, 132, 80}}))
            << int{c.Bytes[0]} << " " << c.KnownProgram;
    }
}

TEST(MainMenuStatusCard, TheGearSwitchMarksDarkenOneByTheSlotsFlagByte)
{
    struct FCase
    {
        // Slot 1 reads the flag byte numbered by Order[1]. With {0, 2, 1} that is byte 2, so
        // setting byte 1 has no effect on it.
        std::array<std::uint8_t, 3> Order;
        std::int32_t FlagByte; // set to 1; -1 none
        std::size_t Darkened;
    };
    const FCase cases[] = {
        {{0, 1, 2}, 1, 0}, {{0, 1, 2}, -1, 1}, {{0, 1, 2}, 0, 1}, // another slot's byte
        {{0, 2, 1}, 2, 0},                                        // slot 1 reads the byte its order names
        {{0, 2, 1}, 1, 1},
    };
    for (const FCase& c : cases)
    {
        FStatusBench bench;
        FTestMainMenu& menu = bench.Open();
        menu.SlotOrder = c.Order;
        if (c.FlagByte >= 0)
            SetStateFlagByte(bench.State(), c.FlagByte, 1);
        // With the flag set the first mark is darkened, otherwise the second; exactly one of the
        // two is dark in every case.
        menu.DrawStatusMarks(1, true);
        const std::vector<FGpuPacket>& marks = menu.StatusScreen.Marks;
        ASSERT_EQ(Drawn(marks), (std::vector<FDrawn>{{60, 120, 90}, {61, 152, 90}}));
        for (std::size_t k = 0; k < 2; ++k)
        {
            const FGpuPacket& mark = marks[k];
            if (k == c.Darkened)
            {
                EXPECT_EQ(mark.Code, 0x2E) << c.FlagByte;
                EXPECT_EQ(mark.Texpage & 0x20, 0x20) << c.FlagByte;
                EXPECT_TRUE(AllColour(mark, 0x20, 0x20, 0x20)) << c.FlagByte;
            }
            else
            {
                EXPECT_EQ(mark.Code, 0x2D) << c.FlagByte;
                EXPECT_TRUE(AllColour(mark, 128, 128, 128)) << c.FlagByte;
            }
        }
    }
    // A character has no marks.
    FStatusBench bench;
    FTestMainMenu& menu = bench.Open();
    // The gear's call comes first so that there are marks to remove: the character's call must
    // empty the list, not merely add nothing.
    menu.DrawStatusMarks(1, true);
    menu.DrawStatusMarks(1, false);
    EXPECT_TRUE(menu.StatusScreen.Marks.empty());
}

// --- The value bars --------------------------------------------------------------------------------------

TEST(MainMenuStatusBars, BarLengthsFollowTheLargestValueOfBothSets)
{
    struct FCase
    {
        std::array<std::uint16_t, 7> Values;
        std::array<std::uint16_t, 7> Compare;
        std::array<std::int32_t, 7> Lengths;
    };
    // The lengths fit two truncating steps, first to whole percent of the largest value and then
    // to 64ths. 25 of 200 is 12 percent and 12 x 64 / 100 is 7, where a single division would give
    // 8. 65,534 of 65,535 is 99 percent, hence 63. With both sets all zero every bar has length 0.
    const FCase cases[] = {
        {{200, 100, 50, 0, 150, 25, 1}, {}, {64, 32, 16, 0, 48, 7, 0}},
        {{}, {}, {0, 0, 0, 0, 0, 0, 0}},
        // The compare set's largest value sets the scale even when the bars show the other set.
        {{100, 50, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 400}, {16, 7, 0, 0, 0, 0, 0}},
        {{65535, 65534, 1, 0, 0, 0, 0}, {}, {64, 63, 0, 0, 0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        FStatusBench bench;
        FTestMainMenu& menu = bench.Open();
        menu.StatValues = c.Values;
        // Filled even though the comparison is off, because the scale is taken over both sets.
        menu.CompareValues = c.Compare;
        menu.DrawValueBars(0, false, false);
        const FStatusScreenGroup& bars = menu.StatusScreen;
        ASSERT_EQ(bars.BarCount, 7);
        for (std::size_t j = 0; j < 7; ++j)
        {
            const FGpuPacket& bar = bars.Bars[j];
            const auto y = 42 + 8 * static_cast<std::int32_t>(j);
            EXPECT_EQ(bar.Code, 0x38) << j;
            // Card 0 has its origin at (152, 38), and the table's offset (30, 4) puts the first
            // bar at (182, 42). Rows are 8 apart, and a bar of value 0 still has a packet, of
            // width 0.
            EXPECT_EQ(ScreenRect(bar), (FRect{182, y, c.Lengths[j], 6})) << j << " " << c.Values[j];
            for (std::size_t k = 0; k < 4; ++k)
            {
                const FGpuVertex& v = bar.Vertices[k];
                // Vertices 0 and 1 are the upper edge, so each bar fades from a light red at the
                // top to black at the bottom.
                const bool top = k < 2;
                EXPECT_EQ(v.Red, top ? 255 : 0) << j;
                EXPECT_EQ(v.Green, top ? 128 : 0) << j;
                EXPECT_EQ(v.Blue, top ? 128 : 0) << j;
            }
        }
        EXPECT_TRUE(menu.IsLayerShown(8));
        EXPECT_FALSE(menu.IsLayerShown(ValueBarCompareLayer));
    }
}

TEST(MainMenuStatusBars, DigitsAndLabelsWithTheOddRowsShaded)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.Open();
    // One, three and four digits, and a 0. All are right-aligned in four places from x 252, so the
    // last digit stands at 276 in each row, and the zero is drawn as a digit rather than left
    // blank.
    menu.StatValues = {200, 1234, 5, 0, 0, 0, 0};
    menu.DrawValueBars(0, false, false);
    const FStatusScreenGroup& bars = menu.StatusScreen;
    EXPECT_EQ(Drawn(bars.BarDigits[0]), DigitsAt({2, 0, 0}, 260, 42));
    EXPECT_EQ(Drawn(bars.BarDigits[1]), DigitsAt({1, 2, 3, 4}, 252, 50));
    EXPECT_EQ(Drawn(bars.BarDigits[2]), DigitsAt({5}, 276, 58));
    EXPECT_EQ(Drawn(bars.BarDigits[3]), DigitsAt({0}, 276, 66));
    // Four rows are enough to see the shading alternate and still include the row that shows only
    // a 0.
    for (std::size_t j = 0; j < 4; ++j)
        for (const FGpuPacket& digit : bars.BarDigits[j])
        {
            const bool odd = j % 2 != 0;
            EXPECT_EQ(digit.Code, odd ? 0x2C : 0x2D) << j;
            EXPECT_TRUE(odd ? AllColour(digit, 64, 64, 64) : AllColour(digit, 128, 128, 128)) << j;
        }
    std::vector<FDrawn> labels;
    // The label offsets are added to the card's origin: label 1 is frame 41 at (152 + 3, 38 + 0).
    for (std::int32_t k = 0; k < 7; ++k)
        labels.push_back({LabelFrameFirst + k, 152 + 2 + k, 38 + 1 - k});
    EXPECT_EQ(Drawn(bars.BarLabels), labels);
    for (std::size_t k = 0; k < bars.BarLabels.size(); ++k)
        EXPECT_EQ(bars.BarLabels[k].Vertices[0].Red, k % 2 != 0 ? 64 : 128) << k;
}

TEST(MainMenuStatusBars, TheSecondCardAndAGearUseTheirOwnOriginAndLabels)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.Open();
    // Equal values make every bar the full 64 long, so only the origin and the labels can differ.
    menu.StatValues = {10, 10, 10, 10, 10, 10, 10};
    menu.DrawValueBars(1, false, true);
    const FStatusScreenGroup& bars = menu.StatusScreen;
    // A gear has six values. The seventh given above is ignored, and its digit list stays empty.
    EXPECT_EQ(bars.BarCount, 6);
    std::vector<FDrawn> labels;
    for (std::int32_t k = 7; k < 13; ++k)
        labels.push_back({LabelFrameFirst + k, 128 + 2 + k, 144 + 1 - k});
    EXPECT_EQ(Drawn(bars.BarLabels), labels);
    // Here the origin is (128, 144). The sixth bar lies at 128 + 30 and 144 + 4 + 5 x 8, and its
    // digits start at 128 + 100 + 16, since 10 fills the last two of four places.
    EXPECT_EQ(ScreenRect(bars.Bars[5]), (FRect{158, 148 + 40, 64, 6}));
    EXPECT_EQ(Drawn(bars.BarDigits[5]), DigitsAt({1, 0}, 244, 188));
    EXPECT_TRUE(bars.BarDigits[6].empty());

    // Only the six bars are drawn.
    menu.DrawingOn = true;
    const FMenuFrameRecord frame = bench.Harness.StepFrame();
    EXPECT_EQ(std::count_if(frame.Packets.begin(), frame.Packets.end(),
                            [](const FGpuPacket& p) { return p.Code == 0x38; }),
              6);
}

TEST(MainMenuStatusBars, ACompareDrawsTheChangeBetweenTheBarsEnds)
{
    FStatusBench bench;
    FTestMainMenu& menu = bench.Open();
    // The largest value of both sets is 100, so lengths can be read as percent: 80 gives 51, 70
    // gives 44 and 50 gives 32. The three rows cover a fall, a rise and no change.
    menu.StatValues = {100, 50, 50, 0, 0, 0, 0};
    menu.CompareValues = {80, 70, 50, 0, 0, 0, 0};
    menu.DrawValueBars(0, true, false);
    const FStatusScreenGroup& bars = menu.StatusScreen;

    // The bars and digits show the compared values.
    EXPECT_EQ(ScreenRect(bars.Bars[0]).Width, 51);
    EXPECT_EQ(ScreenRect(bars.Bars[1]).Width, 44);
    EXPECT_EQ(Drawn(bars.BarDigits[0]), DigitsAt({8, 0}, 268, 42));

    struct FChange
    {
        FRect Between;
        std::int32_t Frame;
        std::array<std::uint8_t, 3> Colour;
        std::vector<std::int32_t> Difference;
    };
    // The strip between runs from the shorter end to the longer one. Row 0 goes from 51 to 64, 13
    // wide, and row 1 from 32 to 44, 12 wide. The difference is given without a sign; the mark's
    // frame and colour tell its direction.
    const std::array<FChange, 2> changes{{
        {{182 + 51, 42, 13, 6}, 227, {128, 64, 64}, {2, 0}}, // 80 against 100: lower
        {{182 + 32, 50, 12, 6}, 229, {64, 64, 128}, {2, 0}}, // 70 against 50: higher
    }};
    for (std::size_t j = 0; j < changes.size(); ++j)
    {
        const FChange& c = changes[j];
        const auto y = 42 + 8 * static_cast<std::int32_t>(j);
        EXPECT_EQ(bars.CompareShown[j], 1) << j;
        EXPECT_EQ(ScreenRect(bars.CompareBars[j]), c.Between) << j;
        // The direction mark comes first at x 284 and the digits follow from 292, all in one list
        // and in that order.
        std::vector<FDrawn> marks{{c.Frame, 284, y}};
        for (const FDrawn& d : DigitsAt(c.Difference, 292, y))
            marks.push_back(d);
        EXPECT_EQ(Drawn(bars.CompareMarks[j]), marks) << j;
        for (const FGpuPacket& packet : bars.CompareMarks[j])
        {
            EXPECT_EQ(packet.Code & 1, 0) << j;
            EXPECT_TRUE(AllColour(packet, c.Colour[0], c.Colour[1], c.Colour[2])) << j;
        }
    }
    // Equal values draw no change.
    for (std::size_t j = 2; j < 7; ++j)
    {
        EXPECT_EQ(bars.CompareShown[j], 0) << j;
        EXPECT_TRUE(bars.CompareMarks[j].empty()) << j;
    }
    EXPECT_TRUE(menu.IsLayerShown(ValueBarCompareLayer));

    // The change is drawn only while the comparison layer is shown.
    menu.DrawingOn = true;
    // Each call steps one frame and counts the direction marks in it, so it measures what was
    // really submitted and not what the lists hold.
    const auto changesDrawn = [&bench]
    {
        const FMenuFrameRecord frame = bench.Harness.StepFrame();
        return std::count_if(frame.Packets.begin(), frame.Packets.end(),
                             [](const FGpuPacket& p) { return FrameOf(p) == 227 || FrameOf(p) == 229; });
    };
    EXPECT_EQ(changesDrawn(), 2);
    menu.HideLayer(ValueBarCompareLayer);
    EXPECT_EQ(changesDrawn(), 0);

    // Without a difference the layer is left as it was.
    menu.CompareValues = menu.StatValues;
    menu.DrawValueBars(0, true, false);
    EXPECT_FALSE(menu.IsLayerShown(ValueBarCompareLayer));
    EXPECT_EQ(std::count(bars.CompareShown.begin(), bars.CompareShown.end(), 1), 0);
}

// --- The text list ---------------------------------------------------------------------------------------

struct FTextCase
{
    const char* Name;
    // Kind 0 lists the items and parts at x 208; kinds 1 and 2 list them at x 40, each on text
    // rows of its own.
    std::int32_t Kind;
    bool Gear;
    bool Preview;
    // The position in the list is the row on screen, and the number of entries is the number of
    // rows expected to be shown.
    std::vector<std::array<std::int32_t, 2>> Rows; // (table, message)
    bool Strip;                                    // the gear's name strip in row 4
};

void PrintTo(const FTextCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MainMenuStatusTexts : public testing::TestWithParam<FTextCase>
{
};

// Each byte written below is a message number in one of the kernel's tables. The drawn text is
// recognised by its width, which depends on the table and on the message.
TEST_P(MainMenuStatusTexts, TheRowsNameTheMembersEquipment)
{
    const FTextCase& c = GetParam();
    FStatusBench bench;
    FTestMainMenu& menu = bench.Open();
    // Character 1's items and gear 1's parts, and a different snapshot for the preview.
    FMutableByteSpan character = CharacterRecordOf(bench.State(), 1);
    // Bytes 106 and 111-114 name messages of table 23, and bytes 116-118 messages of table 17.
    // Byte 118 is 0, and its row is still expected, so 0 is a name like any other here.
    for (const auto& [offset, value] : std::vector<std::array<std::uint8_t, 2>>{
             {106, 3}, {116, 1}, {117, 2}, {118, 0}, {111, 4}, {112, 5}, {113, 6}, {114, 7}})
        ASSERT_TRUE(WriteU8(character, offset, value));
    FMutableByteSpan gear = GearRecordOf(bench.State(), 1);
    // Bytes 12, 15 and 4-7 belong to table 51 and bytes 9-11 to table 50. Byte 15 appears only in
    // kind 0, which is why a gear has five rows there and four in kind 1.
    for (const auto& [offset, value] : std::vector<std::array<std::uint8_t, 2>>{
             {12, 1}, {15, 2}, {9, 3}, {10, 4}, {11, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}})
        ASSERT_TRUE(WriteU8(gear, offset, value));
    // The snapshot differs from the records, so a preview that read the records, or a plain list
    // that read the snapshot, would show other names.
    for (std::size_t k = 0; k < menu.EquipScreen.Snapshot.size(); ++k)
        menu.EquipScreen.Snapshot[k] = static_cast<std::uint8_t>(k % 12);

    menu.DrawStatusTexts(1, c.Kind, c.Preview, c.Gear);
    const FStatusScreenGroup& texts = menu.StatusScreen;
    const std::int32_t x = c.Kind == 0 ? 208 : 40;
    // The first of the thirteen text rows for each kind: kind 2 starts at entry 9, which is y 110.
    const std::size_t firstY = c.Kind == 0 ? 0 : (c.Kind == 1 ? 5 : 9);
    for (std::size_t i = 0; i < texts.TextCells.size(); ++i)
    {
        if (i >= c.Rows.size())
        {
            // Cells past the list may hold old contents; only the shown flag says whether they are
            // drawn.
            EXPECT_EQ(texts.TextShown[i], 0) << i;
            continue;
        }
        const FMenuTextCell& cell = texts.TextCells[i];
        const std::int32_t width = WidthOf(menu, KernelText(c.Rows[i][0], c.Rows[i][1]));
        EXPECT_EQ(texts.TextShown[i], 1) << i;
        EXPECT_EQ(cell.Width, width) << i;
        const FRect rect{x, TextRowY(firstY + i), width, 13};
        EXPECT_EQ(ScreenRect(cell.A), rect) << i;
        EXPECT_EQ(CornerRect(cell.A), rect) << i;
        EXPECT_EQ(cell.A.Code, 0x2C) << i;
        EXPECT_EQ(cell.A.Texpage, 5) << i;
        // Neighbouring rows share one area of the texture and are separated by palette. Rows 0 and
        // 1 lie at u 0, rows 2 and 3 at u 128, and row 4 starts the next line of 13 texels, at v
        // 52.
        EXPECT_EQ(cell.A.Clut, 0x7440 | (i & 1)) << i;
        EXPECT_EQ(cell.A.Vertices[0].U, (i / 2) % 2 != 0 ? 128 : 0) << i;
        EXPECT_EQ(cell.A.Vertices[0].V, 39 + 13 * (i / 4)) << i;
    }
    // Two rows an upload: (320, 39), (352, 39), then (320, 52).
    std::vector<std::array<std::int32_t, 2>> uploads;
    for (const FVramImage& image : bench.Harness.Observer.Uploads)
        uploads.push_back({image.X, image.Y});
    std::vector<std::array<std::int32_t, 2>> expected{{320, 39}, {352, 39}};
    // Only a gear's kind 0 has a fifth row, which needs an upload of its own although it fills
    // just half of the pair.
    if (c.Rows.size() > 4)
        expected.push_back({320, 52});
    EXPECT_EQ(uploads, expected);

    // A character's kind 0 has four names, which leaves row 4 free for the strip with the gear's
    // name.
    EXPECT_EQ(texts.TextNameStripShown, c.Strip ? 1 : 0);
    if (c.Strip)
    {
        // Gear 1: palette 0x7440 + 1 - 1, the gears' strip entry 3 + slot.
        const FGpuPacket& strip = texts.TextNameStrip;
        EXPECT_EQ(strip.Code, 0x2C);
        EXPECT_EQ(strip.Texpage, 6);
        EXPECT_EQ(strip.Clut, 0x7440);
        EXPECT_EQ(ScreenRect(strip), (FRect{208, TextRowY(4), 96, 13}));
        EXPECT_EQ(CornerRect(strip), (FRect{208, TextRowY(4), 96, 13}));
        EXPECT_EQ(strip.Vertices[0].U, 32);
        EXPECT_EQ(strip.Vertices[0].V, 152);
    }
    EXPECT_TRUE(menu.IsLayerShown(75));

    // The tick draws the shown rows (and the strip) through the zoom camera.
    menu.DrawingOn = true;
    const FMenuFrameRecord frame = bench.Harness.StepFrame();
    // The code together with the zoom camera picks out the texts and the strip, so a row that is
    // drawn twice or left out changes the count.
    const auto drawn = std::count_if(frame.Packets.begin(), frame.Packets.end(),
                                     [](const FGpuPacket& p)
                                     { return p.Space == MenuProjection::ZoomCamera && p.Code == 0x2C; });
    EXPECT_EQ(drawn, static_cast<std::ptrdiff_t>(c.Rows.size() + (c.Strip ? 1 : 0)));
}

// In the previews the message is the snapshot entry's number modulo 12. Entries 10, 11 and 12 give
// messages 10, 11 and 0; byte 15 of a gear is three past byte 12 and so reads entry 3.
INSTANTIATE_TEST_SUITE_P(
    MainMenuStatus, MainMenuStatusTexts,
    testing::Values(
        FTextCase{"CharacterKind0", 0, false, false, {{23, 3}, {17, 1}, {17, 2}, {17, 0}}, true},
        FTextCase{"GearKind0", 0, true, false, {{51, 1}, {51, 2}, {50, 3}, {50, 4}, {50, 5}}, false},
        FTextCase{"CharacterKind1", 1, false, false, {{23, 3}, {17, 1}, {17, 2}, {17, 0}}, false},
        FTextCase{"GearKind1", 1, true, false, {{51, 1}, {50, 3}, {50, 4}, {50, 5}}, false},
        FTextCase{"CharacterKind2", 2, false, false, {{23, 4}, {23, 5}, {23, 6}, {23, 7}}, false},
        FTextCase{"GearKind2", 2, true, false, {{51, 6}, {51, 7}, {51, 8}, {51, 9}}, false},
        // The snapshot: character sets A, B, C at 0, 5, 10 (bytes 106, 111, 116 first); gear sets A, B, C
        // at 0, 5, 10 (bytes 12, 4, 9 first); entry k holds k % 12.
        FTextCase{"CharacterKind1Preview", 1, false, true, {{23, 0}, {17, 10}, {17, 11}, {17, 0}}, false},
        FTextCase{"CharacterKind2Preview", 2, false, true, {{23, 5}, {23, 6}, {23, 7}, {23, 8}}, false},
        FTextCase{"GearKind0Preview", 0, true, true, {{51, 0}, {51, 3}, {50, 10}, {50, 11}, {50, 0}}, false},
        FTextCase{"GearKind2Preview", 2, true, true, {{51, 5}, {51, 6}, {51, 7}, {51, 8}}, false}),
    [](const testing::TestParamInfo<FTextCase>& info) { return info.param.Name; });

// --- Data that does not fit ------------------------------------------------------------------------------

void DrawEverything(FMainMenu& menu)
{
    // Goes through slots, cards and kinds below, inside and above their ranges, including the
    // smallest 32-bit number, with every combination of flags. It checks nothing itself: the calls
    // have to return, and the caller looks at the state afterwards.
    for (const std::int32_t slot : {-1, 0, 1, 2, 3, 255, std::numeric_limits<std::int32_t>::min()})
        for (const bool gear : {false, true})
        {
            menu.DrawStatusCard(slot, gear);
            menu.DrawStatusMarks(slot, gear);
            for (const std::int32_t card : {-1, 0, 1, 2})
                for (const bool compare : {false, true})
                    menu.DrawValueBars(card, compare, gear);
            for (const std::int32_t kind : {-1, 0, 1, 2, 3})
                for (const bool preview : {false, true})
                    menu.DrawStatusTexts(slot, kind, preview, gear);
        }
}

// Three values that lead to no gear record: 255 and two other numbers. The card has to be drawn
// all the same.
TEST(MainMenuStatusBadInput, AMemberWithoutAGearShowsZerosAndNoStrip)
{
    for (const std::uint8_t byte : {std::uint8_t{255}, std::uint8_t{20}, std::uint8_t{200}})
    {
        FStatusBench bench;
        FTestMainMenu& menu = bench.Open();
        ASSERT_TRUE(SetCharacterByte(bench.State(), 1, byte));
        menu.DrawStatusCard(1, true);
        // No gear record: the gear's numbers read 0.
        EXPECT_EQ(Drawn(menu.StatusScreen.Numbers[0]), DigitsAt({0}, 176, 40)) << int{byte};
        menu.DrawStatusTexts(1, 0, false, false);
        EXPECT_EQ(menu.StatusScreen.TextNameStripShown, 0) << int{byte};
        DrawEverything(menu);
    }
}

// Takes services away singly and then all together, and runs the whole screen each time: opening,
// switching, moving the choice, a sub-screen and leaving. The result must be 1 in every case, as
// with complete data.
TEST(MainMenuStatusBadInput, NoGameStateNoMenuDataNoTablesNothingBreaks)
{
    struct FCase
    {
        const char* Name;
        bool State;
        bool Data;
        bool Tables;
    };
    for (const FCase& c :
         {FCase{"no game state", false, true, true}, FCase{"no menu data", true, false, true},
          FCase{"no message tables", true, true, false}, FCase{"nothing", false, false, false}})
    {
        FStatusBench bench;
        // The services are changed before the menu is opened on them; the bench itself still owns
        // the data that are no longer offered.
        if (!c.State)
            bench.Harness.Services.GameState = nullptr;
        if (!c.Data)
            bench.Harness.Services.MenuData = nullptr;
        if (!c.Tables)
            bench.Harness.Services.MessageTables = nullptr;
        FTestMainMenu& menu = bench.OpenStatus();
        ASSERT_TRUE(bench.StepUntilReady()) << c.Name;
        DrawEverything(menu);
        for (const std::uint16_t button : {R1, L1, Up, Down})
            bench.Press(button);
        bench.Press(Confirm);
        // The sub-screen has to open and close without the data too; otherwise the Cross below
        // would be read by the wrong screen.
        ASSERT_TRUE(bench.StepUntilBack()) << c.Name;
        bench.Steps(4);
        bench.Press(Back);
        ASSERT_TRUE(bench.Result.has_value()) << c.Name;
        EXPECT_EQ(*bench.Result, 1) << c.Name;
    }
}

// Extreme words stand where the code adds offsets to them, so sums near both ends of the 32-bit
// range are exercised for the card, the bars and the texts.
TEST(MainMenuStatusBadInput, FarOffLayoutValuesStayInsideTheirRanges)
{
    FStatusBench bench;
    for (std::size_t k = 0; k < 9; ++k)
        PutWord(*bench.Data, At::StatusCardPlaces + 8 * k, std::numeric_limits<std::int32_t>::min());
    for (std::size_t k = 0; k < 3; ++k)
        PutWord(*bench.Data, At::ValueBarPlace + 4 * k, std::numeric_limits<std::int32_t>::max());
    for (std::size_t e = 0; e < 13; ++e)
        PutWord(*bench.Data, At::StatusTextRows + 4 * e, std::numeric_limits<std::int32_t>::min());
    PutWord(*bench.Data, At::StatusMarkFrames, std::numeric_limits<std::int32_t>::min());
    PutWord(*bench.Data, At::StatusMarkFrames + 4, -1);
    // 0x7FFF lies far past the sheet's 360 frames but is not the 0xFFFF that marks an unused
    // entry, so it tests the lookup of a frame that does not exist.
    for (std::size_t i = 0; i < 48; ++i)
        PutHalf(*bench.Data, At::StatusDecorations + 2 * i, 0x7FFF);
    FTestMainMenu& menu = bench.Open();
    // The largest value against 1 gives the greatest possible bar length and difference.
    menu.StatValues.fill(65535);
    menu.CompareValues.fill(1);
    DrawEverything(menu);
    menu.DrawingOn = true;
    // Shown by hand, so that the two frames below submit the comparison as well, whatever the last
    // drawing call left.
    menu.ShowLayer(ValueBarCompareLayer);
    bench.Steps(2);
    // None of the frames exists, so no packet may have been made for them.
    EXPECT_TRUE(menu.StatusScreen.Decorations.empty());
}

// --- Through the main Menu ---------------------------------------------------------------------------------

TEST(MainMenuStatusCommand, CommandSixRunsTheStatusScreenAndCrossBringsTheCommandListBack)
{
    FMenuHarness harness;
    // The header byte decides which command the list opens on, as the check of ChosenCommand below
    // shows, so no button has to be pressed to reach command 6.
    SetHeaderByte(harness.Record.State, 6);
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{});
    // Besides the frame limit, a frame that reports an error or a menu that has ended stops the
    // wait at once as a failure.
    const auto stepUntil = [&harness](const std::function<bool()>& condition)
    {
        for (std::uint32_t k = 0; k < FrameCap && !condition(); ++k)
        {
            const FMenuFrameRecord frame = harness.StepFrame();
            if (!frame.Running || frame.Error)
                return false;
        }
        return condition();
    };
    // DrawnCommand is used by the command list as well as by the status screen. It is 255 until
    // something is drawn, 6 in the list and 2 on the screen's third choice, so its value tells
    // which of the two is active.
    ASSERT_TRUE(stepUntil([&menu] { return menu.DrawnCommand != 255; }));
    ASSERT_EQ(menu.ChosenCommand, 6);
    harness.Pad.Hold(harness.FrameIndex(), 1, Confirm);
    // The status screen, once opened: its card and its three choices, the third chosen.
    ASSERT_TRUE(stepUntil(
        [&menu] { return menu.IsLayerShown(7) && menu.IsLayerShown(23) && menu.DrawnCommand == 2; }));
    // Cleared before Cross is pressed, so a zoom-out sound found later can only come from leaving
    // the screen.
    harness.Sound.Calls.clear();
    harness.Pad.Hold(harness.FrameIndex(), 1, Back);
    // Result 1: the closing zoom, and the command list again on command 6 with the card and choices gone.
    ASSERT_TRUE(stepUntil([&menu] { return !menu.IsLayerShown(23) && menu.DrawnCommand == 6; }));
    EXPECT_EQ(menu.ChosenCommand, 6);
    const std::vector<std::uint32_t> effects = harness.Sound.Effects();
    EXPECT_NE(std::find(effects.begin(), effects.end(), MenuSound::ZoomOut), effects.end());
    EXPECT_FALSE(menu.IsLayerShown(7));
    EXPECT_FALSE(menu.IsLayerShown(8));
    EXPECT_FALSE(menu.IsLayerShown(75));
    // Layer 0 was put away by the opening and may come back some frames after the list is drawn,
    // so it is waited for and not checked at once.
    EXPECT_TRUE(stepUntil([&menu] { return menu.IsLayerShown(0); }));
}

} // namespace
