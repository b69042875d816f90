#pragma once

// Paths are std::filesystem::path; narrow text is UTF-8. On this platform a path's native form is its
// narrow form, with "/" separators, and that is how paths appear in messages and logs.

#include <filesystem>
#include <string>
#include <system_error>

namespace Varnoth
{

// The narrow (UTF-8) form of a path, as messages show it.
std::string PathToText(const std::filesystem::path& path);

// A path from narrow UTF-8 text.
std::filesystem::path TextToPath(const std::string& text);

// The path in weakly canonical form: made absolute, its longest existing leading part resolved through the
// file system (links, "." and ".."), the rest normalised lexically. Empty when that fails, and for an
// empty path.
std::filesystem::path MakeCanonicalPath(const std::filesystem::path& path);

// The operating system's text for an error code.
std::string SystemErrorText(const std::error_code& code);

// The C runtime's text for an errno value (the generic category).
std::string ErrnoText(int errorNumber);

} // namespace Varnoth
