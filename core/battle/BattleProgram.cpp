/*
 * Gathers tables that lie scattered over the unpacked Battle program image into one flat record,
 * and reads single fields back out of it. ReadBattleProgram takes the image from the disc and
 * passes it to ReadBattleProgramTables, which follows two pointer tables, copies the plain runs,
 * narrows the Rows20 words and last notes whether the image's digest is in the catalogue. Offsets
 * are checked against the image size before the bytes are read, so a short image gives an error
 * and no half-filled record. The accessors work on the record alone and do not need the image
 * again.
 */
#include "core/battle/BattleProgram.h"

#include "core/base/Checksums.h"
#include "core/disc/GameFile.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

namespace Image = BattleProgramImage;

// A run of image bytes copied as it stands into the record.
struct FPlainCopy
{
    std::uint64_t From;
    std::size_t Bytes;
    std::size_t To;
};

// The four byte-row runs land back to back: rows 0-7 fill the 64 bytes from 459, rows 8-9 start at
// 523, row 10 at 539 and row 11 at 547, which ends at 555 where Value32 begins. Word runs count
// two bytes per word and keep the image's little-endian order.
constexpr std::array<FPlainCopy, 11> PlainCopies = {{
    {Image::ByteRows0To7, 8 * FBattleProgram::ByteRow8Bytes, FBattleProgram::ByteRows8At},
    {Image::ByteRows8To9, 2 * FBattleProgram::ByteRow8Bytes, FBattleProgram::ByteRows8At + 64},
    {Image::ByteRow10, FBattleProgram::ByteRow8Bytes, FBattleProgram::ByteRows8At + 80},
    {Image::ByteRow11, FBattleProgram::ByteRow8Bytes, FBattleProgram::ByteRows8At + 88},
    {Image::Value32, 4, FBattleProgram::Value32At},
    {Image::Value16, 2, FBattleProgram::Value16At},
    {Image::Value8, 1, FBattleProgram::Value8At},
    {Image::WordsA, 2 * FBattleProgram::WordsACount, FBattleProgram::WordsAAt},
    {Image::WordsB, 2 * FBattleProgram::WordsBCount, FBattleProgram::WordsBAt},
    {Image::Words16, 2 * FBattleProgram::Words16Count, FBattleProgram::Words16At},
    {Image::EventProgramWords, 2 * FBattleProgram::EventProgramWordCount,
     FBattleProgram::EventProgramWordsAt},
}};

// Copies the `count` records of `bytes` bytes that the pointers at `table` name into the record at `to`.
// False when a pointer or a record lies outside the image.
bool CopyPointedRecords(FByteSpan image, std::uint64_t table, std::size_t count, std::size_t bytes,
                        FMutableByteSpan record, std::size_t to) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::optional<std::uint32_t> pointer = ReadU32Le(image, table + 4 * i);
        // A pointer word past the image's end and a pointer to bytes outside it both end as none.
        // Pointer 0x8006FB00, for example, gives offset 16.
        const std::optional<std::uint64_t> at =
            pointer ? BattleProgramOffset(image.size(), *pointer, bytes) : std::nullopt;
        // Records copied before the bad pointer stay in the target, so a caller has to drop the
        // record on false.
        if (!at)
            return false;
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(*at), bytes,
                    record.begin() + static_cast<std::ptrdiff_t>(to + bytes * i));
    }
    return true;
}

bool IsKnownProgram(FByteSpan image, const FBattleProgramCatalogue& catalogue)
{
    const std::string digest = Sha1ToHex(ComputeSha1(image));
    // The digests are compared as text, so a catalogue entry has to use the same hex case as
    // Sha1ToHex.
    return std::any_of(catalogue.KnownDigests.begin(), catalogue.KnownDigests.end(),
                       [&digest](const std::string& known) { return !known.empty() && known == digest; });
}

} // namespace

const FBattleProgramCatalogue& BuiltInBattleProgramCatalogue()
{
    // Built on the first call and kept until the program ends, so the reference can be held and
    // used as a default argument.
    static const FBattleProgramCatalogue catalogue;
    return catalogue;
}

FByteSpan FBattleProgram::CommandRecord(std::size_t i) const noexcept
{
    if (i >= CommandRecordCount)
        return {};
    // Record 2 is bytes 14-20. The span looks into Data, so it is valid only while this object
    // lives.
    return FByteSpan(Data).subspan(CommandRecordsAt + CommandRecordBytes * i, CommandRecordBytes);
}

