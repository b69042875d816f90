// The main Menu's shared drawing: the marker cursors, the three party rows of the member lists, name
// strips, pairs of text cells, and the shading of lists.

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

namespace
{

// Builds the menu's row graphics as ready packets in member lists, which are queued in a separate
// step. DrawPartyRows rebuilds the three rows through DrawPartyRow and turns their layer on;
// SubmitPartyRows then queues the rows marked as drawn while that layer is shown. DrawPartyRows
// also moves the cursor packets that SetUpCursors and PlaceCursor made, so the cursors have to be
// placed first. The remaining methods fill or recolour packets and text cells that the caller
// owns. Without menu data no sheet frames are drawn, and without a game record the numbers read 0.
constexpr std::int32_t Scale = 4096;
constexpr std::int32_t CursorFrame = 264;
constexpr std::int32_t CursorScale = 2048; // the cursors are drawn at half size
constexpr std::size_t MarkerCursorLayer = 47;
constexpr std::size_t PartyRowsLayer = 70;
constexpr std::int32_t RowSpacing = 56;
constexpr std::int32_t PanelFrameFirst = 331;
constexpr std::int32_t NoFrame = 0xFFFF;
constexpr std::uint8_t NameQuadCode = 0x2C; // textured four-point polygon, modulated
constexpr std::uint16_t NameTexpage = 6;
constexpr std::uint16_t NamePalette = 0x7440;
constexpr std::int32_t CharacterNameWidth = 72;
constexpr std::int32_t GearNameWidth = 96;
constexpr std::int32_t NameHeight = 13;
constexpr std::int32_t CharacterNameCentre = 36;
constexpr std::int32_t GearNameCentre = 48;
constexpr std::size_t GearStrips = 3; // name strip entries 3-5 are the gears' of slots 0-2
constexpr std::int32_t TextPairFirstRow = 128;
constexpr std::int32_t TextPairRowHeight = 13;
constexpr std::int32_t VramRows = 512;
constexpr std::uint16_t TextPageX = 384; // texture page 6
// The row-cursor quads DrawPartyRows sets: 16 x 16 at x 144, one per row.
constexpr std::int32_t RowCursorLeft = 144;
constexpr std::int32_t RowCursorSize = 16;
constexpr std::array<std::int32_t, 3> RowCursorTops{48, 104, 160};
// Decoration entries drawn a second time, over the rest of the row.
constexpr std::size_t OverlayFirst = 9;
// Both ends are included, so five packets, 9 to 13, are repeated. They are positions in the packet
// list, not in the layout's frame table: a skipped table entry moves the later packets down.
constexpr std::size_t OverlayLast = 13;

// Name and text quads are modulated by their vertex colours, so they need the neutral shade to
// show the texture's own colours.
void SetNeutral(FGpuPacket& packet) noexcept
{
    for (FGpuVertex& vertex : packet.Vertices)
        vertex.Red = vertex.Green = vertex.Blue = MenuNeutralShade;
}

// The little-endian field of `size` bytes at `field` of record N of the table at `table`; 0 outside the
// game record.
std::uint32_t RecordField(const FGameRecord* record, std::uint32_t table, std::uint32_t n,
                          std::uint32_t field, std::uint32_t size) noexcept
{
    if (record == nullptr)
        return 0;
    const FByteSpan bytes = record->State.Record();
    // The sum is made in 64 bits so that a large n cannot wrap round to an offset that passes the
    // range test below.
    const std::uint64_t at =
        std::uint64_t{table} + std::uint64_t{StateLayout::CharacterRecordBytes} * n + field;
    if (at + size > bytes.size())
        return 0;
    std::uint32_t value = 0;
    // The lowest byte comes first: bytes 34 12 (hex) give 0x1234. A size above 4 would not fit the
    // result.
    for (std::uint32_t k = 0; k < size; ++k)
        value |= std::uint32_t{bytes[static_cast<std::size_t>(at + k)]} << (8 * k);
    return value;
}

} // namespace

