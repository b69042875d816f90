/*
 * Prepares a sound processor for a test and collects its output. Samples go directly into the RAM
 * of its state, while voices are set up and keyed through register writes, after which mixing
 * returns interleaved stereo.
 */
#include "tests/support/sound/SoundFixtures.h"

#include <algorithm>

namespace Varnoth::Test
{

void StoreInSoundRam(FSoundProcessor& processor, std::uint32_t address, FByteSpan bytes)
{
    FSoundRam& ram = processor.State().SoundRam;
    // The sum is made in 64 bits, so an address near the 32-bit limit reaches the wrap function
    // without overflowing.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ram[WrapSoundRamIndex(std::uint64_t{address} + i)] = bytes[i];
}

void FillSoundRam(FSoundProcessor& processor, std::uint32_t first, std::uint32_t last, std::int16_t sample)
{
    FSoundRam& ram = processor.State().SoundRam;
    // Writes whole samples only and stops at the end of RAM without wrapping: 0 to 5 fills bytes
    // 0-3.
    for (std::uint32_t at = first; at + 1 < last && at + 1 < SoundRamBytes; at += 2)
        StoreU16Le(ram.data() + at, static_cast<std::uint16_t>(sample));
}

namespace
{
void WriteKey(FSoundProcessor& processor, std::uint32_t low, std::uint32_t voice)
{
    // Voice 18 becomes bit 2 of the high register, two bytes above the low one.
    const std::uint32_t bit = voice % 16;
    processor.WriteRegister(low + (voice >= 16 ? 2 : 0), static_cast<std::uint16_t>(1u << bit));
}
} // namespace

void KeyOn(FSoundProcessor& processor, std::uint32_t voice)
{
    WriteKey(processor, SoundKeyOnLow, voice);
}

void KeyOff(FSoundProcessor& processor, std::uint32_t voice)
{
    WriteKey(processor, SoundKeyOffLow, voice);
}

void StartVoice(FSoundProcessor& processor, std::uint32_t voice, const FVoiceSetup& setup)
{
    processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceVolumeLeft), setup.VolumeLeft);
    processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceVolumeRight), setup.VolumeRight);
    processor.WriteRegister(SoundVoiceRegister(voice, SoundVoicePitch), setup.Pitch);
    processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceStartAddress), setup.StartAddress);
    processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceEnvelope1), setup.Envelope1);
    processor.WriteRegister(SoundVoiceRegister(voice, SoundVoiceEnvelope2), setup.Envelope2);
    // Keyed last, so the voice starts with the registers written above.
    KeyOn(processor, voice);
}

std::vector<std::int16_t> MixFrames(FSoundProcessor& processor, std::size_t frames, std::size_t chunk)
{
    std::vector<std::int16_t> out(frames * 2);
    // A chunk of 0 would never advance the loop.
    chunk = std::max<std::size_t>(chunk, 1);
    for (std::size_t done = 0; done < frames;)
    {
        // The last chunk is shortened: 400 frames by 184 mix as 184, 184 and 32.
        const std::size_t n = std::min(chunk, frames - done);
        processor.Mix(std::span<std::int16_t>(out.data() + done * 2, n * 2));
        done += n;
    }
    return out;
}

} // namespace Varnoth::Test
