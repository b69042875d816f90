// Captured battle frames and the pictures between them: a snapshot captured record by record (keys, the
// groups' transforms and the first record that names a group, the objects' bones and shadows carried back
// to the world, the cloth, the fog, the fade, the HUD packets with an id), keys counted up in list order,
// two consecutive frames blended at 0, 1/2 and 1, each condition of the blend on both sides of its
// threshold, the pairing of models and cloth vertices, the fade and backdrop rules, and the stage's
// backdrops placed into a frame's block.

#include "core/battledraw/BattleRenderSnapshot.h"

#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/StageLayers.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using FKeyScratch = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// An absolute error, wide enough for the largest floats compared with it: near 2,000 two
// neighbouring floats are about 0.00012 apart.
constexpr float Tolerance = 1e-3f;

// The rotation stays the identity, so the blend's correction between two such transforms is a pure
// translation that a test can write down by hand.
FFixedTransform Translated(std::int32_t x, std::int32_t y, std::int32_t z)
{
    FFixedTransform t = FFixedTransform::Identity();
    t.Translation = {x, y, z};
    return t;
}

// The sums are computed as int, and the braces refuse to narrow an int to 16 bits without the
// casts.
FShortVector Moved(const FShortVector& v, const FShortVector& by)
{
    return {static_cast<std::int16_t>(v.X + by.X), static_cast<std::int16_t>(v.Y + by.Y),
            static_cast<std::int16_t>(v.Z + by.Z)};
}

// The id decides whether a capture keeps the packet: one with id 0 is left out.
FGpuPacket HudPacket(std::uint8_t code, std::uint32_t id)
{
    FGpuPacket packet;
    packet.Code = code;
    packet.InterpolationId = id;
    return packet;
}

// A quad of 320 by 100 with its corners in the order top left, top right, bottom left, bottom
// right. Flattened to eight numbers, the even ones are x and the odd ones y, which the corner
// checks below rely on. A link other than 0 keeps the quad out of the blend.
FBattleBackdropQuad BackdropQuad(std::uint64_t link, std::uint16_t id, std::int16_t x, std::int16_t y)
{
    FBattleBackdropQuad quad;
    quad.Link = link;
    quad.Id = id;
    quad.Corners = {{{x, y},
                     {static_cast<std::int16_t>(x + 320), y},
                     {x, static_cast<std::int16_t>(y + 100)},
                     {static_cast<std::int16_t>(x + 320), static_cast<std::int16_t>(y + 100)}}};
    return quad;
}

// Two consecutive frames: every record carries its id (key, cloth id, quad id, HUD id) and moved a little.
// Frame 42 (previous) and frame 43 (current); the fade is drawn in both with mode 1.
FBattleRenderSnapshot MakeFrame(bool current)
{
    // The eye, the target and the view's rotation are equal in both frames and the frame numbers
    // are consecutive, so the pair blends as it stands. Tests that need a refusal change one thing
    // in it.
    FBattleRenderSnapshot s;
    s.FrameNumber = current ? 43 : 42;
    // The camera's move of 100 in z also shifts each group that has no transform record of its
    // own, as its place is seen through the view.
    s.View = Translated(0, 0, current ? 1100 : 1000);
    s.Eye = {0, -500, -2000};
    s.Target = {0, 0, 0};
    s.ScreenX = current ? 170 : 160;
    s.ScreenY = current ? 100 : 120;
    s.ProjectionDistance = current ? 400 : 300;
    s.FogFlag = 1;
    // The values are chosen for the widening from five bits: 0xFF and 0xF8 both become 255, and
    // 0x07 becomes 0.
    s.FogColour = current ? std::array<std::uint8_t, 3>{0xFF, 0x21, 0x07}
                          : std::array<std::uint8_t, 3>{0x40, 0x80, 0xF8};
    s.Fade.Mode = 1;
    s.Fade.Colour =
        current ? std::array<std::uint8_t, 3>{50, 0, 100} : std::array<std::uint8_t, 3>{0, 100, 200};
    // The levels differ on purpose: the fade's colour still blends, so the level is no part of
    // what makes two fades the same.
    s.Fade.Level = current ? 9 : 8;
    // The fade's entry has to stay last, because the fade test takes it out with pop_back.
    s.DrawOrder = {{ShowDrawKind::SpriteQuad, 0, 100}, {ShowDrawKind::Fade, 0, FadeDepth}};

    // Two groups of one code and kind, and a model group drawn with its own transform record.
    s.Groups = {{5, 0, {static_cast<std::int16_t>(current ? 100 : 0), 0, 0}},
                {5, 0, {static_cast<std::int16_t>(current ? 1010 : 1000), 0, 0}},
                {6, 9, {-300, 0, 0}}};
    // Group 2 gets its transform from this record instead of from its place. The group stands at
    // (-300, 0, 0) in both frames while the record moves by 20 in y, so its correction is
    // independent of the view.
    FModelTransformRecord record;
    record.Transform = Translated(0, current ? 60 : 40, 700);
    record.Group = 2;
    s.ModelTransforms = {record};

    s.HasObjectLists = true;
    FBoneDrawRecord bone;
    // Bones and shadows are already in the camera's space. Their world places, which the distance
    // limit looks at, move by -100 in z as well, because the view moves by +100.
    bone.Transform = Translated(current ? 20 : 10, 0, 500);
    bone.Object = 1;
    bone.Bone = 3;
    s.ObjectLists.BoneRecords = {bone};
    FShadowRecord shadow;
    shadow.Transform = Translated(current ? 4 : 0, 0, 600);
    shadow.Object = 1;
    s.ObjectLists.Shadows = {shadow};
    FLitTriangle triangle;
    // Each vertex moves by the same offset, so every blended vertex is the current one less the
    // previous frame's share of (10, 20, -30).
    const FShortVector move = current ? FShortVector{10, 20, -30} : FShortVector{};
    triangle.Vertices = {Moved({0, 0, 0}, move), Moved({100, 0, 0}, move), Moved({0, 100, 0}, move)};
    // The ids are equal in both frames, and they are what pairs a vertex with its earlier place.
    triangle.Ids = {0x01020000, 0x01020001, 0x01020002};
    s.ObjectLists.LitTriangles = {triangle};

    // Quad 0 is the one that moves. Quad 1 is linked and has the same corners in both frames.
    const std::int16_t dx = current ? -8 : 0;
    const std::int16_t dy = current ? 4 : 0;
    s.Backdrop.Quads = {BackdropQuad(0, 0, dx, dy), BackdropQuad(1, 1, 0, 0)};
    s.Backdrop.Bands[0].Active = 1;
    // From 10 to 300 is +290 one way round the 320 texels and -30 the other. The blend takes the
    // shorter way, so half way is 10 - 15 = -5.
    s.Backdrop.Bands[0].Scroll = current ? 300 : 10;
    s.Backdrop.Bands[0].Horizon = current ? 70 : 50;
    // One packet with id 0 and one with an id, so a capture of this frame keeps a single packet.
    s.Hud.Packets = {HudPacket(0x20, 0), HudPacket(0x28, 7)};
    return s;
}