// Kind 0 places all the cursors and shows their layer; kind 2 places them but leaves the layer
// hidden; kind 3 places just the first, at the origin. Any other kind only hides the layer and
// leaves the lists as they were.
void FMainMenu::SetUpCursors(std::int32_t kind)
{
    HideLayer(MarkerCursorLayer);
    if (kind == 0)
    {
        ShowLayer(MarkerCursorLayer);
        SaveLoadScreen.CursorFlag = 1;
    }
    if (kind == 0 || kind == 2)
    {
        for (std::size_t k = 0; k < MarkerLists.size(); ++k)
            PlaceCursor(k, Layout.RowCursorX[k], Layout.RowCursorY[k]);
    }
    else if (kind == 3)
    {
        PlaceCursor(0, 0, 0);
    }
}

void FMainMenu::PlaceCursor(std::size_t list, std::int32_t x, std::int32_t y)
{
    if (list >= MarkerLists.size())
        return;
    // DrawFrame appends, so the old cursor must go first. With no menu data the list stays empty,
    // which DrawPartyRows checks before it touches the first packet.
    MarkerLists[list].clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(CursorFrame, x, y, CursorScale, MarkerLists[list]);
}

// Kind 2 draws the gear rows, any other kind the character rows. A row's place follows its slot,
// so an empty slot leaves a gap and later rows do not move up.
void FMainMenu::DrawPartyRows(std::int32_t kind)
{
    const bool gear = kind == 2;
    for (std::size_t i = 0; i < PartyRows.size(); ++i)
    {
        FPartyRow& row = PartyRows[i];
        row.Decorations.clear();
        InitPrimitives(std::span<FGpuPacket>(&row.FramePacket, 1));
        InitPrimitives(std::span<FGpuPacket>(&row.NamePacket, 1));
        for (std::vector<FGpuPacket>& number : row.Numbers)
            number.clear();
        // Cleared before the slot is tested, so that a slot that has become empty does not go on
        // showing its former member.
        row.Drawn = 0;
        const std::uint8_t member = SlotMember(i);
        if (member == 255 || (gear && GetCharacterGear(member) == MenuNoGear))
            continue;
        DrawPartyRow(row, member, static_cast<std::int32_t>(i), gear);
    }
    ShowLayer(PartyRowsLayer);
    // Overrides the position and size PlaceCursor gave the first packet. Calling PlaceCursor
    // afterwards would undo this.
    for (std::size_t k = 0; k < RowCursorTops.size(); ++k)
        if (!MarkerLists[k].empty())
            SetScreenRect(MarkerLists[k].front(), RowCursorLeft, RowCursorTops[k], RowCursorSize,
                          RowCursorSize);
}

