/*
 * Checks the packets the main menu builds for its row cursors, party rows, name quads and text
 * pairs, and the order in which it queues the rows. The fixture replaces the menu's sheet and
 * layout with small regular ones, so a vertex position or texture coordinate tells which frame or
 * table entry was used. Tests change the game state, open a menu, call one drawing method and read
 * the packets it left in the rows, marker lists or cells. Lists and packets are often filled with
 * junk beforehand, which separates replaced, cleared and untouched results. The submission test
 * skips the drawing and queues hand-made packets, so it depends on order alone.
 */
#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Varnoth::Test;

// A sheet of the rows' own: digits 0-9 (8 x 8 at u 8d, v 0), decorations 20-28 (8 x 8 at u 8k, v 8), the
// cursor 264 (16 x 16 at v 16) and the row frames 331-333 (one 160 x 48 part each, at u 16r, v 32). Every
// part lies at its frame's origin, so a packet's first vertex is where its frame was drawn.
FSheetPart MakePart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    // The palette row and the texture page are the same for all parts, so tests tell frames apart
    // by U, V and size.
    part.ClutY = 490;
    part.PageX = 640;
    part.PageY = 256;
    return part;
}

// A void helper of its own because ASSERT_TRUE returns from the enclosing function and so cannot
// stand in MakeRowsMenuData, which returns a value. A failure here marks the test as failed but
// does not stop it.
void SetFrame(FMenuData& data, std::int32_t frame, const FSheetPart& part)
{
    std::vector<FSheetPart> parts{part};
    ASSERT_TRUE(data.Sheet.SetFrame(frame, parts));
}

// The caller owns the data and has to keep it alive while a harness's services point to it.
// firstProgram changes how far left of its table position a gear's name quad starts: 36 pixels
// when set, 48 when not.
std::unique_ptr<FMenuData> MakeRowsMenuData(bool firstProgram = false)
{
    auto data = std::make_unique<FMenuData>();
    for (std::int16_t d = 0; d < 10; ++d)
        SetFrame(*data, d, MakePart(static_cast<std::int16_t>(8 * d), 0, 8, 8));
    for (std::int16_t k = 0; k < 9; ++k)
        SetFrame(*data, 20 + k, MakePart(static_cast<std::int16_t>(8 * k), 8, 8, 8));
    // Drawn at two sizes: SetUpCursors and PlaceCursor halve it to 8 x 8, while DrawPartyRows
    // makes the first three cursors the full 16 x 16.
    SetFrame(*data, 264, MakePart(0, 16, 16, 16));
    // The step of 16 in U identifies the row frame although the parts overlap in the texture: row
    // 2 gives U 32.
    for (std::int16_t r = 0; r < 3; ++r)
        SetFrame(*data, 331 + r, MakePart(static_cast<std::int16_t>(16 * r), 32, 160, 48));
    data->IsMenuProgramA = firstProgram;
    return data;
}

// The rows' layout the tests use.
void SetRowsLayout(FMainMenu& menu)
{
    FMainMenuLayout& layout = menu.Layout;
    // Four different positions, so a cursor drawn from the wrong entry shows up in both
    // coordinates.
    layout.RowCursorX = {10, 20, 30, 40};
    layout.RowCursorY = {50, 60, 70, 80};
    for (std::size_t kind = 0; kind < 2; ++kind)
    {
        // Kind 0 is the layout for characters and kind 1 the one for gears. They differ by one
        // pixel in FrameX and in the panel's y, enough to show which was read: decoration 0 starts
        // at x 100 for a character and 101 for a gear.
        FPartyRowLayout& row = layout.RowLayouts[kind];
        for (std::size_t k = 0; k < 9; ++k)
        {
            row.Frames[k] = 20 + static_cast<std::int32_t>(k);
            row.FrameX[k] = 100 + 10 * static_cast<std::int32_t>(k) + static_cast<std::int32_t>(kind);
            row.FrameY[k] = 3 + static_cast<std::int32_t>(k);
        }
        // Two of the nine entries are none, by two different encodings, so a drawn row has seven
        // decorations. The list closes the gaps: entry 5 becomes element 4.
        row.Frames[4] = 0xFFFF;
        row.Frames[7] = 0x2FFFF; // low half 0xFFFF: none
        row.Panel = {4, 6 + static_cast<std::int32_t>(kind)};
        row.Name = {24, 10};
        // One origin for each of a row's five number lists. Short numbers leave blank cells on the
        // left: with the origin at 180, 42 starts at 188 and a single 5 stands at 196.
        row.Numbers = {{{180, 2}, {40, 30}, {72, 30}, {120, 30}, {136, 30}}};
    }
    // Strip x is in units of four texels and strip y in texels, so entry 5 is read from U 4 * 10 =
    // 40 and V 13 * 5 = 65. Entries 0-2 serve the characters' rows and 3-5 the gears'.
    for (std::size_t e = 0; e < 9; ++e)
    {
        layout.NameStripX[e] = static_cast<std::int32_t>(2 * e);
        layout.NameStripY[e] = static_cast<std::int32_t>(13 * e);
    }
    // Index 23 is the last valid one and gives x 192, y 388.
    for (std::size_t i = 0; i < 24; ++i)
    {
        layout.NameTableX[i] = 100 + 4 * static_cast<std::int32_t>(i);
        layout.NameTableY[i] = 20 + 16 * static_cast<std::int32_t>(i);
    }
}

