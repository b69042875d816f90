// Seam closing between neighbouring scenery parts.

#include "core/fielddraw/ScenerySeams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace Varnoth
{

const FSeamEntry* FSceneryModel::FindSeamEntry(std::uint16_t part, std::uint16_t vertex) const noexcept
{
    const auto at =
        std::lower_bound(SeamEntries.begin(), SeamEntries.end(), std::pair{part, vertex},
                         [](const FSeamEntry& entry, const std::pair<std::uint16_t, std::uint16_t>& key) {
                             return std::pair{entry.Part, entry.Vertex} < key;
                         });
    if (at == SeamEntries.end() || at->Part != part || at->Vertex != vertex)
        return nullptr;
    return &*at;
}

namespace SeamDetail
{
namespace
{

// How close boundary edges must lie to snap, how close a follower must lie to a snapped vertex, and how
// close a snap must land to a vertex's own place on a part of the same transform to count as no move.
constexpr double SeamReach = 1.5;
constexpr double FollowerReach = 1.0 / 16;
constexpr double SamePlace = 0.001;
// Room left for rounding where the followers' search passes over a cell that no point within reach lies in.
constexpr double CellMargin = 1.0 / 1024;
// Edges the choice of the sweep's axes counts at most.
constexpr std::size_t SweepAxesSample = 2048;
// A unique vertex number no vertex takes: the fourth of a triangle's key.
constexpr std::uint16_t NoVertex = 0xFFFF;

FSeamPoint operator+(const FSeamPoint& a, const FSeamPoint& b)
{
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
FSeamPoint operator-(const FSeamPoint& a, const FSeamPoint& b)
{
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
FSeamPoint operator*(const FSeamPoint& a, double s)
{
    return {a.X * s, a.Y * s, a.Z * s};
}
FSeamPoint operator/(const FSeamPoint& a, double s)
{
    return {a.X / s, a.Y / s, a.Z / s};
}
double Dot(const FSeamPoint& a, const FSeamPoint& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
double Length(const FSeamPoint& a)
{
    return std::sqrt(Dot(a, a));
}
double Along(const FSeamPoint& a, int axis)
{
    return axis == 0 ? a.X : axis == 1 ? a.Y : a.Z;
}

FSeamPoint ToPoint(const FShortVector& v)
{
    return {static_cast<double>(v.X), static_cast<double>(v.Y), static_cast<double>(v.Z)};
}

// The model position through the part's transform: the 4.12 rotation, then the full 32-bit translation.
FSeamPoint WorldPosition(const FFixedTransform& t, const FShortVector& v)
{
    const double x = v.X, y = v.Y, z = v.Z;
    const auto row = [&](int r) { return t.At(r, 0) * x + t.At(r, 1) * y + t.At(r, 2) * z; };
    return {row(0) / 4096.0 + t.Translation.X, row(1) / 4096.0 + t.Translation.Y,
            row(2) / 4096.0 + t.Translation.Z};
}

// Candidates of one vertex in the order the choice walks them, the vertex first.
bool VertexThenChoiceOrder(const FSnapCandidate& a, const FSnapCandidate& b)
{
    return std::tie(a.Vertex, a.Kind, a.Distance, a.TargetPart, a.Q0, a.Q1) <
           std::tie(b.Vertex, b.Kind, b.Distance, b.TargetPart, b.Q0, b.Q1);
}
bool ChoiceOrder(const FSnapCandidate& a, const FSnapCandidate& b)
{
    return std::tie(a.Kind, a.Distance, a.Vertex, a.TargetPart, a.Q0, a.Q1) <
           std::tie(b.Kind, b.Distance, b.Vertex, b.TargetPart, b.Q0, b.Q1);
}
bool SameTarget(const FSnapCandidate& a, const FSnapCandidate& b)
{
    return a.Vertex == b.Vertex && a.Kind == b.Kind && a.TargetPart == b.TargetPart && a.Q0 == b.Q0 &&
           a.Q1 == b.Q1;
}

enum class EResolveState : std::uint8_t
{
    NotResolved,
    InProgress,
    Resolved,
};

} // namespace

// Of one vertex an edge candidate is taken only when the vertex has no vertex snap, and then its first; and
// its n-th vertex candidate only when n - 1 other vertices of the part took the targets of the ones before,
// so past as many as the part has unique vertices none is reached. Copies name the same target at the same
// distance and are dropped too.
void CompactCandidates(std::vector<FSnapCandidate>& candidates, std::size_t uniqueVertices)
{
    std::sort(candidates.begin(), candidates.end(), VertexThenChoiceOrder);
    std::size_t kept = 0;
    std::size_t vertexSnaps = 0;
    bool edgeKept = false;
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        const FSnapCandidate& c = candidates[i];
        const bool newVertex = kept == 0 || candidates[kept - 1].Vertex != c.Vertex;
        if (newVertex)
        {
            vertexSnaps = 0;
            edgeKept = false;
        }
        else if (SameTarget(candidates[kept - 1], c))
            continue;
        if (c.Kind == SnapKind::OntoVertex)
        {
            if (vertexSnaps == uniqueVertices)
                continue;
            ++vertexSnaps;
        }
        else
        {
            if (edgeKept)
                continue;
            edgeKept = true;
        }
        candidates[kept++] = c;
    }
    candidates.resize(kept);
}

std::vector<FSeamPart> CollectSeamParts(const FSceneryModel& model)
{
    std::vector<FSeamPart> parts;
    std::size_t uniqueSoFar = 0;
    std::vector<std::uint64_t> keyed; // position (x, y, z biased to unsigned) above the vertex index
    std::vector<std::uint32_t> firstOfPosition;
    for (std::size_t p = 0; p < model.Parts.size() && p <= 0xFFFF; ++p)
    {
        const FSceneryPart& part = model.Parts[p];
        if (part.CameraAligned != 0 || part.PolygonCount == 0 || part.ModelIndex >= model.Models.size() ||
            model.Models[part.ModelIndex].empty())
            continue;
        const FMdlPart& mdl = model.Models[part.ModelIndex].front();
        if (mdl.Mime.has_value() || mdl.Vertices.size() > 0xFFFF)
            continue;

        FSeamPart seam;
        seam.PartIndex = static_cast<std::uint32_t>(p);
        seam.PolygonCount = part.PolygonCount;
        seam.Transform = part.Transform;
        seam.FirstUnique = uniqueSoFar;
        // Equal positions side by side (x first, as signed values), each run led by its first vertex.
        const std::size_t count = mdl.Vertices.size();
        keyed.resize(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const FShortVector& v = mdl.Vertices[i];
            const auto biased = [](std::int16_t c) { return static_cast<std::uint64_t>(c + 32768); };
            keyed[i] = biased(v.X) << 48 | biased(v.Y) << 32 | biased(v.Z) << 16 | i;
        }
        std::sort(keyed.begin(), keyed.end());
        firstOfPosition.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            firstOfPosition[keyed[i] & 0xFFFF] = i > 0 && keyed[i - 1] >> 16 == keyed[i] >> 16
                                                     ? firstOfPosition[keyed[i - 1] & 0xFFFF]
                                                     : static_cast<std::uint32_t>(keyed[i] & 0xFFFF);
        seam.UniqueOfVertex.resize(count);
        std::size_t unique = 0;
        for (std::size_t i = 0; i < count; ++i)
            unique += firstOfPosition[i] == i ? 1 : 0;
        seam.ModelPositions.reserve(unique);
        seam.WorldPositions.reserve(unique);
        for (std::size_t i = 0; i < count; ++i)
        {
            if (firstOfPosition[i] != i)
            {
                seam.UniqueOfVertex[i] = seam.UniqueOfVertex[firstOfPosition[i]];
                continue;
            }
            seam.UniqueOfVertex[i] = static_cast<std::uint16_t>(seam.ModelPositions.size());
            seam.ModelPositions.push_back(mdl.Vertices[i]);
            seam.WorldPositions.push_back(WorldPosition(part.Transform, mdl.Vertices[i]));
        }
        uniqueSoFar += seam.ModelPositions.size();
        parts.push_back(std::move(seam));
    }
    return parts;
}

std::vector<FBoundaryEdge> CollectBoundaryEdges(const FSceneryModel& model, std::span<const FSeamPart> parts)
{
    // One edge of one polygon: its key, its ends first to second, the polygon's centroid.
    struct FPolygonEdge
    {
        std::uint32_t Key = 0;
        std::uint16_t First = 0;
        std::uint16_t Second = 0;
        std::uint32_t Order = 0; // among the part's edges, for a stable order by key
        FSeamPoint Centroid;
    };
    static constexpr std::array<std::array<std::uint8_t, 2>, 3> TriangleEdges = {{{0, 1}, {1, 2}, {2, 0}}};
    static constexpr std::array<std::array<std::uint8_t, 2>, 4> QuadEdges = {
        {{0, 1}, {1, 3}, {3, 2}, {2, 0}}};

    std::vector<FBoundaryEdge> boundary;
    std::vector<FPolygonEdge> edges;
    std::unordered_set<std::uint64_t> seen;
    for (std::size_t k = 0; k < parts.size(); ++k)
    {
        const FSeamPart& seam = parts[k];
        const FMdlPart& mdl = model.Models[model.Parts[seam.PartIndex].ModelIndex].front();
        edges.clear();
        seen.clear();
        for (const FMdlPrimitive& primitive : mdl.Primitives)
        {
            const std::size_t corners = GetPrimitiveKind(primitive.Kind).Vertices;
            if (corners != 3 && corners != 4)
                continue;
            std::array<std::uint16_t, 4> unique = {NoVertex, NoVertex, NoVertex, NoVertex};
            bool inside = true;
            for (std::size_t c = 0; c < corners; ++c)
            {
                inside = inside && primitive.Indices[c] < seam.UniqueOfVertex.size();
                if (inside)
                    unique[c] = seam.UniqueOfVertex[primitive.Indices[c]];
            }
            if (!inside)
                continue;
            FSeamPoint sum;
            for (std::size_t c = 0; c < corners; ++c)
                sum = sum + seam.WorldPositions[unique[c]];
            const FSeamPoint centroid = sum / static_cast<double>(corners);
            std::array<std::uint16_t, 4> sorted = unique;
            std::sort(sorted.begin(), sorted.end());
            const std::uint64_t key = std::uint64_t{sorted[0]} << 48 | std::uint64_t{sorted[1]} << 32 |
                                      std::uint64_t{sorted[2]} << 16 | sorted[3];
            if (!seen.insert(key).second)
                continue; // the other face of a double-sided surface
            const auto add = [&](const auto& order)
            {
                for (const auto& [from, to] : order)
                {
                    const std::uint16_t a = unique[from], b = unique[to];
                    if (a == b)
                        continue;
                    const std::uint32_t edgeKey = std::uint32_t{std::min(a, b)} << 16 | std::max(a, b);
                    edges.push_back({edgeKey, a, b, 0, centroid});
                }
            };
            if (corners == 3)
                add(TriangleEdges);
            else
                add(QuadEdges);
        }
        for (std::size_t i = 0; i < edges.size(); ++i)
            edges[i].Order = static_cast<std::uint32_t>(i);
        std::sort(edges.begin(), edges.end(),
                  [](const FPolygonEdge& a, const FPolygonEdge& b)
                  { return std::tie(a.Key, a.Order) < std::tie(b.Key, b.Order); });
        for (std::size_t i = 0; i < edges.size();)
        {
            std::size_t end = i + 1;
            while (end < edges.size() && edges[end].Key == edges[i].Key)
                ++end;
            const FPolygonEdge& edge = edges[i];
            const bool once = end == i + 1;
            i = end;
            if (!once)
                continue;
            FBoundaryEdge out;
            out.SeamPart = static_cast<std::uint32_t>(k);
            out.Q0 = edge.First;
            out.Q1 = edge.Second;
            out.P0 = seam.WorldPositions[edge.First];
            out.P1 = seam.WorldPositions[edge.Second];
            out.Length = Length(out.P1 - out.P0);
            if (out.Length == 0)
                continue;
            out.Direction = (out.P1 - out.P0) / out.Length;
            FSeamPoint across = edge.Centroid - (out.P0 + out.P1) / 2.0;
            across = across - out.Direction * Dot(across, out.Direction);
            const double acrossLength = Length(across);
            if (acrossLength == 0)
                continue;
            out.Normal = across / acrossLength;
            out.Min = {std::min(out.P0.X, out.P1.X), std::min(out.P0.Y, out.P1.Y),
                       std::min(out.P0.Z, out.P1.Z)};
            out.Max = {std::max(out.P0.X, out.P1.X), std::max(out.P0.Y, out.P1.Y),
                       std::max(out.P0.Z, out.P1.Z)};
            boundary.push_back(out);
        }
    }
    return boundary;
}

bool EdgesCoincide(const FBoundaryEdge& mover, const FBoundaryEdge& target) noexcept
{
    if (Dot(mover.Normal, target.Normal) > 0.5)
        return false; // both inward normals within 60 degrees: the faces lie side by side
    const double t0 = Dot(target.P0 - mover.P0, mover.Direction);
    const double t1 = Dot(target.P1 - mover.P0, mover.Direction);
    const double u = std::max(std::min(t0, t1), 0.0);
    const double w = std::min(std::max(t0, t1), mover.Length);
    if (w - u < std::max(std::min(mover.Length, target.Length) / 3, 1.0))
        return false;
    // The overlap is at least 1 long here, so t0 and t1 differ.
    for (const double s : {u, w})
    {
        const FSeamPoint onMover = mover.P0 + mover.Direction * s;
        const FSeamPoint onTarget = target.P0 + (target.P1 - target.P0) * ((s - t0) / (t1 - t0));
        if (!(Length(onMover - onTarget) <= SeamReach))
            return false;
    }
    return true;
}

void AddSnapCandidate(std::uint16_t vertex, const FSeamPoint& position, const FBoundaryEdge& target,
                      std::vector<FSnapCandidate>& candidates)
{
    const double a = Length(position - target.P1);
    const double b = Length(position - target.P0);
    if (std::min(a, b) <= SeamReach)
    {
        candidates.push_back({vertex, SnapKind::OntoVertex, target.SeamPart, a < b ? target.Q1 : target.Q0, 0,
                              0, std::min(a, b)});
        return;
    }
    const double t = Dot(position - target.P0, target.Direction) / target.Length;
    if (!(t > 0 && t < 1))
        return;
    const double distance = Length(position - (target.P0 + (target.P1 - target.P0) * t));
    if (!(distance <= SeamReach))
        return;
    candidates.push_back({vertex, SnapKind::OntoEdge, target.SeamPart, target.Q0, target.Q1, t, distance});
}

FSweepAxes ChooseSweepAxes(std::span<const FBoundaryEdge> edges)
{
    // Along one axis, an edge meets in the sweep every later edge that starts within its reach: over all
    // edges, the edges starting within each one's reach, less each one's own place in the order.
    // Many edges are counted over an even sample of them: the axes change only how fast the search goes.
    const std::size_t stride = edges.size() > SweepAxesSample ? edges.size() / SweepAxesSample : 1;
    const std::size_t sampled = (edges.size() + stride - 1) / stride;
    std::array<std::uint64_t, 3> pairs{};
    std::vector<double> starts(sampled);
    std::vector<double> reaches(sampled);
    for (int axis = 0; axis < 3; ++axis)
    {
        for (std::size_t i = 0; i < sampled; ++i)
        {
            starts[i] = Along(edges[i * stride].Min, axis);
            reaches[i] = Along(edges[i * stride].Max, axis) + SeamReach;
        }
        std::sort(starts.begin(), starts.end());
        std::sort(reaches.begin(), reaches.end());
        std::uint64_t meetings = 0;
        std::size_t started = 0;
        for (const double reach : reaches)
        {
            while (started < starts.size() && starts[started] <= reach)
                ++started;
            meetings += started;
        }
        const std::uint64_t n = sampled;
        pairs[static_cast<std::size_t>(axis)] = meetings - n * (n + 1) / 2;
    }
    std::array<int, 3> order = {0, 1, 2};
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b)
                     { return pairs[static_cast<std::size_t>(a)] < pairs[static_cast<std::size_t>(b)]; });
    return {order[0], order[1]};
}

std::vector<std::vector<FSnapCandidate>> FindSeamCandidates(std::span<const FSeamPart> parts,
                                                            std::span<const FBoundaryEdge> edges,
                                                            FSweepAxes axes, std::size_t firstCompaction)
{
    const int sweep = std::clamp(axes.Sweep, 0, 2);
    const int bucketAxis = axes.Bucket >= 0 && axes.Bucket <= 2 && axes.Bucket != sweep ? axes.Bucket : -1;
    firstCompaction = std::max<std::size_t>(firstCompaction, 1);
    std::vector<std::vector<FSnapCandidate>> candidates(parts.size());
    std::vector<std::size_t> compactAt(parts.size(), firstCompaction);
    if (edges.empty())
        return candidates;

    // Each edge goes into every bucket that its box, reaching 1.5 further, overlaps. The buckets are as
    // wide as such a box is on average, so that the edges fill no more than three times their number.
    // Two edges that are near each other on the bucket axis share the bucket of the larger of their
    // smallest values, and are met there only.
    double origin = 0;
    double width = 1;
    if (bucketAxis >= 0)
    {
        origin = Along(edges[0].Min, bucketAxis);
        double extents = 0;
        for (const FBoundaryEdge& edge : edges)
        {
            origin = std::min(origin, Along(edge.Min, bucketAxis));
            extents += Along(edge.Max, bucketAxis) + SeamReach - Along(edge.Min, bucketAxis);
        }
        width = extents / static_cast<double>(edges.size());
    }
    const auto bucketOf = [&](double v) {
        return bucketAxis < 0 ? std::int64_t{0} : static_cast<std::int64_t>(std::floor((v - origin) / width));
    };

    // The edges in sweep order, each with what the sweep compares: its start and reach along the sweep
    // axis and along the two others (reach: the largest value plus 1.5).
    const int second = (sweep + 1) % 3;
    const int third = (sweep + 2) % 3;
    struct FSwept
    {
        double Start, Reach, Start2, Reach2, Start3, Reach3;
        std::uint32_t Part;
        std::uint32_t Edge;
    };
    std::vector<double> edgeStarts(edges.size());
    for (std::size_t e = 0; e < edges.size(); ++e)
        edgeStarts[e] = Along(edges[e].Min, sweep);
    std::vector<std::uint32_t> bySweep(edges.size());
    std::iota(bySweep.begin(), bySweep.end(), 0u);
    std::sort(bySweep.begin(), bySweep.end(),
              [&](std::uint32_t a, std::uint32_t b)
              { return edgeStarts[a] < edgeStarts[b] || (edgeStarts[a] == edgeStarts[b] && a < b); });
    std::vector<FSwept> swept(edges.size());
    for (std::size_t rank = 0; rank < edges.size(); ++rank)
    {
        const FBoundaryEdge& edge = edges[bySweep[rank]];
        swept[rank] = {Along(edge.Min, sweep),  Along(edge.Max, sweep) + SeamReach,
                       Along(edge.Min, second), Along(edge.Max, second) + SeamReach,
                       Along(edge.Min, third),  Along(edge.Max, third) + SeamReach,
                       edge.SeamPart,           bySweep[rank]};
    }

    // Each edge's places, bucket by bucket, in sweep order within a bucket: sorted as one key (the
    // bucket's offset from the first in the high half, the edge's rank in the low) unless the buckets
    // span more than 32 bits.
    std::vector<std::pair<std::int64_t, std::uint32_t>> placed;
    placed.reserve(edges.size());
    std::int64_t firstBucket = 0;
    std::int64_t lastBucket = 0;
    for (std::uint32_t rank = 0; rank < swept.size(); ++rank)
    {
        const FBoundaryEdge& edge = edges[swept[rank].Edge];
        const std::int64_t last = bucketAxis < 0 ? 0 : bucketOf(Along(edge.Max, bucketAxis) + SeamReach);
        std::int64_t b = bucketAxis < 0 ? 0 : bucketOf(Along(edge.Min, bucketAxis));
        firstBucket = rank == 0 ? b : std::min(firstBucket, b);
        lastBucket = rank == 0 ? last : std::max(lastBucket, last);
        for (; b <= last; ++b)
            placed.emplace_back(b, rank);
    }
    if (bucketAxis >= 0 && static_cast<std::uint64_t>(lastBucket - firstBucket) < (std::uint64_t{1} << 32))
    {
        std::vector<std::uint64_t> keys(placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i)
            keys[i] = static_cast<std::uint64_t>(placed[i].first - firstBucket) << 32 | placed[i].second;
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < placed.size(); ++i)
            placed[i] = {static_cast<std::int64_t>(keys[i] >> 32) + firstBucket,
                         static_cast<std::uint32_t>(keys[i] & 0xFFFFFFFFu)};
    }
    else if (bucketAxis >= 0)
        std::sort(placed.begin(), placed.end(),
                  [](const auto& a, const auto& b)
                  { return a.first < b.first || (a.first == b.first && a.second < b.second); });

    for (std::size_t i = 0; i < placed.size(); ++i)
    {
        const FSwept& a = swept[placed[i].second];
        for (std::size_t j = i + 1; j < placed.size() && placed[j].first == placed[i].first &&
                                    swept[placed[j].second].Start <= a.Reach;
             ++j)
        {
            const FSwept& b = swept[placed[j].second];
            if (a.Part == b.Part || !(b.Start2 <= a.Reach2 && a.Start2 <= b.Reach2) ||
                !(b.Start3 <= a.Reach3 && a.Start3 <= b.Reach3))
                continue;
            if (bucketAxis >= 0 &&
                bucketOf(bucketAxis == second ? std::max(a.Start2, b.Start2)
                                              : std::max(a.Start3, b.Start3)) != placed[i].first)
                continue;
            // The part of fewer polygons moves; of two alike, the later one.
            const FSeamPart& partA = parts[a.Part];
            const FSeamPart& partB = parts[b.Part];
            const bool aMoves = partA.PolygonCount != partB.PolygonCount
                                    ? partA.PolygonCount < partB.PolygonCount
                                    : partA.PartIndex > partB.PartIndex;
            const FBoundaryEdge& mover = edges[aMoves ? a.Edge : b.Edge];
            const FBoundaryEdge& target = edges[aMoves ? b.Edge : a.Edge];
            if (!EdgesCoincide(mover, target))
                continue;
            std::vector<FSnapCandidate>& list = candidates[mover.SeamPart];
            AddSnapCandidate(mover.Q0, mover.P0, target, list);
            AddSnapCandidate(mover.Q1, mover.P1, target, list);
            if (list.size() >= compactAt[mover.SeamPart])
            {
                CompactCandidates(list, parts[mover.SeamPart].ModelPositions.size());
                compactAt[mover.SeamPart] = std::max(firstCompaction, 2 * list.size());
            }
        }
    }
    return candidates;
}

std::vector<FSeamSnap> ChooseSeamSnaps(std::span<const FSeamPart> parts,
                                       std::vector<std::vector<FSnapCandidate>> candidates)
{
    const std::size_t total =
        parts.empty() ? 0 : parts.back().FirstUnique + parts.back().ModelPositions.size();
    std::vector<FSeamSnap> snaps(total);
    std::unordered_set<std::uint64_t> takenTargets;
    for (std::size_t k = 0; k < parts.size() && k < candidates.size(); ++k)
    {
        std::vector<FSnapCandidate>& list = candidates[k];
        std::sort(list.begin(), list.end(), ChoiceOrder);
        takenTargets.clear();
        for (const FSnapCandidate& c : list)
        {
            if (c.Vertex >= parts[k].ModelPositions.size())
                continue;
            FSeamSnap& snap = snaps[parts[k].FirstUnique + c.Vertex];
            if (snap.Kind != SnapKind::None)
                continue;
            if (c.Kind == SnapKind::OntoVertex &&
                !takenTargets.insert(std::uint64_t{c.TargetPart} << 16 | c.Q0).second)
                continue;
            snap = {c.Kind, c.TargetPart, c.Q0, c.Q1, c.T};
        }
    }
    return snaps;
}

std::vector<FResolvedVertex> ResolveSeamVertices(std::span<const FSeamPart> parts,
                                                 std::span<const FSeamSnap> snaps)
{
    std::vector<FResolvedVertex> resolved(snaps.size());
    std::vector<EResolveState> states(snaps.size(), EResolveState::NotResolved);
    const auto exists = [&](std::uint32_t k, std::uint16_t v) {
        return k < parts.size() && v < parts[k].ModelPositions.size() &&
               parts[k].FirstUnique + v < snaps.size();
    };
    const auto unmoved = [&](std::uint32_t k, std::uint16_t v) {
        return FResolvedVertex{false, k, ToPoint(parts[k].ModelPositions[v])};
    };

    // A vertex being resolved: the snap's targets are resolved one after the other, the result of the
    // last one handed back in `returned`; an edge keeps its first end's result meanwhile.
    struct FFrame
    {
        std::uint32_t Part = 0;
        std::uint16_t Vertex = 0;
        std::uint8_t Stage = 0;
        FResolvedVertex FirstEnd;
    };
    std::vector<FFrame> stack;
    FResolvedVertex returned;
    for (std::uint32_t start = 0; start < parts.size(); ++start)
        for (std::size_t startVertex = 0; startVertex < parts[start].ModelPositions.size(); ++startVertex)
        {
            if (!exists(start, static_cast<std::uint16_t>(startVertex)) ||
                states[parts[start].FirstUnique + startVertex] != EResolveState::NotResolved)
                continue;
            states[parts[start].FirstUnique + startVertex] = EResolveState::InProgress;
            stack.push_back({start, static_cast<std::uint16_t>(startVertex), 0, {}});
            while (!stack.empty())
            {
                FFrame& frame = stack.back();
                const std::uint32_t k = frame.Part;
                const std::uint16_t v = frame.Vertex;
                const FSeamSnap& snap = snaps[parts[k].FirstUnique + v];
                const bool onto = snap.Kind == SnapKind::OntoVertex && exists(snap.TargetPart, snap.Q0);
                const bool along = snap.Kind == SnapKind::OntoEdge && exists(snap.TargetPart, snap.Q0) &&
                                   exists(snap.TargetPart, snap.Q1);
                const std::uint8_t needs = onto ? 1 : along ? 2 : 0;
                if (frame.Stage < needs)
                {
                    if (frame.Stage == 1)
                        frame.FirstEnd = returned;
                    const std::uint16_t next = frame.Stage == 0 ? snap.Q0 : snap.Q1;
                    ++frame.Stage;
                    const std::size_t g = parts[snap.TargetPart].FirstUnique + next;
                    if (states[g] == EResolveState::Resolved)
                        returned = resolved[g];
                    else if (states[g] == EResolveState::InProgress)
                        returned = unmoved(snap.TargetPart, next); // a cycle: stored for neither
                    else
                    {
                        states[g] = EResolveState::InProgress;
                        stack.push_back({snap.TargetPart, next, 0, {}}); // frame is not used past here
                    }
                    continue;
                }

                const FResolvedVertex own = unmoved(k, v);
                FResolvedVertex result = own;
                if (onto)
                    result = returned;
                else if (along)
                {
                    if (frame.FirstEnd.Owner == returned.Owner)
                        result = {true, returned.Owner,
                                  frame.FirstEnd.Position +
                                      (returned.Position - frame.FirstEnd.Position) * snap.T};
                }
                if (needs != 0 && result.Owner != k &&
                    !(parts[result.Owner].Transform == parts[k].Transform &&
                      Length(result.Position - own.Position) <= SamePlace))
                    result.Snapped = true;
                else
                    result = own;
                const std::size_t g = parts[k].FirstUnique + v;
                resolved[g] = result;
                states[g] = EResolveState::Resolved;
                returned = result;
                stack.pop_back();
            }
        }
    return resolved;
}

void SnapFollowers(std::span<const FSeamPart> parts, std::span<const FSeamSnap> snaps,
                   std::vector<FResolvedVertex>& resolved)
{
    const std::size_t total = std::min(snaps.size(), resolved.size());
    const auto inside = [&](std::uint32_t k, std::uint16_t v)
    { return k < parts.size() && v < parts[k].ModelPositions.size() && parts[k].FirstUnique + v < total; };
    std::vector<bool> targets(total, false);
    for (const FSeamSnap& snap : snaps)
    {
        if (snap.Kind == SnapKind::None)
            continue;
        for (const std::uint16_t end : {snap.Q0, snap.Q1})
        {
            if (inside(snap.TargetPart, end))
                targets[parts[snap.TargetPart].FirstUnique + end] = true;
            if (snap.Kind == SnapKind::OntoVertex)
                break;
        }
    }

    // The snapped vertices by the unit cell of their world position before snapping, each cell's in
    // vertex order.
    struct FCellEntry
    {
        std::array<std::int64_t, 3> Cell{};
        std::size_t Vertex = 0; // among all unique vertices
        std::uint32_t Part = 0;
        FSeamPoint World;
    };
    const auto cellOf = [](const FSeamPoint& p) -> std::array<std::int64_t, 3>
    {
        return {static_cast<std::int64_t>(std::floor(p.X)), static_cast<std::int64_t>(std::floor(p.Y)),
                static_cast<std::int64_t>(std::floor(p.Z))};
    };
    std::vector<FCellEntry> cells;
    for (std::uint32_t k = 0; k < parts.size(); ++k)
        for (std::size_t v = 0; v < parts[k].ModelPositions.size(); ++v)
        {
            const std::size_t g = parts[k].FirstUnique + v;
            if (g < total && resolved[g].Snapped)
                cells.push_back({cellOf(parts[k].WorldPositions[v]), g, k, parts[k].WorldPositions[v]});
        }
    const auto byCell = [](const FCellEntry& a, const FCellEntry& b)
    { return std::tie(a.Cell, a.Vertex) < std::tie(b.Cell, b.Vertex); };
    std::sort(cells.begin(), cells.end(), byCell);

    std::vector<std::pair<std::size_t, std::size_t>> follows; // follower, the snapped vertex it copies
    for (std::uint32_t k = 0; k < parts.size(); ++k)
        for (std::size_t v = 0; v < parts[k].ModelPositions.size(); ++v)
        {
            const std::size_t g = parts[k].FirstUnique + v;
            if (!inside(k, static_cast<std::uint16_t>(v)) || resolved[g].Snapped || targets[g])
                continue;
            const FSeamPoint world = parts[k].WorldPositions[v];
            const std::array<std::int64_t, 3> home = cellOf(world);
            // Of the 27 cells, in their order, only those that a point closer than 1/16 can lie in: a
            // neighbour along an axis when the vertex lies within 1/16 of that side of its cell (with room
            // for rounding, so that no such point is missed).
            const std::array<double, 3> at = {world.X, world.Y, world.Z};
            std::array<std::array<bool, 3>, 3> reached{};
            for (std::size_t axis = 0; axis < 3; ++axis)
            {
                const double inside = at[axis] - static_cast<double>(home[axis]);
                reached[axis] = {inside < FollowerReach + CellMargin, true,
                                 1 - inside < FollowerReach + CellMargin};
            }
            const FCellEntry* closest = nullptr;
            double closestDistance = FollowerReach;
            // The cells of one x and y sort side by side in z, so each run of them is one search.
            const std::int64_t lowZ = home[2] + (reached[2][0] ? -1 : 0);
            const std::int64_t highZ = home[2] + (reached[2][2] ? 1 : 0);
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                {
                    if (!reached[0][static_cast<std::size_t>(dx + 1)] ||
                        !reached[1][static_cast<std::size_t>(dy + 1)])
                        continue;
                    FCellEntry probe;
                    probe.Cell = {home[0] + dx, home[1] + dy, lowZ};
                    for (auto at = std::lower_bound(cells.begin(), cells.end(), probe, byCell);
                         at != cells.end() && at->Cell[0] == probe.Cell[0] && at->Cell[1] == probe.Cell[1] &&
                         at->Cell[2] <= highZ;
                         ++at)
                    {
                        if (at->Part == k)
                            continue;
                        const double distance = Length(at->World - world);
                        if (distance < closestDistance)
                        {
                            closest = &*at;
                            closestDistance = distance;
                        }
                    }
                }
            if (closest == nullptr)
                continue;
            const FResolvedVertex& found = resolved[closest->Vertex];
            if (found.Owner == k ||
                (parts[found.Owner].Transform == parts[k].Transform &&
                 Length(found.Position - ToPoint(parts[k].ModelPositions[v])) <= SamePlace))
                continue;
            follows.emplace_back(g, closest->Vertex);
        }
    for (const auto& [follower, snapped] : follows)
        resolved[follower] = resolved[snapped];
}

} // namespace SeamDetail

