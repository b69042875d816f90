// sox and libsndfile read and write RIFF WAVE on their own: files sox writes are read by us with the
// samples sox itself decodes, and files our writer makes are read back by sox (format and samples) and by
// libsndfile's sndfile-info (the loop of the sampler chunk).

#include "core/formats/WaveMusic.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// An odd last byte is dropped, as size() / 2 rounds down: 5 bytes give 2 samples.
std::vector<std::int16_t> RawSamples(const FBytes& raw)
{
    std::vector<std::int16_t> out(raw.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = LoadI16Le(raw.data() + 2 * i);
    return out;
}

// sox's own decoding of a file into signed 16-bit little-endian samples.
std::vector<std::int16_t> SoxSamples(const std::filesystem::path& sox, const std::filesystem::path& file,
                                     const Support::FTempFolder& folder)
{
    const auto raw = folder / "samples.raw";
    // Callers decode several files through one folder. Were the last samples.raw left in place, a
    // run in which sox fails to write would be compared with the samples of the case before.
    std::filesystem::remove(raw);
    const auto run = Support::RunTool(
        sox, {file.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw.string()});
    // EXPECT rather than ASSERT, since gtest's fatal checks need a function that returns void. The
    // read below goes on after a failure.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    return RawSamples(Support::ReadFileBytes(raw));
}

TEST(WaveToolCrossCheck, WeReadWhatSoxWrites)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;
    struct FCase
    {
        int Channels;
        int Rate;
        const char* Duration;
    };
    for (const FCase& c :
         {FCase{1, 8000, "0.03"}, FCase{2, 44100, "0.05"}, FCase{2, 192000, "0.011"}, FCase{1, 37800, "0.1"}})
    {
        SCOPED_TRACE(std::to_string(c.Channels) + " channels at " + std::to_string(c.Rate));
        const auto file = folder / "sox.wav";
        std::filesystem::remove(file);
        // sox applies format options to the file named after them: -n stands for no input, and the
        // rate, channels and encoding up to the file name describe the output. The effect comes
        // after that name.
        std::vector<std::string> arguments = {"-n",
                                              "-r",
                                              std::to_string(c.Rate),
                                              "-c",
                                              std::to_string(c.Channels),
                                              "-b",
                                              "16",
                                              "-e",
                                              "signed-integer",
                                              file.string(),
                                              "synth",
                                              c.Duration,
                                              "sine",
                                              "440"};
        // synth gives each channel its own tone when two are named. With 440 and 661 Hz the left
        // and right samples differ, so swapped or doubled channels would show in the comparison.
        if (c.Channels == 2)
            arguments.insert(arguments.end(), {"sine", "661"});
        const auto run = Support::RunTool(*sox, arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        auto music = ReadWaveMusic(Support::ReadFileBytes(file));
        ASSERT_TRUE(music) << music.ErrorText();
        EXPECT_EQ(music->Channels, c.Channels);
        EXPECT_EQ(music->SampleRate, static_cast<std::uint32_t>(c.Rate));
        EXPECT_FALSE(music->HasLoop);
        EXPECT_FALSE(music->Samples.empty());
        // The samples are compared with sox's decoding of the same file and not with a computed
        // sine, so how sox rounds or dithers the tone has no bearing on the result.
        EXPECT_EQ(music->Samples, SoxSamples(*sox, file, folder));
    }
}

// The same arguments give the same music, as the standard fixes what mt19937 yields for a seed.
// There must be at least two samples for the two extremes, and with a loop at least three frames,
// or frames - 3 wraps around.
FWaveMusic RandomMusic(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames, bool loop,
                       std::uint32_t seed)
{
    std::mt19937 random(seed);
    FWaveMusic music;
    music.Channels = channels;
    music.SampleRate = rate;
    music.Samples.resize(std::size_t{frames} * channels);
    for (auto& sample : music.Samples)
        sample = static_cast<std::int16_t>(random());
    music.Samples[0] = -32768;
    music.Samples[1] = 32767;
    if (loop)
    {
        music.HasLoop = true;
        // 1001 frames loop from 200 to 998: the loop touches neither end of the music, and LoopEnd
        // is one past the last frame played.
        music.LoopStart = frames / 5;
        music.LoopEnd = frames - 3;
    }
    return music;
}

TEST(WaveToolCrossCheck, SoxReadsWhatWeWrite)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;
    for (const FWaveMusic& music : {RandomMusic(2, 44100, 1001, true, 1), RandomMusic(1, 8000, 333, false, 2),
                                    RandomMusic(1, 192000, 2000, true, 3)})
    {
        SCOPED_TRACE(std::to_string(music.Channels) + " channels at " + std::to_string(music.SampleRate));
        auto bytes = WriteWaveMusic(music);
        ASSERT_TRUE(bytes) << bytes.ErrorText();
        const auto file = folder.Write("ours.wav", *bytes);
        const auto info = Support::RunTool(*sox, {"--i", file.string()});
        ASSERT_EQ(info.ExitCode, 0) << info.Errors;
        // sox counts frames, not single samples: 2002 stereo samples are 1001 in its report.
        const std::size_t frames = music.Samples.size() / music.Channels;
        // The line break ends the number, so that 2 does not match 20; in the sample count below,
        // the "= " in front guards the first digit in the same way.
        EXPECT_NE(info.Output.find("Channels       : " + std::to_string(music.Channels) + "\n"),
                  std::string::npos)
            << info.Output;
        EXPECT_NE(info.Output.find("Sample Rate    : " + std::to_string(music.SampleRate) + "\n"),
                  std::string::npos)
            << info.Output;
        EXPECT_NE(info.Output.find("= " + std::to_string(frames) + " samples"), std::string::npos)
            << info.Output;
        EXPECT_NE(info.Output.find("16-bit Signed Integer PCM"), std::string::npos) << info.Output;
        EXPECT_EQ(SoxSamples(*sox, file, folder), music.Samples);
    }
}