// The default party (characters 0, 1, 2 piloting gears 0, 1, 2) with numbers of their own.
struct FRowsBench
{
    // Declared before the harness so that it is destroyed after it, since the harness's services
    // keep a raw pointer to this data.
    std::unique_ptr<FMenuData> Data;
    FMenuHarness Harness;

    explicit FRowsBench(bool firstProgram = false) : Data(MakeRowsMenuData(firstProgram))
    {
        Harness.Services.MenuData = Data.get();
    }
    FGameState& State() { return Harness.Record.State; }
    // Applies the test layout after opening, so it replaces whatever the menu was opened with. The
    // returned menu uses the bench's data and observer, so the bench has to outlive its use.
    FTestMainMenu& Open()
    {
        FTestMainMenu& menu = OpenTestMainMenu(Harness, WaitForEver);
        SetRowsLayout(menu);
        // Slot k holds member k. A test that needs an empty slot overwrites it with 255
        // afterwards.
        for (std::uint8_t k = 0; k < 3; ++k)
            menu.SlotMember(k) = k;
        menu.VramObserver = &Harness.Observer;
        return menu;
    }
};

// A packet no drawing method would produce: x 999, colour 7 and code 0x2D, where drawn names have
// 128 and 0x2C. Finding these values later proves that the packet was left alone.
FGpuPacket Junk()
{
    FGpuPacket packet;
    packet.Code = 0x2D;
    packet.Vertices[0].X = 999;
    for (FGpuVertex& vertex : packet.Vertices)
        vertex.Red = vertex.Green = vertex.Blue = 7;
    return packet;
}

// Cleared means code 0, neutral colours and x 0 at every vertex; y and the texture coordinates are
// not looked at. Code 0 matters most, because submission skips such a packet.
bool Cleared(const FGpuPacket& packet)
{
    for (const FGpuVertex& vertex : packet.Vertices)
        if (vertex.Red != 128 || vertex.Green != 128 || vertex.Blue != 128 || vertex.X != 0)
            return false;
    return packet.Code == 0;
}

// Vertices run top left, top right, bottom left, bottom right. The far edges are exclusive: x 40
// with width 8 ends at 48. Vertex 1 is checked for x and vertex 2 for y only.
void ExpectRect(const FGpuPacket& packet, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, const char* what)
{
    EXPECT_EQ(packet.Vertices[0].X, x) << what;
    EXPECT_EQ(packet.Vertices[0].Y, y) << what;
    EXPECT_EQ(packet.Vertices[3].X, x + width) << what;
    EXPECT_EQ(packet.Vertices[3].Y, y + height) << what;
    EXPECT_EQ(packet.Vertices[1].X, x + width) << what;
    EXPECT_EQ(packet.Vertices[2].Y, y + height) << what;
}

// Compares the two opposite corners. The size here is that of the texture area, which can differ
// from the size on screen, as it does for the halved cursor.
void ExpectUv(const FGpuPacket& packet, std::int32_t u, std::int32_t v, std::int32_t width,
              std::int32_t height, const char* what)
{
    EXPECT_EQ(packet.Vertices[0].U, u) << what;
    EXPECT_EQ(packet.Vertices[0].V, v) << what;
    EXPECT_EQ(packet.Vertices[3].U, u + width) << what;
    EXPECT_EQ(packet.Vertices[3].V, v + height) << what;
}

