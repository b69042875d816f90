// The sprite-object packets: strips of repeated copies of a sprite's parts and the waved rows of its first
// part. Coordinates are the console's 16-bit values (every sum and shift wraps); the projections decide
// which copies and rows are kept and the depth they are drawn at.

#include "core/battledraw/SpriteObjectPackets.h"

#include "core/base/ConsoleMath.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/SpriteQuads.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t ScreenSprite = 0x1000000;  // drawn in screen space with its own transform
constexpr std::uint32_t FixedFarDepth = 0x2000000; // a screen sprite drawn at the farthest depth
constexpr std::uint32_t LinkedDepth = 0x20000000;  // drawn at its linked sprite's depth: refused here
constexpr std::uint32_t PartMirrorX = 1u << 4;
constexpr std::uint32_t PartMirrorY = 1u << 5;
// The projection's flag that drops a point: its screen sum ran below -2^31.
constexpr std::uint32_t ProjectionFault = GeometryFlag::SumNegative;

constexpr std::int32_t StripCopies = 16;
constexpr std::int32_t RunTries = 65536;
constexpr std::int32_t ScreenRight = 320;
constexpr std::int32_t WaveRowHeight = 4;

bool PackerReady(const FSpriteObjectPacker& packer) noexcept
{
    return packer.Geometry != nullptr && packer.CameraView != nullptr && packer.Packets != nullptr;
}

std::int32_t BuiltPartCount(const FSprite& sprite) noexcept
{
    return std::min(sprite.BuiltParts(), SpritePartCount);
}

// A coordinate in sprite units: (value) << shift in 16 bits.
std::int16_t Shifted16(std::int32_t value, std::uint32_t shift) noexcept
{
    return Wrap16(ShiftLeft32(value, shift));
}

// amplitude x sin(phase) / 4,096, rounded toward zero.
std::int32_t WaveOffset(std::int32_t amplitude, std::int32_t phase) noexcept
{
    return Wrap32(std::int64_t{amplitude} * SinFixed(phase) / 4096);
}

// How many points of a run lie before the first one past the screen's edge: the point of try k is
// first + k x step (16-bit) at row y; `past` tells a screen x beyond the edge. -1 when 65,536 tries all
// stay on the screen's side.
template <class TPast>
std::int32_t CountRun(const FGeometryState& geometry, std::int32_t first, std::int32_t step, std::int16_t y,
                      TPast past) noexcept
{
    std::int32_t x = first;
    for (std::int32_t k = 0; k < RunTries; ++k)
    {
        if (past(ProjectToScreen(geometry, {Wrap16(x), y, 0}).ScreenX))
            return k;
        x = Add32(x, step);
    }
    return -1;
}

} // namespace

FSpritePartBounds ComputeSpritePartBounds(const FSprite& sprite) noexcept
{
    FSpritePartBounds bounds;
    const std::int32_t count = BuiltPartCount(sprite);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const FSpritePart& part = sprite.Parts[static_cast<std::size_t>(i)];
        bounds.MinX = std::min(bounds.MinX, part.X);
        bounds.MinY = std::min(bounds.MinY, part.Y);
        bounds.MaxX = std::max(bounds.MaxX, Add16(part.X, part.Width));
        bounds.MaxY = std::max(bounds.MaxY, Add16(part.Y, part.Height));
    }
    return bounds;
}

FPreparedSpriteDraw PrepareSpriteDraw(FSpriteObjectPacker& packer, FSprite& sprite) noexcept
{
    FPreparedSpriteDraw prepared;
    if (packer.Geometry == nullptr || packer.CameraView == nullptr)
        return prepared;
    FGeometryState& geometry = *packer.Geometry;
    geometry.Transform = *packer.CameraView;
    const FProjectedVertex projected = ProjectToScreen(geometry, SpriteWholePosition(sprite));
    std::int32_t depth = 0;
    if ((projected.Flags & ProjectionFault) == 0)
        depth = sprite.DepthOffset + projected.Depth / 16;
    sprite.Depth = static_cast<std::uint16_t>(depth);

    if (sprite.Flags & ScreenSprite)
    {
        sprite.Flags &= ~SpriteFlags::TransformChanged;
        prepared.Transform = ComputeSpriteTransform(sprite);
        prepared.Depth = (sprite.Flags & FixedFarDepth) ? FarthestDrawnDepth : sprite.DepthOffset;
        prepared.Success = IsDrawnDepth(prepared.Depth);
        return prepared;
    }
    prepared.Depth = depth;
    if (sprite.Flags & LinkedDepth)
    {
        prepared.Refused = true;
        return prepared;
    }
    if (!IsDrawnDepth(depth))
        return prepared;
    sprite.Flags &= ~SpriteFlags::TransformChanged;
    prepared.Transform =
        ComputeSpriteAnchorTransform(sprite, ComputeSpriteTransform(sprite), *packer.CameraView);
    prepared.Success = true;
    return prepared;
}

