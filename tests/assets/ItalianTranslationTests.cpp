/*
 * These tests build small translation containers, movie patches and game discs, and check how the
 * translation is read, found, chosen and applied. ReadXptPatch turns a container file into entries
 * and fills four movie patch slots from the same folder; FindItalianTranslation picks one
 * container among the subfolders of Mods. Settings and disc number become variant bits, and the
 * entries carrying those bits supply the executable and the replacement files.
 * ApplyItalianTranslation joins this on an opened disc: it identifies the release, puts the disc's
 * own file table into the translated executable and patches the movie sectors. The container stays
 * on disk and is opened again for its data, so several tests change a file between reading and
 * use.
 */
#include "core/assets/ItalianTranslation.h"

#include "core/assets/ModFileMap.h"
#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"
#include "core/disc/PpfPatch.h"
#include "tests/support/assets/XptWriter.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/disc/RecognisedDiscs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;
namespace fs = std::filesystem;

// Element 1 picks the voices and element 2 the commands, 0 meaning English. Element 3 picks the
// movies, where 0 leaves them as the disc has them. Element 0 does not influence the variant bits.
constexpr FTranslationSettings EnglishEverything = {1, 0, 0, 0};
// English voices, disc 1, English commands.
constexpr std::uint32_t Disc1English = XptEnglishVoices | XptDisc1 | XptEnglishCommands;

// Two files of every variant: 8 bytes for record 30 and 4 bytes for record 31, the last ending at the
// file's end (60 bytes in all).
FXptSpec TwoFileContainer()
{
    // The header takes 16 bytes and each table entry 16 more, so the data start at 16 + 2 * 16 =
    // 48. The two nullopt fields leave offset and size to the writer, which lays the data out in
    // order: 48 to 56, then 56 to 60.
    FXptSpec container;
    container.Entries.push_back({30, XptEveryVariant, FBytes(8, 0x30), std::nullopt, std::nullopt});
    container.Entries.push_back({31, XptEveryVariant, FBytes(4, 0x31), std::nullopt, std::nullopt});
    return container;
}

// Applies one change to a fresh valid container, so that a refusal can be put down to that change
// alone. The callback runs before any bytes are made and may set counts and sizes that contradict
// the data.
FXptSpec Changed(const std::function<void(FXptSpec&)>& change)
{
    FXptSpec container = TwoFileContainer();
    change(container);
    return container;
}

// Takes the bytes by value because the memory source takes them over; callers that need theirs
// again pass a copy. The source lives until the end of the full expression, which is long enough
// for the parse.
std::optional<std::vector<FXptEntry>> EntriesOf(FBytes bytes)
{
    return ReadXptEntries(FMemoryByteSource(std::move(bytes)));
}

// A source that notes every read asked of it.
class FRecordingSource final : public IByteSource
{
  public:
    explicit FRecordingSource(FBytes bytes) : Inner(std::move(bytes)) {}

    std::uint64_t Size() const override { return Inner.Size(); }
    // The read is noted before it is passed on, so one that fails is recorded as well. Size
    // queries are not recorded.
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override
    {
        Reads.emplace_back(offset, span.size());
        return Inner.ReadAt(offset, span);
    }

    // Pairs of offset and length, in the order asked. Mutable because ReadAt is const in the
    // interface.
    mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> Reads;

  private:
    FMemoryByteSource Inner;
};

// Each case bends one rule of the container format. One bad entry refuses the whole container, and
// no shortened list comes back.
TEST(ItalianTranslationTest, ContainerChecks)
{
    const FBytes valid = MakeXptBytes(TwoFileContainer());
    // Many cases below use literal offsets such as 57, 60 and 61, which mean what their names say
    // only while the file is exactly 60 bytes long.
    ASSERT_EQ(valid.size(), 60u);
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        std::optional<std::size_t> Entries; // none: refused
    };
    // One entry whose data is the 32-byte file itself: the table ends right at the file's end.
    FXptSpec tableOnly;
    // Offset 0 and size 32 cover header and table themselves: 16 + 16 = 32. This shows that data
    // may overlap the table and that a table may end exactly where the file does.
    tableOnly.Entries.push_back({30, XptEveryVariant, FBytes{}, 0, 32});
    // The bounds are inclusive at the end: 56 + 4 = 60 is accepted, while 56 + 5 and 57 + 4 both
    // give 61 and are refused. A count of 3 needs a table up to 16 + 3 * 16 = 64, past the 60
    // bytes. A count of 1 is fine, as the second entry then merely goes unread, and bytes behind
    // the data are ignored too.
    const std::vector<FCase> cases = {
        {"valid, the last entry ending at the file's end", valid, 2},
        {"a table ending at the file's end", MakeXptBytes(tableOnly), 1},
        {"count 0", MakeXptBytes(Changed([](FXptSpec& s) { s.Count = 0; })), std::nullopt},
        {"a header alone, counting one entry",
         MakeXptBytes(Changed(
             [](FXptSpec& s)
             {
                 // Without entries the file is 16 bytes long, while a count of 1 asks for a table
                 // reaching to byte 32.
                 s.Entries.clear();
                 s.Count = 1;
             })),
         std::nullopt},
        {"version 0", MakeXptBytes(Changed([](FXptSpec& s) { s.Version = 0; })), std::nullopt},
        {"version 2", MakeXptBytes(Changed([](FXptSpec& s) { s.Version = 2; })), std::nullopt},
        {"first reserved word", MakeXptBytes(Changed([](FXptSpec& s) { s.Reserved1 = 1; })), std::nullopt},
        {"second reserved word", MakeXptBytes(Changed([](FXptSpec& s) { s.Reserved2 = 0x80000000; })),
         std::nullopt},
        {"shorter than a header", FBytes(valid.begin(), valid.begin() + 15), std::nullopt},
        {"empty", FBytes{}, std::nullopt},
        {"a count whose table passes the end", MakeXptBytes(Changed([](FXptSpec& s) { s.Count = 3; })),
         std::nullopt},
        {"a count wrapping to 16 in 32 bits",
         MakeXptBytes(Changed([](FXptSpec& s) { s.Count = 0x10000000; })), std::nullopt},
        {"a count below the entries written", MakeXptBytes(Changed([](FXptSpec& s) { s.Count = 1; })), 1},
        {"an entry of size 0", MakeXptBytes(Changed([](FXptSpec& s) { s.Entries[1].Size = 0; })),
         std::nullopt},
        {"an ignored record of size 0",
         MakeXptBytes(Changed(
             [](FXptSpec& s)
             {
                 // Record number 0 keeps an entry out of the list of replacement files, but its
                 // size is checked all the same.
                 s.Entries[0].RecordNumber = 0;
                 s.Entries[0].Size = 0;
             })),
         std::nullopt},
        {"an offset beyond the end", MakeXptBytes(Changed([](FXptSpec& s) { s.Entries[0].Offset = 61; })),
         std::nullopt},
        {"an offset at the end", MakeXptBytes(Changed([](FXptSpec& s) { s.Entries[0].Offset = 60; })),
         std::nullopt},
        {"one byte more than the file", MakeXptBytes(Changed([](FXptSpec& s) { s.Entries[1].Size = 5; })),
         std::nullopt},
        {"starting one byte later", MakeXptBytes(Changed([](FXptSpec& s) { s.Entries[1].Offset = 57; })),
         std::nullopt},
        {"a size wrapping the end in 32 bits",
         MakeXptBytes(Changed(
             [](FXptSpec& s)
             {
                 // In 32 bits 20 + 0xFFFFFFF0 wraps to 4, which would look like an end inside the
                 // file. The sum has to be formed in 64 bits, or the check written without an
                 // addition.
                 s.Entries[0].Offset = 20;
                 s.Entries[0].Size = 0xFFFFFFF0;
             })),
         std::nullopt},
        {"a tail after the data", MakeXptBytes(Changed([](FXptSpec& s) { s.Tail = FBytes(7, 0xEE); })), 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const auto entries = EntriesOf(c.Bytes);
        // Presence is compared first and ends the test on a mismatch, so that reading the expected
        // count below cannot touch an empty optional.
        ASSERT_EQ(entries.has_value(), c.Entries.has_value()) << c.Bytes.size() << " bytes";
        if (entries)
        {
            EXPECT_EQ(entries->size(), *c.Entries);
        }
    }

    const auto entries = EntriesOf(valid);
    ASSERT_TRUE(entries);
    // The fields are record number, offset, size and variant bits. Entries keep the order of the
    // table.
    const std::vector<FXptEntry> expected = {{30, 48, 8, XptEveryVariant}, {31, 56, 4, XptEveryVariant}};
    EXPECT_EQ(*entries, expected);
}

