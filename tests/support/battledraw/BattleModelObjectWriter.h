#pragma once

// A writer of battle model objects in the console's TMD layout for tests and fuzz seeds: the 28-byte
// entry, the vertex and normal tables and one packet per primitive, each packet laid out for its selector;
// every count, offset and length can be written as given.

#include "core/base/Bytes.h"
#include "core/battledraw/BattleModelObject.h"

namespace Varnoth::Test
{
} // namespace Varnoth::Test
