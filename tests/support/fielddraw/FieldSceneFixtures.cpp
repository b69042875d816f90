/*
 * Supplies small hand-made pieces of a drawn field: scenery, gears, a frame buffer that refers to
 * both, and single sprites, particles, models and cloth triangles. The scenery comes first, since
 * the frame derives its views, polygon draws and draw order from the scenery it is given. Gears
 * are optional to the frame, but once used they have to outlive it, because its pieces point into
 * them. Textured pieces mostly share one texture page and palette, and positions, depths and
 * colours are simple numbers a test can predict.
 */
#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include "core/graphics/TextureKey.h"

namespace Varnoth::Test
{
namespace
{

// Callers with a three-cornered primitive pass 0 as the fourth index to fill the array.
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
    // Matrix entries are fixed point with 12 fraction bits, so 4096 is 1.0.
    transform.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    return transform;
}

} // namespace

// The scenery has two models of one part each and three polygons: a textured quad and a flat
// triangle in part 0, and a triangle with a colour per corner in part 1. Models, parts and
// polygons are tied together by index alone, so they have to be changed together.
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
        // Part 0 owns polygons 0 and 1, and part 1 owns polygon 2. The ranges follow the order in
        // which scenery.Polygons is filled below.
        record.FirstPolygon = part == 0 ? 0 : 2;
        record.PolygonCount = part == 0 ? 2 : 1;
        scenery.Parts.push_back(record);
    }

    FSceneryPolygon textured;
    textured.PartIndex = 0;
    textured.PrimitiveIndex = 0;
    textured.Shading.Code = 0x2D;
    textured.Shading.Colours = {128, 128, 128};
    // The page and palette are decoded from the same words the quad primitive carries, so the
    // polygon and its source primitive agree.
    textured.Page = DecodeTexpageWord(SceneFixtureTexpage);
    textured.Clut = DecodeClutWord(SceneFixtureClut);
    FSceneryPolygon semi;
    semi.PartIndex = 0;
    semi.PrimitiveIndex = 1;
    semi.Shading.Code = 0x22;
    semi.Shading.Colours = {200, 0, 0};
    FSceneryPolygon shaded;
    shaded.PartIndex = 1;
    // The primitive index counts within the part, so the third polygon of the scenery is primitive
    // 0 of part 1.
    shaded.PrimitiveIndex = 0;
    shaded.Shading.Code = 0x30;
    // Nine bytes give three corners a colour each: red, green and blue. The flat polygons above
    // fill only the first three.
    shaded.Shading.Colours = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    scenery.Polygons = {textured, semi, shaded};

    scenery.SeamEntries = {FSeamEntry{.Part = 0, .Vertex = 1, .Owner = 1, .X = 5.0f, .Y = 6.0f, .Z = 7.0f}};
    return scenery;
}

