#include "core/fielddraw/FieldScene.h"

namespace Varnoth
{

void BuildFieldSceneStaticArrays(FFieldSceneStatic& scene, const FSceneryModel& scenery)
{
    (void)scene;
    (void)scenery;
}

void AppendFieldGearPieces(FFieldSceneStatic& scene, std::span<const FModelPiece> pieces)
{
    (void)scene;
    (void)pieces;
}

void FinishFieldSceneStatic(FFieldSceneStatic& scene, const FSceneryModel& scenery,
                            std::span<const FTextureRegion> further)
{
    (void)scene;
    (void)scenery;
    (void)further;
}

} // namespace Varnoth
