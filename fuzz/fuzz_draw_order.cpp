// The frame's draw order over random depths of every source: scenery polygons (visible or not, of a
// drawn-first part or not) put in order by the scenery's own ordering, sprite parts, particle quads and
// sprite model quads (drawn or not) of any depth, gear entries of any depth and kind, the sky band on or
// off, under any far limit. Nothing may crash or read out of bounds, and the order must be the one a
// stable sort gives:
// - first the scenery's leading drawn-first polygons, with the band before the first of them in front of
//   the depth limit (min(far limit, 4,095)), or after them when none is; no band while the far limit is 0;
// - then every other entry sorted stably by depth, deepest first, and at one depth by source (gear entry,
//   particle quad, sprite part, sprite model quad, scenery), the entries of each source listed as the
//   source orders them at one depth: the later entry first, the scenery in its own order;
// - sprite parts, particle quads and sprite model quads outside 0..limit (or not drawn) left out, every
//   scenery polygon of the scenery's order and every gear entry kept; the band's depth limit is limit - 1.
// Input layout: fuzz/DrawOrderInput.h.

#include "core/fielddraw/DrawOrder.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "fuzz/DrawOrderInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One drawing for every run (making one costs two whole video memories): its scenery has a drawn-first
// part 0 and a part 1 drawn with the rest.
FFieldDrawing& SharedDrawing()
{
    static FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    return drawing;
}

struct FExpected
{
    std::int32_t Depth = 0;
    std::size_t Rank = 0;
    FDrawOrderEntry Entry;
};

// The later entry of a source first at one depth: the entries listed from the last.
template <class FAdd> void FromLast(std::size_t count, FAdd add)
{
    for (std::size_t i = count; i-- > 0;)
        add(static_cast<std::uint32_t>(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FDrawOrderFuzzInput input = ReadDrawOrderFuzzInput(data, size);
    FFieldDrawing& drawing = SharedDrawing();
    drawing.Scenery.emplace();
    FSceneryModel& scenery = *drawing.Scenery;
    scenery.Screen.Word12 = input.FarLimit;
    scenery.Parts.resize(2);
    scenery.Parts[0].DrawnFirst = 1;

    auto frame = std::make_unique<FFieldFrameBuffer>();
    frame->BackdropBand.Active = input.BandActive ? 1 : 0;
    FSceneryFrame& output = frame->SceneryOutput;
    for (const FDrawOrderFuzzPolygon& polygon : input.Scenery)
    {
        FSceneryPolygon record;
        record.PartIndex = polygon.DrawnFirst ? 0 : 1;
        scenery.Polygons.push_back(record);
        FSceneryPolygonDraw draw;
        draw.Depth = polygon.Depth;
        draw.Visible = polygon.Visible ? 1 : 0;
        output.PolygonDraws.push_back(draw);
    }
    OrderSceneryPolygons(scenery, output);
    for (const std::int16_t depth : input.SpriteParts)
    {
        FFieldSpritePart part;
        part.Quad.Order = depth;
        frame->SpriteParts.push_back(part);
    }
    for (const std::int16_t depth : input.ParticleQuads)
    {
        FParticleQuad quad;
        quad.Depth = depth;
        frame->ParticleQuads.push_back(quad);
    }
    for (const FDrawOrderFuzzModelQuad& quad : input.ModelQuads)
    {
        FChildModelPrimitive primitive;
        primitive.Depth = quad.Depth;
        primitive.Visible = quad.Drawn ? 1 : 0;
        frame->SpriteModelOutput.Primitives.push_back(primitive);
    }
    std::vector<FGearOrderEntry> gears;
    for (const FDrawOrderFuzzGear& gear : input.Gears)
        gears.push_back({.Kind = gear.Kind, .Index = 0, .Depth = static_cast<std::uint16_t>(gear.Depth)});

    BuildDrawOrder(drawing, *frame, gears);

    // The oracle.
    const std::int32_t limit = std::min<std::int32_t>(input.FarLimit, 4095);
    const bool band = input.BandActive && input.FarLimit != 0;
    Check(frame->BackdropBand.Active == (band ? 1 : 0));
    Check(frame->BackdropBand.DepthLimit == limit - 1);

    std::vector<FDrawOrderEntry> expected;
    const std::vector<std::uint32_t>& polygons = output.DrawOrder;
    std::size_t leading = 0;
    bool bandDrawn = !band;
    for (; leading < polygons.size() && input.Scenery[polygons[leading]].DrawnFirst; ++leading)
    {
        const std::uint32_t j = polygons[leading];
        if (!bandDrawn && input.Scenery[j].Depth < limit)
        {
            expected.push_back({0, DrawOrderKind::Backdrop, 0});
            bandDrawn = true;
        }
        expected.push_back({j, DrawOrderKind::Scenery, 0});
    }
    if (!bandDrawn)
        expected.push_back({0, DrawOrderKind::Backdrop, 0});

    std::vector<FExpected> rest;
    const auto within = [limit](std::int32_t depth) { return depth >= 0 && depth <= limit; };
    FromLast(gears.size(),
             [&](std::uint32_t i) {
                 rest.push_back({gears[i].Depth, 0, {i, DrawOrderKind::GearModel, gears[i].Kind}});
             });
    FromLast(input.ParticleQuads.size(),
             [&](std::uint32_t i)
             {
                 if (within(input.ParticleQuads[i]))
                     rest.push_back({input.ParticleQuads[i], 1, {i, DrawOrderKind::ParticleQuad, 0}});
             });
    FromLast(input.SpriteParts.size(),
             [&](std::uint32_t i)
             {
                 if (within(input.SpriteParts[i]))
                     rest.push_back({input.SpriteParts[i], 2, {i, DrawOrderKind::SpritePart, 0}});
             });
    FromLast(input.ModelQuads.size(),
             [&](std::uint32_t i)
             {
                 if (input.ModelQuads[i].Drawn && within(input.ModelQuads[i].Depth))
                     rest.push_back({input.ModelQuads[i].Depth, 3, {i, DrawOrderKind::SpriteModelQuad, 0}});
             });
    for (std::size_t k = leading; k < polygons.size(); ++k)
        rest.push_back({input.Scenery[polygons[k]].Depth, 4, {polygons[k], DrawOrderKind::Scenery, 0}});
    std::stable_sort(rest.begin(), rest.end(),
                     [](const FExpected& a, const FExpected& b)
                     { return a.Depth != b.Depth ? a.Depth > b.Depth : a.Rank < b.Rank; });
    for (const FExpected& entry : rest)
        expected.push_back(entry.Entry);

    Check(frame->DrawOrder == expected);
    return 0;
}
