// Feeds arbitrary bytes to the SYSTEM.CNF reader and the PS-X EXE reader, then asks the executable for
// ranges by console address: none may crash or read out of bounds, and View must agree with Contains.

#include "core/disc/BootExecutable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRange(const FBootExecutable& exe, std::uint32_t address, std::uint32_t length)
{
    const bool inside = exe.Contains(address, length);
    const FByteSpan view = exe.View(address, length);
    if (!inside)
    {
        Check(view.empty() && view.data() == nullptr);
        return;
    }
    Check(view.size() == length);
    const std::uint64_t offset = std::uint64_t{FBootExecutable::HeaderBytes} + (address - exe.LoadAddress);
    Check(offset + length <= exe.Bytes.size());
    if (length > 0)
        Check(view.data() == exe.Bytes.data() + offset);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TResult<std::string> name = ParseSystemCnf(text);
    if (name)
    {
        Check(!name->empty());
        Check(name->front() != '/');
        Check(name->find("//") == std::string::npos);
        Check(name->find('\\') == std::string::npos);
        Check(name->find(';') == std::string::npos);
    }
    const std::string_view trimmed = TrimCnfText(text);
    Check(trimmed.size() <= text.size());

    const TResult<FBootExecutable> exe = ParsePsxExecutable(FBytes(data, data + size));
    if (!exe)
        return 0;
    Check(std::uint64_t{exe->LoadedLength} + FBootExecutable::HeaderBytes <= exe->Bytes.size());

    // Ranges at the edges of the loaded text, and ranges taken from the input's last bytes.
    const std::uint32_t load = exe->LoadAddress;
    const std::uint32_t end = load + exe->LoadedLength;
    const std::uint32_t edges[][2] = {{load, 0},
                                      {load, exe->LoadedLength},
                                      {end - 4, 4},
                                      {end - 3, 4},
                                      {end, 0},
                                      {end, 1},
                                      {load - 1, 1},
                                      {load - 1, 2},
                                      {0, 0xFFFFFFFF},
                                      {0xFFFFFFFF, 1},
                                      {load + 1, 0xFFFFFFFF}};
    for (const auto& range : edges)
        CheckRange(*exe, range[0], range[1]);
    for (std::size_t at = 2048; at + 8 <= size; at += 8)
        CheckRange(*exe, LoadU32Le(data + at), LoadU32Le(data + at + 4) & 0xFFFF);
    return 0;
}
