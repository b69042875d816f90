// The battle objects' drawing: the bone records, primitive references and draw-order entries of two
// objects (a hidden bone and a bone without a part left out, a lit face relit under the point lights), the
// point lights placed on their bones, the screen-box culling with the 3-D drawing flag off and on, the
// stage's bone kinds with their depths and the fog refusal, the faults, the hand-over of the frame lists
// and one frame drawn by the test rasteriser against a reviewed picture.

#include "core/battledraw/BattleObjects.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battledraw/BattleObjectParts.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::AddQuad;
using Support::FBuiltPart;
using Support::MakeBox;

constexpr std::uint16_t NoPart = 0xFFFF;
constexpr std::uint16_t NoParent = 0xFFFF;
constexpr std::uint8_t FlatQuadKind = 12;
constexpr std::uint8_t FlatTexturedQuadKind = 13;
constexpr std::uint8_t EnvironmentMappedKind = 16;

std::string Fault(const std::string& message)
{
    return std::string(BattleObjectsModuleName) + ": " + message;
}

// A quad across x and y at depth 0 facing -z (the camera of these tests), its corners' depths spread by
// `slant` along x.
FBuiltPart MakeFacingQuad(std::int16_t half, std::int16_t slant, std::uint8_t kind = FlatQuadKind)
{
    FBuiltPart built;
    const auto h = half;
    const auto m = static_cast<std::int16_t>(-half);
    return AddQuad(built,
                   {{{m, m, static_cast<std::int16_t>(-slant)},
                     {h, m, slant},
                     {m, h, static_cast<std::int16_t>(-slant)},
                     {h, h, slant}}},
                   {200, 180, 40}, false, {0, 0, -4096}, kind);
}

struct FBoneSpec
{
    std::uint16_t Part = NoPart; // index into the object's parts
    FLongVector Translation;
    std::uint8_t Shown = 1;
    std::int16_t DrawKind = 0;
    std::uint16_t Parent = NoParent; // a bone number from 1
};

// An object made by hand: its skeleton composed, its parts and the relit part of every bone with a part.
FBattleObject& PlaceObject(FBattleObjects& objects, std::int32_t slot, const FLongVector& root,
                           const std::vector<FBoneSpec>& bones, const std::vector<FBuiltPart>& parts,
                           std::int16_t scale = 4096)
{
    FBattleObject& object = objects.Slots[static_cast<std::size_t>(slot)].Make();
    std::vector<std::uint32_t> entries;
    for (const FBoneSpec& b : bones)
    {
        const std::uint32_t parent = b.Parent == NoParent ? NoParent : b.Parent - 1u;
        entries.push_back(b.Part | parent << 16);
    }
    BuildSkeleton(entries, object.Skeleton);
    object.Skeleton[0].Translation = root;
    auto lit = std::make_shared<std::vector<FModelLitPart>>();
    for (std::size_t i = 0; i < bones.size(); ++i)
    {
        FBone& bone = object.Skeleton[i + 1];
        bone.Translation = bones[i].Translation;
        bone.Shown = bones[i].Shown;
        bone.DrawKind = bones[i].DrawKind;
        if (bones[i].Part != NoPart)
        {
            FModelLitPart relit;
            relit.Bone = static_cast<std::uint16_t>(i + 1);
            relit.Part = bones[i].Part;
            relit.Shading = parts[bones[i].Part].Shading;
            relit.TextureWords.resize(relit.Shading.size());
            lit->push_back(relit);
        }
    }
    object.ModelScale = scale;
    ComposeSkeletonMatrices(object.Skeleton, object.ModelScale);
    auto pack = std::make_shared<FGearModelPack>();
    for (const FBuiltPart& p : parts)
        pack->Parts.push_back(p.Part);
    object.Parts = pack;
    object.RelitParts = lit;
    object.Sequence.OwnNumber = static_cast<std::uint8_t>(slot);
    return object;
}

