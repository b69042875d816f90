/*
 * Loads, starts, keeps and restores the field's songs. SelectSong, PrepareSong and ResumeSong only
 * choose a song and may set Pending, and RunPending loads it later; PlaySong, SwitchSong and
 * LoadSongNow load without that wait. Both ways go through LoadSong, which reads the disc with the
 * lock free and then changes the driver under one lock. Switch steers the keeping: set before
 * StopCurrent, it moves the playing song into Kept; set before LoadSong with a song in Kept, it
 * brings that song back. FFieldMusicLink passes fades and mutes to the song that is playing.
 */
#include "core/sound/FieldSongPlayer.h"

#include "core/disc/GameFile.h"
#include "core/disc/Iso9660.h"
#include "core/formats/WaveMusic.h"
#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundDriverHost.h"

#include <utility>

namespace Varnoth
{

const FFieldSongTableCatalogue& BuiltInFieldSongTableCatalogue()
{
    static const FFieldSongTableCatalogue catalogue{{
        {static_cast<std::uint8_t>(EDiscIdentity::UsaDisc1), 14, 0x3E4DC, 73},
        {static_cast<std::uint8_t>(EDiscIdentity::UsaDisc2), 14, 0x3E4DC, 73},
    }};
    return catalogue;
}

TResult<std::vector<FFieldSong>> ReadFieldSongTable(const FIso9660& disc, const FDiscFileIndex& index,
                                                    EDiscIdentity release,
                                                    const FFieldSongTableCatalogue& catalogue)
{
    const FFieldSongTableEntry* row = nullptr;
    for (const FFieldSongTableEntry& known : catalogue.Rows)
        if (known.Release == static_cast<std::uint8_t>(release))
            row = &known; // the last match counts
    if (!row)
        return MakeError("no song table is known for this release");
    // An empty record holds no program either.
    TResult<FBytes> program =
        ReadPackedProgram(disc, index, static_cast<std::int32_t>(row->File), FieldProgramMissing);
    if (!program)
        return program.Error();
    // In 64 bits: a catalogue row may name any offset and count.
    const std::uint64_t size = program->size();
    // The first test ensures that 2 * Entries is no more than size, so the subtraction in the
    // second cannot wrap below zero. With 73 songs at 0x3E4DC the program must hold at least
    // 0x3E4DC + 146 = 0x3E56E bytes.
    if (row->Entries > size / 2 || row->Offset > size - 2 * row->Entries)
        return MakeError("the Field program is too short to hold its song table");
    std::vector<FFieldSong> table(static_cast<std::size_t>(row->Entries));
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        const std::size_t at = static_cast<std::size_t>(row->Offset) + 2 * i;
        table[i] = {(*program)[at], (*program)[at + 1]};
    }
    return table;
}

TResult<FSoundSong> ReadFieldSongFile(const FIso9660& disc, const FDiscFileIndex& index,
                                      std::int32_t directory, std::int64_t file)
{
    TResult<FBytes> bytes = ReadGameFile(disc, index, directory, file);
    if (!bytes)
        return bytes.Error();
    // Taken before parsing, because the parser is given the bytes by move.
    const std::uint64_t key = SongReplacementKey(*bytes);
    TResult<FSoundSong> song = ParseSmdsFile(std::move(*bytes));
    if (!song)
        return song.Error();
    TResult<std::optional<FBytes>> replacement = disc.FindExternalMusic(key);
    if (!replacement)
        return replacement.Error();
    if (*replacement)
    {
        // A replacement that is found but does not parse fails the whole song; the disc's own
        // sequence is not used instead.
        TResult<FWaveMusic> music = ReadWaveMusic(**replacement);
        if (!music)
            return music.Error();
        song->Replacement = std::make_shared<const FWaveMusic>(std::move(*music));
    }
    return song;
}

FFieldSongPlayer::FFieldSongPlayer(FSoundDriverHost& host, FResidentSoundBanks& banks, const FIso9660& disc,
                                   const FDiscFileIndex& index, std::vector<FFieldSong> table)
    : Host(host), Banks(banks), Disc(disc), Index(index), Table(std::move(table))
{
}

