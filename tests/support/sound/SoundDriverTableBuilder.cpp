/*
 * Lays the sound driver's tables out at their console addresses and offers that image in two
 * forms: Build cuts out the parts and packs them into the driver's table bytes, while WriteTo puts
 * the image into a fixture executable. Both start from MakeImage, so one builder gives the same
 * table values either way. Optional parts left unset show up as the filler byte. The functions at
 * the end supply ready builders and a reverb preset with known values.
 */
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include "core/sound/SoundCommandStream.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The console memory that holds the tables, from the command lengths to the last preset record.
constexpr std::uint32_t ImageStart = SoundCommandLengthsAddress;
constexpr std::uint32_t ImageEnd =
    SoundPresetRecordsAddress + SoundPresetRecordBytes * SoundReverbPresetCount;

// Bytes reached by console address. At checks no range: the address must lie from ImageStart to
// below ImageEnd, and the pointer is valid only until Bytes is resized.
struct FTableImage
{
    std::vector<std::uint8_t> Bytes;

    std::uint8_t* At(std::uint32_t address) { return Bytes.data() + (address - ImageStart); }
};

// The parts laid out as the executable holds them, later parts over earlier ones.
FTableImage MakeImage(const FSoundDriverTableBuilder& b)
{
    FTableImage image{std::vector<std::uint8_t>(ImageEnd - ImageStart, b.Filler)};
    if (b.CommandLengths)
        std::copy(b.CommandLengths->begin(), b.CommandLengths->end(), image.At(SoundCommandLengthsAddress));
    if (b.WorkAreaSizes)
        for (std::size_t p = 0; p < b.WorkAreaSizes->size(); ++p)
            StoreU32Le(image.At(SoundWorkAreaSizesAddress + 4 * static_cast<std::uint32_t>(p)),
                       static_cast<std::uint32_t>((*b.WorkAreaSizes)[p]));
    if (b.OctaveTable)
        std::copy(b.OctaveTable->begin(), b.OctaveTable->end(), image.At(SoundOctaveTableAddress));
    if (b.PitchTable)
        for (std::size_t i = 0; i < b.PitchTable->size(); ++i)
            StoreU16Le(image.At(SoundPitchTableAddress + 2 * static_cast<std::uint32_t>(i)),
                       (*b.PitchTable)[i]);
    std::copy(b.StartupBlock.begin(), b.StartupBlock.end(), image.At(SoundStartupBlockSourceAddress));
    for (std::uint32_t p = 0; p < SoundReverbPresetCount; ++p)
    {
        // Starts lie 4 bytes apart but only 2 are written, and the registers begin 4 bytes into
        // their record; the bytes skipped keep what was there before.
        StoreU16Le(image.At(SoundPresetWorkAreaStartsAddress + 4 * p), b.Presets[p].WorkAreaStart);
        std::uint8_t* record = image.At(SoundPresetRecordsAddress + SoundPresetRecordBytes * p) + 4;
        for (std::size_t k = 0; k < SoundReverbRegisterCount; ++k)
            StoreU16Le(record + 2 * k, b.Presets[p].Registers[k]);
    }
    return image;
}

} // namespace

FSoundDriverTableBytes FSoundDriverTableBuilder::Build() const
{
    FTableImage image = MakeImage(*this);
    FSoundDriverTableBytes out;
    out.fill(Filler);
    const auto copy = [&](std::uint32_t address, std::size_t length, std::size_t offset)
    { std::copy_n(image.At(address), length, out.begin() + static_cast<std::ptrdiff_t>(offset)); };
    copy(SoundPitchTableAddress, SoundPitchTableBytes, SoundPitchTableOffset);
    copy(SoundOctaveTableAddress, SoundOctaveTableBytes, SoundOctaveTableOffset);
    copy(SoundCommandLengthsAddress, 128, SoundCommandLengthsOffset);
    copy(SoundWorkAreaSizesAddress, 4 * SoundReverbPresetCount, SoundWorkAreaSizesOffset);
    for (std::uint32_t p = 0; p < SoundReverbPresetCount; ++p)
    {
        // In the packed form the registers directly follow the start word, without the gaps of the
        // executable's layout.
        const std::size_t preset = SoundReverbPresetsOffset + p * SoundReverbPresetWords * 2;
        copy(SoundPresetWorkAreaStartsAddress + 4 * p, 2, preset);
        copy(SoundPresetRecordsAddress + SoundPresetRecordBytes * p + 4, 2 * SoundReverbRegisterCount,
             preset + 2);
    }
    copy(SoundStartupBlockSourceAddress, SoundBlockBytes, SoundStartupBlockOffset);
    return out;
}

