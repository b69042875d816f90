// The status screen (command 6): one party member at a time, with the status card (portrait, name strip,
// decorations and numbers), the column of value bars, the names of the member's equipment and three
// choices that open the equipment screen, the Ether screen and the ability progress list for the same
// member; R1 and L1 switch to the next or previous occupied slot. The card, the bars and the text list are
// drawn by blocks that the equipment and gear screens share.

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

namespace
{

namespace At = MainTablePlaces;

constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t NoFrame = 0xFFFF;
constexpr std::uint8_t NoMember = 255;
constexpr std::size_t SlotCount = 3;

// Layers of the screen.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t CardLayer = 7;
constexpr std::size_t BarsLayer = 8;
constexpr std::size_t GridLayer = 10;
constexpr std::int32_t HighlightLayer = 20; // 20-22, one a choice
constexpr std::int32_t ChoiceLayers = 6;    // the highlights and the texts
constexpr std::size_t ChoiceTextLayer = 23; // 23-25
constexpr std::size_t CompareLayer = ValueBarCompareLayer;
constexpr std::size_t TextListLayer = 75;

// The flow's slot markers: the card was never drawn, or must be drawn again after a sub-screen.
constexpr std::int32_t NeverShown = 243;
constexpr std::int32_t RedrawSlot = 255;
constexpr std::int32_t NoneDrawn = 255;
constexpr std::int32_t FirstChoice = 2;
// The status choices are the main Menu's choice grid's second row (the first is the gear screen's four
// sub-commands), at cursor places 7-9.
constexpr std::int32_t StatusGridRow = 1;
constexpr std::int32_t ChoiceCursorBase = 7;
constexpr std::int32_t ChoiceCount = 3;
constexpr std::int32_t EquipChoice = 0;
constexpr std::int32_t EtherChoice = 1;
constexpr std::int32_t AbilityChoice = 2;

// The choices' cells: the six message numbers lie from text row 4 of the small image; cells 0-2 are the
// highlights, 3-5 the shown texts, each 13 pixels high, 22 right of and 34 above its cursor place.
constexpr std::int32_t ChoiceTextRow = 4;
constexpr std::size_t ChoiceTextCount = 6;
constexpr std::size_t ShownChoiceFirstCell = 3;
constexpr std::int32_t ChoiceOffsetX = 22;
constexpr std::int32_t ChoiceOffsetY = -34;
constexpr std::int32_t TextHeight = 13;

// The card.
constexpr std::int32_t PortraitFirstFrame = 331;
constexpr std::int32_t CharacterPortraitX = 24;
constexpr std::int32_t GearPortraitX = 0;
constexpr std::int32_t PortraitY = 14;
constexpr std::int32_t PortraitSize = 48;
constexpr std::int32_t GearShift = 24; // every x of a gear's card lies this much further left
constexpr std::uint8_t NameStripCode = 0x2C;
constexpr std::uint16_t NameStripPage = 6;
constexpr std::uint16_t NameStripPalette = 0x7440;
constexpr std::int32_t CharacterNameWidth = 72;
constexpr std::int32_t GearNameWidth = 96;
constexpr std::size_t GearStrips = 3; // name strip entries 3-5 are the gears' of slots 0-2
constexpr std::uint32_t GearPaletteStep = 11;
constexpr std::size_t DecorationsPerHalf = 24;
constexpr std::size_t DecorationXBytes = 96;
constexpr std::size_t DecorationYBytes = 192;
constexpr std::size_t CardPlaceCount = 9;
constexpr std::int32_t TenthsOffsetX = 32;
constexpr std::size_t TenthsList = 8;

// Bytes of the character record and of the gear record that the card reads.
constexpr std::uint32_t LevelByte = 98;
constexpr std::uint32_t CharacterValue68 = 68;
constexpr std::uint32_t CharacterValue60 = 60;
constexpr std::uint32_t CombinedByteA = 119;
constexpr std::uint32_t CombinedByteB = 120;
constexpr std::uint32_t CombinedByteC = 121;
constexpr std::uint32_t GearCurrent = 96;
constexpr std::uint32_t GearMaximum = 100;
constexpr std::uint32_t GearFuel = 56;
constexpr std::uint32_t GearFuelMaximum = 58;
constexpr std::uint32_t GearValue104 = 104;

// The gear switch's marks.
constexpr std::int32_t FirstMarkX = 120;
constexpr std::int32_t SecondMarkX = 152;
constexpr std::int32_t MarkY = 90;
constexpr std::uint16_t SemiTransparencyBit = 0x20;
constexpr std::uint8_t DarkMarkShade = 0x20;

// The bars: the origins of card 0 and card 1, 7 values for a character and 6 for a gear, 8 pixels apart
// and 6 high, 64 pixels for the largest value.
constexpr std::array<std::array<std::int32_t, 2>, 2> BarOrigins{{{152, 38}, {128, 144}}};
constexpr std::int32_t CharacterBars = 7;
constexpr std::int32_t GearBars = 6;
constexpr std::size_t GearLabelFirst = 7;
constexpr std::size_t LabelXBytes = 26;
constexpr std::size_t LabelYBytes = 52;
constexpr std::int32_t BarStep = 8;
constexpr std::int32_t BarHeight = 6;
constexpr std::uint8_t BarCode = 0x38; // Gouraud-shaded four-point polygon
constexpr std::uint8_t OddRowShade = 64;
constexpr std::int32_t LowerFrame = 227;
constexpr std::int32_t HigherFrame = 229;
// The compare mark stands after the value's four digit places, the difference after the mark.
constexpr std::int32_t CompareMarkOffset = 32;
constexpr std::int32_t DifferenceOffset = 40;

struct FColour
{
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};
constexpr FColour BarTop{255, 128, 128};
constexpr FColour Black{0, 0, 0};
constexpr FColour LowerColour{128, 64, 64};
constexpr FColour HigherColour{64, 64, 128};

// The text list: the pairs' images at VRAM (320, 39) and (352, 39), then 13 rows lower for each further
// four rows (text row base 12 of the small image), the cells at x 208 (kind 0) or 40.
constexpr std::int32_t TextRowBase = 12;
constexpr std::int32_t TextImageX = 320;
constexpr std::int32_t TextImageColumnStep = 32;
constexpr std::uint32_t TextImageSize = 28u | (13u << 16);
constexpr std::int32_t FirstKindTextX = 208;
constexpr std::int32_t OtherKindsTextX = 40;
constexpr std::size_t StripRow = 4;

// The message tables of the equipment names.
constexpr std::int32_t WeaponTable = 23;
constexpr std::int32_t AccessoryTable = 17;
constexpr std::int32_t GearPartTableA = 50;
constexpr std::int32_t GearPartTableB = 51;

// One text row: the record byte holding the message number and the table it numbers.
struct FTextRow
{
    std::uint8_t Byte = 0;
    std::int32_t Table = 0;
};
struct FTextKind
{
    std::array<FTextRow, 5> Rows{};
    std::size_t Count = 0;
};
// By kind, the character's rows and the gear's; a character's first kind adds the gear name strip as its
// fifth row.
constexpr std::array<std::array<FTextKind, 2>, 3> TextKinds{{
    {{{{{{106, WeaponTable}, {116, AccessoryTable}, {117, AccessoryTable}, {118, AccessoryTable}}}, 4},
      {{{{12, GearPartTableB},
         {15, GearPartTableB},
         {9, GearPartTableA},
         {10, GearPartTableA},
         {11, GearPartTableA}}},
       5}}},
    {{{{{{106, WeaponTable}, {116, AccessoryTable}, {117, AccessoryTable}, {118, AccessoryTable}}}, 4},
      {{{{12, GearPartTableB}, {9, GearPartTableA}, {10, GearPartTableA}, {11, GearPartTableA}}}, 4}}},
    {{{{{{111, WeaponTable}, {112, WeaponTable}, {113, WeaponTable}, {114, WeaponTable}}}, 4},
      {{{{4, GearPartTableB}, {5, GearPartTableB}, {6, GearPartTableB}, {7, GearPartTableB}}}, 4}}},
}};
// Each kind's first entry of the text rows' y table.
constexpr std::array<std::size_t, 3> TextRowFirst{0, 5, 9};

// The packet's four vertices on the screen rectangle (strip order) and its 3-D corners with them.
void PlaceRect(FGpuPacket& packet, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height) noexcept
{
    SetScreenRect(packet, x, y, width, height);
    SetRectCorners(packet, x, y, width, height);
}

void PlaceCell(FMenuTextCell& cell, std::int32_t x, std::int32_t y) noexcept
{
    PlaceRect(cell.A, x, y, cell.Width, TextHeight);
    PlaceRect(cell.B, x, y, cell.Width, TextHeight);
}

void SetTopAndBottom(FGpuPacket& packet, const FColour& top, const FColour& bottom) noexcept
{
    for (std::size_t k = 0; k < packet.Vertices.size(); ++k)
    {
        const FColour& colour = k < 2 ? top : bottom;
        packet.Vertices[k].Red = colour.Red;
        packet.Vertices[k].Green = colour.Green;
        packet.Vertices[k].Blue = colour.Blue;
    }
}

// Sheet packets drawn in a colour of their own: the raw-texture bit cleared so that the colour shows.
void Colour(std::span<FGpuPacket> packets, const FColour& colour) noexcept
{
    for (FGpuPacket& packet : packets)
    {
        packet.Code = static_cast<std::uint8_t>(packet.Code & ~GpuCode::RawTexture);
        SetPacketColour(packet, colour.Red, colour.Green, colour.Blue);
    }
}

// A bar's length for the value against the largest value: 64 pixels for the largest, in the integer steps
// of percent and then pixels.
std::int32_t BarLength(std::uint16_t value, std::int64_t largest) noexcept
{
    if (largest <= 0)
        return 0;
    return static_cast<std::int32_t>(std::int64_t{value} * 100 / largest * 6400 / 10000);
}

bool IsSlot(std::int32_t slot) noexcept
{
    return slot >= 0 && static_cast<std::size_t>(slot) < SlotCount;
}

} // namespace

