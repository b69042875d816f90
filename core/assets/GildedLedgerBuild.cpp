/*
 * Recognises a Gilded Ledger Build folder and works out which of its files replace which disc
 * records. Reading the build checks key files against known SHA-1 digests and stores the answers
 * in the build structure; the listing then combines those answers with the player's settings. File
 * sets are laid over one another in a map keyed by record number, so the order in which they are
 * added decides which file wins. Records that may not be replaced are dropped at the end, after
 * some of them have served as evidence for others. The feature bytes are derived from the finished
 * list, so the listing has to come first.
 */
#include "core/assets/GildedLedgerBuild.h"

#include "core/assets/FolderListing.h"
#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/disc/BootExecutable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace Varnoth
{

namespace fs = std::filesystem;

namespace
{

// The version line is looked for in the README's first bytes only.
constexpr std::uint64_t MaxReadmeBytes = 1u << 20;
// Files are hashed in pieces of 65,536 bytes, so memory use does not grow with the file's size.
constexpr std::size_t DigestBlockBytes = 64u << 10;

constexpr std::string_view VersionPrefix = "### Version ";

// Records the build's files may not replace, whatever set they come from.
struct FRecordRange
{
    std::int32_t First;
    std::int32_t Last;
};

// Both ends of a range are included. Record 35 lies in the range 35 to 40, but the listing decides
// it by digest before it asks this table. Record 3087 is held back too, yet it is still read as
// the marker for record 3088.
constexpr FRecordRange HeldBackRecords[] = {
    {19, 19},     {21, 22},     {35, 40},     {591, 591},   {595, 595},   {2143, 2143}, {2596, 2604},
    {2606, 2606}, {2611, 2611}, {2615, 2615}, {3087, 3087}, {3381, 3387}, {3957, 3960},
};

constexpr std::int32_t ArenaRecordsFirst = 2617;
constexpr std::int32_t ArenaRecordsLast = 2768;
constexpr std::int32_t DialogueMarkerRecord = 3087;
constexpr std::int32_t DialogueWindowsRecord = 3088;
constexpr std::int32_t ArenaRecord = 35;
// The second disc's files are numbered this much above the first disc's.
constexpr std::uint64_t SecondDiscRecordShift = 5;

bool IsHeldBack(std::int32_t record)
{
    for (const FRecordRange& range : HeldBackRecords)
    {
        if (record >= range.First && record <= range.Last)
            return true;
    }
    return false;
}

// The file's lower-case hexadecimal SHA-1, read in blocks; none when it is no regular file, is reached
// through a link as its last element, or cannot be read to its end.
std::optional<std::string> StreamedDigest(const fs::path& path)
{
    const TResult<std::unique_ptr<FFileByteSource>> source = OpenFileByteSource(path, EFileLinks::Refuse);
    if (!source)
        return std::nullopt;
    const std::uint64_t size = (*source)->Size();
    FSha1 sha1;
    FBytes block(DigestBlockBytes);
    // A file of 150,000 bytes is read as 65,536, 65,536 and 18,928 bytes. An empty file skips the
    // loop and gets the digest of no data.
    for (std::uint64_t offset = 0; offset < size;)
    {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - offset));
        const FMutableByteSpan span(block.data(), count);
        // ReadAt answers with an error when it fails, so a true result here means failure. A
        // digest of part of a file is never returned.
        if ((*source)->ReadAt(offset, span))
            return std::nullopt;
        sha1.Update(FByteSpan(block.data(), count));
        offset += count;
    }
    return Sha1ToHex(sha1.Finish());
}

// A folder below "gamefiles" ("vexta_gl/default" included) that is reached through no link on the way.
std::optional<fs::path> RealSetFolder(const fs::path& gameFiles, std::string_view set)
{
    if (!IsRealDirectory(gameFiles))
        return std::nullopt;
    fs::path folder = gameFiles;
    // Each element is checked in turn, since a check of the full path alone would see only a link
    // at its last element. For "vexta_gl/default" both "vexta_gl" and "default" must be real
    // directories.
    for (const fs::path& element : fs::path(set))
    {
        folder /= element;
        if (!IsRealDirectory(folder))
            return std::nullopt;
    }
    return folder;
}

