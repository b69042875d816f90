#pragma once

// The path rules of asset folders. Everything the system writes into a disc's asset folder, and every file
// it reads back from one, is named by a path relative to that folder (the root). The rules keep every
// access inside the folder that the caller resolved: no symbolic link on the way, no "." or "..", and a
// root that still resolves to where it did.

#include "core/base/Bytes.h"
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

// Checks the path strictly, then creates every missing folder above the file (a path of one component
// makes the root itself). Errors: those of the check, "cannot create asset folder: " + the system's message.
TResult<bool> MakeAssetParentFolder(const std::filesystem::path& root, const std::filesystem::path& relative);

// The one way an exporter puts a finished file into an asset folder: the bytes go into the file's
// ".partial" sibling, which is then published under the final name without replacing anything. True when
// written and published; false when a file or folder of that name was there already (left unchanged and
// unread) or appeared meanwhile. Errors: those of the path rules, "cannot inspect an asset file: " + the
// system's message, "cannot write an asset file: " + the relative path (the partial file stays and is
// truncated by the next attempt), and the publishing's own.
TResult<bool> WriteAssetFile(const std::filesystem::path& root, const std::filesystem::path& relative,
                             FByteSpan bytes);

} // namespace Varnoth
