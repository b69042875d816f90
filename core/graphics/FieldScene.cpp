/*
 * Resets a field scene's frame data and appends object transforms to it. Fixed-point pairs are
 * turned into floats, float pairs are mixed into one transform, and both end in AppendTransform,
 * which writes three rows of rotation and translation to Objects. A transform's place in the order
 * of appending therefore decides where its rows are, at three times its number counted from 0.
 */
#include "core/graphics/FieldScene.h"

#include <cmath>

namespace Varnoth
{

// Every field is reset by hand, so a field added to the struct needs a line here or its value
// carries over into the next frame. The vectors' clear() keeps their capacity for refilling.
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

namespace
{

// from at 0, to at 1, both exactly.
float Mix(float from, float to, float fraction) noexcept
{
    // The shorter from + (to - from) * fraction can miss `to` at 1, because the difference is
    // rounded.
    return from * (1.0f - fraction) + to * fraction;
}

} // namespace

void AppendBlendedTransform(FFieldSceneFrame& frame, const FFloatTransform& from, const FFloatTransform& to,
                            float fraction)
{
    FFloatTransform blend;
    for (int column = 0; column < 3; ++column)
    {
        float lengthFrom = 0.0f;
        float lengthTo = 0.0f;
        float length = 0.0f;
        for (int row = 0; row < 3; ++row)
        {
            const float a = from.At(row, column);
            const float b = to.At(row, column);
            const float c = Mix(a, b, fraction);
            blend.At(row, column) = c;
            lengthFrom += a * a;
            lengthTo += b * b;
            length += c * c;
        }
        length = std::sqrt(length);
        // A column that comes out of zero length (two opposite axes met halfway) has no direction to
        // rescale along and stays as it is.
        if (length > 0.0f && std::isfinite(length))
        {
            // Mixing two rotations entry by entry shortens the axes, so each column is stretched
            // to the mix of its two lengths. Halfway between (1,0,0) and (0,1,0) lies (0.5,0.5,0),
            // about 0.707 long; the scale of 1.414 makes it (0.707,0.707,0). The columns aren't
            // made perpendicular again.
            const float scale = Mix(std::sqrt(lengthFrom), std::sqrt(lengthTo), fraction) / length;
            for (int row = 0; row < 3; ++row)
                blend.At(row, column) *= scale;
        }
    }
    for (std::size_t axis = 0; axis < 3; ++axis)
        blend.Translation[axis] = Mix(from.Translation[axis], to.Translation[axis], fraction);
    AppendTransform(frame, blend);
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
