#pragma once

// The records the battle HUD keeps its primitives in. Every primitive is a pair of packets, one per value
// of the frame parity: a command writes the packet of the current parity and remembers that parity with
// the primitive (or with the list it belongs to); the frame's drawing pushes the packet of the remembered
// parity, so what was written in one frame is drawn from the same packet until it is written again.

#include "core/graphics/GpuPacket.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

// The HUD's fault numbers (0 none). The HUD object keeps 5 and 9 itself; the state keeps the others.
namespace HudFault
{
inline constexpr std::uint8_t ListFull = 1;        // a sprite or packet list would take more than it holds
inline constexpr std::uint8_t NoFlightStep = 2;    // a gauge flight step with no frames to advance
inline constexpr std::uint8_t OutOfRange = 3;      // an argument, slot, row, index or value out of range
inline constexpr std::uint8_t WindowNotBuilt = 4;  // a window drawn or laid out before it was built
inline constexpr std::uint8_t MissingMessage = 5;  // a message the HUD needs is missing or empty
inline constexpr std::uint8_t ComboNotReset = 6;   // a combination command before command 0
inline constexpr std::uint8_t MenuNotBuilt = 7;    // a menu command while the menu packets are not built
inline constexpr std::uint8_t EventTextArea = 8;   // the event text area is missing or does not fit
inline constexpr std::uint8_t NoPortrait = 9;      // a portrait that could not be read
inline constexpr std::uint8_t ResultNotReset = 10; // a result-screen command before command 43
inline constexpr std::uint8_t NoGrowthScale = 11;  // the growth page has no largest value
inline constexpr std::uint8_t RewardKind = 12;     // a reward kind other than 0 to 4
} // namespace HudFault

// The HUD commands the rules send (0 to 55); a higher number does nothing.
using HudCommand = std::uint8_t;
inline constexpr HudCommand LastHudCommand = 55;

// Neutral vertex colour.
inline constexpr std::uint8_t HudNeutral = 0x80;
// A textured quad with raw texture (the HUD sheet's parts).
inline constexpr std::uint8_t HudQuadCode = 0x2D;
// A draw-mode packet.
inline constexpr std::uint8_t HudDrawModeCode = 0xE1;

struct FHudPrimitivePair
{
    std::array<FGpuPacket, 2> Packets{};

    FGpuPacket& operator[](std::uint8_t parity) noexcept { return Packets[parity & 1]; }
    const FGpuPacket& operator[](std::uint8_t parity) const noexcept { return Packets[parity & 1]; }
};

// A packet as the HUD clears it: code 0 (never pushed) and the neutral colour at every vertex.
FGpuPacket NeutralHudPacket() noexcept;
void ClearHudPair(FHudPrimitivePair& pair) noexcept;
// Both packets a neutral textured quad (code 0x2D) of a text area's texture page and a CLUT.
void ResetHudTextPair(FHudPrimitivePair& pair, std::uint16_t texpage, std::uint16_t clut) noexcept;

// A list's entries with its used count and the parity it was filled in, as the list writers take it.
struct FHudListRef
{
    std::span<FHudPrimitivePair> Entries;
    std::int32_t* Count = nullptr;
    std::uint8_t* Parity = nullptr;
};

// A fixed list of N pairs with its used count, the parity it was filled in and a shown flag.
template <std::size_t N> struct FHudSpriteList
{
    static constexpr std::size_t Size = N;

    std::array<FHudPrimitivePair, N> Entries{};
    std::int32_t Count = 0;
    std::uint8_t Parity = 0;
    std::uint8_t Shown = 0;

    FHudListRef Ref() noexcept { return {Entries, &Count, &Parity}; }
};

// A text label of the lists (22 of them): its width in pixels, its plane (0 or 1) and its place in the
// label image.
struct FHudLabel
{
    std::uint8_t Width = 0;
    std::uint8_t Plane = 0;
    std::uint8_t U = 0;
    std::uint8_t V = 0;

    friend bool operator==(const FHudLabel&, const FHudLabel&) = default;
};

// One of the seven framed windows.
struct FHudWindow
{
    FHudSpriteList<8> Corners;                               // corner sprites (Count: used entries)
    std::array<std::array<FHudPrimitivePair, 2>, 4> Edges{}; // top, bottom, left, right; two halves each
    FHudPrimitivePair Body;                                  // the tinted body quad
    FHudPrimitivePair DrawMode;                              // the edge texture's draw mode per parity
    std::uint8_t Parity = 0;                                 // when it was last laid out
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t TargetWidth = 0;
    std::int16_t TargetHeight = 0;
    std::int16_t CurrentWidth = 0;
    std::int16_t CurrentHeight = 0;
    std::uint8_t RecordNumber = 0; // the record the opening animation lays out
    std::uint8_t Built = 0;
    std::uint8_t Visible = 0;
    std::uint8_t Opening = 0;
    std::uint8_t Opened = 0;
};

// One of the eight one-line message entries.
struct FHudMessageEntry
{
    FHudPrimitivePair Quad;
    std::int16_t ImageX = 0;
    std::int16_t ImageY = 0;
    std::int16_t ImageWidth = 0;
    std::int16_t ImageHeight = 0;
    std::uint8_t Plane = 0;
    std::uint8_t Shown = 0;
    std::uint8_t Width = 0;
};

// A party member's status panel along the top of the battle screen: its kind (0 an empty slot, 1 on foot,
// 2 in a gear), the gauge icon's shadow, the face, the two label lists (on foot, in a gear), the gauge
// sprites, the hit-point digits, the small number, the status bar and the gauge bar.
struct FHudPartyPanel
{
    std::uint8_t Kind = 0;
    FHudSpriteList<6> GaugeShadow; // frames 82 and 83 at half size
    FHudPrimitivePair Face;        // frame 97 + slot
    FHudSpriteList<2> FootLabel;   // frame 144 (kind 1)
    FHudSpriteList<4> GearLabel;   // frame 145 (kind 2)
    FHudSpriteList<10> Gauge;      // the gauge icon at the panel
    FHudSpriteList<40> Digits;     // hit points, or the gear's five digits
    FHudSpriteList<4> Number;      // the small four-digit number
    FHudPrimitivePair StatusBar;   // the wait bar (its CLUT by the member's status)
    FHudPrimitivePair GaugeBar;    // the green points bar, or the gear's fuel bar
    std::uint8_t StatusBarShown = 0;
    std::uint8_t Shown = 0; // the gauge shadow, the labels, the small number and the gauge bar drawn
};

} // namespace Varnoth
