// ffmpeg decodes CD-ROM XA ADPCM on its own (the psxstr demuxer and the adpcm_xa decoder): sound sectors
// of random groups (4-bit, mono and stereo, full and half rate, shifts 0 to 12 and filters 0 to 3) decode
// to the same samples through ours and through ffmpeg. Shifts 13 to 15 are left out: the standard does not
// define them, and the console's rule (shift 9) is tested on its own. Video sectors lie between the sound
// sectors, as in a movie.

#include "core/formats/XaAudio.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/formats/MovieWriter.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/formats/XaWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(XaToolCrossCheck, FfmpegDecodesTheSameSamples)
{
    const auto ffmpeg = Support::FindTool("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg is not installed";
    Support::FTempFolder folder;
    struct FCase
    {
        const char* Name;
        std::uint8_t Coding;
    };
    for (const FCase& c : {FCase{"mono", 0x00}, FCase{"stereo", 0x01}, FCase{"mono, half rate", 0x04},
                           FCase{"stereo, half rate", 0x05}})
    {
        SCOPED_TRACE(c.Name);
        std::mt19937 random(c.Coding + 40);
        Support::FMovieStreamWriter writer;
        const FXaCodingInfo info = DecodeXaCodingInfo(c.Coding);
        FXaChannelState left, right;
        std::vector<std::int16_t> ours;
        for (int sector = 0; sector < 24; ++sector)
        {
            const FBytes groups = Support::RandomXaSoundGroups(random, false, 0, 12);
            writer.AddSoundSector(groups, c.Coding);
            // Video sectors between the sound ones, as in a movie.
            if (sector % 4 == 3)
                writer.AddVideoFrame(static_cast<std::uint32_t>(sector / 4 + 1), 16, 16,
                                     Support::EncodeMovieFrame(Support::MakeTestBlocks(6, sector)));
            DecodeXaSector(groups, info, left, right, ours);
        }
        const auto input = folder.Write("sound.str", writer.Bytes());
        const auto output = folder / "sound.raw";
        std::filesystem::remove(output);
        const auto run = Support::RunTool(*ffmpeg, {"-v", "error", "-f", "psxstr", "-i", input.string(), "-f",
                                                    "s16le", "-acodec", "pcm_s16le", output.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const FBytes raw = Support::ReadFileBytes(output);
        std::vector<std::int16_t> theirs(raw.size() / 2);
        for (std::size_t i = 0; i < theirs.size(); ++i)
            theirs[i] = LoadI16Le(raw.data() + 2 * i);
        ASSERT_EQ(theirs.size(), ours.size());
        std::size_t first = 0;
        while (first < ours.size() && ours[first] == theirs[first])
            ++first;
        EXPECT_EQ(first, ours.size()) << "first difference at sample " << first;
    }
}

} // namespace
} // namespace Varnoth
