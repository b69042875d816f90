#pragma once

// Everything the system reads out of a disc image, a patch file or an asset file is read through
// IByteSource: a random-access source of bytes with a fixed size.

#include "core/base/Bytes.h"
#include "core/base/CdSectorGeometry.h"
#include "core/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Varnoth
{

class IByteSource
{
  public:
    virtual ~IByteSource() = default;

    // The total number of bytes; it does not change during the source's life.
    virtual std::uint64_t Size() const = 0;

    // Fills the whole span from the byte offset. No error only when offset + length does not pass Size()
    // and every byte was delivered; a range that reaches past the end fails without reading anything. A
    // zero-length span inside the bounds succeeds. The error says why: the range and the end, where a
    // file ended early, the operating system's text of a failed read, or what a container could not
    // unpack. Safe to call from several threads at once.
    virtual FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const = 0;
};

// The error of a read of `length` bytes at `offset` from a source of `size` bytes that it does not fit:
// "bytes 100 to 109 reach past the end at byte 105" ("byte 106 lies past ..." for a single byte or none).
FError MakeReadPastEndError(std::uint64_t offset, std::uint64_t length, std::uint64_t size);

// No error when [offset, offset + length) lies inside `size` bytes, else the error above.
FOptionalError CheckReadRange(std::uint64_t offset, std::uint64_t length, std::uint64_t size);

// The error of a read of `length` (at least 1) bytes at `offset` that the operating system refused, with
// its text and code: "bytes 0 to 2351 cannot be read: Input/output error".
FError MakeSystemReadError(std::uint64_t offset, std::uint64_t length, std::error_code code);

// A plain file. Its size is fixed when it is opened: a file that grows or shrinks later is still read
// within the first size. Reads are positioned (pread), so concurrent reads never disturb each other.
class FFileByteSource final : public IByteSource
{
  public:
    FFileByteSource(int fileDescriptor, std::uint64_t size) noexcept
        : Descriptor(fileDescriptor), FileSize(size)
    {
    }
    ~FFileByteSource() override;
    FFileByteSource(const FFileByteSource&) = delete;
    FFileByteSource& operator=(const FFileByteSource&) = delete;

    std::uint64_t Size() const override { return FileSize; }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override;

  private:
    int Descriptor;
    std::uint64_t FileSize;
};

// Shares another source.
class FSharedByteSource final : public IByteSource
{
  public:
    explicit FSharedByteSource(std::shared_ptr<const IByteSource> inner) : Inner(std::move(inner)) {}

    std::uint64_t Size() const override { return Inner->Size(); }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override
    {
        return Inner->ReadAt(offset, span);
    }

  private:
    std::shared_ptr<const IByteSource> Inner;
};

// A continuous run of 2,352-byte sectors over an inner run of 2,448-byte frames (sector then 96 bytes of
// subcode) that begins at `start`. The subcode is never seen, and an incomplete last frame is not part of
// the window.
class FRawFrameWindowSource final : public IByteSource
{
  public:
    static constexpr std::uint64_t FrameBytes = CdRawFrameBytes;
    static constexpr std::uint64_t SectorBytes = CdRawSectorBytes;

    FRawFrameWindowSource(std::shared_ptr<const IByteSource> inner, std::uint64_t start);

    std::uint64_t Size() const override { return WindowSize; }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override;

  private:
    std::shared_ptr<const IByteSource> Inner;
    std::uint64_t Start;
    std::uint64_t WindowSize;
};

// A source over bytes held in memory (patch bodies, fixtures, fuzzing).
class FMemoryByteSource final : public IByteSource
{
  public:
    explicit FMemoryByteSource(FBytes bytes) : Bytes(std::move(bytes)) {}

    std::uint64_t Size() const override { return Bytes.size(); }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override;

  private:
    FBytes Bytes;
};

// Whether the last element of the path may be a symbolic link.
enum class EFileLinks : std::uint8_t
{
    Follow,
    // A link there is refused (the open fails with the system's text for a loop of links), so that a file
    // found in a player's folder cannot be swapped for a link to another one between the walk and the read.
    Refuse,
};

// A regular file opened for reading; its size is that of the opened file.
TResult<std::unique_ptr<FFileByteSource>> OpenFileByteSource(const std::filesystem::path& path,
                                                             EFileLinks links = EFileLinks::Follow);

} // namespace Varnoth
