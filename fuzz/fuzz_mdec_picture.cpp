// Feeds arbitrary bytes to the movie picture decoders. The first four bytes give a picture size of whole
// macroblocks (up to the largest a sector header can claim), the rest are the run-level codes (16-bit
// little-endian) for DecodeMdecPicture and, as they are, a frame bitstream for DecodeMoviePicture, which
// must give what the bitstream decoder and DecodeMdecPicture give together. A decoded picture is
// deblocked and converted; a block taken from the bytes is transformed and held against the formula.

#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPicture.h"
#include "tests/support/sound/MovieFixtures.h"

#include <cstdlib>
#include <cstring>

namespace
{

using namespace Varnoth;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Use(FMovieFrame& picture)
{
    const std::uint64_t samples = std::uint64_t(picture.Width) * std::uint64_t(picture.Height);
    Check(picture.Y.size() == samples && picture.Cb.size() == samples / 4 &&
          picture.Cr.size() == samples / 4);
    Check(picture.LargestScale >= 0 && picture.LargestScale <= 63);
    std::vector<std::uint16_t> pixels(std::min<std::uint64_t>(samples, 4096) + 3);
    ConvertMdecPictureToRgb15(picture, pixels);
    picture.Deblock();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (size < 4)
        return 0;
    const std::int32_t width = 16 * (1 + (data[0] | ((data[1] & 0x0F) << 8)));
    const std::int32_t height = 16 * (1 + (data[2] | ((data[3] & 0x0F) << 8)));
    const FByteSpan rest(data + 4, size - 4);

    std::vector<std::uint16_t> codes(rest.size() / 2);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = LoadU16Le(rest.data() + 2 * i);
    if (auto picture = DecodeMdecPicture(codes, width, height, GetMdecTables()))
        Use(*picture);
    // A size that is not whole macroblocks is refused whatever the codes.
    Check(DecodeMdecPicture(codes, width + 8, height, GetMdecTables()).HasError());

    auto direct = DecodeMoviePicture(rest, width, height, GetMdecTables());
    auto words = DecodeMovieFrame(rest, width, height);
    auto twoSteps = words ? DecodeMdecPicture(*words, width, height, GetMdecTables())
                          : TResult<FMovieFrame>(std::move(words).Error());
    Check(direct.HasValue() == twoSteps.HasValue());
    if (direct)
    {
        Check(direct->Y == twoSteps->Y && direct->Cb == twoSteps->Cb && direct->Cr == twoSteps->Cr &&
              direct->LargestScale == twoSteps->LargestScale);
        Use(*direct);
    }
    else
        Check(direct.ErrorText() == twoSteps.ErrorText());

    if (rest.size() >= 128)
    {
        std::array<std::int16_t, 64> block;
        std::memcpy(block.data(), rest.data(), 128);
        std::array<std::int16_t, 64> out{};
        InverseDctBlock(block, GetMdecTables().InverseDctMatrix, out, 8);
        Check(out == Test::ReferenceInverseDct(block, GetMdecTables().InverseDctMatrix));
    }
    return 0;
}
