#pragma once

// Texture capture: while "assets.capture_textures" is on, every texture the game draws whose key is not
// yet among the PNG files below the textures folder's "original" is saved into "original/captured" on a
// worker-pool task, at most 8 saves in flight. The game thread only copies the picture. Game thread only.

#include "core/base/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <vector>

namespace Varnoth
{

inline constexpr std::size_t MaxCapturesInFlight = 8;

// Whether capture is on and the key is not among the originals.
bool ShouldCaptureTexture(std::uint64_t key);

// Saves the picture as original/captured/<key>.png unless it should not be captured. The key joins the
// originals at once, so that a texture is never captured twice, even when its save fails.
void CaptureVramTexture(std::uint64_t key, const FRgbaImage& picture);

// The saves in flight, in start order; each gives whether its file is on disk.
std::vector<std::future<bool>>& PendingCaptures();

// Drops the finished saves; true while fewer than 8 remain.
bool IsCaptureSlotFree();

} // namespace Varnoth
