#include "core/disc/MovieSubtitles.h"

#include "core/disc/BootExecutable.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FSubtitleCueRecord;
using Support::FSubtitleEntrySpec;

FMovieSubtitles Read(const Support::FGameExecutableBuilder& builder)
{
    TResult<FBootExecutable> exe = ParsePsxExecutable(builder.Build());
    EXPECT_TRUE(exe.HasValue());
    return exe.HasValue() ? ReadMovieSubtitles(*exe) : FMovieSubtitles{};
}

FSubtitleEntrySpec Entry(std::uint32_t movieNumberPlusOne, std::uint32_t fileNumber,
                         std::vector<FSubtitleCueRecord> cues,
                         std::optional<std::uint32_t> header = std::nullopt,
                         std::optional<std::uint32_t> cueStart = std::nullopt,
                         std::optional<std::uint32_t> cueEnd = std::nullopt)
{
    FSubtitleEntrySpec entry;
    entry.MovieNumberPlusOne = movieNumberPlusOne;
    entry.FileNumber = fileNumber;
    entry.Cues = std::move(cues);
    entry.HeaderAddress = header;
    entry.CueStartOverride = cueStart;
    entry.CueEndOverride = cueEnd;
    return entry;
}

Support::FGameExecutableBuilder WithBase(std::uint32_t base)
{
    Support::FGameExecutableBuilder exe;
    exe.SetMovieFrameBase(base);
    return exe;
}

TEST(ReadMovieSubtitles, ReadsEachEntryWithItsCues)
{
    Support::FGameExecutableBuilder exe = WithBase(300);
    FSubtitleCueRecord first{.FileOffset = 64,
                             .HeightWord = 16 * 8,
                             .TopWord = 200 * 48,
                             .FirstColumn = 2,
                             .EndColumn = 18,
                             .StartFrame = 10,
                             .EndFrame = 40};
    FSubtitleCueRecord second{.FileOffset = 0x12345678,
                              .HeightWord = 8,
                              .TopWord = 0,
                              .FirstColumn = 0,
                              .EndColumn = 20,
                              .StartFrame = 40,
                              .EndFrame = 65535};
    exe.AddSubtitleEntry(Entry(3, 5, {first, second}));
    exe.AddSubtitleEntry(Entry(1, 1, {}, std::nullopt, 0x80020100, 0x80020100 + 24));
    exe.AddSubtitleEntry(Entry(0, 0, {second}));
    exe.SetMovieFrameBase(300);

    const FMovieSubtitles subtitles = Read(exe);
    ASSERT_EQ(subtitles.size(), 3u);
    EXPECT_EQ(subtitles[0].MovieNumber, 2);
    EXPECT_EQ(subtitles[0].FileIndexNumber, 304u);
    const std::vector<FMovieSubtitleCue> cues = {
        {10, 40, 32, 200, 256, 16, 64},
        {40, 65535, 0, 0, 320, 1, 0x12345678},
    };
    EXPECT_EQ(subtitles[0].Cues, cues);
    // The second entry's range covers one record of zeros, which fails the checks: it is kept without cues.
    EXPECT_EQ(subtitles[1].MovieNumber, 0);
    EXPECT_EQ(subtitles[1].FileIndexNumber, 300u);
    EXPECT_TRUE(subtitles[1].Cues.empty());
    // A movie number word of 0 gives -1; base + 0 - 1 in 64 bits.
    EXPECT_EQ(subtitles[2].MovieNumber, -1);
    EXPECT_EQ(subtitles[2].FileIndexNumber, 299u);

    EXPECT_EQ(FindMovieSubtitleEntry(subtitles, 2), &subtitles[0]);
    EXPECT_EQ(FindMovieSubtitleEntry(subtitles, -1), &subtitles[2]);
    EXPECT_EQ(FindMovieSubtitleEntry(subtitles, 7), nullptr);
}

TEST(ReadMovieSubtitles, FileNumbersDoNotWrapIn32Bits)
{
    Support::FGameExecutableBuilder zero = WithBase(0);
    zero.AddSubtitleEntry(Entry(1, 0, {FSubtitleCueRecord{}}));
    EXPECT_EQ(Read(zero).at(0).FileIndexNumber, std::numeric_limits<std::uint64_t>::max());

    Support::FGameExecutableBuilder large = WithBase(0xFFFFFFFF);
    large.AddSubtitleEntry(Entry(1, 0xFFFFFFFF, {FSubtitleCueRecord{}}));
    EXPECT_EQ(Read(large).at(0).FileIndexNumber, 0x1FFFFFFFDull);
}

