#pragma once

// The screen draw list of one picture: a game frame's console packets (FGpuPacket) turned into float
// screen primitives (FScreenPrimitive) that the screen draw pass draws at any resolution. Camera-space
// vertices are projected again through the camera interpolated between the previous and the current
// game frame; screen-space polygons are blended with the polygon of the same interpolation id in the
// previous frame; texture coordinates are moved so that sampling at pixel centres picks the texel the
// console would have picked, and each textured polygon records the texels it may read. The glyph codes
// that polygons carry and the frame's button pictures are handed on to the button-glyph step, the
// latter renumbered from packets to primitives. Game thread only; one builder per picture builder.

#include "core/graphics/GpuPacket.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/text/ButtonNames.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Varnoth
{

// A button picture placed over the drawing: its first entry, group end and shift end (0 for none) are
// packet numbers in an FPacketFrame and primitive numbers once built (FButtonGlyphPlace's Entry,
// SecondEntry and OwnerValue).
using FButtonPictureRecord = FButtonGlyphPlace;

// The camera of a packet frame: rotation about x, y and z (4,096 units to a turn), then the translation.
struct FPacketCamera
{
    std::array<std::int16_t, 3> Angles{};
    std::array<std::int32_t, 3> Translation{};

    friend constexpr bool operator==(const FPacketCamera&, const FPacketCamera&) = default;
};

// One game frame of one picture.
struct FPacketFrame
{
    std::vector<FGpuPacket> Packets; // in drawing order
    FPacketCamera Camera;
    std::vector<FButtonPictureRecord> ButtonPictures; // addressing packets by number
};

struct FGlyphCodeRecord
{
    std::uint32_t Primitive = 0;
    std::uint16_t GlyphCode = 0;
    std::uint8_t GlyphArgument = 0;

    friend constexpr bool operator==(const FGlyphCodeRecord&, const FGlyphCodeRecord&) = default;
};

// The whole area a primitive may cover: -8192 to 8512 across and -8192 to 8416 down.
inline constexpr FScreenClipRect WholeAreaClipRect{-8192, -8192, 16704, 16608};

struct FScreenDrawListBuilder
{
    // Settings.
    bool WholeArea = false; // clip to WholeAreaClipRect, else to (0, 0, ClipWidth, ClipHeight)
    std::uint16_t ClipWidth = 320;
    std::uint16_t ClipHeight = 224;
    // A screen-space polygon whose vertices moved further than this on either axis is not blended; 0 or
    // less switches the test off.
    float MaxInterpolationDistance = 0.0f;

    // Output of the last build.
    std::vector<FGlyphCodeRecord> GlyphCodes;
    std::vector<FButtonPictureRecord> ButtonPictures; // addressing primitives of the output list

    // Scratch.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> PreviousIds; // (id, packet number), sorted
    std::vector<std::uint32_t> PacketToPrimitive;                     // one per packet plus one
};

// The frame's primitives in packet order into `out` (emptied first). `fraction` (0 to 1) places the picture
// between the previous game frame (0) and the current one (1); without a previous frame nothing is blended
// and the frame's own camera is used.
void BuildScreenDrawList(FScreenDrawListBuilder& builder, const FPacketFrame& current,
                         const FPacketFrame* previous, float fraction, std::vector<FScreenPrimitive>& out);

// The float camera matrix between two cameras at t: nine rotation values row by row (the rotations about
// x, y and z in that order), then the translation.
std::array<float, 12> MakeFrameCameraMatrix(const FPacketCamera& from, const FPacketCamera& to, float t) noexcept;

} // namespace Varnoth
