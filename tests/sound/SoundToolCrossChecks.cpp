// Independent programs against the sound processor. ffmpeg's adpcm_psx decoder, reading the blocks from a
// VAG file, gives the same samples as DecodeAdpcmBlock with the history carried across blocks: exactly
// for filter 0 (shifts 0 to 12); for filters 1 to 4 ffmpeg truncates the prediction where the processor
// rounds it, and the difference feeds back through the filter, so on streams where no sample clamps the
// two stay within 1.5 times the filter's error gain (the sum of its impulse response's magnitudes). Flag
// bytes stay below 7 (ffmpeg silences such a block) and shifts below 13 (ffmpeg does not map 13 to 15 to
// 9). sox measures a voice looping a single-cycle wave: its frequency and its peak level; and a sine at the
// CD's XA rate of 37,800 Hz keeps its frequency through the movie sound's resampler to 44,100 Hz. Through
// the sound driver and host, sox hears a note at its pitch register's frequency and measures its left and
// right levels as the volume registers give them.

#include "core/formats/WaveMusic.h"
#include "core/sound/CdAudioResampler.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundDriverHost.h"
#include "core/sound/SoundProcessor.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/sound/AdpcmWriter.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Whole 16-byte blocks as the processor decodes them, the history carried across blocks.
std::vector<std::int16_t> OurDecode(FByteSpan bytes)
{
    std::vector<std::int16_t> out;
    FAdpcmHistory history;
    for (std::size_t at = 0; at + SoundBlockBytes <= bytes.size(); at += SoundBlockBytes)
    {
        FSoundBlock block;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), SoundBlockBytes, block.begin());
        std::array<std::int16_t, SoundBlockSamples> samples;
        DecodeAdpcmBlock(block, history, samples);
        out.insert(out.end(), samples.begin(), samples.end());
    }
    return out;
}

std::vector<std::int16_t> OurDecode(std::span<const Support::FAdpcmBlock> blocks)
{
    return OurDecode(Support::WriteAdpcmBlocks(blocks));
}

// The same decoding without clamps, in 64 bits: whether any sample of the stream would clamp.
bool AnySampleClamps(std::span<const Support::FAdpcmBlock> blocks)
{
    std::int64_t last = 0, secondToLast = 0;
    for (const auto& block : blocks)
        for (std::uint8_t nibble : block.Nibbles)
        {
            const std::int64_t raw = (std::int64_t{nibble >= 8 ? nibble - 16 : nibble} * 4096) >> block.Shift;
            const std::int64_t sample = raw + ((last * AdpcmFilterPositive[block.Filter] +
                                                secondToLast * AdpcmFilterNegative[block.Filter] + 32) >>
                                               6);
            if (sample < -32768 || sample > 32767)
                return true;
            secondToLast = last;
            last = sample;
        }
    return false;
}

