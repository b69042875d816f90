// The HUD's packet writers and the frame's draw list: sheet frames into sprite lists, the pushes into the
// show's HUD list with their interpolation ids, and the draw steps of each HUD mode.

#include "core/battlehud/BattleHudState.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// Pad button masks as the HUD's button pictures carry them.
constexpr std::uint16_t TriangleMask = 0x10;
constexpr std::uint16_t CircleMask = 0x20;
constexpr std::uint16_t CrossMask = 0x40;
constexpr std::uint16_t SquareMask = 0x80;

} // namespace

// Frames 7-9 (kind 3) and 93-95 (kind 2) show circle, square and triangle; frames 11-14 and 70-73 (kind 0)
// show cross, circle, triangle and square, or circle, cross, square and triangle when the button swap byte
// is set.
FHudButtonPicture HudButtonPicture(std::int32_t frame, std::uint8_t swap) noexcept
{
    // Indexed by the frame's distance from the start of its range, and the swap byte has no effect
    // here: frame 94 gives index 1, the square mask 0x80, with kind 2.
    constexpr std::array<std::uint16_t, 3> Trio = {CircleMask, SquareMask, TriangleMask};
    constexpr std::array<std::uint16_t, 4> Face = {CrossMask, CircleMask, TriangleMask, SquareMask};
    constexpr std::array<std::uint16_t, 4> Swapped = {CircleMask, CrossMask, SquareMask, TriangleMask};
    // The swap byte picks the table and the index stays the same: frame 71 is index 1, circle
    // (0x20) with a swap byte of 0 and cross (0x40) with any other value.
    const auto faceButton = [&](std::int32_t i) noexcept {
        return FHudButtonPicture{(swap != 0 ? Swapped : Face)[static_cast<std::size_t>(i)], 0};
    };
    if (frame >= 7 && frame <= 9)
        return {Trio[static_cast<std::size_t>(frame - 7)], 3};
    if (frame >= 93 && frame <= 95)
        return {Trio[static_cast<std::size_t>(frame - 93)], 2};
    if (frame >= 11 && frame <= 14)
        return faceButton(frame - 11);
    if (frame >= 70 && frame <= 73)
        return faceButton(frame - 70);
    return {};
}

FGpuPacket NeutralHudPacket() noexcept
{
    FGpuPacket packet;
    for (FGpuVertex& vertex : packet.Vertices)
    {
        vertex.Red = HudNeutral;
        vertex.Green = HudNeutral;
        vertex.Blue = HudNeutral;
    }
    return packet;
}

void ClearHudPair(FHudPrimitivePair& pair) noexcept
{
    pair.Packets[0] = NeutralHudPacket();
    pair.Packets[1] = NeutralHudPacket();
}

void ResetHudTextPair(FHudPrimitivePair& pair, std::uint16_t texpage, std::uint16_t clut) noexcept
{
    // The clear replaces both packets whole, so it has to come before the code, texture page and
    // CLUT are set.
    ClearHudPair(pair);
    for (FGpuPacket& packet : pair.Packets)
    {
        packet.Code = HudQuadCode;
        packet.Texpage = texpage;
        packet.Clut = clut;
    }
}

// Writes only the current parity's packets and returns the number of parts the sheet laid out, not
// the number stored. With 8 entries, a start of 6 and 3 parts, two are stored, the fault becomes
// ListFull and the result is still 3. Passing the list's own count as the start appends to it.
std::int32_t FBattleHudState::AppendSheetFrame(std::int32_t frame, FHudListRef list, std::int32_t start,
                                               std::int32_t x, std::int32_t y, std::int32_t scale)
{
    if (Sheet == nullptr)
        return 0;
    // The sheet lays the parts out (corners, scale, flips, texture words); the entries take the fields a
    // sheet part sets and keep their colours, ids and flags.
    SheetFrameScratch.clear();
    const std::int32_t parts = Sheet->DrawFrame(frame, x, y, scale, SheetFrameScratch);
    if (parts == 0)
        return 0;
    const std::int64_t written = StoreSheetParts(frame, list, start);
    if (written < parts)
        Fault = HudFault::ListFull;
    return parts;
}

