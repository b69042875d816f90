/*
 * Turns field values into the bytes of song, effect-set and instrument-bank files. Each Build
 * sizes a zeroed header with its tables, stores the magic and the fields at fixed offsets, then
 * appends the variable part, so a header byte nobody sets stays 0. Stream offsets come from one
 * shared helper that predicts where the appending will put each stream; the start passed to it and
 * the append order must therefore change together. An effect set is finished by its checksum,
 * which covers what was written before it.
 */
#include "tests/support/sound/SoundFileWriters.h"

#include <cstring>

namespace Varnoth::Test
{
namespace
{

// Takes a literal of exactly four characters; its terminating zero is not copied. The file must
// already hold at least four bytes.
void PutMagic(FBytes& file, const char (&magic)[5])
{
    std::memcpy(file.data(), magic, 4);
}

// Offsets of streams laid out one after another from `start`; an empty stream gets 0.
std::vector<std::uint16_t> StreamOffsets(std::size_t start, const std::vector<const FBytes*>& streams)
{
    std::vector<std::uint16_t> offsets;
    std::size_t at = start;
    for (const FBytes* stream : streams)
    {
        // An empty stream gets 0 but does not move the next one: lengths 5, 0 and 3 from start 40
        // give 40, 0 and 45.
        offsets.push_back(stream->empty() ? 0 : static_cast<std::uint16_t>(at));
        at += stream->size();
    }
    return offsets;
}

} // namespace

std::vector<std::uint16_t> FSmdsWriter::TrackOffsets() const
{
    std::vector<const FBytes*> streams;
    for (const FBytes& track : Tracks)
        streams.push_back(&track);
    return StreamOffsets(34 + 2 * Tracks.size(), streams);
}

FBytes FSmdsWriter::Build() const
{
    FBytes file(34 + 2 * Tracks.size(), 0);
    PutMagic(file, "smds");
    StoreU16Le(file.data() + 16, SongId);
    file[20] = TrackCount.value_or(static_cast<std::uint8_t>(Tracks.size()));
    file[21] = RawPercussionCount.value_or(static_cast<std::uint8_t>(Percussion.size()));
    StoreU16Le(file.data() + 22, BankId);
    file[26] = ReverbType;
    file[27] = ReverbDepth;
    file[28] = ReverbDelay;
    file[29] = ReverbFeedback;
    const std::vector<std::uint16_t> offsets = TrackOffsets();
    for (std::size_t i = 0; i < Tracks.size(); ++i)
    {
        // A raw offset replaces only the table entry; the track's bytes still go where the layout
        // puts them.
        const auto raw = RawTrackOffsets.find(i);
        StoreU16Le(file.data() + 34 + 2 * i, raw != RawTrackOffsets.end() ? raw->second : offsets[i]);
        file.insert(file.end(), Tracks[i].begin(), Tracks[i].end());
    }
    // Stored only now, because the file's size is the percussion table's position once the tracks
    // are in and before the entries are appended.
    StoreU16Le(file.data() + 32, RawPercussionOffset.value_or(
                                     Percussion.empty() ? 0 : static_cast<std::uint16_t>(file.size())));
    for (const FSmdsPercussion& entry : Percussion)
        file.insert(file.end(), {entry.Key, entry.Instrument, entry.KeyToSound, entry.Unused, entry.Pan});
    return file;
}

std::vector<std::uint16_t> FSedsWriter::ChannelOffsets() const
{
    std::vector<const FBytes*> streams;
    for (const FSedsEffect& effect : Effects)
    {
        streams.push_back(&effect.First);
        streams.push_back(&effect.Second);
    }
    return StreamOffsets(32 + 5 * Effects.size(), streams);
}

FBytes FSedsWriter::Build() const
{
    const std::size_t effects = Effects.size();
    // Per effect, four bytes of channel offsets and one of volume: with one effect the offsets are
    // at 32-35, the volume at 36 and the streams from 37.
    FBytes file(32 + 5 * effects, 0);
    PutMagic(file, "seds");
    StoreU16Le(file.data() + 12, Version);
    StoreU16Le(file.data() + 16, Flags);
    StoreU16Le(file.data() + 18, RawEffectCount.value_or(static_cast<std::uint16_t>(effects)));
    StoreU16Le(file.data() + 20, static_cast<std::uint16_t>(SetId));
    StoreU16Le(file.data() + 22, BankId);
    StoreU16Le(file.data() + 24, RawVolumeOffset.value_or(static_cast<std::uint16_t>(32 + 4 * effects)));
    const std::vector<std::uint16_t> offsets = ChannelOffsets();
    for (std::size_t j = 0; j < 2 * effects; ++j)
    {
        const auto raw = RawChannelOffsets.find(j);
        StoreU16Le(file.data() + 32 + 2 * j, raw != RawChannelOffsets.end() ? raw->second : offsets[j]);
    }
    for (std::size_t k = 0; k < effects; ++k)
    {
        file[32 + 4 * effects + k] = Effects[k].Volume;
        for (const FBytes* stream : {&Effects[k].First, &Effects[k].Second})
            file.insert(file.end(), stream->begin(), stream->end());
    }
    file.resize(file.size() + TrailingBytes, 0);
    // Follows the resize so that the default length counts the trailing zeros, and precedes the
    // sealing, which reads this field back.
    StoreU32Le(file.data() + 8, CheckedLength.value_or(static_cast<std::uint32_t>(file.size())));
    if (Sealed)
        SealSedsChecksum(file);
    return file;
}

void SealSedsChecksum(FBytes& file)
{
    // Clears the old word first so that it does not enter the sum; the negated sum then wraps
    // modulo 2^32, a sum of 5 giving 0xFFFFFFFB.
    StoreU32Le(file.data() + 4, 0);
    StoreU32Le(file.data() + 4, 0u - SedsWordSum(file, LoadU32Le(file.data() + 8)));
}

FBytes FWdsWriter::Build() const
{
    // Sized for the header and rows alone, so appending the samples starts them at SampleOffset(),
    // which is 80 for two rows.
    FBytes file(SampleOffset(), 0);
    PutMagic(file, "wds ");
    StoreU32Le(file.data() + 16, RawHeaderSize.value_or(SampleOffset()));
    StoreU32Le(file.data() + 20, RawSampleSize.value_or(static_cast<std::uint32_t>(SampleData.size())));
    StoreU32Le(file.data() + 24, RawSampleOffset.value_or(SampleOffset()));
    StoreU16Le(file.data() + 32, BankId);
    StoreU32Le(file.data() + 40, static_cast<std::uint32_t>(PreferredAddress));
    for (std::size_t r = 0; r < Rows.size(); ++r)
    {
        std::uint8_t* row = file.data() + 48 + 16 * r;
        StoreU32Le(row, Rows[r].SampleOffset);
        StoreU16Le(row + 4, Rows[r].LoopOffset);
        StoreU16Le(row + 6, static_cast<std::uint16_t>(Rows[r].Tuning));
        StoreU32Le(row + 8, Rows[r].Envelope);
        StoreU16Le(row + 12, Rows[r].Modes);
        StoreU16Le(row + 14, Rows[r].Unused);
    }
    file.insert(file.end(), SampleData.begin(), SampleData.end());
    return file;
}

} // namespace Varnoth::Test
