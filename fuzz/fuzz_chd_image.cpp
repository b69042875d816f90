// Feeds arbitrary bytes to the CHD reader as a whole file: the header, the hunk map, the metadata chain,
// the track list, reads of the logical data and of each track, and the disc made of it. Nothing may
// crash, read out of bounds, loop or allocate without a bound.
//
// The first byte picks how the input becomes a file (its value modulo 3):
//   0: the rest of the input is the file (a whole CHD behind a selector byte, as the seeds hold them: the
//      file's own first byte, the "M" of its magic, would pick the writer);
//   1: the input goes behind a valid header of the harness's own making (codecs, hunk and unit size and a
//      small logical size picked by the next bytes, the map right behind the header), so the fuzzer
//      reaches the map and the metadata quickly;
//   2: the input describes hunks and CD tracks that the test CHD writer turns into a well-formed file
//      (valid map and CRCs, hunks packed by the real codecs, damaged or not), so the reads, the cache,
//      the parallel decoding and the track views are reached without a corpus.

#include "core/chd/ChdImage.h"
#include "core/chd/ChdTracks.h"
#include "core/disc/ChdDisc.h"
#include "tests/support/chd/ChdWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A read either succeeds or says why it failed.
void CheckRead(const FOptionalError& error)
{
    Check(!error || !error->What().empty());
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

// Takes bytes from the front of the input; zeros once it is used up.
struct FInput
{
    const std::uint8_t* Data;
    std::size_t Size;
    std::uint8_t Byte()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    FBytes Bytes(std::size_t count)
    {
        FBytes out(count, 0);
        const std::size_t take = std::min(count, Size);
        std::copy_n(Data, take, out.begin());
        Data += take;
        Size -= take;
        return out;
    }
};

FBytes WithWriter(const std::uint8_t* data, std::size_t size)
{
    namespace Support = ::Varnoth::Test;
    FInput input{data, size};
    const std::uint8_t choice = input.Byte();
    const bool cd = (choice & 1) != 0;
    const std::uint32_t hunkSize = cd ? 2448 * (1 + (choice >> 1) % 4) : 512 * (1 + (choice >> 1) % 8);
    Support::FChdWriter writer(hunkSize, cd ? 2448 : 512);
    writer.Codecs = cd ? std::array<std::uint32_t, 4>{Support::ChdTag("cdlz"), Support::ChdTag("cdzl"),
                                                      Support::ChdTag("cdfl"), Support::ChdTag("cdzs")}
                       : std::array<std::uint32_t, 4>{Support::ChdTag("zlib"), Support::ChdTag("lzma"),
                                                      Support::ChdTag("flac"), Support::ChdTag("zstd")};
    const std::size_t hunks = 1 + input.Byte() % 16;
    for (std::size_t hunk = 0; hunk < hunks; ++hunk)
    {
        const std::uint8_t operation = input.Byte();
        const FBytes content = input.Bytes(operation & 0x0F);
        // The hunk repeats the few content bytes, so that it packs well.
        FBytes decoded(hunkSize, 0);
        for (std::size_t i = 0; !content.empty() && i < decoded.size(); ++i)
            decoded[i] = static_cast<std::uint8_t>(content[i % content.size()] + i / 997);
        switch ((operation >> 4) % 8)
        {
        case 0:
        case 1:
        case 2:
        case 3:
        {
            writer.AddPacked((operation >> 4) % 4, decoded);
            break;
        }
        case 4:
            writer.AddStored(decoded);
            break;
        case 5:
            writer.AddCopy(input.Byte() % (hunk + 1));
            break;
        case 6:
            writer.AddNextCopy();
            break;
        default:
            writer.AddSameCopy();
            break;
        }
    }
    writer.LogicalSize = std::uint64_t{hunkSize} * hunks - input.Byte() % 2 * (hunkSize / 2);
    if (cd)
    {
        static constexpr const char* Types[] = {"AUDIO",     "MODE1",      "MODE1_RAW",
                                                "MODE2_RAW", "MODE2/2336", "MODE2_FORM1"};
        const std::size_t tracks = input.Byte() % 4;
        for (std::size_t track = 0; track < tracks; ++track)
        {
            const std::uint8_t type = input.Byte();
            const std::uint32_t frames = input.Byte() % 16;
            const std::uint32_t pregap = input.Byte() % 4;
            writer.AddMetadataText(Support::ChdTag((type & 0x80) != 0 ? "CHTR" : "CHT2"),
                                   Support::MakeChdTrackText(static_cast<std::uint32_t>(tracks - track),
                                                             Types[type % 6], frames, pregap,
                                                             (type & 0x40) != 0 ? "VAUDIO" : "MODE1"));
        }
    }
    FBytes file = writer.Build();
    // Then damage a few bytes of it where the input says.
    while (input.Size >= 3)
    {
        const std::size_t high = input.Byte();
        const std::size_t low = input.Byte();
        file[(high << 8 | low) % file.size()] ^= input.Byte();
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int mode = size > 0 ? data[0] % 3 : 0;
    const FBytes file = mode == 1   ? WithHeader(data, size)
                        : mode == 2 ? WithWriter(data + 1, size - 1)
                        : size > 0  ? FBytes(data + 1, data + size)
                                    : FBytes();
    auto source = std::make_shared<FMemoryByteSource>(file);

    const TResult<FChdHeader> header = Chd::FImage::ReadHeader(*source);
    if (!header)
    {
        // Every refusal carries its code, and its text begins with the code's own.
        Check(ChdErrorCode(header.Error()).has_value() &&
              header.Error().What().starts_with(ChdErrorText(*ChdErrorCode(header.Error()))));
        Check(!Chd::FImage::Open(source).HasValue());
        return 0;
    }
    Check(header.Value().HunkSize > 0 && header.Value().LogicalSize <= Chd::FImage::MaxLogicalSize);
    const std::uint64_t hunks =
        (header.Value().LogicalSize + header.Value().HunkSize - 1) / header.Value().HunkSize;
    if (hunks > MaxFuzzHunks)
        return 0;

    TResult<std::unique_ptr<Chd::FImage>> opened = Chd::FImage::Open(source);
    if (!opened)
    {
        Check(ChdErrorCode(opened.Error()).has_value() &&
              opened.Error().What().starts_with(ChdErrorText(*ChdErrorCode(opened.Error()))));
        return 0;
    }
    std::shared_ptr<Chd::FImage> image(std::move(opened).Value());
    Check(image->HunkCount() == hunks);
    Check(image->Metadata().size() <= Chd::FImage::MaxMetadataEntries);

    // Hunks of more than 256 KiB cost too much decoding per input to read here.
    if (image->HunkSize() > MaxFuzzHunkSize)
        return 0;

    // One worker: the long reads run in parallel and the small pieces in a row are decoded ahead, without
    // a thread per hardware thread started for every input.
    image->SetDecodingThreads(2);

    // The logical data: one long read (whole hunks in parallel), then small pieces in a row (through the
    // cache and read-ahead), then the whole again to a sink; what reads give agrees with the long read.
    const std::uint64_t length = std::min<std::uint64_t>(image->LogicalSize(), MaxFuzzRead);
    FBytes bytes(length);
    const FOptionalError whole = image->Read(0, bytes);
    CheckRead(whole);
    for (std::uint64_t offset = 0; offset < length; offset += 7919)
    {
        std::uint8_t piece[100];
        const std::uint64_t count = std::min<std::uint64_t>(sizeof piece, image->LogicalSize() - offset);
        const FOptionalError error = image->Read(offset, std::span(piece, count));
        CheckRead(error);
        if (!whole && !error)
            Check(std::equal(piece, piece + std::min(count, length - offset), bytes.begin() + offset));
    }
    FBytes pieces(length);
    std::vector<std::uint8_t> seen(length, 0);
    std::mutex piecesMutex;
    const FOptionalError sunk = image->ReadPieces(0, length,
                                                  [&](std::uint64_t offset, FByteSpan piece)
                                                  {
                                                      const std::lock_guard lock(piecesMutex);
                                                      Check(offset + piece.size() <= length);
                                                      for (std::size_t i = 0; i < piece.size(); ++i)
                                                      {
                                                          Check(seen[offset + i]++ == 0);
                                                          pieces[offset + i] = piece[i];
                                                      }
                                                  });
    CheckRead(sunk);
    if (!whole && !sunk)
        Check(pieces == bytes);
    std::uint8_t beyond = 0;
    Check(image->Read(image->LogicalSize(), std::span(&beyond, 1)).has_value());

    const TResult<std::vector<FChdTrack>> tracks = ReadChdTracks(*image);
    if (tracks)
    {
        for (const FChdTrack& track : tracks.Value())
        {
            const FChdTrackSource trackSource(image, track);
            Check(track.BytesPerSector > 0);
            Check((track.FirstFrame + track.Frames) * 2448 <= image->LogicalSize());
            FBytes sector(std::min<std::uint64_t>(trackSource.Size(), 3 * 2352));
            CheckRead(trackSource.ReadAt(0, sector));
            CheckRead(trackSource.ReadAt(trackSource.Size() - sector.size(), sector));
        }
    }

    const TResult<FIso9660> disc = OpenChdDisc(std::make_shared<FMemoryByteSource>(file));
    if (disc)
        Check(disc->GetSectorSize() == 2048 || disc->GetSectorSize() == 2352);
    else
        Check(!disc.Error().What().empty());
    return 0;
}
