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

TResult<FBootExecutable> ReadBootExecutable(const FIso9660& disc);
TResult<std::string> ReadBootExecutableName(const FIso9660& disc);
TResult<std::string> ParseSystemCnf(std::string_view text);
TResult<FBootExecutable> ParsePsxExecutable(FBytes bytes);

// The text without blanks, tabs and carriage returns at either end.
std::string_view TrimCnfText(std::string_view text);

} // namespace Varnoth
