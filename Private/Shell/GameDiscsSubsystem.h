#pragma once

// The player's disc images as the game instance holds them. UGameDiscsSubsystem scans the games folder
// when the instance starts and again whenever the shell asks, keeps every disc it has found open for as
// long as the instance lives (others hold plain pointers to them), and gives the text of the notice that
// is shown while no playable disc is present.

#include "core/disc/GamesFolderScan.h"
#include "platform/GameInstance.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{

// Where the player's folders come from: the program's arguments (without the program's own name), the
// folder a relative "-Games=" value is taken from, the root folder whose "Games" is the default, and the
// release tables the scan compares with.
struct FGameFolderSource
{
    std::vector<std::string> Arguments;
    std::filesystem::path BaseFolder;
    std::filesystem::path RootFolder;
    FDiscCatalogues Catalogues;
};

// The running program's own: its command line, and its folder as both the base and the root folder.
FGameFolderSource GetProgramFolderSource();

class UGameDiscsSubsystem final : public Platform::UGameInstanceSubsystem
{
  public:
    // The running program's folders (GetProgramFolderSource, settled when the subsystem initialises).
    UGameDiscsSubsystem() = default;
    // Folders of the caller's choosing.
    explicit UGameDiscsSubsystem(FGameFolderSource source);

    // Settles the games folder (an empty one, with the reason logged, when it cannot be used), scans it
    // and logs the count of discs found and every note.
    void Initialize(Platform::FSubsystemCollectionBase& collection) override;

    // Scans again: identities not found before are added, a disc already held stays as it is, and the
    // notes are replaced. Logs the count and the notes only when discs were added, and then answers true.
    bool Rescan();

    // One warning per note, whatever its plays flag.
    void LogDiscNotes() const;

    // The notice's text while no playable disc is present, and its list of found and unused images.
    std::string BuildReport() const;
    std::string BuildReportList() const;

    FFoundDiscs& GetFoundDiscs() noexcept { return Found; }
    const FFoundDiscs& GetFoundDiscs() const noexcept { return Found; }
    // Absolute and normalised; empty when the folder could not be settled.
    const std::filesystem::path& GetGamesFolder() const noexcept { return GamesFolder; }
    const FGameFolderSource& GetFolderSource() const noexcept { return Source; }

  private:
    FGameFolderSource Source;
    bool HasSource = false;
    std::filesystem::path GamesFolder;
    FFoundDiscs Found;
};

// The instance's discs subsystem, or null when it has none (or there is no instance).
UGameDiscsSubsystem* GetGameDiscsSubsystem(const Platform::UGameInstance* instance);

// For a subsystem's Initialize: the discs subsystem, initialised first.
UGameDiscsSubsystem* DependOnGameDiscsSubsystem(Platform::FSubsystemCollectionBase& collection);

} // namespace Varnoth
