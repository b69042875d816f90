// DecodeMoviePicture against the one-pass decoder it replaced (tests/support/sound/MoviePictureReference)
// and the two steps through the code words: the same picture, or the same error text, for the benchmark's
// movie, the fuzz targets' seeds and thousands of random, truncated and corrupted bitstreams.

#include "core/base/ByteSource.h"
#include "core/disc/Iso9660.h"
#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPicture.h"
#include "core/sound/MovieStreamReader.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/sound/MovieFixtures.h"
#include "tests/support/sound/MoviePictureReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TResult<FMovieFrame> InTwoSteps(FByteSpan bitstream, std::int32_t width, std::int32_t height)
{
    auto codes = DecodeMovieFrame(bitstream, width, height);
    if (codes.HasError())
        return std::move(codes).Error();
    return DecodeMdecPicture(*codes, width, height, GetMdecTables());
}

::testing::AssertionResult Same(const TResult<FMovieFrame>& fast, const TResult<FMovieFrame>& plain)
{
    if (fast.HasValue() != plain.HasValue())
        return ::testing::AssertionFailure()
               << "one gives a picture, the other '" << fast.ErrorText() << plain.ErrorText() << "'";
    if (fast.HasError())
    {
        if (fast.ErrorText() != plain.ErrorText())
            return ::testing::AssertionFailure() << fast.ErrorText() << " / " << plain.ErrorText();
        return ::testing::AssertionSuccess();
    }
    if (fast->Width != plain->Width || fast->Height != plain->Height ||
        fast->LargestScale != plain->LargestScale || fast->Y != plain->Y || fast->Cb != plain->Cb ||
        fast->Cr != plain->Cr)
        return ::testing::AssertionFailure() << "the pictures differ";
    return ::testing::AssertionSuccess();
}

// Counts the pictures and errors it was given, so that a test can tell its inputs reached both.
struct FCoverage
{
    std::size_t Pictures = 0;
    std::size_t Errors = 0;
};

void ExpectAllAgree(FByteSpan bitstream, std::int32_t width, std::int32_t height, FCoverage& coverage)
{
    const TResult<FMovieFrame> fast = DecodeMoviePicture(bitstream, width, height, GetMdecTables());
    EXPECT_TRUE(Same(fast, Support::DecodeMoviePictureReference(bitstream, width, height, GetMdecTables())));
    EXPECT_TRUE(Same(fast, InTwoSteps(bitstream, width, height)));
    ++(fast.HasValue() ? coverage.Pictures : coverage.Errors);
}

TEST(DecodeMoviePictureIdentity, TheBenchmarksMovie)
{
    const Support::FTestMovie movie = Support::MakeTestMovie(320, 224, 300, 9000);
    FCoverage coverage;
    for (std::size_t f = 0; f < movie.Bitstreams.size(); ++f)
    {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        ExpectAllAgree(movie.Bitstreams[f], 320, 224, coverage);
    }
    EXPECT_EQ(coverage.Pictures, 300u);
}

// The seeds of the fuzz targets that decode movie pictures, read as those targets read them.
TEST(DecodeMoviePictureIdentity, TheFuzzSeeds)
{
    const std::filesystem::path seeds = VARNOTH_FUZZ_SEEDS;
    FCoverage coverage;
    std::size_t files = 0;
    for (const char* target : {"fuzz_frame_bitstream", "fuzz_mdec_picture"})
        for (const auto& entry : std::filesystem::directory_iterator(seeds / target))
        {
            SCOPED_TRACE(entry.path().string());
            const FBytes data = Support::ReadFileBytes(entry.path());
            ASSERT_GE(data.size(), 4u);
            const std::int32_t width = 16 * (1 + (data[0] | ((data[1] & 0x0F) << 8)));
            const std::int32_t height = 16 * (1 + (data[2] | ((data[3] & 0x0F) << 8)));
            ExpectAllAgree(FByteSpan(data).subspan(4), width, height, coverage);
            ++files;
        }
    for (const auto& entry : std::filesystem::directory_iterator(seeds / "fuzz_movie_stream"))
    {
        SCOPED_TRACE(entry.path().string());
        const FBytes data = Support::ReadFileBytes(entry.path());
        ASSERT_GE(data.size(), 5u);
        const std::uint32_t sectorSize = (data[0] & 1) != 0 ? CdRawSectorBytes : CdUserDataBytes;
        const FIso9660 disc(std::make_shared<FMemoryByteSource>(FBytes(data.begin() + 5, data.end())),
                            sectorSize, 0);
        FMovieStreamReader reader(disc, LoadU16Le(data.data() + 1), LoadU16Le(data.data() + 3));
        while (true)
        {
            std::vector<std::int16_t> samples;
            auto frame = reader.ReadNext(samples);
            if (!frame || !frame->has_value())
                break;
            ExpectAllAgree((*frame)->Bitstream, (*frame)->Width, (*frame)->Height, coverage);
        }
        ++files;
    }
    EXPECT_GE(files, 4u);
    EXPECT_GT(coverage.Pictures + coverage.Errors, 0u);
}

