/*
 * Exercises the shop menu's shared drawing and queueing code through a test shop opened on a menu
 * harness. Each test builds a bench, calls a drawing helper or runs a coroutine flow, then looks
 * at two stages: the packets and flags the shop stores, and the packets a stepped frame queues.
 * Sprites are recognised by turning their texture coordinates back into frame numbers, while plain
 * packets carry numeric tags that reveal the queueing order. The last test runs a whole shop
 * screen, paints its packets in software and compares the result with a stored picture.
 */
#include "core/menu/ShopMenuBase.h"

#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuServices.h"
#include "core/text/GlyphCharacterMap.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/PacketPainter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/menu/CharacterCodeFixtures.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/menu/TestShop.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The fixture sheet's rule for every frame the shop draws: frame F one 8 x 8 part at u (F % 32) x 8,
// v (F / 32) x 8, placed at (F % 16, F / 16). The fixture has frames 0-330; the portraits (334-344) and
// the list cursor's frames (347-351) are added here by the same rule.
FSheetPart FixtureRulePart(std::int32_t frame)
{
    // Each frame gets its own texture cell, which is what lets DrawnOf read the frame number back.
    // Frame 351 has U = 31 x 8 = 248, V = 10 x 8 = 80 and the offset (15, 21).
    FSheetPart part;
    part.U = static_cast<std::int16_t>(frame % 32 * 8);
    part.V = static_cast<std::int16_t>(frame / 32 * 8);
    part.Width = 8;
    part.Height = 8;
    part.X = static_cast<std::int16_t>(frame % 16);
    part.Y = static_cast<std::int16_t>(frame / 16);
    part.PageX = 640;
    return part;
}

// Starts from the shared fixture's sheet and adds frames 331 to 351 on top. The flag picks the
// menu program, which moves the quantity marks by one pixel.
FMenuData MakeShopData(bool menuProgramA = true)
{
    FMenuData data;
    // When the shared data did not load, the sheet holds just the frames added below, so tests
    // that draw digits or marks fail on their expectations instead of reading a missing value.
    if (FMenuHarness::SharedMenuData())
        data.Sheet = FMenuHarness::SharedMenuData().Value().Sheet;
    for (std::int32_t frame = 331; frame <= 351; ++frame)
    {
        std::vector<FSheetPart> parts{FixtureRulePart(frame)};
        data.Sheet.SetFrame(frame, parts);
    }
    data.IsMenuProgramA = menuProgramA;
    return data;
}

// A sprite as the fixture rule draws it: its frame and the point it was drawn at.
struct FDrawn
{
    std::int32_t Frame = 0;
    // The origin the frame was asked to be drawn at, with the part's own offset already taken off,
    // so expectations can use the coordinates passed to the drawing call.
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const FDrawn&, const FDrawn&) = default;
};

// GoogleTest prints values through this operator, so a failed comparison names frames and points
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const FDrawn& drawn)
{
    return out << "frame " << drawn.Frame << " at (" << drawn.X << ", " << drawn.Y << ")";
}

// Inverts FixtureRulePart from the top-left vertex. A vertex at (43, 71) with U 248 and V 80 gives
// frame 10 x 32 + 31 = 351, and its origin is (43 - 15, 71 - 21) = (28, 50). The answer has a
// meaning just for sprites drawn from one-part frames that follow the rule; any other packet
// decodes to an arbitrary frame.
FDrawn DrawnOf(const FGpuPacket& packet)
{
    const std::int32_t frame = packet.Vertices[0].V / 8 * 32 + packet.Vertices[0].U / 8;
    return {frame, packet.Vertices[0].X - frame % 16, packet.Vertices[0].Y - frame / 16};
}

// Keeps the packets' order, so comparing two lists also checks the order in which the sprites were
// drawn.
std::vector<FDrawn> DrawnOf(std::span<const FGpuPacket> packets)
{
    std::vector<FDrawn> drawn;
    for (const FGpuPacket& packet : packets)
        drawn.push_back(DrawnOf(packet));
    return drawn;
}

// The 3-D corners of a screen rectangle, as SetRectCorners stores them.
std::array<std::array<std::int16_t, 3>, 4> CornersOf(std::int32_t x, std::int32_t y, std::int32_t width,
                                                     std::int32_t height)
{
    // Camera space has its origin at the centre of the 320 x 224 screen, hence the 160 and 112.
    // Corners run top left, top right, bottom left, bottom right: a bar at (12, 50) of 8 x 100
    // goes from (-148, -62) to (-140, 38).
    const auto c = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
    return {{{c(x - 160), c(y - 112), 0},
             {c(x + width - 160), c(y - 112), 0},
             {c(x - 160), c(y + height - 112), 0},
             {c(x + width - 160), c(y + height - 112), 0}}};
}

// A test shop over the shop data, its zoom camera at rest so that projected quads stand where they are
// placed.
struct FShopBench
{
    // Declared before the harness, whose services point at it: members are built in this order and
    // destroyed in reverse, so the data outlives the harness.
    FMenuData Data;
    FMenuHarness Harness;
    FTestShop* Shop = nullptr;

    // With tables, the kernel's tables and the picture font too, so that rows draw their texts.
    explicit FShopBench(FTestShop::FFlow flow = {}, bool menuProgramA = true,
                        const FMessageTableSet* tables = nullptr)
        : Data(MakeShopData(menuProgramA))
    {
        // The services are filled in before the shop is opened on the harness; the picture test
        // keeps the same order.
        Harness.Services.MenuData = &Data;
        if (tables != nullptr)
        {
            // Just the pointer is stored, so the caller's tables have to live as long as the
            // bench.
            Harness.Services.MessageTables = tables;
            Harness.Services.Font = &MenuPictureFont();
        }
        Shop = &OpenTestShop(Harness, std::move(flow));
        // With this translation a corner at (x - 160, y - 112, 0) lands on screen point (x, y), so
        // the tests can compare queued vertices with the placing coordinates directly.
        Shop->ZoomCamera.Translation = {0, 0, 512};
    }

    // Runs one frame and returns what was queued in it. The flow advances too, so the number of
    // calls matters in tests with a coroutine.
    std::vector<FGpuPacket> Step() { return Harness.StepFrame().Packets; }
};

// Packets of the tests carry a tag in their interpolation id.
constexpr std::uint32_t TagBase = 70000;

// The code has to be other than 0, because a packet of code 0 counts as empty and is not queued.
// The tag must stay below 1000 or TagsOf will not see it.
FGpuPacket Tagged(std::uint32_t tag)
{
    FGpuPacket packet;
    packet.Code = 0x2D;
    packet.InterpolationId = TagBase + tag;
    return packet;
}

// Filters by the id range 70000 to 70999, so packets the shop queues under other ids drop out and
// the tests can state exact lists. The order of the queue is kept.
std::vector<std::uint32_t> TagsOf(std::span<const FGpuPacket> packets)
{
    std::vector<std::uint32_t> tags;
    for (const FGpuPacket& packet : packets)
        if (packet.InterpolationId >= TagBase && packet.InterpolationId < TagBase + 1000)
            tags.push_back(packet.InterpolationId - TagBase);
    return tags;
}

// ASCII as game text, ended by a 0.
FBytes GameText(std::string_view text)
{
    FBytes bytes;
    for (const char character : text)
    {
        // A character takes one byte, or two when its encoding has a prefix, and the prefix goes
        // first.
        const FEncodedCharacter encoded = EncodeAsciiCharacter(character);
        if (encoded.Prefix != 0)
            bytes.push_back(encoded.Prefix);
        bytes.push_back(encoded.Code);
    }
    bytes.push_back(0);
    return bytes;
}

// --- Construction ------------------------------------------------------------------------------------------

