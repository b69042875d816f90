/*
 * Copies the console driver's tables out of a boot executable into one flat byte block, which then
 * becomes an FSoundDriverTables. All seven views are taken and checked before a byte is copied, so
 * a failure returns an error and no half-filled tables. Five parts go over unchanged, while each
 * reverb preset is put together from two places in the executable.
 */
#include "core/sound/SoundDriverTables.h"

#include "core/disc/BootExecutable.h"

#include <algorithm>

namespace Varnoth
{

TResult<FSoundDriverTables> ReadSoundDriverTables(const FBootExecutable& executable)
{
    constexpr std::uint32_t PresetCount = SoundReverbPresetCount;
    const FByteSpan pitch = executable.View(SoundPitchTableAddress, SoundPitchTableBytes);
    const FByteSpan octaves = executable.View(SoundOctaveTableAddress, SoundOctaveTableBytes);
    const FByteSpan lengths = executable.View(SoundCommandLengthsAddress, 128);
    const FByteSpan sizes = executable.View(SoundWorkAreaSizesAddress, 4 * PresetCount);
    const FByteSpan starts = executable.View(SoundPresetWorkAreaStartsAddress, 4 * PresetCount);
    const FByteSpan records =
        executable.View(SoundPresetRecordsAddress, SoundPresetRecordBytes * PresetCount);
    const FByteSpan silent = executable.View(SoundStartupBlockSourceAddress, SoundBlockBytes);
    for (FByteSpan part : {pitch, octaves, lengths, sizes, starts, records, silent})
        if (part.empty())
            return MakeError("the executable holds no sound driver");
    // PitchEntry takes its semitone modulo 12, so a low nibble of 12 would quietly read row 0.
    // Byte 0x3B passes (11), 0x3C is refused.
    if (std::any_of(octaves.begin(), octaves.end(), [](std::uint8_t b) { return (b & 0xF) > 11; }))
        return MakeError("the sound driver's octave table is not the one this port knows");

    FSoundDriverTableBytes bytes{};
    std::copy(pitch.begin(), pitch.end(), bytes.begin() + SoundPitchTableOffset);
    std::copy(octaves.begin(), octaves.end(), bytes.begin() + SoundOctaveTableOffset);
    std::copy(lengths.begin(), lengths.end(), bytes.begin() + SoundCommandLengthsOffset);
    std::copy(sizes.begin(), sizes.end(), bytes.begin() + SoundWorkAreaSizesOffset);
    for (std::uint32_t p = 0; p < PresetCount; ++p)
    {
        std::uint8_t* preset = bytes.data() + SoundReverbPresetsOffset + p * SoundReverbPresetWords * 2;
        std::copy_n(starts.data() + 4 * p, 2, preset);
        // Preset 2 takes its registers from offset 68 × 2 + 4 = 140 and puts them right after its
        // 2-byte start.
        std::copy_n(records.data() + SoundPresetRecordBytes * p + 4, 2 * SoundReverbRegisterCount,
                    preset + 2);
    }
    std::copy(silent.begin(), silent.end(), bytes.begin() + SoundStartupBlockOffset);
    return FSoundDriverTables(bytes);
}

} // namespace Varnoth
