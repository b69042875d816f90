/*
 * Drives the member change menu one frame at a time through a harness, then compares its public
 * fields and drawn packets with expected values. The test tables give neighbouring places
 * different coordinates, so a vertex tells which place and frame drew it. A test builds an FBench,
 * adjusts its record or services, calls Open, idles until the cards are built, presses buttons and
 * inspects the result. Swaps live in the menu until it leaves, so the party in the record is
 * compared after a run has finished. Value-parameterised suites cover the list, swaps, cursor,
 * portraits, card rebuilds and digits; single tests cover the rest.
 */
#include "core/menu/MemberChangeMenu.h"

#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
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
constexpr std::uint16_t PadDown = 0x4000;
constexpr std::uint16_t PadLeft = 0x8000;
constexpr std::uint16_t PadReset = 0x090C;

// Frame limit handed to Run when a test waits for the menu to end. Such a test then checks that
// the run's End is Finished, so a menu that stays open is reported as a failure.
constexpr std::uint32_t FrameCap = 400;
// Frames for the window to open and every reserve card to be built (one a frame).
constexpr std::uint32_t SettleFrames = 24;
// Frames after a press: the press is acted on, then a rebuild of the cards has room to finish.
constexpr std::uint32_t PressFrames = 9;

using FSlots = std::array<std::uint8_t, 3>;

// --- The menu data --------------------------------------------------------------------------------------

// Member Change tables with readable places: cursor place k at (100 + 10k, 40 + 8k); party card places
// at (130 + i, 20 + i), list card places at (220 + 2i, 12 + i); decorations frames 20 + i but 3 none;
// name image k at x 10k, y 256 + 13k; titles 1 to 4.
constexpr std::int32_t CursorX0 = 100;
constexpr std::int32_t CursorY0 = 40;
constexpr std::int32_t PartyX0 = 130;
constexpr std::int32_t PartyY0 = 20;
constexpr std::int32_t ListX0 = 220;
constexpr std::int32_t ListY0 = 12;
constexpr std::int32_t DecorationFrame0 = 20;
// List cards are 32 apart, party cards 56.
constexpr std::int32_t ListPitch = 32;

// The texture u of portrait frame 334 + k.
constexpr std::int32_t PortraitU(std::int32_t k)
{
    // A step of 8 gives each of the eleven test portraits its own u, from 0 for k 0 up to 80 for k
    // 10.
    return 8 * k;
}

