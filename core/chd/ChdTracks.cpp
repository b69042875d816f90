// CD track entries of CHD metadata, and the byte views of an image's data and of one track.

#include "core/chd/ChdTracks.h"

#include "core/base/CdSectorGeometry.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Varnoth
{
namespace
{

// Turns the text of a CHD's track metadata entries into track records laid out over the image's CD
// frames, and reads one track's sectors as a flat run of bytes. ReadChdTracks passes each track
// entry to ParseChdTrackMetadata, sorts the results by number and only then assigns first frames,
// since each start depends on the tracks before it. An FChdTrackSource maps byte offsets to image
// frames through the record's first frame, skipped pregap and bytes per sector, so a record must
// be complete before a source is built from it.
struct FTrackTypeName
{
    std::string_view Name;
    EChdTrackType Type;
    std::uint32_t BytesPerSector;
};

// The length must match the number of rows: a missing row would leave an entry with an empty name,
// which an empty TYPE value would then match.
constexpr std::array<FTrackTypeName, 15> TrackTypeNames = {{
    {"MODE1", EChdTrackType::Mode1, CdUserDataBytes},
    {"MODE1/2048", EChdTrackType::Mode1, CdUserDataBytes},
    {"MODE1_RAW", EChdTrackType::Mode1Raw, CdRawSectorBytes},
    {"MODE1/2352", EChdTrackType::Mode1Raw, CdRawSectorBytes},
    {"MODE2", EChdTrackType::Mode2, CdMode2SectorBytes},
    {"MODE2/2336", EChdTrackType::Mode2, CdMode2SectorBytes},
    {"MODE2_FORM1", EChdTrackType::Mode2Form1, CdUserDataBytes},
    {"MODE2/2048", EChdTrackType::Mode2Form1, CdUserDataBytes},
    {"MODE2_FORM2", EChdTrackType::Mode2Form2, CdForm2UserDataBytes},
    {"MODE2/2324", EChdTrackType::Mode2Form2, CdForm2UserDataBytes},
    {"MODE2_FORM_MIX", EChdTrackType::Mode2FormMix, CdMode2SectorBytes},
    {"MODE2_RAW", EChdTrackType::Mode2Raw, CdRawSectorBytes},
    {"MODE2/2352", EChdTrackType::Mode2Raw, CdRawSectorBytes},
    {"CDI/2352", EChdTrackType::Mode2Raw, CdRawSectorBytes},
    {"AUDIO", EChdTrackType::Audio, CdRawSectorBytes},
}};

// The leading decimal digits of a value: how many there are, and their number unless it passes 32 bits.
struct FLeadingNumber
{
    // Digits after an overflow are counted too, so comparing this with the text's length still
    // reveals trailing characters.
    std::size_t Digits = 0;
    bool Overflow = false;
    std::uint32_t Value = 0;
};

FLeadingNumber ReadLeadingNumber(std::string_view text) noexcept
{
    FLeadingNumber number;
    std::uint64_t value = 0;
    while (number.Digits < text.size() && text[number.Digits] >= '0' && text[number.Digits] <= '9')
    {
        value = value * 10 + static_cast<std::uint64_t>(text[number.Digits] - '0');
        // 4294967295 is still accepted, 4294967296 is not. The value never exceeds 2^32 before the
        // next multiplication, so the 64-bit arithmetic cannot wrap.
        if (value > 0xFFFFFFFFu)
        {
            number.Overflow = true;
            value = 0xFFFFFFFFu + std::uint64_t{1}; // stays above: later digits cannot bring it back
        }
        ++number.Digits;
    }
    number.Value = static_cast<std::uint32_t>(value);
    return number;
}

} // namespace

std::optional<std::pair<EChdTrackType, std::uint32_t>> FindChdTrackType(std::string_view name) noexcept
{
    for (const FTrackTypeName& entry : TrackTypeNames)
    {
        if (entry.Name == name)
            return std::pair{entry.Type, entry.BytesPerSector};
    }
    return std::nullopt;
}

// Walks tokens separated by single blanks; tokens without a colon and unknown keys are ignored,
// and the last of a repeated key decides whether it was good. The track may be partly filled when
// the result is false.
bool ParseChdTrackMetadata(std::string_view text, FChdTrack& track)
{
    // A terminating NUL would otherwise belong to the last value: "FRAMES:1000" plus NUL has four
    // digits in five characters and would be refused.
    text = text.substr(0, text.find('\0'));
    bool trackGood = false;
    bool typeGood = false;
    bool framesGood = false;
    while (true)
    {
        const std::size_t blank = text.find(' ');
        const std::string_view token = text.substr(0, blank);
        const std::size_t colon = token.find(':');
        if (colon != std::string_view::npos)
        {
            const std::string_view key = token.substr(0, colon);
            const std::string_view value = token.substr(colon + 1);
            if (key == "TRACK" || key == "FRAMES")
            {
                const FLeadingNumber number = ReadLeadingNumber(value);
                const bool stored = number.Digits > 0 && !number.Overflow;
                // The leading number is kept even when other characters follow: "FRAMES:12x"
                // stores 12 but leaves framesGood false.
                if (stored)
                    (key == "TRACK" ? track.Number : track.Frames) = number.Value;
                (key == "TRACK" ? trackGood : framesGood) = stored && number.Digits == value.size();
            }
            else if (key == "PREGAP")
            {
                const FLeadingNumber number = ReadLeadingNumber(value);
                // PREGAP may be absent, leaving the field as it was, but a malformed one refuses
                // the whole entry at once.
                if (number.Digits == 0 || number.Overflow || number.Digits != value.size())
                    return false;
                track.PregapFrames = number.Value;
            }
            else if (key == "TYPE")
            {
                const auto type = FindChdTrackType(value);
                typeGood = type.has_value();
                if (type)
                {
                    track.Type = type->first;
                    track.BytesPerSector = type->second;
                }
            }
            else if (key == "PGTYPE")
            {
                // Only the first letter counts: "VMODE1" sets the flag, "MODE1" clears it.
                track.PregapInData = !value.empty() && value[0] == 'V';
            }
        }
        // Must come before the prefix is removed: npos + 1 wraps to 0, which would remove nothing
        // and loop forever.
        if (blank == std::string_view::npos)
            break;
        text.remove_prefix(blank + 1);
    }
    return trackGood && typeGood && framesGood;
}

TResult<std::vector<FChdTrack>> ReadChdTracks(const Chd::FImage& image)
{
    std::vector<FChdTrack> tracks;
    const std::vector<FChdMetadataEntry>& metadata = image.Metadata();
    for (std::size_t index = 0; index < metadata.size(); ++index)
    {
        const FChdMetadataEntry& entry = metadata[index];
        if (entry.Tag != ChdTrackTag && entry.Tag != ChdTrack2Tag)
            continue;
        const std::string_view text(reinterpret_cast<const char*>(entry.Data.data()), entry.Data.size());
        FChdTrack track;
        if (!ParseChdTrackMetadata(text, track))
            return MakeChdError(EChdError::Contradictory, "metadata entry ", index,
                                " is a track entry without a good TRACK, TYPE and FRAMES");
        tracks.push_back(track);
    }
    if (tracks.empty())
        return tracks;
    // The running frame count below needs the tracks in disc order; entries with equal numbers
    // keep their metadata order.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const FChdTrack& a, const FChdTrack& b) { return a.Number < b.Number; });
    if (image.UnitSize() != ChdCdFrameBytes)
        return MakeChdError(EChdError::Contradictory, "a CHD with track entries has units of ",
                            image.UnitSize(), " bytes, not of ", ChdCdFrameBytes);

    const std::uint64_t imageFrames = image.LogicalSize() / ChdCdFrameBytes;
    std::uint64_t frame = 0;
    for (FChdTrack& track : tracks)
    {
        track.FirstFrame = frame;
        // A stored pregap is counted within Frames. One equal to Frames passes and yields a track
        // without data.
        if (track.PregapInData && track.Frames < track.PregapFrames)
            return MakeChdError(EChdError::Contradictory, "track ", track.Number, " has ", track.Frames,
                                " frames, fewer than its ", track.PregapFrames, " frames of pregap");
        // The sum is 64-bit, so a huge frame count cannot wrap past this check.
        if (imageFrames < frame + track.Frames)
            return MakeChdError(EChdError::Contradictory, "track ", track.Number, " (", track.Frames,
                                " frames from frame ", frame, ") passes the end of the CHD's ", imageFrames,
                                " frames");
        // Rounds up to a multiple of 4: 1001 frames advance by 1004, 1000 by 1000. Widening first
        // keeps the + 3 from wrapping.
        frame += (std::uint64_t{track.Frames} + 3) / 4 * 4;
    }
    return tracks;
}

// With 1000 frames, 150 of them stored pregap, and 2048 bytes per sector, the size is 850 * 2048 =
// 1740800. The comparison keeps the unsigned subtraction from wrapping when a record has fewer
// frames than it skips.
FChdTrackSource::FChdTrackSource(std::shared_ptr<Chd::FImage> image, FChdTrack track)
    : Image(std::move(image)), TrackFields(track),
      TrackSize(track.Frames >= track.SkippedFrames()
                    ? std::uint64_t{track.Frames - track.SkippedFrames()} * track.BytesPerSector
                    : 0)
{
}

FOptionalError FChdTrackSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    if (FOptionalError outside = CheckReadRange(offset, span.size(), TrackSize))
        return outside;
    // An empty read at offset 0 would wrap in the lastSector calculation.
    if (span.empty())
        return std::nullopt;
    // Pieces of the read begin at frames: the read's first frame, and hunks of whole frames.
    if (Image->HunkSize() % ChdCdFrameBytes != 0)
        return MakeError("a CHD of hunks of ", Image->HunkSize(), " bytes holds no whole CD frames");
    const std::uint64_t bytesPerSector = TrackFields.BytesPerSector;
    const std::uint64_t firstSector = offset / bytesPerSector;
    // The last byte decides, not the end: with 2048-byte sectors, 2000 bytes at offset 3000 touch
    // sectors 1 and 2, as 4999 / 2048 is 2.
    const std::uint64_t lastSector = (offset + span.size() - 1) / bytesPerSector;
    const std::uint64_t imageFrame = TrackFields.FirstFrame + TrackFields.SkippedFrames();
    const bool audio = TrackFields.Type == EChdTrackType::Audio;
    const std::uint64_t end = offset + span.size();

    // Each sector's part of the span comes straight out of the hunk it was decoded into, from whichever
    // thread decoded it.
    const Chd::FPieceSink sink = [&](std::uint64_t pieceOffset, FByteSpan bytes)
    {
        for (std::uint64_t at = 0; at < bytes.size(); at += ChdCdFrameBytes)
        {
            // The sector, and from it the output position, is derived from the piece's own offset
            // rather than a running count, so pieces need not arrive in order.
            const std::uint64_t sector = (pieceOffset + at) / ChdCdFrameBytes - imageFrame;
            const std::uint64_t sectorStart = sector * bytesPerSector;
            const std::uint64_t from = std::max(sectorStart, offset);
            // Clips the sector to the request: in the read of 2000 bytes at 3000, sector 1 gives
            // 1096 bytes starting at its byte 952, and sector 2 gives the first 904.
            const std::uint64_t to = std::min(sectorStart + bytesPerSector, end);
            if (from >= to)
                continue;
            const std::uint8_t* frame = bytes.data() + at;
            const std::uint64_t inSector = from - sectorStart;
            std::uint8_t* out = span.data() + (from - offset);
            if (audio)
            {
                // The image keeps CD audio samples big-endian; a track read gives them little-endian.
                for (std::uint64_t k = 0; k < to - from; ++k)
                    out[k] = frame[(inSector + k) ^ 1];
            }
            else
            {
                std::memcpy(out, frame + inSector, static_cast<std::size_t>(to - from));
            }
        }
    };
    // Whole frames are requested even for a few bytes. With FirstFrame 1004 and 150 skipped
    // frames, sector 2 starts at frame 1156.
    return Image->ReadPieces((imageFrame + firstSector) * ChdCdFrameBytes,
                             (lastSector - firstSector + 1) * ChdCdFrameBytes, sink);
}

} // namespace Varnoth
