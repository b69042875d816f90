// The disc's ISO 9660 file system: the directory tree read once into a flat list of entries, and files
// found by name. Only SYSTEM.CNF and the boot executable are found this way; the game's own files go
// through the file index in the executable.

#include "core/base/Text.h"
#include "core/disc/Iso9660.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t PrimaryVolumeDescriptorSector = 16;
constexpr std::size_t RootRecordSectorOffset = 156 + 2;
constexpr std::size_t RootRecordSizeOffset = 156 + 10;

constexpr std::size_t RecordStartOffset = 2;
constexpr std::size_t RecordSizeOffset = 10;
constexpr std::size_t RecordFlagsOffset = 25;
constexpr std::size_t RecordNameLengthOffset = 32;
constexpr std::size_t RecordNameOffset = 33;
constexpr std::uint8_t RecordFlagDirectory = 0x02;

constexpr std::uint16_t XaForm2 = 0x1000;
constexpr std::uint16_t XaInterleaved = 0x2000;

// The console reader's rule: a tree of more directories than this is taken for a cycle.
constexpr std::uint32_t MaxDirectories = 4096;

// What the directories of the tree may hold in all. A game disc's directories come to a few dozen
// kilobytes; a hostile image (a large sparse file, say) may claim gigabytes for one directory inside its
// own size, and nothing that large is read or allocated.
constexpr std::uint64_t MaxDirectoryBytes = std::uint64_t{16} << 20;

// What the paths of the entries may hold in all (with a fixed charge per entry for the record itself). A
// game disc's tree holds a few thousand short paths; a hostile image of nested long names or millions of
// records ends here instead of filling memory.
constexpr std::uint64_t MaxTreeBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t EntryCharge = sizeof(FIsoEntry);

struct FPendingDirectory
{
    std::uint32_t StartSector = 0;
    std::uint32_t Size = 0;
    std::string Path;
};

bool IsPlainForm1File(const FIsoEntry& entry) noexcept
{
    return !entry.IsDirectory && (entry.XaAttributes & (XaForm2 | XaInterleaved)) == 0;
}

// The bytes [position, position + length) of a replacement whose bytes may be fewer than its size: the
// bytes past the end of what the mod delivered read as zeros.
FBytes CopyReplacementRange(const FFileOverride& replacement, std::uint64_t position, std::uint64_t length)
{
    FBytes out(static_cast<std::size_t>(length), 0);
    if (position < replacement.Bytes.size())
    {
        const std::uint64_t available = std::min<std::uint64_t>(length, replacement.Bytes.size() - position);
        std::memcpy(out.data(), replacement.Bytes.data() + position, static_cast<std::size_t>(available));
    }
    return out;
}

} // namespace

std::optional<FIsoEntry> ParseDirectoryRecord(FByteSpan record, std::string_view parentPath)
{
    if (record.size() < RecordNameOffset)
        return std::nullopt;
    const std::size_t nameLength = record[RecordNameLengthOffset];
    if (record.size() < RecordNameOffset + nameLength)
        return std::nullopt;
    const std::uint8_t* name = record.data() + RecordNameOffset;
    // The "." and ".." records of every directory.
    if (nameLength == 1 && (name[0] == 0x00 || name[0] == 0x01))
        return std::nullopt;

    std::size_t kept = 0;
    while (kept < nameLength && name[kept] != ';')
        ++kept;

    FIsoEntry entry;
    if (!parentPath.empty())
    {
        entry.Path.reserve(parentPath.size() + 1 + kept);
        entry.Path.append(parentPath);
        entry.Path.push_back('/');
    }
    entry.Path.append(reinterpret_cast<const char*>(name), kept);
    entry.StartSector = LoadU32Le(record.data() + RecordStartOffset);
    entry.Size = LoadU32Le(record.data() + RecordSizeOffset);
    entry.IsDirectory = (record[RecordFlagsOffset] & RecordFlagDirectory) != 0;

    // The CD-ROM XA system-use field behind the name (and its padding byte for an even name length).
    const std::size_t systemUse = RecordNameOffset + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    if (record.size() >= systemUse + 8 && record[systemUse + 6] == 'X' && record[systemUse + 7] == 'A')
        entry.XaAttributes = LoadU16Be(record.data() + systemUse + 4);
    return entry;
}

std::string NormaliseIsoPath(std::string_view name)
{
    const std::size_t version = name.find(';');
    if (version != std::string_view::npos)
        name = name.substr(0, version);
    std::string key;
    key.reserve(name.size());
    for (char c : name)
    {
        // Leading separators are dropped, whichever way they are written.
        if (key.empty() && (c == '/' || c == '\\'))
            continue;
        key.push_back(c == '\\' ? '/' : ToUpperAscii(c));
    }
    return key;
}

