#include "core/menu/MenuBase.h"

#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The fixture sheet's frame F is one 8 x 8 part whose texels start at u (F % 32) x 8, v (F / 32) x 8 and
// that lies (F % 16, F / 16) from the frame's origin: a packet tells which frame drew it and from where.
struct FDrawnFrame
{
    std::int32_t Frame = 0;
    std::int32_t X = 0; // the origin the frame was drawn from
    std::int32_t Y = 0;

    friend bool operator==(const FDrawnFrame&, const FDrawnFrame&) = default;
};

std::ostream& operator<<(std::ostream& out, const FDrawnFrame& drawn)
{
    return out << "frame " << drawn.Frame << " at (" << drawn.X << ", " << drawn.Y << ")";
}

FDrawnFrame DrawnFrameOf(const FGpuPacket& packet)
{
    const FGpuVertex& corner = packet.Vertices[0];
    const std::int32_t frame = corner.U / 8 + 32 * (corner.V / 8);
    return {frame, corner.X - frame % 16, corner.Y - frame / 16};
}

std::vector<FDrawnFrame> DrawnFrames(const std::vector<FGpuPacket>& packets)
{
    std::vector<FDrawnFrame> frames;
    for (const FGpuPacket& packet : packets)
        frames.push_back(DrawnFrameOf(packet));
    return frames;
}

// The frames as the choices draw them, from the choice origin.
std::vector<FDrawnFrame> AtChoiceOrigin(std::initializer_list<std::int32_t> frames)
{
    std::vector<FDrawnFrame> drawn;
    for (const std::int32_t frame : frames)
        drawn.push_back({frame, 160, 150});
    return drawn;
}

constexpr std::int32_t CursorFrame = 264;

// Cursor places the tests point the menu's tables at: index k at (40 + 20k, 60 + 10k).
constexpr std::array<std::int32_t, 6> TestChoiceX{40, 60, 80, 100, 120, 140};
constexpr std::array<std::int32_t, 6> TestChoiceY{60, 70, 80, 90, 100, 110};

const std::vector<FChoiceEntry> ThreeEntries{{20, 40}, {21, 41}, {22, 42}};

FTestMainMenu& OpenIdleMenu(FMenuHarness& harness)
{
    FTestMainMenu& menu = OpenTestMainMenu(harness, {});
    menu.ChoiceX = TestChoiceX;
    menu.ChoiceY = TestChoiceY;
    return menu;
}

FGpuPacket MarkerPacket(std::uint8_t code)
{
    FGpuPacket packet;
    packet.Code = code;
    return packet;
}

// --- Drawing the choices ---------------------------------------------------------------------------------

TEST(MenuChoices, AListDrawsItsEntriesTheSelectedOneHighlightedAndTheCursor)
{
    struct FCase
    {
        std::int32_t Selected;
        std::int32_t Cursor;
        std::vector<FDrawnFrame> Pictures;
        std::vector<FDrawnFrame> Cursors;
    };
    const FCase cases[] = {
        // A negative cursor index puts the cursor at the selected entry.
        {1, -1, AtChoiceOrigin({20, 34, 22}), {{CursorFrame, 60, 70}}},
        {0, 2, AtChoiceOrigin({33, 21, 22}), {{CursorFrame, 80, 80}}},
        // Nothing selected: plain pictures, and no cursor without a place for it.
        {-1, -1, AtChoiceOrigin({20, 21, 22}), {}},
        // A cursor index past the tables draws no cursor.
        {2, 6, AtChoiceOrigin({20, 21, 35}), {}},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenIdleMenu(harness);
        menu.ListLayers.Pictures.push_back(MarkerPacket(0x2C));
        menu.CursorLayer.push_back(MarkerPacket(0x2C));
        menu.DrawChoiceList(ThreeEntries, c.Selected, c.Cursor);
        EXPECT_EQ(DrawnFrames(menu.ListLayers.Pictures), c.Pictures) << c.Selected << " " << c.Cursor;
        EXPECT_EQ(DrawnFrames(menu.ListLayers.Captions), AtChoiceOrigin({40, 41, 42}));
        EXPECT_EQ(DrawnFrames(menu.CursorLayer), c.Cursors) << c.Selected << " " << c.Cursor;
        EXPECT_TRUE(menu.IsLayerShown(3));
        EXPECT_TRUE(menu.IsLayerShown(4));
    }
}