// The end of the data at every byte of a few frames, even and odd lengths, and then with bytes after the
// frame's own (zeros, all ones): the decoder's copy of the bits, its last lone byte and the zeros it reads
// past the end must give what the word-by-word reader gives.
TEST(DecodeMoviePictureIdentity, EveryLengthOfAFrame)
{
    FCoverage coverage;
    for (std::uint32_t seed = 0; seed < 6; ++seed)
    {
        const std::uint8_t quantiser = static_cast<std::uint8_t>(1 + seed % 8);
        const FBytes frame =
            seed % 2 == 0 ? Support::EncodeMovieFrame(Support::MakeMovieBlocks(12, quantiser, seed),
                                                      {.Quantiser = quantiser})
                          : Support::EncodeMovieFrame(Support::MakeTestBlocks(12, seed),
                                                      {.Quantiser = quantiser, .EndMarker = seed % 4 == 1});
        for (std::size_t length = 8; length <= frame.size(); ++length)
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << length << " bytes");
            ExpectAllAgree(FByteSpan(frame).first(length), 32, 16, coverage);
        }
        for (const std::uint8_t tail : {std::uint8_t{0}, std::uint8_t{0xFF}})
            for (std::size_t extra = 1; extra <= 9; ++extra)
            {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << extra << " more bytes");
                FBytes longer = frame;
                longer.insert(longer.end(), extra, tail);
                ExpectAllAgree(longer, 32, 16, coverage);
            }
        if (HasFailure())
            return;
    }
    EXPECT_GT(coverage.Pictures, 12u);
    EXPECT_GT(coverage.Errors, 100u);
}

// Frames of small pictures, whole and then spoilt: cut at any length, bits flipped, bytes replaced, runs of
// the bitstream's own bytes repeated, and bytes at random behind a good header, so that the fast paths'
// ends of data, bad codes, escapes and overlong blocks are all met.
TEST(DecodeMoviePictureIdentity, RandomAndSpoiltBitstreams)
{
    std::mt19937 random(113);
    FCoverage coverage;
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{16, 16}, {32, 16}, {48, 32}, {80, 48}};
    for (int i = 0; i < 4000; ++i)
    {
        SCOPED_TRACE(testing::Message() << "input " << i);
        const auto [width, height] = sizes[random() % 4];
        const std::size_t blocks = std::size_t(width / 16) * std::size_t(height / 16) * 6;
        const std::uint8_t quantiser =
            static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 64 : 1 + random() % 8);
        FBytes bitstream =
            random() % 2 == 0
                ? Support::EncodeMovieFrame(
                      Support::MakeMovieBlocks(blocks, quantiser, static_cast<std::uint32_t>(i)),
                      {.Quantiser = quantiser})
                : Support::EncodeMovieFrame(Support::MakeTestBlocks(blocks, static_cast<std::uint32_t>(i)),
                                            {.Quantiser = quantiser, .EndMarker = random() % 2 == 0});
        switch (random() % 6)
        {
        case 0: // whole
            break;
        case 1: // cut
            bitstream.resize(8 + random() % (bitstream.size() - 7));
            break;
        case 2: // bits flipped
            for (std::uint32_t n = 1 + random() % 4; n > 0; --n)
            {
                const std::size_t at = 8 + random() % (bitstream.size() - 8);
                bitstream[at] = static_cast<std::uint8_t>(bitstream[at] ^ (1u << (random() % 8)));
            }
            break;
        case 3: // bytes replaced, then perhaps cut
            for (std::uint32_t n = 1 + random() % 8; n > 0; --n)
                bitstream[8 + random() % (bitstream.size() - 8)] = static_cast<std::uint8_t>(random());
            if (random() % 2 == 0)
                bitstream.resize(8 + random() % (bitstream.size() - 7));
            break;
        case 4: // a run of its own bytes repeated further on
        {
            const std::size_t from = 8 + random() % (bitstream.size() - 8);
            const std::size_t to = 8 + random() % (bitstream.size() - 8);
            const std::size_t length =
                std::min<std::size_t>({1 + random() % 32, bitstream.size() - from, bitstream.size() - to});
            std::copy_n(FBytes(bitstream).begin() + static_cast<std::ptrdiff_t>(from), length,
                        bitstream.begin() + static_cast<std::ptrdiff_t>(to));
            break;
        }
        default: // random bytes behind the header, of a length near the frame's
            for (std::size_t at = 8; at < bitstream.size(); ++at)
                bitstream[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
            bitstream.resize(8 + random() % (bitstream.size() - 7));
            break;
        }
        ExpectAllAgree(bitstream, width, height, coverage);
        if (HasFailure())
            return;
    }
    EXPECT_GT(coverage.Pictures, 500u);
    EXPECT_GT(coverage.Errors, 500u);
}

} // namespace
} // namespace Varnoth
