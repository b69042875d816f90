/*
 * Checks the whole path of a movie's subtitles, from words in a game executable to finished pixels
 * for a frame. The tests build an executable in memory, read its subtitle list into entries with
 * cues, decode a subtitle file against those cues into images, and ask the resulting track for the
 * image of a frame. Later tests join the steps: an entry's file number picks a record of the disc
 * index, and that record leads to the sectors the file is read from. A last test compares a movie
 * table's digest with a catalogue. The fixtures are rebuilt for each test, so no state passes
 * between tests.
 */
#include "core/disc/MovieSubtitles.h"

#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/disc/SubtitleFileWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FSubtitleCueRecord;
using Support::FSubtitleEntrySpec;

// Parses the built executable and reads its list. A parse failure is recorded by the non-fatal
// EXPECT and gives an empty list, because gtest's ASSERT macros cannot be used in a function that
// returns a value. A test expecting an empty list therefore still fails if the parse itself went
// wrong.
FMovieSubtitles Read(const Support::FGameExecutableBuilder& builder)
{
    TResult<FBootExecutable> exe = ParsePsxExecutable(builder.Build());
    EXPECT_TRUE(exe.HasValue());
    return exe.HasValue() ? ReadMovieSubtitles(*exe) : FMovieSubtitles{};
}

// Fills an entry from the stored words, which are one higher than the movie number read back: a
// word of 3 is read as movie 2. The optional addresses let a test place the header or the cue
// range by hand, even where they make no sense; the tests of malformed entries depend on that.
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

// The base is added to each entry's file number, less 1, to give the index number: base 300 and
// file 5 give 304.
Support::FGameExecutableBuilder WithBase(std::uint32_t base)
{
    Support::FGameExecutableBuilder exe;
    exe.SetMovieFrameBase(base);
    return exe;
}

// Covers three kinds of entry in one list: one with two cues, one whose only record is refused,
// and one with a movie number word of 0. Entries keep their list order, which the checks by
// position rely on.
TEST(ReadMovieSubtitles, ReadsEachEntryWithItsCues)
{
    Support::FGameExecutableBuilder exe = WithBase(300);
    // The raw words become pixels as follows: height 128 / 8 = 16, top 9600 / 48 = 200, left edge
    // 2 x 16 = 32, width (18 - 2) x 16 = 256. Frames and file offset are taken unchanged.
    FSubtitleCueRecord first{.FileOffset = 64,
                             .HeightWord = 16 * 8,
                             .TopWord = 200 * 48,
                             .FirstColumn = 2,
                             .EndColumn = 18,
                             .StartFrame = 10,
                             .EndFrame = 40};
    // Sits on the limits that are still accepted: the full width of 20 columns (320 pixels), a
    // height of one line, a top of 0 and the largest 16-bit end frame.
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
    // The fields are start frame, end frame, left, top, width, height and file offset, in that
    // order.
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

    // The lookup goes by movie number, not by position, and returns a pointer into the list it was
    // given, so the list must outlive the result. Movie -1 is found like any other number, and a
    // number not in the list gives null.
    EXPECT_EQ(FindMovieSubtitleEntry(subtitles, 2), &subtitles[0]);
    EXPECT_EQ(FindMovieSubtitleEntry(subtitles, -1), &subtitles[2]);
    EXPECT_EQ(FindMovieSubtitleEntry(subtitles, 7), nullptr);
}

// The index number is base + file number - 1 in unsigned 64-bit arithmetic. Both ends are tried,
// since a 32-bit sum could turn an impossible number into one that looks like a real record.
TEST(ReadMovieSubtitles, FileNumbersDoNotWrapIn32Bits)
{
    Support::FGameExecutableBuilder zero = WithBase(0);
    zero.AddSubtitleEntry(Entry(1, 0, {FSubtitleCueRecord{}}));
    // 0 + 0 - 1 wraps to the largest 64-bit value, which lies past the end of any index, so
    // loading such an entry later reports a missing file.
    EXPECT_EQ(Read(zero).at(0).FileIndexNumber, std::numeric_limits<std::uint64_t>::max());

    Support::FGameExecutableBuilder large = WithBase(0xFFFFFFFF);
    large.AddSubtitleEntry(Entry(1, 0xFFFFFFFF, {FSubtitleCueRecord{}}));
    // 0xFFFFFFFF + 0xFFFFFFFF - 1 is 0x1FFFFFFFD; cut to 32 bits it would be 0xFFFFFFFD.
    EXPECT_EQ(Read(large).at(0).FileIndexNumber, 0x1FFFFFFFDull);
}

