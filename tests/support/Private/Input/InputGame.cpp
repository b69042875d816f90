/*
 * Gives input tests a settings subsystem over a temporary file, changes to the stored controls,
 * and gamepads mapped as connected.
 */
#include "tests/support/Private/Input/InputGame.h"

#include <utility>

namespace Varnoth::Test
{

// Folder and Instance are declared before Settings, so both exist when this reference is bound.
FInputGame::FInputGame() : Settings(Instance.AddSubsystem<UPlayerSettingsSubsystem>(Folder / "Settings.txt"))
{
}

void FInputGame::ChangeControls(const std::function<void(FControlSettings&)>& change)
{
    FGameSettings settings = Settings.GetSettings();
    change(settings.Controls);
    Settings.StoreSettingsNow(settings);
}

std::int32_t FInputGame::ConnectGamepad(std::string name, std::int32_t user)
{
    FInputDeviceMapper& mapper = Application->DeviceMapper;
    const std::int32_t device = mapper.AllocateDeviceId();
    mapper.SetDeviceName(device, std::move(name));
    mapper.MapDevice(device, user, true);
    return device;
}

} // namespace Varnoth::Test
