/*
 * Plans, claims and fills the asset folder of one disc. OpenExternalAssets turns the file index
 * and the movies into entries and a manifest text, compares that text with a manifest already in
 * the folder and writes nothing. FDiscAssetDump::Create takes this plan and writes the manifest;
 * repeated Step calls then copy the entries. The steps share NextEntry, PartialPath, Output and
 * EntryBytesWritten, so a half-written file goes on in the next call. Data passes from the disc
 * into a ".partial" file, which gets its final name only when complete.
 */
#include "core/assets/DiscAssetFolder.h"

#include "core/assets/AssetPaths.h"
#include "core/base/CdSectorGeometry.h"
#include "core/base/Checksums.h"
#include "core/base/FileHelpers.h"
#include "core/base/Path.h"

#include <algorithm>
#include <limits>
#include <map>
#include <system_error>
#include <utility>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// Skipped files count towards this too. They use none of the byte budget, so without this cap one
// step over a folder dumped before would inspect every entry in a single call.
constexpr std::uint32_t MaxFilesPerStep = 64;
constexpr std::size_t MaxSourceNameLength = 80;
constexpr const char* ManifestName = "manifest.tsv";
constexpr const char* ManifestPartialName = "manifest.tsv.partial";
constexpr const char* DifferentLayoutMessage =
    "asset manifest belongs to a different disc layout; choose a fresh asset folder";

// A ".partial" file left by an earlier run is removed before it is written again: the name itself goes (a
// link or a second hard link planted there is dropped), so the write never reaches another file.
void RemoveLeftoverPartial(const std::filesystem::path& partial)
{
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
}

// A number in decimal with leading zeros up to `width` digits; wider numbers are written in full.
std::string Padded(std::uint64_t value, std::size_t width)
{
    // Padded(7, 4) gives "0007" and Padded(12345, 4) gives "12345".
    std::string text = JoinText(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// A relative path as the manifest and messages show it: "/" separators on every system.
std::string GenericText(const fs::path& path)
{
    // The UTF-8 bytes are copied one by one, so the text does not depend on the system's own path
    // encoding.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The name becomes one folder component and one field of the manifest. The permitted characters
// leave out separators, tabs and line feeds, so it can neither name a deeper path nor break the
// manifest's lines.
bool IsValidSourceName(std::string_view name)
{
    if (name.empty() || name.size() > MaxSourceNameLength || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                                  c == '_';
                       });
}

std::uint64_t RoundUpToSectors(std::uint64_t bytes)
{
    // With 2,048-byte sectors, 1 byte gives 2,048, 2,048 stays as it is, 2,049 gives 4,096 and 0
    // stays 0.
    return (bytes + CdUserDataBytes - 1) / CdUserDataBytes * CdUserDataBytes;
}

// The bytes a stored sector of the image holds: 2,352 for an image of raw sectors, else 2,048.
std::uint32_t StoredSectorBytes(const FIso9660& disc)
{
    return disc.GetSectorSize() == CdRawSectorBytes ? CdRawSectorBytes : CdUserDataBytes;
}

// Whole file compared as raw bytes; false when it cannot be read or differs.
bool FileEquals(const fs::path& path, std::string_view expected)
{
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return false;
    // A file shorter than the expected text makes the read fail. With an empty text nothing is
    // read, and the end-of-file test below decides alone.
    std::string content(expected.size(), '\0');
    input.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (!input || static_cast<std::size_t>(input.gcount()) != content.size())
        return false;
    // Nothing may follow: the size was checked, but the file may have grown meanwhile.
    if (input.peek() != std::ifstream::traits_type::eof())
        return false;
    return content == expected;
}

// One movie's number, which names its file, and its length in sectors, which gives the stored size
// in place of the size the index declares.
struct FMovieSpan
{
    std::uint32_t Number = 0;
    std::uint32_t Sectors = 0;
};

} // namespace

fs::path DiscAssetRecordPath(const FDiscFileIndex& index, std::uint64_t record)
{
    if (const auto place = index.Locate(record))
    {
        // Directory 1, file 5 becomes files/01/0005.bin; record 42 without a place becomes
        // records/000042.bin.
        return fs::path("files") / Padded(static_cast<std::uint64_t>(place->first), 2) /
               (Padded(static_cast<std::uint64_t>(place->second), 4) + ".bin");
    }
    return fs::path("records") / (Padded(record, 6) + ".bin");
}

TResult<bool> CheckAssetManifest(const fs::path& root, std::string_view expected)
{
    // The strict check lets a root that does not exist yet pass, so a folder never dumped to ends
    // below as "no manifest" and not as an error.
    const TResult<bool> allowed = CheckAssetPath(root, ManifestName, false);
    if (allowed.HasError())
        return allowed.Error();

    const fs::path path = root / ManifestName;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error)
    {
        // A missing file may be reported through the error code or only through the file type, so
        // both are tested.
        if (error == std::errc::no_such_file_or_directory)
            return false;
        return MakeError("cannot inspect asset manifest: ", SystemErrorText(error));
    }
    if (status.type() == fs::file_type::not_found)
        return false;

    // The size is compared first, so a manifest of another length is refused without being opened.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size != expected.size() || !FileEquals(path, expected))
        return MakeError(DifferentLayoutMessage);
    return true;
}

