#pragma once

// The text-code options at work: the four switches of FTextCodeOptions (GameRecord.h) that show a
// character who changed in the story in an earlier look. Every place that draws or names party members
// passes character codes through them.

#include "core/kernel/GameRecord.h"

#include <cstdint>

namespace Varnoth
{

// 2 for code 9 while switch A is on, 6 for code 10 while switch B is on, every other code unchanged.
std::uint8_t MapTextControlCode(const FTextCodeOptions& options, std::uint8_t code) noexcept;

} // namespace Varnoth
