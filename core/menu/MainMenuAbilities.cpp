// The ability progress list of the status screen: window 2 with the member's thirteen ability rows. A
// learned row shows the ability's name, a one-glyph value and up to five mark frames; a row at least half
// way to being learned shows its name, its progress as a percentage and a bar; the others are left out.
// The shoulder buttons switch to the next member that has a list (members 7 and 8 have none).

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/LearningProgress.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

namespace
{

constexpr std::int32_t RowCount = 13;
constexpr std::int32_t MarkCount = 5;
constexpr std::uint8_t NoMark = 255;

// Row kinds of DrawAbilityMarks.
constexpr std::int32_t KindHidden = 0;
constexpr std::int32_t KindLearned = 1;
constexpr std::int32_t KindOnItsWay = 2;
constexpr std::uint32_t ListedPercent = 50;
constexpr std::uint32_t FullPercent = 100;

// Layers.
constexpr std::size_t PlayTimeLayer = 6;
constexpr std::size_t PlayTimeWindowLayer = 33;
constexpr std::size_t ListLayer = 77;
constexpr std::size_t HeadingLayer = 78;
constexpr std::size_t HeadingExtraLayer = 79;
constexpr std::size_t SwitchArrowsLayer = 83;
constexpr std::size_t SwitchArrowsShownLayer = 103;

// The window and its heading.
constexpr std::int32_t ListWindow = 2;
constexpr std::int16_t ListWindowX = 68;
constexpr std::int16_t ListWindowY = 10;
constexpr std::int16_t ListWindowWidth = 228;
constexpr std::int16_t ListWindowHeight = 196;
constexpr bool ListWindowAnimated = true;
constexpr bool ListWindowZoomCamera = true;
constexpr std::int32_t HeadingRowBase = 4;
constexpr std::int32_t HeadingX = 76;
constexpr std::int32_t HeadingTop = 18;
constexpr std::int32_t HeadingBottom = 31;
constexpr std::int32_t SwitchArrowRow = 3;

// The rows: 13 pixels apart from y 31; names from x 92, the value at x 200, the marks from x 212 every 16
// pixels, the percentage at x 266 and the bar from x 212, 54 pixels long at 100 %, 8 high from 4 below the
// row's top.
constexpr std::int32_t RowTop = 31;
constexpr std::int32_t RowStep = 13;
constexpr std::int32_t NameX = 92;
constexpr std::int32_t ValueX = 200;
constexpr std::int32_t MarkX = 212;
constexpr std::int32_t MarkStep = 16;
constexpr std::int32_t PercentX = 266;
constexpr std::int32_t BarX = 212;
constexpr std::int32_t BarTopOffset = 4;
constexpr std::int32_t BarHeight = 8;
constexpr std::int32_t BarFullLength = 5400; // in 1/100 pixel per percent
constexpr std::int32_t BarLengthDivisor = 10000;
constexpr std::uint8_t BarCode = 0x38; // Gouraud-shaded four-point polygon
constexpr std::uint8_t BarTopGreen = 255;
constexpr std::int32_t FullScale = 4096;

// The rows' glyph images: even rows at VRAM x 384 (u 0 of page 6), odd rows at x 408 (u 96), a pair of
// rows every 13 lines from y 128; the name in plane 0, the value or the percentage in plane 1.
constexpr std::uint16_t EvenRowImageX = 384;
constexpr std::uint16_t OddRowImageX = 408;
constexpr std::int32_t RowImageFirstLine = 128;
constexpr std::int16_t RowImageUnits = 24;
constexpr std::int16_t RowImageLines = 13;
constexpr std::uint32_t RowImageSize = 24u | (13u << 16);
constexpr std::uint8_t NamePlaneFlags = 0x81;  // bright, plane 0
constexpr std::uint8_t ValuePlaneFlags = 0x82; // bright, plane 1
constexpr std::uint16_t PlaneOneMask = 0xCCCC;

// Character codes: the digits from 16, the fallback value 15, the percentage's lead 195 (below 100 %) or
// 17.
constexpr std::uint16_t DigitCode = 16;
constexpr std::uint16_t NoValueCode = 15;
constexpr std::uint16_t PercentLeadCode = 195;
constexpr std::uint16_t HundredLeadCode = 17;

// The command records: 40 bytes each; row i's value is byte 23 of record i + 7, for rows 0-6.
constexpr std::uint64_t CommandRecordBytes = 40;
constexpr std::uint64_t CommandValueByte = 23;
constexpr std::uint64_t FirstValueRecord = 7;
constexpr std::int32_t ValueRows = 7;

// The ability texts of the eleven characters are screen texts 8-18.
constexpr std::size_t FirstAbilityTextTable = 8;

// The member's name strip: 72 x 13, centred on the status card's name place.
constexpr std::uint8_t NameStripCode = 0x2C;
constexpr std::uint16_t NameStripPage = 6;
constexpr std::uint16_t NameStripPalette = 0x7440;
constexpr std::int32_t NameStripWidth = 72;
constexpr std::int32_t NameStripHeight = 13;
constexpr std::int32_t NameStripCentre = 36;

// Members without a list.
constexpr bool HasNoList(std::uint8_t member) noexcept
{
    return member == 7 || member == 8;
}

std::int32_t RowY(std::int32_t row) noexcept
{
    return RowTop + RowStep * row;
}

std::uint8_t WidthByte(std::int32_t width) noexcept
{
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(width, 0, 255));
}

} // namespace

