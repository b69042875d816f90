/*
 * Checks byte sources that serve reads at an offset: from memory, through a shared pointer, from a
 * file, and through a window that leaves out part of each frame. The sample content is a pattern
 * in which a byte's value follows from its offset, so a test can work out what any read must give.
 * One table of reads, run by ExpectBounds, holds the memory, shared and file sources to the same
 * limits and error texts. The window tests put a recording source underneath to see which reads
 * reach it. A read returns an optional error, so a true result means failure and an empty
 * ErrorText means success.
 */
#include "core/base/ByteSource.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FTempFolder;

using Test::PatternByte;
using Test::PatternBytes;

// A source that serves PatternByte and records each read, to check where a window reads its inner source.
class FRecordingSource final : public IByteSource
{
  public:
    explicit FRecordingSource(std::uint64_t size) : SourceSize(size) {}

    std::uint64_t Size() const override { return SourceSize; }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override
    {
        {
            // Recorded before the range check, so a refused read is listed too. An empty list
            // therefore proves that the window did not call its inner source at all.
            const std::lock_guard lock(Mutex);
            Reads.emplace_back(offset, span.size());
        }
        if (FOptionalError outside = CheckReadRange(offset, span.size(), SourceSize))
            return outside;
        for (std::size_t i = 0; i < span.size(); ++i)
            span[i] = PatternByte(offset + i);
        return std::nullopt;
    }

    // Hands over the reads so far and leaves the list empty, so the next call shows only what came
    // after this one.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> TakeReads() const
    {
        const std::lock_guard lock(Mutex);
        return std::exchange(Reads, {});
    }

  private:
    std::uint64_t SourceSize;
    // Guards Reads. Both are mutable because ReadAt is const and still has to record.
    mutable std::mutex Mutex;
    mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> Reads;
};

// In the table a length of 0 or 1 names a single byte, and a longer read names its first and last
// byte: offset 40 and length 61 give 40 to 40 + 61 - 1 = 100. A read of no bytes is still refused
// when its offset lies past the end.
struct FBoundsCase
{
    std::uint64_t Offset;
    std::size_t Length;
    std::string_view Error; // empty when the read succeeds
};

// Reads of a 100-byte source.
const FBoundsCase BoundsCases[] = {
    {0, 100, ""},                                               // the whole source
    {40, 60, ""},                                               // ends exactly at Size()
    {40, 61, "bytes 40 to 100 reach past the end at byte 100"}, // one byte beyond
    {100, 0, ""},                                               // zero length at Size()
    {101, 0, "byte 101 lies past the end at byte 100"},         // zero length past Size()
    {100, 1, "byte 100 lies past the end at byte 100"},         // starts at Size()
    {std::numeric_limits<std::uint64_t>::max(), 1, "byte 18446744073709551615 lies past the end at byte 100"},
    // offset + length would wrap: the range is shown up to the last offset there is
    {std::numeric_limits<std::uint64_t>::max() - 3, 8,
     "bytes 18446744073709551612 to 18446744073709551615 reach past the end at byte 100"},
};

// The source must hold the first 100 pattern bytes. The buffer starts as 0xA5, and after a refused
// read each byte must still be that, so a source may not fill part of it before it fails. A failed
// ASSERT leaves only this helper, not the calling test.
void ExpectBounds(const IByteSource& source)
{
    ASSERT_EQ(source.Size(), 100u);
    for (const FBoundsCase& c : BoundsCases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.Offset << " length " << c.Length);
        FBytes span(c.Length, 0xA5);
        EXPECT_EQ(source.ReadAt(c.Offset, span).ErrorText(), c.Error);
        for (std::size_t i = 0; i < span.size(); ++i)
            ASSERT_EQ(span[i], c.Error.empty() ? PatternByte(c.Offset + i) : 0xA5) << "byte " << i;
    }
}

TEST(MemoryByteSource, ReadsInsideTheBoundsAndFailsUntouchedOutside)
{
    ExpectBounds(FMemoryByteSource(PatternBytes(100)));
}

TEST(MemoryByteSource, EmptySourceServesOnlyEmptyReadsAtZero)
{
    // Offset 0 is also the end here, so a read of no bytes succeeds there, while one byte at 0 or
    // no bytes at 1 fails.
    const FMemoryByteSource source{FBytes{}};
    FBytes none;
    EXPECT_EQ(source.ReadAt(0, none).ErrorText(), "");
    EXPECT_EQ(source.ReadAt(1, none).ErrorText(), "byte 1 lies past the end at byte 0");
    FBytes one(1);
    EXPECT_EQ(source.ReadAt(0, one).ErrorText(), "byte 0 lies past the end at byte 0");
}

TEST(SharedByteSource, ForwardsSizeAndReads)
{
    const auto inner = std::make_shared<FMemoryByteSource>(PatternBytes(100));
    ExpectBounds(FSharedByteSource(inner));
}

TEST(FileByteSource, ReadsInsideTheBoundsAndFailsUntouchedOutside)
{
    const FTempFolder folder;
    const auto path = folder.Write("data.bin", PatternBytes(100));
    auto source = OpenFileByteSource(path);
    ASSERT_TRUE(source) << source.ErrorText();
    ExpectBounds(**source);
}

