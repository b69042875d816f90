// Finding and loading the boot executable that the disc's SYSTEM.CNF names, and reading it by console
// address.

#include "core/disc/BootExecutable.h"

#include "core/disc/Iso9660.h"

#include <algorithm>
#include <cstring>

namespace Varnoth
{

namespace
{

constexpr std::size_t EntryPointOffset = 16;
constexpr std::size_t GlobalPointerOffset = 20;
constexpr std::size_t LoadAddressOffset = 24;
constexpr std::size_t TextSizeOffset = 28;

bool IsCnfBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsPathSeparator(char c) noexcept
{
    return c == '\\' || c == '/';
}

// The program path of one BOOT value: the device ("cdrom:") and the version (";1") removed, separators
// written as "/", leading separators dropped and a run of separators taken as one.
std::string BootValueToPath(std::string_view value)
{
    const std::size_t device = value.find(':');
    if (device != std::string_view::npos)
        value = value.substr(device + 1);
    const std::size_t version = value.find(';');
    if (version != std::string_view::npos)
        value = value.substr(0, version);

    std::string path;
    path.reserve(value.size());
    for (char c : value)
    {
        if (!IsPathSeparator(c))
            path.push_back(c);
        else if (!path.empty() && path.back() != '/')
            path.push_back('/');
    }
    return path;
}

} // namespace

std::string_view TrimCnfText(std::string_view text)
{
    while (!text.empty() && IsCnfBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsCnfBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

TResult<std::string> ParseSystemCnf(std::string_view text)
{
    while (!text.empty())
    {
        const std::size_t lineEnd = text.find('\n');
        const std::string_view line = text.substr(0, lineEnd);
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || TrimCnfText(line.substr(0, equals)) != "BOOT")
            continue;
        std::string path = BootValueToPath(TrimCnfText(line.substr(equals + 1)));
        if (!path.empty())
            return path;
    }
    return MakeError("SYSTEM.CNF names no boot executable");
}

TResult<std::string> ReadBootExecutableName(const FIso9660& disc)
{
    TResult<FBytes> cnf = disc.ReadFile("SYSTEM.CNF", MaxSystemCnfBytes);
    if (cnf.HasError())
        return MakeError("not a PlayStation disc: ", cnf.Error());
    return ParseSystemCnf(std::string_view(reinterpret_cast<const char*>(cnf->data()), cnf->size()));
}

TResult<FBootExecutable> ReadBootExecutable(const FIso9660& disc)
{
    TResult<std::string> name = ReadBootExecutableName(disc);
    if (name.HasError())
        return std::move(name).Error();
    TResult<FBytes> bytes = ReadBootExecutableFile(disc, *name);
    if (bytes.HasError())
        return std::move(bytes).Error();
    return ParsePsxExecutable(std::move(bytes).Value());
}

TResult<FBytes> ReadBootExecutableFile(const FIso9660& disc, std::string_view name)
{
    return disc.ReadFile(name, FBootExecutable::MaxFileBytes);
}

TResult<FBootExecutable> ParsePsxExecutable(FBytes bytes)
{
    if (bytes.size() < FBootExecutable::HeaderBytes || std::memcmp(bytes.data(), "PS-X EXE", 8) != 0)
        return MakeError("not a PS-X EXE");
    FBootExecutable exe;
    exe.EntryPoint = LoadU32Le(bytes.data() + EntryPointOffset);
    exe.GlobalPointer = LoadU32Le(bytes.data() + GlobalPointerOffset);
    exe.LoadAddress = LoadU32Le(bytes.data() + LoadAddressOffset);
    // Only the text actually present counts, however large the header says it is.
    const std::uint64_t present = bytes.size() - FBootExecutable::HeaderBytes;
    exe.LoadedLength = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(present, LoadU32Le(bytes.data() + TextSizeOffset)));
    exe.Bytes = std::move(bytes);
    return exe;
}

bool FBootExecutable::Contains(std::uint32_t address, std::uint32_t length) const noexcept
{
    return address >= LoadAddress && LoadedLength >= length && LoadedLength - length >= address - LoadAddress;
}

FByteSpan FBootExecutable::View(std::uint32_t address, std::uint32_t length) const noexcept
{
    if (!Contains(address, length))
        return {};
    // The record's fields are public; the range is also checked against the bytes themselves so that a
    // record put together by hand with a LoadedLength larger than its bytes cannot read past them.
    const std::uint64_t offset = std::uint64_t{HeaderBytes} + (address - LoadAddress);
    if (!RangeInside(Bytes.size(), offset, length))
        return {};
    return FByteSpan(Bytes.data() + offset, length);
}

} // namespace Varnoth
