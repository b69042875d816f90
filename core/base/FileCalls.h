#pragma once

// The operating-system calls beneath the file helpers, behind one small table. The program always runs
// with the system's own calls; a test installs a table of its own for a while (FScopedFileCalls) to make
// a chosen call fail: a file system without hard links or without a no-replace rename, an unlink that is
// refused, a read or a write that breaks off. So the helpers' fallback and undo paths run in tests as
// they would on such a machine.
//
// The helpers look the table up once per call. Installing and removing a table is atomic, but a table
// must not be removed while another thread is inside a helper that uses it: tests install theirs while
// no other thread touches files through the helpers.

#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace Varnoth
{

// Each call returns and sets errno as its POSIX namesake does.
struct FFileCalls
{
    std::function<int(const char* path, int flags, mode_t mode)> Open;
    std::function<ssize_t(int descriptor, void* buffer, std::size_t length)> Read;
    std::function<ssize_t(int descriptor, const void* buffer, std::size_t length)> Write;
    std::function<int(int descriptor)> Sync;
    // Like close(2), a replacement releases the descriptor even when it reports a failure.
    std::function<int(int descriptor)> Close;
    // rename(2): replaces what stands under `to`.
    std::function<int(const char* from, const char* to)> Rename;
    // renameat2(2) with RENAME_NOREPLACE: fails with EEXIST when `to` exists.
    std::function<int(const char* from, const char* to)> RenameNoReplace;
    std::function<int(const char* from, const char* to)> Link;
    std::function<int(const char* path)> Unlink;
};

// The operating system's own calls.
const FFileCalls& SystemFileCalls();

// The table the file helpers use now.
const FFileCalls& CurrentFileCalls();

// Installs a copy of a table until the guard goes, then puts back the one that was installed before.
// Calls the table leaves empty are the system's.
class FScopedFileCalls
{
  public:
    explicit FScopedFileCalls(FFileCalls calls);
    ~FScopedFileCalls();
    FScopedFileCalls(const FScopedFileCalls&) = delete;
    FScopedFileCalls& operator=(const FScopedFileCalls&) = delete;

  private:
    FFileCalls Calls;
    const FFileCalls* Previous;
};

} // namespace Varnoth
