// The sprite-object packets: the part bounds, the four ways a sprite is prepared (a screen sprite, its fixed
// far depth, a refused sprite, a depth outside 1 to 4,095), the part packets (mirrored corners, the
// texture's columns and rows, parts left of 0 and the depths from the projected corners), the strips (the
// sixteen copies from the offset's remainder, a strip without width, the two runs across the screen and
// their try limits) and the waved rows of a first part, under a camera 512 units in front of the sprite
// with the battle's screen centre and projection distance.

#include "core/battledraw/SpriteObjectPackets.h"

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Sprite.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace Varnoth
{

void PrintTo(const FSpriteObjectPacket& packet, std::ostream* out)
{
    *out << "{corners";
    for (const FShortVector& corner : packet.Corners)
        *out << " (" << corner.X << ", " << corner.Y << ", " << corner.Z << ")";
    *out << ", u " << packet.LeftU << "-" << packet.RightU << ", v " << packet.TopV << "-" << packet.BottomV
         << ", clut " << packet.Clut << ", texpage " << packet.Texpage << ", colour " << packet.Colour
         << ", depth " << packet.Depth << ", translation (" << packet.Transform.Translation.X << ", "
         << packet.Transform.Translation.Y << ", " << packet.Transform.Translation.Z << ")}";
}

namespace
{

constexpr std::uint32_t ScreenSprite = 0x1000000;
constexpr std::uint32_t FixedFarDepth = 0x2000000;
constexpr std::uint32_t LinkedDepth = 0x20000000;
constexpr std::uint32_t PartMirrorX = 1u << 4;
constexpr std::uint32_t PartMirrorY = 1u << 5;

constexpr std::int32_t Fixed(std::int32_t whole)
{
    return whole * 65536;
}

FFixedTransform Translated(std::int32_t x, std::int32_t y, std::int32_t z)
{
    FFixedTransform transform = FFixedTransform::Identity();
    transform.Translation = {x, y, z};
    return transform;
}

FSpritePart Part(std::int16_t x, std::int16_t y, std::uint8_t width, std::uint8_t height, std::uint8_t u = 0,
                 std::uint8_t v = 0, std::uint32_t flags = 0)
{
    FSpritePart part;
    part.X = x;
    part.Y = y;
    part.Width = width;
    part.Height = height;
    part.U = u;
    part.V = v;
    part.PartFlags = flags;
    part.Clut = static_cast<std::uint16_t>(0x7F00 + x * 3);
    part.Texpage = static_cast<std::uint16_t>(0x0010 + height);
    part.Colour = 0x2C000000u | static_cast<std::uint32_t>(width);
    return part;
}

// A sprite of unit scales at the origin with the given built parts and offset shift.
std::unique_ptr<FSprite> MakeSprite(const std::vector<FSpritePart>& parts, std::uint32_t shift = 0)
{
    auto sprite = std::make_unique<FSprite>();
    sprite->ScaleX = sprite->ScaleY = sprite->ScaleZ = 4096;
    sprite->Scale = 4096;
    for (std::size_t k = 0; k < parts.size(); ++k)
        sprite->Parts[k] = parts[k];
    sprite->SetBuiltParts(static_cast<std::int32_t>(parts.size()));
    sprite->BuildFlags |= shift << SpriteBuildFlags::OffsetShiftShift;
    sprite->Frame = 1;
    return sprite;
}

FSpriteObjectPacket Packet(const FFixedTransform& transform, const std::array<FShortVector, 4>& corners,
                           const FSpritePart& part, std::array<std::uint16_t, 4> uv, std::int32_t depth)
{
    FSpriteObjectPacket packet;
    packet.Transform = transform;
    packet.Corners = corners;
    packet.LeftU = uv[0];
    packet.RightU = uv[1];
    packet.TopV = uv[2];
    packet.BottomV = uv[3];
    packet.Clut = part.Clut;
    packet.Texpage = part.Texpage;
    packet.Colour = part.Colour;
    packet.Depth = depth;
    return packet;
}

std::array<FShortVector, 4> Box(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom)
{
    return {FShortVector{left, top, 0}, FShortVector{right, top, 0}, FShortVector{left, bottom, 0},
            FShortVector{right, bottom, 0}};
}

// The part's own texture columns and rows, as a whole-part packet takes them.
std::array<std::uint16_t, 4> PartTexels(const FSpritePart& part)
{
    return {part.U, static_cast<std::uint16_t>((part.U + part.Width - 1) & 0xFF), part.V,
            static_cast<std::uint16_t>((part.V + part.Height - 1) & 0xFF)};
}

void ExpectPackets(const std::vector<FSpriteObjectPacket>& actual,
                   const std::vector<FSpriteObjectPacket>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(actual[k], expected[k]) << "packet " << k;
}

// The battle's screen centre and projection distance; the camera looks along z from 512 units before the
// origin, so a point at z 0 projects to depth 512 and one unit of x to about one pixel.
class SpriteObjectPacketsTest : public ::testing::Test
{
  protected:
    SpriteObjectPacketsTest()
    {
        Geometry.ScreenOffsetX = 160 << 16;
        Geometry.ScreenOffsetY = 112 << 16;
        Geometry.ProjectionDistance = 512;
        Geometry.AverageZFactor4 = 256;
        Packer.Geometry = &Geometry;
        Packer.CameraView = &Camera;
        Packer.Packets = &Packets;
    }

    FGeometryState Geometry;
    FFixedTransform Camera = Translated(0, 0, 512);
    std::vector<FSpriteObjectPacket> Packets;
    FSpriteObjectPacker Packer;
};

TEST_F(SpriteObjectPacketsTest, BoundsSpanTheBuiltPartsOnly)
{
    auto sprite = MakeSprite({Part(-12, -40, 30, 40), Part(6, -8, 20, 4)});
    sprite->Parts[2] = Part(-500, -500, 255, 255); // not built
    EXPECT_EQ(ComputeSpritePartBounds(*sprite), (FSpritePartBounds{-12, -40, 26, 0}));
    EXPECT_EQ(ComputeSpritePartBounds(*MakeSprite({})), (FSpritePartBounds{1024, 1024, -1024, -1024}));
}

TEST_F(SpriteObjectPacketsTest, PrepareTakesTheScreenSpriteOrTheAnchorTransformAndRefusesLinkedDepths)
{
    struct FCase
    {
        std::uint32_t Flags;
        std::int16_t DepthOffset;
        FFixedTransform Camera;
        bool Success;
        bool Refused;
        std::int32_t Depth;
        std::uint16_t StoredDepth;
        FFixedTransform Transform;
        bool TransformChangedCleared;
    };
    // The sprite stands at (16, 8, 64): 576 units from the camera, a projected depth of 576 / 16 = 36.
    const FFixedTransform own = Translated(16, 8, 64);
    const FFixedTransform anchored = Translated(16, 8, 576);
    // A camera that puts the sprite far left and close: its screen sum runs below -2^31.
    const FFixedTransform faulty = Translated(-40000, 0, 400);
    const FCase cases[] = {
        {ScreenSprite, 100, Camera, true, false, 100, 136, own, true},
        {ScreenSprite | FixedFarDepth, 0, Camera, true, false, 4095, 36, own, true},
        {ScreenSprite, 0, Camera, false, false, 0, 36, {}, true},
        {ScreenSprite | LinkedDepth, 5, Camera, true, false, 5, 41, own, true},
        {LinkedDepth, 100, Camera, false, true, 136, 136, {}, false},
        {0, -36, Camera, false, false, 0, 0, {}, false},
        {0, -35, Camera, true, false, 1, 1, anchored, true},
        {0, 4059, Camera, true, false, 4095, 4095, anchored, true},
        {0, 4060, Camera, false, false, 4096, 4096, {}, false},
        {0, 100, faulty, false, false, 0, 0, {}, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "flags " << c.Flags << ", depth offset " << c.DepthOffset);
        auto sprite = MakeSprite({Part(0, -16, 16, 16)});
        sprite->X = Fixed(16);
        sprite->Y = Fixed(8);
        sprite->Z = Fixed(64);
        sprite->Flags = c.Flags | SpriteFlags::TransformChanged;
        sprite->DepthOffset = c.DepthOffset;
        Camera = c.Camera;
        Geometry.Transform = {};
        const FPreparedSpriteDraw prepared = PrepareSpriteDraw(Packer, *sprite);
        EXPECT_EQ(prepared.Success, c.Success);
        EXPECT_EQ(prepared.Refused, c.Refused);
        if (c.Success)
        {
            EXPECT_EQ(prepared.Depth, c.Depth);
            EXPECT_EQ(prepared.Transform, c.Transform);
        }
        EXPECT_EQ(sprite->Depth, c.StoredDepth);
        EXPECT_EQ((sprite->Flags & SpriteFlags::TransformChanged) == 0, c.TransformChangedCleared);
        EXPECT_EQ(Geometry.Transform, c.Camera);
    }
}

TEST_F(SpriteObjectPacketsTest, MirroredPartsExchangeTheirCornersButKeepTheirTexels)
{
    struct FCase
    {
        std::uint32_t Flags;
        std::array<FShortVector, 4> Corners;
    };
    // x 4 and width 12, y -20 and height 20, moved by (2, -3) and shifted by 1.
    const FCase cases[] = {
        {0, Box(12, 36, -46, -6)},
        {PartMirrorX, Box(36, 12, -46, -6)},
        {PartMirrorY, Box(12, 36, -6, -46)},
        {PartMirrorX | PartMirrorY, Box(36, 12, -6, -46)},
    };
    const FFixedTransform transform = Translated(1, 2, 3);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Flags);
        const FSpritePart part = Part(4, -20, 12, 20, 250, 200, c.Flags);
        auto sprite = MakeSprite({part}, 1);
        Packets.clear();
        BuildSpritePartPackets(Packer, *sprite, transform, 2, -3, 100);
        // The last column and row wrap inside the texture page: 250 + 11 and 200 + 19.
        ExpectPackets(Packets, {Packet(transform, c.Corners, part, {250, 5, 200, 219}, 100)});
    }
}

