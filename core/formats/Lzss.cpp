#include "core/formats/Lzss.h"

#include <algorithm>
#include <cstring>

namespace Varnoth
{

namespace
{

// A group at its largest: the flag byte and eight two-byte references of 18 bytes each.
constexpr std::uint64_t LargestGroupBytes = 17;
constexpr std::uint64_t LargestGroupYield = 144;
constexpr std::size_t LongestReference = 18;
// The quick path copies references in 8-byte pieces and may write up to 6 bytes past a reference's end
// (overwritten by what follows, or cut off at the end), so it wants this much room ahead of it.
constexpr std::size_t QuickGroupRoom = LargestGroupYield + 8;

FError EndsEarly()
{
    return FError("LZSS stream ends before its data does");
}
FError OutsideOutput()
{
    return FError("LZSS reference outside the output written so far");
}

} // namespace

std::uint64_t MaxLzssYield(std::uint64_t packedBytes) noexcept
{
    const std::uint64_t groups = packedBytes / LargestGroupBytes;
    const std::uint64_t rest = packedBytes % LargestGroupBytes;
    std::uint64_t yield = groups * LargestGroupYield;
    if (rest > 0)
    {
        // A flag byte and at most 15 bytes of items: as many references as fit, and a literal in the odd
        // byte.
        const std::uint64_t itemBytes = rest - 1;
        yield += LongestReference * (itemBytes / 2) + (itemBytes & 1);
    }
    return yield;
}

TResult<std::uint32_t> ReadLzssSize(FByteSpan bytes)
{
    if (bytes.size() < 4)
        return FError("LZSS stream has no size");
    const std::uint32_t size = LoadU32Le(bytes.data());
    if (size > MaxLzssSize)
        return MakeError("LZSS stream claims ", size, " bytes, more than the console's RAM");
    return size;
}

TResult<FBytes> DecodeLzss(FByteSpan bytes, std::uint32_t target, bool stopAtTarget)
{
    if (target == 0)
        return FBytes{};

    // The output never grows past what the packed bytes can yield, nor (decoding whole groups) past one
    // group beyond the target, so a size word that the stream cannot reach reserves no more than the
    // stream could ever fill.
    const std::uint64_t packed = bytes.size() > 4 ? bytes.size() - 4 : 0;
    const std::uint64_t reach = stopAtTarget ? target : std::uint64_t{target} + LargestGroupYield - 1;
    const std::size_t capacity = static_cast<std::size_t>(std::min(reach, MaxLzssYield(packed)));
    FBytes output(capacity);

    std::uint8_t* const out = output.data();
    std::size_t written = 0;
    const std::uint8_t* in = bytes.data() + std::min<std::size_t>(4, bytes.size());
    const std::uint8_t* const end = bytes.data() + bytes.size();

    while (true)
    {
        if (static_cast<std::size_t>(end - in) >= LargestGroupBytes && capacity - written >= QuickGroupRoom &&
            (!stopAtTarget || target - written >= LargestGroupYield))
        {
            // The whole group's items are there, the output has room for its largest yield, and the target
            // cannot be met inside it: no per-item checks but the reference's distance.
            unsigned flags = *in++;
            for (int bit = 0; bit < 8; ++bit, flags >>= 1)
            {
                if ((flags & 1) == 0)
                {
                    out[written++] = *in++;
                    continue;
                }
                const std::size_t distance = in[0] | (static_cast<std::size_t>(in[1] & 0x0F) << 8);
                const std::size_t length = (in[1] >> 4) + 3;
                in += 2;
                if (distance == 0 || distance > written)
                    return OutsideOutput();
                std::uint8_t* const to = out + written;
                const std::uint8_t* const from = to - distance;
                if (distance >= 8)
                {
                    // Each 8-byte piece reads only bytes that the pieces before it have finished.
                    std::memcpy(to, from, 8);
                    std::memcpy(to + 8, from + 8, 8);
                    std::memcpy(to + 16, from + 16, 8);
                }
                else if (distance == 1)
                {
                    std::memset(to, *from, LongestReference);
                }
                else
                {
                    for (std::size_t j = 0; j < length; ++j)
                        to[j] = from[j];
                }
                written += length;
            }
        }
        else
        {
            if (in >= end)
                return EndsEarly();
            unsigned flags = *in++;
            for (int bit = 0; bit < 8; ++bit, flags >>= 1)
            {
                if (stopAtTarget && written >= target)
                    break;
                if ((flags & 1) == 0)
                {
                    if (in >= end || written >= capacity)
                        return EndsEarly();
                    out[written++] = *in++;
                    continue;
                }
                if (end - in < 2)
                    return EndsEarly();
                const std::size_t distance = in[0] | (static_cast<std::size_t>(in[1] & 0x0F) << 8);
                std::size_t length = (in[1] >> 4) + 3;
                in += 2;
                if (distance == 0 || distance > written)
                    return OutsideOutput();
                if (stopAtTarget)
                    length = std::min<std::size_t>(length, target - written);
                // The capacity bounds every output that the stream's bytes can make; this never fires for
                // a stream that can reach its target.
                if (length > capacity - written)
                    return EndsEarly();
                for (std::size_t j = 0; j < length; ++j)
                    out[written + j] = out[written - distance + j];
                written += length;
            }
        }
        if (written >= target)
            break;
    }

    if (written > target)
        return FError("LZSS stream passes its size inside a group");
    output.resize(written);
    return output;
}

TResult<FBytes> DecompressLzss(FByteSpan bytes)
{
    auto size = ReadLzssSize(bytes);
    if (!size)
        return std::move(size).Error();
    return DecodeLzss(bytes, *size, false);
}

TResult<FBytes> DecompressLzssAtLeast(FByteSpan bytes, std::uint32_t wanted)
{
    auto size = ReadLzssSize(bytes);
    if (!size)
        return std::move(size).Error();
    if (*size < wanted)
        return MakeError("LZSS stream holds ", *size, " bytes, fewer than the ", wanted, " asked for");
    return DecodeLzss(bytes, wanted, true);
}

} // namespace Varnoth
