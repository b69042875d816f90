// The field's scenery over random maps: actor definitions, bounds entries (built by the map loader from
// the definitions and models, or taken as they come, as a hand-made map may hold them), the light records
// and the MDL model list; the scenery is built (and its screens marked), then drawn for a few frames under
// random views, screens and part poses, as the scenery pass leaves them before each drawing. Nothing may
// crash, read out of bounds or run without end; a refused build names its actor, and a built scenery and
// each drawn frame agree with their map and with themselves.
//
// Input:
//   0      definitions (bits 0-5)            1     bit 0 bounds entries as given, bit 1 screens marked,
//                                                  bit 2 culling "in_range"
//   2      bounds entries as given (bits 0-5) 3    frames - 1 (bits 0-1)
//   4-5    the map number (signed)           6-29  the two light records (six signed 16-bit values each)
//   30-35  the ambient colour                36-39 the MDL model list's length
//   then the definitions (16 bytes each), the bounds entries as given (14 bytes each: actor, page word, CLUT
//   word, centre x, y, z, size), the model list, and the frames, each:
//     six views (nine 16-bit matrix values and three 32-bit translation values each), the 32-bit
//     projection distance, the screen's fog switch, six fog colours, fog near and far, far clip, the
//     32-bit cull margins x and y, two pose transforms, a 6-byte vertex offset, and two bytes for each of
//     the first 64 parts (the rest take those of part k mod 64): bit 0 attached, 1 camera-aligned, 2 never
//     culled, 3 flat colour, 4 hidden, 5-6 the draw kind, 7 morphed vertices; in the second byte bit 0 the
//     first pose transform as the part's own, bit 1 one morphed vertex too many.
//   Bytes past the end read as 0.

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/field/FieldMap.h"
#include "core/fielddraw/FieldView.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/graphics/Mdl.h"
#include "fuzz/FuzzReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t HeadBytes = 40;
constexpr std::size_t PosedParts = 64;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::int16_t Short(FFuzzReader& in)
{
    return static_cast<std::int16_t>(in.Word());
}

FFixedTransform ReadTransform(FFuzzReader& in)
{
    FFixedTransform t;
    for (std::int16_t& m : t.Matrix)
        m = Short(in);
    t.Translation = {in.Signed(), in.Signed(), in.Signed()};
    return t;
}

const FMdlPart* ScenePart(const FSceneryModel& model, const FSceneryPart& part)
{
    return part.ModelIndex < model.Models.size() && !model.Models[part.ModelIndex].empty()
               ? &model.Models[part.ModelIndex].front()
               : nullptr;
}

// What a built scenery holds: one part per bounds entry, each with its contiguous polygons, one per
// primitive of its model part, and seam entries sorted without duplicates between different parts.
void CheckBuilt(const FFieldMap& map, const FSceneryModel& model)
{
    Check(model.Models == map.Models);
    Check(model.Parts.size() == map.ActorModelBounds.size());
    std::size_t polygons = 0;
    for (std::size_t k = 0; k < model.Parts.size(); ++k)
    {
        const FSceneryPart& part = model.Parts[k];
        Check(part.ActorIndex == map.ActorModelBounds[k].Actor);
        const FMdlPart* shown = ScenePart(model, part);
        Check(shown != nullptr);
        Check(part.FirstPolygon == polygons && part.PolygonCount == shown->Primitives.size());
        for (std::uint32_t j = 0; j < part.PolygonCount; ++j)
        {
            const FSceneryPolygon& polygon = model.Polygons[polygons + j];
            Check(polygon.PartIndex == k && polygon.PrimitiveIndex == j);
            if (GetPrimitiveKind(shown->Primitives[j].Kind).Textured == 0)
                Check(polygon.Page == FTexturePage{0, 0, 0, 0} && polygon.Clut == FClutPosition{});
        }
        polygons += part.PolygonCount;
    }
    Check(polygons == model.Polygons.size());
    for (std::size_t e = 0; e < model.SeamEntries.size(); ++e)
    {
        const FSeamEntry& entry = model.SeamEntries[e];
        Check(entry.Part < model.Parts.size() && entry.Owner < model.Parts.size() &&
              entry.Owner != entry.Part);
        Check(entry.Vertex < ScenePart(model, model.Parts[entry.Part])->Vertices.size());
        if (e > 0)
        {
            const FSeamEntry& before = model.SeamEntries[e - 1];
            Check(before.Part < entry.Part || (before.Part == entry.Part && before.Vertex < entry.Vertex));
        }
    }
}

