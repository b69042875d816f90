/*
 * Lists the Disc 2 expansions of the Mods folder, looks for the two fan patches, and attaches the
 * chosen patch to the found discs. ScanModsFolder handles the expansions by itself, with
 * ParseModInfo reading their names. FindModPatches and ApplyModPatches form a second path: what
 * the first finds is handed to the second together with the settings, and at most one patch goes
 * onto a disc. Applying starts by clearing a disc, so it can be repeated whenever the settings
 * change.
 */
#include "core/assets/ModsFolder.h"

#include "core/assets/FolderListing.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace fs = std::filesystem;

namespace
{

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The text of the expansion's "mod.txt" when it is a real file within the bound; empty otherwise.
std::string ReadModInfoText(const fs::path& path)
{
    // A failed read, a file that yields no bytes and an empty file all end as empty text, so a bad
    // "mod.txt" costs an expansion its details but not its place in the list.
    TResult<std::optional<FBytes>> read = ReadRealFile(path, MaxModInfoBytes);
    if (!read || !read->has_value())
        return {};
    const FBytes& bytes = **read;
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

// Works on views into the text and copies only the values it keeps. The line "name  Old Harbour"
// gives the key "name" and the value "Old Harbour", since only the first run of blanks separates
// the two.
FModInfoText ParseModInfo(std::string_view text)
{
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());

    FModInfoText info;
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line feed. Adding 1 to npos would give 0 and start the same
        // text over without end, so that case empties the text instead.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = TrimBlanks(line);

        // A line without a blank is all key and has an empty value, so a bare "version" line
        // clears a version given earlier.
        const auto blank = std::find_if(line.begin(), line.end(), IsBlank);
        const std::string_view key(line.begin(), blank);
        const std::string_view value = TrimBlanks(std::string_view(blank, line.end()));

        if (key == "name")
            info.Name = value;
        else if (key == "author")
            info.Author = value;
        else if (key == "version")
            info.Version = value;
    }
    return info;
}

std::vector<FModInfo> ScanModsFolder(const fs::path& modsFolder)
{
    std::vector<FModInfo> mods;
    for (const fs::path& folder : ListFolder(modsFolder, EFolderEntries::Directories))
    {
        fs::path disc2 = folder / "disc2";
        if (!IsRealDirectory(disc2))
            continue;

        FModInfo mod;
        mod.Folder = FileNameUtf8(folder);
        mod.Disc2Folder = std::move(disc2);

        const std::string text = ReadModInfoText(folder / "mod.txt");
        if (!text.empty())
        {
            FModInfoText info = ParseModInfo(text);
            mod.Name = std::move(info.Name);
            mod.Author = std::move(info.Author);
            mod.Version = std::move(info.Version);
        }
        // Tested outside the block above, so that it covers a missing "mod.txt" as well as one
        // that has no name line.
        if (mod.Name.empty())
            mod.Name = mod.Folder;
        mods.push_back(std::move(mod));
    }
    // Byte order puts capitals first: "Zeta" comes before "alpha".
    std::sort(mods.begin(), mods.end(),
              [](const FModInfo& a, const FModInfo& b) { return a.Folder < b.Folder; });
    return mods;
}

FModPatches FindModPatches(const fs::path& modsFolder, const FGildedLedgerDigests& digests,
                           const FMovieTableCatalogue& movieTables)
{
    // The two searches do not depend on each other and both may succeed; which patch is used is
    // decided in ApplyModPatches.
    FModPatches patches;
    patches.GildedLedger = ReadGildedLedgerBuild(modsFolder / "GildedLedger", digests, movieTables);
    patches.Translation = FindItalianTranslation(modsFolder);
    return patches;
}

namespace
{

// The fan build's chosen files as the disc's mod file map.
FOptionalError ApplyGildedLedger(FIso9660& disc, int discNumber, const FGildedLedgerBuild& build,
                                 const FGildedLedgerSettings& settings, const FDiscCatalogues& catalogues)
{
    // The chain runs from the boot executable to the file index built from it, and from there to
    // the start sectors that key the map. ApplyModPatches has cleared the disc's mod files before
    // this, so the executable read here is the disc's own and not a replacement.
    TResult<FBootExecutable> executable = ReadBootExecutable(disc);
    if (!executable)
        return executable.Error();
    // No catalogue given means the built-in one.
    const FFileIndexCatalogue& layouts =
        catalogues.FileIndex != nullptr ? *catalogues.FileIndex : BuiltInFileIndexCatalogue();
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable, layouts);
    if (!index)
        return index.Error();

    const std::vector<FModFile> files = ListGildedLedgerFiles(build, settings, discNumber);
    // Worked out from the same file list that goes into the map, so the option bytes and the files
    // belong together.
    const FModFileMap::FOptionBytes features = GildedLedgerFeatures(build, files, settings);
    // Attached as the last step: an error further up leaves the disc without mod files, not with
    // half a set.
    disc.SetModFiles(MakeModFileMap(index->Records, discNumber, files, features));
    return std::nullopt;
}

} // namespace

FOptionalError ApplyModPatches(FFoundDiscs& discs, const std::optional<FGildedLedgerBuild>& gildedLedger,
                               std::optional<FItalianTranslation>& translation,
                               const FGildedLedgerSettings& gildedLedgerSettings,
                               const FTranslationSettings& translationSettings,
                               const FDiscCatalogues& catalogues)
{
    // Byte 0 of either settings array is the patch's on switch.
    const bool useTranslation = translation.has_value() && translationSettings[0] != 0;
    const bool useGildedLedger = gildedLedger.has_value() && gildedLedgerSettings[0] != 0;

    for (const EDiscIdentity identity : discs.ListIdentities())
    {
        // Skipped before the clearing below, so a Japanese disc keeps whatever is attached to it.
        if (identity == EDiscIdentity::JpnDisc1 || identity == EDiscIdentity::JpnDisc2)
            continue;
        FIso9660* disc = discs.Find(identity);
        if (disc == nullptr)
            continue;
        const int discNumber = DiscNumberOfIdentity(identity);

        // Done even when neither patch is on, which is how switching a patch off takes effect.
        disc->SetModFiles(nullptr);
        disc->SetMoviePatch(nullptr, 0, 0);

        FOptionalError error;
        // With both patches on, the translation wins and the fan build is not applied at all.
        if (useTranslation)
            error = ApplyItalianTranslation(*disc, discNumber, *translation, translationSettings, catalogues);
        else if (useGildedLedger)
            error = ApplyGildedLedger(*disc, discNumber, *gildedLedger, gildedLedgerSettings, catalogues);
        if (error)
            return error;
    }
    return std::nullopt;
}

} // namespace Varnoth