// The count must be checked against the file's size before anything is reserved or read for the
// table. Otherwise a 16-byte header could ask for gigabytes.
TEST(ItalianTranslationTest, LyingCountIsRefusedFromTheHeaderAlone)
{
    // Times 16 plus the header, these counts wrap in 32 bits to 16, 0 and 0, so a 32-bit check
    // would take the table to end inside the file.
    for (const std::uint32_t count : {0x10000000u, 0x0FFFFFFFu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(count);
        const FRecordingSource source(MakeXptBytes(Changed([count](FXptSpec& s) { s.Count = count; })));
        EXPECT_FALSE(ReadXptEntries(source));
        // A single read at offset 0 of 16 bytes; a second pair in the list would mean that the
        // table had been touched.
        const std::vector<std::pair<std::uint64_t, std::uint64_t>> headerOnly = {{0, 16}};
        EXPECT_EQ(source.Reads, headerOnly);
    }
}

// Reading from a path has to give the same entries as reading from memory, and remembers the path
// for later reads of the data.
TEST(ItalianTranslationTest, ReadsTheContainerFile)
{
    const FTempFolder folder;
    const fs::path path = folder.Write("Mods/Italiano/patch.xpt", MakeXptBytes(TwoFileContainer()));
    const auto translation = ReadXptPatch(path);
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->XptPath, path);
    EXPECT_EQ(translation->Entries, *EntriesOf(MakeXptBytes(TwoFileContainer())));
    // The folder holds no movie patch, so the four paths are empty. The opened patches are empty
    // after any read, since they are filled on first use.
    for (const auto& slot : translation->MoviePatchPaths)
        EXPECT_FALSE(slot);
    for (const auto& patch : translation->MoviePatches)
        EXPECT_FALSE(patch);

    // A missing file and a folder in place of a file both give an empty result, with no error text
    // to tell them apart.
    EXPECT_FALSE(ReadXptPatch(folder / "Mods/Italiano/missing.xpt"));
    EXPECT_FALSE(ReadXptPatch(folder / "Mods/Italiano"));
}

// The choice goes by folder name, then by file name, and takes the first container that passes the
// checks. It must not depend on file times or on the order in which the file system lists names.
TEST(ItalianTranslationTest, FindsTheFirstAcceptedContainer)
{
    const FBytes good = MakeXptBytes(TwoFileContainer());
    const FBytes bad = MakeXptBytes(Changed([](FXptSpec& s) { s.Version = 2; }));
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<const char*, FBytes>> Files; // each one newer than those before it
        std::optional<const char*> Found;
    };
    // Character order is byte order here: "B" (0x42) sorts before "b" (0x62). Only files exactly
    // one folder below Mods count, their extension is compared without regard to case, and names
    // starting with a dot are skipped for files and folders alike.
    const std::vector<FCase> cases = {
        {"the folder that sorts first, though the other is newer",
         {{"A/first.xpt", good}, {"B/second.xpt", good}},
         "A/first.xpt"},
        {"folders in character order", {{"b/lower.xpt", good}, {"B/upper.xpt", good}}, "B/upper.xpt"},
        {"files in name order", {{"A/z.xpt", good}, {"A/a.xpt", good}}, "A/a.xpt"},
        {"a refused container is passed over",
         {{"A/a.xpt", bad}, {"A/b.xpt", good}, {"B/c.xpt", good}},
         "A/b.xpt"},
        {"every container refused", {{"A/a.xpt", bad}, {"B/b.xpt", bad}}, std::nullopt},
        {"capital letters", {{"A/PATCH.XPT", good}}, "A/PATCH.XPT"},
        {"mixed case", {{"A/Patch.Xpt", good}}, "A/Patch.Xpt"},
        {"loose in the Mods folder", {{"patch.xpt", good}}, std::nullopt},
        {"a folder deeper down", {{"A/deeper/patch.xpt", good}}, std::nullopt},
        {"other extensions",
         {{"A/patch.xpt.bak", good}, {"A/patch.ppf", good}, {"A/xpt", good}},
         std::nullopt},
        {"a dot name", {{".hidden/patch.xpt", good}, {"A/.patch.xpt", good}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FTempFolder folder;
        fs::create_directories(folder / "Mods");
        // The times are set outright, one minute apart and a day back, because files written in
        // quick succession could share a time stamp. A search preferring the newest file would
        // then fail the first case and one preferring the oldest would fail the "files in name
        // order" case.
        const fs::file_time_type oldest = fs::file_time_type::clock::now() - std::chrono::hours(24);
        for (std::size_t i = 0; i < c.Files.size(); ++i)
            fs::last_write_time(folder.Write(std::string("Mods/") + c.Files[i].first, c.Files[i].second),
                                oldest + std::chrono::minutes(i));
        const auto translation = FindItalianTranslation(folder / "Mods");
        ASSERT_EQ(translation.has_value(), c.Found.has_value());
        if (translation)
        {
            EXPECT_EQ(translation->XptPath, folder / "Mods" / *c.Found);
        }
    }

    // Here the Mods folder itself does not exist, which counts as having no translation and must
    // not throw.
    const FTempFolder empty;
    EXPECT_FALSE(FindItalianTranslation(empty / "Mods"));
}

// Three places refuse links: the search through Mods, the direct read of a container or a patch
// description, and the later opening of a movie patch. Each refusal is paired with a read of the
// link's target, which shows that the link alone is the reason.
TEST(ItalianTranslationTest, LinksInTheModsFolderAreNotUsed)
{
    const FTempFolder folder;
    const fs::path outside = folder.Write("elsewhere/patch.xpt", MakeXptBytes(TwoFileContainer()));
    const fs::path outsideMovies = folder.Write("elsewhere/movies.ppf", MakeTranslationMoviePatch(1, false));
    fs::create_directories(folder / "Mods/Files");
    fs::create_directory_symlink(folder / "elsewhere", folder / "Mods/Linked");
    fs::create_symlink(outside, folder / "Mods/Files/patch.xpt");
    EXPECT_FALSE(FindItalianTranslation(folder / "Mods"));
    // The target is a valid container by itself, so the refusals above and below do not come from
    // its contents.
    EXPECT_TRUE(ReadXptPatch(outside));
    EXPECT_FALSE(ReadXptPatch(folder / "Mods/Files/patch.xpt"));

    // A real container beside a linked movie patch: the patch is not taken.
    const fs::path real = folder.Write("Mods/Real/patch.xpt", MakeXptBytes(TwoFileContainer()));
    fs::create_symlink(outsideMovies, folder / "Mods/Real/movies.ppf");
    const auto translation = FindItalianTranslation(folder / "Mods");
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->XptPath, real);
    // The slot stays empty while the container beside it is still used: a patch that is passed
    // over does not spoil the translation.
    EXPECT_FALSE(translation->MoviePatchPaths[MoviePatchSlot(1, false)]);
    EXPECT_FALSE(ReadMoviePatchDescription(folder / "Mods/Real/movies.ppf"));
    EXPECT_TRUE(ReadMoviePatchDescription(outsideMovies));

    // A movie patch found, then swapped for a link to a valid one before it is opened.
    const fs::path swapped = folder.Write("Mods/Swapped/movies.ppf", MakeTranslationMoviePatch(1, false));
    // Reading the container also notes the movie patch's path, so the patch must be in the folder
    // before this call. The patch itself is not opened yet, which leaves room for the swap below.
    auto found = ReadXptPatch(folder.Write("Mods/Swapped/patch.xpt", MakeXptBytes(TwoFileContainer())));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->MoviePatchPaths[MoviePatchSlot(1, false)], swapped);
    fs::remove(swapped);
    fs::create_symlink(outsideMovies, swapped);
    // The ordinary patch reader follows the link and succeeds, so the error below can only come
    // from refusing links when the patch is opened.
    ASSERT_TRUE(ReadPpfPatch(swapped));
    const auto patch = found->GetMoviePatch(1, 1);
    ASSERT_TRUE(patch.HasError());
    // The expected text takes its last part from the file layer itself, so the test does not
    // depend on the platform's wording.
    EXPECT_EQ(patch.ErrorText(),
              "cannot open a movie patch: " + PathToText(swapped) + ": " +
                  std::string(OpenFileByteSource(swapped, EFileLinks::Refuse).ErrorText()));
    // A failure leaves the slot unfilled, so nothing half opened is handed out by a later call.
    EXPECT_FALSE(found->MoviePatches[MoviePatchSlot(1, false)]);
}

