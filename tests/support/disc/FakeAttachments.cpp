/*
 * Answers lookups from in-memory maps and assembles PPF patch bytes for tests. A lookup has three
 * outcomes: no entry gives false or an empty optional, an entry holding an error returns that
 * error, and otherwise the stored bytes come back. Replace and fail calls assign to the same key,
 * so the latest call for a key wins. The patch helpers are separate: one serialises a spec into
 * bytes, the other opens such bytes as a patch without touching disk.
 */
#include "tests/support/disc/FakeAttachments.h"

#include "core/base/CdSectorGeometry.h"

#include <algorithm>
#include <cstring>

namespace Varnoth::Test
{

void FFakeExternalAssets::ReplaceRecord(const FDiscFileRecord& record, FBytes bytes)
{
    // The key is the pair of start sector and size, so a record with the same start but another
    // size does not match.
    Records[{record.StartSector, record.Size}] = {std::move(bytes), std::nullopt};
}

void FFakeExternalAssets::FailRecord(const FDiscFileRecord& record, std::string message)
{
    Records[{record.StartSector, record.Size}] = {{}, FError(std::move(message))};
}

TResult<bool> FFakeExternalAssets::ReadSectors(std::uint32_t sector, FMutableByteSpan span) const
{
    // Counted before the lookup, so misses and failures count too.
    ++SectorQueryCount;
    const auto found = Sectors.find(sector);
    if (found == Sectors.end())
        return false;
    if (found->second.Error)
        return *found->second.Error;
    const FBytes& bytes = found->second.Bytes;
    // Longer content is cut to the span and shorter content is followed by zeros, so a hit leaves
    // no old bytes in the caller's buffer.
    const std::size_t copied = std::min(bytes.size(), span.size());
    std::memcpy(span.data(), bytes.data(), copied);
    std::fill(span.begin() + static_cast<std::ptrdiff_t>(copied), span.end(), std::uint8_t{0});
    return true;
}

TResult<std::optional<FBytes>> FFakeExternalAssets::ReadFile(const FDiscFileRecord& record) const
{
    ++RecordQueryCount;
    const auto found = Records.find({record.StartSector, record.Size});
    if (found == Records.end())
        return std::optional<FBytes>();
    if (found->second.Error)
        return *found->second.Error;
    return std::optional<FBytes>(found->second.Bytes);
}

TResult<std::optional<FBytes>> FFakeExternalAssets::FindMusic(std::uint64_t songKey) const
{
    const auto found = Music.find(songKey);
    if (found == Music.end())
        return std::optional<FBytes>();
    if (found->second.Error)
        return *found->second.Error;
    return std::optional<FBytes>(found->second.Bytes);
}

void FFakeModFiles::Replace(std::uint32_t startSector, FBytes bytes, std::uint64_t size)
{
    Entries[startSector] = {FFileOverride{std::move(bytes), size}, std::nullopt};
}

void FFakeModFiles::ReplacePadded(std::uint32_t startSector, FByteSpan bytes)
{
    FBytes padded(bytes.begin(), bytes.end());
    // Rounds up to whole sectors: with 2,048-byte user data, 2,049 bytes become 4,096, and empty
    // input stays empty. The size passed on is still the unpadded 2,049.
    padded.resize((padded.size() + CdUserDataBytes - 1) / CdUserDataBytes * CdUserDataBytes, 0);
    Replace(startSector, std::move(padded), bytes.size());
}

void FFakeModFiles::Fail(std::uint32_t startSector, std::string message)
{
    Entries[startSector] = {FFileOverride{}, FError(std::move(message))};
}

TResult<std::optional<FFileOverride>> FFakeModFiles::Find(std::uint32_t startSector) const
{
    ++QueryCount;
    const auto found = Entries.find(startSector);
    if (found == Entries.end())
        return std::optional<FFileOverride>();
    if (found->second.Error)
        return *found->second.Error;
    return std::optional<FFileOverride>(found->second.Replacement);
}

TResult<std::optional<FFileOverride>> FFakeModFiles::FindForIndexRecord(const FDiscFileRecord& record) const
{
    // Returns before Find, so an empty record matches no entry and leaves QueryCount unchanged.
    if (record.Size <= 0)
        return std::optional<FFileOverride>();
    return Find(record.StartSector);
}

} // namespace Varnoth::Test

namespace Varnoth::Test
{

FBytes MakePpfPatchBytes(const FPpfPatchSpec& spec)
{
    FBytes out = {'P', 'P', 'F', '3', '0', spec.EncodingMethod};
    const std::string_view description = std::string_view(spec.Description).substr(0, 50);
    out.insert(out.end(), description.begin(), description.end());
    // Five magic bytes and the encoding byte make 6, and the 50-byte description field ends at 56.
    // A shorter description is filled with DescriptionPad; a longer one was cut above.
    out.resize(56, spec.DescriptionPad);
    out.push_back(spec.ImageType);
    out.push_back(spec.BlockCheck ? 1 : 0);
    out.push_back(spec.HasUndo ? 1 : 0);
    out.push_back(0);
    if (spec.BlockCheck)
    {
        FBytes check = *spec.BlockCheck;
        // The check block takes exactly 1,024 bytes, cut or zero-filled, so the records start at
        // 60 without it and at 1,084 with it.
        check.resize(1024, 0);
        out.insert(out.end(), check.begin(), check.end());
    }
    for (const FPpfRecordSpec& record : spec.Records)
    {
        AppendU64Le(out, record.ImageOffset);
        out.push_back(static_cast<std::uint8_t>(record.Data.size()));
        out.insert(out.end(), record.Data.begin(), record.Data.end());
        if (spec.HasUndo)
        {
            FBytes undo = record.Undo;
            // Undo data has no length of its own in the output, so it is fitted to the length of
            // the record's data.
            undo.resize(record.Data.size(), 0);
            out.insert(out.end(), undo.begin(), undo.end());
        }
    }
    if (spec.FileIdDiz)
    {
        const std::string_view begin = "@BEGIN_FILE_ID.DIZ";
        const std::string_view end = "@END_FILE_ID.DIZ";
        out.insert(out.end(), begin.begin(), begin.end());
        out.insert(out.end(), spec.FileIdDiz->begin(), spec.FileIdDiz->end());
        out.insert(out.end(), end.begin(), end.end());
        // The trailing length covers the text alone, not the two markers.
        AppendU16Le(out, static_cast<std::uint16_t>(spec.FileIdDiz->size()));
    }
    return out;
}

TResult<std::shared_ptr<FPpfPatch>> MakeMemoryPpfPatch(FBytes bytes, std::string_view name)
{
    // Must come before the next line, which moves the bytes away.
    auto indexSource = std::make_unique<FMemoryByteSource>(bytes);
    auto source = std::make_unique<FMemoryByteSource>(std::move(bytes));
    return OpenPpfPatch(std::move(source), std::move(indexSource), name);
}

} // namespace Varnoth::Test