TEST(MenuChoices, TheCursorAloneMovesWithoutShowingIt)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenIdleMenu(harness);
    menu.PlaceChoiceCursor(3);
    EXPECT_EQ(DrawnFrames(menu.CursorLayer), (std::vector<FDrawnFrame>{{CursorFrame, 100, 90}}));
    EXPECT_TRUE(menu.IsLayerShown(3));
    EXPECT_FALSE(menu.IsLayerShown(4));

    menu.DrawChoiceList(ThreeEntries, 0, -1);
    menu.HideChoices();
    EXPECT_FALSE(menu.IsLayerShown(3));
    EXPECT_FALSE(menu.IsLayerShown(4));
    // The layers keep their packets while hidden.
    EXPECT_EQ(menu.ListLayers.Pictures.size(), 3u);

    for (const std::int32_t k : {-1, 6, std::numeric_limits<std::int32_t>::min()})
    {
        menu.PlaceChoiceCursor(k);
        EXPECT_TRUE(menu.CursorLayer.empty()) << k;
    }
    // Cursor tables of different lengths: an index only one of them holds draws nothing.
    const std::array<std::int32_t, 2> shortY{5, 6};
    menu.ChoiceY = shortY;
    menu.PlaceChoiceCursor(2);
    EXPECT_TRUE(menu.CursorLayer.empty());
}

TEST(MenuChoices, WithoutMenuDataNothingIsDrawnButTheFlagsFollow)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenIdleMenu(harness);
    menu.MenuData = nullptr;
    const std::vector<FChoiceGridRow> rows{{{{20, 40}, {21, 41}, {22, 42}, {23, 43}}}};
    menu.GridRows = rows;
    menu.GridColumns = 4;
    menu.DrawChoiceList(ThreeEntries, 1, -1);
    menu.DrawChoiceGrid(0);
    EXPECT_TRUE(menu.ListLayers.Pictures.empty());
    EXPECT_TRUE(menu.ListLayers.Captions.empty());
    EXPECT_TRUE(menu.GridLayers.Pictures.empty());
    EXPECT_TRUE(menu.CursorLayer.empty());
    EXPECT_TRUE(menu.IsLayerShown(4));
    std::vector<FGpuPacket> digits{MarkerPacket(0x2C)};
    menu.DrawNumber(digits, 1234, 5, 4, 10, 10, false);
    EXPECT_TRUE(digits.empty());
}

TEST(MenuChoices, AGridDrawsTheRowsFirstColumnsAndTheCursorFromTheGridIndexes)
{
    struct FCase
    {
        std::int32_t Row;
        std::int32_t Columns;
        std::int32_t Selected;
        std::vector<FDrawnFrame> Pictures;
        std::vector<FDrawnFrame> Captions;
        std::vector<FDrawnFrame> Cursors;
    };
    // Row 1 with the offset 1 is the table's row 2.
    const FCase cases[] = {
        {1, 3, 1, AtChoiceOrigin({60, 74, 62}), AtChoiceOrigin({80, 81, 82}), {{CursorFrame, 100, 90}}},
        {1,
         4,
         3,
         AtChoiceOrigin({60, 61, 62, 76}),
         AtChoiceOrigin({80, 81, 82, 83}),
         {{CursorFrame, 140, 110}}},
        {0, 2, 0, AtChoiceOrigin({33, 21}), AtChoiceOrigin({40, 41}), {{CursorFrame, 80, 80}}},
        // More columns than a row holds are the row's four; none are none.
        {1,
         9,
         0,
         AtChoiceOrigin({73, 61, 62, 63}),
         AtChoiceOrigin({80, 81, 82, 83}),
         {{CursorFrame, 80, 80}}},
        {1, -1, 0, {}, {}, {{CursorFrame, 80, 80}}},
        // A row the table does not hold draws no choices; the cursor follows its own index.
        {2, 4, 1, {}, {}, {{CursorFrame, 100, 90}}},
        {-2, 4, 1, {}, {}, {{CursorFrame, 100, 90}}},
        // A cursor index past the cursor tables draws no cursor.
        {1, 1, 5, AtChoiceOrigin({60}), AtChoiceOrigin({80}), {}},
    };
    const std::vector<FChoiceGridRow> rows{
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {{{20, 40}, {21, 41}, {22, 42}, {23, 43}}},
        {{{60, 80}, {61, 81}, {62, 82}, {63, 83}}},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenIdleMenu(harness);
        menu.GridRows = rows;
        menu.GridRowOffset = 1;
        menu.GridCursorBase = 2;
        menu.GridColumns = c.Columns;
        menu.GridSelected = c.Selected;
        menu.GridLayers.Captions.push_back(MarkerPacket(0x2C));
        menu.DrawChoiceGrid(c.Row);
        EXPECT_EQ(DrawnFrames(menu.GridLayers.Pictures), c.Pictures) << c.Row << " " << c.Columns;
        EXPECT_EQ(DrawnFrames(menu.GridLayers.Captions), c.Captions) << c.Row << " " << c.Columns;
        EXPECT_EQ(DrawnFrames(menu.CursorLayer), c.Cursors) << c.Row << " " << c.Selected;
        EXPECT_TRUE(menu.IsLayerShown(3));
        EXPECT_TRUE(menu.IsLayerShown(4));
    }
}

// --- The highlight bar -----------------------------------------------------------------------------------

struct FBarCase
{
    std::int32_t K;
    std::int32_t CursorBase;
    std::int16_t Left;
    std::int16_t Top;
};

