// Reads arbitrary names as texture pack file names: the own layout's key at the end of a name, the outside
// layout's two numbers, and whether a path below a folder is hidden. Nothing may crash, a key that is read
// reads back from its printed form, and the order of paths is a strict one.

#include "core/assets/TexturePacks.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/graphics/ContentKeys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckOwnKey(std::string_view name)
{
    const std::optional<std::uint64_t> key = ParseHexSuffix64(name);
    if (!key)
        return;
    const std::string printed = FormatHex64(*key);
    Check(printed.size() == 16);
    Check(ParseHexSuffix64(printed) == key);
    Check(ParseHexSuffix64("name-" + printed) == key);
}

void CheckOutsideName(std::string_view name)
{
    const auto halves = ParseTextureNameHash(name);
    if (!halves)
        return;
    Check(name.find('-') != std::string_view::npos);
    char printed[24];
    std::snprintf(printed, sizeof printed, "%X-%x", static_cast<unsigned>(halves->first),
                  static_cast<unsigned>(halves->second));
    Check(ParseTextureNameHash(printed) == halves);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckOwnKey(bytes);
    CheckOutsideName(bytes);

    // The first byte tells where the folder ends and the path below it begins.
    if (bytes.empty())
        return 0;
    const std::string_view rest = bytes.substr(1);
    const std::size_t split = std::min<std::size_t>(static_cast<unsigned char>(bytes[0]), rest.size());
    const std::string folderText(rest.substr(0, split));
    const std::string belowText(rest.substr(split));
    if (folderText.find('\0') != std::string::npos || belowText.find('\0') != std::string::npos)
        return 0;
    const std::filesystem::path folder = TextToPath(folderText);
    const std::filesystem::path path = folder / TextToPath(belowText);
    (void)IsHiddenPackPath(folder, path);
    (void)IsHiddenPackPath(path, folder);

    Check(!PackPathLess(path, path));
    Check(!(PackPathLess(folder, path) && PackPathLess(path, folder)));
    return 0;
}