// Holds both frames by value, so the pointer to the previous frame that a blend is given stays
// good as long as this object lives.
struct FCaptured
{
    FBattleCapturedFrame Previous;
    FBattleCapturedFrame Current;
};

// Both captures go into new frames, so nothing from an earlier capture can hide a missing write.
// Tests of reused frames call Capture themselves.
FCaptured CaptureBoth(const FBattleRenderSnapshot& previous, const FBattleRenderSnapshot& current)
{
    FCaptured c;
    previous.Capture(c.Previous);
    current.Capture(c.Current);
    return c;
}

// The current frame does the blending and is handed the previous one. Fraction 0 gives the
// previous frame's picture and 1 the current frame's. The result and the scratch list are new for
// each call.
FBattleFrameBlend BlendAt(const FCaptured& frames, float fraction)
{
    FBattleFrameBlend blend;
    FKeyScratch scratch;
    frames.Current.Blend(&frames.Previous, fraction, blend, scratch);
    return blend;
}

// A correction without rotation that moves by `t`.
void ExpectTranslation(const FFloatMatrix3x4& m, const FFloatVector& t)
{
    // The matrix is three rows of four, with the translation in the fourth column, at r * 4 + 3. A
    // correction is applied to the current frame's model, so its translation points back towards
    // the previous place and is zero at fraction 1.
    const FFloatMatrix3x4 identity = FFloatMatrix3x4::Identity();
    for (std::size_t r = 0; r < 3; ++r)
    {
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m.M[r * 4 + c], identity.M[r * 4 + c], Tolerance) << "row " << r << " column " << c;
        EXPECT_NEAR(m.M[r * 4 + 3], t[r], Tolerance) << "translation " << r;
    }
}

// Widens the upper five bits of a byte to eight by repeating the top three of them below. The low
// three bits of the input are lost: 0x0F gives 8 | 0 = 8. Fog colours go through this, fade
// colours do not.
float Expand(std::uint8_t v)
{
    return static_cast<float>((v & 0xF8) | (v >> 5));
}

// The blend is the current frame alone.
void ExpectCurrentFrame(const FBattleFrameBlend& blend, const FBattleCapturedFrame& current)
{
    // The comparisons are exact, without a tolerance: when the blend is refused, the current
    // values have to come through unchanged, with one identity correction for each model.
    EXPECT_EQ(blend.Models, std::vector<FFloatMatrix3x4>(current.Models.size(), FFloatMatrix3x4::Identity()));
    EXPECT_EQ(blend.Camera, FFloatMatrix3x4::Identity());
    EXPECT_EQ(blend.InstanceCount, current.InstanceCount);
    EXPECT_EQ(blend.ModelsBeforeShadows, current.ModelsBeforeShadows);
    EXPECT_EQ(blend.ScreenX, static_cast<float>(current.ScreenX));
    EXPECT_EQ(blend.ScreenY, static_cast<float>(current.ScreenY));
    EXPECT_EQ(blend.ProjectionDistance, static_cast<float>(current.ProjectionDistance));
    // Cloth comes out as a flat list, three floats a vertex and nine a triangle, in the order of
    // the captured triangles.
    std::vector<float> cloth;
    for (const FClothVertexRecord& record : current.ClothVertices)
        for (const FShortVector& v : record.Vertices)
            cloth.insert(cloth.end(),
                         {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)});
    EXPECT_EQ(blend.ClothVertices, cloth);
    // The whole block is compared, bands included, so a refused blend may not move the bands
    // either.
    EXPECT_EQ(blend.Backdrop, current.Backdrop);
    // The corners are flat too, eight floats a quad, x before y.
    std::vector<float> corners;
    for (const FBattleBackdropQuad& quad : current.Backdrop.Quads)
        for (const auto& corner : quad.Corners)
            corners.insert(corners.end(), {static_cast<float>(corner[0]), static_cast<float>(corner[1])});
    EXPECT_EQ(blend.BackdropCorners, corners);
    // The fog is widened even when nothing is blended, while the fade colour is just converted to
    // float.
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(blend.FogColour[k], Expand(current.FogColour[k]));
        EXPECT_EQ(blend.FadeColour[k], static_cast<float>(current.Fade.Colour[k]));
    }
}

// --- Capture ----------------------------------------------------------------------------------------------

