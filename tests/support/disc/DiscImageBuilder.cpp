/*
 * Builds ISO 9660 volumes in memory from added directories, files and hand-made records, and wraps
 * them as CD sectors; it also makes boot files and cue sheets. The Add methods just collect input.
 * Layout then turns it into a plan of sector positions, directory data and path tables, and
 * BuildUserData copies that plan and the file contents into a flat image. The raw, mode 1 and
 * frame builders wrap this image sector by sector and lay the raw sector overrides over the
 * result. The plan is computed anew on each call, so queries and builds agree as long as nothing
 * is added between them.
 */
#include "tests/support/disc/DiscImageBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace Varnoth::Test
{

namespace
{

constexpr std::uint32_t SectorBytes = CdUserDataBytes;
// The volume descriptors begin at sector 16 by the standard; the sectors before it stay zero in
// the user data.
constexpr std::uint32_t DescriptorSector = 16;
constexpr std::uint32_t TerminatorSector = 17;
constexpr std::uint32_t FirstPathTableSector = 18;
constexpr std::size_t RootRecordOffset = 156;
constexpr std::size_t XaFieldBytes = 14;

// Every record and descriptor carries the same recording time: 2000-01-01 00:00:00 GMT.
constexpr std::uint8_t RecordDate[7] = {100, 1, 1, 0, 0, 0, 0};
// Sixteen digits: year, month, day, hour, minute, second and hundredths. The field's 17th byte,
// the offset from GMT, is not part of this text.
constexpr char DescriptorDate[] = "2000010100000000";
constexpr char NoDate[] = "0000000000000000";

// Rounds up: 0 bytes need 0 sectors, 2,048 need 1 and 2,049 need 2. The sum is made in 64 bits, so
// a size near the 32-bit limit does not wrap.
std::uint32_t SectorsFor(std::uint64_t bytes)
{
    return static_cast<std::uint32_t>((bytes + SectorBytes - 1) / SectorBytes);
}

// ISO 9660 stores many numbers twice, little-endian and then big-endian: 1 becomes 01 00 00 01.
void StoreBothU16(std::uint8_t* p, std::uint16_t v)
{
    StoreU16Le(p, v);
    StoreU16Be(p + 2, v);
}

void StoreBothU32(std::uint8_t* p, std::uint32_t v)
{
    StoreU32Le(p, v);
    StoreU32Be(p + 4, v);
}

// Writes text into a fixed field, padded with blanks (or cut).
void StorePadded(std::uint8_t* p, std::size_t width, std::string_view text)
{
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), std::min(width, text.size()));
}

// Splits "DIR/SUB/NAME" into its parent "DIR/SUB" and "NAME"; the root's children have the parent "".
std::pair<std::string, std::string> SplitPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {std::string(), std::string(path)};
    return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// Drops slashes at both ends so that "/DIR/" and "DIR" name the same directory; a path of slashes
