#include "core/menu/ShopMenuBase.h"

#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t TextLineRows = 13;

// The list rows: 13 rows a line from y 50; the name column at x 36, the number column at x 140.
constexpr std::int32_t RowTop = 50;
constexpr std::int32_t RowStep = 13;
constexpr std::int32_t RowNameX = 36;
constexpr std::int32_t RowNumberX = 140;
// The rows' text lines: two rows share one image line of VRAM, the even row at x 384 and the odd one at
// x 408, line k at y 128 + 13 k; the cells read them from row base 128.
constexpr std::uint16_t EvenRowImageX = 384;
constexpr std::uint16_t OddRowImageX = 408;
constexpr std::int32_t RowImageFirstLine = 128;
constexpr std::uint32_t RowImageSize = 40u | (13u << 16);

// The chosen quantity: the mark, then the tens and the units digit, three pixels lower than the row's text.
constexpr std::int32_t QuantityMarkX = 180;
constexpr std::int32_t QuantityTensX = 188;
constexpr std::int32_t QuantityUnitsX = 196;
constexpr std::int32_t QuantityTop = 53;

// The list cursor's frames 347 to 351, stepped every sixth call, placed 28 pixels right of the row.
constexpr std::int32_t CursorFirstFrame = 347;
constexpr std::int32_t CursorLastStep = 4;
constexpr std::uint8_t CursorTicksPerFrame = 5;
constexpr std::int32_t CursorOffsetX = 28;

// The scroll bar: frame 263 at (12, 50), 8 pixels wide; the whole bar 100 high, the thumb of a longer
// list 60 high and moved down by up to 40.
constexpr std::int32_t ScrollBarFrame = 263;
constexpr std::int32_t ScrollBarX = 12;
constexpr std::int32_t ScrollBarY = 50;
constexpr std::int32_t ScrollBarWidth = 8;
constexpr std::int32_t ScrollBarFullHeight = 100;
constexpr std::int32_t ScrollBarThumbHeight = 60;
constexpr std::int64_t VisibleEntries = 8;

constexpr std::int32_t PortraitFirstFrame = 334;
constexpr std::int32_t PortraitY = 166;
constexpr std::int32_t PortraitRounds = 11;

constexpr std::int32_t CostDigitOffsetX = 3;
constexpr std::int32_t DigitAdvance = 8;

// The description image: 60 units by 13 rows at VRAM (320, 78).
constexpr std::uint16_t DescriptionImageX = 320;
constexpr std::uint16_t DescriptionImageY = 78;
constexpr std::int16_t DescriptionImageUnits = 60;
constexpr std::int16_t DescriptionImageRows = 13;

// The largest value five places show.
constexpr std::uint32_t LargestPrice = 99999;

// Screen coordinates are sums of table values and small offsets: wrap them as the console's 32-bit
// arithmetic did instead of overflowing.
constexpr std::int32_t Add32(std::int64_t a, std::int64_t b) noexcept
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b)));
}

constexpr std::uint8_t WidthByte(std::int32_t width) noexcept
{
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(width, 0, 255));
}

constexpr bool IsRow(std::int32_t row) noexcept
{
    return row >= 0 && row < static_cast<std::int32_t>(ShopRowCount);
}

} // namespace

FShopMenuBase::FShopMenuBase(const FMenuServices& services, const FMenuRequest& request,
                             std::int32_t messageWidth)
    : FMenuBase(services, request), MessageWidth(messageWidth)
{
    // Nothing is shown until a shop's flow draws it: every packet starts cleared and neutral.
    InitPrimitives(Screen.BoxEdgesA);
    InitPrimitives(Screen.BoxEdgesB);
    for (FShopRow& row : Screen.Rows)
    {
        InitMenuTextCells(std::span<FMenuTextCell>(&row.NameCell, 1));
        InitMenuTextCells(std::span<FMenuTextCell>(&row.PriceCell, 1));
    }
    // The sprite-quad reset of the four screen cells: both packets of each cleared and neutral.
    for (FMenuTextCell* cell : {&Screen.PartCell, &Screen.NameCell, &Screen.PriceCell, &Screen.OwnedCell})
        InitMenuTextCells(std::span<FMenuTextCell>(cell, 1));
    InitPrimitives(std::span<FGpuPacket>(&Screen.NumbersRule, 1));
    InitMenuTextCells(StartCells);
    InitMenuTextCells(MessageCells);
    for (FShopSprite* sprite : {&ListCursor, &ScrollBar})
    {
        InitPrimitives(std::span<FGpuPacket>(&sprite->Packet, 1));
        sprite->Frame = CursorLastStep;
        sprite->Ticks = 0;
        sprite->Shown = false;
    }
    InitMenuTextCells(HeaderCells);
    DescriptionImage.X = DescriptionImageX;
    DescriptionImage.Y = DescriptionImageY;
    DescriptionImage.Width = DescriptionImageUnits;
    DescriptionImage.Height = DescriptionImageRows;
    DescriptionImage.Units.assign(
        static_cast<std::size_t>(DescriptionImageUnits) * static_cast<std::size_t>(DescriptionImageRows), 0);
}

