/*
 * Opens the external assets of the found discs and keeps what those assets show in step with the
 * player's settings. The start settles the folders, subscribes to setting changes and then runs
 * LoadDiscAssets, which ends in ApplyAssetSettings; a later change of settings enters at
 * ApplyAssetSettings directly. The music list, text overrides and font sheet are held once here
 * and handed to each disc's assets as shared pointers. Shutdown drops the subscription before it
 * waits for the background work.
 */
#include "Private/Shell/GameAssetsSubsystem.h"

#include "Private/Shell/GameDiscsSubsystem.h"
#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "core/assets/BackgroundWaits.h"
#include "core/assets/DiscAssetFolder.h"
#include "core/assets/TexturePacks.h"
#include "core/base/Log.h"
#include "core/base/Result.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscIdentity.h"

#include <string>
#include <utility>

namespace Varnoth
{

void UGameAssetsSubsystem::Initialize(Platform::FSubsystemCollectionBase& collection)
{
    // The discs must have been scanned before the code below reads their folder source and found
    // list, hence a dependency call and not a plain lookup.
    Discs = DependOnGameDiscsSubsystem(collection);
    Settings = DependOnPlayerSettingsSubsystem(collection);
    if (Discs && !Discs->GetGamesFolder().empty())
    {
        // The discs subsystem has logged why a games folder cannot be used; without one there are no
        // asset folders either.
        const FGameFolderSource& source = Discs->GetFolderSource();
        if (TResult<FAssetFolders> folders =
                Varnoth::GetAssetFolders(source.Arguments, source.BaseFolder, source.RootFolder))
            Folders = std::move(*folders);
    }
    // The callback captures this, so the handle is kept for Deinitialize to remove.
    if (Settings)
        SettingsSubscription = Settings->Changed.Add([this] { ApplyAssetSettings(); });
    LoadDiscAssets();
}

void UGameAssetsSubsystem::Deinitialize()
{
    // Unsubscribed before the waits, so that a setting changed meanwhile cannot configure the
    // texture packs again.
    if (Settings)
        Settings->Changed.Remove(SettingsSubscription);
    // No picture job or capture save may outlive the instance whose settings started it.
    WaitForPendingTasks(-1);
    WaitForTextureCaptures();
}

// The count is not reset by LoadDiscAssets, unlike AssetOpenFailed: one disc that fails in two
// calls counts twice.
void UGameAssetsSubsystem::ReportError(std::string_view message)
{
    // Running dumps are cancelled here once the asset jobs run in this subsystem.
    ++ErrorCount;
    LogError(JoinText("Disc assets: ", message));
}

void UGameAssetsSubsystem::LoadDiscAssets()
{
    bool failed = false;
    if (Discs)
    {
        FFoundDiscs& found = Discs->GetFoundDiscs();
        const FFileIndexCatalogue& catalogue = *Discs->GetFolderSource().Catalogues.FileIndex;
        for (const EDiscIdentity identity : found.ListIdentities())
        {
            // Only a disc that got through every step below has an entry, so a repeated call skips
            // the opened discs and takes up the failed ones.
            const auto key = static_cast<std::uint8_t>(identity);
            if (DiscAssets.contains(key))
                continue;
            FIso9660* disc = found.Find(identity);
            if (!disc)
                continue;
            // Tested per disc, so that each disc left without assets is named: two new discs and
            // no folder give two errors.
            if (Folders.Assets.empty())
            {
                ReportError(JoinText("no assets folder for ", GetIdentityName(identity)));
                failed = true;
                continue;
            }
            TResult<FBootExecutable> executable = ReadBootExecutable(*disc);
            if (!executable)
            {
                ReportError(executable.Error().What());
                failed = true;
                continue;
            }
            // The steps feed one another: the executable gives the index, and the index is needed
            // to open the assets.
            TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable, catalogue);
            if (!index)
            {
                ReportError(index.Error().What());
                failed = true;
                continue;
            }
            TResult<std::shared_ptr<FExternalAssets>> assets =
                OpenExternalAssets(Folders.Assets, std::string(GetIdentityName(identity)), *disc, *index);
            if (!assets)
            {
                ReportError(assets.Error().What());
                failed = true;
                continue;
            }
            // The disc gets its shared pointer before the map takes this one by move; the other
            // way round it would be handed a null pointer.
            disc->SetExternalAssets(*assets);
            DiscAssets.emplace(key, std::move(*assets));
        }
    }
    // Reached even when a disc failed or there are no discs; assets opened above still need the
    // current replacements and switch.
    AssetOpenFailed = failed;
    ApplyAssetSettings();
}

void UGameAssetsSubsystem::ApplyAssetSettings()
{
    const bool external = Settings && Settings->GetSettings().ExternalAssets != 0;
    // The texture packs follow the same switch, with the capture switch and the six pack switches; they
    // rescan only when one of them or the folder changed.
    const bool capture = Settings && Settings->GetSettings().CaptureTextures != 0;
    const std::uint8_t packMask =
        AssetPackMask(Settings ? Settings->GetSettings().AssetPacks : FAssetPackSwitches{});
    ConfigureTexturePacks(Folders.Textures, external, capture, packMask);
    // ExternalAssetsApplied still holds the previous value here. Off to on (false, then true)
    // reads the folders; on to on skips them, and so does a change to off.
    if (external && !ExternalAssetsApplied)
    {
        // No music folder gives an empty list, logged as 0 found, while a folder that cannot be
        // listed gives a null one.
        if (Folders.Music.empty())
            MusicReplacements = std::make_shared<const FMusicReplacementMap>();
        else if (TResult<std::shared_ptr<const FMusicReplacementMap>> list =
                     ListMusicReplacements(Folders.Music))
            MusicReplacements = std::move(*list);
        else
        {
            LogWarning(JoinText("Music replacements: ", list.Error().What()));
            MusicReplacements.reset();
        }
        if (MusicReplacements)
            LogInfo(JoinText("Music replacements found: ", MusicReplacements->size()));
        ReloadTextMods();
    }
    ExternalAssetsApplied = external;
    // Done on every call, so that a disc opened while the switch stays on gets the lists read
    // earlier. SetInUse comes last, when the contents are already handed over.
    for (const auto& [identity, assets] : DiscAssets)
    {
        assets->SetMusicReplacements(MusicReplacements);
        assets->SetMessageOverrides(TextOverrides);
        assets->SetFontSheet(FontSheet);
        assets->SetInUse(external);
    }
}

void UGameAssetsSubsystem::ReloadTextMods()
{
    // Without asset folders there is nothing to read (an empty path would name the working folder).
    FontSheet = Folders.Font.empty() ? nullptr : FindFontSheet(Folders.Font);
    // The sheet has to be settled first, since its raw pointer goes into this search; it is null
    // when no sheet was found.
    TextOverrides = Folders.Text.empty() ? nullptr : FindMessageOverrides(Folders.Text, FontSheet.get());
}

UGameAssetsSubsystem* GetGameAssetsSubsystem(const Platform::UGameInstance* instance)
{
    return instance ? instance->GetSubsystem<UGameAssetsSubsystem>() : nullptr;
}

} // namespace Varnoth