// Builds a patch around a description and asks what its header says. The text is filled up to the
// fixed 50-byte field with the pad byte; blank and NUL are both met in the tests below.
std::optional<FMoviePatchDescription> Described(const std::string& text, std::uint8_t pad = ' ',
                                                std::uint8_t method = 2)
{
    FPpfPatchSpec patch;
    patch.Description = text;
    patch.DescriptionPad = pad;
    patch.EncodingMethod = method;
    return DescribeMoviePatchHeader(MakePpfPatchBytes(patch));
}

// A description counts when it starts with the exact prefix and, once trailing blanks and NUL
// bytes are dropped, ends in CD1 or CD2. "audio jap" anywhere in it marks Japanese sound; without
// it the patch is taken as one for English sound.
TEST(ItalianTranslationTest, MoviePatchDescriptions)
{
    // 29 characters long, so the prefix, 18 dots and "CD2" fill the field exactly: 29 + 18 + 3 =
    // 50. That case leaves no padding to stop at.
    const std::string prefix = "Calderune: Traduzione filmati";
    struct FCase
    {
        const char* Name;
        std::optional<FMoviePatchDescription> Got;
        std::optional<FMoviePatchDescription> Expected;
    };
    // Comparisons respect case. "AUDIO JAP" is therefore not recognised, yet the patch is still
    // accepted as English sound, whereas a prefix or a disc mark in the wrong case refuses it.
    // Encoding method 1 is refused even with a perfect description.
    const std::vector<FCase> cases = {
        {"disc 1, English sound", DescribeMoviePatchHeader(MakeTranslationMoviePatch(1, false)),
         FMoviePatchDescription{1, false}},
        {"disc 2, Japanese sound", DescribeMoviePatchHeader(MakeTranslationMoviePatch(2, true)),
         FMoviePatchDescription{2, true}},
        {"disc 3", DescribeMoviePatchHeader(MakeTranslationMoviePatch(3, false)), std::nullopt},
        {"the prefix and blanks only", Described(prefix + "          "), std::nullopt},
        {"the prefix alone, NUL padded", Described(prefix, 0), std::nullopt},
        {"CD1 right behind the prefix", Described(prefix + "CD1"), FMoviePatchDescription{1, false}},
        {"NUL padding", Described(prefix + " CD2", 0), FMoviePatchDescription{2, false}},
        {"blanks then NUL bytes", Described(prefix + " CD1   ", 0), FMoviePatchDescription{1, false}},
        {"the whole 50 bytes", Described(prefix + std::string(18, '.') + "CD2"),
         FMoviePatchDescription{2, false}},
        {"audio jap in a word", Described(prefix + " (audio japan) CD1"), FMoviePatchDescription{1, true}},
        {"audio jap in capitals", Described(prefix + " AUDIO JAP CD1"), FMoviePatchDescription{1, false}},
        {"another prefix", Described("Traduzione filmati audio jap CD1"), std::nullopt},
        {"the prefix in lower case", Described("calderune: traduzione filmati CD1"), std::nullopt},
        {"cd1 in lower case", Described(prefix + " cd1"), std::nullopt},
        {"CD1 inside, not at the end", Described(prefix + " CD1 x"), std::nullopt},
        {"encoding method 1", Described(prefix + " CD1", ' ', 1), std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Got, c.Expected);
    }

    FBytes header = MakeTranslationMoviePatch(1, false);
    EXPECT_TRUE(DescribeMoviePatchHeader(header));
    // The header up to the end of the description is 5 bytes of magic, 1 of encoding method and 50
    // of text, 56 in all. One byte less must be refused, not read past its end.
    EXPECT_FALSE(DescribeMoviePatchHeader(FByteSpan(header).first(55)));
    // The fifth byte belongs to the magic "PPF30", so this turns the header into one of another
    // format version.
    header[4] = '2';
    EXPECT_FALSE(DescribeMoviePatchHeader(header));
}

// The description needs only the first 56 bytes of the file, so a patch cut off right behind them
// is still described. Whether its records can be read comes out when it is opened.
TEST(ItalianTranslationTest, MoviePatchFileDescriptions)
{
    const FTempFolder folder;
    const FBytes patch = MakeTranslationMoviePatch(2, true);
    const fs::path whole = folder.Write("whole.ppf", patch);
    EXPECT_EQ(ReadMoviePatchDescription(whole), (FMoviePatchDescription{2, true}));
    EXPECT_EQ(ReadMoviePatchDescription(folder.Write("header.ppf", FByteSpan(patch).first(56))),
              (FMoviePatchDescription{2, true}));
    EXPECT_FALSE(ReadMoviePatchDescription(folder.Write("short.ppf", FByteSpan(patch).first(55))));
    EXPECT_FALSE(ReadMoviePatchDescription(folder / "missing.ppf"));
    // A folder may carry the extension too, and a listing would offer it like a file; it must give
    // an empty result.
    fs::create_directories(folder / "folder.ppf");
    EXPECT_FALSE(ReadMoviePatchDescription(folder / "folder.ppf"));
}

// The slot is 2 for the second disc plus 1 for Japanese sound. Disc numbers are not checked but
// clamped: 1 and below count as disc 1, 2 and above as disc 2, so the result stays within 0 to 3
// and can index the arrays directly.
TEST(ItalianTranslationTest, MoviePatchSlots)
{
    const std::vector<std::pair<std::pair<int, bool>, std::size_t>> cases = {
        {{1, false}, 0}, {{1, true}, 1},   {{2, false}, 2}, {{2, true}, 3},
        {{0, true}, 1},  {{-7, false}, 0}, {{3, false}, 2}, {{99, true}, 3},
    };
    for (const auto& [input, slot] : cases)
        EXPECT_EQ(MoviePatchSlot(input.first, input.second), slot) << input.first << " " << input.second;
}

