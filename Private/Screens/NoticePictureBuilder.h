#pragma once

// The pictures of a boot notice (the runner's, or the Field program's own): after each game frame the
// notice's quads become a new screen list, matched by id with the list before for blending; the picture
// reads its texels from screen draw textures decoded once from the notice's video memory, 320 x 240.

#include "Private/Rendering/ScreenPictures.h"
#include "Private/Screens/PicturePool.h"
#include "core/graphics/DrawListInterpolation.h"
#include "core/kernel/BootNotice.h"
#include "platform/Gpu/RenderCommands.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{

class FNoticePictureBuilder
{
  public:
    FNoticePictureBuilder(Gpu::FRenderCommandQueue& queue, const FBootNotice& notice);

    // Whether the builder's textures are those of the notice: it was made for that notice's video memory.
    bool IsMadeFor(const FBootNotice& notice) const noexcept { return notice.Vram.Identity == VramIdentity; }

    void Update(const FBootNotice& notice);
    // None before the first update.
    std::shared_ptr<FScreenListPicture> GetPicture(float fraction);

  private:
    TPicturePool<std::vector<FScreenPrimitive>> ListPool;
    TPicturePool<std::vector<std::int32_t>> MatchPool;
    std::vector<FIdIndex> MatchScratch;
    std::shared_ptr<std::vector<FScreenPrimitive>> CurrentList;
    std::shared_ptr<std::vector<FScreenPrimitive>> PreviousList;
    std::shared_ptr<std::vector<std::int32_t>> CurrentMatch;
    std::shared_ptr<const FScreenDrawTextures> Textures;
    std::uint32_t VramIdentity = 0;
    TPicturePool<FScreenListPicture> Pictures;
};

} // namespace Varnoth
