/*
 * Writes small movies sector by sector, reads them back through FMovieStreamReader and compares
 * each read with what the fixture noted while writing. Every read is expected to give the next
 * frame and to append the sound that lies before it; a read at the end gives no frame but still
 * the sound left over. Decoder and resampler state runs on from sector to sector in both the
 * fixture and the reader, so sectors have to be added in the order they will be read. The other
 * tests cover sound at a refused rate, unreadable data, an unfinished frame, images without
 * subheaders and ranges beyond the disc.
 */
#include "core/sound/MovieStreamReader.h"

#include "core/disc/Iso9660.h"
#include "tests/support/base/CdSector.h"
#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/formats/BitstreamEncoder.h"
#include "tests/support/formats/MovieWriter.h"
#include "tests/support/formats/XaWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Bits of a sound sector's coding info, combined with | in the tests. With none of them set the
// sector is mono, full rate and 4-bit.
constexpr std::uint8_t Stereo = 0x01;
constexpr std::uint8_t HalfRate = 0x04;
constexpr std::uint8_t EightBit = 0x10;

// A movie being written, with what a reader must make of it: the frames and, before each, the sound of
// the sound sectors since the previous one, resampled.
class FMovieFixture
{
  public:
    // The random sound is seeded from the first sector number, so a fixture built the same way
    // holds the same bytes on every run.
    explicit FMovieFixture(std::uint32_t firstLba = 0) : Writer(firstLba), Random(firstLba + 17) {}

    // Writes the frame and closes the sound collected since the previous one, so Frames and Sound
    // stay the same length and share an index. The default block count fits the default size: 32
    // by 16 is two macroblocks of six blocks each.
    void Frame(std::uint32_t number, std::uint16_t width = 32, std::uint16_t height = 16,
               std::size_t blocks = 12)
    {
        const FBytes bitstream = Support::EncodeMovieFrame(Support::MakeTestBlocks(blocks, number));
        Writer.AddVideoFrame(number, width, height, bitstream);
        Frames.push_back({number, width, height, bitstream});
        Sound.emplace_back(std::move(Pending));
        // A moved-from vector holds an unspecified value, so it is cleared before it collects the
        // next frame's sound.
        Pending.clear();
    }

    // Writes random sound and works out what a reader should get from it, with the same decoder
    // and resampler classes. What the tests check is therefore which sectors are read and in what
    // order, not the decoding itself.
    void SoundSector(std::uint8_t codingInfo)
    {
        const FXaCodingInfo info = DecodeXaCodingInfo(codingInfo);
        const FBytes groups = Support::RandomXaSoundGroups(Random, info.EightBit);
        Writer.AddSoundSector(groups, codingInfo);
        std::vector<std::int16_t> decoded;
        // The channel states are members because each sector's decoding starts from where the
        // previous sector left them.
        DecodeXaSector(groups, info, Left, Right, decoded);
        Resampler.Push(decoded, info.Stereo ? 2 : 1, Pending);
    }

    FIso9660 RawDisc() const
    {
        return FIso9660(std::make_shared<FMemoryByteSource>(Writer.Bytes()), CdRawSectorBytes, 0);
    }

    // The same sectors as an image of 2,048-byte sectors: the first 2,048 bytes of each sector's data.
    FIso9660 UserDataDisc() const
    {
        FBytes image;
        const FBytes& raw = Writer.Bytes();
        // Steps by whole raw sectors and leaves out their headers, subheaders and trailing bytes.
        // Without the subheaders nothing in the image tells a sound sector from a video one.
        for (std::size_t at = 0; at < raw.size(); at += CdRawSectorBytes)
            image.insert(image.end(), raw.begin() + at + CdMode2UserDataOffset,
                         raw.begin() + at + CdMode2UserDataOffset + CdUserDataBytes);
        return FIso9660(std::make_shared<FMemoryByteSource>(image), CdUserDataBytes, 0);
    }