FFieldSongPlayer::~FFieldSongPlayer()
{
    FSoundDriverLock lock = Host.Lock();
    Switch = false;
    StopCurrent(lock.Driver());
    DropKeptSong(lock.Driver());
    lock.Unlock();
    SongRecord.reset();
    KeptRecord.reset();
}

bool FFieldSongPlayer::IsTableSong(std::int32_t song) const noexcept
{
    return song >= 0 && static_cast<std::uint64_t>(song) < Table.size();
}

void FFieldSongPlayer::StopCurrent(FSoundDriver& driver)
{
    if (Loaded)
    {
        if (Playing)
        {
            driver.StopSequence(*Playing);
            // The song to keep is stopped but not removed from the driver, and its record moves
            // along with it. There is one place for a kept song, so an older one is dropped first.
            if (Switch)
            {
                DropKeptSong(driver);
                Kept = Playing;
                KeptRecord = std::move(SongRecord);
            }
            else
            {
                driver.RemoveSong(*Playing);
            }
            Playing = nullptr;
            // Left set, this would make the LoadSong that follows in SwitchSong restore the song
            // just kept instead of loading the new one.
            Switch = false;
        }
        SongRecord.reset();
        // A kept song loses its bank too; bringing it back reloads the bank.
        if (SongBank)
        {
            driver.UnloadInstrumentBank(SongBank);
            SongBank = nullptr;
        }
    }
    LoadedSong = -1;
    Loaded = false;
}

void FFieldSongPlayer::DropKeptSong(FSoundDriver& driver)
{
    if (!Kept)
        return;
    driver.StopSequence(*Kept);
    driver.RemoveSong(*Kept);
    KeptRecord.reset();
    Kept = nullptr;
}

TResult<bool> FFieldSongPlayer::LoadSong(std::int32_t song)
{
    // The temporary lock ends with this statement, so it is not held during the disc reads below.
    StopCurrent(Host.Lock().Driver());
    if (song == FieldSongNone)
    {
        Pending = false;
        return false;
    }
    if (!IsTableSong(song))
    {
        Pending = false;
        return MakeError("the field has no song ", song);
    }
    const FFieldSong entry = Table[static_cast<std::size_t>(song)];
    // A restored song reuses the kept sequence, but its bank still comes from the table entry of
    // `song`, so `song` has to be the kept song's number.
    const bool restoring = Switch && Kept != nullptr;

    // Everything is read before the driver is touched; a failure leaves nothing of the load behind.
    std::optional<FInstrumentBank> bank;
    std::optional<FInstrumentBank> common;
    std::shared_ptr<FSoundSong> record;
    // Clearing Pending keeps RunPending from trying the same failing load again on its next call.
    // The previous song is already stopped by then.
    auto fail = [this](const FError& error) -> TResult<bool>
    {
        Pending = false;
        return error;
    };
    if (entry.Bank != FieldSongNoBank)
    {
        TResult<FInstrumentBank> read =
            ReadDiscFileInto(Disc, Index, FieldSongDirectory, 2 * std::int32_t{entry.Bank} + 19);
        if (!read)
            return fail(read.Error());
        bank = std::move(*read);
    }
    if (entry.CommonRule == 0 && CommonBankAbsent)
    {
        TResult<FInstrumentBank> read =
            ReadDiscFileInto(Disc, Index, FieldSongDirectory, FieldCommonBankFile);
        if (!read)
            return fail(read.Error());
        common = std::move(*read);
    }
    if (!restoring)
    {
        // Songs and banks interleave in the directory: song 14 is file 2 * 14 + 20 = 48, while
        // bank 14 is file 47.
        TResult<FSoundSong> read = ReadFieldSongFile(Disc, Index, FieldSongDirectory, 2 * song + 20);
        if (!read)
            return fail(read.Error());
        record = std::make_shared<FSoundSong>(std::move(*read));
    }

    FSoundDriverLock lock = Host.Lock();
    FSoundDriver& driver = lock.Driver();
    FSoundBankSlot*& commonHandle = Banks.Handles[CommonBankHandle];
    // Done before the song's bank is loaded, so that the bank can use the freed room. The common
    // bank then stays absent until a song with rule 0 or ReloadBanks loads it again.
    if (entry.CommonRule == 1 && !CommonBankAbsent)
    {
        if (commonHandle)
        {
            driver.UnloadInstrumentBank(commonHandle);
            commonHandle = nullptr;
        }
        CommonBankAbsent = true;
    }
    if (bank)
    {
        if (BankRelease)
            BankRelease(driver);
        // None when a bank of its id is loaded already or it finds no room; neither is reported.
        SongBank = driver.LoadInstrumentBankOnce(*bank, 0);
    }
    if (common)
    {
        commonHandle = driver.LoadInstrumentBank(*common, 0);
        CommonBankAbsent = false;
    }
    if (restoring)
    {
        Playing = Kept;
        SongRecord = std::move(KeptRecord);
        // With Kept still set, a later DropKeptSong would stop and remove the song that is now
        // playing.
        Kept = nullptr;
        Switch = false;
        // The kept song finds its banks again and fades back in.
        driver.RebindBanks(*Playing, 127, 240);
    }
    else
    {
        SongRecord = std::move(record);
        Playing = driver.AddSong(SongRecord);
        if (Playing)
        {
            if (SilentStart)
            {
                // The sequence runs from the start at volume 0 and stays unheard until a later
                // volume change, such as FadeSongVolume, raises it.
                driver.PlaySequence(*Playing, 0, 0);
                driver.FadeSequenceVolume(*Playing, 0, 0);
            }
            else
            {
                driver.PlaySequence(*Playing, 127, 0);
            }
        }
        // Without a free song player the song simply does not sound.
    }
    // The song counts as loaded even when AddSong gave no player, so Playing can be null while
    // Loaded is true and has to be checked separately.
    LoadedSong = song;
    Loaded = true;
    // Used up by one successful load, including one that restores the kept song; a failed load
    // leaves it set for the next.
    SilentStart = false;
    Pending = false;
    return true;
}

