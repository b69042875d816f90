// Feeds arbitrary bytes to the CHD reader as a whole file: the header, the hunk map, the metadata chain,
// the track list, reads of the logical data and of each track, and the disc made of it. Nothing may
// crash, read out of bounds, loop or allocate without a bound.
//
// With its first byte odd, the input goes behind a valid header of the harness's own making (codecs, hunk
// and unit size and a small logical size picked by the next bytes, the map right behind the header), so
// the fuzzer reaches the map and the metadata quickly.

#include "core/disc/ChdDisc.h"
#include "core/disc/ChdImage.h"
#include "core/disc/ChdTracks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Larger images are opened only up to the header: the map's cost grows with the hunk count.
constexpr std::uint64_t MaxFuzzHunks = 4096;
constexpr std::uint64_t MaxFuzzRead = 1 << 20;
constexpr std::uint32_t MaxFuzzHunkSize = 1 << 18;

FBytes WithHeader(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint32_t CodecSets[4][4] = {
        {ChdCodecZlib, ChdCodecLzma, ChdCodecHuff, ChdCodecFlac},
        {ChdCodecCdLzma, ChdCodecCdZlib, ChdCodecCdFlac, 0},
        {ChdCodecZstd, ChdCodecCdZstd, 0, 0},
        {0, 0, 0, 0},
    };
    static constexpr std::uint32_t HunkSizes[4] = {2048, 4096, 19584, 2448};
    const std::uint8_t choice = size > 1 ? data[1] : 0;
    const std::uint32_t hunkSize = HunkSizes[choice & 3];
    const std::uint32_t unitSize = hunkSize % 2448 == 0 ? 2448 : 2048;
    const std::uint64_t hunks = 1 + (size > 2 ? data[2] % 32 : 0);
    const std::uint64_t metadataOffset = size > 4 ? 124 + LoadU16Be(data + 3) : 0;
    FBytes file(124, 0);
    std::memcpy(file.data(), "MComprHD", 8);
    StoreU32Be(file.data() + 8, 124);
    StoreU32Be(file.data() + 12, 5);
    for (int slot = 0; slot < 4; ++slot)
        StoreU32Be(file.data() + 16 + 4 * slot, CodecSets[(choice >> 2) & 3][slot]);
    StoreU64Be(file.data() + 32, hunks * hunkSize - ((choice & 0x10) != 0 ? 100 : 0));
    StoreU64Be(file.data() + 40, 124);
    StoreU64Be(file.data() + 48, (choice & 0x20) != 0 ? metadataOffset : 0);
    StoreU32Be(file.data() + 56, hunkSize);
    StoreU32Be(file.data() + 60, unitSize);
    if (size > 5)
        file.insert(file.end(), data + 5, data + size);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FBytes file = size > 0 && (data[0] & 1) != 0 ? WithHeader(data, size) : FBytes(data, data + size);
    auto source = std::make_shared<FMemoryByteSource>(file);

    const TChdResult<FChdHeader> header = Chd::FImage::ReadHeader(*source);
    if (!header)
    {
        Check(!Chd::FImage::Open(source).HasValue());
        return 0;
    }
    Check(header.Value().HunkSize > 0 && header.Value().LogicalSize <= Chd::FImage::MaxLogicalSize);
    const std::uint64_t hunks =
        (header.Value().LogicalSize + header.Value().HunkSize - 1) / header.Value().HunkSize;
    if (hunks > MaxFuzzHunks)
        return 0;

    TChdResult<std::unique_ptr<Chd::FImage>> opened = Chd::FImage::Open(source);
    if (!opened)
    {
        Check(!ChdErrorText(opened.Error()).empty());
        return 0;
    }
    std::shared_ptr<Chd::FImage> image(std::move(opened).Value());
    Check(image->HunkCount() == hunks);
    Check(image->Metadata().size() <= Chd::FImage::MaxMetadataEntries);

    // Hunks of more than 256 KiB cost too much decoding per input to read here.
    if (image->HunkSize() > MaxFuzzHunkSize)
        return 0;

    // The logical data: one long read (whole hunks in parallel), then small pieces through the cache.
    const std::uint64_t length = std::min<std::uint64_t>(image->LogicalSize(), MaxFuzzRead);
    FBytes bytes(length);
    image->Read(0, bytes);
    for (std::uint64_t offset = 0; offset < length; offset += 7919)
    {
        std::uint8_t piece[100];
        const std::uint64_t count = std::min<std::uint64_t>(sizeof piece, image->LogicalSize() - offset);
        image->Read(offset, std::span(piece, count));
    }
    std::uint8_t beyond = 0;
    Check(!image->Read(image->LogicalSize(), std::span(&beyond, 1)));

    const TChdResult<std::vector<FChdTrack>> tracks = ReadChdTracks(*image);
    if (tracks)
    {
        for (const FChdTrack& track : tracks.Value())
        {
            const FChdTrackSource trackSource(image, track);
            Check(track.BytesPerSector > 0);
            Check((track.FirstFrame + track.Frames) * 2448 <= image->LogicalSize());
            FBytes sector(std::min<std::uint64_t>(trackSource.Size(), 3 * 2352));
            trackSource.ReadAt(0, sector);
            trackSource.ReadAt(trackSource.Size() - sector.size(), sector);
        }
    }

    const TResult<FIso9660> disc = OpenChdDisc(std::make_shared<FMemoryByteSource>(file));
    if (disc)
        Check(disc->GetSectorSize() == 2048 || disc->GetSectorSize() == 2352);
    else
        Check(!disc.Error().What().empty());
    return 0;
}
