#pragma once

// The show's sprite objects drawn as packets: a sprite turned into a horizontal strip of repeated copies of
// its parts (the follow task's ground streaks and the like), or its first part cut into rows of four texels
// that sway on a sine wave (the drift task's heat shimmer). Each packet is one textured quad in sprite units
// under the transform it is drawn with; the show adds them to the frame under the drawing command's key.

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// One quad: corners top left, top right, bottom left, bottom right (z 0) in sprite units.
struct FSpriteObjectPacket
{
    FFixedTransform Transform;
    std::array<FShortVector, 4> Corners{};
    std::uint16_t LeftU = 0;
    std::uint16_t RightU = 0;
    std::uint16_t TopV = 0;
    std::uint16_t BottomV = 0;
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;
    std::uint32_t Colour = 0; // the part's colour and code word
    std::int32_t Depth = 0;

    friend constexpr bool operator==(const FSpriteObjectPacket&, const FSpriteObjectPacket&) = default;
};

// What the packer works with: the geometry state it projects with, the battle camera's view and the list
// the packets go to.
struct FSpriteObjectPacker
{
    FGeometryState* Geometry = nullptr;
    const FFixedTransform* CameraView = nullptr;
    std::vector<FSpriteObjectPacket>* Packets = nullptr;
};

// A strip: mode 4 repeats the copies across the whole screen from where the sprite is drawn; any other
// mode first moves the sprite to the command's position and draws sixteen copies.
struct FSpriteStripCommand
{
    std::int32_t Mode = 0;
    std::int32_t StripOffset = 0;     // 16.16
    std::int32_t OffsetY = 0;         // 16.16, mode 4
    std::int32_t X = 0, Y = 0, Z = 0; // 16.16
};

// A wave over the sprite's first part: the amplitude, the phase (a 12-bit angle) and their steps; the
// amplitude and the phase step grow by their 24.8 steps from row to row.
struct FSpriteWaveCommand
{
    std::int32_t Amplitude = 0;
    std::int32_t AmplitudeStep = 0; // 24.8
    std::int32_t PhaseStep = 0;
    std::int32_t PhaseStepChange = 0; // 24.8
    std::int32_t Phase = 0;
};

struct FSpritePartBounds
{
    std::int16_t MinX = 1024;
    std::int16_t MinY = 1024;
    std::int16_t MaxX = -1024;
    std::int16_t MaxY = -1024;

    friend constexpr bool operator==(const FSpritePartBounds&, const FSpritePartBounds&) = default;
};

struct FPreparedSpriteDraw
{
    bool Success = false;
    bool Refused = false; // the sprite is drawn at its linked sprite's depth: not a sprite object's to draw
    std::int32_t Depth = 0;
    FFixedTransform Transform;
};

// The smallest x and y and the largest right and bottom edges over the sprite's built parts.
FSpritePartBounds ComputeSpritePartBounds(const FSprite& sprite) noexcept;
// Projects the sprite's position with the camera view (its depth stored in the sprite) and finds the
// transform and depth it is drawn with.
FPreparedSpriteDraw PrepareSpriteDraw(FSpriteObjectPacker& packer, FSprite& sprite) noexcept;
// One packet per part, shifted by (offsetX, offsetY); a negative depth asks for each part's own depth
// from its projected corners.
void BuildSpritePartPackets(FSpriteObjectPacker& packer, const FSprite& sprite,
                            const FFixedTransform& transform, std::int32_t offsetX, std::int32_t offsetY,
                            std::int32_t depth);
// False when the strip cannot be drawn (no width, or a run that never leaves the screen).
bool BuildSpriteObjectPacket(FSpriteObjectPacker& packer, FSprite& sprite,
                             const FSpriteStripCommand& command);
// False for a sprite without a frame.
bool BuildWavedSpriteObjectPacket(FSpriteObjectPacker& packer, FSprite& sprite,
                                  const FSpriteWaveCommand& command);

} // namespace Varnoth
