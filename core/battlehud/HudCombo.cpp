// The button combination display: the buttons pressed so far as icons, and the names of the combination
// they reach and of the combinations that can still follow.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/state/GameRecord.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>
#include <array>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t PartySlots = 3;
constexpr std::int32_t FullScale = 4096;

// The buttons pressed so far: input byte 0, 2 or 3 (at most seven of them) is icon frame 93, 94 or 95,
// 16 pixels apart from x 80 on line 208.
constexpr std::uint8_t MaxInputs = 7;
constexpr std::int32_t IconLeft = 80;
constexpr std::int32_t IconStep = 16;
constexpr std::int32_t IconY = 208;
constexpr std::int32_t FirstInputFrame = 93;
// The button that ends a combination (frame 7), and the buttons that open continuations A and B (8, 9),
// each followed by the ending button 16 pixels to its right.
constexpr std::int32_t EndFrame = 7;
constexpr std::int32_t ContinuationAFrame = 8;
constexpr std::int32_t ContinuationBFrame = 9;
constexpr std::int32_t ContinuationAX = 84;
constexpr std::int32_t ContinuationBX = 88;
constexpr std::int32_t ContinuationEndOffset = 16;
constexpr std::int32_t RowStep = 16;

// The combination table (the Battle program's record): 13 patterns of 7 input bytes from byte 0, then
// from byte 91 one row of 23 bytes per ability set (16 sets), whose byte j is the combination number of
// pattern j (the 13 main patterns, then the 10 continuations).
constexpr std::size_t PatternCount = 13;
constexpr std::size_t PatternBytes = 7;
constexpr std::size_t SetRowsAt = 91;
constexpr std::size_t SetRowBytes = 23;
constexpr std::uint8_t AbilitySets = 16;
constexpr std::uint8_t PendingInput = 255;
// Pattern j's continuations: the row byte of the combination that follows it, -1 none.
constexpr std::array<std::int8_t, PatternCount> ContinuationA = {13, 14, 15, 16, 17, 18, -1,
                                                                 -1, 19, -1, -1, -1, -1};
constexpr std::array<std::int8_t, PatternCount> ContinuationB = {20, 21, -1, 22, -1, -1, -1,
                                                                 -1, -1, -1, -1, -1, -1};
// Block words 0, 1 and 2 of the slot: continuation A, continuation B, every combination.
constexpr std::size_t BlockA = 0;
constexpr std::size_t BlockB = 1;
constexpr std::size_t BlockAll = 2;

// The learned word: the party record's word 0 of characters 0 to 100, bit 15 - n for combination n.
constexpr std::uint8_t LastCharacter = 100;
constexpr std::int32_t LastCombination = 15;

// The names: row r's text drawn into image r / 2 at (960 + 30 (r / 2), 26) of text area 3, shown from
// (96 + 16 (column + line) + 4 r, 200 - 16 r), 13 lines high.
constexpr std::int32_t NameRows = 3;
constexpr std::int16_t NameImageWords = 30;
constexpr std::int32_t NameImageX = 960;
constexpr std::int32_t NameImageY = 26;
constexpr std::int32_t NameImagePixels = 120;
constexpr std::int32_t TextLineRows = 13;
constexpr std::int32_t NameLeft = 96;
constexpr std::int32_t NameColumnStep = 16;
constexpr std::int32_t NameRowShift = 4;
constexpr std::int32_t NameTop = 200;

// Pattern j (0 to 12) that the sequence equals in all seven bytes, PatternCount for none; a table too
// short to hold the patterns and the set's row finds none.
std::size_t FindPattern(FByteSpan table, const std::array<std::uint8_t, MaxInputs>& sequence,
                        std::uint8_t set) noexcept
{
    if (table.size() < SetRowsAt + SetRowBytes * (std::size_t{set} + 1))
        return PatternCount;
    for (std::size_t j = 0; j < PatternCount; ++j)
    {
        const FByteSpan pattern = table.subspan(PatternBytes * j, PatternBytes);
        if (std::equal(pattern.begin(), pattern.end(), sequence.begin()))
            return j;
    }
    return PatternCount;
}

} // namespace

