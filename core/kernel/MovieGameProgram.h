#pragma once

// The Movie program (code 6): one of the disc's full-motion movies played full screen between two other
// programs, after which the game goes on with the program the request names for after the movie. A new
// game of either disc starts with one. The game screen draws the player's current picture.

#include "core/base/Result.h"
#include "core/kernel/GameProgram.h"
#include "core/sound/MoviePlayer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Varnoth
{

class FConsoleContext;

// Data only real discs hold: the SHA-1 digest (40 lowercase hex digits) of the unpacked Movie program
// file of the release whose movies skip with Circle. Empty by default, which matches no disc, so that a
// disc skips with Cross.
struct FMovieProgramCatalogue
{
    std::string KnownMovieProgramDigest;
};

// The movie request as the Movie program reads it.
inline constexpr std::uint8_t MovieRequestKindMask = 0x7F;
// The end frame of a movie whose request gives none.
inline constexpr std::uint32_t MovieDefaultEndFrame = 233;
// Where the disc keeps the Movie program itself: file 18 of the packed programs' directory.
inline constexpr std::int32_t MovieProgramFile = 18;

// Whether the request's disc holds the known Movie program (its movies skip with Circle); "the disc lacks
// the Movie program" without its file, else the errors of the disc, the read and the unpacking.
TResult<bool> IsKnownMovieProgram(const FConsoleContext& context, const FMovieProgramCatalogue& catalogue);

class FMovieGameProgram final : public IGameProgram
{
  public:
    // The program of the context's movie request, started. It may have finished at once (nothing to
    // play), in which case the following program is already in the request.
    static TResult<std::unique_ptr<FMovieGameProgram>> Create(FConsoleContext& context,
                                                              const FMovieProgramCatalogue& catalogue = {});
    // The player goes first.
    ~FMovieGameProgram() override;
    FMovieGameProgram(const FMovieGameProgram&) = delete;
    FMovieGameProgram& operator=(const FMovieGameProgram&) = delete;

    std::int32_t GetFrameVBlanks() override { return 1; }
    // Each sample goes to the console, then to the player. The reset chord stops the movie (status 2)
    // whether or not it may be skipped; the movie's end hands over to the following program (status 1).
    FOptionalError Frame(std::span<const FPadSample> samples) override;
    std::uint8_t Status() override { return StatusValue; }

    // The player, for the game screen's picture; none when nothing plays.
    const FMoviePlayer* Player() const noexcept { return MoviePlayer.get(); }

  private:
    explicit FMovieGameProgram(FConsoleContext& context) : Context(&context) {}
    // The request's following program becomes the program code; the status 1.
    void Finish();

    FConsoleContext* Context;
    std::unique_ptr<FMoviePlayer> MoviePlayer;
    std::uint8_t StatusValue = ProgramRunning;
};

// The creator of code 6 for the runner's table.
FProgramCreator MakeMovieProgramCreator(FMovieProgramCatalogue catalogue = {});

} // namespace Varnoth
