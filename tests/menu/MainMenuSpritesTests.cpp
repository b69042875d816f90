/*
 * Checks how the main Menu animates and places its two cursors, records 0 and 1 of Sprites, and
 * its marker, record 2. All tests but the last build a menu whose flow only waits, call the step
 * and draw methods directly, and read back the frame index, the tick counter, the packet and the
 * layer flags. The last test makes the same calls from a running flow and looks at the packets a
 * whole frame delivers. The menu data are loaded once and shared read-only, and a drawn frame is
 * recognised by the texture coordinates of its first vertex.
 */
#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The cursor frames 347-351 the tests add to the fixture sheet: frame 347 + i one 12 x 10 part at u 8i,
// v 88, drawn 3 pixels left of and 2 above the point it is placed at.
constexpr std::int16_t CursorPartX = -3;
constexpr std::int16_t CursorPartY = -2;
constexpr std::int16_t CursorWidth = 12;
constexpr std::int16_t CursorHeight = 10;
constexpr std::uint8_t CursorV = 88;

// The u that identifies a cursor frame by its index 0-4, not by its sheet number: index 3, which
// is frame 350, gives 24. The frames lie 8 texels apart but are 12 wide, so only the first vertex
// tells them apart.
std::uint8_t CursorU(std::int32_t frameIndex)
{
    return static_cast<std::uint8_t>(8 * frameIndex);
}

// A failed load is reported as a test failure and gives empty menu data instead of stopping,
// because a function that returns a value cannot use the ASSERT_ macros.
FMenuData LoadSpriteMenuData(bool programA)
{
    TResult<FMenuData> loaded = FMenuDataFixture().Load();
    if (!loaded)
    {
        ADD_FAILURE() << loaded.ErrorText();
        return FMenuData();
    }
    FMenuData data = std::move(*loaded);
    for (std::int32_t i = 0; i < 5; ++i)
    {
        FSheetPart part;
        part.U = CursorU(i);
        part.V = CursorV;
        part.Width = CursorWidth;
        part.Height = CursorHeight;
        part.X = CursorPartX;
        part.Y = CursorPartY;
        part.ClutY = 480;
        part.PageX = 640;
        std::vector<FSheetPart> parts{part};
        EXPECT_TRUE(data.Sheet.SetFrame(347 + i, parts));
    }
    data.IsMenuProgramA = programA;
    return data;
}

// Both variants are loaded on the first call, whichever is asked for, and live until the program
// ends. That is why a menu may keep the pointer a test hands it; the data are const because every
// test shares them.
const FMenuData& SpriteMenuData(bool programA)
{
    static const FMenuData first = LoadSpriteMenuData(false);
    static const FMenuData second = LoadSpriteMenuData(true);
    return programA ? second : first;
}

// A main Menu on the harness's services, over the menu data given (none when null).
std::unique_ptr<FTestMainMenu> MakeMenu(FMenuHarness& harness, const FMenuData* data)
{
    // The services are copied first, so the harness's own MenuData pointer stays as it was and one
    // harness can serve menus over different data.
    FMenuServices services = harness.Services;
    services.MenuData = data;
    return std::make_unique<FTestMainMenu>(services, FMenuRequest{}, FTestMainMenu::FFlow(&WaitForEver));
}

// The 3-D corners of the screen rectangle: its screen corners less (160, 112), z 0, in strip order.
std::array<std::array<std::int16_t, 3>, 4> Corners(std::int32_t x, std::int32_t y, std::int32_t width,
                                                   std::int32_t height)
{
    // Worked example: the rectangle at (197, 88), 12 x 10, gives (37, -24), (49, -24), (37, -14)
    // and (49, -14), each with z 0. The order must stay top left, top right, bottom left, bottom
    // right, since the tests compare whole corner arrays.
    const auto at = [](std::int32_t cx, std::int32_t cy)
    {
        return std::array<std::int16_t, 3>{static_cast<std::int16_t>(cx - 160),
                                           static_cast<std::int16_t>(cy - 112), 0};
    };
    return {at(x, y), at(x + width, y), at(x, y + height), at(x + width, y + height)};
}