FShopMenuBase::~FShopMenuBase() = default;

// --- Per-frame queueing ----------------------------------------------------------------------------------

void FShopMenuBase::SubmitLists()
{
    if (!AnswerPointersOn)
        return;
    // A pointer is one packet: the first of its list.
    for (std::size_t k = 0; k < AnswerPointers.size(); ++k)
        if (AnswerPointerShown[k] && !AnswerPointers[k].empty())
            AppendPrimitive(MenuGeneralSlot, AnswerPointers[k].front());
}

void FShopMenuBase::SubmitLayers()
{
    constexpr std::size_t StartCellsLayer = 52;
    constexpr std::size_t HeaderCellsLayer = 12;
    for (std::size_t k = 0; k < StartCells.size(); ++k)
        if (IsLayerShown(StartCellsLayer + k))
            AppendPrimitive(MenuGeneralSlot, StartCells[k].A);
    for (std::size_t k = 0; k < HeaderCells.size(); ++k)
        if (IsLayerShown(HeaderCellsLayer + k))
            AppendPrimitive(MenuGeneralSlot, HeaderCells[k].A);
    if (MessageShown)
        for (FMenuTextCell& cell : MessageCells)
            SubmitProjectedQuad(cell.A, true, MenuGeneralSlot);
}

void FShopMenuBase::SubmitScreen()
{
    FShopScreen& screen = Screen;
    if (screen.Shown)
    {
        for (std::size_t j = 0; j < ShopMemberBoxes; ++j)
            if (screen.BoxShown[j])
            {
                AppendPrimitive(MenuGeneralSlot, screen.BoxEdgesA[j]);
                AppendPrimitive(MenuGeneralSlot, screen.BoxEdgesB[j]);
            }
        QueuePrimitives(screen.DecorFrames);
        QueuePrimitives(screen.FittedMarks);
        QueuePrimitives(screen.Portraits);
        for (FShopRow& row : screen.Rows)
            if (row.Shown)
            {
                SubmitProjectedQuad(row.NameCell.A, true, MenuGeneralSlot);
                SubmitProjectedQuad(row.PriceCell.A, true, MenuGeneralSlot);
            }
        const std::array<std::pair<FMenuTextCell*, bool>, 4> cells{
            {{&screen.PartCell, screen.PartCellShown},
             {&screen.NameCell, screen.NameCellShown},
             {&screen.PriceCell, screen.PriceCellShown},
             {&screen.OwnedCell, screen.OwnedCellShown}}};
        for (const auto& [cell, shown] : cells)
            if (shown)
                SubmitProjectedQuad(cell->A, true, MenuGeneralSlot);
        if (screen.NumbersShown)
        {
            AppendPrimitive(MenuGeneralSlot, screen.NumbersRule);
            for (const std::vector<FGpuPacket>& digits : screen.MoneyDigits)
                QueuePrimitives(digits);
            if (screen.TradeInShown)
                QueuePrimitives(screen.TradeInDigits);
        }
        for (const FShopRow& row : screen.Rows)
            QueuePrimitives(row.Marks);
        for (std::size_t j = 0; j < ShopMemberBoxes; ++j)
        {
            QueuePrimitives(screen.Differences[0][j]);
            QueuePrimitives(screen.Differences[1][j]);
        }
    }
    // A question's total and the gear shop's number stand over a hidden screen too.
    if (CostState == ShopCostState::Shown)
        QueuePrimitives(screen.CostDigits);
    if (screen.RefuelShown)
        QueuePrimitives(screen.RefuelDigits);
}

// --- Drawing helpers -------------------------------------------------------------------------------------

