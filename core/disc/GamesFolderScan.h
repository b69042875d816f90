#pragma once

// The games-folder scan. The player drops disc images into one folder in any arrangement: loose files,
// one folder per disc, archives still packed, two copies of a disc, a fan-patched copy beside the plain
// disc. The scan walks the folder, opens every file that may be a disc image, identifies it, keeps at
// most one disc per identity and writes a note in plain words for every image it does not use (and for a
// few that it uses with a caveat). Later scans are merged into the first, so that a disc in use stays
// open.

#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/Iso9660.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Varnoth
{

// The tables of the real discs that the scan compares with (the release digests and the known
// executable layouts); the built-in ones by default.
struct FDiscCatalogues
{
    const FDiscIdentityCatalogue* Identities = &BuiltInDiscIdentityCatalogue();
    const FFileIndexCatalogue* FileIndex = &BuiltInFileIndexCatalogue();
};

struct FFoundDisc
{
    std::unique_ptr<FIso9660> Disc; // opened, with its tree
    std::filesystem::path Path;     // the image file as the walk found it (for a cue sheet, the sheet)
    bool Patched = false;
};

struct FDiscNote
{
    std::filesystem::path Path;
    std::string Text; // one or two sentences for the player
    // True when the image is used for playing; false when it is not used (or, for a Japanese disc, not
    // played).
    bool Plays = false;

    friend bool operator==(const FDiscNote&, const FDiscNote&) = default;
};

struct FFoundDiscs
{
    std::map<EDiscIdentity, FFoundDisc> Discs; // at most one disc per identity
    std::vector<FDiscNote> Notes;              // in the order they were made

    FIso9660* Find(EDiscIdentity identity);
    const FIso9660* Find(EDiscIdentity identity) const;

    // The identity to play as disc 1 (identities 0 and 2) or disc 2 (1 and 3): a patched disc first, then
    // a plain one; none for any other number.
    std::optional<EDiscIdentity> FindPlayableIdentity(int discNumber) const;
    FIso9660* FindPlayable(int discNumber);
    const FIso9660* FindPlayable(int discNumber) const;

    std::vector<EDiscIdentity> ListIdentities() const;           // ascending
    std::filesystem::path GetPath(EDiscIdentity identity) const; // empty when not found

    // Takes over the discs of identities not found here (a disc already found stays, the newer one is
    // closed) and replaces the notes by the newer ones.
    void Merge(FFoundDiscs&& newer);
};

// Walks the folder (at any depth; names beginning with "." skipped, links to folders not followed) and
// keeps what it finds. Never fails: a missing or unreadable folder gives an empty result.
FFoundDiscs ScanGamesFolder(const std::filesystem::path& folder, const FDiscCatalogues& catalogues = {});

// ".cue", ".bin", ".iso", ".img" and ".chd" (letters compared in lower case).
bool IsDiscImageFile(const std::filesystem::path& path);
bool IsCueSheetPath(const std::filesystem::path& path);

// The note for an image kind that the game cannot read (PSP eboots, ECM, archives, Alcohol 120%, Nero,
// DiscJuggler), or none.
std::optional<std::string> FindForeignImageHint(const std::filesystem::path& path);

// Cue sheets first, then by the standard path comparison (case-sensitive, element by element).
bool ComparePathsCueFirst(const std::filesystem::path& a, const std::filesystem::path& b);

// Adds the lexically normal paths of the sheet's track files to the claimed set and returns the first
// track file that is not a regular file, if any. A sheet that cannot be read or parsed claims nothing.
std::optional<std::filesystem::path> ReadCueSheetFiles(const std::filesystem::path& sheet,
                                                       std::set<std::filesystem::path>& claimed);

// Whether the image holds every sector that its tree and its file index use, and, for raw sectors, its
// last used sector is not a zero tail left by an unfinished copy.
bool IsImageComplete(const FIso9660& disc,
                     const FFileIndexCatalogue& catalogue = BuiltInFileIndexCatalogue());

// The note for a disc that is not a supported release.
std::string DescribeUnplayableDisc(const FIso9660& disc);

} // namespace Varnoth
