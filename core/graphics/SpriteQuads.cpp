// A sprite's transforms and quads, as the console's sprite drawing computed them: positions in whole
// units, offsets shifted by the sprite's offset shift, scales in 4.12, corners as 16-bit values.

#include "core/graphics/SpriteQuads.h"

#include "core/graphics/SpriteEngineDetail.h"

#include <utility>

namespace Varnoth
{

using namespace SpriteDetail;

namespace
{

constexpr std::uint32_t PartMirrored = 1u << 4;
// The bit ReadPlacementPrefix sets from a part modifier. The low three bits of the same flags hold
// the anchor group.
constexpr std::uint32_t PartFlipped = 1u << 5;

// Scales a stored offset or size by a power of two: at shift 1, 12 becomes 24.
std::int32_t Shifted(const FSprite& sprite, std::int32_t value) noexcept
{
    return ShiftLeft32(value, sprite.OffsetShift());
}

// The height is a parameter so that the same X and Z can go with the sprite's own Y or with its
// floor.
FShortVector Position(const FSprite& sprite, std::int32_t y) noexcept
{
    return {Wrap16(Whole(sprite.X)), Wrap16(y), Wrap16(Whole(sprite.Z))};
}

// A set bit hides its group, so with no bits set every group is drawn.
bool GroupVisible(const FSprite& sprite, std::uint32_t group) noexcept
{
    return ((sprite.Flags >> (SpriteFlags::HiddenGroupsShift + group)) & 1) == 0;
}

// A part's start and extent along one axis, shifted, both negated when asked.
std::pair<std::int32_t, std::int32_t> Span(const FSprite& sprite, std::int32_t start, std::int32_t size,
                                           bool negate) noexcept
{
    std::int32_t from = Shifted(sprite, start);
    std::int32_t extent = Shifted(sprite, size);
    // Negating start and extent together reflects the span about the sprite's origin: 3 to 11
    // becomes -3 to -11.
    if (negate)
    {
        from = Neg32(from);
        extent = Neg32(extent);
    }
    return {from, extent};
}

// The edges of a span from its start to its end, exchanged when asked.
std::pair<std::int32_t, std::int32_t> Edges(std::pair<std::int32_t, std::int32_t> span,
                                            bool exchange) noexcept
{
    std::int32_t first = span.first;
    std::int32_t second = Add32(span.first, span.second);
    // Exchanging the edges turns the picture round while the part keeps its place.
    if (exchange)
        std::swap(first, second);
    return {first, second};
}

// The part's left and right edges: X and its width (with the adjustment), negated for a mirrored sprite,
// exchanged for a mirrored part.
std::pair<std::int32_t, std::int32_t> PartColumns(const FSprite& sprite, const FSpritePart& part) noexcept
{
    // The adjustment stretches the part without changing what it samples: width 8 with AdjustX 2
    // covers 10 units but still shows 8 texels, since QuadOf uses Width alone.
    return Edges(Span(sprite, part.X, part.AdjustX + part.Width, (sprite.Flags & SpriteFlags::MirrorX) != 0),
                 (part.PartFlags & PartMirrored) != 0);
}

// The part's rows: Y and its height (with the adjustment), negated for a flipped sprite.
std::pair<std::int32_t, std::int32_t> PartRows(const FSprite& sprite, const FSpritePart& part) noexcept
{
    // Returns start and signed height instead of edges, because clipping needs the height before a
    // part's own flip is applied.
    return Span(sprite, part.Y, part.AdjustY + part.Height, (sprite.Flags & SpriteFlags::FlipY) != 0);
}

// Corners run top left, top right, bottom left, bottom right. QuadOf's users must keep this order
// so that the texture edges match.
std::array<FShortVector, 4> FlatCorners(std::int32_t left, std::int32_t right, std::int32_t top,
                                        std::int32_t bottom) noexcept
{
    return {FShortVector{Wrap16(left), Wrap16(top), 0}, FShortVector{Wrap16(right), Wrap16(top), 0},
            FShortVector{Wrap16(left), Wrap16(bottom), 0}, FShortVector{Wrap16(right), Wrap16(bottom), 0}};
}

// V0 and V1 are the rows to sample and can be a clipped range; PartV0 and PartV1 keep the whole
// part's rows.
FSpriteQuad QuadOf(const FFixedTransform& transform, const std::array<FShortVector, 4>& corners,
                   const FSpritePart& part, std::int32_t v0, std::int32_t v1, std::int32_t order) noexcept
{
    FSpriteQuad quad;
    quad.Transform = transform;
    quad.Corners = corners;
    quad.U0 = part.U;
    quad.U1 = static_cast<std::int16_t>(part.U + part.Width);
    quad.V0 = Wrap16(v0);
    quad.V1 = Wrap16(v1);
    quad.PartV0 = part.V;
    quad.PartV1 = static_cast<std::int16_t>(part.V + part.Height);
    quad.Texpage = part.Texpage;
    quad.Clut = part.Clut;
    quad.Colour = part.Colour;
    quad.Order = order;
    return quad;
}

// The transform of an anchor group: the base, turned by the anchor's angles and moved by its offset
// when the anchor has any.
FFixedTransform GroupTransform(const FSprite& sprite, const FFixedTransform& base,
                               std::uint32_t group) noexcept
{
    if (!sprite.AnchorsPresent)
        return base;
    const FSpriteAnchor& anchor = sprite.Anchors[group];
    // An anchor without offset or Z angle returns the base itself, so its parts get no extra
    // rounding from a matrix product.
    if (anchor.Dx == 0 && anchor.Dy == 0 && anchor.AngleZ == 0)
        return base;
    const bool mirrored = (sprite.Flags & SpriteFlags::MirrorX) != 0;
    // A mirrored sprite turns the other way, so the angle changes sign together with dx below.
    const FShortVector angles{anchor.AngleX, anchor.AngleY,
                              mirrored ? Wrap16(-anchor.AngleZ) : anchor.AngleZ};
    FFixedTransform out = MultiplyMatrix(base, MakeRotationMatrixXyz(angles));
    std::int32_t dx = Shifted(sprite, anchor.Dx);
    const std::int32_t dy = Shifted(sprite, anchor.Dy);
    if (mirrored)
        dx = Neg32(dx);
    // The scaled offset is added straight to the base's translation; the base's rotation does not
    // turn it. This replaces whatever translation the product gave.
    out.Translation = {Add32(base.Translation.X, ScaleBy(dx, sprite.Scale)),
                       Add32(base.Translation.Y, ScaleBy(dy, sprite.Scale)), base.Translation.Z};
    return out;
}

} // namespace

std::array<std::int32_t, 2> FSprite::ScaledOffset() const noexcept
{
    std::int32_t ox = ShiftLeft32(OffsetX, OffsetShift());
    // Follows the facing and not MirrorX, so a mirrored frame alone does not move the offset to
    // the other side. ComputeSpritePartTransforms uses the same test.
    if (AnimFlags & SpriteAnimFlags::FacingMirrored)
        ox = Neg32(ox);
    const std::int32_t oy = ShiftLeft32(OffsetY, OffsetShift());
    return {ScaleBy(ox, Scale), ScaleBy(oy, Scale)};
}

FShortVector SpriteWholePosition(const FSprite& sprite) noexcept
{
    return Position(sprite, Whole(sprite.Y));
}

// Builds the sprite's own matrix from rotation, scales and size factor, with its whole position as
// translation.
FFixedTransform ComputeSpriteTransform(const FSprite& sprite) noexcept
{
    const FFixedTransform r = MakeRotationMatrixXyz({sprite.RotationX, sprite.RotationY, sprite.RotationZ});
    FFixedTransform m;
    // Scales multiplied on the right act along the sprite's own axes before it turns; row scales
    // act after the turn. The two differ when the scales are unequal and the sprite is rotated.
    if (sprite.BuildFlags & SpriteBuildFlags::ScalesFirst)
    {
        FFixedTransform scales;
        scales.Matrix = {sprite.ScaleX, 0, 0, 0, sprite.ScaleY, 0, 0, 0, sprite.ScaleZ};
        m = MultiplyMatrix(r, scales);
    }
    else
    {
        m = ScaleMatrixRows(r, {sprite.ScaleX, sprite.ScaleY, sprite.ScaleZ});
    }
    if (sprite.SizeFactor != 0)
    {
        // Half the size factor is the 4.12 scale, so 8192 leaves the size unchanged. A factor of 0
        // means none is in use.
        const std::int32_t size = sprite.SizeFactor >> 1;
        m = ScaleMatrixColumns(m, {size, size, size});
    }
    m.Translation = {Whole(sprite.X), Whole(sprite.Y), Whole(sprite.Z)};
    return m;
}

FFixedTransform ComputeSpriteAnchorTransform(const FSprite& sprite, const FFixedTransform& rotation,
                                             const FFixedTransform& m) noexcept
{
    FFixedTransform out = rotation;
    // Only the translation comes from m; the turning part stays that of the given rotation. The
    // sprite's offset is added after m is applied, so m does not turn it.
    const FLongVector moved = ApplyMatrix(m, SpriteWholePosition(sprite));
    const std::array<std::int32_t, 2> offset = sprite.ScaledOffset();
    out.Translation = {Add32(Add32(m.Translation.X, moved.X), offset[0]),
                       Add32(Add32(m.Translation.Y, moved.Y), offset[1]), Add32(m.Translation.Z, moved.Z)};
    return out;
}

// Appends one quad per visible part and returns the transform of the last part's group, or the
// base when nothing is built. With a null list it works out just that transform.
FFixedTransform ComputeSpritePartTransforms(const FSprite& sprite, const FFixedTransform& base,
                                            std::int32_t order, std::vector<FSpriteQuad>* list)
{
    FFixedTransform group = base;
    bool visible = false;
    // No group is -1, so the first part always sets up its transform. Later parts reuse it until
    // the group changes.
    std::int32_t previous = -1;
    std::int32_t offsetX = Shifted(sprite, sprite.OffsetX);
    if (sprite.AnimFlags & SpriteAnimFlags::FacingMirrored)
        offsetX = Neg32(offsetX);
    const std::int32_t offsetY = Shifted(sprite, sprite.OffsetY);
    const std::int32_t count = sprite.BuiltParts();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const FSpritePart& part = sprite.Parts[static_cast<std::size_t>(i)];
        const std::uint32_t g = part.PartFlags & 7;
        if (static_cast<std::int32_t>(g) != previous)
        {
            previous = static_cast<std::int32_t>(g);
            visible = GroupVisible(sprite, g);
            group = GroupTransform(sprite, base, g);
        }
        // Tested after the group's transform is worked out, so hidden groups still count towards
        // the returned value.
        if (!visible || list == nullptr)
            continue;
        const auto [left, right] = PartColumns(sprite, part);
        const auto [top, bottom] = Edges(PartRows(sprite, part), (part.PartFlags & PartFlipped) != 0);
        // With the flag set, order 100 becomes 97 for group 3, which gives each group its own
        // depth.
        const std::int32_t depth = (sprite.Flags & SpriteFlags::DepthByGroup) ? Sub32(order, g) : order;
        AppendSpriteQuad(*list, group,
                         FlatCorners(Sub32(left, offsetX), Sub32(right, offsetX), Sub32(top, offsetY),
                                     Sub32(bottom, offsetY)),
                         part, part.V, part.V + part.Height, depth);
    }
    return group;
}