// The first patch in name order takes a slot and later ones for the same slot are ignored. Patches
// are looked for only in the container's own folder.
TEST(ItalianTranslationTest, MoviePatchesBesideTheContainerFillTheirSlots)
{
    const FTempFolder folder;
    const fs::path xpt = folder.Write("Mods/It/patch.xpt", MakeXptBytes(TwoFileContainer()));
    // Written out of name order, so that the listing's order is what decides.
    folder.Write("Mods/It/b.ppf", MakeTranslationMoviePatch(1, false));
    folder.Write("Mods/It/a.ppf", MakeTranslationMoviePatch(1, false));
    folder.Write("Mods/It/c.ppf", MakeTranslationMoviePatch(1, true));
    folder.Write("Mods/It/D.PPF", MakeTranslationMoviePatch(2, true));
    // This file and the next three must leave slot 2 empty: a description for disc 3, a wrong
    // extension, a file of 40 bytes that is shorter than the header, and a patch in another
    // folder.
    folder.Write("Mods/It/e.ppf", MakeTranslationMoviePatch(3, false));
    folder.Write("Mods/It/f.bin", MakeTranslationMoviePatch(2, false));
    folder.Write("Mods/It/g.ppf", FByteSpan(MakeTranslationMoviePatch(2, false)).first(40));
    folder.Write("Mods/Other/h.ppf", MakeTranslationMoviePatch(2, false));

    const auto translation = ReadXptPatch(xpt);
    ASSERT_TRUE(translation);
    // Indexed by MoviePatchSlot: disc 1 English, disc 1 Japanese, disc 2 English, disc 2 Japanese.
    // D.PPF also shows that the extension may be in capitals.
    const std::array<std::optional<fs::path>, 4> expected = {
        folder / "Mods/It/a.ppf", folder / "Mods/It/c.ppf", std::nullopt, folder / "Mods/It/D.PPF"};
    EXPECT_EQ(translation->MoviePatchPaths, expected);
}

// GetMoviePatch has three outcomes: an opened patch, a null pointer without an error when none is
// wanted or there, and an error when a known patch cannot be opened.
TEST(ItalianTranslationTest, MoviePatchesOpenOnFirstUseAndStay)
{
    const FTempFolder folder;
    const fs::path xpt = folder.Write("It/patch.xpt", MakeXptBytes(TwoFileContainer()));
    const fs::path english = folder.Write("It/english.ppf", MakeTranslationMoviePatch(1, false));
    auto translation = ReadXptPatch(xpt);
    ASSERT_TRUE(translation);

    // "original" movies: nothing is opened, though a patch is there.
    const auto original = translation->GetMoviePatch(1, 0);
    ASSERT_TRUE(original) << original.ErrorText();
    EXPECT_FALSE(*original);
    for (const auto& patch : translation->MoviePatches)
        EXPECT_FALSE(patch);

    // Japanese sound asked, only an English patch there.
    const auto japanese = translation->GetMoviePatch(1, 2);
    ASSERT_TRUE(japanese) << japanese.ErrorText();
    EXPECT_FALSE(*japanese);
    const auto secondDisc = translation->GetMoviePatch(2, 1);
    ASSERT_TRUE(secondDisc) << secondDisc.ErrorText();
    EXPECT_FALSE(*secondDisc);

    const auto first = translation->GetMoviePatch(1, 1);
    ASSERT_TRUE(first) << first.ErrorText();
    ASSERT_TRUE(*first);
    // Compares pointers: the slot and the returned result share one patch, it is not read twice.
    EXPECT_EQ(translation->MoviePatches[0], *first);
    // Kept: later calls, any value other than 0 and 2 included, share it even when the file is gone.
    fs::remove(english);
    // Disc 0 is clamped to disc 1 and setting 7 counts as English, so this reaches slot 0 again.
    // With the file removed, it can succeed only from the kept patch.
    const auto again = translation->GetMoviePatch(0, 7);
    ASSERT_TRUE(again) << again.ErrorText();
    EXPECT_EQ(*again, *first);

    // A patch that cannot be opened gives the reader's own error.
    translation->MoviePatchPaths[MoviePatchSlot(2, true)] = folder / "It/gone.ppf";
    // The path was put into the slot by hand, as reading the folder would not list a file that is
    // not there. Setting 2 with disc 2 selects slot 3.
    const auto failed = translation->GetMoviePatch(2, 2);
    ASSERT_TRUE(failed.HasError());
    EXPECT_EQ(failed.ErrorText(), ReadPpfPatch(folder / "It/gone.ppf").ErrorText());
    EXPECT_FALSE(translation->MoviePatches[MoviePatchSlot(2, true)]);
}

// A variant is one voice bit, one disc bit and one command bit: 1 Japanese or 2 English voices, 4
// disc 1 or 8 disc 2, 0x10 English or 0x20 Japanese commands.
TEST(ItalianTranslationTest, VariantBits)
{
    struct FCase
    {
        FTranslationSettings Settings;
        int Disc;
        std::uint32_t Bits;
    };
    // English throughout on disc 1 is 2 + 4 + 0x10 = 0x16. {0, 2, 9, 0} on disc 2 gives 1 + 8 +
    // 0x20 = 0x29: any value other than 0 counts as Japanese, and the first element plays no part.
    // Discs 0 and 3 are clamped to 1 and 2.
    const std::vector<FCase> cases = {
        {{1, 0, 0, 0}, 1, 0x16}, {{1, 1, 0, 0}, 1, 0x15}, {{1, 0, 1, 0}, 1, 0x26}, {{1, 1, 1, 2}, 1, 0x25},
        {{1, 0, 0, 0}, 2, 0x1A}, {{0, 2, 9, 0}, 2, 0x29}, {{1, 0, 0, 0}, 0, 0x16}, {{1, 0, 0, 0}, 3, 0x1A},
    };
    // The settings are bytes, which a stream would print as characters; the casts make the message
    // show numbers.
    for (const FCase& c : cases)
        EXPECT_EQ(TranslationVariantBits(c.Settings, c.Disc), c.Bits)
            << int(c.Settings[1]) << int(c.Settings[2]) << " disc " << c.Disc;
}

// The eight variants in order: voices, commands, disc.
std::vector<std::pair<FTranslationSettings, int>> EveryVariant()
{
    // The innermost loop runs over the commands, so they change fastest and the disc slowest.
    // Index 5 is disc 2, voices 0, commands 1, with the bits 0x2A.
    std::vector<std::pair<FTranslationSettings, int>> variants;
    for (int disc = 1; disc <= 2; ++disc)
        for (std::uint8_t voices = 0; voices <= 1; ++voices)
            for (std::uint8_t commands = 0; commands <= 1; ++commands)
                variants.push_back({FTranslationSettings{1, voices, commands, 0}, disc});
    return variants;
}

// Record 22 stands for the executable. The first entry with that number that carries every bit of
// the wanted variant is used, so a special entry must come before a general one.
TEST(ItalianTranslationTest, TranslatedExecutableOfEachVariant)
{
    FXptSpec container;
    // Serves each variant and comes first, but has another record number, so a search by variant
    // alone would wrongly return these five bytes.
    container.Entries.push_back({30, XptEveryVariant, FBytes(5, 0xAA), std::nullopt, std::nullopt});
    const auto variants = EveryVariant();
    // Both the length and the fill byte carry the index, so a wrong pick shows up in either.
    for (std::size_t i = 0; i < variants.size(); ++i)
        container.Entries.push_back({22, TranslationVariantBits(variants[i].first, variants[i].second),
                                     FBytes(100 + i, static_cast<std::uint8_t>(i)), std::nullopt,
                                     std::nullopt});
    // Serves every variant, but comes after each variant's own.
    container.Entries.push_back({22, XptEveryVariant, FBytes(50, 0xFF), std::nullopt, std::nullopt});
    const FTempFolder folder;
    const auto translation = ReadXptPatch(folder.Write("patch.xpt", MakeXptBytes(container)));
    ASSERT_TRUE(translation);
    for (std::size_t i = 0; i < variants.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto exe = translation->GetTranslatedExecutable(variants[i].first, variants[i].second);
        ASSERT_TRUE(exe) << exe.ErrorText();
        EXPECT_EQ(*exe, FBytes(100 + i, static_cast<std::uint8_t>(i)));
    }
}

