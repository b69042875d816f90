#pragma once

// Field songs on a sound disc: the Field program's song table, and in directory 28 the songs' sequences
// (file 2N + 20), their banks (file 2b + 19) and the common bank (file 3, the same bank as the resident
// one of directory 1 file 3).

#include "core/sound/FieldSongPlayer.h"
#include "core/sound/SoundDriver.h"
#include "tests/support/sound/SoundDiscFixture.h"

#include <map>
#include <vector>

namespace Varnoth::Test
{

// The id of field song N's sequence and of bank number b.
inline std::uint16_t FixtureSongId(std::int32_t song)
{
    return static_cast<std::uint16_t>(0x40 + song);
}
inline std::uint16_t FixtureSongBankId(std::uint8_t bank)
{
    return static_cast<std::uint16_t>(0x60 + bank);
}

// Song N: one track that plays a note from a loop point and loops back (never ends), with its bank's id.
FBytes FixtureFieldSong(std::int32_t song, std::uint8_t bank);

struct FFieldSongDiscOptions
{
    std::vector<FFieldSong> Table;
    // Sequences that replace the fixture's songs, by song number.
    std::map<std::int32_t, FBytes> Songs;
    // Song numbers whose sequence file is left out.
    std::vector<std::int32_t> MissingSongs;
    std::function<void(FGameDiscBuilder&)> AddFiles;
};

std::unique_ptr<FSoundDisc> MakeFieldSongDisc(const FFieldSongDiscOptions& options);
// The files that disc holds besides the resident ones (the songs, their banks, the common bank and the
// options' own), for a disc that another fixture builds.
void AddFieldSongFiles(FGameDiscBuilder& builder, const FFieldSongDiscOptions& options);

// How many of the driver's song players have a song bound (call with the lock held).
std::uint32_t BoundSongCount(const FSoundDriver& driver);

// Four songs: 0 brings bank 0 and leaves the common bank; 1 brings bank 1 and needs the common bank; 2
// brings no bank and needs the common bank's room; 3 touches no bank.
std::vector<FFieldSong> FixtureSongTable();

} // namespace Varnoth::Test
