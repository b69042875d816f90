// The texture export: each catalogue job's pictures as PNG files named by content key, named groups as
// texture sheets, textures met again hard-linked into the later jobs' folders, and the index; a repeated
// export that writes only what is missing; links planted on the way refused without a byte written
// outside the textures folder; failing catalogue jobs passed over; the PNG writer's own rules (links,
// ".partial" files, a race with another writer); and the files checked by independent PNG readers.

#include "core/assets/TextureExport.h"

#include "core/assets/PngImage.h"
#include "core/assets/TextureSheet.h"
#include "core/base/Checksums.h"
#include "core/base/FileCalls.h"
#include "core/base/Path.h"
#include "core/base/WorkerPool.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;
namespace fs = std::filesystem;

// A 4-bit TIM of width x height texels whose indices and palette follow the seed, no colour transparent.
FBytes SeededTim(int width, int height, std::uint16_t x, std::uint8_t seed)
{
    FTimPicture picture;
    picture.BitsPerPixel = 4;
    picture.Width = width;
    picture.Height = height;
    picture.X = x;
    picture.Y = 0;
    picture.ClutX = 0;
    // Each seed puts its palette on a row of its own between 480 and 495: seeds 1, 2 and 3 use
    // rows 481, 482 and 483, so pictures of one disc do not share palette rows.
    picture.ClutY = static_cast<std::uint16_t>(480 + seed % 16);
    // Runs of three texels share an index, and the remainder keeps it within 4 bits. With seed 1,
    // texels 0 to 2 hold index 1 and texels 3 to 5 hold index 2.
    for (int i = 0; i < width * height; ++i)
        picture.Pixels.push_back(static_cast<std::uint8_t>((i / 3 + seed) % 16));
    // The top bit is set in every entry, so none is 0, the value that would be drawn as
    // transparent. For c = 1 and seed 1 red is 3, green is 5 ^ 1 = 4 and blue is 1, which gives
    // 0x8483.
    for (int c = 0; c < 16; ++c)
        picture.Palette.push_back(static_cast<std::uint16_t>(
            0x8000 | ((c * 2 + seed) & 0x1F) | ((((c * 5) ^ seed) & 0x1F) << 5) | (seed & 0x1F) << 10));
    return WriteTimPicture(picture);
}

FBytes Join(std::initializer_list<FBytes> blocks)
{
    // The blocks follow each other without padding, so file 2 of the disc below is two TIMs back
    // to back, and the catalogue has to find the second one behind the first.
    FBytes joined;
    for (const FBytes& block : blocks)
        joined.insert(joined.end(), block.begin(), block.end());
    return joined;
}

// Directory 1: file 1 one picture, file 2 two more, file 3 the picture of file 1 again, file 4 no picture.
FOpenedGameDisc BuildTimDisc()
{
    FGameDiscBuilder builder;
    builder.AddIndexedFile(1, 1, SeededTim(16, 8, 640, 1));
    builder.AddIndexedFile(1, 2, Join({SeededTim(32, 4, 704, 2), SeededTim(8, 16, 768, 3)}));
    // The same arguments as for file 1 give the same bytes, and so the same content key. This is
    // the repeat that the export turns into a hard link.
    builder.AddIndexedFile(1, 3, SeededTim(16, 8, 640, 1));
    // A file without pictures still counts as a job, but the export makes no folder for it.
    builder.AddIndexedFile(1, 4, FBytes(300, 0x5A));
    TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
    // An exception is used because gtest's ASSERT macros work only in functions that return void,
    // and the fixture calls this from a member initializer. gtest reports it as a failure of the
    // test.
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    return std::move(opened).Value();
}

// A sprite file of one frame with two 4-bit cells and two palette sets: sheets "cells-0" and "cells-1".
FSpriteFileSpec TwoCellSprite()
{
    FSpriteFileSpec spec;
    spec.PartLimit = 4;
    // Each cell is 8 x 2 texels of 4 bits, so four 16-bit words hold its 16 indices. The words
    // differ between the cells, which gives them different pictures.
    spec.Cells = {FSpriteCellSpec{8, 2, false, {0x4321, 0x8765, 0x1234, 0x5678}},
                  FSpriteCellSpec{8, 2, false, {0xABCD, 0xEF01, 0x2345, 0x6789}}};
    FSpriteFrameSpec frame;
    frame.AreaWidth = 4;
    frame.AreaHeight = 2;
    frame.Parts = {0, 1};
    frame.Positions = {0, 2};
    // Frame 0 is not built: the cells come with frame 1.
    spec.Frames = {frame, frame};
    for (std::uint16_t set = 0; set < 2; ++set)
    {
        // Colours that differ above each channel's two lowest bits, none of them 0.
        std::vector<std::uint16_t> colours;
        // Red takes the low three bits of c, green takes bit 3 of c with the set number above it,
        // and blue is fixed. For set 1 and c = 9 red is 4, green 3 << 7 and blue 3 << 12, which
        // gives 0xB184. The set number in green keeps the two sets from sharing a colour, so the
        // same cell gives different pictures in each.
        for (std::uint16_t c = 0; c < 16; ++c)
            colours.push_back(static_cast<std::uint16_t>(0x8000 | ((c & 7) << 2) |
                                                         ((((c >> 3) | (set << 1)) & 7) << 7) | (3 << 12)));
        spec.PaletteSets.push_back(colours);
    }
    return spec;
}

// Sprite file 5 of directory 4 is the two-cell sprite, file 7 cannot be loaded, the rest hold nothing.
FTextureCatalogueReaders SpriteReaders()
{
    FTextureCatalogueReaders readers;
    // Three outcomes are needed: a file with pictures, a failure that the export must log and pass
    // over, and an empty file that succeeds and is passed over in silence. The disc arguments are
    // ignored, since the sprite is made in memory.
    readers.LoadSpriteFile = [](const FIso9660&, const FDiscFileIndex&, std::int32_t directory,
                                std::int32_t file) -> TResult<FSpriteFile>
    {
        if (directory == 4 && file == 5)
            return ParseWrittenSpriteFile(TwoCellSprite());
        if (directory == 4 && file == 7)
            return MakeError("no sprite file here");
        return FSpriteFile{};
    };
    readers.DefaultSpriteFilePlace = [] { return FSpriteFilePlace{256, 224, 640, 256}; };
    return readers;
}

// An empty Error means that the export reported itself done. Steps counts every call, the failing
// or finishing one included.
struct FRun
{
    std::optional<std::string> Error;
    std::size_t Steps = 0;
};

