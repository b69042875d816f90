// The party status panels along the top of the battle screen, the vertical gauge at the left with its
// tick marks and step numbers, and the selection marker over a panel.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t PartySlots = 3;
constexpr std::int32_t PanelSpacing = 96;
constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t HalfScale = 2048;

// Packet codes and colours.
constexpr std::uint8_t BarCode = 0x3C;      // a shaded textured quad: the status bars and the vertical gauge
constexpr std::uint8_t GaugeBarCode = 0x38; // a shaded quad
constexpr std::uint8_t TickCode = 0x40;     // a line
constexpr std::uint8_t TickFlag = 2;
constexpr std::uint8_t MarkerCode = 0x2A; // a flat quad, semi-transparent
constexpr std::uint8_t White = 255;
constexpr std::uint8_t GaugeBarBottom = 79;
constexpr std::uint16_t BlendBits = 0x60;
constexpr std::uint16_t MarkerBlend = 2u << DrawModeBlendShift;
constexpr std::uint32_t ClearedTextureWindow = 0xE2000000u;

// Interpolation ids.
constexpr std::uint32_t FlightIdBase = 0x10000000;
constexpr std::uint32_t StatusBarIdBase = 0x20000000;
constexpr std::uint32_t VerticalGaugeId = 0x30000000;
constexpr std::uint32_t GaugeBarIdBase = 0x40000000;

// Sheet frames.
constexpr std::int32_t ShadowFrames[] = {82, 83};
constexpr std::int32_t FaceFrame = 97;
constexpr std::int32_t FootLabelFrame = 144;
constexpr std::int32_t GearLabelFrame = 145;
constexpr std::int32_t HpDigitFrame = 103;
constexpr std::int32_t HpSeparatorFrame = 113;
constexpr std::int32_t NumberDigitFrame = 131;
constexpr std::int32_t StepDigitFrame = 15;
constexpr std::int32_t StepSeparatorFrame = 25;

// Places on the panel, from its left edge.
constexpr std::int32_t ShadowX = 68;
constexpr std::int32_t ShadowY = 36;
constexpr std::int32_t FaceX = 28;
constexpr std::int32_t FaceY = 20;
constexpr std::int32_t FootLabelX = 56;
constexpr std::int32_t GearLabelX = 60;
constexpr std::int32_t LabelY = 39;
constexpr std::int32_t DigitY = 16;
constexpr std::int32_t NumberX = 74;
constexpr std::int32_t NumberY = 37;
constexpr std::int32_t NumberStep = 6;
constexpr std::int32_t GaugeBarX = 40;
constexpr std::int32_t GaugeBarTop = 34;
constexpr std::int32_t GaugeBarBottomY = 38;
constexpr std::int32_t StatusBarX = 45;
constexpr std::int32_t StatusBarTop = 26;
constexpr std::int32_t StatusBarBottomY = 30;

// The hit-point digit places: the tables' digit offsets 0-2 the current value, 3 the separator, 4-6 the
// maximum, 7-11 a gear's five digits.
constexpr std::size_t SeparatorPlace = 3;
constexpr std::size_t MaximumPlace = 4;
constexpr std::size_t GearPlace = 7;

// The vertical gauge, its tick marks and the step numbers.
constexpr std::int32_t GaugeLeft = 12;
constexpr std::int32_t GaugeRight = 20;
constexpr std::int32_t GaugeBottom = 206;
constexpr std::int32_t TickRight = 18;
constexpr std::int32_t TickTop = 94;
constexpr std::int32_t StepNumbersY = 208;
constexpr std::int32_t StepValueX = 42;
constexpr std::int32_t StepSeparatorX = 50;
constexpr std::int32_t StepCountX = 58;
constexpr std::int32_t BarTexelRows = 4;

// The status bits of the wait bar's colour.
constexpr std::uint16_t HighStatusBit = 0x8000;
constexpr std::uint16_t SlowStatusBit = 0x1000;

// The palette rows' CLUT words (FBattleHudState::StatusCluts): frame 92's CLUT C and the rows above it.
constexpr std::size_t NormalStatusClut = 0; // C - 64
constexpr std::size_t GaugeClut = 1;        // C
constexpr std::size_t HighStatusClut = 2;   // C - 128
constexpr std::size_t SlowStatusClut = 3;   // C - 192

