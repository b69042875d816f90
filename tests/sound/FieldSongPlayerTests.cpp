// The field song table and song files, and the field song player through the session: loads and their
// errors, the kept song's switch and return, the common-bank rules, silent start, and the music link.

#include "core/formats/WaveMusic.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/sound/GameSoundSession.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/FieldSongFixtures.h"
#include "tests/support/sound/SoundDriverFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The missing list names songs, not files: song n's sequence is file 20 + 2n of directory 28, so
// {3} takes file 26 off the disc.
Support::FFieldSongDiscOptions DiscOf(std::vector<FFieldSong> table, std::vector<std::int32_t> missing = {})
{
    Support::FFieldSongDiscOptions options;
    options.Table = std::move(table);
    options.MissingSongs = std::move(missing);
    return options;
}

// A disc and a sound session started on it, with shortcuts to the state the tests look at. Disc is
// declared first, so the session is destroyed before the disc it was started on.
struct FFieldSongSession
{
    std::unique_ptr<Support::FSoundDisc> Disc;
    std::unique_ptr<FGameSoundSession> Session;

    // Without options the disc carries the fixture's four songs, 0 to 3. A failed start is
    // recorded with ADD_FAILURE, since a fatal assertion returns from its function and cannot
    // stand in a constructor; Session then stays null.
    explicit FFieldSongSession(Support::FFieldSongDiscOptions options = DiscOf(Support::FixtureSongTable()))
        : Disc(Support::MakeFieldSongDisc(options))
    {
        TResult<std::unique_ptr<FGameSoundSession>> started =
            FGameSoundSession::Start(Disc->Disc, Disc->Options());
        if (!started)
            ADD_FAILURE() << started.ErrorText();
        else
            Session = std::move(*started);
    }
    FFieldSongPlayer& Player() { return Session->FieldSongPlayer(); }
    // The driver is reached through the returned lock, so a caller that reads several fields
    // together keeps it in a local, as PlayingSongId does.
    FSoundDriverLock Lock() { return Session->Host()->Lock(); }
    // The sequence id of the song that plays (0 for none).
    std::uint16_t PlayingSongId()
    {
        // One lock spans the null checks and the read after them, so that Playing and its song
        // belong to the same moment.
        FSoundDriverLock lock = Lock();
        return Player().Playing && Player().Playing->Song ? Player().Playing->Song->SongId : 0;
    }
    // The temporary lock lives to the end of the full expression, so the lookup runs under it, and
    // what leaves is a bool instead of a pointer into the driver.
    bool BankLoaded(std::uint16_t id) { return Lock().Driver().FindInstrumentBank(id) != nullptr; }
    std::uint32_t BoundSongs() { return Support::BoundSongCount(Session->Host()->Lock().Driver()); }
};

// For calls that tell whether they loaded something: true after a load, false where the call
// succeeded with nothing to load. The fatal assertion guards Value() but returns from this helper
// alone; the calling test carries on after it.
void ExpectLoaded(const TResult<bool>& result, bool value)
{
    ASSERT_TRUE(result.HasValue()) << result.ErrorText();
    EXPECT_EQ(result.Value(), value);
}

TEST(FieldSongTable, IsReadFromTheUnpackedFieldProgram)
{
    const std::vector<FFieldSong> table = Support::FixtureSongTable();
    const auto disc = Support::MakeFieldSongDisc(DiscOf(table));
    const FDiscFileIndex index = disc->Index();
    TResult<std::vector<FFieldSong>> read =
        ReadFieldSongTable(disc->Disc, index, EDiscIdentity::UsaDisc2, disc->SongTables);
    ASSERT_TRUE(read.HasValue()) << read.ErrorText();
    EXPECT_EQ(*read, table);

    // The built-in rows are the USA discs'.
    const FFieldSongTableCatalogue& builtIn = BuiltInFieldSongTableCatalogue();
    // Fatal, because rows 0 and 1 are indexed below.
    ASSERT_EQ(builtIn.Rows.size(), 2u);
    for (const FFieldSongTableEntry& row : builtIn.Rows)
    {
        EXPECT_EQ(row.File, 14u);
        EXPECT_EQ(row.Offset, 0x3E4DCu);
        EXPECT_EQ(row.Entries, 73u);
    }
    EXPECT_EQ(builtIn.Rows[0].Release, 0);
    EXPECT_EQ(builtIn.Rows[1].Release, 1);
}

