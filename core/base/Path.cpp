/*
 * Converts paths to and from UTF-8 strings, makes them canonical and puts error codes into words;
 * a path that cannot be resolved comes back empty.
 */
#include "core/base/Path.h"

namespace Varnoth
{

std::string PathToText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path TextToPath(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path MakeCanonicalPath(const std::filesystem::path& path)
{
    // An empty path names no place: absolute() would make it the working folder.
    if (path.empty())
        return {};
    std::error_code error;
    // Made absolute first, since weakly_canonical can leave a relative path relative when its
    // first element does not exist.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return {};
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error)
        return {};
    return canonical;
}

std::string SystemErrorText(const std::error_code& code)
{
    return code.message();
}

std::string ErrnoText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

} // namespace Varnoth
