// Frame changes: one place in the rebuild queue a tick, the anchor records of frames replaced before they
// were built, the placement reader with its anchors, modifiers, offsets and faults, and the colour and
// blend of built parts.

#include "core/graphics/SpriteEngine.h"
#include "tests/graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FourFrames;
using SpriteTest::FSpriteWorld;

// FourFrames whose frame 2 carries an anchor record for group 1: offset (5, 6), z angle 7 x 16.
Support::FSpriteFileSpec AnchoredFrames()
{
    Support::FSpriteFileSpec spec = FourFrames();
    spec.Frames[1].Placements = {Support::FSpritePlacementSpec{{0xF1, 5, 6, 7}, 0, 0, 0}};
    return spec;
}

TEST(SpriteFrameTest, TwoFrameChangesInATickQueueOnce)
{
    FSpriteWorld world(FourFrames());
    world.Engine.SetFrame(world.Owner, 2);
    world.Engine.SetFrame(world.Owner, 3);
    ASSERT_EQ(world.Engine.RebuildQueue().size(), 1u);
    EXPECT_EQ(world.Engine.RebuildQueue()[0].Get(), &world.Owner);
    EXPECT_EQ(world.Owner.Frame, 3);
    EXPECT_TRUE(world.Owner.BuildFlags & SpriteBuildFlags::Queued);

    // Once the queue is taken, the next change queues the sprite again.
    world.Engine.TakeRebuildQueue();
    world.Engine.SetFrame(world.Owner, 4);
    EXPECT_EQ(world.Engine.RebuildQueue().size(), 1u);
}

TEST(SpriteFrameTest, AReplacedFrameKeepsItsAnchorRecords)
{
    for (const bool keep : {false, true})
    {
        FSpriteWorld world(AnchoredFrames());
        FSprite& s = world.Owner;
        if (keep)
            s.BuildFlags |= SpriteBuildFlags::KeepAnchorsOnReplace;
        world.Engine.SetFrame(s, 2);
        world.Engine.SetFrame(s, 3);
        const FSpriteAnchor expected = keep ? FSpriteAnchor{} : FSpriteAnchor{5, 6, 0, 0, 7 * 16};
        EXPECT_EQ(s.Anchors[1], expected) << keep;
        EXPECT_EQ(world.Engine.FaultCode, 0);
    }
}

TEST(SpriteFrameTest, AnAnimationStartResetsTheAnchorsAtTheNextFrame)
{
    FSpriteWorld world(FourFrames());
    FSprite& s = world.Owner;
    s.Anchors[2] = {1, 2, 3, 4, 5};
    world.Engine.StartAnimation(s, 0);
    EXPECT_EQ(s.Anchors[2].Dx, 1); // not before the frame changes
    world.Engine.SetFrame(s, 1);
    EXPECT_EQ(s.Anchors[2], FSpriteAnchor{});
    EXPECT_FALSE(s.BuildFlags & SpriteBuildFlags::ResetAnchors);
}

TEST(SpriteFrameTest, SpritesWithoutFramesHaveNone)
{
    FSpriteWorld world(FourFrames());
    FSprite& s = world.Owner;
    s.Flags = (s.Flags & ~SpriteFlags::ClassMask) | 2;
    world.Engine.SetFrame(s, 3);
    EXPECT_EQ(s.Frame, 0);
    EXPECT_TRUE(world.Engine.RebuildQueue().empty());
}

TEST(SpriteFrameTest, PrefixesOfAFrameOutsideItsCountDoNothing)
{
    FSpriteWorld world(AnchoredFrames());
    for (const std::uint32_t frame : {0u, 5u, 600u})
        world.Engine.ApplyFramePrefixes(world.Owner, frame);
    EXPECT_EQ(world.Owner.Anchors[1], FSpriteAnchor{});
    world.Engine.ApplyFramePrefixes(world.Owner, 2);
    EXPECT_EQ(world.Owner.Anchors[1].Dx, 5);
}

TEST(SpriteFrameTest, PlacementPrefixesThatLeaveTheFileFault)
{
    // A frame whose one placement is a modifier and its adjustment, then the file ends.
    const FSpriteFile file = SpriteTest::WithPlacementPastTheEnd(1);

    FSpriteEngine engine;
    FSprite s;
    engine.InitSprite(s, &file, 0, 0, 0, 0, 0);
    engine.ApplyFramePrefixes(s, 1);
    EXPECT_EQ(engine.FaultCode, SpriteFault::ReadOutside);
    EXPECT_EQ(engine.FaultValue, file.Bytes.size());
}

TEST(SpriteFrameTest, AnchorRecordsOfASpriteWithAModelFault)
{
    FSpriteWorld world(AnchoredFrames());
    FSprite& s = world.Owner;
    s.AnchorsPresent = 0;
    s.Model = world.File.get();
    world.Engine.ApplyFramePrefixes(s, 2);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::AnchorsReplaced);
    EXPECT_EQ(world.Engine.FaultValue, 1u);

    // Without a model the first anchor record brings anchors.
    FSpriteWorld other(AnchoredFrames());
    other.Owner.AnchorsPresent = 0;
    other.Owner.Anchors[4] = {9, 9, 9, 9, 9};
    other.Engine.ApplyFramePrefixes(other.Owner, 2);
    EXPECT_EQ(other.Owner.AnchorsPresent, 1);
    EXPECT_EQ(other.Owner.Anchors[4], FSpriteAnchor{});
    EXPECT_EQ(other.Owner.Anchors[1].AngleZ, 7 * 16);
}