TEST_F(SpriteObjectPacketsTest, PartsLeftOfZeroAreDroppedOrCutOnlyWhenTheirDepthIsComputed)
{
    const FSpritePart whollyLeft = Part(-40, -10, 16, 10);
    const FSpritePart across = Part(-8, -10, 16, 10);
    auto sprite = MakeSprite({whollyLeft, across});
    sprite->DepthOffset = 7;
    const FFixedTransform transform = Translated(0, 0, 512);
    Geometry.Transform = transform;

    BuildSpritePartPackets(Packer, *sprite, transform, 0, 0, 300);
    ExpectPackets(Packets, {Packet(transform, Box(-40, -24, -10, 0), whollyLeft, PartTexels(whollyLeft), 300),
                            Packet(transform, Box(-8, 8, -10, 0), across, PartTexels(across), 300)});

    // Four corners at depth 512: 2,048 x 256 / 4,096 = 128, a quarter of which is 32.
    Packets.clear();
    BuildSpritePartPackets(Packer, *sprite, transform, 0, 0, -1);
    ExpectPackets(Packets, {Packet(transform, Box(0, 8, -10, 0), across, PartTexels(across), 7 + 32)});
}

TEST_F(SpriteObjectPacketsTest, ComputedDepthsOutsideTheRangeOrFaultedCornersDropThePart)
{
    struct FCase
    {
        std::int16_t DepthOffset;
        FFixedTransform Transform;
        bool Kept;
        std::int32_t Depth;
    };
    const FCase cases[] = {
        {-32, Translated(0, 0, 512), false, 0},    {-31, Translated(0, 0, 512), true, 1},
        {4063, Translated(0, 0, 512), true, 4095}, {4064, Translated(0, 0, 512), false, 0},
        {0, Translated(-40000, 0, 400), false, 0},
    };
    const FSpritePart part = Part(0, -10, 16, 10);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.DepthOffset);
        auto sprite = MakeSprite({part});
        sprite->DepthOffset = c.DepthOffset;
        Geometry.Transform = c.Transform;
        Packets.clear();
        BuildSpritePartPackets(Packer, *sprite, c.Transform, 0, 0, -1);
        if (c.Kept)
            ExpectPackets(Packets,
                          {Packet(c.Transform, Box(0, 16, -10, 0), part, PartTexels(part), c.Depth)});
        else
            EXPECT_TRUE(Packets.empty());
    }
}