// The step limit turns an export that never reports done into a failed test instead of a hang.
FRun RunExport(FTextureExportJob& job, std::size_t maxSteps = 100000)
{
    FRun run;
    while (run.Steps < maxSteps)
    {
        ++run.Steps;
        // A step has three results: an error ends the run with its text, true means the export is
        // done, and false means there is more to do.
        TResult<bool> stepped = ExportTexturesJob(job);
        if (!stepped)
        {
            run.Error = std::string(stepped.ErrorText());
            return run;
        }
        if (*stepped)
            return run;
    }
    run.Error = "the export did not finish";
    return run;
}

// A failed Create is recorded here and gives null, so each caller checks the pointer with
// ASSERT_TRUE before using it.
std::unique_ptr<FTextureExportJob> MakeJob(const FOpenedGameDisc& disc, const fs::path& textures,
                                           FTextureCatalogueReaders readers = {})
{
    TResult<std::unique_ptr<FTextureExportJob>> made =
        FTextureExportJob::Create(disc.Disc, disc.Index, textures, std::move(readers));
    if (!made)
    {
        ADD_FAILURE() << made.ErrorText();
        return nullptr;
    }
    return std::move(made).Value();
}

// Every entry below the folder (files, links and folders), relative, with "/" separators.
std::set<std::string> ListTree(const fs::path& folder)
{
    std::set<std::string> found;
    std::error_code error;
    // The entry itself is asked about, not what a link leads to. The walk below does not follow
    // linked folders either, so a planted link is listed by name but never entered.
    if (!fs::exists(fs::symlink_status(folder, error)))
        return found;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        found.insert(it->path().lexically_relative(folder).generic_string());
    return found;
}

std::string ReadText(const fs::path& path)
{
    const FBytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The pictures a fresh catalogue over the same disc yields, in order: what the export must have written.
std::vector<FDiscTexture> CataloguePictures(const FOpenedGameDisc& disc, FTextureCatalogueReaders readers,
                                            std::vector<std::string>* keyNames = nullptr)
{
    FDiscTextureCatalogue catalogue(disc.Disc, disc.Index, std::move(readers));
    std::vector<FDiscTexture> pictures;
    // The loop ends only because a failing Step moves on to the next job as well; such a job is
    // skipped here just as the export passes over it.
    while (catalogue.NextJobNumber() < catalogue.JobCount())
    {
        // Read before Step, which moves the number on; afterwards it would name the following job.
        const std::size_t job = catalogue.NextJobNumber();
        TResult<std::vector<FDiscTexture>> stepped = catalogue.Step();
        if (!stepped)
            continue;
        for (FDiscTexture& picture : *stepped)
        {
            // One name is added for each picture, so both lists share their indices. Two pictures
            // from file 2 give "files/01/0002" twice.
            if (keyNames != nullptr)
                keyNames->push_back(catalogue.KeyName(job));
            pictures.push_back(std::move(picture));
        }
    }
    return pictures;
}

// The index text the export must write for the catalogue's entries.
std::string ExpectedIndex(const FDiscTextureCatalogue& catalogue)
{
    // The entries come from the catalogue, but the text is put together here on its own, so a
    // change in the layout that the export writes is noticed.
    std::string text = "key\twidth\theight\tfolder\n";
    for (const FDiscTextureCatalogue::FIndexEntry& entry : catalogue.IndexEntries())
    {
        char line[128];
        // The key is written with the same 16 digits as the picture's file name. Key 0x11 of 16 x
        // 8 texels becomes "0000000000000011", 16, 8 and the folder, with tabs between them.
        std::snprintf(line, sizeof line, "%016llx\t%d\t%d\t%s\n", static_cast<unsigned long long>(entry.Key),
                      static_cast<int>(entry.Width), static_cast<int>(entry.Height),
                      catalogue.KeyName(entry.Job).c_str());
        text += line;
    }
    return text;
}

// Two equal stamps mean that a file was left alone: putting another file in its place changes the
// inode, writing into it changes the time, and linking it elsewhere changes the link count.
struct FFileStamp
{
    std::uint64_t Inode = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::uint64_t Links = 0;

    friend bool operator==(const FFileStamp&, const FFileStamp&) = default;
};

FFileStamp Stamp(const fs::path& path)
{
    struct stat info = {};
    // lstat describes a link itself and not its target. A missing path gives the all-zero stamp,
    // so two missing files compare equal, and a test that needs the file has to check for it
    // separately.
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec), static_cast<std::uint64_t>(info.st_nlink)};
}

std::vector<std::uint8_t> Pattern(std::int32_t width, std::int32_t height, std::uint8_t seed)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Every fourth byte is an opaque alpha and the three before it share one value, which keeps
    // the pictures easy to read. With seed 1 the first pixel is 1, 1, 1, 255 and the second 8, 8,
    // 8, 255.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((i % 4 == 3) ? 255 : (i / 4 * 7 + seed) % 251);
    return pixels;
}

// --- The PNG writer ---

TEST(TexturePngWriter, NamesByKeyAndTellsLinks)
{
    EXPECT_EQ(TexturePngName(0x0123456789ABCDEFull), "0123456789abcdef.png");
    // The smallest and the largest key keep the full width, so every name has 16 digits and names
    // sort in the order of their keys.
    EXPECT_EQ(TexturePngName(0), "0000000000000000.png");
    EXPECT_EQ(TexturePngName(~0ull), "ffffffffffffffff.png");

    FTempFolder temp;
    const fs::path file = temp.WriteText("file.png", "x");
    fs::create_directory(temp / "folder");
    fs::create_symlink(file, temp / "to-file");
    fs::create_symlink(temp / "folder", temp / "to-folder");
    fs::create_symlink(temp / "missing", temp / "dangling");
    // Only the last entry of the path counts. A dangling link is still a link although nothing
    // exists behind it, while a missing path is not one.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"missing", false}, {"file.png", false}, {"folder", false},
        {"to-file", true},  {"to-folder", true}, {"dangling", true},
    };
    for (const auto& [name, link] : cases)
        EXPECT_EQ(IsSymbolicLink(temp / name), link) << name;
}

