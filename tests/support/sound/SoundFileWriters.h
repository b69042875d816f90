#pragma once

// Fixture sound files: "smds" songs, "seds" effect sets (sealed with the word that makes their checksum
// hold) and "wds " instrument banks, laid out from their fields. Each writer places its tables right after
// the header and the streams or samples after the tables, and can be told to write a raw value instead of
// the one the layout gives, for files the parsers must refuse.

#include "core/base/Bytes.h"
#include "core/sound/SoundFiles.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// A percussion entry as the smds file stores it.
struct FSmdsPercussion
{
    std::uint8_t Key = 0; // the map slot, 0-95
    std::uint8_t Instrument = 0;
    std::uint8_t KeyToSound = 0;
    std::uint8_t Unused = 0;
    std::uint8_t Pan = 0;
};

struct FSmdsWriter
{
    std::uint16_t SongId = 1;
    std::uint16_t BankId = 0;
    std::uint8_t ReverbType = 0;
    std::uint8_t ReverbDepth = 0;
    std::uint8_t ReverbDelay = 0;
    std::uint8_t ReverbFeedback = 0;
    std::vector<FBytes> Tracks; // an empty stream is an empty track (offset 0)
    std::vector<FSmdsPercussion> Percussion;

    std::optional<std::uint8_t> TrackCount;               // instead of Tracks.size()
    std::map<std::size_t, std::uint16_t> RawTrackOffsets; // by track
    std::optional<std::uint16_t> RawPercussionOffset;
    std::optional<std::uint8_t> RawPercussionCount;

    // Where each track's stream starts (0 for an empty one), as Build lays them out.
    std::vector<std::uint16_t> TrackOffsets() const;
    FBytes Build() const;
};

struct FSedsEffect
{
    std::uint8_t Volume = 127;
    FBytes First; // an empty stream is a silent channel (offset 0)
    FBytes Second;
};

struct FSedsWriter
{
    std::int16_t SetId = 1;
    std::uint16_t BankId = 0;
    std::uint16_t Flags = 0;
    std::uint16_t Version = 0x0101;
    std::vector<FSedsEffect> Effects;

    std::optional<std::uint16_t> RawEffectCount;
    std::optional<std::uint16_t> RawVolumeOffset;
    std::map<std::size_t, std::uint16_t> RawChannelOffsets; // by channel 2k or 2k + 1
    std::optional<std::uint32_t> CheckedLength;             // instead of the file's size
    std::size_t TrailingBytes = 0;                          // zeros after the streams
    bool Sealed = true;                                     // the word at byte 4 makes the checksum hold

    // Where each channel's stream starts (0 for a silent one), as Build lays them out.
    std::vector<std::uint16_t> ChannelOffsets() const;
    FBytes Build() const;
};

// Sets the word at byte 4 (which the game does not read) so that the checked length's words add up to 0.
void SealSedsChecksum(FBytes& file);

struct FWdsWriter
{
    std::uint16_t BankId = 0;
    std::int32_t PreferredAddress = 0;
    std::vector<FInstrumentRow> Rows;
    FBytes SampleData; // ADPCM blocks, placed right after the rows

    std::optional<std::uint32_t> RawHeaderSize;
    std::optional<std::uint32_t> RawSampleSize;
    std::optional<std::uint32_t> RawSampleOffset;

    std::uint32_t SampleOffset() const noexcept { return 48 + static_cast<std::uint32_t>(16 * Rows.size()); }
    FBytes Build() const;
};

} // namespace Varnoth::Test
