// The sector layer of the opened disc: where the sectors lie in the byte source, the ways of reading
// them, and the attachments (external assets, mod files, the movie patch) that reads consult first.

#include "core/disc/Iso9660.h"

#include "core/disc/PpfPatch.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

bool IsKnownSectorSize(std::uint32_t sectorSize) noexcept
{
    return sectorSize == FIso9660::UserDataBytes || sectorSize == FIso9660::RawSectorBytes;
}

std::uint32_t CountSectors(const IByteSource* source, std::uint32_t sectorSize,
                           std::uint64_t firstSectorOffset)
{
    // A disc of another sector size, or without a source, has no sectors at all, so that no read ever
    // divides by it or reaches into a layout this reader does not know.
    if (!source || !IsKnownSectorSize(sectorSize))
        return 0;
    const std::uint64_t size = source->Size();
    const std::uint64_t sectors = (size - std::min(firstSectorOffset, size)) / sectorSize;
    // Sector numbers are 32-bit; an image of more sectors is read in its first 2^32 - 1.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(sectors, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

FIso9660::FIso9660(std::shared_ptr<const IByteSource> source, std::uint32_t sectorSize,
                   std::uint64_t firstSectorOffset)
    : Source(std::move(source)), SectorSize(sectorSize), FirstSectorOffset(firstSectorOffset),
      SectorCount(CountSectors(Source.get(), sectorSize, firstSectorOffset))
{
}

FIso9660::FIso9660(const FIso9660& other)
    : Source(other.Source), SectorSize(other.SectorSize), FirstSectorOffset(other.FirstSectorOffset),
      SectorCount(other.SectorCount), ExternalAssets(other.ExternalAssets.Load()),
      ModFiles(other.ModFiles.Load()), MoviePatch(other.MoviePatch.Load()), Entries(other.Entries)
{
}

FIso9660& FIso9660::operator=(const FIso9660& other)
{
    if (this != &other)
    {
        Source = other.Source;
        SectorSize = other.SectorSize;
        FirstSectorOffset = other.FirstSectorOffset;
        SectorCount = other.SectorCount;
        ExternalAssets.Store(other.ExternalAssets.Load());
        ModFiles.Store(other.ModFiles.Load());
        MoviePatch.Store(other.MoviePatch.Load());
        Entries = other.Entries;
    }
    return *this;
}

// A moved-from disc keeps its attachments but no sectors and no entries: every read of it fails cleanly.
FIso9660::FIso9660(FIso9660&& other) noexcept
    : Source(std::move(other.Source)), SectorSize(other.SectorSize),
      FirstSectorOffset(other.FirstSectorOffset), SectorCount(std::exchange(other.SectorCount, 0)),
      ExternalAssets(other.ExternalAssets.Load()), ModFiles(other.ModFiles.Load()),
      MoviePatch(other.MoviePatch.Load()), Entries(std::move(other.Entries))
{
    other.Entries.clear();
}

FIso9660& FIso9660::operator=(FIso9660&& other) noexcept
{
    if (this != &other)
    {
        Source = std::move(other.Source);
        SectorSize = other.SectorSize;
        FirstSectorOffset = other.FirstSectorOffset;
        SectorCount = std::exchange(other.SectorCount, 0);
        ExternalAssets.Store(other.ExternalAssets.Load());
        ModFiles.Store(other.ModFiles.Load());
        MoviePatch.Store(other.MoviePatch.Load());
        Entries = std::move(other.Entries);
        other.Entries.clear();
    }
    return *this;
}

FIso9660::~FIso9660() = default;

// --- Sector reads -------------------------------------------------------------------------------------

TResult<FBytes> FIso9660::ReadSectors(std::uint32_t start, std::uint64_t byteCount) const
{
    if (byteCount == 0)
        return FBytes{};

    // The run is checked against the image before anything is allocated: a directory record or a file
    // index record may claim gigabytes.
    const std::uint64_t count = byteCount / UserDataBytes + (byteCount % UserDataBytes != 0 ? 1 : 0);
    if (count > SectorCount || start > SectorCount - count)
        return MakeError("cannot read sector ", start >= SectorCount ? start : SectorCount);

    // start + count <= SectorCount, so the whole run lies inside the source and nothing here overflows.
    FBytes stored(static_cast<std::size_t>(count * SectorSize));
    if (FOptionalError error = Source->ReadAt(std::uint64_t{start} * SectorSize + FirstSectorOffset, stored))
        return MakeError("cannot read sectors ", start, " to ", std::uint64_t{start} + count - 1, ": ",
                         *error);

    if (SectorSize == UserDataBytes)
    {
        stored.resize(static_cast<std::size_t>(byteCount));
        return stored;
    }

    // Raw sectors: the user data of each sector in turn, from byte 16 for mode 1 and from byte 24 for
    // anything else. A Form 2 sector inside a run is read as 2,048 bytes from 24, as the console's file
    // reads did.
    FBytes out;
    out.reserve(static_cast<std::size_t>(byteCount));
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const std::uint8_t* sector = stored.data() + i * SectorSize;
        const std::size_t userData =
            sector[CdModeOffset] == 1 ? CdMode1UserDataOffset : CdMode2UserDataOffset;
        const std::uint64_t wanted = std::min<std::uint64_t>(UserDataBytes, byteCount - out.size());
        out.insert(out.end(), sector + userData, sector + userData + wanted);
    }
    return out;
}

