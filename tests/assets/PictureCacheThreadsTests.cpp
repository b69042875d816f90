// The picture cache shared by the composition jobs: many threads ask for the same and for different
// files at once, on the worker pool and on threads of their own, and every file is decoded once, each
// asker gets that one picture, and a file that cannot be read is answered with nothing for all.

#include "core/assets/ReplacementPictures.h"

#include "core/assets/PngImage.h"
#include "core/base/Path.h"
#include "core/base/WorkerPool.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

namespace fs = std::filesystem;

using FPictures = std::vector<std::shared_ptr<const FReplacementPicture>>;

// Paths holds five readable pictures followed by one file that is never written; the loops and
// checks below rely on the missing one being last.
class PictureCacheThreads : public ::testing::Test
{
  protected:
    static constexpr std::size_t FileCount = 6;

    FTempFolder Folder;
    fs::path Canonical = MakeCanonicalPath(Folder.Path());
    FScopedLogCapture Log;
    std::vector<fs::path> Paths;

    void SetUp() override
    {
        for (std::size_t i = 0; i + 1 < FileCount; ++i)
        {
            FRgbaImage image;
            // Widths of 8 to 12 at a height of 8 make the pictures 256, 288, 320, 352 and 384
            // bytes, 1600 in all.
            image.Width = static_cast<std::int32_t>(8 + i);
            image.Height = 8;
            image.Pixels.assign(static_cast<std::size_t>(image.Width) * 8 * 4, static_cast<std::uint8_t>(i));
            const TResult<FBytes> png = EncodePng(image);
            ASSERT_TRUE(png) << png.ErrorText();
            const std::string name = "pictures/" + std::to_string(i) + ".png";
            Folder.Write(name, png.Value());
            Paths.push_back(Canonical / name);
        }
        Paths.push_back(Canonical / "pictures" / "missing.png");
    }

    // Every file, starting at a different one for each asker.
    FPictures AskForAll(FTexturePackPictureCache& cache, std::size_t first)
    {
        // Later rounds overwrite the answers of earlier ones, so what is compared in the end is
        // the third answer. A first of 7 wraps to file 1.
        FPictures pictures(FileCount);
        for (std::size_t round = 0; round < 3; ++round)
            for (std::size_t i = 0; i < FileCount; ++i)
            {
                const std::size_t file = (first + i) % FileCount;
                pictures[file] = cache.GetOrLoad(Canonical, Paths[file]);
            }
        return pictures;
    }

    // Call it only after every asker has finished. It compares pointers, not pixels: two decodes
    // of one file would give equal pixels at different addresses and fail.
    void ExpectOneDecodeEach(const FTexturePackPictureCache& cache, const std::vector<FPictures>& answers)
    {
        ASSERT_FALSE(answers.empty());
        for (std::size_t file = 0; file < FileCount; ++file)
        {
            const bool readable = file + 1 < FileCount;
            EXPECT_EQ(answers[0][file] != nullptr, readable) << file;
            for (const FPictures& answer : answers)
                EXPECT_EQ(answer[file], answers[0][file]) << "file " << file;
        }
        // The failed file takes an entry too, but adds nothing to the bytes summed below.
        EXPECT_EQ(cache.GetEntryCount(), FileCount);
        std::uint64_t bytes = 0;
        for (std::size_t file = 0; file + 1 < FileCount; ++file)
            bytes += answers[0][file]->ByteCount();
        EXPECT_EQ(cache.GetHeldBytes(), bytes);
        // Comparing the whole log also catches a complaint about a readable file.
        const std::vector<std::string> lines = Log.TakeLines();
        EXPECT_EQ(lines,
                  std::vector<std::string>{"Cannot read texture replacement: " + PathToText(Paths.back())})
            << "the missing file is tried once";
    }
};

TEST_F(PictureCacheThreads, ThreadsOfTheirOwnShareOneDecodeOfEachFile)
{
    constexpr std::size_t ThreadCount = 8;
    FTexturePackPictureCache cache;
    // Sized before the threads start, so that each can write its own element without a lock.
    std::vector<FPictures> answers(ThreadCount);
    std::latch start(ThreadCount);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < ThreadCount; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Holds each thread until all eight have arrived, so that their requests overlap.
                start.arrive_and_wait();
                // Even threads all start at file 0 and meet there; odd ones start at 1, 3, 5 and,
                // for thread 7, at 1 again.
                answers[t] = AskForAll(cache, t % 2 == 0 ? 0 : t);
            });
    for (std::thread& thread : threads)
        thread.join();
    ExpectOneDecodeEach(cache, answers);
}

TEST_F(PictureCacheThreads, JobsOnTheWorkerPoolShareOneDecodeOfEachFile)
{
    FWorkerPool pool(4);
    FTexturePackPictureCache cache;
    std::vector<std::future<FPictures>> jobs;
    // Jobs j and j + 6 start at the same file.
    for (std::size_t j = 0; j < 12; ++j)
        jobs.push_back(pool.Submit([&, j] { return AskForAll(cache, j); }));
    std::vector<FPictures> answers;
    // get waits for its job and rethrows what it threw; after the last one no job still uses the
    // cache.
    for (std::future<FPictures>& job : jobs)
        answers.push_back(job.get());
    ExpectOneDecodeEach(cache, answers);
}

} // namespace
} // namespace Varnoth