// Nothing is read here. Choosing the current song again changes nothing, 255 stops the music with
// no load pending, and a number outside the table is refused before anything is stopped.
bool FFieldSongPlayer::SelectSong(std::int32_t song)
{
    if (song != FieldSongNone && !IsTableSong(song))
        return false;
    if (song == CurrentSong)
        return true;
    StopCurrent(Host.Lock().Driver());
    CurrentSong = song;
    Pending = song != FieldSongNone;
    return true;
}

// Unlike SelectSong, this starts the song afresh even when it is already the current one.
TResult<bool> FFieldSongPlayer::PlaySong(std::int32_t song)
{
    StopCurrent(Host.Lock().Driver());
    CurrentSong = song;
    Pending = true;
    return LoadSong(song);
}

TResult<bool> FFieldSongPlayer::SwitchSong(std::int32_t song)
{
    if (Loaded && song == LoadedSong)
        return false;
    // With song 3 playing, SwitchSong(5) has StopCurrent move song 3 into Kept. LoadSong(5) then
    // finds nothing loaded to stop, so song 3 stays kept while 5 plays.
    if (Loaded)
        Switch = true;
    StopCurrent(Host.Lock().Driver()); // keeps the loaded song
    CurrentSong = song;
    Pending = true;
    return LoadSong(song);
}

// The kept song is given up in either case, so the next load starts from the beginning. A song
// that is already current plays on undisturbed.
void FFieldSongPlayer::PrepareSong(std::int32_t song)
{
    FSoundDriverLock lock = Host.Lock();
    DropKeptSong(lock.Driver());
    if (song != CurrentSong)
    {
        StopCurrent(lock.Driver());
        Pending = true;
    }
    CurrentSong = song;
}

void FFieldSongPlayer::ResumeSong(std::uint8_t flag)
{
    Pending = false;
    FSoundDriverLock lock = Host.Lock();
    // A nonzero flag gives up the kept song and chooses song 14, which is then loaded anew unless
    // it is the loaded one.
    if (flag != 0)
    {
        CurrentSong = 14;
        DropKeptSong(lock.Driver());
    }
    if (Loaded && CurrentSong == LoadedSong)
    {
        DropKeptSong(lock.Driver());
    }
    else
    {
        // This has to come before Switch is set below; otherwise StopCurrent would drop the kept
        // song and keep the one being stopped. If 5 plays, 3 is kept and CurrentSong is 3, song 5
        // is removed here and the next RunPending restores 3.
        StopCurrent(lock.Driver());
        Pending = CurrentSong != FieldSongNone;
        // The next load brings the kept song back instead of starting it anew.
        if (Kept)
            Switch = true;
    }
}