TEST(FileByteSource, KeepsTheSizeItWasOpenedWith)
{
    const FTempFolder folder;
    const auto path = folder.Write("data.bin", PatternBytes(100));
    auto source = OpenFileByteSource(path);
    ASSERT_TRUE(source) << source.ErrorText();

    // A file that grows is still read within its first size.
    folder.Write("data.bin", PatternBytes(200));
    EXPECT_EQ((*source)->Size(), 100u);
    FBytes beyond(1);
    EXPECT_EQ((*source)->ReadAt(100, beyond).ErrorText(), "byte 100 lies past the end at byte 100");

    // A file cut short since the opening fails the reads that reach past its new end, and says where it
    // ended.
    std::filesystem::resize_file(path, 50);
    FBytes head(50);
    EXPECT_EQ((*source)->ReadAt(0, head).ErrorText(), "");
    FBytes tail(10);
    // Bytes 45 to 54 lie within the 100 bytes measured at opening, so the range check lets them
    // pass. The shortage shows only when the file is read, and the message names the real end.
    EXPECT_EQ((*source)->ReadAt(45, tail).ErrorText(), "the file ends at byte 50, short of bytes 45 to 54");
}

TEST(FileByteSource, AFailedReadCarriesTheSystemsTextAndCode)
{
    // A folder opens, but reading it fails in the kernel: the error that any failing read meets.
    const FTempFolder folder;
    const int descriptor = ::open(folder.Path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // Built straight from the descriptor, because OpenFileByteSource refuses a folder. The claimed
    // size of 100 lets bytes 20 to 29 pass the range check, so that the read reaches the kernel.
    const FFileByteSource source(descriptor, 100);
    FBytes span(10);
    const FOptionalError error = source.ReadAt(20, span);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->What(), "bytes 20 to 29 cannot be read: " + std::generic_category().message(EISDIR));
    // Two error codes are equal only when number and category both match, so EISDIR in the generic
    // category would fail here.
    EXPECT_EQ(error->Code(), std::error_code(EISDIR, std::system_category()));
}

TEST(FileByteSource, FollowsSymbolicLinks)
{
    const FTempFolder folder;
    const auto target = folder.Write("data.bin", PatternBytes(100));
    // The size must come from the target. A link's own size is the length of the path it holds,
    // which would fail the check for 100 bytes.
    std::filesystem::create_symlink(target, folder / "link.bin");
    auto source = OpenFileByteSource(folder / "link.bin");
    ASSERT_TRUE(source) << source.ErrorText();
    ExpectBounds(**source);
}

TEST(FileByteSource, ConcurrentReadsEachGetTheirOwnBytes)
{
    constexpr std::size_t FileBytes = 1 << 20;
    const FTempFolder folder;
    const auto path = folder.Write("data.bin", PatternBytes(FileBytes));
    auto opened = OpenFileByteSource(path);
    ASSERT_TRUE(opened) << opened.ErrorText();
    const FFileByteSource& source = **opened;

    // The threads only count faults, at most one for each read, and the single check follows after
    // they have joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back(
            [&source, &wrong, t]
            {
                FBytes span(4093);
                for (std::uint64_t i = 0; i < 200; ++i)
                {
                    // The remainder is below 1048576 - 4093, so the read ends inside the file.
                    // Each thread starts elsewhere, thread 1 at 104729, so a file position shared
                    // between threads would bring bytes of the wrong place.
                    const std::uint64_t offset = (i * 7919 + t * 104729) % (FileBytes - span.size());
                    if (source.ReadAt(offset, span))
                    {
                        ++wrong;
                        continue;
                    }
                    for (std::size_t k = 0; k < span.size(); ++k)
                        if (span[k] != PatternByte(offset + k))
                        {
                            ++wrong;
                            break;
                        }
                }
            });
    // Joining comes before the check and before the source goes out of scope, as the threads hold
    // references to both locals.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(OpenFileByteSource, NamesTheFileThatCannotBeSized)
{
    const FTempFolder folder;
    const auto missing = folder / "missing.bin";
    auto result = OpenFileByteSource(missing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.ErrorText(),
              "cannot read the size of " + missing.string() + ": No such file or directory");

    // A folder has no size to read.
    auto folderResult = OpenFileByteSource(folder.Path());
    ASSERT_FALSE(folderResult);
    // rfind with position 0 tests for a prefix; the system's reason after it is left open.
    EXPECT_EQ(folderResult.ErrorText().rfind("cannot read the size of " + folder.Path().string() + ": ", 0),
              0u)
        << folderResult.ErrorText();
}

TEST(OpenFileByteSource, RefusesDevicesThatHaveNoFixedSize)
{
    auto result = OpenFileByteSource("/dev/zero");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.ErrorText().rfind("cannot read the size of /dev/zero: ", 0), 0u) << result.ErrorText();
}

