#pragma once

// The HID gamepad input device: finds the gamepads that the engine's own gamepad device does not serve
// (PlayStation controllers, the Switch Pro Controller, any other HID game pad or joystick), reads them
// without blocking and sends their buttons and axes to the engine as gamepad key events; it drives their
// motors from the engine's force-feedback values.
//
// Pads are looked for at start and whenever the system reports that devices changed (a udev monitor
// here, or the engine's "Request_Device_Update" property), never by polling. The search and the Switch
// Pro Controller's start-up run on one background task with pads of their own; the game thread takes
// them once the task has finished.

#include "Private/Input/HidPad.h"
#include "core/input/InputDevices.h"
#include "platform/InputSettings.h"

#include <array>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{

class FHidGamepadDevice
{
  public:
    // The system and the mapper outlive the device; the clock gives the engine's seconds.
    FHidGamepadDevice(IHidSystem& system, IInputDeviceMapper& mapper, IInputMessageHandler* handler,
                      FInputRepeatSettings repeat, FSecondsClock clock);
    ~FHidGamepadDevice();
    FHidGamepadDevice(const FHidGamepadDevice&) = delete;
    FHidGamepadDevice& operator=(const FHidGamepadDevice&) = delete;

    void Tick(double deltaSeconds);
    // Polls every pad and sends its events; a pad that is gone has its buttons released and is dropped.
    void SendControllerEvents();
    void SetChannelValues(std::int32_t controllerId, const FForceFeedbackValues& values);
    void SetChannelValue(std::int32_t controllerId, int channel, float value);
    // "Request_Device_Update" makes the device look for pads again; other properties are ignored.
    void SetDeviceProperty(std::int32_t controllerId, std::string_view property);
    bool IsGamepadAttached() const noexcept { return !Slots.empty(); }
    bool SupportsForceFeedback() const noexcept { return true; }
    void SetMessageHandler(IInputMessageHandler* handler) noexcept { Handler = handler; }

    // Whether a search is running on the background task.
    bool IsEnumerating() const noexcept { return Enumeration.valid(); }
    // Blocks until a running search has finished (tests, and destruction).
    void WaitForEnumeration();

    struct FSlot
    {
        std::unique_ptr<FHidPad> Pad;
        std::int32_t Device = NoInputDevice;
        std::uint32_t LastButtons = 0;
        std::array<float, 6> LastAnalog{};
        std::array<double, 24> RepeatDeadlines{};
        float InitialRepeatDelay = 0.2f;
        float RepeatDelay = 0.1f;
        FHidPadState State;
        double LastActiveTime = 0;
        std::uint8_t SmallMotor = 0;
        std::uint8_t LargeMotor = 0;
    };
    const std::vector<FSlot>& GetSlots() const noexcept { return Slots; }

  private:
    void AddPad(std::unique_ptr<FHidPad> pad);
    void SendEvents(FSlot& slot, const FHidPadState& state, double now, std::int32_t user);

    IHidSystem& System;
    IInputDeviceMapper& Mapper;
    IInputMessageHandler* Handler;
    FInputRepeatSettings Repeat;
    FSecondsClock Clock;
    std::vector<FSlot> Slots;
    // A pad that comes back keeps its input device id.
    std::map<std::string, std::int32_t> DeviceIds;
    std::map<std::int32_t, FForceFeedbackValues> ForceFeedback;
    std::future<std::vector<std::unique_ptr<FHidPad>>> Enumeration;
    bool Reenumerate = true;
};

} // namespace Varnoth
