// The scenery's build at map entry, the field's light builders and the marking of screen surfaces.

#include "core/fielddraw/SceneryModel.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldMap.h"
#include "core/fielddraw/ScenerySeams.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

namespace Varnoth
{

// Map 81 fills three rows, so MarkSceneryScreens walks the whole table instead of stopping at the
// first match. A row only nominates an actor; the shape test of IsScreenSurface still decides
// whether its part is marked.
const std::array<FSpecialSceneryPart, 8> SpecialSceneryParts = {{
    {4, 14},
    {39, 16},
    {73, 6},
    {81, 2},
    {81, 3},
    {81, 4},
    {514, 26},
    {514, 27},
}};

namespace
{

// Polygon records name their part and primitive in 16 bits.
constexpr std::size_t MostSceneryParts = std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1;
// A primitive's position is stored in 16 bits, so 65,536 primitives, numbered 0 to 65,535, still
// fit.
constexpr std::size_t MostPartPrimitives = MostSceneryParts;
// What one scenery may hold in all: far above any map of the game (a few tens of thousands), it keeps a mod
// map whose many actors place one large model from asking for gigabytes here and in every drawn frame.
constexpr std::uint64_t MostSceneryPolygons = std::uint64_t{1} << 20;
constexpr std::uint64_t MostSceneryVertices = std::uint64_t{1} << 20;

// The rotation the lights are loaded through for the field's actors and the scenery's build-time shading:
// a look between two equal points (the zero matrix) after the identity rotation.
FFixedTransform FieldLightingRotation() noexcept
{
    return MultiplyMatrix(FieldLookAt({0, 0, 0}, {0, 0, 0}), MakeRotationMatrixXyz({0, 0, 0}));
}

void SetFieldLight(FLightSetup& lights, int index, const FFieldLightRecord& record) noexcept
{
    lights.SetLight(index, {record.DirectionX, record.DirectionY, record.DirectionZ},
                    {Mul16(record.Red, 8), Mul16(record.Green, 8), Mul16(record.Blue, 8)});
}

// The model part a scenery part shows, or null when its model is missing or has no parts.
const FMdlPart* FindScenePart(const std::vector<FMdlModel>& models, std::uint16_t model) noexcept
{
    // The pointer leads into the models vector itself, so it holds only while that vector is left
    // unchanged. Both callers finish with it before anything touches the list.
    return model < models.size() && !models[model].empty() ? &models[model].front() : nullptr;
}

// Whether a part's primitives are textured quads that tile one flat 4:3 rectangle of its model space.
bool IsScreenSurface(const FMdlPart& part)
{
    // The bounds start inside out so that the first quad replaces them. A part without primitives
    // would leave lowZ and highZ unequal and so be no screen.
    std::int32_t lowX = std::numeric_limits<std::int32_t>::max();
    std::int32_t highX = std::numeric_limits<std::int32_t>::min();
    std::int32_t lowY = lowX, highY = highX, lowZ = lowX, highZ = highX;
    std::int64_t areaSum = 0;
    for (const FMdlPrimitive& primitive : part.Primitives)
    {
        const FPrimitiveKind& kind = GetPrimitiveKind(primitive.Kind);
        if (kind.Vertices != 4 || kind.Textured == 0)
            return false;
        std::array<FShortVector, 4> corners;
        for (std::size_t i = 0; i < 4; ++i)
        {
            // Indices are checked when a model is read; a part changed since then is no screen.
            if (primitive.Indices[i] >= part.Vertices.size())
                return false;
            corners[i] = part.Vertices[primitive.Indices[i]];
        }
        // Given a braced list, std::minmax returns its two values by copy, so the names stay valid
        // after the list is gone.
        const auto [minX, maxX] = std::minmax({corners[0].X, corners[1].X, corners[2].X, corners[3].X});
        const auto [minY, maxY] = std::minmax({corners[0].Y, corners[1].Y, corners[2].Y, corners[3].Y});
        if (minX == maxX || minY == maxY)
            return false;
        int atLowX = 0;
        int atLowY = 0;
        for (const FShortVector& corner : corners)
        {
            // Each corner must lie on the quad's own bounding lines, which refuses a turned quad:
            // with corners (2,0), (4,2), (2,4) and (0,2), the first has X 2, neither 0 nor 4.
            if ((corner.X != minX && corner.X != maxX) || (corner.Y != minY && corner.Y != maxY))
                return false;
            atLowX += corner.X == minX ? 1 : 0;
            atLowY += corner.Y == minY ? 1 : 0;
        }
        // Two corners are required at the low side of each axis. Corners (0,0), (0,0), (0,3) and
        // (4,3) all lie on the bounding lines but give atLowX 3, and the part is refused.
        if (atLowX != 2 || atLowY != 2)
            return false;
        for (const FShortVector& corner : corners)
        {
            // One depth range is kept over all quads, so both a tilt inside one quad and a step
            // between two make lowZ differ from highZ at the end.
            lowZ = std::min<std::int32_t>(lowZ, corner.Z);
            highZ = std::max<std::int32_t>(highZ, corner.Z);
        }
        lowX = std::min<std::int32_t>(lowX, minX);
        highX = std::max<std::int32_t>(highX, maxX);
        lowY = std::min<std::int32_t>(lowY, minY);
        highY = std::max<std::int32_t>(highY, maxY);
        // The first factor is widened before the product, since two sides near 65,535 would
        // overflow 32 bits.
        areaSum += std::int64_t{maxX - minX} * (maxY - minY);
    }
    const std::int64_t width = std::int64_t{highX} - lowX;
    const std::int64_t height = std::int64_t{highY} - lowY;
    // The ratio is compared by cross products to stay in whole numbers. Two quads of 160 by 240
    // side by side span 320 by 240: 320 * 3 and 240 * 4 are both 960, and the areas sum to 76,800,
    // the whole rectangle. A gap between them would leave the sum short.
    return lowZ == highZ && width * 3 == height * 4 && areaSum == width * height;
}

// One part and its polygons appended to the model; the fault without the actor prefix.
FOptionalError AppendSceneryPart(FSceneryModel& model, const FFieldMap& map, const FActorModelBounds& bounds,
                                 const FGeometryState& shadingState, std::uint64_t& vertexTotal)
{
    // The loader builds one entry per definition that places a model the map has; a hand-made map may
    // name others.
    if (bounds.Actor >= map.ActorDefinitions.size())
        return MakeError("the map lacks its definition");
    const FFieldActorDefinition& definition = map.ActorDefinitions[bounds.Actor];
    // The flags are checked before the model is looked up, so a definition with a refused mode
    // reports that fault even when its model is missing too.
    TResult<FSceneryPart> built = BuildSceneryPart(definition, bounds);
    if (built.HasError())
        return std::move(built).Error();
    FSceneryPart& scenery = *built;

    const FMdlPart* part = FindScenePart(model.Models, definition.ModelIndex());
    if (part == nullptr)
        return MakeError("places model ", definition.ModelIndex(), ", which the map lacks");
    if (model.Parts.size() >= MostSceneryParts)
        return MakeError("the scenery already holds ", MostSceneryParts,
                         " parts, as many as its polygons can name");
    if (part->Primitives.size() > MostPartPrimitives)
        return MakeError("model ", definition.ModelIndex(), " has ", part->Primitives.size(),
                         " primitives, more than the ", MostPartPrimitives, " its polygons can name");
    if (model.Polygons.size() + part->Primitives.size() > MostSceneryPolygons)
        return MakeError("the scenery would hold more than ", MostSceneryPolygons, " polygons");
    // Vertices are counted for each placement, not each model: ten actors placing one model of 500
    // vertices use 5,000 of the limit. The running total lives in BuildSceneryModel, because the
    // model stores no such sum.
    if (vertexTotal + part->Vertices.size() > MostSceneryVertices)
        return MakeError("the scenery would hold more than ", MostSceneryVertices, " vertices");

    // Modes 1 and 3 were already refused by BuildSceneryPart, so a nonzero field here means mode
    // 2.
    const bool lit = (definition.Flags() & SceneryFlag::LightMode) != 0;
    TResult<std::vector<FMdlShading>> shaded = ShadeMdlPartPrimitives(*part, lit, shadingState);
    if (shaded.HasError())
        return std::move(shaded).Error();
    const std::vector<FMdlShading>& shadings = *shaded;

    if (scenery.DrawKind == 1 && part->LightData == 0 &&
        std::any_of(shadings.begin(), shadings.end(),
                    [](const FMdlShading& s) { return IsShadedLightingMode(s.LightingMode); }))
        return MakeError("relit without room for its light data");

    // Every check that returns a fault lies above, so polygons, part and vertex total are added
    // together or not at all. The start is read before the loop appends: after a first part of 12
    // polygons, a second with 5 gets FirstPolygon 12 and PolygonCount 5.
    scenery.FirstPolygon = static_cast<std::uint32_t>(model.Polygons.size());
    scenery.PolygonCount = static_cast<std::uint32_t>(shadings.size());
    // This is the index the push_back below will give the part, so it must be read before that
    // call. The limit on parts above keeps the cast from losing bits.
    const auto partIndex = static_cast<std::uint16_t>(model.Parts.size());
    for (std::size_t i = 0; i < shadings.size(); ++i)
    {
        // Shadings and primitives are walked by one index, so shading i must belong to primitive
        // i.
        const FMdlPrimitive& primitive = part->Primitives[i];
        FSceneryPolygon polygon;
        polygon.PartIndex = partIndex;
        polygon.PrimitiveIndex = static_cast<std::uint16_t>(i);
        polygon.Shading = shadings[i];
        if (GetPrimitiveKind(primitive.Kind).Textured != 0)
        {
            // Words the primitive does not give are the ones the models drawn before it left behind.
            polygon.Page =
                DecodeTexpageWord(primitive.NoTexpageWord != 0 ? bounds.Texpage : primitive.Texpage);
            polygon.Clut = DecodeClutWord(primitive.NoClutWord != 0 ? bounds.Clut : primitive.Clut);
        }
        model.Polygons.push_back(polygon);
    }
    model.Parts.push_back(std::move(scenery));
    vertexTotal += part->Vertices.size();
    return std::nullopt;
}

} // namespace

// Written out because std::span has no equality of its own, so a defaulted operator would be
// deleted. The cast to the base brings the pose into the tuple; a member added to FSceneryPart
// must be added here too, or differences in it go unnoticed.
bool operator==(const FSceneryPart& a, const FSceneryPart& b) noexcept
{
    const auto members = [](const FSceneryPart& p)
    {
        return std::tie(static_cast<const FSceneryPartPose&>(p), p.ModelIndex, p.Placement, p.CentreX,
                        p.CentreY, p.CentreZ, p.Extent, p.DrawKind, p.Hidden, p.DrawnFirst, p.ScreenSurface,
                        p.FlatColour, p.FirstPolygon, p.PolygonCount);
    };
    return members(a) == members(b) && std::ranges::equal(a.ModelVertexPositions, b.ModelVertexPositions);
}

TResult<FSceneryPart> BuildSceneryPart(const FFieldActorDefinition& definition,
                                       const FActorModelBounds& bounds)
{
    const std::uint16_t flags = definition.Flags();
    const int matrixMode = flags & SceneryFlag::MatrixMode;
    if (matrixMode == 2 || matrixMode == 3)
        return MakeError("matrix mode ", matrixMode);
    // The shift turns the masked bits into a mode number: flags 0x0008 give light mode 2.
    const int lightMode = (flags & SceneryFlag::LightMode) >> 2;
    if (lightMode == 1 || lightMode == 3)
        return MakeError("light mode ", lightMode);
    if ((flags & SceneryFlag::AlternateDrawMode) != 0)
        return MakeError("the kernel's alternate draw mode");

    FSceneryPart part;
    part.ActorIndex = bounds.Actor;
    part.ModelIndex = definition.ModelIndex();
    part.Transform =
        MakeRotationMatrixXyz({definition.RotationX(), definition.RotationY(), definition.RotationZ()});
    // Coordinates are kept as signed 16-bit values, so a raw 0xFFFF becomes -1.
    part.Transform.Translation = {static_cast<std::int16_t>(definition.X()),
                                  static_cast<std::int16_t>(definition.Y()),
                                  static_cast<std::int16_t>(definition.Z())};
    // Copied only once both rotation and translation are set, since IsUnmoved later compares the
    // pose with it.
    part.Placement = part.Transform;
    part.CentreX = bounds.CentreX;
    part.CentreY = bounds.CentreY;
    part.CentreZ = bounds.CentreZ;
    part.Extent = bounds.Size;
    // Lighting wins over far-vertex sorting: flags 0x0018 give kind 1, 0x0010 alone gives 2, and
    // neither gives 0.
    part.DrawKind = lightMode == 2 ? 1 : (flags & SceneryFlag::FarVertexSort) != 0 ? 2 : 0;
    part.CameraAligned = matrixMode == 1 ? 1 : 0;
    part.Hidden = (flags & SceneryFlag::Hidden) != 0 ? 1 : 0;
    part.DrawnFirst = (flags & SceneryFlag::DrawnFirst) != 0 ? 1 : 0;
    return part;
}

// The first fault ends the build and drops the partly filled model, so a caller gets either a
// complete scenery or an error. The lights come before the parts because each part's shading needs
// the state made from them.
TResult<FSceneryModel> BuildSceneryModel(const FFieldMap& map)
{
    FSceneryModel model;
    model.Models = map.Models;
    model.Lights = BuildFieldLights(map);
    const FGeometryState shadingState = MakeFieldLightingGeometry(model.Lights);
    std::uint64_t vertexTotal = 0;
    for (const FActorModelBounds& bounds : map.ActorModelBounds)
        if (FOptionalError fault = AppendSceneryPart(model, map, bounds, shadingState, vertexTotal))
            return MakeError("actor ", bounds.Actor, ": ", *fault);
    // Seams come last, because an entry names two parts by index and the part list must be
    // complete by then.
    model.SeamEntries = CloseScenerySeams(model);
    return model;
}

FLightSetup BuildFieldLights(const FFieldMap& map)
{
    FLightSetup lights;
    SetFieldLight(lights, 0, map.LightRecords[0]);
    SetFieldLight(lights, 1, map.LightRecords[1]);
    SetFieldLight(lights, 2, map.LightRecords[0]);
    const std::array<std::int16_t, 3>& ambient = map.AmbientColour;
    // An ambient component of 128 becomes 2,048.
    lights.SetBackColour({static_cast<std::uint16_t>(Mul16(ambient[0], 16)),
                          static_cast<std::uint16_t>(Mul16(ambient[1], 16)),
                          static_cast<std::uint16_t>(Mul16(ambient[2], 16))});
    return lights;
}

FGeometryState MakeFieldLightingGeometry(const FLightSetup& lights)
{
    FGeometryState state;
    lights.LoadIntoGeometry(state, FieldLightingRotation());
    return state;
}

// Run this on a built model, as it searches the finished parts. It only sets marks and never
// clears one, so repeating it changes nothing.
void MarkSceneryScreens(std::int32_t map, FSceneryModel& model)
{
    for (const FSpecialSceneryPart& row : SpecialSceneryParts)
    {
        // A negative map number turns into a huge unsigned one, 4,294,967,295 for -1, and matches
        // no row.
        if (row.Map != static_cast<std::uint32_t>(map))
            continue;
        for (FSceneryPart& part : model.Parts)
        {
            // The search goes on after a match, so each part with this actor index is tested.
            if (part.ActorIndex != (row.Actor & 0xFFFF))
                continue;
            const FMdlPart* shown = FindScenePart(model.Models, part.ModelIndex);
            // Parts with nothing to show or with a Mime value are passed over before the shape
            // test, however flat they are.
            if (shown == nullptr || shown->Primitives.empty() || shown->Mime.has_value())
                continue;
            if (IsScreenSurface(*shown))
                part.ScreenSurface = 1;
        }
    }
}

} // namespace Varnoth
