/*
 * Holds the CRC-32, SHA-1 and hex-text functions to answers from outside the code under test:
 * zlib's crc32, fixed digests and, where it is installed, the sha1sum tool. ZlibCrc is the
 * yardstick for the CRC tests, which vary length, alignment, split and starting value. ComputeSha1
 * is pinned by known digests first and then serves as the yardstick for the incremental FSha1. The
 * generators made here have fixed seeds, so a failing input comes back on the next run.
 */
#include "core/base/Checksums.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::RandomBytes;

// The start is the CRC of whatever came before, as zlib takes it, so calls can be chained. The
// length is narrowed to zlib's uInt; the largest input here is 65537 bytes.
std::uint32_t ZlibCrc(FByteSpan bytes, std::uint32_t start = 0)
{
    if (bytes.empty())
        return start; // zlib answers 0 for a null buffer whatever the start
    return static_cast<std::uint32_t>(crc32(start, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(Crc32Test, MatchesZlibAndTheCheckValue)
{
    EXPECT_EQ(Crc32({}, 0), 0u);
    // This is the well-known CRC-32 check value for the nine digits, so the polynomial and bit
    // order are pinned without zlib.
    EXPECT_EQ(Crc32(Support::ToBytes("123456789")), 0xCBF43926u);
    // The lengths sit on and beside 8 and 64 bytes, and one past 64 KiB.
    for (std::size_t n : {1u, 7u, 8u, 9u, 63u, 64u, 1000u, 65537u})
    {
        const FBytes bytes = RandomBytes(n, static_cast<std::uint32_t>(n));
        EXPECT_EQ(Crc32(bytes), ZlibCrc(bytes)) << n << " bytes";
        // Chaining over any split gives the CRC of the whole.
        const std::size_t split = n / 3;
        // For n = 1 the split is 0, so the first part is empty and its CRC must be the neutral
        // start 0; for n = 1000 the parts are 333 and 667 bytes.
        const std::uint32_t first = Crc32(FByteSpan(bytes).first(split));
        EXPECT_EQ(Crc32(FByteSpan(bytes).subspan(split), first), ZlibCrc(bytes)) << n << " bytes";
        EXPECT_EQ(Crc32(bytes, 0x12345678u), ZlibCrc(bytes, 0x12345678u));
    }
}

// The folds of 64- and 16-byte blocks and the bytes after them meet exactly where zlib's sum would be, at
// every alignment and from several starting values.
TEST(Crc32Test, MatchesZlibAtEveryLengthAlignmentAndStart)
{
    std::mt19937 random(0xC3C3);
    // The spare 64 bytes keep each span inside the buffer: the largest offset and length drawn
    // below are 63 and 4095, which end at 4158 of 4160.
    std::vector<std::uint8_t> bytes(4096 + 64);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (const std::uint32_t start : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x12345678u})
        for (std::size_t offset = 0; offset < 16; ++offset)
            for (std::size_t length = 0; length <= 600; ++length)
            {
                const FByteSpan span(bytes.data() + offset, length);
                ASSERT_EQ(Crc32(span, start), ZlibCrc(span, start))
                    << "length " << length << " offset " << offset << " start " << start;
            }
    // Random draws reach what the full sweep above leaves out: lengths past 600 and offsets past
    // 15.
    for (int k = 0; k < 2000; ++k)
    {
        const std::size_t offset = random() % 64;
        const std::size_t length = random() % 4096;
        const std::uint32_t start = static_cast<std::uint32_t>(random());
        const FByteSpan span(bytes.data() + offset, length);
        ASSERT_EQ(Crc32(span, start), ZlibCrc(span, start)) << "length " << length;
    }
    // All zero and all one bytes.
    for (const std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{0xFF}})
    {
        // Zero bytes still change a CRC-32, because its register is inverted before and after.
        // 5000 bytes are 78 blocks of 64 and 8 bytes more.
        const FBytes same(5000, fill);
        EXPECT_EQ(Crc32(same), ZlibCrc(same)) << int{fill};
    }
}

TEST(Crc32Test, WordsAreTakenLowByteFirst)
{
    // 0x3231 gives 0x31 and then 0x32, the characters "12"; 0x3433 gives "34".
    const std::uint16_t units[] = {0x3231, 0x3433};
    EXPECT_EQ(Crc32Words(units), Crc32(Support::ToBytes("1234")));
    std::mt19937 random(5);
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 1023u})
    {
        std::vector<std::uint16_t> words(n);
        FBytes bytes;
        for (auto& w : words)
        {
            w = static_cast<std::uint16_t>(random());
            AppendU16Le(bytes, w);
        }
        EXPECT_EQ(Crc32Words(words, 7), ZlibCrc(bytes, 7)) << n << " units";
    }
}