// alone becomes "", which stands for the root. Doubled slashes inside a path are kept.
std::string CleanPath(std::string_view path)
{
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

// ISO 9660 orders the records of a directory by file name, then extension, each compared as if the
// shorter were padded with blanks, then by version, highest first.
struct FSortKey
{
    std::string Name;
    std::string Extension;
    std::uint32_t Version = 0;
};

// Splits "README.TXT;2" into "README", "TXT" and 2. An identifier without a semicolon gets version
// 0, and characters after the semicolon that are not digits are skipped.
FSortKey SortKeyOf(std::string_view identifier)
{
    FSortKey key;
    const auto semicolon = identifier.find(';');
    if (semicolon != std::string_view::npos)
    {
        for (char c : identifier.substr(semicolon + 1))
            if (c >= '0' && c <= '9')
                key.Version = key.Version * 10 + static_cast<std::uint32_t>(c - '0');
        identifier = identifier.substr(0, semicolon);
    }
    const auto dot = identifier.find('.');
    // Without a dot the position is npos, and substr then takes the whole identifier as the name.
    key.Name = std::string(identifier.substr(0, dot));
    if (dot != std::string_view::npos)
        key.Extension = std::string(identifier.substr(dot + 1));
    return key;
}

// Returns a negative, zero or positive order. "A" and "A " are equal, because the missing
// character counts as a blank. Bytes compare as unsigned, so those from 0x80 up sort after ASCII.
int ComparePadded(const std::string& a, const std::string& b)
{
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i)
    {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

bool IdentifierLess(std::string_view a, std::string_view b)
{
    const FSortKey ka = SortKeyOf(a);
    const FSortKey kb = SortKeyOf(b);
    if (const int c = ComparePadded(ka.Name, kb.Name); c != 0)
        return c < 0;
    if (const int c = ComparePadded(ka.Extension, kb.Extension); c != 0)
        return c < 0;
    // The comparison is turned round on purpose: "A.TXT;2" comes before "A.TXT;1".
    return ka.Version > kb.Version;
}

// The fixed part is 33 bytes, and a pad byte follows an identifier of even length so that the
// record's length is even. One character gives 34 bytes, twelve give 46, or 60 with the XA field.
// Layout measures directories with this before it makes the records, so it must agree with
// MakeDirectoryRecord.
std::size_t RecordLength(std::size_t identifierLength, bool xa)
{
    std::size_t length = 33 + identifierLength + (identifierLength % 2 == 0 ? 1 : 0);
    if (xa)
        length += XaFieldBytes;
    return length;
}

// Packs records into sectors the way ISO 9660 asks: a record that would cross a sector boundary starts
// the next sector instead. Returns the byte position of each record and the number of sectors.
std::pair<std::vector<std::size_t>, std::uint32_t> PackRecords(const std::vector<std::size_t>& lengths)
{
    std::vector<std::size_t> positions;
    std::size_t position = 0;
    for (const std::size_t length : lengths)
    {
        const std::size_t used = position % SectorBytes;
        // A record that ends exactly at the boundary stays. At position 2000 a record of 60 bytes
        // would end at 2060, so it moves to 2048 and leaves a gap of 48 bytes.
        if (used + length > SectorBytes)
            position += SectorBytes - used;
        positions.push_back(position);
        position += length;
    }
    // Even an empty list takes one sector.
    return {positions, std::max<std::uint32_t>(1, SectorsFor(position))};
}

} // namespace

FBytes MakeDirectoryRecord(const FDirectoryRecordFields& fields)
{
    const bool xa = fields.XaAttributes.has_value();
    const std::size_t length = RecordLength(fields.Identifier.size(), xa);
    // The record's length is stored in one byte. Without the XA field the longest identifier has
    // 221 characters (254 bytes); 222 would need a pad byte and reach 256.
    if (length > 255)
        throw std::invalid_argument("directory record identifier too long: " + fields.Identifier);
    // Filled with zeros, which leaves the pad byte and the reserved XA bytes at zero without
    // further writes.
    FBytes record(length, 0);
    std::uint8_t* p = record.data();
    p[0] = static_cast<std::uint8_t>(length);
    p[1] = 0; // no extended attribute record
    StoreBothU32(p + 2, fields.StartSector);
    StoreBothU32(p + 10, fields.Size);
    std::memcpy(p + 18, RecordDate, sizeof RecordDate);
    p[25] = fields.IsDirectory ? 0x02 : 0x00;
    p[26] = 0; // not interleaved in the ISO 9660 sense
    p[27] = 0;
    StoreBothU16(p + 28, 1); // volume sequence number
    p[32] = static_cast<std::uint8_t>(fields.Identifier.size());
    std::memcpy(p + 33, fields.Identifier.data(), fields.Identifier.size());
    if (xa)
    {
        // CD-ROM XA system use: owner group and user (0), attributes big-endian, "XA", file number, reserved.
        std::uint8_t* s = p + length - XaFieldBytes;
        StoreU16Be(s + 4, *fields.XaAttributes);
        s[6] = 'X';
        s[7] = 'A';
        s[8] = fields.XaFileNumber;
    }
    return record;
}

// The plan that every builder and query works from. It holds finished bytes for directories and
// path tables, but just positions for files, whose contents stay in the builder.
struct FIsoBuilder::FLayout
{
    struct FDirectory
    {
        std::string Path;
        std::string Name;
        std::size_t Parent = 0; // index into Directories; the root is its own parent
        std::vector<std::size_t> SubDirectories;
        std::vector<std::size_t> Files;
        std::uint32_t Start = 0;
        std::uint32_t Sectors = 0;
        FBytes Data;
    };
    // Sectors is the room the file takes in the image; RecordedSize is the byte count its
    // directory record claims. Options can set each one apart from the content's real size.
    struct FFilePlace
    {
        std::uint32_t Start = 0;
        std::uint32_t Sectors = 0;
        std::uint32_t RecordedSize = 0;
    };

    std::vector<FDirectory> Directories; // path-table order; [0] is the root
    std::vector<FFilePlace> FilePlaces;  // one per added file
    FBytes LPathTable;
    FBytes MPathTable;
    std::uint32_t PathTableBytes = 0;
    std::uint32_t LPathTableStart = 0;
    std::uint32_t MPathTableStart = 0;
    std::uint32_t TotalSectors = 0;
    // BuildRawSectors marks these sectors in their subheaders.
    std::set<std::uint32_t> LastSectors; // sectors that end a descriptor set, table, directory or file
};

FIsoBuilder::FIsoBuilder(std::string volumeId) : VolumeId(std::move(volumeId)) {}

// The root needs no entry, so an empty path is ignored. Naming a directory twice does no harm,
// since Layout gathers the paths in a set.
void FIsoBuilder::AddDirectory(std::string_view path)
{
    const std::string clean = CleanPath(path);
    if (!clean.empty())
        Directories.push_back(clean);
}

void FIsoBuilder::AddFile(std::string_view path, FBytes content, FIsoFileOptions options)
{
    const std::string clean = CleanPath(path);
    if (clean.empty())
        throw std::invalid_argument("a file needs a name");
    Files.push_back({clean, std::move(content), options});
}

// The record is written as given, after the sorted entries of its directory. It does not create
// the directory: the path has to match one that exists through AddDirectory or through a file or
// directory below it.
void FIsoBuilder::AddDirectoryRecord(std::string_view directoryPath, FBytes record)
{
    ExtraRecords.push_back({CleanPath(directoryPath), std::move(record)});
}

// The sector is kept apart from the volume's user data and replaces whatever the raw builders put
// at that position. Layout lengthens the volume to reach it, so BuildUserData has zeros or file
// content there instead.
void FIsoBuilder::AddForm2Sector(std::uint32_t sector, FByteSpan userData, FSubheader subheader)
{
    RawSectors.push_back({sector, MakeMode2Form2Sector(sector, userData, subheader)});
}

// Works in two passes, because directory records hold start sectors while start sectors depend on
// how large the directories are. The first pass measures records, whose lengths depend on
// identifiers and XA fields alone, and fixes every directory's size. Then the path tables,
// directories and files get their positions in that order, and the second pass writes the records
// with the final numbers.
FIsoBuilder::FLayout FIsoBuilder::Layout() const
{
    FLayout layout;

    // Directories: the root, every named one, and every parent of a directory or file.
    std::set<std::string> directoryPaths = {""};
    // "A/B/C" adds "A/B/C", "A/B" and "A". The walk ends at "", the root, which the set holds from
    // the start.
    auto addWithParents = [&](std::string path)
    {
        while (!path.empty())
        {
            directoryPaths.insert(path);
            path = SplitPath(path).first;
        }
    };
    for (const std::string& directory : Directories)
        addWithParents(directory);
    for (const FPendingFile& file : Files)
        addWithParents(SplitPath(file.Path).first);

    // Path-table order: level by level, each level ordered by parent number and then by name; so a
    // breadth-first walk that visits each directory's subdirectories in name order.
    std::map<std::string, std::vector<std::string>> childDirectories;
    for (const std::string& path : directoryPaths)
        if (!path.empty())
            childDirectories[SplitPath(path).first].push_back(SplitPath(path).second);
    std::map<std::string, std::size_t> indexOfPath;
    // The root's Parent stays 0, its own index, so its \"..\" record and its path-table entry
    // point back to itself.
    layout.Directories.push_back({});
    indexOfPath[""] = 0;
    // The vector serves as the queue of the walk: it grows inside the loop, so its size must be
    // read again on each turn.
    for (std::size_t i = 0; i < layout.Directories.size(); ++i)
    {
        // This has to be a copy, because the push_back below can move the directories in memory.
        const std::string parentPath = layout.Directories[i].Path;
        auto names = childDirectories[parentPath];
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return IdentifierLess(a, b); });
        for (const std::string& name : names)
        {
            FLayout::FDirectory directory;
            directory.Path = parentPath.empty() ? name : parentPath + "/" + name;
            directory.Name = name;
            directory.Parent = i;
            // The size before the push_back is the index the new directory will get.
            indexOfPath[directory.Path] = layout.Directories.size();
            layout.Directories[i].SubDirectories.push_back(layout.Directories.size());
            layout.Directories.push_back(std::move(directory));
        }
    }
    // The lookup cannot fail, as the parents of every file were added above.
    for (std::size_t f = 0; f < Files.size(); ++f)
        layout.Directories[indexOfPath.at(SplitPath(Files[f].Path).first)].Files.push_back(f);

    // Version 0 means no version suffix at all: "NAME" instead of "NAME;1".
    auto fileIdentifier = [&](std::size_t f)
    {
        std::string identifier = SplitPath(Files[f].Path).second;
        if (Files[f].Options.Version != 0)
            identifier += ";" + std::to_string(Files[f].Options.Version);
        return identifier;
    };
    // A file's own attributes win over the volume's setting, so single files can carry an XA field
    // in a volume that has none elsewhere.
    auto fileXa = [&](std::size_t f) -> std::optional<std::uint16_t>
    {
        if (Files[f].Options.XaAttributes)
            return Files[f].Options.XaAttributes;
        if (XaFields)
            return XaAttributeFile;
        return std::nullopt;
    };
    const std::optional<std::uint16_t> directoryXa =
        XaFields ? std::optional<std::uint16_t>(XaAttributeDirectory) : std::nullopt;

    // The records of each directory in the order they are written: ".", "..", the sorted entries, the
    // hand-made records. An entry is a subdirectory (index) or a file (index), told apart by the flag.
    struct FEntryRef
    {
        bool IsDirectory = false;
        std::size_t Index = 0;
        std::string Identifier;
    };
    // Both are kept from the first pass for the second, which must write the same records in the
    // same order for the measured positions to fit.
    std::vector<std::vector<FEntryRef>> sortedEntries(layout.Directories.size());
    std::vector<std::vector<std::size_t>> recordPositions(layout.Directories.size());
    for (std::size_t d = 0; d < layout.Directories.size(); ++d)
    {
        FLayout::FDirectory& directory = layout.Directories[d];
        auto& entries = sortedEntries[d];
        for (std::size_t sub : directory.SubDirectories)
            entries.push_back({true, sub, layout.Directories[sub].Name});
        for (std::size_t f : directory.Files)
            entries.push_back({false, f, fileIdentifier(f)});
        // Entries with equal identifiers are allowed and keep their order: directories first, then
        // files as they were added.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const FEntryRef& a, const FEntryRef& b)
                         { return IdentifierLess(a.Identifier, b.Identifier); });
        // The records \".\" and \"..\" have identifiers of one byte, so each takes 34 bytes, or 48
        // with the XA field.
        std::vector<std::size_t> lengths = {RecordLength(1, directoryXa.has_value()),
                                            RecordLength(1, directoryXa.has_value())};
        for (const FEntryRef& entry : entries)
            lengths.push_back(RecordLength(entry.Identifier.size(), entry.IsDirectory
                                                                        ? directoryXa.has_value()
                                                                        : fileXa(entry.Index).has_value()));
        for (const FExtraRecord& extra : ExtraRecords)
            if (extra.Directory == directory.Path)
                lengths.push_back(extra.Record.size());
        auto [positions, sectors] = PackRecords(lengths);
        recordPositions[d] = std::move(positions);
        directory.Sectors = sectors;
    }

    // Path tables: one record per directory, "\0" naming the root.
    std::uint32_t pathTableBytes = 0;
    for (const FLayout::FDirectory& directory : layout.Directories)
    {
        const std::size_t nameLength = directory.Path.empty() ? 1 : directory.Name.size();
        // Eight fixed bytes, the name and a pad byte after an odd length: the root takes 10 bytes,
        // a directory \"DATA\" takes 12.
        pathTableBytes += static_cast<std::uint32_t>(8 + nameLength + nameLength % 2);
    }
    layout.PathTableBytes = pathTableBytes;
    const std::uint32_t pathTableSectors = SectorsFor(pathTableBytes);
    layout.LPathTableStart = FirstPathTableSector;
    // The two tables differ in byte order but not in size. If one sector holds a table, L is at
    // 18, M at 19 and the root directory at 20.
    layout.MPathTableStart = FirstPathTableSector + pathTableSectors;
    layout.LastSectors.insert(TerminatorSector);
    layout.LastSectors.insert(layout.LPathTableStart + pathTableSectors - 1);
    layout.LastSectors.insert(layout.MPathTableStart + pathTableSectors - 1);

    std::uint32_t cursor = layout.MPathTableStart + pathTableSectors;
    for (FLayout::FDirectory& directory : layout.Directories)
    {
        directory.Start = cursor;
        cursor += directory.Sectors;
        layout.LastSectors.insert(cursor - 1);
    }
    const std::uint32_t metadataEnd = cursor;

    // Files: the placed ones first, then the others in the order added, around the placed ones.
    layout.FilePlaces.resize(Files.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reserved; // [start, end)
    // Placed files are handled before any other so that all their extents are known when the free
    // files look for room.
    for (std::size_t f = 0; f < Files.size(); ++f)
    {
        const FPendingFile& file = Files[f];
        FLayout::FFilePlace& place = layout.FilePlaces[f];
        place.Sectors = file.Options.ReservedSectors.value_or(SectorsFor(file.Content.size()));
        place.RecordedSize =
            file.Options.RecordedSize.value_or(static_cast<std::uint32_t>(file.Content.size()));
        if (!file.Options.StartSector)
            continue;
        place.Start = *file.Options.StartSector;
        const std::uint32_t end = place.Start + place.Sectors;
        // A file without sectors covers nothing, so it may name any start, even one inside the
        // directories.
        if (place.Sectors > 0 && place.Start < metadataEnd)
            throw std::invalid_argument("file " + file.Path +
                                        " placed over the volume's descriptors or directories");
        // The ranges are half open: [100, 105) and [105, 110) touch but do not overlap.
        for (const auto& [start, otherEnd] : reserved)
            if (place.Start < otherEnd && start < end)
                throw std::invalid_argument("file " + file.Path + " overlaps another placed file");
        if (place.Sectors > 0)
            reserved.emplace_back(place.Start, end);
    }
    std::uint32_t end = metadataEnd;
    for (std::size_t f = 0; f < Files.size(); ++f)
    {
        FLayout::FFilePlace& place = layout.FilePlaces[f];
        if (!Files[f].Options.StartSector)
        {
            bool moved = true;
            // Stepping over one extent can land in another that was already checked, so the list
            // is gone through until nothing moves. With [30, 40) and [25, 30) reserved, a file of
            // 3 sectors at 24 moves to 30 in the first pass and to 40 in the second; the third
            // finds it free. The cursor never goes back, so a gap that was too small stays unused
            // by later files.
            while (moved && place.Sectors > 0)
            {
                moved = false;
                for (const auto& [start, otherEnd] : reserved)
                    if (cursor < otherEnd && start < cursor + place.Sectors)
                    {
                        cursor = otherEnd;
                        moved = true;
                    }
            }
            // A file without sectors gets the current position but does not advance it, so the
            // next free file can have the same start.
            place.Start = cursor;
            cursor += place.Sectors;
        }
        if (place.Sectors > 0)
        {
            // The maximum is needed because a placed file may lie far behind the cursor or before
            // it.
            end = std::max(end, place.Start + place.Sectors);
            layout.LastSectors.insert(place.Start + place.Sectors - 1);
        }
    }
    // The volume is padded up to the wanted minimum and then stretched for the overrides: one at
    // sector 500 makes at least 501 sectors.
    layout.TotalSectors = std::max(end, MinimumSectors);
    for (const FRawSectorOverride& raw : RawSectors)
        layout.TotalSectors = std::max(layout.TotalSectors, raw.Sector + 1);

    // The directories' data, now that every extent is known.
    for (std::size_t d = 0; d < layout.Directories.size(); ++d)
    {
        FLayout::FDirectory& directory = layout.Directories[d];
        const FLayout::FDirectory& parent = layout.Directories[directory.Parent];
        std::vector<FBytes> records;
        // The identifiers of \".\" and \"..\" are single bytes of value 0 and 1. A directory's
        // recorded size is always whole sectors, not the bytes its records use.
        records.push_back(MakeDirectoryRecord(
            {std::string(1, '\0'), directory.Start, directory.Sectors * SectorBytes, true, directoryXa, 0}));
        records.push_back(MakeDirectoryRecord(
            {std::string(1, '\1'), parent.Start, parent.Sectors * SectorBytes, true, directoryXa, 0}));
        for (const FEntryRef& entry : sortedEntries[d])
        {
            if (entry.IsDirectory)
            {
                const FLayout::FDirectory& sub = layout.Directories[entry.Index];
                records.push_back(MakeDirectoryRecord(
                    {sub.Name, sub.Start, sub.Sectors * SectorBytes, true, directoryXa, 0}));
            }
            else
            {
                const FLayout::FFilePlace& place = layout.FilePlaces[entry.Index];
                records.push_back(
                    MakeDirectoryRecord({entry.Identifier, place.Start, place.RecordedSize, false,
                                         fileXa(entry.Index), Files[entry.Index].Options.XaFileNumber}));
            }
        }
        for (const FExtraRecord& extra : ExtraRecords)
            if (extra.Directory == directory.Path)
                records.push_back(extra.Record);
        // The zeros matter to a reader: a record length of 0 tells it that no more records follow
        // in this sector.
        directory.Data.assign(std::size_t{directory.Sectors} * SectorBytes, 0);
        for (std::size_t r = 0; r < records.size(); ++r)
            std::copy(records[r].begin(), records[r].end(), directory.Data.begin() + recordPositions[d][r]);
    }

    // The path tables' contents: L little-endian, M big-endian; directory numbers count from 1.
    for (const FLayout::FDirectory& directory : layout.Directories)
    {
        const std::string name = directory.Path.empty() ? std::string(1, '\0') : directory.Name;
        // Path-table numbers count from 1, so the root and its direct children all have parent
        // number 1.
        const auto parentNumber = static_cast<std::uint16_t>(directory.Parent + 1);
        FBytes record(8 + name.size() + name.size() % 2, 0);
        record[0] = static_cast<std::uint8_t>(name.size());
        std::memcpy(record.data() + 8, name.data(), name.size());
        // Copied after the name is set but before the numbers, which are the part that differs
        // between the tables.
        FBytes big = record;
        StoreU32Le(record.data() + 2, directory.Start);
        StoreU16Le(record.data() + 6, parentNumber);
        StoreU32Be(big.data() + 2, directory.Start);
        StoreU16Be(big.data() + 6, parentNumber);
        layout.LPathTable.insert(layout.LPathTable.end(), record.begin(), record.end());
        layout.MPathTable.insert(layout.MPathTable.end(), big.begin(), big.end());
    }
    return layout;
}