TEST(ShopBaseConstruction, StartsWithNothingShownAndTheDescriptionImagePlaced)
{
    FShopBench bench;
    const FTestShop& shop = *bench.Shop;
    EXPECT_EQ(shop.MessageWidth, 188);
    EXPECT_EQ(shop.CostState, ShopCostState::Hidden);
    EXPECT_FALSE(shop.Screen.Shown);
    EXPECT_TRUE(
        std::none_of(shop.MemberAvailable.begin(), shop.MemberAvailable.end(), [](bool b) { return b; }));
    for (const FShopSprite* sprite : {&shop.ListCursor, &shop.ScrollBar})
    {
        EXPECT_EQ(sprite->Frame, 4);
        EXPECT_EQ(sprite->Ticks, 0);
        EXPECT_FALSE(sprite->Shown);
        // Code 0 marks a packet as not drawn yet. The colours are already set to 0x80, so a later
        // drawing need not touch them to get the normal brightness.
        EXPECT_EQ(sprite->Packet.Code, 0);
        EXPECT_EQ(sprite->Packet.Vertices[3].Red, 0x80);
    }
    for (std::size_t j = 0; j < ShopMemberBoxes; ++j)
    {
        EXPECT_EQ(shop.Screen.BoxEdgesA[j].Code, 0);
        EXPECT_EQ(shop.Screen.BoxEdgesB[j].Vertices[0].Green, 0x80);
    }
    EXPECT_EQ(shop.DescriptionImage.X, 320);
    EXPECT_EQ(shop.DescriptionImage.Y, 78);
    EXPECT_EQ(shop.DescriptionImage.Width, 60);
    EXPECT_EQ(shop.DescriptionImage.Height, 13);
    // 60 units across by 13 lines is 780 units, all zero before a description is drawn.
    EXPECT_EQ(shop.DescriptionImage.Units, std::vector<std::uint16_t>(780, 0));

    // A frame of the shop queues nothing of the base.
    const std::vector<FGpuPacket> packets = bench.Step();
    EXPECT_TRUE(
        std::none_of(packets.begin(), packets.end(), [](const FGpuPacket& p) { return p.Code == 0x2D; }));
}

// --- FormatPrice -------------------------------------------------------------------------------------------

TEST(ShopBaseFormatPrice, GivesFiveGlyphCodesWithLeadingBlanks)
{
    constexpr std::uint16_t B = PriceBlankCode;
    // Digit d is character code 16 + d, the same numbering PriceCharacterTables uses for its
    // glyphs.
    const auto d = [](std::uint16_t digit) { return static_cast<std::uint16_t>(16 + digit); };
    struct FCase
    {
        std::uint32_t Value;
        std::array<std::uint16_t, 5> Codes;
    };
    // The number is right-aligned and blanks stand just before the first significant digit. 1005
    // becomes blank, 17, 16, 16, 21: its inner zeros stay digits. The value 0 still shows one
    // digit in the last place.
    const std::vector<FCase> cases{
        {99999, {d(9), d(9), d(9), d(9), d(9)}},
        {10000, {d(1), d(0), d(0), d(0), d(0)}},
        {0, {B, B, B, B, d(0)}},
        {1200, {B, d(1), d(2), d(0), d(0)}},
        {7, {B, B, B, B, d(7)}},
        {10, {B, B, B, d(1), d(0)}},
        {1005, {B, d(1), d(0), d(0), d(5)}},
        {9999, {B, d(9), d(9), d(9), d(9)}},
        // Five places show no more than 99,999: larger values stay on digits.
        {100000, {d(9), d(9), d(9), d(9), d(9)}},
        {123456, {d(9), d(9), d(9), d(9), d(9)}},
        {std::numeric_limits<std::uint32_t>::max(), {d(9), d(9), d(9), d(9), d(9)}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FShopMenuBase::FormatPrice(c.Value), c.Codes) << c.Value;
}

// --- DrawScrollBar -----------------------------------------------------------------------------------------

TEST(ShopBaseScrollBar, DrawsTheWholeBarOrAThumbByTheFirstEntry)
{
    struct FCase
    {
        std::int32_t Count;
        std::int32_t First;
        std::int32_t Offset;
        std::int32_t Height;
    };
    // Up to 8 entries fit the eight rows, so the bar is whole at 100 high. Above that the thumb is
    // 60 high and travels the other 40: the first entry, kept within 0 to count - 8, becomes a
    // whole percentage that is then scaled. For 48 entries from 20 that is 20 x 100 / 40 = 50, and
    // 50 x 4,000 / 10,000 = 20.
    const std::vector<FCase> cases{
        {8, 0, 0, 100},
        {48, 40, 40, 60},
        {9, 1, 40, 60},
        {48, 0, 0, 60},
        {48, 20, 20, 60},
        {11, 1, 13, 60}, // 100 / 3 = 33, x 4,000 / 10,000 = 13
        // No entries, or a count below zero: the whole bar, no division.
        {0, 0, 0, 100},
        {-5, 3, 0, 100},
        // A first entry outside the list keeps the thumb on the bar.
        {48, 41, 40, 60},
        {48, std::numeric_limits<std::int32_t>::max(), 40, 60},
        {48, -3, 0, 60},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Count << " entries from " << c.First);
        FShopBench bench;
        FTestShop& shop = *bench.Shop;
        shop.DrawScrollBar(c.Count, c.First);
        EXPECT_TRUE(shop.ScrollBar.Shown);
        // Just the frame is read from the decoded packet here. The bar stands at its own fixed x
        // of 12 without the part's offset, so the decoded origin would be off by (7, 16), and the
        // corners are compared instead.
        EXPECT_EQ(DrawnOf(shop.ScrollBar.Packet).Frame, 263);
        EXPECT_EQ(shop.ScrollBar.Packet.CameraVertices, CornersOf(12, 50 + c.Offset, 8, c.Height));

        // Queued through the zoom camera at rest: on the screen where it was placed.
        const std::vector<FGpuPacket> packets = bench.Step();
        // Packets of code 0 are passed over, as their texture coordinates say nothing about a
        // frame.
        const auto bar =
            std::find_if(packets.begin(), packets.end(),
                         [](const FGpuPacket& p) { return p.Code != 0 && DrawnOf(p).Frame == 263; });
        // A fatal check, because the lines below dereference the iterator.
        ASSERT_NE(bar, packets.end());
        EXPECT_EQ(bar->Vertices[0].X, 12);
        EXPECT_EQ(bar->Vertices[0].Y, 50 + c.Offset);
        EXPECT_EQ(bar->Vertices[3].Y, 50 + c.Offset + c.Height);
    }
}

// The shown flags are set even when there is no sheet to take a picture from, while the packets
// stay at code 0 and the lists stay empty. Callers can therefore draw without checking for menu
// data first.
TEST(ShopBaseScrollBar, WithoutMenuDataIsShownButDrawsNothing)
{
    FShopBench bench;
    FTestShop& shop = *bench.Shop;
    shop.MenuData = nullptr;
    shop.DrawScrollBar(48, 10);
    shop.PlaceListCursor(3);
    shop.DrawRowQuantity(2, 14, 12);
    shop.DrawCostNumber(500, 10, 10);
    EXPECT_TRUE(shop.ScrollBar.Shown);
    EXPECT_TRUE(shop.ListCursor.Shown);
    EXPECT_EQ(shop.ScrollBar.Packet.Code, 0);
    EXPECT_TRUE(shop.Screen.Rows[2].Marks.empty());
    EXPECT_TRUE(shop.Screen.CostDigits.empty());
    // Opens the gate for the cost digits, so that an empty queue proves there are no digits and
    // not merely that they were held back.
    shop.CostState = ShopCostState::Shown;
    const std::vector<FGpuPacket> packets = bench.Step();
    EXPECT_TRUE(
        std::none_of(packets.begin(), packets.end(), [](const FGpuPacket& p) { return p.Code == 0x2D; }));
}

