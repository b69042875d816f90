#pragma once

// The Mods folder beside the games folder: the Disc 2 expansions (each a folder with a "disc2" folder of
// story documents and an optional "mod.txt" of "key value" lines naming it), and the two fan patches the
// system recognises, the Italian translation and the Gilded Ledger build, whose chosen files are put into
// every found disc's mod file map.

#include "core/assets/GildedLedgerBuild.h"
#include "core/assets/ItalianTranslation.h"
#include "core/assets/ModState.h"
#include "core/base/Result.h"
#include "core/disc/GamesFolderScan.h"
#include "core/disc/MovieSubtitles.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

// One Disc 2 expansion of the Mods folder.
struct FModInfo
{
    std::string Folder; // the folder's name in Mods
    std::filesystem::path Disc2Folder;
    std::string Name; // "mod.txt"'s name, else the folder's name
    std::string Author;
    std::string Version;

    friend bool operator==(const FModInfo&, const FModInfo&) = default;
};

// The values of a "mod.txt".
struct FModInfoText
{
    std::string Name;
    std::string Author;
    std::string Version;

    friend bool operator==(const FModInfoText&, const FModInfoText&) = default;
};

// "mod.txt" names an expansion in a few short lines; a longer file is not read.
inline constexpr std::uint64_t MaxModInfoBytes = 64 * 1024;

// UTF-8 with or without a byte-order mark; lines end in a line feed, a carriage return before it dropped.
// A trimmed line is a key, blanks or tabs, and the value (the rest, trimmed); "name", "author" and
// "version" are taken (case-sensitively; a later line replaces an earlier one), other lines ignored.
FModInfoText ParseModInfo(std::string_view text);

// The expansions: the real directories of the folder (no dot names, no links) that hold a real directory
// "disc2", sorted by folder name byte by byte. A missing folder gives none.
std::vector<FModInfo> ScanModsFolder(const std::filesystem::path& modsFolder);

// The fan patches found in the Mods folder: the build from its "GildedLedger", the translation from any
// of its folders.
struct FModPatches
{
    std::optional<FGildedLedgerBuild> GildedLedger;
    std::optional<FItalianTranslation> Translation;
};

FModPatches FindModPatches(const std::filesystem::path& modsFolder,
                           const FGildedLedgerDigests& digests = BuiltInGildedLedgerDigests(),
                           const FMovieTableCatalogue& movieTables = BuiltInMovieTableCatalogue());

// Puts the chosen patch's files into every found disc but the Japanese ones, in identity order: each
// disc's mod files and movie patch are cleared first; then the translation when it is found and on, else
// the fan build when it is found and on. The first error ends the run and is returned: the discs before
// it keep their new files, the failing one has none, the later ones keep what they had.
FOptionalError ApplyModPatches(FFoundDiscs& discs, const std::optional<FGildedLedgerBuild>& gildedLedger,
                               std::optional<FItalianTranslation>& translation,
                               const FGildedLedgerSettings& gildedLedgerSettings,
                               const FTranslationSettings& translationSettings,
                               const FDiscCatalogues& catalogues = {});

} // namespace Varnoth
