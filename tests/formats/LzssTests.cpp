/*
 * Checks the LZSS decoder in three ways: hand-written streams with known bytes or exact error
 * texts, round trips through the test packer, and comparison with a plain item-by-item decoder on
 * random, packed and damaged streams. A stream is a little-endian 32-bit size, then groups of one
 * flag byte and eight items, lowest flag bit first: a clear bit is a literal byte, a set bit a
 * two-byte reference. DecompressLzss takes whole groups and must land exactly on the size, while
 * DecompressLzssAtLeast stops at the wanted byte, even inside a reference. The generators have
 * fixed seeds, so each run draws the same random numbers.
 */
#include "core/formats/Lzss.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/formats/LzssPacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::ELzssPacking;
using Test::FLzssItem;
using Test::MakeGameLikeContent;
using Test::PackLzss;
using Test::WriteLzssItems;

// The group bytes go in exactly as given and are not checked against the size, so a test can pair
// a size with too few, too many or faulty items.
FBytes Stream(std::uint32_t size, std::initializer_list<std::uint8_t> groups)
{
    FBytes out;
    AppendU32Le(out, size);
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}

// The returned string owns its characters, so comparing it does not depend on how long a temporary
// result lives.
std::string ErrorOf(const TResult<FBytes>& result)
{
    return std::string(result.ErrorText());
}

// Results agree when both hold the same bytes or both fail with the same text, so a decoder that
// fails for another reason counts as different. The ASSERT leaves only this helper, before either
// result is read; the calling test runs on, which is why the long loops ask HasFailure themselves.
void ExpectSame(const TResult<FBytes>& actual, const TResult<FBytes>& expected)
{
    ASSERT_EQ(actual.HasValue(), expected.HasValue()) << actual.ErrorText() << " / " << expected.ErrorText();
    if (expected.HasValue())
        EXPECT_EQ(*actual, *expected);
    else
        EXPECT_EQ(actual.ErrorText(), expected.ErrorText());
}

// --- Byte-exact streams -----------------------------------------------------------------------------

TEST(LzssSizeWord, EmptyAndMissingSizes)
{
    const FBytes empty = Stream(0, {});
    auto decoded = DecompressLzss(empty);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_TRUE(decoded->empty());

    // Size 0 reads nothing after the size word, whatever follows.
    const FBytes trailing = Stream(0, {0xFF});
    EXPECT_TRUE(DecompressLzss(trailing));

    // Fewer than four bytes cannot hold the size word. It is read first, so even a request for 0
    // bytes fails here.
    for (std::size_t length : {0u, 1u, 2u, 3u})
    {
        const FBytes shortBytes(length, 0);
        EXPECT_EQ(ErrorOf(DecompressLzss(shortBytes)), "LZSS stream has no size") << length;
        EXPECT_EQ(ErrorOf(DecompressLzssAtLeast(shortBytes, 0)), "LZSS stream has no size") << length;
        EXPECT_EQ(ReadLzssSize(shortBytes).ErrorText(), "LZSS stream has no size");
    }
}

TEST(LzssSizeWord, TheConsolesRamIsTheCeiling)
{
    // The ceiling is inclusive: 2,097,152 bytes (2 x 1024 x 1024) pass and one more is refused.
    EXPECT_EQ(*ReadLzssSize(Stream(2097152, {})), 2097152u);
    EXPECT_EQ(ReadLzssSize(Stream(2097153, {})).ErrorText(),
              "LZSS stream claims 2097153 bytes, more than the console's RAM");
    // No groups follow these size words, yet the error names the claimed size: the ceiling is
    // checked before any group is read.
    EXPECT_EQ(ErrorOf(DecompressLzss(Stream(0xFFFFFFFF, {}))),
              "LZSS stream claims 4294967295 bytes, more than the console's RAM");
    EXPECT_EQ(ErrorOf(DecompressLzssAtLeast(Stream(2097153, {}), 1)),
              "LZSS stream claims 2097153 bytes, more than the console's RAM");

    // A stream of exactly the console's RAM decodes.
    const FBytes zeros(2097152, 0);
    const auto packed = PackLzss(zeros);
    // Whole groups are a precondition for DecompressLzss, which wants all eight items of the last
    // group; a shorter last group would fail for its missing items, not for the size under test.
    ASSERT_TRUE(packed.WholeGroups);
    auto decoded = DecompressLzss(packed.Bytes);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(*decoded, zeros);
}

