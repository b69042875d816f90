/*
 * Checks how a disc's file index becomes a folder of asset files. OpenExternalAssets turns the
 * index into a manifest text and a list of entries without writing anything;
 * FDiscAssetDump::Create then takes those assets, and repeated calls of Step copy the sectors out,
 * each file under a ".partial" name until it is whole. The tests run this path over a small
 * hand-made index and over built game discs, with sectors of 2048 and 2352 bytes, and compare the
 * files with bytes taken directly from the image. Others cover manifests of another layout,
 * budgets, cancelling, files already in place and symbolic links.
 */
#include "core/assets/DiscAssetFolder.h"

#include "core/assets/ModFileMap.h"

#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;
namespace fs = std::filesystem;

// Expected wherever a manifest is compared: on opening, checking, writing and creating a dump.
constexpr const char* DifferentLayout =
    "asset manifest belongs to a different disc layout; choose a fresh asset folder";

std::string ReadText(const fs::path& path)
{
    const FBytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every name below the folder, relative and "/"-separated, links not followed.
std::vector<std::string> ListFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that does not exist gives an empty list; the iterator below would throw on it.
    if (!fs::exists(fs::symlink_status(folder, error)))
        return names;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        names.push_back(fs::relative(it->path(), folder).generic_string());
    // The order in which a directory is walked is unspecified, so the names are sorted to be
    // compared with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

// --- A hand-made index over a small image ---------------------------------------------------------------

// Seven records: one that no directory places, a file of size -1, the movie count of directory 25, one
// movie of two sectors, a 3,000-byte file, a file of size 0 and a whole sector.
FDiscFileIndex SmallIndex()
{
    // A directory start holds the number of its first record plus one: directory 3 begins at
    // record 1 and directory 25 at record 2. Record 4 is therefore file 4 - 2 + 1 = 3 of directory
    // 25, and record 0 lies before both.
    FDiscFileIndex index;
    index.Records = {{5, 1}, {6, -1}, {0, -1}, {10, 2336 * 2}, {12, 3000}, {14, 0}, {3, 2048}};
    index.DirectoryStarts[3] = 2;
    index.DirectoryStarts[25] = 3;
    return index;
}

// Twenty sectors of pattern bytes, the count that the manifest gives as image-sectors.
FIso9660 SmallDisc(std::uint32_t sectorSize)
{
    return FIso9660(std::make_shared<FMemoryByteSource>(PatternBytes(std::size_t{20} * sectorSize, 7)),
                    sectorSize, 0);
}

// The lines after the digest line. Files are stored as whole sectors of 2048 bytes of user data in
// both forms, so 3000 declared bytes become 4096. A movie keeps its sectors as they are stored, so
// its two take 4704 or 4096 bytes, whatever its declared 4672. Records of size 0 or -1 keep their
// line, with no stored bytes and "-" as the path.
std::string SmallManifestBody(std::uint32_t sectorBytes)
{
    const std::string movieBytes = sectorBytes == 2352 ? "4704" : "4096";
    return "varnoth-assets\t1\n"
           "source\tusa.disc1\n"
           "sector-bytes\t" +
           std::to_string(sectorBytes) +
           "\n"
           "image-sectors\t20\n"
           "record\tlba\tdeclared-bytes\tstored-bytes\tpath\n"
           "0\t5\t1\t2048\trecords/000000.bin\n"
           "1\t6\t-1\t0\t-\n"
           "2\t0\t-1\t0\t-\n"
           "3\t10\t4672\t" +
           movieBytes +
           "\tmovies/00.str\n"
           "4\t12\t3000\t4096\tfiles/25/0003.bin\n"
           "5\t14\t0\t0\t-\n"
           "6\t3\t2048\t2048\tfiles/25/0005.bin\n";
}

// A record belongs to the directory with the highest first record that is not above it, and its
// file number counts from 1: record 19 in directory 2, which begins at 5, is file 19 - 5 + 1 = 15.
// Records before every directory or past the end of the index go to "records".
TEST(DiscAssetFolder, RecordPathsFollowTheDirectoryThatPlacesTheRecord)
{
    FDiscFileIndex index;
    // Makes 10009 the last record, so that 10010 is already outside the index.
    index.Records.resize(10010);
    index.DirectoryStarts[0] = 0xFFFF; // no directory
    index.DirectoryStarts[2] = 6;      // first record 5
    index.DirectoryStarts[5] = 6;      // the same first record: the lower directory wins
    index.DirectoryStarts[7] = 21;     // first record 20
    index.DirectoryStarts[60] = 9001;  // first record 9000

    struct FCase
    {
        std::uint64_t Record;
        const char* Path;
    };
    const FCase cases[] = {
        {0, "records/000000.bin"},        {4, "records/000004.bin"},    {5, "files/02/0001.bin"},
        {19, "files/02/0015.bin"},        {20, "files/07/0001.bin"},    {8999, "files/07/8980.bin"},
        {9000, "files/60/0001.bin"},      {10009, "files/60/1010.bin"}, {10010, "records/010010.bin"},
        {1234567, "records/1234567.bin"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(DiscAssetRecordPath(index, c.Record).generic_string(), c.Path) << c.Record;

    // A file number past four digits is written in full.
    index.DirectoryStarts[60] = 0;
    // A start of 0 places no directory, so the record falls back to directory 7: 10009 - 20 + 1 =
    // 9990.
    EXPECT_EQ(DiscAssetRecordPath(index, 10009).generic_string(), "files/07/9990.bin");
    index.DirectoryStarts[7] = 0;
    // With directory 7 gone as well, directory 2 takes the record: 10009 - 5 + 1 = 10005, five
    // digits and not cut.
    EXPECT_EQ(DiscAssetRecordPath(index, 10009).generic_string(), "files/02/10005.bin");
}

// --- The manifest -----------------------------------------------------------------------------------

TEST(DiscAssetManifest, HasTheExactTextOfASmallDisc)
{
    struct FCase
    {
        std::uint32_t SectorSize;
        // Null where only the text after the digest line is compared.
        const char* Digest;
    };
    const FCase cases[] = {{2048, "67801781edbc66f2b47c231d525d5e7d6260eb80"}, {2352, nullptr}};
    for (const FCase& c : cases)
    {
        FTempFolder temp;
        const TResult<std::shared_ptr<FExternalAssets>> assets =
            OpenExternalAssets(temp.Path(), "usa.disc1", SmallDisc(c.SectorSize), SmallIndex());
        ASSERT_TRUE(assets) << assets.ErrorText();
        const std::string body = SmallManifestBody(c.SectorSize);
        const std::string& manifest = (*assets)->GetManifest();
        ASSERT_TRUE(manifest.starts_with("layout-sha1\t")) << manifest;
        // The first line is 53 bytes long: 12 for the label and its tab, 40 hex digits and the
        // line feed. The body begins right after it.
        ASSERT_EQ(manifest.size(), 12 + 40 + 1 + body.size());
        EXPECT_EQ(manifest.substr(53), body);
        if (c.Digest != nullptr)
        {
            EXPECT_EQ(manifest.substr(0, 53), std::string("layout-sha1\t") + c.Digest + "\n");
        }

        const std::uint64_t movieBytes = c.SectorSize == 2352 ? 4704 : 4096;
        const FDiscAssetEntry movie{10, 4672, "movies/00.str", movieBytes, true};
        // Only records with a file become entries, in record order: of the seven, records 1, 2 and
        // 5 drop out, though the manifest lists them.
        const std::vector<FDiscAssetEntry> entries = {
            {5, 1, "records/000000.bin", 2048, false},
            movie,
            {12, 3000, "files/25/0003.bin", 4096, false},
            {3, 2048, "files/25/0005.bin", 2048, false},
        };
        EXPECT_EQ((*assets)->GetEntries(), entries);
        // The movie table is keyed by the movie's first sector and holds the same entry as the
        // list.
        EXPECT_EQ((*assets)->GetMovieTable(), (std::map<std::uint32_t, FDiscAssetEntry>{{10, movie}}));
        EXPECT_EQ((*assets)->GetRoot(), fs::weakly_canonical(temp.Path()) / "usa.disc1");
        EXPECT_FALSE((*assets)->IsInUse());
        // Opening writes nothing.
        EXPECT_TRUE(ListFolder(temp.Path()).empty());
    }
}

TEST(DiscAssetManifest, TheDigestLineNamesTheRestOfTheText)
{
    // Discs that differ in one thing each: every later byte that changes changes the digest.
    std::vector<std::string> digests;
    // Opens the disc in a fresh folder, recomputes the digest over everything after the first line
    // and collects it. A failed ASSERT leaves only this lambda, so the count of 8 further down is
    // what notices a missing digest.
    const auto add = [&](const FIso9660& disc, const FDiscFileIndex& index, std::string_view source)
    {
        FTempFolder temp;
        const TResult<std::shared_ptr<FExternalAssets>> assets =
            OpenExternalAssets(temp.Path(), source, disc, index);
        ASSERT_TRUE(assets) << assets.ErrorText();
        const std::string& manifest = (*assets)->GetManifest();
        const std::string rest = manifest.substr(manifest.find('\n') + 1);
        const FByteSpan restBytes(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
        EXPECT_EQ(manifest.substr(0, manifest.find('\n')),
                  "layout-sha1\t" + Sha1ToHex(ComputeSha1(restBytes)));
        digests.push_back(manifest.substr(12, 40));
    };
    add(SmallDisc(2048), SmallIndex(), "usa.disc1");
    add(SmallDisc(2048), SmallIndex(), "usa.disc2");
    add(SmallDisc(2352), SmallIndex(), "usa.disc1");
    // One sector more than the other discs, which changes the image-sectors line.
    add(FIso9660(std::make_shared<FMemoryByteSource>(FBytes(21 * 2048)), 2048, 0), SmallIndex(), "usa.disc1");
    FDiscFileIndex index = SmallIndex();
    // The stored size stays 4096; the declared size alone must change the digest.
    index.Records[4].Size = 3001;
    add(SmallDisc(2048), index, "usa.disc1");
    index = SmallIndex();
    // This record has no file, yet its start sector is part of the layout.
    index.Records[1].StartSector = 7;
    add(SmallDisc(2048), index, "usa.disc1");
    index = SmallIndex();
    // The directory now begins at record 0, so that record's path changes from "records" to
    // "files/03".
    index.DirectoryStarts[3] = 1; // record 0 moves into directory 3
    add(SmallDisc(2048), index, "usa.disc1");
    index = SmallIndex();
    index.Records.push_back({1, -1});
    add(SmallDisc(2048), index, "usa.disc1");

    ASSERT_EQ(digests.size(), 8U);
    // Sorting brings equal digests next to each other for adjacent_find. It is done on a copy,
    // because digests.front() must stay that of the first disc for the last check.
    std::vector<std::string> sorted = digests;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The same layout gives the same manifest.
    add(SmallDisc(2048), SmallIndex(), "usa.disc1");
    EXPECT_EQ(digests.back(), digests.front());
}

// Has an independent program compute the digest over the manifest without its first line, so an
// error shared by the product code and the tests above would be noticed.
TEST(DiscAssetManifest, TheDigestMatchesSha1sum)
{
    const std::optional<fs::path> tool = FindTool("sha1sum");
    if (!tool)
        GTEST_SKIP() << "sha1sum is not installed";
    FTempFolder temp;
    const TResult<std::shared_ptr<FExternalAssets>> assets =
        OpenExternalAssets(temp.Path(), "jpn.disc2", SmallDisc(2352), SmallIndex());
    ASSERT_TRUE(assets) << assets.ErrorText();
    const std::string& manifest = (*assets)->GetManifest();
    const fs::path body = temp.WriteText("body.tsv", manifest.substr(manifest.find('\n') + 1));
    const FToolRun run = RunTool(*tool, {PathToText(body)});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // The program prints the 40 hex digits first and the file name after them, so only the
    // beginning is used.
    ASSERT_GE(run.Output.size(), 40U);
    EXPECT_EQ(manifest.substr(0, 53), "layout-sha1\t" + run.Output.substr(0, 40) + "\n");
}

TEST(DiscAssetManifest, SourceNamesAreChecked)
{
    struct FCase
    {
        std::string Name;
        bool Valid;
    };
    // Accepted are 1 to 80 characters out of lower-case letters, digits, ".", "-" and "_". "." and
    // ".." are refused because the name becomes a folder, while "..." is an ordinary name. The
    // last case gives its length explicitly, as the literal would otherwise end at its zero byte.
    const FCase cases[] = {
        {"", false},
        {"a", true},
        {std::string(80, 'a'), true},
        {std::string(81, 'a'), false},
        {".", false},
        {"..", false},
        {"A", false},
        {"a/b", false},
        {"usa.disc1", true},
        {"a-b_c.9", true},
        {"a b", false},
        {"a\\b", false},
        {"...", true},
        {std::string("a\0b", 3), false},
    };
    for (const FCase& c : cases)
    {
        FTempFolder temp;
        const TResult<std::shared_ptr<FExternalAssets>> assets =
            OpenExternalAssets(temp.Path(), c.Name, SmallDisc(2048), SmallIndex());
        if (c.Valid)
        {
            ASSERT_TRUE(assets) << c.Name << ": " << assets.ErrorText();
            EXPECT_EQ((*assets)->GetRoot().filename(), c.Name);
        }
        else
        {
            EXPECT_EQ(assets.ErrorText(), "invalid disc asset source name") << c.Name;
        }
        // Holds for valid names too, since opening writes nothing.
        EXPECT_TRUE(ListFolder(temp.Path()).empty()) << c.Name;
    }
}

TEST(DiscAssetManifest, AFolderOfAnotherLayoutIsRefused)
{
    // Opened only to obtain the manifest text of this layout, from which the wrong ones are made.
    FTempFolder probe;
    const TResult<std::shared_ptr<FExternalAssets>> reference =
        OpenExternalAssets(probe.Path(), "usa.disc1", SmallDisc(2048), SmallIndex());
    ASSERT_TRUE(reference) << reference.ErrorText();
    const std::string manifest = (*reference)->GetManifest();
    std::string changed = manifest;
    // Replaces the final line feed, so the size stays equal and only a comparison of the contents
    // can tell the two apart.
    changed.back() = '\r';

    const std::string others[] = {
        manifest.substr(0, manifest.size() - 1), // truncated
        manifest.substr(0, 53),                  // only the digest line
        manifest + "\n",                         // a byte more
        changed,                                 // the same size
        "",                                      // empty
    };
    for (const std::string& other : others)
    {
        FTempFolder temp;
        // Opened while the folder is still empty, so that Create below must find the wrong
        // manifest by itself and cannot rely on the check made on opening.
        const TResult<std::shared_ptr<FExternalAssets>> before =
            OpenExternalAssets(temp.Path(), "usa.disc1", SmallDisc(2048), SmallIndex());
        ASSERT_TRUE(before) << before.ErrorText();
        temp.WriteText("usa.disc1/manifest.tsv", other);

        const TResult<std::shared_ptr<FExternalAssets>> assets =
            OpenExternalAssets(temp.Path(), "usa.disc1", SmallDisc(2048), SmallIndex());
        EXPECT_EQ(assets.ErrorText(), DifferentLayout) << other.size();
        EXPECT_EQ(CheckAssetManifest(temp / "usa.disc1", manifest).ErrorText(), DifferentLayout);
        EXPECT_EQ(WriteAssetManifest(temp / "usa.disc1", manifest).ErrorText(), DifferentLayout);
        // No dump starts over it, and nothing is written.
        EXPECT_EQ(FDiscAssetDump::Create(**before).ErrorText(), DifferentLayout);
        EXPECT_EQ(ListFolder(temp.Path()), (std::vector<std::string>{"usa.disc1", "usa.disc1/manifest.tsv"}));
        EXPECT_EQ(ReadText(temp / "usa.disc1/manifest.tsv"), other);
    }
}

TEST(DiscAssetManifest, IsWrittenOnceAndCheckedAfterwards)
{
    FTempFolder temp;
    const fs::path root = fs::weakly_canonical(temp.Path()) / "usa.disc1";
    // The check has three outcomes: false without a manifest, true for the same text and an error
    // for any other.
    EXPECT_EQ(CheckAssetManifest(root, "a\tb\n").Value(), false);

    const TResult<bool> written = WriteAssetManifest(root, "a\tb\n");
    ASSERT_TRUE(written) << written.ErrorText();
    EXPECT_TRUE(*written);
    EXPECT_EQ(ReadText(root / "manifest.tsv"), "a\tb\n");
    // No partial file is left beside the manifest.
    EXPECT_EQ(ListFolder(root), std::vector<std::string>{"manifest.tsv"});
    EXPECT_EQ(CheckAssetManifest(root, "a\tb\n").Value(), true);

    // The same text again: nothing changes; another text: refused.
    EXPECT_EQ(WriteAssetManifest(root, "a\tb\n").Value(), true);
    EXPECT_EQ(WriteAssetManifest(root, "a\tc\n").ErrorText(), DifferentLayout);
    EXPECT_EQ(ReadText(root / "manifest.tsv"), "a\tb\n");

    // A folder in its place is not a manifest of this layout.
    fs::create_directories(temp / "other/manifest.tsv");
    const fs::path other = fs::weakly_canonical(temp.Path()) / "other";
    EXPECT_EQ(CheckAssetManifest(other, "a\tb\n").ErrorText(), DifferentLayout);
}

// --- Dumps of built game discs ------------------------------------------------------------------------

// A built game disc in one of its two sector forms, with the user data of the image for comparisons.
struct FDumpDisc
{
    // 2048 bytes for each sector, whatever the form of the image.
    FBytes UserData;
    // The bytes the disc is read from: raw sectors of 2352 bytes, or the same as UserData.
    FBytes Image;
    std::uint32_t SectorSize = 2048;
    std::unique_ptr<FIso9660> Disc;
    FDiscFileIndex Index;
};

// The index always comes from the builder's disc as OpenGameDisc opens it; only the image read by
// the dump depends on the sector size. Failures are thrown, because the ASSERT macros work only in
// functions that return nothing; the test framework reports the exception as a failed test.
FDumpDisc OpenDumpDisc(const FGameDiscBuilder& builder, std::uint32_t sectorSize)
{
    FDumpDisc result;
    TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    result.Index = std::move(opened->Index);
    result.UserData = builder.BuildUserData();
    result.SectorSize = sectorSize;
    result.Image = sectorSize == 2352 ? builder.BuildRawSectors() : result.UserData;
    TResult<FIso9660> disc = OpenMemoryDisc(result.Image, sectorSize);
    if (!disc)
        throw std::runtime_error(std::string(disc.ErrorText()));
    result.Disc = std::make_unique<FIso9660>(std::move(*disc));
    return result;
}

// Files of 1, 5,000 and 6,144 bytes in directory 3, records of size 0 and -1, and two movies.
FGameDiscBuilder MixedDisc()
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(1, 1));
    builder.AddIndexedFile(3, 2, PatternBytes(5000, 2));
    // Sectors 40 and 41 are named only in the index, and a later test looks for them in the
    // manifest's lines.
    builder.SetIndexRecord(3, 3, {40, 0});
    builder.SetIndexRecord(3, 4, {41, -1});
    builder.AddIndexedFile(3, 5, PatternBytes(6144, 3));
    builder.AddIndexedFile(4, 1, PatternBytes(2047, 4));
    builder.AddMovie(3);
    builder.AddMovie(2, 100);
    return builder;
}

// The bytes that an entry's file must hold: the user data of its sectors, or a movie's stored sectors.
FBytes ExpectedFile(const FDumpDisc& disc, const FDiscAssetEntry& entry)
{
    // The offset must use the same unit as the source it indexes. A movie that starts at sector 10
    // of a raw image begins at byte 23,520, a file at sector 10 at byte 20,480 of the user data.
    const std::uint64_t unit = entry.Movie ? disc.SectorSize : 2048;
    const FBytes& source = entry.Movie ? disc.Image : disc.UserData;
    const std::uint64_t begin = std::uint64_t{entry.StartSector} * unit;
    return FBytes(source.begin() + static_cast<std::ptrdiff_t>(begin),
                  source.begin() + static_cast<std::ptrdiff_t>(begin + entry.StoredBytes));
}

std::shared_ptr<FExternalAssets> OpenAssets(const fs::path& folder, const FDumpDisc& disc,
                                            std::string_view source = "usa.disc1")
{
    TResult<std::shared_ptr<FExternalAssets>> assets =
        OpenExternalAssets(folder, source, *disc.Disc, disc.Index);
    if (!assets)
        throw std::runtime_error(std::string(assets.ErrorText()));
    return *assets;
}

FDiscAssetDumpPointer CreateDump(const FExternalAssets& assets)
{
    TResult<FDiscAssetDumpPointer> dump = FDiscAssetDump::Create(assets);
    if (!dump)
        throw std::runtime_error(std::string(dump.ErrorText()));
    return std::move(*dump);
}

// Steps until finished; the number of calls.
int RunDump(FDiscAssetDump& dump, std::uint64_t budget = DiscAssetDumpTickBudget)
{
    // Counts the call that reports the end as well. The upper bound turns a dump that never
    // finishes into a failed test instead of a hang.
    for (int calls = 1; calls < 100000; ++calls)
    {
        const TResult<bool> step = dump.Step(budget);
        if (!step)
            throw std::runtime_error(std::string(step.ErrorText()));
        if (*step)
            return calls;
    }
    throw std::runtime_error("the dump does not finish");
}

// The parameter is the sector size of the image.
class DiscAssetDumpForms : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(DiscAssetDumpForms, EveryFileHoldsItsRecordsBytes)
{
    const FDumpDisc disc = OpenDumpDisc(MixedDisc(), GetParam());
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    const FDiscAssetDumpPointer dump = CreateDump(*assets);

    std::uint64_t total = 0;
    for (const FDiscAssetEntry& entry : assets->GetEntries())
        total += entry.StoredBytes;
    const std::uint32_t count = static_cast<std::uint32_t>(assets->GetEntries().size());
    // The fields are files done, files in all, bytes done and bytes in all; the totals are known
    // before the first step.
    EXPECT_EQ(dump->GetProgress(), (FDiscAssetProgress{0, count, 0, total}));
    // The whole disc fits into the default budget, so a single call writes everything and also
    // reports the end.
    EXPECT_EQ(RunDump(*dump), 1);
    EXPECT_EQ(dump->GetProgress(), (FDiscAssetProgress{count, count, total, total}));

    // The size-0 and size--1 records have no file; the 1-byte record brings its whole sector.
    std::vector<std::string> expected = {"manifest.tsv"};
    for (const FDiscAssetEntry& entry : assets->GetEntries())
    {
        const fs::path path = assets->GetRoot() / entry.RelativePath;
        EXPECT_EQ(ReadFileBytes(path), ExpectedFile(disc, entry)) << entry.RelativePath;
        expected.push_back(entry.RelativePath.generic_string());
        // ListFolder names folders too, so every folder above a file is expected as well. The same
        // folder is added once for each of its files, and the duplicates are removed after
        // sorting.
        for (fs::path parent = entry.RelativePath.parent_path(); !parent.empty();
             parent = parent.parent_path())
            expected.push_back(parent.generic_string());
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(ListFolder(assets->GetRoot()), expected);
    EXPECT_EQ(ReadText(assets->GetRoot() / "manifest.tsv"), assets->GetManifest());

    const FDiscFileRecord one = MixedDisc().RecordOf(3, 1);
    EXPECT_EQ(fs::file_size(assets->GetRoot() / "files/03/0001.bin"), 2048U);
    EXPECT_EQ(ReadFileBytes(assets->GetRoot() / "files/03/0001.bin")[0], PatternBytes(1, 1)[0]);
    EXPECT_EQ(one.Size, 1);
    // Three stored sectors: 6,144 bytes with sectors of 2048 bytes, 7,056 with 2352.
    EXPECT_EQ(fs::file_size(assets->GetRoot() / "movies/00.str"), 3U * GetParam());
    EXPECT_EQ(fs::file_size(assets->GetRoot() / "movies/01.str"), 2U * GetParam());
    const std::string manifest = assets->GetManifest();
    EXPECT_NE(manifest.find("\t41\t-1\t0\t-\n"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("\t40\t0\t0\t-\n"), std::string::npos) << manifest;

    // A finished dump does nothing more.
    EXPECT_EQ(dump->Step(0).Value(), true);
    EXPECT_EQ(dump->GetProgress(), (FDiscAssetProgress{count, count, total, total}));
}

TEST_P(DiscAssetDumpForms, ASecondRunKeepsEveryFileAndFinishesAtOnce)
{
    const FDumpDisc disc = OpenDumpDisc(MixedDisc(), GetParam());
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    RunDump(*CreateDump(*assets));

    // The player edited one file: a new dump keeps it.
    const fs::path edited = assets->GetRoot() / "files/03/0002.bin";
    // The replacement has 100 bytes where the dump would store 6,144, so a file already in place
    // is kept whatever its size and contents.
    temp.Write(fs::relative(edited, temp.Path()).string(), PatternBytes(100, 9));

    const std::shared_ptr<FExternalAssets> again = OpenAssets(temp.Path(), disc);
    const FDiscAssetDumpPointer dump = CreateDump(*again);
    const FDiscAssetProgress start = dump->GetProgress();
    // A budget of 0 is enough for the whole disc, because files that are kept use none of it.
    // Their bytes still count as done in the progress.
    const TResult<bool> step = dump->Step(0);
    ASSERT_TRUE(step) << step.ErrorText();
    EXPECT_TRUE(*step);
    EXPECT_EQ(dump->GetProgress(),
              (FDiscAssetProgress{start.FilesTotal, start.FilesTotal, start.BytesTotal, start.BytesTotal}));
    EXPECT_EQ(ReadFileBytes(edited), PatternBytes(100, 9));
}

TEST_P(DiscAssetDumpForms, ABudgetOfZeroMovesOneUnitACall)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(3 * 2048, 5));
    builder.AddMovie(2);
    const FDumpDisc disc = OpenDumpDisc(builder, GetParam());
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    const FDiscAssetDumpPointer dump = CreateDump(*assets);
    const std::uint64_t movieUnit = GetParam();
    const std::uint64_t total = 3 * 2048 + 2 * movieUnit;

    // Each call moves one unit, 2048 bytes of a file or one stored sector of a movie. A file
    // counts as done in the call that writes its last unit, and the final call reports the end
    // itself, so no further call is needed. With raw sectors the bytes done are 2048, 4096, 6144,
    // 8496 and 10848.
    const std::vector<FDiscAssetProgress> expected = {
        {0, 2, 2048, total},  {0, 2, 4096, total}, {1, 2, 6144, total}, {1, 2, 6144 + movieUnit, total},
        {2, 2, total, total},
    };
    for (std::size_t call = 0; call < expected.size(); ++call)
    {
        const TResult<bool> step = dump->Step(0);
        ASSERT_TRUE(step) << step.ErrorText();
        EXPECT_EQ(*step, call + 1 == expected.size()) << call;
        EXPECT_EQ(dump->GetProgress(), expected[call]) << call;
    }
    EXPECT_EQ(ReadFileBytes(assets->GetRoot() / "movies/00.str"),
              ExpectedFile(disc, assets->GetEntries()[1]));
}

// Runs each of the parameterised tests once for plain sectors and once for raw ones.
INSTANTIATE_TEST_SUITE_P(SectorForms, DiscAssetDumpForms, ::testing::Values(2048U, 2352U));

TEST(DiscAssetDump, AStepWritesAtMostTheBudgetAndOneUnit)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(10 * 2048, 6));
    builder.AddIndexedFile(3, 2, PatternBytes(2048, 7));
    builder.AddMovie(4);
    const FDumpDisc disc = OpenDumpDisc(builder, 2352);

    struct FCase
    {
        std::uint64_t Budget;
        // Running totals, not the bytes of each call; their count is also the number of calls
        // until the end.
        std::vector<std::uint64_t> BytesAfterEachCall;
    };
    // 20,480 and 2,048 bytes of files, then the movie's 4 x 2,352 bytes; a call goes on into the next entry
    // while its bytes are below the budget.
    const FCase cases[] = {
        {3000, {4096, 8192, 12288, 16384, 20480, 24880, 29584, 31936}},
        {4096, {4096, 8192, 12288, 16384, 20480, 24880, 29584, 31936}},
        {2047,
         {2048, 4096, 6144, 8192, 10240, 12288, 14336, 16384, 18432, 20480, 22528, 24880, 27232, 29584,
          31936}},
        {20000, {20480, 22528 + 9408}},
        {std::uint64_t{1} << 40, {31936}},
    };
    // With a budget of 3000 one unit of 2048 is not enough, so a call writes two. The sixth call
    // finishes the second file with 2048 bytes and adds one movie sector of 2352, which makes
    // 22,528 + 2,352 = 24,880.
    for (const FCase& c : cases)
    {
        FTempFolder temp;
        const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
        const FDiscAssetDumpPointer dump = CreateDump(*assets);
        std::uint64_t before = 0;
        for (std::size_t call = 0; call < c.BytesAfterEachCall.size(); ++call)
        {
            const TResult<bool> step = dump->Step(c.Budget);
            ASSERT_TRUE(step) << step.ErrorText();
            EXPECT_EQ(*step, call + 1 == c.BytesAfterEachCall.size()) << c.Budget << " " << call;
            const std::uint64_t done = dump->GetProgress().BytesDone;
            EXPECT_EQ(done, c.BytesAfterEachCall[call]) << c.Budget << " " << call;
            // The budget is tested before a unit is written, so a call may pass it, but by less
            // than the largest unit, a raw sector.
            EXPECT_LE(done - before, c.Budget + 2352) << c.Budget << " " << call;
            before = done;
        }
    }
}