void FShopMenuBase::ClearScreen()
{
    FShopScreen& screen = Screen;
    screen.Shown = false;
    screen.PartCellShown = false;
    screen.NameCellShown = false;
    screen.PriceCellShown = false;
    screen.NumbersShown = false;
    // The owned count stays: the buy screen hides it itself when it ends.
    screen.DecorFrames.clear();
    screen.FittedMarks.clear();
    screen.Portraits.clear();
    screen.BoxShown.fill(false);
    for (auto& set : screen.Differences)
        for (std::vector<FGpuPacket>& list : set)
            list.clear();
    for (FShopRow& row : screen.Rows)
    {
        row.Shown = false;
        row.Marks.clear();
    }
}

void FShopMenuBase::CloseScreen(bool clearWindows, bool window5)
{
    ClearScreen();
    if (clearWindows)
    {
        CloseWindow(2);
        CloseWindow(3);
        if (window5)
            CloseWindow(5);
    }
    ScrollBar.Shown = false;
    ListCursor.Shown = false;
}

void FShopMenuBase::DrawRow(std::int32_t row, FByteSpan text, std::uint32_t number, std::uint8_t nameShading,
                            std::uint8_t numberShading)
{
    // Only the eight visible rows have cells.
    if (!IsRow(row))
        return;
    FShopRow& shopRow = Screen.Rows[static_cast<std::size_t>(row)];

    // The image is shared by every row: a shorter text must not keep glyphs of the row drawn before.
    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    shopRow.NameCell.Width = WidthByte(DrawMessageText(MiddleLayout, MiddleTextImage, text, 0));
    const std::array<std::uint16_t, 5> codes = FormatPrice(number);
    shopRow.PriceCell.Width = WidthByte(DrawCharacterCodes(MiddleLayout, MiddleTextImage, codes, 1));
    MiddleTextImage.X = row % 2 == 0 ? EvenRowImageX : OddRowImageX;
    MiddleTextImage.Y = static_cast<std::uint16_t>(RowImageFirstLine + TextLineRows * (row / 2));
    UploadImage(MiddleTextImage, MenuImageTag::TextLines);

    const std::int32_t y = RowTop + RowStep * row;
    const std::array<std::tuple<FMenuTextCell*, std::uint8_t, std::int32_t>, 2> cells{
        {{&shopRow.NameCell, nameShading, RowNameX}, {&shopRow.PriceCell, numberShading, RowNumberX}}};
    for (const auto& [cell, shading, x] : cells)
    {
        cell->X = static_cast<std::int16_t>(MiddleTextImage.X);
        cell->Y = static_cast<std::int16_t>(MiddleTextImage.Y);
        cell->ImageSize = RowImageSize;
        InitTextCellShaded(*cell, row, RowImageFirstLine, shading);
        SetRectCorners(cell->A, x, y, cell->Width, TextLineRows);
    }
    shopRow.NameCell.SyncBuffer(*this);
    shopRow.Shown = true;
}

void FShopMenuBase::DrawRowQuantity(std::int32_t row, std::int32_t markFrame, std::uint8_t quantity)
{
    if (!IsRow(row) || MenuData == nullptr)
        return;
    std::vector<FGpuPacket>& marks = Screen.Rows[static_cast<std::size_t>(row)].Marks;
    // The menu program of the other build draws its marks one pixel lower.
    const std::int32_t y = QuantityTop + RowStep * row + (MenuData->IsMenuProgramA ? 0 : 1);
    const FSpriteSheet& sheet = MenuData->Sheet;
    sheet.DrawFrame(markFrame, QuantityMarkX, y, FullScale, marks);
    // Quantities are two places: the tens digit of a larger count is still a digit.
    if (quantity >= 10)
        sheet.DrawFrame(quantity / 10 % 10, QuantityTensX, y, FullScale, marks);
    sheet.DrawFrame(quantity % 10, QuantityUnitsX, y, FullScale, marks);
}

void FShopMenuBase::PlaceListCursor(std::int32_t row)
{
    // Rows outside the list put the cursor on its nearest row.
    row = std::clamp<std::int32_t>(row, 0, static_cast<std::int32_t>(ShopRowCount) - 1);
    FShopSprite& cursor = ListCursor;
    ++cursor.Ticks;
    if (cursor.Ticks > CursorTicksPerFrame)
    {
        cursor.Ticks = 0;
        cursor.Frame = cursor.Frame <= 0 || cursor.Frame > CursorLastStep ? CursorLastStep : cursor.Frame - 1;
    }
    ScratchList.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(Add32(CursorFirstFrame, cursor.Frame), 0, 0, FullScale, ScratchList);
    if (!ScratchList.empty())
    {
        cursor.Packet = ScratchList.front();
        const FGpuPacket& packet = cursor.Packet;
        const std::int32_t x0 = packet.Vertices[0].X;
        const std::int32_t y0 = packet.Vertices[0].Y;
        SetRectCorners(cursor.Packet, x0 + CursorOffsetX, y0 + RowTop + RowStep * row,
                       packet.Vertices[1].X - x0, packet.Vertices[3].Y - y0);
    }
    cursor.Shown = true;
}

