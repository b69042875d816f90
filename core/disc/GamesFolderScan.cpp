/*
 * Turns a folder of mixed files into at most one disc per identity, with notes for the player. The
 * walk sorts files into candidates and hints; the candidates are then ordered with cue sheets
 * first and passed one at a time through opening, tree reading, identification and a completeness
 * check. The order matters because the sheets fill a shared set of claimed files that later
 * candidates are tested against. A failure at one step becomes a note, and the scan goes on with
 * the next file. The result owns its discs, and its finders hand out plain pointers to them.
 */
#include "core/disc/GamesFolderScan.h"

#include "core/base/CdSectorGeometry.h"
#include "core/base/FileHelpers.h"
#include "core/base/Path.h"
#include "core/base/Text.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/CueSheet.h"
#include "core/disc/DiscImage.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <utility>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

struct FForeignKind
{
    std::string_view Extension;
    std::string_view Note;
};

// The extensions are in lower case with their dot, because FindForeignImageHint compares them with
// the result of ExtensionOf by plain equality.
const std::array<FForeignKind, 9>& ForeignKinds()
{
    static const std::array<FForeignKind, 9> kinds = {{
        {".pbp", "A PSP eboot, which the game cannot read: convert it to BIN/CUE."},
        {".ecm", "An ECM-packed image: unpack it to its .bin first (unecm)."},
        {".zip", "An archive: take the disc image out of it."},
        {".7z", "An archive: take the disc image out of it."},
        {".rar", "An archive: take the disc image out of it."},
        {".mds", "An Alcohol 120% image, which the game cannot read: convert it to BIN/CUE."},
        {".mdf", "An Alcohol 120% image, which the game cannot read: convert it to BIN/CUE."},
        {".nrg", "A Nero image, which the game cannot read: convert it to BIN/CUE."},
        {".cdi", "A DiscJuggler image, which the game cannot read: convert it to BIN/CUE."},
    }};
    return kinds;
}

std::string ExtensionOf(const fs::path& path)
{
    // "Disc.CUE" gives ".cue". Only the last suffix counts, so "disc.bin.ecm" gives ".ecm" and
    // gets a hint instead of being opened.
    return ToLowerAscii(PathToText(path.filename().extension()));
}

// The end of a stretch of `size` bytes from `start`, in whole sectors; 64-bit, so that a start near the
// 32-bit limit cannot wrap.
std::uint64_t SectorEnd(std::uint32_t start, std::uint64_t size)
{
    // Rounds the size up: with 2,048-byte sectors, 2,049 bytes from sector 100 take two sectors
    // and end at 102. The result is one past the last used sector, and a size of 0 gives the start
    // itself.
    return std::uint64_t{start} + (size + CdUserDataBytes - 1) / CdUserDataBytes;
}

constexpr std::string_view NotPlayedNote =
    "Not played: a patched copy of this disc is in the folder and plays instead.";
constexpr std::string_view SilentMoviesNote =
    "Plays, but the movies are silent: an image of the data alone keeps no sound for them. A whole rip "
    "(BIN/CUE, or a CHD made from one) has it.";
constexpr std::string_view JapaneseNote =
    "A Japanese disc: available for asset extraction. Playing requires a USA or supported undub disc.";
constexpr std::string_view CutShortNote = "Ends too soon: still being copied, or a rip cut short.";
constexpr std::string_view UnreadableTreeNote = "Not a CD's image the game can read.";

// The regular files of the walk, in the order the file system lists them.
struct FWalkResult
{
    std::vector<fs::path> Candidates;
    std::vector<FDiscNote> Hints;
};

FWalkResult WalkGamesFolder(const fs::path& folder)
{
    FWalkResult result;
    if (folder.empty())
        return result;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return result;
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error))
    {
        if (error)
            break;
        const fs::directory_entry& entry = *walk;
        const std::string name = PathToText(entry.path().filename());
        if (!name.empty() && name.front() == '.')
        {
            // Hidden: neither looked at nor, for a folder, entered.
            walk.disable_recursion_pending();
            continue;
        }
        std::error_code statusError;
        // An entry whose status cannot be read is passed over alone, and the walk goes on. A
        // folder named like an image, such as "disc.iso", is dropped here too but still entered.
        if (!entry.is_regular_file(statusError) || statusError)
            continue;
        if (IsDiscImageFile(entry.path()))
            result.Candidates.push_back(entry.path());
        else if (std::optional<std::string> hint = FindForeignImageHint(entry.path()))
            result.Hints.push_back(FDiscNote{entry.path(), std::move(*hint), false});
    }
    return result;
}

