#include "core/fielddraw/FieldScene.h"

namespace Varnoth
{

void AppendFieldAnchorsAndSprites(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

void AppendFieldQuads(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

void AppendFieldModelPolygons(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

void AppendFieldGearTriangles(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

void BuildWideViewAnchors(const FFieldSceneSources& sources, FFieldSceneFrame& frame)
{
    (void)sources;
    (void)frame;
}

} // namespace Varnoth
