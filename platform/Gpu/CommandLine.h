#pragma once

// The program's command line, as the engine keeps it: set once by the launcher before any other thread
// starts, read anywhere after.

#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Gpu
{

void SetCommandLine(std::vector<std::string> arguments);
const std::vector<std::string>& GetCommandLine() noexcept;

// Whether the arguments hold the switch: "-name" or "/name", letters in any case.
bool HasSwitch(const std::vector<std::string>& arguments, std::string_view name) noexcept;

// Whether the program runs a commandlet (a tool run of the engine without a game); this program has none,
// so it stays false unless a tool sets it.
void SetRunningCommandlet(bool running) noexcept;
bool IsRunningCommandlet() noexcept;

} // namespace Varnoth::Gpu