// Scans the candidates in order and keeps what they hold.
class FScan
{
  public:
    // Both arguments are kept by reference and must outlive the scan object.
    FScan(const FDiscCatalogues& catalogues, FFoundDiscs& found) : Catalogues(catalogues), Found(found) {}

    void Candidate(const fs::path& path)
    {
        if (IsCueSheetPath(path))
        {
            // The sheet's track files are claimed even when one of them is missing, so the ones
            // that are present are not opened later as discs of their own.
            if (const std::optional<fs::path> missing = ReadCueSheetFiles(path, Claimed))
            {
                Note(path,
                     JoinText("The file it names, ", PathToText(missing->filename()), ", is not beside it."),
                     false);
                return;
            }
        }
        else if (Claimed.contains(path.lexically_normal()))
            return; // a sheet's data file: the sheet stands for it

        TResult<FIso9660> opened = OpenDiscImage(path);
        // A sheet that ReadCueSheetFiles could not parse also comes this far, and gets its note
        // from the error that OpenDiscImage returns.
        if (opened.HasError())
        {
            Note(path, JoinText("Cannot be read: ", opened.Error(), "."), false);
            return;
        }
        TResult<FIso9660> tree = opened->ReadDirectoryTree();
        if (tree.HasError())
        {
            Note(path, std::string(UnreadableTreeNote), false);
            return;
        }
        // Held on the heap so that the disc keeps its address when the map entry is moved, as
        // Merge does.
        auto disc = std::make_unique<FIso9660>(std::move(*tree));
        TResult<FDiscRelease> release = IdentifyDisc(*disc, *Catalogues.Identities);
        if (release.HasError())
        {
            Note(path, DescribeUnplayableDisc(*disc), false);
            return;
        }
        Keep(path, std::move(disc), *release);
    }

  private:
    void Note(const fs::path& path, std::string text, bool plays)
    {
        Found.Notes.push_back(FDiscNote{path, std::move(text), plays});
    }

    void Keep(const fs::path& path, std::unique_ptr<FIso9660> disc, const FDiscRelease& release)
    {
        const auto existing = Found.Discs.find(release.Identity);
        const bool haveOne = existing != Found.Discs.end();
        // A disc is taken when its identity is still free, or when it is patched and the kept one
        // is plain. The test for a free identity comes first because the iterator must not be
        // followed when nothing was found.
        if (!haveOne || (release.Patched && !existing->second.Patched))
        {
            // Checked before the kept disc is removed, so that a half-copied patched image cannot
            // push out a whole plain one. A first copy that fails here leaves the identity free
            // for a later copy.
            if (!IsImageComplete(*disc, *Catalogues.FileIndex))
            {
                Note(path, std::string(CutShortNote), false);
                return;
            }
            if (haveOne)
            {
                // The note needs the path of the old entry, so it is written before the erase,
                // which also destroys the plain disc.
                Note(existing->second.Path, std::string(NotPlayedNote), false);
                Found.Discs.erase(existing);
            }
            if (release.Patched)
                Note(path,
                     JoinText("A patched copy of disc ", release.DiscNumber,
                              " (a fan translation, for example). It plays in place of the original."),
                     true);
            const bool playable = IsPlayableIdentity(release.Identity);
            // An image of 2,448-byte frames gets no such note, because OpenDiscImage presents it
            // as 2,352-byte sectors. The size must be read before the disc is moved into the map
            // below.
            if (disc->GetSectorSize() != FIso9660::RawSectorBytes && playable)
                Note(path, std::string(SilentMoviesNote), true);
            if (!playable)
                Note(path, std::string(JapaneseNote), false);
            Found.Discs[release.Identity] = FFoundDisc{std::move(disc), path, release.Patched};
            return;
        }
        // Reached only when a disc of this identity is already kept, so the iterator is valid
        // here.
        if (!release.Patched && existing->second.Patched)
            Note(path, std::string(NotPlayedNote), false);
        // Otherwise a second copy of the same kind: dropped without a note.
    }

