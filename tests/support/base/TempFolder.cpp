/*
 * Ties a uniquely named directory to an object's lifetime and gives helpers that move bytes
 * between memory and files. WriteText goes through Write, so both create parent folders and
 * replace an existing file alike.
 */
#include "tests/support/base/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace Varnoth::Test
{

FTempFolder::FTempFolder()
{
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // path.
    std::string pattern = (std::filesystem::temp_directory_path() / "varnoth-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    Root = pattern;
}

FTempFolder::~FTempFolder()
{
    // The overload with an error code reports failure there instead of throwing out of the
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(Root, error);
}

std::filesystem::path FTempFolder::Write(std::string_view relative, FByteSpan bytes) const
{
    const std::filesystem::path path = Root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write a fixture file");
    return path;
}

std::filesystem::path FTempFolder::WriteText(std::string_view relative, std::string_view text) const
{
    return Write(relative, FByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FBytes ReadFileBytes(const std::filesystem::path& path)
{
    // If the file did not open, the first iterator already equals the end one and the result is
    // empty.
    std::ifstream in(path, std::ios::binary);
    return FBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FBytes ToBytes(std::string_view text)
{
    return FBytes(text.begin(), text.end());
}

} // namespace Varnoth::Test
