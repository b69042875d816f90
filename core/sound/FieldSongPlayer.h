#pragma once

// The field's music. The game numbers its field songs from 0 (73 of them on the USA discs); a table inside
// the game's Field program says for each song which instrument bank of directory 28 it brings and what it
// does with the common bank. The song player reads a song's bank and sequence when the song is asked for,
// loads them into the driver and starts it; it can keep the song that was playing while another one plays
// (a battle's music) and bring it back where it stopped, fading in. The field program reaches it through
// the music link (`IFieldMusic`) and, for its own few steps (a saved state's song, the switch into a
// battle, the bank reload, stop), directly; the music export records songs through it.
//
// Disc reads and parsing happen before the host's lock is taken; every driver change of one load is made
// under one hold of the lock, so the audio thread never renders a half-loaded song.

#include "core/base/Result.h"
#include "core/disc/DiscIdentity.h"
#include "core/sound/SoundFiles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FSoundDriver;
class FSoundDriverHost;
struct FResidentSoundBanks;
struct FSoundBankSlot;
struct FSoundPlayer;

// Where a release keeps its field song table: the file of directory 1 (LZSS-packed), the byte offset of
// the table in the unpacked file, and its number of entries.
struct FFieldSongTableEntry
{
    std::uint8_t Release = 0; // EDiscIdentity after BaseDiscIdentity
    std::uint32_t File = 0;
    std::uint64_t Offset = 0;
    std::uint64_t Entries = 0;
};

struct FFieldSongTableCatalogue
{
    std::vector<FFieldSongTableEntry> Rows;
};

// The USA discs' rows: file 14 (the Field program), offset 0x3E4DC, 73 songs.
const FFieldSongTableCatalogue& BuiltInFieldSongTableCatalogue();

// One song's entry: its bank (directory 28 file 2 × bank + 19; 0xFF brings none) and its common-bank rule.
struct FFieldSong
{
    std::uint8_t Bank = 0xFF;
    std::uint8_t CommonRule = 2; // 0 needs the common bank, 1 needs its room, others leave it

    friend bool operator==(const FFieldSong&, const FFieldSong&) = default;
};
inline constexpr std::uint8_t FieldSongNoBank = 0xFF;
inline constexpr std::int32_t FieldSongNone = 255;
inline constexpr std::int32_t FieldSongDirectory = 28;
inline constexpr std::int32_t FieldCommonBankFile = 3;

// The song table of the release (last matching row): "no song table is known for this release", "the
// disc lacks the Field program", "the Field program is too short to hold its song table", or the read's
// and the unpacker's errors.
TResult<std::vector<FFieldSong>> ReadFieldSongTable(const FIso9660& disc, const FDiscFileIndex& index,
                                                    EDiscIdentity release,
                                                    const FFieldSongTableCatalogue& catalogue);

// A song of directory D file N with the player's music replacement attached: "the disc lacks file N of
// directory D", the read's and the parser's errors, the replacement's read or WAVE error.
TResult<FSoundSong> ReadFieldSongFile(const FIso9660& disc, const FDiscFileIndex& index,
                                      std::int32_t directory, std::int64_t file);

class FFieldSongPlayer
{
  public:
    // The host, the banks, the disc and the index must outlive the player.
    FFieldSongPlayer(FSoundDriverHost& host, FResidentSoundBanks& banks, const FIso9660& disc,
                     const FDiscFileIndex& index, std::vector<FFieldSong> table);
    ~FFieldSongPlayer();
    FFieldSongPlayer(const FFieldSongPlayer&) = delete;
    FFieldSongPlayer& operator=(const FFieldSongPlayer&) = delete;

    // Lock held: stops the loaded song (kept when switching), unloads its bank; nothing loaded after it.
    void StopCurrent(FSoundDriver& driver);
    // Lock held: the kept song leaves the driver.
    void DropKeptSong(FSoundDriver& driver);

    // Loads song N (stopping what plays): false for 255; "the field has no song N" outside the table.
    TResult<bool> LoadSong(std::int32_t song);
    bool SelectSong(std::int32_t song);
    TResult<bool> PlaySong(std::int32_t song);
    // Keeps the loaded song aside and loads N; false when N is the loaded song.
    TResult<bool> SwitchSong(std::int32_t song);
    void PrepareSong(std::int32_t song);
    // Coming back from something that played its own music: a kept song comes back on the next load.
    void ResumeSong(std::uint8_t flag);
    TResult<bool> RunPending();
    // The music export's load: song N now, with or without a silent start.
    TResult<bool> LoadSongNow(std::int32_t song, std::uint8_t silentStart);
    // Loads the common bank again when a song had taken its room; false when it is present.
    TResult<bool> ReloadBanks();
    void SetSongNumber(std::int32_t song) noexcept { CurrentSong = song; }
    void Stop();

