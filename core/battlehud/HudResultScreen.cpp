// The result screen: its pictures and sheet, its block, the party rows of its first page, and the draw
// step that shows the pages the rules enable.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/state/GameStateBytes.h"

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

template <std::size_t N> void Clear(FHudSpriteList<N>& list) noexcept
{
    for (FHudPrimitivePair& pair : list.Entries)
        ClearHudPair(pair);
    list.Count = 0;
    list.Parity = 0;
    list.Shown = 0;
}

constexpr std::uint8_t PartyRows = 3;
constexpr std::int32_t FullScale = 4096;
// The party rows: row r at y 32 + 32 r, its second line 8 lower.
constexpr std::int32_t FirstRowY = 32;
constexpr std::int32_t RowStep = 32;
constexpr std::int32_t LineStep = 8;
// The faces are frames 252 to 254 of the result sheet, at (32, 36 + 32 r).
constexpr std::int32_t FirstFaceFrame = 252;
constexpr std::int32_t FaceX = 32;
constexpr std::int32_t FaceY = 36;
// The two lines' marks of command 45.
constexpr std::int32_t FirstLineMarkFrame = 232;
constexpr std::int32_t SecondLineMarkFrame = 233;
constexpr std::int32_t LineMarkX = 136;
// The x places of command 46's four values (hit points, ether points, and the two before the battle), of
// command 47's bytes and of the two gain columns.
constexpr std::int32_t HitPointsX = 72;
constexpr std::int32_t EtherPointsX = 80;
constexpr std::int32_t HitPointsBeforeX = 104;
constexpr std::int32_t EtherPointsBeforeX = 112;
constexpr std::int32_t ByteValueX = 144;
constexpr std::int32_t GainAX = 176;
constexpr std::int32_t GainBX = 248;
// The first of the nine digits a number shows from: three, two, eight and seven digits.
constexpr std::int32_t ThreeDigits = 6;
constexpr std::int32_t TwoDigits = 7;
constexpr std::int32_t EightDigits = 1;
constexpr std::int32_t SevenDigits = 2;
// Command 47 reads the game-state bytes of characters 0 to 10 only.
constexpr std::uint8_t LastCharacter = 10;

constexpr std::int32_t RowY(std::uint8_t row) noexcept
{
    return FirstRowY + RowStep * row;
}

// Every result command but 42 and 43: fault 10 until command 43 made the block; nothing to show without a
// rules' state.
bool IsResultScreenReady(FBattleHudState& hud) noexcept
{
    if (hud.Result.Ready == 0)
    {
        hud.Fault = HudFault::ResultNotReset;
        return false;
    }
    return hud.Rules != nullptr;
}

// A list refilled with a number (blanks advancing), drawn from this frame's packets.
void ShowRowNumber(FBattleHudState& hud, FHudListRef list, std::uint32_t value, std::int32_t firstDigit,
                   std::int32_t x, std::int32_t y)
{
    *list.Count = 0;
    hud.AppendNumberFrames(list, *list.Count, value, firstDigit, x, y, false);
    *list.Parity = hud.Parity;
}

// Commands 48 and 49: a gain column of every present row, gain `gain` on the row's line and gain
// `gain + 1` on its second line (when the second lines are on), each from digit `firstDigit` at x.
template <std::size_t N>
void ShowGainColumn(FBattleHudState& hud, FHudSpriteList<N> FHudResultRow::*line,
                    FHudSpriteList<N> FHudResultRow::*secondLine, std::size_t gain, std::int32_t firstDigit,
                    std::int32_t x)
{
    if (!IsResultScreenReady(hud))
        return;
    const bool secondLines = HudInputs::HasSecondLines(*hud.Rules);
    for (std::uint8_t r = 0; r < PartyRows; ++r)
    {
        if (!HudInputs::IsSlotPresent(*hud.Rules, r))
            continue;
        FHudResultRow& row = hud.Result.Rows[r];
        ShowRowNumber(hud, (row.*line).Ref(), HudInputs::GainValue(*hud.Rules, r, gain), firstDigit, x,
                      RowY(r));
        if (secondLines)
            ShowRowNumber(hud, (row.*secondLine).Ref(), HudInputs::GainValue(*hud.Rules, r, gain + 1),
                          firstDigit, x, RowY(r) + LineStep);
    }
}

} // namespace

void FBattleHudState::ResetResultScreen()
{
    // The block is cleared in place (it holds some four hundred pairs): every list empty, every pair
    // neutral with code 0, the name image released.
    FHudResultScreen& r = Result;
    ForEachResultList(r, [](auto& list) { Clear(list); });
    for (FHudStatRow& stat : r.Stats)
    {
        ClearHudPair(stat.OldBar);
        ClearHudPair(stat.ChangeBar);
        stat.BarParity = 0;
    }
    ClearHudPair(r.NameLabel);
    r.NameLabelParity = 0;
    ClearHudPair(r.Name);
    r.NameParity = 0;
    r.NameImage = FVramImage{};
    r.NameImageMade = 0;
    for (FHudPrimitivePair& pair : r.Labels)
        ClearHudPair(pair);
    r.LabelParity = 0;
    for (FHudRewardRow& reward : r.Rewards)
    {
        ClearHudPair(reward.Name);
        ClearHudPair(reward.Count);
    }
    r.RewardCount = 0;
    r.RewardParity = 0;
    r.Ready = 1;
}

