// The button layouts beside the combination display (pictures put together from the tables' placement
// lists, whose button icons follow the player's button swap) and the four pulsing arrows.
//
// A layout has two entries in the tables, each a 2-byte record: the half of the layout list that receives
// it (its first byte; 255 ends the layout) and the placement list it draws (its second byte). A placement's
// frame above 0x3FFF names a byte of the slot's frame remap table instead of a frame; its flags give the
// placement's shade and its button group.

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

#include <algorithm>
#include <array>
#include <span>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t PartySlots = 3;
constexpr std::uint8_t LayoutCount = 26;
constexpr std::uint8_t EndOfLayout = 255;
constexpr std::int32_t FullScale = 4096;

// A placement frame above this names remap byte (frame & 0xFF); a remap byte of 255 draws nothing.
constexpr std::uint16_t LastPlainFrame = 0x3FFF;
constexpr std::uint8_t NoRemappedFrame = 255;

// Placement flags: below 8192 the shade is (flags >> 1) & 0x7F and the group 31; from 8192 the low four
// bits name the group and the slot's block word, which shades the placement 16 when set.
constexpr std::uint16_t GroupedFlags = 8192;
constexpr std::uint16_t UngroupedButton = 31;
constexpr std::uint8_t BlockedShade = 16;

// Shaded and dimmed parts: modulated and semi-transparent (code bits 0-1 = 2), additive (page bit 0x20).
constexpr std::uint8_t BlendCodeBits = 3;
constexpr std::uint8_t ModulatedSemiTransparent = 2;
constexpr std::uint16_t AdditiveBlend = 0x20;
constexpr std::uint8_t DimStep = 16;

// The gear pilot's remap bytes 8-11 come from the tables' second 4-byte row, everyone else's from the
// first.
constexpr std::uint8_t GearPilotCharacter = 7;
constexpr std::size_t SetRowBytes = 8;
constexpr std::size_t FirstRowByte = 8;
constexpr std::size_t ThirdRowByte = 12;

// The pulse arrows: shaded triangles, the tip first, pulsing between 64 and 255 in steps of 4.
constexpr std::uint8_t ArrowCode = 0x30;
constexpr std::uint8_t ArrowTipRed = 255;
constexpr std::uint8_t ArrowBaseRed = 64;
constexpr std::int32_t PulseStep = 4;
constexpr std::int32_t PulseLow = 64;
constexpr std::int32_t PulseTurnUp = 68;
constexpr std::int32_t PulseCeiling = 256;
constexpr std::int32_t PulseTurnDown = 252;
constexpr std::int32_t PulseStart = 255;

struct FArrowCorner
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
};
// Right, below, left and above the screen's centre.
constexpr std::array<std::array<FArrowCorner, 3>, 4> ArrowCorners{{
    {{{192, 112}, {176, 120}, {176, 104}}},
    {{{160, 144}, {152, 128}, {168, 128}}},
    {{{128, 112}, {144, 104}, {144, 120}}},
    {{{160, 80}, {152, 96}, {168, 96}}},
}};

void SetFlatColour(FGpuPacket& packet, std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept
{
    for (FGpuVertex& vertex : packet.Vertices)
    {
        vertex.Red = red;
        vertex.Green = green;
        vertex.Blue = blue;
    }
}

void BlendAdditive(FGpuPacket& packet) noexcept
{
    packet.Code = static_cast<std::uint8_t>((packet.Code & ~BlendCodeBits) | ModulatedSemiTransparent);
    packet.Texpage = static_cast<std::uint16_t>(packet.Texpage | AdditiveBlend);
}

// A placement's button group: 31 for flags below 8192, else the flags' low four bits.
std::uint16_t PlacementGroup(const FHudRingRecord& placement) noexcept
{
    const std::uint16_t flags = placement.Words[3];
    return flags < GroupedFlags ? UngroupedButton : static_cast<std::uint16_t>(flags & 15);
}

// The layout list dimmed once more: every used entry of both halves (below entry 100), in the list's
// parity, blended additively and its red less 16 (wrapping; a red of 0 stays) copied to green and blue.
void DimLayoutParts(FHudStepMarks& steps) noexcept
{
    for (std::size_t h = 0; h < steps.LayoutCounts.size(); ++h)
        for (std::int32_t i = 0; i < steps.LayoutCounts[h]; ++i)
        {
            const std::size_t entry = FHudStepMarks::LayoutHalf * h + static_cast<std::size_t>(i);
            if (entry >= steps.Layout.Entries.size())
                break;
            FGpuPacket& packet = steps.Layout.Entries[entry][steps.Layout.Parity];
            BlendAdditive(packet);
            const std::uint8_t red = packet.Vertices[0].Red;
            if (red != 0)
            {
                const auto dimmed = static_cast<std::uint8_t>(red - DimStep);
                SetFlatColour(packet, dimmed, dimmed, dimmed);
            }
        }
}

} // namespace

