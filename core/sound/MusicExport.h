#pragma once

// The music export: every field song of the disc rendered through the system's own sound driver, faster
// than real time on a worker thread, until it has looped once or ended, and written as a 16-bit stereo
// WAVE at 44,100 Hz with its loop in a sampler chunk. Files go to "original/song-NN-<key>.wav" below the
// music folder, under the key by which a music replacement names its song, so that a player can edit an
// export and drop it back into the music folder. Each song plays in a fresh sound session of the job's
// own, started from a copy of the disc that sees the disc's own files only; the game's running sound is
// never touched. A file that exists is never replaced: an interrupted export resumes where it stopped.

#include "core/base/Result.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/formats/WaveMusic.h"
#include "core/sound/GameSoundSession.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

namespace Varnoth
{

// Ten minutes at 44,100 Hz: a song that has neither looped nor ended by then cannot be exported.
inline constexpr std::uint64_t MusicExportMaxFrames = 26460000;
// A song that ends is cut this many frames after its last sample count.
inline constexpr std::uint64_t MusicExportTailFrames = 88200;
inline constexpr std::uint32_t MusicExportStepFrames = 32768;

// The recording of one song in a session that nothing else renders.
class FSongRecorder
{
  public:
    explicit FSongRecorder(FGameSoundSession& session);

    // Renders up to `frames` more frames; true once the recording is complete.
    TResult<bool> Render(std::uint64_t frames);
    const FWaveMusic& Recording() const noexcept { return Music; }
    bool IsFinished() const noexcept { return Finished; }

  private:
    FGameSoundSession& Session;
    FWaveMusic Music;
    bool Finished = false;
};

// Registers the resident effect set when it is not, and starts song N from its first frame.
TResult<std::unique_ptr<FSongRecorder>> BeginSongRecording(FGameSoundSession& session, std::int32_t song);

// The song's file name: "song-%02d-%s.wav" with the song number and its key as 16 hexadecimal digits.
std::string ExportedSongName(std::int32_t song, std::uint64_t key);

class FDiscAudio
{
  public:
    // The output folder is the music folder in its resolved form. The options start the job's sessions.
    static TResult<std::unique_ptr<FDiscAudio>> Create(const FIso9660& disc, const FDiscFileIndex& index,
                                                       std::filesystem::path outputFolder,
                                                       FSoundSessionOptions options = {});
    ~FDiscAudio();
    FDiscAudio(const FDiscAudio&) = delete;
    FDiscAudio& operator=(const FDiscAudio&) = delete;

    // {songs done, song count}.
    std::pair<std::uint32_t, std::uint32_t> Songs() const noexcept { return {SongsDone, SongCount}; }
    bool IsFinished() const noexcept { return Finished; }
    std::int32_t CurrentSong() const noexcept { return Current; }

  private:
    FDiscAudio(const FIso9660& disc, const FDiscFileIndex& index, std::filesystem::path outputFolder,
               FSoundSessionOptions options);
    friend TResult<bool> ExportSong(FDiscAudio& job, std::uint64_t budget);

    FIso9660 Disc;
    FDiscFileIndex Index;
    std::filesystem::path OutputFolder;
    FSoundSessionOptions Options;
    std::unique_ptr<FGameSoundSession> Session;
    std::unique_ptr<FSongRecorder> Recorder;
    std::uint32_t SongsDone = 0;
    std::uint32_t SongCount = 0;
    std::int32_t Current = -1;
    bool Finished = false;
};

// One step of the job with a budget of frames; true when every song is done.
TResult<bool> ExportSong(FDiscAudio& job, std::uint64_t budget = MusicExportStepFrames);

} // namespace Varnoth
