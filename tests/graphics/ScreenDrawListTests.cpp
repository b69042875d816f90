// A game frame's console packets turned into screen primitives: what each command gives and drops, the
// draw mode's reach, matching by id with the distance test, the blend at fractions 0 and 1 in screen and
// camera space, the projection of the fixed camera, lines drawn as bands, unbounded polygons, the texel
// centre offsets and bounds, glyph codes and the renumbered button pictures, and the camera matrix.

#include "core/graphics/ScreenDrawList.h"
#include "tests/support/graphics/PacketFrameBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Varnoth::Test;

// In these codes 0x04 adds a texture and 0x08 a fourth vertex to the plain triangle 0x20. The 0x3F
// used further down also sets 0x10 for shading, 0x02 for semi-transparency and 0x01 for a raw
// texture.
constexpr std::uint8_t FlatTriangle = 0x20;
constexpr std::uint8_t TexturedTriangle = 0x24;
constexpr std::uint8_t TexturedQuad = 0x2C;
constexpr std::uint8_t FlatQuad = 0x28;

// The caller keeps the builder, so a test can set its clip and distance beforehand and read its
// glyph codes and button pictures afterwards. Without a previous frame nothing is blended.
std::vector<FScreenPrimitive> Build(FScreenDrawListBuilder& builder, const FPacketFrame& current,
                                    const FPacketFrame* previous = nullptr, float fraction = 1.0f)
{
    std::vector<FScreenPrimitive> out{FScreenPrimitive{}}; // emptied by the build
    BuildScreenDrawList(builder, current, previous, fraction, out);
    return out;
}

// Uses a fresh builder, so the results rest on its default settings, among them a clip of 320 by
// 224.
std::vector<FScreenPrimitive> Build(const FPacketFrame& current, const FPacketFrame* previous = nullptr,
                                    float fraction = 1.0f)
{
    FScreenDrawListBuilder builder;
    return Build(builder, current, previous, fraction);
}

FPacketFrame FrameOf(std::vector<FGpuPacket> packets)
{
    FPacketFrame frame;
    frame.Packets = std::move(packets);
    return frame;
}

// Gives a square of 10 units with its corners in the order top left, top right, bottom left,
// bottom right. Two of these with the same id in successive frames are matched and blended.
FGpuPacket ScreenQuad(std::int16_t x, std::int16_t y, std::uint32_t id)
{
    return MakePolygonPacket(
        FlatQuad,
        {PacketVertex(x, y), PacketVertex(x + 10, y), PacketVertex(x, y + 10), PacketVertex(x + 10, y + 10)},
        id);
}

// Compares floats exactly, so expected points must be values that the arithmetic reaches without
// rounding, such as whole numbers and halves.
struct FPoint
{
    float X;
    float Y;
    friend bool operator==(const FPoint&, const FPoint&) = default;
};

// Walks the whole vertex array and not just VertexCount, so a triangle yields four points as well,
// the last one from its unused vertex.
std::vector<FPoint> Positions(const FScreenPrimitive& primitive)
{
    std::vector<FPoint> points;
    for (const FScreenVertex& vertex : primitive.Vertices)
        points.push_back({vertex.X, vertex.Y});
    return points;
}

TEST(ScreenDrawListTest, DrawModeAndUnhandledCommandsGiveNothing)
{
    FPacketFrame frame;
    for (const std::uint8_t code : {0x00, 0x02, 0x1F, 0x68, 0x70, 0x74, 0x7C, 0x7F, 0x80, 0xE2, 0xFF})
    {
        FGpuPacket packet = MakeRectanglePacket(code, 0, 0, 16, 16);
        // The extra vertices would form a proper triangle if a code were wrongly taken for a
        // polygon.
        packet.Vertices[1] = PacketVertex(16, 0);
        packet.Vertices[2] = PacketVertex(0, 16);
        packet.InterpolationId = 3;
        frame.Packets.push_back(packet);
        frame.Packets.push_back(MakeDrawModePacket(0xFFFFFFFF));
    }
    FScreenDrawListBuilder builder;
    // The frame is its own previous frame and its packets share an id, so matching is shown not to
    // bring a dropped command back.
    EXPECT_TRUE(Build(builder, frame, &frame, 0.5f).empty());
    EXPECT_TRUE(builder.GlyphCodes.empty());
}