// The window counts the whole frames of 2448 bytes from Start to the inner end and serves 2352
// bytes of each. For 12340 bytes and start 101, 12239 bytes remain, which is 4 whole frames and so
// 9408 bytes. A start past the end has to give 0, not a difference that wraps to a huge size.
struct FWindowSizeCase
{
    std::uint64_t InnerSize;
    std::uint64_t Start;
    std::uint64_t WindowSize;
};

TEST(RawFrameWindowSource, CountsOnlyWholeFramesAfterTheStart)
{
    const FWindowSizeCase cases[] = {
        {0, 0, 0},
        {2447, 0, 0},
        {2448, 0, 2352},
        {2448 * 5 + 100, 0, 2352 * 5},   // an incomplete last frame is not part of the window
        {2448 * 5 + 100, 100, 2352 * 5}, // the start can take up the spare bytes
        {2448 * 5 + 100, 101, 2352 * 4},
        {2448 * 5, 2448 * 5, 0},     // start at the end
        {2448 * 5, 2448 * 5 + 1, 0}, // start beyond the inner source
        {1000, std::numeric_limits<std::uint64_t>::max(), 0},
    };
    for (const FWindowSizeCase& c : cases)
    {
        const auto inner = std::make_shared<FRecordingSource>(c.InnerSize);
        EXPECT_EQ(FRawFrameWindowSource(inner, c.Start).Size(), c.WindowSize)
            << "inner " << c.InnerSize << " start " << c.Start;
    }
}

TEST(RawFrameWindowSource, ReadAcrossASectorEdgeSkipsTheSubcode)
{
    constexpr std::uint64_t Start = 777;
    const auto inner = std::make_shared<FRecordingSource>(Start + 2448 * 4);
    const FRawFrameWindowSource window(inner, Start);

    FBytes span(10);
    ASSERT_EQ(window.ReadAt(2348, span).ErrorText(), "");
    // Window byte 2348 is 4 bytes short of the first sector's end. The other 6 bytes are window
    // bytes 2352 to 2357, which begin the second frame at Start + 2448, so the 96 bytes between
    // are not even read.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expectedReads = {{Start + 2348, 4},
                                                                                {Start + 2448, 6}};
    EXPECT_EQ(inner->TakeReads(), expectedReads);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(span[i], PatternByte(Start + 2348 + i));
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(span[4 + i], PatternByte(Start + 2448 + i));
}

TEST(RawFrameWindowSource, WholeWindowEqualsTheSectorsOfEachFrame)
{
    constexpr std::uint64_t Start = 5;
    constexpr std::uint64_t Frames = 3;
    const auto inner = std::make_shared<FRecordingSource>(Start + 2448 * Frames + 2000);
    const FRawFrameWindowSource window(inner, Start);
    ASSERT_EQ(window.Size(), 2352 * Frames);

    FBytes all(window.Size());
    ASSERT_EQ(window.ReadAt(0, all).ErrorText(), "");
    // Window byte 2352 is the first of the second frame and comes from inner byte 5 + 2448 = 2453.
    // The 2000 spare bytes at the end make no whole frame and add nothing.
    for (std::uint64_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], PatternByte(Start + (i / 2352) * 2448 + i % 2352)) << "window byte " << i;

    // Reads that end at the window's end succeed; one byte more fails without touching the inner source.
    inner->TakeReads();
    FBytes last(2352);
    EXPECT_EQ(window.ReadAt(window.Size() - last.size(), last).ErrorText(), "");
    FBytes empty;
    EXPECT_EQ(window.ReadAt(window.Size(), empty).ErrorText(), "");
    // Drops the reads of the two successful calls, so that the list checked at the end holds only
    // those of the refused ones.
    inner->TakeReads();
    FBytes over(2);
    EXPECT_EQ(window.ReadAt(window.Size() - 1, over).ErrorText(),
              "bytes 7055 to 7056 reach past the end at byte 7056");
    // Offset plus length would wrap to 1 here and seem to lie inside the window, so the check must
    // not rest on that sum.
    EXPECT_TRUE(window.ReadAt(std::numeric_limits<std::uint64_t>::max(), over));
    EXPECT_TRUE(inner->TakeReads().empty());
}

TEST(RawFrameWindowSource, FailingInnerReadFailsTheWindowRead)
{
    // The inner source shrinks after the window measured it, as a file cut short would.
    class FShrinkingSource final : public IByteSource
    {
      public:
        std::uint64_t Size() const override { return 2448 * 2; }
        FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override
        {
            // Only checks the range and writes nothing, so the tests below look at errors and not
            // at content. The limit of 2548 leaves the first sector whole and cuts the second,
            // which needs bytes up to 4799.
            return CheckReadRange(offset, span.size(), 2448 + 100);
        }
    };
    const FRawFrameWindowSource window(std::make_shared<FShrinkingSource>(), 0);
    FBytes span(2352 * 2);
    // The inner source's own error comes through, in its own offsets.
    EXPECT_EQ(window.ReadAt(0, span).ErrorText(), "bytes 2448 to 4799 reach past the end at byte 2548");
    FBytes first(2352);
    EXPECT_EQ(window.ReadAt(0, first).ErrorText(), "");
}

} // namespace
} // namespace Varnoth