FBytes FIsoBuilder::BuildUserData() const
{
    const FLayout layout = Layout();
    // Everything not written below stays zero, including gaps, file tails and the unused
    // descriptor fields.
    FBytes image(std::size_t{layout.TotalSectors} * SectorBytes, 0);
    auto at = [&](std::uint32_t sector) { return image.data() + std::size_t{sector} * SectorBytes; };

    std::uint8_t* pvd = at(DescriptorSector);
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    StorePadded(pvd + 8, 32, SystemId);
    StorePadded(pvd + 40, 32, VolumeId);
    StoreBothU32(pvd + 80, layout.TotalSectors);
    StoreBothU16(pvd + 120, 1);           // volume set size
    StoreBothU16(pvd + 124, 1);           // volume sequence number
    StoreBothU16(pvd + 128, SectorBytes); // logical block size
    StoreBothU32(pvd + 132, layout.PathTableBytes);
    StoreU32Le(pvd + 140, layout.LPathTableStart);
    StoreU32Be(pvd + 148, layout.MPathTableStart);
    const FLayout::FDirectory& root = layout.Directories[0];
    // Made without an XA field even in an XA volume: the descriptor has exactly 34 bytes for this
    // record, from 156 to 189, and the volume set field begins at 190.
    const FBytes rootRecord = MakeDirectoryRecord(
        {std::string(1, '\0'), root.Start, root.Sectors * SectorBytes, true, std::nullopt, 0});
    std::memcpy(pvd + RootRecordOffset, rootRecord.data(), rootRecord.size());
    StorePadded(pvd + 190, 128, "");            // volume set
    StorePadded(pvd + 318, 128, "");            // publisher
    StorePadded(pvd + 446, 128, "");            // data preparer
    StorePadded(pvd + 574, 128, "");            // application
    // Three fields of 37 bytes in a row, from 702 to 812, just before the first date.
    StorePadded(pvd + 702, 37 * 3, "");         // copyright, abstract, bibliographic files
    // Copies the 16 digits without the string's end; the 17th byte stays 0, which means GMT.
    std::memcpy(pvd + 813, DescriptorDate, 16); // created
    std::memcpy(pvd + 830, DescriptorDate, 16); // modified
    std::memcpy(pvd + 847, NoDate, 16);         // expires
    std::memcpy(pvd + 864, NoDate, 16);         // effective
    pvd[881] = 1;                               // file structure version
    // The marker by which readers recognise a CD-ROM XA volume, inside the descriptor's
    // application area.
    if (XaFields)
        std::memcpy(pvd + 1024, "CD-XA001", 8);

    std::uint8_t* terminator = at(TerminatorSector);
    terminator[0] = 255;
    std::memcpy(terminator + 1, "CD001", 5);
    terminator[6] = 1;

    std::memcpy(at(layout.LPathTableStart), layout.LPathTable.data(), layout.LPathTable.size());
    std::memcpy(at(layout.MPathTableStart), layout.MPathTable.data(), layout.MPathTable.size());
    for (const FLayout::FDirectory& directory : layout.Directories)
        std::memcpy(at(directory.Start), directory.Data.data(), directory.Data.size());
    for (std::size_t f = 0; f < Files.size(); ++f)
    {
        const FLayout::FFilePlace& place = layout.FilePlaces[f];
        // Content beyond the file's reserved sectors is cut; if more sectors are reserved than it
        // needs, the rest stay zero.
        const std::size_t bytes =
            std::min<std::size_t>(Files[f].Content.size(), std::size_t{place.Sectors} * SectorBytes);
        // An empty file may have been placed beyond the end of the image, so its address must not
        // be computed.
        if (bytes > 0)
            std::memcpy(at(place.Start), Files[f].Content.data(), bytes);
    }
    return image;
}