// --- DrawRowQuantity ---------------------------------------------------------------------------------------

TEST(ShopBaseRowQuantity, DrawsTheMarkAndOneOrTwoDigits)
{
    struct FCase
    {
        std::uint8_t Quantity;
        // The mark stands at x 180, the tens digit at 188 and the units digit at 196, on y 53 + 13
        // x row. Below 10 the tens place is left out, but the units digit keeps its column.
        std::vector<FDrawn> Expected; // at row 2: y 53 + 26
    };
    // A count of 255 shows 55: its hundreds digit has no place, and the tens digit is 25 % 10 = 5.
    // Digit d is drawn with sheet frame d.
    const std::vector<FCase> cases{
        {9, {{14, 180, 79}, {9, 196, 79}}},
        {10, {{14, 180, 79}, {1, 188, 79}, {0, 196, 79}}},
        {0, {{14, 180, 79}, {0, 196, 79}}},
        {99, {{14, 180, 79}, {9, 188, 79}, {9, 196, 79}}},
        // The two places show the count's tens and units digits.
        {255, {{14, 180, 79}, {5, 188, 79}, {5, 196, 79}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.Quantity));
        FShopBench bench;
        bench.Shop->DrawRowQuantity(2, 14, c.Quantity);
        EXPECT_EQ(DrawnOf(bench.Shop->Screen.Rows[2].Marks), c.Expected);
    }
}

// With the flag off the rows start at y 54 instead of 53, so row 7 is at 54 + 7 x 13 = 145.
TEST(ShopBaseRowQuantity, AppendsToTheRowAndSitsOnePixelLowerWithTheOtherProgram)
{
    FShopBench bench({}, false);
    FTestShop& shop = *bench.Shop;
    shop.DrawRowQuantity(0, 20, 3);
    // A second call on the same row adds to the marks already there. Code that redraws a row has
    // to empty its marks first, as ClearScreen does.
    shop.DrawRowQuantity(0, 21, 12);
    shop.DrawRowQuantity(7, 20, 5);
    EXPECT_EQ(DrawnOf(shop.Screen.Rows[0].Marks),
              (std::vector<FDrawn>{{20, 180, 54}, {3, 196, 54}, {21, 180, 54}, {1, 188, 54}, {2, 196, 54}}));
    EXPECT_EQ(DrawnOf(shop.Screen.Rows[7].Marks), (std::vector<FDrawn>{{20, 180, 145}, {5, 196, 145}}));

    // Rows outside the list have no marks to append to.
    shop.DrawRowQuantity(8, 20, 5);
    shop.DrawRowQuantity(-1, 20, 5);
    // Rows 1 to 6 were never drawn, so a mark found there would have come from a call with a row
    // outside the list.
    for (std::size_t row = 1; row < 7; ++row)
        EXPECT_TRUE(shop.Screen.Rows[row].Marks.empty()) << row;
}

// --- PlaceListCursor ---------------------------------------------------------------------------------------

TEST(ShopBaseListCursor, StepsItsFrameEverySixthCall)
{
    // The sprite is built with frame index 4, which is drawn as frame 351, and zero ticks. The
    // index counts down to 0 and wraps back to 4, so the drawn frames run 351, 350, 349, 348, 347
    // and start again.
    FShopBench bench;
    FTestShop& shop = *bench.Shop;
    std::vector<std::int32_t> frames;
    for (int call = 0; call < 36; ++call)
    {
        shop.PlaceListCursor(0);
        frames.push_back(DrawnOf(shop.ListCursor.Packet).Frame);
    }
    // The first frame lasts five calls because the sixth call already steps before drawing; after
    // that each frame lasts six. That makes 5 + 5 x 6 + 1 = 36 calls, ending on the first call of
    // the second round.
    std::vector<std::int32_t> expected(5, 351);
    for (const std::int32_t frame : {350, 349, 348, 347, 351})
        expected.insert(expected.end(), 6, frame);
    expected.push_back(350);
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(shop.ListCursor.Shown);
}

TEST(ShopBaseListCursor, StandsBesideTheRow)
{
    struct FCase
    {
        std::int32_t Row;
        std::int32_t ShownRow;
    };
    // Rows outside the list put the cursor on the nearest row.
    const std::vector<FCase> cases{{0, 0}, {3, 3}, {7, 7}, {8, 7}, {-2, 0}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Row);
        // A new shop for each case keeps the cursor on its first call, and therefore on frame 351,
        // which the offsets below depend on.
        FShopBench bench;
        FTestShop& shop = *bench.Shop;
        shop.PlaceListCursor(c.Row);
        // Frame 351 lies at (15, 21) from its origin.
        EXPECT_EQ(shop.ListCursor.Packet.CameraVertices, CornersOf(15 + 28, 21 + 50 + 13 * c.ShownRow, 8, 8));

        const std::vector<FGpuPacket> packets = bench.Step();
        const auto cursor =
            std::find_if(packets.begin(), packets.end(),
                         [](const FGpuPacket& p) { return p.Code != 0 && DrawnOf(p).Frame == 351; });
        ASSERT_NE(cursor, packets.end());
        EXPECT_EQ(cursor->Vertices[0].X, 43);
        EXPECT_EQ(cursor->Vertices[0].Y, 71 + 13 * c.ShownRow);
    }
}

// --- StartShowPortraits ------------------------------------------------------------------------------------

FMenuTask ShowPortraitsFlow(FTestShop& shop, std::span<const std::int32_t> x, bool& done)
{
    // The flow keeps a view of the positions and a reference to the flag, so both must outlive the
    // shop's coroutine. Setting the flag after the wait shows in which frame the portraits were
    // finished.
    co_await shop.StartShowPortraits(x);
    done = true;
    // Keeps the flow from ending, so the shop stays open for the steps and checks that follow.
    co_await ShopWaitsForEver(shop);
}

TEST(ShopBasePortraits, ServedMembersComeInOneAFrameAtTheFirstPositions)
{
    static constexpr std::array<std::int32_t, 11> positions{20, 60, 100, 140, 180, 220, 260, 300, 0, 0, 0};
    bool done = false;
    FShopBench bench([&](FTestShop& shop) { return ShowPortraitsFlow(shop, positions, done); });
    FTestShop& shop = *bench.Shop;
    // The flags are set after the shop is opened but before its first step, and that first step
    // already draws member 0.
    for (const std::size_t member : {0u, 2u, 5u})
        shop.MemberAvailable[member] = true;

    // The picture follows the member, 334 + member, while the position follows the count of
    // portraits shown so far. Member 5 is the third one served, so frame 339 takes the third
    // position, x 100.
    const std::vector<FDrawn> all{{334, 20, 166}, {336, 60, 166}, {339, 100, 166}};
    // One frame is spent on each of members 0 to 10 whether or not the member is served, so the
    // wait lasts eleven frames in any party.
    for (std::int32_t frame = 1; frame <= 11; ++frame)
    {
        SCOPED_TRACE(frame);
        const std::vector<FGpuPacket> packets = bench.Step();
        EXPECT_TRUE(shop.Screen.Shown);
        // Frame n shows the served members below n.
        const std::size_t shown = frame <= 2 ? 1 : frame <= 5 ? 2 : 3;
        const std::vector<FDrawn> expected(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(shown));
        EXPECT_EQ(DrawnOf(shop.Screen.Portraits), expected);
        std::vector<FGpuPacket> queued;
        std::copy_if(packets.begin(), packets.end(), std::back_inserter(queued),
                     [](const FGpuPacket& p) { return p.Code == 0x2D; });
        EXPECT_EQ(DrawnOf(queued), expected);
        EXPECT_FALSE(done);
    }
    // The twelfth step is the one in which the waiting flow resumes and sets its flag.
    bench.Step();
    EXPECT_TRUE(done);
    EXPECT_EQ(DrawnOf(shop.Screen.Portraits), all);
}

