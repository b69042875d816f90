#pragma once

// Memory-card image files, through which players move saves between the system and console memory
// cards: the raw 128 KiB card (16 blocks of 8,192 bytes; block 0 holds the directory, frames of 128
// bytes), the same image behind the header of a card-reader image (3,904 bytes, "123-456-STD"), of an
// emulator image (64 bytes, "VgsM") or of a 256-byte header ("PSV"), and files that hold one save alone
// behind a 128-byte directory frame or a 54-byte header. Files are recognised by their content.
//
// Directory frame n (1 to 15) describes data block n: its state at 0 (0x51 the first block of a save,
// 0x52 a middle one, 0x53 the last of several, 0xA0 free), the save's size at 4 (first block only), the
// next block at 8 as a data-block index (block number minus 1; 0xFFFF none), the name at 10 (20 bytes)
// and at 127 the XOR of bytes 0 to 126.
//
// Everything works on bytes in memory; every offset and count is checked against the span, so a damaged
// directory yields whatever chains can be followed inside the image and nothing past it.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/saves/MemoryCardSave.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

class FSaveStore;

namespace MemoryCard
{
inline constexpr std::uint32_t BlockBytes = 8192;
inline constexpr std::uint32_t FrameBytes = 128;
inline constexpr std::uint32_t BlockCount = 16;
inline constexpr std::uint32_t ImageBytes = BlockBytes * BlockCount;
inline constexpr std::uint32_t NameBytes = 20;
// Where this game's save block begins in a save's data: after the title frame and icon frames.
inline constexpr std::uint32_t SaveBlockOffset = 256;
} // namespace MemoryCard

// The name every save of this game begins with on a card.
inline constexpr std::string_view GameSaveNamePrefix = "BAQZRT-31415";

struct FMemoryCardEntry
{
    // The save's file name on the card, up to 20 bytes on a raw card.
    std::string Name;
    // Whole 8 KiB blocks; the first begins with the title frame ("SC").
    FBytes Data;

    friend bool operator==(const FMemoryCardEntry&, const FMemoryCardEntry&) = default;
};

// The saves of any recognised file, or "not a memory card image".
TResult<std::vector<FMemoryCardEntry>> ReadMemoryCardImage(FByteSpan bytes);
// The saves of a raw card image (never fails).
std::vector<FMemoryCardEntry> ParseRawMemoryCard(FByteSpan bytes);
// The entry's save block when the entry is one of this game's saves.
TResult<FMemoryCardSave> CheckGameSave(const FMemoryCardEntry& entry);
// A new 131,072-byte raw card holding the entries from block 1 on, in order.
TResult<FBytes> BuildMemoryCardImage(std::span<const FMemoryCardEntry> entries);

// The name of save n (0 to 14) of a card: the prefix and the character 48 + n.
std::string MakeGameSaveName(std::int32_t saveInCard);

// The export: an entry for each present save of the store's card (0 to 7), its data the screen's
// 256-byte title and icon header followed by the block, put into a card image and written with
// FSaveStore::WriteCardImage. A save that cannot be read fails the export with its text.
TResult<std::filesystem::path> ExportCardImage(const FSaveStore& store, std::int32_t card,
                                               FByteSpan titleHeader);

// The import: each entry that CheckGameSave accepts is written into the store's slot 15 x card + the
// block's byte 35; other entries, and blocks whose byte 35 names no save of a card (above 14, which
// would land in the next card's saves), are passed over. The count of saves written, or the first write
// failure.
TResult<std::int32_t> ImportMemoryCardSaves(const FSaveStore& store, std::int32_t card,
                                            std::span<const FMemoryCardEntry> entries);

} // namespace Varnoth