// The objects of a battle over the test stage, with a projection of 400 centred on the 320 x 240 screen,
// shadows off (these tests draw the bones), and a camera looking down at the middle from the front-right.
class FDrawingScene : public Support::FBattleObjectsFixture
{
  public:
    FDrawingScene()
    {
        // A track pool, a trail pool, a light from the upper left front, its colour and a dim ambient.
        const auto put = [this](std::size_t offset, std::int16_t value)
        { EXPECT_TRUE(WriteU16Le(Stage.Record.Bytes, offset, static_cast<std::uint16_t>(value))); };
        put(840, 16);
        put(842, 8);
        const std::array<std::int16_t, 6> light{-2365, -2365, -2365, 3000, 2900, 2600};
        for (std::size_t i = 0; i < 3; ++i)
        {
            put(1124 + 2 * i, light[i]);
            put(1132 + 2 * i, light[3 + i]);
        }
        const std::array<std::uint8_t, 3> ambient{40, 40, 56};
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(WriteU8(Stage.Record.Bytes, 1140 + i, ambient[i]));
        Objects.SetUpStage(Stage);
        Geometry.ScreenOffsetX = 160 << 16;
        Geometry.ScreenOffsetY = 120 << 16;
        Geometry.ProjectionDistance = 400;
        Geometry.AverageZFactor3 = 0x155;
        Geometry.AverageZFactor4 = 0x100;
        Objects.ShadowsOn = 0;
        Camera = LookAt({250, 300, 0}, {0, -330, 0}, 2500);
    }

    static FFixedTransform LookAt(const FShortVector& angles, const FShortVector& centre,
                                  std::int32_t distance)
    {
        FFixedTransform camera = MakeRotationMatrixXyz(angles);
        const FLongVector turned = ApplyMatrix(camera, centre);
        camera.Translation = {-turned.X, -turned.Y, distance - turned.Z};
        return camera;
    }

    // Two objects: slot 0 a lit body with a hidden head, a bone without part and a shown head; slot 3 an
    // unlit box.
    void PlaceTwoObjects()
    {
        PlaceObject(
            Objects, 0, {-350, 0, 0},
            {{0, {0, -250, 0}}, {1, {0, -600, 0}, 0}, {NoPart, {0, -100, 0}}, {1, {0, -600, 0}, 1, 0, 1}},
            {MakeBox({120, 250, 80}, {90, 160, 230}, true), MakeBox({70, 70, 70}, {240, 200, 150}, false)});
        PlaceObject(Objects, 3, {350, 0, 100}, {{0, {0, -150, 0}}},
                    {MakeBox({150, 150, 150}, {220, 70, 60}, false)});
    }

    FFixedTransform Camera;
};

// The faces of a box part that face the camera and lie on the screen, by the winding of their corners.
std::vector<std::uint16_t> FacingPrimitives(const FGeometryState& state, const FMdlPart& part)
{
    std::vector<std::uint16_t> facing;
    for (std::size_t p = 0; p < part.Primitives.size(); ++p)
    {
        std::array<FProjectedVertex, 3> v{};
        for (std::size_t k = 0; k < 3; ++k)
            v[k] = ProjectToScreen(state, part.Vertices[part.Primitives[p].Indices[k]]);
        if (ScreenWinding(v[0].ScreenX, v[0].ScreenY, v[1].ScreenX, v[1].ScreenY, v[2].ScreenX,
                          v[2].ScreenY) > 0)
            facing.push_back(static_cast<std::uint16_t>(p));
    }
    return facing;
}