namespace
{

// Calls makeSector once for each sector with its address and data. The last piece can be short:
// 5,000 bytes give pieces of 2,048, 2,048 and 904 bytes, and makeSector must accept that.
template <class TMakeSector>
FBytes WrapSectors(FByteSpan userData, std::uint32_t firstLba, TMakeSector makeSector)
{
    const std::uint32_t sectors = SectorsFor(userData.size());
    FBytes out;
    out.reserve(std::size_t{sectors} * CdRawSectorBytes);
    for (std::uint32_t i = 0; i < sectors; ++i)
    {
        const std::size_t offset = std::size_t{i} * SectorBytes;
        const FByteSpan data =
            userData.subspan(offset, std::min<std::size_t>(SectorBytes, userData.size() - offset));
        const FBytes sector = makeSector(firstLba + i, data);
        out.insert(out.end(), sector.begin(), sector.end());
    }
    return out;
}

// The sector number is used as the position in the raw image, so the image has to begin at sector
// 0. If two overrides name the same sector, the later one is written over the earlier.
void ApplyOverrides(FBytes& raw, const std::vector<FRawSectorOverride>& overrides)
{
    for (const FRawSectorOverride& sector : overrides)
    {
        const std::size_t offset = std::size_t{sector.Sector} * CdRawSectorBytes;
        if (offset + CdRawSectorBytes > raw.size())
            raw.resize(offset + CdRawSectorBytes, 0);
        std::copy_n(sector.Bytes.begin(), std::min(sector.Bytes.size(), CdRawSectorBytes),
                    raw.begin() + offset);
    }
}

} // namespace