TResult<bool> FFieldSongPlayer::RunPending()
{
    if (!Pending)
        return false;
    return LoadSong(CurrentSong);
}

void FFieldSongPlayer::SetSilentStart(std::int32_t song, std::uint8_t flag) noexcept
{
    if (SilentStartSwitch == 0 || song != CurrentSong || Pending)
        SilentStart = flag == 1;
}

TResult<bool> FFieldSongPlayer::LoadSongNow(std::int32_t song, std::uint8_t silentStart)
{
    SetSilentStart(song, silentStart);
    if (song != FieldSongNone && !IsTableSong(song))
        return MakeError("the field has no song ", song);
    if (song == CurrentSong)
    {
        // The song was chosen before and is not waiting, so it is left as it is; a song that still
        // waits is loaded now.
        if (!Pending)
            return false;
    }
    else
    {
        StopCurrent(Host.Lock().Driver());
        CurrentSong = song;
        Pending = song != FieldSongNone;
        if (song == FieldSongNone)
            return false;
    }
    return LoadSong(song);
}

TResult<bool> FFieldSongPlayer::ReloadBanks()
{
    if (!CommonBankAbsent)
        return false;
    // Stopping the song also unloads its bank, which makes room for the common bank. CurrentSong
    // and Pending stay as they were, so the song does not restart by itself. If the read fails,
    // CommonBankAbsent remains true and the call can be repeated.
    StopCurrent(Host.Lock().Driver());
    TResult<FInstrumentBank> common = ReadDiscFileInto(Disc, Index, FieldSongDirectory, FieldCommonBankFile);
    if (!common)
        return common.Error();
    FSoundDriverLock lock = Host.Lock();
    Banks.Handles[CommonBankHandle] = lock.Driver().LoadInstrumentBank(*common, 0);
    CommonBankAbsent = false;
    return true;
}

void FFieldSongPlayer::Stop()
{
    StopCurrent(Host.Lock().Driver());
}

FOptionalError FFieldMusicLink::RunPending()
{
    TResult<bool> ran = Player.RunPending();
    if (!ran)
        return ran.Error();
    return std::nullopt;
}

// The call runs inside the lock, so the player cannot be removed under it. Without a playing song
// the request is dropped, not remembered for the next song.
template <class TCall> void FFieldMusicLink::WithPlayingSong(TCall&& call)
{
    if (!Player.Loaded)
        return;
    FSoundDriverLock lock = Host.Lock();
    if (Player.Playing)
        call(lock.Driver(), *Player.Playing);
}

void FFieldMusicLink::FadeSongVolume(std::int32_t volume, std::int32_t ticks)
{
    WithPlayingSong([&](FSoundDriver& d, FSoundPlayer& p) { d.FadeSequenceVolume(p, volume, ticks); });
}

void FFieldMusicLink::FadeSongPitch(std::int32_t value, std::int32_t ticks)
{
    WithPlayingSong([&](FSoundDriver& d, FSoundPlayer& p) { d.FadeSongPitch(p, value, ticks); });
}

void FFieldMusicLink::SetSongRate(std::int32_t rate, std::int32_t ticks)
{
    WithPlayingSong([&](FSoundDriver& d, FSoundPlayer& p) { d.SetSequenceRate(p, rate, ticks); });
}

void FFieldMusicLink::FadeSongPan(std::int32_t value, std::int32_t ticks)
{
    WithPlayingSong([&](FSoundDriver& d, FSoundPlayer& p) { d.FadeSongPan(p, value, ticks); });
}

void FFieldMusicLink::SetSongMutes(std::uint32_t mask)
{
    WithPlayingSong([&](FSoundDriver& d, FSoundPlayer& p) { d.SetTrackMutes(p, mask); });
}

} // namespace Varnoth
