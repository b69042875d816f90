/*
 * Checks how a folder tree of wave files becomes a map from 64-bit keys to paths, and how that map
 * then hands out a song's recording. ListMusicReplacements walks the folder and returns a result
 * around a pointer to the map, hence the double dereference in the tests. ReadMusicReplacement and
 * FExternalAssets::FindMusic lead a key through the map to the file's bytes, with three outcomes
 * kept apart: bytes, success without a value, and an error. Listing goes by the name and reading
 * checks the size, so an empty file gets into the map and fails when it is read.
 */
#include "core/assets/MusicReplacements.h"

#include "core/assets/ExternalAssets.h"
#include "core/base/Path.h"
#include "core/formats/WaveMusic.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/formats/WaveWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;

// A short recording of our own builder; the listing does not look inside.
FBytes SmallWave()
{
    const std::int16_t samples[] = {0, 1000, 0, -1000};
    const Support::FWaveChunk chunks[] = {Support::FormatChunk({}), Support::DataChunk(samples)};
    return Support::BuildRiffWave(chunks);
}

// A key is a run of exactly 16 hex digits, in either case, right before the extension. Seventeen
// digits are refused rather than cut to their last 16, and 15 are not padded.
TEST(MusicReplacements, ListsTheWaveFilesNamedByAKeyAndTheFirstOfEachKeyWins)
{
    Support::FTempFolder folder;
    const FBytes wave = SmallWave();
    for (const char* name : {
             "song-05-0123456789abcdef.wav",
             "My Take 0123456789ABCDEF.WAV",       // one key; "My" sorts first
             "a0123456789abcdef.wav",              // 17 digits
             "song-123456789abcdef.wav",           // 15 digits
             "original/0000000000000001.wav",      // the export's own folder
             "deep/original/0000000000000002.wav", // one of that name deeper down
             ".hidden/0000000000000003.wav",
             ".0000000000000004.wav", // dot folders and dot files
             "deep/.x/0000000000000005.wav",
             "real 0000000000000006.wav",
             "notes 0000000000000008.txt",
             "0000000000000009.wav/inside.txt", // a folder with a recording's name
             "sub/take 00000000000000AB.Wav",
         })
        folder.Write(name, wave);
    // Key 7 exists only as a link, so it would turn up in the map if links to files were followed.
    // The folder link leads to deep a second time.
    fs::create_symlink(folder / "real 0000000000000006.wav", folder / "link 0000000000000007.wav");
    fs::create_directory_symlink(folder / "deep", folder / "linked folder");

    const auto listed = ListMusicReplacements(folder.Path());
    ASSERT_TRUE(listed) << listed.ErrorText();
    const FMusicReplacementMap expected = {
        {0x0123456789abcdefull, folder / "My Take 0123456789ABCDEF.WAV"},
        {0x2, folder / "deep/original/0000000000000002.wav"},
        {0x6, folder / "real 0000000000000006.wav"},
        {0xab, folder / "sub/take 00000000000000AB.Wav"},
    };
    // The whole maps are compared, so one entry too many fails as surely as a missing one.
    EXPECT_EQ(**listed, expected);
}

TEST(MusicReplacements, AFolderThatIsNotThereIsAnEmptyMap)
{
    Support::FTempFolder folder;
    const fs::path file = folder.Write("a file", SmallWave());
    // A missing path, a plain file and an empty path all count as having no replacements; only a
    // folder that exists and cannot be walked is an error.
    for (const fs::path& path : {folder / "missing", file, fs::path()})
    {
        SCOPED_TRACE(path.string());
        const auto listed = ListMusicReplacements(path);
        ASSERT_TRUE(listed) << listed.ErrorText();
        EXPECT_TRUE((*listed)->empty());
    }
}

TEST(MusicReplacements, AWalkThatFailsSaysSo)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the administrator reads every folder, so no walk fails here";
    Support::FTempFolder folder;
    folder.Write("locked/0000000000000001.wav", SmallWave());
    fs::permissions(folder / "locked", fs::perms::none);
    const auto listed = ListMusicReplacements(folder.Path());
    // The rights come back before the assertions, because ASSERT_FALSE leaves the test at once and
    // a locked folder could not be emptied afterwards.
    fs::permissions(folder / "locked", fs::perms::owner_all);
    ASSERT_FALSE(listed);
    // One unreadable folder fails the whole listing instead of giving a map that silently lacks
    // its files.
    EXPECT_EQ(listed.ErrorText(), "cannot list the music replacements: Permission denied");
}

TEST(MusicReplacements, ReadsTheFileOfAKeyWithItsSizeChecked)
{
    Support::FTempFolder folder;
    const FBytes wave = SmallWave();
    const fs::path good = folder.Write("0000000000000001.wav", wave);
    const fs::path empty = folder.Write("0000000000000002.wav", {});
    const fs::path large = folder.Write("0000000000000003.wav", {});
    // Past 512 MiB as a sparse file: refused by its size before anything is read or allocated.
    fs::resize_file(large, MaxMusicReplacementBytes + 1);
    // This file has to exist during the listing and be gone before the read. Removed earlier, key
    // 4 would not be in the map and would give success without a value, as key 9 does.
    const fs::path gone = folder.Write("0000000000000004.wav", wave);
    const auto listed = ListMusicReplacements(folder.Path());
    ASSERT_TRUE(listed) << listed.ErrorText();
    fs::remove(gone);

    struct FCase
    {
        std::uint64_t Key;
        std::string Error; // empty for success; a trailing "*" matches any rest
        // Whether bytes are expected; it counts only for cases with an empty Error.
        bool Value;
    };
    const std::string invalid = "music replacement has an invalid size: ";
    const FCase cases[] = {
        {1, "", true},
        {9, "", false},
        {2, invalid + PathToText(empty), false},
        {3, invalid + PathToText(large), false},
        {4, "cannot read the size of *", false}, // gone since the listing
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Key);
        const auto read = ReadMusicReplacement(**listed, c.Key);
        // An empty Error does not end with the star, so success cases pass on to the last branch.
        if (c.Error.ends_with('*'))
        {
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.ErrorText().starts_with(c.Error.substr(0, c.Error.size() - 1)))
                << read.ErrorText();
        }
        else if (!c.Error.empty())
        {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.ErrorText(), c.Error);
        }
        else
        {
            ASSERT_TRUE(read) << read.ErrorText();
            // Key 9 was never listed: the read succeeds and holds no value, which tells "no
            // replacement" from "a broken replacement".
            ASSERT_EQ(read->has_value(), c.Value);
            EXPECT_EQ(read->value_or(FBytes{}), c.Value ? wave : FBytes{});
        }
    }
}

