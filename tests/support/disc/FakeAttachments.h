#pragma once

// Test doubles of what a disc consults before its image: the player's external assets and the mods' file
// replacements, answering from tables that a test fills in, and a writer of PPF 3.0 movie patches.
// Fill the tables before the double is shared; afterwards it is only read (its counters are atomic), so
// several threads may query it at once.

#include "core/base/ByteSource.h"
#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscAttachments.h"
#include "core/disc/PpfPatch.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

// One prepared answer: the bytes, or the error to give.
struct FFakeAnswer
{
    FBytes Bytes;
    std::optional<FError> Error;
};

class FFakeExternalAssets final : public IExternalAssets
{
  public:
    // A movie sector replacement: the span is filled with these bytes (cut, or zero-padded, to the span).
    void ReplaceSector(std::uint32_t sector, FBytes bytes)
    {
        Sectors[sector] = {std::move(bytes), std::nullopt};
    }
    void FailSector(std::uint32_t sector, std::string message)
    {
        Sectors[sector] = {{}, FError(std::move(message))};
    }

    // The asset file that replaces a record (matched by start sector and size).
    void ReplaceRecord(const FDiscFileRecord& record, FBytes bytes);
    void FailRecord(const FDiscFileRecord& record, std::string message);

    void SetMusic(std::uint64_t songKey, FBytes wave) { Music[songKey] = {std::move(wave), std::nullopt}; }
    void FailMusic(std::uint64_t songKey, std::string message)
    {
        Music[songKey] = {{}, FError(std::move(message))};
    }

    void SetFontSheet(std::shared_ptr<const FMesFontSheet> sheet) { FontSheet = std::move(sheet); }
    void SetMessageOverrides(std::shared_ptr<const FMessageOverrides> overrides)
    {
        Overrides = std::move(overrides);
    }

    std::uint64_t SectorQueries() const noexcept { return SectorQueryCount.load(); }
    std::uint64_t RecordQueries() const noexcept { return RecordQueryCount.load(); }

    TResult<bool> ReadSectors(std::uint32_t sector, FMutableByteSpan span) const override;
    TResult<std::optional<FBytes>> ReadFile(const FDiscFileRecord& record) const override;
    std::shared_ptr<const FMesFontSheet> GetFontSheet() const override { return FontSheet; }
    std::shared_ptr<const FMessageOverrides> GetMessageOverrides() const override { return Overrides; }
    TResult<std::optional<FBytes>> FindMusic(std::uint64_t songKey) const override;

  private:
    std::map<std::uint32_t, FFakeAnswer> Sectors;
    std::map<std::pair<std::uint32_t, std::int32_t>, FFakeAnswer> Records;
    std::map<std::uint64_t, FFakeAnswer> Music;
    std::shared_ptr<const FMesFontSheet> FontSheet;
    std::shared_ptr<const FMessageOverrides> Overrides;
    mutable std::atomic<std::uint64_t> SectorQueryCount{0};
    mutable std::atomic<std::uint64_t> RecordQueryCount{0};
};

class FFakeModFiles final : public IModFiles
{
  public:
    // The replacement of the file that starts at the sector: its bytes and the size a reader delivers.
    void Replace(std::uint32_t startSector, FBytes bytes, std::uint64_t size);
    // A replacement of these bytes as the mod map delivers one: padded to whole 2,048-byte sectors, with
    // the bytes' own count as its size.
    void ReplacePadded(std::uint32_t startSector, FByteSpan bytes);
    void Fail(std::uint32_t startSector, std::string message);

    std::uint64_t Queries() const noexcept { return QueryCount.load(); }

    TResult<std::optional<FFileOverride>> Find(std::uint32_t startSector) const override;
    TResult<std::optional<FFileOverride>> FindForIndexRecord(const FDiscFileRecord& record) const override;

  private:
    struct FEntry
    {
        FFileOverride Replacement;
        std::optional<FError> Error;
    };
    std::map<std::uint32_t, FEntry> Entries;
    mutable std::atomic<std::uint64_t> QueryCount{0};
};

// One record of a PPF 3.0 patch: where its bytes go in an image of 2,352-byte sectors, the new bytes (at
// most 255), and the undo bytes written behind them when the patch carries undo data (padded or cut to
// the new bytes' length).
struct FPpfRecordSpec
{
    std::uint64_t ImageOffset = 0;
    FBytes Data;
    FBytes Undo;
};

struct FPpfPatchSpec
{
    std::uint8_t EncodingMethod = 2;
    // The 50-byte description, cut or padded with the pad byte.
    std::string Description = "Varnoth test patch";
    std::uint8_t DescriptionPad = ' ';
    std::uint8_t ImageType = 0;
    std::optional<FBytes> BlockCheck; // 1,024 bytes: image bytes 37,664 to 38,687
    bool HasUndo = false;
    std::vector<FPpfRecordSpec> Records;
    std::optional<std::string> FileIdDiz; // the text of a closing FILE_ID.DIZ block
};

// The bytes of a PPF 3.0 file: "PPF30", the encoding method, a 50-byte description, the image type, the
// block-check and undo flags, a reserved byte, the block check, the records, and the FILE_ID.DIZ block.
FBytes MakePpfPatchBytes(const FPpfPatchSpec& spec);

// A patch over the bytes in memory (two sources of the same bytes, as a file is opened twice).
TResult<std::shared_ptr<FPpfPatch>> MakeMemoryPpfPatch(FBytes bytes, std::string_view name = "memory.ppf");

} // namespace Varnoth::Test