FMenuTask FMainMenu::StartAbilityProgress(std::int32_t slot)
{
    std::int32_t current = ((slot % 3) + 3) % 3;
    if (HasNoList(SlotMember(static_cast<std::size_t>(current))))
    {
        PlaySound(MenuSound::Refused);
        co_return;
    }
    SetUpAbilityProgress();
    std::int32_t shownSlot = 255;
    bool stay = true;
    co_await AwaitMenuFrame(*this);
    while (true)
    {
        if (current != shownSlot)
        {
            DrawAbilityProgress(current);
            shownSlot = current;
        }
        if (InputCode == MenuInput::Back)
            stay = false;
        else if (InputCode == MenuInput::R1 || InputCode == MenuInput::L1)
        {
            // Members without a list are passed over; three steps come round to the slot itself.
            const bool backwards = InputCode == MenuInput::L1;
            std::int32_t next = current;
            for (std::int32_t step = 0; step < 3; ++step)
            {
                next = NextOccupiedSlot(next, backwards, false);
                if (!HasNoList(SlotMember(static_cast<std::size_t>(next))))
                    break;
            }
            if (!HasNoList(SlotMember(static_cast<std::size_t>(next))))
                current = next;
        }
        if (!stay)
            break;
        co_await AwaitMenuFrame(*this);
    }
    co_await CloseAbilityProgress();
}

void FMainMenu::SetUpAbilityProgress()
{
    FAbilityListGroup& list = AbilityList;
    const std::array<std::uint8_t, 2> headings =
        MenuData != nullptr
            ? std::array<std::uint8_t, 2>{MenuData->MainTables.Byte(MainTablePlaces::AbilityHeadings),
                                          MenuData->MainTables.Byte(MainTablePlaces::AbilityHeadings + 1)}
            : std::array<std::uint8_t, 2>{};
    DrawString(list.HeadingCells, headings, HeadingRowBase);
    // The heading shown at the window's top is the second text, at its own width. The frame step draws
    // the first heading cell's quad at the heading's layer, so that quad carries it too.
    const std::int32_t width = list.HeadingCells[1].Width;
    list.HeadingHighlight = list.HeadingCells[1].A;
    SetScreenRect(list.HeadingHighlight, HeadingX, HeadingTop, width, HeadingBottom - HeadingTop);
    SetRectCorners(list.HeadingHighlight, HeadingX, HeadingTop, width, HeadingBottom - HeadingTop);
    list.HeadingCells[0].A = list.HeadingHighlight;
    ShowLayer(HeadingLayer);

    OpenWindow(ListWindow, ListWindowX, ListWindowY, ListWindowWidth, ListWindowHeight, ListWindowAnimated,
               ListWindowZoomCamera, static_cast<std::int32_t>(MenuGeneralSlot), false);

    HideLayer(PlayTimeLayer);
    HideLayer(PlayTimeWindowLayer);

    std::int32_t withoutList = 0;
    for (std::size_t k = 0; k < 3; ++k)
    {
        const std::uint8_t member = SlotMember(k);
        if (member == 255 || HasNoList(member))
            ++withoutList;
    }
    if (withoutList >= 2)
        HideLayer(SwitchArrowsLayer);
    else
        DrawSwitchArrows(SwitchArrowRow, false);

    for (FGpuPacket& bar : list.Bars)
    {
        bar = {};
        bar.Code = BarCode;
        for (std::size_t k = 0; k < bar.Vertices.size(); ++k)
        {
            FGpuVertex& vertex = bar.Vertices[k];
            const bool top = k < 2;
            vertex.Red = 0;
            vertex.Green = top ? BarTopGreen : std::uint8_t{0};
            vertex.Blue = 0;
        }
    }
    list.BarShown.fill(0);
    list.RowShown.fill(0);
    list.PercentShown.fill(0);
    for (std::vector<FGpuPacket>& marks : list.Marks)
        marks.clear();
}

