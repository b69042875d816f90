/*
 * Assembles RIFF WAVE files from chunks. FormatChunk, DataChunk and SamplerChunk fill chunk bodies
 * as little-endian bytes; BuildRiffWave adds ids, sizes and pad bytes, so bodies carry none of
 * these. Size and count overrides change only the number written, not the bytes that follow.
 */
#include "tests/support/formats/WaveWriter.h"

namespace Varnoth::Test
{

namespace
{
// Writes the characters without a terminator or length, so an id needs exactly four to keep the
// chunk header at eight bytes.
void AppendText(FBytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}
} // namespace

FBytes BuildRiffWave(std::span<const FWaveChunk> chunks, std::optional<std::uint32_t> riffSize)
{
    FBytes body;
    AppendText(body, "WAVE");
    for (const FWaveChunk& chunk : chunks)
    {
        AppendText(body, chunk.Id);
        // The size leaves out the pad byte: three data bytes are recorded as 3 but take up 4.
        AppendU32Le(body, chunk.SizeWord.value_or(static_cast<std::uint32_t>(chunk.Data.size())));
        body.insert(body.end(), chunk.Data.begin(), chunk.Data.end());
        if (chunk.PadOddSize && chunk.Data.size() % 2 == 1)
            body.push_back(0);
    }
    FBytes out;
    AppendText(out, "RIFF");
    // The body starts with "WAVE", so that word, the chunk headers and pad bytes all count; with
    // no chunks the size is 4.
    AppendU32Le(out, riffSize.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

FWaveChunk FormatChunk(const FWaveFormat& format)
{
    FWaveChunk chunk{"fmt ", {}, true, std::nullopt};
    AppendU16Le(chunk.Data, format.Format);
    AppendU16Le(chunk.Data, format.Channels);
    AppendU32Le(chunk.Data, format.Rate);
    // The defaults of two channels, 44100 and 16 bits give 176400 here and a block align of 4.
    AppendU32Le(chunk.Data, format.ByteRate.value_or(format.Channels * format.Rate * format.Bits / 8));
    AppendU16Le(chunk.Data,
                format.BlockAlign.value_or(static_cast<std::uint16_t>(format.Channels * format.Bits / 8)));
    AppendU16Le(chunk.Data, format.Bits);
    // The size word counts only what follows it: 4 extra bytes are a word of 2 and two zeros. A
    // single extra byte has no room for the word and makes the body 17 bytes long.
    if (format.ExtraBytes >= 2)
    {
        AppendU16Le(chunk.Data, static_cast<std::uint16_t>(format.ExtraBytes - 2));
        chunk.Data.insert(chunk.Data.end(), format.ExtraBytes - 2u, 0);
    }
    else if (format.ExtraBytes == 1)
    {
        chunk.Data.push_back(0);
    }
    return chunk;
}

FWaveChunk DataChunk(std::span<const std::int16_t> samples)
{
    FWaveChunk chunk{"data", {}, true, std::nullopt};
    for (std::int16_t sample : samples)
        AppendU16Le(chunk.Data, static_cast<std::uint16_t>(sample));
    return chunk;
}

FWaveChunk SamplerChunk(std::span<const FSamplerLoop> loops, std::optional<std::uint32_t> declaredLoops,
                        std::uint32_t samplerDataBytes)
{
    FWaveChunk chunk{"smpl", {}, true, std::nullopt};
    // Nine words make 36 bytes, and each loop adds six words, or 24 bytes.
    const std::uint32_t header[9] = {0,
                                     0,
                                     22675,
                                     60,
                                     0,
                                     0,
                                     0,
                                     declaredLoops.value_or(static_cast<std::uint32_t>(loops.size())),
                                     samplerDataBytes};
    for (std::uint32_t word : header)
        AppendU32Le(chunk.Data, word);
    for (const FSamplerLoop& loop : loops)
    {
        for (std::uint32_t word : {0u, loop.Type, loop.Start, loop.End, loop.Fraction, loop.PlayCount})
            AppendU32Le(chunk.Data, word);
    }
    // As many zeros as the last header word declares.
    chunk.Data.insert(chunk.Data.end(), samplerDataBytes, 0);
    return chunk;
}

} // namespace Varnoth::Test
