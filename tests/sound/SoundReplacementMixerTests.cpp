// The mixing of replacement recordings into the output: how fast the recording runs for the song's rate
// and pitch, its level by volume, main volume, music gain and pan, the output modes, the loop wrap and the
// interpolation towards the next frame, the play-out after the song's end, muted tracks and a paused
// driver, and the limits and rounding of the sum.

#include "core/formats/WaveMusic.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundDriverHost.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Asm = Support::FCommandStreamAssembler;

// A recording of the given samples (interleaved by channel).
std::shared_ptr<FWaveMusic> Recording(std::uint32_t rate, std::uint16_t channels,
                                      std::vector<std::int16_t> samples)
{
    auto music = std::make_shared<FWaveMusic>();
    music->SampleRate = rate;
    music->Channels = channels;
    music->Samples = std::move(samples);
    return music;
}

// A driver playing one song (a long note) that carries the recording.
struct FReplacedSong
{
    std::shared_ptr<FSoundDriverHost> Host =
        FSoundDriverHost::Create(Support::FullDriverTables().BuildTables(), {1, 1});
    FSoundPlayer* Player = nullptr;

    explicit FReplacedSong(std::shared_ptr<const FWaveMusic> music)
    {
        std::shared_ptr<FSoundSong> song = Support::SongOfStreams({Asm().NoteOfLength(127, 0, 250).End()});
        song->Replacement = std::move(music);
        FSoundDriverLock lock = Host->Lock();
        Player = lock.Driver().AddSong(song);
        EXPECT_NE(Player, nullptr);
        lock.Driver().PlaySequence(*Player, 127, 0);
    }

    // The block after mixing into `frames` frames of the given value at the given gain.
    std::vector<std::int16_t> Mix(std::size_t frames, std::int32_t gain = 32768, std::int16_t under = 0)
    {
        std::vector<std::int16_t> block(2 * frames, under);
        Host->Lock().Driver().MixReplacements(block, gain);
        return block;
    }
    FSoundDriver& Driver() { return Host->Lock().Driver(); } // for setting fields between mixes
};

TEST(SoundReplacementMixer, TheRecordingRunsAtItsRateTimesTheSongsRateAndPitch)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t SampleRate;
        std::int32_t Rate;
        std::int32_t Pitch;
        double FramesPerOutputFrame;
    };
    const std::vector<FCase> cases = {
        {"44,100 Hz at normal rate", 44100, 256 << 16, 0, 1.0},
        {"22,050 Hz at normal rate", 22050, 256 << 16, 0, 0.5},
        {"+12 semitones doubles", 22050, 256 << 16, 12 * 256 * 65536, 1.0},
        {"-12 semitones halves", 44100, 256 << 16, -12 * 256 * 65536, 0.5},
        {"half rate", 44100, 128 << 16, 0, 0.5},
        {"rate 0 stands still", 44100, 0, 0, 0.0},
        {"a negative rate stands still", 44100, -(256 << 16), 0, 0.0},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FReplacedSong song(Recording(test.SampleRate, 1, std::vector<std::int16_t>(100000, 100)));
        song.Player->Rate.Value = test.Rate;
        song.Player->PitchOffset.Value = test.Pitch;
        song.Mix(1000);
        EXPECT_NEAR(song.Player->ReplacementPosition, 1000 * test.FramesPerOutputFrame, 1e-6);
        EXPECT_EQ(song.Player->PlayedSamples, 1000u);
    }
}