TEST(MenuChoices, TheHighlightBarSitsRightOfAndAboveTheCursorPoint)
{
    // The table words count by their low 16 bits: 0x10078 is 120, 0xFFFF0064 is 100 and 0x2FFFB is -5.
    const std::array<std::int32_t, 5> choiceX{100, 110, 0x10078, 130, 140};
    const std::array<std::int32_t, 5> choiceY{80, 96, 112, static_cast<std::int32_t>(0xFFFF0064u), 144};
    const std::array<std::int32_t, 3> xOffsets{0, 10, 0x2FFFB};
    const FBarCase cases[] = {
        {0, 0, 100 + 0 + 22, 80},
        {1, 1, 120 + 10 + 22, 112},
        {2, 1, 130 - 5 + 22, 100},
        {2, 2, 140 - 5 + 22, 144},
    };
    for (const FBarCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenIdleMenu(harness);
        menu.ChoiceX = choiceX;
        menu.ChoiceY = choiceY;
        std::array<FMenuTextCell, 3> cells{};
        for (FMenuTextCell& cell : cells)
        {
            cell.Width = 37;
            cell.BufferIndex = menu.BufferIndex;
        }
        for (std::size_t layer = 59; layer <= 63; ++layer)
            menu.ShowLayer(layer);
        menu.PlaceHighlightBar(cells, xOffsets, 60, 3, c.K, c.CursorBase);

        const FGpuPacket& bar = cells[static_cast<std::size_t>(c.K)].A;
        const std::int16_t right = static_cast<std::int16_t>(c.Left + 37);
        const std::int16_t top = static_cast<std::int16_t>(c.Top - 34);
        const std::int16_t bottom = static_cast<std::int16_t>(c.Top - 21);
        EXPECT_EQ(bar.Vertices[0].X, c.Left) << c.K;
        EXPECT_EQ(bar.Vertices[0].Y, top) << c.K;
        EXPECT_EQ(bar.Vertices[1].X, right) << c.K;
        EXPECT_EQ(bar.Vertices[1].Y, top) << c.K;
        EXPECT_EQ(bar.Vertices[2].X, c.Left) << c.K;
        EXPECT_EQ(bar.Vertices[2].Y, bottom) << c.K;
        EXPECT_EQ(bar.Vertices[3].X, right) << c.K;
        EXPECT_EQ(bar.Vertices[3].Y, bottom) << c.K;
        // Only the chosen cell's flag of the range is left set; the flags around the range stay.
        for (std::int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(menu.IsLayerShown(static_cast<std::size_t>(60 + k)), k == c.K) << c.K;
        EXPECT_TRUE(menu.IsLayerShown(59));
        EXPECT_TRUE(menu.IsLayerShown(63));
    }
}

TEST(MenuChoices, TheHighlightBarBringsTheCellsBuffersUpToDateFirst)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenIdleMenu(harness);
    std::array<FMenuTextCell, 1> cells{};
    cells[0].Width = 20;
    cells[0].A.Code = 0x2C;
    cells[0].B.Code = 0x2D;
    cells[0].B.Vertices[0].U = 7;
    cells[0].BufferIndex = menu.BufferIndex ^ 1u;
    const std::array<std::int32_t, 1> xOffsets{0};
    menu.PlaceHighlightBar(cells, xOffsets, 60, 1, 0, 0);
    // The other buffer came to the front, and the front one was placed.
    EXPECT_EQ(cells[0].BufferIndex, menu.BufferIndex);
    EXPECT_EQ(cells[0].A.Code, 0x2D);
    EXPECT_EQ(cells[0].A.Vertices[0].U, 7);
    EXPECT_EQ(cells[0].A.Vertices[0].X, 40 + 22);
    EXPECT_EQ(cells[0].A.Vertices[3].Y, 60 - 21);
    EXPECT_EQ(cells[0].B.Code, 0x2C);
}

TEST(MenuChoices, AHighlightBarOutsideTheTablesOnlyClearsTheFlags)
{
    struct FCase
    {
        std::int32_t K;
        std::int32_t CursorBase;
        std::size_t OffsetCount;
    };
    const FCase cases[] = {
        {-1, 0, 3},                                       // before the cells
        {3, 0, 3},                                        // past the cells
        {1, 0, 1},                                        // past the x offsets
        {1, 5, 3},                                        // past the cursor tables
        {1, -2, 3},                                       // before them
        {1, std::numeric_limits<std::int32_t>::max(), 3}, // far past them
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenIdleMenu(harness);
        std::array<FMenuTextCell, 3> cells{};
        for (FMenuTextCell& cell : cells)
            cell.BufferIndex = menu.BufferIndex;
        const std::array<std::int32_t, 3> xOffsets{0, 0, 0};
        for (std::size_t layer = 60; layer < 63; ++layer)
            menu.ShowLayer(layer);
        menu.PlaceHighlightBar(cells, std::span(xOffsets).first(c.OffsetCount), 60, 3, c.K, c.CursorBase);
        for (std::size_t layer = 60; layer < 63; ++layer)
            EXPECT_FALSE(menu.IsLayerShown(layer)) << c.K << " " << c.CursorBase;
        for (const FMenuTextCell& cell : cells)
            EXPECT_EQ(cell.A.Vertices[3].X, 0) << c.K << " " << c.CursorBase;
    }

    // Flag ranges running outside the layers clear the part that exists.
    FMenuHarness harness;
    FTestMainMenu& menu = OpenIdleMenu(harness);
    menu.ShowLayer(0);
    menu.ShowLayer(107);
    menu.PlaceHighlightBar({}, {}, -5, 6, 0, 0);
    menu.PlaceHighlightBar({}, {}, 100, std::numeric_limits<std::int32_t>::max(), 0, 0);
    menu.PlaceHighlightBar({}, {}, std::numeric_limits<std::int32_t>::max(), 10, 0, 0);
    EXPECT_FALSE(menu.IsLayerShown(0));
    EXPECT_FALSE(menu.IsLayerShown(107));
}