TEST(TexturePngWriter, WritesTheFileOnceThroughItsPartial)
{
    FScopedLogCapture log;
    FTempFolder temp;
    // The root is given in its resolved form, because the temporary folder may lie behind a link
    // of the system and paths are checked against the root.
    const fs::path root = MakeCanonicalPath(temp.Path());
    // With folderReady the caller has made the folder already. Without it the writer has to make
    // the missing levels itself, here three of them.
    for (const bool folderReady : {true, false})
    {
        SCOPED_TRACE(folderReady);
        const fs::path folder = root / (folderReady ? "ready" : "made/below/here");
        if (folderReady)
            fs::create_directories(folder);
        const fs::path path = folder / TexturePngName(42);
        const std::vector<std::uint8_t> pixels = Pattern(5, 3, 1);
        ASSERT_TRUE(WriteTexturePng(path, root, pixels, 5, 3, folderReady));
        TResult<FRgbaImage> decoded = DecodePng(ReadFileBytes(path), FPngLimits{64, 64});
        ASSERT_TRUE(decoded) << decoded.ErrorText();
        EXPECT_EQ(decoded->Width, 5);
        EXPECT_EQ(decoded->Height, 3);
        EXPECT_EQ(decoded->Pixels, pixels);

        // An existing file is never replaced, and counts as written.
        const FFileStamp before = Stamp(path);
        // Another picture is offered for the same path. The call still returns true, and the
        // unchanged stamp shows that the file was neither rewritten nor replaced.
        EXPECT_TRUE(WriteTexturePng(path, root, Pattern(2, 2, 9), 2, 2, folderReady));
        EXPECT_EQ(Stamp(path), before);
        EXPECT_EQ(ListTree(folder), (std::set<std::string>{TexturePngName(42)}));
    }
    EXPECT_TRUE(log.TakeLines().empty());
}

TEST(TexturePngWriter, PixelsOfAnotherSizeWriteNothingAndSayNothing)
{
    FScopedLogCapture log;
    FTempFolder temp;
    const fs::path root = MakeCanonicalPath(temp.Path());
    const std::vector<std::uint8_t> pixels = Pattern(4, 4, 0);
    // 5 x 4 texels need 80 bytes and the pattern holds 64; the next call needs 64 and gets 10.
    // Only the return value tells of the refusal, as nothing is logged.
    EXPECT_FALSE(WriteTexturePng(root / "a.png", root, pixels, 5, 4, true));
    EXPECT_FALSE(WriteTexturePng(root / "b.png", root, std::span(pixels).first(10), 4, 4, true));
    EXPECT_TRUE(ListTree(root).empty());
    EXPECT_TRUE(log.TakeLines().empty());
}

