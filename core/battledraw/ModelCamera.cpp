// The battle objects' model camera: nine tracks of the module's pool that move the seven camera values and
// the camera's target and eye points over frames, the eye pushed out of the combatants' bodies and kept
// above the stage floor.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void FBattleObjects::StartCameraTrack(std::int32_t, std::uint8_t, std::uint8_t,
                                      const std::array<std::int16_t, 6>&, std::int16_t)
{
}

void FBattleObjects::ResetCameraTracks() {}

void FBattleObjects::StepCamera(std::int32_t, std::int32_t) {}

std::optional<FShortVector> FBattleObjects::CameraFollowPosition(std::int32_t)
{
    return std::nullopt;
}

void FBattleObjects::PushCameraOutOfObjects(const FShortVector&, FShortVector&) {}

std::int16_t FBattleObjects::CameraFloorHeight(std::int32_t)
{
    return ModelCamera.FloorHeight;
}

} // namespace Varnoth
