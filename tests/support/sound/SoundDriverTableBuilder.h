#pragma once

// The sound driver's 7,116-byte table copy, built in code: the ten reverb presets and the start-up block
// at their fixed offsets, every other byte a filler of one's choosing (so that a reader of the wrong bytes
// shows), and presets that exercise the reverb.

#include "core/sound/SoundProcessorPort.h"

#include <array>
#include <cstdint>

namespace Varnoth::Test
{

struct FReverbPreset
{
    std::uint16_t WorkAreaStart = 0; // 8-byte units
    std::array<std::uint16_t, SoundReverbRegisterCount> Registers{};
};

struct FSoundDriverTableBuilder
{
    std::array<FReverbPreset, SoundReverbPresetCount> Presets{};
    FSoundBlock StartupBlock{};
    std::uint8_t Filler = 0;

    FSoundDriverTableBytes Build() const;
};

// Presets whose words all differ from each other and from every other preset's (preset p's word w is
// 0x100 × (p + 1) + w + 1), for checking which word goes where.
FSoundDriverTableBuilder NumberedPresets();

// A room reverb whose every register is in use: both reflections, four combs and two all-passes on each
// side, in a 0x6000-byte work area at the top of sound RAM, with audible volumes.
FReverbPreset BusyReverbPreset();

} // namespace Varnoth::Test