void FBattleHudState::TintListEntries(FHudListRef list, std::int32_t first, std::int32_t count,
                                      const FHudColour& colour)
{
    for (std::int64_t i = first; i < std::int64_t{first} + count; ++i)
    {
        if (i < 0 || i >= static_cast<std::int64_t>(list.Entries.size()))
        {
            Fault = HudFault::ListFull;
            return;
        }
        FGpuPacket& packet = list.Entries[static_cast<std::size_t>(i)][Parity];
        packet.Code = static_cast<std::uint8_t>(packet.Code & ~1u);
        for (FGpuVertex& vertex : packet.Vertices)
        {
            vertex.Red = colour.Red;
            vertex.Green = colour.Green;
            vertex.Blue = colour.Blue;
        }
    }
}

void FBattleHudState::LoadResultScreenPictures()
{
    // Command 42: the result file's pictures, its sheet as the current one, the party's faces at the
    // places of its frames 252 to 254, and the labels drawn again.
    for (const FVramImage& picture : Data->ResultPictures)
        UploadImage(picture, HudUploadTag::Sheet);
    Sheet = &Data->ResultSheet;
    UploadPartyPortraits(Data->ResultPortraits, FirstFaceFrame);
    BuildHudLabels();
}

void FBattleHudState::ShowResultFaces()
{
    if (!IsResultScreenReady(*this))
        return;
    for (std::uint8_t r = 0; r < PartyRows; ++r)
    {
        FHudResultRow& row = Result.Rows[r];
        if (HudInputs::IsSlotPresent(*Rules, r))
        {
            row.Faces.Count = 0;
            AppendSheetFrame(FirstFaceFrame + r, row.Faces.Ref(), 0, FaceX, FaceY + RowStep * r, FullScale);
        }
    }
    // An empty slot's row keeps its (empty) faces, drawn from this frame's packets too.
    for (FHudResultRow& row : Result.Rows)
        row.Faces.Parity = Parity;
}

void FBattleHudState::ShowResultLabels()
{
    if (!IsResultScreenReady(*this))
        return;
    const bool secondLines = HudInputs::HasSecondLines(*Rules);
    for (std::uint8_t r = 0; r < PartyRows; ++r)
    {
        if (!HudInputs::IsSlotPresent(*Rules, r))
            continue;
        FHudSpriteList<20>& labels = Result.Rows[r].Labels;
        const std::int32_t shift = RowStep * r;
        labels.Count = 0;
        for (const FHudPlacement6& placement : Data->Tables.ResultGroup1)
            AppendSheetFrame(placement.Frame, labels.Ref(), labels.Count, placement.X,
                             Add32(placement.Y, shift), FullScale);
        if (!secondLines)
            continue;
        const std::int32_t firstMark =
            AppendSheetFrame(FirstLineMarkFrame, labels.Ref(), labels.Count, LineMarkX, RowY(r), FullScale);
        const std::int32_t secondMark = AppendSheetFrame(SecondLineMarkFrame, labels.Ref(), labels.Count,
                                                         LineMarkX, Add32(RowY(r), LineStep), FullScale);
        // The list's last two parts: the first line's mark reddish, the second's greenish. A sheet whose
        // marks draw no part leaves nothing to colour (fault 1): the labels before them keep their colours.
        if (firstMark == 0 || secondMark == 0)
        {
            Fault = HudFault::ListFull;
            continue;
        }
        TintListEntries(labels.Ref(), labels.Count - 2, 1, HudColour::Reddish);
        TintListEntries(labels.Ref(), labels.Count - 1, 1, HudColour::Greenish);
    }
    for (FHudResultRow& row : Result.Rows)
        row.Labels.Parity = Parity;
}

void FBattleHudState::ShowResultRowValues()
{
    if (!IsResultScreenReady(*this))
        return;
    for (std::uint8_t r = 0; r < PartyRows; ++r)
    {
        if (!HudInputs::IsSlotPresent(*Rules, r))
            continue;
        FHudResultRow& row = Result.Rows[r];
        const std::int32_t y = RowY(r);
        ShowRowNumber(*this, row.C.Ref(), HudInputs::StatsWord0(*Rules, r), ThreeDigits, HitPointsX, y);
        ShowRowNumber(*this, row.E.Ref(), HudInputs::StatsWord2(*Rules, r), TwoDigits, EtherPointsX,
                      y + LineStep);
        ShowRowNumber(*this, row.D.Ref(), HudInputs::OldWord(*Rules, r, 0), ThreeDigits, HitPointsBeforeX, y);
        ShowRowNumber(*this, row.F.Ref(), HudInputs::OldWord(*Rules, r, 1), TwoDigits, EtherPointsBeforeX,
                      y + LineStep);
    }
}