std::vector<std::int16_t> FfmpegDecode(const std::filesystem::path& ffmpeg,
                                       const Support::FTempFolder& folder, FByteSpan blocks)
{
    const auto input = folder.Write("blocks.vag", Support::WriteVagFile(blocks, 44100));
    const auto output = folder / "blocks.raw";
    std::filesystem::remove(output);
    const auto run = Support::RunTool(ffmpeg, {"-v", "error", "-f", "vag", "-i", input.string(), "-f",
                                               "s16le", "-acodec", "pcm_s16le", output.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const FBytes raw = Support::ReadFileBytes(output);
    std::vector<std::int16_t> samples(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = LoadI16Le(raw.data() + 2 * i);
    return samples;
}

std::vector<std::int16_t> FfmpegDecode(const std::filesystem::path& ffmpeg,
                                       const Support::FTempFolder& folder,
                                       std::span<const Support::FAdpcmBlock> blocks)
{
    return FfmpegDecode(ffmpeg, folder, Support::WriteAdpcmBlocks(blocks));
}

void RandomFlags(std::mt19937& random, std::vector<Support::FAdpcmBlock>& blocks)
{
    std::uniform_int_distribution<unsigned> flags(0, 6);
    for (auto& block : blocks)
        block.Flags = static_cast<std::uint8_t>(flags(random));
}

TEST(SoundToolCrossCheck, FfmpegDecodesFilterZeroExactly)
{
    const auto ffmpeg = Support::FindTool("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg is not installed";
    Support::FTempFolder folder;
    std::mt19937 random(2201);
    auto blocks = Support::RandomAdpcmBlocks(random, 600, 0, 0, 12);
    RandomFlags(random, blocks);
    const auto ours = OurDecode(blocks);
    const auto theirs = FfmpegDecode(*ffmpeg, folder, blocks);
    ASSERT_EQ(theirs.size(), ours.size());
    std::size_t first = 0;
    while (first < ours.size() && ours[first] == theirs[first])
        ++first;
    EXPECT_EQ(first, ours.size()) << "first difference at sample " << first;
}

TEST(SoundToolCrossCheck, FfmpegAgreesOnFiltersOneToFourWithinTheirErrorGain)
{
    const auto ffmpeg = Support::FindTool("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg is not installed";
    Support::FTempFolder folder;
    struct FCase
    {
        std::uint8_t Filter;
        unsigned LowestShift;
        int Tolerance; // 1.5 × the sum of the filter's impulse response's magnitudes
    };
    const FCase cases[] = {{1, 6, 24}, {2, 9, 100}, {3, 6, 24}, {4, 10, 173}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << int(c.Filter));
        std::mt19937 random(2210 + c.Filter);
        auto blocks = Support::RandomAdpcmBlocks(random, 400, c.Filter, c.LowestShift, 12);
        RandomFlags(random, blocks);
        ASSERT_FALSE(AnySampleClamps(blocks)) << "the stream must not clamp";
        const auto ours = OurDecode(blocks);
        const auto theirs = FfmpegDecode(*ffmpeg, folder, blocks);
        ASSERT_EQ(theirs.size(), ours.size());
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        EXPECT_LE(worst, c.Tolerance);
        EXPECT_GT(worst, 0) << "the truncation shows: the comparison does reach ffmpeg's decoder";
    }
}

// A bank loaded by the driver: once the load has flushed its upload, sound RAM at the slot's base holds
// the bank's sample data, and ffmpeg decodes those bytes as the processor does (exactly for filter-0
// blocks, within filter 1's error gain for a waveform encoded with filters 0 and 1).
TEST(SoundToolCrossCheck, FfmpegDecodesABankAsLoadedIntoSoundRam)
{
    const auto ffmpeg = Support::FindTool("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg is not installed";
    Support::FTempFolder folder;
    std::mt19937 random(2230);
    std::vector<std::int16_t> wave(28 * 300);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<std::int16_t>(9000 * std::sin(i * 0.031) + 4000 * std::sin(i * 0.23));
    struct FCase
    {
        const char* Name;
        std::vector<Support::FAdpcmBlock> Blocks;
        int Tolerance;
    };
    const FCase cases[] = {
        {"random filter-0 blocks", Support::RandomAdpcmBlocks(random, 500, 0, 0, 12), 0},
        {"a waveform of filters 0 and 1", Support::EncodeAdpcm(wave, 1), 24},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(AnySampleClamps(c.Blocks));
        FSoundProcessor processor;
        std::unique_ptr<FSoundDriver> driver =
            FSoundDriver::Create(processor, Support::FullDriverTables().BuildTables(), {});
        ASSERT_NE(driver->LoadInstrumentBank(Support::MakeBank(1, 0x300), 0), nullptr);
        Support::FWdsWriter writer = Support::BankWriter(2, 0);
        writer.SampleData = Support::WriteAdpcmBlocks(c.Blocks);
        const FInstrumentBank bank = Support::ParseBankFixture(writer);
        const FSoundBankSlot* slot = driver->LoadInstrumentBank(bank, 0);
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(driver->UploadCount, 0u);

        const FSoundRam& ram = processor.State().SoundRam;
        const FBytes loaded(ram.begin() + slot->Base, ram.begin() + slot->Base + bank.SampleSize);
        ASSERT_EQ(loaded, FBytes(bank.SampleData().begin(), bank.SampleData().end()));
        const auto ours = OurDecode(loaded);
        const auto theirs = FfmpegDecode(*ffmpeg, folder, loaded);
        ASSERT_EQ(theirs.size(), ours.size());
        int worst = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(ours[i] - theirs[i]));
        EXPECT_LE(worst, c.Tolerance);
    }
}

TEST(SoundToolCrossCheck, SoxMeasuresPitchAndPeakOfALoopingVoice)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;

    // One block holding one cycle of a sine, looping on itself. A filter follows the sine much more
    // closely than plain 4-bit steps would (sox's rough frequency rises with every harmonic), and the
    // loop's blocks are encoded from the history the loop comes round with.
    std::vector<std::int16_t> cycle(SoundBlockSamples);
    for (std::size_t i = 0; i < cycle.size(); ++i)
        cycle[i] =
            static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * 3.14159265358979 * double(i) / 28)));
    Support::FAdpcmLoop loop = Support::EncodeAdpcmLoop(cycle);
    ASSERT_TRUE(loop.Settled);
    ASSERT_EQ(loop.Blocks.size(), 1u);
    loop.Blocks[0].Flags = SoundBlockLoopStart | SoundBlockLoopEnd | SoundBlockRepeat;
    std::array<std::int16_t, SoundBlockSamples> decoded;
    FAdpcmHistory history = loop.History;
    DecodeAdpcmBlock(Support::WriteAdpcmBlock(loop.Blocks[0]), history, decoded);
    int blockPeak = 0;
    for (std::int16_t s : decoded)
        blockPeak = std::max(blockPeak, std::abs(int(s)));

    // Pitches that land on every source sample, so the block's peak is among the output samples.
    struct FCase
    {
        std::uint16_t Pitch;
        std::uint16_t VoiceVolume;
        std::uint16_t MainVolume;
    };
    for (const FCase& c :
         {FCase{0x0400, 0x3FFF, 0x3FFF}, FCase{0x0800, 0x2000, 0x3FFF}, FCase{0x1000, 0x3FFF, 0x1000}})
    {
        SCOPED_TRACE(testing::Message() << "pitch 0x" << std::hex << c.Pitch);
        FSoundProcessor processor;
        Support::StoreInSoundRam(processor, 0x1000, Support::WriteAdpcmBlocks(loop.Blocks));
        processor.WriteRegister(SoundControl, 0xC000);
        processor.WriteRegister(SoundMainVolumeLeft, c.MainVolume);
        processor.WriteRegister(SoundMainVolumeRight, c.MainVolume);
        Support::StartVoice(processor, 0,
                            {.StartAddress = 0x200,
                             .Pitch = c.Pitch,
                             .VolumeLeft = c.VoiceVolume,
                             .VolumeRight = c.VoiceVolume});
        FWaveMusic music;
        music.SampleRate = 44100;
        music.Channels = 2;
        music.Samples = Support::MixFrames(processor, 2 * 44100);
        const auto wave = WriteWaveMusic(music);
        ASSERT_TRUE(wave) << wave.Error().What();
        const auto file = folder.Write("voice.wav", *wave);

        const auto stat = Support::RunTool(*sox, {file.string(), "-n", "trim", "0.25", "remix", "1", "stat"});
        ASSERT_EQ(stat.ExitCode, 0) << stat.Errors;
        const auto frequency = Support::ReportFigure(stat.Errors, "Rough   frequency");
        ASSERT_TRUE(frequency) << stat.Errors;
        const double expectedFrequency = 44100.0 * c.Pitch / 4096 / 28;
        EXPECT_NEAR(*frequency, expectedFrequency, expectedFrequency * 0.01);

        const auto stats = Support::RunTool(*sox, {file.string(), "-n", "trim", "0.25", "stats"});
        ASSERT_EQ(stats.ExitCode, 0) << stats.Errors;
        const auto peak = Support::ReportFigure(stats.Errors, "Pk lev dB");
        ASSERT_TRUE(peak) << stats.Errors;
        // After the first quarter second (the first round decodes from a zeroed history): the block's peak
        // through the full envelope (0x7FFF), the voice volume and the main volume.
        const double gain = (0x7FFF / 32768.0) * (c.VoiceVolume * 2 / 32768.0) * (c.MainVolume * 2 / 32768.0);
        const double expectedPeak = 20 * std::log10(blockPeak * gain / 32768.0);
        EXPECT_NEAR(*peak, expectedPeak, 0.2);
    }
}

