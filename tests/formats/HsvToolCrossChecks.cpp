// ImageMagick's HSV colourspace is the same hexcone model with the hue as a fraction of a turn: its
// conversions of every console colour, and of a grid of HSV triples back to RGB, agree with ours to within
// its 16-bit quantum (and, back in RGB, to within our rounding to 5 bits).

#include "core/formats/PaletteRecolour.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr double Quantum = 65535.0;
// A 5-bit channel widened to 16 bits by a whole factor, so that hue and saturation, which are ratios of
// channel differences, are the same for ImageMagick as for us; the value is scaled by 31 x 2114 / 65535.
constexpr std::uint32_t Widen = 2114;

FBytes Raw16(const std::vector<std::uint16_t>& channels)
{
    FBytes bytes;
    for (std::uint16_t c : channels)
        AppendU16Le(bytes, c);
    return bytes;
}

std::vector<std::uint16_t> Unraw16(const FBytes& bytes)
{
    std::vector<std::uint16_t> channels(bytes.size() / 2);
    for (std::size_t i = 0; i < channels.size(); ++i)
        channels[i] = LoadU16Le(bytes.data() + 2 * i);
    return channels;
}

// Runs `convert` over a picture of 16-bit RGB triples, `colourspace` arguments in between.
std::vector<std::uint16_t> Convert(const Support::FImageMagick& magick, const Support::FTempFolder& folder,
                                   const std::vector<std::uint16_t>& channels, int width,
                                   const std::vector<std::string>& colourspace)
{
    const auto input = folder.Write("in.rgb", Raw16(channels));
    const auto output = folder / "out.rgb";
    std::filesystem::remove(output);
    const int height = static_cast<int>(channels.size() / 3) / width;
    std::vector<std::string> arguments = {"-size",
                                          std::to_string(width) + "x" + std::to_string(height),
                                          "-depth",
                                          "16",
                                          "-endian",
                                          "LSB",
                                          "rgb:" + input.string()};
    arguments.insert(arguments.end(), colourspace.begin(), colourspace.end());
    for (const char* a : {"-depth", "16", "-endian", "LSB"})
        arguments.emplace_back(a);
    arguments.push_back("rgb:" + output.string());
    const auto run = magick.RunConvert(arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    return Unraw16(Support::ReadFileBytes(output));
}

TEST(HsvToolCrossCheck, ImageMagickConvertsEveryColourToTheSameHsv)
{
    const auto magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick (magick or /usr/bin/convert) is not installed";
    Support::FTempFolder folder;
    std::vector<std::uint16_t> channels;
    for (std::uint32_t c = 0; c < 0x8000; ++c)
        for (std::uint32_t shift : {0u, 5u, 10u})
            channels.push_back(static_cast<std::uint16_t>(((c >> shift) & 31) * Widen));
    // The HSV channels are written out as they are, not turned back into RGB.
    const auto theirs =
        Convert(*magick, folder, channels, 256, {"-colorspace", "HSV", "-set", "colorspace", "sRGB"});
    ASSERT_EQ(theirs.size(), channels.size());
    const double tolerance = 1.0 / Quantum;
    int mismatches = 0;
    for (std::uint32_t c = 0; c < 0x8000 && mismatches < 5; ++c)
    {
        const FHsv ours = Rgb15ToHsv(static_cast<std::uint16_t>(c));
        const double hue = theirs[3 * c] / Quantum;
        const double saturation = theirs[3 * c + 1] / Quantum;
        const double value = theirs[3 * c + 2] / Quantum;
        const double hueApart = std::abs(hue - ours.Hue);
        if (std::min(hueApart, 1.0 - hueApart) > tolerance ||
            std::abs(saturation - ours.Saturation) > tolerance ||
            std::abs(value - ours.Value * (31.0 * Widen / Quantum)) > tolerance)
        {
            ++mismatches;
            ADD_FAILURE() << "colour " << c << ": ours " << ours.Hue << " " << ours.Saturation << " "
                          << ours.Value << ", ImageMagick's " << hue << " " << saturation << " " << value;
        }
    }
}

TEST(HsvToolCrossCheck, ImageMagickConvertsHsvToTheSameColours)
{
    const auto magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick (magick or /usr/bin/convert) is not installed";
    Support::FTempFolder folder;
    const std::uint16_t levels[] = {0, 8192, 16384, 24576, 32768, 40960, 49152, 57344, 65535};
    std::vector<std::uint16_t> channels;
    for (std::uint32_t hue = 0; hue <= 65535; hue += 257)
        for (std::uint16_t saturation : levels)
            for (std::uint16_t value : levels)
                channels.insert(channels.end(), {static_cast<std::uint16_t>(hue), saturation, value});
    const auto theirs =
        Convert(*magick, folder, channels, 81, {"-set", "colorspace", "HSV", "-colorspace", "sRGB"});
    ASSERT_EQ(theirs.size(), channels.size());
    int mismatches = 0;
    for (std::size_t i = 0; i + 2 < channels.size() && mismatches < 5; i += 3)
    {
        const FHsv hsv{channels[i] / Quantum, channels[i + 1] / Quantum, channels[i + 2] / Quantum};
        const std::uint16_t ours = HsvToRgb15(hsv);
        for (int k = 0; k < 3; ++k)
        {
            // Ours is rounded to 5 bits, theirs to 16: at most half a 5-bit step apart, plus their quantum.
            const double theirs5 = theirs[i + k] * 31.0 / Quantum;
            const int ours5 = (ours >> (5 * k)) & 31;
            if (std::abs(theirs5 - ours5) > 0.5 + 31.0 / Quantum)
            {
                ++mismatches;
                ADD_FAILURE() << "HSV " << hsv.Hue << " " << hsv.Saturation << " " << hsv.Value << " channel "
                              << k << ": ours " << ours5 << ", ImageMagick's " << theirs5;
                break;
            }
        }
    }
}

} // namespace
} // namespace Varnoth
