#pragma once

// The drawing records every menu screen is made of: double-buffered quads and the text cells built on
// them, the seven window frames with their opening records, the choice entries and the packet layers of
// the choice lists, and the small packet helpers (corners, neutral colours, shading) that the screens
// share. Screen coordinates are the console's 320 x 224 screen; a quad's 3-D corners are its screen
// corners less (160, 112) with z 0, so that the fixed camera projects them back onto the screen and the
// zoom camera gives a zoomed picture.

#include "core/graphics/GpuPacket.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

class FMenuBase;
class FSpriteSheet;

// The neutral colour (128, 128, 128) and the dark one (33, 33, 33) of the shading modes.
inline constexpr std::uint8_t MenuNeutralShade = 0x80;
inline constexpr std::uint8_t MenuDarkShade = 0x21;

// Projection kinds of a menu packet (FGpuPacket::Space).
namespace MenuProjection
{
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t ZoomCamera = 1;
inline constexpr std::uint8_t FixedCamera = 2;
} // namespace MenuProjection

// A quad drawn in one of two buffers: A the front (drawn this frame), B the other; BufferIndex is the
// menu's buffer index at the pair's last swap check.
struct FMenuQuad
{
    FGpuPacket A;
    FGpuPacket B;
    std::uint32_t BufferIndex = 0;

    // Vertex texture coordinates (u, v), (u + w, v), (u, v + h), (u + w, v + h) of the packet.
    static void SetUvRect(FGpuPacket& packet, std::int32_t u, std::int32_t v, std::int32_t width,
                          std::int32_t height) noexcept;
    // When the menu's buffer index moved on: A and B change places, A keeping its own 3-D corners.
    void SyncBuffer(const FMenuBase& menu) noexcept;
    // A's code, vertex-0 colour, palette and page words and texture coordinates into B (not positions).
    void CopyFrontToBack() noexcept;
};

// A quad that shows one text of a 4-bit text image: where the image lies in VRAM, its size (28 units by
// 13 rows: 28 in the low half, 13 in the high half), the bit pair holding this cell's text and the text's
// width in pixels.
struct FMenuTextCell : FMenuQuad
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint32_t ImageSize = 0;
    std::uint8_t Plane = 0;
    std::uint8_t Width = 0;
};

inline constexpr std::size_t MenuWindowCount = 7;
// Layers 32-38 are the windows' shown flags, 39-45 their opening flags.
inline constexpr std::size_t MenuWindowShownLayer = 32;
inline constexpr std::size_t MenuWindowOpeningLayer = 39;
inline constexpr std::size_t MenuLayerCount = 108;

// One window frame: the four corners (top-left, top-right, bottom-left, bottom-right), the eight
// edge halves (top, bottom, left, right, two halves each), the optional bar along the left side (top end,
// bottom end, middle), the background and the draw mode of the frame's texture page.
struct FMenuWindow
{
    std::array<FGpuPacket, 4> Corners{};
    std::array<FGpuPacket, 8> Edges{};
    std::array<FGpuPacket, 3> LeftBar{};
    FGpuPacket Background;
    FGpuPacket DrawMode;
    bool UseZoomCamera = false;
    std::int32_t Slot = 0;
    bool HasLeftBar = false;
};

// A window growing open from its centre towards its full size.
struct FMenuWindowOpening
{
    std::int16_t X = 0; // top-left corner when fully open
    std::int16_t Y = 0;
    std::uint16_t TargetWidth = 0;
    std::uint16_t TargetHeight = 0;
    std::uint16_t CurrentWidth = 0;
    std::uint16_t CurrentHeight = 0;
    std::int32_t Slot = 0;
    bool Done = false;
    bool UseZoomCamera = false;
    bool HasLeftBar = false;
};

// A choice: the sheet frame of its picture and of its caption (frame + 13 is a picture's highlighted
// form). A picture frame of 0xFFFF marks an empty entry of a grid row.
struct FChoiceEntry
{
    std::int32_t Picture = 0;
    std::int32_t Caption = 0;

    friend bool operator==(const FChoiceEntry&, const FChoiceEntry&) = default;
};
inline constexpr std::int32_t NoChoice = 0xFFFF;
using FChoiceGridRow = std::array<FChoiceEntry, 4>;

// The packets of a list's or a grid's choices and whether they are drawn dimmed (and as last applied).
struct FChoiceLayers
{
    std::vector<FGpuPacket> Pictures;
    std::vector<FGpuPacket> Captions;
    bool Dimmed = false;
    bool LastDimmed = false;
};

// The packet's four screen vertices on the rectangle (x, y, w, h) in the console's strip order (top-left,
// top-right, bottom-left, bottom-right), each coordinate's low 16 bits.
void SetScreenRect(FGpuPacket& packet, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height) noexcept;
// The 3-D corners of the screen rectangle (x, y, w, h).
void SetRectCorners(FGpuPacket& packet, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) noexcept;
// For every packet from `first` on, 3-D corners from its screen vertices 0, 1 and 2.
void SetPrimitiveCorners(std::span<FGpuPacket> packets, std::size_t first = 0) noexcept;
// Clears each packet and gives its four vertices the neutral colour.
void InitPrimitives(std::span<FGpuPacket> packets) noexcept;
void InitMenuQuads(std::span<FMenuQuad> quads) noexcept;
void InitMenuTextCells(std::span<FMenuTextCell> cells) noexcept;
// The four vertices' colour.
void SetPacketColour(FGpuPacket& packet, std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept;
// The shading modes: 0 plain (code bits 0 and 1 cleared, neutral), 1 dark and semi-transparent, 2 neutral
// keeping the transparency, 3 dark keeping the transparency (code bit 0 cleared in every mode).
void SetPacketShade(FGpuPacket& packet, std::int32_t mode) noexcept;

} // namespace Varnoth