TEST(SoundToolCrossCheck, SoxFindsASineAtItsFrequencyAfterTheCdAudioResampler)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;
    for (double frequency : {440.0, 1000.0, 3150.0})
    {
        SCOPED_TRACE(testing::Message() << frequency << " Hz");
        // Three seconds at 37,800 Hz, the right channel half as loud, pushed in sector-sized pieces.
        std::vector<std::int16_t> input;
        for (int i = 0; i < 3 * 37800; ++i)
        {
            const double v = 12000 * std::sin(2 * 3.14159265358979 * frequency * i / 37800);
            input.push_back(static_cast<std::int16_t>(std::lround(v)));
            input.push_back(static_cast<std::int16_t>(std::lround(v / 2)));
        }
        FCdAudioResampler resampler;
        FWaveMusic music;
        music.SampleRate = 44100;
        music.Channels = 2;
        for (std::size_t at = 0; at < input.size(); at += 4032)
            resampler.Push(std::span(input).subspan(at, std::min<std::size_t>(4032, input.size() - at)), 2,
                           music.Samples);
        EXPECT_EQ(music.Samples.size(), 2u * 3 * 44100);
        const auto wave = WriteWaveMusic(music);
        ASSERT_TRUE(wave) << wave.Error().What();
        const auto file = folder.Write("resampled.wav", *wave);
        for (const char* channel : {"1", "2"})
        {
            const auto stat =
                Support::RunTool(*sox, {file.string(), "-n", "trim", "0.1", "remix", channel, "stat"});
            ASSERT_EQ(stat.ExitCode, 0) << stat.Errors;
            const auto measured = Support::ReportFigure(stat.Errors, "Rough   frequency");
            ASSERT_TRUE(measured) << stat.Errors;
            EXPECT_NEAR(*measured, frequency, frequency * 0.01) << "channel " << channel;
        }
    }
}

