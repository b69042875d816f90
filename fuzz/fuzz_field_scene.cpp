// The field's scene arrays from a scenery, gear pieces and two frame buffers of the input, every index and
// count as the input gives it (polygons naming parts, primitives and vertices that do not exist, parts
// naming missing models, sprites naming missing anchors, draw-order entries of any kind and index, lists
// of the frame buffers shorter or longer than the scenery's), at any fraction and with any settings bytes.
// The static arrays are built once a run; the frame three times over one frame record: without a texture
// identity cache, then with one that follows a video memory of mixed texels, then without again. Nothing
// may crash or read out of bounds, and every frame must hold:
// - every Order value names a corner (static or dynamic); that corner's polygon names a polygon and a
//   colour entry, its colour index is 0-3, its object's three rows lie inside Objects;
// - Order holds whole triangles; every draw pass lies inside Order, starts on a triangle and covers whole
//   triangles; WaveBeforePasses lies between 0 and the pass count;
// - Colors holds one entry per static and dynamic polygon;
// - with the wide view on, one corner anchor and one anchor flag per dynamic corner and one object anchor
//   per object (-1 or an object);
// - a frame buffer that holds no drawing gives no geometry, and the previous one is only accepted beside
//   a current one that holds drawing;
// - the cache changes only the draw passes, never the geometry, and a frame record built into again after
//   another build is the same as the first build (nothing left over from before).
// Input layout: fuzz/FieldSceneInput.h.

#include "core/fielddraw/FieldScene.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/TextureIdentityCache.h"
#include "core/graphics/Vram.h"
#include "fuzz/FieldSceneInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A video memory of blocks of 64 units by 32 rows: transparent, opaque, semi-transparent, or the three
// mixed texel by texel; made once (it is large).
const FVram& SharedVram()
{
    static const std::unique_ptr<FVram> vram = []
    {
        auto made = std::make_unique<FVram>();
        for (std::uint32_t y = 0; y < 512; ++y)
            for (std::uint32_t x = 0; x < 1024; ++x)
            {
                const std::uint32_t block = ((x >> 6) + 3 * (y >> 5)) & 3;
                const std::uint32_t kind = block == 3 ? (x ^ y) & 3 : block;
                const std::uint32_t colour = (x * 31 + y * 7) & 0x7FFF;
                made->Texels[y * 1024 + x] =
                    static_cast<std::uint16_t>(kind == 0   ? 0
                                               : kind == 2 ? 0x8000 | colour
                                                           : (colour == 0 ? 1 : colour));
            }
        return made;
    }();
    return *vram;
}

// The same values bit for bit (the floats too: a NaN equals itself here).
template <class T> bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void CheckFrame(const FFieldSceneFuzzInput& input, const FFieldSceneStatic& scene,
                const FFieldSceneFrame& frame, bool accepted)
{
    const std::uint64_t corners = scene.Corners.size() + frame.DynamicCorners.size();
    const std::uint64_t polygons = scene.Polygons.size() + frame.DynamicPolygons.size();
    const std::uint64_t objects = frame.Objects.size() / 3;

    Check(!accepted || (input.Previous.has_value() && input.Current.Continuous != 0));
    if (input.Current.Continuous == 0)
    {
        Check(frame.Order.empty() && frame.DrawPasses.empty() && frame.DynamicCorners.empty() &&
              frame.Colors.empty() && frame.Objects.empty());
        return;
    }

    Check(frame.Order.size() % 3 == 0);
    for (const std::uint32_t index : frame.Order)
    {
        Check(index < corners);
        const FFieldCorner& corner = index < scene.Corners.size()
                                         ? scene.Corners[index]
                                         : frame.DynamicCorners[index - scene.Corners.size()];
        Check(corner.Polygon >= 0 && static_cast<std::uint64_t>(corner.Polygon) < polygons);
        Check(static_cast<std::uint64_t>(corner.Polygon) < frame.Colors.size());
        Check(corner.ColorIndex >= 0 && corner.ColorIndex <= 3);
        Check(corner.Object >= 0 && static_cast<std::uint64_t>(corner.Object) < objects);
    }
    for (const FFieldSceneDrawPass& pass : frame.DrawPasses)
    {
        Check(std::uint64_t{pass.First} + pass.Count <= frame.Order.size());
        Check(pass.First % 3 == 0 && pass.Count % 3 == 0);
    }
    Check(frame.WaveBeforePasses >= 0 &&
          static_cast<std::size_t>(frame.WaveBeforePasses) <= frame.DrawPasses.size());
    Check(frame.Colors.size() == polygons);
    if (frame.WideViewActive)
    {
        Check(frame.CornerAnchors.size() == frame.DynamicCorners.size());
        Check(frame.CornerHasAnchor.size() == frame.DynamicCorners.size());
        Check(frame.ObjectAnchors.size() == objects);
        for (const std::int32_t anchor : frame.ObjectAnchors)
            Check(anchor >= -1 && anchor < static_cast<std::int64_t>(objects));
    }
}

