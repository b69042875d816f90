// The frame's draw order: everything drawn in 3-D merged by depth.
//
// The depth limit is the scenery's far limit, at most 4,095. Sprite parts, particle quads and sprite
// model quads deeper than it (or in front of the eye) are left out; scenery polygons and gear entries are
// all drawn. Every source but the scenery is first put in order on its own, deepest first and at one depth
// the later entry first: the three limited ones by counting their depths, the gear entries by sorting.
// The scenery comes in the order of its drawing, whose drawn-first polygons lead. The index lists are the
// drawing's scratch lists, which keep their storage from frame to frame.

#include "core/fielddraw/DrawOrder.h"

#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

namespace Varnoth
{
namespace
{

constexpr std::int32_t LastOrderDepth = 4095;
using FDepthCounts = std::array<std::uint32_t, LastOrderDepth + 1>;

// The indices of the entries whose depth lies within 0..limit, deepest first, at one depth the later
// entry first; depthOf answers a negative depth for an entry that is not drawn.
template <class FDepthOf>
void OrderByDepth(std::size_t count, std::int32_t limit, const FDepthOf& depthOf, FDepthCounts& counts,
                  std::vector<std::uint32_t>& order)
{
    const auto last = static_cast<std::size_t>(limit);
    std::fill_n(counts.begin(), last + 1, 0u);
    const auto counted = [&](std::size_t i, std::size_t& depth)
    {
        const std::int32_t d = depthOf(i);
        depth = static_cast<std::size_t>(d);
        return d >= 0 && d <= limit;
    };
    std::size_t depth = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (counted(i, depth))
            ++counts[depth];
    // Start positions from the deepest counted depth down to 0.
    std::uint32_t sum = 0;
    for (std::size_t d = last + 1; d-- > 0;)
    {
        const std::uint32_t entries = counts[d];
        counts[d] = sum;
        sum += entries;
    }
    order.resize(sum);
    for (std::size_t i = count; i-- > 0;)
        if (counted(i, depth))
            order[counts[depth]++] = static_cast<std::uint32_t>(i);
}

// The gear entries deepest first, at one depth the later entry first.
void OrderGearEntries(std::span<const FGearOrderEntry> gears, std::vector<std::uint32_t>& order)
{
    order.resize(gears.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [gears](std::uint32_t a, std::uint32_t b)
              { return gears[a].Depth != gears[b].Depth ? gears[a].Depth > gears[b].Depth : a > b; });
}

// The merge's sources, in their order of preference at one depth.
enum ESource : std::size_t
{
    GearSource,
    ParticleSource,
    SpritePartSource,
    SpriteModelSource,
    ScenerySource,
    SourceCount
};

constexpr std::array<std::uint8_t, SourceCount> SourceKinds{
    DrawOrderKind::GearModel, DrawOrderKind::ParticleQuad, DrawOrderKind::SpritePart,
    DrawOrderKind::SpriteModelQuad, DrawOrderKind::Scenery};

// The gear model draw list's entries for the merge, in the order the list produced them.
std::span<const FGearOrderEntry> GearOrderEntriesOf(const FModelDrawList& list) noexcept
{
    return list.DrawOrder;
}

} // namespace

void BuildDrawOrder(FFieldDrawing& drawing, FFieldFrameBuffer& frame)
{
    BuildDrawOrder(drawing, frame, GearOrderEntriesOf(frame.GearModels));
}

void BuildDrawOrder(FFieldDrawing& drawing, FFieldFrameBuffer& frame, std::span<const FGearOrderEntry> gears)
{
    std::vector<FDrawOrderEntry>& out = frame.DrawOrder;
    out.clear();

    // The depth limit, and the sky band just in front of it (none while the far limit is 0).
    const std::uint16_t farLimit = drawing.Scenery ? drawing.Scenery->Screen.Word12 : std::uint16_t{0};
    const std::int32_t limit = std::min<std::int32_t>(farLimit, LastOrderDepth);
    FBackdropBand& band = frame.BackdropBand;
    if (farLimit == 0)
        band.Active = 0;
    band.DepthLimit = limit - 1;

    // Each source in its own order.
    FDepthCounts counts;
    const std::vector<FFieldSpritePart>& parts = frame.SpriteParts;
    OrderByDepth(
        parts.size(), limit, [&parts](std::size_t i) { return parts[i].Quad.Order; }, counts,
        drawing.OrderScratchA);
    const std::vector<FParticleQuad>& particles = frame.ParticleQuads;
    OrderByDepth(
        particles.size(), limit, [&particles](std::size_t i) { return particles[i].Depth; }, counts,
        drawing.OrderScratchB);
    const std::vector<FChildModelPrimitive>& models = frame.SpriteModelOutput.Primitives;
    OrderByDepth(
        models.size(), limit,
        [&models](std::size_t i) { return models[i].Visible != 0 ? std::int32_t{models[i].Depth} : -1; },
        counts, drawing.OrderScratchC);
    OrderGearEntries(gears, drawing.OrderScratchD);

    // The scenery's leading drawn-first polygons, with the band before the first of them that lies in
    // front of the depth limit, or after them all.
    const FSceneryFrame& scenery = frame.SceneryOutput;
    const std::vector<std::uint32_t>& polygons = scenery.DrawOrder;
    const auto polygonDepth = [&scenery](std::uint32_t j) -> std::int32_t
    { return j < scenery.PolygonDraws.size() ? scenery.PolygonDraws[j].Depth : 0; };
    const auto drawnFirst = [&drawing](std::uint32_t j)
    {
        if (!drawing.Scenery || j >= drawing.Scenery->Polygons.size())
            return false;
        const std::uint16_t part = drawing.Scenery->Polygons[j].PartIndex;
        return part < drawing.Scenery->Parts.size() && drawing.Scenery->Parts[part].DrawnFirst != 0;
    };
    bool bandDrawn = band.Active == 0;
    std::size_t firstMerged = 0;
    for (; firstMerged < polygons.size() && drawnFirst(polygons[firstMerged]); ++firstMerged)
    {
        const std::uint32_t j = polygons[firstMerged];
        if (!bandDrawn && polygonDepth(j) < limit)
        {
            out.push_back({0, DrawOrderKind::Backdrop, 0});
            bandDrawn = true;
        }
        out.push_back({j, DrawOrderKind::Scenery, 0});
    }
    if (!bandDrawn)
        out.push_back({0, DrawOrderKind::Backdrop, 0});

    // The merge: the deepest head of the five next, at one depth the first source in preference order.
    const std::array<std::span<const std::uint32_t>, SourceCount> orders{
        std::span<const std::uint32_t>(drawing.OrderScratchD),
        std::span<const std::uint32_t>(drawing.OrderScratchB),
        std::span<const std::uint32_t>(drawing.OrderScratchA),
        std::span<const std::uint32_t>(drawing.OrderScratchC),
        std::span<const std::uint32_t>(polygons).subspan(firstMerged)};
    const auto depthOf = [&](std::size_t source, std::uint32_t i) -> std::int32_t
    {
        switch (source)
        {
        case GearSource:
            return gears[i].Depth;
        case ParticleSource:
            return particles[i].Depth;
        case SpritePartSource:
            return parts[i].Quad.Order;
        case SpriteModelSource:
            return models[i].Depth;
        default:
            return polygonDepth(i);
        }
    };
    std::array<std::size_t, SourceCount> next{};
    for (;;)
    {
        std::size_t chosen = SourceCount;
        std::int32_t deepest = 0;
        for (std::size_t s = 0; s < SourceCount; ++s)
        {
            if (next[s] >= orders[s].size())
                continue;
            const std::int32_t depth = depthOf(s, orders[s][next[s]]);
            if (chosen == SourceCount || depth > deepest)
            {
                chosen = s;
                deepest = depth;
            }
        }
        if (chosen == SourceCount)
            break;
        const std::uint32_t index = orders[chosen][next[chosen]++];
        out.push_back(
            {index, SourceKinds[chosen], chosen == GearSource ? gears[index].Kind : std::uint8_t{0}});
    }
}

} // namespace Varnoth