// True only when red, green and blue of every vertex equal the value, so it can test for grey
// shades alone.
bool HasColour(const FGpuPacket& packet, std::uint8_t value)
{
    for (const FGpuVertex& vertex : packet.Vertices)
        if (vertex.Red != value || vertex.Green != value || vertex.Blue != value)
            return false;
    return true;
}

TEST(MainMenuSprites, TwelveStepsChangeTheFrameTwiceStartingWithFrame350)
{
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, &SpriteMenuData(false));
    // Values a reset must overwrite: without them the test could not tell a reset from a record
    // that already held 4 and 0.
    menu->Sprites[0].FrameIndex = 1;
    menu->Sprites[0].TickCounter = 3;
    menu->ResetAnimatedSprite(0);
    EXPECT_EQ(menu->Sprites[0].FrameIndex, 4);
    EXPECT_EQ(menu->Sprites[0].TickCounter, 0);

    std::vector<std::int32_t> indexes;
    std::vector<std::uint8_t> shownU;
    // The u is read after each step, so it belongs to the index the step has just left behind, not
    // to the one it started from.
    for (int step = 0; step < 12; ++step)
    {
        menu->StepAnimatedSpriteAt(100, 50, 0);
        indexes.push_back(menu->Sprites[0].FrameIndex);
        shownU.push_back(menu->Sprites[0].Packet.Vertices[0].U);
    }
    // The index holds for five steps and drops on the sixth, when the counter goes back to 0; the
    // twelfth step drops it again, from 3 to 2.
    EXPECT_EQ(indexes, (std::vector<std::int32_t>{4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 2}));
    // Frame 347 + index is what the record shows: 351 first, 350 after the first change.
    EXPECT_EQ(shownU[0], CursorU(4));
    EXPECT_EQ(shownU[5], CursorU(3));
    EXPECT_EQ(shownU[11], CursorU(2));
    EXPECT_EQ(menu->Sprites[0].TickCounter, 0);
}

TEST(MainMenuSprites, TheAnimationRunsFromFrame347BackTo351)
{
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, &SpriteMenuData(false));
    // An index outside 0-4 (a record nobody reset) is drawn as frame 351 and restarts the cycle.
    const struct
    {
        std::int32_t Index;
        std::int32_t After;
        std::uint8_t ShownU;
    } cases[] = {{0, 4, CursorU(4)},
                 {1, 0, CursorU(0)},
                 {4, 3, CursorU(3)},
                 {-7, 4, CursorU(4)},
                 {1000, 4, CursorU(4)}};
    for (const auto& c : cases)
    {
        menu->Sprites[1].FrameIndex = c.Index;
        // With the counter at 5 a single step is the sixth tick, so each case sees exactly one
        // change of index: 1 goes down to 0, and 0 wraps to 4.
        menu->Sprites[1].TickCounter = 5;
        menu->StepAnimatedSpriteAt(10, 10, 1);
        EXPECT_EQ(menu->Sprites[1].FrameIndex, c.After) << c.Index;
        EXPECT_EQ(menu->Sprites[1].TickCounter, 0) << c.Index;
        EXPECT_EQ(menu->Sprites[1].Packet.Vertices[0].U, c.ShownU) << c.Index;
    }
}

TEST(MainMenuSprites, DrawingKeepsTheFramesOwnOffsetAndSize)
{
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, &SpriteMenuData(false));
    menu->ResetAnimatedSprite(1);
    menu->DrawAnimatedSprite(200, 90, 1);
    const FGpuPacket& packet = menu->Sprites[1].Packet;
    EXPECT_EQ(packet.Code, 0x2D);
    EXPECT_EQ(packet.Vertices[0].U, CursorU(4));
    EXPECT_EQ(packet.Vertices[0].V, CursorV);
    // The call places the point (200, 90); the part's own offset of -3 and -2 moves the quad to
    // (197, 88).
    EXPECT_EQ(packet.CameraVertices, Corners(197, 88, CursorWidth, CursorHeight));
    EXPECT_TRUE(menu->IsLayerShown(81));
    EXPECT_FALSE(menu->IsLayerShown(80));
}