TEST(ShopBasePortraits, ShowsMembersZeroToTenOnlyAndNoMoreThanThePositions)
{
    struct FCase
    {
        std::vector<std::int32_t> Positions;
        std::size_t Portraits;
    };
    // With every flag set, the limit is either the eleven members or the number of positions: 13
    // positions give 11 portraits, 2 give 2, and none give an empty list without upsetting the
    // flow.
    const std::vector<FCase> cases{
        {{0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240, 264, 288}, 11},
        {{10, 50}, 2},
        {{}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Positions.size());
        bool done = false;
        FShopBench bench([&](FTestShop& shop) { return ShowPortraitsFlow(shop, c.Positions, done); });
        bench.Shop->MemberAvailable.fill(true);
        // Eleven frames for the members and one for the flow to resume. A short or empty list of
        // positions does not shorten the wait.
        for (int frame = 0; frame < 12; ++frame)
            bench.Step();
        ASSERT_TRUE(done);
        const std::vector<FDrawn> drawn = DrawnOf(bench.Shop->Screen.Portraits);
        // Has to be fatal: with more portraits than positions the loop below would index past the
        // end of the positions.
        ASSERT_EQ(drawn.size(), c.Portraits);
        for (std::size_t e = 0; e < drawn.size(); ++e)
            EXPECT_EQ(drawn[e], (FDrawn{334 + static_cast<std::int32_t>(e), c.Positions[e], 166}));
    }
}

// --- DrawCostNumber and the cost state ---------------------------------------------------------------------

TEST(ShopBaseCostDigits, AreQueuedOnlyOnceTheQuestionShowsThem)
{
    FShopBench bench;
    FTestShop& shop = *bench.Shop;
    shop.Screen.CostDigits.push_back(Tagged(99)); // emptied by the drawing
    // Drawing fills the digits and moves the state to Drawn, which does not queue them yet.
    shop.DrawCostNumber(1205, 100, 60);
    EXPECT_EQ(shop.CostState, ShopCostState::Drawn);
    // The last digit stands at x + 67 and each one before it 8 pixels further left, so with x 100
    // the four digits of 1205 end at 167 and start at 143. Leading places produce no sprite.
    const std::vector<FDrawn> digits{{1, 143, 60}, {2, 151, 60}, {0, 159, 60}, {5, 167, 60}};
    EXPECT_EQ(DrawnOf(shop.Screen.CostDigits), digits);

    // Picks the cost digits out of a whole frame by their height: a sprite whose origin is at y 60
    // has its top vertex at 60 plus the part's own offset.
    const auto queuedDigits = [&](const std::vector<FGpuPacket>& packets)
    {
        std::vector<FGpuPacket> queued;
        std::copy_if(packets.begin(), packets.end(), std::back_inserter(queued),
                     [](const FGpuPacket& p)
                     { return p.Code == 0x2D && p.Vertices[0].Y == 60 + DrawnOf(p).Frame / 16; });
        return DrawnOf(queued);
    };
    // Two steps, to show that time alone does not move the state on from Drawn to Shown.
    EXPECT_TRUE(queuedDigits(bench.Step()).empty());
    EXPECT_TRUE(queuedDigits(bench.Step()).empty());
    // The question's message shows them, over the hidden screen too.
    shop.CostState = ShopCostState::Shown;
    EXPECT_FALSE(shop.Screen.Shown);
    EXPECT_EQ(queuedDigits(bench.Step()), digits);
    // The state alone takes the digits out of the queue again; nothing else is changed before the
    // next step.
    shop.CostState = ShopCostState::Hidden;
    EXPECT_TRUE(queuedDigits(bench.Step()).empty());
}

TEST(ShopBaseCostDigits, ZeroIsOneDigitInTheLastPlace)
{
    FShopBench bench;
    bench.Shop->DrawCostNumber(0, -20, 8);
    // Zero still gets a sprite, in the same last place at x + 3 + 64, here 47. The negative x
    // shows that the start of the number may lie off the screen as long as the digits land on it.
    EXPECT_EQ(DrawnOf(bench.Shop->Screen.CostDigits), (std::vector<FDrawn>{{0, -20 + 3 + 64, 8}}));
}

// --- DrawDecorFrames ---------------------------------------------------------------------------------------

TEST(ShopBaseDecorFrames, DrawEachFrameAtItsPlaceAndReplaceTheOnesBefore)
{
    // The frames and their two coordinate lists are read in step, up to the shortest of the three.
    // Each call replaces the earlier sprites, so an empty list of frames is a way to clear them.
    FShopBench bench;
    FTestShop& shop = *bench.Shop;
    const std::array<std::uint8_t, 3> frames{30, 31, 40};
    const std::array<std::int32_t, 3> x{10, 100, 200};
    const std::array<std::int32_t, 3> y{5, 15, 25};
    shop.DrawDecorFrames(frames, x, y);
    EXPECT_EQ(DrawnOf(shop.Screen.DecorFrames),
              (std::vector<FDrawn>{{30, 10, 5}, {31, 100, 15}, {40, 200, 25}}));
    // Views of different lengths: only the frames that have both coordinates.
    shop.DrawDecorFrames(frames, std::span(x).first(2), y);
    EXPECT_EQ(DrawnOf(shop.Screen.DecorFrames), (std::vector<FDrawn>{{30, 10, 5}, {31, 100, 15}}));
    shop.DrawDecorFrames({}, x, y);
    EXPECT_TRUE(shop.Screen.DecorFrames.empty());
}

// --- DrawRow -----------------------------------------------------------------------------------------------

// A shop that draws texts, and the images its drawing helpers upload outside the frame steps.
struct FTextBench
{
    // The members depend on their order: the bench takes the address of the tables, and the shop
    // pointer is read from the finished bench.
    FMessageTableSet Tables = MakeCharacterCodeTables();
    FShopBench Bench{{}, true, &Tables};
    FTestShop* Shop = Bench.Shop;
    FRecordingVramObserver Uploads;

    // Attached after the shop is open, so uploads made during the opening are not recorded and the
    // tests can count those of DrawRow alone.
    FTextBench() { Shop->VramObserver = &Uploads; }

    std::vector<FGpuPacket> Step() { return Bench.Step(); }
};