// Files come in sorted path order, and names without a record number are passed over. If "0035"
// and "0035.bin" both exist, the second comes later and replaces the first in a map keyed by
// record.
template <class TTake> void ForEachRecordFile(const fs::path& folder, TTake&& take)
{
    for (const fs::path& path : ListFolder(folder, EFolderEntries::RegularFiles))
    {
        if (const std::optional<std::int32_t> record = ParseRecordNumber(path))
            take(*record, path);
    }
}

void AddRecordFilesOf(const fs::path& folder, std::map<std::int32_t, FModFile>& files, bool skipArenaRecords)
{
    ForEachRecordFile(folder,
                      [&files, skipArenaRecords](std::int32_t record, const fs::path& path)
                      {
                          if (skipArenaRecords && record >= ArenaRecordsFirst && record <= ArenaRecordsLast)
                              return;
                          FModFile file;
                          file.RecordNumber = record;
                          file.FilePath = path;
                          // Replaces the whole entry left by an earlier set, its ScriptsPath
                          // included. Script paths must therefore be attached after the last set
                          // has been added.
                          files[record] = std::move(file);
                      });
}

// A set whose folder is missing or reached through a link adds nothing and leaves the files chosen
// so far as they are.
void AddSet(const fs::path& gameFiles, std::string_view set, std::map<std::int32_t, FModFile>& files,
            bool skipArenaRecords = false)
{
    if (const std::optional<fs::path> folder = RealSetFolder(gameFiles, set))
        AddRecordFilesOf(*folder, files, skipArenaRecords);
}

bool SetFileMatches(const fs::path& gameFiles, std::string_view set, std::int32_t record,
                    std::string_view digest)
{
    const std::optional<fs::path> folder = RealSetFolder(gameFiles, set);
    return folder && FileMatchesDigest(RecordFileName(*folder, record), digest);
}

std::string DiscFolderName(std::string_view prefix, int discNumber)
{
    return std::string(prefix) + std::to_string(discNumber);
}

} // namespace

const FGildedLedgerDigests& BuiltInGildedLedgerDigests()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const FGildedLedgerDigests digests;
    return digests;
}

std::optional<FGildedLedgerBuild> ReadGildedLedgerBuild(const fs::path& folder,
                                                        const FGildedLedgerDigests& digests,
                                                        const FMovieTableCatalogue& movieTables)
{
    const fs::path gameFiles = folder / "gamefiles";
    // These two folders are the least that counts as a build. Other sets may be missing: their
    // digest checks then answer false and their files are not listed.
    if (!RealSetFolder(gameFiles, "bug_fix1") || !RealSetFolder(gameFiles, "script1"))
        return std::nullopt;

    FGildedLedgerBuild build;
    build.GameFilesFolder = gameFiles;
    build.VersionText = ReadGildedLedgerVersion(folder / "README.md");
    build.Digests = digests;
    build.DialogueWindowsKnown =
        SetFileMatches(gameFiles, "script1", DialogueMarkerRecord, digests.DialogueMarker);
    // Both records must match, because the party change is treated as known only as a pair.
    build.PartyKnown = SetFileMatches(gameFiles, "items1", 38, digests.PartyFirst) &&
                       SetFileMatches(gameFiles, "items1", 2597, digests.PartySecond);
    build.EnemiesKnown = SetFileMatches(gameFiles, "Monsters", 38, digests.Enemies);
    // The order matters: GildedLedgerArenaKnown picks from these four by position, basic before
    // expert and, within each, plain before script.
    build.ArenaKnown = {
        SetFileMatches(gameFiles, "filesbasic", ArenaRecord, digests.ArenaBasic),
        SetFileMatches(gameFiles, "filesbasic_script", ArenaRecord, digests.ArenaBasicScript),
        SetFileMatches(gameFiles, "filesexpert", ArenaRecord, digests.ArenaExpert),
        SetFileMatches(gameFiles, "filesexpert_script", ArenaRecord, digests.ArenaExpertScript),
    };
    // Disc 1 is stored at index 0 and disc 2 at index 1. A disc without usable subtitles gets an
    // empty value and does not stop the build from being recognised.
    build.DiscSubtitles[0] = ReadGildedLedgerSubtitles(gameFiles, 1, movieTables);
    build.DiscSubtitles[1] = ReadGildedLedgerSubtitles(gameFiles, 2, movieTables);
    return build;
}

