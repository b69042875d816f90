// The video memory's fast paths against its plain form (tests/support/graphics/VramUploadReference.h):
// the benchmark's frame of cell uploads and thousands of random streams of writes, copies, reads and image
// blocks, at places that wrap at the right and bottom edges, of zero, negative and huge sizes, over one
// another, with edge marks, palettes and tags, and images refused for holding too few texels. After every
// step the tiles' write numbers, the upload log, the recorded rectangles, the source map's pieces and read
// records and what was read or refused (and logged) must be the same; the texels and edge flags are
// compared whole after every eighth stream and at the end (a difference stays until written over).

#include "core/base/Bytes.h"
#include "core/base/Checksums.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SpriteCellFrame.h"
#include "tests/support/graphics/VramUploadReference.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using VramReference::FPlainVram;
using FLog = Varnoth::Test::FScopedLogCapture;

// Draws the stream's choices: from a fixed-seed generator, or from a fuzz seed's bytes (0 once they run
// out, which ends the stream).
class FChoices
{
  public:
    explicit FChoices(std::uint32_t seed) : Random(seed) {}
    explicit FChoices(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes)), FromBytes(true) {}

    std::uint32_t Word()
    {
        if (!FromBytes)
            return static_cast<std::uint32_t>(Random());
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word |= static_cast<std::uint32_t>(Next < Bytes.size() ? Bytes[Next++] : 0) << (8 * k);
        return word;
    }
    std::uint32_t Below(std::uint32_t bound) { return Word() % bound; }
    bool Done() const { return FromBytes && Next >= Bytes.size(); }

  private:
    std::mt19937 Random;
    std::vector<std::uint8_t> Bytes;
    std::size_t Next = 0;
    bool FromBytes = false;
};

// A position: mostly near the memory's edges and the console area's bottom, sometimes anywhere.
std::int16_t Position(FChoices& choices, std::int32_t period)
{
    switch (choices.Below(4))
    {
    case 0:
        return static_cast<std::int16_t>(period - 1 - static_cast<std::int32_t>(choices.Below(40)));
    case 1:
        return static_cast<std::int16_t>(choices.Below(static_cast<std::uint32_t>(period)));
    case 2:
        return static_cast<std::int16_t>(static_cast<std::int32_t>(choices.Below(80)) - 40);
    default:
        return static_cast<std::int16_t>(choices.Word());
    }
}

// A size: small (the cells' sizes among them), zero or negative, around the memory's size, or huge.
std::int16_t Size(FChoices& choices)
{
    switch (choices.Below(8))
    {
    case 0:
        return static_cast<std::int16_t>(static_cast<std::int32_t>(choices.Below(4)) - 3); // -3 to 0
    case 1:
        return static_cast<std::int16_t>(1000 + choices.Below(60));
    case 2:
        return static_cast<std::int16_t>(500 + choices.Below(30));
    case 3:
        return static_cast<std::int16_t>(choices.Word()); // any, huge ones shrink below
    default:
        return static_cast<std::int16_t>(1 + choices.Below(40));
    }
}

FVramRect Rect(FChoices& choices)
{
    FVramRect rect{Position(choices, VramWidth), Position(choices, VramConsoleRows), Size(choices),
                   Size(choices)};
    // Keep a stream's work bounded: a huge area shrinks until it holds at most 2^19 units.
    while (rect.Width > 0 && rect.Height > 0 && std::int64_t{rect.Width} * rect.Height > (1 << 19))
        rect.Height = static_cast<std::int16_t>(rect.Height / 2);
    return rect;
}

std::size_t TexelCountOf(const FVramImage& image)
{
    return image.Width > 0 && image.Height > 0
               ? static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height)
               : 0;
}