TEST(DiscAssetDump, AStepCompletesAtMost64Files)
{
    FGameDiscBuilder builder;
    for (std::int32_t file = 1; file <= 150; ++file)
        builder.AddIndexedFile(7, file, PatternBytes(10, static_cast<std::uint32_t>(file)));
    const FDumpDisc disc = OpenDumpDisc(builder, 2048);
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);

    // The budget of 2^30 bytes is far above the 64 x 2048 = 131,072 bytes of a full call, so only
    // the limit on files can end a call here: 64, 128, then the remaining 22.
    const std::uint32_t expectedFiles[] = {64, 128, 150};
    {
        const FDiscAssetDumpPointer dump = CreateDump(*assets);
        for (std::size_t call = 0; call < 3; ++call)
        {
            const TResult<bool> step = dump->Step(std::uint64_t{1} << 30);
            ASSERT_TRUE(step) << step.ErrorText();
            EXPECT_EQ(*step, call == 2);
            EXPECT_EQ(dump->GetProgress().FilesDone, expectedFiles[call]);
            EXPECT_EQ(dump->GetProgress().BytesDone, std::uint64_t{expectedFiles[call]} * 2048);
        }
    }
    // Skipped files count towards the limit too.
    const FDiscAssetDumpPointer again = CreateDump(*assets);
    // Nothing is written this time, and the limit still stops each call after 64 files, which
    // keeps a folder with many finished files from being checked in a single step.
    for (std::size_t call = 0; call < 3; ++call)
    {
        EXPECT_EQ(again->Step(0).Value(), call == 2);
        EXPECT_EQ(again->GetProgress().FilesDone, expectedFiles[call]);
    }
}

