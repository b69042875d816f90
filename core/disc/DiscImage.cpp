#include "core/disc/DiscImage.h"

#include "core/base/CdSectorGeometry.h"
#include "core/base/FileHelpers.h"
#include "core/base/Path.h"
#include "core/base/Text.h"
#include "core/disc/ChdDisc.h"
#include "core/disc/CueSheet.h"

#include <algorithm>
#include <array>
#include <memory>

namespace Varnoth
{

namespace
{

// Sector sizes as the sheet's signed numbers, so that they compare with any number a sheet gives.
constexpr std::int64_t UserDataSectorBytes = CdUserDataBytes;
constexpr std::int64_t RawSectorBytes = CdRawSectorBytes;
constexpr std::int64_t RawFrameBytes = CdRawFrameBytes;

// The sector size that an image's content shows: 2,048 without a sync pattern at its start; with one,
// 2,352 when the next sector's pattern follows at 2,352, 2,448 (frames with subcode) when it follows at
// 2,448 instead, and 2,352 when neither does (an image of a single sector).
std::int64_t DetectSectorSize(const IByteSource& source)
{
    if (!HasSyncPattern(source, 0))
        return UserDataSectorBytes;
    if (HasSyncPattern(source, RawSectorBytes))
        return RawSectorBytes;
    if (HasSyncPattern(source, RawFrameBytes))
        return RawFrameBytes;
    return RawSectorBytes;
}

} // namespace

bool HasSyncPattern(const IByteSource& source, std::uint64_t offset)
{
    // A place the source cannot show holds no sync pattern.
    std::array<std::uint8_t, CdSyncPattern.size()> bytes{};
    if (source.ReadAt(offset, bytes))
        return false;
    return bytes == CdSyncPattern;
}

TResult<FIso9660> OpenDiscImage(const std::filesystem::path& path)
{
    std::filesystem::path imagePath = path;
    std::int64_t sectorSize = 0;
    std::uint64_t firstSectorOffset = 0;

    if (ToLowerAscii(PathToText(path.extension())) == ".cue")
    {
        TResult<std::string> sheet = ReadTextFile(path);
        if (!sheet)
            return std::move(sheet).Error();
        TResult<std::vector<FCueTrack>> tracks = ParseCueSheet(*sheet, path.parent_path());
        if (!tracks)
            return MakeError(PathToText(path), ": ", tracks.Error());
        const auto data = std::find_if(tracks->begin(), tracks->end(),
                                       [](const FCueTrack& track) { return track.Mode != "AUDIO"; });
        if (data == tracks->end())
            return MakeError(PathToText(path), " has no data track");
        imagePath = data->File;
        sectorSize = data->SectorSize;
        // Both factors are at most 2^31 - 1 (the sheet reader refuses larger ones), so the 64-bit product
        // cannot overflow.
        firstSectorOffset = static_cast<std::uint64_t>(std::max<std::int32_t>(data->SectorSize, 0)) *
                            static_cast<std::uint64_t>(std::max<std::int32_t>(data->Start, 0));
    }

    TResult<std::unique_ptr<FFileByteSource>> opened = OpenFileByteSource(imagePath);
    if (!opened)
        return std::move(opened).Error();
    const std::shared_ptr<const IByteSource> file = std::move(*opened);

    if (sectorSize == 0)
    {
        if (LooksLikeChd(*file))
            return OpenChdDisc(file);
        sectorSize = DetectSectorSize(*file);
    }

    switch (sectorSize)
    {
    case UserDataSectorBytes:
    case RawSectorBytes:
        return FIso9660(file, static_cast<std::uint32_t>(sectorSize), firstSectorOffset);
    case RawFrameBytes:
        return FIso9660(std::make_shared<FRawFrameWindowSource>(file, firstSectorOffset),
                        static_cast<std::uint32_t>(RawSectorBytes), 0);
    default:
        return MakeError(PathToText(imagePath), ": unsupported sector size ", sectorSize);
    }
}

} // namespace Varnoth
