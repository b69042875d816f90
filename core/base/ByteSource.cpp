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

FFileByteSource::~FFileByteSource()
{
    if (Descriptor >= 0)
        ::close(Descriptor);
}

bool FFileByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    if (!RangeInside(FileSize, offset, span.size()))
        return false;
    // Positioned reads leave the descriptor's file position alone, so reads from several threads need no
    // lock and never take each other's bytes. A short read (a file cut since it was opened) or an error
    // fails the whole read; an interrupted call is repeated.
    std::uint8_t* out = span.data();
    std::uint64_t remaining = span.size();
    std::uint64_t position = offset;
    while (remaining > 0)
    {
        const std::size_t chunk = static_cast<std::size_t>(std::min(remaining, MaxReadChunk));
        const ssize_t got = ::pread(Descriptor, out, chunk, static_cast<off_t>(position));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return false;
        out += got;
        remaining -= static_cast<std::uint64_t>(got);
        position += static_cast<std::uint64_t>(got);
    }
    return true;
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

bool FRawFrameWindowSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    if (!RangeInside(WindowSize, offset, span.size()))
        return false;
    // Each piece stays inside one sector; the 96 bytes of subcode behind it are skipped. Every inner
    // offset lies below the inner size, since the window counts only whole frames after Start.
    std::uint64_t done = 0;
    while (done < span.size())
    {
        const std::uint64_t position = offset + done;
        const std::uint64_t sector = position / SectorBytes;
        const std::uint64_t inSector = position % SectorBytes;
        const std::uint64_t piece = std::min<std::uint64_t>(SectorBytes - inSector, span.size() - done);
        if (!Inner->ReadAt(sector * FrameBytes + Start + inSector, span.subspan(done, piece)))
            return false;
        done += piece;
    }
    return true;
}

bool FMemoryByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    if (!RangeInside(Bytes.size(), offset, span.size()))
        return false;
    if (!span.empty())
        std::memcpy(span.data(), Bytes.data() + offset, span.size());
    return true;
}

TResult<std::unique_ptr<FFileByteSource>> OpenFileByteSource(const std::filesystem::path& path)
{
    std::error_code sizeError;
    // The size query names a missing or unsizable file in the message; the size itself is read from
    // the open file below.
    (void)std::filesystem::file_size(path, sizeError);
    if (sizeError)
        return MakeError("cannot read the size of ", PathToText(path), ": ", SystemErrorText(sizeError));

    // O_NONBLOCK keeps a FIFO put under the name after the size query from stalling the open; it has no
    // effect on the regular files that are read.
    int descriptor = -1;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return MakeError("cannot open ", PathToText(path));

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