TEST_F(SpriteObjectPacketsTest, AStripWithoutWidthFailsAndDrawsNothing)
{
    auto sprite = MakeSprite({Part(5, -10, 0, 10), Part(5, -30, 0, 20)});
    FSpriteStripCommand command;
    command.StripOffset = Fixed(3);
    EXPECT_FALSE(BuildSpriteObjectPacket(Packer, *sprite, command));
    EXPECT_TRUE(Packets.empty());
}

TEST_F(SpriteObjectPacketsTest, StripCopiesStartOneWidthLeftOfTheOffsetsRemainder)
{
    struct FCase
    {
        std::int32_t Offset;
        std::int32_t Start;
    };
    // The remainder keeps the offset's sign: -10 with a width of 64 starts at -10 - 64.
    const FCase cases[] = {{-10, -74}, {70, -58}, {0, -64}, {-64, -64}, {-130, -66}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Offset);
        // Far enough right that no copy reaches left of 0.
        auto sprite = MakeSprite({Part(200, -16, 64, 16)});
        FSpriteStripCommand command;
        command.StripOffset = Fixed(c.Offset);
        Packets.clear();
        ASSERT_TRUE(BuildSpriteObjectPacket(Packer, *sprite, command));
        ASSERT_EQ(Packets.size(), 16u);
        for (std::size_t k = 0; k < Packets.size(); ++k)
        {
            EXPECT_EQ(Packets[k].Corners[0].X, 200 + c.Start + 64 * static_cast<std::int32_t>(k)) << k;
            EXPECT_EQ(Packets[k].Corners[1].X, 264 + c.Start + 64 * static_cast<std::int32_t>(k)) << k;
        }
    }
}