TEST(ObjectDrawingTest, ShownBonesWithPartsBecomeRecordsWithTheirVisiblePrimitives)
{
    FDrawingScene scene;
    scene.PlaceTwoObjects();
    FBattleObjects& objects = scene.Objects;
    objects.PointLights[0] = {{}, 2048, {0, -100, 0}, 0, 0, {}};
    objects.PointLights[1] = {{}, 1024, {-350, -700, -300}, -1, 0, {}};
    objects.BeginFrame(scene.Camera, false);
    objects.PlacePointLights();
    objects.DrawObject(0, scene.Camera, 1);
    objects.DrawObject(3, scene.Camera, 1);
    ASSERT_FALSE(objects.HasFault()) << *objects.Fault();

    const FBattleFrameLists& lists = objects.FrameLists;
    const FStageColour ambient = ReadStageAmbientColour(scene.Stage.Record);
    struct FExpected
    {
        std::int32_t Slot;
        std::uint16_t Bone;
        std::size_t Part;
        std::size_t Packets;
    };
    // Object 0's bone 2 is hidden and bone 3 has no part; its relit parts are of bones 1, 2 and 4.
    const FExpected expected[] = {{0, 1, 0, 0}, {0, 4, 1, 2}, {3, 1, 0, 0}};
    ASSERT_EQ(lists.BoneRecords.size(), std::size(expected));
    std::size_t primitive = 0;
    for (std::size_t r = 0; r < std::size(expected); ++r)
    {
        SCOPED_TRACE(r);
        const FExpected& e = expected[r];
        const FBattleObject& object = *objects.Slots[static_cast<std::size_t>(e.Slot)];
        const FBoneDrawRecord& record = lists.BoneRecords[r];
        const FFixedTransform transform = ComposeTransforms(
            ComposeTransforms(scene.Camera, object.Skeleton[0].Local), object.Skeleton[e.Bone].World);
        EXPECT_EQ(record.Transform, transform);
        EXPECT_EQ(record.Part, &object.Parts->Parts[e.Part]);
        EXPECT_EQ(record.Packets, &(*object.RelitParts)[e.Packets]);
        EXPECT_EQ(record.Object, e.Slot);
        EXPECT_EQ(record.Bone, e.Bone);
        EXPECT_EQ(record.Ambient, ambient);
        EXPECT_EQ(record.IsObject, 1);

        // The faces turned to the camera, each with its packet's colours (relit for a lit face) and an entry
        // at its average depth / 4.
        FGeometryState state = scene.Geometry;
        state.Transform = transform;
        state.LightMatrix =
            MultiplyMatrix(MultiplyMatrix(FFixedTransform{objects.LightMatrix, {}}, object.Skeleton[0].World),
                           object.Skeleton[e.Bone].World);
        const FMdlPart& part = *record.Part;
        const std::vector<std::uint16_t> facing = FacingPrimitives(state, part);
        ASSERT_FALSE(facing.empty());
        for (const std::uint16_t p : facing)
        {
            ASSERT_LT(primitive, lists.Primitives.size());
            const FPrimitiveRef& ref = lists.Primitives[primitive];
            EXPECT_EQ(ref.BoneRecord, r);
            EXPECT_EQ(ref.Primitive, p);
            FMdlShading shading = record.Packets->Shading[p];
            if (shading.LightingMode == MdlLighting::FlatLit)
            {
                const FRgbCode lit = ComputeLitColour(
                    state, shading.Normal,
                    {part.Primitives[p].Red, part.Primitives[p].Green, part.Primitives[p].Blue, 0});
                EXPECT_EQ(ref.Colours[0], (std::array<std::uint8_t, 3>{lit.R, lit.G, lit.B}));
                EXPECT_NE(ref.Colours[0], (std::array<std::uint8_t, 3>{shading.Colours[0], shading.Colours[1],
                                                                       shading.Colours[2]}));
            }
            else
            {
                for (std::size_t v = 0; v < 4; ++v)
                    EXPECT_EQ(ref.Colours[v],
                              (std::array<std::uint8_t, 3>{shading.Colours[3 * v], shading.Colours[3 * v + 1],
                                                           shading.Colours[3 * v + 2]}));
            }
            EXPECT_EQ(ref.Texels, (std::array<std::array<std::uint8_t, 2>, 3>{}));
            std::array<std::uint16_t, 4> depths{};
            for (std::size_t k = 0; k < 4; ++k)
                depths[k] = ProjectToScreen(state, part.Vertices[part.Primitives[p].Indices[k]]).Depth;
            const FObjectDrawOrderEntry entry{
                ObjectDrawKind::Primitive, static_cast<std::uint32_t>(primitive),
                static_cast<std::uint32_t>(AverageZ4(state, depths[0], depths[1], depths[2], depths[3]) >>
                                           2)};
            EXPECT_EQ(lists.DrawOrder[primitive], entry);
            ++primitive;
        }
    }
    EXPECT_EQ(lists.Primitives.size(), primitive);
    EXPECT_EQ(lists.DrawOrder.size(), primitive);
    EXPECT_EQ(lists.Camera, scene.Camera);
}

