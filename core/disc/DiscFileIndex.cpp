/*
 * Decodes the table of start sectors and sizes in a boot executable into an index, and reads disc
 * files through its records. Build does the decoding once; Find then turns a directory and file
 * number into a record, and Locate goes the other way. The two read functions take such a record,
 * ask the disc for a replacement first, and go to the sectors only when there is none.
 * FindDiscMovie works from the records alone, so a replacement does not change the length it
 * gives.
 */
#include "core/disc/DiscFileIndex.h"

#include "core/base/Bytes.h"
#include "core/disc/BootExecutable.h"
#include "core/base/Checksums.h"
#include "core/disc/Iso9660.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

namespace
{

// Records of a known layout that the game never reads through the index: they are emptied so that
// nothing (the completeness check, the asset dump) takes them for files.
constexpr std::size_t KnownLayoutMinRecords = 382;
// Indexes count from 0 and BlankLast is included, so the range covers 97 records.
// KnownLayoutMinRecords is BlankSingle + 1: a higher index here needs a higher minimum, or Build
// would write past the end of Records.
constexpr std::size_t BlankFirst = 280;
constexpr std::size_t BlankLast = 376;
constexpr std::size_t BlankSingle = 381;

constexpr std::uint16_t NoDirectory = 0xFFFF;

// The most that a replacement may be zero-filled to: the largest size a record can declare.
constexpr std::uint64_t MaxDeliveredBytes = std::numeric_limits<std::int32_t>::max();

FFileIndexCatalogue MakeBuiltInCatalogue()
{
    FFileIndexCatalogue catalogue;
    for (int i = 0; i < 6; ++i)
        catalogue.Layouts.push_back(FKnownExecutableLayout{std::string(), i >= 2});
    return catalogue;
}

// The SHA-1 of the executable's loaded text (the bytes behind the header, as many as its text size).
std::string LoadedTextDigest(const FBootExecutable& executable)
{
    // Offset and length are both clamped to the file, so a file that ends within the header gives
    // an empty span, and one cut short in its text is hashed as far as it goes.
    const std::uint64_t begin = FBootExecutable::HeaderBytes;
    const std::uint64_t available = executable.Bytes.size() > begin ? executable.Bytes.size() - begin : 0;
    const std::uint64_t length = std::min<std::uint64_t>(available, executable.LoadedLength);
    return Sha1ToHex(ComputeSha1(FByteSpan(executable.Bytes)
                                     .subspan(std::min<std::uint64_t>(begin, executable.Bytes.size()),
                                              static_cast<std::size_t>(length))));
}

// The result points into the catalogue passed in, so it is good only while that catalogue's
// Layouts stay unchanged. If two rows hold the same digest, the first wins.
const FKnownExecutableLayout* FindKnownLayout(const FBootExecutable& executable,
                                              const FFileIndexCatalogue& catalogue)
{
    const bool anyKnown =
        std::any_of(catalogue.Layouts.begin(), catalogue.Layouts.end(),
                    [](const FKnownExecutableLayout& layout) { return !layout.TextDigest.empty(); });
    if (!anyKnown)
        return nullptr; // nothing could match: the text need not be hashed
    const std::string digest = LoadedTextDigest(executable);
    for (const FKnownExecutableLayout& layout : catalogue.Layouts)
        if (!layout.TextDigest.empty() && layout.TextDigest == digest)
            return &layout;
    return nullptr;
}

FError HoldsNoFile(const FDiscFileRecord& record)
{
    return MakeError("index record at sector ", record.StartSector, " holds no file");
}

// A record's replacement, if any; an error for a record without a file.
TResult<std::optional<FFileOverride>> FindReplacement(const FIso9660& disc, const FDiscFileRecord& record)
{
    // Tested before the lookup, so that no replacement gives content to a record without a file,
    // those emptied by Build included. Both read functions also rely on it for a positive size
    // before they cast it to unsigned.
    if (record.Size <= 0)
        return HoldsNoFile(record);
    return disc.FindRecordOverride(record);
}

// The size must be positive, since a negative one would turn into a huge unsigned number. Sizes 1
// and 2,048 give 2,048, while 2,049 gives (2,049 + 2,047) / 2,048 * 2,048 = 4,096.
std::uint64_t RoundUpToSectors(std::int32_t size)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(size);
    return (bytes + FIso9660::UserDataBytes - 1) / FIso9660::UserDataBytes * FIso9660::UserDataBytes;
}

} // namespace

