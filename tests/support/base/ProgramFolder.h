#pragma once

// Folders a test program finds beside itself or in the source tree, named relative to the program's own
// folder. The build gives them as relative paths (VARNOTH_REVIEWED_PICTURES_FROM_PROGRAM for the reviewed
// pictures, VARNOTH_FUZZ_SEEDS_FROM_PROGRAM for the fuzz seeds), so that no compile line holds an absolute
// path of one checkout and every clone of the tree shares the compiler cache.

#include <filesystem>
#include <system_error>

namespace Varnoth::Test
{

// The folder `relative` to the running program's folder, normalised.
inline std::filesystem::path ProgramRelativeFolder(const std::filesystem::path& relative)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / relative).lexically_normal();
}

} // namespace Varnoth::Test

// The fuzz targets' seed folders (one a target) of the source tree.
#define VARNOTH_FUZZ_SEEDS (::Varnoth::Test::ProgramRelativeFolder(VARNOTH_FUZZ_SEEDS_FROM_PROGRAM))

// The reviewed pictures of the test program's folder of the source tree.
#define VARNOTH_REVIEWED_PICTURES                                                                            \
    (::Varnoth::Test::ProgramRelativeFolder(VARNOTH_REVIEWED_PICTURES_FROM_PROGRAM))
