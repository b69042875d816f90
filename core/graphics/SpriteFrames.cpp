// A sprite's frame changes: the rebuild queue, the anchor records of frames replaced within a tick, the
// placement reader that frame building shares, and the colour and blend of built parts. Building a
// queued frame into parts and cell uploads stands beside this, in SpriteFrameBuilder.cpp.

#include "core/graphics/SpriteEngine.h"

#include "core/graphics/SpriteEngineDetail.h"

#include <algorithm>

namespace Varnoth
{

using namespace SpriteDetail;

// Adds an entry on every call, so one sprite can stand in the queue several times. QueuedTimes
// counts its entries and lets SetFrame tell whether one is still pending.
void FSpriteEngine::QueueForRebuild(FSprite& sprite)
{
    Queue.push_back(&sprite);
    ++sprite.QueuedTimes;
}

// Drops every entry of the sprite and zeroes its count. The Queued bit stays set, which is
// harmless because SetFrame tests the count as well.
void FSpriteEngine::Unqueue(FSprite& sprite)
{
    // Entries of sprites that have gone (freed, or destroyed by their owner) leave with it.
    std::erase_if(Queue,
                  [&](const FSpriteHandle& queued)
                  {
                      const FSprite* target = queued.Get();
                      return target == nullptr || target == &sprite;
                  });
    sprite.QueuedTimes = 0;
}

// Hands the whole queue to the caller and zeroes the counts first, so a SetFrame made while the
// caller builds starts a new entry. The handles can be dead, so each needs its own Get check.
std::vector<FSpriteHandle> FSpriteEngine::TakeRebuildQueue()
{
    std::vector<FSpriteHandle> taken = std::move(Queue);
    // A moved-from vector is valid but its contents are unspecified; clearing makes it surely
    // empty.
    Queue.clear();
    for (const FSpriteHandle& queued : taken)
        if (FSprite* sprite = queued.Get())
            sprite->QueuedTimes = 0;
    return taken;
}

void FSpriteEngine::SetFrame(FSprite& sprite, std::uint32_t frame)
{
    if (sprite.PartClass() != 1)
    {
        sprite.Frame = 0;
        return;
    }
    // StartAnimation sets this bit. The old anchors last until the new animation picks its first
    // frame, and are zeroed here once, before any records are applied below.
    if (sprite.BuildFlags & SpriteBuildFlags::ResetAnchors)
    {
        sprite.BuildFlags &= ~SpriteBuildFlags::ResetAnchors;
        if (sprite.AnchorsPresent)
            sprite.Anchors = {};
    }
    // Both conditions are needed: TakeRebuildQueue and Unqueue zero the count but leave the bit,
    // and the bit alone must not keep the sprite from being queued again.
    if ((sprite.BuildFlags & SpriteBuildFlags::Queued) && sprite.QueuedTimes > 0)
    {
        // Queued once a tick: the frame it replaces is never built, but its anchor records still count.
        if ((sprite.BuildFlags & SpriteBuildFlags::KeepAnchorsOnReplace) == 0)
            ApplyFramePrefixes(sprite, sprite.Frame);
        sprite.Frame = static_cast<std::uint16_t>(frame);
        return;
    }
    sprite.Frame = static_cast<std::uint16_t>(frame);
    QueueForRebuild(sprite);
    sprite.BuildFlags |= SpriteBuildFlags::Queued;
}

// Walks a frame's placements with a null part, so only the sprite's anchors change. It stops at
// the first fault and keeps the anchors already read.
void FSpriteEngine::ApplyFramePrefixes(FSprite& sprite, std::uint32_t frame)
{
    const FSequenceBinding* binding = sprite.ActiveBinding();
    if (binding == nullptr)
        return;
    const FSpriteFile& file = FileOrEmpty(binding->File);
    // Frames count from 1. Frame 0 or one past the file has no records and is passed over without
    // a fault.
    if (frame < 1 || frame > static_cast<std::uint32_t>(file.FrameCount()))
        return;
    // The table holds 16-bit offsets from its own start: with the table at 100, frame 3 reads the
    // word at 106, and a value of 40 there puts the record at 140.
    const std::uint64_t record =
        std::uint64_t{binding->FrameTable} + file.U16(std::uint64_t{binding->FrameTable} + 2 * frame);
    const bool compact = file.IsCompact();
    const std::uint8_t head = file.U8(record);
    const std::uint64_t parts = head & 63;
    const bool wide = (head & 0x80) != 0;
    // Placements follow the header and one entry per part. Three parts put them 4 + 6 = 10 bytes
    // into a compact record and 6 + 12 = 18 bytes into another.
    FPlacementCursor cursor{record + (compact ? 4 : 6) + parts * (compact ? 2 : 4), 4};
    for (std::uint64_t i = 0; i < parts; ++i)
    {
        if (!ReadPlacementPrefix(sprite, cursor, file, nullptr))
            return;
        // This step must match the sizes in ReadPlacementOffsets, or the next part's prefixes are
        // read from the wrong byte.
        cursor.Position += wide ? 5 : 3;
    }
}

// Consumes the prefixes before one placement and leaves the cursor on the placement's first byte.
// A null part still consumes the same bytes. False means a fault was set and the walk must end.
bool FSpriteEngine::ReadPlacementPrefix(FSprite& sprite, FPlacementCursor& cursor, const FSpriteFile& file,
                                        FSpritePart* part)
{
    if (part != nullptr)
    {
        part->PartFlags &= ~(1u << 5);
        part->AdjustX = 0;
        part->AdjustY = 0;
    }
    // Prefix bytes have bit 7 set; a byte past the file reads 0 and ends them.
    while (file.U8(cursor.Position) & 0x80)
    {
        const std::uint8_t prefix = file.U8(cursor.Position);
        cursor.Position += 1;
        // Bit 6 tells anchor records from part modifiers. 0xE2, for instance, is an anchor record
        // for group 2 with two offset bytes after it and no angle byte.
        if (prefix & 0x40)
        {
            // An anchor record: this and the following parts belong to group g.
            const std::uint32_t group = prefix & 7;
            cursor.Group = group;
            if (!sprite.AnchorsPresent)
            {
                if (sprite.Model != nullptr)
                {
                    SetFault(SpriteFault::AnchorsReplaced, group);
                    return false;
                }
                sprite.AnchorsPresent = 1;
                sprite.Anchors = {};
            }
            // Without offset bytes the group keeps its earlier Dx and Dy, whereas a missing angle
            // byte sets AngleZ back to 0.
            FSpriteAnchor& anchor = sprite.Anchors[group];
            if (prefix & 0x20)
            {
                anchor.Dx = file.I8(cursor.Position);
                anchor.Dy = file.I8(cursor.Position + 1);
                cursor.Position += 2;
            }
            if (prefix & 0x10)
            {
                // One byte covers a turn of 4096 units: 64 becomes 1024, a quarter turn, and the
                // largest value, 4080, fits 16 bits.
                anchor.AngleZ = static_cast<std::int16_t>(file.U8(cursor.Position) * 16);
                cursor.Position += 1;
            }
            else
            {
                anchor.AngleZ = 0;
            }
            continue;
        }
        // A part modifier: a vertical flip and adjustments of the corners.
        if (part != nullptr && (prefix & 4))
            part->PartFlags |= 1u << 5;
        if (prefix & 1)
        {
            if (part != nullptr)
                part->AdjustX = file.I8(cursor.Position);
            cursor.Position += 1;
        }
        if (prefix & 2)
        {
            if (part != nullptr)
                part->AdjustY = file.I8(cursor.Position);
            cursor.Position += 1;
        }
    }
    // The loop also ends on the 0 read past the file, so this check tells a real placement from
    // the end of the data.
    if (!file.Holds(cursor.Position))
    {
        SetFault(SpriteFault::ReadOutside, static_cast<std::uint32_t>(cursor.Position));
        return false;
    }
    return true;
}

// Call it after ReadPlacementPrefix. It skips the placement's first byte, reads two signed offsets
// and leaves the cursor at the next part's prefixes.
void FSpriteEngine::ReadPlacementOffsets(FPlacementCursor& cursor, const FSpriteFile& file, bool wide,
                                         FSpritePart& part)
{
    if (wide)
    {
        part.X = file.I16(cursor.Position + 1);
        part.Y = file.I16(cursor.Position + 3);
        cursor.Position += 5;
    }
    else
    {
        part.X = file.I8(cursor.Position + 1);
        part.Y = file.I8(cursor.Position + 2);
        cursor.Position += 3;
    }
}

std::int32_t FSpriteEngine::ApplyColour(FSprite& sprite)
{
    const std::int32_t count = sprite.BuiltParts();
    if (sprite.PartClass() != 1)
        return count;
    const std::uint32_t mode = sprite.BlendMode();
    const std::uint32_t colour = sprite.Colour();
    for (std::int32_t i = 0; i < count; ++i)
    {
        FSpritePart& part = sprite.Parts[static_cast<std::size_t>(i)];
        // Bits 5 and 6 are cleared first so an earlier mode cannot mix in. Mode 3 then stores 2
        // there, giving 0x40; modes 0 and 1 both leave 0 and differ by the PrimitiveCode bit from
        // SetBlend.
        part.Texpage = static_cast<std::uint16_t>(part.Texpage & ~0x60u);
        if (mode != 0)
            part.Texpage = static_cast<std::uint16_t>(part.Texpage | ((mode - 1) << 5));
        part.Colour = colour;
    }
    return count;
}

void FSpriteEngine::SetBlend(FSprite& sprite, std::uint32_t mode)
{
    const std::uint32_t m = mode & 7;
    sprite.Flags = (sprite.Flags & ~(7u << SpriteFlags::BlendShift)) | (m << SpriteFlags::BlendShift);
    sprite.PrimitiveCode = static_cast<std::uint8_t>((sprite.PrimitiveCode & ~2u) | (m != 0 ? 2u : 0u));
    const std::uint32_t kind = sprite.Kind();
    if (kind == 8 || kind == 9)
    {
        // Dots and rectangles keep the semi-transparency mode itself.
        if (m != 0)
            sprite.Flags = (sprite.Flags & ~(7u << SpriteFlags::BlendShift)) |
                           (((m - 1) & 7) << SpriteFlags::BlendShift);
        return;
    }
    ApplyColour(sprite);
}

} // namespace Varnoth
