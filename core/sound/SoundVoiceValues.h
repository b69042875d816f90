#pragma once

// The values the sound driver writes into a voice's registers: the pitch register of a pitch in 1/256
// semitones through the executable's pitch and octave tables, the two volume registers of a track's
// volumes and pan, and the envelope registers with one part replaced.

#include "core/sound/SoundDriverTables.h"

#include <cstdint>

namespace Varnoth
{

// Pitch p (1/256 semitones, semitone 0-127 in the high byte) into the 14-bit pitch register. With
// `highNotesStayHigh` ("fix.high_notes_stay_high") a pitch from semitone 84 on is the highest register
// value, 0x3FFF; without it the table value is shifted up and wraps into 14 bits, as on the console.
std::uint16_t PitchRegisterOf(const FSoundDriverTables& tables, std::uint16_t pitch, bool highNotesStayHigh);

struct FVoiceVolumeInputs
{
    std::int32_t TrackVolume = 0;     // track volume × 2^24 per volume byte
    std::int16_t VolumeOffset = 0;    // the volume modulator's offset of this tick
    std::int32_t PlayerPanOffset = 0; // 16.16
    std::int16_t PanOffset = 0;       // the pan modulator's offset of this tick
    std::uint16_t Pan = 0;            // 0x4000 is the centre
    std::uint16_t NoteVolume = 0;
    std::int32_t PlayerVolume = 0; // volume byte × 2^24
    bool TwoSides = true;          // false in mono
};

struct FVoiceVolumes
{
    std::uint16_t Left = 0;
    std::uint16_t Right = 0;

    friend bool operator==(const FVoiceVolumes&, const FVoiceVolumes&) = default;
};

// The fixed volumes (bit 15 clear) of the two sides.
FVoiceVolumes VoiceVolumesOf(const FVoiceVolumeInputs& in) noexcept;

// Envelope register 1 and 2 with one part replaced; `r` is the register's current value.
std::uint16_t PackAttack(std::uint16_t r, std::uint8_t rate, std::uint8_t mode) noexcept;
std::uint16_t PackDecay(std::uint16_t r, std::uint8_t rate) noexcept;
std::uint16_t PackSustainLevel(std::uint16_t r, std::uint8_t level) noexcept;
std::uint16_t PackSustain(std::uint16_t r, std::uint8_t rate, std::uint8_t mode) noexcept;
std::uint16_t PackRelease(std::uint16_t r, std::uint8_t rate, std::uint8_t mode) noexcept;

} // namespace Varnoth