std::int64_t FBattleHudState::StoreSheetParts(std::int32_t frame, FHudListRef list, std::int32_t start)
{
    // Frame numbers stand for buttons only on the HUD sheet, so parts from another sheet get the
    // default picture even when their frame number falls in a button range.
    const FHudButtonPicture button =
        Sheet == &Data->HudSheet ? HudButtonPicture(frame, Options[5]) : FHudButtonPicture{};
    const auto size = static_cast<std::int64_t>(list.Entries.size());
    // A negative start or one past the end leaves no room, so the loop below cannot index outside
    // the list.
    const std::int64_t room = start < 0 ? 0 : std::max<std::int64_t>(size - start, 0);
    const std::int64_t written =
        std::min<std::int64_t>(static_cast<std::int64_t>(SheetFrameScratch.size()), room);
    for (std::int64_t i = 0; i < written; ++i)
    {
        const FGpuPacket& drawn = SheetFrameScratch[static_cast<std::size_t>(i)];
        FGpuPacket& packet = list.Entries[static_cast<std::size_t>(start + i)][Parity];
        packet.Code = HudQuadCode;
        for (std::size_t corner = 0; corner < packet.Vertices.size(); ++corner)
        {
            packet.Vertices[corner].X = drawn.Vertices[corner].X;
            packet.Vertices[corner].Y = drawn.Vertices[corner].Y;
            packet.Vertices[corner].U = drawn.Vertices[corner].U;
            packet.Vertices[corner].V = drawn.Vertices[corner].V;
        }
        packet.Clut = drawn.Clut;
        packet.Texpage = drawn.Texpage;
        // Written for every part, button or not, so an entry reused for another frame does not
        // keep its earlier button mask.
        packet.GlyphCode = static_cast<std::int16_t>(button.Mask);
        packet.ButtonKind = button.Kind;
    }
    // The count only grows here: storing 2 parts at 1 in a list of 5 leaves it at 5. A caller that
    // rebuilds a list must set its count to 0 first.
    if (written > 0 && list.Count != nullptr)
        *list.Count = static_cast<std::int32_t>(std::max<std::int64_t>(*list.Count, start + written));
    // The push must read the packets of the parity written last, which may not be the current one
    // when a list is not rebuilt each frame.
    if (written > 0 && list.Parity != nullptr)
        *list.Parity = Parity;
    return written;
}

// Does nothing outside BuildDrawList's steps, when Output is null, or for a packet whose code is
// 0. The id goes on the pushed copy, so the stored packet keeps its own.
void FBattleHudState::PushPrimitive(const FGpuPacket& packet, std::uint32_t id)
{
    if (Output == nullptr || packet.Code == 0)
        return;
    FGpuPacket& pushed = Output->Packets.emplace_back(packet);
    pushed.InterpolationId = id;
}

void FBattleHudState::PushSpriteList(std::span<const FHudPrimitivePair> list, std::int32_t count,
                                     std::uint8_t parity, std::uint32_t id)
{
    std::size_t pushed = count < 0 ? 0 : static_cast<std::size_t>(count);
    if (pushed > list.size())
    {
        Fault = HudFault::ListFull;
        pushed = list.size();
    }
    // An id of 0 gives every entry 0; otherwise the ids run on from it, so base 0x10000000 gives
    // entry 3 the id 0x10000003. A skipped entry still uses up its number.
    for (std::size_t j = 0; j < pushed; ++j)
        PushPrimitive(list[j][parity], id == 0 ? 0 : id + static_cast<std::uint32_t>(j));
}

void FBattleHudState::SetQuadClut(FHudPrimitivePair& pair, bool second) const noexcept
{
    pair.Packets[0].Clut = second ? ClutB : ClutA;
    pair.Packets[1].Clut = second ? ClutB : ClutA;
}

