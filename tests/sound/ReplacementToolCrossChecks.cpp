// Replacement recordings made by sox, played through a song by the sound host, measured by sox: the
// frequency at the normal rate and 12 semitones up, with and without a loop; the levels by volume and pan;
// the mono output as the average of the channels; and the negated right side of wide stereo.

#include "core/formats/WaveMusic.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
namespace fs = std::filesystem;
using Asm = Support::FCommandStreamAssembler;

// Runs sox on files in one temporary folder. "sines.wav" and "played.wav" are written over by each
// new recording, so a path returned by Played has to be measured before the next call of Played.
struct FSox
{
    fs::path Sox;
    Support::FTempFolder Temp;

    // A recording of sines made by sox: one frequency per channel, at `amplitude` (0-1), one second.
    FWaveMusic Sines(std::uint32_t rate, std::vector<int> frequencies, double amplitude)
    {
        const fs::path file = Temp / "sines.wav";
        std::vector<std::string> arguments = {
            "-n", "-r", std::to_string(rate), "-c",    std::to_string(frequencies.size()),
            "-b", "16", file.string(),        "synth", "1"};
        // synth gives each pair of type and frequency to the next channel, so {441, 882} puts 441
        // Hz on the left and 882 Hz on the right.
        for (int f : frequencies)
            arguments.insert(arguments.end(), {"sine", std::to_string(f)});
        arguments.insert(arguments.end(), {"vol", std::to_string(amplitude)});
        const Support::FToolRun run = Support::RunTool(Sox, arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
        TResult<FWaveMusic> music = ReadWaveMusic(Support::ReadFileBytes(file));
        EXPECT_TRUE(music.HasValue()) << music.ErrorText();
        return music ? *music : FWaveMusic{};
    }

    std::string Report(const fs::path& file, std::vector<std::string> effects)
    {
        // The first tenth of a second is skipped so that the start of the note does not weigh on
        // the figures. With `-n` as the output no sound is written: sox's stat and stats print to
        // the error stream, which is why Errors is returned.
        std::vector<std::string> arguments = {file.string(), "-n", "trim", "0.1"};
        arguments.insert(arguments.end(), effects.begin(), effects.end());
        const Support::FToolRun run = Support::RunTool(Sox, arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
        return run.Errors;
    }
    double Frequency(const fs::path& file, const std::string& channel)
    {
        const auto f = Support::ReportFigure(Report(file, {"remix", channel, "stat"}), "Rough   frequency");
        EXPECT_TRUE(f.has_value());
        return f.value_or(0);
    }
    double RmsDb(const fs::path& file, const std::string& channel)
    {
        // stats, not stat, prints levels in dB. The channel is a remix specification, so "1,2"
        // measures a mix of both sides.
        const auto f = Support::ReportFigure(Report(file, {"remix", channel, "stats"}), "RMS lev dB");
        EXPECT_TRUE(f.has_value());
        return f.value_or(0);
    }
};

// Two seconds of the host's output with a song playing that carries the recording; `adjust` sets the
// driver and the player up first.
template <class TAdjust> fs::path Played(FSox& sox, const FWaveMusic& music, TAdjust&& adjust)
{
    auto host = FSoundDriverHost::Create(Support::FullDriverTables().BuildTables(), {1, 1});
    // The loop point lets the track repeat, so the song itself does not end during the rendering.
    std::shared_ptr<FSoundSong> song =
        Support::SongOfStreams({Asm().LoopPoint().NoteOfLength(100, 0, 200).End()});
    song->Replacement = std::make_shared<const FWaveMusic>(music);
    {
        FSoundDriverLock lock = host->Lock();
        FSoundPlayer* player = lock.Driver().AddSong(song);
        EXPECT_NE(player, nullptr);
        lock.Driver().PlaySequence(*player, 127, 0);
        // Comes after PlaySequence, so that starting the song cannot undo the settings, and under
        // the same lock, so that they hold from the first sample rendered.
        adjust(lock.Driver(), *player);
    }
    FWaveMusic out;
    out.SampleRate = 44100;
    out.Channels = 2;
    out.Samples.resize(2 * 88200);
    host->Render(out.Samples);
    const fs::path file = sox.Temp / "played.wav";
    const TResult<FBytes> bytes = WriteWaveMusic(out);
    EXPECT_TRUE(bytes.HasValue());
    sox.Temp.Write("played.wav", *bytes);
    return file;
}

std::unique_ptr<FSox> FindSox()
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        return nullptr;
    auto out = std::make_unique<FSox>();
    out->Sox = *sox;
    return out;
}

TEST(ReplacementToolCrossChecks, FrequencyAtTheNormalRateAndAnOctaveUp)
{
    std::unique_ptr<FSox> sox = FindSox();
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    struct FCase
    {
        const char* Name;
        std::uint32_t Rate;
        std::vector<int> Frequencies;
        // In 1/65,536 of a unit, with 256 units to a semitone: an octave is 12 * 256 * 65,536 =
        // 201,326,592.
        std::int32_t Pitch;
        bool Loop; // a loop of whole cycles over the first half second
        double Left;
        double Right;
    };
    // The 22,050 Hz cases at normal pitch would read 882 instead of 441 if the host took one
    // recorded frame per output frame. The different sines of the stereo cases would show swapped
    // or mixed channels.
    const std::vector<FCase> cases = {
        {"22,050 Hz mono", 22050, {441}, 0, false, 441, 441},
        {"22,050 Hz mono looping", 22050, {441}, 0, true, 441, 441},
        {"44,100 Hz stereo", 44100, {441, 882}, 0, false, 441, 882},
        {"44,100 Hz stereo up 12 semitones", 44100, {441, 882}, 12 * 256 * 65536, false, 882, 1764},
        {"22,050 Hz mono looping up 12 semitones", 22050, {441}, 12 * 256 * 65536, true, 882, 882},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FWaveMusic music = sox->Sines(test.Rate, test.Frequencies, 0.5);
        if (test.Loop)
        {
            music.HasLoop = true;
            music.LoopStart = 0;
            // Rounds half a second down to whole cycles, so that the jump back meets the sine at
            // the same phase. At 22,050 Hz a cycle of 441 Hz is 50 frames: 11,025 - 11,025 % 50 =
            // 11,000 frames, or 220 cycles.
            music.LoopEnd = test.Rate / 2 - (test.Rate / 2) % (test.Rate / 441);
        }
        const fs::path file = Played(
            *sox, music, [&](FSoundDriver&, FSoundPlayer& player) { player.PitchOffset.Value = test.Pitch; });
        EXPECT_NEAR(sox->Frequency(file, "1"), test.Left, test.Left * 0.02);
        EXPECT_NEAR(sox->Frequency(file, "2"), test.Right, test.Right * 0.02);
    }
}

TEST(ReplacementToolCrossChecks, LevelsByVolumePanAndOutputMode)
{
    std::unique_ptr<FSox> sox = FindSox();
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    const FWaveMusic stereo = sox->Sines(44100, {441, 441}, 0.5);
    // The reference level: the song as it starts, with nothing adjusted. The checks below use
    // differences from it, so the recording's own level drops out.
    const double full = sox->RmsDb(Played(*sox, stereo, [](FSoundDriver&, FSoundPlayer&) {}), "1");
    struct FCase
    {
        const char* Name;
        std::int32_t Mode;
        std::int32_t Volume;
        std::int32_t Pan;
        double LeftDb; // against full
        double RightDb;
    };
    const double half = 20 * std::log10(0.5);
    // 127 << 24 is full volume, so 127 << 23 is half, -6.02 dB. Pan reaches 1 << 30 on either
    // side, negative to the left: 1 << 29 halves the left side and leaves the right as it is. The
    // -200 stands for silence and is not compared as a figure.
    const std::vector<FCase> cases = {
        {"half the song's volume", 1, 127 << 23, 0, half, half},
        {"panned half right", 1, 127 << 24, 1 << 29, half, 0},
        {"panned fully left", 1, 127 << 24, -(1 << 30), 0, -200},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        const fs::path file = Played(*sox, stereo,
                                     [&](FSoundDriver& driver, FSoundPlayer& player)
                                     {
                                         driver.SetOutputMode(test.Mode);
                                         player.Volume.Value = test.Volume;
                                         player.PanOffset.Value = test.Pan;
                                     });
        EXPECT_NEAR(sox->RmsDb(file, "1") - full, test.LeftDb, 0.2);
        // A silent side has no exact level to match, so it only has to lie 60 dB below the
        // reference.
        if (test.RightDb < -100)
            EXPECT_LT(sox->RmsDb(file, "2") - full, -60.0);
        else
            EXPECT_NEAR(sox->RmsDb(file, "2") - full, test.RightDb, 0.2);
    }

    // Mono: a sine on the left only is heard at half its level on both sides.
    FWaveMusic leftOnly = stereo;
    for (std::size_t i = 1; i < leftOnly.Samples.size(); i += 2)
        leftOnly.Samples[i] = 0;
    const fs::path mono =
        Played(*sox, leftOnly, [](FSoundDriver& driver, FSoundPlayer&) { driver.SetOutputMode(0); });
    EXPECT_NEAR(sox->RmsDb(mono, "1") - full, half, 0.2);
    EXPECT_NEAR(sox->RmsDb(mono, "2") - full, half, 0.2);

    // Wide stereo: the right side is negated, so the sum of the sides cancels and their difference doubles.
    const fs::path wide =
        Played(*sox, stereo, [](FSoundDriver& driver, FSoundPlayer&) { driver.SetOutputMode(2); });
    EXPECT_LT(sox->RmsDb(wide, "1,2") - full, -60.0);
    // `2v-1` mixes in the right side times -1: x - (-x) = 2x, which is 6.02 dB over the reference.
    // A volume given this way also keeps remix from averaging the two.
    EXPECT_NEAR(sox->RmsDb(wide, "1,2v-1") - full, -half, 0.2);
}

} // namespace
} // namespace Varnoth
