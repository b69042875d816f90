/*
 * Finds external programs, runs them to completion and picks numbers from their reports. RunTool
 * is the one place that starts a process: the ImageMagick methods only put their prefix before the
 * caller's arguments and hand over to it. Absence is told by an empty optional, and a run that
 * could not start by the default exit code.
 */
#include "tests/support/base/Tools.h"

#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Varnoth::Test
{

std::optional<std::filesystem::path> FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    std::string_view rest = path;
    while (true)
    {
        const auto colon = rest.find(':');
        // Without a colon the count is npos, so the last folder takes all that remains.
        const std::string_view folder = rest.substr(0, colon);
        if (!folder.empty())
        {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

namespace
{
std::string ReadAll(int fd)
{
    std::string out;
    char buffer[65536];
    while (true)
    {
        // A read may return less than the buffer holds, so it repeats until 0 (end) or an error.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}
} // namespace

FToolRun RunTool(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    FToolRun run;
    // Output goes to temporary files so that neither pipe can fill up and stall the program.
    char outName[] = "/tmp/varnoth-tool-out-XXXXXX";
    char errName[] = "/tmp/varnoth-tool-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0)
        return run;
    // With the names gone the files live on through their descriptors, and the system frees them
    // once the last one is closed.
    unlink(outName);
    unlink(errName);

    std::vector<std::string> storage;
    storage.push_back(program.string());
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `storage`, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program ended by a signal gives 128 plus its number, as shells do: signal 11 becomes
        // 139.
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The child's duplicated descriptors share their file position with these, so it stands at the
    // end of the output until moved back.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    run.Output = ReadAll(outFd);
    run.Errors = ReadAll(errFd);
    close(outFd);
    close(errFd);
    return run;
}

namespace
{

std::vector<std::string> Join(std::vector<std::string> prefix, const std::vector<std::string>& rest)
{
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return prefix;
}

} // namespace

FToolRun FImageMagick::RunConvert(const std::vector<std::string>& arguments) const
{
    return RunTool(Convert, Join(ConvertPrefix, arguments));
}

FToolRun FImageMagick::RunIdentify(const std::vector<std::string>& arguments) const
{
    return RunTool(Identify, Join(IdentifyPrefix, arguments));
}

std::optional<FImageMagick> FindImageMagick()
{
    // The single program serves both jobs, told apart by the subcommand in the prefix.
    if (auto magick = FindTool("magick"))
        return FImageMagick{*magick, {"convert"}, *magick, {"identify"}};
    if (access("/usr/bin/convert", X_OK) == 0 && access("/usr/bin/identify", X_OK) == 0)
        return FImageMagick{"/usr/bin/convert", {}, "/usr/bin/identify", {}};
    return std::nullopt;
}

std::optional<double> ReportFigure(const std::string& report, const std::string& label)
{
    const std::size_t at = report.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t i = at + label.size();
    while (i < report.size() && (report[i] == ' ' || report[i] == ':'))
        ++i;
    // The text is cut at the line's end because stod skips leading white space, newlines included,
    // and would otherwise take a number from the next line when this one has none. Text behind the
    // number is ignored: "Gain: 1.5 dB" with label "Gain" gives 1.5.
    const std::size_t end = report.find('\n', i);
    try
    {
        return std::stod(report.substr(i, end == std::string::npos ? std::string::npos : end - i));
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

} // namespace Varnoth::Test
