#pragma once

// The field frame benchmark's stage of the field's 3-D scene for the GPU; included once, by
// bench_field_frame.cpp.
//
// A busy field frame built in code. The scenery: 3,000 textured quads in 48 parts (the scenery drawing
// stage's ground grids, bench/FieldFrameScenery.h, in six rows of eight) under that stage's camera, so that
// the parts at the near corners are culled; one part in four (the second of each four across) holds the
// vertices of its left edge at their places in its left neighbour's space (12 parts, 96 seam entries, 84
// seamed polygons), so that the seams open where that neighbour is culled; every other quad of one part
// in six is semi-transparent, and three parts are drawn first. On it 64 sprites on their anchors (every
// eighth anchor in world space, as a shadow's is), 200 particle quads of eight emitters, a gear set of four
// gears (a shadow and three pieces of 16 textured quads each, and 24 gear triangles on an attached
// transform), and the screen wave on (its 280 cells and a wide grid of 56 x 14 cells), these made with the
// scene fixtures' builders (tests/support/fielddraw/FieldSceneFixtures.h). Two frame buffers one frame
// apart: between them the camera, the walkers, the particles, the gears, the gear triangles and the wave
// move, so that every blending runs. Video memory holds noise whose palettes have opaque and
// semi-transparent colours, followed by the texture identity cache.
//
// The game thread: BuildFieldSceneFrame (the scene arrays and the order) once per display frame, the
// fraction stepping through a 60 Hz game frame's four 240 Hz display frames, in painter's order and depth
// sorted ("per_pixel"). The median against the goal of 1 ms, printed as their ratio.
//
// The render thread: AddFieldScenePasses of the same frame (painter's order, blended halfway) into the
// whole of a 1,280 x 960 output on the headless Mesa context (llvmpipe on a machine without a GPU), without
// anti-aliasing, under "msaa" and under "supersampling", and in the same run a clear of a 1,280 x 960 target
// with its blit into the output, the least a pass through an offscreen target does: each as a share of
// the 4.17 ms display frame, and the pass over the clear and blit. Without a headless context the GPU runs
// are skipped with the reason.

