/*
 * Settles the games folder, scans it for disc images and holds the result for the rest of the
 * shell. Initialize resolves the folder from Source, which comes from the constructor or from the
 * running program, and scans into Found. Rescan and the report methods reuse that folder, so they
 * expect Initialize to have run.
 */
#include "Private/Shell/GameDiscsSubsystem.h"

#include "core/assets/AssetFolders.h"
#include "core/assets/DiscReport.h"
#include "core/base/Log.h"
#include "core/base/Result.h"
#include "platform/Gpu/CommandLine.h"
#include "platform/PlatformFolders.h"

#include <utility>

namespace Varnoth
{

FGameFolderSource GetProgramFolderSource()
{
    FGameFolderSource source;
    // The list may be empty, and begin() + 1 would then lie past its end, so the copy is made only
    // when there is an entry to skip.
    const std::vector<std::string>& commandLine = Gpu::GetCommandLine();
    // The first entry is the program's own name, never an option.
    if (!commandLine.empty())
        source.Arguments.assign(commandLine.begin() + 1, commandLine.end());
    source.BaseFolder = Platform::ProgramFolder();
    source.RootFolder = source.BaseFolder;
    return source;
}

UGameDiscsSubsystem::UGameDiscsSubsystem(FGameFolderSource source)
    : Source(std::move(source)), HasSource(true)
{
}

void UGameDiscsSubsystem::Initialize(Platform::FSubsystemCollectionBase&)
{
    // The flag, not the content, tells a caller's source from an unset one, so a source with empty
    // fields is respected too.
    if (!HasSource)
    {
        Source = GetProgramFolderSource();
        HasSource = true;
    }
    TResult<std::filesystem::path> folder =
        Varnoth::GetGamesFolder(Source.Arguments, Source.BaseFolder, Source.RootFolder);
    if (folder)
        GamesFolder = std::move(*folder);
    else
    {
        // Scanning the empty path finds nothing; the report then tells the player where the images go.
        LogError(JoinText("Games folder: ", folder.Error().What()));
        GamesFolder.clear();
    }
    // Found is replaced whole only here; Rescan updates it in place, because others hold plain
    // pointers to its discs.
    Found = ScanGamesFolder(GamesFolder, Source.Catalogues);
    LogFoundDiscs(Found, GamesFolder);
}

bool UGameDiscsSubsystem::Rescan()
{
    return RescanGamesFolder(Found, GamesFolder, Source.Catalogues);
}

void UGameDiscsSubsystem::LogDiscNotes() const
{
    Varnoth::LogDiscNotes(Found);
}

std::string UGameDiscsSubsystem::BuildReport() const
{
    return BuildDiscReport(Found, GamesFolder);
}

std::string UGameDiscsSubsystem::BuildReportList() const
{
    return BuildDiscReportList(Found, GamesFolder);
}

UGameDiscsSubsystem* GetGameDiscsSubsystem(const Platform::UGameInstance* instance)
{
    return instance ? instance->GetSubsystem<UGameDiscsSubsystem>() : nullptr;
}

UGameDiscsSubsystem* DependOnGameDiscsSubsystem(Platform::FSubsystemCollectionBase& collection)
{
    return collection.InitializeDependency<UGameDiscsSubsystem>();
}

} // namespace Varnoth
