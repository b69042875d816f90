// The pieces of the shop screen that the Shop and the gear shop build the same way: the served members,
// the text palettes, the member boxes and the money rule, the description line and the sale line, the
// fitted marks, the compared values' changes and the owned count.

#include "core/menu/ShopMenuBase.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{

namespace
{

constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t TextLineRows = 13;

constexpr std::uint8_t NoMember = 255;
constexpr std::uint8_t LastSlotMember = 15;

// The text planes' two palettes (the menu font's colours) and the one-colour table of the text pages.
constexpr std::uint16_t FontColoursY = 465;
constexpr std::int16_t FontColourCount = 32;
constexpr std::uint16_t TextTableY = 448;
constexpr std::int16_t TextTableColours = 16;
constexpr std::uint16_t TextTableWhite = 0x7FFF;

// The member boxes: red outlines 24 by 22 from y 166, drawn as two three-point polylines.
constexpr std::uint8_t PolylineCode = 0x48;
constexpr std::uint8_t LineCode = 0x40;
constexpr std::int32_t BoxTop = 166;
constexpr std::int32_t BoxBottom = 188;
constexpr std::int32_t BoxWidth = 24;
// The rule under the middle money number: from 8 left of it to 78 right.
constexpr std::int32_t RuleLeft = 8;
constexpr std::int32_t RuleRight = 78;

// The description line: the cells read it from (0, 78); the name at (44, 18), the price at (152, 18),
// which shows plane 1 through the palette after plane 0's.
constexpr std::int32_t DescriptionV = 78;
constexpr std::int32_t NameCellX = 44;
constexpr std::int32_t PriceCellX = 152;
constexpr std::int32_t DescriptionCellY = 18;
constexpr std::uint16_t PlaneOnePalette = 0x7441;

// Members' boxes: the fitted mark (frame 14) beside the portrait, the two changes below it.
constexpr std::int32_t FittedMarkFrame = 14;
constexpr std::int32_t FittedMarkOffsetX = 14;
constexpr std::int32_t FittedMarkY = 180;
constexpr std::int32_t DifferenceFirstX = 73;
constexpr std::int32_t DifferenceStepX = 26;
constexpr std::array<std::int32_t, 2> DifferenceY{190, 198};
constexpr std::int32_t DifferenceFirstDigit = 6;
constexpr std::int32_t DifferenceDigits = 3;

// The owned count: two glyphs in the middle text image at VRAM (x, 180), read by the owned cell (cell 9
// from row base 128, plane 1 bright) at (248, 142).
constexpr std::uint16_t OwnedImageY = 180;
constexpr std::int16_t OwnedImageUnits = 40;
constexpr std::int16_t OwnedImageRows = 13;
constexpr std::int32_t OwnedCellIndex = 9;
constexpr std::int32_t OwnedCellRowBase = 128;
constexpr std::uint8_t OwnedCellShading = 0x82;
constexpr std::int32_t OwnedCellX = 248;
constexpr std::int32_t OwnedCellY = 142;

// Screen coordinates are table values plus small offsets: a vertex keeps their low 16 bits.
constexpr std::int16_t Wrap16(std::int64_t value) noexcept
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value)));
}

void SetPoint(FGpuPacket& packet, std::size_t k, std::int64_t x, std::int64_t y) noexcept
{
    packet.Vertices[k].X = Wrap16(x);
    packet.Vertices[k].Y = Wrap16(y);
}

void UploadRow(FMenuBase& menu, std::uint16_t y, std::int16_t width, std::vector<std::uint16_t> units)
{
    FVramImage image;
    image.X = 0;
    image.Y = y;
    image.Width = width;
    image.Height = 1;
    image.Units = std::move(units);
    menu.UploadImage(image, MenuImageTag::TextLines);
}

} // namespace

