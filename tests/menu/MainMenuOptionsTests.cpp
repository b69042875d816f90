#include "core/menu/MainMenu.h"

#include "core/input/GlyphNames.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/PacketPainter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Varnoth::Test;

// --- The bench
// ----------------------------------------------------------------------------------------------
//
// The picture art's menu data (MenuPictureArt.h) with the row view's frames: the arrows 356 and 357 (the
// cursor's arrow, 356 mirrored), the key cap 249 (a 16 x 16 window corner), the marker 263 (the left bar's
// middle) and the animated cursor's frames 347-351 (the arrow). Every part lies at its frame's origin, so
// that a packet's first vertex is where the frame was drawn, except the right arrow's, which stands 24
// pixels right of it (clear of the title, as far from it as the left arrow). Without a font each character
// of a text is a 12-pixel glyph.

constexpr std::int32_t CharWidth = 12;
constexpr std::int16_t RightArrowArtX = 24;
constexpr std::uint16_t LinePage = 7;
constexpr std::uint16_t PlanePalette = 0x7440;

std::unique_ptr<FMenuPictureArt> MakeOptionsArt(bool programA)
{
    auto art = std::make_unique<FMenuPictureArt>();
    FSheetPart left = MenuArtPart(0, 16, 16, 16);
    left.Mirror = 1;
    PutMenuArtFrame(art->Data, 356, left);
    FSheetPart right = MenuArtPart(0, 16, 16, 16);
    right.X = RightArrowArtX;
    PutMenuArtFrame(art->Data, 357, right);
    PutMenuArtFrame(art->Data, 249, MenuArtPart(0, 96, 16, 16));
    PutMenuArtFrame(art->Data, 263, MenuArtPart(8, 112, 8, 8));
    for (std::int32_t frame = 347; frame <= 351; ++frame)
        PutMenuArtFrame(art->Data, frame, MenuArtPart(0, 16, 16, 16));
    art->Data.IsMenuProgramA = programA;
    return art;
}

const FMenuData& OptionsData(bool programA = false)
{
    static const std::unique_ptr<FMenuPictureArt> usual = MakeOptionsArt(false);
    static const std::unique_ptr<FMenuPictureArt> first = MakeOptionsArt(true);
    return programA ? first->Data : usual->Data;
}

// A main Menu waiting for ever over the row view's data, one frame run.
struct FOptionsBench
{
    explicit FOptionsBench(const FMesFont* font = nullptr, bool programA = false)
    {
        Harness.Services.MenuData = &OptionsData(programA);
        Harness.Services.Font = font;
        Menu = &OpenTestMainMenu(Harness, WaitForEver);
        Harness.StepFrame();
    }

    FMenuHarness Harness;
    FTestMainMenu* Menu = nullptr;
};

FSettingsRow MakeRow(std::string title, std::string value = {}, bool heading = false, bool disabled = false)
{
    FSettingsRow row;
    row.Title = std::move(title);
    row.Value = std::move(value);
    row.Heading = heading;
    row.Disabled = disabled;
    return row;
}

std::vector<FSettingsRow> NumberedRows(std::size_t count)
{
    std::vector<FSettingsRow> rows;
    for (std::size_t k = 0; k < count; ++k)
        rows.push_back(MakeRow("Row " + std::to_string(k), "V" + std::to_string(k)));
    return rows;
}

// A quad's screen rectangle from its 3-D corners.
struct FRect
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const FRect&, const FRect&) = default;
};

FRect CornersOf(const FGpuPacket& packet)
{
    const auto& c = packet.CameraVertices;
    return {c[0][0] + 160, c[0][1] + 112, c[1][0] - c[0][0], c[2][1] - c[0][1]};
}

std::ostream& operator<<(std::ostream& out, const FRect& r)
{
    return out << "(" << r.X << ", " << r.Y << ") " << r.Width << " x " << r.Height;
}

// Where a text cell's packet reads its texels: the page, the palette and the rectangle (u, v, w, h).
struct FTexels
{
    std::uint16_t Page = 0;
    std::uint16_t Palette = 0;
    std::int32_t U = 0;
    std::int32_t V = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const FTexels&, const FTexels&) = default;
};