const FFileIndexCatalogue& BuiltInFileIndexCatalogue()
{
    // Built on the first call and kept until the program ends, so the reference can be held, and
    // Build can use it as its default argument.
    static const FFileIndexCatalogue catalogue = MakeBuiltInCatalogue();
    return catalogue;
}

TResult<FDiscFileIndex> FDiscFileIndex::Build(const FBootExecutable& executable,
                                              const FFileIndexCatalogue& catalogue)
{
    const FByteSpan records = executable.View(RecordsAddress, RecordsBytes);
    const FByteSpan directories = executable.View(DirectoriesAddress, DirectoryCount * 2);
    if (records.empty() || directories.empty())
        return MakeError("the executable holds no file index");

    FDiscFileIndex index;
    index.Records.reserve(records.size() / RecordBytes);
    // Only whole records are taken: 32,764 bytes hold 4,680 of them and leave 4 bytes unread. A
    // table without an end mark stops there.
    for (std::size_t offset = 0; offset + RecordBytes <= records.size(); offset += RecordBytes)
    {
        // The size starts at offset 3, right behind the 24-bit sector. The bytes 10 00 00 00 08 00
        // 00 give sector 16 and size 2,048.
        const std::uint8_t* stored = records.data() + offset;
        const std::uint32_t start = static_cast<std::uint32_t>(stored[0]) |
                                    (static_cast<std::uint32_t>(stored[1]) << 8) |
                                    (static_cast<std::uint32_t>(stored[2]) << 16);
        if (start == EndMark)
            break;
        index.Records.push_back(FDiscFileRecord{start, LoadI32Le(stored + 3)});
    }
    for (std::uint32_t d = 0; d < DirectoryCount; ++d)
        index.DirectoryStarts[d] = LoadU16Le(directories.data() + 2 * d);

    const FKnownExecutableLayout* known = FindKnownLayout(executable, catalogue);
    if (known && index.Records.size() >= KnownLayoutMinRecords)
    {
        // The entries are overwritten, not erased: directory starts count positions in Records, so
        // erasing one would shift the file numbers of all later records.
        for (std::size_t r = BlankFirst; r <= BlankLast; ++r)
            index.Records[r] = FDiscFileRecord{};
        index.Records[BlankSingle] = FDiscFileRecord{};
        index.Subtitles = ReadMovieSubtitles(executable);
        // A base address that the executable does not cover is no error; MovieFrameBase then stays
        // empty.
        if (known->HasMovieFrameBase)
            if (const FByteSpan base = executable.View(MovieFrameBaseAddress, 4); !base.empty())
                index.MovieFrameBase = LoadU32Le(base.data());
    }
    return index;
}

const FDiscFileRecord* FDiscFileIndex::Find(std::int32_t directory, std::int32_t file) const
{
    if (directory < 0 || directory >= static_cast<std::int32_t>(DirectoryCount) || file < 1)
        return nullptr;
    // Start and file number both count from 1, hence the 2 taken off below: start 5 and file 3
    // give record 6. The table stores no directory lengths, so a file number past a directory's
    // last file reaches the records that follow it.
    const std::uint16_t start = DirectoryStarts[static_cast<std::size_t>(directory)];
    if (start == 0 || start == NoDirectory)
        return nullptr;
    // 64-bit: file numbers up to 2^31 - 1 cannot wrap.
    const std::uint64_t record = static_cast<std::uint64_t>(file) + start - 2;
    if (record >= Records.size())
        return nullptr;
    return &Records[static_cast<std::size_t>(record)];
}

