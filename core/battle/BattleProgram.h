#pragma once

// The tables the console game's Battle program (file 16 of disc directory 1, LZSS-packed) carries beside
// its code, copied once into one packed 1,007-byte record that the rules link to. Console address A is
// byte A - 0x8006FAF0 of the unpacked image.
//
// The record, member after member without padding (little-endian), and where each comes from in the
// image:
//   0     CommandRecords     13 records of 7 bytes (32-bit, 16-bit, byte), each named by a pointer of
//                            the table at 341616
//   91    Rows23             16 rows of 23 bytes, each named by a pointer of the table at 341692
//   459   ByteRows8          12 rows of 8 bytes: rows 0-7 from 341732, 8-9 from 342468, 10 from 342484,
//                            11 from 342492
//   555   Value32            from 342500
//   559   Value16            from 342504
//   561   Value8             from 342506
//   562   Words16            16 words from 341828
//   594   WordsA             12 words from 342848
//   618   WordsB             12 words from 342872
//   642   Rows20             8 records of 20 words: the low halves of the 32-bit words of the eight
//                            80-byte records at 343288
//   962   EventProgramWords  22 words from 342764, for the battle event program's reader
//   1006  KnownProgram       1 when the image's SHA-1 is one of the known program files'
//
// The digests of the known program files are data of the real discs: they come in a catalogue whose
// built-in default holds empty digests, which match nothing.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

struct FBattleProgramCatalogue
{
    // SHA-1 digests of whole unpacked program images, 40 lower-case hex characters; empty: none.
    std::array<std::string, 3> KnownDigests;
};

const FBattleProgramCatalogue& BuiltInBattleProgramCatalogue();

class FBattleProgram
{
  public:
    static constexpr std::size_t Bytes = 1007;

    static constexpr std::size_t CommandRecordCount = 13;
    static constexpr std::size_t CommandRecordBytes = 7;
    static constexpr std::size_t Row23Count = 16;
    static constexpr std::size_t Row23Bytes = 23;
    static constexpr std::size_t ByteRow8Count = 12;
    static constexpr std::size_t ByteRow8Bytes = 8;
    static constexpr std::size_t Words16Count = 16;
    static constexpr std::size_t WordsACount = 12;
    static constexpr std::size_t WordsBCount = 12;
    static constexpr std::size_t Rows20Count = 8;
    static constexpr std::size_t Rows20Words = 20;
    static constexpr std::size_t EventProgramWordCount = 22;

    static constexpr std::size_t CommandRecordsAt = 0;
    static constexpr std::size_t Rows23At = 91;
    static constexpr std::size_t ByteRows8At = 459;
    static constexpr std::size_t Value32At = 555;
    static constexpr std::size_t Value16At = 559;
    static constexpr std::size_t Value8At = 561;
    static constexpr std::size_t Words16At = 562;
    static constexpr std::size_t WordsAAt = 594;
    static constexpr std::size_t WordsBAt = 618;
    static constexpr std::size_t Rows20At = 642;
    static constexpr std::size_t EventProgramWordsAt = 962;
    static constexpr std::size_t KnownProgramAt = 1006;

    // All zero.
    FBattleProgram() = default;

    FByteSpan Record() const noexcept { return Data; }
    FMutableByteSpan Record() noexcept { return Data; }

    // Each accessor gives 0 (or an empty span) for an index past its table.
    FByteSpan CommandRecord(std::size_t i) const noexcept;
    std::uint32_t CommandRecordLong(std::size_t i) const noexcept;
    std::uint16_t CommandRecordWord(std::size_t i) const noexcept;
    std::uint8_t CommandRecordByte(std::size_t i) const noexcept;
    FByteSpan Row23(std::size_t i) const noexcept;
    FByteSpan ByteRow8(std::size_t i) const noexcept;
    std::uint32_t Value32() const noexcept { return LoadU32Le(Data.data() + Value32At); }
    std::uint16_t Value16() const noexcept { return LoadU16Le(Data.data() + Value16At); }
    std::uint8_t Value8() const noexcept { return Data[Value8At]; }
    std::uint16_t Words16(std::size_t i) const noexcept { return Word(Words16At, Words16Count, i); }
    std::uint16_t WordsA(std::size_t i) const noexcept { return Word(WordsAAt, WordsACount, i); }
    std::uint16_t WordsB(std::size_t i) const noexcept { return Word(WordsBAt, WordsBCount, i); }
    std::uint16_t Rows20(std::size_t row, std::size_t word) const noexcept;
    std::uint16_t EventProgramWord(std::size_t i) const noexcept
    {
        return Word(EventProgramWordsAt, EventProgramWordCount, i);
    }
    std::array<std::uint16_t, EventProgramWordCount> EventProgramWords() const noexcept;
    std::uint8_t KnownProgram() const noexcept { return Data[KnownProgramAt]; }