TEST(MainMenuSprites, ListLayoutsPlaceTheCursorOnTheirCells)
{
    struct FCase
    {
        const char* Name;
        bool ProgramA;
        std::int32_t Layout;
        std::int32_t Cell;
        // The first visible row of the list. In layout 1, cell 21 is row 10; less top row 3 that
        // is visible row 7, and 17 + 7 x 16 gives y 129.
        std::int32_t Top;
        std::int32_t X;
        std::int32_t Y;
    };
    // X and Y are the point the cursor is placed at, before the frame's own offset. In layout 0 a
    // column is 136 wide and a row 16 high: cell 3 is column 1 of row 1, so (28 + 136, 17 + 16).
    // Cell -3 has remainder -1 and quotient -1, which gives (-108, 1).
    const FCase cases[] = {
        {"two columns, first cell", false, 0, 0, 0, 28, 17},
        {"two columns, right cell of row 1", false, 0, 3, 0, 164, 33},
        {"scrolled from row 3, cell 6 on the first row", false, 1, 6, 3, 24, 17},
        {"scrolled from row 3, cell 7", false, 1, 7, 3, 160, 17},
        {"scrolled from row 3, last visible cell 21", false, 1, 21, 3, 160, 129},
        {"second spacing", false, 2, 5, 0, 160, 52},
        {"one column", false, 3, 4, 0, 160, 72},
        {"a negative cell truncates toward zero", false, 0, -3, 0, -108, 1},
        {"program A: two columns 2 higher", true, 0, 0, 0, 28, 15},
        {"program A: scrolled 2 higher", true, 1, 6, 3, 24, 15},
        {"program A: second spacing 1 higher", true, 2, 5, 0, 160, 51},
        {"program A: one column 1 higher", true, 3, 4, 0, 160, 71},
    };
    FMenuHarness harness;
    for (const FCase& c : cases)
    {
        // Each case needs a menu of its own, because the program variant comes with the menu data
        // given at construction.
        const auto menu = MakeMenu(harness, &SpriteMenuData(c.ProgramA));
        menu->StepAnimatedSprite(c.Cell, c.Top, c.Layout, 0);
        EXPECT_TRUE(menu->IsLayerShown(80)) << c.Name;
        EXPECT_EQ(menu->Sprites[0].Packet.CameraVertices,
                  Corners(c.X + CursorPartX, c.Y + CursorPartY, CursorWidth, CursorHeight))
            << c.Name;
    }
}

TEST(MainMenuSprites, ACellScrolledOutOfViewHidesTheCursor)
{
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, &SpriteMenuData(false));
    // With row 3 on top, cell 22 is row 11, one below the last visible row; cell 5 is row 2, one
    // above the first; cell 40 lies far below.
    for (const std::int32_t cell : {22, 5, 40})
    {
        menu->StepAnimatedSprite(6, 3, 1, 1);
        ASSERT_TRUE(menu->IsLayerShown(81));
        // Taken while the cursor is visible on cell 6, so the comparison shows that hiding leaves
        // the packet at its last place and only turns the layer off.
        const FGpuPacket before = menu->Sprites[1].Packet;
        menu->StepAnimatedSprite(cell, 3, 1, 1);
        EXPECT_FALSE(menu->IsLayerShown(81)) << cell;
        EXPECT_EQ(menu->Sprites[1].Packet.CameraVertices, before.CameraVertices) << cell;
    }
    // The animation goes on while the cursor is hidden.
    menu->ResetAnimatedSprite(1);
    // Six hidden steps make one full tick cycle, so the index must have gone from 4 to 3.
    for (int step = 0; step < 6; ++step)
        menu->StepAnimatedSprite(22, 3, 1, 1);
    EXPECT_EQ(menu->Sprites[1].FrameIndex, 3);
}

