#include "core/assets/TextureCapture.h"

#include "core/assets/TextureExport.h"
#include "core/assets/TexturePacks.h"
#include "core/base/WorkerPool.h"

#include <chrono>
#include <filesystem>
#include <utility>

namespace Varnoth
{

namespace
{

bool IsSaveFinished(const std::future<bool>& save)
{
    return !save.valid() || save.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

bool ShouldCaptureTexture(std::uint64_t key)
{
    const FTexturePackState& state = GetTexturePackState();
    return state.CaptureOn && !state.OriginalKeys.contains(key);
}

void CaptureVramTexture(std::uint64_t key, const FRgbaImage& picture)
{
    if (!ShouldCaptureTexture(key))
        return;
    FTexturePackState& state = GetTexturePackState();
    // Taken at once: a texture whose save fails is not tried again in every frame.
    state.OriginalKeys.insert(key);
    // A textures folder that does not resolve has no place a save could be checked against: nothing is
    // started for it (the packs' scan has said so in the log already).
    if (state.CanonicalFolder.empty())
        return;

    // The canonical folder is both the place and the root of the checks: a textures folder reached
    // through a link above it names the same folder, and only links below it are refused.
    std::filesystem::path root = state.CanonicalFolder;
    std::filesystem::path path = root / "original" / "captured" / TexturePngName(key);
    PendingCaptures().push_back(GetWorkerPool().Submit(
        [path = std::move(path), root = std::move(root), pixels = picture.Pixels, width = picture.Width,
         height = picture.Height] { return WriteTexturePng(path, root, pixels, width, height, false); }));
}

std::vector<std::future<bool>>& PendingCaptures()
{
    static std::vector<std::future<bool>> captures;
    return captures;
}

bool IsCaptureSlotFree()
{
    std::vector<std::future<bool>>& captures = PendingCaptures();
    std::erase_if(captures, IsSaveFinished);
    return captures.size() < MaxCapturesInFlight;
}

} // namespace Varnoth
