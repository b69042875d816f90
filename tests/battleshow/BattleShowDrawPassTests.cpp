// The show's draw pass: sprites by their stepper, draw style and mode (parts and shadows at their depth,
// prebuilt parts in screen space, the linked sprite's depth, lines, dots and models, and the faults of
// each), sprite groups with their byte-wide texture sums, the marker model kept at its size on the screen,
// the pop-ups, their panel and the digit bursts, one walk of the engine's list in its order with the fade,
// the stage tint and the show's tasks, and pictures of combatants, markers, the pop-up panel, a sprite
// drawn as its model and a shatter.

#include "core/battledraw/MarkerModel.h"
#include "core/battleshow/BattleShow.h"
#include "core/graphics/SpriteQuads.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battledraw/BattleFramePainter.h"
#include "tests/support/battledraw/BattleModelObjectWriter.h"
#include "tests/support/battleshow/GlyphSheet.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint32_t ShadowFlag = 1u << 2;
constexpr std::uint32_t ScreenSpace = 1u << 24;
constexpr std::uint32_t Farthest = 1u << 25;
constexpr std::uint32_t TransformChanged = 1u << 28;
constexpr std::uint32_t LinkedDepth = 1u << 29;

// A 15-bit texture page at video memory x 640 (page 10), rows 0-255.
constexpr std::uint16_t DirectPage = 10 | (2 << 7);
constexpr std::uint32_t PartColour = 0x2C808080;

constexpr std::uint16_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// A show whose camera stands 512 before the origin, projecting 1:1 at z 0 about the screen point
// (160, 120) with a projection distance of 512, its actors reset (their steppers made) and its scene
// hooked to its frame lists.
struct FPassRig
{
    FArctangentTable Table = Support::MakeTestArctangentTable();
    std::uint32_t Seed = 5;
    std::unique_ptr<FBattleShow> Show = std::make_unique<FBattleShow>(FBattleShowLinks{}, nullptr, nullptr);
    FBattleShowState& State = Show->State;
    FSpriteEngine& Engine = State.SpriteEngine;

    FPassRig()
    {
        State.SpriteActors.Reset();
        State.ArctangentTable = &Table;
        State.ShowTasks.Seed = &Seed;
        State.ShowTasks.ArctangentTable = &Table;
        State.Geometry.ScreenOffsetX = 160 << 16;
        State.Geometry.ScreenOffsetY = 120 << 16;
        State.Geometry.ProjectionDistance = 512;
        State.Geometry.AverageZFactor3 = 1366;
        State.Geometry.AverageZFactor4 = 1024;
        State.Camera.View = FFixedTransform::Identity();
        State.Camera.View.Translation = {0, 0, 512};
        State.Scene.Geometry = &State.Geometry;
        State.Scene.CameraView = &State.Camera.View;
        State.Scene.Frame = &State.Filling;
        State.Scene.DrawOrder = &State.DrawOrder;
    }

    // A sprite of the engine at a whole point, without a stepper, one 32 x 48 part standing on its point.
    FSprite& AddSprite(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        FSprite& sprite = *Engine.CreateSprite();
        sprite.X = x * 65536;
        sprite.Y = y * 65536;
        sprite.Z = z * 65536;
        sprite.ScaleX = sprite.ScaleY = sprite.ScaleZ = 4096;
        sprite.Scale = 4096;
        sprite.SetBuiltParts(1);
        FSpritePart& part = sprite.Parts[0];
        part.X = -16;
        part.Y = -48;
        part.Width = 32;
        part.Height = 48;
        part.Texpage = DirectPage;
        part.Colour = PartColour;
        sprite.Frame = 1;
        return sprite;
    }

    void Plain(FSprite& sprite) { State.SpriteActors.SetStepper(sprite, EActorStepperKind::Plain); }
};

FFixedTransform Translated(std::int32_t x, std::int32_t y, std::int32_t z)
{
    FFixedTransform t = FFixedTransform::Identity();
    t.Translation = {x, y, z};
    return t;
}

FFixedTransform Diagonal(std::int16_t a, std::int16_t b, std::int16_t c, FLongVector translation)
{
    FFixedTransform t;
    t.Matrix = {a, 0, 0, 0, b, 0, 0, 0, c};
    t.Translation = translation;
    return t;
}

// The engine part's quad as the pass records it.
FShowSpriteQuad PartQuad(const FFixedTransform& transform, std::array<FShortVector, 4> corners,
                         std::array<std::uint16_t, 4> uv, std::uint32_t colour, std::uint32_t group)
{
    return {transform, corners, uv[0], uv[1], uv[2], uv[3], DirectPage, 0, colour, group};
}

// --- Sprites -----------------------------------------------------------------------------------------------

TEST(BattleShowDrawPassTest, APlainSpriteDrawsItsPartsAndItsShadowAtItsDepth)
{
    FPassRig rig;
    FSprite& sprite = rig.AddSprite(10, -20, 88);
    rig.Plain(sprite);
    sprite.DepthOffset = 3;
    sprite.Flags = ShadowFlag | TransformChanged;
    // u 240 + 32 wraps to 16: texture coordinates are bytes.
    sprite.Parts[0].U = 240;
    sprite.Parts[0].V = 8;
    rig.Show->DrawScene();

    // View z 600: depth 3 + 600 / 16, kept in the sprite.
    EXPECT_EQ(sprite.Depth, 40);
    EXPECT_EQ(sprite.Flags & TransformChanged, 0u);
    const std::uint32_t id = SpriteIdentity(sprite);
    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 2u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{id, 0, {10, -20, 88}}));
    EXPECT_EQ(frame.Groups[1], (FShowDrawGroup{0x20000000 | id, 1, {10, -20, 88}}));
    ASSERT_EQ(frame.SpriteQuads.size(), 2u);
    // The part faces the screen at the sprite's place in view space.
    EXPECT_EQ(frame.SpriteQuads[0],
              PartQuad(Translated(10, -20, 600), {{{-16, -48, 0}, {16, -48, 0}, {-16, 0, 0}, {16, 0, 0}}},
                       {240, 16, 8, 56}, PartColour, 0));
    // The shadow lies flat at the sprite's floor (0), half as deep as the part is high, black.
    EXPECT_EQ(frame.SpriteQuads[1], PartQuad(Diagonal(4096, 2048, 0, {10, 0, 600}),
                                             {{{-16, 0, -48}, {16, 0, -48}, {-16, 0, 0}, {16, 0, 0}}},
                                             {240, 16, 8, 56}, 0x2C000000, 1));
    EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{0, 0, 40}, {0, 1, 40}}));
    EXPECT_EQ(rig.State.FaultCode, 0);
}

TEST(BattleShowDrawPassTest, APlainSpriteIsDrawnAtDepthsOneTo4095AndNotWhileFrozen)
{
    struct FCase
    {
        std::int16_t Offset;
        std::uint8_t Freeze;
        std::optional<std::uint32_t> Drawn;
    };
    // The sprite's view z is 600: 37 before the offset.
    for (const FCase c : {FCase{-37, 0, std::nullopt}, FCase{-36, 0, 1u}, FCase{4058, 0, 4095u},
                          FCase{4059, 0, std::nullopt}, FCase{3, 1, std::nullopt}})
    {
        FPassRig rig;
        FSprite& sprite = rig.AddSprite(10, -20, 88);
        rig.Plain(sprite);
        sprite.DepthOffset = c.Offset;
        sprite.Depth = 9;
        rig.State.SpriteActors.Freeze = c.Freeze;
        rig.Show->DrawScene();
        const std::string name = "offset " + std::to_string(c.Offset) + " freeze " + std::to_string(c.Freeze);
        if (c.Drawn)
        {
            ASSERT_EQ(rig.State.DrawOrder.size(), 1u) << name;
            EXPECT_EQ(rig.State.DrawOrder[0].Depth, *c.Drawn) << name;
        }
        else
        {
            EXPECT_TRUE(rig.State.DrawOrder.empty()) << name;
            EXPECT_TRUE(rig.State.Filling.Groups.empty()) << name;
        }
        // A frozen plain sprite keeps the depth it had.
        EXPECT_EQ(sprite.Depth, c.Freeze != 0 ? 9 : static_cast<std::uint16_t>(37 + c.Offset)) << name;
    }
}

