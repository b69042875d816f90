// The gear's command lists and the HUD's numbers: the ring's row of buttons, up to three command lines
// (a name and a count each), a slot's two numbers and a party position's three number strings.
//
// Command line b's name is drawn into text image b / 2 (plane b % 2), which goes to text area 3 at
// (960 + 30 (b / 2), 26); its count's digits go to (990 + 8 b, 0) of the same area, 2 words a digit.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/state/GameStateBytes.h"
#include "core/state/TextCodeOptions.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t PartySlots = 3;
constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t DigitPlaces = 9;

// Numbers of the picture display: digit d is sheet frame 146 + d.
constexpr std::int32_t FirstNumberFrame = 146;

// The gear's commands 0 to 14; command k's id is byte 547 + k of the Battle program's record, ids 0 to
// 15 naming bit 15 - id of the character's command flags (the party record's word 4), any other id none.
constexpr std::int32_t LastCommand = 14;
constexpr std::size_t CommandIdsAt = 547;
constexpr std::uint8_t LastCommandId = 15;
constexpr std::uint8_t NoCommandId = 16;
constexpr std::uint64_t CommandFlagsField = 4;
constexpr std::uint8_t CharacterLimit = 100; // characters above it have no party record

// The command lines: three at most, names from message table t + 28 (t the gear's text code; code 10 reads
// as 2 when the HUD's option byte 4 is set).
constexpr std::int32_t LastLine = 2;
constexpr std::int32_t NameTableBase = 28;
constexpr std::uint8_t SwitchedTextCode = 10;
constexpr std::uint8_t SwitchedTextCodeAs = 2;
constexpr std::size_t TextCodeOption = 4;
constexpr std::int32_t NameImageX = 960;
constexpr std::int32_t NameImageY = 26;
constexpr std::int32_t NameImageWidth = 30;
constexpr std::int32_t TextRows = 13;
constexpr std::int32_t NameU = 120; // a text image's width in pixels
constexpr std::int32_t CountImageX = 990;
constexpr std::int32_t CountImageY = 0;
constexpr std::int32_t CountLineWords = 8;
constexpr std::int32_t CountDigitWords = 2;
constexpr std::int32_t CountDigitPixels = 8;
constexpr std::int32_t CountLineU = 32;
constexpr std::int32_t CountFirstDigit = 5; // the last four digits
// Line b's rows on screen: 200 - 16 b to 213 - 16 b; its name from x h + 134 and its count from h + 234,
// h = 16 column + 4 b + 16.
constexpr std::int32_t LineTop = 200;
constexpr std::int32_t LineStep = 16;
constexpr std::int32_t ColumnStep = 16;
constexpr std::int32_t LineShift = 4;
constexpr std::int32_t LineLeft = 16;
constexpr std::int32_t NameLeft = 134;
constexpr std::int32_t CountLeft = 234;

// The ring row: at most seven entries of gear levels 0 to 2 (255 empty) as frames 94, 95 and 93 from
// (128, 208), 16 apart; the pad-button frames 8, 9 and 7 before the command lines.
constexpr std::uint8_t MaxRingEntries = 7;
constexpr std::uint8_t EmptyRingEntry = 255;
constexpr std::array<std::int32_t, 3> RingLevelFrames{94, 95, 93};
constexpr std::int32_t RingLeft = 128;
constexpr std::int32_t RingY = 208;
constexpr std::int32_t RingStep = 16;
constexpr std::int32_t FirstButtonFrame = 8;
constexpr std::int32_t SecondButtonFrame = 9;
constexpr std::int32_t ThirdButtonFrame = 7;
constexpr std::int32_t FirstButtonColumn = 8;
constexpr std::int32_t SecondButtonLeft = 132;
constexpr std::int32_t ThirdButtonLeft = 136;
constexpr std::int32_t ButtonRows = 13; // a button stands at y 16 (13 - line)
// The gear's raised level: commands 12, 13 and 14.
constexpr std::uint8_t RaisedLevel = 4;
constexpr std::uint8_t NoSelection = 255;
constexpr std::int32_t RaisedFirstCommand = 12;
constexpr std::int32_t RaisedSecondCommand = 13;
constexpr std::int32_t RaisedThirdCommand = 14;