TEST(SoundReplacementMixer, LevelsFollowVolumesGainPanAndOutputMode)
{
    // A stereo recording whose channels differ: 8,000 on the left, 4,000 on the right.
    struct FCase
    {
        const char* Name;
        std::int32_t OutputMode;
        std::int32_t PlayerVolume; // a volume byte
        std::uint16_t MainVolume;
        std::int32_t Gain;
        std::int32_t Pan; // 2^30 is fully right
        std::int16_t Left;
        std::int16_t Right;
    };
    const std::vector<FCase> cases = {
        {"stereo at full level", 1, 127, 16383, 32768, 0, 8000, 4000},
        {"half the music gain", 1, 127, 16383, 16384, 0, 4000, 2000},
        {"half the main volume", 1, 127, 8192, 32768, 0, 4000, 2000}, // 8,192 / 16,383 of each
        {"a main volume above its full value counts as full", 1, 127, 0x7FFF, 32768, 0, 8000, 4000},
        {"player volume 0 is silent", 1, 0, 16383, 32768, 0, 0, 0},
        {"pan half right lowers the left", 1, 127, 16383, 32768, 1 << 29, 4000, 4000},
        {"pan fully left silences the right", 1, 127, 16383, 32768, -(1 << 30), 8000, 0},
        {"a pan past the end is limited", 1, 127, 16383, 32768, 0x7FFFFFFF, 0, 4000},
        {"mono is the average on both sides", 0, 127, 16383, 32768, 1 << 29, 6000, 6000},
        {"wide stereo negates the right", 2, 127, 16383, 32768, 0, 8000, -4000},
        {"mode 3 negates the left", 3, 127, 16383, 32768, 0, -8000, 4000},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        std::vector<std::int16_t> samples;
        for (int i = 0; i < 64; ++i)
            samples.insert(samples.end(), {8000, 4000});
        FReplacedSong song(Recording(44100, 2, samples));
        {
            FSoundDriverLock lock = song.Host->Lock();
            lock.Driver().SetOutputMode(test.OutputMode);
            lock.Driver().MainVolume = test.MainVolume;
            song.Player->Volume.Value = test.PlayerVolume << 24;
            song.Player->PanOffset.Value = test.Pan;
        }
        const std::vector<std::int16_t> block = song.Mix(16, test.Gain);
        // The half-main-volume case is 8,192 / 16,383 of full: 4,000.24 and 2,000.12.
        EXPECT_EQ(block[10], test.Left);
        EXPECT_EQ(block[11], test.Right);
    }
}

TEST(SoundReplacementMixer, InterpolatesTowardsTheNextFrameAndRoundsHalvesAwayFromZero)
{
    // At 22,050 Hz every second output frame lies halfway between two recording frames.
    FReplacedSong song(Recording(22050, 1, {0, 1001, -1001, 0, 0, 0}));
    const std::vector<std::int16_t> block = song.Mix(5);
    const std::vector<std::int16_t> left = {block[0], block[2], block[4], block[6], block[8]};
    EXPECT_EQ(left, (std::vector<std::int16_t>{0, 501, 1001, 0, -1001}));
}

TEST(SoundReplacementMixer, TheSumIsLimitedBeforeItBecomesAnInteger)
{
    FReplacedSong high(Recording(44100, 1, std::vector<std::int16_t>(8, 32767)));
    for (std::int16_t s : high.Mix(4, 32768, 32000))
        EXPECT_EQ(s, 32767);
    FReplacedSong low(Recording(44100, 1, std::vector<std::int16_t>(8, -32768)));
    for (std::int16_t s : low.Mix(4, 32768, -32000))
        EXPECT_EQ(s, -32768);
}

TEST(SoundReplacementMixer, TheLoopWrapsAndItsLastFrameLeadsToItsStart)
{
    // Eight frames, the loop from 2 to 6; at 1.5 frames a step the position passes the loop end between
    // frames and wraps by the remainder.
    auto music = Recording(66150, 1, {0, 100, 200, 300, 400, 500, 600, 700});
    music->HasLoop = true;
    music->LoopStart = 2;
    music->LoopEnd = 6;
    FReplacedSong song(music);
    const std::vector<std::int16_t> block = song.Mix(6);
    // Positions 0, 1.5, 3, 4.5, 6 → 2, 3.5; at 4.5 the next frame is 5, at 5.5 it would be the loop start.
    const std::vector<std::int16_t> left = {block[0], block[2], block[4], block[6], block[8], block[10]};
    EXPECT_EQ(left, (std::vector<std::int16_t>{0, 150, 300, 450, 200, 350}));
    EXPECT_DOUBLE_EQ(song.Player->ReplacementPosition, 5.0);
    // From 5.5 the last frame of the loop interpolates towards its start: 500 + (200 - 500) / 2.
    song.Player->ReplacementPosition = 5.5;
    EXPECT_EQ(song.Mix(1)[0], 350);
}