TEST(ScreenDrawListTest, DrawModeSetsTheModeOfLaterPrimitivesAndTheTexpageOfLaterRectanglesOnly)
{
    // Mode 2 (bits 5-6), page x 5, page y 256, 8-bit; the bits above 0x9FF are not the texpage's.
    const std::uint32_t drawMode = 0xFFFF0000u | 0x40 | 0x10 | 0x05 | 0x80;
    // The polygon's page word 3 means x = 3 x 64 = 192 with mode 0. Its mode bits do not count:
    // after the draw mode command the polygon blends with mode 2.
    const FGpuPacket polygon = WithTexture(
        MakePolygonPacket(TexturedTriangle, {PacketVertex(0, 0), PacketVertex(8, 0), PacketVertex(0, 8)}),
        0x0003, 0x0041);
    const FGpuPacket rectangle = WithTexture(MakeRectanglePacket(0x64, 1, 2, 3, 4), 0, 0x0082);
    const FPacketFrame frame = FrameOf(
        {polygon, rectangle, MakeDrawModePacket(drawMode), polygon, MakeLinePacket(0, 0, 5, 0), rectangle});
    const std::vector<FScreenPrimitive> list = Build(frame);
    // Six packets give five primitives, since the draw mode command only changes state for those
    // after it.
    ASSERT_EQ(list.size(), 5u);

    EXPECT_EQ(list[0].SemiMode, 0);
    EXPECT_EQ(list[1].SemiMode, 0);
    EXPECT_EQ(list[1].Texture.Page, DecodeTexpageWord(0)); // before any draw mode
    for (const std::size_t i : {2, 3, 4})
        EXPECT_EQ(list[i].SemiMode, 2) << i;
    // Polygons carry their own page; rectangles take the draw mode's.
    EXPECT_EQ(list[2].Texture.Page, (FTexturePage{192, 0, ColourDepthIndex4, 0}));
    // The low six bits of the palette word count in steps of 16 and the rest is the row: 0x0041 is
    // x 16, y 1, and 0x0082 is x 32, y 2.
    EXPECT_EQ(list[2].Texture.Palette, (FClutPosition{16, 1}));
    // The draw mode's low bits 0xD5 split into x 5 x 64 = 320, y 256, mode 2 and depth 1, the
    // 8-bit one.
    EXPECT_EQ(list[4].Texture.Page, (FTexturePage{320, 256, ColourDepthIndex8, 2}));
    EXPECT_EQ(list[4].Texture.Palette, (FClutPosition{32, 2}));
}

TEST(ScreenDrawListTest, PolygonTakesItsCodesShadingTextureAndClip)
{
    const FPacketColour red{200, 10, 20};
    const FPacketColour green{1, 250, 3};
    FGpuPacket shaded =
        WithTexture(MakePolygonPacket(0x3F,
                                      {PacketVertex(0, 0, 1, 2, red), PacketVertex(9, 0, 3, 4, green),
                                       PacketVertex(0, 9, 5, 6, green), PacketVertex(9, 9, 7, 8, green)},
                                      77),
                    0x0105, 0x7FFF);
    // Four vertices are given to a three-vertex code, and each has its own colour and texels, so
    // the checks below can tell what is dropped and what is spread.
    const FGpuPacket flat =
        MakePolygonPacket(FlatTriangle, {PacketVertex(1, 2, 9, 9, red), PacketVertex(3, 4, 9, 9, green),
                                         PacketVertex(5, 6, 9, 9, green), PacketVertex(7, 8, 9, 9, green)});

    FScreenDrawListBuilder builder;
    builder.ClipWidth = 256;
    builder.ClipHeight = 240;
    const std::vector<FScreenPrimitive> list = Build(builder, FrameOf({shaded, flat}));
    ASSERT_EQ(list.size(), 2u);

    const FScreenPrimitive& quad = list[0];
    EXPECT_EQ(quad.VertexCount, 4);
    EXPECT_EQ(quad.Shaded, 1);
    EXPECT_EQ(quad.Modulate, 0); // raw texture
    EXPECT_EQ(quad.SemiTransparent, 1);
    EXPECT_EQ(quad.Textured, 1);
    EXPECT_EQ(quad.Texture.Source, 0);
    EXPECT_EQ(quad.Texture.Page, DecodeTexpageWord(0x0105));
    EXPECT_EQ(quad.Texture.Palette, DecodeClutWord(0x7FFF));
    EXPECT_EQ(quad.InterpolationId, 77u);
    EXPECT_EQ(quad.Clip, (FScreenClipRect{0, 0, 256, 240}));
    EXPECT_EQ(quad.Vertices[0].Red, 200);
    EXPECT_EQ(quad.Vertices[1].Green, 250);
    EXPECT_EQ(quad.Vertices[3].Blue, 3);
    EXPECT_EQ(quad.Unbounded, 0);
    EXPECT_EQ(quad.Marked, 0);

    const FScreenPrimitive& triangle = list[1];
    EXPECT_EQ(triangle.VertexCount, 3);
    EXPECT_EQ(triangle.Shaded, 0);
    EXPECT_EQ(triangle.Modulate, 1);
    EXPECT_EQ(triangle.SemiTransparent, 0);
    EXPECT_EQ(triangle.Textured, 0);
    EXPECT_EQ(triangle.HasTexelBounds, 0);
    // Without a texture the attributes stay at their defaults, though the packet's texel
    // coordinates are still copied and get no centre offset.
    EXPECT_EQ(triangle.Texture, FScreenTextureAttributes{});
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(triangle.Vertices[i].Red, 200) << i; // flat: the first colour everywhere
        EXPECT_EQ(triangle.Vertices[i].Green, 10) << i;
        EXPECT_EQ(triangle.Vertices[i].U, 9.0f) << i;
    }
    // The unused fourth vertex is left grey at the origin.
    EXPECT_EQ(triangle.Vertices[3].Red, 128);
    EXPECT_EQ(triangle.Vertices[3].X, 0.0f);
    EXPECT_EQ(triangle.Vertices[3].U, 0.0f);
    EXPECT_EQ(Positions(triangle)[2], (FPoint{5, 6}));

    // WholeArea takes precedence over the clip width and height that are still set on the builder.
    builder.WholeArea = true;
    EXPECT_EQ(Build(builder, FrameOf({flat}))[0].Clip, WholeAreaClipRect);
}

