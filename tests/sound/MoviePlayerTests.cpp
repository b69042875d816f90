#include "core/sound/MoviePlayer.h"

#include "core/disc/DiscFileIndex.h"
#include "core/formats/WaveMusic.h"
#include "core/sound/GameSoundSession.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/formats/MovieWriter.h"
#include "tests/support/sound/MovieFixtures.h"
#include "tests/support/sound/RenderingAudioThread.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int64_t G = MovieClockUnitsPerGameFrame;
constexpr std::int64_t MF = MovieClockUnitsPerMovieFrame;
constexpr std::int64_t M = MovieClockUnitsPerSample;

// The pictures due after n game frames when the clock runs by game frames alone.
std::uint32_t DueAfter(std::int64_t n)
{
    return static_cast<std::uint32_t>(n * G / MF + 1);
}

FPadSample Pad(std::uint16_t buttons)
{
    FPadSample pad;
    pad.Buttons = buttons;
    return pad;
}

// The parameters the Movie program passes.
FMovieParameters MovieProgramParameters(std::uint32_t lastFrame = 233)
{
    FMovieParameters parameters;
    parameters.FirstShownFrame = 1;
    parameters.LastFrame = lastFrame;
    parameters.Audio = 1;
    parameters.Skippable = 1;
    return parameters;
}

// A sound session on a disc whose movie 0 is the one given, found as the Movie program finds it.
class FMovieRig
{
  public:
    explicit FMovieRig(const Support::FSoundMovieSpec& spec)
        : FMovieRig(Support::SoundMovieSectorCount(spec),
                    [spec](std::uint32_t lba) { return Support::MakeSoundMovie(spec, lba).Sectors; })
    {
        Spec = spec;
    }

    FMovieRig(std::uint32_t sectors, std::function<FBytes(std::uint32_t)> write)
    {
        Support::FSoundDiscContents contents;
        contents.Movies.push_back({sectors, std::move(write)});
        Disc = Support::MakeSoundDisc(contents);
        auto started = FGameSoundSession::Start(Disc->Disc, Disc->Options());
        if (!started)
            throw std::runtime_error("the session does not start: " + std::string(started.ErrorText()));
        Session = std::move(*started);
        const auto movie = FindDiscMovie(Session->FileIndex(), 0);
        if (!movie || movie->second != sectors)
            throw std::runtime_error("the movie is not where the disc says");
        First = movie->first;
        Count = movie->second;
    }

    std::unique_ptr<FMoviePlayer> Player(const FMovieParameters& parameters,
                                         std::optional<FMovieSubtitleTrack> subtitles = std::nullopt)
    {
        return std::make_unique<FMoviePlayer>(Disc->Disc, First, Count, parameters, Session->Host(),
                                              std::move(subtitles));
    }

    FSoundDriverHost& Host() { return *Session->Host(); }
    FSoundCdVolume CdVolume() { return Host().Lock().Driver().CdVolume; }
    std::uint32_t CdWaiting() { return Host().Lock().Processor().CdInputCount(); }

    // The output of `frames` frames, as the audio device pulls it.
    std::vector<std::int16_t> Render(std::size_t frames)
    {
        std::vector<std::int16_t> samples(2 * frames);
        Host().Render(samples);
        return samples;
    }

    // One game frame's output: 737 or 738 frames, so that n game frames make n × G / M frames.
    std::vector<std::int16_t> RenderGameFrame()
    {
        const std::int64_t before = Rendered * G / M;
        ++Rendered;
        return Render(static_cast<std::size_t>(Rendered * G / M - before));
    }

    Support::FSoundMovieSpec Spec;
    std::unique_ptr<Support::FSoundDisc> Disc;
    std::unique_ptr<FGameSoundSession> Session;
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
    std::int64_t Rendered = 0;
};