TEST(LzssGroups, EightLiterals)
{
    // Flag byte 0x00 makes all eight items literals, so nine bytes after the size word give eight
    // of output.
    const FBytes stream = Stream(8, {0x00, 1, 2, 3, 4, 5, 6, 7, 8});
    auto decoded = DecompressLzss(stream);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(*decoded, (FBytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(LzssGroups, DistanceOneRepeatsTheLastByte)
{
    // A literal, then distance 1 length 18, then six more literals to fill the group.
    const FBytes stream = Stream(25, {0x02, 0xAB, 0x01, 0xF0, 1, 2, 3, 4, 5, 6});
    auto decoded = DecompressLzss(stream);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    // Flag 0x02 sets bit 1, so the second item is the reference. The high four bits of 0xF0 are
    // 15, and 15 + 3 is length 18: with the literal, 19 bytes of 0xAB, then the six literals make
    // 25.
    FBytes expected(19, 0xAB);
    expected.insert(expected.end(), {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(*decoded, expected);

    // The same two items without the rest of their group. They already give the 19 bytes wanted,
    // so the missing six items do not matter here, as they would to DecompressLzss.
    auto first = DecompressLzssAtLeast(Stream(19, {0x02, 0xAB, 0x01, 0xF0}), 19);
    ASSERT_TRUE(first) << first.ErrorText();
    EXPECT_EQ(*first, FBytes(19, 0xAB));
}

TEST(LzssGroups, ShortDistancesRepeatAPattern)
{
    // Two literals, then distance 2 length 7: ABABABABA, then five literals.
    const FBytes stream = Stream(14, {0x04, 'A', 'B', 0x02, 0x40, 'c', 'd', 'e', 'f', 'g'});
    // Flag 0x04 makes the third item the reference, and 0x40 gives length 4 + 3 = 7. Only two
    // bytes stand behind it, so the copy has to read bytes it has just written itself; 2 + 7 + 5
    // makes the 14 of the size word.
    auto decoded = DecompressLzss(stream);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    const std::string text(decoded->begin(), decoded->end());
    EXPECT_EQ(text, "ABABABABAcdefg");
}

// One faulty stream with the exact error text it must give; the name only labels a failure.
struct FFaultCase
{
    const char* Name;
    FBytes Bytes;
    const char* Error;
};

TEST(LzssGroups, FaultsOfTheGroups)
{
    // Meeting the size does not end a group. With size 9 and one literal in the second group, the
    // ninth byte is there, but the stream still fails because seven items are missing. With size
    // 9, seven literals and a reference of length 3 make 10 bytes, which passes the size.
    const FFaultCase cases[] = {
        {"distance 0", Stream(8, {0x02, 1, 0x00, 0x00}), "LZSS reference outside the output written so far"},
        {"reference first", Stream(8, {0x01, 0x01, 0x00}),
         "LZSS reference outside the output written so far"},
        {"distance 5 after 4 bytes", Stream(20, {0x10, 1, 2, 3, 4, 0x05, 0x00}),
         "LZSS reference outside the output written so far"},
        {"no flag byte", Stream(8, {}), "LZSS stream ends before its data does"},
        {"literal missing", Stream(8, {0x00, 1, 2, 3}), "LZSS stream ends before its data does"},
        {"reference cut after one byte", Stream(8, {0x02, 1, 0x01}), "LZSS stream ends before its data does"},
        {"second group's flag missing", Stream(9, {0x00, 1, 2, 3, 4, 5, 6, 7, 8}),
         "LZSS stream ends before its data does"},
        {"last group's items missing", Stream(9, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 9}),
         "LZSS stream ends before its data does"},
        {"passes the size in a group", Stream(7, {0x00, 1, 2, 3, 4, 5, 6, 7, 8}),
         "LZSS stream passes its size inside a group"},
        {"reference passes the size", Stream(9, {0x80, 1, 2, 3, 4, 5, 6, 7, 0x01, 0x00}),
         "LZSS stream passes its size inside a group"},
        {"bad reference after the size is met", Stream(8, {0x80, 1, 2, 3, 4, 5, 6, 7, 0x00, 0x00}),
         "LZSS reference outside the output written so far"},
        {"a huge size over a few bytes", Stream(2097152, {0x00, 1, 2, 3, 4, 5, 6, 7, 8}),
         "LZSS stream ends before its data does"},
    };
    for (const FFaultCase& c : cases)
    {
        EXPECT_EQ(ErrorOf(DecompressLzss(c.Bytes)), c.Error) << c.Name;
        // The plain decoder takes its target as an argument, so the size word is read for it from
        // the first four bytes, which Stream has put there in every case. Its last argument is
        // false to match DecompressLzss and true to match DecompressLzssAtLeast.
        ExpectSame(DecompressLzss(c.Bytes),
                   Support::DecodeLzssItemByItem(c.Bytes, LoadU32Le(c.Bytes.data()), false));
    }
}

TEST(LzssAtLeast, StopsAtTheWantedByte)
{
    // Size 9: eight literals and a second group with one literal and nothing more.
    const FBytes nine = Stream(9, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 9});
    // DecompressLzss refuses these same bytes in FaultsOfTheGroups, because the second group is
    // incomplete. Here the ninth byte is the last one wanted, so nothing after it is looked for.
    auto all = DecompressLzssAtLeast(nine, 9);
    ASSERT_TRUE(all) << all.ErrorText();
    EXPECT_EQ(*all, (FBytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Size 7 with a group of eight: the first seven.
    const FBytes seven = Stream(7, {0x00, 1, 2, 3, 4, 5, 6, 7, 8});
    // The eighth literal would pass the size of 7, but decoding stops before it, so this is no
    // error as it is for DecompressLzss.
    auto first = DecompressLzssAtLeast(seven, 7);
    ASSERT_TRUE(first) << first.ErrorText();
    EXPECT_EQ(*first, (FBytes{1, 2, 3, 4, 5, 6, 7}));

    // Stopping inside a reference: a literal, then 18 copies cut at 5 bytes in all.
    auto cut = DecompressLzssAtLeast(Stream(100, {0x02, 7, 0x01, 0xF0}), 5);
    ASSERT_TRUE(cut) << cut.ErrorText();
    EXPECT_EQ(*cut, FBytes(5, 7));

    // The groups after the wanted byte are never read, broken as they are.
    auto early = DecompressLzssAtLeast(Stream(100, {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x00, 0x00}), 8);
    ASSERT_TRUE(early) << early.ErrorText();
    EXPECT_EQ(early->size(), 8u);
}

TEST(LzssAtLeast, WantedCountsAgainstTheSizeWord)
{
    FBytes hundred = Stream(100, {});
    // The wanted count is compared with the size word before the groups are read: there are none
    // here, yet the error is about 101 against 100. Asking for 1 byte passes that check and then
    // fails for want of a flag byte.
    EXPECT_EQ(ErrorOf(DecompressLzssAtLeast(hundred, 101)),
              "LZSS stream holds 100 bytes, fewer than the 101 asked for");
    auto none = DecompressLzssAtLeast(hundred, 0);
    ASSERT_TRUE(none) << none.ErrorText();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(ErrorOf(DecompressLzssAtLeast(hundred, 1)), "LZSS stream ends before its data does");
}

TEST(LzssDecoder, TargetZeroReadsNothing)
{
    // DecodeLzss gets its target as an argument and no size word in the bytes, so empty input is
    // fine for a target of 0 and merely too short for a target of 1.
    auto decoded = DecodeLzss(FBytes{}, 0, false);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->empty());
    EXPECT_EQ(ErrorOf(DecodeLzss(FBytes{}, 1, false)), "LZSS stream ends before its data does");
}

// --- What a stream's bytes can yield -----------------------------------------------------------------

TEST(LzssYield, LargestOutputOfSoManyBytes)
{
    // The best group is a flag byte and eight two-byte references of 18 bytes: 17 bytes give 144.
    // In a part group the flag costs one byte, each pair gives 18 and an odd byte gives one
    // literal. So 16 bytes give 7 x 18 + 1 = 127, and 20 bytes give 144 + 18 = 162.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {0, 0},    {1, 0},    {2, 1},    {3, 18},   {4, 19},   {16, 127},
        {17, 144}, {18, 144}, {19, 145}, {20, 162}, {34, 288},
    };
    for (const auto& [bytes, yield] : cases)
        EXPECT_EQ(MaxLzssYield(bytes), yield) << bytes;
    // 2^40 leaves one byte over whole groups: a flag byte with nothing after it.
    EXPECT_EQ(MaxLzssYield(std::uint64_t{1} << 40), ((std::uint64_t{1} << 40) / 17) * 144);
}

TEST(LzssYield, AllReferenceStreamsReachTheBound)
{
    // A literal, then references of 18 bytes at distance 1: the literal costs one byte for one byte, as
    // the odd byte of a group does in the bound, so the stream reaches the yield of its bytes.
    for (std::size_t groups = 1; groups <= 4; ++groups)
    {
        // The item's values are, in order, whether it is a reference, the literal byte, the
        // distance and the length. The first item has to be a literal, since a reference needs
        // output behind it.
        std::vector<FLzssItem> items{{false, 9, 0, 0}};
        for (std::size_t i = 1; i < groups * 8; ++i)
            items.push_back({true, 0, 1, 18});
        const FBytes stream = WriteLzssItems(items);
        auto decoded = DecompressLzss(stream);
        ASSERT_TRUE(decoded) << decoded.ErrorText();
        // The 4 bytes taken off are the size word, which yields nothing. For one group, 1 flag + 1
        // literal + 14 reference bytes are 16, and 1 + 7 x 18 = 127 bytes come out, just the bound
        // for 16.
        EXPECT_EQ(decoded->size(), MaxLzssYield(stream.size() - 4));
    }
}

// --- Round trips ---------------------------------------------------------------------------------------

TEST(LzssRoundTrip, LiteralStreamsOfEveryLength)
{
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 600; ++length)
    {
        const FBytes data = Varnoth::Test::RandomBytes(random, length);
        const auto packed = PackLzss(data, ELzssPacking::Literals);
        // The size word, the literals and one flag byte for each group begun: 9 literals need 4 +
        // 9 + 2 = 15 bytes.
        EXPECT_EQ(packed.Bytes.size(), 4 + length + (length + 7) / 8);
        auto decoded = DecompressLzss(packed.Bytes);
        if (length % 8 == 0)
        {
            ASSERT_TRUE(decoded) << length << ": " << decoded.ErrorText();
            EXPECT_EQ(*decoded, data);
        }
        else
        {
            // The last group lacks items: the console decoder reads on, past the stream's end.
            EXPECT_EQ(ErrorOf(decoded), "LZSS stream ends before its data does") << length;
        }
        // This must succeed at every length, as the wanted byte is the last literal and the rest
        // of its group is never asked for.
        auto first = DecompressLzssAtLeast(packed.Bytes, static_cast<std::uint32_t>(length));
        ASSERT_TRUE(first) << length << ": " << first.ErrorText();
        EXPECT_EQ(*first, data);
    }
}

TEST(LzssRoundTrip, GreedyStreamsOfEveryLengthClass)
{
    struct FContent
    {
        const char* Name;
        FBytes Data;
    };
    // The lengths sit on and beside the limits of the format: 8 items in a group, 18 bytes in the
    // longest reference, 144 bytes in the fullest group and distances up to 4,095.
    std::vector<FContent> contents;
    for (std::size_t length :
         {0u, 1u, 7u, 8u, 9u, 17u, 18u, 19u, 144u, 145u, 4095u, 4096u, 4097u, 65536u, 300001u})
    {
        contents.push_back({"game-like", MakeGameLikeContent(length, static_cast<std::uint32_t>(length))});
        contents.push_back({"zeros", FBytes(length, 0)});
        FBytes pattern(length);
        for (std::size_t i = 0; i < length; ++i)
            pattern[i] = static_cast<std::uint8_t>("ABCABDABCE"[i % 10]);
        contents.push_back({"pattern", pattern});
    }
    for (const FContent& content : contents)
    {
        const auto packed = PackLzss(content.Data);
        const std::size_t length = content.Data.size();
        // This holds however the last group ends, so it checks the packer's content even where
        // DecompressLzss has to refuse the stream.
        auto first = DecompressLzssAtLeast(packed.Bytes, static_cast<std::uint32_t>(length));
        ASSERT_TRUE(first) << content.Name << " " << length << ": " << first.ErrorText();
        EXPECT_EQ(*first, content.Data) << content.Name << " " << length;
        auto whole = DecompressLzss(packed.Bytes);
        if (packed.WholeGroups)
        {
            ASSERT_TRUE(whole) << content.Name << " " << length << ": " << whole.ErrorText();
            EXPECT_EQ(*whole, content.Data) << content.Name << " " << length;
        }
        else
        {
            // A last group with too few items has to be refused, so WholeGroups must be exact in
            // both directions.
            EXPECT_FALSE(whole) << content.Name << " " << length;
        }
        // Every compressible content of a group or more can be packed in whole groups.
        if (length >= 144 || length == 0)
        {
            // Short contents are left out because whole groups may be impossible: every item gives
            // at least one byte, so 1 or 7 bytes cannot make eight items. Empty content has no
            // group at all.
            EXPECT_TRUE(packed.WholeGroups) << content.Name << " " << length;
        }
    }
}

TEST(LzssRoundTrip, EveryReferenceLengthAndTheWholeWindow)
{
    // The packer's references over game-like content cover lengths 3 to 18 and distances up to 4,095.
    const FBytes data = MakeGameLikeContent(1 << 20, 99);
    const auto packed = PackLzss(data);
    ASSERT_TRUE(packed.WholeGroups);
    // Indexed by the length itself, hence 19 entries for lengths up to 18. The shortest distance
    // starts at 4096, above the largest possible one, so that the first reference replaces it.
    std::vector<bool> lengths(19, false);
    std::uint16_t longest = 0;
    std::uint16_t shortest = 4096;
    for (const FLzssItem& item : packed.Items)
    {
        if (!item.Reference)
            continue;
        lengths[item.Length] = true;
        longest = std::max(longest, item.Distance);
        shortest = std::min(shortest, item.Distance);
    }
    for (int length = 3; length <= 18; ++length)
        EXPECT_TRUE(lengths[length]) << length;
    EXPECT_EQ(shortest, 1);
    // How far back the packer reaches depends on the content, so this asks only for a distance
    // near the limit; the limit itself is tested by the hand-made items below.
    EXPECT_GT(longest, 3500);
    EXPECT_LT(packed.Bytes.size(), data.size() / 2);
    auto decoded = DecompressLzss(packed.Bytes);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(*decoded, data);

    // Distance 4,095 exactly, reaching back to the first byte.
    std::vector<FLzssItem> items{{false, 0x5A, 0, 0}};
    // With the first item this makes 4,095 literals, so a reference of distance 4,095 starts at
    // position 0 and copies 0x5A, 1 and 2 to positions 4095 to 4097.
    for (int i = 1; i < 4095; ++i)
        items.push_back({false, static_cast<std::uint8_t>(i), 0, 0});
    items.push_back({true, 0, 4095, 3});
    // DecompressLzss needs whole groups. The 4,095 literals and one reference are already 4,096
    // items, or 512 groups, so this adds nothing until the counts above change.
    while (items.size() % 8 != 0)
        items.push_back({false, 1, 0, 0});
    auto far = DecompressLzss(WriteLzssItems(items));
    ASSERT_TRUE(far) << far.ErrorText();
    EXPECT_EQ((*far)[4095], 0x5A);
    EXPECT_EQ((*far)[4096], 1);
    EXPECT_EQ((*far)[4097], 2);
}

// --- The quick decoder against the plain one ---------------------------------------------------------

TEST(LzssDecoder, AgreesWithAPlainDecoderOnRandomStreams)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round)
    {
        // Mostly valid items, with some references beyond the output and random sizes and cuts.
        std::vector<FLzssItem> items;
        // The bytes the items would give so far. It keeps the usual distance within what is
        // written, and while it is 0 the next item must be a literal.
        std::size_t output = 0;
        const std::size_t count = random() % 400;
        for (std::size_t i = 0; i < count; ++i)
        {
            if (output > 0 && random() % 3 != 0)
            {
                std::uint16_t distance =
                    static_cast<std::uint16_t>(1 + random() % std::min<std::size_t>(output, 4095));
                // About one reference in 200 takes a distance from 0 to 4095 regardless of the
                // output, so it may be 0 or reach before the start.
                if (random() % 200 == 0)
                    distance = static_cast<std::uint16_t>(random() % 4096);
                const std::uint8_t length = static_cast<std::uint8_t>(3 + random() % 16);
                items.push_back({true, 0, distance, length});
                output += length;
            }
            else
            {
                items.push_back({false, static_cast<std::uint8_t>(random()), 0, 0});
                output += 1;
            }
        }
        std::uint32_t size = static_cast<std::uint32_t>(output);
        // Half the rounds keep the true size. One quarter draws a size from 0 to 39 above the
        // output, and one quarter falls up to 19 short, where the inner minimum stops the
        // subtraction from wrapping below 0.
        switch (random() % 4)
        {
        case 0:
            size = static_cast<std::uint32_t>(random() % (output + 40));
            break;
        case 1:
            size = static_cast<std::uint32_t>(output - std::min<std::size_t>(output, random() % 20));
            break;
        default:
            break;
        }
        FBytes stream = WriteLzssItems(items, size);
        // The cut leaves at least the size word: for a 10-byte stream the remainder is 0 to 6, so
        // 4 to 10 bytes stay.
        if (random() % 4 == 0)
            stream.resize(4 + random() % (stream.size() - 3));
        ExpectSame(DecompressLzss(stream), Support::DecodeLzssItemByItem(stream, size, false));
        // Never more than the size word, so this compares the decoding and not the refusal of too
        // large a request.
        const std::uint32_t wanted = size == 0 ? 0 : static_cast<std::uint32_t>(random() % (size + 1));
        ExpectSame(DecompressLzssAtLeast(stream, wanted),
                   Support::DecodeLzssItemByItem(stream, wanted, true));
        // The first failing round ends the test and gives its number; later rounds would only bury
        // it.
        if (HasFailure())
            FAIL() << "round " << round;
    }
}

