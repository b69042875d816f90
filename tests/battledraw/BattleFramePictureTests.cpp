// Whole battle frames painted by the test painter against reviewed pictures: the stage's horizon plane
// behind two battle objects, a strip of sprite copies on the ground and a battle model placed as a
// sprite's instance; and the picture halfway between two consecutive frames whose objects and instance
// moved, through the captured frames' blend.

#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battledraw/BattleScene.h"
#include "core/battledraw/SpriteObjectPackets.h"

#include "core/base/Bytes.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/StageLayers.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battledraw/BattleFramePainter.h"
#include "tests/support/battledraw/BattleModelObjectWriter.h"
#include "tests/support/battledraw/BattleObjectParts.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/HorizonPlaneBuilder.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint16_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// A 4-bit texture of `width` x `height` texels at (x, y) with its 16 colours at (clutX, clutY).
void UploadTexture(FVram& vram, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                   std::int16_t clutX, std::int16_t clutY, const std::array<std::uint16_t, 16>& colours,
                   std::uint8_t (*texel)(int u, int v))
{
    FVramImage palette;
    palette.X = clutX;
    palette.Y = clutY;
    palette.Width = 16;
    palette.Height = 1;
    palette.Units.assign(colours.begin(), colours.end());
    vram.UploadUntracked(palette);
    FVramImage texture;
    texture.X = x;
    texture.Y = y;
    texture.Width = static_cast<std::int16_t>(width / 4);
    texture.Height = height;
    for (int v = 0; v < height; ++v)
        for (int unit = 0; unit < width / 4; ++unit)
        {
            std::uint16_t units = 0;
            for (int k = 0; k < 4; ++k)
                units = static_cast<std::uint16_t>(units | (texel(4 * unit + k, v) << (4 * k)));
            texture.Units.push_back(units);
        }
    vram.UploadUntracked(texture);
}

// The plane's 32 x 32 texture at (320, 256), palette (0, 480): two blues in 16 x 16 squares crossed by a
// white diagonal. The strip's 32 x 16 texture at (384, 256), palette (16, 480): an orange chevron pointing
// right on transparent texels.
void UploadTextures(FVram& vram)
{
    UploadTexture(vram, 320, 256, 32, 32, 0, 480, {0, Rgb(10, 16, 28), Rgb(16, 22, 30), Rgb(30, 30, 31)},
                  [](int u, int v) -> std::uint8_t
                  { return u == v ? 3 : static_cast<std::uint8_t>(1 + (((u >> 4) ^ (v >> 4)) & 1)); });
    UploadTexture(vram, 384, 256, 32, 16, 16, 480, {0, Rgb(31, 18, 4), Rgb(20, 8, 2)},
                  [](int u, int v) -> std::uint8_t
                  {
                      const int d = v < 8 ? v : 15 - v; // 0 at the top and bottom rows, 7 in the middle
                      return u >= 4 + 2 * d && u < 12 + 2 * d ? (u < 6 + 2 * d ? 2 : 1) : 0;
                  });
}

// The far horizon plane of a sky blue over an olive floor.
FStageLayers PictureLayers()
{
    FStageLayers layers;
    layers.Plane = Support::MakeFarHorizonPlane(Support::BlueSkyOliveFloor);
    layers.PlanePresent = true;
    return layers;
}

// An object of one bone holding an unlit box (its relit packets keep the faces' shades) that stands on the
// ground at its root (placed by MoveObject).
void PlaceBox(FBattleObjects& objects, std::int32_t slot, const FShortVector& half,
              const std::array<std::uint8_t, 3>& colour)
{
    FBattleObject& object = objects.Slots[static_cast<std::size_t>(slot)].Make();
    BuildSkeleton(std::vector<std::uint32_t>{0xFFFF0000u}, object.Skeleton);
    object.Skeleton[1].Translation = {0, -half.Y, 0};
    Support::FBuiltPart box = Support::MakeBox(half, colour, false);
    auto lit = std::make_shared<std::vector<FModelLitPart>>(1);
    (*lit)[0].Bone = 1;
    (*lit)[0].Shading = box.Shading;
    (*lit)[0].TextureWords.resize(box.Shading.size());
    auto pack = std::make_shared<FGearModelPack>();
    pack->Parts.push_back(std::move(box.Part));
    object.Parts = pack;
    object.RelitParts = lit;
    object.ModelScale = 4096;
    object.Sequence.OwnNumber = static_cast<std::uint8_t>(slot);
    ComposeSkeletonMatrices(object.Skeleton, object.ModelScale);
}

void MoveObject(FBattleObjects& objects, std::int32_t slot, const FLongVector& root)
{
    FBattleObject& object = *objects.Slots[static_cast<std::size_t>(slot)];
    object.Skeleton[0].Translation = root;
    ComposeSkeletonMatrices(object.Skeleton, object.ModelScale);
}

