/*
 * Checks when FExternalAssets answers from files in a disc's asset folder and when it leaves the
 * read to the disc. The fixture builds one such object over a temporary folder; tests add or
 * remove files there, flip SetInUse and then call ReadFile for records or ReadSectors for movies.
 * A read ends in one of three ways: an error, replacement data, or a success that says to use the
 * disc (no value, or false). Record files are looked up again at each read, while an opened or
 * missing movie is remembered until the switch changes, so the order of writing, reading and
 * switching matters in the movie tests.
 */
#include "core/assets/ExternalAssets.h"

#include "core/base/Path.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Test::FTempFolder;

// The movie covers sectors 1000 to 1002; 999 and 1003 already belong to the disc.
constexpr std::uint32_t MovieStart = 1000;
constexpr std::uint32_t MovieSectors = 3;
// Being 64 bits wide, it makes the offsets and sizes multiplied by it 64-bit too.
constexpr std::uint64_t RawSector = 2352;

using Varnoth::Test::PatternBytes;

// The start sector and the declared size together are what ReadFile matches a record on. The
// stored size is a separate figure: 10,000 declared bytes fill five sectors of 2,048, hence 10,240
// stored.
FDiscAssetEntry Entry(std::uint32_t start, std::int32_t declared, const char* path, std::uint64_t stored,
                      bool movie = false)
{
    FDiscAssetEntry entry;
    entry.StartSector = start;
    entry.DeclaredBytes = declared;
    entry.RelativePath = path;
    entry.StoredBytes = stored;
    entry.Movie = movie;
    return entry;
}

// A disc's asset folder: three records, two of them starting at the same sector, and one movie of three
// raw sectors.
class ExternalAssetsTest : public ::testing::Test
{
  protected:
    // Links in the temporary folder's own path are resolved before Root is formed, so the root
    // handed to the assets has none that come from there.
    ExternalAssetsTest()
        : Root(fs::weakly_canonical(Temp.Path()) / "usa.disc1"),
          Movie(Entry(MovieStart, 2336 * MovieSectors, "movies/00.str", RawSector * MovieSectors, true))
    {
        // Two records share sector 100, so the start alone cannot tell them apart. The movie
        // stands both in this list and in the map below, where its start sector is the key.
        std::vector<FDiscAssetEntry> entries = {
            Entry(100, 10000, "files/01/0001.bin", 10240),
            Entry(100, 500, "files/01/0002.bin", 2048),
            Entry(200, 4096, "records/000005.bin", 4096),
            Movie,
        };
        std::map<std::uint32_t, FDiscAssetEntry> movies = {{MovieStart, Movie}};
        Assets = std::make_shared<FExternalAssets>(Root, std::move(entries), std::move(movies));
        // The folder exists but is empty when a test begins. The tests with links rely on it,
        // since a link can be made only in a folder that is there.
        fs::create_directories(Root);
    }

    // Takes a path inside the disc's asset folder and returns the full path, which the tests
    // compare with the one named in error messages. Writing the same path again replaces the
    // content.
    fs::path Write(const std::string& relative, const FBytes& bytes) const
    {
        return Temp.Write("usa.disc1/" + relative, bytes);
    }

    // Reads one raw sector through the assets; the span starts filled with 0xEE to show what was written.
    TResult<bool> ReadRawSector(std::uint32_t sector, FBytes& span) const
    {
        span.assign(RawSector, 0xEE);
        return Assets->ReadSectors(sector, span);
    }

    // Must stay ahead of Root: members are initialised in the order of declaration, and Root is
    // formed from Temp.Path(). Destruction runs the other way, so Assets and any movie it holds
    // open go before the folder does.
    FTempFolder Temp;
    fs::path Root;
    // Declares 7,008 bytes (3 x 2,336), while its file takes 7,056 (3 x 2,352). The tests write
    // files of the second size.
    FDiscAssetEntry Movie;
    std::shared_ptr<FExternalAssets> Assets;
};

FDiscFileRecord Record(std::uint32_t start, std::int32_t size)
{
    return FDiscFileRecord{start, size};
}