// Updates with the pad words until the player ends: the update that returned false (1 for the first),
// or 0 when it still plays after `limit` updates.
std::int64_t PlayUntilEnd(FMoviePlayer& player, const std::function<std::uint16_t(std::int64_t)>& pad,
                          std::int64_t limit, std::vector<std::uint32_t>* frames = nullptr)
{
    for (std::int64_t n = 1; n <= limit; ++n)
    {
        const TResult<bool> playing = player.Update(Pad(pad(n)));
        EXPECT_TRUE(playing) << playing.ErrorText();
        if (frames)
            frames->push_back(player.CurrentFrameNumber());
        if (!playing || !*playing)
            return n;
    }
    return 0;
}

TEST(MoviePlayer, HandsOutEachPictureWhenItIsDueAndEndsAtTheLastFrame)
{
    Support::FSoundMovieSpec spec;
    spec.Frames = 12;
    FMovieRig rig(spec);
    auto player = rig.Player(MovieProgramParameters(12));
    EXPECT_EQ(player->CurrentPicture(), nullptr); // nothing read before the start

    auto started = player->Start();
    ASSERT_TRUE(started) << started.ErrorText();
    EXPECT_TRUE(*started);
    EXPECT_EQ(player->CurrentFrameNumber(), 1u);
    EXPECT_GT(rig.CdWaiting(), 0u);
    EXPECT_EQ(rig.CdVolume().Target, 0) << "no fade in before a frame above the first shown one";
    EXPECT_TRUE(*player->Start()) << "a later start only says it plays";

    std::vector<std::uint32_t> frames;
    // Frame 12 is due once 11 movie frames have passed: after 44 game frames.
    EXPECT_EQ(PlayUntilEnd(
                  *player, [](std::int64_t) { return 0; }, 100, &frames),
              44);
    for (std::size_t n = 1; n < frames.size(); ++n)
        ASSERT_EQ(frames[n - 1], DueAfter(static_cast<std::int64_t>(n))) << "update " << n;
    EXPECT_EQ(frames.back(), 12u);
    EXPECT_EQ(player->FramesTaken(), 12u);
    EXPECT_EQ(player->Clock(), 44 * G);

    // The last picture stays readable; the sound is gone.
    auto expected = DecodeMoviePicture(Support::MakeSoundMovie(spec).Bitstreams[11], spec.Width, spec.Height,
                                       GetMdecTables());
    ASSERT_TRUE(expected);
    ASSERT_NE(player->CurrentPicture(), nullptr);
    EXPECT_EQ(player->CurrentPicture()->Y, expected->Y);
    EXPECT_EQ(player->CurrentPicture()->Cr, expected->Cr);
    EXPECT_EQ(rig.CdWaiting(), 0u);
    EXPECT_EQ(rig.CdVolume().Current, 0);
    auto after = player->Update(Pad(0));
    ASSERT_TRUE(after);
    EXPECT_FALSE(*after);
    EXPECT_FALSE(*player->Start());
}

TEST(MoviePlayer, DecodesAheadAtMostSixteenPicturesOrHalfASecondOfSound)
{
    struct FCase
    {
        bool Sound;
        std::size_t Queued; // after the start has taken the first, reading all at once
    };
    // The first is taken before decoding runs ahead. With sound, seven more are decoded: the sound of the
    // eight (23,520 frames) passes the 22,050 that may wait.
    for (const FCase& c : {FCase{true, 7}, FCase{false, MovieQueueLimit}})
    {
        SCOPED_TRACE(c.Sound ? "with sound" : "without sound");
        Support::FSoundMovieSpec spec;
        spec.Frames = 30;
        spec.Sound = c.Sound;
        FMovieRig atOnceRig(spec);
        FMovieParameters parameters = MovieProgramParameters();
        parameters.ReadAhead = EMovieReadAhead::AllAtOnce;
        auto atOnce = atOnceRig.Player(parameters);
        ASSERT_TRUE(*atOnce->Start());
        EXPECT_EQ(atOnce->QueuedFrames(), c.Queued);
        EXPECT_EQ(atOnceRig.CdWaiting(), c.Sound ? 23520u : 0u);

        // Spread, the start decodes one picture ahead (the sound of frames 1 and 2 waits), and each update
        // one more, until the same limits hold: nothing drains the sound here.
        FMovieRig spreadRig(spec);
        auto spread = spreadRig.Player(MovieProgramParameters());
        ASSERT_TRUE(*spread->Start());
        EXPECT_EQ(spread->QueuedFrames(), 1u);
        EXPECT_EQ(spreadRig.CdWaiting(), c.Sound ? 5880u : 0u);
        for (std::int64_t n = 1; n <= 30; ++n)
        {
            const std::size_t read = spread->QueuedFrames() + spread->FramesTaken();
            ASSERT_TRUE(*atOnce->Update(Pad(0)));
            ASSERT_TRUE(*spread->Update(Pad(0)));
            ASSERT_EQ(spread->FramesTaken(), atOnce->FramesTaken());
            EXPECT_LE(spread->QueuedFrames() + spread->FramesTaken(), read + 1) << "update " << n;
            EXPECT_LE(spread->QueuedFrames(), atOnce->QueuedFrames()) << "update " << n;
        }
        EXPECT_EQ(spread->QueuedFrames(), atOnce->QueuedFrames());
        EXPECT_EQ(spreadRig.CdWaiting(), atOnceRig.CdWaiting());
    }
}