// 128 is the vertex colour at which the GPU shows a texture at its own brightness.
void ExpectNeutral(const FGpuPacket& packet, const char* what)
{
    for (const FGpuVertex& vertex : packet.Vertices)
    {
        EXPECT_EQ(vertex.Red, 128) << what;
        EXPECT_EQ(vertex.Green, 128) << what;
        EXPECT_EQ(vertex.Blue, 128) << what;
    }
}

// The x of each digit drawn and the digit (its texels' u / 8).
void ExpectDigits(const std::vector<FGpuPacket>& list, const std::vector<std::int32_t>& x,
                  const std::vector<std::int32_t>& digits, std::int32_t y, const char* what)
{
    // Guards the indexing below, but compares with x only, so callers must pass as many digits as
    // positions.
    ASSERT_EQ(list.size(), x.size()) << what;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].Vertices[0].X, x[i]) << what << " digit " << i;
        EXPECT_EQ(list[i].Vertices[0].Y, y) << what << " digit " << i;
        // Digit 7 lies at U 56, so this identifies the glyph and not just its place.
        EXPECT_EQ(list[i].Vertices[0].U, 8 * digits[i]) << what << " digit " << i;
    }
}

// --- Cursors -------------------------------------------------------------------------------------------

TEST(MainMenuRows, SetUpCursorsHidesTheCursorLayerAndDrawsWhatTheKindAsks)
{
    struct FCase
    {
        std::int32_t Kind;
        bool LayerShown;
        std::uint8_t CursorFlag;
        std::size_t Drawn; // 4: the four cursors, 1: one at (0, 0) in list 0, 0: the lists untouched
    };
    // Only kind 0 keeps the layer shown and sets the flag. Kinds 4 and -1 fall outside the drawing
    // kinds, yet still hide the layer.
    const FCase cases[] = {{0, true, 1, 4},  {1, false, 0, 0}, {2, false, 0, 4},
                           {3, false, 0, 1}, {4, false, 0, 0}, {-1, false, 0, 0}};
    for (const FCase& c : cases)
    {
        FRowsBench bench;
        FTestMainMenu& menu = bench.Open();
        // Shown first so that hiding it can be observed.
        menu.ShowLayer(47);
        // Two packets in each list: a redrawn list must shrink to one, an untouched one stays at
        // two.
        for (std::vector<FGpuPacket>& list : menu.MarkerLists)
            list.assign(2, Junk());
        menu.SetUpCursors(c.Kind);
        EXPECT_EQ(menu.IsLayerShown(47), c.LayerShown) << c.Kind;
        EXPECT_EQ(menu.SaveLoadScreen.CursorFlag, c.CursorFlag) << c.Kind;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const std::vector<FGpuPacket>& list = menu.MarkerLists[k];
            if (c.Drawn == 4 || (c.Drawn == 1 && k == 0))
            {
                ASSERT_EQ(list.size(), 1u) << c.Kind << " list " << k;
                const std::int32_t x = c.Drawn == 4 ? menu.Layout.RowCursorX[k] : 0;
                const std::int32_t y = c.Drawn == 4 ? menu.Layout.RowCursorY[k] : 0;
                // Frame 264 at half size.
                ExpectRect(list[0], x, y, 8, 8, "cursor");
                // The texture area is still the full 16 x 16, so the cursor is scaled down and not
                // cropped.
                ExpectUv(list[0], 0, 16, 16, 16, "cursor");
            }
            else
            {
                EXPECT_EQ(list.size(), 2u) << c.Kind << " list " << k;
            }
        }
    }
}

TEST(MainMenuRows, PlaceCursorRedrawsOneMarkerList)
{
    FRowsBench bench;
    FTestMainMenu& menu = bench.Open();
    for (std::vector<FGpuPacket>& list : menu.MarkerLists)
        list.assign(3, Junk());
    // A position left of the screen is kept as a negative x, not clamped. The three junk packets
    // give way to one, so the list is replaced and not appended to.
    menu.PlaceCursor(2, -30, 40);
    ASSERT_EQ(menu.MarkerLists[2].size(), 1u);
    ExpectRect(menu.MarkerLists[2][0], -30, 40, 8, 8, "cursor");
    EXPECT_EQ(menu.MarkerLists[1].size(), 3u);
    // Lists past the four change nothing.
    menu.PlaceCursor(4, 0, 0);
    // List 2 is left out because the earlier call redrew it.
    for (std::size_t k : {0u, 1u, 3u})
        EXPECT_EQ(menu.MarkerLists[k].size(), 3u);
}

// --- Party rows -----------------------------------------------------------------------------------------