// One frame: the view, the screen and every part's pose read from the input, then the drawing.
void DrawOneFrame(FFuzzReader& in, FSceneryModel& model, std::uint8_t culling, FSceneryFrame& frame)
{
    FFieldView view;
    for (FFixedTransform& derived : view.DerivedViews)
        derived = ReadTransform(in);
    view.Distance = in.Signed();

    FFieldScreen& screen = model.Screen;
    screen.FogOn = static_cast<std::uint8_t>(in.Byte());
    for (std::uint8_t& colour : screen.FogColours)
        colour = static_cast<std::uint8_t>(in.Byte());
    screen.FogNear = Short(in);
    screen.FogFar = Short(in);
    screen.Word12 = static_cast<std::uint16_t>(in.Word());
    screen.CullMarginX = in.Signed();
    screen.CullMarginY = in.Signed();

    const FFixedTransform own = ReadTransform(in);
    const FFixedTransform local = ReadTransform(in);
    const FShortVector offset{Short(in), Short(in), Short(in)};
    std::array<std::array<std::uint8_t, 2>, PosedParts> poses{};
    for (std::array<std::uint8_t, 2>& pose : poses)
        pose = {static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte())};

    // The morphed vertices live until the drawing is done, as the scenery pass keeps them.
    std::vector<std::vector<FShortVector>> morphed(model.Parts.size());
    for (std::size_t k = 0; k < model.Parts.size(); ++k)
    {
        FSceneryPart& part = model.Parts[k];
        const std::array<std::uint8_t, 2>& pose = poses[k % PosedParts];
        part.Attached = pose[0] & 1;
        part.CameraAligned = (pose[0] >> 1) & 1;
        part.NeverCulled = (pose[0] >> 2) & 1;
        part.FlatColour = (pose[0] >> 3) & 1;
        part.Hidden = (pose[0] >> 4) & 1;
        part.DrawKind = (pose[0] >> 5) & 3;
        part.Transform = (pose[1] & 1) != 0 ? own : part.Placement;
        part.LocalTransform = local;
        part.ModelVertexPositions = {};
        if ((pose[0] & 0x80) != 0)
        {
            morphed[k] = ScenePart(model, part)->Vertices;
            for (FShortVector& v : morphed[k])
                v = {Add16(v.X, offset.X), Add16(v.Y, offset.Y), Add16(v.Z, offset.Z)};
            if ((pose[1] & 2) != 0)
                morphed[k].push_back(offset);
            part.ModelVertexPositions = morphed[k];
        }
    }

    model.DrawFrame(view, culling, frame);

    Check(frame.PartViews.size() == model.Parts.size());
    Check(frame.PolygonDraws.size() == model.Polygons.size());
    std::size_t visible = 0;
    for (const FSceneryPolygonDraw& draw : frame.PolygonDraws)
        visible += draw.Visible != 0 ? 1 : 0;
    Check(frame.DrawOrder.size() == visible);
    for (const std::uint32_t polygon : frame.DrawOrder)
        Check(polygon < frame.PolygonDraws.size() && frame.PolygonDraws[polygon].Visible != 0);

    for (FSceneryPart& part : model.Parts)
        part.ModelVertexPositions = {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < HeadBytes)
        return 0;
    const std::uint8_t* head = data;
    const std::size_t definitions = head[0] & 63;
    const bool boundsAsGiven = (head[1] & 1) != 0;
    const bool markScreens = (head[1] & 2) != 0;
    const std::uint8_t culling = (head[1] & 4) != 0 ? FieldCulling::InRange : FieldCulling::Original;
    const std::size_t givenBounds = head[2] & 63;
    const std::size_t frames = 1 + (head[3] & 3);
    const std::int32_t mapNumber = LoadI16Le(head + 4);

    FFieldMap map;
    FFuzzReader lights{head + 6, 30};
    for (FFieldLightRecord& record : map.LightRecords)
        record = {Short(lights), Short(lights), Short(lights), Short(lights), Short(lights), Short(lights)};
    for (std::int16_t& channel : map.AmbientColour)
        channel = Short(lights);

    FFuzzReader in{data, size, HeadBytes};
    for (std::size_t k = 0; k < definitions; ++k)
    {
        FFieldActorDefinition definition;
        for (std::uint8_t& b : definition.Bytes)
            b = static_cast<std::uint8_t>(in.Byte());
        map.ActorDefinitions.push_back(definition);
    }
    std::vector<FActorModelBounds> given(givenBounds);
    for (FActorModelBounds& entry : given)
        entry = {static_cast<std::uint16_t>(in.Word()),
                 static_cast<std::uint16_t>(in.Word()),
                 static_cast<std::uint16_t>(in.Word()),
                 Short(in),
                 Short(in),
                 Short(in),
                 Short(in)};

    const std::size_t modelStart = std::min(in.At, size);
    const std::size_t modelBytes = std::min<std::size_t>(LoadU32Le(head + 36), size - modelStart);
    if (TResult<std::vector<FMdlModel>> models = ReadMdlModelList(FByteSpan(data + modelStart, modelBytes)))
        map.Models = std::move(*models);
    in.At = modelStart + modelBytes;

    if (boundsAsGiven)
    {
        map.ActorModelBounds = std::move(given);
    }
    else
    {
        TResult<std::vector<FActorModelBounds>> bounds =
            BuildActorModelBounds(map.ActorDefinitions, map.Models);
        if (!bounds)
            return 0;
        map.ActorModelBounds = std::move(*bounds);
    }

    TResult<FSceneryModel> built = BuildSceneryModel(map);
    if (!built)
    {
        Check(built.ErrorText().starts_with("actor "));
        return 0;
    }
    FSceneryModel& model = *built;
    CheckBuilt(map, model);
    if (markScreens)
    {
        // Marking changes nothing but the screen surfaces.
        std::vector<FSceneryPart> before = model.Parts;
        MarkSceneryScreens(mapNumber, model);
        for (std::size_t k = 0; k < before.size(); ++k)
        {
            before[k].ScreenSurface = model.Parts[k].ScreenSurface;
            Check(before[k] == model.Parts[k]);
        }
    }

    FSceneryFrame frame;
    for (std::size_t f = 0; f < frames; ++f)
        DrawOneFrame(in, model, culling, frame);
    return 0;
}
