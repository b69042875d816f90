#pragma once

// Sprite sheet files in the game's layout, written from parts: the frame table, each frame's part count
// and its 28-byte parts.

#include "core/base/Bytes.h"
#include "core/graphics/SpriteSheet.h"

#include <vector>

namespace Varnoth::Test
{

// The 28 bytes of a part; its Picture is not stored (a file's parts have none). Mirror and Flip are
// written as given, so a test can store any byte there.
FBytes WriteSheetPart(const FSheetPart& part);

// A sheet file of the frames, laid out one after the other behind the frame table.
FBytes BuildSpriteSheetFile(const std::vector<std::vector<FSheetPart>>& frames);

} // namespace Varnoth::Test