TEST(MainMenuRows, DrawPartyRowsOfGearsSkipsAMemberWithoutAGearButStillResetsItsRow)
{
    // Gear byte 255 (none) and 20 (past the gear records): both count as no gear.
    for (const std::uint8_t noGear : {std::uint8_t{255}, std::uint8_t{20}})
    {
        FRowsBench bench;
        ASSERT_TRUE(SetCharacterByte(bench.State(), 1, noGear));
        FTestMainMenu& menu = bench.Open();
        // DrawPartyRows moves cursors that exist but does not create them, so they have to be
        // drawn first.
        menu.SetUpCursors(2);
        FPartyRow& row = menu.PartyRows[1];
        // Leftovers of an earlier drawing. Without a reset, the skipped member's old packets would
        // stay in the row.
        row.Decorations.assign(5, Junk());
        row.FramePacket = Junk();
        row.NamePacket = Junk();
        for (std::vector<FGpuPacket>& number : row.Numbers)
            number.assign(2, Junk());
        row.Drawn = 1;

        menu.DrawPartyRows(2);
        EXPECT_EQ(row.Drawn, 0) << int{noGear};
        EXPECT_TRUE(row.Decorations.empty());
        EXPECT_TRUE(Cleared(row.FramePacket));
        EXPECT_TRUE(Cleared(row.NamePacket));
        for (const std::vector<FGpuPacket>& number : row.Numbers)
            EXPECT_TRUE(number.empty());
        EXPECT_EQ(menu.PartyRows[0].Drawn, 1);
        EXPECT_EQ(menu.PartyRows[2].Drawn, 1);
        // 96 is the width of a gear's name; a character's is 72.
        EXPECT_EQ(menu.PartyRows[2].NamePacket.Vertices[1].X - menu.PartyRows[2].NamePacket.Vertices[0].X,
                  96);
        // DrawPartyRows shows the layer itself. SubmitPartyRows queues nothing while it is hidden.
        EXPECT_TRUE(menu.IsLayerShown(70));

        // The row cursors of lists 0-2 become 16 x 16 at x 144, one per row; list 3 keeps its place.
        const std::array<std::int32_t, 3> tops{48, 104, 160};
        // The tops step by the row height of 56: 48 + 2 * 56 = 160. Row 1 gets its cursor too,
        // although its member was skipped.
        for (std::size_t k = 0; k < 3; ++k)
            ExpectRect(menu.MarkerLists[k][0], 144, tops[k], 16, 16, "row cursor");
        ExpectRect(menu.MarkerLists[3][0], 40, 80, 8, 8, "fourth cursor");
    }
}

TEST(MainMenuRows, DrawPartyRowsOfCharactersDrawsGearlessMembersAndSkipsEmptySlots)
{
    FRowsBench bench;
    // Having no gear matters only when gears are drawn, so this member must still get its row.
    ASSERT_TRUE(SetCharacterByte(bench.State(), 0, 255));
    FTestMainMenu& menu = bench.Open();
    menu.SlotMember(2) = 255;
    // A stale flag, which the call has to clear for the empty slot.
    menu.PartyRows[2].Drawn = 1;
    // Without cursors drawn the marker lists stay empty.
    menu.DrawPartyRows(0);
    EXPECT_EQ(menu.PartyRows[0].Drawn, 1);
    EXPECT_EQ(menu.PartyRows[1].Drawn, 1);
    EXPECT_EQ(menu.PartyRows[2].Drawn, 0);
    EXPECT_EQ(menu.PartyRows[0].NamePacket.Vertices[1].X - menu.PartyRows[0].NamePacket.Vertices[0].X, 72);
    for (const std::vector<FGpuPacket>& list : menu.MarkerLists)
        EXPECT_TRUE(list.empty());
}