TEST(FieldSongTable, ErrorsAndLimits)
{
    const auto disc = Support::MakeFieldSongDisc(DiscOf(Support::FixtureSongTable()));
    const FDiscFileIndex index = disc->Index();
    // That is 288 + 8 + 16 = 312 bytes. An entry takes two bytes, so the four songs fill the 8
    // bytes at 0x120.
    const std::uint64_t unpacked = 0x120 + 8 + 16; // the fixture's Field program, 8-byte aligned
    struct FCase
    {
        const char* Name;
        // Each row is {release, file, offset, entry count}.
        FFieldSongTableCatalogue Catalogue;
        std::string Error; // empty: success with that many entries
        std::size_t Entries = 0;
    };
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    // The bounds are tried at the 312-byte size: one entry at 310 just fits, a second does not,
    // and offset 314 fails even with no entries. The wrapping cases would pass a careless sum:
    // 2^64 - 2 plus 2 bytes is 0 in 64 bits, and so is 2^63 entries of 2 bytes. In the case of two
    // matching rows the first has an impossible count, so success shows that the second was taken.
    const std::vector<FCase> cases = {
        {"no row for the release", {{{2, 14, 0x120, 4}}}, "no song table is known for this release"},
        {"the last matching row counts", {{{0, 14, 0, huge}, {0, 14, 0x120, 2}}}, "", 2},
        {"an empty table", {{{0, 14, 0x120, 0}}}, "", 0},
        {"the table ends at the file's end", {{{0, 14, unpacked - 2, 1}}}, "", 1},
        {"one entry past the end",
         {{{0, 14, unpacked - 2, 2}}},
         "the Field program is too short to hold its song table"},
        {"an offset past the end",
         {{{0, 14, unpacked + 2, 0}}},
         "the Field program is too short to hold its song table"},
        {"an offset that wraps",
         {{{0, 14, huge - 1, 1}}},
         "the Field program is too short to hold its song table"},
        {"a count that wraps",
         {{{0, 14, 2, huge / 2 + 1}}},
         "the Field program is too short to hold its song table"},
        {"a file that is not there", {{{0, 15, 0, 1}}}, "the disc lacks the Field program"},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        // UsaDisc1 goes with the rows of release 0, which is why the first case's row for release
        // 2 is not found.
        TResult<std::vector<FFieldSong>> read =
            ReadFieldSongTable(disc->Disc, index, EDiscIdentity::UsaDisc1, test.Catalogue);
        if (test.Error.empty())
        {
            ASSERT_TRUE(read.HasValue()) << read.ErrorText();
            EXPECT_EQ(read->size(), test.Entries);
        }
        else
        {
            ASSERT_TRUE(read.HasError());
            EXPECT_EQ(read.Error().What(), test.Error);
        }
    }
}

TEST(FieldSongTable, ASessionDoesNotStartWithoutIt)
{
    Support::FSoundDiscContents contents;
    contents.AddFiles = [](Support::FGameDiscBuilder& builder)
    {
        builder.SetIndexRecord(1, 14, {0, 0}); // the Field program's record is empty
    };
    const auto disc = Support::MakeSoundDisc(contents);
    FSoundSessionOptions options = disc->Options();
    // Start reads the song table itself and hands its error on unchanged, so no session exists
    // without a table.
    TResult<std::unique_ptr<FGameSoundSession>> started = FGameSoundSession::Start(disc->Disc, options);
    ASSERT_TRUE(started.HasError());
    EXPECT_EQ(started.Error().What(), "the disc lacks the Field program");
}

