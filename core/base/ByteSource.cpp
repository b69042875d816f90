#include "core/base/ByteSource.h"

#include "core/base/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>

namespace Varnoth
{

static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

namespace
{

// The most one pread call is asked for; the kernel caps single transfers near 2 GiB anyway.
constexpr std::uint64_t MaxReadChunk = std::uint64_t{1} << 30;

} // namespace

FError MakeReadPastEndError(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    if (length <= 1)
        return MakeError("byte ", offset, " lies past the end at byte ", size);
    // The last byte is worked out without wrapping: a range near the top of the 64-bit offsets ends there.
    const std::uint64_t last = offset + std::min(length - 1, ~std::uint64_t{0} - offset);
    return MakeError("bytes ", offset, " to ", last, " reach past the end at byte ", size);
}

FOptionalError CheckReadRange(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    if (!RangeInside(size, offset, length))
        return MakeReadPastEndError(offset, length, size);
    return std::nullopt;
}

FError MakeSystemReadError(std::uint64_t offset, std::uint64_t length, std::error_code code)
{
    return FError(
        JoinText("bytes ", offset, " to ", offset + length - 1, " cannot be read: ", SystemErrorText(code)),
        code);
}

FFileByteSource::~FFileByteSource()
{
    if (Descriptor >= 0)
        ::close(Descriptor);
}

FOptionalError FFileByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    if (FOptionalError outside = CheckReadRange(offset, span.size(), FileSize))
        return outside;
    // Positioned reads leave the descriptor's file position alone, so reads from several threads need no
    // lock and never take each other's bytes. A short read (a file cut since it was opened) or an error
    // fails the whole read and says where the file ended or what the system answered; an interrupted
    // call is repeated.
    std::uint8_t* out = span.data();
    std::uint64_t remaining = span.size();
    std::uint64_t position = offset;
    while (remaining > 0)
    {
        const std::size_t chunk = static_cast<std::size_t>(std::min(remaining, MaxReadChunk));
        const ssize_t got = ::pread(Descriptor, out, chunk, static_cast<off_t>(position));
        if (got < 0)
        {
            const int error = errno;
            if (error == EINTR)
                continue;
            return MakeSystemReadError(offset, span.size(), std::error_code(error, std::system_category()));
        }
        if (got == 0)
            return MakeError("the file ends at byte ", position, ", short of bytes ", offset, " to ",
                             offset + span.size() - 1);
        out += got;
        remaining -= static_cast<std::uint64_t>(got);
        position += static_cast<std::uint64_t>(got);
    }
    return std::nullopt;
}

FRawFrameWindowSource::FRawFrameWindowSource(std::shared_ptr<const IByteSource> inner, std::uint64_t start)
    : Inner(std::move(inner)), Start(start), WindowSize(0)
{
    if (Inner)
    {
        const std::uint64_t innerSize = Inner->Size();
        WindowSize = (innerSize - std::min(Start, innerSize)) / FrameBytes * SectorBytes;
    }
}

FOptionalError FRawFrameWindowSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    if (FOptionalError outside = CheckReadRange(offset, span.size(), WindowSize))
        return outside;
    // Each piece stays inside one sector; the 96 bytes of subcode behind it are skipped. Every inner
    // offset lies below the inner size, since the window counts only whole frames after Start.
    std::uint64_t done = 0;
    while (done < span.size())
    {
        const std::uint64_t position = offset + done;
        const std::uint64_t sector = position / SectorBytes;
        const std::uint64_t inSector = position % SectorBytes;
        const std::uint64_t piece = std::min<std::uint64_t>(SectorBytes - inSector, span.size() - done);
        if (FOptionalError error =
                Inner->ReadAt(sector * FrameBytes + Start + inSector, span.subspan(done, piece)))
            return error;
        done += piece;
    }
    return std::nullopt;
}

FOptionalError FMemoryByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    if (FOptionalError outside = CheckReadRange(offset, span.size(), Bytes.size()))
        return outside;
    if (!span.empty())
        std::memcpy(span.data(), Bytes.data() + offset, span.size());
    return std::nullopt;
}

TResult<std::unique_ptr<FFileByteSource>> OpenFileByteSource(const std::filesystem::path& path,
                                                             EFileLinks links)
{
    std::error_code sizeError;
    // The size query names a missing or unsizable file in the message; the size itself is read from
    // the open file below.
    (void)std::filesystem::file_size(path, sizeError);
    if (sizeError)
        return MakeError("cannot read the size of ", PathToText(path), ": ", SystemErrorText(sizeError));

    // O_NONBLOCK keeps a FIFO put under the name after the size query from stalling the open; it has no
    // effect on the regular files that are read.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == EFileLinks::Refuse ? O_NOFOLLOW : 0);
    int descriptor = -1;
    do
        descriptor = ::open(path.c_str(), flags);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        const std::error_code code(errno, std::system_category());
        return FError(JoinText("cannot open ", PathToText(path), ": ", SystemErrorText(code)), code);
    }

    // The size is taken from the open file itself, so that it belongs to the file that is read even when
    // the name was pointed elsewhere between the two calls; only regular files have a size to trust.
    struct stat status
    {
    };
    int error = 0;
    if (::fstat(descriptor, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode) || status.st_size < 0)
        error = EINVAL;
    if (error != 0)
    {
        ::close(descriptor);
        return MakeError("cannot read the size of ", PathToText(path), ": ",
                         SystemErrorText(std::error_code(error, std::system_category())));
    }
    return std::make_unique<FFileByteSource>(descriptor, static_cast<std::uint64_t>(status.st_size));
}

} // namespace Varnoth