TEST(MainMenuRows, DrawPartyRowOfACharacterLaysTheRowOutFiftySixPixelsDownPerRow)
{
    FRowsBench bench;
    FGameState& state = bench.State();
    SetCharacterWord(state, 1, 0, 345);
    SetCharacterWord(state, 1, 1, 400);
    SetCharacterWord(state, 1, 2, 7);
    SetCharacterWord(state, 1, 3, 20);
    state.Record()[StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * 1 + 98] = 42;
    FTestMainMenu& menu = bench.Open();
    FPartyRow row;
    // Four old packets that must go: the list ends with seven, not eleven.
    row.Decorations.assign(4, Junk());
    // Member 1 in row 2, so the results show which number drives what: the values and the palette
    // follow the member, while the position, frame and name strip follow the row.
    menu.DrawPartyRow(row, 1, 2, false);
    // Two rows of 56 pixels, added to every y of the row's layout.
    const std::int32_t y0 = 112;

    // Decorations 4 and 7 are none.
    ASSERT_EQ(row.Decorations.size(), 7u);
    EXPECT_EQ(row.Decorations[0].Vertices[0].X, 100);
    EXPECT_EQ(row.Decorations[0].Vertices[0].Y, y0 + 3);
    EXPECT_EQ(row.Decorations[4].Vertices[0].X, 150); // entry 5
    EXPECT_EQ(row.Decorations[4].Vertices[0].Y, y0 + 8);

    // The row frame 331 + row.
    ExpectRect(row.FramePacket, 4, 6 + y0, 160, 48, "frame");
    EXPECT_EQ(row.FramePacket.Vertices[0].U, 32);

    const FGpuPacket& name = row.NamePacket;
    EXPECT_EQ(name.Code, 0x2C);
    EXPECT_EQ(name.Texpage, 6);
    EXPECT_EQ(name.Clut, 0x7441); // member 1: plane 1
    ExpectNeutral(name, "name");
    ExpectRect(name, 24, 10 + y0, 72, 13, "name");
    ExpectUv(name, 4 * 4, 26, 72, 13, "name"); // strip entry 2

    ExpectDigits(row.Numbers[0], {188, 196}, {4, 2}, 2 + y0, "byte 98");
    ExpectDigits(row.Numbers[1], {40, 48, 56}, {3, 4, 5}, 30 + y0, "word 0");
    ExpectDigits(row.Numbers[2], {72, 80, 88}, {4, 0, 0}, 30 + y0, "word 1");
    // The single digit lands one cell right of the origin at 120.
    ExpectDigits(row.Numbers[3], {128}, {7}, 30 + y0, "word 2");
    ExpectDigits(row.Numbers[4], {136, 144}, {2, 0}, 30 + y0, "word 3");
    EXPECT_EQ(row.Drawn, 1);
}

TEST(MainMenuRows, DrawPartyRowOfAGearTakesTheGearsStripPaletteAndValues)
{
    FRowsBench bench;
    FGameState& state = bench.State();
    // Character 0 pilots gear 0; its values at +96 and +100.
    ASSERT_TRUE(SetGearCurrent(state, 0, 12345));
    FMutableByteSpan gear = GearRecordOf(state, 0);
    const std::uint32_t maximum = 67890;
    // Writes the value byte by byte, lowest first: 67890 is 0x10932, stored as 32 09 01 00.
    for (std::size_t k = 0; k < 4; ++k)
        gear[StateLayout::GearMaximum32 + k] = static_cast<std::uint8_t>(maximum >> (8 * k));
    // Byte 98 comes from the character's record even when the row shows a gear.
    state.Record()[StateLayout::CharacterRecords + 98] = 5;
    FTestMainMenu& menu = bench.Open();
    FPartyRow row;
    // A gear row fills three of the five number lists, so these old packets must be removed, not
    // left beside the new values.
    row.Numbers[3].assign(2, Junk());
    menu.DrawPartyRow(row, 0, 0, true);

    ASSERT_EQ(row.Decorations.size(), 7u);
    EXPECT_EQ(row.Decorations[0].Vertices[0].X, 101); // the gear layout's
    ExpectRect(row.FramePacket, 4, 7, 160, 48, "frame");
    const FGpuPacket& name = row.NamePacket;
    EXPECT_EQ(name.Clut, 0x7441); // one minus gear 0's lowest bit
    ExpectRect(name, 24, 10, 96, 13, "name");
    // The gear strips follow the three character strips, so row 0 reads entry 3 + 0, at U 24.
    ExpectUv(name, 4 * 6, 39, 96, 13, "name"); // strip entry 3
    ExpectDigits(row.Numbers[0], {196}, {5}, 2, "byte 98");
    // Gear values have room for five digits. The last digit here and the first of the next number
    // both start at x 72, because the test layout spaces the origins for three.
    ExpectDigits(row.Numbers[1], {40, 48, 56, 64, 72}, {1, 2, 3, 4, 5}, 30, "value 96");
    ExpectDigits(row.Numbers[2], {72, 80, 88, 96, 104}, {6, 7, 8, 9, 0}, 30, "value 100");
    EXPECT_TRUE(row.Numbers[3].empty());
    EXPECT_TRUE(row.Numbers[4].empty());

    // Gear 1 (odd) takes plane 0.
    FPartyRow second;
    menu.DrawPartyRow(second, 1, 1, true);
    EXPECT_EQ(second.NamePacket.Clut, 0x7440);
    ExpectUv(second.NamePacket, 4 * 8, 52, 96, 13, "strip entry 4");
}