TEST(ScreenDrawListTest, EarlierOfTwoPreviousPacketsWithOneIdIsTheMatch)
{
    // The two quads with id 7 lie 100 units apart, so the blended position shows which was used.
    // The quad with id 4 comes first to show that order alone does not make a match.
    FPacketFrame previous = FrameOf(
        {ScreenQuad(500, 500, 4), MakeLinePacket(0, 0, 1, 1), ScreenQuad(0, 0, 7), ScreenQuad(100, 100, 7)});
    previous.Packets[1].InterpolationId = 9; // a line's records are blended with as well
    const FPacketFrame current = FrameOf({ScreenQuad(20, 20, 7), ScreenQuad(20, 21, 9)});
    const std::vector<FScreenPrimitive> list = Build(current, &previous, 0.5f);
    ASSERT_EQ(list.size(), 2u);
    // Halfway from (0, 0) to (20, 20); a match with the later quad would have given (60, 60).
    EXPECT_EQ(Positions(list[0]), (std::vector<FPoint>{{10, 10}, {20, 10}, {10, 20}, {20, 20}}));
    // Vertices are paired by index with whatever the matched packet holds. The line ends at (1,
    // 1), so the second point is ((30 + 1) / 2, (21 + 1) / 2), and the two records beyond the
    // line's ends count as (0, 0).
    EXPECT_EQ(Positions(list[1]), (std::vector<FPoint>{{10, 10.5f}, {15.5f, 11}, {10, 15.5f}, {15, 15.5f}}));
}

TEST(ScreenDrawListTest, DistanceTestKeepsJumpedScreenPolygonsWhereTheyAre)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Space;
        float MaxDistance;
        std::int16_t Jump; // of the last vertex's y
        std::uint8_t PreviousSpace;
        bool Blended;
    };
    // A move equal to the limit is still blended, and one unit more in either direction is not.
    // The last case has no jump and the test switched off, so the differing space alone prevents
    // the blend.
    const FCase cases[] = {
        {"within the distance", GpuSpace::Screen, 8, 8, GpuSpace::Screen, true},
        {"beyond it", GpuSpace::Screen, 8, 9, GpuSpace::Screen, false},
        {"beyond it upwards", GpuSpace::Screen, 8, -9, GpuSpace::Screen, false},
        {"test off at 0", GpuSpace::Screen, 0, 1000, GpuSpace::Screen, true},
        {"test off below 0", GpuSpace::Screen, -1, 1000, GpuSpace::Screen, true},
        {"camera space always", GpuSpace::Camera, 8, 1000, GpuSpace::Camera, true},
        {"fixed camera always", 2, 8, 1000, 2, true},
        {"another space", GpuSpace::Screen, 0, 0, GpuSpace::Camera, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGpuPacket now = ScreenQuad(40, 40, 5);
        now.Space = c.Space;
        now.CameraVertices[3] = {50, 50, 100};
        FGpuPacket before = now;
        before.Space = c.PreviousSpace;
        // Only the last vertex jumps, while the screen cases check the first one: a single vertex
        // that moved too far keeps the whole polygon unblended.
        before.Vertices[3].Y = static_cast<std::int16_t>(now.Vertices[3].Y - c.Jump);
        // Two units are within every limit used here, so halfway between 38 and 40 the vertex
        // stands at 39 when blended and at 40 when not.
        before.Vertices[0].X = 38;
        before.CameraVertices[3] = {50, 50, 300};
        const FPacketFrame current = FrameOf({now});
        const FPacketFrame previous = FrameOf({before});

        FScreenDrawListBuilder builder;
        builder.MaxInterpolationDistance = c.MaxDistance;
        const FScreenPrimitive blended = Build(builder, current, &previous, 0.5f)[0];
        // The same packet built without a previous frame serves as the unblended position to
        // compare with.
        const FScreenPrimitive alone = Build(builder, current)[0];
        if (c.Space == GpuSpace::Screen)
            EXPECT_EQ(blended.Vertices[0].X, c.Blended ? 39.0f : 40.0f);
        else // z 200 instead of 100 puts the point nearer the centre
            EXPECT_EQ(blended.Vertices[3].Y != alone.Vertices[3].Y, c.Blended);
    }
}

TEST(ScreenDrawListTest, FractionsZeroAndOneGiveThePreviousAndTheCurrentFrame)
{
    // Both the packets and the camera differ between the frames, so at the ends of the range each
    // of them must come from the same frame. The screen quad moves 30 across and 40 up, which the
    // default distance has to let through.
    FPacketFrame previous = FrameOf(
        {ScreenQuad(0, 0, 1), MakeCameraPolygonPacket(FlatTriangle, GpuSpace::Camera,
                                                      {{10, 20, 300}, {-50, 0, 400}, {0, 60, 500}}, 2)});
    previous.Camera = {{10, -200, 30}, {5, -7, 100}};
    FPacketFrame current = FrameOf(
        {ScreenQuad(30, -40, 1), MakeCameraPolygonPacket(FlatTriangle, GpuSpace::Camera,
                                                         {{30, 0, 200}, {-20, 10, 600}, {5, 5, 300}}, 2)});
    current.Camera = {{20, 100, -60}, {-15, 3, 400}};

    const auto positions = [](const std::vector<FScreenPrimitive>& list)
    {
        std::vector<FPoint> all;
        for (const FScreenPrimitive& primitive : list)
            for (const FPoint& p : Positions(primitive))
                all.push_back(p);
        return all;
    };
    EXPECT_EQ(positions(Build(current, &previous, 0.0f)), positions(Build(previous)));
    EXPECT_EQ(positions(Build(current, &previous, 1.0f)), positions(Build(current)));
    // A build that ignored the fraction and kept the current positions would fail here.
    EXPECT_NE(positions(Build(current, &previous, 0.5f)), positions(Build(current)));
}