    Support::FMovieStreamWriter Writer;
    std::vector<FMovieFrameData> Frames;
    std::vector<std::vector<std::int16_t>> Sound; // before each frame
    std::vector<std::int16_t> Pending;            // after the last frame

  private:
    std::mt19937 Random;
    FXaChannelState Left;
    FXaChannelState Right;
    FCdAudioResampler Resampler;
};

// The assertion guards the dereferences below it, but it ends only this helper, not the test that
// called it.
void ExpectFrame(const std::optional<FMovieFrameData>& frame, const FMovieFrameData& expected)
{
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->FrameNumber, expected.FrameNumber);
    EXPECT_EQ(frame->Width, expected.Width);
    EXPECT_EQ(frame->Height, expected.Height);
    EXPECT_EQ(frame->Bitstream, expected.Bitstream);
}

TEST(MovieStreamReader, ReturnsEachFrameWithTheSoundReadBeforeIt)
{
    for (std::uint8_t coding :
         {Stereo, std::uint8_t{0}, static_cast<std::uint8_t>(Stereo | EightBit), EightBit})
    {
        SCOPED_TRACE(testing::Message() << "coding info 0x" << std::hex << int(coding));
        FMovieFixture movie;
        movie.SoundSector(coding);
        // 320 by 224 is 20 by 14 macroblocks, 280 in all, with six blocks each.
        movie.Frame(1, 320, 224, 280 * 6); // several sectors
        movie.SoundSector(coding);
        movie.SoundSector(coding);
        movie.Frame(2);
        movie.Frame(3);
        // Sound after the last frame belongs to no picture; the read that finds the end must hand
        // it over.
        movie.SoundSector(coding);
        const FIso9660 disc = movie.RawDisc();

        FMovieStreamReader reader(disc, 0, movie.Writer.SectorCount());
        for (std::size_t f = 0; f < movie.Frames.size(); ++f)
        {
            std::vector<std::int16_t> samples = {5, 5}; // appended to
            auto frame = reader.ReadNext(samples);
            ASSERT_TRUE(frame) << frame.ErrorText();
            ExpectFrame(*frame, movie.Frames[f]);
            std::vector<std::int16_t> expected = {5, 5};
            expected.insert(expected.end(), movie.Sound[f].begin(), movie.Sound[f].end());
            EXPECT_EQ(samples, expected) << "frame " << f;
        }
        // A 4-bit sector is 4,032 samples, 8-bit 2,016: mono or stereo, 6 input frames become 7.
        const std::size_t inputFrames = (coding & EightBit ? 2016 : 4032) / (coding & Stereo ? 2 : 1);
        // Two sectors, two output channels: mono comes out as stereo as well. For 4-bit stereo
        // that is 2 * 2 * 2,016 * 7 / 6 = 9,408 samples, for 4-bit mono twice as many.
        EXPECT_EQ(movie.Sound[1].size(), 2 * 2 * inputFrames * 7 / 6);

        std::vector<std::int16_t> samples;
        auto end = reader.ReadNext(samples);
        ASSERT_TRUE(end) << end.ErrorText();
        EXPECT_FALSE(end->has_value());
        EXPECT_EQ(samples, movie.Pending);
        samples.clear();
        // Reading on after the end is allowed and gives neither a frame, nor an error, nor the
        // same sound again.
        end = reader.ReadNext(samples);
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->has_value());
        EXPECT_TRUE(samples.empty());
    }
}

