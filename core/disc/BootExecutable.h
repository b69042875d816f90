#pragma once

// The console game's boot executable, named by the disc's SYSTEM.CNF. The system never runs it, but reads
// a great deal out of it by console address: the game's file index, the release's identity and many of
// the game's tables.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Varnoth
{

class FIso9660;

struct FBootExecutable
{
    static constexpr std::uint32_t HeaderBytes = 2048;
    // The console's 2 MiB of memory hold the whole loaded text, so no boot executable is larger than its
    // header and that much text.
    static constexpr std::uint32_t MaxFileBytes = HeaderBytes + (std::uint32_t{2} << 20);

    FBytes Bytes; // the whole file, header included
    std::uint32_t EntryPoint = 0;
    std::uint32_t GlobalPointer = 0;
    std::uint32_t LoadAddress = 0;
    std::uint32_t LoadedLength = 0; // the bytes of text actually present

    // Whether [address, address + length) lies inside the loaded text.
    bool Contains(std::uint32_t address, std::uint32_t length) const noexcept;

    // The bytes at a console address, or an empty span when the range is not inside the loaded text.
    FByteSpan View(std::uint32_t address, std::uint32_t length) const noexcept;
};

// SYSTEM.CNF is a few lines of text; a larger claim of the disc's is refused before it is read.
inline constexpr std::uint64_t MaxSystemCnfBytes = 64 * 1024;

TResult<FBootExecutable> ReadBootExecutable(const FIso9660& disc);
TResult<std::string> ReadBootExecutableName(const FIso9660& disc);
// The bytes of the executable of that name, refused before they are read when the disc claims more than
// an executable can hold.
TResult<FBytes> ReadBootExecutableFile(const FIso9660& disc, std::string_view name);
TResult<std::string> ParseSystemCnf(std::string_view text);
TResult<FBootExecutable> ParsePsxExecutable(FBytes bytes);

// The text without blanks, tabs and carriage returns at either end.
std::string_view TrimCnfText(std::string_view text);

} // namespace Varnoth