TEST(ScreenDrawListTest, FixedCameraProjectsAtDepth512)
{
    struct FCase
    {
        std::array<std::int16_t, 3> Point;
        FPoint Expected;
    };
    // The depth is z + 512 and at least 1. For (100, 0, 512) that is 1024, so x = 160 + 100 x 512
    // / 1024 = 210. For (10, -2, -600) it is held at 1, so x = 160 + 10 x 512 and y = 112 - 2 x
    // 512.
    const FCase cases[] = {
        {{0, 0, 0}, {160, 112}},
        {{100, 0, 512}, {210, 112}},
        {{0, -64, 512}, {160, 80}},
        {{0, 0, -1000}, {160, 112}}, // behind the camera plane: depth 1
        {{10, -2, -600}, {160 + 5120, 112 - 1024}},
    };
    // Both values project through the fixed camera, so it does not depend on the exact number 2.
    for (const std::uint8_t space : {2, 255})
        for (const FCase& c : cases)
        {
            const FScreenPrimitive primitive = Build(
                FrameOf({MakeCameraPolygonPacket(FlatTriangle, space, {c.Point, c.Point, c.Point})}))[0];
            EXPECT_EQ(Positions(primitive)[0], c.Expected)
                << c.Point[0] << " " << c.Point[1] << " " << c.Point[2];
        }
}

TEST(ScreenDrawListTest, LinesBecomeBandsOneUnitThick)
{
    struct FCase
    {
        std::array<std::int16_t, 4> Line;
        std::vector<FPoint> Expected;
    };
    // The band runs along the longer axis from its lower end, takes in the last unit and is one
    // unit thick across it. From x 10 to 2 at y 5 it covers x 2 to 11 and y 5 to 6.
    const FCase cases[] = {
        {{10, 5, 2, 5}, {{2, 5}, {2, 6}, {11, 5}, {11, 6}}},
        {{2, 5, 10, 5}, {{2, 5}, {2, 6}, {11, 5}, {11, 6}}},
        {{5, 10, 5, 2}, {{5, 2}, {6, 2}, {5, 11}, {6, 11}}},
        {{0, 0, 4, 4}, {{0, 0}, {0, 1}, {5, 4}, {5, 5}}},      // a diagonal runs across
        {{4, 0, 0, 4}, {{0, 4}, {0, 5}, {5, 0}, {5, 1}}},      // drawn right: the points swap
        {{0, 0, -1, -6}, {{-1, -6}, {0, -6}, {0, 1}, {1, 1}}}, // down along y
        {{3, 3, 3, 3}, {{3, 3}, {3, 4}, {4, 3}, {4, 4}}},      // a point
    };
    for (const FCase& c : cases)
    {
        FGpuPacket line = MakeLinePacket(c.Line[0], c.Line[1], c.Line[2], c.Line[3], {9, 8, 7},
                                         GpuCode::SemiTransparent | GpuCode::Gouraud);
        // The line has the shading bit and a second colour, and both must be ignored: the band is
        // flat in the first colour.
        line.Vertices[1].Red = 255;
        // The id and the full-screen flag are set to show that a band carries neither: its id is 0
        // and its clip stays the normal one.
        line.InterpolationId = 12;
        line.FullScreen = 1;
        const std::vector<FScreenPrimitive> list = Build(FrameOf({MakeDrawModePacket(3 << 5), line}));
        ASSERT_EQ(list.size(), 1u);
        const FScreenPrimitive& band = list[0];
        EXPECT_EQ(Positions(band), c.Expected)
            << c.Line[0] << "," << c.Line[1] << " " << c.Line[2] << "," << c.Line[3];
        EXPECT_EQ(band.VertexCount, 4);
        EXPECT_EQ(band.Shaded, 0);
        EXPECT_EQ(band.Vertices[3].Red, 9); // the first colour everywhere
        EXPECT_EQ(band.Modulate, 1);
        EXPECT_EQ(band.SemiTransparent, 1);
        EXPECT_EQ(band.SemiMode, 3);
        EXPECT_EQ(band.InterpolationId, 0u);
        EXPECT_EQ(band.Unbounded, 0);
        EXPECT_EQ(band.Clip, (FScreenClipRect{0, 0, 320, 224}));
    }
}

TEST(ScreenDrawListTest, PolylineDrawsTheSegmentsOfItsPointsUpToFour)
{
    struct FCase
    {
        std::uint8_t Count;
        std::size_t Segments;
    };
    // Segments are one fewer than the points. Counts of 0 and 1 draw nothing, and 255 is held to
    // the four points a packet has, which gives 3.
    for (const FCase c : {FCase{0, 0}, FCase{1, 0}, FCase{2, 1}, FCase{3, 2}, FCase{4, 3}, FCase{255, 3}})
    {
        const FGpuPacket polyline = MakePolylinePacket(
            {PacketVertex(0, 0), PacketVertex(10, 0), PacketVertex(10, 10), PacketVertex(0, 10)}, c.Count);
        const std::vector<FScreenPrimitive> list = Build(FrameOf({polyline}));
        ASSERT_EQ(list.size(), c.Segments) << int{c.Count};
        if (c.Segments == 3)
        {
            // The third segment goes from (10, 10) back to (0, 10), so it is turned round to run
            // rightwards and ends at 11.
            EXPECT_EQ(Positions(list[2]), (std::vector<FPoint>{{0, 10}, {0, 11}, {11, 10}, {11, 11}}));
        }
    }
}