TEST(MainMenuRows, DrawPartyRowOutsideTheThreeRowsDrawsNothing)
{
    FRowsBench bench;
    FTestMainMenu& menu = bench.Open();
    // Values just outside 0-2 on either side, and one far past. The row has to be rejected before
    // it is used as an index.
    for (const std::int32_t index : {-1, 3, 1000})
    {
        FPartyRow row;
        menu.DrawPartyRow(row, 0, index, false);
        EXPECT_EQ(row.Drawn, 0) << index;
        EXPECT_TRUE(row.Decorations.empty());
    }
}

TEST(MainMenuRows, WithoutMenuDataTheRowsAreRecordsWithoutSheetPackets)
{
    // Uses the harness directly, because a bench would supply menu data and the test layout.
    FMenuHarness harness;
    harness.Services.MenuData = nullptr;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    for (std::uint8_t k = 0; k < 3; ++k)
        menu.SlotMember(k) = k;
    menu.SetUpCursors(0);
    for (const std::vector<FGpuPacket>& list : menu.MarkerLists)
        EXPECT_TRUE(list.empty());
    // The members have gears, so their rows count as drawn even with no sheet. The name quad takes
    // its texture from video memory and still appears; decorations, frame and digits need sheet
    // frames and do not.
    menu.DrawPartyRows(2);
    for (const FPartyRow& row : menu.PartyRows)
    {
        EXPECT_EQ(row.Drawn, 1);
        EXPECT_TRUE(row.Decorations.empty());
        EXPECT_EQ(row.FramePacket.Code, 0);
        EXPECT_EQ(row.NamePacket.Code, 0x2C);
        EXPECT_TRUE(row.Numbers[1].empty());
    }
    // Without the first program's flag a gear's strip is centred on 48.
    FGpuPacket packet;
    menu.MakeNameQuad(packet, 0, 0, true);
    EXPECT_EQ(packet.Vertices[0].X, -48);
}

// --- Name quads, text pairs and shading -----------------------------------------------------------------

TEST(MainMenuRows, MakeNameQuadCentresTheStripOnTheNameTable)
{
    struct FCase
    {
        std::size_t Slot;
        std::size_t Index;
        bool Gear;
        bool FirstProgram;
        std::int32_t X; // name table x of the index less the half width
        std::int32_t Width;
        std::uint16_t Clut;
        std::size_t Strip;
    };
    // The palette is 0x7440 plus the plane: a character's lowest bit, or one minus a gear's. Gear
    // 2 at index 23 gives x 100 + 4 * 23 - 48 = 144, palette 0x7441 and strip 3 + 2 = 5. With the
    // first program's 36, a 96 wide gear name is not centred: at index 3 it runs from 76 to 172.
    const FCase cases[] = {
        {0, 0, false, false, 100 - 36, 72, 0x7440, 0}, // character 0: plane 0
        {1, 5, false, true, 120 - 36, 72, 0x7441, 1},  // character 1: plane 1
        {2, 23, true, false, 192 - 48, 96, 0x7441, 5}, // gear 2: the other program's half width
        {1, 3, true, true, 112 - 36, 96, 0x7440, 4},   // gear 1 of the first program: 36
        {0, 1, true, false, 104 - 48, 96, 0x7441, 3},  // gear 0
    };
    for (const FCase& c : cases)
    {
        // A new bench for each case, because the program flag is set when the data is made.
        FRowsBench bench(c.FirstProgram);
        FTestMainMenu& menu = bench.Open();
        FGpuPacket packet = Junk();
        menu.MakeNameQuad(packet, c.Slot, c.Index, c.Gear);
        EXPECT_EQ(packet.Code, 0x2C);
        EXPECT_EQ(packet.Texpage, 6);
        EXPECT_EQ(packet.Clut, c.Clut) << c.Slot << " " << c.Gear;
        ExpectNeutral(packet, "name");
        ExpectRect(packet, c.X, menu.Layout.NameTableY[c.Index], c.Width, 13, "name");
        ExpectUv(packet, 4 * menu.Layout.NameStripX[c.Strip], menu.Layout.NameStripY[c.Strip], c.Width, 13,
                 "name");
    }
}

