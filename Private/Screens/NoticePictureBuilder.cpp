/*
 * Turns a notice's quads into screen lists that can be blended between two game frames. The
 * constructor fixes the textures and remembers the identity of the video memory behind them;
 * Update only replaces lists, so a notice with another identity needs a new builder. Update shifts
 * the current list to previous, and GetPicture may then run several times on that pair with
 * different fractions.
 */
#include "Private/Screens/NoticePictureBuilder.h"

#include "Private/Rendering/RenderResources.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Varnoth
{
namespace
{

constexpr Gpu::FIntPoint NoticePictureSize{320, 240};

// The texture of every quad the notice draws, each once, in the order of the quads: all from the notice's
// own video memory (source 0). Taken from the quads themselves, since the notice draws none before its
// first step.
std::vector<FScreenTextureAttributes> NoticeTextureDescriptions(const FBootNotice& notice)
{
    std::vector<FScreenTextureAttributes> descriptions;
    for (const FNoticeQuad& quad : notice.Quads)
    {
        // With three blocks, a quad naming block 2 is kept and one naming block 3 adds no texture.
        if (quad.Block >= notice.Blocks.size())
            continue;
        FScreenTextureAttributes attributes;
        attributes.Page = notice.Blocks[quad.Block].Page;
        attributes.Palette = notice.Blocks[quad.Block].Palette;
        if (std::find(descriptions.begin(), descriptions.end(), attributes) == descriptions.end())
            descriptions.push_back(attributes);
    }
    return descriptions;
}

} // namespace

FNoticePictureBuilder::FNoticePictureBuilder(Gpu::FRenderCommandQueue& queue, const FBootNotice& notice)
    : VramIdentity(notice.Vram.Identity)
{
    const std::array<const FVram*, 1> sources{&notice.Vram};
    Textures = MakeSharedRenderResource(
        queue, std::make_unique<FScreenDrawTextures>(sources, NoticeTextureDescriptions(notice), nullptr));
}

void FNoticePictureBuilder::Update(const FBootNotice& notice)
{
    // Both held lists keep their pool entries busy, so this never returns one of them: updates one
    // to three take A, B and C, and A can return at the fourth once no picture holds it.
    std::shared_ptr<std::vector<FScreenPrimitive>> list = ListPool.Take();
    notice.Draw(*list);
    std::shared_ptr<std::vector<std::int32_t>> match = MatchPool.Take();
    // The first update has no earlier list, so the new one is matched with itself.
    PreviousList = CurrentList ? CurrentList : list;
    MatchScreenPrimitivesById(*PreviousList, *list, *match, MatchScratch);
    CurrentList = std::move(list);
    CurrentMatch = std::move(match);
}

std::shared_ptr<FScreenListPicture> FNoticePictureBuilder::GetPicture(float fraction)
{
    if (!CurrentList)
        return nullptr;
    std::shared_ptr<FScreenListPicture> picture = Pictures.Take(
        [this]
        {
            auto made = std::make_shared<FScreenListPicture>();
            made->Size = NoticePictureSize;
            made->Textures = Textures;
            return made;
        });
    // A reused picture still carries its last use's values, so each field is set again.
    picture->Size = NoticePictureSize;
    picture->Textures = Textures;
    picture->List = CurrentList;
    picture->PreviousList = PreviousList;
    picture->MatchMap = CurrentMatch;
    picture->Fraction = fraction;
    return picture;
}

} // namespace Varnoth