void FMainMenu::DrawPartyRow(FPartyRow& row, std::uint8_t member, std::int32_t index, bool gear)
{
    if (index < 0 || index >= static_cast<std::int32_t>(PartyRows.size()))
        return;
    const FPartyRowLayout& layout = Layout.RowLayouts[gear ? 1 : 0];
    // Layout positions are those of row 0; the other rows lie 56 and 112 pixels lower.
    const std::int32_t y0 = RowSpacing * index;
    const FSpriteSheet* sheet = MenuData != nullptr ? &MenuData->Sheet : nullptr;

    row.Decorations.clear();
    if (sheet != nullptr)
        for (std::size_t k = 0; k < layout.Frames.size(); ++k)
        {
            // Only the low 16 bits are compared, so an entry held as 65535 or as -1 counts as no
            // frame.
            if ((layout.Frames[k] & NoFrame) == NoFrame)
                continue;
            sheet->DrawFrame(layout.Frames[k], layout.FrameX[k], Add32(y0, layout.FrameY[k]), Scale,
                             row.Decorations);
        }

    ScratchList.clear();
    if (sheet != nullptr)
        sheet->DrawFrame(PanelFrameFirst + index, layout.Panel[0], Add32(layout.Panel[1], y0), Scale,
                         ScratchList);
    // Only the frame's first packet is kept. If nothing was drawn, the packet stays as
    // DrawPartyRows initialised it.
    if (!ScratchList.empty())
        row.FramePacket = ScratchList.front();

    const std::uint8_t gearNumber = GetCharacterGear(member);
    FGpuPacket& name = row.NamePacket;
    name.Code = NameQuadCode;
    name.Texpage = NameTexpage;
    // The low bit picks one of two neighbouring palettes, and the gear rule is the reverse of the
    // character rule: member 5 gets 0x7441, gear 5 gets 0x7440.
    name.Clut = static_cast<std::uint16_t>(NamePalette + (gear ? 1u - (gearNumber & 1u) : member & 1u));
    SetNeutral(name);
    SetScreenRect(name, layout.Name[0], Add32(layout.Name[1], y0), gear ? GearNameWidth : CharacterNameWidth,
                  NameHeight);
    const std::size_t strip = (gear ? GearStrips : 0) + static_cast<std::size_t>(index);
    // Strip x counts 16-bit video memory units, each holding four 4-bit texels, hence the factor
    // 4. The gear name of slot 1 is strip 4.
    FMenuQuad::SetUvRect(name,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(Layout.NameStripX[strip]) * 4u),
                         Layout.NameStripY[strip], gear ? GearNameWidth : CharacterNameWidth, NameHeight);

    const FGameRecord* record = Services.GameState;
    const auto number =
        [&](std::size_t k, std::uint32_t value, std::int32_t first, std::int32_t count, bool packed)
    {
        DrawNumber(row.Numbers[k], value, first, count, layout.Numbers[k][0], Add32(layout.Numbers[k][1], y0),
                   packed);
    };
    const auto word = [&](std::uint8_t w) -> std::uint32_t
    { return record == nullptr ? 0u : GetCharacterWord(record->State, member, w); };
    // This byte comes from the character's record in gear rows too.
    number(0, RecordField(record, StateLayout::CharacterRecords, member, 98, 1), 6, 3, false);
    if (!gear)
    {
        number(1, word(0), 6, 3, false);
        number(2, word(1), 6, 3, true);
        number(3, word(2), 7, 2, false);
        number(4, word(3), 7, 2, true);
    }
    else
    {
        // No gear (255) has no record: its values read 0.
        const std::int32_t n = gearNumber;
        const auto current = record == nullptr ? std::nullopt : GetGearCurrent(record->State, n);
        const auto maximum = record == nullptr ? std::nullopt : GetGearMaximum(record->State, n);
        number(1, current.value_or(0u), 4, 5, false);
        number(2, maximum.value_or(0u), 4, 5, true);
        // SubmitPartyRows queues every number list, so the two a gear row does not use must be
        // empty.
        row.Numbers[3].clear();
        row.Numbers[4].clear();
    }
    // Set last; SubmitPartyRows skips the row without it.
    row.Drawn = 1;
}

// The slot chooses whose name is shown and the index chooses where, independently. If either is
// out of range the packet is left untouched.
void FMainMenu::MakeNameQuad(FGpuPacket& packet, std::size_t slot, std::size_t index, bool gear) const
{
    if (slot >= PartyRows.size() || index >= Layout.NameTableX.size())
        return;
    const std::uint8_t member = SlotMember(slot);
    const std::uint8_t gearNumber = GetCharacterGear(member);
    packet.Code = NameQuadCode;
    packet.Texpage = NameTexpage;
    packet.Clut = static_cast<std::uint16_t>(NamePalette + (gear ? 1u - (gearNumber & 1u) : member & 1u));
    SetNeutral(packet);
    const bool firstProgram = MenuData != nullptr && MenuData->IsMenuProgramA;
    // The table's x is the middle of the name: at x 100 a character name runs from 64 to 136 and a
    // gear name from 52 to 148. Under program A a gear name starts at 64, level with a
    // character's.
    const std::int32_t centre = gear && !firstProgram ? GearNameCentre : CharacterNameCentre;
    const std::int32_t width = gear ? GearNameWidth : CharacterNameWidth;
    SetScreenRect(packet, Add32(Layout.NameTableX[index], -centre), Layout.NameTableY[index], width,
                  NameHeight);
    const std::size_t strip = (gear ? GearStrips : 0) + slot;
    FMenuQuad::SetUvRect(packet,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(Layout.NameStripX[strip]) * 4u),
                         Layout.NameStripY[strip], width, NameHeight);
}