TEST(ScreenDrawListTest, RectangleSpansItsSizeInPositionAndTexels)
{
    FGpuPacket rectangle = WithTexture(MakeRectanglePacket(0x67, 10, 20, 30, 40, 5, 6, {1, 2, 3}), 0, 0x0041);
    rectangle.InterpolationId = 8;
    // Draw mode 0x0021 carries blend mode 1 in bits 5-6 and page number 1; the rectangle takes
    // both from it.
    const FScreenPrimitive drawn = Build(FrameOf({MakeDrawModePacket(0x0021), rectangle}))[0];
    EXPECT_EQ(Positions(drawn), (std::vector<FPoint>{{10, 20}, {40, 20}, {10, 60}, {40, 60}}));
    // Texels advance one for each unit of size, 5 + 30 = 35 and 6 + 40 = 46, with no centre offset
    // and no bounds, unlike those of a textured polygon.
    const std::array<FPoint, 4> texels{{{5, 6}, {35, 6}, {5, 46}, {35, 46}}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ((FPoint{drawn.Vertices[i].U, drawn.Vertices[i].V}), texels[i]) << i;
        EXPECT_EQ(drawn.Vertices[i].Blue, 3) << i;
    }
    EXPECT_EQ(drawn.VertexCount, 4);
    EXPECT_EQ(drawn.Textured, 1);
    EXPECT_EQ(drawn.Texture.Page, DecodeTexpageWord(0x0021));
    EXPECT_EQ(drawn.Texture.Palette, (FClutPosition{16, 1}));
    EXPECT_EQ(drawn.HasTexelBounds, 0);
    EXPECT_EQ(drawn.Modulate, 0);
    EXPECT_EQ(drawn.SemiTransparent, 1);
    EXPECT_EQ(drawn.SemiMode, 1);
    EXPECT_EQ(drawn.InterpolationId, 0u);

    // 0x60 drops the texture, raw and semi-transparency bits of 0x67, while the size and texels of
    // the packet remain.
    rectangle.Code = 0x60;
    rectangle.FullScreen = 1;
    const FScreenPrimitive whole = Build(FrameOf({rectangle}))[0];
    EXPECT_EQ(whole.Textured, 0);
    EXPECT_EQ(whole.Modulate, 1);
    EXPECT_EQ(whole.Unbounded, 1);
    EXPECT_EQ(whole.Clip, WholeAreaClipRect);
    EXPECT_EQ(Positions(whole), Positions(drawn)); // it keeps its place
}

TEST(ScreenDrawListTest, UnboundedPolygonCoversTheWholeArea)
{
    FGpuPacket polygon =
        WithTexture(MakePolygonPacket(TexturedTriangle, {PacketVertex(5, 5, 1, 2), PacketVertex(9, 5, 3, 4),
                                                         PacketVertex(5, 9, 5, 6)}),
                    0, 0);
    polygon.Vertices[0].Red = 50;
    polygon.FullScreen = 1;
    const FScreenPrimitive drawn = Build(FrameOf({polygon}))[0];
    // The area of 320 by 224 is widened by 8192 on each side: 320 + 8192 = 8512 and 224 + 8192 =
    // 8416. All four corners are filled in although the vertex count stays 3.
    EXPECT_EQ(Positions(drawn),
              (std::vector<FPoint>{{-8192, -8192}, {8512, -8192}, {-8192, 8416}, {8512, 8416}}));
    EXPECT_EQ(drawn.Unbounded, 1);
    EXPECT_EQ(drawn.Clip, WholeAreaClipRect);
    EXPECT_EQ(drawn.VertexCount, 3);
    EXPECT_EQ(drawn.Vertices[2].Red, 50);
    // The texel offsets come from the polygon's own vertices before it is widened: ux = 0.5, uy = 1, so
    // ou = (1 - 0.5 - 1) / 2 = -0.25, and the same for v.
    EXPECT_EQ(drawn.Vertices[1].U, 2.75f);
    EXPECT_EQ(drawn.Vertices[2].V, 5.75f);
    EXPECT_EQ(drawn.HasTexelBounds, 1);
    // The texels run from 1 to 5 across and 2 to 6 down; the far end is not read, so the bounds
    // stop at 4 and 5.
    EXPECT_EQ(drawn.TexelBounds, (std::array<std::uint8_t, 4>{1, 2, 4, 5}));
}