// An entry that is too large is treated like an entry that is not there, with the same message.
// The limit is inclusive.
TEST(ItalianTranslationTest, TranslatedExecutableErrors)
{
    const std::uint32_t largest = FBootExecutable::MaxFileBytes;
    struct FCase
    {
        const char* Name;
        std::vector<FXptEntrySpec> Entries;
        int Disc;
        std::optional<std::size_t> Size; // none: the error
    };
    // The bits 0x15 share the disc and the commands with the wanted 0x16 but not the voices: an
    // overlap is not enough, all bits of the variant must be present.
    const std::vector<FCase> cases = {
        {"none at all", {{30, XptEveryVariant, FBytes(4, 1), std::nullopt, std::nullopt}}, 1, std::nullopt},
        {"only the other disc's",
         {{22, XptEveryVariant & ~XptDisc1, FBytes(4, 1), std::nullopt, std::nullopt}},
         1,
         std::nullopt},
        {"only another variant's", {{22, 0x15, FBytes(4, 1), std::nullopt, std::nullopt}}, 1, std::nullopt},
        {"as large as an executable can be",
         {{22, XptEveryVariant, FBytes(largest, 2), std::nullopt, std::nullopt}},
         2,
         largest},
        {"one byte larger",
         {{22, XptEveryVariant, FBytes(largest + 1, 2), std::nullopt, std::nullopt}},
         2,
         std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FXptSpec container;
        container.Entries = c.Entries;
        const FTempFolder folder;
        const auto translation = ReadXptPatch(folder.Write("patch.xpt", MakeXptBytes(container)));
        ASSERT_TRUE(translation);
        const auto exe = translation->GetTranslatedExecutable(EnglishEverything, c.Disc);
        // The error text is printed on a mismatch, which tells an unexpected failure from an
        // unexpected success.
        ASSERT_EQ(exe.HasValue(), c.Size.has_value()) << exe.ErrorText();
        if (exe)
            EXPECT_EQ(exe->size(), *c.Size);
        else
            EXPECT_EQ(exe.ErrorText(),
                      "the Italian translation's patch has no executable for disc " + std::to_string(c.Disc));
    }
}

// Entries are checked once, when the container is read, but their data are fetched from the file
// at each request. The file may have changed in between, and each way of changing gives an error,
// not partial data.
TEST(ItalianTranslationTest, TranslatedExecutableReadFailures)
{
    FXptSpec container;
    container.Entries.push_back({22, XptEveryVariant, FBytes(3000, 0x22), std::nullopt, std::nullopt});
    const FTempFolder folder;
    const fs::path path = folder.Write("patch.xpt", MakeXptBytes(container));
    const auto translation = ReadXptPatch(path);
    ASSERT_TRUE(translation);

    // The file shrank after it was checked.
    folder.Write("patch.xpt", FByteSpan(MakeXptBytes(container)).first(1000));
    const auto shortened = translation->GetTranslatedExecutable(EnglishEverything, 1);
    EXPECT_EQ(shortened.ErrorText(), "cannot read the Italian translation's patch: " + PathToText(path));

    // Swapped for a link to an intact copy.
    const fs::path copy = folder.Write("copy.xpt", MakeXptBytes(container));
    fs::remove(path);
    // The copy holds the same bytes, so following the link would succeed; the error has to come
    // from opening with links refused.
    fs::create_symlink(copy, path);
    const auto linked = translation->GetTranslatedExecutable(EnglishEverything, 1);
    EXPECT_EQ(linked.ErrorText(), OpenFileByteSource(path, EFileLinks::Refuse).ErrorText());

    fs::remove(path);
    const auto removed = translation->GetTranslatedExecutable(EnglishEverything, 1);
    ASSERT_TRUE(removed.HasError());
    // The file layer's text is passed on unchanged, unlike the failed read above, which has a
    // message of its own.
    EXPECT_EQ(removed.ErrorText(), OpenFileByteSource(path).ErrorText());
}

// The list takes the entries that carry every bit of the variant, leaves out record 0 and the
// executable's record 22, and keeps the container's order. Each result is a range in the container
// file, not a copy of the data.
TEST(ItalianTranslationTest, TranslationFilesOfAVariant)
{
    FXptSpec container;
    // The unequal lengths 3, 5, 7 and so on give each entry an offset that cannot be mistaken for
    // another's. The last entry has no command bit at all and so matches no variant.
    container.Entries = {
        {0, XptEveryVariant, FBytes(3, 1), std::nullopt, std::nullopt},
        {40, XptEveryVariant, FBytes(5, 2), std::nullopt, std::nullopt},
        {22, XptEveryVariant, FBytes(7, 3), std::nullopt, std::nullopt},
        {41, XptJapaneseVoices | XptDisc1 | XptEnglishCommands, FBytes(9, 4), std::nullopt, std::nullopt},
        {42, Disc1English, FBytes(11, 5), std::nullopt, std::nullopt},
        {43, XptEveryVariant & ~XptDisc1, FBytes(13, 6), std::nullopt, std::nullopt},
        {40, Disc1English, FBytes(15, 7), std::nullopt, std::nullopt},
        {44, XptEnglishVoices | XptDisc1, FBytes(17, 8), std::nullopt, std::nullopt},
    };
    const FTempFolder folder;
    const fs::path path = folder.Write("patch.xpt", MakeXptBytes(container));
    const auto translation = ReadXptPatch(path);
    ASSERT_TRUE(translation);

    // The data follow the 8 entries, 144 bytes in.
    struct FExpected
    {
        std::int32_t Record;
        std::uint64_t Offset;
        std::uint64_t Length;
    };
    // 144 + 3 = 147 is the first file for record 40, 147 + 5 + 7 + 9 = 168 record 42, and 168 + 11
    // + 13 = 192 the second file for record 40. Both files of the same number are listed; the
    // duplicate is not resolved at this stage.
    const std::vector<FExpected> expected = {{40, 147, 5}, {42, 168, 11}, {40, 192, 15}};
    const std::vector<FModFile> files = translation->ListTranslationFiles(EnglishEverything, 1);
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(files[i].RecordNumber, expected[i].Record);
        EXPECT_EQ(files[i].FilePath, path);
        EXPECT_TRUE(files[i].ScriptsPath.empty());
        EXPECT_EQ(files[i].Offset, expected[i].Offset);
        EXPECT_EQ(files[i].Length, expected[i].Length);
        // No bytes are loaded, so whoever uses the entry must read Offset and Length from
        // FilePath, as done here.
        EXPECT_FALSE(files[i].Bytes);
        const auto bytes = ReadModFileRange(path, files[i].Offset, files[i].Length);
        ASSERT_TRUE(bytes) << bytes.ErrorText();
        // The three results come from entries 1, 4 and 6 of the container.
        EXPECT_EQ(*bytes, container.Entries[i == 0 ? 1 : (i == 1 ? 4 : 6)].Data);
    }

    // With Japanese voices the entry for 41 replaces those for 42 and the second 40, which carry
    // only the English voice bit.
    const std::vector<FModFile> japanese = translation->ListTranslationFiles({1, 1, 0, 0}, 1);
    ASSERT_EQ(japanese.size(), 2u);
    EXPECT_EQ(japanese[0].RecordNumber, 40);
    EXPECT_EQ(japanese[1].RecordNumber, 41);
    // Of the entries above only the general one for 40 and the one without the disc 1 bit serve
    // disc 2.
    const std::vector<FModFile> secondDisc = translation->ListTranslationFiles({1, 1, 1, 0}, 2);
    ASSERT_EQ(secondDisc.size(), 2u);
    EXPECT_EQ(secondDisc[0].RecordNumber, 40);
    EXPECT_EQ(secondDisc[1].RecordNumber, 43);
}