void FShopMenuBase::DrawScrollBar(std::int32_t count, std::int32_t first)
{
    std::int32_t height = ScrollBarFullHeight;
    std::int64_t offset = 0;
    if (count > VisibleEntries)
    {
        // The thumb stays on the bar whatever first entry the caller names.
        const std::int64_t last = std::int64_t{count} - VisibleEntries;
        const std::int64_t shown = std::clamp<std::int64_t>(first, 0, last);
        height = ScrollBarThumbHeight;
        offset = shown * 100 / last * 4000 / 10000;
    }
    ScratchList.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(ScrollBarFrame, ScrollBarX, ScrollBarY, FullScale, ScratchList);
    if (!ScratchList.empty())
    {
        ScrollBar.Packet = ScratchList.front();
        SetRectCorners(ScrollBar.Packet, ScrollBarX, static_cast<std::int32_t>(ScrollBarY + offset),
                       ScrollBarWidth, height);
    }
    ScrollBar.Shown = true;
}

void FShopMenuBase::DrawDecorFrames(std::span<const std::uint8_t> frames, std::span<const std::int32_t> x,
                                    std::span<const std::int32_t> y)
{
    Screen.DecorFrames.clear();
    if (MenuData == nullptr)
        return;
    // A frame without both its coordinates is not drawn.
    const std::size_t count = std::min({frames.size(), x.size(), y.size()});
    for (std::size_t i = 0; i < count; ++i)
        MenuData->Sheet.DrawFrame(frames[i], x[i], y[i], FullScale, Screen.DecorFrames);
}

void FShopMenuBase::DrawCostNumber(std::uint32_t value, std::int32_t x, std::int32_t y)
{
    SplitDigits(value);
    Screen.CostDigits.clear();
    for (std::size_t i = 0; i < Digits.size(); ++i)
    {
        const std::uint8_t digit = Digits[i];
        if (digit == 255 || MenuData == nullptr)
            continue;
        const std::int32_t digitX = Add32(x, CostDigitOffsetX + DigitAdvance * static_cast<std::int32_t>(i));
        MenuData->Sheet.DrawFrame(digit, digitX, y, FullScale, Screen.CostDigits);
    }
    CostState = ShopCostState::Drawn;
}

std::array<std::uint16_t, 5> FShopMenuBase::FormatPrice(std::uint32_t value) noexcept
{
    // Five places show at most 99,999: a larger value shows as that rather than as a glyph past the
    // digits.
    std::uint32_t rest = std::min(value, LargestPrice);
    std::array<std::uint16_t, 5> codes{};
    bool digitWritten = false;
    constexpr std::array<std::uint32_t, 4> divisors{10000, 1000, 100, 10};
    for (std::size_t k = 0; k < divisors.size(); ++k)
    {
        const std::uint32_t divisor = divisors[k];
        if (rest >= divisor || digitWritten)
        {
            codes[k] = static_cast<std::uint16_t>(PriceDigitCode + rest / divisor);
            rest %= divisor;
            digitWritten = true;
        }
        else
            codes[k] = PriceBlankCode;
    }
    codes[4] = static_cast<std::uint16_t>(PriceDigitCode + rest % 10);
    return codes;
}

FMenuTask FShopMenuBase::StartShowPortraits(std::span<const std::int32_t> x)
{
    Screen.Shown = true;
    // One member more a round: round n shows the served members below n, side by side from the first
    // position, whatever their member numbers.
    for (std::int32_t n = 1; n <= PortraitRounds; ++n)
    {
        Screen.Portraits.clear();
        std::size_t e = 0;
        for (std::int32_t i = 0; i < n; ++i)
        {
            if (!MemberAvailable[static_cast<std::size_t>(i)])
                continue;
            // Members past the positions given have no place to stand.
            if (e < x.size() && MenuData != nullptr)
                MenuData->Sheet.DrawFrame(PortraitFirstFrame + i, x[e], PortraitY, FullScale,
                                          Screen.Portraits);
            ++e;
        }
        co_await AwaitMenuFrame(*this);
    }
}

} // namespace Varnoth
