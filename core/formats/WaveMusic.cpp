/*
 * Converts between RIFF WAVE bytes and FWaveMusic, checking the input fully on the way in and on
 * the way out. The reader makes one pass over the chunks, keeping the format and loop but only
 * noting where the sample data lies. Samples are decoded and the loop is checked against them
 * after that pass, so the chunks may come in any order. The writer refuses music the reader would
 * not accept, then emits a fixed layout whose sizes are known beforehand.
 */
#include "core/formats/WaveMusic.h"

#include <cstring>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t LowestRate = 8000;
constexpr std::uint32_t HighestRate = 192000;
constexpr std::uint64_t SamplerHeaderBytes = 36;
constexpr std::uint64_t SamplerLoopBytes = 24;

// The array type fits only a four-letter literal with its terminator, and the terminator is left
// out of the comparison. The caller must have made sure that four bytes are readable at p.
bool IdIs(const std::uint8_t* p, const char (&id)[5])
{
    return std::memcmp(p, id, 4) == 0;
}

void AppendId(FBytes& out, const char (&id)[5])
{
    out.insert(out.end(), id, id + 4);
}

FError LoopTableIncomplete()
{
    return FError("WAVE sampler loop table is incomplete.");
}
FError UnsupportedLoop()
{
    return FError("WAVE music supports one infinite forward loop without a fractional endpoint.");
}

} // namespace

TResult<FWaveMusic> ReadWaveMusic(FByteSpan bytes)
{
    if (bytes.size() < 12 || !IdIs(bytes.data(), "RIFF") || !IdIs(bytes.data() + 8, "WAVE"))
        return FError("Music replacement is not a RIFF WAVE file.");
    // The RIFF size is reckoned in 64 bits: a size word near 2^32 would wrap "size + 8" in 32.
    const std::uint64_t riffEnd = std::uint64_t{LoadU32Le(bytes.data() + 4)} + 8;
    // A size word below 4 gives an end below 12, which would leave out the "WAVE" tag already
    // read. Bytes after riffEnd are allowed and never looked at.
    if (riffEnd < 12 || riffEnd > bytes.size())
        return FError("WAVE file ends before its RIFF data.");

    FWaveMusic music;
    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t dataStart = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t position = 12;
    while (position < riffEnd)
    {
        if (riffEnd - position < 8)
            return FError("WAVE file has an incomplete chunk header.");
        const std::uint8_t* header = bytes.data() + position;
        const std::uint64_t size = LoadU32Le(header + 4);
        const std::uint64_t room = riffEnd - position - 8;
        // The pad byte of an odd chunk must lie inside the RIFF data too: size 5 with 5 bytes of
        // room is refused, since the chunk takes 6. Passing this check is what makes the reads
        // from body within size legal.
        if (size > room || size + (size & 1) > room)
            return FError("WAVE chunk extends beyond its RIFF data.");
        const std::uint8_t* body = header + 8;

        if (IdIs(header, "fmt "))
        {
            // The size test has to come before the loads, which reach up to byte 15 of the body. A
            // longer format chunk is accepted and its extra bytes are ignored.
            if (haveFormat || size < 16 || LoadU16Le(body) != 1 || LoadU16Le(body + 14) != 16)
                return FError("Music replacements require 16-bit integer PCM WAVE.");
            const std::uint16_t channels = LoadU16Le(body + 2);
            const std::uint32_t rate = LoadU32Le(body + 4);
            const std::uint32_t byteRate = LoadU32Le(body + 8);
            const std::uint16_t blockAlign = LoadU16Le(body + 12);
            // The derived fields must agree with the channels and rate: stereo at 44,100 Hz needs
            // a block alignment of 4 and a byte rate of 176,400. The product is formed in 64 bits.
            if (rate < LowestRate || rate > HighestRate || (channels != 1 && channels != 2) ||
                blockAlign != channels * 2 || byteRate != std::uint64_t{channels} * rate * 2)
                return FError(
                    "WAVE music must be mono or stereo at 8,000 to 192,000 Hz with valid PCM alignment.");
            music.Channels = channels;
            music.SampleRate = rate;
            haveFormat = true;
        }
        else if (IdIs(header, "data"))
        {
            if (haveData)
                return FError("WAVE file has more than one sample data chunk.");
            haveData = true;
            // Only the place is kept here, because the channel count needed to judge the frames
            // may still follow in a later chunk.
            dataStart = position + 8;
            dataSize = size;
        }
        else if (IdIs(header, "smpl"))
        {
            if (size < SamplerHeaderBytes)
                return LoopTableIncomplete();
            const std::uint32_t loops = LoadU32Le(body + 28);
            // Counts how many whole loop records fit after the header: a 60-byte chunk gives (60 -
            // 36) / 24 = 1. Bytes left over after the declared records are tolerated.
            if ((size - SamplerHeaderBytes) / SamplerLoopBytes < loops)
                return LoopTableIncomplete();
            if (loops > 1)
                return UnsupportedLoop();
            // A sampler chunk without loops is valid and leaves the music's loop fields as they
            // were.
            if (loops == 1)
            {
                const std::uint8_t* loop = body + SamplerHeaderBytes;
                const std::uint32_t type = LoadU32Le(loop + 4);
                const std::uint32_t start = LoadU32Le(loop + 8);
                const std::uint32_t end = LoadU32Le(loop + 12);
                const std::uint32_t fraction = LoadU32Le(loop + 16);
                const std::uint32_t playCount = LoadU32Le(loop + 20);
                if (type != 0 || fraction != 0 || playCount != 0)
                    return UnsupportedLoop();
                // The file's end frame is inclusive and LoopEnd is exclusive, so one is added
                // below. This largest value would wrap to 0 there.
                if (end == 0xFFFFFFFF)
                    return FError("WAVE sampler loop ends beyond the sample data.");
                music.LoopStart = start;
                music.LoopEnd = end + 1;
                music.HasLoop = true;
            }
        }
        // The room check keeps this at or below riffEnd, so the subtraction at the top of the loop
        // cannot wrap. A chunk of size 5 advances by 8 + 5 + 1 = 14.
        position += 8 + size + (size & 1);
    }

    // haveFormat is tested first because Channels is still 0 without a format chunk, and the
    // remainder would then divide by zero. Stereo data must be a multiple of 4 bytes.
    if (!haveFormat || !haveData || dataSize == 0 || dataSize % (std::uint64_t{music.Channels} * 2) != 0)
        return FError("WAVE music lacks a format or complete sample frames.");
    music.Samples.resize(static_cast<std::size_t>(dataSize / 2));
    const std::uint8_t* p = bytes.data() + dataStart;
    for (std::size_t i = 0; i < music.Samples.size(); ++i, p += 2)
        music.Samples[i] = LoadI16Le(p);

    // The loop can be judged only now, as its chunk may have come before the sample data. An
    // exclusive end equal to the frame count is allowed: the loop then runs through the last
    // frame.
    const std::uint64_t frames = music.Samples.size() / music.Channels;
    if (music.HasLoop && (music.LoopStart >= music.LoopEnd || music.LoopEnd > frames))
        return FError("WAVE sampler loop lies outside the sample data.");
    return music;
}

