/*
 * Checks ReadWaveMusic on WAVE files assembled chunk by chunk, then WriteWaveMusic by the bytes it
 * produces and by reading them back. The reading tests go from the container to the format, the
 * samples and the sampler loop, and compare the error text in full, so each refusal must come from
 * the intended check. A loop's end is inclusive in the file and exclusive in FWaveMusic, which
 * runs through the loop tests on both sides. Most data comes from small helpers that make valid
 * input, which a test then spoils in one place.
 */
#include "core/formats/WaveMusic.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/formats/WaveWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FSamplerLoop;
using Support::FWaveChunk;
using Support::FWaveFormat;

// The wording must match the reader's and writer's messages exactly; a changed message has to be
// changed here too.
const char* const NotRiff = "Music replacement is not a RIFF WAVE file.";
const char* const EndsEarly = "WAVE file ends before its RIFF data.";
const char* const IncompleteHeader = "WAVE file has an incomplete chunk header.";
const char* const BeyondRiff = "WAVE chunk extends beyond its RIFF data.";
const char* const NotPcm16 = "Music replacements require 16-bit integer PCM WAVE.";
const char* const BadLayout =
    "WAVE music must be mono or stereo at 8,000 to 192,000 Hz with valid PCM alignment.";
const char* const TwoData = "WAVE file has more than one sample data chunk.";
const char* const TableIncomplete = "WAVE sampler loop table is incomplete.";
// One message for four causes: more than one loop, a loop type other than forward, a fraction, and
// a play count.
const char* const OneLoopOnly =
    "WAVE music supports one infinite forward loop without a fractional endpoint.";
const char* const EndsBeyond = "WAVE sampler loop ends beyond the sample data.";
const char* const NoFrames = "WAVE music lacks a format or complete sample frames.";
const char* const Outside = "WAVE sampler loop lies outside the sample data.";
const char* const CannotWrite =
    "Cannot write WAVE music with an invalid format, sample data or sampler loop.";

// Steps through the 16-bit range and wraps: -32768, -28669, and so on. Since 4099 is odd, no value
// repeats within 65,536 samples, so swapped, shifted or lost samples show up in a comparison.
std::vector<std::int16_t> Samples(std::size_t count)
{
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(i * 4099 - 32768);
    return out;
}

// Leaves the RIFF size to the builder. Tests that need a false size call BuildRiffWave with one.
FBytes Wave(std::vector<FWaveChunk> chunks)
{
    return Support::BuildRiffWave(chunks);
}

// Sets just the channels and the rate; the other fields keep the defaults of FWaveFormat, which
// the reader accepts as 16-bit PCM. Tests of bad formats override them afterwards.
FWaveFormat Format(std::uint16_t channels, std::uint32_t rate)
{
    FWaveFormat format;
    format.Channels = channels;
    format.Rate = rate;
    return format;
}

// --- Reading -----------------------------------------------------------------------------------------

TEST(WaveMusicRead, AcceptsTheRangeOfRatesAndChannels)
{
    struct FCase
    {
        std::uint16_t Channels;
        std::uint32_t Rate;
    };
    // 8,000 and 192,000 Hz are the limits themselves and must be accepted; the format faults try
    // 7,999 and 192,001.
    for (const FCase& c : {FCase{1, 8000}, FCase{2, 192000}, FCase{2, 44100}, FCase{1, 37800}})
    {
        // Six frames whatever the number of channels, so no half frame is left over.
        const auto samples = Samples(6 * c.Channels);
        auto music = ReadWaveMusic(
            Wave({Support::FormatChunk(Format(c.Channels, c.Rate)), Support::DataChunk(samples)}));
        ASSERT_TRUE(music) << music.ErrorText();
        EXPECT_EQ(music->Channels, c.Channels);
        EXPECT_EQ(music->SampleRate, c.Rate);
        EXPECT_EQ(music->Samples, samples);
        EXPECT_FALSE(music->HasLoop);
    }
}