void AppendSpriteQuad(std::vector<FSpriteQuad>& list, const FFixedTransform& transform,
                      const std::array<FShortVector, 4>& corners, const FSpritePart& part, std::int32_t v0,
                      std::int32_t v1, std::int32_t order)
{
    std::array<FShortVector, 4> flat = corners;
    // Keeps the quad flat whatever depth the caller's corners carry.
    for (FShortVector& corner : flat)
        corner.Z = 0;
    list.push_back(QuadOf(transform, flat, part, v0, v1, order));
}

// Draws the parts cut at a horizontal line. Side 1 keeps what lies above it, at smaller Y, and any
// other side what lies below. One transform serves all parts.
void AppendClippedSpriteQuads(const FSprite& sprite, const FFixedTransform& transform, std::int32_t order,
                              std::int32_t side, std::int32_t clip, std::vector<FSpriteQuad>& list)
{
    const unsigned shift = sprite.OffsetShift();
    const std::int32_t line = Shifted(sprite, clip);
    const std::int32_t count = sprite.BuiltParts();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const FSpritePart& part = sprite.Parts[static_cast<std::size_t>(i)];
        const auto [y0, h] = PartRows(sprite, part);
        const std::int32_t end = Add32(y0, h);
        // The height is negative for a flipped sprite, so the ends are sorted before they are
        // compared with the line.
        const std::int32_t lo = std::min(y0, end);
        const std::int32_t hi = std::max(y0, end);
        std::int32_t top = 0;
        std::int32_t bottom = 0;
        std::int32_t rows = 0;
        std::int32_t v = part.V;
        if (side == 1)
        {
            if (lo > line)
                continue;
            // For Y 10, height 20, shift 0 and a line at 24, the cut is 6: the part runs from 10
            // to 24 and samples 14 rows from its first.
            const std::int32_t cut = hi > line ? Sub32(hi, line) : 0;
            const std::int32_t h2 = Sub32(h, cut);
            top = h2 >= 0 ? y0 : Sub32(y0, cut);
            bottom = Add32(top, h2);
            // The cut is in shifted units and is shifted back to count texture rows: a cut of 12
            // at shift 1 drops 6.
            rows = Sub32(part.Height, ShiftRightArithmetic(cut, shift));
            if (h2 < 1)
                v = Sub32(part.V, ShiftRightArithmetic(cut, shift));
        }
        else
        {
            if (hi < line)
                continue;
            // For Y 10, height 20, shift 0 and a line at 16, b is 6 and k is -6: the part runs
            // from 16 to 30 and its first 6 rows are skipped.
            const std::int32_t b = lo < line ? Sub32(line, lo) : 0;
            const std::int32_t a = lo < line ? Sub32(lo, line) : 0;
            const std::int32_t k = h > 0 ? a : b;
            top = Add32(y0, b);
            bottom = Add32(Add32(top, h), k);
            rows = Sub32(part.Height, ShiftRightArithmetic(b, shift));
            v = Add32(h, k) > 0 ? Add32(part.V, ShiftRightArithmetic(b, shift))
                                : Sub32(part.V, ShiftRightArithmetic(b, shift));
        }
        if (part.PartFlags & PartFlipped)
            std::swap(top, bottom);
        auto [left, right] = PartColumns(sprite, part);
        AppendSpriteQuad(list, transform, FlatCorners(left, right, top, bottom), part, v, Add32(v, rows),
                         order);
    }
}