TEST(MainMenuRows, MakeNameQuadPastTheTablesLeavesThePacket)
{
    FRowsBench bench;
    FTestMainMenu& menu = bench.Open();
    FGpuPacket packet = Junk();
    // 24 is the first index past the name table and, in the next call, 3 the first slot past the
    // party. Both calls share one packet, which must still be junk after them.
    menu.MakeNameQuad(packet, 0, 24, false);
    menu.MakeNameQuad(packet, 3, 0, true);
    EXPECT_EQ(packet.Vertices[0].X, 999);
    EXPECT_EQ(packet.Vertices[0].Red, 7);
}

TEST(MainMenuRows, LayOutTextPairPutsBothTextsInOneGlyphRowAndMakesTwoCells)
{
    FRowsBench bench;
    FTestMainMenu& menu = bench.Open();
    // Sets every bit of the image beforehand. The later comparison with a zeroed copy then holds
    // only if the call clears the image before drawing the texts.
    menu.SmallTextImage.Units.assign(menu.SmallTextImage.Units.size(), 0xFFFF);
    FMenuTextCell a;
    FMenuTextCell b;
    // Counted before the call so that earlier uploads do not matter.
    const std::size_t uploads = bench.Harness.Observer.Uploads.size();
    menu.LayOutTextPair(2, "Lorem", "Ipsum dolor", a, b);
    const std::int32_t y = 128 + 26;

    // The widths the text layout gives the same texts.
    FVramImage scratch = menu.SmallTextImage;
    scratch.Units.assign(scratch.Units.size(), 0);
    // The last argument is the plane. Both texts go into the same units on planes 0 and 1, so one
    // image and one upload carry the pair.
    const std::int32_t widthA = menu.LayoutTextLine(menu.SmallLayout, scratch, "Lorem", 0);
    const std::int32_t widthB = menu.LayoutTextLine(menu.SmallLayout, scratch, "Ipsum dolor", 1);
    EXPECT_EQ(menu.SmallTextImage.X, 384);
    EXPECT_EQ(menu.SmallTextImage.Y, y);
    EXPECT_EQ(menu.SmallTextImage.Units, scratch.Units);
    // The row went into the menu's video memory.
    ASSERT_EQ(bench.Harness.Observer.Uploads.size(), uploads + 1);
    const FVramImage& uploaded = bench.Harness.Observer.Uploads.back();
    EXPECT_EQ(uploaded.X, 384);
    EXPECT_EQ(uploaded.Y, y);
    EXPECT_EQ(uploaded.Units, menu.SmallTextImage.Units);
    EXPECT_EQ(uploaded.Tag, MenuImageTag::TextLines);

    // Holds references to the cells, so the loop checks a and b themselves.
    const struct
    {
        const FMenuTextCell& Cell;
        std::int32_t Width;
        std::uint16_t Clut;
        std::uint8_t Plane;
    } cells[] = {{a, widthA, 0x7440, 0}, {b, widthB, 0x7441, 1}};
    for (const auto& c : cells)
    {
        EXPECT_EQ(c.Cell.Width, c.Width);
        EXPECT_EQ(c.Cell.Plane, c.Plane);
        for (const FGpuPacket* packet : {&c.Cell.A, &c.Cell.B})
        {
            EXPECT_EQ(packet->Code, 0x2C);
            EXPECT_EQ(packet->Texpage, 6);
            EXPECT_EQ(packet->Clut, c.Clut);
            ExpectNeutral(*packet, "cell");
            // Both cells read the same texture area from U 0. Only the width and the palette,
            // which picks the plane, tell the two texts apart.
            ExpectUv(*packet, 0, y, c.Width, 13, "cell");
        }
    }
}

TEST(MainMenuRows, LayOutTextPairOfARowOutsideTheVideoMemoryChangesNothing)
{
    FRowsBench bench;
    FTestMainMenu& menu = bench.Open();
    // A row's y is 128 + 13 * row. Row -10 gives -2, above video memory; row 29 gives 505, and its
    // 13 lines would end at 518, past the 512 there are.
    for (const std::int32_t row : {-10, -11, 29, 1000000})
    {
        FMenuTextCell a;
        FMenuTextCell b;
        // A marker value that shows whether the cell was written.
        a.Width = 9;
        menu.LayOutTextPair(row, "A", "B", a, b);
        EXPECT_EQ(a.Width, 9) << row;
        EXPECT_EQ(b.A.Code, 0) << row;
    }
    // Row 28 is the last whose glyph row (492 to 504) fits; its texture row wraps as a byte.
    FMenuTextCell a;
    FMenuTextCell b;
    menu.LayOutTextPair(28, "A", "B", a, b);
    EXPECT_EQ(menu.SmallTextImage.Y, 492);
    EXPECT_EQ(a.A.Code, 0x2C);
    // 492 - 256 = 236, the row within the lower texture page.
    EXPECT_EQ(a.A.Vertices[0].V, 492 & 0xFF);
}

