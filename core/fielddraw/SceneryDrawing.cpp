// The scenery's drawing of one frame.

#include "core/fielddraw/SceneryDrawing.h"

namespace Varnoth
{

bool FSceneryPart::IsUnmoved() const noexcept
{
    return false;
}

FGeometryState MakeFieldGeometryState(const FFieldView& view)
{
    FGeometryState state;
    state.ScreenOffsetX = 160 << 16;
    state.ScreenOffsetY = 112 << 16;
    state.ProjectionDistance = static_cast<std::uint16_t>(view.Distance);
    state.DepthCueA = static_cast<std::int16_t>(0xEF9E);
    state.DepthCueB = 0x1400000;
    state.AverageZFactor3 = 0x155;
    state.AverageZFactor4 = 0x100;
    return state;
}

FFixedTransform ComposeFieldGearTransform(const FSceneryPartPose&, const std::array<FFixedTransform, 6>&)
{
    return {};
}

FFloatTransform MakePartFloatTransform(const FSceneryPartPose&, const FFieldView&)
{
    return {};
}

void OrderSceneryPolygons(const FSceneryModel&, FSceneryFrame&) {}

void FSceneryModel::DrawFrame(const FFieldView&, std::uint8_t, FSceneryFrame&) const {}

} // namespace Varnoth