void FShopMenuBase::ReadServedMembers(std::uint16_t memberBits, bool needGear)
{
    const FGameRecord* record = Services.GameState;
    std::uint16_t mask = 0;
    std::array<std::uint8_t, 3> slots{NoMember, NoMember, NoMember};
    if (record != nullptr)
    {
        mask = static_cast<std::uint16_t>(GetMemberMaskA(record->State) & GetMemberMaskB(record->State) &
                                          memberBits);
        slots = GetPartySlots(record->State);
    }
    for (std::size_t c = 0; c < MemberAvailable.size(); ++c)
        MemberAvailable[c] = (mask >> c & 1u) != 0 &&
                             (!needGear || GetCharacterGear(static_cast<std::uint32_t>(c)) != MenuNoGear);
    for (std::size_t k = 0; k < slots.size(); ++k)
    {
        const std::uint8_t member = slots[k];
        SlotMember(k) = member <= LastSlotMember && MemberAvailable[member] ? member : NoMember;
    }
    SubmitBackdrop();
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (SlotMember(k) != NoMember)
            LoadFaceImage(static_cast<std::uint32_t>(k), SlotMember(k));
}

void FShopMenuBase::UploadTextPalettes()
{
    if (MenuData != nullptr)
        UploadRow(*this, FontColoursY, FontColourCount,
                  std::vector<std::uint16_t>(MenuData->FontColours.begin(), MenuData->FontColours.end()));
    std::vector<std::uint16_t> table(static_cast<std::size_t>(TextTableColours), 0);
    table[1] = TextTableWhite;
    UploadRow(*this, TextTableY, TextTableColours, std::move(table));
}

void FShopMenuBase::BuildMemberBoxes(std::span<const std::int32_t> boxX)
{
    for (std::size_t j = 0; j < ShopMemberBoxes; ++j)
    {
        const std::int64_t x = j < boxX.size() ? boxX[j] : 0;
        FGpuPacket& a = Screen.BoxEdgesA[j];
        FGpuPacket& b = Screen.BoxEdgesB[j];
        for (FGpuPacket* edges : {&a, &b})
        {
            edges->Code = PolylineCode;
            edges->PolylineCount = 3;
            SetPacketColour(*edges, 255, 0, 0);
        }
        SetPoint(a, 0, x, BoxTop);
        SetPoint(a, 1, x + BoxWidth, BoxTop);
        SetPoint(a, 2, x + BoxWidth, BoxBottom);
        SetPoint(b, 0, x, BoxTop);
        SetPoint(b, 1, x, BoxBottom);
        SetPoint(b, 2, x + BoxWidth, BoxBottom);
        Screen.BoxShown[j] = false;
    }
}

void FShopMenuBase::SetNumbersRule(std::int64_t x, std::int64_t y)
{
    FGpuPacket& rule = Screen.NumbersRule;
    rule.Code = LineCode;
    rule.PolylineCount = 2;
    SetPacketColour(rule, 255, 255, 255);
    SetPoint(rule, 0, x - RuleLeft, y);
    SetPoint(rule, 1, x + RuleRight, y);
}

void FShopMenuBase::DrawDescription(FByteSpan text, bool shown)
{
    std::fill(DescriptionImage.Units.begin(), DescriptionImage.Units.end(), std::uint16_t{0});
    FMenuTextCell& cell = Screen.NameCell;
    cell.Width = ShopTextWidth(DrawMessageText(DescriptionWindow, DescriptionImage, text, 0));
    UploadImage(DescriptionImage, MenuImageTag::TextLines);
    InitTextCell(cell, 0, 0);
    cell.SyncBuffer(*this);
    FMenuQuad::SetUvRect(cell.A, 0, DescriptionV, cell.Width, TextLineRows);
    SetRectCorners(cell.A, NameCellX, DescriptionCellY, cell.Width, TextLineRows);
    Screen.NameCellShown = shown;
}

void FShopMenuBase::DrawSaleLine(FByteSpan name, std::uint32_t price, bool shown)
{
    std::fill(DescriptionImage.Units.begin(), DescriptionImage.Units.end(), std::uint16_t{0});
    FMenuTextCell& nameCell = Screen.NameCell;
    FMenuTextCell& priceCell = Screen.PriceCell;
    const std::uint8_t nameWidth =
        ShopTextWidth(DrawMessageText(DescriptionWindow, DescriptionImage, name, 0));
    const std::array<std::uint16_t, 5> codes = FormatPrice(price);
    const std::uint8_t priceWidth =
        ShopTextWidth(DrawCharacterCodes(DescriptionWindow, DescriptionImage, codes, 1));

    UploadImage(DescriptionImage, MenuImageTag::TextLines);
    InitTextCell(nameCell, 0, 0);
    InitTextCell(priceCell, 0, 0);
    nameCell.SyncBuffer(*this);
    priceCell.SyncBuffer(*this);
    priceCell.A.Clut = PlaneOnePalette;
    priceCell.B.Clut = PlaneOnePalette;
    nameCell.Width = nameWidth;
    priceCell.Width = priceWidth;
    FMenuQuad::SetUvRect(nameCell.A, 0, DescriptionV, nameWidth, TextLineRows);
    FMenuQuad::SetUvRect(priceCell.A, 0, DescriptionV, priceWidth, TextLineRows);
    SetRectCorners(nameCell.A, NameCellX, DescriptionCellY, nameWidth, TextLineRows);
    SetRectCorners(priceCell.A, PriceCellX, DescriptionCellY, priceWidth, TextLineRows);
    Screen.NameCellShown = shown;
    Screen.PriceCellShown = shown;
}