TEST(ObjectDrawingTest, PointLightsFollowTheirBonesAndBecomeLightRows)
{
    FDrawingScene scene;
    FBattleObjects& objects = scene.Objects;
    // Object 0 stands at (0, 0, 0) and is 200 high (its middle 100 up); its bone 1 at (0, -50, 30).
    FBattleObject& object =
        PlaceObject(objects, 0, {0, 0, 0}, {{0, {0, -50, 30}}}, {MakeBox({20, 20, 20}, {1, 2, 3}, false)});
    object.HeaderValue = 200;
    // Light 0 follows bone 0 + 1 of object 0, 150 along x from it; light 1 (object 40: none) stands at its
    // offset, 300 below the object's middle.
    objects.PointLights[0] = {{}, 2048, {150, 0, 0}, 0, 0, {}};
    objects.PointLights[1] = {{}, 1024, {0, 200, 0}, 40, 0, {}};
    objects.PlacePointLights();
    ASSERT_FALSE(objects.HasFault());
    EXPECT_EQ(objects.PointLights[0].World, (FShortVector{150, -50, 30}));
    EXPECT_EQ(objects.PointLights[1].World, (FShortVector{0, 200, 0}));
    EXPECT_EQ(objects.FrameLists.Lights, objects.PointLights);

    objects.DrawObject(0, scene.Camera, 1);
    ASSERT_FALSE(objects.HasFault()) << *objects.Fault();
    // Row i + 1 = s x (d << 12) / g / (g + s) with g the distance + 1 from the object's middle.
    const auto row = [](std::int32_t s, std::int32_t d, std::int32_t g)
    { return static_cast<std::int16_t>(s * ((d * 4096) / g) / (g + s)); };
    // Light 0 lies (150, 50, 30) from the middle, light 1 (0, 300, 0).
    const std::int32_t first = SquareRootFixed(150 * 150 + 50 * 50 + 30 * 30) + 1;
    EXPECT_EQ(objects.LightMatrix[3], row(2048, 150, first));
    EXPECT_EQ(objects.LightMatrix[4], row(2048, 50, first));
    EXPECT_EQ(objects.LightMatrix[5], row(2048, 30, first));
    const std::int32_t second = SquareRootFixed(300 * 300) + 1;
    EXPECT_EQ(objects.LightMatrix[6], 0);
    EXPECT_EQ(objects.LightMatrix[7], row(1024, 300, second));
    EXPECT_EQ(objects.LightMatrix[8], 0);

    // A light turned off clears its row.
    objects.PointLights[0].Strength = 0;
    objects.DrawObject(0, scene.Camera, 1);
    EXPECT_EQ(
        (std::array<std::int16_t, 3>{objects.LightMatrix[3], objects.LightMatrix[4], objects.LightMatrix[5]}),
        (std::array<std::int16_t, 3>{}));
}