TEST(DiscAssetDump, CancelRemovesOnlyThePartialFile)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(2048, 1));
    builder.AddIndexedFile(3, 2, PatternBytes(10 * 2048, 2));
    builder.AddIndexedFile(3, 3, PatternBytes(2048, 3));
    const FDumpDisc disc = OpenDumpDisc(builder, 2048);
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    const fs::path root = assets->GetRoot();
    {
        const FDiscAssetDumpPointer dump = CreateDump(*assets);
        // The first file uses up the budget exactly, so the second file is not begun before the
        // next call.
        EXPECT_EQ(dump->Step(2048).Value(), false);
        EXPECT_EQ(dump->Step(2048).Value(), false);
        // The second file has one of its ten sectors and stands under its partial name; the final
        // name does not exist yet.
        EXPECT_EQ(ListFolder(root), (std::vector<std::string>{"files", "files/03", "files/03/0001.bin",
                                                              "files/03/0002.bin.partial", "manifest.tsv"}));
        dump->Cancel();
        EXPECT_EQ(ListFolder(root),
                  (std::vector<std::string>{"files", "files/03", "files/03/0001.bin", "manifest.tsv"}));
        // A cancelled dump does no more work.
        const FDiscAssetProgress progress = dump->GetProgress();
        // The bytes done still include the 2048 of the partial file that was just removed.
        EXPECT_EQ(progress, (FDiscAssetProgress{1, 3, 4096, 12 * 2048}));
        // After a cancel, true means that there is nothing more to do, not that every file was
        // written.
        EXPECT_EQ(dump->Step(DiscAssetDumpTickBudget).Value(), true);
        EXPECT_EQ(dump->GetProgress(), progress);
    }

    // Destroying an unfinished dump cancels it in the same way.
    {
        const FDiscAssetDumpPointer dump = CreateDump(*assets);
        // The first file is found in place and uses none of the budget, so the same call also
        // writes the first sector of the second file. That is why one call reaches the 4096 bytes
        // that took two before.
        EXPECT_EQ(dump->Step(2048).Value(), false);
        EXPECT_EQ(dump->GetProgress(), (FDiscAssetProgress{1, 3, 4096, 12 * 2048}));
        EXPECT_TRUE(fs::exists(root / "files/03/0002.bin.partial"));
    }
    EXPECT_FALSE(fs::exists(root / "files/03/0002.bin.partial"));

    // A new dump continues where the last one stopped.
    const FDiscAssetDumpPointer dump = CreateDump(*assets);
    // Finished files are kept, but the second one starts again from its first sector, as its
    // partial file is gone.
    RunDump(*dump);
    for (const FDiscAssetEntry& entry : assets->GetEntries())
        EXPECT_EQ(ReadFileBytes(root / entry.RelativePath), ExpectedFile(disc, entry)) << entry.RelativePath;
    dump->Cancel(); // nothing for a finished dump
    EXPECT_TRUE(fs::exists(root / "files/03/0003.bin"));
}