#include "Private/Rendering/FieldScenePass.h"
#include "Private/Rendering/RenderResources.h"
#include "Private/Rendering/VramTexture.h"
#include "bench/BenchGpuQueue.h"
#include "bench/BenchTiming.h"
#include "bench/FieldFrameScenery.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldScene.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/gear/ModelRelight.h"
#include "core/graphics/DrawList.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/TextureIdentityCache.h"
#include "core/graphics/Vram.h"
#include "platform/Gpu/RenderCommands.h"
#include "platform/Gpu/RenderGraph.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"
#include "tests/support/fielddraw/SceneryFixtures.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Bench
{

namespace FieldSceneStage
{

inline constexpr double DisplayFrameMs = 1000.0 / 240.0;
inline constexpr double GoalMs = 1.0;
inline constexpr int Parts = 48;
inline constexpr int Polygons = 3000;
inline constexpr int PartColumns = 8;
inline constexpr int Sprites = 64;
inline constexpr int Emitters = 8;
inline constexpr int ParticlesPerEmitter = 25;
inline constexpr int Gears = 4;
inline constexpr int PiecesPerGear = 3;
inline constexpr int QuadsPerPiece = 16;
inline constexpr int ClothTrianglesPerGear = 24;
inline constexpr std::uint32_t GearHash = 0x5EA7u;
inline constexpr std::uint32_t PreviousFrameId = 1000;
inline constexpr std::array<float, 4> DisplayFractions{0.25f, 0.5f, 0.75f, 1.0f};
inline constexpr Gpu::FIntPoint TargetSize{1280, 960};

// The textures of the sprites, the particles and the gear pieces: the scene fixture's 4-bit page at
// (576, 256) and its CLUT at (256, 240).
inline constexpr std::uint16_t MovingTexpage = Test::SceneFixtureTexpage;
inline constexpr std::uint16_t MovingClut = Test::SceneFixtureClut;

// The parts whose left edge is seamed to their left neighbour, and the parts with semi-transparent quads.
constexpr bool SeamedPart(int k) noexcept
{
    return k % 4 == 1;
}
constexpr bool SemiTransparentPart(int k) noexcept
{
    return k % 6 == 1;
}

// A part's model vertex in world space.
inline std::array<double, 3> PartVertexInWorld(const FFixedTransform& transform, const FShortVector& v)
{
    const std::array<double, 3> p{static_cast<double>(v.X), static_cast<double>(v.Y),
                                  static_cast<double>(v.Z)};
    const std::array<double, 3> t{static_cast<double>(transform.Translation.X),
                                  static_cast<double>(transform.Translation.Y),
                                  static_cast<double>(transform.Translation.Z)};
    std::array<double, 3> world{};
    for (int r = 0; r < 3; ++r)
        world[static_cast<std::size_t>(r)] =
            (transform.At(r, 0) * p[0] + transform.At(r, 1) * p[1] + transform.At(r, 2) * p[2]) / 4096.0 +
            t[static_cast<std::size_t>(r)];
    return world;
}

// A world point in a part's model space (its rotation is a pure rotation, so the transpose undoes it).
inline std::array<float, 3> WorldInPartSpace(const FFixedTransform& transform,
                                             const std::array<double, 3>& world)
{
    const std::array<double, 3> d{world[0] - transform.Translation.X, world[1] - transform.Translation.Y,
                                  world[2] - transform.Translation.Z};
    std::array<float, 3> local{};
    for (int c = 0; c < 3; ++c)
        local[static_cast<std::size_t>(c)] = static_cast<float>(
            (transform.At(0, c) * d[0] + transform.At(1, c) * d[1] + transform.At(2, c) * d[2]) / 4096.0);
    return local;
}

inline FShortVector Short(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
}

inline std::array<std::int32_t, 3> Rounded(const FFloatVector& v)
{
    return {static_cast<std::int32_t>(std::lround(v[0])), static_cast<std::int32_t>(std::lround(v[1])),
            static_cast<std::int32_t>(std::lround(v[2]))};
}

// The layer of a point at view depth z, on the scale of the scenery polygons' depths.
inline std::int32_t LayerAt(float z)
{
    return std::clamp(static_cast<std::int32_t>(z / 16.0f), 8, 4095);
}

// The scene fixture's transform moved to a view-space place.
inline FFixedTransform MovedTo(const std::array<std::int32_t, 3>& at)
{
    FFixedTransform transform = FFixedTransform::Identity();
    transform.Translation = {at[0], at[1], at[2]};
    return transform;
}

// The camera of game frame `step` (0 the previous, 1 the current): 1,000 units behind and 700 above the
// middle of the ground, as the scenery drawing stage's, six units to the right a frame.
inline FFieldCamera CameraOfFrame(int step)
{
    FFieldCamera camera;
    camera.Eye = {6 * step * 65536, -700 * 65536, -1000 * 65536};
    camera.Target = {6 * step * 65536, 0, 0};
    camera.Distance = 300;
    BuildCameraViews(camera, FieldLookAt(camera.Eye, camera.Target));
    return camera;
}

// A gear piece's part: a strip of 16 textured quads 8 units wide and 32 high, every fourth semi-transparent.
inline FMdlPart GearPiecePart()
{
    FMdlPart part;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i <= QuadsPerPiece; ++i)
            part.Vertices.push_back(Short(8 * i - 4 * QuadsPerPiece, -32 * row, 0));
    const auto vertex = [](int row, int i)
    { return static_cast<std::uint16_t>(row * (QuadsPerPiece + 1) + i); };
    for (int q = 0; q < QuadsPerPiece; ++q)
    {
        FMdlPrimitive quad;
        quad.Kind = 9;
        quad.Code = q % 4 == 3 ? 0x2E : 0x2C;
        quad.Indices = {vertex(1, q), vertex(1, q + 1), vertex(0, q), vertex(0, q + 1)};
        quad.Uvs = {0, 0, 15, 0, 0, 15, 15, 15};
        part.Primitives.push_back(quad);
    }
    return part;
}

// The busy field: its scenery, gear set, two frame buffers (previous, current), the static arrays, video
// memory and the texture cache that follows it.
struct FBusyField
{
    FSceneryModel Scenery;
    std::unique_ptr<FMdlPart> GearPart;
    std::unique_ptr<FModelLitPart> GearLit;
    std::vector<FModelPiece> Pieces;
    std::array<std::unique_ptr<FFieldFrameBuffer>, 2> Frames;
    FFieldSceneStatic Static;
    FVram Vram;
    FTextureIdentityCache Cache;
    std::optional<std::string> Setup;

    const FFieldFrameBuffer& Previous() const { return *Frames[0]; }
    const FFieldFrameBuffer& Current() const { return *Frames[1]; }
};

inline void MakeBusyScenery(FBusyField& field)
{
    using namespace SceneryDrawingStage;
    FSceneryModel& model = field.Scenery;
    model.Lights.SetLight(0, {-2000, 3000, 1000}, {3000, 2800, 2600});
    model.Lights.SetLight(1, {1500, 1000, -2000}, {800, 900, 1400});
    model.Lights.SetBackColour({0x300, 0x300, 0x380});
    model.Screen.FogOn = 1;
    model.Screen.FogNear = 3000;
    model.Screen.FogFar = 9000;
    for (int k = 0; k < Parts && !field.Setup; ++k)
    {
        const int quads = k % 2 == 0 ? 63 : 62;
        const int style = k % 4; // 0 plain, 1 lit, 2 far-vertex sorting, 3 flat colour
        const std::uint16_t texpage = static_cast<std::uint16_t>((8 + k % 4) | (k % 3 == 0 ? 0x20 : 0));
        const std::uint16_t clut = static_cast<std::uint16_t>((480 + k % 16) << 6);
        FMdlPart modelPart = GroundGridPart(quads, style == 1 ? 9 : 13, texpage, clut);
        if (SemiTransparentPart(k))
            for (std::size_t q = 0; q < modelPart.Primitives.size(); q += 2)
                modelPart.Primitives[q].Code |= 0x02;
        FSceneryPart part;
        part.Transform = MakeRotationMatrixXyz({0, static_cast<std::int16_t>(k * 64), 0});
        part.Transform.Translation = {(k % PartColumns - 4) * PartSpacing + PartSpacing / 2, 0,
                                      (k / PartColumns - 3) * PartSpacing + PartSpacing / 2};
        part.CentreX = 8;
        part.CentreZ = -8;
        part.Extent = 2 * GridColumns * QuadSize + 1;
        part.DrawKind = static_cast<std::uint8_t>(style == 1 ? 1 : style == 2 ? 2 : 0);
        part.FlatColour = static_cast<std::uint8_t>(style == 3 ? 1 : 0);
        part.DrawnFirst = static_cast<std::uint8_t>(k % 16 == 5 ? 1 : 0);
        const TResult<std::size_t> added = Test::AppendSceneryPart(model, modelPart, part);
        if (!added)
            field.Setup = "part " + std::to_string(k) + ": " + std::string(added.ErrorText());
    }
    if (field.Setup)
        return;
    if (model.Polygons.size() != static_cast<std::size_t>(Polygons))
    {
        field.Setup = "the scenery has " + std::to_string(model.Polygons.size()) + " polygons";
        return;
    }
    // The left edge's vertices (column 0 of every row) held where they lie in the left neighbour's space.
    for (int k = 0; k < Parts; ++k)
    {
        if (!SeamedPart(k))
            continue;
        const FSceneryPart& part = model.Parts[static_cast<std::size_t>(k)];
        const FSceneryPart& owner = model.Parts[static_cast<std::size_t>(k - 1)];
        const FMdlPart& vertices = model.Models[part.ModelIndex][0];
        for (int row = 0; row <= GridRows; ++row)
        {
            const auto vertex = static_cast<std::uint16_t>(row * (GridColumns + 1));
            const std::array<float, 3> at = WorldInPartSpace(
                owner.Transform, PartVertexInWorld(part.Transform, vertices.Vertices[vertex]));
            model.SeamEntries.push_back(FSeamEntry{.Part = static_cast<std::uint16_t>(k),
                                                   .Vertex = vertex,
                                                   .Owner = static_cast<std::uint16_t>(k - 1),
                                                   .X = at[0],
                                                   .Y = at[1],
                                                   .Z = at[2]});
        }
    }
}

inline void MakeGearSet(FBusyField& field)
{
    field.GearPart = std::make_unique<FMdlPart>(GearPiecePart());
    field.GearLit = std::make_unique<FModelLitPart>();
    for (const FMdlPrimitive& primitive : field.GearPart->Primitives)
    {
        FMdlShading shading;
        shading.Code = primitive.Code;
        shading.Colours = {110, 100, 90};
        field.GearLit->Shading.push_back(shading);
        field.GearLit->TextureWords.push_back(std::uint32_t{MovingTexpage} | std::uint32_t{MovingClut} << 16);
    }
    std::uint32_t first = 0;
    for (int g = 0; g < Gears; ++g)
    {
        FModelPiece shadow;
        shadow.SlotId = g;
        shadow.HalfWidth = 48;
        shadow.HalfDepth = 24;
        shadow.FirstPrimitive = first++;
        shadow.PrimitiveCount = 1;
        field.Pieces.push_back(shadow);
        for (int p = 0; p < PiecesPerGear; ++p)
        {
            FModelPiece piece;
            piece.SlotId = g;
            piece.Piece = field.GearLit.get();
            piece.Part = field.GearPart.get();
            piece.FirstPrimitive = first;
            piece.PrimitiveCount = QuadsPerPiece;
            first += QuadsPerPiece;
            field.Pieces.push_back(piece);
        }
    }
}

// Game frame `step` (0 the previous, 1 the current) of the busy field, into `frame`.
inline void FillFrame(const FBusyField& field, int step, FFieldFrameBuffer& frame)
{
    const FFieldCamera camera = CameraOfFrame(step);
    FFieldView view;
    view.DerivedViews = camera.DerivedViews;
    view.Distance = camera.DerivedDistance;
    const FFixedTransform& toView = camera.DerivedViews[0];

    frame.FrameId = PreviousFrameId + static_cast<std::uint32_t>(step);
    frame.Continuous = 1;
    frame.ClearColour = {8, 16, 24};
    frame.AreaX = 0;
    frame.AreaY = 0;
    frame.AreaWidth = 320;
    frame.AreaHeight = 224;
    frame.DerivedViews = camera.DerivedViews;
    frame.Distance = camera.DerivedDistance;
    frame.Eye = {camera.Eye.X >> 16, camera.Eye.Y >> 16, camera.Eye.Z >> 16};
    frame.Target = {camera.Target.X >> 16, camera.Target.Y >> 16, camera.Target.Z >> 16};

    // The scenery as the scenery pass draws it, every part at its own place.
    field.Scenery.DrawFrame(view, FieldCulling::Original, frame.SceneryOutput);
    frame.SceneryOutput.PartPositions.clear();
    for (const FSceneryPart& part : field.Scenery.Parts)
        frame.SceneryOutput.PartPositions.push_back(part.Transform.Translation);

    std::vector<std::pair<std::int32_t, FDrawOrderEntry>> layered;

    // The walkers in eight rows of eight, two units a frame to the right; each has one sprite, 96 x 128
    // view units, on its anchor 40 units above the ground; every eighth anchor in world space.
    frame.SpriteInstances.clear();
    frame.SpriteParts.clear();
    for (int a = 0; a < Sprites; ++a)
    {
        const FShortVector world = Short(-700 + 200 * (a % 8) + 2 * step, -40, -500 + 140 * (a / 8));
        const FFloatVector at = TransformPointToFloat(toView, world);
        FSpriteInstance anchor =
            Test::MakeSceneFixtureAnchor(static_cast<std::uint32_t>(8 * a), Rounded(at), a % 8 == 7);
        anchor.CameraPosition = at;
        anchor.FieldPosition = {world.X, world.Y, world.Z};
        frame.SpriteInstances.push_back(anchor);
        FFieldSpritePart sprite =
            Test::MakeSceneFixtureSprite(static_cast<std::uint16_t>(a), Rounded(at), LayerAt(at[2]));
        sprite.Quad.Corners = {{{-48, -128, 0}, {48, -128, 0}, {-48, 0, 0}, {48, 0, 0}}};
        if (a % 5 == 4)
            sprite.Quad.Colour |= 1u << 25; // semi-transparent
        layered.emplace_back(sprite.Quad.Order,
                             FDrawOrderEntry{static_cast<std::uint32_t>(a), DrawOrderKind::SpritePart, 0});
        frame.SpriteParts.push_back(sprite);
    }

    // Eight emitters of 25 particles, each particle 48 units square, rising three units and a step of its
    // countdown a frame.
    frame.ParticleQuads.clear();
    std::uint32_t state = 7;
    const auto next = [&state](int range)
    {
        state = state * 1103515245u + 12345u;
        return static_cast<std::int32_t>((state >> 16) % static_cast<std::uint32_t>(range)) - range / 2;
    };
    for (int e = 0; e < Emitters; ++e)
    {
        const FShortVector source = Short(-600 + 170 * e, -80, 100 * (e % 3) - 100);
        const FFloatVector centre = TransformPointToFloat(toView, source);
        for (int p = 0; p < ParticlesPerEmitter; ++p)
        {
            const std::array<std::int32_t, 3> at{static_cast<std::int32_t>(centre[0]) + next(240),
                                                 static_cast<std::int32_t>(centre[1]) + next(240) - 3 * step,
                                                 static_cast<std::int32_t>(centre[2]) + next(240)};
            const auto id = static_cast<std::uint32_t>((e << 17) + p);
            FParticleQuad quad = Test::MakeSceneFixtureParticleQuad(
                id, static_cast<std::uint16_t>(40 + p - step), at,
                {static_cast<std::uint8_t>(120 + 4 * p), 90, static_cast<std::uint8_t>(200 - 3 * p)});
            quad.Corners = {{{-24, -24, 0}, {24, -24, 0}, {-24, 24, 0}, {24, 24, 0}}};
            quad.Depth = LayerAt(static_cast<float>(at[2]));
            layered.emplace_back(quad.Depth,
                                 FDrawOrderEntry{static_cast<std::uint32_t>(frame.ParticleQuads.size()),
                                                 DrawOrderKind::ParticleQuad, 0});
            frame.ParticleQuads.push_back(quad);
        }
    }

    // The gears, a shadow under each and its three pieces stacked above it, one unit a frame forward; the
    // gear triangles hang from the middle piece and sway a unit a frame.
    FModelDrawList& gears = frame.GearModels;
    gears.Key = GearHash;
    gears.Pieces = field.Pieces;
    gears.PieceTransforms.clear();
    gears.Primitives.clear();
    gears.ClothTransforms.clear();
    gears.ClothTriangles.clear();
    for (std::size_t j = 0; j < field.Pieces.size(); ++j)
    {
        const int g = static_cast<int>(j) / (PiecesPerGear + 1);
        const int p = static_cast<int>(j) % (PiecesPerGear + 1); // 0 the shadow
        const std::array<std::int32_t, 3> place{-450 + 300 * g, -36 * p, -200 + 150 * (g % 2) + step};
        FFixedTransform local = FFixedTransform::Identity();
        local.Translation = {place[0], place[1], place[2]};
        FModelPieceTransform transform;
        transform.Transform = ComposeTransforms(toView, local);
        transform.SlotPosition = place;
        transform.Drawn = 1;
        gears.PieceTransforms.push_back(transform);
        const float depth = static_cast<float>(transform.Transform.Translation.Z);
        const int polygons = p == 0 ? 1 : QuadsPerPiece;
        for (int k = 0; k < polygons; ++k)
        {
            FModelPrimitiveEntry entry;
            entry.Colours = {{{60, 70, 80}, {70, 80, 90}, {80, 90, 100}, {90, 100, 110}}};
            entry.Depth = static_cast<std::uint16_t>(LayerAt(depth) + (p == 0 ? 1 : 0));
            entry.Visible = 1;
            layered.emplace_back(entry.Depth,
                                 FDrawOrderEntry{static_cast<std::uint32_t>(gears.Primitives.size()),
                                                 DrawOrderKind::GearModel, ModelDrawKind::Primitive});
            gears.Primitives.push_back(entry);
        }
        if (p != 2)
            continue;
        gears.ClothTransforms.push_back(
            FClothTransformEntry{static_cast<std::uint8_t>(g), ToFloatMatrix(transform.Transform)});
        for (int t = 0; t < ClothTrianglesPerGear; ++t)
        {
            const int i = t / 2;
            const auto id = [g](int point)
            { return static_cast<std::uint32_t>(g) << 24 | static_cast<std::uint32_t>(point); };
            const std::array<std::uint32_t, 3> ids = t % 2 == 0
                                                         ? std::array{id(i), id(i + 1), id(13 + i)}
                                                         : std::array{id(i + 1), id(14 + i), id(13 + i)};
            std::array<FShortVector, 3> vertices{};
            for (std::size_t c = 0; c < 3; ++c)
            {
                const int point = static_cast<int>(ids[c] & 0xFFFF);
                const int column = point % 13, row = point / 13;
                vertices[c] = Short(8 * column - 48 + step * row, 24 * row, -8);
            }
            FLitTriangle triangle =
                Test::MakeSceneFixtureClothTriangle(static_cast<std::uint8_t>(g), ids, vertices);
            triangle.Depth = static_cast<std::uint16_t>(LayerAt(depth) - 1);
            layered.emplace_back(triangle.Depth,
                                 FDrawOrderEntry{static_cast<std::uint32_t>(gears.ClothTriangles.size()),
                                                 DrawOrderKind::GearModel, ModelDrawKind::ClothTriangle});
            gears.ClothTriangles.push_back(triangle);
        }
    }

    // The screen wave: every cell two pixels right and one down a frame.
    Test::SetSceneFixtureWave(frame, 2 * step, step, WideWaveCells);

    // The order: the drawn-first scenery, then everything else back to front, the scenery first at one
    // layer.
    frame.DrawOrder.clear();
    std::vector<std::pair<std::int32_t, FDrawOrderEntry>> scenery;
    for (const std::uint32_t polygon : frame.SceneryOutput.DrawOrder)
    {
        const FDrawOrderEntry entry{polygon, DrawOrderKind::Scenery, 0};
        if (field.Scenery.Parts[field.Scenery.Polygons[polygon].PartIndex].DrawnFirst != 0)
            frame.DrawOrder.push_back(entry);
        else
            scenery.emplace_back(frame.SceneryOutput.PolygonDraws[polygon].Depth, entry);
    }
    std::stable_sort(layered.begin(), layered.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::size_t s = 0, l = 0;
    while (s < scenery.size() || l < layered.size())
        if (l == layered.size() || (s < scenery.size() && scenery[s].first >= layered[l].first))
            frame.DrawOrder.push_back(scenery[s++].second);
        else
            frame.DrawOrder.push_back(layered[l++].second);
}

// Video memory of noise: every unit not 0, bit 15 (semi-transparent) set in about half of them.
inline void FillNoise(FVram& vram)
{
    std::mt19937 random(75);
    FVramImage image;
    image.X = 0;
    image.Y = 0;
    image.Width = 1024;
    image.Height = 512;
    image.Units.resize(std::size_t{1024} * 512);
    for (std::uint16_t& unit : image.Units)
        unit = static_cast<std::uint16_t>(random() | 1);
    vram.Upload(image);
}

inline std::unique_ptr<FBusyField> MakeBusyField()
{
    auto field = std::make_unique<FBusyField>();
    MakeBusyScenery(*field);
    if (field->Setup)
        return field;
    MakeGearSet(*field);
    for (int step = 0; step < 2; ++step)
    {
        field->Frames[static_cast<std::size_t>(step)] = std::make_unique<FFieldFrameBuffer>();
        FillFrame(*field, step, *field->Frames[static_cast<std::size_t>(step)]);
    }
    BuildFieldSceneStaticArrays(field->Static, field->Scenery);
    AppendFieldGearPieces(field->Static, field->Pieces);
    FinishFieldSceneStatic(field->Static, field->Scenery, {});
    field->Static.GearHash = GearHash;
    FillNoise(field->Vram);
    field->Cache.Follow(field->Vram);

    const FFieldFrameBuffer& current = field->Current();
    const std::size_t gearPolygons = field->Static.Polygons.size() - Polygons;
    if (field->Static.SeamedPolygons.empty())
        field->Setup = "the scenery has no seamed polygons";
    else if (!IsFieldFrameContinuation(current, field->Previous()))
        field->Setup = "the previous frame does not continue into the current";
    else if (gearPolygons != current.GearModels.Primitives.size())
        field->Setup = "the gear set has " + std::to_string(gearPolygons) + " polygons but " +
                       std::to_string(current.GearModels.Primitives.size()) + " colour records";
    else if (std::none_of(field->Scenery.SeamEntries.begin(), field->Scenery.SeamEntries.end(),
                          [&](const FSeamEntry& seam)
                          { return current.SceneryOutput.PartViews[seam.Owner].Culled != 0; }))
        field->Setup = "no seam's owner is culled, so no seam opens";
    return field;
}

// What a built scene holds, for the counters and the printed lines.
struct FSceneCounts
{
    std::size_t DynamicCorners = 0;
    std::size_t OrderCorners = 0;
    std::size_t DrawPasses = 0;
    std::size_t ReopenedPolygons = 0; // scenery polygons drawn from a dynamic copy (their seams opened)
    std::uint32_t Dropped = 0;
};
inline FSceneCounts CountScene(const FFieldSceneFrame& frame)
{
    return {frame.DynamicCorners.size(), frame.Order.size(), frame.DrawPasses.size(),
            static_cast<std::size_t>(std::count_if(frame.ReplacedStatic.begin(), frame.ReplacedStatic.end(),
                                                   [](std::int32_t first) { return first >= 0; })),
            frame.DroppedTriangles};
}

// The scene built for one display frame after another, the fraction stepping through the game frame.
class FSceneBuilds
{
  public:
    FSceneBuilds(FBusyField& field, std::uint8_t sorting, std::uint8_t antiAliasing = FieldAntiAliasing::None)
        : Field(field)
    {
        Settings.Sorting = sorting;
        Settings.AntiAliasing = antiAliasing;
    }

    // One display frame; the fault's text when the previous frame was not taken for blending.
    std::optional<std::string> Step()
    {
        const float fraction = DisplayFractions[Display++ % DisplayFractions.size()];
        if (!BuildFieldSceneFrame(Field.Scenery, Field.Current(), &Field.Previous(), fraction, Field.Static,
                                  Settings, Frame, &Field.Cache))
            return std::string("the previous frame buffer is not taken for blending");
        return std::nullopt;
    }
    // The frame at a fraction of its own.
    std::optional<std::string> BuildAt(float fraction)
    {
        if (!BuildFieldSceneFrame(Field.Scenery, Field.Current(), &Field.Previous(), fraction, Field.Static,
                                  Settings, Frame, &Field.Cache))
            return std::string("the previous frame buffer is not taken for blending");
        return std::nullopt;
    }

    FFieldSceneFrame Frame;

  private:
    FBusyField& Field;
    FFieldSceneSettings Settings;
    std::size_t Display = 0;
};

template <class F> double TimedMs(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline const char* SortingName(std::int64_t sorting)
{
    return sorting == 0 ? "painter's order" : "per_pixel";
}

// Range 0: 0 painter's order, 1 depth sorted ("per_pixel").
inline void BuildFieldSceneFrameOfABusyField(benchmark::State& state)
{
    const std::unique_ptr<FBusyField> field = MakeBusyField();
    if (field->Setup)
    {
        state.SkipWithError(field->Setup->c_str());
        return;
    }
    FSceneBuilds builds(*field, state.range(0) == 0 ? FieldSorting::PaintersOrder : FieldSorting::PerPixel);
    std::vector<double> times;
    std::optional<std::string> error;
    for (auto _ : state)
    {
        const double ms = TimedMs([&] { error = builds.Step(); });
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        if (error)
        {
            state.SkipWithError(error->c_str());
            return;
        }
    }
    const double median = Median(std::move(times));
    const FSceneCounts counts = CountScene(builds.Frame);
    state.counters["display_frame_share_percent"] = 100.0 * median / DisplayFrameMs;
    state.counters["over_goal"] = median / GoalMs;
    state.counters["dynamic_corners"] = static_cast<double>(counts.DynamicCorners);
    state.counters["order_corners"] = static_cast<double>(counts.OrderCorners);
    state.counters["draw_passes"] = static_cast<double>(counts.DrawPasses);
    state.counters["reopened_polygons"] = static_cast<double>(counts.ReopenedPolygons);
}
BENCHMARK(BuildFieldSceneFrameOfABusyField)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("per_pixel")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The render side.

// The render queue for the GPU runs, made once; null with the reason when there is no headless context.
inline Gpu::FRenderCommandQueue* SceneQueue(std::string& skipped)
{
    static std::string reason;
    static std::unique_ptr<Gpu::FRenderCommandQueue> queue = []
    {
        TResult<std::unique_ptr<Gpu::FRenderCommandQueue>> made = StartBenchRenderQueue();
        if (!made)
        {
            reason = "no headless OpenGL context: " + made.Error().What();
            return std::unique_ptr<Gpu::FRenderCommandQueue>();
        }
        return std::move(*made);
    }();
    skipped = reason;
    return queue.get();
}

// What the passes run over: the busy field, its scene built halfway through the game frame in painter's
// order under one anti-aliasing setting, video memory on the GPU and the 1,280 x 960 output.
class FSceneOnGpu
{
  public:
    FSceneOnGpu(Gpu::FRenderCommandQueue& queue, std::uint8_t antiAliasing)
        : Queue(queue), Field(MakeBusyField()), Builds(*Field, FieldSorting::PaintersOrder, antiAliasing)
    {
        if (Field->Setup)
        {
            Setup = Field->Setup;
            return;
        }
        Setup = Builds.BuildAt(0.5f);
        if (Setup)
            return;
        Vram = MakeVramTexture(queue);
        FollowVram(*Vram, Field->Vram);
        queue.Enqueue("FieldSceneBenchTarget",
                      [this](Gpu::FRhiCommandList& list)
                      {
                          Gpu::FGpuTextureDesc desc = MakeTextureDesc("FieldSceneBenchOutput", TargetSize,
                                                                      Gpu::EPixelFormat::R8G8B8A8);
                          desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
                          TResult<Gpu::FGpuTextureRef> made = list.Device().CreateTexture(desc);
                          if (made)
                              Output = *made;
                      });
        queue.Flush();
        if (!Output)
            Setup = "the output target could not be made";
        else if (Vram->FirstFault)
            Setup = "video memory: " + Vram->FirstFault->What();
    }
    ~FSceneOnGpu()
    {
        // The static buffers and video memory go back through the queue before the field and the target.
        Field->Static.GpuBuffers.reset();
        Vram.reset();
        Queue.Flush();
    }

    const std::optional<std::string>& SetupError() const { return Setup; }
    const FFieldSceneFrame& Frame() const { return Builds.Frame; }

    // The scene pass into the whole output, finished on the GPU; its seconds, or none on a fault (written
    // to `error`).
    double Pass(std::optional<std::string>& error)
    {
        return Time(
            [this](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* output)
            {
                AddFieldScenePasses(graph, Field->Static, {Vram.get()}, Builds.Frame, output,
                                    {0, 0, TargetSize.X, TargetSize.Y});
            },
            error);
    }
    // A 1,280 x 960 target of the graph's cleared and blitted into the output.
    double ClearAndBlit(std::optional<std::string>& error)
    {
        return Time(
            [](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* output)
            {
                Gpu::FGpuTextureDesc desc =
                    MakeTextureDesc("FieldSceneBenchOffscreen", TargetSize, Gpu::EPixelFormat::R8G8B8A8);
                desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
                Gpu::FRdgTexture* offscreen = graph.CreateTexture(desc);
                Gpu::FClearValue clear;
                clear.Colour = {0.03f, 0.06f, 0.09f, 1.0f};
                Gpu::AddClearRenderTargetPass(graph, offscreen, clear);
                Gpu::AddDrawTexturePass(graph, offscreen, {{0, 0}, TargetSize}, output, {{0, 0}, TargetSize});
            },
            error);
    }

  private:
    template <class Add> double Time(Add&& add, std::optional<std::string>& error)
    {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        Queue.Enqueue("FieldSceneBenchGraph",
                      [&](Gpu::FRhiCommandList& list)
                      {
                          Gpu::FRenderGraphBuilder graph(list);
                          add(graph, graph.RegisterExternalTexture(Output));
                          if (FOptionalError failed = graph.Execute())
                              error = "the graph failed: " + failed->What();
                      });
        Queue.Flush();
        glFinish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!error && Vram->FirstFault)
            error = "video memory: " + Vram->FirstFault->What();
        return seconds;
    }

    Gpu::FRenderCommandQueue& Queue;
    std::unique_ptr<FBusyField> Field;
    FSceneBuilds Builds;
    std::shared_ptr<FVramTexture> Vram;
    Gpu::FGpuTextureRef Output;
    std::optional<std::string> Setup;
};

inline const char* AntiAliasingName(std::int64_t mode)
{
    return mode == FieldAntiAliasing::Msaa            ? "msaa"
           : mode == FieldAntiAliasing::Supersampling ? "supersampling"
                                                      : "no AA";
}

// Range 0: the anti-aliasing (0 none, 1 "msaa", 2 "supersampling"), 3 the clear and blit alone.
inline void FieldScenePassAt1280x960(benchmark::State& state)
{
    std::string skipped;
    Gpu::FRenderCommandQueue* queue = SceneQueue(skipped);
    if (queue == nullptr)
    {
        state.SkipWithError(skipped.c_str());
        return;
    }
    const bool clearOnly = state.range(0) == 3;
    FSceneOnGpu scene(*queue, static_cast<std::uint8_t>(clearOnly ? 0 : state.range(0)));
    if (scene.SetupError())
    {
        state.SkipWithError(scene.SetupError()->c_str());
        return;
    }
    std::optional<std::string> error;
    const auto run = [&] { return clearOnly ? scene.ClearAndBlit(error) : scene.Pass(error); };
    run(); // the first run makes the programs and the static buffers
    std::vector<double> times;
    for (auto _ : state)
    {
        const double seconds = run();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000.0);
        if (error)
        {
            state.SkipWithError(error->c_str());
            return;
        }
    }
    const double median = Median(std::move(times));
    state.counters["ms"] = median;
    state.counters["share_of_240hz_frame"] = median / DisplayFrameMs;
    if (!clearOnly)
    {
        state.counters["order_corners"] = static_cast<double>(scene.Frame().Order.size());
        state.counters["draw_passes"] = static_cast<double>(scene.Frame().DrawPasses.size());
    }
}
BENCHMARK(FieldScenePassAt1280x960)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->ArgName("aa_or_clear")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace FieldSceneStage

// Prints this stage's comparison lines after the registered benchmarks ran.
inline void PrintFieldSceneComparison()
{
    using namespace FieldSceneStage;
    for (const std::uint8_t sorting : {FieldSorting::PaintersOrder, FieldSorting::PerPixel})
    {
        const std::unique_ptr<FBusyField> field = MakeBusyField();
        if (field->Setup)
        {
            std::printf("field scene frame: %s\n", field->Setup->c_str());
            return;
        }
        FSceneBuilds builds(*field, sorting);
        std::optional<std::string> error;
        for (int i = 0; i < 60 && !error; ++i) // warm up
            error = builds.Step();
        std::vector<double> times;
        for (int i = 0; i < 2000 && !error; ++i)
            times.push_back(TimedMs([&] { error = builds.Step(); }));
        if (error)
        {
            std::printf("field scene frame: %s\n", error->c_str());
            return;
        }
        const double median = Median(std::move(times));
        const FFieldFrameBuffer& current = field->Current();
        const FSceneCounts counts = CountScene(builds.Frame);
        std::printf(
            "field scene frame (BuildFieldSceneFrame and the order, %s) of a busy field frame (%d scenery "
            "polygons in %d parts, %zu visible, %zu parts culled, %zu seamed polygons of which %zu reopened, "
            "%zu "
            "sprites, %zu particle quads, %d gears of %zu polygons and %zu gear triangles, the screen wave's "
            "%zu "
            "cells and %zu wide cells, blended at the display frame's fraction): median %.4f ms, %.2f%% of "
            "the "
            "%.2f ms display frame; goal: 1 ms or less, median / goal = %.3f, %s\n",
            SortingName(sorting), Polygons, Parts, current.SceneryOutput.DrawOrder.size(),
            SceneryDrawingStage::CulledParts(current.SceneryOutput), field->Static.SeamedPolygons.size(),
            counts.ReopenedPolygons, current.SpriteParts.size(), current.ParticleQuads.size(), Gears,
            current.GearModels.Primitives.size(), current.GearModels.ClothTriangles.size(),
            current.ScreenWave.size(), current.WideWaveGrid.size(), median, 100.0 * median / DisplayFrameMs,
            DisplayFrameMs, median / GoalMs, median <= GoalMs ? "met" : "not met");
        std::printf("  the scene: %zu dynamic corners, %zu order corners in %zu draw passes, %u triangles "
                    "dropped\n",
                    counts.DynamicCorners, counts.OrderCorners, counts.DrawPasses, counts.Dropped);
    }

    std::string skipped;
    Gpu::FRenderCommandQueue* queue = SceneQueue(skipped);
    if (queue == nullptr)
    {
        std::printf("field scene pass skipped: %s\n", skipped.c_str());
        return;
    }
    // Taking turns, a pass and a clear and blit each round, so that the machine's load falls on both alike.
    constexpr int Rounds = 15;
    for (const std::uint8_t mode :
         {FieldAntiAliasing::None, FieldAntiAliasing::Msaa, FieldAntiAliasing::Supersampling})
    {
        FSceneOnGpu scene(*queue, mode);
        if (scene.SetupError())
        {
            std::printf("field scene pass: %s\n", scene.SetupError()->c_str());
            return;
        }
        std::optional<std::string> error;
        scene.Pass(error); // the first runs make the programs and the static buffers
        scene.ClearAndBlit(error);
        std::vector<double> passes;
        std::vector<double> clears;
        for (int round = 0; round < Rounds && !error; ++round)
        {
            passes.push_back(1000.0 * scene.Pass(error));
            clears.push_back(1000.0 * scene.ClearAndBlit(error));
        }
        if (error)
        {
            std::printf("field scene pass: %s\n", error->c_str());
            return;
        }
        const double pass = Median(std::move(passes));
        const double clear = Median(std::move(clears));
        std::printf(
            "field scene pass at %d x %d (painter's order, %s; %zu order corners in %zu draw passes): "
            "median %.3f ms, share of the %.2f ms display frame %.3f; clear and blit of %d x %d: %.3f "
            "ms, share %.3f; pass / clear and blit = %.1f\n",
            TargetSize.X, TargetSize.Y, AntiAliasingName(mode), scene.Frame().Order.size(),
            scene.Frame().DrawPasses.size(), pass, DisplayFrameMs, pass / DisplayFrameMs, TargetSize.X,
            TargetSize.Y, clear, clear / DisplayFrameMs, pass / clear);
    }
}

} // namespace Varnoth::Bench