TEST(BattleShowDrawPassTest, APartDrawnByItsGroupIsNeverNearerThanDepthZero)
{
    // Drawn by group, a part of anchor group g lies at the depth less g: at depth 2, group 1 is at 1, group 3
    // would be at -1 and is drawn at 0 (the nearest) instead.
    FPassRig rig;
    FSprite& sprite = rig.AddSprite(0, 0, 0);
    rig.Plain(sprite);
    sprite.Flags = SpriteFlags::DepthByGroup;
    sprite.DepthOffset = -30; // 32 - 30
    sprite.SetBuiltParts(2);
    sprite.Parts[1] = sprite.Parts[0];
    sprite.Parts[0].PartFlags = 1;
    sprite.Parts[1].PartFlags = 3;
    rig.Show->DrawScene();
    EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{0, 0, 1}, {0, 1, 0}}));
}

TEST(BattleShowDrawPassTest, PrebuiltPartsNeedADepthOffsetFromOneTo4095)
{
    struct FCase
    {
        std::uint32_t Flags;
        std::int16_t Offset;
        std::optional<std::uint32_t> Drawn;
    };
    for (const FCase c : {FCase{ScreenSpace, 0, std::nullopt}, FCase{ScreenSpace, 1, 1u},
                          FCase{ScreenSpace, 4095, 4095u}, FCase{ScreenSpace, 4096, std::nullopt},
                          FCase{ScreenSpace, -5, std::nullopt}, FCase{ScreenSpace | Farthest, 0, 4095u}})
    {
        FPassRig rig;
        FSprite& sprite = rig.AddSprite(3, 4, 512);
        sprite.Flags = c.Flags | TransformChanged;
        sprite.DepthOffset = c.Offset;
        rig.Show->DrawScene();
        const std::string name = "flags " + std::to_string(c.Flags) + " offset " + std::to_string(c.Offset);
        EXPECT_EQ(sprite.Flags & TransformChanged, 0u) << name;
        // The kept depth is the projected one (view z 1,024) all the same.
        EXPECT_EQ(sprite.Depth, static_cast<std::uint16_t>(64 + c.Offset)) << name;
        if (!c.Drawn)
        {
            EXPECT_TRUE(rig.State.Filling.Groups.empty()) << name;
            EXPECT_TRUE(rig.State.DrawOrder.empty()) << name;
            continue;
        }
        // The parts stand under the sprite's own transform: its point is in screen space already.
        ASSERT_EQ(rig.State.Filling.SpriteQuads.size(), 1u) << name;
        EXPECT_EQ(rig.State.Filling.SpriteQuads[0],
                  PartQuad(Translated(3, 4, 512), {{{-16, -48, 0}, {16, -48, 0}, {-16, 0, 0}, {16, 0, 0}}},
                           {0, 32, 0, 48}, PartColour, 0))
            << name;
        EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{0, 0, *c.Drawn}})) << name;
    }
}

TEST(BattleShowDrawPassTest, OnlyModesZeroFiveSixAndFourteenDrawParts)
{
    struct FCase
    {
        std::uint32_t Mode;
        std::uint8_t Freeze;
        std::uint32_t ReleaseFlags;
        bool Drawn;
    };
    // The freeze hides a sprite whose next-animation flag 0x100 is set, and only that one.
    for (const FCase c : {FCase{0, 0, 0, true}, FCase{5, 0, 0, true}, FCase{6, 0, 0, true},
                          FCase{14, 0, 0, true}, FCase{1, 0, 0, false}, FCase{3, 0, 0, false},
                          FCase{4, 0, 0, false}, FCase{10, 0, 0, false}, FCase{13, 0, 0, false},
                          FCase{0, 1, 0x100, false}, FCase{0, 1, 0xFF, true}, FCase{0, 0, 0x100, true}})
    {
        FPassRig rig;
        FSprite& sprite = rig.AddSprite(0, 0, 0);
        sprite.SetKind(c.Mode);
        sprite.ReleaseFlags = c.ReleaseFlags;
        rig.State.SpriteActors.Freeze = c.Freeze;
        rig.Show->DrawScene();
        EXPECT_EQ(rig.State.Filling.SpriteQuads.size(), c.Drawn ? 1u : 0u)
            << "mode " << c.Mode << " freeze " << int{c.Freeze};
        EXPECT_EQ(rig.State.FaultCode, 0);
    }
}

TEST(BattleShowDrawPassTest, TheLinkedSpritesDepthServesWithDrawFlag29)
{
    struct FCase
    {
        bool Linked;
        std::uint16_t LinkedDepth;
        std::optional<std::uint32_t> Drawn;
        std::uint8_t Fault;
    };
    for (const FCase c :
         {FCase{true, 777, 777u, 0}, FCase{true, 4095, 4095u, 0}, FCase{true, 4096, std::nullopt, 0},
          FCase{true, 0, std::nullopt, 0}, FCase{false, 0, std::nullopt, ShowFault::NoActor}})
    {
        FPassRig rig;
        FSprite linked;
        linked.Depth = c.LinkedDepth;
        FSprite& sprite = rig.AddSprite(0, 0, 0);
        sprite.Flags = LinkedDepth;
        if (c.Linked)
            sprite.Parent = linked.Handle();
        rig.Show->DrawScene();
        const std::string name = "linked depth " + std::to_string(c.LinkedDepth);
        EXPECT_EQ(rig.State.FaultCode, c.Fault) << name;
        if (c.Drawn)
            EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{0, 0, *c.Drawn}})) << name;
        else
            EXPECT_TRUE(rig.State.DrawOrder.empty()) << name;
        // Its own depth is still kept.
        EXPECT_EQ(sprite.Depth, 32) << name;
    }
}

TEST(BattleShowDrawPassTest, ModesTwoAndSevenWithAPartAnimationAreFault11)
{
    for (const std::uint32_t mode : {2u, 7u})
    {
        for (const bool animated : {false, true})
        {
            FPassRig rig;
            FSpriteFile file;
            FSprite& sprite = rig.AddSprite(0, 0, 0);
            sprite.SetKind(mode);
            sprite.Flags = TransformChanged;
            if (animated)
                sprite.Model = &file;
            rig.Show->DrawScene();
            EXPECT_EQ(rig.State.FaultCode, animated ? ShowFault::SpriteModel : 0) << "mode " << mode;
            EXPECT_EQ(sprite.Flags & TransformChanged, 0u) << "mode " << mode;
            EXPECT_TRUE(rig.State.Filling.Groups.empty()) << "mode " << mode;
            EXPECT_TRUE(rig.State.DrawOrder.empty()) << "mode " << mode;
        }
    }
}