TEST(FieldSongFile, CarriesItsReplacementOrFailsWithIt)
{
    const auto disc = Support::MakeFieldSongDisc(DiscOf(Support::FixtureSongTable(), {3}));
    const FDiscFileIndex index = disc->Index();
    // File 20 is song 0. With no external assets set, the song comes back with a null Replacement,
    // and that is no error.
    TResult<FSoundSong> plain = ReadFieldSongFile(disc->Disc, index, 28, 20);
    ASSERT_TRUE(plain.HasValue()) << plain.ErrorText();
    EXPECT_EQ(plain->SongId, Support::FixtureSongId(0));
    EXPECT_EQ(plain->Replacement, nullptr);

    TResult<FSoundSong> missing = ReadFieldSongFile(disc->Disc, index, 28, 26);
    ASSERT_TRUE(missing.HasError());
    EXPECT_EQ(missing.Error().What(), "the disc lacks file 26 of directory 28");

    // With external assets in use, the song's key finds its recording.
    const FBytes sequence = Support::FixtureFieldSong(1, 1);
    FWaveMusic music;
    music.SampleRate = 22050;
    music.Channels = 1;
    music.Samples = {1, 2, 3, 4};
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    assets->SetMusic(SongReplacementKey(sequence), *WriteWaveMusic(music));
    // Song 0 read well from file 20 above. Once its recording is found but cannot be read, the
    // whole read fails; it does not fall back to the plain sequence.
    assets->FailMusic(SongReplacementKey(Support::FixtureFieldSong(0, 0)),
                      "cannot read music replacement: x");
    FIso9660 withAssets = disc->Disc;
    withAssets.SetExternalAssets(assets);
    TResult<FSoundSong> replaced = ReadFieldSongFile(withAssets, index, 28, 22);
    ASSERT_TRUE(replaced.HasValue()) << replaced.ErrorText();
    ASSERT_NE(replaced->Replacement, nullptr);
    EXPECT_EQ(*replaced->Replacement, music);
    TResult<FSoundSong> failed = ReadFieldSongFile(withAssets, index, 28, 20);
    ASSERT_TRUE(failed.HasError());
    EXPECT_EQ(failed.Error().What(), "cannot read music replacement: x");
}

TEST(FieldSongPlayer, LoadsPlaysAndRefusesSongsOutsideTheTable)
{
    FFieldSongSession s;
    // PlaySong selects and loads in one call: the song's bank and its sequence are both in the
    // driver when it returns.
    ExpectLoaded(s.Player().PlaySong(0), true);
    EXPECT_EQ(s.PlayingSongId(), Support::FixtureSongId(0));
    EXPECT_TRUE(s.BankLoaded(Support::FixtureSongBankId(0)));
    EXPECT_TRUE(s.Player().Loaded);
    EXPECT_EQ(s.Player().LoadedSong, 0);
    EXPECT_TRUE(s.Lock().Driver().Players[0].IsPlaying());

    // 255 stops what plays and loads nothing.
    ExpectLoaded(s.Player().LoadSong(255), false);
    EXPECT_FALSE(s.Player().Loaded);
    EXPECT_EQ(s.Player().LoadedSong, -1);
    EXPECT_EQ(s.BoundSongs(), 0u);
    EXPECT_FALSE(s.BankLoaded(Support::FixtureSongBankId(0)));

    // 4 is the first number past the fixture's table, 73 lies far past it, and -1 must not be
    // taken as a large index.
    for (const std::int32_t song : {4, 73, -1})
    {
        SCOPED_TRACE(song);
        // Each round starts a good song first, so that there is something for the refused one to
        // stop.
        ASSERT_TRUE(s.Player().PlaySong(0).HasValue());
        const TResult<bool> result = s.Player().PlaySong(song);
        ASSERT_TRUE(result.HasError());
        EXPECT_EQ(result.Error().What(), "the field has no song " + std::to_string(song));
        EXPECT_FALSE(s.Player().Pending);
        EXPECT_EQ(s.BoundSongs(), 0u); // the song before it stopped
    }
    // SelectSong reports a song outside the table by returning false, where PlaySong returns an
    // error.
    EXPECT_FALSE(s.Player().SelectSong(4));
    EXPECT_FALSE(s.Player().SelectSong(-1));
}

