// The eight-row list (seven named entries with two-digit numbers and a fixed eighth row, with a detail
// strip of a value, icons and a red bar) and the two-row window (two names with three-digit numbers from
// the game state).
//
// Both draw their text into the text areas and show it through the menu pairs: the list's names in two
// columns of area 1 ((896, 258) and (926, 258), four rows 16 lines apart), its numbers in area 2 ((960,
// 258) and (976, 258)); the window's names at (896, 258) and its numbers at (960, 258), two rows.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"

#include <array>
#include <optional>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t PartySlots = 3;
constexpr std::int32_t FullScale = 4096;

// Table 18 holds the digits and the labels; message 10 names the list's last row.
constexpr std::int32_t SystemTable = 18;
constexpr std::int32_t LastRowMessage = 10;

// The eight-row list: seven entries (name 255 empty) and the last row, two to a line.
constexpr std::size_t EightRowEntries = 7;
constexpr std::int32_t EightRows = 8;
constexpr std::uint8_t EmptyEightRowName = 255;
constexpr std::int32_t NameColumnX = 896;
constexpr std::int32_t NameColumnStep = 30;
constexpr std::int32_t FirstRowY = 258;
constexpr std::int32_t RowStep = 16;
constexpr std::int32_t ClearAbove = 2; // a row is cleared from 2 lines above its text
constexpr std::int32_t EvenTensX = 960;
constexpr std::int32_t OddTensX = 976;
// The help row of area 3, blanked when the list opens.
constexpr std::int32_t HelpRowX = 960;
constexpr std::int32_t HelpRowY = 0;
constexpr std::int32_t HelpRowWidth = 60;
constexpr std::int32_t TextRows = 13;

// The decoration: the tables' 16 placements, the first seven standing by the entries of their number.
constexpr std::size_t DecorationCount = 16;

// The detail strip: the value's digits (frames 103 + d), up to seven icons (frames 57 + icon) with
// separators (frame 10) between them, and the bar of 4 pixels a point from x 128 to 240.
constexpr std::int32_t FirstDetailDigitFrame = 103;
constexpr std::int32_t DetailTensX = 86;
constexpr std::int32_t DetailUnitsX = 94;
constexpr std::size_t DetailIcons = 7;
constexpr std::uint8_t DetailListEnd = 255;
constexpr std::int32_t FirstIconFrame = 57;
constexpr std::int32_t SeparatorFrame = 10;
constexpr std::int32_t FirstIconX = 42;
constexpr std::int32_t FirstSeparatorX = 26;
constexpr std::int32_t IconStep = 32;
constexpr std::int32_t IconY = 74;
constexpr std::int32_t BarLeft = 128;
constexpr std::int32_t BarRight = 240;
constexpr std::int32_t BarTop = 52;
constexpr std::int32_t BarBottom = 60;
constexpr std::int32_t BarStep = 4;
constexpr std::uint8_t ShadedQuadCode = 0x38;
constexpr std::uint8_t FlatQuadCode = 0x28;

// The cursor: x 30 in the left column, 170 in the right, y 100 + 16 a line.
constexpr std::int32_t LeftCursorX = 30;
constexpr std::int32_t RightCursorX = 170;
constexpr std::int32_t CursorTop = 100;

// The two-row window: character 4's record bytes 111 and 114 name its two rows on foot and byte 160
// (its gear m, below 41) picks gear m's bytes 4 and 7 in a gear; each name's number is its stock (on foot)
// or its ammunition stock (in a gear). The names are messages of table 23.
constexpr std::uint64_t TwoRowCharacter = 4;
constexpr std::array<std::uint64_t, 2> OnFootNameFields = {111, 114};
constexpr std::array<std::uint64_t, 2> GearNameFields = {4, 7};
constexpr std::uint8_t GearBound = 41;
constexpr std::int32_t TwoRowNameTable = 23;
constexpr std::int32_t TwoRowTop = 256;
constexpr std::int32_t TwoRowTextBelow = 2; // the text and digits stand 2 lines below the cleared row
constexpr std::int32_t TwoRowNumberX = 960;

// Pair p's quad (x0, y0) to (x1, y1) over the texture (u0, v0) to (u1, v1).
struct FPanelQuad
{
    std::size_t Pair;
    std::int32_t X0, Y0, X1, Y1;
    std::int32_t U0, V0, U1, V1;
};
constexpr std::array<FPanelQuad, 4> EightRowPanel = {{
    {0, 54, 98, 150, 162, 0, 0, 96, 64},     // the left names
    {1, 194, 98, 290, 162, 120, 0, 216, 64}, // the right names
    {2, 150, 98, 166, 162, 0, 0, 16, 64},    // the left numbers
    {3, 290, 98, 306, 162, 64, 0, 80, 64},   // the right numbers
}};
constexpr std::array<FPanelQuad, 2> TwoRowPanel = {{
    {0, 160, 172, 256, 204, 0, 0, 96, 32}, // the names
    {2, 260, 172, 284, 204, 0, 0, 24, 32}, // the numbers
}};
// Window 0 behind the two rows.
constexpr std::int32_t TwoRowWindowX = 152;
constexpr std::int32_t TwoRowWindowY = 168;
constexpr std::int32_t TwoRowWindowWidth = 140;
constexpr std::int32_t TwoRowWindowHeight = 40;

} // namespace