// Stand-ins for the text area's font sheet and overrides: pointers that are compared, never used.
template <class T> std::shared_ptr<const T> OpaquePointer(const std::shared_ptr<int>& owner)
{
    // The aliasing constructor shares ownership with the int while pointing at another type.
    // Releasing the last such pointer therefore frees the int, which lets a test watch the owner's
    // lifetime.
    return std::shared_ptr<const T>(owner, reinterpret_cast<const T*>(owner.get()));
}

// --- Not in use ----------------------------------------------------------------------------------------

TEST_F(ExternalAssetsTest, NotInUseChangesNothingAndHidesTheFontAndText)
{
    // Both files are present and of valid size, so it is the switch, and not a missing file, that
    // leaves the reads to the disc.
    Write("files/01/0001.bin", PatternBytes(2048, 1));
    Write("movies/00.str", PatternBytes(RawSector * MovieSectors, 2));
    const auto owner = std::make_shared<int>(0);
    Assets->SetFontSheet(OpaquePointer<FMesFontSheet>(owner));
    Assets->SetMessageOverrides(OpaquePointer<FMessageOverrides>(owner));

    EXPECT_FALSE(Assets->IsInUse());
    const TResult<std::optional<FBytes>> file = Assets->ReadFile(Record(100, 10000));
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    EXPECT_FALSE(file.Value().has_value());

    FBytes span;
    const TResult<bool> sector = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(sector.HasValue()) << sector.ErrorText();
    EXPECT_FALSE(sector.Value());
    // A false result also promises that the span was left alone; a partial write would show as
    // bytes other than 0xEE.
    EXPECT_EQ(span, FBytes(RawSector, 0xEE));

    EXPECT_EQ(Assets->GetFontSheet(), nullptr);
    EXPECT_EQ(Assets->GetMessageOverrides(), nullptr);
    const TResult<std::optional<FBytes>> music = Assets->FindMusic(0x1234);
    ASSERT_TRUE(music.HasValue());
    EXPECT_FALSE(music.Value().has_value());
}

TEST_F(ExternalAssetsTest, GettersFollowTheSwitchAndTakeOverThePointers)
{
    // Watches the first owner without keeping it alive. Once the block below ends, the assets hold
    // the last strong reference to it.
    std::weak_ptr<int> firstWatch;
    {
        const auto firstOwner = std::make_shared<int>(1);
        firstWatch = firstOwner;
        Assets->SetFontSheet(OpaquePointer<FMesFontSheet>(firstOwner));
    }
    const auto textOwner = std::make_shared<int>(2);
    const std::shared_ptr<const FMessageOverrides> text = OpaquePointer<FMessageOverrides>(textOwner);
    Assets->SetMessageOverrides(text);
    Assets->SetInUse(true);
    // Locking the watch gives back the int's address, which the aliased pointer must equal;
    // nothing is read through it.
    EXPECT_EQ(Assets->GetFontSheet().get(), reinterpret_cast<const FMesFontSheet*>(firstWatch.lock().get()));
    EXPECT_EQ(Assets->GetMessageOverrides(), text);

    // A new sheet takes the place of the old one, which is released.
    const auto secondOwner = std::make_shared<int>(3);
    const std::shared_ptr<const FMesFontSheet> second = OpaquePointer<FMesFontSheet>(secondOwner);
    EXPECT_FALSE(firstWatch.expired());
    Assets->SetFontSheet(second);
    EXPECT_TRUE(firstWatch.expired());
    EXPECT_EQ(Assets->GetFontSheet(), second);

    // Switching off hides them without dropping them.
    Assets->SetInUse(false);
    EXPECT_EQ(Assets->GetFontSheet(), nullptr);
    EXPECT_EQ(Assets->GetMessageOverrides(), nullptr);
    Assets->SetInUse(true);
    EXPECT_EQ(Assets->GetFontSheet(), second);
    EXPECT_EQ(Assets->GetMessageOverrides(), text);

    // No music list is ever attached here, so no song has a replacement.
    const TResult<std::optional<FBytes>> music = Assets->FindMusic(7);
    ASSERT_TRUE(music.HasValue());
    EXPECT_FALSE(music.Value().has_value());
}

