// The program's start: where the engine's launcher would stand. It reads the command line, sets the log
// sink and tells which games folder it uses.

#include "core/base/Log.h"
#include "core/base/Path.h"
#include "platform/StderrLogSink.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace
{

// The folder that holds the program itself.
std::filesystem::path ProgramFolder(const char* argv0)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty())
        self = std::filesystem::absolute(argv0 ? argv0 : ".", error);
    return self.parent_path();
}

// "-Games=<folder>" as the engine's command line gives it; matched without regard to case, as the
// engine's option parser does. The last one wins.
std::filesystem::path GamesFolderFromCommandLine(int argc, char** argv)
{
    constexpr std::string_view option = "-games=";
    std::filesystem::path folder;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        if (argument.size() < option.size())
            continue;
        bool matches = true;
        for (std::size_t k = 0; k < option.size(); ++k)
        {
            const char c = argument[k];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            if (lower != option[k])
                matches = false;
        }
        if (!matches)
            continue;
        std::string value(argument.substr(option.size()));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        folder = Varnoth::TextToPath(value);
    }
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    Varnoth::SetLogSink(std::make_shared<Varnoth::Platform::FStderrLogSink>());

    std::filesystem::path games = GamesFolderFromCommandLine(argc, argv);
    if (games.empty())
        games = ProgramFolder(argc > 0 ? argv[0] : nullptr) / "Games";

    std::printf("Varnoth %s\n", VARNOTH_VERSION);
    std::printf("Games folder: %s\n", Varnoth::PathToText(games).c_str());
    Varnoth::LogInfo("Varnoth " VARNOTH_VERSION " starting");
    return 0;
}