void FBattleHudState::ShowResultRowBytes(bool newValues)
{
    if (!IsResultScreenReady(*this))
        return;
    const bool secondLines = HudInputs::HasSecondLines(*Rules);
    for (std::uint8_t r = 0; r < PartyRows; ++r)
    {
        if (!HudInputs::IsSlotPresent(*Rules, r))
            continue;
        std::array<std::uint8_t, 2> values = HudInputs::StoredBytes(*Rules, r);
        if (newValues)
        {
            // The character's own two bytes (98 and 99 of its record) in the game state.
            const std::uint8_t character = HudInputs::SlotCharacter(*Rules, r);
            if (character > LastCharacter)
            {
                Fault = HudFault::OutOfRange;
                return;
            }
            values = {ReadStateByte(Rules->GameState, CharacterRecordOffset(character, 98)),
                      ReadStateByte(Rules->GameState, CharacterRecordOffset(character, 99))};
        }
        FHudResultRow& row = Result.Rows[r];
        const std::int32_t y = RowY(r);
        ShowRowNumber(*this, row.A.Ref(), values[0], ThreeDigits, ByteValueX, y);
        TintListEntries(row.A.Ref(), 0, row.A.Count, HudColour::Reddish);
        if (secondLines)
        {
            ShowRowNumber(*this, row.B.Ref(), values[1], ThreeDigits, ByteValueX, y + LineStep);
            TintListEntries(row.B.Ref(), 0, row.B.Count, HudColour::Greenish);
        }
    }
}

void FBattleHudState::ShowResultGainsA()
{
    ShowGainColumn(*this, &FHudResultRow::G, &FHudResultRow::H, 1, EightDigits, GainAX);
}

void FBattleHudState::ShowResultGainsB()
{
    ShowGainColumn(*this, &FHudResultRow::I, &FHudResultRow::J, 3, SevenDigits, GainBX);
}

void FBattleHudState::DrawResultScreen()
{
    if (Rules == nullptr)
        return;
    const std::array<std::uint8_t, 4> pages = HudInputs::ResultPages(*Rules);
    if (pages == std::array<std::uint8_t, 4>{})
        return;
    if (Result.Ready == 0)
    {
        Fault = HudFault::ResultNotReset;
        return;
    }
    FHudResultScreen& r = Result;
    const auto push = [this]<std::size_t N>(const FHudSpriteList<N>& list)
    { PushSpriteList(list.Entries, list.Count, list.Parity, 0); };

    if (pages[0] != 0) // the party rows
        for (const FHudResultRow& row : r.Rows)
        {
            push(row.Faces);
            push(row.Labels);
            push(row.C);
            push(row.E);
            push(row.D);
            push(row.F);
            push(row.A);
            push(row.B);
            push(row.G);
            push(row.H);
            push(row.I);
            push(row.J);
        }
    if (pages[1] != 0) // the growth page
    {
        push(r.PageFaces);
        push(r.PageFrames);
        push(r.OldValue0);
        push(r.OldValue1);
        push(r.Change0);
        push(r.Change1);
        for (const FHudStatRow& stat : r.Stats)
        {
            PushPrimitive(stat.ChangeBar[stat.BarParity], 0);
            PushPrimitive(stat.OldBar[stat.BarParity], 0);
            push(stat.Old);
            push(stat.Change);
        }
    }
    if (pages[2] != 0) // the name line
    {
        push(r.PageFaces);
        PushPrimitive(r.NameLabel[r.NameLabelParity], 0);
        PushPrimitive(r.Name[r.NameParity], 0);
    }
    if (pages[3] != 0) // the summary
    {
        // The header's seven entries whatever its count (entries never written stay code 0, unpushed).
        PushSpriteList(r.Header.Entries, static_cast<std::int32_t>(r.Header.Entries.size()), r.Header.Parity,
                       0);
        push(r.Gained);
        push(r.Money);
        std::size_t rewards = r.RewardCount < 0 ? 0 : static_cast<std::size_t>(r.RewardCount);
        if (rewards > r.Rewards.size())
        {
            Fault = HudFault::ListFull;
            rewards = r.Rewards.size();
        }
        for (std::size_t k = 0; k < rewards; ++k)
        {
            PushPrimitive(r.Rewards[k].Name[r.RewardParity], 0);
            PushPrimitive(r.Rewards[k].Count[r.RewardParity], 0);
        }
        PushPrimitive(r.Labels[0][r.LabelParity], 0);
        PushPrimitive(r.Labels[1][r.LabelParity], 0);
    }
}

} // namespace Varnoth