void FBattleHudState::ResetComboDisplay()
{
    // The combination lists and the picture display's 273 pairs emptied, its drift back at (160, 100),
    // and the lists ready for the combination commands.
    for (FHudListRef list : {Combo.Names.Ref(), Combo.Buttons.Ref(), Combo.Counts.Ref()})
    {
        for (FHudPrimitivePair& pair : list.Entries)
            ClearHudPair(pair);
        *list.Count = 0;
        *list.Parity = 0;
    }
    Combo.Shown = 0;
    for (FHudPrimitivePair& pair : Picture.Entries)
        ClearHudPair(pair);
    Picture.Counts.fill(0);
    Picture.Parities.fill(0);
    Picture.Drift.X = 160;
    Picture.Drift.Y = 100;
    Combo.Ready = 1;
}

void FBattleHudState::ShowComboInput(std::uint8_t slot)
{
    if (Combo.Ready == 0)
    {
        Fault = HudFault::ComboNotReset;
        return;
    }
    if (slot >= PartySlots || Rules == nullptr || HudInputs::InputCount(*Rules) > MaxInputs ||
        HudInputs::AbilitySet(*Rules, slot) >= AbilitySets)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const std::int32_t count = HudInputs::InputCount(*Rules);
    const std::uint8_t set = HudInputs::AbilitySet(*Rules, slot);

    // The buttons pressed so far.
    Combo.Names.Count = 0;
    Combo.Buttons.Count = 0;
    for (FVramImage& image : Combo.NameImages)
        image = MakeBlankHudImage(NameImageWords);
    std::array<std::uint8_t, MaxInputs> sequence{};
    for (std::size_t k = 0; k < sequence.size(); ++k)
        sequence[k] = HudInputs::InputByte(*Rules, k);
    for (std::int32_t j = 0; j < count; ++j)
    {
        const std::uint8_t input = sequence[static_cast<std::size_t>(j)];
        if (input != 0 && input != 2 && input != 3)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        const std::int32_t frame = input == 0 ? FirstInputFrame : FirstInputFrame - 1 + input;
        AppendSheetFrame(frame, Combo.Buttons.Ref(), Combo.Buttons.Count, IconLeft + IconStep * j, IconY,
                         FullScale);
    }

    // The combination reached. While the newest press is pending, the patterns are matched without it:
    // they end before the press that finishes them.
    const bool pending = HudInputs::IsInputPending(*Rules);
    if (pending && count != 0)
        sequence[static_cast<std::size_t>(count - 1)] = PendingInput;
    const FByteSpan table = HudInputs::ProgramRecord(*Rules);
    const std::size_t pattern = FindPattern(table, sequence, set);
    const bool found = pattern < PatternCount;
    const FByteSpan setRow = found ? table.subspan(SetRowsAt + SetRowBytes * set, SetRowBytes) : FByteSpan{};

    // Its name on row 0 when it is learned and not blocked, after the ending button unless that press is
    // the pending one (the name then takes the pending button's place).
    std::int32_t i = count;
    std::int32_t rows = 0;
    bool mainShown = false;
    if (found && IsComboLearned(slot, setRow[pattern]) && HudInputs::BlockWord(*Rules, slot, BlockAll) == 0)
    {
        if (pending)
            --i;
        else
            AppendSheetFrame(EndFrame, Combo.Buttons.Ref(), Combo.Buttons.Count, IconLeft + IconStep * i,
                             IconY, FullScale);
        rows = DrawComboName(slot, 0, i, setRow[pattern], 0);
        mainShown = true;
    }

    // The learned combinations that can follow, one row up each: their opening button, the ending button
    // and the name.
    if (found && !(pending && mainShown))
    {
        struct FContinuation
        {
            std::int8_t Entry;
            std::int32_t Frame;
            std::int32_t X;
            std::size_t Block;
        };
        const std::array<FContinuation, 2> continuations = {{
            {ContinuationA[pattern], ContinuationAFrame, ContinuationAX, BlockA},
            {ContinuationB[pattern], ContinuationBFrame, ContinuationBX, BlockB},
        }};
        for (const FContinuation& continuation : continuations)
        {
            if (continuation.Entry < 0)
                continue;
            const std::uint8_t combination = setRow[static_cast<std::size_t>(continuation.Entry)];
            if (!IsComboLearned(slot, combination) ||
                HudInputs::BlockWord(*Rules, slot, continuation.Block) != 0 ||
                HudInputs::BlockWord(*Rules, slot, BlockAll) != 0)
                continue;
            const std::int32_t x = continuation.X + IconStep * i;
            const std::int32_t y = IconY - RowStep * rows;
            AppendSheetFrame(continuation.Frame, Combo.Buttons.Ref(), Combo.Buttons.Count, x, y, FullScale);
            AppendSheetFrame(EndFrame, Combo.Buttons.Ref(), Combo.Buttons.Count, x + ContinuationEndOffset, y,
                             FullScale);
            rows = DrawComboName(slot, rows, i, combination, 1);
        }
    }
    Combo.Names.Parity = Parity;
    Combo.Buttons.Parity = Parity;
    Combo.Shown = 1;
}