TEST(DiscAssetDump, AFileThatAppearsMeanwhileIsKept)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(4 * 2048, 1));
    const FDumpDisc disc = OpenDumpDisc(builder, 2048);
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    const FDiscAssetDumpPointer dump = CreateDump(*assets);
    // One of the four sectors is written, and the dump is now in the middle of the file.
    EXPECT_EQ(dump->Step(0).Value(), false);
    ASSERT_TRUE(fs::exists(assets->GetRoot() / "files/03/0001.bin.partial"));

    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // the next step.
    std::ofstream(assets->GetRoot() / "files/03/0001.bin", std::ios::binary) << "player";
    // The remaining three sectors are still copied, one a call. Only at the end does the dump meet
    // the file under the final name, keep it and remove its own partial file.
    EXPECT_EQ(RunDump(*dump, 0), 3);
    EXPECT_EQ(ReadText(assets->GetRoot() / "files/03/0001.bin"), "player");
    EXPECT_FALSE(fs::exists(assets->GetRoot() / "files/03/0001.bin.partial"));
    // The entry counts as complete although the file in place is not the dump's and is shorter.
    EXPECT_EQ(dump->GetProgress(), (FDiscAssetProgress{1, 1, 4 * 2048, 4 * 2048}));
}

TEST(DiscAssetDump, AFolderInPlaceOfAnOutputStopsTheDump)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(100, 1));
    builder.AddIndexedFile(3, 2, PatternBytes(100, 2));
    builder.AddMovie(1);
    const FDumpDisc disc = OpenDumpDisc(builder, 2352);

    // One case for each kind of entry, a file and a movie; files/03/0001.bin comes before both and
    // is written first.
    for (const char* blocked : {"files/03/0002.bin", "movies/00.str"})
    {
        FTempFolder temp;
        const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
        fs::create_directories(assets->GetRoot() / blocked);
        const FDiscAssetDumpPointer dump = CreateDump(*assets);
        const TResult<bool> step = dump->Step(DiscAssetDumpTickBudget);
        EXPECT_EQ(step.ErrorText(), "asset output is not a regular file") << blocked;
        // The error keeps the state: the same entry fails again, the files before it stay.
        EXPECT_EQ(dump->Step(DiscAssetDumpTickBudget).ErrorText(), "asset output is not a regular file");
        EXPECT_TRUE(fs::exists(assets->GetRoot() / "files/03/0001.bin"));
    }
}