TEST(TexturePngWriter, RefusesLinksAndPathsOutsideTheRoot)
{
    struct FCase
    {
        const char* Name;
        bool FolderReady;
        // Plants what the case needs below root, with `outside` as the place links lead to; gives the path.
        std::function<fs::path(const fs::path& root, const fs::path& outside)> Plant;
    };
    // The link targets named "target.png" do not exist, so writing through such a link would
    // create the file and show up in the listing of the outside folder. The last case starts with
    // the root as text and leaves it by "..", which a plain comparison of prefixes would let
    // through.
    const std::vector<FCase> cases = {
        {"a link at the path", true,
         [](const fs::path& root, const fs::path& outside)
         {
             fs::create_symlink(outside / "target.png", root / "a.png");
             return root / "a.png";
         }},
        {"a link at the partial", true,
         [](const fs::path& root, const fs::path& outside)
         {
             fs::create_symlink(outside / "target.png", root / "a.png.partial");
             return root / "a.png";
         }},
        {"a link at the path, folder made", false,
         [](const fs::path& root, const fs::path& outside)
         {
             fs::create_symlink(outside / "target.png", root / "a.png");
             return root / "a.png";
         }},
        {"a linked folder on the way", false,
         [](const fs::path& root, const fs::path& outside)
         {
             fs::create_symlink(outside, root / "captured");
             return root / "captured" / "deeper" / "a.png";
         }},
        {"a path outside the root", false,
         [](const fs::path&, const fs::path& outside) { return outside / "a.png"; }},
        {"a path that climbs out", false,
         [](const fs::path& root, const fs::path& outside)
         { return root / ".." / outside.filename() / "a.png"; }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FScopedLogCapture log;
        FTempFolder temp;
        fs::create_directories(temp / "root");
        fs::create_directories(temp / "outside");
        const fs::path root = MakeCanonicalPath(temp / "root");
        const fs::path outside = MakeCanonicalPath(temp / "outside");
        const fs::path path = c.Plant(root, outside);
        EXPECT_FALSE(WriteTexturePng(path, root, Pattern(2, 2, 3), 2, 2, c.FolderReady));
        // The message names the path that was asked for, even where the link sits at the partial
        // file or at a folder on the way.
        EXPECT_EQ(log.TakeLines(),
                  std::vector<std::string>{"Texture path contains a link or leaves its assets folder: " +
                                           PathToText(path)});
        EXPECT_TRUE(ListTree(outside).empty());
    }
}

TEST(TexturePngWriter, SaysWhenTheFolderCannotBeMade)
{
    FScopedLogCapture log;
    FTempFolder temp;
    const fs::path root = MakeCanonicalPath(temp.Path());
    // A plain file is neither a link nor outside the root, so the link check lets it by and the
    // failure comes from making the folder. The message then names the folder and not the picture.
    temp.WriteText("captured", "a file where the folder belongs");
    const fs::path path = root / "captured" / TexturePngName(1);
    EXPECT_FALSE(WriteTexturePng(path, root, Pattern(2, 2, 3), 2, 2, false));
    EXPECT_EQ(log.TakeLines(),
              std::vector<std::string>{"Cannot create texture folder: " + PathToText(root / "captured")});
}

TEST(TexturePngWriter, AnotherWriterWinningTheMoveCountsAsWritten)
{
    FScopedLogCapture log;
    FTempFolder temp;
    const fs::path root = MakeCanonicalPath(temp.Path());
    const fs::path path = root / TexturePngName(7);
    FFileCalls calls;
    // The other writer publishes its file just before this one's move.
    calls.RenameNoReplace = [&](const char* from, const char* to)
    {
        std::ofstream(to, std::ios::binary) << "the other writer's";
        return SystemFileCalls().RenameNoReplace(from, to);
    };
    for (const bool folderReady : {true, false})
    {
        // The second round needs a free path again, or it would end at the check for an existing
        // file and never reach the move. In the first round there is nothing to remove, which is
        // no error.
        fs::remove(path);
        {
            // The replaced call is in force only inside this block, so the checks that follow use
            // the ordinary file calls.
            const FScopedFileCalls scoped(calls);
            EXPECT_TRUE(WriteTexturePng(path, root, Pattern(3, 3, 1), 3, 3, folderReady)) << folderReady;
        }
        EXPECT_EQ(ReadText(path), "the other writer's") << folderReady;
        // The loser's partial file has to be gone too; only the winner's picture may be left.
        EXPECT_EQ(ListTree(root), (std::set<std::string>{TexturePngName(7)})) << folderReady;
        EXPECT_TRUE(log.TakeLines().empty()) << folderReady;
    }

    // A move that fails with nothing at the path is a failure, and the partial file goes.
    FFileCalls failing;
    failing.RenameNoReplace = [](const char*, const char*)
    {
        // The writer sees a failed call with errno set and nothing at the path, so here the
        // failure cannot be counted as another writer's success.
        errno = EACCES;
        return -1;
    };
    const fs::path other = root / TexturePngName(8);
    {
        const FScopedFileCalls scoped(failing);
        EXPECT_FALSE(WriteTexturePng(other, root, Pattern(3, 3, 1), 3, 3, true));
    }
    EXPECT_EQ(log.TakeLines(), std::vector<std::string>{"Cannot write texture: " + PathToText(other)});
    EXPECT_EQ(ListTree(root), (std::set<std::string>{TexturePngName(7)}));
}

// --- Creating the export ---

TEST(TextureExportCreate, MakesTheExportFolderOrSaysWhyNot)
{
    const FOpenedGameDisc disc = BuildTimDisc();
    FTempFolder temp;
    {
        const std::unique_ptr<FTextureExportJob> job = MakeJob(disc, temp / "textures");
        ASSERT_TRUE(job);
        // The folder exists as soon as the job is created, before any step has run.
        EXPECT_TRUE(fs::is_directory(temp / "textures" / "original"));
        EXPECT_EQ(job->GetExportFolder(), temp / "textures" / "original");
        EXPECT_FALSE(job->IsDone());
    }

    // The first file stands where the textures folder should be, the second where "original"
    // should be made in it. Both give the same message.
    temp.WriteText("a-file", "not a folder");
    temp.WriteText("blocked/original", "not a folder either");
    for (const fs::path& textures : {temp / "a-file", temp / "blocked"})
    {
        TResult<std::unique_ptr<FTextureExportJob>> made =
            FTextureExportJob::Create(disc.Disc, disc.Index, textures, {});
        EXPECT_EQ(made.ErrorText(), "Cannot create the texture export's folder.") << textures;
    }

    // No path names no folder; nothing is made in the working folder for it.
    const bool hadOriginal = fs::exists("original");
    TResult<std::unique_ptr<FTextureExportJob>> unresolved =
        FTextureExportJob::Create(disc.Disc, disc.Index, fs::path(), {});
    EXPECT_EQ(unresolved.ErrorText(), "Cannot resolve the texture folder.");
    EXPECT_EQ(fs::exists("original"), hadOriginal);
}

// A textures folder reached through a link above it (a linked home folder) is written through its resolved
// form: every job's files land in the real folder.
TEST(TextureExportCreate, ATexturesFolderReachedThroughALinkIsWrittenWhereItLeads)
{
    const FOpenedGameDisc disc = BuildTimDisc();
    FTempFolder temp;
    fs::create_directories(temp / "real" / "textures");
    fs::create_directory_symlink(temp / "real", temp / "linked");
    const std::unique_ptr<FTextureExportJob> job = MakeJob(disc, temp / "linked" / "textures");
    ASSERT_TRUE(job);
    // The job keeps the resolved folder from its creation on, so the later link checks start below
    // the link and do not refuse it.
    EXPECT_EQ(job->GetExportFolder(), MakeCanonicalPath(temp / "real" / "textures") / "original");
    const FRun run = RunExport(*job);
    ASSERT_FALSE(run.Error) << *run.Error;
    EXPECT_TRUE(job->IsDone());
    EXPECT_TRUE(fs::is_regular_file(temp / "real" / "textures" / "original" / "index.tsv"));
    EXPECT_TRUE(fs::is_directory(temp / "real" / "textures" / "original" / "files" / "01" / "0001"));
}

// --- Sheets ---

TEST(TextureExportSheets, WritesTheSheetPictureAndItsIndex)
{
    const FOpenedGameDisc disc = BuildTimDisc();
    FTempFolder temp;
    const std::unique_ptr<FTextureExportJob> job = MakeJob(disc, temp / "textures");
    ASSERT_TRUE(job);
    const fs::path folder = temp / "textures" / "original" / "group";
    // WriteSheet is called directly here, without the step that would have made the job's folder,
    // so the test makes it.
    fs::create_directories(folder);

    FDiscTexture a{0, 0x11, 4, 3, Pattern(4, 3, 1), "cells-0"};
    FDiscTexture b{0, 0x22, 6, 2, Pattern(6, 2, 2), "cells-0"};
    // Each entry points at its texture instead of holding it, so a and b have to stay alive
    // through every WriteSheet call below.
    const std::vector<FExportSheetPicture> pictures = {{a.Key, &a}, {b.Key, &b}};
    ASSERT_TRUE(job->WriteSheet(folder / "cells-0", pictures));

    // The expected layout comes from the same functions that lay out sheets in the program. The
    // test is about the files holding that layout, not about where the layout puts each picture.
    const std::vector<FKeyedPicture> keyed = {{a.Key, FRgbaImage{4, 3, a.Pixels}},
                                              {b.Key, FRgbaImage{6, 2, b.Pixels}}};
    const std::vector<FTextureSheet> sheets = LayOutTextureSheets(keyed);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(ReadText(folder / "cells-0.tsv"), WriteTextureSheetIndex(sheets[0]));
    TResult<FRgbaImage> decoded = DecodePng(ReadFileBytes(folder / "cells-0.png"), FPngLimits{4096, 4096});
    ASSERT_TRUE(decoded) << decoded.ErrorText();
    EXPECT_EQ(*decoded, ComposeTextureSheetImage(sheets[0], keyed));
    EXPECT_EQ(ListTree(folder), (std::set<std::string>{"cells-0.png", "cells-0.tsv"}));

    // The picture decides: with it on disk neither file is written again, an edited index included.
    {
        std::ofstream(folder / "cells-0.tsv", std::ios::trunc) << "edited";
    }
    const FFileStamp png = Stamp(folder / "cells-0.png");
    const FFileStamp tsv = Stamp(folder / "cells-0.tsv");
    // True is returned although nothing is written, because a sheet whose picture exists counts as
    // done.
    EXPECT_TRUE(job->WriteSheet(folder / "cells-0", pictures));
    EXPECT_EQ(Stamp(folder / "cells-0.png"), png);
    EXPECT_EQ(Stamp(folder / "cells-0.tsv"), tsv);
    EXPECT_EQ(ReadText(folder / "cells-0.tsv"), "edited");

    // Without the picture its index is written over.
    fs::remove(folder / "cells-0.png");
    // A sheet that lost its picture is made whole again. The edited index has to go with it, since
    // it may no longer describe the new picture.
    EXPECT_TRUE(job->WriteSheet(folder / "cells-0", pictures));
    EXPECT_EQ(ReadText(folder / "cells-0.tsv"), WriteTextureSheetIndex(sheets[0]));
}

TEST(TextureExportSheets, MorePicturesThanASheetHoldsGoOnNumberedSheets)
{
    const FOpenedGameDisc disc = BuildTimDisc();
    FTempFolder temp;
    const std::unique_ptr<FTextureExportJob> job = MakeJob(disc, temp / "textures");
    ASSERT_TRUE(job);
    const fs::path folder = temp / "textures" / "original" / "big";
    fs::create_directories(folder);

    std::vector<FDiscTexture> textures;
    for (std::uint8_t i = 0; i < 20; ++i)
        textures.push_back(FDiscTexture{0, 0x100u + i, 256, 256, Pattern(256, 256, i), "big"});
    std::vector<FExportSheetPicture> pictures;
    std::vector<FKeyedPicture> keyed;
    // Pointers into the vector are taken only now that it is complete; adding to it afterwards
    // could move its elements and leave the pointers dangling.
    for (const FDiscTexture& texture : textures)
    {
        pictures.push_back({texture.Key, &texture});
        keyed.emplace_back(texture.Key, FRgbaImage{256, 256, texture.Pixels});
    }
    const std::vector<FTextureSheet> sheets = LayOutTextureSheets(keyed);
    // The number of sheets is taken from the layout and not written down here. The test only needs
    // a second sheet, so that a numbered name occurs.
    ASSERT_GE(sheets.size(), 2u);
    ASSERT_TRUE(job->WriteSheet(folder / "big", pictures));

    std::set<std::string> expected;
    for (std::size_t s = 0; s < sheets.size(); ++s)
    {
        // The first sheet keeps the plain name and the count starts behind it: "big", "big-1",
        // "big-2".
        const std::string base = s == 0 ? "big" : "big-" + std::to_string(s);
        expected.insert(base + ".png");
        expected.insert(base + ".tsv");
        EXPECT_EQ(ReadText(folder / (base + ".tsv")), WriteTextureSheetIndex(sheets[s])) << base;
        TResult<FRgbaImage> decoded =
            DecodePng(ReadFileBytes(folder / (base + ".png")), FPngLimits{4096, 4096});
        ASSERT_TRUE(decoded) << decoded.ErrorText();
        EXPECT_EQ(decoded->Width, sheets[s].Width) << base;
        EXPECT_EQ(decoded->Height, sheets[s].Height) << base;
    }
    EXPECT_EQ(ListTree(folder), expected);
}

TEST(TextureExportSheets, RefusesLinkedSheetFiles)
{
    const FOpenedGameDisc disc = BuildTimDisc();
    // One link takes the place of the index and the other that of the picture's partial file, so
    // both files of a sheet are covered.
    for (const char* linked : {"cells-0.tsv", "cells-0.png.partial"})
    {
        SCOPED_TRACE(linked);
        FScopedLogCapture log;
        FTempFolder temp;
        const std::unique_ptr<FTextureExportJob> job = MakeJob(disc, temp / "textures");
        ASSERT_TRUE(job);
        const fs::path folder = temp / "textures" / "original" / "group";
        fs::create_directories(folder);
        fs::create_directories(temp / "outside");
        temp.WriteText("outside/target", "kept");
        fs::create_symlink(temp / "outside" / "target", folder / linked);

        FDiscTexture a{0, 0x11, 4, 3, Pattern(4, 3, 1), "cells-0"};
        const std::vector<FExportSheetPicture> pictures = {{a.Key, &a}};
        EXPECT_FALSE(job->WriteSheet(folder / "cells-0", pictures));
        EXPECT_EQ(ReadText(temp / "outside" / "target"), "kept");
        EXPECT_EQ(ListTree(temp / "outside"), (std::set<std::string>{"target"}));
        // No picture may be left after a refusal: since the picture decides whether a sheet counts
        // as done, a later export would otherwise skip a sheet without a proper index.
        EXPECT_FALSE(fs::exists(folder / "cells-0.png"));
    }
}

// --- Whole exports ---

class TextureExportRun : public testing::Test
{
  protected:
    // The members are built in this order, and each path uses the one before it, so they cannot be
    // rearranged.
    FTempFolder Temp;
    FOpenedGameDisc Disc = BuildTimDisc();
    fs::path Textures = Temp / "textures";
    fs::path Original = Textures / "original";
};

// Entries planted under the names of partial files (a hard link to the player's file, a FIFO) are replaced,
// never written through or waited on; a folder where a picture goes fails its job's step.
TEST_F(TextureExportRun, PlantedEntriesAreReplacedNotWrittenThrough)
{
    const fs::path outside = Temp.WriteText("outside/notes.txt", "the player's notes");
    // The first picture's key is needed beforehand, because its file name decides where the
    // entries are planted.
    const std::vector<FDiscTexture> pictures = CataloguePictures(Disc, {});
    ASSERT_FALSE(pictures.empty());
    const fs::path first = Original / "files" / "01" / "0001";
    const std::string name = TexturePngName(pictures[0].Key);
    fs::create_directories(first);
    // The partial name and the outside file are now one inode. Opening the partial and writing
    // into it would change the player's notes; removing the name first leaves them alone.
    fs::create_hard_link(outside, first / (name + ".partial"));
    // Opening a FIFO for writing waits until somebody reads from it, so an export that opened this
    // entry would hang here.
    ASSERT_EQ(::mkfifo((Original / "index.tsv.partial").c_str(), 0600), 0) << std::strerror(errno);

    const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, Textures);
    ASSERT_TRUE(job);
    const FRun run = RunExport(*job);
    ASSERT_FALSE(run.Error) << *run.Error;
    EXPECT_EQ(ReadText(outside), "the player's notes");
    // A count of 1 shows that the second name was taken away and that no picture was published as
    // a link to the notes.
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_TRUE(fs::is_regular_file(first / name));
    EXPECT_FALSE(fs::exists(fs::symlink_status(first / (name + ".partial"))));
    // The status is taken without following links, so a link to a regular file would not pass as
    // the index.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Original / "index.tsv")));
}

