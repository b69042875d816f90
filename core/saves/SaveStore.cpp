/*
 * Turns slot and card numbers into files under Root and reads or writes them, keeping no state but
 * that folder, so each call looks at the disk afresh. The calls that read, write or remove a
 * slot's file check its range first, because GetSlotPath maps a number without checking it.
 * ReadSave goes furthest, from size to bytes to block check, and tells an absent file from a
 * damaged one. StoreSave writes the save first and then the note that ReadLastSaved accepts only
 * while the save is still there.
 */
#include "core/saves/SaveStore.h"

#include "core/base/FileHelpers.h"
#include "core/base/Path.h"
#include "core/base/Text.h"
#include "core/text/GlyphCharacterMap.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace Varnoth
{

namespace
{

constexpr const char* LastSavedName = "LastSaved.txt";
constexpr const char* ImportFolderName = "ImportFolder.txt";
constexpr const char* CardImageFolder = "Cards";
// A folder path longer than this is no path the browser wrote.
constexpr std::uint64_t MaxImportFolderBytes = 64 * 1024;

FOptionalError CheckSlot(std::int32_t slot)
{
    if (slot < 0 || slot >= SaveSlotCount)
        return MakeError("there is no save slot ", slot);
    return std::nullopt;
}

} // namespace

// Slot 37 gives 37 / 15 + 1 = 3 and 37 mod 15 + 1 = 8, so "Card3/No08.sav". Slot 120 would give
// "Card9/No01.sav", a file outside the eight cards, so callers check the slot first.
std::filesystem::path FSaveStore::GetSlotPath(std::int32_t slot) const
{
    char file[16];
    std::snprintf(file, sizeof file, "No%02d.sav", slot % SavesPerCard + 1);
    return Root / JoinText("Card", slot / SavesPerCard + 1) / file;
}

FOptionalError FSaveStore::WriteSaveFile(std::int32_t slot, FByteSpan bytes) const
{
    if (FOptionalError bad = CheckSlot(slot))
        return bad;
    return WriteFileAtomically(GetSlotPath(slot), bytes);
}

TResult<std::optional<FBytes>> FSaveStore::ReadSaveFile(std::int32_t slot) const
{
    if (FOptionalError bad = CheckSlot(slot))
        return std::move(*bad);
    return ReadWholeFile(GetSlotPath(slot), SaveBlock::Bytes);
}

TResult<std::optional<FMemoryCardSave>> FSaveStore::ReadSave(std::int32_t slot) const
{
    if (FOptionalError bad = CheckSlot(slot))
        return std::move(*bad);
    const std::filesystem::path path = GetSlotPath(slot);
    const auto damaged = [&path](const FError& reason)
    { return MakeError("the save ", PathToText(path), " is damaged: ", reason); };

    // A file larger than a block is refused by its size, never read into memory.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // A failed size query, as for an absent file, is not reported here: the read below then
    // decides between absent and failed. A shorter file also passes and is left to CheckSaveBlock.
    if (!sizeError && size > SaveBlock::Bytes)
        return damaged(MakeError("a save's data is ", SaveBlock::Bytes, " bytes, not ", std::uint64_t{size}));

    TResult<std::optional<FBytes>> read = ReadWholeFile(path, SaveBlock::Bytes);
    if (!read)
        return std::move(read).Error();
    if (!read->has_value())
        return std::optional<FMemoryCardSave>();
    TResult<FMemoryCardSave> checked = CheckSaveBlock(**read);
    if (!checked)
        return damaged(checked.Error());
    return std::optional<FMemoryCardSave>(*checked);
}

FOptionalError FSaveStore::StoreSave(std::int32_t slot, FByteSpan bytes) const
{
    if (FOptionalError failed = WriteSaveFile(slot, bytes))
        return failed;
    // The note holds the slot plus one, so slot 37 is written as "38". It is written only after
    // the save stands, so a failed save leaves the old note alone, and its own failure is dropped
    // since the save is already on disk.
    const std::string number = JoinText(slot + 1);
    (void)WriteFileAtomically(Root / LastSavedName,
                              FByteSpan(reinterpret_cast<const std::uint8_t*>(number.data()), number.size()));
    return std::nullopt;
}

FOptionalError FSaveStore::RemoveSave(std::int32_t slot) const
{
    if (FOptionalError bad = CheckSlot(slot))
        return bad;
    const std::filesystem::path path = GetSlotPath(slot);
    std::error_code error;
    // With an error_code, remove leaves the error clear for an absent file, so removing a free
    // slot succeeds.
    std::filesystem::remove(path, error);
    if (error)
        return MakeError("the save ", PathToText(path), " cannot be removed: ", SystemErrorText(error));
    return std::nullopt;
}

std::optional<std::int32_t> FSaveStore::ReadLastSaved() const
{
    // One decimal number, white space before it skipped and anything after it ignored; only its first
    // characters are read, however long the file.
    std::ifstream file(Root / LastSavedName);
    if (!file)
        return std::nullopt;
    char c = '\0';
    while (file.get(c) && IsSpaceC(c))
    {
    }
    if (!file)
        c = '\0';
    std::int64_t number = 0;
    std::size_t digits = 0;
    // Eighteen digits cannot overflow; a longer number is out of range anyway.
    constexpr std::size_t MostDigits = 18;
    while (IsDigitC(c) && digits < MostDigits)
    {
        number = number * 10 + (c - '0');
        ++digits;
        // At the end of the file c must be cleared, or the last digit would be counted again and
        // "7" would read as 777 and on.
        if (!file.get(c))
            c = '\0';
    }
    // A digit left in c means more than eighteen of them. "0" and "121" fail the range; " 12 abc"
    // gives 12 and so slot 11.
    if (digits == 0 || IsDigitC(c) || number < 1 || number > SaveSlotCount)
        return std::nullopt;
    const std::int32_t slot = static_cast<std::int32_t>(number - 1);
    std::error_code error;
    // The note can outlive its save, for RemoveSave leaves it as it is.
    if (!std::filesystem::exists(GetSlotPath(slot), error))
        return std::nullopt;
    return slot;
}

std::optional<std::filesystem::path> FSaveStore::ReadImportFolder() const
{
    TResult<std::optional<FBytes>> read = ReadWholeFile(Root / ImportFolderName, MaxImportFolderBytes);
    if (!read || !read->has_value() || (*read)->empty())
        return std::nullopt;
    const FBytes& bytes = **read;
    const std::string text(bytes.begin(), bytes.end());
    // Bytes that are not UTF-8 (or hold a zero) name no folder the browser could have kept.
    for (std::size_t at = 0; at < text.size();)
    {
        const std::optional<std::size_t> length = Utf8CharacterLength(std::string_view(text).substr(at));
        if (!length || text[at] == '\0')
            return std::nullopt;
        at += *length;
    }
    return TextToPath(text);
}

void FSaveStore::WriteImportFolder(const std::filesystem::path& folder) const
{
    const std::string text = PathToText(folder);
    (void)WriteFileAtomically(Root / ImportFolderName,
                              FByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TResult<std::filesystem::path> FSaveStore::WriteCardImage(std::int32_t card, FByteSpan bytes) const
{
    if (card < 0 || card >= SaveCardCount)
        return MakeError("there is no save store ", card);
    const std::filesystem::path path = Root / CardImageFolder / JoinText("Card ", card + 1, ".mcr");
    if (FOptionalError failed = WriteFileAtomically(path, bytes))
        return std::move(*failed);
    return path;
}

} // namespace Varnoth