// --- Submitting the layers -------------------------------------------------------------------------------

FChoiceLayers TwoAndOnePackets()
{
    FChoiceLayers layers;
    for (const std::uint16_t texpage : {0x0010, 0x0047})
    {
        FGpuPacket packet = MarkerPacket(0x2D);
        packet.Texpage = texpage;
        SetPacketColour(packet, 128, 128, 128);
        layers.Pictures.push_back(packet);
    }
    FGpuPacket caption = MarkerPacket(0x2D);
    caption.Texpage = 0x0030;
    caption.Clut = 0x7777;
    SetPacketColour(caption, 128, 128, 128);
    layers.Captions.push_back(caption);
    return layers;
}

bool HasColour(const FGpuPacket& packet, std::uint8_t shade)
{
    for (const FGpuVertex& vertex : packet.Vertices)
        if (vertex.Red != shade || vertex.Green != shade || vertex.Blue != shade)
            return false;
    return true;
}

TEST(MenuChoices, DimmingTurnsEveryPacketSemiTransparentAndDarkOnceItChanges)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenIdleMenu(harness);
    FChoiceLayers layers = TwoAndOnePackets();
    layers.Dimmed = true;
    menu.SubmitChoiceLayers(layers, true);
    EXPECT_TRUE(layers.LastDimmed);
    const std::array<std::uint16_t, 2> pages{0x0030, 0x0067};
    for (std::size_t i = 0; i < layers.Pictures.size(); ++i)
    {
        EXPECT_EQ(layers.Pictures[i].Code, 0x2E);
        EXPECT_EQ(layers.Pictures[i].Texpage, pages[i]);
        EXPECT_TRUE(HasColour(layers.Pictures[i], 32));
    }
    EXPECT_EQ(layers.Captions[0].Code, 0x2E);
    EXPECT_EQ(layers.Captions[0].Texpage, 0x0030);
    EXPECT_EQ(layers.Captions[0].Clut, 0x7777);
    EXPECT_TRUE(HasColour(layers.Captions[0], 32));

    // The captions go first, then the pictures, as they stand.
    const std::vector<FGpuPacket>& slot = menu.DrawSlots[MenuGeneralSlot];
    ASSERT_EQ(slot.size(), 3u);
    EXPECT_EQ(slot[0].Clut, 0x7777);
    EXPECT_EQ(slot[1].Texpage, 0x0030);
    EXPECT_EQ(slot[2].Texpage, 0x0067);
    EXPECT_TRUE(HasColour(slot[2], 32));

    layers.Dimmed = false;
    menu.SubmitChoiceLayers(layers, true);
    EXPECT_FALSE(layers.LastDimmed);
    for (const std::vector<FGpuPacket>* packets : {&layers.Pictures, &layers.Captions})
        for (const FGpuPacket& packet : *packets)
        {
            EXPECT_EQ(packet.Code, 0x2C);
            EXPECT_TRUE(HasColour(packet, 128));
            EXPECT_NE(packet.Texpage & 0x20, 0);
        }
    EXPECT_EQ(menu.DrawSlots[MenuGeneralSlot].size(), 6u);
}

TEST(MenuChoices, UnchangedOrUnappliedDimmingLeavesThePacketsAsTheyAre)
{
    struct FCase
    {
        bool Dimmed;
        bool LastDimmed;
        bool ApplyDim;
    };
    const FCase cases[] = {
        {false, false, true},
        {true, true, true},
        {true, false, false},
        {false, true, false},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenIdleMenu(harness);
        FChoiceLayers layers = TwoAndOnePackets();
        layers.Dimmed = c.Dimmed;
        layers.LastDimmed = c.LastDimmed;
        menu.SubmitChoiceLayers(layers, c.ApplyDim);
        const FChoiceLayers before = TwoAndOnePackets();
        EXPECT_EQ(layers.LastDimmed, c.LastDimmed);
        for (std::size_t i = 0; i < before.Pictures.size(); ++i)
        {
            EXPECT_EQ(layers.Pictures[i].Code, before.Pictures[i].Code);
            EXPECT_EQ(layers.Pictures[i].Texpage, before.Pictures[i].Texpage);
            EXPECT_TRUE(HasColour(layers.Pictures[i], 128));
        }
        EXPECT_EQ(layers.Captions[0].Code, 0x2D);
        EXPECT_EQ(menu.DrawSlots[MenuGeneralSlot].size(), 3u);
    }
}