TEST_F(TextureExportRun, AFolderWhereAPictureGoesFailsTheStep)
{
    FScopedLogCapture log;
    const std::vector<FDiscTexture> pictures = CataloguePictures(Disc, {});
    ASSERT_FALSE(pictures.empty());
    const fs::path first = Original / "files" / "01" / "0001";
    // A folder at the picture's path is no link, and it is no existing picture either, so it must
    // not count as already written. The step's error names the job, the log names the file.
    fs::create_directories(first / TexturePngName(pictures[0].Key));
    const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, Textures);
    ASSERT_TRUE(job);
    const FRun run = RunExport(*job);
    ASSERT_TRUE(run.Error);
    EXPECT_EQ(*run.Error, "Cannot write the textures of files/01/0001.");
    EXPECT_EQ(log.TakeLines(), std::vector<std::string>{"Cannot write texture: " +
                                                        PathToText(first / TexturePngName(pictures[0].Key))});
}

TEST_F(TextureExportRun, WritesEachJobsPicturesHardLinksAndTheIndex)
{
    FScopedLogCapture log;
    const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, Textures);
    ASSERT_TRUE(job);
    ASSERT_EQ(job->JobCount(), 4u);
    EXPECT_EQ(job->Progress(), 0u);
    const FRun run = RunExport(*job);
    ASSERT_FALSE(run.Error) << *run.Error;
    // Four steps do the four jobs and a fifth writes the index. Progress counts jobs only and so
    // ends at 4.
    EXPECT_EQ(run.Steps, 5u);
    EXPECT_TRUE(job->IsDone());
    EXPECT_EQ(job->Progress(), 4u);
    // Done stays done.
    TResult<bool> again = job->Step();
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again);

    std::vector<std::string> folders;
    const std::vector<FDiscTexture> pictures = CataloguePictures(Disc, {}, &folders);
    // The disc holds four TIMs, but the catalogue yields the repeated one only once. Its second
    // place is known from the index entries and the hard link.
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(folders, (std::vector<std::string>{"files/01/0001", "files/01/0002", "files/01/0002"}));
    const std::string a = TexturePngName(pictures[0].Key);
    const std::string b = TexturePngName(pictures[1].Key);
    const std::string c = TexturePngName(pictures[2].Key);
    EXPECT_EQ(ListTree(Original),
              (std::set<std::string>{"files", "files/01", "files/01/0001", "files/01/0001/" + a,
                                     "files/01/0002", "files/01/0002/" + b, "files/01/0002/" + c,
                                     "files/01/0003", "files/01/0003/" + a, "index.tsv"}));
    // The picture met again is the first job's file under a second name.
    EXPECT_EQ(fs::hard_link_count(Original / "files/01/0003" / a), 2u);
    EXPECT_TRUE(fs::equivalent(Original / "files/01/0003" / a, Original / "files/01/0001" / a));
    EXPECT_EQ(fs::hard_link_count(Original / "files/01/0002" / b), 1u);

    for (std::size_t i = 0; i < pictures.size(); ++i)
    {
        TResult<FRgbaImage> decoded = DecodePng(
            ReadFileBytes(Original / folders[i] / TexturePngName(pictures[i].Key)), FPngLimits{256, 256});
        ASSERT_TRUE(decoded) << decoded.ErrorText();
        EXPECT_EQ(decoded->Width, pictures[i].Width);
        EXPECT_EQ(decoded->Height, pictures[i].Height);
        EXPECT_EQ(decoded->Pixels, pictures[i].Pixels) << i;
    }

    const std::string index = ReadText(Original / "index.tsv");
    EXPECT_EQ(index, ExpectedIndex(job->GetCatalogue()));
    char first[64];
    std::snprintf(first, sizeof first, "%016llx\t16\t8\tfiles/01/0001\n",
                  static_cast<unsigned long long>(pictures[0].Key));
    char last[64];
    std::snprintf(last, sizeof last, "%016llx\t16\t8\tfiles/01/0003\n",
                  static_cast<unsigned long long>(pictures[0].Key));
    // A search backwards from position 0 can match only at the start, so this checks that the text
    // begins with the header.
    EXPECT_EQ(index.rfind("key\twidth\theight\tfolder\n", 0), 0u);
    EXPECT_NE(index.find(first), std::string::npos) << index;
    EXPECT_NE(index.find(last), std::string::npos) << index;
    // The header and four entries: the repeated picture is listed once for each of its two
    // folders, the other two once each.
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 5);
    EXPECT_EQ(index.find('\r'), std::string::npos);
    EXPECT_EQ(index.back(), '\n');
    EXPECT_TRUE(log.TakeLines().empty());
}