TResult<bool> WriteAssetManifest(const fs::path& root, std::string_view text)
{
    if (const TResult<bool> made = MakeAssetParentFolder(root, ManifestName); made.HasError())
        return made.Error();
    // An existing manifest settles the matter before anything is written: the same text needs no
    // work, and another layout's text ends here with the error.
    const TResult<bool> present = CheckAssetManifest(root, text);
    if (present.HasError())
        return present.Error();
    if (present.Value())
        return true;

    if (const TResult<bool> made = MakeAssetParentFolder(root, ManifestPartialName); made.HasError())
        return made.Error();
    const fs::path partial = root / ManifestPartialName;
    {
        RemoveLeftoverPartial(partial);
        std::ofstream output(partial, std::ios::binary | std::ios::trunc);
        if (!output)
            return MakeError("cannot write asset manifest");
        output.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!output)
            return MakeError("cannot write asset manifest");
        // Closing flushes the buffered bytes. It is done by hand because the destructor would hide
        // a failure, and an incomplete manifest would then be published.
        output.close();
        if (!output)
            return MakeError("cannot write asset manifest");
    }

    const TResult<bool> published = PublishFile(partial, root / ManifestName);
    if (published.HasError())
        return published.Error();
    if (published.Value())
        return true;
    // Another manifest took the name meanwhile: it must be this layout's.
    return CheckAssetManifest(root, text);
}

