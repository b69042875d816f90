// Feeds arbitrary bytes to the walkmesh section. A parsed walkmesh keeps one to four layers and at most
// 256 attribute words, and every triangle names vertices, neighbours and an attribute word that exist;
// written back it parses to itself. Floor queries at points of the input hold the point in the triangle
// they name, and an actor placed or snapped on each layer (on any of the four, as scripts may ask) never
// reads past the walkmesh.

#include "core/field/FieldActor.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "tests/support/field/WalkmeshWriter.h"

#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckLayer(const FWalkmeshLayer& layer, std::size_t attributes)
{
    for (const FWalkmeshTriangle& triangle : layer.Triangles)
    {
        for (std::size_t j = 0; j < 3; ++j)
        {
            Check(triangle.Vertices[j] < layer.Vertices.size());
            Check(triangle.Neighbours[j] >= -1 &&
                  triangle.Neighbours[j] < static_cast<std::int64_t>(layer.Triangles.size()));
        }
        Check(triangle.Attribute < attributes);
    }
}

void CheckFloor(const FWalkmeshLayer& layer, std::int16_t x, std::int16_t z)
{
    const FFloorHit hit = FindWalkmeshFloor(layer, x, z);
    if (hit.Triangle < 0 || static_cast<std::size_t>(hit.Triangle) >= layer.Triangles.size())
    {
        Check(hit == FFloorHit{});
        return;
    }
    const bool holds =
        WalkmeshTriangleHolds(layer, layer.Triangles[static_cast<std::size_t>(hit.Triangle)], x, z);
    Check(holds || hit == FFloorHit{});
    for (std::int32_t t = 0; holds && t < hit.Triangle; ++t)
        Check(!WalkmeshTriangleHolds(layer, layer.Triangles[static_cast<std::size_t>(t)], x, z));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan bytes(data, size);
    const TResult<FWalkmesh> parsed = ParseWalkmesh(bytes);
    if (!parsed)
    {
        Check(!parsed.ErrorText().empty());
        return 0;
    }
    const FWalkmesh& walkmesh = *parsed;
    Check(!walkmesh.Layers.empty() && walkmesh.Layers.size() <= WalkmeshMaxLayers);
    Check(walkmesh.Attributes.size() <= WalkmeshMaxAttributes);
    for (const FWalkmeshLayer& layer : walkmesh.Layers)
        CheckLayer(layer, walkmesh.Attributes.size());
    const TResult<FWalkmesh> again = ParseWalkmesh(Test::WriteWalkmeshSection(walkmesh));
    Check(again.HasValue() && *again == walkmesh);

    // Points from the input's last bytes, and every vertex of the first layer.
    for (std::size_t at = size >= 64 ? size - 64 : 0; at + 4 <= size; at += 4)
    {
        const auto x = static_cast<std::int16_t>(LoadU16Le(data + at));
        const auto z = static_cast<std::int16_t>(LoadU16Le(data + at + 2));
        for (const FWalkmeshLayer& layer : walkmesh.Layers)
            CheckFloor(layer, x, z);
        for (std::int16_t layer = -1; layer <= 4; ++layer)
        {
            FFieldActorScript script;
            script.SetLayer(layer);
            script.SetFloorTriangles(layer, z);
            (void)GetActorFloorAttribute(script, walkmesh);
            FFieldActor record;
            record.Position = {x, 0, z};
            const bool placed = script.PlaceOnWalkmesh(record, walkmesh, x, z);
            Check(!placed || (layer >= 0 && layer <= 3));
            (void)script.SnapToFloor(record, walkmesh);
        }
    }
    const FWalkmeshLayer& first = walkmesh.Layers[0];
    for (std::size_t v = 0; v < first.Vertices.size() && v < 64; ++v)
        CheckFloor(first, first.Vertices[v].X, first.Vertices[v].Z);
    return 0;
}