FVramImage Image(FChoices& choices, const FVramRect& rect)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(rect.X);
    image.Y = static_cast<std::uint16_t>(rect.Y);
    image.Width = rect.Width;
    image.Height = rect.Height;
    const std::size_t area = rect.Width > 0 && rect.Height > 0 ? static_cast<std::size_t>(rect.Width) *
                                                                     static_cast<std::size_t>(rect.Height)
                                                               : 0;
    // Now and then too few texels (the image is refused), or more than it needs.
    std::size_t count = area;
    const std::uint32_t fit = choices.Below(16);
    if (fit == 0 && area > 0)
        count = area - 1 - choices.Below(static_cast<std::uint32_t>(std::min<std::size_t>(area, 8)));
    else if (fit == 1)
        count = area + choices.Below(5);
    image.Units.resize(count);
    // Narrow texel ranges as well as wide ones, so that the texel statistics take many values.
    const std::uint32_t mask = choices.Below(2) != 0 ? 0xFFFFu : (0x0F0Fu >> choices.Below(4));
    std::uint32_t state = choices.Word() | 1u;
    for (std::uint16_t& unit : image.Units)
    {
        state = state * 1664525u + 1013904223u;
        unit = static_cast<std::uint16_t>((state >> 16) & mask);
    }
    image.MarkEdges = choices.Below(2) != 0;
    if (choices.Below(4) == 0)
    {
        auto palette =
            std::make_shared<std::vector<std::uint16_t>>(16, static_cast<std::uint16_t>(choices.Word()));
        image.PaletteView = FPaletteView{static_cast<std::uint8_t>(choices.Below(3)), std::move(palette)};
    }
    image.Tag = static_cast<std::uint8_t>(choices.Below(3) == 0 ? choices.Below(8) : 0);
    return image;
}

template <class TPieces>
void ExpectSamePieces(const TPieces& fast, const TPieces& plain, const std::string& where)
{
    ASSERT_EQ(fast.size(), plain.size()) << where;
    for (std::size_t k = 0; k < fast.size(); ++k)
    {
        const FVramSourcePiece& a = fast[k];
        const FVramSourcePiece& b = plain[k];
        ASSERT_EQ(a.Rect, b.Rect) << where << " piece " << k;
        ASSERT_EQ(a.SourceX, b.SourceX) << where << " piece " << k;
        ASSERT_EQ(a.SourceY, b.SourceY) << where << " piece " << k;
        ASSERT_EQ(a.Source == nullptr, b.Source == nullptr) << where << " piece " << k;
        if (a.Source == nullptr)
            continue;
        const FVramSourceInfo& i = *a.Source;
        const FVramSourceInfo& j = *b.Source;
        ASSERT_TRUE(i.Crc == j.Crc && i.Width == j.Width && i.Height == j.Height &&
                    i.LowNibble == j.LowNibble && i.HighNibble == j.HighNibble && i.LowByte == j.LowByte &&
                    i.HighByte == j.HighByte && i.Tag == j.Tag)
            << where << " piece " << k << " source crc " << i.Crc << " against " << j.Crc;
    }
}

// Everything but the planes, after every step.
void ExpectSameState(const FVram& fast, const FPlainVram& plain, const std::string& where)
{
    ASSERT_EQ(fast.WriteCount, plain.WriteCount) << where;
    ASSERT_TRUE(fast.TileWriteNumbers == plain.TileWriteNumbers) << where;
    ASSERT_EQ(fast.RecordedRects, plain.RecordedRects) << where;
    ASSERT_EQ(fast.UploadLog.size(), plain.UploadLog.size()) << where;
    for (std::size_t k = 0; k < fast.UploadLog.size(); ++k)
    {
        ASSERT_EQ(fast.UploadLog[k].Rect, plain.UploadLog[k].Rect) << where << " log " << k;
        ASSERT_EQ(fast.UploadLog[k].PixelKind, plain.UploadLog[k].PixelKind) << where << " log " << k;
        ASSERT_EQ(fast.UploadLog[k].Palette, plain.UploadLog[k].Palette) << where << " log " << k;
    }
    ExpectSamePieces(fast.SourceMap.Pieces, plain.SourceMap.Pieces, where);
    ASSERT_EQ(fast.SourceMap.Reads.size(), plain.SourceMap.Reads.size()) << where;
    for (std::size_t k = 0; k < fast.SourceMap.Reads.size(); ++k)
    {
        ASSERT_EQ(fast.SourceMap.Reads[k].Rect, plain.SourceMap.Reads[k].Rect) << where << " read " << k;
        ASSERT_EQ(fast.SourceMap.Reads[k].Crc, plain.SourceMap.Reads[k].Crc) << where << " read " << k;
        ExpectSamePieces(fast.SourceMap.Reads[k].Pieces, plain.SourceMap.Reads[k].Pieces,
                         where + " read " + std::to_string(k));
    }
}

void ExpectSamePlanes(const FVram& fast, const FPlainVram& plain, const std::string& where)
{
    ASSERT_EQ(std::memcmp(fast.Texels.Data(), plain.Texels.Data(), VramTexelCount * sizeof(std::uint16_t)), 0)
        << where << ": texels differ";
    ASSERT_EQ(std::memcmp(fast.EdgeFlags.Data(), plain.EdgeFlags.Data(), VramTexelCount), 0)
        << where << ": edge flags differ";
}