TResult<FBytes> WriteWaveMusic(const FWaveMusic& music)
{
    const std::uint64_t dataBytes = 2 * std::uint64_t{music.Samples.size()};
    // The limit on dataBytes is 2^32 - 104, so the RIFF size of d + 104 still fits its 32-bit
    // field. The channel test stands before the remainder and the division, which a count of 0
    // would break.
    const bool valid = music.SampleRate >= LowestRate && music.SampleRate <= HighestRate &&
                       (music.Channels == 1 || music.Channels == 2) && !music.Samples.empty() &&
                       music.Samples.size() % music.Channels == 0 && dataBytes < 4294967192u &&
                       (!music.HasLoop || (music.LoopStart < music.LoopEnd &&
                                           music.LoopEnd <= music.Samples.size() / music.Channels));
    if (!valid)
        return FError("Cannot write WAVE music with an invalid format, sample data or sampler loop.");

    const std::uint32_t d = static_cast<std::uint32_t>(dataBytes);
    FBytes out;
    // 44 bytes are the RIFF header (12), the format chunk (24) and the data chunk's header (8). A
    // loop adds 8 + 60 for the sampler chunk, making 112. The data size is always even, so no pad
    // byte is needed.
    out.reserve(static_cast<std::size_t>(dataBytes + (music.HasLoop ? 112 : 44)));
    AppendId(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 112 - 8 = 104 and 44 - 8 = 36.
    AppendU32Le(out, music.HasLoop ? d + 104 : d + 36);
    AppendId(out, "WAVE");
    AppendId(out, "fmt ");
    AppendU32Le(out, 16);
    AppendU16Le(out, 1);
    AppendU16Le(out, music.Channels);
    AppendU32Le(out, music.SampleRate);
    AppendU32Le(out, music.Channels * music.SampleRate * 2);
    AppendU16Le(out, static_cast<std::uint16_t>(music.Channels * 2));
    AppendU16Le(out, 16);
    AppendId(out, "data");
    AppendU32Le(out, d);
    for (std::int16_t sample : music.Samples)
        AppendU16Le(out, static_cast<std::uint16_t>(sample));
    if (music.HasLoop)
    {
        AppendId(out, "smpl");
        // One 36-byte sampler header and one 24-byte loop record.
        AppendU32Le(out, 60);
        AppendU32Le(out, 0);                              // manufacturer
        AppendU32Le(out, 0);                              // product
        // The division drops the fraction: 44,100 Hz gives 22,675. The reader takes the rate from
        // the format chunk and ignores this field.
        AppendU32Le(out, 1000000000u / music.SampleRate); // sample period in nanoseconds
        AppendU32Le(out, 60);                             // MIDI unity note
        AppendU32Le(out, 0);                              // MIDI pitch fraction
        AppendU32Le(out, 0);                              // SMPTE format
        AppendU32Le(out, 0);                              // SMPTE offset
        AppendU32Le(out, 1);                              // loops
        AppendU32Le(out, 0);                              // sampler data
        AppendU32Le(out, 0);                              // cue id
        AppendU32Le(out, 0);                              // forward
        AppendU32Le(out, music.LoopStart);
        // The check above ensures LoopEnd is greater than LoopStart and so at least 1, which keeps
        // this from wrapping.
        AppendU32Le(out, music.LoopEnd - 1); // inclusive
        AppendU32Le(out, 0);                 // fraction
        AppendU32Le(out, 0);                 // play count: infinite
    }
    return out;
}

} // namespace Varnoth