// Missing data is no error here: a text too short for the base word, or a list that ends at once,
// gives an empty result.
TEST(ReadMovieSubtitles, EmptyWithoutTheBaseWordOrWithAnEmptyList)
{
    // The text ends before the base word.
    Support::FGameExecutableBuilder shortText(Support::GameLoadAddress, 0xA74);
    EXPECT_TRUE(Read(shortText).empty());
    // The base word starts at text offset 0xA74, so this length keeps three of its four bytes. A
    // partly present word counts as absent.
    Support::FGameExecutableBuilder cutBase(Support::GameLoadAddress, 0xA77);
    EXPECT_TRUE(Read(cutBase).empty());

    // A list whose first pointer is 0.
    EXPECT_TRUE(Read(WithBase(1)).empty());

    // A text that ends inside the list: the entries that can be viewed are read.
    Support::FGameExecutableBuilder cutList(Support::GameLoadAddress, 0x7208 + 8 + 4);
    // The list starts at text offset 0x7208 and takes 8 bytes per entry, so the text holds one
    // whole entry and half of the next. The entry's header and its 48 bytes of cues are placed
    // low, at 0x80010100 and 0x80010200, to lie within the short text.
    cutList.SetMovieFrameBase(1);
    cutList.AddSubtitleEntry(Entry(1, 1, {}, 0x80010100, 0x80010200, 0x80010200 + 48));
    EXPECT_EQ(Read(cutList).size(), 1u);
}

// Each case puts one malformed entry in front of a good one, which shows both that the bad entry
// is dropped and that reading goes on behind it.
TEST(ReadMovieSubtitles, SkipsMalformedEntries)
{
    struct FCase
    {
        const char* Name;
        FSubtitleEntrySpec Entry;
    };
    // A default record passes the cue checks, unlike a record of 24 zero bytes; the good entry
    // below is expected to keep its one cue.
    const FSubtitleCueRecord cue{};
    // The text ends at 0x80050000. A header at 0x8004FFF8 has 8 bytes left, too few for it. The
    // cues from 0x8004FFE8 to 0x80050018 are two records, of which the first fits exactly, yet the
    // whole entry is refused. In the last case 0xFFFFFFE8 + 24 wraps to 0 in 32 bits, so the end
    // lies below the start.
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
        // Number 8 comes from the good entry's word 9; the malformed one would have read as movie
        // 0.
        EXPECT_EQ(subtitles[0].MovieNumber, 8);
        EXPECT_EQ(subtitles[0].Cues.size(), 1u);
    }
}