// Command 33: the slot's fuel right-aligned from (32, 204), its maximum left-aligned from (72, 204) after
// frame 156 at (65, 204); four digits each, 8 apart.
constexpr std::int32_t SlotNumberGroup = 17;
constexpr std::int32_t SlotMaximumGroup = 18;
constexpr std::int32_t SlotNumberFirstDigit = 5;
constexpr std::int32_t SlotNumberX = 32;
constexpr std::int32_t SlotMaximumX = 72;
constexpr std::int32_t SlotNumberY = 204;
constexpr std::int32_t SlotNumberStep = 8;
constexpr std::int32_t SlotSeparatorFrame = 156;
constexpr std::int32_t SlotSeparatorX = 65;

// Command 32: the counts of commands 0 to 2 (their low bytes) as three text codes 131 + digit each, the
// digits from the first that is not 0 (the units always), the rest 255.
constexpr std::int32_t PositionNumberFirstDigit = 6;
constexpr std::uint8_t FirstDigitCode = 131;
constexpr std::uint8_t NoDigitCode = 255;
// The character whose position gets no info panel.
constexpr std::uint8_t NoInfoPanelCharacter = 7;

// Command k's id byte; none (NoCommandId) past the record, as with no Battle program.
std::uint8_t CommandId(const FBattleRulesState& rules, std::int32_t command) noexcept
{
    const FByteSpan record = HudInputs::ProgramRecord(rules);
    const std::size_t at = CommandIdsAt + static_cast<std::size_t>(command);
    return at < record.size() ? record[at] : NoCommandId;
}

} // namespace

std::int32_t FBattleHudState::DrawNumber(std::int32_t group, std::uint32_t number, std::int32_t firstDigit,
                                         std::int32_t x, std::int32_t y, std::int32_t step, bool leftAlign)
{
    if (firstDigit >= DigitPlaces)
        return 0;
    const FHudListRef list = PictureGroup(group);
    if (list.Count == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return 0;
    }
    return AppendNumberFrames(list, *list.Count, number, firstDigit, x, y, leftAlign, FirstNumberFrame, step);
}

bool FBattleHudState::CanUseCommand(std::uint8_t slot, std::int32_t command)
{
    if (Rules == nullptr || Rules->GameState == nullptr || slot >= PartySlots || command < 0 ||
        command > LastCommand)
    {
        Fault = HudFault::OutOfRange;
        return false;
    }
    const std::uint8_t character = HudInputs::SlotCharacter(*Rules, slot);
    if (character > CharacterLimit)
    {
        Fault = HudFault::OutOfRange;
        return false;
    }
    const std::uint8_t id = CommandId(*Rules, command);
    if (id > LastCommandId)
        return false;
    const std::uint16_t flags =
        ReadStateWord(Rules->GameState, PartyRecordOffset(character, CommandFlagsField));
    return (flags & (0x8000u >> id)) != 0;
}

