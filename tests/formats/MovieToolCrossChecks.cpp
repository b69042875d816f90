// ffmpeg reads the console's movie format on its own (the psxstr demuxer and the mdec decoder): a stream
// of raw sectors that our writer and frame encoder made is accepted, with the frame size and the number of
// frames we wrote, and every frame decodes. (The sound library's tests compare the decoded pictures.)

#include "core/formats/FrameBitstream.h"
#include "core/formats/MovieSectors.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/formats/MovieWriter.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

struct FMovie
{
    FBytes Sectors;
    std::vector<FBytes> Bitstreams;
};

FMovie WriteMovie(std::uint16_t width, std::uint16_t height, int frames)
{
    FMovie movie;
    Support::FMovieStreamWriter writer;
    const std::size_t blocks = std::size_t{width} / 16 * (height / 16) * 6;
    for (int f = 0; f < frames; ++f)
    {
        Support::FFrameEncoding encoding;
        encoding.Quantiser = static_cast<std::uint8_t>(1 + f % 8);
        const FBytes bitstream =
            Support::EncodeMovieFrame(Support::MakeTestBlocks(blocks, 100 + f), encoding);
        writer.AddVideoFrame(static_cast<std::uint32_t>(f + 1), width, height, bitstream);
        movie.Bitstreams.push_back(bitstream);
    }
    movie.Sectors = writer.Bytes();
    return movie;
}

std::string Probe(const std::filesystem::path& ffprobe, const std::filesystem::path& file)
{
    const auto run =
        Support::RunTool(ffprobe, {"-v", "error", "-f", "psxstr", "-count_frames", "-select_streams", "v:0",
                                   "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                                   "default=noprint_wrappers=1", file.string()});
    return run.Output + run.Errors;
}

TEST(MovieToolCrossCheck, FfprobeSeesOurFramesAndTheirSize)
{
    const auto ffprobe = Support::FindTool("ffprobe");
    if (!ffprobe)
        GTEST_SKIP() << "ffprobe is not installed";
    Support::FTempFolder folder;
    struct FCase
    {
        std::uint16_t Width;
        std::uint16_t Height;
        int Frames;
    };
    for (const FCase& c : {FCase{320, 224, 5}, FCase{64, 32, 12}, FCase{16, 16, 3}})
    {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        const FMovie movie = WriteMovie(c.Width, c.Height, c.Frames);
        const auto file = folder.Write("movie.str", movie.Sectors);
        const std::string report = Probe(*ffprobe, file);
        EXPECT_NE(report.find("codec_name=mdec"), std::string::npos) << report;
        EXPECT_NE(report.find("width=" + std::to_string(c.Width) + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("height=" + std::to_string(c.Height) + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("nb_read_frames=" + std::to_string(c.Frames) + "\n"), std::string::npos)
            << report;

        // Our own reading of the same sectors gives the same frames.
        FMovieFrameAssembler assembler;
        std::vector<FMovieFrameData> frames;
        for (std::size_t s = 0; s + CdRawSectorBytes <= movie.Sectors.size(); s += CdRawSectorBytes)
            if (auto frame = assembler.AddMovieSector(FByteSpan(movie.Sectors).subspan(s + 24, 2048)))
                frames.push_back(std::move(*frame));
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.Frames));
        for (std::size_t f = 0; f < frames.size(); ++f)
        {
            EXPECT_EQ(frames[f].Bitstream, movie.Bitstreams[f]);
            EXPECT_TRUE(DecodeMovieFrame(frames[f].Bitstream, frames[f].Width, frames[f].Height));
        }
    }
}

TEST(MovieToolCrossCheck, FfmpegDecodesEveryFrame)
{
    const auto ffmpeg = Support::FindTool("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg is not installed";
    Support::FTempFolder folder;
    const FMovie movie = WriteMovie(64, 48, 6);
    const auto file = folder.Write("movie.str", movie.Sectors);
    const auto out = folder / "frames.yuv";
    const auto run = Support::RunTool(*ffmpeg, {"-v", "error", "-f", "psxstr", "-i", file.string(), "-f",
                                                "rawvideo", "-pix_fmt", "yuv420p", out.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // The demuxer reports an input/output error at the stream's end; a bad code would be reported by the
    // decoder ("ac-tex damaged", "Error while decoding").
    EXPECT_EQ(run.Errors.find("damaged"), std::string::npos) << run.Errors;
    EXPECT_EQ(run.Errors.find("decoding"), std::string::npos) << run.Errors;
    EXPECT_EQ(Support::ReadFileBytes(out).size(), 6u * 64 * 48 * 3 / 2);
}

} // namespace
} // namespace Varnoth