TEST(ShopBaseDrawRow, PlacesTheCellsAndUploadsTheRowsLine)
{
    struct FCase
    {
        std::int32_t Row;
        std::uint16_t ImageX;
        std::uint16_t ImageY;
        std::uint8_t U;
    };
    const std::vector<FCase> cases{{0, 384, 128, 0}, {3, 408, 141, 96}, {6, 384, 167, 0}, {7, 408, 167, 96}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Row);
        FTextBench bench;
        FTestShop& shop = *bench.Shop;
        const FBytes name = GameText("Sword");
        // In the shading bytes the low bits 1 and 2 choose planes 0 and 1, and 0x80 asks for the
        // bright cell.
        shop.DrawRow(c.Row, name, 1200, 0x81, 0x82);
        const FShopRow& row = shop.Screen.Rows[static_cast<std::size_t>(c.Row)];
        EXPECT_TRUE(row.Shown);

        // Name and price go up in a single image, laid over each other in two bit planes. That
        // image is 40 units wide while the rows of a pair start 24 units apart, so the uploads of
        // an even row and the odd row after it overlap; the picture flow below draws its rows in
        // rising order.
        ASSERT_EQ(bench.Uploads.Uploads.size(), 1u);
        const FVramImage& upload = bench.Uploads.Uploads[0];
        EXPECT_EQ(upload.X, c.ImageX);
        EXPECT_EQ(upload.Y, c.ImageY);
        EXPECT_EQ(upload.Width, 40);
        EXPECT_EQ(upload.Height, 13);
        EXPECT_EQ(upload.Tag, MenuImageTag::TextLines);

        // The name in plane 0 and the price's codes in plane 1, each as wide as its cell.
        FVramImage nameOnly;
        // Blank images of the upload's own size, 40 x 13 = 520 units, so that each text can be
        // drawn alone and compared unit by unit.
        nameOnly.Width = 40;
        nameOnly.Height = 13;
        nameOnly.Units.assign(40 * 13, 0);
        FVramImage priceOnly = nameOnly;
        // The expected texels and widths come from the shop's own text helpers, so the test checks
        // how DrawRow combines and places the texts and not the shapes of the glyphs.
        const std::int32_t nameWidth = shop.DrawMessageText(shop.MiddleLayout, nameOnly, name, 0);
        const std::array<std::uint16_t, 5> codes = FShopMenuBase::FormatPrice(1200);
        const std::int32_t priceWidth = shop.DrawCharacterCodes(shop.MiddleLayout, priceOnly, codes, 1);
        EXPECT_GT(nameWidth, 0);
        EXPECT_GT(priceWidth, 0);
        EXPECT_EQ(row.NameCell.Width, nameWidth);
        EXPECT_EQ(row.PriceCell.Width, priceWidth);
        for (std::size_t u = 0; u < upload.Units.size(); ++u)
        {
            // Each 16-bit unit packs four 4-bit texels. Mask 0x3333 keeps the lower two bits of
            // every texel, which is plane 0, and 0xCCCC the upper two, which is plane 1.
            ASSERT_EQ(upload.Units[u] & 0x3333, nameOnly.Units[u]) << "unit " << u;
            ASSERT_EQ(upload.Units[u] & 0xCCCC, priceOnly.Units[u]) << "unit " << u;
        }

        const std::int32_t y = 50 + 13 * c.Row;
        EXPECT_EQ(row.NameCell.A.CameraVertices, CornersOf(36, y, nameWidth, 13));
        EXPECT_EQ(row.PriceCell.A.CameraVertices, CornersOf(140, y, priceWidth, 13));
        // The integer division puts rows 2 and 3 on the same texture line, v 141.
        const auto v = static_cast<std::uint8_t>(128 + 13 * (c.Row / 2));
        EXPECT_EQ(row.NameCell.A.Vertices[0].U, c.U);
        EXPECT_EQ(row.NameCell.A.Vertices[0].V, v);
        EXPECT_EQ(row.NameCell.A.Vertices[3].U, c.U + nameWidth);
        // The price samples the same texels as the name. What separates them is the palette,
        // 0x7440 for plane 0 and 0x7441 for plane 1, so a wrong palette would show the other text.
        EXPECT_EQ(row.PriceCell.A.Vertices[0].U, c.U);
        EXPECT_EQ(row.PriceCell.A.Vertices[3].V, v + 13);
        EXPECT_EQ(row.NameCell.Plane, 0);
        EXPECT_EQ(row.PriceCell.Plane, 1);
        EXPECT_EQ(row.NameCell.A.Clut, 0x7440);
        EXPECT_EQ(row.PriceCell.A.Clut, 0x7441);
    }
}

TEST(ShopBaseDrawRow, ShadingBytesPickBrightOrDarkCells)
{
    struct FCase
    {
        std::uint8_t NameShading;
        std::uint8_t NumberShading;
        bool NameBright;
        bool NumberBright;
    };
    // Bit 0x80 clear: dark and semi-transparent; the low bits pick the plane whatever the shade.
    const std::vector<FCase> cases{
        {0x01, 0x82, false, true}, {0x81, 0x02, true, false}, {0x01, 0x02, false, false}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int{c.NameShading} << " " << int{c.NumberShading});
        FTextBench bench;
        FTestShop& shop = *bench.Shop;
        shop.DrawRow(1, GameText("Ether"), 30, c.NameShading, c.NumberShading);
        const FShopRow& row = shop.Screen.Rows[1];
        // The same checks run on both cells, with the plane number also serving as the palette's
        // offset and as the label of a failure.
        for (const auto& [cell, bright, plane] :
             {std::tuple{&row.NameCell, c.NameBright, 0}, std::tuple{&row.PriceCell, c.NumberBright, 1}})
        {
            EXPECT_EQ(cell->A.Code, bright ? 0x2C : 0x2E) << plane;
            EXPECT_EQ(cell->A.Vertices[0].Red, bright ? 0x80 : 32) << plane;
            EXPECT_EQ(cell->Plane, plane);
            EXPECT_EQ(cell->A.Clut, 0x7440 + plane);
        }

        // Both cells go through the zoom camera onto the row once the screen is shown.
        shop.Screen.Shown = true;
        const std::vector<FGpuPacket> packets = bench.Step();
        // Counts cells by code and top-left corner; y 63 is row 1, 50 + 13. An exact count of 1
        // also catches a cell that is queued twice.
        const auto at = [&](std::int16_t x, bool bright)
        {
            return std::count_if(packets.begin(), packets.end(),
                                 [x, bright](const FGpuPacket& p) {
                                     return p.Code == (bright ? 0x2C : 0x2E) && p.Vertices[0].X == x &&
                                            p.Vertices[0].Y == 63;
                                 });
        };
        EXPECT_EQ(at(36, c.NameBright), 1);
        EXPECT_EQ(at(140, c.NumberBright), 1);
    }
}

TEST(ShopBaseDrawRow, ARowDrawnAfterALongerOneShowsOnlyItsOwnGlyphs)
{
    // The same row is drawn in a new shop and in one that has just drawn a long name and a
    // five-digit price. Equal uploads mean that no texel of the earlier text is carried into the
    // next row's image.
    FTextBench fresh;
    fresh.Shop->DrawRow(2, GameText("Hi"), 5, 0x81, 0x82);

    FTextBench after;
    after.Shop->DrawRow(0, GameText("WWWWWWWW"), 88888, 0x81, 0x82);
    after.Shop->DrawRow(2, GameText("Hi"), 5, 0x81, 0x82);

    ASSERT_EQ(fresh.Uploads.Uploads.size(), 1u);
    ASSERT_EQ(after.Uploads.Uploads.size(), 2u);
    EXPECT_EQ(after.Uploads.Uploads[1].Units, fresh.Uploads.Uploads[0].Units);
    EXPECT_EQ(after.Shop->Screen.Rows[2].NameCell.Width, fresh.Shop->Screen.Rows[2].NameCell.Width);
}

TEST(ShopBaseDrawRow, RowsOutsideTheListDrawNothing)
{
    FTextBench bench;
    FTestShop& shop = *bench.Shop;
    // The lowest 32-bit value is among the cases because a position such as 13 x row would
    // overflow with it, so the range has to be checked before the arithmetic.
    for (const std::int32_t row : {8, -1, std::numeric_limits<std::int32_t>::min()})
        shop.DrawRow(row, GameText("Sword"), 10, 0x81, 0x82);
    EXPECT_TRUE(bench.Uploads.Uploads.empty());
    for (const FShopRow& row : shop.Screen.Rows)
        EXPECT_FALSE(row.Shown);
}

// --- Queueing ----------------------------------------------------------------------------------------------

