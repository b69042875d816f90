#include "core/assets/AssetPaths.h"

#include "core/base/FileHelpers.h"
#include "core/base/Path.h"

#include <fstream>
#include <string>
#include <system_error>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// The form in which two folder paths are compared: lexically normal, and without the empty last element
// that a trailing separator leaves (a resolved folder never carries one).
fs::path ComparableFolderForm(const fs::path& folder)
{
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

bool IsMissing(const std::error_code& code)
{
    return code == std::errc::no_such_file_or_directory;
}

// A relative path must name something strictly below the root in this system's own terms. Besides an
// empty path and one with a root, a leading "X:" (a drive on the systems where players also keep their
// folders) and any backslash are refused: a backslash separates folders there but is an ordinary
// character here, so such a name would mean different files on the two.
bool HasValidForm(const fs::path& relative)
{
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory())
        return false;
    const std::string text = PathToText(relative);
    if (text.find('\\') != std::string::npos)
        return false;
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        return false;
    for (const fs::path& component : relative)
        if (!component.empty())
            return true;
    return false;
}

} // namespace

TResult<bool> CheckAssetPath(const fs::path& root, const fs::path& relative, bool lenient)
{
    if (!HasValidForm(relative))
        return MakeError("invalid asset path");

    // The root must still resolve to itself: a folder whose path now runs through a link, or that was
    // handed in unresolved, is not the folder the caller checked.
    bool rootMoved = !root.is_absolute();
    if (!rootMoved)
    {
        std::error_code resolveError;
        const fs::path resolved = fs::weakly_canonical(root, resolveError);
        rootMoved =
            resolveError || resolved.empty() || ComparableFolderForm(resolved) != ComparableFolderForm(root);
    }
    if (rootMoved)
    {
        if (lenient)
            return false;
        return MakeError("asset folder changed its resolved location");
    }

    std::error_code rootError;
    const fs::file_status rootStatus = fs::symlink_status(root, rootError);
    if (rootError || rootStatus.type() == fs::file_type::not_found)
    {
        if (lenient)
            return false;
        // A writer may name a root that does not exist yet; it creates the folder itself.
        if (rootError && !IsMissing(rootError))
            return MakeError("cannot inspect asset path: ", SystemErrorText(rootError));
    }
    else if (fs::is_symlink(rootStatus))
    {
        return MakeError("asset folders cannot be symbolic links");
    }
    else if (!fs::is_directory(rootStatus) && lenient)
    {
        return false;
    }

    // Each step below the root is inspected without following links, so that no link anywhere on the way
    // can lead a read or a write out of the folder.
    fs::path walked = root;
    for (const fs::path& component : relative)
    {
        if (component.empty())
            continue; // a run of separators counts as one
        if (component == "." || component == "..")
            return MakeError("invalid asset path");
        walked /= component;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(walked, error);
        if (error)
        {
            if (IsMissing(error))
                continue;
            return MakeError("cannot inspect asset path: ", SystemErrorText(error));
        }
        if (fs::is_symlink(status))
            return MakeError("asset paths cannot contain symbolic links: ", PathToText(walked));
    }
    return true;
}

TResult<bool> MakeAssetParentFolder(const fs::path& root, const fs::path& relative)
{
    TResult<bool> checked = CheckAssetPath(root, relative, false);
    if (!checked)
        return checked;
    const fs::path parent = (root / relative).lexically_normal().parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        return MakeError("cannot create asset folder: ", SystemErrorText(error));
    return true;
}

TResult<bool> WriteAssetFile(const fs::path& root, const fs::path& relative, FByteSpan bytes)
{
    TResult<bool> made = MakeAssetParentFolder(root, relative);
    if (!made)
        return made;
    if (!relative.has_filename())
        return MakeError("invalid asset path"); // a folder's name ("music/") names no file to write
    const fs::path finalPath = root / relative;
    std::error_code inspectError;
    const fs::file_status status = fs::status(finalPath, inspectError);
    if (inspectError && !IsMissing(inspectError))
        return MakeError("cannot inspect an asset file: ", SystemErrorText(inspectError));
    if (!inspectError && status.type() != fs::file_type::not_found)
        return false; // whatever stands there is kept, unread

    fs::path partialRelative = relative;
    partialRelative.replace_filename(relative.filename().native() + ".partial");
    made = MakeAssetParentFolder(root, partialRelative);
    if (!made)
        return made;
    const fs::path partialPath = root / partialRelative;
    {
        std::ofstream out(partialPath, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        if (out)
            out.close();
        if (!out)
            return MakeError("cannot write an asset file: ", relative.generic_string());
    }
    return PublishFile(partialPath, finalPath);
}

} // namespace Varnoth