// Both texts share one image, each in its own plane, and both cells cover the same texels. Only
// texture data is set here; the caller still has to place the cells on the screen.
void FMainMenu::LayOutTextPair(std::int32_t row, std::string_view textA, std::string_view textB,
                               FMenuTextCell& cellA, FMenuTextCell& cellB)
{
    // Rows whose glyph row would leave the video memory are not laid out.
    const std::int64_t y = std::int64_t{TextPairFirstRow} + std::int64_t{TextPairRowHeight} * row;
    // Row 28 starts at 492 and ends at 505, which fits; row 29 would end at 518. A refused row
    // leaves both cells unchanged.
    if (y < 0 || y + TextPairRowHeight > VramRows)
        return;
    FVramImage& image = SmallTextImage;
    image.X = TextPageX;
    image.Y = static_cast<std::uint16_t>(y);
    // The image is reused by other text drawing, so old glyphs must be wiped before the two lines
    // are laid out.
    image.Units.assign(static_cast<std::size_t>(image.Width > 0 ? image.Width : 0) *
                           static_cast<std::size_t>(image.Height > 0 ? image.Height : 0),
                       0);
    const std::int32_t widthA = LayoutTextLine(SmallLayout, image, textA, 0);
    const std::int32_t widthB = LayoutTextLine(SmallLayout, image, textB, 1);
    // Uploaded once, after both lines, so that the image carries both planes.
    UploadImage(image, MenuImageTag::TextLines);

    const auto makeCell = [y](FMenuTextCell& cell, std::int32_t width, std::uint8_t plane)
    {
        // The cell keeps its width in one byte: a width of 300 becomes 255 instead of wrapping to
        // 44.
        const std::int32_t clamped = width < 0 ? 0 : (width > 255 ? 255 : width);
        cell.Plane = plane;
        cell.Width = static_cast<std::uint8_t>(clamped);
        for (FGpuPacket* packet : {&cell.A, &cell.B})
        {
            packet->Code = NameQuadCode;
            packet->Texpage = NameTexpage;
            // The palette is what separates the two texts: 0x7440 goes with plane 0 and 0x7441
            // with plane 1.
            packet->Clut = static_cast<std::uint16_t>(NamePalette + plane);
            SetNeutral(*packet);
            FMenuQuad::SetUvRect(*packet, 0, static_cast<std::int32_t>(y), clamped, NameHeight);
        }
    };
    makeCell(cellA, widthA, 0);
    makeCell(cellB, widthB, 1);
}

// Starting at `first` lets a caller shade just the packets it has appended, as DrawValueBars does
// for every second label. A start past the end changes nothing.
void FMainMenu::ShadeList(std::span<FGpuPacket> list, std::size_t first, std::uint8_t value) noexcept
{
    for (std::size_t k = first; k < list.size(); ++k)
    {
        FGpuPacket& packet = list[k];
        // With the raw-texture bit set the GPU ignores vertex colours, and the shade would have no
        // effect.
        packet.Code = static_cast<std::uint8_t>(packet.Code & ~GpuCode::RawTexture);
        for (FGpuVertex& vertex : packet.Vertices)
            vertex.Red = vertex.Green = vertex.Blue = value;
    }
}

void FMainMenu::SubmitPartyRows()
{
    if (!IsLayerShown(PartyRowsLayer))
        return;
    for (const FPartyRow& row : PartyRows)
    {
        if (row.Drawn == 0)
            continue;
        AppendPrimitive(MenuGeneralSlot, row.FramePacket);
        AppendPrimitive(MenuGeneralSlot, row.NamePacket);
        QueuePrimitives(row.Decorations);
        for (const std::vector<FGpuPacket>& number : row.Numbers)
            QueuePrimitives(number);
        // Queued after the row's numbers. The size test ends the loop early when the row has fewer
        // than 14 decoration packets.
        for (std::size_t k = OverlayFirst; k <= OverlayLast && k < row.Decorations.size(); ++k)
            AppendPrimitive(MenuGeneralSlot, row.Decorations[k]);
    }
}

} // namespace Varnoth
