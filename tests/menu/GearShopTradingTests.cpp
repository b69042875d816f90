/*
 * Drives the gear shop menu frame by frame with pad input and checks what buying, fitting, selling
 * and refuelling do to the money, the held parts and the gear record. FTradeBench carries the
 * tests: its constructor swaps in recognisable question texts, Enter opens the menu and walks to a
 * screen, Press and Answer play the pad, and Step notes in Asked which messages came up. The
 * screen tests put parts, stock, held items and money in place before Enter, because Enter is what
 * opens the menu. The last group opens the menu without entering a screen, fills its lists by hand
 * and calls CompletePurchase, CompleteSale, CanStorePart and IsUpgrade directly.
 */
#include "core/menu/GearShopMenu.h"

#include "core/base/Bytes.h"
#include "core/menu/MenuData.h"
#include "core/text/MessageTable.h"
#include "core/text/MessageWindow.h"
#include "tests/support/menu/GearShopFixtures.h"
#include "tests/support/menu/MenuDataFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

constexpr std::uint8_t Armor = GearPartType::Armor;
constexpr std::uint8_t Frame = GearPartType::Frame;
constexpr std::uint8_t Part = GearPartType::Part;
constexpr std::uint8_t Weapon = GearPartType::Weapon;

// The top entries and the second level's entries of the gear entry.
constexpr std::int32_t TopSell = 1;
constexpr std::int32_t TopBuy = 2;
constexpr std::int32_t TopGear = 3;
constexpr std::int32_t RefuelEntry = 3;

// Index into AnswerPointerShown. Answer checks it after Left, to be sure that Yes is really what
// Circle will confirm.
constexpr std::size_t YesPointer = 2;
constexpr std::size_t GridLayer = 10;
constexpr std::size_t ListWindowLayer = 32 + 2;

constexpr std::uint32_t ConfirmSound = 2;
constexpr std::uint32_t RefusedSound = 4;
constexpr std::uint32_t TradeSound = 209;

// The gear record's fields.
constexpr std::size_t ArmorSlot = 8;
constexpr std::size_t FrameSlot = 2;
// These are byte offsets into the span that Gear() returns. The slots above are single bytes
// holding a part number, the two fuel fields are 16-bit little-endian and the two value fields are
// 32-bit little-endian, so each must be read and written with the matching width.
constexpr std::size_t FuelField = 56;
constexpr std::size_t MostFuelField = 58;
constexpr std::size_t ValueField = 96;
constexpr std::size_t MostValueField = 100;

// The questions the screens ask (menu text numbers).
constexpr std::array<std::uint8_t, 11> QuestionMessages{140, 143, 146, 149, 163, 166,
                                                        169, 175, 178, 181, 184};

using FAsked = std::vector<std::uint8_t>;

std::size_t CountOf(const std::vector<std::uint32_t>& effects, std::uint32_t effect)
{
    // std::count returns a signed count; the cast lets tests compare it with unsigned literals.
    return static_cast<std::size_t>(std::count(effects.begin(), effects.end(), effect));
}

// The gear shop bench with menu texts that tell the questions apart: question k's text is k + 1 letters
// long, so the first line's width names the message. A test steps through it and it notes each message
// as it comes up.
class FTradeBench
{
  public:
    // Replaces the question texts before the menu is opened, so that the menu and the widths
    // measured in Open work from the same table.
    FTradeBench()
    {
        std::vector<std::string> texts = MenuFixtureMenuTexts();
        // Message numbers are 8-bit, so 256 entries make any of them a valid index. The max keeps
        // a longer fixture table from being cut.
        texts.resize(std::max<std::size_t>(texts.size(), 256));
        // Question 140 becomes "M", 143 becomes "MM", and so on up to eleven letters for 184.
        // Starting at one letter keeps width 0 free to mean that nothing was drawn.
        for (std::size_t k = 0; k < QuestionMessages.size(); ++k)
            texts[QuestionMessages[k]] = std::string(k + 1, 'M');
        FMenuData& data = Bench.Art.Data;
        data.MenuTextBytes = MakeMenuFixtureMessageTable(texts);
        // If the parse fails, the fixture's own texts stay in place.
        TResult<FMessageTable> table = FMessageTable::Parse(data.MenuTextBytes);
        if (table)
            data.MenuTexts = std::move(*table);
    }

    FGearShopBench Bench;
    // Message numbers in the order they came up. A 0 stands for a message whose width is not in
    // the table, so an unexpected text makes a comparison with the expected list fail.
    FAsked Asked;

    // Measures each question with the opened menu's own text context, which is why Bench.Open has
    // to come first. Two questions of equal width would share one map entry, leaving the map
    // short, and KnowsMessages would then return false.
    FGearShopMenu& Open()
    {
        FGearShopMenu& menu = Bench.Open();
        for (const std::uint8_t message : QuestionMessages)
            Widths[LineWidth(menu, message)] = message;
        return menu;
    }

    FGearShopMenu& Menu() { return Bench.Menu(); }

    // Whether the message widths are all told apart.
    bool KnowsMessages() const { return Widths.size() == QuestionMessages.size() && !Widths.contains(0); }

    // Runs one frame and records a message on the frame where MessageShown turns from false to
    // true. A message that stands for many frames is therefore noted once, and two in a row are
    // noted apart as long as a frame without a message lies between them. Frames run through
    // Bench.Step directly would bypass this.
    void Step()
    {
        Bench.Step();
        const FGearShopMenu& menu = Bench.Menu();
        if (menu.MessageShown && !WasShown)
        {
            // The width of the first line is the key back to the message number.
            const auto found = Widths.find(menu.MessageCells[0].Width);
            Asked.push_back(found != Widths.end() ? found->second : std::uint8_t{0});
        }
        WasShown = menu.MessageShown;
    }

    void Steps(int frames)
    {
        for (int k = 0; k < frames; ++k)
            Step();
    }

    // The hold is registered for the current frame index, so it has to come before the Step that
    // runs that frame. The settle frames then let the menu react: with the default of 2, one press
    // takes three frames.
    void Press(std::uint16_t buttons, int settle = 2)
    {
        Bench.Harness.Pad.Hold(Bench.Harness.FrameIndex(), 1, buttons);
        Step();
        Steps(settle);
    }

    // Makes separate presses, each with its settle frames, rather than one long hold, so the count
    // equals the number of steps asked of the menu.
    void PressTimes(std::uint16_t buttons, int times)
    {
        for (int k = 0; k < times; ++k)
            Press(buttons);
    }

    // Tests the condition before each frame, so a condition that already holds costs no frames,
    // and once more after the last frame. Running out of frames gives false instead of a hang,
    // which is why callers check the result.
    bool StepUntil(const std::function<bool()>& done, int limit = 400)
    {
        for (int k = 0; k < limit; ++k)
        {
            if (done())
                return true;
            Step();
        }
        return done();
    }