TEST(MoviePlayer, FadesTheSoundInAfterTheFirstShownFrameAndOutThreeFramesBeforeTheLast)
{
    Support::FSoundMovieSpec spec;
    spec.Frames = 12;
    FMovieRig rig(spec);
    auto player = rig.Player(MovieProgramParameters(12));
    for (std::int64_t n = 1; n <= 40; ++n)
    {
        ASSERT_TRUE(*player->Update(Pad(0)));
        const std::uint32_t frame = player->CurrentFrameNumber();
        const FSoundCdVolume volume = rig.CdVolume();
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        if (frame == 1)
            EXPECT_EQ(volume.Target, 0);
        else if (frame < 9)
            EXPECT_EQ(volume.Target, MovieFullCdVolume);
        else
            EXPECT_EQ(volume.Target, 0);
        if (frame == 2 && DueAfter(n - 1) == 1)
        {
            EXPECT_EQ(volume.Count, MovieFadeInSteps)
                << "faded over 40 steps, from the update that took frame 2";
        }
        if (frame == 9 && DueAfter(n - 1) == 8)
        {
            EXPECT_EQ(volume.Count, MovieFadeOutSteps);
        }
    }
}

TEST(MoviePlayer, EndsByTheStreamTheGameOrThePad)
{
    enum class EAction
    {
        None,
        Skip,
        Stop,
        PadStart,
        PadCrossHeld,
    };
    struct FCase
    {
        const char* Name;
        std::uint32_t Frames;
        EAction Action; // after update 8 (the pad: at update 9)
        std::int64_t EndsAt;
        bool PicturesMoveOn; // after the action, while the movie still plays
    };
    const FCase cases[] = {
        // Six frames: the sixth is taken at update 20; the clock passes it at update 24.
        {"a stream that ends before the last frame", 6, EAction::None, 24, true},
        {"a skip by the game: five frames, the pictures frozen", 30, EAction::Skip, 13, false},
        {"a stop at once", 30, EAction::Stop, 9, false},
        {"a pad skip: five frames, the pictures moving on", 30, EAction::PadStart, 13, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FSoundMovieSpec spec;
        spec.Frames = c.Frames;
        FMovieRig rig(spec);
        auto player = rig.Player(MovieProgramParameters());
        std::vector<std::uint32_t> frames;
        for (std::int64_t n = 1; n <= 8; ++n)
        {
            ASSERT_TRUE(*player->Update(Pad(0)));
            frames.push_back(player->CurrentFrameNumber());
            rig.RenderGameFrame(); // the fade in moves on
        }
        if (c.Action == EAction::Skip)
        {
            player->Skip();
            const FSoundCdVolume volume = rig.CdVolume();
            EXPECT_EQ(volume.Target, 0);
            EXPECT_EQ(volume.Count, MovieSkipFadeSteps);
            player->Skip(); // a second request changes nothing
        }
        if (c.Action == EAction::Stop)
            player->Stop();
        const auto pad = [&c](std::int64_t n) -> std::uint16_t
        { return c.Action == EAction::PadStart && n == 1 ? MovieStartButton : 0; };
        std::vector<std::uint32_t> later;
        const std::int64_t ended = PlayUntilEnd(*player, pad, 200, &later);
        EXPECT_EQ(ended == 0 ? 0 : ended + 8, c.EndsAt);
        if (c.Action != EAction::None && later.size() > 1)
        {
            EXPECT_EQ(later[later.size() - 2] != frames.back(), c.PicturesMoveOn);
        }
        EXPECT_TRUE(player->IsFinished());
        EXPECT_EQ(rig.CdWaiting(), 0u);
        if (c.Action == EAction::None)
        {
            EXPECT_EQ(player->FramesTaken(), 6u);
        }
    }
}

TEST(MoviePlayer, SkipsOnANewlyPressedButtonWithTheHoldRule)
{
    struct FCase
    {
        const char* Name;
        std::function<std::uint16_t(std::int64_t)> Pad;
        std::uint8_t AlternateConfirm;
        std::uint8_t Skippable;
        std::int64_t EndsAt; // the skip comes five updates before
    };
    const auto at = [](std::int64_t from, std::uint16_t buttons)
    { return [from, buttons](std::int64_t n) -> std::uint16_t { return n >= from ? buttons : 0; }; };
    // Thirty frames end by themselves at update 120.
    const FCase cases[] = {
        {"Start pressed", at(5, MovieStartButton), 0, 1, 9},
        {"Cross pressed", at(5, MovieCrossButton), 0, 1, 9},
        {"Circle pressed without the alternate confirm", at(5, MovieCircleButton), 0, 1, 120},
        {"Circle pressed with the alternate confirm", at(5, MovieCircleButton), 1, 1, 9},
        {"Cross pressed with the alternate confirm", at(5, MovieCrossButton), 1, 1, 120},
        {"Start pressed, not skippable", at(5, MovieStartButton), 0, 0, 120},
        {"Start held from before the movie: counts after 91 unchanged frames", at(1, MovieStartButton), 0, 1,
         96},
        {"Start held with Cross from before the movie", at(1, MovieStartButton | MovieCrossButton), 0, 1, 96},
        {"Start held, let go at 50 and pressed again at 60",
         [](std::int64_t n) -> std::uint16_t { return n < 50 || n >= 60 ? MovieStartButton : 0; }, 0, 1, 64},
        {"Cross held, Start pressed on top at 30",
         [](std::int64_t n) -> std::uint16_t { return MovieCrossButton | (n >= 30 ? MovieStartButton : 0); },
         0, 1, 34},
        {"Select pressed", at(5, 0x0001), 0, 1, 120},
    };
    Support::FSoundMovieSpec spec;
    spec.Frames = 30;
    FMovieRig rig(spec);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMovieParameters parameters = MovieProgramParameters();
        parameters.AlternateConfirm = c.AlternateConfirm;
        parameters.Skippable = c.Skippable;
        auto player = rig.Player(parameters);
        EXPECT_EQ(PlayUntilEnd(*player, c.Pad, 200), c.EndsAt);
    }
}