FBytes FIsoBuilder::BuildRawSectors() const
{
    const FLayout layout = Layout();
    const FBytes userData = BuildUserData();
    FBytes raw = WrapSectors(userData, 0,
                             [&](std::uint32_t lba, FByteSpan data)
                             {
                                 FSubheader subheader;
                                 // The primary descriptor ends a record but not the descriptor
                                 // set, which runs on to the terminator. That one is in
                                 // LastSectors and so gets the end-of-file bit as well.
                                 if (lba == DescriptorSector)
                                     subheader.Submode = CdSubmodeData | CdSubmodeEndOfRecord;
                                 else if (layout.LastSectors.count(lba))
                                     subheader.Submode =
                                         CdSubmodeData | CdSubmodeEndOfRecord | CdSubmodeEndOfFile;
                                 return MakeMode2Form1Sector(lba, data, subheader);
                             });
    // Comes last, so that an override replaces a whole finished sector, header and subheader
    // included.
    ApplyOverrides(raw, RawSectors);
    return raw;
}

// The volume's own sectors have no subheaders here, so the end marks of the layout are not used.
// Overrides keep the mode 2 form they were added in.
FBytes FIsoBuilder::BuildMode1Sectors() const
{
    FBytes raw = WrapUserDataAsMode1Sectors(BuildUserData());
    ApplyOverrides(raw, RawSectors);
    return raw;
}