// Both decoders over a stream: the whole of it by its size word, and (with a size word) `wanted` bytes.
void ExpectSameAsPlain(const FBytes& stream, std::uint32_t wanted)
{
    const auto size = ReadLzssSize(stream);
    if (!size)
    {
        // Without a size word, or with one above the ceiling, the plain decoder has no target, so
        // only the refusal is checked.
        EXPECT_FALSE(DecompressLzss(stream));
        return;
    }
    ExpectSame(DecompressLzss(stream), Support::DecodeLzssItemByItem(stream, *size, false));
    // Callers may pass any 32-bit number. Brought down to the size, it cannot lead to the error
    // for asking more than the stream holds, which has its own test.
    wanted = std::min(wanted, *size);
    ExpectSame(DecompressLzssAtLeast(stream, wanted), Support::DecodeLzssItemByItem(stream, wanted, true));
}

TEST(LzssDecoder, AgreesWithAPlainDecoderOnTheBenchmarkFile)
{
    // The benchmark's 2 MiB of game-like content, whole and cut at group, item and odd byte counts.
    const FBytes data = MakeGameLikeContent(2 << 20, 2024);
    const FBytes stream = PackLzss(data).Bytes;
    auto decoded = DecompressLzss(stream);
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(*decoded, data);
    // The content is exactly as long as the ceiling allows, so the last two counts stop one byte
    // short of it and right on it. 143 to 145 lie around the most one group can give.
    for (std::uint32_t wanted : {1u, 143u, 144u, 145u, 4096u, 1000001u, 2097151u, 2097152u})
        ExpectSameAsPlain(stream, wanted);
}