TEST(WaveToolCrossCheck, LibsndfileSeesOurLoop)
{
    const auto sndfileInfo = Support::FindTool("sndfile-info");
    if (!sndfileInfo)
        GTEST_SKIP() << "sndfile-info (libsndfile) is not installed";
    Support::FTempFolder folder;
    const FWaveMusic music = RandomMusic(2, 22050, 500, true, 4); // loop 100 to 497
    auto bytes = WriteWaveMusic(music);
    ASSERT_TRUE(bytes) << bytes.ErrorText();
    const auto file = folder.Write("loop.wav", *bytes);

    const auto instrument = Support::RunTool(*sndfileInfo, {"--instrument", file.string()});
    ASSERT_EQ(instrument.ExitCode, 0) << instrument.Errors;
    EXPECT_NE(instrument.Output.find("Loop points : 1"), std::string::npos) << instrument.Output;
    // This view gives the loop's end as one past its last frame, as LoopEnd does. The chunk
    // listing below shows the stored field, the last frame itself, so 497 here is 496 there.
    EXPECT_NE(instrument.Output.find("Mode : fwd     Start :    100   End :    497   Count :      0"),
              std::string::npos)
        << instrument.Output;

    const auto chunks = Support::RunTool(*sndfileInfo, {file.string()});
    ASSERT_EQ(chunks.ExitCode, 0) << chunks.Errors;
    // One sample at 22050 Hz lasts 1000000000 / 22050 = 45351.47 ns, stored without its fraction.
    EXPECT_NE(chunks.Output.find("Period       : 45351 nsec"), std::string::npos) << chunks.Output;
    EXPECT_NE(chunks.Output.find("Midi Note    : 60"), std::string::npos) << chunks.Output;
    EXPECT_NE(chunks.Output.find("Loop Count   : 1"), std::string::npos) << chunks.Output;
    // Type 0 is a forward loop, and a count of 0 means that it repeats without end.
    EXPECT_NE(chunks.Output.find("Type :  0  Start :   100  End :   496  Fraction :     0  Count :     0"),
              std::string::npos)
        << chunks.Output;
    EXPECT_NE(chunks.Output.find("Frames      : 500"), std::string::npos) << chunks.Output;
}

} // namespace
} // namespace Varnoth