    // Until no move runs and the lamps are lit or out.
    bool Settle()
    {
        return StepUntil(
            [this]
            {
                const FGearShopMenu& menu = Bench.Menu();
                // A lamp or spark in a state other than Out or Lit is still changing, and the menu
                // does not count as settled.
                const auto still = [](std::uint8_t state)
                { return state == GearLampState::Out || state == GearLampState::Lit; };
                return menu.MoveFlags == 0 && still(menu.LampState[0]) && still(menu.LampState[1]) &&
                       still(menu.SparkState);
            });
    }

    // From the top menu (on its first drawing) into entry `top`, its second-level entry `second`, and
    // until the screen is ready for input: a list once its decoration is drawn, the refuel once its
    // message is up.
    bool Enter(std::int32_t top, std::int32_t second)
    {
        FGearShopMenu& menu = Open();
        // The menu has to come to rest on the buy entry first, because the single presses below
        // count from there: Down goes from 2 to 1 (sell) and Up from 2 to 3 (gear).
        if (!StepUntil([&] { return menu.ChosenCommand == TopBuy; }) || !Settle())
            return false;
        if (top == TopSell)
            Press(GearShopPad::Down);
        else if (top == TopGear)
            Press(GearShopPad::Up);
        // Stops here if the press did not land on the wanted entry, so that a test cannot go on in
        // the wrong screen.
        if (menu.GridRowOffset != top)
            return false;
        // No settle frames: the wait below watches from the very next frame.
        Press(GearShopPad::Circle, 0);
        if (!StepUntil([&] { return menu.DrawnCommand == menu.GridSelected; }) || !Settle())
            return false;
        // Moves one entry per press, Up raising the number and Down lowering it. A press that
        // leaves the selection where it was ends the walk with false, since repeating it could
        // loop without end.
        while (menu.GridSelected != second)
        {
            const std::int32_t before = menu.GridSelected;
            Press(menu.GridSelected > second ? GearShopPad::Down : GearShopPad::Up);
            if (menu.GridSelected == before)
                return false;
        }
        Press(GearShopPad::Circle, 0);
        // The refuel screen has no list to wait for; it opens straight into its message. The wait
        // goes through Step, so that first message is already in Asked when Enter returns.
        if (top == TopGear && second == RefuelEntry)
            return StepUntil([&] { return menu.MessageShown; });
        // The cursor and the decoration are both required, so a list that is only half set up does
        // not count as ready.
        return StepUntil([&] { return !menu.Screen.DecorFrames.empty() && menu.ListCursor.Shown; });
    }

    // Waits for a message and answers it: No as it stands (or only going on past a message), Yes with
    // Left first.
    bool Answer(bool yes)
    {
        FGearShopMenu& menu = Menu();
        // A message that is already up is taken at once, which is what lets the refuel tests call
        // this straight after Enter.
        if (!StepUntil([&] { return menu.MessageShown; }, 100))
            return false;
        Steps(3);
        if (yes)
        {
            // Without the pointer check, a Left that had no effect would let Circle answer No, and
            // the test would fail much later for a less obvious reason.
            Press(GearShopPad::Left);
            if (!menu.AnswerPointerShown[YesPointer])
                return false;
        }
        // The longer settle gives the answered message time to go. A following Answer takes
        // whatever message is shown, so one still standing would be answered twice.
        Press(GearShopPad::Circle, 6);
        return true;
    }

    // Until the screen has ended and the second level is back.
    bool BackInSubMenu()
    {
        FGearShopMenu& menu = Menu();
        // Both layers are needed: the grid must be back and the list window gone, so a screen that
        // is still closing does not pass.
        return StepUntil([&] { return menu.IsLayerShown(GridLayer) && !menu.IsLayerShown(ListWindowLayer); });
    }

    std::vector<std::uint32_t> Effects() const { return Bench.Harness.Sound.Effects(); }

  private:
    // Lays the text out in a scratch image and keeps the width that DrawText returns. Step can
    // name a message only while this equals the width the menu stores in MessageCells[0], so the
    // layout here has to follow the menu's.
    static std::int32_t LineWidth(FMenuBase& menu, std::uint8_t number)
    {
        FVramImage image;
        image.Width = 58;
        image.Height = 13;
        image.Units.assign(static_cast<std::size_t>(image.Width) * image.Height, 0);
        FMessageWindow layout{54, 1};
        return std::clamp(layout.DrawText(menu.TextContext, menu.MenuText(number), image, 0), 0, 255);
    }

    // From the first line's width to the message number; filled by Open and read by Step.
    std::map<std::int32_t, std::uint8_t> Widths;
    // MessageShown as it was after the previous Step, kept to see the moment a message appears.
    bool WasShown = false;
};

// The number a digit list shows (the fixture's digit frame d sits at texel column 8 d).
std::uint32_t NumberOf(const std::vector<FGpuPacket>& digits)
{
    std::uint32_t number = 0;
    // Digits come most significant first. Columns 32, 0 and 0 give 4, then 40, then 400. An empty
    // list gives 0, so it cannot be told from a shown zero.
    for (const FGpuPacket& digit : digits)
        number = number * 10 + static_cast<std::uint32_t>(digit.Vertices[0].U / 8);
    return number;
}

// Judges by the first vertex's red alone. In these screens a bright name marks a row that can be
// afforded or fitted, and any other shade counts as dim.
bool IsBright(const FMenuTextCell& cell)
{
    return cell.A.Vertices[0].Red == MenuNeutralShade;
}

// Sets just the number and the price; the other fields, such as GearMask, keep the record's
// defaults, and a test that needs them different changes them afterwards.
FGearPartTestRecord Priced(std::uint8_t number, std::uint16_t price)
{
    FGearPartTestRecord record;
    record.Number = number;
    record.Price = price;
    return record;
}

// --- Buying ---------------------------------------------------------------------------------------------

TEST(GearShopTradingBuy, ChosenQuantitiesArePaidAfterTheQuestion)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 100));
    t.Bench.SetStock(0, Part, std::array<std::uint8_t, 1>{3});
    t.Bench.SetMoney(1000);
    ASSERT_TRUE(t.Enter(TopBuy, 0));
    // The later comparisons with Asked mean something only if the questions can be told apart.
    ASSERT_TRUE(t.KnowsMessages());
    FGearShopMenu& menu = t.Menu();
    EXPECT_EQ(menu.ListTypes[0], Part);
    EXPECT_EQ(menu.ListItems[0], 3);

    t.PressTimes(GearShopPad::Right, 3);
    EXPECT_EQ(menu.BuyCounts[0], 3);
    t.Press(GearShopPad::Left);
    EXPECT_EQ(menu.BuyCounts[0], 2);
    // Nothing is paid before the question.
    EXPECT_EQ(t.Bench.Money(), 1000u);

    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_EQ(t.Asked, (FAsked{143}));
    // Two units at 100 each: 1000 - 200 = 800. The unit taken back with Left is not paid for.
    EXPECT_EQ(t.Bench.Money(), 800u);
    EXPECT_EQ(t.Bench.HeldItems(Part)[0], 3);
    EXPECT_EQ(t.Bench.HeldCounts(Part)[0], 2);
    EXPECT_EQ(CountOf(t.Effects(), TradeSound), 1u);
}

