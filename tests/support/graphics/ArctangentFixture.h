#pragma once

// An arctangent table of the game's shape for tests: the game's own comes from the player's boot
// executable and is never copied.

#include "core/graphics/FixedAngle.h"

namespace Varnoth::Test
{

// Entry k = round(atan(k / 1024) in 4,096ths of a turn), 0 to 512.
FArctangentTable MakeTestArctangentTable();

} // namespace Varnoth::Test
