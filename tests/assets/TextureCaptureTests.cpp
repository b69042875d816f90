// Texture capture over a temporary textures folder with capture switched on: the saved picture read back
// (also by netpbm), the keys that are not captured again, the eight saves in flight held on a worker pool
// whose threads wait at a gate, a file already at the path, and links planted on the way.

#include "core/assets/TextureCapture.h"

#include "core/assets/BackgroundWaits.h"
#include "core/assets/PngImage.h"
#include "core/assets/TextureExport.h"
#include "core/assets/TexturePacks.h"
#include "core/base/Path.h"
#include "core/base/WorkerPool.h"
#include "tests/support/base/Gate.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using namespace Test;

// The digits all differ and begin with 0, so the expected file name "0123456789abcdef.png" shows
// digit order, the kept leading zero and lower case at once.
constexpr std::uint64_t KeyA = 0x0123456789ABCDEF;
constexpr std::uint64_t KeyB = 0xFEDCBA9876543210;

FRgbaImage MakePicture(std::int32_t width, std::int32_t height, std::uint8_t seed)
{
    FRgbaImage picture;
    picture.Width = width;
    picture.Height = height;
    picture.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Byte i is seed + i * 37 modulo 256, so seed 9 starts 9, 46, 83, 120. As 37 is odd, no value
    // repeats within 256 bytes, and a swapped channel, row or alpha byte shows up in a comparison.
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
        picture.Pixels[i] = static_cast<std::uint8_t>(seed + i * 37);
    return picture;
}

std::vector<fs::path> FilesBelow(const fs::path& folder)
{
    // Folders are listed along with files. A folder that is missing sets the error code and gives
    // an empty list, so callers can ask about places that were never made.
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files.push_back(it->path());
    return files;
}

// Capture switched on over a fresh textures folder; every test leaves no save in flight and the pack
// state as the program starts with it.
class TextureCaptureTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The list of pending saves belongs to the process, not to the fixture. Starting from an
        // empty list is what lets the tests expect exact sizes from PendingCaptures().
        WaitForTextureCaptures();
        fs::create_directories(Textures);
    }
    void TearDown() override
    {
        // The pool's threads must be let go before the wait below. A test that stops at a failed
        // ASSERT may still hold them, and saves queued behind them would never end.
        Pool.Release();
        // The saves write below Temp, which is removed after TearDown when the members are
        // destroyed, so none may still be running by then.
        WaitForTextureCaptures();
        ConfigureTexturePacks({}, false, false, 0xFF);
    }

    // The third argument is the one that switches capture on; NothingIsCapturedWithCaptureOff
    // passes false there and true before it.
    static void CaptureInto(const fs::path& folder) { ConfigureTexturePacks(folder, false, true, 0xFF); }

    fs::path CapturedPath(std::uint64_t key) const
    {
        return Textures / "original" / "captured" / TexturePngName(key);
    }

    // The declaration order matters: Textures is built from Temp, so Temp has to come first.
    FTempFolder Temp;
    fs::path Textures = Temp / "textures";
    FPoolHold Pool;
};

