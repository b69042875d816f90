#pragma once

// The sound processor's register block, addressed by byte offset (register address & 0x3FE), and its map:
// one table naming every register, what a write does beyond storing the value in the register file and
// where a read takes its value from.

#include <cstdint>
#include <span>

namespace Varnoth
{

inline constexpr std::uint32_t SoundRegisterOffsetMask = 0x3FE;
inline constexpr std::uint32_t SoundRegisterCount = 512; // 16-bit registers

// Voice N's registers lie at N × 16 + the offsets of SoundVoice.h.
inline constexpr std::uint32_t SoundVoiceCount = 24;
inline constexpr std::uint32_t SoundVoiceRegisterStride = 0x10;
constexpr std::uint32_t SoundVoiceRegister(std::uint32_t voice, std::uint32_t offset) noexcept
{
    return voice * SoundVoiceRegisterStride + offset;
}

inline constexpr std::uint32_t SoundMainVolumeLeft = 0x180;
inline constexpr std::uint32_t SoundMainVolumeRight = 0x182;
inline constexpr std::uint32_t SoundReverbVolumeLeft = 0x184;
inline constexpr std::uint32_t SoundReverbVolumeRight = 0x186;
inline constexpr std::uint32_t SoundKeyOnLow = 0x188;
inline constexpr std::uint32_t SoundKeyOnHigh = 0x18A;
inline constexpr std::uint32_t SoundKeyOffLow = 0x18C;
inline constexpr std::uint32_t SoundKeyOffHigh = 0x18E;
inline constexpr std::uint32_t SoundPitchModulationLow = 0x190;
inline constexpr std::uint32_t SoundPitchModulationHigh = 0x192;
inline constexpr std::uint32_t SoundNoiseLow = 0x194;
inline constexpr std::uint32_t SoundNoiseHigh = 0x196;
inline constexpr std::uint32_t SoundReverbOnLow = 0x198;
inline constexpr std::uint32_t SoundReverbOnHigh = 0x19A;
inline constexpr std::uint32_t SoundVoiceEndedLow = 0x19C;
inline constexpr std::uint32_t SoundVoiceEndedHigh = 0x19E;
inline constexpr std::uint32_t SoundReverbWorkAreaStart = 0x1A2;
inline constexpr std::uint32_t SoundTransferAddress = 0x1A6;
inline constexpr std::uint32_t SoundTransferData = 0x1A8;
inline constexpr std::uint32_t SoundControl = 0x1AA;
inline constexpr std::uint32_t SoundTransferControl = 0x1AC;
inline constexpr std::uint32_t SoundStatus = 0x1AE;
inline constexpr std::uint32_t SoundCdVolumeLeft = 0x1B0;
inline constexpr std::uint32_t SoundCdVolumeRight = 0x1B2;
inline constexpr std::uint32_t SoundExternalVolumeLeft = 0x1B4;
inline constexpr std::uint32_t SoundExternalVolumeRight = 0x1B6;
inline constexpr std::uint32_t SoundReverbRegisters = 0x1C0; // reverb register k at 0x1C0 + 2k

// Control register bits. The processor acts on CD audio, CD reverb, reverb writes, the noise clock and
// voices audible; the others are only stored.
inline constexpr std::uint16_t SoundControlCdAudio = 0x0001;
inline constexpr std::uint16_t SoundControlCdReverb = 0x0004;
inline constexpr std::uint16_t SoundControlTransferWrite = 0x0010; // transfer mode, bits 4-5
inline constexpr std::uint16_t SoundControlTransferDma = 0x0020;
inline constexpr std::uint16_t SoundControlTransferMode = 0x0030;
inline constexpr std::uint16_t SoundControlInterrupt = 0x0040;
inline constexpr std::uint16_t SoundControlReverbWrites = 0x0080;
inline constexpr std::uint16_t SoundControlNoiseClock = 0x3F00; // bits 10-13 shift, bits 8-9 step
inline constexpr std::uint16_t SoundControlVoicesAudible = 0x4000;
inline constexpr std::uint16_t SoundControlProcessorOn = 0x8000;

struct FSoundProcessorState;

// What a write does after the value is stored in the register file.
using FSoundRegisterWrite = void (*)(FSoundProcessorState& state, std::uint32_t offset, std::uint16_t value);
// Where a read takes its value; null for the register file.
using FSoundRegisterRead = std::uint16_t (*)(const FSoundProcessorState& state, std::uint32_t offset);

// A run of registers (byte offsets First to Last, both even) that behave alike.
struct FSoundRegisterRange
{
    std::uint32_t First;
    std::uint32_t Last;
    const char* Name;
    FSoundRegisterWrite Write; // null: only stored
    FSoundRegisterRead Read;   // null: the register file
};

// The map, in offset order; together the ranges cover 0x000-0x3FE once.
std::span<const FSoundRegisterRange> SoundRegisterMap();
// The range that holds `address` & 0x3FE.
const FSoundRegisterRange& FindSoundRegister(std::uint32_t address);

} // namespace Varnoth