// Every part of the screen shown, each with a packet of its own tag (1-29, in the order it is queued).
void FillScreen(FTestShop& shop)
{
    // Hidden parts are filled in too, with tags 900 and 901. Those still lie in the range TagsOf
    // reports, so a gate that let them through would show up in the compared lists.
    FShopScreen& screen = shop.Screen;
    screen.Shown = true;
    screen.BoxShown[1] = screen.BoxShown[3] = true;
    screen.BoxEdgesA[1] = Tagged(1);
    screen.BoxEdgesB[1] = Tagged(2);
    screen.BoxEdgesA[3] = Tagged(3);
    screen.BoxEdgesB[3] = Tagged(4);
    screen.BoxEdgesA[5] = Tagged(900); // box 5 is hidden
    screen.DecorFrames = {Tagged(5)};
    screen.FittedMarks = {Tagged(6)};
    screen.Portraits = {Tagged(7)};
    screen.Rows[0].Shown = screen.Rows[2].Shown = true;
    screen.Rows[0].NameCell.A = Tagged(8);
    screen.Rows[0].PriceCell.A = Tagged(9);
    screen.Rows[2].NameCell.A = Tagged(10);
    screen.Rows[2].PriceCell.A = Tagged(11);
    screen.Rows[4].NameCell.A = Tagged(901); // row 4 is hidden
    screen.PartCellShown = screen.NameCellShown = screen.PriceCellShown = screen.OwnedCellShown = true;
    screen.PartCell.A = Tagged(12);
    screen.NameCell.A = Tagged(13);
    screen.PriceCell.A = Tagged(14);
    screen.OwnedCell.A = Tagged(15);
    screen.NumbersShown = true;
    screen.NumbersRule = Tagged(16);
    // Three separate lists, one for each money number, queued one after the other behind the rule.
    screen.MoneyDigits = {{{Tagged(17)}, {Tagged(18)}, {Tagged(19)}}};
    screen.TradeInShown = true;
    screen.TradeInDigits = {Tagged(20)};
    // Marks are queued for hidden rows too.
    screen.Rows[0].Marks = {Tagged(21)};
    screen.Rows[4].Marks = {Tagged(22)};
    // The tags record the nesting of the queueing loops: for each second index the list of set 0
    // comes first and then that of set 1, so [0][4] follows [1][0].
    screen.Differences[0][0] = {Tagged(23)};
    screen.Differences[1][0] = {Tagged(24)};
    screen.Differences[0][4] = {Tagged(25), Tagged(26)};
    screen.Differences[1][4] = {Tagged(27)};
    // The cost digits are gated by this state and the refuel digits by their own flag, not by the
    // flag of the screen.
    shop.CostState = ShopCostState::Shown;
    screen.CostDigits = {Tagged(28)};
    screen.RefuelShown = true;
    screen.RefuelDigits = {Tagged(29)};
}

std::vector<std::uint32_t> TagRange(std::uint32_t first, std::uint32_t last)
{
    // Both ends are included, and a first tag above the last gives an empty list.
    std::vector<std::uint32_t> tags;
    for (std::uint32_t t = first; t <= last; ++t)
        tags.push_back(t);
    return tags;
}

TEST(ShopBaseSubmitScreen, QueuesThePartsInTheirOrder)
{
    FShopBench bench;
    FillScreen(*bench.Shop);
    // One comparison checks three things: each shown part is queued, none is queued twice, and the
    // order is that of the tags.
    EXPECT_EQ(TagsOf(bench.Step()), TagRange(1, 29));
}

TEST(ShopBaseSubmitScreen, EachGateHidesItsPart)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FTestShop&);
        std::vector<std::uint32_t> Missing;
    };
    // Each case changes one gate on a full screen and lists the tags that should vanish. Gates can
    // nest: hiding the numbers also removes the trade-in digit 20, although its own flag is still
    // set. Hiding row 0 removes cells 8 and 9 but leaves its mark, 21.
    const std::vector<FCase> cases{
        {"a hidden screen keeps only the cost and refuel numbers",
         [](FTestShop& s) { s.Screen.Shown = false; }, TagRange(1, 27)},
        {"a hidden box", [](FTestShop& s) { s.Screen.BoxShown[3] = false; }, {3, 4}},
        {"a box edge of code 0", [](FTestShop& s) { s.Screen.BoxEdgesA[1].Code = 0; }, {1}},
        {"a hidden row keeps its marks", [](FTestShop& s) { s.Screen.Rows[0].Shown = false; }, {8, 9}},
        {"hidden cells",
         [](FTestShop& s) { s.Screen.PartCellShown = s.Screen.OwnedCellShown = false; },
         {12, 15}},
        {"hidden numbers", [](FTestShop& s) { s.Screen.NumbersShown = false; }, {16, 17, 18, 19, 20}},
        {"a rule of code 0", [](FTestShop& s) { s.Screen.NumbersRule.Code = 0; }, {16}},
        {"no trade-in", [](FTestShop& s) { s.Screen.TradeInShown = false; }, {20}},
        {"cost digits drawn but not yet shown",
         [](FTestShop& s) { s.CostState = ShopCostState::Drawn; },
         {28}},
        {"cost digits hidden", [](FTestShop& s) { s.CostState = ShopCostState::Hidden; }, {28}},
        {"no refuel number", [](FTestShop& s) { s.Screen.RefuelShown = false; }, {29}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShopBench bench;
        FillScreen(*bench.Shop);
        c.Change(*bench.Shop);
        // The expected list is the full order without the missing tags, so a case also fails if
        // closing one gate disturbs the order of the rest.
        std::vector<std::uint32_t> expected;
        for (const std::uint32_t tag : TagRange(1, 29))
            if (std::find(c.Missing.begin(), c.Missing.end(), tag) == c.Missing.end())
                expected.push_back(tag);
        EXPECT_EQ(TagsOf(bench.Step()), expected);
    }
}

TEST(ShopBaseSubmitLists, QueueTheFirstPacketOfEachShownPointer)
{
    FShopBench bench;
    FTestShop& shop = *bench.Shop;
    // The second packet of a shown list must not appear: one packet is queued for each pointer,
    // however many the list holds.
    shop.AnswerPointers[0] = {Tagged(1), Tagged(900)};
    shop.AnswerPointers[1] = {Tagged(901)}; // not shown
    shop.AnswerPointers[2] = {Tagged(2)};
    shop.AnswerPointers[3] = {}; // shown but empty
    shop.AnswerPointerShown = {true, false, true, true};
    // The pointers' own flags are already set here. The common switch is still off, and that is
    // enough to hold them all back.
    EXPECT_TRUE(TagsOf(bench.Step()).empty());
    shop.AnswerPointersOn = true;
    EXPECT_EQ(TagsOf(bench.Step()), (std::vector<std::uint32_t>{1, 2}));
    // An empty first packet leaves the pointer out altogether; the second packet, 900, does not
    // take its place.
    shop.AnswerPointers[0].front().Code = 0;
    EXPECT_EQ(TagsOf(bench.Step()), (std::vector<std::uint32_t>{2}));
}

TEST(ShopBaseSubmitLayers, QueueStartHeaderAndMessageCellsByTheirLayers)
{
    FShopBench bench;
    FTestShop& shop = *bench.Shop;
    for (std::uint32_t k = 0; k < 4; ++k)
        shop.StartCells[k].A = Tagged(10 + k);
    for (std::uint32_t k = 0; k < 8; ++k)
        shop.HeaderCells[k].A = Tagged(20 + k);
    for (std::uint32_t k = 0; k < 3; ++k)
        shop.MessageCells[k].A = Tagged(30 + k);
    // Layer 54 is shown below, yet this cell stays out of the queue: a cell needs both its layer
    // and a packet code other than 0.
    shop.StartCells[2].A.Code = 0;
    // Start cell k belongs to layer 52 + k and header cell k to layer 12 + k. Layers 52 and 55
    // therefore bring tags 10 and 13, and layers 12, 17 and 19 bring tags 20, 25 and 27.
    for (const std::size_t layer : {52u, 54u, 55u, 12u, 17u, 19u})
        shop.ShowLayer(layer);
    EXPECT_EQ(TagsOf(bench.Step()), (std::vector<std::uint32_t>{10, 13, 20, 25, 27}));
    // A single flag brings in all three message cells, with no layer of their own involved.
    shop.MessageShown = true;
    shop.AnswerPointersOn = true;
    shop.AnswerPointerShown[1] = true;
    shop.AnswerPointers[1] = {Tagged(1)};
    // The pointers come first, the messages after the headers.
    EXPECT_EQ(TagsOf(bench.Step()), (std::vector<std::uint32_t>{1, 10, 13, 20, 25, 27, 30, 31, 32}));
}