TEST(BattleShowDrawPassTest, ModesEightAndNineAreDotsAndSquaresWithoutAFrame)
{
    struct FCase
    {
        std::uint32_t Mode;
        std::uint16_t Frame;
        std::optional<FShowDotRecord> Dot;
    };
    const std::uint32_t colour = 0x62102030;
    for (const FCase c : {FCase{8, 0, FShowDotRecord{{5, 6, 88}, 0, 1, colour, 2, 0}},
                          FCase{9, 0, FShowDotRecord{{5, 6, 88}, 7, 0, colour, 2, 0}},
                          FCase{8, 3, std::nullopt}, FCase{9, 1, std::nullopt}})
    {
        FPassRig rig;
        FSprite& sprite = rig.AddSprite(5, 6, 88);
        sprite.SetKind(c.Mode);
        sprite.Frame = c.Frame;
        sprite.Size = 7;
        sprite.Red = 0x30, sprite.Green = 0x20, sprite.Blue = 0x10, sprite.PrimitiveCode = 0x62;
        sprite.Flags = 2u << 5;
        rig.Show->DrawScene();
        const std::string name = "mode " + std::to_string(c.Mode) + " frame " + std::to_string(c.Frame);
        if (!c.Dot)
        {
            EXPECT_TRUE(rig.State.Filling.Dots.empty()) << name;
            EXPECT_TRUE(rig.State.DrawOrder.empty()) << name;
            continue;
        }
        ASSERT_EQ(rig.State.Filling.Dots.size(), 1u) << name;
        EXPECT_EQ(rig.State.Filling.Dots[0], *c.Dot) << name;
        // The depth is the view z (600) / 16, kept.
        EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{6, 0, 37}})) << name;
        EXPECT_EQ(sprite.Depth, 37) << name;
        EXPECT_TRUE(rig.State.Filling.SpriteQuads.empty()) << name;
    }
}

TEST(BattleShowDrawPassTest, LineStylesDrawAStreakAlongTheSpeedOrALineToTheLinkedSprite)
{
    // A streak in screen space: no view, its end its speed >> (offset shift 4 + 8) behind it.
    {
        FPassRig rig;
        FSprite& sprite = rig.AddSprite(30, 40, 512);
        sprite.DrawStyle = 1;
        sprite.Flags = ScreenSpace;
        sprite.Frame = 0;
        sprite.SpeedX = 0x30000;
        sprite.SpeedY = -0x20000;
        sprite.SpeedZ = 0x10000;
        sprite.BuildFlags = 4u << 8;
        sprite.Red = 200, sprite.PrimitiveCode = 0x40;
        rig.Show->DrawScene();
        ASSERT_EQ(rig.State.Filling.Lines.size(), 1u);
        EXPECT_EQ(rig.State.Filling.Lines[0],
                  (FShowLineRecord{
                      FFixedTransform::Identity(), {30, 40, 512}, {-18, 72, 496}, 0x400000C8, 255, 0}));
        EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{7, 0, 32}}));
        EXPECT_EQ(sprite.Depth, 32);
        EXPECT_TRUE(rig.State.Filling.SpriteQuads.empty());
    }
    // A line to the linked sprite under the camera's view.
    {
        FPassRig rig;
        FSprite linked;
        linked.X = 100 * 65536;
        linked.Z = -7 * 65536;
        FSprite& sprite = rig.AddSprite(5, 6, 88);
        sprite.DrawStyle = 2;
        sprite.Frame = 0;
        sprite.Parent = linked.Handle();
        rig.Show->DrawScene();
        ASSERT_EQ(rig.State.Filling.Lines.size(), 1u);
        EXPECT_EQ(rig.State.Filling.Lines[0],
                  (FShowLineRecord{rig.State.Camera.View, {5, 6, 88}, {100, 0, -7}, 0, 255, 0}));
        EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{7, 0, 37}}));
    }
    // Without the linked sprite: fault 7 and no line; with a frame: nothing.
    for (const std::uint16_t frame : {0, 1})
    {
        FPassRig rig;
        FSprite& sprite = rig.AddSprite(5, 6, 88);
        sprite.DrawStyle = 2;
        sprite.Frame = frame;
        rig.Show->DrawScene();
        EXPECT_EQ(rig.State.FaultCode, frame == 0 ? ShowFault::NoActor : 0) << "frame " << frame;
        EXPECT_TRUE(rig.State.Filling.Lines.empty()) << "frame " << frame;
        EXPECT_TRUE(rig.State.Filling.Groups.empty()) << "frame " << frame;
    }
}

// A model of one gouraud triangle facing the camera.
Support::FModelObjectSpec TriangleModel()
{
    Support::FModelObjectSpec spec;
    spec.EntryAt = 8;
    spec.Vertices = {{0, -60, 0}, {60, 40, 0}, {-60, 40, 0}};
    Support::FModelPacketSpec packet = Support::MakeModelPacket(16);
    packet.Mode |= 0x20;
    packet.Vertices = {0, 1, 2};
    packet.Colours = {{{250, 200, 40}, {40, 220, 250}, {230, 60, 200}, {}}};
    spec.Packets = {packet};
    return spec;
}

TEST(BattleShowDrawPassTest, DrawStyleThreeAndModeFifteenDrawTheSpritesModel)
{
    // The camera turned a quarter about y: the sprite at (4, 5, 6) stands at (6, 5, 508) in its space.
    FFixedTransform turned;
    turned.Matrix = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
    turned.Translation = {6, 5, 508};
    struct FCase
    {
        std::uint8_t Style;
        std::uint32_t Mode;
        FFixedTransform Placed;
    };
    // Style 3 places the model fixed to the screen (unturned); mode 15 in the world under the view.
    for (const FCase& c : {FCase{3, 0, Translated(6, 5, 508)}, FCase{0, 15, turned}})
    {
        FPassRig rig;
        rig.State.Camera.View = MakeRotationY(1024);
        rig.State.Camera.View.Translation = {0, 0, 512};
        FSpriteFile file;
        file.Bytes = Support::WriteBattleModelObject(TriangleModel()).Bytes;
        FSprite& sprite = rig.AddSprite(4, 5, 6);
        sprite.DrawStyle = c.Style;
        sprite.SetKind(c.Mode);
        sprite.Model = &file;
        sprite.ModelPos = 8;
        sprite.Flags = TransformChanged;
        rig.Show->DrawScene();
        const std::string name = "style " + std::to_string(c.Style);
        EXPECT_EQ(rig.State.FaultCode, 0) << name;
        EXPECT_EQ(sprite.Flags & TransformChanged, 0u) << name;
        ASSERT_EQ(rig.State.Filling.Groups.size(), 1u) << name;
        EXPECT_EQ(rig.State.Filling.Groups[0], (FShowDrawGroup{SpriteIdentity(sprite), 9, {4, 5, 6}}))
            << name;
        EXPECT_TRUE(rig.State.Filling.SpriteQuads.empty()) << name;
        ASSERT_EQ(rig.State.Filling.ModelTransforms.size(), 1u) << name;
        EXPECT_EQ(rig.State.Filling.ModelTransforms[0].Transform, c.Placed) << name;
    }
}

TEST(BattleShowDrawPassTest, ASlotFollowerTakesItsObjectsSizeAndIsNotDrawn)
{
    FPassRig rig;
    FSprite& sprite = rig.AddSprite(10, -20, 88);
    rig.State.SpriteActors.SetStepper(sprite, EActorStepperKind::SlotFollower);
    sprite.Size = 50;
    sprite.HalfSize = 25;
    sprite.DepthOffset = 3;
    rig.Show->DrawScene();
    // No object stands in its slot: size 0.
    EXPECT_EQ(sprite.Size, 0);
    EXPECT_EQ(sprite.HalfSize, 0);
    EXPECT_EQ(sprite.Depth, 40);
    EXPECT_TRUE(rig.State.Filling.Groups.empty());
    EXPECT_TRUE(rig.State.DrawOrder.empty());

    // The camera, orbit and show-managed steppers draw nothing and keep no depth.
    for (const EActorStepperKind kind :
         {EActorStepperKind::Camera, EActorStepperKind::Orbit, EActorStepperKind::ShowManaged})
    {
        FPassRig other;
        FSprite& stepped = other.AddSprite(10, -20, 88);
        other.State.SpriteActors.SetStepper(stepped, kind);
        stepped.Depth = 9;
        other.Show->DrawScene();
        EXPECT_EQ(stepped.Depth, 9);
        EXPECT_TRUE(other.State.Filling.Groups.empty());
    }
}

