/*
 * Finds the fan patches, settles which of them is used and puts its files into the found discs.
 * Initialize clears the old state, finds the patches, takes and adjusts both settings arrays, logs
 * the outcome, builds the subtitle sets and ends in ApplyModFiles. The other methods work from
 * those adjusted arrays, where element 0 is each mod's on switch; after Initialize at most one of
 * the two switches is nonzero.
 */
#include "Private/Shell/GameModsSubsystem.h"

#include "Private/Shell/GameDiscsSubsystem.h"
#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "core/assets/AssetFolders.h"
#include "core/assets/FolderListing.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/base/Result.h"
#include "core/kernel/ConsoleContext.h"
#include "core/settings/GameSettings.h"

#include <string>
#include <string_view>
#include <utility>

namespace Varnoth
{

namespace
{

std::string_view YesNo(bool value)
{
    return value ? "yes" : "no";
}

std::string_view InUse(bool value)
{
    return value ? "in use" : "not in use";
}

} // namespace

// The order matters, because the code below reads the array by index: 0 is the on switch, 1 the
// script, 8 the party, 9 the enemies and 10 the arena mode.
FGildedLedgerSettings GetGildedLedgerSettings(const FGameSettings& settings)
{
    return {settings.GildedLedger,
            settings.GildedLedgerScript,
            settings.GildedLedgerPortraits,
            settings.GildedLedgerVextaPortrait,
            settings.GildedLedgerIlvenaCafe,
            settings.GildedLedgerMusic,
            settings.GildedLedgerStoryMode,
            settings.GildedLedgerTitleScreen,
            settings.GildedLedgerRebalancedParty,
            settings.GildedLedgerRebalancedEnemies,
            settings.GildedLedgerArena};
}

// Element 0 is the on switch and element 3 the movies, so the {0, 0, 0, 1} used without a
// translation means off, with the movies flag left set.
FTranslationSettings GetTranslationSettings(const FGameSettings& settings)
{
    return {settings.Italian, settings.ItalianJapaneseVoices, settings.ItalianJapaneseCommands,
            settings.ItalianMovies};
}

TResult<FMovieSubtitleTrack> FGildedLedgerSubtitleSet::Load(const FMovieSubtitleEntry& entry) const
{
    return LoadGildedLedgerMovieSubtitles(Subtitles, entry);
}

UGameModsSubsystem::UGameModsSubsystem(FGildedLedgerDigests digests, FMovieTableCatalogue movieTables)
    : Digests(std::move(digests)), MovieTables(std::move(movieTables))
{
}

void UGameModsSubsystem::Initialize(Platform::FSubsystemCollectionBase& collection)
{
    // A second start finds everything anew; the subtitle sets refer into the build, so they go first.
    for (std::optional<FGildedLedgerSubtitleSet>& set : SubtitleSets)
        set.reset();
    GildedLedger.reset();
    Translation.reset();
    ModsFolder.clear();

    Discs = DependOnGameDiscsSubsystem(collection);
    const UPlayerSettingsSubsystem* settings = DependOnPlayerSettingsSubsystem(collection);
    if (Discs && !Discs->GetGamesFolder().empty())
    {
        // Without a games folder (the discs subsystem has said why) there is no Mods folder beside it.
        const FGameFolderSource& source = Discs->GetFolderSource();
        // When the folders cannot be settled, ModsFolder stays empty, the search below is skipped
        // and both patches count as not found.
        if (TResult<FAssetFolders> folders =
                GetAssetFolders(source.Arguments, source.BaseFolder, source.RootFolder))
            ModsFolder = std::move(folders->Mods);
    }
    if (!ModsFolder.empty())
    {
        FModPatches patches = FindModPatches(ModsFolder, Digests, MovieTables);
        GildedLedger = std::move(patches.GildedLedger);
        Translation = std::move(patches.Translation);
    }

    // Without a settings subsystem the defaults of FGameSettings decide.
    const FGameSettings current = settings ? settings->GetSettings() : FGameSettings{};
    GildedLedgerSettings = Varnoth::GetGildedLedgerSettings(current);
    if (Translation)
    {
        TranslationSettings = Varnoth::GetTranslationSettings(current);
        // Either slot is enough for a yes: with only MoviePatchSlot(2, false) set, the line says
        // yes for English sound and no for Japanese sound.
        const auto& movies = Translation->MoviePatchPaths;
        const bool english = movies[MoviePatchSlot(1, false)] || movies[MoviePatchSlot(2, false)];
        const bool japanese = movies[MoviePatchSlot(1, true)] || movies[MoviePatchSlot(2, true)];
        const bool italian = TranslationSettings[0] != 0;
        LogInfo(JoinText("The Italian translation's patch found: ", FileNameUtf8(Translation->XptPath),
                         " (movie patches: English sound ", YesNo(english), ", Japanese sound ",
                         YesNo(japanese), "): ", InUse(italian)));
        if (italian)
        {
            // The two patches change the same files: the translation wins.
            if (GildedLedgerSettings[0] != 0)
                LogInfo("Gilded Ledger Build is not used with the Italian translation");
            // Only the on switch is cleared; the other elements keep the player's choices, which
            // the warnings in LogGildedLedger still look at.
            GildedLedgerSettings[0] = 0;
        }
    }
    else
        TranslationSettings = {0, 0, 0, 1};

    // Comes after the translation's turn, so the log shows the final state of the switch. Without
    // a build the switch is cleared, so a setting left on cannot make a later test of element 0
    // true.
    if (GildedLedger)
    {
        LogGildedLedger();
        // Each set keeps a reference into the build held in GildedLedger, so the build must not be
        // replaced or reset while a set exists. That reference also rules out assigning a set,
        // hence emplace.
        for (std::size_t disc = 0; disc < SubtitleSets.size(); ++disc)
            if (GildedLedger->DiscSubtitles[disc])
                SubtitleSets[disc].emplace(*GildedLedger->DiscSubtitles[disc]);
    }
    else
        GildedLedgerSettings[0] = 0;

    // Last, because it reads the patches and both adjusted arrays.
    ApplyModFiles();
}

// Call it only while GildedLedger has a value, since it is dereferenced unchecked, and only after
// the on switch has been adjusted.
void UGameModsSubsystem::LogGildedLedger() const
{
    const FGildedLedgerBuild& build = *GildedLedger;
    const std::string& version = build.VersionText;
    LogInfo(JoinText("Gilded Ledger Build ", version, " found in ", PathToText(ModsFolder), ": ",
                     InUse(GildedLedgerSettings[0] != 0)));

    // What the build would change but cannot, as the settings ask for it (whether or not it is on).
    if (!build.DiscSubtitles[0] && !build.DiscSubtitles[1])
        LogWarning(JoinText("Gilded Ledger Build ", version, " gives no movie subtitles Varnoth can read"));
    if (!build.DialogueWindowsKnown)
        LogWarning(
            JoinText("Gilded Ledger Build ", version,
                     " changes the battle dialogue's windows in a way Varnoth doesn't know: the battles "
                     "keep the original dialogue"));
    // This warning and the next two need both a request in the settings and code that is not
    // known, so a player who left a part off reads nothing about it.
    if (GildedLedgerSettings[8] != 0 && !build.PartyKnown)
        LogWarning(
            JoinText("Gilded Ledger Build ", version,
                     " rebalances the party and items with code Varnoth doesn't know: the game keeps the "
                     "original party, items and rules"));
    if (GildedLedgerSettings[9] != 0 && !build.EnemiesKnown)
        LogWarning(
            JoinText("Gilded Ledger Build ", version,
                     " rebalances the enemies with code Varnoth doesn't know: the game keeps the original "
                     "enemies"));
    // The question is put for the chosen arena mode and the script switch (element 1), so the
    // warning concerns this choice and not the build as a whole.
    if (GildedLedgerSettings[10] != 0 &&
        !GildedLedgerArenaKnown(build, GildedLedgerSettings[10], GildedLedgerSettings[1] != 0))
        LogWarning(
            JoinText("Gilded Ledger Build ", version,
                     " rebalances the Battling arena with code Varnoth doesn't know: the arena keeps its "
                     "original gears and rules"));

    if (GildedLedgerPartyInUse(build, GildedLedgerSettings))
        LogInfo("Gilded Ledger Build's rebalanced party and items in use, with its rules");
    // Mode 0 means the arena is not in use; 2 is logged as Expert and any other value as Basic.
    if (const std::uint8_t mode = GildedLedgerArenaMode(build, GildedLedgerSettings); mode != 0)
        LogInfo(JoinText("Gilded Ledger Build's arena (", mode == 2 ? "Expert" : "Basic",
                         " mode) in use, with its rules"));
}

void UGameModsSubsystem::ApplyModFiles()
{
    // Discs is null until Initialize has run, and a call before that does nothing.
    if (!Discs)
        return;
    // Both patches are passed even when absent or switched off, because the call also clears what
    // an earlier run set. The result holds a value only on failure.
    if (const FOptionalError error =
            ApplyModPatches(Discs->GetFoundDiscs(), GildedLedger, Translation, GildedLedgerSettings,
                            TranslationSettings, Discs->GetFolderSource().Catalogues))
        LogWarning(JoinText("The mods' files are not used: ", error->What()));
}

// The arrays are the adjusted ones: with the translation in use, element 0 of the build's settings
// is 0 even if the player had switched the build on.
FModState UGameModsSubsystem::GetModState() const
{
    FModState state;
    state.GildedLedgerFound = GildedLedger.has_value();
    if (GildedLedger)
        state.GildedLedgerVersion = GildedLedger->VersionText;
    state.GildedLedgerSettings = GildedLedgerSettings;
    state.TranslationFound = Translation.has_value();
    state.TranslationSettings = TranslationSettings;
    return state;
}

const IFanSubtitleSet* UGameModsSubsystem::GetFanSubtitleSet(int discNumber) const
{
    // Only 1 and 2 pass. The test must precede the cast below, where 0 would become -1 and wrap to
    // a huge index.
    if (discNumber < 1 || discNumber > static_cast<int>(SubtitleSets.size()))
        return nullptr;
    const std::optional<FGildedLedgerSubtitleSet>& set =
        SubtitleSets[static_cast<std::size_t>(discNumber - 1)];
    // The pointer leads into this subsystem's own array, so it holds until Initialize runs again
    // or the subsystem is destroyed.
    return set ? &*set : nullptr;
}

void UGameModsSubsystem::HandFanSubtitlesTo(FConsoleContext& context) const
{
    const IFanSubtitleSet* disc1 = GetFanSubtitleSet(1);
    const IFanSubtitleSet* disc2 = GetFanSubtitleSet(2);
    // The sets are handed over whether or not the build is on; only the last argument depends on
    // the switch. With the build off and both sets present, the context gets both sets and 0.
    const bool chosen = GildedLedgerSettings[0] != 0 && (disc1 || disc2);
    context.SetFanSubtitles(disc1, disc2, chosen ? 1 : 0);
}

UGameModsSubsystem* GetGameModsSubsystem(const Platform::UGameInstance* instance)
{
    return instance ? instance->GetSubsystem<UGameModsSubsystem>() : nullptr;
}

} // namespace Varnoth
