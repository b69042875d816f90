#pragma once

// The thin layer through which the sound driver programs the sound processor: the start-up sequence,
// common volumes and CD-audio switches, the noise clock, the reverb presets with their delay and feedback,
// and uploads into sound RAM. Every operation is a short, fixed series of reads and writes through the
// processor's register interface, so a processor that records them sees exactly the console driver's
// traffic.

#include "core/base/Bytes.h"
#include "core/sound/SoundProcessor.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

// The driver's table copy, taken whole from the game's boot executable. The port reads two parts of it.
inline constexpr std::size_t SoundDriverTableBytes = 7116;
// Ten reverb presets (modes 0 to 9) of 33 16-bit words: the work-area start, then reverb registers 0-31.
inline constexpr std::size_t SoundReverbPresetsOffset = 6440;
inline constexpr std::int32_t SoundReverbPresetCount = 10;
inline constexpr std::size_t SoundReverbPresetWords = 33;
// The 16-byte block the start-up sequence writes to sound RAM at 0x1000, where every voice then points.
inline constexpr std::size_t SoundStartupBlockOffset = 7100;
inline constexpr std::uint32_t SoundStartupBlockAddress = 0x1000;
// The longest upload; a longer block is cut to this length.
inline constexpr std::size_t SoundUploadLimit = 0x7EFF0;

using FSoundDriverTableBytes = std::array<std::uint8_t, SoundDriverTableBytes>;

// The argument of SetCommonAttributes; mask bits choose the fields that are applied.
struct FSoundCommonAttributes
{
    std::uint32_t Mask = 0;
    std::uint16_t MainVolumeLeft = 0;  // mask 0x1
    std::uint16_t MainVolumeRight = 0; // mask 0x2
    std::uint16_t CdVolumeLeft = 0;    // mask 0x40
    std::uint16_t CdVolumeRight = 0;   // mask 0x80
    std::uint8_t CdReverb = 0;         // mask 0x100
    std::uint8_t CdOn = 0;             // mask 0x200
};

inline constexpr std::uint32_t SoundAttributeMainVolumeLeft = 0x1;
inline constexpr std::uint32_t SoundAttributeMainVolumeRight = 0x2;
inline constexpr std::uint32_t SoundAttributeCdVolumeLeft = 0x40;
inline constexpr std::uint32_t SoundAttributeCdVolumeRight = 0x80;
inline constexpr std::uint32_t SoundAttributeCdReverb = 0x100;
inline constexpr std::uint32_t SoundAttributeCdOn = 0x200;

class FSoundProcessorPort
{
  public:
    // Keeps its own copy of the tables; the mode starts at 0. No register traffic.
    FSoundProcessorPort(FSoundProcessor& processor,
                        std::span<const std::uint8_t, SoundDriverTableBytes> tables);

    // The start-up sequence: everything silenced, the start-up block written to 0x1000, every voice
    // pointed at it and released, the processor on, preset 0's work area; mode 0.
    void Reset();
    void DisableIrq();
    void EnableReverb();
    std::uint16_t GetVoiceEnvelopeLevel(std::uint32_t voice);
    void SetCommonAttributes(const FSoundCommonAttributes& attributes);
    // Clamped to 0-63, into control bits 8-13.
    void SetNoiseClock(std::int32_t clock);
    void SetReverbDepth(std::uint16_t left, std::uint16_t right);
    // Loads preset `mode` (0 to 9) with reverb writes off while the registers change. Other modes are
    // refused without register traffic: they would read past the presets.
    void SetReverbMode(std::int32_t mode);
    // Only in modes 7 and 8, which move their reflections, combs and all-passes by the delay (0-127) and
    // set the wall volume from the feedback (0-127). Values outside 0-127 scale proportionally.
    void SetReverbDelay(std::int32_t delay);
    void SetReverbFeedback(std::int32_t feedback);
    // Writes the bytes at `address` (a multiple of 8), at most 520,176 of them.
    void Upload(std::uint32_t address, FByteSpan bytes);

    std::int32_t ReverbMode() const noexcept { return Mode; }

    // Word `word` (0 to 32) of reverb preset `mode` (0 to 9).
    std::uint16_t PresetWord(std::int32_t mode, std::size_t word) const noexcept;

  private:
    void WriteControl(std::uint16_t value);
    std::uint16_t ReadControl();
    bool DelayModeActive() const noexcept { return Mode == 7 || Mode == 8; }

    FSoundProcessor& Processor;
    FSoundDriverTableBytes Tables;
    std::int32_t Mode = 0;
};

} // namespace Varnoth