TEST(WaveMusicRead, SkipsOtherChunksAndTheirPadBytes)
{
    const auto samples = Samples(8);
    // The length is given because the text contains zero bytes, at the first of which a plain
    // string would end: 8 + 4 + 5 = 17.
    FWaveChunk list{"LIST", Support::ToBytes(std::string_view("INFOICMT\x05\0\0\0hello", 17)), true,
                    std::nullopt};
    // An even size would need no pad byte, and the test would no longer check that one is skipped.
    ASSERT_EQ(list.Data.size() % 2, 1u);
    FWaveChunk junk{"junk", FBytes(3, 0xAA), true, std::nullopt};
    FWaveChunk cue{"cue ", FBytes(28, 0), true, std::nullopt};
    FWaveFormat longFormat = Format(2, 22050);
    longFormat.ExtraBytes = 2; // cbSize 0, as many writers add
    // Unknown chunks stand before, between and after the two that matter. If a pad byte were not
    // skipped, the next chunk header would be read one byte too early.
    FBytes bytes = Wave({list, Support::FormatChunk(longFormat), junk, Support::DataChunk(samples), cue});
    bytes.insert(bytes.end(), {1, 2, 3}); // after the RIFF data: not read
    auto music = ReadWaveMusic(bytes);
    ASSERT_TRUE(music) << music.ErrorText();
    EXPECT_EQ(music->Samples, samples);
}

TEST(WaveMusicRead, FaultsOfTheContainer)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        const char* Error;
    };
    const auto samples = Samples(4);
    FBytes rifx = Wave({Support::FormatChunk(Format(2, 44100)), Support::DataChunk(samples)});
    rifx[3] = 'X';
    FBytes wavx = rifx;
    // The copy already carries the spoiled fourth byte, so this restores "RIFF" and leaves the
    // form type as the one fault.
    wavx[3] = 'F';
    wavx[11] = 'X';
    FWaveChunk unpadded{"junk", FBytes(3, 0), false, std::nullopt};
    // Declares 100 bytes but holds 4.
    FWaveChunk toolong{"junk", FBytes(4, 0), true, 100};
    // The RIFF size counts what follows the first eight bytes. A file without chunks has 12 bytes,
    // so 4 is its true size: 3 cannot hold "WAVE", and 5 is one past the end. Adding 8 to the two
    // largest sizes wraps in 32 bits, to 7 and to 0, which would look like a size that fits the
    // file.
    const FCase cases[] = {
        {"eleven bytes", Support::ToBytes(std::string_view("RIFF\4\0\0\0WAV", 11)), NotRiff},
        {"RIFX", rifx, NotRiff},
        {"not WAVE", wavx, NotRiff},
        {"RIFF size 3", Support::BuildRiffWave(std::vector<FWaveChunk>{}, 3), EndsEarly},
        {"RIFF size past the file", Support::BuildRiffWave(std::vector<FWaveChunk>{}, 5), EndsEarly},
        {"RIFF size 2^32 - 1", Support::BuildRiffWave(std::vector<FWaveChunk>{}, 0xFFFFFFFF), EndsEarly},
        {"RIFF size 2^32 - 8", Support::BuildRiffWave(std::vector<FWaveChunk>{}, 0xFFFFFFF8), EndsEarly},
        {"four bytes of a header", Support::BuildRiffWave(std::vector<FWaveChunk>{}, 8), EndsEarly},
        {"RIFF size 4", Support::BuildRiffWave(std::vector<FWaveChunk>{}, 4), NoFrames},
        {"chunk past the RIFF data", Wave({Support::FormatChunk(Format(2, 44100)), toolong}), BeyondRiff},
        {"odd chunk without its pad byte",
         Wave({Support::FormatChunk(Format(2, 44100)), Support::DataChunk(samples), unpadded}), BeyondRiff},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadWaveMusic(c.Bytes).ErrorText(), c.Error) << c.Name;

    // RIFF data that ends four bytes into a chunk header.
    FBytes cut = Wave({Support::FormatChunk(Format(2, 44100)), Support::DataChunk(samples)});
    cut.insert(cut.end(), {'j', 'u', 'n', 'k'});
    // Makes the RIFF data include the four new bytes. With the old size they would lie after it
    // and be passed over.
    StoreU32Le(cut.data() + 4, static_cast<std::uint32_t>(cut.size() - 8));
    EXPECT_EQ(ReadWaveMusic(cut).ErrorText(), IncompleteHeader);
}

