// ffmpeg against our movie pictures. Its psxstr demuxer and mdec decoder read a movie of raw sectors that our
// writer and frame encoder made; its full-range 4:2:0 planes (yuvj420p, kept as they are) are compared with
// ours turned into 8-bit samples as the renderer does, clamp(((v + 8) >> 4) + 128). ffmpeg truncates the
// magnitudes of the coefficients, makes escaped ones odd and has an inverse transform of its own, so the
// planes are not equal: every plane of every frame must reach a PSNR of 40 dB. The blocks keep their
// dequantised coefficients within -1,024..1,023, which ffmpeg does not clamp.

#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPicture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/sound/MovieFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

std::vector<std::uint8_t> ToEightBit(const std::vector<std::int16_t>& plane)
{
    std::vector<std::uint8_t> out(plane.size());
    for (std::size_t i = 0; i < plane.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::clamp(((plane[i] + 8) >> 4) + 128, 0, 255));
    return out;
}

double Psnr(const std::uint8_t* ours, const std::uint8_t* theirs, std::size_t count)
{
    double squares = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double d = double(ours[i]) - double(theirs[i]);
        squares += d * d;
    }
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * double(count) / squares);
}

TEST(MovieToolCrossCheck, FfmpegDecodesOurMoviesToTheSamePictures)
{
    const auto ffmpeg = Support::FindTool("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg is not installed";
    Support::FTempFolder folder;
    struct FCase
    {
        std::uint16_t Width;
        std::uint16_t Height;
        std::uint32_t Frames;
    };
    double lowest = std::numeric_limits<double>::infinity();
    for (const FCase& c : {FCase{320, 224, 16}, FCase{64, 48, 8}, FCase{16, 16, 4}})
    {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        const Support::FTestMovie movie = Support::MakeTestMovie(c.Width, c.Height, c.Frames, 4400 + c.Width);
        const auto input = folder.Write("movie.str", movie.Sectors);
        const auto output = folder / "movie.yuv";
        std::filesystem::remove(output);
        const auto run = Support::RunTool(*ffmpeg, {"-v", "error", "-f", "psxstr", "-i", input.string(),
                                                    "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
                                                    "yuvj420p", output.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const FBytes theirs = Support::ReadFileBytes(output);
        const std::size_t luma = std::size_t{c.Width} * c.Height;
        const std::size_t chroma = luma / 4;
        const std::size_t frameBytes = luma + 2 * chroma;
        ASSERT_EQ(theirs.size() % frameBytes, 0u);
        ASSERT_EQ(theirs.size() / frameBytes, c.Frames) << "ffmpeg's frame count";

        for (std::uint32_t f = 0; f < c.Frames; ++f)
        {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            const auto codes = DecodeMovieFrame(movie.Bitstreams[f], c.Width, c.Height);
            ASSERT_TRUE(codes) << codes.ErrorText();
            const auto picture = DecodeMdecPicture(*codes, c.Width, c.Height, GetMdecTables());
            ASSERT_TRUE(picture) << picture.ErrorText();
            const std::uint8_t* frame = theirs.data() + f * frameBytes;
            const struct
            {
                const char* Name;
                std::vector<std::uint8_t> Ours;
                const std::uint8_t* Theirs;
            } planes[] = {{"Y", ToEightBit(picture->Y), frame},
                          {"Cb", ToEightBit(picture->Cb), frame + luma},
                          {"Cr", ToEightBit(picture->Cr), frame + luma + chroma}};
            for (const auto& plane : planes)
            {
                const double psnr = Psnr(plane.Ours.data(), plane.Theirs, plane.Ours.size());
                EXPECT_GE(psnr, 40.0) << plane.Name;
                lowest = std::min(lowest, psnr);
            }
        }
    }
    std::printf("lowest PSNR against ffmpeg's mdec: %.2f dB\n", lowest);
}

} // namespace
} // namespace Varnoth
