/*
 * Compares a key name with six fixed gamepad axis names, case included; every other name gives
 * false.
 */
#include "tests/support/input/FakeInput.h"

namespace Varnoth::Test
{

bool FRecordingMapping::IsGamepadAxisKey(std::string_view key) const
{
    return key == "Gamepad_LeftX" || key == "Gamepad_LeftY" || key == "Gamepad_RightX" ||
           key == "Gamepad_RightY" || key == "Gamepad_LeftTriggerAxis" || key == "Gamepad_RightTriggerAxis";
}

} // namespace Varnoth::Test