void FMainMenu::DrawAbilityProgress(std::int32_t slot)
{
    FAbilityListGroup& list = AbilityList;
    const std::uint8_t m =
        slot >= 0 && slot <= 2 ? SlotMember(static_cast<std::size_t>(slot)) : std::uint8_t{255};
    const FByteSpan growth = MenuData != nullptr ? FByteSpan(MenuData->GrowthTable) : FByteSpan();
    const FByteSpan party = PartyRecord(m);
    const std::uint16_t learnedBits = static_cast<std::uint16_t>(
        (std::uint32_t{ReadU8(party, 1).value_or(0)} << 8) | ReadU8(party, 0).value_or(0));
    const std::uint32_t learned = learnedBits & GetLearnableMask(m, growth);

    const FMessageTable* texts = nullptr;
    if (MenuData != nullptr)
    {
        const std::uint64_t table = FirstAbilityTextTable + std::uint64_t{MapCharacter(m)};
        if (table < MenuData->ScreenTexts.size() && MenuData->ScreenTexts[static_cast<std::size_t>(table)])
            texts = &*MenuData->ScreenTexts[static_cast<std::size_t>(table)];
    }
    const FByteSpan commands = MenuData != nullptr ? MenuData->GetRecordTableB(m) : FByteSpan();
    const FGameState* state = GameState();

    std::array<std::int32_t, RowCount> kinds{};
    std::array<std::int32_t, RowCount> percents{};
    for (std::int32_t i = 0; i < RowCount; ++i)
    {
        const auto r = static_cast<std::size_t>(i);
        list.BarShown[r] = 0;
        list.RowShown[r] = 0;
        FMenuTextCell& name = list.NameCells[r];
        FMenuTextCell& value = list.ValueCells[r];
        name.A.Code = name.B.Code = 0;
        value.A.Code = value.B.Code = 0;
        list.ValueCodes[r] = 0;

        const std::uint32_t rowBit =
            MenuData != nullptr ? static_cast<std::uint32_t>(
                                      MenuData->MainTables.Word(MainTablePlaces::AbilityRowBits / 4 + r))
                                : 0u;
        if ((learned & rowBit) != 0)
            kinds[r] = KindLearned;
        else
        {
            const std::uint32_t p = state != nullptr ? GetRequirementPercent(*state, m, i, growth) : 0u;
            percents[r] = static_cast<std::int32_t>(std::min(p, FullPercent));
            kinds[r] = p < ListedPercent ? KindHidden : KindOnItsWay;
        }
        if (kinds[r] == KindHidden)
            continue;

        FVramImage& image = list.RowImages[r];
        image.X = (i & 1) != 0 ? OddRowImageX : EvenRowImageX;
        image.Y = static_cast<std::uint16_t>(RowImageFirstLine + RowImageLines * (i / 2));
        image.Width = RowImageUnits;
        image.Height = RowImageLines;
        image.Units.assign(static_cast<std::size_t>(RowImageUnits) * RowImageLines, 0);

        const FByteSpan text = texts != nullptr ? texts->GetMessage(i) : FByteSpan();
        name.Width = WidthByte(DrawMessageText(SmallLayout, image, text, 0));
        name.X = static_cast<std::int16_t>(image.X);
        name.Y = static_cast<std::int16_t>(image.Y);
        name.ImageSize = RowImageSize;
        InitTextCellShaded(name, i, RowImageFirstLine, NamePlaneFlags);
        SetRectCorners(name.A, NameX, RowY(i), name.Width, RowImageLines);
        SetRectCorners(name.B, NameX, RowY(i), name.Width, RowImageLines);

        if (kinds[r] == KindLearned)
        {
            std::uint16_t code = NoValueCode;
            const std::uint64_t at =
                CommandRecordBytes * (static_cast<std::uint64_t>(i) + FirstValueRecord) + CommandValueByte;
            if (i < ValueRows)
                if (const std::optional<std::uint8_t> byte = ReadU8(commands, at))
                    code = static_cast<std::uint16_t>((*byte + DigitCode) & 0xFFu);
            list.ValueCodes[r] = code;
            const std::array<std::uint16_t, 1> codes{code};
            value.Width = WidthByte(DrawCharacterCodes(SmallLayout, image, codes, 1));
            value.X = name.X;
            value.Y = name.Y;
            value.ImageSize = RowImageSize;
            InitTextCellShaded(value, i, RowImageFirstLine, ValuePlaneFlags);
            SetRectCorners(value.A, ValueX, RowY(i), value.Width, RowImageLines);
            SetRectCorners(value.B, ValueX, RowY(i), value.Width, RowImageLines);
        }
        UploadImage(image, MenuImageTag::TextLines);
        list.RowShown[r] = 1;
    }

    for (std::int32_t i = 0; i < RowCount; ++i)
        DrawAbilityMarks(i, kinds[static_cast<std::size_t>(i)], percents[static_cast<std::size_t>(i)]);

    // The member's name strip, from the slot's entry of the name strip table.
    FGpuPacket& strip = list.NameStrip;
    strip = {};
    strip.Code = NameStripCode;
    strip.Texpage = NameStripPage;
    strip.Clut = static_cast<std::uint16_t>(NameStripPalette + (m & 1u));
    SetPacketColour(strip, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    const std::int32_t nameX =
        MenuData != nullptr ? MenuData->MainTables.Word(MainTablePlaces::StatusCardPlaces / 4) : 0;
    const std::int32_t nameY =
        MenuData != nullptr ? MenuData->MainTables.Word(MainTablePlaces::StatusCardPlaces / 4 + 1) : 0;
    SetScreenRect(strip, Add32(nameX, -NameStripCentre), nameY, NameStripWidth, NameStripHeight);
    const std::size_t entry = slot >= 0 && slot <= 2 ? static_cast<std::size_t>(slot) : 0;
    FMenuQuad::SetUvRect(strip,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(Layout.NameStripX[entry]) * 4u),
                         Layout.NameStripY[entry], NameStripWidth, NameStripHeight);
    ShowLayer(ListLayer);
}