TEST(MoviePlayer, DropsFramesBelowTheFirstShownOneAndMovesTheAudioBaseBack)
{
    for (const bool sound : {true, false})
    {
        SCOPED_TRACE(sound ? "with sound" : "without sound");
        Support::FSoundMovieSpec spec;
        spec.Frames = 10;
        spec.Sound = sound;
        FMovieRig rig(spec);
        FMovieParameters parameters = MovieProgramParameters();
        parameters.FirstShownFrame = 4;
        auto player = rig.Player(parameters);
        ASSERT_TRUE(*player->Start());
        EXPECT_EQ(player->CurrentFrameNumber(), 4u);
        EXPECT_EQ(player->AudioBase(), -3 * MovieSamplesPerFrame);
        std::vector<std::uint32_t> frames;
        EXPECT_EQ(PlayUntilEnd(
                      *player, [](std::int64_t) { return 0; }, 100, &frames),
                  28);
        for (std::uint32_t frame : frames)
            EXPECT_GE(frame, 4u);
        EXPECT_EQ(player->FramesTaken(), 7u);
    }

    // The sound fades in with frame 5, the first above the first shown frame.
    Support::FSoundMovieSpec spec;
    FMovieRig rig(spec);
    FMovieParameters parameters = MovieProgramParameters();
    parameters.FirstShownFrame = 4;
    auto player = rig.Player(parameters);
    for (std::int64_t n = 1; n <= 8; ++n)
    {
        ASSERT_TRUE(*player->Update(Pad(0)));
        EXPECT_EQ(rig.CdVolume().Target, player->CurrentFrameNumber() > 4 ? MovieFullCdVolume : 0)
            << "update " << n;
    }
}