TEST(BattleFrameBlendTest, CaptureKeysEveryModelAndCopiesTheFrame)
{
    FBattleRenderSnapshot s;
    s.FrameNumber = 77;
    // A quarter turn about y: x' = z, z' = -x.
    s.View.Matrix = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
    // With 4096 standing for 1, a world point (x, y, z) is seen at (z + 100, y - 50, -x + 2000).
    // The expected places further down follow from this and its inverse.
    s.View.Translation = {100, -50, 2000};
    s.Eye = {1, 2, 3};
    s.Target = {4, 5, 6};
    s.ScreenX = 160;
    s.ScreenY = 112;
    s.ProjectionDistance = 512;
    s.FogFlag = 1;
    s.FogColour = {1, 2, 3};
    s.Fade = {3, {10, 20, 30}, 40};
    // The fade's entry in the draw order is what sets FadeDrawn. The mode and colour alone do not.
    s.DrawOrder = {{ShowDrawKind::Triangle, 0, 9}, {ShowDrawKind::Fade, 0, FadeDepth}};
    s.Backdrop.Quads = {BackdropQuad(0, 0, 1, 2), BackdropQuad(1, 1, 3, 4)};
    s.Backdrop.Bands[1].Active = 1;
    s.Backdrop.Bands[1].Scroll = 99;
    // Ids 0, 5, 0 and 9: the second and fourth packets are kept, in this order.
    s.Hud.Packets = {HudPacket(0x20, 0), HudPacket(0x24, 5), HudPacket(0x28, 0), HudPacket(0x2C, 9)};

    // Groups 0 and 1 share a code; group 3's code fills all 32 bits.
    s.Groups = {{0x1234, 0, {100, 0, -200}},
                {0x1234, 0, {300, 10, 0}},
                {7, 9, {0, 0, 0}},
                {0xFFFFFFFF, 10, {1, 1, 1}}};
    const FFixedTransform quadTransform = Translated(1, 2, 3);
    const FFixedTransform triangleTransform = Translated(4, 5, 6);
    const FFixedTransform laterTriangle = Translated(7, 8, 9);
    const FFixedTransform firstModel = Translated(10, 11, 12);
    const FFixedTransform secondModel = Translated(13, 14, 15);
    // There are four groups, 0 to 3, so this record names none of them. It has to be skipped, not
    // used as an index, and it stands first so that it is met before any valid record.
    FShowSpriteQuad pastTheGroups;
    pastTheGroups.Transform = Translated(-1, -1, -1);
    pastTheGroups.Group = 4;
    FShowSpriteQuad quad;
    quad.Transform = quadTransform;
    quad.Group = 0;
    s.SpriteQuads = {pastTheGroups, quad};
    FShowTriangle triangle;
    triangle.Transform = laterTriangle;
    triangle.Group = 0; // the sprite quad of group 0 comes first
    FShowTriangle modelsTriangle;
    modelsTriangle.Transform = triangleTransform;
    modelsTriangle.Group = 2;
    s.Triangles = {triangle, modelsTriangle};
    // Sprite quads are searched before triangles and triangles before model transforms. Group 2
    // therefore has to keep the triangle's (4, 5, 6) and not take (13, 14, 15) from here.
    FModelTransformRecord model2;
    model2.Transform = secondModel;
    model2.Group = 2; // the triangle comes first
    FModelTransformRecord model3;
    model3.Transform = firstModel;
    model3.Group = 3;
    // A second record for group 3 in the same list. The earlier one wins, so model 3 has to end at
    // (10, 11, 12).
    FModelTransformRecord model3Again;
    model3Again.Transform = secondModel;
    model3Again.Group = 3;
    s.ModelTransforms = {model2, model3, model3Again};

    s.HasObjectLists = true;
    FBoneDrawRecord bone5;
    bone5.Transform = Translated(10, 20, 30);
    bone5.Object = 2;
    bone5.Bone = 5;
    FBoneDrawRecord bone6 = bone5;
    bone6.Bone = 6;
    // One changed matrix entry tells the two bones' transforms apart, while their equal
    // translations give both the same world place.
    bone6.Transform.Matrix[0] = 2048;
    FShadowRecord shadow;
    shadow.Transform = Translated(-5, 0, 7);
    shadow.Object = 2;
    s.ObjectLists.BoneRecords = {bone5, bone6};
    // The same shadow twice gives two equal keys, which have to be told apart by their low bits.
    s.ObjectLists.Shadows = {shadow, shadow};
    FLitTriangle lit;
    lit.Vertices = {FShortVector{1, 2, 3}, FShortVector{4, 5, 6}, FShortVector{7, 8, 9}};
    lit.Ids = {0x02010000, 0x02010001, 0x02010005};
    s.ObjectLists.LitTriangles = {lit};

    FBattleCapturedFrame frame;
    // The frame starts with more entries than this snapshot fills. Capture has to shrink the lists
    // to 8 models and 1 triangle, or old entries would be drawn and paired.
    frame.Models.resize(20);
    frame.ClothVertices.resize(5);
    s.Capture(frame);

    EXPECT_EQ(frame.FrameNumber, 77u);
    EXPECT_EQ(frame.View, s.View);
    EXPECT_EQ(frame.Eye, s.Eye);
    EXPECT_EQ(frame.Target, s.Target);
    EXPECT_EQ(frame.ScreenX, 160);
    EXPECT_EQ(frame.ScreenY, 112);
    EXPECT_EQ(frame.ProjectionDistance, 512);
    EXPECT_EQ(frame.FogColour, (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(frame.FadeDrawn, 1);
    EXPECT_EQ(frame.Fade, s.Fade);
    EXPECT_EQ(frame.Backdrop, s.Backdrop);
    ASSERT_EQ(frame.HudPackets.size(), 2u);
    EXPECT_EQ(frame.HudPackets[0].Code, 0x24);
    EXPECT_EQ(frame.HudPackets[1].Code, 0x2C);
    // The models lie in the order groups, bones, shadows: 4 groups, then 2 bones, which makes 6
    // before the first shadow.
    EXPECT_EQ(frame.InstanceCount, 4u);
    EXPECT_EQ(frame.ModelsBeforeShadows, 6u);

    // The top byte separates the sources: 0xFE for bones, 0xFF for shadows and the kind for
    // groups. A bone's object starts at bit 32 and its number at bit 16. A shadow's object and a
    // group's code start at bit 16. The low 16 bits stay free for the count.
    const std::uint64_t bones = std::uint64_t{0xFE} << 56 | std::uint64_t{2} << 32;
    const std::uint64_t shadows = std::uint64_t{0xFF} << 56 | std::uint64_t{2} << 16;
    // The two groups of code 0x1234 and the two shadows differ by the count alone, 0 and 1. Group
    // 3 shows that a code of 32 set bits fills bits 16 to 47 and does not run into the kind: 0x0A
    // stays in the top byte.
    const std::vector<std::uint64_t> keys = {0x12340000,
                                             0x12340001,
                                             std::uint64_t{9} << 56 | std::uint64_t{7} << 16,
                                             0x0A00FFFFFFFF0000,
                                             bones | 5 << 16,
                                             bones | 6 << 16,
                                             shadows,
                                             shadows + 1};
    ASSERT_EQ(frame.Models.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(frame.Models[i].Key, keys[i]) << i;

    // The fixed-point view as floats, needed to check the group that takes its rotation from the
    // camera.
    const FFloatTransform camera = ToFloatMatrix(s.View);
    EXPECT_EQ(frame.Models[0].Transform, ToFloatMatrix(quadTransform));
    // Group 1 has no record: the camera's rotation, its place seen by the camera.
    EXPECT_EQ(frame.Models[1].Transform.Matrix, camera.Matrix);
    // Group 1 stands at (300, 10, 0), so it is seen at (0 + 100, 10 - 50, -300 + 2000) = (100,
    // -40, 1700).
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(frame.Models[1].Transform.Translation[k], (FFloatVector{100, -40, 1700})[k], Tolerance);
    EXPECT_EQ(frame.Models[2].Transform, ToFloatMatrix(triangleTransform));
    EXPECT_EQ(frame.Models[3].Transform, ToFloatMatrix(firstModel));
    EXPECT_EQ(frame.Models[4].Transform, ToFloatMatrix(bone5.Transform));
    EXPECT_EQ(frame.Models[5].Transform, ToFloatMatrix(bone6.Transform));
    EXPECT_EQ(frame.Models[6].Transform, ToFloatMatrix(shadow.Transform));

    // Groups stand at their world places; bones and shadows are carried back through the camera.
    const std::vector<FFloatVector> places = {{100, 0, -200},   {300, 10, 0},    {0, 0, 0},
                                              {1, 1, 1},        {1970, 70, -90}, {1970, 70, -90},
                                              {1993, 50, -105}, {1993, 50, -105}};
    // Bone 5 is at (10, 20, 30) in the camera's space. Taking off (100, -50, 2000) gives (-90, 70,
    // -1970), and turning back with x = -z' and z = x' gives (1970, 70, -90).
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(frame.Models[i].Position[k], places[i][k], Tolerance) << i << " axis " << k;

    // Of the five entries the frame came with, one is left, holding the triangle's vertices and
    // ids in their order.
    ASSERT_EQ(frame.ClothVertices.size(), 1u);
    EXPECT_EQ(frame.ClothVertices[0].Vertices, lit.Vertices);
    EXPECT_EQ(frame.ClothVertices[0].Ids, lit.Ids);
}

TEST(BattleFrameBlendTest, CaptureWithoutFogFadeOrObjectListsAndWithASingularCamera)
{
    // The snapshot keeps its fog colour and its fade values. Just the fog flag and the draw order
    // change, so these two have to decide what the capture reports.
    FBattleRenderSnapshot s = MakeFrame(true);
    s.FogFlag = 0;
    s.DrawOrder = {{ShowDrawKind::Hud, 0, HudDepth}};
    FBattleCapturedFrame frame;
    s.Capture(frame);
    EXPECT_EQ(frame.FogColour, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(frame.FadeDrawn, 0);
    // The fade's values are copied even when it is not drawn. FadeDrawn is what tells the two
    // cases apart.
    EXPECT_EQ(frame.Fade, s.Fade);
    // Three groups, one bone and one shadow.
    EXPECT_EQ(frame.Models.size(), 5u);

    // The lists gone: only the groups, and no cloth left from the frame before.
    s.HasObjectLists = false;
    // The lists still hold a bone, a shadow and a triangle here, so the flag alone has to keep
    // them out. The frame is the one just filled, so a skipped clear would show up as leftover
    // cloth.
    s.Capture(frame);
    EXPECT_EQ(frame.Models.size(), 3u);
    EXPECT_EQ(frame.InstanceCount, 3u);
    EXPECT_EQ(frame.ModelsBeforeShadows, 3u);
    EXPECT_TRUE(frame.ClothVertices.empty());

    // A camera without an inverse leaves the bones' translations as their world places.
    s.HasObjectLists = true;
    s.View = {};
    s.View.Translation = {1, 2, 3};
    s.Capture(frame);
    ASSERT_EQ(frame.Models.size(), 5u);
    // The camera's translation of (1, 2, 3) is not taken off either: the place is exactly the
    // bone's own translation.
    EXPECT_EQ(frame.Models[3].Position, (FFloatVector{20, 0, 500}));
    EXPECT_EQ(frame.Models[4].Position, (FFloatVector{4, 0, 600}));
}

TEST(BattleFrameBlendTest, KeysSharingAllButTheLowBitsCountUpInListOrder)
{
    // The three keys differ above the low 16 bits, a and b just in bit 16, so each has a count of
    // its own that starts at 0.
    const std::uint64_t a = 0x0900000700000000;
    const std::uint64_t b = 0x0900000700010000;
    const std::uint64_t c = 0xFE00000100030000;
    FBattleCapturedFrame frame;
    for (std::uint64_t key : {a | 5, b, a, a, c, b})
        frame.Models.push_back({key, {}, {0, 0, 0}});
    // The scratch list holds pairs of key and index. Sorting those pairs puts equal keys in list
    // order without moving the models themselves.
    FKeyScratch scratch;
    // The low bits are replaced, not added to: a | 5 sorts behind the two plain a keys and becomes
    // a | 2. Without distinct keys, two models of one kind could not each find their own
    // counterpart.
    MakeModelKeysUnique(frame, scratch);
    // Sorted by key, then index: a (2), a (3), a | 5 (0), b (1), b (5), c (4).
    const std::vector<std::uint64_t> expected = {a | 2, b, a, a | 1, c, b | 1};
    std::vector<std::uint64_t> keys;
    for (const FCapturedModel& model : frame.Models)
        keys.push_back(model.Key);
    EXPECT_EQ(keys, expected);
}

// --- Blend ------------------------------------------------------------------------------------------------

TEST(BattleFrameBlendTest, ConsecutiveFramesBlendAtZeroHalfAndOne)
{
    const FCaptured frames = CaptureBoth(MakeFrame(false), MakeFrame(true));
    for (float f : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(f);
        const float g = 1.0f - f; // the share of the previous frame
        const FBattleFrameBlend blend = BlendAt(frames, f);
        // The counts are whole numbers and come from the current frame: 3 groups, then 1 bone,
        // which makes 4 models before the shadow.
        EXPECT_EQ(blend.InstanceCount, 3u);
        EXPECT_EQ(blend.ModelsBeforeShadows, 4u);
        ExpectTranslation(blend.Camera, {0, 0, -100 * g});
        ASSERT_EQ(blend.Models.size(), 5u);
        // The group goes from (0, 0, 1000) to (100, 0, 1100) as the camera sees it: 100 from its
        // own move and 100 from the view's.
        ExpectTranslation(blend.Models[0], {-100 * g, 0, -100 * g});
        ExpectTranslation(blend.Models[1], {-10 * g, 0, -100 * g}); // the second group of code 5
        ExpectTranslation(blend.Models[2], {0, -20 * g, 0});        // its own transform record
        ExpectTranslation(blend.Models[3], {-10 * g, 0, 0});        // the bone
        ExpectTranslation(blend.Models[4], {-4 * g, 0, 0});         // the shadow
        // Plain straight-line blends. At one half they give 165, 110 and 350.
        EXPECT_NEAR(blend.ScreenX, 160 + 10 * f, Tolerance);
        EXPECT_NEAR(blend.ScreenY, 120 - 20 * f, Tolerance);
        EXPECT_NEAR(blend.ProjectionDistance, 300 + 100 * f, Tolerance);
        // Fog bytes widened: 0x40 66, 0x80 132, 0xF8 255; 0xFF 255, 0x21 33, 0x07 0.
        const std::array<float, 3> fog = {66 + 189 * f, 132 - 99 * f, 255 - 255 * f};
        // The previous colour is (0, 100, 200) and the current one (50, 0, 100), blended as they
        // are, without the fog's widening.
        const std::array<float, 3> fade = {50 * f, 100 - 100 * f, 200 - 100 * f};
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(blend.FogColour[k], fog[k], Tolerance);
            EXPECT_NEAR(blend.FadeColour[k], fade[k], Tolerance);
        }
        // Each value is the current one less the previous frame's share of the move. At fraction 0
        // the first vertex is back at (0, 0, 0).
        const std::vector<float> cloth = {10 - 10 * g,  20 - 20 * g, -30 + 30 * g, 110 - 10 * g, 20 - 20 * g,
                                          -30 + 30 * g, 10 - 10 * g, 120 - 20 * g, -30 + 30 * g};
        ASSERT_EQ(blend.ClothVertices.size(), cloth.size());
        for (std::size_t k = 0; k < cloth.size(); ++k)
            EXPECT_NEAR(blend.ClothVertices[k], cloth[k], Tolerance) << k;
        // Quad 0 moved by (-8, 4); quad 1 is a texture window's entry and stays.
        const std::vector<float> corners = {-8 * f,
                                            4 * f,
                                            312 * f + 320 * g,
                                            4 * f,
                                            -8 * f,
                                            104 * f + 100 * g,
                                            312 * f + 320 * g,
                                            104 * f + 100 * g,
                                            0,
                                            0,
                                            320,
                                            0,
                                            0,
                                            100,
                                            320,
                                            100};
        ASSERT_EQ(blend.BackdropCorners.size(), corners.size());
        for (std::size_t k = 0; k < corners.size(); ++k)
            EXPECT_NEAR(blend.BackdropCorners[k], corners[k], Tolerance) << k;
        // The block's quads stay the current frame's whole-number ones. The blended places are in
        // BackdropCorners alone, which keeps the fractions.
        EXPECT_EQ(blend.Backdrop.Quads, frames.Current.Backdrop.Quads);
        for (std::size_t b = 0; b < 2; ++b)
            EXPECT_EQ(blend.Backdrop.Bands[b], InterpolateBackdropBand(frames.Previous.Backdrop.Bands[b],
                                                                       frames.Current.Backdrop.Bands[b], f));
    }
    // The band's scroll went the short way round its 320 texels: from 10 back through 0 to 300.
    EXPECT_EQ(BlendAt(frames, 0.5f).Backdrop.Bands[0].Scroll, -5);
    // The horizon does not wrap: it is the plain middle of 50 and 70.
    EXPECT_EQ(BlendAt(frames, 0.5f).Backdrop.Bands[0].Horizon, 60);
}

TEST(BattleFrameBlendTest, WithoutAPreviousFrameThePictureIsTheCurrentFrame)
{
    // The previous frame is captured but not handed over, and the fraction of one half must then
    // have no effect.
    const FCaptured frames = CaptureBoth(MakeFrame(false), MakeFrame(true));
    FBattleFrameBlend blend;
    FKeyScratch scratch;
    frames.Current.Blend(nullptr, 0.5f, blend, scratch);
    ExpectCurrentFrame(blend, frames.Current);
}

// One change to the usual pair of frames and whether the pair still blends. The change is made to
// the snapshots before they are captured, so it passes through Capture as a real frame would.
struct FConditionCase
{
    std::string Name;
    std::function<void(FBattleRenderSnapshot& previous, FBattleRenderSnapshot& current)> Change;
    bool Blends;
};

using FDirection = std::array<std::int16_t, 3>;

// The view's direction: the third row of its matrix.
void SetViewDirection(FBattleRenderSnapshot& s, const FDirection& direction)
{
    // Just the third row is replaced, so the matrix need not be a proper rotation afterwards. The
    // length is free as well: the condition looks at the angle, and rows of length 1,000 are
    // accepted.
    s.View.Matrix[6] = direction[0];
    s.View.Matrix[7] = direction[1];
    s.View.Matrix[8] = direction[2];
}

TEST(BattleFrameBlendTest, EachConditionOfTheBlendOnBothSidesOfItsThreshold)
{
    std::vector<FConditionCase> cases = {
        {"frames 42 and 43", [](FBattleRenderSnapshot&, FBattleRenderSnapshot&) {}, true},
        {"frames 41 and 43", [](FBattleRenderSnapshot& p, FBattleRenderSnapshot&) { p.FrameNumber = 41; },
         false},
        {"the same frame twice", [](FBattleRenderSnapshot& p, FBattleRenderSnapshot&) { p.FrameNumber = 43; },
         false},
        {"the previous frame after the current",
         [](FBattleRenderSnapshot& p, FBattleRenderSnapshot&) { p.FrameNumber = 44; }, false},
        {"the counter wrapping",
         [](FBattleRenderSnapshot& p, FBattleRenderSnapshot& c)
         {
             // Adding 1 to the highest 32-bit number gives 0, so these two count as consecutive,
             // although the previous number is the larger one.
             p.FrameNumber = 0xFFFFFFFF;
             c.FrameNumber = 0;
         },
         true},
        // 16-bit values compared as they stand: wrapped, they would be 1 apart.
        {"an eye from -32,768 to 32,767",
         [](FBattleRenderSnapshot& p, FBattleRenderSnapshot& c)
         {
             p.Eye.X = -32768;
             c.Eye.X = 32767;
         },
         false},
        {"a current direction of length 0",
         [](FBattleRenderSnapshot&, FBattleRenderSnapshot& c) {
             // A direction of length 0 has no angle to anything. It has to be refused on its own
             // account: a comparison of products would see 0 on both sides and could pass.
             SetViewDirection(c, {0, 0, 0});
         },
         false},
        {"a previous direction of length 0",
         [](FBattleRenderSnapshot& p, FBattleRenderSnapshot&) {
             SetViewDirection(p, {0, 0, 0});
         },
         false},
    };
    // The previous and the current view's directions.
    struct FTurn
    {
        const char* Name;
        FDirection Previous;
        FDirection Current;
        bool Blends;
    };
    // For the directions at -32,768, each squared length is 3 * 2^30 and their product 9 * 2^60.
    // That lies above 2^63, which is 8 * 2^60, and below 2^64, so a signed 64-bit product would
    // overflow. The opposite directions check that the sign of the cosine is respected and not
    // lost by squaring.
    const FTurn turns[] = {
        // A turn of 29.999 degrees (cosine 0.86602) and of 30.05 degrees (0.86558).
        {"a turn just under 30 degrees", {0, 0, 1000}, {500, 0, 866}, true},
        {"a turn just over 30 degrees", {0, 0, 1000}, {501, 0, 866}, false},
        {"a turn just under 30 degrees the other way", {0, 866, 500}, {0, 1000, 0}, true},
        // The squared lengths' product passes 2^63.
        {"equal directions near 32,767", {32767, 32767, 32767}, {32767, 32767, 32767}, true},
        {"equal directions at -32,768", {-32768, -32768, -32768}, {-32768, -32768, -32768}, true},
        {"opposite directions near 32,767", {32767, 32767, 32767}, {-32768, -32768, -32768}, false},
    };
    for (const FTurn& turn : turns)
        cases.push_back({turn.Name,
                         [turn](FBattleRenderSnapshot& p, FBattleRenderSnapshot& c)
                         {
                             SetViewDirection(p, turn.Previous);
                             SetViewDirection(c, turn.Current);
                         },
                         turn.Blends});
    // Each of the six eye and target values moving 1,024 and 1,025 either way.
    for (int value = 0; value < 6; ++value)
        for (int move : {1024, -1024, 1025, -1025})
        {
            // Value and move are captured by copy, because the case runs later, when these loop
            // variables are gone.
            const auto change = [value, move](FBattleRenderSnapshot&, FBattleRenderSnapshot& c)
            {
                // Values 0 to 2 are the eye's x, y and z, and 3 to 5 the target's: value 4 is the
                // target's y. One component changes at a time, and the view stays as it is, so the
                // direction condition cannot be what refuses the blend.
                FShortVector& v = value < 3 ? c.Eye : c.Target;
                std::int16_t& component = value % 3 == 0 ? v.X : (value % 3 == 1 ? v.Y : v.Z);
                component = static_cast<std::int16_t>(component + move);
            };
            // The limit itself still counts as near: 1,024 either way blends and 1,025 does not.
            cases.push_back({std::string(value < 3 ? "eye " : "target ") + "xyz"[value % 3] + " moving " +
                                 std::to_string(move),
                             change, move == 1024 || move == -1024});
        }

    for (const FConditionCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleRenderSnapshot previous = MakeFrame(false);
        FBattleRenderSnapshot current = MakeFrame(true);
        c.Change(previous, current);
        const FCaptured frames = CaptureBoth(previous, current);
        const FBattleFrameBlend blend = BlendAt(frames, 0.5f);
        if (c.Blends)
        {
            // The middle of 160 and 170. A refused blend would give 170.
            EXPECT_NEAR(blend.ScreenX, 165, Tolerance);
            // This model is checked because its correction does not depend on the view, which some
            // cases have just changed. Models placed through the camera would need another
            // expected value in each of those cases.
            ExpectTranslation(blend.Models[2], {0, -10, 0}); // the model with its own transform
        }
        else
            ExpectCurrentFrame(blend, frames.Current);
    }
}

TEST(BattleFrameBlendTest, AModelMovingMoreThan512UnitsIsNotBlended)
{
    struct FCase
    {
        const char* Name;
        FShortVector Move;
        bool Blends;
    };
    // The limit holds for each axis by itself and includes 512. The last case moves about 887
    // units in a straight line and still blends.
    const FCase cases[] = {
        {"512 in x", {512, 0, 0}, true},
        {"513 in x", {513, 0, 0}, false},
        {"-512 in y", {0, -512, 0}, true},
        {"-513 in y", {0, -513, 0}, false},
        {"512 in z", {0, 0, 512}, true},
        {"-513 in z", {0, 0, -513}, false},
        {"512 in all three", {512, -512, 512}, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleRenderSnapshot previous = MakeFrame(false);
        FBattleRenderSnapshot current = MakeFrame(true);
        // With equal views, a move in the camera's space is the same move in the world. Otherwise
        // the view's 100 in z would be added to each distance and the cases would miss the
        // threshold.
        current.View = previous.View;
        // The group stands at the origin in the previous frame, so its new place is the whole
        // move.
        current.Groups[0].Position = c.Move;
        // The bone starts again from its previous transform, which drops the usual 10 in x, and
        // then gets the same move as the group. One table so tests both a model from a group and
        // one from the object lists.
        current.ObjectLists.BoneRecords[0].Transform = previous.ObjectLists.BoneRecords[0].Transform;
        current.ObjectLists.BoneRecords[0].Transform.Translation.X += c.Move.X;
        current.ObjectLists.BoneRecords[0].Transform.Translation.Y += c.Move.Y;
        current.ObjectLists.BoneRecords[0].Transform.Translation.Z += c.Move.Z;
        const FBattleFrameBlend blend = BlendAt(CaptureBoth(previous, current), 0.5f);
        // Half way, the correction takes the model half of its move back: 512 in x gives -256.
        const FFloatVector half = {-c.Move.X / 2.0f, -c.Move.Y / 2.0f, -c.Move.Z / 2.0f};
        if (c.Blends)
        {
            ExpectTranslation(blend.Models[0], half);
            ExpectTranslation(blend.Models[3], half);
        }
        else
        {
            // Past the limit the model jumps to its current place. The comparison is exact, so
            // even a small correction would fail.
            EXPECT_EQ(blend.Models[0], FFloatMatrix3x4::Identity());
            EXPECT_EQ(blend.Models[3], FFloatMatrix3x4::Identity());
        }
        ExpectTranslation(blend.Models[1], {-5, 0, 0}); // the others still blend
    }
}

TEST(BattleFrameBlendTest, TwoGroupsOfOneCodePairWithTheirOwnCounterparts)
{
    FBattleRenderSnapshot previous = MakeFrame(false);
    FBattleRenderSnapshot current = MakeFrame(true);
    current.View = previous.View;
    current.Groups[0].Position = {10, 0, 0};
    // The new group goes in front of the bone and the shadow and pushes them back by one place.
    // Index 3 is the bone in the previous frame and this group in the current one, so pairing by
    // index would be wrong.
    current.Groups.push_back({8, 0, {0, 0, 0}}); // no counterpart
    const FCaptured frames = CaptureBoth(previous, current);
    // Code 5 starts at bit 16, and the two groups get the counts 0 and 1 in both frames.
    EXPECT_EQ(frames.Current.Models[0].Key, 0x50000u);
    EXPECT_EQ(frames.Current.Models[1].Key, 0x50001u);
    EXPECT_EQ(frames.Previous.Models[1].Key, 0x50001u);

    const FBattleFrameBlend blend = BlendAt(frames, 0.5f);
    ASSERT_EQ(blend.Models.size(), 6u);
    // The second group (1,000 to 1,010) pairs with the previous second group, not the first one 1,010 away.
    ExpectTranslation(blend.Models[0], {-5, 0, 0});
    // Group 1 would be left at the identity if it were paired with the wrong group, as that
    // distance is over 512.
    ExpectTranslation(blend.Models[1], {-5, 0, 0});
    // A key that the previous frame does not hold leaves the model where it is now.
    EXPECT_EQ(blend.Models[3], FFloatMatrix3x4::Identity());
}

TEST(BattleFrameBlendTest, ClothVerticesMoveFromTheVertexOfTheirIdWithin512Units)
{
    FBattleRenderSnapshot previous = MakeFrame(false);
    FBattleRenderSnapshot current = MakeFrame(true);
    FLitTriangle before;
    before.Vertices = {FShortVector{0, 0, 0}, FShortVector{100, 0, 0}, FShortVector{0, 100, 0}};
    before.Ids = {100, 101, 102};
    FLitTriangle sharing; // another triangle of the same cloth, sharing vertex 101
    sharing.Vertices = {FShortVector{100, 0, 0}, FShortVector{0, 0, 50}, FShortVector{0, 0, 60}};
    sharing.Ids = {101, 104, 105};
    // Vertex 101 appears in both triangles, so the search for earlier vertices has to cope with an
    // id that occurs twice. Both entries hold the same place.
    previous.ObjectLists.LitTriangles = {sharing, before};
    FLitTriangle after;
    after.Vertices = {FShortVector{612, 0, 0}, FShortVector{0, 100, 513}, FShortVector{50, 50, 50}};
    after.Ids = {101, 102, 103};
    FLitTriangle second;
    second.Vertices = {FShortVector{2, 4, -6}, FShortVector{0, 0, -462}, FShortVector{0, 0, 574}};
    second.Ids = {100, 104, 105};
    // The vertices lie in other slots and triangles than before: 101 was first in one triangle and
    // second in the other. The id alone has to find the earlier place.
    current.ObjectLists.LitTriangles = {after, second};

    const FBattleFrameBlend blend = BlendAt(CaptureBoth(previous, current), 0.5f);
    // The limit is tested for each vertex, not for the triangle, so blended and kept corners can
    // meet in one triangle. For 101 the result is (100 + 612) / 2 = 356, for 104 it is (50 - 462)
    // / 2 = -206.
    const std::vector<float> expected = {
        356, 0,   0,    // 101 moved 512 in x: blended
        0,   100, 513,  // 102 moved 513 in z: kept
        50,  50,  50,   // 103 has no previous vertex: kept
        1,   2,   -3,   // 100 blended
        0,   0,   -206, // 104 moved -512 in z: blended
        0,   0,   574,  // 105 moved 514 in z: kept
    };
    ASSERT_EQ(blend.ClothVertices.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(blend.ClothVertices[k], expected[k], Tolerance) << k;
}

TEST(BattleFrameBlendTest, TheFadeColourBlendsOnlyWhenBothFramesDrawTheSameFade)
{
    struct FCase
    {
        const char* Name;
        bool PreviousDrawn;
        bool CurrentDrawn;
        std::uint8_t PreviousMode;
        bool Blends;
    };
    // The current frame's mode stays 1 in all four cases, so a previous mode of 2 is the one that
    // differs.
    const FCase cases[] = {
        {"both drawn, same mode", true, true, 1, true},
        {"only the current drawn", false, true, 1, false},
        {"only the previous drawn", true, false, 1, false},
        {"modes differ", true, true, 2, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleRenderSnapshot previous = MakeFrame(false);
        FBattleRenderSnapshot current = MakeFrame(true);
        // Removes the fade's entry from the draw order. The mode and colour stay in the snapshot
        // and are still captured, so the blend has to look at FadeDrawn.
        if (!c.PreviousDrawn)
            previous.DrawOrder.pop_back();
        if (!c.CurrentDrawn)
            current.DrawOrder.pop_back();
        previous.Fade.Mode = c.PreviousMode;
        const FBattleFrameBlend blend = BlendAt(CaptureBoth(previous, current), 0.5f);
        // Half way between (0, 100, 200) and (50, 0, 100), or else the current colour as it is.
        const std::array<float, 3> expected =
            c.Blends ? std::array<float, 3>{25, 50, 150} : std::array<float, 3>{50, 0, 100};
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(blend.FadeColour[k], expected[k], Tolerance) << k;
        // An unblended fade does not hold up the rest: the screen offset still reaches its middle.
        EXPECT_NEAR(blend.ScreenX, 165, Tolerance); // the rest blends
    }
}

TEST(BattleFrameBlendTest, BackdropQuadsBlendOnlyWhenBothBlocksHoldTheSameQuads)
{
    struct FCase
    {
        const char* Name;
        std::vector<FBattleBackdropQuad> Previous;
        std::vector<FBattleBackdropQuad> Current;
        std::vector<bool> Blended; // per current quad
    };
    // Quads are paired by their place in the list. A pair blends when both links are 0 and the ids
    // agree, and a pair that fails leaves the others alone. Unequal counts stop the blending of
    // all quads, even of quad 0 whose id matches.
    const std::vector<FCase> cases = {
        {"same ids, no links",
         {BackdropQuad(0, 0, 0, 0), BackdropQuad(0, 1, 0, 0)},
         {BackdropQuad(0, 0, 10, 20), BackdropQuad(0, 1, 10, 20)},
         {true, true}},
        {"a linked previous quad",
         {BackdropQuad(0, 0, 0, 0), BackdropQuad(1, 1, 0, 0)},
         {BackdropQuad(0, 0, 10, 20), BackdropQuad(0, 1, 10, 20)},
         {true, false}},
        {"a linked current quad",
         {BackdropQuad(0, 0, 0, 0), BackdropQuad(0, 1, 0, 0)},
         {BackdropQuad(2, 0, 10, 20), BackdropQuad(0, 1, 10, 20)},
         {false, true}},
        {"ids differ",
         {BackdropQuad(0, 0, 0, 0), BackdropQuad(0, 2, 0, 0)},
         {BackdropQuad(0, 0, 10, 20), BackdropQuad(0, 1, 10, 20)},
         {true, false}},
        {"counts differ",
         {BackdropQuad(0, 0, 0, 0)},
         {BackdropQuad(0, 0, 10, 20), BackdropQuad(0, 1, 10, 20)},
         {false, false}},
        {"no previous quads", {}, {BackdropQuad(0, 0, 10, 20)}, {false}},
        {"no quads", {}, {}, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleRenderSnapshot previous = MakeFrame(false);
        FBattleRenderSnapshot current = MakeFrame(true);
        previous.Backdrop.Quads = c.Previous;
        current.Backdrop.Quads = c.Current;
        const FCaptured frames = CaptureBoth(previous, current);
        const FBattleFrameBlend blend = BlendAt(frames, 0.5f);
        // The corners are written for every current quad, blended or not, and the list may be
        // empty.
        ASSERT_EQ(blend.BackdropCorners.size(), 8 * c.Current.size());
        for (std::size_t q = 0; q < c.Current.size(); ++q)
            for (std::size_t k = 0; k < 8; ++k)
            {
                // Number k is coordinate k % 2 of corner k / 2: k = 5 is the y of the bottom left
                // corner.
                const float now = static_cast<float>(c.Current[q].Corners[k / 2][k % 2]);
                // Each current quad has moved by (10, 20) from its earlier place, so half way it
                // is 5 less in x and 10 less in y.
                const float expected = c.Blended[q] ? now - (k % 2 == 0 ? 5.0f : 10.0f) : now;
                EXPECT_NEAR(blend.BackdropCorners[q * 8 + k], expected, Tolerance) << q << " " << k;
            }
        // The bands blend whatever the quads do.
        EXPECT_EQ(blend.Backdrop.Bands[0].Horizon, 60);
    }
}

TEST(BattleFrameBlendTest, ABlendIntoAnEmptyResultFillsTheCornersAndClothFirst)
{
    // The two steps are called on their own, on a result that nothing has sized yet. Each has to
    // size its own lists and not count on an earlier step of Blend.
    const FCaptured frames = CaptureBoth(MakeFrame(false), MakeFrame(true));
    FBattleFrameBlend blend;
    BlendBackdropBlock(frames.Previous.Backdrop, frames.Current.Backdrop, 0.5f, blend);
    BlendClothVertices(frames.Previous, frames.Current, 0.5f, blend);
    // The same inputs and the same steps give the same floats, so the comparison needs no
    // tolerance.
    const FBattleFrameBlend full = BlendAt(frames, 0.5f);
    EXPECT_EQ(blend.BackdropCorners, full.BackdropCorners);
    EXPECT_EQ(blend.Backdrop.Bands, full.Backdrop.Bands);
    EXPECT_EQ(blend.ClothVertices, full.ClothVertices);
}

TEST(BattleFrameBlendTest, CapturesAndBlendsReuseTheirLists)
{
    // The snapshots are kept, because the current one is captured a second time into the same
    // frame.
    const FBattleRenderSnapshot previous = MakeFrame(false);
    const FBattleRenderSnapshot current = MakeFrame(true);
    FCaptured frames = CaptureBoth(previous, current);
    FBattleFrameBlend blend;
    FKeyScratch scratch;
    // Where each list of the captured frame, the blend and the scratch keeps its entries.
    const auto listsOf = [&]
    {
        return std::vector<const void*>{frames.Current.Models.data(),
                                        frames.Current.ClothVertices.data(),
                                        frames.Current.HudPackets.data(),
                                        frames.Current.Backdrop.Quads.data(),
                                        blend.Models.data(),
                                        blend.ClothVertices.data(),
                                        blend.BackdropCorners.data(),
                                        blend.Backdrop.Quads.data(),
                                        blend.ClothScratch.data(),
                                        scratch.data()};
    };
    // The first blend gives the lists their size, so their addresses are noted after it and not
    // before.
    frames.Current.Blend(&frames.Previous, 0.25f, blend, scratch);
    const std::vector<const void*> lists = listsOf();
    // The second capture has as many entries as the first, so lists that are cleared and refilled
    // keep their memory. A list built anew and moved in would change its address.
    current.Capture(frames.Current);
    frames.Current.Blend(&frames.Previous, 0.75f, blend, scratch);
    EXPECT_EQ(listsOf(), lists);
    // 160 + 0.75 * 10: the second blend did write its result and did not just leave the lists
    // alone.
    EXPECT_NEAR(blend.ScreenX, 167.5f, Tolerance);
}

// --- The stage's backdrops --------------------------------------------------------------------------------

TEST(BattleFrameBlendTest, StageBackdropsAreTheLayersBandsAndPrimitivesUnderTheView)
{
    std::array<FStageLayer, 6> layers{};
    layers[0].L = {0, -200, 8000, 0};
    layers[0].W = {512, 0, 64, 32, StageLayerColouredPicture, 0, 500, 0, 1, 128, 0, 0};
    layers[1].L = {0, 0, 20000, 0};
    layers[1].W = {320, 256, 32, -150, StageLayerHorizonPlane, 0, 480, 400, 200, 128, 0, 0};
    FBytes bytes = Varnoth::Test::MakeStageRecordBytes(3);
    for (std::size_t n = 0; n < layers.size(); ++n)
        Varnoth::Test::WriteStageLayer(bytes, n, layers[n]);
    Varnoth::Test::WriteStageI16(bytes, 1104, 300);
    Varnoth::Test::WriteStageI16(bytes, 1108, 5);
    FStageLayers stage = ReadSceneImageEntries(Varnoth::Test::MakeStageRecord(bytes));
    // Without a band and a plane read from the record, the comparisons of bands and primitives
    // further down would have little to compare.
    ASSERT_TRUE(stage.BandPresent[0]);
    ASSERT_TRUE(stage.PlanePresent);
    const FArctangentTable table = Varnoth::Test::MakeTestArctangentTable();
    const FShortVector eye{0, -600, -2000};
    const FShortVector target{0, -300, 0};
    // The geometry's own transform is not the view: the view is the one drawn with.
    FGeometryState geometry;
    // The screen offsets carry 16 fraction bits, hence the shift, while the projection distance is
    // a plain number.
    geometry.ScreenOffsetX = 160 << 16;
    geometry.ScreenOffsetY = 120 << 16;
    geometry.ProjectionDistance = 300;
    const FFixedTransform view = LookAtTransform(eye, target, {0, 4096, 0});

    // Building the drawing advances the plane's scroll in the stage it is given. The expected run
    // therefore works on a copy, so that both runs start from the same scroll.
    FStageLayers expectedStage = stage;
    FGeometryState viewed = geometry;
    // The expected run puts the view into the geometry itself. The tested call gets the untouched
    // geometry and the view apart from it, and has to reach the same primitives.
    viewed.Transform = view;
    FStageLayerDrawing expected;
    BuildStageLayerDrawing(expectedStage, eye, target, viewed, table, expected);
    // With an empty list the loop over the quads would check nothing and still pass.
    ASSERT_FALSE(expected.Primitives.empty());

    FStageLayerDrawing drawing;
    FBattleBackdropBlock block;
    // The block comes in with more quads than this stage makes, and the extra ones have to be
    // dropped.
    block.Quads.resize(400); // a longer list of the frame before
    PlaceStageBackdrops(stage, eye, target, geometry, view, table, drawing, block);

    EXPECT_EQ(stage, expectedStage); // the plane's scroll advanced once
    EXPECT_EQ(drawing.Primitives, expected.Primitives);
    EXPECT_EQ(block.Bands, expected.Bands);
    EXPECT_EQ(block.Bands[0].Active, 1);
    ASSERT_EQ(block.Quads.size(), expected.Primitives.size());
    // Counts the entries that are not drawn quads. Each link is checked to be 0 or 1, so adding
    // the links gives their number.
    std::size_t windows = 0;
    for (std::size_t i = 0; i < block.Quads.size(); ++i)
    {
        SCOPED_TRACE(i);
        const FStageLayerPrimitive& primitive = expected.Primitives[i];
        const FBattleBackdropQuad& quad = block.Quads[i];
        // The id is the quad's place in the list, so quads of two frames pair up as long as the
        // list is built in the same order.
        EXPECT_EQ(quad.Id, i);
        // Entries that do not draw get link 1, which keeps them out of the blend.
        EXPECT_EQ(quad.Link, primitive.Command == StageLayerDraw ? 0u : 1u);
        windows += quad.Link;
        for (std::size_t k = 0; k < 4; ++k)
        {
            // The primitive holds its corners as eight numbers in a row, the quad as four pairs:
            // corner 2 is numbers 4 and 5.
            EXPECT_EQ(quad.Corners[k][0], primitive.Corners[2 * k]);
            EXPECT_EQ(quad.Corners[k][1], primitive.Corners[2 * k + 1]);
        }
        EXPECT_EQ(quad.Primitive, primitive);
    }
    // The plane's list opens and closes with a texture window's entry.
    EXPECT_EQ(block.Quads.front().Link, 1u);
    EXPECT_EQ(block.Quads.back().Link, 1u);
    // At least one entry is a quad that draws, so both values of the link have been met in the
    // loop.
    EXPECT_LT(windows, block.Quads.size());
}

} // namespace
} // namespace Varnoth