// --- Record files --------------------------------------------------------------------------------------

TEST_F(ExternalAssetsTest, RecordFileReplacesTheRecordWhateverItsDeclaredSize)
{
    Assets->SetInUse(true);
    // One sector for a record of 10,000 declared bytes: the size need not match the entry's stored bytes.
    const FBytes content = PatternBytes(2048, 3);
    Write("files/01/0001.bin", content);
    const TResult<std::optional<FBytes>> file = Assets->ReadFile(Record(100, 10000));
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    ASSERT_TRUE(file.Value().has_value());
    EXPECT_EQ(*file.Value(), content);
}

TEST_F(ExternalAssetsTest, RecordsAreMatchedByStartSectorAndDeclaredSize)
{
    Assets->SetInUse(true);
    const FBytes first = PatternBytes(4096, 4);
    const FBytes second = PatternBytes(2048, 5);
    Write("files/01/0001.bin", first);
    Write("files/01/0002.bin", second);
    Write("records/000005.bin", PatternBytes(4096, 6));

    struct FCase
    {
        FDiscFileRecord Record;
        std::optional<FBytes> Expected;
    };
    // Both halves of the key have to match. The first two cases differ in size alone, the third
    // has a known start with an unknown size, and the fourth a known size with an unknown start.
    const std::vector<FCase> cases = {
        {Record(100, 10000), first},        {Record(100, 500), second},
        {Record(100, 501), std::nullopt}, // same sector, size not among the entries
        {Record(101, 10000), std::nullopt}, {Record(0, 0), std::nullopt},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE("record at " + std::to_string(test.Record.StartSector) + " of " +
                     std::to_string(test.Record.Size));
        const TResult<std::optional<FBytes>> file = Assets->ReadFile(test.Record);
        ASSERT_TRUE(file.HasValue()) << file.ErrorText();
        // Compares optionals, so one check covers both the bytes of a match and the absence of a
        // value for a mismatch.
        EXPECT_EQ(file.Value(), test.Expected);
    }
}

TEST_F(ExternalAssetsTest, RecordFilesOfInvalidSizeAreErrors)
{
    Assets->SetInUse(true);
    // A valid size is a whole number of 2,048-byte sectors and not zero. The values sit at the
    // edges: 2047 is one byte short of a sector, 2049 one byte over, and 0 is refused although it
    // divides evenly.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2047}, std::size_t{2049}})
    {
        SCOPED_TRACE("size " + std::to_string(size));
        const fs::path path = Write("files/01/0001.bin", FBytes(size, 0x11));
        const TResult<std::optional<FBytes>> file = Assets->ReadFile(Record(100, 10000));
        ASSERT_TRUE(file.HasError());
        EXPECT_EQ(file.Error().What(), "external asset has an invalid size: " + PathToText(path));
    }
}

TEST_F(ExternalAssetsTest, RecordFileAbove512MiBIsRefusedBeforeItIsRead)
{
    Assets->SetInUse(true);
    // The file has to exist before it can be resized. Adding 2,048 to a limit of 512 MiB still
    // gives whole sectors, so the refusal comes from the limit and not from a remainder.
    const fs::path path = Write("files/01/0001.bin", {});
    // A sparse file: its size is checked before anything is allocated or read.
    fs::resize_file(path, FExternalAssets::MaxFileBytes + 2048);
    const TResult<std::optional<FBytes>> file = Assets->ReadFile(Record(100, 10000));
    ASSERT_TRUE(file.HasError());
    EXPECT_EQ(file.Error().What(), "external asset has an invalid size: " + PathToText(path));
}

TEST_F(ExternalAssetsTest, MissingFilesAndFoldersLeaveTheDiscInUse)
{
    // Three degrees of absence follow, and each must give a success without a value, never an
    // error, so that the caller goes on to the disc.
    Assets->SetInUse(true);
    // The file is absent.
    TResult<std::optional<FBytes>> file = Assets->ReadFile(Record(200, 4096));
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    EXPECT_FALSE(file.Value().has_value());

    // The whole asset folder is absent.
    fs::remove_all(Root);
    file = Assets->ReadFile(Record(200, 4096));
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    EXPECT_FALSE(file.Value().has_value());

    // The asset folder is a file.
    Temp.WriteText("usa.disc1", "not a folder");
    // With a plain file where the folder should be, the system may report "not a directory"
    // instead of "not found"; this has to count as absent as well.
    file = Assets->ReadFile(Record(200, 4096));
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    EXPECT_FALSE(file.Value().has_value());
}