FTexels TexelsOf(const FGpuPacket& packet)
{
    const auto& v = packet.Vertices;
    return {packet.Texpage, packet.Clut, v[0].U, v[0].V, v[1].U - v[0].U, v[2].V - v[0].V};
}

std::ostream& operator<<(std::ostream& out, const FTexels& t)
{
    return out << "page " << t.Page << " palette " << t.Palette << " (" << t.U << ", " << t.V << ") "
               << t.Width << " x " << t.Height;
}

// --- The rows
// ------------------------------------------------------------------------------------------------

// Titles at x 40 (28 for a heading), values right-aligned to 296, row i at y 30 + 16i; each row's line image
// at VRAM row 91 + 13i of page 7, its title in bit pair 0 and its value in pair 1. A row without a value and
// the rows past the list have nothing to show.
TEST(MainMenuOptionsRows, RowsStandAtTheirPlaces)
{
    FOptionsBench bench;
    FTestMainMenu& menu = *bench.Menu;
    menu.Options.Rows = {MakeRow("Video", "", true), MakeRow("Size", "640x480"),
                         MakeRow("Locked", "On", false, true)};
    menu.DrawOptionsPage();
    const FOptionsDrawing& drawing = menu.OptionsDrawing;

    struct FCase
    {
        std::size_t Row;
        FRect Title;
        FRect Value; // width 0: no value
    };
    const FCase cases[] = {
        {0, {28, 30, 5 * CharWidth, 13}, {}},
        {1, {40, 46, 4 * CharWidth, 13}, {296 - 7 * CharWidth, 46, 7 * CharWidth, 13}},
        {2, {40, 62, 6 * CharWidth, 13}, {296 - 2 * CharWidth, 62, 2 * CharWidth, 13}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Row);
        const FMenuTextCell& title = drawing.RowTitleCells[c.Row];
        const FMenuTextCell& value = drawing.RowValueCells[c.Row];
        const auto v = static_cast<std::int32_t>(91 + 13 * c.Row);
        EXPECT_EQ(drawing.RowShown[c.Row], 1);
        EXPECT_EQ(title.A.Code, 0x2C);
        EXPECT_EQ(CornersOf(title.A), c.Title);
        EXPECT_EQ(TexelsOf(title.A), (FTexels{LinePage, PlanePalette, 0, v, c.Title.Width, 13}));
        EXPECT_EQ(title.Plane, 0);
        if (c.Value.Width == 0)
        {
            EXPECT_EQ(value.A.Code, 0);
            continue;
        }
        EXPECT_EQ(value.A.Code, 0x2C);
        EXPECT_EQ(CornersOf(value.A), c.Value);
        EXPECT_EQ(TexelsOf(value.A), (FTexels{LinePage, PlanePalette | 1, 0, v, c.Value.Width, 13}));
        EXPECT_EQ(value.Plane, 1);
    }
    EXPECT_EQ(drawing.RowShown, (std::array<std::uint8_t, 7>{1, 1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(drawing.Shown);
    EXPECT_TRUE(drawing.TextRows.empty());
    EXPECT_FALSE(drawing.TextRowsShown);
}

// The seven visible rows follow Top; a Top before the list leaves the first places empty.
TEST(MainMenuOptionsRows, TheVisibleRowsFollowTop)
{
    struct FCase
    {
        std::int32_t Top;
        std::array<std::uint8_t, 7> Shown;
        std::size_t FirstShownPlace;
        std::size_t FirstShownRow;
    };
    const FCase cases[] = {
        {0, {1, 1, 1, 1, 1, 1, 1}, 0, 0},
        {5, {1, 1, 1, 1, 1, 0, 0}, 0, 5},
        {-2, {0, 0, 1, 1, 1, 1, 1}, 2, 0},
        {10, {0, 0, 0, 0, 0, 0, 0}, 7, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Top);
        FOptionsBench bench;
        FTestMainMenu& menu = *bench.Menu;
        menu.Options.Rows = NumberedRows(10);
        menu.Options.Rows[c.FirstShownRow].Title = "Longest of all";
        menu.Options.Top = c.Top;
        menu.DrawOptionsPage();
        EXPECT_EQ(menu.OptionsDrawing.RowShown, c.Shown);
        if (c.FirstShownPlace < 7)
        {
            EXPECT_EQ(CornersOf(menu.OptionsDrawing.RowTitleCells[c.FirstShownPlace].A).Width,
                      14 * CharWidth);
        }
    }
}

// The title is centred on x 158 at y 14 with the arrows at 128 - w / 2 and 148 + w - w / 2; HideArrows
// leaves them out. The title's line image is VRAM row 78 of page 7.
TEST(MainMenuOptionsRows, TheTitleAndItsArrows)
{
    struct FCase
    {
        std::string Title;
        bool HideArrows;
        std::int32_t TitleX;
        std::vector<std::array<std::int32_t, 2>> Arrows;
    };
    const FCase cases[] = {
        {"Sound", false, 128, {{98, 14}, {178 + RightArrowArtX, 14}}},
        {"Camera", false, 122, {{92, 14}, {184 + RightArrowArtX, 14}}},
        {"New Game+", true, 104, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Title);
        FOptionsBench bench;
        FTestMainMenu& menu = *bench.Menu;
        menu.Options.Title = c.Title;
        menu.Options.HideArrows = c.HideArrows;
        menu.DrawOptionsPage();
        const FOptionsDrawing& drawing = menu.OptionsDrawing;
        const auto width = static_cast<std::int32_t>(c.Title.size()) * CharWidth;
        EXPECT_EQ(CornersOf(drawing.TitleCell.A), (FRect{c.TitleX, 14, width, 13}));
        EXPECT_EQ(TexelsOf(drawing.TitleCell.A), (FTexels{LinePage, PlanePalette, 0, 78, width, 13}));
        ASSERT_EQ(drawing.Arrows.size(), c.Arrows.size());
        for (std::size_t k = 0; k < c.Arrows.size(); ++k)
        {
            // The left arrow is mirrored: its first vertex is its right edge.
            const FGpuVertex& corner = drawing.Arrows[k].Vertices[k == 0 ? 1 : 0];
            EXPECT_EQ((std::array<std::int32_t, 2>{corner.X, corner.Y}), c.Arrows[k]) << k;
        }
    }
}

// Up to seven rows the marker fills the track (116 high at (12, 18)); past that it is max(812 / n, 16)
// high and moves down the track with Top (kept within the list).
TEST(MainMenuOptionsRows, TheScrollMarker)
{
    struct FCase
    {
        std::size_t Rows;
        std::int32_t Top;
        std::int32_t Y;
        std::int32_t Height;
    };
    const FCase cases[] = {
        {0, 0, 18, 116},       {3, 0, 18, 116},  {7, 0, 18, 116},   {8, 0, 18, 101},    {8, 1, 33, 101},
        {20, 13, 18 + 76, 40}, {100, 0, 18, 16}, {100, 46, 67, 16}, {100, 93, 118, 16}, {100, 500, 118, 16},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Rows << " rows from " << c.Top);
        FOptionsBench bench;
        FTestMainMenu& menu = *bench.Menu;
        menu.Options.Rows = NumberedRows(c.Rows);
        menu.Options.Top = c.Top;
        menu.DrawOptionsPage();
        EXPECT_TRUE(menu.IsLayerShown(73));
        EXPECT_EQ(CornersOf(menu.Sprites[2].Packet), (FRect{12, c.Y, 8, c.Height}));
    }
}

// --- The help lines
// ------------------------------------------------------------------------------------------

// The current row's three lines at x 20 and y 147, 161, 175; lines 0 and 1 share the line image at VRAM row
// 182, line 2 has row 195. With no current row the help cells are emptied.
TEST(MainMenuOptionsHelp, TheCurrentRowsLines)
{
    FOptionsBench bench;
    FTestMainMenu& menu = *bench.Menu;
    menu.Options.Rows = NumberedRows(3);
    menu.Options.Rows[1].Lines = {"First line", "Second", "Third one"};
    menu.Options.Row = 1;
    menu.DrawOptionsHelp();
    const FOptionsDrawing& drawing = menu.OptionsDrawing;
    const std::array<FRect, 3> places{
        {{20, 147, 10 * CharWidth, 13}, {20, 161, 6 * CharWidth, 13}, {20, 175, 9 * CharWidth, 13}}};
    const std::array<FTexels, 3> texels{{{LinePage, PlanePalette, 0, 182, 10 * CharWidth, 13},
                                         {LinePage, PlanePalette | 1, 0, 182, 6 * CharWidth, 13},
                                         {LinePage, PlanePalette, 0, 195, 9 * CharWidth, 13}}};
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(drawing.HelpCells[k].A.Code, 0x2C) << k;
        EXPECT_EQ(CornersOf(drawing.HelpCells[k].A), places[k]) << k;
        EXPECT_EQ(TexelsOf(drawing.HelpCells[k].A), texels[k]) << k;
    }

    for (const std::int32_t row : {3, -1})
    {
        menu.Options.Row = row;
        menu.DrawOptionsHelp();
        for (const FMenuTextCell& cell : drawing.HelpCells)
            EXPECT_EQ(cell.A.Code, 0) << row;
    }
    menu.Options.Row = 0;
    menu.DrawOptionsHelp();
    menu.Options.Rows.clear();
    menu.DrawOptionsHelp();
    for (const FMenuTextCell& cell : drawing.HelpCells)
        EXPECT_EQ(cell.A.Code, 0);
}

TEST(MainMenuOptionsHelp, FillHelpPlaceholders)
{
    struct FCase
    {
        std::vector<std::string_view> Lines;
        std::vector<std::string_view> Texts;
        std::array<std::string, 3> Expected;
    };
    const FCase cases[] = {
        // Two "{}" and one text: the second stays.
        {{"Press {} or {}.", "", ""}, {"Cross"}, {"Press Cross or {}.", "", ""}},
        // Left to right across the lines.
        {{"Hold {}", "then {} and {}", "{}"},
         {"L1", "R1", "Start", "Select"},
         {"Hold L1", "then R1 and Start", "Select"}},
        // A line without "{}" is copied as it is; texts left over are not used.
        {{"Nothing here", "{}", "Still {"}, {"A", "B"}, {"Nothing here", "A", "Still {"}},
        // An inserted text is not searched again.
        {{"{}{}", "", ""}, {"{}", "x"}, {"{}x", "", ""}},
        // Fewer than three lines leave the rest empty; no texts change nothing.
        {{"Only {}"}, {}, {"Only {}", "", ""}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FillHelpPlaceholders(c.Lines, c.Texts), c.Expected) << c.Lines.front();
}

// --- Key caps
// ------------------------------------------------------------------------------------------------

// The first vertex of each key cap packet.
std::vector<std::array<std::int32_t, 2>> CapPlaces(const FOptionsDrawing& drawing)
{
    std::vector<std::array<std::int32_t, 2>> places;
    for (const FGpuPacket& packet : drawing.KeyCaps)
        places.push_back({packet.Vertices[0].X, packet.Vertices[0].Y});
    return places;
}

// One cap at x0 (240 for the first item, 284 for the second) for a single key; three at x0 - 28, x0 - 14
// and x0 for two different pad buttons joined by "+", with the buttons' names in the item's style and a
// "+" between them. Names that are no such combination get one cap; items past the second are not drawn.
TEST(MainMenuOptionsKeyCaps, SingleKeysAndCombinations)
{
    const auto style = EGlyphStyle::PlayStation;
    struct FCase
    {
        std::string First;
        std::string Second;
        std::vector<std::int32_t> Xs;
    };
    const FCase cases[] = {
        {"Gamepad_FaceButton_Bottom", "Enter", {240, 284}},
        {"Gamepad_LeftShoulder+Gamepad_FaceButton_Right", "Enter", {212, 226, 240, 284}},
        {"Enter", "Gamepad_LeftShoulder+Gamepad_FaceButton_Right", {240, 256, 270, 284}},
        {"A+B", "Gamepad_FaceButton_Bottom+Gamepad_FaceButton_Bottom", {240, 284}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.First + " / " + c.Second);
        FOptionsBench bench;
        FTestMainMenu& menu = *bench.Menu;
        FSettingsRow row = MakeRow("Jump");
        row.Items = {{style, c.First, KeyDisplayName(style, c.First)},
                     {style, c.Second, KeyDisplayName(style, c.Second)},
                     {style, "Space", "Space"}};
        menu.DrawRowItems(row, 62);
        std::vector<std::array<std::int32_t, 2>> expected;
        for (const std::int32_t x : c.Xs)
            expected.push_back({x, 62});
        EXPECT_EQ(CapPlaces(menu.OptionsDrawing), expected);
        EXPECT_EQ(menu.OptionsDrawing.DrawnItems.size(), c.Xs.size());
    }

    FOptionsBench bench;
    FTestMainMenu& menu = *bench.Menu;
    FSettingsRow row = MakeRow("Map");
    row.Items = {{style, "Gamepad_LeftShoulder+Gamepad_FaceButton_Right", "L1+Circle"}};
    menu.DrawRowItems(row, 30);
    const std::vector<FSettingsRowItem> items{
        {style, "Gamepad_LeftShoulder", KeyDisplayName(style, "Gamepad_LeftShoulder")},
        {EGlyphStyle::Keyboard, "+", "+"},
        {style, "Gamepad_FaceButton_Right", KeyDisplayName(style, "Gamepad_FaceButton_Right")}};
    EXPECT_EQ(menu.OptionsDrawing.DrawnItems, items);
}

// Each cap's textured packets name their item's place in the kept items (256 + place); an unbound slot's cap
// is see-through and dark grey (0x202020), its raw-texture bit cleared so that the grey shows.
TEST(MainMenuOptionsKeyCaps, GlyphTagsAndUnboundCaps)
{
    FOptionsBench bench;
    FTestMainMenu& menu = *bench.Menu;
    std::vector<FGpuPacket> plain;
    menu.MenuData->Sheet.DrawFrame(249, 0, 0, 4096, plain);
    ASSERT_EQ(plain.size(), 1u);
    const std::uint8_t code = plain.front().Code;

    const std::array<FSettingsRowItem, 3> items{{{EGlyphStyle::Xbox, "Gamepad_FaceButton_Bottom", "A"},
                                                 {EGlyphStyle::Xbox, "", ""},
                                                 {EGlyphStyle::Keyboard, "Enter", "Enter"}}};
    for (std::size_t k = 0; k < items.size(); ++k)
        menu.AddRowItem(100 + 20 * static_cast<std::int32_t>(k), 46, items[k]);
    const FOptionsDrawing& drawing = menu.OptionsDrawing;
    ASSERT_EQ(drawing.KeyCaps.size(), 3u);
    EXPECT_EQ(drawing.DrawnItems, std::vector<FSettingsRowItem>(items.begin(), items.end()));
    for (std::size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const FGpuPacket& cap = drawing.KeyCaps[k];
        EXPECT_EQ(cap.GlyphCode, 256 + static_cast<std::int32_t>(k));
        EXPECT_EQ(cap.Vertices[0].X, 100 + 20 * static_cast<std::int32_t>(k));
        const bool unbound = k == 1;
        EXPECT_EQ(cap.Code, unbound ? (code | 0x02) & ~0x01 : code);
        for (const FGpuVertex& vertex : cap.Vertices)
        {
            const std::uint8_t shade = unbound ? 0x20 : plain.front().Vertices[0].Red;
            EXPECT_EQ(vertex.Red, shade);
            EXPECT_EQ(vertex.Green, shade);
            EXPECT_EQ(vertex.Blue, shade);
        }
    }

    // A new page drops the caps and kept items of the last one; the rows' caps count from 0 again.
    menu.Options.Rows = NumberedRows(2);
    menu.Options.Rows[1].Items = {items[0]};
    menu.DrawOptionsPage();
    ASSERT_EQ(drawing.KeyCaps.size(), 1u);
    EXPECT_EQ(drawing.KeyCaps[0].GlyphCode, 256);
    EXPECT_EQ(
        (std::array<std::int32_t, 2>{drawing.KeyCaps[0].Vertices[0].X, drawing.KeyCaps[0].Vertices[0].Y}),
        (std::array<std::int32_t, 2>{240, 46}));
    EXPECT_EQ(drawing.DrawnItems.size(), 1u);
}

// --- The cursor
// ----------------------------------------------------------------------------------------------

// Beside the selected binding slot's cap (x0 - 12, or x0 - 40 for a combination) at y (Row - Top) x 16 + 33
// on a row with caps; else at x 28 and y (Row - Top) x 16 + 33, 31 with the first menu program.
TEST(MainMenuOptionsCursor, PlacedOnTheCurrentRow)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::string> Keys; // the current row's items
        std::int32_t Row;
        std::int32_t Top;
        std::int32_t Slot;
        bool ProgramA;
        std::array<std::int32_t, 2> At;
    };
    const std::string combination = "Gamepad_LeftShoulder+Gamepad_FaceButton_Right";
    const FCase cases[] = {
        {"plain row", {}, 3, 1, 0, false, {28, 65}},
        {"plain row, first program", {}, 3, 1, 0, true, {28, 63}},
        {"first slot", {"Enter", "Space"}, 2, 0, 0, false, {228, 65}},
        {"second slot", {"Enter", "Space"}, 2, 0, 1, true, {272, 65}},
        {"combination", {combination, "Space"}, 4, 2, 0, false, {200, 65}},
        {"second slot of one", {"Enter"}, 1, 0, 1, false, {228, 49}},
        {"no such row", {}, 9, 3, 0, false, {28, 129}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FOptionsBench bench(nullptr, c.ProgramA);
        FTestMainMenu& menu = *bench.Menu;
        menu.Options.Rows = NumberedRows(6);
        if (c.Row < 6)
            for (const std::string& key : c.Keys)
                menu.Options.Rows[static_cast<std::size_t>(c.Row)].Items.push_back(
                    {EGlyphStyle::Keyboard, key, key});
        menu.Options.Row = c.Row;
        menu.Options.Top = c.Top;
        menu.ResetAnimatedSprite(0);
        menu.PlaceOptionsCursor(c.Slot);
        EXPECT_TRUE(menu.IsLayerShown(80));
        const FRect place = CornersOf(menu.Sprites[0].Packet);
        EXPECT_EQ((std::array<std::int32_t, 2>{place.X, place.Y}), c.At);
    }
}

// --- Submission and reset
// ------------------------------------------------------------------------------------

// The title quad, the arrows, the key caps, each shown row's title and value quads and the three help quads,
// in this order into slot 4, the quads projected back onto their screen places; nothing while not shown.
TEST(MainMenuOptionsSubmit, QueuesInItsOrder)
{
    FOptionsBench bench;
    FTestMainMenu& menu = *bench.Menu;
    menu.Options.Title = "Controls";
    menu.Options.Rows = NumberedRows(2);
    menu.Options.Rows[0].Items = {{EGlyphStyle::Keyboard, "Enter", "Enter"}};
    menu.Options.Rows[0].Lines = {"a", "b", "c"};
    menu.DrawOptionsPage();
    menu.DrawOptionsHelp();
    FOptionsDrawing& drawing = menu.OptionsDrawing;

    std::vector<FGpuPacket>& slot = menu.DrawSlots[MenuGeneralSlot];
    slot.clear();
    menu.SubmitOptionsPrimitives();
    std::vector<const FGpuPacket*> expected{&drawing.TitleCell.A};
    for (const FGpuPacket& packet : drawing.Arrows)
        expected.push_back(&packet);
    for (const FGpuPacket& packet : drawing.KeyCaps)
        expected.push_back(&packet);
    for (std::size_t i = 0; i < 2; ++i)
    {
        expected.push_back(&drawing.RowTitleCells[i].A);
        expected.push_back(&drawing.RowValueCells[i].A);
    }
    for (const FMenuTextCell& cell : drawing.HelpCells)
        expected.push_back(&cell.A);
    ASSERT_EQ(slot.size(), expected.size());
    EXPECT_EQ(expected.size(), 1u + 2u + 1u + 4u + 3u);
    for (std::size_t k = 0; k < slot.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(slot[k].Code, expected[k]->Code);
        EXPECT_EQ(TexelsOf(slot[k]), TexelsOf(*expected[k]));
        EXPECT_EQ(slot[k].Vertices[0].X, expected[k]->Vertices[0].X);
        EXPECT_EQ(slot[k].Vertices[0].Y, expected[k]->Vertices[0].Y);
    }
    // The title's quad through the fixed camera: back on (158 - 48, 14).
    EXPECT_EQ(slot[0].Space, 2);
    EXPECT_EQ(slot[0].Vertices[0].X, 110);
    EXPECT_EQ(slot[0].Vertices[0].Y, 14);
    EXPECT_EQ(slot[0].Vertices[3].X, 110 + 8 * CharWidth);
    EXPECT_EQ(slot[0].Vertices[3].Y, 27);

    slot.clear();
    drawing.Shown = false;
    menu.SubmitOptionsPrimitives();
    EXPECT_TRUE(slot.empty());
}

// Back to a fresh state: the settings copy at its defaults (nothing applied), rows and title gone, the
// screen, cursor and marker hidden, windows 3 and 4 without text; the frame's drawing then shows none of it.
TEST(MainMenuOptionsReset, BackToTheStart)
{
    FOptionsBench bench;
    FTestMainMenu& menu = *bench.Menu;
    FOptionsState& options = menu.Options;
    options.Settings.FullScreen = 1;
    options.Page = 3;
    options.Row = 4;
    options.Top = 2;
    options.SubPageOpen = true;
    options.HideArrows = true;
    options.Title = "Fixes";
    options.Rows = NumberedRows(9);
    options.Rows[4].Lines = {"x", "y", "z"};
    options.Rows[4].Items = {{EGlyphStyle::Keyboard, "Enter", "Enter"}};
    menu.DrawOptionsPage();
    menu.DrawOptionsHelp();
    menu.PlaceOptionsCursor(0);
    ASSERT_TRUE(menu.IsLayerShown(73));
    ASSERT_TRUE(menu.IsLayerShown(80));
    const std::size_t applied = bench.Harness.Options.Applied.size();

    menu.ResetOptions();
    EXPECT_EQ(options.Settings, FGameSettings{});
    EXPECT_EQ(options.Page, 0);
    EXPECT_EQ(options.Row, 0);
    EXPECT_EQ(options.Top, 0);
    EXPECT_FALSE(options.SubPageOpen);
    EXPECT_FALSE(options.HideArrows);
    EXPECT_TRUE(options.Title.empty());
    EXPECT_TRUE(options.Rows.empty());
    EXPECT_EQ(bench.Harness.Options.Applied.size(), applied);
    const FOptionsDrawing& drawing = menu.OptionsDrawing;
    EXPECT_FALSE(drawing.Shown);
    EXPECT_EQ(drawing.RowShown, (std::array<std::uint8_t, 7>{}));
    for (const FMenuTextCell& cell : drawing.HelpCells)
        EXPECT_EQ(cell.A.Code, 0);
    EXPECT_TRUE(drawing.KeyCaps.empty());
    EXPECT_TRUE(drawing.DrawnItems.empty());
    EXPECT_FALSE(menu.IsLayerShown(73));
    EXPECT_FALSE(menu.IsLayerShown(80));

    const FMenuFrameRecord frame = bench.Harness.StepFrame();
    for (const FGpuPacket& packet : frame.Packets)
        EXPECT_FALSE(packet.Texpage == LinePage && (packet.Clut & ~1) == PlanePalette);
}

// Without menu data the texts are still laid out, but no arrows or caps are drawn; nothing fails.
TEST(MainMenuOptionsReset, WithoutMenuData)
{
    FMenuHarness harness;
    harness.Services.MenuData = nullptr;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    harness.StepFrame();
    menu.Options.Title = "Sound";
    menu.Options.Rows = NumberedRows(9);
    menu.Options.Rows[0].Items = {{EGlyphStyle::Keyboard, "Enter", "Enter"}};
    menu.DrawOptionsPage();
    menu.DrawOptionsHelp();
    menu.PlaceOptionsCursor(1);
    EXPECT_TRUE(menu.OptionsDrawing.Arrows.empty());
    EXPECT_TRUE(menu.OptionsDrawing.KeyCaps.empty());
    EXPECT_EQ(menu.OptionsDrawing.RowShown, (std::array<std::uint8_t, 7>{1, 1, 1, 1, 1, 1, 1}));
    harness.StepFrame();
    menu.ResetOptions();
    EXPECT_FALSE(menu.OptionsDrawing.Shown);
}

// --- Text at the image's edge
// --------------------------------------------------------------------------------

// A title wider than its 256-texel image is cut at the image's edge: the quad shows 255 texels, the image
// holds just what the glyphs that begin inside it draw (nothing runs round into the image's next row), and
// nothing is written beside or below the image.
TEST(MainMenuOptionsText, LongTextsAreCutAtTheImagesEdge)
{
    FOptionsBench bench(&ProportionalWindowFont());
    FTestMainMenu& menu = *bench.Menu;
    const FVram& vram = *menu.Vram;
    const auto region = [&vram](std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        std::vector<std::uint16_t> units;
        for (std::int32_t row = y; row < y + height; ++row)
            for (std::int32_t column = x; column < x + width; ++column)
                units.push_back(
                    vram.Texels[static_cast<std::size_t>(row) * 1024 + static_cast<std::size_t>(column)]);
        return units;
    };

    const std::string text = "MW" + std::string(98, 'W');
    menu.Options.Title = text;
    menu.DrawOptionsPage();
    EXPECT_EQ(menu.OptionsDrawing.TitleCell.Width, 255);
    EXPECT_EQ(CornersOf(menu.OptionsDrawing.TitleCell.A).Width, 255);
    const std::vector<std::uint16_t> cut = region(448, 78, 64, 13);
    EXPECT_NE(region(508, 78, 4, 13), std::vector<std::uint16_t>(4 * 13, 0)); // drawn up to the edge
    EXPECT_EQ(region(512, 78, 16, 13), std::vector<std::uint16_t>(16 * 13, 0));
    EXPECT_EQ(region(448, 91, 64, 13), std::vector<std::uint16_t>(64 * 13, 0));

    // The same image from the characters whose glyphs begin inside it.
    std::size_t inside = 0;
    for (const FTypedGlyph& glyph : menu.OptionsDrawing.Layout.Lines.front().Glyphs)
        inside += glyph.X < 256 ? 1 : 0;
    ASSERT_GT(inside, 2u);
    ASSERT_LT(inside, text.size());
    menu.Options.Title = text.substr(0, inside);
    menu.DrawOptionsPage();
    EXPECT_EQ(region(448, 78, 64, 13), cut);
}

// --- The picture
// ---------------------------------------------------------------------------------------------

FMenuTask OptionsPageFlow(FTestMainMenu& menu)
{
    UploadMenuPictureArt(menu);
    menu.DrawingOn = true;
    menu.OpenWindow(3, 12, 10, 292, 132, false, false, MenuGeneralSlot, false);
    menu.OpenWindow(4, 8, 143, 304, 48, false, false, MenuGeneralSlot, false);
    FOptionsState& options = menu.Options;
    options.Title = "Display";
    options.Rows = {MakeRow("Window", "", true),
                    MakeRow("Size", "1280x960"),
                    MakeRow("Full screen", "Off"),
                    MakeRow("Aspect", "Wide"),
                    MakeRow("Filter", "Sharp", false, true),
                    MakeRow("Frame rate", "60"),
                    MakeRow("Vsync", "On"),
                    MakeRow("Hidden", "1")};
    options.Rows[1].Lines = {"The size of the window", "Larger sizes need", "a larger screen"};
    options.Row = 1;
    menu.DrawOptionsPage();
    menu.DrawOptionsHelp();
    for (;;)
    {
        menu.PlaceOptionsCursor(0);
        co_await AwaitMenuFrame(menu);
    }
}

// The Display page: the title "Display" between its two arrows, the heading "Window" further left, six rows
// with their values right-aligned ("Filter" disabled but drawn alike), the marker at the left of the rows
// window high up its track (eight rows, the first seven shown), the cursor on "Size", and the help window's
// three lines.
TEST(MainMenuOptionsPicture, AnOptionsStylePage)
{
    FMenuHarness harness;
    harness.Services.MenuData = &OptionsData();
    harness.Services.Font = &MenuPictureFont();
    OpenTestMainMenu(harness, OptionsPageFlow);
    harness.StepFrame();
    harness.StepFrame();
    const FOptionalError difference =
        CompareMenuPicture(harness.Host(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES),
                           "menu-options-page", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