void FMainMenu::DrawAbilityMarks(std::int32_t row, std::int32_t kind, std::int32_t percent)
{
    if (row < 0 || row >= RowCount)
        return;
    FAbilityListGroup& list = AbilityList;
    const auto r = static_cast<std::size_t>(row);
    const std::int32_t y = RowY(row);
    // A row drawn again keeps nothing of what it showed before.
    list.Marks[r].clear();
    list.PercentShown[r] = 0;
    list.PercentCodes[r] = {};
    list.BarShown[r] = 0;

    if (kind == KindLearned)
    {
        if (MenuData == nullptr)
            return;
        for (std::int32_t k = 0; k < MarkCount; ++k)
        {
            const std::uint8_t frame = MenuData->MainTables.Byte(
                MainTablePlaces::AbilityMarkFrames + static_cast<std::size_t>(MarkCount * row + k));
            if (frame != NoMark)
                MenuData->Sheet.DrawFrame(frame, MarkX + MarkStep * k, y, FullScale, list.Marks[r]);
        }
        return;
    }
    if (kind != KindOnItsWay)
        return;

    const auto p = static_cast<std::uint32_t>(std::clamp<std::int32_t>(percent, 0, 100));
    const std::uint32_t d = p > 99 ? p - 100 : p;
    const std::array<std::uint16_t, 3> codes{p < 100 ? PercentLeadCode : HundredLeadCode,
                                             static_cast<std::uint16_t>(DigitCode + d / 10),
                                             static_cast<std::uint16_t>(DigitCode + d % 10)};
    list.PercentCodes[r] = codes;
    FVramImage& image = list.RowImages[r];
    image.X = (row & 1) != 0 ? OddRowImageX : EvenRowImageX;
    image.Y = static_cast<std::uint16_t>(RowImageFirstLine + RowImageLines * (row / 2));
    image.Width = RowImageUnits;
    image.Height = RowImageLines;
    // The name stays in plane 0 (drawing into plane 1 keeps the other bit pair); plane 1 takes the
    // percentage alone.
    image.Units.resize(static_cast<std::size_t>(RowImageUnits) * RowImageLines, 0);
    for (std::uint16_t& unit : image.Units)
        unit = static_cast<std::uint16_t>(unit & ~PlaneOneMask);
    FMenuTextCell& cell = list.PercentCells[r];
    cell.Width = WidthByte(DrawCharacterCodes(SmallLayout, image, codes, 1));
    cell.X = static_cast<std::int16_t>(image.X);
    cell.Y = static_cast<std::int16_t>(image.Y);
    cell.ImageSize = RowImageSize;
    InitTextCellShaded(cell, row, RowImageFirstLine, ValuePlaneFlags);
    SetRectCorners(cell.A, PercentX, y, cell.Width, RowImageLines);
    SetRectCorners(cell.B, PercentX, y, cell.Width, RowImageLines);
    UploadImage(image, MenuImageTag::TextLines);
    list.PercentShown[r] = 1;

    // With the whole-bar switch off a bar of 100 % is measured by d and drawn empty.
    const bool fullPercentBar = Services.Fix(MenuFixFlags::DeathblowBarWhole) != 0;
    const std::uint32_t q = fullPercentBar ? p : d;
    const auto length = static_cast<std::int32_t>(q * BarFullLength / BarLengthDivisor);
    SetScreenRect(list.Bars[r], BarX, y + BarTopOffset, length, BarHeight);
    list.BarShown[r] = 1;
}