void BuildSpritePartPackets(FSpriteObjectPacker& packer, const FSprite& sprite,
                            const FFixedTransform& transform, std::int32_t offsetX, std::int32_t offsetY,
                            std::int32_t depth)
{
    if (packer.Geometry == nullptr || packer.Packets == nullptr)
        return;
    const std::uint32_t shift = sprite.OffsetShift();
    const bool projected = depth < 0;
    const std::int32_t count = BuiltPartCount(sprite);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const FSpritePart& part = sprite.Parts[static_cast<std::size_t>(i)];
        std::int16_t left = Shifted16(Add32(part.X, offsetX), shift);
        std::int16_t right = Shifted16(Add32(Add32(part.X, part.Width), offsetX), shift);
        std::int16_t top = Shifted16(Add32(part.Y, offsetY), shift);
        std::int16_t bottom = Shifted16(Add32(Add32(part.Y, part.Height), offsetY), shift);
        if (part.PartFlags & PartMirrorX)
            std::swap(left, right);
        if (part.PartFlags & PartMirrorY)
            std::swap(top, bottom);
        if (projected)
        {
            if (right < 0)
                continue;
            left = std::max<std::int16_t>(left, 0);
        }

        FSpriteObjectPacket packet;
        packet.Transform = transform;
        packet.Corners = {FShortVector{left, top, 0}, FShortVector{right, top, 0},
                          FShortVector{left, bottom, 0}, FShortVector{right, bottom, 0}};
        packet.LeftU = part.U;
        packet.RightU = static_cast<std::uint16_t>((part.U + part.Width - 1) & 0xFF);
        packet.TopV = part.V;
        packet.BottomV = static_cast<std::uint16_t>((part.V + part.Height - 1) & 0xFF);
        packet.Clut = part.Clut;
        packet.Texpage = part.Texpage;
        packet.Colour = part.Colour;
        packet.Depth = depth;
        if (projected)
        {
            const FProjectedQuad quad = BuildQuadPrimitive(*packer.Geometry, packet.Corners);
            if ((quad.Flags & ProjectionFault) != 0)
                continue;
            const std::array<FProjectedVertex, 4>& v = quad.Vertices;
            const std::uint16_t average =
                AverageZ4(*packer.Geometry, v[0].Depth, v[1].Depth, v[2].Depth, v[3].Depth);
            packet.Depth = sprite.DepthOffset + average / 4;
            if (!IsDrawnDepth(packet.Depth))
                continue;
        }
        packer.Packets->push_back(packet);
    }
}

bool BuildSpriteObjectPacket(FSpriteObjectPacker& packer, FSprite& sprite, const FSpriteStripCommand& command)
{
    if (!PackerReady(packer))
        return false;
    FGeometryState& geometry = *packer.Geometry;
    const std::int32_t offset = ShiftRightArithmetic(command.StripOffset, 16);

    if (command.Mode != 4)
    {
        sprite.X = command.X;
        sprite.Y = command.Y;
        sprite.Z = command.Z;
        const FSpritePartBounds bounds = ComputeSpritePartBounds(sprite);
        sprite.Flags &= ~SpriteFlags::TransformChanged;
        const std::int32_t width = bounds.MaxX - bounds.MinX;
        if (width == 0)
            return false;
        geometry.Transform = ComposeTransforms(*packer.CameraView, ComputeSpriteTransform(sprite));
        const FFixedTransform transform = geometry.Transform;
        // The remainder keeps the offset's sign, so a negative offset starts one more width to the left.
        std::int32_t x = Sub32(ConsoleRemainder(offset, width), width);
        for (std::int32_t k = 0; k < StripCopies; ++k)
        {
            BuildSpritePartPackets(packer, sprite, transform, x, 0, -1);
            x = Add32(x, width);
        }
        return true;
    }

    const FPreparedSpriteDraw prepared = PrepareSpriteDraw(packer, sprite);
    if (!prepared.Success)
        return !prepared.Refused;
    const FSpritePartBounds bounds = ComputeSpritePartBounds(sprite);
    geometry.Transform = prepared.Transform;
    const std::int32_t width = bounds.MaxX - bounds.MinX;
    // The copies to the right until one starts past the screen's right edge, and to the left until one
    // ends left of its left edge.
    const std::int32_t right = CountRun(geometry, Add32(offset, bounds.MinX), width, bounds.MinY,
                                        [](std::int16_t screenX) { return screenX > ScreenRight; });
    if (right < 0)
        return false;
    const std::int32_t left = CountRun(geometry, Add32(offset, bounds.MaxX), Neg32(width), bounds.MinY,
                                       [](std::int16_t screenX) { return screenX < 0; });
    if (left < 0)
        return false;
    const std::int32_t offsetY = ShiftRightArithmetic(command.OffsetY, 16);
    // The copy at the offset starts both runs and is drawn by each.
    std::int32_t x = offset;
    for (std::int32_t k = 0; k < right; ++k)
    {
        BuildSpritePartPackets(packer, sprite, prepared.Transform, x, offsetY, prepared.Depth);
        x = Add32(x, width);
    }
    x = offset;
    for (std::int32_t k = 0; k < left; ++k)
    {
        BuildSpritePartPackets(packer, sprite, prepared.Transform, x, offsetY, prepared.Depth);
        x = Sub32(x, width);
    }
    return true;
}