TEST(MainMenuSprites, WithoutMenuDataTheLayerIsOnAndTheRecordUntouched)
{
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, nullptr);
    // Marker values: if drawing wrote to the packet without a frame to take it from, the code and
    // palette would no longer match.
    menu->Sprites[0].Packet.Code = 0x2C;
    menu->Sprites[0].Packet.Clut = 0x1234;
    menu->StepAnimatedSprite(0, 0, 0, 0);
    EXPECT_TRUE(menu->IsLayerShown(80));
    EXPECT_EQ(menu->Sprites[0].Packet.Code, 0x2C);
    EXPECT_EQ(menu->Sprites[0].Packet.Clut, 0x1234);
    // The tick is counted even though there is nothing to draw.
    EXPECT_EQ(menu->Sprites[0].TickCounter, 1);

    menu->DrawMarker(300, 20, 40);
    EXPECT_TRUE(menu->IsLayerShown(73));
    // The marker differs from the cursor here: its corners are set from the call's arguments even
    // when no frame supplies the rest of the packet.
    EXPECT_EQ(menu->Sprites[2].Packet.Code, 0);
    EXPECT_EQ(menu->Sprites[2].Packet.CameraVertices, Corners(300, 20, 8, 40));
}

TEST(MainMenuSprites, RecordsPastTheThirdAreLeftAlone)
{
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, &SpriteMenuData(false));
    // A copy of all layer flags. Records 0 and 1 use layers 80 and 81, so an unchecked record 3
    // would by the same sum reach layer 83.
    const auto layers = menu->Layers;
    for (const std::size_t n : {std::size_t{3}, std::size_t{29}, std::size_t{1000}})
    {
        menu->ResetAnimatedSprite(n);
        menu->StepAnimatedSprite(0, 0, 0, n);
        menu->StepAnimatedSpriteAt(0, 0, n);
        menu->DrawAnimatedSprite(0, 0, n);
    }
    EXPECT_EQ(menu->Layers, layers);
}

TEST(MainMenuSprites, TheMarkerIsFrame263EightPixelsWide)
{
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, &SpriteMenuData(false));
    // The arguments are x, y and height. The width stays 8, while the height of 57 replaces the 8
    // x 8 size of the fixture frame.
    menu->DrawMarker(296, 40, 57);
    const FGpuPacket& packet = menu->Sprites[2].Packet;
    // Fixture frame 263: u (263 % 32) x 8, v (263 / 32) x 8.
    EXPECT_EQ(packet.Code, 0x2D);
    EXPECT_EQ(packet.Vertices[0].U, 56);
    EXPECT_EQ(packet.Vertices[0].V, 64);
    EXPECT_EQ(packet.CameraVertices, Corners(296, 40, 8, 57));
    EXPECT_TRUE(menu->IsLayerShown(73));
}

TEST(MainMenuSprites, TheMarkerStartsFromFreshColoursAfterItsLayerWasOff)
{
    // Without menu data no frame replaces the record's packet, so what the marker keeps shows.
    FMenuHarness harness;
    const auto menu = MakeMenu(harness, nullptr);
    // Puts recognisable leftovers into the marker's record: a dark shade, a code, an index and a
    // counter that differ from the values after a reset.
    const auto shade = [&]
    {
        FGpuPacket& packet = menu->Sprites[2].Packet;
        packet.Code = 0x2C;
        SetPacketColour(packet, MenuDarkShade, MenuDarkShade, MenuDarkShade);
        menu->Sprites[2].FrameIndex = 1;
        menu->Sprites[2].TickCounter = 3;
    };

    menu->DrawMarker(296, 40, 57);
    shade();
    menu->DrawMarker(296, 60, 57);
    EXPECT_TRUE(HasColour(menu->Sprites[2].Packet, MenuDarkShade)); // still shown: kept as it was
    EXPECT_EQ(menu->Sprites[2].Packet.Code, 0x2C);

    // The layer flag decides between keeping and resetting: DrawMarker starts the record afresh
    // only when it finds layer 73 off.
    menu->HideLayer(73);
    menu->DrawMarker(296, 80, 57);
    const FMenuSprite& marker = menu->Sprites[2];
    EXPECT_TRUE(HasColour(marker.Packet, MenuNeutralShade));
    EXPECT_EQ(marker.Packet.Code, 0);
    EXPECT_EQ(marker.FrameIndex, 4);
    EXPECT_EQ(marker.TickCounter, 0);
    EXPECT_EQ(marker.Packet.CameraVertices, Corners(296, 80, 8, 57));
    EXPECT_TRUE(menu->IsLayerShown(73));
}