std::vector<FSeamEntry> CloseScenerySeams(const FSceneryModel& model)
{
    using namespace SeamDetail;
    const std::vector<FSeamPart> parts = CollectSeamParts(model);
    if (parts.size() < 2)
        return {};
    const std::vector<FBoundaryEdge> edges = CollectBoundaryEdges(model, parts);
    std::vector<FSeamSnap> snaps =
        ChooseSeamSnaps(parts, FindSeamCandidates(parts, edges, ChooseSweepAxes(edges)));
    std::vector<FResolvedVertex> resolved = ResolveSeamVertices(parts, snaps);
    SnapFollowers(parts, snaps, resolved);

    std::vector<FSeamEntry> entries;
    for (const FSeamPart& part : parts)
        for (std::size_t vertex = 0; vertex < part.UniqueOfVertex.size(); ++vertex)
        {
            const FResolvedVertex& r = resolved[part.FirstUnique + part.UniqueOfVertex[vertex]];
            if (r.Snapped)
                entries.push_back(
                    {static_cast<std::uint16_t>(part.PartIndex), static_cast<std::uint16_t>(vertex),
                     static_cast<std::uint16_t>(parts[r.Owner].PartIndex), static_cast<float>(r.Position.X),
                     static_cast<float>(r.Position.Y), static_cast<float>(r.Position.Z)});
        }
    return entries;
}

} // namespace Varnoth