// --- Sprite groups
// ---------------------------------------------------------------------------------------------

TEST(BattleShowDrawPassTest, ASpriteGroupsTextureSumsWrapAt256)
{
    FPassRig rig;
    const FFixedTransform transform = Translated(1, 2, 3);
    const std::vector<FSheetSprite> parts = {{-5, 7, 250, 3, 10, 20, 0x1234, 0x5678},
                                             {32760, 0, 0, 250, 255, 10, 0x0101, 0x0202}};
    rig.Show->AddSpriteGroup(0x40000123, 2, {9, 8, 7}, transform, parts, 0x2D102030);
    rig.Show->AddSpriteGroup(0x40000124, 2, {}, transform, {}, 0x2D102030); // no parts: no group

    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 1u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{0x40000123, 2, {9, 8, 7}}));
    ASSERT_EQ(frame.SpriteQuads.size(), 2u);
    EXPECT_EQ(frame.SpriteQuads[0], (FShowSpriteQuad{transform,
                                                     {{{-5, 7, 0}, {5, 7, 0}, {-5, 27, 0}, {5, 27, 0}}},
                                                     250,
                                                     4,
                                                     3,
                                                     23,
                                                     0x1234,
                                                     0x5678,
                                                     0x2D102030,
                                                     0}));
    // The corners wrap in 16 bits, the texture in 8.
    EXPECT_EQ(frame.SpriteQuads[1],
              (FShowSpriteQuad{transform,
                               {{{32760, 0, 0}, {-32521, 0, 0}, {32760, 10, 0}, {-32521, 10, 0}}},
                               0,
                               255,
                               250,
                               4,
                               0x0101,
                               0x0202,
                               0x2D102030,
                               0}));
    EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{0, 0, 0}, {0, 1, 0}}));
}

TEST(BattleShowDrawPassTest, APopupTransformTurnsScalesAndLiftsBy512)
{
    FFixedTransform expected;
    // A quarter turn about z, its columns scaled by 1, 2 and 1/2.
    expected.Matrix = {0, -8192, 0, 4096, 0, 0, 0, 0, 2048};
    expected.Translation = {5, -6, 519};
    EXPECT_EQ(FBattleShow::PopupTransform({0, 0, 1024}, {5, -6, 7}, {4096, 8192, 2048}), expected);
    EXPECT_EQ(FBattleShow::PopupTransform({}, {0, -100, 512}, {8192, 8192, 8192}),
              Diagonal(8192, 8192, 8192, {0, -100, 1024}));
}

// --- Markers
// -----------------------------------------------------------------------------------------------------

constexpr std::uint8_t GouraudTriangle = 0x30;

// A flat triangle facing the camera, the same turned away, one reaching off the screen at scale 1/2 and one
// naming a vertex past the model's.
FMarkerModel FlatMarkerModel()
{
    FMarkerModel model;
    model.Vertices = {{-40, -40, 0}, {40, -40, 0}, {0, 40, 0}, {4000, -40, 0}};
    const std::array<std::array<std::uint8_t, 3>, 3> colours = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}};
    model.Triangles = {{{0, 1, 2}, colours, GouraudTriangle},
                       {{0, 2, 1}, colours, GouraudTriangle},
                       {{0, 3, 2}, colours, GouraudTriangle},
                       {{0, 1, 4}, colours, GouraudTriangle}};
    return model;
}

FTargetMarker& ActiveMarker(FPassRig& rig, std::size_t index, std::int32_t x, std::int32_t y, std::int32_t z)
{
    FTargetMarker& marker = rig.State.Markers.Markers[index];
    marker.Active = 1;
    marker.Serial = 0x55 + static_cast<std::uint32_t>(index);
    marker.X = x;
    marker.Y = y;
    marker.Z = z;
    rig.Engine.AddTask(marker, nullptr);
    return marker;
}

TEST(BattleShowDrawPassTest, AMarkerStraightAheadAtTheProjectionDistanceIsHalfSize)
{
    FPassRig rig;
    const FMarkerModel model = FlatMarkerModel();
    rig.State.MarkerModel = &model;
    const FTargetMarker& marker = ActiveMarker(rig, 2, 0, 0, 0);
    rig.Show->DrawScene();

    EXPECT_EQ(rig.State.FaultCode, 0);
    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 1u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{0x70000057, 5, {0, 0, 0}}));
    // Only the triangle facing the screen is drawn: the turned one winds the other way, the wide one leaves
    // the screen's range and the last names no vertex.
    ASSERT_EQ(frame.Triangles.size(), 1u);
    const FFixedTransform half = Diagonal(2048, 2048, 2048, {0, 0, 512});
    EXPECT_EQ(frame.Triangles[0],
              (FShowTriangle{
                  half, {{{-40, -40, 0}, {40, -40, 0}, {0, 40, 0}}}, 0x311E140A, {0x3C3228, 0x5A5046}, 0}));
    EXPECT_EQ(rig.State.Geometry.Transform, half);
    // Depth: the average view z (512) / 4.
    EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{1, 0, 128}}));
    EXPECT_EQ(marker.Serial, 0x57u);
}

TEST(BattleShowDrawPassTest, AMarkersScaleKeepsItsSizeOnTheScreen)
{
    struct FCase
    {
        std::int32_t Z;
        std::int16_t Scale;
        std::uint32_t Depth;
    };
    // Scale (2^24 / (distance x 4,096 / view z)) / 2. At view z 0 the quotient is left undivided; the
    // nearest depth is 5.
    for (const FCase c : {FCase{0, 2048, 128}, FCase{512, 4096, 256}, FCase{-256, 1024, 64},
                          FCase{-500, 48, 5}, FCase{-512, 4, 5}})
    {
        FPassRig rig;
        FMarkerModel model;
        model.Vertices = {{-400, -400, 0}, {400, -400, 0}, {0, 400, 0}};
        model.Triangles = {{{0, 1, 2}, {}, GouraudTriangle}};
        rig.State.MarkerModel = &model;
        ActiveMarker(rig, 0, 0, 0, c.Z);
        rig.Show->DrawScene();
        const std::string name = "z " + std::to_string(c.Z);
        EXPECT_EQ(rig.State.Geometry.Transform, Diagonal(c.Scale, c.Scale, c.Scale, {0, 0, 512 + c.Z}))
            << name;
        if (c.Z == -512)
            continue; // on the eye's plane: what is drawn there is the projection's
        ASSERT_EQ(rig.State.DrawOrder.size(), 1u) << name;
        EXPECT_EQ(rig.State.DrawOrder[0].Depth, c.Depth) << name;
    }
}

TEST(BattleShowDrawPassTest, AMarkerWithoutAModelIsFault2AndAScaleOfZeroFault10)
{
    {
        FPassRig rig;
        ActiveMarker(rig, 0, 0, 0, 0);
        rig.Show->DrawScene();
        EXPECT_EQ(rig.State.FaultCode, ShowFault::MissingFile);
        EXPECT_TRUE(rig.State.Filling.Groups.empty());
    }
    {
        FPassRig rig;
        const FMarkerModel model = FlatMarkerModel();
        rig.State.MarkerModel = &model;
        rig.State.Geometry.ProjectionDistance = 0;
        ActiveMarker(rig, 0, 0, 0, 0);
        rig.Show->DrawScene();
        EXPECT_EQ(rig.State.FaultCode, ShowFault::MarkerScale);
        EXPECT_TRUE(rig.State.Filling.Groups.empty());
        EXPECT_TRUE(rig.State.DrawOrder.empty());
    }
    // A marker that is not active is no marker of the draw pass.
    {
        FPassRig rig;
        ActiveMarker(rig, 0, 0, 0, 0).Active = 0;
        rig.Show->DrawScene();
        EXPECT_EQ(rig.State.FaultCode, 0);
    }
}

