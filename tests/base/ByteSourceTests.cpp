#include "core/base/ByteSource.h"

#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FTempFolder;

// A byte that differs between neighbouring offsets and between frames, so a misplaced read shows.
std::uint8_t PatternByte(std::uint64_t offset)
{
    return static_cast<std::uint8_t>((offset * 131u) ^ (offset >> 8) ^ (offset >> 16));
}

FBytes PatternBytes(std::size_t count)
{
    FBytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = PatternByte(i);
    return bytes;
}

// A source that serves PatternByte and records each read, to check where a window reads its inner source.
class FRecordingSource final : public IByteSource
{
  public:
    explicit FRecordingSource(std::uint64_t size) : SourceSize(size) {}

    std::uint64_t Size() const override { return SourceSize; }
    bool ReadAt(std::uint64_t offset, FMutableByteSpan span) const override
    {
        {
            const std::lock_guard lock(Mutex);
            Reads.emplace_back(offset, span.size());
        }
        if (!RangeInside(SourceSize, offset, span.size()))
            return false;
        for (std::size_t i = 0; i < span.size(); ++i)
            span[i] = PatternByte(offset + i);
        return true;
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> TakeReads() const
    {
        const std::lock_guard lock(Mutex);
        return std::exchange(Reads, {});
    }

  private:
    std::uint64_t SourceSize;
    mutable std::mutex Mutex;
    mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> Reads;
};

struct FBoundsCase
{
    std::uint64_t Offset;
    std::size_t Length;
    bool Succeeds;
};

// Reads of a 100-byte source.
const FBoundsCase BoundsCases[] = {
    {0, 100, true},                                        // the whole source
    {40, 60, true},                                        // ends exactly at Size()
    {40, 61, false},                                       // one byte beyond
    {100, 0, true},                                        // zero length at Size()
    {101, 0, false},                                       // zero length past Size()
    {100, 1, false},                                       // starts at Size()
    {std::numeric_limits<std::uint64_t>::max(), 1, false}, // offset + length would wrap
    {std::numeric_limits<std::uint64_t>::max() - 3, 8, false},
};

void ExpectBounds(const IByteSource& source)
{
    ASSERT_EQ(source.Size(), 100u);
    for (const FBoundsCase& c : BoundsCases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.Offset << " length " << c.Length);
        FBytes span(c.Length, 0xA5);
        EXPECT_EQ(source.ReadAt(c.Offset, span), c.Succeeds);
        for (std::size_t i = 0; i < span.size(); ++i)
            ASSERT_EQ(span[i], c.Succeeds ? PatternByte(c.Offset + i) : 0xA5) << "byte " << i;
    }
}

TEST(MemoryByteSource, ReadsInsideTheBoundsAndFailsUntouchedOutside)
{
    ExpectBounds(FMemoryByteSource(PatternBytes(100)));
}

TEST(MemoryByteSource, EmptySourceServesOnlyEmptyReadsAtZero)
{
    const FMemoryByteSource source{FBytes{}};
    FBytes none;
    EXPECT_TRUE(source.ReadAt(0, none));
    EXPECT_FALSE(source.ReadAt(1, none));
    FBytes one(1);
    EXPECT_FALSE(source.ReadAt(0, one));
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
    EXPECT_FALSE((*source)->ReadAt(100, beyond));

    // A file cut short since the opening fails the reads that reach past its new end.
    std::filesystem::resize_file(path, 50);
    FBytes head(50);
    EXPECT_TRUE((*source)->ReadAt(0, head));
    FBytes tail(10);
    EXPECT_FALSE((*source)->ReadAt(45, tail));
}

TEST(FileByteSource, FollowsSymbolicLinks)
{
    const FTempFolder folder;
    const auto target = folder.Write("data.bin", PatternBytes(100));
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

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back(
            [&source, &wrong, t]
            {
                FBytes span(4093);
                for (std::uint64_t i = 0; i < 200; ++i)
                {
                    const std::uint64_t offset = (i * 7919 + t * 104729) % (FileBytes - span.size());
                    if (!source.ReadAt(offset, span))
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
    ASSERT_TRUE(window.ReadAt(2348, span));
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
    ASSERT_TRUE(window.ReadAt(0, all));
    for (std::uint64_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], PatternByte(Start + (i / 2352) * 2448 + i % 2352)) << "window byte " << i;

    // Reads that end at the window's end succeed; one byte more fails without touching the inner source.
    inner->TakeReads();
    FBytes last(2352);
    EXPECT_TRUE(window.ReadAt(window.Size() - last.size(), last));
    FBytes empty;
    EXPECT_TRUE(window.ReadAt(window.Size(), empty));
    inner->TakeReads();
    FBytes over(2);
    EXPECT_FALSE(window.ReadAt(window.Size() - 1, over));
    EXPECT_FALSE(window.ReadAt(std::numeric_limits<std::uint64_t>::max(), over));
    EXPECT_TRUE(inner->TakeReads().empty());
}

TEST(RawFrameWindowSource, FailingInnerReadFailsTheWindowRead)
{
    // The inner source shrinks after the window measured it, as a file cut short would.
    class FShrinkingSource final : public IByteSource
    {
      public:
        std::uint64_t Size() const override { return 2448 * 2; }
        bool ReadAt(std::uint64_t offset, FMutableByteSpan span) const override
        {
            return RangeInside(2448 + 100, offset, span.size());
        }
    };
    const FRawFrameWindowSource window(std::make_shared<FShrinkingSource>(), 0);
    FBytes span(2352 * 2);
    EXPECT_FALSE(window.ReadAt(0, span));
    FBytes first(2352);
    EXPECT_TRUE(window.ReadAt(0, first));
}

} // namespace
} // namespace Varnoth
