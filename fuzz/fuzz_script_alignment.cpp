// Aligns and compares two event-script sections cut from one input (its first two bytes give the first
// section's length). The shape pairs ascend and pair equal shapes; every alignment entry names a node of
// the other graph or none, the pairs ascend, and a stand-in of B is never paired as well; a section
// aligned with itself pairs every node with itself, and its paths from each entry behave alike.
// CompareScriptPaths finds a difference from two starts whichever graph comes first.

#include "core/fieldscript/ScriptAlignment.h"
#include "fuzz/ScriptSectionFuzzing.h"

#include <algorithm>
#include <cstdint>

using namespace Varnoth;
using Varnoth::Fuzzing::Check;

namespace
{

std::vector<std::uint32_t> ShapesOf(const FScriptOffsetMap& map)
{
    std::vector<std::uint32_t> shapes;
    for (const FScriptNode& node : map.Nodes())
        shapes.push_back(node.Shape);
    return shapes;
}

void CheckAlignment(const FScriptOffsetMap& a, const FScriptOffsetMap& b, const FScriptAlignment& alignment)
{
    Check(alignment.AToB.size() == a.Nodes().size() && alignment.BToA.size() == b.Nodes().size());
    std::int32_t last = -1;
    std::vector<bool> pairedInB(b.Nodes().size(), false);
    for (std::size_t h = 0; h < alignment.AToB.size(); ++h)
    {
        const std::int32_t k = alignment.AToB[h];
        Check(k >= -1 && k < static_cast<std::int32_t>(b.Nodes().size()));
        if (k < 0)
            continue;
        Check(k > last);
        last = k;
        pairedInB[static_cast<std::size_t>(k)] = true;
        Check(a.Nodes()[h].Shape == b.Nodes()[static_cast<std::size_t>(k)].Shape);
        Check(a.Nodes()[h].Successors.size() == b.Nodes()[static_cast<std::size_t>(k)].Successors.size());
    }
    for (std::size_t k = 0; k < alignment.BToA.size(); ++k)
    {
        const std::int32_t h = alignment.BToA[k];
        Check(h >= -1 && h < static_cast<std::int32_t>(a.Nodes().size()));
        if (h >= 0)
            Check(!pairedInB[k] && b.Nodes()[k].Length >= 3);
    }
}

// The two walks in step visit the same pairs in the same order, so they find a difference or none alike.
void CheckPaths(const FScriptOffsetMap& a, std::uint32_t a0, const FScriptOffsetMap& b, std::uint32_t b0)
{
    Check(CompareScriptPaths(a, a0, b, b0).has_value() == CompareScriptPaths(b, b0, a, a0).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t cut = std::min<std::size_t>(LoadU16Le(data), size - 2);
    const FEventScripts first = Fuzzing::SectionOrBytecode(FByteSpan(data + 2, cut));
    const FEventScripts second = Fuzzing::SectionOrBytecode(FByteSpan(data + 2 + cut, size - 2 - cut));

    FScriptShapeTable shapes;
    FScriptOffsetMap a;
    FScriptOffsetMap b;
    a.Build(first, shapes, {});
    b.Build(second, shapes, {});

    const std::vector<FShapePair> pairs = DiffShapeSequences(ShapesOf(a), ShapesOf(b));
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        Check(a.Nodes()[static_cast<std::size_t>(pairs[i].X)].Shape ==
              b.Nodes()[static_cast<std::size_t>(pairs[i].Y)].Shape);
        if (i > 0)
            Check(pairs[i].X > pairs[i - 1].X && pairs[i].Y > pairs[i - 1].Y);
    }

    // The callers' mask: B's bytes that differ from A's at the same offset.
    const FByteSpan codeA = first.Code();
    const FByteSpan codeB = second.Code();
    FBytes mask(codeB.size(), 0);
    for (std::size_t i = 0; i < codeB.size(); ++i)
        mask[i] = i >= codeA.size() || codeA[i] != codeB[i];
    CheckAlignment(a, b, AlignScriptInstructions(a, b, mask));
    CheckAlignment(b, a, AlignScriptInstructions(b, a, {}));

    const FScriptAlignment self = AlignScriptInstructions(a, a, {});
    for (std::size_t h = 0; h < self.AToB.size(); ++h)
        Check(self.AToB[h] == static_cast<std::int32_t>(h));
    Check(std::all_of(self.BToA.begin(), self.BToA.end(), [](std::int32_t h) { return h == -1; }));

    for (std::size_t e = 0; e < EventScriptEntryCount; ++e)
    {
        const std::uint32_t a0 = first.Entries.empty() ? 0 : first.Entries[0][e];
        const std::uint32_t b0 = second.Entries.empty() ? 0 : second.Entries[0][e];
        Check(!CompareScriptPaths(a, a0, a, a0).has_value());
        CheckPaths(a, a0, b, b0);
    }
    return 0;
}