TMenuTask<std::uint8_t> FMainMenu::StartStatusScreen()
{
    std::int32_t slot = ChosenSlot;
    std::int32_t shownSlot = NeverShown;
    bool first = true;
    bool stay = true;
    GridSelected = FirstChoice;
    DrawnCommand = NoneDrawn;
    ShowStatusChoices();
    co_await AwaitMenuFrame(*this);

    while (stay)
    {
        if (slot != shownSlot)
        {
            ComputeMemberValues(slot);
            co_await StartShowMemberStatus(slot, false);
            shownSlot = slot;
            if (first)
            {
                first = false;
                StartOpeningZoom();
                co_await StartPanelsSlide(0, 0);
                co_await StartChoiceGrid(StatusGridRow);
                // A grid row with fewer entries keeps the choice on its last one.
                if (GridColumns > 0 && GridSelected >= GridColumns)
                    GridSelected = GridColumns - 1;
            }
        }
        if (GridSelected != DrawnCommand)
        {
            PlaceStatusHighlight();
            DrawChoiceGrid(StatusGridRow);
            DrawnCommand = GridSelected;
        }

        const std::int32_t count = std::clamp<std::int32_t>(GridColumns, 0, ChoiceCount);
        switch (InputCode)
        {
        case MenuInput::Down:
            if (count > 0)
                GridSelected = (GridSelected == 0 ? count : GridSelected) - 1;
            break;
        case MenuInput::Up:
            if (count > 0)
                GridSelected = GridSelected + 1 >= count ? 0 : GridSelected + 1;
            break;
        case MenuInput::R1:
            slot = NextOccupiedSlot(slot, false, false);
            break;
        case MenuInput::L1:
            slot = NextOccupiedSlot(slot, true, false);
            break;
        case MenuInput::Back:
            stay = false;
            break;
        case MenuInput::Confirm:
        {
            const std::int32_t choice = GridSelected;
            HideChoices();
            HideLayers(HighlightLayer, ChoiceLayers);
            HideLayer(CardLayer);
            HideLayer(BarsLayer);
            HideLayer(TextListLayer);
            if (choice == EquipChoice)
            {
                HideLayer(GridLayer);
                co_await StartEquip(slot, 0, false);
                co_await StartCloseEquip();
                DrawValueBars(0, false, false);
                DrawStatusTexts(slot, 0, false, false);
                ShowLayer(GridLayer);
            }
            else if (choice == EtherChoice)
            {
                static_cast<void>(co_await StartEtherScreen(slot, 0, 0));
                co_await StartCloseEtherScreen();
            }
            else if (choice == AbilityChoice)
            {
                co_await StartAbilityProgress(slot);
            }
            // Every sub-screen draws over the card's lists and text images: the card is drawn again.
            shownSlot = RedrawSlot;
            SetStatusChoices(true);
            ShowLayer(CardLayer);
            ShowLayer(BarsLayer);
            ShowLayer(TextListLayer);
            PlaceChoiceCursor(
                static_cast<std::int32_t>(static_cast<std::uint32_t>(choice) + ChoiceCursorBase));
            ShowLayer(CursorShownLayer);
            DrawnCommand = NoneDrawn;
            DrawSwitchArrows(0, false);
            break;
        }
        default:
            break;
        }
        if (stay)
            co_await AwaitMenuFrame(*this);
    }

    SetStatusChoices(false);
    HideLayer(CursorDrawnLayer);
    HideLayer(CursorShownLayer);
    co_return 1;
}