TEST(MenuChoices, TheCommonQuadsAreTheHeaderAndTheShownCursor)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenIdleMenu(harness);
    const std::vector<FGpuPacket>& slot = menu.DrawSlots[MenuGeneralSlot];

    // No header, no cursor drawn.
    menu.SubmitCommonQuads();
    EXPECT_TRUE(slot.empty());

    menu.HeaderPacket = MarkerPacket(0x64);
    menu.CursorLayer = {MarkerPacket(0x2C), MarkerPacket(0x2D)};
    menu.SubmitCommonQuads(); // the cursor's flag is not set
    ASSERT_EQ(slot.size(), 1u);
    EXPECT_EQ(slot[0].Code, 0x64);

    menu.ShowLayer(4);
    menu.SubmitCommonQuads();
    ASSERT_EQ(slot.size(), 3u);
    EXPECT_EQ(slot[1].Code, 0x64);
    EXPECT_EQ(slot[2].Code, 0x2C); // the first cursor packet only

    menu.CursorLayer.clear();
    menu.HeaderPacket = {};
    menu.SubmitCommonQuads();
    EXPECT_EQ(slot.size(), 3u);
}

// --- The appearing flows ---------------------------------------------------------------------------------

// What a test flow saw: the frame number when the awaited flow returned (-1 while it runs).
struct FFlowProbe
{
    std::int64_t EndedAfterFrame = -1;
};

FMenuTask RunListAppearing(FTestMainMenu& menu, std::vector<FChoiceEntry> entries, FFlowProbe& probe)
{
    menu.ChoiceX = TestChoiceX;
    menu.ChoiceY = TestChoiceY;
    FMenuTask appearing = menu.StartChoiceList(entries);
    // The flow took its own copy when it was made: the caller's table may change or go before it runs.
    entries.assign(8, FChoiceEntry{300, 301});
    entries.shrink_to_fit();
    co_await appearing;
    probe.EndedAfterFrame = menu.DrawList.FrameNumber;
    co_await WaitForEver(menu);
}

struct FStepCounts
{
    std::size_t Pictures;
    std::size_t Captions;
};

TEST(MenuChoiceFlows, AListAppearsAPictureEveryTwoFramesItsCaptionAStepLater)
{
    FMenuHarness harness;
    FFlowProbe probe;
    FTestMainMenu& menu =
        OpenTestMainMenu(harness, [&](FTestMainMenu& m) { return RunListAppearing(m, ThreeEntries, probe); });
    menu.ListLayers.Dimmed = true;
    menu.ListLayers.LastDimmed = true;
    const FStepCounts steps[] = {{1, 0}, {2, 1}, {3, 2}, {3, 3}};
    for (std::uint32_t frame = 0; frame < 8; ++frame)
    {
        harness.StepFrame();
        const FStepCounts& step = steps[frame / 2];
        EXPECT_EQ(menu.ListLayers.Pictures.size(), step.Pictures) << frame;
        EXPECT_EQ(menu.ListLayers.Captions.size(), step.Captions) << frame;
        EXPECT_EQ(probe.EndedAfterFrame, -1) << frame;
        if (frame == 0)
        {
            EXPECT_FALSE(menu.ListLayers.Dimmed);
            EXPECT_FALSE(menu.ListLayers.LastDimmed);
        }
    }
    harness.StepFrame();
    EXPECT_EQ(probe.EndedAfterFrame, 8);
    // Plain pictures in entry order (nothing highlighted), the captions under them, and the layer stays
    // shown after the flow.
    EXPECT_EQ(DrawnFrames(menu.ListLayers.Pictures), AtChoiceOrigin({20, 21, 22}));
    EXPECT_EQ(DrawnFrames(menu.ListLayers.Captions), AtChoiceOrigin({40, 41, 42}));
    EXPECT_TRUE(menu.IsLayerShown(9));
}

TEST(MenuChoiceFlows, AnEmptyListRunsOneStepOfTwoFrames)
{
    FMenuHarness harness;
    FFlowProbe probe;
    FTestMainMenu& menu =
        OpenTestMainMenu(harness, [&](FTestMainMenu& m) { return RunListAppearing(m, {}, probe); });
    menu.ListLayers.Pictures.push_back(MarkerPacket(0x2C));
    menu.ListLayers.Captions.push_back(MarkerPacket(0x2C));
    harness.StepFrame();
    EXPECT_TRUE(menu.IsLayerShown(9));
    // Only the captions are redrawn in a step past the entries: none.
    EXPECT_EQ(menu.ListLayers.Pictures.size(), 1u);
    EXPECT_TRUE(menu.ListLayers.Captions.empty());
    harness.StepFrame();
    EXPECT_EQ(probe.EndedAfterFrame, -1);
    harness.StepFrame();
    EXPECT_EQ(probe.EndedAfterFrame, 2);
}

