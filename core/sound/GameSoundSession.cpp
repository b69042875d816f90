#include "core/sound/GameSoundSession.h"

#include "core/disc/BootExecutable.h"
#include "core/disc/Iso9660.h"

namespace Varnoth
{

TResult<std::unique_ptr<FGameSoundSession>> FGameSoundSession::Start(const FIso9660& disc,
                                                                     const FSoundSessionOptions& options)
{
    const FDiscIdentityCatalogue& identities =
        options.Identities ? *options.Identities : BuiltInDiscIdentityCatalogue();
    const FFileIndexCatalogue& layouts =
        options.FileIndexLayouts ? *options.FileIndexLayouts : BuiltInFileIndexCatalogue();

    TResult<FDiscRelease> release = IdentifyDisc(disc, identities);
    if (!release)
        return release.Error();
    if (!IsPlayableIdentity(release->Identity))
        return FError("playing requires a USA or supported undub disc");
    TResult<FBootExecutable> executable = ReadBootExecutable(disc);
    if (!executable)
        return executable.Error();
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable, layouts);
    if (!index)
        return index.Error();
    TResult<FSoundDriverTables> tables = ReadSoundDriverTables(*executable);
    if (!tables)
        return tables.Error();
    TResult<std::vector<FFieldSong>> songTable = ReadFieldSongTable(
        disc, *index, BaseDiscIdentity(release->Identity),
        options.FieldSongTables ? *options.FieldSongTables : BuiltInFieldSongTableCatalogue());
    if (!songTable)
        return songTable.Error();

    std::unique_ptr<FGameSoundSession> session(new FGameSoundSession());
    session->Index = std::make_unique<FDiscFileIndex>(std::move(*index));
    // Both switches on until the settings are applied.
    session->HostShare = FSoundDriverHost::Create(*tables, FSoundFixSwitches{1, 1});
    TResult<std::unique_ptr<FResidentSoundBanks>> resident =
        LoadResidentSoundBanks(*session->HostShare, disc, *session->Index, options.LoadEffectSet);
    if (!resident)
        return resident.Error(); // the partly built session and its host go with it
    session->Resident = std::move(*resident);
    session->SongPlayer = std::make_unique<FFieldSongPlayer>(*session->HostShare, *session->Resident, disc,
                                                             *session->Index, std::move(*songTable));
    session->MusicLink = std::make_unique<FFieldMusicLink>(*session->SongPlayer, *session->HostShare);
    session->SoundLink =
        std::make_unique<FFieldSoundLink>(*session->HostShare, *session->Resident, disc, *session->Index);
    session->WorldMap = std::make_unique<FWorldMapSound>(*session->HostShare, *session->SongPlayer, disc,
                                                         *session->Index, options.LoadEffectSet);
    // A field song's bank may take the room of the world map's instruments.
    session->SongPlayer->SetBankReleaseCallback([worldMap = session->WorldMap.get()](FSoundDriver& driver)
                                                { worldMap->ReleaseInstruments(driver); });
    if (options.BuildSoundObjects)
        if (FOptionalError error = options.BuildSoundObjects(*session, disc))
            return *error; // the partly built session and its host go with it
    return session;
}

FGameSoundSession::~FGameSoundSession()
{
    // The sound objects are torn down here first while the host still lives; the banks they loaded end
    // with the driver, when the last share of the host goes.
    SoundLink.reset();
    MusicLink.reset();
    SongPlayer.reset(); // stops its songs under the lock
    // The resident effect set leaves the driver's registry before its bytes go, unless another set of the
    // same id took its place.
    if (HostShare && Resident)
    {
        FSoundDriverLock lock = HostShare->Lock();
        if (lock.Driver().FindSequence(Resident->EffectSet.SetId) == &Resident->EffectSet)
            lock.Driver().RemoveSequence(Resident->EffectSet);
    }
    WorldMap.reset();
    Resident.reset();
    Index.reset();
    HostShare.reset();
}

std::int32_t FGameSoundSession::OutputModeOf(std::uint8_t outputKind) noexcept
{
    return outputKind == 1 ? 2 : outputKind == 2 ? 0 : 1;
}

void FGameSoundSession::ApplySettings(const FSoundSessionSettings& settings)
{
    SongPlayer->SetSilentStartSwitch(settings.SilentStartOnlyForItsSong);
    HostShare->SetVolumes(settings.MasterVolume, settings.MusicVolume, settings.EffectsVolume,
                          settings.VoicesVolume, settings.MoviesVolume);
    FSoundDriverLock lock = HostShare->Lock();
    FSoundDriver& driver = lock.Driver();
    driver.SetFixSwitches(settings.Fix);
    const std::int32_t wanted = OutputModeOf(settings.OutputKind);
    if (wanted != driver.GetOutputMode())
        driver.SetOutputMode(wanted);
}

} // namespace Varnoth