// Record 0 holds no file when its size is negative: the negated size is then the number of movie
// records that follow. The range runs from the lowest first sector to the highest end, the end not
// included, and is {0, 0} without movies.
TEST(ItalianTranslationTest, MovieSectorRanges)
{
    struct FCase
    {
        const char* Name;
        std::vector<FDiscFileRecord> Records;
        std::pair<std::uint32_t, std::uint32_t> Range;
    };
    const std::uint32_t movie = FDiscFileIndex::MovieSectorBytes;
    // With two movies the ends are 100 + 3 = 103 and 50 + 2 = 52, hence {50, 103}; the record at
    // 400 lies beyond the count. Sizes round down to whole sectors, so 100 bytes give the empty
    // range {30, 30}. Records of size 0 or less are skipped, or the start would drop from 90 to 3.
    // The lowest 32-bit value cannot be negated in 32 bits, so the count needs a wider type or a
    // clamp.
    const std::vector<FCase> cases = {
        {"no records", {}, {0, 0}},
        {"no movie count", {{0, 0}, {100, 3 * 2336}}, {0, 0}},
        {"a positive record 0", {{10, 5}, {100, 3 * 2336}}, {0, 0}},
        {"two movies", {{0, -2}, {100, 3 * movie}, {50, 2 * movie + 2335}, {400, 9 * movie}}, {50, 103}},
        {"empty movie records skipped", {{0, -3}, {7, 0}, {90, 4 * movie}, {3, -1}}, {90, 94}},
        {"a count past the last record", {{0, -50}, {20, movie}, {10, 5 * movie}}, {10, 21}},
        {"a movie shorter than a sector", {{0, -1}, {30, 100}}, {30, 30}},
        {"no movie with a size", {{0, -2}, {30, 0}, {40, -5}}, {0, 0}},
        {"the lowest count", {{0, -2147483647 - 1}, {30, movie}}, {30, 31}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FDiscFileIndex index;
        index.Records = c.Records;
        EXPECT_EQ(MovieSectorRange(index), c.Range);
    }
}

// --- Applying the translation to a disc ------------------------------------------------------------------

// A translated executable of the fixture's layout: a table of its own, which the disc's must replace, and a
// word that tells it from the disc's executable.
constexpr std::uint32_t TranslatedMarker = 0x7A7A7A7A;
FBytes TranslatedExecutable()
{
    FGameExecutableBuilder exe;
    // These records differ from the fixture disc's. If they reached the disc, files would be
    // looked up at the wrong sectors.
    exe.SetRecords({{500, 1234}, {501, 99}, {502, 7}});
    // The address lies outside the file table, so the marker survives when the table is replaced.
    exe.WriteU32(0x80030000, TranslatedMarker);
    return exe.Build();
}

// A release table that knows the disc as the release of that row (0 the USA disc 1, 2 its undubbed copy).
FDiscIdentityCatalogue ReleasesKnowing(const FGameDiscBuilder& builder, std::size_t row)
{
    FDiscIdentityCatalogue releases = FixtureReleases();
    // Releases are told apart by the SHA-1 of the boot executable. The digest must be taken after
    // the last change to the builder, since the executable contains the file table.
    releases.KnownReleases.at(row).Digest = Sha1ToHex(ComputeSha1(builder.BuildExecutable()));
    return releases;
}

FDiscCatalogues CataloguesOf(const FDiscIdentityCatalogue& releases)
{
    // Holds pointers, not copies, so the release table passed in has to outlive the result.
    return FDiscCatalogues{&releases, &BuiltInFileIndexCatalogue()};
}

FItalianTranslation WriteTranslation(const FTempFolder& folder, const FXptSpec& container)
{
    // ASSERT macros return without a value and cannot be used in a function that returns one.
    // EXPECT notes the failure, and the empty translation keeps the caller running without
    // touching an empty optional. Movie patches must already lie in the folder, as they are listed
    // by this read.
    const auto translation = ReadXptPatch(folder.Write("Mods/Italiano/patch.xpt", MakeXptBytes(container)));
    EXPECT_TRUE(translation);
    return translation ? *translation : FItalianTranslation{};
}

// Follows the settings through to the disc: the variant selects one of two files for record 1, and
// the disc then returns it whether it is read by record or by name.
TEST(ItalianTranslationTest, ReplacesTheIndexedFilesOfAUsaDisc)
{
    auto opened = OpenGameDisc(MakeGameDisc(UsaDisc1Exe, UsaOne));
    ASSERT_TRUE(opened) << opened.ErrorText();
    FIso9660& disc = opened->Disc;
    const FBytes translated(4321, 0x5E);
    FXptSpec container;
    // The entry for Japanese voices comes first with 100 bytes, so ignoring the variant bits would
    // give the wrong length at once.
    container.Entries = {
        {22, XptEveryVariant, TranslatedExecutable(), std::nullopt, std::nullopt},
        {1, XptJapaneseVoices | XptDisc1 | XptEnglishCommands, FBytes(100, 0x01), std::nullopt, std::nullopt},
        {1, Disc1English, translated, std::nullopt, std::nullopt},
        // Numbers no record of this disc: left out of the map.
        {40, XptEveryVariant, FBytes(10, 0x40), std::nullopt, std::nullopt},
    };
    const FTempFolder folder;
    FItalianTranslation translation = WriteTranslation(folder, container);

    const FOptionalError error =
        ApplyItalianTranslation(disc, 1, translation, EnglishEverything, FixtureCatalogues());
    ASSERT_FALSE(error) << error.ErrorText();

    // The disc keeps the map behind an interface, so the cast is needed to look inside. One
    // replacement is left: record 1, since record 40 does not exist on this disc.
    const auto map = std::dynamic_pointer_cast<const FModFileMap>(disc.GetModFiles());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetOptionBytes(), (FModFileMap::FOptionBytes{0, 0, 0}));
    EXPECT_EQ(map->GetReplacements().size(), 1u);

    const auto replaced = ReadIndexedFile(disc, opened->Index.Records[1]);
    ASSERT_TRUE(replaced) << replaced.ErrorText();
    EXPECT_EQ(*replaced, translated);
    // Record 1 is file 2 of directory 1: records count from 0 and file numbers from 1.
    const auto byName = disc.ReadFile(IndexedFilePath(1, 2));
    ASSERT_TRUE(byName) << byName.ErrorText();
    EXPECT_EQ(*byName, translated);
    // Record 0 is not in the translation and must still come from the disc.
    const auto kept = ReadIndexedFile(disc, opened->Index.Records[0]);
    ASSERT_TRUE(kept) << kept.ErrorText();
    EXPECT_EQ(*kept, FBytes(3000, 0x11));
}

// The fixture's USA disc 1 with a third file, and its boot executable also reached through record 22 as the
// real discs reach it, and a release table that knows it.
struct FUsaDiscWithExecutableRecord
{
    FGameDiscBuilder Builder = MakeGameDisc(UsaDisc1Exe, UsaOne);
    FDiscIdentityCatalogue Releases;

    FUsaDiscWithExecutableRecord()
    {
        Builder.AddIndexedFile(1, 3, FBytes(6000, 0x33));
        // The disc is opened once just to learn where the executable lies. Its start sector and
        // size then go into file 23 of directory 1, which is record 22. Changing a record does not
        // move the executable, as the table has a fixed size.
        auto probe = OpenGameDisc(Builder);
        EXPECT_TRUE(probe) << probe.ErrorText();
        if (probe)
            for (const FIsoEntry& entry : probe->Disc.GetEntries())
                if (entry.Path == UsaDisc1Exe)
                    Builder.SetIndexRecord(1, 23, {entry.StartSector, static_cast<std::int32_t>(entry.Size)});
        // Last, because setting the record changed the executable's bytes and with them its
        // digest.
        Releases = ReleasesKnowing(Builder, 0);
    }
};

