#pragma once

// A console context for the movie programs: a sound disc whose directory 25 holds the test's movies (raw
// sectors with XA sound, written by the movie writer, or their 2,048-byte user data), the Movie program
// packed at file 18 of directory 1, the cue effect sets at file N + 277 of directory 28, the sound session
// started over it, and a context with disc 1 given, the overlay font and a fake cue source the test fills
// in.

#include "core/kernel/ConsoleContext.h"
#include "core/sound/GameSoundSession.h"
#include "tests/support/kernel/FakeConsoleServices.h"
#include "tests/support/sound/MovieFixtures.h"
#include "tests/support/sound/SoundDiscFixture.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// 16 bytes of a stand-in Movie program.
FBytes MovieProgramBytes();

// One movie of the disc: a sound movie of the spec, or a record of no whole sector.
struct FMovieEntry
{
    FSoundMovieSpec Spec;
    bool NoSectors = false;
};

struct FMovieConsoleSpec
{
    std::vector<FMovieEntry> Movies; // movie k from 0
    // The unpacked Movie program (packed as literals, a multiple of 8 bytes long); no file at its place
    // when none.
    std::optional<FBytes> MovieProgram = MovieProgramBytes();
    // The Movie program's file as stored instead of the packed program.
    std::optional<FBytes> RawMovieProgramFile;
    std::map<std::int32_t, FSedsWriter> CueEffects; // by cue set N
    bool UserDataImage = false;                     // 2,048-byte sectors instead of raw ones
    // The Field program's song table (its file at directory 1 file 14) and files of the test's own,
    // added last.
    std::vector<FFieldSong> FieldSongs;
    std::function<void(FGameDiscBuilder&)> AddFiles;
};

struct FMovieConsole
{
    std::unique_ptr<FSoundDisc> Disc;
    std::unique_ptr<FGameSoundSession> Session;
    std::unique_ptr<FConsoleContext> Context;
    FFakeFieldMovieCues* Cues = nullptr; // owned by the context
    std::string MovieProgramDigest;      // of the unpacked program

    FSoundDriverHost& Host() const { return *Session->Host(); }
};

// Throws when the disc, the session or the context cannot be made.
std::unique_ptr<FMovieConsole> MakeMovieConsole(const FMovieConsoleSpec& spec);

// A spec with one sound movie of `frames` frames.
FMovieConsoleSpec OneMovie(std::uint32_t frames);

} // namespace Varnoth::Test
