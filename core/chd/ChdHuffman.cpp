// The canonical Huffman decoder of CHD files: the hunk map's tree of compression kinds and the Huffman
// codec's byte tree.

#include "core/chd/ChdCodecs.h"

#include <algorithm>

namespace Varnoth
{

// Rebuilds canonical Huffman codes from a list of code lengths and decodes symbols with them. An
// import method reads the lengths from the bit stream into Lengths and then calls Build, which
// derives the first code of each length, the symbols sorted by code and a lookup table for codes
// of up to 11 bits. DecodeOne works from those tables, so it needs a Build that returned true.
FChdHuffmanDecoder::FChdHuffmanDecoder(int numCodes, int maxBits)
    : MaxCodeBits(std::clamp(maxBits, 1, 32)), LookupBits(std::min(MaxCodeBits, 11)),
      Lengths(static_cast<std::size_t>(std::max(numCodes, 0)), 0), Sorted(Lengths.size(), 0),
      Lookup(std::size_t{1} << LookupBits, 0)
{
}

bool FChdHuffmanDecoder::Build()
{
    CodeCount.fill(0);
    for (const std::uint8_t length : Lengths)
    {
        // DecodeOne peeks at MaxCodeBits bits and no more, so a longer code could not be matched.
        if (length > MaxCodeBits)
            return false;
        if (length > 0)
            ++CodeCount[length];
    }

    // From the longest length down: each length's codes come first, and what is left over pairs up
    // into the next shorter length. An odd count below length 1 cannot pair up into a prefix code.
    std::uint64_t start = 0;
    // With lengths 1, 2, 2, length 2 takes codes 0 and 1 (bits 00 and 01) and passes on 2 / 2 = 1,
    // so the code of length 1 is the bit 1.
    for (int length = 32; length >= 1; --length)
    {
        const std::uint64_t next = start + CodeCount[length];
        if (length != 1 && (next & 1) != 0)
            return false;
        // More codes than the length has bit patterns would overlap, such as three codes of length
        // 1.
        if (CodeCount[length] > 0 && next > (std::uint64_t{1} << length))
            return false;
        FirstCode[length] = static_cast<std::uint32_t>(start);
        start = next / 2;
    }

    std::uint32_t position = 0;
    for (int length = 1; length <= 32; ++length)
    {
        FirstPosition[length] = position;
        position += CodeCount[length];
    }

    std::fill(Lookup.begin(), Lookup.end(), std::uint16_t{0});
    std::array<std::uint32_t, 33> taken{};
    for (std::size_t symbol = 0; symbol < Lengths.size(); ++symbol)
    {
        const int length = Lengths[symbol];
        if (length == 0)
            continue;
        const std::uint32_t index = taken[length]++;
        Sorted[FirstPosition[length] + index] = static_cast<std::uint16_t>(symbol);
        if (length <= LookupBits)
        {
            const std::uint32_t code = FirstCode[length] + index;
            const int shift = LookupBits - length;
            // A short code owns the table entries whose index starts with its bits. With
            // LookupBits 8, code 1 of length 2 is shifted by 6 and fills entries 64 to 127.
            const std::uint32_t first = code << shift;
            const std::uint32_t end = (code + 1) << shift;
            // The length sits in the low five bits and is at least 1 here, which leaves entry 0
            // free to mean that no short code matches.
            const auto entry = static_cast<std::uint16_t>(symbol * 32 + static_cast<std::size_t>(length));
            std::fill(Lookup.begin() + first, Lookup.begin() + end, entry);
        }
    }
    return true;
}

int FChdHuffmanDecoder::DecodeOne(FChdBitReader& reader) noexcept
{
    const std::uint32_t bits = reader.Peek(MaxCodeBits);
    const std::uint16_t entry = Lookup[bits >> (MaxCodeBits - LookupBits)];
    if (entry != 0)
    {
        reader.Take(entry & 31);
        return entry >> 5;
    }
    for (int length = LookupBits + 1; length <= MaxCodeBits; ++length)
    {
        const std::uint32_t code = bits >> (MaxCodeBits - length);
        // A code below FirstCode wraps round to a huge unsigned index, so the one comparison tests
        // both ends of the range.
        const std::uint32_t index = code - FirstCode[length];
        if (index < CodeCount[length])
        {
            reader.Take(length);
            return Sorted[FirstPosition[length] + index];
        }
    }
    // The bits match no code, as an incomplete tree allows; none of them has been taken from the
    // reader.
    return -1;
}

bool FChdHuffmanDecoder::ImportTreeRle(FChdBitReader& reader)
{
    const int itemBits = MaxCodeBits < 8 ? 3 : (MaxCodeBits < 16 ? 4 : 5);
    const std::size_t count = Lengths.size();
    std::size_t code = 0;
    while (code < count)
    {
        const std::uint32_t item = reader.Read(itemBits);
        if (item != 1)
        {
            Lengths[code++] = static_cast<std::uint8_t>(item);
            continue;
        }
        // An escape: a literal 1, or a run of one length.
        const std::uint32_t length = reader.Read(itemBits);
        if (length == 1)
        {
            Lengths[code++] = 1;
            continue;
        }
        // With 4-bit items, 1, 5, 2 stands for 2 + 3 = 5 symbols of length 5.
        const std::size_t run = reader.Read(itemBits) + std::size_t{3};
        if (run > count - code)
            return false;
        std::fill_n(Lengths.begin() + static_cast<std::ptrdiff_t>(code), run,
                    static_cast<std::uint8_t>(length));
        code += run;
    }
    if (!Build())
        return false;
    // One check at the end is enough: each round sets at least one length or returns, so the loop
    // ends whatever the bits are.
    return !reader.Overflowed();
}

bool FChdHuffmanDecoder::ImportTreeHuffman(FChdBitReader& reader)
{
    // The small tree of the code lengths themselves: 24 symbols, the length plus one, and 0 for a run.
    FChdHuffmanDecoder small(24, 6);
    std::vector<std::uint8_t>& smallLengths = small.CodeLengths();
    smallLengths[0] = static_cast<std::uint8_t>(reader.Read(3));
    // A start of 4 leaves symbols 1 to 3 without a code and reads no bits for them.
    const std::uint32_t start = reader.Read(3) + 1;
    bool ended = false;
    for (std::uint32_t code = 1; code < 24; ++code)
    {
        if (code < start || ended)
        {
            smallLengths[code] = 0;
            continue;
        }
        const std::uint32_t length = reader.Read(3);
        if (length == 7)
        {
            ended = true;
            smallLengths[code] = 0;
        }
        else
        {
            smallLengths[code] = static_cast<std::uint8_t>(length);
        }
    }
    if (!small.Build())
        return false;

    int repeatWidth = 0;
    // The width of the long repeat field is the number of bits in count - 9, as 9 is the smallest
    // long repeat: 256 symbols leave 247, which takes 8 bits.
    for (std::size_t rest = Lengths.size() > 9 ? Lengths.size() - 9 : 0; rest != 0; rest >>= 1)
        ++repeatWidth;

    const std::size_t count = Lengths.size();
    std::uint8_t last = 0;
    std::size_t code = 0;
    while (code < count)
    {
        const int symbol = small.DecodeOne(reader);
        if (symbol < 0)
            return false;
        if (symbol > 0)
        {
            last = static_cast<std::uint8_t>(symbol - 1);
            Lengths[code++] = last;
            continue;
        }
        std::size_t repeat = reader.Read(3);
        // A field of 0 to 6 means 2 to 8 repeats, while 7 adds the wide field: 7 and then 20 means
        // 29. The loop below cuts off a run that passes the last symbol, where ImportTreeRle
        // refuses it.
        repeat = repeat == 7 ? 9 + std::size_t{reader.Read(repeatWidth)} : repeat + 2;
        for (; repeat > 0 && code < count; --repeat)
            Lengths[code++] = last;
    }
    if (!Build())
        return false;
    return !reader.Overflowed();
}

} // namespace Varnoth