TEST(GearShopTradingBuy, WeaponsGoToTheirOwnListAddingToTheHeldSlot)
{
    FTradeBench t;
    t.Bench.SetPart(Weapon, Priced(7, 40));
    t.Bench.SetStock(0, Weapon, std::array<std::uint8_t, 1>{7});
    t.Bench.SetHeld(Weapon, 0, 2, 1);
    t.Bench.SetHeld(Weapon, 1, 7, 5);
    t.Bench.SetMoney(100);
    ASSERT_TRUE(t.Enter(TopBuy, 1));
    t.PressTimes(GearShopPad::Right, 2);
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    // Two units at 40 each: 100 - 80 = 20.
    EXPECT_EQ(t.Bench.Money(), 20u);
    EXPECT_EQ(t.Bench.HeldItems(Weapon)[1], 7);
    // The 5 held and the 2 bought share slot 1, and slot 2 stays empty: a part that is already
    // held must not start a second slot.
    EXPECT_EQ(t.Bench.HeldCounts(Weapon)[1], 7);
    EXPECT_EQ(t.Bench.HeldItems(Weapon)[2], 0);
    // Nothing went to the gear parts' list.
    EXPECT_EQ(t.Bench.HeldItems(Part)[0], 0);
}

struct FQuantityCase
{
    const char* Name;
    std::uint32_t Money;
    std::uint8_t Held;
    std::uint8_t Chosen; // after four Rights
    // Brightness follows the money, not the limit of 99. With 97 held, two units leave 9800 and
    // the row stays bright though Right adds no more; with 250, two units leave 50, less than the
    // price of 100, and the row goes dim.
    bool BrightAfter;    // the row as drawn again against the money left
};

TEST(GearShopTradingBuy, RightStopsAtNinetyNineHeldAndAtTheMoney)
{
    // The price is 100 throughout. Four Rights reach 4 unless the units held stop them (97 + 2 =
    // 99) or the money does (250 pays for 2).
    const std::array<FQuantityCase, 5> cases{{
        {"plenty", 10000, 0, 4, true},
        {"two short of the most held", 10000, 97, 2, true},
        {"the most held", 10000, 99, 0, true},
        {"money for two and some", 250, 0, 2, false},
        {"money short of one", 99, 0, 0, false},
    }};
    for (const FQuantityCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTradeBench t;
        t.Bench.SetPart(Part, Priced(3, 100));
        t.Bench.SetStock(0, Part, std::array<std::uint8_t, 1>{3});
        t.Bench.SetMoney(c.Money);
        if (c.Held != 0)
            t.Bench.SetHeld(Part, 4, 3, c.Held);
        ASSERT_TRUE(t.Enter(TopBuy, 0));
        FGearShopMenu& menu = t.Menu();
        // Before anything is chosen, the whole money is weighed against the price of one unit.
        EXPECT_EQ(IsBright(menu.Screen.Rows[0].NameCell), c.Money >= 100);
        t.PressTimes(GearShopPad::Right, 4);
        EXPECT_EQ(menu.BuyCounts[0], c.Chosen);
        // The rows are weighed again against what the quantities chosen leave.
        EXPECT_TRUE(menu.Screen.Rows[0].Shown);
        EXPECT_EQ(IsBright(menu.Screen.Rows[0].NameCell), c.BrightAfter);

        t.Press(GearShopPad::Circle);
        if (c.Chosen == 0)
        {
            // Nothing to pay: refused, no question.
            t.Steps(20);
            EXPECT_TRUE(t.Asked.empty());
            EXPECT_GE(CountOf(t.Effects(), RefusedSound), 1u);
            // With nothing chosen, Cross leaves the list without a question, so no Answer is
            // needed here.
            t.Press(GearShopPad::Cross);
        }
        else
            ASSERT_TRUE(t.Answer(true));
        ASSERT_TRUE(t.BackInSubMenu());
        EXPECT_EQ(t.Bench.Money(), c.Money - 100u * c.Chosen);
        // A part already held sits in slot 4, away from the first free slot, so the check shows
        // that the purchase found the held slot; a new part goes to slot 0.
        const std::size_t slot = c.Held != 0 ? 4 : 0;
        EXPECT_EQ(t.Bench.HeldCounts(Part)[slot], c.Held + c.Chosen);
        EXPECT_LE(t.Bench.HeldCounts(Part)[slot], 99);
    }
}

// A full list can take another unit of a part it holds, but no new part; one free slot takes one new part,
// and then no second.
TEST(GearShopTradingBuy, APartTheInventoryCannotStoreIsNotSelectable)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 10));
    t.Bench.SetPart(Part, Priced(4, 10));
    t.Bench.SetPart(Part, Priced(5, 10));
    t.Bench.SetStock(0, Part, std::array<std::uint8_t, 3>{3, 4, 5});
    t.Bench.SetMoney(1000);
    const std::size_t slots = t.Bench.HeldItems(Part).size();
    // The setup needs slot 0 for part 5, at least one filler and a free last slot. The fillers
    // take numbers 40 to 59, clear of the parts 3, 4 and 5 on sale.
    ASSERT_GT(slots, 2u);
    // Every slot but the last holds parts the shop does not sell, except slot 0 with part 5.
    for (std::size_t k = 0; k + 1 < slots; ++k)
        t.Bench.SetHeld(Part, k, static_cast<std::uint8_t>(k == 0 ? 5 : 40 + k % 20), 1);
    ASSERT_TRUE(t.Enter(TopBuy, 0));
    FGearShopMenu& menu = t.Menu();

    // The gear part 3 takes the free slot.
    t.Press(GearShopPad::Right);
    EXPECT_EQ(menu.BuyCounts[0], 1);
    // Nothing is bought yet and the last slot is still empty, but the unit of part 3 chosen in the
    // list already claims it. CanStorePart has to count such choices, or two new parts could both
    // be promised the same slot.
    EXPECT_FALSE(menu.CanStorePart(Part, 4));
    EXPECT_TRUE(menu.CanStorePart(Part, 3));
    EXPECT_TRUE(menu.CanStorePart(Part, 5));
    // The gear part 4 then has nowhere to go.
    t.Press(GearShopPad::Down);
    t.Press(GearShopPad::Right);
    EXPECT_EQ(menu.BuyCounts[1], 0);
    // The gear part 5 is held: it adds to its slot.
    t.Press(GearShopPad::Down);
    t.Press(GearShopPad::Right);
    EXPECT_EQ(menu.BuyCounts[2], 1);

    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    // Parts 3 and 5 at 10 each: 1000 - 20 = 980. Part 4, which could not be chosen, costs nothing.
    EXPECT_EQ(t.Bench.Money(), 980u);
    EXPECT_EQ(t.Bench.HeldItems(Part)[slots - 1], 3);
    EXPECT_EQ(t.Bench.HeldCounts(Part)[0], 2);
    EXPECT_EQ(std::count(t.Bench.HeldItems(Part).begin(), t.Bench.HeldItems(Part).end(), 4), 0);
}

