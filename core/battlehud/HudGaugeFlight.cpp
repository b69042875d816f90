// The party panels' gauge icons and the icon's flight to the lower left of the screen, drawn rotated.
//
// The rules keep one gauge kind byte per party slot: 0 the icon at its panel, 3 when they start its flight,
// 2 while it flies (the HUD's), 1 once it has settled (the HUD's, which the rules wait for). The flight
// itself is one record for all slots; it advances by the steps the rules' cursor ticks leave pending.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteSheet.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace Varnoth
{

namespace
{

// The gauge icon: frames 82 and 83 (83 drawn dimmed), with frame 143 beside it at its panel.
constexpr std::int32_t IconFrame = 82;
constexpr std::int32_t IconShadeFrame = 83;
constexpr std::int32_t IconBaseFrame = 143;

constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t HalfScale = 2048;
constexpr std::int32_t TurnMask = 4095;
// The settled icon lies turned by three quarters; that turn's texture starts one texel further left.
constexpr std::int32_t SettledAngle = 3072;
constexpr std::int32_t SpriteDepth = 4096;
constexpr std::uint16_t SpriteDistance = 4096;

// The icon at its panel: frame 143 at (left + 68, 31), the icon at (left + 72, 28).
constexpr std::int32_t BaseDx = 68;
constexpr std::int32_t BaseY = 31;
constexpr std::int32_t IconDx = 72;
constexpr std::int32_t IconY = 28;
// Where the flight starts and how far it runs to the left (h = left + run) over g steps: on foot from the
// icon's place, from a gear panel's lower place.
constexpr std::int32_t FootRun = 51;
constexpr std::int32_t FootSteps = 119;
constexpr std::int32_t GearStartDx = 68;
constexpr std::int32_t GearStartY = 36;
constexpr std::int32_t GearRun = 47;
constexpr std::int32_t GearSteps = 111;
constexpr std::int32_t StepDown = 256; // one pixel a step, 8.8
// The first frame of a flight advances six steps and one spin; each spin turns by 102 and grows by 128.
constexpr std::uint8_t FirstFrames = 6;
constexpr std::uint8_t FirstSpins = 1;
constexpr std::int32_t SpinAngle = 102;
constexpr std::int32_t SpinScale = 128;

constexpr std::uint8_t KindAtPanel = 0;
constexpr std::uint8_t KindSettled = 1;
constexpr std::uint8_t KindFlying = 2;
constexpr std::uint8_t KindStarting = 3;

// A corner (cx, cy) taken to (x, y) + R(angle) S (cx, cy): R the turn about the screen's z axis (a
// negative angle turns back by its magnitude), S the scale along x and y; the corner lies at depth 4096,
// seen from 4096, so the projection divides by 1.
FGeometryState RotatedSpriteGeometry(std::int32_t x, std::int32_t y, std::int32_t scale,
                                     std::int16_t angle) noexcept
{
    const std::int32_t turn = std::abs(std::int32_t{angle}) & TurnMask;
    const std::int32_t sine = angle < 0 ? -SinFixed(turn) : SinFixed(turn);
    const std::int32_t cosine = CosFixed(turn);
    FFixedTransform rotation;
    rotation.Matrix = {Wrap16(cosine), Wrap16(-sine), 0, Wrap16(sine), Wrap16(cosine), 0, 0, 0, 4096};
    FGeometryState geometry;
    geometry.Transform = ScaleMatrixColumns(rotation, {scale, scale, 4096});
    geometry.ScreenOffsetX = ShiftLeft32(x, 16);
    geometry.ScreenOffsetY = ShiftLeft32(y, 16);
    geometry.ProjectionDistance = SpriteDistance;
    return geometry;
}

// One part's packet: its corners (left, top), (right, top), (left, bottom), (right, bottom) after the
// part's flips, turned and scaled; its texture rectangle from (u, v), one texel further left at a turn of
// 3072, and at no turn one texel further left (up) when the corners came out mirrored across x (y), or one
// texel shorter where the texture starts at 0.
FGpuPacket RotatedPartPacket(const FSheetPart& part, const FGeometryState& geometry, std::int16_t angle)
{
    std::int16_t left = part.X;
    std::int16_t right = Wrap16(std::int32_t{part.X} + part.Width);
    std::int16_t top = part.Y;
    std::int16_t bottom = Wrap16(std::int32_t{part.Y} + part.Height);
    if (part.Mirror != 0)
        std::swap(left, right);
    if (part.Flip != 0)
        std::swap(top, bottom);
    const std::array<FShortVector, 4> corners = {
        FShortVector{left, top, SpriteDepth}, FShortVector{right, top, SpriteDepth},
        FShortVector{left, bottom, SpriteDepth}, FShortVector{right, bottom, SpriteDepth}};
    FGpuPacket packet;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const FProjectedVertex projected = ProjectToScreen(geometry, corners[i]);
        packet.Vertices[i].X = projected.ScreenX;
        packet.Vertices[i].Y = projected.ScreenY;
    }

    const std::int32_t turn = angle & TurnMask;
    std::int32_t u = part.U - (turn == SettledAngle ? 1 : 0);
    std::int32_t v = part.V;
    std::int32_t width = static_cast<std::uint8_t>(part.Width);
    std::int32_t height = static_cast<std::uint8_t>(part.Height);
    if (turn == 0)
    {
        const FGpuVertex& first = packet.Vertices[0];
        const FGpuVertex& last = packet.Vertices[3];
        if (last.X < first.X)
        {
            if (u == 0)
                --width;
            else
                --u;
        }
        if (last.Y < first.Y)
        {
            if (v == 0)
                --height;
            else
                --v;
        }
    }
    for (std::size_t i = 0; i < packet.Vertices.size(); ++i)
    {
        packet.Vertices[i].U = static_cast<std::uint8_t>(u + ((i & 1) != 0 ? width : 0));
        packet.Vertices[i].V = static_cast<std::uint8_t>(v + ((i & 2) != 0 ? height : 0));
    }
    packet.Clut = SheetPartClutWord(part);
    packet.Texpage = SheetPartTexpageWord(part);
    return packet;
}

// The flight list refilled from entry 0 with the icon's frames 82 and 83 at (x, y); the entry where frame
// 83's parts begin.
std::int32_t RefillFlightList(FBattleHudState& hud, std::int32_t x, std::int32_t y, std::int32_t scale,
                              std::int32_t angle)
{
    FHudSpriteList<10>& list = hud.Flight.List;
    list.Count = 0;
    list.Parity = hud.Parity;
    const std::int32_t icon = hud.AppendSheetFrameRotated(IconFrame, list.Ref(), 0, x, y, scale, angle);
    hud.AppendSheetFrameRotated(IconShadeFrame, list.Ref(), icon, x, y, scale, angle);
    return icon;
}

} // namespace