TEST(WaveMusicRead, FaultsOfTheFormat)
{
    struct FCase
    {
        const char* Name;
        FWaveFormat Format;
        const char* Error;
    };
    FWaveFormat extensible = Format(2, 44100);
    extensible.Format = 0xFFFE;
    FWaveFormat eightBit = Format(2, 44100);
    eightBit.Bits = 8;
    FWaveFormat floats = Format(2, 44100);
    floats.Format = 3;
    floats.Bits = 32;
    // A 16-bit stereo frame takes four bytes, so an alignment of 2 contradicts the channels.
    FWaveFormat align = Format(2, 44100);
    align.BlockAlign = 2;
    // Stereo at 44,100 Hz needs 44,100 * 4 = 176,400 bytes a second; this is half of it.
    FWaveFormat byteRate = Format(2, 44100);
    byteRate.ByteRate = 44100 * 2;
    // A wrong format tag or sample size is reported as not being 16-bit PCM; the channels, the
    // rate and the two derived fields share the layout message.
    const FCase cases[] = {
        {"extensible", extensible, NotPcm16},
        {"8-bit", eightBit, NotPcm16},
        {"float", floats, NotPcm16},
        {"7,999 Hz", Format(1, 7999), BadLayout},
        {"192,001 Hz", Format(2, 192001), BadLayout},
        {"3 channels", Format(3, 44100), BadLayout},
        {"no channels", Format(0, 44100), BadLayout},
        {"block align", align, BadLayout},
        {"byte rate", byteRate, BadLayout},
    };
    // Twelve samples divide evenly by one, two and three channels, so a partial frame cannot be
    // the cause of an error.
    for (const FCase& c : cases)
        EXPECT_EQ(ReadWaveMusic(Wave({Support::FormatChunk(c.Format), Support::DataChunk(Samples(12))}))
                      .ErrorText(),
                  c.Error)
            << c.Name;

    FWaveChunk shortFormat = Support::FormatChunk(Format(2, 44100));
    // Two bytes short of the 16 that plain PCM needs, so the bits per sample are cut off.
    shortFormat.Data.resize(14);
    EXPECT_EQ(ReadWaveMusic(Wave({shortFormat, Support::DataChunk(Samples(4))})).ErrorText(), NotPcm16);
    // A second format chunk is refused even when it equals the first.
    EXPECT_EQ(ReadWaveMusic(Wave({Support::FormatChunk(Format(2, 44100)),
                                  Support::FormatChunk(Format(2, 44100)), Support::DataChunk(Samples(4))}))
                  .ErrorText(),
              NotPcm16);
}

// A missing format, missing or empty data and an incomplete frame share one message. As the two
// chunks may come in either order, whole frames can be judged only once both are known.
TEST(WaveMusicRead, FaultsOfTheSamples)
{
    const auto fmt = Support::FormatChunk(Format(2, 44100));
    EXPECT_EQ(ReadWaveMusic(Wave({fmt, Support::DataChunk(Samples(3))})).ErrorText(),
              NoFrames); // 6 bytes, stereo
    EXPECT_EQ(ReadWaveMusic(Wave({fmt})).ErrorText(), NoFrames);
    EXPECT_EQ(ReadWaveMusic(Wave({Support::DataChunk(Samples(4))})).ErrorText(), NoFrames);
    EXPECT_EQ(ReadWaveMusic(Wave({fmt, Support::DataChunk({})})).ErrorText(), NoFrames);
    EXPECT_EQ(ReadWaveMusic(Wave({fmt, Support::DataChunk(Samples(4)), Support::DataChunk(Samples(4))}))
                  .ErrorText(),
              TwoData);
    // The data may come before the format.
    EXPECT_TRUE(ReadWaveMusic(Wave({Support::DataChunk(Samples(4)), fmt})));
}