TEST(MoviePlayer, ALoopRestartsFromTheFirstSectorWithTheInputClearedAndTheVolumeAtZero)
{
    Support::FSoundMovieSpec spec;
    spec.Frames = 14;
    FMovieRig rig(spec);
    FMovieParameters parameters = MovieProgramParameters(12);
    parameters.Loop = 1;
    auto player = rig.Player(parameters);
    ASSERT_TRUE(*player->Start());
    // Nothing drains the input here, so what waits after a restart is what was read since.
    const std::uint32_t waitingAtStart = rig.CdWaiting();
    std::int64_t restarts = 0;
    for (std::int64_t n = 1; n <= 130; ++n)
    {
        ASSERT_TRUE(*player->Update(Pad(0))) << "update " << n;
        const std::uint32_t taken = DueAfter(n);
        ASSERT_EQ(player->FramesTaken(), taken);
        ASSERT_EQ(player->CurrentFrameNumber(), (taken - 1) % 12 + 1) << "update " << n;
        if (taken % 12 == 0 && DueAfter(n - 1) != taken)
        {
            ++restarts;
            const FSoundCdVolume volume = rig.CdVolume();
            EXPECT_EQ(volume.Target, 0);
            EXPECT_EQ(volume.Current, 0);
            EXPECT_EQ(volume.Count, 0);
            EXPECT_EQ(rig.CdWaiting(), waitingAtStart);
        }
        if (player->CurrentFrameNumber() == 1 && taken > 1)
        {
            EXPECT_EQ(rig.CdVolume().Target, 0) << "no fade in until frame 2 again";
        }
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(player->Clock(), 130 * G) << "the clock runs on across a loop";
}

TEST(MoviePlayer, TheClockFollowsTheSoundPlayedOnlyWhileItIsPlayed)
{
    struct FCase
    {
        const char* Name;
        std::int64_t Latency;
        std::uint8_t Audio;
        std::size_t Rendered; // between the first update and the second
        std::int64_t Clock;   // after the second
    };
    const FCase cases[] = {
        {"a latency not known yet", -1, 1, 737, 2 * G},
        {"no sound pushed", 0, 0, 737, 2 * G},
        {"within 176 samples of the sound", 0, 1, 1474, 2 * G},
        {"an eighth of the way towards it", 0, 1, 737, 2 * G + (737 * M - 2 * G) / 8},
        {"past a movie frame: a jump", 10000, 1, 737, (737 - 10000) * M},
        {"past a movie frame ahead: a jump", 0, 1, 4500, 4500 * M},
    };
    Support::FSoundMovieSpec spec;
    spec.Frames = 40;
    FMovieRig rig(spec);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        rig.Host().OutputLatency = c.Latency;
        FMovieParameters parameters = MovieProgramParameters();
        parameters.Audio = c.Audio;
        auto player = rig.Player(parameters);
        ASSERT_TRUE(*player->Update(Pad(0)));
        EXPECT_EQ(player->Clock(), G) << "nothing consumed yet";
        rig.Render(c.Rendered);
        ASSERT_TRUE(*player->Update(Pad(0)));
        EXPECT_EQ(player->Clock(), c.Clock);
    }

    // The sound stalls: 30 game frames after it last moved, the clock runs by game frames alone.
    rig.Host().OutputLatency = 0;
    auto player = rig.Player(MovieProgramParameters());
    ASSERT_TRUE(*player->Update(Pad(0)));
    rig.Render(737);
    std::int64_t clock = player->Clock();
    for (std::int64_t n = 2; n <= 40; ++n)
    {
        ASSERT_TRUE(*player->Update(Pad(0)));
        // What was consumed last changed at update 2.
        if (n > 32)
            EXPECT_EQ(player->Clock() - clock, G) << "update " << n;
        else
            EXPECT_NE(player->Clock() - clock, G) << "still following, update " << n;
        clock = player->Clock();
    }
    rig.Host().OutputLatency = -1;
}