// Must follow AppendSheetFrame, which rewrites the code and texture page and so would undo the
// blend.
void FBattleHudState::SetGroupBlend(std::span<FHudPrimitivePair> entries, std::int32_t count,
                                    std::uint8_t parity, std::uint8_t mode)
{
    std::size_t filled = count < 0 ? 0 : static_cast<std::size_t>(count);
    if (filled > entries.size())
    {
        Fault = HudFault::ListFull;
        filled = entries.size();
    }
    // Modes 0, 1 and 2 give 0x20, 0x40 and 0x60; the value is ORed in below, so bits already in
    // the texture page word stay set.
    const auto blend = static_cast<std::uint16_t>((std::uint32_t{mode} + 1) * 32);
    for (std::size_t i = 0; i < filled; ++i)
    {
        FGpuPacket& packet = entries[i][parity];
        packet.Code =
            static_cast<std::uint8_t>((packet.Code & ~GpuCode::RawTexture) | GpuCode::SemiTransparent);
        // Without the raw texture bit the GPU multiplies the texels by the packet's colour, and a
        // flat quad takes that colour from its first vertex alone.
        packet.Vertices[0].Red = HudNeutral;
        packet.Vertices[0].Green = HudNeutral;
        packet.Vertices[0].Blue = HudNeutral;
        packet.Texpage = static_cast<std::uint16_t>(packet.Texpage | blend);
    }
}

void FBattleHudState::BuildDrawList(FBattleHudQuads& list)
{
    list.Packets.clear();
    list.Buttons.clear();
    Output = &list;
    // Without rules the mode reads as 0xFF, which reaches the default case and leaves the list
    // empty.
    switch (Rules == nullptr ? 0xFF : Rules->Flow.HudMode)
    {
    case 0: // the result screen
        StepWindowOpening();
        DrawResultScreen();
        DrawHudWindows();
        break;
    case 1: // the battle: nothing while the panels are off
        // This leaves only the switch, so Output is still reset below.
        if (PanelsOff != 0)
            break;
        StepWindowOpening();
        // The refresh and placing steps write the packets that DrawPartyPanels pushes, the gauge
        // bars in the current parity, so they must run before it.
        RefreshPartyPanels();
        PlacePartyStatusBars();
        UpdatePartyGauges();
        DrawPanelMarker();
        DrawPartyPanels();
        DrawButtonLayout();
        DrawSpriteLists();
        // Pushed before DrawHudWindows, so that after the reversal the text is drawn over the
        // windows.
        DrawMessageEntries();
        DrawComboDisplay();
        DrawMenuPanel();
        DrawPulsePanels();
        DrawHudWindows();
        BuildInfoPanel();
        DrawInfoPanel();
        break;
    case 2: // an event
        StepWindowOpening();
        UpdatePartyGauges();
        DrawSpriteLists();
        DrawMessageEntries();
        DrawEventMessageWindow();
        DrawHudWindows();
        BuildInfoPanel();
        DrawInfoPanel();
        break;
    default:
        break;
    }
    ReverseHudDrawList(list);
    // The list belongs to the caller, so the pointer must not outlive this call.
    Output = nullptr;
}

void ReverseHudDrawList(FBattleHudQuads& list) noexcept
{
    // Pushed front-most first: the reversed list draws the back-most first.
    std::reverse(list.Packets.begin(), list.Packets.end());
    const auto count = static_cast<std::int32_t>(list.Packets.size());
    for (FButtonGlyphPlace& button : list.Buttons)
    {
        // Index e becomes count - e - 1: with 10 packets, entry 2 moves to 7.
        button.Entry = Sub32(Sub32(count, button.Entry), 1);
        // The second entry is stored as its index plus one, 0 meaning none. With 10 packets, a
        // stored 3 (index 2) becomes 8 (index 7).
        if (button.SecondEntry != 0)
            button.SecondEntry = Add32(Sub32(count, button.SecondEntry), 1);
    }
}

} // namespace Varnoth