TEST_F(ExternalAssetsTest, RecordFilesAreLookedUpAtEveryRead)
{
    Assets->SetInUse(true);
    TResult<std::optional<FBytes>> file = Assets->ReadFile(Record(200, 4096));
    ASSERT_TRUE(file.HasValue());
    EXPECT_FALSE(file.Value().has_value());

    const FBytes content = PatternBytes(4096, 7);
    const fs::path path = Write("records/000005.bin", content);
    file = Assets->ReadFile(Record(200, 4096));
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    EXPECT_EQ(file.Value(), content);

    // Removing the file brings the disc back at the next read, so neither a hit nor a miss is
    // remembered for records.
    fs::remove(path);
    file = Assets->ReadFile(Record(200, 4096));
    ASSERT_TRUE(file.HasValue()) << file.ErrorText();
    EXPECT_FALSE(file.Value().has_value());
}

TEST_F(ExternalAssetsTest, LinkedFolderInsideTheAssetFolderFailsEveryRecordRead)
{
    Assets->SetInUse(true);
    // The files behind the link exist and have valid sizes, so the error can come only from the
    // link. Its message names the linked folder and not the record file below it.
    Temp.Write("elsewhere/01/0001.bin", PatternBytes(2048, 8));
    Temp.Write("elsewhere/01/0002.bin", PatternBytes(2048, 9));
    fs::create_directory_symlink(fs::weakly_canonical(Temp.Path()) / "elsewhere", Root / "files");
    for (const FDiscFileRecord& record : {Record(100, 10000), Record(100, 500)})
    {
        const TResult<std::optional<FBytes>> file = Assets->ReadFile(record);
        ASSERT_TRUE(file.HasError());
        EXPECT_EQ(file.Error().What(),
                  "asset paths cannot contain symbolic links: " + PathToText(Root / "files"));
    }
    // A record elsewhere in the folder is still read.
    Write("records/000005.bin", PatternBytes(4096, 10));
    const TResult<std::optional<FBytes>> other = Assets->ReadFile(Record(200, 4096));
    ASSERT_TRUE(other.HasValue()) << other.ErrorText();
    EXPECT_TRUE(other.Value().has_value());
}

TEST_F(ExternalAssetsTest, FolderInPlaceOfARecordFileIsAnError)
{
    Assets->SetInUse(true);
    // Something that is present but is not a file differs from an absent file: it must fail the
    // read and not fall back to the disc.
    fs::create_directories(Root / "files" / "01" / "0001.bin");
    const TResult<std::optional<FBytes>> file = Assets->ReadFile(Record(100, 10000));
    EXPECT_TRUE(file.HasError());
}

// --- Movie files ---------------------------------------------------------------------------------------

TEST_F(ExternalAssetsTest, MovieSectorsAreReadFromTheReplacement)
{
    Assets->SetInUse(true);
    const FBytes content = PatternBytes(RawSector * MovieSectors, 11);
    Write("movies/00.str", content);
    for (std::uint32_t i = 0; i < MovieSectors; ++i)
    {
        SCOPED_TRACE("sector " + std::to_string(MovieStart + i));
        FBytes span;
        const TResult<bool> read = ReadRawSector(MovieStart + i, span);
        ASSERT_TRUE(read.HasValue()) << read.ErrorText();
        EXPECT_TRUE(read.Value());
        // Each sector is a slice of the file counted from the movie's start: sector 1001 has index
        // 1 and takes bytes 2352 to 4703.
        EXPECT_EQ(span, FBytes(content.begin() + i * RawSector, content.begin() + (i + 1) * RawSector));
    }
}