TEST(LzssDecoder, AgreesWithAPlainDecoderOnTheFuzzSeeds)
{
    // Every seed of fuzz_lzss, cut at every length and with single bytes changed.
    const std::filesystem::path folder = VARNOTH_FUZZ_SEEDS / "fuzz_lzss";
    std::vector<FBytes> seeds;
    // The iterator promises no order, so which random numbers meet which seed may differ between
    // machines.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(seeds.empty()) << folder;
    std::mt19937 random(31);
    for (const FBytes& seed : seeds)
    {
        // Lengths 0 to 3 cut into the size word itself and take the refusal branch of
        // ExpectSameAsPlain.
        for (std::size_t length = 0; length <= seed.size(); ++length)
            ExpectSameAsPlain(FBytes(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(length)),
                              static_cast<std::uint32_t>(random()));
        // The size check also guards the remainder below, which would divide by zero for a seed of
        // just a size word. Changes start at byte 4, so the claimed size stays as it was.
        for (int round = 0; round < 2000 && seed.size() > 4; ++round)
        {
            FBytes changed = seed;
            changed[4 + random() % (changed.size() - 4)] = static_cast<std::uint8_t>(random());
            ExpectSameAsPlain(changed, static_cast<std::uint32_t>(random()));
        }
        if (HasFailure())
            return;
    }
}

