/*
 * Turns bytes into literals and back-references, writes them as a stream, and reads such a stream
 * back one item at a time. PackLzss gets its items from GreedyItems or takes one literal per byte,
 * lets FillLastGroup raise a greedy list to a multiple of eight, and hands the result to
 * WriteLzssItems. A stream is a four-byte size word followed by groups: a flag byte, lowest bit
 * first and set for a reference, then up to eight items. DecodeLzssItemByItem depends on that
 * layout alone and shares no state with the packer.
 */
#include "tests/support/formats/LzssPacker.h"

#include <algorithm>
#include <cstring>

namespace Varnoth::Test
{

namespace
{

// A reference is written in two bytes: twelve bits of distance, hence 4095, and four bits of
// length minus 3, hence 15 + 3 = 18.
constexpr std::size_t Window = 4095;
constexpr std::size_t ShortestMatch = 3;
constexpr std::size_t LongestMatch = 18;
constexpr std::size_t HashBits = 15;
// Candidates tried per position. A longer match further back than the 96 newest ones is not found.
constexpr int ChainDepth = 96;

// Reads three bytes, so callers check that three remain. The product wraps at 32 bits and its top
// 15 bits index the table of chain heads.
std::uint32_t Hash3(const std::uint8_t* p)
{
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return (v * 2654435761u) >> (32 - HashBits);
}

std::vector<FLzssItem> GreedyItems(FByteSpan data)
{
    std::vector<FLzssItem> items;
    const std::size_t n = data.size();
    // `head` holds the newest position for a hash and `previous` links each position to the next
    // older one; -1 ends a chain.
    std::vector<std::int64_t> head(std::size_t{1} << HashBits, -1);
    std::vector<std::int64_t> previous(n, -1);
    auto insert = [&](std::size_t pos)
    {
        if (pos + ShortestMatch > n)
            return;
        const std::uint32_t h = Hash3(data.data() + pos);
        previous[pos] = head[h];
        head[h] = static_cast<std::int64_t>(pos);
    };

    std::size_t pos = 0;
    while (pos < n)
    {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (pos + ShortestMatch <= n)
        {
            const std::size_t longest = std::min(LongestMatch, n - pos);
            std::int64_t candidate = head[Hash3(data.data() + pos)];
            for (int depth = 0; candidate >= 0 && depth < ChainDepth; ++depth)
            {
                // Chains run from newest to oldest, so distances only grow and the first one
                // outside the window ends the search.
                const std::size_t distance = pos - static_cast<std::size_t>(candidate);
                if (distance > Window)
                    break;
                std::size_t length = 0;
                // The decoder copies byte by byte, so a match may run into the bytes it produces.
                while (length < longest &&
                       data[static_cast<std::size_t>(candidate) + length] == data[pos + length])
                    ++length;
                // The strict comparison keeps the nearest of equally long matches. Positions with
                // the same hash may still differ, in which case the length stays short.
                if (length > bestLength)
                {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == longest)
                        break;
                }
                candidate = previous[static_cast<std::size_t>(candidate)];
            }
        }
        if (bestLength >= ShortestMatch)
        {
            items.push_back(
                {true, 0, static_cast<std::uint16_t>(bestDistance), static_cast<std::uint8_t>(bestLength)});
            // Positions inside the match are entered too, so later matches can start there. Seven
            // equal bytes give one literal, then a reference of distance 1 and length 6.
            for (std::size_t j = 0; j < bestLength; ++j)
                insert(pos + j);
            pos += bestLength;
        }
        else
        {
            items.push_back({false, data[pos], 0, 0});
            insert(pos);
            ++pos;
        }
    }
    return items;
}

// Adds items, without changing the output, until their count is a multiple of eight: a reference of six
// bytes or more splits in two with the same distance, one of four or five sheds a literal in front, one of
// three becomes three literals. False when only literals are left to work with.
bool FillLastGroup(std::vector<FLzssItem>& items, FByteSpan data)
{
    // Items missing from the last group: 13 items need 3, while 16 or none need 0.
    std::size_t need = (8 - items.size() % 8) % 8;
    while (need > 0)
    {
        // Output positions of the items, to find a reference's literal bytes.
        std::size_t position = 0;
        // Found anew each round because insertions shift the indices; the last reference of each
        // kind wins.
        std::optional<std::size_t> longOne, middleOne, shortOne;
        std::vector<std::size_t> starts(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            starts[i] = position;
            const FLzssItem& item = items[i];
            if (item.Reference)
            {
                if (item.Length >= 6)
                    longOne = i;
                else if (item.Length >= 4)
                    middleOne = i;
                else
                    shortOne = i;
            }
            position += item.Reference ? item.Length : 1;
        }
        if (longOne)
        {
            FLzssItem& item = items[*longOne];
            // Copied and shortened before the insertion, which may move the vector's storage.
            // Length 18 becomes 15 and 3; the same distance still fits, as source and output both
            // move on by 15.
            FLzssItem tail = item;
            tail.Length = 3;
            item.Length = static_cast<std::uint8_t>(item.Length - 3);
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(*longOne) + 1, tail);
            need -= 1;
        }
        else if (middleOne)
        {
            FLzssItem& item = items[*middleOne];
            item.Length = static_cast<std::uint8_t>(item.Length - 1);
            // The literal takes over the reference's first byte, so the shortened reference starts
            // one byte later at the same distance.
            const FLzssItem literal{false, data[starts[*middleOne]], 0, 0};
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(*middleOne), literal);
            need -= 1;
        }
        else if (shortOne)
        {
            const std::size_t start = starts[*shortOne];
            items[*shortOne] = {false, data[start], 0, 0};
            const FLzssItem more[2] = {{false, data[start + 1], 0, 0}, {false, data[start + 2], 0, 0}};
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(*shortOne) + 1, more, more + 2);
            // Three literals for one reference add two items. With one item needed this overshoots
            // into a new group: (1 + 8 - 2) % 8 = 7 more are wanted.
            need = (need + 8 - 2) % 8;
        }
        else
        {
            // Earlier rounds may have changed the list, but it still decodes to the same data.
            return false;
        }
    }
    return true;
}

} // namespace