FMenuTask FMainMenu::StartShowMemberStatus(std::int32_t slot, bool gear)
{
    // One block a frame keeps each frame's list and text building small.
    DrawStatusCard(slot, gear);
    DrawStatusMarks(slot, gear);
    co_await AwaitMenuFrame(*this);
    DrawValueBars(0, false, gear);
    co_await AwaitMenuFrame(*this);
    DrawStatusTexts(slot, 0, false, gear);
}

void FMainMenu::SetStatusChoices(bool show)
{
    if (!show)
    {
        HideLayers(HighlightLayer, ChoiceCount);
        return;
    }
    std::array<std::uint8_t, ChoiceTextCount> numbers{};
    if (MenuData != nullptr)
        for (std::size_t k = 0; k < numbers.size(); ++k)
            numbers[k] = MenuData->MainTables.Byte(At::StatusChoiceTexts + k);
    DrawString(StatusChoiceCells, numbers, ChoiceTextRow);
    for (std::size_t i = 0; i < static_cast<std::size_t>(ChoiceCount); ++i)
    {
        const std::size_t place = static_cast<std::size_t>(ChoiceCursorBase) + i;
        PlaceCell(StatusChoiceCells[ShownChoiceFirstCell + i], Add32(Layout.ChoiceX[place], ChoiceOffsetX),
                  Add32(Layout.ChoiceY[place], ChoiceOffsetY));
        ShowLayer(ChoiceTextLayer + i);
    }
}