TEST(DiscAssetDump, AReadPastTheImageFailsUnchanged)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(100, 1));
    // The index places this record at sector 100000, far beyond the end of the built image.
    builder.SetIndexRecord(3, 2, {100000, 4096});
    const FDumpDisc disc = OpenDumpDisc(builder, 2048);
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    const FDiscAssetDumpPointer dump = CreateDump(*assets);
    const TResult<bool> step = dump->Step(DiscAssetDumpTickBudget);
    ASSERT_FALSE(step);
    // The dump hands on the disc's own read error, so the text must equal that of a direct read of
    // the same sectors.
    EXPECT_EQ(step.ErrorText(), disc.Disc->ReadSectors(100000, 4096).ErrorText());
    dump.get()->Cancel();
    // After the cancel there is no partial file of the failed record, and the file before it
    // stays.
    EXPECT_EQ(ListFolder(assets->GetRoot()),
              (std::vector<std::string>{"files", "files/03", "files/03/0001.bin", "manifest.tsv"}));
}

TEST(DiscAssetDump, APartialFileLeftInPlaceIsReplacedNotWrittenThrough)
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(3, 1, PatternBytes(2048, 1));
    const FDumpDisc disc = OpenDumpDisc(builder, 2048);
    FTempFolder temp;
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    const fs::path root = assets->GetRoot();
    // Creates the disc's folder with a matching manifest, so that Create accepts it with the link
    // already planted.
    ASSERT_TRUE(WriteAssetManifest(root, assets->GetManifest()).Value());
    // A second name of a file outside the folder where the record's partial file goes.
    const fs::path outside = temp.Write("outside.bin", PatternBytes(100, 9));
    fs::create_directories(root / "files/03");
    // Both names share the same data. Opening the partial file for writing would change
    // outside.bin, so the dump has to remove the old name and make a new file.
    fs::create_hard_link(outside, root / "files/03/0001.bin.partial");

    const FDiscAssetDumpPointer dump = CreateDump(*assets);
    RunDump(*dump);
    EXPECT_EQ(ReadFileBytes(root / "files/03/0001.bin"), ExpectedFile(disc, assets->GetEntries()[0]));
    EXPECT_EQ(ReadFileBytes(outside), PatternBytes(100, 9));
}