TResult<std::shared_ptr<FExternalAssets>> OpenExternalAssets(const fs::path& assetsFolder,
                                                             std::string_view sourceName,
                                                             const FIso9660& disc,
                                                             const FDiscFileIndex& index)
{
    if (!IsValidSourceName(sourceName))
        return MakeError("invalid disc asset source name");

    // CheckAssetPath wants a root that is absolute and equal to its canonical form, so the folder
    // is resolved before the source name is checked against it.
    const fs::path resolved = MakeCanonicalPath(assetsFolder);
    if (resolved.empty())
        return MakeError("cannot resolve asset folder");
    const fs::path sourcePath = TextToPath(std::string(sourceName));
    if (const TResult<bool> allowed = CheckAssetPath(resolved, sourcePath, false); allowed.HasError())
        return allowed.Error();
    fs::path root = resolved / sourcePath;

    // The movies by start sector; of two movies at one sector the first stays.
    std::map<std::uint32_t, FMovieSpan> movies;
    // Movie numbers are tried from 0 upwards, and the first number without a movie ends the list.
    for (std::int32_t number = 0;; ++number)
    {
        const auto movie = FindDiscMovie(index, number);
        if (!movie)
            break;
        movies.emplace(movie->first, FMovieSpan{static_cast<std::uint32_t>(number), movie->second});
    }

    // This size goes into the manifest and into the movies' stored sizes, so a raw image and a
    // 2,048-byte image of the same disc get different manifests.
    const std::uint32_t sectorBytes = StoredSectorBytes(disc);
    std::string body = JoinText("varnoth-assets\t1\nsource\t", sourceName, "\nsector-bytes\t", sectorBytes,
                                "\nimage-sectors\t", disc.GetSectorCount(),
                                "\nrecord\tlba\tdeclared-bytes\tstored-bytes\tpath\n");

    std::vector<FDiscAssetEntry> entries;
    std::map<std::uint32_t, FDiscAssetEntry> movieTable;
    for (std::size_t record = 0; record < index.Records.size(); ++record)
    {
        const FDiscFileRecord& file = index.Records[record];
        body += JoinText(static_cast<std::uint64_t>(record), '\t', file.StartSector, '\t', file.Size, '\t');
        // A record without data keeps its manifest line but gets no entry. Positions in the entry
        // list can therefore differ from record numbers. Record 3 with sector 0 and size 0 is
        // written as 3, 0, 0, 0 and "-".
        if (file.Size <= 0)
        {
            body += "0\t-\n";
            continue;
        }

        FDiscAssetEntry entry;
        entry.StartSector = file.StartSector;
        entry.DeclaredBytes = file.Size;
        // A record is taken for a movie by its start sector alone. Its stored size then comes from
        // the movie's sector count: 100 sectors of a raw image make 235,200 bytes. Any other file
        // is rounded up to whole sectors, so 5,000 declared bytes are stored as 6,144.
        if (const auto movie = movies.find(file.StartSector); movie != movies.end())
        {
            entry.RelativePath = fs::path("movies") / (Padded(movie->second.Number, 2) + ".str");
            // The product is formed in 64 bits, because in 32 bits it would wrap for a movie of 4
            // GiB or more.
            entry.StoredBytes = std::uint64_t{sectorBytes} * movie->second.Sectors;
            entry.Movie = true;
            // The table takes its copy here, before the entry is moved into the list below.
            movieTable.emplace(entry.StartSector, entry);
        }
        else
        {
            entry.RelativePath = DiscAssetRecordPath(index, record);
            entry.StoredBytes = RoundUpToSectors(static_cast<std::uint64_t>(file.Size));
        }
        body += JoinText(entry.StoredBytes, '\t', GenericText(entry.RelativePath), '\n');
        entries.push_back(std::move(entry));
    }

    // The hash covers the body only, since its own line cannot be part of what it hashes. Any
    // change to the order or format of the body changes the hash and makes existing folders count
    // as another layout.
    const FByteSpan bodyBytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    std::string manifest = JoinText("layout-sha1\t", Sha1ToHex(ComputeSha1(bodyBytes)), '\n');
    manifest += body;

    // No manifest and an equal one are both fine here; only a different one stops the plan.
    const TResult<bool> present = CheckAssetManifest(root, manifest);
    if (present.HasError())
        return present.Error();
    return std::make_shared<FExternalAssets>(std::move(root), std::move(entries), std::move(movieTable), disc,
                                             std::move(manifest));
}

FDiscAssetDump::FDiscAssetDump(fs::path root, const FIso9660& disc, std::vector<FDiscAssetEntry> entries)
    : Root(std::move(root)), Disc(disc), Entries(std::move(entries))
{
    // The totals are fixed here from the stored sizes, the same measure that the steps and the
    // skipped files add to BytesDone.
    Progress.FilesTotal = static_cast<std::uint32_t>(Entries.size());
    for (const FDiscAssetEntry& entry : Entries)
        Progress.BytesTotal += entry.StoredBytes;
}

TResult<FDiscAssetDumpPointer> FDiscAssetDump::Create(const FExternalAssets& assets)
{
    // Assets made without a disc layout (no manifest) are never dumped: an empty manifest would claim the
    // folder for no layout at all.
    if (assets.GetManifest().empty())
        return MakeError("the disc's asset folder has no manifest to dump with");
    // The manifest goes in before any file, so even a dump that stops early leaves a folder tied
    // to its layout, and a later run can tell whether it may continue there.
    const TResult<bool> written = WriteAssetManifest(assets.GetRoot(), assets.GetManifest());
    if (written.HasError())
        return written.Error();
    return FDiscAssetDumpPointer(new FDiscAssetDump(assets.GetRoot(), assets.GetDisc(), assets.GetEntries()));
}