    // Both pointers in it are dereferenced without a test, so neither may be null.
    const FDiscCatalogues& Catalogues;
    FFoundDiscs& Found;
    std::set<fs::path> Claimed;
};

} // namespace

// The map keeps ownership: the pointer is good until the entry is erased or replaced, or the
// result is destroyed.
FIso9660* FFoundDiscs::Find(EDiscIdentity identity)
{
    const auto found = Discs.find(identity);
    return found == Discs.end() ? nullptr : found->second.Disc.get();
}

const FIso9660* FFoundDiscs::Find(EDiscIdentity identity) const
{
    const auto found = Discs.find(identity);
    return found == Discs.end() ? nullptr : found->second.Disc.get();
}

std::optional<EDiscIdentity> FFoundDiscs::FindPlayableIdentity(int discNumber) const
{
    std::array<EDiscIdentity, 2> order{};
    if (discNumber == 1)
        order = {EDiscIdentity::UsaDisc1, EDiscIdentity::UsaUndubDisc1};
    else if (discNumber == 2)
        order = {EDiscIdentity::UsaDisc2, EDiscIdentity::UsaUndubDisc2};
    else
        return std::nullopt;
    // Being patched outweighs the order of identities: with a plain UsaDisc1 and a patched
    // UsaUndubDisc1, disc 1 is the undubbed one. With both plain, the second pass returns
    // UsaDisc1.
    for (const bool patched : {true, false})
        for (const EDiscIdentity identity : order)
        {
            const auto found = Discs.find(identity);
            if (found != Discs.end() && found->second.Disc && found->second.Patched == patched)
                return identity;
        }
    return std::nullopt;
}

FIso9660* FFoundDiscs::FindPlayable(int discNumber)
{
    const std::optional<EDiscIdentity> identity = FindPlayableIdentity(discNumber);
    return identity ? Find(*identity) : nullptr;
}

const FIso9660* FFoundDiscs::FindPlayable(int discNumber) const
{
    const std::optional<EDiscIdentity> identity = FindPlayableIdentity(discNumber);
    return identity ? Find(*identity) : nullptr;
}

std::vector<EDiscIdentity> FFoundDiscs::ListIdentities() const
{
    std::vector<EDiscIdentity> identities;
    identities.reserve(Discs.size());
    // The map is sorted by the enum's value, which gives the ascending order without a sort.
    for (const auto& [identity, disc] : Discs)
        identities.push_back(identity);
    return identities;
}

std::filesystem::path FFoundDiscs::GetPath(EDiscIdentity identity) const
{
    const auto found = Discs.find(identity);
    return found == Discs.end() ? std::filesystem::path() : found->second.Path;
}

void FFoundDiscs::Merge(FFoundDiscs&& newer)
{
    // A kept disc stays even when the newer one is patched and it is plain, so pointers from Find
    // remain valid across a merge. The preference for patched copies applies within one scan only.
    for (auto& [identity, disc] : newer.Discs)
        if (!Discs.contains(identity))
            Discs.emplace(identity, std::move(disc));
    // What was not taken over closes here.
    newer.Discs.clear();
    // Replaced rather than appended, so notes of an earlier scan do not pile up.
    Notes = std::move(newer.Notes);
    newer.Notes.clear();
}

FFoundDiscs ScanGamesFolder(const std::filesystem::path& folder, const FDiscCatalogues& catalogues)
{
    FFoundDiscs found;
    FWalkResult walk = WalkGamesFolder(folder);
    // The hints go in first; the notes of the candidates are appended after them.
    found.Notes = std::move(walk.Hints);

    // With the sheets first, every sheet has claimed its files before any other candidate is looked at.
    std::sort(walk.Candidates.begin(), walk.Candidates.end(), ComparePathsCueFirst);
    FScan scan(catalogues, found);
    for (const fs::path& candidate : walk.Candidates)
        scan.Candidate(candidate);
    return found;
}

bool IsDiscImageFile(const std::filesystem::path& path)
{
    const std::string extension = ExtensionOf(path);
    return extension == ".cue" || extension == ".bin" || extension == ".iso" || extension == ".img" ||
           extension == ".chd";
}

bool IsCueSheetPath(const std::filesystem::path& path)
{
    return ExtensionOf(path) == ".cue";
}