TEST(SoundReplacementMixer, ALoopOutsideTheRecordingPlaysTheWholeRecording)
{
    auto music = Recording(44100, 1, {10, 20, 30, 40});
    music->HasLoop = true;
    music->LoopStart = 3;
    music->LoopEnd = 400; // past the last frame
    FReplacedSong song(music);
    const std::vector<std::int16_t> block = song.Mix(6);
    EXPECT_EQ((std::vector<std::int16_t>{block[0], block[2], block[4], block[6], block[8], block[10]}),
              (std::vector<std::int16_t>{10, 20, 30, 40, 10, 20}));
}

TEST(SoundReplacementMixer, WithoutALoopTheRecordingRestartsWhilePlayingAndPlaysOutOnceEnded)
{
    FReplacedSong song(Recording(44100, 1, {10, 20, 30, 40}));
    std::vector<std::int16_t> block = song.Mix(6);
    EXPECT_EQ((std::vector<std::int16_t>{block[0], block[2], block[4], block[6], block[8], block[10]}),
              (std::vector<std::int16_t>{10, 20, 30, 40, 10, 20}));
    // The song ends: the recording plays its last frames (the next frame of the last one is itself) and
    // stops; the played count no longer grows.
    song.Player->Flags = static_cast<std::uint16_t>(song.Player->Flags & ~SoundPlayerPlaying);
    song.Player->ReplacementContinues = 1;
    block = song.Mix(4);
    EXPECT_EQ((std::vector<std::int16_t>{block[0], block[2], block[4], block[6]}),
              (std::vector<std::int16_t>{30, 40, 0, 0}));
    EXPECT_EQ(song.Player->ReplacementContinues, 0);
    EXPECT_EQ(song.Player->PlayedSamples, 6u);
    block = song.Mix(4);
    EXPECT_EQ(block, std::vector<std::int16_t>(8, 0));
}

TEST(SoundReplacementMixer, MutedTracksAndAPausedDriver)
{
    // With a track muted the song's voices sound; the recording is silent but keeps its place.
    FReplacedSong muted(Recording(44100, 1, std::vector<std::int16_t>(100, 5000)));
    muted.Driver().SetTrackMutes(*muted.Player, 1);
    EXPECT_EQ(muted.Mix(10), std::vector<std::int16_t>(20, 0));
    EXPECT_DOUBLE_EQ(muted.Player->ReplacementPosition, 10.0);
    EXPECT_EQ(muted.Player->PlayedSamples, 10u);

    // Paused: nothing is mixed, nothing moves, nothing is counted.
    FReplacedSong paused(Recording(44100, 1, std::vector<std::int16_t>(100, 5000)));
    paused.Driver().Pause();
    EXPECT_EQ(paused.Mix(10), std::vector<std::int16_t>(20, 0));
    EXPECT_DOUBLE_EQ(paused.Player->ReplacementPosition, 0.0);
    EXPECT_EQ(paused.Player->PlayedSamples, 0u);
}

TEST(SoundReplacementMixer, RecordingsWithoutFramesOrWithOtherChannelCountsAreNotMixed)
{
    for (auto music :
         {Recording(44100, 1, {}), Recording(44100, 3, {1000, 1000, 1000}), Recording(44100, 2, {1000})})
    {
        FReplacedSong song(music);
        EXPECT_EQ(song.Mix(4), std::vector<std::int16_t>(8, 0));
        EXPECT_EQ(song.Player->PlayedSamples, 4u); // the played count grows all the same
    }
}

} // namespace
} // namespace Varnoth