// --- ClearScreen and CloseScreen ---------------------------------------------------------------------------

TEST(ShopBaseClearScreen, HidesAndEmptiesTheScreenButKeepsTheOwnedCount)
{
    FShopBench bench;
    FTestShop& shop = *bench.Shop;
    FillScreen(shop);
    // Opens the boxes and a row that FillScreen leaves closed, so the checks below prove that
    // clearing goes through the whole arrays.
    shop.Screen.BoxShown.fill(true);
    shop.Screen.Rows[5].Shown = true;
    shop.ClearScreen();
    const FShopScreen& screen = shop.Screen;
    EXPECT_FALSE(screen.Shown);
    EXPECT_FALSE(screen.PartCellShown);
    EXPECT_FALSE(screen.NameCellShown);
    EXPECT_FALSE(screen.PriceCellShown);
    EXPECT_FALSE(screen.NumbersShown);
    // The flag of the owned count survives, but its cell is not queued while the screen is hidden,
    // as the last check confirms. Showing the screen again would bring the cell back without a new
    // drawing.
    EXPECT_TRUE(screen.OwnedCellShown);
    EXPECT_TRUE(screen.DecorFrames.empty());
    EXPECT_TRUE(screen.FittedMarks.empty());
    EXPECT_TRUE(screen.Portraits.empty());
    EXPECT_TRUE(std::none_of(screen.BoxShown.begin(), screen.BoxShown.end(), [](bool b) { return b; }));
    for (const auto& set : screen.Differences)
        for (const std::vector<FGpuPacket>& list : set)
            EXPECT_TRUE(list.empty());
    for (const FShopRow& row : screen.Rows)
    {
        EXPECT_FALSE(row.Shown);
        EXPECT_TRUE(row.Marks.empty());
    }
    // The question's numbers are not the screen's: they stay.
    EXPECT_EQ(shop.CostState, ShopCostState::Shown);
    EXPECT_TRUE(screen.RefuelShown);
    EXPECT_EQ(TagsOf(bench.Step()), (std::vector<std::uint32_t>{28, 29}));
}

TEST(ShopBaseCloseScreen, ClosesTheListWindowsWhenAsked)
{
    struct FCase
    {
        bool ClearWindows;
        bool Window5;
        std::array<bool, 7> Shown; // windows 0-6 afterwards
    };
    // The first argument closes windows 2 and 3. The second adds window 5 and has an effect just
    // together with the first, as the second case shows.
    const std::vector<FCase> cases{
        {false, false, {true, true, true, true, true, true, true}},
        {false, true, {true, true, true, true, true, true, true}},
        {true, false, {true, true, false, false, true, true, true}},
        {true, true, {true, true, false, false, true, false, true}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ClearWindows << " " << c.Window5);
        FShopBench bench;
        FTestShop& shop = *bench.Shop;
        FillScreen(shop);
        // Every window starts out shown, so each one found closed afterwards was closed by this
        // call. Window n has its shown flag in layer MenuWindowShownLayer + n.
        for (std::size_t n = 0; n < MenuWindowCount; ++n)
            shop.ShowLayer(MenuWindowShownLayer + n);
        shop.ListCursor.Shown = shop.ScrollBar.Shown = true;
        shop.CloseScreen(c.ClearWindows, c.Window5);
        // The screen, the list cursor and the scroll bar are hidden in all four cases, whatever
        // the two arguments say.
        EXPECT_FALSE(shop.Screen.Shown);
        EXPECT_FALSE(shop.ListCursor.Shown);
        EXPECT_FALSE(shop.ScrollBar.Shown);
        EXPECT_TRUE(shop.Screen.OwnedCellShown);
        for (std::int32_t n = 0; n < 7; ++n)
            EXPECT_EQ(shop.IsWindowShown(n), c.Shown[static_cast<std::size_t>(n)]) << "window " << n;
    }
}

// --- The picture -------------------------------------------------------------------------------------------

// The picture's own page beside the art's: portraits, the fitted mark, the quantity mark and the scroll
// bar, in the art's palette.
constexpr std::uint16_t ShopPageX = 960;
constexpr std::uint16_t ShopPageY = 256;

struct FShopPictureArt
{
    FMenuPictureArt Art{std::vector<std::string>{"Bronze Sword", "Iron Shield", "Potion", "Ether"}};
    FVramImage Page;

    FShopPictureArt()
    {
        FMenuArtTexels page(ShopPageX, ShopPageY, 256, 40);
        // Portrait k: a framed 24 x 24 face of its own fill, k + 1 eyes' worth of dots along the chin.
        for (std::int32_t k = 0; k < 11; ++k)
        {
            // Ten portraits of 24 texels fill 240 of the page's 256 columns, so portrait 10 starts
            // the second line at (0, 24). The two marks also stand on that line, from u 200 on.
            const std::int32_t u0 = 24 * (k % 10);
            const std::int32_t v0 = k < 10 ? 0 : 24;
            for (std::int32_t v = 0; v < 24; ++v)
                for (std::int32_t u = 0; u < 24; ++u)
                {
                    const bool edge = u == 0 || v == 0 || u == 23 || v == 23;
                    // Coordinates are doubled so that the face's centre can lie between texels, at
                    // (11.5, 10.5), and its radius can be 8.5 without fractions.
                    const std::int32_t dx = 2 * u - 23, dy = 2 * v - 21;
                    const bool face = dx * dx + dy * dy < 17 * 17;
                    page.Set(u0 + u, v0 + v, edge ? 2 : face ? (k % 2 == 0 ? 4 : 3) : 1);
                }
            // The two eyes and the six-texel mouth are the same for each k. Portraits differ just
            // in the face's fill, one for even and one for odd k, so members 0 and 2 look alike
            // and member 5 does not.
            for (const std::int32_t eye : {8, 15})
                page.Set(u0 + eye, v0 + 9, 2);
            for (std::int32_t u = 9; u < 15; ++u)
                page.Set(u0 + u, v0 + 16, 2);
        }
        // The quantity mark: a small white cross; the scroll bar: a gold strip with white edges.
        for (std::int32_t i = 1; i < 7; ++i)
        {
            // Two diagonals over texels 1 to 6 of an 8 x 8 cell, which leaves a clear border of
            // one texel.
            page.Set(200 + i, 24 + i, 5);
            page.Set(200 + 7 - i, 24 + i, 5);
        }
        for (std::int32_t v = 0; v < 8; ++v)
            for (std::int32_t u = 0; u < 8; ++u)
                page.Set(208 + u, 24 + v, u == 0 || u == 7 ? 5 : 4);
        Page = page.ToImage();

        FMenuData& data = Art.Data;
        // Takes an ordinary art part and moves it to the shop's own page. The cursor below skips
        // this step and keeps the page that MenuArtPart gives it.
        const auto part = [](std::int16_t u, std::int16_t v, std::int16_t size)
        {
            FSheetPart p = MenuArtPart(u, v, size, size);
            p.PageX = static_cast<std::int16_t>(ShopPageX);
            p.PageY = static_cast<std::int16_t>(ShopPageY);
            return p;
        };
        for (std::int16_t k = 0; k < 11; ++k)
            PutMenuArtFrame(data, 334 + k,
                            part(static_cast<std::int16_t>(24 * (k % 10)),
                                 static_cast<std::int16_t>(k < 10 ? 0 : 24), 24));
        PutMenuArtFrame(data, 20, part(200, 24, 8));
        PutMenuArtFrame(data, 263, part(208, 24, 8));
        // The cursor's arrow points at the row's text from its left, centred on the line.
        FSheetPart cursor = MenuArtPart(0, 16, 16, 16);
        // The cursor's origin is (28, 50 + 13 x row). The offsets put the 16 x 16 arrow at x 18 to
        // 33, just left of the names at 36, and let it stand 2 pixels above the 13-pixel line and
        // 1 below.
        cursor.X = -10;
        cursor.Y = -2;
        // All five animation frames share one part, so the picture does not depend on how far the
        // animation has run.
        for (const std::int32_t frame : {347, 348, 349, 350, 351})
            PutMenuArtFrame(data, frame, cursor);
        data.IsMenuProgramA = true;
    }
};

