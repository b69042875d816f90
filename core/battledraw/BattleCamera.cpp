#include "core/battledraw/BattleCamera.h"

namespace Varnoth
{

void FBattleCamera::Reset() {}

std::uint16_t FBattleCamera::Focus(std::int32_t, const FActorSnapshots&, const FGeometryState&)
{
    return LastDistance;
}

void FBattleCamera::ResumeFraming() {}

void FBattleCamera::SetMode(std::int32_t) {}

void FBattleCamera::Freeze() {}

void FBattleCamera::ComputeFraming(std::int32_t, const FActorSnapshots&, const FGeometryState&) {}

void FBattleCamera::Step(const FActorSnapshots&, const FGeometryState&, const FArctangentTable&) {}

void FBattleCamera::BuildView(const FShortVector&) {}

FFixedTransform LookAtTransform(const FShortVector&, const FShortVector&, const FShortVector&) noexcept
{
    return FFixedTransform::Identity();
}

void EaseTowards(FShortVector&, const FShortVector&, std::int32_t) noexcept {}

} // namespace Varnoth