TEST(FieldSongPlayer, AFailedLoadReachesNothingOfTheDriver)
{
    FFieldSongSession s(DiscOf(Support::FixtureSongTable(), {1}));
    // Song 3 has no bank of its own, so the song that plays before the failure adds none to the
    // driver.
    ASSERT_TRUE(s.Player().PlaySong(3).HasValue());
    const TResult<bool> result = s.Player().PlaySong(1);
    ASSERT_TRUE(result.HasError());
    EXPECT_EQ(result.Error().What(), "the disc lacks file 22 of directory 28");
    EXPECT_FALSE(s.Player().Pending);
    // The failed load does not bring song 3 back: it was stopped before the file was read, and the
    // player ends with nothing loaded, pending or bound.
    EXPECT_FALSE(s.Player().Loaded);
    EXPECT_EQ(s.BoundSongs(), 0u);
    EXPECT_FALSE(s.BankLoaded(Support::FixtureSongBankId(1)));
}

TEST(FieldSongPlayer, ABattleKeepsTheFieldSongAndBringsItBackFadingIn)
{
    FFieldSongSession s;
    ASSERT_TRUE(s.Player().PlaySong(0).HasValue());
    // Remembered to show later that the very same player comes back, not a newly loaded copy of
    // song 0.
    FSoundPlayer* field = s.Player().Playing;

    // The battle's song: the field song is kept, stopped and without its bank.
    ExpectLoaded(s.Player().SwitchSong(3), true);
    // Setting the number changes no music: song 3 still plays two lines on. ResumeSong(0) below
    // then brings back the kept song.
    s.Player().SetSongNumber(0);
    EXPECT_EQ(s.Player().Kept, field);
    EXPECT_EQ(s.PlayingSongId(), Support::FixtureSongId(3));
    EXPECT_FALSE(s.BankLoaded(Support::FixtureSongBankId(0)));
    // The playing song and the kept one both stay bound to the driver, though the kept song's bank
    // has gone.
    EXPECT_EQ(s.BoundSongs(), 2u);

    // Back in the field: slot 5 then slot 6 of the music link.
    IFieldMusic& music = s.Session->FieldMusic();
    // ResumeSong just marks a switch as pending; the songs change places in RunPending.
    music.ResumeSong(0);
    EXPECT_TRUE(music.IsSongPending());
    EXPECT_TRUE(s.Player().Switch);
    EXPECT_FALSE(music.RunPending().has_value());
    EXPECT_EQ(s.Player().Playing, field);
    EXPECT_EQ(s.Player().Kept, nullptr);
    EXPECT_EQ(s.PlayingSongId(), Support::FixtureSongId(0));
    EXPECT_TRUE(s.BankLoaded(Support::FixtureSongBankId(0)));
    EXPECT_EQ(s.BoundSongs(), 1u);
    {
        // The fade is caught at its start: value 0, count 240. Target is in 256ths of a volume
        // step, 127 x 256, whereas Value holds the volume 24 bits up, as the silent start cases
        // show. The lock keeps these reads together.
        FSoundDriverLock lock = s.Lock();
        EXPECT_EQ(field->Volume.Value, 0);
        EXPECT_EQ(field->Volume.Target, 127 * 256);
        EXPECT_EQ(field->Volume.Count, 240);
        EXPECT_NE(field->Tracks[0].Bank, nullptr); // found its bank again
    }
}

TEST(FieldSongPlayer, SwitchesKeepOnlyTheLaterStoppedSong)
{
    FFieldSongSession s;
    ASSERT_TRUE(s.Player().PlaySong(0).HasValue());
    // There is room for one kept song. This switch keeps song 0; the next keeps song 3 in its
    // place and song 0 is dropped, which leaves songs 3 and 1 bound.
    ASSERT_TRUE(s.Player().SwitchSong(3).HasValue());
    FSoundPlayer* second = s.Player().Playing;
    ASSERT_TRUE(s.Player().SwitchSong(1).HasValue());
    EXPECT_EQ(s.Player().Kept, second);
    EXPECT_EQ(s.BoundSongs(), 2u); // song 0 left the driver
    // Switching to the loaded song does nothing.
    ExpectLoaded(s.Player().SwitchSong(1), false);
    EXPECT_EQ(s.Player().Kept, second);
    // Preparing another song drops the kept one.
    s.Player().PrepareSong(2);
    EXPECT_EQ(s.Player().Kept, nullptr);
    EXPECT_TRUE(s.Player().Pending);
    // Preparing stops the playing song too, so nothing is bound until the pending load is run.
    EXPECT_EQ(s.BoundSongs(), 0u);
}

