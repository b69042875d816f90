#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include "core/graphics/TextureKey.h"

namespace Varnoth::Test
{
namespace
{

FMdlPrimitive Primitive(std::uint8_t kind, std::uint8_t code, std::array<std::uint16_t, 4> indices,
                        std::array<std::uint8_t, 8> uvs = {})
{
    FMdlPrimitive primitive;
    primitive.Kind = kind;
    primitive.Code = code;
    primitive.Indices = indices;
    primitive.Uvs = uvs;
    return primitive;
}

FFixedTransform Identity()
{
    FFixedTransform transform;
    transform.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    return transform;
}

} // namespace

FSceneryModel MakeSceneFixtureScenery()
{
    FSceneryModel scenery;

    FMdlPart first;
    first.Vertices = {{-10, -10, 0}, {10, -10, 0}, {-10, 10, 0}, {10, 10, 0}};
    FMdlPrimitive quad = Primitive(13, 0x2D, {0, 1, 2, 3}, {0, 0, 31, 0, 0, 31, 31, 31});
    quad.Texpage = SceneFixtureTexpage;
    quad.Clut = SceneFixtureClut;
    first.Primitives = {quad, Primitive(4, 0x22, {0, 1, 2, 0})};
    FMdlPart second;
    second.Vertices = {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}};
    second.Primitives = {Primitive(6, 0x30, {0, 1, 2, 0})};
    scenery.Models = {FMdlModel{first}, FMdlModel{second}};

    for (std::uint16_t part = 0; part < 2; ++part)
    {
        FSceneryPart record;
        record.ActorIndex = part;
        record.Transform = Identity();
        record.Placement = Identity();
        record.ModelIndex = part;
        record.FirstPolygon = part == 0 ? 0 : 2;
        record.PolygonCount = part == 0 ? 2 : 1;
        scenery.Parts.push_back(record);
    }

    FSceneryPolygon textured;
    textured.PartIndex = 0;
    textured.PrimitiveIndex = 0;
    textured.Shading.Code = 0x2D;
    textured.Shading.Colours = {128, 128, 128};
    textured.Page = DecodeTexpageWord(SceneFixtureTexpage);
    textured.Clut = DecodeClutWord(SceneFixtureClut);
    FSceneryPolygon semi;
    semi.PartIndex = 0;
    semi.PrimitiveIndex = 1;
    semi.Shading.Code = 0x22;
    semi.Shading.Colours = {200, 0, 0};
    FSceneryPolygon shaded;
    shaded.PartIndex = 1;
    shaded.PrimitiveIndex = 0;
    shaded.Shading.Code = 0x30;
    shaded.Shading.Colours = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    scenery.Polygons = {textured, semi, shaded};

    scenery.SeamEntries = {FSeamEntry{.Part = 0, .Vertex = 1, .Owner = 1, .X = 5.0f, .Y = 6.0f, .Z = 7.0f}};
    return scenery;
}

FSceneFixtureGears MakeSceneFixtureGears()
{
    FSceneFixtureGears gears;
    gears.Part = std::make_unique<FMdlPart>();
    gears.Part->Vertices = {{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}, {4, 4, 0}};
    gears.Part->Primitives = {Primitive(9, 0x2E, {0, 1, 2, 3}, {32, 32, 47, 32, 32, 47, 47, 47})};
    gears.Lit = std::make_unique<FModelLitPart>();
    FMdlShading shading;
    shading.Code = 0x2E;
    shading.Colours = {100, 100, 100};
    gears.Lit->Shading = {shading};
    gears.Lit->TextureWords = {std::uint32_t{SceneFixtureTexpage} | std::uint32_t{SceneFixtureClut} << 16};

    FModelPiece shadow;
    shadow.SlotId = 0;
    shadow.HalfWidth = 16;
    shadow.HalfDepth = 8;
    shadow.FirstPrimitive = 0;
    shadow.PrimitiveCount = 1;
    FModelPiece model;
    model.SlotId = 0;
    model.Piece = gears.Lit.get();
    model.Part = gears.Part.get();
    model.FirstPrimitive = 1;
    model.PrimitiveCount = 1;
    gears.Pieces = {shadow, model};
    return gears;
}

FFieldFrameBuffer MakeSceneFixtureFrame(const FSceneryModel& scenery, std::uint32_t frameId,
                                        const FSceneFixtureGears* gears)
{
    FFieldFrameBuffer frame;
    frame.FrameId = frameId;
    frame.Continuous = 1;
    frame.ClearColour = {8, 16, 24};
    frame.AreaX = 0;
    frame.AreaY = 0;
    frame.AreaWidth = 320;
    frame.AreaHeight = 224;
    for (FFixedTransform& view : frame.DerivedViews)
        view = Identity();
    frame.Distance = 256;
    frame.Eye = {0, 0, -1000};
    frame.Target = {0, 0, 0};

    FSceneryFrame& output = frame.SceneryOutput;
    for (std::size_t part = 0; part < scenery.Parts.size(); ++part)
    {
        FSceneryPartView view;
        view.View = Identity();
        view.View.Translation = {static_cast<std::int32_t>(100 * part), 0, 1000};
        view.FloatView.Translation = {100.0f * static_cast<float>(part), 0.0f, 1000.0f};
        output.PartViews.push_back(view);
        output.PartPositions.push_back(FLongVector{static_cast<std::int32_t>(100 * part), 0, 1000});
    }
    for (std::size_t polygon = 0; polygon < scenery.Polygons.size(); ++polygon)
    {
        FSceneryPolygonDraw draw;
        draw.Colours = scenery.Polygons[polygon].Shading.Colours;
        draw.Depth = static_cast<std::uint16_t>(100 + polygon);
        draw.Visible = 1;
        output.PolygonDraws.push_back(draw);
        frame.DrawOrder.push_back(FDrawOrderEntry{static_cast<std::uint32_t>(polygon), DrawOrderKind::Scenery, 0});
    }

    if (gears != nullptr)
    {
        FModelDrawList& list = frame.GearModels;
        list.Key = SceneFixtureGearHash;
        list.Pieces = gears->Pieces;
        for (std::size_t piece = 0; piece < gears->Pieces.size(); ++piece)
        {
            FModelPieceTransform transform;
            transform.Transform = Identity();
            transform.Transform.Translation = {0, 0, 500};
            transform.SlotPosition = {0, 0, 500};
            transform.Drawn = 1;
            list.PieceTransforms.push_back(transform);
        }
        for (std::size_t primitive = 0; primitive < 2; ++primitive)
        {
            FModelPrimitiveEntry entry;
            entry.Colours = {{{60, 70, 80}, {60, 70, 80}, {60, 70, 80}, {60, 70, 80}}};
            entry.Depth = static_cast<std::uint16_t>(50 + primitive);
            entry.Visible = 1;
            list.Primitives.push_back(entry);
        }
    }
    return frame;
}

} // namespace Varnoth::Test