void FMainMenu::PlaceStatusHighlight()
{
    HideLayers(HighlightLayer, ChoiceCount);
    const std::int32_t choice = GridSelected;
    if (choice < 0 || choice >= ChoiceCount)
        return;
    const auto k = static_cast<std::size_t>(choice);
    const std::size_t place = static_cast<std::size_t>(ChoiceCursorBase) + k;
    FMenuTextCell& cell = StatusChoiceCells[k];
    cell.SyncBuffer(*this);
    PlaceRect(cell.A, Add32(Layout.ChoiceX[place], ChoiceOffsetX),
              Add32(Layout.ChoiceY[place], ChoiceOffsetY), cell.Width, TextHeight);
    ShowLayer(static_cast<std::size_t>(HighlightLayer) + k);
}

void FMainMenu::ShowStatusChoices()
{
    SetStatusChoices(true);
    DrawSwitchArrows(0, false);
}

void FMainMenu::DrawStatusCard(std::int32_t slot, bool gear)
{
    FStatusScreenGroup& card = StatusScreen;
    card.Portrait.clear();
    card.Decorations.clear();
    for (std::vector<FGpuPacket>& list : card.Numbers)
        list.clear();
    InitPrimitives(std::span<FGpuPacket>(&card.NameStrip, 1));

    const std::uint8_t member = IsSlot(slot) ? SlotMember(static_cast<std::size_t>(slot)) : NoMember;
    const std::uint8_t gearNumber = GetCharacterGear(member);
    const FByteSpan c = CharacterRecord(member);
    const FByteSpan g = GearRecord(gearNumber);
    const FGameState* state = GameState();
    const std::int32_t f = gear ? GearShift : 0;
    const FSpriteSheet* sheet = MenuData != nullptr ? &MenuData->Sheet : nullptr;

    // The card's places, (x, y) each, x already moved left for a gear.
    std::array<std::array<std::int32_t, 2>, CardPlaceCount> places{};
    if (MenuData != nullptr)
        for (std::size_t k = 0; k < places.size(); ++k)
        {
            const std::size_t word = At::StatusCardPlaces / 4 + 2 * k;
            places[k] = {Add32(MenuData->MainTables.Word(word), -f), MenuData->MainTables.Word(word + 1)};
        }

    // The portrait, shown 48 x 48 from where its first part lies.
    if (sheet != nullptr && IsSlot(slot))
        sheet->DrawFrame(PortraitFirstFrame + slot, gear ? GearPortraitX : CharacterPortraitX, PortraitY,
                         FullScale, card.Portrait);
    if (!card.Portrait.empty())
    {
        FGpuPacket& portrait = card.Portrait.front();
        PlaceRect(portrait, portrait.Vertices[0].X, portrait.Vertices[0].Y, PortraitSize, PortraitSize);
    }

    // The name strip: the member's or its gear's name as the name image holds it.
    FGpuPacket& name = card.NameStrip;
    const std::int32_t nameWidth = gear ? GearNameWidth : CharacterNameWidth;
    name.Code = NameStripCode;
    name.Texpage = NameStripPage;
    name.Clut = static_cast<std::uint16_t>(
        NameStripPalette + (gear ? (std::uint32_t{gearNumber} + GearPaletteStep) & 1u : member & 1u));
    PlaceRect(name, places[0][0], places[0][1], nameWidth, TextHeight);
    const std::size_t strip = (gear ? GearStrips : 0) + static_cast<std::size_t>(IsSlot(slot) ? slot : 0);
    FMenuQuad::SetUvRect(name,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(Layout.NameStripX[strip]) * 4u),
                         Layout.NameStripY[strip], nameWidth, TextHeight);

    // The decorations of the character's half or the gear's half of the table.
    if (sheet != nullptr)
    {
        const FMenuModuleTables& t = MenuData->MainTables;
        const std::size_t half = gear ? DecorationsPerHalf : 0;
        for (std::size_t i = 0; i < DecorationsPerHalf; ++i)
        {
            const std::size_t at = At::StatusDecorations + 2 * (half + i);
            const std::int32_t frame = static_cast<std::uint16_t>(t.Half(at));
            if (frame == NoFrame)
                continue;
            sheet->DrawFrame(frame, Add32(t.Half(at + DecorationXBytes), -f), t.Half(at + DecorationYBytes),
                             FullScale, card.Decorations);
        }
    }

    // The numbers at their places.
    const auto number = [&](std::size_t list, std::uint32_t value, std::int32_t firstDigit,
                            std::int32_t count, std::int32_t dx, std::int32_t dy, bool packed)
    {
        const auto& place = places[list + 1];
        DrawNumber(card.Numbers[list], value, firstDigit, count, Add32(place[0], dx), Add32(place[1], dy),
                   packed);
    };
    const auto word = [&](std::uint8_t w) -> std::uint32_t
    { return state != nullptr && !c.empty() ? GetCharacterWord(*state, member, w) : 0u; };
    if (!gear)
    {
        number(0, word(0), 6, 3, 0, 0, false);
        number(1, word(1), 6, 3, 0, 0, true);
        number(2, word(2), 7, 2, 0, 0, false);
        number(3, word(3), 7, 2, 0, 0, true);
    }
    else
    {
        number(0, ReadU32Le(g, GearCurrent).value_or(0), 4, 5, 8, 0, false);
        number(1, ReadU32Le(g, GearMaximum).value_or(0), 4, 5, -32, 8, true);
        number(2, ReadU16Le(g, GearFuel).value_or(0), 5, 4, 0, 8, false);
        number(3, ReadU16Le(g, GearFuelMaximum).value_or(0), 5, 4, -32, 16, true);
    }
    number(4, ReadU8(c, LevelByte).value_or(0), 6, 3, 0, 0, false);
    number(5, ReadU32Le(c, CharacterValue68).value_or(0), 2, 7, 0, 0, false);

    if (!gear)
    {
        // The combined value with its tenths (or, on a known menu program, its mark) beside it.
        const std::uint32_t s =
            std::uint32_t{ReadU8(c, CombinedByteA).value_or(0)} + ReadU8(c, CombinedByteB).value_or(0);
        const std::uint32_t w = ((10u * s + ReadU8(c, CombinedByteC).value_or(0)) * 22u) & 0xFFFFu;
        const bool known = MenuData != nullptr && MenuData->IsKnownMenuProgram;
        const std::int32_t mark = known ? (w < 100u * s ? 1 : 0) : static_cast<std::int32_t>(w % 100u / 10u);
        number(6, known ? s : w / 100u, 6, 3, 0, 0, false);
        if (sheet != nullptr)
            sheet->DrawFrame(mark, Add32(places[7][0], TenthsOffsetX), places[7][1], FullScale,
                             card.Numbers[TenthsList]);
    }
    else
    {
        number(6, ReadU16Le(g, GearValue104).value_or(0), 4, 5, 8, 8, false);
    }
    number(7, ReadU32Le(c, CharacterValue60).value_or(0), 1, 8, 0, 0, false);
    ShowLayer(CardLayer);
}