// Every number after `label` on its line of a sox report (stats gives the overall figure, then the left
// and the right channel's).
std::vector<double> SoxFigures(const std::string& report, const std::string& label)
{
    std::vector<double> out;
    const std::size_t at = report.find(label);
    if (at == std::string::npos)
        return out;
    const std::size_t end = report.find('\n', at);
    std::istringstream line(report.substr(
        at + label.size(), end == std::string::npos ? std::string::npos : end - at - label.size()));
    double figure = 0;
    while (line >> figure)
        out.push_back(figure);
    return out;
}

// The driver plays a stream on track 1 (voice 0) of a song with the sine bank; the host renders two
// seconds into a WAVE file. Gives the file and the track's voice registers as they were written.
struct FPlayedNote
{
    std::filesystem::path File;
    std::uint16_t PitchRegister = 0;
    std::uint16_t VolumeLeft = 0;
    std::uint16_t VolumeRight = 0;
};

FPlayedNote PlayNoteIntoWave(const Support::FTempFolder& folder, const std::string& name, FBytes stream)
{
    auto host = FSoundDriverHost::Create(Support::FullDriverTables().BuildTables(), {1, 1});
    const FInstrumentBank bank = Support::SineBank(5, 12000);
    FSoundPlayer* player = nullptr;
    {
        FSoundDriverLock lock = host->Lock();
        EXPECT_NE(lock.Driver().LoadInstrumentBank(bank, 0), nullptr);
        player = lock.Driver().AddSong(Support::SongOfStreams({{}, std::move(stream)}, 5));
        lock.Driver().PlaySequence(*player, 127, 0);
    }
    FWaveMusic music;
    music.SampleRate = 44100;
    music.Channels = 2;
    music.Samples.resize(2 * 2 * 44100);
    host->Render(music.Samples);
    const auto wave = WriteWaveMusic(music);
    EXPECT_TRUE(wave) << wave.Error().What();
    FPlayedNote played{folder.Write(name, *wave)};
    FSoundDriverLock lock = host->Lock();
    const FSoundTrack& track = player->Tracks[1];
    played.PitchRegister = track.PitchRegister;
    played.VolumeLeft = track.VolumeLeft;
    played.VolumeRight = track.VolumeRight;
    return played;
}

