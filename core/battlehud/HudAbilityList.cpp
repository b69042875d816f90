// The ability list: a party member's sixteen abilities (ethers) in two columns with their costs, a
// scroll bar, the highlight of the chosen row with its cost, two icon labels and two help lines; on foot
// or in a gear, each with its own records, names and help.
//
// Entry i's name lies in text area 1 at (896 + 30 (i & 1), 258 + 16 (i / 2)), its cost in text area 2:
// the left column's tens at x 960 and units at 962, the right column's at 976 and 978. The list's four
// body quads show 96 lines of the two areas from the scroll value down.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t PartySlots = 3;
constexpr std::int32_t AbilityEntries = 16;
constexpr std::int32_t FullScale = 4096;

// The learned words of the party records (bit 15 - i: entry i learned), on foot and in a gear.
constexpr std::uint64_t LearnedOnFootField = 2;
constexpr std::uint64_t LearnedInGearField = 6;
constexpr std::uint8_t LastLearnedCharacter = 100;
// The gear a character pilots (character record byte 160) picks the gear help; characters up to 50.
constexpr std::uint64_t PilotedGearField = 160;
constexpr std::uint8_t LastGearHelpCharacter = 50;

// Ability records: entry i of slot a is record 22 + 38 a + i on foot, 135 + 42 a + i in a gear.
constexpr std::uint32_t FirstOnFootRecord = 22;
constexpr std::uint32_t OnFootRecordStride = 38;
constexpr std::uint32_t FirstInGearRecord = 135;
constexpr std::uint32_t InGearRecordStride = 42;

// The names: message 16 s + i of battle message table 20 (s the ability set) or 48 (the gear's).
constexpr std::int32_t OnFootNameTable = 20;
constexpr std::int32_t InGearNameTable = 48;
// The help: help table 0 or 1, messages 32 n + 2 i and 32 n + 2 i + 1.
constexpr std::int32_t OnFootHelpTable = 0;
constexpr std::int32_t InGearHelpTable = 1;
constexpr std::int32_t HelpPerCharacter = 32;

// Video memory places.
constexpr std::int32_t NameX = 896;
constexpr std::int32_t NameColumnStep = 30;
constexpr std::int32_t RowY = 258;
constexpr std::int32_t ClearY = 256;
constexpr std::int32_t RowStep = 16;
constexpr std::int32_t CostX = 960;
constexpr std::int32_t RightCostX = 976;
constexpr std::int32_t HelpAreaX = 960;
constexpr std::int32_t HelpAreaY = 0;
constexpr std::int32_t WideRowWidth = 60;

// The scroll bar: its frame, and the marks (frame 102) 8 lines apart from 56 lines down.
constexpr std::int32_t ScrollBarX = 32;
constexpr std::int32_t ScrollBarTop = 48;
constexpr std::int32_t ScrollBarBottom = 152;
constexpr std::int32_t ScrollBarFirstPiece = 56;
constexpr std::int32_t ScrollBarPieces = 12;
constexpr std::int32_t ScrollMarkFrame = 102;
constexpr std::int32_t ScrollMarkFirstY = 56;
constexpr std::int32_t ScrollMarkStep = 8;
constexpr std::int32_t ScrollMarkSteps = 7;
constexpr std::int32_t ScrollMarkLastY = 112;

// Menu pairs.
constexpr std::size_t TextColumnPair = 0;
constexpr std::size_t SecondTextColumnPair = 1;
constexpr std::size_t NumberColumnPair = 2;
constexpr std::size_t SecondNumberColumnPair = 3;
constexpr std::size_t HighlightPair = 4;
constexpr std::size_t FirstHighlightDigitPair = 5;
constexpr std::size_t FirstHelpPair = 8;
constexpr std::size_t SecondHelpPair = 9;
constexpr std::size_t FirstIconPair = 10;
constexpr std::size_t SecondIconPair = 11;
constexpr std::size_t FooterLabelPair = 12;
constexpr std::size_t SecondFooterLabelPair = 13;
constexpr std::size_t FirstFooterDigitPair = 14;
constexpr std::size_t FooterMarkPair = 18;

// The highlight bar (96 x 16 from y 164) and, for character 1, its value's digits at (140 + 8 k, 166).
constexpr std::int32_t HighlightY = 164;
constexpr std::int32_t HighlightWidth = 96;
constexpr std::int32_t HighlightHeight = 16;
constexpr std::int32_t HighlightColumnU = 120;
constexpr std::uint8_t ValueCharacter = 1;
constexpr std::int32_t HighlightValueCap = 100;
constexpr std::int32_t HighlightDigitX = 140;
constexpr std::int32_t HighlightDigitY = 166;
constexpr std::int32_t IconY = 170;

