// The gear shop's model view: reading and placing the shown gear's model, switching to another member's
// gear, the model's slide and turn between its rest pose and a pose per screen, the two lamps, the spark
// and the flash around it, the textures the models upload and the draw list's gear view record.

#include "core/menu/GearShopMenu.h"

namespace Varnoth
{

void FGearShopMenu::ResetGearView() noexcept {}
FOptionalError FGearShopMenu::ReadShownGearFiles(std::uint8_t)
{
    return std::nullopt;
}
FOptionalError FGearShopMenu::InstallShownGear(std::uint8_t)
{
    return std::nullopt;
}
FMenuTask FGearShopMenu::StartSwitchGear(bool)
{
    co_return;
}
FMenuTask FGearShopMenu::StartMoveGearToPose()
{
    co_return;
}
void FGearShopMenu::ReturnGearToRest() {}
void FGearShopMenu::PlanGearMove() {}
void FGearShopMenu::StepGearTurn() {}
void FGearShopMenu::TickGearView() {}
void FGearShopMenu::AnimateLamps() {}
void FGearShopMenu::AnimateSpark() {}
void FGearShopMenu::UploadGearTextures() {}
std::int32_t FGearShopMenu::PoseIndex() const noexcept
{
    return 0;
}
void FGearShopMenu::SubmitGearDecorations() {}
void FGearShopMenu::StepGearModels() {}
void FGearShopMenu::WriteGearViewRecord() {}
const FModelLightSetup& GetGearShopLightSetup()
{
    static const FModelLightSetup setup{};
    return setup;
}

} // namespace Varnoth