TEST(GearShopTradingBuy, CancelWithNothingChosenLeavesWithoutAQuestion)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 100));
    t.Bench.SetStock(0, Part, std::array<std::uint8_t, 1>{3});
    t.Bench.SetMoney(1000);
    ASSERT_TRUE(t.Enter(TopBuy, 0));
    t.Press(GearShopPad::Cross);
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_TRUE(t.Asked.empty());
    FGearShopMenu& menu = t.Menu();
    // Window 5 and layer 12 stand while the buying list is open, so leaving has to take them down.
    EXPECT_FALSE(menu.IsWindowShown(5));
    EXPECT_FALSE(menu.IsLayerShown(12));
    EXPECT_FALSE(menu.Screen.OwnedCellShown);
    EXPECT_EQ(t.Bench.Money(), 1000u);
}

TEST(GearShopTradingBuy, NoToLeavingKeepsTheChoicesAndYesLeavesWithoutBuying)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 100));
    t.Bench.SetStock(0, Part, std::array<std::uint8_t, 1>{3});
    t.Bench.SetMoney(1000);
    ASSERT_TRUE(t.Enter(TopBuy, 0));
    FGearShopMenu& menu = t.Menu();
    t.PressTimes(GearShopPad::Right, 2);

    t.Press(GearShopPad::Cross);
    ASSERT_TRUE(t.Answer(false));
    t.Steps(4);
    // 140 is the question for leaving with choices made; 143 is the one for paying.
    EXPECT_EQ(t.Asked, (FAsked{140}));
    // Back in the list with everything shown again and the choices kept.
    EXPECT_EQ(menu.BuyCounts[0], 2);
    EXPECT_TRUE(menu.IsWindowShown(2));
    EXPECT_TRUE(menu.IsWindowShown(5));
    EXPECT_TRUE(menu.IsLayerShown(12));
    EXPECT_TRUE(menu.Screen.Shown);
    EXPECT_TRUE(menu.ListCursor.Shown);
    // Shows that the pad works the list again after the No, and that counting goes on from the
    // kept 2.
    t.Press(GearShopPad::Right);
    EXPECT_EQ(menu.BuyCounts[0], 3);

    t.Press(GearShopPad::Cross);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_EQ(t.Asked, (FAsked{140, 140}));
    // Yes to leaving drops the choices: three units were chosen, yet no money, part or trade sound
    // follows.
    EXPECT_EQ(t.Bench.Money(), 1000u);
    EXPECT_EQ(t.Bench.HeldItems(Part)[0], 0);
    EXPECT_EQ(CountOf(t.Effects(), TradeSound), 0u);
}

TEST(GearShopTradingBuy, NoToThePurchaseReturnsToTheListRedrawn)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 100));
    t.Bench.SetStock(0, Part, std::array<std::uint8_t, 1>{3});
    t.Bench.SetMoney(1000);
    ASSERT_TRUE(t.Enter(TopBuy, 0));
    FGearShopMenu& menu = t.Menu();
    t.Press(GearShopPad::Right);
    t.Press(GearShopPad::Circle);
    // The question hides the list and shows the total.
    ASSERT_TRUE(t.StepUntil([&] { return menu.MessageShown; }, 100));
    EXPECT_FALSE(menu.Screen.Shown);
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_FALSE(menu.IsLayerShown(12));
    EXPECT_FALSE(menu.ListCursor.Shown);
    EXPECT_EQ(menu.CostState, ShopCostState::Shown);
    EXPECT_FALSE(menu.Screen.CostDigits.empty());
    // Whatever the question left of the list is drawn anew after the No.
    menu.Screen.MoneyDigits[1].clear();
    // The rows and the digits are wiped by hand so that the checks below cannot pass on what stood
    // before the question; they need a real redraw.
    for (FShopRow& row : menu.Screen.Rows)
        row.Shown = false;
    ASSERT_TRUE(t.Answer(false));
    t.Steps(4);
    EXPECT_TRUE(menu.Screen.Rows[0].Shown);
    // MoneyDigits[1] shows the total of the choices and MoneyDigits[2] what would be left: one
    // unit at 100 out of 1000 gives 100 and 900.
    EXPECT_EQ(NumberOf(menu.Screen.MoneyDigits[1]), 100u);
    EXPECT_EQ(NumberOf(menu.Screen.MoneyDigits[2]), 900u);
    EXPECT_TRUE(menu.Screen.Shown);
    EXPECT_TRUE(menu.IsWindowShown(2));
    EXPECT_TRUE(menu.IsWindowShown(3));
    EXPECT_TRUE(menu.IsWindowShown(5));
    EXPECT_TRUE(menu.IsLayerShown(12));
    EXPECT_TRUE(menu.ScrollBar.Shown);
    EXPECT_EQ(menu.BuyCounts[0], 1);
    EXPECT_EQ(t.Bench.Money(), 1000u);

    // The list goes on: a second question buys.
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_EQ(t.Asked, (FAsked{143, 143}));
    EXPECT_EQ(t.Bench.Money(), 900u);
    EXPECT_EQ(t.Bench.HeldCounts(Part)[0], 1);
}

TEST(GearShopTradingBuy, TheCursorScrollsThePageWithinTheList)
{
    FTradeBench t;
    std::array<std::uint8_t, 10> stock{};
    for (std::uint8_t k = 0; k < stock.size(); ++k)
    {
        // Numbers run from 1 to 10, since 0 marks an empty slot in the held lists.
        stock[k] = static_cast<std::uint8_t>(k + 1);
        t.Bench.SetPart(Part, Priced(stock[k], 10));
    }
    t.Bench.SetStock(0, Part, stock);
    t.Bench.SetMoney(1000);
    ASSERT_TRUE(t.Enter(TopBuy, 0));
    FGearShopMenu& menu = t.Menu();
    // Eleven Downs: seven lines, two rows of scrolling, the rest held at the last page.
    t.PressTimes(GearShopPad::Down, 11);
    t.Press(GearShopPad::Right);
    EXPECT_EQ(menu.BuyCounts[9], 1);
    // Eight Ups: seven lines, then one row back up; further Ups stop at row 0.
    t.PressTimes(GearShopPad::Up, 8);
    t.Press(GearShopPad::Right);
    // Eight Ups from row 9 lead to row 1.
    EXPECT_EQ(menu.BuyCounts[1], 1);
    t.PressTimes(GearShopPad::Up, 3);
    t.Press(GearShopPad::Right);
    EXPECT_EQ(menu.BuyCounts[0], 1);
}