// The kernel's tables of the picture: the price codes' digits, and their blank as the font's space.
FMessageTableSet PriceCharacterTables()
{
    std::vector<FShiftJisPair> characters;
    for (std::uint16_t index = 0; index < 200; ++index)
    {
        // A filler pair for the codes the picture does not use. It also stays in place if no glyph
        // is found for a digit or the blank.
        FShiftJisPair pair{0xFE, static_cast<std::uint8_t>(index % 48)};
        // Codes 16 to 25 become '0' to '9', so code 17 is '1'. The others get a space here, but
        // the condition below looks up just the digits and PriceBlankCode.
        const char character = index >= 16 && index <= 25 ? static_cast<char>('0' + index - 16) : ' ';
        if ((index >= 16 && index <= 25) || index == PriceBlankCode)
            if (const std::optional<FGlyphCode> glyph = CharacterToGlyphCode(character))
                pair = {glyph->Lead, glyph->Code};
        characters.push_back(pair);
    }
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(MakeTestNameTableSet(characters));
    // A thrown error fails the test with the parser's own message, where reading the value of a
    // failed result could not.
    if (!set)
        throw std::runtime_error("the picture's character tables did not parse: " +
                                 std::string(set.ErrorText()));
    return std::move(*set);
}

// A white polyline through the points.
FGpuPacket WhiteLine(std::initializer_list<std::array<std::int16_t, 2>> points)
{
    FGpuPacket packet;
    // Two points make a single line and more make a polyline. The count is stored as well, because
    // the painter needs to know how many vertices are in use.
    packet.Code = points.size() > 2 ? 0x48 : 0x40;
    packet.PolylineCount = static_cast<std::uint8_t>(points.size());
    std::size_t k = 0;
    for (const auto& point : points)
    {
        FGpuVertex& vertex = packet.Vertices[k++];
        vertex.X = point[0];
        vertex.Y = point[1];
        vertex.Red = vertex.Green = vertex.Blue = 255;
    }
    return packet;
}

FMenuTask ShopPictureFlow(FTestShop& shop, const FShopPictureArt& art, bool& ready)
{
    static constexpr std::array<std::int32_t, 3> portraitX{60, 100, 140};
    // Both uploads come before the drawing, so the textures are in video memory by the time the
    // packets are painted.
    UploadMenuPictureArt(shop);
    shop.UploadImage(art.Page, MenuImageTag::MenuImages);
    shop.MemberAvailable[0] = shop.MemberAvailable[2] = shop.MemberAvailable[5] = true;

    // The last price is the largest that five places can show, and it stands in the row that is
    // drawn dark.
    const std::array<std::uint32_t, 4> prices{120, 1500, 30, 99999};
    for (std::int32_t row = 0; row < 4; ++row)
        shop.DrawRow(row, shop.MenuText(static_cast<std::uint32_t>(row)),
                     prices[static_cast<std::size_t>(row)], row == 3 ? 0x01 : 0x81, row == 3 ? 0x02 : 0x82);
    shop.DrawRowQuantity(0, 20, 3);
    shop.DrawRowQuantity(2, 20, 12);
    // 12 entries from 2 give 2 x 100 / 4 = 50 per cent and an offset of 20, so the thumb runs from
    // y 70 to y 130.
    shop.DrawScrollBar(12, 2);

    // Two member boxes around the first two portraits (24 x 24 at y 166).
    for (std::size_t j = 0; j < 2; ++j)
    {
        // The box leaves 3 pixels on either side of the portrait: for x 60, the face covers 60 to
        // 83 and the box runs from 57 to 86.
        const auto left = static_cast<std::int16_t>(portraitX[j] - 3);
        const auto right = static_cast<std::int16_t>(portraitX[j] + 26);
        // The first polyline is the top and right edge and the second the left and bottom edge;
        // together they close the rectangle.
        shop.Screen.BoxEdgesA[j] = WhiteLine({{left, 163}, {right, 163}, {right, 193}});
        shop.Screen.BoxEdgesB[j] = WhiteLine({{left, 163}, {left, 193}, {right, 193}});
        shop.Screen.BoxShown[j] = true;
    }
    // Money, cost and money after, with the rule under the cost.
    shop.DrawNumber(shop.Screen.MoneyDigits[0], 5000, 0, 9, 220, 170, false);
    shop.DrawNumber(shop.Screen.MoneyDigits[1], 1500, 0, 9, 220, 182, false);
    shop.DrawNumber(shop.Screen.MoneyDigits[2], 3500, 0, 9, 220, 196, false);
    shop.Screen.NumbersRule = WhiteLine({{254, 192}, {298, 192}});
    shop.Screen.NumbersShown = true;

    // The cursor steps on its sixth call and would step again on the twelfth, so eleven calls
    // leave it on frame 350 of row 1.
    for (std::int32_t k = 0; k < 11; ++k)
        shop.PlaceListCursor(1);
    // This also shows the screen, which is why the flow never sets the screen's flag itself
    // although everything above depends on it.
    co_await shop.StartShowPortraits(portraitX);
    ready = true;
    co_await ShopWaitsForEver(shop);
}

TEST(ShopBasePicture, ShopScreenWithRowsBoxesPortraitsAndMoney)
{
    // The tables and the art are declared before the harness and so are destroyed after it, as its
    // services and the flow refer to them.
    const FMessageTableSet tables = PriceCharacterTables();
    FShopPictureArt art;
    FMenuHarness harness;
    harness.Services.MenuData = &art.Art.Data;
    harness.Services.Font = &MenuPictureFont();
    harness.Services.MessageTables = &tables;
    bool ready = false;
    FTestShop& shop = OpenTestShop(harness, [&](FTestShop& s) { return ShopPictureFlow(s, art, ready); });
    shop.ZoomCamera.Translation = {0, 0, 512};
    // The portraits take eleven frames and the flow resumes in the twelfth. The bound of 13 leaves
    // one to spare and stops the loop if the flow never gets there.
    for (int frame = 0; frame < 13 && !ready; ++frame)
        harness.StepFrame();
    ASSERT_TRUE(ready);
    ASSERT_EQ(shop.Screen.Portraits.size(), 3u);

    FSoftwareRasteriser raster(320, 224);
    raster.Clear(0x0080);
    // The packets hold texture coordinates and palettes, not texels, so the painter needs the
    // video memory with the uploads as well as the draw list.
    PaintGpuPackets(raster, harness.Host().GetVram(), harness.Host().GetDrawList().Packets);
    const FOptionalError difference = CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "menu-shop-screen.png",
        "menu-shop-screen", testing::TempDir());
    // An empty result means that the pictures agree. The message is read just when the check
    // fails, that is, when there is a difference to describe.
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