TEST_F(SpriteObjectPacketsTest, AStripMovesTheSpriteAndDrawsSixteenCopiesWithTheirOwnDepths)
{
    const FSpritePart body = Part(-32, -48, 64, 48, 8, 16);
    const FSpritePart flipped = Part(0, -16, 16, 16, 80, 0, PartMirrorY);
    auto sprite = MakeSprite({body, flipped});
    sprite->Flags = SpriteFlags::TransformChanged;
    sprite->DepthOffset = 10;
    FSpriteStripCommand command;
    command.Mode = 0;
    command.StripOffset = Fixed(-10) + 0x8000; // the fraction is dropped
    command.OffsetY = Fixed(40);               // mode 4 only
    command.X = Fixed(16);
    command.Y = 0;
    command.Z = Fixed(128);
    ASSERT_TRUE(BuildSpriteObjectPacket(Packer, *sprite, command));

    EXPECT_EQ(sprite->X, Fixed(16));
    EXPECT_EQ(sprite->Z, Fixed(128));
    EXPECT_EQ(sprite->Flags & SpriteFlags::TransformChanged, 0u);
    // The camera after the sprite's own transform: every corner lies 640 units away, depth 10 + 40.
    const FFixedTransform transform = Translated(16, 0, 640);
    EXPECT_EQ(Geometry.Transform, transform);
    // Copies at -74 + 64k: the first lies wholly left of 0, the second is cut at 0.
    std::vector<FSpriteObjectPacket> expected;
    for (std::int16_t k = 1; k < 16; ++k)
    {
        const auto x = static_cast<std::int16_t>(-74 + 64 * k);
        const auto bodyLeft = static_cast<std::int16_t>(k == 1 ? 0 : x - 32);
        const auto flippedLeft = static_cast<std::int16_t>(k == 1 ? 0 : x);
        expected.push_back(Packet(transform, Box(bodyLeft, static_cast<std::int16_t>(x + 32), -48, 0), body,
                                  {8, 71, 16, 63}, 50));
        expected.push_back(Packet(transform, Box(flippedLeft, static_cast<std::int16_t>(x + 16), 0, -16),
                                  flipped, {80, 95, 0, 15}, 50));
    }
    ExpectPackets(Packets, expected);
}

TEST_F(SpriteObjectPacketsTest, ScreenWideStripsRunBothWaysFromTheOffsetAtThePreparedDepth)
{
    const FSpritePart part = Part(-16, -40, 32, 40, 64, 32);
    auto sprite = MakeSprite({part});
    FSpriteStripCommand command;
    command.Mode = 4;
    command.StripOffset = Fixed(8);
    command.OffsetY = Fixed(4);
    command.X = Fixed(99); // not the sprite's position in this mode
    ASSERT_TRUE(BuildSpriteObjectPacket(Packer, *sprite, command));
    EXPECT_EQ(sprite->X, 0);

    // The copies' left edges reach the screen at 152 + 32k: the seventh (k = 6, 344) is past 320. Their
    // right edges at 184 - 32k: the seventh (-8) is left of 0. Six each way, the one at the offset twice.
    const FFixedTransform transform = Translated(0, 0, 512);
    std::vector<FSpriteObjectPacket> expected;
    for (const std::int16_t x : {8, 40, 72, 104, 136, 168, 8, -24, -56, -88, -120, -152})
        expected.push_back(Packet(
            transform, Box(static_cast<std::int16_t>(x - 16), static_cast<std::int16_t>(x + 16), -36, 4),
            part, PartTexels(part), 32));
    ExpectPackets(Packets, expected);
}

TEST_F(SpriteObjectPacketsTest, ARunThatNeverLeavesTheScreenFailsAfterItsTries)
{
    // Without width every copy lands on the same column: at 160 the right run never passes 320, at 360
    // (no copy to the right) the left run never gets below 0.
    for (const std::int32_t offset : {0, 200})
    {
        SCOPED_TRACE(offset);
        auto sprite = MakeSprite({Part(0, -10, 0, 10)});
        FSpriteStripCommand command;
        command.Mode = 4;
        command.StripOffset = Fixed(offset);
        EXPECT_FALSE(BuildSpriteObjectPacket(Packer, *sprite, command));
        EXPECT_TRUE(Packets.empty());
    }
}

