#include "core/fieldscript/ScriptAlignment.h"

#include "core/fieldscript/BytecodeWalk.h"

#include <algorithm>
#include <unordered_set>

namespace Varnoth
{
namespace
{

// Myers' greedy forward search over the diagonals k = x - y, keeping each round's furthest-reaching x
// of the diagonals it touched (round d: k from -d to d, at d x d + k + d) for the trace back. Appends
// the pairs of every diagonal run, from the back; nothing when the distance passes the cap.
void PairMiddle(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y, std::int32_t base,
                std::vector<FShapePair>& pairs)
{
    const auto n = static_cast<std::int64_t>(x.size());
    const auto m = static_cast<std::int64_t>(y.size());
    // Dropping all of x and inserting all of y takes n + m steps, so a search below the cap always
    // finds its end.
    const std::int64_t rounds = std::min<std::int64_t>(n + m, ShapeDiffMaxRounds);
    const std::int64_t centre = rounds + 1;
    // Diagonals are negative too, so k is stored at centre + k with one spare slot at each end: 2
    // rounds give 7 slots for k from -3 to 3. Round 0 reads k = 1, which must hold 0.
    std::vector<std::int64_t> v(static_cast<std::size_t>(2 * rounds + 3), 0);
    std::vector<std::int32_t> trace;
    const auto at = [&](std::int64_t k) -> std::int64_t& { return v[static_cast<std::size_t>(centre + k)]; };

    std::int64_t distance = -1;
    for (std::int64_t d = 0; d <= rounds && distance < 0; ++d)
    {
        for (std::int64_t k = -d; k <= d; k += 2)
        {
            // Either step down from diagonal k + 1 (x stays) or right from k - 1 (x grows by one),
            // whichever reaches further; the edge diagonals have one neighbour only. Round d
            // writes every second diagonal, so both neighbours still hold round d - 1's values.
            std::int64_t i = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            std::int64_t j = i - k;
            while (i < n && j < m && x[static_cast<std::size_t>(i)] == y[static_cast<std::size_t>(j)])
            {
                ++i;
                ++j;
            }
            at(k) = i;
            if (k == n - m && i >= n)
            {
                distance = d;
                break;
            }
        }
        // The round that reaches the end is not stored, as the trace back reads only the rounds
        // before it. Round d adds 2d + 1 values, so rounds 0 to 2,000 store 2,001 x 2,001 values,
        // about 16 MB.
        if (distance < 0)
            for (std::int64_t k = -d; k <= d; ++k)
                trace.push_back(static_cast<std::int32_t>(at(k)));
    }
    if (distance < 0)
        return;

    // The caller's prefix pairs are already in the list and must stay out of the reversal below.
    const std::size_t first = pairs.size();
    std::int64_t i = n;
    std::int64_t j = m;
    // For x = {1, 2} and y = {2, 3} the distance is 2. From (2, 2), round 2 came down from (2, 1)
    // and adds no pair; round 1 came from (0, 0) on diagonal 0, and its run gives the pair (1, 0).
    for (std::int64_t d = distance; d > 0; --d)
    {
        // Round d - 1's diagonals -(d - 1) to d - 1.
        const std::int32_t* previous = trace.data() + (d - 1) * (d - 1) + (d - 1);
        const std::int64_t k = i - j;
        // This must be the same choice, ties included, as in the forward search, or the trace
        // leaves the path that was found.
        const std::int64_t from = (k == -d || (k != d && previous[k - 1] < previous[k + 1])) ? k + 1 : k - 1;
        const std::int64_t fromI = previous[from];
        const std::int64_t fromJ = fromI - from;
        for (; i > fromI && j > fromJ; --i, --j)
            pairs.push_back(
                {static_cast<std::int32_t>(base + i - 1), static_cast<std::int32_t>(base + j - 1)});
        i = fromI;
        j = fromJ;
    }
    // Round 0 has only diagonal 0, so i and j are equal here and reach 0 together.
    for (; i > 0 && j > 0; --i, --j)
        pairs.push_back({static_cast<std::int32_t>(base + i - 1), static_cast<std::int32_t>(base + j - 1)});
    std::reverse(pairs.begin() + static_cast<std::ptrdiff_t>(first), pairs.end());
}

} // namespace

// For x = {1, 2, 3} and y = {1, 3} the prefix gives (0, 0), the middle has only the 2 and gives
// nothing, and the suffix gives (2, 1). Adding the three parts in this order keeps the pairs
// ascending.
std::vector<FShapePair> DiffShapeSequences(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y)
{
    std::vector<FShapePair> pairs;
    std::size_t prefix = 0;
    while (prefix < x.size() && prefix < y.size() && x[prefix] == y[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // The suffix stops where the prefix ended, so no element is paired twice: {5, 5} against {5}
    // gives (0, 0) alone.
    while (suffix < x.size() - prefix && suffix < y.size() - prefix &&
           x[x.size() - 1 - suffix] == y[y.size() - 1 - suffix])
        ++suffix;

    for (std::size_t i = 0; i < prefix; ++i)
        pairs.push_back({static_cast<std::int32_t>(i), static_cast<std::int32_t>(i)});
    // Between the prefix and the suffix both sequences start at the same index, so the middle's pairs
    // take the prefix's length as one base.
    PairMiddle(x.subspan(prefix, x.size() - prefix - suffix), y.subspan(prefix, y.size() - prefix - suffix),
               static_cast<std::int32_t>(prefix), pairs);
    for (std::size_t s = suffix; s > 0; --s)
        pairs.push_back({static_cast<std::int32_t>(x.size() - s), static_cast<std::int32_t>(y.size() - s)});
    return pairs;
}

namespace
{

// One id per node in node order, so an index in the diff's pairs is also a node index.
std::vector<std::uint32_t> ShapesOf(const FScriptOffsetMap& map)
{
    std::vector<std::uint32_t> shapes;
    shapes.reserve(map.Nodes().size());
    for (const FScriptNode& node : map.Nodes())
        shapes.push_back(node.Shape);
    return shapes;
}

// The offsets of B that something names: used entries and every node's successors.
std::vector<bool> LabelsOf(const FScriptOffsetMap& map)
{
    const FEventScripts& scripts = map.Scripts();
    std::vector<bool> labels(AddressableBytecode(scripts).size() + 3, false);
    const auto mark = [&](std::uint64_t offset)
    {
        // A jump target may lie past the end of the bytecode; such an offset is dropped.
        if (offset < labels.size())
            labels[static_cast<std::size_t>(offset)] = true;
    };
    for (std::size_t a = 0; a < scripts.Entries.size(); ++a)
        for (std::size_t e = 0; e < EventScriptEntryCount; ++e)
            if (scripts.HasEntry(static_cast<std::int32_t>(a), static_cast<std::int32_t>(e)))
                mark(scripts.Entries[a][e]);
    for (const FScriptNode& node : map.Nodes())
        for (const std::uint32_t successor : node.Successors)
            mark(successor);
    return labels;
}

class FAligner
{
  public:
    FAligner(const FScriptOffsetMap& a, const FScriptOffsetMap& b, std::span<const std::uint8_t> mask)
        : A(a), B(b), Mask(mask), Labels(LabelsOf(b))
    {
        Result.AToB.assign(a.Nodes().size(), -1);
        Result.BToA.assign(b.Nodes().size(), -1);
        Reverse.assign(b.Nodes().size(), -1);
        for (const FShapePair& pair : DiffShapeSequences(ShapesOf(a), ShapesOf(b)))
        {
            Result.AToB[static_cast<std::size_t>(pair.X)] = pair.Y;
            Reverse[static_cast<std::size_t>(pair.Y)] = pair.X;
        }
    }

    FScriptAlignment Run()
    {
        // Unpairing a node can break the agreement of a predecessor already visited in the same
        // pass, so passes repeat until one removes nothing. Each earlier pass removes at least one
        // pair, which bounds their number.
        while (Pass())
        {
        }
        KeepConfirmedStandIns();
        return std::move(Result);
    }

  private:
    // One pass over the pairs; answers whether it unpaired any.
    bool Pass()
    {
        bool unpaired = false;
        for (std::size_t h = 0; h < Result.AToB.size(); ++h)
        {
            const std::int32_t k = Result.AToB[h];
            if (k < 0)
                continue;
            if (!SuccessorsAgree(A.Nodes()[h], B.Nodes()[static_cast<std::size_t>(k)]))
            {
                Result.AToB[h] = -1;
                Reverse[static_cast<std::size_t>(k)] = -1;
                unpaired = true;
            }
        }
        return unpaired;
    }

    bool SuccessorsAgree(const FScriptNode& h, const FScriptNode& k)
    {
        if (h.Successors.size() != k.Successors.size())
            return false;
        for (std::size_t i = 0; i < h.Successors.size(); ++i)
        {
            const std::int32_t sa = A.Lookup(h.Successors[i]);
            const std::int32_t sb = B.Lookup(k.Successors[i]);
            // Two successors that both reach no instruction agree; one that does against one that
            // does not disagree.
            if (sa < 0 && sb < 0)
                continue;
            if (sa < 0 || sb < 0)
                return false;
            if (Result.AToB[static_cast<std::size_t>(sa)] == sb ||
                Result.BToA[static_cast<std::size_t>(sb)] == sa)
                continue;
            if (!MayStandIn(sb))
                return false;
            // The claim is never overwritten, so a pair accepted because of it stays valid in
            // later passes.
            Result.BToA[static_cast<std::size_t>(sb)] = sa;
        }
        return true;
    }

    bool PairedInReverse(std::int32_t node) const
    {
        return node >= 0 && Reverse[static_cast<std::size_t>(node)] >= 0;
    }
    bool StandsIn(std::int32_t node) const
    {
        return node >= 0 && Result.BToA[static_cast<std::size_t>(node)] >= 0;
    }

    // Node sb of B, unpaired and untouched by the patch, may stand in for a successor of A when nothing
    // else starts or is named in its bytes and no neighbour that starts one or two bytes before it stands
    // in already.
    bool MayStandIn(std::int32_t sb) const
    {
        if (PairedInReverse(sb) || StandsIn(sb))
            return false;
        const FScriptNode& node = B.Nodes()[static_cast<std::size_t>(sb)];
        if (node.Length < 3)
            return false;
        for (std::uint32_t i = node.Offset; i < std::uint32_t{node.Offset} + node.Length; ++i)
            if (i < Mask.size() && Mask[i] != 0)
                return false;
        for (std::uint32_t d = 1; d <= 2; ++d)
        {
            const std::uint32_t inside = node.Offset + d;
            if (inside < Labels.size() && Labels[inside])
                return false;
            const std::int32_t startsInside = B.Lookup(inside);
            if (PairedInReverse(startsInside) || StandsIn(startsInside))
                return false;
            // No node starts at a negative offset: below d there is nothing to look up.
            if (node.Offset >= d && StandsIn(B.Lookup(node.Offset - d)))
                return false;
        }
        return true;
    }

    // Clears the claims that no surviving pair relies on, such as those made for a pair that was
    // later dropped. It must run after the last pass, when the pairs are final.
    void KeepConfirmedStandIns()
    {
        std::vector<bool> confirmed(Result.BToA.size(), false);
        for (std::size_t h = 0; h < Result.AToB.size(); ++h)
        {
            const std::int32_t k = Result.AToB[h];
            if (k < 0)
                continue;
            const FScriptNode& nodeA = A.Nodes()[h];
            const FScriptNode& nodeB = B.Nodes()[static_cast<std::size_t>(k)];
            const std::size_t count = std::min(nodeA.Successors.size(), nodeB.Successors.size());
            for (std::size_t i = 0; i < count; ++i)
            {
                const std::int32_t sa = A.Lookup(nodeA.Successors[i]);
                const std::int32_t sb = B.Lookup(nodeB.Successors[i]);
                if (sa >= 0 && sb >= 0 && Result.AToB[static_cast<std::size_t>(sa)] != sb &&
                    Result.BToA[static_cast<std::size_t>(sb)] == sa)
                    confirmed[static_cast<std::size_t>(sb)] = true;
            }
        }
        for (std::size_t b = 0; b < Result.BToA.size(); ++b)
            if (!confirmed[b])
                Result.BToA[b] = -1;
    }

    const FScriptOffsetMap& A;
    const FScriptOffsetMap& B;
    std::span<const std::uint8_t> Mask;
    std::vector<bool> Labels;
    FScriptAlignment Result;
    std::vector<std::int32_t> Reverse; // per node of B, the node of A paired with it, or -1
};

} // namespace

FScriptAlignment AlignScriptInstructions(const FScriptOffsetMap& a, const FScriptOffsetMap& b,
                                         std::span<const std::uint8_t> mask)
{
    return FAligner(a, b, mask).Run();
}

// The walk is depth first and follows the last successor first, so the difference it returns need
// not be the one at the lowest offset.
std::optional<std::uint32_t> CompareScriptPaths(const FScriptOffsetMap& a, std::uint32_t a0,
                                                const FScriptOffsetMap& b, std::uint32_t b0)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack = {{a0, b0}};
    std::unordered_set<std::uint64_t> visited;
    while (!stack.empty())
    {
        const auto [offsetA, offsetB] = stack.back();
        stack.pop_back();
        const std::int32_t ia = a.Lookup(offsetA);
        const std::int32_t ib = b.Lookup(offsetB);
        if (ia < 0 && ib < 0)
            continue;
        if (ia < 0 || ib < 0)
            return offsetA;
        // The key holds both node indices, A's in the high half. Loops end on a repeated pair,
        // while a node of A met again beside another node of B is still compared.
        if (!visited
                 .insert(std::uint64_t{static_cast<std::uint32_t>(ia)} << 32 | static_cast<std::uint32_t>(ib))
                 .second)
            continue;
        const FScriptNode& nodeA = a.Nodes()[static_cast<std::size_t>(ia)];
        const FScriptNode& nodeB = b.Nodes()[static_cast<std::size_t>(ib)];
        if (nodeA.Shape != nodeB.Shape || nodeA.Successors.size() != nodeB.Successors.size())
            return nodeA.Offset;
        for (std::size_t i = 0; i < nodeA.Successors.size(); ++i)
            stack.emplace_back(nodeA.Successors[i], nodeB.Successors[i]);
    }
    return std::nullopt;
}

} // namespace Varnoth
