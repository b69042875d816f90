// The music export over a disc of field songs: files named by song and key in "original", songs skipped
// when their file exists, a looping song cut at its loop end with the loop written, a song that ends cut
// two seconds after it, tracks that loop at different points; sox's soxi and libsndfile's sndfile-info
// read the files; an export dropped into the music folder replaces its song; and the export on a worker
// thread beside a game session that renders on another.

#include "core/assets/MusicReplacements.h"
#include "core/formats/WaveMusic.h"
#include "core/sound/MusicExport.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/FieldSongFixtures.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
namespace fs = std::filesystem;
using Asm = Support::FCommandStreamAssembler;

FBytes SongOfTracks(std::int32_t song, std::vector<FBytes> tracks)
{
    Support::FSmdsWriter writer;
    writer.SongId = Support::FixtureSongId(song);
    writer.BankId = 0x21;
    writer.Tracks = std::move(tracks);
    return writer.Build();
}

// Song 0 loops (one track), song 1 ends, song 2's tracks loop at different points.
Support::FFieldSongDiscOptions ExportDisc()
{
    Support::FFieldSongDiscOptions options;
    options.Table = {{FieldSongNoBank, 2}, {FieldSongNoBank, 2}, {FieldSongNoBank, 2}};
    options.Songs[1] = SongOfTracks(1, {Asm().NoteOfLength(100, 0, 48).End()});
    options.Songs[2] = SongOfTracks(2, {Asm().LoopPoint().NoteOfLength(100, 0, 48).End(),
                                        Asm().Rest(24).LoopPoint().NoteOfLength(100, 3, 72).End()});
    return options;
}

struct FExportFixture
{
    Support::FTempFolder Temp;
    std::unique_ptr<Support::FSoundDisc> Disc = Support::MakeFieldSongDisc(ExportDisc());
    FDiscFileIndex Index = Disc->Index();
    fs::path Music = fs::weakly_canonical(Temp.Path()) / "music";

    std::unique_ptr<FDiscAudio> Create()
    {
        TResult<std::unique_ptr<FDiscAudio>> job =
            FDiscAudio::Create(Disc->Disc, Index, Music, Disc->Options());
        if (!job)
        {
            ADD_FAILURE() << job.ErrorText();
            return nullptr;
        }
        return std::move(*job);
    }
    fs::path FileOf(std::int32_t song) const
    {
        const FDiscFileRecord* record = Index.Find(28, 2 * song + 20);
        TResult<FBytes> bytes = ReadIndexedFile(Disc->Disc, *record);
        return Music / "original" / ExportedSongName(song, SongReplacementKey(*bytes));
    }
    // Runs the job to its end; the number of steps it took.
    int RunAll(FDiscAudio& job)
    {
        int steps = 0;
        for (;;)
        {
            ++steps;
            TResult<bool> step = ExportSong(job);
            if (!step)
            {
                ADD_FAILURE() << step.ErrorText();
                return steps;
            }
            if (*step)
                return steps;
        }
    }
};

FWaveMusic ReadBack(const fs::path& path)
{
    TResult<FWaveMusic> music = ReadWaveMusic(Support::ReadFileBytes(path));
    EXPECT_TRUE(music.HasValue()) << path << ": " << music.ErrorText();
    return music ? *music : FWaveMusic{};
}

TEST(MusicExport, NamesFilesBySongAndKey)
{
    EXPECT_EQ(ExportedSongName(3, 0x0123456789abcdefULL), "song-03-0123456789abcdef.wav");
    EXPECT_EQ(ExportedSongName(72, 0xFULL), "song-72-000000000000000f.wav");
    EXPECT_EQ(ExportedSongName(123, 0), "song-123-0000000000000000.wav");
}

