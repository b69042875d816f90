#pragma once

// The path rules of asset folders. Everything the system writes into a disc's asset folder, and every file
// it reads back from one, is named by a path relative to that folder (the root). The rules keep every
// access inside the folder that the caller resolved: no symbolic link on the way, no "." or "..", and a
// root that still resolves to where it did.

#include "core/base/Result.h"

#include <filesystem>

namespace Varnoth
{

// Checks a relative path below an asset folder's root. The root is the caller's resolved folder: an
// absolute path equal to its own weakly canonical form.
//
// Strict (lenient false), for everything that writes: true when the path may be used, else an error. A
// root that does not exist yet passes (the writer creates it).
//
// Lenient, for the readers: false (no error) when the root is missing, is not a folder or no longer
// resolves to itself; the other rules still give errors.
//
// Errors: "invalid asset path" (an empty path, one with a root, a leading separator or a drive, a "." or
// ".." component, or a backslash), "asset folder changed its resolved location", "asset folders cannot be
// symbolic links", "asset paths cannot contain symbolic links: " + the walked path, "cannot inspect asset
// path: " + the system's message.
TResult<bool> CheckAssetPath(const std::filesystem::path& root, const std::filesystem::path& relative,
                             bool lenient);

} // namespace Varnoth