TEST(SpriteFrameTest, ThePlacementReaderFillsAPart)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes; // from the cursor
        bool Wide;
        std::int16_t X, Y;
        std::int8_t AdjustX, AdjustY;
        bool Flipped;
        std::uint32_t Group;
        std::uint64_t End; // the cursor after the offsets
    };
    const FCase cases[] = {
        {"a plain placement", {0x00, 0xFE, 0x03}, false, -2, 3, 0, 0, false, 4, 3},
        {"a wide placement", {0x00, 0x2C, 0x01, 0xD4, 0xFE}, true, 300, -300, 0, 0, false, 4, 5},
        {"both adjustments and a flip", {0x87, 0xFD, 0x04, 0x00, 1, 2}, false, 1, 2, -3, 4, true, 4, 6},
        {"an anchor record without data", {0xC3, 0x00, 1, 2}, false, 1, 2, 0, 0, false, 3, 4},
        {"an anchor record then a modifier",
         {0xE2, 1, 2, 0x82, 5, 0x00, 7, 8},
         false,
         7,
         8,
         0,
         5,
         false,
         2,
         8},
    };
    for (const FCase& c : cases)
    {
        FSpriteFile file;
        file.Bytes = c.Bytes;
        FSpriteEngine engine;
        FSprite s;
        s.AnchorsPresent = 1;
        FSpritePart part;
        part.PartFlags = 1u << 5;
        part.AdjustX = 99;
        FPlacementCursor cursor;
        ASSERT_TRUE(engine.ReadPlacementPrefix(s, cursor, file, &part)) << c.Name;
        FSpriteEngine::ReadPlacementOffsets(cursor, file, c.Wide, part);
        EXPECT_EQ(part.X, c.X) << c.Name;
        EXPECT_EQ(part.Y, c.Y) << c.Name;
        EXPECT_EQ(part.AdjustX, c.AdjustX) << c.Name;
        EXPECT_EQ(part.AdjustY, c.AdjustY) << c.Name;
        EXPECT_EQ((part.PartFlags & (1u << 5)) != 0, c.Flipped) << c.Name;
        EXPECT_EQ(cursor.Group, c.Group) << c.Name;
        EXPECT_EQ(cursor.Position, c.End) << c.Name;
        EXPECT_EQ(engine.FaultCode, 0) << c.Name;
    }
}

TEST(SpriteFrameTest, ColourAndBlendOfBuiltParts)
{
    FSpriteWorld world(FourFrames());
    FSprite& s = world.Owner;
    s.SetBuiltParts(2);
    s.Parts[0].Texpage = 0x0105;
    s.Parts[1].Texpage = 0x0165;
    s.Parts[2].Colour = 0xDEAD;
    world.Engine.SetBlend(s, 2);
    EXPECT_EQ(s.Parts[0].Texpage, 0x0125);
    EXPECT_EQ(s.Parts[1].Texpage, 0x0125);
    world.Engine.SetColour(s, 10, 20, 30);
    EXPECT_EQ(s.Parts[1].Colour, 0x2E1E140Au); // bit 0 cleared, bit 1 set by the blend
    EXPECT_EQ(s.Parts[2].Colour, 0xDEADu);     // past the built parts
    EXPECT_EQ(world.Engine.ApplyColour(s), 2);

    // A model's parts are not touched, but their count is given.
    s.Flags = (s.Flags & ~SpriteFlags::ClassMask) | 2;
    s.Parts[0].Colour = 1;
    EXPECT_EQ(world.Engine.ApplyColour(s), 2);
    EXPECT_EQ(s.Parts[0].Colour, 1u);
}

TEST(SpriteFrameTest, DotsAndRectanglesKeepTheSemiTransparencyMode)
{
    for (const std::uint32_t kind : {8u, 9u})
    {
        FSprite s;
        s.SetKind(kind);
        FSpriteEngine engine;
        engine.SetBlend(s, 3);
        EXPECT_EQ(s.BlendMode(), 2u);
        EXPECT_EQ(s.PrimitiveCode & 2, 2);
        engine.SetBlend(s, 8); // 8 & 7 is no blend
        EXPECT_EQ(s.BlendMode(), 0u);
        EXPECT_EQ(s.PrimitiveCode & 2, 0);
    }
}

TEST(SpriteFrameTest, UnqueueTakesEveryPlace)
{
    FSpriteWorld world(FourFrames());
    FSprite& s = world.Owner;
    world.Engine.SetFrame(s, 2);
    // A new initialisation forgets the queued mark while the queue still holds the sprite.
    world.Engine.InitSprite(s, world.File.get(), 0, 0, 0, 0, 0);
    world.Engine.SetFrame(s, 3);
    ASSERT_EQ(world.Engine.RebuildQueue().size(), 2u);
    world.Engine.Unqueue(s);
    EXPECT_TRUE(world.Engine.RebuildQueue().empty());
    world.Engine.SetFrame(s, 4);
    EXPECT_EQ(world.Engine.RebuildQueue().size(), 1u);
}

} // namespace
} // namespace Varnoth