TEST_F(TextureExportRun, StepsOnThePoolWriteWhatStepsHereWrite)
{
    // Each step runs as a job of the process's pool, as the asset jobs run it, its pictures spread over
    // the same pool.
    const std::unique_ptr<FTextureExportJob> pooled = MakeJob(Disc, Textures, SpriteReaders());
    ASSERT_TRUE(pooled);
    // The run holds a pool thread itself while its steps hand pictures to the same pool. A step
    // that only waited for other workers could then wait forever on a pool with a single thread.
    const FRun run = GetWorkerPool().Submit([&] { return RunExport(*pooled); }).get();
    ASSERT_FALSE(run.Error) << *run.Error;

    const std::unique_ptr<FTextureExportJob> here = MakeJob(Disc, Temp / "here", SpriteReaders());
    ASSERT_TRUE(here);
    ASSERT_FALSE(RunExport(*here).Error);
    const std::set<std::string> files = ListTree(Original);
    // The names are compared first, so every file read in the loop below is known to exist in both
    // exports.
    EXPECT_EQ(files, ListTree(Temp / "here" / "original"));
    for (const std::string& file : files)
    {
        if (!fs::is_directory(Original / file))
        {
            EXPECT_EQ(ReadFileBytes(Original / file), ReadFileBytes(Temp / "here" / "original" / file))
                << file;
        }
    }
}