// --- Pop-ups, panel and digit bursts
// ---------------------------------------------------------------------------

void PutU16(FBytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

struct FSheetPart
{
    std::uint16_t TextureX = 0;
    std::uint16_t TextureY = 0;
    std::uint8_t Width = 0;
    std::uint8_t Height = 0;
    std::int16_t OffsetX = 0;
    std::int16_t OffsetY = 0;
};

// A HUD sheet of 130 frames, all empty but frame 129, whose 15-bit parts lie in page 10.
FBattleHudSheet PanelSheet(const std::vector<FSheetPart>& parts)
{
    constexpr std::uint16_t frames = 130;
    FBytes bytes(4 + 2 * std::size_t{frames}, 0);
    PutU16(bytes, 0, frames);
    const std::size_t empty = bytes.size();
    bytes.resize(empty + 4, 0);
    for (std::size_t k = 0; k < frames; ++k)
        PutU16(bytes, 4 + 2 * k, static_cast<std::uint16_t>(empty));
    const std::size_t at = bytes.size();
    PutU16(bytes, 4 + 2 * 129, static_cast<std::uint16_t>(at));
    bytes.resize(at + 4 + 28 * parts.size(), 0);
    PutU16(bytes, at, static_cast<std::uint16_t>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const std::size_t p = at + 4 + 28 * i;
        PutU16(bytes, p + 0, parts[i].TextureX);
        PutU16(bytes, p + 2, parts[i].TextureY);
        bytes[p + 4] = parts[i].Width;
        bytes[p + 6] = parts[i].Height;
        PutU16(bytes, p + 8, static_cast<std::uint16_t>(parts[i].OffsetX));
        PutU16(bytes, p + 10, static_cast<std::uint16_t>(parts[i].OffsetY));
        PutU16(bytes, p + 16, 2);   // 15-bit texels
        PutU16(bytes, p + 22, 640); // the area's x
    }
    TResult<FBattleHudSheet> sheet = ParseHudSheet(std::move(bytes));
    return sheet ? std::move(*sheet) : FBattleHudSheet{};
}

TEST(BattleShowDrawPassTest, ThePanelsFrameGoesUnderItsTotalInScreenCoordinates)
{
    FPassRig rig;
    const FBattleHudSheet sheet = PanelSheet({{64, 48, 40, 24, -24, 16}, {104, 48, 40, 24, 16, 16}});
    rig.State.HudSheet = &sheet;
    FNumberPanelTask& panel = rig.State.Popups.Panel;
    panel.X = 144;
    panel.Y = 42;
    panel.Angles = {0, 0, 0};
    panel.Colour = {100, 110, 120, 0x2C};
    panel.Parts = {{-4, -6, 152, 0, 8, 12, DirectPage, 0}};
    rig.Engine.AddTask(panel, nullptr);
    rig.Show->DrawScene();

    EXPECT_EQ(rig.State.FaultCode, 0);
    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 2u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{0x68000000, 4, {0, 0, 0}}));
    EXPECT_EQ(frame.Groups[1], (FShowDrawGroup{0x60000000, 4, {0, 0, 0}}));
    ASSERT_EQ(frame.SpriteQuads.size(), 3u);
    // The frame's parts at the panel's point, their page's blend bits (5-6) cleared, seen 1:1 on the screen.
    const FFixedTransform screen = Translated(-160, -120, 512);
    EXPECT_EQ(frame.SpriteQuads[0],
              (FShowSpriteQuad{screen,
                               {{{120, 58, 0}, {160, 58, 0}, {120, 82, 0}, {160, 82, 0}}},
                               64,
                               104,
                               48,
                               72,
                               DirectPage,
                               0,
                               0x2D808080,
                               0}));
    EXPECT_EQ(frame.SpriteQuads[1].Corners[0], (FShortVector{160, 58, 0}));
    EXPECT_EQ(frame.SpriteQuads[1].Texpage, DirectPage);
    // The total doubled at 512 behind the screen's distance: drawn about (160, 70).
    EXPECT_EQ(frame.SpriteQuads[2], (FShowSpriteQuad{Diagonal(8192, 8192, 8192, {0, -100, 1024}),
                                                     {{{-4, -6, 0}, {4, -6, 0}, {-4, 6, 0}, {4, 6, 0}}},
                                                     152,
                                                     160,
                                                     0,
                                                     12,
                                                     DirectPage,
                                                     0,
                                                     0x2C786E64,
                                                     1}));
    EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}));
}

TEST(BattleShowDrawPassTest, AnEmptyPanelFrameIsFault2)
{
    // The glyph sheet's frame 129 holds no part; without a sheet there is no frame at all.
    const FBattleHudSheet glyphs = Support::MakeGlyphSheet(160);
    for (const FBattleHudSheet* sheet : {&glyphs, static_cast<const FBattleHudSheet*>(nullptr)})
    {
        FPassRig rig;
        rig.State.HudSheet = sheet;
        rig.State.Popups.Panel.Parts = {{0, 0, 152, 0, 8, 12, DirectPage, 0}};
        rig.Engine.AddTask(rig.State.Popups.Panel, nullptr);
        rig.Show->DrawScene();
        EXPECT_EQ(rig.State.FaultCode, ShowFault::MissingFile);
        EXPECT_TRUE(rig.State.Filling.Groups.empty());
        EXPECT_TRUE(rig.State.DrawOrder.empty());
    }
}

TEST(BattleShowDrawPassTest, ADigitBurstIsSixCopiesEachTurnedAndShrunk)
{
    FPassRig rig;
    FNumberDigitTask& task = rig.State.Popups.DigitTasks[3];
    task.Active = 1;
    task.Serial = 0x123;
    task.Angles = {0, 0, 40};
    task.Scales = {9000, 8192, 7000};
    task.Colour = {1, 2, 3, 0x2E};
    task.Parts = {{0, 0, 152, 0, 7, 11, DirectPage, 0}};
    rig.Engine.AddTask(task, nullptr);
    rig.Show->DrawScene();

    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 6u);
    ASSERT_EQ(frame.SpriteQuads.size(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        const auto k = static_cast<std::int32_t>(i);
        EXPECT_EQ(frame.Groups[i], (FShowDrawGroup{0x50000918 + i, 3, {0, 0, 0}})) << i;
        EXPECT_EQ(frame.SpriteQuads[i].Transform,
                  FBattleShow::PopupTransform({0, 0, static_cast<std::int16_t>(40 - 5 * k)}, {0, -100, 512},
                                              {9000 - 816 * k, 8192 - 816 * k, 7000 - 816 * k}))
            << i;
        EXPECT_EQ(frame.SpriteQuads[i].Colour, 0x2E030201u) << i;
        EXPECT_EQ(frame.SpriteQuads[i].Group, i) << i;
    }
    // The task itself is left as it was.
    EXPECT_EQ(task.Angles, (std::array<std::int16_t, 3>{0, 0, 40}));
    EXPECT_EQ(task.Scales, (std::array<std::int32_t, 3>{9000, 8192, 7000}));
}

TEST(BattleShowDrawPassTest, APopupFacesTheScreenWhereItsPointProjects)
{
    FPassRig rig;
    FNumberPopup& popup = rig.State.Popups.Popups[5];
    popup.Active = 1;
    popup.Serial = 0xABCDEF;
    popup.X = 40 * 65536 + 0x8000;
    popup.Y = -20 * 65536;
    popup.Z = 0;
    popup.Angles = {0, 0, 0};
    popup.Parts = {{-4, -6, 152, 0, 8, 12, DirectPage, 0}};
    rig.Engine.AddTask(popup, nullptr);
    rig.Show->DrawScene();

    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 1u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{0x40ABCDEF, 2, {40, -20, 0}}));
    ASSERT_EQ(frame.SpriteQuads.size(), 1u);
    // Projected at (200, 100): twice its distance from the screen's centre.
    EXPECT_EQ(frame.SpriteQuads[0].Transform, Diagonal(8192, 8192, 8192, {80, -40, 1024}));
    EXPECT_EQ(frame.SpriteQuads[0].Colour, 0x2D808080u);
}

