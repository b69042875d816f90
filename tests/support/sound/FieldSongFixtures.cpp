/*
 * Makes small field songs and puts them on a disc with the banks their table names.
 * MakeFieldSongDisc hands the general disc fixture a callback that runs AddFieldSongFiles, which
 * can also be called on another fixture's builder. Songs take even file numbers from 20 and
 * numbered banks odd ones from 19, so the two never collide.
 */
#include "tests/support/sound/FieldSongFixtures.h"

#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <algorithm>
#include <set>

namespace Varnoth::Test
{

FBytes FixtureFieldSong(std::int32_t song, std::uint8_t bank)
{
    FSmdsWriter writer;
    writer.SongId = FixtureSongId(song);
    writer.BankId = bank == FieldSongNoBank ? 0x21 : FixtureSongBankId(bank);
    writer.Tracks.push_back(FCommandStreamAssembler().LoopPoint().NoteOfLength(100, 0, 48).End());
    return writer.Build();
}

std::uint32_t BoundSongCount(const FSoundDriver& driver)
{
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < SoundSongPlayers; ++i)
        n += driver.Players[i].InUse;
    return n;
}

std::vector<FFieldSong> FixtureSongTable()
{
    return {{0, 2}, {1, 0}, {FieldSongNoBank, 1}, {FieldSongNoBank, 2}};
}

void AddFieldSongFiles(FGameDiscBuilder& builder, const FFieldSongDiscOptions& options)
{
    std::set<std::uint8_t> banks;
    for (std::size_t n = 0; n < options.Table.size(); ++n)
    {
        const std::int32_t song = static_cast<std::int32_t>(n);
        const std::uint8_t bank = options.Table[n].Bank;
        // The bank is noted before the missing-song test, so a song left out still leaves its bank
        // on the disc; the set keeps a bank shared by several songs from being added twice.
        if (bank != FieldSongNoBank)
            banks.insert(bank);
        if (std::find(options.MissingSongs.begin(), options.MissingSongs.end(), song) !=
            options.MissingSongs.end())
            continue;
        // A replacement is written as given; one whose number lies outside the table is ignored.
        const auto own = options.Songs.find(song);
        builder.AddIndexedFile(FieldSongDirectory, 2 * song + 20,
                               own != options.Songs.end() ? own->second : FixtureFieldSong(song, bank));
    }
    for (std::uint8_t bank : banks)
        builder.AddIndexedFile(FieldSongDirectory, 2 * bank + 19, BankWriter(FixtureSongBankId(bank), 1024).Build());
    builder.AddIndexedFile(FieldSongDirectory, FieldCommonBankFile, ResidentBankWriter(1).Build());
    if (options.AddFiles)
        options.AddFiles(builder);
}

std::unique_ptr<FSoundDisc> MakeFieldSongDisc(const FFieldSongDiscOptions& options)
{
    FSoundDiscContents contents;
    contents.FieldSongs = options.Table;
    // The callback holds a reference to options, so it must run before this function's caller lets
    // them go.
    contents.AddFiles = [&options](FGameDiscBuilder& builder) { AddFieldSongFiles(builder, options); };
    return MakeSoundDisc(contents);
}

} // namespace Varnoth::Test