struct FRgb
{
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
};
constexpr FRgb Black{0, 0, 0};
constexpr FRgb Grey{HudNeutral, HudNeutral, HudNeutral};
constexpr FRgb BarBottom{GaugeBarBottom, GaugeBarBottom, GaugeBarBottom};
constexpr FRgb PointsGreen{0, 255, 0};
constexpr FRgb GaugeBlue{0, 0, 255};
constexpr FRgb GaugeYellow{255, 255, 0};
constexpr FRgb GaugePink{255, 127, 127};
// The hit-point digits of a member at a quarter or an eighth of its maximum.
constexpr FHudColour LowHpColour{128, 128, 0};
constexpr FHudColour CriticalHpColour{128, 0, 0};

void SetVertexColours(FGpuPacket& packet, std::size_t first, std::size_t last, const FRgb& colour) noexcept
{
    for (std::size_t i = first; i < last; ++i)
    {
        packet.Vertices[i].Red = colour.Red;
        packet.Vertices[i].Green = colour.Green;
        packet.Vertices[i].Blue = colour.Blue;
    }
}

// The top two corners in one colour and the bottom two in another.
FGpuPacket ShadedPacket(std::uint8_t code, const FRgb& top, const FRgb& bottom) noexcept
{
    FGpuPacket packet;
    packet.Code = code;
    SetVertexColours(packet, 0, 2, top);
    SetVertexColours(packet, 2, 4, bottom);
    return packet;
}

// The entry of the tables' panel offsets that slot s reads: 3 (party count - 1) + s.
std::int32_t PanelEntry(std::uint8_t slot, std::int8_t partyLast) noexcept
{
    return Add32(slot, Mul32(3, partyLast));
}

// The last `Places` decimal digits of a number, the zeros before the first other digit blank
// (BlankDigitPlace), the last always a digit.
template <std::size_t Places> std::array<std::uint8_t, Places> LastDigits(std::uint32_t value) noexcept
{
    std::uint32_t modulus = 1;
    for (std::size_t i = 0; i < Places; ++i)
        modulus *= 10;
    const std::array<std::uint8_t, 9> all = NumberDigits(value % modulus);
    std::array<std::uint8_t, Places> digits{};
    std::copy(all.end() - Places, all.end(), digits.begin());
    return digits;
}

// The hit points' colour class: 2 at an eighth of the maximum or less, 1 at a quarter or less, else 0.
std::int32_t HpClass(std::uint32_t current, std::uint32_t maximum) noexcept
{
    if (current <= maximum / 8)
        return 2;
    if (current <= maximum / 4)
        return 1;
    return 0;
}

// The length in pixels left of a 56-pixel bar at `percent` per cent spent: (560000 - percent x 5600) / 10000.
std::int32_t RemainingBarLength(std::int32_t percent) noexcept
{
    return ConsoleDivide(Sub32(560000, Mul32(percent, 5600)), 10000);
}

// The wait bar: 56 pixels at a wait value of 0, none at its maximum. A zero maximum draws no bar.
std::int32_t WaitBarLength(std::int32_t wait, std::int32_t maximum) noexcept
{
    if (maximum == 0)
        return 0;
    return RemainingBarLength(ConsoleDivide(Mul32(wait, 100), maximum));
}

// A gear's gauge bar: (o x 100 / t) x 5600 / 10000, 56 pixels when full. A zero maximum draws no bar.
std::int32_t GearGaugeLength(std::int32_t value, std::int32_t maximum) noexcept
{
    if (maximum == 0)
        return 0;
    return ConsoleDivide(Mul32(ConsoleDivide(Mul32(value, 100), maximum), 5600), 10000);
}

// A hit-point digit frame at digit place `place` of the slot (the tables' digit offsets 0-11 of its 24,
// which include the panel's spacing, from the slot's panel offset), tinted by the colour class.
void AppendPanelDigit(FBattleHudState& state, std::uint8_t slot, std::size_t place, std::int32_t frame,
                      std::int32_t hpClass)
{
    FHudPartyPanel& panel = state.Panels[slot];
    const std::int16_t offset = state.Data->Tables.PositionGroups[slot][place / 12][place % 12];
    const std::int32_t x = Add32(state.PanelOffset(PanelEntry(slot, state.PartyLast)), offset);
    const std::int32_t first = panel.Digits.Count;
    state.AppendSheetFrame(frame, panel.Digits.Ref(), first, x, DigitY, FullScale);
    if (hpClass != 0)
        state.TintListEntries(panel.Digits.Ref(), first, Sub32(panel.Digits.Count, first),
                              hpClass == 1 ? LowHpColour : CriticalHpColour);
}

} // namespace