TEST(MenuChoiceFlows, TheMainMenuSubmitsTheShownListCaptionsFirst)
{
    FMenuHarness harness;
    FFlowProbe probe;
    FTestMainMenu& menu =
        OpenTestMainMenu(harness, [&](FTestMainMenu& m) { return RunListAppearing(m, ThreeEntries, probe); });
    menu.DrawingOn = true;
    for (int frame = 0; frame < 4; ++frame)
        harness.StepFrame();
    // Step 2: two pictures and the first caption, the caption drawn first.
    std::vector<FDrawnFrame> choices;
    for (const FDrawnFrame& drawn : DrawnFrames(harness.Host().GetDrawList().Packets))
        if (drawn.X == 160 && drawn.Y == 150)
            choices.push_back(drawn);
    EXPECT_EQ(choices, AtChoiceOrigin({40, 20, 21}));
}

FMenuTask RunGridAppearing(FTestMainMenu& menu, std::span<const FChoiceGridRow> rows, std::int32_t row,
                           FFlowProbe& probe)
{
    menu.GridRows = rows;
    menu.GridRowOffset = 1;
    co_await menu.StartChoiceGrid(row);
    probe.EndedAfterFrame = menu.DrawList.FrameNumber;
    co_await WaitForEver(menu);
}

TEST(MenuChoiceFlows, AGridRowAppearsAColumnEveryFourFrames)
{
    const std::vector<FChoiceGridRow> rows{
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {{{20, 40}, {21, 41}, {22, 42}, {23, 43}}},
    };
    FMenuHarness harness;
    FFlowProbe probe;
    FTestMainMenu& menu =
        OpenTestMainMenu(harness, [&](FTestMainMenu& m) { return RunGridAppearing(m, rows, 0, probe); });
    menu.GridLayers.Captions.push_back(MarkerPacket(0x2C));
    // Each step: two frames with the new picture, then two with its caption too.
    for (std::uint32_t frame = 0; frame < 16; ++frame)
    {
        harness.StepFrame();
        const std::size_t columns = frame / 4 + 1;
        const std::size_t captions = frame % 4 < 2 ? columns - 1 : columns;
        EXPECT_EQ(menu.GridLayers.Pictures.size(), columns) << frame;
        EXPECT_EQ(menu.GridLayers.Captions.size(), captions) << frame;
        EXPECT_EQ(menu.GridColumns, static_cast<std::int32_t>(columns)) << frame;
        EXPECT_EQ(probe.EndedAfterFrame, -1) << frame;
    }
    harness.StepFrame();
    EXPECT_EQ(probe.EndedAfterFrame, 16);
    EXPECT_EQ(DrawnFrames(menu.GridLayers.Pictures), AtChoiceOrigin({20, 21, 22, 23}));
    EXPECT_EQ(DrawnFrames(menu.GridLayers.Captions), AtChoiceOrigin({40, 41, 42, 43}));
    EXPECT_TRUE(menu.IsLayerShown(10));
}

TEST(MenuChoiceFlows, AfterAnEmptyGridEntryTheStepsRunWithoutWaiting)
{
    const std::vector<FChoiceGridRow> rows{
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {{{20, 40}, {NoChoice, 50}, {22, 42}, {23, 43}}},
    };
    FMenuHarness harness;
    FFlowProbe probe;
    FTestMainMenu& menu =
        OpenTestMainMenu(harness, [&](FTestMainMenu& m) { return RunGridAppearing(m, rows, 0, probe); });
    // The first step waits its four frames.
    for (std::uint32_t frame = 0; frame < 4; ++frame)
    {
        harness.StepFrame();
        EXPECT_EQ(menu.GridLayers.Pictures.size(), 1u) << frame;
        EXPECT_EQ(probe.EndedAfterFrame, -1) << frame;
    }
    harness.StepFrame();
    EXPECT_EQ(probe.EndedAfterFrame, 4);
    // The empty entry is skipped in both layers and in the count.
    EXPECT_EQ(menu.GridColumns, 3);
    EXPECT_EQ(DrawnFrames(menu.GridLayers.Pictures), AtChoiceOrigin({20, 22, 23}));
    EXPECT_EQ(DrawnFrames(menu.GridLayers.Captions), AtChoiceOrigin({40, 42, 43}));
}