TEST(DiscAssetDump, AssetsWithoutAManifestAreNeverDumped)
{
    FTempFolder temp;
    // Assets made from a root, entries and a movie table alone have no manifest text. Create
    // refuses them before it makes the folder.
    const FExternalAssets assets(temp / "usa.disc1", {}, {});
    const TResult<FDiscAssetDumpPointer> dump = FDiscAssetDump::Create(assets);
    EXPECT_EQ(dump.ErrorText(), "the disc's asset folder has no manifest to dump with");
    EXPECT_FALSE(fs::exists(temp / "usa.disc1"));
}

TEST(DiscAssetDump, ReadsTheImageItselfThroughItsOwnCopy)
{
    FDumpDisc disc = OpenDumpDisc(MixedDisc(), 2048);
    // The game's disc reads a mod's file and holds other external assets; the dump reads the image.
    FTempFolder temp;
    const auto other = std::make_shared<FExternalAssets>(temp / "x", std::vector<FDiscAssetEntry>{},
                                                         std::map<std::uint32_t, FDiscAssetEntry>{});
    disc.Disc->SetExternalAssets(other);
    const auto record =
        std::find(disc.Index.Records.begin(), disc.Index.Records.end(), MixedDisc().RecordOf(3, 2));
    ASSERT_NE(record, disc.Index.Records.end());
    std::vector<FModFile> mods(1);
    // The record's position in the index is its number, which is what a mod file refers to.
    mods[0].RecordNumber = static_cast<std::int32_t>(record - disc.Index.Records.begin());
    mods[0].FilePath = temp.Write("mods/0002", PatternBytes(300, 0x77));
    disc.Disc->SetModFiles(MakeModFileMap(disc.Index.Records, 1, mods, {0, 0, 0}));
    const TResult<FBytes> modded = ReadIndexedFile(*disc.Disc, *record);
    ASSERT_TRUE(modded) << modded.ErrorText();
    // Proves that the mod is in force on the game's disc; without this the comparison with the
    // dump would show nothing.
    ASSERT_EQ(*modded, PatternBytes(300, 0x77));

    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp.Path(), disc);
    // The assets keep a copy of the disc without mods and without external assets, but over the
    // same byte source. The game's own disc must keep both, as the two checks after these show.
    EXPECT_EQ(assets->GetDisc().GetExternalAssets(), nullptr);
    EXPECT_EQ(assets->GetDisc().GetModFiles(), nullptr);
    EXPECT_EQ(assets->GetDisc().GetSource(), disc.Disc->GetSource());
    EXPECT_EQ(disc.Disc->GetExternalAssets(), other);
    EXPECT_NE(disc.Disc->GetModFiles(), nullptr);

    RunDump(*CreateDump(*assets));
    const FBytes dumped = ReadFileBytes(assets->GetRoot() / "files/03/0002.bin");
    // The 5000 bytes are stored as three whole sectors, so only the first 5000 are compared with
    // the pattern.
    ASSERT_EQ(dumped.size(), 3U * 2048);
    EXPECT_TRUE(std::equal(dumped.begin(), dumped.begin() + 5000, PatternBytes(5000, 2).begin()));
}

