/*
 * Builds a complete movie test console from a spec: it turns the spec's movies, programs and songs
 * into disc contents, makes the disc, starts a sound session over it, and then wires a context to
 * both. The returned object owns the disc, the session and the context, which point into each
 * other, so they have to live and die together.
 */
#include "tests/support/kernel/MovieFixtures.h"

#include "core/base/Checksums.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/kernel/ConsoleFixtures.h"

#include <stdexcept>

namespace Varnoth::Test
{

FBytes MovieProgramBytes()
{
    // The text is 16 characters long, which meets the multiple of 8 that packing as literals asks
    // for.
    const std::string_view text = "movie program 01";
    return FBytes(text.begin(), text.end());
}

std::unique_ptr<FMovieConsole> MakeMovieConsole(const FMovieConsoleSpec& spec)
{
    auto console = std::make_unique<FMovieConsole>();
    FSoundDiscContents contents;
    for (const FMovieEntry& movie : spec.Movies)
    {
        // A movie of no sectors still takes its place in the list, so the movies after it keep
        // their numbers.
        if (movie.NoSectors)
            contents.Movies.push_back({0, [](std::uint32_t) { return FBytes{}; }, 100});
        else
            contents.Movies.push_back({SoundMovieSectorCount(movie.Spec),
                                       [spec = movie.Spec](std::uint32_t lba)
                                       { return MakeSoundMovie(spec, lba).Sectors; }});
    }
    // Taken before packing, and from MovieProgram even when a raw file replaces it on the disc; it
    // stays empty without a MovieProgram.
    if (spec.MovieProgram)
        console->MovieProgramDigest = Sha1ToHex(ComputeSha1(*spec.MovieProgram));
    // Holds the spec by reference, so it may run only while the caller's spec lives; the movie
    // lambdas carry copies.
    contents.AddFiles = [&spec](FGameDiscBuilder& builder)
    {
        if (spec.RawMovieProgramFile)
            builder.AddIndexedFile(1, 18, *spec.RawMovieProgramFile);
        else if (spec.MovieProgram)
            builder.AddIndexedFile(1, 18, PackLzss(*spec.MovieProgram, ELzssPacking::Literals).Bytes);
        // Set 3, for example, becomes file 280.
        for (const auto& [set, writer] : spec.CueEffects)
            builder.AddIndexedFile(28, set + 277, writer.Build());
        if (spec.AddFiles)
            spec.AddFiles(builder);
    };
    contents.FieldSongs = spec.FieldSongs;
    contents.UserDataImage = spec.UserDataImage;
    console->Disc = MakeSoundDisc(contents);
    auto session = FGameSoundSession::Start(console->Disc->Disc, console->Disc->Options());
    if (!session)
        throw std::runtime_error("the sound session does not start: " + std::string(session.ErrorText()));
    console->Session = std::move(*session);

    console->Context = std::make_unique<FConsoleContext>(MakeOverlayFont());
    console->Context->SoundSession = console->Session.get();
    console->Context->SetDisc(0, &console->Disc->Disc, &console->Session->FileIndex());
    // The plain pointer is taken before the move, which leaves the local one null.
    auto cues = std::make_unique<FFakeFieldMovieCues>();
    console->Cues = cues.get();
    console->Context->FieldMovieCues = std::move(cues);
    return console;
}

FMovieConsoleSpec OneMovie(std::uint32_t frames)
{
    FMovieConsoleSpec spec;
    FMovieEntry movie;
    movie.Spec.Frames = frames;
    spec.Movies.push_back(movie);
    return spec;
}

} // namespace Varnoth::Test