std::int32_t FBattleHudState::PanelLeft(std::uint8_t slot) const noexcept
{
    // 96 pixels a panel, plus the panel x offset of entry 3 x (party count - 1) + slot.
    return Add32(Mul32(PanelSpacing, slot), PanelOffset(PanelEntry(slot, PartyLast)));
}

void FBattleHudState::InitPanelPackets()
{
    if (Rules != nullptr)
        for (std::uint8_t s = 0; s < PartySlots; ++s)
            HudInputs::PanelRefresh(*Rules, s) = 1;

    // The bars fade from grey at the top to black (status bars, vertical gauge) or from black to a dark
    // grey (gauge bars); PlacePartyHpBars colours the gauge bar's top.
    FGpuPacket bar = ShadedPacket(BarCode, Grey, Black);
    bar.Texpage = PaletteFrame.Texpage;
    const FGpuPacket gaugeBar = ShadedPacket(GaugeBarCode, Black, BarBottom);
    FGpuPacket tick;
    tick.Code = TickCode;
    SetVertexColours(tick, 0, tick.Vertices.size(), {White, White, White});
    tick.LastFlag = TickFlag;
    for (std::uint8_t p = 0; p < 2; ++p)
    {
        for (FHudPartyPanel& panel : Panels)
        {
            panel.StatusBar[p] = bar;
            panel.GaugeBar[p] = gaugeBar;
        }
        Steps.Gauge.Entries[0][p] = bar;
        for (FHudPrimitivePair& pair : Steps.Ticks.Entries)
            pair[p] = tick;
    }
}

void FBattleHudState::PlacePanelStaticFrames()
{
    if (Rules == nullptr)
        return;
    for (std::uint8_t s = 0; s < PartySlots; ++s)
    {
        if (!HudInputs::IsSlotPresent(*Rules, s))
            continue;
        FHudPartyPanel& panel = Panels[s];
        const std::int32_t left = PanelLeft(s);
        panel.GaugeShadow.Count = 0;
        for (const std::int32_t frame : ShadowFrames)
            AppendSheetFrame(frame, panel.GaugeShadow.Ref(), panel.GaugeShadow.Count, Add32(left, ShadowX),
                             ShadowY, HalfScale);
        DimGaugeParts(panel.GaugeShadow.Ref(), 0, panel.GaugeShadow.Count);

        AppendSheetFrame(FaceFrame + s, FHudListRef{std::span(&panel.Face, 1)}, 0, Add32(left, FaceX), FaceY,
                         FullScale);
        panel.FootLabel.Count = 0;
        AppendSheetFrame(FootLabelFrame, panel.FootLabel.Ref(), 0, Add32(left, FootLabelX), LabelY,
                         FullScale);
        panel.GearLabel.Count = 0;
        AppendSheetFrame(GearLabelFrame, panel.GearLabel.Ref(), 0, Add32(left, GearLabelX), LabelY,
                         FullScale);
        panel.FootLabel.Parity = Parity;
        panel.GearLabel.Parity = Parity;
    }
    Steps.FaceParity = Parity;
    Steps.ShadowParity = Parity;
}

void FBattleHudState::InitPanelMarker()
{
    // The marker is a flat quad whose shade DrawPanelMarker sets; its draw mode subtracts it from what lies
    // below (blending mode 2), with frame 92's texture page and an empty texture window.
    FHudFramePlace place = PaletteFrame;
    place.Texpage = static_cast<std::uint16_t>((place.Texpage & ~BlendBits) | MarkerBlend);
    for (std::uint8_t p = 0; p < 2; ++p)
    {
        FGpuPacket& quad = Marker.Quad[p];
        quad.Code = MarkerCode;
        SetVertexColours(quad, 0, quad.Vertices.size(), {White, White, White});
        FGpuPacket& drawMode = Marker.DrawMode[p];
        drawMode.Code = HudDrawModeCode;
        drawMode.DrawMode = HudDrawModeWord(place);
        drawMode.TextureWindow = ClearedTextureWindow;
    }
    Marker.Shown = 0;
    Marker.Shade = White;
}

