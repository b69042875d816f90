// The result screen's pages 2 to 4: a member's growth, the name line of what it learned, and the summary
// with the money and the rewards.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace Varnoth
{
namespace
{

constexpr std::int32_t FullScale = 4096;
constexpr std::uint8_t LastSlot = 2;
constexpr std::uint8_t LastCharacter = 10;

// Sheet frames: the party faces from 252, the rise and fall signs, and the placement that draws nothing.
constexpr std::int32_t FirstFaceFrame = 252;
constexpr std::int32_t RiseFrame = 227;
constexpr std::int32_t FallFrame = 229;
constexpr std::uint8_t NoFrame = 255;

// The page face: at (62, 164) on the growth page, at (64, 164) on the name line.
constexpr std::int32_t GrowthFaceX = 62;
constexpr std::int32_t NameFaceX = 64;
constexpr std::int32_t PageFaceY = 164;

// The growth page: the two maxima at y 128 and 136, the seven stats from y 144, 8 lines apart; their bars
// from 2 to 8 lines below the row's top, 64 pixels at the largest value.
constexpr std::int32_t MaximaY = 128;
constexpr std::int32_t FirstStatY = 144;
constexpr std::int32_t RowStep = 8;
constexpr std::int32_t BarTop = 2;
constexpr std::int32_t BarBottom = 8;
constexpr std::int32_t FullBar = 64;
constexpr std::uint8_t BarCode = 0x38; // an opaque Gouraud quad
constexpr FHudColour OldBarTop{255, 128, 128};
constexpr FHudColour RiseBarTop{255, 0, 0};
constexpr FHudColour FallBarTop{0, 0, 255};
constexpr FHudColour BarBottomColour{0, 0, 0};
// The two maxima after the growth: words 78 and 82 of the character's record.
constexpr std::array<std::uint64_t, 2> NewMaximumFields = {78, 82};
// Their numbers show three and two digits.
constexpr std::array<std::int32_t, 2> MaximumFirstDigits = {6, 7};
constexpr std::int32_t StatFirstDigit = 6;

// The name line: the text image at (960, 26) of text area 3, shown at (82, 156); label 14 after it.
constexpr std::int32_t RowImageWidth = 30;
constexpr std::int32_t TextRows = 13;
constexpr std::int32_t NameImageX = 960;
constexpr std::int32_t NameImageY = 26;
constexpr std::int32_t NameX = 82;
constexpr std::int32_t NameY = 156;
constexpr std::uint8_t NameLabel = 14;
// Names of what a member learned: table 20 holds 16 entries a character, else the character's own table.
constexpr std::int32_t LearnedNameTable = 20;
constexpr std::int32_t LearnedNamesPerCharacter = 16;
constexpr FHudColour LearnedNameColour{128, 128, 0};
constexpr FHudColour OwnNameColour{0, 128, 0};

// The summary: the gained amount's last six digits at (216, 80), the money's nine at (192, 96), labels
// 10 and 12, and the reward rows 16 lines apart from y 48 (row images 13 lines apart in text area 1).
constexpr std::int32_t GainedFirstDigit = 3;
constexpr std::int32_t GainedX = 216;
constexpr std::int32_t GainedY = 80;
constexpr std::int32_t MoneyX = 192;
constexpr std::int32_t MoneyY = 96;
struct FSummaryLabel
{
    std::uint8_t Label;
    std::int32_t X;
    std::int32_t Y;
};
constexpr std::array<FSummaryLabel, 2> SummaryLabels = {{{10, 32, 32}, {12, 184, 64}}};
constexpr std::int32_t RewardImageX = 896;
constexpr std::int32_t RewardImageY = 256;
constexpr std::int32_t RewardNameX = 44;
constexpr std::int32_t RewardCountX = 148;
constexpr std::int32_t RewardRowStep = 16;
constexpr std::int32_t FirstRewardRow = 3;
constexpr std::int32_t DigitTexelStep = 8;
constexpr std::int32_t FirstDigitTexel = 15; // the digit images start at u 120 of text area 2
// The message tables of the reward kinds 0 to 4.
constexpr std::array<std::int32_t, 5> RewardTables = {23, 17, 22, 51, 50};

// Commands 52 to 54's checks: the result screen ready (fault 10) and a party slot (fault 3).
bool IsResultSlot(FBattleHudState& state, std::uint8_t slot) noexcept
{
    if (state.Result.Ready == 0)
    {
        state.Fault = HudFault::ResultNotReset;
        return false;
    }
    if (slot > LastSlot)
    {
        state.Fault = HudFault::OutOfRange;
        return false;
    }
    return true;
}

// The slot's character, one of 0 to 10 (any other, or no rules' state: fault 3).
std::optional<std::uint8_t> ResultCharacter(FBattleHudState& state, std::uint8_t slot) noexcept
{
    if (state.Rules != nullptr && HudInputs::SlotCharacter(*state.Rules, slot) <= LastCharacter)
        return HudInputs::SlotCharacter(*state.Rules, slot);
    state.Fault = HudFault::OutOfRange;
    return std::nullopt;
}

// The page face list refilled with the slot's face at (x, 164).
void ShowPageFace(FBattleHudState& state, std::uint8_t slot, std::int32_t x)
{
    FHudSpriteList<4>& faces = state.Result.PageFaces;
    faces.Count = 0;
    state.AppendSheetFrame(FirstFaceFrame + slot, faces.Ref(), 0, x, PageFaceY, FullScale);
    faces.Parity = state.Parity;
}

// number(v, d, x, y): the number's frames from the list's count, the list then of the current parity.
void AppendNumber(FBattleHudState& state, FHudListRef list, std::uint32_t value, std::int32_t firstDigit,
                  std::int32_t x, std::int32_t y, bool skipBlanks)
{
    state.AppendNumberFrames(list, *list.Count, value, firstDigit, x, y, skipBlanks);
    *list.Parity = state.Parity;
}

// A change of the growth page refilled: the rise or fall sign, then the difference without blanks, all
// in the colour.
void ShowChange(FBattleHudState& state, FHudListRef list, bool up, std::uint32_t difference,
                std::int32_t firstDigit, std::int32_t y, const FHudColour& colour)
{
    const FHudResultPositions& at = state.Data->ResultPositions;
    *list.Count = 0;
    state.AppendSheetFrame(up ? RiseFrame : FallFrame, list, 0, at[HudResultX::Sign], y, FullScale);
    AppendNumber(state, list, difference, firstDigit, at[HudResultX::Change], y, true);
    state.TintListEntries(list, 0, *list.Count, colour);
}

// A bar of the growth page: from x0 to x1 between lines y + 2 and y + 8, the top in the colour fading to
// black at the bottom.
void SetBar(FGpuPacket& packet, std::int32_t x0, std::int32_t x1, std::int32_t y,
            const FHudColour& top) noexcept
{
    SetHudQuad(packet, x0, Add32(y, BarTop), x1, Add32(y, BarBottom), 0, 0, 0, 0);
    packet.Code = BarCode;
    for (std::size_t corner = 0; corner < packet.Vertices.size(); ++corner)
    {
        const FHudColour& colour = corner < 2 ? top : BarBottomColour;
        packet.Vertices[corner].Red = colour.Red;
        packet.Vertices[corner].Green = colour.Green;
        packet.Vertices[corner].Blue = colour.Blue;
    }
}

// A bar's width for a value of the largest: 100 value / largest, then 64 hundredths of it.
std::int32_t BarWidth(std::int32_t value, std::int32_t largest) noexcept
{
    return FullBar * (100 * value / largest) / 100;
}

void SetColour(FGpuPacket& packet, const FHudColour& colour) noexcept
{
    for (FGpuVertex& vertex : packet.Vertices)
    {
        vertex.Red = colour.Red;
        vertex.Green = colour.Green;
        vertex.Blue = colour.Blue;
    }
}

// A packet of the current parity made a textured quad of a text area.
FGpuPacket& TextPacket(FHudPrimitivePair& pair, std::uint8_t parity, std::uint16_t texpage,
                       std::uint16_t clut) noexcept
{
    FGpuPacket& packet = pair[parity];
    packet.Code = HudQuadCode;
    packet.Texpage = texpage;
    packet.Clut = clut;
    return packet;
}

} // namespace

void FBattleHudState::ShowResultGrowth(std::uint8_t slot)
{
    if (!IsResultSlot(*this, slot))
        return;
    FHudResultScreen& r = Result;
    ShowPageFace(*this, slot, GrowthFaceX);

    // The page's frames; a flagged placement's parts are tinted by its kind.
    r.PageFrames.Count = 0;
    r.PageFrames.Parity = Parity;
    for (const FHudPlacement8& placement : Data->Tables.ResultGroup2)
    {
        if (placement.Frame == NoFrame)
            continue;
        const std::int32_t start = r.PageFrames.Count;
        const std::int32_t parts =
            AppendSheetFrame(placement.Frame, r.PageFrames.Ref(), start, placement.X, placement.Y, FullScale);
        if (placement.Flag == 0)
            continue;
        if (placement.Kind > 1)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        TintListEntries(r.PageFrames.Ref(), start, parts,
                        placement.Kind == 0 ? HudColour::Reddish : HudColour::Grey);
    }

    const std::optional<std::uint8_t> named = ResultCharacter(*this, slot);
    if (!named)
        return;
    const std::uint8_t character = *named;
    const FHudResultPositions& at = Data->ResultPositions;

    // The two maxima before, and their changes against the character's record.
    const std::array<FHudListRef, 2> olds = {r.OldValue0.Ref(), r.OldValue1.Ref()};
    const std::array<FHudListRef, 2> changes = {r.Change0.Ref(), r.Change1.Ref()};
    const std::array<std::int32_t, 2> oldX = {at[HudResultX::GrowthOld0], at[HudResultX::GrowthOld1]};
    for (std::size_t k = 0; k < olds.size(); ++k)
    {
        const std::int32_t y = MaximaY + RowStep * static_cast<std::int32_t>(k);
        const std::int32_t before = HudInputs::OldWord(*Rules, slot, k);
        const std::int32_t after =
            ReadStateWord(Rules->GameState, CharacterRecordOffset(character, NewMaximumFields[k]));
        *olds[k].Count = 0;
        AppendNumber(*this, olds[k], static_cast<std::uint32_t>(before), MaximumFirstDigits[k], oldX[k], y,
                     false);
        *changes[k].Count = 0;
        *changes[k].Parity = Parity;
        if (after != before)
            ShowChange(*this, changes[k], after > before,
                       static_cast<std::uint32_t>(std::abs(after - before)), MaximumFirstDigits[k], y,
                       HudColour::Reddish);
    }

    // The bars' scale: the largest of the seven stats before and after.
    std::int32_t largest = 0;
    for (std::size_t i = 0; i < FHudResultScreen::StatRows; ++i)
        largest = std::max({largest, std::int32_t{HudInputs::OldStat(*Rules, slot, i)},
                            std::int32_t{HudInputs::NewStat(*Rules, slot, i)}});
    if (largest == 0)
    {
        Fault = HudFault::NoGrowthScale;
        return;
    }

    // Each stat: the bar of its old value and, where it rises, a red bar after it, where it falls, a blue
    // bar ending at the falling bars' place plus the old bar's width; its old value and its change.
    for (std::size_t i = 0; i < FHudResultScreen::StatRows; ++i)
    {
        FHudStatRow& row = r.Stats[i];
        const std::int32_t y = FirstStatY + RowStep * static_cast<std::int32_t>(i);
        const std::int32_t before = HudInputs::OldStat(*Rules, slot, i);
        const std::int32_t after = HudInputs::NewStat(*Rules, slot, i);
        const bool up = after >= before;
        const std::int32_t difference = std::abs(after - before);
        const std::int32_t oldWidth = BarWidth(before, largest);
        const std::int32_t changeWidth = BarWidth(difference, largest);
        const std::int32_t bar = at[HudResultX::Bar];
        const std::int32_t fallingBar = at[HudResultX::FallingBar];
        SetBar(row.OldBar[Parity], bar, bar + oldWidth, y, OldBarTop);
        if (up)
            SetBar(row.ChangeBar[Parity], bar + oldWidth, bar + oldWidth + changeWidth, y, RiseBarTop);
        else
            SetBar(row.ChangeBar[Parity], fallingBar - changeWidth + oldWidth, fallingBar + oldWidth, y,
                   FallBarTop);
        row.BarParity = Parity;

        row.Old.Count = 0;
        AppendNumber(*this, row.Old.Ref(), static_cast<std::uint32_t>(before), StatFirstDigit,
                     at[HudResultX::StatOld], y, false);
        row.Change.Count = 0;
        row.Change.Parity = Parity;
        if (difference != 0)
            ShowChange(*this, row.Change.Ref(), up, static_cast<std::uint32_t>(difference), StatFirstDigit, y,
                       up ? HudColour::Reddish : HudColour::Bluish);
    }
}

void FBattleHudState::ShowResultNamePage(std::uint8_t slot)
{
    if (!IsResultSlot(*this, slot))
        return;
    FHudResultScreen& r = Result;
    ShowPageFace(*this, slot, NameFaceX);
    r.NameImage = MakeBlankHudImage(RowImageWidth);
    r.NameImageMade = 1;
    ResetHudTextPair(r.NameLabel, HudTextArea::Second, ClutB);
    ResetHudTextPair(r.Name, HudTextArea::Third, ClutA);
}

void FBattleHudState::ShowResultName(std::uint8_t slot, std::uint8_t entry, std::uint8_t table)
{
    if (!IsResultSlot(*this, slot))
        return;
    FHudResultScreen& r = Result;
    if (r.NameImageMade == 0)
    {
        Fault = HudFault::ResultNotReset;
        return;
    }
    const std::optional<std::uint8_t> named = ResultCharacter(*this, slot);
    if (!named)
        return;
    const std::uint8_t character = *named;
    const bool learned = table != 0;
    const FByteSpan text = learned
                               ? GetHudMessage(LearnedNameTable, entry + LearnedNamesPerCharacter * character)
                               : GetHudMessage(character, entry);
    if (text.empty())
        return;
    const std::int32_t width = DrawTextInto(ListLayout, text, r.NameImage, 0);
    PlaceImageCopy(r.NameImage, NameImageX, NameImageY, RowImageWidth, TextRows);

    FGpuPacket& name = r.Name[Parity];
    SetHudQuad(name, NameX, NameY, Add32(NameX, width), NameY + TextRows, 0, NameImageY, width,
               NameImageY + TextRows);
    name.Code = static_cast<std::uint8_t>(name.Code & ~GpuCode::RawTexture);
    SetColour(name, learned ? LearnedNameColour : OwnNameColour);
    SetLabelQuad(r.NameLabel[Parity], Add32(Data->ResultPositions[HudResultX::NameLabel], width), NameY,
                 Labels[NameLabel]);
    r.NameParity = Parity;
    r.NameLabelParity = Parity;
}

void FBattleHudState::ShowResultSummary()
{
    FHudResultScreen& r = Result;
    if (r.Ready == 0)
    {
        Fault = HudFault::ResultNotReset;
        return;
    }
    r.Header.Count = 0;
    for (const FHudPlacement6& placement : Data->Tables.ResultGroup3)
        AppendSheetFrame(placement.Frame, r.Header.Ref(), r.Header.Count, placement.X, placement.Y,
                         FullScale);
    r.Header.Parity = Parity;

    const FGameState* game = Rules != nullptr ? Rules->GameState : nullptr;
    r.Gained.Count = 0;
    AppendNumber(*this, r.Gained.Ref(), Rules != nullptr ? HudInputs::GainedAmount(*Rules) : 0,
                 GainedFirstDigit, GainedX, GainedY, false);
    r.Money.Count = 0;
    AppendNumber(*this, r.Money.Ref(), game != nullptr ? GetGold(*game) : 0, 0, MoneyX, MoneyY, false);

    // Text area 2 in the label's plane's CLUT (SetLabelQuad chooses it).
    for (std::size_t k = 0; k < SummaryLabels.size(); ++k)
    {
        const FSummaryLabel& label = SummaryLabels[k];
        SetLabelQuad(TextPacket(r.Labels[k], Parity, HudTextArea::Second, ClutA), label.X, label.Y,
                     Labels[label.Label]);
    }
    r.LabelParity = Parity;

    // The rewards, the ones with no entry left out: each row's name in text area 1 and its count's digit
    // image of text area 2.
    std::int32_t shown = 0;
    for (std::size_t i = 0; Rules != nullptr && i < HudInputs::RewardCount; ++i)
    {
        const HudInputs::FHudReward reward = HudInputs::Reward(*Rules, i);
        if (reward.Entry == 0)
            continue;
        if (reward.Kind >= RewardTables.size())
        {
            Fault = HudFault::RewardKind;
            break;
        }
        const FByteSpan text = GetHudMessage(RewardTables[reward.Kind], reward.Entry);
        if (text.empty())
            break;
        const std::int32_t imageRow = TextRows * shown;
        const std::int32_t width = PlaceListText(text, RewardImageX, RewardImageY + imageRow);
        const std::int32_t top = RewardRowStep * (shown + FirstRewardRow);
        FHudRewardRow& row = r.Rewards[static_cast<std::size_t>(shown)];
        SetHudQuad(TextPacket(row.Name, Parity, HudTextArea::First, ClutA), RewardNameX, top,
                   Add32(RewardNameX, width), top + TextRows, 0, imageRow, width, imageRow + TextRows);
        const std::int32_t u = DigitTexelStep * (reward.Count + FirstDigitTexel);
        SetHudQuad(TextPacket(row.Count, Parity, HudTextArea::Second, ClutA), RewardCountX, top,
                   RewardCountX + DigitTexelStep, top + TextRows, u, 0, u + DigitTexelStep, TextRows);
        ++shown;
    }
    r.RewardCount = shown;
    r.RewardParity = Parity;
}

} // namespace Varnoth