// --- Fitting --------------------------------------------------------------------------------------------

// The shown gear (gear 0) wears `fitted` of the type; the shop's list of the type sells `offered`.
void SetUpFit(FTradeBench& t, std::uint8_t type, std::size_t slot, std::uint8_t fitted, std::uint8_t offered,
              std::uint32_t money)
{
    // The fitted part needs a record too, because half of its price is the trade-in.
    t.Bench.SetPart(type, Priced(fitted, 100));
    t.Bench.SetPart(type, Priced(offered, 400));
    t.Bench.SetStock(0, type, std::array<std::uint8_t, 1>{offered});
    // The slot is passed apart from the type and must be the byte that belongs to it, such as
    // ArmorSlot with Armor; otherwise the menu would compare the offer with another part.
    t.Bench.Gear(0)[slot] = fitted;
    t.Bench.SetMoney(money);
}

TEST(GearShopTradingFit, AnUpgradeIsAskedOnceAndFittedWithTheTradeIn)
{
    FTradeBench t;
    SetUpFit(t, Armor, ArmorSlot, 2, 5, 1000);
    ASSERT_TRUE(t.Enter(TopGear, Armor));
    FGearShopMenu& menu = t.Menu();
    EXPECT_EQ(menu.ListTypes[0], Armor);
    // The higher part number counts as the upgrade: 5 is offered against the fitted 2.
    EXPECT_TRUE(menu.IsUpgrade(0));
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_EQ(t.Asked, (FAsked{163}));
    // 1000 + half of the fitted armor's 100 - 400.
    EXPECT_EQ(t.Bench.Money(), 650u);
    EXPECT_EQ(t.Bench.Gear(0)[ArmorSlot], 5);
    // A fitted part never goes into the inventory.
    EXPECT_EQ(t.Bench.HeldItems(Part)[0], 0);
}

struct FDowngradeCase
{
    const char* Name;
    bool Yes;
};

TEST(GearShopTradingFit, ADowngradeShowsAMessageThenTheSecondAnswerDecides)
{
    for (const FDowngradeCase& c : {FDowngradeCase{"yes", true}, FDowngradeCase{"no", false}})
    {
        SCOPED_TRACE(c.Name);
        FTradeBench t;
        // Frame 3 is offered to a gear that wears frame 6, a lower number and so a downgrade.
        SetUpFit(t, Frame, FrameSlot, 6, 3, 1000);
        ASSERT_TRUE(t.Enter(TopGear, Frame));
        FGearShopMenu& menu = t.Menu();
        EXPECT_FALSE(menu.IsUpgrade(0));
        t.Press(GearShopPad::Circle);
        // The first message only stands: Left does not turn it into a Yes.
        ASSERT_TRUE(t.StepUntil([&] { return menu.MessageShown; }, 100));
        t.Steps(3);
        t.Press(GearShopPad::Left);
        EXPECT_FALSE(menu.AnswerPointerShown[YesPointer]);
        // Circle here just moves on from message 175; the decision comes with 178.
        t.Press(GearShopPad::Circle, 6);
        ASSERT_TRUE(t.Answer(c.Yes));
        EXPECT_EQ(t.Asked, (FAsked{175, 178}));
        if (!c.Yes)
        {
            // After the No the fitting list stands again, with its own layer 13 where the buying
            // list has layer 12, and the test has to leave it with Cross.
            t.Steps(4);
            EXPECT_TRUE(menu.IsWindowShown(2));
            EXPECT_TRUE(menu.IsLayerShown(13));
            t.Press(GearShopPad::Cross);
        }
        ASSERT_TRUE(t.BackInSubMenu());
        EXPECT_EQ(t.Bench.Gear(0)[FrameSlot], c.Yes ? 3 : 6);
        // Yes pays 400 less the trade-in of 50, half of the old frame's 100: 1000 + 50 - 400 =
        // 650.
        EXPECT_EQ(t.Bench.Money(), c.Yes ? 650u : 1000u);
    }
}

TEST(GearShopTradingFit, RightAndLeftChooseNothingOnASelectableRow)
{
    FTradeBench t;
    SetUpFit(t, Armor, ArmorSlot, 2, 5, 1000);
    ASSERT_TRUE(t.Enter(TopGear, Armor));
    FGearShopMenu& menu = t.Menu();
    ASSERT_TRUE(IsBright(menu.Screen.Rows[0].NameCell));
    // Run before and after the presses, so that a Right or Left that changed a count or any of the
    // three figures would show up. In a fitting list the figures stand without any quantity being
    // chosen.
    const auto expectFitFigures = [&]
    {
        EXPECT_EQ(menu.BuyCounts[0], 0);
        // 1000 + half of the fitted armor's 100 - 400.
        EXPECT_EQ(NumberOf(menu.Screen.MoneyDigits[2]), 650u);
        EXPECT_EQ(NumberOf(menu.Screen.MoneyDigits[1]), 400u);
        EXPECT_EQ(NumberOf(menu.Screen.TradeInDigits), 50u);
    };
    expectFitFigures();
    t.PressTimes(GearShopPad::Right, 2);
    expectFitFigures();
    t.Press(GearShopPad::Left);
    expectFitFigures();
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(false));
    EXPECT_EQ(t.Asked, (FAsked{163}));
    t.Steps(4);
    t.Press(GearShopPad::Cross);
    ASSERT_TRUE(t.BackInSubMenu());
    // A No followed by Cross leaves both the money and the fitted armor alone.
    EXPECT_EQ(t.Bench.Money(), 1000u);
    EXPECT_EQ(t.Bench.Gear(0)[ArmorSlot], 2);
}

struct FRefusedFitCase
{
    const char* Name;
    std::uint32_t Money;
    // One bit per gear, bit 0 for gear 0, so ~1u allows the part on the other gears but not on the
    // shown one.
    std::uint32_t GearMask; // of the offered armor; the shown gear is gear 0
};