std::int32_t FBattleHudState::DrawComboName(std::uint8_t slot, std::int32_t row, std::int32_t column,
                                            std::int32_t name, std::int32_t line)
{
    const std::int32_t next = Add32(row, 1);
    if (Fault != 0)
        return next;
    if (row < 0 || row >= NameRows || Combo.Names.Count < 0 || Combo.Names.Count >= NameRows)
    {
        Fault = HudFault::ListFull;
        return next;
    }
    if (slot >= PartySlots || Rules == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return next;
    }

    // The row's pair: a textured quad of text area 3, plane 0 (CLUT A) on even rows, plane 1 (B) on odd.
    FHudPrimitivePair& pair = Combo.Names.Entries[static_cast<std::size_t>(row)];
    ResetHudTextPair(pair, HudTextArea::Third, (row & 1) != 0 ? ClutB : ClutA);

    const FTextCodeOptions options = Rules->GetCharacterOptions();
    const FByteSpan text =
        GetHudMessage(MapOptionMember(options.A, options.B, HudInputs::SlotCharacter(*Rules, slot)), name);
    if (text.empty())
        return next;
    FVramImage& image = Combo.NameImages[static_cast<std::size_t>(row / 2)];
    if (image.Width != NameImageWords || image.Height != TextLineRows)
        image = MakeBlankHudImage(NameImageWords);
    const std::int32_t width = DrawTextInto(ComboLayout, text, image, row % 2);
    image.X = static_cast<std::uint16_t>(NameImageX + NameImageWords * (row / 2));
    image.Y = NameImageY;
    UploadImage(image, HudUploadTag::Text);

    const std::int32_t x0 =
        Add32(Add32(NameLeft, Mul32(NameColumnStep, Add32(column, line))), NameRowShift * row);
    const std::int32_t y0 = NameTop - RowStep * row;
    const std::int32_t u0 = NameImagePixels * (row / 2);
    SetHudQuad(pair[Parity], x0, y0, Add32(x0, width), y0 + TextLineRows, u0, NameImageY, u0 + width,
               NameImageY + TextLineRows);
    ++Combo.Names.Count;
    return next;
}

bool FBattleHudState::IsComboLearned(std::uint8_t slot, std::int32_t combination)
{
    if (slot >= PartySlots || Rules == nullptr || Rules->GameState == nullptr ||
        HudInputs::SlotCharacter(*Rules, slot) > LastCharacter)
    {
        Fault = HudFault::OutOfRange;
        return false;
    }
    const std::uint8_t character = HudInputs::SlotCharacter(*Rules, slot);
    const std::uint16_t learned =
        Rules->MaskLearnable(character, ReadStateWord(Rules->GameState, PartyRecordOffset(character, 0)));
    if (combination < 0 || combination > LastCombination)
        return false;
    return ((learned >> (LastCombination - combination)) & 1) != 0;
}

void FBattleHudState::DrawComboDisplay()
{
    if (Combo.Shown == 0)
        return;
    for (const FHudListRef list : {Combo.Names.Ref(), Combo.Buttons.Ref(), Combo.Counts.Ref()})
        PushSpriteList(list.Entries, *list.Count, *list.Parity, 0);
}

} // namespace Varnoth