// --- The walk
// ------------------------------------------------------------------------------------------------

// A task the draw pass does not know.
class FOtherTask final : public ISpriteTask
{
  public:
    void Tick() override {}
    void Release() override {}
};

TEST(BattleShowDrawPassTest, TheEnginesListIsWalkedOnceInItsOrder)
{
    FPassRig rig;
    FBattleShowState& state = rig.State;
    const FMarkerModel model = FlatMarkerModel();
    state.MarkerModel = &model;
    FOtherTask other;

    // New entries go to the front of the list: the walk meets them last added first.
    FSprite& last = rig.AddSprite(-30, 0, 0);
    FNumberDigitTask& digits = state.Popups.DigitTasks[0];
    digits.Serial = 2;
    digits.Parts = {{0, 0, 152, 0, 8, 12, DirectPage, 0}};
    rig.Engine.AddTask(digits, nullptr);
    FNumberPopup& popup = state.Popups.Popups[0];
    popup.Serial = 3;
    popup.Parts = digits.Parts;
    rig.Engine.AddTask(popup, nullptr);
    rig.Engine.AddTask(other, nullptr);
    ActiveMarker(rig, 1, 0, 0, 0);
    FStageTint& tint = state.StageTint.Tint;
    tint.Current = 12;
    tint.Mode = 1;
    tint.Offsets = {-8, 0, 8};
    rig.Engine.AddTask(state.StageTint, nullptr);
    FScreenFade& fade = state.ScreenFade.Fade;
    fade.BlendMode = 2;
    fade.Current = {10, 20, 30};
    fade.Flag = 1;
    rig.Engine.AddTask(state.ScreenFade, nullptr);
    FSprite& first = rig.AddSprite(30, 0, 0);
    rig.Show->DrawScene();

    EXPECT_EQ(state.FaultCode, 0);
    std::vector<std::uint32_t> codes;
    for (const FShowDrawGroup& group : state.Filling.Groups)
        codes.push_back(group.Code);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{SpriteIdentity(first), 0x70000056, 0x40000003, 0x50000010,
                                                 0x50000011, 0x50000012, 0x50000013, 0x50000014, 0x50000015,
                                                 SpriteIdentity(last)}));
    // The fade right after the first sprite's part, the marker's triangle next.
    ASSERT_GE(state.DrawOrder.size(), 3u);
    EXPECT_EQ(state.DrawOrder[0], (FShowDrawOrderEntry{0, 0, 32}));
    EXPECT_EQ(state.DrawOrder[1], (FShowDrawOrderEntry{2, 0, 2}));
    EXPECT_EQ(state.DrawOrder[2], (FShowDrawOrderEntry{1, 0, 128}));
    EXPECT_EQ(state.Filling.Fade, (FShowFadeRecord{2, {10, 20, 30}, 1}));
    // The tint into the first stage colour record.
    EXPECT_EQ(state.StageColours.Changed, 1);
    EXPECT_EQ(state.StageColours.Channels[0], (FStageEffectChannel{1, 1, 20, -8, 0, 8}));
    rig.Engine.RemoveTask(other);
}

// A sprite whose one part the show's strips and waved rows can build.
FSprite& ObjectSprite(FPassRig& rig)
{
    FSprite& sprite = rig.AddSprite(0, 0, 0);
    rig.State.SpriteActors.SetStepper(sprite, EActorStepperKind::Camera); // drawn only as its object
    sprite.Leader = sprite.Handle();
    sprite.MadeGroupId = 0x77;
    return sprite;
}

TEST(BattleShowDrawPassTest, FollowAndDriftTasksDrawTheirSpriteAsAnObject)
{
    for (const bool drift : {false, true})
    {
        FPassRig rig;
        FSprite& sprite = ObjectSprite(rig);
        if (drift)
            ASSERT_TRUE(rig.State.ShowTasks.StartDrift(sprite, {0, 2, 1, 64, 0, 32}));
        else
            ASSERT_TRUE(rig.State.ShowTasks.StartFollow(sprite, 6));
        rig.Show->DrawScene();
        EXPECT_EQ(rig.State.FaultCode, 0) << drift;
        EXPECT_EQ(rig.Engine.FaultCode, 0) << drift;
        ASSERT_EQ(rig.State.Filling.Groups.size(), 1u) << drift;
        EXPECT_EQ(rig.State.Filling.Groups[0].Code, 0x30000077u) << drift;
        EXPECT_EQ(rig.State.Filling.Groups[0].Kind, 10) << drift;
        EXPECT_EQ(rig.State.Filling.SpriteQuads.size(), rig.State.SpriteObjectPackets.size()) << drift;
        EXPECT_FALSE(rig.State.Filling.SpriteQuads.empty()) << drift;
    }
}

TEST(BattleShowDrawPassTest, AFollowTaskWhoseLeaderLeftIsTheEnginesFault1With3598)
{
    FPassRig rig;
    FSprite& leader = rig.AddSprite(0, 0, 0);
    leader.MadeGroupId = 0x40;
    FSprite& sprite = ObjectSprite(rig);
    sprite.Leader = leader.Handle();
    ASSERT_TRUE(rig.State.ShowTasks.StartFollow(sprite, 4));
    // The leader's object now serves another sprite: its identity is not the one the task kept.
    leader.MadeGroupId = 0x41;
    rig.State.SpriteActors.SetStepper(leader, EActorStepperKind::Camera);
    rig.Show->DrawScene();
    EXPECT_EQ(rig.Engine.FaultCode, 1);
    EXPECT_EQ(rig.Engine.FaultValue, 3598u);
    EXPECT_TRUE(rig.State.Filling.Groups.empty());
}

// A square of 160 in the x-y plane as eight gouraud triangles facing the camera, each its own colours.
Support::FModelObjectSpec SquareModel()
{
    return Support::MakeTriangleGridModel(2);
}

TEST(BattleShowDrawPassTest, ALiveShatterDrawsItsPiecesAsTheScenesModel)
{
    FPassRig rig;
    FSpriteFile file;
    file.Bytes = Support::WriteBattleModelObject(SquareModel()).Bytes;
    FSprite& sprite = rig.AddSprite(0, 0, 0);
    sprite.Model = &file;
    sprite.ModelPos = 8;
    rig.State.SpriteActors.SetStepper(sprite, EActorStepperKind::Camera);
    ASSERT_TRUE(rig.State.ShowTasks.StartShatter(sprite, ComputeSpriteTransform(sprite), {0, 0, 0, 0, 10, 0},
                                                 rig.State.Scene));
    rig.Show->DrawScene();
    EXPECT_EQ(rig.State.FaultCode, 0);
    ASSERT_EQ(rig.State.Filling.Groups.size(), 1u);
    EXPECT_EQ(rig.State.Filling.Groups[0].Code, 0x78000001u);
    EXPECT_EQ(rig.State.Filling.Groups[0].Kind, 9);
    EXPECT_EQ(rig.State.Filling.ModelPrimitives.size(), 8u);
}

// --- Pictures
// ------------------------------------------------------------------------------------------------

// The 3 x 5 shapes of the digits, row by row (bit 2 the left column).
constexpr std::array<std::array<std::uint8_t, 5>, 10> DigitShapes = {{{7, 5, 5, 5, 7},
                                                                      {2, 6, 2, 2, 7},
                                                                      {7, 1, 7, 4, 7},
                                                                      {7, 1, 7, 1, 7},
                                                                      {5, 5, 7, 1, 1},
                                                                      {7, 4, 7, 1, 7},
                                                                      {7, 4, 7, 5, 7},
                                                                      {7, 1, 1, 1, 1},
                                                                      {7, 5, 7, 5, 7},
                                                                      {7, 5, 7, 1, 7}}};