TEST_F(SpriteObjectPacketsTest, SpritesThatCannotBePreparedSucceedUnlessRefused)
{
    struct FCase
    {
        std::uint32_t Flags;
        std::int16_t DepthOffset;
        bool Result;
    };
    const FCase cases[] = {{0, 5000, true}, {0, -100, true}, {LinkedDepth, 0, false}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "flags " << c.Flags << ", depth offset " << c.DepthOffset);
        auto sprite = MakeSprite({Part(-16, -32, 32, 32)});
        sprite->Flags = c.Flags;
        sprite->DepthOffset = c.DepthOffset;
        FSpriteStripCommand strip;
        strip.Mode = 4;
        EXPECT_EQ(BuildSpriteObjectPacket(Packer, *sprite, strip), c.Result);
        FSpriteWaveCommand wave;
        wave.Amplitude = 4;
        EXPECT_EQ(BuildWavedSpriteObjectPacket(Packer, *sprite, wave), c.Result);
        EXPECT_TRUE(Packets.empty());
    }
}

TEST_F(SpriteObjectPacketsTest, AWaveCutsTheFirstPartIntoRowsThatFollowTheSine)
{
    const FSpritePart part = Part(-16, -16, 32, 16, 100, 240);
    auto sprite = MakeSprite({part, Part(40, -60, 8, 60)}, 1);
    FSpriteWaveCommand command;
    command.Amplitude = 8;
    command.AmplitudeStep = 0x180; // 1.5
    command.Phase = 0;
    command.PhaseStep = 1024;
    command.PhaseStepChange = 1536 << 8;
    ASSERT_TRUE(BuildWavedSpriteObjectPacket(Packer, *sprite, command));

    // Rows from the bottom up, four texels each (doubled by the shift), each row's top swayed by
    // amplitude x sin(phase) / 4,096 and its bottom by the row's below: amplitudes 8, 9.5 and 11 (whole
    // parts 8, 9, 11) at phases 0, 1,024 and 3,584 (sine 0, 4,096 and -2,896) give 0, 9 and -7 (toward
    // zero). The rows' texture rows count up from the part's bottom row, wrapping in the page.
    const FFixedTransform transform = Translated(0, 0, 512);
    const auto row = [&](std::int16_t dTop, std::int16_t dBottom, std::int16_t top, std::uint16_t vTop)
    {
        const auto t = static_cast<std::int16_t>(2 * top);
        const auto b = static_cast<std::int16_t>(2 * (top + 4));
        return Packet(transform,
                      {FShortVector{static_cast<std::int16_t>(2 * (dTop - 16)), t, 0},
                       FShortVector{static_cast<std::int16_t>(2 * (dTop + 16)), t, 0},
                       FShortVector{static_cast<std::int16_t>(2 * (dBottom - 16)), b, 0},
                       FShortVector{static_cast<std::int16_t>(2 * (dBottom + 16)), b, 0}},
                      part, {100, 132, vTop, static_cast<std::uint16_t>((vTop + 4) & 0xFF)}, 32);
    };
    ExpectPackets(Packets, {row(0, 0, -4, 252), row(9, 0, -8, 248), row(-7, 9, -12, 244)});
}

TEST_F(SpriteObjectPacketsTest, AWaveWithoutRowsDrawsNothingAndSucceeds)
{
    for (const std::uint8_t height : {4, 3, 0})
    {
        SCOPED_TRACE(static_cast<int>(height));
        auto sprite = MakeSprite({Part(-8, -static_cast<std::int16_t>(height), 16, height)});
        FSpriteWaveCommand command;
        command.Amplitude = 20;
        EXPECT_TRUE(BuildWavedSpriteObjectPacket(Packer, *sprite, command));
        EXPECT_TRUE(Packets.empty());
    }
    auto noParts = MakeSprite({});
    EXPECT_TRUE(BuildWavedSpriteObjectPacket(Packer, *noParts, {}));
    EXPECT_TRUE(Packets.empty());
}

TEST_F(SpriteObjectPacketsTest, AWaveNeedsAFrame)
{
    auto sprite = MakeSprite({Part(-16, -32, 32, 32)});
    sprite->Frame = 0;
    FSpriteWaveCommand command;
    command.Amplitude = 4;
    EXPECT_FALSE(BuildWavedSpriteObjectPacket(Packer, *sprite, command));
    EXPECT_TRUE(Packets.empty());
}

} // namespace
} // namespace Varnoth
