#pragma once

// The sound system of one running game, built from the opened disc: the sound host (the driver and the
// processor behind one mutex) and, around it, the session's own copy of the game's file index, the
// resident banks with the resident effect set, the field song player with the field's music link, the
// field's sound link and the world-map sound. Further sound objects join through
// `FSoundSessionOptions::BuildSoundObjects`.

#include "core/base/Result.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscIdentity.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/sound/FieldSoundLink.h"
#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundDriverHost.h"
#include "core/sound/WorldMapSound.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Varnoth
{

class FIso9660;
class FGameSoundSession;

// The settings the session applies ("sound.output", the five "sound." volumes and three "fix." switches).
struct FSoundSessionSettings
{
    std::uint8_t OutputKind = 0; // 0 "stereo", 1 "wide_stereo", 2 "mono"; others are stereo
    std::int32_t MasterVolume = 100;
    std::int32_t MusicVolume = 100;
    std::int32_t EffectsVolume = 100;
    std::int32_t VoicesVolume = 100;
    std::int32_t MoviesVolume = 100;
    FSoundFixSwitches Fix{1, 1};
    std::uint8_t SilentStartOnlyForItsSong = 1; // for the field song player
};

struct FSoundSessionOptions
{
    // Data only real discs hold: the release digests and the executable layouts. The built-in defaults
    // recognise no disc.
    const FDiscIdentityCatalogue* Identities = nullptr;
    const FFileIndexCatalogue* FileIndexLayouts = nullptr;
    // Where each release keeps its field song table; the built-in rows are the USA discs'.
    const FFieldSongTableCatalogue* FieldSongTables = nullptr;
    // The game kernel's reader of effect sets, for the resident one; a session without it fails to start.
    FEffectSetLoader LoadEffectSet;
    // Builds the session's sound objects once the host exists; an error fails the start as a whole.
    std::function<FOptionalError(FGameSoundSession& session, const FIso9660& disc)> BuildSoundObjects;
};

class FGameSoundSession
{
  public:
    // Builds the whole sound system, or returns the error text of the first step that failed; nothing of
    // a failed session survives. The disc is not copied and must outlive the session.
    static TResult<std::unique_ptr<FGameSoundSession>> Start(const FIso9660& disc,
                                                             const FSoundSessionOptions& options = {});
    ~FGameSoundSession();
    FGameSoundSession(const FGameSoundSession&) = delete;
    FGameSoundSession& operator=(const FGameSoundSession&) = delete;

    // Applies the sound settings: the volumes, the driver's two switches, and the output mode, which is
    // set only when it changes.
    void ApplySettings(const FSoundSessionSettings& settings);

    const std::shared_ptr<FSoundDriverHost>& Host() const noexcept { return HostShare; }
    const FDiscFileIndex& FileIndex() const noexcept { return *Index; }
    FResidentSoundBanks& ResidentBanks() const noexcept { return *Resident; }
    FFieldSoundLink& FieldSoundLink() const noexcept { return *SoundLink; }
    FFieldSongPlayer& FieldSongPlayer() const noexcept { return *SongPlayer; }
    IFieldMusic& FieldMusic() const noexcept { return *MusicLink; }
    FWorldMapSound& WorldMapSound() const noexcept { return *WorldMap; }

    // The output mode a setting asks for: 2 for "wide_stereo", 0 for "mono", 1 otherwise.
    static std::int32_t OutputModeOf(std::uint8_t outputKind) noexcept;

  private:
    FGameSoundSession() = default;

    std::shared_ptr<FSoundDriverHost> HostShare;
    std::unique_ptr<FDiscFileIndex> Index;
    std::unique_ptr<FResidentSoundBanks> Resident;
    std::unique_ptr<FFieldSongPlayer> SongPlayer;
    std::unique_ptr<FFieldMusicLink> MusicLink;
    std::unique_ptr<FFieldSoundLink> SoundLink;
    std::unique_ptr<FWorldMapSound> WorldMap;
};

} // namespace Varnoth
