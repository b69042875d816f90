// The entry list of 48: names and two-digit counts in two columns of eight visible rows, scrolled a row
// at a time, with the highlight of the chosen entry, its help line and two icon labels.
//
// The names lie in 32 two-plane row images in text area 1: image k at (896 + 30 (k & 1), 256 + 13 (k / 2))
// holds entry k's name in plane 0 and entry k + 16's in plane 1, so that CLUT A shows entries 0 to 31 and
// CLUT B entries 16 to 47 in the same places. The counts lie in text area 2 beside them: entry k's tens
// and units at x 960 + 16 (k & 1) and + 2, entry k + 16's at + 4 and + 6 (number u 0 to 16 and 16 to 32).

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"

#include <array>

namespace Varnoth
{
namespace
{

constexpr std::int32_t EntryTotal = 48;
constexpr std::int32_t PlaneEntries = 16; // entry k + 16 shares image k, in plane 1
constexpr std::int32_t RowImages = 32;
constexpr std::int32_t LastName = EntryTotal - 1;
constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t TextRows = 13;

// Battle message table 22 names the entries.
constexpr std::int32_t NameTable = 22;

// The row images and the count places.
constexpr std::int32_t NameImageX = 896;
constexpr std::int32_t NameImageY = 256;
constexpr std::int32_t RowImageWidth = 30;
constexpr std::int32_t CountX = 960;
constexpr std::int32_t CountColumnStep = 16;
constexpr std::int32_t DigitStep = 2;
constexpr std::int32_t CountLimit = 100;

// The help line: a wide row in text area 3.
constexpr std::int32_t HelpImageX = 960;
constexpr std::int32_t HelpImageY = 0;
constexpr std::int32_t WideRowImageWidth = 60;

// The scroll bar: 14 pieces from (32, 96), its caps at 92 and 204, nine marks from 100.
constexpr std::int32_t BarX = 32;
constexpr std::int32_t BarTop = 92;
constexpr std::int32_t BarBottom = 204;
constexpr std::int32_t BarFirstPiece = 96;
constexpr std::int32_t BarPieces = 14;
constexpr std::int32_t MarkFrame = 102;
constexpr std::int32_t MarkTop = 100;
constexpr std::int32_t Marks = 9;
constexpr std::int32_t MarkStep = 8;

// The list body: eight rows of 13 lines from y 96; the second plane's rows start at scroll 104.
constexpr std::int32_t BodyTop = 96;
constexpr std::int32_t BodyBottom = 200;
constexpr std::int32_t BodyLines = 104;
constexpr std::int32_t TextColumnWidth = 96;
constexpr std::int32_t SecondTextX = 180;
constexpr std::int32_t SecondTextU = 120;
constexpr std::int32_t NumberColumnWidth = 16;
constexpr std::int32_t SecondNumberX = 284;
constexpr std::int32_t SecondNumberU = 64;

// The highlight: its bar, its count and the help line and icons under it.
constexpr std::int32_t HighlightTop = 51;
constexpr std::int32_t HighlightBottom = 64;
constexpr std::int32_t HighlightBarX0 = 24;
constexpr std::int32_t HighlightBarX1 = 120;
constexpr std::int32_t HighlightCountX0 = 132;
constexpr std::int32_t HighlightCountX1 = 148;
constexpr std::int32_t HelpX = 48;
constexpr std::int32_t HelpTop = 66;
constexpr std::int32_t HelpBottom = 79;
constexpr std::int32_t KindIconX = 168;

// The cursor: x by the column, y 13 a row below the layout's first.
constexpr std::int32_t CursorLeftX = 42;
constexpr std::int32_t CursorRightX = 172;

// Menu pairs by role.
constexpr std::size_t TextPair = 0;
constexpr std::size_t SecondTextPair = 1;
constexpr std::size_t NumberPair = 2;
constexpr std::size_t SecondNumberPair = 3;
constexpr std::size_t HighlightPair = 4;
constexpr std::size_t HighlightCountPair = 5;
constexpr std::size_t HelpPair = 8;

// The icon labels (pairs 10 and 11, as the ability list's): the entry's kind by its flags and its use by
// the low four bits, of which only uses 0 to 2 have a label.
constexpr std::uint16_t UseBits = 0x000F;
constexpr std::uint16_t UseKinds = 3;

} // namespace

void FBattleHudState::ShowEntryList(bool rebuild)
{
    if (rebuild)
    {
        InitMenuPackets();
        BuildHudLabels();
        DrawScrollBarFrame(BarX, BarTop, BarBottom, BarFirstPiece, BarPieces);
    }
    // The help line's area blanked.
    FVramImage help = MakeBlankHudImage(WideRowImageWidth);
    help.X = HelpImageX;
    help.Y = HelpImageY;
    UploadImage(help, HudUploadTag::Text);

    // With no rules every entry reads as empty.
    const auto name = [this](std::int32_t k) -> std::uint8_t
    { return Rules != nullptr ? HudInputs::EntryName(*Rules, static_cast<std::size_t>(k)) : 0; };
    const auto count = [this](std::int32_t k) -> std::uint8_t
    { return Rules != nullptr ? HudInputs::EntryCount(*Rules, static_cast<std::size_t>(k)) : 0; };

    for (std::int32_t k = 0; k < RowImages; ++k)
    {
        const std::int32_t row = TextRows * (k / 2);
        const std::array<std::int32_t, 2> entries{k, k + PlaneEntries};
        FVramImage image = MakeBlankHudImage(RowImageWidth);
        for (std::int32_t plane = 0; plane < 2; ++plane)
        {
            const std::uint8_t entryName = name(entries[static_cast<std::size_t>(plane)]);
            if (entryName != 0)
                DrawTextInto(ListLayout, GetHudMessage(NameTable, entryName), image, plane);
        }
        PlaceImageCopy(image, NameImageX + RowImageWidth * (k & 1), NameImageY + row, RowImageWidth,
                       TextRows);

        // The tens place blank for a count below 10, the units place blank for an entry with no name; each
        // later copy covers the blank columns of the one before it.
        std::int32_t x = CountX + CountColumnStep * (k & 1);
        for (const std::int32_t entry : entries)
        {
            const std::int32_t g = count(entry);
            if (g >= CountLimit)
            {
                // The tens place is skipped; the units stand as in any row.
                Fault = HudFault::OutOfRange;
                PlaceListDigit(name(entry) != 0 ? g % 10 : -1, x + DigitStep, NameImageY + row);
            }
            else
                PlaceListNumber(static_cast<std::uint32_t>(g), 2, x, NameImageY + row, name(entry) != 0);
            x += 2 * DigitStep;
        }
    }
}

void FBattleHudState::UpdateEntryListCursor()
{
    if (Rules == nullptr)
        return;
    const std::uint8_t cursor = HudInputs::CursorIndex(*Rules);
    const std::uint8_t top = HudInputs::TopRow(*Rules);
    if (cursor != Menu.LastColumn || top != Menu.LastRow)
    {
        HighlightEntryListItem(cursor, top);
        Menu.LastColumn = cursor;
        Menu.LastRow = top;
    }
    const std::int32_t scroll = HudInputs::ScrollValue(*Rules);
    if (scroll != Menu.LastScroll)
    {
        Menu.Marks.Count = 0;
        const std::int32_t first = Add32(MarkTop, 2 * (scroll / TextRows));
        for (std::int32_t k = 0; k < Marks; ++k)
            AppendSheetFrame(MarkFrame, Menu.Marks.Ref(), Menu.Marks.Count, BarX, Add32(first, MarkStep * k),
                             FullScale);
        Menu.Marks.Parity = Parity;
        Menu.Marks.Shown = 1;
        PlaceEntryListQuads(scroll);
        Menu.LastScroll = scroll;
    }
    DrawHudCursor((cursor & 1) != 0 ? CursorRightX : CursorLeftX,
                  Add32(TextRows * (cursor / 2), Data->Tables.LayoutWords[HudLayoutWord::EntryCursorY]));
}

void FBattleHudState::ResetEntryHighlight()
{
    SetQuadClut(Menu.Packets[HighlightPair], false);
}

void FBattleHudState::HighlightEntryListItem(std::int32_t column, std::int32_t row)
{
    if (Menu.PacketsBuilt == 0)
    {
        Fault = HudFault::MenuNotBuilt;
        return;
    }
    const std::int32_t index = Add32(column, Mul32(2, row));
    if (index < 0 || index >= EntryTotal)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    Menu.HelpShown = 0;
    // Entries up to 16 from plane 0 of image index, the later ones from plane 1 of image index - 16.
    const bool second = index > PlaneEntries;
    const std::int32_t d = second ? index - PlaneEntries : index;
    const std::int32_t v = TextRows * (d / 2);
    const std::int32_t c = column & 1;

    FGpuPacket& bar = MenuPacket(HighlightPair);
    bar.Clut = second ? ClutB : ClutA;
    SetHudQuad(bar, HighlightBarX0, HighlightTop, HighlightBarX1, HighlightBottom, SecondTextU * c, v,
               SecondTextU * c + TextColumnWidth, v + TextRows);
    const std::int32_t u = SecondNumberU * c + (second ? NumberColumnWidth : 0);
    SetHudQuad(MenuPacket(HighlightCountPair), HighlightCountX0, HighlightTop, HighlightCountX1,
               HighlightBottom, u, v, u + NumberColumnWidth, v + TextRows);

    const std::uint8_t name =
        Rules != nullptr ? HudInputs::EntryName(*Rules, static_cast<std::size_t>(index)) : std::uint8_t{0};
    if (name != 0)
    {
        DrawEntryHelp(name);
        PlaceEntryIcons(name);
        Menu.HelpShown = 1;
    }
    Menu.HighlightParity = Parity;
    Menu.HighlightShown = 1;
}

void FBattleHudState::PlaceEntryListQuads(std::int32_t scroll)
{
    if (Menu.PacketsBuilt == 0)
    {
        Fault = HudFault::MenuNotBuilt;
        return;
    }
    const bool second = scroll >= BodyLines;
    const std::int32_t top = second ? Sub32(scroll, BodyLines) : scroll;
    const std::int32_t bottom = Add32(top, BodyLines);
    const std::int32_t n = second ? 2 * NumberColumnWidth : NumberColumnWidth;
    const std::array<std::int16_t, HudLayoutWordCount>& layout = Data->Tables.LayoutWords;
    const std::int32_t textX = layout[HudLayoutWord::EntryListX];
    const std::int32_t numberX = layout[HudLayoutWord::EntryNumberX];

    for (const std::size_t pair : {TextPair, SecondTextPair})
        MenuPacket(pair).Clut = second ? ClutB : ClutA;
    SetHudQuad(MenuPacket(TextPair), textX, BodyTop, textX + TextColumnWidth, BodyBottom, 0, top,
               TextColumnWidth, bottom);
    SetHudQuad(MenuPacket(SecondTextPair), SecondTextX, BodyTop, SecondTextX + TextColumnWidth, BodyBottom,
               SecondTextU, top, SecondTextU + TextColumnWidth, bottom);
    SetHudQuad(MenuPacket(NumberPair), numberX, BodyTop, numberX + NumberColumnWidth, BodyBottom,
               n - NumberColumnWidth, top, n, bottom);
    SetHudQuad(MenuPacket(SecondNumberPair), SecondNumberX, BodyTop, SecondNumberX + NumberColumnWidth,
               BodyBottom, n + SecondNumberU - NumberColumnWidth, top, n + SecondNumberU, bottom);
    Menu.PanelParity = Parity;
}

void FBattleHudState::DrawEntryHelp(std::uint8_t name)
{
    const TResult<FMessageTable> help = FMessageTable::Parse(Data->ItemsHelp);
    const FByteSpan text = help ? help->GetMessage(name) : FByteSpan{};
    if (text.empty() || text.front() == MessageEndByte)
    {
        Fault = HudFault::MissingMessage;
        return;
    }
    FVramImage image = MakeBlankHudImage(WideRowImageWidth);
    const std::int32_t width = DrawTextInto(EntryLayout, text, image, 0);
    image.X = HelpImageX;
    image.Y = HelpImageY;
    UploadImage(image, HudUploadTag::Text);
    SetHudQuad(MenuPacket(HelpPair), HelpX, HelpTop, Add32(HelpX, width), HelpBottom, 0, 0, width, TextRows);
}

void FBattleHudState::PlaceEntryIcons(std::uint8_t name)
{
    if (name > LastName)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    if (Rules == nullptr)
        return;
    const std::uint16_t flags = HudInputs::EntryFlags(*Rules, name);
    if ((flags & UseBits) >= UseKinds)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    PlaceRecordIconLabels(flags, KindIconX, Data->Tables.LayoutWords[HudLayoutWord::EntryIconX],
                          HighlightTop);
}

} // namespace Varnoth
