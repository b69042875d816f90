#include "core/fielddraw/FieldScene.h"

namespace Varnoth
{

bool IsFieldFrameContinuation(const FFieldFrameBuffer& current, const FFieldFrameBuffer& previous)
{
    (void)current;
    (void)previous;
    return false;
}

bool BuildFieldSceneFrame(const FSceneryModel& scenery, const FFieldFrameBuffer& current,
                          const FFieldFrameBuffer* previous, float fraction, const FFieldSceneStatic& scene,
                          const FFieldSceneSettings& settings, FFieldSceneFrame& frame,
                          FTextureIdentityCache* textureCache, FUploadLog uploadLog)
{
    (void)uploadLog;
    (void)scenery;
    (void)current;
    (void)previous;
    (void)fraction;
    (void)scene;
    (void)settings;
    (void)textureCache;
    frame.Clear();
    return false;
}

void AppendFieldObjectsAndColours(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

} // namespace Varnoth