// Needs NextEntry to be below the number of entries. True means that Output is open on an empty
// partial file; false means that the entry was skipped and NextEntry has already moved on. On an
// error NextEntry stays, so the same entry is still the current one.
TResult<bool> FDiscAssetDump::StartEntry(std::uint32_t& filesCompleted)
{
    const FDiscAssetEntry& entry = Entries[NextEntry];
    CurrentPathText = GenericText(entry.RelativePath);
    if (const TResult<bool> made = MakeAssetParentFolder(Root, entry.RelativePath); made.HasError())
        return made.Error();

    const fs::path finalPath = Root / entry.RelativePath;
    std::error_code error;
    const fs::file_status status = fs::status(finalPath, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return MakeError("cannot inspect exported asset: ", SystemErrorText(error));
    if (!error && status.type() != fs::file_type::not_found)
    {
        // Something other than a file under the final name, such as a folder, cannot count as a
        // dumped copy, so it is an error and not a skip.
        if (status.type() != fs::file_type::regular)
            return MakeError("asset output is not a regular file");
        // Dumped before (or edited by the player): kept as it is.
        Progress.BytesDone += entry.StoredBytes;
        ++Progress.FilesDone;
        ++filesCompleted;
        ++NextEntry;
        return false;
    }

    const fs::path partialRelative = TextToPath(CurrentPathText + ".partial");
    if (const TResult<bool> made = MakeAssetParentFolder(Root, partialRelative); made.HasError())
        return made.Error();
    const fs::path partial = Root / partialRelative;
    RemoveLeftoverPartial(partial);
    // One stream object serves all entries, so error flags left from an earlier attempt are
    // dropped first.
    Output.clear();
    Output.open(partial, std::ios::binary | std::ios::trunc);
    if (!Output)
        return MakeError("cannot create asset output: ", CurrentPathText);
    // Set only after the file has opened: Step reads a non-empty path as "an entry is in
    // progress", and Cancel removes the file it names.
    PartialPath = partial;
    EntryBytesWritten = 0;
    return true;
}

TResult<bool> FDiscAssetDump::Step(std::uint64_t budget)
{
    if (Finished || Closed)
        return true;

    std::uint32_t filesCompleted = 0;
    std::uint64_t callBytes = 0;
    // The test for zero bytes lets even a budget of 0 write one sector, so repeated calls always
    // move forward. Skipped files leave callBytes alone, and the loop goes on to the next entry.
    while (NextEntry < Entries.size() && filesCompleted < MaxFilesPerStep &&
           (callBytes < budget || callBytes == 0))
    {
        if (PartialPath.empty())
        {
            const TResult<bool> started = StartEntry(filesCompleted);
            if (started.HasError())
                return started.Error();
            if (!started.Value())
                continue;
        }

        const FDiscAssetEntry& entry = Entries[NextEntry];
        if (EntryBytesWritten < entry.StoredBytes)
        {
            // This choice matches StoredSectorBytes for movies and RoundUpToSectors for other
            // files, so each stored size is a whole number of units.
            const std::uint64_t unit =
                entry.Movie && Disc.GetSectorSize() == CdRawSectorBytes ? CdRawSectorBytes : CdUserDataBytes;
            const std::uint64_t room = budget > callBytes ? budget - callBytes : 0;
            // At least one unit, otherwise the rest of the budget cut down to whole units. With a
            // budget of 5,000 and units of 2,048 the first chunk is 4,096; the remaining 904 are
            // raised to 2,048, so the call writes 6,144 bytes, less than one unit over the budget.
            std::uint64_t chunk = std::max(unit, room);
            chunk -= chunk % unit;
            // Both sides are multiples of the unit, so the result is one as well and the sector
            // division below leaves no remainder.
            chunk = std::min(chunk, entry.StoredBytes - EntryBytesWritten);
            // The position is worked out from the bytes already written, which is how an entry
            // resumes in a later step: 4,096 bytes written in units of 2,048 continue at the third
            // sector.
            const std::uint64_t firstSector = entry.StartSector + EntryBytesWritten / unit;

            if (entry.Movie)
            {
                for (std::uint64_t offset = 0; offset < chunk; offset += unit)
                {
                    const std::uint64_t sector = firstSector + offset / unit;
                    // The sum is 64 bits wide, while the read takes 32; without this test the cast
                    // would wrap round to a low sector and copy the wrong data.
                    if (sector > std::numeric_limits<std::uint32_t>::max())
                        return MakeError("cannot read sector ", sector);
                    TResult<FBytes> bytes = Disc.ReadStoredSector(static_cast<std::uint32_t>(sector));
                    if (bytes.HasError())
                        return std::move(bytes).Error();
                    // The stored sector is one unit; a shorter one would leave the file short.
                    const FBytes& data = bytes.Value();
                    const std::size_t length =
                        std::min<std::size_t>(data.size(), static_cast<std::size_t>(unit));
                    Output.write(reinterpret_cast<const char*>(data.data()),
                                 static_cast<std::streamsize>(length));
                    if (!Output || length != unit)
                        return MakeError("cannot write asset output: ", CurrentPathText);
                    // Counted sector by sector: a read that fails further on leaves the file and the count
                    // alike, so that a later step goes on from there without writing a sector twice.
                    EntryBytesWritten += unit;
                    Progress.BytesDone += unit;
                    callBytes += unit;
                }
            }
            else
            {
                if (firstSector > std::numeric_limits<std::uint32_t>::max())
                    return MakeError("cannot read sector ", firstSector);
                // The whole chunk is read at once, and the counters move only after it has been
                // written in full. A failed read therefore leaves the file and the counts as they
                // were.
                TResult<FBytes> bytes = Disc.ReadSectors(static_cast<std::uint32_t>(firstSector), chunk);
                if (bytes.HasError())
                    return std::move(bytes).Error();
                const FBytes& data = bytes.Value();
                Output.write(reinterpret_cast<const char*>(data.data()),
                             static_cast<std::streamsize>(data.size()));
                if (!Output || data.size() != chunk)
                    return MakeError("cannot write asset output: ", CurrentPathText);
                EntryBytesWritten += chunk;
                Progress.BytesDone += chunk;
                callBytes += chunk;
            }
        }

        // An entry that the budget cut short does not get here: its stream stays open for the next
        // step. A stored size of 0 arrives at once and publishes an empty file.
        if (EntryBytesWritten == entry.StoredBytes)
        {
            // Closing before publishing brings out write errors that were still buffered, so the
            // final name never goes to a file whose last bytes failed.
            Output.close();
            if (!Output)
                return MakeError("cannot finish asset output: ", CurrentPathText);
            // Only an error matters here. If the name was taken meanwhile, the entry counts as
            // done, just like one skipped at the start.
            const TResult<bool> published = PublishFile(PartialPath, Root / entry.RelativePath);
            if (published.HasError())
                return published.Error();
            // The empty path sends the next round to StartEntry and keeps a later Cancel away from
            // this entry.
            PartialPath.clear();
            ++Progress.FilesDone;
            ++filesCompleted;
            ++NextEntry;
        }
    }

    // Also true on the first call for a disc without entries.
    Finished = NextEntry == Entries.size();
    return Finished;
}

// Files already published stay, so a new dump skips them and carries on. A second call does
// nothing more, because the path is empty by then.
void FDiscAssetDump::Cancel()
{
    if (Finished)
        return;
    // The stream is closed first, since Windows does not remove a file that is still open this
    // way.
    if (Output.is_open())
        Output.close();
    if (!PartialPath.empty())
    {
        std::error_code ignored;
        fs::remove(PartialPath, ignored);
        PartialPath.clear();
    }
    // From now on Step returns true without writing; the progress counts keep their last values.
    Closed = true;
}

void DestroyDiscAssetDump(FDiscAssetDump* dump) noexcept
{
    if (dump == nullptr)
        return;
    // Runs for every dump held by an FDiscAssetDumpPointer, so dropping the pointer midway leaves
    // no partial file of the current entry open. A finished dump passes through Cancel unchanged.
    dump->Cancel();
    delete dump;
}

} // namespace Varnoth
