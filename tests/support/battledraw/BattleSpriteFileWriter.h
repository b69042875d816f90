#pragma once

// Battle sprite files and the battle's setup program for tests: a sprite file (its three sections through
// the sprite file writer) followed by sound and nested sprite sections, with the count word and the offset
// table written as given or as a test makes them lie; and the setup program's table of the characters'
// files and texture column, placed on a fixture disc.

#include "core/base/Bytes.h"

namespace Varnoth::Test
{

} // namespace Varnoth::Test