std::string ReadGildedLedgerVersion(const fs::path& readme)
{
    const TResult<std::unique_ptr<FFileByteSource>> source = OpenFileByteSource(readme, EFileLinks::Refuse);
    if (!source)
        return {};
    FBytes bytes(static_cast<std::size_t>(std::min((*source)->Size(), MaxReadmeBytes)));
    if ((*source)->ReadAt(0, FMutableByteSpan(bytes.data(), bytes.size())))
        return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    std::size_t start = 0;
    while (start < text.size())
    {
        // The last line may lack a newline; it then runs to the end of the text.
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.size() >= VersionPrefix.size() && line.starts_with(VersionPrefix))
        {
            // Trailing blanks and the carriage return of Windows line ends are cut off, so "###
            // Version 2.1 " followed by a carriage return gives "2.1". The first matching line
            // decides, even if nothing follows the prefix.
            std::string_view version = line.substr(VersionPrefix.size());
            while (!version.empty() &&
                   (version.back() == ' ' || version.back() == '\t' || version.back() == '\r'))
                version.remove_suffix(1);
            return std::string(version);
        }
        start = end + 1;
    }
    return {};
}

bool FileMatchesDigest(const fs::path& path, std::string_view digest)
{
    // An empty digest stands for no known file: it matches nothing, and the file is not opened.
    if (digest.empty())
        return false;
    const std::optional<std::string> actual = StreamedDigest(path);
    // The comparison is exact, so the expected digest has to be written in lower case.
    return actual && *actual == digest;
}

fs::path RecordFileName(const fs::path& folder, std::int32_t record)
{
    // Record 35 becomes "0035", and longer numbers keep all their digits. The longest 32-bit
    // value, -2147483648, takes 11 characters and a terminator, which fits in the 16 bytes.
    char name[16] = {};
    std::snprintf(name, sizeof(name), "%04d", static_cast<int>(record));
    return folder / name;
}

std::optional<std::int32_t> ParseRecordNumber(const fs::path& path)
{
    const std::string name = FileNameUtf8(path);
    std::size_t at = 0;
    if (at < name.size() && name[at] == '-')
        ++at;
    const std::size_t firstDigit = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9')
        ++at;
    // At least one digit is needed, and only a dot or the end of the name may follow the digits.
    // "0035" and "0035.bin" both give 35, while "0035_5", "35a" and "-" give none.
    if (at == firstDigit || (at < name.size() && name[at] != '.'))
        return std::nullopt;

    std::int32_t record = 0;
    const char* const begin = name.data();
    const char* const end = name.data() + at;
    // Always read as decimal, so leading zeros do no harm. A number beyond 32 bits, such as
    // "4294967296", is reported as an error and gives none.
    const std::from_chars_result parsed = std::from_chars(begin, end, record);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return std::nullopt;
    return record;
}

void AddRecordFiles(const fs::path& folder, std::map<std::int32_t, FModFile>& files)
{
    AddRecordFilesOf(folder, files, false);
}

void AddRecordFilesOutsideArenaRecords(const fs::path& folder, std::map<std::int32_t, FModFile>& files)
{
    AddRecordFilesOf(folder, files, true);
}