std::uint16_t FindGroupButton(const FBattleHudTables& tables, std::int32_t list,
                              const FHudRingRecord& placement, std::uint8_t swap) noexcept
{
    if (list < 0 || static_cast<std::size_t>(list) >= tables.RingLists.size())
        return 0;
    const std::uint16_t group = PlacementGroup(placement);
    for (const FHudRingRecord& other : tables.RingLists[static_cast<std::size_t>(list)])
    {
        const std::uint16_t frame = other.Words[0];
        // The face buttons (kind 0) only: the other button pictures are passed over.
        const FHudButtonPicture button = HudButtonPicture(frame, swap);
        if (button.Mask != 0 && button.Kind == 0 && PlacementGroup(other) == group)
            return button.Mask;
    }
    return 0;
}

void FBattleHudState::BuildFrameRemapTables()
{
    const FBattleHudTables& tables = Data->Tables;
    for (std::size_t s = 0; s < Steps.FrameRemap.size(); ++s)
    {
        std::array<std::uint8_t, FHudStepMarks::RemapBytes>& remap = Steps.FrameRemap[s];
        remap.fill(0);
        if (Rules == nullptr)
            continue;
        const auto slot = static_cast<std::uint8_t>(s);
        const std::uint8_t set = HudInputs::AbilitySet(*Rules, slot);
        if (set < tables.RingRecords.size())
            std::copy_n(tables.RingRecords[set].begin(), SetRowBytes, remap.begin());
        const bool pilot = HudInputs::SlotCharacter(*Rules, slot) == GearPilotCharacter;
        StoreU32Le(remap.data() + FirstRowByte, pilot ? tables.RingValues[1] : tables.RingValues[0]);
        StoreU32Le(remap.data() + ThirdRowByte, tables.RingValues[2]);
    }
}

void FBattleHudState::ShowButtonLayout(std::uint8_t slot)
{
    if (Rules == nullptr)
        return;
    if (HudInputs::IsLayoutDimmed(*Rules))
    {
        DimLayoutParts(Steps);
        return;
    }
    Steps.LayoutCounts = {0, 0};
    const std::uint8_t layout = HudInputs::LayoutNumber(*Rules);
    if (slot >= PartySlots || layout >= LayoutCount)
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    const FBattleHudTables& tables = Data->Tables;
    // Layout L's entries e = 0, 1 are the tables' records 2 L + e.
    for (const std::uint16_t record : tables.RingWords[layout])
    {
        const auto half = static_cast<std::uint8_t>(record & 0xFF);
        const auto list = static_cast<std::uint8_t>(record >> 8);
        if (half == EndOfLayout)
            break;
        if (half >= Steps.LayoutCounts.size() || list >= tables.RingLists.size())
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        for (const FHudRingRecord& placement : tables.RingLists[list])
        {
            AppendLayoutPlacement(slot, half, placement,
                                  FindGroupButton(tables, list, placement, Options[5]));
            if (Fault != 0)
                return;
        }
    }
    Steps.Layout.Parity = Parity;
}