FBytes FIsoBuilder::BuildFrames() const
{
    return RawSectorsToFrames(BuildRawSectors());
}

std::uint32_t FIsoBuilder::SectorCount() const
{
    return Layout().TotalSectors;
}

namespace
{

// The file of a path ("NAME" is the first one added, "NAME;2" that version) or none.
template <class TFiles> std::optional<std::size_t> FindFile(const TFiles& files, std::string_view path)
{
    std::string clean = CleanPath(path);
    std::optional<std::uint32_t> version;
    if (const auto semicolon = clean.find(';'); semicolon != std::string::npos)
    {
        // The text after the semicolon must begin with a number, otherwise stoul throws.
        version = static_cast<std::uint32_t>(std::stoul(clean.substr(semicolon + 1)));
        clean.resize(semicolon);
    }
    for (std::size_t f = 0; f < files.size(); ++f)
        if (files[f].Path == clean && (!version || files[f].Options.Version == *version))
            return f;
    return std::nullopt;
}

} // namespace

// Files are searched before directories, and an empty path or \"/\" gives the root. Each call
// computes the whole layout, and a start is final just when nothing more is added, since later
// additions can shift it.
std::uint32_t FIsoBuilder::StartSectorOf(std::string_view path) const
{
    const FLayout layout = Layout();
    if (const auto file = FindFile(Files, path))
        return layout.FilePlaces[*file].Start;
    const std::string clean = CleanPath(path);
    for (const FLayout::FDirectory& directory : layout.Directories)
        if (directory.Path == clean)
            return directory.Start;
    throw std::out_of_range("no file or directory " + std::string(path) + " in the volume");
}