TEST(WaveMusicRead, SamplerLoops)
{
    const auto fmt = Support::FormatChunk(Format(2, 44100));
    const auto data = Support::DataChunk(Samples(20)); // 10 frames
    // Adds the given chunks after a valid format and ten frames of data, so the outcome depends on
    // the sampler chunks alone.
    auto read = [&](std::vector<FWaveChunk> extra)
    {
        std::vector<FWaveChunk> chunks{fmt, data};
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        return ReadWaveMusic(Support::BuildRiffWave(chunks));
    };
    // A loop is written as type, start, inclusive end, fraction and play count. The declared count
    // can be made to differ from the number of loops present.
    auto loops = [](std::vector<FSamplerLoop> list, std::optional<std::uint32_t> declared = std::nullopt)
    { return Support::SamplerChunk(list, declared); };

    auto last = read({loops({{0, 2, 9, 0, 0}})});
    ASSERT_TRUE(last) << last.ErrorText();
    EXPECT_TRUE(last->HasLoop);
    EXPECT_EQ(last->LoopStart, 2u);
    // The file names the last frame played, 9; the reader gives the frame after it, 10, which is
    // also the number of frames and therefore the highest end allowed.
    EXPECT_EQ(last->LoopEnd, 10u);

    // A sampler chunk without loops is valid and means that the music does not loop.
    auto none = read({loops({})});
    ASSERT_TRUE(none) << none.ErrorText();
    EXPECT_FALSE(none->HasLoop);

    // With several sampler chunks the last one decides here: frames 4 to 6, read as 4 and 7.
    auto replaced = read({loops({{0, 1, 3, 0, 0}}), loops({}), loops({{0, 4, 6, 0, 0}})});
    ASSERT_TRUE(replaced) << replaced.ErrorText();
    EXPECT_EQ(replaced->LoopStart, 4u);
    EXPECT_EQ(replaced->LoopEnd, 7u);

    // Sampler data after the loops is allowed.
    auto withData =
        read({Support::SamplerChunk(std::vector<FSamplerLoop>{{0, 0, 0, 0, 0}}, std::nullopt, 18)});
    ASSERT_TRUE(withData) << withData.ErrorText();
    // Start and end are both frame 0 in the file, which is a loop of one frame and not an empty
    // one.
    EXPECT_EQ(withData->LoopEnd, 1u);

    FWaveChunk shortSampler = loops({});
    // One byte less than the 36 that come before the loops.
    shortSampler.Data.resize(35);
    struct FCase
    {
        const char* Name;
        FWaveChunk Chunk;
        const char* Error;
    };
    // Each loop takes 24 bytes after the first 36, and 36 + 24 * (2^32 - 1) wraps to 12 in 32
    // bits, so the huge count could pass a careless size check. An end of 2^32 - 1 wraps to 0 when
    // made exclusive and has its own message. With ten frames, an end of 10 becomes 11, one too
    // many; a start of 5 with an end of 4 becomes 5 to 5, which is empty.
    const FCase cases[] = {
        {"35 bytes", shortSampler, TableIncomplete},
        {"two loops declared, one there", loops({{0, 1, 2, 0, 0}}, 2), TableIncomplete},
        {"a huge loop count", loops({}, 0xFFFFFFFF), TableIncomplete},
        {"two loops", loops({{0, 1, 2, 0, 0}, {0, 3, 4, 0, 0}}), OneLoopOnly},
        {"a backward loop", loops({{2, 1, 2, 0, 0}}), OneLoopOnly},
        {"a fraction", loops({{0, 1, 2, 1, 0}}), OneLoopOnly},
        {"a play count", loops({{0, 1, 2, 0, 3}}), OneLoopOnly},
        {"end 2^32 - 1", loops({{0, 1, 0xFFFFFFFF, 0, 0}}), EndsBeyond},
        {"one frame too far", loops({{0, 2, 10, 0, 0}}), Outside},
        {"start at the end", loops({{0, 5, 4, 0, 0}}), Outside},
        {"start past the end", loops({{0, 7, 4, 0, 0}}), Outside},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(read({c.Chunk}).ErrorText(), c.Error) << c.Name;
}

// --- Writing -----------------------------------------------------------------------------------------

TEST(WaveMusicWrite, FourFramesOfStereoWithoutALoop)
{
    FWaveMusic music{44100, 2, Samples(8), 0, 0, false};
    auto bytes = WriteWaveMusic(music);
    ASSERT_TRUE(bytes) << bytes.ErrorText();
    // 12 bytes of RIFF header, 24 for the format chunk, 8 for the data chunk's header and 16 for
    // eight samples.
    ASSERT_EQ(bytes->size(), 60u);
    const FBytes& b = *bytes;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The file's size less the first eight bytes: 60 - 8.
    EXPECT_EQ(LoadU32Le(b.data() + 4), 52u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(LoadU32Le(b.data() + 16), 16u);
    EXPECT_EQ(LoadU16Le(b.data() + 20), 1);
    EXPECT_EQ(LoadU16Le(b.data() + 22), 2);
    EXPECT_EQ(LoadU32Le(b.data() + 24), 44100u);
    // 44,100 frames of four bytes, the frame size that the next check finds as block alignment.
    EXPECT_EQ(LoadU32Le(b.data() + 28), 176400u);
    EXPECT_EQ(LoadU16Le(b.data() + 32), 4);
    EXPECT_EQ(LoadU16Le(b.data() + 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(LoadU32Le(b.data() + 40), 16u);
    EXPECT_EQ(LoadI16Le(b.data() + 44), music.Samples[0]);
    auto back = ReadWaveMusic(b);
    ASSERT_TRUE(back) << back.ErrorText();
    // The bytes above cover just the first sample; this comparison covers the others and the loop
    // fields.
    EXPECT_EQ(*back, music);
}

TEST(WaveMusicWrite, ALoopGoesIntoASamplerChunk)
{
    // The loop ends at 4, the number of frames, which is allowed because the end is exclusive.
    FWaveMusic music{44100, 2, Samples(8), 1, 4, true};
    auto bytes = WriteWaveMusic(music);
    ASSERT_TRUE(bytes) << bytes.ErrorText();
    // The 60 bytes of the same music without a loop, an 8-byte chunk header and 60 bytes of
    // sampler data: 36 fixed and 24 for the loop.
    ASSERT_EQ(bytes->size(), 128u);
    const FBytes& b = *bytes;
    EXPECT_EQ(LoadU32Le(b.data() + 4), 120u);
    EXPECT_EQ(std::string(b.begin() + 60, b.begin() + 64), "smpl");
    EXPECT_EQ(LoadU32Le(b.data() + 64), 60u);
    // Offsets count from 68, where the sampler data starts after its header at 60. The period is
    // in nanoseconds: 1,000,000,000 / 44,100 is 22,675.7, rounded down.
    EXPECT_EQ(LoadU32Le(b.data() + 68 + 8), 22675u);   // sample period
    EXPECT_EQ(LoadU32Le(b.data() + 68 + 12), 60u);     // unity note
    EXPECT_EQ(LoadU32Le(b.data() + 68 + 28), 1u);      // loops
    EXPECT_EQ(LoadU32Le(b.data() + 68 + 36 + 8), 1u);  // start
    EXPECT_EQ(LoadU32Le(b.data() + 68 + 36 + 12), 3u); // end, inclusive
    auto back = ReadWaveMusic(b);
    ASSERT_TRUE(back) << back.ErrorText();
    EXPECT_EQ(*back, music);

    // Mono at 8,000 Hz: a period of 125,000 ns; at 192,000 Hz, 5,208 ns (rounded down).
    auto mono = WriteWaveMusic({8000, 1, Samples(5), 0, 5, true});
    ASSERT_TRUE(mono);
    // The data starts at 44 and holds five samples, 10 bytes; then come the sampler's 8-byte
    // header and the 8 bytes before the period.
    EXPECT_EQ(LoadU32Le(mono->data() + 44 + 10 + 8 + 8), 125000u);
    auto fast = WriteWaveMusic({192000, 1, Samples(5), 0, 5, true});
    ASSERT_TRUE(fast);
    EXPECT_EQ(LoadU32Le(fast->data() + 44 + 10 + 8 + 8), 5208u);
    auto fastBack = ReadWaveMusic(*fast);
    ASSERT_TRUE(fastBack) << fastBack.ErrorText();
    EXPECT_EQ(fastBack->LoopEnd, 5u);
}

TEST(WaveMusicWrite, Refusals)
{
    struct FCase
    {
        const char* Name;
        FWaveMusic Music;
    };
    // The writer has one message for all of these, so each case must break a single rule to be
    // useful: three channels come with six samples, two whole frames. Eight stereo samples are
    // four frames, so a loop end of 5 is one too far, while a start equal to the end leaves
    // nothing to play.
    const FCase cases[] = {
        {"7,999 Hz", {7999, 1, Samples(4), 0, 0, false}},
        {"192,001 Hz", {192001, 1, Samples(4), 0, 0, false}},
        {"no channels", {44100, 0, Samples(4), 0, 0, false}},
        {"3 channels", {44100, 3, Samples(6), 0, 0, false}},
        {"no samples", {44100, 1, {}, 0, 0, false}},
        {"half a frame", {44100, 2, Samples(5), 0, 0, false}},
        {"loop start at its end", {44100, 2, Samples(8), 2, 2, true}},
        {"loop past the frames", {44100, 2, Samples(8), 0, 5, true}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(WriteWaveMusic(c.Music).ErrorText(), CannotWrite) << c.Name;
    // A loop's fields are not looked at without the loop.
    EXPECT_TRUE(WriteWaveMusic({44100, 2, Samples(8), 9, 2, false}));
}

} // namespace
} // namespace Varnoth