std::int32_t FBattleHudState::AppendSheetFrameRotated(std::int32_t frame, FHudListRef list,
                                                      std::int32_t start, std::int32_t x, std::int32_t y,
                                                      std::int32_t scale, std::int32_t angle)
{
    if (Sheet == nullptr)
        return 0;
    const std::span<const FSheetPart> parts = Sheet->GetFrameParts(frame);
    if (parts.empty())
        return 0;
    const std::int16_t turn = Wrap16(angle);
    const FGeometryState geometry = RotatedSpriteGeometry(x, y, scale, turn);
    SheetFrameScratch.clear();
    for (const FSheetPart& part : parts)
        SheetFrameScratch.push_back(RotatedPartPacket(part, geometry, turn));
    const auto count = static_cast<std::int32_t>(parts.size());
    if (StoreSheetParts(frame, list, start) < count)
        Fault = HudFault::ListFull;
    return count;
}

void FBattleHudState::DimGaugeParts(FHudListRef list, std::int32_t first, std::int32_t count)
{
    if (count <= 0)
        return;
    if (first < 0 || static_cast<std::size_t>(first) >= list.Entries.size())
    {
        Fault = HudFault::ListFull;
        return;
    }
    // Semi-transparent with page bit 0x40, then modulated in grey.
    SetGroupBlend(list.Entries.subspan(static_cast<std::size_t>(first)), count, Parity, 1);
    TintListEntries(list, first, count, HudColour::Grey);
}