TEST(MenuChoiceFlows, AGridFlowWithoutItsRowEndsAtOnceDrawingNothing)
{
    struct FCase
    {
        std::size_t RowCount;
        std::int32_t Row;
    };
    const std::vector<FChoiceGridRow> rows(2, FChoiceGridRow{{{20, 40}, {21, 41}, {22, 42}, {23, 43}}});
    const FCase cases[] = {
        {0, 0},
        {2, 1},  // the offset takes it past the table
        {2, -2}, // before it
        {2, std::numeric_limits<std::int32_t>::max()},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FFlowProbe probe;
        const std::span<const FChoiceGridRow> table = std::span(rows).first(c.RowCount);
        FTestMainMenu& menu = OpenTestMainMenu(harness, [&](FTestMainMenu& m)
                                               { return RunGridAppearing(m, table, c.Row, probe); });
        menu.GridLayers.Pictures.push_back(MarkerPacket(0x2C));
        menu.GridLayers.Captions.push_back(MarkerPacket(0x2C));
        menu.GridColumns = 3;
        harness.StepFrame();
        EXPECT_EQ(probe.EndedAfterFrame, 0) << c.RowCount << " " << c.Row;
        EXPECT_TRUE(menu.GridLayers.Pictures.empty());
        EXPECT_TRUE(menu.GridLayers.Captions.empty());
        EXPECT_EQ(menu.GridColumns, 3);
        EXPECT_TRUE(menu.IsLayerShown(10));
    }
}

// --- Numbers ---------------------------------------------------------------------------------------------

TEST(MenuChoices, NumbersAreDrawnDigitByDigitRightAlignedOrPacked)
{
    struct FCase
    {
        std::uint32_t Value;
        std::int32_t FirstDigit;
        std::int32_t Count;
        bool Packed;
        std::vector<FDrawnFrame> Digits; // digit frames at x = 50 + the place, y = 30
    };
    const FCase cases[] = {
        {0, 6, 3, false, {{0, 66, 30}}},
        {0, 6, 3, true, {{0, 50, 30}}},
        {1234, 5, 4, false, {{1, 50, 30}, {2, 58, 30}, {3, 66, 30}, {4, 74, 30}}},
        {1234, 5, 4, true, {{1, 50, 30}, {2, 58, 30}, {3, 66, 30}, {4, 74, 30}}},
        {34, 5, 4, false, {{3, 66, 30}, {4, 74, 30}}},
        {34, 5, 4, true, {{3, 50, 30}, {4, 58, 30}}},
        // A run that ends before the units shows the higher digits only.
        {98765, 4, 2, false, {{9, 50, 30}, {8, 58, 30}}},
        {987654321,
         0,
         9,
         true,
         {{9, 50, 30},
          {8, 58, 30},
          {7, 66, 30},
          {6, 74, 30},
          {5, 82, 30},
          {4, 90, 30},
          {3, 98, 30},
          {2, 106, 30},
          {1, 114, 30}}},
        // Places outside the nine digits are skipped, keeping the run's places.
        {56, -2, 11, false, {{5, 122, 30}, {6, 130, 30}}},
        {56, 7, std::numeric_limits<std::int32_t>::max(), false, {{5, 50, 30}, {6, 58, 30}}},
        {56, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), true, {}},
        {56, 9, 3, false, {}},
        {56, 7, 0, false, {}},
        {56, 7, -4, false, {}},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMainMenu& menu = OpenIdleMenu(harness);
        std::vector<FGpuPacket> list{MarkerPacket(0x2C)};
        menu.DrawNumber(list, c.Value, c.FirstDigit, c.Count, 50, 30, c.Packed);
        EXPECT_EQ(DrawnFrames(list), c.Digits) << c.Value << " " << c.FirstDigit << " " << c.Packed;
    }
}

// --- The picture -----------------------------------------------------------------------------------------

// The choices' own 4-bit page beside the picture art's, in the art's palette: a 24 x 24 box with a dark
// blue frame around pale blue at u 0, and its highlighted form, a gold frame around white, at u 32.
constexpr std::uint16_t ChoicePageX = 768;
constexpr std::uint16_t ChoicePageY = 256;
constexpr std::int32_t ChoiceBoxSize = 24;

FVramImage MakeChoicePage()
{
    constexpr std::int32_t texelsWide = 64;
    FVramImage image;
    image.X = ChoicePageX;
    image.Y = ChoicePageY;
    image.Width = texelsWide / 4;
    image.Height = ChoiceBoxSize;
    image.Units.assign(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height), 0);
    const auto set = [&image](std::int32_t u, std::int32_t v, std::uint16_t index)
    {
        std::uint16_t& unit = image.Units[static_cast<std::size_t>(v * (texelsWide / 4) + u / 4)];
        unit = static_cast<std::uint16_t>(unit | (index << (4 * (u % 4))));
    };
    for (std::int32_t v = 0; v < ChoiceBoxSize; ++v)
        for (std::int32_t u = 0; u < ChoiceBoxSize; ++u)
        {
            const bool edge = u < 2 || v < 2 || u >= ChoiceBoxSize - 2 || v >= ChoiceBoxSize - 2;
            set(u, v, edge ? 2 : 3);      // frame, highlight
            set(32 + u, v, edge ? 4 : 5); // gold, white
        }
    return image;
}