// For a file this is the size its record claims, which an option can set apart from the content;
// for a directory it is its whole sectors in bytes.
std::uint32_t FIsoBuilder::RecordedSizeOf(std::string_view path) const
{
    const FLayout layout = Layout();
    if (const auto file = FindFile(Files, path))
        return layout.FilePlaces[*file].RecordedSize;
    const std::string clean = CleanPath(path);
    for (const FLayout::FDirectory& directory : layout.Directories)
        if (directory.Path == clean)
            return directory.Sectors * SectorBytes;
    throw std::out_of_range("no file or directory " + std::string(path) + " in the volume");
}

FBytes WrapUserDataAsRawSectors(FByteSpan userData, std::uint32_t firstLba)
{
    return WrapSectors(userData, firstLba,
                       [](std::uint32_t lba, FByteSpan data) { return MakeMode2Form1Sector(lba, data); });
}

FBytes WrapUserDataAsMode1Sectors(FByteSpan userData, std::uint32_t firstLba)
{
    return WrapSectors(userData, firstLba,
                       [](std::uint32_t lba, FByteSpan data) { return MakeMode1Sector(lba, data); });
}

// Appends zeroed subcode space to each sector. Bytes after the last whole sector are dropped by
// the division.
FBytes RawSectorsToFrames(FByteSpan rawSectors)
{
    FBytes out;
    const std::size_t sectors = rawSectors.size() / CdRawSectorBytes;
    out.reserve(sectors * CdRawFrameBytes);
    for (std::size_t i = 0; i < sectors; ++i)
    {
        const auto sector = rawSectors.subspan(i * CdRawSectorBytes, CdRawSectorBytes);
        out.insert(out.end(), sector.begin(), sector.end());
        out.insert(out.end(), CdRawFrameBytes - CdRawSectorBytes, 0);
    }
    return out;
}

