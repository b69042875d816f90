// Runs the Movie program and the field movie over fixture discs with random requests. Byte 0 chooses the
// disc (bits 0-1: the Movie program packed, missing, a file that does not unpack, or the packed one on an
// image of 2,048-byte sectors) and the part (bit 7: the field movie). The Movie program reads the
// request's bytes (request, movie, following program, not skippable, end frame, disc index) and then
// frames of random pads; the field movie reads the request's movie fields, a cue set of random cues and
// first frames, then steps of random counts and stops.
//
// Checks: a program that finished named its following program (0 after a movie of no sector), a stopped
// one kept the code; no frame after the end succeeds; a field movie's set is registered only while it
// lives, and no cue plays past the set's end or after a stop.

#include "core/kernel/ConsoleContext.h"
#include "core/kernel/FieldMovie.h"
#include "core/kernel/MovieGameProgram.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/kernel/MovieFixtures.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <array>
#include <cstdlib>
#include <memory>

namespace
{

using namespace Varnoth;

constexpr std::int16_t CueEffectSetId = 0x31;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

Test::FMovieConsole& Console(std::uint32_t kind)
{
    static std::array<std::unique_ptr<Test::FMovieConsole>, 4> consoles;
    const std::size_t k = kind % consoles.size();
    if (!consoles[k])
    {
        Test::FMovieConsoleSpec spec = Test::OneMovie(6);
        Test::FMovieEntry empty;
        empty.NoSectors = true;
        spec.Movies.push_back(empty);
        Test::FMovieEntry second;
        second.Spec.Frames = 3;
        second.Spec.Seed = 7;
        spec.Movies.push_back(second);
        spec.CueEffects[2] = Test::EffectSetWriter(CueEffectSetId, 4);
        if (k == 1)
            spec.MovieProgram.reset();
        if (k == 3)
            spec.UserDataImage = true;
        if (k == 2)
            spec.RawMovieProgramFile =
                FBytes{0xA0, 0x0F, 0x00, 0x00, 0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        consoles[k] = Test::MakeMovieConsole(spec);
    }
    return *consoles[k];
}

void RunMovieProgram(Test::FMovieConsole& console, FFuzzReader& input)
{
    FConsoleContext& context = *console.Context;
    context.Request.ProgramCode = static_cast<std::uint8_t>(MovieProgramCode);
    context.Request.Movie.Request = static_cast<std::uint8_t>(input.Byte());
    context.Request.Movie.Movie = static_cast<std::uint8_t>(input.Byte() % 4);
    context.Request.Movie.FollowingProgram = static_cast<std::uint8_t>(1 + input.Byte() % 4);
    context.Request.Movie.NotSkippable = static_cast<std::uint8_t>(input.Byte() & 1);
    context.Request.Movie.EndFrame = static_cast<std::uint16_t>(input.Word());
    context.Request.DiscIndex = input.Byte() % 3 == 2 ? 1 : 0;
    const std::uint8_t following = context.Request.Movie.FollowingProgram;
    FMovieProgramCatalogue catalogue;
    if (input.Byte() & 1)
        catalogue.KnownMovieProgramDigest = console.MovieProgramDigest;

    auto program = FMovieGameProgram::Create(context, catalogue);
    if (!program)
        return;
    for (int frame = 0; frame < 48 && !input.Empty(); ++frame)
    {
        std::array<FPadSample, 2> samples{};
        for (FPadSample& sample : samples)
            sample.Buttons = static_cast<std::uint16_t>(input.Word());
        const std::uint8_t before = (*program)->Status();
        const FOptionalError error = (*program)->Frame(samples);
        if (before != ProgramRunning)
            Check(error.has_value());
        if (error)
            break;
    }
    const std::uint8_t status = (*program)->Status();
    Check(status <= ProgramStop);
    if (status == ProgramFinished)
        Check(context.Request.ProgramCode == following ||
              context.Request.ProgramCode == DebugMenuProgramCode);
    if (status == ProgramStop)
        Check(context.Request.ProgramCode == MovieProgramCode);
}

void RunFieldMovie(Test::FMovieConsole& console, FFuzzReader& input)
{
    FConsoleContext& context = *console.Context;
    context.Request.DiscIndex = 0;
    FFieldMovieRequest request;
    request.Movie = static_cast<std::uint16_t>(input.Byte() % 4);
    request.SkipSectors = static_cast<std::uint16_t>(input.Byte() % 8);
    request.FirstSoundFrame = static_cast<std::uint16_t>(input.Word());
    request.EndFrame = static_cast<std::uint16_t>(input.Word());
    const std::uint32_t set = input.Byte();
    request.CueSet = static_cast<std::uint16_t>(set & 1 ? FieldMovieNoCueSet : set % 4);
    request.Loop = static_cast<std::uint8_t>(input.Byte() & 1);
    request.Flags = static_cast<std::uint8_t>(input.Byte());
    std::vector<FFieldMovieCue> cues(input.Byte() % 6);
    for (FFieldMovieCue& cue : cues)
    {
        cue.Frame = static_cast<std::uint16_t>(input.Word());
        cue.EffectIndex = static_cast<std::uint8_t>(input.Byte());
        cue.Channel = static_cast<std::int32_t>(input.Signed());
    }
    console.Cues->Sets.clear();
    console.Cues->Sets[request.CueSet] = cues;

    {
        auto movie = FFieldMovie::Create(context, request);
        if (movie)
        {
            Check((*movie)->IsSetRegistered() == (request.CueSet != FieldMovieNoCueSet));
            for (int call = 0; call < 32 && !input.Empty(); ++call)
            {
                const std::uint32_t step = input.Byte();
                if (step % 8 == 7)
                {
                    (*movie)->Stop();
                    continue;
                }
                const std::size_t before = (*movie)->NextCue();
                const TResult<std::uint32_t> frame = (*movie)->Step(static_cast<std::int32_t>(step % 5));
                Check((*movie)->NextCue() <= cues.size());
                if ((*movie)->IsStopAsked())
                    Check((*movie)->NextCue() == before);
                if (!frame)
                    break;
            }
        }
    }
    Check(console.Host().Lock().Driver().FindSequence(CueEffectSetId) == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (size < 1)
        return 0;
    FFuzzReader input{data + 1, size - 1};
    Test::FMovieConsole& console = Console(data[0] & 3);
    if ((data[0] & 0x80) != 0)
        RunFieldMovie(console, input);
    else
        RunMovieProgram(console, input);
    return 0;
}
