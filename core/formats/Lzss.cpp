#include "core/formats/Lzss.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Varnoth
{

namespace
{

// A group at its largest: the flag byte and eight two-byte references of 18 bytes each.
constexpr std::uint64_t LargestGroupBytes = 17;
constexpr std::uint64_t LargestGroupYield = 144;
constexpr std::size_t LongestReference = 18;
// The quick path copies a run of literals as 8 bytes and a reference as 24, from the item's start, which
// lies at least 3 bytes before the end of the group's largest yield: it writes up to 21 bytes past that end
// (overwritten by what follows, or cut off at the end), so it wants this much room ahead of a group.
constexpr std::size_t QuickGroupRoom = LargestGroupYield + 24;
// It also reads 8 bytes at the group's end, past its largest items.
constexpr std::size_t QuickGroupInput = LargestGroupBytes + 8;

FError EndsEarly()
{
    return FError("LZSS stream ends before its data does");
}
FError OutsideOutput()
{
    return FError("LZSS reference outside the output written so far");
}

// The index of the lowest set bit of a value that is not 0.
inline unsigned LowestSetBit(unsigned value)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctz(value));
#else
    return static_cast<unsigned>(std::countr_zero(value));
#endif
}

// A little-endian 64-bit word, in one load where the processor is little-endian (the byte-by-byte
// LoadU64Le is not always merged into one by the compiler).
inline std::uint64_t LoadWordLe(const std::uint8_t* from)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        return word;
    }
    else
    {
        return LoadU64Le(from);
    }
}

// The reference `distance` (1 to 4,095) bytes back at `to`, as the console's byte-by-byte copy makes it,
// for every length up to 18: writes 24 bytes at `to`, and reads only bytes before `to` or bytes it has
// already written.
inline void CopyReference(std::uint8_t* to, std::size_t distance)
{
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
        std::memset(to, *from, 24);
    }
    else
    {
        // A pattern of `distance` bytes: the first 8 one by one, then 8-byte pieces from a whole number of
        // patterns back that is at least 8 (8, 9, 8, 10, 12, 14 for distances 2 to 7).
        static constexpr std::uint8_t PatternStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};
        for (std::size_t j = 0; j < 8; ++j)
            to[j] = from[j];
        const std::size_t step = PatternStep[distance];
        std::memcpy(to + 8, to + 8 - step, 8);
        std::memcpy(to + 16, to + 16 - step, 8);
    }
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

    // The quick groups: the whole group's items and 8 bytes beyond them are there, the output has room for
    // the group's largest yield and the quick copies' spill, and the target cannot be met inside the group,
    // so no check is needed but the references' distances. The limits are where such a group may start.
    const std::size_t inputLeft = static_cast<std::size_t>(end - in);
    if (inputLeft >= QuickGroupInput && capacity >= QuickGroupRoom &&
        (!stopAtTarget || target >= LargestGroupYield))
    {
        const std::uint8_t* const quickInEnd = end - QuickGroupInput;
        const std::size_t quickOutEnd =
            stopAtTarget ? std::min<std::size_t>(capacity - QuickGroupRoom, target - LargestGroupYield)
                         : capacity - QuickGroupRoom;
        while (in <= quickInEnd && written <= quickOutEnd)
        {
            const unsigned flags = *in;
            if (flags == 0)
            {
                // Eight literals.
                std::memcpy(out + written, in + 1, 8);
                in += 9;
                written += 8;
                continue;
            }
            if (flags == 0xFF)
            {
                // Eight references. Eight of distance 1 (a run of one byte, as long stretches of zeros pack)
                // fill their whole yield with the byte before them in one go, rather than each reading the
                // byte that the one before it has just written.
                const std::uint64_t pairsLow = LoadWordLe(in + 1);
                const std::uint64_t pairsHigh = LoadWordLe(in + 9);
                constexpr std::uint64_t DistanceBits = 0x0FFF0FFF0FFF0FFF;
                constexpr std::uint64_t DistanceOnes = 0x0001000100010001;
                if ((((pairsLow & DistanceBits) ^ DistanceOnes) |
                     ((pairsHigh & DistanceBits) ^ DistanceOnes)) == 0 &&
                    written != 0)
                {
                    // The lengths' high nibbles, summed four to a word by the multiplication's top lane.
                    constexpr std::uint64_t Nibbles = 0x000F000F000F000F;
                    const std::uint64_t lengths = ((((pairsLow >> 12) & Nibbles) * DistanceOnes) >> 48) +
                                                  ((((pairsHigh >> 12) & Nibbles) * DistanceOnes) >> 48);
                    std::memset(out + written, out[written - 1], LargestGroupYield);
                    written += lengths + 24;
                    in += 17;
                    continue;
                }
                const std::uint8_t* item = in + 1;
                for (int k = 0; k < 8; ++k, item += 2)
                {
                    const unsigned pair = item[0] | (item[1] << 8);
                    const std::size_t distance = pair & 0x0FFF;
                    // distance 0 wraps round to the largest value.
                    if (distance - 1 >= written)
                        return OutsideOutput();
                    CopyReference(out + written, distance);
                    written += (pair >> 12) + 3;
                }
                in += 17;
                continue;
            }
            // Each pass takes the lowest set bit left (`next` is the item after the one before it): the
            // literals before it, copied 8 bytes at a time (the bytes past the run are overwritten by what
            // follows), and its reference. The literals after the last reference end the group.
            const std::uint8_t* item = in + 1;
            unsigned left = flags;
            unsigned next = 0;
            do
            {
                const unsigned bit = LowestSetBit(left);
                left &= left - 1;
                std::memcpy(out + written, item, 8);
                written += bit - next;
                item += bit - next;
                const unsigned pair = item[0] | (item[1] << 8);
                item += 2;
                const std::size_t distance = pair & 0x0FFF;
                if (distance - 1 >= written)
                    return OutsideOutput();
                CopyReference(out + written, distance);
                written += (pair >> 12) + 3;
                next = bit + 1;
            } while (left != 0);
            std::memcpy(out + written, item, 8);
            written += 8 - next;
            in = item + 8 - next;
        }
    }

    // The last groups, item by item with every check.
    while (written < target)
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
            // The capacity bounds every output that the stream's bytes can make; this never fires for a
            // stream that can reach its target.
            if (length > capacity - written)
                return EndsEarly();
            for (std::size_t j = 0; j < length; ++j)
                out[written + j] = out[written - distance + j];
            written += length;
        }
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
