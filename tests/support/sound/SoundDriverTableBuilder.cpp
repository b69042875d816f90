#include "tests/support/sound/SoundDriverTableBuilder.h"

namespace Varnoth::Test
{

FSoundDriverTableBytes FSoundDriverTableBuilder::Build() const
{
    FSoundDriverTableBytes out;
    out.fill(Filler);
    for (std::size_t p = 0; p < Presets.size(); ++p)
    {
        std::uint8_t* preset = out.data() + SoundReverbPresetsOffset + p * SoundReverbPresetWords * 2;
        StoreU16Le(preset, Presets[p].WorkAreaStart);
        for (std::size_t k = 0; k < SoundReverbRegisterCount; ++k)
            StoreU16Le(preset + 2 + 2 * k, Presets[p].Registers[k]);
    }
    std::copy(StartupBlock.begin(), StartupBlock.end(), out.begin() + SoundStartupBlockOffset);
    return out;
}

FSoundDriverTableBuilder NumberedPresets()
{
    FSoundDriverTableBuilder builder;
    for (std::size_t p = 0; p < builder.Presets.size(); ++p)
    {
        const auto word = [p](std::size_t w) { return static_cast<std::uint16_t>(0x100 * (p + 1) + w + 1); };
        builder.Presets[p].WorkAreaStart = word(0);
        for (std::size_t k = 0; k < SoundReverbRegisterCount; ++k)
            builder.Presets[p].Registers[k] = word(k + 1);
    }
    return builder;
}

FReverbPreset BusyReverbPreset()
{
    FReverbPreset preset;
    preset.WorkAreaStart = static_cast<std::uint16_t>((SoundRamBytes - 0x6000) / 8);
    // Addresses count 8-byte units from the work area's start; the area holds 0xC00 of them.
    const std::uint16_t r[SoundReverbRegisterCount] = {
        0x00C0, 0x0090,                 // all-pass offsets
        0x7000,                         // reflection volume
        0x5000, 0xB800, 0x4400, 0xC200, // comb volumes
        0xB000,                         // wall volume
        0x5800, 0x4C00,                 // all-pass volumes
        0x0A00, 0x0980,                 // same-side reflection addresses
        0x0900, 0x0860, 0x07C0, 0x0720, // comb 1 and 2 addresses
        0x0880, 0x0800,                 // same-side reflection sources
        0x0700, 0x0680,                 // cross reflection addresses
        0x05A0, 0x0520, 0x04A0, 0x0440, // comb 3 and 4 addresses
        0x0600, 0x0580,                 // cross reflection sources
        0x03C0, 0x0300, 0x0240, 0x0180, // all-pass addresses
        0x7000, 0x7000,                 // input volumes
    };
    for (std::size_t k = 0; k < SoundReverbRegisterCount; ++k)
        preset.Registers[k] = r[k];
    return preset;
}

} // namespace Varnoth::Test
