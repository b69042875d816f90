/*
 * Builds bone trees and shop code for tests, and converts two kinds of fuzz input between flat
 * bytes and structs. The Split functions accept input of any length: what is missing reads as zero
 * or leaves a part empty. Each Make function writes the layout its Split function reads, so a seed
 * comes back as the same values while its counts and lengths stay in the range Split accepts.
 */
#include "tests/support/gear/GearRecordFixtures.h"

#include "core/gear/GearShopTable.h"
#include "tests/support/base/SampleBytes.h"

#include <algorithm>

namespace Varnoth::Test
{

FSkeleton MakeSkeletonOfParents(std::span<const std::int16_t> parents)
{
    FSkeleton skeleton(parents.size());
    for (std::size_t i = 0; i < parents.size(); ++i)
    {
        skeleton[i].Parent = parents[i];
        skeleton[i].Shown = 1;
        skeleton[i].Index = static_cast<std::uint16_t>(i);
    }
    // Replaces the 0 the loop stored: three parents give the indices 3, 1, 2.
    if (!skeleton.empty())
        skeleton[0].Index = static_cast<std::uint16_t>(parents.size());
    return skeleton;
}

FBytes WriteGearShopCode(const std::vector<FGearShopGearSpec>& gears, std::uint64_t length)
{
    // Filled to at least the full code size, so that the stores below stay inside the buffer when
    // a short length is asked for; the resize cuts it afterwards.
    FBytes code = PatternBytes(static_cast<std::size_t>(std::max(length, GearShopCodeSectorBytes)), 0x5409);
    for (std::size_t i = 0; i < gears.size() && i < GearShopEntryCount; ++i)
    {
        StoreU16Le(code.data() + GearShopModelFilesOffset + 2 * i, gears[i].ModelFile);
        code[GearShopScriptsOffset + i] = gears[i].Script;
        StoreU16Le(code.data() + GearShopGroundHeightsOffset + 2 * i, gears[i].GroundHeight);
        StoreU16Le(code.data() + GearShopScalesOffset + 2 * i, gears[i].ModelScale);
    }
    code.resize(static_cast<std::size_t>(length));
    return code;
}

FGearModelRecordFuzzInput SplitGearModelRecordFuzzInput(FByteSpan input)
{
    FGearModelRecordFuzzInput out;
    const std::uint64_t count =
        std::min<std::uint64_t>(input.size() >= 2 ? LoadU16Le(input.data()) : 0, MaxFuzzRecordBones);
    // A single byte is too short for a count, so it gives no parents and is skipped as well.
    std::uint64_t at = std::min<std::uint64_t>(2, input.size());
    // Stops at the last whole parent. Five bytes with a count of 4 give one parent, from bytes 2
    // and 3, and byte 4 goes to the pack.
    for (std::uint64_t n = 0; n < count && at + 2 <= input.size(); ++n, at += 2)
        out.Parents.push_back(LoadI16Le(input.data() + at));
    out.Pack.assign(input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
    return out;
}

FBytes MakeGearModelRecordFuzzInput(const FGearModelRecordFuzzInput& input)
{
    FBytes out;
    // Split takes at most MaxFuzzRecordBones parents; those past that come back as pack bytes.
    AppendU16Le(out, static_cast<std::uint16_t>(input.Parents.size()));
    for (const std::int16_t parent : input.Parents)
        AppendU16Le(out, static_cast<std::uint16_t>(parent));
    out.insert(out.end(), input.Pack.begin(), input.Pack.end());
    return out;
}

FGearShopFuzzInput SplitGearShopFuzzInput(FByteSpan input)
{
    FGearShopFuzzInput out;
    out.ThroughDisc = !input.empty() && (input[0] & 1) != 0;
    const std::uint64_t selector = input.size() >= 3 ? LoadU16Le(input.data() + 1) : 0;
    // A selector of 257 gives 73,081 bytes, the same as a selector of 1.
    out.Code.assign(static_cast<std::size_t>(GearShopFuzzLengthBase + selector % GearShopFuzzLengthRange), 0);
    const FByteSpan tail = input.subspan(std::min<std::size_t>(3, input.size()));
    // The test keeps the unsigned subtraction from wrapping. Input past the code's end is dropped,
    // and code past the input stays zero.
    if (out.Code.size() > GearShopModelFilesOffset)
        std::copy_n(tail.begin(),
                    std::min<std::size_t>(tail.size(), out.Code.size() - GearShopModelFilesOffset),
                    out.Code.begin() + static_cast<std::ptrdiff_t>(GearShopModelFilesOffset));
    return out;
}

FBytes MakeGearShopFuzzInput(const FGearShopFuzzInput& input)
{
    FBytes out{static_cast<std::uint8_t>(input.ThroughDisc ? 1 : 0)};
    // The code must be at least GearShopFuzzLengthBase long: 73,085 bytes give selector 5.
    AppendU16Le(out, static_cast<std::uint16_t>(input.Code.size() - GearShopFuzzLengthBase));
    if (input.Code.size() > GearShopModelFilesOffset)
        out.insert(out.end(), input.Code.begin() + static_cast<std::ptrdiff_t>(GearShopModelFilesOffset),
                   input.Code.end());
    return out;
}

} // namespace Varnoth::Test