void FMainMenu::DrawStatusMarks(std::int32_t slot, bool gear)
{
    std::vector<FGpuPacket>& marks = StatusScreen.Marks;
    marks.clear();
    if (!gear || MenuData == nullptr)
        return;
    const FMenuModuleTables& t = MenuData->MainTables;
    MenuData->Sheet.DrawFrame(t.Word(At::StatusMarkFrames / 4), FirstMarkX, MarkY, FullScale, marks);
    const std::size_t second = marks.size();
    MenuData->Sheet.DrawFrame(t.Word(At::StatusMarkFrames / 4 + 1), SecondMarkX, MarkY, FullScale, marks);

    // The slot's gear switch: the first mark is darkened while it is on, the second while it is off.
    const FGameState* state = GameState();
    // A display slot whose order names no party slot (a save's byte of 3 or more) has no switch.
    const std::uint8_t party = IsSlot(slot) ? SlotOrder[static_cast<std::size_t>(slot)] : std::uint8_t{255};
    const std::uint8_t flag = state != nullptr && party < 3 ? GetStateFlagByte(*state, party) : 0;
    const std::size_t from = flag != 0 ? 0 : second;
    const std::size_t to = flag != 0 ? second : marks.size();
    for (std::size_t k = from; k < to; ++k)
    {
        FGpuPacket& packet = marks[k];
        packet.Code =
            static_cast<std::uint8_t>((packet.Code & ~GpuCode::RawTexture) | GpuCode::SemiTransparent);
        packet.Texpage = static_cast<std::uint16_t>(packet.Texpage | SemiTransparencyBit);
        SetPacketColour(packet, DarkMarkShade, DarkMarkShade, DarkMarkShade);
    }
}

