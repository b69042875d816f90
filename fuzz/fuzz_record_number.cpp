// Takes arbitrary bytes as a file name of a fan build's set and reads its record number: the reading may
// never crash, a number it gives names the same record again when written back as a record file's name,
// and adding an extension to a record file's name keeps its number.

#include "core/assets/GildedLedgerBuild.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A file name holds neither a separator nor a NUL byte.
    std::string name;
    name.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] != '/' && data[i] != 0)
            name.push_back(static_cast<char>(data[i]));
    }

    const std::filesystem::path folder = "/mods/GildedLedger/gamefiles/set";
    const std::optional<std::int32_t> record = ParseRecordNumber(folder / name);
    if (!record)
        return 0;
    // Only a sign or a digit starts a record file's name (never ".").
    Check(!name.empty() && (name.front() == '-' || (name.front() >= '0' && name.front() <= '9')));

    char printed[16] = {};
    std::snprintf(printed, sizeof(printed), "%d", static_cast<int>(*record));
    Check(ParseRecordNumber(std::filesystem::path(printed)) == record);
    Check(ParseRecordNumber(RecordFileName(folder, *record)) == record);
    Check(ParseRecordNumber(folder / (name + ".bin")) == record);
    return 0;
}