// The translated executable brings a table that does not fit this disc. After the application the
// disc must deliver the translated code together with its own table, or each later lookup would
// use wrong sectors.
TEST(ItalianTranslationTest, TranslatedExecutableCarriesTheDiscsOwnTable)
{
    const FUsaDiscWithExecutableRecord fixture;
    auto opened = OpenGameDisc(fixture.Builder);
    ASSERT_TRUE(opened) << opened.ErrorText();
    // Records 0 to 22, so the executable's record is really in the index and can be replaced.
    ASSERT_EQ(opened->Index.Records.size(), 23u);
    FIso9660& disc = opened->Disc;
    const FBytes translatedFile(2500, 0x77);
    FXptSpec container;
    // The executable for disc 2 comes first and is no valid one, so picking it by record number
    // alone would fail.
    container.Entries = {
        {2, Disc1English, translatedFile, std::nullopt, std::nullopt},
        {22, XptEveryVariant & ~XptDisc1, FBytes(3000, 0xD2), std::nullopt, std::nullopt},
        {22, Disc1English, TranslatedExecutable(), std::nullopt, std::nullopt},
    };
    const FTempFolder folder;
    FItalianTranslation translation = WriteTranslation(folder, container);

    const FOptionalError error =
        ApplyItalianTranslation(disc, 1, translation, EnglishEverything, CataloguesOf(fixture.Releases));
    ASSERT_FALSE(error) << error.ErrorText();

    const auto exe = ReadBootExecutable(disc);
    ASSERT_TRUE(exe) << exe.ErrorText();
    // The translated executable, its table replaced by the disc's own and nothing else changed.
    FBytes expected = TranslatedExecutable();
    const FByteSpan table =
        opened->Executable.View(FDiscFileIndex::RecordsAddress, FDiscFileIndex::RecordsBytes);
    ASSERT_EQ(table.size(), FDiscFileIndex::RecordsBytes);
    // The header of a PS-X EXE is 2048 bytes long and the table starts 4 bytes into the text,
    // hence file offset 2052. Comparing the whole file afterwards shows that no byte outside the
    // table differs.
    std::copy(table.begin(), table.end(), expected.begin() + 2048 + 4);
    EXPECT_EQ(exe->Bytes, expected);
    EXPECT_EQ(LoadU32Le(exe->View(0x80030000, 4).data()), TranslatedMarker);

    const auto index = FDiscFileIndex::Build(*exe);
    ASSERT_TRUE(index) << index.ErrorText();
    EXPECT_EQ(index->Records, opened->Index.Records);

    const auto sectors = ReadIndexedFileSectors(disc, opened->Index.Records[2]);
    ASSERT_TRUE(sectors) << sectors.ErrorText();
    // The read by sectors may return more than the 2500 bytes, so only the front is compared.
    ASSERT_GE(sectors->size(), translatedFile.size());
    EXPECT_EQ(FBytes(sectors->begin(), sectors->begin() + static_cast<std::ptrdiff_t>(translatedFile.size())),
              translatedFile);
    const auto byName = disc.ReadFile(IndexedFilePath(1, 3));
    ASSERT_TRUE(byName) << byName.ErrorText();
    EXPECT_EQ(*byName, translatedFile);
}

// Only a disc recognised as the right release is translated. For others the call succeeds and does
// nothing, which is why neither an error nor a set of replacements may be there.
TEST(ItalianTranslationTest, OtherReleasesStayUntouched)
{
    // The undubbed disc has the same executable name as the USA disc 1 and is told from it by its
    // digest, entered here in row 2.
    const FGameDiscBuilder undubbed = MakeGameDisc(UsaDisc1Exe, 3);
    const FDiscIdentityCatalogue undubbedReleases = ReleasesKnowing(undubbed, 2);
    const FDiscIdentityCatalogue& fixtureReleases = FixtureReleases();
    struct FCase
    {
        const char* Name;
        FGameDiscBuilder Builder;
        const FDiscIdentityCatalogue* Releases;
    };
    const std::vector<FCase> cases = {
        {"undubbed", undubbed, &undubbedReleases},
        {"Japanese", MakeGameDisc(JpnDisc1Exe, JapanOne), &fixtureReleases},
        {"unidentified", MakeGameDisc(UsaDisc1Exe, 99), &fixtureReleases},
        {"the built-in table knows no disc", MakeGameDisc(UsaDisc1Exe, UsaOne),
         &BuiltInDiscIdentityCatalogue()},
    };
    // The container would serve any variant and replace record 1, so the untouched file below is
    // due to the release and not to a lack of matching entries.
    FXptSpec container;
    container.Entries = {
        {22, XptEveryVariant, TranslatedExecutable(), std::nullopt, std::nullopt},
        {1, XptEveryVariant, FBytes(100, 0x01), std::nullopt, std::nullopt},
    };
    const FTempFolder folder;
    FItalianTranslation translation = WriteTranslation(folder, container);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto opened = OpenGameDisc(c.Builder);
        ASSERT_TRUE(opened) << opened.ErrorText();
        const FOptionalError error =
            ApplyItalianTranslation(opened->Disc, 1, translation, {1, 1, 1, 1}, CataloguesOf(*c.Releases));
        EXPECT_FALSE(error) << error.ErrorText();
        EXPECT_FALSE(opened->Disc.GetModFiles());
        const auto kept = ReadIndexedFile(opened->Disc, opened->Index.Records[1]);
        ASSERT_TRUE(kept) << kept.ErrorText();
        // The fixture's own contents for record 1.
        EXPECT_EQ(*kept, FBytes(5000, 0x22));
    }
}

