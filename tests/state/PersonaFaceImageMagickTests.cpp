// The persona face's shrink against ImageMagick's Lanczos resize: away from the edges, where we clamp the
// source indexes into the face and ImageMagick drops the taps that fall outside its picture, the colours
// agree to within half a 5-bit step (in practice to within ImageMagick's 16-bit steps). The face has
// enough fine detail that a filter of 2 or 4 lobes would already miss by more than half a step.
//
// The filters match: ImageMagick's "Lanczos" is a sinc windowed by a sinc over 3 lobes (its
// filter:verbose report: filter and window SincFast, support 3), the same weight as ours,
// sin(pi u / 3) sin(pi u) 3 / (pi^2 u^2) for |u| < 3; lobes=3 is passed anyway so that the count is
// pinned. When shrinking, both widen the window by the scale and centre output i at (i + 0.5) x scale.
//
// The colours stay in the stored values: ImageMagick takes raw RGB as sRGB and resizes what is stored,
// without turning it into linear light first. "-set colorspace RGB" would be wrong here: it makes
// ImageMagick turn the result from linear into sRGB when writing it.

#include "core/state/PersonaFace.h"

#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/state/PersonaFaceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A 5-bit channel widened to 16 bits by a whole factor (31 becomes 65534), and narrowed back by it.
constexpr double Widen = 2114.0;
constexpr int FaceSide = 64;
// Outputs this close to the picture's edge reach past it, where the two handle the taps differently.
constexpr int Border = 3;

// The palette index of the face's pixel (x, y): the column of 4 pixels in its high bits, then the row's
// and the column's place in a run of 4.
int PixelIndex(int x, int y)
{
    return (x / 4) * 16 + (y % 4) * 4 + x % 4;
}

// Colours without hard edges but with detail the filter's shape shows in: red rises in small steps to
// the right (so a lost mirror shows), green is a cosine wave of 4 pixels down and blue one across (near
// the finest the shrunk face can hold, where the filter's lobes matter most). Every channel keeps 3 or
// more inside 0..31, so that ImageMagick, which keeps 16-bit integers between its passes, never clips
// the filter's slight overshoot.
std::vector<std::uint16_t> MakeFacePalette()
{
    std::vector<std::uint16_t> palette(256);
    for (std::size_t i = 0; i < palette.size(); ++i)
    {
        const auto wave = [](std::size_t phase)
        {
            return static_cast<std::uint16_t>(
                16 + std::lround(12.0 * std::cos(std::numbers::pi / 2.0 * static_cast<double>(phase))));
        };
        const auto red =
            static_cast<std::uint16_t>(3 + std::lround(25.0 * static_cast<double>(i / 16) / 15.0));
        palette[i] = static_cast<std::uint16_t>(red | wave(i / 4 % 4) << 5 | wave(i % 4) << 10);
    }
    return palette;
}

// Raw 16-bit RGB of the face as our shrink sees it, mirrored left to right.
FBytes MirroredRaw16(const std::vector<std::uint16_t>& palette)
{
    FBytes bytes;
    for (int y = 0; y < FaceSide; ++y)
        for (int x = 0; x < FaceSide; ++x)
        {
            const std::uint16_t colour = palette[static_cast<std::size_t>(PixelIndex(FaceSide - 1 - x, y))];
            for (int shift : {0, 5, 10})
                AppendU16Le(bytes, static_cast<std::uint16_t>(((colour >> shift) & 31) * Widen));
        }
    return bytes;
}

struct FShrinkCase
{
    const char* Name;
    std::int32_t Side;
    FPersonaCrop Crop;
};

TEST(PersonaFaceImageMagickCrossCheck, ShrinkMatchesImageMagickLanczosInside)
{
    const auto magick = Support::FindImageMagick();
    if (!magick)
        GTEST_SKIP() << "ImageMagick (magick or /usr/bin/convert) is not installed";

    const std::vector<std::uint16_t> palette = MakeFacePalette();
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < FaceSide; ++y)
        for (int x = 0; x < FaceSide; ++x)
            pixels.push_back(static_cast<std::uint8_t>(PixelIndex(x, y)));
    const FBytes face = Support::MakePersonaFaceFile({.Pixels = pixels, .Palette = palette});

    Support::FTempFolder folder;
    const auto input = folder.Write("face.rgb", MirroredRaw16(palette));

    // The menus' large face, and the battle HUD's square inside its line; ImageMagick is handed the crop
    // alone, so near the crop's edges it sees none of the face around it while we do.
    const FShrinkCase cases[] = {
        {"large face", 48, {0, 0, 64}},
        {"small face", 22, {10, 4, 40}},
    };
    for (const FShrinkCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        const TResult<std::vector<FPersonaColour>> ours = ShrinkPersonaFace(face, test.Side, test.Crop);
        ASSERT_TRUE(ours) << ours.ErrorText();
        ASSERT_EQ(ours->size(), static_cast<std::size_t>(test.Side * test.Side));

        const auto output = folder / "shrunk.rgb";
        std::filesystem::remove(output);
        const std::string side = std::to_string(test.Side);
        const auto run =
            magick->RunConvert({"-size",
                                "64x64",
                                "-depth",
                                "16",
                                "-endian",
                                "LSB",
                                "rgb:" + input.string(),
                                "-crop",
                                std::to_string(test.Crop.Side) + "x" + std::to_string(test.Crop.Side) + "+" +
                                    std::to_string(test.Crop.X) + "+" + std::to_string(test.Crop.Y),
                                "+repage",
                                "-filter",
                                "Lanczos",
                                "-define",
                                "filter:lobes=3",
                                "-resize",
                                side + "x" + side,
                                "-depth",
                                "16",
                                "-endian",
                                "LSB",
                                "rgb:" + output.string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const FBytes theirs = Support::ReadFileBytes(output);
        ASSERT_EQ(theirs.size(), static_cast<std::size_t>(test.Side * test.Side * 3 * 2));

        double largest = 0.0;
        int mismatches = 0;
        for (int y = Border; y < test.Side - Border; ++y)
            for (int x = Border; x < test.Side - Border; ++x)
            {
                const std::size_t at = static_cast<std::size_t>(y * test.Side + x);
                const FPersonaColour& colour = (*ours)[at];
                const double mine[] = {colour.Red, colour.Green, colour.Blue};
                for (std::size_t k = 0; k < 3; ++k)
                {
                    const double their = LoadU16Le(theirs.data() + 2 * (3 * at + k)) / Widen;
                    const double apart = std::abs(their - mine[k]);
                    largest = std::max(largest, apart);
                    if (apart > 0.5 && ++mismatches <= 5)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": ours "
                                      << mine[k] << ", ImageMagick's " << their;
                }
            }
        EXPECT_EQ(mismatches, 0) << "largest difference " << largest;
        RecordProperty(std::string(test.Name) + " largest difference", std::to_string(largest));
    }
}

} // namespace
} // namespace Varnoth
