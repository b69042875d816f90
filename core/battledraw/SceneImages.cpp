#include "core/battledraw/SceneImages.h"

namespace Varnoth
{

TResult<std::vector<FImageSetImage>> ParseImageSet(FByteSpan, std::uint64_t)
{
    return FError("not built");
}

FSceneColumns PlaceSceneGraphics(const FBattleSceneGraphics&)
{
    return {};
}

FSceneUpload UploadSceneGraphicsEntry(FScenePlaces&, const FBattleSceneGraphics&, std::size_t, std::uint16_t,
                                      FVram&)
{
    return {};
}

bool UploadImageSetToVram(FByteSpan, std::uint64_t, FVram&)
{
    return false;
}

} // namespace Varnoth