FOptionalError FIso9660::ReadStoredBytes(std::uint32_t sector, FMutableByteSpan span) const
{
    if (sector >= SectorCount)
        return MakeError("the image holds ", SectorCount, " sectors");
    if (FOptionalError error = Source->ReadAt(std::uint64_t{sector} * SectorSize + FirstSectorOffset, span))
        return error;

    const std::shared_ptr<const FMoviePatchSlot> slot = MoviePatch.Load();
    if (!slot || !slot->Patch || SectorSize != RawSectorBytes)
        return std::nullopt;
    // The span may cover several sectors; each 2,352-byte piece inside the patch's range is patched on its
    // own. Sector numbers are worked out in 64 bits so that a long span cannot wrap past sector 2^32.
    for (std::uint64_t i = 0; RawSectorBytes * i < span.size(); ++i)
    {
        const std::uint64_t number = std::uint64_t{sector} + i;
        if (number < slot->First || number >= slot->End)
            continue;
        const std::size_t begin = static_cast<std::size_t>(RawSectorBytes * i);
        const std::size_t length = std::min<std::size_t>(RawSectorBytes, span.size() - begin);
        if (FOptionalError error = ApplyPpfPatches(*slot->Patch, static_cast<std::uint32_t>(number),
                                                   span.subspan(begin, length)))
            return error;
    }
    return std::nullopt;
}

TResult<FBytes> FIso9660::ReadStoredSector(std::uint32_t sector) const
{
    FBytes bytes(SectorSize);
    if (FOptionalError error = ReadStoredBytes(sector, bytes))
        return MakeError("cannot read sector ", sector, ": ", *error);
    return bytes;
}

TResult<FBytes> FIso9660::ReadSectorUserData(std::uint32_t sector) const
{
    FBytes bytes(SectorSize);
    bool replaced = false;
    if (const std::shared_ptr<const IExternalAssets> assets = ExternalAssets.Load())
    {
        TResult<bool> fromAssets = assets->ReadSectors(sector, bytes);
        if (fromAssets.HasError())
            return std::move(fromAssets).Error();
        replaced = fromAssets.Value();
    }
    if (!replaced)
    {
        if (FOptionalError error = ReadStoredBytes(sector, bytes))
            return MakeError("cannot read sector ", sector, ": ", *error);
    }

    if (SectorSize == UserDataBytes)
        return bytes;
    if (SectorSize != RawSectorBytes)
        return MakeError("cannot read sector ", sector);
    if (bytes[CdModeOffset] == 1)
        return FBytes(bytes.begin() + CdMode1UserDataOffset,
                      bytes.begin() + CdMode1UserDataOffset + UserDataBytes);
    const std::size_t length =
        (bytes[CdSubmodeOffset] & CdSubmodeForm2) != 0 ? Form2UserDataBytes : UserDataBytes;
    return FBytes(bytes.begin() + CdMode2UserDataOffset, bytes.begin() + CdMode2UserDataOffset + length);
}