TEST(MovieStreamReader, RefusesHalfRateSoundNamingItsSector)
{
    // The movie is written for sector 150, yet the error says sector 2: frame 1 fills sector 0,
    // the accepted sound sector 1 and the half-rate sound sector 2.
    FMovieFixture movie(150);
    movie.Frame(1);
    movie.SoundSector(Stereo);
    movie.SoundSector(Stereo | HalfRate);
    movie.Frame(2);
    const FIso9660 disc = movie.RawDisc();
    // The sectors are numbered by their place in the image; the reader starts at its first.
    FMovieStreamReader reader(disc, 0, movie.Writer.SectorCount());
    std::vector<std::int16_t> samples;
    auto first = reader.ReadNext(samples);
    ASSERT_TRUE(first) << first.ErrorText();
    ExpectFrame(*first, movie.Frames[0]);
    const auto second = reader.ReadNext(samples);
    ASSERT_TRUE(second.HasError());
    EXPECT_EQ(second.ErrorText(), "sector 2 holds 18900 Hz sound, which the resampler does not take");
}

TEST(MovieStreamReader, PassesOverForm2SectorsWithoutTheAudioBitUnread)
{
    for (bool audioBit : {false, true})
    {
        SCOPED_TRACE(audioBit ? "with the audio bit" : "without the audio bit");
        FMovieFixture movie;
        movie.Frame(1);
        const std::uint32_t odd = movie.Writer.SectorCount();
        const Support::FSubheader subheader{
            1, 1, static_cast<std::uint8_t>(CdSubmodeForm2 | (audioBit ? CdSubmodeAudio : CdSubmodeData)),
            Stereo};
        movie.Writer.AddRawSector(Support::MakeMode2Form2Sector(odd, FBytes(2324, 0x11), subheader));
        movie.Frame(2);

        // The odd sector's header can be read, its data cannot.
        auto source = std::make_shared<Support::FFaultyByteSource>(movie.Writer.Bytes());
        // Only the data part of the odd sector fails. A reader that decides by the subheader gets
        // past it, and one that reads the data first runs into the error in both cases.
        source->FailRange(std::uint64_t{odd} * CdRawSectorBytes + CdMode2UserDataOffset,
                          std::uint64_t{odd + 1} * CdRawSectorBytes);
        const FIso9660 disc(source, CdRawSectorBytes, 0);
        FMovieStreamReader reader(disc, 0, movie.Writer.SectorCount());
        std::vector<std::int16_t> samples;
        ASSERT_TRUE(reader.ReadNext(samples));
        const auto second = reader.ReadNext(samples);
        if (audioBit)
        {
            ASSERT_TRUE(second.HasError());
            EXPECT_TRUE(second.ErrorText().starts_with("cannot read sector " + std::to_string(odd) + ":"))
                << second.ErrorText();
            // A failed read still moves on past its sector, so the next read does not stop at the
            // same place.
            EXPECT_EQ(reader.NextSector(), odd + 1u);
        }
        else
        {
            ASSERT_TRUE(second) << second.ErrorText();
            ExpectFrame(*second, movie.Frames[1]);
            EXPECT_TRUE(samples.empty());
        }
    }
}

TEST(MovieStreamReader, GivesNoFrameForAnUnfinishedLastFrame)
{
    FMovieFixture movie;
    movie.Frame(1);
    const FBytes bitstream = Support::EncodeMovieFrame(Support::MakeTestBlocks(600, 9));
    const auto sectors = Support::SplitMovieFrame(2, 64, 64, bitstream);
    ASSERT_GT(sectors.size(), 1u);
    // Leaves out the frame's last sector. The check above makes sure that at least one sector is
    // still written, as otherwise there would be no unfinished frame to test.
    for (std::size_t s = 0; s + 1 < sectors.size(); ++s)
        movie.Writer.AddRawSector(Support::MakeMode2Form1Sector(movie.Writer.SectorCount(), sectors[s]));
    movie.SoundSector(Stereo);
    const FIso9660 disc = movie.RawDisc();

    FMovieStreamReader reader(disc, 0, movie.Writer.SectorCount());
    std::vector<std::int16_t> samples;
    ASSERT_TRUE(reader.ReadNext(samples));
    const auto end = reader.ReadNext(samples);
    ASSERT_TRUE(end) << end.ErrorText();
    EXPECT_FALSE(end->has_value());
    // The sound behind the unfinished frame is still delivered, although no picture comes with it.
    EXPECT_EQ(samples, movie.Pending);
}