// An octahedron crystal of flat triangles, each face wound to face outwards, its upper faces lighter.
FBytes WriteCrystal()
{
    Support::FModelObjectSpec spec;
    spec.EntryAt = 4;
    spec.Vertices = {{-90, 0, 0}, {90, 0, 0}, {0, -170, 0}, {0, 170, 0}, {0, 0, -90}, {0, 0, 90}};
    for (const int sx : {0, 1})
        for (const int sy : {2, 3})
            for (const int sz : {4, 5})
            {
                std::array<std::uint16_t, 3> v{static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy),
                                               static_cast<std::uint16_t>(sz)};
                // Front faces wind so that (b - a) x (c - a) points into the crystal.
                const FShortVector& a = spec.Vertices[v[0]];
                const FShortVector& b = spec.Vertices[v[1]];
                const FShortVector& c = spec.Vertices[v[2]];
                const std::array<int, 3> e1{b.X - a.X, b.Y - a.Y, b.Z - a.Z};
                const std::array<int, 3> e2{c.X - a.X, c.Y - a.Y, c.Z - a.Z};
                const std::array<int, 3> n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                           e1[0] * e2[1] - e1[1] * e2[0]};
                const std::array<int, 3> out{a.X + b.X + c.X, a.Y + b.Y + c.Y, a.Z + b.Z + c.Z};
                if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] > 0)
                    std::swap(v[1], v[2]);
                Support::FModelPacketSpec packet = Support::MakeModelPacket(0);
                packet.Mode = 0x20;
                packet.Vertices = {v[0], v[1], v[2], 0};
                const bool upper = sy == 2;
                const bool front = sz == 4;
                packet.Colours[0] = {static_cast<std::uint8_t>(upper ? 150 : 70),
                                     static_cast<std::uint8_t>(front ? 240 : 170),
                                     static_cast<std::uint8_t>(upper ? 230 : 160)};
                spec.Packets.push_back(packet);
            }
    return Support::WriteBattleModelObject(spec).Bytes;
}

// Two boxes of the battle objects (a tall blue one at the left, a red one at the right), a strip of
// chevrons lying on the ground in front of them and a crystal floating between them, painted over the
// horizon plane; the objects and the crystal can be moved between frames.
class FPictureFrame
{
  public:
    static constexpr FShortVector Eye{0, -650, -2200};
    static constexpr FShortVector Target{0, -350, 0};
    static constexpr std::uint32_t CrystalIdentity = 5;

    FPictureFrame()
    {
        UploadTextures(Vram);
        Geometry().ScreenOffsetX = 160 << 16;
        Geometry().ScreenOffsetY = 120 << 16;
        Geometry().ProjectionDistance = 300;
        Geometry().AverageZFactor3 = 0x155;
        Geometry().AverageZFactor4 = 0x100;
        View = LookAtTransform(Eye, Target, {0, 4096, 0});
        // The stage's track and trail pools.
        EXPECT_TRUE(WriteU16Le(Objects.Stage.Record.Bytes, 840, 16));
        EXPECT_TRUE(WriteU16Le(Objects.Stage.Record.Bytes, 842, 8));
        FBattleObjects& objects = Objects.Objects;
        objects.SetUpStage(Objects.Stage);
        objects.ShadowsOn = 0;
        PlaceBox(objects, 0, {110, 260, 90}, {90, 160, 230});
        PlaceBox(objects, 3, {150, 150, 150}, {230, 80, 60});

        // The strip's sprite: one 32 x 16 part, five times its size.
        Strip.Flags = 1;
        Strip.BuildFlags = 1u << SpriteBuildFlags::PartCountShift;
        Strip.ScaleX = Strip.ScaleY = 5 * 4096;
        Strip.ScaleZ = 4096;
        FSpritePart& part = Strip.Parts[0];
        part = {.X = -16, .Y = -8, .Width = 32, .Height = 16, .Texpage = 0x16};
        part.Clut = 480 << 6 | 1;
        part.Colour = 0x2C808080; // a textured quad under a neutral colour

        // The crystal's sprite: its model in a file of its own.
        CrystalFile.Bytes = WriteCrystal();
        Crystal.Model = &CrystalFile;
        Crystal.ModelPos = 4;
        Crystal.MadeGroupId = CrystalIdentity;

        Scene.Geometry = &Geometry();
        Scene.CameraView = &View;
        Scene.Frame = &Frame;
        Scene.DrawOrder = &Frame.DrawOrder;
    }

    FGeometryState& Geometry() { return Objects.Geometry; }

