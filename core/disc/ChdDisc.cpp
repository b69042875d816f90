#include "core/disc/ChdDisc.h"

#include "core/base/CdSectorGeometry.h"
#include "core/chd/ChdImage.h"
#include "core/chd/ChdTracks.h"

#include <array>
#include <cstring>
#include <string>

namespace Varnoth
{

bool LooksLikeChd(const IByteSource& source)
{
    // A source that cannot give its first 8 bytes is no CHD; what it is instead is for its opener to say.
    std::array<std::uint8_t, 8> magic{};
    if (source.ReadAt(0, magic))
        return false;
    return std::memcmp(magic.data(), "MComprHD", 8) == 0;
}

TResult<FIso9660> OpenChdDisc(std::shared_ptr<const IByteSource> source)
{
    // The CHD's own errors are its codes' texts followed by their causes; they are shown as they are.
    TResult<std::unique_ptr<Chd::FImage>> opened =
        Chd::FImage::Open(std::make_shared<FSharedByteSource>(std::move(source)));
    if (!opened)
        return std::move(opened).Error();
    std::unique_ptr<Chd::FImage> image = std::move(opened).Value();

    if (image->UnitSize() == FIso9660::UserDataBytes)
        return FIso9660(std::make_shared<FChdHunkSource>(std::move(image)), FIso9660::UserDataBytes, 0);
    if (image->UnitSize() != ChdCdFrameBytes)
        return MakeError("a CHD of something other than a CD");

    const TResult<std::vector<FChdTrack>> tracks = ReadChdTracks(*image);
    if (!tracks)
        return tracks.Error();
    const FChdTrack* dataTrack = nullptr;
    for (const FChdTrack& track : tracks.Value())
    {
        if (track.Type != EChdTrackType::Audio)
        {
            dataTrack = &track;
            break;
        }
    }
    if (!dataTrack)
        return MakeError("a CHD of a CD with no data track");
    if (dataTrack->BytesPerSector != FIso9660::RawSectorBytes &&
        dataTrack->BytesPerSector != FIso9660::UserDataBytes)
        return MakeError("a CHD whose data track keeps ", dataTrack->BytesPerSector,
                         " bytes of each sector, where the game reads ", CdRawSectorBytes, " or ",
                         CdUserDataBytes);
    const std::uint32_t sectorSize = dataTrack->BytesPerSector;
    auto trackSource =
        std::make_shared<FChdTrackSource>(std::shared_ptr<Chd::FImage>(std::move(image)), *dataTrack);
    return FIso9660(std::move(trackSource), sectorSize, 0);
}

} // namespace Varnoth