void FBattleHudState::ShowEightRowList(std::uint8_t slot)
{
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    InitMenuPackets();
    BuildHudLabels();
    PlaceImageCopy(MakeBlankHudImage(HelpRowWidth), HelpRowX, HelpRowY, HelpRowWidth, TextRows);

    const FTextCodeOptions options = Rules->GetCharacterOptions();
    const std::int32_t nameTable =
        MapOptionMember(options.A, options.B, HudInputs::SlotCharacter(*Rules, slot));
    for (std::int32_t i = 0; i < EightRows && Fault == 0; ++i)
    {
        const bool odd = (i & 1) != 0;
        const std::int32_t x = NameColumnX + (odd ? NameColumnStep : 0);
        const std::int32_t y = FirstRowY + RowStep * (i / 2);
        ClearListRow(x, y - ClearAbove);

        // The last row has a fixed name and no number: its units stay blank as an empty entry's do.
        const bool lastRow = i == EightRows - 1;
        const auto entry = static_cast<std::size_t>(i);
        const std::uint8_t name = lastRow ? EmptyEightRowName : HudInputs::EightRowName(*Rules, entry);
        if (lastRow)
            PlaceListText(GetHudMessage(SystemTable, LastRowMessage), x, y);
        else if (name != EmptyEightRowName)
            PlaceListText(GetHudMessage(nameTable, name), x, y);
        if (!odd)
            ClearListRow(EvenTensX, y - ClearAbove);

        const std::int32_t value = lastRow ? 0 : HudInputs::EightRowNumber(*Rules, entry);
        const std::int32_t tens = value / 10;
        if (tens > 9)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        const std::int32_t tensX = odd ? OddTensX : EvenTensX;
        PlaceListNumber(static_cast<std::uint32_t>(value), 2, tensX, y, name != EmptyEightRowName);
    }

    ResetEightRowFrames();
    for (const FPanelQuad& quad : EightRowPanel)
        SetHudQuad(MenuPacket(quad.Pair), quad.X0, quad.Y0, quad.X1, quad.Y1, quad.U0, quad.V0, quad.U1,
                   quad.V1);
    MenuPacket(0).Clut = ClutA;
    MenuPacket(1).Clut = ClutA;
    Menu.PanelParity = Parity;
    Menu.PanelShown = 1;
}

