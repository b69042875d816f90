// The Options pages' row view inside the main Menu: the page's title with its arrows, seven visible rows
// with their values and key caps, the scroll marker, the help lines of the current row, the cursor, and
// their submission; the help lines' "{}" placeholders; and the reset of the Options state.
//
// The row view draws its texts itself with the menu font, into text line images of its own in the menu's
// VRAM at x 448 (texture page 7), away from the text cells at x 320-447 and from the two-way choice's
// lines at rows 0-77 of the same page. Each line image is 64 units (256 texels) wide and 13 rows high and
// holds two texts, one in each bit pair (palette 0x7440 shows bit pair 0, 0x7441 bit pair 1):
//
//   image 0, rows  78-90:   the page title (pair 0)
//   image i, rows 78 + 13i: visible row i - 1's title (pair 0) and value (pair 1), i = 1 to 7 (to row 181)
//   image 8, rows 182-194:  help lines 0 (pair 0) and 1 (pair 1)
//   image 9, rows 195-207:  help line 2 (pair 0)
//
// The page's images (0-7) and the help's (8-9) never share an image, so DrawOptionsPage and
// DrawOptionsHelp each redraw theirs whole. A text wider than the image is cut at its right edge.

#include "core/menu/MainMenu.h"

#include "core/input/ControlSettings.h"
#include "core/menu/MenuData.h"
#include "core/text/MesFont.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