// Writes one 32-bit table word, lowest byte first: 0xFFFF becomes FF FF 00 00. The caller must
// keep byte + 3 inside Bytes, as no range is checked here.
void WriteWord(FMemberChangeTables& tables, std::size_t byte, std::int32_t value)
{
    // The unsigned copy keeps the two's complement bits, so a negative value splits into its four
    // bytes with plain shifts.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k)
        tables.Bytes[byte + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

// Returns the fixture's menu data. ASSERT macros need a void function, so a failed load is
// recorded with ADD_FAILURE and empty data is returned, which lets the caller go on.
FMenuData LoadData()
{
    TResult<FMenuData> loaded = FMenuDataFixture().Load();
    if (!loaded)
    {
        ADD_FAILURE() << loaded.ErrorText();
        return FMenuData();
    }
    // Dereferencing the named result gives an lvalue, so without the move the whole menu data
    // would be copied.
    return std::move(*loaded);
}

// Starts from the fixture's data and overwrites only the member change tables and portrait frames
// 334 to 344; the rest of the sheet stays as loaded.
FMenuData MakeTestData()
{
    FMenuData data = LoadData();
    namespace Places = MemberChangeTablePlaces;
    FMemberChangeTables& tables = data.MemberChangeTables;
    for (std::size_t k = 0; k < 9; ++k)
    {
        WriteWord(tables, Places::CursorX + 4 * k, CursorX0 + 10 * static_cast<std::int32_t>(k));
        WriteWord(tables, Places::CursorY + 4 * k, CursorY0 + 8 * static_cast<std::int32_t>(k));
        // Decoration 3 gets the word 0x0000FFFF, which stands for no decoration. A card therefore
        // draws eight decorations from nine entries, and those after the gap move up one packet.
        WriteWord(tables, Places::Decorations + 4 * k,
                  k == 3 ? 0xFFFF : DecorationFrame0 + static_cast<std::int32_t>(k));
    }
    // A card layout has 17 places, 0 to 16. Its 17 x words fill 68 bytes, which is why the y words
    // start at +68.
    for (std::size_t i = 0; i < 17; ++i)
    {
        const auto n = static_cast<std::int32_t>(i);
        WriteWord(tables, Places::PartyLayout + 4 * i, PartyX0 + n);
        WriteWord(tables, Places::PartyLayout + 68 + 4 * i, PartyY0 + n);
        // List x steps by 2 where party x steps by 1, so the layouts cannot be confused: place 9
        // is (238, 21) on list row 0 and (139, 29) on party row 0.
        WriteWord(tables, Places::ListLayout + 4 * i, ListX0 + 2 * n);
        WriteWord(tables, Places::ListLayout + 68 + 4 * i, ListY0 + n);
    }
    for (std::size_t k = 0; k < 6; ++k)
    {
        // The 13 step in y makes each name image start where the one above ends: image 1 is at
        // (10, 269), image 2 at (20, 282).
        WriteWord(tables, Places::NameImageX + 4 * k, 10 * static_cast<std::int32_t>(k));
        WriteWord(tables, Places::NameImageY + 4 * k, 256 + 13 * static_cast<std::int32_t>(k));
    }
    for (std::size_t k = 0; k < 4; ++k)
        tables.Bytes[Places::TitleTexts + k] = static_cast<std::uint8_t>(k + 1);
    // The portraits' frames (334 on): frame 334 + k is frame 0's part moved right by k, its texels at
    // u 8k, so each portrait tells which frame drew it.
    for (std::int32_t k = 0; k <= 10; ++k)
    {
        // The parts are copied from frame 0 afresh for each k, so the shifts do not add up: frame
        // 337 is moved by 3, not by 1 + 2 + 3.
        std::vector<FSheetPart> parts(data.Sheet.GetFrameParts(0).begin(), data.Sheet.GetFrameParts(0).end());
        for (FSheetPart& part : parts)
        {
            part.X = static_cast<std::int16_t>(part.X + k);
            part.U = static_cast<std::int16_t>(PortraitU(k));
        }
        // This runs inside the first call of TestData, so a rejected frame is reported in
        // whichever test makes that call.
        EXPECT_TRUE(data.Sheet.SetFrame(334 + k, parts));
    }
    return data;
}

// Built once on first use and then shared by every bench. It is const and lives until the program
// ends, so services may keep its address.
const FMenuData& TestData()
{
    static const FMenuData data = MakeTestData();
    return data;
}

// Tables of one byte everywhere: huge, negative and out-of-range words.
const FMenuData& FilledData(std::uint8_t byte)
{
    // One slot for each byte value, so the index cannot run past the end. The data sits behind a
    // pointer and keeps its address for harnesses that store it.
    static std::array<std::unique_ptr<FMenuData>, 256> cache;
    std::unique_ptr<FMenuData>& data = cache[byte];
    if (!data)
    {
        data = std::make_unique<FMenuData>(LoadData());
        // Only the member change tables are filled; the sheet and the other menu data stay as
        // loaded.
        data->MemberChangeTables.Bytes.fill(byte);
    }
    return *data;
}

// --- The bench ------------------------------------------------------------------------------------------

FTestMember Member(std::uint8_t character, std::uint8_t gear = 255)
{
    // The numbers are derived from the character so that members differ: character 3 has level 13,
    // HP 103 of 203 and EP 33 of 43. The default gear 255 means no gear.
    FTestMember member;
    member.Character = character;
    member.Gear = gear;
    member.Level = static_cast<std::uint8_t>(10 + character);
    member.Hp = static_cast<std::uint16_t>(100 + character);
    member.HpMax = static_cast<std::uint16_t>(200 + character);
    member.Ep = static_cast<std::uint16_t>(30 + character);
    member.EpMax = static_cast<std::uint16_t>(40 + character);
    return member;
}

// Members without gear, in the order given. Tests that need gears build their list from Member
// directly.
std::vector<FTestMember> Members(std::initializer_list<std::uint8_t> characters)
{
    std::vector<FTestMember> members;
    for (const std::uint8_t character : characters)
        members.push_back(Member(character));
    return members;
}

// A harness with the members, the party slots and the test tables, opened as kind 1.
struct FBench
{
    FMenuHarness Harness;

    // Construction only sets things up. Opening is a separate step so that a test can first change
    // masks, options or service pointers.
    FBench(const std::vector<FTestMember>& members, const FSlots& slots) : Harness(members, slots)
    {
        Harness.Services.MenuData = &TestData();
    }

    // Works on a copy of the request so that the kind is forced while the caller's flags pass
    // through unchanged.
    void Open(const FMenuRequest& request = {})
    {
        FMenuRequest kind = request;
        kind.Kind = MenuKind::MemberChange;
        Harness.Open(kind);
    }

    // The reference cast throws std::bad_cast if the host's current menu is of another type, so
    // call this after Open.
    FMemberChangeMenu& Menu() { return dynamic_cast<FMemberChangeMenu&>(Harness.Host().GetMenu()); }

    // Steps `count` frames; false when the menu ended.
    bool Idle(std::uint32_t count)
    {
        for (std::uint32_t n = 0; n < count; ++n)
        {
            const FMenuFrameRecord frame = Harness.StepFrame();
            // The streamed text is evaluated only when the expectation fails, which is just when
            // Error holds a value to dereference.
            EXPECT_FALSE(frame.Error.has_value()) << *frame.Error;
            // Stops at the first frame that is no longer running, so callers can assert that the
            // menu is still open.
            if (!frame.Running)
                return false;
        }
        return true;
    }

    // Each button held for one frame, then left to act.
    bool Press(std::initializer_list<std::uint16_t> buttons)
    {
        for (const std::uint16_t button : buttons)
        {
            // The hold begins at the harness's current frame index and lasts one frame. The
            // remaining frames of the wait see the button released, so the same button twice in a
            // list counts as two presses.
            Harness.Pad.Hold(Harness.FrameIndex(), 1, button);
            // The menu ending part way through leaves the remaining buttons unsent and gives
            // false.
            if (!Idle(PressFrames))
                return false;
        }
        return true;
    }

    // Cross, then the menu run out.
    FMenuRunRecord Leave()
    {
        // Expects that no pick is held. With one, this Cross would only drop the pick and the run
        // would go on to the frame cap without finishing.
        Harness.Pad.Hold(Harness.FrameIndex(), 1, PadCross);
        return Harness.Run(FrameCap);
    }

    // Cross until the menu leaves (the first ones may drop a pick).
    FMenuRunRecord LeaveFromAnyState()
    {
        FMenuRunRecord run;
        // Up to three tries of 25 frames each, enough for one Cross to drop a pick, the next to
        // leave and one to spare. If none ends the menu, the last unfinished run is returned for
        // the caller to fail on.
        for (int k = 0; k < 3 && run.End != EMenuRunEnd::Finished; ++k)
        {
            Harness.Pad.Hold(Harness.FrameIndex(), 1, PadCross);
            run = Harness.Run(PressFrames + 16);
        }
        return run;
    }

    // Reads the slots from the game record, not from the menu. A swap is visible here once the
    // menu has left with Cross; use SlotMember to see it earlier.
    FSlots Party() const { return GetPartySlots(Harness.Record.State); }

    // Counts over all sounds since the bench was made. A test interested in later sounds takes the
    // count beforehand and compares the difference.
    std::size_t CountEffect(std::uint32_t effect) const
    {
        // Kept in one variable so that both iterators given to std::count belong to the same
        // vector.
        const std::vector<std::uint32_t> effects = Harness.Sound.Effects();
        return static_cast<std::size_t>(std::count(effects.begin(), effects.end(), effect));
    }
};

// The first vertex of a frame drawn at (x, y).
std::pair<std::int16_t, std::int16_t> FramePlace(std::int32_t frame, std::int32_t x, std::int32_t y,
                                                 std::int32_t scale = 4096)
{
    // Draws the frame with the sheet itself, so expected corners include the part offsets of that
    // frame and tests need not know them. A frame that draws nothing gives (-1, -1).
    std::vector<FGpuPacket> packets;
    TestData().Sheet.DrawFrame(frame, x, y, scale, packets);
    if (packets.empty())
        return {-1, -1};
    return {packets.front().Vertices[0].X, packets.front().Vertices[0].Y};
}

// One corner for each packet, in drawing order, so comparing whole vectors also catches missing,
// extra or reordered packets.
std::vector<std::pair<std::int16_t, std::int16_t>> Places(const std::vector<FGpuPacket>& packets)
{
    std::vector<std::pair<std::int16_t, std::int16_t>> places;
    for (const FGpuPacket& packet : packets)
        places.emplace_back(packet.Vertices[0].X, packet.Vertices[0].Y);
    return places;
}

// The cursor's place k (party rows 0-2, list rows 3-8) as drawn now.
std::int32_t CursorPlace(FMemberChangeMenu& menu)
{
    if (menu.CursorLayer.empty())
        return -1;
    // Draws frame 264 at all nine places and compares its first corner with the cursor's. Place 4,
    // the second list row, is tried at (140, 72). A cursor standing at none of them gives -1, the
    // same as no cursor.
    for (std::int32_t k = 0; k < 9; ++k)
        if (FramePlace(264, CursorX0 + 10 * k, CursorY0 + 8 * k, 2048) ==
            std::make_pair(menu.CursorLayer.front().Vertices[0].X, menu.CursorLayer.front().Vertices[0].Y))
            return k;
    return -1;
}

// Where place `place` of a card lands: the party layout (rows 56 apart) or the list layout (32 apart).
std::pair<std::int32_t, std::int32_t> CardPlace(bool list, std::int32_t row, std::int32_t place)
{
    // Place 16 of list row 1 is (220 + 32, 12 + 16 + 32) = (252, 60); place 9 of party row 1 is
    // (130 + 9, 20 + 9 + 56) = (139, 85).
    if (list)
        return {ListX0 + 2 * place, ListY0 + place + ListPitch * row};
    return {PartyX0 + place, PartyY0 + place + 56 * row};
}

// Checks that the card in that row shows the character: the name quad at place 16 reads the character's
// image pair (u / 40) through its bit pair's palette, and the portrait at place 9 is frame 334 + portrait.
void ExpectCardShows(const FMemberCard& card, bool list, std::int32_t row, std::uint8_t character,
                     std::int32_t portrait)
{
    // Adds the card and character to each failure message below, since many calls share these
    // lines.
    SCOPED_TRACE(testing::Message() << (list ? "list" : "party") << " card " << row << ", character "
                                    << int{character});
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // card.
    ASSERT_TRUE(card.Shown);
    const auto [nameX, nameY] = CardPlace(list, row, 16);
    EXPECT_EQ(card.NameQuad.Vertices[0].X, nameX);
    EXPECT_EQ(card.NameQuad.Vertices[0].Y, nameY);
    // Two characters share one image and differ by palette: character 9 reads u 40 * 4 = 160
    // through 0x7441, character 8 the same texels through 0x7440.
    EXPECT_EQ(card.NameQuad.Vertices[0].U, 40 * (character / 2));
    EXPECT_EQ(card.NameQuad.Clut, 0x7440 | (character & 1));
    // Exactly one packet is required, because the lines below look at the front packet alone.
    ASSERT_EQ(card.Portrait.size(), 1u);
    const auto [x, y] = CardPlace(list, row, 9);
    EXPECT_EQ(Places(card.Portrait).front(), FramePlace(334 + portrait, x, y));
    EXPECT_EQ(card.Portrait.front().Vertices[0].U, PortraitU(portrait));
}

// Where a packet like `wanted` (code, corner, texels and palette) first stands in the draw list; -1 none.
std::ptrdiff_t DrawListIndex(const std::vector<FGpuPacket>& packets, const FGpuPacket& wanted)
{
    // Compares the first vertex only. If several packets match, the earliest index is returned,
    // which the order tests depend on.
    for (std::size_t k = 0; k < packets.size(); ++k)
        if (packets[k].Code == wanted.Code && packets[k].Vertices[0].X == wanted.Vertices[0].X &&
            packets[k].Vertices[0].Y == wanted.Vertices[0].Y &&
            packets[k].Vertices[0].U == wanted.Vertices[0].U &&
            packets[k].Vertices[0].V == wanted.Vertices[0].V && packets[k].Clut == wanted.Clut)
            return static_cast<std::ptrdiff_t>(k);
    return -1;
}

// --- The list -------------------------------------------------------------------------------------------

struct FListCase
{
    // Becomes the suffix of the test name, so it must be unique within the suite and made of
    // letters and digits.
    std::string Name;
    std::vector<FTestMember> Members;
    FSlots Slots;
    FMenuRequest Request;
    // What SlotMember should give for each slot, with 255 for an empty one. It can differ from
    // Slots when the menu does not show a party member.
    FSlots ShownMembers;
    std::vector<std::uint8_t> List;
};

class MemberChangeList : public testing::TestWithParam<FListCase>
{
};

// Compares the list, its ending and the cards that should be visible with one expected list.
TEST_P(MemberChangeList, HoldsTheAvailableCharactersOutsideTheParty)
{
    const FListCase& c = GetParam();
    FBench bench(c.Members, c.Slots);
    bench.Open(c.Request);
    ASSERT_TRUE(bench.Idle(SettleFrames));
    FMemberChangeMenu& menu = bench.Menu();
    EXPECT_EQ((FSlots{menu.SlotMember(0), menu.SlotMember(1), menu.SlotMember(2)}), c.ShownMembers);
    std::vector<std::uint8_t> list;
    for (const std::uint8_t character : menu.ListCharacters)
        if (character != 255)
            list.push_back(character);
    EXPECT_EQ(list, c.List);
    // 255 ends the list: nothing follows it.
    EXPECT_TRUE(std::all_of(menu.ListCharacters.begin() + static_cast<std::ptrdiff_t>(list.size()),
                            menu.ListCharacters.end(), [](std::uint8_t ch) { return ch == 255; }));
    // The cards are a window of six rows. With eleven reserve characters all six are shown; with
    // three, cards 0 to 2 are shown and 3 to 5 hidden.
    for (std::size_t i = 0; i < menu.ListCards.size(); ++i)
        EXPECT_EQ(menu.ListCards[i].Shown, i < list.size()) << i;
}

std::vector<FTestMember> WithGears()
{
    // Character 1 (in the party) and 4 have no gear, 5 pilots gear 3.
    return {Member(0, 0), Member(1), Member(2, 2), Member(4), Member(5, 3)};
}

// ZeroFirst shows that character 0 is an ordinary entry, not an end mark. In the gear cases
// character 1 has no gear yet keeps its slot: the filter acts on the reserve alone, dropping 4 and
// keeping 5. It needs both flags; PartyFlag by itself still lists 4 and 5.
INSTANTIATE_TEST_SUITE_P(
    MemberChange, MemberChangeList,
    testing::Values(
        FListCase{"ZeroFirst", Members({0, 1, 2, 3, 4, 5}), {1, 2, 3}, {}, {1, 2, 3}, {0, 4, 5}},
        FListCase{"PartyNeverListed", Members({0, 2, 4, 7}), {0, 255, 2}, {}, {0, 255, 2}, {4, 7}},
        FListCase{"AllReserve",
                  Members({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
                  {255, 255, 255},
                  {},
                  {255, 255, 255},
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        FListCase{"WithoutPartyFlagGearsDoNotMatter",
                  WithGears(),
                  {0, 1, 2},
                  {.RequestFlag = 1},
                  {0, 1, 2},
                  {4, 5}},
        FListCase{"PartyFlagDropsCharactersWithoutGear",
                  WithGears(),
                  {0, 1, 2},
                  {.RequestFlag = 1, .PartyFlag = 1},
                  {0, 1, 2},
                  {5}},
        FListCase{"PartyFlagNeedsRequestFlag", WithGears(), {0, 1, 2}, {.PartyFlag = 1}, {0, 1, 2}, {4, 5}}),
    [](const testing::TestParamInfo<FListCase>& info) { return info.param.Name; });

// Mask 0x000D has bits 0, 2 and 3. Character 1 is shown in its slot with the flag and replaced by
// 255 without it. Either way it is not listed, so character 3 is the only reserve entry.
TEST(MemberChangeList, PartyMemberOutsideTheMasksIsShownOnlyWithRequestFlag)
{
    for (const std::uint8_t flag : {0, 1})
    {
        FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
        SetMemberMaskB(bench.Harness.Record.State, static_cast<std::uint16_t>(0x000D)); // 1 left out
        bench.Open({.RequestFlag = flag});
        ASSERT_TRUE(bench.Idle(SettleFrames));
        EXPECT_EQ(bench.Menu().SlotMember(1), flag != 0 ? 1 : 255) << int{flag};
        EXPECT_EQ(bench.Menu().ListCharacters[0], 3);
        EXPECT_EQ(bench.Menu().ListCharacters[1], 255);
    }
}

// --- Swaps ----------------------------------------------------------------------------------------------

struct FSwapCase
{
    std::string Name;
    std::vector<FTestMember> Members;
    FSlots Slots;
    FMenuRequest Request;
    // One bit for each character that may not change places: 0x0001 locks character 0, 0x0008
    // locks character 3.
    std::uint16_t MaskC = 0;
    std::uint16_t MaskB = 0; // 0: as the members give it
    std::vector<std::uint16_t> Presses;
    // True when exactly one refusal sound, effect 4, is expected; false when there should be none.
    bool Refused = false;
    // The party slots in the record after leaving, where empty slots have moved to the end.
    FSlots Written;
};

class MemberChangeSwap : public testing::TestWithParam<FSwapCase>
{
};

// Each case starts with the cursor on party row 0 and sends its presses one by one, so a menu that
// closes early fails at the press that closed it.
TEST_P(MemberChangeSwap, ChangesPlacesOrRefuses)
{
    const FSwapCase& c = GetParam();
    FBench bench(c.Members, c.Slots);
    SetMemberMaskC(bench.Harness.Record.State, c.MaskC);
    // Left alone for 0, so the mask that the harness derived from the members stays in force.
    if (c.MaskB != 0)
        SetMemberMaskB(bench.Harness.Record.State, c.MaskB);
    bench.Open(c.Request);
    ASSERT_TRUE(bench.Idle(SettleFrames));
    for (const std::uint16_t press : c.Presses)
        ASSERT_TRUE(bench.Press({press}));
    EXPECT_EQ(bench.CountEffect(4), c.Refused ? 1u : 0u);
    // A refused swap leaves the pick: one Cross drops it, the next leaves.
    if (c.Refused)
    {
        ASSERT_TRUE(bench.Press({PadCross}));
    }
    const FMenuRunRecord run = bench.Leave();
    EXPECT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(bench.Party(), c.Written);
}

// A pick sends the cursor to the top row of the other side. ListThenParty: Right and Down reach
// character 4, Circle picks it and jumps to party row 0, Down goes to row 1 and Circle swaps with
// character 1, giving {0, 4, 2}. In GapMovesToTheEnd, {255, 1, 2} becomes {255, 3, 2} in the menu
// and is written as {3, 2, 255}. EmptySlotRefused shows that the gap moves even when the swap is
// refused.
INSTANTIATE_TEST_SUITE_P(
    MemberChange, MemberChangeSwap,
    testing::Values(
        FSwapCase{"PartyThenList",
                  Members({0, 1, 2, 3, 4}),
                  {0, 1, 2},
                  {},
                  0,
                  0,
                  {PadCircle, PadCircle},
                  false,
                  {3, 1, 2}},
        FSwapCase{"ListThenParty",
                  Members({0, 1, 2, 3, 4}),
                  {0, 1, 2},
                  {},
                  0,
                  0,
                  {PadRight, PadDown, PadCircle, PadDown, PadCircle},
                  false,
                  {0, 4, 2}},
        FSwapCase{"LastPartyRowWithLastListEntry",
                  Members({0, 1, 2, 3, 4, 5}),
                  {0, 1, 2},
                  {},
                  0,
                  0,
                  {PadUp, PadCircle, PadDown, PadDown, PadCircle},
                  false,
                  {0, 1, 5}},
        FSwapCase{"CrossDropsThePick",
                  Members({0, 1, 2, 3}),
                  {0, 1, 2},
                  {},
                  0,
                  0,
                  {PadCircle, PadCross, PadRight, PadCircle, PadCircle},
                  false,
                  {3, 1, 2}},
        FSwapCase{"EmptySlotRefused",
                  Members({0, 2, 3}),
                  {0, 255, 2},
                  {},
                  0,
                  0,
                  {PadDown, PadCircle, PadCircle},
                  true,
                  {0, 2, 255}},
        FSwapCase{"EmptyListPlaceRefused",
                  Members({0, 1, 2, 3}),
                  {0, 1, 2},
                  {},
                  0,
                  0,
                  {PadRight, PadDown, PadDown, PadCircle, PadCircle},
                  true,
                  {0, 1, 2}},
        FSwapCase{"LockedMemberStays",
                  Members({0, 1, 2, 3}),
                  {0, 1, 2},
                  {},
                  0x0001,
                  0,
                  {PadCircle, PadCircle},
                  true,
                  {0, 1, 2}},
        FSwapCase{"LockedReserveStays",
                  Members({0, 1, 2, 3}),
                  {0, 1, 2},
                  {},
                  0x0008,
                  0,
                  {PadCircle, PadCircle},
                  true,
                  {0, 1, 2}},
        FSwapCase{"OtherLockedCharactersDoNotMatter",
                  Members({0, 1, 2, 3}),
                  {0, 1, 2},
                  {},
                  0x0006,
                  0,
                  {PadCircle, PadCircle},
                  false,
                  {3, 1, 2}},
        // With the request flag, a party member outside mask B is shown but cannot leave.
        FSwapCase{"RequestFlagLocksMemberOutsideTheMasks",
                  Members({0, 1, 2, 3}),
                  {0, 1, 2},
                  {.RequestFlag = 1},
                  0,
                  0x000D,
                  {PadDown, PadCircle, PadCircle},
                  true,
                  {0, 1, 2}},
        // Without it such a member is not shown, and its slot is written empty.
        FSwapCase{"WithoutRequestFlagMemberOutsideTheMasksIsNotShown",
                  Members({0, 1, 2, 3}),
                  {0, 1, 2},
                  {},
                  0,
                  0x000B,
                  {PadDown, PadCircle, PadCircle},
                  false,
                  {0, 3, 255}},
        // The gap the party keeps goes to the end when the party is written.
        FSwapCase{"GapMovesToTheEnd",
                  Members({1, 2, 3}),
                  {255, 1, 2},
                  {},
                  0,
                  0,
                  {PadDown, PadCircle, PadCircle},
                  false,
                  {3, 2, 255}},
        FSwapCase{
            "GapMovesToTheEndWithoutSwap", Members({0, 2}), {0, 255, 2}, {}, 0, 0, {}, false, {0, 2, 255}}),
    [](const testing::TestParamInfo<FSwapCase>& info) { return info.param.Name; });

// The whole sound log is compared, so this also states that opening the menu plays no effect.
TEST(MemberChangeSwap, SoundsOfPickSwapAndRefusal)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    // The refusal keeps character 0 picked, so Up and one more Circle complete the swap without
    // picking again.
    ASSERT_TRUE(bench.Press({PadCircle, PadDown, PadCircle, PadUp, PadCircle}));
    // Pick (2), move (1), refused on the empty list row (4), move (1), swap (2).
    EXPECT_EQ(bench.Harness.Sound.Effects(), (std::vector<std::uint32_t>{2, 1, 4, 1, 2}));
    const FMemberChangeMenu& menu = bench.Menu();
    EXPECT_EQ(menu.SlotMember(0), 3);
    // The character that left the party takes the exact list entry of the one that joined.
    EXPECT_EQ(menu.ListCharacters[0], 0);
    EXPECT_FALSE(menu.PickedShown);
}

TEST(MemberChangeSwap, PickMarkerShownUntilDropped)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    // Down goes to party row 1 and Circle picks character 1 there.
    ASSERT_TRUE(bench.Press({PadDown, PadCircle}));
    FMemberChangeMenu& menu = bench.Menu();
    ASSERT_TRUE(menu.PickedShown);
    ASSERT_FALSE(menu.PickedLayer.empty());
    // The marker stays on party row 1; the cursor moved to the list's first row.
    EXPECT_EQ(Places(menu.PickedLayer).front(), FramePlace(264, CursorX0 + 10, CursorY0 + 8, 2048));
    EXPECT_EQ(CursorPlace(menu), 3);
    // Left and Right do nothing while a pick is held.
    ASSERT_TRUE(bench.Press({PadLeft, PadRight}));
    EXPECT_EQ(CursorPlace(menu), 3);
    ASSERT_TRUE(bench.Press({PadCross}));
    EXPECT_FALSE(menu.PickedShown);
    // Dropping the pick hides the marker but does not bring the cursor back to the row where the
    // pick was made.
    EXPECT_EQ(CursorPlace(menu), 3);
}

// With the option on, the cards follow the stored order, 2, 0, 1. Swapping the top card replaces
// character 2 by 3 in the order, giving {3, 0, 1}, and in its own slot, giving {0, 1, 3}. With it
// off, the cards follow the slots, character 0 is replaced and the stored order stays as it was.
TEST(MemberChangeSwap, StoredOrderDecidesTheSlotsAndFollowsTheSwap)
{
    struct FCase
    {
        std::uint8_t Option;
        std::array<std::uint8_t, 3> ShownMembers;
        FSlots Written;
        std::array<std::uint8_t, 3> Order;
    };
    for (const FCase& c :
         {FCase{1, {2, 0, 1}, {0, 1, 3}, {3, 0, 1}}, FCase{0, {0, 1, 2}, {3, 1, 2}, {2, 0, 1}}})
    {
        FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
        bench.Harness.Services.PartyOrderOption = c.Option;
        // The first value is a count and the other three are the members, so this order reads 2,
        // 0, 1.
        bench.Harness.Record.PartyOrder = FPartyOrder::Parse({3, 2, 0, 1});
        bench.Open();
        ASSERT_TRUE(bench.Idle(SettleFrames));
        FMemberChangeMenu& menu = bench.Menu();
        EXPECT_EQ(menu.OrderInUse, c.Option != 0);
        EXPECT_EQ((std::array<std::uint8_t, 3>{menu.SlotMember(0), menu.SlotMember(1), menu.SlotMember(2)}),
                  c.ShownMembers);
        // The top card's member changes places with the first reserve character.
        ASSERT_TRUE(bench.Press({PadCircle, PadCircle}));
        // Compared before leaving, because the stored order changes at the swap while the party
        // slots are written on the way out.
        EXPECT_EQ(bench.Harness.Record.PartyOrder.Members, c.Order) << int{c.Option};
        EXPECT_EQ(bench.Leave().End, EMenuRunEnd::Finished);
        EXPECT_EQ(bench.Party(), c.Written) << int{c.Option};
    }
}

// The stored order names character 3, who is not in the party, so the menu falls back to slot
// order even with the option on.
TEST(MemberChangeSwap, StoredOrderOfOtherMembersIsNotUsed)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Harness.Services.PartyOrderOption = 1;
    bench.Harness.Record.PartyOrder = FPartyOrder::Parse({3, 3, 0, 1});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    EXPECT_FALSE(bench.Menu().OrderInUse);
    EXPECT_EQ(bench.Menu().SlotPosition, (std::array<std::uint8_t, 3>{0, 1, 2}));
    ASSERT_TRUE(bench.Press({PadCircle, PadCircle}));
    // The swap brings character 3 into the party, yet an order that was not in use is left exactly
    // as stored.
    EXPECT_EQ(bench.Harness.Record.PartyOrder.Members, (std::array<std::uint8_t, 3>{3, 0, 1}));
}

// --- Cursor ---------------------------------------------------------------------------------------------

struct FCursorCase
{
    std::string Name;
    std::vector<std::uint16_t> Presses;
    // Expected final cursor place: 0 to 2 are the party rows, 3 to 8 the list rows.
    std::int32_t Place;
    // Expected count of effect 1. It can differ from the number of presses, since some do nothing
    // and some sound without moving.
    std::size_t MoveSounds;
};

class MemberChangeCursor : public testing::TestWithParam<FCursorCase>
{
};

TEST_P(MemberChangeCursor, WrapsInThePartyAndStopsInTheList)
{
    const FCursorCase& c = GetParam();
    // Three reserve characters: the list never scrolls.
    FBench bench(Members({0, 1, 2, 3, 4, 5}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    EXPECT_EQ(CursorPlace(bench.Menu()), 0);
    for (const std::uint16_t press : c.Presses)
        ASSERT_TRUE(bench.Press({press}));
    EXPECT_EQ(CursorPlace(bench.Menu()), c.Place);
    EXPECT_EQ(bench.CountEffect(1), c.MoveSounds);
    // Checked in every case, so a Down at the last row must not scroll a list that fits in the
    // window.
    EXPECT_EQ(bench.Menu().ListPosition, 0);
}

// The two ends of the list differ: Up on the top row is silent, while Down on the last row still
// sounds. In the last case Right and seven Downs make eight sounds though only five Downs move.
// Crossing sides goes to the other side's top row, so Left from list row 1 lands on party row 0,
// not row 1.
INSTANTIATE_TEST_SUITE_P(
    MemberChange, MemberChangeCursor,
    testing::Values(FCursorCase{"PartyDownWrapsFromTwoToZero", {PadDown, PadDown, PadDown}, 0, 3},
                    FCursorCase{"PartyUpWrapsFromZeroToTwo", {PadUp}, 2, 1},
                    FCursorCase{"LeftFromPartyStays", {PadDown, PadLeft}, 1, 1},
                    FCursorCase{"RightGoesToListTop", {PadDown, PadRight}, 3, 2},
                    FCursorCase{"RightInListStays", {PadRight, PadDown, PadRight}, 4, 2},
                    FCursorCase{"LeftGoesToPartyTop", {PadRight, PadDown, PadLeft}, 0, 3},
                    FCursorCase{"ListUpStopsAtZero", {PadRight, PadUp}, 3, 1},
                    FCursorCase{"ListDownStopsAtFiveButSounds",
                                {PadRight, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown},
                                8,
                                8}),
    [](const testing::TestParamInfo<FCursorCase>& info) { return info.param.Name; });

// --- Scrolling ------------------------------------------------------------------------------------------

TEST(MemberChangeScroll, ReachesTheSeventhAndEighthReserveCharacters)
{
    // Eight characters, 3 to 10, are in reserve for six rows, so the list position can go from 0
    // to 2.
    FBench bench(Members({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    FMemberChangeMenu& menu = bench.Menu();
    // Right enters the list at its top row and five Downs reach the last row, which by itself does
    // not scroll.
    ASSERT_TRUE(bench.Press({PadRight, PadDown, PadDown, PadDown, PadDown, PadDown}));
    EXPECT_EQ(CursorPlace(menu), 8);
    EXPECT_EQ(menu.ListPosition, 0);

    const std::size_t movesBefore = bench.CountEffect(1);
    // On the last row each Down moves the list by one entry and leaves the cursor where it is.
    ASSERT_TRUE(bench.Press({PadDown, PadDown}));
    EXPECT_EQ(menu.ListPosition, 2);
    EXPECT_EQ(CursorPlace(menu), 8);
    EXPECT_EQ(bench.CountEffect(1), movesBefore + 2);
    // The cards show entries 2 to 7; the last row holds character 10.
    for (std::size_t i = 0; i < menu.ListCards.size(); ++i)
        ASSERT_TRUE(menu.ListCards[i].Shown) << i;
    // Row 5 at position 2 is entry 7, character 10: pair 5, bit 0, so palette 0x7440 and u 200.
    EXPECT_EQ(menu.ListCards[5].NameQuad.Clut, 0x7440 | (10 & 1));
    EXPECT_EQ(menu.ListCards[5].NameQuad.Vertices[0].U, 5 * 10 * 4);
    EXPECT_EQ(menu.ListCards[0].NameQuad.Vertices[0].U, 2 * 10 * 4); // character 5: pair 2

    // Nothing waits below character 10: no scroll, but Down still sounds.
    ASSERT_TRUE(bench.Press({PadDown}));
    EXPECT_EQ(menu.ListPosition, 2);
    EXPECT_EQ(CursorPlace(menu), 8);
    EXPECT_EQ(bench.CountEffect(1), movesBefore + 3);

    // Pick character 10 and swap it with the top party member.
    ASSERT_TRUE(bench.Press({PadCircle, PadCircle}));
    // The swap must address the entry under the window, position 2 + row 5 = 7, not list entry 5.
    EXPECT_EQ(menu.ListCharacters[7], 0);
    ASSERT_TRUE(bench.Press({PadRight, PadDown, PadDown, PadDown, PadDown, PadDown}));
    // Row 4 of position 2: entry 6, character 9, changes places with party row 1.
    ASSERT_TRUE(bench.Press({PadUp, PadCircle, PadDown, PadCircle}));
    EXPECT_EQ(bench.Leave().End, EMenuRunEnd::Finished);
    EXPECT_EQ(bench.Party(), (FSlots{10, 9, 2}));
}

// The window stays put while the cursor climbs from row 5 to row 0; the list moves back only on an
// Up pressed at the top row.
TEST(MemberChangeScroll, UpFromTheTopRowScrollsBack)
{
    FBench bench(Members({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    FMemberChangeMenu& menu = bench.Menu();
    ASSERT_TRUE(bench.Press({PadRight, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown}));
    ASSERT_EQ(menu.ListPosition, 2);
    ASSERT_TRUE(bench.Press({PadUp, PadUp, PadUp, PadUp, PadUp}));
    EXPECT_EQ(CursorPlace(menu), 3);
    EXPECT_EQ(menu.ListPosition, 2);
    const std::size_t movesBefore = bench.CountEffect(1);
    ASSERT_TRUE(bench.Press({PadUp}));
    EXPECT_EQ(menu.ListPosition, 1);
    // The first of these Ups scrolls from 1 to 0, the second finds the start of the list. Together
    // with the press before, that makes two sounds for three presses.
    ASSERT_TRUE(bench.Press({PadUp, PadUp}));
    EXPECT_EQ(menu.ListPosition, 0);
    EXPECT_EQ(bench.CountEffect(1), movesBefore + 2);
    // Row 0 of position 0 again: character 3.
    ASSERT_TRUE(bench.Press({PadCircle, PadCircle}));
    EXPECT_EQ(bench.Leave().End, EMenuRunEnd::Finished);
    EXPECT_EQ(bench.Party(), (FSlots{3, 1, 2}));
}

// --- Cards ----------------------------------------------------------------------------------------------

TEST(MemberChangeCard, EpCaptionFollowsTheFixSwitch)
{
    // Runs with the switch on and then off, each with its own bench, because the flag is set
    // before the menu opens.
    for (const std::uint8_t fix : {1, 0})
    {
        FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
        // FixFlags starts at MenuFixFlags::First, so a flag's number has to be made relative to
        // it.
        bench.Harness.Services.FixFlags[MenuFixFlags::MemberChangeSaysEp - MenuFixFlags::First] = fix;
        bench.Open();
        ASSERT_TRUE(bench.Idle(SettleFrames));
        // Party card 1 (row 1, pitch 56); decoration 3 is none, so decoration 6 is the sixth packet.
        const FMemberCard& card = bench.Menu().PartyCards[1];
        // Nine entries less the empty one. The fixed indices below rely on this count, hence the
        // ASSERT.
        ASSERT_EQ(card.Decorations.size(), 8u);
        // With the fix the caption is drawn from frame 14; without it from the table's own frame,
        // 20 + 6 = 26.
        const std::int32_t frame = fix != 0 ? 14 : DecorationFrame0 + 6;
        EXPECT_EQ(Places(card.Decorations)[5], FramePlace(frame, PartyX0 + 6, PartyY0 + 6 + 56)) << int{fix};
        // Decoration 4, the fourth packet after the gap at 3, must come from the table under both
        // settings, so only the caption may change.
        EXPECT_EQ(Places(card.Decorations)[3],
                  FramePlace(DecorationFrame0 + 4, PartyX0 + 4, PartyY0 + 4 + 56));
    }
}

TEST(MemberChangeCard, PortraitAndNameOfTheCharacter)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    const FMemberChangeMenu& menu = bench.Menu();
    // List card 0 holds character 3: name pair 1 (image x 10, y 269), plane 1.
    const FMemberCard& card = menu.ListCards[0];
    ASSERT_TRUE(card.Shown);
    // Frame 334 + 3 at list place 9: x 220 + 2 * 9 = 238, y 12 + 9 = 21.
    EXPECT_EQ(Places(card.Portrait).front(), FramePlace(337, ListX0 + 18, ListY0 + 9));
    const FGpuPacket& name = card.NameQuad;
    EXPECT_EQ(name.Code, 0x2C);
    EXPECT_EQ(name.Texpage, 6);
    EXPECT_EQ(name.Clut, 0x7441);
    // Each row is x, y, u, v. The quad is 72 by 13 on screen and in texels, so the name is drawn
    // unscaled: u runs from 40 to 112 and v from 13 to 26. The corners go top left, top right,
    // bottom left, bottom right.
    const std::array<std::array<std::int32_t, 4>, 4> corners{{{ListX0 + 32, ListY0 + 16, 40, 13},
                                                              {ListX0 + 32 + 72, ListY0 + 16, 112, 13},
                                                              {ListX0 + 32, ListY0 + 16 + 13, 40, 26},
                                                              {ListX0 + 32 + 72, ListY0 + 16 + 13, 112, 26}}};
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(name.Vertices[k].X, corners[k][0]) << k;
        EXPECT_EQ(name.Vertices[k].Y, corners[k][1]) << k;
        EXPECT_EQ(name.Vertices[k].U, corners[k][2]) << k;
        EXPECT_EQ(name.Vertices[k].V, corners[k][3]) << k;
        EXPECT_EQ(name.Vertices[k].Red, 128) << k;
    }
}

struct FPortraitCase
{
    std::string Name;
    // Copied into the game record before the menu opens.
    FTextCodeOptions Options;
    // The portraits of list cards 0-2 (characters 3, 9 and 10).
    std::array<std::int32_t, 3> Portraits;
};

class MemberChangePortrait : public testing::TestWithParam<FPortraitCase>
{
};

TEST_P(MemberChangePortrait, FrameFollowsTheMappedCharacter)
{
    const FPortraitCase& c = GetParam();
    // Characters 4 to 8 are left out so that 9 and 10 land on cards 1 and 2 of the first window.
    FBench bench(Members({0, 1, 2, 3, 9, 10}), {0, 1, 2});
    bench.Harness.Record.TextCodeOptions = c.Options;
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    const FMemberChangeMenu& menu = bench.Menu();
    // The names stay the characters' own; only the portrait follows the options.
    const std::array<std::uint8_t, 3> characters{3, 9, 10};
    for (std::size_t i = 0; i < characters.size(); ++i)
        ExpectCardShows(menu.ListCards[i], true, static_cast<std::int32_t>(i), characters[i], c.Portraits[i]);
    // In this party the row, the character and the portrait number are the same, so one index
    // serves for all three.
    for (std::uint8_t j = 0; j < 3; ++j)
        ExpectCardShows(menu.PartyCards[j], false, j, j, j);
}

// Option A touches only character 9 and option B only character 10; character 3 keeps its frame
// throughout. Setting C and D as well gives the same portraits as A and B imply.
INSTANTIATE_TEST_SUITE_P(MemberChange, MemberChangePortrait,
                         testing::Values(FPortraitCase{"OwnFrames", {}, {3, 9, 10}},
                                         FPortraitCase{"OptionAShowsNineAsTwo", {.A = 1}, {3, 2, 10}},
                                         FPortraitCase{"OptionBShowsTenAsSix", {.B = 1}, {3, 9, 6}},
                                         FPortraitCase{
                                             "BothOptions", {.A = 1, .B = 1, .C = 1, .D = 1}, {3, 2, 6}}),
                         [](const testing::TestParamInfo<FPortraitCase>& info) { return info.param.Name; });

// Compares cards 1 and 5 with card 0, so the pitch is checked next to the first card and at the
// end of the window, at 32 and 160 below it.
TEST(MemberChangeCard, ListCardsAreThirtyTwoApart)
{
    FBench bench(Members({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    const FMemberChangeMenu& menu = bench.Menu();
    const FMemberCard& first = menu.ListCards[0];
    ExpectCardShows(first, true, 0, 3, 3);
    for (const std::int32_t i : {1, 5})
    {
        const FMemberCard& card = menu.ListCards[static_cast<std::size_t>(i)];
        ExpectCardShows(card, true, i, static_cast<std::uint8_t>(3 + i), 3 + i);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(card.NameQuad.Vertices[k].Y, first.NameQuad.Vertices[k].Y + ListPitch * i) << i << k;
        EXPECT_EQ(card.Portrait.front().Vertices[0].Y, first.Portrait.front().Vertices[0].Y + ListPitch * i);
        // Both groups must hold a packet before front() is used on them.
        ASSERT_FALSE(card.Decorations.empty());
        ASSERT_FALSE(card.ValueA.empty());
        EXPECT_EQ(card.Decorations.front().Vertices[0].Y,
                  first.Decorations.front().Vertices[0].Y + ListPitch * i);
        EXPECT_EQ(card.ValueA.front().Vertices[0].Y, first.ValueA.front().Vertices[0].Y + ListPitch * i);
    }
}

struct FRebuildCase
{
    std::string Name;
    std::vector<std::uint16_t> Presses;
    // Characters expected in the three party rows, and on their cards, after the swap.
    std::array<std::uint8_t, 3> Party;
    // Characters expected in the only two reserve entries; the third list card has to stay hidden.
    std::array<std::uint8_t, 2> List;
};

class MemberChangeRebuild : public testing::TestWithParam<FRebuildCase>
{
};

// Checks the character numbers and the drawn cards together, so a swap that changes the data
// without rebuilding both cards fails.
TEST_P(MemberChangeRebuild, CardsShowTheSwappedCharacters)
{
    const FRebuildCase& c = GetParam();
    FBench bench(Members({0, 1, 2, 3, 4}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    for (const std::uint16_t press : c.Presses)
        ASSERT_TRUE(bench.Press({press}));
    const FMemberChangeMenu& menu = bench.Menu();
    for (std::size_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(menu.SlotMember(j), c.Party[j]);
        ExpectCardShows(menu.PartyCards[j], false, static_cast<std::int32_t>(j), c.Party[j], c.Party[j]);
    }
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(menu.ListCharacters[i], c.List[i]);
        ExpectCardShows(menu.ListCards[i], true, static_cast<std::int32_t>(i), c.List[i], c.List[i]);
    }
    EXPECT_FALSE(menu.ListCards[2].Shown);
}

// In the first case character 0 takes the place of character 4, giving the list {3, 0}: it is not
// sorted again. In the second, picking character 3 moves the cursor to party row 0 and Up wraps to
// row 2, so character 2 goes to the front of the list.
INSTANTIATE_TEST_SUITE_P(
    MemberChange, MemberChangeRebuild,
    testing::Values(
        FRebuildCase{"PartyTopWithSecondReserve", {PadCircle, PadDown, PadCircle}, {4, 1, 2}, {3, 0}},
        FRebuildCase{
            "FirstReserveWithPartyBottom", {PadRight, PadCircle, PadUp, PadCircle}, {0, 1, 3}, {2, 4}}),
    [](const testing::TestParamInfo<FRebuildCase>& info) { return info.param.Name; });

TEST(MemberChangeCard, NamesAreUploadedInPairs)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Open();
    // A single frame is enough: the names and palettes must be uploaded by the end of the first
    // one.
    ASSERT_TRUE(bench.Idle(1));
    std::vector<std::pair<std::uint16_t, std::uint16_t>> names;
    bool fontColours = false;
    bool planes = false;
    for (const FVramImage& image : bench.Harness.Observer.Uploads)
    {
        // Name images are recognised by their size alone, so their places and order are left for
        // the comparison below to prove.
        if (image.Width == 40 && image.Height == 13)
            names.emplace_back(image.X, image.Y);
        // The size is tested before any element is read, so a short upload gives false instead of
        // reading past its end.
        if (image.X == 0 && image.Y == 465 && image.Width == 32)
            fontColours =
                image.Units.size() == 32 && image.Units[3] == TestData().FontColours[3] && image.Tag == 1;
        if (image.X == 0 && image.Y == 448 && image.Width == 16)
            planes = image.Units.size() == 16 && image.Units[1] == 0x7FFF && image.Units[0] == 0 &&
                     image.Units[2] == 0 && image.Tag == 1;
    }
    // Image k goes to x 384 + 10k and y 256 + 13k: the table's x is offset by 384, while its y is
    // used as it stands.
    EXPECT_EQ(names, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{
                         {384, 256}, {394, 269}, {404, 282}, {414, 295}, {424, 308}, {434, 321}}));
    EXPECT_TRUE(fontColours);
    EXPECT_TRUE(planes);
}

struct FValueCase
{
    std::string Name;
    // The raw 16-bit content put into the record, which may be larger than the digits the card can
    // show.
    std::uint16_t FieldValue;
    std::size_t Place;                                         // the card layout place
    std::size_t Offset;                                        // within the record
    std::vector<std::pair<std::int32_t, std::int32_t>> Digits; // (digit, x offset)
};

class MemberChangeValues : public testing::TestWithParam<FValueCase>
{
};

// Each case changes one field of character 3 before opening and reads the digits from list card 0.
TEST_P(MemberChangeValues, DigitsKeepOrPackTheirPlaces)
{
    const FValueCase& c = GetParam();
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    // Character 3's record field (list card 0).
    FMutableByteSpan record = bench.Harness.Record.State.Record().subspan(
        StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * 3,
        StateLayout::CharacterRecordBytes);
    // Stored low byte first: 1234 is 0x04D2, so D2 goes to the offset and 04 to the byte after it.
    record[c.Offset] = static_cast<std::uint8_t>(c.FieldValue);
    record[c.Offset + 1] = static_cast<std::uint8_t>(c.FieldValue >> 8);
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    const FMemberCard& card = bench.Menu().ListCards[0];
    // Indexed by place - 10. Place 11 holds no value and is a null entry here, so a case must not
    // use it.
    const std::vector<FGpuPacket>* values[] = {&card.ValueA, nullptr,      &card.ValueB,
                                               &card.ValueC, &card.ValueD, &card.ValueE};
    const std::vector<FGpuPacket>& packets = *values[c.Place - 10];
    const std::int32_t x = ListX0 + 2 * static_cast<std::int32_t>(c.Place);
    const std::int32_t y = ListY0 + static_cast<std::int32_t>(c.Place);
    std::vector<std::pair<std::int16_t, std::int16_t>> expected;
    // The digit is also its frame number. At place 14, x is 248 and y is 26, so the 7 at offset 8
    // is expected where frame 7 drawn at (256, 26) lands.
    for (const auto& [digit, offset] : c.Digits)
        expected.push_back(FramePlace(digit, x + offset, y));
    // The full lists are compared, so a leading zero or an extra digit makes the case fail.
    EXPECT_EQ(Places(packets), expected);
}

// A, B and D keep their columns, 8 apart: 7 in D stands at 8, 7 in A at 16, and 42 in B at 8 and
// 16. C and E pack to the left, so 42 starts at 0. Zero in C still draws one digit. Values that
// are too long lose their leading digits: 1234 shows 34 in D and 61234 shows 234 in B.
INSTANTIATE_TEST_SUITE_P(
    MemberChange, MemberChangeValues,
    testing::Values(FValueCase{"DOfSevenOnlyTheSevenAtEight", 7, 14, 80, {{7, 8}}},
                    FValueCase{"DOfFortyTwo", 42, 14, 80, {{4, 0}, {2, 8}}},
                    FValueCase{"DShowsTheLastTwoDigits", 1234, 14, 80, {{3, 0}, {4, 8}}},
                    FValueCase{"EOfSevenAtX", 7, 15, 82, {{7, 0}}},
                    FValueCase{"EOfFortyTwo", 42, 15, 82, {{4, 0}, {2, 8}}},
                    FValueCase{"AOfSevenAtSixteen", 7, 10, 98, {{7, 16}}},
                    // Value A is the byte at 98 alone: the byte at 99 never adds to it.
                    FValueCase{"AIsOneByte", 0xFF07, 10, 98, {{7, 16}}},
                    FValueCase{"BOfFortyTwoKeepsPlaces", 42, 12, 76, {{4, 8}, {2, 16}}},
                    FValueCase{"COfFortyTwoPacked", 42, 13, 78, {{4, 0}, {2, 8}}},
                    FValueCase{"COfZero", 0, 13, 78, {{0, 0}}},
                    FValueCase{"BShowsTheLastThreeDigits", 61234, 12, 76, {{2, 0}, {3, 8}, {4, 16}}}),
    [](const testing::TestParamInfo<FValueCase>& info) { return info.param.Name; });

TEST(MemberChangeCard, DrawListHoldsCursorThenListCardsThenPartyCards)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    const std::vector<FGpuPacket>& packets = bench.Harness.Host().GetDrawList().Packets;
    const FMemberChangeMenu& menu = bench.Menu();
    // Looser than DrawListIndex: code, first corner and palette are enough to tell these three
    // packets apart, so texels are not compared.
    const auto at = [&packets](const FGpuPacket& wanted)
    {
        for (std::size_t k = 0; k < packets.size(); ++k)
            if (packets[k].Code == wanted.Code && packets[k].Vertices[0].X == wanted.Vertices[0].X &&
                packets[k].Vertices[0].Y == wanted.Vertices[0].Y && packets[k].Clut == wanted.Clut)
                return static_cast<std::ptrdiff_t>(k);
        return std::ptrdiff_t{-1};
    };
    const std::ptrdiff_t cursor = at(menu.CursorLayer.front());
    const std::ptrdiff_t listName = at(menu.ListCards[0].NameQuad);
    const std::ptrdiff_t partyName = at(menu.PartyCards[2].NameQuad);
    // With the cursor known to be found, the two comparisons below also prove that both names were
    // found, since -1 would fail them.
    ASSERT_GE(cursor, 0);
    EXPECT_LT(cursor, listName);
    EXPECT_LT(listName, partyName);
}

TEST(MemberChangeCard, PickMarkerFollowsTheCursorAndEachCardKeepsItsOrder)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    ASSERT_TRUE(bench.Press({PadDown, PadCircle}));
    const std::vector<FGpuPacket>& packets = bench.Harness.Host().GetDrawList().Packets;
    const FMemberChangeMenu& menu = bench.Menu();
    ASSERT_TRUE(menu.PickedShown);
    const std::ptrdiff_t cursor = DrawListIndex(packets, menu.CursorLayer.front());
    ASSERT_GE(cursor, 0);
    // The marker comes directly behind the cursor's first packet, with nothing drawn in between.
    EXPECT_EQ(DrawListIndex(packets, menu.PickedLayer.front()), cursor + 1);

    // One card: portrait, name, the decorations, then values A to E, one run in the draw list.
    for (const FMemberCard* card : {&menu.ListCards[0], &menu.PartyCards[1]})
    {
        // Lists the card's packets in the order they should be drawn, to be compared with one
        // unbroken stretch of the draw list.
        std::vector<FGpuPacket> expected{card->Portrait.front(), card->NameQuad};
        for (const std::vector<FGpuPacket>* group :
             {&card->Decorations, &card->ValueA, &card->ValueB, &card->ValueC, &card->ValueD, &card->ValueE})
            expected.insert(expected.end(), group->begin(), group->end());
        const std::ptrdiff_t start = DrawListIndex(packets, expected.front());
        ASSERT_GE(start, 0);
        // Guards the slice below, which would otherwise reach past the end of the packets.
        ASSERT_LE(static_cast<std::size_t>(start) + expected.size(), packets.size());
        // The card's stretch is copied so that the indices start at 0 and equal packets elsewhere
        // in the draw list cannot be matched.
        const std::vector<FGpuPacket> run(
            packets.begin() + start, packets.begin() + start + static_cast<std::ptrdiff_t>(expected.size()));
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(DrawListIndex(run, expected[k]), static_cast<std::ptrdiff_t>(k)) << k;
    }
}

// --- Leaving --------------------------------------------------------------------------------------------

TEST(MemberChangeLeave, CrossWritesThePartyAndFinishes)
{
    FBench bench(Members({0, 1, 2, 3}), {0, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    // Right goes to the list, the first Circle picks character 3 and jumps to party row 0, and the
    // second swaps it with character 0.
    ASSERT_TRUE(bench.Press({PadRight, PadCircle, PadCircle}));
    const FMenuRunRecord run = bench.Leave();
    ASSERT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(bench.Party(), (FSlots{3, 1, 2}));
    // The menu object can still be read after the run has finished, which these checks of its
    // closing state depend on.
    EXPECT_FALSE(bench.Menu().DrawingOn);
    EXPECT_FALSE(bench.Menu().IsWindowShown(2));
    EXPECT_EQ(bench.Harness.Sound.Effects().back(), 3u);
    // The closing frames end on a resumption that finds buffer 0.
    EXPECT_EQ(bench.Menu().BufferIndex, 0u);
}

// Leaving by this combination gives result 1 instead of 0 and discards the swap. Even the gap at
// the front stays, as the slots are not written at all.
TEST(MemberChangeLeave, ResetCombinationLeavesThePartyUnwritten)
{
    FBench bench(Members({0, 1, 2, 3}), {255, 1, 2});
    bench.Open();
    ASSERT_TRUE(bench.Idle(SettleFrames));
    ASSERT_TRUE(bench.Press({PadDown, PadCircle, PadCircle}));
    // Confirms that there is a swap to discard: character 1 has changed places with character 0,
    // the first in reserve.
    ASSERT_EQ(bench.Menu().SlotMember(1), 0);
    // The combination is held for two frames, where single buttons are held for one.
    bench.Harness.Pad.Hold(bench.Harness.FrameIndex(), 2, PadReset);
    const FMenuRunRecord run = bench.Harness.Run(FrameCap);
    ASSERT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(bench.Party(), (FSlots{255, 1, 2}));
}

// --- Missing and hostile data ---------------------------------------------------------------------------

TEST(MemberChangeData, RunsWithoutMenuDataOrGameState)
{
    for (const bool data : {false, true})
        for (const bool state : {false, true})
        {
            // The run with both present is what the other tests cover, so three combinations
            // remain.
            if (data && state)
                continue;
            FBench bench(Members({0, 1, 2, 3, 4, 5, 6, 7, 8}), {0, 1, 2});
            if (!data)
                bench.Harness.Services.MenuData = nullptr;
            if (!state)
                bench.Harness.Services.GameState = nullptr;
            bench.Open();
            ASSERT_TRUE(bench.Idle(SettleFrames));
            // The first two presses swap character 0 for 3 where there is a state to work on; the
            // rest move along the list, with enough Downs to reach past its last row.
            ASSERT_TRUE(bench.Press({PadCircle, PadCircle, PadRight, PadDown, PadDown, PadDown, PadDown,
                                     PadDown, PadDown, PadDown, PadUp}));
            // Without a state there may be nothing to swap and a pick may still be held, so a
            // single Cross might not be enough to leave.
            const FMenuRunRecord run = bench.LeaveFromAnyState();
            EXPECT_EQ(run.End, EMenuRunEnd::Finished) << data << state;
            EXPECT_EQ(run.Result, 0);
            // Without a game state the record is never reached.
            EXPECT_EQ(bench.Party(), state ? (FSlots{3, 1, 2}) : (FSlots{0, 1, 2}));
        }
}

// Uses the harness directly, because its menu data must be the filled tables and not the ones
// FBench installs.
TEST(MemberChangeData, HostileTablesDrawSafely)
{
    // Repeated over four bytes, these give the word -1, a large negative number and two large
    // positive ones.
    for (const std::uint8_t byte : {0xFF, 0x80, 0x7F, 0x41})
    {
        FMenuHarness harness(Members({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), {0, 1, 2});
        harness.Services.MenuData = &FilledData(byte);
        harness.Open({.Kind = MenuKind::MemberChange});
        for (std::uint32_t n = 0; n < SettleFrames; ++n)
            ASSERT_TRUE(harness.StepFrame().Running);
        // After 0 and 3 change places, seven Downs put the cursor on row 5 at position 2, which is
        // entry 7, character 10. The last two Circles pick it and swap it with character 3 in
        // party row 0.
        for (const std::uint16_t press : {PadCircle, PadCircle, PadRight, PadDown, PadDown, PadDown, PadDown,
                                          PadDown, PadDown, PadDown, PadCircle, PadCircle})
        {
            harness.Pad.Hold(harness.FrameIndex(), 1, press);
            for (std::uint32_t n = 0; n < PressFrames; ++n)
                ASSERT_TRUE(harness.StepFrame().Running);
        }
        harness.Pad.Hold(harness.FrameIndex(), 1, PadCross);
        const FMenuRunRecord run = harness.Run(FrameCap);
        EXPECT_EQ(run.End, EMenuRunEnd::Finished) << int{byte};
        // Whatever the tables, the swaps act on the characters: 0 leaves for 3, then 3 for 10 (the list
        // scrolled twice).
        EXPECT_EQ(GetPartySlots(harness.Record.State), (FSlots{10, 1, 2})) << int{byte};
    }
}

TEST(MemberChangeData, CorruptPartyBytesStayWithinBounds)
{
    // Character numbers past the records, a repeated member and an empty slot.
    for (const FSlots slots : {FSlots{200, 11, 15}, FSlots{3, 3, 255}, FSlots{16, 0, 254}})
    {
        // The bench is built with a valid party first; the bad bytes then go straight into the
        // record before the menu opens.
        FBench bench(Members({0, 1, 2, 3, 4}), {0, 1, 2});
        SetPartySlots(bench.Harness.Record.State, slots);
        // All 16 bits are set, so the masks also claim characters above 10, for which there are no
        // records.
        SetMemberMaskA(bench.Harness.Record.State, 0xFFFF);
        SetMemberMaskB(bench.Harness.Record.State, 0xFFFF);
        bench.Open({.RequestFlag = 1});
        ASSERT_TRUE(bench.Idle(SettleFrames));
        // Each slot must come out as empty or as one of the characters 0 to 10, whatever number
        // was stored.
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_TRUE(bench.Menu().SlotMember(j) == 255 || bench.Menu().SlotMember(j) < 11);
        // Only that the menu keeps running is required here; which swaps are refused and what
        // party results is left open.
        ASSERT_TRUE(bench.Press({PadCircle, PadCircle, PadDown, PadCircle, PadCircle}));
        EXPECT_EQ(bench.LeaveFromAnyState().End, EMenuRunEnd::Finished);
    }
}

} // namespace
} // namespace Varnoth
