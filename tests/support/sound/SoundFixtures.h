#pragma once

// Small steps that sound-processor fixtures share: putting bytes into sound RAM, starting a voice through
// its registers, and mixing a stretch of output the way the sound host does (chunks of one driver tick).

#include "core/sound/SoundProcessor.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

// Stores bytes in sound RAM from `address` on, each index wrapped, without register traffic.
void StoreInSoundRam(FSoundProcessor& processor, std::uint32_t address, FByteSpan bytes);

// Fills sound RAM from `first` to `last` (exclusive) with one 16-bit sample.
void FillSoundRam(FSoundProcessor& processor, std::uint32_t first, std::uint32_t last, std::int16_t sample);

struct FVoiceSetup
{
    std::uint16_t StartAddress = 0; // 8-byte units
    std::uint16_t Pitch = 0x1000;
    // Attack at the fastest linear rate, sustain at full level (decay ends at once), release at the
    // fastest linear rate.
    std::uint16_t Envelope1 = 0x000F;
    std::uint16_t Envelope2 = 0x0000;
    std::uint16_t VolumeLeft = 0x3FFF;
    std::uint16_t VolumeRight = 0x3FFF;
};

// Writes the voice's registers and keys it on.
void StartVoice(FSoundProcessor& processor, std::uint32_t voice, const FVoiceSetup& setup);

// Key on or off of one voice through the low or high key register.
void KeyOn(FSoundProcessor& processor, std::uint32_t voice);
void KeyOff(FSoundProcessor& processor, std::uint32_t voice);

// Mixes `frames` stereo frames in chunks of at most `chunk` frames.
std::vector<std::int16_t> MixFrames(FSoundProcessor& processor, std::size_t frames, std::size_t chunk = 184);

} // namespace Varnoth::Test