FBytes WriteLzssItems(std::span<const FLzssItem> items, std::optional<std::uint32_t> sizeWord)
{
    std::uint64_t decoded = 0;
    for (const FLzssItem& item : items)
        decoded += item.Reference ? item.Length : 1;
    FBytes out;
    out.reserve(4 + items.size() * 2 + items.size() / 8 + 1);
    AppendU32Le(out, sizeWord.value_or(static_cast<std::uint32_t>(decoded)));
    for (std::size_t first = 0; first < items.size(); first += 8)
    {
        // Holds the flag byte's place by index, since the vector may reallocate before the flags
        // are known.
        const std::size_t flagAt = out.size();
        out.push_back(0);
        std::uint8_t flags = 0;
        for (std::size_t i = first; i < std::min(first + 8, items.size()); ++i)
        {
            const FLzssItem& item = items[i];
            if (item.Reference)
            {
                flags = static_cast<std::uint8_t>(flags | (1u << (i - first)));
                out.push_back(static_cast<std::uint8_t>(item.Distance & 0xFF));
                // Distance 300 (0x12C) with length 10 is written as 0x2C, 0x71. Ranges are not
                // checked, and distance bits above the twelfth are dropped.
                out.push_back(
                    static_cast<std::uint8_t>(((item.Length - 3) << 4) | ((item.Distance >> 8) & 0x0F)));
            }
            else
            {
                out.push_back(item.Literal);
            }
        }
        out[flagAt] = flags;
    }
    return out;
}

FPackedLzss PackLzss(FByteSpan data, ELzssPacking packing)
{
    FPackedLzss packed;
    if (packing == ELzssPacking::Greedy)
    {
        packed.Items = GreedyItems(data);
    }
    else
    {
        packed.Items.reserve(data.size());
        for (std::uint8_t byte : data)
            packed.Items.push_back({false, byte, 0, 0});
    }
    // Literals cannot be split, so a literal-only stream has whole groups only when the data size
    // is a multiple of eight.
    packed.WholeGroups =
        packing == ELzssPacking::Greedy ? FillLastGroup(packed.Items, data) : packed.Items.size() % 8 == 0;
    packed.Bytes = WriteLzssItems(packed.Items, static_cast<std::uint32_t>(data.size()));
    return packed;
}

FBytes BuildSectionedFile(std::span<const FBytes> sections)
{
    FBytes out;
    AppendU32Le(out, static_cast<std::uint32_t>(sections.size()));
    // Offsets count from the start of the file and sections get no padding: sections of 10 and 5
    // bytes start at 12 and 22.
    std::uint64_t offset = 4 + 4 * std::uint64_t{sections.size()};
    for (const FBytes& section : sections)
    {
        AppendU32Le(out, static_cast<std::uint32_t>(offset));
        offset += section.size();
    }
    for (const FBytes& section : sections)
        out.insert(out.end(), section.begin(), section.end());
    return out;
}

TResult<FBytes> DecodeLzssItemByItem(FByteSpan bytes, std::uint32_t target, bool stop)
{
    FBytes out;
    if (target == 0)
        return out;
    // Skips the size word unread; the wanted size is `target`.
    std::size_t pos = 4;
    while (true)
    {
        if (pos >= bytes.size())
            return FError("LZSS stream ends before its data does");
        const std::uint8_t flags = bytes[pos++];
        for (int bit = 0; bit < 8; ++bit)
        {
            // Without `stop`, the group's remaining flag bits are still read once the target is
            // reached, and any extra output makes the final size check fail.
            if (stop && out.size() >= target)
                break;
            if (((flags >> bit) & 1) == 0)
            {
                if (pos >= bytes.size())
                    return FError("LZSS stream ends before its data does");
                out.push_back(bytes[pos++]);
                continue;
            }
            // `pos` never passes the end, so this subtraction cannot wrap.
            if (bytes.size() - pos < 2)
                return FError("LZSS stream ends before its data does");
            const std::size_t distance = bytes[pos] + 256 * (bytes[pos + 1] & 0x0F);
            const std::size_t length = (bytes[pos + 1] >> 4) + 3;
            if (distance == 0 || distance > out.size())
                return FError("LZSS reference outside the output written so far");
            const std::size_t start = out.size();
            for (std::size_t j = 0; j < length; ++j)
            {
                if (stop && out.size() >= target)
                    break;
                // `start` stays fixed while the output grows, so a distance shorter than the
                // length rereads bytes just written: distance 1 repeats the last byte.
                out.push_back(out[start - distance + j]);
            }
            pos += 2;
        }
        if (out.size() >= target)
            break;
    }
    if (out.size() > target)
        return FError("LZSS stream passes its size inside a group");
    return out;
}

} // namespace Varnoth::Test