std::optional<std::string> FindForeignImageHint(const std::filesystem::path& path)
{
    const std::string extension = ExtensionOf(path);
    for (const FForeignKind& kind : ForeignKinds())
        if (kind.Extension == extension)
            return std::string(kind.Note);
    return std::nullopt;
}

bool ComparePathsCueFirst(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // "z.cue" comes before "a.bin". Among files of one kind the path decides, so which of two
    // equal copies is kept does not depend on the order in which the file system lists them.
    const bool aSheet = IsCueSheetPath(a);
    const bool bSheet = IsCueSheetPath(b);
    if (aSheet != bSheet)
        return aSheet;
    return a < b;
}

std::optional<std::filesystem::path> ReadCueSheetFiles(const std::filesystem::path& sheet,
                                                       std::set<std::filesystem::path>& claimed)
{
    TResult<std::string> text = ReadTextFile(sheet);
    // A sheet that cannot be read is parsed as empty text. On a parse error the caller gets no
    // value, the same answer as for a sheet with all its files present.
    TResult<std::vector<FCueTrack>> tracks =
        ParseCueSheet(text.HasValue() ? std::string_view(*text) : std::string_view(), sheet.parent_path());
    if (tracks.HasError())
        return std::nullopt;
    std::optional<fs::path> missing;
    for (const FCueTrack& track : *tracks)
    {
        // Normalised because Candidate looks paths up in the same form: "games/a/./disc.bin" and
        // "games/a/disc.bin" must be one entry.
        claimed.insert(track.File.lexically_normal());
        std::error_code error;
        // Only the first missing file is remembered, but the loop runs on so that the remaining
        // tracks are claimed too.
        if (!missing && !fs::is_regular_file(track.File, error))
            missing = track.File;
    }
    return missing;
}

bool IsImageComplete(const FIso9660& disc, const FFileIndexCatalogue& catalogue)
{
    // One past the highest sector in use, raised first by the tree's entries and then by the file
    // index.
    std::uint64_t end = 0;
    for (const FIsoEntry& entry : disc.GetEntries())
        end = std::max(end, SectorEnd(entry.StartSector, entry.Size));

    TResult<FBootExecutable> executable = ReadBootExecutable(disc);
    // Without the boot executable or its index the extent of the data cannot be worked out, so the
    // image counts as incomplete.
    if (executable.HasError())
        return false;
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable, catalogue);
    if (index.HasError())
        return false;
    // A size of 0 or less marks a record without a file; a negative one would become a huge number
    // in the unsigned cast.
    for (const FDiscFileRecord& record : index->Records)
        if (record.Size > 0)
            end = std::max(end, SectorEnd(record.StartSector, static_cast<std::uint64_t>(record.Size)));

    // With an end of 300 the image needs at least 300 sectors, and the last used one is 299.
    // Testing this first keeps the header read below inside the image.
    if (disc.GetSectorCount() < end)
        return false;
    // The test for an end above 0 keeps the subtraction below from wrapping.
    if (disc.GetSectorSize() == FIso9660::RawSectorBytes && end > 0)
    {
        // A tail of zero bytes left by an unfinished copy reads as mode 0.
        TResult<FSectorHeader> header = disc.ReadSectorHeader(static_cast<std::uint32_t>(end - 1));
        // A header that cannot be read counts as a cut-short image, like one of mode 0.
        return header.HasValue() && header->Mode != 0;
    }
    return true;
}

// Called once identification has failed, so the program's name is used only to choose the wording,
// not to accept the disc.
std::string DescribeUnplayableDisc(const FIso9660& disc)
{
    TResult<std::string> name = ReadBootExecutableName(disc);
    if (name.HasError())
        return "Not a PlayStation disc.";
    // The name is that of a USA program although the release was not recognised, hence the wording
    // that the disc was changed.
    if (*name == "QZRT_314.15" || *name == "QZRT_314.16")
        return "A USA disc of Calderune, but changed (patched, or damaged in the rip).";
    // Any name outside the four known ones ends here, which leaves only the two Japanese names for
    // the last return.
    if (*name != "QZPJ_271.82" && *name != "QZPJ_271.83")
        return JoinText("Not a disc of Calderune's USA release (its program is ", *name, ").");
    return "A Japanese disc of Calderune: the game plays the USA release.";
}

} // namespace Varnoth