std::optional<std::pair<std::int32_t, std::int32_t>> FDiscFileIndex::Locate(std::uint64_t recordIndex) const
{
    // Only a record of the index has a place in a directory; this also keeps the file number small.
    if (recordIndex >= Records.size())
        return std::nullopt;
    // The record belongs to the directory that begins closest at or before it. Starts need not be
    // in ascending order, so the whole array is scanned. With starts 1, 10 and 4, record 6 belongs
    // to the third directory as file 6 - 3 + 1 = 4.
    std::optional<std::int32_t> best;
    std::uint64_t bestFirst = 0;
    for (std::uint32_t d = 0; d < DirectoryCount; ++d)
    {
        const std::uint16_t start = DirectoryStarts[d];
        if (start == 0 || start == NoDirectory)
            continue;
        const std::uint64_t first = std::uint64_t{start} - 1;
        if (first > recordIndex)
            continue;
        // Strictly greater: on a tie the lower directory, found first, stays.
        if (!best || first > bestFirst)
        {
            best = static_cast<std::int32_t>(d);
            bestFirst = first;
        }
    }
    if (!best)
        return std::nullopt;
    return std::make_pair(*best, static_cast<std::int32_t>(recordIndex - bestFirst + 1));
}

TResult<FBytes> ReadIndexedFile(const FIso9660& disc, const FDiscFileRecord& record)
{
    TResult<std::optional<FFileOverride>> replacement = FindReplacement(disc, record);
    if (replacement.HasError())
        return std::move(replacement).Error();
    if (replacement->has_value())
    {
        FFileOverride& file = **replacement;
        // Only growth is limited. A size within the bytes at hand just cuts them, so it needs no
        // bound.
        if (file.Size > file.Bytes.size() && file.Size > MaxDeliveredBytes)
            return MakeError("the replacement of index record at sector ", record.StartSector, " claims ",
                             file.Size, " bytes");
        // Three bytes with a Size of 5 gain two zero bytes; with a Size of 2 they lose the last
        // one.
        file.Bytes.resize(static_cast<std::size_t>(file.Size));
        return std::move(file.Bytes);
    }
    return disc.ReadSectors(record.StartSector, static_cast<std::uint64_t>(record.Size));
}

TResult<FBytes> ReadIndexedFileSectors(const FIso9660& disc, const FDiscFileRecord& record)
{
    TResult<std::optional<FFileOverride>> replacement = FindReplacement(disc, record);
    if (replacement.HasError())
        return std::move(replacement).Error();
    if (replacement->has_value())
        return std::move((*replacement)->Bytes);
    return disc.ReadSectors(record.StartSector, RoundUpToSectors(record.Size));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> FindDiscMovie(const FDiscFileIndex& index,
                                                                     std::int32_t movie)
{
    // A count record with size -3 stands for movies 0 to 2, which are files 2 to 4. A size of 0
    // passes the next test but leaves no valid movie number.
    const FDiscFileRecord* count = index.Find(FDiscFileIndex::MovieDirectory, 1);
    if (!count || count->Size > 0)
        return std::nullopt;
    // The count is the negated size, taken in 64 bits: the most negative size has no 32-bit negation.
    const std::int64_t movies = -static_cast<std::int64_t>(count->Size);
    if (movie < 0 || movie >= movies)
        return std::nullopt;
    // movie + 2 may pass the 32-bit range; no directory reaches that far.
    if (movie > std::numeric_limits<std::int32_t>::max() - 2)
        return std::nullopt;
    const FDiscFileRecord* record = index.Find(FDiscFileIndex::MovieDirectory, movie + 2);
    if (!record || record->Size <= 0)
        return std::nullopt;
    // The division drops a partial movie sector at the end: 5,000 bytes count as 2 sectors.
    return std::make_pair(record->StartSector,
                          static_cast<std::uint32_t>(record->Size) / FDiscFileIndex::MovieSectorBytes);
}

} // namespace Varnoth