    friend bool operator==(const FBattleProgram&, const FBattleProgram&) = default;

  private:
    std::uint16_t Word(std::size_t at, std::size_t count, std::size_t i) const noexcept
    {
        return i < count ? LoadU16Le(Data.data() + at + 2 * i) : std::uint16_t{0};
    }

    std::array<std::uint8_t, Bytes> Data{};
};

// Where the tables lie in the unpacked image.
namespace BattleProgramImage
{
inline constexpr std::uint32_t BaseAddress = 0x8006FAF0;
inline constexpr std::uint64_t CommandPointers = 341616;
inline constexpr std::uint64_t RowPointers = 341692;
inline constexpr std::uint64_t ByteRows0To7 = 341732;
inline constexpr std::uint64_t ByteRows8To9 = 342468;
inline constexpr std::uint64_t ByteRow10 = 342484;
inline constexpr std::uint64_t ByteRow11 = 342492;
inline constexpr std::uint64_t Value32 = 342500;
inline constexpr std::uint64_t Value16 = 342504;
inline constexpr std::uint64_t Value8 = 342506;
inline constexpr std::uint64_t Words16 = 341828;
inline constexpr std::uint64_t WordsA = 342848;
inline constexpr std::uint64_t WordsB = 342872;
inline constexpr std::uint64_t Rows20 = 343288;
inline constexpr std::uint64_t Rows20RecordBytes = 80;
inline constexpr std::uint64_t EventProgramWords = 342764;
// The shortest image that holds every table (the end of Rows20).
inline constexpr std::uint64_t MinimumBytes = Rows20 + 8 * Rows20RecordBytes;
} // namespace BattleProgramImage

// The image offset of the `bytes` bytes at a console address, or none when the address lies below the base
// address or the bytes do not lie wholly inside an image of `imageSize` bytes. Taken in 64 bits: a pointer
// near 0xFFFFFFFF, or a list walked on past it, does not wrap round into the image.
constexpr std::optional<std::uint64_t> BattleProgramOffset(std::uint64_t imageSize, std::uint64_t address,
                                                           std::uint64_t bytes) noexcept
{
    if (address < BattleProgramImage::BaseAddress ||
        !RangeInside(imageSize, address - BattleProgramImage::BaseAddress, bytes))
        return std::nullopt;
    return address - BattleProgramImage::BaseAddress;
}

// The record from an unpacked image. Every pointer must be at least the base address and name bytes
// that lie wholly inside the image (taken in 64 bits: a pointer near 0xFFFFFFFF does not wrap round).
TResult<FBattleProgram>
ReadBattleProgramTables(FByteSpan image,
                        const FBattleProgramCatalogue& catalogue = BuiltInBattleProgramCatalogue());

inline constexpr std::int32_t BattleProgramDirectory = 1;
inline constexpr std::int32_t BattleProgramFileNumber = 16;

// The unpacked image of directory 1 file 16 (the HUD's loader reads it too).
TResult<FBytes> ReadBattleProgramImage(const FIso9660& disc, const FDiscFileIndex& index);
TResult<FBattleProgram>
ReadBattleProgram(const FIso9660& disc, const FDiscFileIndex& index,
                  const FBattleProgramCatalogue& catalogue = BuiltInBattleProgramCatalogue());

} // namespace Varnoth
