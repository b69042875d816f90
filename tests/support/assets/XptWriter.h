#pragma once

// ".xpt" containers of the Italian translation for fixtures: the header, the 16-byte entries and each
// entry's data placed after them in order, with every field open to a lie (count, offsets, sizes), and
// the translation's movie patches as PPF 3.0 files with a description of the test's choosing.

#include "core/base/Bytes.h"
#include "tests/support/disc/FakeAttachments.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// The variant bits of an entry.
inline constexpr std::uint32_t XptJapaneseVoices = 0x01;
inline constexpr std::uint32_t XptEnglishVoices = 0x02;
inline constexpr std::uint32_t XptDisc1 = 0x04;
inline constexpr std::uint32_t XptDisc2 = 0x08;
inline constexpr std::uint32_t XptEnglishCommands = 0x10;
inline constexpr std::uint32_t XptJapaneseCommands = 0x20;
// Every variant of both discs.
inline constexpr std::uint32_t XptEveryVariant = 0x3F;

struct FXptEntrySpec
{
    std::uint16_t RecordNumber = 0;
    std::uint32_t Flags = XptEveryVariant;
    FBytes Data;
    // Written instead of the true place and size of the data.
    std::optional<std::uint32_t> Offset;
    std::optional<std::uint32_t> Size;
};

struct FXptSpec
{
    std::optional<std::uint32_t> Count; // instead of the number of entries
    std::uint32_t Version = 1;
    std::uint32_t Reserved1 = 0;
    std::uint32_t Reserved2 = 0;
    std::vector<FXptEntrySpec> Entries;
    FBytes Tail; // after the last entry's data
};

// The header, the entries, then each entry's data in order, then the tail.
FBytes MakeXptBytes(const FXptSpec& spec);

// A movie patch of the translation for the disc ("Calderune: Traduzione filmati" ... "CD1"/"CD2"; with
// "audio jap" in it for Japanese sound) over the patch's records and block check.
FBytes MakeTranslationMoviePatch(int discNumber, bool japaneseSound, FPpfPatchSpec patch = {});

} // namespace Varnoth::Test