std::optional<FGildedLedgerSubtitles> ReadGildedLedgerSubtitles(const fs::path& gameFiles, int discNumber,
                                                                const FMovieTableCatalogue& movieTables)
{
    if (discNumber != 1 && discNumber != 2)
        return std::nullopt;
    const std::optional<fs::path> executableFolder =
        RealSetFolder(gameFiles, "sub_executable/" + DiscFolderName("disc", discNumber));
    if (!executableFolder)
        return std::nullopt;
    const std::optional<fs::path> executablePath = FirstRegularFile(*executableFolder);
    if (!executablePath)
        return std::nullopt;
    TResult<std::optional<FBytes>> bytes = ReadRealFile(*executablePath, FBootExecutable::MaxFileBytes);
    if (!bytes || !bytes->has_value())
        return std::nullopt;
    const TResult<FBootExecutable> executable = ParsePsxExecutable(std::move(**bytes));
    // The subtitle entries are read from the executable only when its movie table is in the
    // catalogue; any other executable gives no subtitles.
    if (!executable || !IsKnownMovieTable(*executable, movieTables))
        return std::nullopt;

    FGildedLedgerSubtitles subtitles;
    subtitles.Entries = ReadMovieSubtitles(*executable);

    std::map<std::int32_t, fs::path> subtitleFiles;
    if (const std::optional<fs::path> folder = RealSetFolder(gameFiles, DiscFolderName("fmv", discNumber)))
        ForEachRecordFile(*folder, [&subtitleFiles](std::int32_t record, const fs::path& path)
                          { subtitleFiles[record] = path; });

    const std::uint64_t shift = discNumber == 2 ? SecondDiscRecordShift : 0;
    for (const FMovieSubtitleEntry& entry : subtitles.Entries)
    {
        // An entry with file index number 100 uses file 100 on disc 1 and file 105 on disc 2. The
        // tests below reject a sum that wrapped round or that does not fit the signed 32-bit key,
        // before it is cast.
        const std::uint64_t numbered = entry.FileIndexNumber + shift;
        if (numbered < entry.FileIndexNumber ||
            numbered > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        const auto file = subtitleFiles.find(static_cast<std::int32_t>(numbered));
        // All or nothing: a single entry without its file leaves the disc without subtitles.
        if (file == subtitleFiles.end())
            return std::nullopt;
        // Stored under the number without the shift, because LoadGildedLedgerMovieSubtitles looks
        // it up by the entry's own number.
        subtitles.Files[entry.FileIndexNumber] = file->second;
    }
    if (subtitles.Files.empty())
        return std::nullopt;
    return subtitles;
}

bool GildedLedgerPartyInUse(const FGildedLedgerBuild& build, const FGildedLedgerSettings& settings)
{
    // Setting 0 turns the whole build on and setting 8 asks for the party change. Setting 6, story
    // mode, rules it out, as does a build whose party files were not recognised.
    return settings[0] != 0 && settings[8] != 0 && build.PartyKnown && settings[6] == 0;
}

bool GildedLedgerArenaKnown(const FGildedLedgerBuild& build, std::uint8_t mode, bool script)
{
    switch (mode)
    {
    case 1:
        // Positions follow the order in which ReadGildedLedgerBuild fills the array: mode 1 uses 0
        // or 1, mode 2 uses 2 or 3, the higher of each pair being for the script.
        return build.ArenaKnown[script ? 1 : 0];
    case 2:
        return build.ArenaKnown[script ? 3 : 2];
    default:
        return false;
    }
}

std::uint8_t GildedLedgerArenaMode(const FGildedLedgerBuild& build, const FGildedLedgerSettings& settings)
{
    const std::uint8_t mode = settings[10];
    // A mode other than 1 or 2 also ends as 0, because GildedLedgerArenaKnown answers false for
    // it.
    if (settings[0] == 0 || mode == 0 || settings[6] != 0 ||
        !GildedLedgerArenaKnown(build, mode, settings[1] != 0))
        return 0;
    return mode;
}

std::vector<FModFile> ListGildedLedgerFiles(const FGildedLedgerBuild& build,
                                            const FGildedLedgerSettings& settings, int discNumber)
{
    if (settings[0] == 0 || (discNumber != 1 && discNumber != 2))
        return {};
    const bool firstDisc = discNumber == 1;
    const auto perDisc = [firstDisc](std::string_view first, std::string_view second)
    { return firstDisc ? first : second; };
    const fs::path& gameFiles = build.GameFilesFolder;
    const bool script = settings[1] != 0;
    const bool storyMode = settings[6] != 0;
    const bool music = settings[5] != 0;
    const bool partyInUse = GildedLedgerPartyInUse(build, settings);

    // From here on sets are added from the weakest to the strongest, each replacing records that
    // an earlier one supplied. Moving a block changes which file wins.
    std::map<std::int32_t, FModFile> files;
    // The party sets come in a variant with the script, so the plain script set is added only when
    // the party change is off.
    if (partyInUse)
        AddSet(gameFiles, script ? perDisc("Script_items", "Script_items2") : perDisc("items1", "items2"),
               files);
    else if (script)
        AddSet(gameFiles, perDisc("script1", "script2"), files);

    if (storyMode)
        AddSet(gameFiles,
               script ? perDisc("storyfiles_script_cd1", "storyfiles_script_cd2")
                      : perDisc("storyfiles_cd1", "storyfiles_cd2"),
               files);

    // The bug fix set is used only when neither a party nor a script set was added. It comes after
    // the story files and so wins where both hold a record.
    if (!partyInUse && !script)
        AddSet(gameFiles, perDisc("bug_fix1", "bug_fix2"), files);

    if (settings[2] == 2)
        AddSet(gameFiles, "resized_portraits", files);
    else if (settings[2] == 1)
        AddSet(gameFiles, "portraits", files);

    if (settings[9] != 0 && !storyMode && build.EnemiesKnown)
    {
        // Script and party change each alter the set: both give "monsters_both", one alone gives
        // "monsters_script" or "monsters_items", neither gives "Monsters".
        const std::string_view set = script ? (partyInUse ? "monsters_both" : "monsters_script")
                                            : (partyInUse ? "monsters_items" : "Monsters");
        AddSet(gameFiles, set, files);
    }

    const std::string_view musicSet = perDisc("music_1", "music_2");
    // Without the script the music files replace records whole. With it they would overwrite the
    // script's files, so only their script parts are attached further down.
    if (music && !script)
        AddSet(gameFiles, musicSet, files);

    switch (GildedLedgerArenaMode(build, settings))
    {
    case 1:
        // The last argument leaves out records 2617 to 2768 of the arena sets; a file that an
        // earlier set gave for one of them stays chosen.
        AddSet(gameFiles, script ? "filesbasic_script" : "filesbasic", files, true);
        break;
    case 2:
        AddSet(gameFiles, script ? "filesexpert_script" : "filesexpert", files, true);
        break;
    default:
        break;
    }

    if (settings[7] != 0)
        AddSet(gameFiles, "title_screen", files);
    if (settings[3] != 0)
        AddSet(gameFiles, settings[2] == 2 ? "vexta_gl/resized" : "vexta_gl/default", files);
    if (settings[4] != 0 && firstDisc)
        AddSet(gameFiles, script ? "ilvena_fix/new_script" : "ilvena_fix/og_script", files);

    // Runs after the last set because it extends files already chosen. For a music file "0700" it
    // looks for "0700_5" in "music_subfiles" and attaches it to the file chosen for record 700; a
    // record that no set supplied is left alone.
    if (music && script)
    {
        const std::optional<fs::path> musicFolder = RealSetFolder(gameFiles, musicSet);
        const std::optional<fs::path> subFiles = RealSetFolder(gameFiles, "music_subfiles");
        if (musicFolder && subFiles)
        {
            ForEachRecordFile(*musicFolder,
                              [&files, &subFiles](std::int32_t record, const fs::path& path)
                              {
                                  const auto chosen = files.find(record);
                                  if (chosen == files.end())
                                      return;
                                  const fs::path scripts = *subFiles / TextToPath(FileNameUtf8(path) + "_5");
                                  if (IsRealRegularFile(scripts))
                                      chosen->second.ScriptsPath = scripts;
                              });
        }
    }

    // Record 3088 stays only if the file that won record 3087 is the known marker. This has to
    // come before the loop below, which drops 3087 itself as held back.
    const auto marker = files.find(DialogueMarkerRecord);
    if (marker == files.end() || !FileMatchesDigest(marker->second.FilePath, build.Digests.DialogueMarker))
        files.erase(DialogueWindowsRecord);

    const FGildedLedgerDigests& digests = build.Digests;
    std::vector<FModFile> chosen;
    chosen.reserve(files.size());
    for (auto& [record, file] : files)
    {
        // Tested before IsHeldBack, which would drop record 35 outright. It passes only if the
        // winning file, from whichever set, has one of the five known digests.
        if (record == ArenaRecord)
        {
            const bool known = FileMatchesDigest(file.FilePath, digests.ArenaBasic) ||
                               FileMatchesDigest(file.FilePath, digests.ArenaBasicScript) ||
                               FileMatchesDigest(file.FilePath, digests.ArenaExpert) ||
                               FileMatchesDigest(file.FilePath, digests.ArenaExpertScript) ||
                               FileMatchesDigest(file.FilePath, digests.Record35Other);
            if (!known)
                continue;
        }
        else if (IsHeldBack(record))
        {
            continue;
        }
        // The map is walked in ascending order, so the result is sorted by record number with one
        // file for each.
        chosen.push_back(std::move(file));
    }
    return chosen;
}

FModFileMap::FOptionBytes GildedLedgerFeatures(const FGildedLedgerBuild& build,
                                               std::span<const FModFile> files,
                                               const FGildedLedgerSettings& settings)
{
    if (settings[0] == 0)
        return {};
    bool dialogueWindows = false;
    // Judged by the list passed in, not by the build's DialogueWindowsKnown, so the feature is on
    // only if record 3088 is really being replaced.
    for (const FModFile& file : files)
        dialogueWindows = dialogueWindows || file.RecordNumber == DialogueWindowsRecord;
    // The bytes stand in a fixed order: dialogue windows, party change, arena mode. The first two
    // are 0 or 1, the last 0, 1 or 2.
    return {static_cast<std::uint8_t>(dialogueWindows ? 1 : 0),
            static_cast<std::uint8_t>(GildedLedgerPartyInUse(build, settings) ? 1 : 0),
            GildedLedgerArenaMode(build, settings)};
}

TResult<FMovieSubtitleTrack> LoadGildedLedgerMovieSubtitles(const FGildedLedgerSubtitles& subtitles,
                                                            const FMovieSubtitleEntry& entry)
{
    const auto file = subtitles.Files.find(entry.FileIndexNumber);
    if (file != subtitles.Files.end())
    {
        // The file is looked up again at this point and may have gone since the build was read. A
        // missing, oversized or unreadable file ends in the general error below, while the
        // parser's own result is returned as it is.
        const TResult<std::optional<FBytes>> bytes = ReadRealFile(file->second, MaxGildedLedgerFileBytes);
        if (bytes && bytes->has_value())
            return ParseMovieSubtitleFile(**bytes, entry.Cues);
    }
    return MakeError("Gilded Ledger Build's subtitles of movie ", entry.MovieNumber, " cannot be read");
}

} // namespace Varnoth