TEST_F(TextureExportRun, NamedPicturesBecomeSheetsAndFailingJobsArePassedOver)
{
    FScopedLogCapture log;
    const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, Textures, SpriteReaders());
    ASSERT_TRUE(job);
    const FRun run = RunExport(*job);
    ASSERT_FALSE(run.Error) << *run.Error;
    // Only the file that failed to load is mentioned. The sprite files that hold nothing are
    // passed over without a line, and neither kind gets a folder.
    EXPECT_EQ(log.TakeLines(),
              std::vector<std::string>{"Texture export passes over sprites/04-0007: no sprite file here"});

    const fs::path sprite = Original / "sprites" / "04-0005";
    EXPECT_EQ(ListTree(sprite),
              (std::set<std::string>{"cells-0.png", "cells-0.tsv", "cells-1.png", "cells-1.tsv"}));
    EXPECT_FALSE(fs::exists(Original / "sprites" / "04-0007"));
    EXPECT_FALSE(fs::exists(Original / "sprites" / "04-0006"));

    // Each sheet holds its palette set's pictures, where its index says.
    std::vector<std::string> names;
    const std::vector<FDiscTexture> pictures = CataloguePictures(Disc, SpriteReaders(), &names);
    std::map<std::string, std::vector<FKeyedPicture>> groups;
    // The pictures from the TIM files have no name and are written as files of their own, so only
    // the named ones are gathered into sheets.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (!pictures[i].Name.empty())
        {
            EXPECT_EQ(names[i], "sprites/04-0005");
            groups[pictures[i].Name].emplace_back(
                pictures[i].Key, FRgbaImage{pictures[i].Width, pictures[i].Height, pictures[i].Pixels});
        }
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& [name, keyed] : groups)
    {
        SCOPED_TRACE(name);
        // Two cells with each palette set make two pictures on each sheet.
        EXPECT_EQ(keyed.size(), 2u);
        const std::vector<FTextureSheet> sheets = LayOutTextureSheets(keyed);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(ReadText(sprite / (name + ".tsv")), WriteTextureSheetIndex(sheets[0]));
        TResult<FRgbaImage> decoded =
            DecodePng(ReadFileBytes(sprite / (name + ".png")), FPngLimits{4096, 4096});
        ASSERT_TRUE(decoded) << decoded.ErrorText();
        EXPECT_EQ(*decoded, ComposeTextureSheetImage(sheets[0], keyed));
    }
    // The sheets' textures are listed in the index too, under the sprite file's job.
    EXPECT_EQ(ReadText(Original / "index.tsv"), ExpectedIndex(job->GetCatalogue()));
    EXPECT_NE(ReadText(Original / "index.tsv").find("\tsprites/04-0005\n"), std::string::npos);
}

TEST_F(TextureExportRun, ASecondExportWritesOnlyTheIndexAgain)
{
    {
        const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, Textures, SpriteReaders());
        ASSERT_TRUE(job);
        const FRun run = RunExport(*job);
        ASSERT_FALSE(run.Error) << *run.Error;
    }
    const std::set<std::string> files = ListTree(Original);
    {
        // Two edits that must fare differently: the sheet's index stays because its picture is
        // there, while the export's index is replaced every time.
        std::ofstream(Original / "sprites/04-0005/cells-0.tsv", std::ios::trunc) << "edited by the player\n";
        std::ofstream(Original / "index.tsv", std::ios::trunc) << "stale\n";
    }
    std::map<std::string, FFileStamp> stamps;
    // The stamps are taken after the edits, so they describe the tree as the second export finds
    // it.
    for (const std::string& file : files)
        stamps[file] = Stamp(Original / file);

    FScopedLogCapture log;
    const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, Textures, SpriteReaders());
    ASSERT_TRUE(job);
    const FRun run = RunExport(*job);
    ASSERT_FALSE(run.Error) << *run.Error;
    EXPECT_EQ(ListTree(Original), files);
    for (const std::string& file : files)
    {
        // A folder's stamp follows the entries made in it, so only files are compared, and the
        // index is left out because it is expected to change.
        if (file == "index.tsv" || fs::is_directory(Original / file))
            continue;
        EXPECT_EQ(Stamp(Original / file), stamps[file]) << file;
    }
    EXPECT_EQ(ReadText(Original / "sprites/04-0005/cells-0.tsv"), "edited by the player\n");
    // The old file still exists while the new one is written, so they cannot share an inode. A
    // different number shows that a finished file was moved into place and the old one not written
    // into.
    EXPECT_NE(Stamp(Original / "index.tsv").Inode, stamps["index.tsv"].Inode);
    EXPECT_EQ(ReadText(Original / "index.tsv"), ExpectedIndex(job->GetCatalogue()));
}

TEST_F(TextureExportRun, LinksPlantedOnTheWayAreRefused)
{
    // The first disc file's picture.
    const std::vector<FDiscTexture> pictures = CataloguePictures(Disc, SpriteReaders());
    // The sprite jobs come before the disc files in the catalogue, so the first picture overall
    // belongs to a sheet and has no file named by its key.
    const auto unnamed = std::find_if(pictures.begin(), pictures.end(),
                                      [](const FDiscTexture& picture) { return picture.Name.empty(); });
    ASSERT_NE(unnamed, pictures.end());
    const std::string firstPng = TexturePngName(unnamed->Key);
    struct FCase
    {
        std::string Link;     // below the textures folder
        bool ToFolder = true; // the link names the outside folder, else a file in it
        std::string Error;
    };
    // A linked folder is met when the job prepares its folder, a linked file only when it is
    // written, and the two give different messages. A link at "original" already stops the first
    // job with pictures, which is the sprite file. One at the index lets all jobs finish and fails
    // the last step.
    const std::vector<FCase> cases = {
        {"original", true, "Cannot use the texture folder of sprites/04-0005."},
        {"original/files", true, "Cannot use the texture folder of files/01/0001."},
        {"original/files/01", true, "Cannot use the texture folder of files/01/0001."},
        {"original/files/01/0001", true, "Cannot use the texture folder of files/01/0001."},
        {"original/files/01/0001/" + firstPng, false, "Cannot write the textures of files/01/0001."},
        {"original/files/01/0001/" + firstPng + ".partial", false,
         "Cannot write the textures of files/01/0001."},
        {"original/sprites/04-0005/cells-0.tsv", false, "Cannot write the textures of sprites/04-0005."},
        {"original/sprites/04-0005/cells-1.png", false, "Cannot write the textures of sprites/04-0005."},
        {"original/index.tsv.partial", false, "Cannot write the texture index."},
        {"original/index.tsv", false, "Cannot write the texture index."},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Link);
        FTempFolder temp;
        const fs::path textures = temp / "textures";
        const fs::path outside = temp / "outside";
        fs::create_directories(outside);
        // Only the folders above the link are made, as real folders, so the planted link is the
        // only one on the way.
        fs::create_directories((textures / c.Link).parent_path());
        if (c.ToFolder)
            fs::create_directory_symlink(outside, textures / c.Link);
        else
        {
            temp.WriteText("outside/target", "kept");
            fs::create_symlink(outside / "target", textures / c.Link);
        }

        FScopedLogCapture log;
        const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, textures, SpriteReaders());
        // Creating the job succeeds even when "original" is a link; the refusal comes with the
        // first step that has something to write.
        ASSERT_TRUE(job);
        const FRun run = RunExport(*job);
        EXPECT_EQ(run.Error, c.Error);
        EXPECT_EQ(ListTree(outside), c.ToFolder ? std::set<std::string>{} : std::set<std::string>{"target"});
        if (!c.ToFolder)
        {
            EXPECT_EQ(ReadText(outside / "target"), "kept");
        }
        // A failed step must not leave the export looking finished.
        EXPECT_FALSE(job->IsDone());
    }
}