TEST(GearShopTradingFit, ARowTheMoneyOrTheGearDoesNotAllowIsRefused)
{
    // In the first case even the trade-in does not help: 300 + 50 = 350 is less than 400. In the
    // second the money is enough and the mask alone refuses the row.
    for (const FRefusedFitCase& c :
         {FRefusedFitCase{"money short", 300, 0xFFFFFFFFu}, FRefusedFitCase{"not for this gear", 1000, ~1u}})
    {
        SCOPED_TRACE(c.Name);
        FTradeBench t;
        SetUpFit(t, Armor, ArmorSlot, 2, 5, c.Money);
        FGearPartTestRecord offered = Priced(5, 400);
        offered.GearMask = c.GearMask;
        // Has to follow SetUpFit, which writes the same part with the default mask.
        t.Bench.SetPart(Armor, offered);
        ASSERT_TRUE(t.Enter(TopGear, Armor));
        FGearShopMenu& menu = t.Menu();
        EXPECT_FALSE(IsBright(menu.Screen.Rows[0].NameCell));
        t.Press(GearShopPad::Right);
        t.Press(GearShopPad::Left);
        EXPECT_EQ(menu.BuyCounts[0], 0);
        // Taken after Right and Left, so that the check counts just the one refusal that Circle
        // causes.
        const std::size_t refusedBefore = CountOf(t.Effects(), RefusedSound);
        t.Press(GearShopPad::Circle);
        t.Steps(20);
        EXPECT_TRUE(t.Asked.empty());
        EXPECT_EQ(CountOf(t.Effects(), RefusedSound), refusedBefore + 1);
        // Cancel leaves at once, with no question.
        t.Press(GearShopPad::Cross);
        ASSERT_TRUE(t.BackInSubMenu());
        EXPECT_TRUE(t.Asked.empty());
        EXPECT_EQ(t.Bench.Money(), c.Money);
        EXPECT_EQ(t.Bench.Gear(0)[ArmorSlot], 2);
        EXPECT_FALSE(menu.IsLayerShown(13));
    }
}

// --- Selling --------------------------------------------------------------------------------------------

TEST(GearShopTradingSell, SoldUnitsLeaveTheirSlotAtHalfPrice)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 100));
    t.Bench.SetPart(Part, Priced(4, 60));
    t.Bench.SetHeld(Part, 1, 3, 3);
    t.Bench.SetHeld(Part, 5, 4, 1);
    t.Bench.SetMoney(1000);
    ASSERT_TRUE(t.Enter(TopSell, 0));
    FGearShopMenu& menu = t.Menu();
    // The held list has gaps, but the sale list does not: slots 1 and 5 become rows 0 and 1, and
    // SellSources keeps the slot each row came from.
    EXPECT_EQ(menu.SellCount, 2);
    EXPECT_EQ(menu.SellType, Part);
    EXPECT_EQ(menu.SellSources[0], 1u);
    EXPECT_EQ(menu.SellSources[1], 5u);

    t.PressTimes(GearShopPad::Right, 2);
    EXPECT_EQ(menu.SellChosen[0], 2);
    // SellCounts holds what remains of the 3 units after 2 are chosen, so the chosen and the
    // remaining units add up to the slot's count.
    EXPECT_EQ(menu.SellCounts[0], 1);
    t.Press(GearShopPad::Down);
    // The last unit of the second part: a second Right finds none left.
    t.PressTimes(GearShopPad::Right, 2);
    EXPECT_EQ(menu.SellChosen[1], 1);
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.StepUntil([&] { return menu.MessageShown; }, 100));
    EXPECT_FALSE(menu.Screen.Shown);
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_FALSE(menu.ListCursor.Shown);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_EQ(t.Asked, (FAsked{149}));
    EXPECT_EQ(t.Bench.Money(), 1000u + 2 * 50 + 30);
    EXPECT_EQ(t.Bench.HeldItems(Part)[1], 3);
    // The sale leaves one of three units, so the slot keeps its part number.
    EXPECT_EQ(t.Bench.HeldCounts(Part)[1], 1);
    // The last unit sold empties its slot.
    EXPECT_EQ(t.Bench.HeldItems(Part)[5], 0);
    EXPECT_EQ(t.Bench.HeldCounts(Part)[5], 0);
    EXPECT_EQ(CountOf(t.Effects(), TradeSound), 1u);
    // The second level's choices are back.
    EXPECT_TRUE(menu.IsLayerShown(GridLayer));
}

// Two slots of one part: each row's quantity comes out of its own slot, never wrapping the other.
TEST(GearShopTradingSell, EachRowSellsFromTheSlotItWasListedFrom)
{
    FTradeBench t;
    t.Bench.SetPart(Weapon, Priced(9, 20));
    t.Bench.SetHeld(Weapon, 0, 9, 3);
    t.Bench.SetHeld(Weapon, 2, 9, 2);
    t.Bench.SetMoney(0);
    // The second level's entry 1 sells weapons, as entry 1 of the buying screen offers them.
    ASSERT_TRUE(t.Enter(TopSell, 1));
    t.PressTimes(GearShopPad::Right, 3);
    t.Press(GearShopPad::Down);
    t.Press(GearShopPad::Right);
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    // Four units at half of 20: 3 from slot 0 and 1 from slot 2 make 40.
    EXPECT_EQ(t.Bench.Money(), 40u);
    EXPECT_EQ(t.Bench.HeldItems(Weapon)[0], 0);
    EXPECT_EQ(t.Bench.HeldCounts(Weapon)[0], 0);
    EXPECT_EQ(t.Bench.HeldItems(Weapon)[2], 9);
    // Slot 2 gives up one of its 2 units. Had both rows been taken from slot 0, it would have had
    // to give 4 units out of 3.
    EXPECT_EQ(t.Bench.HeldCounts(Weapon)[2], 1);
}

TEST(GearShopTradingSell, MoneyPastTheMostIsStoredAsTheMost)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 1000));
    t.Bench.SetHeld(Part, 0, 3, 4);
    // Four units at 500 each bring 2000, and 9999000 + 2000 = 10001000 is more than the 9999999
    // that can be stored. The units are given up in full all the same.
    t.Bench.SetMoney(9999000);
    ASSERT_TRUE(t.Enter(TopSell, 0));
    t.PressTimes(GearShopPad::Right, 4);
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(true));
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_EQ(t.Bench.Money(), 9999999u);
    EXPECT_EQ(t.Bench.HeldItems(Part)[0], 0);
}

