// The gear's info panel (the picture display): frames picked from the gear's turn values, stacked warning
// labels, four numbers at the right, parts that drift over the screen and a strip of random digits.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

#include <cstddef>
#include <cstdint>

namespace Varnoth
{
namespace
{

constexpr std::int32_t FullScale = 4096;
// SetGroupBlend's modes: semi-transparency through texture-page bit 0x20 (the quad added to what lies
// below), or bit 0x40 (subtracted from it).
constexpr std::uint8_t AddBlend = 0;
constexpr std::uint8_t SubtractBlend = 1;

// The panel's fixed place: most of its frames are drawn about the screen's middle.
constexpr std::int32_t CentreX = 160;
constexpr std::int32_t CentreY = 100;

// The groups and their frames.
constexpr std::int32_t CentreGroup = 0; // frame 168
constexpr std::int32_t CentreFrame = 168;
constexpr std::int32_t XPickedGroup = 1; // frame 169 + (x & 15)
constexpr std::int32_t FirstXPickedFrame = 169;
constexpr std::int32_t DriftFirstGroup = 2; // frame 185 at the panel position
constexpr std::int32_t DriftFirstFrame = 185;
constexpr std::int32_t DriftSecondGroup = 3; // frame 130 at the panel position
constexpr std::int32_t DriftSecondFrame = 130;
constexpr std::int32_t FirstFramesGroup = 4;  // the first two frame bytes
constexpr std::int32_t SecondFramesGroup = 5; // the last two
constexpr std::int32_t YPickedGroup = 6;      // frame 201 + (y & 15) at the panel position
constexpr std::int32_t FirstYPickedFrame = 201;
constexpr std::int32_t FlagGroup = 7; // frame 161 for a set flag byte, else 160
constexpr std::int32_t FlagSetFrame = 161;
constexpr std::int32_t FlagClearFrame = 160;
constexpr std::int32_t SpareGroup = 8;       // drawn, never filled here
constexpr std::int32_t KindGroup = 9;        // frame (kind - 93) & 255
constexpr std::int32_t KindSecondGroup = 10; // frame (kind - 37) & 255
constexpr std::int32_t KindFrameBack = 93;
constexpr std::int32_t KindSecondFrameBack = 37;
constexpr std::int32_t DigitStripGroup = 11;
constexpr std::int32_t LabelGroup = 12;
constexpr std::int32_t AttackGroup = 13;
constexpr std::int32_t ChanceGroup = 14;
constexpr std::int32_t LossGroup = 15;
constexpr std::int32_t SpeedGroup = 16;
constexpr std::int32_t SlotNumberGroup = 17; // command 33's two numbers
constexpr std::int32_t SlotMaximumGroup = 18;

// The warning labels: bits 15 to 11 of the label flags are frames 196 to 200, stacked 10 apart from
// (224, 110).
constexpr std::uint16_t FirstLabelBit = 0x8000;
constexpr std::int32_t WarningLabels = 5;
constexpr std::int32_t FirstLabelFrame = 196;
constexpr std::int32_t LabelX = 224;
constexpr std::int32_t LabelTop = 110;
constexpr std::int32_t LabelStep = 10;

// The four numbers at the right: digits 6 apart from x 282, left-aligned; the chance and the loss are
// followed by frame 157, and a panel kind above 3 shows frame 162 instead of the chance.
constexpr std::int32_t NumberX = 282;
constexpr std::int32_t NumberStep = 6;
constexpr std::int32_t AttackY = 70;
constexpr std::int32_t ChanceY = 78;
constexpr std::int32_t LossY = 86;
constexpr std::int32_t SpeedY = 94;
constexpr std::int32_t AttackFirstDigit = 4; // five digits
constexpr std::uint16_t FiveDigits = 10000;
constexpr std::int32_t LossFirstDigit = 6;  // three
constexpr std::int32_t ShortFirstDigit = 7; // two
constexpr std::int32_t NumberEndFrame = 157;
constexpr std::uint8_t HighestNumberedKind = 3;
constexpr std::int32_t RaisedKindFrame = 162;

// The digit strip: digit i is frame 186 + d at (130 + 6 (i % 10), 10 + 189 (i / 10)), entry i of its group.
constexpr std::int32_t StripDigits = 20;
constexpr std::int32_t StripRow = 10;
constexpr std::int32_t FirstStripFrame = 186;
constexpr std::int32_t StripX = 130;
constexpr std::int32_t StripStep = 6;
constexpr std::int32_t StripY = 10;
constexpr std::int32_t StripRowStep = 189;

// The labels show while the blink counter, raised first, is below 15; past 20 it starts again.
constexpr std::uint16_t BlinkShownBelow = 15;
constexpr std::uint16_t BlinkLast = 20;

constexpr std::uint32_t DriftFirstIds = 0x70000000;
constexpr std::uint32_t DriftSecondIds = 0x80000000;

// Frame N at (x, y) into picture group g from its count.
void AppendPictureFrame(FBattleHudState& hud, std::int32_t group, std::int32_t frame, std::int32_t x,
                        std::int32_t y)
{
    const FHudListRef list = hud.PictureGroup(group);
    hud.AppendSheetFrame(frame, list, *list.Count, x, y, FullScale);
}

// Every filled entry of group g in the parity of its last filling made semi-transparent.
void BlendPictureGroup(FBattleHudState& hud, std::int32_t group, std::uint8_t mode)
{
    const FHudListRef list = hud.PictureGroup(group);
    hud.SetGroupBlend(list.Entries, *list.Count, *list.Parity, mode);
}

} // namespace

FHudListRef FBattleHudState::PictureGroup(std::int32_t group) noexcept
{
    if (group < 0 || group >= static_cast<std::int32_t>(FHudPictureDisplay::GroupCount))
        return {};
    const auto g = static_cast<std::size_t>(group);
    const std::size_t first = HudPictureGroupStart[g];
    return {std::span<FHudPrimitivePair>(Picture.Entries).subspan(first, HudPictureGroupStart[g + 1] - first),
            &Picture.Counts[g], &Picture.Parities[g]};
}

void FBattleHudState::LayoutInfoPanel()
{
    if (Rules == nullptr)
        return;
    const FBattleRulesState& rules = *Rules;
    const std::array<std::uint8_t, 4>& frames = Data->Tables.FrameBytes;

    AppendPictureFrame(*this, FirstFramesGroup, frames[0], CentreX, CentreY);
    AppendPictureFrame(*this, FirstFramesGroup, frames[1], CentreX, CentreY);
    BlendPictureGroup(*this, FirstFramesGroup, AddBlend);
    AppendPictureFrame(*this, CentreGroup, CentreFrame, CentreX, CentreY);
    BlendPictureGroup(*this, CentreGroup, AddBlend);
    AppendPictureFrame(*this, SecondFramesGroup, frames[2], CentreX, CentreY);
    AppendPictureFrame(*this, SecondFramesGroup, frames[3], CentreX, CentreY);
    BlendPictureGroup(*this, SecondFramesGroup, SubtractBlend);

    Picture.Counts[LabelGroup] = 0;
    const std::uint16_t labels = HudInputs::InfoLabels(rules);
    std::int32_t y = LabelTop;
    for (std::int32_t k = 0; k < WarningLabels; ++k)
    {
        if ((labels & (FirstLabelBit >> k)) == 0)
            continue;
        AppendPictureFrame(*this, LabelGroup, FirstLabelFrame + k, LabelX, y);
        y += LabelStep;
    }

    Picture.Counts[FlagGroup] = 0;
    AppendPictureFrame(*this, FlagGroup, HudInputs::InfoFlag(rules) != 0 ? FlagSetFrame : FlagClearFrame,
                       CentreX, CentreY);
    BlendPictureGroup(*this, FlagGroup, AddBlend);

    const std::uint8_t kind = HudInputs::GearLevel(rules);
    Picture.Counts[KindGroup] = 0;
    AppendPictureFrame(*this, KindGroup, (kind - KindFrameBack) & 0xFF, CentreX, CentreY);
    Picture.Counts[KindSecondGroup] = 0;
    AppendPictureFrame(*this, KindSecondGroup, (kind - KindSecondFrameBack) & 0xFF, CentreX, CentreY);
    BlendPictureGroup(*this, KindGroup, AddBlend);
    BlendPictureGroup(*this, KindSecondGroup, SubtractBlend);

    // The attack value's group holds four digits, and the rules' attack (a product of two gear bytes plus
    // a third) reaches five: such a value shows its first four, as it did on the console, whose fifth
    // digit went into the next group's first entry and was drawn over by the chance at once, rather than
    // overflowing the group and stopping the battle.
    const std::uint16_t attack = HudInputs::InfoAttack(rules);
    if (attack >= FiveDigits)
        DrawNumber(AttackGroup, attack / 10u, AttackFirstDigit + 1, NumberX, AttackY, NumberStep, true);
    else
        DrawNumber(AttackGroup, attack, AttackFirstDigit, NumberX, AttackY, NumberStep, true);
    BlendPictureGroup(*this, AttackGroup, AddBlend);

    Picture.Counts[ChanceGroup] = 0;
    if (kind > HighestNumberedKind)
        AppendPictureFrame(*this, ChanceGroup, RaisedKindFrame, NumberX, ChanceY);
    else
    {
        const std::int32_t drawn = DrawNumber(ChanceGroup, HudInputs::InfoChance(rules), ShortFirstDigit,
                                              NumberX, ChanceY, NumberStep, true);
        AppendPictureFrame(*this, ChanceGroup, NumberEndFrame, NumberX + NumberStep * drawn, ChanceY);
    }
    BlendPictureGroup(*this, ChanceGroup, AddBlend);

    const std::int32_t lossDrawn = DrawNumber(LossGroup, HudInputs::InfoDefenceLoss(rules), LossFirstDigit,
                                              NumberX, LossY, NumberStep, true);
    AppendPictureFrame(*this, LossGroup, NumberEndFrame, NumberX + NumberStep * lossDrawn, LossY);
    BlendPictureGroup(*this, LossGroup, AddBlend);

    DrawNumber(SpeedGroup, HudInputs::InfoSpeed(rules), ShortFirstDigit, NumberX, SpeedY, NumberStep, true);
    BlendPictureGroup(*this, SpeedGroup, AddBlend);
}

void FBattleHudState::BuildInfoPanel()
{
    if (Rules == nullptr || Picture.Shown == 0)
        return;
    std::uint32_t* const random = HudInputs::RandomSource(*Rules);
    if (random == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const bool moved = StepRandomFlicker(Picture.Drift, *random);
    const std::int32_t x = Picture.Drift.X;
    const std::int32_t y = Picture.Drift.Y;

    Picture.Counts[DriftFirstGroup] = 0;
    AppendPictureFrame(*this, DriftFirstGroup, DriftFirstFrame, x, y);
    Picture.Counts[XPickedGroup] = 0;
    AppendPictureFrame(*this, XPickedGroup, FirstXPickedFrame + (x & 15), CentreX, CentreY);
    Picture.Counts[DriftSecondGroup] = 0;
    AppendPictureFrame(*this, DriftSecondGroup, DriftSecondFrame, x, y);
    BlendPictureGroup(*this, DriftFirstGroup, AddBlend);
    BlendPictureGroup(*this, DriftSecondGroup, AddBlend);
    BlendPictureGroup(*this, XPickedGroup, AddBlend);

    Picture.Counts[YPickedGroup] = 0;
    AppendPictureFrame(*this, YPickedGroup, FirstYPickedFrame + (y & 15), x, y);
    BlendPictureGroup(*this, YPickedGroup, SubtractBlend);

    if (!moved)
        return;
    const FHudListRef strip = PictureGroup(DigitStripGroup);
    for (std::int32_t i = 0; i < StripDigits; ++i)
    {
        const std::uint8_t digit = Picture.Drift.Digits[static_cast<std::size_t>(i)];
        AppendSheetFrame(FirstStripFrame + digit, strip, i, StripX + StripStep * (i % StripRow),
                         StripY + StripRowStep * (i / StripRow), FullScale);
    }
    *strip.Parity = Parity;
    BlendPictureGroup(*this, DigitStripGroup, AddBlend);
}

void FBattleHudState::DrawInfoPanel()
{
    if (Rules == nullptr)
        return;
    if (Picture.CountersShown != 0)
        for (const std::int32_t group : {KindGroup, SlotNumberGroup, SlotMaximumGroup, KindSecondGroup})
            DrawPanelGroup(group, 0);
    if (Picture.Shown == 0)
        return;
    const FHudListRef strip = PictureGroup(DigitStripGroup);
    PushSpriteList(strip.Entries, StripDigits, *strip.Parity, 0);
    DrawPanelGroup(CentreGroup, 0);
    DrawPanelGroup(FirstFramesGroup, 0);
    ++Picture.Blink;
    if (Picture.Blink < BlinkShownBelow)
        DrawPanelGroup(LabelGroup, 0);
    if (Picture.Blink > BlinkLast)
        Picture.Blink = 0;
    for (const std::int32_t group : {FlagGroup, SpareGroup, AttackGroup, ChanceGroup, LossGroup, SpeedGroup,
                                     SecondFramesGroup, YPickedGroup, XPickedGroup})
        DrawPanelGroup(group, 0);
    DrawPanelGroup(DriftFirstGroup, DriftFirstIds);
    DrawPanelGroup(DriftSecondGroup, DriftSecondIds);
}

void FBattleHudState::DrawPanelGroup(std::int32_t group, std::uint32_t idBase)
{
    const FHudListRef list = PictureGroup(group);
    if (list.Count == nullptr)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    PushSpriteList(list.Entries, *list.Count, *list.Parity, idBase);
}

} // namespace Varnoth
