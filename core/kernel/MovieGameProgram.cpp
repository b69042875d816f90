/*
 * Turns the console context's movie request into a playing movie, or into a program that has
 * already finished. Create checks the request, looks the movie up on the request's disc and starts
 * the player; with nothing to play it still returns a program, finished, whose following program
 * is already the request's program code. Frame then feeds each pad sample to the console and the
 * player until the movie ends, the reset chord is held or an error comes back. Both the skipped
 * cases and the movie's end hand over through Finish.
 */
#include "core/kernel/MovieGameProgram.h"

#include "core/base/Checksums.h"
#include "core/disc/GameFile.h"
#include "core/kernel/ConsoleContext.h"

#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::string_view ProgramName = "the Movie program";

} // namespace

TResult<bool> IsKnownMovieProgram(const FConsoleContext& context, const FMovieProgramCatalogue& catalogue)
{
    TResult<FDiscSources> sources = context.GetRequestDiscSources();
    if (!sources)
        return std::move(sources).Error();
    // A record that holds no bytes is no file, as for every other file the kernel reads.
    TResult<FBytes> program = ReadPackedProgram(*sources->Disc, *sources->Index, MovieProgramFile,
                                                "the disc lacks the Movie program");
    if (!program)
        return std::move(program).Error();
    // The digest covers the unpacked program and is compared as text, so the letter case of the
    // catalogue's digits counts.
    const std::string digest = Sha1ToHex(ComputeSha1(*program));
    return digest.size() == 40 && digest == catalogue.KnownMovieProgramDigest;
}

TResult<std::unique_ptr<FMovieGameProgram>> FMovieGameProgram::Create(FConsoleContext& context,
                                                                      const FMovieProgramCatalogue& catalogue)
{
    std::unique_ptr<FMovieGameProgram> program(new FMovieGameProgram(context));
    // The movie's sound comes in through the CD-audio input, which starts silent.
    if (context.SoundSession != nullptr)
    {
        // The lock ends with this block, so the driver is released before the player is given the
        // same host.
        FSoundDriverLock lock = context.SoundSession->Host()->Lock();
        lock.Driver().FadeCdVolume(0, 0);
    }

    const FMovieRequest& request = context.Request.Movie;
    if (request.Request == MovieRequestNone)
        return MakeError(ProgramName,
                         " asked for no movie shows its debug menu, which the port does not run");
    // Bit 7 only says that an end frame is given: 0x81 is kind 1, play. The test for none comes
    // first on the whole byte, since 255 masked would be 127.
    const auto kind = static_cast<std::uint8_t>(request.Request & MovieRequestKindMask);
    if (kind == MovieRequestSkip)
    {
        program->Finish();
        return program;
    }
    if (kind != MovieRequestPlay)
        return MakeError(ProgramName, ": movie ", request.Movie, " of kind ", kind,
                         " is read from a layout of the disc the retail game does not have");

    TResult<FDiscSources> sources = context.GetRequestDiscSources();
    if (!sources)
        return std::move(sources).Error();
    // A movie missing from the index counts as nothing to play, not as a fault.
    const auto movie = FindDiscMovie(*sources->Index, request.Movie);
    if (!movie)
    {
        program->Finish();
        return program;
    }
    if (movie->second == 0)
    {
        // The console goes to its debug menu after an empty movie; the runner reports that as not run.
        context.Request.Movie.FollowingProgram = static_cast<std::uint8_t>(DebugMenuProgramCode);
        // Finish copies the following program into the program code, so it has to be replaced
        // before this call.
        program->Finish();
        return program;
    }

    TResult<bool> known = IsKnownMovieProgram(context, catalogue);
    if (!known)
        return std::move(known).Error();
    TResult<std::optional<FMovieSubtitleTrack>> subtitles = context.LoadMovieSubtitles(request.Movie);
    if (!subtitles)
        return std::move(subtitles).Error();
    // Checked only once there is something to play, so a skipped, missing or empty movie finishes
    // without a sound session.
    if (context.SoundSession == nullptr)
        return MakeError(ProgramName, " plays movie ", request.Movie, " without a sound session");

    FMovieParameters parameters;
    parameters.SkipSectors = 0;
    parameters.FirstShownFrame = 1;
    // Request 0x81 with end frame 500 plays to 500; request 1 ignores that field and plays to 233.
    parameters.LastFrame = (request.Request & MovieRequestEndFrameGiven) != 0
                               ? std::uint32_t{request.EndFrame}
                               : MovieDefaultEndFrame;
    parameters.Loop = 0;
    parameters.Audio = 1;
    parameters.Skippable = request.NotSkippable == 0 ? 1 : 0;
    parameters.AlternateConfirm = *known ? 1 : 0;
    program->MoviePlayer =
        std::make_unique<FMoviePlayer>(*sources->Disc, movie->first, movie->second, parameters,
                                       context.SoundSession->Host(), std::move(*subtitles));
    TResult<bool> running = program->MoviePlayer->Start();
    if (!running)
        return std::move(running).Error();
    // A start that succeeds may still report that nothing runs; the program is then returned
    // finished.
    if (!*running)
        program->Finish();
    return program;
}

FMovieGameProgram::~FMovieGameProgram()
{
    MoviePlayer.reset();
}

void FMovieGameProgram::Finish()
{
    Context->Request.ProgramCode = Context->Request.Movie.FollowingProgram;
    StatusValue = ProgramFinished;
}

FOptionalError FMovieGameProgram::Frame(std::span<const FPadSample> samples)
{
    if (StatusValue != ProgramRunning)
        return MakeError(ProgramName, " has ended");
    for (const FPadSample& sample : samples)
    {
        Context->StepPadFrame(sample);
        TResult<bool> running = MoviePlayer ? MoviePlayer->Update(sample) : TResult<bool>(false);
        if (!running)
            return std::move(running).Error();
        // Exact equality: the chord with a further button held does not count. It is tested before
        // the movie's end, so when both fall on one sample the status is stop and the following
        // program is not requested.
        if (Context->PadQueue.Port1.PreviousHeld == GameButtons::ResetChord)
        {
            if (MoviePlayer)
                MoviePlayer->Stop();
            StatusValue = ProgramStop;
            return {};
        }
        if (!*running)
        {
            // The frame's remaining samples are dropped, as the player no longer runs.
            Finish();
            return {};
        }
    }
    return {};
}

FProgramCreator MakeMovieProgramCreator(FMovieProgramCatalogue catalogue)
{
    return
        [catalogue = std::move(catalogue)](FConsoleContext& context) -> TResult<std::unique_ptr<IGameProgram>>
    {
        // The creator keeps its own catalogue and passes it by reference, so it can create the
        // program any number of times.
        TResult<std::unique_ptr<FMovieGameProgram>> program = FMovieGameProgram::Create(context, catalogue);
        if (!program)
            return std::move(program).Error();
        return std::unique_ptr<IGameProgram>(std::move(*program));
    };
}

} // namespace Varnoth
