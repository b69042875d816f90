#pragma once

// Where the problems found in the player's own text files go. The font sheet and the text overrides never
// stop the game: each problem becomes one warning text that names the file and the line, passed to the
// sink that the host supplies (the host logs it). A sink may be empty.

#include <functional>
#include <string>

namespace Varnoth
{

using FTextWarningSink = std::function<void(const std::string& warning)>;

} // namespace Varnoth