// The footer: labels 6 and 5, the two words' digits, and sheet frame 113.
constexpr std::uint8_t FooterLabel = 6;
constexpr std::uint8_t SecondFooterLabel = 5;
constexpr std::int32_t FooterLabelX = 168;
constexpr std::int32_t FooterLabelY = 166;
constexpr std::int32_t SecondFooterLabelX = 236;
constexpr std::int32_t FooterDigitsY = 198;
constexpr std::int32_t FooterFirstWordX = 260;
constexpr std::int32_t FooterSecondWordX = 284;
constexpr std::int32_t FooterMarkFrame = 113;
constexpr std::int32_t FooterMarkX = 280;
constexpr std::int32_t FooterMarkY = 209;

// The cursor: x 42 (left column) or 174 (right), 16 lines a row below the layout's y.
constexpr std::int32_t LeftCursorX = 42;
constexpr std::int32_t RightCursorX = 174;

// The help lines on screen.
constexpr std::int32_t HelpLineX = 48;
constexpr std::int32_t FirstHelpLineY = 182;
constexpr std::int32_t SecondHelpLineY = 198;

// Text rows are 13 lines; a digit image shows 8 pixels from u 120 + 8 d of text area 2.
constexpr std::int32_t TextRows = 13;
constexpr std::int32_t DigitU = 120;
constexpr std::int32_t DigitWidth = 8;

// The quad of digit d (0 to 9) at (x, y), 8 x 13.
void SetDigitQuad(FGpuPacket& packet, std::int32_t x, std::int32_t y, std::int32_t digit) noexcept
{
    const std::int32_t u = DigitU + DigitWidth * digit;
    SetHudQuad(packet, x, y, x + DigitWidth, y + TextRows, u, 0, u + DigitWidth, TextRows);
}

std::int32_t LayoutWord(const FBattleHudData& data, std::size_t word) noexcept
{
    return data.Tables.LayoutWords[word];
}

// The ability record of entry i of the slot (none past the rules' 440).
const FAbilityRecord* EntryRecord(const FBattleRulesState& rules, std::uint8_t slot,
                                  std::int32_t entry) noexcept
{
    const bool inGear = HudInputs::IsSlotInGear(rules, slot);
    const std::uint32_t first = inGear ? FirstInGearRecord + InGearRecordStride * slot
                                       : FirstOnFootRecord + OnFootRecordStride * slot;
    return HudInputs::AbilityRecord(rules, first + static_cast<std::uint32_t>(entry));
}

} // namespace

void FBattleHudState::ShowAbilityList(std::uint8_t slot)
{
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    InitMenuPackets();
    BuildHudLabels();
    DrawScrollBarFrame(ScrollBarX, ScrollBarTop, ScrollBarBottom, ScrollBarFirstPiece, ScrollBarPieces);
    // The help lines' area blanked.
    FVramImage blank = MakeBlankHudImage(WideRowWidth);
    blank.X = HelpAreaX;
    blank.Y = HelpAreaY;
    UploadImage(blank, HudUploadTag::Text);

    const bool inGear = HudInputs::IsSlotInGear(*Rules, slot);
    const std::int32_t table = inGear ? InGearNameTable : OnFootNameTable;
    const std::int32_t set =
        inGear ? HudInputs::GearAbilitySet(*Rules, slot) : HudInputs::AbilitySet(*Rules, slot);
    for (std::int32_t i = 0; i < AbilityEntries && Fault == 0; ++i)
    {
        const bool learned = IsAbilityLearned(slot, i);
        const FAbilityRecord* record = EntryRecord(*Rules, slot, i);
        if (record == nullptr)
        {
            Fault = HudFault::OutOfRange;
            break;
        }
        const std::int32_t cost = learned ? HudInputs::RecordCost(*record) : 0;
        const std::int32_t nameX = NameX + NameColumnStep * (i & 1);
        const std::int32_t row = i / 2;
        const std::int32_t rowY = RowY + RowStep * row;
        ClearListRow(nameX, ClearY + RowStep * row);
        if (learned)
            PlaceListText(GetHudMessage(table, set * AbilityEntries + i), nameX, rowY);
        if ((i & 1) == 0)
            ClearListRow(CostX, ClearY + RowStep * row);
        const std::int32_t tens = cost / 10;
        if (tens > 9)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        const std::int32_t tensX = (i & 1) == 0 ? CostX : RightCostX;
        PlaceListNumber(static_cast<std::uint32_t>(cost), 2, tensX, rowY, learned);
    }
    DrawAbilityFooter(slot);
}

