#pragma once

// The CD tracks of a CHD: a CHD of a CD keeps every sector as a 2,448-byte frame (2,352 bytes of sector
// and 96 of subcode) and describes its tracks in metadata entries of text ("TRACK:1 TYPE:MODE2_RAW
// SUBTYPE:NONE FRAMES:1000 ..."). Tracks follow one another in the image, each starting at a frame number
// that is a multiple of 4.
//
// Also the two byte sources over an opened image: all of its logical data, and one track's sectors.

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/chd/ChdImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint32_t ChdTrackTag = MakeChdTag("CHTR");
inline constexpr std::uint32_t ChdTrack2Tag = MakeChdTag("CHT2");

enum class EChdTrackType : std::uint8_t
{
    Mode1 = 0,        // 2,048 bytes a sector
    Mode1Raw = 1,     // 2,352
    Mode2 = 2,        // 2,336
    Mode2Form1 = 3,   // 2,048
    Mode2Form2 = 4,   // 2,324
    Mode2FormMix = 5, // 2,336
    Mode2Raw = 6,     // 2,352
    Audio = 7,        // 2,352, samples big-endian in the image
};

struct FChdTrack
{
    std::uint32_t Number = 0;
    EChdTrackType Type = EChdTrackType::Mode1;
    std::uint32_t BytesPerSector = 0;
    std::uint32_t Frames = 0;
    std::uint32_t PregapFrames = 0;
    bool PregapInData = false; // the pregap's frames are stored at the start of the track's frames
    std::uint64_t FirstFrame = 0;

    // The pregap frames that the track's data skips: those stored in the image ahead of the track proper.
    std::uint32_t SkippedFrames() const noexcept { return PregapInData ? PregapFrames : 0; }

    friend bool operator==(const FChdTrack&, const FChdTrack&) = default;
};

// Fills the track's number, type, bytes per sector, frames, pregap and pregap flag from the text of one
// track entry; true when TRACK, TYPE and FRAMES were all good.
bool ParseChdTrackMetadata(std::string_view text, FChdTrack& track);

// The type and bytes per sector of a track type name, matched exactly.
std::optional<std::pair<EChdTrackType, std::uint32_t>> FindChdTrackType(std::string_view name) noexcept;

// The tracks in order of track number, with their first frames; empty when the image has no track entry.
// Track entries that do not parse or do not fit the image are an error of EChdError::Contradictory.
TResult<std::vector<FChdTrack>> ReadChdTracks(const Chd::FImage& image);

// All of the logical data of an image.
class FChdHunkSource final : public IByteSource
{
  public:
    explicit FChdHunkSource(std::unique_ptr<Chd::FImage> image) : Image(std::move(image)) {}

    std::uint64_t Size() const override { return Image->LogicalSize(); }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override
    {
        return Image->Read(offset, span);
    }

    const Chd::FImage& GetImage() const noexcept { return *Image; }

  private:
    std::unique_ptr<Chd::FImage> Image;
};

// One track's sectors, each as many bytes as the track keeps of a sector (the rest of the frame is not
// part of the track's data), without the pregap frames stored ahead of the track. Audio samples come out
// little-endian, as a CD image file holds them.
class FChdTrackSource final : public IByteSource
{
  public:
    FChdTrackSource(std::shared_ptr<Chd::FImage> image, FChdTrack track);

    std::uint64_t Size() const override { return TrackSize; }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override;

    const FChdTrack& Track() const noexcept { return TrackFields; }

  private:
    std::shared_ptr<Chd::FImage> Image;
    FChdTrack TrackFields;
    std::uint64_t TrackSize;
};

} // namespace Varnoth