std::int32_t FBattleHudState::AddListLine(std::uint8_t slot, std::int32_t line, std::int32_t column,
                                          std::int32_t command, std::array<FVramImage, 2>& images)
{
    const std::int32_t next = Add32(line, 1);
    if (Fault != 0 || line < 0 || line > LastLine || command < 0 || command > LastCommand)
    {
        if (Fault == 0)
            Fault = HudFault::ListFull;
        return next;
    }
    const std::uint8_t id = Rules != nullptr ? CommandId(*Rules, command) : NoCommandId;
    if (slot >= PartySlots || id == NoCommandId)
    {
        // No rules, no slot, or no Battle program to name the command.
        Fault = HudFault::OutOfRange;
        return next;
    }
    const auto b = static_cast<std::size_t>(line);
    const bool odd = (line & 1) != 0;
    // The name pair is made a text quad here: the lists' reset leaves it empty (never drawn).
    FHudPrimitivePair& name = Combo.Names.Entries[b];
    ResetHudTextPair(name, HudTextArea::Third, ClutA);
    SetQuadClut(name, odd);

    std::uint8_t code = RemapTextCode(Rules->GetCharacterOptions(), HudInputs::GearTextCode(*Rules, slot));
    if (code == SwitchedTextCode && Options[TextCodeOption] != 0)
        code = SwitchedTextCodeAs;
    const FByteSpan text = GetHudMessage(NameTableBase + code, id);
    if (text.empty())
        return next;

    const std::int32_t half = line / 2;
    FVramImage& image = images[static_cast<std::size_t>(half)];
    const std::int32_t width = DrawTextInto(ListLayout, text, image, odd ? 1 : 0);
    PlaceImageCopy(image, NameImageX + NameImageWidth * half, NameImageY, NameImageWidth, TextRows);

    const std::int32_t top = LineTop - LineStep * line;
    const std::int32_t bottom = top + TextRows;
    const std::int32_t h = Add32(Add32(Mul32(ColumnStep, column), LineShift * line), LineLeft);
    const std::int32_t nameX = Add32(h, NameLeft);
    const std::int32_t nameU = NameU * half;
    SetHudQuad(name[Parity], nameX, top, Add32(nameX, width), bottom, nameU, NameImageY, Add32(nameU, width),
               NameImageY + TextRows);

    FHudPrimitivePair& count = Combo.Counts.Entries[b];
    ResetHudTextPair(count, HudTextArea::Third, ClutA);
    const std::array<std::uint8_t, DigitPlaces> digits =
        NumberDigits(HudInputs::CommandCount(*Rules, static_cast<std::size_t>(command)));
    std::int32_t copied = 0;
    for (std::int32_t p = CountFirstDigit; p < DigitPlaces; ++p)
    {
        const std::uint8_t digit = digits[static_cast<std::size_t>(p)];
        if (digit == BlankDigitPlace)
            continue;
        PlaceListDigit(digit, CountImageX + CountLineWords * line + CountDigitWords * copied, CountImageY);
        ++copied;
    }
    const std::int32_t countX = Add32(h, CountLeft);
    const std::int32_t countWidth = CountDigitPixels * copied;
    const std::int32_t countU = CountLineU * line + NameU;
    SetHudQuad(count[Parity], countX, top, Add32(countX, countWidth), bottom, countU, CountImageY,
               countU + countWidth, CountImageY + TextRows);

    Combo.Names.Count = Add32(Combo.Names.Count, 1);
    Combo.Counts.Count = Add32(Combo.Counts.Count, 1);
    return next;
}

void FBattleHudState::BuildCommandLists(std::uint8_t slot, std::uint8_t selection)
{
    if (Combo.Ready == 0)
    {
        Fault = HudFault::ComboNotReset;
        return;
    }
    if (Rules == nullptr || slot >= PartySlots || HudInputs::RingEntryCount(*Rules) > MaxRingEntries)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const std::int32_t entries = HudInputs::RingEntryCount(*Rules);
    Combo.Buttons.Count = 0;
    Combo.Names.Count = 0;
    Combo.Counts.Count = 0;
    for (std::int32_t i = 0; i < entries; ++i)
    {
        const std::uint8_t kind = HudInputs::RingEntryKind(*Rules, static_cast<std::size_t>(i));
        if (kind == EmptyRingEntry)
            continue;
        if (kind >= RingLevelFrames.size())
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        AppendSheetFrame(RingLevelFrames[kind], Combo.Buttons.Ref(), Combo.Buttons.Count,
                         RingLeft + RingStep * i, RingY, FullScale);
    }

    // The first command: the selection's level in the row of the ring's base entry while a combination is
    // continued, else the selection's own row; commands 12 to 14 at the raised level.
    const bool listMode = HudInputs::IsListMode(*Rules);
    const bool raised = HudInputs::GearLevel(*Rules) == RaisedLevel;
    std::int32_t first = listMode ? selection + 3 * HudInputs::RingBase(*Rules) + 3 : 3 * selection + 3;
    if (raised)
        first = selection == NoSelection ? RaisedFirstCommand : selection + RaisedFirstCommand;

    std::array<FVramImage, 2> images{MakeBlankHudImage(NameImageWidth), MakeBlankHudImage(NameImageWidth)};
    std::int32_t line = 0;
    const bool firstUsable = CanUseCommand(slot, first);
    if (Fault != 0)
        return;
    if (firstUsable && listMode)
        line = AddListLine(slot, 0, entries - 1, first, images);
    else if (firstUsable && !HudInputs::IsCommandDisabled(*Rules, slot, 0))
    {
        AppendSheetFrame(FirstButtonFrame, Combo.Buttons.Ref(), Combo.Buttons.Count,
                         RingStep * (entries + FirstButtonColumn), RingY, FullScale);
        line = AddListLine(slot, 0, entries - 1, first, images);
    }
    if (Fault != 0)
        return;

    if (!listMode || !firstUsable)
    {
        const std::int32_t second = raised ? RaisedSecondCommand : 3 * selection + 4;
        if (CanUseCommand(slot, second) && !HudInputs::IsCommandDisabled(*Rules, slot, 1))
        {
            AppendSheetFrame(SecondButtonFrame, Combo.Buttons.Ref(), Combo.Buttons.Count,
                             RingStep * entries + SecondButtonLeft, RingStep * (ButtonRows - line),
                             FullScale);
            line = AddListLine(slot, line, entries, second, images);
        }
        if (Fault != 0)
            return;
        const std::int32_t third = raised ? RaisedThirdCommand : 3 * selection + 5;
        if (CanUseCommand(slot, third) && !HudInputs::IsCommandDisabled(*Rules, slot, 2))
        {
            AppendSheetFrame(ThirdButtonFrame, Combo.Buttons.Ref(), Combo.Buttons.Count,
                             RingStep * entries + ThirdButtonLeft, RingStep * (ButtonRows - line), FullScale);
            AddListLine(slot, line, entries, third, images);
        }
        if (Fault != 0)
            return;
    }

    Combo.Names.Parity = Parity;
    Combo.Buttons.Parity = Parity;
    Combo.Counts.Parity = Parity;
    Combo.Shown = 1;
}

