// Feeds arbitrary command lines to the games folder's option: the bytes split at NUL into arguments, with
// fixed program folders. Whatever the arguments hold, a games folder is absolute, in normal form (no ".",
// "..", doubled or trailing separator), never a root, and Mods and Assets lie beside it, in its parent
// (so never below it, whatever separators end the option; a games folder that is itself named "Mods" or
// "Assets" is the player's choice); giving the found folder back as the option finds it again. A refusal
// is only ever that of a root.

#include "core/assets/AssetFolders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Varnoth;

namespace
{

namespace fs = std::filesystem;

const fs::path BaseFolder = "/opt/varnoth/bin";
const fs::path RootFolder = "/opt/varnoth";

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsNormalFolder(const fs::path& path)
{
    const std::string& text = path.native();
    if (!path.is_absolute() || text.empty() || text.front() != '/')
        return false;
    if (text.size() > 1 && text.back() == '/')
        return false;
    if (text.find("//") != std::string::npos)
        return false;
    for (const fs::path& component : path.relative_path())
        if (component == "." || component == ".." || component.empty())
            return false;
    return path.lexically_normal() == path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start <= bytes.size())
    {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        arguments.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }

    const std::optional<std::string> option = FindGamesOption(arguments);
    const TResult<fs::path> games = GetGamesFolder(arguments, BaseFolder, RootFolder);
    const TResult<FAssetFolders> folders = GetAssetFolders(arguments, BaseFolder, RootFolder);
    Check(games.HasValue() == folders.HasValue());
    if (!games)
    {
        Check(option.has_value());
        Check(games.ErrorText() == "the games folder cannot be a root folder: /");
        Check(folders.ErrorText() == games.ErrorText());
        return 0;
    }
    if (!option)
        Check(*games == RootFolder / "Games");

    Check(IsNormalFolder(*games));
    Check(games->parent_path() != *games);
    Check(folders->Games == *games);
    for (const fs::path* folder : {&folders->Mods, &folders->Assets, &folders->Font, &folders->Textures,
                                   &folders->Text, &folders->Music})
        Check(IsNormalFolder(*folder));
    for (const fs::path* folder : {&folders->Font, &folders->Textures, &folders->Text, &folders->Music})
        Check(folder->parent_path() == folders->Assets);
    Check(folders->Mods.parent_path() == games->parent_path());
    Check(folders->Assets.parent_path() == games->parent_path());

    // The found folder, given back as the option, is found again.
    const std::vector<std::string> again = {"-Games=" + games->native()};
    const TResult<fs::path> second = GetGamesFolder(again, BaseFolder, RootFolder);
    Check(second && *second == *games);
    return 0;
}