TEST(ObjectDrawingTest, ScreenBoxCullingOnlyWithoutThreeDDrawing)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t ThreeD;
        std::int16_t HeaderFlags;
        FLongVector Root;
        std::size_t Records;
        std::vector<std::uint16_t> Primitives;
    };
    // Seen straight on only the front face (0) is drawn, by its screen flags or by its 3-D facing. Far to
    // the left of the screen the box is culled, unless the header flag 0x40 or the 3-D drawing turns the
    // culling off: then its record is kept, and its faces are off the screen, which the 3-D drawing keeps
    // for the faces turned to the eye (the front and the right side, 3). Behind the eye every point's depth
    // is 0.
    const FCase cases[] = {
        {"on screen", 0, 0, {0, 0, 0}, 1, {0}},        {"on screen, 3-D", 1, 0, {0, 0, 0}, 1, {0}},
        {"left", 0, 0, {-6000, 0, 0}, 0, {}},          {"left, no culling", 0, 0x40, {-6000, 0, 0}, 1, {}},
        {"left, 3-D", 1, 0, {-6000, 0, 0}, 1, {0, 3}}, {"behind", 0, 0, {0, 0, -4000}, 0, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FDrawingScene scene;
        scene.Camera = FDrawingScene::LookAt({0, 0, 0}, {0, -100, 0}, 1200);
        FBattleObject& object = PlaceObject(scene.Objects, 2, c.Root, {{0, {0, -100, 0}}},
                                            {MakeBox({100, 100, 100}, {50, 60, 70}, false)});
        object.HeaderFlags = c.HeaderFlags;
        scene.Objects.ThreeDDrawing = c.ThreeD;
        scene.Objects.BeginFrame(scene.Camera, false);
        scene.Objects.DrawObject(2, scene.Camera, 1);
        ASSERT_FALSE(scene.Objects.HasFault()) << *scene.Objects.Fault();
        EXPECT_EQ(scene.Objects.FrameLists.BoneRecords.size(), c.Records);
        std::vector<std::uint16_t> drawn;
        for (const FPrimitiveRef& ref : scene.Objects.FrameLists.Primitives)
            drawn.push_back(ref.Primitive);
        EXPECT_EQ(drawn, c.Primitives);
    }
}

TEST(ObjectDrawingTest, StageBonesAreDrawnByTheirKinds)
{
    FDrawingScene scene;
    FBattleObjects& objects = scene.Objects;
    const FFixedTransform camera = FDrawingScene::LookAt({0, 200, 0}, {0, 0, 0}, 1000);
    // Bones 1-5 of kinds 0, 1, 2, 4 and 5 and bone 6 of kind 3, all one slanted quad at the stage's origin;
    // bone 7 of kind 7 with an untextured quad (no fog colours).
    std::vector<FBoneSpec> bones;
    for (const std::int16_t kind : {0, 1, 2, 4, 5, 3})
        bones.push_back({0, {0, 0, 0}, 1, kind});
    bones.push_back({0, {0, 0, 0}, 1, 7});
    FBattleObject& stage = PlaceObject(objects, StageObjectSlot, {0, 0, 0}, bones, {MakeFacingQuad(100, 60)});
    for (FBone& bone : stage.Skeleton)
        bone.World = MakeRotationY(300);
    objects.BeginFrame(camera, true);
    ASSERT_FALSE(objects.HasFault()) << *objects.Fault();

    const FBattleFrameLists& lists = objects.FrameLists;
    ASSERT_EQ(lists.BoneRecords.size(), 7u);
    FFixedTransform billboard = ComposeTransforms(camera, stage.Skeleton[2].World);
    billboard.Matrix = {4096, camera.At(0, 1), 0, 0, camera.At(1, 1), 0, 0, camera.At(2, 1), 4096};
    FFixedTransform identity = FFixedTransform::Identity();
    identity.Translation = ComposeTransforms(camera, stage.Skeleton[3].World).Translation;
    EXPECT_EQ(lists.BoneRecords[0].Transform, ComposeTransforms(camera, stage.Skeleton[1].World));
    EXPECT_EQ(lists.BoneRecords[1].Transform, billboard);
    EXPECT_EQ(lists.BoneRecords[2].Transform, identity);
    for (std::size_t r = 0; r < lists.BoneRecords.size(); ++r)
    {
        const FBoneDrawRecord& record = lists.BoneRecords[r];
        EXPECT_EQ(record.Object, StageObjectSlot);
        EXPECT_EQ(record.Bone, r + 1);
        EXPECT_EQ(record.Ambient, (std::array<std::uint8_t, 3>{}));
        EXPECT_EQ(record.IsObject, 0);
        EXPECT_EQ(record.Packets, &(*stage.RelitParts)[r]);
    }

    // One primitive a bone; kind 0 sorts behind everything (its depth shifted out, 4,095 added), kind 4 by
    // its deepest corner, kind 5 by its nearest, kinds 3 and 7 by the average, all shifted by the objects'
    // depth shift.
    ASSERT_EQ(lists.Primitives.size(), 7u);
    const auto cornerDepths = [&](std::size_t r)
    {
        FGeometryState state = scene.Geometry;
        state.Transform = lists.BoneRecords[r].Transform;
        std::array<std::uint16_t, 4> d{};
        for (std::size_t k = 0; k < 4; ++k)
            d[k] = ProjectToScreen(state, stage.Parts->Parts[0].Vertices[k]).Depth;
        return d;
    };
    const std::array<std::uint16_t, 4> slanted = cornerDepths(3);
    EXPECT_EQ(cornerDepths(4), slanted);
    const auto average = [&](const std::array<std::uint16_t, 4>& d)
    { return static_cast<std::uint32_t>(AverageZ4(scene.Geometry, d[0], d[1], d[2], d[3]) >> 2); };
    EXPECT_EQ(lists.DrawOrder[0].Depth, 4095u);
    EXPECT_EQ(lists.DrawOrder[3].Depth,
              static_cast<std::uint32_t>(*std::max_element(slanted.begin(), slanted.end()) >> 4));
    EXPECT_EQ(lists.DrawOrder[4].Depth,
              static_cast<std::uint32_t>(*std::min_element(slanted.begin(), slanted.end()) >> 4));
    EXPECT_EQ(lists.DrawOrder[5].Depth, average(slanted));
    EXPECT_EQ(lists.DrawOrder[6].Depth, average(slanted));
    EXPECT_LT(lists.DrawOrder[4].Depth, lists.DrawOrder[5].Depth);
    EXPECT_LT(lists.DrawOrder[5].Depth, lists.DrawOrder[3].Depth);
    for (std::size_t e = 0; e < lists.DrawOrder.size(); ++e)
    {
        EXPECT_EQ(lists.DrawOrder[e].Kind, ObjectDrawKind::Primitive);
        EXPECT_EQ(lists.DrawOrder[e].Index, e);
        EXPECT_EQ(lists.Primitives[e].BoneRecord, e);
    }

    // Without the ask, or with the stage's slot free, the stage is not drawn.
    objects.BeginFrame(camera, false);
    EXPECT_TRUE(lists.BoneRecords.empty());
    objects.Slots[StageObjectSlot].Free();
    objects.BeginFrame(camera, true);
    EXPECT_TRUE(lists.BoneRecords.empty());
    EXPECT_FALSE(objects.HasFault());
}