// One random step on both memories; the same choices drive both, and each logs the same lines.
void Step(FChoices& choices, FVram& fast, FPlainVram& plain, FLog& log, const std::string& where)
{
    const auto both = [&](const auto& operation)
    {
        operation(fast);
        const std::vector<std::string> fastLines = log.TakeText();
        operation(plain);
        ASSERT_EQ(fastLines, log.TakeText()) << where;
    };
    const FVramRect rect = Rect(choices);
    switch (choices.Below(10))
    {
    case 0:
    case 1:
    case 2:
    {
        const FVramImage image = Image(choices, rect);
        both([&](auto& vram) { vram.Upload(image); });
        break;
    }
    case 3:
    {
        const FVramImage image = Image(choices, rect);
        both([&](auto& vram) { vram.UploadUntracked(image); });
        break;
    }
    case 4:
    {
        const FVramImage image = Image(choices, rect);
        const FVramRect from = Rect(choices);
        both([&](auto& vram) { vram.CopyRect(image, from); });
        break;
    }
    case 5:
    {
        const std::int16_t x = Position(choices, VramWidth);
        const std::int16_t y = Position(choices, VramConsoleRows);
        FVramImage fastUpload, plainUpload;
        fast.CopyRectWithin(rect, x, y, fastUpload);
        plain.CopyRectWithin(rect, x, y, plainUpload);
        ASSERT_EQ(ImageRect(fastUpload), ImageRect(plainUpload)) << where;
        ASSERT_EQ(fastUpload.Units, plainUpload.Units) << where;
        break;
    }
    case 6:
    {
        // Into the port's own area, from rows above and below it too.
        FVramImage image = Image(choices, rect);
        image.Y = static_cast<std::uint16_t>(image.Y + 480 + choices.Below(560));
        both([&](auto& vram) { vram.WriteRect(image); });
        break;
    }
    case 7:
    {
        // An image block from a file's bytes, sometimes running past their end.
        std::vector<std::uint8_t> bytes(choices.Below(4096) + 1);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(choices.Word());
        const FVramRect block{rect.X, rect.Y,
                              static_cast<std::int16_t>(std::min<std::int32_t>(rect.Width, 40)),
                              static_cast<std::int16_t>(std::min<std::int32_t>(rect.Height, 40))};
        const std::uint64_t position = choices.Below(64);
        const FByteSpan span(bytes.data(), bytes.size());
        ASSERT_EQ(fast.UploadImageBlock(span, position, block), plain.UploadImageBlock(span, position, block))
            << where;
        break;
    }
    case 8:
        both([&](auto& vram) { vram.NoteRead(rect); });
        break;
    default:
    {
        // Writing back what was read: the read's sources come back.
        const FVramRect bounded{rect.X, rect.Y,
                                static_cast<std::int16_t>(std::min<std::int32_t>(rect.Width, 64)),
                                static_cast<std::int16_t>(std::min<std::int32_t>(rect.Height, 64))};
        FVramImage fastImage, plainImage;
        fast.ReadRectInto(bounded, fastImage);
        plain.ReadRectInto(bounded, plainImage);
        ASSERT_EQ(fastImage.Units, plainImage.Units) << where;
        fast.NoteRead(bounded);
        plain.NoteRead(bounded);
        fast.Upload(fastImage);
        plain.Upload(plainImage);
        break;
    }
    }
    ASSERT_TRUE(log.TakeText().empty()) << where;
    ExpectSameState(fast, plain, where);
}