void FBattleHudState::ResetEightRowFrames()
{
    if (Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    // The bar: red fading to black downwards, and the black rest of the strip.
    for (FGpuPacket& packet : Menu.DetailA.Packets)
    {
        packet.Code = ShadedQuadCode;
        for (std::size_t corner = 0; corner < packet.Vertices.size(); ++corner)
        {
            FGpuVertex& vertex = packet.Vertices[corner];
            vertex.Red = corner < 2 ? 255 : 0;
            vertex.Green = 0;
            vertex.Blue = 0;
        }
    }
    for (FGpuPacket& packet : Menu.DetailB.Packets)
    {
        packet.Code = FlatQuadCode;
        for (FGpuVertex& vertex : packet.Vertices)
        {
            vertex.Red = 0;
            vertex.Green = 0;
            vertex.Blue = 0;
        }
    }

    // The decoration: every placement but those of the empty entries.
    Menu.Frame.Count = 0;
    for (std::size_t i = 0; i < DecorationCount; ++i)
    {
        if (i < EightRowEntries && HudInputs::EightRowName(*Rules, i) == EmptyEightRowName)
            continue;
        const FHudPlacement6& place = Data->Tables.RingSlots[i];
        AppendSheetFrame(place.Frame, Menu.Frame.Ref(), Menu.Frame.Count, place.X, place.Y, FullScale);
    }
    Menu.Frame.Parity = Parity;
    Menu.Frame.Shown = 1;
}

void FBattleHudState::UpdateEightRowCursor()
{
    if (Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const std::uint8_t selector = HudInputs::DetailSelector(*Rules);
    if (selector != Menu.LastDetail)
    {
        DrawEightRowDetail(HudInputs::DetailValue(*Rules));
        Menu.LastDetail = selector;
    }
    const std::int32_t cursor = HudInputs::EightRowCursor(*Rules);
    DrawHudCursor((cursor & 1) != 0 ? RightCursorX : LeftCursorX, CursorTop + RowStep * (cursor / 2));
}

void FBattleHudState::DrawEightRowDetail(std::int32_t value)
{
    if (Menu.PacketsBuilt == 0)
    {
        Fault = HudFault::MenuNotBuilt;
        return;
    }
    if (Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const FHudLayoutWords& layout = Data->Tables.LayoutWords;
    FHudSpriteList<60>& marks = Menu.Marks;
    marks.Count = 0;
    const std::int32_t tens = value / 10;
    if (tens != 0)
        AppendSheetFrame(Add32(FirstDetailDigitFrame, tens), marks.Ref(), marks.Count, DetailTensX,
                         layout[HudLayoutWord::DetailTensY], FullScale);
    AppendSheetFrame(FirstDetailDigitFrame + value % 10, marks.Ref(), marks.Count, DetailUnitsX,
                     layout[HudLayoutWord::DetailUnitsY], FullScale);

    for (std::size_t i = 0; i < DetailIcons && HudInputs::DetailPresence(*Rules, i) != DetailListEnd; ++i)
    {
        const auto k = static_cast<std::int32_t>(i);
        AppendSheetFrame(FirstIconFrame + HudInputs::DetailIcon(*Rules, i), marks.Ref(), marks.Count,
                         FirstIconX + IconStep * k, IconY, FullScale);
        if (i >= 1)
            AppendSheetFrame(SeparatorFrame, marks.Ref(), marks.Count, FirstSeparatorX + IconStep * k, IconY,
                             FullScale);
    }
    marks.Parity = Parity;
    marks.Shown = 1;

    const std::int32_t barEnd = Add32(BarLeft, Mul32(BarStep, value));
    SetHudQuad(Menu.DetailA[Parity], BarLeft, BarTop, barEnd, BarBottom, 0, 0, 0, 0);
    SetHudQuad(Menu.DetailB[Parity], barEnd, BarTop, BarRight, BarBottom, 0, 0, 0, 0);
    Menu.FooterParity = Parity;
    Menu.DetailShown = 1;
}

void FBattleHudState::ShowTwoRowWindow(std::uint8_t slot)
{
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    // The two names and their numbers; a read past its bound (or without a game state) is fault 3, and
    // the window is not built.
    const FGameState* game = Rules->GameState;
    std::array<std::uint8_t, 2> names{};
    std::array<std::uint8_t, 2> numbers{};
    const bool inGear = HudInputs::IsSlotInGear(*Rules, slot);
    const std::uint8_t gear =
        ReadStateByte(game, CharacterRecordOffset(TwoRowCharacter, StateLayout::CharacterGear));
    if (game == nullptr || (inGear && gear >= GearBound))
        Fault = HudFault::OutOfRange;
    else
    {
        for (std::size_t r = 0; r < names.size(); ++r)
        {
            names[r] =
                ReadStateByte(game, inGear ? GearRecordOffset(gear, GearNameFields[r])
                                           : CharacterRecordOffset(TwoRowCharacter, OnFootNameFields[r]));
            const std::optional<std::uint8_t> number =
                inGear ? GetGearAmmunitionStock(*game, names[r]) : GetItemStock(*game, names[r]);
            if (number)
                numbers[r] = *number;
            else
                Fault = HudFault::OutOfRange;
        }
    }
    if (Fault != 0)
        return;

    InitMenuPackets();
    BuildHudLabels();
    for (std::size_t r = 0; r < names.size(); ++r)
    {
        const std::int32_t y = TwoRowTop + RowStep * static_cast<std::int32_t>(r);
        const std::int32_t textY = y + TwoRowTextBelow;
        ClearListRow(NameColumnX, y);
        if (names[r] != 0)
            PlaceListText(GetHudMessage(TwoRowNameTable, names[r]), NameColumnX, textY);
        ClearListRow(TwoRowNumberX, y);
        // Hundreds and tens from the first place that is not 0; the units whenever the row names something.
        PlaceListNumber(static_cast<std::uint32_t>(numbers[r]), 3, TwoRowNumberX, textY, names[r] != 0);
    }

    for (const FPanelQuad& quad : TwoRowPanel)
        SetHudQuad(MenuPacket(quad.Pair), quad.X0, quad.Y0, quad.X1, quad.Y1, quad.U0, quad.V0, quad.U1,
                   quad.V1);
    MenuPacket(0).Clut = ClutA;
    Menu.PanelParity = Parity;
    Menu.PanelShown = 1;
    OpenHudWindow(0, TwoRowWindowX, TwoRowWindowY, TwoRowWindowWidth, TwoRowWindowHeight, false);
}

} // namespace Varnoth
