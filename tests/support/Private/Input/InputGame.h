#pragma once

// A game instance as the input subsystems run in it: the application layer (pre-processor chain, device
// mapper, activation changes) and the player's settings subsystem over a settings file in a temporary
// folder. The test adds the subsystems it needs, then calls Init.

#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "core/input/ControlSettings.h"
#include "platform/GameInstance.h"
#include "platform/InputApplication.h"
#include "tests/support/base/TempFolder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Varnoth::Test
{

struct FInputGame
{
    FTempFolder Folder;
    // Goes after the instance, unless the test lets it go first.
    std::unique_ptr<FInputApplication> Application = std::make_unique<FInputApplication>();
    Platform::UGameInstance Instance;
    UPlayerSettingsSubsystem& Settings;

    FInputGame();

    // Changes the player's controls as the Options screen does: stored, and the subscribers told.
    void ChangeControls(const std::function<void(FControlSettings&)>& change);

    // A new gamepad's device id, mapped to the platform user and connected, with its hardware name.
    std::int32_t ConnectGamepad(std::string name, std::int32_t user = 0);
};

} // namespace Varnoth::Test