// Each frame: cursor 0 on cell 3 of layout 0, cursor 1 hidden below the visible rows, the marker.
FMenuTask StepsTheSprites(FTestMainMenu& menu)
{
    // The sprites are reset once, before the loop; a reset inside it would hold the animation on
    // its first frame for good.
    menu.DrawingOn = true;
    menu.ResetAnimatedSprite(0);
    menu.ResetAnimatedSprite(1);
    for (;;)
    {
        menu.StepAnimatedSprite(3, 0, 0, 0);
        // Cell 40 of layout 1 is row 20, below the visible rows even with row 0 on top, so this
        // cursor is stepped but stays hidden.
        menu.StepAnimatedSprite(40, 0, 1, 1);
        menu.DrawMarker(300, 30, 24);
        co_await AwaitMenuFrame(menu);
    }
}

// Compares the code, the first vertex's texels and place, and the last vertex's place. Two
// opposite corners fix an upright rectangle, so vertices 1 and 2 and the colours are left out.
std::size_t CountMatching(const std::vector<FGpuPacket>& packets, const FGpuPacket& wanted)
{
    std::size_t count = 0;
    for (const FGpuPacket& packet : packets)
        if (packet.Code == wanted.Code && packet.Vertices[0].U == wanted.Vertices[0].U &&
            packet.Vertices[0].V == wanted.Vertices[0].V && packet.Vertices[0].X == wanted.Vertices[0].X &&
            packet.Vertices[0].Y == wanted.Vertices[0].Y && packet.Vertices[3].X == wanted.Vertices[3].X &&
            packet.Vertices[3].Y == wanted.Vertices[3].Y)
            ++count;
    return count;
}

// Fills only the fields that CountMatching reads; the two middle vertices keep their defaults.
FGpuPacket ScreenQuad(std::uint8_t u, std::uint8_t v, std::int16_t x, std::int16_t y, std::int16_t width,
                      std::int16_t height)
{
    FGpuPacket packet;
    packet.Code = 0x2D;
    packet.Vertices[0] = {x, y, u, v};
    packet.Vertices[3] = {static_cast<std::int16_t>(x + width), static_cast<std::int16_t>(y + height)};
    return packet;
}

TEST(MainMenuSprites, ShownRecordsAreQueuedThroughTheFixedCameraEveryFrame)
{
    FMenuHarness harness;
    // The data must be in the services before the menu is opened on them.
    harness.Services.MenuData = &SpriteMenuData(false);
    FTestMainMenu& menu = OpenTestMainMenu(harness, &StepsTheSprites);
    harness.StepFrame();
    // This is at most the second step of the animation, well short of the sixth, so the cursor
    // still shows frame 351.
    const FMenuFrameRecord frame = harness.StepFrame();
    ASSERT_TRUE(frame.Running) << frame.Error.value_or("");
    ASSERT_TRUE(menu.IsLayerShown(80));
    ASSERT_FALSE(menu.IsLayerShown(81));

    // Cursor 0 at (164, 33) less the frame's offset, frame 351; the marker at (300, 30), 8 x 24.
    const FGpuPacket cursor =
        ScreenQuad(CursorU(4), CursorV, 164 + CursorPartX, 33 + CursorPartY, CursorWidth, CursorHeight);
    const FGpuPacket marker = ScreenQuad(56, 64, 300, 30, 8, 24);
    EXPECT_EQ(CountMatching(frame.Packets, cursor), 1u);
    EXPECT_EQ(CountMatching(frame.Packets, marker), 1u);
    // Cursor 1 shares frame 351 but is hidden: nothing else shows its texels.
    std::size_t cursorTexels = 0;
    for (const FGpuPacket& packet : frame.Packets)
        if (packet.Code == 0x2D && packet.Vertices[0].V == CursorV)
            ++cursorTexels;
    EXPECT_EQ(cursorTexels, 1u);

    // With their layers off neither is queued.
    menu.HideLayer(80);
    menu.HideLayer(73);
    // Called directly, with no frame in between, so anything they queued would still lie in the
    // slot.
    menu.SubmitAnimatedSprites();
    menu.SubmitMarker();
    EXPECT_TRUE(menu.DrawSlots[MenuGeneralSlot].empty());
}

} // namespace
