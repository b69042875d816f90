// The Enter Name menu: the character grid and its cursor, the name being built (as character indexes and
// as game text), the face and help boxes, and the writing of the finished name into its name records.

#include "core/menu/EnterNameMenu.h"

#include "core/base/ConsoleMath.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "core/text/MesFont.h"
#include "core/text/MessageTable.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

namespace
{

// The grid: 36 groups of six cells, nine groups a column of groups; the caption message numbers follow.
constexpr std::size_t GroupBytes = 6;
constexpr std::size_t GroupsPerColumn = 9;
constexpr std::size_t GridBytes = EnterNameGroups * GroupBytes;
constexpr std::size_t CaptionNumbersAt = GridBytes;
constexpr std::size_t CaptionCount = 4;
constexpr std::size_t GroupCharacters = 5;

// Layers of the caption cells 0-3.
constexpr std::size_t CaptionLayer = 52;

// Names from this number on have room for ten characters, the others for nine.
constexpr std::uint8_t FirstLongName = 11;
constexpr std::int32_t ShortNameLength = 9;
constexpr std::int32_t LongNameLength = 10;
// Name 20 shows face 10 once bit 10 of member mask A is set.
constexpr std::uint8_t ChangingFaceName = 20;
constexpr std::uint8_t ChangedFace = 10;
constexpr std::uint16_t ChangedFaceBit = 1u << 10;
// From this byte the entry table holds three record numbers for each name: name 5 reads bytes 47
// to 49, as 32 + 3 * 5 = 47.
constexpr std::size_t TargetsAt = 32;
constexpr std::uint8_t NoMember = 255;
// SetUp tests a slot byte against this before it shifts by it; the byte can be as large as 255,
// and a shift by 32 or more is undefined.
constexpr std::uint8_t SlotMemberLimit = 16;
constexpr std::uint16_t MemberBits = 0x7FF;

constexpr std::uint8_t TrimSpace = 0x10; // the game text's space
constexpr std::uint8_t TrimS = 0x4F;     // the game text's "s"
// Two fewer than a record's 20 bytes, so the last two stay zero and the longest name still ends in
// a zero.
constexpr std::size_t NameCopyBytes = 18;

constexpr std::uint8_t HelpMessage = 29;
constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t HalfScale = 2048;
constexpr std::int32_t FaceFrame = 331;
constexpr std::int32_t CircleMarkFrame = 249;
constexpr std::int32_t CrossMarkFrame = 252;
constexpr std::int32_t EndMarkFrame = 240;
constexpr std::int32_t CursorFrame = 264;
constexpr std::int32_t TextRows = 13;

// The grid's and the name's images share texture page 6 (VRAM x 384) and the font's palette (0, 465).
constexpr std::uint16_t TextPage = 6;
constexpr std::uint16_t TextPalette = 0x7440;
constexpr std::uint8_t TexturedQuadCode = 0x2D;
constexpr std::uint8_t PolylineCode = 0x48;
constexpr std::uint8_t LineCode = 0x40;
constexpr std::uint16_t GridImageX = 384;
// 32 VRAM units right of the even image. At four bits a texel that is 128 texels, the u that
// DrawGrid gives the odd groups.
constexpr std::uint16_t GridImageOddX = 416;
constexpr std::uint16_t NameImageX = 384;
// Directly below the grid's images: 36 groups, two to a row, fill 18 rows of 13 lines, and 18 * 13
// = 234.
constexpr std::uint16_t NameImageY = 234;
constexpr std::int16_t NameImageUnits = 40;

constexpr std::uint8_t CaretBlinkEnd = 60;
constexpr std::uint8_t CaretShownBelow = 30;
constexpr std::int32_t ZoomClosedDepth = 1536;
// Past the table every place reads 0, so a row without its end would let Right walk on for ever: past this
// column the cursor wraps to 0 as at a row end.
constexpr std::int32_t LastWalkColumn = 255;

// A row end is not a gap, so moving right has to test for it separately.
bool IsGap(std::uint8_t cell) noexcept
{
    return cell == NameCode::Gap || cell == NameCode::Empty;
}

// Byte `at` of the bytes, or 0 past their end.
std::uint8_t ByteOr0(std::span<const std::uint8_t> bytes, std::size_t at) noexcept
{
    return at < bytes.size() ? bytes[at] : 0;
}

// Name record t: the 20 bytes at Names + 20t of the record (header included); empty for a number past the
// name table (the character records follow it) or a record that does not lie wholly inside the state.
FMutableByteSpan NameRecordOf(FGameRecord* game, std::uint32_t t) noexcept
{
    if (game == nullptr || t >= StateLayout::NameCount)
        return {};
    const FMutableByteSpan record = game->State.Record();
    const std::uint64_t offset = StateLayout::Names + std::uint64_t{StateLayout::NameBytes} * t;
    if (offset + StateLayout::NameBytes > record.size())
        return {};
    return record.subspan(static_cast<std::size_t>(offset), StateLayout::NameBytes);
}

// The lines are pure green. The count must match the number of points later set: three for each
// half of the grid cursor, two for the caret.
void SetLine(FGpuPacket& packet, std::uint8_t code, std::uint8_t polylineCount, std::uint8_t green) noexcept
{
    packet.Code = code;
    packet.PolylineCount = polylineCount;
    SetPacketColour(packet, 0, green, 0);
}

void SetPoint(FGpuPacket& packet, std::size_t k, std::int32_t x, std::int32_t y) noexcept
{
    packet.Vertices[k].X = Wrap16(x);
    packet.Vertices[k].Y = Wrap16(y);
}

// A textured quad of the text page: texels (u0, v0) to (u1, v1) on the screen rectangle (x0, y0) to
// (x1, y1); its 3-D corners match the rectangle.
void SetTextQuad(FGpuPacket& packet, std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1,
                 std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) noexcept
{
    packet.Code = TexturedQuadCode;
    SetPacketColour(packet, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    packet.Texpage = TextPage;
    packet.Clut = TextPalette;
    FMenuQuad::SetUvRect(packet, u0, v0, u1 - u0, v1 - v0);
    SetScreenRect(packet, x0, y0, x1 - x0, y1 - y0);
    SetRectCorners(packet, x0, y0, x1 - x0, y1 - y0);
}

// The cell on the screen from (x, y), its width wide and one text line high, in both buffers.
void PlaceCell(FMenuTextCell& cell, std::int32_t x, std::int32_t y) noexcept
{
    for (FGpuPacket* packet : {&cell.A, &cell.B})
    {
        SetScreenRect(*packet, x, y, cell.Width, TextRows);
        SetRectCorners(*packet, x, y, cell.Width, TextRows);
    }
}

} // namespace

// Only prepares the packets and cells. Their places and contents come later, from RunMain and the
// steps it awaits, so the Shown flags start false.
FEnterNameMenu::FEnterNameMenu(const FMenuServices& services, const FMenuRequest& request)
    : FMenuBase(services, request)
{
    InitPrimitives(std::span<FGpuPacket>(&FaceQuad, 1));
    InitPrimitives(std::span<FGpuPacket>(&NameQuad, 1));
    InitPrimitives(GridCursorLines);
    InitPrimitives(std::span<FGpuPacket>(&CaretLine, 1));
    InitPrimitives(GridCells);
    InitMenuTextCells(HelpCells);
    InitMenuTextCells(CaptionCells);
}

FEnterNameMenu::~FEnterNameMenu() = default;

FMenuTask FEnterNameMenu::Start()
{
    return RunMain();
}

void FEnterNameMenu::Tick()
{
    RunFrameStep(EnterNameInputMasks(), true, false);
}

void FEnterNameMenu::DrawScreen()
{
    // The cursor, the captions and the help have flags of their own, tested ahead of ScreenShown,
    // because the help already shows while RunSetUpScreen waits to build the rest.
    if (CursorShown)
        QueuePrimitives(CursorSprite);
    for (std::size_t k = 0; k < CaptionCells.size(); ++k)
        if (IsLayerShown(CaptionLayer + k))
            AppendPrimitive(MenuGeneralSlot, CaptionCells[k].A);
    if (HelpShown)
        for (FMenuTextCell& cell : HelpCells)
            SubmitProjectedQuad(cell.A, false, MenuGeneralSlot);
    if (!ScreenShown)
        return;
    if (FaceShown)
    {
        SubmitProjectedQuad(FaceQuad, true, MenuGeneralSlot);
        SubmitProjectedQuad(NameQuad, true, MenuGeneralSlot);
    }
    if (!GridShown)
        return;
    // A mark's list is empty when there is no menu data, so front() needs the check. The first two
    // marks use a single packet of their frame, the third its whole list.
    for (std::size_t k = 0; k < 2; ++k)
        if (!MarkLists[k].empty())
            AppendPrimitive(MenuGeneralSlot, MarkLists[k].front());
    QueuePrimitives(MarkLists[2]);
    for (const FGpuPacket& line : GridCursorLines)
        AppendPrimitive(MenuGeneralSlot, line);

    // The caret: a line after the characters before the cursor (form A), or an underline below the place
    // the next character goes (the other form); shown for the first half of its blink.
    if (MenuData != nullptr && MenuData->IsMenuProgramA)
    {
        // One pixel left of the name's quad, which starts at 80. With a fixed-width font, three
        // characters of width class 2 put the caret at 79 + 3 * 4 * 2 = 103.
        std::int64_t x = 79;
        const auto before = static_cast<std::size_t>(
            std::clamp<std::int32_t>(CursorPos, 0, static_cast<std::int32_t>(NameTextBytes)));
        // A fixed-width font gives its advances in units of four pixels, a proportional one in pixels.
        if (Services.Font != nullptr)
        {
            const std::int64_t unit = Services.Font->IsProportional() ? 1 : 4;
            // The width lookup is given the text byte in the high half of a 16-bit code.
            for (std::size_t i = 0; i < before; ++i)
                x += unit * Services.Font->GlyphWidthClass(static_cast<std::uint16_t>(NameText[i] << 8));
        }
        SetPoint(CaretLine, 0, static_cast<std::int32_t>(x), 182);
        SetPoint(CaretLine, 1, static_cast<std::int32_t>(x), 193);
    }
    else
    {
        // Each place is 8 pixels wide: position 3 gives a line from 104 to 112.
        const std::int64_t x = 80 + std::int64_t{8} * CursorPos;
        SetPoint(CaretLine, 0, static_cast<std::int32_t>(Wrap16(x)), 198);
        SetPoint(CaretLine, 1, static_cast<std::int32_t>(Wrap16(x + 8)), 198);
    }
    if (BlinkCounter < CaretShownBelow)
        AppendPrimitive(MenuGeneralSlot, CaretLine);
    // The counter runs from 0 to 60, so a blink takes 61 draws, with the caret in the first 30. It
    // stands still while the grid is hidden, since the returns above come first.
    BlinkCounter = BlinkCounter >= CaretBlinkEnd ? 0 : static_cast<std::uint8_t>(BlinkCounter + 1);

    for (const FGpuPacket& cell : GridCells)
        AppendPrimitive(MenuGeneralSlot, cell);
}

// Collects what the menu needs for the name numbered ArgumentA: face slots, length limit, target
// records and grid bytes. The named one's face replaces the party member in slot 0, so the face
// images are loaded only after that.
void FEnterNameMenu::SetUp()
{
    for (std::size_t k = 0; k < 3; ++k)
        SlotMember(k) = NoMember;
    std::uint16_t maskA = 0;
    if (Services.GameState != nullptr)
    {
        const FGameState& state = Services.GameState->State;
        maskA = GetMemberMaskA(state);
        // A party member keeps a slot only when its bit is set in both masks and lies in bits 0 to
        // 10. Without a game state the slots stay at NoMember and mask A stays 0.
        const std::uint16_t present = maskA & GetMemberMaskB(state) & MemberBits;
        const std::array<std::uint8_t, 3> slots = GetPartySlots(state);
        for (std::size_t k = 0; k < slots.size(); ++k)
            if (slots[k] < SlotMemberLimit && (present & (1u << slots[k])) != 0)
                SlotMember(k) = slots[k];
    }

    SubmitBackdrop();

    const std::uint8_t n = ArgumentA;
    MaxLength = n < FirstLongName ? ShortNameLength : LongNameLength;
    const FByteSpan entries = MenuData != nullptr ? FByteSpan(MenuData->NameEntryTable) : FByteSpan{};
    std::uint8_t face = n;
    if (n >= FirstLongName)
    {
        // The start of the entry table holds one face byte for each name from 11 on: name 11 reads
        // byte 0 and name 20 byte 9. A name beyond the table gets no face.
        const std::size_t at = std::size_t{n} - FirstLongName;
        face = at < entries.size() ? entries[at] : NoMember;
    }
    // Has to follow the table lookup, whose face for this name it overrides.
    if (n == ChangingFaceName && (maskA & ChangedFaceBit) != 0)
        face = ChangedFace;
    SlotMember(0) = face;
    for (std::size_t k = 0; k < NameTargets.size(); ++k)
        NameTargets[k] = ByteOr0(entries, TargetsAt + 3 * std::size_t{n} + k);

    for (std::size_t k = 0; k < 3; ++k)
        if (SlotMember(k) != NoMember)
            LoadFaceImage(static_cast<std::uint32_t>(k), SlotMember(k));

    // RunMain reads the caption numbers from these bytes, and confirming on a gap writes to them,
    // so they must be in place before the grid is drawn or walked.
    GridTable = MenuData != nullptr ? MenuData->EnterNameTable : FBytes{};
}

// Returns a reference because Confirm may change the cell. A place outside the table yields
// OutsideCell, set to 0 on each such call so that an earlier write never shows. That 0 is no gap,
// end or row end, so it reads as an ordinary character.
std::uint8_t& FEnterNameMenu::GridCell(std::int32_t row, std::int32_t column) noexcept
{
    // Only the 216 cell bytes are places; the caption numbers after them are not.
    if (row >= 0 && column >= 0)
    {
        // The table runs down one column of groups before it starts the next, 54 bytes each. Row
        // 2, column 8 gives 2 + 12 + 54 = byte 68, the third cell of group 11, which DrawGrid
        // draws in the second column of groups, third row.
        const std::uint64_t at = std::uint64_t(column % 6) + 6 * std::uint64_t(row) +
                                 GroupsPerColumn * GroupBytes * std::uint64_t(column / 6);
        if (at < GridBytes && at < GridTable.size())
            return GridTable[static_cast<std::size_t>(at)];
    }
    OutsideCell = 0;
    return OutsideCell;
}

// Reverse lookup from a text byte to its character index, by linear search; the lowest matching
// index wins. RunEnterName uses it to turn a stored name back into editable codes.
std::uint16_t FEnterNameMenu::CharacterIndexOf(std::uint8_t b) const noexcept
{
    const FMessageTableSet* tables = Services.MessageTables;
    if (tables == nullptr)
        return NameCode::Blank;
    // The counter is wider than the 16-bit index because it has to pass the largest one for the
    // loop to end.
    for (std::int32_t i = 0; i <= std::numeric_limits<std::uint16_t>::max(); ++i)
    {
        const FByteSpan entry = tables->GetNameEntry(i);
        // An entry of any other length than two bytes marks the end of the table.
        if (entry.size() != 2)
            return NameCode::Blank;
        if (entry[1] == b)
            return static_cast<std::uint16_t>(i);
    }
    return NameCode::Blank;
}

// NameCodes is what the player edits, and NameText is derived from it for drawing and saving. Each
// edit of the codes must therefore be followed by this call, or the old text would be shown and
// written.
void FEnterNameMenu::RebuildNameText()
{
    // Without an End code all ten codes are converted, which is what happens once a tenth
    // character has replaced it.
    const auto end = std::find(NameCodes.begin(), NameCodes.end(), NameCode::End);
    FBytes glyphs;
    TextToGlyphs(std::span<const std::uint16_t>(NameCodes.begin(), end), glyphs);
    // Clearing first leaves zeros after a shorter name; WriteNames stops at the first zero and
    // form A measures its free room by one.
    NameText.fill(0);
    std::copy_n(glyphs.begin(), std::min(glyphs.size(), NameText.size()), NameText.begin());
}

// Stores NameText in up to three records, each cleared first so that nothing of a longer old name
// remains.
void FEnterNameMenu::WriteNames()
{
    // The flag decides which trailing byte is cut from the name: the space when it is set,
    // otherwise 0x4F.
    const std::uint8_t trim = Services.Fix(MenuFixFlags::NamesKeepTrailingS) != 0 ? TrimSpace : TrimS;
    for (const std::uint8_t t : NameTargets)
    {
        // A target past the name table would land in the character records: it is skipped.
        const FMutableByteSpan record = NameRecordOf(Services.GameState, t);
        if (record.empty())
            continue;
        std::fill(record.begin(), record.end(), std::uint8_t{0});
        // Index of the last byte that is not the trim byte. With trim 0x10, the text 41 42 10 10
        // leaves it at 1, so 41 42 is kept. A name made only of trim bytes keeps its first one.
        std::size_t last = 0;
        for (std::size_t i = 0; i < NameCopyBytes && NameText[i] != 0; ++i)
        {
            record[i] = NameText[i];
            if (NameText[i] != trim)
                last = i;
        }
        std::fill(record.begin() + static_cast<std::ptrdiff_t>(last + 1), record.end(), std::uint8_t{0});
    }
}

// Renders the 36 groups into video memory and sets a quad for each, then shapes the name's quad
// and the cursor lines. It takes MaxLength and GridTable from SetUp, and runs once, while the
// screen is being set up.
void FEnterNameMenu::DrawGrid()
{
    const bool formA = MenuData != nullptr && MenuData->IsMenuProgramA;
    for (std::size_t i = 0; i < EnterNameGroups; ++i)
    {
        std::array<std::uint16_t, GroupCharacters> characters{};
        // Only five of a group's six bytes are drawn; the sixth serves the cursor's movement, as a
        // gap or a row end.
        for (std::size_t k = 0; k < characters.size(); ++k)
            characters[k] = ByteOr0(GridTable, GroupBytes * i + k);
        TextToGlyphs(characters, EncodedText);
        // Each group's image is drawn afresh: a shorter group must not keep the one before.
        std::fill(SmallTextImage.Units.begin(), SmallTextImage.Units.end(), std::uint16_t{0});
        // The font mode is changed just for the grid's text and put back, so that text drawn
        // afterwards keeps its own mode.
        const std::uint8_t fontMode = Services.FontMode;
        Services.FontMode = formA ? 1 : 0;
        DrawMessageText(SmallLayout, SmallTextImage, EncodedText, 0);
        Services.FontMode = fontMode;
        const auto pairRow = static_cast<std::int32_t>(i / 2);
        SmallTextImage.X = i % 2 != 0 ? GridImageOddX : GridImageX;
        SmallTextImage.Y = static_cast<std::uint16_t>(TextRows * pairRow);
        UploadImage(SmallTextImage, MenuImageTag::TextLines);

        const std::int32_t u = 128 * static_cast<std::int32_t>(i % 2);
        const std::int32_t v = TextRows * pairRow;
        // Group 11 in form A lands at x = 69 + 48 = 117, y = 46 + 32 = 78, with its texels at u
        // 128, v 65. The step of 48 is six cells of 8 pixels, which matches PlaceGridCursor.
        const std::int32_t x = 69 + 48 * static_cast<std::int32_t>(i / GroupsPerColumn) - (formA ? 0 : 1);
        const std::int32_t y = 46 + 16 * static_cast<std::int32_t>(i % GroupsPerColumn);
        SetTextQuad(GridCells[i], u, v, u + 60, v + TextRows, x, y, x + 60, y + TextRows);
    }
    const std::int32_t width = 8 * MaxLength;
    // The width follows the length limit: 72 pixels for nine characters, 80 for ten.
    SetTextQuad(NameQuad, 0, NameImageY, width, NameImageY + TextRows, 80, 182, 80 + width, 182 + TextRows);
    for (FGpuPacket& line : GridCursorLines)
        SetLine(line, PolylineCode, 3, 255);
    SetLine(CaretLine, LineCode, 2, 128);
}

// Moves the frame and the sprite to a cell. Column 22, row 4 gives left 8 * 22 + 68 = 244 and top
// 16 * 4 + 46 = 110, the very place where RunSetUpScreen puts the end mark.
void FEnterNameMenu::PlaceGridCursor(std::int32_t column, std::int32_t row)
{
    const std::int64_t left = 8 * std::int64_t{column} + 68;
    const std::int64_t top = 16 * std::int64_t{row} + 46;
    // DrawFrame's packets go into this list, so the ones of the previous place are dropped first.
    CursorSprite.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(CursorFrame, static_cast<std::int32_t>(Wrap16(left + 4)),
                                  static_cast<std::int32_t>(Wrap16(top + 8)), HalfScale, CursorSprite);
    CursorShown = true;
    const std::int32_t x0 = Wrap16(left);
    const std::int32_t x1 = Wrap16(left + 8);
    const std::int32_t y0 = Wrap16(top);
    const std::int32_t y1 = Wrap16(top + 12);
    // The top edge then the right one; the left edge then the bottom one.
    SetPoint(GridCursorLines[0], 0, x0, y0);
    SetPoint(GridCursorLines[0], 1, x1, y0);
    SetPoint(GridCursorLines[0], 2, x1, y1);
    SetPoint(GridCursorLines[1], 0, x0, y0);
    SetPoint(GridCursorLines[1], 1, x0, y1);
    SetPoint(GridCursorLines[1], 2, x1, y1);
}

// Renders NameText and uploads it to the place that NameQuad shows. The quad itself does not
// change, so an edit needs only this call.
void FEnterNameMenu::DrawNameText()
{
    std::fill(WideTextImage.Units.begin(), WideTextImage.Units.end(), std::uint16_t{0});
    DrawMessageText(WideLayout, WideTextImage, NameText, 0);
    // The name's image is the left 40 units of each row of the wide image.
    FVramImage image;
    image.X = NameImageX;
    image.Y = NameImageY;
    image.Width = NameImageUnits;
    image.Height = static_cast<std::int16_t>(TextRows);
    // Always a full 40 by 13 units, zero where the wide image has no data, so the upload covers
    // all of the name drawn before.
    image.Units.assign(static_cast<std::size_t>(NameImageUnits) * TextRows, 0);
    const auto stride = static_cast<std::size_t>(std::max<std::int16_t>(WideTextImage.Width, 0));
    const std::size_t columns = std::min<std::size_t>(stride, static_cast<std::size_t>(NameImageUnits));
    for (std::size_t row = 0; row < static_cast<std::size_t>(TextRows); ++row)
        for (std::size_t column = 0; column < columns; ++column)
        {
            const std::size_t from = row * stride + column;
            if (from < WideTextImage.Units.size())
                image.Units[row * static_cast<std::size_t>(NameImageUnits) + column] =
                    WideTextImage.Units[from];
        }
    UploadImage(image, MenuImageTag::TextLines);
}

// The menu from start to end. SetUp comes first because the captions and every later step read
// what it loads.
FMenuTask FEnterNameMenu::RunMain()
{
    SetUp();
    BufferIndex = 0;

    if (MenuData != nullptr)
    {
        FVramImage colours;
        colours.X = 0;
        colours.Y = 465;
        colours.Width = 32;
        colours.Height = 1;
        colours.Units.assign(MenuData->FontColours.begin(), MenuData->FontColours.end());
        UploadImage(colours, MenuImageTag::TextLines);
    }
    std::array<std::uint8_t, CaptionCount> captions{};
    for (std::size_t k = 0; k < captions.size(); ++k)
        captions[k] = ByteOr0(GridTable, CaptionNumbersAt + k);
    DrawString(CaptionCells, captions, 0);

    FVramImage palette;
    palette.X = 0;
    palette.Y = 448;
    palette.Width = 16;
    palette.Height = 1;
    palette.Units.assign(16, 0);
    // Colour 1 is white in 15-bit form; the other fifteen entries are zero.
    palette.Units[1] = 0x7FFF;
    UploadImage(palette, MenuImageTag::TextLines);

    InitFadeQuads();
    DrawingOn = true;
    SoundOn = true;

    co_await RunEnterName();
    co_await RunMenuClosing(*this);
}

// Runs the editing from the opening zoom to the closed window. Confirming is the only way out of
// the loop, so the name is always written before the screen closes.
FMenuTask FEnterNameMenu::RunEnterName()
{
    const bool formA = MenuData != nullptr && MenuData->IsMenuProgramA;
    // A name number past the name table reads as an empty name.
    const FMutableByteSpan record = NameRecordOf(Services.GameState, ArgumentA);
    NameText.fill(0);
    if (formA)
    {
        // Form A edits the stored name: its first ten bytes become the text, and each is turned
        // back into a code so that both arrays agree.
        std::copy_n(record.begin(), std::min<std::size_t>(record.size(), NameCodeCount), NameText.begin());
        for (std::size_t i = 0; i < NameCodeCount; ++i)
            NameCodes[i] = CharacterIndexOf(NameText[i]);
    }
    else
    {
        // The other form starts from blank codes but shows the stored text until the first edit
        // rebuilds it. As the first code is Blank, not Empty, confirming at once is allowed and
        // writes the text shown.
        NameCodes.fill(NameCode::Blank);
        NameCodes[NameCodeCount - 1] = NameCode::End;
        std::copy_n(record.begin(), std::min(record.size(), NameText.size()), NameText.begin());
    }

    co_await RunSetUpScreen();
    DrawNameText();
    StartOpeningZoom();
    while (ZoomState != 0)
        co_await AwaitMenuFrame(*this);
    OpenWindow(2, 56, 38, 208, 96, true, false, static_cast<std::int32_t>(MenuGeneralSlot), false);
    while (!IsWindowOpen(2))
        co_await AwaitMenuFrame(*this);

    GridShown = true;
    ShowLayer(CaptionLayer);
    ShowLayer(CaptionLayer + 3);
    // The cursor starts on the last column and row, at the end mark.
    std::int32_t column = EnterNameLastColumn;
    std::int32_t row = EnterNameLastRow;
    // No start position has these values, so the first pass always places the cursor.
    std::int32_t drawnColumn = 255;
    std::int32_t drawnRow = 255;
    bool nameChanged = false;
    bool running = true;
    while (running)
    {
        // Changes are drawn before the wait, so the next frame shows them; the input is read after
        // it.
        if (column != drawnColumn || row != drawnRow)
        {
            PlaceGridCursor(column, row);
            drawnColumn = column;
            drawnRow = row;
        }
        if (nameChanged)
        {
            DrawNameText();
            nameChanged = false;
        }
        co_await AwaitMenuFrame(*this);

        // An empty name (its first place empty) cannot be confirmed.
        const auto confirm = [this, &running] { running = NameCodes[0] == NameCode::Empty; };
        switch (InputCode)
        {
        case MenuInput::Right:
        {
            const std::int32_t c = column + 1;
            // Steps over one gap only: with a gap in column 5, Right goes from column 4 to 6. A
            // row end sends the cursor to column 0.
            const std::uint8_t cell = GridCell(row, c);
            const std::int32_t next = IsGap(cell) ? column + 2 : c;
            column = cell == NameCode::RowEnd || next > LastWalkColumn ? 0 : next;
            break;
        }
        case MenuInput::Left:
        {
            // From column 0 the cursor goes to the last column without a gap test; elsewhere one
            // gap is stepped over.
            std::int32_t c = column - 1;
            if (c < 0)
                c = EnterNameLastColumn;
            else if (IsGap(GridCell(row, c)))
                c = column - 2;
            column = c;
            break;
        }
        case MenuInput::Down:
        {
            const bool wraps = row + 1 > EnterNameLastRow;
            const std::int32_t r = wraps ? 0 : row + 1;
            const std::int32_t from = row;
            row = r;
            // The two gap codes differ here: Gap sends the cursor back to row 0, while Empty is
            // stepped over. From row 1, an Empty cell in row 2 leads to row 3.
            const std::uint8_t cell = GridCell(r, column);
            if (cell == NameCode::Gap)
                row = 0;
            else if (cell == NameCode::Empty)
                row = wraps ? 1 : from + 2;
            break;
        }
        case MenuInput::Up:
        {
            const bool wraps = row - 1 < 0;
            const std::int32_t r = wraps ? EnterNameLastRow : row - 1;
            // The row beyond, taken when the next one up is a gap: from row 0 that is row 3, in
            // place of row 4.
            const std::int32_t alternative = wraps ? EnterNameLastRow - 1 : row - 2;
            row = r;
            if (IsGap(GridCell(r, column)))
                row = alternative;
            break;
        }
        case MenuInput::Confirm:
        {
            std::uint8_t& cell = GridCell(row, column);
            if (cell == NameCode::End)
            {
                confirm();
                break;
            }
            // Form A has room while its tenth text byte is free and the cursor lies inside the ten codes.
            const bool room = formA ? NameText[NameCodeCount - 1] == 0 && CursorPos >= 0 &&
                                          CursorPos < static_cast<std::int32_t>(NameCodeCount)
                                    : CursorPos >= 0 && CursorPos < MaxLength &&
                                          CursorPos < static_cast<std::int32_t>(NameCodeCount);
            if (!room)
            {
                PlaySound(MenuSound::Refused);
                break;
            }
            // A gap that is confirmed turns into a character. The changed byte stays in GridTable,
            // so later moves no longer skip the cell.
            if (IsGap(cell))
                cell = NameCode::FilledGap;
            const auto at = static_cast<std::size_t>(CursorPos);
            // Form A inserts: with the cursor at 2, codes 2 to 8 move to 3 to 9 and the tenth
            // drops out. Copying backward keeps the overlapping codes intact. The other form
            // overwrites the place.
            if (formA)
                std::copy_backward(NameCodes.begin() + static_cast<std::ptrdiff_t>(at), NameCodes.end() - 1,
                                   NameCodes.end());
            NameCodes[at] = cell;
            RebuildNameText();
            nameChanged = true;
            ++CursorPos;
            PlaySound(MenuSound::Confirm);
            break;
        }
        case MenuInput::Back:
            if (!formA)
            {
                // The other form steps back and empties that place. At position 0 it empties the
                // first code, after which the name cannot be confirmed.
                if (CursorPos > 0)
                    --CursorPos;
                if (CursorPos >= 0 && CursorPos < static_cast<std::int32_t>(NameCodeCount))
                    NameCodes[static_cast<std::size_t>(CursorPos)] = NameCode::Empty;
            }
            else if (CursorPos >= 0 && CursorPos < static_cast<std::int32_t>(NameCodeCount))
            {
                // Form A deletes the code at the caret, not the one before it: the rest moves one
                // place left and the caret stays.
                std::copy(NameCodes.begin() + CursorPos + 1, NameCodes.end(), NameCodes.begin() + CursorPos);
                NameCodes[NameCodeCount - 1] = NameCode::Empty;
            }
            nameChanged = true;
            RebuildNameText();
            break;
        case MenuInput::R1:
        {
            std::int32_t step = 1;
            // In form A the caret stops at the first zero byte, so it cannot move past the end of
            // the text.
            if (formA)
                step = CursorPos >= 0 && CursorPos < static_cast<std::int32_t>(NameTextBytes) &&
                               NameText[static_cast<std::size_t>(CursorPos)] != 0
                           ? 1
                           : 0;
            CursorPos = std::min(CursorPos + step, MaxLength);
            break;
        }
        case MenuInput::L1:
            CursorPos = std::max(CursorPos - 1, 0);
            break;
        case MenuInput::Start:
            confirm();
            break;
        default:
            break;
        }
    }

    // The cursor and captions go first, then the grid, then its window, so no contents are left
    // drawn without their window.
    WriteNames();
    HideLayer(CaptionLayer);
    HideLayer(CaptionLayer + 3);
    CursorShown = false;
    co_await AwaitMenuFrame(*this);
    GridShown = false;
    CloseWindow(2);
    StartClosingZoom();
    while (ZoomCamera.Translation[2] < ZoomClosedDepth)
        co_await AwaitMenuFrame(*this);
    ScreenShown = false;
    // The help is hidden a frame before its window closes.
    co_await RunHideHelp();
    CloseWindow(3);
}

FMenuTask FEnterNameMenu::RunSetUpScreen()
{
    OpenWindow(3, 16, 154, 192, 60, true, true, static_cast<std::int32_t>(MenuGeneralSlot), false);
    co_await RunHelpMessage(HelpMessage);

    ScratchList.clear();
    // The frame is drawn at the origin only to learn its offset and size from the corners; the
    // quad is then moved by 24 and 158. Without menu data the list is empty and FaceQuad stays as
    // it was.
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(FaceFrame, 0, 0, FullScale, ScratchList);
    if (!ScratchList.empty())
    {
        FaceQuad = ScratchList.front();
        const FGpuPacket& part = ScratchList.front();
        const std::int32_t x = part.Vertices[0].X;
        const std::int32_t y = part.Vertices[0].Y;
        const std::int32_t width = part.Vertices[1].X - x;
        const std::int32_t height = part.Vertices[2].Y - y;
        SetScreenRect(FaceQuad, x + 24, y + 158, width, height);
        SetRectCorners(FaceQuad, x + 24, y + 158, width, height);
    }

    constexpr std::array<std::array<std::int32_t, 3>, 3> marks{
        {{CircleMarkFrame, 232, 182}, {CrossMarkFrame, 224, 198}, {EndMarkFrame, 244, 110}}};
    for (std::size_t k = 0; k < marks.size(); ++k)
    {
        MarkLists[k].clear();
        if (MenuData != nullptr)
            MenuData->Sheet.DrawFrame(marks[k][0], marks[k][1], marks[k][2], FullScale, MarkLists[k]);
    }

    // Only captions 0 and 3 get a place, and theirs are the two layers that RunEnterName shows.
    PlaceCell(CaptionCells[0], 248, 182);
    PlaceCell(CaptionCells[3], 240, 198);

    DrawGrid();
    // Set last, when every quad is ready, since DrawScreen starts using them as soon as the flags
    // are on.
    FaceShown = true;
    ScreenShown = true;
}

FMenuTask FEnterNameMenu::RunHelpMessage(std::uint8_t message)
{
    // The cells must be filled before the flag lets DrawScreen submit them.
    DrawTwoColumnList(HelpCells, message, 72, 160);
    HelpShown = true;
    co_await AwaitMenuFrame(*this);
    co_await AwaitMenuFrame(*this);
}

FMenuTask FEnterNameMenu::RunHideHelp()
{
    HelpShown = false;
    co_await AwaitMenuFrame(*this);
}

} // namespace Varnoth