// Bad geometry costs an entry that one cue and not its place in the list, in contrast to a bad
// header or cue range, which drops the entry.
TEST(ReadMovieSubtitles, LeavesOutCuesThatDoNotFitThePicture)
{
    struct FCase
    {
        const char* Name;
        FSubtitleCueRecord Cue;
        bool Taken;
    };
    // Offset and frames are held fixed, so the geometry words alone decide whether a cue is taken.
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

// The list is bounded by an address as well as by a null pointer: from 0x80017208 to 0x80018000
// there are 0xDF8 = 3576 bytes, room for 447 entries of 8 bytes.
TEST(ReadMovieSubtitles, TheListEndsAt0x80018000)
{
    Support::FGameExecutableBuilder exe = WithBase(10);
    FSubtitleEntrySpec shared = Entry(1, 1, {FSubtitleCueRecord{}});
    exe.AddSubtitleEntry(shared);
    shared.HeaderAddress = Support::GameSubtitleDataAddress; // every further entry shares the first's header
    // 447 entries fill the list to 0x80018000; the 448th lies behind it.
    for (int i = 1; i < 448; ++i)
    {
        // Gives each entry its own number although the header is shared. Entry i stores i + 1 and
        // is read as movie i, so the last entry inside the bound, at index 446, must be movie 446.
        shared.MovieNumberPlusOne = static_cast<std::uint32_t>(i + 1);
        exe.AddSubtitleEntry(shared);
    }
    const FMovieSubtitles subtitles = Read(exe);
    ASSERT_EQ(subtitles.size(), 447u);
    EXPECT_EQ(subtitles.back().MovieNumber, 446);
}

// A palette whose entries show the alpha's limit: opaque at 128 and above, none at 0, half at 64.
Support::FSubtitlePalette TestPalette()
{
    Support::FSubtitlePalette palette{};
    // With 16 entries the formulas stay within a byte: entry 15 is 240, 80, 46. The three colour
    // bytes differ within nearly every entry, so a wrong byte order shows up in the pixels.
    for (std::size_t v = 0; v < palette.size(); ++v)
        palette[v] = {static_cast<std::uint8_t>(16 * v), static_cast<std::uint8_t>(200 - 8 * v),
                      static_cast<std::uint8_t>(3 * v + 1), std::uint8_t{128}};
    // These replace what the loop wrote, so they must follow it. Entries 1 to 3 share one colour
    // and differ in alpha alone, which makes the effect of alpha visible by itself.
    palette[1] = {200, 100, 50, 64};
    palette[2] = {200, 100, 50, 200};
    palette[3] = {200, 100, 50, 0};
    palette[4] = {255, 255, 255, 255};
    return palette;
}

// A line of width x height pixels whose index changes with the column and the row.
Support::FSubtitleLine TestLine(std::int32_t width, std::int32_t height, std::uint32_t gapBefore = 0)
{
    Support::FSubtitleLine line;
    line.Width = width;
    line.Height = height;
    line.GapBefore = gapBefore;
    // The shift of 3 per row makes neighbouring rows differ as well as neighbouring pixels, so
    // mixed-up rows or swapped halves of a byte change the result. Pixel (1, 15) has index (15 +
    // 3) % 16 = 2.
    for (std::int32_t r = 0; r < height; ++r)
        for (std::int32_t c = 0; c < width; ++c)
            line.Indices.push_back(static_cast<std::uint8_t>((c + 3 * r) % 16));
    return line;
}

// Builds a cue as it is after decoding, with sizes in pixels and a fixed place at 32, 180. That
// lets the parser tests pass sizes the list reader would not produce, such as a width of 15 or
// -16.
FMovieSubtitleCue Cue(std::int32_t start, std::int32_t end, std::int32_t width, std::int32_t height,
                      std::uint32_t offset)
{
    return {start, end, 32, 180, width, height, offset};
}

// Pixels are stored row by row, four bytes each: row 1, column 1 of a 32-wide image starts at byte
// 4 x 33 = 132. Nothing is bounds-checked here, so a test should first confirm the size of the
// pixel buffer.
std::array<std::uint8_t, 4> PixelAt(const FMovieSubtitleImage& image, std::int32_t row, std::int32_t column)
{
    const std::size_t at = 4 * (std::size_t(row) * image.Width + column);
    return {image.Pixels[at], image.Pixels[at + 1], image.Pixels[at + 2], image.Pixels[at + 3]};
}

// Checks a few pixels against literal values first, then all of them against a formula, so that a
// mistake shared by the formula and the parser would still show in the literals.
TEST(ParseMovieSubtitleFile, TurnsEachLineIntoPremultipliedPixels)
{
    const std::vector<Support::FSubtitleLine> lines = {TestLine(32, 3), TestLine(16, 2, 5)};
    const Support::FSubtitleFile file = Support::WriteSubtitleFile(TestPalette(), lines);
    const std::vector<FMovieSubtitleCue> cues = {Cue(10, 20, 32, 3, file.Offsets[0]),
                                                 Cue(20, 30, 16, 2, file.Offsets[1])};
    const auto track = ParseMovieSubtitleFile(file.Bytes, cues);
    ASSERT_TRUE(track) << track.ErrorText();
    EXPECT_EQ(track->Cues, cues);
    EXPECT_EQ(track->Cursor, 0u);
    ASSERT_EQ(track->Images.size(), 2u);
    const FMovieSubtitleImage& image = *track->Images[0];
    EXPECT_EQ(image.X, 32);
    EXPECT_EQ(image.Y, 180);
    EXPECT_EQ(image.Width, 32);
    EXPECT_EQ(image.Height, 3);
    ASSERT_EQ(image.Pixels.size(), 32u * 3 * 4);

    // The colour bytes reversed and premultiplied: (c x a + 64) >> 7, alpha (a x 255 + 64) >> 7, the alpha
    // counting as 128 from 128 up.
    using FPixel = std::array<std::uint8_t, 4>;
    // Entry 1 is 200, 100, 50 with alpha 64. Blue comes first: (50 x 64 + 64) >> 7 = 25, then 50
    // and 100; the alpha is (255 x 64 + 64) >> 7 = 128.
    EXPECT_EQ(PixelAt(image, 0, 1), (FPixel{25, 50, 100, 128}));  // index 1: alpha 64, half
    EXPECT_EQ(PixelAt(image, 0, 2), (FPixel{50, 100, 200, 255})); // index 2: alpha 200 counts as 128
    EXPECT_EQ(PixelAt(image, 0, 3), (FPixel{0, 0, 0, 0}));        // index 3: alpha 0
    EXPECT_EQ(PixelAt(image, 0, 4), (FPixel{255, 255, 255, 255}));
    // Every pixel takes the index of its place: strips of 16 columns, rows within a strip, the left pixel
    // of a byte in its low four bits.
    const auto palette = TestPalette();
    for (std::int32_t r = 0; r < 3; ++r)
        for (std::int32_t c = 0; c < 32; ++c)
        {
            // Repeats the index formula of TestLine, so the two must be changed together.
            const auto& entry = palette[(c + 3 * r) % 16];
            const std::uint32_t alpha = std::min<std::uint32_t>(entry[3], 128);
            const auto scale = [&](std::uint32_t v)
            { return static_cast<std::uint8_t>((v * alpha + 64) >> 7); };
            ASSERT_EQ(PixelAt(image, r, c),
                      (FPixel{scale(entry[2]), scale(entry[1]), scale(entry[0]), scale(255)}))
                << "row " << r << " column " << c;
        }
    // The last pixel of the second image has index 2 in both lines, whatever their width, so equal
    // pixels show that the second line was read from its own offset.
    EXPECT_EQ(PixelAt(*track->Images[1], 1, 15), PixelAt(image, 1, 15));
}

// The colours take 64 bytes and a pixel half a byte, so the 16 x 4 line fills 32 bytes, from
// offset 64 to 96.
TEST(ParseMovieSubtitleFile, RefusesFilesTooShortForTheirColoursOrLines)
{
    const Support::FSubtitleFile file =
        Support::WriteSubtitleFile(TestPalette(), std::vector{TestLine(16, 4)});
    struct FCase
    {
        const char* Name;
        std::size_t Bytes;
        std::vector<FMovieSubtitleCue> Cues;
        const char* Error; // none: the track is read
    };
    // The cases sit on either side of each limit. An empty line at the file's end is accepted
    // because it needs no bytes. The strip check comes before the length check, so odd or negative
    // sizes are reported as such. The huge line is whole strips wide, passes that check and needs
    // about 2^61 bytes, which calls for 64-bit arithmetic. One bad line fails the whole file, even
    // after a good one.
    const std::vector<FCase> cases = {
        {"63 bytes", 63, {}, "a movie's subtitle file is too short for its colours"},
        {"no bytes", 0, {}, "a movie's subtitle file is too short for its colours"},
        {"the colours alone", 64, {}, nullptr},
        // The line needs 8 bytes from offset 64.
        {"a line of 16 x 1 at offset 64 of a 64-byte file",
         64,
         {Cue(0, 1, 16, 1, 64)},
         "a movie's subtitle line lies past the end of its file"},
        {"a line that ends at the file's end", file.Bytes.size(), {Cue(0, 1, 16, 4, 64)}, nullptr},
        {"a line one byte longer",
         file.Bytes.size() - 1,
         {Cue(0, 1, 16, 4, 64)},
         "a movie's subtitle line lies past the end of its file"},
        // In 32 bits 8 + 0xFFFFFFF8 is 0.
        {"an offset whose sum would wrap",
         file.Bytes.size(),
         {Cue(0, 1, 16, 1, 0xFFFFFFF8u)},
         "a movie's subtitle line lies past the end of its file"},
        {"a good line, then one past the end",
         file.Bytes.size(),
         {Cue(0, 1, 16, 4, 64), Cue(1, 2, 32, 4, 64)},
         "a movie's subtitle line lies past the end of its file"},
        {"a line of no pixels", 64, {Cue(0, 1, 0, 5, 64)}, nullptr},
        {"a width that is not whole strips",
         file.Bytes.size(),
         {Cue(0, 1, 15, 4, 64)},
         "a movie's subtitle line of 15x4 pixels is not made of 16-pixel strips"},
        {"a negative width",
         file.Bytes.size(),
         {Cue(0, 1, -16, 4, 64)},
         "a movie's subtitle line of -16x4 pixels is not made of 16-pixel strips"},
        {"a negative height",
         file.Bytes.size(),
         {Cue(0, 1, 16, -4, 64)},
         "a movie's subtitle line of 16x-4 pixels is not made of 16-pixel strips"},
        {"a line larger than any file",
         file.Bytes.size(),
         {Cue(0, 1, 0x7FFFFFF0, 0x7FFFFFFF, 64)},
         "a movie's subtitle line lies past the end of its file"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Cuts the file to the length of the case, held to the real size so that the span is never
        // asked for more than it has.
        const auto track =
            ParseMovieSubtitleFile(FByteSpan(file.Bytes).first(std::min(c.Bytes, file.Bytes.size())), c.Cues);
        if (c.Error)
            EXPECT_EQ(track.ErrorText(), c.Error);
        else
            EXPECT_TRUE(track) << track.ErrorText();
    }
}

// A cue covers its start frame but not its end frame: with cues 10 to 20 and 20 to 35, frame 19
// shows the first and frame 20 the second. Frames 35 to 39 fall in a gap and show nothing.
TEST(MovieSubtitleTrack, GivesTheImageOfEachFrameAndHandsOverAtTheCueEnd)
{
    // The three lines have identical pixels, so the checks below compare image pointers; comparing
    // contents could not tell which cue was chosen.
    const std::vector<Support::FSubtitleLine> lines = {TestLine(16, 1), TestLine(16, 1), TestLine(16, 1)};
    const Support::FSubtitleFile file = Support::WriteSubtitleFile(TestPalette(), lines);
    auto track = ParseMovieSubtitleFile(file.Bytes, std::vector{Cue(10, 20, 16, 1, file.Offsets[0]),
                                                                Cue(20, 35, 16, 1, file.Offsets[1]),
                                                                Cue(40, 50, 16, 1, file.Offsets[2])});
    ASSERT_TRUE(track) << track.ErrorText();
    const auto& images = track->Images;
    struct FStep
    {
        std::uint32_t Frame;
        int Image; // -1: none
    };
    // The frames must ascend, because the track's cursor moves forward past ended cues and does
    // not go back by itself.
    const FStep steps[] = {{0, -1},  {9, -1},  {10, 0}, {19, 0}, {20, 1},  {34, 1},
                           {35, -1}, {39, -1}, {40, 2}, {49, 2}, {50, -1}, {0xFFFFFFFF, -1}};
    for (const FStep& step : steps)
    {
        const auto image = track->ImageAt(step.Frame);
        EXPECT_EQ(image, step.Image < 0 ? nullptr : images[step.Image]) << "frame " << step.Frame;
    }
    // The cursor has passed all three cues and now equals their count, which marks the end of the
    // track.
    EXPECT_EQ(track->Cursor, 3u);
    // Frames asked again from the start find nothing until the player rewinds the cursor.
    EXPECT_EQ(track->ImageAt(12), nullptr);
    track->Cursor = 0;
    EXPECT_EQ(track->ImageAt(12), images[0]);
    // Jumping from frame 12 to 45 moves past two ended cues in a single call, so skipped frames do
    // not leave the track behind.
    EXPECT_EQ(track->ImageAt(45), images[2]);
}

// An executable listing one movie's cues, and a disc image of 2,048-byte sectors that holds its subtitle
// file at sector 3.
struct FSubtitleDisc
{
    // Read back from the built executable instead of filled in by hand, so the loading tests also
    // depend on the list reader.
    FMovieSubtitleEntry Entry;
    Support::FSubtitleFile File;
    // The disc index, of which record 6 alone describes a file.
    std::vector<FDiscFileRecord> Records;
    FBytes Image;
};

// The cue words have to agree with the lines written to the file: columns 4 to 8 are 64 pixels and
// columns 2 to 4 are 32, with heights 16 and 8.
FSubtitleDisc MakeSubtitleDisc()
{
    FSubtitleDisc disc;
    disc.File =
        Support::WriteSubtitleFile(TestPalette(), std::vector{TestLine(64, 16), TestLine(32, 8, 100)});
    Support::FGameExecutableBuilder exe = WithBase(5);
    exe.AddSubtitleEntry(Entry(3, 2, // record 5 + 2 - 1
                               {{.FileOffset = disc.File.Offsets[0],
                                 .HeightWord = 16 * 8,
                                 .TopWord = 48 * 190,
                                 .FirstColumn = 4,
                                 .EndColumn = 8,
                                 .StartFrame = 15,
                                 .EndFrame = 40},
                                {.FileOffset = disc.File.Offsets[1],
                                 .HeightWord = 8 * 8,
                                 .TopWord = 48 * 200,
                                 .FirstColumn = 2,
                                 .EndColumn = 4,
                                 .StartFrame = 40,
                                 .EndFrame = 90}}));
    const FMovieSubtitles subtitles = Read(exe);
    EXPECT_EQ(subtitles.size(), 1u);
    // The check above does not stop the function, so this guard keeps it from indexing an empty
    // list.
    if (!subtitles.empty())
        disc.Entry = subtitles[0];
    disc.Records.assign(8, FDiscFileRecord{});
    // Start sector 3 and the exact size in bytes, which need not be a whole number of sectors.
    disc.Records[6] = {3, static_cast<std::int32_t>(disc.File.Bytes.size())};
    disc.Image.assign(3 * 2048, 0xEE);
    disc.Image.insert(disc.Image.end(), disc.File.Bytes.begin(), disc.File.Bytes.end());
    // Rounds up to a whole sector and adds one more: 6,948 bytes become 8,192 and then 10,240. The
    // filler on both sides is non-zero, so bytes read from the wrong place would not pass for
    // empty data.
    disc.Image.resize((disc.Image.size() + 2047) / 2048 * 2048 + 2048, 0xDD);
    return disc;
}

// Loading through the disc must give the same pixels as parsing the file's bytes directly, which
// leaves the decoding itself to the parser tests.
TEST(LoadMovieSubtitles, ReadsTheEntrysFileThroughTheIndex)
{
    const FSubtitleDisc fixture = MakeSubtitleDisc();
    ASSERT_EQ(fixture.Entry.FileIndexNumber, 6u);
    const FIso9660 disc(std::make_shared<FMemoryByteSource>(fixture.Image), 2048, 0);
    const auto track = LoadMovieSubtitles(disc, fixture.Records, fixture.Entry);
    ASSERT_TRUE(track) << track.ErrorText();
    const auto expected = ParseMovieSubtitleFile(fixture.File.Bytes, fixture.Entry.Cues);
    ASSERT_TRUE(expected);
    ASSERT_EQ(track->Images.size(), 2u);
    EXPECT_EQ(track->Cues, fixture.Entry.Cues);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(track->Images[i]->Pixels, expected->Images[i]->Pixels);
        EXPECT_EQ(track->Images[i]->Width, fixture.Entry.Cues[i].Width);
    }
    // Column 4 x 16 = 64, and top word 48 x 190 / 48 = 190.
    EXPECT_EQ(track->Images[0]->X, 64);
    EXPECT_EQ(track->Images[0]->Y, 190);
}

// An entry that leads to no usable record gets one message naming the movie; errors from the
// parser or the disc come through in their own words.
TEST(LoadMovieSubtitles, FailsForAMissingFileAndPassesOnTheDiscsErrors)
{
    FSubtitleDisc fixture = MakeSubtitleDisc();
    const FIso9660 disc(std::make_shared<FMemoryByteSource>(fixture.Image), 2048, 0);
    const std::string missing = "movie 2's subtitles name a file the disc does not have";
    struct FCase
    {
        const char* Name;
        std::uint64_t FileIndexNumber;
        FDiscFileRecord Record; // at index 6
    };
    // The index has records 0 to 7, so 8 is the first number past it, and the largest 64-bit value
    // is what base 0 with file 0 produces. Those two keep a good record at index 6, so the number
    // alone causes the failure.
    const FCase cases[] = {
        {"a record past the index", 8, {3, 100}},
        {"a number far past the index", std::numeric_limits<std::uint64_t>::max(), {3, 100}},
        {"a record of size 0", 6, {3, 0}},
        {"a record of negative size", 6, {3, -40}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMovieSubtitleEntry entry = fixture.Entry;
        entry.FileIndexNumber = c.FileIndexNumber;
        std::vector<FDiscFileRecord> records = fixture.Records;
        records[6] = c.Record;
        EXPECT_EQ(LoadMovieSubtitles(disc, records, entry).ErrorText(), missing);
    }

    // A file whose lines lie past its size, and a record that lies past the image.
    std::vector<FDiscFileRecord> records = fixture.Records;
    // Leaves the colours and 10 bytes of the first line, which needs 64 x 16 / 2 = 512. The
    // record's size sets the limit, although the image holds the rest.
    records[6].Size = 64 + 10;
    EXPECT_EQ(LoadMovieSubtitles(disc, records, fixture.Entry).ErrorText(),
              "a movie's subtitle line lies past the end of its file");
    records[6] = {5000, 100};
    const auto outside = LoadMovieSubtitles(disc, records, fixture.Entry);
    ASSERT_TRUE(outside.HasError());
    // Compares with the error of the sector read itself, so the test holds whatever wording that
    // function uses.
    EXPECT_EQ(outside.ErrorText(), ReadIndexedFileSectors(disc, records[6]).ErrorText());

    // A medium error inside the file.
    auto source = std::make_shared<Support::FFaultyByteSource>(fixture.Image);
    // The fault lies at byte 100 of the file, behind the colours and inside the first line, in a
    // sector the load has to read.
    source->FailRange(3 * 2048 + 100, 3 * 2048 + 101);
    const FIso9660 faulty(source, 2048, 0);
    const auto failed = LoadMovieSubtitles(faulty, fixture.Records, fixture.Entry);
    ASSERT_TRUE(failed.HasError());
    EXPECT_TRUE(failed.ErrorText().starts_with("cannot read sector")) << failed.ErrorText();
}

// The digest covers exactly 680 bytes at 0x800107AC, and the comparison is made against its
// hexadecimal SHA-1 text.
TEST(IsKnownMovieTable, ComparesTheTablesDigestWithTheCatalogues)
{
    FBytes table(680);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i * 7 + 3);
    Support::FGameExecutableBuilder builder;
    builder.Write(0x800107AC, table);
    const FBootExecutable exe = ParsePsxExecutable(builder.Build()).Value();
    const FMovieTableCatalogue known{Sha1ToHex(ComputeSha1(table))};

    EXPECT_TRUE(IsKnownMovieTable(exe, known));
    // The built-in catalogue's empty digest matches nothing.
    EXPECT_TRUE(BuiltInMovieTableCatalogue().Digest.empty());
    EXPECT_FALSE(IsKnownMovieTable(exe));
    EXPECT_FALSE(IsKnownMovieTable(exe, FMovieTableCatalogue{}));

    // One byte of the table changed, its last byte included.
    for (std::size_t at : {std::size_t{0}, std::size_t{679}})
    {
        // Flips one bit at the first and then at the last byte, which shows that the digested
        // range reaches both ends of the table.
        FBytes changed = table;
        changed[at] ^= 1;
        Support::FGameExecutableBuilder other;
        other.Write(0x800107AC, changed);
        EXPECT_FALSE(IsKnownMovieTable(ParsePsxExecutable(other.Build()).Value(), known)) << at;
    }
    // A text that ends inside the table.
    Support::FGameExecutableBuilder cut(Support::GameLoadAddress, 0x7AC + 679);
    // The text holds 679 of the 680 bytes; an incomplete table counts as unknown.
    EXPECT_FALSE(IsKnownMovieTable(ParsePsxExecutable(cut.Build()).Value(), known));
}

} // namespace
} // namespace Varnoth