TEST(MoviePlayer, AttachesEachPicturesSubtitleAndRewindsThemOnALoop)
{
    Support::FSoundMovieSpec spec;
    spec.Frames = 10;
    FMovieRig rig(spec);
    FMovieSubtitleTrack track;
    track.Cues = {FMovieSubtitleCue{2, 4, 0, 0, 16, 16, 0}, FMovieSubtitleCue{6, 8, 0, 0, 16, 16, 0}};
    const auto first = std::make_shared<const FMovieSubtitleImage>();
    const auto second = std::make_shared<const FMovieSubtitleImage>();
    track.Images = {first, second};
    FMovieParameters parameters = MovieProgramParameters(8);
    parameters.Loop = 1;
    auto player = rig.Player(parameters, track);
    for (std::int64_t n = 1; n <= 80; ++n)
    {
        ASSERT_TRUE(*player->Update(Pad(0)));
        const std::uint32_t frame = player->CurrentFrameNumber();
        const auto& expected = frame >= 2 && frame < 4 ? first : frame >= 6 && frame < 8 ? second : nullptr;
        ASSERT_EQ(player->CurrentSubtitle(), expected) << "frame " << frame << ", update " << n;
    }
}

TEST(MoviePlayer, AFaultyFrameFinishesThePlayerWithItsError)
{
    const FBytes faulty(64, 0xAB);
    const auto write = [&faulty](std::uint32_t lba)
    {
        Support::FMovieStreamWriter writer(lba);
        const Support::FTestMovie good = Support::MakeTestMovie(32, 16, 1, 3);
        writer.AddVideoFrame(1, 32, 16, good.Bitstreams[0]);
        writer.AddVideoFrame(2, 32, 16, faulty);
        return writer.Bytes();
    };
    FMovieRig rig(static_cast<std::uint32_t>(write(0).size() / CdRawSectorBytes), write);
    auto player = rig.Player(MovieProgramParameters());
    const auto expected = DecodeMoviePicture(faulty, 32, 16, GetMdecTables());
    ASSERT_FALSE(expected);
    const auto first = player->Update(Pad(0));
    ASSERT_FALSE(first);
    EXPECT_EQ(first.ErrorText(), expected.ErrorText());
    EXPECT_TRUE(player->IsFinished());
    const auto after = player->Update(Pad(0));
    ASSERT_TRUE(after);
    EXPECT_FALSE(*after);
}

TEST(MoviePlayer, DestroyedWhileRunningItSilencesTheCdInputAndLetsTheHostGo)
{
    Support::FSoundMovieSpec spec;
    FMovieRig rig(spec);
    const long shares = rig.Session->Host().use_count();
    auto player = rig.Player(MovieProgramParameters());
    EXPECT_EQ(rig.Session->Host().use_count(), shares + 1);
    for (int n = 0; n < 8; ++n)
    {
        ASSERT_TRUE(*player->Update(Pad(0)));
        rig.RenderGameFrame();
    }
    EXPECT_GT(rig.CdWaiting(), 0u);
    EXPECT_EQ(rig.CdVolume().Target, MovieFullCdVolume);
    player.reset();
    EXPECT_EQ(rig.CdWaiting(), 0u);
    const FSoundCdVolume volume = rig.CdVolume();
    EXPECT_EQ(volume.Target, 0);
    EXPECT_EQ(volume.Current, 0);
    EXPECT_EQ(rig.Session->Host().use_count(), shares);

    // One never started touches nothing.
    {
        FSoundDriverLock lock = rig.Host().Lock();
        lock.Driver().FadeCdVolume(0x1234, 0);
    }
    rig.Player(MovieProgramParameters()).reset();
    EXPECT_EQ(rig.CdVolume().Current, 0x1234);
}