TEST(MovieStreamReader, TakesEverySectorOfAUserDataImageAsVideo)
{
    FMovieFixture movie;
    movie.SoundSector(Stereo);
    movie.Frame(1);
    movie.SoundSector(Stereo | HalfRate); // no sound is read, so no rate is refused
    movie.Frame(2, 48, 32, 36);
    // The same bytes as a raw disc would give sound and then refuse the half-rate sector; here
    // neither may happen.
    const FIso9660 disc = movie.UserDataDisc();
    FMovieStreamReader reader(disc, 0, movie.Writer.SectorCount());
    std::vector<std::int16_t> samples;
    for (const FMovieFrameData& expected : movie.Frames)
    {
        const auto frame = reader.ReadNext(samples);
        ASSERT_TRUE(frame) << frame.ErrorText();
        ExpectFrame(*frame, expected);
    }
    EXPECT_TRUE(samples.empty());
}

TEST(MovieStreamReader, AppendsAtMostTwoSecondsOfSoundARead)
{
    // 40 sound sectors (94,080 output frames) before the first frame: the first read keeps 88,200 of them,
    // and the sound after it goes on from where the decoding and the resampler stood.
    FMovieFixture movie;
    for (int s = 0; s < 40; ++s)
        movie.SoundSector(Stereo);
    movie.Frame(1);
    movie.SoundSector(Stereo);
    movie.Frame(2);
    // One 4-bit stereo sector is 2,016 input frames and becomes 2,016 * 7 / 6 = 2,352.
    ASSERT_EQ(movie.Sound[0].size(), 2u * 40 * 2352);
    const FIso9660 disc = movie.RawDisc();

    FMovieStreamReader reader(disc, 0, movie.Writer.SectorCount());
    std::vector<std::int16_t> samples;
    ASSERT_TRUE(reader.ReadNext(samples));
    // 88,200 stereo frames are 176,400 samples, so the last 5,880 frames are dropped. The size is
    // asserted first because the comparison below relies on it to stay within the expected sound.
    ASSERT_EQ(samples.size(), 2u * FMovieStreamReader::MaxFramesPerRead);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), movie.Sound[0].begin()));
    samples.clear();
    ASSERT_TRUE(reader.ReadNext(samples));
    // Matches only if the dropped frames still went through the decoder and the resampler;
    // stopping early would leave their state behind and change this sound.
    EXPECT_EQ(samples, movie.Sound[1]);
}

TEST(MovieStreamReader, PassesOnTheDiscsReadErrors)
{
    FMovieFixture movie;
    movie.Frame(1);
    const FIso9660 disc = movie.RawDisc();
    const std::uint32_t sectors = movie.Writer.SectorCount();
    struct FCase
    {
        std::uint32_t First;
        std::uint32_t Count;
        std::uint32_t Failing;
    };
    // A range past the image's end, and one whose end would wrap past sector 0xFFFFFFFF.
    for (const FCase& c : {FCase{0, sectors + 3, sectors}, FCase{0xFFFFFFF0u, 0x20, 0xFFFFFFF0u}})
    {
        FMovieStreamReader reader(disc, c.First, c.Count);
        std::vector<std::int16_t> samples;
        auto result = reader.ReadNext(samples);
        // The first range begins with a whole frame, so one read has to succeed before the next
        // reaches the missing sector.
        if (c.First == 0)
        {
            ASSERT_TRUE(result);
            result = reader.ReadNext(samples);
        }
        ASSERT_TRUE(result.HasError());
        EXPECT_TRUE(result.ErrorText().starts_with("cannot read sector " + std::to_string(c.Failing)))
            << result.ErrorText();
    }
    // An empty range has nothing to give.
    FMovieStreamReader empty(disc, 0, 0);
    std::vector<std::int16_t> samples;
    const auto none = empty.ReadNext(samples);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
}

} // namespace
} // namespace Varnoth