// A stream of steps over both memories, which carry on from the previous stream; now and then the source
// map starts empty, recording turns on or off, and the default tag changes.
void RunStream(FChoices& choices, int steps, FVram& fast, FPlainVram& plain, FLog& log,
               const std::string& name, bool comparePlanes)
{
    if (choices.Below(8) == 0)
    {
        fast.SourceMap = {};
        plain.SourceMap = {};
    }
    fast.Recording = plain.Recording = choices.Below(4) == 0;
    fast.RecordedRects.clear();
    plain.RecordedRects.clear();
    fast.DefaultTag = plain.DefaultTag = static_cast<std::uint8_t>(choices.Below(4));
    for (int k = 0; k < steps && !choices.Done(); ++k)
    {
        Step(choices, fast, plain, log, name + " step " + std::to_string(k));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    if (comparePlanes)
        ExpectSamePlanes(fast, plain, name);
}

void RunRandomStreams(int streams)
{
    FLog log;
    FVram fast;
    FPlainVram plain;
    for (int stream = 0; stream < streams; ++stream)
    {
        FChoices choices(static_cast<std::uint32_t>(0x5EED0000u + stream));
        RunStream(choices, 12, fast, plain, log, "stream " + std::to_string(stream),
                  stream % 8 == 7 || stream + 1 == streams);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(VramFastPathTests, RandomStreamsMatchThePlainForm)
{
    RunRandomStreams(3000);
}

// The carve's SSE2 form, which a CPU without AVX2 runs, over the first thousand of the same streams.
TEST(VramFastPathTests, RandomStreamsMatchThePlainFormWithTheSse2Carve)
{
    SetVramCarveBaselineOnly(true);
    RunRandomStreams(1000);
    SetVramCarveBaselineOnly(false);
}

TEST(VramFastPathTests, FuzzSeedsMatchThePlainForm)
{
    FLog log;
    FVram fast;
    FPlainVram plain;
    const std::filesystem::path seeds = VARNOTH_FUZZ_SEEDS;
    int files = 0;
    for (const char* target : {"fuzz_vram_rects", "fuzz_vram_requests"})
    {
        ASSERT_TRUE(std::filesystem::is_directory(seeds / target)) << seeds / target;
        for (const auto& entry : std::filesystem::directory_iterator(seeds / target))
        {
            std::ifstream file(entry.path(), std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
            FChoices choices(std::move(bytes));
            RunStream(choices, 1000, fast, plain, log, entry.path().filename().string(), true);
            if (HasFatalFailure())
                return;
            ++files;
        }
    }
    EXPECT_GE(files, 4);
}

// The benchmark's frame: 500 cells of 16 x 32 units with edge marks on a grid that later cells write over,
// three frames in a row.
TEST(VramFastPathTests, CellFrameMatchesThePlainForm)
{
    const std::vector<FVramImage> cells = ::Varnoth::Test::MakeSpriteCellFrame(42, 4);
    FVram fast;
    FPlainVram plain;
    for (int frame = 0; frame < 3; ++frame)
    {
        for (const FVramImage& cell : cells)
        {
            fast.Upload(cell);
            plain.Upload(cell);
        }
        ExpectSameState(fast, plain, "frame " + std::to_string(frame));
        ExpectSamePlanes(fast, plain, "frame " + std::to_string(frame));
    }
    EXPECT_EQ(fast.SourceMap.Pieces.size(), 256u);
}

// Memories on several threads at once, as the texture catalogue makes them on workers: the first uploads
// of the process (which look up what the CPU can do) run on the threads themselves, and one thread turns
// the carve's SSE2 form on and off meanwhile. Each thread's memory must match its own plain form. Run alone
// under ThreadSanitizer.
TEST(VramUploadThreads, UploadsOnSeveralThreadsMatchThePlainForm)
{
    constexpr int Threads = 4;
    std::vector<int> same(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(
            [t, &same]
            {
                FVram fast;
                FPlainVram plain;
                bool ok = true;
                for (int stream = 0; stream < 40 && ok; ++stream)
                {
                    if (t == 0)
                        SetVramCarveBaselineOnly(stream % 2 == 0);
                    FChoices choices(static_cast<std::uint32_t>(0x7E4D0000u + 100 * t + stream));
                    for (int k = 0; k < 12; ++k)
                    {
                        FVramImage image = Image(choices, Rect(choices));
                        image.Units.resize(TexelCountOf(image)); // no refusals: the log is the process's
                        fast.Upload(image);
                        plain.Upload(image);
                    }
                    ok = fast.SourceMap.Pieces.size() == plain.SourceMap.Pieces.size() &&
                         fast.TileWriteNumbers == plain.TileWriteNumbers &&
                         std::memcmp(fast.Texels.Data(), plain.Texels.Data(),
                                     VramTexelCount * sizeof(std::uint16_t)) == 0;
                    for (std::size_t k = 0; ok && k < fast.SourceMap.Pieces.size(); ++k)
                        ok = fast.SourceMap.Pieces[k].Rect == plain.SourceMap.Pieces[k].Rect &&
                             fast.SourceMap.Pieces[k].Source->Crc == plain.SourceMap.Pieces[k].Source->Crc;
                }
                same[static_cast<std::size_t>(t)] = ok ? 1 : 0;
            });
    for (std::thread& thread : threads)
        thread.join();
    SetVramCarveBaselineOnly(false);
    EXPECT_EQ(same, std::vector<int>(Threads, 1));
}

} // namespace
} // namespace Varnoth