void FBattleHudState::UpdatePartyGauges()
{
    if (Rules == nullptr)
        return;
    for (std::uint8_t s = 0; s < Panels.size(); ++s)
    {
        if (!HudInputs::IsSlotPresent(*Rules, s))
            continue;
        FHudPartyPanel& panel = Panels[s];
        const std::int32_t left = PanelLeft(s);
        const bool gearPanel = HudInputs::IsGearPanelSlot(*Rules, s);
        std::uint8_t& kind = HudInputs::GaugeKind(*Rules, s);
        switch (kind)
        {
        case KindSettled:
        {
            // The icon at the lower left, turned by three quarters.
            const std::int32_t shade = RefillFlightList(
                *this, FHudGaugeFlight::EndXDefault, FHudGaugeFlight::EndYDefault, FullScale, SettledAngle);
            DimGaugeParts(Flight.List.Ref(), shade, Flight.List.Count - shade);
            break;
        }
        case KindAtPanel:
        {
            FHudListRef gauge = panel.Gauge.Ref();
            panel.Gauge.Count = 0;
            panel.Gauge.Parity = Parity;
            std::int32_t next =
                AppendSheetFrame(IconBaseFrame, gauge, 0, Add32(left, BaseDx), BaseY, FullScale);
            const std::int32_t iconX = Add32(left, IconDx);
            next += AppendSheetFrame(IconFrame, gauge, next, iconX, IconY, HalfScale);
            AppendSheetFrame(IconShadeFrame, gauge, next, iconX, IconY, HalfScale);
            DimGaugeParts(gauge, next, panel.Gauge.Count - next);
            panel.Shown = 1;
            break;
        }
        case KindStarting:
        {
            // A gear panel hides its own gauge while the icon flies; on foot the icon leaves the panel.
            if (gearPanel)
                panel.Shown = 0;
            else
                panel.Gauge.Count = 0;
            const std::int32_t run = Add32(left, gearPanel ? GearRun : FootRun);
            Flight.StartX = Wrap16(Add32(left, gearPanel ? GearStartDx : IconDx));
            Flight.StartY = static_cast<std::int16_t>(gearPanel ? GearStartY : IconY);
            Flight.EndX = FHudGaugeFlight::EndXDefault;
            Flight.EndY = FHudGaugeFlight::EndYDefault;
            Flight.StepX = Mul32(run, 256) / (gearPanel ? GearSteps : FootSteps);
            Flight.StepY = StepDown;
            Flight.TravelledX = 0;
            Flight.TravelledY = 0;
            Flight.Scale = HalfScale;
            Flight.Angle = 0;
            Flight.PendingFrames = FirstFrames;
            Flight.PendingSpins = FirstSpins;
            kind = KindFlying;
            [[fallthrough]];
        }
        case KindFlying:
            StepGaugeFlight(s);
            if (!gearPanel)
                panel.StatusBarShown = 0;
            break;
        default:
            break;
        }
    }
}

void FBattleHudState::StepGaugeFlight(std::uint8_t slot)
{
    if (Rules == nullptr || slot >= Panels.size())
        return;
    // The flight is one record: a second slot flying in the same frame finds its steps taken.
    if (Flight.PendingFrames == 0)
    {
        Fault = HudFault::NoFlightStep;
        return;
    }
    for (std::uint8_t i = 0; i < Flight.PendingFrames; ++i)
    {
        Flight.TravelledX -= static_cast<std::uint32_t>(Flight.StepX);
        Flight.TravelledY += static_cast<std::uint32_t>(Flight.StepY);
    }
    Flight.PendingFrames = 0;
    const std::int16_t x = Wrap16(std::int64_t{Flight.StartX} + (Flight.TravelledX >> 8));
    const std::int16_t y = Wrap16(std::int64_t{Flight.StartY} + (Flight.TravelledY >> 8));

    RefillFlightList(*this, x, y, Flight.Scale, Flight.Angle);
    const auto filled = static_cast<std::size_t>(std::max(Flight.List.Count, 0));
    for (std::size_t i = 0; i < std::min(filled, Flight.List.Entries.size()); ++i)
    {
        FGpuPacket& packet = Flight.List.Entries[i][Parity];
        packet.Code = static_cast<std::uint8_t>(packet.Code | GpuCode::SemiTransparent);
    }

    for (std::uint8_t i = 0; i < Flight.PendingSpins; ++i)
    {
        Flight.Angle = Add16(Flight.Angle, SpinAngle);
        Flight.Scale = Add16(Flight.Scale, SpinScale);
    }
    Flight.PendingSpins = 0;

    if (x <= Flight.EndX || y >= Flight.EndY)
        HudInputs::GaugeKind(*Rules, slot) = KindSettled;
}

} // namespace Varnoth
