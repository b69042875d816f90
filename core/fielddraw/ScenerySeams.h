#pragma once

// Seam closing: neighbouring scenery parts are separate models with their own transforms and integer
// vertices, so their shared edges meet only roughly. Once per scenery build, in world space and in doubles,
// the boundary edges of different parts that lie on each other within 1.5 units are found and the
// vertices of one side snap onto the other side's vertices or edges. Each snapped vertex becomes a seam
// entry: the part whose transform it follows now and its position in that part's model coordinates.

#include "core/fielddraw/SceneryModel.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

// The seam entries of a scenery whose Models and Parts are filled, sorted by (part, vertex).
std::vector<FSeamEntry> CloseScenerySeams(const FSceneryModel& model);

// The steps of CloseScenerySeams and their working records, for its tests and benchmark; none of the
// records outlives a call.
namespace SeamDetail
{

struct FSeamPoint
{
    double X = 0;
    double Y = 0;
    double Z = 0;

    friend bool operator==(const FSeamPoint&, const FSeamPoint&) = default;
};

// A part that takes part in seam closing, with its vertices numbered by position: vertices with equal
// x, y, z are one unique vertex, numbered in order of first appearance.
struct FSeamPart
{
    std::uint32_t PartIndex = 0; // in FSceneryModel::Parts
    std::uint32_t PolygonCount = 0;
    FFixedTransform Transform;
    std::size_t FirstUnique = 0; // its first unique vertex among all seam parts' unique vertices
    std::vector<std::uint16_t> UniqueOfVertex; // per model vertex
    std::vector<FShortVector> ModelPositions;  // per unique vertex
    std::vector<FSeamPoint> WorldPositions;    // per unique vertex
};

// An edge that belongs to one polygon of its part only, in world space.
struct FBoundaryEdge
{
    std::uint32_t SeamPart = 0; // in the seam parts
    std::uint16_t Q0 = 0;       // unique vertices of its ends, first to second
    std::uint16_t Q1 = 0;
    FSeamPoint P0, P1;
    FSeamPoint Direction; // unit, P0 to P1
    double Length = 0;
    FSeamPoint Normal; // unit, in the polygon's plane, across the edge towards the polygon's centroid
    FSeamPoint Min, Max;
};

namespace SnapKind
{
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t OntoVertex = 1;
inline constexpr std::uint8_t OntoEdge = 2;
} // namespace SnapKind

// A place that a mover's vertex could snap to; onto a vertex, Q0 is the target vertex (Q1 0, T 0).
struct FSnapCandidate
{
    std::uint16_t Vertex = 0; // unique vertex in the mover's seam part
    std::uint8_t Kind = SnapKind::None;
    std::uint32_t TargetPart = 0; // seam part
    std::uint16_t Q0 = 0;
    std::uint16_t Q1 = 0;
    double T = 0;
    double Distance = 0;

    friend bool operator==(const FSnapCandidate&, const FSnapCandidate&) = default;
};

// The snap a unique vertex took, if any (Kind None).
struct FSeamSnap
{
    std::uint8_t Kind = SnapKind::None;
    std::uint32_t TargetPart = 0;
    std::uint16_t Q0 = 0;
    std::uint16_t Q1 = 0;
    double T = 0;

    friend bool operator==(const FSeamSnap&, const FSeamSnap&) = default;
};

// Where a unique vertex ends up: its owner seam part and its position in the owner's model coordinates.
struct FResolvedVertex
{
    bool Snapped = false;
    std::uint32_t Owner = 0; // seam part
    FSeamPoint Position;

    friend bool operator==(const FResolvedVertex&, const FResolvedVertex&) = default;
};

// The parts that neither turn with the camera, lack polygons nor carry vertex-morph data, in part order. A
// part that names a model the scenery lacks, a model of more vertices than 16-bit indices number, or
// whose own index does not fit 16 bits, takes no part either.
std::vector<FSeamPart> CollectSeamParts(const FSceneryModel& model);

// Every seam part's boundary edges, part after part, each part's by edge key. A primitive of an unknown
// kind or with a vertex index past its model's vertices has no edges.
std::vector<FBoundaryEdge> CollectBoundaryEdges(const FSceneryModel& model, std::span<const FSeamPart> parts);

// Whether the mover's edge lies on the target's: facing each other, overlapping long enough, and the
// overlap's two ends within 1.5 of the target.
bool EdgesCoincide(const FBoundaryEdge& mover, const FBoundaryEdge& target) noexcept;

// The candidate for a mover's vertex at world position `position` onto the target edge's nearer end
// (within 1.5) or onto a point inside it (within 1.5), appended to `candidates`; nothing otherwise.
void AddSnapCandidate(std::uint16_t vertex, const FSeamPoint& position, const FBoundaryEdge& target,
                      std::vector<FSnapCandidate>& candidates);

// The axes of the candidate search (0 x, 1 y, 2 z): the sweep's, and the one along which the edges are
// first laid into buckets, so that each sweep meets only the edges of one bucket (-1: one sweep over all
// edges, as the rule itself reads).
struct FSweepAxes
{
    int Sweep = 0;
    int Bucket = -1;

    friend bool operator==(const FSweepAxes&, const FSweepAxes&) = default;
};

// The candidates of every seam part as mover, from every pair of boundary edges of different parts whose
// boxes lie within 1.5 of each other on all three axes; the pairs and so the candidates are the same
// along any axes. Candidates that can never be taken are left out as they build up, once a part has
// gathered `firstCompaction` and then each time their count has doubled: copies, every vertex candidate
// of a vertex past as many as its part has unique vertices, every edge candidate of a vertex but its
// first in choice order.
inline constexpr std::size_t SeamCandidatesBeforeCompaction = 4096;
std::vector<std::vector<FSnapCandidate>>
FindSeamCandidates(std::span<const FSeamPart> parts, std::span<const FBoundaryEdge> edges, FSweepAxes axes,
                   std::size_t firstCompaction = SeamCandidatesBeforeCompaction);
// The sweep along the axis on which the edges' boxes meet least (their pairs within reach counted for
// each axis alone), the buckets along the next.
FSweepAxes ChooseSweepAxes(std::span<const FBoundaryEdge> edges);
// Drops from one mover part's candidates (of `uniqueVertices` unique vertices) what the choice can never
// take; the rest comes out ordered by vertex, then in choice order.
void CompactCandidates(std::vector<FSnapCandidate>& candidates, std::size_t uniqueVertices);

// The snap each unique vertex takes, indexed by FSeamPart::FirstUnique + unique vertex.
std::vector<FSeamSnap> ChooseSeamSnaps(std::span<const FSeamPart> parts,
                                       std::vector<std::vector<FSnapCandidate>> candidates);

// Every unique vertex resolved in order, each snap followed to where its target ends up (with an explicit
// stack, so that a chain as long as the scenery's parts does not recurse); indexed as the snaps.
std::vector<FResolvedVertex> ResolveSeamVertices(std::span<const FSeamPart> parts,
                                                 std::span<const FSeamSnap> snaps);

// Vertices neither snapped nor a snap's target take the record of the closest snapped vertex of another
// part closer than 1/16 in world space (of two alike the first found, cells in x, y, z order from -1 to 1,
// each cell's vertices in order), unless the vertex found follows this one's own part, or a part of this
// one's transform to within 0.001 of this one's model position: then none.
void SnapFollowers(std::span<const FSeamPart> parts, std::span<const FSeamSnap> snaps,
                   std::vector<FResolvedVertex>& resolved);

} // namespace SeamDetail

} // namespace Varnoth
