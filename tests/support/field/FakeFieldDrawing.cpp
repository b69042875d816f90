#include "tests/support/field/FakeFieldDrawing.h"

namespace Varnoth::Test
{

FOptionalError FFakeFieldDrawingServices::DrawGearActors(FFieldState&, std::int32_t actor,
                                                         std::int32_t ordinal)
{
    GearDraws.push_back({actor, ordinal});
    if (GearError)
        return FError(*GearError);
    return std::nullopt;
}

FFixedTransform
FFakeFieldDrawingServices::ComposeFieldGearTransform(const FSceneryPartPose& part,
                                                     const std::array<FFixedTransform, 6>& views) const
{
    if (part.Attached != 0)
        return ComposeTransforms(ComposeTransforms(views[0], part.Transform), part.LocalTransform);
    const FShortVector place{static_cast<std::int16_t>(part.Transform.Translation.X),
                             static_cast<std::int16_t>(part.Transform.Translation.Y),
                             static_cast<std::int16_t>(part.Transform.Translation.Z)};
    FFixedTransform result = part.CameraAligned != 0
                                 ? MultiplyMatrix(views[2], MultiplyMatrix(views[3], part.Transform))
                                 : MultiplyMatrix(views[1], part.Transform);
    result.Translation = RotateTranslate(views[1], place);
    return result;
}

FOptionalError FFakeFieldDrawingServices::UpdateParticleOwners(FFieldState&)
{
    ++ParticleSteps;
    if (ParticleError)
        return FError(*ParticleError);
    return std::nullopt;
}

} // namespace Varnoth::Test