void FBattleHudState::RefreshPartyPanels()
{
    if (Rules == nullptr)
        return;
    for (std::uint8_t s = 0; s < PartySlots; ++s)
    {
        std::uint8_t& refresh = HudInputs::PanelRefresh(*Rules, s);
        if (refresh == 0)
            continue;
        FHudPartyPanel& panel = Panels[s];
        panel.Digits.Count = 0;
        panel.Number.Count = 0;
        if (HudInputs::IsSlotPresent(*Rules, s))
        {
            DrawPanelNumber(s);
            if (HudInputs::IsSlotInGear(*Rules, s))
                DrawPanelDigitsInGear(s);
            else
                DrawPanelDigitsOnFoot(s);
        }
        panel.Digits.Parity = Parity;
        refresh = 0;
    }
}

void FBattleHudState::DrawPanelNumber(std::uint8_t slot)
{
    if (Rules == nullptr || slot >= PartySlots)
        return;
    // On foot the slot's stored points, in a gear its gauge (the fuel): the last four digits.
    FHudPartyPanel& panel = Panels[slot];
    const std::uint32_t value =
        panel.Kind == 1 ? HudInputs::StoredPoints(*Rules, slot) : HudInputs::GaugeValue(*Rules, slot);
    const std::int32_t left = PanelLeft(slot);
    const std::array<std::uint8_t, 4> digits = LastDigits<4>(value);
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        if (digits[i] == BlankDigitPlace)
            continue;
        const std::int32_t x = Add32(left, NumberX + NumberStep * static_cast<std::int32_t>(i));
        AppendSheetFrame(NumberDigitFrame + digits[i], panel.Number.Ref(), panel.Number.Count, x, NumberY,
                         FullScale);
    }
    panel.Number.Parity = Parity;
}

void FBattleHudState::DrawPanelDigitsOnFoot(std::uint8_t slot)
{
    if (Rules == nullptr || slot >= PartySlots)
        return;
    // The current hit points in places 0-2 (a blank keeps its place), the separator, then the maximum's
    // digits packed from place 4.
    const std::uint16_t current = HudInputs::Hp(*Rules, slot);
    const std::uint16_t maximum = HudInputs::HpMax(*Rules, slot);
    const std::int32_t hpClass = HpClass(current, maximum);
    const std::array<std::uint8_t, 3> currentDigits = LastDigits<3>(current);
    for (std::size_t i = 0; i < currentDigits.size(); ++i)
        if (currentDigits[i] != BlankDigitPlace)
            AppendPanelDigit(*this, slot, i, HpDigitFrame + currentDigits[i], hpClass);
    AppendPanelDigit(*this, slot, SeparatorPlace, HpSeparatorFrame, hpClass);
    std::size_t place = MaximumPlace;
    for (const std::uint8_t digit : LastDigits<3>(maximum))
        if (digit != BlankDigitPlace)
            AppendPanelDigit(*this, slot, place++, HpDigitFrame + digit, hpClass);
}

void FBattleHudState::DrawPanelDigitsInGear(std::uint8_t slot)
{
    if (Rules == nullptr || slot >= PartySlots)
        return;
    // The gear's current hit points, five places from place 7 (a blank keeps its place).
    const std::uint32_t current = HudInputs::GearHp(*Rules, slot);
    const std::int32_t hpClass = HpClass(current, HudInputs::GearHpMax(*Rules, slot));
    const std::array<std::uint8_t, 5> digits = LastDigits<5>(current);
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (digits[i] != BlankDigitPlace)
            AppendPanelDigit(*this, slot, GearPlace + i, HpDigitFrame + digits[i], hpClass);
}

void FBattleHudState::PlacePartyHpBars(std::uint8_t slot)
{
    if (Rules == nullptr || slot >= PartySlots)
        return;
    // On foot two pixels a stored point in green; in a gear the gauge's share of 56 pixels, blue, yellow
    // below a quarter and pink below an eighth.
    FHudPartyPanel& panel = Panels[slot];
    std::int32_t width = 0;
    FRgb top;
    if (panel.Kind == 1)
    {
        width = 2 * HudInputs::StoredPoints(*Rules, slot);
        top = PointsGreen;
    }
    else if (panel.Kind == 2)
    {
        const std::int32_t value = HudInputs::GaugeValue(*Rules, slot);
        const std::int32_t maximum = HudInputs::GaugeMax(*Rules, slot);
        width = GearGaugeLength(value, maximum);
        top = value < maximum / 8 ? GaugePink : value < maximum / 4 ? GaugeYellow : GaugeBlue;
    }
    else
        return;
    const std::int32_t x0 = Add32(PanelLeft(slot), GaugeBarX);
    FGpuPacket& bar = panel.GaugeBar[Parity];
    SetHudQuad(bar, x0, GaugeBarTop, Add32(x0, width), GaugeBarBottomY, 0, 0, 0, 0);
    SetVertexColours(bar, 0, 2, top);
}