TEST(Sha1Test, PublishedVectors)
{
    struct FCase
    {
        std::string Input;
        const char* Digest;
    };
    // The 56-byte text leaves no room for the length field in its block, so padding needs a second
    // one. A million bytes are exactly 15625 blocks.
    const FCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(Sha1ToHex(ComputeSha1(Support::ToBytes(c.Input))), c.Digest) << c.Input.size() << " bytes";
}

TEST(Sha1Test, IncrementalUpdatesOverAnySplitEqualOneShot)
{
    const FBytes bytes = RandomBytes(1000, 9);
    const FSha1Digest whole = ComputeSha1(bytes);
    for (std::size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 999u})
    {
        FSha1 sha;
        // The last piece is cut to what remains: a step of 999 gives 999 bytes and then 1.
        for (std::size_t i = 0; i < bytes.size(); i += step)
            sha.Update(FByteSpan(bytes).subspan(i, std::min(step, bytes.size() - i)));
        EXPECT_EQ(sha.Finish(), whole) << "step " << step;
    }
}

TEST(Sha1Test, ACopyCarriesOnIndependentlyAndFinishStartsANewMessage)
{
    const FBytes bytes = RandomBytes(300, 13);
    const FByteSpan all(bytes);
    FSha1 prefix;
    prefix.Update(all.first(70)); // past a whole block, with bytes left in the buffer
    // The copy has to take the 6 buffered bytes along with the hash state, since 70 is one block
    // of 64 and 6 more.
    FSha1 fork = prefix;
    prefix.Update(all.subspan(70));
    fork.Update(all.subspan(70, 100));
    EXPECT_EQ(prefix.Finish(), ComputeSha1(all));
    EXPECT_EQ(fork.Finish(), ComputeSha1(all.first(170)));

    // After Finish the same state takes the next message from its start.
    prefix.Update(all.first(5));
    EXPECT_EQ(prefix.Finish(), ComputeSha1(all.first(5)));
    FSha1 reset;
    reset.Update(all);
    reset.Reset();
    EXPECT_EQ(reset.Finish(), ComputeSha1({}));
}

TEST(Sha1Test, AgreesWithSha1sumAroundThePaddingBoundaries)
{
    const auto tool = Support::FindTool("sha1sum");
    if (!tool)
        GTEST_SKIP() << "sha1sum is not installed";
    Support::FTempFolder folder;
    // Padding adds at least 9 bytes, so 55 is the last length that fits one block (55 + 9 = 64)
    // and 119 the last that fits two.
    for (std::size_t n : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 4096u})
    {
        const FBytes bytes = RandomBytes(n, static_cast<std::uint32_t>(n + 100));
        const auto path = folder.Write("input-" + std::to_string(n), bytes);
        const Support::FToolRun run = Support::RunTool(*tool, {path.string()});
        ASSERT_EQ(run.ExitCode, 0);
        // sha1sum prints the 40 digits first and the file name after them.
        EXPECT_EQ(run.Output.substr(0, 40), Sha1ToHex(ComputeSha1(bytes))) << n << " bytes";
    }
}

TEST(HexTest, DigestsAndKeysReadBackFromText)
{
    const FSha1Digest digest = ComputeSha1(Support::ToBytes("abc"));
    const std::string lower = Sha1ToHex(digest);
    std::string upper = lower;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ParseSha1Hex(lower), digest);
    EXPECT_EQ(ParseSha1Hex(upper), digest);
    EXPECT_FALSE(ParseSha1Hex(lower.substr(1)).has_value());
    EXPECT_FALSE(ParseSha1Hex(lower + "0").has_value());
    std::string withG = lower;
    withG[17] = 'g';
    EXPECT_FALSE(ParseSha1Hex(withG).has_value());

    EXPECT_EQ(FormatHex64(0), "0000000000000000");
    EXPECT_EQ(FormatHex64(~std::uint64_t{0}), "ffffffffffffffff");
    EXPECT_EQ(FormatHex64(0x0123456789ABCDEFull), "0123456789abcdef");
    // The key equals the first eight digest bytes read high byte first, as the "abc" digest above
    // shows.
    EXPECT_EQ(HashKey64(Support::ToBytes("abc")), 0xa9993e364706816aull);

    struct FCase
    {
        const char* Text;
        std::optional<std::uint64_t> Key;
    };
    // A key is exactly 16 hex digits at the end of the text, in either case, with no further hex
    // digit before them.
    const FCase cases[] = {
        {"texture_0123456789ABCDEF", 0x0123456789ABCDEFull},
        {"0123456789abcdef", 0x0123456789abcdefull},
        {"a0123456789abcdef", std::nullopt}, // a 17th hex digit: a longer run is not cut into a key
        {"123456789abcdef", std::nullopt},
        {"x_0123456789abcdeg", std::nullopt},
        {"song-00ff00ff00ff00ff", 0x00ff00ff00ff00ffull},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseHexSuffix64(c.Text), c.Key) << c.Text;
}

} // namespace
} // namespace Varnoth
