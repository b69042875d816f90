#pragma once

// The movie player: one of the game's movies played from the disc. It reads the movie's sectors with the
// stream reader, pushes the movie's sound into the sound processor's CD-audio input, decodes pictures
// ahead into a queue of at most 16, and once per game frame hands out the pictures that are due by a
// movie clock that follows the sound actually played. It fades the CD-audio volume in and out through
// the driver, honours skipping from the pad, loops or ends, and attaches each picture's subtitle line.
//
// Reading one frame (its sectors, its sound decoded and resampled, its picture decoded) takes about a
// third of a millisecond for a full-screen picture; filling the queue and the sound in one go takes 2 to 3
// ms at the start and after each loop. So the read-ahead is spread over the game frames: each Start or Update
// reads the frames that are due and at most one picture more, and once the limits are reached it reads as
// the sound drains, as reading all at once does. While fewer than MovieSoundReserve frames of sound wait,
// it reads on at once. The game sees the same pictures at the same updates, the same clock and the same
// sound as with reading all at once; only the CD input holds less for the first game frames after the
// start and each loop. An error in a frame that reading all at once would have reached already comes at
// the update that reads it, no later than the one at which that frame is due.
//
// Everything runs on the game thread. Every touch of the driver or the processor takes the host's lock
// and lets it go at once; the audio thread meanwhile drains the CD input as it mixes.

#include "core/base/Result.h"
#include "core/disc/MovieSubtitles.h"
#include "core/input/PadQueue.h"
#include "core/sound/MdecPicture.h"
#include "core/sound/MovieStreamReader.h"
#include "core/sound/SoundDriverHost.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{

class FIso9660;

// The movie clock counts 1 / (53,693,175 × 44,100) seconds: one sample at 44,100 Hz is exactly one period
// of the console's 53,693,175 Hz video clock, and a game frame (263 lines of 3,413 video clocks) and a
// movie frame (15 a second) are whole numbers of units.
inline constexpr std::int64_t MovieClockUnitsPerSample = 53693175;
inline constexpr std::int64_t MovieClockUnitsPerGameFrame = 39584997900;
inline constexpr std::int64_t MovieClockUnitsPerMovieFrame = 157857934500;
// The clock moves towards the sound by an eighth of the distance once it is more than 176 samples away.
inline constexpr std::int64_t MovieClockNudgeUnits = 9449998800;
// The clock follows the sound only while what is consumed changed within this many game frames.
inline constexpr std::int64_t MovieClockFollowFrames = 30;

// Decoding runs ahead by at most this many pictures, or until this many frames of sound wait.
inline constexpr std::size_t MovieQueueLimit = 16;
inline constexpr std::uint32_t MovieSoundAhead = 22050;
// A dropped picture moves the clock's audio base back by one fifteenth of a second of samples.
inline constexpr std::int64_t MovieSamplesPerFrame = 2940;
// Each Start or Update decodes at most this many pictures beyond those that are due...
inline constexpr std::uint32_t MoviePicturesAheadPerUpdate = 1;
// ...unless fewer frames of sound than this wait and reading still brings sound: then it reads on as far
// as the limits above. It outlasts the five game frames (3,680 frames of sound) in which a skip plays on
// without reading, with an audio device's pull of 1,024 frames on top.
inline constexpr std::uint32_t MovieSoundReserve = 4800;

// How the player reads ahead: spread over the updates as above, or all at once up to the limits at every
// update (the player's first form, which the tests hold the spread one against).
enum class EMovieReadAhead : std::uint8_t
{
    Spread,
    AllAtOnce,
};

// A button word unchanged for more than 90 frames counts as newly pressed, and again every second frame.
inline constexpr std::int32_t MovieHoldFrames = 90;
inline constexpr std::int32_t MovieSkipFrames = 5;

// CD-audio volume fades, in the driver's fade steps.
inline constexpr std::int32_t MovieFullCdVolume = 0x7FFF;
inline constexpr std::int32_t MovieFadeInSteps = 40;
inline constexpr std::int32_t MovieFadeOutSteps = 40;
inline constexpr std::int32_t MovieSkipFadeSteps = 10;

inline constexpr std::uint16_t MovieStartButton = 0x0008;
inline constexpr std::uint16_t MovieCrossButton = 0x4000;
inline constexpr std::uint16_t MovieCircleButton = 0x2000;

