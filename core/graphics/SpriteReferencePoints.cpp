// Reference points of command 0xBC (a parent's anchor, a linked or reference sprite's position, anchor
// or heights, the host's points), anchor points, and the anchors a spawned sprite takes from its parent.

#include "core/graphics/SpriteEngine.h"

#include "core/graphics/SpriteEngineDetail.h"

namespace Varnoth
{

using namespace SpriteDetail;

namespace
{

// Coordinates carry 16 fraction bits, so this gives whole units. The points built here stay in
// whole units until MoveToReferencePoint shifts them back up.
FLongVector PositionOf(const FSprite& sprite)
{
    return FLongVector{Whole(sprite.X), Whole(sprite.Y), Whole(sprite.Z)};
}

// Heights of a sprite, from its top (0) down to below its middle (3).
FLongVector HeightPoint(const FSprite& sprite, std::int32_t which)
{
    // With y 100, HeightTop 40 and HeightMid 20, the four choices give 60, 70, 80 and 90: the top,
    // halfway to the middle, the middle, and halfway from the middle down to the position itself.
    const std::int32_t y = Whole(sprite.Y);
    const std::int32_t top = sprite.HeightTop;
    const std::int32_t middle = sprite.HeightMid;
    std::int32_t height = 0;
    switch (which)
    {
    case 0:
        height = y - top;
        break;
    case 1:
        height = y - top + (top - middle) / 2;
        break;
    case 2:
        height = y - middle;
        break;
    default:
        // For an odd negative HeightMid this shift rounds down, while the division in case 1
        // rounds toward zero.
        height = y - middle + (middle >> 1);
        break;
    }
    return FLongVector{Whole(sprite.X), height, Whole(sprite.Z)};
}

} // namespace

// Gives a point in whole units, or nothing after setting a fault, so a caller only has to return.
// A sprite without usable anchors is not an error unless it has a model: its plain position is the
// answer.
std::optional<FLongVector> FSpriteEngine::AnchorPoint(FSprite& sprite, std::int32_t anchor)
{
    if (anchor < 0 || anchor > 7)
    {
        SetFault(SpriteFault::Unsupported, SpriteFaultValue::ReferencePoint);
        return std::nullopt;
    }
    // With a model and no anchors present there are no offsets to read, and the position alone
    // would be a wrong answer, so this faults.
    if (sprite.Model != nullptr && !sprite.AnchorsPresent)
    {
        SetFault(SpriteFault::AnchorsReplaced, static_cast<std::uint32_t>(anchor));
        return std::nullopt;
    }
    FLongVector point = PositionOf(sprite);
    // The offset counts only for part class 1 with a rotation. It shifts x and y; z stays the
    // sprite's own.
    if (sprite.AnchorsPresent && sprite.PartClass() == 1 && sprite.HasRotation)
    {
        const FSpriteAnchor& offset = sprite.Anchors[static_cast<std::size_t>(anchor)];
        std::int32_t dx = offset.Dx;
        // Mirroring flips the offset before scaling, so the anchor stays on the same part of the
        // picture.
        if (sprite.Flags & SpriteFlags::MirrorX)
            dx = -dx;
        point.X = Add32(point.X, ScaleBy(sprite.Scale, dx));
        point.Y = Add32(point.Y, ScaleBy(sprite.Scale, offset.Dy));
    }
    return point;
}

// Bit 7 of the selector chooses between the parent's anchors (clear) and the numbered points
// (set). For numbered points the low six bits are the index and bit 6 sends the result to Words
// instead of the position: 0xC8 is index 8 into Words, 0x88 the same point into the position.
void FSpriteEngine::MoveToReferencePoint(FSprite& sprite, std::uint8_t selector)
{
    if ((selector & 0x80) == 0)
    {
        // Onto one of the parent's anchors.
        const FSprite* parent = sprite.Parent.Get();
        // A parent that is missing or of the wrong sort leaves the sprite where it is, without a
        // fault.
        if (parent == nullptr || !parent->HasRotation || parent->PartClass() != 1)
            return;
        // Bit 7 is clear here, so the selector is 0 to 127 and only the upper limit needs a check.
        const std::int32_t n = selector;
        if (n > 7)
        {
            SetFault(SpriteFault::Unsupported, SpriteFaultValue::ReferencePoint);
            return;
        }
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        // When the parent has neither anchors nor a model, both offsets stay 0 and the sprite
        // lands on the parent's position.
        if (parent->AnchorsPresent)
        {
            dx = parent->Anchors[static_cast<std::size_t>(n)].Dx;
            dy = parent->Anchors[static_cast<std::size_t>(n)].Dy;
        }
        else if (parent->Model != nullptr)
        {
            SetFault(SpriteFault::AnchorsReplaced, static_cast<std::uint32_t>(n));
            return;
        }
        if (parent->Flags & SpriteFlags::MirrorX)
            dx = -dx;
        // The scaled offset is in whole units and is shifted up before the sum, so the parent's
        // fraction survives. The numbered points below lose theirs.
        sprite.X = Add32(parent->X, ShiftLeft32(ScaleBy(parent->Scale, dx), 16));
        sprite.Y = Add32(parent->Y, ShiftLeft32(ScaleBy(parent->Scale, dy), 16));
        sprite.Z = parent->Z;
        return;
    }

    const std::int32_t index = selector & 63;
    const bool intoWords = (selector & 0x40) != 0;
    const FLongVector defaultPoint{Whole(DefaultPoint.X), Whole(DefaultPoint.Y), Whole(DefaultPoint.Z)};
    // A point of a sprite that is missing: the commanding sprite's own, or its words.
    const FLongVector missing =
        intoWords ? FLongVector{sprite.Words[0], sprite.Words[1], sprite.Words[2]} : PositionOf(sprite);
    FSprite* link = sprite.Link.Get();
    FSprite* parent = sprite.Parent.Get();
    FSprite* reference = Host != nullptr ? Host->ReferenceSprite() : nullptr;
    const auto fault = [this] { SetFault(SpriteFault::Unsupported, SpriteFaultValue::ReferencePoint); };
    // An empty result means AnchorPoint has already set its fault, so the cases using this return
    // without setting another.
    const auto anchorOf = [&](FSprite* of, std::int32_t anchor) -> std::optional<FLongVector>
    { return of != nullptr ? AnchorPoint(*of, anchor) : std::optional<FLongVector>(missing); };
    const auto hostPoint = [&]() -> std::optional<FLongVector>
    {
        const std::optional<FShortVector> point =
            Host != nullptr ? Host->HostPoint(index, sprite) : std::optional<FShortVector>();
        if (!point)
            return std::nullopt;
        return FLongVector{point->X, point->Y, point->Z};
    };

    std::optional<FLongVector> point;
    bool storedAtOnce = false;
    switch (index)
    {
    case 0:
        point = link != nullptr ? PositionOf(*link) : defaultPoint;
        break;
    case 1:
        point = reference != nullptr ? PositionOf(*reference) : defaultPoint;
        break;
    case 3:
    {
        // The sum is taken on the full values and cut to whole units last: 1.5 and 2.5 give 2,
        // where cutting first would give 1.
        const FLongVector other =
            reference != nullptr ? FLongVector{reference->X, reference->Y, reference->Z} : DefaultPoint;
        const auto middle = [](std::int32_t a, std::int32_t b)
        { return Whole(ConsoleDivide(Add32(a, b), 2)); };
        point = FLongVector{middle(sprite.X, other.X), middle(sprite.Y, other.Y), middle(sprite.Z, other.Z)};
        break;
    }
    case 8:
    case 9:
    case 10:
    {
        // Indices 8, 9 and 10 map to the link's anchors 2, 1 and 3, out of numeric order, unlike
        // the parent and reference ranges in the default case.
        constexpr std::int32_t linkAnchors[3] = {2, 1, 3};
        point = anchorOf(link, linkAnchors[index - 8]);
        if (!point)
            return;
        break;
    }
    case 18:
    case 19:
    case 20:
    case 21:
        point = link != nullptr ? HeightPoint(*link, index - 18) : defaultPoint;
        break;
    case 22:
        point = parent != nullptr ? PositionOf(*parent) : defaultPoint;
        // Marks the point as final, so the host transform is skipped even if the sprite's flag
        // asks for it.
        storedAtOnce = true;
        break;
    case 24:
        point = PositionOf(sprite);
        storedAtOnce = true;
        break;
    case 32:
    case 33:
    case 34:
    case 35:
        point = reference != nullptr ? HeightPoint(*reference, index - 32) : defaultPoint;
        break;
    case 36:
    case 37:
    {
        if (!GuardTaskAccess(sprite, SpriteFaultValue::ReferencePoint))
            return;
        // A sprite its owner keeps has no leader; its own word carries the mark instead.
        FSprite* leader = sprite.Leader.Get();
        if (leader == nullptr)
            leader = &sprite;
        // Index 36 sets the mark and 37 clears it. The sprite's own position is then stored, which
        // costs it only its fraction.
        SetBit(leader->OwnerGroup, SpriteOwnerGroup::KeptFromGroupRelease, index == 36);
        point = PositionOf(sprite);
        storedAtOnce = true;
        break;
    }
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 23:
    case 38:
        // These points belong to the host. Without a host, or when it has no such point, the
        // command faults and nothing is stored.
        point = hostPoint();
        if (!point)
        {
            fault();
            return;
        }
        storedAtOnce = index == 23;
        break;
    default:
        // Indices 11 to 17 are the parent's anchors 1 to 7, and 25 to 31 the reference sprite's
        // anchors 1 to 7. What remains is 39 to 63, which faults.
        if (index >= 11 && index <= 17)
            point = anchorOf(parent, index - 10);
        else if (index >= 25 && index <= 31)
            point = anchorOf(reference, index - 24);
        else
        {
            fault();
            return;
        }
        if (!point)
            return;
        break;
    }

    FLongVector p = *point;
    // The point is turned by the host's matrix and then moved by its translation, each sum wrapped
    // to 16 bits. A missing transform faults before anything is written.
    if (!storedAtOnce && (sprite.Flags & SpriteFlags::ThroughHostTransform))
    {
        const FFixedTransform* transform = Host != nullptr ? Host->ReferenceTransform() : nullptr;
        if (transform == nullptr)
        {
            fault();
            return;
        }
        const FShortVector turned =
            ApplyMatrixShort(*transform, FShortVector{Wrap16(p.X), Wrap16(p.Y), Wrap16(p.Z)});
        p = FLongVector{Wrap16(turned.X + Wrap16(transform->Translation.X)),
                        Wrap16(turned.Y + Wrap16(transform->Translation.Y)),
                        Wrap16(turned.Z + Wrap16(transform->Translation.Z))};
    }
    if (intoWords)
    {
        sprite.Words = {Wrap16(p.X), Wrap16(p.Y), Wrap16(p.Z)};
        return;
    }
    // The fraction bits become zero, so the sprite sits exactly on a whole unit.
    sprite.X = ShiftLeft32(p.X, 16);
    sprite.Y = ShiftLeft32(p.Y, 16);
    sprite.Z = ShiftLeft32(p.Z, 16);
}

// Applies to part classes 1 and 2 with a living parent. The kind is changed before the anchor
// checks, so a fault further down leaves the new kind in place.
void FSpriteEngine::AdoptParentAnchors(FSprite& sprite)
{
    const FSprite* parent = sprite.Parent.Get();
    const std::uint32_t partClass = sprite.PartClass();
    if (parent == nullptr || (partClass != 1 && partClass != 2))
        return;
    if (const FSequenceBinding* binding = sprite.ActiveBinding();
        binding != nullptr && binding->File != nullptr && !binding->File->IsCompact())
        sprite.SetKind(14); // its cells take the running placement
    if (sprite.HasRotation)
    {
        if (parent->AnchorsPresent)
        {
            // A sprite with a model but no anchors of its own cannot take the parent's.
            if (!sprite.AnchorsPresent && sprite.Model != nullptr)
            {
                SetFault(SpriteFault::AnchorsReplaced, 0);
                return;
            }
            sprite.AnchorsPresent = 1;
            sprite.Anchors = parent->Anchors;
            sprite.OffsetX = parent->OffsetX;
            sprite.OffsetY = parent->OffsetY;
        }
        else if (parent->Model != nullptr)
        {
            SetFault(SpriteFault::AnchorsReplaced, 0);
            return;
        }
    }
    // The same frame is set again so that it is set up with the new kind, anchors and offsets.
    // This also runs when the parent had nothing to hand over.
    SetFrame(sprite, sprite.Frame);
}

} // namespace Varnoth