// --- Hostile folders ---------------------------------------------------------------------------------

TEST(DiscAssetFolderLinks, PlantedLinksAreRefused)
{
    // A link at the disc's folder or in place of the manifest is met on opening. Links further
    // down are met only when the dump reaches an entry below them. The error names the link
    // itself, and nothing is written through it.
    const FDumpDisc disc = OpenDumpDisc(MixedDisc(), 2048);
    struct FCase
    {
        const char* Link; // below the disc's folder; empty: the disc's folder itself
        bool AtOpen;      // refused when the folder is opened, else when the dump reaches it
        const char* Message;
    };
    const FCase cases[] = {
        {"", true, "asset paths cannot contain symbolic links: "},
        {"manifest.tsv", true, "asset paths cannot contain symbolic links: "},
        {"files", false, "asset paths cannot contain symbolic links: "},
        {"files/03", false, "asset paths cannot contain symbolic links: "},
        {"movies", false, "asset paths cannot contain symbolic links: "},
    };
    for (const FCase& c : cases)
    {
        FTempFolder temp;
        fs::create_directories(temp / "assets");
        fs::create_directories(temp / "outside");
        // The paths are resolved beforehand, as the error names the link by its resolved path and
        // must match exactly.
        const fs::path assetsFolder = fs::weakly_canonical(temp / "assets");
        const fs::path outside = fs::weakly_canonical(temp / "outside");
        const std::string link = c.Link[0] == 0 ? "usa.disc1" : std::string("usa.disc1/") + c.Link;
        // Makes real folders above the link, so that for "files/03" the link is the second
        // component and "files" is an ordinary folder.
        fs::create_directories((assetsFolder / link).parent_path());
        // The manifest is replaced by a link to a file that does not exist, which must be refused
        // like the links to folders.
        if (std::string_view(c.Link) == "manifest.tsv")
            fs::create_symlink(outside / "manifest.tsv", assetsFolder / link);
        else
            fs::create_directory_symlink(outside, assetsFolder / link);
        const std::string expected = c.Message + PathToText(assetsFolder / link);

        TResult<std::shared_ptr<FExternalAssets>> assets =
            OpenExternalAssets(assetsFolder, "usa.disc1", *disc.Disc, disc.Index);
        if (c.AtOpen)
        {
            EXPECT_EQ(assets.ErrorText(), expected) << c.Link;
        }
        else
        {
            ASSERT_TRUE(assets) << c.Link << ": " << assets.ErrorText();
            TResult<FDiscAssetDumpPointer> dump = FDiscAssetDump::Create(**assets);
            ASSERT_TRUE(dump) << dump.ErrorText();
            // Starts as false so that the loop is entered. It ends on the first error or at the
            // end of the dump, and a dump that ends without an error fails the comparison below.
            TResult<bool> step = false;
            for (int call = 0; call < 100 && step && !*step; ++call)
                step = (*dump)->Step(DiscAssetDumpTickBudget);
            EXPECT_EQ(step.ErrorText(), expected) << c.Link;
        }
        EXPECT_TRUE(ListFolder(outside).empty()) << c.Link;
    }
}