// The second field of a song's table entry says what happens to the common bank: in the fixture
// song 1 has rule 0, song 2 rule 1 and song 3 rule 2. The order of the songs matters, since each
// step starts from the bank state the one before it left.
TEST(FieldSongPlayer, CommonBankRules)
{
    FFieldSongSession s;
    const std::uint16_t common = Support::ResidentBankWriter(1).BankId;
    FResidentSoundBanks& banks = s.Session->ResidentBanks();
    ASSERT_NE(banks.Handles[CommonBankHandle], nullptr);
    std::uint32_t banksBefore = s.Lock().Driver().BankCount;

    // Rule 2 without a bank touches no bank at all.
    ASSERT_TRUE(s.Player().PlaySong(3).HasValue());
    EXPECT_EQ(s.Lock().Driver().BankCount, banksBefore);
    // The common bank is present: reloading does nothing, not even stop the song.
    ExpectLoaded(s.Player().ReloadBanks(), false);
    EXPECT_TRUE(s.Player().Loaded);

    // Rule 1 takes the common bank's room.
    ASSERT_TRUE(s.Player().PlaySong(2).HasValue());
    EXPECT_TRUE(s.Player().CommonBankAbsent);
    // The handle is cleared along with the bank, so it does not go on pointing at a bank the
    // driver no longer has.
    EXPECT_EQ(banks.Handles[CommonBankHandle], nullptr);
    EXPECT_FALSE(s.BankLoaded(common));
    // Rule 0 brings it back from directory 28.
    ASSERT_TRUE(s.Player().PlaySong(1).HasValue());
    EXPECT_FALSE(s.Player().CommonBankAbsent);
    EXPECT_NE(banks.Handles[CommonBankHandle], nullptr);
    EXPECT_TRUE(s.BankLoaded(common));
    EXPECT_TRUE(s.BankLoaded(Support::FixtureSongBankId(1)));

    // ReloadBanks while it is absent stops the song and loads it.
    ASSERT_TRUE(s.Player().PlaySong(2).HasValue());
    ExpectLoaded(s.Player().ReloadBanks(), true);
    EXPECT_FALSE(s.Player().Loaded);
    EXPECT_TRUE(s.BankLoaded(common));
    // The handle has to follow the newly loaded bank, not keep the pointer from before it was
    // removed.
    EXPECT_EQ(banks.Handles[CommonBankHandle], s.Lock().Driver().FindInstrumentBank(common));
}

TEST(FieldSongPlayer, TheBankReleaseCallbackRunsBeforeASongsBankLoads)
{
    FFieldSongSession s;
    // Each call adds 1 if song 0's bank was already in the driver, otherwise 0. The {0} expected
    // at the end therefore proves both that there was one call and that it came before the load.
    std::vector<std::int32_t> calls;
    s.Player().SetBankReleaseCallback(
        [&](FSoundDriver& driver)
        { calls.push_back(driver.FindInstrumentBank(Support::FixtureSongBankId(0)) != nullptr); });
    ASSERT_TRUE(s.Player().PlaySong(3).HasValue()); // no bank: no call
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(s.Player().PlaySong(0).HasValue());
    EXPECT_EQ(calls, std::vector<std::int32_t>{0});
}

TEST(FieldSongPlayer, SilentStart)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Switch;
        bool ForThePlayingSong; // the request names the song that plays; otherwise a pending one
        std::int32_t Volume;    // of the next song that loads
    };
    // The volume stands in the top byte, so 127 << 24 is a normal start and 0 a silent one. In the
    // third case the request names song 3, yet it is song 0, the next to load, that starts silent.
    const std::vector<FCase> cases = {
        {"switch on, a request for the playing song is ignored", 1, true, 127 << 24},
        {"switch on, a request for the pending song applies", 1, false, 0},
        {"switch off, any request applies to the next song", 0, true, 0},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FFieldSongSession s;
        FSoundSessionSettings settings;
        settings.SilentStartOnlyForItsSong = test.Switch;
        s.Session->ApplySettings(settings);
        IFieldMusic& music = s.Session->FieldMusic();
        // Song 3 is the playing song of all the cases; song 0 is the one loaded next.
        ASSERT_TRUE(s.Player().PlaySong(3).HasValue());
        if (test.ForThePlayingSong)
            music.SetSilentStart(3, 1);
        else
        {
            EXPECT_TRUE(music.SelectSong(0));
            music.SetSilentStart(0, 1);
        }
        // Where song 0 is pending already, selecting it again must leave the request in force.
        music.SelectSong(0);
        EXPECT_FALSE(music.RunPending().has_value());
        EXPECT_EQ(s.PlayingSongId(), Support::FixtureSongId(0));
        EXPECT_EQ(s.Lock().Driver().Players[0].Volume.Value, test.Volume);
        EXPECT_FALSE(s.Player().SilentStart); // cleared by the load
    }
}