void FMainMenu::DrawValueBars(std::int32_t card, bool compare, bool gear)
{
    FStatusScreenGroup& bars = StatusScreen;
    const std::int32_t count = gear ? GearBars : CharacterBars;
    bars.BarCount = count;
    bars.BarLabels.clear();
    InitPrimitives(bars.Bars);
    InitPrimitives(bars.CompareBars);
    for (std::vector<FGpuPacket>& list : bars.BarDigits)
        list.clear();
    for (std::vector<FGpuPacket>& list : bars.CompareMarks)
        list.clear();
    bars.CompareShown.fill(0);

    const auto& origin = BarOrigins[card == 1 ? 1 : 0];
    const FMenuModuleTables* t = MenuData != nullptr ? &MenuData->MainTables : nullptr;
    const FSpriteSheet* sheet = MenuData != nullptr ? &MenuData->Sheet : nullptr;

    if (t != nullptr)
    {
        const std::size_t firstLabel = gear ? GearLabelFirst : 0;
        for (std::int32_t j = 0; j < count; ++j)
        {
            const std::size_t at = At::ValueBarLabels + 2 * (firstLabel + static_cast<std::size_t>(j));
            const std::size_t start = bars.BarLabels.size();
            sheet->DrawFrame(static_cast<std::uint16_t>(t->Half(at)),
                             Add32(origin[0], t->Half(at + LabelXBytes)),
                             Add32(origin[1], t->Half(at + LabelYBytes)), FullScale, bars.BarLabels);
            if (j % 2 != 0)
                ShadeList(bars.BarLabels, start, OddRowShade);
        }
    }

    const std::array<std::uint16_t, 7>& values = compare ? CompareValues : StatValues;
    std::int64_t largest = 0;
    for (std::int32_t j = 0; j < count; ++j)
    {
        const auto k = static_cast<std::size_t>(j);
        largest = std::max<std::int64_t>({largest, StatValues[k], CompareValues[k]});
    }

    const std::int32_t barX = t != nullptr ? Add32(origin[0], t->Word(At::ValueBarPlace / 4)) : origin[0];
    const std::int32_t barY = t != nullptr ? Add32(origin[1], t->Word(At::ValueBarPlace / 4 + 1)) : origin[1];
    const std::int32_t digitX =
        t != nullptr ? Add32(origin[0], t->Word(At::ValueBarPlace / 4 + 2)) : origin[0];
    bool anyDifference = false;
    for (std::int32_t j = 0; j < count; ++j)
    {
        const auto k = static_cast<std::size_t>(j);
        const std::uint16_t v = values[k];
        const std::int32_t y = Add32(barY, BarStep * j);
        const std::int32_t length = BarLength(v, largest);

        FGpuPacket& bar = bars.Bars[k];
        bar.Code = BarCode;
        PlaceRect(bar, barX, y, length, BarHeight);
        SetTopAndBottom(bar, BarTop, Black);

        DrawNumber(bars.BarDigits[k], v, 5, 4, digitX, y, false);
        if (j % 2 != 0)
            ShadeList(bars.BarDigits[k], 0, OddRowShade);

        const std::uint16_t s = StatValues[k];
        // An unchanged value has no change to show (and keeps the comparison layer off).
        if (!compare || v == s)
            continue;
        // Between the ends of the two bars, with the mark of the change and its size.
        const bool lower = v <= s;
        const FColour& colour = lower ? LowerColour : HigherColour;
        const std::int32_t other = BarLength(s, largest);
        FGpuPacket& between = bars.CompareBars[k];
        between.Code = BarCode;
        const std::int32_t from = std::min(length, other);
        PlaceRect(between, Add32(barX, from), y, std::max(length, other) - from, BarHeight);
        SetTopAndBottom(between, colour, Black);
        std::vector<FGpuPacket>& marks = bars.CompareMarks[k];
        if (sheet != nullptr)
            sheet->DrawFrame(lower ? LowerFrame : HigherFrame, Add32(digitX, CompareMarkOffset), y, FullScale,
                             marks);
        std::vector<FGpuPacket>& difference = ScratchList;
        const std::uint32_t size = lower ? std::uint32_t{s} - v : std::uint32_t{v} - s;
        DrawNumber(difference, size, 6, 3, Add32(digitX, DifferenceOffset), y, true);
        marks.insert(marks.end(), difference.begin(), difference.end());
        difference.clear();
        Colour(marks, colour);
        bars.CompareShown[k] = 1;
        anyDifference = true;
    }
    if (anyDifference)
        ShowLayer(CompareLayer);
    ShowLayer(BarsLayer);
}