std::uint32_t FBattleProgram::CommandRecordLong(std::size_t i) const noexcept
{
    const FByteSpan record = CommandRecord(i);
    return record.empty() ? 0 : LoadU32Le(record.data());
}

std::uint16_t FBattleProgram::CommandRecordWord(std::size_t i) const noexcept
{
    const FByteSpan record = CommandRecord(i);
    // The word follows the four bytes of the long, at bytes 4-5 of the record's seven.
    return record.empty() ? 0 : LoadU16Le(record.data() + 4);
}

std::uint8_t FBattleProgram::CommandRecordByte(std::size_t i) const noexcept
{
    const FByteSpan record = CommandRecord(i);
    return record.empty() ? 0 : record[6];
}

FByteSpan FBattleProgram::Row23(std::size_t i) const noexcept
{
    if (i >= Row23Count)
        return {};
    // The last row, 15, starts at 91 + 345 = 436 and ends at 459, where the 8-byte rows begin.
    return FByteSpan(Data).subspan(Rows23At + Row23Bytes * i, Row23Bytes);
}

FByteSpan FBattleProgram::ByteRow8(std::size_t i) const noexcept
{
    if (i >= ByteRow8Count)
        return {};
    return FByteSpan(Data).subspan(ByteRows8At + ByteRow8Bytes * i, ByteRow8Bytes);
}

std::uint16_t FBattleProgram::Rows20(std::size_t row, std::size_t word) const noexcept
{
    // Both indices are checked on their own: word 20 of row 0 would otherwise read word 0 of row
    // 1.
    if (row >= Rows20Count || word >= Rows20Words)
        return 0;
    return LoadU16Le(Data.data() + Rows20At + 2 * (Rows20Words * row + word));
}

std::array<std::uint16_t, FBattleProgram::EventProgramWordCount>
FBattleProgram::EventProgramWords() const noexcept
{
    std::array<std::uint16_t, EventProgramWordCount> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = EventProgramWord(i);
    return words;
}

TResult<FBattleProgram> ReadBattleProgramTables(FByteSpan image, const FBattleProgramCatalogue& catalogue)
{
    FBattleProgram program;
    const FMutableByteSpan record = program.Record();
    // The steps are chained through this flag, so the first one that fails skips the rest.
    bool complete =
        CopyPointedRecords(image, Image::CommandPointers, FBattleProgram::CommandRecordCount,
                           FBattleProgram::CommandRecordBytes, record, FBattleProgram::CommandRecordsAt) &&
        CopyPointedRecords(image, Image::RowPointers, FBattleProgram::Row23Count, FBattleProgram::Row23Bytes,
                           record, FBattleProgram::Rows23At);
    for (const FPlainCopy& copy : PlainCopies)
    {
        if (!complete)
            break;
        complete = RangeInside(image.size(), copy.From, copy.Bytes);
        if (complete)
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(copy.From), copy.Bytes,
                        record.begin() + static_cast<std::ptrdiff_t>(copy.To));
    }
    // Rows20 has its own range check because its words are not a plain copy: a record takes 80
    // bytes in the image but 40 here.
    complete = complete && RangeInside(image.size(), Image::Rows20,
                                       FBattleProgram::Rows20Count * Image::Rows20RecordBytes);
    if (!complete)
        return FError("the Battle program is too short to hold its command tables");
    // Source words are 4 bytes apart and little-endian, so the first two bytes are the low half.
    // Word 21 (row 1, word 1) goes from image byte 343372 to record byte 684.
    for (std::size_t w = 0; w < FBattleProgram::Rows20Count * FBattleProgram::Rows20Words; ++w)
        StoreU16Le(record.data() + FBattleProgram::Rows20At + 2 * w,
                   LoadU16Le(image.data() + Image::Rows20 + 4 * w));

    // An uncatalogued image is still accepted; only this byte tells it apart.
    record[FBattleProgram::KnownProgramAt] = IsKnownProgram(image, catalogue) ? 1 : 0;
    return program;
}

TResult<FBytes> ReadBattleProgramImage(const FIso9660& disc, const FDiscFileIndex& index)
{
    return ReadPackedProgram(disc, index, BattleProgramFileNumber, "the disc lacks the Battle program");
}

TResult<FBattleProgram> ReadBattleProgram(const FIso9660& disc, const FDiscFileIndex& index,
                                          const FBattleProgramCatalogue& catalogue)
{
    TResult<FBytes> image = ReadBattleProgramImage(disc, index);
    if (!image)
        return std::move(image).Error();
    // The record holds copies, so the image can be freed on return.
    return ReadBattleProgramTables(*image, catalogue);
}

} // namespace Varnoth