TEST(LzssDecoder, AgreesWithAPlainDecoderOnPackedAndBrokenStreams)
{
    // Packed streams of random, repetitive (every period from 1 to 24, so every overlap distance) and
    // game-like content, then the same streams cut short, with bytes changed and with other size words,
    // and plain random bytes.
    std::mt19937 random(2027);
    for (int round = 0; round < 4000; ++round)
    {
        const std::size_t length = random() % 2500;
        FBytes data;
        // The round number picks the kind of content in turn, so each kind gets 1,000 of the 4,000
        // rounds.
        switch (round % 4)
        {
        case 0:
            data = Support::RandomBytes(random, length);
            break;
        case 1:
        {
            // Division and remainder run left to right: round 1 gives period 1, round 5 gives 2,
            // round 93 gives 24 and round 97 starts again at 1.
            const std::size_t period = 1 + round / 4 % 24;
            const FBytes pattern = Support::RandomBytes(random, period);
            for (std::size_t i = 0; i < length; ++i)
                data.push_back(pattern[i % period]);
            break;
        }
        case 2:
            data = MakeGameLikeContent(length, static_cast<std::uint32_t>(round));
            break;
        default:
            for (std::size_t i = 0; i < length; ++i)
                data.push_back(static_cast<std::uint8_t>(random() % 3));
            break;
        }
        const FBytes stream = PackLzss(data).Bytes;
        ExpectSameAsPlain(stream, static_cast<std::uint32_t>(random()));

        FBytes broken = stream;
        if (random() % 2 == 0)
            broken.resize(4 + random() % (broken.size() - 3));
        // Up to three bytes after the size word change. A stream cut down to its size word has
        // none, and the size check then also avoids a remainder by zero.
        for (int change = static_cast<int>(random() % 4); change > 0 && broken.size() > 4; --change)
            broken[4 + random() % (broken.size() - 4)] = static_cast<std::uint8_t>(random());
        if (random() % 3 == 0)
        {
            // The new size may lie below or above the real length, by up to 299 bytes above. The
            // cut kept at least four bytes, so there is room for it.
            const std::uint32_t size = static_cast<std::uint32_t>(random() % (length + 300));
            std::memcpy(broken.data(), &size, 4);
        }
        ExpectSameAsPlain(broken, static_cast<std::uint32_t>(random()));

        FBytes noise = Support::RandomBytes(random, 4 + random() % 600);
        // A size word left to chance would be above the 2 MiB ceiling in about 2,047 of 2,048
        // cases and the noise would never be decoded, so a small one is written over it.
        const std::uint32_t size = static_cast<std::uint32_t>(random() % 3000);
        std::memcpy(noise.data(), &size, 4);
        ExpectSameAsPlain(noise, static_cast<std::uint32_t>(random()));
        if (HasFailure())
            FAIL() << "round " << round;
    }
}