void FBattleHudState::UpdateAbilityCursor(std::uint8_t slot)
{
    if (Rules == nullptr)
        return;
    const std::uint8_t column = HudInputs::CursorIndex(*Rules);
    const std::uint8_t row = HudInputs::TopRow(*Rules);
    if (column != Menu.LastColumn || row != Menu.LastRow)
    {
        HighlightAbilityEntry(slot, column, row);
        Menu.LastColumn = column;
        Menu.LastRow = row;
    }
    const std::int32_t scroll = HudInputs::ScrollValue(*Rules);
    if (scroll != Menu.LastScroll)
    {
        DrawAbilityScrollMarks(scroll);
        PlaceAbilityListQuads(scroll);
        Menu.LastScroll = scroll;
    }
    DrawHudCursor((column & 1) != 0 ? RightCursorX : LeftCursorX,
                  RowStep * (column / 2) + LayoutWord(*Data, HudLayoutWord::AbilityCursorY));
}

void FBattleHudState::HighlightAbilityEntry(std::uint8_t slot, std::int32_t column, std::int32_t row)
{
    if (Menu.PacketsBuilt == 0)
    {
        Fault = HudFault::MenuNotBuilt;
        return;
    }
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const std::int32_t entry = Add32(column, Mul32(2, row));
    if (!IsAbilityLearned(slot, entry))
    {
        Menu.HighlightShown = 0;
        return;
    }
    PlaceAbilityHighlight(slot, entry);
    const FAbilityRecord* record = EntryRecord(*Rules, slot, entry);
    if (record == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    PlaceRecordIconLabels(HudInputs::RecordFlags(*record), LayoutWord(*Data, HudLayoutWord::AbilityIconX1),
                          LayoutWord(*Data, HudLayoutWord::AbilityIconX2), IconY);

    const std::uint8_t character = HudInputs::SlotCharacter(*Rules, slot);
    std::array<std::int32_t, 2> widths{};
    if (HudInputs::IsSlotInGear(*Rules, slot))
    {
        if (character > LastGearHelpCharacter)
        {
            // The highlight keeps whatever shown flag it had.
            Fault = HudFault::OutOfRange;
            return;
        }
        const std::int32_t gear =
            ReadStateByte(Rules->GameState, CharacterRecordOffset(character, PilotedGearField));
        widths = DrawHelpLines(InGearHelpTable, HelpPerCharacter * gear + 2 * entry);
    }
    else
        widths = DrawHelpLines(OnFootHelpTable, HelpPerCharacter * character + 2 * entry);
    PlaceHelpLineQuads(widths, HelpLineX);
    Menu.HighlightParity = Parity;
    Menu.HighlightShown = 1;
}

void FBattleHudState::PlaceAbilityListQuads(std::int32_t scroll)
{
    if (Menu.PacketsBuilt == 0)
    {
        Fault = HudFault::MenuNotBuilt;
        return;
    }
    FGpuPacket& left = MenuPacket(TextColumnPair);
    FGpuPacket& right = MenuPacket(SecondTextColumnPair);
    left.Clut = ClutA;
    right.Clut = ClutA;
    const std::int32_t bottom = Add32(scroll, 96);
    SetHudQuad(left, 52, 52, 148, 148, 0, scroll, 96, bottom);
    SetHudQuad(right, 184, 52, 280, 148, 120, scroll, 216, bottom);
    SetHudQuad(MenuPacket(NumberColumnPair), 156, 52, 172, 148, 0, scroll, 16, bottom);
    SetHudQuad(MenuPacket(SecondNumberColumnPair), 288, 52, 304, 148, 64, scroll, 80, bottom);
    Menu.PanelParity = Parity;
}

void FBattleHudState::PlaceAbilityHighlight(std::uint8_t slot, std::int32_t entry)
{
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const std::int32_t x = LayoutWord(*Data, HudLayoutWord::AbilityHighlightX);
    const std::int32_t u = HighlightColumnU * (entry & 1);
    const std::int32_t v = Mul32(HighlightHeight, entry / 2);
    SetHudQuad(MenuPacket(HighlightPair), x, HighlightY, x + HighlightWidth, HighlightY + HighlightHeight, u,
               v, u + HighlightWidth, Add32(v, HighlightHeight));
    Menu.HighlightDigits = 0;
    if (HudInputs::SlotCharacter(*Rules, slot) != ValueCharacter)
        return;
    const FAbilityRecord* record = EntryRecord(*Rules, slot, entry);
    if (record == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const std::int32_t value = std::min<std::int32_t>(
        HudInputs::RecordCostBase(*record) + HudInputs::CostBonus(*Rules, slot), HighlightValueCap);
    // Hundreds, tens and units, leading zeros left out (the units always shown); each digit keeps the
    // place it has in the three-digit form.
    const std::array<std::int32_t, 3> digits{value / 100, value / 10 % 10, value % 10};
    bool placed = false;
    for (std::int32_t k = 0; k < 3; ++k)
    {
        const std::int32_t digit = digits[static_cast<std::size_t>(k)];
        if (digit == 0 && !placed && k < 2)
            continue;
        placed = true;
        SetDigitQuad(MenuPacket(FirstHighlightDigitPair + Menu.HighlightDigits),
                     HighlightDigitX + DigitWidth * k, HighlightDigitY, digit);
        ++Menu.HighlightDigits;
    }
}

void FBattleHudState::DrawAbilityFooter(std::uint8_t slot)
{
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    SetMenuLabel(FooterLabelPair, FooterLabelX, FooterLabelY, FooterLabel);
    SetMenuLabel(SecondFooterLabelPair, SecondFooterLabelX, FooterDigitsY, SecondFooterLabel);
    // Each word: its tens digit when it is above 9, and its units; two digits are all the footer has
    // room for, so a word above 99 shows its last two.
    const std::array<std::uint16_t, 2> words = HudInputs::FooterWords(*Rules, slot);
    const std::array<std::int32_t, 2> wordX{FooterFirstWordX, FooterSecondWordX};
    for (std::size_t w = 0; w < words.size(); ++w)
    {
        const std::size_t pair = FirstFooterDigitPair + 2 * w;
        if (words[w] > 9)
            SetDigitQuad(MenuPacket(pair), wordX[w], FooterDigitsY, words[w] / 10 % 10);
        SetDigitQuad(MenuPacket(pair + 1), wordX[w] + DigitWidth, FooterDigitsY, words[w] % 10);
    }
    // Pair 18 as a list of one entry.
    AppendSheetFrame(FooterMarkFrame,
                     {std::span<FHudPrimitivePair>(&Menu.Packets[FooterMarkPair], 1), nullptr, nullptr}, 0,
                     FooterMarkX, FooterMarkY, FullScale);
    Menu.FooterParity = Parity;
}

void FBattleHudState::DrawAbilityScrollMarks(std::int32_t scroll)
{
    FHudSpriteList<60>& marks = Menu.Marks;
    marks.Count = 0;
    for (std::int32_t k = 0; k < ScrollMarkSteps; ++k)
        AppendSheetFrame(ScrollMarkFrame, marks.Ref(), marks.Count, ScrollBarX,
                         Add32(scroll, ScrollMarkFirstY + ScrollMarkStep * k), FullScale);
    AppendSheetFrame(ScrollMarkFrame, marks.Ref(), marks.Count, ScrollBarX, Add32(scroll, ScrollMarkLastY),
                     FullScale);
    marks.Parity = Parity;
    marks.Shown = 1;
}

bool FBattleHudState::IsAbilityLearned(std::uint8_t slot, std::int32_t entry)
{
    if (entry < 0 || entry >= AbilityEntries)
        return false;
    if (slot >= PartySlots || Rules == nullptr || Rules->GameState == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return false;
    }
    const std::uint8_t character = HudInputs::SlotCharacter(*Rules, slot);
    if (character > LastLearnedCharacter)
    {
        Fault = HudFault::OutOfRange;
        return false;
    }
    const std::uint64_t field =
        HudInputs::IsSlotInGear(*Rules, slot) ? LearnedInGearField : LearnedOnFootField;
    const std::uint16_t learned = ReadStateWord(Rules->GameState, PartyRecordOffset(character, field));
    return ((learned >> (15 - entry)) & 1) != 0;
}

void FBattleHudState::PlaceRecordIconLabels(std::uint16_t flags, std::int32_t x1, std::int32_t x2,
                                            std::int32_t y) noexcept
{
    const std::uint8_t first = (flags & 0x4000) != 0 ? 9 : (flags & 0x1000) != 0 ? 7 : 8;
    const std::uint16_t kind = flags & 0x000F;
    const std::uint8_t second = kind == 1 ? 13 : kind == 2 ? 21 : 12;
    SetMenuLabel(FirstIconPair, x1, y, first);
    SetMenuLabel(SecondIconPair, x2, y, second);
}

void FBattleHudState::PlaceHelpLineQuads(const std::array<std::int32_t, 2>& widths, std::int32_t x) noexcept
{
    SetHudQuad(MenuPacket(FirstHelpPair), x, FirstHelpLineY, Add32(x, widths[0]), FirstHelpLineY + TextRows,
               0, 0, widths[0], TextRows);
    SetHudQuad(MenuPacket(SecondHelpPair), x, SecondHelpLineY, Add32(x, widths[1]),
               SecondHelpLineY + TextRows, 0, 0, widths[1], TextRows);
}

} // namespace Varnoth