TEST(GearShopTradingSell, CancelAsksOnlyWithAGainAndNoKeepsTheChoices)
{
    FTradeBench t;
    t.Bench.SetPart(Part, Priced(3, 100));
    t.Bench.SetHeld(Part, 0, 3, 4);
    t.Bench.SetMoney(500);
    ASSERT_TRUE(t.Enter(TopSell, 0));
    FGearShopMenu& menu = t.Menu();
    t.Press(GearShopPad::Right);
    t.Press(GearShopPad::Cross);
    // Leaving with units chosen asks 146, while the sale itself asks 149.
    ASSERT_TRUE(t.Answer(false));
    t.Steps(4);
    EXPECT_EQ(t.Asked, (FAsked{146}));
    EXPECT_EQ(menu.SellChosen[0], 1);
    EXPECT_TRUE(menu.IsWindowShown(2));
    EXPECT_TRUE(menu.Screen.Shown);
    // No to the sale also returns.
    t.Press(GearShopPad::Circle);
    ASSERT_TRUE(t.Answer(false));
    t.Steps(4);
    EXPECT_EQ(menu.SellChosen[0], 1);
    // Taken back, nothing is chosen: Circle is refused and Cross leaves without a question.
    t.Press(GearShopPad::Left);
    // Left puts the unit back, so there is no gain left to ask about.
    EXPECT_EQ(menu.SellChosen[0], 0);
    t.Press(GearShopPad::Circle);
    EXPECT_GE(CountOf(t.Effects(), RefusedSound), 1u);
    t.Press(GearShopPad::Cross);
    ASSERT_TRUE(t.BackInSubMenu());
    EXPECT_EQ(t.Asked, (FAsked{146, 149}));
    EXPECT_EQ(t.Bench.Money(), 500u);
    EXPECT_EQ(t.Bench.HeldCounts(Part)[0], 4);
}

// --- Refuelling -----------------------------------------------------------------------------------------

struct FRefuelCase
{
    const char* Name;
    std::uint16_t Fuel;
    std::uint16_t MostFuel;
    std::uint32_t Value;
    std::uint32_t MostValue;
    std::uint32_t Money;
    // One answer per question, in order. An empty list means that the message asks nothing and
    // goes by itself.
    std::vector<bool> Answers;
    FAsked Asked;
    std::uint16_t FuelAfter;
    std::uint32_t ValueAfter;
    std::uint32_t MoneyAfter;
    // One when the gear was serviced, even if just repaired for nothing; zero when the answer was
    // No or nothing changed.
    std::size_t TradeSounds;
};

// Message 166 offers the refuel at its price and 169 follows when the money is short. Full fuel
// with value to restore asks 181, and a gear that lacks neither gets 184. Fuel above its maximum
// must be treated as full and left as it is: 1200 stays 1200, where an unsigned 1000 - 1200 would
// wrap into a huge shortage.
TEST(GearShopTradingRefuel, ServicesTheShownGearAsItsFuelAndValueAsk)
{
    // In these rows a whole hundred of missing fuel costs 10 and a shortage of 50 still costs 10,
    // so 250 short costs 20 and is filled completely. Short money buys whole hundreds: 35 buys 300
    // for 30 and leaves 5, and 99 buys 900 for 90 and leaves 9. The value is restored along with
    // it at no extra cost, even with 5 in hand, but not with 0.
    const std::vector<FRefuelCase> cases{
        {"fifty short costs ten", 950, 1000, 300, 800, 500, {true}, {166}, 1000, 800, 490, 1},
        {"a save's money past the most is stored as the most",
         950,
         1000,
         800,
         800,
         20000000,
         {true},
         {166},
         1000,
         800,
         9999999,
         1},
        {"two hundred and fifty short costs twenty",
         750,
         1000,
         800,
         800,
         500,
         {true},
         {166},
         1000,
         800,
         480,
         1},
        {"no to the refuel", 750, 1000, 300, 800, 500, {false}, {166}, 750, 300, 500, 0},
        {"money short buys what it can", 0, 1000, 300, 800, 35, {true, true}, {166, 169}, 300, 800, 5, 1},
        {"money just short", 0, 1000, 300, 800, 99, {true, true}, {166, 169}, 900, 800, 9, 1},
        {"money below ten buys no fuel but repairs",
         0,
         1000,
         300,
         800,
         5,
         {true, true},
         {166, 169},
         0,
         800,
         5,
         1},
        {"money short, no to what it buys", 0, 1000, 300, 800, 35, {true, false}, {166, 169}, 0, 300, 35, 0},
        {"no money changes nothing", 0, 1000, 300, 800, 0, {true, true}, {166, 169}, 0, 300, 0, 0},
        {"full fuel is repaired for nothing", 1000, 1000, 300, 800, 500, {true}, {181}, 1000, 800, 500, 1},
        {"fuel above its maximum counts as full",
         1200,
         1000,
         300,
         800,
         500,
         {true},
         {181},
         1200,
         800,
         500,
         1},
        {"nothing to do", 1000, 1000, 800, 800, 500, {}, {184}, 1000, 800, 500, 0},
        {"fuel above its maximum and nothing to repair",
         65535,
         1000,
         800,
         800,
         500,
         {},
         {184},
         65535,
         800,
         500,
         0},
    };
    for (const FRefuelCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTradeBench t;
        // The span is written before Enter, because the screen picks its message from the fuel and
        // the value as it opens.
        FMutableByteSpan gear = t.Bench.Gear(0);
        ASSERT_TRUE(WriteU16Le(gear, FuelField, c.Fuel));
        ASSERT_TRUE(WriteU16Le(gear, MostFuelField, c.MostFuel));
        ASSERT_TRUE(WriteU32Le(gear, ValueField, c.Value));
        ASSERT_TRUE(WriteU32Le(gear, MostValueField, c.MostValue));
        t.Bench.SetMoney(c.Money);
        ASSERT_TRUE(t.Enter(TopGear, RefuelEntry));
        FGearShopMenu& menu = t.Menu();
        EXPECT_TRUE(menu.IsWindowShown(5));
        // The price stands with the question.
        EXPECT_EQ(menu.CostState == ShopCostState::Shown, c.Asked.front() != 184);
        for (const bool yes : c.Answers)
            ASSERT_TRUE(t.Answer(yes));
        if (c.Answers.empty())
        {
            // The message stands without a question, then goes by itself.
            t.Steps(4);
            // Four frames on, the message still stands, so it does not vanish as soon as it
            // appears; the wait below then sees it go with no button pressed.
            EXPECT_TRUE(menu.MessageShown);
            EXPECT_FALSE(menu.AnswerPointerShown[3]);
            EXPECT_TRUE(t.StepUntil([&] { return !menu.MessageShown; }, 100));
        }
        ASSERT_TRUE(t.BackInSubMenu());
        EXPECT_EQ(t.Asked, c.Asked);
        EXPECT_EQ(ReadU16Le(t.Bench.Gear(0), FuelField), c.FuelAfter);
        // Servicing moves the fuel towards the maximum and must not touch the maximum itself.
        EXPECT_EQ(ReadU16Le(t.Bench.Gear(0), MostFuelField), c.MostFuel);
        EXPECT_EQ(ReadU32Le(t.Bench.Gear(0), ValueField), c.ValueAfter);
        EXPECT_EQ(t.Bench.Money(), c.MoneyAfter);
        EXPECT_EQ(CountOf(t.Effects(), TradeSound), c.TradeSounds);
        EXPECT_FALSE(menu.IsWindowShown(5));
        EXPECT_FALSE(menu.Screen.RefuelShown);
    }
}

// --- The purchase, the sale and the checks on their own ---------------------------------------------------

