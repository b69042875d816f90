#pragma once

// The game's memory-card saves as files: 120 slots, eight cards of fifteen saves as on the console's
// cards, each save one file holding one 7,936-byte save block (MemoryCardSave.h), with two small
// bookkeeping files beside them and the card images the export writes:
//
//   Card1/No01.sav .. Card8/No15.sav   slot s: folder "Card" (s / 15) + 1, file "No%02d.sav" (s mod 15) + 1
//   LastSaved.txt                      the slot saved to last, plus one, as decimal text
//   ImportFolder.txt                   the folder the import browser showed last, as UTF-8
//   Cards/Card 1.mcr .. Card 8.mcr     the card images of the export
//
// Every write goes through WriteFileAtomically, so a failed or interrupted one leaves the previous file
// whole. A slot is free when its file is absent; a save copied into a card folder by hand is a save like
// any other.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/saves/MemoryCardSave.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Varnoth
{

inline constexpr std::int32_t SaveSlotCount = 120;
inline constexpr std::int32_t SavesPerCard = 15;
inline constexpr std::int32_t SaveCardCount = 8;

class FSaveStore
{
  public:
    explicit FSaveStore(std::filesystem::path root) : Root(std::move(root)) {}

    const std::filesystem::path& GetRoot() const noexcept { return Root; }

    // The slot's file, unchecked.
    std::filesystem::path GetSlotPath(std::int32_t slot) const;

    FOptionalError WriteSaveFile(std::int32_t slot, FByteSpan bytes) const;
    // The slot file's bytes, unexamined; an empty optional when it is absent. A file larger than a save
    // block is refused unread.
    TResult<std::optional<FBytes>> ReadSaveFile(std::int32_t slot) const;
    // The slot's save, checked; an empty optional when it is absent. A file of another size is refused
    // with the check's own text before it is read.
    TResult<std::optional<FMemoryCardSave>> ReadSave(std::int32_t slot) const;
    // Writes the slot's file, then "LastSaved.txt"; only the first can fail.
    FOptionalError StoreSave(std::int32_t slot, FByteSpan bytes) const;
    // Removing an absent file is no failure.
    FOptionalError RemoveSave(std::int32_t slot) const;

    // The slot "LastSaved.txt" names, when a save stands there.
    std::optional<std::int32_t> ReadLastSaved() const;
    std::optional<std::filesystem::path> ReadImportFolder() const;
    // Failures are dropped: the import itself is done.
    void WriteImportFolder(const std::filesystem::path& folder) const;

    // Writes "Cards/Card N.mcr" for card 0 to 7 and gives its path.
    TResult<std::filesystem::path> WriteCardImage(std::int32_t card, FByteSpan bytes) const;

  private:
    std::filesystem::path Root;
};

} // namespace Varnoth
