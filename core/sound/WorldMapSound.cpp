/*
 * Moves sound data in two stages. A load method reads its file from the disc once and caches it,
 * then binds it to the driver; playback works on what is bound, not on the cache. A scene group
 * must therefore be named and a load must succeed before a song or effect sounds; until then the
 * play and fade calls do nothing. Driver calls go through a lock taken from the host, except in
 * ReleaseInstruments, whose caller already holds it. Failures are recorded rather than returned,
 * so callers collect them with TakeError.
 */
#include "core/sound/WorldMapSound.h"

#include "core/sound/FieldSongPlayer.h"
#include "core/sound/SoundDriverHost.h"

#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::int32_t BankFileOffset = 4;
constexpr std::int32_t EffectSetFileOffset = 6;

// The songs do not sit side by side: base + 6, between slot 0's file and slot 1's, is the effect
// set.
std::int32_t SongFileOffset(std::size_t slot)
{
    return slot == 1 ? 7 : slot == 2 ? 8 : 5;
}

} // namespace

std::int64_t FWorldMapSound::GroupFile(std::int32_t offset) const noexcept
{
    return std::int64_t{Group} + offset;
}

FWorldMapSound::FWorldMapSound(FSoundDriverHost& host, FFieldSongPlayer& songs, const FIso9660& disc,
                               const FDiscFileIndex& index, FEffectSetLoader loadEffectSet)
    : Host(host), Songs(songs), Disc(disc), Index(index), ReadEffectSet(std::move(loadEffectSet))
{
}

FWorldMapSound::~FWorldMapSound()
{
    ReleaseSequence(Current);
    ReleaseSequence(Kept);
    UnloadEffectSet();
}

void FWorldMapSound::SetError(FError error)
{
    if (!PendingError)
        PendingError = std::move(error); // later errors wait for nothing: the first one stops the map
}

std::optional<FError> FWorldMapSound::TakeError()
{
    // Moving out of an optional leaves it engaged, so a plain move would make SetError ignore
    // every later error; the exchange really empties it.
    return std::exchange(PendingError, std::nullopt);
}

// True means "stop": the error is already recorded and the caller just returns. The load methods
// ask only when a file is not cached, and any negative base counts as unnamed.
bool FWorldMapSound::NeedsGroup()
{
    if (Group >= 0)
        return false;
    SetError(FError("the world map asked for its sound before naming its scene group"));
    return true;
}

void FWorldMapSound::ReleaseSequence(FSongPlace& place)
{
    if (place.Player)
        Host.Lock().Driver().RemoveSong(*place.Player);
    // Cleared only after the driver has removed the player, so the place's share of the song data
    // outlasts the removal. A second release of the same place does nothing.
    place = {};
}

void FWorldMapSound::ReleaseInstruments(FSoundDriver& driver)
{
    if (Bank)
    {
        driver.UnloadInstrumentBank(Bank);
        Bank = nullptr;
    }
}

void FWorldMapSound::SetSceneGroup(std::int32_t baseFile)
{
    // Naming the same group again keeps the cached files, so the next loads need no disc read.
    if (baseFile == Group)
        return;
    // Bank, Registered, Current and Kept stay bound. Effects keep going to the old group's set
    // until LoadEffectSet succeeds for the new one.
    Group = baseFile;
    // What the driver holds keeps its own shares.
    BankData.reset();
    EffectSetData.reset();
    SongData = {};
}

void FWorldMapSound::StopFieldSong()
{
    Songs.Stop();
}

void FWorldMapSound::LoadInstruments()
{
    if (!BankData)
    {
        if (NeedsGroup())
            return;
        TResult<FInstrumentBank> bank =
            ReadDiscFileInto(Disc, Index, WorldMapSoundDirectory, GroupFile(BankFileOffset));
        if (!bank)
            return SetError(bank.Error());
        // Cached before the driver is asked, so a call that finds no room can be repeated without
        // reading the disc.
        BankData = std::make_shared<FInstrumentBank>(std::move(*bank));
    }
    FSoundDriverLock lock = Host.Lock();
    // The old bank goes first, which lets the new one use its room. A failed read has returned
    // before this and leaves the old bank loaded; a failed load leaves none.
    ReleaseInstruments(lock.Driver());
    Bank = lock.Driver().LoadInstrumentBank(*BankData, 0);
    if (!Bank)
        SetError(MakeError("the world map's instruments (file ", GroupFile(BankFileOffset),
                           ") find no room in sound memory"));
}

void FWorldMapSound::LoadEffectSet()
{
    if (!EffectSetData)
    {
        if (NeedsGroup())
            return;
        if (!ReadEffectSet)
            return SetError(FError("the world map has no reader of effect sets"));
        const std::int64_t file = GroupFile(EffectSetFileOffset);
        // The reader takes a 32-bit number, so the range is checked before the cast: base
        // 2,147,483,645 gives file 2,147,483,651, which is above 2,147,483,647.
        if (file > std::numeric_limits<std::int32_t>::max())
            return SetError(
                MakeError("the disc lacks file ", file, " of directory ", WorldMapSoundDirectory));
        TResult<FSoundSequence> set =
            ReadEffectSet(Disc, Index, WorldMapSoundDirectory, static_cast<std::int32_t>(file));
        if (!set)
            return SetError(set.Error());
        EffectSetData = std::make_shared<FSoundSequence>(std::move(*set));
    }
    // Must precede AddSequence: loading the same set again would otherwise find its own id taken.
    // It takes the lock itself, so it runs before this method does.
    UnloadEffectSet();
    FSoundDriverLock lock = Host.Lock();
    // 16 sets registered or the id taken: nothing is registered and nothing is reported.
    if (lock.Driver().AddSequence(*EffectSetData))
        Registered = EffectSetData;
}