TEST(GearShopTradingParts, APurchaseTheFullListCannotStoreIsPaidAndNotStored)
{
    FTradeBench t;
    t.Bench.SetMoney(12000000);
    FGearShopMenu& menu = t.Open();
    t.Steps(3);
    const std::size_t slots = t.Bench.HeldItems(Weapon).size();
    // Fills the weapon list with numbers from 1 to 200, so that 250 is neither held nor has a free
    // slot to go to.
    for (std::size_t k = 0; k < slots; ++k)
        t.Bench.SetHeld(Weapon, k, static_cast<std::uint8_t>(1 + k % 200), 1);
    // Clears the rows first, so that the purchase works on row 0 alone.
    menu.ListItems.fill(0);
    menu.BuyCounts.fill(0);
    menu.ListItems[0] = 250;
    menu.ListTypes[0] = Weapon;
    menu.BuyCounts[0] = 2;
    EXPECT_FALSE(menu.CanStorePart(Weapon, 250));
    // The argument is the money left after the purchase, not the price, and it is capped when
    // stored: 10000000 becomes 9999999. The caller has to ask CanStorePart beforehand, since the
    // purchase itself sets the money even when a part finds no slot.
    menu.CompletePurchase(10000000);
    EXPECT_EQ(t.Bench.Money(), 9999999u);
    EXPECT_EQ(std::count(t.Bench.HeldItems(Weapon).begin(), t.Bench.HeldItems(Weapon).end(), 250), 0);
}

TEST(GearShopTradingParts, APurchaseWritesEachTypeWhereItBelongs)
{
    FTradeBench t;
    FGearShopMenu& menu = t.Open();
    t.Steps(3);
    t.Bench.SetHeld(Part, 0, 0, 7); // an emptied slot with a count left over
    // 98 held and 5 bought must stop at 99, not reach 103.
    t.Bench.SetHeld(Part, 1, 8, 98);
    menu.ListItems.fill(0);
    menu.ListTypes.fill(0);
    menu.BuyCounts.fill(0);
    // Each row is a part number, its type and a quantity. Armor, frame and engine go into the
    // shown gear's record, parts and weapons into their held lists.
    const std::array<std::array<std::uint8_t, 3>, 7> rows{{
        {4, Armor, 1},
        {5, Frame, 1},
        {6, GearPartType::Engine, 1},
        {8, Part, 5},
        {9, Part, 3},
        {10, Weapon, 2},
        {11, 7, 1}, // no such type: skipped
    }};
    for (std::size_t k = 0; k < rows.size(); ++k)
    {
        menu.ListItems[k] = rows[k][0];
        menu.ListTypes[k] = rows[k][1];
        menu.BuyCounts[k] = rows[k][2];
    }
    menu.CompletePurchase(1234);
    const FByteSpan gear = t.Bench.Gear(menu.ShownGear);
    EXPECT_EQ(gear[ArmorSlot], 4);
    EXPECT_EQ(gear[FrameSlot], 5);
    // Byte 3 of the gear record is the engine's slot.
    EXPECT_EQ(gear[3], 6);
    EXPECT_EQ(t.Bench.Money(), 1234u);
    EXPECT_EQ(t.Bench.HeldCounts(Part)[1], 99);
    EXPECT_EQ(t.Bench.HeldItems(Part)[0], 9);
    // Slot 0 counts as free because its part number is 0. The leftover 7 is overwritten, not added
    // to, so the count is 3 and not 10.
    EXPECT_EQ(t.Bench.HeldCounts(Part)[0], 3);
    EXPECT_EQ(t.Bench.HeldItems(Weapon)[0], 10);
    EXPECT_EQ(t.Bench.HeldCounts(Weapon)[0], 2);
    EXPECT_EQ(std::count(t.Bench.HeldItems(Part).begin(), t.Bench.HeldItems(Part).end(), 11), 0);
    // The sound belongs to the purchase as a whole, not to each row.
    EXPECT_EQ(CountOf(t.Effects(), TradeSound), 1u);
}

TEST(GearShopTradingParts, IsUpgradeComparesWithTheFittedSlotOfTheType)
{
    FTradeBench t;
    FGearShopMenu& menu = t.Open();
    t.Steps(3);
    FMutableByteSpan gear = t.Bench.Gear(menu.ShownGear);
    gear[ArmorSlot] = 200;
    gear[FrameSlot] = 3;
    gear[3] = 10;
    struct FUpgradeCase
    {
        std::uint8_t Type;
        std::uint8_t Item;
        bool Upgrade;
    };
    // An equal number is no upgrade. The numbers compare as unsigned bytes: 255 beats 10, while as
    // a signed byte it would be -1 and lose. A part of type Part has no fitted slot to compare
    // with and counts as an upgrade.
    const std::array<FUpgradeCase, 7> cases{{
        {Armor, 201, true},
        {Armor, 200, false},
        {Frame, 4, true},
        {Frame, 2, false},
        {GearPartType::Engine, 10, false},
        {GearPartType::Engine, 255, true},
        {Part, 1, true},
    }};
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        menu.ListItems[k] = cases[k].Item;
        menu.ListTypes[k] = cases[k].Type;
        EXPECT_EQ(menu.IsUpgrade(static_cast<std::int32_t>(k)), cases[k].Upgrade) << k;
    }
    // Rows outside the list do not read past it.
    EXPECT_TRUE(menu.IsUpgrade(-1));
    EXPECT_TRUE(menu.IsUpgrade(48));
}

TEST(GearShopTradingParts, ASaleNeverTakesMoreThanTheSourceSlotHolds)
{
    FTradeBench t;
    FGearShopMenu& menu = t.Open();
    t.Steps(3);
    // CompleteSale works on the lists it is handed, so short local arrays can stand in for the
    // held ones and show that nothing past their end is touched.
    std::array<std::uint8_t, 4> items{3, 3, 5, 0};
    std::array<std::uint8_t, 4> counts{2, 6, 1, 0};
    menu.SellItems = {3, 3, 5};
    menu.SellChosen = {4, 1, 1};
    menu.SellSources = {0, 1, 9}; // the last row's source lies past the list
    menu.CompleteSale(77, items, counts);
    // Row 0 asks for 4 units of a slot with 2: the slot is emptied and its count ends at 0 instead
    // of wrapping round to 254. Row 1 takes 1 of 6 from its own slot. Row 2 points at slot 9 of a
    // list of 4 and is skipped, so part 5 keeps its unit.
    EXPECT_EQ(items, (std::array<std::uint8_t, 4>{0, 3, 5, 0}));
    EXPECT_EQ(counts, (std::array<std::uint8_t, 4>{0, 5, 1, 0}));
    // The money is set to the amount passed in and is not worked out again from the units that
    // were really taken.
    EXPECT_EQ(t.Bench.Money(), 77u);
}

} // namespace
