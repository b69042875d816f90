/*
 * Keeps the command line and the commandlet flag in function-local statics, built on first use,
 * and searches argument lists for switches. Only the flag is atomic, so only the flag may be
 * stored while other threads read it.
 */
#include "platform/Gpu/CommandLine.h"

#include "core/base/Text.h"

#include <atomic>

namespace Varnoth::Gpu
{
namespace
{

std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

std::atomic<bool>& Commandlet()
{
    static std::atomic<bool> running{false};
    return running;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

void SetCommandLine(std::vector<std::string> arguments)
{
    Arguments() = std::move(arguments);
}

const std::vector<std::string>& GetCommandLine() noexcept
{
    return Arguments();
}

bool HasSwitch(const std::vector<std::string>& arguments, std::string_view name) noexcept
{
    // All of the argument after its first character must match: "-Game" and "/GAME" hold the
    // switch "game", while "-game=1" and a lone "-" do not.
    for (const std::string& argument : arguments)
        if (argument.size() > 1 && (argument[0] == '-' || argument[0] == '/') &&
            EqualsIgnoringCase(std::string_view(argument).substr(1), name))
            return true;
    return false;
}

void SetRunningCommandlet(bool running) noexcept
{
    Commandlet().store(running);
}

bool IsRunningCommandlet() noexcept
{
    return Commandlet().load();
}

} // namespace Varnoth::Gpu