TEST(MusicReplacements, TheExternalAssetsFindMusicThroughTheirMapWhileInUse)
{
    Support::FTempFolder folder;
    const FBytes wave = SmallWave();
    folder.Write("music/take 000000000000abcd.wav", wave);
    folder.Write("music/0000000000000002.wav", {});
    FExternalAssets assets(folder.Path(), {}, {});
    // True only for a success without bytes, so an error cannot pass for "nothing found".
    const auto none = [](const TResult<std::optional<FBytes>>& found)
    { return found && !found->has_value(); };

    EXPECT_TRUE(none(assets.FindMusic(0xabcd))) << "no map yet";
    assets.SetInUse(true);
    EXPECT_TRUE(none(assets.FindMusic(0xabcd))) << "in use without a map";
    const auto listed = ListMusicReplacements(folder / "music");
    ASSERT_TRUE(listed);
    assets.SetMusicReplacements(*listed);
    EXPECT_EQ(assets.GetMusicReplacements(), *listed);
    const auto found = assets.FindMusic(0xabcd);
    ASSERT_TRUE(found) << found.ErrorText();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ(**found, wave);
    EXPECT_TRUE(none(assets.FindMusic(0x1234)));
    // Key 2 is in the map because listing accepts the empty file; the size check of the read turns
    // it into an error.
    EXPECT_FALSE(assets.FindMusic(2)) << "an empty recording fails the song's load";
    // The map set above is not consulted once the assets are out of use, so the key found a moment
    // ago gives nothing.
    assets.SetInUse(false);
    EXPECT_TRUE(none(assets.FindMusic(0xabcd)));
}

TEST(MusicReplacements, IsWaveFileNameLooksAtTheExtensionInAnyCase)
{
    struct FCase
    {
        const char* Path;
        bool Wave;
    };
    // The name .wav is all stem to std::filesystem and has no extension, so it does not count; in
    // a.wav.txt only the last extension matters.
    for (const FCase& c :
         {FCase{"a.wav", true}, FCase{"b.WAV", true}, FCase{"dir.x/c.wAv", true}, FCase{".wav", false},
          FCase{"a.wave", false}, FCase{"a.wav.txt", false}, FCase{"wav", false}, FCase{"a.", false}})
        EXPECT_EQ(IsWaveFileName(c.Path), c.Wave) << c.Path;
}

TEST(MusicReplacementCrossCheck, ReadsRecordingsThatSoxMade)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;
    struct FCase
    {
        const char* Name;
        std::vector<std::string> Format;
        std::uint32_t Rate;
        std::uint16_t Channels;
    };
    const FCase cases[] = {
        {"song-01-00000000000000aa.wav", {"-r", "44100", "-c", "2"}, 44100, 2},
        {"Mono Take 00000000000000BB.WAV", {"-r", "22050", "-c", "1"}, 22050, 1},
    };
    for (const FCase& c : cases)
    {
        std::vector<std::string> arguments = {"-n", "-b", "16"};
        arguments.insert(arguments.end(), c.Format.begin(), c.Format.end());
        // The format options must stand before the output name, since sox applies them to the file
        // that follows; the synth effect comes after it.
        arguments.insert(arguments.end(), {(folder / c.Name).string(), "synth", "0.5", "sine", "440"});
        const auto made = Support::RunTool(*sox, arguments);
        ASSERT_EQ(made.ExitCode, 0) << made.Errors;
    }
    const auto listed = ListMusicReplacements(folder.Path());
    ASSERT_TRUE(listed) << listed.ErrorText();
    ASSERT_EQ((*listed)->size(), 2u);
    for (const auto& [key, c] : {std::pair{0xaaull, cases[0]}, std::pair{0xbbull, cases[1]}})
    {
        SCOPED_TRACE(c.Name);
        const auto read = ReadMusicReplacement(**listed, key);
        ASSERT_TRUE(read) << read.ErrorText();
        ASSERT_TRUE(read->has_value());
        const auto music = ReadWaveMusic(**read);
        ASSERT_TRUE(music) << music.ErrorText();
        EXPECT_EQ(music->SampleRate, c.Rate);
        EXPECT_EQ(music->Channels, c.Channels);
        // Half a second gives Rate / 2 frames, with one sample per channel: 44100 / 2 * 2 = 44100
        // for the stereo file and 22050 / 2 * 1 = 11025 for the mono one.
        EXPECT_EQ(music->Samples.size(), std::size_t{c.Rate} / 2 * c.Channels);
    }
}

} // namespace
} // namespace Varnoth