constexpr std::int32_t GlyphU = 144; // digit d at u 144 + 8 d, v 0, 8 x 12

// The pictures' texels in page 10 (video memory x 640): a knight (u 0-31, v 0-47), a green blob with eyes
// (u 32-63, v 0-47), the panel's box (u 64-143, v 48-71) and white digits (u 144-223, v 0-11).
std::uint16_t PictureTexel(std::int32_t u, std::int32_t v)
{
    const auto inside = [](std::int32_t du, std::int32_t dv, std::int32_t ru, std::int32_t rv)
    { return du * du * rv * rv + dv * dv * ru * ru <= ru * ru * rv * rv; };
    if (u < 32 && v < 48)
    {
        if (u >= 25 && u <= 26 && v >= 8 && v <= 34)
            return Rgb(28, 28, 30); // sword
        if (u >= 22 && u <= 29 && v >= 30 && v <= 31)
            return Rgb(24, 20, 4); // hilt
        if (inside(u - 16, v - 8, 6, 6))
            return v < 6 ? Rgb(16, 16, 20) : Rgb(28, 22, 16); // helmet, face
        if (u >= 9 && u <= 22 && v >= 14 && v <= 36)
            return v >= 26 && v <= 27 ? Rgb(24, 20, 4) : Rgb(6, 10, 26); // belt, armour
        if (u >= 23 && u <= 24 && v >= 16 && v <= 30)
            return Rgb(28, 22, 16); // arm
        if (((u >= 10 && u <= 14) || (u >= 17 && u <= 21)) && v >= 37)
            return Rgb(4, 6, 14); // legs
        return 0;
    }
    if (u >= 32 && u < 64 && v < 48)
    {
        const std::int32_t du = u - 48;
        const std::int32_t dv = v - 28;
        if (!inside(du, dv, 14, 18))
            return 0;
        if (inside(u - 43, v - 22, 2, 2) || inside(u - 53, v - 22, 2, 2))
            return (u == 43 || u == 53) && v == 22 ? Rgb(0, 0, 0) + 0x8000 : Rgb(31, 31, 31);
        if (v >= 34 && v <= 35 && u >= 42 && u <= 54)
            return Rgb(20, 2, 4);
        return inside(du, dv, 12, 16) ? Rgb(6, 22, 8) : Rgb(2, 10, 3);
    }
    if (u >= 64 && u < 144 && v >= 48 && v < 72)
    {
        const bool border = u < 66 || u >= 142 || v < 50 || v >= 70;
        return border ? Rgb(26, 26, 30) : Rgb(3, 3, 10);
    }
    if (u >= GlyphU && u < GlyphU + 80 && v < 12)
    {
        const std::int32_t digit = (u - GlyphU) / 8;
        const std::int32_t column = ((u - GlyphU) % 8 - 1) / 2;
        const std::int32_t row = (v - 1) / 2;
        if ((u - GlyphU) % 8 < 1 || column > 2 || v < 1 || row > 4)
            return 0;
        const std::uint8_t bits = DigitShapes[static_cast<std::size_t>(digit)][static_cast<std::size_t>(row)];
        return (bits >> (2 - column) & 1) != 0 ? Rgb(31, 31, 31) + 0x8000 : 0;
    }
    return 0;
}

std::unique_ptr<FVram> PictureVram()
{
    auto vram = std::make_unique<FVram>();
    FVramImage texture;
    texture.X = 640;
    texture.Y = 0;
    texture.Width = 256;
    texture.Height = 72;
    for (std::int32_t v = 0; v < texture.Height; ++v)
        for (std::int32_t u = 0; u < texture.Width; ++u)
            texture.Units.push_back(PictureTexel(u, v));
    vram->UploadUntracked(texture);
    return vram;
}

// The frame as the test painter draws it, in the order of its sorted draw order: the sprite quads as
// sprite-object packets at their depths, the marker triangles as gouraud model primitives under transform
// records of their own (their colour and two further colours), every other record as it is.
Support::FSoftwareRasteriser PaintShowFrame(const FBattleShowState& state, const FVram& vram)
{
    const FBattleRenderSnapshot& filled = state.Filling;
    FBattleRenderSnapshot frame;
    frame.View = state.Camera.View;
    frame.ScreenX = state.Geometry.ScreenOffsetX >> 16;
    frame.ScreenY = state.Geometry.ScreenOffsetY >> 16;
    frame.ProjectionDistance = state.Geometry.ProjectionDistance;
    frame.Dots = filled.Dots;
    frame.Lines = filled.Lines;
    frame.RibbonQuads = filled.RibbonQuads;
    frame.ModelTransforms = filled.ModelTransforms;
    frame.ModelPrimitives = filled.ModelPrimitives;
    std::vector<FSpriteObjectPacket> packets;
    for (const FShowDrawOrderEntry& entry : filled.DrawOrder)
    {
        if (entry.Kind == ShowDrawKind::SpriteQuad)
        {
            const FShowSpriteQuad& q = filled.SpriteQuads.at(entry.Index);
            packets.push_back({q.Transform, q.Corners, q.LeftU, q.RightU, q.TopV, q.BottomV, q.Clut,
                               q.Texpage, q.Colour, static_cast<std::int32_t>(entry.Depth)});
        }
        else if (entry.Kind == ShowDrawKind::Triangle)
        {
            const FShowTriangle& t = filled.Triangles.at(entry.Index);
            FModelPrimitiveRecord primitive;
            primitive.TransformRecord = static_cast<std::uint16_t>(frame.ModelTransforms.size());
            primitive.VertexCount = 3;
            primitive.Gouraud = 1;
            primitive.Vertices = {t.Vertices[0], t.Vertices[1], t.Vertices[2], {}};
            primitive.Colours = {t.Colour, t.Texels[0], t.Texels[1], 0};
            frame.ModelTransforms.push_back({t.Transform, frame.ScreenX, frame.ScreenY, 0});
            frame.DrawOrder.push_back({ShowDrawKind::ModelPrimitive,
                                       static_cast<std::uint32_t>(frame.ModelPrimitives.size()),
                                       entry.Depth});
            frame.ModelPrimitives.push_back(primitive);
        }
        else
        {
            frame.DrawOrder.push_back(entry);
        }
    }
    return Support::PaintBattleFrame(frame, packets, vram, nullptr, Rgb(3, 4, 9));
}

// The frame's draw order sorted as the show's end of frame sorts it (deepest first, among equal depths the
// last added first), then painted.
void ExpectReviewedPicture(FBattleShow& show, const std::string& name)
{
    show.SortDrawOrder();
    const std::unique_ptr<FVram> vram = PictureVram();
    const Support::FSoftwareRasteriser picture = PaintShowFrame(show.State, *vram);
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        picture.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (name + ".png"), name,
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

// Two knights on the right facing left and two blobs on the left, each on its shadow, nearer ones larger,
// a large blob far behind in screen space, seen from a camera looking slightly down.
struct FCombatantsRig : FPassRig
{
    std::array<FSprite*, 4> Combatants{};

    FCombatantsRig()
    {
        State.Camera.View = MakeRotationX(200);
        State.Camera.View.Translation = {0, 0, 512};
        const std::array<std::array<std::int32_t, 3>, 4> places = {
            {{80, 40, -60}, {120, 40, 80}, {-90, 40, -20}, {-40, 40, 110}}};
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            FSprite& sprite = AddSprite(places[i][0], places[i][1], places[i][2]);
            sprite.Floor = 40;
            sprite.Flags = ShadowFlag;
            if (i < 2)
            {
                Plain(sprite);
                sprite.Flags |= SpriteFlags::MirrorX;
            }
            else
            {
                sprite.Parts[0].U = 32;
            }
            Combatants[i] = &sprite;
        }
        FSprite& banner = AddSprite(0, -40, 512);
        banner.Parts[0].U = 32;
        banner.ScaleX = banner.ScaleY = 6144;
        banner.Flags = ScreenSpace | Farthest;
    }
};