void FMainMenu::DrawStatusTexts(std::int32_t slot, std::int32_t kind, bool preview, bool gear)
{
    FStatusScreenGroup& texts = StatusScreen;
    texts.TextShown.fill(0);
    texts.TextNameStripShown = 0;
    if (kind < 0 || static_cast<std::size_t>(kind) >= TextKinds.size())
        return;
    const FTextKind& rows = TextKinds[static_cast<std::size_t>(kind)][gear ? 1 : 0];
    const std::size_t firstRowY = TextRowFirst[static_cast<std::size_t>(kind)];
    const std::int32_t x = kind == 0 ? FirstKindTextX : OtherKindsTextX;
    const auto rowY = [this, firstRowY](std::size_t i) -> std::int32_t
    { return MenuData != nullptr ? MenuData->MainTables.Word(At::StatusTextRows / 4 + firstRowY + i) : 0; };
    const auto message = [&](std::size_t i) -> FByteSpan
    {
        const FTextRow& row = rows.Rows[i];
        const std::uint8_t number =
            preview ? PreviewItem(row.Byte, gear) : GetMemberRecordByte(slot, gear, row.Byte);
        return Services.MessageTables != nullptr ? Services.MessageTables->GetMessage(row.Table, number)
                                                 : FByteSpan{};
    };

    // Two rows an image, row i in plane i mod 2.
    FVramImage& image = SmallTextImage;
    for (std::size_t i = 0; i < rows.Count; i += 2)
    {
        std::fill(image.Units.begin(), image.Units.end(), std::uint16_t{0});
        const auto pair = static_cast<std::int32_t>(i);
        const std::int16_t imageX =
            static_cast<std::int16_t>(TextImageX + TextImageColumnStep * ((pair / 2) & 1));
        const std::int16_t imageY = static_cast<std::int16_t>((pair + TextRowBase) / 4 * TextHeight);
        for (std::size_t r = i; r < i + 2 && r < rows.Count; ++r)
        {
            FMenuTextCell& cell = texts.TextCells[r];
            const std::int32_t width =
                DrawMessageText(SmallLayout, image, message(r), static_cast<std::int32_t>(r % 2));
            cell.Width = static_cast<std::uint8_t>(std::clamp<std::int32_t>(width, 0, 255));
            cell.X = imageX;
            cell.Y = imageY;
            cell.ImageSize = TextImageSize;
            InitTextCell(cell, static_cast<std::int32_t>(r), TextRowBase);
            PlaceCell(cell, x, rowY(r));
            texts.TextShown[r] = 1;
        }
        image.X = static_cast<std::uint16_t>(imageX);
        image.Y = static_cast<std::uint16_t>(imageY);
        UploadImage(image, MenuImageTag::TextLines);
    }

    // A character's first kind ends with its gear's name strip.
    if (kind == 0 && !gear && IsSlot(slot))
    {
        const std::uint8_t gearNumber = GetCharacterGear(SlotMember(static_cast<std::size_t>(slot)));
        if (gearNumber != MenuNoGear)
        {
            FGpuPacket& name = texts.TextNameStrip;
            InitPrimitives(std::span<FGpuPacket>(&name, 1));
            name.Code = NameStripCode;
            name.Texpage = NameStripPage;
            name.Clut = static_cast<std::uint16_t>(NameStripPalette + 1u - (gearNumber & 1u));
            PlaceRect(name, x, rowY(StripRow), GearNameWidth, TextHeight);
            const std::size_t strip = GearStrips + static_cast<std::size_t>(slot);
            FMenuQuad::SetUvRect(
                name, static_cast<std::int32_t>(static_cast<std::uint32_t>(Layout.NameStripX[strip]) * 4u),
                Layout.NameStripY[strip], GearNameWidth, TextHeight);
            texts.TextNameStripShown = 1;
        }
    }
    ShowLayer(TextListLayer);
}