void FShopMenuBase::DrawFittedMark(std::int32_t boxX)
{
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(FittedMarkFrame, Add32(boxX, FittedMarkOffsetX), FittedMarkY, FullScale,
                                  Screen.FittedMarks);
}

void FShopMenuBase::DrawValueChange(std::size_t box, std::size_t k, const FShopValueChange& change)
{
    if (box >= ShopMemberBoxes || k >= Screen.Differences.size() || change.Amount == 0)
        return;
    std::vector<FGpuPacket>& list = Screen.Differences[k][box];
    const auto x = static_cast<std::int32_t>(box) * DifferenceStepX + DifferenceFirstX;
    DrawNumber(list, change.Amount, DifferenceFirstDigit, DifferenceDigits, x, DifferenceY[k], false);
    // The digits take the colour of the change: blue going down, red going up.
    for (FGpuPacket& packet : list)
    {
        packet.Code = static_cast<std::uint8_t>(packet.Code & ~1u);
        if (change.WentDown)
            SetPacketColour(packet, 64, 64, 128);
        else
            SetPacketColour(packet, 128, 64, 64);
    }
}

bool FShopMenuBase::ListCanTake(FByteSpan items, FByteSpan counts, std::uint8_t item,
                                std::span<const std::uint8_t> chosen) noexcept
{
    const std::size_t slots = std::min(items.size(), counts.size());
    const auto holds = [&](std::uint8_t wanted)
    {
        for (std::size_t k = 0; k < slots; ++k)
            if (items[k] == wanted && !IsFreeEntry(items[k], counts[k]))
                return true;
        return false;
    };
    if (holds(item))
        return true;
    std::size_t freeSlots = 0;
    for (std::size_t k = 0; k < slots; ++k)
        if (IsFreeEntry(items[k], counts[k]))
            ++freeSlots;
    // Every other new item already chosen for this list takes a free slot of its own at the purchase.
    std::array<bool, 256> claimed{};
    std::size_t claims = 0;
    for (const std::uint8_t other : chosen)
    {
        if (other == 0 || other == item || claimed[other] || holds(other))
            continue;
        claimed[other] = true;
        ++claims;
    }
    return freeSlots > claims;
}

void FShopMenuBase::DrawOwnedNumber(std::uint32_t count, std::uint16_t imageX, bool clearImage)
{
    const std::uint32_t tens = count / 10u % 10u;
    const std::array<std::uint16_t, 2> codes{
        static_cast<std::uint16_t>(tens == 0 ? PriceBlankCode : PriceDigitCode + tens),
        static_cast<std::uint16_t>(PriceDigitCode + count % 10u)};
    FMenuTextCell& cell = Screen.OwnedCell;
    if (clearImage)
        std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    TextToGlyphs(codes, EncodedText);
    cell.Width = ShopTextWidth(DrawMessageText(MiddleLayout, MiddleTextImage, EncodedText, 1));
    MiddleTextImage.X = imageX;
    MiddleTextImage.Y = OwnedImageY;
    MiddleTextImage.Width = OwnedImageUnits;
    MiddleTextImage.Height = OwnedImageRows;
    UploadImage(MiddleTextImage, MenuImageTag::TextLines);

    InitTextCellShaded(cell, OwnedCellIndex, OwnedCellRowBase, OwnedCellShading);
    SetRectCorners(cell.A, OwnedCellX, OwnedCellY, cell.Width, TextLineRows);
    cell.SyncBuffer(*this);
    Screen.OwnedCellShown = true;
}

} // namespace Varnoth
