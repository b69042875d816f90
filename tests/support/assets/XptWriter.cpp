/*
 * Builds containers and movie patches in memory, numbers low byte first. MakeXptBytes writes the
 * header, the entry table, the data and the tail; an override changes only the number written, not
 * where the data goes.
 */
#include "tests/support/assets/XptWriter.h"

namespace Varnoth::Test
{

namespace
{

void AppendU16(FBytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendU32(FBytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

FBytes MakeXptBytes(const FXptSpec& container)
{
    FBytes bytes;
    AppendU32(bytes, container.Count.value_or(static_cast<std::uint32_t>(container.Entries.size())));
    AppendU32(bytes, container.Version);
    AppendU32(bytes, container.Reserved1);
    AppendU32(bytes, container.Reserved2);

    // Data starts behind the table: at 48 for two entries. If the first holds 5 bytes, the second
    // starts at 53, unpadded.
    std::uint32_t dataAt = static_cast<std::uint32_t>(16 + 16 * container.Entries.size());
    for (const FXptEntrySpec& entry : container.Entries)
    {
        const auto size = static_cast<std::uint32_t>(entry.Data.size());
        AppendU16(bytes, entry.RecordNumber);
        AppendU32(bytes, entry.Offset.value_or(dataAt));
        AppendU32(bytes, entry.Size.value_or(size));
        AppendU32(bytes, entry.Flags);
        AppendU16(bytes, 0);
        // Steps by the true size even when Size is overridden, so later entries still point at
        // their own data.
        dataAt += size;
    }
    for (const FXptEntrySpec& entry : container.Entries)
        bytes.insert(bytes.end(), entry.Data.begin(), entry.Data.end());
    bytes.insert(bytes.end(), container.Tail.begin(), container.Tail.end());
    return bytes;
}

FBytes MakeTranslationMoviePatch(int discNumber, bool japaneseSound, FPpfPatchSpec patch)
{
    // Replaces any description the caller's patch carried. The disc number becomes one character,
    // so it must be 0 to 9.
    patch.Description = std::string("Calderune: Traduzione filmati") + (japaneseSound ? " audio jap" : "") +
                        " CD" + static_cast<char>('0' + discNumber);
    return MakePpfPatchBytes(patch);
}

} // namespace Varnoth::Test