// An executable that is missing or unusable fails the whole application, and the disc must come
// out without replacements, not half translated.
TEST(ItalianTranslationTest, ApplicationErrors)
{
    FBytes truncated = TranslatedExecutable();
    // Keeps the header and 4096 bytes of text, fewer than are needed to hold the whole table.
    truncated.resize(2048 + 0x1000);
    FBytes movedText = TranslatedExecutable();
    // Offset 0x18 of the header holds the address at which the text is loaded. With this value the
    // table's first bytes would lie before the text, so a check of the end alone would miss it.
    StoreU32Le(movedText.data() + 0x18, 0x80010008); // the load address, behind the table's start
    struct FCase
    {
        const char* Name;
        std::vector<FXptEntrySpec> Entries;
        int Disc;
        const char* Error;
    };
    // 0x33 holds both voice and both command bits; with the disc 2 bit added only disc 1 is
    // absent. The 4000 zero bytes lack the magic of a PS-X EXE. The last three cases fail for
    // different reasons but share one message.
    const std::vector<FCase> cases = {
        {"no executable",
         {{1, XptEveryVariant, FBytes(9, 1), std::nullopt, std::nullopt}},
         1,
         "the Italian translation's patch has no executable for disc 1"},
        {"an executable of another disc",
         {{22, XptDisc2 | 0x33, TranslatedExecutable(), std::nullopt, std::nullopt}},
         1,
         "the Italian translation's patch has no executable for disc 1"},
        {"not a PS-X EXE",
         {{22, XptEveryVariant, FBytes(4000, 0), std::nullopt, std::nullopt}},
         1,
         "the Italian translation's executable for disc 1 holds no file index"},
        {"text ending before the table does",
         {{22, XptEveryVariant, truncated, std::nullopt, std::nullopt}},
         1,
         "the Italian translation's executable for disc 1 holds no file index"},
        {"text loaded behind the table's start",
         {{22, XptEveryVariant, movedText, std::nullopt, std::nullopt}},
         1,
         "the Italian translation's executable for disc 1 holds no file index"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto opened = OpenGameDisc(MakeGameDisc(UsaDisc1Exe, UsaOne));
        ASSERT_TRUE(opened) << opened.ErrorText();
        FXptSpec container;
        container.Entries = c.Entries;
        const FTempFolder folder;
        FItalianTranslation translation = WriteTranslation(folder, container);
        const FOptionalError error = ApplyItalianTranslation(opened->Disc, c.Disc, translation,
                                                             EnglishEverything, FixtureCatalogues());
        EXPECT_EQ(error.ErrorText(), c.Error);
        // Nothing may have been attached by the time the error is returned.
        EXPECT_FALSE(opened->Disc.GetModFiles());
    }
}

// A movie patch that is known but cannot be opened is an error, unlike one that does not exist.
// The executable is valid here so that the application gets as far as the patch.
TEST(ItalianTranslationTest, MoviePatchErrorIsReturned)
{
    auto opened = OpenGameDisc(MakeGameDisc(UsaDisc1Exe, UsaOne));
    ASSERT_TRUE(opened) << opened.ErrorText();
    FXptSpec container;
    container.Entries = {{22, XptEveryVariant, TranslatedExecutable(), std::nullopt, std::nullopt}};
    const FTempFolder folder;
    FItalianTranslation translation = WriteTranslation(folder, container);
    const fs::path gone = folder / "Mods/Italiano/gone.ppf";
    // Set by hand, since the container's folder holds no such file. The last setting, 1, asks for
    // this slot.
    translation.MoviePatchPaths[MoviePatchSlot(1, false)] = gone;
    const FOptionalError error =
        ApplyItalianTranslation(opened->Disc, 1, translation, {1, 0, 0, 1}, FixtureCatalogues());
    ASSERT_TRUE(error);
    EXPECT_EQ(error.ErrorText(), ReadPpfPatch(gone).ErrorText());
    // The files were fine, yet they are not attached: the patch has to be opened before the disc
    // is changed.
    EXPECT_FALSE(opened->Disc.GetModFiles());
}

// A raw-sector USA disc 1 whose first index record counts two movies, and a file of directory 26. The
// movies come last on the disc: one sector more is added behind them, so that the sector after them exists.
struct FMovieDisc
{
    FGameDiscBuilder Builder{UsaDisc1Exe};
    FDiscIdentityCatalogue Releases;
    FBytes Image;

    FMovieDisc()
    {
        Builder.AddMovie(4);
        Builder.AddMovie(3, 100);
        Builder.AddIndexedFile(26, 1, FBytes(3000, 0x26));
        // Taken before the raw image is built and after the last file is added, so that the digest
        // matches the image's executable.
        Releases = ReleasesKnowing(Builder, 0);
        Image = Builder.BuildRawSectors();
        // 2352 bytes are one raw sector. Without it the end of the movie range would lie past the
        // image and the check behind the movies could not read anything.
        Image.resize(Image.size() + 2352, 0x5C);
    }
};

// Of a patch's records only those inside the movie sectors may take effect. The patch here also
// writes to sector 0 and to both neighbours of the range, and these writes must not show.
TEST(ItalianTranslationTest, MoviePatchAppliesToTheMovieSectors)
{
    const FMovieDisc fixture;
    const auto probe = OpenMemoryDisc(fixture.Image, CdRawSectorBytes);
    ASSERT_TRUE(probe) << probe.ErrorText();
    const auto probeExe = ReadBootExecutable(*probe);
    ASSERT_TRUE(probeExe) << probeExe.ErrorText();
    const auto index = FDiscFileIndex::Build(*probeExe);
    ASSERT_TRUE(index) << index.ErrorText();
    const auto firstMovie = FindDiscMovie(*index, 0);
    const auto secondMovie = FindDiscMovie(*index, 1);
    ASSERT_TRUE(firstMovie && secondMovie);
    // The movies' order on the disc is not assumed; the range is worked out from both and then
    // compared with MovieSectorRange.
    const std::uint32_t first = std::min(firstMovie->first, secondMovie->first);
    const std::uint32_t end =
        std::max(firstMovie->first + firstMovie->second, secondMovie->first + secondMovie->second);
    ASSERT_EQ(MovieSectorRange(*index), std::make_pair(first, end));
    // Keeps the movies clear of the first sectors, so that the sector before them exists and the
    // block check below lies outside them.
    ASSERT_GT(first, 17u);
    ASSERT_LT(end, fixture.Image.size() / 2352);
    // The sectors right before and right after the movies, which the patch also touches.
    const std::size_t before = std::size_t{first - 1} * 2352 + 30;
    const std::size_t after = std::size_t{end} * 2352 + 30;
    // If the image already held the patch's values there, an unwanted write would go unnoticed.
    ASSERT_NE(fixture.Image[before], 0x99);
    ASSERT_NE(fixture.Image[after], 0x98);

    // The 1024 bytes of a PPF block check, taken from the image: 37664 = 16 * 2352 + 32, so they
    // lie within sector 16.
    const FBytes matching(fixture.Image.begin() + 37664, fixture.Image.begin() + 37664 + 1024);
    struct FCase
    {
        const char* Name;
        std::optional<FBytes> BlockCheck;
        std::uint8_t Movies;
        bool Patched;
    };
    // A block check that does not match keeps the patch from being applied but is no error, and
    // the translated files are still attached. A patch without a block check is applied unchecked.
    const std::vector<FCase> cases = {
        {"a matching block check", matching, 1, true},
        {"no block check", std::nullopt, 1, true},
        {"another disc's block check", FBytes(1024, 0x5A), 1, false},
        {"original movies", matching, 0, false},
        {"Japanese sound, no such patch", matching, 2, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPpfPatchSpec ppf;
        ppf.BlockCheck = c.BlockCheck;
        // Offsets count bytes in the raw image, 2352 to a sector. The two records inside the range
        // sit in its first and its last sector, which catches a range that is one sector short at
        // either end.
        ppf.Records = {
            {50, {0x77}, {}},                                      // sector 0, before the movies
            {before, {0x99}, {}},                                  // the sector before the first movie one
            {std::uint64_t{first} * 2352 + 100, {0xAB, 0xCD}, {}}, // the first movie sector
            {std::uint64_t{end - 1} * 2352 + 24, {0xEE}, {}},      // the last one
            {after, {0x98}, {}},                                   // the sector after the last one
        };
        const FTempFolder folder;
        FXptSpec container;
        container.Entries = {{22, XptEveryVariant, TranslatedExecutable(), std::nullopt, std::nullopt}};
        // Must be written before the container is read below, because that read lists the patches
        // in the folder.
        folder.Write("Mods/Italiano/movies.ppf", MakeTranslationMoviePatch(1, false, ppf));
        FItalianTranslation translation = WriteTranslation(folder, container);
        ASSERT_TRUE(translation.MoviePatchPaths[0]);

        auto disc = OpenMemoryDisc(fixture.Image, CdRawSectorBytes);
        ASSERT_TRUE(disc) << disc.ErrorText();
        const FOptionalError error = ApplyItalianTranslation(*disc, 1, translation, {1, 0, 0, c.Movies},
                                                             CataloguesOf(fixture.Releases));
        ASSERT_FALSE(error) << error.ErrorText();
        EXPECT_TRUE(disc->GetModFiles());

        const auto read = [&](std::uint32_t sector, std::size_t at)
        {
            // Raw sectors show the patch without any file lookup in between. The lambda returns a
            // value and so cannot use ASSERT; it falls back to 0 after noting the failure.
            const auto bytes = disc->ReadStoredSector(sector);
            EXPECT_TRUE(bytes) << bytes.ErrorText();
            return bytes ? (*bytes)[at] : std::uint8_t{0};
        };
        // The byte of the untouched image at the same place, as the reference for everything that
        // must stay.
        const auto stored = [&](std::uint32_t sector, std::size_t at)
        { return fixture.Image[std::size_t{sector} * 2352 + at]; };
        EXPECT_EQ(read(0, 50), stored(0, 50));
        EXPECT_EQ(read(first, 100), c.Patched ? 0xAB : stored(first, 100));
        EXPECT_EQ(read(first, 101), c.Patched ? 0xCD : stored(first, 101));
        EXPECT_EQ(read(end - 1, 24), c.Patched ? 0xEE : stored(end - 1, 24));
        EXPECT_EQ(read(first - 1, 30), stored(first - 1, 30));
        EXPECT_EQ(read(end, 30), stored(end, 30));
        // The patch is opened whenever setting 1 asks for it, even if its block check then keeps
        // it off the disc. With 0 or 2 it stays closed.
        EXPECT_EQ(translation.MoviePatches[0] != nullptr, c.Movies == 1);
    }
}

} // namespace
} // namespace Varnoth