TEST(MusicExport, AnEmptySongTableIsFinishedAtCreation)
{
    Support::FTempFolder temp;
    Support::FFieldSongDiscOptions options;
    const auto disc = Support::MakeFieldSongDisc(options);
    TResult<std::unique_ptr<FDiscAudio>> job =
        FDiscAudio::Create(disc->Disc, disc->Index(), fs::weakly_canonical(temp.Path()), disc->Options());
    ASSERT_TRUE(job.HasValue()) << job.ErrorText();
    EXPECT_TRUE((*job)->IsFinished());
    EXPECT_EQ((*job)->Songs(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
    ASSERT_TRUE(ExportSong(**job).HasValue());
    EXPECT_TRUE(*ExportSong(**job));
}

TEST(MusicExport, WritesLoopingAndEndingSongsAndSkipsExistingFiles)
{
    FExportFixture f;
    // Song 1's file exists already: it is kept as it is and its song is not recorded.
    f.Temp.WriteText(fs::relative(f.FileOf(1), fs::weakly_canonical(f.Temp.Path())).string(), "kept");
    auto job = f.Create();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Songs(), (std::pair<std::uint32_t, std::uint32_t>{0, 3}));
    f.RunAll(*job);
    EXPECT_EQ(job->Songs(), (std::pair<std::uint32_t, std::uint32_t>{3, 3}));
    EXPECT_EQ(Support::ReadFileBytes(f.FileOf(1)), Support::ToBytes("kept"));

    // The looping song: cut at its loop end, the loop written, nothing partial left.
    const FWaveMusic looping = ReadBack(f.FileOf(0));
    EXPECT_EQ(looping.SampleRate, 44100u);
    EXPECT_EQ(looping.Channels, 2);
    EXPECT_TRUE(looping.HasLoop);
    EXPECT_LT(looping.LoopStart, looping.LoopEnd);
    EXPECT_EQ(looping.Samples.size(), 2u * looping.LoopEnd);
    EXPECT_FALSE(fs::exists(f.FileOf(0).string() + ".partial"));
    // Its loop starts where the track's loop point was first read: at the song's first sequencer step.
    const double length = double(looping.LoopEnd) - double(looping.LoopStart);
    EXPECT_LT(double(looping.LoopStart), length / 10);

    // Song 2's tracks loop at different points: the loop is the one whose first loop-back came last.
    const FWaveMusic twoLoops = ReadBack(f.FileOf(2));
    EXPECT_TRUE(twoLoops.HasLoop);
    EXPECT_GT(twoLoops.LoopStart, 0u);
    EXPECT_EQ(twoLoops.Samples.size(), 2u * twoLoops.LoopEnd);
    // The second track loops 72 ticks from tick 24 on, the first 48 ticks from tick 0: counted from the
    // first step, the loop runs from half the first track's loop length to twice it.
    EXPECT_NEAR((double(twoLoops.LoopEnd) - double(looping.LoopStart)) / length, 2.0, 0.01);
    EXPECT_NEAR((double(twoLoops.LoopStart) - double(looping.LoopStart)) / length, 0.5, 0.01);
}

TEST(MusicExport, ASongThatEndsIsCutTwoSecondsAfterIt)
{
    FExportFixture f;
    auto disc = f.Disc.get();
    TResult<std::unique_ptr<FGameSoundSession>> session =
        FGameSoundSession::Start(disc->Disc, disc->Options());
    ASSERT_TRUE(session.HasValue()) << session.ErrorText();
    TResult<std::unique_ptr<FSongRecorder>> recorder = BeginSongRecording(**session, 1);
    ASSERT_TRUE(recorder.HasValue()) << recorder.ErrorText();
    bool complete = false;
    for (int i = 0; i < 100 && !complete; ++i)
    {
        TResult<bool> step = (*recorder)->Render(4096);
        ASSERT_TRUE(step.HasValue()) << step.ErrorText();
        complete = *step;
    }
    ASSERT_TRUE(complete);
    FSoundDriverLock lock = (*session)->Host()->Lock();
    const FSoundPlayer* player = (*session)->FieldSongPlayer().Playing;
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE((*recorder)->Recording().HasLoop);
    EXPECT_EQ((*recorder)->Recording().Samples.size(), 2 * (player->PlayedSamples + MusicExportTailFrames));
    lock.Unlock();
    // Complete stays complete.
    EXPECT_TRUE(*(*recorder)->Render(1));
}

TEST(MusicExport, RecordingErrors)
{
    FExportFixture f;
    TResult<std::unique_ptr<FGameSoundSession>> session =
        FGameSoundSession::Start(f.Disc->Disc, f.Disc->Options());
    ASSERT_TRUE(session.HasValue()) << session.ErrorText();
    TResult<std::unique_ptr<FSongRecorder>> bad = BeginSongRecording(**session, 3);
    ASSERT_TRUE(bad.HasError());
    EXPECT_EQ(bad.Error().What(), "the field has no song 3");
    TResult<std::unique_ptr<FSongRecorder>> none = BeginSongRecording(**session, 255);
    ASSERT_TRUE(none.HasError());
    EXPECT_EQ(none.Error().What(), "The selected song has no playable sequence.");
    // The song goes away under the recorder.
    TResult<std::unique_ptr<FSongRecorder>> recorder = BeginSongRecording(**session, 0);
    ASSERT_TRUE(recorder.HasValue()) << recorder.ErrorText();
    (*session)->FieldSongPlayer().Stop();
    TResult<bool> step = (*recorder)->Render(100);
    ASSERT_TRUE(step.HasError());
    EXPECT_EQ(step.Error().What(), "The song was unloaded during its export.");

    // A song whose sequence file is missing.
    Support::FFieldSongDiscOptions options = ExportDisc();
    options.MissingSongs = {0};
    Support::FTempFolder temp;
    const auto disc = Support::MakeFieldSongDisc(options);
    TResult<std::unique_ptr<FDiscAudio>> job =
        FDiscAudio::Create(disc->Disc, disc->Index(), fs::weakly_canonical(temp.Path()), disc->Options());
    ASSERT_TRUE(job.HasValue()) << job.ErrorText();
    TResult<bool> missing = ExportSong(**job);
    ASSERT_TRUE(missing.HasError());
    EXPECT_EQ(missing.Error().What(), "Music export cannot find the song's source sequence.");
}

TEST(MusicExportToolCrossChecks, SoxAndSndfileReadTheExportAndItReplacesItsSong)
{
    FExportFixture f;
    auto job = f.Create();
    ASSERT_TRUE(job);
    f.RunAll(*job);
    const FWaveMusic looping = ReadBack(f.FileOf(0));

    if (const auto soxi = Support::FindTool("soxi"))
    {
        struct FCase
        {
            const char* Option;
            std::string Expected;
        };
        for (const FCase& test : {FCase{"-r", "44100"}, FCase{"-c", "2"}, FCase{"-b", "16"},
                                  FCase{"-s", std::to_string(looping.Samples.size() / 2)}})
        {
            const Support::FToolRun run = Support::RunTool(*soxi, {test.Option, f.FileOf(0).string()});
            ASSERT_EQ(run.ExitCode, 0) << run.Errors;
            EXPECT_EQ(run.Output.substr(0, run.Output.find_last_not_of("\r\n") + 1), test.Expected)
                << test.Option;
        }
    }
    else
        ADD_FAILURE() << "soxi is missing (scripts/install-deps.sh installs sox)";

    if (const auto sndfileInfo = Support::FindTool("sndfile-info"))
    {
        const Support::FToolRun run = Support::RunTool(*sndfileInfo, {f.FileOf(0).string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        // The sampler chunk's loop: its start and its end (the last frame, inclusive).
        EXPECT_NE(run.Output.find("smpl"), std::string::npos) << run.Output;
        const auto start = Support::ReportFigure(run.Output, "Start");
        const auto end = Support::ReportFigure(run.Output, "End");
        ASSERT_TRUE(start && end) << run.Output;
        EXPECT_EQ(*start, double(looping.LoopStart));
        EXPECT_NEAR(*end, double(looping.LoopEnd), 1.0);
    }
    else
        ADD_FAILURE() << "sndfile-info is missing (scripts/install-deps.sh installs sndfile-programs)";

    // Dropped into the music folder, the export is found under its song's key.
    fs::copy_file(f.FileOf(0), f.Music / f.FileOf(0).filename());
    TResult<std::shared_ptr<const FMusicReplacementMap>> map = ListMusicReplacements(f.Music);
    ASSERT_TRUE(map.HasValue()) << map.ErrorText();
    const FDiscFileRecord* record = f.Index.Find(28, 20);
    const std::uint64_t key = SongReplacementKey(*ReadIndexedFile(f.Disc->Disc, *record));
    ASSERT_EQ((*map)->count(key), 1u);
    EXPECT_EQ((*map)->at(key), f.Music / f.FileOf(0).filename());
    EXPECT_EQ((*map)->size(), 1u); // the folder "original" is not listed
}

TEST(MusicExportThreads, TheExportOnAWorkerBesideAGameSessionRendering)
{
    FExportFixture f;
    TResult<std::unique_ptr<FGameSoundSession>> game =
        FGameSoundSession::Start(f.Disc->Disc, f.Disc->Options());
    ASSERT_TRUE(game.HasValue()) << game.ErrorText();
    ASSERT_TRUE((*game)->FieldSongPlayer().PlaySong(0).HasValue());
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            std::vector<std::int16_t> block(2 * 512);
            while (!done.load())
                (*game)->Host()->Render(block);
        });
    std::thread worker(
        [&]
        {
            auto job = f.Create();
            if (job)
                f.RunAll(*job);
            done.store(true);
        });
    // The game thread keeps using its own session meanwhile.
    while (!done.load())
        (*game)->FieldMusic().FadeSongVolume(100, 10);
    worker.join();
    audio.join();
    EXPECT_TRUE(fs::exists(f.FileOf(0)));
    EXPECT_TRUE(fs::exists(f.FileOf(2)));
}

} // namespace
} // namespace Varnoth