// A note of a single-cycle instrument sounds at its pitch register's frequency: 44,100 × register /
// 4,096 / 28 Hz (the cycle is one 28-sample block).
TEST(SoundToolCrossCheck, SoxHearsANoteAtItsPitchRegistersFrequency)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;
    using Asm = Support::FCommandStreamAssembler;
    struct FCase
    {
        const char* Name;
        FBytes Stream;
    };
    const FCase cases[] = {
        {"note 60", Asm().LoopPoint().NoteOfLength(127, 0, 250).End()},
        {"note 67", Asm().LoopPoint().NoteOfLength(127, 7, 250).End()},
        {"note 72", Asm().Command(0x95).LoopPoint().NoteOfLength(127, 0, 250).End()},
        {"note 76 detuned up a quarter",
         Asm().Command(0x95).Command(0xD0, {2}).LoopPoint().NoteOfLength(127, 4, 250).End()},
        {"note 50", Asm().Command(0x96).LoopPoint().NoteOfLength(127, 2, 250).End()},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FPlayedNote played = PlayNoteIntoWave(folder, "note.wav", c.Stream);
        ASSERT_GT(played.PitchRegister, 0);
        const auto stat =
            Support::RunTool(*sox, {played.File.string(), "-n", "trim", "0.25", "remix", "1", "stat"});
        ASSERT_EQ(stat.ExitCode, 0) << stat.Errors;
        const auto frequency = Support::ReportFigure(stat.Errors, "Rough   frequency");
        ASSERT_TRUE(frequency) << stat.Errors;
        const double expected = 44100.0 * played.PitchRegister / 4096 / 28;
        EXPECT_NEAR(*frequency, expected, expected * 0.01)
            << "pitch register 0x" << std::hex << played.PitchRegister;
    }
}

// The left and right levels of a note follow the two volume registers across pans.
TEST(SoundToolCrossCheck, SoxLevelsFollowTheVoiceVolumesAcrossPans)
{
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;
    using Asm = Support::FCommandStreamAssembler;
    for (const std::uint8_t pan : {0x10, 0x30, 0x40, 0x58, 0x70})
    {
        SCOPED_TRACE(testing::Message() << "pan 0x" << std::hex << int(pan));
        const FPlayedNote played = PlayNoteIntoWave(
            folder, "pan.wav", Asm().Command(0xE8, {pan}).LoopPoint().NoteOfLength(127, 0, 250).End());
        ASSERT_GT(played.VolumeLeft, 0);
        ASSERT_GT(played.VolumeRight, 0);
        const auto stats = Support::RunTool(*sox, {played.File.string(), "-n", "trim", "0.25", "stats"});
        ASSERT_EQ(stats.ExitCode, 0) << stats.Errors;
        const std::vector<double> rms = SoxFigures(stats.Errors, "RMS lev dB");
        ASSERT_EQ(rms.size(), 3u) << stats.Errors;
        const double expected = 20 * std::log10(double(played.VolumeLeft) / played.VolumeRight);
        EXPECT_NEAR(rms[1] - rms[2], expected, 0.05);
    }
}

} // namespace
} // namespace Varnoth