// Draws the sprite as a flat black shape on its floor. Parts of hidden groups are left out, and
// anchors are not applied because every part shares one transform.
void DrawScaledSpriteObject(const FSprite& sprite, const FFixedTransform& m, std::int32_t order,
                            std::vector<FSpriteQuad>& list)
{
    // The zero clears the matrix's third row, so every corner gets the same depth, and the halved
    // second row flattens the shape.
    FFixedTransform flat = ScaleMatrixRows(m, {sprite.Scale, sprite.Scale / 2, 0});
    // Uses the floor in place of Y, so the shape stays on the ground while the sprite rises.
    const FLongVector moved = ApplyMatrix(m, Position(sprite, sprite.Floor));
    flat.Translation = {Add32(m.Translation.X, moved.X), Add32(m.Translation.Y, moved.Y),
                        Add32(m.Translation.Z, moved.Z)};
    const bool flipped = (sprite.Flags & SpriteFlags::FlipY) != 0;
    const std::int32_t count = sprite.BuiltParts();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const FSpritePart& part = sprite.Parts[static_cast<std::size_t>(i)];
        if (!GroupVisible(sprite, part.PartFlags & 7))
            continue;
        const auto [left, right] = PartColumns(sprite, part);
        const bool partFlipped = (part.PartFlags & PartFlipped) != 0;
        // For Y 4 and height 8, an unflipped part spans 4 to 12. A flipped part in an unflipped
        // sprite is negated and exchanged, giving -12 to -4.
        const auto [nearEdge, farEdge] =
            Edges(Span(sprite, part.Y, part.AdjustY + part.Height, flipped != partFlipped), partFlipped);
        // The rows run along Z at height 0, which lays the upright part down. AppendSpriteQuad
        // cannot be used here because it would zero that Z.
        const std::array<FShortVector, 4> corners{
            FShortVector{Wrap16(left), 0, Wrap16(nearEdge)}, FShortVector{Wrap16(right), 0, Wrap16(nearEdge)},
            FShortVector{Wrap16(left), 0, Wrap16(farEdge)}, FShortVector{Wrap16(right), 0, Wrap16(farEdge)}};
        FSpriteQuad quad = QuadOf(flat, corners, part, part.V, part.V + part.Height, order);
        quad.Colour = 0x2C000000u; // code 0x2C, black
        quad.PartV0 = 0;
        quad.PartV1 = 0;
        list.push_back(quad);
    }
}

} // namespace Varnoth
