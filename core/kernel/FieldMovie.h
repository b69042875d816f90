#pragma once

// A movie that plays inside the field while the field runs on: the field script asks for it through the
// field session's request, and the Field program's host creates it, steps it inside each field frame,
// hands its current frame number to the field and, in mode 2, uploads its pictures into video memory
// where the field's scenery shows them. Unlike the Movie program it cannot be skipped, and it can carry a
// set of sound-effect cues: effects of the movie's own effect file that start when the movie reaches
// given frames.

#include "core/base/Result.h"
#include "core/kernel/ConsoleServices.h"
#include "core/sound/MoviePlayer.h"
#include "core/sound/SoundFiles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Varnoth
{

class FConsoleContext;

inline constexpr std::uint16_t FieldMovieNoCueSet = 255;
// The flag byte's bit that turns the movie's own sound off.
inline constexpr std::uint8_t FieldMovieSilentFlag = 0x40;
// The mode in which the host uploads the movie's pictures into video memory.
inline constexpr std::uint8_t FieldMovieUploadMode = 2;
// A cue set N's effects are file N + 277 of directory 28.
inline constexpr std::int32_t FieldMovieEffectDirectory = 28;
inline constexpr std::int32_t FieldMovieEffectFileBase = 277;

// The movie fields of the field session's request, copied when the movie is created.
struct FFieldMovieRequest
{
    std::uint16_t Movie = 0;
    std::uint16_t SkipSectors = 0;
    std::uint16_t FirstSoundFrame = 0; // the frame after which the movie's sound fades in
    std::uint16_t EndFrame = 0;        // the frame the field waits for
    std::array<std::uint8_t, 16> FurtherBytes{};
    std::uint16_t CueSet = FieldMovieNoCueSet;
    std::uint8_t Loop = 0;
    std::uint8_t Flags = 0;
    std::uint8_t Mode = 0;
};

// The request as the field's script keeps it, in 28 bytes with little-endian words: the movie, the
// sectors to skip, the first sound frame and the end frame at 0, 2, 4 and 6, the further bytes at 8 to 23,
// the cue set at 24, the loop byte at 26 and the flag byte at 27; the field's movie mode beside them.
inline constexpr std::size_t FieldMovieRequestBytes = 28;
FFieldMovieRequest ReadFieldMovieRequest(std::span<const std::uint8_t, FieldMovieRequestBytes> bytes,
                                         std::uint8_t mode) noexcept;

class FFieldMovie
{
  public:
    // The movie of the request on the request's disc, its cues loaded and its player started; the movie's
    // own errors ("the field's movie N is not among the disc's movies", "... asks for cue set N, which the
    // Field program does not have", "the sound driver takes no more effect files for the movie's cues")
    // or those of the disc, the subtitles, the effect file and the player.
    static TResult<std::unique_ptr<FFieldMovie>> Create(FConsoleContext& context,
                                                        const FFieldMovieRequest& request);
    // Stops the player; a registered effect set is silenced and unregistered under the driver's lock
    // before it is freed.
    ~FFieldMovie();
    FFieldMovie(const FFieldMovie&) = delete;
    FFieldMovie& operator=(const FFieldMovie&) = delete;

    // `count` updates of the player with a neutral pad, each followed by the cues that have come due; the
    // player's current frame, or an error (the early end of a finished, unstopped, non-looping movie
    // short of the frame the field waits for among them).
    TResult<std::uint32_t> Step(std::int32_t count);
    // The field asks the movie to stop: its sound fades out, it ends, and no cue plays again.
    void Stop();

    const FMoviePlayer& Player() const noexcept { return *MoviePlayer; }
    const FFieldMovieRequest& Request() const noexcept { return Fields; }
    std::size_t NextCue() const noexcept { return NextCueIndex; }
    bool IsSetRegistered() const noexcept { return Registered != 0; }
    bool IsStopAsked() const noexcept { return StopAsked != 0; }

  private:
    FFieldMovie(FConsoleContext& context, const FFieldMovieRequest& request)
        : Context(&context), Fields(request)
    {
    }
    FOptionalError LoadCues(const FDiscSources& sources);
    void PlayDueCues();

    FConsoleContext* Context;
    FFieldMovieRequest Fields;
    std::shared_ptr<FSoundDriverHost> Host;
    std::optional<FMoviePlayer> MoviePlayer;
    std::span<const FFieldMovieCue> Cues;
    std::size_t NextCueIndex = 0;
    std::optional<FSoundSequence> EffectSet;
    std::uint8_t Registered = 0;
    std::uint8_t StopAsked = 0;
};

} // namespace Varnoth