// \"/BIN/MAIN.EXE\" becomes \"cdrom:\\BIN\\MAIN.EXE;1\". The version is added here, so the path
// must come without one.
std::string MakeSystemCnf(std::string_view exePath)
{
    std::string path(CleanPath(exePath));
    std::replace(path.begin(), path.end(), '/', '\\');
    return "BOOT = cdrom:\\" + path + ";1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";
}

// The text follows the 2,048-byte header directly and is not padded to a full sector.
FBytes MakePsxExe(std::uint32_t loadAddress, FByteSpan text, FPsxExeOptions options)
{
    constexpr std::size_t HeaderBytes = 2048;
    constexpr std::size_t RegionMarkerOffset = 76;
    FBytes exe(HeaderBytes, 0);
    std::memcpy(exe.data(), "PS-X EXE", 8);
    StoreU32Le(exe.data() + 16, options.EntryPoint);
    StoreU32Le(exe.data() + 20, options.GlobalPointer);
    StoreU32Le(exe.data() + 24, loadAddress);
    // The option lets the header claim another size than the text that follows.
    StoreU32Le(exe.data() + 28, options.RecordedTextSize.value_or(static_cast<std::uint32_t>(text.size())));
    StoreU32Le(exe.data() + 48, 0x801FFFF0u); // initial stack pointer
    // The marker is cut at the end of the header so that it cannot run past the buffer.
    std::memcpy(exe.data() + RegionMarkerOffset, options.RegionMarker.data(),
                std::min(options.RegionMarker.size(), HeaderBytes - RegionMarkerOffset));
    exe.insert(exe.end(), text.begin(), text.end());
    return exe;
}

// A second has 75 frames and a minute 4,500: 4,651 frames give 01:02:01. Minutes are not wrapped
// at 60.
std::string FormatCueTime(std::uint32_t frames)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, (frames / 75) % 60, frames % 75);
    return text;
}

std::string MakeCueSheet(const std::vector<FCueFile>& files)
{
    std::string sheet;
    // The buffer takes just the fixed words and a number; file names and modes, which can have any
    // length, are appended to the string instead.
    char line[64];
    for (const FCueFile& file : files)
    {
        sheet += "FILE \"" + file.FileName + "\" BINARY\n";
        for (const FCueFile::FTrack& track : file.Tracks)
        {
            std::snprintf(line, sizeof line, "  TRACK %02u ", track.Number);
            sheet += line + track.Mode + "\n";
            for (const auto& [index, frame] : track.Indexes)
            {
                std::snprintf(line, sizeof line, "    INDEX %02u ", index);
                sheet += line + FormatCueTime(frame) + "\n";
            }
        }
    }
    return sheet;
}

} // namespace Varnoth::Test
