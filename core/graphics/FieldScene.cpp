#include "core/graphics/FieldScene.h"

namespace Varnoth
{

void FFieldSceneFrame::Clear() noexcept
{
    Objects.clear();
    Colors.clear();
    DynamicCorners.clear();
    DynamicPolygons.clear();
    Order.clear();
    DrawPasses.clear();
    WholeTransformRows = 0x7FFFFFFF;
    SpriteRegions.clear();
    SpriteCorners.clear();
    QuadsFirstCorner = 0;
    ModelPolygonCorners.clear();
    BackdropFirstCorner = 0;
    BackdropCornerCount = 0;
    BackdropRegions.clear();
    ReplacedStatic.clear();
    FirstDynamicCornerIndex = 0;
    ViewTransformObject = -1;
    GearsMatch = false;
    WaveBeforePasses = 0;
    HasWave = false;
    WaveGrid.clear();
    WideWaveGrid.clear();
    Partial = false;
    DrawArea = {0, 0, 320, 224};
    Background = {0.0f, 0.0f, 0.0f, 1.0f};
    ProjectionDistance = 0.0f;
    SceneryFilter = FieldFilter::Nearest;
    SpriteFilter = FieldFilter::Nearest;
    AntiAliasing = FieldAntiAliasing::None;
    DepthSorted = false;
    FloorUp = {};
    WideViewActive = false;
    StretchedObjects.clear();
    ObjectAnchors.clear();
    CornerAnchors.clear();
    CornerHasAnchor.clear();
    DroppedTriangles = 0;
}

void AppendBlendedTransform(FFieldSceneFrame& frame, const FFloatTransform& from, const FFloatTransform& to,
                            float fraction)
{
    (void)from;
    (void)fraction;
    AppendTransform(frame, to);
}

void AppendBlendedFixedTransform(FFieldSceneFrame& frame, const FFixedTransform& from, const FFixedTransform& to,
                                 float fraction)
{
    AppendBlendedTransform(frame, ToFloatMatrix(from), ToFloatMatrix(to), fraction);
}

void AppendTransform(FFieldSceneFrame& frame, const FFloatTransform& transform)
{
    for (int row = 0; row < 3; ++row)
        frame.Objects.push_back(FFieldObjectRow{transform.At(row, 0), transform.At(row, 1), transform.At(row, 2),
                                                transform.Translation[static_cast<std::size_t>(row)]});
}

} // namespace Varnoth