TEST(ScreenDrawListTest, TexelCentresAndBounds)
{
    // The quad (0, 0)-(16, 16) with u running 16 to 0 across and v 0 to 8 down: u falls one texel a pixel,
    // so ux = -1, uy = 0 and ou = (1 + 1 - 0) / 2 = 1; v rises half a texel a pixel down, so vx = 0,
    // vy = 0.5 and ov = (1 - 0 - 0.5) / 2 = 0.25. u above half a texel reads one texel further in at the
    // low end and up to the highest at the high end (1 to 16); v below it reads 0 to 8 - 1.
    struct FCase
    {
        const char* Name;
        FGpuPacket Packet;
        // Holds four values even for triangles, whose unused last vertex must stay at 0 and get no
        // offset.
        std::array<float, 4> U;
        std::array<float, 4> V;
        std::array<std::uint8_t, 4> Bounds;
    };
    // With one texel a pixel the offset is (1 - 1 - 0) / 2 = 0 and the bounds end at 16 - 1. Where
    // the texel does not change, the offset is (1 - 0 - 0) / 2 = 0.5, and the upper bound stays at
    // the lower one, 40, instead of falling to 39.
    const FCase cases[] = {
        {"mirrored quad",
         MakePolygonPacket(TexturedQuad, {PacketVertex(0, 0, 16, 0), PacketVertex(16, 0, 0, 0),
                                          PacketVertex(0, 16, 16, 8), PacketVertex(16, 16, 0, 8)}),
         {17, 1, 17, 1},
         {0.25f, 0.25f, 8.25f, 8.25f},
         {1, 0, 16, 7}},
        {"one texel a pixel",
         MakePolygonPacket(TexturedQuad, {PacketVertex(0, 0, 0, 0), PacketVertex(16, 0, 16, 0),
                                          PacketVertex(0, 16, 0, 16), PacketVertex(16, 16, 16, 16)}),
         {0, 16, 0, 16},
         {0, 0, 16, 16},
         {0, 0, 15, 15}},
        // The cleared fourth record of a triangle (texel 0, 0) is not one of its texels.
        {"triangle in the middle of the page",
         MakePolygonPacket(TexturedTriangle, {PacketVertex(0, 0, 64, 100), PacketVertex(16, 0, 80, 100),
                                              PacketVertex(0, 16, 64, 116)}),
         {64, 80, 64, 0},
         {100, 100, 116, 0},
         {64, 100, 79, 115}},
        {"one texel everywhere",
         MakePolygonPacket(TexturedTriangle, {PacketVertex(0, 0, 40, 255), PacketVertex(16, 0, 40, 255),
                                              PacketVertex(0, 16, 40, 255)}),
         {40.5f, 40.5f, 40.5f, 0},
         {255.5f, 255.5f, 255.5f, 0},
         {40, 255, 40, 255}},
        // The fixed camera at depth 512 draws one unit a pixel: the projected points are used, the zeroed
        // screen records would have no area.
        {"fixed camera",
         MakeCameraPolygonPacket(
             TexturedTriangle, 2, {{0, 0, 0}, {16, 0, 0}, {0, 16, 0}}, 0,
             {PacketVertex(0, 0, 16, 0), PacketVertex(0, 0, 0, 0), PacketVertex(0, 0, 16, 16)}),
         {17, 1, 17, 0},
         {0, 0, 16, 0},
         {1, 0, 16, 15}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FScreenPrimitive drawn = Build(FrameOf({c.Packet}))[0];
        for (std::size_t i = 0; i < 4; ++i)
        {
            // Exact comparison works because the offsets here are multiples of a quarter.
            EXPECT_EQ(drawn.Vertices[i].U, c.U[i]) << i;
            EXPECT_EQ(drawn.Vertices[i].V, c.V[i]) << i;
        }
        EXPECT_EQ(drawn.HasTexelBounds, 1);
        EXPECT_EQ(drawn.TexelBounds, c.Bounds);
    }
}

TEST(ScreenDrawListTest, DegenerateTexturedTriangleKeepsItsTexels)
{
    // The first packet's points lie on one line, and the second's first three coincide. Its fourth
    // vertex is elsewhere and does not help, because the texel steps come from the first three.
    // With no area there are no steps to compute, so neither offset nor bounds are applied.
    for (const FGpuPacket& packet :
         {MakePolygonPacket(TexturedTriangle,
                            {PacketVertex(0, 0, 1, 2), PacketVertex(5, 5, 9, 3), PacketVertex(10, 10, 4, 7)}),
          MakePolygonPacket(TexturedQuad, {PacketVertex(3, 3, 1, 2), PacketVertex(3, 3, 9, 3),
                                           PacketVertex(3, 3, 4, 7), PacketVertex(8, 8, 6, 6)})})
    {
        const FScreenPrimitive drawn = Build(FrameOf({packet}))[0];
        for (std::size_t i = 0; i < drawn.VertexCount; ++i)
        {
            EXPECT_EQ(drawn.Vertices[i].U, static_cast<float>(packet.Vertices[i].U)) << i;
            EXPECT_EQ(drawn.Vertices[i].V, static_cast<float>(packet.Vertices[i].V)) << i;
        }
        EXPECT_EQ(drawn.HasTexelBounds, 0);
        EXPECT_EQ(drawn.TexelBounds, (std::array<std::uint8_t, 4>{}));
    }
}

TEST(ScreenDrawListTest, BlendedScreenPolygonTakesItsTexelOffsetsFromItsOwnVertices)
{
    // The previous frame's polygon was a point: blended halfway the polygon is half its size, but the
    // offsets (u falling one texel a pixel: ou = 1) come from the current frame's vertices.
    const FGpuPacket now = MakePolygonPacket(
        TexturedTriangle, {PacketVertex(0, 0, 16, 0), PacketVertex(16, 0, 0, 0), PacketVertex(0, 16, 16, 16)},
        3);
    // With no vertices given, every position and texel of the previous polygon is 0.
    const FGpuPacket before = MakePolygonPacket(TexturedTriangle, {}, 3);
    const FPacketFrame current = FrameOf({now});
    const FPacketFrame previous = FrameOf({before});
    const FScreenPrimitive drawn = Build(current, &previous, 0.5f)[0];
    EXPECT_EQ(Positions(drawn)[1], (FPoint{8, 0}));
    // Steps taken from the half-size blended polygon would be two texels a pixel, giving an offset
    // of 1.5 and 1.5 here. The texels themselves are not blended with the previous frame's zeros
    // either.
    EXPECT_EQ(drawn.Vertices[1].U, 1.0f);
    EXPECT_EQ(drawn.Vertices[0].U, 17.0f);
}

TEST(ScreenDrawListTest, GlyphCodesAreRecordedForTexturedPolygonsOnly)
{
    FGpuPacket textured =
        WithTexture(MakePolygonPacket(TexturedQuad, {PacketVertex(0, 0), PacketVertex(8, 0),
                                                     PacketVertex(0, 8), PacketVertex(8, 8)}),
                    0, 0);
    textured.GlyphCode = 16;
    textured.ShoulderButton = 1;
    FGpuPacket sheetPicture = textured;
    // The signed field is widened through its 16 unsigned bits; plain sign extension would not
    // give the 0x8000 expected in the record.
    sheetPicture.GlyphCode = -32768; // read as 0x8000
    sheetPicture.ShoulderButton = 0;
    FGpuPacket untextured = textured;
    untextured.Code = FlatQuad;
    FGpuPacket rectangle = MakeRectanglePacket(0x64, 0, 0, 8, 8);
    rectangle.GlyphCode = 16;
    FGpuPacket line = MakePolylinePacket({PacketVertex(0, 0), PacketVertex(1, 0), PacketVertex(1, 1)}, 3);
    line.GlyphCode = 16;

    FScreenDrawListBuilder builder;
    const std::vector<FScreenPrimitive> list =
        Build(builder, FrameOf({untextured, line, textured, rectangle, FGpuPacket{}, sheetPicture}));
    ASSERT_EQ(list.size(), 6u);
    // Records name the primitive, not the packet. The quad takes 0 and the three-point line takes
    // 1 and 2, so the third packet is primitive 3. The empty packet adds nothing, which puts the
    // last one at 5.
    EXPECT_EQ(builder.GlyphCodes, (std::vector<FGlyphCodeRecord>{{3, 16, 1}, {5, 0x8000, 0}}));

    // The same builder is used again to show that codes from the previous build are not carried
    // over.
    Build(builder, FrameOf({untextured}));
    EXPECT_TRUE(builder.GlyphCodes.empty());
}

TEST(ScreenDrawListTest, ButtonPicturesAreRenumberedFromPacketsToPrimitives)
{
    // Packets 0-4 start at primitives 0, 0, 1, 4, 4; the end is 5.
    const FGpuPacket polyline = MakePolylinePacket(
        {PacketVertex(0, 0), PacketVertex(1, 0), PacketVertex(1, 1), PacketVertex(0, 1)}, 4);
    // The draw modes give no primitive and the polyline gives three, so packet and primitive
    // numbers drift apart in both directions.
    FPacketFrame frame = FrameOf({MakeDrawModePacket(0), ScreenQuad(0, 0, 0), polyline, MakeDrawModePacket(0),
                                  MakeRectanglePacket(0x60, 0, 0, 4, 4)});
    // The other fields get values of their own so that the comparison below also shows them
    // passing through unchanged.
    const auto record = [](std::int32_t first, std::int32_t groupEnd, std::int32_t shiftEnd)
    {
        FButtonPictureRecord r;
        r.Entry = first;
        r.X = -3;
        r.Width = 18;
        r.Button = EPadButton::Circle;
        r.Directional = 1;
        r.SecondEntry = groupEnd;
        r.OwnerValue = shiftEnd;
        return r;
    };
    struct FCase
    {
        FButtonPictureRecord Given;
        FButtonPictureRecord Expected;
    };
    // The first entry and the group end become the start of the packet they name: 3 becomes 4. The
    // shift end takes the start of the packet before it plus one: 3 looks at packet 2, which
    // starts at 1, and gives 2. A shift end of 0 has no packet before it and stays 0.
    const FCase cases[] = {
        {record(2, 0, 0), record(1, 0, 0)},
        {record(0, 3, 3), record(0, 4, 2)},    // shift end: the primitive after packet 2's first
        {record(4, 5, 5), record(4, 5, 5)},    // the end
        {record(9, 99, 99), record(5, 5, 6)},  // beyond the packets: the number of primitives
        {record(-1, -1, -1), record(5, 5, 6)}, // unsigned: far beyond
        {record(1, 1, 1), record(0, 0, 1)},
    };
    for (const FCase& c : cases)
        frame.ButtonPictures.push_back(c.Given);

    FScreenDrawListBuilder builder;
    ASSERT_EQ(Build(builder, frame).size(), 5u);
    // Records that point beyond the packets are kept with limited numbers and not dropped, so the
    // count and order match the input.
    ASSERT_EQ(builder.ButtonPictures.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(builder.ButtonPictures[i], cases[i].Expected) << i;

    frame.ButtonPictures.clear();
    Build(builder, frame);
    EXPECT_TRUE(builder.ButtonPictures.empty());
}

TEST(ScreenDrawListTest, CameraMatrixRotatesAboutXThenYThenZ)
{
    struct FCase
    {
        const char* Name;
        FPacketCamera Camera;
        std::array<float, 9> Rotation;
    };
    // A full turn is 4096, so 1024 is a quarter. Read row by row, the two-axis results are the
    // first axis's matrix times the second's; the other order would turn x then y into 0, 1, 0, 0,
    // 0, -1, -1, 0, 0.
    const FCase cases[] = {
        {"none", {{0, 0, 0}, {}}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"quarter turn about x", {{1024, 0, 0}, {}}, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {"quarter turn about y", {{0, 1024, 0}, {}}, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
        {"quarter turn about z", {{0, 0, 1024}, {}}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {"x then y", {{1024, 1024, 0}, {}}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
        {"y then z", {{0, 1024, 1024}, {}}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
        {"half turn about z backwards", {{0, 0, -2048}, {}}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Both ends are the same camera, so the fraction has no effect on the rotation. The first
        // nine values are the rotation and the last three the translation.
        const std::array<float, 12> m = MakeFrameCameraMatrix(c.Camera, c.Camera, 0.5f);
        for (std::size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(m[i], c.Rotation[i], 1e-6f) << i;
    }
}

TEST(ScreenDrawListTest, CameraMatrixBlendsAnglesTheShortWayAndTheTranslation)
{
    // Compares matrices and not angles, so results that differ by a whole turn, such as 4098 and
    // 2, count as equal.
    const auto expectRotation = [](const std::array<float, 12>& m, const FPacketCamera& like)
    {
        const std::array<float, 12> expected = MakeFrameCameraMatrix(like, like, 0.0f);
        for (std::size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(m[i], expected[i], 1e-5f) << i;
    };
    struct FCase
    {
        std::int16_t From;
        std::int16_t To;
        float T;
        std::int16_t Expected; // the same rotation
    };
    // The difference is brought into -2048 to 2047 before it is scaled. From 4000 to 100 it is
    // -3900 + 4096 = 196, and half of that is 98. A difference of exactly 2048 becomes -2048,
    // which is why half a turn goes down.
    const FCase cases[] = {
        {4000, 100, 0.5f, 2},                              // across the wrap upwards: 4,000 + 98
        {100, 4000, 0.5f, 2},                              // and downwards: 100 - 98
        {-2000, 2000, 0.5f, -2048}, {0, 2046, 0.5f, 1023}, // nearly half a turn up goes up
        {0, 2048, 0.5f, -1024},                            // half a turn goes down
        {0, 2050, 0.5f, -1023},     {1000, 1400, 0.25f, 1100}, {300, 301, 0.0f, 300},
    };
    for (const FCase& c : cases)
        for (std::size_t axis = 0; axis < 3; ++axis)
        {
            SCOPED_TRACE(testing::Message() << c.From << " to " << c.To << " about axis " << axis);
            FPacketCamera from, to, like;
            from.Angles[axis] = c.From;
            to.Angles[axis] = c.To;
            like.Angles[axis] = c.Expected;
            expectRotation(MakeFrameCameraMatrix(from, to, c.T), like);
        }

    const FPacketCamera from{{}, {0, 0, 100}};
    const FPacketCamera to{{}, {10, -20, 300}};
    const std::array<float, 12> m = MakeFrameCameraMatrix(from, to, 0.25f);
    // Each part moves a quarter of the way: 10 / 4 = 2.5, -20 / 4 = -5 and 100 + 200 / 4 = 150.
    EXPECT_EQ((std::array<float, 3>{m[9], m[10], m[11]}), (std::array<float, 3>{2.5f, -5.0f, 150.0f}));
    // Translations far apart are blended in floats.
    const FPacketCamera low{{}, {std::numeric_limits<std::int32_t>::min(), 0, 0}};
    const FPacketCamera high{{}, {std::numeric_limits<std::int32_t>::max(), 0, 0}};
    // The difference of the two limits does not fit in 32 bits, so an integer subtraction would
    // overflow. As floats they are -2^31 and 2^31, whose middle is exactly 0.
    EXPECT_EQ(MakeFrameCameraMatrix(low, high, 0.5f)[9], 0.0f);
}

TEST(ScreenDrawListTest, FrameCameraIsBlendedBetweenTheTwoFrames)
{
    // Halfway between a camera 256 and one 768 away, a point 100 across lands at 160 + 512 x 100 / 512.
    const FGpuPacket now =
        MakeCameraPolygonPacket(FlatTriangle, GpuSpace::Camera, {{100, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    FPacketFrame current = FrameOf({now});
    current.Camera.Translation = {0, 0, 768};
    // The previous frame has no packets, so the polygon finds no match and keeps its own vertices;
    // the camera is blended all the same.
    FPacketFrame previous = FrameOf({});
    previous.Camera.Translation = {0, 0, 256};
    EXPECT_EQ(Positions(Build(current, &previous, 0.5f)[0])[0], (FPoint{260, 112}));
    // Without a previous frame the current camera is used alone, at its distance of 768. The
    // quotient is not exact in a float, hence the tolerance.
    EXPECT_NEAR(Positions(Build(current)[0])[0].X, 160.0f + 51200.0f / 768.0f, 1e-4f);
}

} // namespace
} // namespace Varnoth