struct FMovieParameters
{
    std::uint32_t SkipSectors = 0;     // at the movie's start, not read
    std::uint32_t FirstShownFrame = 0; // pictures numbered below it are dropped
    std::uint32_t LastFrame = 0;       // a picture numbered this or higher ends (or loops) the movie
    std::uint8_t Loop = 0;             // restart instead of ending
    std::uint8_t Audio = 0;            // push the sound into the CD-audio input
    std::uint8_t Skippable = 0;        // the pad can skip the movie
    std::uint8_t AlternateConfirm = 0; // Circle confirms instead of Cross
    EMovieReadAhead ReadAhead = EMovieReadAhead::Spread;
};

struct FMovieQueuedFrame
{
    std::shared_ptr<const FMovieFrame> Picture;
    std::uint32_t FrameNumber = 0;
    std::shared_ptr<const FMovieSubtitleImage> Subtitle;
};

class FMoviePlayer
{
  public:
    // Sectors [firstSector, firstSector + sectorCount) of the disc, which must outlive the player; the
    // player keeps a share of the host. Nothing is read yet.
    FMoviePlayer(const FIso9660& source, std::uint32_t firstSector, std::uint32_t sectorCount,
                 const FMovieParameters& parameters, std::shared_ptr<FSoundDriverHost> host,
                 std::optional<FMovieSubtitleTrack> subtitles = std::nullopt);
    // A player destroyed while it runs leaves the CD-audio volume at 0 and the CD input empty.
    ~FMoviePlayer();
    FMoviePlayer(const FMoviePlayer&) = delete;
    FMoviePlayer& operator=(const FMoviePlayer&) = delete;

    // The first call starts playback and gives the result of taking the first pictures; later calls give
    // whether the player has not finished.
    TResult<bool> Start();

    // One game frame with its pad sample: true while the movie plays, false once it has ended; an error
    // text when reading or decoding failed (the player has then finished).
    TResult<bool> Update(const FPadSample& pad);

    // Begins ending the movie on the game's request: the sound fades out and no picture is taken again.
    void Skip();
    // Ends a started, unfinished movie at once.
    void Stop();

    const std::shared_ptr<const FMovieFrame>& CurrentPicture() const noexcept { return Picture; }
    std::uint32_t CurrentFrameNumber() const noexcept { return FrameNumber; }
    const std::shared_ptr<const FMovieSubtitleImage>& CurrentSubtitle() const noexcept { return Subtitle; }

    bool IsStarted() const noexcept { return Started != 0; }
    bool IsFinished() const noexcept { return Finished != 0; }
    std::uint32_t FramesTaken() const noexcept { return Taken; }
    std::int64_t Clock() const noexcept { return MovieClock; }
    std::int64_t AudioBase() const noexcept { return AudioBaseSamples; }
    std::size_t QueuedFrames() const noexcept { return Queue.size(); }

  private:
    TResult<bool> TakeDueFrames();
    TResult<bool> DecodeNextFrame();
    void Restart();
    void Finish();
    // Whether the pad word is a newly pressed skip button, with the hold rule.
    bool PadAsksToSkip(std::uint16_t word);
    // The pictures due by the clock as it stands.
    std::int64_t DueFrames() const noexcept;
    // Follows the sound that the processor has consumed.
    void FollowSound();
    std::uint32_t CdInputCount();

    const FIso9660* Source;
    std::uint32_t FirstSector;
    std::uint32_t SectorCount;
    FMovieParameters Parameters;
    std::shared_ptr<FSoundDriverHost> Host;
    std::optional<FMovieSubtitleTrack> Subtitles;
    std::optional<FMovieStreamReader> Reader;
    std::vector<std::int16_t> Samples;
    std::deque<FMovieQueuedFrame> Queue;
    std::shared_ptr<const FMovieFrame> Picture;
    std::shared_ptr<const FMovieSubtitleImage> Subtitle;
    std::uint32_t FrameNumber = 0;
    std::uint32_t Taken = 0;
    std::int64_t GameFrames = 0;
    std::int64_t MovieClock = 0;
    std::int64_t AudioBaseSamples = 0;
    std::uint64_t SamplesPushed = 0;
    std::uint64_t LastConsumed = 0;
    std::int64_t LastChange = 0;
    std::int32_t LastButtons = -1;
    std::int32_t HoldCount = 0;
    std::int32_t HoldLimit = MovieHoldFrames;
    std::int32_t SkipCountdown = 0;
    std::uint32_t PicturesAhead = 0; // what this Start or Update may still decode beyond the due pictures
    std::uint8_t Skipping = 0;
    std::uint8_t Started = 0;
    std::uint8_t FadedIn = 0;
    std::uint8_t FadedOut = 0;
    std::uint8_t DecodingFinished = 0;
    std::uint8_t Finished = 0;
};

} // namespace Varnoth