// ffmpeg's psxstr demuxer reads the same movie: it finds as many frames as the player hands out. The sound
// the host renders while the player feeds it keeps the sine's frequency through the XA decoding, the
// resampling to 44,100 Hz and the CD input, as sox measures it.
TEST(MoviePlayerCrossCheck, FfmpegCountsTheFramesAndSoxHearsTheSine)
{
    const auto ffmpeg = Support::FindTool("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto sox = Support::FindTool("sox");
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    Support::FTempFolder folder;
    Support::FSoundMovieSpec spec;
    spec.Frames = 40;
    spec.Frequency = 630;
    const auto input = folder.Write("movie.str", Support::MakeSoundMovie(spec).Sectors);
    const auto output = folder / "movie.yuv";
    const auto run = Support::RunTool(*ffmpeg, {"-v", "error", "-f", "psxstr", "-i", input.string(), "-map",
                                                "0:v", "-fps_mode", "passthrough", "-f", "rawvideo",
                                                "-pix_fmt", "yuvj420p", output.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const std::size_t frameBytes = std::size_t{spec.Width} * spec.Height * 3 / 2;
    const std::size_t theirs = Support::ReadFileBytes(output).size() / frameBytes;

    FMovieRig rig(spec);
    rig.Host().OutputLatency = 0;
    auto player = rig.Player(MovieProgramParameters());
    FWaveMusic heard;
    heard.SampleRate = 44100;
    heard.Channels = 2;
    std::uint32_t changes = 0, shown = 0;
    for (int n = 0; n < 400; ++n)
    {
        const auto playing = player->Update(Pad(0));
        ASSERT_TRUE(playing) << playing.ErrorText();
        if (!*playing)
            break;
        changes += player->CurrentFrameNumber() != shown;
        shown = player->CurrentFrameNumber();
        const auto samples = rig.RenderGameFrame();
        heard.Samples.insert(heard.Samples.end(), samples.begin(), samples.end());
    }
    EXPECT_TRUE(player->IsFinished());
    EXPECT_EQ(player->FramesTaken(), theirs);
    EXPECT_EQ(changes, theirs) << "every picture was current for at least one game frame";

    const auto wave = WriteWaveMusic(heard);
    ASSERT_TRUE(wave) << wave.ErrorText();
    const auto file = folder.Write("heard.wav", *wave);
    // After the fade in, before the fade out.
    const auto stat =
        Support::RunTool(*sox, {file.string(), "-n", "trim", "0.5", "1.5", "remix", "1", "stat"});
    ASSERT_EQ(stat.ExitCode, 0) << stat.Errors;
    const auto frequency = Support::ReportFigure(stat.Errors, "Rough   frequency");
    ASSERT_TRUE(frequency) << stat.Errors;
    EXPECT_NEAR(*frequency, spec.Frequency, spec.Frequency * 0.02);
    const auto amplitude = Support::ReportFigure(stat.Errors, "Maximum amplitude");
    ASSERT_TRUE(amplitude) << stat.Errors;
    EXPECT_GT(*amplitude, 0.1) << "the movie's sound is heard";
}

// The audio thread drains the CD input and ticks the driver's fades while the game thread feeds, counts,
// fades and clears them through the lock.
TEST(MoviePlayerThreads, PlaysWhileTheAudioThreadRenders)
{
    Support::FSoundMovieSpec spec;
    spec.Frames = 24;
    FMovieRig rig(spec);
    rig.Host().OutputLatency = 512;
    Varnoth::Test::FRenderingAudioThread audio(rig.Host(), 256);
    FMovieParameters parameters = MovieProgramParameters(20);
    parameters.Loop = 1;
    auto player = rig.Player(parameters);
    for (int n = 0; n < 150; ++n)
    {
        const auto playing = player->Update(Pad(n == 140 ? MovieStartButton : 0));
        ASSERT_TRUE(playing) << playing.ErrorText();
        if (!*playing)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    player.reset();
    audio.Stop();
    EXPECT_EQ(rig.CdWaiting(), 0u);
}

} // namespace
} // namespace Varnoth
