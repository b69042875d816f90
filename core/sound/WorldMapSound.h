#pragma once

// The world map's sound. The world map names a scene group, a base file number in directory 36; from it
// come the group's instrument bank (base + 4), its effect set (base + 6) and up to three songs (base + 5,
// + 7, + 8). The object keeps the files it read until another group is named, loads and registers them on
// request, plays the world map's songs and effects, and can keep one song aside while another plays. The
// driver's players and the registered set hold shares of their data, so a change of group never frees
// what the driver still plays. It keeps the first error it meets until the world map's host takes it.

#include "core/base/Result.h"
#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundFiles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FFieldSongPlayer;
class FSoundDriver;
class FSoundDriverHost;
struct FSoundBankSlot;
struct FSoundPlayer;

inline constexpr std::int32_t WorldMapSoundDirectory = 36;

// The world-map program's view of its sound.
class IWorldMapSound
{
  public:
    virtual ~IWorldMapSound() = default;
    virtual void SetSceneGroup(std::int32_t baseFile) = 0;
    virtual void StopFieldSong() = 0;
    virtual void LoadInstruments() = 0;
    virtual void LoadEffectSet() = 0;
    virtual void UnloadEffectSet() = 0;
    virtual void LoadSong(std::uint8_t slot) = 0;
    virtual void PlaySong(std::int32_t volume, std::int32_t ticks) = 0;
    virtual void ResumeSong(std::int32_t volume, std::int32_t ticks) = 0;
    virtual void FadeSongVolume(std::int32_t volume, std::int32_t ticks) = 0;
    virtual void ReleaseSong() = 0;
    virtual void StopSongs() = 0;
    virtual void KeepSong() = 0;
    virtual void RestoreSong() = 0;
    virtual void PlayEffect(std::int32_t effect) = 0;
    virtual void PlayEffectOnPair12(std::int32_t effect) = 0;
    virtual void StopEffectChannels() = 0;
    virtual void SetEffectVolume(std::int32_t effect, std::int32_t volume) = 0;
    virtual void FadeEffectVolume(std::int32_t effect, std::int32_t volume, std::int32_t ticks) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

class FWorldMapSound final : public IWorldMapSound
{
  public:
    // The host, the song player, the disc and the index must outlive the object; the effect-set reader is
    // the game kernel's.
    FWorldMapSound(FSoundDriverHost& host, FFieldSongPlayer& songs, const FIso9660& disc,
                   const FDiscFileIndex& index, FEffectSetLoader loadEffectSet);
    ~FWorldMapSound() override;
    FWorldMapSound(const FWorldMapSound&) = delete;
    FWorldMapSound& operator=(const FWorldMapSound&) = delete;

    void SetSceneGroup(std::int32_t baseFile) override;
    void StopFieldSong() override;
    void LoadInstruments() override;
    void LoadEffectSet() override;
    void UnloadEffectSet() override;
    // Slots 0, 1 and 2 (files base + 5, + 7, + 8); any larger slot is slot 0, whose file the rule names.
    void LoadSong(std::uint8_t slot) override;
    void PlaySong(std::int32_t volume, std::int32_t ticks) override;
    void ResumeSong(std::int32_t volume, std::int32_t ticks) override;
    void FadeSongVolume(std::int32_t volume, std::int32_t ticks) override;
    void ReleaseSong() override;
    void StopSongs() override;
    void KeepSong() override;
    void RestoreSong() override;
    void PlayEffect(std::int32_t effect) override;
    void PlayEffectOnPair12(std::int32_t effect) override;
    void StopEffectChannels() override;
    void SetEffectVolume(std::int32_t effect, std::int32_t volume) override;
    void FadeEffectVolume(std::int32_t effect, std::int32_t volume, std::int32_t ticks) override;
    void Pause() override;
    void Resume() override;

    // The pending error, handed over and cleared.
    std::optional<FError> TakeError();
    // Lock held (the field song player's bank-release callback): gives up the group's instruments.
    void ReleaseInstruments(FSoundDriver& driver);

    std::int32_t SceneGroup() const noexcept { return Group; }
    FSoundPlayer* CurrentSong() const noexcept { return Current.Player; }
    FSoundPlayer* KeptSong() const noexcept { return Kept.Player; }
    const FSoundBankSlot* BankHandle() const noexcept { return Bank; }
    bool HasEffectSet() const noexcept { return Registered != nullptr; }

  private:
    // A song bound to the driver with a share of its data.
    struct FSongPlace
    {
        FSoundPlayer* Player = nullptr;
        std::shared_ptr<FSoundSong> Data;
    };

    void SetError(FError error);
    bool NeedsGroup();
    // The group's file at this offset from its base, in 64 bits: a base near the 32-bit limit names a file
    // past it, which the disc lacks, instead of a wrapped number.
    std::int64_t GroupFile(std::int32_t offset) const noexcept;
    void ReleaseSequence(FSongPlace& place);
    std::int32_t EffectId(std::int32_t effect) const noexcept;
    template <class TCall> void WithEffectSet(TCall&& call);
    template <class TCall> void WithCurrentSong(TCall&& call);

    FSoundDriverHost& Host;
    FFieldSongPlayer& Songs;
    const FIso9660& Disc;
    const FDiscFileIndex& Index;
    FEffectSetLoader ReadEffectSet;
    std::int32_t Group = -1;
    std::shared_ptr<FInstrumentBank> BankData;
    std::shared_ptr<FSoundSequence> EffectSetData;
    std::array<std::shared_ptr<FSoundSong>, 3> SongData;
    FSoundBankSlot* Bank = nullptr;
    std::shared_ptr<FSoundSequence> Registered;
    FSongPlace Current;
    FSongPlace Kept;
    std::optional<FError> PendingError;
};

} // namespace Varnoth