// The reviewed picture, on a dark blue ground: a large green blob with white eyes at the top centre behind
// everything; two smaller green blobs at the left (the nearer lower and larger), two knights in blue armour
// with swords at the right facing left (the nearer lower and larger), each figure standing on a black
// shadow that lies flat on the floor below its feet.
TEST(BattleShowDrawPassTest, CombatantsMatchTheirReviewedPicture)
{
    FCombatantsRig rig;
    rig.Show->DrawScene();
    EXPECT_EQ(rig.State.FaultCode, 0);
    EXPECT_EQ(rig.State.Filling.Groups.size(), 9u);
    ExpectReviewedPicture(*rig.Show, "show-draw-pass-combatants");
}

// A marker model: an upside-down square pyramid, each side a gouraud triangle of its own colours.
FMarkerModel PyramidMarker()
{
    FMarkerModel model;
    model.Vertices = {{-24, -24, -24}, {24, -24, -24}, {24, -24, 24}, {-24, -24, 24}, {0, 40, 0}};
    const std::array<std::array<std::array<std::uint8_t, 3>, 3>, 4> colours = {
        {{{{250, 40, 40}, {250, 200, 40}, {120, 0, 0}}},
         {{{250, 200, 40}, {40, 250, 80}, {0, 90, 0}}},
         {{{40, 250, 80}, {40, 120, 250}, {0, 0, 120}}},
         {{{40, 120, 250}, {250, 40, 40}, {90, 0, 90}}}}};
    for (std::uint16_t k = 0; k < 4; ++k)
        model.Triangles.push_back(
            {{k, static_cast<std::uint16_t>((k + 1) % 4), 4}, colours[k], GouraudTriangle});
    return model;
}

// The reviewed picture: the combatants as above, a coloured upside-down pyramid hanging over each blob's
// head and spun about its axis (the left one showing two faces, the right one mostly one), both of the
// same size on the screen although one is farther away.
TEST(BattleShowDrawPassTest, TargetMarkersMatchTheirReviewedPicture)
{
    FCombatantsRig rig;
    const FMarkerModel model = PyramidMarker();
    rig.State.MarkerModel = &model;
    for (std::size_t k = 0; k < 2; ++k)
    {
        const FSprite& target = *rig.Combatants[2 + k];
        FTargetMarker& marker =
            ActiveMarker(rig, 3 + k, target.X >> 16, (target.Y >> 16) - 48 - 24, target.Z >> 16);
        marker.Spin = k == 0 ? 512 : 100;
    }
    rig.Show->DrawScene();
    EXPECT_EQ(rig.State.FaultCode, 0);
    EXPECT_FALSE(rig.State.Filling.Triangles.empty());
    ExpectReviewedPicture(*rig.Show, "show-draw-pass-markers");
}

// The glyphs of a number's digits at (-4 x count + 10 i, -6).
std::vector<FSheetSprite> DigitParts(const std::string& digits)
{
    std::vector<FSheetSprite> parts;
    const auto count = static_cast<std::int32_t>(digits.size());
    for (std::int32_t i = 0; i < count; ++i)
        parts.push_back({static_cast<std::int16_t>(-4 * count + 10 * i), -6,
                         static_cast<std::uint8_t>(GlyphU + 8 * (digits[static_cast<std::size_t>(i)] - '0')),
                         0, 8, 12, DirectPage, 0});
    return parts;
}

// The reviewed picture: the combatants as above; at the top centre a dark box with a light border around a
// white 1234, under a digit burst of 1234 in six slightly turned grey copies, each smaller than the last,
// half see-through and smeared over the box; a white 56 over the nearer knight's head.
TEST(BattleShowDrawPassTest, APopupPanelMatchesItsReviewedPicture)
{
    FCombatantsRig rig;
    FBattleShowState& state = rig.State;
    const FBattleHudSheet sheet = PanelSheet({{64, 48, 40, 24, -24, 16}, {104, 48, 40, 24, 16, 16}});
    state.HudSheet = &sheet;
    FNumberPanelTask& panel = state.Popups.Panel;
    panel.Parts = DigitParts("1234");
    rig.Engine.AddTask(panel, nullptr);

    FNumberDigitTask& burst = state.Popups.DigitTasks[0];
    burst.Serial = 7;
    burst.Angles = {0, 0, 120};
    burst.Scales = {8192 + 816 * 8, 8192 + 816 * 8, 8192 + 816 * 8};
    burst.Colour = {96, 96, 96, 0x2E};
    burst.Parts = DigitParts("1234");
    rig.Engine.AddTask(burst, nullptr);

    FNumberPopup& popup = state.Popups.Popups[0];
    const FSprite& knight = *rig.Combatants[0];
    popup.Serial = 8;
    popup.X = knight.X;
    popup.Y = knight.Y - 60 * 65536;
    popup.Z = knight.Z;
    popup.Parts = DigitParts("56");
    rig.Engine.AddTask(popup, nullptr);

    rig.Show->DrawScene();
    EXPECT_EQ(state.FaultCode, 0);
    ExpectReviewedPicture(*rig.Show, "show-draw-pass-panel");
}

// The reviewed picture: a knight at the left and, right of the centre, a large triangle pointing up, its
// corners yellow (top), cyan (lower right) and magenta (lower left) blended across it.
TEST(BattleShowDrawPassTest, ASpriteDrawnAsItsModelMatchesItsReviewedPicture)
{
    FPassRig rig;
    FSpriteFile file;
    file.Bytes = Support::WriteBattleModelObject(TriangleModel()).Bytes;
    FSprite& knight = rig.AddSprite(-80, 40, 0);
    rig.Plain(knight);
    FSprite& crystal = rig.AddSprite(50, 0, 0);
    crystal.SetKind(15);
    crystal.Model = &file;
    crystal.ModelPos = 8;
    rig.Show->DrawScene();
    EXPECT_EQ(rig.State.FaultCode, 0);
    EXPECT_EQ(rig.State.Filling.ModelPrimitives.size(), 1u);
    ExpectReviewedPicture(*rig.Show, "show-draw-pass-model");
}

// The reviewed picture: the eight coloured triangles of a square, each blended from three colours, broken
// apart and drifting out from the square's centre right of the picture's centre, each turned its own way;
// a knight at the left.
TEST(BattleShowDrawPassTest, AShatterMatchesItsReviewedPicture)
{
    FPassRig rig;
    FSpriteFile file;
    file.Bytes = Support::WriteBattleModelObject(SquareModel()).Bytes;
    FSprite& knight = rig.AddSprite(-120, 60, 0);
    rig.Plain(knight);
    FSprite& sprite = rig.AddSprite(40, -10, 0);
    sprite.Model = &file;
    sprite.ModelPos = 8;
    rig.State.SpriteActors.SetStepper(sprite, EActorStepperKind::Camera);
    // Gravity, base speed, speed range, spin range and lifetime.
    ASSERT_TRUE(rig.State.ShowTasks.StartShatter(sprite, ComputeSpriteTransform(sprite),
                                                 {12000, 60000, 120000, 160, 60, 0}, rig.State.Scene));
    FShowShatterTask& task = *rig.State.ShowTasks.Shatters.at(0);
    for (int tick = 0; tick < 8; ++tick)
        task.Tick();
    rig.Show->DrawScene();
    EXPECT_EQ(rig.State.FaultCode, 0);
    EXPECT_FALSE(rig.State.Filling.ModelPrimitives.empty());
    ExpectReviewedPicture(*rig.Show, "show-draw-pass-shatter");
}

} // namespace
} // namespace Varnoth