void FBattleHudState::PlacePartyStatusBars()
{
    if (Rules == nullptr)
        return;
    const std::int32_t u = 2 * (PaletteFrame.U & 63);
    const std::int32_t v = PaletteFrame.V;
    Steps.Gauge.Shown = 0;
    for (std::uint8_t s = 0; s < PartySlots; ++s)
    {
        FHudPartyPanel& panel = Panels[s];
        if (!HudInputs::IsSlotPresent(*Rules, s))
        {
            panel.StatusBarShown = 0;
            continue;
        }
        PlacePartyHpBars(s);
        const std::int32_t wait = HudInputs::WaitValue(*Rules, s);
        if (HudInputs::GaugeKind(*Rules, s) != 0)
        {
            // The gauge at the left: the wait's share of 56 pixels or, in a gear, the gear's gauge.
            const std::int32_t g =
                HudInputs::IsGearPanelSlot(*Rules, s)
                    ? GearGaugeLength(HudInputs::GaugeValue(*Rules, s), HudInputs::GaugeMax(*Rules, s))
                    : RemainingBarLength(wait);
            const std::int32_t twice = Mul32(2, g);
            FGpuPacket& gauge = Steps.Gauge.Entries[0][Parity];
            SetHudQuad(gauge, GaugeLeft, Sub32(GaugeBottom, twice), GaugeRight, GaugeBottom, u, v,
                       Add32(u, twice), v + BarTexelRows);
            gauge.Clut = StatusCluts[GaugeClut];
            Steps.Gauge.Count = 1;
            Steps.Gauge.Parity = Parity;
            if (HudInputs::IsLayoutShown(*Rules))
                Steps.Gauge.Shown = 1;
            continue;
        }
        // The wait bar, in the CLUT row of the member's speed status.
        const std::int32_t g = WaitBarLength(wait, HudInputs::WaitMax(*Rules, s));
        const std::int32_t x0 = Add32(PanelLeft(s), StatusBarX);
        FGpuPacket& bar = panel.StatusBar[Parity];
        SetHudQuad(bar, x0, StatusBarTop, Add32(x0, g), StatusBarBottomY, u, v, Add32(u, Mul32(2, g)),
                   v + BarTexelRows);
        const std::uint16_t status = HudInputs::SpeedStatus(*Rules, s);
        bar.Clut = StatusCluts[(status & HighStatusBit) != 0   ? HighStatusClut
                               : (status & SlowStatusBit) != 0 ? SlowStatusClut
                                                               : NormalStatusClut];
        panel.StatusBarShown = 1;
    }
}

void FBattleHudState::DrawPanelMarker()
{
    if (Marker.Shown == 0)
        return;
    FGpuPacket& quad = Marker.Quad[Marker.Parity];
    const auto shade = static_cast<std::uint8_t>(Marker.Shade);
    SetVertexColours(quad, 0, quad.Vertices.size(), {shade, shade, shade});
    PushPrimitive(quad, 0);
    PushPrimitive(Marker.DrawMode[Marker.Parity], 0);
}

