#pragma once

// The "Gilded Ledger" fan build: a folder "GildedLedger" in Mods whose "gamefiles" holds, per option of
// the build, a file set (a folder of files named by file index record number, counted as on disc 1), the
// build's boot executables with its movie subtitle tables ("sub_executable/disc1", ".../disc2"), the
// movies' subtitle files ("fmv1", "fmv2") and the music option's script sections ("music_subfiles"). The
// settings choose the sets; the chosen files reach each disc through its mod file map.
//
// Some sets change the game's code as well as its data. They are used only when a few of their files have
// the digests of the build that is known (FGildedLedgerDigests); the digests are data of the real build,
// so the built-in ones are empty and match nothing, and those parts then stay off.

#include "core/assets/ModFileMap.h"
#include "core/assets/ModState.h"
#include "core/base/Result.h"
#include "core/disc/MovieSubtitles.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

// The SHA-1 digests (40 lower-case hexadecimal characters) of the build's known files. An empty digest
// matches nothing.
struct FGildedLedgerDigests
{
    std::string DialogueMarker;    // "script1/3087"
    std::string PartyFirst;        // "items1/0038"
    std::string PartySecond;       // "items1/2597"
    std::string Enemies;           // "Monsters/0038"
    std::string ArenaBasic;        // "filesbasic/0035"
    std::string ArenaBasicScript;  // "filesbasic_script/0035"
    std::string ArenaExpert;       // "filesexpert/0035"
    std::string ArenaExpertScript; // "filesexpert_script/0035"
    std::string Record35Other;     // the other known version of record 35, from any set
};

// Every digest empty.
const FGildedLedgerDigests& BuiltInGildedLedgerDigests();

// The build's movie subtitles of one disc: the entries of its executable's table, and each entry's
// subtitle record number (as the executable numbers it) to the build's subtitle file.
struct FGildedLedgerSubtitles
{
    FMovieSubtitles Entries;
    std::map<std::uint64_t, std::filesystem::path> Files;
};

struct FGildedLedgerBuild
{
    std::filesystem::path GameFilesFolder;
    std::string VersionText; // empty when the README has no version line
    bool DialogueWindowsKnown = false;
    bool PartyKnown = false;
    bool EnemiesKnown = false;
    // Basic, basic with script, expert, expert with script.
    std::array<bool, 4> ArenaKnown{};
    // Disc 1, disc 2.
    std::array<std::optional<FGildedLedgerSubtitles>, 2> DiscSubtitles;
    // The digests the build was recognised with; the file lists check records 3087 and 35 against them.
    FGildedLedgerDigests Digests;
};

// The largest executable and subtitle file of the build that is read whole.
inline constexpr std::uint64_t MaxGildedLedgerFileBytes = 16u << 20;

// The build in the folder, or none when "gamefiles" lacks the directories "bug_fix1" or "script1".
std::optional<FGildedLedgerBuild>
ReadGildedLedgerBuild(const std::filesystem::path& folder,
                      const FGildedLedgerDigests& digests = BuiltInGildedLedgerDigests(),
                      const FMovieTableCatalogue& movieTables = BuiltInMovieTableCatalogue());

// The rest of the README's first line that begins "### Version " (at least 12 characters), trailing
// blanks and carriage returns cut; empty when there is none or the file cannot be read.
std::string ReadGildedLedgerVersion(const std::filesystem::path& readme);

// Whether the file (a regular file, no link) hashes to the digest; the file is hashed as it is read, so
// its size costs no memory. An unreadable file, or an empty digest, matches nothing.
bool FileMatchesDigest(const std::filesystem::path& path, std::string_view digest);

// The folder's file named by the record number with at least four digits ("%04d").
std::filesystem::path RecordFileName(const std::filesystem::path& folder, std::int32_t record);

// The record number of a file name: an optional "-", decimal digits, then the end or "." and anything;
// none for any other name, a name beginning with ".", or a number outside 32 bits.
std::optional<std::int32_t> ParseRecordNumber(const std::filesystem::path& path);

// Adds or replaces one entry per record file of the folder (the whole file, no scripts file); of two
// files with one number the later listed wins. The second form leaves out records 2,617 to 2,768.
void AddRecordFiles(const std::filesystem::path& folder, std::map<std::int32_t, FModFile>& files);
void AddRecordFilesOutsideArenaRecords(const std::filesystem::path& folder,
                                       std::map<std::int32_t, FModFile>& files);

// The build's subtitle data of a disc (1 or 2), or none when the disc has no usable data.
std::optional<FGildedLedgerSubtitles>
ReadGildedLedgerSubtitles(const std::filesystem::path& gameFiles, int discNumber,
                          const FMovieTableCatalogue& movieTables = BuiltInMovieTableCatalogue());

bool GildedLedgerPartyInUse(const FGildedLedgerBuild& build, const FGildedLedgerSettings& settings);
// Mode 1 basic, 2 expert; with or without the script.
bool GildedLedgerArenaKnown(const FGildedLedgerBuild& build, std::uint8_t mode, bool script);
std::uint8_t GildedLedgerArenaMode(const FGildedLedgerBuild& build, const FGildedLedgerSettings& settings);

// The chosen files for disc 1 or 2, in ascending record number.
std::vector<FModFile> ListGildedLedgerFiles(const FGildedLedgerBuild& build,
                                            const FGildedLedgerSettings& settings, int discNumber);

// The three option bytes that go with the files into the mod file map.
FModFileMap::FOptionBytes GildedLedgerFeatures(const FGildedLedgerBuild& build,
                                               std::span<const FModFile> files,
                                               const FGildedLedgerSettings& settings);

// One movie's subtitles from the build's file for the entry; "Gilded Ledger Build's subtitles of movie N
// cannot be read" when the build has no readable file for it.
TResult<FMovieSubtitleTrack> LoadGildedLedgerMovieSubtitles(const FGildedLedgerSubtitles& subtitles,
                                                            const FMovieSubtitleEntry& entry);

} // namespace Varnoth