TEST(DiscAssetFolderLinks, AnAssetsFolderBehindALinkIsResolvedFirst)
{
    // The player's Assets folder itself may be a link: it is resolved before anything is checked.
    const FDumpDisc disc = OpenDumpDisc(MixedDisc(), 2048);
    FTempFolder temp;
    fs::create_directories(temp / "real");
    fs::create_directory_symlink(temp / "real", temp / "assets");
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp / "assets", disc);
    // Links above the disc's folder are allowed and followed once, when the folder is opened; the
    // root then holds the real path. A link at the disc's folder or below it is refused.
    EXPECT_EQ(assets->GetRoot(), fs::weakly_canonical(temp / "real") / "usa.disc1");
    RunDump(*CreateDump(*assets));
    EXPECT_TRUE(fs::exists(temp / "real/usa.disc1/files/03/0001.bin"));
}

// --- Cross-checks with independent programs -----------------------------------------------------------

TEST(DiscAssetFolderTools, DumpedRecordsMatchIsoinfo)
{
    const std::optional<fs::path> tool = FindTool("isoinfo");
    if (!tool)
        GTEST_SKIP() << "isoinfo is not installed";
    FGameDiscBuilder builder = MixedDisc();
    // A third directory besides 3 and 4, with a file that fills exactly three sectors and so needs
    // no padding.
    builder.AddIndexedFile(12, 1, PatternBytes(3 * 2048, 8));
    const FDumpDisc disc = OpenDumpDisc(builder, 2048);
    FTempFolder temp;
    const fs::path image = temp.Write("disc.iso", disc.UserData);
    const std::shared_ptr<FExternalAssets> assets = OpenAssets(temp / "assets", disc);
    RunDump(*CreateDump(*assets));

    int compared = 0;
    for (std::size_t record = 0; record < disc.Index.Records.size(); ++record)
    {
        const auto place = disc.Index.Locate(record);
        // Skips records that have no directory or no bytes, and directory 25, which holds the
        // movies; these are stored as sectors and under other names.
        if (!place || disc.Index.Records[record].Size <= 0 || place->first == 25)
            continue;
        // Asks for the file by its path on the disc; ";1" is the version number that ISO 9660 adds
        // to file names.
        const FToolRun run = RunTool(*tool, {"-i", PathToText(image), "-x",
                                             "/" + IndexedFilePath(place->first, place->second) + ";1"});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const FBytes dumped = ReadFileBytes(assets->GetRoot() / DiscAssetRecordPath(disc.Index, record));
        const FBytes extracted(run.Output.begin(), run.Output.end());
        ASSERT_EQ(extracted.size(), static_cast<std::size_t>(disc.Index.Records[record].Size)) << record;
        ASSERT_GE(dumped.size(), extracted.size());
        // The dump rounds up to whole sectors while isoinfo stops at the declared size: 5000 bytes
        // become (5000 + 2047) / 2048 = 3 sectors, 6144 bytes.
        EXPECT_EQ(dumped.size(), (extracted.size() + 2047) / 2048 * 2048) << record;
        EXPECT_TRUE(std::equal(extracted.begin(), extracted.end(), dumped.begin())) << record;
        ++compared;
    }
    // Three files of directory 3 and one each of directories 4 and 12. The count makes sure that
    // the loop did not pass by skipping records it should compare.
    EXPECT_EQ(compared, 5);
}

} // namespace
} // namespace Varnoth
