#pragma once

// The player's assets as the game instance holds them. Every found disc gets the external assets of its
// asset folder (attached to the disc, so that its reads consult them), and with them the font sheet, the
// text overrides and the music replacements of the Assets folder, shown to the game while the setting
// "assets.external" is on. The font, text and music are read when the setting is switched on (and at
// start when it is on), so edits made while it stays on wait for the next switch; switching it off keeps
// them but hides them. The asset jobs (the exports and dumps into the Assets folder) run here as well.

#include "core/assets/AssetFolders.h"
#include "core/assets/ExternalAssets.h"
#include "core/assets/MusicReplacements.h"
#include "platform/GameInstance.h"
#include "platform/MulticastDelegate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

namespace Varnoth
{

class UGameDiscsSubsystem;
class UPlayerSettingsSubsystem;

class UGameAssetsSubsystem final : public Platform::UGameInstanceSubsystem
{
  public:
    // Settles the folders from the discs subsystem's, opens the found discs' assets, applies the settings
    // and follows their changes.
    void Initialize(Platform::FSubsystemCollectionBase& collection) override;
    void Deinitialize() override;

    // Opens the external assets of every found disc that has none yet and attaches them to the disc; a
    // disc whose folder cannot be opened is reported and tried again at the next call. Then applies the
    // settings.
    void LoadDiscAssets();
    // Hands the current settings to every disc's assets; reads the music, the font sheet and the text
    // overrides again when "assets.external" has just been switched on.
    void ApplyAssetSettings();
    // Reads the font sheet, then the text overrides with that sheet's characters.
    void ReloadTextMods();

    // Identity byte to the disc's assets; only grows.
    const std::map<std::uint8_t, std::shared_ptr<FExternalAssets>>& GetDiscAssets() const noexcept
    {
        return DiscAssets;
    }
    const std::shared_ptr<const FMusicReplacementMap>& GetMusicReplacements() const noexcept
    {
        return MusicReplacements;
    }
    const std::shared_ptr<const FMessageOverrides>& GetTextOverrides() const noexcept
    {
        return TextOverrides;
    }
    const std::shared_ptr<const FMesFontSheet>& GetFontSheet() const noexcept { return FontSheet; }
    // "assets.external" as the settings were last applied.
    bool AreExternalAssetsApplied() const noexcept { return ExternalAssetsApplied; }
    // The last LoadDiscAssets reported a disc.
    bool DidAssetOpenFail() const noexcept { return AssetOpenFailed; }
    // The errors reported since the subsystem started.
    std::int32_t GetErrorCount() const noexcept { return ErrorCount; }
    // Empty paths until the subsystem initialises, or when the games folder could not be settled.
    const FAssetFolders& GetAssetFolders() const noexcept { return Folders; }

  private:
    // The error report of the asset work: counted and logged.
    void ReportError(std::string_view message);

    UGameDiscsSubsystem* Discs = nullptr;
    UPlayerSettingsSubsystem* Settings = nullptr;
    Platform::FDelegateHandle SettingsSubscription;
    FAssetFolders Folders;

    std::map<std::uint8_t, std::shared_ptr<FExternalAssets>> DiscAssets;
    std::shared_ptr<const FMusicReplacementMap> MusicReplacements;
    bool ExternalAssetsApplied = false;
    std::shared_ptr<const FMessageOverrides> TextOverrides;
    std::shared_ptr<const FMesFontSheet> FontSheet;
    bool AssetOpenFailed = false;
    std::int32_t ErrorCount = 0;
};

// The instance's assets subsystem, or null when it has none (or there is no instance).
UGameAssetsSubsystem* GetGameAssetsSubsystem(const Platform::UGameInstance* instance);

} // namespace Varnoth
