#pragma once

// Field snapshots for tests, fuzz seeds and save states that carry them.

#include "core/field/FieldSnapshot.h"

#include <cstddef>

namespace Varnoth::Test
{

// A snapshot of `actors` actors and `words` walkmesh attribute words, every actor and word telling itself
// apart, with a few members off their defaults (the camera's eye, the wave, both bytes after the constant
// word, the party sprite codes and ride flags).
FFieldSnapshot MakeSampleFieldSnapshot(std::size_t actors, std::size_t words);

} // namespace Varnoth::Test
