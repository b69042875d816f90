#pragma once

// VRAM streams: the console game's container for pictures copied into video memory sector by sector (a
// field map's texture stream, a battle scene's and a battle effect's pictures). A stream is a run of
// 2,048-byte sectors holding blocks; a block is a header sector and the data sectors it announces, each
// data sector holding some rows of the block's picture, one under the other.

#include "core/base/Bytes.h"
#include "core/base/CdSectorGeometry.h"
#include "core/base/Result.h"
#include "core/formats/TimImage.h"

#include <vector>

namespace Varnoth
{

inline constexpr std::size_t VramStreamSectorSize = CdUserDataBytes;

// The stream's pictures in stream order, for the caller to upload; places nothing itself. A stream that
// ends early gives what was read so far; a malformed block fails the whole load.
TResult<std::vector<FVramImage>> LoadVramStream(FByteSpan bytes);

} // namespace Varnoth
