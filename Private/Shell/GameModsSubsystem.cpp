#include "Private/Shell/GameModsSubsystem.h"

#include "core/kernel/ConsoleContext.h"
#include "core/settings/GameSettings.h"

namespace Varnoth
{

FGildedLedgerSettings GetGildedLedgerSettings(const FGameSettings&)
{
    return {};
}
FTranslationSettings GetTranslationSettings(const FGameSettings&)
{
    return {};
}
TResult<FMovieSubtitleTrack> FGildedLedgerSubtitleSet::Load(const FMovieSubtitleEntry& entry) const
{
    return LoadGildedLedgerMovieSubtitles(Subtitles, entry);
}
UGameModsSubsystem::UGameModsSubsystem(FGildedLedgerDigests digests, FMovieTableCatalogue movieTables)
    : Digests(std::move(digests)), MovieTables(std::move(movieTables))
{
}
void UGameModsSubsystem::Initialize(Platform::FSubsystemCollectionBase&) {}
void UGameModsSubsystem::ApplyModFiles() {}
FModState UGameModsSubsystem::GetModState() const
{
    return {};
}
const IFanSubtitleSet* UGameModsSubsystem::GetFanSubtitleSet(int) const
{
    return nullptr;
}
void UGameModsSubsystem::HandFanSubtitlesTo(FConsoleContext&) const {}
void UGameModsSubsystem::LogGildedLedger() const {}
UGameModsSubsystem* GetGameModsSubsystem(const Platform::UGameInstance* instance)
{
    return instance ? instance->GetSubsystem<UGameModsSubsystem>() : nullptr;
}

} // namespace Varnoth