bool BuildWavedSpriteObjectPacket(FSpriteObjectPacker& packer, FSprite& sprite,
                                  const FSpriteWaveCommand& command)
{
    if (!PackerReady(packer))
        return false;
    const FPreparedSpriteDraw prepared = PrepareSpriteDraw(packer, sprite);
    if (!prepared.Success)
        return !prepared.Refused;
    if (sprite.Frame == 0)
        return false;
    // A frame without built parts has no first part to wave.
    if (BuiltPartCount(sprite) == 0)
        return true;
    FGeometryState& geometry = *packer.Geometry;
    // The rows are drawn, and so projected, with the prepared transform.
    geometry.Transform = prepared.Transform;

    const FSpritePart& part = sprite.Parts[0];
    const std::uint32_t shift = sprite.OffsetShift();
    const std::int32_t x = part.X;
    const std::int32_t y = part.Y;
    const std::int32_t w = part.Width;
    const std::int32_t h = part.Height;
    // The amplitude and the phase step are kept in 24.8 so that their 24.8 steps add up from row to row;
    // each row's offset takes the amplitude's whole part.
    std::int32_t amplitude = ShiftLeft32(command.Amplitude, 8);
    std::int32_t phaseStep = ShiftLeft32(command.PhaseStep, 8);
    std::int32_t phase = command.Phase;
    std::int32_t previous = WaveOffset(ShiftRightArithmetic(amplitude, 8), phase);
    // Rows of four texels from the part's bottom upwards; the last row ends four above the part's top.
    for (std::int32_t r = y + h - WaveRowHeight; y < r; r -= WaveRowHeight)
    {
        const std::int32_t offset = WaveOffset(ShiftRightArithmetic(amplitude, 8), phase);
        const std::int32_t top = y + h + r;
        const std::int16_t rowTop = Shifted16(top, shift);
        const std::int16_t rowBottom = Shifted16(top + WaveRowHeight, shift);

        FSpriteObjectPacket packet;
        packet.Transform = prepared.Transform;
        packet.Corners = {FShortVector{Shifted16(Add32(offset, x), shift), rowTop, 0},
                          FShortVector{Shifted16(Add32(Add32(offset, x), w), shift), rowTop, 0},
                          FShortVector{Shifted16(Add32(previous, x), shift), rowBottom, 0},
                          FShortVector{Shifted16(Add32(Add32(previous, x), w), shift), rowBottom, 0}};
        packet.LeftU = part.U;
        packet.RightU = static_cast<std::uint16_t>((part.U + w) & 0xFF);
        packet.TopV = static_cast<std::uint16_t>((part.V + h + r) & 0xFF);
        packet.BottomV = static_cast<std::uint16_t>((packet.TopV + WaveRowHeight) & 0xFF);
        packet.Clut = part.Clut;
        packet.Texpage = part.Texpage;
        packet.Colour = part.Colour;
        packet.Depth = prepared.Depth;
        if ((BuildQuadPrimitive(geometry, packet.Corners).Flags & ProjectionFault) == 0)
            packer.Packets->push_back(packet);

        phase = Add32(phase, ShiftRightArithmetic(phaseStep, 8));
        amplitude = Add32(amplitude, command.AmplitudeStep);
        phaseStep = Add32(phaseStep, command.PhaseStepChange);
        previous = offset;
    }
    return true;
}

} // namespace Varnoth