void FBattleHudState::DrawPartyPanels()
{
    if (Rules == nullptr)
        return;
    PushSpriteList(Steps.Ticks.Entries, Steps.Ticks.Count, Steps.Ticks.Parity, 0);
    for (const FHudPartyPanel& panel : Panels)
        PushSpriteList(panel.Gauge.Entries, panel.Gauge.Count, panel.Gauge.Parity, 0);
    PushSpriteList(Flight.List.Entries, Flight.List.Count, Flight.List.Parity, FlightIdBase);
    for (const FHudPartyPanel& panel : Panels)
    {
        if (panel.Shown == 0)
            continue;
        if (panel.Kind == 1)
            PushSpriteList(panel.FootLabel.Entries, panel.FootLabel.Count, panel.FootLabel.Parity, 0);
        else if (panel.Kind == 2)
            PushSpriteList(panel.GearLabel.Entries, panel.GearLabel.Count, panel.GearLabel.Parity, 0);
        PushSpriteList(panel.Number.Entries, panel.Number.Count, panel.Number.Parity, 0);
    }
    if (Steps.Numbers.Shown != 0)
        PushSpriteList(Steps.Numbers.Entries, Steps.Numbers.Count, Steps.Numbers.Parity, 0);
    for (const FHudPartyPanel& panel : Panels)
        PushSpriteList(panel.Digits.Entries, panel.Digits.Count, panel.Digits.Parity, 0);
    for (std::uint8_t s = 0; s < PartySlots; ++s)
    {
        if (!HudInputs::IsSlotPresent(*Rules, s))
            continue;
        const FHudPartyPanel& panel = Panels[s];
        PushPrimitive(panel.Face[Steps.FaceParity], 0);
        if (panel.Shown == 0)
            continue;
        PushSpriteList(panel.GaugeShadow.Entries, panel.GaugeShadow.Count, Steps.ShadowParity, 0);
        PushPrimitive(panel.GaugeBar[Parity], GaugeBarIdBase + s);
    }
}

void FBattleHudState::ShowStepMarkers(std::uint8_t count, std::uint8_t value)
{
    // Tick i of the first count - 1 (six at most) at the tables' height of row count & 7.
    const std::array<std::uint8_t, 6>& heights = Data->Tables.SixByteRecords[count & 7];
    const std::int32_t ticks = std::min<std::int32_t>(count - 1, static_cast<std::int32_t>(heights.size()));
    for (std::int32_t i = 0; i < ticks; ++i)
    {
        FGpuPacket& tick = Steps.Ticks.Entries[static_cast<std::size_t>(i)][Parity];
        const auto y = static_cast<std::int16_t>(TickTop + heights[static_cast<std::size_t>(i)]);
        tick.Vertices[0].X = GaugeLeft;
        tick.Vertices[0].Y = y;
        tick.Vertices[1].X = TickRight;
        tick.Vertices[1].Y = y;
    }
    // The ticks drawn: the value, one fewer when it equals the count. A value and count of 0 draw none,
    // and more than the list's six is fault 1 (the list keeps its six).
    const std::int32_t shown = value == count ? value - 1 : value;
    if (shown > static_cast<std::int32_t>(Steps.Ticks.Size))
        Fault = HudFault::ListFull;
    Steps.Ticks.Count = std::clamp<std::int32_t>(shown, 0, static_cast<std::int32_t>(Steps.Ticks.Size));
    Steps.Ticks.Parity = Parity;
}

void FBattleHudState::ShowStepNumbers(std::uint8_t value, std::uint8_t count)
{
    // "value / count": the value's frame, the separator and the count's frame.
    FHudSpriteList<8>& numbers = Steps.Numbers;
    numbers.Count = 0;
    AppendSheetFrame(StepDigitFrame + value, numbers.Ref(), numbers.Count, StepValueX, StepNumbersY,
                     FullScale);
    AppendSheetFrame(StepSeparatorFrame, numbers.Ref(), numbers.Count, StepSeparatorX, StepNumbersY,
                     FullScale);
    AppendSheetFrame(StepDigitFrame + count, numbers.Ref(), numbers.Count, StepCountX, StepNumbersY,
                     FullScale);
    numbers.Parity = Parity;
}

void FBattleHudState::DrawPanelStatusPushes()
{
    if (Rules == nullptr)
        return;
    // A status bar is drawn in the parity of its panel's gauge sprites: both are written in the frames the
    // gauge is at the panel, so while it flies the bar keeps its last place. The vertical gauge is drawn in
    // the parity it was placed in.
    for (std::uint8_t s = 0; s < PartySlots; ++s)
    {
        const FHudPartyPanel& panel = Panels[s];
        if (panel.StatusBarShown != 0 && HudInputs::IsSlotPresent(*Rules, s))
            PushPrimitive(panel.StatusBar[panel.Gauge.Parity], StatusBarIdBase + s);
    }
    if (Steps.Gauge.Shown != 0)
        PushPrimitive(Steps.Gauge.Entries[0][Steps.Gauge.Parity], VerticalGaugeId);
}

} // namespace Varnoth
