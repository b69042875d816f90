#pragma once

// The console's sound processor, emulated closely enough that the game's own sound driver programs it
// register by register: 512 KiB of sound RAM, 24 ADPCM voices with pitch, ADSR envelopes, volume sweeps,
// pitch modulation, noise and loop points, a CD-audio input and the reverb, mixed into 44,100 Hz stereo.
//
// The processor has no lock of its own: every call (the driver's register writes and uploads, the mixer,
// the movie player's CD input) is made under the sound driver's mutex.

#include "core/base/Bytes.h"
#include "core/sound/SoundEnvelope.h"
#include "core/sound/SoundNoiseGenerator.h"
#include "core/sound/SoundRam.h"
#include "core/sound/SoundRegisters.h"
#include "core/sound/SoundReverb.h"
#include "core/sound/SoundVoice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace Varnoth
{

inline constexpr std::uint32_t SoundOutputRate = 44100;
inline constexpr std::uint32_t SoundCdInputCapacity = 88200; // stereo frames: two seconds
inline constexpr std::int32_t SoundUnityGain = 0x8000;
inline constexpr std::uint32_t SoundCdGainIndex = 24;

// The CD-audio input: a ring of interleaved stereo frames at 44,100 Hz that the movie player fills.
struct FSoundCdInput
{
    std::unique_ptr<std::int16_t[]> Frames; // 2 × capacity samples, left first
    std::uint32_t Capacity = SoundCdInputCapacity;
    std::uint32_t ReadPosition = 0;
    std::uint32_t Count = 0;
};

struct FSoundProcessorState
{
    FSoundRam SoundRam{};
    std::array<std::uint16_t, SoundRegisterCount> RegisterFile{}; // by byte offset / 2
    std::array<FSoundVoice, SoundVoiceCount> Voices{};
    FVolumeSweep MainVolumeLeft;
    FVolumeSweep MainVolumeRight;
    std::uint32_t VoiceEnded = 0;      // bit N: voice N passed a loop end
    std::uint32_t PitchModulation = 0; // bit N: voice N follows voice N - 1's output
    std::uint32_t Noise = 0;           // bit N: voice N plays the noise generator
    std::uint32_t ReverbOn = 0;        // bit N: voice N feeds the reverb
    std::uint32_t TransferAddress = 0; // byte address of the data port, 0 to 0x7FFFF
    FNoiseGenerator NoiseGenerator;
    FSoundReverb Reverb;
    FSoundCdInput CdInput;
    std::array<std::int32_t, SoundVoiceCount + 1> OutputGains{}; // voices 0-23, then the CD input
    // Blocks the voices decoded, for the voice-by-voice order; frame by frame decodes every block anew.
    FAdpcmBlockCache DecodedBlocks;

    std::uint16_t Register(std::uint32_t offset) const noexcept
    {
        return RegisterFile[(offset & SoundRegisterOffsetMask) >> 1];
    }
};

enum class ESoundMixOrder : std::uint8_t
{
    Fastest,      // voice by voice over stretches of frames where that gives the same output
    FrameByFrame, // every voice for one frame, then the next frame
};

class FSoundProcessor
{
  public:
    // Everything zeroed, every voice silent in its release phase, the CD-input ring empty and every gain
    // at unity.
    FSoundProcessor();
    virtual ~FSoundProcessor();
    FSoundProcessor(const FSoundProcessor&) = delete;
    FSoundProcessor& operator=(const FSoundProcessor&) = delete;

    // The register interface (register address & 0x3FE is the offset). A write always stores the value in
    // the register file first, then has the effect the register map gives it.
    virtual void WriteRegister(std::uint32_t address, std::uint16_t value);
    virtual std::uint16_t ReadRegister(std::uint32_t address);
    // Stores the bytes at the transfer address, which advances by one and wraps after 0x7FFFF.
    virtual void WriteData(FByteSpan bytes);

    // Writes samples.size() / 2 interleaved stereo frames, left first; a last odd sample is left untouched.
    // Both orders give the same output; frame by frame is the processor's own order, which the faster one
    // falls back to wherever the reverb could write into blocks the voices fetch.
    void Mix(std::span<std::int16_t> samples, ESoundMixOrder order = ESoundMixOrder::Fastest) noexcept;

    // Gains scale a voice's (0-23) or the CD input's output: 0 to 0x8000 (unity), clamped. Other voice
    // numbers are ignored.
    void SetVoiceGain(std::int32_t voice, std::int32_t gain) noexcept;
    void SetCdGain(std::int32_t gain) noexcept;

    // Appends interleaved stereo samples to the CD-input ring as far as it has room and returns the frames
    // taken.
    std::uint32_t PushCdInput(std::span<const std::int16_t> samples) noexcept;
    void ClearCdInput() noexcept;
    std::uint32_t CdInputCount() const noexcept;

    FSoundProcessorState& State() noexcept { return *Data; }
    const FSoundProcessorState& State() const noexcept { return *Data; }

  private:
    std::unique_ptr<FSoundProcessorState> Data;
};

} // namespace Varnoth
