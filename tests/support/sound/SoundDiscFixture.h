#pragma once

// A game disc for the sound session: its boot executable carries the sound driver's tables at their
// console addresses, and a release catalogue of the fixture's own names the executable's digest as the
// release the test asks for. The disc holds the resident sound files (four small banks in directory 1
// files 2 to 5, an effect set in directory 4 file 168) unless told otherwise, and any files and movies a
// test adds.

#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"
#include "core/sound/GameSoundSession.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <functional>
#include <memory>
#include <vector>

namespace Varnoth::Test
{

class FGameDiscBuilder;

// The resident banks of a sound disc (k from 0, for file k + 2 of directory 1): ids 0x20 + k, 4,096
// bytes of samples each (2,048 for the swappable one); the first three at preferred addresses 0x20000,
// 0x30000 and 0x40000, the last anywhere.
FWdsWriter ResidentBankWriter(std::size_t k);
inline constexpr std::int16_t ResidentEffectSetId = 7;
// Four effects, set id 7.
FSedsWriter ResidentEffectSetWriter();

// The reader of effect sets that the sound session is given in tests: the index's record read from the
// disc and parsed, "the disc lacks file N of directory D" for a missing or empty record.
TResult<FSoundSequence> LoadEffectSetFixture(const FIso9660& disc, const FDiscFileIndex& index,
                                             std::int32_t directory, std::int32_t file);

// A movie of directory 25: its raw sectors as a writer numbering them from the movie's first sector makes
// them. The disc is then an image of raw 2,352-byte sectors.
struct FSoundDiscMovie
{
    std::uint32_t Sectors = 0;
    std::function<FBytes(std::uint32_t firstLba)> Write;
    std::uint32_t ExtraBytes = 0; // in the record beyond the whole sectors (a movie of 0 sectors keeps some)
};

// The fixture's Field program (directory 1 file 14): LZSS-packed, the song table at this offset (the
// bytes before it a pattern that is no table), then 16 more bytes.
inline constexpr std::uint64_t FixtureSongTableOffset = 0x120;
FBytes FieldProgramWithSongTable(const std::vector<FFieldSong>& table,
                                 std::uint64_t offset = FixtureSongTableOffset);
// The catalogue that finds the fixture's table on both USA discs.
FFieldSongTableCatalogue FixtureSongTableCatalogue(std::uint64_t entries,
                                                   std::uint64_t offset = FixtureSongTableOffset);

struct FSoundDiscContents
{
    bool ResidentFiles = true;
    // The Field program with this song table (with ResidentFiles).
    std::vector<FFieldSong> FieldSongs;
    // Files and records of the test's own, added after the resident ones (and so replacing them).
    std::function<void(FGameDiscBuilder&)> AddFiles;
    std::vector<FSoundDiscMovie> Movies;
    // With movies: an image of 2,048-byte sectors instead of raw ones, each movie sector reduced to the
    // first 2,048 bytes of its data (the sound sectors' among them), as a copy made with user data only.
    bool UserDataImage = false;
};

struct FSoundDisc
{
    FIso9660 Disc;
    FDiscIdentityCatalogue Identities;
    FFieldSongTableCatalogue SongTables;

    // The options that start a session on this disc with its catalogue and the fixture's effect-set reader.
    FSoundSessionOptions Options() const
    {
        FSoundSessionOptions options;
        options.Identities = &Identities;
        options.FieldSongTables = &SongTables;
        options.LoadEffectSet = LoadEffectSetFixture;
        return options;
    }

    // The game's file index as the session builds it.
    FDiscFileIndex Index() const;
};

// A disc recognised as `identity` (its catalogue row's name taken as the executable's), with the tables
// (or, without them, an executable whose text ends before their addresses).
std::unique_ptr<FSoundDisc> MakeSoundDisc(EDiscIdentity identity = EDiscIdentity::UsaDisc1,
                                          bool withTables = true,
                                          const FSoundDriverTableBuilder& tables = FullDriverTables(),
                                          const FSoundDiscContents& contents = {});

// A USA disc 1 with the full tables and the contents given.
std::unique_ptr<FSoundDisc> MakeSoundDisc(const FSoundDiscContents& contents);

} // namespace Varnoth::Test