TEST(FieldSongPlayer, ResumeSongWithAFlagPlaysSongFourteen)
{
    // Fifteen entries make 14 the last valid song number; with the fixture's four songs it would
    // be refused.
    std::vector<FFieldSong> table(15, FFieldSong{FieldSongNoBank, 2});
    FFieldSongSession s(DiscOf(table));
    ASSERT_TRUE(s.Player().PlaySong(2).HasValue());
    ASSERT_TRUE(s.Player().SwitchSong(3).HasValue());
    // A nonzero flag selects song 14 in place of the kept song 2, which is dropped. Nothing is
    // loaded until RunPending.
    s.Player().ResumeSong(1);
    EXPECT_EQ(s.Player().CurrentSong, 14);
    EXPECT_EQ(s.Player().Kept, nullptr);
    EXPECT_TRUE(s.Player().Pending);
    ExpectLoaded(s.Player().RunPending(), true);
    EXPECT_EQ(s.PlayingSongId(), Support::FixtureSongId(14));
    // Resuming the song that is loaded keeps it playing.
    s.Player().ResumeSong(0);
    EXPECT_FALSE(s.Player().Pending);
    EXPECT_TRUE(s.Player().Loaded);
}

TEST(FieldSongPlayer, LoadSongNow)
{
    FFieldSongSession s;
    // The song is loaded within the call, with no separate RunPending.
    ExpectLoaded(s.Player().LoadSongNow(0, 0), true);
    EXPECT_EQ(s.PlayingSongId(), Support::FixtureSongId(0));
    ExpectLoaded(s.Player().LoadSongNow(0, 0), false); // current and not pending
    // 255 stops the song as it does in LoadSong, and counts as success with nothing loaded.
    ExpectLoaded(s.Player().LoadSongNow(255, 0), false);
    EXPECT_FALSE(s.Player().Loaded);
    const TResult<bool> bad = s.Player().LoadSongNow(73, 0);
    ASSERT_TRUE(bad.HasError());
    EXPECT_EQ(bad.Error().What(), "the field has no song 73");
}

TEST(FieldMusicLink, SongOperationsReachOnlyAPlayingSong)
{
    FFieldSongSession s;
    IFieldMusic& music = s.Session->FieldMusic();
    music.FadeSongVolume(20, 0); // nothing loaded: nothing happens
    EXPECT_FALSE(music.IsSongLoaded());
    EXPECT_TRUE(music.SelectSong(1));
    EXPECT_EQ(music.CurrentSong(), 1);
    EXPECT_FALSE(music.RunPending().has_value());
    EXPECT_TRUE(music.IsSongLoaded());
    // With 0 as the second argument the new volume is there at once, which is what the check of
    // Value below rests on.
    music.FadeSongVolume(20, 0);
    music.SetSongRate(128, 0);
    music.SetSongMutes(1);
    FSoundDriverLock lock = s.Lock();
    const FSoundPlayer& player = *s.Player().Playing;
    EXPECT_EQ(player.Volume.Value, 20 << 24);
    EXPECT_EQ(player.MuteMask, 1u);
}

TEST(FieldMusicLink, RunPendingPassesTheLoadsErrorOn)
{
    FFieldSongSession s(DiscOf(Support::FixtureSongTable(), {2}));
    IFieldMusic& music = s.Session->FieldMusic();
    EXPECT_TRUE(music.SelectSong(2));
    const FOptionalError error = music.RunPending();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->What(), "the disc lacks file 24 of directory 28");
    // A failed load does not stay pending, so running the pending work again would not repeat it.
    EXPECT_FALSE(music.IsSongPending());
}

} // namespace
} // namespace Varnoth