TResult<FSectorHeader> FIso9660::ReadSectorHeader(std::uint32_t sector) const
{
    if (SectorSize != RawSectorBytes)
    {
        // A 2,048-byte image keeps no headers: every sector reads as a mode 1 data sector.
        if (sector >= SectorCount)
            return MakeError("sector ", sector, " is outside the image");
        return FSectorHeader{1, 0, 0, CdSubmodeData, 0};
    }

    FBytes bytes;
    bool replaced = false;
    if (const std::shared_ptr<const IExternalAssets> assets = ExternalAssets.Load())
    {
        // The replacement is asked for the whole sector, as for a user-data read.
        bytes.assign(RawSectorBytes, 0);
        TResult<bool> fromAssets = assets->ReadSectors(sector, bytes);
        if (fromAssets.HasError())
            return std::move(fromAssets).Error();
        replaced = fromAssets.Value();
    }
    if (!replaced)
    {
        // Only the sync, address, mode and subheader bytes are read from the image.
        bytes.assign(CdMode2UserDataOffset, 0);
        if (FOptionalError error = ReadStoredBytes(sector, bytes))
            return MakeError("cannot read sector ", sector, ": ", *error);
    }

    FSectorHeader header;
    header.Mode = bytes[CdModeOffset];
    if (header.Mode == 2)
    {
        header.FileNumber = bytes[CdSubheaderOffset];
        header.Channel = bytes[CdSubheaderOffset + 1];
        header.Submode = bytes[CdSubheaderOffset + 2];
        header.CodingInfo = bytes[CdSubheaderOffset + 3];
    }
    else
    {
        header.Submode = CdSubmodeData;
    }
    return header;
}

// --- Replacements -------------------------------------------------------------------------------------

TResult<std::optional<FFileOverride>> FIso9660::FindModFile(std::uint32_t startSector) const
{
    const std::shared_ptr<const IModFiles> modFiles = ModFiles.Load();
    if (!modFiles)
        return std::optional<FFileOverride>();
    return modFiles->Find(startSector);
}

TResult<std::optional<FFileOverride>> FIso9660::FindRecordOverride(const FDiscFileRecord& record) const
{
    if (const std::shared_ptr<const IExternalAssets> assets = ExternalAssets.Load())
    {
        TResult<std::optional<FBytes>> asset = assets->ReadFile(record);
        if (asset.HasError())
            return std::move(asset).Error();
        if (asset.Value())
        {
            // An asset file holds whole sectors; readers deliver the record's own size from it.
            FFileOverride replacement;
            replacement.Bytes = std::move(*asset.Value());
            replacement.Size = record.Size > 0 ? static_cast<std::uint64_t>(record.Size) : 0;
            return std::optional<FFileOverride>(std::move(replacement));
        }
    }
    if (const std::shared_ptr<const IModFiles> modFiles = ModFiles.Load())
        return modFiles->FindForIndexRecord(record);
    return std::optional<FFileOverride>();
}

std::shared_ptr<const FMesFontSheet> FIso9660::GetExternalFont() const
{
    const std::shared_ptr<const IExternalAssets> assets = ExternalAssets.Load();
    return assets ? assets->GetFontSheet() : nullptr;
}

std::shared_ptr<const FMessageOverrides> FIso9660::GetExternalText() const
{
    const std::shared_ptr<const IExternalAssets> assets = ExternalAssets.Load();
    return assets ? assets->GetMessageOverrides() : nullptr;
}

TResult<std::optional<FBytes>> FIso9660::FindExternalMusic(std::uint64_t songKey) const
{
    const std::shared_ptr<const IExternalAssets> assets = ExternalAssets.Load();
    if (!assets)
        return std::optional<FBytes>();
    return assets->FindMusic(songKey);
}

void FIso9660::SetExternalAssets(std::shared_ptr<const IExternalAssets> assets)
{
    ExternalAssets.Store(std::move(assets));
}

void FIso9660::SetModFiles(std::shared_ptr<const IModFiles> modFiles)
{
    ModFiles.Store(std::move(modFiles));
}

void FIso9660::SetMoviePatch(std::shared_ptr<const FPpfPatch> patch, std::uint32_t firstSector,
                             std::uint32_t endSector)
{
    // The patch and its range are one slot, so a read never pairs a new patch with an old range.
    if (!patch)
    {
        MoviePatch.Store(nullptr);
        return;
    }
    MoviePatch.Store(
        std::make_shared<const FMoviePatchSlot>(FMoviePatchSlot{std::move(patch), firstSector, endSector}));
}

std::shared_ptr<const IExternalAssets> FIso9660::GetExternalAssets() const
{
    return ExternalAssets.Load();
}

std::shared_ptr<const IModFiles> FIso9660::GetModFiles() const
{
    return ModFiles.Load();
}

} // namespace Varnoth
