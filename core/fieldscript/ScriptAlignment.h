#pragma once

// Which instruction of one bytecode corresponds to which of another: the map-source tools compare a
// patched map's bytecode with the disc's through these, to write the patch as a shareable text that
// applies again, and to tell whether two scripts behave alike.
//
// DiffShapeSequences pairs the common prefix and suffix of two sequences of shape ids and, between them,
// runs Myers' O(ND) difference search for at most 2,000 rounds (beyond that the middle stays unpaired,
// which bounds the work on bytecodes that differ everywhere). AlignScriptInstructions pairs the nodes of
// two script graphs by their shapes and then unpairs, pass by pass, every pair whose successors do not
// correspond, letting an instruction of the second bytecode that a patch left untouched stand in for a
// successor of the first (a detour through a patched Jump). The graphs must share one shape table.

#include "core/base/Bytes.h"
#include "core/fieldscript/ScriptOffsetMap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

// The difference search's cap on rounds.
inline constexpr std::int32_t ShapeDiffMaxRounds = 2000;

// One matched pair: an index into the first sequence and one into the second.
struct FShapePair
{
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const FShapePair&, const FShapePair&) = default;
};

// The matched pairs, ascending in both indices.
std::vector<FShapePair> DiffShapeSequences(std::span<const std::uint32_t> x,
                                           std::span<const std::uint32_t> y);

struct FScriptAlignment
{
    // Per node of A: the index of the node of B it corresponds to, or -1.
    std::vector<std::int32_t> AToB;
    // Per node of B: the index of a node of A for which this node stands in as a successor although the
    // shapes were not paired, or -1.
    std::vector<std::int32_t> BToA;
};

// Aligns graph A with graph B. The mask marks bytes of B that differ from A's byte at the same offset
// (non-zero is marked); bytes past the mask's end count as unmarked.
FScriptAlignment AlignScriptInstructions(const FScriptOffsetMap& a, const FScriptOffsetMap& b,
                                         std::span<const std::uint8_t> mask);

// Walks A from offset a0 and B from b0 in step: none when they behave alike from there, else the offset
// in A of the first difference found (an instruction of another shape or other successor count, or one
// side reaching an instruction where the other reaches none).
std::optional<std::uint32_t> CompareScriptPaths(const FScriptOffsetMap& a, std::uint32_t a0,
                                                const FScriptOffsetMap& b, std::uint32_t b0);

} // namespace Varnoth
