#pragma once

// The mods as the game instance holds them. UGameModsSubsystem finds the two fan patches of the Mods
// folder once, when the instance starts, takes their settings ("mods." keys) from the player's settings
// then (later changes wait for the next start), logs what will be used, and puts the chosen patch's files
// into every found disc; the shell runs that again whenever discs are found anew. The fan build's movie
// subtitles are offered to the console context through IFanSubtitleSet.

#include "core/assets/GildedLedgerBuild.h"
#include "core/assets/ItalianTranslation.h"
#include "core/assets/ModState.h"
#include "core/assets/ModsFolder.h"
#include "core/disc/MovieSubtitles.h"
#include "core/kernel/ConsoleServices.h"
#include "platform/GameInstance.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace Varnoth
{

class FConsoleContext;
class UGameDiscsSubsystem;
struct FGameSettings;

// The eleven fan-build bytes and the four translation bytes of the settings, in the mods' order.
FGildedLedgerSettings GetGildedLedgerSettings(const FGameSettings& settings);
FTranslationSettings GetTranslationSettings(const FGameSettings& settings);

// One disc's subtitles of the fan build as the console context asks for them.
class FGildedLedgerSubtitleSet final : public IFanSubtitleSet
{
  public:
    explicit FGildedLedgerSubtitleSet(const FGildedLedgerSubtitles& subtitles) : Subtitles(subtitles) {}

    const FMovieSubtitles& Table() const override { return Subtitles.Entries; }
    TResult<FMovieSubtitleTrack> Load(const FMovieSubtitleEntry& entry) const override;

  private:
    const FGildedLedgerSubtitles& Subtitles;
};

class UGameModsSubsystem final : public Platform::UGameInstanceSubsystem
{
  public:
    // The built-in digests of the fan build and table of the movie subtitles.
    UGameModsSubsystem() = default;
    // Digests and tables of the caller's choosing.
    UGameModsSubsystem(FGildedLedgerDigests digests, FMovieTableCatalogue movieTables);
    // The subtitle sets refer into the build it holds.
    UGameModsSubsystem(const UGameModsSubsystem&) = delete;
    UGameModsSubsystem& operator=(const UGameModsSubsystem&) = delete;

    // After the discs and the player settings: finds the patches in the Mods folder, takes and adjusts
    // their settings, logs them and applies the files.
    void Initialize(Platform::FSubsystemCollectionBase& collection) override;

    // Puts the chosen patch's files into the found discs (clearing what an earlier run set); a failure is
    // logged as a warning.
    void ApplyModFiles();

    // The found flags, the build's version and both settings arrays as adjusted at start; no expansions.
    FModState GetModState() const;

    // The fan build's subtitles of disc 1 or 2 when the build was found and has them, else null.
    const IFanSubtitleSet* GetFanSubtitleSet(int discNumber) const;
    // Hands both discs' fan subtitles to the context, chosen automatically while the build is in use.
    void HandFanSubtitlesTo(FConsoleContext& context) const;

    const std::optional<FGildedLedgerBuild>& GetGildedLedger() const noexcept { return GildedLedger; }
    const std::optional<FItalianTranslation>& GetTranslation() const noexcept { return Translation; }
    const FGildedLedgerSettings& GetGildedLedgerSettings() const noexcept { return GildedLedgerSettings; }
    const FTranslationSettings& GetTranslationSettings() const noexcept { return TranslationSettings; }
    // Empty until the subsystem initialises, or when the games folder could not be settled.
    const std::filesystem::path& GetModsFolder() const noexcept { return ModsFolder; }

  private:
    // The start's log lines about the build (found, and each part it cannot run).
    void LogGildedLedger() const;

    FGildedLedgerDigests Digests = BuiltInGildedLedgerDigests();
    FMovieTableCatalogue MovieTables = BuiltInMovieTableCatalogue();
    UGameDiscsSubsystem* Discs = nullptr;
    std::filesystem::path ModsFolder;
    std::optional<FGildedLedgerBuild> GildedLedger;
    std::optional<FItalianTranslation> Translation;
    FGildedLedgerSettings GildedLedgerSettings{};
    FTranslationSettings TranslationSettings{0, 0, 0, 1};
    std::array<std::optional<FGildedLedgerSubtitleSet>, 2> SubtitleSets;
};

// The instance's mods subsystem, or null when it has none (or there is no instance).
UGameModsSubsystem* GetGameModsSubsystem(const Platform::UGameInstance* instance);

} // namespace Varnoth