FMenuTask FMainMenu::CloseAbilityProgress()
{
    if (IsLayerShown(SwitchArrowsShownLayer))
    {
        HideLayer(SwitchArrowsLayer);
        HideLayer(SwitchArrowsShownLayer);
    }
    HideLayer(ListLayer);
    CloseWindow(ListWindow);
    co_await AwaitMenuFrame(*this);
    HideLayer(HeadingLayer);
    HideLayer(HeadingExtraLayer);
}

void FMainMenu::SubmitAbilityProgress()
{
    if (!IsLayerShown(ListLayer))
        return;
    FAbilityListGroup& list = AbilityList;
    for (std::size_t r = 0; r < list.NameCells.size(); ++r)
    {
        if (list.RowShown[r] == 0)
            continue;
        if (list.NameCells[r].A.Code != 0)
            SubmitProjectedQuad(list.NameCells[r].A, true, MenuGeneralSlot);
        if (list.ValueCells[r].A.Code != 0)
            SubmitProjectedQuad(list.ValueCells[r].A, true, MenuGeneralSlot);
    }
    for (std::size_t r = 0; r < list.PercentCells.size(); ++r)
        if (list.PercentShown[r] != 0)
            SubmitProjectedQuad(list.PercentCells[r].A, true, MenuGeneralSlot);
    for (const std::vector<FGpuPacket>& marks : list.Marks)
        QueuePrimitives(marks);
    for (std::size_t r = 0; r < list.Bars.size(); ++r)
        if (list.BarShown[r] != 0)
            AppendPrimitive(MenuGeneralSlot, list.Bars[r]);
    AppendPrimitive(MenuGeneralSlot, list.NameStrip);
}

} // namespace Varnoth