void FSoundDriverTableBuilder::WriteTo(FGameExecutableBuilder& executable) const
{
    FBytes image = MakeImage(*this).Bytes;
    const std::uint64_t textEnd = std::uint64_t{executable.LoadAddress()} + executable.TextBytes();
    // Without this return the subtraction below would wrap around. A text ending 0x100 bytes past
    // ImageStart takes just the first 0x100 bytes of the image.
    if (textEnd <= ImageStart)
        return;
    image.resize(std::min<std::uint64_t>(image.size(), textEnd - ImageStart));
    executable.Write(ImageStart, std::move(image));
}

FSoundDriverTableBuilder NumberedPresets()
{
    FSoundDriverTableBuilder builder;
    for (std::size_t p = 0; p < builder.Presets.size(); ++p)
    {
        // The high byte tells the preset and the low byte the word, so a misplaced value shows its
        // origin: preset 2 has start 0x0301 and registers from 0x0302 on.
        const auto word = [p](std::size_t w) { return static_cast<std::uint16_t>(0x100 * (p + 1) + w + 1); };
        builder.Presets[p].WorkAreaStart = word(0);
        for (std::size_t k = 0; k < SoundReverbRegisterCount; ++k)
            builder.Presets[p].Registers[k] = word(k + 1);
    }
    return builder;
}

FSoundDriverTableBuilder FullDriverTables()
{
    FSoundDriverTableBuilder builder = NumberedPresets();
    builder.Filler = 0xEE;
    // Byte 1 of an ADPCM block holds its flags; with these the startup block loops on itself.
    builder.StartupBlock[1] = SoundBlockLoopEnd | SoundBlockRepeat | SoundBlockLoopStart;

    FPitchTable pitch{};
    // Rows are semitones and columns 1/256 of one, above a base of 4096: row 1, column 0 gives
    // 4340, and row 0, column 128 gives 4216.
    for (std::size_t row = 0; row < SoundPitchTableRows; ++row)
        for (std::size_t column = 0; column < SoundPitchTableColumns; ++column)
            pitch[row * SoundPitchTableColumns + column] = static_cast<std::uint16_t>(
                std::lround(4096.0 * std::exp2((static_cast<double>(row) + column / 256.0) / 12.0)));
    builder.PitchTable = pitch;

    std::array<std::uint8_t, SoundOctaveTableBytes> octaves{};
    // Semitone 29 gives 0x25: octave 2 in the high four bits, note 5 in the low four.
    for (std::size_t s = 0; s < octaves.size(); ++s)
        octaves[s] = static_cast<std::uint8_t>((s / 12) << 4 | (s % 12));
    builder.OctaveTable = octaves;

    std::array<std::uint8_t, 128> lengths{};
    // A length includes the command byte itself, so two operands give 3; a code without a known
    // operand count gets 1.
    for (std::size_t c = 0; c < lengths.size(); ++c)
        lengths[c] = static_cast<std::uint8_t>(
            1 + SoundCommandOperandCount(static_cast<std::uint8_t>(0x80 + c)).value_or(0));
    builder.CommandLengths = lengths;

    builder.WorkAreaSizes = std::array<std::int32_t, SoundReverbPresetCount>{
        16, 0x2000, 0x2800, 0x3000, 0x4000, 0x5000, 0x6000, 0x8000, 0x8000, 0x1000};
    return builder;
}

FReverbPreset BusyReverbPreset()
{
    FReverbPreset preset;
    // The area is the last 0x6000 bytes of sound RAM: with 512 KB, (0x80000 - 0x6000) / 8 =
    // 0xF400, which fits the 16-bit register.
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
    // The values above stand in register order, so a new one cannot go in the middle. Each address
    // stays below 0xC00, inside the area, and volumes are signed: 0xB800 is -18432.
    for (std::size_t k = 0; k < SoundReverbRegisterCount; ++k)
        preset.Registers[k] = r[k];
    return preset;
}

} // namespace Varnoth::Test