TEST(MainMenuRows, ShadeListShadesFromTheFirstIndexOn)
{
    std::vector<FGpuPacket> list(4, Junk());
    list[1].Code = 0x2F;
    list[3].Code = 0x2F;
    // Shading clears the code's lowest bit, which makes the GPU ignore vertex colours. So 0x2D
    // becomes 0x2C and 0x2F becomes 0x2E; without this the new colours would have no effect.
    FMainMenu::ShadeList(list, 2, 0x21);
    EXPECT_EQ(list[0].Code, 0x2D);
    EXPECT_EQ(list[1].Code, 0x2F);
    EXPECT_EQ(list[1].Vertices[3].Blue, 7);
    EXPECT_EQ(list[2].Code, 0x2C);
    EXPECT_EQ(list[3].Code, 0x2E); // the semi-transparency bit stays
    for (std::size_t k = 2; k < 4; ++k)
        for (const FGpuVertex& vertex : list[k].Vertices)
        {
            EXPECT_EQ(vertex.Red, 0x21);
            EXPECT_EQ(vertex.Green, 0x21);
            EXPECT_EQ(vertex.Blue, 0x21);
        }
    // From past the end: nothing.
    FMainMenu::ShadeList(list, 9, 0x80);
    // A start index of 9 in a list of four must be harmless, so the colour of the previous call
    // remains.
    EXPECT_EQ(list[3].Vertices[0].Red, 0x21);
}

// --- Submission -------------------------------------------------------------------------------------------

TEST(MainMenuRows, SubmitPartyRowsQueuesTheDrawnRowsAndDrawsDecorations9To13Again)
{
    FRowsBench bench;
    FTestMainMenu& menu = bench.Open();
    // The id serves as a name for the packet, so the queue can be compared as a plain list of
    // numbers.
    const auto tagged = [](std::uint32_t id)
    {
        FGpuPacket packet = Junk();
        packet.InterpolationId = id;
        return packet;
    };
    FPartyRow& row = menu.PartyRows[0];
    row.FramePacket = tagged(1);
    row.NamePacket = tagged(2);
    // More than the nine a layout can produce, so that the whole range 9-13 exists and element 14
    // shows where the repeat stops.
    for (std::uint32_t k = 0; k < 15; ++k)
        row.Decorations.push_back(tagged(100 + k));
    row.Decorations[10].Code = 0; // never queued
    row.Numbers[0] = {tagged(200)};
    row.Numbers[4] = {tagged(204), tagged(205)};
    row.Drawn = 1;
    FPartyRow& second = menu.PartyRows[2];
    second.FramePacket.Code = 0; // no frame: only the name
    second.NamePacket = tagged(3);
    second.Decorations = {tagged(300)};
    second.Drawn = 1;
    // A row's Drawn flag decides whether it is queued, not the presence of a packet with a code.
    menu.PartyRows[1].NamePacket = tagged(9); // not drawn

    // Empties the slot so that only packets from the calls below are compared.
    menu.DrawSlots[4].clear();
    menu.SubmitPartyRows();
    EXPECT_TRUE(menu.DrawSlots[4].empty()); // layer 70 hidden

    menu.ShowLayer(70);
    menu.SubmitPartyRows();
    std::vector<std::uint32_t> ids;
    for (const FGpuPacket& packet : menu.DrawSlots[4])
        ids.push_back(packet.InterpolationId);
    // Order within a row: frame, name, decorations, numbers, then decorations 9-13 once more. The
    // last row has a single decoration, so it has nothing to repeat and ends after 300.
    const std::vector<std::uint32_t> expected{
        1,   2,   100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
        111, 112, 113, 114, 200, 204, 205, 109, 111, 112, 113, // entries 9-13 again, 10 without a code
        3,   300};
    EXPECT_EQ(ids, expected);
}

} // namespace
} // namespace Varnoth