TEST(ObjectDrawingTest, EnvironmentMappedPrimitivesTakeTheirCoordinatesFromTheirNormals)
{
    FDrawingScene scene;
    FBattleObjects& objects = scene.Objects;
    const FFixedTransform camera = FDrawingScene::LookAt({0, 0, 0}, {0, 0, 0}, 1000);
    FBuiltPart part = MakeFacingQuad(100, 0, EnvironmentMappedKind);
    part.Part.Normals = {{0, 0, -4096}, {400, 0, -4000}, {0, 600, -4000}, {0, 0, -4096}};
    FBattleObject& object = PlaceObject(objects, 1, {0, 0, 0}, {{0, {0, 0, 0}}}, {part});
    objects.DrawObject(1, camera, 1);
    ASSERT_FALSE(objects.HasFault()) << *objects.Fault();
    ASSERT_EQ(objects.FrameLists.Primitives.size(), 1u);
    const FMdlPart& drawn = object.Parts->Parts[0];
    EXPECT_EQ(objects.FrameLists.Primitives[0].Texels,
              ComputeTextureUvs(drawn, drawn.Primitives[0], objects.FrameLists.BoneRecords[0].Transform,
                                {2, 2, 64, 64}));
    // Turned by the camera alone: u = (x >> 2) + 64 of each normal.
    EXPECT_EQ(objects.FrameLists.Primitives[0].Texels[1][0], static_cast<std::uint8_t>((400 >> 2) + 64));
    EXPECT_EQ(objects.FrameLists.Primitives[0].Texels[2][1], static_cast<std::uint8_t>((600 >> 2) + 64));
}