TEST(LzssDecoder, AgreesWithAPlainDecoderOnGroupsOfDistanceOne)
{
    // Groups of eight references that are all or nearly all distance 1 (the runs that stretches of one
    // byte pack to), at every length, with one of them at distance 0, 2 or beyond the output, first in the
    // stream with nothing behind them, and among literals; cut short and with other size words.
    std::mt19937 random(1001);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<FLzssItem> items;
        std::size_t output = 0;
        const std::size_t groups = 1 + random() % 40;
        for (std::size_t group = 0; group < groups; ++group)
        {
            // Three groups in four are references. With nothing written yet only one in eight of
            // those is let through, which puts a reference of distance 1 at the very start, where
            // it is an error.
            const bool references = random() % 4 != 0 && (output > 0 || random() % 8 == 0);
            // The place of the one item with another distance, or -1, which matches none and
            // leaves the whole group at distance 1.
            const int odd = random() % 3 == 0 ? static_cast<int>(random() % 8) : -1;
            for (int item = 0; item < 8; ++item)
            {
                if (!references)
                {
                    items.push_back({false, static_cast<std::uint8_t>(random() % 3), 0, 0});
                    output += 1;
                    continue;
                }
                std::uint16_t distance = 1;
                if (item == odd)
                {
                    // The last choice is one more than the output so far, the nearest distance
                    // that is out of reach, held to the 4,095 a reference can carry.
                    const std::uint16_t others[] = {
                        0, 2,    7,
                        8, 4095, static_cast<std::uint16_t>(std::min<std::size_t>(output + 1, 4095))};
                    distance = others[random() % std::size(others)];
                }
                const std::uint8_t length = static_cast<std::uint8_t>(3 + random() % 16);
                items.push_back({true, 0, distance, length});
                output += length;
            }
        }
        std::uint32_t size = static_cast<std::uint32_t>(output);
        if (random() % 3 == 0)
            size = static_cast<std::uint32_t>(random() % (output + 200));
        FBytes stream = WriteLzssItems(items, size);
        if (random() % 4 == 0)
            stream.resize(4 + random() % (stream.size() - 3));
        // The request is at most what the items would give; ExpectSameAsPlain lowers it further if
        // the size word is smaller.
        ExpectSameAsPlain(stream, static_cast<std::uint32_t>(random() % (output + 1)));
        if (HasFailure())
            FAIL() << "round " << round;
    }
}

} // namespace
} // namespace Varnoth