    // The function that gives up the world map's instruments before a song's bank loads; it is called
    // with the lock held.
    void SetBankReleaseCallback(std::function<void(FSoundDriver&)> callback)
    {
        BankRelease = std::move(callback);
    }
    void SetSilentStartSwitch(std::uint8_t value) noexcept { SilentStartSwitch = value; }
    // The next load's silent start (flag 1), unless the switch is on and N is the song already chosen
    // and not waiting to load, whose start stays as it was asked.
    void SetSilentStart(std::int32_t song, std::uint8_t flag) noexcept;

    std::size_t SongCount() const noexcept { return Table.size(); }
    const std::vector<FFieldSong>& SongTable() const noexcept { return Table; }

    // The state as the music link and the export read it; Playing and Kept are read under the lock.
    std::uint8_t SilentStartSwitch = 1;
    std::int32_t CurrentSong = FieldSongNone;
    std::int32_t LoadedSong = -1;
    bool Pending = false;
    bool Loaded = false;
    bool SilentStart = false;
    bool CommonBankAbsent = false;
    bool Switch = false;
    FSoundPlayer* Playing = nullptr;
    FSoundPlayer* Kept = nullptr;

  private:
    bool IsTableSong(std::int32_t song) const noexcept;

    FSoundDriverHost& Host;
    FResidentSoundBanks& Banks;
    const FIso9660& Disc;
    const FDiscFileIndex& Index;
    std::vector<FFieldSong> Table;
    std::function<void(FSoundDriver&)> BankRelease;
    std::shared_ptr<FSoundSong> SongRecord;
    std::shared_ptr<FSoundSong> KeptRecord;
    FSoundBankSlot* SongBank = nullptr;
};

// The field program's view of its music: 13 operations over the song player.
class IFieldMusic
{
  public:
    virtual ~IFieldMusic() = default;
    virtual void SetSilentStart(std::int32_t song, std::uint8_t flag) = 0;
    virtual void PrepareSong(std::int32_t song) = 0;
    virtual bool IsSongPending() = 0;
    virtual bool SelectSong(std::int32_t song) = 0;
    virtual void ResumeSong(std::uint8_t flag) = 0;
    virtual FOptionalError RunPending() = 0;
    virtual std::int32_t CurrentSong() = 0;
    virtual bool IsSongLoaded() = 0;
    virtual void FadeSongVolume(std::int32_t volume, std::int32_t ticks) = 0;
    virtual void FadeSongPitch(std::int32_t value, std::int32_t ticks) = 0;
    virtual void SetSongRate(std::int32_t rate, std::int32_t ticks) = 0;
    virtual void FadeSongPan(std::int32_t value, std::int32_t ticks) = 0;
    virtual void SetSongMutes(std::uint32_t mask) = 0;
};

class FFieldMusicLink final : public IFieldMusic
{
  public:
    FFieldMusicLink(FFieldSongPlayer& player, FSoundDriverHost& host) : Player(player), Host(host) {}

    void SetSilentStart(std::int32_t song, std::uint8_t flag) override { Player.SetSilentStart(song, flag); }
    void PrepareSong(std::int32_t song) override { Player.PrepareSong(song); }
    bool IsSongPending() override { return Player.Pending; }
    bool SelectSong(std::int32_t song) override { return Player.SelectSong(song); }
    void ResumeSong(std::uint8_t flag) override { Player.ResumeSong(flag); }
    FOptionalError RunPending() override;
    std::int32_t CurrentSong() override { return Player.CurrentSong; }
    bool IsSongLoaded() override { return Player.Loaded; }
    void FadeSongVolume(std::int32_t volume, std::int32_t ticks) override;
    void FadeSongPitch(std::int32_t value, std::int32_t ticks) override;
    void SetSongRate(std::int32_t rate, std::int32_t ticks) override;
    void FadeSongPan(std::int32_t value, std::int32_t ticks) override;
    void SetSongMutes(std::uint32_t mask) override;

  private:
    template <class TCall> void WithPlayingSong(TCall&& call);

    FFieldSongPlayer& Player;
    FSoundDriverHost& Host;
};

} // namespace Varnoth