TEST_F(ExternalAssetsTest, SectorsOutsideTheMovieAreReadFromTheDisc)
{
    Assets->SetInUse(true);
    Write("movies/00.str", PatternBytes(RawSector * MovieSectors, 12));
    // Sectors 999 and 1003 test both edges of the range. Sector 0 lies below the start, where an
    // unsigned subtraction would wrap to a huge number, and the last value is the largest a sector
    // number can hold.
    for (const std::uint32_t sector : {0u, MovieStart - 1, MovieStart + MovieSectors, MovieStart + 100,
                                       std::numeric_limits<std::uint32_t>::max()})
    {
        SCOPED_TRACE("sector " + std::to_string(sector));
        FBytes span;
        const TResult<bool> read = ReadRawSector(sector, span);
        ASSERT_TRUE(read.HasValue()) << read.ErrorText();
        EXPECT_FALSE(read.Value());
        EXPECT_EQ(span, FBytes(RawSector, 0xEE));
    }
    // An empty span belongs to no movie.
    FBytes empty;
    // The start sector is inside the movie, yet with no bytes asked for the answer is still false
    // and not an error.
    const TResult<bool> read = Assets->ReadSectors(MovieStart, empty);
    ASSERT_TRUE(read.HasValue());
    EXPECT_FALSE(read.Value());
}