    // The frame `number` with the blue box at x = blueX, the red box at z = redZ and the crystal at
    // height crystalY, into Frame and Packets.
    void Build(std::uint32_t number, std::int32_t blueX, std::int32_t redZ, std::int32_t crystalY)
    {
        Frame.Reset();
        Frame.FrameNumber = number;
        Frame.View = View;
        Frame.Eye = Eye;
        Frame.Target = Target;
        Frame.ScreenX = 160;
        Frame.ScreenY = 120;
        Frame.ProjectionDistance = 300;
        PlaceStageBackdrops(Layers, Eye, Target, Geometry(), View, Table, Drawing, Frame.Backdrop);

        FBattleObjects& objects = Objects.Objects;
        MoveObject(objects, 0, {blueX, 0, 0});
        MoveObject(objects, 3, {380, 0, redZ});
        objects.BeginFrame(View, false);
        objects.DrawObject(0, View, 1);
        objects.DrawObject(3, View, 1);
        ASSERT_FALSE(objects.HasFault()) << *objects.Fault();
        objects.CollectTextureIdentities(Frame.ObjectLists);
        Frame.HasObjectLists = true;

        Packets.clear();
        FSpriteObjectPacker packer{&Geometry(), &View, &Packets};
        const FSpriteStripCommand strip{0, 0, 0, -1160 * 65536, -60 * 65536, -700 * 65536};
        ASSERT_TRUE(BuildSpriteObjectPacket(packer, Strip, strip));
        ASSERT_FALSE(Packets.empty());

        Crystal.X = 0;
        Crystal.Y = crystalY * 65536;
        Crystal.Z = 250 * 65536;
        FFixedTransform placed = MakeRotationMatrixXyz({0, 350, 0});
        placed.Translation = {0, crystalY, 250};
        Scene.Placements.clear();
        ASSERT_TRUE(PlaceBattleModelInstance(Scene, Crystal, placed, CrystalIdentity, false));
        ASSERT_FALSE(Frame.ModelPrimitives.empty());
    }

    FVram Vram;
    FFixedTransform View;
    FArctangentTable Table = Support::MakeTestArctangentTable();
    FStageLayers Layers = PictureLayers();
    FStageLayerDrawing Drawing;
    Support::FBattleObjectsFixture Objects;
    FSprite Strip;
    FSpriteFile CrystalFile;
    FSprite Crystal;
    FBattleScene Scene;
    FBattleRenderSnapshot Frame;
    std::vector<FSpriteObjectPacket> Packets;
};

void ExpectReviewed(const Support::FSoftwareRasteriser& picture, const std::string& name)
{
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        picture.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (name + ".png"), name,
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

constexpr std::uint16_t Background = Rgb(4, 4, 8);

// The reviewed frame: the sky-blue band at the top over the plane's tiles (blue squares crossed by white
// diagonals, receding toward the horizon), the haze glowing at the horizon and the olive floor band below
// it; on the floor the tall blue box at the left and the red box at the right, each showing its bright
// front, its darker top and, darker still, the side that faces the middle; the green-white crystal
// floating high between them, its upper faces lighter; and in front of them, across the whole picture near
// its bottom, the strip: a row of orange chevrons pointing right.
TEST(BattleFramePictureTest, AFrameMatchesItsReviewedPicture)
{
    auto frame = std::make_unique<FPictureFrame>();
    ASSERT_NO_FATAL_FAILURE(frame->Build(42, -420, 150, -750));
    ExpectReviewed(Support::PaintBattleFrame(frame->Frame, frame->Packets, frame->Vram, nullptr, Background),
                   "battle-frame");
}

// The reviewed blend: the picture halfway between frame 41 (the blue box at x = -700, the red box at
// z = 450, the crystal at height -600) and frame 42 (x = -300, z = 0, height -900): the blue box at
// x = -500, further left than in the frame above, the red box at z = 225, a little smaller, the crystal at
// the height of the frame above; the stage and the strip, which do not move, as in both frames. It matched
// the frame painted without a blend at those halfway places when it was reviewed.
TEST(BattleFramePictureTest, TheBlendHalfwayMatchesItsReviewedPicture)
{
    auto frame = std::make_unique<FPictureFrame>();
    FBattleCapturedFrame previous;
    FBattleCapturedFrame current;
    ASSERT_NO_FATAL_FAILURE(frame->Build(41, -700, 450, -600));
    frame->Frame.Capture(previous);
    ASSERT_NO_FATAL_FAILURE(frame->Build(42, -300, 0, -900));
    frame->Frame.Capture(current);
    FBattleFrameBlend blend;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scratch;
    current.Blend(&previous, 0.5f, blend, scratch);
    ASSERT_EQ(blend.Models.size(), current.Models.size());
    ExpectReviewed(Support::PaintBattleFrame(frame->Frame, frame->Packets, frame->Vram, &blend, Background),
                   "battle-frame-blend");
}

} // namespace
} // namespace Varnoth
