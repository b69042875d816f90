#pragma once

// Hand-made RIFF WAVE files for fixtures: any chunks in any order, odd sizes with or without their pad
// byte, a RIFF size of one's choosing, and the bodies of "fmt ", "data" and "smpl" chunks.

#include "core/base/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Test
{

struct FWaveChunk
{
    std::string Id; // four characters
    FBytes Data;
    bool PadOddSize = true;                // write the pad byte after an odd-sized chunk
    std::optional<std::uint32_t> SizeWord; // written instead of the data's size
};

// "RIFF", the RIFF size (the bytes after it unless given), "WAVE" and the chunks.
FBytes BuildRiffWave(std::span<const FWaveChunk> chunks,
                     std::optional<std::uint32_t> riffSize = std::nullopt);

struct FWaveFormat
{
    std::uint16_t Format = 1;
    std::uint16_t Channels = 2;
    std::uint32_t Rate = 44100;
    std::uint16_t Bits = 16;
    std::optional<std::uint32_t> ByteRate;   // channels x rate x bits / 8 unless given
    std::optional<std::uint16_t> BlockAlign; // channels x bits / 8 unless given
    std::uint16_t ExtraBytes = 0;            // bytes after the 16 (written with a cbSize word when 2 or more)
};

FWaveChunk FormatChunk(const FWaveFormat& format);
FWaveChunk DataChunk(std::span<const std::int16_t> samples);

struct FSamplerLoop
{
    std::uint32_t Type = 0;
    std::uint32_t Start = 0;
    std::uint32_t End = 0; // inclusive
    std::uint32_t Fraction = 0;
    std::uint32_t PlayCount = 0;
};

// A "smpl" chunk with the loops given; `declaredLoops` is written as the loop count instead of their number.
FWaveChunk SamplerChunk(std::span<const FSamplerLoop> loops,
                        std::optional<std::uint32_t> declaredLoops = std::nullopt,
                        std::uint32_t samplerDataBytes = 0);

} // namespace Varnoth::Test