void FMainMenu::SubmitStatusCard()
{
    if (!IsLayerShown(CardLayer))
        return;
    const FStatusScreenGroup& card = StatusScreen;
    if (!card.Portrait.empty())
        AppendPrimitive(MenuGeneralSlot, card.Portrait.front());
    AppendPrimitive(MenuGeneralSlot, card.NameStrip);
    QueuePrimitives(card.Decorations);
    for (const std::vector<FGpuPacket>& list : card.Numbers)
        QueuePrimitives(list);
    QueuePrimitives(card.Marks);
}

void FMainMenu::SubmitValueBars()
{
    if (!IsLayerShown(BarsLayer))
        return;
    const FStatusScreenGroup& bars = StatusScreen;
    const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(bars.BarCount, 0, CharacterBars));
    QueuePrimitives(bars.BarLabels);
    for (std::size_t k = 0; k < count; ++k)
    {
        AppendPrimitive(MenuGeneralSlot, bars.Bars[k]);
        QueuePrimitives(bars.BarDigits[k]);
    }
    if (!IsLayerShown(CompareLayer))
        return;
    for (std::size_t k = 0; k < count; ++k)
        if (bars.CompareShown[k] != 0)
        {
            AppendPrimitive(MenuGeneralSlot, bars.CompareBars[k]);
            QueuePrimitives(bars.CompareMarks[k]);
        }
}

void FMainMenu::SubmitStatusTexts()
{
    if (!IsLayerShown(TextListLayer))
        return;
    FStatusScreenGroup& texts = StatusScreen;
    for (std::size_t k = 0; k < texts.TextCells.size(); ++k)
        if (texts.TextShown[k] != 0)
            SubmitProjectedQuad(texts.TextCells[k].A, true, MenuGeneralSlot);
    if (texts.TextNameStripShown != 0)
        SubmitProjectedQuad(texts.TextNameStrip, true, MenuGeneralSlot);
}

} // namespace Varnoth