TResult<FIso9660> FIso9660::ReadDirectoryTree() const
{
    TResult<FBytes> descriptor = ReadSectorUserData(PrimaryVolumeDescriptorSector);
    if (descriptor.HasError() || descriptor->size() < UserDataBytes || (*descriptor)[0] != 1 ||
        std::memcmp(descriptor->data() + 1, "CD001", 5) != 0)
        return MakeError("no ISO 9660 primary volume descriptor");

    std::vector<FPendingDirectory> work;
    work.push_back({LoadU32Le(descriptor->data() + RootRecordSectorOffset),
                    LoadU32Le(descriptor->data() + RootRecordSizeOffset), std::string()});

    // Directories of a sound image never overlap, so all of them together hold no more bytes than the
    // image. A tree whose directories claim more (the same large extent named again and again, or a
    // directory that names its own parent) is cut off here long before it reads gigabytes. The tree's
    // own bound then holds for every image, however large.
    const std::uint64_t directoryBudget = std::uint64_t{SectorCount} * UserDataBytes;
    std::uint64_t directoryBytesRead = 0;
    std::uint64_t treeBytes = 0;
    std::uint32_t directoriesRead = 0;

    std::vector<FIsoEntry> entries;
    while (!work.empty())
    {
        if (++directoriesRead > MaxDirectories)
            return MakeError("directory tree is too deep or cyclic");
        FPendingDirectory directory = std::move(work.back());
        work.pop_back();

        // A directory larger than the whole image fails in the read below, without allocating.
        if (directory.Size <= directoryBudget)
        {
            if (directory.Size > directoryBudget - directoryBytesRead)
                return MakeError("directory tree is too deep or cyclic");
            if (directory.Size > MaxDirectoryBytes - directoryBytesRead)
                return MakeError("directory tree is too large: its directories pass ", MaxDirectoryBytes,
                                 " bytes");
        }
        TResult<FBytes> data = ReadSectors(directory.StartSector, directory.Size);
        if (data.HasError())
            return MakeError("cannot read directory ", directory.Path, ": ", data.Error());
        directoryBytesRead += directory.Size;

        const FBytes& bytes = *data;
        std::uint64_t position = 0;
        while (position < bytes.size())
        {
            const std::uint8_t recordLength = bytes[position];
            if (recordLength == 0)
            {
                // The rest of this 2,048-byte sector is unused; records go on in the next one.
                position = position / UserDataBytes * UserDataBytes + UserDataBytes;
                continue;
            }
            if (recordLength > bytes.size() - position)
                break; // a record cut by the end of the data ends this directory, not the tree
            std::optional<FIsoEntry> entry =
                ParseDirectoryRecord(FByteSpan(bytes).subspan(position, recordLength), directory.Path);
            position += recordLength;
            if (!entry)
                continue;
            // A subdirectory's path is held twice: in its entry and on the work list.
            treeBytes += EntryCharge + entry->Path.size() * (entry->IsDirectory ? 2 : 1);
            if (treeBytes > MaxTreeBytes)
                return MakeError("directory tree is too large: its entries pass ", MaxTreeBytes, " bytes");
            if (entry->IsDirectory)
                work.push_back({entry->StartSector, entry->Size, entry->Path});
            entries.push_back(std::move(*entry));
        }
    }

    FIso9660 disc(*this);
    disc.Entries = std::move(entries);
    return disc;
}

TResult<FBytes> FIso9660::ReadFile(std::string_view name, std::uint64_t maxBytes) const
{
    const std::string key = NormaliseIsoPath(name);
    const auto found =
        std::find_if(Entries.begin(), Entries.end(),
                     [&key](const FIsoEntry& entry) { return NormaliseIsoPath(entry.Path) == key; });
    if (found == Entries.end())
        return MakeError(name, " is not on the disc");

    std::optional<FFileOverride> replacement;
    std::uint64_t length = found->Size;
    if (!found->IsDirectory)
    {
        // One lookup serves both the length and the read, so a mod map swapped in between cannot pair the
        // new map's size with the old one's bytes.
        TResult<std::optional<FFileOverride>> modFile = FindModFile(found->StartSector);
        if (modFile.HasError())
            return std::move(modFile).Error();
        replacement = std::move(modFile.Value());
        if (replacement)
            length = replacement->Size;
        // The size is the image's claim (or the mod's): it is weighed before anything is allocated for it.
        if (IsPlainForm1File(*found) && length > maxBytes)
            return MakeError(name, " is too large: ", length, " bytes, more than ", maxBytes);
    }
    return ReadEntryRange(*found, 0, length, replacement);
}

TResult<FBytes> FIso9660::ReadFileRange(const FIsoEntry& entry, std::uint64_t position,
                                        std::uint64_t length) const
{
    if (!IsPlainForm1File(entry))
        return MakeError(entry.Path, " is not a Form 1 data file");
    TResult<std::optional<FFileOverride>> modFile = FindModFile(entry.StartSector);
    if (modFile.HasError())
        return std::move(modFile).Error();
    return ReadEntryRange(entry, position, length, modFile.Value());
}

TResult<FBytes> FIso9660::ReadEntryRange(const FIsoEntry& entry, std::uint64_t position, std::uint64_t length,
                                         const std::optional<FFileOverride>& replacement) const
{
    if (!IsPlainForm1File(entry))
        return MakeError(entry.Path, " is not a Form 1 data file");

    const std::uint64_t fileSize = replacement ? replacement->Size : entry.Size;
    if (!RangeInside(fileSize, position, length))
        return MakeError("range outside ", entry.Path);
    if (replacement)
        return CopyReplacementRange(*replacement, position, length);

    // Whole sectors from the one that holds the first byte; position < 2^32, so the sector number fits in
    // 64 bits and is checked against the 32-bit range before it is used.
    const std::uint64_t firstSector = std::uint64_t{entry.StartSector} + position / UserDataBytes;
    const std::uint64_t skip = position % UserDataBytes;
    if (firstSector > std::numeric_limits<std::uint32_t>::max())
        return MakeError("cannot read sector ", firstSector);
    TResult<FBytes> data = ReadSectors(static_cast<std::uint32_t>(firstSector), length + skip);
    if (data.HasError())
        return data;
    data->erase(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(skip));
    return data;
}

} // namespace Varnoth