// Everything but the order and the draw passes (what the cache decides).
bool SameGeometry(const FFieldSceneFrame& a, const FFieldSceneFrame& b)
{
    return SameBits(a.Objects, b.Objects) && a.Colors == b.Colors &&
           SameBits(a.DynamicCorners, b.DynamicCorners) && a.DynamicPolygons == b.DynamicPolygons &&
           a.WholeTransformRows == b.WholeTransformRows && a.SpriteRegions == b.SpriteRegions &&
           a.SpriteCorners == b.SpriteCorners && a.QuadsFirstCorner == b.QuadsFirstCorner &&
           a.ModelPolygonCorners == b.ModelPolygonCorners && a.BackdropFirstCorner == b.BackdropFirstCorner &&
           a.BackdropCornerCount == b.BackdropCornerCount && a.BackdropRegions == b.BackdropRegions &&
           a.ReplacedStatic == b.ReplacedStatic && a.FirstDynamicCornerIndex == b.FirstDynamicCornerIndex &&
           a.ViewTransformObject == b.ViewTransformObject && a.GearsMatch == b.GearsMatch &&
           a.HasWave == b.HasWave && SameBits(a.WaveGrid, b.WaveGrid) &&
           SameBits(a.WideWaveGrid, b.WideWaveGrid) && a.Partial == b.Partial && a.DrawArea == b.DrawArea &&
           std::memcmp(a.Background.data(), b.Background.data(), sizeof(a.Background)) == 0 &&
           std::memcmp(&a.ProjectionDistance, &b.ProjectionDistance, sizeof(float)) == 0 &&
           a.SceneryFilter == b.SceneryFilter && a.SpriteFilter == b.SpriteFilter &&
           a.AntiAliasing == b.AntiAliasing && a.DepthSorted == b.DepthSorted &&
           std::memcmp(a.FloorUp.data(), b.FloorUp.data(), sizeof(a.FloorUp)) == 0 &&
           a.WideViewActive == b.WideViewActive && a.StretchedObjects == b.StretchedObjects &&
           a.ObjectAnchors == b.ObjectAnchors && SameBits(a.CornerAnchors, b.CornerAnchors) &&
           a.CornerHasAnchor == b.CornerHasAnchor;
}

bool SameFrame(const FFieldSceneFrame& a, const FFieldSceneFrame& b)
{
    return SameGeometry(a, b) && a.Order == b.Order && a.DrawPasses == b.DrawPasses &&
           a.WaveBeforePasses == b.WaveBeforePasses && a.DroppedTriangles == b.DroppedTriangles;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FFieldSceneFuzzInput input = ReadFieldSceneFuzzInput(data, size);
    FFieldSceneStatic scene;
    BuildFieldSceneFuzzStatic(input, scene);
    Check(scene.FirstCorners.size() == scene.Polygons.size() + 1);
    Check(scene.FirstCorners.back() == static_cast<std::int64_t>(scene.Corners.size()));
    for (const FFieldCorner& corner : scene.Corners)
        Check(corner.Polygon >= 0 && static_cast<std::size_t>(corner.Polygon) < scene.Polygons.size());

    FFieldSceneFrame frame;
    const bool accepted = BuildFieldSceneFuzzFrame(input, scene, frame, nullptr);
    CheckFrame(input, scene, frame, accepted);
    const FFieldSceneFrame first = frame;

    FTextureIdentityCache cache;
    cache.Follow(SharedVram());
    Check(BuildFieldSceneFuzzFrame(input, scene, frame, &cache) == accepted);
    CheckFrame(input, scene, frame, accepted);
    Check(SameGeometry(frame, first));

    Check(BuildFieldSceneFuzzFrame(input, scene, frame, nullptr) == accepted);
    Check(SameFrame(frame, first));
    return 0;
}
