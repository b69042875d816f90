// The scenery's seam closing over models and parts made from the input (tests/support/fielddraw/
// SceneryFixtures.h, ReadSeamFuzzInput, gives the layout): vertices anywhere in the 16-bit range,
// primitives of any kind naming any vertex, parts naming models that are missing or empty, turned with the
// camera, without polygons, with vertex-morph data, under any matrix and translation. Nothing may crash,
// read out of bounds or run without end; the entries come sorted by (part, vertex) once each, every one a
// vertex of a part that exists, following another part that exists, at a finite place, and each is found
// by FindSeamEntry. When the input asks, the candidates swept along each axis, over all edges or bucket
// by bucket along another, and dropped as early as possible choose the same snaps as those swept along x
// over all edges and never dropped.

#include "core/fielddraw/ScenerySeams.h"
#include "tests/support/fielddraw/SceneryFixtures.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CompareSweeps(const FSceneryModel& model)
{
    using namespace SeamDetail;
    const std::vector<FSeamPart> parts = CollectSeamParts(model);
    const std::vector<FBoundaryEdge> edges = CollectBoundaryEdges(model, parts);
    const std::vector<FSeamSnap> whole = ChooseSeamSnaps(
        parts, FindSeamCandidates(parts, edges, {0, -1}, std::numeric_limits<std::size_t>::max()));
    for (int sweep = 0; sweep < 3; ++sweep)
        for (int bucket = -1; bucket < 3; ++bucket)
            if (bucket != sweep)
                Check(ChooseSeamSnaps(parts, FindSeamCandidates(parts, edges, {sweep, bucket}, 1)) == whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Test::FSeamFuzzInput input = Test::ReadSeamFuzzInput(FByteSpan(data, size));
    FSceneryModel& model = input.Model;
    model.SeamEntries = CloseScenerySeams(model);
    const std::vector<FSeamEntry>& entries = model.SeamEntries;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const FSeamEntry& e = entries[i];
        Check(e.Part < model.Parts.size() && e.Owner < model.Parts.size() && e.Owner != e.Part);
        const FSceneryPart& part = model.Parts[e.Part];
        Check(part.ModelIndex < model.Models.size() && !model.Models[part.ModelIndex].empty() &&
              e.Vertex < model.Models[part.ModelIndex].front().Vertices.size());
        Check(std::isfinite(e.X) && std::isfinite(e.Y) && std::isfinite(e.Z));
        Check(i == 0 || entries[i - 1].Part < e.Part ||
              (entries[i - 1].Part == e.Part && entries[i - 1].Vertex < e.Vertex));
        Check(model.FindSeamEntry(e.Part, e.Vertex) == &e);
    }
    if (input.CompareSweeps)
        CompareSweeps(model);
    return 0;
}