TEST_F(TextureCaptureTest, CapturedPictureIsSavedBelowOriginalCaptured)
{
    CaptureInto(Textures);
    const FRgbaImage picture = MakePicture(3, 2, 9);
    EXPECT_TRUE(ShouldCaptureTexture(KeyA));
    CaptureVramTexture(KeyA, picture);
    // The key is taken at once, before the save has run.
    EXPECT_FALSE(ShouldCaptureTexture(KeyA));
    EXPECT_TRUE(GetTexturePackState().OriginalKeys.contains(KeyA));
    ASSERT_EQ(PendingCaptures().size(), 1u);
    EXPECT_TRUE(PendingCaptures().front().get());
    WaitForTextureCaptures();
    EXPECT_TRUE(PendingCaptures().empty());

    const fs::path path = CapturedPath(KeyA);
    EXPECT_EQ(path.filename(), "0123456789abcdef.png");
    const TResult<FRgbaImage> read = ReadPngFile(path, {.MaxWidth = 16, .MaxHeight = 16});
    ASSERT_TRUE(read) << read.Error().What();
    EXPECT_EQ(*read, picture);
    // The comparison is with the whole listing of the folder, so a leftover ".partial" file would
    // fail it too.
    EXPECT_EQ(FilesBelow(Textures / "original" / "captured"), (std::vector<fs::path>{path}));

    // The checks above use the project's own PNG reader. From here on netpbm reads the file, so a
    // mistake shared by writer and reader cannot hide. Without the tool the test is reported as
    // skipped.
    const std::optional<fs::path> pngtopam = FindTool("pngtopam");
    if (!pngtopam)
        GTEST_SKIP() << "pngtopam is not installed";
    const FToolRun run = RunTool(*pngtopam, {"-alphapam", path.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // The header of a PAM file is text with one field to a line. Searching with the line break
    // keeps "WIDTH 3" from matching a width of 30.
    EXPECT_NE(run.Output.find("WIDTH 3\n"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("HEIGHT 2\n"), std::string::npos);
    EXPECT_NE(run.Output.find("DEPTH 4\n"), std::string::npos);
    const std::string pixels(picture.Pixels.begin(), picture.Pixels.end());
    ASSERT_GE(run.Output.size(), pixels.size());
    // The samples come last in a PAM file, one byte each here, so the final 3 * 2 * 4 = 24 bytes
    // must be the picture itself.
    EXPECT_EQ(run.Output.substr(run.Output.size() - pixels.size()), pixels);
}

TEST_F(TextureCaptureTest, KnownKeysAreNotCapturedAgain)
{
    // A picture of the key in any folder below "original" counts as captured.
    Temp.WriteText("textures/original/some job/deeper/" + TexturePngName(KeyA), "named by the key");
    // The folder is scanned when packs are configured, so the file has to exist before this call.
    // Its content is not a PNG: the name alone makes the key known.
    CaptureInto(Textures);
    EXPECT_FALSE(ShouldCaptureTexture(KeyA));
    CaptureVramTexture(KeyA, MakePicture(2, 2, 1));
    EXPECT_TRUE(PendingCaptures().empty());
    EXPECT_FALSE(fs::exists(CapturedPath(KeyA)));

    // Both calls use one key with different pixels (seeds 2 and 3). Only one save is queued, and
    // the file read back below holds the picture of seed 2, so the first call wins.
    CaptureVramTexture(KeyB, MakePicture(2, 2, 2));
    CaptureVramTexture(KeyB, MakePicture(2, 2, 3));
    EXPECT_EQ(PendingCaptures().size(), 1u);
    WaitForTextureCaptures();
    const TResult<FRgbaImage> read = ReadPngFile(CapturedPath(KeyB), {.MaxWidth = 4, .MaxHeight = 4});
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, MakePicture(2, 2, 2));

    // Switched off and on again, the captured file is among the originals it scans.
    ConfigureTexturePacks(Textures, false, false, 0xFF);
    CaptureInto(Textures);
    EXPECT_FALSE(ShouldCaptureTexture(KeyB));
    // A key with no file is still wanted, which shows that the scan adds the keys it finds and
    // does not simply stop capturing.
    EXPECT_TRUE(ShouldCaptureTexture(0x42));
}

TEST_F(TextureCaptureTest, NothingIsCapturedWithCaptureOff)
{
    ConfigureTexturePacks(Textures, true, false, 0xFF);
    EXPECT_FALSE(ShouldCaptureTexture(KeyA));
    CaptureVramTexture(KeyA, MakePicture(2, 2, 1));
    EXPECT_TRUE(PendingCaptures().empty());
    EXPECT_FALSE(GetTexturePackState().OriginalKeys.contains(KeyA));
    EXPECT_FALSE(fs::exists(Textures / "original"));
}

TEST_F(TextureCaptureTest, FolderThatDoesNotResolveGetsNoSave)
{
    CaptureInto(Textures);
    // Emptying the resolved folder by hand puts the state where a failed resolve would leave it.
    // It has to follow CaptureInto, which sets up the pack state.
    GetTexturePackState().CanonicalFolder.clear();
    CaptureVramTexture(KeyA, MakePicture(2, 2, 1));
    EXPECT_TRUE(PendingCaptures().empty());
    // Taken all the same: it is not read again for every frame.
    EXPECT_FALSE(ShouldCaptureTexture(KeyA));
    EXPECT_FALSE(fs::exists(Textures / "original"));
}

TEST_F(TextureCaptureTest, TexturesFolderReachedThroughALinkAboveIt)
{
    // Here the link lies above the textures folder, which is allowed;
    // LinksPlantedOnThePathAreRefused covers links below it.
    const fs::path real = Temp / "real";
    fs::create_directories(real / "textures");
    fs::create_directory_symlink(real, Temp / "link");
    CaptureInto(Temp / "link" / "textures");
    FScopedLogCapture log;
    CaptureVramTexture(KeyA, MakePicture(4, 1, 5));
    ASSERT_EQ(PendingCaptures().size(), 1u);
    EXPECT_TRUE(PendingCaptures().front().get());
    WaitForTextureCaptures();
    EXPECT_TRUE(log.TakeLines().empty());
    EXPECT_TRUE(fs::is_regular_file(real / "textures" / "original" / "captured" / TexturePngName(KeyA)));
}

TEST_F(TextureCaptureTest, EightSavesInFlightLeaveNoSlot)
{
    CaptureInto(Textures);
    // With every worker waiting, no save can finish, so the number in flight grows by exactly one
    // for each capture.
    Pool.Occupy(GetWorkerPool());
    EXPECT_TRUE(IsCaptureSlotFree());
    static_assert(MaxCapturesInFlight == 8);
    // Keys 1 to 7 leave one slot of the eight free; the capture after the loop takes the last one.
    for (std::uint64_t key = 1; key < MaxCapturesInFlight; ++key)
        CaptureVramTexture(key, MakePicture(1, 1, static_cast<std::uint8_t>(key)));
    EXPECT_TRUE(IsCaptureSlotFree());
    CaptureVramTexture(MaxCapturesInFlight, MakePicture(1, 1, 8));
    EXPECT_FALSE(IsCaptureSlotFree());
    EXPECT_EQ(PendingCaptures().size(), MaxCapturesInFlight);

    Pool.Open();
    // Only the first save is known to have ended after this wait. The others may or may not have,
    // so the size is checked to be below eight and not to be a fixed number.
    PendingCaptures().front().wait();
    EXPECT_TRUE(IsCaptureSlotFree());
    EXPECT_LT(PendingCaptures().size(), MaxCapturesInFlight);
    WaitForTextureCaptures();
    EXPECT_TRUE(IsCaptureSlotFree());
    EXPECT_TRUE(PendingCaptures().empty());
    for (std::uint64_t key = 1; key <= MaxCapturesInFlight; ++key)
        EXPECT_TRUE(fs::is_regular_file(CapturedPath(key))) << key;
}

TEST_F(TextureCaptureTest, FileAlreadyAtThePathCountsAsWritten)
{
    CaptureInto(Textures);
    const fs::path path = CapturedPath(KeyA);
    // Written after CaptureInto, so the scan has not seen it and the key still counts as new. The
    // save is therefore queued and meets the file only when it comes to write.
    Temp.WriteText("textures/original/captured/" + TexturePngName(KeyA), "someone else's");
    FScopedLogCapture log;
    CaptureVramTexture(KeyA, MakePicture(2, 2, 1));
    ASSERT_EQ(PendingCaptures().size(), 1u);
    EXPECT_TRUE(PendingCaptures().front().get());
    WaitForTextureCaptures();
    EXPECT_EQ(ReadFileBytes(path), ToBytes("someone else's"));
    EXPECT_FALSE(fs::exists(fs::path(path.string() + ".partial")));
    EXPECT_TRUE(log.TakeLines().empty());
}

TEST_F(TextureCaptureTest, LinksPlantedOnThePathAreRefused)
{
    for (const std::string planted : {"original", "captured"})
    {
        SCOPED_TRACE(planted);
        const FTempFolder root;
        const fs::path textures = root / "textures";
        const fs::path outside = root / "outside";
        fs::create_directories(textures);
        fs::create_directories(outside);
        // Configured before the link is planted, so the scan of the originals cannot meet it and
        // the refusal has to come from the save itself.
        CaptureInto(textures);
        if (planted == "original")
            fs::create_directory_symlink(outside, textures / "original");
        else
        {
            fs::create_directories(textures / "original");
            fs::create_directory_symlink(outside, textures / "original" / "captured");
        }

        FScopedLogCapture log;
        CaptureVramTexture(KeyA, MakePicture(2, 2, 1));
        ASSERT_EQ(PendingCaptures().size(), 1u);
        EXPECT_FALSE(PendingCaptures().front().get());
        WaitForTextureCaptures();
        // The warning names the path below the resolved textures folder. The temporary folder may
        // itself lie behind a link, so the expected text is built from the canonical form.
        const fs::path path = MakeCanonicalPath(textures) / "original" / "captured" / TexturePngName(KeyA);
        EXPECT_EQ(log.Take(),
                  (std::vector<FLoggedLine>{
                      {ELogLevel::Warning,
                       "Texture path contains a link or leaves its assets folder: " + PathToText(path)}}));
        EXPECT_TRUE(FilesBelow(outside).empty());
        // Refused once, the key is not tried again.
        EXPECT_FALSE(ShouldCaptureTexture(KeyA));
        // The folder of this round goes at the end of the loop body, and the pack state must not
        // go on pointing at it.
        ConfigureTexturePacks({}, false, false, 0xFF);
    }
}

} // namespace
} // namespace Varnoth
