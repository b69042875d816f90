#include "Private/Screens/FieldCameraCorrection.h"

namespace Varnoth
{

std::optional<FMatrix4> ComputePreciseCameraCorrection(const FFieldFrameBuffer&) { return std::nullopt; }

std::optional<FMatrix4> BlendedPreciseCameraCorrection(const FFieldFrameBuffer&, const FFieldFrameBuffer*, bool,
                                                       float)
{
    return std::nullopt;
}

FPlayerCameraAngles BlendedGameCameraAngles(const FFieldFrameBuffer& current, const FFieldFrameBuffer*,
                                            float) noexcept
{
    return {current.Zoom, current.Pitch, current.Yaw};
}

std::optional<FMatrix4> ComputePlayerCameraCorrection(const IFieldPictureQuery&, const FFieldFrameBuffer&,
                                                      const FFieldFrameBuffer*, float)
{
    return std::nullopt;
}

void CorrectSceneObjects(FFieldSceneFrame&, const FMatrix4&) {}

} // namespace Varnoth