TEST(ReadMovieSubtitles, EmptyWithoutTheBaseWordOrWithAnEmptyList)
{
    // The text ends before the base word.
    Support::FGameExecutableBuilder shortText(Support::GameLoadAddress, 0xA74);
    EXPECT_TRUE(Read(shortText).empty());
    Support::FGameExecutableBuilder cutBase(Support::GameLoadAddress, 0xA77);
    EXPECT_TRUE(Read(cutBase).empty());

    // A list whose first pointer is 0.
    EXPECT_TRUE(Read(WithBase(1)).empty());

    // A text that ends inside the list: the entries that can be viewed are read.
    Support::FGameExecutableBuilder cutList(Support::GameLoadAddress, 0x7208 + 8 + 4);
    cutList.SetMovieFrameBase(1);
    cutList.AddSubtitleEntry(Entry(1, 1, {}, 0x80010100, 0x80010200, 0x80010200 + 48));
    EXPECT_EQ(Read(cutList).size(), 1u);
}

TEST(ReadMovieSubtitles, SkipsMalformedEntries)
{
    struct FCase
    {
        const char* Name;
        FSubtitleEntrySpec Entry;
    };
    const FSubtitleCueRecord cue{};
    const FCase cases[] = {
        {"header outside the text", Entry(1, 1, {cue}, 0x90000000)},
        {"header at the text's last bytes", Entry(1, 1, {}, 0x8004FFF8)},
        {"cue start equals its end", Entry(1, 1, {cue}, std::nullopt, 0x80020100, 0x80020100)},
        {"cue start after its end", Entry(1, 1, {cue}, std::nullopt, 0x80020200, 0x80020100)},
        {"range not a multiple of 24", Entry(1, 1, {cue}, std::nullopt, 0x80020100, 0x80020100 + 25)},
        {"cues past the text", Entry(1, 1, {cue}, std::nullopt, 0x8004FFE8, 0x80050000 + 24)},
        {"cues wrapping the address space", Entry(1, 1, {cue}, std::nullopt, 0xFFFFFFE8, 0xFFFFFFE8 + 24)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FGameExecutableBuilder exe = WithBase(10);
        exe.AddSubtitleEntry(c.Entry);
        exe.AddSubtitleEntry(Entry(9, 2, {cue}));
        const FMovieSubtitles subtitles = Read(exe);
        // The malformed entry is skipped; the list goes on after it.
        ASSERT_EQ(subtitles.size(), 1u);
        EXPECT_EQ(subtitles[0].MovieNumber, 8);
        EXPECT_EQ(subtitles[0].Cues.size(), 1u);
    }
}

TEST(ReadMovieSubtitles, LeavesOutCuesThatDoNotFitThePicture)
{
    struct FCase
    {
        const char* Name;
        FSubtitleCueRecord Cue;
        bool Taken;
    };
    const auto cue =
        [](std::uint16_t heightWord, std::uint16_t topWord, std::uint16_t first, std::uint16_t end)
    {
        return FSubtitleCueRecord{.FileOffset = 64,
                                  .HeightWord = heightWord,
                                  .TopWord = topWord,
                                  .FirstColumn = first,
                                  .EndColumn = end,
                                  .StartFrame = 1,
                                  .EndFrame = 2};
    };
    const FCase cases[] = {
        {"plain", cue(8 * 8, 48 * 100, 0, 20), true},
        {"last column 21", cue(8 * 8, 48 * 100, 0, 21), false},
        {"first column equals the last", cue(8 * 8, 48 * 100, 5, 5), false},
        {"first column after the last", cue(8 * 8, 48 * 100, 6, 5), false},
        {"top line 220 with height 8", cue(8 * 8, 48 * 220, 0, 4), false},
        {"top line 216 with height 8 ends at 224", cue(8 * 8, 48 * 216, 0, 4), true},
        {"height word not a multiple of 8", cue(8 * 8 + 4, 48 * 100, 0, 4), false},
        {"height 0", cue(0, 48 * 100, 0, 4), false},
        {"top word not a multiple of 48", cue(8 * 8, 48 * 100 + 1, 0, 4), false},
        {"largest words", cue(0xFFF8, 0xFFF0, 0xFFFE, 0xFFFF), false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FGameExecutableBuilder exe = WithBase(10);
        exe.AddSubtitleEntry(Entry(1, 1, {c.Cue}));
        const FMovieSubtitles subtitles = Read(exe);
        ASSERT_EQ(subtitles.size(), 1u); // the entry stays even without cues
        EXPECT_EQ(subtitles[0].Cues.size(), c.Taken ? 1u : 0u);
    }
}

TEST(ReadMovieSubtitles, TheListEndsAt0x80018000)
{
    Support::FGameExecutableBuilder exe = WithBase(10);
    FSubtitleEntrySpec shared = Entry(1, 1, {FSubtitleCueRecord{}});
    exe.AddSubtitleEntry(shared);
    shared.HeaderAddress = Support::GameSubtitleDataAddress; // every further entry shares the first's header
    // 447 entries fill the list to 0x80018000; the 448th lies behind it.
    for (int i = 1; i < 448; ++i)
    {
        shared.MovieNumberPlusOne = static_cast<std::uint32_t>(i + 1);
        exe.AddSubtitleEntry(shared);
    }
    const FMovieSubtitles subtitles = Read(exe);
    ASSERT_EQ(subtitles.size(), 447u);
    EXPECT_EQ(subtitles.back().MovieNumber, 446);
}

} // namespace
} // namespace Varnoth