TEST(ObjectDrawingTest, FaultsStopTheDrawing)
{
    struct FCase
    {
        const char* Name;
        int Mode;
        std::string Text;
    };
    const FCase cases[] = {
        {"missing packets", 0, "object 0's bone 4 has a part its making built nothing for"},
        {"packets of another part", 1, "object 0's bone 1 draws packets built for another part"},
        {"light on a bone past the object's", 2, "object 0's drawing names bone 9, which it does not have"},
        {"stage bone in fog", 3,
         "the stage's bone 2 is drawn in fog, whose colours the battle's fog state would give: no stage asks "
         "for it"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FDrawingScene scene;
        FBattleObjects& objects = scene.Objects;
        scene.PlaceTwoObjects();
        FBattleObject& object = *objects.Slots[0];
        objects.BeginFrame(scene.Camera, false);
        if (c.Mode == 0)
        {
            auto lit = std::make_shared<std::vector<FModelLitPart>>(*object.RelitParts);
            lit->pop_back();
            object.RelitParts = lit;
            objects.DrawObject(0, scene.Camera, 1);
            // Bone 1 was drawn before the fault; nothing after it.
            EXPECT_EQ(objects.FrameLists.BoneRecords.size(), 1u);
        }
        else if (c.Mode == 1)
        {
            auto lit = std::make_shared<std::vector<FModelLitPart>>(*object.RelitParts);
            (*lit)[0].Shading.pop_back();
            object.RelitParts = lit;
            objects.DrawObject(0, scene.Camera, 1);
            EXPECT_TRUE(objects.FrameLists.BoneRecords.empty());
        }
        else if (c.Mode == 2)
        {
            objects.PointLights[1] = {{7, 7, 7}, 100, {}, 0, 8, {}};
            objects.PlacePointLights();
            // The lights are not copied into the frame lists.
            EXPECT_EQ(objects.FrameLists.Lights[1].Strength, 0);
        }
        else
        {
            FBuiltPart fogged;
            AddQuad(fogged, {{{-50, -50, 0}, {50, -50, 0}, {-50, 50, 0}, {50, 50, 0}}}, {9, 9, 9}, false, {},
                    FlatTexturedQuadKind);
            PlaceObject(objects, StageObjectSlot, {0, 0, 0}, {{0, {}, 1, 0}, {1, {}, 1, 6}, {0, {}, 1, 0}},
                        {MakeFacingQuad(50, 0), fogged});
            objects.BeginFrame(scene.Camera, true);
            // Bone 1 was drawn; bone 3 after the fogged bone is not.
            EXPECT_EQ(objects.FrameLists.BoneRecords.size(), 1u);
        }
        ASSERT_TRUE(objects.HasFault());
        EXPECT_EQ(objects.Fault(), Fault(c.Text));
        // A faulted module draws nothing more.
        const std::size_t records = objects.FrameLists.BoneRecords.size();
        objects.DrawObject(3, scene.Camera, 1);
        EXPECT_EQ(objects.FrameLists.BoneRecords.size(), records);
    }
}

TEST(ObjectDrawingTest, TheListsAreHandedOverWithTheObjectsTextures)
{
    FDrawingScene scene;
    FBattleObjects& objects = scene.Objects;
    scene.PlaceTwoObjects();
    const auto identity = [](std::uint64_t key)
    {
        FTextureUse t;
        t.OwnKey = key;
        return t;
    };
    const auto shared =
        std::make_shared<const std::vector<FTextureUse>>(std::vector<FTextureUse>{identity(1), identity(2)});
    objects.Slots[0]->Textures = shared;
    objects.Slots[1].Make(*objects.Slots[0]); // a clone: the same model right after
    objects.Slots[3]->Textures =
        std::make_shared<const std::vector<FTextureUse>>(std::vector<FTextureUse>{identity(3)});
    objects.Slots[5].Make(*objects.Slots[0]); // the first model again, after another one
    objects.BeginFrame(scene.Camera, false);
    objects.DrawObject(0, scene.Camera, 1);
    const std::size_t records = objects.FrameLists.BoneRecords.size();
    const std::size_t entries = objects.FrameLists.DrawOrder.size();

    FBattleFrameLists snapshot;
    snapshot.BoneRecords.resize(9); // the previous frame's
    objects.CollectTextureIdentities(snapshot);
    std::vector<std::uint64_t> keys;
    for (const FTextureUse& t : snapshot.Textures)
        keys.push_back(t.OwnKey);
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(snapshot.BoneRecords.size(), records);
    EXPECT_EQ(snapshot.DrawOrder.size(), entries);
    EXPECT_EQ(snapshot.Camera, scene.Camera);
    const FBattleFrameLists& left = objects.FrameLists;
    EXPECT_TRUE(left.BoneRecords.empty() && left.Primitives.empty() && left.Shadows.empty() &&
                left.LitTriangles.empty() && left.Trails.empty() && left.DrawOrder.empty() &&
                left.Textures.empty());
}

// The frame's primitives drawn far to near (the draw order sorted by falling depth, ties in list order),
// each projected through its bone record's transform and filled with its first colour.
Support::FSoftwareRasteriser DrawFrame(const FBattleFrameLists& lists, const FGeometryState& geometry)
{
    Support::FSoftwareRasteriser raster(320, 240);
    raster.Clear(static_cast<std::uint16_t>(4 | 4 << 5 | 8 << 10));
    std::vector<FObjectDrawOrderEntry> order = lists.DrawOrder;
    std::stable_sort(order.begin(), order.end(),
                     [](const FObjectDrawOrderEntry& a, const FObjectDrawOrderEntry& b)
                     { return a.Depth > b.Depth; });
    const FVram vram;
    for (const FObjectDrawOrderEntry& entry : order)
    {
        if (entry.Kind != ObjectDrawKind::Primitive)
            continue;
        const FPrimitiveRef& ref = lists.Primitives[entry.Index];
        const FBoneDrawRecord& record = lists.BoneRecords[ref.BoneRecord];
        FGeometryState state = geometry;
        state.Transform = record.Transform;
        const FMdlPrimitive& primitive = record.Part->Primitives[ref.Primitive];
        std::array<Support::FRasterVertex, 4> v{};
        for (std::size_t k = 0; k < 4; ++k)
        {
            const FProjectedVertex p = ProjectToScreen(state, record.Part->Vertices[primitive.Indices[k]]);
            v[k] = {p.ScreenX, p.ScreenY, ref.Colours[k][0], ref.Colours[k][1], ref.Colours[k][2], 0, 0};
        }
        raster.DrawQuad(vram, {}, v);
    }
    return raster;
}

// The reviewed frame, seen from the front-right and above: a green floor (the stage's background bone,
// sorted behind everything) under two objects; on the left a tall blue body lit from the upper left front
// (its front bright, its top dimmer, its right side in shadow) with a small cream head floating above it
// (its hidden twin and the bone without part leave nothing); on the right a red box, its top darker than
// its front and right side.
TEST(ObjectDrawingTest, OneFrameMatchesItsReviewedPicture)
{
    FDrawingScene scene;
    FBattleObjects& objects = scene.Objects;
    scene.PlaceTwoObjects();
    FBuiltPart floor;
    // The floor's top, wound as a box's top face.
    AddQuad(floor, {{{-900, 0, -700}, {-900, 0, 700}, {900, 0, -700}, {900, 0, 700}}}, {60, 90, 50}, false,
            {});
    PlaceObject(objects, StageObjectSlot, {0, 0, 0}, {{0, {0, 0, 0}, 1, 0}}, {floor});
    objects.PointLights[0] = {{}, 2048, {0, -100, 0}, 0, 0, {}};
    objects.PointLights[1] = {{}, 1024, {-350, -700, -300}, -1, 0, {}};
    objects.BeginFrame(scene.Camera, true);
    objects.PlacePointLights();
    objects.DrawObject(0, scene.Camera, 1);
    objects.DrawObject(3, scene.Camera, 1);
    ASSERT_FALSE(objects.HasFault()) << *objects.Fault();
    ASSERT_EQ(objects.FrameLists.BoneRecords.size(), 4u);
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        DrawFrame(objects.FrameLists, scene.Geometry).ToRgba(),
        std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "object-drawing-frame.png", "object-drawing-frame",
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
