/*
 * Records the disc's songs one after another into wave files by playing them through a sound
 * session. ExportSong moves the job on by a limited number of frames per call and keeps the
 * recorder in the job, so that one song can take many calls. The recorder renders until each track
 * in use has looped, or until the song has ended and rung out, and trims the recording to that
 * point. After a song is written its session is dropped, so the next recording gets a new one.
 */
#include "core/sound/MusicExport.h"

#include "core/assets/AssetPaths.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/sound/SoundDriverHost.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

namespace Varnoth
{

namespace fs = std::filesystem;

namespace
{

constexpr std::uint64_t RenderBlockFrames = 1024;

} // namespace

FSongRecorder::FSongRecorder(FGameSoundSession& session) : Session(session)
{
    Music.SampleRate = 44100;
    Music.Channels = 2;
}

TResult<std::unique_ptr<FSongRecorder>> BeginSongRecording(FGameSoundSession& session, std::int32_t song)
{
    {
        FSoundDriverLock lock = session.Host()->Lock();
        const FSoundSequence& effects = session.ResidentBanks().EffectSet;
        // The effects are added only when the driver does not have them yet, so a session that has
        // already been through here can be used again.
        if (lock.Driver().FindSequence(effects.SetId) == nullptr && !lock.Driver().AddSequence(effects))
            return MakeError("Music export cannot register the resident sound effects.");
    }
    FFieldSongPlayer& player = session.FieldSongPlayer();
    player.SelectSong(FieldSongNone);
    TResult<bool> loaded = player.LoadSongNow(song, 0);
    if (!loaded)
        return loaded.Error();
    if (!*loaded || !player.Loaded || !player.Playing)
        return MakeError("The selected song has no playable sequence.");
    return std::make_unique<FSongRecorder>(session);
}

// Renders at most the given number of frames and returns true once the recording is complete;
// false means the budget is spent and another call carries on. A budget of 2,500 is rendered as
// 1,024, 1,024 and 452, with the loop and end tests after each block.
TResult<bool> FSongRecorder::Render(std::uint64_t frames)
{
    if (Finished)
        return true;
    std::vector<std::int16_t> block(2 * RenderBlockFrames);
    while (frames > 0)
    {
        const std::uint64_t k = std::min(frames, RenderBlockFrames);
        const std::uint64_t recorded = Music.Samples.size() / 2;
        // Tested before rendering, so the recording never grows past the limit.
        if (recorded + k > MusicExportMaxFrames)
            return MakeError("Music export reached ten minutes without a complete loop or ending.");
        const std::span<std::int16_t> chunk(block.data(), static_cast<std::size_t>(2 * k));
        Session.Host()->Render(chunk);
        Music.Samples.insert(Music.Samples.end(), chunk.begin(), chunk.end());

        FSoundDriverLock lock = Session.Host()->Lock();
        const FFieldSongPlayer& songs = Session.FieldSongPlayer();
        const FSoundPlayer* player = songs.Loaded ? songs.Playing : nullptr;
        if (!player)
            return MakeError("The song was unloaded during its export.");
        // A song that has stopped is rendered on until its played length plus the tail is
        // recorded; what the last block holds beyond that is cut off.
        const std::uint64_t now = Music.Samples.size() / 2;
        if (player->IsPlaying())
        {
            // Complete when every track that is in use has looped back at least once.
            bool looped = player->ActiveMask != 0;
            const FSoundTrack* last = nullptr;
            // The track that jumped back last sets the loop: if one track loops back at 400,000
            // and another at 410,000, the second one's points are used, as by then both have
            // looped.
            for (const FSoundTrack& track : player->Tracks)
            {
                if (track.Flags == 0)
                    continue;
                if (track.LoopCount == 0)
                    looped = false;
                else if (!last || track.LoopBackSamples > last->LoopBackSamples)
                    last = &track;
            }
            if (looped && last && last->LoopPointSamples < last->LoopBackSamples &&
                last->LoopBackSamples <= MusicExportMaxFrames)
            {
                Music.HasLoop = true;
                Music.LoopStart = static_cast<std::uint32_t>(last->LoopPointSamples);
                Music.LoopEnd = static_cast<std::uint32_t>(last->LoopBackSamples);
                // Blocks rarely stop on the loop's end: after 401 full blocks, 410,624 frames are
                // recorded, and a loop end at 410,000 cuts the last 624. A loop end beyond the
                // recording would be filled with silence.
                Music.Samples.resize(static_cast<std::size_t>(2 * last->LoopBackSamples), 0);
                Finished = true;
            }
        }
        else if (now >= player->PlayedSamples + MusicExportTailFrames)
        {
            // Two seconds after the end, for the voices' release.
            Music.Samples.resize(
                static_cast<std::size_t>(2 * (player->PlayedSamples + MusicExportTailFrames)));
            Finished = true;
        }
        if (Finished)
            return true;
        frames -= k;
    }
    return false;
}

std::string ExportedSongName(std::int32_t song, std::uint64_t key)
{
    char name[64];
    std::snprintf(name, sizeof name, "song-%02d-%s.wav", song, FormatHex64(key).c_str());
    return name;
}

FDiscAudio::FDiscAudio(const FIso9660& disc, const FDiscFileIndex& index, fs::path outputFolder,
                       FSoundSessionOptions options)
    : Disc(disc), Index(index), OutputFolder(std::move(outputFolder)), Options(std::move(options))
{
    // The export hears the disc's own files only.
    Disc.SetExternalAssets(nullptr);
    // These sources are off before Create starts a session on Disc and before ExportSong derives a
    // song's key from its bytes.
    Disc.SetModFiles(nullptr);
    Disc.SetMoviePatch(nullptr, 0, 0);
}

FDiscAudio::~FDiscAudio()
{
    // The recorder holds a reference to the session, so it goes first.
    Recorder.reset();
    Session.reset();
}

TResult<std::unique_ptr<FDiscAudio>> FDiscAudio::Create(const FIso9660& disc, const FDiscFileIndex& index,
                                                        fs::path outputFolder, FSoundSessionOptions options)
{
    std::unique_ptr<FDiscAudio> job(new FDiscAudio(disc, index, std::move(outputFolder), std::move(options)));
    TResult<std::unique_ptr<FGameSoundSession>> session = FGameSoundSession::Start(job->Disc, job->Options);
    if (!session)
        return session.Error();
    job->Session = std::move(*session);
    // The session started to learn the song count is kept for the first recording. A disc without
    // songs gives a job that is finished at once.
    job->SongCount = static_cast<std::uint32_t>(job->Session->FieldSongPlayer().SongCount());
    job->Finished = job->SongCount == 0;
    return job;
}

// One step of the job: true once all songs are done, false when it should be called again. A song
// that already has its file uses up a call without rendering anything.
TResult<bool> ExportSong(FDiscAudio& job, std::uint64_t budget)
{
    if (job.Finished)
        return true;
    job.Current = static_cast<std::int32_t>(job.SongsDone);
    // Song 3 is looked up as file 26 of the directory.
    const FDiscFileRecord* record = job.Index.Find(FieldSongDirectory, 2 * job.Current + 20);
    if (!record || record->Size < 1)
        return MakeError("Music export cannot find the song's source sequence.");
    // The exact bytes, as the song player reads them, so that the name carries the key the player looks up.
    TResult<FBytes> bytes = ReadIndexedFile(job.Disc, *record);
    if (!bytes)
        return bytes.Error();
    const fs::path relative =
        fs::path("original") / ExportedSongName(job.Current, SongReplacementKey(*bytes));

    auto songDone = [&job]() -> TResult<bool>
    {
        job.Recorder.reset();
        job.Session.reset();
        ++job.SongsDone;
        job.Finished = job.SongsDone == job.SongCount;
        return job.Finished;
    };
    if (!job.Recorder)
    {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(job.OutputFolder / relative, error);
        // A missing file may show up as this error or as the type not_found, and both let the
        // recording begin. Links are not followed, so a link whose target is gone still counts as
        // an existing export.
        if (error && error != std::errc::no_such_file_or_directory)
            return MakeError("Cannot inspect exported music: ", SystemErrorText(error));
        if (!error && status.type() != fs::file_type::not_found)
        {
            // Exports are never overwritten; the session is kept for the next song that is recorded.
            ++job.SongsDone;
            job.Finished = job.SongsDone == job.SongCount;
            return job.Finished;
        }
        if (!job.Session)
        {
            TResult<std::unique_ptr<FGameSoundSession>> session =
                FGameSoundSession::Start(job.Disc, job.Options);
            if (!session)
                return session.Error();
            job.Session = std::move(*session);
        }
        TResult<std::unique_ptr<FSongRecorder>> recorder = BeginSongRecording(*job.Session, job.Current);
        if (!recorder)
            return recorder.Error();
        job.Recorder = std::move(*recorder);
    }
    TResult<bool> complete = job.Recorder->Render(budget);
    if (!complete)
        return complete.Error();
    if (!*complete)
        return false;
    TResult<FBytes> file = WriteWaveMusic(job.Recorder->Recording());
    if (!file)
        return file.Error();
    TResult<bool> written = WriteAssetFile(job.OutputFolder, relative, *file);
    if (!written)
        return written.Error();
    // The song counts as done only after its file is written. After a failed write the finished
    // recorder stays, so the next call gets true from Render at once and tries the write again.
    return songDone();
}

} // namespace Varnoth