namespace
{

// The line images.
constexpr std::uint16_t LineImageX = 448;
constexpr std::int16_t LineImageUnits = 64;
constexpr std::int32_t LineImageTexels = 4 * LineImageUnits;
constexpr std::int16_t LineHeight = 13;
constexpr std::int32_t FirstLineRow = 78;
constexpr std::int32_t TitleImage = 0;
constexpr std::int32_t FirstRowImage = 1;
constexpr std::int32_t FirstHelpImage = 8;
constexpr std::uint16_t LineTexturePage = LineImageX / 64;
constexpr std::uint16_t PlanePalette = 0x7440; // | plane: the palette at (16 x plane, 465)
constexpr std::uint8_t TextCode = 0x2C;
// A glyph that begins inside the line image reaches at most six units further (a proportional glyph's
// two halves, each spilling into the next two units); the scratch the glyphs are drawn into is that much
// wider, so that no glyph runs into the scratch's next row, and the line image takes its first 64 units.
constexpr std::int16_t ScratchUnits = LineImageUnits + 8;
// The texture coordinates are bytes: a text shows at most 255 texels.
constexpr std::int32_t MostTextWidth = 255;

// The page's places on the screen.
constexpr std::int32_t TitleCentreX = 158;
constexpr std::int32_t TitleY = 14;
constexpr std::int32_t LeftArrowX = 128;
constexpr std::int32_t RightArrowX = 148;
constexpr std::int32_t LeftArrowFrame = 356;
constexpr std::int32_t RightArrowFrame = 357;
constexpr std::int32_t RowTitleX = 40;
constexpr std::int32_t HeadingTitleX = 28;
constexpr std::int32_t ValueRightX = 296;
constexpr std::int32_t FirstRowY = 30;
constexpr std::int32_t RowSpacing = 16;
constexpr std::int32_t HelpX = 20;
constexpr std::array<std::int32_t, 3> HelpY{147, 161, 175};

// The scroll marker.
constexpr std::int32_t MarkerX = 12;
constexpr std::int32_t MarkerTop = 18;
constexpr std::int32_t MarkerTrack = 116;
constexpr std::int32_t MarkerScale = 812;
constexpr std::int32_t MarkerLeast = 16;

// The key caps: frame 249 at x0 of each of a row's first two items; a combination's three caps at x0 - 28,
// x0 - 14 and x0.
constexpr std::int32_t KeyCapFrame = 249;
constexpr std::array<std::int32_t, 2> ItemX{240, 284};
constexpr std::int32_t FirstButtonOffset = 28;
constexpr std::int32_t PlusOffset = 14;
constexpr std::uint8_t UnboundShade = 0x20;
// A key cap's textured packets carry GlyphCode 256 + the item's place in OptionsDrawing.DrawnItems: the
// values 256 to 511 name a row item, whose key picture or text the shell's glyph pass draws there.
constexpr std::int16_t RowItemGlyphBase = 256;
constexpr std::size_t MostRowItems = 256;

// The cursor.
constexpr std::size_t CursorSprite = 0;
constexpr std::size_t CursorSpriteLayer = 80;
constexpr std::size_t MarkerSpriteLayer = 73;
constexpr std::int32_t CursorOffset = 12;
constexpr std::int32_t ListCursorX = 28;
constexpr std::int32_t ListCursorY = 33;
constexpr std::int32_t ListCursorYProgramA = 31;

constexpr std::int32_t RowsWindow = 3;
constexpr std::int32_t HelpWindow = 4;

std::int32_t LineRow(std::int32_t image) noexcept
{
    return FirstLineRow + LineHeight * image;
}

std::int32_t ClampToInt32(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

FVramImage MakeScratch()
{
    FVramImage image;
    image.Width = ScratchUnits;
    image.Height = LineHeight;
    image.Units.assign(static_cast<std::size_t>(ScratchUnits) * LineHeight, 0);
    return image;
}

// Lays the text out with the menu font and draws, into bit pair `plane` of the scratch, the glyphs that
// begin inside the line image; the text's width in pixels, kept to what the image shows. The layout runs
// once on a scratch of its own, whose texels are thrown away: its glyphs past the image's edge could run
// into the next row.
std::int32_t DrawLineText(FMainMenu& menu, FVramImage& scratch, std::string_view text, std::int32_t plane)
{
    FMessageWindow& layout = menu.OptionsDrawing.Layout;
    FVramImage probe = MakeScratch();
    const std::int32_t width = menu.LayoutTextLine(layout, probe, text, plane);
    if (!layout.Lines.empty())
    {
        const bool proportional = menu.TextContext.Proportional();
        for (const FTypedGlyph& glyph : layout.Lines.front().Glyphs)
        {
            const std::int32_t start = proportional ? glyph.X : 4 * std::int32_t{glyph.X};
            if (start < 0 || start >= LineImageTexels)
                continue;
            DrawGlyphToVram(menu.TextContext.Font, glyph.Code().FontValue(), scratch.Units, ScratchUnits,
                            glyph.X, plane, glyph.Order);
        }
    }
    return std::clamp(width, 0, MostTextWidth);
}

// The scratch's first 64 units of each row as line image `image`, uploaded as text lines.
void UploadLine(FMainMenu& menu, const FVramImage& scratch, std::int32_t image)
{
    FVramImage line;
    line.X = LineImageX;
    line.Y = static_cast<std::uint16_t>(LineRow(image));
    line.Width = LineImageUnits;
    line.Height = LineHeight;
    line.Units.reserve(static_cast<std::size_t>(LineImageUnits) * LineHeight);
    for (std::size_t row = 0; row < static_cast<std::size_t>(LineHeight); ++row)
    {
        const auto first = scratch.Units.begin() + static_cast<std::ptrdiff_t>(row * ScratchUnits);
        line.Units.insert(line.Units.end(), first, first + LineImageUnits);
    }
    menu.UploadImage(line, MenuImageTag::TextLines);
}

// The cell shows the text of bit pair `plane` of line image `image`, `width` pixels wide, at (x, y) of
// the screen; an empty text leaves the cell without a packet.
void PlaceTextCell(const FMainMenu& menu, FMenuTextCell& cell, std::int32_t image, std::int32_t plane,
                   std::int32_t width, std::int32_t x, std::int32_t y)
{
    cell.SyncBuffer(menu);
    FGpuPacket& packet = cell.A;
    const std::int32_t row = LineRow(image);
    packet.Code = width > 0 ? TextCode : 0;
    SetPacketColour(packet, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    packet.Texpage = LineTexturePage;
    packet.Clut = static_cast<std::uint16_t>(PlanePalette | static_cast<std::uint16_t>(plane & 1));
    FMenuQuad::SetUvRect(packet, 0, row, width, LineHeight);
    SetRectCorners(packet, x, y, width, LineHeight);
    cell.X = static_cast<std::int16_t>(LineImageX);
    cell.Y = static_cast<std::int16_t>(row);
    cell.ImageSize =
        static_cast<std::uint32_t>(LineImageUnits) | (static_cast<std::uint32_t>(LineHeight) << 16);
    cell.Plane = static_cast<std::uint8_t>(plane & 1);
    cell.Width = static_cast<std::uint8_t>(width);
    cell.CopyFrontToBack();
}

void EmptyTextCell(FMenuTextCell& cell) noexcept
{
    cell.A.Code = 0;
    cell.B.Code = 0;
    cell.Width = 0;
}

bool IsTexturedPacket(const FGpuPacket& packet) noexcept
{
    const bool polygon = packet.Code >= GpuCode::PolygonFirst && packet.Code <= GpuCode::PolygonLast;
    const bool rectangle = packet.Code >= GpuCode::RectangleFirst && packet.Code <= GpuCode::RectangleLast;
    return (polygon || rectangle) && (packet.Code & GpuCode::Textured) != 0;
}

} // namespace

std::array<std::string, 3> FillHelpPlaceholders(std::span<const std::string_view> lines,
                                                std::span<const std::string_view> texts)
{
    constexpr std::string_view placeholder = "{}";
    std::array<std::string, 3> filled;
    std::size_t next = 0;
    for (std::size_t k = 0; k < filled.size() && k < lines.size(); ++k)
    {
        const std::string_view line = lines[k];
        std::string& out = filled[k];
        std::size_t from = 0;
        while (next < texts.size())
        {
            const std::size_t at = line.find(placeholder, from);
            if (at == std::string_view::npos)
                break;
            out.append(line.substr(from, at - from));
            out.append(texts[next++]);
            from = at + placeholder.size();
        }
        out.append(line.substr(from));
    }
    return filled;
}

void FMainMenu::DrawOptionsPage()
{
    FOptionsDrawing& drawing = OptionsDrawing;
    FVramImage scratch = MakeScratch();

    const std::int32_t titleWidth = DrawLineText(*this, scratch, Options.Title, 0);
    UploadLine(*this, scratch, TitleImage);
    const std::int32_t half = titleWidth / 2;
    PlaceTextCell(*this, drawing.TitleCell, TitleImage, 0, titleWidth, TitleCentreX - half, TitleY);
    drawing.Arrows.clear();
    if (!Options.HideArrows && MenuData != nullptr)
    {
        MenuData->Sheet.DrawFrame(LeftArrowFrame, LeftArrowX - half, TitleY, 4096, drawing.Arrows);
        MenuData->Sheet.DrawFrame(RightArrowFrame, RightArrowX + titleWidth - half, TitleY, 4096,
                                  drawing.Arrows);
    }

    drawing.KeyCaps.clear();
    drawing.DrawnItems.clear();
    const std::size_t count = Options.Rows.size();
    for (std::size_t i = 0; i < OptionsVisibleRows; ++i)
    {
        const std::int64_t index = std::int64_t{Options.Top} + static_cast<std::int64_t>(i);
        if (index < 0 || static_cast<std::uint64_t>(index) >= count)
        {
            drawing.RowShown[i] = 0;
            continue;
        }
        const FSettingsRow& row = Options.Rows[static_cast<std::size_t>(index)];
        const std::int32_t y = FirstRowY + RowSpacing * static_cast<std::int32_t>(i);
        const std::int32_t image = FirstRowImage + static_cast<std::int32_t>(i);
        std::fill(scratch.Units.begin(), scratch.Units.end(), std::uint16_t{0});
        const std::int32_t rowTitleWidth = DrawLineText(*this, scratch, row.Title, 0);
        const std::int32_t valueWidth = DrawLineText(*this, scratch, row.Value, 1);
        UploadLine(*this, scratch, image);
        PlaceTextCell(*this, drawing.RowTitleCells[i], image, 0, rowTitleWidth,
                      row.Heading ? HeadingTitleX : RowTitleX, y);
        PlaceTextCell(*this, drawing.RowValueCells[i], image, 1, valueWidth, ValueRightX - valueWidth, y);
        drawing.RowShown[i] = 1;
        DrawRowItems(row, y);
    }

    if (count > OptionsVisibleRows)
    {
        const auto n = static_cast<std::int64_t>(count);
        const auto height = static_cast<std::int32_t>(std::max<std::int64_t>(MarkerScale / n, MarkerLeast));
        const std::int64_t top = std::clamp<std::int64_t>(Options.Top, 0, n - 7);
        const std::int64_t y = MarkerTop + (MarkerTrack - height) * top / (n - 7);
        DrawMarker(MarkerX, static_cast<std::int32_t>(y), height);
    }
    else
    {
        DrawMarker(MarkerX, MarkerTop, MarkerTrack);
    }
    drawing.Shown = true;
}

void FMainMenu::DrawOptionsHelp()
{
    FOptionsDrawing& drawing = OptionsDrawing;
    const std::vector<FSettingsRow>& rows = Options.Rows;
    if (Options.Row < 0 || static_cast<std::size_t>(Options.Row) >= rows.size())
    {
        // No current row: the help window stays empty.
        for (FMenuTextCell& cell : drawing.HelpCells)
            EmptyTextCell(cell);
        return;
    }
    const std::array<std::string, 3>& lines = rows[static_cast<std::size_t>(Options.Row)].Lines;
    FVramImage scratch = MakeScratch();
    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        const auto image = FirstHelpImage + static_cast<std::int32_t>(k / 2);
        const auto plane = static_cast<std::int32_t>(k % 2);
        const std::int32_t width = DrawLineText(*this, scratch, lines[k], plane);
        PlaceTextCell(*this, drawing.HelpCells[k], image, plane, width, HelpX, HelpY[k]);
        if (plane == 1 || k + 1 == lines.size())
        {
            UploadLine(*this, scratch, image);
            std::fill(scratch.Units.begin(), scratch.Units.end(), std::uint16_t{0});
        }
    }
}

void FMainMenu::DrawRowItems(const FSettingsRow& row, std::int32_t y)
{
    for (std::size_t k = 0; k < row.Items.size() && k < ItemX.size(); ++k)
    {
        const FSettingsRowItem& item = row.Items[k];
        const std::int32_t x0 = ItemX[k];
        if (const auto keys = SplitKeyCombination(item.KeyName))
        {
            const FSettingsRowItem first{item.Style, std::string(keys->first),
                                         KeyDisplayName(item.Style, keys->first)};
            // The plus between the two keys: its picture is the keyboard style's "+".
            const FSettingsRowItem plus{EGlyphStyle::Keyboard, "+", "+"};
            const FSettingsRowItem second{item.Style, std::string(keys->second),
                                          KeyDisplayName(item.Style, keys->second)};
            AddRowItem(x0 - FirstButtonOffset, y, first);
            AddRowItem(x0 - PlusOffset, y, plus);
            AddRowItem(x0, y, second);
        }
        else
        {
            AddRowItem(x0, y, item);
        }
    }
}

void FMainMenu::AddRowItem(std::int32_t x, std::int32_t y, const FSettingsRowItem& item)
{
    FOptionsDrawing& drawing = OptionsDrawing;
    // Past the names the glyph codes hold, a cap could not be told apart from a sheet picture.
    if (drawing.DrawnItems.size() >= MostRowItems)
        return;
    if (MenuData != nullptr)
    {
        const std::size_t first = drawing.KeyCaps.size();
        MenuData->Sheet.DrawFrame(KeyCapFrame, x, y, 4096, drawing.KeyCaps);
        const auto tag = static_cast<std::int16_t>(RowItemGlyphBase +
                                                   static_cast<std::int16_t>(drawing.DrawnItems.size()));
        for (std::size_t k = first; k < drawing.KeyCaps.size(); ++k)
        {
            FGpuPacket& packet = drawing.KeyCaps[k];
            if (!IsTexturedPacket(packet))
                continue;
            packet.GlyphCode = tag;
            if (item.Text.empty())
            {
                // An unbound slot: a dim, see-through cap. The raw-texture bit goes so that the grey
                // tints the texels.
                packet.Code = static_cast<std::uint8_t>((packet.Code | GpuCode::SemiTransparent) &
                                                        ~GpuCode::RawTexture);
                SetPacketColour(packet, UnboundShade, UnboundShade, UnboundShade);
            }
        }
    }
    drawing.DrawnItems.push_back(item);
}

void FMainMenu::PlaceOptionsCursor(std::int32_t bindingSlot)
{
    const std::vector<FSettingsRow>& rows = Options.Rows;
    const std::int64_t line = std::int64_t{Options.Row} - std::int64_t{Options.Top};
    const FSettingsRow* row = Options.Row >= 0 && static_cast<std::size_t>(Options.Row) < rows.size()
                                  ? &rows[static_cast<std::size_t>(Options.Row)]
                                  : nullptr;
    if (row != nullptr && !row->Items.empty())
    {
        const std::size_t slots = std::min(row->Items.size(), ItemX.size());
        const auto slot = static_cast<std::size_t>(
            std::clamp<std::int64_t>(bindingSlot, 0, static_cast<std::int64_t>(slots) - 1));
        const bool combination = SplitKeyCombination(row->Items[slot].KeyName).has_value();
        const std::int32_t x = ItemX[slot] - (combination ? FirstButtonOffset : 0) - CursorOffset;
        StepAnimatedSpriteAt(x, ClampToInt32(line * RowSpacing + ListCursorY), CursorSprite);
        return;
    }
    const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
    const std::int32_t offset = programA ? ListCursorYProgramA : ListCursorY;
    StepAnimatedSpriteAt(ListCursorX, ClampToInt32(line * RowSpacing + offset), CursorSprite);
}

void FMainMenu::SubmitOptionsPrimitives()
{
    FOptionsDrawing& drawing = OptionsDrawing;
    if (!drawing.Shown)
        return;
    // The scroll marker is the main Menu's sprite record 2, queued by SubmitMarker right after these.
    SubmitProjectedQuad(drawing.TitleCell.A, false, MenuGeneralSlot);
    QueuePrimitives(drawing.Arrows);
    QueuePrimitives(drawing.KeyCaps);
    for (std::size_t i = 0; i < OptionsVisibleRows; ++i)
    {
        if (drawing.RowShown[i] == 0)
            continue;
        SubmitProjectedQuad(drawing.RowTitleCells[i].A, false, MenuGeneralSlot);
        SubmitProjectedQuad(drawing.RowValueCells[i].A, false, MenuGeneralSlot);
    }
    for (FMenuTextCell& cell : drawing.HelpCells)
        SubmitProjectedQuad(cell.A, false, MenuGeneralSlot);
}

void FMainMenu::ResetOptions()
{
    Options = FOptionsState{};
    FOptionsDrawing& drawing = OptionsDrawing;
    drawing.Shown = false;
    drawing.Arrows.clear();
    drawing.KeyCaps.clear();
    drawing.DrawnItems.clear();
    drawing.TextRows.clear();
    drawing.TextRowsShown = false;
    HideLayer(CursorSpriteLayer + CursorSprite);
    HideLayer(MarkerSpriteLayer);
    ClearWindowText(RowsWindow);
    ClearWindowText(HelpWindow);
}

} // namespace Varnoth