TEST_F(TextureExportRun, StoppingBetweenStepsLeavesOnlyWholeFiles)
{
    const std::unique_ptr<FTextureExportJob> full = MakeJob(Disc, Temp / "full", SpriteReaders());
    ASSERT_TRUE(full);
    const std::size_t jobs = full->JobCount();
    // As many steps as there are jobs write all pictures but not yet the index, which takes one
    // step more. That is why even the last value still expects an unfinished job.
    for (const std::size_t steps : {std::size_t{1}, std::size_t{3}, jobs - 2, jobs})
    {
        SCOPED_TRACE(steps);
        FTempFolder temp;
        {
            const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, temp / "textures", SpriteReaders());
            ASSERT_TRUE(job);
            // The check is that the step succeeded, not that the export is done: a result holding
            // false is still a success.
            for (std::size_t i = 0; i < steps; ++i)
                ASSERT_TRUE(job->Step());
            EXPECT_FALSE(job->IsDone());
        }
        const fs::path original = temp / "textures" / "original";
        // The index comes last, so an export that was stopped has none, and its presence marks a
        // complete run.
        EXPECT_FALSE(fs::exists(original / "index.tsv"));
        for (const std::string& file : ListTree(original))
        {
            EXPECT_EQ(file.find(".partial"), std::string::npos) << file;
            if (file.ends_with(".png"))
            {
                TResult<FRgbaImage> decoded =
                    DecodePng(ReadFileBytes(original / file), FPngLimits{4096, 4096});
                EXPECT_TRUE(decoded) << file << ": " << decoded.ErrorText();
            }
        }
    }
}

// --- Independent readers ---

std::optional<std::vector<std::string>> CompareCommand(const FImageMagick& magick)
{
    // A prefix means that one program does everything and takes the tool's name as its first
    // argument. Otherwise compare is a program of its own, looked for beside identify. The first
    // element of the result is the program, the rest go before the other arguments.
    if (!magick.IdentifyPrefix.empty())
        return std::vector<std::string>{PathToText(magick.Identify), "compare"};
    const fs::path compare = magick.Identify.parent_path() / "compare";
    if (access(compare.c_str(), X_OK) != 0)
        return std::nullopt;
    return std::vector<std::string>{PathToText(compare)};
}

TEST_F(TextureExportRun, IndependentReadersAgreeWithTheFiles)
{
    const std::optional<fs::path> pngcheck = FindTool("pngcheck");
    if (!pngcheck)
        GTEST_SKIP() << "pngcheck is not installed";
    const std::optional<FImageMagick> magick = FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick is not installed";
    const std::optional<std::vector<std::string>> compare = CompareCommand(*magick);
    if (!compare)
        GTEST_SKIP() << "ImageMagick's compare is not installed";

    const std::unique_ptr<FTextureExportJob> job = MakeJob(Disc, Textures, SpriteReaders());
    ASSERT_TRUE(job);
    const FRun run = RunExport(*job);
    ASSERT_FALSE(run.Error) << *run.Error;

    std::size_t checked = 0;
    for (const std::string& file : ListTree(Original))
    {
        if (!file.ends_with(".png"))
            continue;
        // With -q pngcheck prints only about files with errors, so the output added to the message
        // is the complaint itself.
        const FToolRun result = RunTool(*pngcheck, {"-q", PathToText(Original / file)});
        EXPECT_EQ(result.ExitCode, 0) << file << ": " << result.Output << result.Errors;
        ++checked;
    }
    // The disc files give four names, the repeated picture counted twice, and the sprite file
    // gives two sheets, so six are expected and the bound only rules out a nearly empty export.
    EXPECT_GE(checked, 5u);

    // Every unnamed picture: the size the index lists, and not one texel apart from the catalogue's picture.
    std::vector<std::string> folders;
    const std::vector<FDiscTexture> pictures = CataloguePictures(Disc, SpriteReaders(), &folders);
    const std::string index = ReadText(Original / "index.tsv");
    std::size_t unnamed = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i)
    {
        const FDiscTexture& picture = pictures[i];
        if (!picture.Name.empty())
            continue;
        ++unnamed;
        SCOPED_TRACE(folders[i] + "/" + TexturePngName(picture.Key));
        const fs::path png = Original / folders[i] / TexturePngName(picture.Key);
        const FToolRun size = magick->RunIdentify({"-format", "%w %h", PathToText(png)});
        ASSERT_EQ(size.ExitCode, 0) << size.Errors;
        const std::string key = FormatHex64(picture.Key);
        // The line break before the key ties the match to the start of a line; the header makes
        // sure that even the first entry has one before it. A repeated picture is found at its
        // first entry, which lists the same size as the later one.
        const std::size_t line = index.find("\n" + key + "\t");
        ASSERT_NE(line, std::string::npos);
        // The 2 steps over the line break and the tab around the key, so reading starts at the
        // width.
        std::istringstream fields(index.substr(line + key.size() + 2));
        std::string width;
        std::string height;
        std::getline(fields, width, '\t');
        std::getline(fields, height, '\t');
        EXPECT_EQ(size.Output, width + " " + height);

        const fs::path pam = Temp / (key + ".pam");
        {
            std::ofstream out(pam, std::ios::binary);
            // The reference picture is written by hand in a plain format, straight from the
            // catalogue's texels. The comparison therefore does not depend on the project's own
            // PNG code.
            out << "P7\nWIDTH " << picture.Width << "\nHEIGHT " << picture.Height
                << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
            out.write(reinterpret_cast<const char*>(picture.Pixels.data()),
                      static_cast<std::streamsize>(picture.Pixels.size()));
        }
        std::vector<std::string> arguments(compare->begin() + 1, compare->end());
        // The AE metric counts the pixels that differ, and "null:" throws away the difference
        // picture that compare would otherwise write.
        for (const std::string& argument : {std::string("-metric"), std::string("AE"), PathToText(png),
                                            PathToText(pam), std::string("null:")})
            arguments.push_back(argument);
        const FToolRun compared = RunTool((*compare)[0], arguments);
        EXPECT_EQ(compared.ExitCode, 0) << compared.Output << compared.Errors;
        // compare prints the count on the error stream and may add a normalised value behind it,
        // so only the first character is looked at. The exit code above already rules out a
        // difference.
        EXPECT_EQ(compared.Errors.substr(0, 1), "0") << compared.Errors;
    }
    // The three different TIM pictures of the disc; a smaller number would mean that the loop had
    // skipped some of them.
    EXPECT_EQ(unnamed, 3u);
}

} // namespace
} // namespace Varnoth