void FBattleHudState::ShowSlotNumbers(std::uint8_t slot)
{
    if (Combo.Ready == 0)
    {
        Fault = HudFault::ComboNotReset;
        return;
    }
    if (Rules == nullptr || slot >= PartySlots)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const std::array<std::uint16_t, 2> numbers = HudInputs::SlotNumbers(*Rules, slot);
    Picture.Counts[SlotNumberGroup] = 0;
    DrawNumber(SlotNumberGroup, numbers[0], SlotNumberFirstDigit, SlotNumberX, SlotNumberY, SlotNumberStep,
               false);
    Picture.Counts[SlotMaximumGroup] = 0;
    DrawNumber(SlotMaximumGroup, numbers[1], SlotNumberFirstDigit, SlotMaximumX, SlotNumberY, SlotNumberStep,
               true);
    const FHudListRef maximum = PictureGroup(SlotMaximumGroup);
    AppendSheetFrame(SlotSeparatorFrame, maximum, *maximum.Count, SlotSeparatorX, SlotNumberY, FullScale);
    Picture.Parities[SlotNumberGroup] = Parity;
    Picture.Parities[SlotMaximumGroup] = Parity;
}

void FBattleHudState::SetPositionNumbers(std::uint8_t position)
{
    if (Rules == nullptr || position >= PartySlots)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    FHudStepMarks::FPositionRecord& record = Steps.Positions[position];
    for (std::size_t j = 0; j < record.Numbers.size(); ++j)
    {
        const std::array<std::uint8_t, DigitPlaces> digits =
            NumberDigits(HudInputs::CommandCount(*Rules, j) & 0xFFu);
        std::array<std::uint8_t, 4>& text = record.Numbers[j];
        std::size_t written = 0;
        for (std::int32_t p = PositionNumberFirstDigit; p < DigitPlaces; ++p)
        {
            const std::uint8_t digit = digits[static_cast<std::size_t>(p)];
            if (digit != BlankDigitPlace)
                text[written++] = static_cast<std::uint8_t>(FirstDigitCode + digit);
        }
        // Three bytes a string; the record's fourth byte of each stays as it was.
        while (written < 3)
            text[written++] = NoDigitCode;
    }
    ResetComboDisplay();
    if (HudInputs::SlotCharacter(*Rules, position) != NoInfoPanelCharacter)
        LayoutInfoPanel();
}

} // namespace Varnoth