TEST_F(ExternalAssetsTest, SectorOffsetIsFormedIn64Bits)
{
    // A movie at sector 0: sector 2^31 lies 2,352 x 2^31 bytes in, which wraps to 0 in 32 bits and would
    // read the movie's first sector.
    const FDiscAssetEntry movie = Entry(0, 2336, "movies/00.str", RawSector, true);
    // A second object is needed because the fixture's movie starts at sector 1000, and the wrap to
    // offset 0 needs one that starts at 0.
    const auto assets = std::make_shared<FExternalAssets>(
        Root, std::vector<FDiscAssetEntry>{movie}, std::map<std::uint32_t, FDiscAssetEntry>{{0, movie}});
    assets->SetInUse(true);
    Write("movies/00.str", PatternBytes(RawSector, 13));
    FBytes span(RawSector, 0xEE);
    TResult<bool> read = assets->ReadSectors(0x80000000u, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_FALSE(read.Value());
    // Succeeds on the same object, which shows that the false above came from the range check and
    // not from a file that could not be found.
    read = assets->ReadSectors(0, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_TRUE(read.Value());
}

TEST_F(ExternalAssetsTest, MovieFileOfTheWrongSizeFailsAtEveryRead)
{
    Assets->SetInUse(true);
    // Two sectors make 4,704 bytes where 7,056 are expected.
    Write("movies/00.str", PatternBytes(RawSector * (MovieSectors - 1), 14)); // one sector short
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        FBytes span;
        // The sector asked for is present in the short file. The read fails all the same, because
        // the size of the whole file is checked and not just the part wanted.
        const TResult<bool> read = ReadRawSector(MovieStart, span);
        ASSERT_TRUE(read.HasError());
        EXPECT_EQ(read.Error().What(), "movie replacement has an invalid sector count: movies/00.str");
    }
    // Errors are not remembered: a corrected file is used at the next read.
    Write("movies/00.str", PatternBytes(RawSector * MovieSectors, 15));
    FBytes span;
    const TResult<bool> read = ReadRawSector(MovieStart + 1, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_TRUE(read.Value());
}

TEST_F(ExternalAssetsTest, MissingMovieIsRememberedUntilTheSwitchChanges)
{
    Assets->SetInUse(true);
    FBytes span;
    // This first read looks for the file and stores the miss. It has to come before the file is
    // written, or there would be nothing to remember.
    TResult<bool> read = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_FALSE(read.Value());

    // Added later, the file is not looked for again...
    const FBytes content = PatternBytes(RawSector * MovieSectors, 16);
    Write("movies/00.str", content);
    read = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(read.HasValue());
    EXPECT_FALSE(read.Value());
    // ...and setting the same flag again changes nothing...
    Assets->SetInUse(true);
    read = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(read.HasValue());
    EXPECT_FALSE(read.Value());

    // ...until the assets are switched off and on.
    Assets->SetInUse(false);
    // The flag has to really change for the stored miss to be dropped; the next read then looks
    // for the file again.
    Assets->SetInUse(true);
    read = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_TRUE(read.Value());
    EXPECT_EQ(span, FBytes(content.begin(), content.begin() + RawSector));
}

TEST_F(ExternalAssetsTest, MissingAssetFolderIsRememberedAsNoMovie)
{
    // The folder has to go before the first read. Write creates it again later, yet the stored
    // miss still holds, as it does when just the file is absent.
    fs::remove_all(Root);
    Assets->SetInUse(true);
    FBytes span;
    TResult<bool> read = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_FALSE(read.Value());
    Write("movies/00.str", PatternBytes(RawSector * MovieSectors, 17));
    read = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(read.HasValue());
    EXPECT_FALSE(read.Value());
}

TEST_F(ExternalAssetsTest, OpenedMovieStaysInUseAfterItsFileIsDeleted)
{
    Assets->SetInUse(true);
    const FBytes content = PatternBytes(RawSector * MovieSectors, 18);
    const fs::path path = Write("movies/00.str", content);
    FBytes span;
    // This read opens the movie. Without it the deletion below would come first and the later
    // reads would find no file.
    ASSERT_TRUE(ReadRawSector(MovieStart, span).HasValue());
    fs::remove(path);

    TResult<bool> read = ReadRawSector(MovieStart + 2, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_TRUE(read.Value());
    // The last sector runs from byte 4,704 to the end at 7,056, and comes from the file that is
    // already open.
    EXPECT_EQ(span, FBytes(content.begin() + 2 * RawSector, content.end()));

    // Switching off lets go of the opened movie, so the next read looks in the folder, finds
    // nothing and leaves the sector to the disc.
    Assets->SetInUse(false);
    Assets->SetInUse(true);
    read = ReadRawSector(MovieStart + 2, span);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_FALSE(read.Value());
}

TEST_F(ExternalAssetsTest, LinkedMoviesFolderIsAnError)
{
    Assets->SetInUse(true);
    // The linked file has the right size, so the link alone is at fault. It is reported as an
    // error and not taken for a missing movie.
    Temp.Write("elsewhere/00.str", PatternBytes(RawSector * MovieSectors, 19));
    fs::create_directory_symlink(fs::weakly_canonical(Temp.Path()) / "elsewhere", Root / "movies");
    FBytes span;
    const TResult<bool> read = ReadRawSector(MovieStart, span);
    ASSERT_TRUE(read.HasError());
    EXPECT_EQ(read.Error().What(),
              "asset paths cannot contain symbolic links: " + PathToText(Root / "movies"));
}

TEST_F(ExternalAssetsTest, MovieReadsMeetTheSwitchOnAnotherThread)
{
    const FBytes content = PatternBytes(RawSector * MovieSectors, 20);
    Write("movies/00.str", content);
    Assets->SetInUse(true);

    // The readers count bad results here in place of asserting on their own threads; the total is
    // checked once they have all been joined.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back(
            [&, t]
            {
                FBytes span(RawSector);
                for (int i = 0; i < 400 && !stop; ++i)
                {
                    // The thread number shifts the sequence, so at the same step the three threads
                    // ask for different sectors: at step 0 they read 1000, 1001 and 1002.
                    const std::uint32_t index = static_cast<std::uint32_t>((i + t) % MovieSectors);
                    const TResult<bool> read = Assets->ReadSectors(MovieStart + index, span);
                    // Either the disc is to be read, or the span holds exactly the replacement's sector.
                    if (read.HasError() || (read.Value() && !std::equal(span.begin(), span.end(),
                                                                        content.begin() + index * RawSector)))
                        ++wrong;
                }
            });
    }
    // Even steps switch on and odd ones off. Step 0 repeats the current state, and the last step,
    // 199, leaves the assets off.
    for (int i = 0; i < 200; ++i)
        Assets->SetInUse(i % 2 == 0);
    // Ends the readers early if they are still running. They use these locals by reference, so
    // each must be joined before the test returns.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace Varnoth