void FBattleHudState::AppendLayoutPlacement(std::uint8_t slot, std::int32_t half,
                                            const FHudRingRecord& placement, std::uint16_t button)
{
    if (Rules == nullptr)
        return;
    if (slot >= PartySlots || half < 0 || static_cast<std::size_t>(half) >= Steps.LayoutCounts.size())
    {
        Fault = HudFault::OutOfRange;
        return;
    }
    std::int32_t frame = placement.Words[0];
    if (frame > LastPlainFrame)
    {
        const auto index = static_cast<std::size_t>(frame & 0xFF);
        if (index >= FHudStepMarks::RemapBytes)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        const std::uint8_t remapped = Steps.FrameRemap[slot][index];
        if (remapped == NoRemappedFrame)
            return;
        frame = remapped;
    }

    // The frame goes after the half's used entries; the list's own count stays unused.
    std::int32_t& count = Steps.LayoutCounts[static_cast<std::size_t>(half)];
    const std::int32_t start = Add32(half * static_cast<std::int32_t>(FHudStepMarks::LayoutHalf), count);
    std::int32_t end = start;
    AppendSheetFrame(frame, {Steps.Layout.Entries, &end, &Steps.Layout.Parity}, start,
                     static_cast<std::int16_t>(placement.Words[1]),
                     static_cast<std::int16_t>(placement.Words[2]), FullScale);
    count = Add32(count, Sub32(end, start));

    const std::uint16_t flags = placement.Words[3];
    std::uint8_t shade = 0;
    if (flags < GroupedFlags)
        shade = static_cast<std::uint8_t>((flags >> 1) & 0x7F);
    else if (HudInputs::BlockWord(*Rules, slot, flags & 15) != 0)
        shade = BlockedShade;
    else
        shade = static_cast<std::uint8_t>((flags >> 1) & 0x78);
    for (std::int32_t e = start; e < end; ++e)
    {
        FGpuPacket& packet = Steps.Layout.Entries[static_cast<std::size_t>(e)][Parity];
        packet.SecondaryButton = button;
        if (shade != 0)
        {
            BlendAdditive(packet);
            SetFlatColour(packet, shade, shade, shade);
        }
        else
            SetFlatColour(packet, HudNeutral, HudNeutral, HudNeutral);
    }
}

void FBattleHudState::DrawButtonLayout()
{
    if (Rules == nullptr || !HudInputs::IsLayoutShown(*Rules))
        return;
    const std::span<const FHudPrimitivePair> entries(Steps.Layout.Entries);
    PushSpriteList(entries, Steps.LayoutCounts[0], Steps.Layout.Parity, 0);
    PushSpriteList(entries.subspan(FHudStepMarks::LayoutHalf), Steps.LayoutCounts[1], Steps.Layout.Parity, 0);
}

void FBattleHudState::InitPulsePanels()
{
    for (std::size_t k = 0; k < ArrowCorners.size(); ++k)
        for (FGpuPacket& packet : Steps.Pulse.Entries[k].Packets)
        {
            packet = NeutralHudPacket();
            packet.Code = ArrowCode;
            for (std::size_t c = 0; c < ArrowCorners[k].size(); ++c)
            {
                FGpuVertex& vertex = packet.Vertices[c];
                vertex.X = ArrowCorners[k][c].X;
                vertex.Y = ArrowCorners[k][c].Y;
                vertex.Red = c == 0 ? ArrowTipRed : ArrowBaseRed;
                vertex.Green = 0;
                vertex.Blue = 0;
            }
        }
    Steps.Pulse.Parity = Parity;
    Steps.PulseValue = PulseStart;
    Steps.PulseDown = 1;
    Steps.PulseShown.fill(0);
    Steps.Pulse.Shown = 1;
}

void FBattleHudState::DrawPulsePanels()
{
    if (Steps.Pulse.Shown == 0)
        return;
    std::int32_t& value = Steps.PulseValue;
    if (Steps.PulseDown != 0)
    {
        if (value >= PulseTurnUp)
            value = Sub32(value, PulseStep);
        else
        {
            value = PulseLow;
            Steps.PulseDown = 0;
        }
    }
    else
    {
        value = Add32(value, PulseStep);
        if (value >= PulseCeiling)
        {
            value = PulseTurnDown;
            Steps.PulseDown = 1;
        }
    }
    for (std::size_t k = 0; k < Steps.PulseShown.size(); ++k)
    {
        if (Steps.PulseShown[k] == 0)
            continue;
        FGpuPacket& packet = Steps.Pulse.Entries[k][Steps.Pulse.Parity];
        packet.Vertices[0].Red = static_cast<std::uint8_t>(value);
        packet.Vertices[0].Green = 0;
        packet.Vertices[0].Blue = 0;
        PushPrimitive(packet, 0);
    }
}

} // namespace Varnoth