void FWorldMapSound::UnloadEffectSet()
{
    if (!Registered)
        return;
    // Uses Registered, not EffectSetData, which may already be empty or hold another group's set.
    Host.Lock().Driver().RemoveSequence(*Registered);
    Registered.reset();
}

void FWorldMapSound::LoadSong(std::uint8_t slot)
{
    // A slot above 2 has no place of its own; it is slot 0, whose file (base + 5) the rule gives it.
    const std::size_t k = slot <= 2 ? slot : 0;
    const std::int64_t file = GroupFile(SongFileOffset(k));
    if (!SongData[k])
    {
        if (NeedsGroup())
            return;
        TResult<FSoundSong> song = ReadFieldSongFile(Disc, Index, WorldMapSoundDirectory, file);
        if (!song)
            return SetError(song.Error());
        SongData[k] = std::make_shared<FSoundSong>(std::move(*song));
    }
    // Reached only with the song data in hand, so a failed read leaves the old song bound. If the
    // driver then has no room, no song is current. The kept song is not touched.
    ReleaseSequence(Current);
    FSoundDriverLock lock = Host.Lock();
    Current.Player = lock.Driver().AddSong(SongData[k]);
    if (Current.Player)
        Current.Data = SongData[k];
    else
        SetError(MakeError("the world map's song (file ", file, ") finds no room in the sound driver"));
}

template <class TCall> void FWorldMapSound::WithCurrentSong(TCall&& call)
{
    // The temporary lock lives until the whole expression ends, so the callback runs entirely
    // under it and must not use the driver after returning.
    if (Current.Player)
        call(Host.Lock().Driver(), *Current.Player);
}

void FWorldMapSound::PlaySong(std::int32_t volume, std::int32_t ticks)
{
    WithCurrentSong([&](FSoundDriver& d, FSoundPlayer& p) { d.PlaySequence(p, volume, ticks); });
}

void FWorldMapSound::ResumeSong(std::int32_t volume, std::int32_t ticks)
{
    WithCurrentSong([&](FSoundDriver& d, FSoundPlayer& p) { d.RebindBanks(p, volume, ticks); });
}

void FWorldMapSound::FadeSongVolume(std::int32_t volume, std::int32_t ticks)
{
    WithCurrentSong([&](FSoundDriver& d, FSoundPlayer& p) { d.FadeSequenceVolume(p, volume, ticks); });
}

void FWorldMapSound::ReleaseSong()
{
    ReleaseSequence(Current);
}

void FWorldMapSound::StopSongs()
{
    // Current and Kept remain bound, so PlaySong can start the current song again without another
    // LoadSong.
    Host.Lock().Driver().StopAllSequences();
}

void FWorldMapSound::KeepSong()
{
    // There is one place for a kept song, so an earlier one is given up, even when no song is
    // current. Calling this twice in a row therefore leaves both places empty.
    ReleaseSequence(Kept);
    // The exchange empties Current; a plain move would leave its raw player pointer behind, and
    // the next LoadSong would remove the song just kept.
    Kept = std::exchange(Current, {});
}

void FWorldMapSound::RestoreSong()
{
    // The current song is given up even when none was kept, and then no song is current.
    ReleaseSequence(Current);
    Current = std::exchange(Kept, {});
}

// The set id fills the upper 16 bits and the effect the lower: set 3, effect 5 is 0x00030005.
// Needs a registered set, and an effect from 0 to 0xFFFF, as higher bits would change the set
// half.
std::int32_t FWorldMapSound::EffectId(std::int32_t effect) const noexcept
{
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(Registered->SetId)) << 16) |
        static_cast<std::uint32_t>(effect));
}

// Passes the id of effect 0, into which the callers OR their effect number. Without a registered
// set the request is dropped and no error is recorded.
template <class TCall> void FWorldMapSound::WithEffectSet(TCall&& call)
{
    if (Registered)
        call(Host.Lock().Driver(), EffectId(0));
}

void FWorldMapSound::PlayEffect(std::int32_t effect)
{
    WithEffectSet([&](FSoundDriver& d, std::int32_t set) { d.PlayEffectAuto(set | effect); });
}

void FWorldMapSound::PlayEffectOnPair12(std::int32_t effect)
{
    WithEffectSet([&](FSoundDriver& d, std::int32_t set) { d.PlayEffectOnPair12(set | effect); });
}

void FWorldMapSound::StopEffectChannels()
{
    Host.Lock().Driver().StopEffectChannels();
}

void FWorldMapSound::SetEffectVolume(std::int32_t effect, std::int32_t volume)
{
    WithEffectSet([&](FSoundDriver& d, std::int32_t set) { d.SetEffectVolume(set | effect, volume); });
}

void FWorldMapSound::FadeEffectVolume(std::int32_t effect, std::int32_t volume, std::int32_t ticks)
{
    WithEffectSet([&](FSoundDriver& d, std::int32_t set)
                  { d.FadeEffectVolume(set | effect, volume, ticks); });
}

void FWorldMapSound::Pause()
{
    Host.Lock().Driver().Pause();
}

void FWorldMapSound::Resume()
{
    Host.Lock().Driver().Resume();
}

} // namespace Varnoth