FSceneFixtureGears MakeSceneFixtureGears()
{
    FSceneFixtureGears gears;
    // Part and Lit live on the heap, so the raw pointers stored in the pieces stay valid when the
    // returned structure is moved.
    gears.Part = std::make_unique<FMdlPart>();
    gears.Part->Vertices = {{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}, {4, 4, 0}};
    gears.Part->Primitives = {Primitive(9, 0x2E, {0, 1, 2, 3}, {32, 32, 47, 32, 32, 47, 47, 47})};
    gears.Lit = std::make_unique<FModelLitPart>();
    FMdlShading shading;
    shading.Code = 0x2E;
    shading.Colours = {100, 100, 100};
    gears.Lit->Shading = {shading};
    // One word holds both halves: the page in the low 16 bits and the palette in the high 16.
    gears.Lit->TextureWords = {std::uint32_t{SceneFixtureTexpage} | std::uint32_t{SceneFixtureClut} << 16};

    // The shadow piece sets neither Piece nor Part and takes primitive 0 of the draw list; the
    // model piece takes primitive 1. Both use slot 0.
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

// Builds a frame in which every polygon of the scenery is visible and listed in the draw order by
// its own index. A null gears leaves the gear list at its defaults.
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
        // The fixed and the float view hold the same translation, so either path places part 1 at
        // (100, 0, 1000).
        view.View.Translation = {static_cast<std::int32_t>(100 * part), 0, 1000};
        view.FloatView.Translation = {100.0f * static_cast<float>(part), 0.0f, 1000.0f};
        output.PartViews.push_back(view);
        output.PartPositions.push_back(FLongVector{static_cast<std::int32_t>(100 * part), 0, 1000});
    }
    for (std::size_t polygon = 0; polygon < scenery.Polygons.size(); ++polygon)
    {
        FSceneryPolygonDraw draw;
        draw.Colours = scenery.Polygons[polygon].Shading.Colours;
        // Depths rise with the index: the three fixture polygons get 100, 101 and 102.
        draw.Depth = static_cast<std::uint16_t>(100 + polygon);
        draw.Visible = 1;
        output.PolygonDraws.push_back(draw);
        frame.DrawOrder.push_back(FDrawOrderEntry{static_cast<std::uint32_t>(polygon), DrawOrderKind::Scenery, 0});
    }

    if (gears != nullptr)
    {
        FModelDrawList& list = frame.GearModels;
        list.Key = SceneFixtureGearHash;
        // The pieces keep pointing into gears' Part and Lit, so gears has to live as long as the
        // frame is read.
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
        // Two entries match the primitives the pieces claim: 0 for the shadow and 1 for the model,
        // at depths 50 and 51. Gears with more primitives would need more entries here.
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

FBackdropBand MakeSceneFixtureBackdrop()
{
    FBackdropBand band;
    band.Active = 1;
    FBackdropSettings& settings = band.Settings;
    settings.On = 1;
    settings.Width = 160;
    settings.Height = 32;
    settings.PaletteY = 480;
    // No component value occurs twice among the three colours, so a swapped colour or channel
    // shows in the result.
    settings.ColourA = {10, 20, 30};
    settings.ColourB = {40, 50, 60};
    settings.ColourC = {70, 80, 90};
    band.Scroll = 80;
    band.Horizon = 112;
    band.Ground = 160;
    return band;
}

void SetSceneFixtureWave(FFieldFrameBuffer& frame, std::int32_t dx, std::int32_t dy, std::size_t wideCells)
{
    // Cells are 16 by 16 and numbered row by row. With 20 columns from column 0, cell 21 is column
    // 1 of row 1, so its first corner is (16 + dx, 16 + dy). Every corner gets the same offset, so
    // the wave shifts the picture without bending it.
    const auto place = [dx, dy](std::size_t cell, std::size_t columns, std::int32_t firstColumn) {
        FWaveCell wave;
        const std::int32_t x = (firstColumn + static_cast<std::int32_t>(cell % columns)) * 16 + dx;
        const std::int32_t y = static_cast<std::int32_t>(cell / columns) * 16 + dy;
        wave.Corners = {{{x, y}, {x + 16, y}, {x, y + 16}, {x + 16, y + 16}}};
        return wave;
    };
    frame.ScreenWaveOn = true;
    for (std::size_t cell = 0; cell < frame.ScreenWave.size(); ++cell)
        frame.ScreenWave[cell] = place(cell, 20, 0);
    // Clearing first makes a second call replace the grid instead of extending it; wideCells 0
    // leaves it empty.
    frame.WideWaveGrid.clear();
    // 56 columns from column -18 cover x from -288 to 608, which is 288 beyond each side of the
    // 320-wide area.
    for (std::size_t cell = 0; cell < wideCells; ++cell)
        frame.WideWaveGrid.push_back(place(cell, 56, -18));
}

FSpriteInstance MakeSceneFixtureAnchor(std::uint32_t id, const std::array<std::int32_t, 3>& position,
                                       bool world)
{
    FSpriteInstance anchor;
    anchor.InstanceId = id;
    // The same position is stored as floats and as integers, so readers of either field see the
    // anchor in one place.
    anchor.CameraPosition = {static_cast<float>(position[0]), static_cast<float>(position[1]),
                             static_cast<float>(position[2])};
    anchor.FieldPosition = position;
    anchor.Shadow = world ? 1 : 0;
    return anchor;
}

FFieldSpritePart MakeSceneFixtureSprite(std::uint16_t instance, const std::array<std::int32_t, 3>& at,
                                        std::int32_t order)
{
    FFieldSpritePart sprite;
    sprite.Instance = instance;
    FSpriteQuad& quad = sprite.Quad;
    quad.Transform = Identity();
    quad.Transform.Translation = {at[0], at[1], at[2]};
    // The quad stands on its origin, 16 units wide and 16 high, while its texels run 16 across and
    // 32 down, so v advances two texels for each unit of y.
    quad.Corners = {{{-8, -16, 0}, {8, -16, 0}, {-8, 0, 0}, {8, 0, 0}}};
    quad.U0 = 0;
    quad.U1 = 16;
    quad.V0 = 0;
    quad.V1 = 32;
    quad.PartV0 = 0;
    quad.PartV1 = 32;
    quad.Texpage = SceneFixtureTexpage;
    quad.Clut = SceneFixtureClut;
    // All three bytes are equal, so the tint reads the same in either channel order.
    quad.Colour = 0x404040;
    quad.Order = order;
    return sprite;
}

FParticleQuad MakeSceneFixtureParticleQuad(std::uint32_t id, std::uint16_t life,
                                           const std::array<std::int32_t, 3>& position,
                                           const std::array<std::uint8_t, 3>& colour)
{
    FParticleQuad quad;
    quad.Id = id;
    quad.Life = life;
    quad.Transform = Identity();
    quad.Transform.Translation = {position[0], position[1], position[2]};
    quad.Corners = {{{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}, {4, 4, 0}}};
    // Each word packs u in the low half and v in the high half, in the order of the corners: (0,
    // 0), (15, 0), (0, 15), (15, 15).
    quad.TextureWords = {0u, 15u, 15u << 16, 15u | 15u << 16};
    quad.TexturePage = SceneFixtureTexpage;
    quad.Clut = SceneFixtureClut;
    quad.Colour = colour;
    quad.Depth = 40;
    quad.Position = position;
    return quad;
}

FChildModelObject MakeSceneFixtureModelObject(const std::array<std::int32_t, 3>& translation)
{
    FChildModelObject model;
    model.View = Identity();
    model.View.Translation = {translation[0], translation[1], translation[2]};
    // The translation is kept in the view and on its own; the two have to agree.
    model.Translation = translation;
    return model;
}

FChildModelPrimitive MakeSceneFixtureModelPolygon(std::uint32_t object, std::uint32_t id, std::uint8_t kind)
{
    FChildModelPrimitive primitive;
    primitive.Object = object;
    primitive.Id = id;
    primitive.Kind = kind;
    // The count comes from the kind, while the four vertices, UV pairs and colours below are
    // filled whatever it is. A three-cornered kind therefore carries a fourth corner that its
    // count leaves out.
    primitive.VertexCount = GetPrimitiveKind(kind).Vertices;
    primitive.Vertices = {{{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}, {4, 4, 0}}};
    primitive.Uvs = {0, 0, 31, 0, 0, 31, 31, 31};
    primitive.Texpage = SceneFixtureTexpage;
    primitive.Clut = SceneFixtureClut;
    primitive.Colours = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    primitive.Depth = 60;
    primitive.Visible = 1;
    return primitive;
}

FLitTriangle MakeSceneFixtureClothTriangle(std::uint8_t key, const std::array<std::uint32_t, 3>& ids,
                                           const std::array<FShortVector, 3>& vertices)
{
    FLitTriangle triangle;
    triangle.Vertices = vertices;
    // Each corner has a different single channel lit, so a reordered corner can be told from its
    // colour.
    triangle.Colours = {{{10, 0, 0}, {0, 20, 0}, {0, 0, 30}}};
    triangle.Uvs = {{{0, 0}, {15, 0}, {0, 15}}};
    triangle.Texpage = 0x0819;
    triangle.Clut = 0x8010;
    triangle.Depth = 70;
    // The caller's key becomes the object number, and ids run parallel to vertices, one for each
    // corner.
    triangle.Object = key;
    triangle.Ids = ids;
    return triangle;
}

} // namespace Varnoth::Test