FSheetPart MakeArtPart(std::int16_t u, std::int16_t v, std::int16_t size, std::int16_t x, std::int16_t y,
                       std::uint16_t pageX, std::uint16_t pageY)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = size;
    part.Height = size;
    part.X = x;
    part.Y = y;
    part.ClutX = static_cast<std::int16_t>(MenuArtClutX);
    part.ClutY = static_cast<std::int16_t>(MenuArtClutY);
    part.PageX = static_cast<std::int16_t>(pageX);
    part.PageY = static_cast<std::int16_t>(pageY);
    return part;
}

// Three choices in a column: picture frame 100 + k (box at (40, 40 + 40k)), highlighted 113 + k, caption
// 120 + k (the digit k + 1 right of the box), and the menu texts "Attack", "Items" and "Skills" for their
// text bars; the cursor points 22 pixels left of and 34 below where each choice's text bar goes.
const std::vector<FChoiceEntry> PictureEntries{{100, 120}, {101, 121}, {102, 122}};
constexpr std::array<std::int32_t, 3> PictureChoiceX{84, 84, 84};
constexpr std::array<std::int32_t, 3> PictureChoiceY{80, 120, 160};
constexpr std::size_t PictureBarLayer = 80;

std::unique_ptr<FMenuPictureArt> MakeChoiceArt()
{
    auto art =
        std::make_unique<FMenuPictureArt>(std::vector<std::string>{"Attack", "Items", "Skills", "Escape"});
    FSpriteSheet& sheet = art->Data.Sheet;
    const auto put = [&sheet](std::int32_t frame, const FSheetPart& part)
    {
        std::vector<FSheetPart> parts{part};
        EXPECT_TRUE(sheet.SetFrame(frame, parts)) << frame;
    };
    for (std::int16_t k = 0; k < 3; ++k)
    {
        const auto boxY = static_cast<std::int16_t>(40 + 40 * k - 150);
        put(100 + k, MakeArtPart(0, 0, ChoiceBoxSize, 40 - 160, boxY, ChoicePageX, ChoicePageY));
        put(113 + k, MakeArtPart(32, 0, ChoiceBoxSize, 40 - 160, boxY, ChoicePageX, ChoicePageY));
        put(120 + k, MakeArtPart(static_cast<std::int16_t>(8 * (k + 1)), 0, 8, 70 - 160,
                                 static_cast<std::int16_t>(boxY + 8), MenuArtPageX, MenuArtPageY));
    }
    // The cursor's arrow ends just left of the bar.
    put(264, MakeArtPart(0, 16, 16, 2, -36, MenuArtPageX, MenuArtPageY));
    return art;
}

FMenuTask ShowChoiceListPicture(FTestMainMenu& menu)
{
    UploadMenuPictureArt(menu);
    menu.UploadImage(MakeChoicePage(), MenuImageTag::MenuImages);
    menu.DrawingOn = true;
    menu.ChoiceX = PictureChoiceX;
    menu.ChoiceY = PictureChoiceY;
    menu.OpenWindow(2, 24, 28, 176, 168, false, false, 6, false);
    co_await menu.StartChoiceList(PictureEntries);
    menu.DrawChoiceList(PictureEntries, 1, -1);
    std::array<FMenuTextCell, 4> cells{};
    const std::array<std::uint8_t, 4> numbers{0, 1, 2, 3};
    menu.DrawString(cells, numbers, 0);
    const std::array<std::int32_t, 3> xOffsets{0, 0, 0};
    menu.PlaceHighlightBar(std::span(cells).first(3), xOffsets, PictureBarLayer, 3, 1, 0);
    for (;;)
    {
        for (std::size_t k = 0; k < 3; ++k)
            if (menu.IsLayerShown(PictureBarLayer + k))
                menu.AppendPrimitive(MenuGeneralSlot, cells[k].A);
        co_await AwaitMenuFrame(menu);
    }
}

// Inside a window, three boxes in a column with their digits 1, 2 and 3 to the right; the middle box is
// highlighted (gold frame, white inside), the gold cursor arrow points right at it from beside the digit,
// and the text "Items" sits just right of the arrow's point.
TEST(MenuChoicesPicture, AChoiceListWithItsCursorAndHighlightBar)
{
    const std::unique_ptr<FMenuPictureArt> art = MakeChoiceArt();
    FMenuHarness harness;
    harness.Services.MenuData = &art->Data;
    harness.Services.Font = &MenuPictureFont();
    FTestMainMenu& menu = OpenTestMainMenu(harness, ShowChoiceListPicture);
    for (int frame = 0; frame < 10; ++frame)
        harness.StepFrame();
    EXPECT_EQ(menu.ListLayers.Pictures.size(), 3u);
    EXPECT_TRUE(menu.IsLayerShown(PictureBarLayer + 1));
    const FOptionalError difference =
        CompareMenuPicture(harness.Host(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES),
                           "menu-choice-list", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
